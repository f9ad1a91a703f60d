// What the flying beams of the chain ship and the Force ship share: the hit
// box, the full-charge particle, the ribbons, the smoke, the off-screen end,
// the calls of one hit pass and of the contact scan, the exhaustion burst,
// the chain tail and the front advance.
#include "game/ships/beam_flight.h"

namespace shp {
namespace fly {
namespace {

typedef rec::RectRecord RR;

const float kRibbonRed = 0.7f, kRibbonGreen = 0.4f, kRibbonPoints = 15.0f;
const float kLevel3Red = 0.3f, kLevel3Speed = -2.0f;
const float kSparkRed = 1.0f, kSparkGreen = 0.4f, kSparkBlue = 0.2f;
// LEVEL3_LEVEL and RIBBON_LEVEL are inclusive lower bounds on WeaponLevel. DEBRIS_PER is the
// amount of released charge that yields one piece of debris.
enum : int32_t {
    LEVEL3_LIFE = 15, LEVEL3_KIND = 2, LEVEL3_LEVEL = 3, RIBBON_LEVEL = 2,
    FLASH_LIFE = 10, FLASH_KIND = 1,
    DEBRIS_PER = 5, SPARK_SIZE = 16, PLAIN_SIZE = 8, DEBRIS_LIFE = 23, SPARK_KIND = 5, PLAIN_KIND = 1,
    NO_OBJECT = -1,
};

gk_site s_mult = {"g_00513940 ScoreMultiplier", 0};
gk_site s_count = {"g_00513940 ChainCounter", 0};
gk_site s_bonus = {"g_00513940 ChainBonus", 0};

// Size rounded to a whole number. Callers halve it with integer division, so a Size of 15 gives a
// half width of 7, not 7.5.
int32_t w_of(const beam_pass& b) { return gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size)); }

}  // namespace

// Compares the raw 32-bit pattern, so a charge even one float step below the full value does not
// count. hit_pass relies on this to decide whether the beam pierces.
bool released_full(const beam_pass& b) { return gm_rd32(b.bs + BS::ChargeAtRelease) == FULL_CHARGE_BITS; }

float level_green(const beam_pass& b) {
    return gk_r4(gm_rdi32(b.pl + PR::WeaponLevel) * gk_lit_r8(LIT_GREEN_FACTOR) + gk_lit_r8(LIT_GREEN_OFFSET));
}

// Must run before ground_smoke, contact and hit_pass, which take the box from SrcRect instead of
// computing it. The box is not centred on HeadX: it reaches LIT_HIT_REACH behind and a whole Size
// ahead. Vertically it extends half the rounded Size each way, so Size 20 at HeadY 100 gives Top
// 90 and Bottom 110.
void hit_box(const beam_pass& b) {
    const uint32_t r = b.me + me::SrcRect;
    const double x = gm_rdf(b.bs + BS::HeadX), y = gm_rdf(b.bs + BS::HeadY);
    gm_wr32(r + RR::Left, (uint32_t)gk_fpi4(b.cpu, x - gk_lit_r4(LIT_HIT_REACH)));
    gm_wr32(r + RR::Top, (uint32_t)gk_fpi4(b.cpu, y - w_of(b) / 2));
    gm_wr32(r + RR::Right, (uint32_t)gk_fpi4(b.cpu, x + gm_rdf(b.bs + BS::Size)));
    gm_wr32(r + RR::Bottom, (uint32_t)gk_fpi4(b.cpu, y + w_of(b) / 2));
}

void level3_particle(const beam_pass& b) {
    const int32_t level = gm_rdi32(b.pl + PR::WeaponLevel);
    if (!released_full(b) || level < LEVEL3_LEVEL) return;
    // Here the factor also serves as the offset, so level 3 gives four times the factor.
    // level_green adds LIT_GREEN_OFFSET instead.
    const double g = gk_lit_r8(LIT_GREEN_FACTOR);
    particle(b.cpu, b.me, gk_r4((double)gk_lit_r4(LIT_LEVEL3_X) + gm_rdf(b.bs + BS::HeadX)),
             gk_r4((double)gm_rdf(b.bs + BS::HeadY) - w_of(b) / 2), kLevel3Speed, 0.0f, kLevel3Red, gk_r4(level * g + g),
             1.0f, w_of(b), 0, LEVEL3_LIFE, LEVEL3_KIND, (float)(w_of(b) / 3));
}

