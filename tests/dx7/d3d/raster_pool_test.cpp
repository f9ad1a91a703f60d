// The rasteriser's worker pool: every job of a run is done once and seen by
// the caller when the run returns, run after run; and a busy stage frame's
// primitives drawn on one thread and with the pool leave the very same bytes
// in the target.
#include "kit/d3d_kit.h"
#include "dx7/blit.h"
#include "dx7/d3d.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "dx7/raster_pool.h"
#include "machine/gmem.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

namespace {

struct job_log {
    std::vector<int> done;           // written by whichever thread runs the job
    std::atomic<int> calls{0};
};

void log_job(void* arg, int job) {
    job_log& l = *(job_log*)arg;
    l.done[(size_t)job] += job + 1;
    l.calls.fetch_add(1, std::memory_order_relaxed);
}

TEST(RasterPool, EveryJobOnceAndVisibleWhenTheRunReturns) {
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        rpool_resize(threads);
        EXPECT_EQ(rpool_threads(), threads);
        std::mt19937 rng(7u + (unsigned)threads);
        for (int run = 0; run < 300; run++) {
            const int jobs = run % 50 == 0 ? 1 : 1 + (int)(rng() % 64);
            job_log l;
            l.done.assign((size_t)jobs, 0);
            rpool_run(jobs, log_job, &l);
            ASSERT_EQ(l.calls.load(), jobs) << "run " << run;
            for (int j = 0; j < jobs; j++) ASSERT_EQ(l.done[(size_t)j], j + 1) << "run " << run << " job " << j;
        }
        rpool_run(0, log_job, nullptr);  // nothing to do: nothing called
    }
    rpool_resize(0);
    EXPECT_EQ(rpool_threads(), 1) << "below one thread is one thread";
    rpool_resize(100);
    EXPECT_EQ(rpool_threads(), RPOOL_MAX_THREADS);
    rpool_resize(1);
}

// A stage frame's worth of drawing: a full-screen picture, a veil, a
// gradient, 300 overlapping blended particles in one call, keyed sprites one
// call each, 400 small particles one call each with changing textures,
// filters, blends and colours, copies of keyed sprites and of a picture
// strip, pictures stretched, a turned tinted picture with a texture of odd size, Gouraud strips and fans and a multiplying full-screen layer; all of
// it queued, then drawn when the test reads the target.
class RasterBusyFrame : public D3dTest {
protected:
    RasterBusyFrame() {
        tw = 800;
        th = 600;
    }
    void TearDown() override {
        D3dTest::TearDown();
        raster_set_threads(1, RASTER_POOL_MIN_AREA, 4);
    }

    uint32_t picture = 0, odd = 0, particle = 0, sprite = 0;

