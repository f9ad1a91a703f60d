// The scripted scene procedure: the scene a stage script switched on runs
// one frame per pass, the early pass under the playing field and the late
// pass over it. The late pass chooses its body through the image's table of
// scenes. Also here: the helpers the bodies share, and the two short bodies
// that take the ships out of the players' hands (cruise and stage-end jump).
#include "game/specials/specials_internal.h"
#include <SDL.h>
#include "vbrt/variant.h"

using namespace spc;

namespace {

// The scenes with an early-pass body.
enum : int32_t { SCENE_EARLY_GLOW = 2, SCENE_EARLY_LIGHTNING = 3, SCENE_LAST = 7 };
enum : int32_t { PASS_LATE = 1 };

// Constants of the game image read by the cruise.
enum : uint32_t {
    LIT_SWAY_DIV = 0x401738u,      // Single: divisor of the sway; offset of the exhaust's dy
    LIT_EXHAUST_DX = 0x4023C8u,    // Single: exhaust x behind the ship
    LIT_EXHAUST_DY = 0x4026C0u,    // Single: exhaust y below the ship
    LIT_JET_X = 0x4045D0u,         // Single: jet x behind the ship
    LIT_JET_SPREAD = 0x40171Cu,    // Single: jet y spread; scale of its dy
    LIT_EXHAUST_VX = 0x401854u,    // Single: scale of the exhaust's dx
    LIT_SPEED_B = 0x4024B4u,       // Single: scale of the exhaust's dy; offset of the jet's dy
    LIT_JET_VX = 0x402614u,        // Single: base of the jet's dx
    LIT_JET_VX_SPREAD = 0x401750u, // Single: spread of the jet's dx
    LIT_JET_GREEN = 0x401860u,     // Double: green of a jet particle, scale and base
    LIT_JET_BLUE = 0x4013F0u,      // Double: blue range of a jet particle
};

enum : int32_t { CRUISE_TIMER = 500, JUMP_LEAD = 300, LOCKED = 5 };

gk_site s_scene_body = {"g_00538CF0 scene table", 0};

uint32_t player(uint32_t me, int32_t i) { return gk_fixed_elem(me + me::Players, i); }

}  // namespace

