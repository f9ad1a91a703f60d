// The shots that explode on contact: the falling shot (kind 11) and the shot
// that coasts and then fires its engine (kind 12), with the explosion they
// share with the homing shots (kinds 13 and 14): sparks, a burst, a blast at
// half strength and the explosion sound.
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

namespace {
// Moves the two contact shots once per visit and turns a contact into an explosion. Each mover
// first writes its hit box to the shared statics, because the field test and the contact test both
// read it there. It then updates speed and position, releases a shot that has left the field,
// draws on drawn frames and ends with the contact test. That test probes at full strength before
// it sets off any effect, and it releases the shot last.
typedef rec::ShotRecord SR;

enum : int32_t { SPARK_ROW = 1, SPARK_COUNT = 50, NO_OBJECT = -1, EXHAUST_ROW = 0, EXHAUST_SIZE = 2,
                 EXHAUST_LIFE = 10, COAST_LAST = 15, TURN_END = 90 };
const float kOne = 1.0f, kExhaustVX = -1.0f, kExhaustBlue = 0.2f;

gk_site g_kind11_sprite = {"g_004D37C0 kind 11 SpriteDefs", 0};
gk_site g_kind12_sprite = {"g_004D37C0 kind 12 SpriteDefs", 0};
gk_site g_chain_owner = {"g_004D37C0 kind 14 ScoreMultiplier", 0};

// The Single fields are widened to double, so position and box sums are formed in double and
// narrowed only when stored or converted to a Long.
double px(const wp_visit* v) { return gm_rdf(v->shot + SR::PosX); }
double py(const wp_visit* v) { return gm_rdf(v->shot + SR::PosY); }
double box(const wp_visit* v, uint32_t off) { return gm_rdf(v->statics + off); }

// The area hit over a rectangle with a strength; the strength left comes back.
int32_t area_hit(guest_cpu* cpu, const wp_visit* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 int32_t strength) {
    // The inputs are rewritten before each call because the locals are shared: an explosion comes
    // through here twice, and its solid probe also uses WX_EXCLUDED.
    const uint32_t l = v->locals;
    gm_wr16(l + WX_SPARKLE, GK_TRUE);
    gm_wr16(l + WX_PIERCE, GK_FALSE);
    gm_wr32(l + WX_EXCLUDED, (uint32_t)NO_OBJECT);
    gm_wr32(l + WX_HIT_OBJECT, 0);
    gm_wr16(l + WX_ARMOUR, 0);
    gk_form1(cpu, v->me, f1::g_004C3E10,
             {(uint32_t)x0, (uint32_t)y0, (uint32_t)x1, (uint32_t)y1, (uint32_t)strength, l + WX_SPARKLE,
              l + WX_PIERCE, l + WX_EXCLUDED, l + WX_HIT_OBJECT, l + WX_ARMOUR, v->shot + SR::Owner,
              l + WX_LEFT_OVER});
    return gm_rdi32(l + WX_LEFT_OVER);
}

// The chain step of a missile whose hit destroyed its object with strength
// to spare while the owner's multiplier runs.
void chain_step(const wp_visit* v, int32_t left_over) {
    const int32_t owner = gm_rdi32(v->shot + SR::Owner);
    // The owner indexes both the multiplier and the chain counter; an owner that finds no
    // multiplier element leaves both unchanged.
    const gk_ref mult = gk_index(gk_fixed_sa(v->me + me::ScoreMultiplier), owner, &g_chain_owner);
    if (!mult.ok()) return;
    // The comparison is strict, so a multiplier exactly at the literal does not count as running,
    // and a hit that used up all its strength earns nothing.
    if (!gk_gt(mult.rdf(0), gk_lit_r4(WP_S_SPREAD)) || left_over <= 0) return;
    mult.wrf(0, gk_r4(mult.rdf(0) + gk_lit_r8(WP_D_CHAIN_STEP)));
    const gk_ref chain = gk_index(gk_fixed_sa(v->me + me::ChainCounter), owner, &g_chain_owner);
    chain.wr32(0, (uint32_t)gk_add32(chain.rdi32(0), 1));
}
}  // namespace

