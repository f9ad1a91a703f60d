// Continuing a saved campaign through the front end, with every game
// procedure real: the first stage ends and the save screen writes slot 1,
// the next stage is left through the pause menu's quit, and the title menu's
// continue item opens the slot page, whose slot 1 row loads that campaign:
// the script goes on at the line after the save screen's, with the pilot and
// the score the slot holds.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::CampaignProgressRecord CP;
enum : int32_t {
    P_SLOTS = 20, K_ENTER = 28, K_DOWN = 208, ACT_RIGHT = 2, ACT_SHOOT = 4,
    STAGE_FRAMES = 300, SETTLE = 40,
};

class Continue : public FrontEndTest {};

TEST_F(Continue, TheSlotPageLoadsTheSavedCampaignWhichGoesOnAfterItsSaveScreen) {
    stage_opts o;
    o.length = STAGE_FRAMES;
    write_stage_pack(*this, o, "Stage1");
    write_stage_pack(*this, o, "Stage2");
    vfs_write(game_file("Data/Camp.kpa"), kit_kpa_bytes({{"camp.txt", "Zone Stage1|\r\nRest\r\nZone Stage2|\r\nCurtain\r\n\r\n"}}));
    typing = "ACE\r";
    const std::string slot = roots.appdata + "/Saves/1" + image_text(lit::SaveSlotFileExtension);
    enum phase { FIRST_STAGE, SAVE_SCREEN, SECOND_STAGE, PAUSED, TITLE, SLOTS, CONTINUED };
    phase ph = FIRST_STAGE;
    int at = 0;
    pump_release release;
    size_t seen = 0;
    std::vector<std::string> stages;
    int32_t saved_score = -1, saved_position = -1;
    std::string slot_bytes;
    at_pump = [&] { release.step(keys); };
    stop_when = [&](int frame) {
        const std::vector<std::string>& log = kit_log();
        bool stage_started = false;
        for (; seen < log.size(); seen++) {
            const std::string& l = log[seen];
            const size_t d = l.find(" <- data");
            if (l.rfind("jogo> ", 0) == 0 && d != std::string::npos && d + 8 == l.size()) {
                stages.push_back(l.substr(6, d - 6));
                stage_started = true;
            }
        }
        switch (ph) {
        case FIRST_STAGE:
            if (!front_end_to_stage(frame)) return false;
            if (frame == stage_at) {
                keys.push_back({frame + 20, {key_of(ACT_RIGHT), key_of(ACT_SHOOT)}});
                keys.push_back({frame + 60, {key_of(ACT_SHOOT)}});
                keys.push_back({frame + 200, {}});
            }
            if (gm_rdi32(g_form1 + me::StageClock) >= STAGE_FRAMES) {
                saved_score = gm_rdi32(ship() + PR::Score);
                ph = SAVE_SCREEN;
                at = frame;
            }
            return false;
        case SAVE_SCREEN:
            // Slot 1, once the save screen has listed the slots.
            if (frame == at + 60) {
                tap(frame, K_DOWN);
                tap(frame + 10, K_ENTER);
            }
            if (stage_started) {
                slot_bytes = vfs_read(slot);
                saved_position = gm_rdi32(g_form1 + me::CampaignProgress + CP::CampaignScriptPosition);
                ph = SECOND_STAGE;
                at = frame;
            }
            return false;
        case SECOND_STAGE:
            // The menu key opens the pause menu; it waits for the key's release pumping events.
            if (open_pause(frame, at, release)) {
                ph = PAUSED;
                at = frame;
            }
            return false;
        case PAUSED:
            if (quit_from_pause(frame, at)) {
                ph = TITLE;
                at = frame;
            }
            return false;
        case TITLE:
            if (title_to_slots(frame, at, SETTLE)) {
                ph = SLOTS;
                at = frame;
            }
            return false;
        case SLOTS:
            // The list starts on its back row: one step down wraps to the first slot there is.
            if (page() == P_SLOTS && frame == at + SETTLE) tap(frame, K_DOWN);
            if (page() == P_SLOTS && frame == at + SETTLE + 8) tap(frame, K_ENTER);
            if (stage_started) {
                ph = CONTINUED;
                at = frame;
            }
            return frame > at + 600;
        case CONTINUED:
            return frame >= at + 10;
        }
        return false;
    };
    max_frames = 4000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_EQ(ph, CONTINUED) << "stopped in phase " << ph;
    ASSERT_GT(slot_bytes.size(), 8u) << "slot 1 was never written";
    EXPECT_EQ(saved_position, 3) << "the second stage's line was run after the save screen";
    // The second stage twice: after the save screen, and from the slot, whose campaign goes on at the line
    // after the save screen's.
    EXPECT_EQ(stages, (std::vector<std::string>{"Stage1", "Stage2", "Stage2"}));
    EXPECT_EQ(kit_read_bstr(gm_rd32(ship() + PR::PlayerName)), "ACE");
    EXPECT_EQ(gm_rdi32(ship() + PR::Score), saved_score);
    EXPECT_EQ(gm_rdi32(g_form1 + me::CampaignProgress + CP::CampaignScriptPosition), 3);
    EXPECT_EQ(vfs_read(slot), slot_bytes) << "continuing leaves the slot as it was";
}

}  // namespace
}  // namespace wgk
