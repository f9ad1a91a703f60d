// The delayed explosion, run through the object update frame by frame: the
// parts drawn as they were, the flashes scheduled over large solid boxes on
// the first frame with their random points, the guns released, the blast of
// every visible part on frame 40 and the release.
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using obk::part;

class DeathDelayedTest : public obk::ObjectTest {
public:
    void SetUp() override {
        ObjectTest::SetUp();
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
        gi_lit_r8(0x401890u, 1.0);     // debris point offset
        gi_lit_r4(0x401748u, 20.0f);   // main flash offset
        gi_lit_r4(0x401410u, 10.0f);   // second particle's kind parameter scale
        // Set 2: images 4 (a solid box 30 pixels wide, 31 high), 5 (64 x 66, solid from row 2: a box of
        // 63 x 63 whose top differs from its left) and 6 (300 x 200).
        sprite_sets({{1}, {2, 3}, {4, 5, 6}});
        solid_image(4, 31, 32);
        solid_image(5, 64, 66);
        const uint32_t d5 = gk_elem(defs, 5);
        gm_wr32(d5 + rec::SpriteDefRecord::OutlineTop, 2);
        for (uint32_t k = 0; k < 2; k++) {
            gm_wr32(kit_sa_data(gm_rd32(d5 + rec::SpriteDefRecord::OutlineRowStart)) + 4u * k, (uint32_t)-1);
            gm_wr32(kit_sa_data(gm_rd32(d5 + rec::SpriteDefRecord::OutlineRowEnd)) + 4u * k, (uint32_t)-1);
        }
        solid_image(6, 300, 200);
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
};

TEST_F(DeathDelayedTest, FlashesOnTheFirstFrameBlastOnTheFortieth) {
    part small, mid, big, hidden;
    small.set = mid.set = big.set = hidden.set = 2;
    mid.entry = 1; mid.ox = 40; mid.blast = 2000;
    big.entry = 2; big.ox = 200;
    hidden.entry = 1; hidden.visible = false;
    uint32_t o = put(0, 100, 50, 16, 16, {small, mid, big, hidden});
    gm_wr16(o + OR::Dying, 0xFFFF);
    gm_wr32(o + OR::DeathMode, 2);
    gm_wr32(o + OR::StateTimer, 0);
    gm_wr16(pool_a + rec::PoolARecord::Active, 0xFFFF);
    gm_wr32(me + me::PoolAHighestUsed, 0);
    gm_wr32(me + me::HitTally, 0);
    rnd = {0.5f, 0.25f, 0.75f};

    // Frame 1: no flashes for the box only 30 wide (both sides must be over 30), two points for the 63 x 63
    // box of image 5 (the first from Rnd 0.5, 0.25, 0.75: x CLng(16.5) = 16, y CLng(8.25) = 8, kind
    // parameter CLng(7.5) = 8), four for 300 x 200, none for the hidden part; then the object's gun goes.
    // Past the three queued values Rnd gives the kit's sequence from its fourth value: 0.6328125,
    // 0.4453125, 0.9609375, ...; each point at X + OffsetX + CLng(Rnd * (w - 30)) + OutlineLeft + 1,
    // Y + CLng(Rnd * (h - 30)) + OutlineTop + 1, with w - 30 = h - 30 = 33 (image 5) or 269 by 169
    // (300 x 200), its main flash 20 up and left, its kind parameter CLng(Rnd * 10).
    std::vector<std::string> want = {"draw 4 100 50 0", "draw 5 140 50 0"};
    struct point { int x, y, q; };
    auto flashes = [&want](std::initializer_list<point> ps) {
        char b[96];
        for (const point& p : ps) {
            snprintf(b, sizeof b, "particle %d %d 0 0 1 1 1 40 40 5 1 0", p.x - 20, p.y - 20);
            want.push_back(b);
            snprintf(b, sizeof b, "particle %d %d 0 0 1 1 1 0 10 30 4 %d", p.x, p.y, p.q);
            want.push_back(b);
            snprintf(b, sizeof b, "particle %d %d 0 0 1 1 1 0 0 25 2 5", p.x, p.y);
            want.push_back(b);
        }
    };
    // 140 + CLng(20.88) + 1, 50 + CLng(14.70) + 2 + 1, CLng(9.61).
    flashes({{157, 61, 8}, {162, 68, 10}});
    want.push_back("draw 6 300 50 0");
    // CLng(48.34), CLng(122.79), CLng(2.42); CLng(153.41), CLng(3.96), CLng(8.05); CLng(102.98), CLng(52.81),
    // CLng(8.67); CLng(14.71), CLng(106.95), CLng(4.45).
    flashes({{349, 174, 2}, {454, 55, 8}, {404, 104, 9}, {316, 158, 4}});
    want.push_back("unmount 0");
    EXPECT_EQ(frame(), want);
    EXPECT_EQ(rnd_calls, 18);
    const std::vector<std::string> drawn = {"draw 4 100 50 0", "draw 5 140 50 0", "draw 6 300 50 0"};
    for (int k = 2; k < 40; k++) EXPECT_EQ(frame(), drawn) << "frame " << k;
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 39);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 0);
    // Frame 40, skipped for drawing: the blasts over the whole width and the solid rows, then the release.
    gm_wr16(me + me::DrawThisFrame, 0);
    EXPECT_EQ(frame(), (std::vector<std::string>{
                           "sparks 1 150 104 54 127 77 0", "burst 100 50 131 81", "sound 31 0",
                           "sparks 1 150 144 56 200 111 0", "burst 140 52 204 115", "sound 32 0",
                           "sparks 1 150 304 54 596 245 0", "burst 300 50 600 249", "sound 31 0", "release 0"}));
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::EnemiesDestroyed), 3);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 7) << "1 + (2000 \\ 500 + 1) + 1";
    EXPECT_EQ(rnd_calls, 18);
}

