// Guns (PoolA) and enemy projectile creation and release (PoolB).
#include <set>
#include "fire_kit.h"

namespace sct {
namespace {
using AR = rec::PoolARecord;
using BR = rec::PoolBRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

const gun_part kAimedA = {0, 2, 5, true, -1, 0, 0, 3.0f, 4.0f, 2.0f, 1.0f, 0, false, false};
const gun_part kScriptedB = {3, 0, 0, false, 0, 0, 0, 1.0f, 2.0f, 0.0f, 0.0f, 0, false, false};
instr wait_instr() { return {OP_WAIT, {{1000.0f, 0}}}; }
const shot_type kLook0 = {0, 0, 0, 16, 16, true, 0, 0, 0, false, 1, 1, 1, 0, -1};

class GunTest : public FireTest {
public:
    // Object 0 in use at (100, 50) with one visible part at offset (4, 6) showing image 1 (20 x 10).
    uint32_t carrier() {
        uint32_t o = object(0);
        gm_wr16(o + OR::InUse, 0xFFFF);
        gm_wrf(o + OR::X, 100.0f);
        gm_wrf(o + OR::Y, 50.0f);
        uint32_t p = parts(0, 1);
        gm_wrf(p + OP::OffsetX, 4.0f);
        gm_wrf(p + OP::OffsetY, 6.0f);
        gm_wr16(p + OP::Visible, 0xFFFF);
        gm_wr32(gd::ObjectHighestUsed, 0);
        return p;
    }
};

TEST_F(GunTest, TwoPartGunFiresOnScheduleAimsAndIsReleasedWhenExhausted) {
    gun_types({{kAimedA, kScriptedB}});
    shot_types({kLook0});
    scripts({{wait_instr()}});
    // The carrier's part shows entry 0 of set 1, image 2, odd both ways (its halves are 11 and 7); its
    // halves differ from those of set 0's image 1 (20 x 10) and of the set's entry 1, image 3 (24 x 12).
    const uint32_t cp = carrier();
    gm_wr32(cp + OP::SpriteSet, 1);
    def(2, 0, 0, 23, 15, false);
    ship(0, 300.0f, 200.0f);
    ship(1, 700.0f, 500.0f);
    gm_wr32(me + me::LoopJ, 77);
    // The slot of the scripted shot holds the velocity of an earlier one.
    gm_wrf(shot(1) + BR::VelX, 5.0f);
    gm_wrf(shot(1) + BR::VelY, -6.0f);
    make_gun(0, 0, 0, false, 0);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 2) << "creation leaves LoopJ at LastPart + 1";
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 0);
    EXPECT_EQ(gm_rdi32(me + me::PoolAFirstFree), 1);

    std::map<int32_t, std::pair<int, int32_t>> fired;  // shot number -> (update, gun part)
    for (int frame = 1; frame <= 15; frame++) {
        guns();
        for (int i = 0; i <= 500; i++)
            if (active(i) && !fired.count(si(i, BR::ShotNumber)))
                fired[si(i, BR::ShotNumber)] = {frame, si(i, BR::GunPart)};
        update();
        if (frame == 11) {
            EXPECT_EQ(gm_rd16(gun(0) + AR::Active), 0) << "every part at -1: the gun is released";
            EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), -1);
        }
    }
    std::map<int32_t, std::pair<int, int32_t>> want = {{0, {1, 0}}, {1, {4, 1}}, {2, {6, 0}}, {3, {11, 0}}};
    EXPECT_EQ(fired, want);

    // The first aimed shot: muzzle 100 + 4 + 23 \ 2 + 2, 50 + 6 + 15 \ 2 + 1, less the built-in shot's offset 7.
    // Its aim point is (310, 212).
    ASSERT_EQ(si(0, BR::ShotNumber), 0);
    float a = (float)std::atan((double)(float)(212 - 57.0) / (double)(float)(310 - 110.0));
    EXPECT_FLOAT_EQ(sf(0, BR::VelX), (float)(4.0 * std::cos(a)));
    EXPECT_FLOAT_EQ(sf(0, BR::VelY), (float)(4.0 * std::sin(a)));
    float x = 110.0f;
    for (int k = 0; k < 15; k++) x = (float)((double)x + sf(0, BR::VelX));
    EXPECT_EQ(sf(0, BR::X), x) << "15 straight steps";
    EXPECT_EQ(si(0, BR::ScriptNo), -1);
    EXPECT_EQ(si(0, BR::HitRight), 16);
    // The scripted shot keeps its script and no velocity.
    EXPECT_EQ(si(1, BR::ScriptNo), 0);
    EXPECT_EQ(sf(1, BR::VelX), 0.0f);
    EXPECT_EQ(sf(1, BR::VelY), 0.0f);
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 3);
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 4);
}

