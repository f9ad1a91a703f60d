// A new one-player campaign with every game procedure real: the title menu's
// new-campaign item, the players page, the ship choice and the pilot's name
// chosen by scripted keys, then the campaign script read from its pack and the
// stage it names loaded from a stage data file the test builds.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "vbrt/forms.h"

namespace wgk {
namespace {

enum : int32_t { PAGE_MAIN = 3, KEY_ESCAPE = 1, KEY_ENTER = 28, MENU_SETTLED = 30, CHAR_ENTER = 13 };

class Campaign : public WholeGameTest {
protected:
    int logo_frames = -1;
    int32_t page() const { return g_form1 ? gm_rdi32(gk_form1_statics(g_form1) + st::MenuPage) : -1; }
    std::vector<int32_t> pages;   // every page the front end showed, in order
    int32_t last_page = -1;
    int page_since = 0;           // frames on the page shown
    std::string typing;           // characters still to be typed on the pilot page

    void tap(int frame, int dik) {
        keys.push_back({frame + 1, {dik}});
        keys.push_back({frame + 3, {}});
    }
};

TEST_F(Campaign, ANewOnePlayerCampaignStartsItsFirstStage) {
    typing = "ACE\r";
    int campaign_at = 0;
    stop_when = [&](int frame) {
        const int32_t p = page();
        if (p != PAGE_MAIN && logo_frames < 0) {
            if (frame % 8 == 0) tap(frame, KEY_ESCAPE);
            return false;
        }
        if (logo_frames < 0) logo_frames = frame;
        if (gm_rdi32(gd::GameState) != 0 && !campaign_at) campaign_at = frame;
        if (campaign_at) return frame > campaign_at + 300;
        if (p != last_page) {
            pages.push_back(p);
            last_page = p;
            page_since = 0;
        }
        page_since++;
        if (p == 2) {
            // The platform delivers one typed character into the game's cell when it is empty.
            if (page_since > MENU_SETTLED && !typing.empty() && gm_rd16(gd::TypedChar) == 0 && page_since % 4 == 0) {
                gm_wr16(gd::TypedChar, (uint16_t)(uint8_t)typing[0]);
                typing.erase(0, 1);
            }
        } else if (page_since == MENU_SETTLED) {
            tap(frame, KEY_ENTER);
        }
        return false;
    };
    max_frames = 800;
    run_end r = run();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(pages, (std::vector<int32_t>{PAGE_MAIN, 10, 1, 2}));
    EXPECT_GT(campaign_at, 0) << "exit " << r.exit << "\n" << kit_log_text();
    if (getenv("WHOLE_LOG")) printf("%s\n", kit_log_text().c_str());
}

}  // namespace
}  // namespace wgk
