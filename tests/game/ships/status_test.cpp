// The status display: the extra-life rule through the image's Variant slots,
// the score roll, the gauge cuts on a recording back buffer, the Pyrocore
// slots through a permuted table and the chain display with its message.
#include <algorithm>
#include "ships_kit.h"
#include "machine/cpu.h"
#include "vbrt/variant.h"

namespace shipt {
namespace {

enum : uint32_t {
    SLOT1_A = 0x51211Eu, SLOT1_B = 0x51213Au, SLOT1_C = 0x51214Cu, SLOT1_D = 0x512168u,
    SLOT2_A = 0x5128F2u, SLOT2_B = 0x51290Au, SLOT2_C = 0x512918u, SLOT2_D = 0x512930u,
};

class StatusTest : public ShipsTest {
public:
    uint32_t bb = 0;
    std::vector<std::string> blits;
    void SetUp() override {
        ShipsTest::SetUp();
        blits.clear();
        gi_import("__vbaBoolVarNull");
        gi_import("__vbaVarMove");
        gi_import("__vbaVarAnd", lit::ExtraLifeAndSlot);
        gi_import("__vbaVarMul", lit::ExtraLifeDoubleSlot);
        gi_lit_r8(0x402668, 25.0);
        gi_lit_r8(0x401870, 10.0);
        gi_lit_bstr(lit::ChainTextBefore, "Chain ");
        gi_lit_bstr(lit::ChainTextBetween, " bonus ");
        gi_lit_jump(lit::PyrocoreSlotsOnePlayer, {SLOT1_C, SLOT1_A, SLOT1_D, SLOT1_B});
        gi_lit_jump(lit::PyrocoreSlotsTwoPlayers, {SLOT2_D, SLOT2_C, SLOT2_B, SLOT2_A});
        for (uint32_t i = 0; i < SPRITE_COUNT; i++) gm_wr32(sprite_def((int)i), 0x1000 + i);
        gm_wr16(sprite_def(6) + rec::SpriteDefRecord::TexWidth, 64);
        const struct { uint32_t field; uint32_t v; } singles[] = {
            {me::HudPanelSprite, 1}, {me::ShieldBarSprite, 2}, {me::ShieldBarBackSprite, 3},
            {me::SpeedBarSprite, 4}, {me::WeaponBarSprite, 5}, {me::ChainLabelSprite, 6}};
        for (auto& s : singles) gm_wr32(me + s.field, s.v);
        array(me::DigitQuads, 10, 27);  // digit d: sprite 27 + d
        array(me::LivesSprites, 10, 30);
        array(me::BeamBarSprites, 2, 7);
        array(me::BeamModeSprites, 2, 9);
        array(me::PickupLevelSprites, 3, 12);
        array(me::HudGlowQuads, 3, 15);
        array(me::ParticleTypeSprites, 4, 18);
        array(me::SlotFrameSprites, 5, 22);
        gi_declared_array("me", me, me::DisplayedScore);
        gi_declared_array("me", me, me::ChainCounter);
        gi_declared_array("me", me, me::ChainBonus);
        uint32_t fs = gi_declared_array("me", me, me::ForceSprites);
        for (uint32_t i = 0; i < 24; i++) gm_wr32(fs + 4 * i, 100 + i);
        var_set_i2(me + me::SessionVariant, 3);
        gm_wr32(me + me::SndExtraLife, 44);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        auto rect = [](uint32_t a) {
            return std::to_string(gm_rdi32(a)) + "," + std::to_string(gm_rdi32(a + 4)) + "," +
                   std::to_string(gm_rdi32(a + 8)) + "," + std::to_string(gm_rdi32(a + 12));
        };
        bb = gi_object("BackBuffer", {gi_method(0x20, "fast", 6, 0, [this, rect](guest_cpu*, const std::vector<uint32_t>& v) {
                                          blits.push_back("fast " + std::to_string((int32_t)v[1]) + " " +
                                                          std::to_string((int32_t)v[2]) + " s" +
                                                          std::to_string(v[3] - 0x1000) + " " + rect(v[4]) + " " +
                                                          std::to_string(v[5]));
                                          return 0u;
                                      }),
                                      gi_method(0x18, "blt", 5, 0, [this, rect](guest_cpu*, const std::vector<uint32_t>& v) {
                                          blits.push_back("blt " + rect(v[1]) + " s" + std::to_string(v[2] - 0x1000) +
                                                          " " + rect(v[3]));
                                          return 0u;
                                      })});
        gm_wr32(me + me::BackBuffer, bb);
        gi_trace_form1(f1::g_005101E0, "message_line", "");
        gi_trace_form1(f1::g_004D1190, "sprite_fast", "LvvI");
        gi_trace_form1(f1::g_005060E0, "place", "Lff");
        gi_trace_form1(f1::g_0050FB90, "post", "S");
        gm_wr32(player(0) + PR::WeaponLevel, 1);
        gm_wrf(player(0) + PR::MaxShield, 100.0f);
        gm_wrf(player(1) + PR::MaxShield, 100.0f);
        gm_wr32(weapons(0) + PW::ShipKind, 1);  // no device indicator unless a test asks for one
        gm_wr32(weapons(1) + PW::ShipKind, 1);
        draw(true);
    }
    void array(uint32_t field, uint32_t n, uint32_t first) {
        gi_declared_array("me", me, field);
        for (uint32_t i = 0; i < n; i++) gm_wr32(gk_fixed_elem(me + field, (int32_t)i), first + i);
    }
    uint32_t shown(int p) const { return gk_fixed_elem(me + me::DisplayedScore, p); }
    void call() { gi_run(0x00510E10u, {me}); }
    void draw(bool on) { gm_wr16(me + me::DrawThisFrame, on ? 0xFFFF : 0); }
    int16_t threshold() const { return (int16_t)gm_rd16(me + me::SessionVariant + 8); }
};

// Scores truncated per player before they are added; the comparison is the
// one the image's slot holds; one life per award, the threshold doubled, the
// flash counted on drawn frames only and no award while it runs.
TEST_F(StatusTest, ExtraLivesThroughTheImageSlots) {
    struct Row { const char* cmp; int32_t s0, s1; bool award; } rows[] = {
        {"__vbaVarCmpGe", 150000, 150000, false},
        {"__vbaVarCmpGe", 200000, 100000, true},
        {"__vbaVarCmpGt", 200000, 100000, false},
        {"__vbaVarCmpGt", 400000, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.cmp) + " " + std::to_string(r.s0));
        SetUp();
        gi_import(r.cmp, lit::ExtraLifeCompareSlot);
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(player(0) + PR::Lives, 2);
        gm_wr32(player(0) + PR::Score, (uint32_t)r.s0);
        gm_wr32(player(1) + PR::Score, (uint32_t)r.s1);
        draw(false);
        call();
        EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), r.award ? 3 : 2);
        EXPECT_EQ(threshold(), r.award ? 6 : 3);
        EXPECT_EQ(gm_rd16(me + me::SessionVariant), VT_I2);
        EXPECT_EQ(gm_rdi32(me + me::HudCounter), r.award ? 50 : 0);
        EXPECT_EQ(lines("sound"), r.award ? std::vector<std::string>{"sound 44 0"} : std::vector<std::string>{});
        if (!r.award) continue;
        // Far past the next threshold: undrawn frames keep the flash and block a second award.
        gm_wr32(player(0) + PR::Score, 1900000);
        for (int i = 0; i < 10; i++) call();
        EXPECT_EQ(gm_rdi32(me + me::HudCounter), 50);
        EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 3);
        draw(true);
        for (int i = 0; i < 50; i++) call();
        EXPECT_EQ(gm_rdi32(me + me::HudCounter), 0);
        EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 3);
        call();  // the next award once the flash has run out
        EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 4);
        EXPECT_EQ(threshold(), 12);
    }
}

