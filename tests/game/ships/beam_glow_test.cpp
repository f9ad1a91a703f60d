// The glow of a held charge: its rectangle and the ground test, the chain
// ship's lens grabbed from a real back buffer, the Force ship's sparks, the
// Pyrocore ship's glow with its bars and sparkles, and what the charging
// frame does around them (the kind-0 charging sound, the held kind switch,
// the black curtain).
#include <cmath>
#include <cstring>
#include "ships_kit.h"
#include "kit/dx7_kit.h"
#include "dx7/dx7.h"
#include "vbrt/variant.h"

namespace shipt {
namespace {

typedef rec::BeamMoteRecord BM;
typedef rec::SpriteDefRecord SD;

enum : uint32_t { Q_FULL = 3, Q_LAYER = 6, Q_RING = 9, Q_BAR = 12, Q_LENS = 14, Q_MASK = 15 };

struct glow_const { uint32_t addr; bool dbl; double v; };
const glow_const kGlow[] = {
    {0x402380, true, 0.0},    // no charge per frame: the charge stays where a test puts it
    {0x403960, false, 0.25},  {0x402530, true, 3.0},   {0x403848, true, 2.0},   {0x403958, true, 100.0},
    {0x403950, false, 70.0},  {0x40394C, false, 27.0}, {0x402790, true, 0.75},  {0x403948, false, 11.0},
    {0x401410, false, 6.0},   {0x4013C0, false, 40.0}, {0x4023CC, false, 100.0}, {0x401748, false, 4.0},
    {0x403944, false, 9.0},   {0x4023AC, false, 120.0}, {0x403940, false, 50.0}, {0x4026A0, true, 6.0},
    {0x403938, true, 3.0},    {0x401898, true, 2.0},   {0x402388, false, 90.0}, {0x401414, false, 180.0},
    {0x403930, false, 270.0}, {0x401858, true, 2.5},   {0x401870, true, 10.0},  {0x4016C8, true, 1.9},
    {0x40390C, false, 200.0}, {0x403908, false, 100.0}, {0x4023D0, false, 100.0}, {0x40268C, false, 1000.0},
};

std::string g(double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

class GlowTest : public ShipsTest {
public:
    std::vector<int32_t> freqs;  // the frequency each sound call refers to, read at the call

    void SetUp() override {
        ShipsTest::SetUp();
        for (const glow_const& c : kGlow) {
            if (c.dbl) gi_lit_r8(c.addr, c.v);
            else gi_lit_r4(c.addr, (float)c.v);
        }
        gi_import("__vbaPowerR8");
        gi_import("__vbaFPInt");
        freqs.clear();
        gi_declared_array("me", me, me::SndBeamC);
        gi_declared_array("me", me, me::ScoreMultiplier);
        gi_declared_array("me", me, me::ChainCounter);
        gi_declared_array("me", me, me::ChainBonus);
        gm_wr32(gm_rd32(me + me::SndBeamB), 7);
        gm_wr32(me + me::QuadStageLayer, Q_LAYER);
        gm_wr32(me + me::QuadChargeRing, Q_RING);
        gm_wr32(me + me::QuadChargeBar, Q_BAR);
        gm_wr32(me + me::QuadLens, Q_LENS);
        gm_wr32(me + me::QuadLensMask, Q_MASK);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        for (auto a : {std::make_pair(f1::g_00550280, "shoot"), std::make_pair(f1::g_0054FEF0, "beam"),
                       std::make_pair(f1::g_0054FFB0, "force")}) {
            std::string n = a.second;
            gi_trace_form1(a.first, a.second, "L.", [this, n](guest_cpu*, const std::vector<uint32_t>& v) {
                gm_wr16(v[2], held(n, gm_rdi32(v[1])) ? 0xFFFFu : 0u);
                return 0u;
            });
        }
        // The trigger held: the charge is neither released nor raised (no step).
        held = [](const std::string& n, int32_t) { return n == "beam"; };
        gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            freqs.push_back(gm_rd16(v[5]) == (VT_I4 | VT_BYREF) ? gm_rdi32(gm_rd32(v[5] + 8)) : -1);
            return 0u;
        });
        gi_trace_form1(f1::g_0050F670, "puff", "ffL");
        gi_trace_form1(f1::g_005060E0, "quad_at", "Lff");
        gi_trace_form1(f1::g_005063A0, "quad_uv", "LFFFF");
        gi_trace_form1(f1::g_00506EA0, "blend_on", "");
        gi_trace_form1(f1::g_005071C0, "blend_off", "");
        ship(0, 100.0f, 200.0f, {0, 10, 60, 50});
    }
    gi_result frame() { return gi_run(0x00513940u, {me}); }
    uint32_t bs(int p) const { return beam(p); }
    void charging(int p, int32_t ship_kind, float c) {
        gm_wr32(weapons(p) + PW::ShipKind, (uint32_t)ship_kind);
        gm_wrf(bs(p) + BS::Charge, c);
    }
    uint32_t mote(int i) const { return gm_rd32(me + me::BeamAux) + BM::SIZE * (uint32_t)i; }
    // The trace without the key tests and the curtain of the common end.
    std::vector<std::string> fx() const {
        std::vector<std::string> out;
        for (const std::string& l : trace) {
            if (l.rfind("shoot ", 0) == 0 || l.rfind("beam ", 0) == 0 || l.rfind("force ", 0) == 0) continue;
            if (l.rfind("quad_colour 6 ", 0) == 0 || l.rfind("quad_rect 6 ", 0) == 0 || l.rfind("quad_draw 6 ", 0) == 0)
                continue;
            out.push_back(l);
        }
        return out;
    }
    float ec_x() const { return gm_rdf(st + st::EffectCentreX); }
    float ec_y() const { return gm_rdf(st + st::EffectCentreY); }
    int32_t src(int k) const { return gm_rdi32(me + me::SrcRect + 4u * (uint32_t)k); }
};

TEST_F(GlowTest, RectangleAndGroundTestTable) {
    // Ship kind 3 has no glow of its own and undrawn frames no curtain: only
    // the rectangle, the ground test and the puff remain. FieldOffsetY 20:
    // the bottom zone starts below y 530.
    struct row { float charge; int32_t left, half, right; };
    const row rows[] = {{5.4f, 156, 0, 157}, {6.0f, 156, 1, 158}, {165.0f, 156, 27, 211}};
    for (const row& r : rows) {
        for (int below = 0; below <= 1; below++) {
            SCOPED_TRACE(std::to_string(r.charge) + (below ? " below" : " at"));
            SetUp();
            gm_wr32(me + me::FieldOffsetY, 20);
            gm_wr16(me + me::DrawThisFrame, 0);
            const int32_t top = 530 + below;
            ship(0, 100.0f, (float)(top + r.half - 30), {0, 10, 60, 50});
            charging(0, 3, r.charge);
            rnd_script = {0.9};
            trace.clear();
            ASSERT_EQ(frame().exit, 0);
            EXPECT_EQ(src(0), r.left);
            EXPECT_EQ(src(1), top);
            EXPECT_EQ(src(2), r.right);
            EXPECT_EQ(src(3), top + 2 * r.half);
            EXPECT_EQ(rnd_draws, below);  // one draw only inside the zone, above the chance: no puff
            EXPECT_EQ(fx(), std::vector<std::string>{});
        }
    }
    // Inside the zone and under the chance: a puff at a random point of the
    // rectangle, on an undrawn frame too.
    SetUp();
    gm_wr32(me + me::FieldOffsetY, 20);
    gm_wr16(me + me::DrawThisFrame, 0);
    ship(0, 100.0f, 600.0f, {0, 10, 60, 50});  // rectangle 156, 603 - 657
    charging(0, 2, 60.0f);                      // 156 625 176 635
    rnd_script = {0.2, 0.25, 0.5, 0.875};
    trace.clear();
    frame();
    EXPECT_EQ(rnd_draws, 4);
    // X = 156 + 0.25 x 20 - 3, Y = 625 + 0.5 x 10 - 3, Size = Round(0.75 + 5 x 0.875) = Round(5.125)
    EXPECT_EQ(fx(), (std::vector<std::string>{"puff 158 627 5"}));
    EXPECT_EQ(gm_rdf(me + me::ScriptTimeScale), 0.0f);  // the chain ship's lens needs a drawn frame
    // A draw exactly at the chance (0.25) makes no puff.
    rnd_script = {0.25};
    rnd_draws = 0;
    trace.clear();
    frame();
    EXPECT_EQ(rnd_draws, 1);
    EXPECT_EQ(fx(), std::vector<std::string>{});
}

// The chain ship's lens on the DirectDraw emulation: a 256 x 256 back buffer
// with a gradient, a 64 x 64 lens and an 8 x 8 keyed mask with one white pixel.
class LensTest : public GlowTest {
public:
    uint32_t back = 0, lens = 0, mask = 0;
    void SetUp() override {
        GlowTest::SetUp();
        dx7_reset_for_tests();
        uint32_t dx = dx7_create();
        uint32_t res = dx_result();
        ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
        const uint32_t dd = gm_rd32(res);
        auto make = [&](int w, int h, bool keyed) {
            dx_surf_req q;
            q.w = w;
            q.h = h;
            q.caps = DDSCAPS_OFFSCREENPLAIN;
            q.bits = 32;
            q.rm = 0xFF0000;
            q.gm = 0xFF00;
            q.bm = 0xFF;
            q.key = keyed;
            q.key_value = 0;
            uint32_t s = dx_create(dd, q);
            EXPECT_NE(s, 0u);
            return s;
        };
        back = make(256, 256, false);
        lens = make(64, 64, false);
        mask = make(8, 8, true);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) dx_set_px(back, x, y, (uint32_t)(x << 8 | y) | 0x10000u);
        dx_fill_all(lens, 0x123456);
        dx_fill_all(mask, 0);
        dx_set_px(mask, 5, 5, 0xFFFFFF);
        gm_wr32(me + me::BackBuffer, back);
        uint32_t l = sprite_def(Q_LENS), m = sprite_def(Q_MASK);
        gm_wr32(l + SD::Surface, lens);
        gm_wr16(l + SD::TexWidth, 64);
        gm_wr16(l + SD::TexHeight, 64);
        gm_wr32(m + SD::Surface, mask);
        for (uint32_t k = 0; k < 4; k++) gm_wr32(m + SD::SrcRect + 4 * k, k < 2 ? 0u : 8u);
        ship(0, 100.0f, 100.0f, {0, 10, 60, 50});
    }
    uint32_t at_back(int x, int y) const { return (uint32_t)(x << 8 | y) | 0x10000u; }
};

