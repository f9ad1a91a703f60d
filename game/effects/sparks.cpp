// The spark pool: small coloured squares in two layers of 1501 records inside
// Form1, each with its own speed, pulled down by the form's MotionFactor and
// fading over their life. Three spawners (one spark, a ring, a scatter over a
// rectangle) and the per-layer update that draws, ages, moves and frees them.
// A spark is drawn as an alpha-blended quad while SparksOn is set, else as a
// colour fill of the back buffer with the packed pixel it got at spawn time.
#include <cmath>
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::SparkRecord SR;

enum : int32_t { FULL_COMPONENT = 255, SPARK_SIZE = 2, QUAD_LIFE_BONUS = 5, RING_LIFE_DIV = 6, RING_LIFE_CUT = 4,
                 RING_LAST_ANGLE = 359 };
// Single immediates of the code.
const float kSpare = 1.0f, kFullRed = 255.0f, kFullBlue = 1.0f;

// Guest locals: the omitted Rnd argument, the result of a surface call, the drawing flag.
enum : uint32_t { L_MISSING = 0, L_RESULT = 16, L_ADDITIVE = 20, L_END = 24 };

// Int(x) as a Long (rounding down).
int32_t int_long(double x) { return (int32_t)vb_floor_i4(x); }

// A colour as a packed pixel of the back buffer's format: each component
// divided by its Bits field and moved into place by its Shift field, the
// green term first. A Bits field of 0 is the game's integer divide trap.
int32_t packed_pixel(guest_cpu* cpu, uint32_t me, int32_t r, int32_t g, int32_t b, uint32_t where) {
    // The integer divide drops the low bits before the multiply moves the rest into place: with a
    // divisor of 8 and a multiplier of 32, a green of 255 gives 31 * 32 = 992.
    int32_t p = gk_idiv(cpu, g, gm_rdi32(me + me::GreenDivisor), where) * gm_rdi32(me + me::GreenMultiplier);
    p = gk_add32(p, gk_idiv(cpu, b, gm_rdi32(me + me::BlueDivisor), where) * gm_rdi32(me + me::BlueMultiplier));
    p = gk_add32(p, gk_idiv(cpu, r, gm_rdi32(me + me::RedDivisor), where) * gm_rdi32(me + me::RedMultiplier));
    return p;
}

// The fiery colours of the ring and of a hot scatter: red full, green from
// the base up to twice it, blue below full.
int32_t fiery_pixel(guest_cpu* cpu, uint32_t me, uint32_t missing, uint32_t where) {
    const double base = gk_lit_r4(FX_S_FIERY_GREEN);
    // Green is drawn before blue. Swapping the two would change which random number each component
    // gets. With a base of 100, a draw of 0.5 gives a green of 150.
    float r1 = fx_rnd(cpu, missing);
    int32_t g = gk_fpi4(cpu, std::floor(r1 * base) + base);
    float r2 = fx_rnd(cpu, missing);
    int32_t b = int_long(r2 * (double)gk_lit_r4(FX_S_COLOUR_SCALE));
    return packed_pixel(cpu, me, FULL_COMPONENT, g, b, where);
}

// This switch stops spawning and updating altogether, unlike SparksOn, which selects how a spark
// is drawn.
bool sparks_enabled() { return gm_rd16(gd::SparksEnabled) != 0; }

// A new record raises the highest used index to it.
void note_used(const fx_spark_layer& L, int32_t i) {
    // Raising is all that happens here; the index comes down again in g_004EDF80 when the top
    // spark is freed.
    if (i > L.used()) gm_wr32(L.used_cell, (uint32_t)i);
}
}  // namespace

// Collects the cells and the record base of one layer. Callers must test ok before using the
// result, since a bad layer number leaves the cells at 0.
fx_spark_layer fx_spark_layer_of(uint32_t me_, int32_t k, gk_site* site) {
    fx_spark_layer L;
    L.k = k;
    L.free_cell = gk_elem_checked(gk_fixed_sa(me_ + me::SparkFree), k, site);
    L.used_cell = L.free_cell ? gk_elem_checked(gk_fixed_sa(me_ + me::SparkUsed), k, site) : 0;
    L.data = gm_rd32(me_ + me::Sparks);
    L.ok = L.free_cell != 0 && L.used_cell != 0 && k >= 0 && k < FX_SPARK_LAYERS;
    return L;
}

