// The area hit: which part a rectangle finds, what the hit does to the part
// or its object and what strength is left; then how a destroyed object dies:
// its carried objects, shock ring, points, death mode or immediate release.
#include "object_kit.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using obk::part;

class AreaHitTest : public obk::ObjectTest {};

TEST_F(AreaHitTest, ScanFindsOnePartInOrder) {
    // Object 0 and 1 both cover (100..115, 100..115); object 0 has two parts there.
    put(0, 100.0f, 100.0f, 16, 16, {part{}, part{}});
    put(1, 100.0f, 100.0f, 16, 16, {part{}});
    auto r = area_hit(90, 90, 110, 110, 0);
    EXPECT_EQ(r.hit_object, 0) << "the lower object index";
    EXPECT_EQ(gm_rdi32(part_at(0, 1) + OP::FlashFrames), 0);
    gm_wr32(object(0) + OR::FlashMode, 1);
    area_hit(90, 90, 110, 110, 0);
    EXPECT_EQ(gm_rdi32(part_at(0, 1) + OP::FlashFrames), 2) << "the highest part index is hit first";
    EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::FlashFrames), 0);
    // FlashMode 2 flashes every part of the object, the last one too.
    gm_wr32(part_at(0, 1) + OP::FlashFrames, 0);
    gm_wr32(object(0) + OR::FlashMode, 2);
    area_hit(90, 90, 110, 110, 0);
    EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::FlashFrames), 2);
    EXPECT_EQ(gm_rdi32(part_at(0, 1) + OP::FlashFrames), 2);
    EXPECT_EQ(gm_rdi32(part_at(1, 0) + OP::FlashFrames), 0) << "the other object is not flashed";
    gm_wr32(object(0) + OR::FlashMode, 1);

    struct row { int32_t x1, y1, x2, y2, excluded; int32_t want; const char* what; };
    for (row c : {row{115, 90, 130, 110, -1, -7, "x1 on the outline's last column (px + maxR = x1): miss"},
                  row{114, 90, 130, 110, -1, 0, "one column to the left: hit"},
                  row{80, 90, 100, 110, -1, -7, "x2 on the first column: miss"},
                  row{90, 90, 110, 110, 0, 1, "object 0 excluded"}})
        EXPECT_EQ(area_hit(c.x1, c.y1, c.x2, c.y2, 0, 0, 0, c.excluded).hit_object, c.want) << c.what;
    gm_wr16(object(1) + OR::Dying, 0xFFFF);
    EXPECT_EQ(area_hit(90, 90, 110, 110, 0, 0, 0, 0).hit_object, -7) << "a dying object is skipped";
    gm_wr16(object(1) + OR::Dying, 0);
    gm_wr16(object(1) + OR::InUse, 0);
    EXPECT_EQ(area_hit(90, 90, 110, 110, 0, 0, 0, 0).hit_object, -7) << "a free slot is skipped";

    // A missed call returns the full strength and reports nothing.
    auto miss = area_hit(500, 500, 510, 510, 9);
    EXPECT_EQ(miss.hit_object, -7);
    EXPECT_EQ(miss.deflected, 5);
    EXPECT_EQ(miss.remaining, 9);

    // Two parts of one set showing different entries each have their own image: entry 0 is the 16 x 16
    // image 1, entry 1 the 40 x 8 image 3, which alone reaches x 120 and does not reach y 110. The parts are
    // scanned from the last one; in the second row the entry the first scanned part leaves (1) is not the
    // set's number (0), and the probe meets only part #0's own image.
    struct shown { int32_t entry0, entry1, x1, y1, x2, y2; const char* what; };
    for (shown c : {shown{1, 0, 120, 100, 130, 105, "part #0 wide: met at x 120"},
                    shown{0, 1, 100, 110, 110, 115, "part #0 square: met at y 110"}}) {
        SetUp();
        sprite_sets({{1, 3}});
        solid_image(3, 40, 8);
        put(0, 100.0f, 100.0f, 16, 16, {part{0, 0, 0, c.entry0}, part{0, 0, 0, c.entry1}});
        EXPECT_EQ(area_hit(c.x1, c.y1, c.x2, c.y2, 0).hit_object, 0) << c.what;
    }
}

