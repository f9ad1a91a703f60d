// The water layer: the ripple's bands on the pixels of a real back buffer,
// the four water quads, the entry tests, and what ships, objects and the
// clock make at the water line (bubbles, splashes, the splash loop, specks).
#include <cmath>
#include "layers_kit.h"
#include "game/specials/specials.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

uint32_t rows(int x, int y) { return (uint32_t)((x * 37 + y * 11) & 0xFFFF); }

const int32_t SHIFT_UNTOUCHED = 12345;

class Water : public LayersTest {
public:
    uint32_t bb = 0;
    void SetUp() override {
        LayersTest::SetUp();
        bb = surface(800, 600);
        ASSERT_NE(bb, 0u);
        pattern(bb, 800, 600, rows);
        gm_wr32(me + me::BackBuffer, bb);
        gi_lit_r4(0x4024B0, 3.0f);    // K
        gi_lit_r4(0x404508, 0.5f);    // P
        gi_lit_r4(0x40171C, 6.0f);    // B0
        gi_lit_r4(0x4023C8, 10.0f);   // B1
        gi_lit_r8(0x4013C8, 8.0);     // D1
        gi_lit_r8(0x4013F0, 0.5);     // D3
        gi_lit_r4(0x4013C0, 16.0f);   // E1
        gi_lit_r4(0x402688, 40.0f);   // F1
        gi_lit_r4(0x401848, 30.0f);   // F2
        gi_lit_r4(0x403940, 20.0f);   // G1
        gi_lit_r8(0x4044F8, 790.0);   // D5: not the screen width
        gi_lit_r4(0x4016D0, 0.625f);  // H: not a round centre
        gi_lit_r8(0x404500, 5.0);     // D6
        gm_wr32(gd::LastPlayerIndex, 0);
        gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, 1);
        gm_wr32(statics + st::WaterRippleShift, (uint32_t)SHIFT_UNTOUCHED);
        gm_wr32(me + me::StageClock, 1);  // no specks unless a test wants them
    }
    void height(int32_t fo) { gm_wr32(me + me::FieldOffsetY, (uint32_t)fo); }
    void call() { gi_run(0x533390, {me}); }
    bool rippled() const { return gm_rdi32(statics + st::WaterRippleShift) != SHIFT_UNTOUCHED; }
    int sized(int32_t size) const {
        int n = 0;
        for (const particle_call& p : particles) n += p.size == size;
        return n;
    }
    void object(int i, float x, float y, int32_t w, int32_t h, int32_t solid) {
        const uint32_t o = LayersTest::object(i);
        gm_wrf(o + rec::ObjectRecord::X, x);
        gm_wrf(o + rec::ObjectRecord::Y, y);
        gm_wr32(o + rec::ObjectRecord::HitWidth, (uint32_t)w);
        gm_wr32(o + rec::ObjectRecord::HitHeight, (uint32_t)h);
        gm_wr32(o + rec::ObjectRecord::Solid, (uint32_t)solid);
        gm_wr16(o + rec::ObjectRecord::InUse, GK_TRUE);
        if (i > gm_rdi32(gd::ObjectHighestUsed)) gm_wr32(gd::ObjectHighestUsed, (uint32_t)i);
    }
};