// Spawns one spark from the caller's values. Sparks switched off, a bad layer or a full layer all
// end in a plain return with no record changed.
void g_004EA610(guest_cpu* cpu) {
    static gk_site site = {"g_004EA610 Sparks", 0};
    const uint32_t me = ARG(0);
    if (!sparks_enabled()) { RET(11, 0); return; }
    const fx_spark_layer L = fx_spark_layer_of(me, gm_rdi32(ARG(1)), &site);
    if (!L.ok) { RET(11, 0); return; }
    const uint32_t idx = gk_form1_statics(me) + st::SparkAllocIndex;

    gm_wr32(idx, (uint32_t)L.first_free());
    // The bound is tested before the record is read, so a full layer ends at FX_SPARK_LAST + 1
    // without touching memory behind the table.
    while (gm_rdi32(idx) <= FX_SPARK_LAST && gm_rd16(L.at(gm_rdi32(idx)) + SR::Active) != 0)
        gm_wr32(idx, (uint32_t)(gm_rdi32(idx) + 1));
    const int32_t i = gm_rdi32(idx);
    if (i > FX_SPARK_LAST) { RET(11, 0); return; }

    const uint32_t s = L.at(i);
    const uint32_t red = ARG(6), green = ARG(7), blue = ARG(8);
    // X arrives by value as the bits of a Single, so it is stored directly. Y and the other values
    // arrive as addresses and are read through them.
    gm_wr32(s + SR::X, ARG(2));
    gm_wr32(s + SR::Y, gm_rd32(ARG(3)));
    gm_wr16(s + SR::Active, GK_TRUE);
    // Life counts down while MaxLife stays, and their quotient is the alpha. Equal values make the
    // spark start fully opaque.
    gm_wr16(s + SR::Life, gm_rd16(ARG(10)));
    gm_wr16(s + SR::MaxLife, gm_rd16(ARG(10)));
    const double scale = gk_lit_r4(FX_S_COLOUR_SCALE);
    int32_t g = int_long(gm_rdf(green) * scale);
    int32_t b = int_long(gm_rdf(blue) * scale);
    int32_t r = int_long(gm_rdf(red) * scale);
    // Both forms of the colour are stored, the packed pixel for the colour fill and the three
    // Singles for the quad, because SparksOn is looked at only when the spark is drawn.
    gm_wr32(s + SR::Pixel, (uint32_t)packed_pixel(cpu, me, r, g, b, 0x004EA610u));
    gm_wrf(s + SR::Spare, kSpare);
    gm_wr32(s + SR::Red, gm_rd32(red));
    gm_wr32(s + SR::Green, gm_rd32(green));
    gm_wr32(s + SR::Blue, gm_rd32(blue));
    gm_wr32(s + SR::Size, gm_rd32(ARG(9)));
    gm_wr32(s + SR::SpeedX, gm_rd32(ARG(4)));
    gm_wr32(s + SR::SpeedY, gm_rd32(ARG(5)));
    note_used(L, i);
    // After the last record is taken the hint lies one past the table, and spawners find nothing
    // until an update frees a spark and lowers it.
    gm_wr32(L.free_cell, (uint32_t)(i + 1));
    RET(11, 0);
}