TEST_F(LensTest, ChargingChainShipGrabsDrawsAndSparkles) {
    // Charge 82.5: radius Round(5 + 27 x 82.5 / 163.5) = Round(18.62) = 19 (163.5 the image's cap value);
    // the point (170, 132); grab half side 13.5: (156.5 .. 183.5) rounds to 156 .. 184.
    charging(0, 2, 82.5f);
    gm_wrf(me + me::ScriptTimeScale, 1.0f);
    gm_wr16(mote(0) + BM::Active, 0xFFFF);
    gm_wrf(mote(0) + BM::X, 300.0f);
    gm_wrf(mote(0) + BM::Y, 40.0f);
    gm_wr16(mote(3) + BM::Active, 0xFFFF);
    gm_wrf(mote(3) + BM::X, 20.0f);
    gm_wrf(mote(3) + BM::Y, 24.0f);
    gm_wr16(mote(6) + BM::Active, 0xFFFF);  // player 1's
    rnd_script = {0.1, 0.2, 0.3, 0.0, 1.0, 0.4, 0.6, 0.8, 0.25, 0.75, 0.5, 0.5, 0.5};
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(gm_rdf(me + me::ScriptTimeScale), (float)(1.0 + 82.5 * 2.0 / 100.0));
    EXPECT_EQ(ec_x(), 170.0f);
    EXPECT_EQ(ec_y(), 132.0f);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 19);
    for (int k = 0; k < 4; k++) EXPECT_EQ(gm_rdi32(me + me::DestRect + 4u * k), k < 2 ? 0 : 64);
    EXPECT_EQ(gm_rdi16(me + me::TextureFilterLinear), 0);
    const std::vector<std::string> want = {
        "particle 151 113 0 0 0.1 0.2 0.3 38 1 1 0 38",
        "blend_off",
        "blend_on",
        "quad_uv 14 0 0 1 1",
        "quad_rect 14 151 113 189 151",
        "quad_colour 14 1 1 1 1",
        "quad_draw 14 0",
        "quad_rect 3 151 113 189 151",
        "quad_colour 3 1 1 1 0.3",
        "quad_draw 3 -1",
        // motes 0 and 3 of 0 .. 5: X - 12, Y - 12, speeds 2r - 1, colour r3 .. r5
        "particle 288 28 -1 1 0.4 0.6 0.8 16 3 7 16 0",
        "particle 8 12 -0.5 0.5 0.5 0.5 0.5 16 3 7 16 0",
    };
    std::vector<std::string> got = fx();
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(got, want);
    EXPECT_EQ(rnd_draws, 13);  // three for the disc, five per active mote
    // The grab: the square scaled over the whole lens, the mask's white pixel over it.
    EXPECT_EQ(dx_px(lens, 0, 0) & 0xFFFFFF, at_back(156, 118));
    EXPECT_EQ(dx_px(lens, 63, 63) & 0xFFFFFF, at_back(183, 145));
    EXPECT_EQ(dx_px(lens, 32, 0) & 0xFFFFFF, at_back(170, 118));
    EXPECT_EQ(dx_px(lens, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dx_px(lens, 4, 5) & 0xFFFFFF, at_back(156 + 4 * 28 / 64, 118 + 5 * 28 / 64));
    EXPECT_EQ(gi_call_count("__vbaHresultCheckObj"), 0);

    // A lens whose texture is not square: the grab's target is its own width by its own height.
    const uint32_t ld = sprite_def(Q_LENS);
    gm_wr16(ld + SD::TexHeight, 48);
    ASSERT_EQ(frame().exit, 0);
    const int32_t uneven[4] = {0, 0, 64, 48};
    for (int k = 0; k < 4; k++) EXPECT_EQ(gm_rdi32(me + me::DestRect + 4u * k), uneven[k]) << k;
    gm_wr16(ld + SD::TexHeight, 64);

    // Near the edge the grab reaches past the back buffer: nothing is copied,
    // no error is recorded, the lens keeps its picture; the mask still lands.
    dx_fill_all(lens, 0x123456);
    ship(0, -80.0f, 100.0f, {0, 10, 60, 50});
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(dx_px(lens, 0, 0) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(dx_px(lens, 63, 63) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(dx_px(lens, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(gi_call_count("__vbaHresultCheckObj"), 0);
    EXPECT_EQ(count("quad_draw 14"), 1);

    // An undrawn frame: nothing of the lens, no time gained, the point kept.
    ship(0, 100.0f, 100.0f, {0, 10, 60, 50});
    gm_wr16(me + me::DrawThisFrame, 0);
    dx_fill_all(lens, 0x123456);
    gm_wrf(st + st::EffectCentreX, 1.0f);
    const float scale = gm_rdf(me + me::ScriptTimeScale);
    rnd_draws = 0;
    trace.clear();
    frame();
    EXPECT_EQ(fx(), std::vector<std::string>{});
    EXPECT_EQ(rnd_draws, 0);
    EXPECT_EQ(gm_rdf(me + me::ScriptTimeScale), scale);
    EXPECT_EQ(ec_x(), 1.0f);
    EXPECT_EQ(dx_px(lens, 0, 0) & 0xFFFFFF, 0x123456u);

    // The point follows the ship on each axis on its own: ship at (100, 140).
    ship(0, 100.0f, 140.0f, {0, 10, 60, 50});
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(ec_x(), 170.0f);
    EXPECT_EQ(ec_y(), 172.0f);
}

TEST_F(LensTest, MoteFiveSparklesForBothPlayersAndFullChargeShimmers) {
    gm_wr32(gd::LastPlayerIndex, 1);
    ship(1, 100.0f, 300.0f, {0, 10, 60, 50});
    charging(0, 2, 50.0f);
    charging(1, 2, 50.0f);
    for (int i : {4, 5, 10}) gm_wr16(mote(i) + BM::Active, 0xFFFF);
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    int per_player[2] = {0, 0}, p = -1;
    for (const std::string& l : fx()) {
        if (l.rfind("particle", 0) == 0 && l.find(" 16 3 7 16 0") == std::string::npos) p++;  // a glow disc
        else if (l.rfind("particle", 0) == 0) per_player[p]++;
    }
    EXPECT_EQ(per_player[0], 2);  // motes 4 and 5
    EXPECT_EQ(per_player[1], 2);  // motes 5 and 10
    EXPECT_EQ(rnd_draws, 2 * 3 + 4 * 5);

    // At the full charge, and exactly at the image's cap value, the motes give no
    // sparkle: two faint copies of the ship.
    for (float full : {165.0f, 163.5f}) {
        SCOPED_TRACE(full);
        SetUp();
        charging(0, 2, full);
        gm_wr16(mote(0) + BM::Active, 0xFFFF);
        gm_wr32(me + me::StageClock, 30);
        gm_wr32(player(0) + PR::TiltFrame, 3);
        gm_wr32(player(0) + PR::ShipAnimFrame, 1);  // sprite 10 + 3 + 5 = 18
        trace.clear();
        frame();
        const double s60 = (float)std::sin(M_PI / 3), c120 = -0.5f, s150 = (float)std::sin(5 * M_PI / 6), c180 = -1.0f;
        const std::vector<std::string> want = {
            "quad_colour 18 1 1 1 0.2",
            "quad_at 18 " + g((float)(100 + 2 * s60)) + " " + g((float)(100 + 2 * c120)),
            "quad_draw 18 0",
            "quad_at 18 " + g((float)(100 - 2 * s150)) + " " + g((float)(100 - 2 * c180)),
            "quad_draw 18 0",
        };
        std::vector<std::string> got = fx();
        ASSERT_GE(got.size(), want.size());
        got.erase(got.begin(), got.end() - (long)want.size());
        EXPECT_EQ(got, want);
        EXPECT_EQ(count("particle"), 1);  // the disc alone
    }

    // A tilt from a damaged save outside the table: no copies, one log line.
    SetUp();
    charging(0, 2, 165.0f);
    gm_wr32(player(0) + PR::TiltFrame, 7);
    const int before = kit_log_count("ShipSprites");
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(count("quad_at"), 0);
    EXPECT_EQ(kit_log_count("ShipSprites") - before, 1);
}

TEST_F(GlowTest, ForceSparksTable) {
    struct row { float charge; int32_t clock; int rnd; const char* third; };
    const row rows[] = {
        {99.9f, 4, 9, nullptr},
        {100.0f, 4, 10, "particle 104 204 -4 -5 0.1 0.1 1 4 0 20 1 10"},
        {100.0f, 5, 10, "particle 104 209 -4 5 0.1 0.1 1 4 0 20 1 10"},
        {100.0f, -3, 10, "particle 104 209 -4 5 0.1 0.1 1 4 0 20 1 10"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.charge) + " clock " + std::to_string(r.clock));
        SetUp();
        charging(0, 1, r.charge);
        gm_wr32(me + me::StageClock, (uint32_t)r.clock);
        rnd_script = {0.5, 0.25, 1.0, 0.1, 0.2, 0.3, 0.75, 0.5, 0.5, 0.25};
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        EXPECT_EQ(rnd_draws, r.rnd);
        std::vector<std::string> want = {
            // X 64 + 100, Y 8 + 200 + 12 x 0.5; VX 2 x 0.25 - 10; VY 3 x 1 - 2; life Round(20 + 1.5)
            "particle 164 214 -9.5 1 0.1 0.2 0.3 8 0 22 1 " + g((float)(r.charge / 11.0)),
            // delay Round(charge / 40); life Round(5 + 1); Extra 6 x 0.5
            "particle 132 232 0 0 0.1 0.1 1 1 " + std::to_string((int)std::nearbyint(r.charge / 40.0)) + " 6 4 3",
        };
        if (r.third) want.push_back(r.third);
        EXPECT_EQ(lines("particle"), want);
        EXPECT_EQ(ec_x(), 132.0f);
        EXPECT_EQ(ec_y(), 232.0f);
    }
}

TEST_F(GlowTest, PyrocoreGlowSweepAndSparkles) {
    // Ship (100, 200), box 0 10 60 50, weapon level 1: green 2.5 + 2.5.
    struct row { float charge; bool bars; float sweep; bool white; };
    const row rows[] = {
        {30.5f, true, 60.0f, false},   // Round 30: n 1, d 32, 30 Mod 32 = 30: 2 x 30
        {31.5f, true, 0.0f, false},    // Round 32: n 2, d 16, 32 Mod 16 = 0
        {120.0f, true, 0.0f, false},   // exactly at the white threshold: Round 120: n 4, d 8, 120 Mod 8 = 0
        {130.0f, true, 40.0f, true},   // Round 130: n 5, d Round(6.4) = 6, 130 Mod 6 = 4: 10 x 4
        {163.4f, true, 36.0f, true},   // below the cap value 163.5: n 6, d 5, 163 Mod 5 = 3: 12 x 3
        {163.6f, false, 0.0f, true},   // above it the step stores the full charge: no bars
        {165.0f, false, 0.0f, true},   // the full charge: no bars
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.charge);
        SetUp();
        charging(0, 0, r.charge);
        gm_wr32(player(0) + PR::WeaponLevel, 1);
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        // A charge above the cap value is stored as the full 165 first.
        const float charge = r.charge > kS(0x4037B0) ? 165.0f : r.charge;
        const int c = (int)std::nearbyint(charge);
        const int l = 156, t = 230 - c / 6, rt = 156 + c / 3, b = 230 + c / 6;
        std::vector<std::string> want = {
            "quad_colour 3 0.6 5 1 1",
            "quad_rect 3 " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(rt) + " " +
                std::to_string(b),
            "quad_draw 3 0",
        };
        if (r.white) {
            want.push_back("quad_colour 3 1 1 1 " + g((float)((charge - 120.0) / 50.0)));
            want.push_back(want[1]);
            want.push_back("quad_draw 3 0");
        }
        if (r.bars) {
            const int n = c / 32 + 1;
            const int d = (int)std::nearbyint(32.0 / n);
            const double x0 = 2.0 * n * (c % d) + 100.0;
            const struct { double l, m; const char* a; } bars[3] = {{x0 - 6, 3, "0.2"}, {x0 - 4, 6, "0.4"}, {x0, 2, "0.6"}};
            for (const auto& br : bars) {
                want.push_back("quad_rect 12 " + g(br.l) + " " + g(210 - br.m) + " " + g(x0 + 10) + " " + g(250 + br.m));
                want.push_back(std::string("quad_colour 12 0.9 5 1 ") + br.a);
                want.push_back("quad_draw 12 0");
            }
            EXPECT_EQ(x0, 100.0 + r.sweep);
        }
        // One draw per sparkle, each angle in its own band of 90: Round(90 r), Round(90 + 90 r),
        // Round(180 + 90 r), Round(270 + 90 r) with the draws 0.3125, 0.8671875, 0.0546875, 0.6328125.
        for (int a : {28, 168, 185, 327}) {
            want.push_back("quad_rot 9 1 5 1 0.3 " + std::to_string(a));
            want.push_back("quad_draw 9 0");
        }
        EXPECT_EQ(fx(), want);
        ASSERT_EQ(placed.size(), 4u);
        for (const Box& p : placed) {
            EXPECT_EQ(p.l, l - 5);
            EXPECT_EQ(p.t, t - 5);
            EXPECT_EQ(p.r, rt + 7);
            EXPECT_EQ(p.b, b + 7);
        }
        EXPECT_EQ(rnd_draws, 4);
        EXPECT_EQ(ec_x(), (float)(100.0 + 60 + c / 6 - 1.9));
        EXPECT_EQ(ec_y(), (float)(40 / 1.9 + 10 + 200.0 - 0.625));
    }

    // A sweep range that gives no step: the bars stay at the left edge, one log line.
    SetUp();
    gi_lit_r4(0x401848, 0.4f);  // d = Round(0.4 / n) = 0
    charging(0, 0, 50.0f);
    const int before = kit_log_count("varredura");
    for (int k = 0; k < 2; k++) {
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        EXPECT_EQ(lines("quad_rect 12").at(2), "quad_rect 12 100 208 110 252");
    }
    EXPECT_LE(kit_log_count("varredura") - before, 1);
}

TEST_F(GlowTest, ChargingFrameSoundKindHoldAndBlackCurtain) {
    // The kind-0 charging sound twice a frame at the pitch of the charge, 30000 at full.
    gi_lit_r8(0x402380, 7.3);
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    charging(0, 3, 50.0f);
    frame();
    const float c = (float)(50.0 + 7.3);
    const int32_t pitch = (int32_t)std::nearbyint(1000.0 + 100.0 * (double)c);
    EXPECT_EQ(freqs, (std::vector<int32_t>{pitch, pitch}));
    EXPECT_EQ(lines("sound"), (std::vector<std::string>{"sound 7 1", "sound 7 1"}));
    freqs.clear();
    gm_wrf(bs(0) + BS::Charge, 160.0f);
    frame();
    EXPECT_EQ(freqs, (std::vector<int32_t>{30000, 30000}));

    // BeamAlternationOption: FORCEMODE held asks for kind 1, which a held
    // charge of kind 0 takes next frame (charge gone).
    SetUp();
    gm_wr16(me + me::BeamAlternationOption, 0xFFFF);
    charging(0, 3, 40.0f);
    held = [](const std::string& n, int32_t) { return n == "force"; };
    frame();
    EXPECT_EQ(gm_rdi32(bs(0) + BS::RequestedKind), 1);
    EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamKind), 0);
    EXPECT_EQ(gm_rdi16(bs(0) + BS::InFlight), 0);  // FORCEMODE is the trigger too: no release
    frame();
    EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamKind), 1);
    EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), 0.0f);

    // The curtain of a kind-0 charge is black, its opacity Charge / 200.
    SetUp();
    charging(0, 3, 50.0f);
    trace.clear();
    frame();
    EXPECT_EQ(lines("quad_colour 6"), (std::vector<std::string>{"quad_colour 6 0 0 0 0.25"}));
    EXPECT_EQ(lines("quad_rect 6"), (std::vector<std::string>{"quad_rect 6 0 0 800 200", "quad_rect 6 0 260 800 550"}));
}

}  // namespace
}  // namespace shipt
