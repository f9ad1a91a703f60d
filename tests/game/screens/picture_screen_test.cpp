// The picture screen: the set-up alone while Escape is held, the phases by
// StageClock after its increment, the spawn calls of a frame, screenshots
// on multiples of 3, presents on every frame and how GameState ends it.
#include "screens_kit.h"
#include "game/screens/screens.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

uint32_t white(int, int) { return 0x00FFFFFFu; }

struct emitted { float x, y, vx, vy, red, green, blue; int32_t size, wait, life, kind; float last; };

class PictureScreen : public SpecialsTest {
public:
    uint32_t keys = 0, bb = 0, primary = 0;
    int stop_after = 1;
    int32_t stop_state = 10;
    std::vector<emitted> emits;
    void SetUp() override {
        SpecialsTest::SetUp();
        pool({{0x4024B0, false, 8.0}, {0x4024B8, false, 3.0},    // early spark speed
              {0x4023C8, false, 6.0},                            // late spark speed (offset 0x401750: 4)
              {0x4013F0, true, 0.5}, {0x401858, true, 0.25},     // spark colours
              {0x4023D0, false, 40.0},                           // late spread
              {0x405984, false, 350.0}, {0x401768, false, 160.0}, {0x403910, false, 140.0}, {0x405668, false, 360.0},
              {0x403944, false, 20.0}, {0x405980, false, 10.0},  // early spreads
              {0x40597C, false, 380.0}, {0x402378, false, 190.0}, {0x401414, false, 180.0}, {0x403930, false, 370.0}});
        gi_lit_bstr(0x412FA0, "shown");
        gi_lit_bstr(0x413180, "spare");
        gi_lit_bstr(0x4131AC, "mosaic");
        gi_str(gd::PictureFolder, "C:\\P\\");
        keys = gi_declared_array("gd", 0, gd::KeyState);
        bb = surface(800, 600);
        primary = surface(800, 600);
        gm_wr32(me + me::BackBuffer, bb);
        gm_wr32(me + me::PrimarySurface, primary);
        gi_trace_form1(f1::g_004A6370, "reset", "");
        gi_trace_form1(f1::g_004FCB10, "load_sprites", "");
        gi_trace_form1(f1::g_004F3700, "load_picture", "SI....I.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[8], kit_read_bstr(gm_rd32(a[1])) == "C:\\P\\shown" ? 9u : 10u);
            return 0u;
        });
        gi_trace_form1(f1::g_00549B10, "mosaic_load", "S");
        gi_trace_form1(f1::g_004D13C0, "blit", "LffffI");
        gi_trace_form1(f1::g_004EA610, "spark", "LfFFFFFFLI");
        gi_trace_form1(f1::g_004EA920, "burst", "FFFFFFFvLL");
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            emits.push_back({gk_arg_r4(a[1]), gk_arg_r4(a[2]), gm_rdf(a[3]), gm_rdf(a[4]), gm_rdf(a[5]), gm_rdf(a[6]),
                             gm_rdf(a[7]), (int32_t)a[8],
                             gm_rdi32(a[9]), gm_rdi32(a[10]), gm_rdi32(a[11]), gm_rdf(a[12])});
            return 0u;
        });
        gi_trace_form1(f1::g_004EDF80, "sparks", "L");
        gi_trace_form1(f1::g_004EB7E0, "particles", "");
        gi_trace_form1(f1::g_00520360, "screenshot", "");
        gi_trace_form1(f1::g_00505950, "pace", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
            gi_frame_tick("the picture screen's pacing");
            gm_wr16(me + me::DrawThisFrame, GK_FALSE);  // late: the screen draws anyway
            if (++paced >= stop_after) gm_wr32(gd::GameState, (uint32_t)stop_state);
            return 0u;
        });
        gi_frame_cap(200);
        screens_rnd(*this, {});  // the kit's irregular sequence: every draw its own value
    }
    void run() { gi_run(0x54A9A0, {me}); }
    int count_prefix(const std::string& p) const {
        int n = 0;
        for (const std::string& l : trace) n += l.compare(0, p.size(), p) == 0;
        return n;
    }
};