// Spawns a ring by walking an angle from 0 in steps, one spark for each free record. A layer that
// fills up first leaves the ring incomplete.
void g_004EA360(guest_cpu* cpu) {
    static gk_site site = {"g_004EA360 Sparks", 0};
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0), p_step = f.arg(2), p_drift = f.arg(3), p_x = f.arg(4), p_y = f.arg(5);
    const uint32_t p_life = f.arg(6);
    if (!sparks_enabled()) { f.ret(7, 0); return; }
    const fx_spark_layer L = fx_spark_layer_of(me, gm_rdi32(f.arg(1)), &site);
    if (!L.ok) { f.ret(7, 0); return; }
    // An error Variant marked as missing is how Visual Basic passes an omitted optional argument.
    // It has to be in place before the first random draw.
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    const uint32_t missing = f.at(L_MISSING);

    int32_t a = 0;
    for (int32_t i = L.first_free(); i <= FX_SPARK_LAST; i++) {
        const uint32_t s = L.at(i);
        // The angle advances only when a record is taken, so occupied records leave no gaps in the
        // ring.
        if (gm_rd16(s + SR::Active) != 0) continue;
        gm_wrf(s + SR::X, (float)gm_rdi32(p_x));
        gm_wrf(s + SR::Y, (float)gm_rdi32(p_y));
        gm_wr32(s + SR::Pixel, (uint32_t)fiery_pixel(cpu, me, missing, 0x004EA360u));
        // These Singles come from fresh draws, so the quad colour of a spark is not the colour of
        // its packed pixel.
        gm_wrf(s + SR::Red, fx_rnd(cpu, missing));
        float rg = fx_rnd(cpu, missing);
        gm_wrf(s + SR::Green, gk_r4(rg / (double)gk_lit_r4(FX_S_SPARK_DIV) + gk_lit_r8(FX_D_SPARK_GREEN)));
        gm_wrf(s + SR::Blue, fx_rnd(cpu, missing));
        gm_wrf(s + SR::Spare, kSpare);
        gm_wr32(s + SR::Size, SPARK_SIZE);
        // A p_life of 60 gives 60 / 6 - 4 = 6.
        const uint16_t life = (uint16_t)(gm_rdi32(p_life) / RING_LIFE_DIV - RING_LIFE_CUT);
        gm_wr16(s + SR::Life, life);
        gm_wr16(s + SR::MaxLife, life);
        gm_wr16(s + SR::Active, GK_TRUE);
        // A step outside the contract (a negative one) would leave the tables: 0.0 there.
        const uint32_t sin_a = gk_fixed_elem(me + me::SinTable, a), cos_a = gk_fixed_elem(me + me::CosTable, a);
        const double speed = gk_lit_r4(FX_S_RING_SPEED);
        // The drift is taken from the horizontal speed of every spark alike, so the ring as a
        // whole moves left while it widens.
        gm_wrf(s + SR::SpeedX, gk_r4((sin_a ? gm_rdf(sin_a) : 0.0f) * speed - gm_rdi32(p_drift)));
        gm_wrf(s + SR::SpeedY, gk_r4((cos_a ? gm_rdf(cos_a) : 0.0f) * speed));
        const double start = gk_lit_r4(FX_S_RING_START);
        // The spark is moved ahead along its own speed, so the ring opens with some radius instead
        // of from a single point. The speeds must already be stored.
        gm_wrf(s + SR::X, gk_r4(gm_rdf(s + SR::X) + start * gm_rdf(s + SR::SpeedX)));
        gm_wrf(s + SR::Y, gk_r4(gm_rdf(s + SR::Y) + start * gm_rdf(s + SR::SpeedY)));
        a = gk_add32(a, gm_rdi32(p_step));
        note_used(L, i);
        // With a step of 30 the sparks sit at 0, 30 and so on to 330. The next angle, 360, ends
        // the loop after twelve. If the records run out first the hint is not moved, which costs
        // later searches time but no correctness, as they test Active.
        if (a > RING_LAST_ANGLE) {
            gm_wr32(L.free_cell, (uint32_t)(i + 1));
            break;
        }
    }
    f.ret(7, 0);
}

