// Screen effects: the distortion grid that ripples a square of the frame
// already drawn, the reset of the screens' fade state, and the full-screen
// flash of twelve randomly windowed tiles of one picture.
#include <cmath>
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::TLVertexRecord TV;
typedef rec::RectRecord RR;

enum : uint32_t {
    DDBLTFAST_DONOTWAIT = 32u,
    D3DTSS_MAGFILTER = 16u, D3DTFG_LINEAR = 2u,
    D3DRENDERSTATE_SRCBLEND = 19u, D3DRENDERSTATE_DESTBLEND = 20u, D3DBLEND_SRCALPHA = 5u, D3DBLEND_INVSRCALPHA = 6u,
    D3DPT_TRIANGLESTRIP = 5u, D3DFVF_TLVERTEX = 0x1C4u, D3DDP_WAIT = 1u,
    COLOUR_PROC = 0x00577E70u,                                   // the colour maker (module procedure)
};
enum : int32_t {
    FIELD_RIGHT = 800, FIELD_BOTTOM = 550,   // the play field; the status display lies below it
    HALF_TURN = 180, TWO_TURNS = 720,
    FLASH_TILE = 256, FLASH_LAST_COLUMN = 3, FLASH_LAST_ROW = 2,
};
// Single immediates of the code.
const float kOne = 1.0f, kOverlayAlpha = 0.1f;

// Guest locals of the grid.
enum : uint32_t {
    G_RECT = 0, G_RESULT = 16, G_ONE = 20, G_ADDITIVE = 24, G_END = 28,
};
// Guest locals of the flash: the omitted Rnd argument, 1.0 for the colour, the blend flag.
enum : uint32_t { F_MISSING = 0, F_ONE = 16, F_ADDITIVE = 20, F_END = 24 };

// A table entry at a computed angle; 0.0 outside the table (Cells outside
// the contract give angles past it).
double table(uint32_t me, uint32_t field, int32_t a) {
    uint32_t e = gk_fixed_elem(me + field, a);
    return e ? gm_rdf(e) : 0.0;
}
}  // namespace

