// The stage background: the Select Case through the image's table, the
// streak stars with their refill, speed ramp and wrap, the Lissajous points
// undrawn, the scrolling picture's wrap, the trails' shift of the back buffer
// and the blobs on the fake clock.
#include <cmath>
#include <cstring>
#include "ships_kit.h"
#include "machine/cpu.h"

namespace shipt {
namespace {

typedef rec::BackgroundStarRecord SR;
typedef rec::SpriteDefRecord SD;
typedef rec::TLVertexRecord TV;

enum : uint32_t {
    STREAKS = 0x50D4FBu, LISSAJOUS = 0x50D9C4u, HAZE = 0x50E0A6u, VEIL = 0x50E582u, BLOBS = 0x50E62Du,
    PICTURE = 0x50EF40u, TRAILS = 0x50F070u, FLICKER = 0x50F19Du, WHITE = 0x50F258u,
};
// Kinds -2..6 of the fixture's table.
enum : int32_t {
    K_TRAILS = -2, K_STREAKS = -1, K_PICTURE = 0, K_LISSAJOUS = 1, K_BLOBS = 2, K_VEIL = 3, K_HAZE = 4, K_FLICKER = 5,
    K_WHITE = 6,
};

class BackgroundTest : public ShipsTest {
public:
    uint32_t bb = 0, overlay_surface = 0, stars = 0;
    void SetUp() override {
        ShipsTest::SetUp();
        gi_declares();
        gi_lit_jump(lit::BackgroundKindTable, {TRAILS, STREAKS, PICTURE, LISSAJOUS, BLOBS, VEIL, HAZE, FLICKER, WHITE});
        const struct { uint32_t a; double v; } d[] = {
            {0x4016C8, 2.0},  {0x403860, 0.25}, {0x402668, 30.0}, {0x401898, 3.0},   {0x401820, 0.05},
            {0x403858, 0.01}, {0x403848, 0.02}, {0x4013D0, 20.0}, {0x401730, 0.3},   {0x4025F8, 0.6},
            {0x401870, 10.0}, {0x4023B8, 275.0}, {0x403850, 280.0}, {0x403840, 1000.0}, {0x401840, 50.0}};
        for (auto& c : d) gi_lit_r8(c.a, c.v);
        gi_lit_r4(0x402378, 6.0f);
        gi_lit_r4(0x403838, -640.0f);
        gi_lit_r4(0x403348, 640.0f);
        stars = gi_declared_array("me", me, me::BackgroundStars);
        gi_declared_array("me", me, me::QuadPuffSprites);
        gm_wr32(gm_rd32(me + me::QuadPuffSprites), 21);
        gm_wr32(me + me::QuadBackground, 5);
        gm_wr32(me + me::QuadStageLayer, 6);
        gm_wr32(me + me::QuadOverlay, 7);
        gm_wr32(me + me::StageBackgroundArg, 9);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        gm_wr32(me + me::BlitRectA + 8, 800);
        gm_wr32(me + me::BlitRectA + 12, 550);
        bb = gi_object("BackBuffer", {gi_method(0x1C, "fill", "Lv.", nullptr, 0, true),
                                      gi_method(0x20, "bltfast", "vvvLv.", nullptr, 0, true)});
        overlay_surface = gi_object("Overlay", {gi_method(0x20, "capture", "vvvLv.", nullptr, 0, true)});
        gm_wr32(me + me::BackBuffer, bb);
        gm_wr32(sprite_def(7) + SD::Surface, overlay_surface);
        gm_wr16(sprite_def(7) + SD::TexWidth, 256);
        gm_wr16(sprite_def(7) + SD::TexHeight, 128);
        gi_trace_form1(f1::g_005060E0, "place", "Lff");
        gi_trace_form1(f1::g_00506EA0, "blend_on", "");
        gi_trace_form1(f1::g_005071C0, "blend_off", "");
        gi_trace_form1(f1::g_004D1190, "sprite_fast", "LvvI");
        gi_trace_form1(f1::g_004E9D50, "cos", "v.", [](guest_cpu*, const std::vector<uint32_t>& v) {
            gm_wrf(v[2], (float)(int32_t)v[1]);  // the angle itself, to show it
            return 0u;
        });
        // The packed colour: alpha and red in hundredths.
        gi_trace_proc(0x00577E70u, "colour", "FFFF", [](guest_cpu*, const std::vector<uint32_t>& v) {
            return (uint32_t)std::lround(gm_rdf(v[3]) * 100) << 16 | (uint32_t)std::lround(gm_rdf(v[0]) * 100);
        });
    }
    uint32_t s(int i) const { return stars + SR::SIZE * (uint32_t)i; }
    void kind(int32_t k) { gm_wr32(me + me::StageBackgroundKind, (uint32_t)k); }
    void run() { gi_run(0x0050D490u, {me}); }
};

// Kinds outside -2..6 run nothing and change nothing of the form.
TEST_F(BackgroundTest, KindsOutsideTheTableDoNothing) {
    gm_wr16(me + me::BackgroundReset, 0xFFFF);
    gm_wr32(me + me::StageEventValue, 2);
    // Bodies in the cells on either side of the table: a read past its ends would draw.
    gm_wr32(lit::BackgroundKindTable - 4, WHITE);
    gm_wr32(lit::BackgroundKindTable + 36, WHITE);
    for (int32_t k : {-3, 7}) {
        kind(k);
        std::vector<uint8_t> before(0x1300), after(0x1300);
        gmem_read(before.data(), me, 0x1300, "test");
        run();
        gmem_read(after.data(), me, 0x1300, "test");
        EXPECT_EQ(before, after) << k;
        EXPECT_TRUE(trace.empty()) << k;
        EXPECT_EQ(rnd_draws, 0);
    }
}

// Streak stars: the refill (five grey groups), the black fill, one streak per
// point with the ramp of StageClock up to each group's limit, and the wrap.
TEST_F(BackgroundTest, StreaksRefillRampAndWrap) {
    kind(K_STREAKS);
    gm_wr16(me + me::BackgroundReset, 0xFFFF);
    gm_wr32(me + me::StageClock, 100);  // (100 - 50) \ 4 = 12
    run();
    EXPECT_EQ(gm_rdi16(me + me::BackgroundReset), 0);
    EXPECT_EQ(rnd_draws, 202);
    const float want_speed[5] = {8, 10, 12, 12, 12};
    const float want_grey[5] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f};
    // Point i takes draws 2i (x = Int(r 796)) and 2i + 1 (y = Int(r 546) - 2), then moves by its speed.
    auto refill_x = [](int i) { return (float)std::floor(gi_rnd_irregular(2 * i) * 796.0); };
    auto refill_y = [](int i) { return (float)(std::floor(gi_rnd_irregular(2 * i + 1) * 546.0) - 2.0); };
    for (int i : {0, 24, 25, 50, 75, 100}) {
        EXPECT_EQ(gm_rdf(s(i) + SR::Speed), want_speed[i / 25]) << i;
        EXPECT_EQ(gm_rdf(s(i) + SR::Red), want_grey[i / 25]) << i;
        EXPECT_EQ(gm_rdf(s(i) + SR::X), refill_x(i) - want_speed[i / 25]) << i;
        EXPECT_EQ(gm_rdf(s(i) + SR::Y), refill_y(i)) << i;
        EXPECT_EQ(gm_rd32(s(i) + SR::Phase), 0u) << i;
    }
    EXPECT_EQ(gm_rdf(s(0) + SR::X), 240.0f) << "Int(0.3125 x 796) - 8";
    EXPECT_EQ(gm_rdf(s(0) + SR::Y), 471.0f) << "Int(0.8671875 x 546) - 2";
    EXPECT_EQ(lines("BackBuffer.fill"), (std::vector<std::string>{"BackBuffer.fill 0 0"}));
    EXPECT_EQ(count("quad_draw"), 101);
    // The last streak (draws 200 and 201: x Int(0.9609375 x 796) = 764, y Int(0.1796875 x 546) - 2 = 96):
    // head at 2 + 764 + 5 x 12, colours opaque and clear.
    const uint32_t v = sprite_def(6) + SD::Quad;
    const float want[4][2] = {{764, 97}, {764, 95}, {826, 97}, {826, 95}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(gm_rdf(v + TV::SIZE * k + TV::Sx), want[k][0]) << k;
        EXPECT_EQ(gm_rdf(v + TV::SIZE * k + TV::Sy), want[k][1]) << k;
        EXPECT_EQ(gm_rd32(v + TV::SIZE * k + TV::Color), k < 2 ? (100u << 16 | 125u) : 125u) << k;
    }

