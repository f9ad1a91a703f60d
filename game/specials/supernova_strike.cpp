// The SUPERNOVA default kinds: the staggered homing strike, in which a bright
// particle flies from the detonation to every target in turn, and the ship
// dash of kind 8, in which the ship that fired crosses the field once per
// target and flies back to where it fired.
#include "game/specials/specials_internal.h"
#include <cmath>

namespace spc {

namespace {

// Runs the two behaviours as state machines stepped one call per frame, with a timer of -1 marking
// the first call, which freezes the objects and sets the duration. The strike keeps a countdown
// and a value cell for each object, so its targets go through waiting, flight and impact
// independently. The dash keeps three value cells for the ship and handles one target index at a
// time: launch, crossings, then return. Both pass the current target's centre through
// BehaviourPointX and BehaviourPointY, and both return the shared tail.
typedef rec::ObjectRecord OR;

enum : int32_t {
    KIND_DASH = 8,
    STRIKE_WAIT_STEP = 2, STRIKE_WAIT_BASE = 5,  // target i waits 2 i + 5 frames
    STRIKE_DIVISOR = 8,                          // flight frames: distance from the origin \ 8
    STRIKE_MARGIN = 50, STRIKE_EMPTY_TIME = 50,
    FIRST_WAIT_OFFSET = 10,
    FLIGHT_START = 32,                           // a flight starts this far right of and below the particle
    DEATH_STRIKE = 2, DEATH_DASH = 1,            // the object update finishes these destructions
    DASH_PER_TARGET = 8, DASH_BASE_TIME = 10000, DASH_RETURN_TIME = 21,
    DASH_TRAIL_LAST = 10, DASH_TRAIL_SPACING = 10,
    DEGREES = 360,
};
enum : uint32_t { DASH_CROSSING_END = 0x41100000u };  // Single 9.0: frames of one crossing

gk_site s_dash_player = {"g_0052A230 Players (dash)", 0};
gk_site s_dash_weapons = {"g_0052A230 PlayerWeapons (dash)", 0};
gk_site s_marker = {"g_0052A230 SpriteDefs (marker)", 0};

double distance_from_origin(double x, double y) { return std::sqrt(x * x + y * y); }

// The warning marker of the strike over the current object's centre.
void marker(const sn_ctx& c, float alpha) {
    // Reads the centre from BehaviourPointX and BehaviourPointY, so the caller must store the
    // target's centre there first. SrcRect is overwritten.
    const uint32_t me = c.me, st = c.st;
    const double h = gk_lit_r4(LIT_SN_MARKER_HALF);
    const double x = gm_rdf(st + st::BehaviourPointX), y = gm_rdf(st + st::BehaviourPointY);
    gm_wr32(me + me::SrcRect + 0, (uint32_t)gk_fpi4(c.cpu, x - h));
    gm_wr32(me + me::SrcRect + 4, (uint32_t)gk_fpi4(c.cpu, y - h));
    gm_wr32(me + me::SrcRect + 8, (uint32_t)gk_fpi4(c.cpu, x + h));
    gm_wr32(me + me::SrcRect + 12, (uint32_t)gk_fpi4(c.cpu, y + h));
    const uint32_t rgba = c.at(SN_F_RGBA);
    gm_wrf(rgba + 0, 1.0f);
    gm_wrf(rgba + 4, 1.0f);
    gm_wrf(rgba + 8, 1.0f);
    gm_wrf(rgba + 12, alpha);
    // SpriteDefs stays locked from here until the quad has been built, because tex may point into
    // one of its elements.
    const uint32_t sa = gk_dyn(gd::SpriteDefs);
    gk_import(c.cpu, "__vbaAryLock", {c.at(SN_F_LOCK), sa});
    const uint32_t def = gk_elem_checked(sa, gm_rdi32(me + me::QuadObjectMarker), &s_marker);
    // If the marker index gives no element, tex stays on the scratch cells, cleared to four zero
    // Longs, so the call still gets a readable rectangle.
    uint32_t tex = c.at(SN_F_CELLS);
    if (def) tex = def + rec::SpriteDefRecord::SrcRect;
    else for (uint32_t k = 0; k < 16; k += 4) gm_wr32(tex + k, 0);
    gk_form1(c.cpu, me, f1::g_005065F0,
             {gm_rd32(me + me::QuadObjectMarker), tex, me + me::SrcRect, rgba, rgba + 4, rgba + 8, rgba + 12, 0});
    gk_import(c.cpu, "__vbaAryUnlock", {c.at(SN_F_LOCK)});
    sn_quad_draw(c, me + me::QuadObjectMarker, false);
}

}  // namespace

sn_tail sn_kind_default(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    // The dash must branch off before any setup: it uses value cells 0 to 2 for its own state,
    // while the strike uses cell i for object i.
    if (gm_rdi32(me + me::SupernovaKind) == KIND_DASH) return sn_kind_dash(c);
    const uint32_t timer = me + me::SupernovaTimer;
    // 1.
    if (gm_rdi32(timer) == -1) {
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const int32_t i = l.i();
            const uint32_t o = sn_object(i);
            if (!o) break;
            if (!sn_is_target(o)) {
                // Objects that are not targets are frozen too, but DeathMode -1 sets them apart
                // from targets, which get 0.
                gm_wr16(o + OR::Dying, GK_TRUE);
                gm_wr32(o + OR::DeathMode, (uint32_t)-1);
                gm_wrf(sn_object_time(c, i), -1.0f);
                continue;
            }
            gm_wr16(o + OR::Dying, GK_TRUE);
            gm_wr32(o + OR::DeathMode, 0);
            gm_wrf(st + st::BehaviourPointX, gk_r4(sn_centre_x(o)));
            gm_wrf(st + st::BehaviourPointY, gk_r4(sn_centre_y(o)));
            gm_wrf(sn_object_time(c, i), (float)(STRIKE_WAIT_STEP * i + STRIKE_WAIT_BASE));
            // A value of -1 means that the particle for this target has not been launched yet.
            gm_wrf(sn_value(c, i), -1.0f);
            const double bx = gm_rdf(st + st::BehaviourPointX), by = gm_rdf(st + st::BehaviourPointY);
            const int32_t d = gk_fpi4(c.cpu, distance_from_origin(bx, by)) / STRIKE_DIVISOR;
            const double wait = gm_rdf(sn_object_time(c, i));
            // The timer grows to suit the slowest target. Target 3 at (300, 400) waits 11 frames
            // and flies 62, so it needs 73; the starting timer of -1 gives -51, which is less, and
            // the timer is replaced. A later target replaces it again only if the timer less 50 is
            // below that target's own sum.
            if (gk_lt((double)(gm_rdi32(timer) - STRIKE_MARGIN), wait + d))
                gm_wr32(timer, (uint32_t)gk_fpi4(c.cpu, (double)d + wait + gk_lit_r8(LIT_SN_STRIKE_END)));
        }
        // 2.
        if (gm_rdi32(timer) == -1) gm_wr32(timer, STRIKE_EMPTY_TIME);
        // Comes after the timer is final because the wait is derived from it: with no targets, 50
        // - 10 = 40.
        sn_first_particles(c, gm_rdi32(timer) - FIRST_WAIT_OFFSET);
    }
    // 3.
    const float threshold = gk_lit_r4(LIT_SN_THRESHOLD);
    for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t o = sn_object(i);
        if (!o) break;
        if (!sn_is_target(o)) continue;
        // The centre is read again every frame, which is what makes the flight home in on a target
        // whose position changes.
        gm_wrf(st + st::BehaviourPointX, gk_r4(sn_centre_x(o)));
        gm_wrf(st + st::BehaviourPointY, gk_r4(sn_centre_y(o)));
        const uint32_t time = sn_object_time(c, i), value = sn_value(c, i);
        const float t = sn_count_down(time);
        if (gk_lt(t, threshold)) {
            // Below the threshold there are two cases: value -1 means the wait has just run out
            // and the flight begins; any other value means this target was already dealt with.
            if (!gk_eq(gm_rdf(value), -1.0)) continue;
            const double bx = gm_rdf(st + st::BehaviourPointX), by = gm_rdf(st + st::BehaviourPointY);
            gm_wrf(time, (float)(gk_fpi4(c.cpu, distance_from_origin(bx, by)) / STRIKE_DIVISOR));
            // The copied flight length has two uses: it ends the -1 waiting state and serves as
            // the divisor for flight progress.
            gm_wr32(value, gm_rd32(time));
            sn_sound(c, me + me::SndSupernovaB, false);
        } else if (gk_eq(gm_rdf(value), -1.0)) {
            // Markers depend on DrawThisFrame, but the countdown and the flight particle do not,
            // so skipped frames keep the same timing.
            if (gk_le(t, gk_lit_r4(LIT_SN_LATE)) && gk_is_true16(me + me::DrawThisFrame)) marker(c, 0.7f);
        } else if (!gk_eq(t, threshold)) {
            if (gk_is_true16(me + me::DrawThisFrame)) marker(c, 0.5f);
            // The angle shrinks with the remaining share of the flight: with 31 of 62 frames left
            // it is half of the full angle. As it nears 0 the cosine nears 1 and the particle
            // closes on the target.
            const int32_t a =
                gk_fpi4(c.cpu, (double)gk_lit_r4(LIT_SN_FLIGHT_ANGLE) * gm_rdf(time) / (double)gm_rdf(value));
            const double c1 = sn_cos(c, a), c2 = sn_cos(c, a);
            int32_t px, py;
            sn_anchor(c, &px, &py);
            const double sx = (double)(px + FLIGHT_START), sy = (double)(py + FLIGHT_START);
            const double off = gk_lit_r8(LIT_SN_FLIGHT_OFFSET);
            const double x = sx + c1 * ((double)gm_rdf(st + st::BehaviourPointX) - sx) - off;
            const double y = sy + c2 * ((double)gm_rdf(st + st::BehaviourPointY) - sy) - off;
            sn_particle(c, gk_r4(x), gk_r4(y), 0, 0, 1.0f, 1.0f, 1.0f, 10, 0, 10, 1, 0.0f);
        } else {
            // Reached only when the countdown equals the threshold exactly. On later frames it is
            // below, with a value other than -1, so the impact happens once.
            if (sn_damage(o)) {
                // The score is added here, while the removal is left to the object update through
                // DeathMode and a restarted StateTimer.
                gm_wr32(o + OR::DeathMode, DEATH_STRIKE);
                gm_wr32(o + OR::StateTimer, 0);
                sn_score(c, o);
            } else {
                sn_burst(c, o);
            }
            sn_explosion_sound(c, 2, false);
        }
    }
    // 5.
    return SN_TAIL_SHARED;
}

