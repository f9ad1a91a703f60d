// The closing screen: the set-up alone when Escape is down, the dots'
// targets in both patterns, the rain, the caption, the fading capture, the
// end on GameState and a second pattern with more dots than the first.
#include <cmath>
#include "screens_kit.h"
#include "game/screens/screens.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

struct rect_call { int32_t clock, index; float l, t, r, b; };
struct particle { int32_t clock; float x, y, vx, vy, g, b; int32_t size, wait, life, kind; float last; };

class Closing : public SpecialsTest {
public:
    uint32_t keys = 0;
    int stop_after = 1;            // pacing calls after which GameState turns stop_state
    int32_t stop_state = 10;
    std::vector<rect_call> rects;
    std::vector<particle> particles;
    void SetUp() override {
        SpecialsTest::SetUp();
        pool({{0x401848, false, 10.0},   // pattern A spacing
              {0x4023C8, false, 1.0},    // pattern A x; the horizontal pull's divisor
              {0x401414, false, 100.0},  // pattern A y
              {0x405680, true, 800.0}, {0x405670, true, 600.0}, {0x405678, true, 50.0},
              {0x4013C0, false, 20.0},   // pattern B spacing
              {0x404404, false, 300.0}, {0x405668, false, 200.0},
              {0x40171C, false, 1.0},    // the vertical pull's divisor
              {0x405660, true, 0.0},     // damping: each dot sits on its target plus the wobble
              {0x401718, false, 4.0},    // side of a dot
              {0x401748, false, 6.0}, {0x402524, false, 1.0},
              {0x4013F0, true, 0.5}, {0x401858, true, 0.25}});
        gi_lit_bstr(0x40FF4C, "X");
        gi_lit_bstr(0x412E34, "bye");
        gi_lit_bstr(0x41254C, "CapFace");
        pattern_a({"X X", " X ", "", "", ""});
        pattern_b({"X X", " X ", "", "", ""});
        gi_array_template(lit::ClosingPatternTemplate);  // the pattern's five Strings
        keys = gi_declared_array("gd", 0, gd::KeyState);
        gm_wr32(me + me::QuadSpinParticle, 8);
        gm_wr32(me + me::BackBuffer, surface(800, 600));
        for (const char* n : {"__vbaAryConstruct2", "__vbaAryDestruct"}) gi_import(n);
        gi_trace_form1(f1::g_00545C70, "transition", "LI");
        gi_trace_form1(f1::g_004FCB10, "load_sprites", "");
        gi_trace_form1(f1::g_0050D490, "background", "");
        gi_trace_form1(f1::g_004EDF80, "sparks", "L");
        gi_trace_form1(f1::g_004EB7E0, "particles", "");
        gi_trace_form1(f1::g_00505950, "pace", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
            gi_frame_tick("the closing screen's pacing");
            if (++paced >= stop_after) gm_wr32(gd::GameState, (uint32_t)stop_state);
            return 0u;
        });
        gi_trace_form1(f1::g_00506270, "quad_rect", "Lffff", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            rects.push_back({gm_rdi32(me + me::StageClock), gm_rdi32(a[1]), gk_arg_r4(a[2]), gk_arg_r4(a[3]),
                             gk_arg_r4(a[4]), gk_arg_r4(a[5])});
            return 0u;
        });
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(gm_rdf(a[5]), 1.0f);
            particles.push_back({gm_rdi32(me + me::StageClock), gk_arg_r4(a[1]), gk_arg_r4(a[2]), gm_rdf(a[3]),
                                 gm_rdf(a[4]), gm_rdf(a[6]), gm_rdf(a[7]), (int32_t)a[8], gm_rdi32(a[9]),
                                 gm_rdi32(a[10]), gm_rdi32(a[11]), gm_rdf(a[12])});
            return 0u;
        });
        gi_frame_cap(1000);
    }
    void pattern_a(std::initializer_list<const char*> l) { lines(0x412CD4, 0x30, l); }
    void pattern_b(std::initializer_list<const char*> l) {
        const uint32_t at[5] = {0x412DC4, 0x412DD8, 0x412DFC, 0x412E10, 0x412E24};
        int k = 0;
        for (const char* s : l) gi_lit_bstr(at[k++], s);
    }
    void lines(uint32_t first, uint32_t step, std::initializer_list<const char*> l) {
        uint32_t a = first;
        for (const char* s : l) { gi_lit_bstr(a, s); a += step; }
    }
    void run() { gi_run(0x546C30, {me}); }
    // The orange squares drawn at one clock value.
    std::vector<rect_call> dots_at(int32_t clock) const {
        std::vector<rect_call> out;
        for (const rect_call& r : rects)
            if (r.clock == clock && r.index == Q_FULLSCREEN) out.push_back(r);
        return out;
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : trace) n += l == line;
        return n;
    }
};

