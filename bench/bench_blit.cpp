// Blit throughput on 800x600 XRGB8888 surfaces, called through the guest
// vtable as the game calls them: a plain copy, a colour-keyed copy (about half
// the source pixels keyed), a 2x stretch and a colour fill, each in bytes of
// destination per second. A memcpy of the same bytes between the same two
// pixel blocks runs first; every blit reports its rate as a share of it
// ("of_memcpy"). Goals: plain >= 0.5, keyed >= 0.25.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include "kit/kit.h"
#include "dx7/blit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include "vbrt/vbc.h"

namespace {

const int W = 800, H = 600;
const uint64_t BYTES = (uint64_t)W * H * 4;
double g_memcpy_rate;  // bytes per second of the memcpy run

struct bench_world { uint32_t dd, src, dst, half, res, rect; };

uint32_t call(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> args) {
    std::vector<uint32_t> v{obj};
    v.insert(v.end(), args.begin(), args.end());
    g_cpu.esp = GM_STACK_TOP;
    return kit_call_v(gm_rd32(gm_rd32(obj) + off), v);
}

uint32_t make_surface(uint32_t dd, int w, int h) {
    uint32_t d = gheap_alloc(DD_DESC_SIZE), res = gheap_alloc(4);
    gm_wr32(d + DESC_FLAGS, DDSD_WIDTH | DDSD_HEIGHT);
    gm_wr32(d + DESC_WIDTH, (uint32_t)w);
    gm_wr32(d + DESC_HEIGHT, (uint32_t)h);
    call(dd, 0x1C, {d, res});
    return gm_rd32(res);
}

const bench_world& world() {
    static bench_world w;
    static bool made = false;
    if (made) return w;
    kit_machine_reset();
    dx7_reset_for_tests();
    uint32_t dx = dx7_create();
    w.res = gheap_alloc(4);
    call(dx, 0x10, {0, w.res});
    w.dd = gm_rd32(w.res);
    w.src = make_surface(w.dd, W, H);
    w.dst = make_surface(w.dd, W, H);
    w.half = make_surface(w.dd, W / 2, H / 2);
    w.rect = gheap_alloc(16);
    gm_wr32(w.rect + 8, W);
    gm_wr32(w.rect + 12, H);
    // Sprite-like source: runs of keyed (0x00FF00FF) and opaque pixels.
    surf_rec* s = dx_surf(w.src);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            gm_wr32(s->pixels + (uint32_t)y * s->pitch + 4u * x, ((x / 7 + y / 5) & 1) ? 0x00FF00FFu : 0x00102030u + x);
    uint32_t key = gheap_alloc(8);
    gm_wr32(key, 0x00FF00FF);
    call(w.src, 0xBC, {DDCKEY_SRCBLT, key});
    made = true;
    return w;
}

void report(benchmark::State& st) {
    st.SetBytesProcessed((int64_t)(st.iterations() * BYTES));
}

void BM_Memcpy(benchmark::State& st) {
    const bench_world& w = world();
    surf_rec* s = dx_surf(w.src);
    surf_rec* d = dx_surf(w.dst);
    const uint8_t* sp = gmem_range(s->pixels, BYTES, "bench");
    uint8_t* dp = gmem_range(d->pixels, BYTES, "bench");
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        memcpy(dp, sp, BYTES);
        benchmark::ClobberMemory();
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (secs > 0) g_memcpy_rate = (double)st.iterations() * (double)BYTES / secs;
    report(st);
}

void run_blit(benchmark::State& st, uint32_t off, std::initializer_list<uint32_t> args, uint32_t obj) {
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) call(obj, off, args);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (gm_rd32(world().res) != 0) st.SkipWithError("blit failed");
    report(st);
    if (secs > 0 && g_memcpy_rate > 0)
        st.counters["of_memcpy"] = (double)st.iterations() * (double)BYTES / secs / g_memcpy_rate;
}

void BM_BltPlain(benchmark::State& st) {
    const bench_world& w = world();
    run_blit(st, 0x18, {0, w.src, 0, 0, w.res}, w.dst);
}

void BM_BltKeyed(benchmark::State& st) {
    const bench_world& w = world();
    run_blit(st, 0x18, {0, w.src, 0, DDBLT_KEYSRC, w.res}, w.dst);
}

void BM_BltStretch2x(benchmark::State& st) {
    const bench_world& w = world();
    run_blit(st, 0x18, {w.rect, w.half, 0, 0, w.res}, w.dst);
}

void BM_ColorFill(benchmark::State& st) {
    const bench_world& w = world();
    run_blit(st, 0x1C, {0, 0x00336699, w.res}, w.dst);
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_BltPlain);
BENCHMARK(BM_BltKeyed);
BENCHMARK(BM_BltStretch2x);
BENCHMARK(BM_ColorFill);
BENCHMARK_MAIN();