// Scatters up to count sparks over a rectangle, in cold or fiery colours, taking free records
// upwards from the hint. The counter of sparks made is a guest static.
void g_004EDAE0(guest_cpu* cpu) {
    static gk_site site = {"g_004EDAE0 Sparks", 0};
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0), p_x2 = f.arg(5), p_y2 = f.arg(6), p_cold = f.arg(7);
    const int32_t count = f.argi(2), x1 = f.argi(3), y1 = f.argi(4);
    if (!sparks_enabled()) { f.ret(8, 0); return; }
    const fx_spark_layer L = fx_spark_layer_of(me, gm_rdi32(f.arg(1)), &site);
    if (!L.ok) { f.ret(8, 0); return; }
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    const uint32_t missing = f.at(L_MISSING);
    const uint32_t statics = gk_form1_statics(me);
    const uint32_t c = statics + st::SparkBurstCount;
    auto rnd = [&] { return fx_rnd(cpu, missing); };

    gm_wr32(c, 0);
    for (gk_for i(statics + st::SparkBurstIndex, L.first_free(), FX_SPARK_LAST); i.test(); i.next()) {
        const uint32_t s = L.at(i.i());
        if (gm_rd16(s + SR::Active) != 0) continue;
        gm_wr32(c, (uint32_t)gk_add32(gm_rdi32(c), 1));
        float rx = rnd();
        // Rnd stays below 1, so x2 itself is not reached: for x1 = 100 and x2 = 140, a draw of 0.5
        // gives 120 and the largest result is 139.
        gm_wrf(s + SR::X, gk_r4(x1 + std::floor(rx * (double)gk_add32(gm_rdi32(p_x2), -x1))));
        float ry = rnd();
        gm_wrf(s + SR::Y, gk_r4(y1 + std::floor(ry * (double)gk_add32(gm_rdi32(p_y2), -y1))));
        gm_wr32(s + SR::Size, SPARK_SIZE);
        float rl = rnd();
        // The shortest life is FX_S_SPARK_SPREAD, the same constant that spreads the speeds below.
        // Changing it for one purpose changes the other.
        const int16_t life = (int16_t)gk_round(cpu, std::floor(rl * (double)gk_lit_r4(FX_S_SPARK_LIFE_SPREAD)) +
                                                        gk_lit_r4(FX_S_SPARK_SPREAD));
        gm_wr16(s + SR::Life, (uint16_t)life);
        gm_wr16(s + SR::MaxLife, (uint16_t)life);
        // A quad spark starts above full alpha and fades only in its last frames.
        if (gm_rd16(me + me::SparksOn) != 0) gm_wr16(s + SR::Life, (uint16_t)(life + QUAD_LIFE_BONUS));
        gm_wr16(s + SR::Active, GK_TRUE);
        if (gm_rd16(p_cold) != 0) {
            const double range = gk_lit_r4(FX_S_COLD_RANGE);
            float rg = rnd();
            int32_t g = int_long(rg * range);
            float rr = rnd();
            int32_t r = int_long(rr * range);
            // Cold sparks have full blue, with red and green drawn independently below the range.
            gm_wr32(s + SR::Pixel, (uint32_t)packed_pixel(cpu, me, r, g, FULL_COMPONENT, 0x004EDAE0u));
            float cr = rnd();
            gm_wrf(s + SR::Red, gk_r4(cr * gk_lit_r8(FX_D_COLD_SCALE)));
            float cg = rnd();
            gm_wrf(s + SR::Green, gk_r4(cg * gk_lit_r8(FX_D_COLD_SCALE)));
            gm_wrf(s + SR::Blue, kFullBlue);
        } else {
            gm_wr32(s + SR::Pixel, (uint32_t)fiery_pixel(cpu, me, missing, 0x004EDAE0u));
            gm_wrf(s + SR::Red, kFullRed);
            const double div = gk_lit_r4(FX_S_SPARK_DIV);
            float cg = rnd();
            gm_wrf(s + SR::Green, gk_r4(cg / div + gk_lit_r8(FX_D_SPARK_GREEN)));
            float cb = rnd();
            gm_wrf(s + SR::Blue, gk_r4(cb / div));
        }
        gm_wrf(s + SR::Spare, kSpare);
        const double spread = gk_lit_r4(FX_S_SPARK_SPREAD), offset = gk_lit_r4(FX_S_RING_SPEED);
        const double div = gk_lit_r4(FX_S_SPARK_DIV);
        float vx = rnd();
        // Flooring before the shift and the divide limits the speeds to steps of 1 / div. The
        // offset is the ring's speed constant, so tuning the ring also shifts the speeds of this
        // scatter.
        gm_wrf(s + SR::SpeedX, gk_r4((std::floor(vx * spread) - offset) / div));
        float vy = rnd();
        gm_wrf(s + SR::SpeedY, gk_r4((std::floor(vy * spread) - offset) / div));
        note_used(L, i.i());
        // The test comes after the record is complete, so the last spark is whole when the loop
        // leaves. The hint moves only when the full count was placed.
        if (gm_rdi32(c) == count) {
            gm_wr32(L.free_cell, (uint32_t)(i.i() + 1));
            break;
        }
    }
    f.ret(8, 0);
}

