// OperandValue: the value one Single operand code of a script instruction
// stands for. A code below the threshold is the number itself; the codes
// from it up name something of the running entity or of the game. A minus
// sign on the code negates whatever it names.
#include <cmath>
#include "game/scripts/scripts_internal.h"

namespace {
// The constants of the image the codes are compared with (Singles unless said).
enum : uint32_t {
    LIT_ZERO = 0x401400u,
    LIT_THRESHOLD = 0x4017E4u,
    LIT_SHIP_KIND = 0x4017E0u,
    LIT_PARAMS_LOW = 0x4017DCu,
    LIT_PARAMS_HIGH = 0x4017D8u,
    LIT_PARAMS_BASE = 0x4017D0u,    // Double
    LIT_LAST_PLAYER = 0x4017C8u,
    LIT_STRENGTH = 0x4017C4u,
    LIT_MINUS_WIDTH = 0x4017C0u,
    LIT_MINUS_HEIGHT = 0x4017BCu,
    LIT_FIELD_WIDTH = 0x4017B8u,
    LIT_FIELD_HEIGHT = 0x4017B4u,
    LIT_SHIP_X = 0x4017B0u,
    LIT_SHIP_Y = 0x4017ACu,
    LIT_BIRTH_CLOCK = 0x4017A8u,
    LIT_ENTITY_TAG = 0x4017A4u,
    LIT_POS_X = 0x4017A0u,
    LIT_POS_Y = 0x40179Cu,
    LIT_SPEED = 0x401798u,
    LIT_STAGE_CLOCK = 0x401794u,
    LIT_VARS_END = 0x401790u,
};
// The two fixed numbers the game gives for its field size codes.
enum : int32_t { FIELD_WIDTH = 800, FIELD_HEIGHT = 550 };

gk_site s_params = {"g_004AC970 Params", 0};
gk_site s_vars = {"g_004AC970 Vars", 0};
gk_site s_players = {"g_004AC970 Players", 0};
gk_site s_weapons = {"g_004AC970 PlayerWeapons", 0};

float array_elem(uint32_t var, int32_t i, gk_site* site) {
    uint32_t a = gk_elem_checked(gk_dyn(var), i, site);
    return a ? gm_rdf(a) : 0.0f;
}
}  // namespace

void g_004AC970(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    float code = ARGF(1);
    uint32_t pos_x = ARG(2), pos_y = ARG(3), box_w = ARG(4), box_h = ARG(5), speed = ARG(6), tag = ARG(7),
             birth = ARG(8), vars = ARG(9), strength = ARG(10), target = ARG(11), params = ARG(12), result = ARG(13);

    bool negative = gk_lt(code, gk_lit_r4(LIT_ZERO));
    float c = std::fabs(code);
    float v;
    if (gk_lt(c, gk_lit_r4(LIT_THRESHOLD))) {
        v = c;
    } else if (gk_eq(c, gk_lit_r4(LIT_SHIP_KIND))) {
        gk_ref w = gk_index(gk_fixed_sa(me + me::PlayerWeapons), gm_rdi32(target), &s_weapons);
        v = (float)w.rdi32(rec::PlayerWeaponRecord::ShipKind);
    } else if (gk_ge(c, gk_lit_r4(LIT_PARAMS_LOW)) && gk_le(c, gk_lit_r4(LIT_PARAMS_HIGH))) {
        v = array_elem(params, gk_fpi4(cpu, (double)c - gk_lit_r8(LIT_PARAMS_BASE)), &s_params);
    } else if (gk_eq(c, gk_lit_r4(LIT_LAST_PLAYER))) {
        v = (float)gm_rdi32(gd::LastPlayerIndex);
    } else if (gk_eq(c, gk_lit_r4(LIT_STRENGTH))) {
        v = gm_rdf(strength);
    } else if (gk_eq(c, gk_lit_r4(LIT_MINUS_WIDTH))) {
        v = (float)gk_add32(0, -gm_rdi32(box_w));
    } else if (gk_eq(c, gk_lit_r4(LIT_MINUS_HEIGHT))) {
        v = (float)gk_add32(0, -gm_rdi32(box_h));
    } else if (gk_eq(c, gk_lit_r4(LIT_FIELD_WIDTH))) {
        v = (float)FIELD_WIDTH;
    } else if (gk_eq(c, gk_lit_r4(LIT_FIELD_HEIGHT))) {
        v = (float)FIELD_HEIGHT;
    } else if (gk_eq(c, gk_lit_r4(LIT_SHIP_X))) {
        v = gk_index(gk_fixed_sa(me + me::Players), gm_rdi32(target), &s_players).rdf(rec::PlayerRecord::ShipX);
    } else if (gk_eq(c, gk_lit_r4(LIT_SHIP_Y))) {
        v = gk_index(gk_fixed_sa(me + me::Players), gm_rdi32(target), &s_players).rdf(rec::PlayerRecord::ShipY);
    } else if (gk_eq(c, gk_lit_r4(LIT_BIRTH_CLOCK))) {
        v = (float)gm_rdi32(birth);
    } else if (gk_eq(c, gk_lit_r4(LIT_ENTITY_TAG))) {
        v = (float)gm_rdi32(tag);
    } else if (gk_eq(c, gk_lit_r4(LIT_POS_X))) {
        v = gm_rdf(pos_x);
    } else if (gk_eq(c, gk_lit_r4(LIT_POS_Y))) {
        v = gm_rdf(pos_y);
    } else if (gk_eq(c, gk_lit_r4(LIT_SPEED))) {
        v = gm_rdf(speed);
    } else if (gk_eq(c, gk_lit_r4(LIT_STAGE_CLOCK))) {
        v = (float)gm_rdi32(me + me::StageClock);
    } else if (gk_le(c, gk_lit_r4(LIT_VARS_END))) {
        v = array_elem(vars, gk_fpi4(cpu, (double)gk_lit_r4(LIT_VARS_END) - (double)c), &s_vars);
    } else {
        v = c;
    }
    if (negative) v = -v;
    gm_wrf(result, v);
    RET(14, 0);
}
