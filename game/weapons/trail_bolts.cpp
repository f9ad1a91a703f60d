// The trail bolts of the Force: kind 6 steers toward the part ahead nearest
// in height, kind 7 bounces off solid things in two half-steps, kind 9 turns
// about and comes back, kind 10 turns toward a part ahead and leaves a branch.
// Each drags a trail that fades toward its tail; when it stops it keeps its
// head while the trail drains, then frees the trail arrays and is released.
#include <cstdlib>
#include "game/weapons/weapons_internal.h"

namespace {
typedef rec::ShotRecord SR;
typedef rec::ObjectRecord OR;
typedef rec::ObjectPartRecord PR;
typedef rec::SpriteDefRecord SD;

// Guest temporaries inside the update's locals (by-reference arguments).
enum : uint32_t { TA = WX_ARGS };

enum : int32_t { SCAN_NONE = 10000, STEER_DEAD = 4, STEER_SPEED = 4, AGE_LIMIT = 40, WOBBLE_DEGREES = 10,
                 END_SIZE = 16, END_STYLE = 1, BOUNCE_SIZE = 6, BOUNCE_LIFE = 14, BOUNCE_STYLE = 2,
                 TURN_LIFE = 18, TURN_STYLE = 2, KIND10_COUNT = 24 };
const uint32_t kOneBits = 0x3F800000u;
const float kTrailHalf = 8.0f, kWhiteHalf = 4.0f, kEmpty = -1.0f, kTurnSpeed = 15.0f;

gk_site g_steer_object = {"g_004D37C0 kind 6 steering ObjectTable", 0};
gk_site g_steer_part = {"g_004D37C0 kind 6 steering object parts", 0};
gk_site g_steer_set = {"g_004D37C0 kind 6 steering SpriteSets", 0};
gk_site g_steer_entry = {"g_004D37C0 kind 6 steering sprite set entries", 0};
gk_site g_steer_def = {"g_004D37C0 kind 6 steering SpriteDefs", 0};
gk_site g_watch_object = {"g_004D37C0 kind 10 watch ObjectTable", 0};
gk_site g_watch_part = {"g_004D37C0 kind 10 watch object parts", 0};
gk_site g_watch_set = {"g_004D37C0 kind 10 watch SpriteSets", 0};
gk_site g_watch_entry = {"g_004D37C0 kind 10 watch sprite set entries", 0};
gk_site g_watch_def = {"g_004D37C0 kind 10 watch SpriteDefs", 0};

// What sets the members of the family apart.
struct member {
    float n;                  // the highest trail index (kind 7: its Level, by reference)
    bool n_is_level;
    float r, g, b;            // trail and head
    uint32_t right_lit;       // D: right field bound
    uint32_t left_lit;        // S: left field bound
    bool obstacle;            // a hit that leaves strength tests for a solid thing
    float er, eg, eb;         // end particle
};
const member kHoming = {25.0f, false, 1.0f, 0.1f, 0.2f, WP_D_RIGHT, WP_S_ZERO, true, 1.0f, 0.3f, 0.4f};
const member kBouncing = {0.0f, true, 0.2f, 0.1f, 1.0f, WP_D_RIGHT, WP_S_ZERO, false, 0.4f, 0.3f, 1.0f};
const member kReturning = {15.0f, false, 1.0f, 0.1f, 1.0f, WP_D_RETURN_RIGHT, WP_S_RETURN_LEFT, true, 1.0f, 0.3f, 1.0f};
const member kBranching = {5.0f, false, 0.3f, 1.0f, 0.4f, WP_D_RIGHT, WP_S_ZERO, true, 0.3f, 1.0f, 0.4f};

double px(const wp_visit* v) { return gm_rdf(v->shot + SR::PosX); }
double py(const wp_visit* v) { return gm_rdf(v->shot + SR::PosY); }
double half_h() { return gk_lit_r4(WP_S_SEGMENT_OFFSET); }
double head_len() { return gk_lit_r4(WP_S_EXTRA1_OFFSET); }

// The countdown a member starts when it stops, and its end particle's life.
int32_t countdown(guest_cpu* cpu, const wp_visit* v, const member& m) {
    if (&m == &kBouncing) return gk_fpi4(cpu, (double)gm_rdf(v->shot + SR::Level) - gk_lit_r4(WP_S_TRAIL_LEVEL));
    return &m == &kReturning ? 14 : 24;
}
int32_t end_life(guest_cpu* cpu, const wp_visit* v, const member& m) {
    if (&m == &kBouncing) return gk_fpi4(cpu, (double)gm_rdf(v->shot + SR::Level) + gk_lit_r4(WP_S_TRAIL_LEVEL));
    return &m == &kReturning ? 14 : 24;
}

// Makes both trail arrays, every point empty.
void make_trail(guest_cpu* cpu, const wp_visit* v, const member& m) {
    const uint32_t r = v->shot, a = v->locals + TA;
    uint32_t n = r + SR::Level;
    if (!m.n_is_level) {
        gm_wrf(a, m.n);
        n = a;
    }
    gk_form1_private(cpu, v->me, f1::g_00536030, {r + SR::TrailX, r + SR::TrailY, n});
}

// Records the point (x, y) as the newest and draws the trail in the member's
// colour, then draws it again in white, narrower, recording nothing.
void trail_step(guest_cpu* cpu, const wp_visit* v, const member& m, float x, float y) {
    const uint32_t r = v->shot, a = v->locals + TA;
    for (int pass = 0; pass < 2; pass++) {
        gm_wrf(a + 0, x);
        gm_wrf(a + 4, y);
        gm_wrf(a + 8, m.n);
        gm_wrf(a + 12, pass == 0 ? kTrailHalf : kWhiteHalf);
        gm_wrf(a + 16, pass == 0 ? m.r : 1.0f);
        gm_wrf(a + 20, pass == 0 ? m.g : 1.0f);
        gm_wrf(a + 24, pass == 0 ? m.b : 1.0f);
        gm_wr16(a + 28, GK_TRUE);
        gm_wr16(a + 32, pass == 0 ? GK_TRUE : GK_FALSE);
        gk_form1_private(cpu, v->me, f1::g_00536110,
                         {a, a + 4, r + SR::TrailX, r + SR::TrailY, m.n_is_level ? r + SR::Level : a + 8, a + 12,
                          a + 16, a + 20, a + 24, a + 28, a + 32});
    }
}
void trail_here(guest_cpu* cpu, const wp_visit* v, const member& m) {
    trail_step(cpu, v, m, gk_r4(px(v) + half_h()), (float)py(v));
}

// The head over its rectangle, only in frames that are drawn.
void head(guest_cpu* cpu, const wp_visit* v, const member& m) {
    const uint32_t me = v->me, quad = me + me::QuadFullScreen, mode = v->locals + TA;
    if (gm_rdi16(me + me::DrawThisFrame) == 0) return;
    gk_form1(cpu, me, f1::g_005064E0, {quad, gk_r4_arg(m.r), gk_r4_arg(m.g), gk_r4_arg(m.b), gk_r4_arg(1.0f)});
    gm_wr16(mode, 0);
    const double h = half_h();
    gk_form1(cpu, me, f1::g_004D13C0,
             {quad, gk_r4_arg((float)px(v)), gk_r4_arg(gk_r4(py(v) - h)), gk_r4_arg(gk_r4(head_len() + px(v))),
              gk_r4_arg(gk_r4(h + py(v))), mode});
}

// The bolt's rectangle, rounded from the current position.
struct box_l { int32_t l, t, r, b; };
box_l bolt_box(guest_cpu* cpu, const wp_visit* v) {
    const double h = half_h();
    return {gk_fpi4(cpu, px(v)), gk_fpi4(cpu, py(v) - h), gk_fpi4(cpu, head_len() + px(v)), gk_fpi4(cpu, h + py(v))};
}

// The overlap test over a rectangle: True when it touches a solid thing.
bool overlap(guest_cpu* cpu, const wp_visit* v, const box_l& b) {
    const uint32_t l = v->locals;
    gm_wr32(l + WX_RIGHT, (uint32_t)b.r);
    gm_wr32(l + WX_BOTTOM, (uint32_t)b.b);
    gm_wr32(l + WX_EXCLUDED, 0xFFFFFFFFu);
    gm_wr16(l + WX_FOUND, 0);
    gk_form1(cpu, v->me, f1::g_004C5EE0,
             {(uint32_t)b.l, (uint32_t)b.t, l + WX_RIGHT, l + WX_BOTTOM, l + WX_EXCLUDED, l + WX_FOUND});
    return gm_rdi16(l + WX_FOUND) != 0;
}

// The area hit over the bolt; the strength becomes what it leaves over.
void hit(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals;
    const int32_t strength = gk_fpi4(cpu, gm_rdf(r + SR::Strength));
    const box_l b = bolt_box(cpu, v);
    gm_wr16(l + WX_SPARKLE, GK_TRUE);
    gm_wr16(l + WX_PIERCE, GK_FALSE);
    gm_wr32(l + WX_EXCLUDED, 0xFFFFFFFFu);
    gm_wr32(l + WX_HIT_OBJECT, 0);
    gm_wr16(l + WX_ARMOUR, 0);
    gm_wr32(l + WX_LEFT_OVER, 0);
    gk_form1(cpu, v->me, f1::g_004C3E10,
             {(uint32_t)b.l, (uint32_t)b.t, (uint32_t)b.r, (uint32_t)b.b, (uint32_t)strength, l + WX_SPARKLE,
              l + WX_PIERCE, l + WX_EXCLUDED, l + WX_HIT_OBJECT, l + WX_ARMOUR, r + SR::Owner, l + WX_LEFT_OVER});
    gm_wrf(r + SR::Strength, (float)gm_rdi32(l + WX_LEFT_OVER));
}

// One spark over the area around the head.
void spark(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t l = v->locals;
    const double near_ = gk_lit_r4(WP_S_SPARK_NEAR), far_ = gk_lit_r4(WP_S_SPARK_FAR);
    gm_wr32(l + WX_Y1, (uint32_t)gk_fpi4(cpu, far_ + py(v)));
    gm_wr32(l + WX_X1, (uint32_t)gk_fpi4(cpu, far_ + px(v)));
    const int32_t y0 = gk_fpi4(cpu, py(v) - near_), x0 = gk_fpi4(cpu, px(v) - near_);
    gm_wr32(l + WX_ROW, 1);
    gm_wr16(l + WX_COLOUR, GK_TRUE);
    gk_form1(cpu, v->me, f1::g_004EDAE0,
             {l + WX_ROW, 1u, (uint32_t)x0, (uint32_t)y0, l + WX_X1, l + WX_Y1, l + WX_COLOUR});
}

// One particle; `size` by value, the rest of the numbers by reference.
void particle(guest_cpu* cpu, const wp_visit* v, float x, float y, float r, float g, float b, int32_t size,
              int32_t life, int32_t style, float growth) {
    const uint32_t a = v->locals + TA;
    const float f[5] = {0.0f, 0.0f, r, g, b};
    for (int k = 0; k < 5; k++) gm_wrf(a + 4u * k, f[k]);
    gm_wr32(a + 20, 0);
    gm_wr32(a + 24, (uint32_t)life);
    gm_wr32(a + 28, (uint32_t)style);
    gm_wrf(a + 32, growth);
    gk_form1(cpu, v->me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), a, a + 4, a + 8, a + 12, a + 16, (uint32_t)size, a + 20, a + 24, a + 28,
              a + 32});
}
void end_particle(guest_cpu* cpu, const wp_visit* v, const member& m) {
    particle(cpu, v, (float)px(v), gk_r4(py(v) - half_h()), m.er, m.eg, m.eb, END_SIZE, end_life(cpu, v, m),
             END_STYLE, 0.0f);
}