TEST_F(Water, RippleBandsShiftBySineTimesDepthAmplitude) {
    height(300);
    gm_wr32(me + me::StageClock, 40);
    script_rnd({});  // band k is 10 + CLng(4 r) high with r the k-th value of the kit's sequence
    call();
    // Expected bands from y 250: amplitude 1 down to 299, 0 to 349, then -1, -2 ...
    int y = 250, bands = 0, moved = 0;
    uint32_t k = 0;
    while (y != 550) {
        const int h = y >= 535 ? 550 - y : 10 + (int)std::nearbyint(4.0 * (double)(float)gi_rnd_irregular(k++));
        const int a = (550 - (y + 300)) / 50 + 1;
        const double s = table_sin(y + 80);
        const int shift = (int)std::nearbyint(s * a);
        if (y < 300) {
            EXPECT_EQ(a, 1);
        } else if (y < 350) {
            EXPECT_EQ(a, 0);
        }
        for (int row = y; row < y + h; row++)
            for (int x = 0; x < 800; x += 7) {
                const uint32_t want = shift > 0 ? (x < shift ? rows(x, row) : rows(x - shift, row))
                                                : (x >= 800 + shift ? rows(x, row) : rows(x - shift, row));
                ASSERT_EQ(dx_px(bb, x, row), want) << "band " << y << " shift " << shift << " x " << x << " row " << row;
            }
        moved += shift != 0;
        bands++;
        y += h;
    }
    EXPECT_EQ(bands, 25);
    EXPECT_GT(moved, 10);
    for (int x = 0; x < 800; x += 13) EXPECT_EQ(dx_px(bb, x, 249), rows(x, 249));  // above the water
    EXPECT_EQ(rnd_calls, (int)k);  // the last band runs to 550 without one
    EXPECT_EQ(rnd_calls, bands - 1);
}

TEST_F(Water, FourQuadsTintTheSurfaceBandAndTheWaterBody) {
    height(300);
    gm_wr32(me + me::StageClock, 30);
    call();
    ASSERT_EQ(draws.size(), 4u);
    const double c = table_cos(60), s = table_sin(60);
    auto f = [](double v) { return (float)v; };
    const uint32_t a0 = argb(0.2f, 0.4f, 0.6f, 0.0f), a4 = argb(0.2f, 0.4f, 0.6f, 0.4f), b4 = argb(0, 0.2f, 0.4f, 0.4f);
    struct want { float x[4], y[4]; uint32_t col[4]; };
    // Vertex order 0 left-bottom, 1 left-top, 2 right-bottom, 3 right-top.
    const want w[4] = {
        {{0, 0, 400, 400}, {f(250 - 3 * c), f(243 - 3 * c), f(250 - 3 * s), f(243 - 3 * s)}, {a4, a0, a4, a0}},
        {{400, 400, 800, 800}, {f(250 - 3 * s), f(243 - 3 * s), f(250 - 3 * c), f(243 - 3 * c)}, {a4, a0, a4, a0}},
        {{0, 0, 400, 400}, {550, f(250 - 3 * c), 550, f(250 - 3 * s)}, {b4, a4, b4, a4}},
        {{400, 400, 800, 800}, {550, f(250 - 3 * s), 550, f(250 - 3 * c)}, {b4, a4, b4, a4}},
    };
    for (int q = 0; q < 4; q++)
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(q * 10 + k);
            EXPECT_EQ(draws[q].index, (int32_t)Q_BACKGROUND);
            EXPECT_EQ(draws[q].flag, GK_FALSE);
            EXPECT_EQ(draws[q].x[k], w[q].x[k]);
            EXPECT_EQ(draws[q].y[k], w[q].y[k]);
            EXPECT_EQ(draws[q].colour[k], w[q].col[k]);
        }
    // Left for the contacts: the water's rectangle.
    const uint32_t rc = me + me::SrcRect;
    EXPECT_EQ(gm_rdi32(rc + rec::RectRecord::Left), 0);
    EXPECT_EQ(gm_rdi32(rc + rec::RectRecord::Top), 250);
    EXPECT_EQ(gm_rdi32(rc + rec::RectRecord::Right), 800);
    EXPECT_EQ(gm_rdi32(rc + rec::RectRecord::Bottom), 550);
}

