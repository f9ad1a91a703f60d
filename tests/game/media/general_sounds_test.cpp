// The general sound effects: 43 loads in their order, each slot index in its
// own Form1 cell, the enemy update's seven cells reset, nothing while sound
// is off.
#include "sounds_fixture.h"
#include "game/media/media.h"

namespace mdt {
namespace {

// The table's rows: the cell (a fixed-array element when index >= 0), the
// file literal and the buffer upper bound, in load order.
struct row { uint32_t field; int index; uint32_t file; int32_t upper; };
const row kRows[43] = {
    {0xB0, 1, 0x410CBC, 5},  {0xB0, 0, 0x410CD8, 5},  {0xBC, -1, 0x410CF4, 5}, {0xD0, -1, 0x410D0C, 1},
    {0xCC, -1, 0x410D34, 1}, {0xD4, -1, 0x410D5C, 1}, {0xD8, -1, 0x410D80, 1}, {0xDC, -1, 0x410DA8, 0},
    {0xC0, -1, 0x410DD0, 5}, {0xC4, -1, 0x410DE4, 0}, {0x120, -1, 0x410E00, 0}, {0xC8, -1, 0x410E18, 5},
    {0xE0, -1, 0x410E34, 1}, {0xE4, -1, 0x410E70, 1}, {0xE8, -1, 0x410E88, 1}, {0xEC, -1, 0x410EA4, 1},
    {0xF0, -1, 0x410EC8, 1}, {0xF4, -1, 0x410EE4, 5}, {0xF8, -1, 0x410EFC, 5}, {0xFC, -1, 0x410F14, 2},
    {0x110, 0, 0x410F38, 3}, {0x110, 1, 0x410F58, 3}, {0x110, 2, 0x410F7C, 3}, {0x11C, -1, 0x410FA0, 2},
    {0x134, 0, 0x410FC8, 1}, {0x134, 1, 0x410FE4, 1}, {0x150, 0, 0x411000, 1}, {0x150, 1, 0x411018, 1},
    {0x15C, -1, 0x410E5C, 5}, {0x16C, -1, 0x411034, 0}, {0x168, -1, 0x41104C, 0}, {0x170, -1, 0x411068, 5},
    {0x174, -1, 0x411080, 0}, {0x178, -1, 0x411098, 5}, {0x17C, -1, 0x4110BC, 0}, {0x180, -1, 0x4110D4, 0},
    {0x184, -1, 0x4110F4, 0}, {0x188, -1, 0x411114, 0}, {0x18C, -1, 0x411138, 1}, {0x190, -1, 0x411158, 0},
    {0x194, -1, 0x411170, 1}, {0x198, -1, 0x41118C, 0}, {0x19C, -1, 0x410DE4, 0},
};

class GeneralSoundsTest : public MediaTest {
public:
    struct load_call { std::string pack, file; int32_t upper, rate; };
    std::vector<load_call> loads;
    int32_t next = 0;
    int missing_row = 5;

    void SetUp() override {
        MediaTest::SetUp();
        for (const row& r : kRows)
            if (r.file != 0x410DE4) {
                char name[8];
                snprintf(name, sizeof name, "%03X.wv", (unsigned)(r.file & 0xFFF));
                gi_lit_bstr(r.file, name);
            }
        gi_lit_bstr(0x410DE4, "twice");
        for (uint32_t at : {0xB0u, 0x134u, 0x150u}) gi_fixed_array(me + at, 4, {{2, 0}});
        gi_fixed_array(me + 0x110, 4, {{3, 0}});
        gi_fixed_array(me + 0x1B0, 4, {{7, 0}});
        // The loader answers 0, 1, 2 ... and -1 (a missing file) for one row.
        gi_proc_double(LOAD, "load", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            loads.push_back({gi_read_str(a[1]), gi_read_str(a[2]), gm_rdi32(a[3]), gm_rdi32(a[4])});
            gm_wr32(a[5], (uint32_t)((int)loads.size() - 1 == missing_row ? -1 : next++));
            return 0u;
        });
    }
    uint32_t cell(const row& r) { return r.index < 0 ? me + r.field : gm_rd32(me + r.field) + 4u * (uint32_t)r.index; }
};

TEST_F(GeneralSoundsTest, FortyThreeLoadsLandInTheirCells) {
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    int removed = 0;
    EXPECT_EQ(kit_call(GENERAL, {me}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    ASSERT_EQ(loads.size(), 43u);
    int32_t expect = 0, buffers = 0;
    for (int i = 0; i < 43; i++) {
        const row& r = kRows[i];
        EXPECT_EQ(loads[i].pack, "snd.kpa") << i;
        EXPECT_EQ(loads[i].file, kit_read_bstr(r.file)) << i;
        EXPECT_EQ(loads[i].upper, r.upper) << i;
        EXPECT_EQ(loads[i].rate, 44100) << i;
        EXPECT_EQ(gm_rdi32(cell(r)), i == missing_row ? -1 : expect++) << i;
        buffers += r.upper + 1;
    }
    EXPECT_EQ(buffers, 121);
    EXPECT_EQ(loads[9].file, loads[42].file);
    EXPECT_NE(gm_rdi32(me + 0xC4), gm_rdi32(me + 0x19C));
    for (int i = 0; i < 7; i++) EXPECT_EQ(gm_rdi32(gm_rd32(me + 0x1B0) + 4u * (uint32_t)i), -1) << i;
}

TEST_F(GeneralSoundsTest, NothingWhileSoundIsOff) {
    for (const row& r : kRows) gm_wr32(cell(r), 99);
    gm_wr32(gm_rd32(me + 0x1B0), 7);
    EXPECT_EQ(kit_call(GENERAL, {me}), 0u);
    EXPECT_TRUE(loads.empty());
    for (const row& r : kRows) EXPECT_EQ(gm_rdi32(cell(r)), 99);
    EXPECT_EQ(gm_rd32(gm_rd32(me + 0x1B0)), 7u);
}

// With the real loader and every file in the pack: slots 0 to 42.
TEST_F(GeneralSoundsTest, TheRealLoaderGivesTheSlotColumn) {
    std::vector<kit_kpa_member> members;
    for (const row& r : kRows)
        if (r.file != 0x410DE4 || members.size() == 9) members.push_back({kit_read_bstr(r.file), wav_text()});
    write_pack("snd.kpa", members);
    dispatch_register_guest(LOAD, g_004EE2E0);
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    EXPECT_EQ(kit_call(GENERAL, {me}), 0u);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 42);
    for (int i = 0; i < 43; i++) EXPECT_EQ(gm_rdi32(cell(kRows[i])), i) << i;
    int live = 0;
    for (const snd_rec& s : g_snd) live += s.in_use != 0;
    EXPECT_EQ(live, 121);
}

}  // namespace
}  // namespace mdt
