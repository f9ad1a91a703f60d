// The per-frame ship update: the stage-exit flight, the position history,
// the drift block, the push, the clamp, the exhaust flame and the collision
// undone per axis.
#include <cmath>
#include <cstdio>
#include <set>
#include "ships_kit.h"

namespace shipt {
namespace {

class UpdateTest : public ShipsTest {
public:
    void SetUp() override {
        ShipsTest::SetUp();
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(me + me::SndItemSpecial, 5);
    }
    void frame() { gi_run(0x00507DB0u, {me}); }
    void drift(float v) {
        gm_wrf(gm_rd32(gd::SlotPoolSettings) + 3 * rec::SlotPoolSettingRecord::SIZE +
                   rec::SlotPoolSettingRecord::Speed, v);
    }
};

TEST_F(UpdateTest, ExitFlightSteersLaunchesAndFliesOut) {
    // n = Round(32 + ShipY - 300): the distance from the exit line.
    struct row { int32_t n; float dy; int32_t tilt; };
    const row rows[] = {
        {250, -10.0f, 0}, {150, -5.0f, 0}, {50, -0.75f, 1}, {15, -2.0f, 1}, {5, -1.0f, 1},
        {-5, 1.0f, 3},    {-15, 2.0f, 3},  {-50, 0.75f, 3}, {-150, 5.0f, 4}, {-250, 10.0f, 4},
        // Each band's edges: a band holds the distances above its lower bound.
        {201, -10.0f, 0}, {200, -5.0f, 0}, {101, -5.0f, 0}, {100, -0.75f, 1}, {21, -0.75f, 1}, {20, -2.0f, 1},
        {11, -2.0f, 1},   {10, -1.0f, 1},  {1, -1.0f, 1},   {-1, 1.0f, 3},    {-10, 1.0f, 3},  {-11, 2.0f, 3},
        {-20, 2.0f, 3},   {-21, 0.75f, 3}, {-100, 0.75f, 3}, {-101, 5.0f, 4}, {-200, 5.0f, 4}, {-201, 10.0f, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.n);
        SetUp();
        ship(0, 100.0f, (float)(268 + r.n));
        gm_wr32(player(0) + PR::ControlsLocked, 1);
        frame();
        EXPECT_EQ(gm_rdi32(player(0) + PR::ControlsLocked), 2);
        EXPECT_EQ(gm_rdi32(player(0) + PR::InvulnerableFrames), 500);
        EXPECT_EQ(gm_rd16(me + me::ShipFlagB78), 0xFFFFu);
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipY), (float)(268 + r.n) + r.dy);
        EXPECT_EQ(gm_rdi32(player(0) + PR::TiltFrame), r.tilt);
        EXPECT_EQ(count("right"), 0);  // no keys, no push, no scans in the flight
        EXPECT_TRUE(scans.empty());
    }

    // Launch at n = 0.
    SetUp();
    ship(0, 100.0f, 268.0f);
    gm_wr32(player(0) + PR::ControlsLocked, 2);
    gm_wr32(player(0) + PR::TiltFrame, 0);
    frame();
    EXPECT_EQ(gm_rdi32(player(0) + PR::ControlsLocked), 3);
    EXPECT_EQ(trace, (std::vector<std::string>{"particle 164 268 -2 0 1 1 1 64 0 40 3 10",
                                               "particle 148 268 -2 0 1 1 1 64 0 40 3 10", "sound 5 0", "sound 5 0",
                                               "rumble 5 15 0"}));
    EXPECT_EQ(gm_rdi32(player(0) + PR::TiltFrame), 2);

    // Flying out: 20 pixels a frame, a smoke particle and five flames; 27 Rnd.
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 120.0f);
    auto parts = lines("particle");
    ASSERT_EQ(parts.size(), 6u);
    // The smoke from draws 0.3125 and 0.8671875: (4.5 r1, 3 r2 - 2); the last flame from draws 22 to 26
    // (0.5703125, 0.0234375, 0.8046875, 0.3828125, 0.3125): y 268 + 12 r1, speed (6 - 5 r2, 12 r3 - 3),
    // green 0.25 r4 + 0.25, blue 0.5 r5.
    EXPECT_EQ(parts[0], "particle 110 294 1.40625 0.601562 1 1 1 20 0 10 10 10");
    EXPECT_EQ(parts[5], "particle 112 274.844 5.88281 6.65625 1 0.345703 0.15625 48 0 7 16 2");
    EXPECT_EQ(rnd_draws, 27);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 5);
    EXPECT_EQ(gm_rdi32(player(0) + PR::ControlsLocked), 3);
    // One snapshot per frame in the flight.
    EXPECT_EQ(gm_rdf(hist(0, 10) + PR::ShipX), 100.0f);
    EXPECT_EQ(gm_rdi32(hist(0, 10) + PR::ControlsLocked), 3);
    EXPECT_EQ(gm_rdi32(hist(0, 9) + PR::ControlsLocked), 2);
}

