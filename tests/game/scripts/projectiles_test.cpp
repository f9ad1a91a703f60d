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
    // Ship 1's centre is (611, 506). Rings at step 1 have radius 4 * 1 + 32 = 36: one exactly on the
    // edge (36 to the right) leaves the ship alone, one 35.75 above it pushes. Its box (-1, -3)-(24, 16)
    // is odd both ways, its halves whole numbers: 600 - 1 + 25 \ 2, 500 - 3 + 19 \ 2; ship 0's box would
    // put the centre elsewhere.
    gm_wr32(weapons(1) + PW::HitBoxLeft, (uint32_t)-1);
    gm_wr32(weapons(1) + PW::HitBoxTop, (uint32_t)-3);
    gm_wr32(weapons(1) + PW::HitBoxRight, 24);
    gm_wr32(weapons(1) + PW::HitBoxBottom, 16);
    create(-1, 1, 40, 611.0f + 36.0f, 506.0f, 1);
    trace.clear();
    update();
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 99.5f);
    // The ring lies left of the ship: the angle of (-20, 0) is 0 degrees, the push goes right.
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::PushX), 6.0f);
    EXPECT_NEAR(gm_rdf(player(0) + PR::PushY), 0.0f, 1e-5);
    EXPECT_EQ(gm_rdf(player(1) + PR::Shield), 100.0f);
    EXPECT_FALSE(active(0)) << "GunType reached GunPart";
    EXPECT_TRUE(active(1));
    EXPECT_EQ(si(1, BR::GunType), 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"rumble 1 1 0", "cos 0", "sin 0"}));

    // This ring takes slot 0 while it pushes ship 1.
    gm_wr16(shot(1) + BR::Active, 0);
    create(-1, 1, 40, 611.0f, 506.0f - 35.75f, 1);
    trace.clear();
    update();
    ASSERT_TRUE(active(0));
    EXPECT_FLOAT_EQ(gm_rdf(player(1) + PR::Shield), 99.5f);
    // (0, -35.75) points up: 90 degrees; depth 36 - 35.75 over the divisor 2.
    EXPECT_NEAR(gm_rdf(player(1) + PR::PushX), 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(gm_rdf(player(1) + PR::PushY), 0.125f);
    EXPECT_EQ(trace, (std::vector<std::string>{"rumble 1 1 1", "cos 90", "sin 90"}));
}

TEST_F(UpdateTest, LookZeroBlinksDrawsAndLaysItsTrail) {
    shot_type t = kLook0;
    t.trail = 1;
    gun_types({{kAimed}});
    shot_types({t});
    def(5, 0, 0, 16, 16, true);
    def(6, 0, 0, 16, 16, true);
    // The slot held a shot whose hit box reached up and left of it: the new box is written whole.
    for (uint32_t off : {BR::HitLeft, BR::HitTop, BR::HitRight, BR::HitBottom}) gm_wr32(shot(0) + off, (uint32_t)-3);
    int i = put(0, 100.0f, 100.0f, 2.0f, 0.0f);
    EXPECT_EQ(si(i, BR::HitLeft), 0);
    EXPECT_EQ(si(i, BR::HitTop), 0);
    EXPECT_EQ(si(i, BR::HitRight), 16);
    EXPECT_EQ(si(i, BR::HitBottom), 16);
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
    // Two updates more: the whole history has moved on, entry 0 included (the position, the image 0 of
    // the blink after update 1).
    update();
    update();
    EXPECT_EQ(sf(i, BR::TrailX), 102.0f);
    EXPECT_EQ(sf(i, BR::TrailY), 100.0f);
    EXPECT_EQ(si(i, BR::TrailSprite), 5);
    EXPECT_EQ(sf(i, BR::TrailX + 4), 104.0f);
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
    // Ten frames more fill the trail entries that are drawn: still nothing.
    for (int k = 0; k < 10; k++) update();
    EXPECT_NE(si(i, BR::TrailSprite + 8), -1);
    EXPECT_TRUE(trace.empty());
    // A shot without a trail is not drawn in a skipped frame either.
    SetUp();
    gun_types({{kAimed}});
    shot_types({kLook0});
    def(5, 0, 0, 16, 16, true);
    def(6, 0, 0, 16, 16, true);
    put(0, 100.0f, 100.0f, 2.0f, 0.0f);
    gm_wr16(me + me::DrawThisFrame, 0);
    trace.clear();
    update();
    EXPECT_TRUE(trace.empty());
}