// Runs one layer for a frame. A spark is drawn where it stands, then aged, and then either freed
// or moved, so a new spark is first seen at its spawn position.
void g_004EDF80(guest_cpu* cpu) {
    static gk_site site = {"g_004EDF80 Sparks", 0};
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0);
    if (!sparks_enabled()) { f.ret(2, 0); return; }
    const fx_spark_layer L = fx_spark_layer_of(me, gm_rdi32(f.arg(1)), &site);
    if (!L.ok) { f.ret(2, 0); return; }
    const uint32_t statics = gk_form1_statics(me);
    const uint32_t rect = statics + st::SparkFillRect;
    const double left = gk_lit_r4(FX_S_SCREEN_EDGE), right = gk_lit_r8(FX_D_SCREEN_RIGHT);
    const double bottom = gk_lit_r8(FX_D_SCREEN_BOTTOM);

    // The end is the highest used index at the start. Frees during the loop may lower the stored
    // index, and the inactive records above it are skipped.
    for (gk_for n(statics + st::SparkLoopIndex, 0, L.used()); n.test(); n.next()) {
        const int32_t idx = n.i();
        const uint32_t s = L.at(idx);
        if (gm_rd16(s + SR::Active) == 0) continue;
        const double x = gm_rdf(s + SR::X), y = gm_rdf(s + SR::Y), size = gm_rdi32(s + SR::Size);
        // A spark that only partly crosses an edge already counts as outside. The left constant
        // serves as the top limit too.
        if (gk_lt(x, left) || gk_ge(x + size, right) || gk_lt(y, left) || gk_ge(y + size, bottom)) {
            // As a signed 16-bit value this is -1, so the spark goes undrawn into the freeing
            // branch below in the same pass.
            gm_wr16(s + SR::Life, 0xFFFFu);
        } else {
            if (gm_rd16(me + me::DrawThisFrame) != 0) {
                if (gm_rd16(me + me::SparksOn) != 0) {
                    const uint32_t quad = me + me::QuadBackground;
                    // One quad of the form is reused for all sparks, so its corners and colour
                    // must be set again before each draw call.
                    gk_form1(cpu, me, f1::g_00506270,
                             {quad, gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), gk_r4_arg(gk_r4(x + size)),
                              gk_r4_arg(gk_r4(y + size))});
                    // Halfway through, with Life 3 and MaxLife 6, the alpha is 0.5.
                    const double alpha = (double)(float)gm_rdi16(s + SR::Life) / (float)gm_rdi16(s + SR::MaxLife);
                    gk_form1(cpu, me, f1::g_005064E0,
                             {quad, gm_rd32(s + SR::Red), gm_rd32(s + SR::Green), gm_rd32(s + SR::Blue),
                              gk_r4_arg(gk_r4(alpha))});
                    gm_wr16(f.at(L_ADDITIVE), GK_FALSE);
                    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), f.at(L_ADDITIVE)});
                } else {
                    gm_wr32(rect + rec::RectRecord::Left, (uint32_t)gk_fpi4(cpu, x));
                    gm_wr32(rect + rec::RectRecord::Top, (uint32_t)gk_fpi4(cpu, y));
                    gm_wr32(rect + rec::RectRecord::Right, (uint32_t)gk_fpi4(cpu, x + size));
                    gm_wr32(rect + rec::RectRecord::Bottom, (uint32_t)gk_fpi4(cpu, y + size));
                    // BltColorFill takes a raw value in the surface's own pixel format, which is
                    // why the colour was packed at spawn time.
                    gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLTCOLORFILL,
                              {rect, gm_rd32(s + SR::Pixel), f.at(L_RESULT)}, GK_IFACE_DDSURFACE7);
                }
            }
            // Ageing happens outside the drawing test, so sparks live equally long when frames are
            // not drawn.
            gm_wr16(s + SR::Life, (uint16_t)(gm_rdi16(s + SR::Life) - 1));
        }
        // Zero still counts as alive: a spark with Life 6 is handled at 6 down to 0 and freed in
        // that seventh update.
        if (gm_rdi16(s + SR::Life) < 0) {
            // Freed: the search hint comes down to it, and the highest used
            // index down to the next active record below.
            gm_wr16(s + SR::Active, 0);
            if (idx < L.first_free()) gm_wr32(L.free_cell, (uint32_t)idx);
            if (idx == L.used()) {
                const uint32_t j = statics + st::SparkScanIndex;
                gm_wr32(j, (uint32_t)L.used());
                // The Active flag was cleared above, so the scan passes this record. The index is
                // tested before the read, and an empty layer ends with -1.
                while (gm_rdi32(j) >= 0 && gm_rd16(L.at(gm_rdi32(j)) + SR::Active) == 0)
                    gm_wr32(j, (uint32_t)(gm_rdi32(j) - 1));
                gm_wr32(L.used_cell, gm_rd32(j));
            }
        } else {
            gm_wrf(s + SR::X, gk_r4(gm_rdf(s + SR::X) + (double)gm_rdf(s + SR::SpeedX)));
            gm_wrf(s + SR::Y, gk_r4(gm_rdf(s + SR::Y) + (double)gm_rdf(s + SR::SpeedY)));
            // The pull is added after the move and so acts from the next frame: with SpeedY 1.0
            // and a MotionFactor of 0.1, Y gains 1.0 now and 1.1 next time.
            gm_wrf(s + SR::SpeedY, gk_r4(gm_rdf(s + SR::SpeedY) + (double)gm_rdf(me + me::MotionFactor)));
        }
    }
    f.ret(2, 0);
}
