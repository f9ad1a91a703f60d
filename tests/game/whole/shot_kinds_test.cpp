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
enum : int32_t { V_STRIP = 1, ACT_LEFT = 0, ACT_DOWN = 3, ACT_ROTATION = 8, EV_OBJECT = 0, T_SOLID = 8, BLOCK_ABOVE = 190, BLOCK_BELOW = 370 };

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

    // Solid blocks off the ship's line, sweeping past fast: what bouncing shots bounce off. Script 2, which
    // the roads' other fast objects take too, steps six to the left a frame.
    enum : int32_t { FAST = 2 };
    static void solid_blocks(rich_stage& s, bool sweeping = true) {
        const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
        s.scripts.push_back({"fast", {{LABEL, {5}}, {STEP, {-6, 0}}, {GOTO, {5}}}});
        stage_type block;
        block.name = "block";
        block.hit_points = 2000;
        block.parts[0].hit_points = 2000;
        block.longs[T_SOLID] = 1;
        s.types.push_back(block);
        for (int t = 30; sweeping && t < 2400; t += 40) {
            s.tracks[4].push_back({t, EV_OBJECT, 1, FAST, BLOCK_ABOVE});
            s.tracks[4].push_back({t + 20, EV_OBJECT, 1, FAST, BLOCK_BELOW});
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
        const std::function<void()> also = note_every_frame;
        note_every_frame = [this, also] {
            note_shots();
            if (also) also();
        };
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
    // The Force comes in from behind and is held there: it fires backward. Launched back, then recalled with
    // the ship far above it, it comes across first and up in front of the ship, where it fires forward.
    road.push_back({"force", {ACT_SHOOT}, [=] { return attached(); }, 500});
    hold("fire backward", {ACT_SHOOT}, 30);
    road.push_back({"launched back", {ACT_FORCE}, [=] { return state() == 3 || state() == 4; }, 10});
    hold("drift", {}, 30);
    hold("up", {ACT_UP}, 25);
    road.push_back({"recalled back", {ACT_FORCE}, [=] { return state() == 5; }, 10});
    road.push_back({"caught in front", {}, [=] { return attached(); }, 200});
    hold("down", {ACT_DOWN}, 25);
    for (int32_t level = 0; level <= 2; level++) {
        const std::string k = " level " + std::to_string(level);
        road.push_back({"force" + k, {ACT_SHOOT}, [=] { return attached() && fl() == level; }, 500});
        hold("fire" + k, {ACT_SHOOT}, 40);
        beam_with(k, {ACT_SHOOT});
        road.push_back({"launched" + k, {ACT_FORCE}, [=] { return state() == 3 || state() == 4; }, 10});
        hold("free fire" + k, {ACT_SHOOT}, 30);
        road.push_back({"recalled" + k, {ACT_FORCE}, [=] { return state() == 5; }, 10});
        road.push_back({"caught" + k, {ACT_SHOOT}, [=] { return attached(); }, 300});
    }
    hold("shots leave", {}, 60);
    drive_noting();
    EXPECT_EQ(gm_rdi32(force() + FD::WeaponKind), c.weapon_kind);
    EXPECT_EQ(fl(), 2);
    EXPECT_EQ(kinds_flown.count(c.shot_kind), 1u) << "the attached Force's own shot kind flew";
    EXPECT_EQ(state(), 1) << "caught in front at the end";
    EXPECT_EQ(kinds_flown.count(0), 1u) << "the free Force's spread flew";
    EXPECT_GT(gm_rdi32(ship() + PR::Score), 0) << "the shots hit the drones";
}

INSTANTIATE_TEST_SUITE_P(WeaponKinds, ForceShots,
                         ::testing::Values(force_case{0, 7}, force_case{1, 6}, force_case{2, 8}, force_case{3, 10},
                                           force_case{4, 9}));

// A Pyrocore ship's pods of one particle type, raised a level at a time, fire forward, and backward once
// ROTATION has swung them round: the spread, the line and the shot kinds 3, 4 and 5 (the upgrade items come
// in five variants: the types 6 and 7 the pods' table also names are never given).
struct pod_case { int32_t type, shot_kind; };   // the kind flown (-100: none of its own)
class PodShots : public ShotKinds, public ::testing::WithParamInterface<pod_case> {};

TEST_P(PodShots, EachParticleTypesPodsFireAtEveryLevelForwardAndBack) {
    const pod_case c = GetParam();
    ship_kind = 0;
    edit_stage = [&](rich_stage& s) {
        std::vector<stage_event>& t0 = s.tracks[0];
        t0.erase(std::remove_if(t0.begin(), t0.end(), [](const stage_event& e) { return e.kind == EV_UPGRADE; }),
                 t0.end());
        // Two more particles, then three upgrades of this type for the selected one.
        t0.push_back({52, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
        t0.push_back({60, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
        for (int32_t t : {70, 230, 390}) t0.push_back({t, EV_UPGRADE, c.type - 1, 16, SHIP_LINE});
        std::sort(t0.begin(), t0.end(), [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
        solid_blocks(s);
    };
    // The highest level of a particle of this type.
    auto level_of = [&] {
        int32_t best = 0;
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t q = gk_fixed_elem(g_form1 + me::PyrocoreParticles, k);
            if (gm_rdi16(q + PP::Present) != 0 && gm_rdi32(q + PP::ParticleType) == c.type)
                best = std::max(best, gm_rdi32(q + PP::Level));
        }
        return best;
    };
    bool swung = false;   // a pod of this type pointed backward
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    for (int32_t level = 1; level <= 3; level++) {
        const std::string k = " level " + std::to_string(level);
        road.push_back({"pod" + k, {ACT_SHOOT}, [=] { return level_of() >= level; }, 400});
        hold("fire" + k, {ACT_SHOOT}, 40);
        if (level != 2) beam_with(k, {ACT_SHOOT});
    }
    hold("swing back", {ACT_ROTATION}, 2);
    // The swing takes 45 frames; then the pods fire backward.
    road.push_back({"fire backward", {ACT_SHOOT}, [&] {
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t q = gk_fixed_elem(g_form1 + me::PyrocoreParticles, k);
            if (gm_rdi32(q + PP::ParticleType) == c.type && gm_rdf(q + PP::Swing) == 180.0f) swung = true;
        }
        return swung;
    }, 120});
    hold("fire back", {ACT_SHOOT}, 40);
    hold("swing forward", {ACT_ROTATION}, 2);
    hold("shots leave", {}, 60);
    drive_noting();
    EXPECT_EQ(level_of(), 3);
    EXPECT_TRUE(swung);
    if (c.shot_kind != -100) {
        EXPECT_EQ(kinds_flown.count(c.shot_kind), 1u) << "the pods' own shot kind flew";
    }
    EXPECT_GT(gm_rdi32(ship() + PR::Score), 0) << "the pods' fire hit the drones";
}

INSTANTIATE_TEST_SUITE_P(ParticleTypes, PodShots,
                         ::testing::Values(pod_case{1, -100}, pod_case{2, -100}, pod_case{3, 3}, pod_case{4, 4},
                                           pod_case{5, 5}));

// The Force flown free without the ship's gun: the drones run into it held and free, it is launched
// backward and forward, left to rest and to turn at the free sides' limits, recalled from afar and hurried
// back with FORCE pressed again and again.
TEST_F(ShotKinds, TheForceFlownFreeMeetsTheDronesAndIsHurriedBack) {
    ship_kind = 1;
    edit_stage = [&](rich_stage& s) {
        solid_blocks(s, false);
        // Fast drones on the ship's line while the Force is held behind, then on the line the ship has gone
        // up to, where it is held in front; fast solid blocks on the line the free Force rests on later.
        for (int32_t t : {150, 190, 230}) s.tracks[4].push_back({t, EV_OBJECT, 0, FAST, SHIP_LINE});
        for (int32_t t = 250; t <= 310; t += 15) s.tracks[4].push_back({t, EV_OBJECT, 0, FAST, 120});
        for (int32_t t = 330; t < 620; t += 45) s.tracks[4].push_back({t, EV_OBJECT, 1, FAST, 100});
        std::sort(s.tracks[4].begin(), s.tracks[4].end(),
                  [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
    };
    auto state = [&] { return gm_rdi32(force() + FD::State); };
    auto attached = [&] { return gm_rdi16(force() + FD::Active) != 0 && (state() == 1 || state() == 2); };
    auto free = [&] { return state() == 3 || state() == 4; };
    std::set<int32_t> states;
    note_every_frame = [&] { states.insert(state()); };
    road.push_back({"onto the line", {ACT_RIGHT}, [] { return true; }, 0});
    road.push_back({"force", {}, [=] { return attached(); }, 400});
    hold("drones meet the held force", {}, 120);
    road.push_back({"launched back", {ACT_FORCE}, [=] { return free(); }, 10});
    hold("drift", {}, 30);
    // The ship far above the Force at rest: recalled, it comes across first, then up in front of the ship.
    hold("up", {ACT_UP}, 25);
    road.push_back({"recalled", {ACT_FORCE}, [=] { return state() == 5; }, 10});
    road.push_back({"caught", {}, [=] { return attached(); }, 200});
    hold("drones meet the force in front", {}, 60);
    road.push_back({"launched", {ACT_FORCE}, [=] { return free(); }, 10});
    hold("at rest", {}, 90);
    road.push_back({"recalled again", {ACT_FORCE}, [=] { return state() == 5; }, 10});
    for (int k = 0; k < 8; k++) {
        hold("let go " + std::to_string(k), {}, 1);
        hold("hurry " + std::to_string(k), {ACT_FORCE}, 1);
    }
    road.push_back({"caught again", {}, [=] { return attached(); }, 300});
    drive_noting();
    for (int32_t st_ : {1, 2, 3, 4, 5}) EXPECT_EQ(states.count(st_), 1u) << "the Force was in state " << st_;
    EXPECT_TRUE(attached());
}

// A chain ship at weapon level 3 with the extra guns one after another: the falling, coasting and homing
// shots burst on the solid blocks; the gun let go while fast drones come near (the lightning and the
// satellites strike them), the charge beam released into them and the heavy shots from the stock.
TEST_F(ShotKinds, TheChainShipsExtraGunsLightningAndHeavyShotsStrike) {
    ship_kind = 2;
    extras = true;
    edit_stage = [&](rich_stage& s) {
        solid_blocks(s);
        // Fast blocks in a row below the ship and fast drones on its line while the extra guns fire, fast
        // drones about its line later.
        for (int32_t t = 80; t < 360; t += 8) s.tracks[4].push_back({t, EV_OBJECT, 1, FAST, 400});
        for (int32_t t = 80; t < 360; t += 24) s.tracks[4].push_back({t, EV_OBJECT, 0, FAST, SHIP_LINE});
        for (int32_t t = 440; t < 700; t += 30) s.tracks[4].push_back({t, EV_OBJECT, 0, FAST, SHIP_LINE});
        std::sort(s.tracks[4].begin(), s.tracks[4].end(),
                  [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
    };
    int32_t score_before_lull = 0;
    // A drone on the ship's line between 300 and 700 across.
    auto drone_ahead = [] {
        for (int32_t i = 0; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t o = gk_elem(gk_fixed_sa(gd::ObjectTable), i);
            if (!o || gm_rd16(o + rec::ObjectRecord::InUse) == 0 || gm_rd16(o + rec::ObjectRecord::Dying) != 0) continue;
            const float x = gm_rdf(o + rec::ObjectRecord::X);
            if (gm_rdf(o + rec::ObjectRecord::Y) == (float)SHIP_LINE && x > 300 && x < 700) return true;
        }
        return false;
    };
    int32_t struck = 0;   // the lowest EndTimer the beam showed: -100 once it struck
    note_every_frame = [&] { struck = std::min(struck, gm_rdi32(beam() + BS::EndTimer)); };
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    road.push_back({"extra guns", {ACT_SHOOT}, [&] {
        return gm_rdi32(g_form1 + me::StageClock) > EXTRAS_FROM + EXTRAS_APART * 3 + 40;
    }, 600});
    road.push_back({"lull", {}, [&] { score_before_lull = gm_rdi32(ship() + PR::Score); return true; }, 0});
    // The beam charged while the fast drones come, released into one of them: it strikes and bursts.
    road.push_back({"charged", {ACT_BEAM}, [=] { return full(); }, 60});
    until("drone ahead", {ACT_BEAM}, drone_ahead, 400);
    road.push_back({"released", {}, [=] { return gm_rdi16(beam() + BS::InFlight) != 0; }, 5});
    road.push_back({"ended", {}, [=] { return beam_over(); }, 900});
    until("drones near", {}, [&] { return gm_rdi32(g_form1 + me::StageClock) > 640; }, 400);
    hold("satellites fire", {ACT_SHOOT}, 40);
    for (int k = 0; k < 3; k++) {
        hold("heavy shot " + std::to_string(k), {ACT_FORCE}, 10);
        hold("let go " + std::to_string(k), {}, 2);
    }
    hold("shots leave", {}, 60);
    drive_noting();
    EXPECT_EQ(level(), 3);
    for (int32_t k : {11, 12, 13}) EXPECT_EQ(kinds_flown.count(k), 1u) << "the extra guns' kind " << k << " flew";
    EXPECT_GT(gm_rdi32(ship() + PR::Score), score_before_lull) << "the chain struck the drones near it";
    EXPECT_LT(struck, 0) << "the beam struck a drone and burst";
    EXPECT_EQ(kinds_flown.count(14), 1u) << "a full beam's burst throws a fan of missiles";
}

// A Pyrocore ship's four particles, two of them in the orbiting ring, with the gun silent: fast drones run
// into them on the ship's line, fast
// solid blocks graze them from above and push them aside, while ROTATION swings the pods and FORCE picks the
// next particle again and again.
TEST_F(ShotKinds, ThePyrocoreParticlesMeetDronesAndBlocksWhileTheySwing) {
    ship_kind = 0;
    edit_stage = [&](rich_stage& s) {
        solid_blocks(s, false);
        std::vector<stage_event>& t0 = s.tracks[0];
        t0.push_back({52, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
        t0.push_back({60, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
        t0.push_back({68, EV_UPGRADE, 2, 16, SHIP_LINE});
        // Two strips: the selected particles join the orbiting ring.
        t0.push_back({76, EV_ITEM, V_STRIP, 16, SHIP_LINE});
        t0.push_back({84, EV_ITEM, V_STRIP, 16, SHIP_LINE});
        std::sort(t0.begin(), t0.end(), [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
        for (int32_t t = 150; t < 700; t += 30) {
            s.tracks[4].push_back({t, EV_OBJECT, 0, FAST, SHIP_LINE});
            s.tracks[4].push_back({t + 15, EV_OBJECT, 1, FAST, 235});
        }
        std::sort(s.tracks[4].begin(), s.tracks[4].end(),
                  [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
    };
    auto present = [] {
        int n = 0;
        for (uint32_t k = 0; k < 4; k++)
            n += gm_rdi16(gk_fixed_elem(g_form1 + me::PyrocoreParticles, k) + PP::Present) != 0;
        return n;
    };
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    road.push_back({"particles", {ACT_SHOOT}, [=] { return present() == 4; }, 400});
    int32_t score_before = 0;
    road.push_back({"gun silent", {}, [&] { score_before = gm_rdi32(ship() + PR::Score); return true; }, 0});
    for (int k = 0; k < 4; k++) {
        const std::string n = " " + std::to_string(k);
        hold("swing" + n, {ACT_ROTATION}, 2);
        hold("swinging" + n, {}, 50);
        hold("next particle" + n, {ACT_FORCE}, 2);
        hold("meet" + n, {}, 30);
    }
    drive_noting();
    EXPECT_EQ(present(), 4);
    int ring = 0;
    for (uint32_t k = 0; k < 4; k++) ring += gm_rdi32(gk_fixed_elem(g_form1 + me::PyrocoreParticles, k) + PP::ParticleType) == -1;
    EXPECT_GE(ring, 1) << "a strip put a particle in the ring";
    EXPECT_GT(gm_rdi32(ship() + PR::Score), score_before) << "the particles broke the drones they met";
}

}  // namespace
}  // namespace wgk
