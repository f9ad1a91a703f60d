// Counted loops, the target store and the part test of the enemy scripts,
// and one script that puts loops, conditions and a flight together.
#include <cmath>
#include <cstdlib>
#include "script_kit.h"

namespace sct {
namespace {

enum : int32_t { OP_MARK = 20 };
// The codes of the vars count down: var 0 is 32755, so var 1 is one less.
const float C_VARS1 = 32754.0f;

// A marker: the obstacle test asks at (V0, V1), the entity sitting at 0, 0.
instr mark(float a, float b = 0) { return {OP_MARK, {{a, 0}, {b, 0}}}; }
// The first operand is a code that names the place to store the counter; the other three are read
// as values.
instr for_(float var, float from, float to, float step) { return {OP_FOR, {{var, 0}, {from, 0}, {to, 0}, {step, 0}}}; }
instr next_() { return {OP_NEXT, {}}; }
// With a large count this serves as a stopper: the call returns 0 and Ip rests on the wait, where
// a test can read it.
instr wait_(float n) { return {OP_WAIT, {{n, 0}}}; }

class LoopTest : public ScriptTest {
public:
    void SetUp() override {
        ScriptTest::SetUp();
        table[OP_MARK] = B_IF_OBSTACLE;
        write_table();
        // With this answer a marker's test holds and the script goes on to the next instruction,
        // so a marker needs no end of block of its own.
        obstacle = -1;
    }
    // Picks the marker calls out of the trace in the order they ran. The number after the nine
    // characters of "obstacle " is V0, and strtol leaves `end` just behind it, where V1 is read.
    std::vector<std::pair<int, int>> marks() const {
        std::vector<std::pair<int, int>> m;
        for (const std::string& l : trace) {
            if (l.rfind("obstacle ", 0) != 0) continue;
            char* end = nullptr;
            int a = (int)strtol(l.c_str() + 9, &end, 10);
            m.push_back({a, (int)strtol(end, nullptr, 10)});
        }
        return m;
    }
};

// From below To counts up and ends once the counter is above To; otherwise the loop counts down
// and ends once it is below To. The sign of the step plays no part in the choice: 2 to 2 with step
// 1 counts as descending, goes 2, 3, 4 and never falls below 2.
TEST_F(LoopTest, ALoopTakesItsDirectionFromTheBounds) {
    struct row { const char* name; float from, to, step; std::vector<int> ran; int16_t result; float after; };
    const row rows[] = {
        {"1 to 3 step 1", 1, 3, 1, {1, 2, 3}, 0, 4},
        {"3 to 1 step -1", 3, 1, -1, {3, 2, 1}, 0, 0},
        {"equal bounds count as descending", 2, 2, -1, {2}, 0, 1},
        {"equal bounds with step 1 never finish", 2, 2, 1, {}, -1, 0},
        {"1 to 3 step -1 never finishes", 1, 3, -1, {}, -1, 0},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({{for_(C_VARS0, r.from, r.to, r.step), mark(C_VARS0), next_(), wait_(1000)}});
        EXPECT_EQ(run(), r.result) << r.name;
        std::vector<int> ran;
        // The rows that never finish are cut off by the instruction limit. Each pass takes three
        // instructions, For, marker and Next, so about 3333 markers fit into the 10000 steps,
        // hence the bound of 3000 below.
        for (auto& m : marks()) ran.push_back(m.first);
        if (r.result == 0) {
            EXPECT_EQ(ran, r.ran) << r.name;
            EXPECT_EQ(e.var(0), r.after) << r.name;
            EXPECT_EQ(e.i(entity::IP), 3) << r.name;
        } else {
            EXPECT_EQ(sti(st::ScriptStepCount), 10000) << r.name;
            EXPECT_GT(ran.size(), 3000u) << r.name;
        }
    }
}

// A loop that is done must skip to the Next of its own level. The outer For at 0 has to count the
// inner For and its Next at 3, and land on 5 behind the Next at 4. The pair 2, 1 shows that the
// inner loop starts again from its lower bound on each outer pass.
TEST_F(LoopTest, NestedLoopsSkipPastTheirOwnNext) {
    scripts({{for_(C_VARS0, 1, 2, 1), for_(C_VARS1, 1, 2, 1), mark(C_VARS0, C_VARS1), next_(), next_(), wait_(1000)}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    EXPECT_EQ(e.var(0), 3.0f);
    EXPECT_EQ(e.var(1), 3.0f);
    EXPECT_EQ(e.i(entity::IP), 5);

    // A body of two instructions after an instruction of its own: the Next walks back one at a time to
    // its For at 1, not past it to the start.
    SetUp();
    scripts({{mark(7), for_(C_VARS0, 1, 2, 1), mark(C_VARS0), mark(C_VARS0, 1), next_(), wait_(1000)}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{7, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(e.i(entity::IP), 5);
    // Nested after an instruction of their own: the outer Next counts the inner pair out and stops at its
    // own For at 1.
    SetUp();
    scripts({{mark(7), for_(C_VARS0, 1, 2, 1), for_(C_VARS1, 1, 2, 1), mark(C_VARS0, C_VARS1), next_(), next_(),
              wait_(1000)}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{7, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    EXPECT_EQ(e.i(entity::IP), 6);
}

TEST_F(LoopTest, ANextAtTheFirstInstructionOnlyGoesOn) {
    scripts({{next_(), wait_(1000)}});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(e.i(entity::IP), 1);
    // Had the flag stayed set, a For that follows would advance its counter instead of storing the
    // start value.
    EXPECT_EQ(gm_rd16(st + st::ForReentry), 0u);
}

// The codes map to cells by counting: vars go down from 32755, so 32748 is var 7 at byte 28, and
// params go up from 32770, so 32783 is param 13 at byte 52. The sign of a var code does not matter
// for the store.
TEST_F(LoopTest, TheTargetStoreWritesWhatTheRawCodeNames) {
    struct row { const char* name; float code; uint32_t where; };
    e.set_i(entity::TARGET, 1);
    const row rows[] = {
        {"vars 0", 32755, e.vars},
        {"vars 0 by its negative code", -32755, e.vars},
        {"vars 7", 32748, e.vars + 28},
        {"point y", 32758, st + st::ScriptPointY},
        {"point x", 32759, st + st::ScriptPointX},
        {"ship y", 32762, player(1) + rec::PlayerRecord::ShipY},
        {"ship x", 32763, player(1) + rec::PlayerRecord::ShipX},
        {"strength", 32768, e.at(entity::STRENGTH)},
        {"params 0", 32770, e.params},
        {"params 13", 32783, e.params + 52},
        {"a code that names nothing", 32756, 0},
    };
    // ShipX of player 0 is in no row. It is watched because the store has to go to the player
    // named by TARGET, which is 1.
    const std::vector<uint32_t> cells = {e.vars, e.vars + 28, st + st::ScriptPointY, st + st::ScriptPointX,
                                         player(1) + rec::PlayerRecord::ShipY, player(1) + rec::PlayerRecord::ShipX,
                                         player(0) + rec::PlayerRecord::ShipX, e.at(entity::STRENGTH), e.params,
                                         e.params + 52};
    for (const row& r : rows) {
        for (uint32_t c : cells) gm_wrf(c, -9.0f);
        // This loop does not call SetUp, so Ip still rests on the wait of the row before and has
        // to go back to the For.
        e.set_i(entity::IP, 0);
        // The loop goes up from 2.5 to 9 and the wait holds its first pass, so the one value
        // stored is the start value.
        scripts({{for_(r.code, 2.5f, 9, 1), wait_(1000)}});
        run();
        for (uint32_t c : cells) EXPECT_EQ(gm_rdf(c), c == r.where ? 2.5f : -9.0f) << r.name << " cell " << std::hex << c;
    }
    EXPECT_EQ(sti(st::ScriptWork), 0);  // the loop's finished flag after its store
    EXPECT_EQ(kit_log_count("fora dos limites"), 0);
}

TEST_F(LoopTest, StoresOutsideTheArraysPassedWriteNothingWithOneLogLine) {
    // Two elements from index 0. Code 32750 names var 5, which lies past them, and the params
    // array is absent altogether.
    uint32_t small = kit_sa_new(0x80, 4, {{2, 0}});
    gm_wr32(e.at(entity::VARS), small);
    gm_wr32(e.at(entity::PARAMS), 0);
    e.set_i(entity::TARGET, 2);
    // The first code comes twice on purpose: the second refused store must not add another log
    // line.
    for (float code : {32750.0f, 32750.0f, 32771.0f, 32763.0f}) {
        e.set_i(entity::IP, 0);
        scripts({{for_(code, 2.5f, 9, 1), wait_(1000)}});
        run();
    }
    EXPECT_EQ(sti(st::ScriptWork), 0);
    EXPECT_EQ(gm_rdf(kit_sa_data(small)), 0.0f);
    EXPECT_EQ(gm_rdf(kit_sa_data(small) + 4), 0.0f);
    EXPECT_EQ(kit_log_count("g_004ACC70 Vars (store)"), 1);
    EXPECT_EQ(kit_log_count("g_004ACC70 Params (store)"), 1);
    EXPECT_EQ(kit_log_count("g_004ACC70 Players (store)"), 1);
}

// The test is true when the part is missing or not visible, so a visible part sends the script
// past the end of the block. The velocity is cleared in both cases. In the 0.6 row part #0 stays
// visible, so cutting 0.6 down to 0 would skip the block and give 2 alone.
TEST_F(LoopTest, ThePartTestSkipsItsBlockWhileThePartIsThere) {
    // `hidden`, when not -1, is the one part cleared while the others keep `visible`.
    struct row { const char* name; int obj; float part; int visible; bool parts; std::vector<int> ran; int hidden = -1; };
    const row rows[] = {
        {"there: the block is skipped", 4, 1, -1, true, {2}},
        {"gone: the block runs", 4, 1, 0, true, {1, 2}},
        {"past the parts: gone", 4, 3, -1, true, {1, 2}},
        {"below the parts: gone", 4, -1, -1, true, {1, 2}},
        {"object 0 without parts: gone", 0, 0, -1, false, {1, 2}},
        {"0.6 rounds to part #1, gone beside part #0", 4, 0.6f, -1, true, {1, 2}, 1},
    };
    for (const row& r : rows) {
        auto set_up = [&](const script& s) {
            SetUp();
            if (r.parts) {
                uint32_t d = parts(r.obj, 3);
                for (int k = 0; k < 3; k++)
                    gm_wr16(d + 136u * k + rec::ObjectPartRecord::Visible, (uint16_t)(k == r.hidden ? 0 : r.visible));
            }
            scripts({s});
            e.set_i(entity::OBJ_INDEX, r.obj);
            // Both halves start away from zero, so the checks below can tell a cleared velocity
            // from one that was never touched.
            e.set_f(entity::VEL_X, 3.0f);
            e.set_f(entity::VEL_Y, 4.0f);
        };
        set_up({{OP_IF_C, {{r.part, 0}}}, mark(1), {OP_END_IF, {}}, mark(2)});
        run();
        std::vector<int> ran;
        for (auto& m : marks()) ran.push_back(m.first);
        EXPECT_EQ(ran, r.ran) << r.name;
        EXPECT_EQ(e.f(entity::VEL_X), 0.0f) << r.name;
        EXPECT_EQ(e.f(entity::VEL_Y), 0.0f) << r.name;
        // Before a wait nothing else touches the velocity: the test clears both halves itself, and a
        // skip lands after the end of its block.
        set_up({{OP_IF_C, {{r.part, 0}}}, {OP_WAIT, {{1000, 0}}}, {OP_END_IF, {}}, {OP_WAIT, {{1000, 0}}}});
        EXPECT_EQ(run(), 0) << r.name;
        // If the block runs, the script rests on the wait inside it at 1; if it is skipped, on the
        // wait at 3, behind the end of the block at 2.
        EXPECT_EQ(e.i(entity::IP), r.ran.size() == 2 ? 1 : 3) << r.name;
        EXPECT_EQ(e.f(entity::VEL_X), 0.0f) << r.name;
        EXPECT_EQ(e.f(entity::VEL_Y), 0.0f) << r.name;
    }
    // A part array with a lower bound of its own, and an else inside a nested block.
    SetUp();
    uint32_t d = parts(2, 2, 5);
    gm_wr16(d + 136u + rec::ObjectPartRecord::Visible, 0xFFFF);  // index 6
    e.set_i(entity::OBJ_INDEX, 2);
    // Part 6 is visible, so the outer block is skipped. The search for its Else has to count the
    // inner If and pass over the inner Else; stopping there would run marker 3.
    scripts({{{OP_IF_C, {{6, 0}}}, mark(1), {OP_IF_A, {{1, 0}, {0, 0}, {1, 0}}}, mark(2), {OP_ELSE, {}}, mark(3),
              {OP_END_IF, {}}, {OP_ELSE, {}}, mark(4), {OP_END_IF, {}}, mark(5)}});
    run();
    std::vector<int> ran;
    for (auto& m : marks()) ran.push_back(m.first);
    EXPECT_EQ(ran, (std::vector<int>{4, 5}));
}

TEST_F(LoopTest, ALoopWithAConditionThenAFlightRunsFrameByFrame) {
    // For v = 1 To 3 { If v = 2 { Speed 20 } Else { Speed 10 }; wait a frame }; then fly to (100, 50).
    scripts({{for_(C_VARS0, 1, 3, 1), {OP_IF_A, {{C_VARS0, 0}, {(float)CMP_EQ, 0}, {2, 0}}},
              {OP_SPEED, {{20, 0}}}, wait_(1), {OP_ELSE, {}}, {OP_SPEED, {{10, 0}}}, wait_(1), {OP_END_IF, {}},
              next_(), {OP_MOVE, {{100, 0}, {50, 0}}}}});
    std::vector<int32_t> ips;
    std::vector<float> speeds;
    std::vector<std::pair<float, float>> vel;
    int16_t res = 0;
    // The cap of 30 calls keeps a flight that never arrives from hanging the test; 16 are
    // expected.
    for (int call = 0; call < 30 && res == 0; call++) {
        res = run();
        ips.push_back(e.i(entity::IP));
        speeds.push_back(e.f(entity::SPEED));
        vel.push_back({e.f(entity::VEL_X), e.f(entity::VEL_Y)});
    }
    // A wait of one frame ends the call with Ip already behind it: 7 after the Else branch, 4
    // after the branch for v = 2. The fourth call leaves the loop and starts the flight at 9. The
    // way is about 111.8 long and the speed 10, so eleven calls stay on 9 and the twelfth arrives.
    // The last call finds no instruction at 10 and returns -1.
    std::vector<int32_t> want = {7, 4, 7};
    for (int k = 0; k < 11; k++) want.push_back(9);
    want.push_back(10);
    want.push_back(10);
    EXPECT_EQ(ips, want);
    EXPECT_EQ(res, -1);
    EXPECT_EQ((std::vector<float>(speeds.begin(), speeds.begin() + 3)), (std::vector<float>{10, 20, 10}));
    EXPECT_EQ(e.var(0), 4.0f);
    // A straight flight: aimed once, the motion kept until the arrival, then the snap.
    float a = (float)std::atan(50.0 / 100.0);
    // The angle is rounded to Single before the cosine and sine are taken in double, and the
    // products are rounded again. The exact comparisons need this order. The 10 is the speed left
    // by the pass with v = 3.
    float vx = (float)(std::cos((double)a) * 10.0), vy = (float)(std::sin((double)a) * 10.0);
    for (size_t k = 3; k < 14; k++) {
        EXPECT_EQ(vel[k].first, vx) << k;
        EXPECT_EQ(vel[k].second, vy) << k;
    }
    EXPECT_EQ(e.f(entity::POS_X), 100.0f);
    EXPECT_EQ(e.f(entity::POS_Y), 50.0f);
    EXPECT_EQ(e.f(entity::VEL_X), 0.0f);
    EXPECT_EQ(e.f(entity::VEL_Y), 0.0f);
}

}  // namespace
}  // namespace sct
