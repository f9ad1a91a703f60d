// Start-up values of the game globals and the release of the data tables.
#include <cmath>
#include "cycle_kit.h"
#include "game/mainloop/mainloop_internal.h"

namespace cyct {
namespace {

// Runs the start-up routine against stubs for the folder set-up and the new game, then checks the
// globals, slot pools and joystick tables it fills, and the release routine that frees the tables.
// The fixture's result field decides whether the folder set-up reports success, and start-up picks
// its folders by that. Release is tested after a real start-up, so that there are pools to free.
class Startup : public CycleTest {
protected:
    uint32_t folders_result = 0xFFFF;
    void SetUp() override {
        CycleTest::SetUp();
        // The five arguments are addresses. The strings need one more read, because the argument
        // points to the cell that holds the string pointer.
        proc(0x585170u, "data_folders", 5, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(kit_read_bstr(gm_rd32(a[0])), "QUORB - The Vantrel");
            EXPECT_EQ(kit_read_bstr(gm_rd32(a[1])), "Saves");
            EXPECT_EQ(gm_rdi16(a[2]), -1);
            EXPECT_EQ(gm_rd32(a[3]), 26u);
            EXPECT_EQ(gm_rdi16(a[4]), -1);
            // Both folder globals are written whatever result is returned, so the failure test can
            // tell that start-up replaces them.
            gm_wr32(gd::DataFolder, bstr_from_utf8("C:\\APPDATA\\Q\\"));
            gm_wr32(gd::SaveSlotFolder, bstr_from_utf8("C:\\APPDATA\\Q\\Saves\\"));
            return folders_result;
        });
        proc(0x4A6D50u, "new_game", 1);
    }
    uint32_t pool(int k) const { return gk_fixed_elem(gd::SlotPools, k); }
};

TEST_F(Startup, DefaultsPoolsAndJoystickCodes) {
    int removed = -1;
    kit_call(0x4A5E20u, {me}, &removed);
    EXPECT_EQ(removed, 4);
    // The folders have to be known before the new game is set up, so the order of the two calls is
    // checked as well.
    EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"data_folders", "new_game"}));
    EXPECT_EQ(gi_read_str(gd::AppFolder), "C:\\QUORB\\");
    EXPECT_EQ(gi_read_str(gd::DataFolder), "C:\\APPDATA\\Q\\");
    EXPECT_EQ(gi_read_str(gd::SaveSlotFolder), "C:\\APPDATA\\Q\\Saves\\");
    EXPECT_EQ(gi_read_str(gd::LanguageCode), "pt");
    EXPECT_FLOAT_EQ(gm_rdf(me + me::Pi), (float)M_PI);
    EXPECT_EQ(gm_rd32(gd::ColorDepth), 32u);
    // These flags are 16 bits wide with true stored as -1, hence the signed read.
    struct { uint32_t addr; int16_t v; } flags[] = {
        {gd::BlendCompatMode, 0}, {gd::SoundEnabled, -1}, {gd::IntroVideoEnabled, -1}, {gd::WindowedMode, -1},
        {gd::SparksEnabled, -1}, {me + me::OptionFlagA, -1}, {me + me::BeamAlternationOption, -1},
        {me + me::ShipFlag502, -1}, {me + me::SparksOn, -1},
    };
    for (auto& f : flags) EXPECT_EQ(gm_rdi16(f.addr), f.v) << std::hex << f.addr;
    for (uint32_t a : {(uint32_t)gd::SoundHighestSlot, (uint32_t)gd::EffectDefCount, (uint32_t)gd::SpriteDefHighest})
        EXPECT_EQ(gm_rdi32(a), -1) << std::hex << a;
    // These are upper bounds, not sizes: 10 means 0 To 10 and 11 elements. The pool with -1 gets
    // no array, and its pointer stays zero.
    const int32_t upper[7] = {10, 50, 20, 100, -1, 20, 15};
    for (int k = 0; k < 7; k++) {
        EXPECT_EQ(gm_rdi32(pool(k) + 12), upper[k]) << k;
        uint32_t sa = gm_rd32(pool(k));
        if (upper[k] < 0) {
            EXPECT_EQ(sa, 0u);
            continue;
        }
        ASSERT_NE(sa, 0u) << k;
        EXPECT_EQ(gm_rd32(sa + 16), (uint32_t)upper[k] + 1) << k;
        EXPECT_EQ(gm_rdi32(sa + 20), 0) << k;  // 0 To upper
        EXPECT_EQ(gm_rd32(sa + 4), 24u);
    }
    EXPECT_EQ(gm_rdi32(me + me::MessageShownHighest), -1);  // the message history starts empty
    EXPECT_EQ(gm_rd32(me + me::MessageShownTable), 0u);
    uint32_t ef = gm_rd32(me + me::ExtractionFolders);
    ASSERT_NE(ef, 0u);
    EXPECT_EQ(gm_rd32(ef + 16), 1u);
    // Joystick codes: 212.. for joystick 0, 247.. for joystick 1.
    // Every cell of the five tables, joystick as the faster index of the buttons.
    const uint32_t dirs[4] = {gm_rd32(gd::JoyLeftCode), gm_rd32(gd::JoyUpCode), gm_rd32(gd::JoyRightCode),
                              gm_rd32(gd::JoyDownCode)};
    const uint32_t buttons = gm_rd32(gd::JoyButtonCode);
    for (uint32_t j = 0; j < 2; j++) {
        // Left, up, right and down follow each other, and joystick 1 starts 35 higher: its up code
        // is 212 + 35 + 1 = 248.
        for (uint32_t d = 0; d < 4; d++) EXPECT_EQ(gm_rd16(dirs[d] + 2 * j), 212u + 35u * j + d) << j << " " << d;
        // Cells are 16 bits wide, so a step in joystick is 2 bytes and a step in button is 4.
        // Button 3 of joystick 1 lies at byte 14 and holds 216 + 35 + 3 = 254.
        for (uint32_t b = 0; b < 32; b++) EXPECT_EQ(gm_rd16(buttons + 2 * j + 4 * b), 216u + 35u * j + b) << j << " " << b;
    }
    EXPECT_EQ(gm_rd16(buttons + 4 * 31), 247u);
    EXPECT_EQ(gm_rd16(buttons + 2 + 4 * 31), 282u);
    EXPECT_EQ(gm_rd32(me + me::LoopI), 2u);
    EXPECT_EQ(gm_rd32(me + me::LoopJ), 32u);
}

