// The per-frame update of both ships: the position history, the stage-exit
// flight once the timeline has locked the ships, and in normal play the
// drift block (which can crush a ship against the left edge), the push
// impulses, the movement, the play-area clamp, the exhaust flame and the
// collision with solid objects, undone per axis.
#include "game/ships/ships_internal.h"

using namespace shp;

namespace {
// Advances each ship by one frame, working on its player record in guest memory. ControlsLocked
// picks the path: below 1 the ship goes through drift, pushes, keys, clamp, flame and collision in
// turn, and from 1 to 4 exit_flight moves it instead. Both paths first call history_shift, whose
// snapshots give the collision step a position to return to, the flame the latest movement and the
// drawing its trail. The player index reaches the called routines through one cell, rewritten for
// each ship.
enum : uint32_t {
    // Singles
    S_CENTRE = 0x401848u, S_ONE = 0x4016D0u, S_WIDTH = 0x401718u, S_FLAME_SPREAD = 0x40171Cu,
    // Some literals serve several purposes whatever their name: S_RISE is a steering step and also
    // part of the smoke's speed, so a new address changes both.
    S_RISE = 0x401738u, S_STEP_B = 0x401750u, S_NOSE = 0x401754u, S_FLAME_TAIL = 0x401868u,
    S_STEP_A = 0x4023C8u, S_FLAME_LEN = 0x4024A8u, S_SPEED_RND = 0x4024B4u, S_STEP_C = 0x4024B8u,
    S_FLAME_VX = 0x40250Cu, S_FLY_STEP = 0x402524u, S_FLAME_TOP = 0x4026C0u, S_FLAME_BOTTOM = 0x403788u,
    S_FLAME_BACK = 0x40378Cu, S_SMOKE_VX = 0x403790u,
    // Doubles
    D_EXIT_LINE = 0x403798u, D_FIELD_RIGHT = 0x4016B0u, D_FIELD_TOP = 0x402360u, D_FIELD_BOTTOM = 0x402540u,
    D_FLAME_JITTER = 0x4023A0u, D_GREEN = 0x401860u, D_BLUE = 0x4013F0u,
    DRIFT_POOL = 3,  // the slot pool whose scroll speed drifts the objects
};
// The lock values are compared with >=, so their order matters: from 1 on the exit flight takes
// over, from 5 on the ship is not updated at all.
enum : int32_t {
    LOCK_REQUESTED = 1, LOCK_STEERING = 2, LOCK_LAUNCHED = 3, LOCK_LEFT_ALONE = 5,
    EXIT_INVULNERABLE = 500, TILT_LEVEL = 2,
    FIELD_RIGHT = 800, FIELD_BOTTOM = 550,
    FLY_OUT_FLAMES = 4, FLAME_QUADS = 2,
};

// SlotPoolSettings is a fixed array of the module (0 To 6).
float speed3() { return gm_rdf(gk_fixed_elem(gd::SlotPoolSettings, DRIFT_POOL) + rec::SlotPoolSettingRecord::Speed); }

// The object scan of the ship's box at (x, y), its right edge widened by the drift.
bool blocked(guest_cpu* cpu, uint32_t me, uint32_t w, double x, double y) {
    const double drift = speed3();
    return scan(cpu, me, gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxLeft)), gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxTop)),
                gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxRight) + drift),
                gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxBottom)));
}

