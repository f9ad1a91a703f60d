// The queue of the rasteriser: DrawPrimitive sets its triangles up and
// leaves them queued, copies onto the render target wait behind them, and
// every other call that reads or writes a surface draws the queue first, so
// that it sees (or overwrites) every pixel drawn before it, exactly as if
// each call had drawn at once. Each test checks first
// that the drawing is still queued (the raw pixels are unchanged), then
// makes the call and looks at what the call itself saw or left. Both modes:
// one thread, and a pool that takes every queue in bands of one row.
#include "kit/d3d_kit.h"
#include "dx7/blit.h"
#include "dx7/d3d.h"
#include "dx7/dx7.h"
#include "dx7/lock.h"
#include "dx7/raster.h"
#include "machine/gmem.h"
#include <functional>

namespace {

enum : uint32_t {
    BG = 0x00304050u, QUAD = 0x00112233u, OTHER = 0x00A0B0C0u,
    SURF_BLT = 0x18, SURF_BLTCOLORFILL = 0x1C, SURF_BLTFAST = 0x20, SURF_BLTFX = 0x24, SURF_FLIP = 0x4C,
    SURF_GETATTACHED = 0x50,
};

class RasterQueue : public D3dModeTest {
protected:
    void SetUp() override {
        D3dModeTest::SetUp();
        // Locking and device contexts, as the program installs them.
        lock_install();
        lock_class_ext(k_surf);
    }
    void TearDown() override {
        D3dModeTest::TearDown();
        lock_reset_for_tests();
    }
    // A pixel as the surface holds it now, without drawing what is queued.
    static uint32_t raw(uint32_t obj, int32_t x, int32_t y) {
        const surf_rec* r = dx_surf_peek(obj);
        return r ? gm_rd32(r->pixels + (uint32_t)y * r->pitch + (uint32_t)x * 4u) & 0xFFFFFFu : 0xBAD0BAD0u;
    }
    uint32_t surface(uint32_t colour) {
        uint32_t s = dx_create(dd, {.w = 64, .h = 64});
        dx_fill_all(s, colour);
        return s;
    }
    // The opaque quad over columns and rows 10 to 29 of `on` (the target
    // unless given), queued and not drawn yet.
    void queue_quad(uint32_t on = 0) {
        dx_fill_all(on ? on : target, BG);
        ASSERT_EQ(quad(10, 10, 30, 30, 0xFF000000u | QUAD), 0u);
        ASSERT_EQ(raw(on ? on : target, 20, 20), BG) << "the quad is queued";
    }
    uint32_t lock_px(uint32_t s, int32_t x, int32_t y) {
        uint32_t desc = kit_alloc(DD_DESC_SIZE);
        EXPECT_EQ(dx_call(s, SURF_LOCK, {0, desc, 0, 0}), DX_S_OK);
        const uint32_t v = gm_rd32(gm_rd32(desc + DESC_SURFACE) + (uint32_t)y * gm_rd32(desc + DESC_PITCH) + (uint32_t)x * 4u);
        EXPECT_EQ(dx_call(s, SURF_UNLOCK, {0}), DX_S_OK);
        return v & 0xFFFFFFu;
    }
};

// Calls that read the target: each sees the quad.
TEST_P(RasterQueue, CallsThatReadTheTargetSeeWhatIsQueued) {
    uint32_t copy = surface(OTHER);
    struct row { const char* call; std::function<uint32_t()> seen; } rows[] = {
        {"Lock", [&] {
             uint32_t desc = kit_alloc(DD_DESC_SIZE);
             EXPECT_EQ(dx_call(target, SURF_LOCK, {0, desc, 0, 0}), DX_S_OK);
             // Read through the locked pointer, as the game does.
             const uint32_t v = gm_rd32(gm_rd32(desc + DESC_SURFACE) + 20 * gm_rd32(desc + DESC_PITCH) + 80) & 0xFFFFFFu;
             dx_call(target, SURF_UNLOCK, {0});
             return v;
         }},
        {"GetDC", [&] {
             uint32_t res = dx_result();
             EXPECT_EQ(dx_call(target, SURF_GETDC, {res}), DX_S_OK);
             const uint32_t v = raw(target, 20, 20);  // the pixels the DC lends
             dx_call(target, SURF_RELEASEDC, {gm_rd32(res)});
             return v;
         }},
        {"Blt from it", [&] {
             uint32_t res = dx_result();
             dx_call(copy, SURF_BLT, {0, target, 0, 0, res});
             EXPECT_EQ(gm_rd32(res), DX_S_OK);
             return raw(copy, 20, 20);
         }},
        {"BltFx from it", [&] {
             uint32_t res = dx_result();
             dx_call(copy, SURF_BLTFX, {0, target, 0, 0, 0, res});
             EXPECT_EQ(gm_rd32(res), DX_S_OK);
             return raw(copy, 20, 20);
         }},
        {"EndScene", [&] {
             EXPECT_EQ(dev_call(DEV_STUB40, {}), DX_S_OK);
             return raw(target, 20, 20);
         }},
        {"BeginScene", [&] {
             EXPECT_EQ(dev_call(DEV_STUB18, {}), DX_S_OK);
             return raw(target, 20, 20);
         }},
        {"SetRenderTarget", [&] {
             EXPECT_EQ(dev_call(DEV_SETRENDERTARGET, {copy}), DX_S_OK);
             const uint32_t v = raw(target, 20, 20);
             dev_call(DEV_SETRENDERTARGET, {target});
             return v;
         }},
        {"GetSurfaceDesc", [&] {
             dx_call(target, 0xA0, {kit_alloc(DD_DESC_SIZE)});
             return raw(target, 20, 20);
         }},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.call);
        dx_fill_all(copy, OTHER);
        queue_quad();
        EXPECT_EQ(r.seen(), QUAD);
    }
}

