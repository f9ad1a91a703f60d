// One frame of one pool of player shots: the visit of every slot up to the
// highest used, the simple main-gun bullets (kinds -2 To 1), the shot of kind
// 2 that hits along its whole step, and the hand-over to the kinds with bodies
// of their own.
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

// Each entry is a jump target that effect_particle compares with the target looked up for the
// shot's kind. The position of the match picks the row of kColours, so a match at index 2 gives
// {0.4, 1.0, 0.4}. Reordering either table changes the colours.
const uint32_t g_wp_used_up_bodies[4] = {0x4D3FCAu, 0x4D4083u, 0x4D413Cu, 0x4D41F5u};
const uint32_t g_wp_blocked_bodies[4] = {0x4D447Cu, 0x4D452Du, 0x4D45D7u, 0x4D4688u};

// g_004D37C0 indexes this with kind - WP_KIND_BODY_FIRST and calls the entry without testing it,
// so the order must follow the kind numbers. A list shorter than the declared size would still
// compile and leave null entries at its end.
const wp_kind_body g_wp_kind_bodies[WP_KIND_BODY_LAST - WP_KIND_BODY_FIRST + 1] = {
    wp_kind3, wp_kind4, wp_kind5, wp_kind6, wp_kind7, wp_kind8, wp_kind9, wp_kind10, wp_kind11, wp_kind12,
    wp_kind13, wp_kind14,
};

namespace {
typedef rec::ShotRecord SR;

// The update's guest temporaries: by-reference arguments of the calls it makes.
enum : uint32_t {
    // Byte offsets from v->locals. L_MISSING spans 16 bytes because it holds a variant, and the
    // slots after it are four bytes apart even where only a 16-bit flag is written. Helpers share
    // slots such as L_EXCLUDED, so each writes its inputs again before its call.
    L_MISSING = 0, L_VX = 16, L_VY = 20, L_RED = 24, L_GREEN = 28, L_BLUE = 32, L_DELAY = 36, L_LIFE = 40,
    L_STYLE = 44, L_GROWTH = 48, L_DX = 52, L_DY = 56, L_ANGLE = 60, L_SPARKLE = 64, L_PIERCE = 68,
    L_EXCLUDED = 72, L_HIT_OBJECT = 76, L_ARMOUR = 80, L_LEFT_OVER = 84, L_RIGHT = 88, L_BOTTOM = 92,
    L_FOUND = 96, L_ROW = 100, L_X1 = 104, L_Y1 = 108, L_COLOUR_RULE = 112, L_QUAD_FLAG = 116, L_C1 = 120,
    L_C2 = 124, L_C3 = 128, L_C4 = 132, L_LOCK = 136, L_BLEND = 140,
};
// Holds only while L_BLEND is the highest offset. A temporary added after it must take its place
// in this check.
static_assert(L_BLEND + 4 <= WP_LOCALS_BYTES, "the update's temporaries fit");

enum : int32_t {
    TRAIL_DELAY = 0, TRAIL_LIFE = 6, EFFECT_LIFE = 9, PARTICLE_STYLE = 1, EFFECT_SIZE = 16,
    SPARK_ROW = 1, SPARK_COUNT = 1, NO_OBJECT = -1,
};
// Single immediates of the code.
const float kBoxEdge = 16.0f, kTrailGreen = 0.2f, kTrailBlue = 1.0f, kNoGrowth = 0.0f, kStill = 0.0f;
const float kOne = 1.0f, kNone = 0.0f;
// The effect particles' colours, in the order of the bodies of both tables.
const float kColours[4][3] = {{1.0f, 0.3f, 0.3f}, {0.6f, 0.8f, 1.0f}, {0.4f, 1.0f, 0.4f}, {1.0f, 1.0f, 0.0f}};

gk_site g_update_pool = {"g_004D37C0 pool counters", 0};
gk_site g_update_shot = {"g_004D37C0 PlayerShots", 0};
gk_site g_update_sprite = {"g_004D37C0 SpriteDefs", 0};

// Reads and writes go straight to guest memory, so the values outlast the call and their addresses
// can be handed to guest routines. The setters are const because only that memory changes, not the
// struct.
struct statics {
    uint32_t base;
    int32_t i(uint32_t off) const { return gm_rdi32(base + off); }
    float f(uint32_t off) const { return gm_rdf(base + off); }
    void seti(uint32_t off, int32_t v) const { gm_wr32(base + off, (uint32_t)v); }
    void setf(uint32_t off, float v) const { gm_wrf(base + off, v); }
};

// The particle of g_004EA7E0 with its by-reference values in the temporaries.
void particle(guest_cpu* cpu, const wp_visit* v, double x, double y, float vx, float vy, float red, float green,
              float blue, int32_t size, int32_t life) {
    const uint32_t l = v->locals;
    gm_wrf(l + L_VX, vx);
    gm_wrf(l + L_VY, vy);
    gm_wrf(l + L_RED, red);
    gm_wrf(l + L_GREEN, green);
    gm_wrf(l + L_BLUE, blue);
    gm_wr32(l + L_DELAY, TRAIL_DELAY);
    gm_wr32(l + L_LIFE, (uint32_t)life);
    gm_wr32(l + L_STYLE, PARTICLE_STYLE);
    gm_wrf(l + L_GROWTH, kNoGrowth);
    gk_form1(cpu, v->me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), l + L_VX, l + L_VY, l + L_RED, l + L_GREEN, l + L_BLUE,
              (uint32_t)size, l + L_DELAY, l + L_LIFE, l + L_STYLE, l + L_GROWTH});
}

