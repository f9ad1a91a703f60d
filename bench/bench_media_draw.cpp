// Cost of the frame drawing procedures on the emulated DirectX: the cached
// quad draw (quad off the target, so the rasteriser does no pixel work), a
// 32x32 sprite at a point by quad next to the same quad drawn directly with
// DrawPrimitive, the same sprite by keyed blit, the rotated whole-quad
// rebuild, and one screen shake (an 800x550 self-copy of the back buffer).
// Counters: us_per_1000 (microseconds of one core per 1000 calls).
#include <benchmark/benchmark.h>
#include <cmath>
#include "kit/gameimg.h"
#include "kit/dx7_kit.h"
#include "kit/vbimage.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "vbrt/forms.h"

namespace {

uint32_t g_me, g_dev, g_back, g_sprite, g_index_var, g_false, g_true;

uint32_t call(uint32_t target, std::initializer_list<uint32_t> args) {
    uint32_t esp0 = g_cpu.esp;
    const uint32_t* a = args.begin();
    for (size_t i = args.size(); i-- > 0;) gk_push(&g_cpu, a[i]);
    gk_push(&g_cpu, GM_FAKE_RET);
    dispatch_call(&g_cpu, target);
    g_cpu.esp = esp0;
    return g_cpu.eax;
}
uint32_t slot(uint32_t off) { return gm_rd32(gm_rd32(g_me) + off); }
uint32_t f2u(float f) { uint32_t u; memcpy(&u, &f, 4); return u; }

// The angle lookups of another subsystem: a table of whole degrees.
float g_sin[360], g_cos[360];
void lookup(guest_cpu* cpu, const float* t) {
    int32_t a = ARGI(1) % 360;
    if (a < 0) a += 360;
    gm_wrf(ARG(2), t[a]);
    RET(3, 0);
}
void sin_lookup(guest_cpu* cpu) { lookup(cpu, g_sin); }
void cos_lookup(guest_cpu* cpu) { lookup(cpu, g_cos); }

void setup() {
    dx7_reset_for_tests();
    d3d_reset_for_tests();
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaNew2", "__vbaAryLock",
                          "__vbaAryUnlock", "__vbaOnError", "#593"})
        gi_import(n);
    g_me = gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    gm_wr32(g_me + me::StaticBlock, kit_alloc(0x680));
    for (int i = 0; i < 360; i++) {
        g_sin[i] = (float)std::sin(i * M_PI / 180);
        g_cos[i] = (float)std::cos(i * M_PI / 180);
    }
    dispatch_register_guest(0x4E9DF0, sin_lookup);
    dispatch_register_guest(0x4E9D50, cos_lookup);
    gi_lit_r4(lit::ColourScale, 255.0f);
    gi_lit_r8(lit::ColourBias, 2147483648.0);
    gi_lit_r8(lit::PivotDivisor, 2.0);
    gi_lit_r4(lit::ShakeStrong, 12.0f);
    gi_lit_r4(lit::ShakeWeak, 6.0f);
    uint32_t dx = dx7_create();
    gm_wr32(gd::DirectXObject, dx);
    uint32_t res = dx_result();
    dx_call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, dd);
    d3d_install();
    dx_call(dd, 0x38, {res});
    uint32_t d3d = gm_rd32(res);
    g_back = dx_create(dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE});
    dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), g_back, res});
    g_dev = gm_rd32(res);
    gm_wr32(gd::Direct3DDeviceObject, g_dev);
    gm_wr32(g_me + me::BackBuffer, g_back);
    gm_wr32(g_me + me::DestBlendFactor, 7);
    g_sprite = dx_create(dd, {.w = 32, .h = 32, .key = 1, .key_value = 0});
    dx_fill_all(g_sprite, 0x00C08040u);
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{1, 0}});
    gm_wr32(gd::SpriteDefHighest, 0);
    uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), 0);
    gm_wr32(e + rec::SpriteDefRecord::Surface, g_sprite);
    gm_wr16(e + rec::SpriteDefRecord::TexWidth, 32);
    gm_wr16(e + rec::SpriteDefRecord::TexHeight, 32);
    gm_wr32(e + (rec::SpriteDefRecord::SrcRect + rec::RectRecord::Right), 32);
    gm_wr32(e + (rec::SpriteDefRecord::SrcRect + rec::RectRecord::Bottom), 32);
    g_index_var = kit_var(0);
    g_false = kit_var(0);
    g_true = kit_var(0xFFFF);
    uint32_t one = kit_var(f2u(1.0f)), half = kit_var(f2u(0.5f));
    uint32_t src = e + rec::SpriteDefRecord::SrcRect;
    call(slot(f1::g_005065F0), {g_me, 0, src, src, one, one, one, half, 0});   // blended: alpha one half
    g_cpu.esp = GM_STACK_TOP;
}


