// The spark pool's costs against their frame budgets: the updates of both
// layers over 3002 live quad-mode sparks (budget 1 ms) and a scatter of
// 1500 sparks (budget 1 ms), with media procedures that do nothing.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace {

// setup() builds a form with an empty spark pool of two layers, its literals and do-nothing
// drawing slots; the benchmarks then set the pool's contents themselves. fill() makes both layers
// full for the update, while the scatter benchmark empties the pool before each pass. Both write
// the per-layer counters through counters() and check them after the loop, so that a run which did
// less work than intended is reported as an error.
enum : uint32_t { SPARKS = 0x004EDF80u, SCATTER = 0x004EDAE0u };
enum : int { LAST = 1500, LONG_LIFE = 30000 };

void noop6(guest_cpu* cpu) { RET(6, 0); }
void noop3(guest_cpu* cpu) { RET(3, 0); }

uint32_t setup() {
    gi_machine();
    gi_imports_std();
    gi_import("#593");
    uint32_t me = gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    gm_wr32(me + me::StaticBlock, kit_alloc(0x600));
    // Two layers of 1501 slots, indices 0 to 1500, make the 3002 records of 48 bytes that the
    // loops below walk as one flat run.
    gi_fixed_array(me + me::Sparks, 48, {{2, 0}, {1501, 0}});
    gi_fixed_array(me + me::SparkFree, 4, {{2, 0}});
    gi_fixed_array(me + me::SparkUsed, 4, {{2, 0}});
    // A stub has to remove as many arguments as the method it replaces, or the guest returns with
    // a wrong stack pointer.
    gi_form1_slot(f1::g_00506270, dispatch_register_host("bench corners", noop6));
    gi_form1_slot(f1::g_005064E0, dispatch_register_host("bench colour", noop6));
    gi_form1_slot(f1::g_005072D0, dispatch_register_host("bench draw", noop3));
    const struct { uint32_t addr; float v; } singles[] = {
        {0x402714, 255.0f}, {0x402718, 64.0f}, {0x402528, 12.0f}, {0x401748, 8.0f}, {0x401414, 128.0f},
        {0x401738, 2.0f}, {0x4024B0, 6.0f}, {0x401400, 0.0f},
    };
    for (auto& s : singles) gi_lit_r4(s.addr, s.v);
    gi_lit_r8(0x4013F0, 1.5);
    gi_lit_r8(0x402790, 0.5);
    gi_lit_r8(0x4016B0, 800.0);
    gi_lit_r8(0x401758, 600.0);
    const int32_t colours[6] = {2048, 8, 32, 4, 1, 8};
    for (int k = 0; k < 6; k++) gm_wr32(me + me::RedMultiplier + 4u * (uint32_t)k, (uint32_t)colours[k]);
    gm_wr16(gd::SparksEnabled, 0xFFFF);
    gm_wr16(me + me::SparksOn, 0xFFFF);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    return me;
}

void counters(uint32_t me, int k, int32_t first_free, int32_t used) {
    // The form field holds the address of the array's data, hence the read before indexing by
    // layer.
    gm_wr32(gm_rd32(me + me::SparkFree) + 4u * (uint32_t)k, (uint32_t)first_free);
    gm_wr32(gm_rd32(me + me::SparkUsed) + 4u * (uint32_t)k, (uint32_t)used);
}

void call(uint32_t target, std::initializer_list<uint32_t> args) {
    g_cpu.esp = GM_STACK_TOP;
    gk_call(&g_cpu, target, args);
}

// Both layers full of visible, long-lived quad sparks.
void fill(uint32_t me) {
    uint32_t d = gm_rd32(me + me::Sparks);
    for (uint32_t n = 0; n < 3002; n++) {
        uint32_t r = d + 48 * n;
        gm_wrf(r + 0x00, (float)(n % 700));
        gm_wrf(r + 0x04, (float)(n % 500));
        gm_wrf(r + 0x08, 0.0f);
        gm_wrf(r + 0x0C, 0.0f);
        gm_wr32(r + 0x24, 2);
        // 30000 still fits a signed 16-bit field, whose top is 32767.
        gm_wr16(r + 0x28, LONG_LIFE);
        gm_wr16(r + 0x2A, LONG_LIFE);
        gm_wr16(r + 0x2C, 0xFFFF);
    }
    // A full layer has 1500 as its highest used index and 1501, one past the last slot, as its
    // first free one.
    for (int k = 0; k < 2; k++) counters(me, k, LAST + 1, LAST);
}

void BM_SparkUpdatesBothLayersFull(benchmark::State& st) {
    uint32_t me = setup();
    fill(me);
    uint32_t layer0 = kit_var(0), layer1 = kit_var(1);
    int frames = 0;
    for (auto _ : st) {
        // The refill comes on the 29990th pass, before one fill has seen 30000 updates, so that
        // lifetimes do not run out; it is kept off the clock.
        if (++frames == LONG_LIFE - 10) {
            st.PauseTiming();
            fill(me);
            frames = 0;
            st.ResumeTiming();
        }
        call(SPARKS, {me, layer0});
        call(SPARKS, {me, layer1});
    }
    if (gm_rdi32(gm_rd32(me + me::SparkUsed)) != LAST) st.SkipWithError("sparks were freed");
    st.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_SparkUpdatesBothLayersFull)->Unit(benchmark::kMillisecond);

void BM_ScatterOf1500(benchmark::State& st) {
    uint32_t me = setup();
    uint32_t d = gm_rd32(me + me::Sparks);
    uint32_t layer = kit_var(0), x2 = kit_var(800), y2 = kit_var(550), cold = kit_var(0);
    for (auto _ : st) {
        st.PauseTiming();
        for (uint32_t n = 0; n < 3002; n++) gm_wr16(d + 48 * n + 0x2C, 0);
        // An empty layer: slot 0 is the first free one and -1 means that no index is used. After
        // 1500 sparks the highest index is therefore 1499.
        counters(me, 0, 0, -1);
        st.ResumeTiming();
        call(SCATTER, {me, layer, 1500, 0, 0, x2, y2, cold});
    }
    if (gm_rdi32(gm_rd32(me + me::SparkUsed)) != 1499) st.SkipWithError("the scatter did not place 1500 sparks");
    st.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_ScatterOf1500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
