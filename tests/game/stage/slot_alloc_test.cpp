// Object creation into the object table: the first free slot at or after
// ObjectFirstFree, the template copied, the placement fields, the bounds of
// the table, and nothing at all when no slot is free.
#include "stage_kit.h"
#include <cstring>
#include "vbrt/bstr.h"

namespace stgt {
namespace {

// An object record takes 240 bytes: the 96 of the template come first, the placement fields fill
// the rest from +0x60.
enum : uint32_t { ALLOC = 0x00575FF0u, REC = 240u };

class SlotAllocTest : public StageTest {
public:
    uint32_t table = 0, tmpl = 0;
    void SetUp() override {
        StageTest::SetUp();
        gm_wr32(gd::SlotAllocStatics, kit_alloc(8));
        table = gi_declared_array("gd", 0, gd::ObjectTable);
        tmpl = kit_alloc(96);
        // Offset 8 is the place that the type descriptor from StageTest::SetUp declares as a
        // String, so the record copy has to duplicate this text.
        gm_wr32(tmpl + 8, bstr_from_ascii("Walker"));
        gm_wr32(tmpl + 0xC, 0x42C80000u);  // 100.0 hit points
        // The target player is drawn at random; a fixed seed makes each run draw the same
        // sequence.
        gi_rnd_seed(0x123456);
    }
    uint32_t obj(int i) const { return table + REC * (uint32_t)i; }
    // The four numbers are passed by reference, and y comes before x, unlike the usual order.
    void place(int32_t script, int32_t clock, int32_t y, int32_t x) {
        gi_run(ALLOC, {tmpl, kit_var((uint32_t)script), kit_var((uint32_t)clock), kit_var((uint32_t)y), kit_var((uint32_t)x)});
    }
};

// A highest value of -1 stands for an empty table. With slot -1 neither the counters nor any
// record may change.
struct alloc_case {
    const char* name;
    std::vector<int> used;
    int32_t first_free, highest;
    int slot;                  // -1: nothing placed
    int32_t first_after, highest_after;
};
class SlotAllocCases : public SlotAllocTest, public ::testing::WithParamInterface<alloc_case> {};

TEST_P(SlotAllocCases, FirstFreeSlotAndTheBounds) {
    const alloc_case& c = GetParam();
    // +0x6C is the in-use flag that the search looks at.
    for (int i : c.used) gm_wr16(obj(i) + 0x6C, 0xFFFF);
    gm_wr32(gd::ObjectFirstFree, (uint32_t)c.first_free);
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)c.highest);
    std::vector<uint8_t> before(REC * 101);
    // Taken after the flags are set, so the comparison shows only what place() did to the 101
    // records.
    gmem_read(before.data(), table, before.size(), "test");
    place(3, 4, 200, 640);
    std::vector<uint8_t> after(REC * 101);
    gmem_read(after.data(), table, after.size(), "test");
    EXPECT_EQ(gm_rdi32(gd::ObjectFirstFree), c.first_after);
    EXPECT_EQ(gm_rdi32(gd::ObjectHighestUsed), c.highest_after);
    for (int i = 0; i <= 100; i++) {
        bool same = memcmp(before.data() + REC * i, after.data() + REC * i, REC) == 0;
        // The chosen slot must have changed and all other records must be identical byte for byte;
        // for slot -1 that means the whole table.
        EXPECT_EQ(same, i != c.slot) << "record " << i;
    }
}
// In skips_used_slots the search starts at 1, passes 1 and 2 and takes 3, which gives first free 4
// and highest 3. In last_slot the first free index becomes 101, one past the table, and the case
// after it starts from just that state and places nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotAllocCases,
    ::testing::Values(alloc_case{"empty_table", {}, 0, -1, 0, 1, 0},
                      alloc_case{"skips_used_slots", {0, 1, 2}, 1, 2, 3, 4, 3},
                      alloc_case{"highest_not_lowered", {}, 0, 50, 0, 1, 50},
                      alloc_case{"last_slot", {}, 100, 99, 100, 101, 100},
                      alloc_case{"first_free_past_the_table", {}, 101, 100, -1, 101, 100},
                      alloc_case{"no_free_slot_after_first_free", {98, 99, 100}, 98, 100, -1, 98, 100}),
    [](const ::testing::TestParamInfo<alloc_case>& i) { return std::string(i.param.name); });

