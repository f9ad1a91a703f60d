// The closing screen watched to its end, with every game procedure real: L,
// O and V held together on the title menu open it; its dots fly into the
// first pattern, over into the second at frame 400, particles rain in from
// frame 601, the caption brightens in from frame 751, and Escape ends the run.
// The high-score file and the options file a crash left cut short are set
// aside at start-up: the default table replaces the one, the default options
// stand for the other.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t {
    PAGE_MAIN = 3, K_ESC = 1, K_L = 38, K_O = 24, K_V = 47, SETTLED = 30,
    RAIN_AFTER = 600, CAPTION_AFTER = 750, WATCH_UNTIL = 800,
};

class Closing : public WholeGameTest {};

TEST_F(Closing, TheClosingScreenRunsThroughItsPatternsRainAndCaptionUntilEscape) {
    vfs_write(roots.appdata + "/Highscore.dat", "cut short");
    vfs_write(roots.appdata + "/config.cfg", "1 abc");   // the oldest layout's version, then too little
    int main_at = 0, opened_at = 0, left_at = 0;
    int caption_before = -1, caption_after = -1;
    int top_before = -1, top_after = -1;   // lit pixels in the band above the patterns, where the rain falls in
    auto lit = [this](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += luma(pixel(x, y)) > 40;
        return n;
    };
    // Pixels of neutral grey: the caption's, not the orange dots' or the rain's.
    auto grey = [this](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint32_t p = pixel(x, y);
                const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                n += r > 30 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
            }
        return n;
    };
    stop_when = [&](int frame) {
        if (!main_at) {
            if (gm_rdi32(gk_form1_statics(g_form1) + st::MenuPage) == PAGE_MAIN) main_at = frame;
            else if (frame % 8 == 0) {
                keys.push_back({frame + 1, {K_ESC}});
                keys.push_back({frame + 3, {}});
            }
            return false;
        }
        if (frame == main_at + SETTLED) {
            keys.push_back({frame + 1, {K_L, K_O, K_V}});
            keys.push_back({frame + 4, {}});
        }
        if (frame < main_at + SETTLED + 4) return false;
        const int32_t clock = gm_rdi32(g_form1 + me::StageClock);
        if (!opened_at && gm_rdi32(g_form1 + me::StageBackgroundKind) == 4 && clock > 0) opened_at = frame;
        if (!opened_at) return false;
        if (clock == RAIN_AFTER - 2) top_before = lit(0, 0, 800, 60);
        if (clock == RAIN_AFTER + 100) top_after = lit(0, 0, 800, 60);
        if (clock == CAPTION_AFTER - 2) caption_before = grey(600, 555, 800, 595);
        if (clock == WATCH_UNTIL) {
            caption_after = grey(600, 555, 800, 595);
            keys.push_back({frame + 1, {K_ESC}});
            keys.push_back({frame + 4, {}});
            left_at = frame;
        }
        return false;
    };
    max_frames = 1400;
    run_end r = run();
    EXPECT_FALSE(r.stopped) << "the run ends after the closing screen\n" << kit_log_text();
    EXPECT_EQ(r.result, 0) << kit_log_text();
    EXPECT_EQ(faults({"Highscore.dat", "config.cfg"}), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GT(opened_at, 0) << "the closing screen never opened";
    ASSERT_GT(left_at, opened_at);
    // The short high-score file counted as missing: the default table replaced it whole.
    EXPECT_EQ(kit_log_count("jogo: \"Highscore.dat\" tem 9 bytes, menos que os 276 da tabela; a tabela padrão o substitui"), 1)
        << kit_log_text();
    EXPECT_EQ(vfs_read(roots.appdata + "/Highscore.dat").size(), 276u);
    EXPECT_EQ(kit_log_count("jogo: \"config.cfg\" tem 5 bytes, menos que os 18 do seu formato; valem as opções padrão"), 1);
    // The caption brightened in over the lower right corner.
    EXPECT_GT(caption_after, caption_before + 10) << caption_before << " " << caption_after;
    // Particles rain in from above.
    EXPECT_GT(top_after, top_before + 1000) << top_before << " " << top_after;
}

}  // namespace
}  // namespace wgk
