// The enemy-script interpreter: one entity whose script loops over For,
// IfCompare, Nop, Else and Next (about 9000 fetches per call, every operand
// through the OperandValue vtable call), and a runaway script that ends at
// the fetch limit.
#include <benchmark/benchmark.h>
#include "game/scripts/script_kit.h"
#include "game/common/gk.h"

namespace {

struct fixture : sct::ScriptTest {
    void TestBody() override {}
    std::vector<uint32_t> args;
    void up(const std::vector<sct::script>& s) {
        SetUp();
        scripts(s);
        g_gk_esp_check = nullptr;  // the program's path: the tests' argument-count check off
        args = {me};
        for (uint32_t off = 0; off < sct::entity::SIZE; off += 4) args.push_back(e.at(off));
    }
    void call() { kit_call_v(sct::INTERPRETER, args); }
};

enum : int { LOOPS = 1800 };

void BM_ScriptLoop(benchmark::State& st) {
    using namespace sct;
    fixture f;
    f.up({{{OP_FOR, {{C_VARS0, 0}, {1, 0}, {(float)LOOPS, 0}, {1, 0}}},
           {OP_IF_A, {{C_VARS0, 0}, {(float)CMP_GE, 0}, {0, 0}}},
           {OP_NOP, {}},
           {OP_ELSE, {}},
           {OP_NOP, {}},
           {OP_END_IF, {}},
           {OP_NEXT, {}},
           {OP_WAIT, {{1e9f, 0}}}}});
    int64_t fetched = 0;
    for (auto _ : st) {
        f.e.set_i(entity::IP, 0);
        f.e.set_f(entity::WAIT, 0.0f);
        f.call();
        fetched += gm_rdi32(f.st + st::ScriptStepCount);
    }
    if (f.e.i(entity::IP) != 7) st.SkipWithError("the loop did not reach its wait");
    st.counters["instructions_per_s"] = benchmark::Counter((double)fetched, benchmark::Counter::kIsRate);
    st.counters["ns_per_instruction"] =
        benchmark::Counter((double)fetched, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptRunaway(benchmark::State& st) {
    using namespace sct;
    fixture f;
    f.up({{{OP_LABEL, {{1, 0}}}, {OP_GOTO, {{1, 0}}}}});
    for (auto _ : st) {
        f.e.set_i(entity::IP, 0);
        f.call();
    }
    if (f.e.result() != -1) st.SkipWithError("the runaway script did not end");
}
BENCHMARK(BM_ScriptRunaway)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
