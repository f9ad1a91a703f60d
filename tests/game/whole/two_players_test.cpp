// A new two-player campaign with every game procedure real: the players
// page's second item, the ship choice of the first player (the second flies
// the other kind) and both pilots' names, then the first stage with both
// ships on the field and the status display's two-player set.
#include "whole_kit.h"
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
typedef rec::ObjectRecord OR;
// The drone's height on the second ship's line (the two start 32 above and below the one ship's 260),
// and how far above it the first ship's line lies.
enum : int32_t { PLAY_FRAMES = 60, DRONE_Y_SECOND = 317, LINE_STEP = 64 };

class TwoPlayers : public FrontEndTest {
protected:
    // A drone whose aimed bolts drain a ship's shield and which then rams that ship.
    void drone_on_the_second_line() {
        stage_opts o;
        o.part_damages_drone = false;
        o.drone_y = DRONE_Y_SECOND;
        o.drone_step = 6.0f;
        o.gun_reload = 10;
        o.bolt_damage = 1000.0f;
        o.bolt_speed = 12.0f;
        write_stage_pack(*this, o);
    }
    // The drone's gun aims at the player its creation drew. In the first frame it is on the field, far
    // right of the ships, the drone is put on that player's line, so that its bolts and its ram meet
    // the same ship whichever player the draw picked: that player, -1 before the drone came.
    int target = -1;
    int drone_on_its_targets_line() {
        if (target >= 0) return target;
        const uint32_t o = gm_rd32(gd::ObjectTable);   // the drone: the stage's one object
        if (!o || gm_rd16(o + OR::InUse) == 0) return -1;
        target = gm_rdi32(o + OR::TargetPlayer);
        const int32_t y = DRONE_Y_SECOND - LINE_STEP * (1 - target);
        gm_wrf(o + OR::Y, (float)y);
        gm_wr32(o + OR::SpawnY, (uint32_t)y);
        return target;
    }
};

TEST_F(TwoPlayers, BothShipsFlyTheFirstStageWithTheTwoPlayerStatusDisplay) {
    players = 2;
    typing = "ACE\rBOB\r";
    stop_when = [&](int frame) { return front_end_to_stage(frame) && frame - stage_at >= PLAY_FRAMES; };
    max_frames = 1600;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    const uint32_t w0 = gk_fixed_elem(g_form1 + me::PlayerWeapons, 0), w1 = gk_fixed_elem(g_form1 + me::PlayerWeapons, 1);
    const int32_t kind0 = gm_rdi32(w0 + PW::ShipKind), kind1 = gm_rdi32(w1 + PW::ShipKind);
    EXPECT_EQ(kind1, 1 - kind0) << "the second player flies the other kind";
    EXPECT_EQ(kit_read_bstr(gm_rd32(gk_fixed_elem(g_form1 + me::Players, 0) + PR::PlayerName)), "ACE");
    EXPECT_EQ(kit_read_bstr(gm_rd32(gk_fixed_elem(g_form1 + me::Players, 1) + PR::PlayerName)), "BOB");
    // Each ship's pictures are those of its own kind, loaded from the status pack: the sprites its
    // record names are the kind's ship pictures (a picture that did not load is a fault above).
    const std::string ship = image_text(0x4112F8u), png = image_text(0x4112A4u);
    for (uint32_t w : {w0, w1}) {
        const std::string kind = std::to_string(gm_rdi32(w + PW::ShipKind));
        std::set<std::string> files;
        for (uint32_t c = 0; c < 25; c++) {
            const uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), gm_rdi32(w + PW::ShipSprites + 4 * c));
            const std::string f = e ? kit_read_bstr(gm_rd32(e + rec::SpriteDefRecord::FileName)) : "";
            const size_t slash = f.rfind('\\');
            if (!f.empty()) files.insert(f.substr(slash == std::string::npos ? 0 : slash + 1));
        }
        std::string all;
        for (const std::string& f : files) all += f + " ";
        for (int j = 1; j <= 5; j++) {
            std::string want = ship + kind + std::to_string(j) + "1" + png;
            for (char& ch : want) ch = (char)toupper((unsigned char)ch);   // the loader keeps names in capitals
            EXPECT_EQ(files.count(want), 1u) << "kind " << kind << ": " << all;
        }
    }
    // The last presented frame shows the panel of the two-player set.
    auto drawn = [&](const std::string& name) {
        int n = 0;
        const uint32_t c = picture_colour(name);
        for (int y = 0; y < frame_h; y++)
            for (int x = 0; x < frame_w; x++) n += pixel(x, y) == c;
        return n;
    };
    EXPECT_GT(drawn(image_text(0x411340u) + "3" + image_text(0x411358u)), 0) << "the two-player panel";
}

