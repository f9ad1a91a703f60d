// The zoom glow, the lightning and the light band: copies of the field drawn
// back enlarged, the waiting frames' random numbers, the 49 frames of a
// flash, the thunder, the two bolts on one zigzag, the band at the flash.
#include <cmath>
#include "scene_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

class Weather : public SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        gi_trace_form1(f1::g_005353A0, "bolt", "FFFFFvFFFF.I");
    }
    int draws_of(int q) const {
        int n = 0;
        for (const quad_draw& d : draws) n += d.index == q;
        return n;
    }
    void early() { ASSERT_EQ(pass(0).exit, 0); }
};

TEST_F(Weather, ZoomGlowGrowsOverAHundredFramesAndDrawsTwentyOneCopies) {
    start(2);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    for (int k = 0; k < 30; k++) early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 30);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(count_prefix("Blt"), 0);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    early();
    EXPECT_EQ(gi_trace_find("blend_off") + 1, gi_trace_find("Blt texture dst 0 0 1024 512 from back 0 0 800 275 flags 16777216"));
    ASSERT_EQ(setups.size(), 21u);
    ASSERT_EQ(draws.size(), 21u);
    for (int k = 0; k < 21; k++) {
        const quad_setup& s = setups[k];
        EXPECT_EQ(s.index, (int32_t)Q_OVERLAY);
        EXPECT_EQ(s.tex[2], 1024);
        EXPECT_EQ(s.scr[0], -5 * k);
        EXPECT_EQ(s.scr[3], 275 + 5 * k);
        EXPECT_EQ(s.rgba[3], 0.31f);
        EXPECT_EQ(s.rgba[0], 1.0f);
        EXPECT_EQ(s.angle, 0);
        EXPECT_EQ(draws[k].flag, GK_TRUE);
        EXPECT_EQ(draws[k].filter, GK_TRUE);
    }
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_TRUE);
    // Full strength from frame 100 on; a background of kind 0 draws nothing.
    for (int k = 0; k < 80; k++) early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 100);
    EXPECT_EQ(setups.back().rgba[3], 1.0f);
    setups.clear();
    gm_wr32(me + me::StageBackgroundKind, 0);
    early();
    EXPECT_TRUE(setups.empty());
}

TEST_F(Weather, WaitingFramesDrawARandomNumberAndAFlashLastsFortyNineFrames) {
    start(3);
    script_rnd({0.5f, 0.5f, 0.5f});
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    gm_wr32(me + me::LoopI, 33);
    early();
    early();
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    early();
    EXPECT_EQ(rnd_calls, 3);
    EXPECT_EQ(draws_of(Q_BACKGROUND), 1);  // the darkening, on the drawn frame only
    for (const quad_draw& d : draws)
        if (d.index == Q_BACKGROUND) { EXPECT_EQ(d.filter, GK_TRUE); }  // drawn with the linear filter
    EXPECT_EQ(count("quad_rect 4 0 0 800 550"), 1);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 0);
    // A flash starts: its x, the thunder twice at a random frequency.
    rnd_values = {0.05f, 0.5f, 0.25f};
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 1);
    EXPECT_EQ(gm_rdi32(me + me::SceneVars + 4), 450);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 13525);
    ASSERT_EQ(sounds.size(), 2u);
    for (const sound& s : sounds) {
        EXPECT_EQ(s.slot, (int32_t)SLOT_SCRIPTED_A);
        EXPECT_TRUE(s.freq_ref);
        EXPECT_EQ(s.freq, 13525);
        EXPECT_TRUE(s.volume_ref);
    }
    // Undrawn, the flash still counts and ends after 49 frames, without Rnd.
    rnd_calls = 0;
    for (int k = 0; k < 48; k++) early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 49);
    early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 0);
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_EQ(count_prefix("bolt"), 0);
}

