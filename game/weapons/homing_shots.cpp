// The homing shots: kind 13, which draws a beam to its target and leaves a
// trail particle, and kind 14, the missile of the charge beam with its blue
// trail and glowing head. Both look for the nearest part that may be a target
// every frame and turn toward it by at most 10 degrees.
#include <cmath>
#include <cstdlib>
#include "game/weapons/weapons_internal.h"

namespace {
typedef rec::ShotRecord SR;
typedef rec::ObjectRecord OR;
typedef rec::ObjectPartRecord PR;

// SCAN_LIMIT is the distance a target has to beat, so a part 10000 or more away is not chosen.
// NO_TARGET is -1 because 0 is a valid object index.
enum : int32_t { SCAN_LIMIT = 10000, NO_TARGET = -1, TURN_STEP = 10, FULL_TURN = 360, TRAIL_PARTICLE_SIZE = 7,
                 PARTICLE_DELAY = 0, PARTICLE_LIFE = 10, PARTICLE_STYLE = 1, PARTICLE_GROWTH = 0 };
const float kOne = 1.0f, kZero = 0.0f, kBeamHalf = 5.0f, kBeamDim = 0.2f, kTrailLast = 10.0f, kTrailHalf = 8.0f;

gk_site g_scan_object = {"g_004D37C0 target scan ObjectTable", 0};
gk_site g_scan_part = {"g_004D37C0 target scan object parts", 0};
gk_site g_scan_set = {"g_004D37C0 target scan SpriteSets", 0};
gk_site g_scan_entry = {"g_004D37C0 target scan sprite set entries", 0};
gk_site g_scan_def = {"g_004D37C0 target scan SpriteDefs", 0};
gk_site g_kind13_sprite = {"g_004D37C0 kind 13 SpriteDefs", 0};

// Read afresh from the record on each call, so the meaning depends on the moment: the centre
// between scan_from_centre and move, the corner before and after.
double px(const wp_visit* v) { return gm_rdf(v->shot + SR::PosX); }
double py(const wp_visit* v) { return gm_rdf(v->shot + SR::PosY); }

// Box, centre and scan: the steps both kinds share. Returns the target.
int32_t scan_from_centre(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, s = v->statics;
    gm_wrf(s + st::ShotBoxLeft, 7.0f);
    gm_wrf(s + st::ShotBoxTop, 7.0f);
    gm_wrf(s + st::ShotBoxRight, 25.0f);
    gm_wrf(s + st::ShotBoxBottom, 25.0f);
    gm_wr32(s + st::ShotTempB, (uint32_t)SCAN_LIMIT);
    gm_wr32(s + st::ShotTargetIndex, (uint32_t)NO_TARGET);
    // The shift to the centre is written into the record itself, because the scan, the beam and
    // the trails take the position by address. Every call therefore needs one later move, which
    // takes the same offset off again.
    const double c = gk_lit_r4(WP_S_CENTRE);
    gm_wrf(r + SR::PosX, gk_r4(px(v) + c));
    gm_wrf(r + SR::PosY, gk_r4(py(v) + c));
    // Filled by position, so the order must match wp_scan. The last four values make the scan skip
    // a picture whose OutlineLeft is 0 and whose OutlineRight is 1.
    const wp_scan scan = {r + SR::PosX, r + SR::PosY, s + st::ShotTempA, s + st::ShotPartLoop,
                          s + st::ShotPartSprite, s + st::ShotVecX, s + st::ShotVecY, s + st::ShotSpriteSlot,
                          s + st::ShotTempB, s + st::ShotTargetIndex, s + st::ShotAimX, s + st::ShotAimY, true,
                          rec::SpriteDefRecord::OutlineLeft, rec::SpriteDefRecord::OutlineRight, 0, 1};
    return wp_scan_targets(cpu, &scan, SCAN_LIMIT);
}

// The turn toward the target: the heading toward it only ever raised by whole
// turns, then at most TURN_STEP degrees, then folded above 0.
void steer(guest_cpu* cpu, const wp_visit* v) {
    // Needs the aim point of a successful scan and the position still at the centre. Counter holds
    // the heading in whole degrees, and only this step changes it after the first frame.
    const uint32_t r = v->shot, s = v->statics, l = v->locals;
    gm_wrf(s + st::ShotVecX, gk_r4(px(v) - gm_rdf(s + st::ShotAimX)));
    gm_wrf(s + st::ShotVecY, gk_r4(py(v) - gm_rdf(s + st::ShotAimY)));
    gk_form1(cpu, v->me, f1::g_004A7070, {s + st::ShotVecX, s + st::ShotVecY, l + WX_ANGLE});
    // Widened to 64 bits so that the sums and differences below cannot overflow.
    int64_t t = gk_fpi4(cpu, (double)gm_rdf(l + WX_ANGLE) - gk_lit_r4(WP_S_HEADING_OFFSET));
    const int64_t h = gm_rdi32(r + SR::Counter);
    while (std::llabs(t - h + FULL_TURN) < std::llabs(t - h)) t += FULL_TURN;
    // Stores the full wanted heading, before the limit on the turn is applied; the heading really
    // flown goes to Counter.
    gm_wr32(s + st::ShotAngle, (uint32_t)(int32_t)t);
    int64_t n;
    // With heading 350 and a wanted 10, the loop has made the target 370; the gap of 20 is over
    // the step, so the shot turns to 360. A gap of 10 or less lands exactly on the target.
    if (t - h > 0) n = (t - h <= TURN_STEP) ? t : h + TURN_STEP;
    else n = (h - t <= TURN_STEP) ? t : h - TURN_STEP;
    // Heading 5 with a wanted -20 gives -5, which becomes 355. A result of exactly 0 is stored as
    // 360.
    if (n <= 0) n += FULL_TURN;
    gm_wr32(r + SR::Counter, (uint32_t)(int32_t)n);
}

// Velocity from the heading: the table cosine and sine times the speed.
void velocity(guest_cpu* cpu, const wp_visit* v, double speed) {
    // Both lookups write to the same temporary, so the cosine must be used for VelX before the
    // sine call replaces it.
    const uint32_t r = v->shot, trig = v->locals + WX_TRIG;
    gk_form1(cpu, v->me, f1::g_004E9D50, {gm_rd32(r + SR::Counter), trig});
    gm_wrf(r + SR::VelX, gk_r4((double)gm_rdf(trig) * speed));
    gk_form1(cpu, v->me, f1::g_004E9DF0, {gm_rd32(r + SR::Counter), trig});
    gm_wrf(r + SR::VelY, gk_r4((double)gm_rdf(trig) * speed));
}

// Back from the centre, then the move.
void move(const wp_visit* v) {
    // Must follow velocity, whose result it adds. Each step is stored as a single-precision float
    // before the next reads it, so merging the two could change the rounding.
    const uint32_t r = v->shot;
    const double c = gk_lit_r4(WP_S_CENTRE);
    gm_wrf(r + SR::PosX, gk_r4(px(v) - c));
    gm_wrf(r + SR::PosY, gk_r4(py(v) - c));
    gm_wrf(r + SR::PosX, gk_r4(px(v) + gm_rdf(r + SR::VelX)));
    gm_wrf(r + SR::PosY, gk_r4(py(v) + gm_rdf(r + SR::VelY)));
}
}  // namespace