TEST_F(UpdateTest, HistoryTwoSnapshotsPerFrameAroundTheDrift) {
    gm_wr32(gd::LastPlayerIndex, 1);
    ship(0, 200.0f, 200.0f);
    ship(1, 400.0f, 100.0f);
    gi_str(player(0) + PR::PlayerName, "Ann");
    gm_wr16(me + me::ShipFlag502, 0xFFFF);
    drift(3.0f);
    scan_answer = [this](const Box&) { return scans.size() == 1; };  // only ship 0's drift scan
    frame();
    EXPECT_EQ(gm_rdf(hist(0, 9) + PR::ShipX), 200.0f);   // before the drift block
    EXPECT_EQ(gm_rdf(hist(0, 10) + PR::ShipX), 197.0f);  // after it
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 197.0f);
    EXPECT_EQ(gi_read_str(hist(0, 10) + PR::PlayerName), "Ann");
    EXPECT_NE(gm_rd32(hist(0, 10) + PR::PlayerName), gm_rd32(player(0) + PR::PlayerName));  // a copy of its own
    EXPECT_EQ(gm_rdf(hist(1, 10) + PR::ShipX), 400.0f);
    frame();
    EXPECT_EQ(gm_rdf(hist(0, 8) + PR::ShipX), 197.0f);
    EXPECT_EQ(gi_read_str(hist(0, 7) + PR::PlayerName), "Ann");
    EXPECT_EQ(gi_read_str(hist(0, 6) + PR::PlayerName), "");  // four snapshots in two frames

    // The drift block crushes a ship pushed left of its box's negative left edge (not one exactly on it);
    // the frame ends there, the other ship not updated.
    struct crush { float x; int32_t left; bool crushed; };
    for (const crush& c : {crush{9.0f, -6, false}, crush{8.5f, -6, true}, crush{3.0f, 0, false}, crush{2.5f, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.x) + " box left " + std::to_string(c.left));
        SetUp();
        double_own();
        gm_wr32(gd::LastPlayerIndex, 1);
        ship(0, c.x, 200.0f, {c.left, 10, 60, 50});
        ship(1, 400.0f, 100.0f);
        gm_wrf(player(1) + PR::PushX, 4.0f);
        gm_wr16(me + me::ShipFlag502, 0xFFFF);
        drift(3.0f);
        scan_answer = [this](const Box&) { return scans.size() == 1; };
        frame();
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), c.x - 3.0f);
        EXPECT_EQ(lines("destroyed"), c.crushed ? std::vector<std::string>{"destroyed 0"} : std::vector<std::string>{});
        EXPECT_EQ(gm_rdf(player(1) + PR::ShipX), c.crushed ? 400.0f : 404.0f);
        // The scan's box: the hit box at the ship, its right edge widened by the drift.
        ASSERT_FALSE(scans.empty());
        EXPECT_EQ(scans[0].l, (int32_t)std::nearbyint(c.x + c.left));
        EXPECT_EQ(scans[0].t, 210);
        EXPECT_EQ(scans[0].r, (int32_t)std::nearbyint(c.x + 63.0f));
        EXPECT_EQ(scans[0].b, 250);
    }

    // A dead ship (a counter below 0 from a damaged save is not 0 either) and a ship left alone
    // (ControlsLocked 5) keep their snapshots.
    for (int32_t which : {0, 1, 2}) {
        SetUp();
        ship(0, 200.0f, 200.0f);
        gm_wrf(hist(0, 3) + PR::ShipX, 55.0f);
        if (which == 0) gm_wr32(player(0) + PR::DeathCounter, 5);
        else if (which == 1) gm_wr32(player(0) + PR::ControlsLocked, 5);
        else gm_wr32(player(0) + PR::DeathCounter, (uint32_t)-1);
        gm_wrf(player(0) + PR::PushX, 4.0f);
        frame();
        EXPECT_EQ(gm_rdf(hist(0, 3) + PR::ShipX), 55.0f);
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 200.0f);
        EXPECT_TRUE(trace.empty());
    }
}