// The extra-life flash over the lives picture (20 x 12 here) by the frames
// left c: a frame grown by s = 2 (25 - c \ 2) on each side (twice on x),
// its alpha c / 25 of the image's factor, and while c is 26 or more the
// picture itself stretched by 4 c; one frame less each call.
TEST_F(StatusTest, ExtraLifeFlashByFramesLeft) {
    struct fcase { int32_t c; const char *frame, *alpha, *stretch; };
    const fcase cases[] = {
        {50, "quad_rect 3 122 555 142 567", "quad_colour 3 1 1 1 1", "sprite_draw 32 22 455 242 667 0"},
        {27, "quad_rect 3 74 531 190 591", "quad_colour 3 1 1 1 0.54", "sprite_draw 32 114 547 150 575 0"},
        {26, "quad_rect 3 74 531 190 591", "quad_colour 3 1 1 1 0.52", "sprite_draw 32 118 551 146 571 0"},
        {25, "quad_rect 3 70 529 194 593", "quad_colour 3 1 1 1 0.5", nullptr},
        {1, "quad_rect 3 22 505 242 617", "quad_colour 3 1 1 1 0.02", nullptr},
        {0, nullptr, nullptr, nullptr},
    };
    for (const fcase& k : cases) {
        SCOPED_TRACE(k.c);
        SetUp();
        gi_import("__vbaVarCmpGt", lit::ExtraLifeCompareSlot);
        gm_wr16(sprite_def(32) + rec::SpriteDefRecord::TexWidth, 20);
        gm_wr16(sprite_def(32) + rec::SpriteDefRecord::TexHeight, 12);
        gm_wr32(player(0) + PR::Lives, 2);
        gm_wr32(me + me::HudCounter, (uint32_t)k.c);
        call();
        EXPECT_EQ(lines("quad_rect 3"), k.frame ? std::vector<std::string>{k.frame} : std::vector<std::string>{});
        EXPECT_EQ(lines("quad_colour 3"), k.alpha ? std::vector<std::string>{k.alpha} : std::vector<std::string>{});
        EXPECT_EQ(lines("sprite_draw 32"), k.stretch ? std::vector<std::string>{k.stretch} : std::vector<std::string>{});
        EXPECT_EQ(gm_rdi32(me + me::HudCounter), k.c > 0 ? k.c - 1 : 0);
        EXPECT_EQ(gm_rdi32(player(0) + PR::Lives), 2);
    }
}