TEST_F(GunTest, ReloadZeroFiresAllShotsInOneUpdateAndAFreeGunFiresFromItsPoint) {
    gun_part p = kAimedA;
    p.reload = 0;
    gun_types({{p}});
    shot_types({kLook0});
    // Below it a gun released again: the first free slot lies under the gun, which is still updated.
    make_gun(0, 0, 0, true, 1);
    make_gun(0, 40, 60, true, 1);
    gi_run(0x4AA010u, {me, 0});
    EXPECT_EQ(gm_rdi32(me + me::PoolAFirstFree), 0);
    EXPECT_EQ(gm_rdi32(gun(1) + AR::OwnerObject), -1);
    EXPECT_EQ(gm_rdf(gun(1) + AR::X), 40.0f);
    guns();
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 2) << "three shots in one update";
    EXPECT_EQ(gm_rd16(gun(1) + AR::Active), 0);
    EXPECT_FLOAT_EQ(sf(0, BR::X), 40.0f + 2.0f - 7.0f);
    EXPECT_FLOAT_EQ(sf(0, BR::Y), 60.0f + 1.0f - 7.0f);
}

TEST_F(GunTest, PartsThatNeverFireKeepTheGun) {
    gun_part never = kAimedA, below = kAimedA;
    never.shots = -1;
    below.shots = -2;
    gun_part once = kAimedA;
    once.shots = 0;
    gun_types({{never, never}, {once, below}});
    shot_types({kLook0});
    make_gun(0, 0, 0, true, 0);
    make_gun(1, 0, 0, true, 0);
    for (int k = 0; k < 5; k++) guns();
    EXPECT_EQ(gm_rd16(gun(0) + AR::Active), 0xFFFF) << "True";
    EXPECT_EQ(gm_rd16(gun(1) + AR::Active), 0xFFFF) << "a part below -1 keeps its gun";
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 0) << "one shot in all";
}

TEST_F(GunTest, CarrierChecksReleaseTheGun) {
    gun_types({{kAimedA}});
    shot_types({kLook0});
    uint32_t p = carrier();
    make_gun(0, 0, 0, false, 0);   // visible part
    make_gun(0, 0, 3, false, 0);   // a part the carrier does not have
    make_gun(0, 5, 0, false, 0);   // an object without parts
    guns();
    EXPECT_NE(gm_rd16(gun(0) + AR::Active), 0);
    EXPECT_EQ(gm_rd16(gun(1) + AR::Active), 0);
    EXPECT_EQ(gm_rd16(gun(2) + AR::Active), 0);
    gm_wr16(p + OP::Visible, 0);
    guns();
    EXPECT_EQ(gm_rd16(gun(0) + AR::Active), 0) << "the part stopped being visible";
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), -1);
    EXPECT_EQ(gm_rdi32(me + me::PoolAFirstFree), 0);
}

