// The SUPERNOVA frame: the trigger of both players, the freeze, the
// countdown and the release, and the blast kinds, run frame by frame on the
// kit's field with the decrement 1.0 and the threshold 0.0.
#include <algorithm>
#include "supernova_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

typedef rec::ObjectRecord OR;

class Supernova : public SupernovaTest {};

// A Pyrocore ship detonates a type-0 particle: the ring blast of 101 frames
// over a target 40 px from the blast centre, an exempt object and a free slot.
TEST_F(Supernova, RingDetonationFreezesHitsOnceAndReleasesAtTheEnd) {
    pyrocore(0, 0, 0);  // blast centre (116, 116)
    gm_wr32(player(0) + rec::PlayerRecord::ShipX, gk_r4_arg(300.0f));
    gm_wr32(particle(1) + rec::PyrocoreParticleRecord::Present, GK_TRUE);
    uint32_t target = object(0, 146, 106, 20, 20, 5, 1500);  // centre (156, 116)
    uint32_t exempt = object(1, 400, 400, 10, 10, 5, 100, 1);
    object(3, 500, 500, 10, 10);
    gm_wr16(obj(3) + OR::InUse, 0);  // a free slot below the highest used one
    for (int k : {0, 7, 500}) gm_wr16(gk_fixed_elem(me + me::PoolB, k) + rec::PoolBRecord::Active, GK_TRUE);
    gm_wr32(me + me::PoolBHighestUsed, 500);
    gm_wr32(me + me::PoolBFirstFree, 8);
    gm_wr16(me + me::HitTally, 9);
    press_once();

    step();
    // The press frame: trigger, then the kind's first frame.
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rd16(particle(0) + rec::PyrocoreParticleRecord::Present), 0);
    EXPECT_EQ(gm_rdi32(particle(0) + rec::PyrocoreParticleRecord::ParticleType), 0);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 0);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), 0);
    EXPECT_EQ(gm_rdf(me + me::SupernovaOriginX), 300.0f);
    for (int k : {0, 7, 500}) EXPECT_EQ(gm_rd16(gk_fixed_elem(me + me::PoolB, k) + rec::PoolBRecord::Active), 0);
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), -1);
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 0);
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 0);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 1);
    EXPECT_EQ(gm_rdi32(target + OR::DeathMode), 0);
    for (int i : {1, 2, 3}) EXPECT_EQ(gm_rdi32(obj(i) + OR::DeathMode), -1) << i;
    for (int i : {0, 1, 2, 3}) EXPECT_NE(gm_rd16(obj(i) + OR::Dying), 0) << i;
    EXPECT_EQ(object_time(0), 19.0f);  // 40 \ 4 + 10, lowered once
    EXPECT_EQ(timer(), 99);
    std::vector<std::string> head(trace.begin(), trace.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"next_particle 0", "ogg 10", "stop_loops", "sound 3 0", "sound 4 0",
                                              "particle 108 108 0 0 0.5 0.5 1 16 10 10 1 0",
                                              "particle 100 100 0 0 0.5 0.5 1 32 10 10 2 2"}));
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].rewind && sounds[1].rewind);
    EXPECT_EQ(draws.size(), 13u);

    // Frames 2 to 19: nothing hit; every third frame undrawn.
    for (int f = 2; f <= 19; f++) {
        gm_wr16(me + me::DrawThisFrame, f % 3 == 0 ? GK_FALSE : GK_TRUE);
        step();
    }
    EXPECT_EQ(count("score"), 0);
    EXPECT_EQ(draws.size(), 13u * (1 + 12));
    // The ring: one plain centre square and twelve additive ones per drawn frame.
    EXPECT_EQ(std::count_if(draws.begin(), draws.end(), [](const quad_draw& d) { return d.flag != 0; }), 12 * 13);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    step();  // frame 20: the hit
    std::vector<std::string> hit(trace.begin() + (long)std::min(gi_trace_find("burst 146 106 166 126"), trace.size()),
                                 trace.end());
    EXPECT_EQ(hit, (std::vector<std::string>{"burst 146 106 166 126", "score 1500 156 116 -1 0", "remove 0", "sound 7 0"}));
    EXPECT_TRUE(sounds.back().rewind);
    EXPECT_EQ(gm_rd16(target + OR::InUse), 0);

    trace.clear();
    int more = run_out(200);
    EXPECT_EQ(20 + more, 101);
    EXPECT_FALSE(running());
    EXPECT_EQ(count("screen_reset"), 1);
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), BACKGROUND);
    EXPECT_EQ(gm_rd16(exempt + OR::Dying), 0);
    EXPECT_EQ(gm_rdi32(exempt + OR::DeathMode), 0);
    EXPECT_NE(gm_rd16(obj(2) + OR::Dying), 0);  // free slots are not released
    EXPECT_NE(gm_rd16(obj(3) + OR::Dying), 0);
    EXPECT_EQ(gm_rd16(target + OR::Dying), 0);
    std::vector<std::string> tail(trace.end() - 5, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ogg 100", "beam1_0.SetVolume -300", "beam1_1.SetVolume -300",
                                              "beam2_0.SetVolume -300", "beam2_1.SetVolume -300"}));
}

// A ring target worth 1499 or less takes the lighter explosion; 1500 (above) the heavier one.
TEST_F(Supernova, RingTargetOnTheScoreLimitTakesTheLighterExplosion) {
    pyrocore(0, 0, 0);  // blast centre (116, 116)
    object(0, 146, 106, 20, 20, 5, 1499);  // 40 px from the centre: hit on frame 20
    press_once();
    for (int f = 1; f <= 20; f++) step();
    const size_t at = gi_trace_find("score 1499 156 116 -1 0");
    ASSERT_LT(at + 2, trace.size());
    EXPECT_EQ(trace[at + 1], "remove 0");
    EXPECT_EQ(trace[at + 2], "sound 6 0");
}

