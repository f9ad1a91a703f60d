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

// Refused presses, the ship kinds, the key latch and the blocking object.
TEST_F(Supernova, PyrocoreShipNeedsASelectedParticleAndKeepsOneOfAnotherType) {
    pyrocore(0, 2, 3);
    gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, (uint32_t)-1);
    press();
    step();
    EXPECT_FALSE(running());
    EXPECT_EQ(count("sound"), 0);
    gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, 2);
    gi_result r = step();  // kind 3 is not translated: the run stops naming it
    EXPECT_NE(r.exit, 0);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaKind), 3);
    EXPECT_EQ(gm_rdi32(me + me::SupernovaSlot), 2);
    EXPECT_NE(gm_rd16(particle(2) + rec::PyrocoreParticleRecord::Present), 0);
    EXPECT_EQ(gm_rdi32(particle(2) + rec::PyrocoreParticleRecord::ParticleType), 0);
    EXPECT_EQ(count("next_particle"), 0);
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

}  // namespace