    // Early in the stage every point moves by 1.0; a point whose tail leaves
    // the screen comes back white at the right, at a new height.
    trace.clear();
    rnd_draws = 0;
    gm_wr32(me + me::StageClock, 53);  // (53 - 50) \ 4 = 0, not above 1.0
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wrf(s(3) + SR::X, -39.5f);
    gm_wrf(s(4) + SR::X, -38.5f);
    gm_wrf(s(5) + SR::X, -39.0f);  // the tail exactly at the left edge: not yet off
    rnd_script = {0.1};
    run();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(rnd_draws, 1);
    EXPECT_EQ(gm_rdf(s(0) + SR::Speed), 1.0f);
    EXPECT_EQ(gm_rdf(s(100) + SR::Speed), 1.0f);
    EXPECT_EQ(gm_rdf(s(3) + SR::X), 785.5f);  // -39.5 - 1 + 796 + 30
    EXPECT_EQ(gm_rdf(s(3) + SR::Y), 51.0f);   // Int(0.1 x 546) - 3
    EXPECT_EQ(gm_rdf(s(3) + SR::Green), 1.0f);
    EXPECT_EQ(gm_rdf(s(4) + SR::X), -39.5f);
    EXPECT_EQ(gm_rdf(s(4) + SR::Green), 0.25f);
    EXPECT_EQ(gm_rdf(s(5) + SR::X), -40.0f);
    EXPECT_EQ(gm_rdf(s(5) + SR::Green), 0.25f);

