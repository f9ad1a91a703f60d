// An object whose score both players share, shot down on the first stage
// with every game procedure real: it goes through the final destruction (the
// hull blasts and the flashes over the whole screen, its seven sounds, the
// scene flags the scenes read, the players made invulnerable), then its parts
// blow up, the stage's clock is put near the stage's end and the object is
// released.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::ObjectRecord OR;
enum : int32_t {
    ACT_SHOOT = 4,
    SHIP_LINE = 280,
    T_SHARED_SCORE = 12,   // the Long of an object type that shares its score: the final destruction
    DEATH_FINAL = 4,
};

class FinalDestruction : public FrontEndTest {};

TEST_F(FinalDestruction, ASharedScoreObjectShotDownRunsTheWholeSequenceAndPutsTheStageNearItsEnd) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"in", {{LABEL, {5}}, {STEP, {-2, 0}}, {GOTO, {5}}}});
    stage_type core;
    core.name = "core";
    core.hit_points = 3;
    core.parts[0].hit_points = 3;
    core.longs[T_SHARED_SCORE] = 1;
    s.types.push_back(core);
    s.tracks[4].push_back({30, 0, 0, 0, SHIP_LINE});
    s.length = 3000;
    write_stage_pack(*this, s);
    typing = "ACE\r";

    int died_at = -1, released_at = -1;     // frames of the stage
    int32_t invulnerable = -1, clock_after = -1, length = -1;
    bool flag_a = false, flash_flag = false;
    int flash[24] = {};                    // the luma of the upper right corner in the sequence's first frames
    bool flash_covers = true;              // the flash over the whole screen: two far corners alike
    uint32_t before = 0, during = 1;       // that corner before the object was hit and in the sequence
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        if (n == 0) keys.push_back({frame + 20, {key_of(ACT_SHOOT)}});
        const uint32_t o = gk_fixed_elem(gd::ObjectTable, 0);
        const bool in_use = o && gm_rd16(o + OR::InUse) != 0;
        if (in_use && died_at < 0 && gm_rd16(o + OR::Dying) != 0 && gm_rdi32(o + OR::DeathMode) == DEATH_FINAL) {
            died_at = n;
            keys.push_back({frame + 1, {}});   // the ship stops firing
        }
        // The screen's upper right corner, away from the ship, the object and the status display.
        const uint32_t corner = pixel(760, 40);
        if (died_at >= 0 && released_at < 0) {
            const int t = n - died_at;
            if (t == 5) invulnerable = gm_rdi32(ship() + PR::InvulnerableFrames);
            if (t < 24) flash[t] = luma(corner);
            if (t == 11 && pixel(100, 500) != corner) flash_covers = false;
            if (t == 100) during = corner;
            if (gm_rd16(g_form1 + me::SceneFlagA) != 0) flag_a = true;
            if (gm_rd16(g_form1 + me::ScreenFlashFlag) != 0) flash_flag = true;
            if (!in_use) {
                released_at = n;
                clock_after = gm_rdi32(g_form1 + me::StageClock);
                length = gm_rdi32(g_form1 + me::StageLength);
            }
        } else if (died_at < 0 && n == 40) {
            before = corner;
        }
        return released_at >= 0 || n > 900;
    };
    max_frames = 2500;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GE(died_at, 0) << "the object never began its final destruction";
    ASSERT_GE(released_at, 0) << "the object was never released";
    // Released 570 frames after it was shot down; the stage's clock put 151 before its end 50 frames earlier.
    EXPECT_NEAR(released_at - died_at, 570, 2);
    EXPECT_NEAR(clock_after, length - 151 + 50, 3);
    // The players were made invulnerable for the sequence.
    EXPECT_GT(invulnerable, 500);
    // The opening flash over the whole screen rises to its peak on frame 11 and fades out by frame 21.
    EXPECT_GT(flash[11], flash[6] + 20);
    EXPECT_GT(flash[6], flash[3] + 20);
    EXPECT_GT(flash[11], flash[16] + 20);
    EXPECT_GT(flash[16], flash[20] + 20);
    EXPECT_EQ(flash[22], 0);
    EXPECT_TRUE(flash_covers);
    // The stage's background is put away while the sequence runs.
    EXPECT_NE(before, 0u);
    EXPECT_EQ(during & 0xFFFFFFu, 0u);
    EXPECT_TRUE(flag_a);
    EXPECT_TRUE(flash_flag);
    // Its seven sounds came from the sounds' pack.
    for (int k = 1; k <= 7; k++)
        EXPECT_EQ(kit_log_count(("jogo> som end" + std::to_string(k) + ".wav").c_str()), 1) << k << "\n" << kit_log_text();
}

}  // namespace
}  // namespace wgk