    uint32_t texture(int w, int h, bool alpha, std::mt19937& rng) {
        uint32_t t = alpha ? dx_create(dd, {.w = w, .h = h, .bits = 32, .rm = 0xFF0000, .gm = 0xFF00, .bm = 0xFF,
                                            .am = 0xFF000000u, .alpha_flag = 1})
                           : dx_create(dd, {.w = w, .h = h});
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t v = rng();
                if (alpha) {
                    const double r = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) / (w / 2.0);
                    v = (v & 0xFFFFFFu) | (r < 0.6 ? 0xFFu : r < 1 ? (uint32_t)(255 * (1 - r) / 0.4) : 0u) << 24;
                }
                dx_set_px(t, x, y, v);
            }
        return t;
    }
    void make_textures() {
        std::mt19937 rng(99);
        picture = texture(256, 256, false, rng);
        odd = texture(100, 75, false, rng);
        particle = texture(64, 64, true, rng);
        sprite = texture(32, 32, false, rng);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if ((x - 16) * (x - 16) + (y - 16) * (y - 16) > 200) dx_set_px(sprite, x, y, 0x00FF00FFu);
        uint32_t k = kit_alloc(8);
        gm_wr32(k, 0x00FF00FFu);
        gm_wr32(k + 4, 0x00FF00FFu);
        dx_call(sprite, 0xBC, {DDCKEY_SRCBLT, k});
    }
    void blend(uint32_t src, uint32_t dst) {
        rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        rs(D3DRENDERSTATE_SRCBLEND, src);
        rs(D3DRENDERSTATE_DESTBLEND, dst);
    }
    static void turned(std::vector<tlv>& out, double cx, double cy, double sx, double sy, double ang, uint32_t c,
                       double u0, double v0, double us, double vs) {
        const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
        tlv p[4];
        for (int k = 0; k < 4; k++) {
            const double dx = (cu[k] - 0.5) * sx, dy = (cv[k] - 0.5) * sy;
            p[k] = {(float)(cx + dx * std::cos(ang) - dy * std::sin(ang)), (float)(cy + dx * std::sin(ang) + dy * std::cos(ang)),
                    c, (float)(u0 + cu[k] * us), (float)(v0 + cv[k] * vs)};
        }
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(p[k]);
    }

    void frame() {
        std::mt19937 rng(2024);
        auto uni = [&](double a, double b) { return a + (b - a) * (double)(rng() % 1000000) / 1e6; };
        rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // The background picture, stretched over the screen, then a veil and a gradient.
        set_tex(picture);
        tss(0, D3DTSS_MAGFILTER, 2);
        rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        ASSERT_EQ(quad(0, 0, 800, 600, 0xFFFFFFFFu, 0, 0, 3.125f, 2.34375f), 0u);
        set_tex(0);
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        ASSERT_EQ(quad(0, 0, 800, 550, 0x1A99AACCu), 0u);
        ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, {{0, 0, 0x80000000u, 0, 0}, {800, 0, 0x80000040u, 0, 0},
                                             {0, 600, 0x00204080u, 0, 0}, {800, 600, 0x40FF8000u, 0, 0}}),
                  0u);
        // 300 particles of one call, overlapping, blended in their order.
        set_tex(particle);
        tss(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        std::vector<tlv> parts;
        for (int i = 0; i < 300; i++)
            turned(parts, uni(-30, 830), uni(-30, 630), uni(8, 120), uni(8, 120), uni(0, 6.3),
                   i % 3 ? 0xFFFFFFFFu : (uint32_t)(rng() | 0x20000000u), 0, 0, 1, 1);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, parts), 0u);
        // Additive glow over them.
        blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        parts.clear();
        for (int i = 0; i < 40; i++)
            turned(parts, uni(0, 800), uni(0, 600), uni(40, 300), uni(40, 300), 0, 0xC0FF8040u, 0, 0, 1, 1);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, parts), 0u);
        // Keyed sprites, one call each, point-sampled, some turned.
        set_tex(sprite);
        tss(0, D3DTSS_MAGFILTER, 1);
        rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
        for (int i = 0; i < 60; i++) {
            parts.clear();
            turned(parts, uni(0, 800), uni(0, 600), 32, 32, i % 4 ? 0 : uni(0, 6.3), 0xFFFFFFFFu, 0, 0, 1, 1);
            ASSERT_EQ(draw(D3DPT_TRIANGLELIST, parts), 0u);
        }
        // 400 small particles and sparks, one call each, every call with
        // its own texture, filter, blend and colour: each is drawn with the
        // states it was made with, though all wait in one queue.
        const uint32_t small_tex[3] = {particle, sprite, odd};
        for (int i = 0; i < 400; i++) {
            set_tex(i % 11 == 0 ? 0u : small_tex[i % 3]);
            tss(0, D3DTSS_MAGFILTER, i % 2 ? 2 : 1);
            if (i % 5 == 0) blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            else if (i % 5 == 1) rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
            else blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            const float x = (float)uni(-10, 800), y = (float)uni(-10, 600), sz = (float)uni(3, 24);
            if (i % 4 == 3) {
                ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, {{x, y, 0xFF0000FFu, 0, 0}, {x + sz, y, 0x8000FF00u, 1, 0},
                                                     {x, y + sz, 0x40FFFFFFu, 0, 1}, {x + sz, y + sz, 0xC0804020u, 1, 1}}),
                          0u);
                continue;
            }
            parts.clear();
            turned(parts, x, y, sz, sz * (float)uni(0.5, 1.5), i % 3 ? 0 : uni(0, 6.3),
                   i % 2 ? 0xFFFFFFFFu : (uint32_t)(rng() | 0x30000000u), 0, 0, 1, 1);
            ASSERT_EQ(draw(D3DPT_TRIANGLELIST, parts), 0u);
        }
        rs(D3DRENDERSTATE_COLORKEYENABLE, 0);
        // Keyed sprites and a strip of the picture copied in between, as the
        // game copies its objects and shots (these wait in the queue too).
        for (int i = 0; i < 120; i++) {
            uint32_t res = dx_result();
            const bool strip = i % 40 == 0;
            dx_call(target, 0x20, {(uint32_t)(i * 37 % (strip ? 600 : 760)), (uint32_t)(i * 53 % 560), strip ? picture : sprite,
                                   strip ? dx_rect(0, 0, 200, 40) : 0, strip ? 0u : DDBLTFAST_SRCCOLORKEY, res});
            ASSERT_EQ(gm_rd32(res), 0u);
            if (flush_each_draw) raster_flush();
        }
        // Pictures stretched onto the target, plain and keyed, shrunk and
        // enlarged, as the status display copies its frames (queued too).
        for (int i = 0; i < 6; i++) {
            uint32_t res = dx_result();
            const int l = i * 97 % 500, t = i * 71 % 400;
            dx_call(target, 0x18, {dx_rect(l, t, l + 37 + 40 * i, t + 150 - 20 * i), i % 2 ? sprite : picture, 0,
                                   i % 2 ? (uint32_t)DDBLT_KEYSRC : 0u, res});
            ASSERT_EQ(gm_rd32(res), 0u);
            if (flush_each_draw) raster_flush();
        }
        // A large turned, tinted picture of odd size, wrapping, bilinear and blended.
        set_tex(odd);
        tss(0, D3DTSS_MAGFILTER, 2);
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        parts.clear();
        turned(parts, 400, 300, 700, 500, 0.3, 0xA0C0FFE0u, -0.25, 0.5, 2.5, 1.5);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, parts), 0u);
        // Gouraud fans, untextured, and a multiplying layer over everything.
        set_tex(0);
        std::vector<tlv> fan{{400, 300, 0xFFFFFFFFu, 0, 0}};
        for (int k = 0; k <= 24; k++)
            fan.push_back({(float)(400 + 350 * std::cos(k * 0.2618)), (float)(300 + 280 * std::sin(k * 0.2618)),
                           0x60000000u | (uint32_t)(k * 10) << 16 | (uint32_t)(250 - k * 10), 0, 0});
        ASSERT_EQ(draw(D3DPT_TRIANGLEFAN, fan), 0u);
        blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO);
        ASSERT_EQ(quad(0, 0, 800, 600, 0xFFE0E0F0u), 0u);
    }

    std::vector<uint8_t> bytes() {
        const surf_rec* r = dx_rec(target);
        const uint8_t* p = gmem_range(r->pixels, (uint64_t)r->pitch * (uint64_t)r->h, "test");
        return std::vector<uint8_t>(p, p + (size_t)r->pitch * (size_t)r->h);
    }
};

