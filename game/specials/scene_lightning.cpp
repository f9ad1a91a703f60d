// Weather-like scenes: the zoom glow (the upper field copied and drawn back
// enlarged 21 times), the lightning (a darkened field with random flashes:
// a bright shaft, two jagged bolts on one zigzag and an enlarged glow), and
// the light band the late pass draws at the flash's x while a flash runs.
#include "game/specials/specials_internal.h"
#include "vbrt/variant.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_GLOW_DIV = 0x401840u,       // Double: the glow's alpha is SceneTimer / it
    LIT_FLASH_CHANCE = 0x4045B8u,   // Single: chance per waiting frame that a flash starts
    LIT_FLASH_X_RANGE = 0x4016B0u,  // Double: range of the flash x
    LIT_THUNDER_RANGE = 0x4045B0u,  // Double: thunder frequency = CLng(Rnd * range + base)
    LIT_THUNDER_BASE = 0x4044C8u,   // Double
    LIT_SEED_RANGE = 0x40268Cu,     // Single: range of the bolts' seed
    LIT_FLASH_GLOW_DIV = 0x4045A8u, // Double: divisor of the flash glow's alpha
};

enum : int32_t { GLOW_FULL = 100, FLASH_FRAMES = 50, FLASH_PEAK = 25, KINKS = 5 };

gk_site s_overlay = {"g_00538CF0 SpriteDefs (scene overlay)", 0};
gk_site s_strip = {"g_00538CF0 SpriteDefs (scene strip)", 0};

bool drawing(uint32_t me) {
    return gk_is_true16(me + me::DrawThisFrame) && gm_rdi32(me + me::StageBackgroundKind) != 0;
}

void rect(uint32_t me, int32_t l, int32_t t, int32_t r, int32_t b) { scene_src_rect(me, l, t, r, b); }

// SrcRect written into the vertices of the strip quad (QuadStageLayer).
void strip_from_rect(uint32_t me) {
    const gk_ref q = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadStageLayer), &s_strip);
    const float l = (float)gm_rdi32(me + me::SrcRect + rec::RectRecord::Left);
    const float t = (float)gm_rdi32(me + me::SrcRect + rec::RectRecord::Top);
    const float r = (float)gm_rdi32(me + me::SrcRect + rec::RectRecord::Right);
    const float b = (float)gm_rdi32(me + me::SrcRect + rec::RectRecord::Bottom);
    q.wrf(vx(0), l), q.wrf(vy(0), t);
    q.wrf(vx(1), r), q.wrf(vy(1), t);
    q.wrf(vx(2), l), q.wrf(vy(2), b);
    q.wrf(vx(3), r), q.wrf(vy(3), b);
}

void draw(guest_cpu* cpu, uint32_t me, uint32_t field, bool glow) {
    gk_frame f(cpu, 4);
    gm_wr16(f.at(0), glow ? GK_TRUE : GK_FALSE);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + field), f.at(0)});
}

void colour(guest_cpu* cpu, uint32_t me, uint32_t field, float r, float g, float b, float a) {
    gk_form1(cpu, me, f1::g_005064E0, {me + field, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
}

// The captured picture drawn back over SrcRect = (-i, -i, w + i, h + i) for
// i = 0 To 100 Step `step`, white at `alpha`, with the glow blending.
void enlarged_copies(guest_cpu* cpu, uint32_t me, int32_t w, int32_t h, int32_t step, float alpha) {
    gk_frame f(cpu, 20);
    const uint32_t one = f.at(0), a = f.at(4), tex_none = f.at(8);
    gm_wrf(one, 1.0f);
    gm_wrf(a, alpha);
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    for (gk_for l(me + me::LoopI, 0, 100, step); l.test(); l.next()) {
        const int32_t i = l.i();
        rect(me, -i, -i, w + i, h + i);
        const uint32_t r = gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadOverlay), &s_overlay);
        const uint32_t tex = r ? r + rec::SpriteDefRecord::SrcRect : tex_none;
        gk_form1(cpu, me, f1::g_005065F0, {gm_rd32(me + me::QuadOverlay), tex, me + me::SrcRect, one, one, one, a, 0});
        draw(cpu, me, me::QuadOverlay, true);
    }
}

