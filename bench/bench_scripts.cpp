// The enemy-script interpreter: one entity whose script loops over For,
// IfCompare, Nop, Else and Next (about 9000 fetches per call, every operand
// through the OperandValue vtable call), and a runaway script that ends at
// the fetch limit, and a mix of value, product, vector-angle and heading
// instructions with the angle procedures as host stubs.
#include <benchmark/benchmark.h>
#include "game/scripts/script_kit.h"
#include "game/common/gk.h"
#include "machine/dispatch.h"
#include "machine/hostfn.h"

namespace {

struct fixture : sct::ScriptTest {
    void TestBody() override {}
    std::vector<uint32_t> args;
    void up(const std::vector<sct::script>& s) {
        SetUp();
        scripts(s);
        gi_checks_off();  // the program's path: the tests' call checks off
        args = {me};
        for (uint32_t off = 0; off < sct::entity::SIZE; off += 4) args.push_back(e.at(off));
    }
    void call() { kit_call_v(sct::INTERPRETER, args); }
};

enum : int { LOOPS = 1800, MIX_LOOPS = 1600 };
// Destinations of the heading: Vars 3 and 4.
const float C_VEL_X_CODE = sct::C_VARS0 - 3, C_VEL_Y_CODE = sct::C_VARS0 - 4;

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

// The angle procedures as host stubs: the table entries and the vector angle.
void table_stub(guest_cpu* cpu) {
    gm_wrf(ARG(2), 0.5f);
    RET(3, 0);
}
void vector_angle_stub(guest_cpu* cpu) {
    gm_wrf(ARG(3), 90.0f);
    RET(4, 0);
}

void BM_ScriptArithmeticMix(benchmark::State& st) {
    using namespace sct;
    enum : int32_t { OP_VALUE = 20, OP_MUL, OP_ANGLE, OP_HEADING };
    fixture f;
    f.up({});
    f.table[OP_VALUE] = B_SET_VALUE;
    f.table[OP_MUL] = B_MULTIPLY;
    f.table[OP_ANGLE] = B_VECTOR_ANGLE;
    f.table[OP_HEADING] = B_HEADING;
    f.write_table();
    gi_form1_slot(f1::g_004E9D50, dispatch_register_host("bench!cos", table_stub));
    gi_form1_slot(f1::g_004E9DF0, dispatch_register_host("bench!sin", table_stub));
    gi_form1_slot(f1::g_004A7070, dispatch_register_host("bench!angle", vector_angle_stub));
    // A loop of MIX_LOOPS passes over the four kinds of instruction.
    f.scripts({{{OP_FOR, {{C_VARS0 - 7, 0}, {1, 0}, {(float)MIX_LOOPS, 0}, {1, 0}}},
                {OP_VALUE, {{C_VARS0, 0}, {2.5f, 0}}},
                {OP_MUL, {{C_VARS0 - 1, 0}, {C_VARS0, 0}, {C_SPEED, 0}}},
                {OP_ANGLE, {{C_VARS0 - 2, 0}, {C_SHIP_X, 0}, {C_SHIP_Y, 0}}},
                {OP_HEADING, {{C_VEL_X_CODE, 0}, {C_VEL_Y_CODE, 0}, {C_VARS0 - 2, 0}}},
                {OP_NEXT, {}},
                {OP_WAIT, {{1e9f, 0}}}}});
    int64_t fetched = 0;
    for (auto _ : st) {
        f.e.set_i(entity::IP, 0);
        f.e.set_f(entity::WAIT, 0.0f);
        f.call();
        fetched += gm_rdi32(f.st + st::ScriptStepCount);
    }
    if (f.e.i(entity::IP) != 6) st.SkipWithError("the mix did not reach its wait");
    st.counters["instructions_per_s"] = benchmark::Counter((double)fetched, benchmark::Counter::kIsRate);
    st.counters["ns_per_instruction"] =
        benchmark::Counter((double)fetched, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptArithmeticMix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