TEST_F(AreaHitTest, ProbeReportsWithoutDamage) {
    put(0, 100.0f, 100.0f, 16, 16, {part{0, 0, 0, 0, 5.0f}});
    gm_wr32(object(0) + OR::FlashMode, 2);
    auto r = area_hit(100, 100, 110, 110, -1, -1);
    EXPECT_EQ(r.hit_object, 0);
    EXPECT_EQ(r.remaining, 0);
    EXPECT_EQ(r.deflected, 5) << "unchanged";
    EXPECT_EQ(gm_rdf(part_at(0, 0) + OP::HitPoints), 5.0f);
    EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::FlashFrames), 0);
    EXPECT_TRUE(trace.empty()) << trace.front();
}

TEST_F(AreaHitTest, DamageTable) {
    struct row {
        part p; int32_t pass_through; int16_t piercing; int32_t strength;
        int16_t deflected; int32_t remaining; float part_hp, object_hp; bool part_visible;
        const char* what;
    };
    part armoured; armoured.armoured = true; armoured.hp = 5;
    part five; five.hp = 5;
    part body; body.damages_object = true; body.hp = 5;
    part extra;   // a second part keeps the object alive when part #1 goes
    for (row c : {row{armoured, 0, -1, 4, -1, 0, 5, 10, true, "armoured: deflected, nothing left"},
                  row{armoured, 1, -1, 4, -1, 4, 5, 10, true, "armoured, piercing through a pass-through object"},
                  row{five, 0, 0, 3, 0, 0, 2, 10, true, "the part survives"},
                  row{five, 1, -1, 3, 0, 3, 2, 10, true, "survives, the pierce goes on"},
                  row{five, 0, 0, 5, 0, 0, 0, 10, false, "exactly to zero: destroyed, nothing left"},
                  row{five, 0, 0, 8, 0, 3, -3, 10, false, "destroyed, the excess goes on"},
                  row{body, 1, -1, 4, 0, 0, 5, 6, true, "object damage leaves it alive: nothing goes on"},
                  // Destroyed objects are released at once, their records emptied (hit points 0).
                  row{body, 0, 0, 10, 0, 0, 5, 0, true, "object damage to exactly 0: it is destroyed"},
                  row{body, 0, 0, 13, 0, 3, 5, 0, true, "object destroyed, the excess goes on"}}) {
        SetUp();
        put(0, 100.0f, 100.0f, 16, 16, {extra, c.p});
        gm_wr32(object(0) + OR::PassThrough, (uint32_t)c.pass_through);
        auto r = area_hit(100, 100, 110, 110, c.strength, 0, c.piercing);
        EXPECT_EQ(r.hit_object, 0) << c.what;
        EXPECT_EQ(r.deflected, c.deflected) << c.what;
        EXPECT_EQ(r.remaining, c.remaining) << c.what;
        EXPECT_EQ(gm_rd16(object(0) + OR::InUse) != 0, c.object_hp > 0) << c.what;
        if (c.object_hp <= 0) {
            EXPECT_EQ(gm_rdf(object(0) + OR::HitPoints), 0.0f) << c.what;
            continue;
        }
        EXPECT_EQ(gm_rdf(part_at(0, 1) + OP::HitPoints), c.part_hp) << c.what;
        EXPECT_EQ(gm_rdf(object(0) + OR::HitPoints), c.object_hp) << c.what;
        EXPECT_EQ(gm_rd16(part_at(0, 1) + OP::Visible) != 0, c.part_visible) << c.what;
        EXPECT_EQ(gm_rd16(object(0) + OR::Dying), 0) << c.what;
    }
}