// Refused presses, the ship kinds, the key latch and the blocking object.
TEST_F(Supernova, PyrocoreShipNeedsASelectedParticleAndKeepsOneOfAnotherType) {
    pyrocore(0, 2, 3);
    gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, (uint32_t)-1);
    press();
    step();
    EXPECT_FALSE(running());
    EXPECT_EQ(count("sound"), 0);
    gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, 2);
    gi_result r = step();
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 3);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), 2);
    EXPECT_NE(gm_rd16(particle(2) + rec::PyrocoreParticleRecord::Present), 0);
    EXPECT_EQ(gm_rdi32(particle(2) + rec::PyrocoreParticleRecord::ParticleType), 0);
    EXPECT_EQ(count("next_particle"), 0);
}

// A ship kind below 0 needs a selected particle as the Pyrocore ship does, but
// fires the previous kind from the previous slot and leaves its particle alone.
TEST_F(Supernova, NegativeShipKindNeedsASelectedParticleAndRepeatsThePreviousKind) {
    pyrocore(0, 2, 3);
    ship_kind(0, -1);
    gm_wr32(me + me::SupernovaKind, 9);
    gm_wr32(me + me::SupernovaSlot, 1);
    gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, (uint32_t)-1);
    press();
    step();
    EXPECT_FALSE(running());
    gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, 0);  // 0 is a selection
    step();
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 9);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), 1);
    EXPECT_EQ(gm_rdi32(particle(2) + rec::PyrocoreParticleRecord::ParticleType), 3);
    EXPECT_EQ(rnd_calls, 0);
}

TEST_F(Supernova, ForceShipNeedsItsDeviceOutAndRollsTheKind) {
    ship_kind(0, SHIP_FORCE);
    press();
    step();
    EXPECT_FALSE(running());
    EXPECT_EQ(rnd_calls, 0);
    gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_TRUE);
    rnd_values = {0.55f};  // Int(5.5) + 0: kind 5, the strike, 51 frames on an empty field
    step();
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rd16(me + me::ForceDevice + rec::ForceDevice::Active), 0);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), -1);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 5);
    EXPECT_EQ(1 + run_out(100), 51);
}

TEST_F(Supernova, ChainShipRepeatsThePreviousKind) {
    ship_kind(0, SHIP_CHAIN);
    press_once();
    step();
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 0);  // nothing ran since the reset: kind 0
    EXPECT_EQ(timer(), 99);
    run_out(200);
    gm_wr32(me + me::SupernovaKind, 9);
    press_once();
    step();
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 9);
    EXPECT_EQ(timer(), 49);  // the strike on an empty field
}

TEST_F(Supernova, DyingObjectInDeathModeFourHoldsTheWholeFrameBack) {
    gm_wr32(gd::LastPlayerIndex, 1);
    pyrocore(0, 0, 0);
    pyrocore(1, 1, 0);
    object(4, 10, 10, 4, 4);
    gm_wr16(obj(4) + OR::Dying, GK_TRUE);
    gm_wr32(obj(4) + OR::DeathMode, 4);
    key = [](int, int) { return true; };
    step();
    EXPECT_FALSE(running());
    EXPECT_EQ(key_calls, 1);  // the second player is not tested
    EXPECT_EQ(gm_rd16(statics + st::SupernovaKeyLatch), 0);
    gm_wr16(obj(4) + OR::Dying, GK_FALSE);
    step();  // the key still held: the press was never latched
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rdi32(statics + st::SupernovaPlayer), 0);
}

TEST_F(Supernova, DyingShipIsRefusedAndAHeldKeyFiresOnce) {
    pyrocore(0, 0, -1);  // negative kind: 71 frames
    gm_wr32(player(0) + rec::PlayerRecord::DeathCounter, 3);
    press();
    step();
    EXPECT_FALSE(running());
    gm_wr32(player(0) + rec::PlayerRecord::DeathCounter, 0);
    step();
    ASSERT_TRUE(running());
    pyrocore(0, 0, -1);
    run_out(100);
    for (int k = 0; k < 3; k++) step();
    EXPECT_FALSE(running());  // held through the detonation and after: nothing
    release();
    step();
    press();
    step();
    EXPECT_TRUE(running());
}

TEST_F(Supernova, TwoPlayersTheOtherPassClearsTheLatchAndOnlyOneFiresPerFrame) {
    gm_wr32(gd::LastPlayerIndex, 1);
    pyrocore(0, 0, -1);
    pyrocore(1, 1, -1);
    press(1);  // player 0's row in a two-player game
    step();
    EXPECT_EQ(1 + run_out(100), 55);  // an empty field shortens the shock
    step();  // player 0 never let go: the next detonation starts at once
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rdi32(statics + st::SupernovaPlayer), 0);
    run_out(100);

    // Both at once: player 0 fires, player 1 is refused.
    release();
    step();
    key = [](int, int r) { return r == 1 || r == 2; };
    step();
    EXPECT_EQ(gm_rdi32(statics + st::SupernovaPlayer), 0);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), 0);
}