void stop(guest_cpu* cpu, const wp_visit* v, const member& m) {
    gm_wr32(v->shot + SR::Counter, (uint32_t)countdown(cpu, v, m));
}

// On the field after the move: both bounds in x and y, equality passing,
// with the box another kind left in the Static block.
bool on_field(const wp_visit* v, const member& m) {
    const uint32_t s = v->statics;
    const double w = (double)gm_rdf(s + st::ShotBoxRight) - gm_rdf(s + st::ShotBoxLeft);
    const double h = (double)gm_rdf(s + st::ShotBoxBottom) - gm_rdf(s + st::ShotBoxTop);
    return gk_le(px(v), gk_lit_r8(m.right_lit)) && gk_ge(px(v) + w, gk_lit_r4(m.left_lit)) &&
           gk_le(py(v), gk_lit_r8(WP_D_BOTTOM)) && gk_ge(py(v) + h, gk_lit_r4(WP_S_ZERO));
}

// The rest of a flying frame once the bolt has moved and recorded its point.
void fly_on(guest_cpu* cpu, const wp_visit* v, const member& m) {
    if (!on_field(v, m)) {
        stop(cpu, v, m);
        return;
    }
    head(cpu, v, m);
    hit(cpu, v);
    if (gk_eq(gm_rdf(v->shot + SR::Strength), gk_lit_r4(WP_S_ZERO))) {
        stop(cpu, v, m);
        end_particle(cpu, v, m);
        return;
    }
    if (!m.obstacle || !overlap(cpu, v, bolt_box(cpu, v))) return;
    stop(cpu, v, m);
    spark(cpu, v);
    end_particle(cpu, v, m);
}