// Walks the parts of every eligible object and keeps the nearest. Loop counters, best distance and
// result live at guest addresses given by the caller. The aim point is written only on a hit, so
// the caller must check for -1 before using it.
int32_t wp_scan_targets(guest_cpu* cpu, const wp_scan* c, int32_t limit) {
    typedef rec::SpriteDefRecord SD;
    gm_wr32(c->best, (uint32_t)limit);
    gm_wr32(c->target, (uint32_t)NO_TARGET);
    const uint32_t objects = gk_fixed_sa(gd::ObjectTable);
    for (gk_for o(c->object_loop, 0, gm_rdi32(gd::ObjectHighestUsed)); o.test(); o.next()) {
        const gk_ref obj = gk_index(objects, o.i(), &g_scan_object);
        if (!obj.ok()) continue;
        // An object is considered only while it is in use, not dying and has Solid at zero.
        if (obj.rdi32(OR::Solid) != 0 || obj.rdi16(OR::InUse) == 0 || obj.rdi16(OR::Dying) != 0) continue;
        const uint32_t parts = gm_rd32(obj.a + OR::Parts);
        for (gk_for q(c->part_loop, 0, obj.rdi32(OR::LastPart)); q.test(); q.next()) {
            // Stage-file indices: a part, set, entry or picture that is not there skips the part.
            const gk_ref part = gk_index(parts, q.i(), &g_scan_part);
            if (!part.ok()) continue;
            if (c->need_present && part.rdi16(PR::Visible) == 0) continue;
            if (part.rdi16(PR::NoFlashImage) != 0) continue;
            const gk_ref set = gk_index(gk_dyn(gd::SpriteSets), part.rdi32(PR::SpriteSet), &g_scan_set);
            if (!set.ok()) continue;
            const gk_ref entry =
                gk_index(gm_rd32(set.a + rec::SpriteSetRecord::Entries), part.rdi32(PR::SpriteEntry), &g_scan_entry);
            if (!entry.ok()) continue;
            const int32_t k = entry.rdi32(rec::SpriteSetEntry::SpriteIndex);
            gm_wr32(c->sprite_then_distance, (uint32_t)k);
            const gk_ref def = gk_index(gk_dyn(gd::SpriteDefs), k, &g_scan_def);
            if (!def.ok()) continue;
            // Both fields must match for the picture to be skipped; one match alone still leaves
            // the part eligible.
            if (def.rdi32(c->off_a) == c->val_a && def.rdi32(c->off_b) == c->val_b) continue;
            // SrcRect holds left, top, right and bottom. The unsigned subtraction wraps instead of
            // overflowing, and the halving drops the fraction: a width of 33 gives 16.
            const int32_t half_w = (int32_t)((uint32_t)def.rdi32(SD::SrcRect + 8) - (uint32_t)def.rdi32(SD::SrcRect)) / 2;
            const int32_t half_h =
                (int32_t)((uint32_t)def.rdi32(SD::SrcRect + 12) - (uint32_t)def.rdi32(SD::SrcRect + 4)) / 2;
            const double cx = (double)half_w + ((double)obj.rdf(OR::X) + part.rdf(PR::OffsetX));
            const double cy = (double)half_h + ((double)obj.rdf(OR::Y) + part.rdf(PR::OffsetY));
            gm_wrf(c->vec_x, gk_r4(cx - gm_rdf(c->from_x)));
            gm_wrf(c->vec_y, gk_r4(cy - gm_rdf(c->from_y)));
            const double dx = gm_rdf(c->vec_x), dy = gm_rdf(c->vec_y);
            // Distances are compared as whole numbers. With the strict test below, the part found
            // first wins a tie: if two both come to 120, the earlier one stays.
            const int32_t d = gk_fpi4(cpu, std::sqrt(dx * dx + dy * dy));
            gm_wr32(c->distance, (uint32_t)d);
            if (d < gm_rdi32(c->best)) {
                gm_wr32(c->best, (uint32_t)d);
                gm_wr32(c->target, (uint32_t)o.i());
                // Start plus vector gives back the centre of the part, so the aim point is its
                // middle and not the origin of the object.
                gm_wrf(c->aim_x, gk_r4((double)gm_rdf(c->from_x) + dx));
                gm_wrf(c->aim_y, gk_r4((double)gm_rdf(c->from_y) + dy));
            }
        }
    }
    return gm_rdi32(c->target);
}

