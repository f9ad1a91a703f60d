// The screen transition: the picture in the back buffer is captured into the
// capture quad's surface, then for up to 80 frames the back buffer is
// squeezed onto itself by 16 pixels, darkened by a 20 % black quad and
// covered by the capture fading out.
#include "game/screens/screens_internal.h"
#include <cmath>
#include "vbrt/variant.h"

using namespace scr;

namespace {
enum : uint32_t {
    F_LOCK = 0,       // SpriteDefs lock temporary
    F_BB = 4,         // BackBuffer held as a blit source
    F_RESULT = 8,     // Blt / BltFast result
    F_MISSING = 12,   // missing Variant for Rnd
    F_EDGE = 28,      // Single: the edge drawn
    F_RND = 32,       // Single: the second random value
    F_ONE = 36,       // Single 1.0
    F_MS = 40,        // Long: the frame length
    F_FALSE = 44,     // Integer False
    F_NORECT = 48,    // RECT standing in for the rectangle of a quad outside SpriteDefs
    F_BYTES = 64,
    FRAME_W = 800, FRAME_H = 600, SQUEEZE = 16, LAST_FRAME = 79, FRAME_MS = 16,
    GAME_STATE_LEAVING = 10,
};
}  // namespace

void g_00545C70(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    uint32_t me = f.arg(0), side = f.arg(1), key_skips = f.arg(2);
    static gk_site site = {"g_00545C70 SpriteDefs", 0};
    const uint32_t blit = me + me::BlitRectA, src = me + me::SrcRect;
    bool compat = gk_is_true16(gd::BlendCompatMode);

    // 1.
    gk_import(cpu, "__vbaOnError", {1});
    // 2.
    gm_wr32(blit + 0, 0);
    gm_wr32(blit + 4, 0);
    gm_wr32(blit + 8, FRAME_W);
    gm_wr32(blit + 12, FRAME_H);
    // 3. The capture: stretched into the sprite's own rectangle, or unscaled to its corner.
    {
        uint32_t sa = gk_dyn(gd::SpriteDefs);
        gk_import(cpu, "__vbaAryLock", {f.at(F_LOCK), sa});
        uint32_t r = gk_elem_checked(sa, gm_rdi32(me + me::QuadScreenDim), &site);
        if (r) {
            gk_obj_set_addref(cpu, f.at(F_BB), gm_rd32(me + me::BackBuffer));
            uint32_t surf = gm_rd32(r + rec::SpriteDefRecord::Surface);
            if (compat)
                gk_method(cpu, surf, GK_DDSURFACE7_BLT,
                          {r + rec::SpriteDefRecord::SrcRect, gm_rd32(f.at(F_BB)), blit, GK_DDBLT_WAIT, f.at(F_RESULT)},
                          GK_IFACE_DDSURFACE7);
            else
                gk_method(cpu, surf, GK_DDSURFACE7_BLTFAST, {0, 0, gm_rd32(f.at(F_BB)), blit, GK_DDBLTFAST_WAIT, f.at(F_RESULT)},
                          GK_IFACE_DDSURFACE7);
            gk_obj_free(cpu, f.at(F_BB));
        }
        gk_import(cpu, "__vbaAryUnlock", {f.at(F_LOCK)});
    }
    // 4.
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wrf(me + me::ScreenFade, 0.95f);
    // 5.
    gk_import(cpu, "__vbaCopyBytes", {16, src, blit});
    // 6. The edges that lose 16 pixels.
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    if (gm_rdi32(side) != 0) {
        double r = gk_import_fp(cpu, "#593", {f.at(F_MISSING)});
        gm_wrf(f.at(F_EDGE), gk_r4(std::floor(r * (double)gk_lit_r4(LIT_EDGE_RANGE))));
        float e = gm_rdf(f.at(F_EDGE));
        if (gk_eq(e, gk_lit_r4(LIT_FLOOR))) gm_wr32(src + 0, SQUEEZE);
        else if (gk_eq(e, 1.0f)) gm_wr32(src + 4, SQUEEZE);
        else if (gk_eq(e, 2.0f)) gm_wr32(src + 8, (uint32_t)gk_add32(gm_rdi32(src + 8), -(int32_t)SQUEEZE));
        else if (gk_eq(e, 3.0f)) gm_wr32(src + 12, (uint32_t)gk_add32(gm_rdi32(src + 12), -(int32_t)SQUEEZE));
    } else {
        gm_wr32(src + 4, SQUEEZE);
        gm_wr32(src + 12, (uint32_t)gk_add32(gm_rdi32(src + 12), -(int32_t)SQUEEZE));
    }
    // 7. Drawn on every path, whatever the edge.
    gm_wrf(f.at(F_RND), gk_r4(gk_import_fp(cpu, "#593", {f.at(F_MISSING)})));
    gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(cpu, (double)gm_rdf(f.at(F_RND)) * gk_lit_r4(LIT_SPARE_SCALE) -
                                                    gk_lit_r4(LIT_SPARE_OFFSET)));
    // 8, 9.
    gm_wr32(me + me::StageClock, 0);
    gk_form1(cpu, me, f1::g_00506270,
             {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)FRAME_W), gk_r4_arg((float)FRAME_H)});
    gm_wrf(f.at(F_ONE), 1.0f);

    while (gm_rdi32(me + me::StageClock) <= (int32_t)LAST_FRAME && gm_rdi32(gd::GameState) != (int32_t)GAME_STATE_LEAVING) {
        // 10. The picture creeps onto itself, then the whole screen darkens.
        if (gk_is_true16(me + me::DrawThisFrame)) {
            uint32_t bb = gm_rd32(me + me::BackBuffer);
            gk_obj_set_addref(cpu, f.at(F_BB), gm_rd32(me + me::BackBuffer));
            gk_method(cpu, bb, GK_DDSURFACE7_BLT, {src, gm_rd32(f.at(F_BB)), blit, GK_DDBLT_WAIT, f.at(F_RESULT)}, GK_IFACE_DDSURFACE7);
            gk_obj_free(cpu, f.at(F_BB));
            gk_form1(cpu, me, f1::g_00506EA0, {});
            gk_form1(cpu, me, f1::g_005064E0,
                     {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.2f)});
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadBackground), f.at(F_FALSE)});
        }
        // 11, 12. The capture fades on every frame, drawn or not.
        gm_wrf(me + me::ScreenFade, gk_r4((double)gm_rdf(me + me::ScreenFade) - gk_lit_r8(LIT_FADE_FALL)));
        if (gk_le(gm_rdf(me + me::ScreenFade), gk_lit_r4(LIT_FLOOR))) {
            gm_wrf(me + me::ScreenFade, 0.0f);
            gm_wr16(me + me::ScreenFadeOn, GK_FALSE);
        }
        // 13. The capture over the squeezed rectangle, and the frame shown.
        if (gk_is_true16(me + me::DrawThisFrame)) {
            uint32_t tex = src;
            if (compat) {
                uint32_t r = gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadScreenDim), &site);
                tex = r ? r + rec::SpriteDefRecord::SrcRect : f.at(F_NORECT);
            }
            uint32_t one = f.at(F_ONE);
            gk_form1(cpu, me, f1::g_005065F0,
                     {gm_rd32(me + me::QuadScreenDim), tex, src, one, one, one, me + me::ScreenFade, 0});
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadScreenDim), f.at(F_FALSE)});
            gk_form1(cpu, me, f1::g_005071C0, {});
            gk_form1(cpu, me, f1::g_004D0D80, {f.at(F_FALSE)});
        }
        // 14, 15, 16.
        gm_wr32(f.at(F_MS), FRAME_MS);
        gk_form1(cpu, me, f1::g_00505950, {f.at(F_MS)});
        gk_call(cpu, PROC_POLL_INPUT, {});
        int32_t key = gk_form1_i16(cpu, me, f1::g_00550790, {});
        if ((key & 0xFFFF) != 0 && gm_rd16(key_skips) != 0) break;
        gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageClock), 1));
    }
    gk_import(cpu, "__vbaExitProc", {});
    f.ret(3, 0);
}