TEST_F(Closing, EscapeDownOnEntryRunsTheSetUpAndBothTransitionsOnly) {
    gm_wr16(keys + 2, GK_TRUE);
    gm_wr16(me + me::SceneFlagA, GK_TRUE);  // cleared by the set-up
    screens_rnd(*this, {});
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"transition 0 0", "load_sprites", "quad_rect 4 0 0 800 600",
                                               "quad_colour 4 0 0 0 1", "quad_draw 4 0", "quad_colour 4 0 0 0 1",
                                               "pace 1000", "transition 0 0"}));
    EXPECT_EQ(rnd_calls, 6);  // two per dot of the first pattern
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 0);
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 4);
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), GK_TRUE);
    EXPECT_EQ(gm_rdi32(me + me::StageEventValue), 1);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
}

// Any GameState but 0 ends the screen, not only the game's leaving.
TEST_F(Closing, AnyGameStateButZeroEndsTheScreen) {
    for (int32_t state : {1, 8, 10, -1}) {
        SCOPED_TRACE(state);
        trace.clear();
        gm_wr32(gd::GameState, 0);
        paced = 0;
        stop_after = 3;  // the pause, then frames 1 and 2
        stop_state = state;
        gm_wr16(me + me::SceneFlagC, GK_TRUE);      // both cleared on every frame
        gm_wr16(me + me::MenuStateReset, GK_TRUE);
        run();
        EXPECT_EQ(gm_rd16(me + me::SceneFlagC), 0);
        EXPECT_EQ(gm_rd16(me + me::MenuStateReset), 0);
        EXPECT_EQ(count("present 0"), 2);
        EXPECT_EQ(count("transition 0 0"), 2);
        EXPECT_EQ(gm_rdi32(gd::GameState), state);
    }
}

// The capture quad beyond SpriteDefs: no sprite rectangle to cut from, so the
// fading capture gets an all-zero texture rectangle, not the screen's.
TEST_F(Closing, TheCaptureOfNoSuchSpriteHasAZeroTextureRectangle) {
    stop_after = 3;  // the pause, then frames 1 and 2
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wrf(me + me::ScreenFade, 1.0f);
    gm_wr32(me + me::QuadScreenDim, SPRITES + 5);
    run();
    ASSERT_EQ(setups.size(), 2u);
    for (const quad_setup& s : setups) {
        EXPECT_EQ(s.index, SPRITES + 5);
        EXPECT_EQ(s.scr[2], 800);
        for (int k = 0; k < 4; k++) EXPECT_EQ(s.tex[k], 0) << k;
    }
}

// The capture's fade over two frames from its value on entry: only exactly
// the floor restarts it at 1 without a draw; below the floor it is drawn
// once at 0 and switched off. The capture is white at every step.
TEST_F(Closing, TheCaptureFadesFromItsValueOnEntry) {
    const struct { float entry; std::vector<float> alphas; bool on_after; } rows[] = {
        {0.0f, {0.75f}, true},
        {-0.5f, {0.0f}, false},
        {0.25f, {0.0f}, false},
        {0.5f, {0.25f, 0.0f}, false},
        {0.75f, {0.5f, 0.25f}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        gm_wr32(gd::GameState, 0);
        paced = 0;
        stop_after = 3;  // the pause, then frames 1 and 2
        gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
        gm_wrf(me + me::ScreenFade, r.entry);
        setups.clear();
        run();
        ASSERT_EQ(setups.size(), r.alphas.size());
        for (size_t k = 0; k < setups.size(); k++) {
            EXPECT_EQ(setups[k].index, Q_SCREENDIM) << k;
            EXPECT_EQ(setups[k].rgba[0], 1.0f) << k;
            EXPECT_EQ(setups[k].rgba[1], 1.0f) << k;
            EXPECT_EQ(setups[k].rgba[2], 1.0f) << k;
            EXPECT_EQ(setups[k].rgba[3], r.alphas[k]) << k;
        }
        EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), r.on_after ? GK_TRUE : GK_FALSE);
    }
}

