// A campaign script with every kind of line, run with every game procedure
// real: a video line, a stage line whose stage ends and moves on to the next
// stage line's pack, the campaign end with its closing video, the front
// end's pictures loaded again, the intro and the extra stage, and the script
// run out back at the title menu with the scores entered.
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

typedef rec::CampaignProgressRecord CP;
enum : int32_t { STAGE_FRAMES = 90, INTRO_LOOK = 100 };

class CampaignLines : public FrontEndTest {};

TEST_F(CampaignLines, EveryLineKindRunsInTurnAndTheScriptEndsAtTheTitleMenu) {
    stage_opts o;
    o.length = STAGE_FRAMES;
    write_stage_pack(*this, o, "Stage1");
    write_stage_pack(*this, o, "Stage2");
    write_stage_pack(*this, o, image_text(0x4132FCu));
    // Keywords in any letter case; a stage line's fields with spaces around them; the last line never runs.
    vfs_write(game_file("Data/Camp.kpa"),
              kit_kpa_bytes({{"camp.txt", "FILM  clip.avi \r\n; a remark\r\nzone Stage1|\r\nZONE  Stage2 | \r\n"
                                          "Curtain\r\nZone Never|\r\n"}}));
    typing = "ACE\r";
    std::vector<std::string> stages;   // the stages whose data was read, in order
    std::vector<int32_t> positions;    // the script's place as each stage started
    size_t seen = 0;
    bool back_at_menu = false;
    int intro_at = 0, intro_pixels = 0;   // the intro's first frame; its picture's pixels on a frame of it
    stop_when = [&](int frame) {
        if (stages.empty()) front_end(frame);
        const std::vector<std::string>& log = kit_log();
        for (; seen < log.size(); seen++) {
            const std::string& l = log[seen];
            const size_t at = l.find(" <- data");
            if (l.rfind("jogo> ", 0) == 0 && at != std::string::npos && at + 8 == l.size()) {
                stages.push_back(l.substr(6, at - 6));
                positions.push_back(gm_rdi32(g_form1 + me::CampaignProgress + CP::CampaignScriptPosition));
            }
            if (l == "jogo> " + image_text(0x414180u)) intro_at = frame;
        }
        // The intro's picture scrolls up from the bottom; a menu key ends it.
        if (intro_at && frame == intro_at + INTRO_LOOK) {
            const uint32_t c = picture_colour("intro");
            for (int y = 0; y < frame_h; y++)
                for (int x = 0; x < frame_w; x++) intro_pixels += pixel(x, y) == c;
            tap(frame, FE_KEY_ESCAPE);
        }
        if (!stages.empty() && page() == FE_PAGE_MAIN && gm_rdi32(gd::GameState) == 0) back_at_menu = true;
        return back_at_menu;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The stage lines in turn, then the extra stage from the campaign end (the file whose absence opens it
    // is not below the program folder).
    EXPECT_EQ(stages, (std::vector<std::string>{"Stage1", "Stage2", image_text(0x4132FCu)}));
    EXPECT_EQ(positions, (std::vector<int32_t>{3, 4, 5}));
    // The video line's file and the closing video below stage 2, by the language.
    EXPECT_GE(kit_log_count("clip.avi"), 1) << kit_log_text();
    const std::string closing = image_text(0x4132C8u) + kit_read_bstr(gm_rd32(gd::LanguageCode)) + image_text(0x4132B8u);
    EXPECT_GE(kit_log_count(closing.c_str()), 1) << closing;
    // The intro showed its picture risen 100 rows from the bottom, over the bottom band (50 rows).
    EXPECT_GT(intro_at, 0);
    EXPECT_EQ(intro_pixels, 800 * 50);
    // The script ran out: the next call met the end of the file reading the last line, which never runs.
    EXPECT_TRUE(back_at_menu);
    EXPECT_EQ(gm_rdi32(g_form1 + me::CampaignProgress + CP::CampaignScriptPosition), 6);
}

}  // namespace
}  // namespace wgk