TEST_F(UpdateTest, HitReleasesButTheShotStillMeetsShipOneAndIsDrawn) {
    gun_types({{kAimed}});
    shot_types({kLook0});
    ship(1, 400.0f, 500.0f);
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr32(me + me::SndObjectA, 17);
    gm_wr32(gd::SoundVolume, (uint32_t)-300);
    int i = put(0, 390.0f, 490.0f);
    trace.clear();
    update();
    EXPECT_FALSE(active(i));
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 97.0f);
    EXPECT_FLOAT_EQ(gm_rdf(player(1) + PR::Shield), 97.0f);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 2) << "a 16-pixel shot counts in the tally";
    EXPECT_EQ(trace, (std::vector<std::string>{"sound 17 0", "rumble 2 15 0", "sound 17 0", "rumble 2 15 1",
                                               "draw 6 390 490 0"}));
    EXPECT_EQ(sound_args, std::vector<std::string>(2, "17 0 0 -300 Missing Missing"))
        << "an Integer 0 position, the volume on SoundVolume";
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
    int a = put(0, 402.0f, 503.0f);   // its bottom 504 just below the ship's 500 + 3
    int b = put(1, 402.0f, 503.0f);
    // The shield stays at 0 or more after both hits: only piercing keeps the second shot.
    gm_wrf(player(0) + PR::Shield, 10.0f);
    trace.clear();
    update();
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 0);
    EXPECT_EQ(gi_trace_find("particle 402 503 0 0 1 1 1 16 1 5 0 0"), 1u);
    EXPECT_FALSE(active(a)) << "shield 7 left: released";
    EXPECT_TRUE(active(b)) << "piercing, with shield 4 left";
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 4.0f);
    gm_wrf(player(0) + PR::Shield, 1.0f);
    int c = put(0, 402.0f, 503.0f);
    update();
    EXPECT_TRUE(active(c)) << "a shield below zero lets the shot on";
}

TEST_F(UpdateTest, LeavingTheFieldAndObstaclesRelease) {
    shot_type solid = kLook0;
    solid.passes = false;
    shot_type set0 = kLook0;   // look 1 over sprite set 0: image 1, 20 x 10
    set0.look = 1;
    // A solid look-1 shot: its hit box (4, 6)-(18, 9) is moved by its image's source corner (2, 5).
    shot_type solid1 = set0;
    solid1.passes = false;
    solid1.hl = 4; solid1.ht = 6; solid1.hr = 18; solid1.hb = 9;
    def(1, 2, 5, 22, 15, false);   // still 20 x 10
    gun_part p2 = kAimed, p3 = kAimed, p4 = kAimed;
    p2.ptype = 1;
    p3.ptype = 2;
    p4.ptype = 3;
    shot_types({kLook0, solid, set0, solid1});
    gun_types({{kAimed, p2, p3, p4}});
    // The edges: x < -w - 13, x > 781, y > 587, y < -h - 13 (the fixture's literals).
    struct row { int32_t part; float x, y; bool stays; const char* what; };
    const row rows[] = {
        {0, -29.25f, 100.0f, false, "left of -16 - 13"},
        {0, -29.0f, 100.0f, true, "on the left edge"},
        {0, 781.25f, 100.0f, false, "right of 781"},
        {0, 781.0f, 100.0f, true, "on the right edge"},
        {0, 100.0f, 587.25f, false, "below 587"},
        {0, 100.0f, 587.0f, true, "on the bottom edge"},
        {0, 100.0f, -29.25f, false, "above -16 - 13"},
        {0, 100.0f, -29.0f, true, "on the top edge"},
        // A 20 x 10 image: the left edge takes its width, the top edge its height.
        {2, -33.25f, 100.0f, false, "left of -20 - 13"},
        {2, -33.0f, 100.0f, true, "on the left edge of a wide shot"},
        {2, 100.0f, -23.25f, false, "above -10 - 13"},
        {2, 100.0f, -23.0f, true, "on the top edge of a flat shot"},
    };
    std::vector<int> at;
    for (const row& r : rows) at.push_back(put(r.part, r.x, r.y));
    int o = put(1, 200.0f, 100.0f);
    int o1 = put(3, 300.0f, 100.0f);
    obstacle = -1;
    trace.clear();
    update();
    for (size_t k = 0; k < at.size(); k++) EXPECT_EQ(active(at[k]), rows[k].stays) << rows[k].what;
    EXPECT_FALSE(active(o));
    EXPECT_FALSE(active(o1));
    std::vector<std::string> scans;
    for (const std::string& l : trace)
        if (l.rfind("obstacle", 0) == 0) scans.push_back(l);
    EXPECT_EQ(scans, (std::vector<std::string>{"obstacle 200 100 216 116 -1", "obstacle 302 101 316 104 -1"}))
        << "only the solid types scan";

    // A slot released below the others: the shots above it still move.
    SetUp();
    shot_types({kLook0});
    gun_types({{kAimed}});
    for (int k = 0; k < 4; k++) ASSERT_EQ(put(0, 100.0f + 40.0f * (float)k, 100.0f, 2.0f, 0.0f), k);
    gi_run(0x4AA830u, {me, 1});
    ASSERT_EQ(gm_rdi32(me + me::PoolBFirstFree), 1);
    update();
    EXPECT_EQ(sf(0, BR::X), 102.0f);
    EXPECT_EQ(sf(1, BR::X), 140.0f) << "released: left alone";
    EXPECT_EQ(sf(2, BR::X), 182.0f);
    EXPECT_EQ(sf(3, BR::X), 222.0f) << "the highest shot moves too";
}

