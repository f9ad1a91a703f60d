// The screen overlays: the crossfade after a screen reset, the echo overlays'
// rise and fall, the flash, and the captures that feed them, checked on the
// pixels of real surfaces.
#include <cmath>
#include "specials_kit.h"
#include "game/specials/specials.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

enum : int { W = 64, H = 48 };

// Constant over 2 x 2 blocks, so any sampling of a 2:1 stretch reads the block's value.
uint32_t blocks(int x, int y) { return (uint32_t)(((x / 2) * 37 + (y / 2) * 1021 + 5) & 0xFFFF); }

class Overlays : public SpecialsTest {
public:
    Overlays() { rnd_sequence = true; }
    uint32_t bb = 0, overlay = 0, dim = 0, area = 0;
    void SetUp() override {
        SpecialsTest::SetUp();
        bb = surface(W, H);
        overlay = surface(W, H);
        dim = surface(W / 2, H / 2);
        ASSERT_NE(dim, 0u);
        pattern(bb, W, H, blocks);
        gm_wr32(me + me::BackBuffer, bb);
        put_sprite(Q_OVERLAY, overlay, W, H);
        put_sprite(Q_SCREENDIM, dim, W / 2, H / 2);
        area = kit_alloc(16);
        gm_wr32(area + 8, W);
        gm_wr32(area + 12, H);
    }
    void put_sprite(int i, uint32_t surf, int w, int h) {
        uint32_t r = sprite(i);
        gm_wr32(r + rec::SpriteDefRecord::Surface, surf);
        gm_wr32(r + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Right, (uint32_t)w);
        gm_wr32(r + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Bottom, (uint32_t)h);
    }
    void call() { gi_run(0x538260, {me, area}); }
    float fade() const { return gm_rdf(me + me::ScreenFade); }
};

TEST_F(Overlays, CrossfadeAfterAResetRestartsAtOneAndFallsToTheFloor) {
    // The state the screen reset leaves.
    gm_wrf(me + me::ScreenFade, 0.0f);
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wr16(me + me::MenuStateReset, GK_TRUE);
    gm_wr16(gd::BlendCompatMode, GK_TRUE);
    call();
    EXPECT_EQ(fade(), 1.0f);
    EXPECT_TRUE(setups.empty());  // nothing drawn on the restart
    // The capture quad holds Area stretched into its own rectangle.
    for (int y = 0; y < H / 2; y++)
        for (int x = 0; x < W / 2; x++) ASSERT_EQ(dx_px(dim, x, y), blocks(2 * x, 2 * y)) << x << "," << y;
    gm_wr16(me + me::MenuStateReset, GK_FALSE);
    for (int k = 0; k < 5; k++) call();
    ASSERT_EQ(setups.size(), 4u);
    const float alphas[4] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(setups[k].index, (int32_t)Q_SCREENDIM);
        EXPECT_EQ(setups[k].rgba[3], alphas[k]);
        for (int c = 0; c < 3; c++) EXPECT_EQ(setups[k].rgba[c], 1.0f);  // white
        EXPECT_EQ(setups[k].tex[2], W / 2);  // its own rectangle after a stretched capture
        EXPECT_EQ(setups[k].scr[3], H);
    }
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
    EXPECT_EQ(draws.size(), 4u);
    int sprites_drawn = 0;
    for (const std::string& l : trace) sprites_drawn += l == "flash_sprite 0";
    EXPECT_EQ(sprites_drawn, 6);  // on every drawn call
}

TEST_F(Overlays, UndrawnFramesFadeAndRecaptureUnscaledWithoutBlendCompat) {
    gm_wrf(me + me::ScreenFade, 0.0f);
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wr16(me + me::MenuStateReset, GK_TRUE);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    put_sprite(Q_SCREENDIM, overlay, W, H);
    call();
    call();
    EXPECT_EQ(fade(), 0.75f);
    EXPECT_TRUE(setups.empty());
    EXPECT_EQ(gi_trace_find("flash_sprite 0"), trace.size());  // not on undrawn frames
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 5) ASSERT_EQ(dx_px(overlay, x, y), blocks(x, y));
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    call();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].tex[2], W);  // Area as the texture rectangle
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);
}