bool wp_left_field(const wp_visit* v) {
    const double zero = gk_lit_r4(WP_S_ZERO);
    // Only the width and height of the box count here, not its offsets: for kind 11 they are 57 -
    // 7 = 50 and 42 - 22 = 20. The comparisons are strict, so a shot exactly on a limit stays in
    // play.
    return gk_gt(px(v), gk_lit_r8(WP_D_RIGHT)) || gk_lt(px(v) + (box(v, st::ShotBoxRight) - box(v, st::ShotBoxLeft)), zero) ||
           gk_gt(py(v), gk_lit_r8(WP_D_BOTTOM)) || gk_lt(py(v) + (box(v, st::ShotBoxBottom) - box(v, st::ShotBoxTop)), zero);
}

// Returns false while the shot touches nothing and true once it has exploded. After true the shot
// has been released, so a caller must not go on using its record.
bool wp_explode_on_contact(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me;
    const int32_t kind = gm_rdi32(r + SR::Kind);
    auto left = [&] { return px(v) + box(v, st::ShotBoxLeft); };
    auto top = [&] { return py(v) + box(v, st::ShotBoxTop); };
    auto right = [&] { return px(v) + box(v, st::ShotBoxRight); };
    auto bottom = [&] { return py(v) + box(v, st::ShotBoxBottom); };

    const int32_t left_over = area_hit(cpu, v, gk_fpi4(cpu, left()), gk_fpi4(cpu, top()), gk_fpi4(cpu, right()),
                                       gk_fpi4(cpu, bottom()), gk_fpi4(cpu, gm_rdf(r + SR::Strength)));
    // Stored before the contact is decided, so kind 14 leaves its value here even when the shot
    // flies on.
    if (kind == 14) gm_wr32(v->statics + st::ShotTempA, (uint32_t)left_over);
    // The Long left over against the Single strength, as numbers.
    if (gk_eq((double)left_over, (double)gm_rdf(r + SR::Strength))) {
        gm_wr32(l + WX_RIGHT, (uint32_t)gk_fpi4(cpu, right()));
        gm_wr32(l + WX_BOTTOM, (uint32_t)gk_fpi4(cpu, bottom()));
        gm_wr32(l + WX_EXCLUDED, (uint32_t)NO_OBJECT);
        gm_wr16(l + WX_FOUND, 0);
        gk_form1(cpu, me, f1::g_004C5EE0,
                 {(uint32_t)gk_fpi4(cpu, left()), (uint32_t)gk_fpi4(cpu, top()), l + WX_RIGHT, l + WX_BOTTOM,
                  l + WX_EXCLUDED, l + WX_FOUND});
        if (gm_rdi16(l + WX_FOUND) == 0) return false;
    } else if (kind == 14) {
        chain_step(v, left_over);
    }

    // Sparks: a falling shot over its square, the others over their box.
    const double sq = gk_lit_r4(WP_S_SQUARE);
    int32_t x0, y0, x1, y1;
    if (kind == 11) {
        x0 = gk_fpi4(cpu, px(v));
        y0 = gk_fpi4(cpu, py(v));
        x1 = gk_fpi4(cpu, px(v) + sq);
        y1 = gk_fpi4(cpu, py(v) + sq);
    } else {
        x0 = gk_fpi4(cpu, left());
        y0 = gk_fpi4(cpu, top());
        x1 = gk_fpi4(cpu, right());
        y1 = gk_fpi4(cpu, bottom());
    }
    gm_wr32(l + WX_ROW, SPARK_ROW);
    gm_wr32(l + WX_X1, (uint32_t)x1);
    gm_wr32(l + WX_Y1, (uint32_t)y1);
    gm_wr16(l + WX_COLOUR, 0);
    gk_form1(cpu, me, f1::g_004EDAE0,
             {l + WX_ROW, (uint32_t)SPARK_COUNT, (uint32_t)x0, (uint32_t)y0, l + WX_X1, l + WX_Y1, l + WX_COLOUR});

    // The burst takes the box edges as unrounded Singles, four in a row, each passed by its own
    // address.
    gm_wrf(l + WX_BURST + 0, gk_r4(left()));
    gm_wrf(l + WX_BURST + 4, gk_r4(top()));
    gm_wrf(l + WX_BURST + 8, gk_r4(right()));
    gm_wrf(l + WX_BURST + 12, gk_r4(bottom()));
    gk_form1(cpu, me, f1::g_004EABE0, {l + WX_BURST, l + WX_BURST + 4, l + WX_BURST + 8, l + WX_BURST + 12});

    // The blast at half strength, the quotient truncated toward zero.
    if (kind == 11) {
        // For kind 11 the blast is measured from the shot's position, not its box; the other kinds
        // widen their box by the square on all four sides.
        const double far = gk_lit_r4(WP_S_BLAST_FAR);
        x0 = gk_fpi4(cpu, px(v) - sq);
        y0 = gk_fpi4(cpu, py(v) - sq);
        x1 = gk_fpi4(cpu, px(v) + far);
        y1 = gk_fpi4(cpu, py(v) + far);
    } else {
        x0 = gk_fpi4(cpu, left() - sq);
        y0 = gk_fpi4(cpu, top() - sq);
        x1 = gk_fpi4(cpu, right() + sq);
        y1 = gk_fpi4(cpu, bottom() + sq);
    }
    // Strength becomes a whole number before it is halved, so 25 gives 12. What is left over is
    // ignored, and no object is excluded, so the one just struck can be hit again.
    area_hit(cpu, v, x0, y0, x1, y1, gk_fpi4(cpu, gm_rdf(r + SR::Strength)) / 2);
    // The slot variable is element 0 of SndExplosion: the array's data pointer.
    wp_play(cpu, me, gm_rd32(me + me::SndExplosion), 0);
    // Release comes last because the position and strength are read from the record up to the
    // blast.
    wp_release(cpu, v);
    return true;
}