// A player count past the two-player arrays (damaged options): the third
// player's ship and weapons are outside both arrays, each lookup logs its own
// line once, and the press fires on the neutral values (a Pyrocore ship on
// slot 0 at the origin).
TEST_F(Supernova, ThirdPlayerOutsideThePlayerArraysLogsEachMissAndFiresOnNeutralValues) {
    gm_wr32(gd::LastPlayerIndex, 2);
    pyrocore(0, 0, -1);
    press(4);  // player 2's row with three players
    step();
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rdi32(statics + st::SupernovaPlayer), 2);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), 0);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), -1);
    EXPECT_EQ(gm_rdf(me + me::SupernovaOriginX), 0.0f);
    // The shock's first frame looks the detonating ship up through a site of its own.
    const char* line = "jogo: g_0052A230 %s: índice 2 fora dos limites do array 0x%08x (ignorado)\n";
    char want[400];
    int n = snprintf(want, sizeof want, line, "Players", gk_fixed_sa(me + me::Players));
    n += snprintf(want + n, sizeof want - (size_t)n, line, "PlayerWeapons", gk_fixed_sa(me + me::PlayerWeapons));
    snprintf(want + n, sizeof want - (size_t)n, line, "Players (shock)", gk_fixed_sa(me + me::Players));
    EXPECT_EQ(kit_log_text(), want);
}

TEST_F(Supernova, SoundOffMakesNoSoundOrVolumeCallButReleasesTheObjects) {
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    pyrocore(0, 0, -1);
    object(0, 10, 10, 4, 4, 100);
    object(1, 10, 10, 4, 4, 5, 100, 1);
    press_once();
    EXPECT_EQ(run_out(100), 71);
    EXPECT_EQ(count("ogg"), 0);
    EXPECT_EQ(count("stop_loops"), 0);
    EXPECT_EQ(count("sound"), 0);
    EXPECT_EQ(count("beam"), 0);
    for (int i : {0, 1}) {
        EXPECT_EQ(gm_rd16(obj(i) + OR::Dying), 0);
        EXPECT_EQ(gm_rdi32(obj(i) + OR::DeathMode), 0);
    }
}


// A per-player sound slot that does not exist or has no buffers is passed over.
TEST_F(Supernova, EndSkipsPerPlayerSoundSlotsWithoutBuffers) {
    gm_wr32(gk_fixed_elem(me + me::SndBeamB, 0), 99);
    uint32_t r = gk_elem(gk_dyn(gd::SoundBuffers), SND_BEAM1);
    gm_wr32(r + rec::SoundSlotRecord::Buffers, 0);
    gm_wr32(r + rec::SoundSlotRecord::BufferUpper, 3);
    pyrocore(0, 0, -1);
    press_once();
    EXPECT_EQ(run_out(100), 55);
    EXPECT_EQ(count("beam"), 0);
    EXPECT_EQ(trace.back(), "ogg 100");
}

// Only a dying object in DeathMode 4 holds the frame back: the modes beside it
// and a live object in mode 4 let the press through.
TEST_F(Supernova, OnlyADyingObjectInDeathModeFourHoldsThePress) {
    struct { bool dying; int32_t mode; bool held; } rows[] = {
        {true, 3, false}, {true, 4, true}, {true, 5, false}, {false, 4, false}};
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        pyrocore(0, 0, -1);
        object(2, 10, 10, 4, 4);
        gm_wr16(obj(2) + OR::Dying, r.dying ? GK_TRUE : GK_FALSE);
        gm_wr32(obj(2) + OR::DeathMode, (uint32_t)r.mode);
        press_once();
        step();
        EXPECT_EQ(running(), !r.held) << r.dying << " " << r.mode;
    }
}

// Any death counter other than 0 refuses the press, one below 0 as well.
TEST_F(Supernova, ShipWithANonZeroDeathCounterIsRefused) {
    struct { int32_t counter; bool fires; } rows[] = {{-1, false}, {0, true}, {1, false}};
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        pyrocore(0, 0, -1);
        gm_wr32(player(0) + rec::PlayerRecord::DeathCounter, (uint32_t)r.counter);
        press_once();
        step();
        EXPECT_EQ(running(), r.fires) << r.counter;
    }
}

// A Pyrocore particle of a negative type is kept as one of another type: it
// stays present, its type is cleared and the next particle is not chosen.
TEST_F(Supernova, ParticleOfANegativeTypeIsKeptLikeOneOfAnotherType) {
    pyrocore(0, 1, -2);
    press_once();
    step();
    EXPECT_TRUE(running());
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), -2);
    EXPECT_NE(gm_rd16(particle(1) + rec::PyrocoreParticleRecord::Present), 0);
    EXPECT_EQ(gm_rdi32(particle(1) + rec::PyrocoreParticleRecord::ParticleType), 0);
    EXPECT_EQ(count("next_particle"), 0);
}

// The last particle slot anchors the detonation as the others do; the Force
// device's position (here elsewhere) is not used.
TEST_F(Supernova, LastParticleSlotAnchorsTheDetonation) {
    pyrocore(0, 3, -1, 60, 90);
    gm_wrf(me + me::ForceDevice + rec::ForceDevice::X, 300.0f);
    gm_wrf(me + me::ForceDevice + rec::ForceDevice::Y, 200.0f);
    press_once();
    step();
    EXPECT_LT(gi_trace_find("particle 68 98 0 0 0.5 0.5 1 16 60 10 1 0"), trace.size());
    EXPECT_LT(gi_trace_find("particle 60 90 0 0 0.5 0.5 1 32 10 10 2 2"), trace.size());
}

// A blast target on an odd hit box: the score sits at x + HitWidth \ 2 and
// y + HitHeight \ 2 (whole halves), the burst covers the box. Hit points
// that fall exactly to the threshold destroy; one more survives.
TEST_F(Supernova, ShockScoresAtTheWholeCentreOfAnOddBoxAndDestroysAtTheThreshold) {
    pyrocore(0, 0, -1);
    object(0, 10, 20, 9, 7, 10, 300);   // 10 - 10 = 0: destroyed
    object(1, 40, 50, 5, 11, 11, 80);   // 1 left: survives
    press_once();
    run_out(100);
    EXPECT_EQ(count("score"), 1);
    EXPECT_EQ(count("score 300 14 23 -1 0"), 1);
    EXPECT_EQ(count("burst 10 20 19 27"), 1);
    EXPECT_EQ(count("burst 40 50 45 61"), 1);
    EXPECT_EQ(count("remove 0"), 1);
    EXPECT_EQ(gm_rdf(obj(1) + OR::HitPoints), 1.0f);
}