// The effect particle of a simple shot, its colour chosen by the body the
// image's table names for the kind. An entry that is none of the bodies is
// a jump that does not come back: the rest of this shot's path is not run
// (false).
bool effect_particle(guest_cpu* cpu, const wp_visit* v, uint32_t table, const uint32_t (&bodies)[4]) {
    // Subtracting the lowest kind makes the index start at 0: with kinds -2 to 1, kind -2 reads
    // entry 0 and kind 1 reads entry 3.
    const uint32_t target = gk_lit_jump(table, (uint32_t)(gm_rdi32(v->shot + SR::Kind) - WP_KIND_LOWEST));
    for (int c = 0; c < 4; c++) {
        if (bodies[c] != target) continue;
        particle(cpu, v, gm_rdf(v->shot + SR::PosX), gm_rdf(v->shot + SR::PosY), kStill, kStill, kColours[c][0],
                 kColours[c][1], kColours[c][2], EFFECT_SIZE, EFFECT_LIFE);
        return true;
    }
    // When simple_shot has a shot with no strength left, the false returned after this call also
    // makes it skip wp_release.
    gk_call(cpu, target, {});
    return false;
}

// The area hit: the rectangle and the strength by value, the rest by
// reference; the strength left comes back.
int32_t area_hit(guest_cpu* cpu, const wp_visit* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool sparkle) {
    const uint32_t l = v->locals;
    gm_wr16(l + L_SPARKLE, sparkle ? GK_TRUE : GK_FALSE);
    gm_wr16(l + L_PIERCE, GK_FALSE);
    gm_wr32(l + L_EXCLUDED, (uint32_t)NO_OBJECT);
    // The record keeps the strength as a float, but the hit routine works on whole numbers.
    // Callers store the returned whole number back as a float.
    const int32_t strength = gk_fpi4(cpu, gm_rdf(v->shot + SR::Strength));
    // The owner goes in as the address of the record's own field, not as a copy in the
    // temporaries.
    gk_form1(cpu, v->me, f1::g_004C3E10,
             {(uint32_t)x0, (uint32_t)y0, (uint32_t)x1, (uint32_t)y1, (uint32_t)strength, l + L_SPARKLE,
              l + L_PIERCE, l + L_EXCLUDED, l + L_HIT_OBJECT, l + L_ARMOUR, v->shot + SR::Owner, l + L_LEFT_OVER});
    return gm_rdi32(l + L_LEFT_OVER);
}

