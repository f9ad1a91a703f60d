// The line drawers: vertices, colours and draws of the bolt, the beam and the
// ribbon on the stage-layer quad, the random numbers they draw, and the
// refusal of trail arrays too short for the ribbon.
#include <cmath>
#include <cstring>
#include <map>
#include "specials_kit.h"
#include "game/specials/specials.h"
#include "vbrt/rtc.h"
#include "vbrt/variant.h"

using namespace spk;

namespace {

uint32_t bits(float f) { uint32_t u; memcpy(&u, &f, 4); return u; }

class LineQuads : public SpecialsTest {
public:
    LineQuads() { rnd_sequence = true; }
    // By-reference Single arguments.
    uint32_t s(float v) { uint32_t a = kit_alloc(4); gm_wrf(a, v); return a; }
    uint32_t flag(bool v) { uint32_t a = kit_alloc(2); gm_wr16(a, v ? GK_TRUE : GK_FALSE); return a; }
    void bolt(float x1, float y1, float x2, float y2, float hw, int32_t kinks, float jitter, uint32_t seed,
              bool glow = false) {
        gi_run(0x5353A0, {me, s(x1), s(y1), s(x2), s(y2), s(hw), (uint32_t)kinks, s(jitter), s(1.0f), s(0.5f), s(0.0f),
                          seed, flag(glow)});
    }
    // A Single array 0 To n - 1 in a fresh array variable.
    uint32_t trail(std::initializer_list<float> v) {
        uint32_t var = kit_alloc(4);
        uint32_t sa = gi_dyn_array(var, 4, {{(uint32_t)v.size(), 0}});
        uint32_t i = 0;
        for (float f : v) gm_wrf(gk_elem(sa, i++), f);
        return var;
    }
    float at(uint32_t var, int i) { return gm_rdf(kit_sa_data(gm_rd32(var)) + 4u * (uint32_t)i); }
    // The ribbon's colour (packed 0xFF3399 when opaque) and blend flag: distinct, so that a swap shows.
    float ribbon_rgb[3] = {1.0f, 0.2f, 0.6f};
    bool ribbon_glow = false;
    void ribbon(uint32_t tx, uint32_t ty, float last, bool advance, float hx = 0, float hy = 0, float hw = 4.0f) {
        gi_run(0x536110, {me, s(hx), s(hy), tx, ty, s(last), s(hw), s(ribbon_rgb[0]), s(ribbon_rgb[1]), s(ribbon_rgb[2]),
                          flag(ribbon_glow), flag(advance)});
    }
    // The expected edge corners of (px, py) at angle a, half width w.
    static void corner(float px, float py, float w, int a, float out[4]) {
        out[0] = (float)((double)px + (double)w * table_cos(a - 90));
        out[1] = (float)((double)py + (double)w * table_sin(a - 90));
        out[2] = (float)((double)px + (double)w * table_cos(a + 90));
        out[3] = (float)((double)py + (double)w * table_sin(a + 90));
    }
};

TEST_F(LineQuads, BeamTakesOneColourAtEachEdgeAndTheLineAngle) {
    // Start (100, 120), end (200, 170): x1 and y1 differ, so that a coordinate taken for the other shows.
    gi_run(0x535B70, {me, s(100), s(120), s(200), s(170), s(5), s(1), s(0), s(0), s(1), s(0), s(0), s(1), s(0.5f),
                      flag(true)});
    ASSERT_EQ(draws.size(), 1u);
    const quad_draw& q = draws[0];
    int a = (int)std::lround(std::atan2(50.0, 100.0) * 180.0 / M_PI);  // 27
    float e0[4], e1[4];
    corner(100, 120, 5, a, e0);
    corner(200, 170, 5, a, e1);
    EXPECT_EQ(q.index, (int32_t)Q_STAGE);
    EXPECT_EQ(q.flag, GK_TRUE);
    EXPECT_EQ(q.filter, GK_TRUE);  // set around the quad, cleared after
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);
    float want_x[4] = {e0[0], e0[2], e1[0], e1[2]}, want_y[4] = {e0[1], e0[3], e1[1], e1[3]};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(bits(q.x[k]), bits(want_x[k])) << k;
        EXPECT_EQ(bits(q.y[k]), bits(want_y[k])) << k;
    }
    // (red, green, blue, alpha) packed as ARGB.
    EXPECT_EQ(q.colour[0], 0xFFFF0000u);
    EXPECT_EQ(q.colour[1], 0xFFFF0000u);
    EXPECT_EQ(q.colour[2], 0x800000FFu);
    EXPECT_EQ(q.colour[3], 0x800000FFu);
}

