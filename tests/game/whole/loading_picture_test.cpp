// A campaign whose stage line names a loading picture of its own, with every
// game procedure real: the stage loader shows that picture from its pack
// instead of the default loading screen, draws its own bar, percentage and
// caption over it while the stage data is read, then waits with a pulsing
// prompt until the player presses a key, and the stage starts. A high-score
// file of the table's size whose check value does not match is replaced by
// the default table at start-up. The stage's picture comes with a sound
// outline cache beside it: its collision outline is read from there.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { KEY_ENTER = 28, WAIT_FRAMES = 40, PLAY_FRAMES = 30 };

class LoadingPicture : public FrontEndTest {};

TEST_F(LoadingPicture, TheStageLineNamesALoadingPictureShownUntilAKeyIsPressed) {
    stage_opts o;
    const uint32_t a = picture_colour("a");
    std::vector<std::pair<int32_t, int32_t>> rows(17, {-1, -1});
    for (int y = 2; y <= 12; y++) rows[y] = {4, 20};
    vfs_write(game_file("Data/Stage1.kpa"),
              kit_kpa_bytes({{"Stage1.dat", stage_file(o)},
                             {"a.png", kit_bmp24_of(32, 16, [a](int, int) { return a; })},
                             {"a.ol", outline_cache(32, 16, 2, 12, rows)}}));
    vfs_write(game_file("Data/Camp.kpa"), kit_kpa_bytes({{"camp.txt", "Zone Stage1|shot.bmp\r\nCurtain\r\n"}}));
    const uint32_t colour = 0x3050A0u;
    vfs_write(game_file("Data/pics.kpa"),
              kit_kpa_bytes({{"shot.bmp", kit_bmp24_of(800, 600, [colour](int, int) { return colour; })}}));
    const std::string edited(276, 'x');
    vfs_write(roots.appdata + "/Highscore.dat", edited);
    typing = "ACE\r";
    size_t log_seen = 0;
    int shown_at = 0, pressed_at = 0, started_at = 0;
    uint32_t corner = 0;
    int prompt = -1;
    int32_t clock = -1;
    int32_t outline[4] = {-9, -9, -9, -9};
    auto lighter = [this](uint32_t ref, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += luma(pixel(x, y)) > luma(ref) + 40;
        return n;
    };
    stop_when = [&](int frame) {
        const std::vector<std::string>& log = kit_log();
        if (!shown_at) {
            front_end(frame);
            for (; log_seen < log.size(); log_seen++)
                if (log[log_seen].find("CreateSurfaceFromFile") != std::string::npos &&
                    log[log_seen].find("shot.bmp") != std::string::npos)
                    shown_at = frame;
            return false;
        }
        if (!pressed_at) {
            if (frame == shown_at + WAIT_FRAMES) {
                corner = pixel(40, 40) & 0xFFFFFFu;
                prompt = lighter(colour, 280, 465, 520, 500);
            }
            if (frame == shown_at + WAIT_FRAMES + 1) {
                tap(frame, KEY_ENTER);
                pressed_at = frame;
            }
            return false;
        }
        for (; log_seen < log.size(); log_seen++)
            if (log[log_seen] == "jogo> Stage1 <- data" && !started_at) started_at = frame;
        if (started_at && frame == started_at + PLAY_FRAMES) {
            clock = gm_rdi32(g_form1 + me::StageClock);
            if (const uint32_t e = sprite_entry("STAGE1.KPA~\\A.PNG")) {
                typedef rec::SpriteDefRecord SD;
                const uint32_t at[4] = {SD::OutlineTop, SD::OutlineBottom, SD::OutlineLeft, SD::OutlineRight};
                for (int k = 0; k < 4; k++) outline[k] = gm_rdi32(e + at[k]);
            }
            return true;
        }
        return false;
    };
    max_frames = 1600;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults({"Highscore.dat"}), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GT(shown_at, 0) << kit_log_text();
    // The loading picture fills the screen and the prompt is written over it.
    const uint32_t want = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    EXPECT_TRUE(corner == colour || corner == want) << std::hex << corner;
    EXPECT_GT(prompt, 50);
    // The edited high-score file did not check: the default table replaced it.
    EXPECT_EQ(kit_log_count("jogo: \"Highscore.dat\" não confere; a tabela padrão substitui o arquivo"), 1) << kit_log_text();
    const std::string scores = vfs_read(roots.appdata + "/Highscore.dat");
    EXPECT_EQ(scores.size(), 276u);
    EXPECT_NE(scores, edited);
    // The stage waited for the key: it started after it, and its clock runs.
    ASSERT_GT(started_at, pressed_at) << kit_log_text();
    EXPECT_GT(clock, 10);
    // The picture's outline is the one its cache file gives.
    EXPECT_EQ(std::vector<int32_t>(outline, outline + 4), (std::vector<int32_t>{2, 12, 4, 20}));
    // The picture's pack was extracted and removed again.
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx/pics.kpa~"));
}

}  // namespace
}  // namespace wgk
