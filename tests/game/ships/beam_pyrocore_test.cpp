// The Pyrocore ship's flying beam: the minimum-charge cancel, the step, trail
// and body, the bolts and ribbons by weapon level, leaving the screen, the
// head-on stop and the hit passes against a scripted area hit, the burst.
#include <cmath>
#include <deque>
#include "ships_kit.h"

namespace shipt {
namespace {

enum : uint32_t { Q_FULL = 3, Q_LAYER = 6, Q_TAIL = 7 };

struct pyro_const { uint32_t addr; bool dbl; double v; };
const pyro_const kPyro[] = {
    {0x402528, false, 14.0}, {0x403970, true, 1.5},  {0x403964, false, 2.0}, {0x402688, false, 50.0},
    {0x4024B0, false, 7.0},  {0x401858, true, 2.5},  {0x4016C8, true, 1.9},  {0x4013C0, false, 40.0},
    {0x401410, false, 6.0},
};

std::string g(double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

class PyroTest : public ShipsTest {
public:
    struct pass { int32_t left; bool flagged; };
    std::deque<pass> passes;  // the area hit's answers; past them: nothing hit
    struct seen { int32_t strength, chain; int16_t pierce; uint32_t flagged_ref, player_ref; };
    std::vector<seen> hits;
    std::vector<std::pair<uint32_t, uint32_t>> bolt_refs;  // X1 and Y1 references
    std::vector<std::pair<uint32_t, uint32_t>> trails;     // ribbon histories
    std::vector<std::pair<int32_t, int32_t>> src_at_rect;  // SrcRect Left and Right at each quad rectangle

    void SetUp() override {
        ShipsTest::SetUp();
        for (const pyro_const& c : kPyro) {
            if (c.dbl) gi_lit_r8(c.addr, c.v);
            else gi_lit_r4(c.addr, (float)c.v);
        }
        gi_import("__vbaPowerR8");
        passes.clear();
        hits.clear();
        bolt_refs.clear();
        trails.clear();
        src_at_rect.clear();
        gi_declared_array("me", me, me::SndBeamC);
        gi_declared_array("me", me, me::ScoreMultiplier);
        gi_declared_array("me", me, me::ChainCounter);
        gi_declared_array("me", me, me::ChainBonus);
        gm_wr32(me + me::QuadStageLayer, Q_LAYER);
        gm_wr32(me + me::QuadBeamTail, Q_TAIL);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        for (uint32_t slot : {f1::g_00550280, f1::g_0054FEF0, f1::g_0054FFB0}) gi_form1_double(slot, "key", 2);
        gi_trace_form1(f1::g_004C3E10, "area_hit", "vvvvvIILLIL.", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            hits.push_back({(int32_t)v[5], gm_rdi32(gm_rd32(me + me::ChainCounter)), (int16_t)gm_rd16(v[7]), v[10],
                            v[11]});
            pass p{(int32_t)v[5], false};
            if (!passes.empty()) { p = passes.front(); passes.pop_front(); }
            gm_wr16(v[10], p.flagged ? 0xFFFFu : 0u);
            gm_wr32(v[12], (uint32_t)p.left);
            return 0u;
        });
        gi_trace_form1(f1::g_005353A0, "bolt", "FFFFFvFFFF.I", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            bolt_refs.push_back({v[1], v[2]});
            return 0u;
        });
        gi_trace_form1(f1::g_00536110, "ribbon", "FF..FFFFFII", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            trails.push_back({v[3], v[4]});
            return 0u;
        });
        gi_trace_form1(f1::g_00506270, "quad_rect", "Lffff", [this](guest_cpu*, const std::vector<uint32_t>&) {
            src_at_rect.push_back({gm_rdi32(me + me::SrcRect), gm_rdi32(me + me::SrcRect + 8)});
            return 0u;
        });
        ship(0, 100.0f, 200.0f, {0, 10, 60, 50});
        gm_wr32(weapons(0) + PW::ShipKind, 0);
        gm_wr32(player(0) + PR::WeaponLevel, 1);  // green 1 x 2.5 + 0.375
        flying(100.0f);
    }
    void flying(float released) {
        uint32_t b = beam(0);
        gm_wr16(b + BS::InFlight, 0xFFFF);
        gm_wrf(b + BS::HeadX, 300.0f);
        gm_wrf(b + BS::HeadY, 236.0f);  // the front's line and the tail's centre apart: a swap shows
        gm_wrf(b + BS::OriginX, 160.0f);
        gm_wrf(b + BS::OriginY, 230.0f);
        gm_wrf(b + BS::Size, 20.0f);
        gm_wrf(b + BS::ChargeAtRelease, released);
        gm_wr32(b + BS::Strength, 900);
    }
    gi_result frame() { return gi_run(0x00513940u, {me}); }
    std::vector<std::string> fx() const {
        std::vector<std::string> out;
        for (const std::string& l : trace)
            if (l.rfind("key", 0) != 0) out.push_back(l);
        return out;
    }
    uint32_t bs() const { return beam(0); }
    float mult() const { return gm_rdf(gm_rd32(me + me::ScoreMultiplier)); }
    int32_t chain() const { return gm_rdi32(gm_rd32(me + me::ChainCounter)); }
};

