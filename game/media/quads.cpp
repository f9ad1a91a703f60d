// The sprite-quad table: every picture is a SpriteDefs entry with its own
// Direct3D quad (four transformed-and-lit vertices, V0 left-bottom, V1
// left-top, V2 right-bottom, V3 right-top). These methods move, retexture,
// recolour or rebuild an entry's quad in place, or drop the last entry.
// An index outside the table writes nothing (one log line per method).
#include "game/media/media_internal.h"

namespace {

using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using TL = rec::TLVertexRecord;

gk_site s_point = {"g_005060E0 sprite", 0};
gk_site s_rect = {"g_00506270 sprite", 0};
gk_site s_tex = {"g_005063A0 sprite", 0};
gk_site s_colour = {"g_005064E0 sprite", 0};
gk_site s_whole = {"g_005065F0 sprite", 0};

inline uint32_t vertex(uint32_t e, uint32_t i) { return e + SD::Quad + TL::SIZE * i; }
inline void put_xy(uint32_t e, uint32_t i, uint32_t x, uint32_t y) {
    gm_wr32(vertex(e, i) + TL::Sx, x);
    gm_wr32(vertex(e, i) + TL::Sy, y);
}
inline void put_uv(uint32_t e, uint32_t i, uint32_t u, uint32_t v) {
    gm_wr32(vertex(e, i) + TL::Tu, u);
    gm_wr32(vertex(e, i) + TL::Tv, v);
}

// The colour word of four Single components (by reference) through the game's packing.
uint32_t colour_word(guest_cpu* cpu, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return gk_call(cpu, MEDIA_COLOUR_PACK, {r, g, b, a});
}

// A table lookup (Form1 method: angle by value, Single result by reference).
float lookup(guest_cpu* cpu, uint32_t me, uint32_t slot, uint32_t angle, uint32_t result) {
    gk_form1(cpu, me, slot, {angle, result});
    return gm_rdf(result);
}

}  // namespace

// ---- corners at a point ------------------------------------------------------------------------
void g_005060E0(guest_cpu* cpu) {
    uint32_t me = ARG(0), xb = ARG(2), yb = ARG(3);
    uint32_t e = media_sprite(gm_rdi32(ARG(1)), &s_point);
    if (e) {
        uint32_t stb = media_statics(me);
        uint32_t r = e + SD::SrcRect;
        gm_wrf(stb + st::QuadPointWidth, (float)gk_add32(gm_rdi32(r + RR::Right), -gm_rdi32(r + RR::Left)));
        gm_wrf(stb + st::QuadPointHeight, (float)gk_add32(gm_rdi32(r + RR::Bottom), -gm_rdi32(r + RR::Top)));
        double x = gk_arg_r4(xb), y = gk_arg_r4(yb);
        double w = gm_rdf(stb + st::QuadPointWidth), h = gm_rdf(stb + st::QuadPointHeight);
        uint32_t yh = gk_r4_arg(gk_r4(y + h)), xw = gk_r4_arg(gk_r4(x + w));
        put_xy(e, 0, xb, yh);
        put_xy(e, 1, xb, yb);
        put_xy(e, 2, xw, yh);
        put_xy(e, 3, xw, yb);
    }
    RET(4, 0);
}

// ---- corners on a rectangle ------------------------------------------------------------------
void g_00506270(guest_cpu* cpu) {
    uint32_t l = ARG(2), t = ARG(3), r = ARG(4), b = ARG(5);
    uint32_t e = media_sprite(gm_rdi32(ARG(1)), &s_rect);
    if (e) {
        put_xy(e, 0, l, b);
        put_xy(e, 1, l, t);
        put_xy(e, 2, r, b);
        put_xy(e, 3, r, t);
    }
    RET(6, 0);
}

// ---- texture coordinates ---------------------------------------------------------------------
void g_005063A0(guest_cpu* cpu) {
    uint32_t l = gm_rd32(ARG(2)), t = gm_rd32(ARG(3)), r = gm_rd32(ARG(4)), b = gm_rd32(ARG(5));
    uint32_t e = media_sprite(gm_rdi32(ARG(1)), &s_tex);
    if (e) {
        put_uv(e, 0, l, b);
        put_uv(e, 1, l, t);
        put_uv(e, 2, r, b);
        put_uv(e, 3, r, t);
    }
    RET(6, 0);
}

// ---- colour ---------------------------------------------------------------------------------------
void g_005064E0(guest_cpu* cpu) {
    uint32_t me = ARG(0), index = ARG(1);
    // The four components are passed on by reference: their argument words.
    uint32_t args = cpu->esp + 4u;
    uint32_t c = colour_word(cpu, args + 8, args + 12, args + 16, args + 20);
    gm_wr32(media_statics(me) + st::QuadColourWord, c);
    uint32_t e = media_sprite(gm_rdi32(index), &s_colour);
    if (e)
        for (uint32_t i = 0; i < 4; i++) gm_wr32(vertex(e, i) + TL::Color, gm_rd32(media_statics(me) + st::QuadColourWord));
    RET(6, 0);
}