TEST_F(LineQuads, BoltSegmentsAndRandomNumbers) {
    struct row { int32_t kinks; size_t quads; int rnds; };
    const row rows[] = {{0, 1, 1}, {-1, 0, 1}, {3, 4, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.kinks);
        draws.clear();
        script_rnd({0.25f, 0.75f, 0.0f, 1.0f});
        rnd_calls = 0;
        bolt(0, 0, 400, 0, 3, r.kinks, 20, gi_var_missing());
        EXPECT_EQ(draws.size(), r.quads);
        EXPECT_EQ(rnd_calls, r.rnds);
        EXPECT_EQ(gm_rdi32(statics + st::BoltAngle), 0);
        for (const quad_draw& d : draws) EXPECT_EQ(d.filter, GK_TRUE);  // set around the quads, cleared after
        EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);
        if (draws.empty()) continue;
        // Shared edges are bit-equal; the last edge lies on the line's angle at the end point.
        for (size_t k = 1; k < draws.size(); k++)
            for (int v = 0; v < 2; v++) {
                EXPECT_EQ(bits(draws[k].x[v]), bits(draws[k - 1].x[v + 2]));
                EXPECT_EQ(bits(draws[k].y[v]), bits(draws[k - 1].y[v + 2]));
            }
        float e[4];
        corner(0, 0, 3, 0, e);
        EXPECT_EQ(bits(draws.front().x[0]), bits(e[0]));
        EXPECT_EQ(bits(draws.front().y[1]), bits(e[3]));
        corner(400, 0, 3, 0, e);
        EXPECT_EQ(bits(draws.back().x[2]), bits(e[0]));
        EXPECT_EQ(bits(draws.back().y[2]), bits(e[1]));
        EXPECT_EQ(bits(draws.back().x[3]), bits(e[2]));
        EXPECT_EQ(bits(draws.back().y[3]), bits(e[3]));
        // Colour of the bolt: (1, 0.5, 0) with alpha 1 on the whole quad.
        EXPECT_NE(gi_trace_find("quad_colour 3 1 0.5 0 1"), trace.size());
    }
    // Kinks 3 with Rnd 0.75, 0.0, 1.0: jitter CLng(r * 40 - 20) = 10, -20, 20 sideways.
    float inner_y[3];
    for (int k = 0; k < 3; k++) inner_y[k] = (float)((k == 0 ? 10.0 : k == 1 ? -20.0 : 20.0) * table_sin(-90));
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_FLOAT_EQ((draws[0].y[2] + draws[0].y[3]) / 2, inner_y[0]);
    EXPECT_FLOAT_EQ((draws[1].y[2] + draws[1].y[3]) / 2, inner_y[1]);
}

TEST_F(LineQuads, SeededBoltIsTheSameEveryTimeAndRestoresTheSequence) {
    uint32_t seed = kit_alloc(16);
    var_set_i4(seed, 1234);
    std::vector<quad_draw> first;
    uint32_t after[2];
    for (int run = 0; run < 2; run++) {
        gi_rnd_seed(777);
        draws.clear();
        bolt(10, 20, 300, 220, 4, 6, 30, seed);
        ASSERT_EQ(draws.size(), 7u);
        if (run == 0) first = draws;
        after[run] = g_rnd;  // the generator's state after the bolt
    }
    for (size_t k = 0; k < first.size(); k++)
        for (int v = 0; v < 4; v++) {
            EXPECT_EQ(bits(first[k].x[v]), bits(draws[k].x[v]));
            EXPECT_EQ(bits(first[k].y[v]), bits(draws[k].y[v]));
        }
    EXPECT_EQ(after[0], after[1]);
}

TEST_F(LineQuads, UndrawnFrameBoltAndBeamTouchNothingRibbonStillShifts) {
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    script_rnd({});
    bolt(0, 0, 100, 0, 3, 2, 5, gi_var_missing());
    gi_run(0x535B70, {me, s(0), s(0), s(9), s(9), s(1), s(1), s(1), s(1), s(1), s(1), s(1), s(1), s(1), flag(false)});
    uint32_t tx = trail({1, 2, 3, 4}), ty = trail({5, 6, 7, 8});
    ribbon(tx, ty, 3, true, 9, 10);
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rd32(statics + st::BoltI), 0u);
    EXPECT_EQ(gm_rd32(statics + st::BeamLineAngle), 0u);
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);
    float want_x[4] = {2, 3, 4, 9}, want_y[4] = {6, 7, 8, 10};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(at(tx, i), want_x[i]);
        EXPECT_EQ(at(ty, i), want_y[i]);
    }
}

