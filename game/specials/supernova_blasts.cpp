// The SUPERNOVA kinds that hit the whole field from the detonation point:
// the expanding ring of kind 0 and the delayed shock of the negative kinds.
#include "game/specials/specials_internal.h"
#include <cmath>

namespace spc {

namespace {

typedef rec::ObjectRecord OR;

enum : int32_t {
    RING_TIME = 100,                  // shortest ring detonation
    RING_CENTRE = 16,                 // the blast centre from the particle's corner
    RING_DIVISOR = 4, RING_DELAY = 10,  // a target's countdown: distance \ 4 + 10
    RING_STEP = 30, RING_LAST = 359,  // the twelve squares of the ring
    RING_SMALL_SCORE = 1499,          // up to it the lighter explosion plays
    SHOCK_TIME = 70, SHOCK_AT = 36, SHOCK_SOUND_AT = 31, SHOCK_EMPTY_TIME = 20,
    SHOCK_SPARKS_LAST = 20, FIRST_WAIT_OFFSET = 10,  // the first particle waits until 10 frames before the end
};

gk_site s_shock_player = {"g_0052A230 Players (shock)", 0};

}  // namespace

sn_tail sn_kind_ring(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    // Radius and turn live in SupernovaValues, because they must survive from one frame to the
    // next.
    const uint32_t radius = sn_value(c, 0), turn = sn_value(c, 1);
    const uint32_t quad = me + me::QuadFullScreen;
    // 1.
    gm_wr32(me + me::HitTally, 1);
    // 2.
    if (gm_rdi32(me + me::SupernovaTimer) == -1) {
        // This is the minimum duration; the loop below raises it when a distant target would be
        // reached too late.
        gm_wr32(me + me::SupernovaTimer, RING_TIME);
        gm_wrf(radius, 1.0f);
        gm_wrf(turn, 0.0f);
        int32_t px, py;
        sn_anchor(c, &px, &py);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const int32_t i = l.i();
            const uint32_t o = sn_object(i);
            if (!o) break;
            // Slots that are no targets get no countdown. Step 6 still lowers their cell but
            // rejects them with the same target test.
            if (!sn_is_target(o)) {
                gm_wr16(o + OR::Dying, GK_TRUE);
                gm_wr32(o + OR::DeathMode, (uint32_t)-1);
                continue;
            }
            gm_wrf(st + st::BehaviourPointX, gk_r4((double)(px + RING_CENTRE) - sn_centre_x(o)));
            gm_wrf(st + st::BehaviourPointY, gk_r4((double)(py + RING_CENTRE) - sn_centre_y(o)));
            gm_wr16(o + OR::Dying, GK_TRUE);
            gm_wr32(o + OR::DeathMode, 0);
            const double dx = gm_rdf(st + st::BehaviourPointX), dy = gm_rdf(st + st::BehaviourPointY);
            // The delay grows with distance, so near targets are hit first. Offsets of 120 and 160
            // give a distance of 200, and 200 / 4 + 10 = 60; a distance of 203 also gives 60,
            // since the division drops the fraction.
            const int32_t t = gk_fpi4(c.cpu, std::sqrt(dx * dx + dy * dy)) / RING_DIVISOR + RING_DELAY;
            gm_wrf(sn_object_time(c, i), (float)t);
            const double end = (double)gm_rdf(sn_object_time(c, i)) + (double)gk_lit_r4(LIT_SN_LATE);
            // The timer ends up at the latest arrival plus the margin, if that exceeds 100, so the
            // detonation does not end before its last hit.
            if (gk_gt(end, gm_rdi32(me + me::SupernovaTimer)))
                gm_wr32(me + me::SupernovaTimer, (uint32_t)gk_fpi4(c.cpu, end));
        }
        sn_first_particles(c, RING_DELAY);
    }
    // 3.
    int32_t px, py;
    // The centre is formed again on each frame. On the first one this is also needed because the
    // loop above used the BehaviourPoint cells for distances.
    sn_anchor(c, &px, &py);
    gm_wrf(st + st::BehaviourPointX, (float)(px + RING_CENTRE));
    gm_wrf(st + st::BehaviourPointY, (float)(py + RING_CENTRE));
    // 4.
    gm_wrf(radius, gk_r4((double)gm_rdf(radius) + gk_lit_r4(LIT_SN_RING_GROWTH)));
    // Radius and turn advance outside the drawing test, so skipped frames do not slow the ring
    // down.
    gm_wrf(turn, gk_r4((double)gm_rdf(turn) + gk_lit_r4(LIT_SN_RING_TURN)));
    // 5.
    if (gk_is_true16(me + me::DrawThisFrame)) {
        const double cx = gm_rdf(st + st::BehaviourPointX), cy = gm_rdf(st + st::BehaviourPointY);
        const double r = gm_rdf(radius);
        sn_quad_colour(c, quad, 1.0f, 0.0f, 0.0f, 0.7f);
        sn_quad_rect(c, quad, cx - r, cy - r, cx + r, cy + r);
        sn_quad_draw(c, quad, false);
        // The angles 0, 30 and so on to 330 give twelve squares. Each takes three random numbers
        // for its colour, so a drawn frame advances the Rnd sequence by 36.
        for (gk_for l(st + st::BehaviourIndex, 0, RING_LAST, RING_STEP); l.test(); l.next()) {
            const float r1 = gk_r4(sn_rnd(c)), r2 = gk_r4(sn_rnd(c)), r3 = gk_r4(sn_rnd(c));
            sn_quad_colour(c, quad, r1, r2, r3, 0.7f);
            const int32_t a = gk_fpi4(c.cpu, (double)l.i() + gm_rdf(turn));
            const double c1 = sn_cos(c, a), s1 = sn_sin(c, a), c2 = sn_cos(c, a), s2 = sn_sin(c, a);
            const double R = gm_rdf(radius);
            const double cxs = gm_rdf(st + st::BehaviourPointX), cys = gm_rdf(st + st::BehaviourPointY);
            const double h = gk_fpi4(c.cpu, R) / 2;
            // Both corners use the same angle, so the square stays upright around a point on the
            // circle. Its side is about the radius: for 50 the half side is 25 and the square is
            // 50 wide.
            sn_quad_rect(c, quad, cxs + R * c1 - h, cys + R * s1 - h, cxs + R * c2 + h, cys + R * s2 + h);
            sn_quad_draw(c, quad, true);
        }
    }
    // 6.
    const float threshold = gk_lit_r4(LIT_SN_THRESHOLD);
    for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t o = sn_object(i);
        if (!o) break;
        const float t = sn_count_down(sn_object_time(c, i));
        // Equality lets a target be hit in the one frame its countdown lands on the threshold; a
        // less-or-equal test would damage it again on later frames.
        if (!gk_eq(t, threshold) || !sn_is_target(o)) continue;
        if (!sn_damage(o)) continue;
        // The score is read before the object is removed, because it chooses the explosion
        // afterwards: 1499 plays element 1 and 1500 plays element 2.
        const int32_t score = gm_rdi32(o + OR::ScoreValue);
        sn_score_and_remove(c, i, o);
        sn_explosion_sound(c, score <= RING_SMALL_SCORE ? 1 : 2, true);
    }
    // 7.
    if (gm_rdi32(me + me::SupernovaTimer) == 1) sn_screen_reset(c);
    // The shared tail leaves SceneFlagA alone, as this kind does not set it.
    return SN_TAIL_SHARED;
}