void exit_flight(guest_cpu* cpu, uint32_t me, uint32_t s, uint32_t p_cell) {
    if (gm_rdi32(s + PR::ControlsLocked) == LOCK_REQUESTED) {
        gm_wr32(s + PR::InvulnerableFrames, EXIT_INVULNERABLE);
        // This flag switches on the trail in draw_ship. The state moves on to steering within the
        // same call, so a ship already on the line launches at once.
        gm_wr16(me + me::ShipFlagB78, GK_TRUE);
        gm_wr32(s + PR::ControlsLocked, LOCK_STEERING);
    }
    // The rounded distance of the ship's centre from the exit line, positive when the ship is
    // below it. The launch and the flight out leave ShipY alone, so later calls find 0 again and
    // keep flying.
    const int32_t n = gk_fpi4(cpu, (double)gk_lit_r4(S_CENTRE) + gm_rdf(s + PR::ShipY) - gk_lit_r8(D_EXIT_LINE));
    if (n == 0 && gm_rdi32(s + PR::ControlsLocked) == LOCK_STEERING) {
        // The launch.
        gm_wr32(s + PR::ControlsLocked, LOCK_LAUNCHED);
        particle(cpu, me, gk_r4((double)gm_rdf(s + PR::ShipX) + gk_lit_r4(S_WIDTH)), gm_rdf(s + PR::ShipY), -2.0f, 0.0f,
                 1.0f, 1.0f, 1.0f, 64, 0, 40, 3, 10.0f);
        particle(cpu, me, gk_r4((double)gm_rdf(s + PR::ShipX) + gk_lit_r4(S_NOSE)), gm_rdf(s + PR::ShipY), -2.0f, 0.0f,
                 1.0f, 1.0f, 1.0f, 64, 0, 40, 3, 10.0f);
        if (gm_rd16(gd::SoundEnabled) != 0) {
            sound(cpu, me, me + me::SndItemSpecial);
            sound(cpu, me, me + me::SndItemSpecial);
        }
        rumble(cpu, me, 5, 15, p_cell);
        gm_wr32(s + PR::TiltFrame, TILT_LEVEL);
    } else if (n == 0) {
        // Flying out: a smoke particle and five flames.
        gm_wrf(s + PR::ShipX, gk_r4((double)gm_rdf(s + PR::ShipX) + gk_lit_r4(S_FLY_STEP)));
        const double vx = gk_lit_r4(S_SMOKE_VX) * rnd(cpu);
        const double vy = gk_lit_r4(S_SPEED_RND) * rnd(cpu) - gk_lit_r4(S_RISE);
        particle(cpu, me, gk_r4((double)gm_rdf(s + PR::ShipX) - gk_lit_r4(S_STEP_A)),
                 gk_r4((double)gm_rdf(s + PR::ShipY) + gk_lit_r4(S_FLAME_TOP)), gk_r4(vx), gk_r4(vy), 1.0f, 1.0f, 1.0f,
                 20, 0, 10, 10, 10.0f);
        for (gk_for l(me + me::LoopJ, 0, FLY_OUT_FLAMES); l.test(); l.next()) {
            const double r1 = rnd(cpu), r2 = rnd(cpu), r3 = rnd(cpu), r4 = rnd(cpu), r5 = rnd(cpu);
            const double spread = gk_lit_r4(S_FLAME_SPREAD);
            particle(cpu, me, gk_r4((double)gm_rdf(s + PR::ShipX) - gk_lit_r4(S_FLAME_BACK)),
                     gk_r4((double)gm_rdf(s + PR::ShipY) + spread * r1),
                     gk_r4((double)gk_lit_r4(S_FLAME_VX) - gk_lit_r4(S_STEP_B) * r2),
                     gk_r4(spread * r3 - gk_lit_r4(S_SPEED_RND)), 1.0f,
                     gk_r4(r4 * gk_lit_r8(D_GREEN) + gk_lit_r8(D_GREEN)), gk_r4(r5 * gk_lit_r8(D_BLUE)), 48, 0, 7, 16,
                     2.0f);
        }
        gm_wr32(s + PR::TiltFrame, TILT_LEVEL);
    } else {
        // Steering towards the exit line by distance band.
        struct band { int32_t above; uint32_t step; int32_t sign; int32_t tilt; };
        // The first band whose bound lies below n wins: 150 fails 200 but passes 100, so the ship
        // rises by S_STEP_B with tilt 0. The negative bounds are one lower because the test is
        // strict; 10 and -10 both take S_ONE. The INT32_MIN entry accepts whatever is left and has
        // to stay last.
        static const band kBands[] = {
            {200, S_STEP_A, -1, 0}, {100, S_STEP_B, -1, 0}, {20, S_STEP_C, -1, 1}, {10, S_RISE, -1, 1},
            {0, S_ONE, -1, 1},      {-11, S_ONE, 1, 3},     {-21, S_RISE, 1, 3},   {-101, S_STEP_C, 1, 3},
            {-201, S_STEP_B, 1, 4}, {INT32_MIN, S_STEP_A, 1, 4},
        };
        for (const band& b : kBands) {
            if (n > b.above || b.above == INT32_MIN) {
                gm_wrf(s + PR::ShipY, gk_r4((double)gm_rdf(s + PR::ShipY) + b.sign * (double)gk_lit_r4(b.step)));
                gm_wr32(s + PR::TiltFrame, (uint32_t)b.tilt);
                break;
            }
        }
    }
}

