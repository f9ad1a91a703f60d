// The stage's effects on the roads the every-event stage's single effect
// leaves out, with every game procedure real: a looping effect of quads
// that turns, grows and holds still before it moves on, one blitted at its
// own size, one blitted scaled, accelerating, and one that moves at a steady
// speed and hides its last keyframe. Each is started from the timeline and
// seen in guest memory flying its path; the looping one outlives its length.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::EffectRecord ER;
typedef rec::EffectPathState PS;
enum : int32_t {
    EV_EFFECT = 0, PLAY_FRAMES = 150,
    MOTION_HOLD = 0, MOTION_LINEAR = 1, MOTION_STEADY = 2, MOTION_ACCEL = 3,
};

class Effects : public FrontEndTest {};

TEST_F(Effects, EffectsOfEveryMotionDrawnAsQuadsAndBlittedFlyTheirPaths) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-3, 0}}, {GOTO, {5}}}});
    s.types.push_back(stage_type());
    auto kf = [](int32_t time, float x, int32_t motion) {
        stage_keyframe k;
        k.time = time;
        k.x = x;
        k.motion = motion;
        return k;
    };
    // 0: looping quads, turned and grown, holding still, then moving left.
    stage_effect turn;
    turn.name = "turn";
    turn.loops = true;
    turn.length = 30;
    turn.keyframes = {kf(0, 0, MOTION_HOLD), kf(10, 0, MOTION_LINEAR), kf(30, -60, MOTION_LINEAR)};
    for (stage_keyframe& k : turn.keyframes) k.angle = 45, k.size = 2, k.scale_y = 1.5f;
    turn.keyframes[1].blend = true;
    // 1: blitted at its own size, accelerating.
    stage_effect blit;
    blit.name = "blit";
    blit.set = 0;
    blit.keyframes = {kf(0, 0, MOTION_ACCEL), kf(40, -80, MOTION_ACCEL)};
    // 2: blitted scaled, at a steady speed, the last keyframe hidden and another frame asked for.
    stage_effect scaled = blit;
    scaled.name = "scaled";
    scaled.keyframes = {kf(0, 0, MOTION_STEADY), kf(40, -80, MOTION_STEADY)};
    for (stage_keyframe& k : scaled.keyframes) k.size = 1.5f;
    scaled.keyframes[1].visible = false;
    scaled.keyframes[1].frame = -1;
    s.effects = {turn, blit, scaled};
    for (int k = 0; k < 3; k++) s.tracks[0].push_back({10 + 2 * k, EV_EFFECT, 0, k, 150 + 100 * k});
    s.length = 4000;
    write_stage_pack(*this, s);
    typing = "ACE\r";
    std::map<int32_t, float> x0, x_last;   // per definition: the path's first and last x seen
    std::map<int32_t, int> frames;         // frames each definition was active
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        for (int32_t i = 0; i <= gm_rdi32(gd::EffectHighestUsed); i++) {
            const uint32_t e = gk_fixed_elem(gd::EffectPool, i);
            if (!e || gm_rdi16(e + ER::Active) == 0) continue;
            const int32_t d = gm_rdi32(e + ER::DefIndex);
            const uint32_t st = gk_elem(gk_dyn(e + ER::PathStates), 0);
            if (!st) continue;
            if (!x0.count(d)) x0[d] = gm_rdf(st + PS::X);
            x_last[d] = gm_rdf(st + PS::X);
            frames[d]++;
        }
        return frame - stage_at >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    if (getenv("WHOLE_LOG"))
        for (const auto& p : frames) printf("def %d: %d frames x %g -> %g\n", p.first, p.second, x0[p.first], x_last[p.first]);
    ASSERT_EQ(frames.size(), 3u);
    // The looping effect starts again at each end: still there long after its 30 ticks.
    EXPECT_GT(frames[0], 4 * 30);
    // The other two end with their length, each 80 pixels left of where it began.
    EXPECT_NEAR(frames[1], 40, 2);
    EXPECT_NEAR(frames[2], 40, 2);
    EXPECT_NEAR(x_last[1], -80.0f, 4.0f);
    EXPECT_NEAR(x_last[2], -80.0f, 4.0f);
}

}  // namespace
}  // namespace wgk