// The roll: big bites down, odd steps up.
TEST_F(StatusTest, ScoreRollSteps) {
    draw(false);
    gm_wr32(player(0) + PR::Score, 50000);
    gm_wr32(shown(0), 70000);
    std::vector<int32_t> got;
    for (int i = 0; i < 4; i++) {
        const int32_t before = gm_rdi32(shown(0));
        call();
        got.push_back(gm_rdi32(shown(0)) - before);
    }
    EXPECT_EQ(got, (std::vector<int32_t>{-9999, -9999, -1, -1}));
    gm_wr32(shown(0), 49988);
    got.clear();
    for (int i = 0; i < 3; i++) {
        const int32_t before = gm_rdi32(shown(0));
        call();
        got.push_back(gm_rdi32(shown(0)) - before);
    }
    EXPECT_EQ(got, (std::vector<int32_t>{11, 1, 0}));

    // One step by the distance d = Score - shown, on each side of every band's edge.
    struct roll { int32_t d, step; };
    const roll rolls[] = {
        {10001, 5111}, {10000, 511}, {1001, 511}, {1000, 51}, {101, 51}, {100, 11}, {12, 11}, {11, 1}, {1, 1},
        {0, 0}, {-1, -1}, {-11, -1}, {-12, -9}, {-100, -9}, {-101, -99}, {-1000, -99}, {-1001, -999},
        {-10000, -999}, {-10001, -9999},
    };
    for (const roll& r : rolls) {
        SCOPED_TRACE(r.d);
        gm_wr32(shown(0), (uint32_t)(50000 - r.d));
        call();
        EXPECT_EQ(gm_rdi32(shown(0)), 50000 - r.d + r.step);
    }
}