    // Above the first group's limit: that group is held at 8, the others run at the ramp's value; the
    // clocks on each side of a step of the integer division, and the second group at its own limit.
    struct ramp_row { int32_t clock; float first, second, last; };
    const ramp_row ramps[] = {
        {86, 8, 9, 9},     // (86 - 50) \ 4 = 9
        {89, 8, 9, 9},     // 39 \ 4 = 9, the last clock before the step
        {90, 8, 10, 10},   // 40 \ 4 = 10
        {94, 8, 10, 11},   // 44 \ 4 = 11: the second group held at its limit 10
    };
    for (const ramp_row& r : ramps) {
        SCOPED_TRACE(r.clock);
        gm_wr32(me + me::StageClock, (uint32_t)r.clock);
        run();
        EXPECT_EQ(gm_rdf(s(0) + SR::Speed), r.first);
        EXPECT_EQ(gm_rdf(s(24) + SR::Speed), r.first);
        EXPECT_EQ(gm_rdf(s(25) + SR::Speed), r.second);
        EXPECT_EQ(gm_rdf(s(49) + SR::Speed), r.second);
        EXPECT_EQ(gm_rdf(s(50) + SR::Speed), r.last);
        EXPECT_EQ(gm_rdf(s(100) + SR::Speed), r.last);
    }
}

// Lissajous points undrawn: nothing drawn, the points still move, and the
// signals for the other procedures are set.
TEST_F(BackgroundTest, LissajousUndrawnStillSignals) {
    kind(K_LISSAJOUS);
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wrf(s(7) + SR::Phase, 1.0f);
    gm_wrf(s(7) + SR::Speed, 0.5f);
    gm_wrf(s(7) + SR::Red, 2.0f);    // x frequency
    gm_wrf(s(7) + SR::Green, -1.0f);  // y frequency
    run();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), 0xFFFFu);
    EXPECT_EQ(gm_rdi32(me + me::StageEventValue), 2);
    EXPECT_EQ(gm_rdf(s(7) + SR::Phase), 1.5f);
    EXPECT_EQ(gm_rdf(s(7) + SR::X), (float)(128 * std::sin(3.0)));
    EXPECT_EQ(gm_rdf(s(7) + SR::Y), (float)(64 * std::sin(-1.5)));
}