// The overlap scan over the rectangle: whether an obstacle lies there.
bool overlap(guest_cpu* cpu, const wp_visit* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint32_t l = v->locals;
    // Only the right and bottom edges travel by reference here; left and top are passed by value.
    gm_wr32(l + L_RIGHT, (uint32_t)x1);
    gm_wr32(l + L_BOTTOM, (uint32_t)y1);
    gm_wr32(l + L_EXCLUDED, (uint32_t)NO_OBJECT);
    gk_form1(cpu, v->me, f1::g_004C5EE0,
             {(uint32_t)x0, (uint32_t)y0, l + L_RIGHT, l + L_BOTTOM, l + L_EXCLUDED, l + L_FOUND});
    return gm_rdi16(l + L_FOUND) != 0;
}

// The near corner goes by value and the far corner by reference. The rule flag follows how the
// shot ended: sweep_shot passes false when the strength is used up, and both shot routines pass
// true when an obstacle stops the shot.
void spark_spray(guest_cpu* cpu, const wp_visit* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool rule) {
    const uint32_t l = v->locals;
    gm_wr32(l + L_ROW, SPARK_ROW);
    gm_wr32(l + L_X1, (uint32_t)x1);
    gm_wr32(l + L_Y1, (uint32_t)y1);
    gm_wr16(l + L_COLOUR_RULE, rule ? GK_TRUE : GK_FALSE);
    gk_form1(cpu, v->me, f1::g_004EDAE0,
             {l + L_ROW, (uint32_t)SPARK_COUNT, (uint32_t)x0, (uint32_t)y0, l + L_X1, l + L_Y1, l + L_COLOUR_RULE});
}