// A frame of a stopped bolt: the trail drains by one point, the head stays;
// the last one frees the trail arrays and releases the shot.
void dying(guest_cpu* cpu, const wp_visit* v, const member& m) {
    const uint32_t r = v->shot;
    trail_step(cpu, v, m, kEmpty, kEmpty);
    head(cpu, v, m);
    const int32_t c = gk_add32(gm_rdi32(r + SR::Counter), -1);
    gm_wr32(r + SR::Counter, (uint32_t)c);
    if (c != 0) return;
    gk_import(cpu, "__vbaErase", {0, r + SR::TrailX});
    gk_import(cpu, "__vbaErase", {0, r + SR::TrailY});
    wp_release(cpu, v);
}

void move(const wp_visit* v) {
    const uint32_t r = v->shot;
    gm_wrf(r + SR::PosX, gk_r4(px(v) + gm_rdf(r + SR::VelX)));
    gm_wrf(r + SR::PosY, gk_r4(py(v) + gm_rdf(r + SR::VelY)));
}

int16_t r4_sign(guest_cpu* cpu, float x) { return (int16_t)gk_import(cpu, "__vbaR4Sgn", {gk_r4_arg(x)}); }

// A part of an object that may be looked at: the object not solid, in use and
// not dying; the part present and not armoured; its picture not left out.
// Stage-file indices that are not there skip the part with a log line.
struct part_pick {
    gk_site *object, *part, *set, *entry, *def;
};
template <typename Visit>
void each_part(guest_cpu* cpu, const part_pick& sites, uint32_t object_loop, uint32_t part_loop, uint32_t sprite_cell,
               Visit visit) {
    const uint32_t objects = gk_fixed_sa(gd::ObjectTable);
    for (gk_for o(object_loop, 0, gm_rdi32(gd::ObjectHighestUsed)); o.test(); o.next()) {
        const gk_ref obj = gk_index(objects, o.i(), sites.object);
        if (!obj.ok()) continue;
        if (obj.rdi32(OR::Solid) != 0 || obj.rdi16(OR::InUse) == 0 || obj.rdi16(OR::Dying) != 0) continue;
        const uint32_t parts = gm_rd32(obj.a + OR::Parts);
        for (gk_for q(part_loop, 0, obj.rdi32(OR::LastPart)); q.test(); q.next()) {
            const gk_ref part = gk_index(parts, q.i(), sites.part);
            if (!part.ok()) continue;
            if (part.rdi16(PR::Visible) == 0 || part.rdi16(PR::NoFlashImage) != 0) continue;
            const gk_ref set = gk_index(gk_dyn(gd::SpriteSets), part.rdi32(PR::SpriteSet), sites.set);
            if (!set.ok()) continue;
            const gk_ref entry =
                gk_index(gm_rd32(set.a + rec::SpriteSetRecord::Entries), part.rdi32(PR::SpriteEntry), sites.entry);
            if (!entry.ok()) continue;
            const int32_t k = entry.rdi32(rec::SpriteSetEntry::SpriteIndex);
            gm_wr32(sprite_cell, (uint32_t)k);
            const gk_ref def = gk_index(gk_dyn(gd::SpriteDefs), k, sites.def);
            if (!def.ok()) continue;
            if (def.rdi32(SD::OutlineLeft) == 0 && def.rdi32(SD::OutlineRight) == 1) continue;
            if (!visit(obj, part, def)) return;
        }
    }
}

