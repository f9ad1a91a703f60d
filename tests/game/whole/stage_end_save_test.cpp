// A campaign's first stage played to its end with every game procedure real:
// the stage's clock reaches its length, the stage loop ends, the campaign
// script's next line opens the save screen, scripted keys choose a slot and
// the slot file is written with the campaign as the stage left it.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "vbrt/forms.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t {
    PAGE_MAIN = 3, PAGE_PILOT = 2,
    KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_DOWN = 208, MENU_SETTLED = 30,
    ACT_RIGHT = 2, ACT_UP = 1, ACT_SHOOT = 4, STAGE_FRAMES = 450, RELEASE_LEAD = 60,
};
typedef rec::PlayerRecord PR;

class StageEndSave : public FrontEndTest {
protected:
};

TEST_F(StageEndSave, TheFirstStageEndsAndTheCampaignIsSavedToASlot) {
    stage_opts o;
    o.length = STAGE_FRAMES;
    write_stage_pack(*this, o);
    // One stage, the save screen, then the campaign's end.
    vfs_write(game_file("Data/Camp.kpa"), kit_kpa_bytes({{"camp.txt", "Zone Stage1|\r\nRest\r\nCurtain\r\n"}}));
    typing = "ACE\r";
    size_t log_seen = 0;
    int stage_at = 0, stage_end_at = 0, listed_at = 0, written_at = 0;
    int32_t score = -1, stage = -1, position = -1;
    const std::string slot_name = "Saves\\1" + image_text(lit::SaveSlotFileExtension);
    const std::string slot = roots.appdata + "/Saves/1" + image_text(lit::SaveSlotFileExtension);
    stop_when = [&](int frame) {
        const std::vector<std::string>& log = kit_log();
        if (!stage_at) {
            front_end(frame);
            for (; log_seen < log.size(); log_seen++)
                if (log[log_seen] == "jogo> Stage1 <- data") stage_at = frame;
            // Right and fire, then fire at the drone that enters at the ship's height.
            if (stage_at) {
                keys.push_back({frame + 20, {key_of(ACT_RIGHT), key_of(ACT_SHOOT)}});
                keys.push_back({frame + 60, {key_of(ACT_SHOOT)}});
                keys.push_back({frame + 170, {key_of(ACT_UP), key_of(ACT_SHOOT)}});
                keys.push_back({frame + 260, {}});
            }
            return false;
        }
        if (!stage_end_at) {
            const int32_t clock = gm_rdi32(g_form1 + me::StageClock);
            if (clock < STAGE_FRAMES) return false;
            stage_end_at = frame;
            score = gm_rdi32(ship() + PR::Score);
            return false;
        }
        // The save screen lists the slots once it opens: then Down to slot 1 and Enter.
        if (!listed_at) {
            for (; log_seen < log.size(); log_seen++)
                if (log[log_seen].find(slot_name) != std::string::npos) listed_at = frame;
            if (listed_at) {
                stage = gm_rdi32(g_form1 + me::CurrentStage);
                position = gm_rdi32(g_form1 + me::CampaignProgress + rec::CampaignProgressRecord::CampaignScriptPosition);
                tap(frame + 10, KEY_DOWN);
                tap(frame + 20, KEY_ENTER);
            }
            return false;
        }
        if (!written_at && vfs_read(slot).size() > 8) written_at = frame;
        return written_at && frame > written_at + 10;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The stage ran to its length, its loop ended and the script's next line opened the save screen.
    ASSERT_GT(stage_at, 0) << kit_log_text();
    ASSERT_GT(stage_end_at, stage_at) << "the stage's clock never reached its length";
    ASSERT_GT(listed_at, stage_end_at) << "the save screen never listed its slots";
    ASSERT_GT(written_at, listed_at) << "slot 1 was never written\n" << kit_log_text();
    EXPECT_EQ(score, 5) << "the drone was destroyed during the stage";
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(position, 2) << "the script's place: the line after the save line";

    // The slot carries that campaign: the game's continue from slot 1 reads it
    // back into a cleared state.
    const uint32_t p0 = ship();
    gm_wr32(p0 + PR::PlayerName, kit_bstr(""));
    gm_wr32(p0 + PR::Score, 0);
    gm_wr32(g_form1 + me::CurrentStage, 0);
    gm_wr32(g_form1 + me::CampaignProgress + rec::CampaignProgressRecord::CampaignScriptPosition, 0);
    const uint32_t n = kit_alloc(4);
    gm_wr32(n, 1);
    kit_log_begin();
    gi_result c = gi_run(0x540970u, {g_form1, n});
    ASSERT_EQ(c.exit, 0) << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kit_read_bstr(gm_rd32(ship() + PR::PlayerName)), "ACE");
    EXPECT_EQ(gm_rdi32(ship() + PR::Score), score);
    EXPECT_EQ(gm_rdi32(g_form1 + me::CurrentStage), stage);
    EXPECT_EQ(gm_rdi32(g_form1 + me::CampaignProgress + rec::CampaignProgressRecord::CampaignScriptPosition), position);
}

}  // namespace
}  // namespace wgk
