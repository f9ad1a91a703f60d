// The SUPERNOVA kinds drawn with the line drawers: the lightning storm of
// kind 1 (two storm bolts every frame and a wandering bolt that jumps every
// tenth frame) and the orbiting fire trails of kind 2 (three points swinging
// round the detonation, each dragging a fading trail of beams). Both strike
// the whole field 36 frames before the end; the blast and the two-colour
// beam call are shared with the other kinds.
#include "game/specials/specials_internal.h"
#include <cmath>

namespace spc {

namespace {

typedef rec::ObjectRecord OR;

enum : uint32_t {
    LIT_WIDTH = 0x4016B0u,       // Double: horizontal range of random points
    LIT_HEIGHT = 0x402540u,      // Double: vertical range of random points
    LIT_FLASH_OFFSET = 0x401750u,  // Single: the landing flash sits this far above and left of the point
    LIT_RX = 0x4044A0u,          // Double: horizontal swing of the orbiting points
    LIT_RY = 0x403918u,          // Double: vertical swing
    LIT_ALPHA_DIVISOR = 0x404498u,  // Double: trail opacity i / D
};
// Steps added to the eight phase angles at every sub-step, in angle order.
const uint32_t kAngleSteps[8] = {0x401730u, 0x401820u, 0x403848u, 0x4044C0u,
                                 0x4044B8u, 0x4044B0u, 0x4044A8u, 0x403928u};

enum : int32_t {
    STORM_TIME = 200, WANDER_UNTIL = 40, WANDER_EVERY = 10,
    BLAST_AT = 36, SOUND_AT = 31, FIRST_WAIT_OFFSET = 10,
    ORBIT_BASE = 200, ORBIT_EXTRA = 27,
    ORBIT_CENTRE = 32,                 // the figure swings round the particle's corner + 32
    TRAIL_LAST = 14, TRAIL_ROW = 15,   // six rows of 15 points, newest last
    ANGLE_FIRST = 91, ANGLES = 8,
    SUBSTEPS_LAST = 1,
    FIELD_RIGHT = 800, FIELD_BOTTOM = 550,
    SPARKS = 3, SPARK_LAYER = 1,
};

// Scratch cells of a bolt or of the storm kinds.
enum : uint32_t {
    K_X1 = 0, K_Y1 = 4, K_X2 = 8, K_Y2 = 12, K_HALF = 16, K_JITTER = 20, K_R = 24, K_G = 28, K_B = 32,
    K_BYTES = 36,
};

// One jagged bolt between the Singles at x1 .. y2 (cells passed on as they
// are), glowing, without a seed.
void bolt(const sn_ctx& c, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, float half, int32_t kinks,
          float jitter, float r, float g, float b) {
    gk_frame f(c.cpu, K_BYTES);
    gm_wrf(f.at(K_HALF), half);
    gm_wrf(f.at(K_JITTER), jitter);
    gm_wrf(f.at(K_R), r);
    gm_wrf(f.at(K_G), g);
    gm_wrf(f.at(K_B), b);
    gk_form1(c.cpu, c.me, f1::g_005353A0,
             {x1, y1, x2, y2, f.at(K_HALF), (uint32_t)kinks, f.at(K_JITTER), f.at(K_R), f.at(K_G), f.at(K_B),
              c.at(SN_F_MISSING), c.at(SN_F_TRUE)});
}

// A storm bolt from (x1, y1) to (x2, y2), the coordinates stored as Singles first.
void storm_bolt(const sn_ctx& c, double x1, double y1, double x2, double y2, int32_t kinks) {
    gk_frame f(c.cpu, 16);
    gm_wrf(f.at(0), gk_r4(x1));
    gm_wrf(f.at(4), gk_r4(y1));
    gm_wrf(f.at(8), gk_r4(x2));
    gm_wrf(f.at(12), gk_r4(y2));
    bolt(c, f.at(0), f.at(4), f.at(8), f.at(12), 20.0f, kinks, 20.0f, 0.6f, 0.6f, 1.0f);
}

void explosion_twice(const sn_ctx& c) {
    if (!gk_is_true16(gd::SoundEnabled)) return;
    sn_explosion_sound(c, 2, false);
    sn_explosion_sound(c, 2, false);
}

// Element n of the orbit's trail rows and angles.
uint32_t orbit(const sn_ctx& c, int32_t n) { return sn_value(c, n); }

}  // namespace

void sn_beam(const sn_ctx& c, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, float half, const float near[4],
             const float far[4], bool glow) {
    gk_frame f(c.cpu, 40);
    gm_wrf(f.at(0), half);
    for (uint32_t k = 0; k < 4; k++) {
        gm_wrf(f.at(4 + 4 * k), near[k]);
        gm_wrf(f.at(20 + 4 * k), far[k]);
    }
    gm_wr16(f.at(36), glow ? GK_TRUE : GK_FALSE);
    gk_form1(c.cpu, c.me, f1::g_00535B70,
             {x1, y1, x2, y2, f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), f.at(20), f.at(24), f.at(28), f.at(32),
              f.at(36)});
}