// At the end the volumes are restored on a per-player slot up to the highest
// loaded one, not on a slot past it.
TEST_F(Supernova, EndRestoresTheHighestLoadedSlotButNotOnePastIt) {
    gm_wr32(gd::SoundHighestSlot, SND_BEAM1);
    gm_wr32(gk_fixed_elem(me + me::SndBeamB, 0), SND_BEAM1 + 1);  // a slot of the table, not loaded
    gm_wr32(gk_fixed_elem(me + me::SndBeamB, 1), SND_BEAM1);
    uint32_t r = gk_elem(gk_dyn(gd::SoundBuffers), SND_BEAM1 + 1);
    gm_wr32(r + rec::SoundSlotRecord::Buffers, gm_rd32(gk_elem(gk_dyn(gd::SoundBuffers), SND_BEAM0) +
                                                       rec::SoundSlotRecord::Buffers));
    gm_wr32(r + rec::SoundSlotRecord::BufferUpper, BEAM_BUFFERS - 1);
    pyrocore(0, 0, -1);
    press_once();
    EXPECT_EQ(run_out(100), 55);
    std::vector<std::string> tail(trace.end() - 3, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ogg 100", "beam2_0.SetVolume -300", "beam2_1.SetVolume -300"}));
    EXPECT_EQ(count("beam1"), 0);
}

// ---- kind 0 ----------------------------------------------------------------------------------
TEST_F(Supernova, RingPicksTheExplosionByScoreAndAFarTargetLengthensIt) {
    pyrocore(0, 0, 0, 0, 0);  // blast centre (16, 16)
    object(0, 56, 16, 0, 0, 5, 1499);   // 40 px: countdown 20, hit on frame 20
    object(1, 16, 96, 0, 0, 5, 1500);   // 80 px: countdown 30, hit on frame 30
    object(2, 416, 16, 0, 0, 500, 1);   // 400 px: countdown 110, survives its hit
    press_once();
    step();
    EXPECT_EQ(timer(), 112);  // CLng(110 + 3), then the tail's count
    std::vector<int> hits;
    for (int f = 2; running(); f++) {
        size_t before = sounds.size();
        step();
        if (sounds.size() != before) hits.push_back(f);
    }
    EXPECT_EQ(frame, 114);
    EXPECT_EQ(hits, (std::vector<int>{20, 30}));
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[2].slot, SND_EXP1);
    EXPECT_EQ(sounds[3].slot, SND_EXP2);
    EXPECT_EQ(gm_rdf(obj(2) + OR::HitPoints), 490.0f);
    EXPECT_EQ(count("burst"), 2);
}

// The ring's first drawn frame, the blast centre (56, 26) away from the
// diagonal: the red centre square of radius 5, then twelve squares of Rnd
// colours at 30-degree steps from the turn 2, each CLng(R) \ 2 = 2 to either
// side of its point on the ring. A target 40 px to the right of the centre is
// hit on frame 20.
TEST_F(Supernova, RingFirstFrameDrawsTheCentreAndTwelveSquaresRoundTheBlastCentre) {
    pyrocore(0, 0, 0, 40, 10);
    object(0, 91, 21, 10, 10, 5, 70);  // centre (96, 26)
    for (int k = 0; k < 36; k++) rnd_values.push_back(0.01f * (float)(k + 1));
    press_once();
    step();
    std::vector<std::string> got;
    for (const std::string& l : trace)
        if (l.rfind("quad_colour 5 ", 0) == 0 || l.rfind("quad_rect 5 ", 0) == 0) got.push_back(l);
    auto n = [](double v) {
        char b[32];
        snprintf(b, sizeof b, "%g", (double)(float)v);
        return std::string(b);
    };
    std::vector<std::string> want = {"quad_colour 5 1 0 0 0.7", "quad_rect 5 51 21 61 31"};
    for (int k = 0; k < 12; k++) {
        const int a = 30 * k + 2;
        const double c = table_cos(a), sn = table_sin(a);
        want.push_back("quad_colour 5 " + n(0.01f * (float)(3 * k + 1)) + " " + n(0.01f * (float)(3 * k + 2)) + " " +
                       n(0.01f * (float)(3 * k + 3)) + " 0.7");
        want.push_back("quad_rect 5 " + n(56 + 5 * c - 2) + " " + n(26 + 5 * sn - 2) + " " + n(56 + 5 * c + 2) + " " +
                       n(26 + 5 * sn + 2));
    }
    EXPECT_EQ(got, want);
    std::vector<int> hits;
    while (running()) {
        size_t before = sounds.size();
        step();
        if (sounds.size() != before) hits.push_back(frame);
    }
    EXPECT_EQ(hits, std::vector<int>{20});
}

