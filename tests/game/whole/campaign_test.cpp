// A new one-player campaign with every game procedure real: the title menu's
// new-campaign item, the players page, the ship choice and the pilot's name
// chosen by scripted keys, then the campaign script read from its pack, the
// stage it names loaded from a stage data file the test builds, and frames of
// that stage played on the fake clock with the ship flown and firing.
#include "whole_kit.h"
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "vbrt/forms.h"

namespace wgk {
namespace {

enum : int32_t {
    PAGE_MAIN = 3, PAGE_PLAYERS = 10, PAGE_SHIPS = 1, PAGE_PILOT = 2,
    KEY_ESCAPE = 1, KEY_ENTER = 28, MENU_SETTLED = 30,
    ACT_RIGHT = 2, ACT_UP = 1, ACT_SHOOT = 4,
    PLAY_FRAMES = 600, HEAP_FROM = 100,
};
typedef rec::PlayerRecord PR;

class Campaign : public FrontEndTest {
protected:
};

TEST_F(Campaign, ANewOnePlayerCampaignPlaysItsFirstStage) {
    typing = "ACE\r";
    size_t log_seen = 0;
    int stage_at = 0;             // the presented frame before the stage's first
    float x0 = 0, x_right = 0, y_right = 0, y_up = 0;
    int32_t most_shots = -1;
    uint64_t heap_at_from = 0, heap_at_end = 0;
    uint32_t clock_at_from = 0, clock_at_end = 0;
    std::string pilot;
    int32_t most_bolts = -1;      // the highest enemy projectile slot in use at a presented frame
    // The first enemy projectile's flight: where it started, where the ship was then, where it was last.
    float bolt_x0 = 0, bolt_ship_x = 0, bolt_x = 0;
    bool bolt_flying = false, bolt_flown = false;
    float drone_x = 1e9f;         // the drone's leftmost place while it lived
    int drone_frames = 0;
    stop_when = [&](int frame) {
        if (!stage_at) {
            front_end(frame);
            // The stage runs once its loader has logged the data read.
            const std::vector<std::string>& log = kit_log();
            for (; log_seen < log.size(); log_seen++)
                if (log[log_seen] == "jogo> Stage1 <- data") stage_at = frame;
            if (!stage_at) return false;
            pilot = kit_read_bstr(gm_rd32(ship() + PR::PlayerName));
            x0 = gm_rdf(ship() + PR::ShipX);
            // Right and fire, then fire at the drone that enters at the ship's height, then up and fire.
            keys.push_back({frame + 20, {key_of(ACT_RIGHT), key_of(ACT_SHOOT)}});
            keys.push_back({frame + 60, {key_of(ACT_SHOOT)}});
            keys.push_back({frame + 170, {key_of(ACT_UP), key_of(ACT_SHOOT)}});
            keys.push_back({frame + 260, {}});
            return false;
        }
        const int n = frame - stage_at;
        const int32_t shots = gm_rdi32(gk_fixed_elem(g_form1 + me::ShotHighestUsed, 0));
        if (shots > most_shots) most_shots = shots;
        const int32_t bolts = gm_rdi32(g_form1 + me::PoolBHighestUsed);
        if (bolts > most_bolts) most_bolts = bolts;
        const uint32_t bolt = gk_fixed_elem(g_form1 + me::PoolB, 0);
        if (!bolt_flown && bolts >= 0) {
            bolt_x = gm_rdf(bolt + rec::PoolBRecord::X);
            if (!bolt_flying) {
                bolt_x0 = bolt_x;
                bolt_ship_x = gm_rdf(ship() + PR::ShipX);
            }
            bolt_flying = true;
        } else if (bolt_flying) {
            bolt_flown = true;
        }
        const uint32_t drone = gm_rd32(gd::ObjectTable);
        if (drone && gm_rd16(drone + rec::ObjectRecord::InUse) != 0) {
            drone_frames++;
            drone_x = std::min(drone_x, gm_rdf(drone + rec::ObjectRecord::X));
        }
        if (n == 60) x_right = gm_rdf(ship() + PR::ShipX);
        if (n == 170) y_right = gm_rdf(ship() + PR::ShipY);
        if (n == 260) y_up = gm_rdf(ship() + PR::ShipY);
        if (n == HEAP_FROM) {
            heap_at_from = heap_live_bytes();
            clock_at_from = gi_now();
        }
        if (n == PLAY_FRAMES) {
            heap_at_end = heap_live_bytes();
            clock_at_end = gi_now();
            return true;
        }
        return false;
    };
    max_frames = 1600;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The front end's road: the title menu, one player, the ship, the pilot's name.
    EXPECT_EQ(pages, (std::vector<int32_t>{PAGE_MAIN, PAGE_PLAYERS, PAGE_SHIPS, PAGE_PILOT}));
    EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), 0);
    EXPECT_EQ(pilot, "ACE");
    // The campaign script named the stage; its pack was extracted and its data file read.
    ASSERT_GT(stage_at, 0) << kit_log_text();
    EXPECT_EQ(kit_read_bstr(gm_rd32(gd::GameDataPath)), "Stage1");
    EXPECT_EQ(kit_log_count("jogo> extract Stage1.kpa r True"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("jogo> data read"), 1);
    // The ship flew right, then up, and fired.
    EXPECT_GT(x_right, x0 + 20.0f);
    EXPECT_LT(y_up, y_right - 20.0f);
    EXPECT_GE(most_shots, 0) << "no player shot was fired";
    // The drone entered at the right edge, ran its script (a step left, over
    // and over), fired its gun, was hit and destroyed: its score went to the
    // ship and the status display rolled the shown score up to it.
    EXPECT_GT(drone_frames, 10);
    EXPECT_LT(drone_x, 790.0f);
    // Its gun's projectiles were in flight at presented frames; the first one
    // flew toward the ship, aimed at it.
    EXPECT_GE(most_bolts, 0) << "the drone never fired";
    EXPECT_TRUE(bolt_flown);
    EXPECT_GT((bolt_x - bolt_x0) * (bolt_ship_x - bolt_x0), 0.0f)
        << "fired at " << bolt_x0 << " with the ship at " << bolt_ship_x << ", last seen at " << bolt_x;
    EXPECT_EQ(gm_rdi32(ship() + PR::EnemiesDestroyed), 1);
    EXPECT_EQ(gm_rdi32(ship() + PR::Score), 5);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(g_form1 + me::DisplayedScore, 0)), 5);
    // The last presented frame: the status display drew the score with the
    // digit pictures, a single whole 5 and no other digit, and the lives
    // left with their own digits.
    std::vector<int> score_digits(10), lives_digits(10);
    const std::string score_part = image_text(0x411328u), lives_part = image_text(0x411330u), png = image_text(0x4112A4u);
    for (int y = 0; y < frame_h; y++)
        for (int x = 0; x < frame_w; x++)
            for (int d = 0; d <= 9; d++) {
                score_digits[d] += pixel(x, y) == picture_colour(score_part + std::to_string(d) + png);
                lives_digits[d] += pixel(x, y) == picture_colour(lives_part + std::to_string(d) + png);
            }
    EXPECT_EQ(score_digits, (std::vector<int>{0, 0, 0, 0, 0, 16 * 16, 0, 0, 0, 0}));
    const int lives = gm_rdi32(ship() + PR::Lives);
    ASSERT_TRUE(lives >= 0 && lives <= 9);
    EXPECT_GT(lives_digits[lives], 0);
    // Frames at the game's pace on the fake clock, and no growth of the heap.
    const double ms_per_frame = (double)(clock_at_end - clock_at_from) / (PLAY_FRAMES - HEAP_FROM);
    EXPECT_GT(ms_per_frame, 15.0);
    EXPECT_LT(ms_per_frame, 18.0);
    EXPECT_LE(heap_at_end, heap_at_from) << "the small heap grew by " << (int64_t)(heap_at_end - heap_at_from)
                                         << " bytes over " << PLAY_FRAMES - HEAP_FROM << " frames";
}

}  // namespace
}  // namespace wgk
