// The screen ripple: every drawn frame the field is copied into the overlay
// texture and drawn back over itself at 30 % opacity as a grid of 20 x 20
// cells whose texture coordinates move with sine and cosine terms of the
// stage clock; the border of the grid keeps its place.
#include "game/specials/specials_internal.h"
#include <cmath>

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_PERIOD_X = 0x403980u,  // Double: frames per radian of the x amplitude
    LIT_PERIOD_Y = 0x4045D8u,  // Double: frames per radian of the y amplitude
    LIT_U0_NUM = 0x401398u,    // Double: the first texture coordinate is num / den
    LIT_U0_DEN = 0x402FA8u,    // Double
    LIT_TEX_W = 0x402FB0u,     // Single: width that maps one texture unit
    LIT_TEX_H = 0x402FB4u,     // Single: height that maps one texture unit
};

// Direct3D values the scene passes.
enum : uint32_t {
    D3DTSS_MAGFILTER = 16u, D3DTFG_LINEAR = 2u,
    D3DRENDERSTATE_SRCBLEND = 19u, D3DRENDERSTATE_DESTBLEND = 20u, D3DBLEND_SRCALPHA = 5u, D3DBLEND_INVSRCALPHA = 6u,
    D3DPT_TRIANGLESTRIP = 5u, D3DFVF_TLVERTEX = 0x1C4u, D3DDP_WAIT = 1u,
    BLT_CAPTURE_FLAGS = 0x20u,  // the flags of the field's copy into the texture
};

enum : int32_t { GRID = 20, GRID_MAX = 64, HALF_TURN = 180, TWO_TURNS = 720 };

gk_site s_texture = {"g_00538CF0 SpriteDefs (ripple texture)", 0};

typedef rec::TLVertexRecord TV;

}  // namespace