TEST_F(PyroTest, FlightBodyAndFront) {
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 308.0f);
    // h = 10: body from the tail piece's end to 10 past the front, 1.9 above and below the tail's
    // centre; the hit rectangle about the front's line.
    const std::string top = g((float)(230 - 10 - 1.9)), bottom = g((float)(230 + 10 + 1.9));
    const std::vector<std::string> want = {
        "quad_rect 6 180 " + top + " 318 " + bottom,
        "quad_colour 6 0.7 2.875 1 1",
        "quad_rect 7 160 " + top + " 180 " + bottom,
        "quad_colour 7 0.7 2.875 1 1",
        "quad_draw 6 0",
        "quad_draw 7 0",
        // the hit rectangle at the front, its glow, then stretched back over the step
        "quad_colour 3 0.7 2.875 1 1",
        "quad_rect 3 308 226 328 246",
        "quad_draw 3 0",
        "scan 300 226 328 246 -1",
        "area_hit 300 226 328 246 900 -1 0 -1 0 0 0",
    };
    EXPECT_EQ(fx(), want);
    EXPECT_EQ(gm_rdf(st + st::BeamBodyTop), (float)(230 - 10 - 1.9));
    EXPECT_EQ(gm_rdi32(me + me::SrcRect), 300);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 328);
    // While the tail piece is placed, SrcRect spans the tail: Round(OriginX) to Round(20 + OriginX).
    ASSERT_EQ(src_at_rect.size(), 3u);
    EXPECT_EQ(src_at_rect[1], (std::pair<int32_t, int32_t>{160, 180}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].flagged_ref, st + st::BeamHitFlagged);
    EXPECT_EQ(hits[0].player_ref, st + st::BeamPlayer);
    EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), -1);
    EXPECT_EQ(chain(), 0);

    // Undrawn: it moves and hits, nothing is drawn.
    gm_wr16(me + me::DrawThisFrame, 0);
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 316.0f);
    EXPECT_EQ(fx(), (std::vector<std::string>{"scan 308 226 336 246 -1", "area_hit 308 226 336 246 900 -1 0 -1 0 0 0"}));

    // Full charge: one trail particle a frame, piercing passes, no head-on scan; 165.5 trails none.
    struct row { float released; int trail; };
    for (const row& r : {row{165.0f, 1}, row{165.5f, 0}}) {
        SCOPED_TRACE(r.released);
        SetUp();
        flying(r.released);
        trace.clear();
        frame();
        EXPECT_EQ(lines("particle"), r.trail ? std::vector<std::string>{"particle 322 226 -2 0 1 2.875 1 20 0 15 3 10"}
                                             : std::vector<std::string>{});
        EXPECT_EQ(count("scan"), 0);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits[0].pierce, r.trail ? -1 : 0);
    }

    // The tail's SrcRect rounds halves to even.
    struct tail { float origin; int32_t left, right; };
    for (const tail& t : {tail{160.5f, 160, 180}, tail{161.5f, 162, 182}}) {
        SCOPED_TRACE(t.origin);
        SetUp();
        gm_wrf(bs() + BS::OriginX, t.origin);
        frame();
        ASSERT_EQ(src_at_rect.size(), 3u);
        EXPECT_EQ(src_at_rect[1], (std::pair<int32_t, int32_t>{t.left, t.right}));
    }
}

TEST_F(PyroTest, MinimumChargeAndLeavingTheScreen) {
    // Just below the minimum: cancelled, charge and all, unmoved and untouched.
    flying(9.99f);
    gm_wrf(bs() + BS::Charge, 3.0f);
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), 0);
    EXPECT_EQ(gm_rdf(bs() + BS::Charge), 0.0f);
    EXPECT_EQ(gm_rdf(bs() + BS::ChargeAtRelease), 0.0f);
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 300.0f);
    EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), 0);
    EXPECT_EQ(fx(), std::vector<std::string>{});
    // At the minimum it flies.
    SetUp();
    flying(10.0f);
    frame();
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 308.0f);

    // A front at the image's right edge (796) is on screen; past it the beam ends before any hit.
    struct row { float head; bool gone; };
    for (const row& r : {row{788.0f, false}, row{789.0f, true}}) {
        SCOPED_TRACE(r.head);
        SetUp();
        gm_wrf(bs() + BS::HeadX, r.head);
        trace.clear();
        frame();
        EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), r.gone ? 0 : -1);
        EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), r.gone ? 10 : 0);
        EXPECT_EQ(count("area_hit"), r.gone ? 0 : 1);
        EXPECT_EQ(count("quad_draw 6"), 1);  // the body is drawn either way
        EXPECT_EQ(gm_rdf(bs() + BS::ChargeAtRelease), 100.0f);
    }
}