TEST_F(LineQuads, RibbonSkipsTheQuadsAroundAGapAndFadesIn) {
    uint32_t tx = trail({0, 10, -1, 30, 40, 50}), ty = trail({0, 0, 0, 0, 0, 0});
    ribbon_glow = true;
    ribbon(tx, ty, 5, false);
    ASSERT_EQ(draws.size(), 3u);  // at i = 1, 4, 5
    for (const quad_draw& q : draws) {
        EXPECT_EQ(q.index, (int32_t)Q_STAGE);
        EXPECT_EQ(q.flag, GK_TRUE);  // the Glow argument
        EXPECT_EQ(q.filter, GK_TRUE);
        for (int k = 0; k < 4; k++) EXPECT_EQ(q.colour[k] & 0xFFFFFFu, 0xFF3399u) << k;  // red, green, blue in place
    }
    EXPECT_EQ(draws[0].colour[0] >> 24, 0u);         // the oldest point is transparent
    EXPECT_EQ(bits(draws[0].x[0]), bits(0.0f));      // its vertical edge
    EXPECT_EQ(bits(draws[0].y[0]), bits(4.0f));
    EXPECT_EQ(bits(draws[0].y[1]), bits(-4.0f));
    EXPECT_EQ(draws[0].colour[2] >> 24, 51u);        // 1 / 5
    // The quad from 3 to 4 starts at the zero-width edge at 3.
    EXPECT_EQ(bits(draws[1].x[0]), bits(30.0f));
    EXPECT_EQ(bits(draws[1].x[1]), bits(30.0f));
    EXPECT_EQ(bits(draws[1].y[0]), bits(0.0f));
    EXPECT_EQ(draws[1].colour[0] >> 24, 153u);       // 3 / 5
    EXPECT_EQ(draws[1].colour[2] >> 24, 204u);       // 4 / 5
    EXPECT_EQ(draws[2].colour[2] >> 24, 255u);       // the newest point is opaque
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);

    // Without Glow the quads are drawn with the flag False.
    draws.clear();
    ribbon_glow = false;
    ribbon(trail({0, 10, 20}), trail({0, 0, 0}), 2, false);
    ASSERT_EQ(draws.size(), 2u);
    for (const quad_draw& q : draws) EXPECT_EQ(q.flag, GK_FALSE);
}

TEST_F(LineQuads, RibbonMitresAlongTheShorterArc) {
    struct row { int a, b, edge; };
    const row rows[] = {{0, 45, 0},   {0, 46, 23},   {0, 90, 45},   {0, 180, 90},
                        {0, 181, 271}, {181, 0, 270}, {0, 314, 337}, {0, 315, 0},
                        // turning the other way: -45 stays, -46 mitres, -180 takes the plain mid angle
                        {45, 0, 45},  {46, 0, 23},   {180, 0, 90},
                        // the mid angle wraps below 0 and above 360
                        {10, 200, 285}, {300, 100, 20}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.b - r.a);
        draws.clear();
        float p1x = 500, p1y = 300;
        float p0x = (float)(p1x - 100 * std::cos(r.a * M_PI / 180)), p0y = (float)(p1y - 100 * std::sin(r.a * M_PI / 180));
        float p2x = (float)(p1x + 100 * std::cos(r.b * M_PI / 180)), p2y = (float)(p1y + 100 * std::sin(r.b * M_PI / 180));
        ribbon(trail({p0x, p1x, p2x}), trail({p0y, p1y, p2y}), 2, false);
        ASSERT_EQ(draws.size(), 2u);
        float e[4];
        corner(p1x, p1y, 4, r.edge, e);
        EXPECT_EQ(bits(draws[0].x[2]), bits(e[0]));
        EXPECT_EQ(bits(draws[0].y[2]), bits(e[1]));
        EXPECT_EQ(bits(draws[0].x[3]), bits(e[2]));
        EXPECT_EQ(bits(draws[0].y[3]), bits(e[3]));
    }
}

