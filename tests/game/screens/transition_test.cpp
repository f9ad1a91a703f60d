// The screen transition: the squeezed rectangle for each edge, the random
// numbers drawn, the frame loop's presents, pacing, fading and key skip, and
// the squeeze on the pixels of a real back buffer, and the capture under blend
// compatibility.
#include "../specials/specials_kit.h"
#include "game/screens/screens.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

// One colour per row, so the squeeze shows as moved rows.
uint32_t rows(int, int y) { return (uint32_t)(y + 1); }

class Transition : public SpecialsTest {
public:
    uint32_t side = 0, skips = 0;
    void SetUp() override {
        SpecialsTest::SetUp();
        side = kit_alloc(4);
        skips = kit_alloc(2);
        gi_frame_cap(200);
    }
    void run(int32_t random_side, bool key_skips) {
        gm_wr32(side, (uint32_t)random_side);
        gm_wr16(skips, key_skips ? GK_TRUE : GK_FALSE);
        gi_run(0x545C70, {me, side, skips});
    }
    int32_t src(int k) const { return gm_rdi32(me + me::SrcRect + 4u * (uint32_t)k); }
    // A real back buffer holding the row pattern, and the screen-dimming sprite on a
    // real w x h surface with the rectangle (l, t, r, b).
    uint32_t bb = 0, dim = 0;
    void capture_surfaces(int w, int h, int32_t l, int32_t t, int32_t r, int32_t b) {
        bb = surface(800, 600);
        dim = surface(w, h);
        ASSERT_NE(dim, 0u);
        pattern(bb, 800, 600, rows);
        gm_wr32(me + me::BackBuffer, bb);
        const uint32_t d = sprite(Q_SCREENDIM), sr = d + rec::SpriteDefRecord::SrcRect;
        gm_wr32(d + rec::SpriteDefRecord::Surface, dim);
        gm_wr32(sr + rec::RectRecord::Left, (uint32_t)l);
        gm_wr32(sr + rec::RectRecord::Top, (uint32_t)t);
        gm_wr32(sr + rec::RectRecord::Right, (uint32_t)r);
        gm_wr32(sr + rec::RectRecord::Bottom, (uint32_t)b);
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : trace) n += l == line;
        return n;
    }
};

TEST_F(Transition, EdgesAndRandomNumbersWhenLeavingSetsUpOnly) {
    struct row { int32_t side; float r; int32_t rect[4]; int rnds; };
    const row rows_[] = {
        {0, 0.0f, {0, 16, 800, 584}, 1},  {1, 0.0f, {16, 0, 800, 600}, 2},  {1, 0.25f, {0, 16, 800, 600}, 2},
        {1, 0.5f, {0, 0, 784, 600}, 2},   {1, 0.75f, {0, 0, 800, 584}, 2},  {1, 1.0f, {0, 0, 800, 600}, 2},
        // Just below a quarter: Int, not rounding, picks the edge (0.96875 is the left, 2.90625 the right).
        {1, 0.2421875f, {16, 0, 800, 600}, 2}, {1, 0.7265625f, {0, 0, 784, 600}, 2},
    };
    gm_wr32(gd::GameState, 10);
    for (const row& r : rows_) {
        SCOPED_TRACE(r.r);
        trace.clear();
        if (r.side) script_rnd({r.r, 0.8f});
        else script_rnd({0.8f});
        rnd_calls = 0;
        run(r.side, false);
        for (int k = 0; k < 4; k++) EXPECT_EQ(src(k), r.rect[k]) << k;
        EXPECT_EQ(rnd_calls, r.rnds);
        EXPECT_EQ(gm_rdi32(me + me::LoopI), 3);  // CLng(0.8 * 10 - 5)
        EXPECT_EQ(gm_rdi32(me + me::StageClock), 0);
        EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 8), 800);
        EXPECT_EQ(gm_rdf(me + me::ScreenFade), 0.95f);
        EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_TRUE);
        EXPECT_EQ(trace, (std::vector<std::string>{"quad_rect 4 0 0 800 600"}));
    }
}

TEST_F(Transition, EightyFramesPacedAtSixteenMillisecondsFadingOnUndrawnFramesToo) {
    skip_frames = {0, 5};  // frames 1 and 6 are not drawn
    menu_key = -1;         // held all the time, but the caller does not let it skip
    run(0, false);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 80);
    EXPECT_EQ(count("present 0"), 78);
    EXPECT_EQ(count("pace 16"), 80);
    EXPECT_EQ(count("poll"), 80);
    EXPECT_EQ(count("menu_key"), 80);
    EXPECT_EQ(count("quad_colour 4 0 0 0 0.2"), 78);
    EXPECT_EQ(draws.size(), 2u * 78u);
    ASSERT_GE(setups.size(), 3u);
    // 0.95 falling by 0.25 every frame, drawn or not: 0.7, (0.45 undrawn), 0.2, then 0 and off.
    EXPECT_FLOAT_EQ(setups[0].rgba[3], 0.7f);
    EXPECT_FLOAT_EQ(setups[1].rgba[3], 0.2f);
    EXPECT_EQ(setups[2].rgba[3], 0.0f);
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
    const int32_t squeezed[4] = {0, 16, 800, 584};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(setups[0].scr[k], squeezed[k]);
        EXPECT_EQ(setups[0].tex[k], squeezed[k]);  // cut out at the same place without blend compatibility
    }
    // The frame's order: darken, capture, default states, present, pacing, poll, key.
    std::vector<std::string> first(trace.begin() + 1, trace.begin() + 11);
    EXPECT_EQ(first, (std::vector<std::string>{"blend_on", "quad_colour 4 0 0 0 0.2", "quad_draw 4 0", "quad_setup 7 1 1 1 0.7 0",
                                               "quad_draw 7 0", "blend_off", "present 0", "pace 16", "poll", "menu_key"}));
}