// The refill of the Lissajous and haze points from five draws each: the
// phase, the speed (the Lissajous kind's with its base), the two frequencies
// and the opacity; then one step of the move at each kind's amplitudes.
TEST_F(BackgroundTest, LissajousAndHazeRefill) {
    struct row { int32_t kind; double speed_scale, base, ax, ay; };
    const row rows[] = {{K_LISSAJOUS, 0.05, 0.01, 128, 64}, {K_HAZE, 0.02, 0.0, 20, 20}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        SetUp();
        kind(r.kind);
        gm_wr16(me + me::DrawThisFrame, 0);
        gm_wr16(me + me::BackgroundReset, 0xFFFF);
        rnd_script = {0.5, 0.25, 0.75, 0.125, 0.625};
        run();
        EXPECT_EQ(rnd_draws, 5 * 101);
        EXPECT_EQ(gm_rdi16(me + me::BackgroundReset), 0);
        const float speed = (float)(0.25 * r.speed_scale + r.base);
        const float phase = (float)(3.0 + (double)speed);  // 6 x 0.5, moved once
        EXPECT_EQ(gm_rdf(s(0) + SR::Speed), speed);
        EXPECT_EQ(gm_rdf(s(0) + SR::Phase), phase);
        EXPECT_EQ(gm_rdf(s(0) + SR::Red), 0.5f);     // 2 x 0.75 - 1
        EXPECT_EQ(gm_rdf(s(0) + SR::Green), -0.75f);  // 2 x 0.125 - 1
        EXPECT_EQ(gm_rdf(s(0) + SR::Blue), 0.0625f);  // 0.625 / 10
        EXPECT_EQ(gm_rdf(s(0) + SR::X), (float)(r.ax * std::sin(0.5 * (double)phase)));
        EXPECT_EQ(gm_rdf(s(0) + SR::Y), (float)(r.ay * std::sin(-0.75 * (double)phase)));
        // The last point takes the last five draws.
        EXPECT_EQ(gm_rdf(s(100) + SR::Blue), (float)(gi_rnd_irregular(504) / 10.0));
    }
}

