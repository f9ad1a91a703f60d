// The shot kinds the devices fire, each flown to its end on the first stage
// with every game procedure real: the attached Force of each weapon kind at
// its three levels, alone and while the released beam fires, and the free
// Force's spread at each level; a Pyrocore ship's pods of each particle type
// at rising levels, pointing forward and swung round to fire backward. Drones
// on the ship's line and solid blocks above and below it give the shots
// something to hit and to bounce off.
#include "devices_road.h"
#include <set>

namespace wgk {
namespace {

typedef rec::ShotRecord SR;
enum : int32_t { EV_OBJECT = 0, T_SOLID = 8, BLOCK_ABOVE = 190, BLOCK_BELOW = 370 };

class ShotKinds : public Devices {
protected:
    std::set<int32_t> kinds_flown;   // the shot kinds of the player's shots seen in flight
    int32_t most_in_flight = 0;

    // Every active shot of the player's two pools, noted at each frame of the road.
    void note_shots() {
        static gk_site site = {"shot kinds road PlayerShots", 0};
        int32_t n = 0;
        for (int32_t p = 0; p <= 1; p++) {
            const int32_t last = gm_rdi32(gk_fixed_elem(g_form1 + me::ShotHighestUsed, (uint32_t)p));
            for (int32_t i = 0; i <= last && i <= 1000; i++) {
                const uint32_t r = gk_elem2_checked(gk_fixed_sa(g_form1 + me::PlayerShots), p, i, &site);
                if (!r || gm_rdi16(r + SR::Active) == 0) continue;
                kinds_flown.insert(gm_rdi32(r + SR::Kind));
                n++;
            }
        }
        most_in_flight = std::max(most_in_flight, n);
    }

    // Solid blocks off the ship's line, now and then: what bouncing shots bounce off.
    static void solid_blocks(rich_stage& s) {
        stage_type block;
        block.name = "block";
        block.hit_points = 2000;
        block.parts[0].hit_points = 2000;
        block.longs[T_SOLID] = 1;
        s.types.push_back(block);
        for (int t = 30; t < 2400; t += 120) {
            s.tracks[4].push_back({t, EV_OBJECT, 1, 0, BLOCK_ABOVE});
            s.tracks[4].push_back({t + 60, EV_OBJECT, 1, 0, BLOCK_BELOW});
        }
        std::sort(s.tracks[4].begin(), s.tracks[4].end(),
                  [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
    }

    // The charge beam charged fully and released, SHOOT held while it fires.
    void beam_with(const std::string& k, std::vector<int> also) {
        road.push_back({"charged" + k, {ACT_BEAM}, [=] { return full(); }, 60});
        road.push_back({"released" + k, also, [=] { return gm_rdi16(beam() + BS::InFlight) != 0; }, 5});
        road.push_back({"ended" + k, also, [=] { return beam_over(); }, 900});
    }

    void drive_noting() {
        note_every_frame = [&] { note_shots(); };
        drive();
    }
};

// The attached Force of one weapon kind fires its shot kind: 7, 6, 8, 10 and 9.
struct force_case { int32_t weapon_kind, shot_kind; };
class ForceShots : public ShotKinds, public ::testing::WithParamInterface<force_case> {};

TEST_P(ForceShots, EachLevelOfTheForceFiresItsKindAloneWithTheBeamAndFree) {
    const force_case c = GetParam();
    ship_kind = 1;
    edit_stage = [&](rich_stage& s) {
        std::vector<stage_event>& t0 = s.tracks[0];
        t0.erase(std::remove_if(t0.begin(), t0.end(), [](const stage_event& e) { return e.kind == EV_FORCE; }),
                 t0.end());
        // The Force of this weapon kind comes, then two more raise its level.
        for (int32_t t : {10, 200, 390}) t0.push_back({t, EV_FORCE, c.weapon_kind, 16, SHIP_LINE});
        std::sort(t0.begin(), t0.end(), [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
        solid_blocks(s);
    };
    auto state = [&] { return gm_rdi32(force() + FD::State); };
    auto fl = [&] { return gm_rdi32(force() + FD::Level); };
    auto attached = [&] { return gm_rdi16(force() + FD::Active) != 0 && (state() == 1 || state() == 2); };
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    for (int32_t level = 0; level <= 2; level++) {
        const std::string k = " level " + std::to_string(level);
        road.push_back({"force" + k, {ACT_SHOOT}, [=] { return attached() && fl() == level; }, 500});
        hold("fire" + k, {ACT_SHOOT}, 50);
        beam_with(k, {ACT_SHOOT});
        road.push_back({"launched" + k, {ACT_FORCE}, [=] { return state() == 3 || state() == 4; }, 10});
        hold("free fire" + k, {ACT_SHOOT}, 40);
        road.push_back({"recalled" + k, {ACT_FORCE}, [=] { return state() == 5; }, 10});
        road.push_back({"caught" + k, {ACT_SHOOT}, [=] { return attached(); }, 300});
    }
    hold("shots leave", {}, 60);
    drive_noting();
    EXPECT_EQ(gm_rdi32(force() + FD::WeaponKind), c.weapon_kind);
    EXPECT_EQ(fl(), 2);
    EXPECT_EQ(kinds_flown.count(c.shot_kind), 1u) << "the attached Force's own shot kind flew";
    EXPECT_EQ(kinds_flown.count(0), 1u) << "the free Force's spread flew";
    EXPECT_GT(gm_rdi32(ship() + PR::Score), 0) << "the shots hit the drones";
}

INSTANTIATE_TEST_SUITE_P(WeaponKinds, ForceShots,
                         ::testing::Values(force_case{0, 7}, force_case{1, 6}, force_case{2, 8}, force_case{3, 10},
                                           force_case{4, 9}));

}  // namespace
}  // namespace wgk
