// The main gun: shots by ship kind, muzzle and beam, cooldowns, the extra
// guns, the chain segments, the muzzle sparks and the looping sounds.
#include "weapons_kit.h"
#include "game/common/gk.h"

using namespace wpt;

// Checks gun fire one frame at a time: a test places ships, writes cooldowns, beam state and the
// SHOOT answers, calls gun(), then reads back the shot pools, the player records and the trace of
// hooked calls. Pool 1 takes the first muzzle's shot and the chain segments' shots; pool 0 takes
// the second muzzle's shot and the extra gun's. Writes to a player's record come after ship() and
// before gun(). Loops over cases call SetUp by hand, since gtest runs it once per test and the
// pool indices expected here start from empty pools.
class GunTest : public WeaponsTest {
public:
    // A chain ship whose one segment is still counting down (no segment shot).
    void quiet_chain() {
        // The array descriptor keeps its lock count at +8 and its data pointer at +12, as a 32-bit
        // SAFEARRAY does, so the segment itself is reached through the pointer.
        uint32_t sa = segments(1);
        // +0x6C is the segment's countdown. 50 outlasts the few gun() calls a test makes after
        // this, so pool 1 holds main gun shots alone.
        gm_wr32(gm_rd32(sa + 12) + 0x6C, 50);
    }
};

TEST_F(GunTest, MainGunByShipKindMuzzlesAndBeam) {
    // `single` is the strength of the one shot made when both muzzles coincide, `pair` that of
    // each of two shots. Kind 0 gives 160 or 2 x 80, so the total is the same either way.
    struct gcase { int32_t kind, cooldown, shot_kind, single, pair, sound; float x; };
    const gcase kinds[] = {
        {0, 6, 0, 160, 80, SND_FIRE0, 130.0f},
        {1, 12, 1, 340, 170, SND_FIRE1, 130.0f},
        {2, 6, -1, 160, 80, SND_FIRE0, 124.0f},
    };
    for (const gcase& k : kinds) {
        // Equal muzzle offsets (10, 10) must merge into one shot; 10 and 30 must give two.
        for (bool same : {true, false}) {
            // m is the beam factor: it multiplies the strength and leaves the cooldown alone. Kind
            // 1 with one muzzle goes from 340 to 680 and still waits 12 frames.
            for (int32_t m : {1, 2}) {
                SCOPED_TRACE("kind " + std::to_string(k.kind) + (same ? " one muzzle" : " two muzzles") + " m " +
                             std::to_string(m));
                SetUp();
                // The arguments are player, ship kind, gun level, x, y and the two muzzle offsets.
                // The expected shot heights fit y + offset - 20: 200 + 10 - 20 = 190 and 200 + 30
                // - 20 = 210.
                ship(0, k.kind, 2, 100.0f, 200.0f, 10, same ? 10 : 30);
                gm_wr16(beams + rec::BeamStateRecord::BeamFiring, m == 2 ? 0xFFFF : 0);
                // Only kind 2 needs this among these kinds: its segments fire into pool 1 too, and
                // would upset the index expected there.
                if (k.kind == 2) quiet_chain();
                shoot[0] = true;
                const int exit = gun();
                EXPECT_EQ(exit, 0);
                EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), k.cooldown) << "the beam does not shorten it";
                // The tail after " 0 " is copied from the actual line, so this pins the sound
                // slot, the 0 after it and the fact that there is exactly one play line. With no
                // play line, at(0) throws.
                EXPECT_EQ(lines("play"), std::vector<std::string>{"play " + std::to_string(k.sound) + " 0 " +
                                                                  lines("play").at(0).substr(lines("play").at(0).find(" 0 ") + 3)});
                EXPECT_EQ(gm_rdi32(statics + st::BeamFactor), m);
                if (same) {
                    EXPECT_EQ(highest(0), -1);
                    ASSERT_EQ(highest(1), 0);
                    shot s = get(1, 0);
                    EXPECT_EQ(s.kind, k.shot_kind);
                    EXPECT_EQ(s.x, k.x);
                    EXPECT_EQ(s.y, 190.0f);
                    EXPECT_EQ(s.strength, (float)(k.single * m));
                } else {
                    ASSERT_EQ(highest(0), 0);
                    ASSERT_EQ(highest(1), 0);
                    EXPECT_EQ(get(0, 0).y, 210.0f) << "pool 0 takes the second muzzle";
                    EXPECT_EQ(get(1, 0).y, 190.0f);
                    EXPECT_EQ(get(0, 0).strength, (float)(k.pair * m));
                    EXPECT_EQ(get(1, 0).strength, (float)(k.pair * m));
                    EXPECT_EQ(get(0, 0).x, k.x);
                }
                for (int p = 0; p <= 1; p++) {
                    // A highest index of -1 means an empty pool, as pool 0 is with a single
                    // muzzle, so there is no shot to read.
                    if (highest(p) < 0) continue;
                    shot s = get(p, 0);
                    EXPECT_EQ(s.vx, 11.0f);
                    EXPECT_EQ(s.vy, 0.0f);
                    EXPECT_EQ(s.level, 2.0f);
                    EXPECT_EQ(s.owner, 0);
                }
            }
        }
    }
}

