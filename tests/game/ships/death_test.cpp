// Destruction, death, shared lives and respawn, run frame by frame through
// the ship update and the life-and-death procedure as the stage loop does.
#include <cmath>
#include "ships_kit.h"

namespace shipt {
namespace {

class DeathTest : public ShipsTest {
public:
    void SetUp() override {
        ShipsTest::SetUp();
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(me + me::SndScrape, 7);
        gm_wr32(me + me::SndShipWreck, 8);
        gi_trace_form1(f1::g_0050C790, "stop_sounds", "");
    }
    void frame() {
        gi_run(0x00507DB0u, {me});
        gi_run(0x0050B710u, {me});
    }
    void two_players(int32_t lives) {
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(player(0) + PR::Lives, (uint32_t)lives);
        ship(0, 2.0f, 100.0f);
        ship(1, 400.0f, 300.0f);
    }
};

// Ship 0 is pressed by the drift against the left edge and crushed; 100
// frames later it comes back at its partner's spot with one shared life less.
TEST_F(DeathTest, TwoPlayersCrushRespawnAndArrival) {
    two_players(3);
    gm_wr16(me + me::ShipFlag502, 0xFFFF);
    gm_wrf(gm_rd32(gd::SlotPoolSettings) + 3 * rec::SlotPoolSettingRecord::SIZE + rec::SlotPoolSettingRecord::Speed, 3.0f);
    scan_answer = [](const Box& b) { return b.l < 10; };  // objects along the left edge
    uint32_t b = beam(0);
    gm_wr32(b + BS::ReleaseFrames, 9);
    gm_wrf(b + BS::Charge, 50.0f);
    gm_wr16(b + BS::InFlight, 0xFFFF);
    gm_wr16(b + BS::BeamFiring, 0xFFFF);
    const float ship1_hist = gm_rdf(hist(1, 10) + PR::ShipY);
    gm_wrf(player(1) + PR::ShipY, 310.0f);

    gi_run(0x00507DB0u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 1);
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), -1.0f);
    EXPECT_EQ(count("rumble"), 1);
    EXPECT_EQ(lines("rumble"), (std::vector<std::string>{"rumble 5 50 0"}));
    EXPECT_EQ(lines("sparks"), (std::vector<std::string>{"sparks 1 500 -1 110 59 150 0", "sparks 1 100 -1 110 59 150 -1"}));
    EXPECT_EQ(lines("cloud"), (std::vector<std::string>{"cloud -1 110 59 150 0.2 0.2 1 32 10 15"}));
    EXPECT_EQ(lines("sound"), (std::vector<std::string>{"sound 7 0"}));
    EXPECT_EQ(sound_args, (std::vector<std::string>{"pos 0 vol SoundVolume"}));
    // Ship 1 was not updated in this frame: no key test, no history shift.
    EXPECT_EQ(count("right"), 0);
    EXPECT_EQ(gm_rdf(hist(1, 10) + PR::ShipY), ship1_hist);

    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 2);
    for (int i = 0; i < 97; i++) frame();
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 99);
    EXPECT_EQ(count("respawn"), 0);
    EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 3);

    trace.clear();
    const int draws = rnd_draws;
    frame();
    EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 2);
    EXPECT_EQ(count("stop_sounds"), 1);
    EXPECT_EQ(lines("respawn"), (std::vector<std::string>{"respawn 0"}));
    EXPECT_EQ(gm_rdi32(b + BS::ReleaseFrames), 0);
    EXPECT_EQ(gm_rdf(b + BS::Charge), 0.0f);
    EXPECT_EQ(gm_rd16(b + BS::InFlight), 0u);
    EXPECT_EQ(gm_rd16(b + BS::BeamFiring), 0u);
    // The partner's spot was free: the ships overlap.
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 400.0f);
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipY), 310.0f);
    for (int k = 0; k <= 10; k++) {
        EXPECT_EQ(gm_rdf(hist(0, k) + PR::ShipX), 400.0f) << k;
        EXPECT_EQ(gm_rdf(hist(0, k) + PR::ShipY), 310.0f) << k;
        EXPECT_EQ(gm_rdf(hist(0, k) + PR::PushX), 0.0f) << k;
    }
    // The arrival: 46 particles, the ring's delays from 36 Rnd; rumble 1/30; the sound.
    auto parts = lines("particle");
    ASSERT_EQ(parts.size(), 46u);
    // Three flashes at the centre, then four sparks from the sides moving inwards.
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.begin() + 7),
              (std::vector<std::string>{"particle 432 342 0 0 1 0.5 0.4 0 0 50 14 16",
                                        "particle 432 342 0 0 0.9 0.4 0.3 0 0 50 14 8",
                                        "particle 432 342 0 0 0.8 0.4 0.3 0 10 40 2 6",
                                        "particle 360 310 1 0 1 1 1 64 0 50 11 0",
                                        "particle 400 270 0 1 1 1 1 64 0 50 11 0",
                                        "particle 440 310 -1 0 1 1 1 64 0 50 11 0",
                                        "particle 400 350 0 -1 1 1 1 64 0 50 11 0"}));
    EXPECT_EQ(parts[7], "particle 368 278 0 0 1 0.7 0.5 128 0 50 0 128");
    // Ring particle j's delay is CLng(10 x the frame's draw j).
    auto delay = [draws](int j) { return std::to_string((int)std::nearbyint(10.0 * gi_rnd_irregular((uint32_t)(draws + j)))); };
    EXPECT_EQ(parts[10], "particle 492 322 7 0 1 0.4 0.2 30 " + delay(0) + " 30 15 0");
    EXPECT_EQ(parts[19], "particle 412 402 0 7 1 0.4 0.2 30 " + delay(9) + " 30 15 90");
    EXPECT_EQ(rnd_draws - draws, 36);
    EXPECT_EQ(lines("rumble"), (std::vector<std::string>{"rumble 1 30 0"}));
    EXPECT_EQ(lines("sound"), (std::vector<std::string>{"sound 8 0"}));
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 0);
}