void sn_blast(const sn_ctx& c) {
    for (gk_for l(c.st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t o = sn_object(i);
        if (!o) break;
        if (!sn_is_target(o)) continue;
        if (sn_damage(o)) sn_score_and_remove(c, i, o);
        else sn_burst(c, o);
    }
}

sn_tail sn_kind_storm(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer;
    const uint32_t px = st + st::BehaviourPointX, py = st + st::BehaviourPointY;
    const double W = gk_lit_r8(LIT_WIDTH), H = gk_lit_r8(LIT_HEIGHT);
    // 1.
    if (gm_rdi32(timer) == -1) {
        gm_wr32(timer, STORM_TIME);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            sn_freeze(o);
        }
        sn_first_particles(c, gm_rdi32(timer) - FIRST_WAIT_OFFSET);
        gm_wrf(px, gk_r4(gk_r4(sn_rnd(c)) * W));
        gm_wrf(py, gk_r4(gk_r4(sn_rnd(c)) * H));
    }
    // 2. The bolt procedure draws its own Rnd values after the two of its bolt.
    {
        const double r1 = gk_r4(sn_rnd(c)), r2 = gk_r4(sn_rnd(c));
        storm_bolt(c, r1 * W, 0.0, r2 * W, (double)FIELD_BOTTOM, 20);
        const double r3 = gk_r4(sn_rnd(c)), r4 = gk_r4(sn_rnd(c));
        storm_bolt(c, 0.0, r3 * H, (double)FIELD_RIGHT, r4 * H, 15);
    }
    // 3.
    gm_wr32(me + me::HitTally, 1);
    // 4.
    if (gm_rdi32(timer) > WANDER_UNTIL) {
        if (gm_rdi32(timer) % WANDER_EVERY == 0) {
            gm_wr32(sn_value(c, 0), gm_rd32(px));
            gm_wr32(sn_value(c, 1), gm_rd32(py));
            gm_wrf(px, gk_r4(gk_r4(sn_rnd(c)) * W));
            gm_wrf(py, gk_r4(gk_r4(sn_rnd(c)) * H));
            const double off = gk_lit_r4(LIT_FLASH_OFFSET);
            sn_particle(c, gk_r4((double)gm_rdf(px) - off), gk_r4((double)gm_rdf(py) - off), 0, 0, 0.5f, 0.5f, 1.0f,
                        10, 0, 50, 1, 10.0f);
        }
        bolt(c, sn_value(c, 0), sn_value(c, 1), px, py, 5.0f, 10, 10.0f, 0.4f, 0.6f, 1.0f);
    }
    // 5.
    if (gm_rdi32(timer) == BLAST_AT) {
        gm_wr32(me + me::HitTally, 5);
        sn_blast(c);
    }
    // 6.
    if (gm_rdi32(timer) == SOUND_AT) explosion_twice(c);
    // 7.
    return SN_TAIL_SHARED;
}