// Ship kinds just outside 0 To 2: the gun counts as fired (the muzzle sparks follow), but there is
// no cooldown, no sound and no shot.
TEST_F(GunTest, ShipKindsOutsideTheTableFireNothing) {
    for (int32_t kind : {-1, 3}) {
        SCOPED_TRACE(kind);
        SetUp();
        ship(0, kind, 2, 100.0f, 200.0f, 10, 30);
        shoot[0] = true;
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), 0);
        EXPECT_TRUE(lines("play").empty());
        EXPECT_EQ(highest(0), -1);
        EXPECT_EQ(highest(1), -1);
        // Flags are 16-bit with -1 (0xFFFF) for true, hence the signed read.
        EXPECT_EQ(gm_rdi16(statics + st::GunFired), -1);
        EXPECT_EQ(lines("spark").size(), 22u);
    }
}

// The extra gun fires when its delay, counted down first, is 0 or below, and only for kinds 1 To 3.
TEST_F(GunTest, ExtraGunDelayAndKindBounds) {
    // A delay of 2 drops to 1 and holds fire; 1 drops to 0, fires and reloads to 100. Delays of 0
    // and -1 fire without being counted down first. A kind outside 1 to 3 leaves the delay at 0,
    // with no reload.
    struct bcase { int32_t delay, which; bool fires; int32_t delay_after; };
    const bcase cases[] = {
        {2, 1, false, 1}, {1, 1, true, 100}, {0, 1, true, 100}, {-1, 1, true, 100},
        {0, 0, false, 0}, {0, 4, false, 0},  {0, -1, false, 0}, {0, 3, true, 60},
    };
    for (const bcase& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " kind " + std::to_string(c.which));
        SetUp();
        ship(0, 2, 1, 100.0f, 200.0f, 10, 10);
        quiet_chain();
        // Holds the main gun back for this frame, so whatever appears in the pools comes from the
        // extra gun.
        gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 9);
        gm_wr32(player(0) + rec::PlayerRecord::ExtraWeapon, (uint32_t)c.which);
        gm_wr32(player(0) + rec::PlayerRecord::ExtraWeaponDelay, (uint32_t)c.delay);
        shoot[0] = true;
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(highest(0), c.fires ? 0 : -1);
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ExtraWeaponDelay), c.delay_after);
    }
}

TEST_F(GunTest, SecondLiteralSetMovesTheShots) {
    // The literals must be replaced after SetUp and before gun(). The same ship under the first
    // set fires from 124, 190, so 126, 192 shows that the offsets are read from the literals.
    set_literals(kLitB);
    ship(0, 2, 1, 100.0f, 200.0f, 10, 10);
    quiet_chain();
    shoot[0] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(get(1, 0).x, 126.0f);
    EXPECT_EQ(get(1, 0).y, 192.0f);
}