TEST_F(DeathTest, RespawnPlacement) {
    struct row { const char* what; std::function<bool(const Box&)> taken; float x, y; int draws; int logs; };
    const row rows[] = {
        {"partner's spot taken: Rnd spots until one is free", [](const Box& b) { return b.l >= 390 || b.l < 10; },
         350.0f, 100.0f, 2, 0},
        {"partner's spot taken by the rows it covers", [](const Box& b) { return b.l < 10 || (b.t >= 250 && b.t < 350); },
         350.0f, 100.0f, 2, 0},
        {"partner's spot taken at its bottom rows only", [](const Box& b) { return b.l < 10 || (b.b >= 340 && b.b < 355); },
         350.0f, 100.0f, 2, 0},
        {"no free spot: stops after 10 000 tries on the last one", [](const Box&) { return true; }, 350.0f, 100.0f,
         20000, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        two_players(3);
        gm_wr32(player(0) + PR::DeathCounter, 99);
        rnd_script = {0.5, 0.2};
        rnd_default = 0.5;
        scan_answer = r.taken;
        const int draws = rnd_draws;
        gi_run(0x0050B710u, {me});
        if (r.logs == 0) {
            EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), r.x);
            EXPECT_EQ(gm_rdf(player(0) + PR::ShipY), r.y);
            EXPECT_EQ(gm_rdf(hist(0, 4) + PR::ShipX), r.x);
        } else {
            EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 350.0f);
            EXPECT_EQ(gm_rdf(player(0) + PR::ShipY), 250.0f);
        }
        EXPECT_EQ(rnd_draws - draws - 36, r.draws);  // less the arrival ring's
        EXPECT_EQ(kit_log_count("nenhum lugar livre"), r.logs);
        EXPECT_EQ(count("arrival") + count("particle"), 46);
    }
}

