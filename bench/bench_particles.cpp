// The particle pool's costs against their frame budgets: one update of a full
// pool of glows (budget 1 ms) and one explosion burst that fills the pool
// (budget 2 ms), with media procedures that do nothing.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace {

// Times two guest procedures of the particle pool, called by address on an emulated machine that
// setup() rebuilds each time a benchmark function is entered. setup() makes the pool arrays, puts
// returning doubles in four of the form's slots and writes the literals the procedures read; the
// benchmark then shapes the pool and goes through call(). The frame benchmark fills the pool once
// before its loop, while the burst benchmark empties it again before each iteration.
enum : uint32_t { FRAME = 0x004EB7E0u, BURST = 0x004EABE0u };

void noop6(guest_cpu* cpu) { RET(6, 0); }
void noop3(guest_cpu* cpu) { RET(3, 0); }
void noop4(guest_cpu* cpu) { RET(4, 0); }

uint32_t setup() {
    gi_machine();
    gi_imports_std();
    gi_import("#593");
    uint32_t me = gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    gm_wr32(me + me::StaticBlock, kit_alloc(0x600));
    // Records are 60 bytes with indices 0 to 4000, the bounds that both benchmarks rely on when
    // they step through the data by 60 * i.
    gi_fixed_array(me + me::Particles, 60, {{4001, 0}});
    gi_fixed_array(me + me::Drifters, 20, {{201, 0}});
    gm_wr32(me + me::ParticleHighestUsed, 0xFFFFFFFFu);
    gm_wr32(me + me::DrifterHighestUsed, 0xFFFFFFFFu);
    gi_form1_slot(f1::g_00506270, dispatch_register_host("bench corners", noop6));
    gi_form1_slot(f1::g_005064E0, dispatch_register_host("bench colour", noop6));
    gi_form1_slot(f1::g_005072D0, dispatch_register_host("bench draw", noop3));
    gi_form1_slot(f1::g_0050F670, dispatch_register_host("bench puff", noop4));
    gi_lit_r4(0x401738, 2.0f);
    gi_lit_r8(0x402770, 0.5);
    gi_lit_r8(0x4024C0, 32.0);
    gi_lit_r4(0x40171C, 8.0f);
    gi_lit_r4(0x4024B4, 4.0f);
    gi_lit_r8(0x402648, 0.5);
    gi_lit_r4(0x4024B0, 6.0f);
    gi_lit_r4(0x4016D0, 1.0f);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    return me;
}

void call(uint32_t target, std::initializer_list<uint32_t> args) {
    // Each call starts at the same guest stack depth, whatever the previous one left behind.
    g_cpu.esp = GM_STACK_TOP;
    gk_call(&g_cpu, target, args);
}

void BM_ParticleFrameFullPoolOfGlows(benchmark::State& st) {
    uint32_t me = setup();
    uint32_t d = gm_rd32(me + me::Particles);
    for (uint32_t i = 0; i <= 4000; i++) {
        uint32_t r = d + 60 * i;
        // The remainders spread the glows over the 800 x 600 screen; record 4000 lands at x 0, y
        // 400.
        gm_wrf(r + 0x00, (float)(i % 800));
        gm_wrf(r + 0x04, (float)(i % 600));
        gm_wrf(r + 0x08, 0.0f);
        gm_wr32(r + 0x20, 16);
        gm_wr32(r + 0x28, 1000000000);
        gm_wr32(r + 0x2C, 1000000000);
        gm_wr16(r + 0x30, 0xFFFF);
        gm_wr32(r + 0x34, 2);
    }
    // Index 4000 is the last record, so a first free index of 4001 lies past the end and leaves no
    // room.
    gm_wr32(me + me::ParticleHighestUsed, 4000);
    gm_wr32(me + me::ParticleFirstFree, 4001);
    for (auto _ : st) call(FRAME, {me});
    st.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_ParticleFrameFullPoolOfGlows)->Unit(benchmark::kMillisecond);

void BM_BurstFillingThePool(benchmark::State& st) {
    uint32_t me = setup();
    gm_wr32(me + me::StageEventValue, 1);
    uint32_t rect = kit_alloc(16);
    gm_wrf(rect, 0.0f);
    gm_wrf(rect + 4, 0.0f);
    gm_wrf(rect + 8, 800.0f);
    gm_wrf(rect + 12, 600.0f);
    uint32_t d = gm_rd32(me + me::Particles);
    for (auto _ : st) {
        // Emptying 4001 records must stay outside the timing, and without it the next burst would
        // meet a full pool.
        st.PauseTiming();
        for (uint32_t i = 0; i <= 4000; i++) gm_wr16(d + 60 * i + 0x30, 0);
        gm_wr32(me + me::ParticleHighestUsed, 0xFFFFFFFFu);
        gm_wr32(me + me::ParticleFirstFree, 0);
        st.ResumeTiming();
        // The burst takes the four edges by address, not by value.
        call(BURST, {me, rect, rect + 4, rect + 8, rect + 12});
    }
    if (gm_rdi32(me + me::ParticleHighestUsed) != 4000) st.SkipWithError("the burst did not fill the pool");
    st.counters["budget_ms"] = 2.0;
}
BENCHMARK(BM_BurstFillingThePool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
