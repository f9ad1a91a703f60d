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
// Row order is part of the check, since the tests compare call i with row i: element 1 of
// SndFireBase is loaded before element 0. The literal 0x410DE4 stands in rows 9 and 42, so one
// file must fill two cells.
const row kRows[43] = {
    {me::SndFireBase, 1, 0x410CBC, 5}, {me::SndFireBase, 0, 0x410CD8, 5}, {me::SndPodShotKind4, -1, 0x410CF4, 5},
    {me::SndForceShotKind6, -1, 0x410D0C, 1}, {me::SndForceShotKind7, -1, 0x410D34, 1},
    {me::SndShotKind10, -1, 0x410D5C, 1}, {me::SndForceShotKind9, -1, 0x410D80, 1}, {me::SndFireC, -1, 0x410DA8, 0},
    {me::SndFireA, -1, 0x410DD0, 5}, {me::SndFireB, -1, 0x410DE4, 0}, {me::SndFireD, -1, 0x410E00, 0},
    {me::SndPodShotKind5, -1, 0x410E18, 5}, {me::SndWeaponKindTwo, -1, 0x410E34, 1},
    {me::SndExtraGunShotKind11, -1, 0x410E70, 1}, {me::SndBeam, -1, 0x410E88, 1},
    {me::SndWeaponLink, -1, 0x410EA4, 1}, {me::SndPartSelect, -1, 0x410EC8, 1}, {me::SndItemPickup, -1, 0x410EE4, 5},
    {me::SndItemSpecial, -1, 0x410EFC, 5}, {me::SndSavePoint, -1, 0x410F14, 2}, {me::SndExplosion, 0, 0x410F38, 3},
    {me::SndExplosion, 1, 0x410F58, 3}, {me::SndExplosion, 2, 0x410F7C, 3}, {me::SndScrape, -1, 0x410FA0, 2},
    {me::SndBeamB, 0, 0x410FC8, 1}, {me::SndBeamB, 1, 0x410FE4, 1}, {me::SndBeamC, 0, 0x411000, 1},
    {me::SndBeamC, 1, 0x411018, 1}, {me::SndObjectA, -1, 0x410E5C, 5}, {me::SndGameMenu, -1, 0x411034, 0},
    {me::SndMenuC, -1, 0x41104C, 0}, {me::SndObjectB, -1, 0x411068, 5}, {me::SndSupernovaA, -1, 0x411080, 0},
    {me::SndSupernovaB, -1, 0x411098, 5}, {me::SndObjectC, -1, 0x4110BC, 0}, {me::SndForceAttach, -1, 0x4110D4, 0},
    {me::SndForceLaunch, -1, 0x4110F4, 0}, {me::SndWaterSplash, -1, 0x411114, 0}, {me::SndShipWreck, -1, 0x411138, 1},
    {me::SndEffectSeq, -1, 0x411158, 0}, {me::SndScriptedA, -1, 0x411170, 1}, {me::SndExtraLife, -1, 0x41118C, 0},
    {me::SndScriptedB, -1, 0x410DE4, 0},
};

class GeneralSoundsTest : public MediaTest {
public:
    // One recorded loader call, without the result address; its position in `loads` is the row
    // number it is compared with.
    struct load_call { std::string pack, file; int32_t upper, rate; };
    std::vector<load_call> loads;
    int32_t next = 0;
    // Row 5, SndShotKind10, is the one the double answers with -1, which shows that a failed load
    // leaves the later rows in their own cells.
    int missing_row = 5;