TEST_F(DeathTest, DyingRows) {
    // One player: the continuing sounds stop every dying frame; the attempt
    // ends at 100; the music fades when no life is left.
    for (int32_t lives : {3, 0}) {
        SCOPED_TRACE(lives);
        SetUp();
        gm_wr32(player(0) + PR::Lives, (uint32_t)lives);
        ship(0, 100.0f, 100.0f);
        gm_wr32(player(0) + PR::DeathCounter, 1);
        for (int i = 0; i < 98; i++) gi_run(0x0050B710u, {me});
        EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 0);
        EXPECT_EQ(count("stop_sounds"), 98);
        gi_run(0x0050B710u, {me});
        EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 100);
        EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 1);
        EXPECT_EQ(gm_rd16(me + me::MenuStateReset), 0xFFFFu);
        EXPECT_EQ(gm_rdi32(me + me::MusicFadeStep), lives == 0 ? -1 : 0);
        EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), lives);
        EXPECT_EQ(count("respawn"), 0);
    }

    // A counter below 0 (a damaged restart save) is not 0: a dying frame, counted up, with no scan.
    SetUp();
    gm_wr32(player(0) + PR::Lives, 3);
    ship(0, 100.0f, 100.0f);
    gm_wr32(player(0) + PR::DeathCounter, (uint32_t)-2);
    scan_answer = [](const Box&) { return true; };
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), -1);
    EXPECT_EQ(count("stop_sounds"), 1);
    EXPECT_TRUE(scans.empty());
    EXPECT_TRUE(area_hits.empty());
}

// The last shared life still brings a ship back.
TEST_F(DeathTest, TheLastSharedLifeRespawns) {
    two_players(1);
    gm_wr32(player(0) + PR::DeathCounter, 99);
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 0);
    EXPECT_EQ(lines("respawn"), (std::vector<std::string>{"respawn 0"}));
    EXPECT_EQ(gm_rdi32(player(1) + PR::DeathCounter), 0) << "the partner stays";
}

TEST_F(DeathTest, NoLivesTakesThePartnerAlongAndEndsTheAttempt) {
    two_players(0);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    gm_wr32(player(0) + PR::DeathCounter, 1);
    gm_wr32(player(1) + PR::InvulnerableFrames, 50);
    rnd_default = 0.2507;
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 100);
    EXPECT_EQ(gm_rdi32(player(1) + PR::InvulnerableFrames), 0);
    // The partner was destroyed and counted its first dying frame in the same pass.
    EXPECT_EQ(gm_rdi32(player(1) + PR::DeathCounter), 2);
    EXPECT_EQ(lines("rumble"), (std::vector<std::string>{"rumble 5 50 1"}));
    EXPECT_EQ(gm_rdi32(me + me::MusicFadeStep), -1);
    // Bursts at DeathCounter 2, in table order.
    auto parts = lines("particle");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], "particle 2 100 0 0 1 1 1 64 0 50 17 1");
    EXPECT_EQ(parts[1], "particle 400 300 0 0 1 1 1 64 0 50 17 1");
    EXPECT_EQ(parts[2], "particle 2 100 0 0 1 0.3 0.3 64 0 50 16 1");
    EXPECT_EQ(parts[3], "particle 400 300 0 0 1 0.3 0.3 64 0 50 16 1");
    // The link effect after each ship: LoopI = Round(1000 x 0.2507), bolts seeded through it.
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 251);
    EXPECT_EQ(count("sprite_draw"), 4);
    EXPECT_EQ(lines("sprite_draw").at(1), "sprite_draw 3 400 300 464 364 -1");
    auto bolts = lines("bolt");
    ASSERT_EQ(bolts.size(), 4u);
    EXPECT_EQ(bolts[0], "bolt 34 132 432 332 5 5 100 1 0 0 -1");
    EXPECT_EQ(bolts[1], "bolt 34 132 432 332 2 5 100 1 1 1 -1");
    EXPECT_EQ(bolts[2], "bolt 34 132 432 332 5 5 2 1 0 0 -1");
    for (auto& s : seeds) {
        EXPECT_EQ(s.first, 0x4003u);
        EXPECT_EQ(s.second, me + me::LoopI);
    }
    EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 0);
    // Ship 1, the last to die, ends the attempt at 100; ship 0 runs past it. The bursts came once.
    trace.clear();
    rnd_default = 0.2503;  // rounded down now
    for (int i = 0; i < 98; i++) gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 250);
    EXPECT_EQ(count("bolt"), 4 * 98);
    EXPECT_TRUE(lines("particle").empty());
    EXPECT_EQ(gm_rdi32(player(1) + PR::DeathCounter), 100);
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 198);
    EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 1);
    EXPECT_EQ(count("respawn"), 0);
}