// Kind 6's steering: VelY toward the part ahead nearest in height.
void steer(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, s = v->statics;
    gm_wr32(s + st::ShotTempB, (uint32_t)SCAN_NONE);
    const part_pick sites = {&g_steer_object, &g_steer_part, &g_steer_set, &g_steer_entry, &g_steer_def};
    each_part(cpu, sites, s + st::ShotTempA, s + st::ShotPartLoop, s + st::ShotPartSprite,
              [&](const gk_ref& obj, const gk_ref& part, const gk_ref& def) {
                  const int32_t half = (int32_t)((uint32_t)def.rdi32(SD::SrcRect + 12) -
                                                 (uint32_t)def.rdi32(SD::SrcRect + 4)) / 2;
                  const double y = (double)part.rdf(PR::OffsetY) + obj.rdf(OR::Y);
                  const int32_t dy = gk_fpi4(cpu, y + (double)half - py(v));
                  gm_wr32(s + st::ShotSpriteSlot, (uint32_t)dy);
                  const int32_t best = gm_rdi32(s + st::ShotTempB);
                  if (std::llabs((int64_t)dy) < std::llabs((int64_t)best)) {
                      const float ahead = gk_r4((double)obj.rdf(OR::X) + part.rdf(PR::OffsetX) - px(v));
                      if (r4_sign(cpu, ahead) == r4_sign(cpu, gm_rdf(r + SR::VelX)))
                          gm_wr32(s + st::ShotTempB, (uint32_t)dy);
                  }
                  return true;
              });
    int32_t best = gm_rdi32(s + st::ShotTempB);
    if (best == SCAN_NONE) best = 0;
    if (std::llabs((int64_t)best) < STEER_DEAD) best = 0;
    gm_wr32(s + st::ShotTempB, (uint32_t)best);
    cpu->ecx = (uint32_t)best;
    const int16_t sign = (int16_t)gk_slot(cpu, lit::LongSignSlot, {});
    gm_wrf(r + SR::VelY, (float)(int16_t)(STEER_SPEED * sign));
}

