// The fragment burst, run through the object update frame by frame: six
// fragments from the centre of the hit box on random angles, the bottom edge,
// smoke on even frames, contact with the ships (the first one only), with
// another object, the explosions at frame 160 and the release; a fragment set
// the stage data does not hold.
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using PR = rec::PlayerRecord;
using WR = rec::PlayerWeaponRecord;

class DeathFragmentTest : public obk::ObjectTest {
public:
    uint32_t o = 0;
    void SetUp() override {
        ObjectTest::SetUp();
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
        gi_trace_form1(f1::g_004B5520, "anim", "L..");
        gi_lit_r4(0x401400u, 0.0f);     // gone marker
        gi_lit_r4(0x40188Cu, 359.0f);   // angle spread
        gi_lit_r8(0x4013F0u, 0.5);      // gravity scale, smoke offset
        gi_lit_r8(0x4016C8u, 4.0);      // smoke size divisor
        gi_lit_r4(0x401888u, 32.0f);    // Force far edge
        gi_lit_r4(0x4013C0u, 0.0f);     // Force near edge
        gi_lit_r8(0x401730u, 0.25);     // shield loss
        gm_wrf(me + me::MotionFactor, 0.0f);
        gm_wrf(me + me::ForceDevice + rec::ForceDevice::X, -1000.0f);
        gm_wrf(me + me::ForceDevice + rec::ForceDevice::Y, -1000.0f);
        // Angle tables: straight right at 1 degree, straight down (fast) at 90 and 91, left at 0.
        uint32_t sn = kit_alloc(360 * 4), cs = kit_alloc(360 * 4);
        gm_wr32(me + me::SinTable, sn);
        gm_wr32(me + me::CosTable, cs);
        gm_wrf(cs + 4, 1.0f);
        gm_wrf(cs + 0, -1.0f);
        gm_wrf(sn + 4 * 90, 88.0f);
        gm_wrf(sn + 4 * 91, 88.2f);
        // Set 2: one 8 x 8 fragment image.
        sprite_sets({{1}, {2, 3}, {4}});
        solid_image(4, 8, 8);
        obk::part a;
        o = put(0, 100, 100, 20, 20, {a});
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, 3);
        gm_wr32(o + OR::StateTimer, 0);
        gm_wr32(o + OR::FragmentSet, 3);
        for (int p = 0; p < 2; p++) {
            gm_wrf(player(p) + PR::ShipX, 5000.0f);
            gm_wrf(player(p) + PR::Shield, 10.0f);
            gm_wr32(weapons(p) + WR::HitBoxLeft, 0);
            gm_wr32(weapons(p) + WR::HitBoxTop, 0);
            gm_wr32(weapons(p) + WR::HitBoxRight, 10);
            gm_wr32(weapons(p) + WR::HitBoxBottom, 10);
        }
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
};

