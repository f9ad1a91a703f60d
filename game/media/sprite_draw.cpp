// A sprite drawn in one call, by quad (Direct3D clips) or by a colour-keyed
// blit clipped by hand to the 800x600 frame, the source trimmed so that the
// visible part lands where it would have been.
#include "game/media/media_internal.h"

namespace {

using SD = rec::SpriteDefRecord;

enum : uint32_t {
    BLTFAST_KEYED = 1u | GK_DDBLTFAST_WAIT,     // DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT
    BLT_KEYED = 0x8000u | GK_DDBLT_WAIT,        // DDBLT_KEYSRC | DDBLT_WAIT
    R_L = rec::RectRecord::Left, R_T = rec::RectRecord::Top, R_R = rec::RectRecord::Right, R_B = rec::RectRecord::Bottom,
};

gk_site s_point = {"g_004D1190 sprite", 0};
gk_site s_stretch = {"g_004D13C0 sprite", 0};

inline int32_t rd(uint32_t a) { return gm_rdi32(a); }
inline void wr(uint32_t a, int32_t v) { gm_wr32(a, (uint32_t)v); }

// CLng(base + product / span): the product a 32-bit Long product, the rest in double.
inline int32_t clip_edge(guest_cpu* cpu, int32_t base, int32_t product, int32_t span, int sign) {
    // The caller has already formed the product in 32 bits; only the division and the sum are done
    // in double, and the result is rounded once at the end.
    double q = (double)product / (double)span;
    return gk_fpi4(cpu, sign > 0 ? (double)base + q : (double)base - q);
}

}  // namespace

// ---- at a point -----------------------------------------------------------------------------------
void g_004D1190(guest_cpu* cpu) {
    // Draws at source size with x and y as the top left corner. The index comes by reference, and
    // a negative one draws nothing.
    enum : uint32_t { L_ADDITIVE = 0, L_RESULT = 4, L_BYTES = 8 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), index_ref = f.arg(1), use_quad = f.arg(4);
    int32_t x = f.argi(2), y = f.argi(3);
    if (gm_rdi32(index_ref) < 0) { f.ret(5, 0); return; }
    if (gm_rd16(use_quad) != 0) {
        // The first call places the quad and the second draws it, with the additive flag off. The
        // first takes the index by address, the second by value.
        gk_form1(cpu, me, f1::g_005060E0, {index_ref, gk_r4_arg((float)x), gk_r4_arg((float)y)});
        gm_wr16(f.at(L_ADDITIVE), 0);
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(index_ref), f.at(L_ADDITIVE)});
        f.ret(5, 0);
        return;
    }
    uint32_t e = media_sprite(gm_rdi32(index_ref), &s_point);
    if (!e) { f.ret(5, 0); return; }
    uint32_t r = media_statics(me) + st::ClipSourceRect;
    // Trimming works on a copy, so the sprite's own source rectangle stays whole for the next
    // draw.
    gmem_move(r, e + SD::SrcRect, rec::RectRecord::SIZE, "g_004D1190");
    // With x = -10 and a source left of 100, the left becomes 110 and x becomes 0. This precedes
    // the right-hand test, which needs the trimmed width.
    if (x < 0) {
        wr(r + R_L, gk_add32(rd(r + R_L), -x));
        x = 0;
    }
    if (y < 0) {
        wr(r + R_T, gk_add32(rd(r + R_T), -y));
        y = 0;
    }
    // A source of 100 to 164 at x = 780 would end at 844, so its right edge becomes 100 + 800 -
    // 780 = 120 and 20 pixels remain.
    if (gk_add32(x, gk_add32(rd(r + R_R), -rd(r + R_L))) > FRAME_W) wr(r + R_R, rd(r + R_L) + FRAME_W - x);
    if (gk_add32(y, gk_add32(rd(r + R_B), -rd(r + R_T))) > FRAME_H) wr(r + R_B, rd(r + R_T) + FRAME_H - y);
    // A sprite wholly outside the frame ends up with its edges crossed or equal, and the blit is
    // skipped.
    if (rd(r + R_L) < rd(r + R_R) && rd(r + R_T) < rd(r + R_B))
        gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLTFAST,
                  {(uint32_t)x, (uint32_t)y, gm_rd32(e + SD::Surface), r, BLTFAST_KEYED, f.at(L_RESULT)},
                  GK_IFACE_DDSURFACE7);
    f.ret(5, 0);
}

