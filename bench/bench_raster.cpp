// Fill rate of the software Direct3D rasteriser on one core, in megapixels
// per second, through DrawPrimitive as the game calls it: 64x64 quads (two
// triangles as a fan) on an 800x600 XRGB8888 target, once textured from a
// 64x64 ARGB texture with bilinear filtering and SRCALPHA/INVSRCALPHA
// blending (also with a tinted, half-transparent diffuse colour), once
// flat-coloured without blending. Every call draws a batch of
// quads at scattered, slightly rotated positions. "of_goal" is the rate as a
// share of 250 Mpx/s, enough for 1000 such quads per frame at 60 frames/s.
#include <benchmark/benchmark.h>
#include <cmath>
#include "kit/kit.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "vbrt/vbc.h"

namespace {

const int W = 800, H = 600, QUADS = 256, SIDE = 64;
const double GOAL_PX = 250e6;

struct world { uint32_t dev, target, tex, verts_tex, verts_flat, verts_tint; };

uint32_t call(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> args) {
    std::vector<uint32_t> v{obj};
    v.insert(v.end(), args.begin(), args.end());
    g_cpu.esp = GM_STACK_TOP;
    return kit_call_v(gm_rd32(gm_rd32(obj) + off), v);
}

uint32_t make_surface(uint32_t dd, int w, int h, int alpha) {
    uint32_t d = gheap_alloc(DD_DESC_SIZE), res = gheap_alloc(4);
    gm_wr32(d, 124);
    gm_wr32(d + DESC_FLAGS, DDSD_WIDTH | DDSD_HEIGHT | DDSD_CAPS | (alpha ? DDSD_PIXELFORMAT : 0u));
    gm_wr32(d + DESC_WIDTH, (uint32_t)w);
    gm_wr32(d + DESC_HEIGHT, (uint32_t)h);
    gm_wr32(d + DESC_CAPS, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    if (alpha) {
        uint32_t pf = d + DESC_PIXELFORMAT;
        gm_wr32(pf, 32);
        gm_wr32(pf + PF_FLAGS, DDPF_RGB | DDPF_ALPHAPIXELS);
        gm_wr32(pf + PF_BITCOUNT, 32);
        gm_wr32(pf + PF_RMASK, 0xFF0000);
        gm_wr32(pf + PF_GMASK, 0xFF00);
        gm_wr32(pf + PF_BMASK, 0xFF);
        gm_wr32(pf + PF_AMASK, 0xFF000000u);
    }
    call(dd, 0x1C, {d, res});
    return gm_rd32(res);
}

// QUADS quads of SIDE x SIDE pixels, each turned by a small angle, as one
// triangle list (two triangles per quad).
uint32_t make_verts(uint32_t colour) {
    uint32_t a = gheap_alloc((uint32_t)QUADS * 6 * TLV_SIZE);
    for (int q = 0; q < QUADS; q++) {
        double cx = 40 + (q * 97) % (W - 80), cy = 40 + (q * 61) % (H - 80), ang = 0.05 * (q % 7);
        double px[4], py[4];
        const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; k++) {
            double dx = (cu[k] - 0.5) * SIDE, dy = (cv[k] - 0.5) * SIDE;
            px[k] = cx + dx * std::cos(ang) - dy * std::sin(ang);
            py[k] = cy + dx * std::sin(ang) + dy * std::cos(ang);
        }
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; i++) {
            uint32_t p = a + (uint32_t)(q * 6 + i) * TLV_SIZE;
            int k = order[i];
            gm_wrf(p + TLV_X, (float)px[k]);
            gm_wrf(p + TLV_Y, (float)py[k]);
            gm_wr32(p + TLV_DIFFUSE, colour);
            gm_wrf(p + TLV_TU, (float)cu[k]);
            gm_wrf(p + TLV_TV, (float)cv[k]);
        }
    }
    return a;
}

