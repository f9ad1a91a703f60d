// The full-screen overlays over a finished frame: two echo overlays (a
// picture of the screen drawn again over it, one enlarged and additive), the
// crossfade of the last captured picture after a screen reset, the flash of
// the capture quad, the captures that feed them and the random flash sprite.
#include "game/specials/specials_internal.h"

using namespace spc;

namespace {

// Frame cells of one call.
enum : uint32_t {
    F_LOCK = 0,      // SpriteDefs lock temporary
    F_BB = 4,        // BackBuffer held for a capture
    F_RESULT = 8,    // result of Blt / BltFast
    F_ONE = 12,      // Single 1.0, handed as red, green and blue
    F_TRUE = 16,     // Integer True, the additive blend flag
    F_FALSE = 18,    // Integer False
    F_NORECT = 20,   // RECT standing in for the rectangle of a quad outside SpriteDefs
    F_BYTES = 36,
};

struct ovl {
    guest_cpu* cpu;
    uint32_t me, fr, area;
};

// Copies BackBuffer's Area into the texture of quad `field` (a Form1 cell
// holding a SpriteDefs index): stretched into the quad's own rectangle with
// Blt, or unscaled to (0, 0) with BltFast.
void capture(const ovl& o, uint32_t field, bool fast, gk_site* site) {
    guest_cpu* cpu = o.cpu;
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    gk_import(cpu, "__vbaAryLock", {o.fr + F_LOCK, sa});
    uint32_t r = gk_elem_checked(sa, gm_rdi32(o.me + field), site);
    if (r) {
        gk_obj_set_addref(cpu, o.fr + F_BB, gm_rd32(o.me + me::BackBuffer));
        uint32_t surf = gm_rd32(r + rec::SpriteDefRecord::Surface);
        if (fast)
            gk_method(cpu, surf, GK_DDSURFACE7_BLTFAST, {0, 0, gm_rd32(o.fr + F_BB), o.area, GK_DDBLTFAST_WAIT, o.fr + F_RESULT},
                      GK_IFACE_DDSURFACE7);
        else
            gk_method(cpu, surf, GK_DDSURFACE7_BLT, {r + rec::SpriteDefRecord::SrcRect, gm_rd32(o.fr + F_BB), o.area, GK_DDBLT_WAIT,
                                            o.fr + F_RESULT},
                      GK_IFACE_DDSURFACE7);
        gk_obj_free(cpu, o.fr + F_BB);
    }
    gk_import(cpu, "__vbaAryUnlock", {o.fr + F_LOCK});
}

// The quad of `field` set up over `screen` with white at `alpha` (a Single
// cell), its texture rectangle its own one or `tex`, then drawn.
void draw_quad(const ovl& o, uint32_t field, uint32_t tex, uint32_t screen, uint32_t alpha, bool additive,
               gk_site* site) {
    guest_cpu* cpu = o.cpu;
    if (!tex) {
        uint32_t r = gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(o.me + field), site);
        tex = r ? r + rec::SpriteDefRecord::SrcRect : o.fr + F_NORECT;
    }
    uint32_t one = o.fr + F_ONE;
    gk_form1(cpu, o.me, f1::g_005065F0, {gm_rd32(o.me + field), tex, screen, one, one, one, alpha, 0});
    gk_form1(cpu, o.me, f1::g_005072D0, {gm_rd32(o.me + field), o.fr + (additive ? F_TRUE : F_FALSE)});
}

// One echo alpha: rises while its flag is held, up to the cap, and falls after.
void echo_step(uint32_t alpha, bool held) {
    float a = gm_rdf(alpha);
    if (held) {
        if (gk_lt(a, gk_lit_r4(LIT_ECHO_CAP))) gm_wrf(alpha, gk_r4((double)a + gk_lit_r8(LIT_ECHO_RISE)));
        else gm_wrf(alpha, 0.5f);
    } else {
        if (gk_le(a, gk_lit_r4(LIT_ALPHA_FLOOR))) gm_wrf(alpha, 0.0f);
        else gm_wrf(alpha, gk_r4((double)a - gk_lit_r8(LIT_FADE_FALL)));
    }
}

}  // namespace

