// The SUPERNOVA kinds of the Force device: the hunt of kind 6, in which the
// device flies from one target to the next in slot order and strikes each on
// arrival, and kind 7, in which beams cross the field round the device and a
// black square grows over it until every particle vanishes and every target
// is struck at once, followed by black spokes.
#include "game/specials/specials_internal.h"
#include <cmath>

namespace spc {

namespace {

typedef rec::ObjectRecord OR;
typedef rec::ForceDevice FD;

enum : uint32_t {
    LIT_FLIGHT_LENGTH = 0x402524u,  // Single: frames of one flight
    LIT_DEVICE_OFFSET = 0x401848u,  // Single: device position to its centre
    LIT_FIZZLE_SIZE = 0x401718u,    // Single: side of the fizzle's particle cloud
    LIT_GLOW_OFFSET = 0x4024B4u,    // Single: device position to its glow
    LIT_LEVEL_FACTOR = 0x4013F0u,   // Double: weight of the device level in the particle colours
    LIT_COLOUR_BASE = 0x401398u,    // Double: base of the falling colour term
    LIT_COLOUR_OFFSET = 0x401860u,  // Double: added to both colour terms
    // Kind 7.
    LIT_ROW_RANGE = 0x402540u,      // Double: rows of the horizontal beam
    LIT_COLUMN_RANGE = 0x4016B0u,   // Double: columns of the vertical beam
    LIT_ANGLE_RANGE = 0x401410u,    // Single: radians of the centre beam
    LIT_REACH_X = 0x403850u,        // Double: horizontal reach of the centre beam and the spokes
    LIT_REACH_Y = 0x4044A0u,        // Double: vertical reach
    LIT_PARTICLE_OFFSET = 0x401750u,  // Single: centre to the centre particle
    LIT_SPEED_SCALE = 0x402538u,    // Single: scale of the centre particle's speeds
    LIT_SPEED_OFFSET = 0x4024A8u,   // Single: taken from them
    LIT_WAIT_BASE = 0x4023C8u,      // Single: base and scale of its wait
    LIT_LIFE_BASE = 0x401754u,      // Single: base of its life
    LIT_LIFE_SCALE = 0x401748u,     // Single: scale of its life
};

enum : int32_t {
    HUNT_PER_TARGET = 15, HUNT_BUDGET = 1000, FIZZLE_TIME = 30, HUNT_END_TIME = 40,
    DEATH_HUNT = 1,                 // the object update finishes this destruction
    DARK_LENGTH = 250, DARK_BLAST_AT = 70, DARK_ANGLES_LAST = 20,
    SQUARE_GROWTH = 5, SQUARE_BASE = 4, SQUARE_OFFSET = 280,
    SPOKE_EVERY = 10, BEAM_BASE_HALF = 10,
    FIELD_RIGHT = 800, FIELD_BOTTOM = 550,
    PARTICLES_LAST = 4000,
};

// The two colour terms of the device level.
struct level_colours { float a, b; };
level_colours level_colours_now(const sn_ctx& c) {
    const double lv = (double)gm_rdi32(c.me + me::ForceDevice + FD::Level) * gk_lit_r8(LIT_LEVEL_FACTOR);
    const double off = gk_lit_r8(LIT_COLOUR_OFFSET);
    return {gk_r4(lv + off), gk_r4((gk_lit_r8(LIT_COLOUR_BASE) - lv) + off)};
}

// A device particle in the level's colours at (x, y).
void level_particle(const sn_ctx& c, double x, double y, int32_t wait, int32_t life, int32_t kind, float last) {
    const level_colours lv = level_colours_now(c);
    sn_particle(c, gk_r4(x), gk_r4(y), 0, 0, lv.b, 0.2f, lv.a, 64, wait, life, kind, last);
}

// The device's pair of particles where it fizzles or arrives.
void device_pair(const sn_ctx& c) {
    const uint32_t force = c.me + me::ForceDevice;
    const double off = gk_lit_r4(LIT_DEVICE_OFFSET);
    level_particle(c, (double)gm_rdf(force + FD::X) + off, (double)gm_rdf(force + FD::Y) + off, 10, 20, 5, 0.0f);
    level_particle(c, gm_rdf(force + FD::X), gm_rdf(force + FD::Y), 10, 20, 16, 5.0f);
}

// The hunt cursor moved on to the first blast target at or after it, or past
// ObjectHighestUsed when none is left.
void find_next(const sn_ctx& c) {
    const uint32_t cursor = sn_value(c, 0);
    const double step = gk_lit_r4(LIT_SN_STEP);
    while (!gk_gt(gm_rdf(cursor), gm_rdi32(gd::ObjectHighestUsed))) {
        const uint32_t o = sn_object(gk_fpi4(c.cpu, gm_rdf(cursor)));
        if (o && sn_is_target(o)) break;
        gm_wrf(cursor, gk_r4((double)gm_rdf(cursor) + step));
    }
}

}  // namespace

sn_tail sn_kind_hunt(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer, force = me + me::ForceDevice;
    const uint32_t cursor = sn_value(c, 0), flown = sn_value(c, 1);
    const float threshold = gk_lit_r4(LIT_SN_THRESHOLD);
    // 1.
    if (gm_rdi32(timer) == -1) {
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            sn_freeze(o);
            if (sn_is_target(o)) gm_wr32(timer, (uint32_t)gk_add32(gm_rdi32(timer), HUNT_PER_TARGET));
        }
        gm_wr32(timer, (uint32_t)gk_add32(gm_rdi32(timer), HUNT_BUDGET));
        gm_wrf(cursor, 0.0f);
        gm_wrf(flown, 0.0f);
        gm_wrf(sn_value(c, 2), 1.0f);
        find_next(c);
        gm_wr32(force + FD::Level, 0);
        if (gk_gt(gm_rdf(cursor), gm_rdi32(gd::ObjectHighestUsed))) {
            const uint32_t b = c.at(SN_F_BOX), n = c.at(SN_F_CELLS), rgb = c.at(SN_F_RGBA);
            const double side = gk_lit_r4(LIT_FIZZLE_SIZE);
            gm_wrf(b + 0, gk_r4(gm_rdf(force + FD::X) + side));
            gm_wrf(b + 4, gk_r4(gm_rdf(force + FD::Y) + side));
            gm_wrf(rgb + 0, 1.0f);
            gm_wrf(rgb + 4, 0.2f);
            gm_wrf(rgb + 8, 0.3f);
            gm_wr32(n + 0, 5);
            gm_wr32(n + 4, 15);
            gk_form1(c.cpu, me, f1::g_004EA920,
                     {force + FD::X, force + FD::Y, b, b + 4, rgb, rgb + 4, rgb + 8, 32, n, n + 4});
            device_pair(c);
            gm_wr32(timer, FIZZLE_TIME);
        }
    }
    // 2.
    if (!gk_gt(gm_rdf(cursor), gm_rdi32(gd::ObjectHighestUsed)) && !gk_lt(gm_rdf(cursor), threshold)) {
        const int32_t k = gk_fpi4(c.cpu, gm_rdf(cursor));
        gm_wr32(st + st::BehaviourIndex, (uint32_t)k);
        const uint32_t o = sn_object(k);
        if (o) {
            gm_wrf(st + st::BehaviourPointX, gk_r4(sn_centre_x(o)));
            gm_wrf(st + st::BehaviourPointY, gk_r4(sn_centre_y(o)));
        }
        const double off = gk_lit_r4(LIT_DEVICE_OFFSET), len = gk_lit_r4(LIT_FLIGHT_LENGTH);
        const double left = len - (double)gm_rdf(flown);
        const double x = gm_rdf(force + FD::X), y = gm_rdf(force + FD::Y);
        gm_wrf(force + FD::X, gk_r4((x - off) + ((double)gm_rdf(st + st::BehaviourPointX) - x) / left));
        gm_wrf(force + FD::Y, gk_r4((y - off) + ((double)gm_rdf(st + st::BehaviourPointY) - y) / left));
        level_particle(c, gm_rdf(force + FD::X), gm_rdf(force + FD::Y), 10, 5, 1, 1.0f);
        const double glow = gk_lit_r4(LIT_GLOW_OFFSET);
        sn_particle(c, gk_r4((double)gm_rdf(force + FD::X) + glow), gk_r4((double)gm_rdf(force + FD::Y) + glow), 0, 0,
                    1.0f, 1.0f, 1.0f, 56, 2, 10, 16, 1.0f);
        gm_wrf(flown, gk_r4((double)gm_rdf(flown) + gk_lit_r4(LIT_SN_STEP)));
        if (gk_eq(gm_rdf(flown), gk_lit_r4(LIT_FLIGHT_LENGTH))) {
            device_pair(c);
            if (o) {
                if (sn_damage(o)) {
                    gm_wr32(o + OR::DeathMode, DEATH_HUNT);
                    gm_wr32(o + OR::StateTimer, 0);
                    sn_score(c, o);
                } else {
                    sn_burst(c, o);
                }
            }
            sn_explosion_sound(c, 2, false);
            gm_wrf(flown, 0.0f);
            gm_wrf(cursor, gk_r4((double)gm_rdf(cursor) + gk_lit_r4(LIT_SN_STEP)));
            find_next(c);
            if (gk_gt(gm_rdf(cursor), gm_rdi32(gd::ObjectHighestUsed))) {
                level_particle(c, gm_rdf(force + FD::X), gm_rdf(force + FD::Y), 0, 30, 2, 20.0f);
                gm_wr32(timer, HUNT_END_TIME);
            }
        }
    }
    // 3.
    if (gm_rdi32(timer) == 1) sn_screen_reset(c);
    // 4.
    return SN_TAIL_SHARED;
}

