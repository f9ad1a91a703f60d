// The four- and eight-pixel spans of the rasteriser give the very pixels of
// the one-pixel-at-a-time loops: random quads (turned, scaled, far-off and
// wrapping texture coordinates, odd span lengths) through both, compared
// word by word, target top bytes included; and so do their fetches for
// unturned quads stepping at most one texel a pixel, and for quads turned a
// little stepping about a texel a pixel (texels read from a window of the
// texture, across its edges too, and opaque runs written without a blend).
#include "kit/d3d_kit.h"
#include "dx7/d3d.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include <cmath>
#include <cstring>
#include <random>

namespace {

// Under ThreadSanitizer (ten times slower) fewer quads do: there the point is
// the pool's threads, which every trial exercises.
#if defined(__SANITIZE_THREAD__)
const int k_trials = 50;
#else
const int k_trials = 400;
#endif

class RasterSpeed : public D3dModeTest {
protected:
    RasterSpeed() {
        tw = 160;
        th = 120;
    }
    void TearDown() override {
        g_raster_per_pixel_only = 0;
        D3dModeTest::TearDown();
    }
    enum quads { ANY, UNTURNED, TURNED_A_LITTLE };
    void trials(uint32_t seed, quads kind);
    std::vector<uint32_t> snapshot() {
        std::vector<uint32_t> v((size_t)tw * th);
        for (int y = 0; y < th; y++)
            for (int x = 0; x < tw; x++) v[(size_t)y * tw + x] = dx_px(target, x, y);
        return v;
    }
};

// Random quads drawn in every mode of the spans. UNTURNED: axis-aligned, at
// whole or fractional positions, their texture stepping exactly one texel a
// pixel or less (magnified). TURNED_A_LITTLE: by up to a quarter of a radian
// either way or that much off a right angle, 1 to 17 pixels or up to 90
// wide, stepping from a third of a texel to a little over one a pixel,
// sometimes mirrored, their texture coordinates crossing the texture's edges,
// on textures mostly of opaque texels.
void RasterSpeed::trials(uint32_t seed, quads kind) {
    const bool unturned = kind == UNTURNED, little = kind == TURNED_A_LITTLE;
    ASSERT_EQ(dx_rec(target)->bpp, 32);
    std::mt19937 rng(seed);
    auto rnd = [&](uint32_t n) { return (uint32_t)(rng() % n); };
    auto uni = [&](double a, double b) { return a + (b - a) * (double)(rng() % 1000000) / 1e6; };
    const int sides[] = {1, 2, 4, 8, 16, 32, 64, 3, 5};
    const uint32_t blends[][2] = {{0, 0}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCALPHA, D3DBLEND_ONE}};
    const uint32_t ops[] = {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_DISABLE};
    std::vector<uint32_t> bgpx((size_t)tw * th);
    int drawn = 0;
    for (int trial = 0; trial < k_trials; trial++) {
        SCOPED_TRACE(trial);
        const int little_sides[] = {16, 32, 64, 16, 32, 64, 8, 1, 2};
        const int w = little ? little_sides[rnd(9)] : sides[rnd(trial % 5 == 4 ? 9 : 7)];
        const int h = little ? little_sides[rnd(9)] : sides[rnd(trial % 5 == 4 ? 9 : 7)];
        const bool opaque = little && rnd(3) != 0;
        uint32_t tex = dx_create(dd, {.w = w, .h = h, .bits = 32, .rm = 0xFF0000, .gm = 0xFF00, .bm = 0xFF,
                                      .am = 0xFF000000u, .alpha_flag = 1});
        ASSERT_NE(tex, 0u);
        // Texels: transparent, opaque and in-between alphas, some the key colour.
        const uint32_t keyc = 0x00102030u;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t v = rng();
                const uint32_t sort = opaque ? (rnd(12) == 0 ? rnd(6) : 1) : rnd(6);
                if (sort == 0) v &= 0x00FFFFFFu;
                else if (sort == 1) v |= 0xFF000000u;
                else if (sort == 2) v = keyc | (v & 0xFF000000u);
                else if (sort == 3) v = 0;
                dx_set_px(tex, x, y, v);
            }
        const bool keyed = rnd(4) == 0;
        if (keyed) {
            uint32_t k = kit_alloc(8);
            gm_wr32(k, keyc);
            gm_wr32(k + 4, keyc);
            dx_call(tex, 0xBC, {DDCKEY_SRCBLT, k});
        }
        for (auto& p : bgpx) p = rng();
        const uint32_t* b = blends[rnd(3)];
        const uint32_t op = ops[rnd(3)];
        const uint32_t diffuse = rnd(2) ? 0xFFFFFFFFu : rnd(4) == 0 ? (rng() & 0x00FFFFFFu) | 0xFF000000u : rng();
        const uint32_t ck = keyed ? rnd(2) : 0, ckb = keyed ? rnd(2) : 0;
        // A quad of any size up to the target, turned, its texture scaled and shifted.
        double cx = uni(-20, tw + 20), cy = uni(-20, th + 20), sx = uni(0.5, 90), sy = uni(0.5, 90);
        double ang = uni(0, 6.283);
        const double u0 = rnd(3) == 0 ? uni(-3e4, 3e4) : uni(-2, 2), v0 = rnd(3) == 0 ? uni(-3e4, 3e4) : uni(-2, 2);
        double us = uni(-4, 4), vs = uni(-4, 4);
        if (little) {
            ang = uni(-0.25, 0.25) + (rnd(4) == 0 ? 1.5708 * (1 + rnd(3)) : 0.0);
            sx = rnd(2) ? (double)(1 + rnd(17)) + (rnd(2) ? uni(0, 1) : 0.0) : uni(18, 90);
            sy = uni(1, 90);
            us = sx / w * uni(0.33, 1.1) * (rnd(4) == 0 ? -1 : 1);
            vs = sy / h * uni(0.33, 1.1) * (rnd(4) == 0 ? -1 : 1);
        }
        if (unturned) {
            ang = 0;
            // One texel a pixel, or a part of one; sometimes at whole pixels.
            us = sx / w * (rnd(2) ? 1.0 : uni(0.05, 1.0)) * (rnd(4) == 0 ? -1 : 1);
            if (rnd(2)) {
                cx = std::floor(cx);
                us = std::floor(sx) / w;
                sx = std::floor(sx);
            }
        }
        std::vector<tlv> q;
        const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; k++) {
            const double dx = (cu[k] - 0.5) * sx, dy = (cv[k] - 0.5) * sy;
            q.push_back({(float)(cx + dx * std::cos(ang) - dy * std::sin(ang)),
                         (float)(cy + dx * std::sin(ang) + dy * std::cos(ang)), diffuse, (float)(u0 + cu[k] * us),
                         (float)(v0 + cv[k] * vs)});
        }
        const uint32_t filter = rnd(8) == 0 ? 1 : 2;
        // Mode 1: one pixel at a time; 2: four-pixel SSE2 spans; 3: the general
        // four- and eight-pixel spans; 0: the fastest (AVX2 where present).
        std::vector<uint32_t> result[4];
        for (int mode : {1, 2, 3, 0}) {
            g_raster_per_pixel_only = mode;
            for (int y = 0; y < th; y++)
                for (int x = 0; x < tw; x++) dx_set_px(target, x, y, bgpx[(size_t)y * tw + x]);
            rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
            set_tex(tex);
            tss(0, D3DTSS_MAGFILTER, filter);
            tss(0, D3DTSS_ALPHAOP, op);
            rs(D3DRENDERSTATE_COLORKEYENABLE, ck);
            rs(D3DRENDERSTATE_COLORKEYBLENDENABLE, ckb);
            rs(D3DRENDERSTATE_ALPHABLENDENABLE, b[0] != 0);
            if (b[0]) {
                rs(D3DRENDERSTATE_SRCBLEND, b[0]);
                rs(D3DRENDERSTATE_DESTBLEND, b[1]);
            }
            ASSERT_EQ(draw(D3DPT_TRIANGLEFAN, q), 0u);
            result[mode] = snapshot();
        }
        for (int mode : {0, 2, 3})
            for (size_t i = 0; i < result[1].size(); i++)
                ASSERT_EQ(result[mode][i], result[1][i])
                    << "mode " << mode << " pixel " << i % tw << "," << i / tw << " texture " << w << "x" << h
                    << " diffuse " << std::hex << diffuse << " op " << op << " blend " << b[0] << "/" << b[1];
        drawn += result[1] != bgpx;
        dx_call(tex, 0x08, {});
    }
    EXPECT_GT(drawn, k_trials / 2) << "most quads land on the target";
}

TEST_P(RasterSpeed, FourPixelSpansMatchThePerPixelLoops) { trials(12345, ANY); }

TEST_P(RasterSpeed, UnturnedQuadsMatchThePerPixelLoops) { trials(777, UNTURNED); }

TEST_P(RasterSpeed, QuadsTurnedALittleMatchThePerPixelLoops) { trials(4242, TURNED_A_LITTLE); }

D3D_IN_BOTH_MODES(RasterSpeed);

}  // namespace