namespace spc {

float scene_rnd(guest_cpu* cpu) {
    gk_frame f(cpu, 16);
    var_set_error(f.at(0), VAR_MISSING);
    return gk_r4(gk_import_fp(cpu, "#593", {f.at(0)}));
}

void scene_spawn(guest_cpu* cpu, uint32_t me, const scene_particle& p) {
    enum : uint32_t { DX = 0, DY = 4, R = 8, G = 12, B = 16, P9 = 20, LIFE = 24, KIND = 28, P12 = 32, END = 36 };
    gk_frame f(cpu, END);
    gm_wrf(f.at(DX), p.dx);
    gm_wrf(f.at(DY), p.dy);
    gm_wrf(f.at(R), p.red);
    gm_wrf(f.at(G), p.green);
    gm_wrf(f.at(B), p.blue);
    gm_wr32(f.at(P9), (uint32_t)p.p9);
    gm_wr32(f.at(LIFE), (uint32_t)p.life);
    gm_wr32(f.at(KIND), (uint32_t)p.kind);
    gm_wrf(f.at(P12), p.p12);
    gk_form1(cpu, me, f1::g_004EA7E0,
             {gk_r4_arg(p.x), gk_r4_arg(p.y), f.at(DX), f.at(DY), f.at(R), f.at(G), f.at(B), (uint32_t)p.size, f.at(P9),
              f.at(LIFE), f.at(KIND), f.at(P12)});
}

void scene_sound(guest_cpu* cpu, uint32_t me, uint32_t slot_var, int32_t flags, bool quieter, uint32_t freq_cell) {
    enum : uint32_t { START = 0, VOLUME = 16, FREQ = 32, MISSING = 48, FLAGS = 64, END = 68 };
    gk_frame f(cpu, END);
    gm_wr32(f.at(FLAGS), (uint32_t)flags);
    var_set_i2(f.at(START), 0);
    if (quieter) {
        var_set_i4(f.at(VOLUME), gk_add32(gm_rdi32(gd::SoundVolume), -500));
    } else {
        gm_wr16(f.at(VOLUME), VT_I4 | VT_BYREF);
        gm_wr32(f.at(VOLUME) + 8, gd::SoundVolume);
    }
    var_set_error(f.at(MISSING), VAR_MISSING);
    if (freq_cell) {
        gm_wr16(f.at(FREQ), VT_I4 | VT_BYREF);
        gm_wr32(f.at(FREQ) + 8, freq_cell);
    } else {
        var_set_error(f.at(FREQ), VAR_MISSING);
    }
    // Numbers, references and the missing value: nothing to free afterwards.
    gk_form1(cpu, me, f1::g_004EEAA0, {slot_var, f.at(FLAGS), f.at(START), f.at(VOLUME), f.at(FREQ), f.at(MISSING)});
}

void scene_src_rect(uint32_t me, int32_t l, int32_t t, int32_t r, int32_t b) {
    gm_wr32(me + me::SrcRect + rec::RectRecord::Left, (uint32_t)l);
    gm_wr32(me + me::SrcRect + rec::RectRecord::Top, (uint32_t)t);
    gm_wr32(me + me::SrcRect + rec::RectRecord::Right, (uint32_t)r);
    gm_wr32(me + me::SrcRect + rec::RectRecord::Bottom, (uint32_t)b);
}

// ---- ship cruise -----------------------------------------------------------------
void scene_cruise(guest_cpu* cpu, uint32_t me) {
    const uint32_t loop_i = me + me::LoopI;
    // 1.
    if (gk_is_true16(me + me::SceneActive)) {
        for (gk_for l(loop_i, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
            gm_wr32(player(me, l.i()) + rec::PlayerRecord::ControlsLocked, LOCKED);
            gm_wr32(player(me, l.i()) + rec::PlayerRecord::InvulnerableFrames, 0);
        }
        gm_wr32(me + me::SceneTimer, CRUISE_TIMER);
        gm_wr16(me + me::SceneActive, GK_FALSE);
        gm_wr32(me + me::SceneVars, 0);
    }
    // 2.
    gk_frame f(cpu, 4);
    for (gk_for l(loop_i, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
        // 2.1 Exhaust.
        float r1 = scene_rnd(cpu), r2 = scene_rnd(cpu);
        uint32_t s = player(me, l.i());
        scene_particle ex{};
        ex.x = gk_r4((double)gm_rdf(s + rec::PlayerRecord::ShipX) - gk_lit_r4(LIT_EXHAUST_DX));
        ex.y = gk_r4((double)gk_lit_r4(LIT_EXHAUST_DY) + gm_rdf(s + rec::PlayerRecord::ShipY));
        ex.dx = gk_r4((double)gk_lit_r4(LIT_EXHAUST_VX) * r1);
        ex.dy = gk_r4((double)gk_lit_r4(LIT_SPEED_B) * r2 - gk_lit_r4(LIT_SWAY_DIV));
        ex.red = ex.green = ex.blue = 1.0f;
        ex.size = 20, ex.p9 = 0, ex.life = 10, ex.kind = 10, ex.p12 = 10.0f;
        scene_spawn(cpu, me, ex);
        // 2.2 Five jet particles.
        for (gk_for j(me + me::LoopJ, 0, 4); j.test(); j.next()) {
            float q[5];
            for (float& r : q) r = scene_rnd(cpu);
            s = player(me, gm_rdi32(loop_i));
            scene_particle jet{};
            jet.x = gk_r4((double)gm_rdf(s + rec::PlayerRecord::ShipX) - gk_lit_r4(LIT_JET_X));
            jet.y = gk_r4((double)gm_rdf(s + rec::PlayerRecord::ShipY) + (double)gk_lit_r4(LIT_JET_SPREAD) * q[0]);
            jet.dx = gk_r4((double)gk_lit_r4(LIT_JET_VX) - (double)gk_lit_r4(LIT_JET_VX_SPREAD) * q[1]);
            jet.dy = gk_r4((double)gk_lit_r4(LIT_JET_SPREAD) * q[2] - gk_lit_r4(LIT_SPEED_B));
            jet.red = 1.0f;
            jet.green = gk_r4(q[3] * gk_lit_r8(LIT_JET_GREEN) + gk_lit_r8(LIT_JET_GREEN));
            jet.blue = gk_r4(q[4] * gk_lit_r8(LIT_JET_BLUE));
            jet.size = 48, jet.p9 = 0, jet.life = 7, jet.kind = 16, jet.p12 = 2.0f;
            scene_spawn(cpu, me, jet);
        }
        // 2.3 The sway follows the stage clock.
        gk_form1(cpu, me, f1::g_004E9DF0, {gm_rd32(me + me::StageClock), f.at(0)});
        s = player(me, l.i());
        gm_wrf(s + rec::PlayerRecord::ShipX,
               gk_r4((double)gm_rdf(s + rec::PlayerRecord::ShipX) - (double)gm_rdf(f.at(0)) / gk_lit_r4(LIT_SWAY_DIV)));
    }
}

// ---- stage-end jump -------------------------------------------------------------
void scene_jump(guest_cpu*, uint32_t me) {
    // 1. Both records are locked, whatever the number of players.
    if (gk_is_true16(me + me::SceneActive)) {
        gm_wr32(player(me, 0) + rec::PlayerRecord::ControlsLocked, LOCKED);
        gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageLength), -JUMP_LEAD));
        gm_wr16(me + me::SceneActive, GK_FALSE);
        gm_wr32(player(me, 1) + rec::PlayerRecord::ControlsLocked, LOCKED);
    }
    // 2.
    gm_wr16(me + me::SceneFlagB, GK_TRUE);
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
}

}  // namespace spc

