// Losing every life with every game procedure real: a new one-player
// campaign whose drone fires projectiles that drain the ship's shield below
// zero and then rams it (a hit the ship cannot pay for destroys it); each
// lost life runs the death sequence and the restart from the stage's
// restart save, the last one the game-over screen, whose countdown runs out
// with no key pressed. The score goes into the high-score table under the
// pilot's name, the table's file is written, and the game goes back to the
// title menu; the table's load at the next start reads the score back.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"
#include "machine/gmem.h"
#include "vbrt/forms.h"

namespace wgk {
namespace {

enum : int32_t {
    PAGE_MAIN = 3, PAGE_PILOT = 2,
    KEY_ESCAPE = 1, KEY_ENTER = 28, MENU_SETTLED = 30,
    DRONE_POINTS = 60000,   // four of them: above the ninth entry of the default table, below the first extra life
};
enum : uint32_t { PROC_HS_LOAD = 0x577610u, PROC_HS_SCRAMBLE = 0x576E60u };
typedef rec::PlayerRecord PR;
typedef rec::HighscoreRecord HR;

class LastLife : public FrontEndTest {
protected:
    // The table as its readers see it: unscrambled, name and score of every entry.
    std::vector<std::pair<std::string, int32_t>> table() {
        EXPECT_EQ(gi_run(PROC_HS_SCRAMBLE, {}).exit, 0);
        std::vector<std::pair<std::string, int32_t>> v;
        for (int k = 0; k < 10; k++) {
            const uint32_t e = gk_fixed_elem(gd::HighscoreTable, k);
            std::string name;
            for (uint32_t i = 0; i < 16; i++) {
                const uint8_t c = gm_rd8(e + i);
                if (c) name.push_back((char)c);
            }
            while (!name.empty() && name.back() == ' ') name.pop_back();
            v.push_back({name, gm_rdi32(e + HR::Score)});
        }
        EXPECT_EQ(gi_run(PROC_HS_SCRAMBLE, {}).exit, 0);
        return v;
    }
    // The stage of the last life, and the name typed into the table.
    void last_life_stage() {
        stage_opts o;
        o.drone_points = DRONE_POINTS;
        o.part_damages_drone = false;   // the ship's ram breaks its one part and so destroys it
        o.drone_y = 285;                // in the ship's line: its bolts drain the shield, then it rams the ship
        o.drone_step = 6.0f;
        o.gun_reload = 10;
        o.bolt_damage = 1000.0f;
        o.bolt_speed = 12.0f;
        write_stage_pack(*this, o);
        typing = "ACE\r";
    }
};

TEST_F(LastLife, TheLastLifeLostEndsInTheHighScoreTableAndTheTitleMenu) {
    last_life_stage();
    size_t log_seen = 0;
    int stage_at = 0, over_at = 0, back_at = 0;
    std::vector<int32_t> lives_seen;   // every change of the lives left, from the stage's start
    int deaths = 0;                    // death sequences run to their end
    int32_t last_death = 0, score_at_end = -1, lives_at_end = -1;
    std::string pilot;
    std::vector<uint8_t> countdown_frame;   // a presented frame of the game-over countdown
    stop_when = [&](int frame) {
        if (!stage_at) {
            front_end(frame);
            const std::vector<std::string>& log = kit_log();
            for (; log_seen < log.size(); log_seen++)
                if (log[log_seen] == "jogo> Stage1 <- data") stage_at = frame;
            if (stage_at) pilot = kit_read_bstr(gm_rd32(ship() + PR::PlayerName));
            return false;
        }
        const int32_t lives = gm_rdi32(ship() + PR::Lives), death = gm_rdi32(ship() + PR::DeathCounter);
        if (lives_seen.empty() || lives_seen.back() != lives) lives_seen.push_back(lives);
        if (death == 100 && last_death != 100) deaths++;
        last_death = death;
        // The last death's sequence ends with the ship's counter held at its end while the game-over screen runs.
        if (!over_at && lives == 0 && death == 100) over_at = frame;
        if (over_at && frame == over_at + 100) {
            countdown_frame = last_frame;
            if (const char* to = getenv("WHOLE_DUMP")) {  // a look at the frame while a test is written
                std::string b = kit_bmp24_of(frame_w, frame_h, [this](int x, int y) { return pixel(x, y); });
                vfs_write(to, b);
            }
        }
        if (over_at && !back_at && page() == PAGE_MAIN) {
            back_at = frame;
            score_at_end = gm_rdi32(ship() + PR::Score);
            lives_at_end = lives;
        }
        return back_at && frame >= back_at + 5;
    };
    max_frames = 2400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(pilot, "ACE");
    // Three lives and the last attempt: each death ran its sequence and
    // restarted the stage from its restart save with one life less; the
    // drone's score from every ram stayed with the ship.
    EXPECT_EQ(lives_seen, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(deaths, 4);
    ASSERT_GT(over_at, 0) << "the last life was never lost";
    ASSERT_GT(back_at, 0) << "the game never came back to the title menu";
    // The game-over screen counted down from 9 at 28 frames a value with no
    // key pressed, switched off and answered False: no continue (which gives
    // four lives and a third of the score), the title menu instead.
    EXPECT_GE(back_at - over_at, 9 * 28);
    // A frame of the countdown: the caption and the pilot's line drawn in white.
    ASSERT_EQ(countdown_frame.size(), (size_t)800 * 600 * 4);
    // Bright pixels over the dimmed still picture: strokes of white text under the screen's overlay.
    auto bright = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* p = &countdown_frame[((size_t)y * 800 + x) * 4];
                n += (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 > 120;
            }
        return n;
    };
    EXPECT_GT(bright(85, 215, 690, 305), 5000);   // "GAME OVER" and the countdown
    EXPECT_LT(bright(85, 100, 690, 190), 300);    // above it: the noise's dots only
    EXPECT_GT(bright(330, 490, 470, 512), 150);   // "ACE place 9."
    EXPECT_LT(bright(330, 440, 470, 462), 30);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\QUORB\\Sound\\over.ogg\" (erro 0)"), 1) << kit_log_text();
    EXPECT_EQ(lives_at_end, 0);
    EXPECT_GE(score_at_end, 4 * DRONE_POINTS);
    EXPECT_LT(score_at_end, 5 * DRONE_POINTS);
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);
    // The score stands in the table at the ninth place under the pilot's name, and its file is written.
    std::vector<std::pair<std::string, int32_t>> t = table();
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[8], (std::pair<std::string, int32_t>{"ACE", score_at_end}));
    EXPECT_EQ(t[7].second, 300000);
    EXPECT_EQ(t[9].second, 200000);
    const std::string file = vfs_read(roots.appdata + "/Highscore.dat");
    EXPECT_EQ(file.size(), 276u);
    // The next start reads the table back from the file: the memory copy
    // wiped, the loader run, the same entry, no damaged-file message.
    for (int k = 0; k < 10; k++) gmem_fill(gk_fixed_elem(gd::HighscoreTable, k), 0, HR::SIZE, "test");
    const size_t log_before = kit_log().size();
    EXPECT_EQ(gi_run(PROC_HS_LOAD, {}).exit, 0);
    for (size_t i = log_before; i < kit_log().size(); i++)
        EXPECT_EQ(kit_log()[i].find("confere"), std::string::npos) << kit_log()[i];
    std::vector<std::pair<std::string, int32_t>> back = table();
    EXPECT_EQ(back, t);
    EXPECT_EQ(vfs_read(roots.appdata + "/Highscore.dat"), file) << "the load wrote the file again";
}