// The main-gun bullets.
void simple_shot(guest_cpu* cpu, const wp_visit* v) {
    const statics s{v->statics};
    const uint32_t r = v->shot, l = v->locals, me = v->me;
    // Both lambdas read the record anew at each use, so every call after the move sees the new
    // position.
    auto px = [&] { return (double)gm_rdf(r + SR::PosX); };
    auto py = [&] { return (double)gm_rdf(r + SR::PosY); };
    const int32_t kind = gm_rdi32(r + SR::Kind);

    // Folds the signed kinds into slots 0 to 3 for the picture lookup: 0 and 1 stay as they are,
    // -1 becomes 1 + 1 = 2 and -2 becomes 1 + 2 = 3.
    s.seti(st::ShotSpriteSlot, kind >= 0 ? kind : 1 - kind);
    // The box is relative to the shot's position. It stays in the statics after this shot, and
    // on_field and wp_kind10 in trail_bolts.cpp read it without setting it, so another size here
    // would also move the field edges of those bolts.
    s.setf(st::ShotBoxLeft, 0.0f);
    s.setf(st::ShotBoxTop, 0.0f);
    s.setf(st::ShotBoxRight, kBoxEdge);
    s.setf(st::ShotBoxBottom, kBoxEdge);

    // A trail particle from where the shot was before this frame's move.
    if (gk_gt(gm_rdf(r + SR::Level), gk_lit_r4(WP_S_TRAIL_LEVEL))) {
        // The threshold doubles as the offset of the random drift: a draw of 0.75 gives 1.5 - c.
        const double c = gk_lit_r4(WP_S_TRAIL_LEVEL);
        float vx, vy;
        // A shot in level flight gets a drift in x only and makes a single random draw; other
        // shots make two.
        if (gk_eq(gm_rdf(r + SR::VelY), gk_lit_r4(WP_S_ZERO))) {
            const float r1 = wp_rnd(cpu, l + L_MISSING);
            vx = gk_r4(2.0 * r1 - c);
            vy = 0.0f;
        } else {
            // Separate statements fix the order of the two calls, so the first draw goes to x and
            // the second to y.
            const float r1 = wp_rnd(cpu, l + L_MISSING);
            const float r2 = wp_rnd(cpu, l + L_MISSING);
            vx = gk_r4(2.0 * r1 - c);
            vy = gk_r4(2.0 * r2 - c);
        }
        const float red = gk_r4(gm_rdf(r + SR::Level) * gk_lit_r8(WP_D_TRAIL_RED));
        // The particle's size is the box height set above, 16. The call must come before the move,
        // because px() and py() still give the old position here.
        particle(cpu, v, px(), py(), vx, vy, red, kTrailGreen, kTrailBlue, gk_fpi4(cpu, s.f(st::ShotBoxBottom)),
                 TRAIL_LIFE);
    }

    gm_wrf(r + SR::PosX, gk_r4(px() + gm_rdf(r + SR::VelX)));
    gm_wrf(r + SR::PosY, gk_r4(py() + gm_rdf(r + SR::VelY)));

    // Released only once wholly outside the field.
    const double zero = gk_lit_r4(WP_S_ZERO);
    // The left and top tests add the box size first. With a width of 16, a shot at x = -10 gives 6
    // and stays, while one at x = -17 gives -1 and is released.
    if (gk_gt(px(), gk_lit_r8(WP_D_RIGHT)) || gk_lt(px() + ((double)s.f(st::ShotBoxRight) - s.f(st::ShotBoxLeft)), zero) ||
        gk_gt(py(), gk_lit_r8(WP_D_BOTTOM)) || gk_lt(py() + ((double)s.f(st::ShotBoxBottom) - s.f(st::ShotBoxTop)), zero)) {
        wp_release(cpu, v);
        return;
    }

    auto box = [&](int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
        *x0 = gk_fpi4(cpu, px() + s.f(st::ShotBoxLeft));
        *y0 = gk_fpi4(cpu, py() + s.f(st::ShotBoxTop));
        *x1 = gk_fpi4(cpu, px() + s.f(st::ShotBoxRight));
        *y1 = gk_fpi4(cpu, py() + s.f(st::ShotBoxBottom));
    };
    int32_t x0, y0, x1, y1;
    box(&x0, &y0, &x1, &y1);
    // The rectangle is kept in the statics because the rotated drawing below receives it through
    // the address of ShotHitLeft alone.
    s.seti(st::ShotHitLeft, x0);
    s.seti(st::ShotHitTop, y0);
    s.seti(st::ShotHitRight, x1);
    s.seti(st::ShotHitBottom, y1);

    // The drawing angle follows the flight: the angle of the negated velocity.
    gm_wrf(l + L_DX, gk_r4(-(double)gm_rdf(r + SR::VelX)));
    gm_wrf(l + L_DY, gk_r4(-(double)gm_rdf(r + SR::VelY)));
    gk_form1(cpu, me, f1::g_004A7070, {l + L_DX, l + L_DY, l + L_ANGLE});
    s.seti(st::ShotAngle, gk_fpi4(cpu, gm_rdf(l + L_ANGLE)));

    // Only the drawing depends on this flag. Movement, hits and release run in undrawn frames too.
    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const uint32_t image = gk_fixed_elem(me + me::ShotQuadsA, s.i(st::ShotSpriteSlot));
        // Kind 1 is drawn unrotated whatever its direction. The angle was already converted to a
        // whole number, so a small angle that became 0 also takes this simpler path.
        if (gm_rdi32(r + SR::Kind) == 1 || s.i(st::ShotAngle) == 0) {
            gm_wr16(l + L_QUAD_FLAG, GK_TRUE);
            gk_form1(cpu, me, f1::g_004D1190,
                     {image, (uint32_t)gk_fpi4(cpu, px()), (uint32_t)gk_fpi4(cpu, py()), l + L_QUAD_FLAG});
        } else {
            const uint32_t sa = gk_dyn(gd::SpriteDefs);
            // The lock keeps the array from being resized while the address of one of its elements
            // is in use. It must be paired with the unlock below, which is why a failed lookup
            // skips only the drawing call and does not return.
            gk_import(cpu, "__vbaAryLock", {l + L_LOCK, sa});
            const int32_t q = image ? gm_rdi32(image) : 0;
            const gk_ref def = gk_index(sa, q, &g_update_sprite);
            gm_wrf(l + L_C1, kOne);
            gm_wrf(l + L_C2, kOne);
            gm_wrf(l + L_C3, kOne);
            gm_wrf(l + L_C4, kOne);
            if (def.ok())
                gk_form1(cpu, me, f1::g_005065F0,
                         {(uint32_t)q, def.a + rec::SpriteDefRecord::SrcRect, v->statics + st::ShotHitLeft, l + L_C1,
                          l + L_C2, l + L_C3, l + L_C4, (uint32_t)s.i(st::ShotAngle)});
            gk_import(cpu, "__vbaAryUnlock", {l + L_LOCK});
            gm_wr16(l + L_BLEND, GK_FALSE);
            gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)q, l + L_BLEND});
        }
    }

    box(&x0, &y0, &x1, &y1);
    const int32_t left = area_hit(cpu, v, x0, y0, x1, y1, true);
    // The remaining strength is stored before either ending is tested, so a shot that flies on
    // carries the reduced value into the next frame.
    gm_wrf(r + SR::Strength, (float)left);
    if (gk_eq((double)left, gk_lit_r4(WP_S_ZERO))) {
        if (effect_particle(cpu, v, WP_JT_USED_UP, g_wp_used_up_bodies)) wp_release(cpu, v);
        return;
    }
    box(&x0, &y0, &x1, &y1);
    if (!overlap(cpu, v, x0, y0, x1, y1)) return;
    // The release comes first, yet the sparks and the effect below still read PosX, PosY and Kind
    // from the record. The release therefore has to leave those fields intact.
    wp_release(cpu, v);
    const double s1 = gk_lit_r4(WP_S_SPARK_NEAR), s2 = gk_lit_r4(WP_S_SPARK_FAR);
    spark_spray(cpu, v, gk_fpi4(cpu, px() - s1), gk_fpi4(cpu, py() - s1), gk_fpi4(cpu, px() + s2),
                gk_fpi4(cpu, py() + s2), true);
    effect_particle(cpu, v, WP_JT_BLOCKED, g_wp_blocked_bodies);
}

