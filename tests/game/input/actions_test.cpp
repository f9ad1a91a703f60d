// Action tests of both players through the key configuration, the controls
// lock, the menu keys, and key codes from a damaged options file.
#include "input_fixture.h"

using namespace gitest;

namespace {

enum : uint32_t { ROW = 40 };

class InputActions : public ::testing::Test {
protected:
    uint32_t me = 0;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        module_arrays();
        me = gi_form1();
        gi_declared_array("me", me, me::Players);
        // Row 0: keyboard keys; row 1: joystick 0 directions and buttons as
        // primaries, keyboard keys as alternates; row 2 left unbound.
        const int32_t row0[10] = {203, 200, 205, 208, 31, 45, 44, 46, 47, 48};
        const int32_t row1[10] = {212, 213, 214, 215, 216, 217, 218, 219, 220, 221};
        const int32_t alt1[10] = {30, 17, 32, 31, 36, 37, 38, 39, 40, 41};
        for (int a = 0; a < 10; a++) {
            gm_wr32(gd::KeyConfig + 4 * a, (uint32_t)row0[a]);
            gm_wr32(gd::KeyConfig + ROW + 4 * a, (uint32_t)row1[a]);
            gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::AlternateKeys) + ROW + 4 * a, (uint32_t)alt1[a]);
        }
    }
    void lock(int32_t v) { gm_wr32(elem(me + me::Players, 0) + rec::PlayerRecord::ControlsLocked, (uint32_t)v); }
    void press(const std::vector<int32_t>& codes) {
        for (int32_t c = 0; c < KEY_CODES; c++) set_key_state(c, 0);
        for (int32_t c : codes) set_key_state(c, -1);
    }
    // One Form1 method through the vtable: (Me, &row, &result), the Boolean.
    int16_t ask(uint32_t slot, int32_t row) {
        uint32_t r = kit_var((uint32_t)row), res = kit_var(0x5555);
        int removed = -1;
        uint32_t eax = kit_call(gm_rd32(gm_rd32(me) + slot), {me, r, res}, &removed);
        EXPECT_EQ(eax, 0u);
        EXPECT_EQ(removed, 12);
        EXPECT_EQ(gm_rd32(r), (uint32_t)row);
        EXPECT_EQ(gm_rd16(res + 2), 0x0000u);  // only the Boolean is written
        return (int16_t)gm_rd16(res);
    }
    int16_t action(int32_t a, int32_t row) {
        uint32_t av = kit_var((uint32_t)a), r = kit_var((uint32_t)row), res = kit_var(0);
        int removed = -1;
        kit_call(gm_rd32(gm_rd32(me) + f1::g_0054FE40), {me, av, r, res}, &removed);
        EXPECT_EQ(removed, 16);
        return (int16_t)gm_rd16(res);
    }
    int16_t menu_key() {
        uint32_t res = kit_var(0);
        int removed = -1;
        kit_call(gm_rd32(gm_rd32(me) + f1::g_00550790), {me, res}, &removed);
        EXPECT_EQ(removed, 8);
        return (int16_t)gm_rd16(res);
    }
};

TEST_F(InputActions, EveryTestOfBothRowsWithTheControlsLock) {
    struct { uint32_t slot; const char* name; int32_t row; std::vector<int32_t> down; int32_t locked; int16_t want; } rows[] = {
        {f1::g_00550410, "LEFT", 0, {203}, 0, -1},
        {f1::g_00550410, "LEFT", 1, {203}, 0, 0},          // row 1 has its own keys
        {f1::g_00550410, "LEFT", 1, {212}, 0, -1},         // primary: joystick 0 left
        {f1::g_00550410, "LEFT", 1, {30}, 0, -1},          // alternate
        {f1::g_005504B0, "UP", 0, {200}, 0, -1},
        {f1::g_005504B0, "UP", 1, {17}, 1, -1},
        {f1::g_00550560, "RIGHT", 0, {205}, 1, -1},
        {f1::g_00550560, "RIGHT", 0, {203}, 0, 0},
        {f1::g_00550610, "DOWN", 1, {215}, 1, -1},
        {f1::g_00550280, "SHOOT", 0, {31}, 0, -1},
        {f1::g_00550280, "SHOOT", 1, {31}, 0, 0},         // S is row 1's DOWN alternate, not its SHOOT
        {f1::g_00550280, "SHOOT", 1, {36}, 0, -1},
        {f1::g_00550280, "SHOOT", 0, {31}, 1, 0},         // locked
        {f1::g_00550280, "SHOOT", 1, {216}, 3, 0},        // any non-zero lock state
        {f1::g_0054FEF0, "BEAM", 0, {45}, 0, -1},
        {f1::g_0054FEF0, "BEAM", 1, {217}, 1, 0},
        {f1::g_005501C0, "SUPERNOVA", 0, {48}, 0, -1},
        {f1::g_005501C0, "SUPERNOVA", 1, {41}, 1, 0},
        {f1::g_00550060, "FORCE", 0, {44}, 1, -1},        // not locked
        {f1::g_00550060, "FORCE", 1, {218}, 0, -1},
        {f1::g_0054FFB0, "FORCEMODE", 0, {46}, 1, -1},
        {f1::g_0054FFB0, "FORCEMODE", 1, {39}, 0, -1},
        {f1::g_00550110, "ROTATION", 0, {47}, 1, -1},
        {f1::g_00550110, "ROTATION", 1, {220}, 0, -1},
        {f1::g_00550340, "confirm", 0, {31}, 0, -1},    // SHOOT
        {f1::g_00550340, "confirm", 1, {217}, 0, -1},   // BEAM
        {f1::g_00550340, "confirm", 0, {31}, 1, 0},     // the weapons are locked
        {f1::g_00550340, "confirm", 2, {57}, 1, -1},    // Space for every row, even locked
        {f1::g_00550340, "confirm", 1, {28}, 1, -1},    // Enter
        {f1::g_00550340, "confirm", 0, {44}, 0, 0},
        {f1::g_005506C0, "back", 0, {44}, 1, -1},          // FORCE
        {f1::g_005506C0, "back", 1, {219}, 0, -1},         // FORCEMODE
        {f1::g_005506C0, "back", 2, {1}, 0, -1},           // Escape, bound to nothing
        {f1::g_005506C0, "back", 0, {57}, 0, 0},
    };
    for (auto& r : rows) {
        press(r.down);
        lock(r.locked);
        EXPECT_EQ(ask(r.slot, r.row), r.want) << r.name << " row " << r.row << " locked " << r.locked;
    }
}