TEST_F(UpdateTest, CollisionUndoneByAxis) {
    struct row { const char* what; std::set<std::pair<int32_t, int32_t>> blocked; float x, y; size_t scans; };
    const row rows[] = {
        // From (200, 180), x != y: an undone axis shows which coordinate it took back.
        {"free", {}, 205.0f, 183.0f, 2},
        {"horizontal move undone", {{205, 193}}, 200.0f, 183.0f, 3},
        {"vertical move undone", {{205, 193}, {200, 193}}, 205.0f, 180.0f, 4},
        {"both undone", {{205, 193}, {200, 193}, {205, 190}}, 200.0f, 180.0f, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        ship(0, 200.0f, 180.0f);
        gm_wr16(me + me::ShipFlag502, 0xFFFF);
        gm_wrf(player(0) + PR::PushX, 5.0f);
        gm_wrf(player(0) + PR::PushY, 3.0f);
        auto blocked = r.blocked;
        scan_answer = [blocked](const Box& b) { return blocked.count({b.l, b.t}) != 0; };
        frame();
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), r.x);
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipY), r.y);
        EXPECT_EQ(gm_rdf(player(0) + PR::PushX), 0.0f);
        EXPECT_EQ(gm_rdf(player(0) + PR::PushY), 0.0f);
        ASSERT_EQ(scans.size(), r.scans);
        ASSERT_FALSE(scans.empty());
        EXPECT_EQ(scans[0].r, 260);
    }

    // Without ShipFlag502 nothing is scanned; the clamp uses the hit box.
    struct clamp { float x, y, cx, cy; };
    // The edges are the image's Doubles (right 796, bottom 546, top and left -3); a ship past them is put
    // back at 800 and 550 less its box, or at its box's negative left (10) and top (12).
    for (const clamp& c : {clamp{-20, -20, -10, -12}, clamp{790, 540, 740, 500}, clamp{736, 496, 736, 496},
                           clamp{737, 497, 740, 500}, clamp{-13, -15, -13, -15}, clamp{-14, -16, -10, -12},
                           // NaN (a damaged restart save) compares below the left and top edges.
                           clamp{std::nanf(""), std::nanf(""), -10, -12}}) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        SetUp();
        ship(0, c.x, c.y, {10, 12, 60, 50});
        frame();
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), c.cx);
        EXPECT_EQ(gm_rdf(player(0) + PR::ShipY), c.cy);
        EXPECT_TRUE(scans.empty());
    }
}

TEST_F(UpdateTest, ExhaustFlameFollowsTheMove) {
    ship(0, 200.0f, 200.0f);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    held = [](const std::string& a, int32_t) { return a == "right"; };
    frame();
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 202.0f);
    EXPECT_EQ(lines("quad_colour"), (std::vector<std::string>{"quad_colour 3 0.3 0.4 1 1"}));
    // Flame i from draws 2i and 2i + 1: s = 24 - (0.75 r)^2, j = (2 r' - 1) x 0.375; moved 2 to the right:
    // (s + 202 - 16 - 4, 226 + j s) to (s + 202 + 26, 238 + j s).
    std::vector<std::string> flames;
    for (int i = 0; i < 3; i++) {
        const double s0 = 0.75 * gi_rnd_irregular(2u * i), s = 24.0 - s0 * s0;
        const double j = (2.0 * gi_rnd_irregular(2u * i + 1) - 1.0) * 0.375;
        char b[96];
        snprintf(b, sizeof b, "quad_rect 3 %g %g %g %g", (double)(float)(s + 182.0), (double)(float)(226.0 + j * s),
                 (double)(float)(s + 228.0), (double)(float)(238.0 + j * s));
        flames.push_back(b);
    }
    EXPECT_EQ(flames[0], "quad_rect 3 205.945 232.594 251.945 244.594");
    EXPECT_EQ(lines("quad_rect"), flames);
    EXPECT_EQ(lines("quad_draw"), (std::vector<std::string>(3, "quad_draw 3 -1")));
    EXPECT_EQ(rnd_draws, 6);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 3);

    SetUp();
    ship(0, 200.0f, 200.0f);
    gm_wr32(weapons(0) + PW::ShipKind, 2);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    frame();
    EXPECT_EQ(lines("quad_colour"), (std::vector<std::string>{"quad_colour 3 1 0.4 0.3 1"}));

    // Pushed back 3 by the drift block between the two history shifts: the flame's
    // lean comes from the newest snapshot (197), not the one before it (200).
    SetUp();
    ship(0, 200.0f, 200.0f);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    gm_wr16(me + me::ShipFlag502, 0xFFFF);
    drift(3.0f);
    scan_answer = [this](const Box&) { return scans.size() == 1; };
    held = [](const std::string& a, int32_t) { return a == "right"; };
    frame();
    ASSERT_EQ(gm_rdf(player(0) + PR::ShipX), 199.0f);
    const std::vector<std::string> rects = lines("quad_rect");
    ASSERT_EQ(rects.size(), 3u);
    const double s0 = 0.75 * gi_rnd_irregular(0), len = 24.0 - s0 * s0;
    const double j = (2.0 * gi_rnd_irregular(1) - 1.0) * 0.375;
    char b[96];
    snprintf(b, sizeof b, "quad_rect 3 %g %g %g %g", (double)(float)(len + 179.0), (double)(float)(226.0 + j * len),
             (double)(float)(len + 225.0), (double)(float)(238.0 + j * len));
    EXPECT_EQ(rects[0], b);
}

}  // namespace
}  // namespace shipt
