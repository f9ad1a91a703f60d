// Each ship kind's devices on the first stage, with every game procedure
// real: the pick-ups that raise the weapon level (and bring the Force to a
// Force ship, the particles to a Pyrocore ship), the charge beam of either
// beam kind charged fully and released to its end, the FORCE key's device
// (the Force launched, recalled and caught again; the next Pyrocore particle
// chosen; the chain ship's heavy shot) and a SUPERNOVA released to its end.
#include "devices_road.h"

namespace wgk {
namespace {

TEST_F(Devices, TheForceShipsBeamsForceAndSupernova) {
    ship_kind = 1;
    int32_t launched = 0;
    auto state = [&] { return gm_rdi32(force() + FD::State); };
    // A one-player game leaves the general items out for a Force ship: the Force items raise its level.
    beams_and_supernova([&] { return gm_rdi32(force() + FD::Level) == 1 && (state() == 1 || state() == 2); },
                        {{"launched", {ACT_FORCE}, [&] { return (launched = state()) == 3 || launched == 4; }, 10},
                         {"let go", {}, [] { return true; }, 0},
                         {"recalled", {ACT_FORCE}, [&] { return state() == 5; }, 10},
                         {"caught", {}, [&] { return state() == 1 || state() == 2; }, 300}});
    drive();
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(g_form1 + me::PlayerWeapons, 0) + rec::PlayerWeaponRecord::ShipKind), 1);
    EXPECT_GT(beam_reach, 100) << "the released beam flew forward";
    // A Force ship's SUPERNOVA is one of the kinds from 6 up (the image's base and range: 6, three kinds).
    ASSERT_EQ(kinds_fired.size(), 1u);
    EXPECT_TRUE(kinds_fired[0] >= 6 && kinds_fired[0] <= 8) << kinds_fired[0];
    EXPECT_EQ(bolts_after_trigger, 0) << "every enemy projectile disappears at the trigger";
    // A Force ship's SUPERNOVA takes the Force away.
    EXPECT_EQ(gm_rdi16(force() + FD::Active), 0);
}

TEST_F(Devices, ThePyrocoreShipsBeamsParticlesAndSupernova) {
    ship_kind = 0;
    extras = true;
    int32_t chosen = -1;
    std::vector<int32_t> guns;   // the extra guns the ship fired with, in order
    // The extra guns, each fired a while as it comes, then the other items.
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    road.push_back({"extra guns", {ACT_SHOOT}, [&] {
        const int32_t g = gm_rdi32(ship() + PR::ExtraWeapon);
        if (g != 0 && (guns.empty() || guns.back() != g)) guns.push_back(g);
        return gm_rdi32(g_form1 + me::StageClock) > EXTRAS_FROM + EXTRAS_APART * 7 + 60;
    }, 800});
    auto selected = [&] { return gm_rdi32(ship() + PR::SelectedParticle); };
    beams_and_supernova([&] { return selected() >= 0; },
                        {{"first choice", {}, [&] { chosen = selected(); return true; }, 0},
                         {"next particle", {ACT_FORCE}, [&] { return selected() != chosen; }, 10}});
    drive();
    EXPECT_EQ(level(), 3);
    EXPECT_EQ(guns, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_GT(beam_reach, 100) << "the released beam flew forward";
    EXPECT_EQ(kinds_fired, std::vector<int32_t>{0}) << "a new particle is of type 0";
    int present = 0;
    for (uint32_t k = 0; k < 4; k++) present += gm_rdi16(gk_fixed_elem(g_form1 + me::PyrocoreParticles, k) + PP::Present) != 0;
    EXPECT_GE(present, 1);
}

TEST_F(Devices, TheChainShipsBeamsHeavyShotAndSupernova) {
    ship_kind = 2;
    int32_t stock = 0;
    beams_and_supernova([] { return true; },
                        {{"stock", {}, [&] { stock = gm_rdi32(g_form1 + me::TrailValueA); return true; }, 0},
                         {"heavy shot", {ACT_FORCE}, [&] { return gm_rdi32(g_form1 + me::TrailValueA) != stock; }, 10}});
    drive();
    EXPECT_EQ(level(), 3);
    EXPECT_GT(beam_reach, 100) << "the released beam flew forward";
    EXPECT_EQ(kinds_fired, std::vector<int32_t>{0}) << "a chain ship repeats the previous kind: none before";
}

// Two players, the first on a Pyrocore ship, the second on a Force ship: the
// first takes the pick-ups (in a two-player game the general items stay in
// for the Force ship too), charges and releases its beam and fires a
// SUPERNOVA, with the two-player status display of both ships' devices.
TEST_F(Devices, TwoPlayersThePyrocoreShipsPickUpsBeamAndSupernova) {
    players = 2;
    ship_kind = 0;
    item_line = 248;   // the first ship's line when two fly
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    road.push_back({"pick-ups", {ACT_SHOOT}, [&] { return level() >= 3 && gm_rdi32(ship() + PR::SelectedParticle) >= 0; }, 400});
    road.push_back({"charged", {ACT_BEAM}, [&] { return full(); }, 60});
    road.push_back({"released", {}, [&] { return gm_rdi16(beam() + BS::InFlight) != 0; }, 5});
    road.push_back({"ended", {}, [&] { return beam_over(); }, 900});
    road.push_back({"next particle", {ACT_FORCE}, [] { return true; }, 0});
    supernova("");
    drive();
    ASSERT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(g_form1 + me::PlayerWeapons, 1) + rec::PlayerWeaponRecord::ShipKind), 1);
    EXPECT_EQ(level(), 3);
    EXPECT_GT(beam_reach, 100) << "the released beam flew forward";
    EXPECT_EQ(kinds_fired, std::vector<int32_t>{0}) << "a new particle is of type 0";
}

// A Pyrocore ship fires the kind its selected particle's type names: every kind there is, in three roads.
class Supernovas : public Devices, public ::testing::WithParamInterface<std::vector<int32_t>> {};

TEST_P(Supernovas, EveryKindAPyrocoreParticleNamesRunsToItsEnd) {
    ship_kind = 0;
    road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
    road.push_back({"particle", {ACT_SHOOT}, [&] { return gm_rdi32(ship() + PR::SelectedParticle) >= 0; }, 400});
    for (int32_t k : GetParam()) {
        supernova(" " + std::to_string(k), k, true);
        road.push_back({"let go", {}, [] { return true; }, 0});
    }
    drive();
    EXPECT_EQ(kinds_fired, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Supernovas,
                         ::testing::Values(std::vector<int32_t>{-1, 1, 2}, std::vector<int32_t>{3, 4, 5},
                                           std::vector<int32_t>{6, 7, 8}, std::vector<int32_t>{0}));

}  // namespace
}  // namespace wgk