TEST_F(Overlays, EchoRisesToTheCapAtTheEnlargedRectangleAndFalls) {
    call();  // both flags off: the next echo starts with a fresh capture
    EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), GK_TRUE);
    gm_wr16(me + me::SceneFlagB, GK_TRUE);
    const float rise[6] = {0.125f, 0.25f, 0.375f, 0.5f, 0.5f, 0.5f};
    for (float a : rise) {
        call();
        EXPECT_EQ(st_f(st::EchoAlphaB), a);
    }
    ASSERT_EQ(setups.size(), 6u);
    for (const quad_setup& s : setups) {
        EXPECT_EQ(s.index, (int32_t)Q_OVERLAY);
        EXPECT_EQ(s.scr[0], -50);
        EXPECT_EQ(s.scr[1], -50);
        EXPECT_EQ(s.scr[2], 850);
        EXPECT_EQ(s.scr[3], 600);
        EXPECT_EQ(s.tex[2], W);
    }
    for (const quad_draw& d : draws) EXPECT_EQ(d.flag, GK_TRUE);  // additive
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_TRUE);
    EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), GK_FALSE);
    for (int y = 0; y < H; y += 5) ASSERT_EQ(dx_px(overlay, y, y), blocks(y, y));
    // Undrawn: held; released: falls by 0.25 per drawn call to 0.
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    call();
    EXPECT_EQ(st_f(st::EchoAlphaB), 0.5f);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr16(me + me::SceneFlagB, GK_FALSE);
    const float fall[3] = {0.25f, 0.0f, 0.0f};
    setups.clear();
    for (float a : fall) {
        call();
        EXPECT_EQ(st_f(st::EchoAlphaB), a);
    }
    EXPECT_EQ(setups.size(), 1u);
    EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), GK_TRUE);
}

TEST_F(Overlays, FlashIsHeldWhileTheScreenStateIsReset) {
    const uint32_t sp = me + me::StageSavePoint;
    gm_wr16(sp + rec::StageSavePoint::Reached, GK_TRUE);
    gm_wrf(sp + rec::StageSavePoint::Level, 1.0f);
    gm_wrf(sp + rec::StageSavePoint::LevelStep, -0.25f);
    gm_wr16(me + me::MenuStateReset, GK_TRUE);
    call();
    EXPECT_EQ(gm_rdf(sp + rec::StageSavePoint::Level), 1.0f);
    EXPECT_TRUE(setups.empty());
    gm_wr16(me + me::MenuStateReset, GK_FALSE);
    for (int k = 0; k < 5; k++) call();
    ASSERT_EQ(setups.size(), 4u);  // 0.75, 0.5, 0.25, 0 (the step then stops further updates)
    EXPECT_EQ(setups[3].rgba[3], 0.0f);
    EXPECT_EQ(gm_rdf(sp + rec::StageSavePoint::LevelStep), 0.0f);
}

// NaN in the shared cells (a damaged restart save): the game's unordered
// comparison counts as equal to the floor, so a NaN fade restarts at 1.0 and
// then ends, and a NaN flash step holds the flash instead of making it NaN.
TEST_F(Overlays, NaNFadeAndFlashStepCountAsTheFloor) {
    const uint32_t sp = me + me::StageSavePoint;
    gm_wrf(me + me::ScreenFade, std::nanf(""));
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wr16(sp + rec::StageSavePoint::Reached, GK_TRUE);
    gm_wrf(sp + rec::StageSavePoint::Level, 0.5f);
    gm_wrf(sp + rec::StageSavePoint::LevelStep, std::nanf(""));
    call();
    EXPECT_EQ(fade(), 1.0f);
    EXPECT_EQ(gm_rdf(sp + rec::StageSavePoint::Level), 0.5f);
    EXPECT_TRUE(setups.empty());
    for (int k = 0; k < 4; k++) call();
    EXPECT_EQ(fade(), 0.0f);
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
    EXPECT_EQ(setups.size(), 4u);
}

class OverlaysOddPool : public Overlays {};

TEST_F(OverlaysOddPool, EchoRisesPastAnOddCapToOneHalfAndFallsToAnOddFloor) {
    pool(kPoolOdd);  // cap 0.3, rise 0.07, floor 0.1, fall 0.03
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
    // 0.07, 0.14, 0.21, 0.28, then 0.35 (0.28 is still below the cap), then 0.5 and held there.
    std::vector<float> want;
    for (float a = 0.0f; a < 0.3f;) want.push_back(a = (float)((double)a + 0.07));
    want.push_back(0.5f);
    want.push_back(0.5f);
    ASSERT_EQ(want.size(), 7u);
    for (float a : want) {
        call();
        EXPECT_EQ(st_f(st::EchoAlphaA), a);
    }
    EXPECT_EQ(st_f(st::EchoAlphaB), 0.0f);  // the enlarged one is not raised
    ASSERT_EQ(setups.size(), want.size() - 1);  // 0.07 is not above the floor: not drawn
    EXPECT_EQ(setups.front().rgba[3], want[1]);
    EXPECT_EQ(setups.back().rgba[3], 0.5f);
    EXPECT_EQ(setups.back().scr[2], W);  // at Area
    for (const quad_draw& d : draws) EXPECT_EQ(d.flag, GK_FALSE);  // not additive
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_TRUE);
    EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), GK_FALSE);
    // Released: down by 0.03 while above 0.1, then 0 and no more drawn.
    gm_wr16(me + me::SceneFlagA, GK_FALSE);
    float a = 0.5f;
    int falls = 0;
    while (a > 0.1f) {
        a = (float)((double)a - 0.03);
        call();
        falls++;
        ASSERT_EQ(st_f(st::EchoAlphaA), a) << falls;
    }
    EXPECT_EQ(falls, 14);  // 0.47 ... 0.08
    setups.clear();
    call();
    EXPECT_EQ(st_f(st::EchoAlphaA), 0.0f);
    EXPECT_TRUE(setups.empty());
}