// A drawn frame of one player: the panel, the score digits from the right,
// and the five gauges cut to their fractions.
TEST_F(StatusTest, PanelScoreAndGaugeCuts) {
    gm_wr16(gd::BlendCompatMode, 0xFFFF);  // no glows
    uint32_t s = player(0), b = beam(0);
    gm_wr32(s + PR::Score, 105);
    gm_wr32(shown(0), 105);
    gm_wr32(s + PR::Lives, 12);
    gm_wrf(s + PR::Shield, 50.0f);
    gm_wr16(b + BS::BeamKind, 1);
    gm_wr32(b + BS::RequestedKind, 0);
    gm_wrf(b + BS::Charge, 82.5f);
    gm_wrf(s + PR::ShipSpeed, 4.5f);
    gm_wr32(s + PR::WeaponLevel, 2);
    gm_wr32(s + PR::ExtraWeapon, 2);
    call();
    EXPECT_EQ(blits, (std::vector<std::string>{
                         "fast 0 525 s1 2,1,66,49 17",
                         "fast 152 556 s3 4,2,68,50 17",    // the backing with the shield's rectangle
                         "fast 152 556 s2 4,2,34,50 17",    // CLng(68 x 50) \ 100
                         "fast 170 578 s9 16,8,80,56 17",   // kind icon cut to the gauge
                         "fast 170 578 s8 16,8,40,56 17",   // CLng(82.5 x 80) \ 165
                         "fast 623 604 s4 8,39,72,52 17",   // 52 - CLng(52 x 1.5) \ 6 = 39
                         "fast 587 566 s5 10,5,37,53 17",   // 74 \ (4 - 2)
                         "fast 647 569 s13 26,13,90,61 17"}));
    // Lives above 9 show 9; digits from the right, 8 apart around 743.
    EXPECT_EQ(lines("sprite_fast"), (std::vector<std::string>{"sprite_fast 39 122 555 0", "sprite_fast 32 755 578 0",
                                                              "sprite_fast 27 747 578 0", "sprite_fast 28 739 578 0"}));
    EXPECT_EQ(count("message_line"), 1);

    // Saved state with a shield of at most 0 and a weapon level of 4: those two gauges are left out.
    blits.clear();
    gm_wrf(s + PR::MaxShield, 0.25f);
    gm_wr32(s + PR::WeaponLevel, 4);
    gm_wr32(s + PR::Lives, -1);
    trace.clear();
    call();
    EXPECT_EQ(blits.size(), 6u);
    EXPECT_EQ(count("sprite_fast"), 3);  // no lives picture
    EXPECT_EQ(kit_log_count("MaxShield 0"), 1);
    EXPECT_EQ(kit_log_count("nível de arma 4"), 1);

    // No charge at all (exactly the image's 0): no charge bar; pickup level 1 shows the first
    // picture; with blending the two gauge glows at their own places and the lives glow on its own quad.
    blits.clear();
    trace.clear();
    gm_wr16(gd::BlendCompatMode, 0);
    gm_wrf(b + BS::Charge, 0.0f);
    gm_wr32(s + PR::ExtraWeapon, 1);
    call();
    for (const std::string& l : blits) EXPECT_EQ(l.find(" s8 "), std::string::npos) << l;
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits.back(), "fast 647 569 s12 24,12,88,60 17");
    const std::vector<std::string> places = lines("place");
    for (const char* want : {"place 15 175 559", "place 15 195 582", "place 16 122 562", "place 17 648 567"})
        EXPECT_EQ(std::count(places.begin(), places.end(), std::string(want)), 1) << want;
}