TEST_F(AreaHitTest, PartDestructionEffects) {
    // Set 2 shows images 2 and 3 like set 1: the part's set and entry are different numbers.
    sprite_sets({{1}, {2, 3}, {2, 3}});
    part gun; gun.hp = 2; gun.blast = 250; gun.set = 2; gun.entry = 1; gun.ox = 4.5f; gun.oy = 3.0f;
    put(0, 100.0f, 100.0f, 16, 16, {part{}, gun});
    // Image 3: a 24 x 12 surface, source (1, 0)-(24, 12), solid over columns 2..23 of rows 5..11.
    solid_image(3, 24, 12);
    const uint32_t d = gk_elem(defs, 3);
    using SD = rec::SpriteDefRecord;
    gm_wr32(d + SD::SrcRect + rec::RectRecord::Left, 1);
    gm_wr32(d + SD::OutlineLeft, 2);
    gm_wr32(d + SD::OutlineTop, 5);
    for (uint32_t k = 0; k < 12; k++) {
        gm_wr32(kit_sa_data(gm_rd32(d + SD::OutlineRowStart)) + 4u * k, k < 5 ? (uint32_t)-1 : 2);
        if (k < 5) gm_wr32(kit_sa_data(gm_rd32(d + SD::OutlineRowEnd)) + 4u * k, (uint32_t)-1);
    }
    gm_wr32(object(0) + OR::PartsFlyOff, 1);
    gm_wr32(part_at(0, 1) + OP::AnimCounter, 7);
    // px = CLng(104.5) = 104, py = 103. The sparks and the burst take the source's left and right and the
    // solid rows' top and bottom: 105, 108 - 128, 114; the points the middle of the solid box,
    // 104 + (23 - 2) \ 2, 103 + (11 - 5) \ 2 (its width and height differ in their halves); the debris
    // size the surface's (24 + 12) \ 2 - 10.
    auto r = area_hit(100, 100, 130, 130, 3, -1, 0, -1, 1);
    EXPECT_EQ(r.remaining, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "sparks 1 10 105 108 128 114 -1",
                         "sparks 1 100 105 108 128 114 0",
                         "burst 105 108 128 114",
                         "particle 104.5 103 0.2 -0.1 0 1 7 2 0 100 12 8",
                         "points 250 114 106 -1 1",
                         "sound 30 0",
                     }));
    EXPECT_EQ(gm_rd16(object(0) + OR::InUse), 0xFFFF) << "another part is still visible";
    EXPECT_EQ(gm_rd16(object(0) + OR::Dying), 0);

    // The one part still visible is the object's last: it keeps the object too.
    SetUp();
    part one; one.hp = 1;
    part last; last.ox = 100;   // outside the rectangle
    put(0, 100.0f, 100.0f, 16, 16, {one, last});
    EXPECT_EQ(area_hit(100, 100, 110, 110, 1).hit_object, 0);
    EXPECT_EQ(gm_rd16(part_at(0, 0) + OP::Visible), 0);
    EXPECT_EQ(gm_rd16(object(0) + OR::InUse), 0xFFFF) << "part #1 is still visible";
    EXPECT_TRUE(lines("points").size() == 1) << "only the part's own points";
}

TEST_F(AreaHitTest, ImageThatDoesNotResolveIsNeverHit) {
    part bad; bad.entry = 9;   // set 0 has one entry
    put(0, 100.0f, 100.0f, 16, 16, {bad});
    EXPECT_EQ(area_hit(90, 90, 120, 120, 5).hit_object, -7);
    EXPECT_EQ(area_hit(90, 90, 120, 120, 5).hit_object, -7);
    EXPECT_EQ(kit_log_count("g_004C3E10 SpriteSetRecord.Entries"), 1) << kit_log_text();
    // Scanned first (the highest index), such a part does not end its object's scan: the part below is hit.
    put(1, 100.0f, 100.0f, 16, 16, {part{}, bad});
    gm_wr32(object(1) + OR::FlashMode, 1);
    EXPECT_EQ(area_hit(90, 90, 120, 120, 5).hit_object, 1);
    EXPECT_EQ(gm_rdi32(part_at(1, 0) + OP::FlashFrames), 2);
}

// ---- destruction -------------------------------------------------------------------

class DestructionTest : public obk::ObjectTest {
public:
    // Object 2: one vital part of 1 hit point over (200..215, 100..115), hit box 17 x 14: an odd
    // width and another height, so that its centre is (200 + 17 \ 2, 100 + 14 \ 2) = (208, 107).
    uint32_t victim() {
        part p; p.vital = true; p.hp = 1;
        uint32_t o = put(2, 200.0f, 100.0f, 17, 14, {p, part{0, 0, 0, 0, 1.0f, false}});
        gm_wr32(o + OR::ScoreValue, 500);
        gm_wr32(o + OR::TargetPlayer, 1);
        return o;
    }
    obk::ObjectTest::hit_result kill(int16_t piercing = 0, int32_t excluded = -1, int32_t player = 0) {
        trace.clear();
        return area_hit(200, 100, 210, 110, 1, 0, piercing, excluded, player);
    }
    std::vector<std::string> after_part() const {
        // What follows the part's own destruction (sparks, burst, points, sound).
        size_t k = gi_trace_find("sound 30 0");
        return std::vector<std::string>(trace.begin() + (long)(k == trace.size() ? 0 : k + 1), trace.end());
    }
};

