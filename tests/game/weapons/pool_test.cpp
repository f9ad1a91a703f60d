// The shot pool: where a new shot goes, what a release does to the counters,
// the running total of strengths, and damaged counters from a saved stage.
#include <cmath>
#include <cstring>
#include "weapons_kit.h"

using namespace wpt;

class PoolTest : public WeaponsTest {};

TEST_F(PoolTest, SlotChoiceAndCountersOverCreateAndRelease) {
    struct step { char op; int32_t slot; int32_t first_free, highest; };
    struct scenario { const char* name; std::vector<int32_t> busy; std::vector<step> steps; };
    // c: create (slot = where the shot must land, -1 none); r: release slot.
    const scenario cases[] = {
        {"fresh pool", {}, {{'c', 0, 1, 0}}},
        {"release the middle one", {}, {{'c', 0, 1, 0}, {'c', 1, 2, 1}, {'c', 2, 3, 2}, {'r', 1, 1, 2},
                                         {'c', 1, 2, 2}, {'c', 3, 4, 3}}},
        {"release the highest", {}, {{'c', 0, 1, 0}, {'c', 1, 2, 1}, {'c', 2, 3, 2}, {'r', 2, 2, 1}}},
        {"release the only shot", {}, {{'c', 0, 1, 0}, {'r', 0, 0, -1}}},
        {"holes below the highest", {0, 1, 2, 3}, {{'r', 1, 1, 3}, {'r', 2, 1, 3}, {'r', 3, 1, 0}}},
    };
    for (const scenario& sc : cases) {
        SCOPED_TRACE(sc.name);
        SetUp();
        for ([[maybe_unused]] int32_t n : sc.busy) create(0, 0, 1, 1, 0, 0, 0, 1, 0);
        for (const step& s : sc.steps) {
            if (s.op == 'c') {
                ASSERT_EQ(create(0, 0, 1, 1, 0, 0, 0, 1, 0), 0);
                EXPECT_EQ(get(0, s.slot).active, -1) << "slot " << s.slot;
            } else {
                ASSERT_EQ(release(0, s.slot), 0);
                EXPECT_EQ(get(0, s.slot).active, 0);
            }
            EXPECT_EQ(first_free(0), s.first_free) << s.op << " " << s.slot;
            EXPECT_EQ(highest(0), s.highest) << s.op << " " << s.slot;
        }
        EXPECT_EQ(first_free(1), 0) << "the other pool is untouched";
        EXPECT_EQ(highest(1), -1);
    }
}

TEST_F(PoolTest, LastSlotAndFullPool) {
    for (int n = 0; n < 1000; n++) put(0, n, shot{});
    set_counters(0, 1000, 999);
    ASSERT_EQ(create(0, 5, 1, 2, 3, 4, 0, 7, 1), 0);
    EXPECT_EQ(get(0, 1000).kind, 5);
    EXPECT_EQ(first_free(0), 1001);
    EXPECT_EQ(highest(0), 1000);
    const int32_t total = gm_rdi32(player(0) + rec::PlayerRecord::ShotsFired);
    // Full: nothing is taken, nothing counted.
    set_counters(0, 0, 1000);
    std::vector<uint8_t> before(52 * 2002);
    gmem_read(before.data(), shots, before.size(), "test");
    ASSERT_EQ(create(0, 6, 1, 2, 3, 4, 0, 50, 1), 0);
    std::vector<uint8_t> after(before.size());
    gmem_read(after.data(), shots, after.size(), "test");
    EXPECT_EQ(before, after);
    EXPECT_EQ(first_free(0), 0);
    EXPECT_EQ(highest(0), 1000);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ShotsFired), total);
    // Released at 1000 the highest drops to 999.
    ASSERT_EQ(release(0, 1000), 0);
    EXPECT_EQ(highest(0), 999);
    EXPECT_EQ(first_free(0), 0);
}