TEST_F(Weather, SoundOffOrNoBackgroundStillStartTheFlash) {
    start(3);
    script_rnd({0.05f, 0.5f});
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    gm_wr32(me + me::LoopI, 33);
    early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 1);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 33);
    EXPECT_EQ(rnd_calls, 2);
    // Background kind 0: nothing drawn, the flash sounds.
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(me + me::StageBackgroundKind, 0);
    gm_wr16(me + me::SceneActive, GK_TRUE);  // a restart ends the flash
    rnd_values = {0.05f, 0.5f, 0.5f};
    draws.clear();
    early();
    EXPECT_EQ(sounds.size(), 2u);
    early();
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 2);
    EXPECT_TRUE(draws.empty());
}

TEST_F(Weather, AFlashFrameDrawsTheShaftTwoBoltsAndFiveCopies) {
    start(3);
    gm_wr16(me + me::SceneActive, GK_FALSE);
    gm_wr32(me + me::SceneTimer, 10);
    gm_wr32(me + me::SceneVars + 4, 300);
    script_rnd({0.5f});
    early();
    EXPECT_EQ(gm_rdi32(me + me::SceneVars), 15000);  // the seed of this frame
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 11);
    // The shaft: two dark strips meeting at x = 300.
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[0].index, (int32_t)Q_STAGE);
    EXPECT_EQ(draws[0].x[0], -300.0f);
    EXPECT_EQ(draws[0].x[1], 300.0f);
    EXPECT_EQ(draws[0].y[2], 550.0f);
    EXPECT_EQ(draws[1].x[0], 300.0f);
    EXPECT_EQ(draws[1].x[3], 1300.0f);
    EXPECT_EQ(count("bolt 300 0 300 550 50 5 50 0.7 0.7 0.7 0"), 1);
    EXPECT_EQ(count("bolt 300 0 300 550 20 5 50 1 1 1 -1"), 1);
    EXPECT_EQ(count("Blt texture dst 0 0 1024 512 from back 0 0 800 550 flags 16777216"), 1);
    ASSERT_EQ(setups.size(), 5u);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(setups[k].scr[0], -25 * k);
        EXPECT_EQ(setups[k].scr[3], 550 + 25 * k);
        EXPECT_EQ(setups[k].rgba[3], 0.4f);  // (25 - |10 - 25|) / 25
    }
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_TRUE);
}

// The waiting frame darkens the field to half on any background but kind 0
// (a detonation's negative kinds too); a draw exactly at the chance (0.1)
// starts no flash.
TEST_F(Weather, WaitingFrameDarkensOnANegativeBackgroundAndTheChanceIsStrict) {
    start(3);
    struct { int32_t background; float r; bool dark, flash; } rows[] = {
        {-1, 0.1f, true, false}, {-2, 0.5f, true, false}, {0, 0.5f, false, false}, {1, 0.09f, true, true}};
    for (const auto& r : rows) {
        gm_wr16(me + me::SceneActive, GK_TRUE);
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)r.background);
        script_rnd({r.r, 0.5f, 0.5f});
        trace.clear();
        early();
        EXPECT_EQ(count("quad_colour 4 0 0 0 0.5"), r.dark ? 1 : 0) << r.background;
        EXPECT_EQ(gm_rdi32(me + me::SceneTimer), r.flash ? 1 : 0) << r.background;
    }
}