TEST_F(SlotAllocTest, PlacementFieldsAndACopyOfTheTemplate) {
    // Placements past 16 bits and below zero are Longs all the way.
    struct row { int32_t script, clock, y, x; };
    for (const row& w : {row{7, 1234, 200, 640}, row{-3, 0x12345, 40000, -70000}}) {
        SCOPED_TRACE(w.script);
        // Each row starts over with a new machine and table, so slot 0 is free again and nothing
        // is left from the row before.
        SetUp();
        gm_wr32(gd::ObjectFirstFree, 0);
        gm_wr32(gd::ObjectHighestUsed, 0xFFFFFFFFu);
        uint32_t o = obj(0);
        // The fill covers all bytes behind the template part, so a zero found later was written by
        // the placement. The in-use flag falls inside it and is cleared again, or slot 0 would
        // count as taken.
        gmem_fill(o + 0x60, 0xAB, REC - 0x60, "test");
        gm_wr16(o + 0x6C, 0);
        place(w.script, w.clock, w.y, w.x);
        EXPECT_EQ(kit_read_bstr(gm_rd32(o + 8)), "Walker");
        EXPECT_NE(gm_rd32(o + 8), gm_rd32(tmpl + 8));
        EXPECT_EQ(gm_rd32(o + 0xC), 0x42C80000u);
        EXPECT_EQ(gm_rdi32(o + 0x60), w.script);
        // Both coordinates are stored as Singles, and y once more as a Long at +0xDC. All values
        // used are small enough for a Single to hold exactly.
        EXPECT_FLOAT_EQ(gm_rdf(o + 0x64), (float)w.x);
        EXPECT_FLOAT_EQ(gm_rdf(o + 0x68), (float)w.y);
        EXPECT_EQ(gm_rd16(o + 0x6C), 0xFFFFu);
        for (uint32_t off = 0x70; off < 0x98; off += 4) EXPECT_EQ(gm_rd32(o + off), 0u) << off;
        EXPECT_EQ(gm_rd32(o + 0x98), 0xABABABABu);  // not part of the placement
        EXPECT_EQ(gm_rd32(o + 0x9C), 0xABABABABu);
        for (uint32_t off = 0xA0; off < 0xD8; off += 4) EXPECT_EQ(gm_rd32(o + off), 0u) << off;
        EXPECT_EQ(gm_rdi32(o + 0xD8), w.clock);
        EXPECT_EQ(gm_rdi32(o + 0xDC), w.y);
        EXPECT_EQ(gm_rd32(o + 0xE0), 0u);
        EXPECT_EQ(gm_rd32(o + 0xE4), 0u);
        EXPECT_EQ(gm_rd16(o + 0xE8), 0u);
        EXPECT_EQ(gm_rd32(o + 0xEC), 0u);  // one player
    }
}

TEST_F(SlotAllocTest, TargetPlayerIsEitherPlayerInATwoPlayerGame) {
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(gd::ObjectFirstFree, 0);
    gm_wr32(gd::ObjectHighestUsed, 0xFFFFFFFFu);
    int seen[2] = {0, 0};
    // Nothing is released in between, so placement i lands in slot i and obj(i) is the record just
    // made.
    for (int i = 0; i < 40; i++) {
        place(0, 0, 0, 0);
        uint32_t t = gm_rd32(obj(i) + 0xEC);
        ASSERT_LT(t, 2u);
        seen[t]++;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// Kind 1 turns the flag on; the other kinds tested must leave it as it was, which the row with
// 0xFFFF before and after shows for kind 2.
struct special_case { int32_t kind; uint16_t before, after; };
class SpecialObjectTest : public SlotAllocTest, public ::testing::WithParamInterface<special_case> {};
TEST_P(SpecialObjectTest, SpecialObjectFlag) {
    gm_wr32(tmpl + 0x50, (uint32_t)GetParam().kind);
    gm_wr16(gd::SpecialObjectActive, GetParam().before);
    gm_wr32(gd::ObjectHighestUsed, 0xFFFFFFFFu);
    place(0, 0, 0, 0);
    EXPECT_EQ(gm_rd16(gd::SpecialObjectActive), GetParam().after);
}
INSTANTIATE_TEST_SUITE_P(Kinds, SpecialObjectTest,
                         ::testing::Values(special_case{1, 0, 0xFFFF}, special_case{2, 0, 0},
                                           special_case{2, 0xFFFF, 0xFFFF}, special_case{0, 0, 0}));

}  // namespace
}  // namespace stgt
