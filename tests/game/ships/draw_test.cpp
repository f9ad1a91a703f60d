// The ship drawing with recording quad doubles, and the two small
// procedures: the sprite-set animation step and the stop of the continuing
// sounds.
#include "ships_kit.h"

namespace shipt {
namespace {

class DrawTest : public ShipsTest {
public:
    void SetUp() override {
        ShipsTest::SetUp();
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        ship(0, 100.0f, 200.0f);
        ship(1, 400.0f, 300.0f);
        gm_wr32(player(0) + PR::InvulnerableFrames, 10);
    }
    void draw() { gi_run(0x00509110u, {me}); }
    void damage(int p, float shield, float oldest) {
        gm_wrf(player(p) + PR::Shield, shield);
        gm_wrf(hist(p, 0) + PR::Shield, oldest);
    }
};

TEST_F(DrawTest, ShipAndOverlay) {
    draw();
    EXPECT_EQ(trace, (std::vector<std::string>{"quad_rot 12 1 1 1 1 0", "quad_draw 12 0", "quad_colour 12 0 0 0 1",
                                               "quad_draw 12 -1"}));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].l, 124);  // sprite 12's rectangle (24, 12)-(88, 60) moved to the ship
    EXPECT_EQ(placed[0].t, 212);
    EXPECT_EQ(placed[0].r, 188);
    EXPECT_EQ(placed[0].b, 260);
    EXPECT_EQ(gm_rdi32(st + st::ShipDrawPlayer), 1);

    // Overlay: red as the shield falls, green while it recovers, blue at the image's cap charge (163.5
    // here, not the 165 the charging stores) on even frames.
    struct row { float shield, oldest, charge; int32_t clock; const char* colour; };
    const row rows[] = {
        {40, 30, 163.5f, 4, "quad_colour 12 0.6 1 1 1"},
        {40, 30, 163.5f, 5, "quad_colour 12 0.6 1 0 1"},
        {75, 75, 164, 4, "quad_colour 12 0.25 0 0 1"},
        {75, 75, 165, 4, "quad_colour 12 0.25 0 0 1"},
    };
    for (const row& r : rows) {
        SetUp();
        damage(0, r.shield, r.oldest);
        gm_wrf(beam(0) + BS::Charge, r.charge);
        gm_wr32(me + me::StageClock, (uint32_t)r.clock);
        draw();
        EXPECT_EQ(lines("quad_colour").at(0), r.colour);
    }
}

TEST_F(DrawTest, InvulnerabilityGlowBlinks) {
    for (int32_t inv : {10, 8, 0}) {
        SetUp();
        gm_wr32(player(0) + PR::InvulnerableFrames, (uint32_t)inv);
        draw();
        EXPECT_EQ(count("bolt"), 0) << inv;
    }
    for (int32_t inv : {11, 9, 1}) {
        SetUp();
        gm_wr32(player(0) + PR::InvulnerableFrames, (uint32_t)inv);
        draw();
        // Each bolt ends at (80 + 104 r1, 195 + 90 r2): draws 0.3125, 0.8671875 behind the ship,
        // 0.0546875, 0.6328125 in front.
        EXPECT_EQ(trace, (std::vector<std::string>{
                             "quad_colour 3 0.6 1 0.6 0.4", "quad_rect 3 80 195 184 269", "quad_draw 3 -1",
                             "bolt 132 232 112.5 273.047 3 3 5 0.5 0.5 0.5 -1", "quad_rot 12 1 1 1 1 0", "quad_draw 12 0",
                             "quad_colour 12 0 0 0 1", "quad_draw 12 -1", "bolt 132 232 85.6875 251.953 3 3 5 0.5 0.5 0.5 -1",
                             "quad_colour 3 0.6 1 0.6 0.4", "quad_rect 3 84 180 180 284", "quad_draw 3 -1"}))
            << inv;
        ASSERT_EQ(seeds.size(), 2u) << inv;
        EXPECT_EQ(seeds[0].first, 10u);  // Seed omitted
        EXPECT_EQ(rnd_draws, 4);
    }
}

TEST_F(DrawTest, RotatedShipShowsOnlyTheSprite) {
    gm_wr32(player(0) + PR::InvulnerableFrames, 9);
    gm_wr32(player(0) + PR::ShipHeading, 30);
    damage(0, 10, 90);
    gm_wr16(beam(0) + BS::BeamFiring, 0xFFFF);
    draw();
    EXPECT_EQ(trace, (std::vector<std::string>{"quad_rot 12 1 1 1 1 30", "quad_draw 12 0"}));
}