// 1000 cached draws of a quad outside the target: the state cache and the call path alone.
void BM_CachedQuadDrawOffTarget(benchmark::State& st) {
    setup();
    call(slot(f1::g_00506EA0), {g_me});
    call(slot(f1::g_005060E0), {g_me, g_index_var, f2u(2000.0f), f2u(2000.0f)});
    call(slot(f1::g_005072D0), {g_me, 0, g_false});
    uint32_t draw = slot(f1::g_005072D0);
    for (auto _ : st) call(draw, {g_me, 0, g_false});
    call(slot(f1::g_005071C0), {g_me});
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_CachedQuadDrawOffTarget)->Unit(benchmark::kNanosecond);

// A 32x32 point-filtered, blended sprite at a point by quad (two Form1 calls, then DrawPrimitive).
void BM_SpriteAtPointByQuad(benchmark::State& st) {
    setup();
    call(slot(f1::g_00506EA0), {g_me});
    uint32_t at = slot(f1::g_004D1190);
    int i = 0;
    for (auto _ : st) {
        call(at, {g_me, g_index_var, (uint32_t)(100 + (i & 255)), 200, g_true});
        i++;
    }
    call(slot(f1::g_005071C0), {g_me});
}
BENCHMARK(BM_SpriteAtPointByQuad)->Unit(benchmark::kNanosecond);

// The same quad drawn directly with DrawPrimitive: the reference for the one above.
void BM_SameQuadByDrawPrimitive(benchmark::State& st) {
    setup();
    call(slot(f1::g_00506EA0), {g_me});
    call(slot(f1::g_005072D0), {g_me, 0, g_false});   // texture and states as the game leaves them
    uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), 0);
    uint32_t prim = gm_rd32(gm_rd32(g_dev) + DEV_DRAWPRIMITIVE);
    int i = 0;
    for (auto _ : st) {
        // Moving the quad costs the game's placement too; here only the corners are rewritten in place.
        float x = (float)(100 + (i & 255));
        for (int k = 0; k < 4; k++) gm_wrf(e + 0x1C + 32u * (uint32_t)k, k < 2 ? x : x + 32);
        call(prim, {g_dev, 5, 452, e + 0x1C, 4, 0});
        i++;
    }
    call(slot(f1::g_005071C0), {g_me});
}
BENCHMARK(BM_SameQuadByDrawPrimitive)->Unit(benchmark::kNanosecond);

// The same sprite by colour-keyed blit.
void BM_SpriteAtPointByBlit(benchmark::State& st) {
    setup();
    uint32_t at = slot(f1::g_004D1190);
    int i = 0;
    for (auto _ : st) {
        call(at, {g_me, g_index_var, (uint32_t)(100 + (i & 255)), 200, g_false});
        i++;
    }
}
BENCHMARK(BM_SpriteAtPointByBlit)->Unit(benchmark::kNanosecond);

// The whole quad rebuilt with a rotation of 30 degrees (16 lookups, 4 vertex fills).
void BM_WholeQuadRotated(benchmark::State& st) {
    setup();
    uint32_t src = kit_alloc(16), dst = kit_alloc(16), one = kit_var(f2u(1.0f));
    gm_wr32(src + 8, 32);
    gm_wr32(src + 12, 32);
    gm_wr32(dst, 100);
    gm_wr32(dst + 4, 100);
    gm_wr32(dst + 8, 132);
    gm_wr32(dst + 12, 132);
    uint32_t whole = slot(f1::g_005065F0);
    for (auto _ : st) call(whole, {g_me, 0, src, dst, one, one, one, one, 30});
}
BENCHMARK(BM_WholeQuadRotated)->Unit(benchmark::kNanosecond);

// One strong screen shake: the rumble request and an 800x550 self-copy.
void BM_ScreenShake(benchmark::State& st) {
    setup();
    gm_wr16(g_me + me::DrawThisFrame, 0xFFFF);
    uint32_t shake = slot(f1::g_00529BC0);
    for (auto _ : st) {
        gm_wr32(g_me + me::HitTally, 60);
        call(shake, {g_me});
    }
}
BENCHMARK(BM_ScreenShake)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