// Calls that write the target: the quad lies under what they write, not
// over it. Fills and Clear draw the queue and write at once; copies onto the
// render target from another surface (same size or stretched) wait in the
// queue behind the quad, and the Lock that reads the result draws them in
// their order.
TEST_P(RasterQueue, CallsThatWriteTheTargetComeAfterWhatIsQueued) {
    uint32_t src = surface(OTHER);
    struct row { const char* call; std::function<void()> write; uint32_t centre; bool queued; } rows[] = {
        {"BltColorFill", [&] {
             uint32_t res = dx_result();
             dx_call(target, SURF_BLTCOLORFILL, {dx_rect(15, 15, 25, 25), OTHER, res});
             EXPECT_EQ(gm_rd32(res), DX_S_OK);
         }, OTHER, false},
        {"Clear", [&] {
             EXPECT_EQ(dev_call(DEV_CLEAR, {0, 0, D3DCLEAR_TARGET, 0xFF0000FFu, 0, 0}), DX_S_OK);
         }, 0x0000FFu, false},
        {"BltFast onto it", [&] {
             uint32_t res = dx_result();
             dx_call(target, SURF_BLTFAST, {15, 15, src, dx_rect(0, 0, 10, 10), 0, res});
             EXPECT_EQ(gm_rd32(res), DX_S_OK);
         }, OTHER, true},
        {"Blt onto it", [&] {
             uint32_t res = dx_result();
             dx_call(target, SURF_BLT, {dx_rect(15, 15, 25, 25), src, dx_rect(0, 0, 10, 10), 0, res});
             EXPECT_EQ(gm_rd32(res), DX_S_OK);
         }, OTHER, true},
        {"stretching Blt onto it", [&] {
             uint32_t res = dx_result();
             dx_call(target, SURF_BLT, {dx_rect(15, 15, 25, 25), src, 0, 0, res});
             EXPECT_EQ(gm_rd32(res), DX_S_OK);
         }, OTHER, true},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.call);
        queue_quad();
        const int changes = dx_surf_peek(target)->changes;
        r.write();
        EXPECT_GT(dx_surf_peek(target)->changes, changes);
        EXPECT_EQ(raw(target, 20, 20), r.queued ? BG : r.centre) << (r.queued ? "queued behind the quad" : "written now");
        const bool clear = r.centre == 0x0000FFu;
        EXPECT_EQ(lock_px(target, 20, 20), r.centre) << "written after the quad";
        EXPECT_EQ(lock_px(target, 12, 12), clear ? 0x0000FFu : QUAD) << "the quad around it";
        EXPECT_EQ(lock_px(target, 40, 40), clear ? 0x0000FFu : BG);
    }
}

