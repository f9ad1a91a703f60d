// The ship fly-in: 201 frames from below the screen to the start rows, the
// fades, the exact spark height, the end with its one restart save.
#include "scene_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

class FlyIn : public SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        script_rnd({});   // every Rnd 0.5: no spark (the chance is 0.5)
        gm_wr32(gm_rd32(me + me::ShotHighestUsed), 7);
        gm_wr32(gm_rd32(me + me::ShotHighestUsed) + 4, 9);
        gm_wr16(gm_rd32(me + me::PlayerShots) + rec::ShotRecord::Active, GK_TRUE);
        gm_wr16(me + me::SceneFlagA, GK_TRUE);
        gm_wr16(me + me::ShipFlagB78, GK_TRUE);
    }
    int fades() const {
        int n = 0;
        for (const quad_draw& d : draws) n += d.index == (int32_t)Q_BACKGROUND;
        return n;
    }
    uint32_t history(int e) const { return gm_rd32(me + me::ShipHistory) + rec::PlayerRecord::SIZE * (uint32_t)e; }
};

TEST_F(FlyIn, OneAndTwoPlayersFromBelowTheScreenToTheStartRows) {
    for (int players : {1, 2}) {
        gm_wr32(gd::LastPlayerIndex, (uint32_t)(players - 1));
        start(0);
        draws.clear();
        sounds.clear();
        trace.clear();
        gm_wr32(me + me::HitTally, 0);
        int hit_frame = -1;
        for (int frame = 1; frame <= 201; frame++) {
            ASSERT_EQ(pass(1).exit, 0);
            const int32_t t = 201 - frame;
            ASSERT_EQ(gm_rdi32(me + me::SceneTimer), t);
            if (hit_frame < 0 && gm_rdi32(me + me::HitTally) == 15) hit_frame = frame;
            if (frame == 1) {
                EXPECT_EQ(ship_y(0), 796.0f);
                if (players == 2) { EXPECT_EQ(ship_y(1), 596.0f); }
                EXPECT_EQ(ship_x(0), 190.0f);
                for (int k = 0; k <= 10; k++) {
                    EXPECT_EQ(gm_rdf(history(2 * k) + rec::PlayerRecord::ShipY), -64.0f);
                    EXPECT_EQ(gm_rdf(history(2 * k + 1) + rec::PlayerRecord::ShipX), players == 2 ? -64.0f : 0.0f);
                }
                EXPECT_EQ(gm_rdi32(gm_rd32(me + me::ShotHighestUsed)), -1);
                EXPECT_EQ(gm_rdi32(gm_rd32(me + me::ShotHighestUsed) + 4), -1);  // also with one player
                EXPECT_EQ(gm_rd16(gm_rd32(me + me::PlayerShots) + rec::ShotRecord::Active), GK_FALSE);
                EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_FALSE);
            }
            if (t > 0) {
                for (int i = 0; i < players; i++) {
                    EXPECT_EQ(ship_l(i, rec::PlayerRecord::ControlsLocked), 5) << frame;
                    EXPECT_EQ(ship_l(i, rec::PlayerRecord::ShipHeading), t >= 45 ? 270 : 0) << frame;
                }
                if (players == 2 && t >= 45) { EXPECT_EQ(ship_y(1), ship_y(0) - 200.0f) << frame; }
            }
            if (t == 44) {
                if (players == 1) {
                    EXPECT_EQ(ship_y(0), 260.0f);
                } else {
                    EXPECT_EQ(ship_y(0), 228.0f);
                    EXPECT_EQ(ship_y(1), 292.0f);
                }
                EXPECT_EQ(ship_l(0, rec::PlayerRecord::TiltFrame), 2);
                EXPECT_EQ(ship_x(0), gk_r4(100.0 * table_cos(88) + 100.0));
            }
            if (frame == 200) gm_wr16(me + me::DrawThisFrame, GK_FALSE);  // the last frame skipped
        }
        gm_wr16(me + me::DrawThisFrame, GK_TRUE);
        // Player 0 reaches the spark height after 100 frames (player 1 after 50).
        EXPECT_EQ(hit_frame, players == 2 ? 50 : 100);
        EXPECT_EQ(sounds.size(), 2u * players);
        for (const sound& s : sounds) {
            EXPECT_EQ(s.slot, (int32_t)SLOT_ITEM);
            EXPECT_TRUE(s.volume_ref);
            EXPECT_EQ(s.volume, 3000);
        }
        // The end: controls back, the scene off before the one save, then the full fade.
        for (int i = 0; i < players; i++) {
            EXPECT_EQ(ship_l(i, rec::PlayerRecord::ControlsLocked), 0);
            EXPECT_EQ(ship_l(i, rec::PlayerRecord::ShipHeading), 0);
        }
        EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), GK_FALSE);
        EXPECT_EQ(gm_rd16(me + me::ShipFlagB78), GK_FALSE);
        EXPECT_EQ(count("restart_save 0"), 1);
        size_t save = gi_trace_find("restart_save 0");
        ASSERT_LT(save + 1, trace.size());
        EXPECT_EQ(trace[save + 1], "scene off");
        EXPECT_EQ(gi_trace_find("quad_colour 4 1 1 1 1", save), save + 2);
        EXPECT_EQ(trace.back(), "screen_reset");
        // 10 fading frames of the climb, 9 of the sweep and the full one at the end.
        EXPECT_EQ(fades(), 20);
        // Off: nothing more happens.
        trace.clear();
        pass(1);
        EXPECT_TRUE(trace.empty());
    }
}