TEST_F(DestructionTest, PlainShotExplodesAndIsReleasedWithItsGuns) {
    gun_types({{sct::gun_part{0, 1, 1, false, -1, 0, 0, 1, 1, 0, 0, 0, false, false}}});
    shot_types({sct::shot_type{}});
    uint32_t o = victim();
    gm_wr32(o + OR::ShockRingSize, 3);
    gm_wr32(o + OR::ScoreValue, 1499);
    make_gun(0, 2, 0, false, 0);
    ASSERT_NE(gm_rd16(gun(0) + rec::PoolARecord::Active), 0);
    rnd = {0.3125f};
    kill();
    EXPECT_EQ(after_part(), (std::vector<std::string>{
                                "rumble 1 20 0",
                                "ring -1 0 3 208 107 1",
                                "particle 176 75 0 0 1 1 1 64 0 3 13 112.5",   // the ring's turn: Rnd x 360
                                "sound 31 0",
                                "points 1499 208 107 -1 0",
                            }));
    // The part's sound and the explosion's: an Integer 0 position, the volume on SoundVolume, no
    // frequency, no pan.
    EXPECT_EQ(sound_args, (std::vector<std::string>{"30 0 0 -300 Missing Missing", "31 0 0 -300 Missing Missing"}));
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0) << "FragmentSet 0: released at once";
    EXPECT_EQ(gm_rd16(gun(0) + rec::PoolARecord::Active), 0) << "with its gun";
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::EnemiesDestroyed), 0)
        << "the only part was hidden by the hit itself";
}

TEST_F(DestructionTest, ExplodingCountsVisiblePartsAndKeepsFragmentObjects) {
    uint32_t o = victim();
    // The second part (index 1) shows entry 0 of set 2 (image 4, 16 x 16): its set and entry are different numbers.
    sprite_sets({{1}, {2, 3}, {4}});
    gm_wr32(part_at(2, 1) + OP::SpriteSet, 2);
    gm_wr16(part_at(2, 1) + OP::Visible, 0xFFFF);
    gm_wrf(part_at(2, 1) + OP::OffsetX, 100.75f);  // outside the rectangle; at (301, 101) rounded
    gm_wrf(part_at(2, 1) + OP::OffsetY, 0.625f);
    gm_wr32(player(0) + rec::PlayerRecord::EnemiesDestroyed, 6);
    gm_wr32(o + OR::FragmentSet, 1);
    gm_wr32(o + OR::StateTimer, 44);
    gm_wr32(o + OR::ScoreValue, 1500);
    kill(0, 5);   // an attack with Excluded set: no points
    EXPECT_EQ(after_part(), (std::vector<std::string>{
                                "rumble 1 20 0",
                                "sound 32 0",
                                "sparks 1 150 306 106 311 111 0",
                                "burst 301 101 316 116",
                            }));
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::EnemiesDestroyed), 7);
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0xFFFF);
    EXPECT_EQ(gm_rd16(o + OR::Dying), 0xFFFF);
    EXPECT_EQ(gm_rdi32(o + OR::DeathMode), 3);
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 0);
}