TEST_F(GunTest, DeadShipsLevelZeroCooldownsAndTheSharedHeldCounter) {
    // A dead ship counts nothing down and asks nothing; any death counter but 0 is dead (a saved
    // one below 0 too).
    for (int32_t death : {5, 1, -1}) {
        SCOPED_TRACE(death);
        SetUp();
        ship(0, 2, 2, 100.0f, 200.0f, 10, 10);
        gm_wr32(player(0) + rec::PlayerRecord::DeathCounter, (uint32_t)death);
        gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 3);
        gm_wr32(player(0) + rec::PlayerRecord::ExtraWeaponDelay, 3);
        shoot[0] = true;
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), 3);
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ExtraWeaponDelay), 3);
        // Not even the SHOOT question is in the trace, so the dead ship is skipped before its
        // input is read.
        EXPECT_TRUE(trace().empty());
    }

    // Level 0: no main gun and no sparks, the extra gun still fires.
    SetUp();
    ship(0, 2, 0, 100.0f, 200.0f, 10, 10);
    quiet_chain();
    gm_wr32(player(0) + rec::PlayerRecord::ExtraWeapon, 3);
    shoot[0] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(gm_rdi16(statics + st::GunFired), 0);
    EXPECT_TRUE(lines("spark").empty());
    // Shot kind 13 belongs to extra gun 3, which shows that pool 0 was filled by the extra gun and
    // not by a second muzzle.
    EXPECT_EQ(get(0, 0).kind, 13);
    EXPECT_EQ(highest(1), -1);

    // Two players holding SHOOT both advance the one counter; a running cooldown still animates.
    SetUp();
    ship(0, 2, 1, 100.0f, 200.0f, 10, 10);
    ship(1, 2, 1, 100.0f, 300.0f, 10, 10);
    quiet_chain();
    gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 4);
    gm_wr32(player(1) + rec::PlayerRecord::GunCooldown, 4);
    // With two ships in play SHOOT is asked under 1 and 2; a lone ship is asked under 0.
    shoot[1] = true;
    shoot[2] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(lines("shoot"), (std::vector<std::string>{"shoot 1 0", "shoot 2 0"}));
    // The counter goes from 0 to 1 on the first player's turn, then reaches 2 on the second's and
    // wraps to 0. The animation steps on the wrap, so only the second ship moves to frame 1.
    EXPECT_EQ(gm_rdi32(statics + st::GunHeldFrames), 0);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ShipAnimFrame), 0);
    EXPECT_EQ(gm_rdi32(player(1) + rec::PlayerRecord::ShipAnimFrame), 1);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), 3);
    EXPECT_EQ(highest(1), -1);
    // The frame wraps at the ship's frame count; released SHOOT keeps the counter.
    gm_wr32(player(1) + rec::PlayerRecord::ShipAnimFrame, 3);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(gm_rdi32(player(1) + rec::PlayerRecord::ShipAnimFrame), 0);
    shoot.clear();
    // Starts from 1 because one stray advance would wrap it to 0 and show up at once.
    gm_wr32(statics + st::GunHeldFrames, 1);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(gm_rdi32(statics + st::GunHeldFrames), 1);
    // Third call since the cooldown was set to 4: 4, 3, 2, 1.
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), 1) << "cooldowns run without SHOOT";
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), 0) << "down to 0";
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), 0) << "and no further";

    // A cooldown of 1 runs out first: the gun fires in the same frame; 2 waits a frame.
    for (int32_t cd : {1, 2}) {
        SCOPED_TRACE("cooldown " + std::to_string(cd));
        SetUp();
        ship(0, 0, 1, 100.0f, 200.0f, 10, 10);
        gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, (uint32_t)cd);
        shoot[0] = true;
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(highest(1), cd == 1 ? 0 : -1);
        // From 1 the count reaches 0, the gun fires and kind 0 reloads to 6; from 2 it only drops
        // to 1.
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::GunCooldown), cd == 1 ? 6 : 1);
    }
}