// The Pyrocore slots of one player placed through a permuted table: an empty
// slot's frame, the selected slot's frame and icons, the empty particles'
// three icons, no icons for type 0.
TEST_F(StatusTest, PyrocoreSlotsThroughThePermutedTable) {
    gm_wr16(gd::BlendCompatMode, 0xFFFF);
    gm_wr32(weapons(0) + PW::ShipKind, 0);
    gm_wr32(player(0) + PR::SelectedParticle, 1);
    typedef rec::PyrocoreParticleRecord PP;
    auto pp = [this](int i) { return gm_rd32(me + me::PyrocoreParticles) + PP::SIZE * (uint32_t)i; };
    gm_wr16(pp(1) + PP::Present, 0xFFFF);
    gm_wr32(pp(1) + PP::ParticleType, 2);
    gm_wr32(pp(1) + PP::Level, 2);
    gm_wr16(pp(2) + PP::Present, 0xFFFF);
    gm_wr32(pp(2) + PP::ParticleType, (uint32_t)-1);
    gm_wr16(pp(3) + PP::Present, 0xFFFF);
    call();
    std::vector<std::string> slot_blits;
    for (const std::string& b : blits)
        if (b.find(" s2") != std::string::npos && b.find(" s2 ") == std::string::npos) slot_blits.push_back(b);
    EXPECT_EQ(slot_blits, (std::vector<std::string>{"fast 460 559 s22 44,22,108,70 16", "fast 385 559 s24 48,24,112,72 16"}));
    auto icons = lines("sprite_fast");
    icons.erase(icons.begin(), icons.begin() + 2);  // the lives and the one digit of the score
    EXPECT_EQ(icons,
              (std::vector<std::string>{"sprite_fast 20 404 561 -1", "sprite_fast 20 420 561 -1",
                                        "sprite_fast 18 479 579 -1", "sprite_fast 18 495 579 -1",
                                        "sprite_fast 18 511 579 -1"}));
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 4);

    // Slot 3, present without a type, showed nothing; with a type its one icon stands at its place (385, 577).
    gm_wr32(pp(3) + PP::ParticleType, 1);
    gm_wr32(pp(3) + PP::Level, 1);
    trace.clear();
    call();
    EXPECT_EQ(last("sprite_fast"), "sprite_fast 19 404 579 -1");
}

