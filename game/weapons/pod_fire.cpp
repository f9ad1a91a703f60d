// The fire of the Pyrocore pods of a kind-0 ship while SHOOT is held: each
// pod's weapon, chosen by its particle type through the image's table, fires
// only while the pod points straight forward or straight back, and only
// when its countdown has run out.
#include <cmath>
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::PyrocoreParticleRecord PP;

enum : uint32_t {
    PF_TABLE = 0x4E9D30u,             // the bodies, entry ParticleType - 1
    PF_S_FORWARD = 0x401400u,         // S: the Swing of a pod pointing forward
    PF_S_BLAST_VY = 0x4016D0u,        // S: subtracted from 2 Rnd in the blast's VelY
    PF_D_SPREAD_A = 0x4026B8u,        // D: x speed of the spread's beam-only pair
    PF_D_SPREAD_B = 0x4026B0u,        // D: x speed of the spread's second beam-only pair
    PF_S_ANGLE_BASE = 0x401750u,      // S: the random spread's lowest angle
    PF_S_ANGLE_RANGE = 0x4026A8u,     // S: the random spread's range of angles
    PF_D_RANDOM_VX = 0x4026A0u,       // D: the random spread's x speed
    PF_S_RANDOM_VY = 0x40171Cu,       // S: the random spread's y speed
    PF_S_MUZZLE_JITTER = 0x4024B0u,   // S: the line's random muzzle offset
    PF_D_MUZZLE = 0x401870u,          // D: the line's muzzle offset
    PF_S_LEFT_REACH = 0x401848u,      // S: added to the ship's x in the left line's length
    PF_D_RIGHT_REACH = 0x4013D0u,     // D: added in the right line's length
    PF_S_SEED_RANGE = 0x40268Cu,      // S: range of the bolts' seed
    PF_D_BOLT_BLUE = 0x401858u,       // D: red and green of the wide bolt per level
};
// Entries of the image's table are compared with these addresses, so which particle type carries
// which weapon is decided by the table and not by this code.
enum : uint32_t { B_SPREAD = 0x4E7D1Cu, B_BLAST = 0x4E8877u, B_FRAGMENT = 0x4E89C2u, B_SPINNER = 0x4E8B7Au,
                  B_RANDOM_A = 0x4E8D19u, B_RANDOM_B = 0x4E90C1u, B_LINE = 0x4E6B7Cu };
enum : int32_t { PODS_LAST = 3, POD_TYPES = 7, SHOT_POOL = 1, FIELD_RIGHT = 800, LINE_CELL = 75 };

// The guest frame: by-reference arguments of the calls.
enum : uint32_t {
    // The nine Singles of L_BOLT end at byte 92. L_SEED takes 16 bytes because it is a Variant, so
    // the next cell starts at 112.
    L_MISSING = 0, L_POOL = 16, L_KIND = 20, L_X = 24, L_Y = 28, L_VX = 32, L_VY = 36, L_STRENGTH = 40,
    L_TRIG = 44, L_LINE_END = 48, L_LINE_Y = 52, L_BOLT = 56 /* 9 Singles */, L_SEED = 96, L_MODE = 112,
    L_FLAG_A = 116, L_FLAG_B = 120, L_EXCLUDED = 124, L_SCRATCH_A = 128, L_SCRATCH_B = 132, L_ROW = 136,
    L_END = 140,
};

gk_site g_pod_site = {"g_004E2C20 PyrocoreParticles", 0};
gk_site g_pod_player = {"g_004E2C20 pod owner", 0};