TEST_F(UpdateTest, ShipHitBoxEdgesAndTheShieldLeftDecide) {
    gun_types({{kAimed}});
    shot_types({kLook0});
    ship(1, 100.0f, 100.0f);
    // Ship 0 at (400, 500): X < 400 + 31, X + 16 > 400 + 2, Y < 500 + 29, Y + 16 > 500 + 3 (strict).
    struct row { float x, y; bool hit; };
    const row rows[] = {
        {430.75f, 500.0f, true}, {431.0f, 500.0f, false},   // k1
        {386.25f, 500.0f, true}, {386.0f, 500.0f, false},   // k2
        {400.0f, 528.75f, true}, {400.0f, 529.0f, false},   // k3
        {400.0f, 487.25f, true}, {400.0f, 487.0f, false},   // k4
    };
    for (const row& r : rows) {
        gm_wrf(player(0) + PR::Shield, 100.0f);
        int i = put(0, r.x, r.y);
        trace.clear();
        update();
        EXPECT_EQ(gm_rdf(player(0) + PR::Shield), r.hit ? 97.0f : 100.0f) << r.x << ", " << r.y;
        EXPECT_EQ(!trace.empty() && trace[0] == "rumble 2 15 0", r.hit) << r.x << ", " << r.y;
        gm_wr16(shot(i) + BR::Active, 0);
        gm_wr32(me + me::PoolBFirstFree, 0);
    }
    // The shield left decides on release: 0 releases, just below 0 lets the shot on.
    for (float shield : {3.0f, 2.75f}) {
        gm_wrf(player(0) + PR::Shield, shield);
        int i = put(0, 400.0f, 500.0f);
        update();
        EXPECT_EQ(active(i), shield < 3.0f) << "shield " << shield << " before a hit of 3";
        gm_wr16(shot(i) + BR::Active, 0);
        gm_wr32(me + me::PoolBFirstFree, 0);
    }
}