// Two players: the Force patches of the panel for player 0's Force ship, its
// icon and five-frame trail wrapping past frame 7; player 1's Pyrocore slots
// on the two-player table, empty ones blitted into their small rectangle.
TEST_F(StatusTest, TwoPlayerDevices) {
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(weapons(0) + PW::ShipKind, 1);
    gm_wr32(weapons(1) + PW::ShipKind, 0);
    typedef rec::ForceDevice FD;
    const uint32_t fd = me + me::ForceDevice;
    gm_wr16(fd + FD::Active, 0xFFFF);
    gm_wr32(fd + FD::WeaponKind, 2);
    gm_wr32(fd + FD::Level, 1);
    gm_wr32(fd + FD::AnimFrame, 6);
    gm_wr32(player(1) + PR::SelectedParticle, 3);
    typedef rec::PyrocoreParticleRecord PP;
    const uint32_t p3 = gm_rd32(me + me::PyrocoreParticles) + 3 * PP::SIZE;
    gm_wr16(p3 + PP::Present, 0xFFFF);
    gm_wr32(p3 + PP::ParticleType, 1);
    gm_wr32(p3 + PP::Level, 1);
    call();
    std::vector<std::string> patches, empties;
    for (const std::string& b : blits) {
        if (b.compare(0, 12, "fast 386 577") == 0 || b.compare(0, 12, "fast 386 559") == 0) patches.push_back(b);
        if (b.compare(0, 3, "blt") == 0) empties.push_back(b);
    }
    EXPECT_EQ(patches, (std::vector<std::string>{"fast 386 577 s1 386,34,499,51 0", "fast 386 559 s1 386,52,499,69 0"}));
    // Slots 0..2 of player 1 are empty: places (70, 10), (70, 1), (12, 10) from (386, 577).
    EXPECT_EQ(empties, (std::vector<std::string>{"blt 444,587,452,593 s22 44,22,108,70", "blt 444,578,452,584 s22 44,22,108,70",
                                                 "blt 386,587,394,593 s22 44,22,108,70"}));
    // The Force icon (ParticleTypeSprites(3) = 21) and the trail frames 6, 7, 0, 1, 2 of level 1.
    auto rects = lines("quad_rect");
    ASSERT_GE(rects.size(), 9u);
    // The three black panel strips, the third only with two players.
    EXPECT_EQ(std::vector<std::string>(rects.begin(), rects.begin() + 3),
              (std::vector<std::string>{"quad_rect 0 0 550 800 600", "quad_rect 0 0 540 84 600",
                                        "quad_rect 0 150 545 230 600"}));
    std::vector<std::string> force(rects.begin() + 3, rects.begin() + 9);  // after the three panel strips
    EXPECT_EQ(force, (std::vector<std::string>{"quad_rect 21 414 561 470 575", "quad_rect 119 432 558 452 578",
                                               "quad_rect 122 432 558 452 578", "quad_rect 101 432 558 452 578",
                                               "quad_rect 104 432 558 452 578", "quad_rect 107 432 558 452 578"}));
    EXPECT_EQ(lines("quad_colour").at(3), "quad_colour 119 0.7 0.7 1 0");
    // Player 1's selected slot 3 at (12, 1): the white bar, then one icon stretched.
    EXPECT_EQ(last("quad_rect"), "quad_rect 3 393 578 438 584");
    EXPECT_EQ(last("sprite_draw"), "sprite_draw 19 398 578 404 584 -1");
    EXPECT_EQ(gm_rdi32(st + st::HudSlotBaseY), 577);

    // One player with the Force: the icon and the trail frames in the one-player boxes.
    SetUp();
    gm_wr32(weapons(0) + PW::ShipKind, 1);
    gm_wr16(fd + FD::Active, 0xFFFF);
    gm_wr32(fd + FD::WeaponKind, 2);
    gm_wr32(fd + FD::Level, 1);
    gm_wr32(fd + FD::AnimFrame, 2);
    trace.clear();
    call();
    const std::vector<std::string> one = lines("quad_rect");
    ASSERT_GE(one.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(one.end() - 6, one.end()),
              (std::vector<std::string>{"quad_rect 21 416 555 524 595", "quad_rect 107 438 549 486 597",
                                        "quad_rect 110 438 549 486 597", "quad_rect 113 438 549 486 597",
                                        "quad_rect 116 438 549 486 597", "quad_rect 119 438 549 486 597"}));
    // The icon faint, then its colour restored.
    EXPECT_EQ(lines("quad_colour 21"), (std::vector<std::string>{"quad_colour 21 1 1 1 0.2", "quad_colour 21 1 1 1 1"}));
}

