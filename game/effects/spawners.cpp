// Particle spawners: a rectangle filled with randomly placed particles of one
// colour, and the explosion burst (glow and smoke, or delayed explosions, a
// fill of the whole rectangle, and smoke puffs when it happens under the floor).
#include <cmath>
#include <cstdlib>
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
enum : int32_t {
    SMALL_DELAY = 6, SMALL_LIFE = 16, LARGE_DELAY = 20, LARGE_LIFE = 36,
    QUARTET_OFFSET = 8, QUARTET_EDGE = 32, QUARTET_LAST_DELAY = 6, QUARTET_DELAY_STEP = 2, QUARTET_LIFE_CUT = 5,
    QUARTET_KIND = 10, GLOW_KIND = 1, SMOKE_KIND = 10, GLOW_LIFE_CUT = 5, BURST_EDGE = 64, POINTS_PER_QUARTET = 5,
};
// Colours of the fills (Single immediates of the code).
const float kQuartetFillR = 0.45f, kQuartetFillG = 0.3f, kQuartetFillB = 0.9f;
const float kGlowFillR = 0.9f, kGlowFillG = 0.42f, kGlowFillB = 0.25f;
const float kOne = 1.0f, kZero = 0.0f;

// Guest locals of the fill: the omitted Rnd argument, the two speeds, the kind, the Param.
enum : uint32_t { F_MISSING = 0, F_VX = 16, F_VY = 20, F_KIND = 24, F_PARAM = 28, F_END = 32 };
// Guest locals of the burst: by-reference arguments of the particles it takes.
enum : uint32_t {
    // The omitted argument is a 16-byte Variant, so the four-byte cells start at 16. B_END is the
    // size asked of the frame and must grow with any new cell.
    B_MISSING = 0, B_VX = 16, B_VY = 20, B_RED = 24, B_GREEN = 28, B_BLUE = 32, B_DELAY = 36, B_LIFE = 40,
    B_KIND = 44, B_PARAM = 48, B_END = 52,
};

// Typed access to the form's static variables at their guest addresses. The addresses matter
// because several of these cells are passed by reference to the spawn procedures.
struct statics {
    uint32_t base;
    int32_t i(uint32_t off) const { return gm_rdi32(base + off); }
    float f(uint32_t off) const { return gm_rdf(base + off); }
    void seti(uint32_t off, int32_t v) const { gm_wr32(base + off, (uint32_t)v); }
    void setf(uint32_t off, double v) const { gm_wrf(base + off, gk_r4(v)); }
};
}  // namespace

// Fills a rectangle by giving g_004EA7E0 one particle at a time, with random place, speed and
// kind. Colour, delay and life are the caller's addresses, passed on untouched.
void g_004EA920(guest_cpu* cpu) {
    gk_frame f(cpu, F_END);
    const uint32_t me = f.arg(0), p1 = f.arg(1), p2 = f.arg(2), p3 = f.arg(3), p4 = f.arg(4);
    const uint32_t p5 = f.arg(5), p6 = f.arg(6), p7 = f.arg(7), p9 = f.arg(9), p10 = f.arg(10);
    int32_t size = f.argi(8);
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    auto x1 = [&] { return (double)gm_rdf(p1); };
    auto y1 = [&] { return (double)gm_rdf(p2); };
    auto x2 = [&] { return (double)gm_rdf(p3); };
    auto y2 = [&] { return (double)gm_rdf(p4); };

    // The count is the number of edge-sized squares in the rectangle times a density, plus 1. A
    // 128 by 128 area with an edge of 64 holds 2 * 2 = 4 squares, so a density of 1 would give 5.
    const int32_t count_end =
        gk_add32(gk_fpi4(cpu, ((y2() - y1()) / size) * ((x2() - x1()) / size) * gk_lit_r8(FX_D_FILL_DENSITY)), 1);
    // The count above needs the full edge, so the halving has to come after it.
    size = size / 2;  // the argument itself now holds half the edge
    const int32_t half = size;
    // Both ends are included, so a count_end of 5 makes six particles, and an area whose count
    // rounds to 0 still gets two.
    for (int32_t k = 0; k <= count_end; k++) {
        // Five numbers are drawn for each particle before any is used, so their order in the
        // random sequence does not depend on the formulas below.
        float r1 = fx_rnd(cpu, f.at(F_MISSING)), r2 = fx_rnd(cpu, f.at(F_MISSING)), r3 = fx_rnd(cpu, f.at(F_MISSING));
        float r4 = fx_rnd(cpu, f.at(F_MISSING)), r5 = fx_rnd(cpu, f.at(F_MISSING));
        int32_t kind = gk_fpi4(cpu, (double)gk_lit_r4(FX_S_FILL_KIND_LOW) +
                                        std::floor((double)gk_lit_r4(FX_S_STEP) * r5));
        const int32_t quarter = half / 2;
        // With an edge of 64, half is 32 and quarter is 16. Between 0 and 128 the positions then
        // run from -16 to just under 80.
        double x = (x1() + r1 * ((x2() - x1()) - half)) - quarter;
        double y = (y1() + r2 * ((y2() - y1()) - half)) - quarter;
        double offset = gk_lit_r4(FX_S_SPEED_OFFSET);
        // Doubling the draw gives 0 to just under 2, and the offset shifts that range down so that
        // particles can go either way.
        gm_wrf(f.at(F_VX), gk_r4(((double)r3 + r3) - offset));
        gm_wrf(f.at(F_VY), gk_r4(((double)r4 + r4) - offset));
        gm_wr32(f.at(F_KIND), (uint32_t)kind);
        gm_wrf(f.at(F_PARAM), kZero);
        // Twice the half restores an even edge; an odd one loses a pixel, 65 becoming 64.
        gk_form1(cpu, me, f1::g_004EA7E0,
                 {gk_r4_arg(x), gk_r4_arg(y), f.at(F_VX), f.at(F_VY), p5, p6, p7, (uint32_t)(2 * half), p9, p10,
                  f.at(F_KIND), f.at(F_PARAM)});
    }
    f.ret(11, 0);
}

