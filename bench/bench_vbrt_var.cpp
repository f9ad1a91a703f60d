// Cost of one __vbaVarAdd as the game pays it: a call through its host thunk
// with the game's stack arguments (result, right, left).
#include <benchmark/benchmark.h>
#include "kit/kit.h"
#include "vbrt/variant.h"

// Guest addresses of the result and the two operands, and of the thunk; setup_machine fills them
// and call_add uses them.
static uint32_t g_res, g_l, g_r, g_thunk;

// The operands arrive as raw 64-bit payloads, stored at offset 8 behind the type word. Shorter
// types use the low bytes.
static void setup_machine(uint32_t left_type, uint64_t left, uint32_t right_type, uint64_t right) {
    kit_machine_reset();
    g_res = gheap_alloc(VAR_SIZE);
    g_l = gheap_alloc(VAR_SIZE);
    g_r = gheap_alloc(VAR_SIZE);
    gm_wr16(g_l, (uint16_t)left_type);
    gm_wr64(g_l + 8, left);
    gm_wr16(g_r, (uint16_t)right_type);
    gm_wr64(g_r + 8, right);
    g_thunk = dispatch_register_host("MSVBVM60.DLL!__vbaVarAdd", vba_VarAdd);
}

// Pushes 16 bytes, the return address and three pointers, and puts esp back afterwards so that
// iterations start level.
static inline void call_add() {
    uint32_t esp = g_cpu.esp;
    g_cpu.esp -= 16;
    gm_wr32(g_cpu.esp, GM_FAKE_RET);
    gm_wr32(g_cpu.esp + 4, g_res);
    gm_wr32(g_cpu.esp + 8, g_r);
    gm_wr32(g_cpu.esp + 12, g_l);
    dispatch_call(&g_cpu, g_thunk);
    g_cpu.esp = esp;
}

// The sum 5555 fits an Integer, so no widening to Long is involved.
static void BM_VarAdd_IntegerInteger(benchmark::State& st) {
    setup_machine(VT_I2, 1234, VT_I2, 4321);
    for (auto _ : st) { call_add(); benchmark::DoNotOptimize(g_cpu.eax); }
}
BENCHMARK(BM_VarAdd_IntegerInteger);

// Mixed types: the Long has to be converted before adding, giving 100002.5.
static void BM_VarAdd_LongDouble(benchmark::State& st) {
    double d = 2.5;
    uint64_t bits;
    memcpy(&bits, &d, 8);
    setup_machine(VT_I4, 100000, VT_R8, bits);
    for (auto _ : st) { call_add(); benchmark::DoNotOptimize(g_cpu.eax); }
}
BENCHMARK(BM_VarAdd_LongDouble);

BENCHMARK_MAIN();
