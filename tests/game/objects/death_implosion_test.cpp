// The implosion, run through the object update frame by frame: the box over
// all parts measured on the first frame, the corner lines growing with the
// frame count, the turning square and the centre sparks from frame 21, the
// stretched blasts and the release on frame 50, and a box of no height.
#include <cstdio>
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using obk::part;

class DeathImplosionTest : public obk::ObjectTest {
public:
    std::vector<std::string> f_;
    void SetUp() override {
        ObjectTest::SetUp();
        static DeathImplosionTest* self;
        self = this;
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(self->object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
        gi_trace_form1(f1::g_00535B70, "line", "FFFFFFFFFFFFFI");
        gi_lit_r4(0x4016D0u, 1.0f);   // over the ratio: the lines' vertical step
        gi_lit_r8(0x401390u, 0.5);    // corner line step
        gi_lit_r4(0x401748u, 2.0f);   // square radius step
    }
    uint32_t imploding(const std::vector<part>& ps) {
        uint32_t o = put(0, 100, 100, 16, 16, ps);
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, 6);
        gm_wr32(o + OR::StateTimer, 0);
        return o;
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
};

TEST_F(DeathImplosionTest, LinesSquareAndStretchedBlasts) {
    part shown, hidden;
    hidden.ox = 30; hidden.oy = 10; hidden.visible = false;
    uint32_t o = imploding({shown, hidden});
    // t 0: the box over both parts, (100, 100) 45 x 25; the lines start as points.
    const std::string green = " 0 1 0 1 0.3 1 0.3 0 0";
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 100 100 0", "line 100 125 100 125 5" + green,
                                                 "line 145 125 145 125 5" + green, "line 100 100 100 100 5" + green,
                                                 "line 145 100 145 100 5" + green}));
    EXPECT_EQ(gm_rdf(o + OR::Vars + 8), 45.0f);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 12), 25.0f);
    // t 2: they grow by t x ratio x 0.5 across and t x (1 / ratio) x 0.5 up or down.
    frame();
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 100 100 0", "line 100 125 101.8 124.444 5" + green,
                                                 "line 145 125 143.2 124.444 5" + green,
                                                 "line 100 100 101.8 100.556 5" + green,
                                                 "line 145 100 143.2 100.556 5" + green}));
    for (int t = 3; t < 20; t++) frame();
    gm_wr16(me + me::DrawThisFrame, 0);   // the band double is handed every band; the parts go undrawn
    EXPECT_EQ(frame().size(), 4u) << "t 20: no square yet";
    // t 21: sparks at the centre (122, 112), then the square from 210 degrees with factor 29.
    f_ = frame();
    ASSERT_EQ(f_.size(), 4u + 1 + 4 * 5);
    EXPECT_EQ(f_[4], "sparks 1 10 122 112 122 112 0");
    EXPECT_EQ(std::vector<std::string>(f_.begin() + 5, f_.begin() + 10),
              (std::vector<std::string>{"sin 210", "cos 210", "sin 300", "cos 300",
                                        "line 93 61.7705 71.7705 141 10 0.5 1 0.5 1 0.5 1 0.5 1 0"}));
    EXPECT_EQ(f_[24], "line 172.229 83 93 61.7705 10 0.5 1 0.5 1 0.5 1 0.5 1 0");
    for (int t = 22; t < 50; t++) frame();
    EXPECT_NE(gm_rd16(o + OR::InUse), 0);
    // t 50: the visible part blows up over its solid rows stretched by 50 above and below.
    EXPECT_EQ(frame(), (std::vector<std::string>{"sparks 1 150 104 54 111 161 0", "burst 100 50 115 165",
                                                 "sound 31 0", "release 0"}));
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::EnemiesDestroyed), 1);
}

TEST_F(DeathImplosionTest, BoxOfNoHeightRunsToItsRelease) {
    // A one-row solid box has no ratio: the corner lines are left out, the square and the blast stay.
    // The object stands at (100, 70), so that its x and y differ; a hidden part offset 30 to the right on the
    // same row widens the box to 45.
    solid_image(1, 16, 1);
    part hidden; hidden.ox = 30; hidden.visible = false;
    uint32_t o = imploding({part{}, hidden});
    gm_wrf(o + OR::Y, 70.0f);
    for (int t = 0; t < 50; t++) frame();
    EXPECT_EQ(gm_rdf(o + OR::Vars + 8), 45.0f);
    EXPECT_EQ(gm_rdf(o + OR::Vars + 12), 0.0f);
    EXPECT_EQ(lines("line").size(), 4u) << "only the square of t 49";
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 100 70 0", "sparks 1 150 104 24 111 116 0",
                                                 "burst 100 20 115 120", "sound 31 0", "release 0"}));
}

}  // namespace