struct pod {
    guest_cpu* cpu;
    uint32_t me, s, l, P;
    // b is 1 for a pod facing right and 0 for left, and moves the muzzle to the facing side: x +
    // 27 * b. d is the matching sign, +1 or -1, for speeds. m is the beam factor, 1 or 2, and pl
    // the pod's level.
    int32_t b, d, m, pl;
    double lit4(uint32_t a) const { return gk_lit_r4(a); }
    int32_t x() const { return gm_rdi32(P + PP::X); }
    int32_t y() const { return gm_rdi32(P + PP::Y); }
    float rnd() const { return wp_rnd(cpu, l + L_MISSING); }
    // The pod's Angle field serves as its reload countdown, which wp_pod_fire runs down; its
    // direction is held in Swing.
    void reload(int32_t v) const { gm_wr32(P + PP::Angle, (uint32_t)v); }
    void play(uint32_t var) const { wp_play(cpu, me, me + var, 0); }
    // A shot in pool 1 owned by the firing player.
    void shot(int32_t kind, double x, double y, double vx, double vy, double level, double strength) const {
        gm_wr32(l + L_POOL, SHOT_POOL);
        gm_wr32(l + L_KIND, (uint32_t)kind);
        gm_wrf(l + L_X, gk_r4(x));
        gm_wrf(l + L_Y, gk_r4(y));
        gm_wrf(l + L_VX, gk_r4(vx));
        gm_wrf(l + L_VY, gk_r4(vy));
        gm_wrf(l + L_STRENGTH, gk_r4(strength));
        gk_form1(cpu, me, f1::g_004DD0F0,
                 {l + L_POOL, l + L_KIND, l + L_X, l + L_Y, l + L_VX, l + L_VY, gk_r4_arg(gk_r4(level)),
                  l + L_STRENGTH, s + st::GunPlayer});
    }
    // The result lands in the shared L_TRIG cell, so it is read back at once, before a second
    // lookup overwrites it.
    double table(uint32_t slot, int32_t a) const {
        gk_form1(cpu, me, slot, {(uint32_t)a, l + L_TRIG});
        return gm_rdf(l + L_TRIG);
    }
};

// Shots are added in mirrored pairs around a centre shot. Levels 1, 2 and 3 give 3, 5 and 7 shots,
// and with beam factor 2 they give 5, 9 and 13. Levels above 3 add no more pairs.
void spread(const pod& p) {
    p.play(me::SndFireA);
    p.reload(13);
    const double x = p.x() + 27 * p.b, y = p.y() + 8, d = p.d;
    const int32_t pl = p.pl, m = p.m;
    // The centre shot alone grows with level and beam factor: level 2 with factor 2 gives 10 * 5 *
    // 2 = 100. The side shots stay at 20.
    p.shot(1, x, y, 8 * d, 0.0, 0.0, 10.0 * (pl + 3) * m);
    p.shot(1, x, y, 7 * d, 2.0, 0.0, 20.0);
    p.shot(1, x, y, 7 * d, -2.0, 0.0, 20.0);
    if (m == 2) {
        p.shot(1, x, y, d * gk_lit_r8(PF_D_SPREAD_A), 1.0, 0.0, 20.0);
        p.shot(1, x, y, d * gk_lit_r8(PF_D_SPREAD_A), -1.0, 0.0, 20.0);
    }
    if (pl >= 2) {
        p.shot(1, x, y, 6 * d, 3.0, 0.0, 20.0);
        p.shot(1, x, y, 6 * d, -3.0, 0.0, 20.0);
        if (m == 2) {
            p.shot(1, x, y, d * gk_lit_r8(PF_D_SPREAD_B), 4.5, 0.0, 20.0);
            p.shot(1, x, y, d * gk_lit_r8(PF_D_SPREAD_B), -4.5, 0.0, 20.0);
        }
    }
    if (pl >= 3) {
        p.shot(1, x, y, 5 * d, 4.0, 0.0, 20.0);
        p.shot(1, x, y, 5 * d, -4.0, 0.0, 20.0);
        if (m == 2) {
            p.shot(1, x, y, 4 * d, 5.0, 0.0, 20.0);
            p.shot(1, x, y, 4 * d, -5.0, 0.0, 20.0);
        }
    }
}

