// Steps, speed, flights to a point, placements and waits of the enemy scripts.
#include <cmath>
#include "script_kit.h"

namespace sct {
namespace {

// The operands are the motion of one frame, not a target: step(3, -2) takes an entity from (100,
// 50) to (103, 48).
instr step(float x, float y) { return {OP_STEP, {{x, 0}, {y, 0}}}; }
// Takes no frame of its own: the script goes on to the next instruction in the same call. That
// makes it a visible mark, in the rows below, that the instruction before it has ended.
instr speed(float v) { return {OP_SPEED, {{v, 0}}}; }
// A count of 1000 outlasts the few calls made here, so it holds the script at a known instruction.
instr wait_(float n) { return {OP_WAIT, {{n, 0}}}; }

class MoveTest : public ScriptTest {};

// The entity's state, used both as a starting point and as what is expected after a call. The ip
// counts instructions from 0; result is what run() returns, 0 while the script goes on and -1 once
// it has ended.
struct frame { float x, y, vx, vy; int32_t ip; float speed; int16_t result; };

TEST_F(MoveTest, EachBodyMovesAndEndsTheStepAsItShould) {
    struct row {
        const char* name;
        script s;
        frame start;                 // x, y, vx, vy, ip, speed (result unused)
        std::vector<frame> calls;    // the entity after each call
    };
    // A step has no flag of its own: a velocity other than 0 marks it as taken. So step(3, -2)
    // leaves ip at 0 for one call, a zero step must advance at once, and a step met with vy 4 only
    // clears the velocity. A flight ends when both axes have arrived, and is then put on the
    // point: x runs 5, 10 and comes back to 5 as y reaches 3. Opcode 3 moves first and changes the
    // speed afterwards: from speed 3 with -1 it covers 3 + 2 + 1 = 6 and stops there, far from
    // 100.
    const std::vector<row> rows = {
        {"a step moves once, the next call clears it and goes on",
         {step(3, -2), speed(7), wait_(1000)}, {100, 50, 0, 0, 0, 0, 0},
         {{103, 48, 3, -2, 0, 0, 0}, {103, 48, 0, 0, 2, 7, 0}}},
        {"a zero step costs one frame and no motion",
         {step(0, 0), speed(7), wait_(1000)}, {100, 50, 0, 0, 0, 0, 0},
         {{100, 50, 0, 0, 1, 0, 0}, {100, 50, 0, 0, 2, 7, 0}}},
        {"a step reached while still moving is not taken",
         {step(3, -2), speed(7), wait_(1000)}, {100, 50, 0, 4, 0, 0, 0},
         {{100, 50, 0, 0, 2, 7, 0}}},
        {"a step along x only", {step(5, 0), speed(7), wait_(1000)}, {0, 0, 0, 0, 0, 0, 0},
         {{5, 0, 5, 0, 0, 0, 0}, {5, 0, 0, 0, 2, 7, 0}}},
        {"a placement ends the step", {{OP_POSITION, {{10, 0}, {20, 0}}}, speed(7), wait_(1000)},
         {1, 2, 0, 0, 0, 0, 0}, {{10, 20, 0, 0, 1, 0, 0}, {10, 20, 0, 0, 2, 7, 0}}},
        {"a placement stores x before it reads y", {{OP_POSITION, {{10, 0}, {C_POS_X, 0}}}},
         {1, 2, 0, 0, 0, 0, 0}, {{10, 10, 0, 0, 1, 0, 0}}},
        {"a point reached in one step", {{OP_MOVE, {{5, 0}, {0, 0}}}}, {0, 0, 0, 0, 0, 5, 0},
         {{5, 0, 0, 0, 1, 5, 0}, {5, 0, 0, 0, 1, 5, -1}}},
        {"moving left, a point reached exactly", {{OP_MOVE, {{-5, 0}, {0, 0}}}}, {0, 0, 0, 0, 0, 5, 0},
         {{-5, 0, 0, 0, 1, 5, 0}}},
        {"moving left, a point passed is taken", {{OP_MOVE, {{-4, 0}, {0, 0}}}}, {0, 0, 0, 0, 0, 5, 0},
         {{-4, 0, 0, 0, 1, 5, 0}}},
        {"x arrives first and goes on until y does", {{OP_MOVE, {{5, 0}, {3, 0}}}}, {0, 0, 5, 1, 0, 2, 0},
         {{5, 1, 5, 1, 0, 2, 0}, {10, 2, 5, 1, 0, 2, 0}, {5, 3, 0, 0, 1, 2, 0}}},
        // A flight along one axis (the other velocity 0, left from an earlier frame): that axis counts
        // as arrived once it stands at or past the point, whichever side the point lies on.
        {"a vertical flight arrives on y with x already past the point", {{OP_MOVE, {{5, 0}, {4, 0}}}},
         {10, 0, 0, 2, 0, 2, 0}, {{10, 2, 0, 2, 0, 2, 0}, {5, 4, 0, 0, 1, 2, 0}}},
        {"a horizontal flight arrives on x with y already past the point", {{OP_MOVE, {{4, 0}, {5, 0}}}},
         {0, 10, 2, 0, 0, 2, 0}, {{2, 10, 2, 0, 0, 2, 0}, {4, 5, 0, 0, 1, 2, 0}}},
        {"opcode 1 ends the script on arrival", {{OP_MOVE_END, {{5, 0}, {0, 0}}}}, {0, 0, 0, 0, 0, 5, 0},
         {{5, 0, 0, 0, 0, 5, -1}}},
        {"opcode 3 decelerates and stops where it is",
         {{OP_MOVE_ACCEL, {{100, 0}, {0, 0}, {-1, 0}}}}, {0, 0, 0, 0, 0, 3, 0},
         {{3, 0, 2, 0, 0, 2, 0}, {5, 0, 1, 0, 0, 1, 0}, {6, 0, 0, 0, 1, 0, 0}}},
        {"opcode 3 slows a flight along y too", {{OP_MOVE_ACCEL, {{0, 0}, {100, 0}, {-1, 0}}}},
         {0, 0, 0, 2, 0, 2, 0}, {{0, 2, 0, 1, 0, 1, 0}, {0, 3, 0, 0, 1, 0, 0}}},
        {"opcode 3 takes its start speed from V2", {{OP_MOVE_ACCEL, {{100, 0}, {0, 0}, {2, 0}}}},
         {0, 0, 0, 0, 0, 0, 0}, {{2, 0, 4, 0, 0, 4, 0}}},
        {"a wait of at most one advances at once", {wait_(0.5f), speed(7), wait_(1000)}, {0, 0, 0, 0, 0, 0, 0},
         {{0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 2, 7, 0}}},
    };
    for (const row& r : rows) {
        // Every row needs a fresh entity, as the fixture's own set-up runs only once for the whole
        // test.
        SetUp();
        scripts({r.s});
        e.set_f(entity::POS_X, r.start.x);
        e.set_f(entity::POS_Y, r.start.y);
        e.set_f(entity::VEL_X, r.start.vx);
        e.set_f(entity::VEL_Y, r.start.vy);
        e.set_f(entity::SPEED, r.start.speed);
        // The calls of a row build on each other: nothing is reset between them, so a wrong value
        // in one call usually shows in the later ones too.
        for (size_t k = 0; k < r.calls.size(); k++) {
            const frame& w = r.calls[k];
            int16_t res = run();
            frame got = {e.f(entity::POS_X), e.f(entity::POS_Y), e.f(entity::VEL_X), e.f(entity::VEL_Y),
                         e.i(entity::IP), e.f(entity::SPEED), res};
            // Exact comparison works because all expected values are small whole numbers, which a
            // float holds exactly.
            EXPECT_EQ(got.x, w.x) << r.name << " call " << k + 1;
            EXPECT_EQ(got.y, w.y) << r.name << " call " << k + 1;
            EXPECT_EQ(got.vx, w.vx) << r.name << " call " << k + 1;
            EXPECT_EQ(got.vy, w.vy) << r.name << " call " << k + 1;
            EXPECT_EQ(got.ip, w.ip) << r.name << " call " << k + 1;
            EXPECT_EQ(got.speed, w.speed) << r.name << " call " << k + 1;
            EXPECT_EQ(got.result, w.result) << r.name << " call " << k + 1;
        }
    }
}

TEST_F(MoveTest, APointGivenByTheShipCodesIsFollowed) {
    scripts({{{OP_MOVE, {{C_SHIP_X, 0}, {C_SHIP_Y, 0}}}}});
    // The ship codes read the ship of the target player, here player 1, whose record is filled
    // below.
    e.set_i(entity::TARGET, 1);
    // With speed 1 the velocity is simply the cosine and sine of the angle flown.
    e.set_f(entity::SPEED, 1.0f);
    gm_wrf(player(1) + rec::PlayerRecord::ShipX, 100.0f);
    run();
    EXPECT_EQ(e.f(entity::VEL_X), 1.0f);
    EXPECT_EQ(e.f(entity::VEL_Y), 0.0f);
    // The point is stored resolved: the ship's 100, not the code that stands in the operand.
    EXPECT_EQ(stf(st::ScriptPointX), 100.0f);
    // The ship moves below the entity: the next call aims afresh.
    gm_wrf(player(1) + rec::PlayerRecord::ShipX, 1.0f);
    gm_wrf(player(1) + rec::PlayerRecord::ShipY, 100.0f);
    run();
    // Not compared exactly: the float nearest to a quarter turn has a cosine slightly off 0.
    EXPECT_NEAR(e.f(entity::VEL_X), 0.0f, 1e-6);
    EXPECT_EQ(e.f(entity::VEL_Y), 1.0f);
    EXPECT_EQ(e.i(entity::IP), 0);
    EXPECT_FLOAT_EQ(stf(st::ScriptAngle), 3.14159265f * 0.5f);

    // Either code alone makes the point follow the ship, even while the entity is under way.
    for (bool by_x : {true, false}) {
        SetUp();
        scripts({{{OP_MOVE, {{by_x ? C_SHIP_X : 0.0f, 0}, {by_x ? 0.0f : C_SHIP_Y, 0}}}}});
        e.set_i(entity::TARGET, 1);
        e.set_f(entity::SPEED, 1.0f);
        // A flight to a fixed point would keep this velocity, as the row starting with (5, 1)
        // above does. Only a fresh aim turns it into 1 and 0.
        e.set_f(entity::VEL_X, 0.5f);
        e.set_f(entity::VEL_Y, 0.5f);
        gm_wrf(player(1) + rec::PlayerRecord::ShipX, 100.0f);
        // Both coordinates are 100, so a point that wrongly took both from the ship would give
        // about 0.71 on each axis.
        gm_wrf(player(1) + rec::PlayerRecord::ShipY, 100.0f);
        run();
        EXPECT_NEAR(e.f(entity::VEL_X), by_x ? 1.0f : 0.0f, 1e-6) << (by_x ? "x" : "y");
        EXPECT_NEAR(e.f(entity::VEL_Y), by_x ? 0.0f : 1.0f, 1e-6) << (by_x ? "x" : "y");
    }
}

TEST_F(MoveTest, AWaitCountsFromWhatTheEntityHoldsAndRestartsFromZero) {
    scripts({{wait_(2), wait_(2), wait_(1000)}});
    // One frame is already counted, so the first wait of 2 ends in the first call.
    e.set_f(entity::WAIT, 1.0f);
    std::vector<int32_t> ips;
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(run(), 0);
        ips.push_back(e.i(entity::IP));
    }
    // Call 1 counts 1 + 1 = 2 and advances; the counter restarts from 0, so the second wait takes
    // calls 2 and 3. An ended wait also ends the call: otherwise the second wait would count in
    // call 1 and be over in call 2.
    EXPECT_EQ(ips, (std::vector<int32_t>{1, 1, 2, 2}));
    // Call 4 is the first frame of the third wait.
    EXPECT_EQ(e.f(entity::WAIT), 1.0f);
}

}  // namespace
}  // namespace sct