// One jagged bolt down the field at x, seeded by the Variant at `seed`.
void bolt(guest_cpu* cpu, uint32_t me, float x, float half_width, float c, uint32_t seed, bool glow) {
    enum : uint32_t { X1 = 0, Y1 = 4, X2 = 8, Y2 = 12, HW = 16, JIT = 20, R = 24, G = 28, B = 32, GLOW = 36, END = 40 };
    gk_frame f(cpu, END);
    gm_wrf(f.at(X1), x);
    gm_wrf(f.at(Y1), 0.0f);
    gm_wrf(f.at(X2), x);
    gm_wrf(f.at(Y2), 550.0f);
    gm_wrf(f.at(HW), half_width);
    gm_wrf(f.at(JIT), 50.0f);
    gm_wrf(f.at(R), c);
    gm_wrf(f.at(G), c);
    gm_wrf(f.at(B), c);
    gm_wr16(f.at(GLOW), glow ? GK_TRUE : GK_FALSE);
    gk_form1(cpu, me, f1::g_005353A0,
             {f.at(X1), f.at(Y1), f.at(X2), f.at(Y2), f.at(HW), (uint32_t)KINKS, f.at(JIT), f.at(R), f.at(G), f.at(B),
              seed, f.at(GLOW)});
}

}  // namespace

void spc::scene_capture(guest_cpu* cpu, uint32_t me, uint32_t src_rect, uint32_t flags) {
    enum : uint32_t { F_LOCK = 0, F_BB = 4, F_RESULT = 8, END = 12 };
    gk_frame f(cpu, END);
    gk_form1(cpu, me, f1::g_005071C0, {});
    const uint32_t sa = gk_dyn(gd::SpriteDefs);
    gk_import(cpu, "__vbaAryLock", {f.at(F_LOCK), sa});
    const uint32_t r = gk_elem_checked(sa, gm_rdi32(me + me::QuadOverlay), &s_overlay);
    if (r) {
        gk_obj_set_addref(cpu, f.at(F_BB), gm_rd32(me + me::BackBuffer));
        gk_method(cpu, gm_rd32(r + rec::SpriteDefRecord::Surface), GK_DDSURFACE7_BLT,
                  {r + rec::SpriteDefRecord::SrcRect, gm_rd32(f.at(F_BB)), src_rect, flags, f.at(F_RESULT)},
                  GK_IFACE_DDSURFACE7);
        gk_obj_free(cpu, f.at(F_BB));
    }
    gk_import(cpu, "__vbaAryUnlock", {f.at(F_LOCK)});
    gk_form1(cpu, me, f1::g_00506EA0, {});
}

// ---- zoom glow (scene 2, early pass) ----------------------------------------------
void spc::scene_glow(guest_cpu* cpu, uint32_t me) {
    // 1. 2. The strength grows over 100 frames, drawn or not.
    if (gk_is_true16(me + me::SceneActive)) {
        gm_wr16(me + me::SceneActive, GK_FALSE);
        gm_wr32(me + me::SceneTimer, 0);
    }
    if (gm_rdi32(me + me::SceneTimer) < GLOW_FULL)
        gm_wr32(me + me::SceneTimer, (uint32_t)gk_add32(gm_rdi32(me + me::SceneTimer), 1));
    // 3.
    if (!drawing(me)) return;
    // 4. The upper field into the overlay texture.
    rect(me, 0, 0, 800, 275);
    scene_capture(cpu, me, me + me::SrcRect, GK_DDBLT_WAIT);
    // 5. 21 copies, each larger than the last.
    enlarged_copies(cpu, me, 800, 275, 5, gk_r4((double)gm_rdi32(me + me::SceneTimer) / gk_lit_r8(LIT_GLOW_DIV)));
    // 6.
    gm_wr16(me + me::SceneFlagC, GK_TRUE);
}