TEST_F(GunTest, ExtraGunsByKindAndBeam) {
    // The beam works the other way round here than on the main gun: the reload is halved (100 to
    // 50, 150 to 75, 60 to 30) and the strength stays the same.
    struct ecase { int32_t which, m, cooldown, kind; float x, y, vx, vy, strength; int32_t sound; };
    const ecase cases[] = {
        {1, 1, 100, 11, 107, 207, 0, 4, 1000, SND_EXTRA11}, {1, 2, 50, 11, 107, 207, 0, 4, 1000, SND_EXTRA11},
        {2, 1, 150, 12, 110, 209, 0, 1, 1500, SND_KIND_TWO}, {2, 2, 75, 12, 110, 209, 0, 1, 1500, SND_KIND_TWO},
        {3, 1, 60, 13, 100, 213, 6, 0, 200, SND_KIND_TWO}, {3, 2, 30, 13, 100, 213, 6, 0, 200, SND_KIND_TWO},
    };
    for (const ecase& c : cases) {
        SCOPED_TRACE("extra gun " + std::to_string(c.which) + " m " + std::to_string(c.m));
        SetUp();
        ship(0, 2, 1, 100.0f, 200.0f, 10, 10);
        quiet_chain();
        gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 9);  // the main gun waits
        gm_wr32(player(0) + rec::PlayerRecord::ExtraWeapon, (uint32_t)c.which);
        // Writes 1 where the main gun test writes 0xFFFF: a nonzero value is enough to count as
        // firing.
        gm_wr16(beams + rec::BeamStateRecord::BeamFiring, c.m == 2 ? 1 : 0);
        shoot[0] = true;
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ExtraWeaponDelay), c.cooldown);
        ASSERT_EQ(highest(0), 0);
        shot s = get(0, 0);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.vx, c.vx);
        EXPECT_EQ(s.vy, c.vy);
        EXPECT_EQ(s.level, 0.0f);
        EXPECT_EQ(s.strength, c.strength);
        ASSERT_EQ(lines("play").size(), 1u);
        // Ten characters hold "play ", a two-digit slot and " 0 ", so this comparison relies on
        // the sound slots having two digits.
        EXPECT_EQ(lines("play").at(0).substr(0, 10), "play " + std::to_string(c.sound) + " 0 ") << "played once";
        // Still cooling down next frame: nothing more.
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(highest(0), 0);
    }
}

TEST_F(GunTest, ChainSegmentsFireOnTheirCountdown) {
    ship(0, 2, 2, 100.0f, 200.0f, 10, 10);
    uint32_t sa = segments(3);
    uint32_t d = gm_rd32(sa + 12);
    // A segment at 0 fires and reloads to 7, one at 3 only drops to 2, so the first and third fire
    // and the middle one is passed over.
    const int32_t counts[3] = {0, 3, 0};
    for (int i = 0; i < 3; i++) {
        // Segments are 112 bytes apart, with x at +0x00, y at +0x04, the angle at +0x60 and the
        // countdown at +0x6C.
        gm_wrf(d + 112u * i + 0x00, 50.0f + 10 * i);
        gm_wrf(d + 112u * i + 0x04, 60.0f);
        gm_wrf(d + 112u * i + 0x60, i == 2 ? 200.5f : 90.4f);  // each segment turns its own way
        gm_wr32(d + 112u * i + 0x6C, (uint32_t)counts[i]);
    }
    // Keeps the main gun silent through all nine frames, since its shots would land in pool 1
    // among the segments'.
    gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 1000);
    shoot[0] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(gm_rdi32(d + 0x6C), 7);
    EXPECT_EQ(gm_rdi32(d + 112 + 0x6C), 2);
    EXPECT_EQ(gm_rdi32(d + 224 + 0x6C), 7);
    // CLng of each segment's angle, halves to even; one result cell for both.
    EXPECT_EQ(lines("cos"), (std::vector<std::string>{"cos 90 0", "cos 200 0.5"}));
    // The last number is what the result cell held on entry: 0 for the first segment, then the
    // -0.25 left by the first call. The angle 200.5 rounds to the even 200, not 201.
    EXPECT_EQ(lines("sin"), (std::vector<std::string>{"sin 90 0", "sin 200 -0.25"}));
    size_t c = gi_trace_find("cos 90 0");
    ASSERT_LT(c + 1, trace().size());
    EXPECT_EQ(trace()[c + 1], "sin 90 0") << "cosine first";
    ASSERT_EQ(highest(1), 1);
    for (int n = 0; n < 2; n++) {
        shot s = get(1, n);
        EXPECT_EQ(s.kind, 0);
        // Shot 1 comes from the third segment: 50 + 10 x 2 = 70, plus the same offset of 3 that
        // takes 50 to 53.
        EXPECT_EQ(s.x, n == 0 ? 53.0f : 73.0f);
        EXPECT_EQ(s.y, 63.0f);
        // The velocity fits a speed of 8 along the hooked cosine 0.5 and sine -0.25: 4 and -2.
        EXPECT_EQ(s.vx, 4.0f);
        EXPECT_EQ(s.vy, -2.0f);
        EXPECT_EQ(s.level, 1.0f);
        EXPECT_EQ(s.strength, 90.0f);
    }
    EXPECT_EQ(gm_rdi32(sa + 8), 0) << "every lock released";
    // Seven frames later the first segment fires again, every 8th frame.
    for (int f = 0; f < 7; f++) ASSERT_EQ(gun(), 0);
    // Only the middle segment has fired since: 2, 1, 0, then a shot on the third of these frames.
    // The other two have just come down from 7 to 0, and a segment that reaches 0 waits one more
    // frame, unlike the main gun. They fire on the next call and take indices 3 and 4.
    EXPECT_EQ(highest(1), 2);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(highest(1), 4);
}