void random_spread(const pod& p) {
    p.play(me::SndFireA);
    // Level 2 with factor 1 waits 5 frames, level 3 with factor 2 only 1. Higher products give
    // zero or less, which wp_pod_fire treats as ready, so the pod then fires in every held frame.
    p.reload(gk_add32(7, -(p.m * p.pl)));
    for (int k = 0; k < 2; k++) {
        const float r = p.rnd();
        // The angle is rounded to a whole number and kept in LoopJ, from which both lookups read
        // it, so sine and cosine belong to the same angle.
        gm_wr32(p.me + me::LoopJ, (uint32_t)gk_fpi4(p.cpu, p.lit4(PF_S_ANGLE_BASE) + p.lit4(PF_S_ANGLE_RANGE) * r));
        const double sn = p.table(f1::g_004E9DF0, gm_rdi32(p.me + me::LoopJ));
        const double cs = p.table(f1::g_004E9D50, gm_rdi32(p.me + me::LoopJ));
        // Sine drives x and cosine drives y, so 90 degrees is straight ahead. Multiplying by d
        // mirrors the x speed for a pod facing left.
        p.shot(1, p.x() + 27 * p.b, p.y() + 8, sn * p.d * gk_lit_r8(PF_D_RANDOM_VX), p.lit4(PF_S_RANDOM_VY) * cs,
               0.0, 40.0 * p.m);
    }
}