// Kind 10's watch: a part whose middle lies from PosX to PosX + the reach
// turns the shot up or down. True when one was found.
bool watch(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, s = v->statics;
    gm_wr32(s + st::ShotTempB, 0);
    const part_pick sites = {&g_watch_object, &g_watch_part, &g_watch_set, &g_watch_entry, &g_watch_def};
    each_part(cpu, sites, s + st::ShotTempA, s + st::ShotSpriteSlot, s + st::ShotPartSprite,
              [&](const gk_ref& obj, const gk_ref& part, const gk_ref& def) {
                  const int32_t half =
                      (int32_t)((uint32_t)def.rdi32(SD::SrcRect + 8) - (uint32_t)def.rdi32(SD::SrcRect)) / 2;
                  const double m = (double)half + ((double)part.rdf(PR::OffsetX) + obj.rdf(OR::X));
                  if (!(gk_le(m - gk_lit_r8(WP_D_WATCH_AHEAD), px(v)) && !gk_lt(m, px(v)))) return true;
                  const double y = (double)part.rdf(PR::OffsetY) + obj.rdf(OR::Y);
                  gm_wrf(r + SR::VelY, gk_lt(y, py(v)) ? -kTurnSpeed : kTurnSpeed);
                  gm_wr32(s + st::ShotTempB, 1);
                  return false;
              });
    return gm_rdi32(s + st::ShotTempB) == 1;
}