TEST_F(GunTest, TrailCountPastTheSavedSegmentsIsLoggedOnce) {
    ship(0, 2, 2, 100.0f, 200.0f, 10, 10);
    uint32_t sa = segments(2);
    // Claims four segments while the array holds two, so the loop over the trail would run past
    // its end.
    gm_wr32(me + me::TrailCount, 4);
    gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 9);
    shoot[0] = true;
    // Two segments of 112 bytes make 224, so this is the first byte after the array. The 2048
    // bytes from here are compared to catch a countdown written out of bounds.
    const uint32_t end = gm_rd32(sa + 12) + 224;
    std::vector<uint8_t> before(2048), after(2048);
    gmem_read(before.data(), end, before.size(), "test");
    ASSERT_EQ(gun(), 0);
    gmem_read(after.data(), end, after.size(), "test");
    EXPECT_EQ(before, after);
    EXPECT_EQ(highest(1), 1) << "the two segments there fire";
    EXPECT_EQ(kit_log_count("g_004E2C20 TrailPoints"), 1);
    // No array at all: nothing is locked, the run goes on.
    SetUp();
    ship(0, 2, 2, 100.0f, 200.0f, 10, 10);
    // The count promises a segment although no array was set up after this SetUp; the main gun,
    // with no cooldown written, must still fire.
    gm_wr32(me + me::TrailCount, 1);
    shoot[0] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(highest(1), 0) << "only the main gun";
}

TEST_F(GunTest, MuzzleSparksFromTheNewestHistorySnapshot) {
    ship(0, 2, 2, 100.0f, 200.0f, 10, 30);
    ship(1, 2, 2, 400.0f, 100.0f, 12, 12);
    quiet_chain();
    // Element 20 is the first player's snapshot and 21 the second's, x at +0 and y at +4. The
    // spark speed is the ship's movement since then plus a random part.
    gm_wrf(history + 112u * 20 + 0, 90.0f);
    gm_wrf(history + 112u * 20 + 4, 195.0f);
    gm_wrf(history + 112u * 21 + 0, 380.0f);
    gm_wrf(history + 112u * 21 + 4, 101.0f);
    // The second ship holds SHOOT but is cooling down, so it must add no sparks and draw no random
    // numbers.
    gm_wr32(player(1) + rec::PlayerRecord::GunCooldown, 9);
    shoot[1] = true;
    shoot[2] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(rnd_draws, 66) << "three draws for each of 22 sparks";
    std::vector<std::string> sp = lines("spark");
    ASSERT_EQ(sp.size(), 22u) << "only the ship whose gun fired";
    // x speed 100 + 2 r1 - 90; y speed 200 + (4 r2 - 24) - 195; green 0.5 r3 + 0.5, with the draws
    // 0.3125, 0.8671875, 0.0546875; then 0.6328125, 0.4453125, 0.9609375; the last spark's 0.8046875,
    // 0.3828125, 0.3125 (draws 63 to 65).
    EXPECT_EQ(sp[0], "spark 0 130 230 10.625 -15.5312 1 0.527344 0 1 3");
    // Traced: 100 + 2 x 0.6328125 - 90 = 11.2656; 200 + 4 x 0.4453125 - 24 - 195 = -17.2188; 0.5 x
    // 0.9609375 + 0.5 = 0.980469. The first two sparks sit at different muzzles, 200 + 30 and 200
    // + 10.
    EXPECT_EQ(sp[1], "spark 1 130 210 11.2656 -17.2188 1 0.980469 0 1 3");
    EXPECT_EQ(sp[21], "spark 1 130 210 11.6094 -17.4688 1 0.65625 0 1 3");
}