// The homing shot with a beam to its target and a trail particle.
void wp_kind13(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me, s = v->statics;
    // State doubles as the setup mark and the speed: a launch velocity of 3 and 4 stores 5. Level
    // supplies the starting heading.
    if (gm_rdi32(r + SR::State) == 0) {
        const double vx = gm_rdf(r + SR::VelX), vy = gm_rdf(r + SR::VelY);
        gm_wr32(r + SR::State, (uint32_t)gk_fpi4(cpu, std::sqrt(vx * vx + vy * vy)));
        gm_wr32(r + SR::Counter, (uint32_t)gk_fpi4(cpu, gm_rdf(r + SR::Level)));
    }
    // The beam is drawn before the turn, from the shot's centre to the aim point the scan has just
    // written. Without a target both are skipped and the shot keeps its heading.
    if (scan_from_centre(cpu, v) > NO_TARGET) {
        const uint32_t a = l + WX_ARGS;
        gm_wrf(a + 0, kBeamHalf);
        const float ends[8] = {kBeamDim, kOne, kBeamDim, kBeamDim, kBeamDim, kOne, kBeamDim, kBeamDim};
        for (int k = 0; k < 8; k++) gm_wrf(a + 4 + 4u * k, ends[k]);
        gm_wr16(a + 36, 0);
        gk_form1(cpu, me, f1::g_00535B70,
                 {r + SR::PosX, r + SR::PosY, s + st::ShotAimX, s + st::ShotAimY, a, a + 4, a + 8, a + 12, a + 16,
                  a + 20, a + 24, a + 28, a + 32, a + 36});
        steer(cpu, v);
    }
    // Rebuilding the velocity from the stored speed keeps the pace steady however often the shot
    // turns.
    velocity(cpu, v, (double)gm_rdi32(r + SR::State));

    // The trail particle behind the centre, flying backwards.
    const float r1 = wp_rnd(cpu, l), r2 = wp_rnd(cpu, l), r3 = wp_rnd(cpu, l);
    // Read after velocity has run, so the particle follows the new heading of this frame.
    const double vx = gm_rdf(r + SR::VelX), vy = gm_rdf(r + SR::VelY);
    const double behind = gk_lit_r4(WP_S_TRAIL_BEHIND), div = gk_lit_r4(WP_S_TRAIL_DIVISOR);
    const double off = gk_lit_r8(WP_D_ENGINE_STEP);
    const uint32_t a = l + WX_ARGS;
    gm_wrf(a + 0, gk_r4(r1 + (-vx / div - off)));
    gm_wrf(a + 4, gk_r4(r2 + (-vy / div - off)));
    gm_wrf(a + 8, kOne);
    gm_wrf(a + 12, r3);
    gm_wrf(a + 16, kBeamDim);
    gm_wr32(a + 20, PARTICLE_DELAY);
    gm_wr32(a + 24, PARTICLE_LIFE);
    gm_wr32(a + 28, PARTICLE_STYLE);
    gm_wr32(a + 32, PARTICLE_GROWTH);
    // The position is still the centre here. Besides the fixed offset, the particle starts two
    // frames of travel back: with a velocity of 8 that is 16 further behind.
    gk_form1(cpu, me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(px(v) - behind - 2.0 * vx)), gk_r4_arg(gk_r4(py(v) - behind - 2.0 * vy)), a, a + 4,
              a + 8, a + 12, a + 16, (uint32_t)TRAIL_PARTICLE_SIZE, a + 20, a + 24, a + 28, a + 32});

    move(v);
    // A released shot must not go on to the drawing or the contact test, hence the return.
    if (wp_left_field(v)) {
        wp_release(cpu, v);
        return;
    }
    // Only the sprite depends on this flag; steering, movement and the contact test run on every
    // call.
    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const int32_t q = gm_rdi32(me + me::QuadShotKind13);
        const uint32_t sa = gk_dyn(gd::SpriteDefs), rect = me + me::SrcRect;
        const gk_ref def = gk_index(sa, q, &g_kind13_sprite);
        const uint32_t src = rec::SpriteDefRecord::SrcRect;
        const int32_t x = gk_fpi4(cpu, px(v)), y = gk_fpi4(cpu, py(v));
        // The target rectangle takes its size from the source picture, so the sprite is not
        // scaled. A source from 32 to 64 drawn at x 100 ends at 132.
        gm_wr32(rect + 0, (uint32_t)x);
        gm_wr32(rect + 4, (uint32_t)y);
        gm_wr32(rect + 8, (uint32_t)gk_add32(x, gk_add32(def.rdi32(src + 8), -def.rdi32(src))));
        gm_wr32(rect + 12, (uint32_t)gk_add32(y, gk_add32(def.rdi32(src + 12), -def.rdi32(src + 4))));
        // The array stays locked while the address of one of its elements is passed to the draw
        // call. Lock and unlock run even when the index is not valid and the draw is left out.
        gk_import(cpu, "__vbaAryLock", {l + WX_LOCK, sa});
        for (int k = 0; k < 4; k++) gm_wrf(l + WX_FACTORS + 4u * k, kOne);
        if (def.ok())
            gk_form1(cpu, me, f1::g_005065F0,
                     {(uint32_t)q, def.a + src, rect, l + WX_FACTORS, l + WX_FACTORS + 4, l + WX_FACTORS + 8,
                      l + WX_FACTORS + 12, gm_rd32(r + SR::Counter)});
        gk_import(cpu, "__vbaAryUnlock", {l + WX_LOCK});
        gm_wr16(l + WX_FLAG, 0);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)q, l + WX_FLAG});
    }
    wp_explode_on_contact(cpu, v);
}