TEST_F(PoolTest, RecordFieldsAreCopiedAsBitsAndTheTotalRoundsEachSum) {
    gm_wr32(player(1) + rec::PlayerRecord::ShotsFired, 999);
    // Pool 1, slot 0 sits right after pool 0's slot 0.
    float nan_bits;
    const uint32_t pattern = 0x7FC01234u;
    memcpy(&nan_bits, &pattern, 4);
    gm_wr32(at(1, 0) + rec::ShotRecord::Counter, 77);
    gm_wr32(at(1, 0) + rec::ShotRecord::State, 88);
    gm_wr32(at(1, 0) + rec::ShotRecord::TrailX, 0x1234);
    gm_wr32(at(1, 0) + rec::ShotRecord::TrailY, 0x5678);
    ASSERT_EQ(create(1, 13, -0.0f, nan_bits, 1.5f, -2.25f, 3.75f, 10.4f, 1), 0);
    EXPECT_EQ(on_error, 1) << "errors inside are ignored";
    const uint32_t r = gm_rd32(me + me::PlayerShots) + 52;
    EXPECT_EQ(r, at(1, 0));
    EXPECT_EQ(gm_rdi32(r + 0x00), 13);
    EXPECT_EQ(gm_rd32(r + 0x14), 0x80000000u) << "minus zero kept";
    EXPECT_EQ(gm_rd32(r + 0x18), pattern) << "NaN bits kept";
    EXPECT_EQ(gm_rdf(r + 0x0C), 1.5f);
    EXPECT_EQ(gm_rdf(r + 0x10), -2.25f);
    EXPECT_EQ(gm_rdf(r + 0x04), 3.75f);
    EXPECT_EQ(gm_rdf(r + 0x08), 10.4f);
    EXPECT_EQ(gm_rdi16(r + 0x1C), -1);
    EXPECT_EQ(gm_rdi32(r + 0x20), 0);
    EXPECT_EQ(gm_rdi32(r + 0x24), 0);
    EXPECT_EQ(gm_rdi32(r + 0x28), 1);
    EXPECT_EQ(gm_rd32(r + 0x2C), 0x1234u) << "trail arrays untouched";
    EXPECT_EQ(gm_rd32(r + 0x30), 0x5678u);
    EXPECT_EQ(get(0, 0).active, 0) << "pool 0 untouched";
    // A player-1 shot is credited to player 0's total.
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ShotsFired), 10);
    ASSERT_EQ(create(0, 0, 0, 0, 0, 0, 0, 10.6f, 1), 0);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ShotsFired), 21);
    ASSERT_EQ(create(0, 0, 0, 0, 0, 0, 0, 0.5f, 0), 0);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ShotsFired), 22) << "21.5 rounds to even";
    EXPECT_EQ(gm_rdi32(player(1) + rec::PlayerRecord::ShotsFired), 999);
}

TEST_F(PoolTest, DamagedCountersFromASavedStageAreSkippedWithOneLine) {
    // A first-free counter below the pool: the search starts at slot 0.
    set_counters(0, -7, -1);
    ASSERT_EQ(create(0, 1, 5, 5, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(get(0, 0).kind, 1);
    EXPECT_EQ(first_free(0), 1);
    EXPECT_EQ(highest(0), 0);
    EXPECT_EQ(kit_log_count("g_004DD0F0 PlayerShots"), 1);
    // A highest-used counter past the pool, released: the search comes down from slot 1000.
    set_counters(1, 0, 5000);
    put(1, 3, shot{});
    set_counters(1, 0, 5000);
    ASSERT_EQ(release(1, 5000), 0);
    EXPECT_EQ(highest(1), 3);
    EXPECT_EQ(kit_log_count("g_004D36D0 PlayerShots"), 1);
    // A highest-used counter below shots still active: releasing one above it
    // (not the counter's own slot) leaves the counter where it was.
    set_counters(1, 0, 1);
    put(1, 2, shot{});
    put(1, 4, shot{});
    set_counters(1, 0, 1);
    ASSERT_EQ(release(1, 4), 0);
    EXPECT_EQ(get(1, 4).active, 0);
    EXPECT_EQ(highest(1), 1);
    EXPECT_EQ(first_free(1), 0);
    // A pool number outside 0 To 1 writes nothing.
    std::vector<uint8_t> before(52 * 2002);
    gmem_read(before.data(), shots, before.size(), "test");
    ASSERT_EQ(create(2, 1, 5, 5, 0, 0, 0, 1, 0), 0);
    ASSERT_EQ(release(-1, 0), 0);
    std::vector<uint8_t> after(before.size());
    gmem_read(after.data(), shots, after.size(), "test");
    EXPECT_EQ(before, after);
    EXPECT_EQ(kit_log_count("g_004DD0F0 pool counters"), 1);
    EXPECT_EQ(kit_log_count("g_004D36D0 pool counters"), 1);
    // For a pool that is not there no slot is looked at: only the pool's line.
    SetUp();
    ASSERT_EQ(create(2, 1, 5, 5, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(kit_log_count("g_004DD0F0 pool counters"), 1);
    EXPECT_EQ(kit_log_count("g_004DD0F0 PlayerShots"), 0);
}