// ---- the default kinds -------------------------------------------------------------------------
TEST_F(Supernova, StrikeWaitsFliesAndHitsByTheFrame) {
    pyrocore(0, 0, 5, 200, 300);
    object(0, 86, 118, 20, 20, 5, 250);  // centre (96, 128), 160 px from the origin
    object(1, 1, 2, 4, 4);               // centre (3, 4): a flight of no frames
    press_once();
    std::vector<int> sound_frames, score_frames;
    std::vector<int> marker_frames[2];
    while (frame == 0 || running()) {
        size_t s0 = sounds.size(), sc = (size_t)count("score"), m = setups.size();
        step();
        if (frame > 1 && sounds.size() != s0 && sounds.back().slot == SND_B) sound_frames.push_back(frame);
        if ((size_t)count("score") != sc) score_frames.push_back(frame);
        for (size_t k = m; k < setups.size(); k++) marker_frames[setups[k].rgba[3] == 0.5f].push_back(frame);
        if (frame == 6) { EXPECT_EQ(object_time(0), 20.0f); }
    }
    // The end time: slot 1 sets CLng(0 + 7 + 20) after slot 0's 45.
    EXPECT_EQ(frame, 28);
    EXPECT_EQ(sound_frames, (std::vector<int>{6, 8}));
    EXPECT_EQ(score_frames, (std::vector<int>{26}));
    EXPECT_LT(gi_trace_find("score 250 96 128 -1 0"), trace.size());
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), 0);  // released at the end
    // Warning markers over the last frames of the wait (0.7), then over the flight (0.5).
    std::vector<int> waiting = {2, 3, 4, 5, 2 + 2, 3 + 2, 4 + 2, 5 + 2};
    std::vector<int> w(marker_frames[0]);
    std::sort(waiting.begin(), waiting.end());
    EXPECT_EQ(w, waiting);
    EXPECT_EQ(marker_frames[1].size(), 19u);  // frames 7 to 25; slot 1 never flies visibly
    ASSERT_FALSE(setups.empty());
    EXPECT_EQ(setups[0].scr[0], 88);
    EXPECT_EQ(setups[0].scr[3], 136);
    // The flight particle half-way: from (232, 332) toward (96, 128) at cos(CLng(90 * 10 / 20)).
    double c45 = table_cos(45);
    char want[96];
    snprintf(want, sizeof want, "particle %g %g 0 0 1 1 1 10 0 10 1 0", (float)(232 + c45 * (96 - 232) - 10),
             (float)(332 + c45 * (128 - 332) - 10));
    EXPECT_LT(gi_trace_find(want), trace.size()) << want;
}

// A destroyed strike target is left dying in its slot for the object update
// (DeathMode 2, StateTimer 0); the launch and the hit sounds play without a
// rewind; the warning marker is the white square 8 px round the centre.
TEST_F(Supernova, StrikeHitLeavesTheTargetInDeathModeTwoForTheObjectUpdate) {
    pyrocore(0, 0, 5, 200, 300);
    object(0, 86, 118, 20, 20, 5, 250);  // centre (96, 128): launched on frame 6, hit on frame 26
    gm_wr32(obj(0) + OR::StateTimer, 7);
    press_once();
    for (int f = 1; f <= 25; f++) step();
    ASSERT_EQ(count("score"), 0);
    step();
    ASSERT_EQ(count("score 250 96 128 -1 0"), 1);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), 2);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::StateTimer), 0);
    EXPECT_NE(gm_rd16(obj(0) + OR::InUse), 0);
    EXPECT_EQ(count("remove"), 0);
    ASSERT_EQ(sounds.size(), 4u);  // the trigger's two, the launch, the hit
    EXPECT_EQ(sounds[2].slot, SND_B);
    EXPECT_FALSE(sounds[2].rewind);
    EXPECT_EQ(sounds[3].slot, SND_EXP2);
    EXPECT_FALSE(sounds[3].rewind);
    for (const sound_call& sc : sounds) EXPECT_EQ(sc.volume_at, (uint32_t)gd::SoundVolume);  // by reference
    ASSERT_FALSE(setups.empty());
    const quad_setup& m = setups[0];
    EXPECT_EQ(m.index, Q_MARKER);
    EXPECT_EQ(std::vector<int32_t>(m.scr, m.scr + 4), (std::vector<int32_t>{88, 120, 104, 136}));
    EXPECT_EQ(std::vector<float>(m.rgba, m.rgba + 4), (std::vector<float>{1, 1, 1, 0.7f}));
    // The flight particle at time 15 of 20: cos(CLng(67.5)) = cos 68 for x and y alike.
    const double c68 = table_cos(68);
    char want[96];
    snprintf(want, sizeof want, "particle %g %g 0 0 1 1 1 10 0 10 1 0", (float)(232 + c68 * (96 - 232) - 10),
             (float)(332 + c68 * (128 - 332) - 10));
    EXPECT_LT(gi_trace_find(want), trace.size()) << want;
    const quad_setup& flight = setups.back();
    EXPECT_EQ(std::vector<float>(flight.rgba, flight.rgba + 4), (std::vector<float>{1, 1, 1, 0.5f}));
}

// A strike target that outlives its hit bursts at its box, scores nothing and
// stays in DeathMode 0 with its StateTimer; the hit still sounds.
TEST_F(Supernova, StrikeSurvivorBurstsAtItsBoxWithoutAScore) {
    pyrocore(0, 0, 5, 200, 300);
    object(0, 86, 118, 20, 20, 37, 250);  // centre (96, 128): hit on frame 26, 37 - 10 left
    gm_wr32(obj(0) + OR::StateTimer, 7);
    press_once();
    for (int f = 1; f <= 25; f++) step();
    ASSERT_EQ(count("burst"), 0);
    step();
    EXPECT_EQ(count("burst 86 118 106 138"), 1);
    EXPECT_EQ(count("score"), 0);
    EXPECT_EQ(gm_rdf(obj(0) + OR::HitPoints), 27.0f);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), 0);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::StateTimer), 7);
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[3].slot, SND_EXP2);
}