// The missile of the charge beam: a fixed speed, a blue trail with a white
// one over it and a glowing head. Its trail arrays stay in the record when it
// is released; the next missile in the slot makes new ones.
void wp_kind14(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me;
    const uint32_t a = l + WX_ARGS;
    // Here State is only a mark that setup is done. The heading comes from Level, and the launch
    // velocity is not read before it is overwritten below.
    if (gm_rdi32(r + SR::State) == 0) {
        gm_wr32(r + SR::State, 1);
        gm_wr32(r + SR::Counter, (uint32_t)gk_fpi4(cpu, gm_rdf(r + SR::Level)));
        gm_wrf(a, kTrailLast);
        gk_form1_private(cpu, me, f1::g_00536030, {r + SR::TrailX, r + SR::TrailY, a});
    }
    if (scan_from_centre(cpu, v) >= 0) steer(cpu, v);
    velocity(cpu, v, gk_lit_r4(WP_S_MISSILE_SPEED));

    // The trail from the centre before the move: recorded and drawn blue, then drawn white.
    for (int pass = 0; pass < 2; pass++) {
        gm_wrf(a + 0, kTrailLast);
        gm_wrf(a + 4, kTrailHalf);
        // Red and green are 0 in the first pass and 1 in the second while blue stays 1, which
        // gives blue and then white.
        gm_wrf(a + 8, pass == 0 ? kZero : kOne);
        gm_wrf(a + 12, pass == 0 ? kZero : kOne);
        gm_wrf(a + 16, kOne);
        gm_wr16(a + 20, GK_TRUE);
        // Only the first pass records the position; recording in both would add the same point
        // twice per frame.
        gm_wr16(a + 24, pass == 0 ? GK_TRUE : GK_FALSE);
        gk_form1_private(cpu, me, f1::g_00536110,
                         {r + SR::PosX, r + SR::PosY, r + SR::TrailX, r + SR::TrailY, a, a + 4, a + 8, a + 12,
                          a + 16, a + 20, a + 24});
    }

    // Has to come after the trail, which uses the centre, and before the head, which is drawn from
    // the corner.
    move(v);
    if (wp_left_field(v)) {
        wp_release(cpu, v);
        return;
    }
    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const uint32_t quad = me + me::QuadFullScreen;
        const double sq = gk_lit_r4(WP_S_SQUARE);
        gk_form1(cpu, me, f1::g_00506270,
                 {quad, gk_r4_arg(gk_r4(px(v))), gk_r4_arg(gk_r4(py(v))), gk_r4_arg(gk_r4(px(v) + sq)),
                  gk_r4_arg(gk_r4(py(v) + sq))});
        // The same square is drawn twice, blue first and white over it; only the colour changes
        // between the passes.
        for (int pass = 0; pass < 2; pass++) {
            const float rg = pass == 0 ? kZero : kOne;
            gk_form1(cpu, me, f1::g_005064E0, {quad, gk_r4_arg(rg), gk_r4_arg(rg), gk_r4_arg(kOne), gk_r4_arg(kOne)});
            gm_wr16(l + WX_FLAG, GK_TRUE);
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), l + WX_FLAG});
        }
    }
    // Tested last, so contact is judged at the position after this frame's move, whether or not
    // the frame was drawn.
    wp_explode_on_contact(cpu, v);
}