const world& get_world() {
    static world w;
    static bool made = false;
    if (made) return w;
    kit_machine_reset();
    dx7_reset_for_tests();
    d3d_reset_for_tests();
    d3d_install();
    uint32_t dx = dx7_create(), res = gheap_alloc(4);
    call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    call(dd, 0x38, {res});
    uint32_t d3d = gm_rd32(res);
    w.target = make_surface(dd, W, H, 0);
    w.tex = make_surface(dd, SIDE, SIDE, 1);
    surf_rec* t = dx_surf(w.tex);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            // A round sprite: opaque core, soft edge, transparent corners, some detail.
            double r = std::hypot(x - 31.5, y - 31.5);
            uint32_t a = r < 24 ? 255u : r < 32 ? (uint32_t)(255 * (32 - r) / 8) : 0u;
            gm_wr32(t->pixels + (uint32_t)y * t->pitch + 4u * (uint32_t)x,
                    a << 24 | (uint32_t)(x * 4) << 16 | (uint32_t)(y * 4) << 8 | (uint32_t)((x ^ y) & 0xFF));
        }
    t->changes++;
    call(d3d, D3D_CREATEDEVICE, {0, w.target, res});
    w.dev = gm_rd32(res);
    w.verts_tex = make_verts(0xFFFFFFFFu);
    w.verts_flat = make_verts(0xFF336699u);
    w.verts_tint = make_verts(0x80FFC080u);
    made = true;
    return w;
}

void report(benchmark::State& st, double px_per_call) {
    st.counters["Mpx_per_s"] = benchmark::Counter(px_per_call * (double)st.iterations() / 1e6, benchmark::Counter::kIsRate);
    st.counters["of_goal"] = benchmark::Counter(px_per_call * (double)st.iterations() / GOAL_PX, benchmark::Counter::kIsRate);
}

const double PX = (double)QUADS * SIDE * SIDE;

void BM_TexturedBilinearBlended(benchmark::State& st) {
    const world& w = get_world();
    call(w.dev, DEV_SETTEXTURE, {0, w.tex});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, 2});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, 1});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA});
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w.verts_tex, QUADS * 6, 0});
    report(st, PX);
}
BENCHMARK(BM_TexturedBilinearBlended)->Unit(benchmark::kMicrosecond);

// The same with a tinted, half-transparent diffuse colour: the texels are
// modulated before the blend (a fading, coloured sprite).
void BM_TexturedBilinearBlendedTinted(benchmark::State& st) {
    const world& w = get_world();
    call(w.dev, DEV_SETTEXTURE, {0, w.tex});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, 2});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, 1});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA});
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w.verts_tint, QUADS * 6, 0});
    report(st, PX);
}
BENCHMARK(BM_TexturedBilinearBlendedTinted)->Unit(benchmark::kMicrosecond);

void BM_TexturedBilinearOpaque(benchmark::State& st) {
    const world& w = get_world();
    call(w.dev, DEV_SETTEXTURE, {0, w.tex});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, 2});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, 0});
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w.verts_tex, QUADS * 6, 0});
    report(st, PX);
}
BENCHMARK(BM_TexturedBilinearOpaque)->Unit(benchmark::kMicrosecond);

void BM_TexturedPointBlended(benchmark::State& st) {
    const world& w = get_world();
    call(w.dev, DEV_SETTEXTURE, {0, w.tex});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, 1});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, 1});
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w.verts_tex, QUADS * 6, 0});
    report(st, PX);
}
BENCHMARK(BM_TexturedPointBlended)->Unit(benchmark::kMicrosecond);

void BM_TexturedPointOpaque(benchmark::State& st) {
    const world& w = get_world();
    call(w.dev, DEV_SETTEXTURE, {0, w.tex});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, 1});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, 0});
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w.verts_tex, QUADS * 6, 0});
    report(st, PX);
}
BENCHMARK(BM_TexturedPointOpaque)->Unit(benchmark::kMicrosecond);

void BM_Flat(benchmark::State& st) {
    const world& w = get_world();
    call(w.dev, DEV_SETTEXTURE, {0, 0});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, 0});
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w.verts_flat, QUADS * 6, 0});
    report(st, PX);
}
BENCHMARK(BM_Flat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