TEST_F(DeathTest, AliveRows) {
    // Invulnerable: counts down and the shield comes back from the newest snapshot; no scan.
    ship(0, 100.0f, 100.0f);
    gm_wr32(player(0) + PR::InvulnerableFrames, 5);
    gm_wrf(player(0) + PR::Shield, 50.0f);
    gm_wrf(hist(0, 10) + PR::Shield, 80.0f);
    gm_wrf(hist(0, 9) + PR::Shield, 70.0f);
    scan_answer = [](const Box&) { return true; };
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::InvulnerableFrames), 4);
    EXPECT_EQ(gm_rdf(player(0) + PR::Shield), 80.0f);
    EXPECT_TRUE(scans.empty());

    // Ramming: two absorbed hits cost shield, the third passes.
    SetUp();
    ship(0, 100.0f, 120.0f);  // x != y, so that the sparks' centre shows each coordinate
    gm_wrf(player(0) + PR::Shield, 120.0f);  // above MaxShield: capped first
    std::vector<int32_t> rests = {0, 7, 15};
    area_answer = [&rests](const Box&) { int32_t r = rests.at(0); if (rests.size() > 1) rests.erase(rests.begin()); return r; };
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdf(player(0) + PR::Shield), 96.0f);
    EXPECT_EQ(area_hits.size(), 3u);
    EXPECT_EQ(lines("area_hit").at(0), "area_hit 100 130 160 170 15 0 0 -1 0 0 0");
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 15);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 1);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 4);
    EXPECT_EQ(lines("sparks_around"), (std::vector<std::string>{"sparks_around 0 6 0 130 150 100"}));
    EXPECT_EQ(lines("rumble"), (std::vector<std::string>{"rumble 3 40 0"}));

    // An absorbed hit that leaves the shield exactly at 0 does not destroy.
    SetUp();
    ship(0, 100.0f, 100.0f);
    gm_wrf(player(0) + PR::Shield, 2.0f);
    std::vector<int32_t> last = {0, 15};
    area_answer = [&last](const Box&) { int32_t r = last.at(0); if (last.size() > 1) last.erase(last.begin()); return r; };
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdf(player(0) + PR::Shield), 0.0f);
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 0);
    EXPECT_EQ(area_hits.size(), 2u);

    // A shield that is NaN (a damaged restart save) compares below zero, as
    // the game's unordered comparison counts: the first absorbed hit destroys.
    SetUp();
    ship(0, 100.0f, 100.0f);
    gm_wr32(player(0) + PR::Shield, 0x7FC00000u);
    area_answer = [](const Box&) { return 0; };
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(area_hits.size(), 1u);
    EXPECT_EQ(kit_log_count("num só quadro"), 0);
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 1);

    // Solid contact destroys; a ship left of the screen is put back at 0 first.
    SetUp();
    ship(0, -5.0f, 100.0f);
    scan_answer = [](const Box&) { return true; };
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 0.0f);
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 1);
    EXPECT_TRUE(area_hits.empty());

    // A NaN ShipX (a damaged restart save) compares below 0, as the game's unordered comparison counts:
    // put back at 0 too.
    SetUp();
    ship(0, std::nanf(""), 100.0f);
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdf(player(0) + PR::ShipX), 0.0f);
}

TEST_F(DeathTest, ArrivalLeavesTheFormLoopCountersAlone) {
    // The stage loop calls the arrival effect inside its own loop over LoopJ.
    ship(1, 100.0f, 100.0f);
    gm_wr32(weapons(1) + PW::ShipKind, 2);  // p = LoopJ = 1
    gm_wr32(me + me::LoopI, 77);
    gm_wr32(me + me::LoopJ, 1);
    gi_run(0x0050A620u, {me, me + me::LoopJ, player(1) + PR::ShipX, player(1) + PR::ShipY});
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 77);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 1);
    EXPECT_EQ(count("particle"), 46);
    EXPECT_EQ(lines("particle").at(8), "particle 68 68 0 0 0.7 0.7 1 128 0 50 0 128");
    EXPECT_EQ(lines("rumble"), (std::vector<std::string>{"rumble 1 30 1"}));
}