// The drawn bodies: each one's quads in order, the points with their own
// opacity, the capture and the overlay, the Lissajous band growing with the
// clock, and the signals each leaves.
TEST_F(BackgroundTest, DrawnBodiesTable) {
    auto f = [](const char* fmt, double a, double b) {
        char buf[96];
        snprintf(buf, sizeof buf, fmt, a, b);
        return std::string(buf);
    };
    const std::string capture = "Overlay.capture 0 0 " + std::to_string((int32_t)bb) + " 14 0";
    const float lx = (float)(128 * std::sin(1.5)), ly = (float)(64 * std::sin(-1.5));
    const float hx = (float)(20 * std::sin(1.5)), hy = (float)(20 * std::sin(-1.5));
    // The band at clock 100 of 400: 100 / 10 above 275 and below 280, alpha 2 x 100 / 400.
    const std::vector<std::string> band = {"quad_rect 6 0 265 800 290", "quad_colour 6 1 0.5 0.25 0.5", "quad_draw 6 0"};
    struct row {
        int32_t kind, depth;
        bool draw;
        size_t lines;
        std::vector<std::pair<size_t, std::string>> at;  // trace lines by index
        int32_t event;
        uint16_t flash;
    };
    const row rows[] = {
        {K_LISSAJOUS, 32, true, 315,
         {{0, "quad_rect 5 0 0 64 64"}, {1, "quad_colour 5 0.3 0.2 0.6 1"}, {2, "quad_draw 5 0"},
          {3, f("place 21 %g %g", lx, ly)}, {4, "quad_colour 21 1 1 1 0.4"}, {5, "quad_draw 21 0"},
          {306, "blend_off"}, {307, capture}, {308, "blend_on"}, {309, "quad_rect 7 0 0 800 550"},
          {310, "quad_colour 7 1 1 1 1"}, {311, "quad_draw 7 0"}, {312, band[0]}, {313, band[1]}, {314, band[2]}},
         2, 0xFFFF},
        {K_LISSAJOUS, 16, true, 6,
         {{0, "quad_rect 5 0 0 800 550"}, {1, "quad_colour 5 0.42 0.53 0.7 1"}, {2, "quad_draw 5 0"}, {3, band[0]},
          {4, band[1]}, {5, band[2]}},
         2, 0xFFFF},
        {K_HAZE, 32, true, 312,
         {{0, "quad_rect 5 0 0 800 600"}, {1, "quad_colour 5 0 0 0 1"}, {2, "quad_draw 5 0"},
          {3, f("place 3 %g %g", hx, hy)}, {4, "quad_colour 3 1 0 0 0.4"}, {5, "quad_draw 3 0"}, {307, capture},
          {309, "quad_rect 7 0 0 800 600"}},
         9, 0},
        {K_VEIL, 32, true, 3, {{0, "quad_rect 5 0 0 800 550"}, {1, "quad_colour 5 0.6 0.6 0.68 0.5"}}, 1, 0},
        {K_VEIL, 32, false, 0, {}, 9, 0},
        {K_FLICKER, 32, true, 3, {{0, "quad_rect 5 0 0 800 600"}, {1, "quad_colour 5 1 0.25 0 0.1"}}, 9, 0},
        {K_WHITE, 32, true, 3, {{0, "quad_rect 5 0 0 800 600"}, {1, "quad_colour 5 1 1 1 0.1"}}, 9, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.kind) + " depth " + std::to_string(r.depth) + (r.draw ? " drawn" : " undrawn"));
        SetUp();
        kind(r.kind);
        gm_wr32(gd::ColorDepth, (uint32_t)r.depth);
        gm_wr16(me + me::DrawThisFrame, r.draw ? 0xFFFF : 0);
        gm_wr32(me + me::StageClock, 100);
        gm_wr32(me + me::StageLength, 400);
        gm_wr32(me + me::StageEventValue, 9);
        // Point 0 moves to phase 1.5 with frequencies 1 and -1; its opacity 0.4 differs from its other cells.
        gm_wrf(s(0) + SR::Phase, 1.0f);
        gm_wrf(s(0) + SR::Speed, 0.5f);
        gm_wrf(s(0) + SR::Red, 1.0f);
        gm_wrf(s(0) + SR::Green, -1.0f);
        gm_wrf(s(0) + SR::Blue, 0.4f);
        rnd_script = {0.5};  // the flicker's green: 0.5 / 2
        run();
        EXPECT_EQ(trace.size(), r.lines);
        for (const auto& a : r.at) {
            ASSERT_LT(a.first, trace.size());
            EXPECT_EQ(trace[a.first], a.second) << a.first;
        }
        EXPECT_EQ(gm_rdi32(me + me::StageEventValue), r.event);
        EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), r.flash);
        EXPECT_EQ(gm_rdi16(me + me::TextureFilterLinear), r.kind == K_HAZE && r.draw ? -1 : 0);
    }
}

// The scrolling picture: moved by pool 0's speed, wrapped by its width when
// it is not above the wrap value, drawn twice; exactly at 0 drawn once.
TEST_F(BackgroundTest, PictureScrollWrapAndSingleDraw) {
    kind(K_PICTURE);
    gm_wrf(gm_rd32(gd::SlotPoolSettings) + rec::SlotPoolSettingRecord::Speed, 3.0f);
    gm_wrf(me + me::StageScrollX, -637.0f);
    run();
    EXPECT_EQ(gm_rdf(me + me::StageScrollX), 0.0f);  // -640 is not above -640: + 640
    EXPECT_EQ(trace, (std::vector<std::string>{"BackBuffer.fill 0 0", "sprite_fast 9 0 0 0"}));
    trace.clear();
    gm_wrf(me + me::StageScrollX, -100.5f);
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"BackBuffer.fill 0 0", "sprite_fast 9 -104 0 0",
                                               "sprite_fast 9 536 0 0"}));
}

