// Cost of one dispatched call: a registered translated procedure (one hash
// probe plus the register check) and a host thunk (index plus the call). The
// program's dispatch_call tests the tests' call-check hook first; the same
// calls through dispatch_route, which routes without that test, are its
// reference.
#include <benchmark/benchmark.h>
#include "kit/kit.h"

namespace {

void bench_proc(guest_cpu* cpu) { cpu->eax++; cpu->esp += 4; }
void bench_host(guest_cpu* cpu) { RET(0, cpu->eax + 1); }

void machine_up() {
    kit_machine_reset();
}

// Fills the table like the game does (about 700 procedures) so that probing
// sees realistic occupancy, then times calls to one of them.
template <void (*Dispatch)(guest_cpu*, uint32_t)>
void BM_DispatchGuest(benchmark::State& st) {
    machine_up();
    for (uint32_t i = 0; i < 700; i++) dispatch_register_guest(0x4A5D50 + 0x130 * i, bench_proc);
    const uint32_t target = 0x4A5D50 + 0x130 * 350;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : st) {
        g_cpu.esp -= 4;
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        Dispatch(&g_cpu, target);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    st.counters["ns_per_call"] = benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_DispatchGuest, dispatch_call)->Name("BM_DispatchGuest");
BENCHMARK_TEMPLATE(BM_DispatchGuest, dispatch_route)->Name("BM_DispatchGuest_NoHookTest");

template <void (*Dispatch)(guest_cpu*, uint32_t)>
void BM_DispatchHost(benchmark::State& st) {
    machine_up();
    uint32_t t = 0;
    for (int i = 0; i < 600; i++) t = dispatch_register_host("MSVBVM60.DLL!__vbaStrCat", bench_host);
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : st) {
        g_cpu.esp -= 4;
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        Dispatch(&g_cpu, t);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    st.counters["ns_per_call"] = benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_DispatchHost, dispatch_call)->Name("BM_DispatchHost");
BENCHMARK_TEMPLATE(BM_DispatchHost, dispatch_route)->Name("BM_DispatchHost_NoHookTest");

// The import-jump stub path: one failed probe, the stub bytes, then the thunk.
void BM_DispatchImportStub(benchmark::State& st) {
    machine_up();
    uint32_t t = dispatch_register_host("MSVBVM60.DLL!__vbaStrCat", bench_host);
    gm_wr8(0x40D100, 0xFF); gm_wr8(0x40D101, 0x25); gm_wr32(0x40D102, 0x401010);
    gm_wr32(0x401010, t);
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : st) {
        g_cpu.esp -= 4;
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        dispatch_call(&g_cpu, 0x40D100);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
}
BENCHMARK(BM_DispatchImportStub);

}  // namespace

BENCHMARK_MAIN();
