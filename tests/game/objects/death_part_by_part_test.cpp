// The frozen and part-by-part death sequences, run through the object update
// frame by frame: the guns released, the parts blown up last first every 10
// frames with their sparks, debris, three particles for the part below, the
// kill count, tally and sound, and the release; the frozen drawing.
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using obk::part;

class DeathPartsTest : public obk::ObjectTest {
public:
    void SetUp() override {
        ObjectTest::SetUp();
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
    }
    uint32_t dying(int k, float x, float y, const std::vector<part>& ps, int32_t mode) {
        uint32_t o = put(k, x, y, 16, 16, ps);
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, (uint32_t)mode);
        gm_wr32(o + OR::StateTimer, 0);
        return o;
    }
    void gun(int k, bool active, int32_t owner) {
        uint32_t g = pool_a + 120u * (uint32_t)k;
        gm_wr16(g + rec::PoolARecord::Active, active ? 0xFFFF : 0);
        gm_wr32(g + rec::PoolARecord::OwnerObject, (uint32_t)owner);
        if (k > gm_rdi32(me + me::PoolAHighestUsed)) gm_wr32(me + me::PoolAHighestUsed, (uint32_t)k);
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
    int32_t kills() const { return gm_rdi32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::EnemiesDestroyed); }
};

TEST_F(DeathPartsTest, PartByPartBlowsTheVisiblePartsLastFirstEveryTenFrames) {
    part p0, p1, hidden, p3;
    p1.ox = 20; p1.blast = 1499;
    hidden.ox = 40; hidden.visible = false;
    p3.ox = 60; p3.blast = 1500;
    // The fourth part (index 3) shows entry 0 of set 2 (image 1 like the others): the debris takes its set, 2, as its size,
    // its entry, 0, and its counter, 3, as two of its colours.
    sprite_sets({{1}, {2, 3}, {1}});
    p3.set = 2;
    uint32_t o = dying(0, 100, 50, {p0, p1, hidden, p3}, 7);
    gm_wr32(part_at(0, 3) + OP::AnimCounter, 3);
    gun(0, true, 0);
    gun(1, true, 1);
    gun(2, false, 0);
    gun(3, true, 0);
    gm_wr32(me + me::HitTally, 0);

    // Frame 1: the guns of object 0 go, the last part blows up (large: element 2), the hidden part is
    // skipped, and the next visible part below gets three particles of its own size.
    const std::string next = "particle 120 50 0 0 0 0 1 16 0 30 0 16";
    EXPECT_EQ(frame(), (std::vector<std::string>{
                           "unmount 0", "unmount 3", "draw 1 160 50 0", "sparks 1 150 164 54 172 61 0",
                           "particle 160 50 0.2 -0.1 0 0 3 2 0 100 12 6", "sound 32 0", "draw 1 120 50 0", next,
                           next, next, "draw 1 100 50 0"}));
    EXPECT_EQ(gm_rd16(part_at(0, 3) + OP::Visible), 0);
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 10);
    EXPECT_EQ(kills(), 1);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 4);
    for (int f = 2; f <= 10; f++)
        EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 120 50 0", "draw 1 100 50 0"})) << "frame " << f;
    // Frame 11: part #1 (1499: element 1, 3 to the tally); the hidden part between added no delay.
    const std::string next0 = "particle 100 50 0 0 0 0 1 16 0 30 0 16";
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 120 50 0", "sparks 1 150 124 54 132 61 0",
                                                 "particle 120 50 0.2 -0.1 0 0 0 0 0 100 12 6", "sound 31 0",
                                                 "draw 1 100 50 0", next0, next0, next0}));
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 7);
    for (int f = 12; f <= 20; f++) frame();
    // Frame 21: the last part, with nothing below it; frame 22 finds none left and releases the object.
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 100 50 0", "sparks 1 150 104 54 112 61 0",
                                                 "particle 100 50 0.2 -0.1 0 0 0 0 0 100 12 6", "sound 31 0"}));
    EXPECT_NE(gm_rd16(o + OR::InUse), 0);
    EXPECT_EQ(frame(), (std::vector<std::string>{"release 0"}));
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0);
    EXPECT_EQ(kills(), 3);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 8);
}