// A later target moves the end time only while the end time less 50 stays
// below its wait and flight: equal keeps it. Slot 0's centre (320, 0) gives
// a flight of 40 and the end CLng(40 + 5 + 20) = 65; slot 1 waits 7.
TEST_F(Supernova, StrikeEndTimeFollowsALaterTargetOnlyBelowTheMargin) {
    struct { float x1; int frames; } rows[] = {
        {62, 66},   // centre (64, 0): flight 8, 65 - 50 = 7 + 8, kept
        {70, 37},   // centre (72, 0): flight 9, 15 < 16: CLng(9 + 7 + 20) = 36
    };
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        pyrocore(0, 0, 5);
        object(0, 318, -2, 4, 4, 5, 10);
        object(1, r.x1, -2, 4, 4, 5, 10);
        press_once();
        EXPECT_EQ(run_out(200), r.frames) << r.x1;
    }
}

TEST_F(Supernova, StrikeWithoutTargetsLastsFiftyOneFrames) {
    pyrocore(0, 0, 5);
    object(0, 10, 10, 4, 4, 5, 100, 1);
    press_once();
    EXPECT_EQ(run_out(100), 51);
    EXPECT_EQ(object_time(0), -1.0f);  // a slot that is not a target keeps the time -1
    EXPECT_EQ(count("particle"), 2);
    EXPECT_LT(gi_trace_find("particle 108 108 0 0 0.5 0.5 1 16 40 10 1 0"), trace.size());
}

TEST_F(Supernova, KindFiveAndKindNineLeaveTheSameTrace) {
    std::vector<std::string> traces[2];
    float hp[2] = {0, 0};
    int kinds[2] = {5, 9};
    for (int k = 0; k < 2; k++) {
        if (k) {
            TearDown();
            SetUp();
        }
        pyrocore(0, 0, kinds[k], 40, 40);
        object(0, 86, 118, 20, 20, 50, 250);
        object(3, 300, 10, 8, 8, 5, 70);
        object(4, 310, 10, 8, 8, 5, 70);
        press_once();
        run_out(200);
        traces[k] = trace;
        hp[k] = gm_rdf(obj(0) + OR::HitPoints);
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(hp[0], 40.0f);  // survived its one hit
}

// ---- negative kinds --------------------------------------------------------------------------
TEST_F(Supernova, ShockHitsAtThirtySixSoundsAtThirtyOneAndHoldsTheSceneFlag) {
    pyrocore(0, 0, -4);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 50.0f);
    gm_wrf(player(0) + rec::PlayerRecord::ShipY, 60.0f);
    object(0, 10, 10, 4, 4, 5, 300);    // destroyed
    object(1, 20, 20, 4, 4, 100, 300);  // survives
    rnd_values = {0.25f, 0.5f, 0.75f, 0.125f};
    press_once();
    std::vector<bool> flag;
    int shock = 0, sound = 0;
    while (frame == 0 || running()) {
        size_t b = (size_t)count("burst"), s0 = sounds.size();
        step();
        flag.push_back(gm_rd16(me + me::SceneFlagA) != 0);
        if ((size_t)count("burst") != b) shock = frame;
        if (sounds.size() != s0) sound = frame;
    }
    EXPECT_EQ(frame, 71);
    EXPECT_EQ(shock, 35);
    EXPECT_EQ(sound, 40);
    EXPECT_EQ(std::count(flag.begin(), flag.end(), true), 70);
    EXPECT_FALSE(flag.back());
    EXPECT_EQ(count("particle"), 23);
    EXPECT_LT(gi_trace_find("particle 50 60 0 0 0.25 0.5 0.75 64 30 10 5 12"), trace.size());
    EXPECT_LT(gi_trace_find("particle 108 108 0 0 0.5 0.5 1 16 60 10 1 0"), trace.size());
    EXPECT_EQ(count("score"), 1);
    EXPECT_EQ(count("remove 0"), 1);
    EXPECT_EQ(count("burst"), 2);
    EXPECT_EQ(sounds.size(), 2u + 2u);
    EXPECT_EQ(sounds.back().slot, SND_EXP2);
    EXPECT_FALSE(sounds.back().rewind);
    EXPECT_EQ(gm_rd16(obj(1) + OR::Dying), 0);
    EXPECT_EQ(gm_rdf(obj(1) + OR::HitPoints), 90.0f);
}

TEST_F(Supernova, ShockOnAnEmptyTableEndsEarlyAndSilent) {
    pyrocore(0, 0, -1);
    press_once();
    EXPECT_EQ(run_out(100), 55);
    EXPECT_EQ(sounds.size(), 2u);  // only the trigger's
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
}

// ---- kind 8 ----------------------------------------------------------------------------------
TEST_F(Supernova, DashOnAnEmptyFieldLaunchesAndFliesBackInTwentyOneFrames) {
    pyrocore(0, 0, 8);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 100.0f);
    gm_wrf(player(0) + rec::PlayerRecord::ShipY, 70.0f);
    gm_wr32(weapons(0) + rec::PlayerWeaponRecord::HitBoxRight, 30);
    gm_wrf(me + me::ForceDevice + rec::ForceDevice::X, 5.0f);
    gm_wrf(me + me::ForceDevice + rec::ForceDevice::Y, 6.0f);
    press_once();
    step();
    EXPECT_LT(gi_trace_find("fill 5 6 13 14 1 0.2 0.3 32 5 15"), trace.size());
    EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipX), 101.0f);
    std::vector<float> xs;
    int launch = 1;
    while (running()) {
        step();
        if (value(0) == -1.0f) launch++;
        else xs.push_back(gm_rdf(player(0) + rec::PlayerRecord::ShipX));
    }
    EXPECT_EQ(launch, 9);  // ShipX 101, 103, ... 611; past 900 on the tenth frame
    ASSERT_EQ(xs.size(), 22u);   // the search frame and 21 return frames
    EXPECT_EQ(xs[1], -30.0f);    // cos 90: (100 + 30) * 0 - 30
    EXPECT_EQ(xs.back(), 100.0f);
    EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipY), 70.0f);
    EXPECT_EQ(count("screen_reset"), 1);
}