TEST_F(PictureScreen, EscapeHeldRunsTheSetUpOnlyFillingTheOldRectangle) {
    gm_wr16(keys + 2, GK_TRUE);
    gm_wr32(me + me::StageClock, 7);
    pattern(bb, 800, 600, white);
    pattern(primary, 800, 600, white);
    gm_wr32(me + me::BlitRectA + 8, 10);   // the fills take BlitRectA before it is set
    gm_wr32(me + me::BlitRectA + 12, 10);
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"reset", "load_sprites", "load_picture C:\\P\\shown 0 -1",
                                               "load_picture C:\\P\\spare 0 -1", "mosaic_load C:\\P\\mosaic"}));
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 7);
    for (uint32_t s : {bb, primary}) {
        EXPECT_EQ(dx_px(s, 5, 5), 0u);
        EXPECT_EQ(dx_px(s, 20, 20), white(0, 0));
    }
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 8), 800);
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 12), 600);
}

// Entered at 59, the first frame is one of the middle phase; the late phase
// starts at 120. Every frame is presented, and every third one saved.
TEST_F(PictureScreen, PhasesFollowTheClockAfterItsIncrement) {
    gm_wr32(me + me::StageClock, 59);
    stop_after = 61;  // frames 60 to 120
    run();
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 120);
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(count_prefix("present 0"), 61);
    EXPECT_EQ(count_prefix("pace 25"), 61);  // each frame paced to 25 ms
    EXPECT_EQ(count_prefix("screenshot"), 21);  // 60, 63, ..., 120
    EXPECT_EQ(count_prefix("blit 9 0 0 800 600 0"), 61);
    EXPECT_EQ(count_prefix("spark 1 400 200 "), 61);
    EXPECT_EQ(count_prefix("burst 380 190 425 220 0.9 0.42 0.25 64 0 10"), 60);
    EXPECT_EQ(count_prefix("burst 350 160 460 280 0.9 0.42 0.25 128 0 20"), 1);
    EXPECT_EQ(count_prefix("burst 380 190 425 210"), 0);
    EXPECT_EQ(rnd_calls, 61 * (4 + 52 * 4));
    // The first frame in order: clear, picture, spark, the two bursts, 52 emitter particles, the pools.
    // Its spark takes draws 0 to 3 (0.3125, 0.8671875, 0.0546875, 0.6328125): speed 8 r - 3,
    // green r3 / 2 + 0.25, blue r4 / 2.
    size_t at = gi_trace_find("blend_on");
    ASSERT_LT(at + 62, trace.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin() + (long)at, trace.begin() + (long)at + 8),
              (std::vector<std::string>{"blend_on", "quad_rect 4 0 0 800 600", "quad_colour 4 0 0 0 1", "quad_draw 4 0",
                                        "blit 9 0 0 800 600 0", "spark 1 400 200 -0.5 3.9375 1 0.277344 0.316406 1 70",
                                        "burst 380 190 425 220 0.9 0.42 0.25 64 0 10",
                                        "burst 180 370 220 400 0.9 0.42 0.25 64 0 10"}));
    EXPECT_EQ(std::vector<std::string>(trace.begin() + (long)at + 60, trace.begin() + (long)at + 63),
              (std::vector<std::string>{"sparks 1", "particles", "blend_off"}));
    ASSERT_EQ(emits.size(), 61u * 52u);
    // Early emitters A and B (draws 4 to 7 and 8 to 11), then late ones on the last frame.
    const emitted& a = emits[0];
    const emitted& b = emits[1];
    EXPECT_EQ(a.x, 380 + 0.4453125f * 20);
    EXPECT_EQ(a.y, 190 + 0.9609375f * 10);
    EXPECT_EQ(b.x, 180 + 0.2421875f * 20);
    EXPECT_EQ(b.y, 370 + 0.5703125f * 10);
    EXPECT_EQ(a.vx, 4 * 0.1796875f - 2);
    EXPECT_EQ(a.vy, -2 * 0.7265625f);
    EXPECT_EQ(b.vx, 4 * 0.0234375f - 2);
    EXPECT_EQ(b.vy, -2 * 0.8046875f);
    EXPECT_EQ(a.size, 16);
    EXPECT_EQ(a.wait, 0);
    EXPECT_EQ(a.life, 4);
    EXPECT_EQ(a.kind, 11);
    EXPECT_EQ(a.last, 0.0f);
    for (const emitted* e : std::initializer_list<const emitted*>{&a, &b, &emits[60 * 52], &emits[60 * 52 + 1]}) {
        EXPECT_EQ(e->red, 1.0f);  // every emitter particle white
        EXPECT_EQ(e->green, 1.0f);
        EXPECT_EQ(e->blue, 1.0f);
    }
    // The last frame starts at draw 60 x 212 = 12720 (12 720 mod 13 = 6): the late spark
    // takes 0.1796875, 0.7265625, 0.2421875, 0.5703125, its emitters the next eight.
    const emitted& la = emits[60 * 52];
    const emitted& lb = emits[60 * 52 + 1];
    EXPECT_EQ(la.x, 350 + 0.0234375f * 40);
    EXPECT_EQ(la.y, 160 + 0.8046875f * 40);
    EXPECT_EQ(lb.x, 140 + 0.8671875f * 40);
    EXPECT_EQ(lb.y, 360 + 0.0546875f * 40);
    // The late spark's speed: 6 r - 4.
    EXPECT_NE(gi_trace_find("spark 1 400 200 -2.92188 0.359375 1 0.371094 0.285156 1 70"), trace.size());
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 26);
    // The frame before the middle phase, clock 59, is still an early one: no spark, the early bursts.
    trace.clear();
    gm_wr32(gd::GameState, 0);
    gm_wr32(me + me::StageClock, 58);
    stop_after = paced + 1;
    run();
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 59);
    EXPECT_EQ(count_prefix("spark "), 0);
    EXPECT_EQ(count_prefix("burst 380 190 425 210 1 0.3 0.4 16 0 2"), 1);
}