TEST_F(FlyIn, SkippedFramesMoveTheShipsWithoutFadesAndARestartStartsOver) {
    gm_wr32(gd::LastPlayerIndex, 0);
    start(0);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    for (int frame = 1; frame <= 50; frame++) pass(1);
    EXPECT_EQ(ship_y(0), 600.0f);
    EXPECT_EQ(fades(), 0);
    EXPECT_EQ(particles.size(), 50u * 7u);  // exhaust and six jets a frame, no spark
    // Started again mid-climb: back below the screen, 201 frames again.
    gm_wr16(me + me::SceneActive, GK_TRUE);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    pass(1);
    EXPECT_EQ(ship_y(0), 796.0f);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 200);
    EXPECT_EQ(fades(), 1);
}

TEST_F(FlyIn, SparksAboveTheSparkHeightOnlyAndTheChanceIsDrawnEveryTime) {
    gm_wr32(gd::LastPlayerIndex, 0);
    start(0);
    pass(1);
    // One climbing frame: 2 exhaust, 6 x 5 jets, the chance; 400 is not above itself.
    gm_wrf(ship(0) + rec::PlayerRecord::ShipY, 404.0f);
    script_rnd({});
    rnd_calls = 0;
    for (int k = 0; k < 33; k++) rnd_values.push_back(0.5f);
    rnd_values.push_back(0.25f);  // the spark chance: taken, but at 400 no spark
    particles.clear();
    pass(1);
    EXPECT_EQ(rnd_calls, 33);
    EXPECT_EQ(particles.size(), 7u);
    // One higher: a spark, two more Rnd.
    rnd_calls = 0;
    rnd_values.clear();
    for (int k = 0; k < 32; k++) rnd_values.push_back(0.5f);
    rnd_values.push_back(0.25f);
    particles.clear();
    pass(1);
    EXPECT_EQ(rnd_calls, 35);
    ASSERT_EQ(particles.size(), 8u);
    EXPECT_EQ(particles[7].r, 1.0f);
    EXPECT_EQ(particles[7].g, 0.5f);
    EXPECT_EQ(particles[7].b, 0.2f);
    EXPECT_EQ(particles[7].y, 396.0f);
    EXPECT_EQ(particles[7].life, 20);
}

// Every value of the particles of a climbing frame, a spark and a sweeping
// frame, with speed constants unlike the others (A 2, B 1.5, C 9) and a Rnd
// value of its own for every draw; the fade's alpha on each of its frames.
class FlyInValues : public FlyIn {
public:
    void SetUp() override {
        FlyIn::SetUp();
        pool({{0x4024B4, false, 2.0}, {0x401738, false, 1.5}, {0x401750, false, 9.0}});
        gm_wr32(gd::LastPlayerIndex, 0);
        start(0);
    }
    // Queues n values 0.01 k from k = first on and returns them.
    std::vector<float> queue(int first, int n) {
        std::vector<float> v;
        for (int k = 0; k < n; k++) v.push_back(0.01f * (float)(first + k));
        rnd_values.insert(rnd_values.end(), v.begin(), v.end());
        return v;
    }
    static void expect(const particle& p, const particle& w, const char* what) {
        EXPECT_EQ(std::vector<float>({p.x, p.y, p.dx, p.dy, p.r, p.g, p.b, p.p12}),
                  std::vector<float>({w.x, w.y, w.dx, w.dy, w.r, w.g, w.b, w.p12})) << what;
        EXPECT_EQ(std::vector<int32_t>({p.size, p.p9, p.life, p.kind}),
                  std::vector<int32_t>({w.size, w.p9, w.life, w.kind})) << what;
    }
};

TEST_F(FlyInValues, ClimbingFrameExhaustAndSixJets) {
    std::vector<float> r = queue(1, 2 + 30);
    rnd_values.push_back(0.75f);  // the spark chance, not taken
    pass(1);                      // t = 200: the ship at (190, 796)
    ASSERT_EQ(particles.size(), 7u);
    const float x = 190, y = 796;
    expect(particles[0], {(float)(10.0 + x), y, (float)(2.0 * r[0] - 1.5), (float)(4.0 + 9.0 * r[1]), 1, 1, 1, 10, 0, 10, 10, 10},
           "exhaust");
    for (int j = 0; j < 6; j++) {
        const float* q = &r[(size_t)(2 + 5 * j)];
        expect(particles[(size_t)j + 1],
               {(float)(x + 8.0 * q[0]), (float)(40.0 + y), (float)(6.0 * q[1] - 2.0), (float)(4.0 + 9.0 * q[2]), 1,
                (float)(q[3] * 0.25 + 0.25), (float)(q[4] * 0.5), 32, 0, 5, 16, 1},
               "jet");
    }
}