// The falling shot: gravity, a rotation that turns toward 90 degrees, a
// 50 by 20 box.
void wp_kind11(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me, s = v->statics;
    gm_wrf(s + st::ShotBoxLeft, 7.0f);
    gm_wrf(s + st::ShotBoxTop, 22.0f);
    gm_wrf(s + st::ShotBoxRight, 57.0f);
    gm_wrf(s + st::ShotBoxBottom, 42.0f);

    // Gravity is added before the move below, so the new speed already counts in this frame.
    gm_wrf(r + SR::VelY, gk_r4((double)gm_rdf(r + SR::VelY) + (double)gm_rdf(me + me::MotionFactor) /
                                                              gk_lit_r4(WP_S_FALL_DIVISOR)));
    // For this kind Counter holds the rotation angle, which the drawing code passes on; kind 12
    // counts frames in the same field.
    const int32_t turn = gm_rdi32(r + SR::Counter);
    // Each step covers a fixed fraction of the angle still missing, so the turn is quick at first
    // and slows near 90. The result is stored as a whole number.
    if (turn < TURN_END)
        gm_wr32(r + SR::Counter,
                (uint32_t)gk_fpi4(cpu, (double)turn + (double)(TURN_END - turn) / gk_lit_r8(WP_D_TURN_DIVISOR)));
    gm_wrf(r + SR::PosX, gk_r4(px(v) + gm_rdf(r + SR::VelX)));
    gm_wrf(r + SR::PosY, gk_r4(py(v) + gm_rdf(r + SR::VelY)));
    // Leaving here keeps a released shot from being drawn or tested for contact.
    if (wp_left_field(v)) {
        wp_release(cpu, v);
        return;
    }

    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const double sq = gk_lit_r4(WP_S_SQUARE);
        const uint32_t rect = me + me::SrcRect;
        gm_wr32(rect + 0, (uint32_t)gk_fpi4(cpu, px(v)));
        gm_wr32(rect + 4, (uint32_t)gk_fpi4(cpu, py(v)));
        gm_wr32(rect + 8, (uint32_t)gk_fpi4(cpu, px(v) + sq));
        gm_wr32(rect + 12, (uint32_t)gk_fpi4(cpu, py(v) + sq));
        const uint32_t sa = gk_dyn(gd::SpriteDefs);
        const int32_t q = gm_rdi32(me + me::QuadShotKind11);
        // The array stays locked while the address of one of its elements is in use. The unlock
        // stands outside the test on def, so it runs even when no element was found.
        gk_import(cpu, "__vbaAryLock", {l + WX_LOCK, sa});
        const gk_ref def = gk_index(sa, q, &g_kind11_sprite);
        for (int k = 0; k < 4; k++) gm_wrf(l + WX_FACTORS + 4u * k, kOne);
        if (def.ok())
            gk_form1(cpu, me, f1::g_005065F0,
                     {(uint32_t)q, def.a + rec::SpriteDefRecord::SrcRect, rect, l + WX_FACTORS, l + WX_FACTORS + 4,
                      l + WX_FACTORS + 8, l + WX_FACTORS + 12, gm_rd32(r + SR::Counter)});
        gk_import(cpu, "__vbaAryUnlock", {l + WX_LOCK});
        gm_wr16(l + WX_FLAG, 0);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)q, l + WX_FLAG});
    }
    wp_explode_on_contact(cpu, v);
}