// The instant line: a scan along the pod's row for the nearest object, two
// jagged bolts to it (or to the field's edge), and the hit and sparks there.
void line_hit(const pod& p) {
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me, s = p.s, l = p.l;
    gm_wr16(s + st::LoopSoundLineHit, GK_TRUE);
    // No reload at all: the line strikes again in every held frame, which makes it look and sound
    // continuous.
    p.reload(0);
    const int32_t y = gm_rdi32(p.P + PP::Y) + 15;
    // The jitter is a whole number of pixels along the firing direction. It depends on the draw
    // passed in, so the bolts and the hit each get their own muzzle position.
    auto muzzle = [&](float r) {
        return (double)(p.x() + 22 * p.b) + p.d * std::floor((double)p.lit4(PF_S_MUZZLE_JITTER) * r) +
               gk_lit_r8(PF_D_MUZZLE);
    };
    const bool left = p.b == 0;
    const float r1 = p.rnd();
    gm_wr32(l + L_LINE_Y, (uint32_t)y);
    // Both scans run along row y and return the x they found in LoopJ. The left one covers 0 to
    // the muzzle, the right one the muzzle to 800.
    if (left) {
        gm_wr32(l + L_LINE_END, (uint32_t)gk_fpi4(cpu, muzzle(r1)));
        gk_form1(cpu, me, f1::g_004C64B0, {0u, (uint32_t)y, l + L_LINE_END, l + L_LINE_Y, me + me::LoopJ});
    } else {
        gm_wr32(l + L_LINE_END, (uint32_t)FIELD_RIGHT);
        gk_form1(cpu, me, f1::g_004C6A60,
                 {(uint32_t)gk_fpi4(cpu, muzzle(r1)), (uint32_t)y, l + L_LINE_END, l + L_LINE_Y, me + me::LoopJ});
    }
    const uint32_t P0 = gk_fixed_elem(me + me::Players, gm_rdi32(s + st::GunPlayer));
    const double ship_x = P0 ? gm_rdf(P0 + rec::PlayerRecord::ShipX) : 0.0;
    if (!P0) gk_elem_miss(gk_fixed_sa(me + me::Players), gm_rdi32(s + st::GunPlayer), &g_pod_player);
    const float r2 = p.rnd();
    const int32_t j = gm_rdi32(me + me::LoopJ);
    // The distance from ship to target is cut into cells of 75 pixels, with the remainder dropped:
    // 400 gives 5. Adding 2 * Rnd before rounding then yields 5 to 7, which is passed to the bolt
    // routine through LoopK.
    const int32_t q = left ? gk_fpi4(cpu, p.lit4(PF_S_LEFT_REACH) + ship_x - j) / LINE_CELL
                           : gk_fpi4(cpu, j - ship_x + gk_lit_r8(PF_D_RIGHT_REACH)) / LINE_CELL;
    gm_wr32(me + me::LoopK, (uint32_t)gk_fpi4(cpu, 2.0 * r2 + q));
    const float r3 = p.rnd();
    gm_wr32(s + st::LineHitEffectSeed, (uint32_t)gk_fpi4(cpu, p.lit4(PF_S_SEED_RANGE) * r3));

    // The test differs by side: the left scan has met something when LoopJ is above -1, the right
    // one when it is below 800.
    const bool met = left ? gm_rdi32(me + me::LoopJ) > -1 : gm_rdi32(me + me::LoopJ) < FIELD_RIGHT;
    const double blue = gk_lit_r8(PF_D_BOLT_BLUE);
    // In a Variant the type word is at offset 0 and the data at offset 8. Here the data is the
    // address of the seed, so both bolts refer to the same cell.
    gm_wr16(l + L_SEED, VT_I4 | VT_BYREF);
    gm_wr32(l + L_SEED + 8, s + st::LineHitEffectSeed);
    // The first pass draws a wide bolt whose width and colour depend on the level, 10 wide at
    // level 2. The second draws a white core of width 2 over the same row.
    for (int k = 0; k < 2; k++) {
        const uint32_t a = l + L_BOLT;
        const int32_t jj = gm_rdi32(me + me::LoopJ);
        if (left) {
            gm_wrf(a + 0, (float)(met ? gk_add32(jj, -1) : 0));
            gm_wrf(a + 8, gk_r4(muzzle(p.rnd())));
        } else {
            gm_wrf(a + 0, (float)(p.x() + 22 * p.b + 10));
            gm_wrf(a + 8, met ? (float)gk_add32(jj, 1) : (float)FIELD_RIGHT);
        }
        gm_wrf(a + 4, (float)y);
        gm_wrf(a + 12, (float)y);
        gm_wrf(a + 16, k == 0 ? (float)(5 * p.pl) : 2.0f);
        gm_wrf(a + 20, (float)(3 * p.pl + 7));
        gm_wrf(a + 24, k == 0 ? gk_r4(p.pl * blue) : 1.0f);
        gm_wrf(a + 28, k == 0 ? gk_r4(p.pl * blue) : 1.0f);
        gm_wrf(a + 32, 1.0f);
        gm_wr16(l + L_MODE, GK_TRUE);
        gk_form1(cpu, me, f1::g_005353A0,
                 {a, a + 4, a + 8, a + 12, a + 16, gm_rd32(me + me::LoopK), a + 20, a + 24, a + 28, a + 32,
                  l + L_SEED, l + L_MODE});
    }
    // Without a target the bolts are drawn to the field's edge, and neither damage nor sparks
    // follow.
    if (!met) return;

    const int32_t far = gk_fpi4(cpu, muzzle(p.rnd()));
    const int32_t jj = gm_rdi32(me + me::LoopJ);
    gm_wr16(l + L_FLAG_A, GK_FALSE);
    gm_wr16(l + L_FLAG_B, GK_FALSE);
    gm_wr32(l + L_EXCLUDED, (uint32_t)-1);
    // The span reaches one pixel past the x that was found, so that it overlaps the object, and
    // the ends are ordered left to right for both directions. Level 2 with factor 2 hits with (5 *
    // 2 + 4) * 2 = 28.
    const int32_t x0 = left ? gk_add32(jj, -1) : far, x1 = left ? far : gk_add32(jj, 1);
    gk_form1(cpu, me, f1::g_004C3E10,
             {(uint32_t)x0, (uint32_t)y, (uint32_t)x1, (uint32_t)y, (uint32_t)((5 * p.pl + 4) * p.m), l + L_FLAG_A,
              l + L_FLAG_B, l + L_EXCLUDED, l + L_SCRATCH_A, l + L_SCRATCH_B, s + st::GunPlayer, me + me::LoopK});
    gm_wr32(l + L_ROW, 1);
    gm_wr32(l + L_LINE_Y, (uint32_t)y);
    gm_wr16(l + L_FLAG_A, 0);
    gk_form1(cpu, me, f1::g_004EDAE0,
             {l + L_ROW, 2u, gm_rd32(me + me::LoopJ), (uint32_t)y, me + me::LoopJ, l + L_LINE_Y, l + L_FLAG_A});
}
}  // namespace