TEST_F(DeathDelayedTest, FlashPointsStepUpAtEachTwoHundredOfTheImagesSides) {
    // One point, then one more for every whole 200 of TexWidth + TexHeight.
    const struct { int32_t w, h; size_t points; } rows[] = {
        {100, 99, 2}, {100, 100, 3}, {200, 199, 3}, {200, 200, 4},
    };
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        solid_image(6, r.w, r.h);
        part p; p.set = 2; p.entry = 2;
        uint32_t o = put(0, 100, 50, 16, 16, {p});
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, 2);
        gm_wr32(o + OR::StateTimer, 0);
        frame();
        EXPECT_EQ(lines("particle").size(), 3 * r.points) << r.w << " + " << r.h;
    }
}

TEST_F(DeathDelayedTest, ATurnedQuadIsPlacedWithItsFarEdgesRounded) {
    // Set 1 draws quads; its image 2 is 24 x 12. The part stands at (12.5, 3.5), turned.
    solid_image(2, 24, 12, true);
    uint32_t ss = kit_sa_data(gm_rd32(gd::SpriteSets));
    gm_wr16(ss + 24 + rec::SpriteSetRecord::DrawAsQuad, 0xFFFF);
    part turned; turned.set = 1; turned.ox = 10;
    uint32_t o = put(0, 2.5f, 3.5f, 16, 16, {turned});
    gm_wr16(o + OR::Dying, 0xFFFF);
    gm_wr32(o + OR::DeathMode, 2);
    gm_wr32(o + OR::StateTimer, 5);
    gm_wrf(part_at(0, 0) + OP::Angle, 30.4f);
    EXPECT_EQ(lines("rotated").size(), 0u);
    frame();
    EXPECT_EQ(lines("rotated").size(), 1u);
    const uint32_t R = me + me::SrcRect;
    EXPECT_EQ(gm_rdi32(R), 12) << "CLng(12.5)";
    EXPECT_EQ(gm_rdi32(R + 4), 4) << "CLng(3.5)";
    EXPECT_EQ(gm_rdi32(R + 8), 36) << "CLng(12.5 + 24)";
    EXPECT_EQ(gm_rdi32(R + 12), 16) << "CLng(3.5 + 12)";
}

}  // namespace