void ribbons(const beam_pass& b) {
    // The charge must equal the cap value exactly; a charge on either side of it draws no ribbons.
    if (!gk_eq(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP)) ||
        gm_rdi32(b.pl + PR::WeaponLevel) < RIBBON_LEVEL)
        return;
    ribbon_heads(b);
}

// EffectCentreX and EffectCentreY are rewritten for each ribbon, because the trail call takes the
// head position by address. Afterwards they hold the fourth ribbon's head, not the centre of the
// beam.
void ribbon_heads(const beam_pass& b) {
    struct ribbon { uint32_t phase, amplitude; int sign; uint32_t xs, ys; };
    static const ribbon kRibbons[] = {
        {LIT_PHASE_A, LIT_AMPLITUDE_A, 1, st::RibbonTrail1X, st::RibbonTrail1Y},
        {LIT_PHASE_A, LIT_AMPLITUDE_A, -1, st::RibbonTrail2X, st::RibbonTrail2Y},
        {LIT_PHASE_B, LIT_AMPLITUDE_B, 1, st::RibbonTrail3X, st::RibbonTrail3Y},
        {LIT_PHASE_B, LIT_AMPLITUDE_B, -1, st::RibbonTrail4X, st::RibbonTrail4Y},
    };
    const uint32_t glow = b.me + me::QuadFullScreen;
    const uint32_t cx = b.st + st::EffectCentreX, cy = b.st + st::EffectCentreY;
    quad_colour(b.cpu, b.me, glow, kRibbonRed, kRibbonGreen, 1.0f, 1.0f);
    for (const ribbon& k : kRibbons) {
        const float w = gk_r4((double)gm_rdf(b.bs + BS::Size) / gk_lit_r4(LIT_RIBBON_DIV));
        gm_wrf(cx, gm_rdf(b.bs + BS::HeadX));
        gk_frame f(b.cpu, 36);
        const double len = (double)gm_rdf(b.bs + BS::HeadX) - gm_rdf(b.bs + BS::OriginX);
        // The angle grows with the distance flown from OriginX, so the ribbons swing as the front
        // advances. The looked-up value comes back in f.at(0); with an amplitude of 10 and a value
        // of 0.5, one ribbon of the pair sits 5 below HeadY and its mirror 5 above.
        gk_form1(b.cpu, b.me, f1::g_004E9DF0, {(uint32_t)gk_fpi4(b.cpu, len * gk_lit_r8(k.phase)), f.at(0)});
        const double swing = (double)gk_lit_r4(k.amplitude) * gm_rdf(f.at(0));
        gm_wrf(cy, gk_r4((double)gm_rdf(b.bs + BS::HeadY) + (k.sign > 0 ? swing : -swing)));
        gm_wrf(f.at(4), kRibbonPoints);
        gm_wrf(f.at(8), w);
        gm_wrf(f.at(12), kRibbonRed);
        gm_wrf(f.at(16), kRibbonGreen);
        gm_wrf(f.at(20), 1.0f);
        gm_wr16(f.at(24), GK_TRUE);
        gm_wr16(f.at(28), GK_TRUE);
        gk_form1(b.cpu, b.me, f1::g_00536110,
                 {cx, cy, b.st + k.xs, b.st + k.ys, f.at(4), f.at(8), f.at(12), f.at(16), f.at(20), f.at(24), f.at(28)});
        // Only the glow depends on DrawThisFrame; the trail call above is made on undrawn frames
        // too.
        if (gm_rdi16(b.me + me::DrawThisFrame) != 0) {
            const double x = gm_rdf(cx), y = gm_rdf(cy);
            quad_rect(b.cpu, b.me, glow, gk_r4(x - w), gk_r4(y - w), gk_r4(x + w), gk_r4(y + w));
            quad_draw(b.cpu, b.me, gm_rd32(glow), 0);
            quad_draw(b.cpu, b.me, gm_rd32(glow), 1);
        }
    }
}