void g_004FBB20(guest_cpu* cpu) {
    static gk_site site = {"g_004FBB20 SpriteDefs", 0};
    gk_frame f(cpu, G_END);
    const uint32_t me = f.arg(0), p_x = f.arg(1), p_y = f.arg(2), p_size = f.arg(3), p_strength = f.arg(4);
    const uint32_t p_cells = f.arg(5), p_mode = f.arg(6);
    auto X = [&] { return (double)gm_rdf(p_x); };
    auto Y = [&] { return (double)gm_rdf(p_y); };
    auto Size = [&] { return (double)gm_rdf(p_size); };
    auto Strength = [&] { return (double)gm_rdf(p_strength); };
    auto S = [&] { return (double)gm_rdf(p_cells); };
    if (gm_rd16(me + me::DrawThisFrame) == 0) { f.ret(7, 0); return; }

    // The square on the screen, clipped to the play field; what lies left of
    // or above the screen shifts the copy inside the capture surface.
    int32_t l = gk_fpi4(cpu, X()), t = gk_fpi4(cpu, Y());
    int32_t r = gk_fpi4(cpu, Size() + X()), b = gk_fpi4(cpu, Size() + Y());
    if (gk_lt(Size(), gk_lit_r4(FX_S_GRID_MIN))) { r = gk_add32(r, 1); b = gk_add32(b, 1); }
    int32_t dx = 0, dy = 0;
    if (l < 0) { dx = -l; l = 0; }
    if (t < 0) { dy = -t; t = 0; }
    if (r > FIELD_RIGHT) r = FIELD_RIGHT;
    if (b > FIELD_BOTTOM) b = FIELD_BOTTOM;

    // Capture: the capture picture's rectangle black, then the square copied in.
    const gk_ref capture = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadCapture), &site);
    const uint32_t capture_surface = capture.rd32(rec::SpriteDefRecord::Surface);
    gk_method(cpu, capture_surface, GK_DDSURFACE7_BLTCOLORFILL,
              {capture.ok() ? capture.a + rec::SpriteDefRecord::SrcRect : f.at(G_RECT), 0, f.at(G_RESULT)},
              GK_IFACE_DDSURFACE7);
    gk_form1(cpu, me, f1::g_005071C0, {});
    gm_wr32(f.at(G_RECT) + RR::Left, (uint32_t)l);
    gm_wr32(f.at(G_RECT) + RR::Top, (uint32_t)t);
    gm_wr32(f.at(G_RECT) + RR::Right, (uint32_t)r);
    gm_wr32(f.at(G_RECT) + RR::Bottom, (uint32_t)b);
    gk_method(cpu, capture_surface, GK_DDSURFACE7_BLTFAST,
              {(uint32_t)dx, (uint32_t)dy, gm_rd32(me + me::BackBuffer), f.at(G_RECT), DDBLTFAST_DONOTWAIT,
               f.at(G_RESULT)},
              GK_IFACE_DDSURFACE7);

    // The vertices: n + 1 of them, white. Cells outside the contract (0 or
    // less, NaN) would make the ReDim fail; nothing more is drawn then.
    const int32_t n = gk_fpi4(cpu, S() + S() + gk_lit_r4(FX_S_SPARK_DIV));
    if (n < 0) { f.ret(7, 0); return; }
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, TV::SIZE, me + me::PolyVertices, 0, 1, (uint32_t)n, 0});
    gm_wrf(f.at(G_ONE), kOne);
    const uint32_t one = f.at(G_ONE);
    const uint32_t colour = gk_call(cpu, COLOUR_PROC, {one, one, one, one});
    auto vertex = [&](int32_t i) { return gk_elem(gk_dyn(me + me::PolyVertices), i); };
    for (gk_for v(me + me::LoopI, 0, n); v.test(); v.next()) {
        const uint32_t dx7 = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
        gk_method(cpu, dx7, GK_DX7_CREATED3DTLVERTEX,
                  {gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(kOne), colour, 0, gk_r4_arg(0.0f),
                   gk_r4_arg(0.0f), vertex(v.i())},
                  GK_IFACE_DIRECTX7);
    }

    // Blended drawing with the linear filter, the records kept in step.
    gk_form1(cpu, me, f1::g_00506EA0, {});
    const uint32_t dev = gm_rd32(gd::Direct3DDeviceObject);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, D3DTFG_LINEAR}, GK_IFACE_D3DDEVICE7);
    gm_wr16(me + me::CurTextureFilter, GK_TRUE);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}, GK_IFACE_D3DDEVICE7);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}, GK_IFACE_D3DDEVICE7);
    gm_wr16(me + me::CurBlendOn, GK_FALSE);

    // Vertex 2i lies on a row's lower edge, 2i + 1 on its upper edge.
    auto put = [&](int32_t i, uint32_t off, double v) {
        uint32_t e = vertex(i);
        if (e) gm_wrf(e + off, gk_r4(v));
    };
    const int32_t N = gk_fpi4(cpu, S());
    for (gk_for c(me + me::LoopI, 0, N); c.test(); c.next()) {
        const int32_t i = c.i();
        const float sx = gk_r4(X() + i * (Size() / S()));
        put(2 * i, TV::Sx, sx);
        put(2 * i + 1, TV::Sx, sx);
    }

    const bool product = gm_rd16(p_mode) != 0;
    const double q = gk_lit_r8(FX_D_GRID_Q_NUM) / gk_lit_r8(FX_D_GRID_Q_DEN);
    auto angle = [&](int32_t m) { return gk_fpi4(cpu, HALF_TURN * m / S()); };
    auto sin_of = [&](int32_t m) { return table(me, me::SinTable, angle(m)); };
    auto cos_of = [&](int32_t m) { return table(me, me::CosTable, angle(m)); };
    auto base = [&](int32_t m) {
        const double d = product ? gk_lit_r4(FX_S_GRID_PRODUCT_DIV) : gk_lit_r4(FX_S_GRID_MIN);
        return q + m * (Size() / d) / S();
    };
    // The product pattern's displacement, each of the first three partial products a Single.
    auto P = [&](int32_t i, int32_t m) {
        float p = gk_r4(Strength() * sin_of(i));
        p = gk_r4(p * sin_of(m));
        p = gk_r4(p * cos_of(i));
        return p * cos_of(m);
    };
    auto E = [&](int32_t i, int32_t m) { return (double)gk_r4(Strength() * sin_of(i)) * sin_of(m); };
    auto c_of = [&](int32_t m) {
        return (double)gk_form1_r4(cpu, me, f1::g_004E9D50, {(uint32_t)gk_fpi4(cpu, TWO_TURNS * m / S())});
    };

    for (int32_t j = 1; j <= N; j++) {
        for (gk_for c(me + me::LoopI, 0, N); c.test(); c.next()) {
            const int32_t i = c.i();
            put(2 * i, TV::Sy, Y() + j * (Size() / S()));
            put(2 * i + 1, TV::Sy, Y() + (j - 1) * (Size() / S()));
        }
        for (gk_for c(me + me::LoopI, 0, N); c.test(); c.next()) {
            const int32_t i = c.i();
            if (product) {
                put(2 * i, TV::Tu, base(i) - P(i, j));
                put(2 * i + 1, TV::Tu, base(i) - P(i, j - 1));
                put(2 * i, TV::Tv, base(j) - P(i, j));
                put(2 * i + 1, TV::Tv, base(j - 1) - P(i, j - 1));
            } else {
                put(2 * i, TV::Tu, base(i) - c_of(i) * E(i, j));
                put(2 * i + 1, TV::Tu, base(i) - c_of(i) * E(i, j - 1));
                put(2 * i, TV::Tv, base(j) - c_of(j) * E(i, j));
                put(2 * i + 1, TV::Tv, base(j - 1) - c_of(j - 1) * E(i, j - 1));
            }
        }
        if (gm_rdi32(me + me::CurTexture) != gm_rdi32(me + me::QuadCapture)) {
            const gk_ref tex = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadCapture), &site);
            gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURE, {0, tex.rd32(rec::SpriteDefRecord::Surface)}, GK_IFACE_D3DDEVICE7);
            gm_wr32(me + me::CurTexture, gm_rd32(me + me::QuadCapture));
        }
        gk_method(cpu, dev, GK_D3DDEVICE7_DRAWPRIMITIVE, {D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertex(0), (uint32_t)n, D3DDP_WAIT},
                  GK_IFACE_D3DDEVICE7);
    }

    // The cosine pattern lays a faint white quad over the square, moved down.
    if (!product && gm_rd16(me + me::BehaviourFlag) == 0) {
        const double a = Strength() * S();
        const uint32_t quad = me + me::QuadFullScreen;
        gk_form1(cpu, me, f1::g_00506270,
                 {quad, gk_r4_arg(gk_r4(X())), gk_r4_arg(gk_r4(Y() + a)), gk_r4_arg(gk_r4(X() + Size())),
                  gk_r4_arg(gk_r4(Y() + Size() + a))});
        gk_form1(cpu, me, f1::g_005064E0,
                 {quad, gk_r4_arg(kOne), gk_r4_arg(kOne), gk_r4_arg(kOne), gk_r4_arg(kOverlayAlpha)});
        gm_wr16(f.at(G_ADDITIVE), GK_TRUE);
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), f.at(G_ADDITIVE)});
    }
    gk_import(cpu, "__vbaErase", {0, me + me::PolyVertices});
    f.ret(7, 0);
}