TEST_F(Water, EntryTestsDecideWhatRuns) {
    struct entry {
        int32_t fo;
        bool drawn;
        int32_t background;
        bool ripple;
        size_t quads;
        bool contacts;
    };
    const entry cases[] = {
        {0, true, 1, false, 0, false},     {-5, true, 1, false, 0, false},  {50, true, 1, false, 4, true},
        {100, true, 1, false, 4, true},    {101, true, 1, true, 4, true},   {300, true, 0, true, 0, false},
        {300, false, 1, false, 0, false},  {550, true, 1, true, 4, true},    {300, true, -1, true, 4, true},
    };
    for (const entry& e : cases) {
        SCOPED_TRACE(e.fo);
        height(e.fo);
        gm_wr16(me + me::DrawThisFrame, e.drawn ? GK_TRUE : GK_FALSE);
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)e.background);
        gm_wr32(statics + st::WaterRippleShift, (uint32_t)SHIFT_UNTOUCHED);
        gm_wr32(me + me::StageClock, 0);  // specks when the contacts run
        draws.clear();
        particles.clear();
        call();
        EXPECT_EQ(rippled(), e.ripple);
        EXPECT_EQ(draws.size(), e.quads);
        EXPECT_EQ(sized(4), e.contacts ? e.fo / 20 + 1 : 0);
    }
}

// A height above the field is the game's own: the water line above the
// screen, the ripple's bands from there down, the amplitude of that depth
// and FieldOffsetY \ 20 + 1 specks.
TEST_F(Water, AHeightAboveTheFieldRunsAsTheGameRunsIt) {
    height(1000);   // the water line at -450
    gm_wr32(me + me::StageClock, 3);  // specks; the last band's sine is not 0
    script_rnd({});  // band k is 10 + CLng(4 r) high with r the k-th value of the kit's sequence
    kit_log_begin();
    call();
    // Random bands from -450 to 535 or below, the last one to 550, then 51 specks of four draws each.
    int y = -450;
    uint32_t k = 0;
    while (y < 535) y += 10 + (int)std::nearbyint(4.0 * (double)(float)gi_rnd_irregular(k++));
    ASSERT_LE(y, 550);
    EXPECT_GT(k, 80u);
    EXPECT_EQ(rnd_calls, (int)k + 4 * 51);
    EXPECT_EQ(sized(4), 51);
    // The shift of the last band, at its depth's amplitude (clock 3).
    const int last_shift = (int)std::nearbyint(table_sin(y + 6) * ((550 - (y + 1000)) / 50 + 1));
    ASSERT_NE(last_shift, 0);
    EXPECT_EQ(gm_rdi32(statics + st::WaterRippleShift), last_shift);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Top), -450);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[2].y[0], 550.0f);
    EXPECT_EQ(kit_log_count("altura da água"), 0);
}

TEST_F(Water, AFieldWhollyUnderWaterOnlyBubblesAndSpecksAndAHugeHeightReadsAsIt) {
    gm_wr32(gd::LastPlayerIndex, 1);
    ship(0, 100, -30);   // straddles the line at 0
    ship(1, 300, 200);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    object(0, 200, -20, 130, 40, 0);
    gm_wr16(pyro + rec::PyrocoreParticleRecord::Present, GK_TRUE);
    gm_wr32(pyro + rec::PyrocoreParticleRecord::Y, (uint32_t)-10);
    gm_wr32(me + me::StageClock, 0);
    for (int32_t fo : {550, 0x7FFFFFFF}) {
        SCOPED_TRACE(fo);
        height(fo);
        particles.clear();
        bubbles.clear();
        trace.clear();
        script_rnd({});
        rnd_values.assign(2000, 0.25f);   // bands of 11; both ships bubble
        call();
        ASSERT_EQ(bubbles.size(), 2u);
        EXPECT_EQ(bubbles[0].x, 100.0f + 0.25f * 64);
        EXPECT_EQ(bubbles[0].y, -30.0f + 10.0f);
        EXPECT_EQ(bubbles[0].size, 8);   // CLng(6 + 2.5)
        EXPECT_EQ(bubbles[1].x, 300.0f + 0.25f * 64);
        EXPECT_EQ(particles.size(), 28u);   // specks only
        EXPECT_EQ(sized(4), 28);
        EXPECT_EQ(count("play"), 0);
        EXPECT_EQ(count("stop"), 0);
        EXPECT_EQ(gm_rdi32(me + me::FieldOffsetY), fo);  // the stage's value is kept
    }
    EXPECT_EQ(kit_log_count("altura da água 2147483647"), 1);
    call();
    EXPECT_EQ(kit_log_count("altura da água 2147483647"), 1);  // once
    // Rnd not below the chance: no ship bubbles.
    height(550);
    bubbles.clear();
    script_rnd({});
    rnd_values.assign(2000, 0.75f);
    call();
    EXPECT_TRUE(bubbles.empty());
}