// Kind 10's turn: the branch one level lower in pool 1 with its sound, then
// the stop in x and two particles.
void branch_and_turn(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, me = v->me, a = v->locals + TA;
    const double level = gm_rdf(r + SR::Level);
    if (gk_gt(level, gk_lit_r4(WP_S_ZERO))) {
        gm_wr32(a + 0, 1);
        gm_wr32(a + 4, 10);
        gm_wrf(a + 8, gk_r4((double)gm_rdf(r + SR::VelX) + px(v)));
        gm_wrf(a + 12, (float)py(v));
        gm_wrf(a + 16, gm_rdf(r + SR::VelX));
        gm_wrf(a + 20, 0.0f);
        gk_form1(cpu, me, f1::g_004DD0F0,
                 {a, a + 4, a + 8, a + 12, a + 16, a + 20, gk_r4_arg(gk_r4(level - gk_lit_r4(WP_S_TRAIL_LEVEL))),
                  r + SR::Strength, r + SR::Owner});
        wp_play(cpu, me, me + me::SndShotKind10, 0);
    }
    gm_wrf(r + SR::VelX, 0.0f);
    for (const float growth : {4.0f, 6.0f})
        particle(cpu, v, (float)px(v), (float)py(v), 0.3f, 1.0f, 0.4f, 0, TURN_LIFE, TURN_STYLE, growth);
}
}  // namespace

// The homing bolt.
void wp_kind6(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, me = v->me;
    if (gm_rdi32(r + SR::State) == 0) {
        gm_wr32(r + SR::State, 1);
        gm_wr32(r + SR::Counter, 0);
        make_trail(cpu, v, kHoming);
    } else {
        steer(cpu, v);
    }
    if (gm_rdi32(r + SR::Counter) >= 1) {
        dying(cpu, v, kHoming);
        return;
    }
    move(v);
    trail_here(cpu, v, kHoming);
    if (gm_rd32(r + SR::Level) == kOneBits) {
        const uint32_t sv = v->locals + WX_TRIG;
        gm_wrf(sv, 0.0f);
        const int32_t angle = (int32_t)((uint32_t)gm_rdi32(me + me::StageClock) * (uint32_t)WOBBLE_DEGREES);
        gk_form1(cpu, me, f1::g_004E9DF0, {(uint32_t)angle, sv});
        const double w = gm_rdf(sv);
        gm_wrf(r + SR::PosY, gk_r4(py(v) + w + w));
    }
    fly_on(cpu, v, kHoming);
}

// The bouncing bolt.
void wp_kind7(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, s = v->statics;
    if (gm_rdi32(r + SR::State) == 0) {
        gm_wr32(r + SR::Counter, 0);
        make_trail(cpu, v, kBouncing);
        gm_wr32(r + SR::State, 1);
    }
    if (gm_rdi32(r + SR::Counter) >= 1) {
        dying(cpu, v, kBouncing);
        return;
    }
    const double div = gk_lit_r4(WP_S_KIND2_BOX), h = half_h();
    for (gk_for k(s + st::ShotTempA, 0, 1); k.test(); k.next()) {
        gm_wrf(r + SR::PosX, gk_r4(px(v) + gm_rdf(r + SR::VelX) / div));
        gm_wrf(r + SR::PosY, gk_r4(py(v) + gm_rdf(r + SR::VelY) / div));
        if (overlap(cpu, v, bolt_box(cpu, v))) {
            particle(cpu, v, gk_r4(px(v) + gk_lit_r4(WP_S_TRAIL_BEHIND)), (float)py(v), 1.0f, 1.0f, 1.0f, BOUNCE_SIZE,
                     BOUNCE_LIFE, BOUNCE_STYLE, 4.0f);
            gm_wrf(r + SR::VelY, -gm_rdf(r + SR::VelY));
            const double vy = gm_rdf(r + SR::VelY);
            const box_l further = {gk_fpi4(cpu, px(v)), gk_fpi4(cpu, py(v) - h + vy), gk_fpi4(cpu, px(v) + head_len()),
                                   gk_fpi4(cpu, py(v) + h + vy)};
            if (overlap(cpu, v, further)) {
                gm_wrf(r + SR::VelY, -gm_rdf(r + SR::VelY));
                gm_wrf(r + SR::VelX, -gm_rdf(r + SR::VelX));
                if (gk_lt(gm_rdf(r + SR::VelX), gk_lit_r4(WP_S_ZERO))) {
                    const uint32_t pool3 = gk_fixed_elem(gd::SlotPoolSettings, 3);
                    gm_wrf(r + SR::PosX, gk_r4(px(v) - gm_rdf(pool3 + rec::SlotPoolSettingRecord::Speed)));
                }
            }
        }
        const int32_t age = gk_add32(gm_rdi32(r + SR::State), 1);
        gm_wr32(r + SR::State, (uint32_t)age);
        if (age > AGE_LIMIT) stop(cpu, v, kBouncing);
    }
    trail_here(cpu, v, kBouncing);
    fly_on(cpu, v, kBouncing);
}

