// Cost of one call from a translated procedure to another through a Form1
// vtable slot, with the HRESULT check the game makes after every method call.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gk.h"
#include "vbrt/forms.h"

namespace {

void callee(guest_cpu* cpu) { RET(1, 0); }                  // a Form1 method (Me): S_OK
void caller(guest_cpu* cpu) {                               // calls Form1 slot 0x950 on its Me
    gk_form1(cpu, ARG(0), f1::g_0053D170, {});
    RET(1, 0);
}
void caller_args(guest_cpu* cpu) {                          // the same with three argument words
    gk_form1(cpu, ARG(0), f1::g_0053D170, {1, 2, 3});
    RET(1, 0);
}
void callee3(guest_cpu* cpu) { RET(4, 0); }

void setup(guest_fn target) {
    gi_machine();
    gi_imports_std();
    gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    dispatch_register_guest(0x53D170, target);
}

void run(benchmark::State& st, uint32_t entry) {
    uint32_t me = g_form1;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : st) {
        g_cpu.esp -= 8;
        gm_wr32(g_cpu.esp + 4, me);
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        dispatch_call(&g_cpu, entry);  // the caller itself is one dispatched call too
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    st.counters["ns_per_call"] =
        benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One outer dispatch (to the caller) plus the measured vtable call.
void BM_Form1SlotCall(benchmark::State& st) {
    setup(callee);
    dispatch_register_guest(0x54D3F0, caller);
    run(st, 0x54D3F0);
}
BENCHMARK(BM_Form1SlotCall);

void BM_Form1SlotCall3Args(benchmark::State& st) {
    setup(callee3);
    dispatch_register_guest(0x54D3F0, caller_args);
    run(st, 0x54D3F0);
}
BENCHMARK(BM_Form1SlotCall3Args);

// The outer dispatch alone, to subtract.
void BM_OuterDispatchOnly(benchmark::State& st) {
    setup(callee);
    run(st, 0x53D170);
}
BENCHMARK(BM_OuterDispatchOnly);

}  // namespace

BENCHMARK_MAIN();
