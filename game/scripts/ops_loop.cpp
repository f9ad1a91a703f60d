// Counted loops, the part test and the target store of the enemy scripts.
// A loop's state is its variable, wherever the target store puts it, so a
// loop survives across frames; control returns from a Next to its For with
// ForReentry set, which tells the For to advance instead of starting.
#include <cmath>
#include "game/scripts/scripts_internal.h"

namespace {
// The target codes the store recognises (immediates of the game's code).
enum : int32_t {
    T_VARS_LOW = 32748, T_VARS_HIGH = 32755,
    T_POINT_Y = 32758, T_POINT_X = 32759,
    T_SHIP_Y = 32762, T_SHIP_X = 32763,
    T_STRENGTH = 32768,
    T_PARAMS_LOW = 32770, T_PARAMS_HIGH = 32783,
};

gk_site s_vars = {"g_004ACC70 Vars (store)", 0};
gk_site s_params = {"g_004ACC70 Params (store)", 0};
gk_site s_players = {"g_004ACC70 Players (store)", 0};
gk_site s_object = {"g_004ACC70 ObjectTable (part test)", 0};
gk_site s_parts = {"g_004ACC70 Parts (part test)", 0};

uint32_t loop_k(const sc_ctx* c) { return c->me + me::LoopK; }
void add_k(const sc_ctx* c, int32_t d) { gm_wr32(loop_k(c), (uint32_t)gk_add32(gm_rdi32(loop_k(c)), d)); }
}  // namespace

void sc_target_store(guest_cpu* cpu, const sc_ctx* c, int32_t slot) {
    const uint32_t work = c->st + st::ScriptWork;
    const uint32_t value = gm_rd32(c->st + st::ScriptValue);  // the Single's four bytes
    int32_t t = gk_fpi4(cpu, std::fabs((double)sc_raw_a(c->instr, slot)));
    gm_wr32(work, (uint32_t)t);
    if (t >= T_VARS_LOW && t <= T_VARS_HIGH) {
        gm_wr32(work, (uint32_t)(T_VARS_HIGH - t));
        gk_wr32_checked(gk_dyn(c->arg[SC_VARS]), gm_rdi32(work), &s_vars, value);
    } else if (t == T_POINT_Y) {
        gm_wr32(c->st + st::ScriptPointY, value);
    } else if (t == T_POINT_X) {
        gm_wr32(c->st + st::ScriptPointX, value);
    } else if (t == T_SHIP_Y || t == T_SHIP_X) {
        gk_ref p = gk_index(gk_fixed_sa(c->me + me::Players), sc_argi(c, SC_TARGET_PLAYER), &s_players);
        p.wr32(t == T_SHIP_Y ? rec::PlayerRecord::ShipY : rec::PlayerRecord::ShipX, value);
    } else if (t == T_STRENGTH) {
        gm_wr32(c->arg[SC_STRENGTH], value);
    } else if (t >= T_PARAMS_LOW && t <= T_PARAMS_HIGH) {
        gk_wr32_checked(gk_dyn(c->arg[SC_PARAMS]), t - T_PARAMS_LOW, &s_params, value);
    }
}

int sc_op_for(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t angle = c->st + st::ScriptAngle, value = c->st + st::ScriptValue, work = c->st + st::ScriptWork,
                   scan = c->st + st::ScriptScan;
    gm_wrf(angle, gk_r4(sc_v(cpu, c, 3)));
    double v;
    if (gk_is_true16(c->st + st::ForReentry)) v = sc_v(cpu, c, 0) + (double)gm_rdf(angle);
    else v = sc_v(cpu, c, 1);
    gm_wrf(value, gk_r4(v));
    sc_target_store(cpu, c);
    gm_wr32(work, 0);
    // The direction comes from the bounds each time, not from the step.
    double from = sc_v(cpu, c, 1);
    double to = sc_v(cpu, c, 2);
    bool descending = gk_ge(from, to);
    double end = sc_v(cpu, c, 2);
    bool done = descending ? gk_gt(end, gm_rdf(value)) : gk_lt(end, gm_rdf(value));
    if (done) gm_wr32(work, 1);
    if (gm_rdi32(work) == 1) {
        gm_wr32(loop_k(c), 1);
        gm_wr32(scan, (uint32_t)sc_ip(c));
        while (gm_rdi32(scan) < sc_last(c) && gm_rdi32(loop_k(c)) != 0) {
            gm_wr32(scan, (uint32_t)gk_add32(gm_rdi32(scan), 1));
            if (sc_op(c, gm_rdi32(scan)) == SC_OP_NEXT) add_k(c, -1);
            if (sc_op(c, gm_rdi32(scan)) == SC_OP_FOR) add_k(c, 1);
        }
        sc_set_ip(c, gm_rdi32(scan));
    }
    gm_wr16(c->st + st::ForReentry, GK_FALSE);
    return SC_NEXT;
}

int sc_op_next(guest_cpu*, sc_ctx* c) {
    const uint32_t scan = c->st + st::ScriptScan;
    gm_wr32(loop_k(c), 1);
    gm_wr32(scan, (uint32_t)sc_ip(c));
    if (gm_rdi32(scan) >= 1) {
        do {
            gm_wr32(scan, (uint32_t)gk_add32(gm_rdi32(scan), -1));
            if (sc_op(c, gm_rdi32(scan)) == SC_OP_FOR) add_k(c, -1);
            if (sc_op(c, gm_rdi32(scan)) == SC_OP_NEXT) add_k(c, 1);
        } while (gm_rdi32(scan) != 0 && gm_rdi32(loop_k(c)) != 0);
        sc_set_ip(c, gk_add32(gm_rdi32(scan), -1));
        gm_wr16(c->st + st::ForReentry, GK_TRUE);
    }
    return SC_NEXT;
}

int sc_op_if_part_gone(guest_cpu* cpu, sc_ctx* c) {
    // A part outside the object's array, or an object without parts (a free
    // object 0 under a projectile's script), counts as gone.
    gk_ref o = gk_index(gk_fixed_sa(gd::ObjectTable), sc_argi(c, SC_OBJ_INDEX), &s_object);
    int32_t part = gk_fpi4(cpu, sc_v(cpu, c, 0));
    uint32_t p = o.ok() ? gk_elem_checked(gk_dyn(o.a + rec::ObjectRecord::Parts), part, &s_parts) : 0;
    if (p && gm_rd16(p + rec::ObjectPartRecord::Visible) != 0) {
        sc_block_skip(c);
        sc_set_ip(c, gm_rdi32(c->st + st::ScriptScan));
    }
    sc_set_argf(c, SC_VEL_X, 0.0);
    sc_set_argf(c, SC_VEL_Y, 0.0);
    return SC_NEXT;
}