TEST_F(InputActions, UnboundActionIsNeverDown) {
    std::vector<int32_t> all = {1, 28, 30, 31, 57, 200, 203, 205, 208, 212, 216, 282};
    press(all);
    for (int32_t c = 0; c < KEY_CODES; c++) set_key_state(c, -1);
    for (int32_t a = 0; a < 10; a++) EXPECT_EQ(action(a, 2), 0) << a;
    gm_wr32(gd::KeyConfig + 2 * ROW + 4 * GIN_SHOOT, (uint32_t)-3);  // negative: nothing
    EXPECT_EQ(action(GIN_SHOOT, 2), 0);
}

TEST_F(InputActions, SupernovaAsksBeforeTheLockAndShootDoesNot) {
    // A double over the action test shows which wrappers make the test while locked.
    gi_proc_double(0x54FE40, "action", 4, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr16(a[3], 0xFFFF);
        return 0u;
    });
    lock(1);
    EXPECT_EQ(ask(f1::g_005501C0, 0), 0);
    EXPECT_EQ(ask(f1::g_00550280, 0), 0);
    EXPECT_EQ(ask(f1::g_0054FEF0, 0), 0);
    EXPECT_EQ(gi_call_count("action"), 1);
    ASSERT_EQ(gi_calls().size(), 1u);
    EXPECT_EQ(gm_rd32(gi_calls()[0].args[1]), (uint32_t)GIN_SUPERNOVA);
    gi_calls_clear();
    EXPECT_EQ(ask(f1::g_00550110, 1), -1);
    ASSERT_EQ(gi_calls().size(), 1u);
    EXPECT_EQ(gi_calls()[0].args[0], me);
    EXPECT_EQ(gm_rd32(gi_calls()[0].args[1]), (uint32_t)GIN_ROTATION);
    EXPECT_EQ(gm_rd32(gi_calls()[0].args[2]), 1u);  // the caller's row, passed on
}

TEST_F(InputActions, MenuKeysAreTestedTogether) {
    struct { int32_t k0, k1, k2; std::vector<int32_t> down; int16_t want; } rows[] = {
        {1, 25, 0, {25}, -1},
        {1, 25, 0, {1}, -1},
        {0, 0, 59, {59}, -1},
        {0, 0, 0, {0, 1, 59}, 0},        // none bound
        {-1, -25, 0, {1, 25}, 0},        // negative codes are nothing
        {1, 25, 59, {57}, 0},
    };
    for (auto& r : rows) {
        gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys), (uint32_t)r.k0);
        gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys) + 4, (uint32_t)r.k1);
        gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys) + 8, (uint32_t)r.k2);
        press(r.down);
        EXPECT_EQ(menu_key(), r.want) << r.k0 << " " << r.k1 << " " << r.k2;
    }
}

// Codes past the key-state table (a damaged or edited options file) read as
// not down: nothing beyond the table is read.
TEST_F(InputActions, CodesBeyondTheKeyStateTableAreNotDown) {
    for (int32_t c = 0; c < KEY_CODES; c++) set_key_state(c, -1);
    struct { int32_t primary, alternate; int16_t want; } rows[] = {
        {282, 0, -1},                 // the last code of the table
        {283, 0, 0},
        {0, 283, 0},
        {100000, 0, 0},
        {0x7FFFFFFF, 0x40000000, 0},
        {0x7FFFFFFF, 57, -1},         // the other binding still counts
    };
    for (auto& r : rows) {
        gm_wr32(gd::KeyConfig + 4 * GIN_SHOOT, (uint32_t)r.primary);
        gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::AlternateKeys) + 4 * GIN_SHOOT, (uint32_t)r.alternate);
        EXPECT_EQ(action(GIN_SHOOT, 0), r.want) << r.primary << " " << r.alternate;
    }
    EXPECT_EQ(kit_log_count("fora dos limites"), 2) << kit_log_text();  // one line per site
    gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys), 0x12345678u);
    gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys) + 4, 283);
    gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys) + 8, 0);
    EXPECT_EQ(menu_key(), 0);
    gm_wr32((gd::KeyConfig + rec::KeyConfigRecord::MenuKeys) + 8, 1);
    EXPECT_EQ(menu_key(), -1);
}

}  // namespace