// ---- lightning (scene 3, early pass) ----------------------------------------------
void spc::scene_lightning(guest_cpu* cpu, uint32_t me) {
    // 1. A restart ends a running flash.
    if (gk_is_true16(me + me::SceneActive)) {
        gm_wr16(me + me::SceneActive, GK_FALSE);
        gm_wr32(me + me::SceneTimer, 0);
    }
    const int32_t t = gm_rdi32(me + me::SceneTimer);
    // 2. Waiting: the field darkened by half, and the chance of a flash.
    if (t == 0) {
        if (drawing(me)) {
            gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
            gk_form1(cpu, me, f1::g_00506270,
                     {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(800.0f), gk_r4_arg(550.0f)});
            colour(cpu, me, me::QuadBackground, 0.0f, 0.0f, 0.0f, 0.5f);
            draw(cpu, me, me::QuadBackground, false);
        }
        if (gk_lt(scene_rnd(cpu), gk_lit_r4(LIT_FLASH_CHANCE))) {
            gm_wr32(me + me::SceneTimer, 1);
            gm_wr32(me + me::SceneVars + 4, (uint32_t)gk_fpi4(cpu, scene_rnd(cpu) * gk_lit_r8(LIT_FLASH_X_RANGE)));
            if (gk_is_true16(gd::SoundEnabled)) {
                gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(cpu, scene_rnd(cpu) * gk_lit_r8(LIT_THUNDER_RANGE) +
                                                                   gk_lit_r8(LIT_THUNDER_BASE)));
                scene_sound(cpu, me, me + me::SndScriptedA, 0, false, me + me::LoopI);
                scene_sound(cpu, me, me + me::SndScriptedA, 0, false, me + me::LoopI);
            }
        }
        return;
    }
    // 3. A flash running.
    if (drawing(me)) {
        const int32_t v = gm_rdi32(me + me::SceneVars + 4);
        // 3.1.1 The bolts' seed of this frame.
        gm_wr32(me + me::SceneVars, (uint32_t)gk_fpi4(cpu, (double)gk_lit_r4(LIT_SEED_RANGE) * scene_rnd(cpu)));
        // 3.1.2 Two dark strips that meet at x = v.
        colour(cpu, me, me::QuadStageLayer, 0.0f, 0.0f, 0.0f, 0.8f);
        rect(me, -v, 0, v, 550);
        strip_from_rect(me);
        draw(cpu, me, me::QuadStageLayer, false);
        rect(me, v, 0, gk_add32(1600, -v), 550);
        strip_from_rect(me);
        draw(cpu, me, me::QuadStageLayer, false);
        // 3.1.3 3.1.4 Two bolts on one zigzag: the same seed.
        {
            gk_frame f(cpu, 16);
            gm_wr16(f.at(0), VT_BYREF | VT_I4);
            gm_wr32(f.at(0) + 8, me + me::SceneVars);
            bolt(cpu, me, (float)v, 50.0f, 0.7f, f.at(0), false);
            bolt(cpu, me, (float)v, 20.0f, 1.0f, f.at(0), true);
        }
        // 3.1.5 The whole field into the overlay texture.
        rect(me, 0, 0, 800, 550);
        scene_capture(cpu, me, me + me::SrcRect, GK_DDBLT_WAIT);
        // 3.1.6 Five enlarged copies, the glow rising to frame 25 and falling after.
        const int32_t d = t - FLASH_PEAK;
        enlarged_copies(cpu, me, 800, 550, 25, gk_r4((double)(FLASH_PEAK - (d < 0 ? -d : d)) / gk_lit_r8(LIT_FLASH_GLOW_DIV)));
        // 3.1.7
        gm_wr16(me + me::SceneFlagC, GK_TRUE);
    }
    // 3.2 Counted also on a frame that drew nothing.
    const int32_t n = gk_add32(gm_rdi32(me + me::SceneTimer), 1);
    gm_wr32(me + me::SceneTimer, (uint32_t)n);
    if (n == FLASH_FRAMES) gm_wr32(me + me::SceneTimer, 0);
}

// ---- light band (late pass) ----------------------------------------------------------
void spc::scene_band(guest_cpu* cpu, uint32_t me) {
    // 1.
    if (gk_is_true16(me + me::SceneActive) || gm_rdi32(me + me::SceneTimer) <= 0 || !drawing(me)) return;
    // 2. 3.
    colour(cpu, me, me::QuadStageLayer, 1.0f, 1.0f, 1.0f, 0.3f);
    const int32_t c = gm_rdi32(me + me::SceneVars + 4);
    rect(me, gk_add32(c, -400), 0, gk_add32(c, 400), 550);
    strip_from_rect(me);
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    draw(cpu, me, me::QuadStageLayer, false);
}