// The shot that hits along its whole step before it moves.
void sweep_shot(guest_cpu* cpu, const wp_visit* v) {
    const statics s{v->statics};
    const uint32_t r = v->shot, l = v->locals, me = v->me;
    auto px = [&] { return (double)gm_rdf(r + SR::PosX); };
    auto py = [&] { return (double)gm_rdf(r + SR::PosY); };
    auto vx = [&] { return (double)gm_rdf(r + SR::VelX); };
    auto vy = [&] { return (double)gm_rdf(r + SR::VelY); };
    const double k = gk_lit_r4(WP_S_KIND2_BOX);

    // Taken before the move, so the rectangle and the picture show the start of the step.
    s.seti(st::ShotHitLeft, gk_fpi4(cpu, px()));
    s.seti(st::ShotHitTop, gk_fpi4(cpu, py()));
    s.seti(st::ShotHitRight, gk_fpi4(cpu, px() + k));
    s.seti(st::ShotHitBottom, gk_fpi4(cpu, py() + k));

    const double zero = gk_lit_r4(WP_S_ZERO);
    // Stricter than simple_shot: the shot goes as soon as any edge of its box crosses the field.
    // At x = -1 it is released here, while a simple shot would stay.
    if (gk_gt(px() + k, gk_lit_r8(WP_D_RIGHT)) || gk_lt(px(), zero) || gk_gt(py() + k, gk_lit_r8(WP_D_BOTTOM)) || gk_lt(py(), zero)) {
        wp_release(cpu, v);
        return;
    }

    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const uint32_t quad = me + me::QuadBackground;
        gk_form1(cpu, me, f1::g_005064E0,
                 {quad, gk_r4_arg(kOne), gk_r4_arg(kOne), gk_r4_arg(kNone), gk_r4_arg(kOne)});
        gk_form1(cpu, me, f1::g_00506270,
                 {quad, gk_r4_arg(gk_r4(px())), gk_r4_arg(gk_r4(py())), gk_r4_arg(gk_r4(px() + k)),
                  gk_r4_arg(gk_r4(py() + k))});
        gm_wr16(l + L_BLEND, GK_FALSE);
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), l + L_BLEND});
    }

    // The rectangle runs from the position to the position plus the velocity. At x = 100 with VelX
    // 30 it covers 100 to 130, so a fast shot does not jump over a target lying between two
    // frames.
    const int32_t left = area_hit(cpu, v, gk_fpi4(cpu, px()), gk_fpi4(cpu, py()), gk_fpi4(cpu, px() + vx()),
                                  gk_fpi4(cpu, py() + vy()), false);
    gm_wrf(r + SR::Strength, (float)left);
    const double t = gk_lit_r4(WP_S_SPARK_NEAR), u = gk_lit_r4(WP_S_KIND2_SPARK_X);
    // The sparks cover a band reaching t above and below the shot and u to its right, measured
    // from the position before the move.
    auto sparks = [&](bool rule) {
        spark_spray(cpu, v, gk_fpi4(cpu, px()), gk_fpi4(cpu, py() - t), gk_fpi4(cpu, px() + u),
                    gk_fpi4(cpu, py() + t), rule);
    };
    if (gk_eq((double)left, zero)) {
        sparks(false);
        wp_release(cpu, v);
        return;
    }
    // The obstacle test uses the same step rectangle as the hit, and only runs when strength is
    // left.
    if (overlap(cpu, v, gk_fpi4(cpu, px()), gk_fpi4(cpu, py()), gk_fpi4(cpu, px() + vx()),
                gk_fpi4(cpu, py() + vy()))) {
        sparks(true);
        wp_release(cpu, v);
        return;
    }
    // Moving last makes the next frame's rectangle begin where this one ended, leaving no gap
    // between the steps.
    gm_wrf(r + SR::PosX, gk_r4(px() + vx()));
    gm_wrf(r + SR::PosY, gk_r4(py() + vy()));
}
}  // namespace