TEST_F(DrawTest, TrailBeamGlowAndHitFlash) {
    // The exit trail: eleven snapshots, older ones fainter.
    gm_wr16(me + me::ShipFlagB78, 0xFFFF);
    draw();
    auto rot = lines("quad_rot");
    ASSERT_EQ(rot.size(), 12u);
    EXPECT_EQ(rot[0], "quad_rot 12 1 1 1 0.0520833 0");  // alpha 0.625 / (12 - k)
    EXPECT_EQ(rot[10], "quad_rot 12 1 1 1 0.3125 0");
    EXPECT_EQ(count("quad_draw 12 0"), 12);

    // A two-player beam: eleven glow quads growing by a pixel, then the flash.
    SetUp();
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(player(1) + PR::DeathCounter, 3);  // not drawn
    gm_wr16(beam(0) + BS::BeamFiring, 0xFFFF);
    draw();
    EXPECT_EQ(count("quad_colour 12 1 1 1 0.1"), 11);
    auto rects = lines("quad_rect");
    ASSERT_EQ(rects.size(), 11u);
    EXPECT_EQ(rects[0], "quad_rect 12 100 200 164 264");
    EXPECT_EQ(rects[10], "quad_rect 12 90 190 174 274");
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 11);
    // The flash between two points of the hit box (60 x 40 from (100, 210)): draws 0.3125, 0.8671875
    // give one end, 0.0546875, 0.6328125 the other.
    const std::vector<std::string> flash = {"bolt 118.75 244.688 103.281 235.312 5 5 20 1 0.6 1 -1"};
    EXPECT_EQ(lines("bolt"), flash);
    EXPECT_EQ(count("quad_rot"), 1);

    // A death counter below 0 (a damaged restart save) is not 0: not drawn either.
    SetUp();
    gm_wr32(player(0) + PR::DeathCounter, (uint32_t)-1);
    draw();
    EXPECT_TRUE(trace.empty());

    // In a one-player game the beam shows only the flash.
    SetUp();
    gm_wr16(beam(0) + BS::BeamFiring, 0xFFFF);
    draw();
    EXPECT_EQ(count("quad_rect"), 0);
    EXPECT_EQ(count("bolt"), 1);

    // Shield lost within the history span: the flash.
    SetUp();
    damage(0, 60, 80);
    draw();
    EXPECT_EQ(lines("bolt"), flash);
}

TEST_F(DrawTest, SmokeCounterIsSharedByBothShips) {
    gm_wr32(gd::LastPlayerIndex, 1);
    damage(0, 20, 20);
    damage(1, 20, 20);
    gm_wr32(st + st::SmokeCounter, 3);
    draw();
    // Ship 0: 10 x 20 / 100 = 2 < 3 smokes and resets; ship 1: 2 < 0 fails and counts.
    EXPECT_EQ(lines("sparks"), (std::vector<std::string>{"sparks 1 4 100 210 160 250 0"}));
    // At (100 + 60 r1 - 4, 210 + 40 r2 - 4), speed (r3 - 0.5, 1.5 - r4): the sequence's first four draws.
    EXPECT_EQ(lines("particle"), (std::vector<std::string>{"particle 114.75 240.688 -0.445312 0.867188 1 1 1 8 0 6 10 0"}));
    EXPECT_EQ(gm_rdi32(st + st::SmokeCounter), 1);

    // One ship by shield and counter (rate 10, half of MaxShield 100 is 50): smoke only below half, and
    // only when 10 x Shield / MaxShield is below the counter, else the counter counts.
    struct smoke { float shield; int32_t counter; bool smokes; int32_t after; };
    for (const smoke& k : {smoke{40, 5, true, 0}, smoke{50, 5, false, 5}, smoke{20, 2, false, 3}, smoke{20, 3, true, 0}}) {
        SCOPED_TRACE(std::to_string(k.shield) + " counter " + std::to_string(k.counter));
        SetUp();
        damage(0, k.shield, k.shield);
        gm_wr32(st + st::SmokeCounter, (uint32_t)k.counter);
        draw();
        EXPECT_EQ(count("sparks"), k.smokes ? 1 : 0);
        EXPECT_EQ(gm_rdi32(st + st::SmokeCounter), k.after);
    }

    // A frame that is not drawn draws nothing and leaves the counter.
    SetUp();
    gm_wr32(st + st::SmokeCounter, 1);
    gm_wr16(me + me::DrawThisFrame, 0);
    trace.clear();
    draw();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(st + st::SmokeCounter), 1);
}