// A copy onto a surface that is not the render target is done at once,
// after the queue: here from the target, whose quad it copies.
TEST_P(RasterQueue, CopiesElsewhereAreDoneAtOnce) {
    uint32_t other = surface(BG);
    queue_quad();
    uint32_t res = dx_result();
    dx_call(other, SURF_BLTFAST, {0, 0, target, 0, 0, res});
    EXPECT_EQ(gm_rd32(res), DX_S_OK);
    EXPECT_EQ(raw(other, 20, 20), QUAD);
    EXPECT_EQ(raw(target, 20, 20), QUAD);
}

// The page flip and a copy onto the primary present the back buffer with the quad in it.
TEST_P(RasterQueue, PresentationShowsWhatIsQueued) {
    dx_surf_req q;
    q.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    q.backbuffers = 1;
    uint32_t primary = dx_create(dd, q), res = dx_result();
    ASSERT_EQ(dx_call(primary, SURF_GETATTACHED, {kit_alloc(16), res}), DX_S_OK);
    uint32_t back = gm_rd32(res);
    ASSERT_EQ(dev_call(DEV_SETRENDERTARGET, {back}), DX_S_OK);
    auto shown = [](int x, int y) {
        const uint8_t* p = &g_dx_frames.rgba[((size_t)y * (size_t)g_dx_frames.w + (size_t)x) * 4];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    };
    struct row { const char* call; std::function<void()> present; } rows[] = {
        {"Flip", [&] { EXPECT_EQ(dx_call(primary, SURF_FLIP, {0, 0}), DX_S_OK); }},
        {"BltFast onto the primary", [&] { dx_call(primary, SURF_BLTFAST, {0, 0, back, 0, 0, dx_result()}); }},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.call);
        queue_quad(back);
        const int frames = g_dx_frames.count;
        r.present();
        ASSERT_EQ(g_dx_frames.count, frames + 1);
        EXPECT_EQ(shown(20, 20), QUAD);
        EXPECT_EQ(shown(40, 40), BG);
    }
}