void ground_smoke(const beam_pass& b) {
    // Top is the upper edge, so the test passes only once the whole box is below the line. With
    // FieldOffsetY 30 the line is at 520: a Top of 520 gives no smoke, 521 does.
    if (gm_rdi32(b.me + me::SrcRect + RR::Top) <= GROUND_Y - gm_rdi32(b.me + me::FieldOffsetY)) return;
    const double r = rnd(b.cpu);
    const double off = gk_lit_r4(LIT_SMOKE);
    gk_frame f(b.cpu, 4);
    gm_wr32(f.at(0), (uint32_t)gk_fpi4(b.cpu, off + gk_lit_r4(LIT_SMOKE_RANGE) * r));
    gk_form1(b.cpu, b.me, f1::g_0050F670,
             {gk_r4_arg(gk_r4((double)gm_rdf(b.bs + BS::HeadX) - off)),
              gk_r4_arg(gk_r4((double)gm_rdf(b.bs + BS::HeadY) - off)), f.at(0)});
}

void front_flash(const beam_pass& b, int32_t delay) {
    particle(b.cpu, b.me, gm_rdf(b.bs + BS::HeadX), gk_r4((double)gm_rdf(b.bs + BS::HeadY) - w_of(b) / 2), 0.0f, 0.0f,
             kRibbonRed, level_green(b), 1.0f, w_of(b), delay, FLASH_LIFE, FLASH_KIND, 0.0f);
}

// The element lookup can yield 0, in which case the multiplier is left alone.
void chain_reset(const beam_pass& b) {
    const uint32_t m = gk_elem_checked(gk_fixed_sa(b.me + me::ScoreMultiplier), b.p, &s_mult);
    if (m) gm_wrf(m, 1.0f);
    gk_wr32_checked(gk_fixed_sa(b.me + me::ChainCounter), b.p, &s_count, 0);
    gk_wr32_checked(gk_fixed_sa(b.me + me::ChainBonus), b.p, &s_bonus, 0);
}

// In the Force ship's loop the count goes up by one before the passes and tail takes that one
// back, so only damaging passes remain: from 4, two of them give 4 + 1 + 2 - 1 = 6.
void chain_count(const beam_pass& b, int32_t d) {
    const uint32_t c = gk_elem_checked(gk_fixed_sa(b.me + me::ChainCounter), b.p, &s_count);
    if (c) gm_wr32(c, (uint32_t)gk_add32(gm_rdi32(c), d));
}

void chain_raise(const beam_pass& b) {
    const uint32_t m = gk_elem_checked(gk_fixed_sa(b.me + me::ScoreMultiplier), b.p, &s_mult);
    if (m) gm_wrf(m, gk_r4((double)gm_rdf(m) + gk_lit_r8(LIT_MULT_STEP)));
    chain_count(b, 1);
}

bool off_screen(const beam_pass& b) {
    // Strictly greater: a front exactly on the limit still gets its hit passes this frame.
    if (!gk_gt(gm_rdf(b.bs + BS::HeadX), gk_lit_r8(LIT_OFF_SCREEN))) return false;
    gm_wr16(b.bs + BS::InFlight, GK_FALSE);
    chain_reset(b);
    return true;
}

bool contact(const beam_pass& b) {
    const uint32_t r = b.me + me::SrcRect;
    gk_frame f(b.cpu, 8);
    gm_wr32(f.at(0), (uint32_t)NO_OBJECT);
    gk_form1(b.cpu, b.me, f1::g_004C5EE0,
             {gm_rd32(r + RR::Left), gm_rd32(r + RR::Top), r + RR::Right, r + RR::Bottom, f.at(0), f.at(4)});
    return gm_rd16(f.at(4)) != 0;
}

