// The enemy projectile update.
#include "fire_kit.h"
#include "machine/gheap.h"

namespace sct {
namespace {
using BR = rec::PoolBRecord;
using PR = rec::PlayerRecord;
using PW = rec::PlayerWeaponRecord;

const gun_part kAimed = {0, 0, 0, true, -1, 0, 0, 3.0f, 4.0f, 0.0f, 0.0f, 0, false, false};
const shot_type kLook0 = {0, 0, 0, 16, 16, true, 0, 0, 0, false, 1, 1, 1, 0, -1};

class UpdateTest : public FireTest {
public:
    void SetUp() override {
        FireTest::SetUp();
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        ship(0, 400.0f, 500.0f);
        ship(1, 600.0f, 500.0f);
        for (int p = 0; p < 2; p++) {
            gm_wr32(weapons(p) + PW::HitBoxLeft, 0);
            gm_wr32(weapons(p) + PW::HitBoxTop, 0);
            gm_wr32(weapons(p) + PW::HitBoxRight, 20);
            gm_wr32(weapons(p) + PW::HitBoxBottom, 10);
        }
    }
    // A straight shot of gun part `part` at (x, y) with velocity (vx, vy).
    int put(int32_t part, float x, float y, float vx = 0.0f, float vy = 0.0f) {
        create(0, 0, part, x + 8.0f, y + 8.0f, 0);
        int i = gm_rdi32(me + me::PoolBFirstFree) - 1;
        gm_wrf(shot(i) + BR::X, x);
        gm_wrf(shot(i) + BR::Y, y);
        gm_wrf(shot(i) + BR::VelX, vx);
        gm_wrf(shot(i) + BR::VelY, vy);
        return i;
    }
};

TEST_F(UpdateTest, RingsPushAndDrainShipsThenEnd) {
    gun_types({{kAimed}});
    shot_types({kLook0});
    // Ship 0's centre is (410, 505); a ring of radius 32 at (390, 505): depth 12, angle 180.
    gm_wr32(player(0) + PR::DeathCounter, 5);   // a dying ship is pushed too
    create(-1, 0, 1, 390.0f, 505.0f, 0);          // GunPart 1 - 0 = 1: ends after one update
    create(-1, 0, 40, 610.0f + 36.0f, 505.0f, 1); // exactly on the edge of ship 1: untouched
    trace.clear();
    update();
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 99.5f);
    // The ring lies left of the ship: the angle of (-20, 0) is 0 degrees, the push goes right.
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::PushX), 6.0f);
    EXPECT_NEAR(gm_rdf(player(0) + PR::PushY), 0.0f, 1e-5);
    EXPECT_EQ(gm_rdf(player(1) + PR::Shield), 100.0f);
    EXPECT_FALSE(active(0)) << "GunType reached GunPart";
    EXPECT_TRUE(active(1));
    EXPECT_EQ(si(1, BR::GunType), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"rumble 1 1 0", "cos 0", "sin 0"}));
}

TEST_F(UpdateTest, LookZeroBlinksDrawsAndLaysItsTrail) {
    shot_type t = kLook0;
    t.trail = 1;
    gun_types({{kAimed}});
    shot_types({t});
    def(5, 0, 0, 16, 16, true);
    def(6, 0, 0, 16, 16, true);
    int i = put(0, 100.0f, 100.0f, 2.0f, 0.0f);
    trace.clear();
    update();
    EXPECT_EQ(si(i, BR::AnimEntry), 1);
    EXPECT_EQ(sf(i, BR::X), 102.0f);
    EXPECT_EQ(si(i, BR::TrailSprite + 48), 5) << "image 1 goes into the trail as image 0";
    EXPECT_EQ(sf(i, BR::TrailX + 48), 102.0f);
    EXPECT_EQ(trace, (std::vector<std::string>{"colour 6 1 1 1 1", "place 6 102 100", "quad 6 0"}));
    trace.clear();
    update();
    EXPECT_EQ(si(i, BR::AnimEntry), 0);
    EXPECT_EQ(si(i, BR::TrailSprite + 44), 5);
    EXPECT_EQ(si(i, BR::TrailSprite + 48), 5);
    EXPECT_EQ(trace, (std::vector<std::string>{"colour 5 1 1 1 1", "place 5 104 100", "quad 5 0"}));
    for (int k = 0; k < 8; k++) update();
    trace.clear();
    update();
    // Trail entries 2, 4 ... 10: entry k holds the position of update k - 1.
    std::vector<std::string> want;
    for (int k = 2; k <= 10; k += 2) {
        char b[64];
        snprintf(b, sizeof b, "colour 5 1 1 1 %g", (double)(float)(k / 10.0));
        want.push_back(b);
        snprintf(b, sizeof b, "draw 5 %d 100 -1", 100 + 2 * (k - 1));
        want.push_back(b);
    }
    ASSERT_GE(trace.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + (long)want.size()), want);
}