// A flash frame: the shaft's strips at 0.8 black, the seed CLng(30000 Rnd)
// (20999.99 rounds up), and the glow (25 - |t - 25|) / 25 on each side of its peak.
TEST_F(Weather, FlashFrameSeedStripsAndGlowByTheFrame) {
    start(3);
    gm_wr16(me + me::SceneActive, GK_FALSE);
    gm_wr32(me + me::SceneVars + 4, 300);
    struct { int32_t t; float alpha; } rows[] = {{24, 0.96f}, {25, 1.0f}, {26, 0.96f}, {40, 0.4f}};
    for (const auto& r : rows) {
        gm_wr32(me + me::SceneTimer, (uint32_t)r.t);
        script_rnd({0.7f});
        trace.clear();
        setups.clear();
        early();
        EXPECT_EQ(gm_rdi32(me + me::SceneVars), 21000) << r.t;
        EXPECT_EQ(count("quad_colour 3 0 0 0 0.8"), 1) << r.t;
        ASSERT_EQ(setups.size(), 5u) << r.t;
        EXPECT_EQ(setups[0].rgba[3], gk_r4((25.0 - std::abs(r.t - 25)) / 25.0)) << r.t;
        EXPECT_EQ(setups[0].rgba[3], r.alpha) << r.t;
    }
}

TEST_F(Weather, LightBandShowsAtTheFlashWhileTheTimerIsPositive) {
    table({0, 1, 2, 2, 4, 5, 6, 7});  // scene 3's late entry: the light band
    start(3);
    gm_wr32(me + me::SceneVars + 4, 250);
    pass(1);  // SceneActive: nothing
    gm_wr16(me + me::SceneActive, GK_FALSE);
    pass(1);  // timer 0: nothing
    EXPECT_TRUE(draws.empty());
    gm_wr32(me + me::SceneTimer, 3);
    trace.clear();
    pass(1);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(trace.front(), "quad_colour 3 1 1 1 0.3");
    const quad_draw& d = draws[0];
    EXPECT_EQ(d.index, (int32_t)Q_STAGE);
    EXPECT_EQ(d.flag, GK_FALSE);
    EXPECT_EQ(d.filter, GK_TRUE);
    const float xs[4] = {-150, 650, -150, 650}, ys[4] = {0, 0, 550, 550};
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(d.x[v], xs[v]);
        EXPECT_EQ(d.y[v], ys[v]);
    }
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 3);  // it counts nothing
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    pass(1);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr32(me + me::StageBackgroundKind, 0);
    pass(1);
    EXPECT_EQ(draws.size(), 1u);
}

// The real bolt: both follow the same zigzag, the second narrower.
class WeatherBolts : public SceneTest {};

TEST_F(WeatherBolts, BothBoltsShareTheirInnerPoints) {
    start(3);
    gm_wr16(me + me::SceneActive, GK_FALSE);
    gm_wr32(me + me::SceneTimer, 25);
    gm_wr32(me + me::SceneVars + 4, 400);
    ASSERT_EQ(pass(0).exit, 0);
    ASSERT_EQ(draws.size(), 2u + 6u + 6u + 5u);
    float width[2] = {0, 0};
    bool zigzag = false;
    for (int k = 0; k < 6; k++) {
        const quad_draw& a = draws[2 + k];
        const quad_draw& b = draws[8 + k];
        ASSERT_EQ(a.index, (int32_t)Q_STAGE);
        EXPECT_EQ(a.flag, GK_FALSE);
        EXPECT_EQ(b.flag, GK_TRUE);
        float ax = 0, ay = 0, bx = 0, by = 0;
        for (int v = 0; v < 4; v++) ax += a.x[v] / 4, ay += a.y[v] / 4, bx += b.x[v] / 4, by += b.y[v] / 4;
        EXPECT_NEAR(ax, bx, 1e-3) << k;
        EXPECT_NEAR(ay, by, 1e-3) << k;
        zigzag = zigzag || std::fabs(ax - 400.0f) > 1.0f;
        width[0] = std::max(width[0], std::hypot(a.x[0] - a.x[1], a.y[0] - a.y[1]));
        width[1] = std::max(width[1], std::hypot(b.x[0] - b.x[1], b.y[0] - b.y[1]));
    }
    EXPECT_TRUE(zigzag);
    EXPECT_GT(width[0], width[1]);
    ASSERT_FALSE(setups.empty());
    EXPECT_EQ(setups.back().rgba[3], 1.0f);  // the glow's top at frame 25
}

}  // namespace
