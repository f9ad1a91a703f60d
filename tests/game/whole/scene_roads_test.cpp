// The scripted scenes run to their ends, with every game procedure real: with
// two players the ships' whole fly-in (the climb, the sweep in on their two
// rows, the controls given back and the restart save), the explosion sequence
// through its slow motion, the key prompt for both players and the lightning;
// with one player the key prompt's whole fade in and out, then the stage-end
// jump and the explosion sequence's last part (the torn picture, the fixed
// particle events) with the ship held at the left edge, where it loses shield.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
enum : int32_t {
    ACT_LEFT = 0, SHIP_LINE = 280,
    SCENE_FLYIN = 0, SCENE_PROMPT = 1, SCENE_LIGHTNING = 3, SCENE_JUMP = 6, SCENE_EXPLOSION = 7,
    JUMP_LEAD = 300,
    STUTTER_EVERY = 9, STUTTER_MS = 100,
};

class SceneRoads : public FrontEndTest {
protected:
    struct scene_step { int32_t scene; int32_t frames; };
    // A stage whose one object's script starts each scene in turn and waits the frames given.
    void write_stage(const std::vector<scene_step>& steps, int32_t length) {
        rich_stage s;
        const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
        const int32_t SCENE = opcode_of(0x4B3B20u), WAIT = opcode_of(0x4B52A2u);
        std::vector<stage_op> ops;
        for (const scene_step& k : steps) {
            ops.push_back({SCENE, {(float)k.scene, 1, 1, 0, 0}});
            ops.push_back({WAIT, {(float)k.frames}});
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
        s.tracks[4].push_back({1, 0, 0, 0, 60});
        s.length = length;
        write_stage_pack(*this, s);
    }
    int32_t scene() const {
        return gm_rdi16(g_form1 + me::ScriptSceneFlag) != 0 ? gm_rdi32(g_form1 + me::ScriptSceneValue) : -1;
    }
    uint32_t ship_of(int p) const { return gk_fixed_elem(g_form1 + me::Players, (uint32_t)p); }
};

TEST_F(SceneRoads, TwoPlayersSeeTheirWholeFlyInTheExplosionsSlowMotionThePromptAndTheLightning) {
    players = 2;
    // The fly-in from the stage's start; the explosion from its end, around the slow motion's peak at 230.
    write_stage({{SCENE_FLYIN, 215}, {SCENE_EXPLOSION, 50}, {SCENE_PROMPT, 30}, {SCENE_LIGHTNING, 60}}, 6000);
    typing = "ACE\rBOB\r";
    std::vector<int32_t> scenes;   // the scenes seen running, in order
    float slow_max = 0, slow_last = -1;
    std::set<int> rows;                 // the ships' rows while they sweep in
    int32_t locked_in_flyin = 0, lightning_frames = 0;
    bool unlocked_after = false;
    size_t saves_before_end = 0;
    const std::string save = "vb: Open \"C:\\TEMP\\kpx\\snap0" + image_text(lit::SnapshotFileExtension) + "\"";
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int32_t v = scene();
        if (v >= 0 && (scenes.empty() || scenes.back() != v)) {
            if (!scenes.empty() && scenes.back() == SCENE_FLYIN) {
                unlocked_after = gm_rdi32(ship_of(0) + PR::ControlsLocked) == 0 && gm_rdi32(ship_of(1) + PR::ControlsLocked) == 0;
            }
            if (v == SCENE_FLYIN) saves_before_end = (size_t)kit_log_count(save.c_str());
            scenes.push_back(v);
        }
        if (v == SCENE_EXPLOSION) {
            slow_max = std::max(slow_max, gm_rdf(g_form1 + me::ScriptTimeScale));
            slow_last = gm_rdf(g_form1 + me::ScriptTimeScale);
        }
        if (v == SCENE_FLYIN) {
            if (gm_rdi32(ship_of(0) + PR::ControlsLocked) != 0) locked_in_flyin++;
            if (gm_rdi32(g_form1 + me::SceneTimer) < 40 && gm_rdi32(g_form1 + me::SceneTimer) > 0)
                for (int p = 0; p < 2; p++) rows.insert((int)gm_rdf(ship_of(p) + PR::ShipY));
        }
        // The lightning does not end by itself: the road ends once it has run a while.
        if (v == SCENE_LIGHTNING) lightning_frames++;
        return lightning_frames >= 60 || frame - stage_at > 700;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(scenes, (std::vector<int32_t>{SCENE_FLYIN, SCENE_EXPLOSION, SCENE_PROMPT, SCENE_LIGHTNING}));
    // The explosion's slow motion rose to its peak at stage frame 230 and fell back to nothing by 260.
    EXPECT_FLOAT_EQ(slow_max, 0.6f);
    EXPECT_EQ(slow_last, 0.0f);
    // The fly-in: the ships locked while they fly, swept in on their two rows, given back to the players
    // at its end, where the stage's restart save is written again.
    EXPECT_GT(locked_in_flyin, 150);
    EXPECT_EQ(rows, (std::set<int>{228, 292}));
    EXPECT_TRUE(unlocked_after);
    EXPECT_EQ((size_t)kit_log_count(save.c_str()), saves_before_end + 1) << kit_log_text();
}

TEST_F(SceneRoads, ThePromptFadesInAndOutThenTheJumpLeadsIntoTheExplosionsLastPart) {
    enum : int32_t { LENGTH = 930, PROMPT_FRAMES = 300 };
    write_stage({{SCENE_PROMPT, PROMPT_FRAMES + 5}, {SCENE_JUMP, 1}, {SCENE_EXPLOSION, 1000}}, LENGTH);
    typing = "ACE\r";
    std::vector<int32_t> scenes;
    int32_t jumped_to = -1, prompt_ended_at = -1;
    float shield_at_edge = -1, shield_last = -1;
    float min_x = 1e9f;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        if (n == 0) keys.push_back({frame + 1, {key_of(ACT_LEFT)}});   // to the left edge
        if (n % STUTTER_EVERY == 0) gi_now() += STUTTER_MS;   // now and then a frame goes undrawn
        const int32_t v = scene();
        if (v >= 0 && (scenes.empty() || scenes.back() != v)) {
            scenes.push_back(v);
            if (v == SCENE_EXPLOSION) jumped_to = gm_rdi32(g_form1 + me::StageClock);
        }
        const int32_t clock = gm_rdi32(g_form1 + me::StageClock);
        if (v == -1 && !scenes.empty() && scenes.back() == SCENE_PROMPT && prompt_ended_at < 0) prompt_ended_at = clock;
        min_x = std::min(min_x, gm_rdf(ship() + PR::ShipX));
        if (v == SCENE_EXPLOSION) {
            const float x = gm_rdf(ship() + PR::ShipX);
            if (gk_lt(x, gm_rdf(lit::LoadBarsX)) && shield_at_edge < 0) shield_at_edge = gm_rdf(ship() + PR::Shield);
            shield_last = gm_rdf(ship() + PR::Shield);
        }
        return (v == SCENE_EXPLOSION && clock >= LENGTH - 5) || n > 1200;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The prompt switched itself off after its fade in and out; the jump put the clock 300 before the
    // stage's length, from where the explosion ran on to the end; the ship held at the left edge lost shield
    // all along.
    EXPECT_EQ(scenes, (std::vector<int32_t>{SCENE_PROMPT, SCENE_JUMP, SCENE_EXPLOSION}));
    EXPECT_GE(prompt_ended_at, PROMPT_FRAMES);
    EXPECT_LE(prompt_ended_at, PROMPT_FRAMES + 5);
    EXPECT_GE(jumped_to, LENGTH - JUMP_LEAD);
    EXPECT_LE(jumped_to, LENGTH - JUMP_LEAD + 3);
    EXPECT_EQ(min_x, 0.0f);
    EXPECT_LT(shield_last, shield_at_edge - 20);
}

}  // namespace
}  // namespace wgk