// A texture whose surface changes (a blit onto it), or whose texels are
// made anew for another use of its colour key (the same buffer), or that
// is freed: the quads queued before sample what it was when they were drawn.
TEST_P(RasterQueue, QueuedQuadsKeepTheTextureTheyWereDrawnWith) {
    // Left half the key colour, right half OTHER.
    uint32_t tex = dx_create(dd, {.w = 8, .h = 8, .key = 1, .key_value = 0x00FF00FFu});
    auto paint = [&] {
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) dx_set_px(tex, x, y, x < 4 ? 0x00FF00FFu : OTHER);
    };
    paint();
    ASSERT_EQ(set_tex(tex), DX_S_OK);

    // Changed by a colour fill between two quads.
    dx_fill_all(target, BG);
    ASSERT_EQ(quad(0, 0, 16, 16, 0xFFFFFFFFu), 0u);
    uint32_t res = dx_result();
    dx_call(tex, SURF_BLTCOLORFILL, {0, QUAD, res});
    ASSERT_EQ(quad(32, 0, 48, 16, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(lock_px(target, 12, 4), OTHER) << "the first quad samples the texture before the fill";
    EXPECT_EQ(lock_px(target, 44, 4), QUAD) << "the second one after it";

    // The colour key tested, then not: the same texture is converted again, keyed and then plain.
    paint();
    dx_fill_all(target, BG);
    rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
    ASSERT_EQ(quad(0, 20, 16, 36, 0xFFFFFFFFu), 0u);
    rs(D3DRENDERSTATE_COLORKEYENABLE, 0);
    ASSERT_EQ(quad(32, 20, 48, 36, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(lock_px(target, 2, 24), BG) << "keyed texels of the first quad are left out";
    EXPECT_EQ(lock_px(target, 12, 24), OTHER);
    EXPECT_EQ(lock_px(target, 34, 24), 0xFF00FFu) << "the second quad draws the key colour";

    // Freed while a quad that samples it is queued.
    dx_fill_all(target, BG);
    ASSERT_EQ(quad(0, 40, 16, 56, 0xFFFFFFFFu), 0u);
    ASSERT_EQ(raw(target, 12, 44), BG);
    EXPECT_EQ(dx_call(tex, 0x08, {}), 0u) << "the last reference: the surface is freed";
    EXPECT_EQ(raw(target, 12, 44), OTHER) << "drawn before its texels were freed";
}

// A target freed while drawing into it is queued: the drawing is done
// before its pixels are given back, so the surface made next in the same
// place starts empty.
TEST_P(RasterQueue, FreeingTheTargetDrawsWhatIsQueuedFirst) {
    const uint32_t pixels = dx_surf_peek(target)->pixels;
    queue_quad();
    EXPECT_EQ(dx_call(target, 0x08, {}), 0u);
    uint32_t next = dx_create(dd, {.w = tw, .h = th});
    ASSERT_EQ(dx_surf_peek(next)->pixels, pixels) << "the freed block is used again";
    EXPECT_EQ(lock_px(next, 20, 20), 0u);
    EXPECT_EQ(lock_px(next, 40, 40), 0u);
}

// More calls, triangles and copies than the queue holds, overlapping and
// blended in their order: drawn in pieces as it fills, every byte as if
// every call had drawn at once.
TEST_P(RasterQueue, AFullQueueIsDrawnAndFilledAgain) {
    // A keyed 6x6 sprite: a ring of one colour around the key.
    uint32_t sprite = dx_create(dd, {.w = 6, .h = 6, .key = 1, .key_value = 0x00FF00FFu});
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) dx_set_px(sprite, x, y, x % 5 && y % 5 ? 0x00FF00FFu : 0x00E0C0A0u);
    auto frame = [&]() -> std::vector<uint8_t> {
        dx_fill_all(target, BG);
        rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        for (int i = 0; i < 3000; i++) {
            rs(D3DRENDERSTATE_DESTBLEND, i % 3 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
            const float x = (float)(i * 7 % 60), y = (float)(i * 13 % 60);
            EXPECT_EQ(quad(x, y, x + 3.5f, y + 4.25f, 0x40000000u | (uint32_t)i * 0x010305u), 0u);
            if (i % 2 == 0) {
                uint32_t res = dx_result();
                dx_call(target, SURF_BLTFAST, {(uint32_t)(i * 11 % 58), (uint32_t)(i * 5 % 58), sprite, 0,
                                               DDBLTFAST_SRCCOLORKEY, res});
                EXPECT_EQ(gm_rd32(res), DX_S_OK);
                if (flush_each_draw) raster_flush();
            }
        }
        std::vector<uint8_t> out(64 * 64 * 4);
        gmem_read(out.data(), dx_rec(target)->pixels, out.size(), "test");
        return out;
    };
    flush_each_draw = true;
    const std::vector<uint8_t> want = frame();
    flush_each_draw = false;
    const int flushes = g_raster_flushes;
    const std::vector<uint8_t> got = frame();
    EXPECT_GE(g_raster_flushes - flushes, 2) << "drawn when full, and at the end";
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(got[i], want[i]) << "byte " << i;
}

D3D_IN_BOTH_MODES(RasterQueue);

}  // namespace
