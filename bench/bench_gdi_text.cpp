// GDI text throughput: glyphs per second drawn by TextOutA into an 800x600
// XRGB8888 surface DC, opaque and transparent over a colour-keyed surface.
#include <benchmark/benchmark.h>
#include <cstring>
#include "kit/gdi_kit.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "platform/translate.h"

namespace {

// Values that the timed loop hands to guest calls: the DC from gk_getdc, the string as put down by
// gk_bytes, its length without the terminating zero, and the callable address registered for
// TextOutA.
struct Scene {
    uint32_t dc = 0, text = 0, len = 0, thunk = 0;
};

Scene setup(int transparent) {
    kit_machine();
    dx7_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_text_use_fonts(k_gk_sans, k_gk_mono);
    g_port_lang = LANG_EN;
    lock_install();
    uint32_t dx = dx7_create(), res = dx_result();
    dx_call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    dx_surf_req q{800, 600, DDSCAPS_OFFSCREENPLAIN};
    // Only the transparent run gives its surface a colour key.
    q.key = transparent;
    uint32_t s = dx_create(dd, q);
    Scene sc;
    sc.dc = gk_getdc(s);
    // In CreateFontA a negative height asks for character height rather than cell height, here 18
    // pixels; 400 is normal weight.
    gk_call(g_SelectObject, {sc.dc, gk_call(g_CreateFontA, {(uint32_t)-18, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            gk_bytes("Arial")})});
    // Mode 1 is TRANSPARENT. A fresh DC starts out OPAQUE, so the other run needs no call.
    if (transparent) gk_call(g_SetBkMode, {sc.dc, 1});
    const char* t = "Stage 3 - Score 0012345 - Lives 3 - Shield 87%";
    sc.text = gk_bytes(t);
    sc.len = (uint32_t)strlen(t);
    sc.thunk = dispatch_register_host("TextOutA", g_TextOutA);
    return sc;
}

void run(benchmark::State& state, int transparent) {
    Scene sc = setup(transparent);
    uint32_t y = 0;
    for (auto _ : state) {
        kit_call(sc.thunk, {sc.dc, 10, y, sc.text, sc.len});
        // Steps through 28 rows, y = 0, 20, ... 540, then 560 % 560 returns to 0, which keeps each
        // line inside the 600-pixel height.
        y = (y + 20) % 560;
    }
    state.SetItemsProcessed((int64_t)state.iterations() * sc.len);
    state.SetLabel("items = glyphs");
}

void BM_GdiTextOpaque(benchmark::State& state) { run(state, 0); }
void BM_GdiTextTransparentKeyed(benchmark::State& state) { run(state, 1); }

BENCHMARK(BM_GdiTextOpaque);
BENCHMARK(BM_GdiTextTransparentKeyed);

}  // namespace

BENCHMARK_MAIN();
