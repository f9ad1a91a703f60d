// Arithmetic and angles of the enemy scripts: a global variable read back
// into an entity variable, quotient, product and floor, the angle of a
// vector, and a heading turned into a velocity of the entity's speed. With
// these a script aims and steers itself.
#include <cmath>
#include "game/scripts/scripts_internal.h"

namespace {
enum : uint32_t {
    LIT_VARS_BASE = 0x4017F0u,    // Double: the code of Vars element 0
    LIT_PARAMS_BASE = 0x4017D0u,  // Double: the code of Params element 0
};
enum : uint32_t {
    GET_VARS_LAST = 6,     // the Vars elements a global is read into (0..6)
    GET_PARAMS_LAST = 13,  // the Params elements (0..13)
};

gk_site s_globals = {"g_004ACC70 ScriptVars (get)", 0};
gk_site s_vars = {"g_004ACC70 Vars (get)", 0};
gk_site s_params = {"g_004ACC70 Params (get)", 0};

uint32_t single_bits(float v) {
    uint32_t u;
    __builtin_memcpy(&u, &v, 4);
    return u;
}
}  // namespace

int sc_op_get_global(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork, scan = c->st + st::ScriptScan;
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    int32_t k = gm_rdi32(work);
    // A negative index reads as one past the end: there is nothing before element 0.
    if (k <= gm_rdi32(c->me + me::ScriptVarCount) && k >= 0)
        gm_wr32(work, (uint32_t)gk_fpi4(cpu, gk_rdf_checked(gk_dyn(c->me + me::ScriptVars), k, &s_globals)));
    else
        gm_wr32(work, 0);
    double code = std::fabs((double)sc_raw_a(c->instr, 1));
    gm_wr32(scan, (uint32_t)gk_fpi4(cpu, gk_lit_r8(LIT_VARS_BASE) - code));
    if (gm_rd32(scan) <= GET_VARS_LAST)
        gk_wr32_checked(gk_dyn(c->arg[SC_VARS]), gm_rdi32(scan), &s_vars, single_bits((float)gm_rdi32(work)));
    gm_wr32(scan, (uint32_t)gk_fpi4(cpu, code - gk_lit_r8(LIT_PARAMS_BASE)));
    if (gm_rd32(scan) <= GET_PARAMS_LAST)
        gk_wr32_checked(gk_dyn(c->arg[SC_PARAMS]), gm_rdi32(scan), &s_params, single_bits((float)gm_rdi32(work)));
    return SC_NEXT;
}

int sc_op_divide(guest_cpu* cpu, sc_ctx* c) {
    double a = sc_v(cpu, c, 1);
    double b = sc_v(cpu, c, 2);
    gm_wrf(c->st + st::ScriptValue, gk_r4(a / b));
    sc_target_store(cpu, c);
    return SC_NEXT;
}

int sc_op_multiply(guest_cpu* cpu, sc_ctx* c) {
    double a = sc_v(cpu, c, 1);
    double b = sc_v(cpu, c, 2);
    gm_wrf(c->st + st::ScriptValue, gk_r4(a * b));
    sc_target_store(cpu, c);
    return SC_NEXT;
}

int sc_op_floor(guest_cpu* cpu, sc_ctx* c) {
    gm_wrf(c->st + st::ScriptValue, gk_r4(std::floor(sc_v(cpu, c, 1))));
    sc_target_store(cpu, c);
    return SC_NEXT;
}

int sc_op_vector_angle(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t px = c->st + st::ScriptPointX, py = c->st + st::ScriptPointY;
    gm_wrf(px, gk_r4(sc_v(cpu, c, 1)));
    gm_wrf(py, gk_r4(sc_v(cpu, c, 2)));
    float r = gk_form1_r4(cpu, c->me, f1::g_004A7070, {px, py});
    gm_wrf(c->st + st::ScriptValue, r);
    sc_target_store(cpu, c);
    return SC_NEXT;
}

int sc_op_heading_to_velocity(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t scan = c->st + st::ScriptScan, value = c->st + st::ScriptValue;
    gm_wr32(scan, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 2)));
    float cs = gk_form1_r4(cpu, c->me, f1::g_004E9D50, {gm_rd32(scan)});
    gm_wrf(value, gk_r4((double)sc_argf(c, SC_SPEED) * (double)cs));
    sc_target_store(cpu, c, 0);
    float sn = gk_form1_r4(cpu, c->me, f1::g_004E9DF0, {gm_rd32(scan)});
    gm_wrf(value, gk_r4((double)sc_argf(c, SC_SPEED) * (double)sn));
    sc_target_store(cpu, c, 1);
    return SC_NEXT;
}
