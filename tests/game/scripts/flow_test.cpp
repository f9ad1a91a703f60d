// Labels, the block skip and the conditions of the enemy scripts. Marker
// instructions (an opcode the scans do not count, led to the obstacle test
// with the answer "there") show which instructions ran, in order.
#include <cmath>
#include <cstdlib>
#include "script_kit.h"

namespace sct {
namespace {

// Runs short scripts and reads back from the trace which markers were reached, which shows where
// jumps, skips and conditions led. A marker is an obstacle test whose operand appears as x1 in the
// logged call, and marks turns those lines back into numbers. The fixture's SetUp must come before
// scripts and run in each case, since it resets the trace, the entity and the answer that keeps
// markers from skipping. The final instruction index and the scratch cells in the Static block are
// checked as well.
enum : int32_t { OP_MARK = 20, OP_SKIP_ONE = 21 };

instr mark(float n) { return {OP_MARK, {{n, 0}, {0, 0}}}; }
// Compares 1 with 1 or with 2 for equality, so the outcome is fixed by the operands and needs no
// game state.
instr if_(bool holds) { return {OP_IF_A, {{1, 0}, {(float)CMP_EQ, 0}, {holds ? 1.0f : 2.0f, 0}}}; }
instr else_() { return {OP_ELSE, {}}; }
instr end_() { return {OP_END_IF, {}}; }

class FlowTest : public ScriptTest {
public:
    void SetUp() override {
        ScriptTest::SetUp();
        table[OP_MARK] = B_IF_OBSTACLE;
        // The else code under an opcode other than the real else. The last row of the skip table
        // uses it to show that it then steps over a single instruction.
        table[OP_SKIP_ONE] = B_ELSE;
        write_table();
        // -1 is True: a marker is itself a condition, and with a false answer it would skip the
        // instructions after it.
        obstacle = -1;
    }
    // The markers that ran, from the obstacle test's x1 (the entity sits at 0, 0).
    std::vector<int> marks() const {
        std::vector<int> m;
        for (const std::string& l : trace)
            if (l.rfind("obstacle ", 0) == 0) m.push_back(atoi(l.c_str() + 9));
        return m;
    }
};

TEST_F(FlowTest, TheBlockSkipFindsTheEndOfItsOwnBlock) {
    struct row { const char* name; script s; std::vector<int> ran; int32_t ip; };
    // The last number is the expected instruction index after the run. It equals the script's
    // length in every row, so a skip that finds no closer must stop at the end and not beyond it.
    const std::vector<row> rows = {
        {"false: the else branch runs", {if_(false), mark(1), else_(), mark(2), end_(), mark(3)}, {2, 3}, 6},
        {"true: the else jumps past the alternative", {if_(true), mark(1), else_(), mark(2), end_(), mark(3)}, {1, 3}, 6},
        {"a nested else lowers and restores the depth",
         {if_(false), mark(1), if_(true), mark(2), else_(), mark(4), end_(), end_(), mark(5)}, {5}, 9},
        {"all three openers count",
         {if_(false), {OP_IF_B, {}}, mark(1), end_(), {OP_IF_C, {}}, mark(2), end_(), end_(), mark(3)}, {3}, 9},
        {"an opener 44 nests: its end is not the outer one", {if_(false), {OP_IF_C, {}}, mark(1), end_(), mark(2), end_(), mark(3)},
         {3}, 7},
        {"an opener 16 nests likewise", {if_(false), {OP_IF_B, {}}, mark(1), end_(), mark(2), end_(), mark(3)}, {3}, 7},
        {"nested true blocks with an else",
         {if_(true), if_(false), mark(1), else_(), mark(2), end_(), mark(3), end_(), mark(4)}, {2, 3, 4}, 9},
        {"a missing closer ends the script", {if_(false), mark(1), mark(2)}, {}, 3},
        {"an else at the last instruction goes on", {mark(1), else_()}, {1}, 2},
        {"a false condition at the last instruction skips nothing past it", {mark(1), if_(false)}, {1}, 2},
        {"an else not entered at a 14 skips one instruction", {{OP_SKIP_ONE, {}}, mark(1), mark(2)}, {2}, 3},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({r.s});
        gm_wr32(st + st::ScriptScan, 0x00550000u);   // another operation's value: the skip writes the whole cell
        EXPECT_EQ(run(), -1) << r.name;
        EXPECT_EQ(marks(), r.ran) << r.name;
        EXPECT_EQ(e.i(entity::IP), r.ip) << r.name;
    }
}

TEST_F(FlowTest, ComparisonsTakeTheStoredLeftSideAndTheComputedRightSide) {
    const float nan = std::nanf("");
    struct row { float x; int32_t op; float v; bool holds; };
    // The code 7 names no comparison and must count as false. An x87 compare with a NaN sets both
    // the less and the equal bits, which is why the NaN rows hold for less, less or equal and
    // equal.
    const row rows[] = {
        {1, CMP_LT, 2, true}, {2, CMP_LT, 2, false}, {2, CMP_LE, 2, true}, {3, CMP_LE, 2, false},
        {2, CMP_EQ, 2, true}, {1, CMP_EQ, 2, false}, {2, CMP_GE, 2, true}, {1, CMP_GE, 2, false},
        {3, CMP_GT, 2, true}, {2, CMP_GT, 2, false}, {2, 7, 2, false},
        // Unordered: less and equal, never greater.
        {1, CMP_LT, nan, true}, {1, CMP_LE, nan, true}, {1, CMP_EQ, nan, true}, {1, CMP_GE, nan, false},
        {1, CMP_GT, nan, false},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({{{OP_IF_A, {{r.x, 0}, {(float)r.op, 0}, {r.v, 0}}}, mark(1), end_(), mark(2)}});
        e.set_f(entity::VEL_X, 4.0f);
        e.set_f(entity::VEL_Y, 5.0f);
        run();
        EXPECT_EQ(marks(), (r.holds ? std::vector<int>{1, 2} : std::vector<int>{2})) << r.x << " op " << r.op << " " << r.v;
        // Both velocities must end at 0 whether the condition held or not.
        EXPECT_EQ(e.f(entity::VEL_X), 0.0f);
        EXPECT_EQ(e.f(entity::VEL_Y), 0.0f);
    }
    // 0.1 + 0.2 equals itself in double, not once the left side is a Single.
    SetUp();
    // The exact sum of the two Singles is about 0.3000000045. Stored as a Single, the left side
    // becomes about 0.3000000119, while the right side keeps the finer value, so the equality
    // fails.
    scripts({{{OP_IF_A, {{0.1f, 0.2f}, {(float)CMP_EQ, 0}, {0.1f, 0.2f}}}, mark(1), end_(), mark(2)}});
    run();
    EXPECT_EQ(marks(), std::vector<int>{2});
}

TEST_F(FlowTest, GotoJumpsAfterTheFirstMatchingLabelOrWaitsForOne) {
    // ScriptPointX receives the index of the label found, here 2. The run goes on behind it, so
    // mark 2 runs and the second label 2 at index 4 is merely passed.
    scripts({{{OP_GOTO, {{2, 0}}}, mark(1), {OP_LABEL, {{1, 1}}}, mark(2), {OP_LABEL, {{2, 0}}}, mark(3)}});
    run();
    EXPECT_EQ(marks(), (std::vector<int>{2, 3}));  // the label of 1 + 1 is the first label 2
    EXPECT_EQ(stf(st::ScriptPointX), 2.0f);

    // The operand rounds: 2.75 goes to label 3.
    SetUp();
    // Rounding down would have stopped at the label 2 of index 2 and run mark 2 as well.
    scripts({{{OP_GOTO, {{2.75f, 0}}}, mark(1), {OP_LABEL, {{2, 0}}}, mark(2), {OP_LABEL, {{3, 0}}}, mark(3)}});
    run();
    EXPECT_EQ(marks(), std::vector<int>{3});
    EXPECT_EQ(stf(st::ScriptPointX), 4.0f);

    SetUp();
    // With no label 9 the search leaves -1, run returns 0 for a script still waiting, and the
    // index stays on the goto. The second run shows that the search is repeated without moving on.
    scripts({{{OP_GOTO, {{9, 0}}}, mark(1), {OP_LABEL, {{1, 0}}}}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(e.i(entity::IP), 0);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(stf(st::ScriptPointX), -1.0f);
}

TEST_F(FlowTest, TheObstacleTestAsksForTheBoxAtTheOffsetAndExcludesTheEntity) {
    struct row { const char* name; int32_t kind; int16_t answer; std::string line; std::vector<int> ran; };
    // The box is computed before rounding: 100.4 + 5 = 105.4 gives 105 and 50.6 - 3 = 47.6 gives
    // 48, then width 30 and height 20 give 135 and 68. The final 7 is the object index to exclude.
    const row rows[] = {
        {"object, something there", 0, -1, "obstacle 105 48 135 68 7", {1, 2}},
        {"object, nothing there", 0, 0, "obstacle 105 48 135 68 7", {2}},
        {"part: its object's position is added", 1, -1, "obstacle 1105 2048 1135 2068 7", {1, 2}},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({{{OP_IF_B, {{5, 0}, {-3, 0}}}, mark(1), end_(), mark(2)}});
        e.set_i(entity::CALLER_KIND, r.kind);
        e.set_i(entity::OBJ_INDEX, 7);
        e.set_f(entity::POS_X, 100.4f);
        e.set_f(entity::POS_Y, 50.6f);
        e.set_i(entity::BOX_W, 30);
        e.set_i(entity::BOX_H, 20);
        e.set_f(entity::VEL_X, 9.0f);
        gm_wrf(object(7) + rec::ObjectRecord::X, 1000.0f);
        gm_wrf(object(7) + rec::ObjectRecord::Y, 2000.0f);
        // This must follow SetUp, which puts the answer back to -1. The markers get the same
        // answer, but with 0 mark 2 is still logged, and as the last instruction it has nothing
        // left to skip.
        obstacle = r.answer;
        // The markers ask at PosX + V0: take the first line only.
        run();
        ASSERT_FALSE(trace.empty()) << r.name;
        EXPECT_EQ(trace[0], r.line) << r.name;
        std::vector<int> ran;
        for (size_t k = 1; k < trace.size(); k++) ran.push_back(atoi(trace[k].c_str() + 9) - (r.kind == 1 ? 1100 : 100));
        EXPECT_EQ(ran, r.ran) << r.name;
        EXPECT_EQ(e.f(entity::VEL_X), 0.0f) << r.name;
        EXPECT_EQ(e.f(entity::VEL_Y), 0.0f) << r.name;
    }
}

}  // namespace
}  // namespace sct