TEST_F(LineQuads, TheNewestPointIsMitredOnlyWhenLastIndexLiesBeyondIt) {
    // A right turn at point 2; LastIndex 2 ends the ribbon there, 2.4 (still two quads) looks on to point 3.
    for (float last : {2.0f, 2.4f}) {
        SCOPED_TRACE(last);
        draws.clear();
        ribbon(trail({400, 500, 600, 600}), trail({300, 300, 300, 400}), last, false);
        ASSERT_EQ(draws.size(), 2u);
        float e[4];
        corner(600, 300, 4, last == 2.0f ? 0 : 45, e);
        EXPECT_EQ(bits(draws[1].x[2]), bits(e[0]));
        EXPECT_EQ(bits(draws[1].y[2]), bits(e[1]));
        EXPECT_EQ(bits(draws[1].x[3]), bits(e[2]));
        EXPECT_EQ(bits(draws[1].y[3]), bits(e[3]));
    }
}

TEST_F(LineQuads, ShortOrEmptyTrailArraysAreRefused) {
    uint32_t tx = trail({1, 2, 3, 4}), ty = trail({5, 6, 7, 8, 9, 10});
    for (int k = 0; k < 2; k++) ribbon(tx, ty, 5, true, 99, 99);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(at(tx, 0), 1.0f);   // nothing shifted
    EXPECT_EQ(at(ty, 5), 10.0f);  // nothing stored
    EXPECT_EQ(kit_log_count("g_00536110 TrailX"), 1);
    EXPECT_EQ(kit_log_count("g_00536110 TrailY"), 0);
    uint32_t empty = kit_alloc(4);
    ribbon(trail({1, 2, 3, 4, 5, 6}), empty, 5, false);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(kit_log_count("g_00536110 TrailY"), 1);
    // Long enough but without an element 0 (1 To 6): refused too.
    uint32_t from_one = kit_alloc(4);
    gi_dyn_array(from_one, 4, {{6, 1}});
    ribbon(from_one, trail({1, 2, 3, 4, 5, 6}), 5, false);
    EXPECT_TRUE(draws.empty());
}

// The inner point's edge lies at the angle of its own segment from the start
// (10, 20), whose x and y differ: one kink, jitter CLng(2 x 0.9 x 30 - 30) =
// 24 sideways, the point (160, -4), its segment (150, -24).
TEST_F(LineQuads, BoltInnerEdgeFollowsItsSegmentFromTheStart) {
    script_rnd({0.5f, 0.9f});
    bolt(10, 20, 310, 20, 3, 1, 30, gi_var_missing());
    ASSERT_EQ(draws.size(), 2u);
    const double d = std::atan2((double)-24.0f, (double)150.0f) * 180.0 / M_PI + 360.0;
    const int a = (int)std::nearbyint((double)(float)d);
    float e[4];
    corner(160, -4, 3, a, e);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(bits(draws[0].x[2 + k]), bits(e[2 * k])) << k;
        EXPECT_EQ(bits(draws[0].y[2 + k]), bits(e[2 * k + 1])) << k;
        EXPECT_EQ(bits(draws[1].x[k]), bits(e[2 * k])) << k;
        EXPECT_EQ(bits(draws[1].y[k]), bits(e[2 * k + 1])) << k;
    }
    // Two kinks, jitters 24 and CLng(2 x 0.25 x 30 - 30) = -15: the second
    // segment runs from the first kink to the second, both of its ends moved.
    draws.clear();
    script_rnd({0.5f, 0.9f, 0.25f});
    bolt(10, 20, 310, 20, 3, 2, 30, gi_var_missing());
    ASSERT_EQ(draws.size(), 3u);
    const int jit[2] = {24, -15};
    float px[2], py[2];
    for (int i = 0; i < 2; i++) {
        px[i] = (float)(10.0 + (i + 1) * (300.0 / 3.0) + jit[i] * table_cos(-90));
        py[i] = (float)(20.0 + (i + 1) * (0.0 / 3.0) + jit[i] * table_sin(-90));
    }
    double d2 = std::atan2((double)(float)((double)py[1] - py[0]), (double)(float)((double)px[1] - px[0])) * 180.0 / M_PI;
    if (d2 < 0) d2 += 360.0;
    corner(px[1], py[1], 3, (int)std::nearbyint((double)(float)d2), e);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(bits(draws[1].x[2 + k]), bits(e[2 * k])) << k;
        EXPECT_EQ(bits(draws[1].y[2 + k]), bits(e[2 * k + 1])) << k;
        EXPECT_EQ(bits(draws[2].x[k]), bits(e[2 * k])) << k;
        EXPECT_EQ(bits(draws[2].y[k]), bits(e[2 * k + 1])) << k;
    }
}