void flame(guest_cpu* cpu, uint32_t me, int32_t p, uint32_t s, uint32_t w) {
    const uint32_t quad = me + me::QuadFullScreen;
    if (gm_rdi32(w + PW::ShipKind) == 0) quad_colour(cpu, me, quad, 0.3f, 0.4f, 1.0f, 1.0f);
    else quad_colour(cpu, me, quad, 1.0f, 0.4f, 0.3f, 1.0f);
    for (gk_for l(me + me::LoopI, 0, FLAME_QUADS); l.test(); l.next()) {
        float len = gk_r4(gk_lit_r4(S_STEP_C) * rnd(cpu));
        // Squaring favours values near S_FLAME_LEN: halfway through the random range only a
        // quarter of the largest cut is taken. len is added to both the left and the right edge,
        // so it shifts the quad instead of stretching it.
        len = gk_r4((double)gk_lit_r4(S_FLAME_LEN) - (double)len * len);
        const float j = gk_r4((2.0 * rnd(cpu) - gk_lit_r4(S_ONE)) * gk_lit_r8(D_FLAME_JITTER));
        const double x = gm_rdf(s + PR::ShipX), y = gm_rdf(s + PR::ShipY);
        // Movement since the newest snapshot. The left edge moves back by twice this value: 3
        // units to the right make the flame 6 longer, 3 to the left make it 6 shorter.
        const double dx = x - gm_rdf(history(me, p, HISTORY_NEWEST) + PR::ShipX);
        quad_rect(cpu, me, quad, gk_r4(len + x - gk_lit_r4(S_FLAME_TAIL) - 2.0 * dx),
                  gk_r4(y + gk_lit_r4(S_FLAME_TOP) + (double)j * len), gk_r4(len + x + gk_lit_r4(S_FLAME_TOP)),
                  gk_r4(y + gk_lit_r4(S_FLAME_BOTTOM) + (double)j * len));
        quad_draw(cpu, me, gm_rd32(quad), 1);
    }
}
}  // namespace