void g_00538260(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    uint32_t me = f.arg(0), area = f.arg(1);
    uint32_t st = gk_form1_statics(me);
    ovl o{cpu, me, f.base, area};
    static gk_site s_overlay = {"g_00538260 SpriteDefs (overlay)", 0};
    static gk_site s_dim = {"g_00538260 SpriteDefs (capture)", 0};
    gm_wrf(f.at(F_ONE), 1.0f);
    gm_wr16(f.at(F_TRUE), GK_TRUE);
    const float floor_ = gk_lit_r4(LIT_ALPHA_FLOOR);
    const uint32_t save = me + me::StageSavePoint;
    const uint32_t flash_alpha = save + rec::StageSavePoint::Level;
    const uint32_t flash_step = save + rec::StageSavePoint::LevelStep;
    const uint32_t flash_on = save + rec::StageSavePoint::Reached;

    // 1.
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    // 2. The echo overlays move and show only on drawn frames.
    if (gk_is_true16(me + me::DrawThisFrame)) {
        // 3. Enlarged, additive, beyond the screen on three sides.
        echo_step(st + st::EchoAlphaB, gk_is_true16(me + me::SceneFlagB));
        if (gk_gt(gm_rdf(st + st::EchoAlphaB), floor_)) {
            if (gk_is_true16(me + me::ScreenFlashFlag)) capture(o, me::QuadOverlay, false, &s_overlay);
            gm_wr32(me + me::DestRect + 0, (uint32_t)-50);
            gm_wr32(me + me::DestRect + 4, (uint32_t)-50);
            gm_wr32(me + me::DestRect + 8, 850);
            gm_wr32(me + me::DestRect + 12, 600);
            draw_quad(o, me::QuadOverlay, 0, me + me::DestRect, st + st::EchoAlphaB, true, &s_overlay);
            gm_wr16(me + me::SceneFlagC, GK_TRUE);
            gm_wr16(me + me::ScreenFlashFlag, GK_FALSE);
        }
        // 4. At the screen's own size.
        echo_step(st + st::EchoAlphaA, gk_is_true16(me + me::SceneFlagA));
        if (gk_gt(gm_rdf(st + st::EchoAlphaA), floor_)) {
            if (gk_is_true16(me + me::ScreenFlashFlag)) capture(o, me::QuadOverlay, false, &s_overlay);
            draw_quad(o, me::QuadOverlay, 0, area, st + st::EchoAlphaA, false, &s_overlay);
            gm_wr16(me + me::SceneFlagC, GK_TRUE);
            gm_wr16(me + me::ScreenFlashFlag, GK_FALSE);
        }
        if (!gk_is_true16(me + me::SceneFlagA) && !gk_is_true16(me + me::SceneFlagB))
            gm_wr16(me + me::ScreenFlashFlag, GK_TRUE);
    }
    // 5.
    bool compat = gk_is_true16(gd::BlendCompatMode);
    if (!compat) gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    // The capture quad's texture rectangle: its own one after a stretched
    // capture, Area after an unscaled one.
    uint32_t dim_tex = compat ? 0 : area;
    // 6. The crossfade: restarted at 1.0 from the floor, then falling to it.
    if (gk_is_true16(me + me::ScreenFadeOn)) {
        if (gk_eq(gm_rdf(me + me::ScreenFade), floor_)) {
            gm_wrf(me + me::ScreenFade, 1.0f);
        } else {
            gm_wrf(me + me::ScreenFade, gk_r4((double)gm_rdf(me + me::ScreenFade) - gk_lit_r8(LIT_FADE_FALL)));
            if (gk_le(gm_rdf(me + me::ScreenFade), floor_)) {
                gm_wrf(me + me::ScreenFade, 0.0f);
                gm_wr16(me + me::ScreenFadeOn, GK_FALSE);
            }
            if (gk_is_true16(me + me::DrawThisFrame))
                draw_quad(o, me::QuadScreenDim, dim_tex, area, me + me::ScreenFade, false, &s_dim);
        }
    }
    // 7. The flash steps toward the floor, held while the screen state is reset.
    if (gk_is_true16(flash_on) && gk_ne(gm_rdf(flash_step), floor_) && !gk_is_true16(me + me::MenuStateReset)) {
        gm_wrf(flash_alpha, gk_r4((double)gm_rdf(flash_alpha) + gm_rdf(flash_step)));
        if (gk_le(gm_rdf(flash_alpha), floor_)) {
            gm_wrf(flash_step, 0.0f);
            gm_wrf(flash_alpha, 0.0f);
        }
        if (gk_is_true16(me + me::DrawThisFrame))
            draw_quad(o, me::QuadScreenDim, dim_tex, area, flash_alpha, false, &s_dim);
    }
    // 8.
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    // 9. The finished frame becomes the picture of the next echo.
    if (gk_is_true16(me + me::SceneFlagC) && gk_is_true16(me + me::DrawThisFrame))
        capture(o, me::QuadOverlay, false, &s_overlay);
    // 10. Drawn or not, a reset screen state keeps recapturing.
    if (gk_is_true16(me + me::MenuStateReset)) capture(o, me::QuadScreenDim, !compat, &s_dim);
    // 11.
    if (gk_is_true16(me + me::DrawThisFrame)) gk_form1(cpu, me, f1::g_004FEBC0, {me + me::ScriptTimeScale});
    f.ret(2, 0);
}