TEST_F(GunTest, TurningMuzzleIsPulledBackByHalfItsTurnedSurface) {
    gun_types({{kAimedA}});
    gm_wr16(kit_sa_data(gm_rd32(gd::PoolATypes)) + rec::PoolATypeRecord::TurnsWithPart, 0xFFFF);
    shot_types({kLook0});
    uint32_t p = carrier();
    // Image 1's surface is 27 x 15, wider and taller than its 20 x 10 source rectangle.
    gm_wr16(gk_elem(defs, 1) + rec::SpriteDefRecord::TexWidth, 27);
    gm_wr16(gk_elem(defs, 1) + rec::SpriteDefRecord::TexHeight, 15);
    // The unturned muzzle is (116, 62); x -= CLng(cos a * 27) \ 2, y -= CLng(sin a * 15) \ 2; the shot sits
    // 7 up and left of it.
    struct row { float angle; float x, y; const char* what; };
    const row rows[] = {
        {90.0f, 109.0f, 48.0f, "cos 0: y only, by 15 \\ 2"},
        {135.0f, 118.0f, 50.0f, "CLng(-19.09) \\ 2 = -9 (toward zero), CLng(10.61) \\ 2 = 5"},
        {300.0f, 102.0f, 61.0f, "CLng(13.5) = 14 (to even), CLng(-12.99) \\ 2 = -6"},
    };
    for (const row& r : rows) {
        gm_wrf(p + OP::Angle, r.angle);
        make_gun(0, 0, 0, false, 0);
        trace.clear();
        guns();
        const int s = gm_rdi32(me + me::PoolBHighestUsed);
        ASSERT_GE(s, 0) << r.what;
        EXPECT_FLOAT_EQ(sf(s, BR::X), r.x) << r.what;
        EXPECT_FLOAT_EQ(sf(s, BR::Y), r.y) << r.what;
        char c[32];
        snprintf(c, sizeof c, "cos %d", (int)r.angle);
        EXPECT_NE(gi_trace_find(c), trace.size()) << r.what;
        snprintf(c, sizeof c, "sin %d", (int)r.angle);
        EXPECT_NE(gi_trace_find(c), trace.size()) << r.what;
    }
}

TEST_F(GunTest, ObjectReleaseFreesItsGunsAndEmptiesTheTypePart) {
    gun_types({{kAimedA}});
    shot_types({kLook0});
    carrier();
    uint32_t o = object(0);
    gm_wr32(o + OR::LastPart, 0);
    gm_wr32(o + OR::Solid, 3);
    gm_wr16(o + OR::Dying, 0xFFFF);
    gm_wrf(o + OR::X, 100.0f);
    gm_wr32(o + OR::TargetPlayer, 1);
    gi_str(o + OR::TypeName, "Turret");
    kit_rec(96).dyn_array(0, 6).str(8).build_at(lit::ObjectTypeDescriptor);
    make_gun(0, 0, 0, false, 0);
    make_gun(0, 1, 0, false, 0);   // another object's
    make_gun(0, 0, 0, false, 0);
    make_gun(0, 1, 0, false, 0);   // released again below the last: the first free slot is 3
    make_gun(0, 0, 0, false, 0);
    gi_run(0x4AA010u, {me, 3});
    ASSERT_EQ(gm_rdi32(me + me::PoolAFirstFree), 3);
    gm_wr32(gd::ObjectFirstFree, 4);
    gi_run(0x4AC810u, {me, 0});
    EXPECT_EQ(gm_rd16(gun(0) + AR::Active), 0);
    EXPECT_NE(gm_rd16(gun(1) + AR::Active), 0);
    EXPECT_EQ(gm_rd16(gun(2) + AR::Active), 0);
    EXPECT_EQ(gm_rd16(gun(4) + AR::Active), 0) << "above the first free slot";
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 1);
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0);
    EXPECT_EQ(gm_rd16(o + OR::Dying), 0);
    EXPECT_EQ(gm_rd32(o + OR::Parts), 0u) << "the part array is released";
    EXPECT_EQ(gm_rd32(o + OR::TypeName), 0u);
    EXPECT_EQ(gm_rdi32(o + OR::Solid), 0);
    EXPECT_EQ(gm_rdf(o + OR::X), 100.0f) << "the rest of the record stays";
    EXPECT_EQ(gm_rdi32(o + OR::TargetPlayer), 1);
    EXPECT_EQ(gm_rdi32(gd::ObjectFirstFree), 0);
    EXPECT_EQ(gm_rdi32(gd::ObjectHighestUsed), -1);

    // Releasing the highest object walks down past a free one to the next in use.
    gm_wr16(object(1) + OR::InUse, 0xFFFF);
    gm_wr16(object(3) + OR::InUse, 0xFFFF);
    gm_wr32(gd::ObjectHighestUsed, 3);
    gi_run(0x4AC810u, {me, 3});
    EXPECT_EQ(gm_rdi32(gd::ObjectHighestUsed), 1);
    EXPECT_EQ(gm_rdi32(gd::ObjectFirstFree), 0);
    // ... and stops at object 0 when that one is in use.
    gm_wr16(object(0) + OR::InUse, 0xFFFF);
    gi_run(0x4AC810u, {me, 1});
    EXPECT_EQ(gm_rdi32(gd::ObjectHighestUsed), 0);
}