void wp_release(guest_cpu* cpu, const wp_visit* v) {
    // Names the slot by the address of the loop index, not by v->shot. It is therefore only valid
    // while g_004D37C0 is visiting the shot to be released.
    gk_form1(cpu, v->me, f1::g_004D36D0, {v->pool_var, v->statics + st::ShotLoopIndex});
}

// Takes the object and the address of the pool number, builds one wp_visit and reuses it for every
// slot; only its shot field changes from one slot to the next.
void g_004D37C0(guest_cpu* cpu) {
    gk_frame f(cpu, WP_LOCALS_BYTES);
    const uint32_t me = f.arg(0), pool_var = f.arg(1);
    wp_visit v{me, pool_var, gm_rdi32(pool_var), 0, gk_form1_statics(me), f.at(0)};
    // Set once for the whole call and handed to wp_rnd by simple_shot, so nothing run during the
    // loop may overwrite these 16 bytes.
    var_set_error(f.at(L_MISSING), VAR_MISSING);

    // The bound is read once: shots made above it during this call wait for the next frame.
    // A bound past the pool (a damaged counter) is logged once and the visit stops at the last slot.
    int32_t last = gk_index(gk_fixed_sa(me + me::ShotHighestUsed), v.pool, &g_update_pool).rdi32(0, -1);
    if (last > WP_SHOT_LAST) {
        wp_shot(me, v.pool, last, &g_update_shot);
        last = WP_SHOT_LAST;
    }
    // The counter lives in the statics because wp_release passes its address on.
    for (gk_for l(v.statics + st::ShotLoopIndex, 0, last); l.test(); l.next()) {
        v.shot = wp_shot(me, v.pool, l.i(), &g_update_shot);
        // A slot that cannot be resolved is skipped just like an inactive one, and the visit goes
        // on.
        if (!v.shot || gm_rdi16(v.shot + rec::ShotRecord::Active) == 0) continue;
        // A kind outside all the ranges below matches no branch, so its shot is left untouched and
        // stays active.
        const int32_t kind = gm_rdi32(v.shot + rec::ShotRecord::Kind);
        if (kind >= WP_KIND_LOWEST && kind <= WP_KIND_SIMPLE_LAST) simple_shot(cpu, &v);
        else if (kind == WP_KIND_SWEEP) sweep_shot(cpu, &v);
        else if (kind >= WP_KIND_BODY_FIRST && kind <= WP_KIND_BODY_LAST)
            g_wp_kind_bodies[kind - WP_KIND_BODY_FIRST](cpu, &v);
    }
    // The 2 matches the two arguments read at the top.
    f.ret(2, 0);
}