// Trails: after the glow kind (StageEventValue 2) the back buffer moves 8
// pixels to the left onto itself before the fading quad; otherwise only the quad.
TEST_F(BackgroundTest, TrailsShiftTheBackBufferAfterTheGlow) {
    kind(K_TRAILS);
    gm_wr32(me + me::StageEventValue, 2);
    gm_wr32(me + me::BlitRectA, 3);
    run();
    EXPECT_EQ(gm_rdi32(me + me::SrcRect), 8);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 800);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 550);
    EXPECT_EQ(trace, (std::vector<std::string>{"BackBuffer.bltfast 0 0 " + std::to_string((int32_t)bb) + " 8 32",
                                               "quad_rect 5 0 0 800 600", "quad_colour 5 0 0 0 0.1", "quad_draw 5 0"}));
    trace.clear();
    gm_wr32(me + me::StageEventValue, 1);
    run();
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_EQ(count("BackBuffer.bltfast"), 0);
}

// Blobs on the fake clock: ten blobs placed and tinted from the tick count
// (the cosine lookup gets the angles), the capture into the overlay, and the
// streaks with each point's own speed.
TEST_F(BackgroundTest, BlobsFollowTheTickCount) {
    kind(K_BLOBS);
    gi_clock(3000);
    for (int i = 0; i <= 100; i++) {
        gm_wrf(s(i) + SR::X, 300.0f);
        gm_wrf(s(i) + SR::Speed, 2.5f);
    }
    run();
    auto places = lines("place");
    ASSERT_EQ(places.size(), 10u);
    for (int b = 0; b < 10; b++) {
        const float x = (float)(std::cos(3.0 + 2304.0 * b) * 20.0), y = (float)(std::sin(3.0 + 3120.0 * b) * 20.0);
        char want[96];
        snprintf(want, sizeof want, "place 21 %g %g", x, y);
        EXPECT_EQ(places[(size_t)b], want) << b;
    }
    EXPECT_EQ(lines("cos").at(0), "cos 60");
    auto tints = lines("quad_colour");
    EXPECT_EQ(tints.at(0), "quad_colour 5 0 0 0 1");  // the opaque black background
    EXPECT_EQ(tints.at(2), "quad_colour 21 703 9716 4803 0.15");  // blob 1 (after the black background)
    EXPECT_EQ(lines("Overlay.capture"), (std::vector<std::string>{"Overlay.capture 0 0 " + std::to_string((int32_t)bb) + " 14 0"}));
    EXPECT_LT(gi_trace_find("blend_off"), gi_trace_find("Overlay.capture 0 0 " + std::to_string((int32_t)bb) + " 14 0"));
    EXPECT_EQ(gm_rdf(s(50) + SR::X), 297.5f);
    EXPECT_EQ(count("quad_draw"), 1 + 10 + 1 + 101);

    // The refill gives each point a speed of 10 r + 0.3 from its third draw, and the streaks' greys.
    SetUp();
    kind(K_BLOBS);
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr16(me + me::BackgroundReset, 0xFFFF);
    rnd_script = {0.5, 0.25, 0.375};
    run();
    EXPECT_EQ(gm_rdi16(me + me::BackgroundReset), 0);
    EXPECT_EQ(gm_rdf(s(0) + SR::Speed), (float)(10.0 * 0.375 + 0.3));
    EXPECT_EQ(gm_rdf(s(0) + SR::X), (float)(398.0 - (double)(float)(10.0 * 0.375 + 0.3)));  // Int(0.5 x 796), moved
    EXPECT_EQ(gm_rdf(s(0) + SR::Y), 134.0f);                                                 // Int(0.25 x 546) - 2
    EXPECT_EQ(gm_rdf(s(100) + SR::Green), 1.25f);
    EXPECT_EQ(rnd_draws, 3 * 101);
}

}  // namespace
}  // namespace shipt