sn_tail sn_kind_orbit(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer;
    auto centre = [&c](bool y) {
        int32_t x_, y_;
        sn_anchor(c, &x_, &y_);
        return (double)(y ? y_ : x_) + ORBIT_CENTRE;
    };
    // 1.
    gm_wr32(st + st::BehaviourStep, ORBIT_BASE);
    // 2.
    if (gm_rdi32(timer) == -1) {
        gm_wr32(timer, (uint32_t)gk_add32(gm_rdi32(st + st::BehaviourStep), ORBIT_EXTRA));
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            sn_freeze(o);
        }
        for (gk_for l(st + st::BehaviourIndex, 0, TRAIL_LAST); l.test(); l.next()) {
            const int32_t i = l.i();
            for (int32_t row = 0; row < 6; row++) gm_wrf(orbit(c, row * TRAIL_ROW + i), gk_r4(centre(row & 1)));
        }
        for (int32_t k = 0; k < ANGLES; k++) gm_wrf(orbit(c, ANGLE_FIRST + k), 0.0f);
        int32_t x, y;
        sn_anchor(c, &x, &y);
        sn_particle(c, gk_r4((double)x + 8), gk_r4((double)y + 8), 0, 0, 1.0f, 0.3f, 0.2f, 16,
                    gm_rdi32(timer) - FIRST_WAIT_OFFSET, 10, 1, 0.0f);
        sn_particle(c, (float)x, (float)y, 0, 0, 1.0f, 0.3f, 0.2f, 32, 10, 10, 2, 2.0f);
    }
    // 3.
    const double Rx = gk_lit_r8(LIT_RX), Ry = gk_lit_r8(LIT_RY);
    for (gk_for n(st + st::BehaviourCount, 0, SUBSTEPS_LAST); n.test(); n.next()) {
        for (gk_for l(st + st::BehaviourIndex, 0, TRAIL_LAST); l.test(); l.next()) {
            const int32_t i = l.i();
            // Bit copies; the newest element of a row reads the next row's first, overwritten below.
            for (int32_t row = 0; row < 6; row++)
                gm_wr32(orbit(c, row * TRAIL_ROW + i), gm_rd32(orbit(c, row * TRAIL_ROW + i + 1)));
        }
        for (int32_t k = 0; k < ANGLES; k++) {
            const uint32_t a = orbit(c, ANGLE_FIRST + k);
            gm_wrf(a, gk_r4((double)gm_rdf(a) + gk_lit_r8(kAngleSteps[k])));
        }
        double a[ANGLES + 1];
        for (int32_t k = 1; k <= ANGLES; k++) a[k] = gm_rdf(orbit(c, ANGLE_FIRST + k - 1));
        gm_wrf(orbit(c, 14), gk_r4(centre(false) + std::cos(a[1]) * std::sin(a[2]) * Rx));
        gm_wrf(orbit(c, 29), gk_r4(centre(true) + std::cos(a[3]) * std::sin(a[4]) * Ry));
        gm_wrf(orbit(c, 44), gk_r4(centre(false) - std::cos(a[5]) * std::sin(a[6]) * Rx));
        gm_wrf(orbit(c, 59), gk_r4(centre(true) - std::cos(a[7]) * std::sin(a[8]) * Ry));
        gm_wrf(orbit(c, 74), gk_r4(centre(false) + std::cos(a[1]) * std::sin(a[3]) * Rx));
        gm_wrf(orbit(c, 89), gk_r4(centre(true) + std::cos(a[5]) * std::sin(a[7]) * Ry));
    }
    // 4. The oldest segment is the most transparent.
    const double D = gk_lit_r8(LIT_ALPHA_DIVISOR);
    for (gk_for l(st + st::BehaviourIndex, 0, TRAIL_LAST - 1); l.test(); l.next()) {
        for (int32_t p = 0; p < 3; p++) {
            const int32_t i = l.i();
            const int32_t xs = 2 * p * TRAIL_ROW + i, ys = xs + TRAIL_ROW;
            const float near[4] = {0.8f, 0.4f, 0.2f, gk_r4((double)i / D)};
            const float far[4] = {0.8f, 0.4f, 0.2f, gk_r4((double)(i + 1) / D)};
            sn_beam(c, orbit(c, xs), orbit(c, ys), orbit(c, xs + 1), orbit(c, ys + 1), 12.0f, near, far, true);
        }
    }
    // 5.
    const double W = gk_lit_r8(LIT_WIDTH), H = gk_lit_r8(LIT_HEIGHT);
    for (int32_t k = 0; k < SPARKS; k++) {
        const double ra = gk_r4(sn_rnd(c)), rb = gk_r4(sn_rnd(c));
        const float r = k == 0 ? 1.0f : 0.8f, g = k == 0 ? 0.6f : 0.4f, b = k == 0 ? 0.4f : 0.2f;
        sn_particle(c, gk_r4(ra * W), gk_r4(rb * H), -18.0f, -7.0f, r, g, b, 2, 0, 15, 1, 4.0f);
    }
    // 6.
    gm_wr32(me + me::HitTally, 1);
    // 7. One spark of layer 1 somewhere in every target's box.
    {
        gk_frame f(c.cpu, 16);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            if (!sn_is_target(o)) continue;
            const double x = gm_rdf(o + OR::X), y = gm_rdf(o + OR::Y);
            gm_wr32(f.at(0), SPARK_LAYER);
            gm_wr32(f.at(4), (uint32_t)gk_fpi4(c.cpu, x + gm_rdi32(o + OR::HitWidth)));
            gm_wr32(f.at(8), (uint32_t)gk_fpi4(c.cpu, y + gm_rdi32(o + OR::HitHeight)));
            gm_wr16(f.at(12), GK_FALSE);
            gk_form1(c.cpu, me, f1::g_004EDAE0,
                     {f.at(0), 1, (uint32_t)gk_fpi4(c.cpu, x), (uint32_t)gk_fpi4(c.cpu, y), f.at(4), f.at(8),
                      f.at(12)});
        }
    }
    // 8.
    if (gm_rdi32(timer) == 1) sn_screen_reset(c);
    // 9.
    if (gm_rdi32(timer) == BLAST_AT) {
        gm_wr32(me + me::HitTally, 5);
        sn_blast(c);
    }
    // 10.
    if (gm_rdi32(timer) == SOUND_AT) explosion_twice(c);
    // 11.
    return SN_TAIL_SHARED;
}

}  // namespace spc