TEST_F(Transition, AMenuKeyEndsTheLoopBeforeTheClockAdvancesWhenAllowed) {
    key_from = 3;
    run(1, true);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 3);
    EXPECT_EQ(count("present 0"), 4);
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
}

// The capture's fade switches itself off on the frame it reaches the floor
// exactly (a fall of the Single 0.95 itself), and stays on while anything is
// left above it.
TEST_F(Transition, TheFadeEndsOnTheFrameItReachesTheFloor) {
    struct { double fall; uint16_t on; float left; } rows[] = {{(double)0.95f, GK_FALSE, 0.0f}, {0.9, GK_TRUE, 0.05f}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.fall);
        setups.clear();
        gi_lit_r8(0x403848, r.fall);
        key_from = 0;
        run(0, true);
        EXPECT_EQ(gm_rdi32(me + me::StageClock), 0);
        EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), r.on);
        EXPECT_NEAR(gm_rdf(me + me::ScreenFade), r.left, 1e-6);
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_NEAR(setups[0].rgba[3], r.left, 1e-6);
    }
}

TEST_F(Transition, TheCaptureIsUnscaledAndFrameZeroIsAlreadySqueezed) {
    ASSERT_NO_FATAL_FAILURE(capture_surfaces(800, 600, 0, 0, 800, 600));
    key_from = 0;
    run(0, true);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 0);
    for (int y = 0; y < 600; y += 37) EXPECT_EQ(dx_px(dim, 123, y), rows(0, y)) << y;
    // Rows 16 to 583 hold the whole picture compressed; the 16 rows at each end stay.
    for (int y : {0, 15, 584, 599}) EXPECT_EQ(dx_px(bb, 400, y), rows(0, y)) << y;
    EXPECT_EQ(dx_px(bb, 400, 16), rows(0, 0));
    EXPECT_GE(dx_px(bb, 400, 583), rows(0, 597));
    uint32_t prev = 0;
    for (int y = 16; y < 584; y++) {
        uint32_t v = dx_px(bb, 400, y);
        EXPECT_GE(v, prev) << y;
        double want = (y - 16) * 600.0 / 568.0;  // the source row of a 600-to-568 stretch
        EXPECT_NEAR((double)v - 1, want, 1.0) << y;
        prev = v;
    }
}

// Blend compatibility: the capture is stretched into the screen-dimming sprite's own
// rectangle, and the fading quad is cut out of that rectangle.
TEST_F(Transition, WithBlendCompatibilityTheCaptureFillsTheSpritesRectangle) {
    ASSERT_NO_FATAL_FAILURE(capture_surfaces(410, 310, 3, 5, 403, 305));
    gm_wr16(gd::BlendCompatMode, GK_TRUE);
    // A squeezed rectangle left from before: the capture takes the whole frame, not this.
    const int32_t stale[4] = {40, 100, 760, 400};
    for (int k = 0; k < 4; k++) gm_wr32(me + me::SrcRect + 4u * (uint32_t)k, (uint32_t)stale[k]);
    key_from = 0;
    run(0, true);
    // Half size: row y of the rectangle holds row 2y of the frame; outside it nothing is written.
    for (int y : {0, 75, 150, 299}) EXPECT_NEAR((double)dx_px(dim, 103, 5 + y), (double)rows(0, 2 * y), 2.0) << y;
    EXPECT_EQ(dx_px(dim, 1, 1), 0u);
    EXPECT_EQ(dx_px(dim, 405, 307), 0u);
    ASSERT_EQ(setups.size(), 1u);
    const int32_t tex[4] = {3, 5, 403, 305}, squeezed[4] = {0, 16, 800, 584};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(setups[0].tex[k], tex[k]) << k;
        EXPECT_EQ(setups[0].scr[k], squeezed[k]) << k;
    }
}

// Blend compatibility with the capture quad beyond SpriteDefs: no sprite rectangle to
// cut from, so the fading quad gets an all-zero texture rectangle.
TEST_F(Transition, WithBlendCompatibilityAndNoSuchSpriteTheTextureRectangleIsZero) {
    gm_wr16(gd::BlendCompatMode, GK_TRUE);
    gm_wr32(me + me::QuadScreenDim, SPRITES + 5);
    key_from = 0;
    run(0, true);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].index, SPRITES + 5);
    for (int k = 0; k < 4; k++) EXPECT_EQ(setups[0].tex[k], 0) << k;
}

}  // namespace