// The same last life lost, and the confirm key pressed while the game-over screen counts down: the game
// continues on the stage with four lives (the ship comes back on one of them) and a third of the score.
TEST_F(LastLife, ConfirmDuringTheCountdownContinuesWithFourLivesAndAThirdOfTheScore) {
    last_life_stage();
    int over_at = 0, alive_at = 0;
    int32_t score_over = -1, lives_after = -1, score_after = -1;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int32_t lives = gm_rdi32(ship() + PR::Lives), death = gm_rdi32(ship() + PR::DeathCounter);
        if (!over_at && lives == 0 && death == 100) {
            over_at = frame;
            score_over = gm_rdi32(ship() + PR::Score);
            tap(frame + 60, KEY_ENTER);
        }
        if (over_at && !alive_at && frame > over_at + 60 && death == 0) {
            alive_at = frame;
            lives_after = lives;
            score_after = gm_rdi32(ship() + PR::Score);
        }
        if (page() == PAGE_MAIN && over_at) return true;   // the countdown ran out after all
        return alive_at && frame >= alive_at + 10;
    };
    max_frames = 2400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GT(over_at, 0) << "the last life was never lost";
    ASSERT_GT(alive_at, 0) << "the game did not continue";
    EXPECT_EQ(lives_after, 3) << "four lives, one of them the one the ship comes back on";
    EXPECT_EQ(score_after, score_over / 3);
    EXPECT_NE(page(), PAGE_MAIN);
}

}  // namespace
}  // namespace wgk