void g_00538CF0(guest_cpu* cpu) {
    gk_frame f(cpu, 0);
    const uint32_t me = f.arg(0), pass = f.arg(1);
    // 1. 2. Nothing while no scene is on or a detonation holds everything still.
    if (!gk_is_true16(me + me::ScriptSceneFlag) || gk_is_true16(me + me::BehaviourFlag)) { f.ret(2, 0); return; }
    const int32_t v = gm_rdi32(me + me::ScriptSceneValue);
    // 3. Any pass other than the late one is the early pass.
    if (gm_rdi32(pass) != PASS_LATE) {
        if (v == SCENE_EARLY_GLOW) scene_glow(cpu, me);
        else if (v == SCENE_EARLY_LIGHTNING) scene_lightning(cpu, me);
        f.ret(2, 0);
        return;
    }
    // 4. The late pass: the body the image's table names for the scene.
    if ((uint32_t)v > (uint32_t)SCENE_LAST) { f.ret(2, 0); return; }
    const uint32_t body = gk_lit_jump(lit::SceneJumpTable, (uint32_t)v);
    switch (body) {
        case SCENE_FLYIN: scene_flyin(cpu, me); break;
        case SCENE_PROMPT: scene_prompt(cpu, me); break;
        case SCENE_BAND: scene_band(cpu, me); break;
        case SCENE_RIPPLE: scene_ripple(cpu, me); break;
        case SCENE_CRUISE: scene_cruise(cpu, me); break;
        case SCENE_JUMP: scene_jump(cpu, me); break;
        case SCENE_EXPLOSION: scene_explosion(cpu, me); break;
        case SCENE_NONE: break;
        default:
            // Not a body of this procedure: run nothing, as for the end of the procedure.
            if (gk_site_once(&s_scene_body))
                SDL_Log("jogo: %s: cena %d leva ao endereço 0x%08x, sem corpo (nada corre)", s_scene_body.name, v, body);
            break;
    }
    // 5.
    f.ret(2, 0);
}