TEST_F(DrawTest, TiltFromASaveOutsideTheTableIsNotDrawn) {
    gm_wr32(player(0) + PR::TiltFrame, 7);
    gm_wr16(me + me::ShipFlagB78, 0xFFFF);
    gm_wr32(hist(0, 4) + PR::ShipAnimFrame, 9);
    draw();
    EXPECT_EQ(count("quad_rot"), 10);  // the trail less the one bad snapshot; not the ship
    EXPECT_EQ(count("quad_colour"), 0);
    EXPECT_EQ(kit_log_count("fora dos limites de ShipSprites"), 2);
    draw();
    EXPECT_EQ(kit_log_count("fora dos limites de ShipSprites"), 2);  // one line per site

    // The corner cells of the table are drawn (sprite 10 + tilt + 5 row); one past a corner is not.
    struct row { int32_t tilt, anim; int sprite; };
    const row rows[] = {{0, 0, 10}, {4, 0, 14}, {0, 4, 30}, {4, 4, 34}, {3, 1, 18},
                        {5, 0, 0},  {-1, 0, 0}, {0, 5, 0},  {0, -1, 0}};
    for (const row& r : rows) {
        SetUp();
        gm_wr32(player(0) + PR::TiltFrame, (uint32_t)r.tilt);
        gm_wr32(player(0) + PR::ShipAnimFrame, (uint32_t)r.anim);
        draw();
        const std::vector<std::string> q = lines("quad_rot");
        if (r.sprite) {
            ASSERT_EQ(q.size(), 1u) << r.tilt << " " << r.anim;
            EXPECT_EQ(q[0].substr(0, q[0].find(' ', 9)), "quad_rot " + std::to_string(r.sprite)) << r.tilt << " " << r.anim;
        } else {
            EXPECT_TRUE(q.empty()) << r.tilt << " " << r.anim;
        }
    }
}

TEST_F(DrawTest, SpriteSetStep) {
    gm_wr32(gd::SpriteSetCount, 0xFFFFFFFFu);
    gi_run(0x00507780u, {me});
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(st + st::SpriteSetLoop), 0);

    uint32_t sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 3);
    gm_wr32(gd::SpriteSetCount, 2);
    gi_run(0x00507780u, {me});
    std::vector<std::string> want;
    for (uint32_t i = 0; i < 3; i++) {
        uint32_t s = kit_sa_data(sets) + rec::SpriteSetRecord::SIZE * i;
        want.push_back("anim_step " + std::to_string(i) + " 16387:" +
                       std::to_string(s + rec::SpriteSetRecord::AnimEntry) + " 16387:" +
                       std::to_string(s + rec::SpriteSetRecord::AnimCounter));
    }
    EXPECT_EQ(trace, want);
    EXPECT_EQ(gm_rdi32(st + st::SpriteSetLoop), 3);
    // The loop variable itself goes by reference.
    ASSERT_FALSE(gi_calls().empty());
    EXPECT_EQ(gi_calls().back().args.at(1), st + st::SpriteSetLoop);
}

TEST_F(DrawTest, StopContinuingSounds) {
    const uint32_t form_slots[] = {me + me::SndFireC, me + me::SndFireB, me + me::SndFireD,
                                   gm_rd32(me + me::SndBeamB), gm_rd32(me + me::SndBeamB) + 4,
                                   me + me::SndWaterSplash, me + me::SndEffectSeq,
                                   gm_rd32(me + me::SndObjectSeries) + 4, gm_rd32(me + me::SndObjectSeries) + 16,
                                   me + me::SndScriptedB};
    for (uint32_t i = 0; i < 10; i++) gm_wr32(form_slots[i], i + 1);
    uint32_t stage = gi_declared_dyn("gd", 0, gd::StageSoundSlots, 2);
    gm_wr32(kit_sa_data(stage), 11);
    gm_wr32(kit_sa_data(stage) + 4, 12);
    struct row { int16_t enabled; int32_t stage_count; int calls; };
    for (const row& r : {row{0, 1, 0}, row{-1, -1, 10}, row{-1, 1, 12}}) {
        trace.clear();
        gm_wr16(gd::SoundEnabled, (uint16_t)r.enabled);
        gm_wr32(gd::StageSoundCount, (uint32_t)r.stage_count);
        gi_run(0x0050C790u, {me});
        std::vector<std::string> want;
        for (int i = 1; i <= r.calls; i++) want.push_back("sound_stop " + std::to_string(i));
        EXPECT_EQ(trace, want);
    }
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 2);
}

}  // namespace
}  // namespace shipt