TEST_F(Water, AShipSkimmingTheSurfaceSplashesAndKeepsTheSplashLoopRunning) {
    height(100);   // the line at 450, no ripple
    ship(0, 100, 420);  // body 440 .. 470
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(me + me::SndWaterSplash, 4);
    script_rnd({0.5f, 0.5f, 0.25f, 0.75f});  // no bubble (not below the chance); splash r1, r2, r3
    call();
    ASSERT_EQ(particles.size(), 1u);
    const particle_call& p = particles[0];
    EXPECT_EQ(p.x, 100.0f + 0.5f * 64 - 8);
    EXPECT_EQ(p.y, 442.0f);
    EXPECT_EQ(p.dx, 0.25f / 2 - 0.25f);
    EXPECT_EQ(p.dy, 0.75f / 2 - 0.25f);
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.size, 16);
    EXPECT_EQ(p.life, 40);
    EXPECT_EQ(p.wait, 0);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.last, 0.0f);
    EXPECT_TRUE(bubbles.empty());
    EXPECT_LT(gi_trace_find("play 4 1"), trace.size());
    EXPECT_EQ(play_args, std::vector<std::string>{"missing volume missing missing"});
    script_rnd({0.25f, 0.5f});  // a bubble this time, half-way along the box's right edge
    call();
    EXPECT_EQ(count("play"), 1);   // started once
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0].x, 100.0f + 0.5f * 64);
    EXPECT_EQ(bubbles[0].y, 430.0f);
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_TRUE);
    // Wholly under water: the loop stops at once, and stays stopped.
    ship(0, 100, 500);
    auto sound_lines = [this] {
        std::vector<std::string> v;
        for (const std::string& l : trace)
            if (l.rfind("play", 0) == 0 || l.rfind("stop", 0) == 0) v.push_back(l);
        return v;
    };
    trace.clear();
    call();
    EXPECT_EQ(sound_lines(), std::vector<std::string>{"stop 4"});
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_FALSE);
    trace.clear();
    call();
    EXPECT_TRUE(sound_lines().empty());
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_FALSE);
    ship(0, 100, 420);
    call();   // skimming again: the loop starts again
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_TRUE);
    // A second, dry ship: the last ship decides, so the loop starts and stops every frame.
    gm_wr32(gd::LastPlayerIndex, 1);
    ship(1, 500, 0);
    trace.clear();
    script_rnd({0.75f});
    call();
    call();
    std::vector<std::string> sound;
    for (const std::string& l : trace)
        if (l.rfind("play", 0) == 0 || l.rfind("stop", 0) == 0) sound.push_back(l);
    EXPECT_EQ(sound, (std::vector<std::string>{"stop 4", "play 4 1", "stop 4"}));
    // Sound off: the flag alone follows the ships.
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    gm_wr32(gd::LastPlayerIndex, 0);
    trace.clear();
    call();
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_TRUE);
    ship(0, 100, 500);  // wholly under water
    call();
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_FALSE);
    EXPECT_EQ(count("play") + count("stop"), 0);
}

// The ship (box 20 to 50 below ShipY) splashes while the line at 450 lies strictly between its box's
// top and bottom.
TEST_F(Water, AShipSplashesOnlyWhileTheLineLiesInsideItsBox) {
    height(100);
    const struct { float y; bool splash; } rows[] = {
        {400.0f, false},  // the bottom on the line: dry
        {400.5f, true},
        {429.5f, true},
        {430.0f, false},  // the top on the line: wholly under water
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        ship(0, 100, r.y);
        particles.clear();
        bubbles.clear();
        script_rnd({});
        rnd_values.assign(20, 0.75f);  // never a bubble
        call();
        EXPECT_EQ(sized(16), r.splash ? 1 : 0);
        EXPECT_TRUE(bubbles.empty());
    }
}