TEST_F(DeathFragmentTest, FlyHitAndExplodeAtFrame160) {
    // Two ships on the same spot right of the centre; another object answers the scan of the first
    // fragment that reaches them.
    gm_wr32(gd::LastPlayerIndex, 1);
    for (int p = 0; p < 2; p++) {
        gm_wrf(player(p) + PR::ShipX, 130.0f);
        gm_wrf(player(p) + PR::ShipY, 110.0f);
    }
    int scans_at_125 = 0;
    gi_trace_form1(f1::g_004C5EE0, "obstacle", "vvLLL.", [&](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr16(a[6], (a[1] == 125 && ++scans_at_125 == 1) ? 0xFFFF : 0);
        return 0u;
    });
    // Angles 360 (taken as 0 degrees: left), 90 (y 550), 91 (y 551), then three at 1 degree (right);
    // entries all 0; then the smoke velocities.
    rnd = {0.999f, 0, 89.0f / 359, 0, 90.0f / 359, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0.75f};
    std::vector<std::string> want(6, "anim 2");
    for (const char* l : {"anim 2", "draw 4 105 110 0", "obstacle 105 110 113 118 -1",   // 360 flies left
                          "anim 2", "draw 4 110 550 0", "obstacle 110 550 118 558 -1"})  // y 550 is drawn
        want.push_back(l);
    for (int k = 0; k < 3; k++)   // 551 vanished without a call
        for (const char* l : {"anim 2", "draw 4 115 110 0", "obstacle 115 110 123 118 -1"}) want.push_back(l);
    EXPECT_EQ(frame(), want);
    EXPECT_EQ(gm_rd16(part_at(0, 0) + rec::ObjectPartRecord::Visible), 0);
    EXPECT_EQ(rnd_calls, 12);

    // Frame 2: smoke (size (8 + 8) / 4) at each fragment, velocity (Rnd - 0.5, Rnd - 0.5); the one at 550
    // fell off. The last two queued values, then the kit's sequence from draw 14 on: 0.8671875, 0.0546875,
    // 0.6328125, 0.4453125, 0.9609375, 0.1796875.
    want = {"anim 2", "particle 102 112 -0.25 0.25 1 1 1 4 0 12 10 0", "draw 4 100 110 0",
            "obstacle 100 110 108 118 -1"};
    for (const char* v : {"0.367188 -0.445312", "0.132812 -0.0546875", "0.460938 -0.320312"})
        for (const std::string& l : {std::string("anim 2"), "particle 122 112 " + std::string(v) + " 1 1 1 4 0 12 10 0",
                                     std::string("draw 4 120 110 0"), std::string("obstacle 120 110 128 118 -1")})
            want.push_back(l);
    EXPECT_EQ(frame(), want);

    // Frame 3: the first right fragment meets the object, the other two ship 0 only.
    want = {"anim 2", "draw 4 95 110 0", "obstacle 95 110 103 118 -1"};
    for (int k = 0; k < 3; k++)
        for (const char* l : {"anim 2", "draw 4 125 110 0", "obstacle 125 110 133 118 -1", "burst 125 110 132 117",
                              "sparks 1 150 125 110 132 117 0", "sound 32 0"})
            want.push_back(l);
    EXPECT_EQ(frame(), want);
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 9.5f) << "two fragments, none from the scanned one";
    EXPECT_FLOAT_EQ(gm_rdf(player(1) + PR::Shield), 10.0f);

    for (int f = 4; f < 160; f++) {
        auto t = frame();
        ASSERT_EQ(lines("release").size(), 0u) << "frame " << f;
        ASSERT_EQ(t.size(), f % 2 == 0 ? 4u : 3u) << "frame " << f;
    }
    // Frame 160, skipped for drawing: the last fragment explodes where it stands and the object goes. Its
    // smoke takes draws 176 and 177 (two on each even frame from 4 on), 0.7265625 and 0.2421875.
    gm_wr16(me + me::DrawThisFrame, 0);
    EXPECT_EQ(frame(), (std::vector<std::string>{"anim 2", "particle -688 112 0.226562 -0.257812 1 1 1 4 0 12 10 0",
                                                 "obstacle -690 110 -682 118 -1", "burst -690 110 -683 117",
                                                 "sparks 1 150 -690 110 -683 117 0", "sound 32 0", "release 0"}));
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::Players, 0) + PR::EnemiesDestroyed), 0);
}