void wp_pod_fire(guest_cpu* cpu, uint32_t me) {
    gk_frame f(cpu, L_END);
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    const uint32_t s = gk_form1_statics(me);
    const double forward = gk_lit_r4(PF_S_FORWARD);
    // LoopI holds this loop's counter. The weapons called below write to LoopJ and LoopK and must
    // leave LoopI alone.
    for (gk_for i(me + me::LoopI, 0, PODS_LAST); i.test(); i.next()) {
        const uint32_t P = gk_elem_checked(gk_fixed_sa(me + me::PyrocoreParticles), i.i(), &g_pod_site);
        if (!P) continue;
        // The countdown drops before it is tested, so a reload of 13 means one shot in 13 held
        // frames, and 1 has the same effect as 0. It also runs while the pod points elsewhere.
        if (gm_rdi32(P + PP::Angle) > 0) gm_wr32(P + PP::Angle, (uint32_t)(gm_rdi32(P + PP::Angle) - 1));
        // Set ahead of the countdown test, so the looping sound carries on through the frames
        // between two blasts.
        if (gm_rdi32(P + PP::ParticleType) == 3) gm_wr16(s + st::LoopSoundPodKind3, GK_TRUE);
        if (gm_rdi32(P + PP::Angle) > 0) continue;
        const double swing = gm_rdf(P + PP::Swing);
        int32_t b;
        // A pod fires only at exactly the forward angle or 180; at other angles it waits with its
        // countdown already run down.
        if (gk_eq(swing, forward)) b = 1;
        else if (gk_eq(swing, 180.0)) b = 0;
        else continue;
        gm_wr32(s + st::PodFacingRight, (uint32_t)b);
        gm_wr32(s + st::FireDirection, (uint32_t)(2 * b - 1));
        // The subtraction is unsigned, so type 0 wraps to a huge value and the one comparison
        // below rejects it together with types above 7.
        const uint32_t t = (uint32_t)gm_rdi32(P + PP::ParticleType) - 1u;
        if (t >= (uint32_t)POD_TYPES) continue;
        const uint32_t body = gk_lit_jump(PF_TABLE, t);
        const pod p{cpu, me, s, f.at(0), P, b, 2 * b - 1, gm_rdi32(s + st::BeamFactor), gm_rdi32(P + PP::Level)};
        const bool known = body == B_SPREAD || body == B_BLAST || body == B_FRAGMENT || body == B_SPINNER ||
                           body == B_RANDOM_A || body == B_RANDOM_B || body == B_LINE;
        // An entry that matches none of the known bodies is passed on by address, before the level
        // is checked.
        if (!known) {
            gk_call(cpu, body, {});
            continue;
        }
        if (p.pl <= 0) continue;
        switch (body) {
        case B_SPREAD: spread(p); break;
        case B_BLAST:
            gm_wr16(s + st::LoopSoundPodKind3, GK_TRUE);
            p.reload(3);
            {
                const float r = p.rnd();
                // The level argument becomes the blast's growth per frame in wp_kind3. Level 2
                // with factor 2 gives a growth of 3 * 2 = 6 and a strength of 7 * 2 = 14.
                p.shot(3, p.x() + 31 * b, p.y() + 15, 7 * p.d, ((double)r + r) - p.lit4(PF_S_BLAST_VY),
                       (double)(p.pl + 1) * p.m, (double)(2 * p.pl + 3) * p.m);
            }
            break;
        case B_FRAGMENT:
            p.play(me::SndPodShotKind4);
            p.reload(14);
            // Makes the caller draw muzzle sparks at the ship's own guns for this pod shot too.
            gm_wr16(s + st::GunFired, GK_TRUE);
            // The beam factor adds one to the shot's level, which wp_kind4 lowers for its
            // fragments. Level 2 with factor 2 gives level 3 and strength 40 * 2 = 80.
            p.shot(4, p.x() + 27 * b, p.y() + 8, 10 * p.d, 0.0, p.pl + p.m - 1, (double)(15 * p.pl + 10) * p.m);
            break;
        case B_SPINNER:
            p.play(me::SndPodShotKind5);
            // The beam saves just two frames here, 28 instead of 30, and the strength is a fixed
            // 80; the pod's level counts through the shot's level alone.
            p.reload(32 - 2 * p.m);
            p.shot(5, p.x() + 22 * b, p.y() - 1, 5 * p.d, 0.0, p.pl + p.m - 1, 80.0);
            break;
        case B_RANDOM_A:
        case B_RANDOM_B: random_spread(p); break;
        default: line_hit(p); break;
        }
    }
}