// A two-player stage whose drone drains a ship's shield with its bolts and then rams it: that ship
// (the one the drone aims at) dies, its death sequence runs to its end and it comes back on a life of
// its own, while the other ship flies on alive throughout.
TEST_F(TwoPlayers, OneShipDiesAndRespawnsWhileTheOtherFliesOn) {
    drone_on_the_second_line();
    players = 2;
    typing = "ACE\rBOB\r";
    int dead = -1, died_at = 0, back_at = 0;
    int32_t lives_before = -1, lives_after = -1, other_deaths = 0;
    float back_y = 0, partner_y = -1;
    auto player = [&](int p) { return gk_fixed_elem(g_form1 + me::Players, (uint32_t)p); };
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        drone_on_its_targets_line();
        if (getenv("WHOLE_STEPS") && (frame - stage_at) % 50 == 0) {
            const uint32_t o = gm_rd32(gd::ObjectTable);
            printf("%d: y %g %g shield %g %g drone %d %g %g\n", frame - stage_at, gm_rdf(player(0) + PR::ShipY),
                   gm_rdf(player(1) + PR::ShipY), gm_rdf(player(0) + PR::Shield), gm_rdf(player(1) + PR::Shield),
                   o ? gm_rd16(o + rec::ObjectRecord::InUse) : -9, o ? gm_rdf(o + rec::ObjectRecord::X) : 0.f,
                   o ? gm_rdf(o + rec::ObjectRecord::Y) : 0.f);
        }
        for (int p = 0; p <= 1; p++) {
            const int32_t death = gm_rdi32(player(p) + PR::DeathCounter);
            if (dead < 0 && death != 0) {
                dead = p;
                died_at = frame;
                lives_before = gm_rdi32(player(0) + PR::Lives);
            }
            if (dead >= 0 && p != dead && death != 0) other_deaths++;
        }
        if (dead >= 0 && !back_at && gm_rdi32(player(dead) + PR::DeathCounter) == 0) {
            back_at = frame;
            lives_after = gm_rdi32(player(0) + PR::Lives);
            back_y = gm_rdf(player(dead) + PR::ShipY);
            partner_y = gm_rdf(player(1 - dead) + PR::ShipY);
        }
        return (back_at && frame >= back_at + 20) || frame - stage_at > 1200;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GE(target, 0) << "the drone never came";
    ASSERT_EQ(dead, target) << "the ship the drone aims at dies";
    ASSERT_GT(back_at, died_at) << "the ship never came back";
    // The lives are the first player's record's, shared: the respawn takes one of them; the ship comes
    // back where its partner is, that place being free.
    EXPECT_EQ(lives_after, lives_before - 1) << "the life it came back on";
    EXPECT_EQ(back_y, partner_y);
    EXPECT_EQ(other_deaths, 0) << "the other ship flew on";
}

// The shared lives run out in a two-player game: with none left, the ship the
// drone destroys takes its partner down with it (the two linked by the
// lightning of their last moments, then the bursts over both), and the
// attempt is over: both ships' death sequences run to their end together.
TEST_F(TwoPlayers, WithNoLivesLeftOneShipsDeathTakesItsPartnerDownAndEndsTheAttempt) {
    drone_on_the_second_line();
    players = 2;
    typing = "ACE\rBOB\r";
    auto player = [&](int p) { return gk_fixed_elem(g_form1 + me::Players, (uint32_t)p); };
    int first = -1, first_at = 0, partner_at = 0, both_over_at = 0;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        // The earlier lives already lost: the stage is flown on the last attempt.
        if (frame == stage_at) gm_wr32(player(0) + PR::Lives, 0);
        drone_on_its_targets_line();
        for (int p = 0; p <= 1; p++) {
            const int32_t death = gm_rdi32(player(p) + PR::DeathCounter);
            if (first < 0 && death != 0) {
                first = p;
                first_at = frame;
            }
            if (first >= 0 && p != first && death != 0 && !partner_at) partner_at = frame;
        }
        if (first >= 0 && !both_over_at && gm_rdi32(player(0) + PR::DeathCounter) >= 100 &&
            gm_rdi32(player(1) + PR::DeathCounter) >= 100)
            both_over_at = frame;
        return (both_over_at && frame >= both_over_at + 10) || frame - stage_at > 1200;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GE(target, 0) << "the drone never came";
    ASSERT_EQ(first, target) << "the ship the drone aims at goes first";
    EXPECT_GT(partner_at, 0) << "the partner did not go down";
    EXPECT_LE(partner_at - first_at, 1);
    EXPECT_GT(both_over_at, 0) << "the two death sequences did not end";
    EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 0);
}

}  // namespace
}  // namespace wgk