void spc::scene_ripple(guest_cpu* cpu, uint32_t me) {
    // 1. A skipped frame does nothing at all.
    if (!gk_is_true16(me + me::DrawThisFrame)) return;
    const uint32_t st = gk_form1_statics(me);
    auto L = [&](uint32_t off) { return gm_rdi32(st + off); };
    auto F = [&](uint32_t off) { return (double)gm_rdf(st + off); };
    // 2. The amplitudes follow the stage clock (the mathematical sine).
    const double clock = gm_rdi32(me + me::StageClock);
    gm_wr32(st + st::RippleGrid, GRID);
    gm_wrf(st + st::RippleAmpX, gk_r4(2.0 * std::sin(clock / gk_lit_r8(LIT_PERIOD_X))));
    gm_wrf(st + st::RippleAmpY, gk_r4(std::sin(clock / gk_lit_r8(LIT_PERIOD_Y))));
    gm_wrf(st + st::RippleLeft, 0.0f);
    gm_wrf(st + st::RippleTop, 0.0f);
    gm_wrf(st + st::RippleWidth, 800.0f);
    gm_wrf(st + st::RippleHeight, 550.0f);
    // 3. The field into the overlay texture.
    scene_capture(cpu, me, me + me::BlitRectB, BLT_CAPTURE_FLAGS);
    // 4. A fresh vertex array of one strip.
    gm_wr32(st + st::RippleVertexCount, (uint32_t)gk_add32(2 * L(st::RippleGrid), 2));
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, TV::SIZE, me + me::PolyVertices, 0, 1, (uint32_t)L(st::RippleVertexCount), 0});
    {
        gk_frame f(cpu, 16);
        gm_wrf(f.at(0), 1.0f);
        gm_wrf(f.at(4), 0.3f);
        gm_wr32(st + st::RippleColour, gk_call(cpu, PROC_PACK_COLOUR, {f.at(0), f.at(0), f.at(0), f.at(4)}));
    }
    auto vertex = [&](int32_t i) { return gk_elem(gk_dyn(me + me::PolyVertices), i); };
    // 5.
    for (gk_for v(me + me::LoopI, 0, L(st::RippleVertexCount)); v.test(); v.next()) {
        const uint32_t dx7 = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
        gk_method(cpu, dx7, GK_DX7_CREATED3DTLVERTEX,
                  {gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(1.0f), gm_rd32(st + st::RippleColour), 0,
                   gk_r4_arg(0.0f), gk_r4_arg(0.0f), vertex(v.i())},
                  GK_IFACE_DIRECTX7);
    }
    // 6. Linear filtering and ordinary alpha blending, the cache kept in step.
    const uint32_t dev = gm_rd32(gd::Direct3DDeviceObject);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, D3DTFG_LINEAR}, GK_IFACE_D3DDEVICE7);
    gm_wr16(me + me::CurTextureFilter, GK_TRUE);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}, GK_IFACE_D3DDEVICE7);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}, GK_IFACE_D3DDEVICE7);
    gm_wr16(me + me::CurBlendOn, GK_FALSE);
    // Vertex 2i lies on a row's lower grid line, 2i + 1 on its upper one.
    // The array stays as the ReDim left it for the rest of the frame: its
    // elements are found from the first one.
    const uint32_t first = vertex(0), last = vertex(L(st::RippleVertexCount));
    auto put = [&](int32_t i, uint32_t off, double x) {
        const uint32_t e = first + TV::SIZE * (uint32_t)i;
        if (first && i >= 0 && e <= last) gm_wrf(e + off, gk_r4(x));
    };
    // 7. The columns.
    for (gk_for c(me + me::LoopI, 0, L(st::RippleGrid)); c.test(); c.next()) {
        const double sx = F(st::RippleLeft) + c.i() * (F(st::RippleWidth) / L(st::RippleGrid));
        put(2 * c.i(), TV::Sx, sx);
        put(2 * c.i() + 1, TV::Sx, sx);
    }
    // 8. One strip per row of cells.
    gm_wr32(me + me::LoopJ, (uint32_t)L(st::RippleGrid));
    auto J = [&] { return (double)gm_rdi32(me + me::LoopJ); };
    auto sin_t = [&](int32_t m) {
        return (double)gm_rdf(gk_fixed_elem(me + me::SinTable, gk_fpi4(cpu, HALF_TURN * m / J())));
    };
    auto cos_t = [&](int32_t m) {
        return (double)gm_rdf(gk_fixed_elem(me + me::CosTable, gk_fpi4(cpu, HALF_TURN * m / J())));
    };
    auto cos_any = [&](int32_t m) {
        return (double)gk_form1_r4(cpu, me, f1::g_004E9D50, {(uint32_t)gk_fpi4(cpu, TWO_TURNS * m / J())});
    };
    const double u0 = gk_lit_r8(LIT_U0_NUM) / gk_lit_r8(LIT_U0_DEN);
    for (gk_for k(me + me::LoopK, 1, L(st::RippleGrid)); k.test(); k.next()) {
        // 8.1
        for (gk_for c(me + me::LoopI, 0, L(st::RippleGrid)); c.test(); c.next()) {
            const double h = F(st::RippleHeight) / L(st::RippleGrid);
            put(2 * c.i(), TV::Sy, F(st::RippleTop) + k.i() * h);
            put(2 * c.i() + 1, TV::Sy, F(st::RippleTop) + (k.i() - 1) * h);
        }
        // 8.2 The displaced texture coordinates. The table angles of this
        // strip's grid lines and columns are looked up once per strip.
        const int32_t kk = k.i(), grid = L(st::RippleGrid);
        const double sB = sin_t(kk), cB = cos_t(kk), sB1 = sin_t(kk - 1), cB1 = cos_t(kk - 1);
        double sA[GRID_MAX + 1], cA[GRID_MAX + 1];
        const bool cached = grid >= 0 && grid <= GRID_MAX;
        if (cached)
            for (int32_t i = 0; i <= grid; i++) sA[i] = sin_t(i), cA[i] = cos_t(i);
        for (gk_for c(me + me::LoopI, 0, grid); c.test(); c.next()) {
            const int32_t i = c.i();
            const double du = (F(st::RippleWidth) / gk_lit_r4(LIT_TEX_W)) / J();
            const double dv = (F(st::RippleHeight) / gk_lit_r4(LIT_TEX_H)) / J();
            const bool in = cached && i >= 0 && i <= grid;
            const double sa = in ? sA[i] : sin_t(i), ca = in ? cA[i] : cos_t(i);
            // Each of the first three partial products is a Single.
            auto tu_shift = [&](double sb, double cb) {
                float p = gk_r4(F(st::RippleAmpX) * sa);
                p = gk_r4(p * sb);
                p = gk_r4(p * ca);
                return (double)p * cb;
            };
            const double pv = gk_r4(F(st::RippleAmpY) * sa);
            put(2 * i, TV::Tu, u0 + i * du - tu_shift(sB, cB));
            put(2 * i + 1, TV::Tu, u0 + i * du - tu_shift(sB1, cB1));
            put(2 * i, TV::Tv, u0 + kk * dv - cos_any(kk) * sB * pv);
            put(2 * i + 1, TV::Tv, u0 + (kk - 1) * dv - cos_any(kk - 1) * sB1 * pv);
        }
        // 8.3
        if (gm_rdi32(me + me::CurTexture) != gm_rdi32(me + me::QuadOverlay)) {
            const gk_ref tex = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadOverlay), &s_texture);
            gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURE, {0, tex.rd32(rec::SpriteDefRecord::Surface)}, GK_IFACE_D3DDEVICE7);
            gm_wr32(me + me::CurTexture, gm_rd32(me + me::QuadOverlay));
        }
        // 8.4 Vertices 0 to 41; the last element is not drawn.
        gk_method(cpu, dev, GK_D3DDEVICE7_DRAWPRIMITIVE,
                  {D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertex(0), (uint32_t)L(st::RippleVertexCount), D3DDP_WAIT},
                  GK_IFACE_D3DDEVICE7);
    }
    // 9.
    gm_wr16(me + me::SceneFlagC, GK_TRUE);
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
}