TEST_F(Supernova, DashCrossesEachTargetAndHitsASurvivorOnEveryLaterFrame) {
    pyrocore(0, 0, 8);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 900.0f);
    object(0, 345, 195, 10, 10, 100, 40);    // centre (350, 200)
    object(1, 0, 0, 4, 4, 5, 100, 1);        // exempt: not crossed
    object(2, 645, 295, 10, 10, 5, 60);      // centre (650, 300): destroyed
    gm_wr32(weapons(0) + rec::PlayerWeaponRecord::ShipSprites + 8, 11);
    press_once();
    step();  // the launch passes 900 at once: the search finds slot 0
    EXPECT_EQ(value(0), 0.0f);
    EXPECT_EQ(timer(), 10014);  // -1 + 10000 + 8 for each of the two targets, one frame counted off
    std::vector<int> bursts;
    std::vector<float> ys;
    for (int f = 0; f < 9; f++) {
        size_t b = (size_t)count("burst");
        step();
        bursts.push_back(count("burst") - (int)b);
        ys.push_back(gm_rdf(player(0) + rec::PlayerRecord::ShipY));
    }
    // ShipX 100 F before the jolt: at or past 350 from F = 4 on.
    EXPECT_EQ(bursts, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1}));
    // Every crossing hit plays the heavy explosion, not rewound.
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().slot, SND_EXP2);
    EXPECT_FALSE(sounds.back().rewind);
    EXPECT_EQ(ys[0], 184.0f);
    EXPECT_EQ(gm_rdf(obj(0) + OR::HitPoints), 40.0f);
    EXPECT_EQ(value(0), 2.0f);  // the exempt slot is passed over
    // 900 less the jolt 4 r, r the ninth value of the kit's sequence: one draw per crossing frame.
    EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipX), (float)(900.0 - 4.0 * (float)gi_rnd_irregular(8)));
    for (int f = 0; f < 9; f++) step();
    EXPECT_EQ(count("score 60 650 300 -1 0"), 1);
    EXPECT_EQ(gm_rdi32(obj(2) + OR::DeathMode), 1);
    EXPECT_EQ(timer(), 20);
    // Eleven trail particles and afterimages per crossing frame.
    EXPECT_EQ(count("quad_place 11"), 18 * 11);
    EXPECT_EQ(count("particle"), 18 * 11);
    EXPECT_LT(gi_trace_find("particle 900 189 -2 0 0.3 0.7 1 54 0 0 3 32"), trace.size());
    EXPECT_LT(gi_trace_find("quad_colour 11 1 1 1 1"), trace.size());
}

// A launch that lands exactly on 900 goes on; only past it does the search start.
TEST_F(Supernova, DashLaunchEndsOnlyPastNineHundred) {
    struct { float x; bool launching; } rows[] = {{899, true}, {900, false}};
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        pyrocore(0, 0, 8);
        gm_wrf(player(0) + rec::PlayerRecord::ShipX, r.x);
        press_once();
        step();
        EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipX), r.x + 1) << r.x;
        EXPECT_EQ(value(0) == -1.0f, r.launching) << r.x;
    }
}

// A crossing hits when the ship reaches the centre exactly (ShipX 100 F = 400
// at F = 4); a destroyed target is left in DeathMode 1 with StateTimer 0. The
// search passes over a free slot. Every crossing frame trails eleven
// particles and afterimages, j = 0 .. 10: x = 10 j + 100 (F - 1), y = ShipY + j / 2.
TEST_F(Supernova, DashHitsAtTheExactCentreTrailsElevenAndSkipsAFreeSlot) {
    pyrocore(0, 0, 8);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 900.0f);
    gm_wr32(weapons(0) + rec::PlayerWeaponRecord::ShipSprites + 8, 11);
    object(0, 395, 195, 10, 10, 10, 40);    // centre (400, 200): destroyed at its first hit
    gm_wr32(obj(0) + OR::StateTimer, 7);
    object(1, 100, 100, 10, 10, 100, 50);
    gm_wr16(obj(1) + OR::InUse, 0);         // free: not crossed
    object(2, 395, 295, 10, 10, 100, 60);   // centre (400, 300): survives
    press_once();
    step();                                 // launch past 900 at once, slot 0 found
    for (int f = 0; f < 3; f++) step();     // F = 1 .. 3
    EXPECT_EQ(count("score"), 0);
    const size_t t0 = trace.size();
    step();                                 // F = 4
    EXPECT_EQ(count("score 40 400 200 -1 0"), 1);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), 1);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::StateTimer), 0);
    std::vector<std::string> got, want;
    for (size_t k = t0; k < trace.size(); k++)
        if (trace[k].rfind("particle", 0) == 0 || trace[k].rfind("quad_place", 0) == 0 ||
            trace[k].rfind("quad_colour", 0) == 0)
            got.push_back(trace[k]);
    char b[128];
    for (int j = 0; j <= 10; j++) {
        const float x = (float)(10 * j + 300), y = (float)(184.0 + j / 2.0);
        snprintf(b, sizeof b, "particle %g %g -2 0 0.3 0.7 1 %d 0 %d 3 32", x, y, 64 - j, 10 - j);
        want.push_back(b);
        snprintf(b, sizeof b, "quad_place 11 %g 184", x);
        want.push_back(b);
        snprintf(b, sizeof b, "quad_colour 11 1 1 1 %g", (double)(float)(j * 0.1));
        want.push_back(b);
    }
    EXPECT_EQ(got, want);
    int burst_frame = 0;
    while (running() && frame < 60) {
        step();
        if (!burst_frame && count("burst 395 295 405 305")) burst_frame = frame;
    }
    EXPECT_EQ(burst_frame, 14);  // slot 0's crossing ends on frame 10 (F = 9); slot 2's F = 4 on frame 14
}