TEST_F(RasterBusyFrame, PoolDrawsEveryByteAsOneThread) {
    for (int bpp : {32, 16}) {
        SCOPED_TRACE(bpp);
        if (bpp == 16) {
            g_dd_bpp = 16;
            target = dx_create(dd, {.w = 800, .h = 600});
            ASSERT_NE(make_device(target), 0u);
        }
        make_textures();
        // The reference: one thread drawing every call before the next one
        // is made. Then the queue, drawn at the end by one thread and by pools.
        struct { int threads, min_area, band_rows; bool each_call; } modes[] = {
            {1, RASTER_POOL_MIN_AREA, 4, true}, {1, RASTER_POOL_MIN_AREA, 4, false}, {4, RASTER_POOL_MIN_AREA, 4, false},
            {3, 0, 1, false}, {8, RASTER_POOL_MIN_AREA, 4, false}};
        std::vector<uint8_t> first;
        for (auto& m : modes) {
            SCOPED_TRACE(testing::Message() << m.threads << " threads, from " << m.min_area << " px"
                                            << (m.each_call ? ", every call drawn at once" : ""));
            raster_set_threads(m.threads, m.min_area, m.band_rows);
            flush_each_draw = m.each_call;
            dx_fill_all(target, 0x00304050u);
            const int handed = g_raster_pool_batches, flushes = g_raster_flushes;
            frame();
            // Reading the target draws what is queued.
            const std::vector<uint8_t> now = bytes();
            if (m.threads > 1) EXPECT_GT(g_raster_pool_batches, handed) << "the pool took work";
            else EXPECT_EQ(g_raster_pool_batches, handed);
            if (first.empty()) {
                first = now;
                continue;
            }
            EXPECT_EQ(g_raster_flushes - flushes, 1) << "the whole frame waited in one queue";
            ASSERT_EQ(now.size(), first.size());
            const int pitch = (int)dx_rec(target)->pitch;
            for (size_t i = 0; i < now.size(); i++)
                ASSERT_EQ(now[i], first[i]) << "byte " << i % pitch << " of row " << i / pitch;
        }
    }
}

}  // namespace