TEST_F(UpdateTest, SmallShotsSparkAndTheRestCountInTheTally) {
    // Look-1 shots over sprite sets whose one image is w x h; the tally takes w >= 3 or h >= 3.
    struct row { int32_t w, h; bool tally; };
    const row rows[] = {{3, 1, true}, {1, 3, true}, {2, 1, false}, {1, 2, false}};
    std::vector<shot_type> types;
    std::vector<gun_part> parts;
    std::vector<std::vector<int32_t>> sets;
    for (size_t k = 0; k < 4; k++) {
        shot_type t = kLook0;
        t.look = 1;
        t.set = (int32_t)k;
        t.hr = rows[k].w;
        t.hb = rows[k].h;
        t.r = 0.25f;
        t.g = 0.5f;
        t.b = 0.75f;
        types.push_back(t);
        gun_part g = kAimed;
        g.ptype = (int32_t)k;
        parts.push_back(g);
        sets.push_back({6 + (int32_t)k});
    }
    shot_types(types);
    gun_types({parts});
    sprite_sets(sets);
    gm_wr32(gd::LastPlayerIndex, 0);
    for (size_t k = 0; k < 4; k++) {
        def(6 + (int)k, 0, 0, rows[k].w, rows[k].h, false);
        gm_wr32(me + me::HitTally, 0);
        int i = put((int32_t)k, 402.0f, 503.0f);
        trace.clear();
        update();
        EXPECT_EQ(gm_rdi32(me + me::HitTally), rows[k].tally ? 1 : 0) << rows[k].w << " x " << rows[k].h;
        // The spark sits at the corner less half the size: X - CLng(w) \ 2, Y - CLng(h) \ 2.
        char b[96];
        snprintf(b, sizeof b, "particle %d %d 0 0 0.25 0.5 0.75 16 1 5 0 0", 402 - rows[k].w / 2,
                 503 - rows[k].h / 2);
        EXPECT_EQ(gi_trace_find(b) != trace.size(), !rows[k].tally) << b;
        gm_wr16(shot(i) + BR::Active, 0);
        gm_wr32(me + me::PoolBFirstFree, 0);
    }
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
    create(0, 0, 0, 108.0f, 112.0f, 1);   // the shot at (101, 105)
    update();
    EXPECT_FALSE(active(0)) << "the script ended";
    ASSERT_NE(gm_rd16(gun(0) + rec::PoolARecord::Active), 0);
    EXPECT_EQ(gm_rdi32(gun(0) + rec::PoolARecord::OwnerObject), -1);
    EXPECT_EQ(gm_rdf(gun(0) + rec::PoolARecord::X), 109.0f) << "at the shot's centre: 101 + 16 \\ 2";
    EXPECT_EQ(gm_rdf(gun(0) + rec::PoolARecord::Y), 113.0f);
    EXPECT_EQ(gm_rdi32(gun(0) + rec::PoolARecord::TargetPlayer), gm_rdi32(shot(0) + BR::TargetPlayer));

    // A look-1 shot over an image of odd size, 21 x 11: its halves are whole numbers where it is made
    // and where the gun it leaves stands.
    SetUp();
    gun_types({{scripted}});
    shot_type odd = kLook0;
    odd.look = 1;
    shot_types({odd});
    def(1, 3, 1, 24, 12, false);   // source (3, 1)-(24, 12): its left and top differ
    scripts({{{OP_NOP, {}}}});
    create(0, 0, 0, 109.0f, 113.0f, 1);
    EXPECT_EQ(gm_rdf(shot(0) + BR::X), 99.0f) << "109 - 21 \\ 2";
    EXPECT_EQ(gm_rdf(shot(0) + BR::Y), 108.0f) << "113 - 11 \\ 2";
    update();
    EXPECT_FALSE(active(0));
    ASSERT_NE(gm_rd16(gun(0) + rec::PoolARecord::Active), 0);
    EXPECT_EQ(gm_rdf(gun(0) + rec::PoolARecord::X), 109.0f) << "99 + 21 \\ 2";
    EXPECT_EQ(gm_rdf(gun(0) + rec::PoolARecord::Y), 113.0f) << "108 + 11 \\ 2";
}