// A zero result makes start-up drop the folders the stub wrote and use the program folder for
// data, with Saves below it.
TEST_F(Startup, FoldersFromTheProgramFolderWhenTheSetUpFails) {
    // A missing final backslash is added and an existing one is not doubled, so both rows end in
    // the same folder.
    struct { const char* path; const char* want; } rows[] = {
        {"C:\\GAME", "C:\\GAME\\"}, {"C:\\GAME\\", "C:\\GAME\\"},
    };
    for (auto& r : rows) {
        folders_result = 0;
        app_set_path(r.path);
        kit_call(0x4A5E20u, {me});
        EXPECT_EQ(gi_read_str(gd::AppFolder), r.want);
        EXPECT_EQ(gi_read_str(gd::DataFolder), r.want);
        EXPECT_EQ(gi_read_str(gd::SaveSlotFolder), std::string(r.want) + "Saves");
    }
    app_set_path(nullptr);
}

TEST_F(Startup, ReleaseEmptiesTheTables) {
    kit_call(0x4A5E20u, {me});
    uint32_t sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 3);
    gi_declared_dyn("gd", 0, gd::ScriptCode, 2);
    (void)sets;
    // A zero table pointer must pass through the release without an error.
    gm_wr32(gd::ObjectTypes, 0);  // never dimensioned: nothing to do
    kit_call(0x4A5D50u, {me});
    for (int k = 0; k < 7; k++) EXPECT_EQ(gm_rd32(pool(k)), 0u) << k;
    // The upper bound survives its array, so a bound alone does not prove that a pool can be
    // indexed; the pointer has to be tested.
    EXPECT_EQ(gm_rdi32(pool(3) + 12), 100);  // the counters stay
    EXPECT_EQ(gm_rd32(gd::SpriteSets), 0u);
    EXPECT_EQ(gm_rd32(gd::ScriptCode), 0u);
    EXPECT_EQ(gm_rd32(me + me::ExtractionFolders), 0u);
    // The counter ends one past the seven pools, 0 to 6.
    EXPECT_EQ(gm_rd32(me + me::LoopI), 7u);
}

}  // namespace
}  // namespace cyct