TEST_F(DeathPartsTest, PartByPartOnSkippedFramesAndUnderTheBeam) {
    // A timer of 2 at the start leaves the guns and puts the first blow-up in frame 2; a skipped frame draws nothing but
    // blows up on time; player 0's beam in a one-player game keeps the tally; player 0 is credited.
    // The parts' image is 18 x 24 at (2, 3), its solid rows from 1 down: the sparks, the debris size
    // ((18 + 24) / 2 - 10) and the particles below (width 18, height 24) each read their own edge.
    part p0, p1; p1.ox = 20; p1.blast = -500;
    uint32_t d = def(1, 2, 3, 20, 27, false);
    using SD = rec::SpriteDefRecord;
    gm_wr32(d + SD::OutlineTop, 1);
    gm_wr32(d + SD::OutlineBottom, 23);
    uint32_t o = dying(1, 0, 0, {p0, p1}, 7);
    gm_wr32(o + OR::StateTimer, 2);
    gun(0, true, 1);
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr16(gk_fixed_elem(me + me::BeamStates, 0) + rec::BeamStateRecord::BeamFiring, 0xFFFF);
    gm_wr32(me + me::HitTally, 5);
    EXPECT_TRUE(frame().empty()) << "frame 1: the timer drops to 1";
    EXPECT_EQ(frame(), (std::vector<std::string>{"sparks 1 150 26 5 36 19 0",
                                                 "particle 20 0 0.2 -0.1 0 0 0 0 0 100 12 11", "sound 31 0",
                                                 "particle 0 0 0 0 0 0 1 24 0 30 0 18",
                                                 "particle 0 0 0 0 0 0 1 24 0 30 0 18",
                                                 "particle 0 0 0 0 0 0 1 24 0 30 0 18"}))
        << "no unmount: the timer was not 0 at the start";
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 5);
    EXPECT_EQ(kills(), 1);
    // In a two-player game the tally counts whatever the beam does: -500 \ 500 + 1 = 0.
    gm_wr32(gd::LastPlayerIndex, 1);
    for (int f = 3; f <= 12; f++) frame();
    EXPECT_EQ(gm_rd16(part_at(1, 0) + OP::Visible), 0);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 6);
    EXPECT_EQ(frame(), (std::vector<std::string>{"release 1"}));
}

TEST_F(DeathPartsTest, PartByPartCountsAPartWhoseImageDoesNotResolve) {
    // The last part shows set 1, whose image lies past SpriteDefs: it is neither drawn nor sparks nor leaves
    // debris, but its blow-up counts like any other's: the kill, the tally, the sound. The part below gets
    // its three particles from its own image.
    sprite_sets({{1}, {40}});
    part p0, lost;
    lost.ox = 20; lost.set = 1; lost.blast = 1500;
    uint32_t o = dying(0, 100, 50, {p0, lost}, 7);
    gm_wr32(me + me::HitTally, 0);
    const std::string next = "particle 100 50 0 0 0 0 1 16 0 30 0 16";
    EXPECT_EQ(frame(), (std::vector<std::string>{"sound 32 0", "draw 1 100 50 0", next, next, next}));
    EXPECT_EQ(gm_rd16(part_at(0, 1) + OP::Visible), 0);
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 10);
    EXPECT_EQ(kills(), 1);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 4);
}

TEST_F(DeathPartsTest, FrozenDrawsThePartsWhereTheyStandAndNeverEnds) {
    // Set 1 draws quads: an unrotated part is coloured and drawn through the blit call with the flag True,
    // a turned one through the rotated quad; set 0 blits. Positions round halves to even.
    // Set 2 names an image past SpriteDefs: its part is not drawn. The blitted part is the last one.
    sprite_sets({{1}, {2, 3}, {40}});
    uint32_t ss = kit_sa_data(gm_rd32(gd::SpriteSets));
    gm_wr16(ss + 24 + rec::SpriteSetRecord::DrawAsQuad, 0xFFFF);
    part flat, turned, blit, hidden, lost;
    flat.set = 1; turned.set = 1; turned.entry = 1; turned.ox = 10;
    blit.ox = 1; hidden.visible = false; lost.set = 2;
    uint32_t o = dying(0, 2.5f, 3.5f, {flat, turned, hidden, lost, blit}, 0);
    gm_wrf(part_at(0, 1) + OP::Angle, 30.4f);
    gm_wrf(part_at(0, 0) + OP::Tint, 0.5f);
    for (int f = 0; f < 3; f++)
        EXPECT_EQ(frame(), (std::vector<std::string>{"colour 2 0.5 0 0 0", "draw 2 2 4 -1", "rotated 3 0 0 0 0 30",
                                                     "quad 3 0", "draw 1 4 4 0"}));
    EXPECT_EQ(gm_rd32(me + me::SrcRect), 12u) << "the rotated quad's rectangle at CLng(12.5)";
    gm_wr16(me + me::DrawThisFrame, 0);
    EXPECT_TRUE(frame().empty());
    EXPECT_NE(gm_rd16(o + OR::InUse), 0);
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 0);
}

}  // namespace

namespace {

// Two objects blowing up in one pass share the update's scratch cells: the
// first one's debris leaves its Single speed where the second one's spark
// group goes, so each group must be written whole (both in group 1).
TEST_F(DeathPartsTest, TwoObjectsBlowingUpInOnePassEachSparkInGroupOne) {
    part p0, p1;
    p1.blast = 1500;
    dying(0, 100, 50, {p0}, 7);
    dying(1, 300, 70, {p1}, 7);
    gm_wr32(me + me::HitTally, 0);
    EXPECT_EQ(frame(), (std::vector<std::string>{
                           "draw 1 100 50 0", "sparks 1 150 104 54 112 61 0",
                           "particle 100 50 0.2 -0.1 0 0 0 0 0 100 12 6", "sound 31 0",
                           "draw 1 300 70 0", "sparks 1 150 304 74 312 81 0",
                           "particle 300 70 0.2 -0.1 0 0 0 0 0 100 12 6", "sound 32 0"}));
    EXPECT_EQ(kills(), 2);
}

}  // namespace