// Each ship meets the water with its own weapon record's box: player 1's box (140 to 170 below
// ShipY, 96 wide) reaches the line at 450, player 0's (20 to 50) would not at the same place.
TEST_F(Water, TheSecondShipSplashesWithItsOwnBox) {
    height(100);
    gm_wr32(gd::LastPlayerIndex, 1);
    box(1, 0, 140, 96, 170);
    ship(1, 300, 300);  // body 440 .. 470
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(me + me::SndWaterSplash, 4);
    script_rnd({0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f});  // a bubble half-way along, its size; splash r1, r2, r3
    call();
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0].x, 300.0f + 0.5f * 96);
    EXPECT_EQ(bubbles[0].y, 310.0f);
    ASSERT_EQ(sized(16), 1);
    EXPECT_EQ(particles[0].x, 300.0f + 0.5f * 96 - 8);
    EXPECT_EQ(play_args, std::vector<std::string>{"missing volume missing missing"});
    EXPECT_EQ(gm_rd16(statics + st::WaterSplashSoundOn), GK_TRUE);
}

TEST_F(Water, ObjectsCrossingTheSurfaceSplashPerWidthUnlessSolid) {
    height(100);
    object(0, 100, 430, 129, 40, 0);   // 2 splashes (129 \ 65 + 1)
    object(1, 400, 430, 130, 40, -1);  // solid: nothing
    object(2, 700, 400, 90, 40, 0);    // above the line, though its width would reach below it: nothing
    object(3, 300, 410, 20, 40, 0);    // its bottom on the line: nothing
    object(4, 500, 450, 64, 40, 0);    // its top on the line: a bubble only
    object(5, 250, 430, 130, 40, 0);   // 3 splashes (130 \ 65 + 1)
    object(6, 600, 500, 64, 40, 0);    // wholly under water, the last object: a bubble only
    script_rnd({});
    rnd_values.assign(100, 0.25f);   // every chance passes
    call();
    EXPECT_EQ(sized(32), 2 + 3);
    int at0 = 0, at5 = 0;
    for (const particle_call& p : particles) {
        if (p.size != 32) continue;
        EXPECT_EQ(p.y, 434.0f);
        EXPECT_EQ(p.life, 20);
        at0 += p.x == 100.0f + 0.25f * 129 - 8;
        at5 += p.x == 250.0f + 0.25f * 130 - 8;
        EXPECT_EQ(p.dx, 0.25f - 0.5f);
    }
    EXPECT_EQ(at0, 2);
    EXPECT_EQ(at5, 3);
    ASSERT_EQ(bubbles.size(), 4u);
    EXPECT_EQ(bubbles[0].x, 100.0f + 129 - 2);   // at the right edge
    EXPECT_EQ(bubbles[0].y, 430.0f + 10);
    EXPECT_EQ(bubbles[1].x, 500.0f + 64 - 2);
    EXPECT_EQ(bubbles[2].x, 250.0f + 130 - 2);
    EXPECT_EQ(bubbles[3].x, 600.0f + 64 - 2);
}

TEST_F(Water, SpecksComeEveryThirdFrame) {
    height(100);
    script_rnd({});
    for (int32_t clock = 0; clock <= 7; clock++) {
        gm_wr32(me + me::StageClock, (uint32_t)clock);
        particles.clear();
        call();
        EXPECT_EQ(sized(4), clock % 3 == 0 ? 6 : 0) << clock;
    }
    EXPECT_EQ(rnd_calls, 3 * 6 * 4);  // four values a speck, nothing else drawn at this height
    // The next speck from values 72 to 75 of the kit's sequence, in this order: x r1 * 790,
    // y 450 + r2 * (100 - 50) + 5, dx r3 + r3 - 0.625, dy -r4; the stage colour, life 50.
    auto r = [](uint32_t k) { return (double)(float)gi_rnd_irregular(k); };
    gm_wr32(me + me::StageClock, 6);
    particles.clear();
    call();
    ASSERT_EQ(particles.size(), 6u);
    const particle_call& q = particles[0];
    EXPECT_EQ(q.x, (float)(r(72) * 790.0));
    EXPECT_EQ(q.y, (float)(450.0 + r(73) * 50.0 + 5.0));
    EXPECT_EQ(q.dx, (float)(r(74) + r(74) - 0.625));
    EXPECT_EQ(q.dy, (float)-r(75));
    EXPECT_EQ(particles[1].x, (float)(r(76) * 790.0));  // the next speck: the next four values
    EXPECT_EQ(q.r, 0.2f);
    EXPECT_EQ(q.b, 0.6f);
    EXPECT_EQ(q.life, 50);
    EXPECT_EQ(q.wait, 0);
    EXPECT_EQ(q.kind, 1);
    EXPECT_EQ(q.last, 0.0f);
}