TEST_F(DeathFragmentTest, ShipOneMeetsTheFragmentsWithItsOwnHitBoxAndEachAnimatesItsOwnCells) {
    // All six fly at 1 degree showing entry 1 of set 1 (image 3, 16 x 16): in the first frame each box
    // is (115, 111)-(131, 127). Ship 0 is far away; ship 1 at (100, 100) with the hit box (20, 5)-(30, 15)
    // covers (120..130, 105..115), which ship 0's box (0, 0)-(10, 10) from there would miss.
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wrf(player(1) + PR::ShipX, 100.0f);
    gm_wrf(player(1) + PR::ShipY, 100.0f);
    gm_wr32(weapons(1) + WR::HitBoxLeft, 20);
    gm_wr32(weapons(1) + WR::HitBoxTop, 5);
    gm_wr32(weapons(1) + WR::HitBoxRight, 30);
    gm_wr32(weapons(1) + WR::HitBoxBottom, 15);
    gm_wr32(o + OR::FragmentSet, 2);   // set 1: two entries, so that the draws 0.75 pick entry 1
    rnd = {0, 0.75f, 0, 0.75f, 0, 0.75f, 0, 0.75f, 0, 0.75f, 0, 0.75f};
    gi_trace_form1(f1::g_004C5EE0, "obstacle", "vvLLL.");
    // The animation step reads the set, then the entry and the counter: "set entry counter".
    std::vector<std::string> anims;
    gi_trace_form1(f1::g_004B5520, "anim", "L..", [&](guest_cpu*, const std::vector<uint32_t>& a) {
        anims.push_back(std::to_string(gm_rdi32(a[1])) + " " + sct::optional_text(a[2]) + " " +
                        sct::optional_text(a[3]));
        return 0u;
    });
    gm_wrf(o + 0xB4u + 4u, 3.0f);   // fragment 1's counter cell, left from an earlier burst
    gm_wrf(me + me::MotionFactor, 2.0f);   // gravity: 1 x 1 x 2 x 0.5 = 1 pixel down in the first frame
    frame();
    ASSERT_GE(trace.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 7, trace.begin() + 10),
              (std::vector<std::string>{"draw 3 115 111 0", "obstacle 115 111 131 127 -1", "burst 115 111 130 126"}));
    EXPECT_EQ(lines("burst").size(), 6u);
    EXPECT_FLOAT_EQ(gm_rdf(player(1) + PR::Shield), 8.5f) << "six fragments, 0.25 each";
    EXPECT_FLOAT_EQ(gm_rdf(player(0) + PR::Shield), 10.0f);
    // At the start each counter is the start marker 9999; in flight fragment 1's own cell.
    ASSERT_EQ(anims.size(), 12u);
    EXPECT_EQ(anims[0], "1 1 9999");
    EXPECT_EQ(anims[6], "1 1 3");
}

TEST_F(DeathFragmentTest, FragmentSetPastSpriteSetsFreesAtOnce) {
    gm_wr32(o + OR::FragmentSet, 10);
    EXPECT_EQ(frame(), (std::vector<std::string>{"release 0"}));
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_EQ(kit_log_count("g_004B5850 SpriteSets (fragments)"), 1) << kit_log_text();
    EXPECT_EQ(gm_rd16(part_at(0, 0) + rec::ObjectPartRecord::Visible), 0);
}