// The dots sit on their targets plus a wobble of 10 degrees per frame and
// per dot: pattern A row by row up to frame 399, pattern B column by column
// from frame 400.
TEST_F(Closing, DotsFollowTheFirstPatternByRowsThenTheSecondByColumns) {
    stop_after = 402;  // the pause of 1000 ms, then frames 1 to 401
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wrf(me + me::ScreenFade, 0.0f);  // at the floor: the first frame restarts the fade at 1
    run();
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 401);
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(count("transition 0 0"), 2);
    EXPECT_EQ(count("present 0"), 401);
    EXPECT_EQ(count("pace 18"), 401);
    struct target { float x, y; };
    const target a[3] = {{11, 100}, {31, 100}, {21, 110}};   // (1, 0), (3, 0), (2, 1)
    const target b[3] = {{320, 200}, {340, 220}, {360, 200}};  // (1, 0), (2, 1), (3, 0)
    for (int32_t clock : {2, 399, 400, 401}) {
        SCOPED_TRACE(clock);
        std::vector<rect_call> d = dots_at(clock);
        ASSERT_EQ(d.size(), 3u);
        for (int i = 0; i < 3; i++) {
            const target& t = clock < 400 ? a[i] : b[i];
            int32_t deg = 10 * (clock + i);
            EXPECT_NEAR(d[i].l, t.x + table_sin(deg), 1e-3) << i;
            EXPECT_NEAR(d[i].t, t.y + table_cos(deg), 1e-3) << i;
            EXPECT_FLOAT_EQ(d[i].r, d[i].l + 4) << i;
        }
    }
    // The background fades in over frames 1 to 99 only.
    EXPECT_EQ(count("quad_draw 4 0"), 1 + 99);
    EXPECT_TRUE(particles.empty());
    EXPECT_TRUE(texts.empty());
    // The capture's fade: restarted at 1, then 0.25 a frame down to 0, drawn over the whole frame.
    ASSERT_EQ(setups.size(), 4u);
    const float alphas[4] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(setups[k].index, Q_SCREENDIM);
        EXPECT_EQ(setups[k].rgba[3], alphas[k]) << k;
        EXPECT_EQ(setups[k].scr[2], 800);
        EXPECT_EQ(setups[k].scr[3], 600);
    }
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
}

TEST_F(Closing, RainFromFrame601AndTheCaptionFromFrame751) {
    stop_after = 880;  // frames 1 to 879
    screens_rnd(*this, {});  // six draws for the dots, then five a drop, each its own value
    // The drop's x speed factor (also the vertical pull's divisor) and its y speed base
    // apart from the y speed factor and the x speed offset (1 and 4).
    pool({{0x40171C, false, 1.5}, {0x401750, false, 4.5}});
    run();
    ASSERT_EQ(particles.size(), 279u);
    const particle& p = particles[0];
    EXPECT_EQ(p.clock, 601);
    EXPECT_EQ(p.x, 336.0f);
    EXPECT_EQ(p.y, -128.0f);
    EXPECT_EQ(p.vx, 1.5f * 0.1796875f - 4);
    EXPECT_EQ(p.vy, 4.5f + 1 * 0.7265625f);
    EXPECT_EQ(p.g, 0.2421875f * 0.5f + 0.5f);
    EXPECT_EQ(p.b, 0.5703125f * 0.25f);
    EXPECT_EQ(p.size, 128);
    EXPECT_EQ(p.wait, 0);
    EXPECT_EQ(p.life, 50);
    EXPECT_EQ(p.kind, 14);
    EXPECT_EQ(p.last, 6 * 0.0234375f - 1);
    // The next drop takes the next five: draws 11 to 15.
    EXPECT_EQ(particles[1].vx, 1.5f * 0.8046875f - 4);
    EXPECT_EQ(particles[1].last, 6 * 0.0546875f - 1);
    EXPECT_EQ(rnd_calls, 6 + 5 * 279);
    // Frames 751 to 879: two black shadows and the caption in grey 1, 2, ..., up to 128 from frame 878.
    EXPECT_EQ(texts, (std::vector<std::string>(3 * 129, "bye")));
    const std::string dc = std::to_string(gm_rdi32(me + me::TextDC));
    size_t at = gi_trace_find("font " + dc + " CapFace 28");
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 5, trace.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin() + (long)at, trace.begin() + (long)at + 5),
              (std::vector<std::string>{"font " + dc + " CapFace 28", "text bye 620 565 " + dc + " 0 0 0",
                                        "text bye 622 567 " + dc + " 0 0 0", "text bye 621 566 " + dc + " 65793 0 0",
                                        "font_drop " + dc}));
    EXPECT_EQ(trace[at - 1], "blend_off");
    EXPECT_EQ(trace[at + 5], "blend_on");
    EXPECT_NE(gi_trace_find("text bye 621 566 " + dc + " 131586 0 0"), trace.size());
    EXPECT_EQ(count("text bye 621 566 " + dc + " " + std::to_string(127 * 65793) + " 0 0"), 1);
    EXPECT_EQ(count("text bye 621 566 " + dc + " " + std::to_string(128 * 65793) + " 0 0"), 2);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 128);  // the caption's grey of the last frame
}