// After a seeded bolt the sequence goes on from the whole part of the value
// drawn first (Rnd x 30000): two starts whose draws share it, one below and
// one above the half, leave the generator in the same state.
TEST_F(LineQuads, SeededBoltRestoresTheSequenceFromTheWholePartOfItsDraw) {
    uint32_t seed = kit_alloc(16);
    var_set_i4(seed, 1234);
    // Two generator states whose next draws fall in one whole number, one under .5, one over.
    std::map<long, uint32_t> low, high;
    uint32_t start[2] = {0, 0};
    for (uint32_t s = 12345; s < 12345 + 200000 && !start[1]; s += 7) {
        g_rnd = s;
        const double v = (double)(float)((double)rtc_rnd_advance() / 16777216.0) * 30000.0;
        const long k = (long)std::floor(v);
        const double frac = v - (double)k;
        if (frac > 0.1 && frac < 0.4) low[k] = s;
        if (frac > 0.6 && frac < 0.9) high[k] = s;
        if (low.count(k) && high.count(k)) start[0] = low[k], start[1] = high[k];
    }
    ASSERT_NE(start[1], 0u);
    uint32_t after[2];
    for (int run = 0; run < 2; run++) {
        g_rnd = start[run];
        draws.clear();
        bolt(10, 20, 300, 220, 4, 6, 30, seed);
        ASSERT_EQ(draws.size(), 7u);
        after[run] = g_rnd;
    }
    EXPECT_EQ(after[0], after[1]);
}

// The last point's mitre can come out at exactly 360 or 0: it is kept as 0.
// LastIndex 2.4 looks on from point 2 to point 3; A is the angle into point 2,
// B the one out of it.
TEST_F(LineQuads, NewestPointsMitreAtAWholeTurnIsZero) {
    struct row { int a, b; } rows[] = {{280, 80},    // D = -200: 280 + 160 \ 2 = 360
                                       {60, 300}};   // D = 240: 60 - (60 - 300 + 360) \ 2 = 0
    for (const row& r : rows) {
        SCOPED_TRACE(r.a);
        draws.clear();
        const double p1x = 500, p1y = 300;
        const double p2x = p1x + 100 * std::cos(r.a * M_PI / 180), p2y = p1y + 100 * std::sin(r.a * M_PI / 180);
        const double p3x = p2x + 100 * std::cos(r.b * M_PI / 180), p3y = p2y + 100 * std::sin(r.b * M_PI / 180);
        ribbon(trail({400, (float)p1x, (float)p2x, (float)p3x}), trail({300, (float)p1y, (float)p2y, (float)p3y}), 2.4f,
               false);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(gm_rdi32(statics + st::RibbonAngle), 0);
        float e[4];
        corner((float)p2x, (float)p2y, 4, 0, e);
        EXPECT_EQ(bits(draws[1].x[2]), bits(e[0]));
        EXPECT_EQ(bits(draws[1].y[3]), bits(e[3]));
    }
}

// Arrays must hold index 1 when the shift's M is 0 (LastIndex 0.5: M = CLng(-0.5)
// = 0) and index n + 1 when n = 1 lies below LastIndex (1.25): shorter ones
// are refused, untouched; long enough ones are used.
TEST_F(LineQuads, TrailArraysMustHoldTheShiftsAndTheMitresNextIndex) {
    struct row { float last; bool advance; int size; bool used; } rows[] = {
        {0.5f, true, 1, false}, {0.5f, true, 2, true}, {1.25f, false, 2, false}, {1.25f, false, 3, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.last * 100 + r.size);
        draws.clear();
        std::vector<float> xs = {100, 200, 300}, ys = {50, 60, 70};
        xs.resize((size_t)r.size);
        ys.resize((size_t)r.size);
        uint32_t tx = kit_alloc(4), ty = kit_alloc(4);
        for (uint32_t var : {tx, ty}) {
            const std::vector<float>& v = var == tx ? xs : ys;
            uint32_t sa = gi_dyn_array(var, 4, {{(uint32_t)v.size(), 0}});
            for (size_t i = 0; i < v.size(); i++) gm_wrf(gk_elem(sa, (int32_t)i), v[i]);
        }
        ribbon(tx, ty, r.last, r.advance, 7, 8);
        if (r.advance) {
            EXPECT_EQ(at(tx, 0), r.used ? 7.0f : 100.0f);
            EXPECT_EQ(at(ty, 0), r.used ? 8.0f : 50.0f);
        } else {
            EXPECT_EQ(draws.size(), r.used ? 1u : 0u);
        }
    }
    EXPECT_EQ(kit_log_count("g_00536110 TrailX"), 1);
}

}  // namespace
