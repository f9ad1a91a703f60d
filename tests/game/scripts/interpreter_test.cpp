// The fetch loop: how calls end, the instruction limit, the missing script,
// opcodes outside the table, bodies not translated yet, and bad indices.
#include "script_kit.h"

namespace sct {
namespace {

class InterpreterTest : public ScriptTest {};

TEST_F(InterpreterTest, FetchLoopEndsEachCallAsTheBodiesSay) {
    struct row {
        const char* name;
        script s;
        std::vector<std::pair<int16_t, int32_t>> calls;  // per call: Result and Ip after it
    };
    const std::vector<row> rows = {
        {"an instruction that goes on runs once and the script ends", {{OP_NOP, {}}}, {{-1, 1}}},
        {"a wait holds the instruction until it is over",
         {{OP_WAIT, {{3, 0}}}},
         {{0, 0}, {0, 0}, {0, 1}, {-1, 1}}},
        {"opcode 45 stands still", {{45, {}}}, {{0, 0}, {0, 0}}},
        {"opcode -1 stands still", {{-1, {}}}, {{0, 0}, {0, 0}}},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({r.s});
        // The Result is an Integer: the two bytes after it belong to someone else.
        gm_wr16(e.at(entity::RESULT) + 2, 0x5A5A);
        for (size_t k = 0; k < r.calls.size(); k++) {
            EXPECT_EQ(run(), r.calls[k].first) << r.name << " call " << k + 1;
            EXPECT_EQ(e.i(entity::IP), r.calls[k].second) << r.name << " call " << k + 1;
            EXPECT_EQ(gm_rd16(e.at(entity::RESULT) + 2), 0x5A5Au) << r.name << " call " << k + 1;
        }
        EXPECT_EQ(e.f(entity::WAIT), 0.0f) << r.name;
        EXPECT_EQ(kit_log_count("fora dos limites"), 0) << r.name;
        // An opcode outside the table reads no entry of it: nothing is dispatched.
        EXPECT_EQ(kit_log_count("desconhecido"), 0) << r.name;
    }
}

TEST_F(InterpreterTest, AnEntityWithoutAScriptShowsTheMessageOnEveryCall) {
    scripts({{{OP_NOP, {}}}});
    e.set_i(entity::SCRIPT_NO, -1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(trace, (std::vector<std::string>{"message No script", "message No script"}));
    // The message list gets a copy of the text, never the image's literal.
    uint32_t passed = 0;
    gi_trace_form1(f1::g_0050FB90, "message", "S", [&passed](guest_cpu*, const std::vector<uint32_t>& a) {
        passed = gm_rd32(a[1]);
        return 0u;
    });
    EXPECT_EQ(run(), -1);
    EXPECT_NE(passed, 0u);
    EXPECT_NE(passed, (uint32_t)NO_SCRIPT_TEXT);
}

TEST_F(InterpreterTest, AnEndlessLoopEndsTheScriptAtTheLimit) {
    scripts({{{OP_LABEL, {{1, 0}}}, {OP_GOTO, {{1, 0}}}}});
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(sti(st::ScriptStepCount), 10000);
    EXPECT_EQ(e.i(entity::IP), 1);  // still on the goto: the fetch after 9999 ends the call
}

TEST_F(InterpreterTest, ForReentryIsClearedAtTheStartOfEveryCall) {
    // A loop entered with the flag left over must start, not advance.
    scripts({{{OP_FOR, {{C_VARS0, 0}, {1, 0}, {3, 0}, {1, 0}}}, {OP_WAIT, {{10, 0}}}, {OP_NEXT, {}}}});
    gm_wrf(e.vars, 7.0f);
    gm_wr16(st + st::ForReentry, 0xFFFF);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(e.var(0), 1.0f);
    EXPECT_EQ(gm_rd16(st + st::ForReentry), 0u);
}

TEST_F(InterpreterTest, ScriptCodeWithALowerBoundIsIndexedFromIt) {
    table[20] = B_SET_SPEED;
    write_table();
    scripts({{{20, {{5, 0}}}}, {{20, {{9, 0}}}}}, 3);
    e.set_i(entity::SCRIPT_NO, 4);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(e.f(entity::SPEED), 9.0f);
}

TEST_F(InterpreterTest, BadIndicesEndTheScriptOrReadNeutralValuesWithOneLogLine) {
    // A script number past ScriptCount: the script ends, no message.
    scripts({{{OP_NOP, {}}}});
    e.set_i(entity::SCRIPT_NO, 1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(kit_log_count("g_004ACC70 ScriptCode"), 1);

    // A negative instruction index: the script ends.
    SetUp();
    scripts({{{OP_NOP, {}}}});
    e.set_i(entity::IP, -1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(e.i(entity::IP), -1);
    EXPECT_EQ(kit_log_count("g_004ACC70 Instructions"), 1);

    // A one-slot step read as two: the missing half is code 0.
    SetUp();
    scripts({{{OP_STEP, {{3, 0}}}}});
    e.set_f(entity::POS_X, 100.0f);
    e.set_f(entity::POS_Y, 50.0f);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(e.f(entity::POS_X), 103.0f);
    EXPECT_EQ(e.f(entity::POS_Y), 50.0f);
    EXPECT_EQ(kit_log_count("g_004ACC70 OperandsA"), 1);
    EXPECT_EQ(kit_log_count("g_004ACC70 OperandsB"), 1);
}

}  // namespace
}  // namespace sct