TEST_F(UpdateTest, SkippedFramesStillShiftTheTrailAndDrawNothing) {
    shot_type t = kLook0;
    t.trail = 1;
    gun_types({{kAimed}});
    shot_types({t});
    def(5, 0, 0, 16, 16, true);
    def(6, 0, 0, 16, 16, true);
    int i = put(0, 100.0f, 100.0f, 2.0f, 0.0f);
    gm_wr16(me + me::DrawThisFrame, 0);
    trace.clear();
    update();
    update();
    EXPECT_EQ(sf(i, BR::TrailX + 44), 102.0f);
    EXPECT_EQ(sf(i, BR::TrailX + 48), 104.0f);
    EXPECT_TRUE(trace.empty());
}

TEST_F(UpdateTest, HitReleasesButTheShotStillMeetsShipOneAndIsDrawn) {
    gun_types({{kAimed}});
    shot_types({kLook0});
    ship(1, 400.0f, 500.0f);
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr32(me + me::SndObjectA, 17);
    int i = put(0, 390.0f, 490.0f);
    trace.clear();
    update();
    EXPECT_FALSE(active(i));
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 97.0f);
    EXPECT_FLOAT_EQ(gm_rdf(player(1) + PR::Shield), 97.0f);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 2) << "a 16-pixel shot counts in the tally";
    EXPECT_EQ(trace, (std::vector<std::string>{"sound 17 0", "rumble 2 15 0", "sound 17 0", "rumble 2 15 1",
                                               "draw 6 390 490 0"}));
}

TEST_F(UpdateTest, SmallShotHitSparksAndPiercingOrDrainedShieldKeepsIt) {
    gun_part pierce = kAimed;
    pierce.piercing = true;
    gun_types({{kAimed, pierce}});
    shot_type small = kLook0;
    small.look = 1;
    small.set = 2;
    small.hr = 1;
    small.hb = 1;
    shot_types({small});
    sprite_sets({{1}, {2, 3}, {7}});
    def(7, 0, 0, 1, 1, false);
    gm_wr32(gd::LastPlayerIndex, 0);
    int a = put(0, 402.0f, 502.0f);
    int b = put(1, 402.0f, 502.0f);
    gm_wrf(player(0) + PR::Shield, 4.0f);
    trace.clear();
    update();
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 0);
    EXPECT_EQ(gi_trace_find("particle 402 502 0 0 1 1 1 16 1 5 0 0"), 1u);
    EXPECT_FALSE(active(a)) << "shield 1 left: released";
    EXPECT_TRUE(active(b)) << "piercing";
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), -2.0f);
    int c = put(0, 402.0f, 502.0f);
    update();
    EXPECT_TRUE(active(c)) << "a shield below zero lets the shot on";
}