// Player 0's chain: a chain of 1 is never shown; a chain of 2 pops, is shown
// and posts its message when it ends; a jump shows c - 1 and pops c; an
// undrawn frame in the hold ends the display without clearing.
TEST_F(StatusTest, ChainDisplay) {
    uint32_t cc = gm_rd32(me + me::ChainCounter), cb = gm_rd32(me + me::ChainBonus);
    auto frames = [&](int32_t c, int32_t b, int n) {
        gm_wr32(cc, (uint32_t)c);
        gm_wr32(cb, (uint32_t)b);
        for (int i = 0; i < n; i++) call();
    };
    auto label_draws = [this] { return count("sprite_fast 6"); };
    frames(1, 100, 15);
    frames(0, 0, 120);
    EXPECT_EQ(label_draws(), 0);
    EXPECT_EQ(count("post"), 0);
    EXPECT_EQ(gm_rdi32(player(0) + PR::BestChain), 1);
    EXPECT_EQ(gm_rdi32(player(0) + PR::BestChainBonus), 100);

    trace.clear();
    frames(2, 300, 12);
    EXPECT_EQ(label_draws(), 12);
    EXPECT_EQ(count("sprite_draw 6"), 8);  // the pop, until ChainShown becomes 2 at ChainTimer 1
    EXPECT_EQ(gm_rdi32(st + st::ChainTimer), 1);  // a running chain holds the timer at 1
    frames(0, 300, 1);  // the count ends first; the bonus shown follows b
    EXPECT_EQ(lines("post"), (std::vector<std::string>{"post Chain 2 bonus 300"}));
    EXPECT_EQ(gm_rdi32(st + st::ChainTimer), 99);
    frames(0, 0, 5);
    draw(false);
    frames(0, 0, 1);
    EXPECT_EQ(gm_rdi32(st + st::ChainTimer), 0);
    draw(true);
    trace.clear();
    frames(0, 0, 1);
    EXPECT_EQ(gm_rdi32(st + st::ChainTimer), -1);
    EXPECT_EQ(label_draws(), 0);
    EXPECT_EQ(gm_rdi32(st + st::ChainShown), 2);
    EXPECT_EQ(gm_rdi32(st + st::ChainBonusShown), 0);

    // A jump from 2 shown to 5: 4 shown at once, 5 pops.
    trace.clear();
    frames(5, 900, 1);
    EXPECT_EQ(gm_rdi32(st + st::ChainShown), 4);
    EXPECT_EQ(gm_rdi32(st + st::ChainSeen), 5);
    auto chain_lines = lines("sprite_fast");
    ASSERT_GE(chain_lines.size(), 2u);
    chain_lines.erase(chain_lines.begin(), chain_lines.begin() + 2);  // the lives and the score's digit
    EXPECT_EQ(chain_lines, (std::vector<std::string>{"sprite_fast 6 730 520 0", "sprite_fast 31 712 520 0",
                                                              "sprite_fast 27 791 535 0", "sprite_fast 27 782 535 0",
                                                              "sprite_fast 36 773 535 0"}));
    // The label and the popping 5 stretched by the timer, 9, above and below.
    EXPECT_EQ(lines("sprite_draw"), (std::vector<std::string>{"sprite_draw 6 730 511 794 541 0",
                                                              "sprite_draw 32 712 511 720 541 0"}));

    // The 5 ends: it is held 99 frames, the bonus following b, then cleared
    // on the frame the hold runs out and drawn no more.
    trace.clear();
    frames(0, 900, 1);
    EXPECT_EQ(lines("post"), (std::vector<std::string>{"post Chain 5 bonus 900"}));
    frames(0, 700, 98);
    EXPECT_EQ(gm_rdi32(st + st::ChainTimer), 1);
    EXPECT_EQ(gm_rdi32(st + st::ChainShown), 5);
    EXPECT_EQ(gm_rdi32(st + st::ChainBonusShown), 700);
    EXPECT_EQ(label_draws(), 99);
    trace.clear();
    frames(0, 700, 1);
    EXPECT_EQ(gm_rdi32(st + st::ChainTimer), 0);
    EXPECT_EQ(gm_rdi32(st + st::ChainShown), 0);
    EXPECT_EQ(gm_rdi32(st + st::ChainSeen), 0);
    EXPECT_EQ(gm_rdi32(st + st::ChainBonusShown), 0);
    EXPECT_EQ(label_draws(), 0);
    EXPECT_EQ(count("post"), 0);
}

}  // namespace
}  // namespace shipt