// ---- stretched onto a rectangle --------------------------------------------------------------------
void g_004D13C0(guest_cpu* cpu) {
    enum : uint32_t { L_ADDITIVE = 0, L_RESULT = 4, L_BYTES = 8 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), index_ref = f.arg(1), use_quad = f.arg(6);
    uint32_t lb = f.arg(2), tb = f.arg(3), rb = f.arg(4), bb = f.arg(5);
    if (gm_rd16(use_quad) != 0) {
        gk_form1(cpu, me, f1::g_00506270, {index_ref, lb, tb, rb, bb});
        // Linear filtering is on for this one draw only; afterwards the flag is set to false,
        // whatever it was before.
        gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
        gm_wr16(f.at(L_ADDITIVE), 0);
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(index_ref), f.at(L_ADDITIVE)});
        gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
        f.ret(7, 0);
        return;
    }
    uint32_t e = media_sprite(gm_rdi32(index_ref), &s_stretch);
    if (!e) { f.ret(7, 0); return; }
    uint32_t d = media_statics(me) + st::BlitClipDestRect, s = media_statics(me) + st::BlitClipSourceRect;
    // The edges arrive as Singles and are rounded to whole pixels before any clipping.
    wr(d + R_L, gk_fpi4(cpu, gk_arg_r4(lb)));
    wr(d + R_T, gk_fpi4(cpu, gk_arg_r4(tb)));
    wr(d + R_R, gk_fpi4(cpu, gk_arg_r4(rb)));
    wr(d + R_B, gk_fpi4(cpu, gk_arg_r4(bb)));
    gmem_move(s, e + SD::SrcRect, rec::RectRecord::SIZE, "g_004D13C0");
    if (rd(d + R_L) < 0) {
        // The source is cut in proportion, measured from its right edge. A target of -50 to 150
        // with a source of 0 to 100 gives 100 - 100 * 150 / 200 = 25. The target's left is zeroed
        // afterwards because the span still needs it.
        wr(s + R_L, clip_edge(cpu, rd(s + R_R), (rd(s + R_R) - rd(s + R_L)) * rd(d + R_R), rd(d + R_R) - rd(d + R_L), -1));
        wr(d + R_L, 0);
    }
    if (rd(d + R_T) < 0) {
        wr(s + R_T, clip_edge(cpu, rd(s + R_B), (rd(s + R_B) - rd(s + R_T)) * rd(d + R_B), rd(d + R_B) - rd(d + R_T), -1));
        wr(d + R_T, 0);
    }
    if (rd(d + R_R) > FRAME_W) {
        // Uses the edges as already trimmed on the left, which keeps the scale. A target of 700 to
        // 900 with a source of 0 to 100 gives 0 + 100 * 100 / 200 = 50.
        wr(s + R_R, clip_edge(cpu, rd(s + R_L), (FRAME_W - rd(d + R_L)) * (rd(s + R_R) - rd(s + R_L)),
                              rd(d + R_R) - rd(d + R_L), 1));
        wr(d + R_R, FRAME_W);
    }
    if (rd(d + R_B) > FRAME_H) {
        wr(s + R_B, clip_edge(cpu, rd(s + R_T), (FRAME_H - rd(d + R_T)) * (rd(s + R_B) - rd(s + R_T)),
                              rd(d + R_B) - rd(d + R_T), 1));
        wr(d + R_B, FRAME_H);
    }
    // A target of -100 to -20 has become 0 to -20 by now, so this test drops it.
    if (rd(d + R_L) < rd(d + R_R) && rd(d + R_T) < rd(d + R_B))
        gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLT, {d, gm_rd32(e + SD::Surface), s, BLT_KEYED, f.at(L_RESULT)},
                  GK_IFACE_DDSURFACE7);
    f.ret(7, 0);
}