sn_tail sn_kind_spokes(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer;
    const uint32_t length = st + st::BehaviourLength, index = st + st::BehaviourIndex;
    const uint32_t step = st + st::BehaviourStep, count = st + st::BehaviourCount;
    const uint32_t cx = st + st::BehaviourPointX, cy = st + st::BehaviourPointY;
    // 1.
    gm_wr32(length, DARK_LENGTH);
    // 2.
    if (gm_rdi32(timer) == -1) {
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)-2);
        gm_wr32(timer, gm_rd32(length));
        for (gk_for l(index, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const int32_t i = l.i();
            const uint32_t o = sn_object(i);
            if (!o) break;
            sn_freeze(o);
            if (!sn_is_target(o)) gm_wrf(sn_object_time(c, i), 0.0f);
        }
        for (gk_for l(index, 0, DARK_ANGLES_LAST); l.test(); l.next())
            gm_wrf(sn_value(c, l.i()), gk_r4((double)gm_rdf(me + me::Pi) * gk_r4(sn_rnd(c)) * 2.0));
        const double off = gk_lit_r4(LIT_DEVICE_OFFSET);
        gm_wrf(cx, gk_r4((double)gm_rdf(me + me::ForceDevice + FD::X) + off));
        gm_wrf(cy, gk_r4((double)gm_rdf(me + me::ForceDevice + FD::Y) + off));
    }
    // 3.
    if (gk_is_true16(me + me::DrawThisFrame)) {
        gk_frame f(c.cpu, 16);
        const uint32_t x2 = f.at(0), y2 = f.at(4), a = f.at(8), b = f.at(12);
        auto six = [&c](float* near, float* far) {
            for (int k = 0; k < 3; k++) near[k] = gk_r4(sn_rnd(c));
            for (int k = 0; k < 3; k++) far[k] = gk_r4(sn_rnd(c));
            near[3] = far[3] = 1.0f;
        };
        gm_wr32(me + me::HitTally, (uint32_t)gk_add32(gm_rdi32(me + me::HitTally), 1));
        gm_wr32(index, (uint32_t)gk_add32(gm_rdi32(length), -gm_rdi32(timer)));
        const double rx = gk_lit_r8(LIT_REACH_X), ry = gk_lit_r8(LIT_REACH_Y);
        if (gm_rdi32(timer) >= DARK_BLAST_AT) {
            float near[4], far[4];
            // The horizontal beam at a random row.
            gm_wr32(step, (uint32_t)gk_fpi4(c.cpu, gk_r4(sn_rnd(c)) * gk_lit_r8(LIT_ROW_RANGE)));
            six(near, far);
            gm_wrf(a, 0.0f);
            gm_wrf(b, (float)gm_rdi32(step));
            gm_wrf(x2, (float)FIELD_RIGHT);
            gm_wrf(y2, (float)gm_rdi32(step));
            sn_beam(c, a, b, x2, y2, 3.0f, near, far, false);
            // The vertical beam at a random column.
            gm_wr32(step, (uint32_t)gk_fpi4(c.cpu, gk_r4(sn_rnd(c)) * gk_lit_r8(LIT_COLUMN_RANGE)));
            six(near, far);
            gm_wrf(a, (float)gm_rdi32(step));
            gm_wrf(b, 0.0f);
            gm_wrf(x2, (float)gm_rdi32(step));
            gm_wrf(y2, (float)FIELD_BOTTOM);
            sn_beam(c, a, b, x2, y2, 3.0f, near, far, false);
            // The glowing centre beam at a whole number of radians.
            gm_wr32(step, (uint32_t)(int32_t)std::floor((double)gk_r4(sn_rnd(c)) * gk_lit_r4(LIT_ANGLE_RANGE)));
            const double s = std::sin((double)gm_rdi32(step)), co = std::cos((double)gm_rdi32(step));
            six(near, far);
            gm_wrf(x2, gk_r4((double)gm_rdf(cx) + s * rx));
            gm_wrf(y2, gk_r4((double)gm_rdf(cy) + co * ry));
            sn_beam(c, cx, cy, x2, y2, (float)gk_add32(BEAM_BASE_HALF, gm_rdi32(count)), near, far, true);
            // The centre particle.
            const double q1 = gk_r4(sn_rnd(c)), q2 = gk_r4(sn_rnd(c)), q3 = gk_r4(sn_rnd(c)), q4 = gk_r4(sn_rnd(c));
            const double sa = gk_lit_r4(LIT_SPEED_SCALE), sb = gk_lit_r4(LIT_SPEED_OFFSET);
            const double wc = gk_lit_r4(LIT_WAIT_BASE), ld = gk_lit_r4(LIT_LIFE_BASE), le = gk_lit_r4(LIT_LIFE_SCALE);
            const double po = gk_lit_r4(LIT_PARTICLE_OFFSET);
            sn_particle(c, gk_r4((double)gm_rdf(cx) - po), gk_r4((double)gm_rdf(cy) - po), gk_r4(sa * q1 - sb),
                        gk_r4(sa * q2 - sb), 0, 0, 0, 10, gk_fpi4(c.cpu, wc + wc * q3), gk_fpi4(c.cpu, ld + le * q4), 1,
                        0.0f);
        } else {
            // The last phase: the square grows five pixels a frame, one more spoke every ten frames.
            gm_wr32(index, (uint32_t)gk_add32(gk_add32((int32_t)((uint32_t)gm_rdi32(index) * SQUARE_GROWTH),
                                                       -(int32_t)((uint32_t)gm_rdi32(length) * SQUARE_BASE)),
                                              SQUARE_OFFSET));
            gm_wr16(me + me::SceneFlagA, GK_TRUE);
            gm_wr16(me + me::SceneFlagB, GK_TRUE);
            gm_wr32(count, (uint32_t)(gk_add32(gm_rdi32(length), -gm_rdi32(timer)) / SPOKE_EVERY));
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            for (gk_for l(step, 1, gm_rdi32(count)); l.test(); l.next()) {
                // Spokes past the twentieth read angles the set-up never gave.
                const double an = gm_rdf(sn_value(c, l.i()));
                gm_wrf(x2, gk_r4((double)gm_rdf(cx) + std::sin(an) * rx));
                gm_wrf(y2, gk_r4((double)gm_rdf(cy) + std::cos(an) * ry));
                sn_beam(c, cx, cy, x2, y2, (float)gk_add32(BEAM_BASE_HALF, gm_rdi32(count)), black, black, false);
            }
        }
        // The black square over the centre, drawn twice, with the render state marked dirty.
        const double h = gm_rdi32(index);
        gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
        sn_quad_rect(c, me + me::QuadFullScreen, gm_rdf(cx) - h, gm_rdf(cy) - h, gm_rdf(cx) + h, gm_rdf(cy) + h);
        sn_quad_colour(c, me + me::QuadFullScreen, 0.0f, 0.0f, 0.0f, 1.0f);
        sn_quad_draw(c, me + me::QuadFullScreen, false);
        sn_quad_draw(c, me + me::QuadFullScreen, false);
        gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
        gm_wr32(index, 0);
    }
    // 4.
    if (gm_rdi32(timer) == DARK_BLAST_AT) {
        gm_wr32(me + me::HitTally, 5);
        gm_wr32(me + me::ParticleFirstFree, 0);
        gm_wr32(me + me::ParticleHighestUsed, (uint32_t)-1);
        for (gk_for l(index, 0, PARTICLES_LAST); l.test(); l.next())
            if (const uint32_t p = gk_fixed_elem(me + me::Particles, l.i())) gm_wr16(p + rec::ParticleRecord::Active, GK_FALSE);
        for (gk_for l(index, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const int32_t i = l.i();
            const uint32_t o = sn_object(i);
            if (!o) break;
            if (!sn_is_target(o)) continue;
            if (sn_damage(o)) sn_score_and_remove(c, i, o);
            else sn_burst(c, o);
            sn_explosion_sound(c, 2, false);
        }
    }
    // 5.
    if (gm_rdi32(timer) == 1) sn_screen_reset(c);
    // 6.
    if (gm_rdi32(timer) == 0) {
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
        gm_wr16(me + me::SceneFlagB, GK_FALSE);
    }
    // 7.
    return SN_TAIL_SHARED;
}

}  // namespace spc