TEST_F(PyroTest, BoltsAndRibbonsByWeaponLevel) {
    struct row { int32_t level; float released; float origin; int bolts; int ribbons; const char* bolt; };
    const row rows[] = {
        {1, 165.0f, 160.0f, 0, 0, nullptr},
        {2, 119.0f, 160.0f, 1, 0, "bolt 160 230 318 230 5 8 10 0.7 0.4 1 -1"},  // (308 - 160) \ 18 = 8
        {2, 120.0f, 160.0f, 2, 0, nullptr},
        {2, 119.0f, 295.0f, 1, 0, "bolt 295 230 318 230 5 0 10 0.7 0.4 1 -1"},  // 13 px: 0 segments
        {3, 164.0f, 160.0f, 2, 0, nullptr},
        {3, 163.5f, 160.0f, 2, 4, nullptr},  // the image's cap value: ribbons
        {3, 165.0f, 160.0f, 2, 0, nullptr},  // the full charge is not that value here: none
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.level) + " " + std::to_string(r.released));
        SetUp();
        flying(r.released);
        gm_wrf(bs() + BS::OriginX, r.origin);
        gm_wr32(player(0) + PR::WeaponLevel, (uint32_t)r.level);
        trace.clear();
        frame();
        EXPECT_EQ(count("bolt"), r.bolts);
        if (r.bolt) { EXPECT_EQ(lines("bolt").at(0), r.bolt); }
        for (const auto& ref : bolt_refs) {
            EXPECT_EQ(ref.first, bs() + BS::OriginX);
            EXPECT_EQ(ref.second, bs() + BS::OriginY);
        }
        EXPECT_EQ(count("ribbon"), r.ribbons);
    }

    // The ribbons: two mirrored pairs about the front, each head with its glow.
    for (int drawn = 1; drawn >= 0; drawn--) {
        SCOPED_TRACE(drawn);
        SetUp();
        flying(163.5f);
        gm_wr32(player(0) + PR::WeaponLevel, 3);
        gm_wr16(me + me::DrawThisFrame, drawn ? 0xFFFF : 0);
        trace.clear();
        frame();
        const uint32_t sn = gm_rd32(me + me::SinTable);
        const double s1 = gm_rdf(sn + 4 * 222), s3 = gm_rdf(sn + 4 * 74);  // Round(148 x 1.5), Round(148 x 0.5)
        const float y[4] = {(float)(236 + 16 * s1), (float)(236 - 16 * s1), (float)(236 + 48 * s3),
                            (float)(236 - 48 * s3)};
        std::vector<std::string> want, glow;
        for (float yk : y) {
            want.push_back("ribbon 308 " + g(yk) + " 15 10 0.7 0.4 1 -1 -1");
            glow.push_back("quad_rect 3 298 " + g((float)(yk - 10.0)) + " 318 " + g((float)(yk + 10.0)));
        }
        EXPECT_EQ(lines("ribbon"), want);
        const std::vector<std::pair<uint32_t, uint32_t>> hist = {
            {st + st::RibbonTrail1X, st + st::RibbonTrail1Y}, {st + st::RibbonTrail2X, st + st::RibbonTrail2Y},
            {st + st::RibbonTrail3X, st + st::RibbonTrail3Y}, {st + st::RibbonTrail4X, st + st::RibbonTrail4Y}};
        EXPECT_EQ(trails, hist);
        auto rects = lines("quad_rect 3");
        if (drawn) {
            ASSERT_EQ(rects.size(), 5u);  // and the front's glow
            rects.pop_back();
            EXPECT_EQ(rects, glow);
            EXPECT_EQ(count("quad_draw 3"), 9);
            EXPECT_EQ(lines("quad_colour 3").at(0), "quad_colour 3 0.7 0.4 1 1");
        } else {
            EXPECT_EQ(rects.size(), 0u);
        }
        EXPECT_EQ(gm_rdf(st + st::EffectCentreY), y[3]);
    }
}