TEST_F(DestructionTest, DeathModeTable) {
    struct row {
        int32_t special, part_by_part, shared; bool beam, behaviour; int16_t piercing; int32_t excluded;
        int32_t last_player; int32_t mode; std::vector<std::string> want; const char* what;
    };
    const std::string pts = "points 500 208 107 0 0", other = "points 500 208 107 0 1", slow = "sound 33 0";
    for (row c : {row{1, 1, 1, true, true, 0, -1, 0, 5, {pts, slow}, "SpecialDeath first"},
                  row{1, 0, 0, false, false, 0, -1, 0, 5, {pts, slow}, "SpecialDeath 1 alone"},
                  row{0, 1, 1, true, true, 0, 4, 0, 7, {pts, slow}, "PartByPartDeath, even for a rammer"},
                  row{0, 0, 0, false, false, -1, -1, 0, 6, {pts, slow}, "a piercing shot"},
                  row{0, 0, 0, true, false, 0, -1, 0, 1, {pts, slow}, "a beam kill"},
                  row{0, 0, 0, false, true, 0, -1, 0, 2, {pts, slow}, "BehaviourFlag"},
                  row{0, 0, 1, false, true, 0, -1, 0, 4, {pts, slow}, "SharedScore wins over BehaviourFlag"},
                  row{0, 0, 65536, false, true, 0, -1, 0, 4, {pts, slow}, "SharedScore is a Long: 65536 counts"},
                  row{0, 0, 1, true, false, 0, -1, 1, 4, {pts, other, slow}, "shared with player 1"}}) {
        SetUp();
        uint32_t o = victim();
        gm_wr32(o + OR::SpecialDeath, (uint32_t)c.special);
        gm_wr32(o + OR::PartByPartDeath, (uint32_t)c.part_by_part);
        gm_wr32(o + OR::SharedScore, (uint32_t)c.shared);
        gm_wr32(o + OR::StateTimer, 9);
        gm_wr16(gm_rd32(me + me::BeamStates) + rec::BeamStateRecord::BeamFiring, c.beam ? 0xFFFF : 0);
        gm_wr16(me + me::BehaviourFlag, c.behaviour ? 0xFFFF : 0);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)c.last_player);
        kill(c.piercing, c.excluded);
        std::vector<std::string> want = {"rumble 1 20 0"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(after_part(), want) << c.what;
        EXPECT_EQ(gm_rdi32(o + OR::DeathMode), c.mode) << c.what;
        EXPECT_EQ(gm_rd16(o + OR::Dying), 0xFFFF) << c.what;
        EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 9) << c.what;
    }
}

TEST_F(DestructionTest, BeamChainRaisesTheMultiplier) {
    gm_wr16(gm_rd32(me + me::BeamStates) + rec::BeamStateRecord::BeamFiring, 0xFFFF);
    const uint32_t mul = gm_rd32(me + me::ScoreMultiplier), chain = gm_rd32(me + me::ChainCounter);
    victim();
    kill();
    EXPECT_EQ(gm_rdf(mul), 1.0f) << "0 x 0.25 + 1";
    EXPECT_EQ(gm_rdi32(chain), 1);
    victim();
    kill();
    EXPECT_EQ(gm_rdf(mul), 1.25f);
    EXPECT_EQ(gm_rdi32(chain), 2);
    EXPECT_EQ(gm_rdf(mul + 4), 0.0f) << "player 1 untouched";

    // A beam kill by player 1 raises player 1's chain and multiplier only.
    SetUp();
    gm_wr16(gk_fixed_elem(me + me::BeamStates, 1) + rec::BeamStateRecord::BeamFiring, 0xFFFF);
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(chain + 4, 2);
    victim();
    kill(0, -1, 1);
    EXPECT_EQ(gm_rdf(mul + 4), 1.5f) << "2 x 0.25 + 1";
    EXPECT_EQ(gm_rdi32(chain + 4), 3);
    EXPECT_EQ(gm_rdf(mul), 0.0f) << "player 0 untouched";
    EXPECT_EQ(gm_rdi32(chain), 0);
}

TEST_F(DestructionTest, RammerGivesNoPoints) {
    victim();
    kill(0, 7, -1);
    // Only the part's own points, for no player.
    EXPECT_EQ(lines("points"), (std::vector<std::string>{"points 0 207 107 -1 -1"}));
    EXPECT_EQ(gm_rd16(object(2) + OR::InUse), 0);
}

TEST_F(DestructionTest, CarriedObjectsComeOutAtTheCentre) {
    object_types(35);
    uint32_t o = victim();
    gm_wr32(o + OR::BreakUp, 12345);
    gm_wr32(o + OR::FragmentSet, 1);
    kill();
    // Type 34: 10 x 140; x = 200 + 8 - 5, y = 100 + 7 - 70.
    EXPECT_EQ(lines("made"), std::vector<std::string>(6, "made type 34 script 12 clock 77 y 37 x 203"));

    SetUp();
    o = victim();
    gm_wr32(o + OR::BreakUp, 1023);   // type 2 of 4: 10 x 12
    kill();
    EXPECT_EQ(lines("made"), std::vector<std::string>(4, "made type 2 script 1 clock 77 y 101 x 203"));

    SetUp();
    o = victim();
    gm_wr32(o + OR::BreakUp, 90);     // type 9: past ObjectTypes
    kill();
    EXPECT_TRUE(lines("made").empty());
    EXPECT_EQ(kit_log_count("g_004C3E10 ObjectTypes"), 1) << kit_log_text();
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0) << "the rest of the destruction goes on";
}

}  // namespace
