// The logo screens watched to their ends without a key, with every game
// procedure real, as a player with the compatible blending of an older
// options file sees them: each of the three logo pictures shown in turn,
// then the title menu; and the first stage, blended the same way.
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

class Logos : public FrontEndTest {};

TEST_F(Logos, EachLogoPlaysToItsEndThenTheTitleMenu) {
    // The oldest options layout: the default language, the compatible blending, windowed, sound, 32 bits.
    std::string cfg = "01";
    for (int v : {0, 0, 0, 0}) cfg += (char)v;   // the thumbnail counter
    cfg += std::string("\0\0", 2);               // the default language
    cfg += std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6);
    cfg += std::string("\x20\0\0\0", 4);
    vfs_write(roots.appdata + "/config.cfg", cfg);
    std::set<std::string> seen;
    const char* logos[] = {"logo1.png", "logo2.png", "logo3.png"};
    int title_at = 0;
    stop_when = [&](int frame) {
        for (const char* l : logos) {
            const uint32_t c = picture_colour(l);
            int hits = 0;
            for (int y = 20; y < 600; y += 40)
                for (int x = 20; x < 800; x += 40) hits += (pixel(x, y) & 0xFFFFFFu) == c;
            if (hits > 0) seen.insert(l);
        }
        if (page() == FE_PAGE_MAIN && !title_at) title_at = frame;
        // Then on into the first stage, which blends the same way.
        if (!title_at || !front_end_to_stage(frame)) return false;
        return frame - stage_at >= 60;
    };
    typing = "ACE\r";
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_NE(gm_rdi16(gd::BlendCompatMode), 0);
    EXPECT_GT(title_at, 300) << "the logos were cut short";
    EXPECT_EQ(seen, (std::set<std::string>{"logo1.png", "logo2.png", "logo3.png"}));
}

}  // namespace
}  // namespace wgk