void g_004A9FA0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    gm_wr32(me + me::ScreenFade, 0);
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wr16(me + me::MenuStateReset, GK_TRUE);
    RET(1, 0);
}

void g_004FEBC0(guest_cpu* cpu) {
    gk_frame f(cpu, F_END);
    const uint32_t me = f.arg(0), p_alpha = f.arg(1);
    // Nothing at or below the threshold, nor for a NaN (the comparison is unordered).
    if (!gk_gt(gm_rdf(p_alpha), gk_lit_r4(FX_S_SCREEN_EDGE))) { f.ret(2, 0); return; }
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    gm_wrf(f.at(F_ONE), kOne);
    const uint32_t statics = gk_form1_statics(me), one = f.at(F_ONE);
    const uint32_t tile = statics + st::FlashTileRect, src = statics + st::FlashSourceRect;
    auto rnd = [&] { return (double)fx_rnd(cpu, f.at(F_MISSING)); };

    for (gk_for col(statics + st::FlashColumn, 0, FLASH_LAST_COLUMN); col.test(); col.next()) {
        for (gk_for row(statics + st::FlashRow, 0, FLASH_LAST_ROW); row.test(); row.next()) {
            gm_wr32(tile + RR::Left, (uint32_t)(FLASH_TILE * col.i()));
            gm_wr32(tile + RR::Top, (uint32_t)(FLASH_TILE * row.i()));
            gm_wr32(tile + RR::Right, (uint32_t)(FLASH_TILE * col.i() + FLASH_TILE));
            gm_wr32(tile + RR::Bottom, (uint32_t)(FLASH_TILE * row.i() + FLASH_TILE));
            // A window of the picture at a random corner, running forwards or
            // backwards along each axis (which mirrors the tile).
            const double w = gk_lit_r4(FX_S_COLOUR_SCALE);
            gm_wr32(src + RR::Left, (uint32_t)gk_fpi4(cpu, rnd() * w));
            gm_wr32(src + RR::Top, (uint32_t)gk_fpi4(cpu, rnd() * w));
            const double m = gk_lit_r4(FX_S_FLASH_MIRROR);
            gm_wr32(src + RR::Right,
                    (uint32_t)gk_fpi4(cpu, gm_rdi32(src + RR::Left) + w * (2 * std::floor(2 * rnd()) - m)));
            gm_wr32(src + RR::Bottom,
                    (uint32_t)gk_fpi4(cpu, gm_rdi32(src + RR::Top) + w * (2 * std::floor(2 * rnd()) - m)));
            gk_form1(cpu, me, f1::g_005065F0, {gm_rd32(me + me::QuadFlash), src, tile, one, one, one, p_alpha, 0});
            gm_wr16(f.at(F_ADDITIVE), GK_FALSE);
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadFlash), f.at(F_ADDITIVE)});
        }
    }
    f.ret(2, 0);
}