// The shot that coasts 16 frames, then flies level with its engine: two
// exhaust sparks a frame from its left edge and a speed that grows to a
// limit. Its box reaches from its position to the Right and Bottom of its
// picture's rectangle.
void wp_kind12(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me, s = v->statics;
    const gk_ref def = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadShotKind12), &g_kind12_sprite);
    gm_wrf(s + st::ShotBoxLeft, 0.0f);
    gm_wrf(s + st::ShotBoxTop, 0.0f);
    gm_wrf(s + st::ShotBoxRight, (float)def.rdi32(rec::SpriteDefRecord::SrcRect + 8));
    gm_wrf(s + st::ShotBoxBottom, (float)def.rdi32(rec::SpriteDefRecord::SrcRect + 12));

    const int32_t coasted = gm_rdi32(r + SR::Counter);
    // Counter stops at 16: a shot starting from 0 coasts on visits 0 to 15 and runs its engine
    // from then on.
    if (coasted <= COAST_LAST) {
        gm_wr32(r + SR::Counter, (uint32_t)(coasted + 1));
    } else {
        for (int k = 0; k < 2; k++) {
            // The draws are separate statements so that the random numbers are taken in a fixed
            // order, three per spark and six per frame.
            const float r1 = wp_rnd(cpu, l);
            const float r2 = wp_rnd(cpu, l);
            const float r3 = wp_rnd(cpu, l);
            const uint32_t a = l + WX_ARGS;
            gm_wr32(a + 0, EXHAUST_ROW);
            // A random height within the box: with a bottom of 20 and a draw of 0.25 the spark
            // starts 5 below the shot's position.
            gm_wrf(a + 4, gk_r4(py(v) + box(v, st::ShotBoxBottom) * r1));
            gm_wrf(a + 8, kExhaustVX);
            gm_wrf(a + 12, gk_r4(2.0 * r2 - gk_lit_r4(WP_S_SPREAD)));
            gm_wrf(a + 16, kOne);
            gm_wrf(a + 20, r3);
            gm_wrf(a + 24, kExhaustBlue);
            gm_wr32(a + 28, EXHAUST_SIZE);
            gm_wr32(a + 32, EXHAUST_LIFE);
            gk_form1(cpu, me, f1::g_004EA610,
                     {a, gm_rd32(r + SR::PosX), a + 4, a + 8, a + 12, a + 16, a + 20, a + 24, a + 28, a + 32});
        }
        // The limit is tested before the step is added, so the final speed can pass it by less
        // than one step.
        if (gk_lt(gm_rdf(r + SR::VelX), gk_lit_r4(WP_S_ENGINE_LIMIT)))
            gm_wrf(r + SR::VelX, gk_r4(gm_rdf(r + SR::VelX) + gk_lit_r8(WP_D_ENGINE_STEP)));
        gm_wrf(r + SR::VelY, 0.0f);
    }
    gm_wrf(r + SR::PosX, gk_r4(px(v) + gm_rdf(r + SR::VelX)));
    gm_wrf(r + SR::PosY, gk_r4(py(v) + gm_rdf(r + SR::VelY)));
    if (wp_left_field(v)) {
        wp_release(cpu, v);
        return;
    }
    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        gm_wr16(l + WX_FLAG, 0);  // the blit of the picture's rectangle, not its quad
        gk_form1(cpu, me, f1::g_004D1190,
                 {me + me::QuadShotKind12, (uint32_t)gk_fpi4(cpu, px(v)), (uint32_t)gk_fpi4(cpu, py(v)),
                  l + WX_FLAG});
    }
    // Contact is tested on undrawn frames too; only the drawing above is skipped.
    wp_explode_on_contact(cpu, v);
}