TEST_F(DeathFragmentTest, FreePyrocoreParticlesStopFragmentsAndEntriesSpanTheSet) {
    // Set 2 holds three images now; the entry draws 0.9, 0.4 and 0 pick its last, middle and first.
    sprite_sets({{1}, {2, 3}, {4, 5, 6}});
    // Their sources stand at (2, 3)-(10, 11): the fragment's box is moved by the source corner.
    for (int i = 4; i <= 6; i++) {
        solid_image(i, 8, 8);
        def(i, 2, 3, 10, 11, false);
    }
    uint32_t sn = gm_rd32(me + me::SinTable);
    gm_wrf(sn + 4 * 10, 20.0f);   // angle 10: straight down, 100 in the first frame
    gm_wrf(sn + 4 * 11, 30.0f);   // angle 11: 150
    gm_wrf(sn + 4 * 12, 100.0f);  // angle 12: 500, below the field
    // Fragment A at angle 1 at (118, 107), its box (120, 110)-(128, 118); B at 10 at (113, 207), its box
    // (115, 210)-(123, 218); C at 11 at (113, 257), its box (115, 260)-(123, 268); the other three at 12
    // fall off at once.
    rnd = {0, 0.9f, 9.0f / 359, 0.4f, 10.0f / 359, 0, 11.0f / 359, 0, 11.0f / 359, 0, 11.0f / 359, 0};
    // An odd hit box, 27 x 15: the fragments start from (100 + 27 \ 2, 100 + 15 \ 2).
    gm_wr32(o + OR::HitWidth, 27);
    gm_wr32(o + OR::HitHeight, 15);
    gi_trace_form1(f1::g_004C5EE0, "obstacle", "vvLLL.");
    uint32_t pods = gi_declared_array("me", me, me::PyrocoreParticles);
    using PP = rec::PyrocoreParticleRecord;
    struct pod { int32_t type, x, y; } pods_at[4] = {
        {7, 100, 200},    // over B, but in use: no contact
        {-1, 123, 200},   // free, its left edge on B's right edge: no contact
        {-1, 100, 250},   // free and over C: C explodes
        {-1, 100, 100},   // free and over A, but past the slots the fragments test
    };
    for (uint32_t j = 0; j < 4; j++) {
        gm_wr32(pods + PP::SIZE * j + PP::ParticleType, (uint32_t)pods_at[j].type);
        gm_wr32(pods + PP::SIZE * j + PP::X, (uint32_t)pods_at[j].x);
        gm_wr32(pods + PP::SIZE * j + PP::Y, (uint32_t)pods_at[j].y);
    }
    std::vector<std::string> want(6, "anim 2");
    for (const char* l : {"anim 2", "draw 6 118 107 0", "obstacle 120 110 128 118 -1",
                          "anim 2", "draw 5 113 207 0", "obstacle 115 210 123 218 -1",
                          "anim 2", "draw 4 113 257 0", "obstacle 115 260 123 268 -1", "burst 113 257 120 264",
                          "sparks 1 150 113 257 120 264 0", "sound 32 0"})
        want.push_back(l);
    EXPECT_EQ(frame(), want);
    EXPECT_NE(gm_rd16(o + OR::InUse), 0);
}

TEST_F(DeathFragmentTest, AFragmentWhoseImageIsLostInFlightStopsAndKeepsItsCounter) {
    // Set 2's entry 1 names an image past SpriteDefs. All six fly at 1 degree showing entry 0; before
    // frame 2 fragment 2 is given an entry the set does not hold, or entry 1, and a counter of its own.
    // It is not drawn, its angle is 0 (so it is gone from then on), and its counter stays as it was.
    struct lost { float entry; const char* what; };
    for (lost c : {lost{7.0f, "entry past the set"}, lost{1.0f, "image past SpriteDefs"}}) {
        SetUp();
        sprite_sets({{1}, {2, 3}, {4, 40}});
        gi_trace_form1(f1::g_004C5EE0, "obstacle", "vvLLL.");
        rnd = std::deque<float>(12, 0);
        frame();
        ASSERT_EQ(lines("draw").size(), 6u) << c.what;
        gm_wrf(o + 0x9Cu + 8u, c.entry);   // fragment 2's entry cell
        gm_wrf(o + 0xB4u + 8u, 3.0f);      // its counter cell
        frame();
        EXPECT_EQ(lines("draw").size(), 5u) << c.what;
        EXPECT_EQ(gm_rdf(o + OR::Vars + 8u), 0.0f) << c.what;
        EXPECT_EQ(gm_rdf(o + 0xB4u + 8u), 3.0f) << c.what;
        EXPECT_EQ(gm_rdf(o + OR::Vars + 4u), 1.0f) << c.what << ": fragment 1 flies on";
    }
}

TEST_F(DeathFragmentTest, BurstWithEveryFragmentGoneIsReleasedAtOnce) {
    // All six at 91 degrees fall below the field in the first frame: nothing is left to wait for.
    rnd = std::deque<float>(12, 0);
    for (int k = 0; k < 6; k++) rnd[2 * k] = 90.0f / 359;
    std::vector<std::string> want(6, "anim 2");
    want.push_back("release 0");
    EXPECT_EQ(frame(), want);
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0);
}

}  // namespace
