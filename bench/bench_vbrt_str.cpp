// Cost of the two busiest run-time imports as the game calls them: through
// dispatch_call on the bound thunk, arguments on the guest stack.
#include "kit/kit.h"
#include <benchmark/benchmark.h>
#include "machine/cpu.h"
#include "machine/dispatch.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"

// Resets the machine once for both benchmarks and remembers the outcome: -1 is not tried yet, 0
// failed, 1 ready. Storing 0 before the reset makes a failure stick, so it is not tried again.
static int machine_up() {
    static int ok = -1;
    if (ok >= 0) return ok;
    ok = 0;
    if (kit_machine_reset() != 0) return ok;
    ok = 1;
    return ok;
}

static uint32_t thunk(const char* name) { return dispatch_register_host(name, rt_find_import("MSVBVM60.DLL", name)); }

static void BM_FpI4(benchmark::State& st) {
    if (!machine_up()) { st.SkipWithError("no guest machine"); return; }
    uint32_t t = thunk("__vbaFpI4");
    // Room for the return address alone, as the operand travels on the FPU stack.
    const uint32_t sp = GM_STACK_TOP - 4;
    // The fraction .25 means each value needs rounding, and the wrap at 1e6 keeps the results well
    // inside 32 bits.
    double x = 0.25;
    for (auto _ : st) {
        g_cpu.esp = sp;
        gm_wr32(sp, GM_FAKE_RET);
        fpu_push(&g_cpu, x);
        dispatch_call(&g_cpu, t);
        benchmark::DoNotOptimize(g_cpu.eax);
        x += 1.0;
        if (x > 1e6) x = 0.25;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_FpI4);

static void BM_StrCat(benchmark::State& st) {
    if (!machine_up()) { st.SkipWithError("no guest machine"); return; }
    uint32_t t = thunk("__vbaStrCat");
    uint32_t left = bstr_from_utf8("Score: "), right = bstr_from_utf8("123456");
    // Three words: the return address, then right, then left, the order that results from pushing
    // left first.
    const uint32_t sp = GM_STACK_TOP - 12;
    for (auto _ : st) {
        // The call moves esp, so it is set anew each time.
        g_cpu.esp = sp;
        gm_wr32(sp, GM_FAKE_RET);
        gm_wr32(sp + 4, right);
        gm_wr32(sp + 8, left);
        dispatch_call(&g_cpu, t);
        bstr_free(g_cpu.eax);  // the game frees its temporaries the same way
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_StrCat);

BENCHMARK_MAIN();
