/*
 * Gives each GDI test a clean emulation and a DirectDraw object of its own. SetUp clears the
 * shared tables, then chooses the fonts, the language and the frame sink, and only then creates dx
 * and obtains dd through it. The free functions reach host code by a vtable offset or a registered
 * thunk, so arguments and results travel as guest words. Presented frames end up in the shared
 * g_dx_frames log.
 */
#include "gdi_kit.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "dx7/present.h"
#include "platform/translate.h"
#include <cstring>

const char* const k_gk_sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const k_gk_mono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const char* const k_gk_fallback_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const k_gk_fallback_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

static void gk_capture(const gfx_tex*, const void* rgba, int w, int h) {
    g_dx_frames.count++;
    g_dx_frames.w = w;
    g_dx_frames.h = h;
    // The pixels are copied, four bytes each, so the log still holds the last frame after the sink
    // returns; only count adds up over frames.
    const uint8_t* p = (const uint8_t*)rgba;
    g_dx_frames.rgba.assign(p, p + (size_t)w * (size_t)h * 4);
}

// Runs before and after a test. It ends by passing null font paths, so SetUp must name its faces
// after this call.
static void gk_reset() {
    dx7_reset_for_tests();
    lock_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_draw_reset_for_tests();
    gdi_text_use_fonts(nullptr, nullptr);
}

void GdiTest::SetUp() {
    KitTest::SetUp();
    gk_reset();
    gdi_text_use_fonts(k_gk_sans, k_gk_mono);
    g_port_lang = LANG_EN;
    g_dx_frames = dx_frame_log{};
    dd_set_present_sink(gk_capture);
    lock_install();
    dx = dx7_create();
    ASSERT_NE(dx, 0u);
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
    dd = gm_rd32(res);
    ASSERT_NE(dd, 0u);
}

void GdiTest::TearDown() {
    gk_reset();
    g_port_lang = LANG_PT;
}

uint32_t gk_call(host_fn fn, std::initializer_list<uint32_t> args, int* removed) {
    uint32_t t = dispatch_register_host("gdi test", fn);
    return kit_call(t, args, removed);
}

uint32_t gk_bytes(const char* text) {
    size_t n = strlen(text);
    uint32_t a = kit_alloc((uint32_t)n + 1);
    gmem_write(a, text, n, "gk_bytes");
    return a;
}

uint32_t gk_getdc(uint32_t surf, uint32_t* status) {
    uint32_t res = dx_result();
    uint32_t st = dx_call(surf, 0x68, {res});
    if (status) *status = st;
    return st == 0 ? gm_rd32(res) : 0;
}

uint32_t gk_releasedc(uint32_t surf, uint32_t dc) { return dx_call(surf, 0xB0, {dc}); }

// Pixel (x, y) lands at index y * w + x; a surface without a record gives an empty vector.
std::vector<uint32_t> gk_pixels(uint32_t surf) {
    std::vector<uint32_t> v;
    surf_rec* r = dx_rec(surf);
    if (!r) return v;
    for (int32_t y = 0; y < r->h; y++)
        for (int32_t x = 0; x < r->w; x++) v.push_back(dx_px(surf, x, y));
    return v;
}