// The patterns' last row and the second pattern's last column (20; 21 is
// beyond it) hold dots. Each dot is pulled by its own divisor per axis (1
// across, 2 down), wobbles, and both its speeds are damped by half; every dot
// is drawn orange and then glows white over the same square. The background
// fades in at (100 - clock) / 100.
TEST_F(Closing, PullsDampingGlowAndThePatternsLastRowAndColumn) {
    const std::string last_b = std::string(19, ' ') + "XX";
    pattern_a({"", "", "", "", "XX"});
    pattern_b({"", "", "", "", last_b.c_str()});
    pool({{0x40171C, false, 2.0}, {0x405660, true, 0.5}, {0x403980, true, 100.0}});
    screens_rnd(*this, {0.25f, 0.5f, 0.75f, 0.125f});
    stop_after = 402;
    run();
    struct dot { float x, y, vx, vy, tx, ty; };
    dot d[2] = {{150, 250, 0, 0, 11, 140}, {550, 25, 0, 0, 21, 140}};
    for (int32_t clock = 1; clock <= 401; clock++) {
        int n = 2;
        if (clock >= 400) {
            n = 1;  // the second pattern has one dot: column 20 of row 4
            d[0].tx = 700;
            d[0].ty = 280;
        }
        std::vector<rect_call> got = dots_at(clock), glow;
        for (const rect_call& r : rects)
            if (r.clock == clock && r.index == 8) glow.push_back(r);
        ASSERT_EQ(got.size(), (size_t)n) << clock;
        ASSERT_EQ(glow.size(), (size_t)n) << clock;
        for (int i = 0; i < n; i++) {
            dot& o = d[i];
            o.vx = (float)(o.vx + ((double)o.tx - o.x) / 1.0);
            o.vy = (float)(o.vy + ((double)o.ty - o.y) / 2.0);
            int32_t deg = 10 * (clock + i);
            o.x = (float)((double)table_sin(deg) + ((double)o.vx + o.x));
            o.y = (float)((double)table_cos(deg) + ((double)o.vy + o.y));
            o.vx = (float)(o.vx * 0.5);
            o.vy = (float)(o.vy * 0.5);
            if (clock <= 3 || clock >= 399) {
                SCOPED_TRACE(testing::Message() << clock << " " << i);
                EXPECT_NEAR(got[(size_t)i].l, o.x, 1e-3);
                EXPECT_NEAR(got[(size_t)i].t, o.y, 1e-3);
                EXPECT_FLOAT_EQ(got[(size_t)i].r, got[(size_t)i].l + 4);
                EXPECT_FLOAT_EQ(got[(size_t)i].b, got[(size_t)i].t + 4);
                EXPECT_EQ(glow[(size_t)i].l, got[(size_t)i].l);
                EXPECT_EQ(glow[(size_t)i].t, got[(size_t)i].t);
                EXPECT_EQ(glow[(size_t)i].r, got[(size_t)i].r);
                EXPECT_EQ(glow[(size_t)i].b, got[(size_t)i].b);
            }
        }
    }
    EXPECT_EQ(count("quad_colour 5 1 0.2 0.1 0.7"), 2 * 399 + 2);
    EXPECT_EQ(count("quad_colour 8 1 1 1 0.2"), 2 * 399 + 2);
    EXPECT_EQ(count("quad_draw 5 -1"), 2 * 399 + 2);  // the dots and their glow blended
    EXPECT_EQ(count("quad_draw 8 -1"), 2 * 399 + 2);
    EXPECT_EQ(count("quad_colour 4 0 0 0 0.99"), 1);
    EXPECT_EQ(count("quad_colour 4 0 0 0 0.5"), 1);
    EXPECT_EQ(count("quad_colour 4 0 0 0 0.01"), 1);
}

TEST_F(Closing, ASecondPatternWithMoreDotsIsCappedWithOneLogLine) {
    pattern_a({"", "", "X", "", ""});
    pattern_b({"XX", "X", "", "", ""});
    stop_after = 402;
    kit_log_begin();
    run();
    std::vector<rect_call> before = dots_at(399), after = dots_at(401);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(before[0].t, 120 + table_cos(3990), 1e-3);
    EXPECT_NEAR(after[0].l, 320 + table_sin(4010), 1e-3);  // the first dot of the second pattern
    EXPECT_NEAR(after[0].t, 200 + table_cos(4010), 1e-3);
    std::string log = kit_log_text();
    EXPECT_NE(log.find("g_00546C30"), std::string::npos) << log;
    EXPECT_EQ(log.find("g_00546C30"), log.rfind("g_00546C30")) << log;
    EXPECT_NE(log.find("que os 1 do primeiro"), std::string::npos) << log;  // the first pattern's dot count
}

}  // namespace
