// Action tests and menu keys: every question "is this player's SHOOT down?"
// goes through these Form1 methods. They look up the two key codes bound to
// (row, action) in the key configuration and test them in the key-state
// table that the last poll wrote; they never read a device themselves.
//
// The key codes come from the options file, which the user can edit: a code
// beyond the key-state table reads as "not down" (one log line per site)
// instead of reading whatever guest memory lies past the table.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"

namespace {

enum : uint32_t {
    ROW_BYTES = 40,      // ten Long key codes per row
    CODE_BYTES = 4,
};

gk_site s_primary = {"g_0054FE40 tecla principal", 0};
gk_site s_alternate = {"g_0054FE40 tecla alternativa", 0};
gk_site s_menu = {"g_00550790 tecla de menu", 0};

uint32_t key_state_sa() { return gk_fixed_sa(gd::KeyState); }

// KeyState(code) for a bound code (> 0): -1 down, 0 up; not down outside the table.
int16_t bound_key(int32_t code, gk_site* site) {
    if (code <= 0) return 0;
    return (int16_t)gk_rdi16_checked(key_state_sa(), code, site, 0);
}

// KeyState of a fixed key of the game's code (Escape, Space, Enter).
int16_t fixed_key(int32_t code) {
    uint32_t a = gk_elem(key_state_sa(), code);
    return a ? (int16_t)gm_rdi16(a) : (int16_t)0;
}

// Players(0).ControlsLocked: the stage-end flight locks the weapons of both players.
bool controls_locked(uint32_t me) {
    uint32_t p0 = gk_fixed_elem(me + me::Players, 0);
    return p0 && gm_rdi32(p0 + rec::PlayerRecord::ControlsLocked) != 0;
}

// The action test through Form1's vtable with a local action number and the
// caller's row address; the Boolean it answers.
int16_t test_action(guest_cpu* cpu, uint32_t me, int32_t action, uint32_t row) {
    gk_frame f(cpu, 4);
    gm_wr32(f.at(0), (uint32_t)action);
    return (int16_t)gk_form1_i16(cpu, me, f1::g_0054FE40, {f.at(0), row});
}

// One of the tests of this file through Form1's vtable, for a row.
int16_t test_slot(guest_cpu* cpu, uint32_t me, uint32_t slot, uint32_t row) {
    return (int16_t)gk_form1_i16(cpu, me, slot, {row});
}

void plain(guest_cpu* cpu, int32_t action) {
    uint32_t me = ARG(0), row = ARG(1), result = ARG(2);
    int16_t r = test_action(cpu, me, action, row);
    gm_wr16(result, (uint16_t)r);
    RET(3, 0);
}

// SHOOT and BEAM: the test is not even made while the controls are locked.
void locked(guest_cpu* cpu, int32_t action) {
    uint32_t me = ARG(0), row = ARG(1), result = ARG(2);
    int16_t r = 0;
    if (!controls_locked(me)) r = test_action(cpu, me, action, row);
    gm_wr16(result, (uint16_t)r);
    RET(3, 0);
}

}  // namespace

void g_0054FE40(guest_cpu* cpu) {
    uint32_t action = ARG(1), row = ARG(2), result = ARG(3);
    // Row and action come from the game's own code; no bound is applied to them.
    uint32_t off = ROW_BYTES * gm_rd32(row) + CODE_BYTES * gm_rd32(action);
    int32_t k1 = gm_rdi32(gd::KeyConfig + rec::KeyConfigRecord::PrimaryKeys + off);
    int32_t k2 = gm_rdi32(gd::KeyConfig + rec::KeyConfigRecord::AlternateKeys + off);
    int16_t r1 = bound_key(k1, &s_primary);
    int16_t r2 = bound_key(k2, &s_alternate);
    gm_wr16(result, (uint16_t)(r1 | r2));
    RET(4, 0);
}

void g_0054FEF0(guest_cpu* cpu) { locked(cpu, GIN_BEAM); }
void g_0054FFB0(guest_cpu* cpu) { plain(cpu, GIN_FORCEMODE); }
void g_00550060(guest_cpu* cpu) { plain(cpu, GIN_FORCE); }
void g_00550110(guest_cpu* cpu) { plain(cpu, GIN_ROTATION); }

// SUPERNOVA asks first and applies the lock afterwards.
void g_005501C0(guest_cpu* cpu) {
    uint32_t me = ARG(0), row = ARG(1), result = ARG(2);
    int16_t r = test_action(cpu, me, GIN_SUPERNOVA, row);
    if (controls_locked(me)) r = 0;
    gm_wr16(result, (uint16_t)r);
    RET(3, 0);
}

void g_00550280(guest_cpu* cpu) { locked(cpu, GIN_SHOOT); }

// Menu confirm: the player's SHOOT or BEAM, and Space and Enter for everyone,
// even while the controls are locked.
void g_00550340(guest_cpu* cpu) {
    uint32_t me = ARG(0), row = ARG(1), result = ARG(2);
    int16_t shoot = test_slot(cpu, me, f1::g_00550280, row);
    int16_t beam = test_slot(cpu, me, f1::g_0054FEF0, row);
    int16_t r = (int16_t)(beam | shoot | fixed_key(GIN_KEY_SPACE) | fixed_key(GIN_KEY_ENTER));
    gm_wr16(result, (uint16_t)r);
    RET(3, 0);
}

void g_00550410(guest_cpu* cpu) { plain(cpu, GIN_LEFT); }
void g_005504B0(guest_cpu* cpu) { plain(cpu, GIN_UP); }
void g_00550560(guest_cpu* cpu) { plain(cpu, GIN_RIGHT); }
void g_00550610(guest_cpu* cpu) { plain(cpu, GIN_DOWN); }

// Menu back: the player's FORCE or FORCEMODE, and Escape for everyone.
void g_005506C0(guest_cpu* cpu) {
    uint32_t me = ARG(0), row = ARG(1), result = ARG(2);
    int16_t force = test_slot(cpu, me, f1::g_00550060, row);
    int16_t mode = test_slot(cpu, me, f1::g_0054FFB0, row);
    int16_t r = (int16_t)(force | fixed_key(GIN_KEY_ESCAPE) | mode);
    gm_wr16(result, (uint16_t)r);
    RET(3, 0);
}

// Menu key: any of the three menu keys of the key configuration.
void g_00550790(guest_cpu* cpu) {
    uint32_t result = ARG(1);
    int16_t r = 0;
    for (uint32_t k = 0; k < 3; ++k)
        r = (int16_t)(r | bound_key(gm_rdi32(gd::KeyConfig + rec::KeyConfigRecord::MenuKeys + 4 * k), &s_menu));
    gm_wr16(result, (uint16_t)r);
    RET(2, 0);
}
