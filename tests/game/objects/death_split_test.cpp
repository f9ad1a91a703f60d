// The split in two, run through the object update frame by frame: the set-up
// of the first frame (guns, box, flash), the halves drawn 2c pixels apart with
// the band between and the shared source rectangle whole after every run, the
// blast and release on frame 30.
#include <algorithm>
#include <cstdio>
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using SD = rec::SpriteDefRecord;
using RC = rec::RectRecord;
using obk::part;

class DeathSplitTest : public obk::ObjectTest {
public:
    void SetUp() override {
        ObjectTest::SetUp();
        static DeathSplitTest* self;
        self = this;
        gi_import("__vbaCopyBytes");
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(self->object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
        // Each drawing names the rows of the image's source rectangle it was given.
        gi_trace_form1(f1::g_004D1190, "draw", "LvvI", [](guest_cpu*, const std::vector<uint32_t>& a) {
            const uint32_t d = gk_elem(self->defs, gm_rdi32(a[1]));
            char b[64];
            snprintf(b, sizeof b, "rows %d..%d", gm_rdi32(d + SD::SrcRect + RC::Top),
                     gm_rdi32(d + SD::SrcRect + RC::Bottom));
            gi_trace().push_back(b);
            return 0u;
        });
        gi_trace_form1(f1::g_00506270, "band", "Lffff");
        sprite_sets({{1}, {2, 3}, {4}, {7}});
        solid_image(7, 16, 33);
        gm_wr32(me + me::QuadFullScreen, 9);
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
    bool whole() const {
        const uint32_t d = gk_elem(defs, 7) + SD::SrcRect;
        return gm_rdi32(d + RC::Left) == 0 && gm_rdi32(d + RC::Top) == 0 && gm_rdi32(d + RC::Right) == 16 &&
               gm_rdi32(d + RC::Bottom) == 33;
    }
};

TEST_F(DeathSplitTest, HalvesPartBandBetweenBlastOnThirtieth) {
    part cut, hidden;
    cut.set = 3; cut.blast = 2000;
    hidden.ox = -20; hidden.oy = -5; hidden.visible = false;
    // The hidden part's image (set 0) is solid from column 2 and row 1: the box's left and top each take
    // their own edge. Its right edge (80 + 24) lies past the cut part's left (100), so the left test
    // must take the left edge, not the right.
    gm_wr32(gk_elem(defs, 1) + SD::OutlineLeft, 2);
    gm_wr32(gk_elem(defs, 1) + SD::OutlineTop, 1);
    gm_wr32(gk_elem(defs, 1) + SD::OutlineRight, 24);
    uint32_t o = put(0, 100, 50, 16, 16, {cut, hidden});
    gm_wr16(o + OR::Dying, 0xFFFF);
    gm_wr32(o + OR::DeathMode, 1);
    gm_wr32(o + OR::StateTimer, 0);
    gm_wrf(o + OR::VelX, 3.0f);
    gm_wr16(pool_a + rec::PoolARecord::Active, 0xFFFF);
    gm_wr32(me + me::PoolAHighestUsed, 0);
    gm_wr32(me + me::HitTally, 0);
    rnd = {0.3125f};
    // Frame 1: the guns go; the flash sits on the box over both parts (the hidden one too): (82, 46)
    // 33 x 36, at (82 + 33 \ 2 - 69 \ 4, 46 + 36 \ 2 - 69 \ 4), size 69 \ 2, kind parameter
    // 0.3125 x 360. The 33-row image is cut at row 16.
    EXPECT_EQ(frame(), (std::vector<std::string>{
                           "unmount 0", "particle 81 47 0 0 1 1 1 34 10 20 13 112.5", "draw 7 100 49 0",
                           "rows 0..16", "draw 7 100 67 0", "rows 16..33", "colour 9 1 1 1 0.9",
                           "band 9 100 65 115 67", "quad 9 -1"}));
    EXPECT_TRUE(whole());
    EXPECT_EQ(gm_rd32(o + OR::VelX), 0u);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 8), 33.0f);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 12), 36.0f);
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 7 100 48 0", "rows 0..16", "draw 7 100 68 0", "rows 16..33",
                                                 "colour 9 1 1 1 0.9", "band 9 100 64 115 68", "quad 9 -1"}));
    for (int k = 3; k < 30; k++) {
        EXPECT_EQ(frame().size(), 7u) << "frame " << k;
        EXPECT_TRUE(whole()) << "frame " << k;
    }
    EXPECT_NE(gm_rd16(o + OR::InUse), 0);
    // Frame 30, skipped for drawing: the blast over both halves as last drawn, then the release.
    gm_wr16(me + me::DrawThisFrame, 0);
    EXPECT_EQ(frame(), (std::vector<std::string>{"sparks 1 150 104 24 111 108 0", "burst 100 20 115 112",
                                                 "sound 32 0", "release 0"}));
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 5);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::EnemiesDestroyed), 1);
    EXPECT_EQ(rnd_calls, 1);
}

}  // namespace

namespace {

// A part past the end of the part array (LastPart one beyond it) and a visible
// part whose entry names no image are left out of the box, the halves and the
// blast: the box covers the cut part alone, which lies right of and below the
// object's own place, so a stray point at that place would widen it.
TEST_F(DeathSplitTest, PartsPastTheArrayAndPartsWithoutAnImageAreLeftOut) {
    sprite_sets({{1}, {2, 3}, {4}, {7}, {-1}});
    part cut, blank;
    cut.set = 3; cut.ox = 6; cut.oy = 4; cut.blast = 2000;
    blank.set = 4; blank.ox = -30; blank.oy = -20; blank.blast = 3000;
    uint32_t o = put(0, 100, 50, 16, 16, {cut, blank});
    gm_wr32(o + OR::LastPart, 2);
    gm_wr16(o + OR::Dying, 0xFFFF);
    gm_wr32(o + OR::DeathMode, 1);
    gm_wr32(o + OR::StateTimer, 0);
    gm_wr16(pool_a + rec::PoolARecord::Active, 0xFFFF);
    gm_wr32(me + me::PoolAHighestUsed, 0);
    gm_wr32(me + me::HitTally, 0);
    rnd = {0.3125f};
    // The box (106, 54) 15 x 32: the flash at (106 + 15 \ 2 - 47 \ 4, 54 + 32 \ 2 - 47 \ 4), size 47 \ 2.
    EXPECT_EQ(frame(), (std::vector<std::string>{
                           "unmount 0", "particle 102 59 0 0 1 1 1 23 10 20 13 112.5", "draw 7 106 53 0",
                           "rows 0..16", "draw 7 106 71 0", "rows 16..33", "colour 9 1 1 1 0.9",
                           "band 9 106 69 121 71", "quad 9 -1"}));
    EXPECT_TRUE(whole());
    EXPECT_EQ(gm_rdf(o + OR::Vars + 0), 106.0f);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 4), 54.0f);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 8), 15.0f);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 12), 32.0f);
    for (int k = 2; k < 30; k++) EXPECT_EQ(frame().size(), 7u) << "frame " << k;
    gm_wr16(me + me::DrawThisFrame, 0);
    std::vector<std::string> last = frame();
    EXPECT_EQ(std::count_if(last.begin(), last.end(), [](const std::string& l) { return l.rfind("burst", 0) == 0; }),
              1);
    EXPECT_EQ(last.back(), "release 0");
    // Only the cut part bursts, but both visible parts count their blast values (5 and 7).
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 12);
}

}  // namespace