TEST_F(GunTest, TwelvePartTypeLeavesTheNextRecordAlone) {
    std::vector<gun_part> twelve(12, kAimedA);
    gun_types({twelve});
    shot_types({kLook0});
    make_gun(0, 0, 0, true, 0);
    std::vector<uint8_t> before(120);
    for (uint32_t k = 0; k < 120; k++) before[k] = gm_rd8(gun(1) + k);
    guns();
    for (uint32_t k = 0; k < 120; k++) ASSERT_EQ(gm_rd8(gun(1) + k), before[k]) << "byte " << k;
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 10) << "eleven parts fire";
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 11);
}

TEST_F(GunTest, BadTypeIndicesCreateNothing) {
    gun_types({{kAimedA}});
    shot_types({kLook0});
    make_gun(3, 0, 0, true, 0);
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), -1);
    create(0, 0, 5, 10.0f, 10.0f, 0);   // no such part
    create(0, 7, 0, 10.0f, 10.0f, 0);   // no such type
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), -1);
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 0);
}

// ---- creation ------------------------------------------------------------------

TEST_F(GunTest, CreationTable) {
    gun_types({{kAimedA}});
    shot_type sounding = kLook0;
    sounding.sound = 1;
    shot_type bad_sound = kLook0;
    bad_sound.sound = 9;
    shot_type set1 = kLook0;
    set1.look = 1;
    set1.set = 1;
    shot_types({kLook0, sounding, bad_sound, set1});
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr32(gd::SoundVolume, (uint32_t)-300);
    // Rings: 40 ends at 30, 3 at 3, -5 at -4; each queues a rumble for its target.
    create(-1, 0, 40, 120.0f, 80.0f, 1);
    create(-1, 0, 3, 0.0f, 0.0f, 0);
    create(-1, 0, -5, 0.0f, 0.0f, -1);
    EXPECT_EQ(si(0, BR::GunPart), 30);
    EXPECT_EQ(sf(0, BR::X), 120.0f) << "a ring sits at its centre";
    EXPECT_EQ(si(1, BR::GunPart), 3);
    EXPECT_EQ(si(2, BR::GunPart), -4);
    EXPECT_EQ(trace, (std::vector<std::string>{"rumble 2 30 1", "rumble 2 30 0", "rumble 2 30 -1"}));
    // ShotNumber -2: only the header.
    gm_wrf(shot(3) + BR::X, 55.0f);
    create(-2, 4, 9, 1.0f, 1.0f, 0);
    EXPECT_TRUE(active(3));
    EXPECT_EQ(si(3, BR::GunPart), 9);
    EXPECT_EQ(sf(3, BR::X), 55.0f);
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 3);

    // Look 0 at (100, 50); the sound of type 1 is stage sound 1 = slot 41.
    trace.clear();
    gun_part p = kAimedA;
    p.ptype = 1;
    gun_part q = kAimedA;
    q.ptype = 2;
    gun_part r = kAimedA;
    r.ptype = 3;
    gun_types({{p, q, r}});
    ship(0, 300.0f, 200.0f);
    gm_wrf(shot(4) + BR::WaitCount, 7.0f);   // left by the slot's last shot
    create(0, 0, 0, 100.0f, 50.0f, 0);
    EXPECT_EQ(gm_rd16(shot(4) + BR::Active), 0xFFFF) << "True";
    EXPECT_EQ(sf(4, BR::WaitCount), 0.0f);
    EXPECT_EQ(sf(4, BR::X), 93.0f);
    EXPECT_EQ(sf(4, BR::Y), 43.0f);
    EXPECT_EQ(si(4, BR::HitBottom), 16);
    EXPECT_EQ(si(4, BR::TrailSprite + 48), -1);
    EXPECT_EQ(sf(4, BR::TrailX), -1.0f);
    EXPECT_EQ(sf(4, BR::Fade), 0.0f) << "a new shot starts faded out";
    EXPECT_EQ(sf(4, BR::FadeStep), 1.0f);
    EXPECT_EQ(trace, (std::vector<std::string>{"sound 41 0"}));
    EXPECT_EQ(sound_args, (std::vector<std::string>{"41 0 0 -300 Missing Missing"}))
        << "an Integer 0 position, the volume on SoundVolume";
    create(1, 0, 1, 100.0f, 50.0f, 0);   // a sound outside the stage sounds: none
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_TRUE(active(5));
    create(2, 0, 2, 100.0f, 50.0f, 0);   // look 1, set 1's first image is 24 x 12
    EXPECT_EQ(sf(6, BR::X), 88.0f);
    EXPECT_EQ(sf(6, BR::Y), 44.0f);

    // A full pool from PoolBFirstFree 501.
    gm_wr32(me + me::PoolBFirstFree, 501);
    create(0, 0, 0, 1.0f, 1.0f, 0);
    EXPECT_FALSE(active(7));
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 501);
    // The last entry, 500, is still taken.
    gm_wr32(me + me::PoolBFirstFree, 500);
    create(0, 0, 0, 1.0f, 1.0f, 0);
    EXPECT_TRUE(active(500));
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 501);
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 500);
    // Once it is in use too, a search that starts there finds the pool full: entry 500 is kept.
    gm_wr32(me + me::PoolBFirstFree, 500);
    gm_wrf(shot(500) + BR::X, 77.0f);
    create(0, 0, 0, 1.0f, 1.0f, 0);
    EXPECT_EQ(sf(500, BR::X), 77.0f);
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 500);
    // A shot made in a used entry clears Vars 0 To 5 and leaves 6 and 7 as they were.
    for (uint32_t k = 0; k < 8; k++) gm_wrf(shot(7) + BR::Vars + 4u * k, 9.0f);
    gm_wr32(me + me::PoolBFirstFree, 7);
    create(0, 0, 0, 1.0f, 1.0f, 0);
    ASSERT_TRUE(active(7));
    for (uint32_t k = 0; k < 8; k++) EXPECT_EQ(sf(7, BR::Vars + 4u * k), k < 6 ? 0.0f : 9.0f) << "Vars " << k;
}