TEST_F(PyroTest, HitPassTable) {
    struct row {
        const char* what;
        float released;
        bool head_on;
        std::vector<PyroTest::pass> script;
        int passes, damaging;
        int32_t strength;
        float size;
        bool ended;
        int burst;        // burst particles (0: none)
        bool flagged;     // the burst's variant
    };
    const row rows[] = {
        {"nothing hit", 100.0f, false, {}, 1, 0, 900, 20.0f, false, 0, false},
        {"two destroyed, then nothing", 165.0f, false, {{400, false}, {100, false}}, 3, 2, 100, 3.0f, false, 0,
         false},
        {"capped size", 100.0f, false, {{40000, false}}, 2, 1, 40000, 55.0f, false, 0, false},
        {"size at the cap", 100.0f, false, {{22500, false}}, 2, 1, 22500, 50.0f, false, 0, false},
        {"used up, 4", 4.0f, false, {{0, false}}, 1, 0, 900, 20.0f, true, 1, false},
        {"used up, 5", 5.0f, false, {{0, false}}, 1, 0, 900, 20.0f, true, 2, false},
        {"used up on a flagged part", 165.0f, false, {{400, false}, {0, true}}, 2, 1, 400, 6.0f, true, 34, true},
        {"head-on", 100.0f, true, {}, 1, 0, 900, 20.0f, true, 0, false},
        {"released at the cap: not stopped head-on", 163.5f, true, {}, 1, 0, 900, 20.0f, false, 0, false},
        {"head-on and used up", 100.0f, true, {{0, true}}, 1, 0, 900, 20.0f, true, 21, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        gi_lit_r4(0x4023C8, 3.0f);  // the minimum charge below the smallest release of the table
        flying(r.released);
        gm_wrf(gm_rd32(me + me::ScoreMultiplier), 1.0f);
        gm_wr32(gm_rd32(me + me::ChainCounter), 4);
        for (const auto& p : r.script) passes.push_back(p);
        scan_answer = [&](const Box&) { return r.head_on; };
        rnd_draws = 0;
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        ASSERT_EQ((int)hits.size(), r.passes);
        for (int k = 0; k < r.passes; k++) EXPECT_EQ(hits[k].chain, 5 + k) << k;  // one above while they run
        EXPECT_EQ(mult(), (float)(1.0 + 0.5 * r.damaging));
        EXPECT_EQ(chain(), 4 + r.damaging);
        EXPECT_EQ(gm_rdi32(bs() + BS::Strength), r.strength);
        EXPECT_EQ(gm_rdf(bs() + BS::Size), r.size);
        EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), r.ended ? 0 : -1);
        EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), r.ended ? 10 : 0);
        const int h = (int)std::nearbyint(r.size) / 2;
        std::vector<std::string> want;
        if (r.released == 165.0f) want.push_back("particle 322 226 -2 0 1 2.875 1 20 0 15 3 10");  // the trail
        // Only a beam released below the image's cap (163.5) looks for an object head-on.
        const bool weaker = r.released < 163.5f;
        EXPECT_EQ(count("scan"), weaker ? 1 : 0);
        if (r.head_on && weaker) want.push_back("particle 308 " + g(236 - h) + " 0 0 0.7 2.875 1 " + std::to_string((int)r.size) +
                                      " 0 10 1 0");
        if (r.burst) {
            want.push_back("particle 308 " + g(236 - h) + " 0 0 0.7 2.875 1 " + std::to_string((int)r.size) + " 1 10 1 0");
            // Burst particle k takes the frame's draws from k n on: flagged, speed (2 r1 - 12, 7 r2 - 0.75)
            // and 6 r3; plain, speed (5 r1 - 3, 7 r2 - 0.75).
            const int n = r.flagged ? 3 : 2;
            for (int k = 0; k < r.burst; k++) {
                auto d = [&](int j) { return gi_rnd_irregular((uint32_t)(k * n + j)); };
                want.push_back(r.flagged ? "particle " + g(308 + h) + " 196 " + g((float)(2 * d(0) - 12)) + " " +
                                               g((float)(7 * d(1) - 0.75)) + " 1 0.4 0.2 32 0 13 5 " + g((float)(6 * d(2)))
                                         : "particle " + g(308 + h) + " 236 " + g((float)(5 * d(0) - 3)) + " " +
                                               g((float)(7 * d(1) - 0.75)) + " 0.7 2.875 1 8 0 23 1 0");
            }
        }
        EXPECT_EQ(lines("particle"), want);
        EXPECT_EQ(rnd_draws, r.burst * (r.flagged ? 3 : 2));
        if (r.released == 165.0f) {
            for (const auto& s : hits) EXPECT_EQ(s.pierce, -1);
        }
    }

    // Met head-on, not used up: the next frame it no longer flies.
    SetUp();
    scan_answer = [](const Box&) { return true; };
    frame();
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 308.0f);
    EXPECT_EQ(count("area_hit"), 0);
}

}  // namespace
}  // namespace shipt