// A band that starts at 534 still takes a random height; one that starts at
// 535 runs to the bottom without a draw. From the line at 250, bands of 10
// (Rnd 0), 11 (Rnd 0.25) and 14 (Rnd 1) lead to the start wanted; with
// StageBackgroundKind 0 only the ripple draws.
TEST_F(Water, ABandFromFiveHundredThirtyFiveOnRunsToTheBottom) {
    struct { int start, tens, elevens, fourteens, draws; } rows[] = {
        {534, 27, 0, 1, 28 + 1},  // then 544 .. 550, the last
        {535, 26, 1, 1, 28},
    };
    height(300);
    gm_wr32(me + me::StageBackgroundKind, 0);
    for (const auto& r : rows) {
        script_rnd({});
        for (int k = 0; k < r.tens; k++) rnd_values.push_back(0.0f);
        for (int k = 0; k < r.elevens; k++) rnd_values.push_back(0.25f);
        for (int k = 0; k < r.fourteens; k++) rnd_values.push_back(1.0f);
        rnd_values.push_back(0.0f);  // the band at 534
        rnd_calls = 0;
        call();
        EXPECT_EQ(rnd_calls, r.draws) << r.start;
    }
}

TEST_F(Water, OnlyBandsThatMoveAreCopiedEachFromItselfAtItsShift) {
    struct blt { int32_t x, y; uint32_t src; int32_t l, t, r, b; uint32_t flags; };
    std::vector<blt> blts;
    gi_method_double(bb, GK_DDSURFACE7_BLTFAST, "bltfast", 6, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        const uint32_t rc = a[4];
        blts.push_back({(int32_t)a[1], (int32_t)a[2], a[3], gm_rdi32(rc), gm_rdi32(rc + 4), gm_rdi32(rc + 8),
                        gm_rdi32(rc + 12), a[5]});
        return 0u;
    });
    height(300);
    gm_wr32(me + me::StageClock, 40);
    script_rnd({});
    call();
    std::vector<blt> want;
    uint32_t k = 0;
    for (int y = 250; y != 550;) {
        const int h = y >= 535 ? 550 - y : 10 + (int)std::nearbyint(4.0 * (double)(float)gi_rnd_irregular(k++));
        const int shift = (int)std::nearbyint(table_sin(y + 80) * ((550 - (y + 300)) / 50 + 1));
        if (shift > 0) want.push_back({shift, y, bb, 0, y, 800 - shift, y + h, 0x10});
        if (shift < 0) want.push_back({0, y, bb, -shift, y, 800, y + h, 0x10});
        y += h;
    }
    ASSERT_EQ(blts.size(), want.size());
    ASSERT_LT(want.size(), 25u);  // some bands stand still
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blts[i].x, want[i].x);
        EXPECT_EQ(blts[i].y, want[i].y);
        EXPECT_EQ(blts[i].src, want[i].src);
        EXPECT_EQ(blts[i].l, want[i].l);
        EXPECT_EQ(blts[i].t, want[i].t);
        EXPECT_EQ(blts[i].r, want[i].r);
        EXPECT_EQ(blts[i].b, want[i].b);
        EXPECT_EQ(blts[i].flags, want[i].flags);
    }
}