// The returning bolt.
void wp_kind9(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot;
    if (gm_rdi32(r + SR::State) == 0) {
        gm_wr32(r + SR::Counter, 0);
        make_trail(cpu, v, kReturning);
    }
    if (gk_eq(gm_rdf(r + SR::Level), (double)gm_rdi32(r + SR::State))) {
        const double vx = gm_rdf(r + SR::VelX);
        gm_wrf(r + SR::VelX, gk_r4(-vx - vx));
        gm_wrf(r + SR::VelY, 0.0f);
        gm_wrf(r + SR::PosX, gk_r4(px(v) - gm_rdf(r + SR::VelX)));
    }
    gm_wr32(r + SR::State, (uint32_t)gk_add32(gm_rdi32(r + SR::State), 1));
    if (gm_rdi32(r + SR::Counter) >= 1) {
        dying(cpu, v, kReturning);
        return;
    }
    move(v);
    trail_here(cpu, v, kReturning);
    fly_on(cpu, v, kReturning);
}

// The branching shot: it watches ahead in +x while it still moves in x and
// turns up or down toward a part there, leaving a branch one level lower.
void wp_kind10(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot;
    if (gm_rdi32(r + SR::State) == 0) {
        gm_wr32(r + SR::State, 1);
        gm_wr32(r + SR::Counter, 0);
        make_trail(cpu, v, kBranching);
    } else if (gk_ne(gm_rdf(r + SR::VelX), gk_lit_r4(WP_S_ZERO)) && watch(cpu, v)) {
        branch_and_turn(cpu, v);
    }
    if (gm_rdi32(r + SR::Counter) > 0) {
        dying(cpu, v, kBranching);
        return;
    }
    move(v);
    trail_here(cpu, v, kBranching);
    const uint32_t s = v->statics;
    const double zero = gk_lit_r4(WP_S_ZERO);
    if (gk_gt(px(v), gk_lit_r8(WP_D_RIGHT)) ||
        gk_lt(px(v) + ((double)gm_rdf(s + st::ShotBoxRight) - gm_rdf(s + st::ShotBoxLeft)), zero) ||
        gk_gt(py(v), gk_lit_r8(WP_D_BOTTOM)) ||
        gk_lt(py(v) + ((double)gm_rdf(s + st::ShotBoxBottom) - gm_rdf(s + st::ShotBoxTop)), zero)) {
        gm_wr32(r + SR::Counter, KIND10_COUNT);
        return;
    }
    head(cpu, v, kBranching);
    hit(cpu, v);
    if (gk_eq(gm_rdf(r + SR::Strength), zero)) {
        gm_wr32(r + SR::Counter, KIND10_COUNT);
    } else {
        if (!overlap(cpu, v, bolt_box(cpu, v))) return;
        gm_wr32(r + SR::Counter, KIND10_COUNT);
        spark(cpu, v);
    }
    end_particle(cpu, v, kBranching);
}