TEST_F(OverlaysOddPool, CrossfadeRestartsOnlyAtTheExactFloor) {
    pool(kPoolOdd);  // floor 0.1, fall 0.03
    gm_wrf(me + me::ScreenFade, 0.1f);
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    call();
    EXPECT_EQ(fade(), 1.0f);
    gm_wrf(me + me::ScreenFade, 0.12f);
    call();
    EXPECT_EQ(fade(), 0.0f);  // 0.09 <= 0.1: off, drawn once at 0
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].rgba[3], 0.0f);
    // Below the floor is not the floor: 0.05 falls and ends, no restart.
    gm_wrf(me + me::ScreenFade, 0.05f);
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    call();
    EXPECT_EQ(fade(), 0.0f);
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_FALSE);
}

// The crossfade is drawn with linear filtering only in the blend compatibility mode.
TEST_F(Overlays, CrossfadeFiltersLinearlyOnlyInBlendCompatMode) {
    for (bool compat : {false, true}) {
        draws.clear();
        gm_wr16(gd::BlendCompatMode, compat ? GK_TRUE : GK_FALSE);
        gm_wrf(me + me::ScreenFade, 0.75f);
        gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
        call();
        ASSERT_EQ(draws.size(), 1u) << compat;
        EXPECT_EQ(draws[0].index, (int32_t)Q_SCREENDIM);
        EXPECT_EQ(draws[0].filter, compat ? GK_TRUE : GK_FALSE) << compat;
        EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);
    }
}

// A finished frame is captured for the next echo only when it was drawn.
TEST_F(Overlays, OnlyADrawnFrameIsCapturedForTheNextEcho) {
    for (bool drawn : {false, true}) {
        gm_wr16(me + me::SceneFlagC, GK_TRUE);
        gm_wr16(me + me::DrawThisFrame, drawn ? GK_TRUE : GK_FALSE);
        call();
        for (int y = 0; y < H; y += 5)
            ASSERT_EQ(dx_px(overlay, y, y), drawn ? blocks(y, y) : 0u) << drawn << " " << y;
    }
}

// An echo quad outside SpriteDefs (either side of its bounds): no capture,
// and the quad is still set up and drawn, over a zero stand-in rectangle of
// its own rather than anything beside it on the stack.
TEST_F(Overlays, EchoQuadOutsideSpriteDefsDrawsOverAZeroStandInRectangle) {
    for (int32_t index : {-1, (int32_t)SPRITES + 1}) {
        gk_logs_reset();
        setups.clear();
        draws.clear();
        gm_wrf(statics + st::EchoAlphaA, 0.0f);
        gm_wr32(me + me::QuadOverlay, (uint32_t)index);
        gm_wr16(me + me::ScreenFlashFlag, GK_TRUE);
        gm_wr16(me + me::SceneFlagA, GK_TRUE);
        call();
        ASSERT_EQ(setups.size(), 1u) << index;
        EXPECT_EQ(setups[0].index, index);
        for (int k = 0; k < 4; k++) EXPECT_EQ(setups[0].tex[k], 0) << index << " " << k;
        EXPECT_EQ(setups[0].scr[2], W) << index;  // at Area
        EXPECT_EQ(setups[0].scr[3], H) << index;
        ASSERT_EQ(draws.size(), 1u) << index;
        EXPECT_EQ(draws[0].index, index);
        const std::string miss = "g_00538260 SpriteDefs (overlay): índice " + std::to_string(index) + " fora dos limites";
        EXPECT_EQ(kit_log_count(miss.c_str()), 1) << index;
    }
    for (int y = 0; y < H; y += 5) ASSERT_EQ(dx_px(overlay, y, y), 0u) << y;  // never captured into
}

}  // namespace