sn_tail sn_kind_shock(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    // 1.
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
    // 2.
    if (gm_rdi32(me + me::SupernovaTimer) == -1) {
        // The steps below compare the timer with fixed values, so they run at set moments of this
        // countdown: the hit at 36, which is the 35th frame, and the sound at 31.
        gm_wr32(me + me::SupernovaTimer, SHOCK_TIME);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            sn_freeze(o);
        }
        // The wait is 70 - 10 = 60 frames, so the timer must be set before this call.
        sn_first_particles(c, gm_rdi32(me + me::SupernovaTimer) - FIRST_WAIT_OFFSET);
        // The bound is inclusive, so 21 particles start at the ship of the player who fired, each
        // with its own random colour and a whole number as its last value.
        for (gk_for l(st + st::BehaviourIndex, 0, SHOCK_SPARKS_LAST); l.test(); l.next()) {
            const gk_ref ship =
                gk_index(gk_fixed_sa(me + me::Players), gm_rdi32(st + st::SupernovaPlayer), &s_shock_player);
            const float r1 = gk_r4(sn_rnd(c)), r2 = gk_r4(sn_rnd(c)), r3 = gk_r4(sn_rnd(c)), r4 = gk_r4(sn_rnd(c));
            const int32_t last = gk_fpi4(c.cpu, (double)r4 * gk_lit_r4(LIT_SN_SPARK_SCALE));
            sn_particle(c, ship.rdf(rec::PlayerRecord::ShipX), ship.rdf(rec::PlayerRecord::ShipY), 0, 0, r1, r2, r3, 64,
                        30, 10, 5, (float)last);
        }
    }
    // 3.
    if (gm_rdi32(me + me::SupernovaTimer) == SHOCK_AT) {
        // With no objects in the table the timer jumps from 36 to 20. The loop below then does
        // nothing, and the sound of step 4 is skipped because the timer has passed 31.
        if (gm_rdi32(gd::ObjectHighestUsed) == -1) gm_wr32(me + me::SupernovaTimer, SHOCK_EMPTY_TIME);
        // The upper limit is read once at the start, so removals do not shorten the loop; a slot
        // no longer in use fails the target test.
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const int32_t i = l.i();
            const uint32_t o = sn_object(i);
            if (!o) break;
            if (!sn_is_target(o)) continue;
            // sn_score_and_remove contains the burst for destroyed targets, so the else branch
            // gives survivors theirs and no target bursts twice.
            if (sn_damage(o)) sn_score_and_remove(c, i, o);
            else sn_burst(c, o);
        }
    }
    // 4.
    if (gm_rdi32(me + me::SupernovaTimer) == SHOCK_SOUND_AT && gk_is_true16(gd::SoundEnabled)) {
        sn_explosion_sound(c, 2, false);
        sn_explosion_sound(c, 2, false);
    }
    // 5.
    return SN_TAIL_SCENE;
}

}  // namespace spc