TEST_F(DeathTest, DeveloperKeysAndLockedShips) {
    ship(0, 100.0f, 100.0f);
    gm_wr32(player(0) + PR::ControlsLocked, 2);
    gm_wr32(player(0) + PR::DeathCounter, 5);
    gm_wr32(player(0) + PR::Score, 1234);
    gm_wr32(me + me::StageLength, 1000);
    gi_declared_array("gd", 0, gd::KeyState);
    auto key = [](int32_t code) { return gk_fixed_elem(gd::KeyState, code); };
    // The keys are the table's elements, not the module cells at the table's
    // name plus twice the code (F11's is in another array's descriptor, the 1
    // key's in the table's own bounds): with only F11's cell there, nothing.
    gm_wr16(gd::KeyState + 2u * 87, 0xFFFF);
    gm_wr16(key(2), 0xFFFF);   // 1
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 0);
    EXPECT_EQ(gm_rdi32(player(0) + PR::Score), 1234);
    gm_wr16(gd::KeyState + 2u * 87, 0);
    gm_wr16(key(87), 0xFFFF);  // F11
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 849);
    EXPECT_EQ(gm_rdi32(player(0) + PR::Score), 0);
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), 5);  // a locked ship neither dies nor counts
    gm_wr16(key(2), 0);
    gm_wr16(key(3), 0xFFFF);   // 2
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::InvulnerableFrames), 200);
    gm_wr16(key(4), 0xFFFF);   // 3
    gm_wr32(player(0) + PR::Lives, 3);
    gi_run(0x0050B710u, {me});
    EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 1);
    EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 0);
}

TEST_F(DeathTest, DestroyedKeepsOrLosesTheDevice) {
    // A Pyrocore ship: sparks at each present particle.
    ship(0, 100.0f, 100.0f);
    uint32_t pp = gm_rd32(me + me::PyrocoreParticles);
    gm_wr16(pp + 48 + rec::PyrocoreParticleRecord::Present, 0xFFFF);
    gm_wr32(pp + 48 + rec::PyrocoreParticleRecord::X, 200);
    gm_wr32(pp + 48 + rec::PyrocoreParticleRecord::Y, 50);
    uint32_t cell = kit_var(0);
    gi_run(0x0050B0D0u, {me, cell});
    EXPECT_EQ(last("sparks"), "sparks 1 50 232 82 232 82 -1");
    EXPECT_EQ(count("sparks"), 3);
    gi_run(0x0050B0D0u, {me, cell});  // already dying: nothing
    EXPECT_EQ(count("sparks"), 3);
    // A counter below 0 (a damaged restart save) is not 0: dying too, nothing.
    SetUp();
    ship(0, 100.0f, 100.0f);
    gm_wr32(player(0) + PR::DeathCounter, (uint32_t)-1);
    gi_run(0x0050B0D0u, {me, kit_var(0)});
    EXPECT_EQ(gm_rdi32(player(0) + PR::DeathCounter), -1);
    EXPECT_TRUE(trace.empty());

    // A Force ship: kept by the partner at level 0, or lost with a cloud.
    typedef rec::ForceDevice FD;
    struct row { int32_t players, level, state; int16_t special; bool kept; int32_t state_after; };
    const row rows[] = {
        {1, 2, 1, 0, true, 3}, {1, 1, 5, 0, true, 3}, {1, 1, 2, 0, true, 4},
        {0, 2, 1, 0, false, 1}, {1, 0, 1, 0, false, 1}, {1, 2, 1, -1, false, 1},
    };
    for (const row& r : rows) {
        SetUp();
        ship(0, 100.0f, 100.0f);
        gm_wr32(weapons(0) + PW::ShipKind, 1);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.players);
        gm_wr16(gd::SpecialObjectActive, (uint16_t)r.special);
        const uint32_t f = me + me::ForceDevice;
        gm_wr16(f + FD::Active, 0xFFFF);
        gm_wr32(f + FD::Level, (uint32_t)r.level);
        gm_wr32(f + FD::State, (uint32_t)r.state);
        gm_wrf(f + FD::X, 300.0f);
        gm_wrf(f + FD::Y, 40.0f);
        gi_run(0x0050B0D0u, {me, kit_var(0)});
        EXPECT_EQ(gm_rd16(f + FD::Active), r.kept ? 0xFFFFu : 0u);
        EXPECT_EQ(gm_rdi32(f + FD::State), r.state_after);
        EXPECT_EQ(gm_rdi32(f + FD::Level), r.kept ? 0 : r.level);
        EXPECT_EQ(count("cloud"), r.kept ? 1 : 2);
        if (!r.kept) {
            EXPECT_EQ(lines("cloud").at(1), "cloud 300 40 364 104 1 0.2 0.3 32 10 15");
        }
    }
}

}  // namespace
}  // namespace shipt