// ---- the whole quad, optionally rotated ----------------------------------------------------------
// Positions from Dst (turned by Angle degrees about its centre, clockwise on
// the screen), texture coordinates Src / surface size, the colour word, depth
// 0, rhw 1 and specular 1, each vertex filled by DirectX7.CreateD3DTLVertex.
void g_005065F0(guest_cpu* cpu) {
    enum : uint32_t { L_SIN = 0, L_COS = 4, L_LOCK = 8, L_BYTES = 12 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), src = f.arg(2), dst = f.arg(3);
    int32_t index = f.argi(1), angle = f.argi(8);
    uint32_t e = media_sprite(index, &s_whole);
    if (!e) { f.ret(9, 0); return; }
    uint32_t stb = media_statics(me);
    gm_wrf(stb + st::QuadTexWidth, (float)gm_rdi16(e + SD::TexWidth));
    gm_wrf(stb + st::QuadTexHeight, (float)gm_rdi16(e + SD::TexHeight));
    gm_wr32(stb + st::QuadCornerColour, colour_word(cpu, f.arg(4), f.arg(5), f.arg(6), f.arg(7)));
    if (angle != 0) {
        double d = gk_lit_r8(lit::PivotDivisor);
        int32_t l = gm_rdi32(dst + RR::Left), t = gm_rdi32(dst + RR::Top), r = gm_rdi32(dst + RR::Right),
                b = gm_rdi32(dst + RR::Bottom);
        gm_wrf(stb + st::QuadPivotX, gk_r4((double)l + (double)gk_add32(gk_add32(r, -l), -1) / d));
        gm_wrf(stb + st::QuadPivotY, gk_r4((double)t + (double)gk_add32(gk_add32(b, -t), -1) / d));
        gm_wr32(stb + st::QuadLookupAngle, (uint32_t)gk_add32(angle, 90));
    }
    // Corner k: (x, y) of Dst and the same corner of Src (V0 left-bottom, V1 left-top, V2 right-bottom, V3 right-top).
    static const uint32_t k_cx[4] = {RR::Left, RR::Left, RR::Right, RR::Right};
    static const uint32_t k_cy[4] = {RR::Bottom, RR::Top, RR::Bottom, RR::Top};
    for (uint32_t k = 0; k < 4; k++) {
        int32_t x = gm_rdi32(dst + k_cx[k]), y = gm_rdi32(dst + k_cy[k]);
        float sx, sy;
        if (angle == 0) {
            sx = (float)x;
            sy = (float)y;
        } else {
            double cx = gm_rdf(stb + st::QuadPivotX), cy = gm_rdf(stb + st::QuadPivotY);
            double s = lookup(cpu, me, f1::g_004E9DF0, gm_rd32(stb + st::QuadLookupAngle), f.at(L_SIN));
            double c = lookup(cpu, me, f1::g_004E9D50, gm_rd32(stb + st::QuadLookupAngle), f.at(L_COS));
            sx = gk_r4(cx + s * (x - cx) + c * (y - cy));
            s = lookup(cpu, me, f1::g_004E9DF0, gm_rd32(stb + st::QuadLookupAngle), f.at(L_SIN));
            c = lookup(cpu, me, f1::g_004E9D50, gm_rd32(stb + st::QuadLookupAngle), f.at(L_COS));
            sy = gk_r4(cy + s * (y - cy) - c * (x - cx));
        }
        gm_wrf(stb + st::QuadCornerX, sx);
        gm_wrf(stb + st::QuadCornerY, sy);
        uint32_t dx = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
        uint32_t sa = gk_dyn(gd::SpriteDefs);
        gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), sa});
        uint32_t ve = gk_elem(sa, index);
        float tu = gk_r4((double)gm_rdi32(src + k_cx[k]) / (double)gm_rdf(stb + st::QuadTexWidth));
        float tv = gk_r4((double)gm_rdi32(src + k_cy[k]) / (double)gm_rdf(stb + st::QuadTexHeight));
        if (ve)
            gk_method(cpu, dx, DX7_CREATED3DTLVERTEX,
                      {gk_r4_arg(gm_rdf(stb + st::QuadCornerX)), gk_r4_arg(gm_rdf(stb + st::QuadCornerY)),
                       gk_r4_arg(0.0f), gk_r4_arg(1.0f), gm_rd32(stb + st::QuadCornerColour), 1, gk_r4_arg(tu),
                       gk_r4_arg(tv), vertex(ve, k)},
                      GK_IFACE_DIRECTX7);
        gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    }
    f.ret(9, 0);
}

// ---- drop the last entry ------------------------------------------------------------------------------
// With an empty table nothing happens; with DropFolder set and no name left
// in ExtractionFolders only the sprite entry goes (a ReDim to 0 To -2 would
// end the run).
void g_005296B0(guest_cpu* cpu) {
    uint32_t me = ARG(0), drop_folder = ARG(1);
    int32_t hi = gm_rdi32(gd::SpriteDefHighest);
    uint32_t e = hi >= 0 ? gk_elem(gk_dyn(gd::SpriteDefs), hi) : 0;
    if (!e) { RET(2, 0); return; }
    gk_obj_set_addref(cpu, e + SD::Surface, 0);
    gm_wr32(gd::SpriteDefHighest, (uint32_t)gk_add32(gm_rdi32(gd::SpriteDefHighest), -1));
    gk_import(cpu, "__vbaRedimPreserve",
              {0, SD::SIZE, gd::SpriteDefs, lit::SpriteDefDescriptor, 1, gm_rd32(gd::SpriteDefHighest), 0});
    if (gm_rd16(drop_folder) != 0 && gk_dyn(me + me::ExtractionFolders) != 0) {
        int32_t n = (int32_t)gk_import(cpu, "__vbaUbound", {1, gk_dyn(me + me::ExtractionFolders)});
        if (n >= 0)
            gk_import(cpu, "__vbaRedimPreserve",
                      {GK_FADF_STRINGS, 4, me + me::ExtractionFolders, 8, 1, (uint32_t)gk_add32(n, -1), 0});
    }
    RET(2, 0);
}
