// The standing beam (kind 8): the side by the exact bits of VelX, the row
// scan, band and core, spray, flash and the strip hit, the alpha over the
// lifetime, the core and lifetime for whole and fractional levels, the spray
// frames, and undrawn frames.
#include "trail_kit.h"

using namespace wpt;

class BeamTest : public TrailTest {
public:
    std::string f(double v) const { return num((float)v); }
};

// Side x struck, over a three-frame beam at (300, 200) with the spray in
// every frame (StageClock 4).
TEST_F(BeamTest, SideAndStrikeOverTheLifetime) {
    struct side { float vx; bool right; };
    const side sides[] = {{1.0f, true}, {-1.0f, false}, {0.0f, false}, {0.5f, false}};
    for (const side& sd : sides) {
        for (bool struck : {false, true}) {
            SCOPED_TRACE(std::to_string(sd.vx) + (struck ? " struck" : " clear"));
            SetUp();
            gm_wr32(me + me::StageClock, 4);
            gm_wr32(statics + st::ShotTempB, 1234);
            cosv = 0.5f;
            sinv = 0.25f;
            rnd = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
            const int32_t s = struck ? (sd.right ? 500 : 100) : (sd.right ? 800 : -1);
            g_row_answer = s;
            put(0, 0, shot{8, 3.0f, 7.0f, sd.vx, 0.0f, 300.0f, 200.0f, -1, 0, 0, 1});
            const char* alpha[3] = {"1", "0.7", "0.6"};
            for (int fr = 0; fr < 3; fr++) {
                SCOPED_TRACE(fr + 1);
                ASSERT_EQ(frame(), 0);
                ASSERT_EQ(lines("row ").size(), 1u);
                EXPECT_EQ(lines("row ").at(0).rfind(sd.right ? "row right 300 200 800 200 " : "row left 0 200 300 200 ", 0),
                          0u);
                std::string x0 = "300", x1 = std::to_string(s);
                if (!struck) {
                    if (sd.right) x1 = "800";
                    else x0 = "0", x1 = "300";
                }
                const std::string ends = "beam " + x0 + " 200 " + x1 + " 200 ";
                std::vector<std::string> beams = {ends + "6 1 1 0.2 " + alpha[fr] + " 1 1 0.2 " + alpha[fr] + " 0"};
                if (fr == 0) beams.push_back(ends + "3 1 1 1 1 1 1 1 1 -1");
                EXPECT_EQ(lines("beam"), beams);
                if (struck) {
                    const int32_t a = sd.right ? 0 : 180;
                    EXPECT_EQ(lines("cos").size(), 2u);
                    EXPECT_EQ(lines("sin").size(), 2u);
                    EXPECT_EQ(lines("cos").at(0), "cos " + std::to_string(a) + " 0");
                    // From S - 10 on both sides, 6 back along the direction, 1.5 above.
                    EXPECT_EQ(lines("particle"),
                              std::vector<std::string>{"particle " + std::to_string(s - 13) + " 197 1 0.5 1 1 0.2 20 2 10 15 " +
                                                       std::to_string(a)});
                    EXPECT_EQ(lines("colour"), std::vector<std::string>{std::string("colour 8 1 1 0.2 ") + alpha[fr]});
                    EXPECT_EQ(lines("corners"), std::vector<std::string>{"corners 8 " + std::to_string(s - 8) + " 197 " +
                                                                         std::to_string(s + 8) + " 203"});
                    EXPECT_EQ(lines("draw"), std::vector<std::string>{"draw 8 0"});
                    EXPECT_EQ(lines("hit"), std::vector<std::string>{
                                                sd.right ? "hit 300 200 " + std::to_string(s + 1) + " 201 7 0 0 -1 0 0 1 0"
                                                         : "hit " + std::to_string(s - 1) + " 200 300 201 7 0 0 -1 0 0 1 0"});
                    EXPECT_EQ(gm_rdi32(statics + st::ShotTempB), 7) << "the left-over";
                } else {
                    for (const char* n : {"cos", "sin", "particle", "colour", "corners", "draw", "hit"})
                        EXPECT_TRUE(lines(n).empty()) << n;
                    EXPECT_EQ(gm_rdi32(statics + st::ShotTempB), 1234);
                }
                EXPECT_EQ(gm_rdi32(statics + st::ShotTempA), s);
                EXPECT_EQ(get(0, 0).strength, 7.0f);
                EXPECT_EQ(get(0, 0).x, 300.0f);
                EXPECT_EQ(get(0, 0).active, fr < 2 ? -1 : 0);
            }
            EXPECT_EQ(rnd_draws, struck ? 6 : 0);
        }
    }
}