    void SetUp() override {
        MediaTest::SetUp();
        // The shared literal is skipped here and set once after the loop.
        for (const row& r : kRows)
            if (r.file != 0x410DE4) {
                char name[8];
                // The low 12 bits of the address give each row a distinct name, 0x410CBC becoming
                // "CBC.wv"; its six characters and the terminator fit the 8 bytes.
                snprintf(name, sizeof name, "%03X.wv", (unsigned)(r.file & 0xFFF));
                gi_lit_bstr(r.file, name);
            }
        gi_lit_bstr(0x410DE4, "twice");
        for (uint32_t at : {me::SndFireBase, me::SndBeamB, me::SndBeamC, me::SndExplosion, me::SndObjectSeries})
            gi_declared_array("me", me, at);
        // The loader answers 0, 1, 2 ... and -1 (a missing file) for one row.
        gi_proc_double(LOAD, "load", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            loads.push_back({gi_read_str(a[1]), gi_read_str(a[2]), gm_rdi32(a[3]), gm_rdi32(a[4])});
            // The call is already recorded, so size() - 1 is its own row. A missing row does not
            // advance `next`: row 4 gets 4, row 5 gets -1 and row 6 gets 5.
            gm_wr32(a[5], (uint32_t)((int)loads.size() - 1 == missing_row ? -1 : next++));
            return 0u;
        });
    }
    // A negative index marks a plain cell at the field's offset in Form1; any other index goes
    // through the fixed array's descriptor.
    uint32_t cell(const row& r) { return r.index < 0 ? me + r.field : gk_fixed_elem(me + r.field, r.index); }
};

TEST_F(GeneralSoundsTest, FortyThreeLoadsLandInTheirCells) {
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    int removed = 0;
    EXPECT_EQ(kit_call(GENERAL, {me}, &removed), 0u);
    // The procedure takes its one argument, Me, off the stack itself: 4 bytes.
    EXPECT_EQ(removed, 4);
    ASSERT_EQ(loads.size(), 43u);
    int32_t expect = 0, buffers = 0;
    for (int i = 0; i < 43; i++) {
        const row& r = kRows[i];
        EXPECT_EQ(loads[i].pack, "snd.kpa") << i;
        EXPECT_EQ(loads[i].file, kit_read_bstr(r.file)) << i;
        EXPECT_EQ(loads[i].upper, r.upper) << i;
        EXPECT_EQ(loads[i].rate, 44100) << i;
        // `expect` advances only for rows that loaded, so row 42 must hold 41.
        EXPECT_EQ(gm_rdi32(cell(r)), i == missing_row ? -1 : expect++) << i;
        // An upper bound counts from 0, so a bound of 5 means six buffers.
        buffers += r.upper + 1;
    }
    EXPECT_EQ(buffers, 121);
    EXPECT_EQ(loads[9].file, loads[42].file);
    // Loading the same file twice must give two separate slots, here 8 and 41.
    EXPECT_NE(gm_rdi32(me + me::SndFireB), gm_rdi32(me + me::SndScriptedB));
    // No row loads into this array, so -1 can only come from the procedure's own reset.
    for (int i = 0; i < (int)gi_array_count("me", me::SndObjectSeries); i++)
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::SndObjectSeries, i)), -1) << i;
}

TEST_F(GeneralSoundsTest, NothingWhileSoundIsOff) {
    // Marker values show that with sound off the procedure neither stores a slot nor resets the
    // series array.
    for (const row& r : kRows) gm_wr32(cell(r), 99);
    gm_wr32(gk_fixed_elem(me + me::SndObjectSeries, 0), 7);
    EXPECT_EQ(kit_call(GENERAL, {me}), 0u);
    EXPECT_TRUE(loads.empty());
    for (const row& r : kRows) EXPECT_EQ(gm_rdi32(cell(r)), 99);
    EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::SndObjectSeries, 0)), 7u);
}

// With the real loader and every file in the pack: slots 0 to 42.
TEST_F(GeneralSoundsTest, TheRealLoaderGivesTheSlotColumn) {
    std::vector<kit_kpa_member> members;
    // The shared file is packed once: at row 9 exactly nine members are present, at row 42 there
    // are already 42.
    for (const row& r : kRows)
        if (r.file != 0x410DE4 || members.size() == 9) members.push_back({kit_read_bstr(r.file), wav_text()});
    write_pack("snd.kpa", members);
    // This puts the real loader in place of the set-up's double, so `loads` stays empty and the
    // slot cells are checked instead.
    dispatch_register_guest(LOAD, g_004EE2E0);
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    EXPECT_EQ(kit_call(GENERAL, {me}), 0u);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 42);
    for (int i = 0; i < 43; i++) EXPECT_EQ(gm_rdi32(cell(kRows[i])), i) << i;
    int live = 0;
    // Each buffer takes its own record, so the count in use equals the sum of upper + 1 over the
    // rows.
    for (const snd_rec& s : g_snd) live += s.in_use != 0;
    EXPECT_EQ(live, 121);
}

}  // namespace
}  // namespace mdt
