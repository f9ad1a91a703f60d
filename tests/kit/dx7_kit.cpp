/*
 * Gives tests a DirectX 7 object tree in guest memory and the means to call it, describe surfaces
 * and look at raw pixels. Calls go through the object's own vtable, with arguments and results
 * passed in guest memory blocks made here. Presented frames end up in one global log, which each
 * setup clears, while the pixel helpers bypass the calls and work straight from a surface's
 * record.
 */
#include "dx7_kit.h"
#include "kit/image_kit.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include <cstring>

dx_frame_log g_dx_frames;

static void dx_capture(const gfx_tex*, const void* rgba, int w, int h) {
    g_dx_frames.count++;
    g_dx_frames.w = w;
    g_dx_frames.h = h;
    const uint8_t* p = (const uint8_t*)rgba;
    // Copies the pixels so that the log still holds them after the call; rows are taken as packed,
    // so a 64 x 64 frame is 16384 bytes.
    g_dx_frames.rgba.assign(p, p + (size_t)w * (size_t)h * 4);
}

void DxTest::SetUp() {
    KitTest::SetUp();
    dx7_reset_for_tests();
    g_dx_frames = dx_frame_log{};
    dd_set_present_sink(dx_capture);
    dx = dx7_create();
    ASSERT_NE(dx, 0u);
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
    dd = gm_rd32(res);
    ASSERT_NE(dd, 0u);
}

void DxTest::TearDown() { dx7_reset_for_tests(); }

uint32_t dx_call(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> args, int* removed) {
    std::vector<uint32_t> v;
    v.push_back(obj);
    v.insert(v.end(), args.begin(), args.end());
    // The object's first word is its vtable address, and off counts bytes, so 0x1C picks the
    // eighth slot.
    uint32_t target = gm_rd32(gm_rd32(obj) + off);
    return kit_call_v(target, v, removed);
}

uint32_t dx_rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    uint32_t a = kit_alloc(16);
    gm_wr32(a, (uint32_t)l);
    gm_wr32(a + 4, (uint32_t)t);
    gm_wr32(a + 8, (uint32_t)r);
    gm_wr32(a + 12, (uint32_t)b);
    return a;
}

uint32_t dx_result() {
    uint32_t a = kit_alloc(4);
    // A non-zero preset lets a test tell a result that was never written from one set to 0.
    gm_wr32(a, 0xDEADBEEFu);
    return a;
}

uint32_t dx_desc(const dx_surf_req& q) {
    uint32_t d = kit_alloc(DD_DESC_SIZE);
    uint32_t flags = 0;
    // A zero field is left out along with its flag, so a test can ask for a surface with that part
    // unspecified.
    if (q.w) { flags |= DDSD_WIDTH; gm_wr32(d + DESC_WIDTH, (uint32_t)q.w); }
    if (q.h) { flags |= DDSD_HEIGHT; gm_wr32(d + DESC_HEIGHT, (uint32_t)q.h); }
    if (q.caps) { flags |= DDSD_CAPS; gm_wr32(d + DESC_CAPS, q.caps); }
    if (q.backbuffers) { flags |= DDSD_BACKBUFFERCOUNT; gm_wr32(d + DESC_BACKBUFFERS, q.backbuffers); }
    if (q.bits) {
        flags |= DDSD_PIXELFORMAT;
        uint32_t pf = d + DESC_PIXELFORMAT;
        gm_wr32(pf, 32);
        gm_wr32(pf + PF_FLAGS, DDPF_RGB | (q.alpha_flag ? DDPF_ALPHAPIXELS : 0u));
        gm_wr32(pf + PF_BITCOUNT, (uint32_t)q.bits);
        gm_wr32(pf + PF_RMASK, q.rm);
        gm_wr32(pf + PF_GMASK, q.gm);
        gm_wr32(pf + PF_BMASK, q.bm);
        gm_wr32(pf + PF_AMASK, q.am);
    }
    // Both ends of the key range get the same value, so exactly one colour is keyed.
    if (q.key) { flags |= DDSD_CKSRCBLT; gm_wr32(d + DESC_CKSRC_LO, q.key_value); gm_wr32(d + DESC_CKSRC_HI, q.key_value); }
    gm_wr32(d, 124);
    gm_wr32(d + DESC_FLAGS, flags);
    return d;
}

uint32_t dx_create(uint32_t ddraw, const dx_surf_req& q, uint32_t* hr) {
    uint32_t res = dx_result();
    // Replaces the preset, so a call that reports success without storing an object gives 0.
    gm_wr32(res, 0);
    int removed = 0;
    uint32_t st = dx_call(ddraw, 0x1C, {dx_desc(q), res}, &removed);
    EXPECT_EQ(removed, 12) << "CreateSurface removes 16 bytes";
    if (hr) *hr = st;
    return st == 0 ? gm_rd32(res) : 0;
}

surf_rec* dx_rec(uint32_t obj) { return dx_surf(obj); }

uint32_t dx_px(uint32_t obj, int32_t x, int32_t y) {
    surf_rec* r = dx_surf(obj);
    if (!r) return 0xBAD0BAD0u;
    // With a pitch of 128 and 2 bytes a pixel, (3, 2) lies 2 * 128 + 3 * 2 = 262 bytes in.
    uint32_t a = r->pixels + (uint32_t)y * r->pitch + (uint32_t)x * r->bypp;
    if (r->bypp == 4) return gm_rd32(a);
    if (r->bypp == 2) return gm_rd16(a);
    // Pixels of neither 4 nor 2 bytes are put together from three, lowest byte first.
    return gm_rd8(a) | (uint32_t)gm_rd8(a + 1) << 8 | (uint32_t)gm_rd8(a + 2) << 16;
}

void dx_set_px(uint32_t obj, int32_t x, int32_t y, uint32_t v) {
    surf_rec* r = dx_surf(obj);
    if (!r) return;
    uint32_t a = r->pixels + (uint32_t)y * r->pitch + (uint32_t)x * r->bypp;
    if (r->bypp == 4) gm_wr32(a, v);
    else if (r->bypp == 2) gm_wr16(a, (uint16_t)v);
    else { gm_wr8(a, (uint8_t)v); gm_wr8(a + 1, (uint8_t)(v >> 8)); gm_wr8(a + 2, (uint8_t)(v >> 16)); }
}

void dx_fill_all(uint32_t obj, uint32_t v) {
    surf_rec* r = dx_surf(obj);
    if (!r) return;
    for (int32_t y = 0; y < r->h; y++)
        for (int32_t x = 0; x < r->w; x++) dx_set_px(obj, x, y, v);
}

std::string dx_bmp24(int w, int h, uint32_t (*colour)(int, int)) { return kit_bmp24_of(w, h, colour); }
