// The effect update: keyframe ticks and the steps between them, the three
// motions, looping and ending, leaving at the left, the drawing forms, the
// frame animation and paths the stage left incomplete.
#include "fx_kit.h"
#include "vbrt/variant.h"

using namespace fxt;

namespace {

// Runs effects through fx_new and fx_update and reads the outcome back from the pool record, its
// path states and the recorded draw trace. One fx_update(layer) call handles the record's current
// tick and then advances it, so the first call after fx_new handles tick 0 and leaves Tick at 1.
class EffectUpdateTest : public LayerTest {
public:
    // Builds a 16-byte Variant holding a Single: the type word sits at offset 0 and the value at
    // offset 8. Passed to fx_new as PosX, it sets the starting X explicitly.
    uint32_t single_var(float v) {
        uint32_t a = kit_alloc(16);
        gm_wr16(a, VT_R4);
        gm_wrf(a + 8, v);
        return a;
    }
    // Compares a path state with the keyframe it has just reached. The comparisons are exact, so
    // callers need values that floats hold without rounding.
    void expect_key(const state& s, const key& k, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(s.x, k.x);
        EXPECT_EQ(s.y, k.y);
        EXPECT_EQ(s.red, k.red);
        EXPECT_EQ(s.green, k.green);
        EXPECT_EQ(s.blue, k.blue);
        EXPECT_EQ(s.alpha, k.alpha);
        EXPECT_EQ(s.angle, (float)k.angle);
        EXPECT_EQ(s.sx, k.sx);
        EXPECT_EQ(s.sy, k.sy);
        EXPECT_EQ(s.visible, k.visible);
        // A negative key frame stands for an animated sprite, whose state holds whatever entry the
        // animation picked, so there is no fixed value to compare.
        if (k.frame >= 0) {
            EXPECT_EQ(s.frame, k.frame);
        }
    }
};

// Sets only time and position; the other fields keep the defaults of key, and tests override what
// they need before passing the key to define.
key at(int32_t time, float x, float y) {
    key k;
    k.time = time;
    k.x = x;
    k.y = y;
    return k;
}

TEST_F(EffectUpdateTest, ALoopingTwoPathEffectFollowsItsKeyframesAndRestarts) {
    // The two keys are 10 ticks apart and the differences are chosen to divide exactly: 0.625 / 10
    // is 0.0625, a sixteenth, so the interpolated values can be tested for equality.
    key a0 = at(0, 10, 20), a1 = at(10, 30, 40);
    a0.red = 0; a0.alpha = 1; a0.angle = 0; a0.sx = 1; a0.frame = 0;
    a1.red = 0.625f; a1.alpha = 0.375f; a1.angle = 90; a1.sx = 1.625f; a1.frame = 1;
    key b0 = at(5, 100, 0), b1 = at(15, 160, 0);
    defs(1);
    // With a last tick of 19 the copy of the first keyframe falls on tick 20, which gives path 0 a
    // return segment of 10 ticks, as long as its outward one.
    define(0, {{SET_QUAD, {a0, a1}}, {SET_BLIT, {b0, b1}}}, 19, true);
    fx_new(3, 0, 0);
    gi_frame_cap(100);
    for (int tick = 0; tick <= 19; tick++) {
        fx_update(3);
        const state s0 = path_state(0, 0), s1 = path_state(0, 1);
        if (tick == 0) expect_key(s0, a0, "path 0 at tick 0");
        if (tick == 10) expect_key(s0, a1, "path 0 at tick 10");
        if (tick == 5) expect_key(s1, b0, "path 1 at tick 5");
        if (tick == 15) expect_key(s1, b1, "path 1 at tick 15");
        if (tick == 3) {
            // Three steps of the first segment.
            EXPECT_EQ(s0.x, 16.0f);
            EXPECT_EQ(s0.y, 26.0f);
            EXPECT_EQ(s0.red, 0.1875f);
            EXPECT_EQ(s0.alpha, 0.8125f);
            EXPECT_EQ(s0.angle, 27.0f);
            EXPECT_EQ(s0.sx, 1.1875f);
            // The state's keyframe index names the key being approached: it becomes 1 once key 0
            // has been applied, and 2 after tick 10.
            EXPECT_EQ(s0.keyframe, 1);
        }
        // Path 0 is three ticks into its return: X is 30 - 3 * 2 = 24 and the angle 90 - 3 * 9 =
        // 63. Path 1 is eight ticks past its own first key: 100 + 8 * 6 = 148.
        if (tick == 13) {
            // The segment back to the copy of the first keyframe after the last tick.
            EXPECT_EQ(s0.x, 24.0f);
            EXPECT_EQ(s0.angle, 63.0f);
            EXPECT_EQ(s0.keyframe, 2);
            EXPECT_EQ(s1.x, 148.0f);
        }
        // Tick 19 is left out because that update resets the counter to 0 instead of advancing it.
        if (tick < 19) {
            EXPECT_EQ(gm_rdi32(effect(0) + rec::EffectRecord::Tick), tick + 1);
        }
    }
    // After LastTick it starts again at tick 0 with every path at keyframe 0.
    EXPECT_EQ(gm_rdi32(effect(0) + rec::EffectRecord::Tick), 0);
    EXPECT_EQ(path_state(0, 0).keyframe, 0);
    EXPECT_EQ(path_state(0, 1).keyframe, 0);
    EXPECT_EQ(gm_rd16(effect(0) + rec::EffectRecord::Active), 0xFFFF);
    fx_update(3);
    expect_key(path_state(0, 0), a0, "path 0 after the restart");
    EXPECT_EQ(path_state(0, 0).keyframe, 1);
}

TEST_F(EffectUpdateTest, MotionsApproachStopOnTheNextPositionOrAccelerate) {
    struct Case {
        const char* name;
        int32_t motion;
        float step, accel, target;
        std::vector<float> x;  // X after the updates of ticks 1, 2, ...
    };
    // Linear motion ignores step and covers 20 in 10 ticks. Approach adds step and is cut off at
    // the target, so 18 goes to 20, not 21. Acceleration adds step + accel * ticks: 1 + 0.5, then
    // 1 + 1, then 1 + 1.5, giving 1.5, 3.5 and 6.
    const Case cases[] = {
        {"linear", 1, 0, 0, 20, {2, 4, 6}},
        {"approach from below stops on the next X", 2, 3, 0, 20, {3, 6, 9, 12, 15, 18, 20, 20, 20}},
        {"approach from above with a negative step", 2, -3, 0, -20, {-3, -6, -9, -12, -15, -18, -20, -20}},
        {"a step not above zero puts a lower X onto the next X at once", 2, 0, 0, 20, {20, 20}},
        {"a zero step leaves a higher X alone", 2, 0, 0, -20, {0, 0}},
        {"acceleration grows with the ticks since the keyframe", 3, 1, 0.5f, 99, {1.5f, 3.5f, 6, 9}},
        {"other motion kinds do not move", 7, 5, 5, 99, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Y runs the same course at twice the scale, so that the two axes cannot be swapped unseen.
        key k0 = at(0, 0, 0), k1 = at(10, c.target, 2 * c.target);
        // Step and acceleration are read from the key a segment starts at, while the motion kind
        // is read from the key it leads to, hence the split between k0 and k1.
        k0.stepx = c.step;
        k0.stepy = 2 * c.step;
        k0.accelx = c.accel;
        k0.accely = 2 * c.accel;
        k1.motion = c.motion;
        defs(1);
        define(0, {{SET_QUAD, {k0, k1}}}, 30, false);
        fx_new(0, 0, 0);
        // This update handles tick 0, which only applies k0. The longest case has nine entries, so
        // the loop below stops before the key at tick 10 could overwrite the position.
        fx_update(0);
        for (size_t t = 0; t < c.x.size(); t++) {
            fx_update(0);
            EXPECT_EQ(path_state(0, 0).x, c.x[t]) << "tick " << t + 1;
            EXPECT_EQ(path_state(0, 0).y, 2 * c.x[t]) << "tick " << t + 1;
        }
    }
}

TEST_F(EffectUpdateTest, EffectsEndAfterTheirLastTickOrOnceOutAtTheLeft) {
    defs(2);
    define(0, {{SET_QUAD, {at(0, 0, 0)}}}, 10, false);
    // Looping with a last tick of 1000 rules out an end by time, so only scrolling out past the
    // extent of 4 can release this effect.
    define(1, {{SET_QUAD, {at(0, 0, 0)}}}, 1000, true, true, 4);
    gm_wrf(settings(1) + rec::SlotPoolSettingRecord::Speed, 2.0f);
    fx_new(0, 0, 0);
    // The explicit PosX of 0 replaces the entry edge at the right, so the effect is out after
    // three updates at speed 2.
    fx_new(1, 1, 0, single_var(0.0f));
    gi_frame_cap(50);
    for (int u = 1; u <= 10; u++) {
        fx_update(0);
        EXPECT_EQ(gm_rd16(effect(0) + rec::EffectRecord::Active), 0xFFFF) << "update of tick " << u - 1;
    }
    fx_update(0);  // tick 10
    EXPECT_EQ(gm_rd16(effect(0) + rec::EffectRecord::Active), 0);
    EXPECT_EQ(gm_rd32(effect(0) + rec::EffectRecord::PathStates), 0u);
    EXPECT_EQ(fx_first_free(), 0);
    // Record 0 is free again, but record 1 is still running and keeps the highest index at 1.
    EXPECT_EQ(fx_highest(), 1);
    // The scrolling one: -2, -4 (on -Extent: stays), -6 (released).
    fx_update(1);
    fx_update(1);
    EXPECT_EQ(gm_rdf(effect(1) + rec::EffectRecord::OffsetX), -4.0f);
    EXPECT_EQ(gm_rd16(effect(1) + rec::EffectRecord::Active), 0xFFFF);
    fx_update(1);
    EXPECT_EQ(gm_rd16(effect(1) + rec::EffectRecord::Active), 0);
    EXPECT_EQ(fx_highest(), -1);
}

TEST_F(EffectUpdateTest, PathsDrawAsRotatedOrPlainQuadsOrAsBlits) {
    struct Case {
        const char* name;
        int32_t set, angle, frame;
        float x, sx, sy;
        std::vector<std::string> trace;
    };
    // Sprites here are 16 by 8 and scale about their centre. At X 10.25 the centre is 18.25, so a
    // scale of 1.5 spans 18.25 - 12 = 6.25 to 30.25. The blit at -3.5 lands on -4 because Int
    // rounds down, and its angle of 30 has no effect.
    const Case cases[] = {
        {"rotated quad: the rectangle rounded to whole pixels", SET_QUAD, 30, 1, 10.25f, 1, 1,
         {"rot 4 src 4 8 20 16 dst 10 21 26 29 rgb 0.5 0.25 0.75 alpha 0.125 angle 30", "draw 4 add -1 lin 5"}},
        {"rotated and scaled: the linear filter on around the draw", SET_QUAD, -45, 0, 10.25f, 2, 2,
         {"rot 3 src 3 6 19 14 dst 2 17 34 33 rgb 0.5 0.25 0.75 alpha 0.125 angle -45", "draw 3 add -1 lin -1"}},
        {"unrotated quad keeps fractional corners", SET_QUAD, 0, 1, 10.25f, 1.5f, 1,
         {"colour 4 0.5 0.25 0.75 alpha 0.125", "corners 4 6.25 20.75 30.25 28.75", "draw 4 add -1 lin -1"}},
        {"unrotated unscaled quad", SET_QUAD, 0, 1, 10.25f, 1, 1,
         {"colour 4 0.5 0.25 0.75 alpha 0.125", "corners 4 10.25 20.75 26.25 28.75", "draw 4 add -1 lin 5"}},
        {"unscaled blit at Int of the position", SET_BLIT, 30, 1, -3.5f, 1, 1, {"blit 6 -4 20 quad 0"}},
        {"scaled blit stretched", SET_BLIT, 0, 0, 10.25f, 1, 2, {"stretch 5 10.25 16.75 26.25 32.75 quad 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        key k = at(0, c.x, 20.75f);
        k.angle = c.angle;
        k.frame = c.frame;
        k.sx = c.sx;
        k.sy = c.sy;
        k.red = 0.5f;
        k.green = 0.25f;
        k.blue = 0.75f;
        k.alpha = 0.125f;
        k.blend = -1;
        defs(1);
        define(0, {{c.set, {k}}}, 5, false);
        fx_new(2, 0, 0);
        // Seeds the filter with a value that drawing does not write, so "lin 5" in the trace shows
        // it was left alone up to the draw.
        gm_wr16(me + me::TextureFilterLinear, 5);
        fx_update(2);
        EXPECT_EQ(trace, c.trace);
        // A quad leaves the filter at 0 even when it was not scaled, whereas a blit does not touch
        // it.
        EXPECT_EQ((int16_t)gm_rd16(me + me::TextureFilterLinear), c.set == SET_QUAD ? 0 : 5);
        EXPECT_EQ(gm_rdi32(statics + st::EffectDrawSprite), c.set == SET_QUAD ? 3 + c.frame : 5 + c.frame);
    }
}

TEST_F(EffectUpdateTest, WhatIsDrawnDependsOnLayerBackgroundFrameSkipAndVisibility) {
    // A background kind of 0 hides layer 2 but not layer 4. A skipped frame hides both, and an
    // invisible key hides its path even with a background and a drawn frame.
    const struct { int32_t layer, background; int16_t draw_this_frame, visible; bool drawn; } cases[] = {
        {2, 1, -1, -1, true}, {2, 0, -1, -1, false}, {4, 0, -1, -1, true}, {4, -3, -1, -1, true},
        {4, 1, 0, -1, false}, {2, 1, 0, -1, false}, {2, 1, -1, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        key k = at(0, 1, 1);
        k.visible = c.visible;
        k.sx = 2;  // scaled: the filter would be set if anything were drawn
        defs(1);
        define(0, {{SET_QUAD, {k}}}, 5, false);
        fx_new(c.layer, 0, 0);
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)c.background);
        gm_wr16(me + me::DrawThisFrame, (uint16_t)c.draw_this_frame);
        gm_wr16(me + me::TextureFilterLinear, 5);
        fx_update(c.layer);
        EXPECT_EQ(!trace.empty(), c.drawn) << c.layer << " " << c.background << " " << c.draw_this_frame;
        // The filter must stay at 5 when nothing is drawn, which shows that the drawing state is
        // not touched either.
        EXPECT_EQ((int16_t)gm_rd16(me + me::TextureFilterLinear), c.drawn ? 0 : 5);
        EXPECT_EQ(gm_rdi32(effect(0) + rec::EffectRecord::Tick), 1);  // updated whatever is drawn
        // Only records of the layer being updated are touched.
        fx_update(c.layer == 2 ? 3 : 2);
        EXPECT_EQ(gm_rdi32(effect(0) + rec::EffectRecord::Tick), 1);
    }
}

TEST_F(EffectUpdateTest, AnimatedFramesStepBetweenKeyframesOnly) {
    key k0 = at(0, 0, 0), k1 = at(4, 0, 0), k2 = at(8, 0, 0);
    // A frame of -1 hands the sprite choice to the animation from this key until the next one.
    k0.frame = -1;
    k1.frame = 1;  // fixed from tick 4
    k2.frame = 1;
    defs(1);
    define(0, {{SET_QUAD, {k0, k1, k2}}}, 9, false);
    fx_new(0, 0, 0);
    std::vector<std::string> seen;
    // Stands in for the animation routine. Its by-reference Variants must point straight at the
    // Frame and FrameTimer fields of the path state, because what the routine writes there is what
    // the effect then draws and keeps.
    on_anim = [&](const std::vector<uint32_t>& a) {
        // The state array's data pointer is at offset 12 of its descriptor, and path 0 is the
        // first element.
        uint32_t s = gm_rd32(gm_rd32(effect(0) + rec::EffectRecord::PathStates) + 12);
        EXPECT_EQ(gm_rd16(a[2]), VT_BYREF | VT_I4);
        EXPECT_EQ(gm_rd32(a[2] + 8), s + rec::EffectPathState::Frame);
        EXPECT_EQ(gm_rd16(a[3]), VT_BYREF | VT_I4);
        EXPECT_EQ(gm_rd32(a[3] + 8), s + rec::EffectPathState::FrameTimer);
        EXPECT_EQ(a[1], statics + st::EffectDrawSpriteSet);
        // The animation picks entry 1 and counts its timer.
        gm_wr32(s + rec::EffectPathState::Frame, 1);
        gm_wr32(s + rec::EffectPathState::FrameTimer, gm_rd32(s + rec::EffectPathState::FrameTimer) + 1);
    };
    for (int tick = 0; tick <= 7; tick++) {
        trace.clear();
        fx_update(0);
        int anims = 0;
        for (auto& l : trace) anims += l.rfind("anim ", 0) == 0;
        seen.push_back(std::to_string(tick) + ":" + std::to_string(anims));
    }
    // Tick 0 applies the key without animating, ticks 1 to 3 animate once each, and the fixed
    // frame at tick 4 ends it. The timer therefore stops at 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:0", "1:1", "2:1", "3:1", "4:0", "5:0", "6:0", "7:0"}));
    EXPECT_EQ(path_state(0, 0).timer, 3);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "draw 4 add 0 lin 0");
}

TEST_F(EffectUpdateTest, IncompletePathsAndRecordsAreSkippedWithOneLogLineEach) {
    key bad_frame = at(0, 0, 0);
    bad_frame.frame = 2;  // the set has entries 0 and 1
    defs(1);
    // The two faulty paths come first, so the blit at 7, 8 appears only if the update carries on
    // past them.
    define(0, {{SET_QUAD, {}}, {SET_BLIT, {bad_frame}}, {SET_BLIT, {at(0, 7, 8)}}}, 5, false);
    fx_new(0, 0, 0);
    fx_new(0, 0, 0);
    // The index is changed after creation because fx_new ignores a definition that the stage does
    // not have.
    gm_wr32(effect(1) + rec::EffectRecord::DefIndex, 9);  // a definition the stage no longer has
    fx_update(0);
    fx_update(0);
    // One blit per update, both from the third path of record 0. Each log count below stays at 1
    // although the same fault is met in both updates.
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 5 7 8 quad 0", "blit 5 7 8 quad 0"}));
    EXPECT_EQ(kit_log_count("g_004A8BB0 path keyframes"), 1);
    EXPECT_EQ(kit_log_count("g_004A8BB0 sprite-set entry"), 1);
    EXPECT_EQ(kit_log_count("g_004A8BB0 EffectDefs"), 1);
    EXPECT_EQ(gm_rdi32(effect(0) + rec::EffectRecord::Tick), 2);
    // A record whose definition is out of range is passed over whole: its tick stands still and it
    // stays active, not released.
    EXPECT_EQ(gm_rdi32(effect(1) + rec::EffectRecord::Tick), 0);
    EXPECT_EQ(gm_rd16(effect(1) + rec::EffectRecord::Active), 0xFFFF);
}

}  // namespace