// Level 0 lives one frame with band and core at alpha 1; 2.5 lives two frames
// and never draws the core; a negative whole level still one frame, with its core.
TEST_F(BeamTest, LevelGivesLifetimeAndCore) {
    struct row { float level; int frames; int cores; };
    const row rows[] = {{0.0f, 1, 1}, {2.5f, 2, 0}, {-3.0f, 1, 1}, {4.0f, 4, 1}};
    for (const row& w : rows) {
        SCOPED_TRACE(w.level);
        SetUp();
        g_row_answer = 800;
        put(0, 0, shot{8, w.level, 7.0f, 1.0f, 0.0f, 300.0f, 200.0f, -1, 0, 0, 1});
        int cores = 0, frames = 0;
        while (get(0, 0).active && frames < 10) {
            ASSERT_EQ(frame(), 0);
            frames++;
            for (const std::string& l : lines("beam")) cores += l.find(" 3 1 1 1 1 ") != std::string::npos;
            ASSERT_FALSE(lines("beam").empty());
            if (frames == 1) { EXPECT_EQ(lines("beam").at(0), "beam 300 200 800 200 6 1 1 0.2 1 1 1 0.2 1 0"); }
        }
        EXPECT_EQ(frames, w.frames);
        EXPECT_EQ(cores, w.cores);
    }
}

// The spray comes when StageClock Mod 4 is 0, or Mod 2 is 0 for a beam whose
// Level equals the image's zero; negative clocks too.
TEST_F(BeamTest, SprayFrames) {
    struct row { int32_t clock; float level; bool sprays; };
    const row rows[] = {{4, 3.0f, true}, {2, 3.0f, false}, {2, 0.0f, true}, {3, 0.0f, false},
                        {-8, 3.0f, true}, {-6, 0.0f, true}, {-6, 3.0f, false}};
    for (const row& w : rows) {
        SCOPED_TRACE(std::to_string(w.clock) + " " + std::to_string(w.level));
        SetUp();
        gm_wr32(me + me::StageClock, (uint32_t)w.clock);
        rnd = {0.5f, 0.5f};
        g_row_answer = 500;
        put(0, 0, shot{8, w.level, 7.0f, 1.0f, 0.0f, 300.0f, 200.0f, -1, 0, 0, 1});
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(lines("particle").size(), w.sprays ? 1u : 0u);
        EXPECT_EQ(rnd_draws, w.sprays ? 2 : 0);
        EXPECT_EQ(lines("hit").size(), 1u) << "the hit comes in every struck frame";
    }
}

// An undrawn frame still scans, sprays and hits; the flash is not drawn.
TEST_F(BeamTest, UndrawnFrame) {
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr32(me + me::StageClock, 0);
    rnd = {0.5f, 0.5f};
    g_row_answer = 500;
    put(0, 0, shot{8, 3.0f, 7.0f, 1.0f, 0.0f, 300.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(lines("row ").size(), 1u);
    EXPECT_EQ(lines("particle").size(), 1u);
    EXPECT_EQ(lines("hit").size(), 1u);
    EXPECT_TRUE(lines("colour").empty());
    EXPECT_TRUE(lines("corners").empty());
    EXPECT_TRUE(lines("draw").empty());
}