// Leaves BS::Strength alone, so the caller must store the remainder before the next pass. The
// Force ship's loop reads an unchanged strength as nothing hit and LIT_BEAM_EMPTY as used up.
int32_t hit_pass(const beam_pass& b, int32_t strength) {
    const uint32_t r = b.me + me::SrcRect;
    gk_frame f(b.cpu, 20);
    gm_wr16(f.at(0), GK_TRUE);                                  // sparks where an object is hit
    gm_wr16(f.at(4), released_full(b) ? GK_TRUE : GK_FALSE);   // pierce
    gm_wr32(f.at(8), (uint32_t)NO_OBJECT);
    gm_wr32(f.at(12), 0);
    gk_form1(b.cpu, b.me, f1::g_004C3E10,
             {gm_rd32(r + RR::Left), gm_rd32(r + RR::Top), gm_rd32(r + RR::Right), gm_rd32(r + RR::Bottom),
              (uint32_t)strength, f.at(0), f.at(4), f.at(8), f.at(12), b.st + st::BeamHitFlagged,
              b.st + st::BeamPlayer, f.at(16)});
    const int32_t left = gm_rdi32(f.at(16));
    gm_wrf(b.st + st::BeamStrengthLeft, (float)left);
    return left;
}

// Call it after hit_pass, which hands BeamHitFlagged to the hit routine; that flag picks sparks or
// plain debris for the whole burst. The loop includes its end value: a charge of 52 gives n = 10
// and eleven pieces, and a charge below 5 still gives one.
void exhaustion(const beam_pass& b) {
    front_flash(b, 1);
    const int32_t n = gk_fpi4(b.cpu, gm_rdf(b.bs + BS::ChargeAtRelease)) / DEBRIS_PER;
    const bool sparks = gm_rdi16(b.st + st::BeamHitFlagged) != 0;
    for (gk_for l(b.me + me::LoopI, 0, n); l.test(); l.next()) {
        const double h = w_of(b) / 2, x = gm_rdf(b.bs + BS::HeadX), y = gm_rdf(b.bs + BS::HeadY);
        const double vy0 = gk_lit_r4(LIT_SMOKE), vys = gk_lit_r4(LIT_DEBRIS_VY);
        if (sparks) {
            // The draws are separate initialisers, which fixes their order. Inside the argument
            // list C++ would leave that order open, and the same random sequence could give
            // different debris.
            const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu);
            const double dy = gk_lit_r4(LIT_SPARKS_Y);
            particle(b.cpu, b.me, gk_r4(x + h + gk_lit_r8(LIT_SPARKS_X)), gk_r4(y - dy), gk_r4(2.0 * r1 - dy),
                     gk_r4(vys * r2 - vy0), kSparkRed, kSparkGreen, kSparkBlue, SPARK_SIZE, 0, DEBRIS_LIFE, SPARK_KIND,
                     gk_r4(gk_lit_r4(LIT_TRAIL_EXTRA) * r3));
        } else {
            const double r1 = rnd(b.cpu), r2 = rnd(b.cpu);
            particle(b.cpu, b.me, gk_r4(x + h), gk_r4(y),
                     gk_r4(gk_lit_r4(LIT_SMOKE_RANGE) * r1 - gk_lit_r4(LIT_DEBRIS_VX)), gk_r4(vys * r2 - vy0),
                     kRibbonRed, level_green(b), 1.0f, PLAIN_SIZE, 0, DEBRIS_LIFE, PLAIN_KIND, 0.0f);
        }
    }
}

// Pairs with the chain_count of 1 made before the passes. A path that skips that count, such as
// the off-screen exit, must call advance directly or the counter ends one too low.
void tail(const beam_pass& b) {
    chain_count(b, -1);
    advance(b);
}

// Nothing limits HeadX here; off_screen catches a front past the edge on the beam's next pass.
void advance(const beam_pass& b) {
    gm_wrf(b.bs + BS::HeadX, gk_r4((double)gm_rdf(b.bs + BS::HeadX) + gk_lit_r4(LIT_FRONT_STEP)));
}

}  // namespace fly
}  // namespace shp