sn_tail sn_kind_dash(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer;
    // T is the index of the current target, or -1 during the launch; F counts the steps of the
    // current crossing; V is the launch speed.
    const uint32_t T = sn_value(c, 0), F = sn_value(c, 1), V = sn_value(c, 2);
    const int32_t p = gm_rdi32(st + st::SupernovaPlayer);
    const gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), p, &s_dash_player);
    const gk_ref weapons = gk_index(gk_fixed_sa(me + me::PlayerWeapons), p, &s_dash_weapons);
    typedef rec::PlayerRecord PR;
    const float step = gk_lit_r4(LIT_SN_STEP), threshold = gk_lit_r4(LIT_SN_THRESHOLD);
    // Set only when the launch or a crossing ends, so the search in step 4 runs on those frames
    // alone.
    bool search = false;
    // 1.
    if (gm_rdi32(timer) == -1) {
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            gm_wr16(o + OR::Dying, GK_TRUE);
            if (sn_is_target(o)) {
                gm_wr32(o + OR::DeathMode, 0);
                // Adds to the initial -1, so three targets give -1 + 24 + 10000 = 10023. The large
                // base keeps the dash running until the search finds no more targets and stores
                // the return time.
                gm_wr32(timer, (uint32_t)gk_add32(gm_rdi32(timer), DASH_PER_TARGET));
            } else {
                gm_wr32(o + OR::DeathMode, (uint32_t)-1);
            }
        }
        gm_wr32(timer, (uint32_t)gk_add32(gm_rdi32(timer), DASH_BASE_TIME));
        gm_wrf(T, -1.0f);
        gm_wrf(F, 0.0f);
        gm_wrf(V, 1.0f);
        const uint32_t force = me + me::ForceDevice, b = c.at(SN_F_BOX), n = c.at(SN_F_CELLS);
        const double h = gk_lit_r4(LIT_SN_MARKER_HALF);
        gm_wrf(b + 0, gk_r4(gm_rdf(force + rec::ForceDevice::X) + h));
        gm_wrf(b + 4, gk_r4(gm_rdf(force + rec::ForceDevice::Y) + h));
        gm_wrf(b + 8, 1.0f);
        gm_wrf(b + 12, 0.2f);
        gm_wrf(c.at(SN_F_RGBA), 0.3f);
        gm_wr32(n + 0, 5);
        gm_wr32(n + 4, 15);
        gk_form1(c.cpu, me, f1::g_004EA920,
                 {force + rec::ForceDevice::X, force + rec::ForceDevice::Y, b, b + 4, b + 8, b + 12, c.at(SN_F_RGBA), 32,
                  n, n + 4});
    }
    // 2.
    const int32_t highest = gm_rdi32(gd::ObjectHighestUsed);
    // T past the highest object means that all crossings are done and the ship is returning.
    if (gk_lt(highest, gm_rdf(T))) {
        // Adding o before scaling and subtracting it afterwards makes a cosine of 0 put the ship
        // at -o, its hit box just off the left edge, and a cosine of 1 put it exactly at the
        // origin X.
        const int32_t o = weapons.rdi32(rec::PlayerWeaponRecord::HitBoxRight);
        int32_t idx = gk_fpi4(c.cpu, (double)gm_rdi32(timer) * gk_lit_r8(LIT_SN_RETURN_ANGLE));
        // An index the table does not have is brought into 0..359 as the cosine lookup does.
        if (idx < 0 || idx >= DEGREES) {
            // The C++ remainder keeps the sign, so negatives need the second step: 365 becomes 5,
            // and -5 becomes 355.
            idx %= DEGREES;
            if (idx < 0) idx += DEGREES;
        }
        const double cosv = gm_rdf(gm_rd32(me + me::CosTable) + 4u * (uint32_t)idx);
        ship.wrf(PR::ShipX, gk_r4(((double)gm_rdf(me + me::SupernovaOriginX) + o) * cosv - o));
        ship.wrf(PR::ShipY, gm_rdf(me + me::SupernovaOriginY));
    } else if (gk_lt(gm_rdf(T), threshold) && gk_eq(gm_rdf(T), -1.0)) {
        ship.wrf(PR::ShipX, gk_r4((double)ship.rdf(PR::ShipX) + gm_rdf(V)));
        // Doubling gives moves of 1, 2, 4, 8 and so on, so five frames carry the ship 31 pixels.
        gm_wrf(V, gk_r4((double)gm_rdf(V) + gm_rdf(V)));
        if (gk_gt(ship.rdf(PR::ShipX), gk_lit_r8(LIT_SN_LAUNCH_END))) {
            gm_wrf(T, 0.0f);
            gm_wrf(F, 0.0f);
            search = true;
        }
    } else if (gk_ge(gm_rdf(T), threshold)) {
        // 3.
        const int32_t k = gk_fpi4(c.cpu, gm_rdf(T));
        gm_wr32(st + st::BehaviourIndex, (uint32_t)k);
        const uint32_t o = sn_object(k);
        // With no object at this index, the previous centre stays in place and still sets the
        // ship's height.
        if (o) {
            gm_wrf(st + st::BehaviourPointX, gk_r4(sn_centre_x(o)));
            gm_wrf(st + st::BehaviourPointY, gk_r4(sn_centre_y(o)));
        }
        ship.wrf(PR::ShipY, gk_r4((double)gm_rdf(st + st::BehaviourPointY) - gk_lit_r4(LIT_SN_DASH_RISE)));
        gm_wrf(F, gk_r4((double)gm_rdf(F) + step));
        ship.wrf(PR::ShipX, gk_r4((double)gk_lit_r4(LIT_SN_DASH_SPEED) * gm_rdf(F)));
        // DeathMode 0 stops a destroyed target from being hit again while the ship flies on. A
        // target that survives keeps 0 and is struck again on later frames of the crossing.
        if (o && gk_ge(ship.rdf(PR::ShipX), gm_rdf(st + st::BehaviourPointX)) && gm_rdi32(o + OR::DeathMode) == 0) {
            if (sn_damage(o)) {
                gm_wr32(o + OR::DeathMode, DEATH_DASH);
                gm_wr32(o + OR::StateTimer, 0);
                sn_score(c, o);
            } else {
                sn_burst(c, o);
            }
            sn_explosion_sound(c, 2, false);
        }
        const double r = sn_rnd(c);
        // The random jolt follows the hit test, so it changes where the ship appears but not when
        // it strikes. The next frame computes ShipX afresh from F, so jolts do not add up.
        ship.wrf(PR::ShipX, gk_r4((double)ship.rdf(PR::ShipX) - (double)gk_lit_r4(LIT_SN_DASH_JOLT) * gk_r4(r)));
        const uint32_t sprite = weapons.a ? weapons.a + rec::PlayerWeaponRecord::ShipSprites + 8 : c.at(SN_F_CELLS);
        if (!weapons.a) gm_wr32(sprite, 0);
        const double speed = gk_lit_r4(LIT_SN_DASH_SPEED);
        // This loop reuses BehaviourIndex, which held the target index; from here on only T
        // identifies the target.
        for (gk_for l(st + st::BehaviourIndex, 0, DASH_TRAIL_LAST); l.test(); l.next()) {
            const int32_t j = l.i();
            // The trail starts at the ship's unjolted position of the previous step and runs
            // forward in steps of 10 pixels.
            const double x = (double)(DASH_TRAIL_SPACING * j) + speed * ((double)gm_rdf(F) - step);
            const double y = (double)ship.rdf(PR::ShipY) + (double)j / gk_lit_r8(LIT_SN_TRAIL_SPREAD);
            sn_particle(c, gk_r4(x), gk_r4(y), -2.0f, 0.0f, 0.3f, 0.7f, 1.0f, 64 - j, 0, 10 - j, 3, 32.0f);
            if (!gk_is_true16(me + me::DrawThisFrame)) continue;
            gk_form1(c.cpu, me, f1::g_005060E0, {sprite, gk_r4_arg(gk_r4(x)), gk_r4_arg(ship.rdf(PR::ShipY))});
            // Opacity grows with j, so the echo at j = 0 is fully transparent and the foremost one
            // is the strongest.
            sn_quad_colour(c, sprite, 1.0f, 1.0f, 1.0f, gk_r4((double)j * gk_lit_r8(LIT_SN_ECHO_ALPHA)));
            sn_quad_draw(c, sprite, false);
        }
        // Compares the bits of the Single, so F must land on exactly 9.0; a step that jumped over
        // it would never end the crossing.
        if (gm_rd32(F) == DASH_CROSSING_END) {
            gm_wrf(F, 0.0f);
            gm_wrf(T, gk_r4((double)gm_rdf(T) + step));
            search = true;
        }
    }
    // 4.
    if (search) {
        // Starts at T itself, which the caller branch has already set to 0 or moved on, and stops
        // at the first object that is in use and not exempt, or just past the highest index.
        while (!gk_gt(gm_rdf(T), gm_rdi32(gd::ObjectHighestUsed))) {
            const uint32_t o = sn_object(gk_fpi4(c.cpu, gm_rdf(T)));
            if (o && gm_rdi32(o + OR::BlastExempt) == 0 && gm_rd16(o + OR::InUse) != 0) break;
            gm_wrf(T, gk_r4((double)gm_rdf(T) + step));
        }
        // With no target left, the countdown of the return replaces the large base time. If there
        // were no targets at all, this happens as soon as the launch ends.
        if (gk_lt(gm_rdi32(gd::ObjectHighestUsed), gm_rdf(T))) gm_wr32(timer, DASH_RETURN_TIME);
    }
    // 5.
    if (gm_rdi32(timer) == 1) sn_screen_reset(c);
    // 6.
    return SN_TAIL_SHARED;
}

}  // namespace spc