TEST_F(UpdateTest, LeavingTheFieldAndObstaclesRelease) {
    shot_type solid = kLook0;
    solid.passes = false;
    gun_types({{kAimed}});
    shot_types({kLook0, solid});
    gun_part p2 = kAimed;
    p2.ptype = 1;
    gun_types({{kAimed, p2}});
    int l = put(0, -33.0f, 100.0f);   // -w - 16 = -32
    int r = put(0, 801.0f, 100.0f);
    int keep = put(0, -32.0f, 100.0f);
    int o = put(1, 200.0f, 100.0f);
    obstacle = -1;
    trace.clear();
    update();
    EXPECT_FALSE(active(l));
    EXPECT_FALSE(active(r));
    EXPECT_TRUE(active(keep));
    EXPECT_FALSE(active(o));
    EXPECT_EQ(gi_trace_find("obstacle 200 100 216 116 -1"), 1u);
}

TEST_F(UpdateTest, LookTwoInheritsTheLookOfTheEntryBefore) {
    shot_type other = kLook0;
    other.look = 2;
    shot_type set1 = kLook0;
    set1.look = 1;
    set1.set = 1;
    set1.r = 0.5f;
    gun_part p1 = kAimed, p2 = kAimed;
    p1.ptype = 1;
    p2.ptype = 2;
    shot_types({kLook0, set1, other});
    gun_types({{kAimed, p1, p2}});
    put(1, 100.0f, 100.0f);
    int b = put(2, 200.0f, 100.0f);
    gm_wr32(shot(b) + BR::Fade, 0);
    trace.clear();
    update();
    EXPECT_EQ(gm_rdf(st + st::ProjectileW), 24.0f);
    EXPECT_EQ(gm_rdf(st + st::ProjectileRed), 0.5f);
    // Set 1 steps to its image 3; the look-2 shot draws image 3 as well.
    EXPECT_EQ(trace, (std::vector<std::string>{"colour 3 1 1 1 1", "place 3 100 100", "quad 3 0",
                                               "colour 3 1 1 1 1", "place 3 200 100", "quad 3 0"}));
}

TEST_F(UpdateTest, ScriptedShotRunsWithItsRecordAndEndsLeavingAGun) {
    gun_part scripted = kAimed;
    scripted.aimed = false;
    scripted.script = 0;
    scripted.end_action = 1;
    scripted.left_gun = 0;
    gun_types({{scripted}});
    shot_types({kLook0});
    scripts({{{OP_NOP, {}}}});   // runs out of instructions at once
    create(0, 0, 0, 108.0f, 108.0f, 1);
    update();
    EXPECT_FALSE(active(0)) << "the script ended";
    ASSERT_NE(gm_rd16(gun(0) + rec::PoolARecord::Active), 0);
    EXPECT_EQ(gm_rdi32(gun(0) + rec::PoolARecord::OwnerObject), -1);
    EXPECT_EQ(gm_rdf(gun(0) + rec::PoolARecord::X), 108.0f) << "at the shot's centre";
    EXPECT_EQ(gm_rdf(gun(0) + rec::PoolARecord::Y), 108.0f);
    EXPECT_EQ(gm_rdi32(gun(0) + rec::PoolARecord::TargetPlayer), gm_rdi32(shot(0) + BR::TargetPlayer));
}

TEST_F(UpdateTest, BadTypeReleasesTheEntry) {
    gun_types({{kAimed}});
    shot_types({kLook0});
    int i = put(0, 100.0f, 100.0f);
    gm_wr32(shot(i) + BR::GunPart, 6);
    create(-2, 9, 9, 0, 0, 0);
    update();
    EXPECT_FALSE(active(i));
    EXPECT_TRUE(active(1)) << "negative shot numbers are left alone";
}

TEST_F(UpdateTest, HundredFramesAllocateNothing) {
    shot_type glow = kLook0;
    glow.trail = 2;
    gun_part scripted = kAimed;
    scripted.aimed = false;
    scripted.script = 0;
    gun_types({{kAimed, scripted}});
    shot_types({glow});
    scripts({{{OP_WAIT, {{1000.0f, 0}}}}});
    put(0, 100.0f, 100.0f, 1.0f, 0.0f);
    create(0, 0, 1, 300.0f, 300.0f, 0);
    update();
    uint32_t top = g_top;
    for (int k = 0; k < 100; k++) update();
    EXPECT_EQ(g_top, top);
    EXPECT_TRUE(active(1));
}

}  // namespace
}  // namespace sct