TEST_F(PictureScreen, GameStateTwoEndsAsZeroOthersStay) {
    const struct { int32_t state, after; } rows[] = {{2, 0}, {10, 10}, {5, 5}, {-1, -1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        gm_wr32(gd::GameState, 0);
        gm_wr32(me + me::StageClock, 0);
        stop_state = r.state;
        stop_after = paced + 2;
        gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
        gm_wrf(me + me::ScreenFade, 0.0f);
        gm_wr16(me + me::SceneFlagA, GK_TRUE);  // cleared by the set-up
        gm_wr16(me + me::SceneFlagC, GK_TRUE);  // these two on every frame
        gm_wr16(me + me::MenuStateReset, GK_TRUE);
        setups.clear();
        trace.clear();
        run();
        EXPECT_EQ(gm_rd16(me + me::SceneFlagC), 0);
        EXPECT_EQ(gm_rd16(me + me::MenuStateReset), 0);
        EXPECT_EQ(gm_rdi32(gd::GameState), r.after);
        EXPECT_EQ(gm_rdi32(me + me::StageClock), 2);
        // At the floor on entry: restarted at 1 without a draw, then 0.75.
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(setups[0].rgba[3], 0.75f);
        for (int k = 0; k < 3; k++) EXPECT_EQ(setups[0].rgba[k], 1.0f) << k;  // a white capture
        EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
        EXPECT_EQ(count_prefix("burst 380 190 425 210 1 0.3 0.4 16 0 2"), 2);  // the early phase's first burst
    }
}

}  // namespace