TEST_F(Water, PyrocoreForceAndBeamsSplashOnlyWhereTheyMayAndCross) {
    using PP = rec::PyrocoreParticleRecord;
    using BR = rec::BeamStateRecord;
    struct source {
        const char* what;
        int32_t players, ship_kind;
        bool pyro, force, beam;
        int16_t beam_kind;
        int particles16, particles32, bubbles;
    };
    const source cases[] = {
        {"Pyrocore, one player on the Force ship", 0, 1, true, false, false, 0, 0, 0, 0},
        {"Pyrocore, one player on the Pyrocore ship", 0, 0, true, false, false, 0, 1, 0, 0},
        {"Pyrocore, two players", 1, 1, true, false, false, 0, 1, 0, 0},
        {"the Force device", 0, 1, false, true, false, 0, 0, 1, 0},
        {"a kind-0 beam", 0, 1, false, false, true, 0, 0, 2, 2},
        {"a beam of another kind", 0, 1, false, false, true, 1, 0, 0, 0},
        {"a beam of a negative kind", 0, 1, false, false, true, -1, 0, 0, 0},
    };
    height(100);  // the line at 450
    for (const source& c : cases) {
        SCOPED_TRACE(c.what);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)c.players);
        gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, (uint32_t)c.ship_kind);
        gm_wr16(pyro + PP::Present, c.pyro ? GK_TRUE : GK_FALSE);
        gm_wr32(pyro + PP::X, 300);
        gm_wr32(pyro + PP::Y, 430);   // band 438 .. 454
        const uint32_t fd = me + me::ForceDevice;
        gm_wr16(fd + rec::ForceDevice::Active, c.force ? GK_TRUE : GK_FALSE);
        gm_wrf(fd + rec::ForceDevice::X, 200);
        gm_wrf(fd + rec::ForceDevice::Y, 430);   // band 436 .. 470
        gm_wr16(beams + BR::InFlight, c.beam ? GK_TRUE : GK_FALSE);
        gm_wr16(beams + BR::BeamKind, (uint16_t)c.beam_kind);
        gm_wrf(beams + BR::HeadX, 500);   // below the line, were it a y
        // BeamY above the line and BeamStartY below it, the thickness unlike every other constant here,
        // so that the entry test, the splash test and the bubbles' y each show which field they read.
        gm_wrf(beams + BR::HeadY, 425);
        gm_wrf(beams + BR::OriginY, 440);
        gm_wrf(beams + BR::Size, 24);
        particles.clear();
        bubbles.clear();
        script_rnd({});
        call();
        EXPECT_EQ(sized(16), c.particles16);
        EXPECT_EQ(sized(32), c.particles32);
        EXPECT_EQ((int)bubbles.size(), c.bubbles);
        // The values of the kit's sequence in the order drawn: a splash draws r1, r2, r3 right before its
        // call; a beam's bubble draws its x and y values, then its size.
        auto r = [](uint32_t k) { return (double)(float)gi_rnd_irregular(k); };
        for (size_t j = 0; j < particles.size(); j++) {
            SCOPED_TRACE(j);
            const particle_call& p = particles[j];
            const uint32_t k = c.beam ? 6 + 3 * (uint32_t)j : 0;  // after the beam's two bubbles
            if (c.pyro) {
                EXPECT_EQ(p.x, (float)(300.0 + 16.0 * r(k)));
                EXPECT_EQ(p.y, 442.0f);
                EXPECT_EQ(p.life, 10);
            } else if (c.force) {
                EXPECT_EQ(p.x, (float)(200.0 + 30.0 * r(k)));
                EXPECT_EQ(p.y, 434.0f);
                EXPECT_EQ(p.life, 3);
            } else {
                EXPECT_EQ(p.x, (float)(500.0 + 20.0 * r(k) - 16.0));
                EXPECT_EQ(p.y, 434.0f);
                EXPECT_EQ(p.life, 10);
            }
            EXPECT_EQ(p.dx, (float)(r(k + 1) - 0.5));
            EXPECT_EQ(p.dy, (float)(r(k + 2) - 0.5));
            EXPECT_EQ(p.wait, 0);
            EXPECT_EQ(p.kind, 1);
            EXPECT_EQ(p.last, 0.0f);
        }
        for (size_t j = 0; j < bubbles.size(); j++) {
            SCOPED_TRACE(j);
            const uint32_t k = 3 * (uint32_t)j;
            EXPECT_EQ(bubbles[j].x, (float)(500.0 + 20.0 * r(k)));
            EXPECT_EQ(bubbles[j].y, (float)(425.0 + 24.0 * r(k + 1) / 2.0));
            EXPECT_EQ(bubbles[j].size, (int32_t)std::nearbyint(6.0 + 10.0 * r(k + 2)));
        }
    }
}