TEST_F(FlyInValues, SparkAboveTheSparkHeightTakesItsOwnTwoDraws) {
    pass(1);
    gm_wrf(ship(0) + rec::PlayerRecord::ShipY, 300.0f);  // climbs to 296
    particles.clear();
    rnd_values.clear();
    queue(1, 32);
    rnd_values.push_back(0.25f);  // taken
    std::vector<float> s = queue(60, 2);
    pass(1);
    ASSERT_EQ(particles.size(), 8u);
    expect(particles[7], {200, 296, (float)(7.0 * s[0] - 4.0), (float)(7.0 * s[1] - 4.0), 1, 0.5f, 0.2f, 10, 0, 20, 16, 20},
           "spark");
}

// The spark needs its chance strictly below 0.5 and the ship strictly above
// 400, the height after this frame's climb.
TEST_F(FlyInValues, SparkNeedsBothBoundsStrictly) {
    struct { float y, chance; bool spark; } rows[] = {
        {404, 0.25f, false}, {400, 0.5f, false}, {400, 0.25f, true}, {400, 0.49f, true}};
    pass(1);
    for (const auto& r : rows) {
        gm_wrf(ship(0) + rec::PlayerRecord::ShipY, r.y);  // climbs to y - 4
        particles.clear();
        rnd_values.clear();
        queue(1, 32);
        rnd_values.push_back(r.chance);
        pass(1);
        EXPECT_EQ(particles.size(), r.spark ? 8u : 7u) << r.y << " " << r.chance;
    }
}

// At the end the heading is set back to 0 whatever it was turned to.
TEST_F(FlyInValues, EndSetsTheHeadingBack) {
    for (int frame = 1; frame < 201; frame++) pass(1);
    gm_wr32(ship(0) + rec::PlayerRecord::ShipHeading, 7);
    pass(1);
    EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), GK_FALSE);
    EXPECT_EQ(ship_l(0, rec::PlayerRecord::ShipHeading), 0);
}

TEST_F(FlyInValues, SweepingFrameExhaustAndCLngOfTheTimeOverTenJets) {
    pass(1);
    gm_wr32(me + me::SceneTimer, 36);  // t = 35: CLng(3.5) = 4, five jets
    particles.clear();
    rnd_values.clear();
    std::vector<float> r = queue(1, 2 + 25);
    pass(1);
    const float x = gk_r4(100.0 * table_cos(70) + 100.0), y = 260;
    EXPECT_EQ(ship_x(0), x);
    ASSERT_EQ(particles.size(), 6u);
    expect(particles[0], {(float)(x - 4.0), (float)(20.0 + y), (float)(3.0 * r[0]), (float)(2.0 * r[1] - 1.5), 1, 1, 1, 20, 0, 4, 10, 10},
           "exhaust");
    for (int j = 0; j < 5; j++) {
        const float* q = &r[(size_t)(2 + 5 * j)];
        expect(particles[(size_t)j + 1],
               {(float)(x - 30.0), (float)(y + 6.0 * q[0]), (float)(5.0 - 9.0 * q[1]), (float)(6.0 * q[2] - 2.0), 1,
                (float)(q[3] * 0.25 + 0.25), (float)(q[4] * 0.5), 48, 0, 5, 16, 1},
               "jet");
    }
}

TEST_F(FlyInValues, FadeAlphasOfTheClimbTheSweepAndTheEnd) {
    std::vector<std::string> got;
    int rects = 0;
    for (int frame = 1; frame <= 201; frame++) {
        trace.clear();
        pass(1);
        for (const std::string& l : trace) {
            if (l.rfind("quad_colour 4 ", 0) == 0) got.push_back(std::to_string(frame) + ": " + l.substr(14));
            rects += l == "quad_rect 4 0 0 800 550";  // over the play field
        }
    }
    EXPECT_EQ(rects, 20);
    std::vector<std::string> want;
    char b[64];
    for (int t = 200; t > 190; t--) {
        snprintf(b, sizeof b, "%d: 1 1 1 %g", 201 - t, (double)(float)((t - 190) / 10.0));
        want.push_back(b);
    }
    for (int t = 9; t >= 1; t--) {
        snprintf(b, sizeof b, "%d: 1 1 1 %g", 201 - t, (double)(float)((11 - t) / 10.0));
        want.push_back(b);
    }
    want.push_back("201: 1 1 1 1");
    EXPECT_EQ(got, want);
}

}  // namespace