TEST_F(GunTest, LoopingSoundsFollowTheirFlags) {
    // `status` is what GetStatus answers, in DirectSound's bits: 1 is playing and 4 is looping, so
    // 5 is a running loop. A sound playing once (1) must be started again as a loop.
    struct lcase { const char* name; bool flag; int32_t status; int32_t slot; const char* want; };
    const lcase cases[] = {
        {"flag, stopped: play looping", true, 0, SND_FIRE_D, "play 2 1"},
        {"flag, playing once: play looping", true, 1, SND_FIRE_D, "play 2 1"},
        {"flag, looping: nothing", true, 5, SND_FIRE_D, nullptr},
        {"no flag, looping: stop", false, 5, SND_FIRE_D, "stop 2"},
        {"no flag, stopped: nothing", false, 0, SND_FIRE_D, nullptr},
        {"not loaded", true, 0, -1, nullptr},
    };
    for (const lcase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gm_wr32(me + me::SndFireD, (uint32_t)c.slot);
        status[SND_FIRE_D] = c.status;
        // A kind-2 ship has no device that sets the flags: the SHOOT test stands in for it.
        const bool flag = c.flag;
        // The hook raises the flag from inside gun(), before the sounds are looked at, and answers
        // 0 so that no gun fires and no other play line gets into the trace.
        gi_trace_form1(f1::g_00550280, "shoot", "LI", [this, flag](guest_cpu*, const std::vector<uint32_t>&) {
            gm_wr16(statics + st::LoopSoundLineHit, flag ? 0xFFFF : 0);
            return 0u;
        });
        ship(0, 2, 1, 100.0f, 200.0f, 10, 10);
        ASSERT_EQ(gun(), 0);
        std::vector<std::string> got;
        // Lines are cut to eight characters, enough for "play 2 1" with its looping flag; the
        // shorter "stop 2" would be kept whole.
        for (const std::string& l : trace())
            if (l.rfind("play", 0) == 0 || l.rfind("stop", 0) == 0) got.push_back(l.substr(0, 8 > l.size() ? l.size() : 8));
        std::vector<std::string> want;
        if (c.want) want.push_back(std::string(c.want).substr(0, 8));
        EXPECT_EQ(got, want);
        // A slot of -1 means no buffer is loaded, so its status must not be asked for.
        EXPECT_EQ(gi_call_count("buffer2.GetStatus"), c.slot < 0 ? 0 : 1);
        EXPECT_EQ(gi_call_count("buffer0.GetStatus"), 1) << "the other two are asked too";
        EXPECT_EQ(gi_call_count("buffer1.GetStatus"), 1);
    }
}

TEST_F(GunTest, SoundOffMakesNoSoundCall) {
    gm_wr16(gd::SoundEnabled, 0);
    // A loop running without its flag would be stopped if sound were on, so this would expose a
    // stop call that ignores the switch.
    status[SND_FIRE_B] = 5;
    ship(0, 2, 2, 100.0f, 200.0f, 10, 10);
    quiet_chain();
    gm_wr32(player(0) + rec::PlayerRecord::ExtraWeapon, 1);
    shoot[0] = true;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(highest(0), 0);
    EXPECT_EQ(highest(1), 0);
    EXPECT_TRUE(lines("play").empty());
    EXPECT_TRUE(lines("stop").empty());
    for (const char* b : {"buffer0.GetStatus", "buffer1.GetStatus", "buffer2.GetStatus"}) EXPECT_EQ(gi_call_count(b), 0);
}

TEST_F(GunTest, EndToEndAKindZeroShipFiresAndThePoolZeroUpdateRetiresItsShot) {
    ship(0, 0, 2, 100.0f, 200.0f, 10, 30);
    shoot[0] = true;
    EXPECT_EQ(gun(), 0);
    ASSERT_EQ(highest(0), 0);
    ASSERT_EQ(highest(1), 0);
    EXPECT_EQ(get(0, 0).kind, 0);
    // ShotsFired grows by the strength fired, not by the number of shots.
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::ShotsFired), 160) << "two shots of 80";
    left_over = {0};
    // Drops the lines logged while firing, so the particle check below sees only what update(0)
    // made.
    trace().clear();
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, 0);
    // Retiring the pool's one shot must also give back its slot: the free index returns to 0 and
    // the highest used to -1.
    EXPECT_EQ(first_free(0), 0);
    EXPECT_EQ(highest(0), -1);
    // The trail's x speed 2r - 1 with the draw after the 66 of the muzzle sparks (0.8671875).
    EXPECT_EQ(lines("particle"), (std::vector<std::string>{"particle 130 210 0.734375 0 0.5 0.2 1 16 0 6 1 0",
                                                           "particle 141 210 0 0 0.4 1 0.4 16 0 9 1 0"}));
    EXPECT_EQ(get(1, 0).active, -1) << "pool 1 waits for its own update";
}