// Two targets in neighbouring slots are crossed one after the other: the
// next crossing starts at the next slot, not beyond it.
TEST_F(Supernova, DashCrossesNeighbouringTargetsInTurn) {
    pyrocore(0, 0, 8);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 900.0f);
    object(0, 395, 195, 10, 10, 100, 40);  // centre (400, 200)
    object(1, 395, 295, 10, 10, 100, 60);  // centre (400, 300)
    press_once();
    std::vector<int> first_burst(2, 0);
    int32_t crossing_last = 0;
    step();  // launch past 900 at once, slot 0 found
    while (running() && frame < 60) {
        step();
        if (frame == 12) crossing_last = timer();  // slot 1, the highest used, found: no flight back yet
        for (int k = 0; k < 2; k++)
            if (!first_burst[(size_t)k] && count(k ? "burst 395 295 405 305" : "burst 395 195 405 205"))
                first_burst[(size_t)k] = frame;
    }
    EXPECT_EQ(first_burst, (std::vector<int>{5, 14}));
    EXPECT_EQ(crossing_last, 10014 - 11);
}

// The search looks at the highest used slot too: when that one is no target, it runs past it and the
// flight back starts.
TEST_F(Supernova, DashSearchPassesAnExemptLastSlotAndFliesBack) {
    pyrocore(0, 0, 8);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 900.0f);
    object(0, 395, 195, 10, 10, 100, 40);  // centre (400, 200): survives
    object(1, 0, 0, 4, 4, 5, 100, 1);      // exempt, and the highest used slot
    press_once();
    step();  // launch past 900 at once, slot 0 found
    for (int f = 0; f < 9; f++) step();  // slot 0's crossing ends: the search runs
    EXPECT_EQ(value(0), 2.0f);
    EXPECT_EQ(timer(), 20);  // the 21 return frames, one already counted off
    EXPECT_EQ(count("burst 0 0 4 4"), 0);
}

// ---- faults mended -----------------------------------------------------------------------------
TEST_F(Supernova, ForceShipDetonationSitsAtTheForceDevice) {
    ship_kind(0, SHIP_FORCE);
    gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_TRUE);
    gm_wrf(me + me::ForceDevice + rec::ForceDevice::X, 300.4f);
    gm_wrf(me + me::ForceDevice + rec::ForceDevice::Y, 200.6f);
    gi_lit_r4(0x4024B8, 0.0f);  // a = 0, b = 0: always kind 0
    press_once();
    step();
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 0);
    EXPECT_LT(gi_trace_find("particle 308 209 0 0 0.5 0.5 1 16 10 10 1 0"), trace.size());
    EXPECT_LT(gi_trace_find("particle 300 201 0 0 0.5 0.5 1 32 10 10 2 2"), trace.size());
    EXPECT_LT(gi_trace_find("quad_rect 5 311 212 321 222"), trace.size());  // centre (316, 217), R 5
}

TEST_F(Supernova, ReturnAngleBeyondTheCosineTableIsReduced) {
    pyrocore(0, 0, 8);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 1000.0f);
    gi_lit_r8(0x404488, 20.0);  // 20 x 20 = 400 degrees on the first return frame
    press_once();
    step();
    step();
    EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipX), gk_r4(1000.0 * table_cos(40)));
}

// An angle of exactly 360 degrees is the table's 0, as is any whole turn.
TEST_F(Supernova, ReturnAngleOfAWholeTurnIsTheTablesZero) {
    struct { double step; int deg; } rows[] = {{18.0, 0}, {17.95, 359}};  // 20 x: 360, CLng(359)
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        pyrocore(0, 0, 8);
        gm_wrf(player(0) + rec::PlayerRecord::ShipX, 1000.0f);
        gi_lit_r8(0x404488, r.step);
        press_once();
        step();
        step();
        EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipX), gk_r4(1000.0 * table_cos(r.deg))) << r.step;
    }
}

TEST_F(Supernova, RestoredHighestUsedPastTheTableStopsAtItsEnd) {
    // One record beyond the table's 101, which a loop trusting the count would read.
    gi_declared_array("gd", 0, gd::ObjectTable);
    gm_wr32(gk_fixed_sa(gd::ObjectTable) + 16, 101);
    uint32_t beyond = gm_rd32(gd::ObjectTable) + 101u * rec::ObjectRecord::SIZE;
    gm_wr16(beyond + OR::Dying, GK_TRUE);
    gm_wr32(beyond + OR::DeathMode, 4);
    gm_wr16(beyond + OR::InUse, GK_TRUE);
    object(100, 10, 10, 4, 4, 100, 5);
    gm_wr32(gd::ObjectHighestUsed, 150);
    pyrocore(0, 0, 0);
    press_once();
    step();
    EXPECT_TRUE(running());  // the blocking record past the end was not read
    EXPECT_EQ(run_out(300) + 1, 101 + 0);
    EXPECT_EQ(kit_log_count("g_0052A230 ObjectTable"), 1);
    EXPECT_EQ(gm_rd16(obj(100) + OR::Dying), 0);
    EXPECT_EQ(gm_rdi32(beyond + OR::DeathMode), 4);
}

}  // namespace