// The Pyrocore particle's band (Y + 8 to Y + 24, in the last slot) and the Force device's
// (Y + 6 to Y + 40) are open at both ends: the line at 450 on an edge splashes nothing. A kind-0
// beam bubbles only while the line lies above its bottom (OriginY + Size, here 24): on it, none.
TEST_F(Water, PyrocoreForceAndBeamBandsAreOpenAtTheirEdges) {
    using PP = rec::PyrocoreParticleRecord;
    using BR = rec::BeamStateRecord;
    enum source { PYRO, FORCE, BEAM };
    // The splashes of the Pyrocore and Force rows; the bubbles of the beam's.
    struct row { source s; float y; int count; } rows[] = {
        {PYRO, 426, 0},     {PYRO, 427, 1},      {PYRO, 442, 0},    {PYRO, 441, 1},
        {FORCE, 444, 0},    {FORCE, 443.5f, 1},  {FORCE, 410, 0},   {FORCE, 410.5f, 1},
        {BEAM, 426, 0},     {BEAM, 426.5f, 2},   {BEAM, 425.5f, 0}};
    height(100);
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, 0);
    const uint32_t last = pyro + 3 * PP::SIZE;   // the last of the four slots
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.s << " " << r.y);
        gm_wr16(last + PP::Present, r.s == PYRO ? GK_TRUE : GK_FALSE);
        gm_wr32(last + PP::X, 300);
        gm_wr32(last + PP::Y, (uint32_t)(int32_t)r.y);
        const uint32_t fd = me + me::ForceDevice;
        gm_wr16(fd + rec::ForceDevice::Active, r.s == FORCE ? GK_TRUE : GK_FALSE);
        gm_wrf(fd + rec::ForceDevice::X, 200);
        gm_wrf(fd + rec::ForceDevice::Y, r.y);
        gm_wr16(beams + BR::InFlight, r.s == BEAM ? GK_TRUE : GK_FALSE);
        gm_wr16(beams + BR::BeamKind, 0);
        gm_wrf(beams + BR::HeadX, 500);
        gm_wrf(beams + BR::HeadY, 460);   // under water: no splash, only bubbles
        gm_wrf(beams + BR::OriginY, r.y);
        gm_wrf(beams + BR::Size, 24);
        particles.clear();
        bubbles.clear();
        script_rnd({});
        call();
        switch (r.s) {
            case PYRO: EXPECT_EQ(sized(16), r.count); break;
            case FORCE: EXPECT_EQ(sized(32), r.count); break;
            case BEAM:
                EXPECT_EQ((int)bubbles.size(), r.count);
                EXPECT_EQ(sized(32), 0);
                break;
        }
    }
}

// Up to 100000 the height is taken as it stands; past it the field is read as
// wholly under water, with one log line.
TEST_F(Water, HeightsUpToTheLimitRunAsTheyStand) {
    struct row { int32_t fo; int logs; } rows[] = {{100000, 0}, {100001, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.fo);
        height(r.fo);
        gm_wr32(me + me::StageClock, 1);  // no specks
        script_rnd({});
        kit_log_begin();
        call();
        EXPECT_EQ(kit_log_count("altura da água"), r.logs);
        EXPECT_EQ(gm_rdi32(me + me::FieldOffsetY), r.fo);
        // The tint's rectangle starts at the water line, 550 - 100000 when taken as it stands.
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Top), r.logs ? 0 : 550 - 100000);
    }
}

}  // namespace
