// Values, scenes and services of the enemy scripts: the length of a vector,
// the script time scale, the ship an object aims at, a scripted scene, and
// requests handed to other subsystems (a smoke puff, a message, an effect).
// None of them creates an object, a gun or a projectile.
#include <cmath>
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_ZERO = 0x401400u,  // Single: the time scale's lower limit
    LIT_ONE = 0x4016D0u,   // Single: its upper limit
};
const float kScaleFloor = 0.0f, kScaleCeiling = 1.0f;  // what a clamped time scale holds

gk_site s_object = {"g_004ACC70 ObjectTable (target player)", 0};

int32_t clng(guest_cpu* cpu, double v) { return gk_fpi4(cpu, v); }
}  // namespace

int sc_op_store_length(guest_cpu* cpu, sc_ctx* c) {
    double q2 = std::pow(sc_v(cpu, c, 2), 2.0);
    double q1 = std::pow(sc_v(cpu, c, 1), 2.0);
    gm_wrf(c->st + st::ScriptValue, gk_r4(std::sqrt(q1 + q2)));
    sc_target_store(cpu, c);
    return SC_NEXT;
}

int sc_op_adjust_time_scale(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t scale = c->me + me::ScriptTimeScale;
    double s = (double)gm_rdf(scale) + sc_v(cpu, c, 0);
    gm_wrf(scale, gk_r4(s));
    if (gk_lt(s, gk_lit_r4(LIT_ZERO))) gm_wrf(scale, kScaleFloor);
    else if (gk_gt(s, gk_lit_r4(LIT_ONE))) gm_wrf(scale, kScaleCeiling);
    return SC_NEXT;
}

int sc_op_choose_target_player(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork;
    gm_wr32(work, (uint32_t)clng(cpu, sc_v(cpu, c, 0)));
    int32_t last = gm_rdi32(gd::LastPlayerIndex);
    if (gm_rdi32(work) < 0 || gm_rdi32(work) > last) {
        gk_frame f(cpu, 16);
        var_set_error(f.at(0), VAR_MISSING);
        double r = gk_import_fp(cpu, "#593", {f.at(0)});
        gm_wr32(work, (uint32_t)clng(cpu, std::floor(r * (double)gk_add32(last, 1))));
    }
    gk_index(gk_fixed_sa(gd::ObjectTable), sc_argi(c, SC_OBJ_INDEX), &s_object)
        .wr32(rec::ObjectRecord::TargetPlayer, gm_rd32(work));
    return SC_NEXT;
}

int sc_op_start_scene(guest_cpu* cpu, sc_ctx* c) {
    gm_wr16(c->me + me::ScriptSceneFlag, GK_TRUE);
    gm_wr16(c->me + me::SceneActive, GK_TRUE);
    gm_wr32(c->me + me::ScriptSceneValue, (uint32_t)clng(cpu, sc_v(cpu, c, 0)));
    for (int32_t k = 0; k < 4; k++)
        gm_wr32(c->me + me::SceneVars + 4u * (uint32_t)k, (uint32_t)clng(cpu, sc_v(cpu, c, k + 1)));
    return SC_NEXT;
}

int sc_op_spawn_drifter(guest_cpu* cpu, sc_ctx* c) {
    gk_frame f(cpu, 4);
    double x = sc_v(cpu, c, 0);
    double y = sc_v(cpu, c, 1);
    gm_wr32(f.at(0), (uint32_t)clng(cpu, sc_v(cpu, c, 2)));
    gk_form1(cpu, c->me, f1::g_0050F670, {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), f.at(0)});
    return SC_NEXT;
}

int sc_op_show_message(guest_cpu* cpu, sc_ctx* c) {
    gk_frame f(cpu, 4);
    gm_wr32(f.at(0), (uint32_t)clng(cpu, sc_v(cpu, c, 0)));
    gk_form1(cpu, c->me, f1::g_004AC700, {f.at(0)});
    return SC_NEXT;
}

int sc_op_start_effect(guest_cpu* cpu, sc_ctx* c) {
    enum : uint32_t { L_LAYER = 0, L_DEF = 4, L_VALUE = 8, L_START = 16, L_SIZE = 32 };
    gk_frame f(cpu, L_SIZE);
    double v3 = sc_v(cpu, c, 3);
    double v0 = sc_v(cpu, c, 0);
    double v2 = sc_v(cpu, c, 2);
    double v1 = sc_v(cpu, c, 1);
    gm_wr32(f.at(L_LAYER), (uint32_t)clng(cpu, v3));
    gm_wr32(f.at(L_DEF), (uint32_t)clng(cpu, v0));
    gm_wr32(f.at(L_VALUE), (uint32_t)clng(cpu, v2));
    var_set_r4(f.at(L_START), gk_r4(v1));
    gk_form1(cpu, c->me, f1::g_004A88E0, {f.at(L_LAYER), f.at(L_DEF), f.at(L_VALUE), f.at(L_START)});
    var_clear(cpu, f.at(L_START));
    return SC_NEXT;
}