// Builds an explosion over a rectangle in stages: timing by size, particles in one of two styles,
// a fill of the whole area, and puffs near the floor. Loop counters, point and timing live in the
// form's statics.
void g_004EABE0(guest_cpu* cpu) {
    gk_frame f(cpu, B_END);
    const uint32_t me = f.arg(0), p1 = f.arg(1), p2 = f.arg(2), p3 = f.arg(3), p4 = f.arg(4);
    const statics s{gk_form1_statics(me)};
    var_set_error(f.at(B_MISSING), VAR_MISSING);
    auto x1 = [&] { return (double)gm_rdf(p1); };
    auto y1 = [&] { return (double)gm_rdf(p2); };
    auto x2 = [&] { return (double)gm_rdf(p3); };
    auto y2 = [&] { return (double)gm_rdf(p4); };
    auto rnd = [&] { return fx_rnd(cpu, f.at(B_MISSING)); };
    const double ref = gk_lit_r8(FX_D_BURST_REF);

    // A large explosion waits longer and lives longer.
    double v = ((x2() - x1()) + (y2() - y1())) / gk_lit_r4(FX_S_GROW_DIV);
    // A small burst gets a delay of 6 and a life of 16, a large one 20 and 36. A size exactly at
    // the reference still counts as small.
    if (gk_le(v, ref)) {
        s.seti(st::BurstDelayBase, SMALL_DELAY);
        s.seti(st::BurstLifeBase, SMALL_LIFE);
    } else {
        s.seti(st::BurstDelayBase, LARGE_DELAY);
        s.seti(st::BurstLifeBase, LARGE_LIFE);
    }
    // A square burst with sides equal to the reference gives 2 * 1 * 1 + 1 = 3, and one with sides
    // twice as long gives 2 * 2 * 2 + 1 = 9.
    s.seti(st::BurstCount, gk_add32(gk_fpi4(cpu, 2.0 * ((x2() - x1()) / ref) * ((y2() - y1()) / ref)), 1));
    // This is the middle of the range that random_point draws from, not of the rectangle, so
    // distances between the two are comparable. With x1 at 100 and a width 41 above the reference
    // it is 100 + 41 / 2 = 120.
    s.seti(st::BurstCentreX, gk_fpi4(cpu, x1() + gk_fpi4(cpu, (x2() - x1()) - ref) / 2));
    s.seti(st::BurstCentreY, gk_fpi4(cpu, y1() + gk_fpi4(cpu, (y2() - y1()) - ref) / 2));

    // Points stay a reference length short of the right and bottom edges, which leaves room for a
    // particle extending from the point.
    auto random_point = [&] {
        float r = rnd();
        s.seti(st::BurstPointX, gk_fpi4(cpu, x1() + r * ((x2() - x1()) - ref)));
        float r2 = rnd();
        s.seti(st::BurstPointY, gk_fpi4(cpu, y1() + r2 * ((y2() - y1()) - ref)));
    };
    // The colour cells are shared with the particles above, so the fill is called after the
    // particle loops. Delay and life come from the bases chosen by size.
    auto fill = [&](float red, float green, float blue) {
        gm_wrf(f.at(B_RED), red);
        gm_wrf(f.at(B_GREEN), green);
        gm_wrf(f.at(B_BLUE), blue);
        gk_form1(cpu, me, f1::g_004EA920,
                 {p1, p2, p3, p4, f.at(B_RED), f.at(B_GREEN), f.at(B_BLUE), (uint32_t)BURST_EDGE,
                  s.base + st::BurstDelayBase, s.base + st::BurstLifeBase});
    };

    if (gm_rdi32(me + me::StageEventValue) != 0) {
        // Delayed explosions: four white ones on one path per point, started 0, 2, 4 and 6 frames apart.
        const int32_t last = POINTS_PER_QUARTET * s.i(st::BurstCount);
        for (s.seti(st::BurstLoopIndex, 1); s.i(st::BurstLoopIndex) <= last; s.seti(st::BurstLoopIndex, s.i(st::BurstLoopIndex) + 1)) {
            random_point();
            double spread = gk_lit_r4(FX_S_QUARTET_SPREAD), offset = gk_lit_r4(FX_S_STEP);
            // The speed is drawn once per point, outside the inner loop, so that all four
            // particles follow the same path.
            s.setf(st::BurstSpeedX, spread * rnd() - offset);
            s.setf(st::BurstSpeedY, spread * rnd() - offset);
            // The loop counter is itself the start delay: its address is passed to g_004EA7E0, so
            // its values 0, 2, 4 and 6 are the delays.
            for (s.seti(st::BurstInnerIndex, 0); s.i(st::BurstInnerIndex) <= QUARTET_LAST_DELAY;
                 s.seti(st::BurstInnerIndex, s.i(st::BurstInnerIndex) + QUARTET_DELAY_STEP)) {
                for (uint32_t c : {B_RED, B_GREEN, B_BLUE}) gm_wrf(f.at(c), kOne);
                // The bases 16 and 36 become lives of 11 and 31.
                gm_wr32(f.at(B_LIFE), (uint32_t)gk_add32(s.i(st::BurstLifeBase), -QUARTET_LIFE_CUT));
                gm_wr32(f.at(B_KIND), QUARTET_KIND);
                gm_wrf(f.at(B_PARAM), kZero);
                gk_form1(cpu, me, f1::g_004EA7E0,
                         {gk_r4_arg((double)gk_add32(s.i(st::BurstPointX), QUARTET_OFFSET)),
                          gk_r4_arg((double)gk_add32(s.i(st::BurstPointY), QUARTET_OFFSET)), s.base + st::BurstSpeedX,
                          s.base + st::BurstSpeedY, f.at(B_RED), f.at(B_GREEN), f.at(B_BLUE), (uint32_t)QUARTET_EDGE,
                          s.base + st::BurstInnerIndex, f.at(B_LIFE), f.at(B_KIND), f.at(B_PARAM)});
            }
        }
        fill(kQuartetFillR, kQuartetFillG, kQuartetFillB);
    } else {
        // Glow and smoke, faster near the centre along the dominant axis.
        const int32_t last = s.i(st::BurstCount);
        for (s.seti(st::BurstLoopIndex, 1); s.i(st::BurstLoopIndex) <= last; s.seti(st::BurstLoopIndex, s.i(st::BurstLoopIndex) + 1)) {
            random_point();
            int32_t px = s.i(st::BurstPointX), py = s.i(st::BurstPointY);
            int32_t cx = s.i(st::BurstCentreX), cy = s.i(st::BurstCentreY);
            int32_t dx = std::abs(gk_add32(px, -cx)), dy = std::abs(gk_add32(py, -cy));
            // The larger distance picks the axis. On it the ratio is 0 at the centre and about 1
            // at the border, so the factor falls outwards: 10 away with a reach of 40 takes off
            // 0.25.
            if (dx >= dy) {
                double cxo = (double)cx - x1();
                if (gk_eq(cxo, gk_lit_r8(FX_D_BURST_UNIT_AT))) s.setf(st::BurstSpeedFactor, 1.0);
                else s.setf(st::BurstSpeedFactor, gk_lit_r8(FX_D_BURST_FACTOR) - dx / cxo);
            } else {
                // When the centre coincides with the top edge the reach is 0, and the fixed factor
                // avoids dividing by it.
                if (gk_eq((double)cy, y1())) s.setf(st::BurstSpeedFactor, 1.0);
                else s.setf(st::BurstSpeedFactor, gk_lit_r8(FX_D_BURST_FACTOR) - dy / ((double)cy - y1()));
            }
            const double F = s.f(st::BurstSpeedFactor);
            float r = rnd();
            if (gk_lt(r, gk_lit_r4(FX_S_GLOW_CHANCE))) {
                float ra = rnd(), rb = rnd(), rc = rnd(), rd = rnd();
                double spread = gk_lit_r8(FX_D_GLOW_SPREAD);
                // This spreads the speed between -F and F: with F = 0.5, a draw of 0.75 gives
                // 0.25.
                gm_wrf(f.at(B_VX), gk_r4(F * ((double)ra + ra) - F));
                gm_wrf(f.at(B_VY), gk_r4(F * ((double)rb + rb) - F));
                gm_wrf(f.at(B_RED), kOne);
                gm_wrf(f.at(B_GREEN), gk_r4(rc * spread + gk_lit_r8(FX_D_GLOW_GREEN)));
                gm_wrf(f.at(B_BLUE), gk_r4(rd * spread + gk_lit_r8(FX_D_GLOW_BLUE)));
                gm_wr32(f.at(B_LIFE), (uint32_t)gk_add32(s.i(st::BurstLifeBase), -GLOW_LIFE_CUT));
                gm_wr32(f.at(B_KIND), GLOW_KIND);
                gm_wrf(f.at(B_PARAM), kZero);
                gk_form1(cpu, me, f1::g_004EA7E0,
                         {gk_r4_arg((double)px), gk_r4_arg((double)py), f.at(B_VX), f.at(B_VY), f.at(B_RED),
                          f.at(B_GREEN), f.at(B_BLUE), (uint32_t)BURST_EDGE, s.base + st::BurstDelayBase,
                          f.at(B_LIFE), f.at(B_KIND), f.at(B_PARAM)});
            } else {
                // The smoke branch uses three draws where the glow uses four, so the choice also
                // affects the random numbers that later points receive.
                float rb = rnd(), rc = rnd(), rd = rnd();
                gm_wrf(f.at(B_VX), gk_r4(F * ((double)rb + rb) - F));
                gm_wrf(f.at(B_VY), gk_r4(F * ((double)rc + rc) - F));
                for (uint32_t c : {B_RED, B_GREEN, B_BLUE}) gm_wrf(f.at(c), kZero);
                gm_wr32(f.at(B_DELAY), 0);
                // Smoke starts at once, and its life includes the delay that the glow waits: 6 +
                // 16 = 22 for a small burst, 20 + 36 = 56 for a large one.
                gm_wr32(f.at(B_LIFE), (uint32_t)gk_add32(s.i(st::BurstDelayBase), s.i(st::BurstLifeBase)));
                gm_wr32(f.at(B_KIND), SMOKE_KIND);
                gm_wrf(f.at(B_PARAM), gk_r4(rd / (double)gk_lit_r4(FX_S_GROW_DIV)));
                gk_form1(cpu, me, f1::g_004EA7E0,
                         {gk_r4_arg((double)px), gk_r4_arg((double)py), f.at(B_VX), f.at(B_VY), f.at(B_RED),
                          f.at(B_GREEN), f.at(B_BLUE), (uint32_t)BURST_EDGE, f.at(B_DELAY), f.at(B_LIFE),
                          f.at(B_KIND), f.at(B_PARAM)});
            }
        }
        fill(kGlowFillR, kGlowFillG, kGlowFillB);
    }

    // Smoke puffs rise from an explosion whose centre lies below the floor line.
    const int32_t hh = gk_fpi4(cpu, y2() - y1()) / 2;
    // Y grows downwards, so a larger centre value lies below the line. Subtracting FieldOffsetY
    // brings the floor into the burst's coordinates, and a centre exactly on the line makes no
    // puffs.
    if (gk_lt((double)gk_add32(FX_FLOOR, -gm_rdi32(me + me::FieldOffsetY)), y1() + hh)) {
        const int32_t last = s.i(st::BurstCount);
        // Counting from 0 to the burst count inclusive makes one puff more than the count: four
        // for a count of 3.
        for (s.seti(st::BurstInnerIndex, 0); s.i(st::BurstInnerIndex) <= last; s.seti(st::BurstInnerIndex, s.i(st::BurstInnerIndex) + 1)) {
            // The earlier loops are over, so BurstLoopIndex is free to hold the random puff size,
            // which is passed by address.
            s.seti(st::BurstLoopIndex, gk_fpi4(cpu, (double)gk_lit_r4(FX_S_QUARTET_SPREAD) +
                                                    (double)gk_lit_r4(FX_S_FLOOR_SPREAD) * rnd()));
            float r2 = rnd(), r3 = rnd();
            // Half the size is taken from both coordinates, which centres the puff on its random
            // point: a size of 20 moves it 10 left and 10 up.
            int32_t half = s.i(st::BurstLoopIndex) / 2;
            gk_form1(cpu, me, f1::g_0050F670,
                     {gk_r4_arg((x1() + r2 * (x2() - x1())) - half), gk_r4_arg((y1() + r3 * (y2() - y1())) - half),
                      s.base + st::BurstLoopIndex});
        }
    }
    f.ret(5, 0);
}