TEST_F(UpdateTest, ScriptedShotHandsTheInterpreterItsRecordInOrder) {
    gun_part scripted = kAimed;
    scripted.aimed = false;
    scripted.script = 3;
    shot_type set0 = kLook0;   // look 1 over sprite set 0: image 1, 20 x 10
    set0.look = 1;
    gun_types({{scripted}});
    shot_types({set0});
    std::string seen;
    gi_trace_form1(f1::g_004ACC70, "script", "...................", [&](guest_cpu*, const std::vector<uint32_t>& a) {
        const uint32_t e = shot(0);
        const bool fields = a[3] == e + BR::Ip && a[4] == e + BR::ScriptNo && a[5] == e + BR::X &&
                            a[6] == e + BR::Y && a[7] == e + BR::VelX && a[8] == e + BR::VelY &&
                            a[9] == e + BR::WaitCount && a[13] == e + BR::Speed && a[14] == e + BR::ShotNumber &&
                            a[16] == e + BR::Damage && a[17] == e + BR::TargetPlayer;
        const bool vars = gm_rd32(a[10]) && kit_sa_data(gm_rd32(a[10])) == e + BR::Vars;
        const bool params = gm_rd32(a[18]) == st + st::ProjectileParams - 12u;
        char b[128];
        snprintf(b, sizeof b, "kind %d obj %d w %d h %d zero %d fields %d vars %d params %d", gm_rdi32(a[1]),
                 gm_rdi32(a[2]), gm_rdi32(a[11]), gm_rdi32(a[12]), gm_rdi32(a[15]), fields, vars, params);
        seen = b;
        gm_wr32(a[11], 99);   // the box is the script's copy
        return 0u;
    });
    // The slot held a straight shot (script -1) before: the script number is written whole.
    gm_wr32(shot(0) + BR::ScriptNo, (uint32_t)-1);
    create(5, 0, 0, 110.0f, 105.0f, 1);
    EXPECT_EQ(si(0, BR::ScriptNo), 3);
    update();
    EXPECT_EQ(seen, "kind 2 obj 0 w 20 h 10 zero 0 fields 1 vars 1 params 1");
    EXPECT_TRUE(active(0)) << "the script goes on";
    EXPECT_EQ(gm_rdf(st + st::ProjectileW), 20.0f);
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

TEST_F(UpdateTest, GlowTrailTakesTheCentreTheHistoriesAndTheLook) {
    // Trail 2 always glows; trail 1 glows too when the image is no quad.
    shot_type glow = kLook0;
    glow.look = 1;   // sprite set 0: image 1, 20 x 10, no quad
    glow.trail = 2;
    glow.r = 0.25f;
    glow.g = 0.5f;
    glow.b = 0.75f;
    shot_type sprite_trail = glow;
    sprite_trail.trail = 1;
    gun_part p1 = kAimed;
    p1.ptype = 1;
    gun_types({{kAimed, p1}});
    shot_types({glow, sprite_trail});
    uint32_t views[2] = {0, 0};
    gi_trace_form1(f1::g_00536110, "glow", "FF..FFFFFII", [&views](guest_cpu*, const std::vector<uint32_t>& a) {
        // Each view is an array variable holding a descriptor; a missing one stays 0.
        for (int k = 0; k < 2; k++)
            if (a[3 + k] && gm_rd32(a[3 + k])) views[k] = kit_sa_data(gm_rd32(a[3 + k]));
        return 0u;
    });
    for (int32_t part : {0, 1}) {
        int i = put(part, 100.5f, 60.25f, 1.0f, 2.0f);
        views[0] = views[1] = 0;
        trace.clear();
        update();
        // (101.5, 62.25) + (CLng(20) \ 2, CLng(10) \ 2), length 12, glow 10 / 2, the look's colours.
        ASSERT_GE(trace.size(), 1u) << "part " << part;
        EXPECT_EQ(trace[0], "glow 111.5 67.25 12 5 0.25 0.5 0.75 -1 -1") << "part " << part;
        EXPECT_EQ(views[0], shot(i) + BR::TrailX) << "part " << part;
        EXPECT_EQ(views[1], shot(i) + BR::TrailY) << "part " << part;
        EXPECT_EQ(si(i, BR::TrailSprite + 48), -1) << "a glow keeps no sprite history";
        gm_wr16(shot(i) + BR::Active, 0);
        gm_wr32(me + me::PoolBFirstFree, 0);
    }
}

TEST_F(UpdateTest, RotatingQuadTurnsWithItsFlight) {
    shot_type turn = kLook0;
    turn.look = 1;
    turn.set = 1;   // images 2, 3: 24 x 12 quads; the animation steps to image 3
    turn.rotates = true;
    turn.draw_flag = 5;
    shot_type still = turn;
    still.rotates = false;
    shot_type blinker = kLook0;   // look 0 turns never, Rotates or not
    blinker.rotates = true;
    gun_part p1 = kAimed, p2 = kAimed;
    p1.ptype = 1;
    p2.ptype = 2;
    gun_types({{kAimed, p1, p2}});
    shot_types({turn, still, blinker});
    def(3, 3, 5, 27, 17, true);   // 24 x 12 again, from (3, 5)
    uint32_t src = 0;
    gi_trace_form1(f1::g_005065F0, "rotated", "v..FFFFv", [&src](guest_cpu*, const std::vector<uint32_t>& a) {
        src = a[2];
        return 0u;
    });
    int i = put(0, 100.4f, 60.6f, 3.0f, 4.0f);
    gm_wrf(shot(i) + BR::Fade, 0.375f);
    gm_wrf(shot(i) + BR::FadeStep, 0.25f);
    trace.clear();
    update();
    // At (103.4, 64.6) after the step: the box 103, 65 - 127, 77; the angle of (3, 4) is
    // 180 + atan(4 / 3) in degrees, 233.13, drawn as 233; the fade 0.375 + 0.25.
    EXPECT_EQ(trace, (std::vector<std::string>{"rotated 3 1 1 1 0.625 233", "quad 3 5"}));
    EXPECT_EQ(src, gk_elem(defs, 3) + rec::SpriteDefRecord::SrcRect) << "the image's own source rectangle";
    const uint32_t sr = me + me::SrcRect;
    EXPECT_EQ(gm_rdi32(sr + 0), 103);
    EXPECT_EQ(gm_rdi32(sr + 4), 65);
    EXPECT_EQ(gm_rdi32(sr + 8), 127);
    EXPECT_EQ(gm_rdi32(sr + 12), 77);
    EXPECT_NEAR(gm_rdf(st + st::ProjectileSprite), 233.13f, 0.01f) << "the angle takes the image's Static cell";

    // Without Rotates the quad is coloured and placed at its position, flag2 the type's DrawFlag.
    gm_wr16(shot(i) + BR::Active, 0);
    gm_wr32(me + me::PoolBFirstFree, 0);
    put(1, 100.5f, 60.25f, 0.0f, 0.0f);
    trace.clear();
    update();
    EXPECT_EQ(trace, (std::vector<std::string>{"colour 3 1 1 1 1", "place 3 100.5 60.25", "quad 3 5"}));

    // A look-0 shot whose type says Rotates is placed as it is too (its blink images are quads here).
    def(6, 0, 0, 16, 16, true);
    gm_wr16(shot(i) + BR::Active, 0);
    gm_wr32(me + me::PoolBFirstFree, 0);
    put(2, 100.5f, 60.25f, 0.0f, 0.0f);
    trace.clear();
    update();
    EXPECT_EQ(trace, (std::vector<std::string>{"colour 6 1 1 1 1", "place 6 100.5 60.25", "quad 6 0"}));
}

TEST_F(UpdateTest, TheTrailTakesTheLooksFlagAndAPlainSpriteNone) {
    // Look 1 with set 1 (24 x 12 quads, stepping to image 3), a sprite trail and DrawFlag 5: the trail
    // sprites are drawn with the flag 0 | 5, the quad itself with 0.
    shot_type trail = kLook0;
    trail.look = 1;
    trail.set = 1;
    trail.trail = 1;
    trail.draw_flag = 5;
    trail.fade_in = 3;   // a quarter more opacity each update
    // Look 0 on images that are no quads, DrawFlag 5 and no trail: drawn as a sprite with flag 0.
    shot_type plain = kLook0;
    plain.draw_flag = 5;
    gun_part p1 = kAimed;
    p1.ptype = 1;
    gun_types({{kAimed, p1}});
    shot_types({trail, plain});
    int i = put(0, 100.0f, 60.0f, 3.0f, 1.0f);
    for (int k = 0; k < 2; k++) update();
    trace.clear();
    update();
    // Trail entry 10 holds the position after the first update, at the shot's opacity (10 / 10 x 0.75).
    EXPECT_EQ(trace, (std::vector<std::string>{"colour 3 1 1 1 0.75", "draw 3 103 61 5", "colour 3 1 1 1 0.75",
                                               "place 3 109 63", "quad 3 0"}));
    gm_wr16(shot(i) + BR::Active, 0);
    gm_wr32(me + me::PoolBFirstFree, 0);
    put(1, 100.75f, 61.5f, 0.0f, 0.0f);
    trace.clear();
    update();
    EXPECT_EQ(trace, (std::vector<std::string>{"draw 6 101 62 0"})) << "CLng rounds the point";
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