void g_00507DB0(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    const uint32_t me = f.arg(0), p_cell = f.at(0);
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (int32_t p = 0; p <= last; p++) {
        gm_wr32(p_cell, (uint32_t)p);
        const uint32_t s = player(me, p), w = weapons(me, p);
        if (!s || !w) break;
        if (gm_rdi32(s + PR::DeathCounter) != 0 || gm_rdi32(s + PR::ControlsLocked) >= LOCK_LEFT_ALONE) continue;
        history_shift(cpu, me, p);
        if (gm_rdi32(s + PR::ControlsLocked) >= LOCK_REQUESTED) {
            exit_flight(cpu, me, s, p_cell);
            continue;
        }

        // Drift block: objects drifting left push a blocked ship back, and crush it at the edge.
        const bool collide = gm_rd16(me + me::ShipFlag502) != 0;
        if (collide && blocked(cpu, me, w, gm_rdf(s + PR::ShipX), gm_rdf(s + PR::ShipY))) {
            gm_wrf(s + PR::ShipX, gk_r4((double)gm_rdf(s + PR::ShipX) - speed3()));
            // With HitBoxLeft at 8, an X of -9 crushes the ship and -8 does not. The return ends
            // the whole call, so a ship after this one is not updated in it.
            if (gk_lt((double)gm_rdf(s + PR::ShipX), -(double)gm_rdi32(w + PW::HitBoxLeft))) {
                gk_form1(cpu, me, f1::g_0050B0D0, {p_cell});
                f.ret(1, 0);
                return;
            }
        }
        // The second shift brings the drift push into the newest snapshot. Without it, the
        // collision undo below would also take back the push.
        history_shift(cpu, me, p);

        // The push impulses, the movement, the clamp to the play area.
        gm_wrf(s + PR::ShipX, gk_r4((double)gm_rdf(s + PR::ShipX) + gm_rdf(s + PR::PushX)));
        gm_wrf(s + PR::PushX, 0.0f);
        gm_wrf(s + PR::ShipY, gk_r4((double)gm_rdf(s + PR::ShipY) + gm_rdf(s + PR::PushY)));
        gm_wrf(s + PR::PushY, 0.0f);
        gk_form1(cpu, me, f1::g_005078D0, {p_cell});
        const int32_t hl = gm_rdi32(w + PW::HitBoxLeft), ht = gm_rdi32(w + PW::HitBoxTop),
                      hr = gm_rdi32(w + PW::HitBoxRight), hb = gm_rdi32(w + PW::HitBoxBottom);
        // The limits hold for the hit box, not the sprite: with HitBoxRight at 60 the ship stops
        // at X 740.
        if (gk_gt((double)gm_rdf(s + PR::ShipX) + hr, gk_lit_r8(D_FIELD_RIGHT))) gm_wrf(s + PR::ShipX, (float)(FIELD_RIGHT - hr));
        if (gk_lt((double)gm_rdf(s + PR::ShipX) + hl, gk_lit_r8(D_FIELD_TOP))) gm_wrf(s + PR::ShipX, (float)-hl);
        if (gk_lt((double)gm_rdf(s + PR::ShipY) + ht, gk_lit_r8(D_FIELD_TOP))) gm_wrf(s + PR::ShipY, (float)-ht);
        if (gk_gt((double)gm_rdf(s + PR::ShipY) + hb, gk_lit_r8(D_FIELD_BOTTOM)))
            gm_wrf(s + PR::ShipY, (float)(FIELD_BOTTOM - hb));

        // Drawn before the collision step, so the flame follows the position the ship tried to
        // reach.
        if (gm_rd16(me + me::DrawThisFrame) != 0) flame(cpu, me, p, s, w);

        // Collision with solid objects: undo the horizontal move, else the
        // vertical one, else both.
        if (collide) {
            const uint32_t h = history(me, p, HISTORY_NEWEST);
            const float hx = gm_rdf(h + PR::ShipX), hy = gm_rdf(h + PR::ShipY);
            if (!blocked(cpu, me, w, gm_rdf(s + PR::ShipX), gm_rdf(s + PR::ShipY))) continue;
            // If the old X with the new Y is free, the ship slides vertically along the object.
            // This is tried first, so when either undo would do, the horizontal move is the one
            // lost.
            if (!blocked(cpu, me, w, hx, gm_rdf(s + PR::ShipY))) {
                gm_wrf(s + PR::ShipX, hx);
                continue;
            }
            if (!blocked(cpu, me, w, gm_rdf(s + PR::ShipX), hy)) {
                gm_wrf(s + PR::ShipY, hy);
                continue;
            }
            gm_wrf(s + PR::ShipX, hx);
            gm_wrf(s + PR::ShipY, hy);
        }
    }
    f.ret(1, 0);
}