TEST_F(GunTest, AimAtAForceShipDrawsRandomNumbersByDeviceState) {
    gun_types({{kAimedA}});
    shot_types({kLook0});
    ship(0, 300.0f, 200.0f);
    gm_wr32(weapons(0) + rec::PlayerWeaponRecord::ShipKind, 1);
    struct row { int32_t state; int draws; float tx, ty; };
    // Rnd gives 0.5 then 0.25: ty = 200 + 20 * 0.5; tx by the state.
    for (row w : {row{1, 1, 300.0f, 210.0f}, row{2, 1, 320.0f, 210.0f}, row{0, 2, 305.0f, 210.0f}}) {
        rnd = {0.5f, 0.25f};
        rnd_calls = 0;
        gm_wr32(me + me::ForceDevice + rec::ForceDevice::State, (uint32_t)w.state);
        gm_wr32(me + me::PoolBFirstFree, 0);
        gm_wr16(shot(0) + BR::Active, 0);
        create(0, 0, 0, 108.0f, 58.0f, 0);
        EXPECT_EQ(rnd_calls, w.draws) << "state " << w.state;
        float a = (float)std::atan((double)(float)(w.ty - 51.0) / (double)(float)(w.tx - 101.0));
        EXPECT_FLOAT_EQ(sf(0, BR::VelX), (float)(4.0 * std::cos(a))) << "state " << w.state;
    }
    // Aimed at player 1: player 1's ship kind decides, not player 0's.
    ship(1, 400.0f, 260.0f);
    gm_wr32(weapons(0) + rec::PlayerWeaponRecord::ShipKind, 0);
    gm_wr32(weapons(1) + rec::PlayerWeaponRecord::ShipKind, 1);
    rnd = {0.5f, 0.25f};
    rnd_calls = 0;
    gm_wr32(me + me::ForceDevice + rec::ForceDevice::State, 1);
    gm_wr32(me + me::PoolBFirstFree, 0);
    gm_wr16(shot(0) + BR::Active, 0);
    create(0, 0, 0, 108.0f, 58.0f, 1);
    EXPECT_EQ(rnd_calls, 1) << "player 1 has the force ship";
    float a = (float)std::atan((double)(float)(270.0 - 51.0) / (double)(float)(400.0 - 101.0));
    EXPECT_FLOAT_EQ(sf(0, BR::VelX), (float)(4.0 * std::cos(a))) << "aimed at (400, 260 + 20 x 0.5)";
}

