// The scripted scenes of a stage, with every game procedure real: an
// object's script starts each scene in turn (the ship's fly-in, the key
// prompt, the zoom glow and light band, the lightning, the screen ripple,
// the cruise and the explosion sequence) and lets it run, the last one the
// stage-end jump, which puts the stage's clock near its length.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { SHIP_LINE = 280, SCENE_FRAMES = 25, LENGTH = 6000, JUMP_LEAD = 300 };

class Scenes : public FrontEndTest {};

TEST_F(Scenes, AScriptStartsEverySceneTheLastOneTheStageEndJump) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    const int32_t SCENE = opcode_of(0x4B3B20u), WAIT = opcode_of(0x4B52A2u);
    std::vector<stage_op> ops;
    // The object holds still at the right while the scenes run: 0, 1, 2, 3, 4, 5, 7, then the jump (6).
    const std::vector<int32_t> order = {0, 1, 2, 3, 4, 5, 7, 6};
    for (int32_t k : order) {
        ops.push_back({SCENE, {(float)k, 1, 1, 0, 0}});
        ops.push_back({WAIT, {(float)SCENE_FRAMES}});
    }
    ops.push_back({LABEL, {5}});
    ops.push_back({STEP, {0, 0}});
    ops.push_back({GOTO, {5}});
    s.scripts.push_back({"scenes", ops});
    s.scripts.push_back({"spread", {{LABEL, {5}}, {STEP, {-2, 1}}, {GOTO, {5}}}});
    stage_type t;
    t.hit_points = 100000;
    t.parts[0].hit_points = 100000;
    s.types.push_back(t);
    s.tracks[4].push_back({10, 0, 0, 0, SHIP_LINE});
    s.length = LENGTH;
    write_stage_pack(*this, s);
    typing = "ACE\r";
    std::vector<int32_t> scenes;   // the scenes seen running, in order
    int32_t clock_max = 0;
    int jumped_at = 0;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        if (gm_rdi16(g_form1 + me::ScriptSceneFlag) != 0) {
            const int32_t v = gm_rdi32(g_form1 + me::ScriptSceneValue);
            if (scenes.empty() || scenes.back() != v) scenes.push_back(v);
        }
        clock_max = std::max(clock_max, gm_rdi32(g_form1 + me::StageClock));
        // The jump puts the stage's clock near its length, from where the stage runs out.
        if (!jumped_at && gm_rdi32(g_form1 + me::StageClock) > LENGTH - JUMP_LEAD - 10) jumped_at = frame;
        return (jumped_at && frame >= jumped_at + 5) || frame - stage_at > 1200;
    };
    max_frames = 3000;
    run();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // Every scene ran in the script's order (the fly-in and the prompt switch themselves off at their end:
    // a scene seen twice apart is not expected).
    std::vector<int32_t> want;
    for (int32_t k : order) want.push_back(k);
    EXPECT_EQ(scenes, want);
    // The jump set the stage's clock to just before its length: the stage's last frames.
    EXPECT_GT(jumped_at, 0);
    EXPECT_LT(clock_max, LENGTH);
}

}  // namespace
}  // namespace wgk