TEST_F(GunTest, ReleaseBookkeeping) {
    gun_types({{kAimedA}});
    shot_types({kLook0});
    for (int k = 0; k < 3; k++) create(-2, 0, 0, 0, 0, 0);
    gi_run(0x4AA830u, {me, 1});
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 1);
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 2);
    gi_run(0x4AA830u, {me, 2});
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), 0);
    gi_run(0x4AA830u, {me, 0});
    EXPECT_EQ(gm_rdi32(me + me::PoolBHighestUsed), -1);
    EXPECT_EQ(gm_rdi32(me + me::PoolBFirstFree), 0);
    EXPECT_EQ(si(0, BR::GunType), 0) << "nothing else is cleared";

    for (int k = 0; k < 3; k++) make_gun(0, 0, 0, true, 0);
    gi_run(0x4AA010u, {me, 2});
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 1);
    EXPECT_EQ(gm_rdi32(me + me::PoolAFirstFree), 2);
    gi_run(0x4AA010u, {me, 0});
    EXPECT_EQ(gm_rdi32(me + me::PoolAFirstFree), 0);
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 1);
    // With a gap below the highest gun its release walks down to the next one in use.
    make_gun(0, 0, 0, true, 0);
    make_gun(0, 0, 0, true, 0);
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 2);
    gi_run(0x4AA010u, {me, 1});
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 2);
    gi_run(0x4AA010u, {me, 2});
    EXPECT_EQ(gm_rdi32(me + me::PoolAHighestUsed), 0);
    EXPECT_EQ(gm_rdi32(me + me::PoolAFirstFree), 1);

    // A slot another gun left with both halves of its Long cells set: the new gun writes each whole.
    gun_types({{kAimedA}, {kAimedA}});
    gi_run(0x4AA010u, {me, 0});
    for (uint32_t off : {AR::GunType, AR::TargetPlayer, AR::ShotCount, AR::OwnerObject, AR::OwnerPart,
                         AR::ShotsLeft, AR::Delay})
        gm_wr32(gun(0) + off, 0x55555555u);
    make_gun(1, 6, 7, false, 1);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::GunType), 1);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::TargetPlayer), 1);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::ShotCount), 0);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::OwnerObject), 6);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::OwnerPart), 7);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::ShotsLeft), kAimedA.shots);
    EXPECT_EQ(gm_rdi32(gun(0) + AR::Delay), kAimedA.start_delay);
}

}  // namespace
}  // namespace sct
