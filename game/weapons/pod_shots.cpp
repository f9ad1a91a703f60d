// The shots of the Pyrocore pods: the growing blast (kind 3), the shot that
// bursts into two smaller ones (kind 4) and the spinning shot that breaks
// into three when its time runs out (kind 5).
#include <SDL.h>
#include <climits>
#include <cmath>
#include "game/weapons/weapons_internal.h"

namespace {
typedef rec::ShotRecord SR;

// Image literals of these kinds (S: Single, D: Double).
enum : uint32_t {
    PS_S_CORES = 0x4024B4u,           // S: number of a blast's core images; a kind-4 square's growth per level
    PS_D_GREEN_BASE = 0x401398u,      // D: a blast's colour: base the |VelY| is taken from
    PS_D_GREEN_DIV = 0x401390u,       // D: divisor of the blast's green
    PS_D_GREEN_ADD = 0x4013F0u,       // D: added to the blast's green
    PS_D_BLUE_DIV = 0x402530u,        // D: divisor of the blast's blue
    PS_D_BLUE_ADD = 0x401730u,        // D: added to the blast's blue
    PS_S_SPREAD = 0x4024B8u,          // S: the fragments' random spread; the near margin of kind 4's sparks
    PS_S_SPARK_FAR = 0x402538u,       // S: the far margin of kind 4's sparks
    PS_S_LEVEL_STEP = 0x4016D0u,      // S: level lost per generation; the fragments' speed offset
    PS_S_PIECE_SPEED = 0x401750u,     // S: a horizontal shot's fragment speed; kind 5's pieces; its spark corner
    PS_S_FRAGMENT_POWER = 0x401748u,  // S: a fragment's strength per level of its parent
    PS_S_LIFE_MIN = 0x402524u,        // S: kind 5's shortest lifetime
    PS_S_LIFE_RANGE = 0x402528u,      // S: kind 5's random part of the lifetime
    PS_S_SQUARE = 0x401848u,          // S: side of kind 5's square
    PS_D_FADE = 0x401890u,            // D: divisor of the small kind-5 shot's alpha
    PS_S_FLASH_OFFSET = 0x40171Cu,    // S: kind 5's flash from its top-left corner
    PS_S_SPARK_FAR5 = 0x402520u,      // S: kind 5's far spark corner
};
enum : int32_t { KIND_FRAGMENT = 4, KIND_SPINNER = 5, STEPS = 20, FLASH_SIZE = 16, FLASH_LIFE = 9,
                 FLASH_STYLE = 1, SPARK_ROW = 1, PIECE_POOL = 1, SPIN_STEP = 10, FADE_FRAMES = 15,
                 PIECE_TURN = 120 };
const float kOne = 1.0f, kNone = 0.0f;

// Temporaries inside the update's locals (after the omitted-argument Variant).
enum : uint32_t { P_BLEND = WX_FLAG, P_LOCK = WX_LOCK, P_TRIG_S = WX_TRIG, P_TRIG_C = WX_ANGLE,
                  P_ARGS = WX_ARGS };

gk_site g_glow_core = {"g_004D37C0 kind 3 GlowQuads", 0};
gk_site g_kind5_quad = {"g_004D37C0 kind 5 ShotQuadsB", 0};
gk_site g_kind5_sprite = {"g_004D37C0 kind 5 SpriteDefs", 0};
int g_divisor_logged = 0;

double px(const wp_visit* v) { return gm_rdf(v->shot + SR::PosX); }
double py(const wp_visit* v) { return gm_rdf(v->shot + SR::PosY); }
double sf(const wp_visit* v, uint32_t off) { return gm_rdf(v->statics + off); }
int32_t int_long(guest_cpu* cpu, double x) { return gk_fpi4(cpu, std::floor(x)); }

void move(const wp_visit* v) {
    gm_wrf(v->shot + SR::PosX, gk_r4(px(v) + gm_rdf(v->shot + SR::VelX)));
    gm_wrf(v->shot + SR::PosY, gk_r4(py(v) + gm_rdf(v->shot + SR::VelY)));
}

// The area hit over a rectangle with a strength, crediting the shot's owner;
// the strength left over comes back.
int32_t area_hit(guest_cpu* cpu, const wp_visit* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 int32_t strength, bool sparkle) {
    const uint32_t l = v->locals;
    gm_wr16(l + WX_SPARKLE, sparkle ? GK_TRUE : GK_FALSE);
    gm_wr16(l + WX_PIERCE, GK_FALSE);
    gm_wr32(l + WX_EXCLUDED, (uint32_t)-1);
    gm_wr32(l + WX_HIT_OBJECT, 0);
    gm_wr16(l + WX_ARMOUR, 0);
    gk_form1(cpu, v->me, f1::g_004C3E10,
             {(uint32_t)x0, (uint32_t)y0, (uint32_t)x1, (uint32_t)y1, (uint32_t)strength, l + WX_SPARKLE,
              l + WX_PIERCE, l + WX_EXCLUDED, l + WX_HIT_OBJECT, l + WX_ARMOUR, v->shot + SR::Owner,
              l + WX_LEFT_OVER});
    return gm_rdi32(l + WX_LEFT_OVER);
}

// The area hit and the overlap test over the shot's box (position plus the
// Static box); the strength left over is stored back into the shot.
int32_t box_hit(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot;
    const int32_t left = area_hit(cpu, v, gk_fpi4(cpu, px(v) + sf(v, st::ShotBoxLeft)),
                                  gk_fpi4(cpu, py(v) + sf(v, st::ShotBoxTop)),
                                  gk_fpi4(cpu, px(v) + sf(v, st::ShotBoxRight)),
                                  gk_fpi4(cpu, py(v) + sf(v, st::ShotBoxBottom)),
                                  gk_fpi4(cpu, gm_rdf(r + SR::Strength)), true);
    gm_wrf(r + SR::Strength, (float)left);
    return left;
}
bool box_touches(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t l = v->locals;
    gm_wr32(l + WX_RIGHT, (uint32_t)gk_fpi4(cpu, px(v) + sf(v, st::ShotBoxRight)));
    gm_wr32(l + WX_BOTTOM, (uint32_t)gk_fpi4(cpu, py(v) + sf(v, st::ShotBoxBottom)));
    gm_wr32(l + WX_EXCLUDED, (uint32_t)-1);
    gm_wr16(l + WX_FOUND, 0);
    gk_form1(cpu, v->me, f1::g_004C5EE0,
             {(uint32_t)gk_fpi4(cpu, px(v) + sf(v, st::ShotBoxLeft)),
              (uint32_t)gk_fpi4(cpu, py(v) + sf(v, st::ShotBoxTop)), l + WX_RIGHT, l + WX_BOTTOM, l + WX_EXCLUDED,
              l + WX_FOUND});
    return gm_rdi16(l + WX_FOUND) != 0;
}

// A flash particle standing at (x, y).
void flash(guest_cpu* cpu, const wp_visit* v, double x, double y, float red, float green, float blue,
           int32_t hold) {
    const uint32_t a = v->locals + P_ARGS;
    gm_wrf(a + 0, kNone);
    gm_wrf(a + 4, kNone);
    gm_wrf(a + 8, red);
    gm_wrf(a + 12, green);
    gm_wrf(a + 16, blue);
    gm_wr32(a + 20, (uint32_t)hold);
    gm_wr32(a + 24, FLASH_LIFE);
    gm_wr32(a + 28, FLASH_STYLE);
    gm_wrf(a + 32, kNone);
    gk_form1(cpu, v->me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), a, a + 4, a + 8, a + 12, a + 16, (uint32_t)FLASH_SIZE,
              a + 20, a + 24, a + 28, a + 32});
}

// One spark over a square.
void spark(guest_cpu* cpu, const wp_visit* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint32_t l = v->locals;
    gm_wr32(l + WX_ROW, SPARK_ROW);
    gm_wr32(l + WX_X1, (uint32_t)x1);
    gm_wr32(l + WX_Y1, (uint32_t)y1);
    gm_wr16(l + WX_COLOUR, GK_TRUE);
    gk_form1(cpu, v->me, f1::g_004EDAE0, {l + WX_ROW, 1u, (uint32_t)x0, (uint32_t)y0, l + WX_X1, l + WX_Y1,
                                          l + WX_COLOUR});
}

// A new shot; the position, strength and owner by reference to the cells given.
void create(guest_cpu* cpu, const wp_visit* v, uint32_t pool_cell, int32_t kind, uint32_t x_cell, uint32_t y_cell,
            float vx, float vy, float level, uint32_t strength_cell, uint32_t owner_cell) {
    const uint32_t a = v->locals + P_ARGS + 40;
    gm_wr32(a + 0, (uint32_t)kind);
    gm_wrf(a + 4, vx);
    gm_wrf(a + 8, vy);
    gk_form1(cpu, v->me, f1::g_004DD0F0,
             {pool_cell, a, x_cell, y_cell, a + 4, a + 8, gk_r4_arg(level), strength_cell, owner_cell});
}

// Kind 4's two fragments, A then B, from where the parent was a frame ago.
void fragments(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, a = l + P_ARGS + 56;
    const double c = gk_lit_r4(PS_S_SPREAD), step = gk_lit_r4(PS_S_LEVEL_STEP);
    const double vx = gm_rdf(r + SR::VelX), vy = gm_rdf(r + SR::VelY);
    const bool level_flight = gk_eq((double)gm_rdf(r + SR::VelY), gk_lit_r4(WP_S_ZERO));
    for (int k = 0; k < 2; k++) {
        const float ra = wp_rnd(cpu, l), rb = wp_rnd(cpu, l);
        const double ix = std::floor((double)ra * c), iy = std::floor((double)rb * c);
        double fx, fy;
        if (level_flight) {
            const double lift = gk_lit_r4(PS_S_PIECE_SPEED);
            fx = ix - vx - step;
            fy = k == 0 ? -iy - lift : iy + lift;
        } else if (k == 0) {
            fx = vx + ix - step;
            fy = iy - vy - step;
        } else {
            fx = ix - vx - step;
            fy = vy + iy - step;
        }
        gm_wrf(a + 0, gk_r4(px(v) - vx));
        gm_wrf(a + 4, gk_r4(py(v) - vy));
        gm_wrf(a + 8, gk_r4((double)gm_rdf(r + SR::Level) * gk_lit_r4(PS_S_FRAGMENT_POWER)));
        gm_wr32(a + 12, gm_rd32(r + SR::Owner));
        create(cpu, v, v->pool_var, KIND_FRAGMENT, a, a + 4, gk_r4(fx), gk_r4(fy),
               gk_r4((double)gm_rdf(r + SR::Level) - step), a + 8, a + 12);
    }
}
}  // namespace

// The blast: a square that grows by Level each frame, hits all it covers
// each frame without being spent, and ends after twenty steps.
void wp_kind3(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me, s = v->statics;
    const int32_t h = gk_add32(gm_rdi32(r + SR::Counter), 10) / 2;
    gm_wr32(s + st::ShotTargetIndex, (uint32_t)h);
    gm_wrf(s + st::ShotBoxLeft, gk_r4(px(v) - h));
    gm_wrf(s + st::ShotBoxTop, gk_r4(py(v) - h));
    gm_wrf(s + st::ShotBoxRight, gk_r4(px(v) + h));
    gm_wrf(s + st::ShotBoxBottom, gk_r4(py(v) + h));
    auto corners = [&](uint32_t quad) {
        gk_form1(cpu, me, f1::g_00506270,
                 {quad, gm_rd32(s + st::ShotBoxLeft), gm_rd32(s + st::ShotBoxTop), gm_rd32(s + st::ShotBoxRight),
                  gm_rd32(s + st::ShotBoxBottom)});
    };

    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const float rnd = wp_rnd(cpu, l);
        gm_wr32(s + st::ShotTempA, (uint32_t)int_long(cpu, (double)gk_lit_r4(PS_S_CORES) * rnd));
        const uint32_t glow = gk_fixed_sa(me + me::QuadPuffSprites);
        const uint32_t base = gm_rd32(me + me::QuadPuffSprites);
        corners(base);
        const double shade = gk_lit_r8(PS_D_GREEN_BASE) - std::fabs((double)gm_rdf(r + SR::VelY));
        gk_form1(cpu, me, f1::g_005064E0,
                 {base, gk_r4_arg(kOne), gk_r4_arg(gk_r4(shade / gk_lit_r8(PS_D_GREEN_DIV) + gk_lit_r8(PS_D_GREEN_ADD))),
                  gk_r4_arg(gk_r4(shade / gk_lit_r8(PS_D_BLUE_DIV) + gk_lit_r8(PS_D_BLUE_ADD))), gk_r4_arg(0.7f)});
        gm_wr16(l + P_BLEND, GK_FALSE);
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(base), l + P_BLEND});
        // The core image: the loader fills only the array's elements, so a
        // number of cores beyond them draws no core.
        const uint32_t core = gk_elem_checked(glow, gm_rdi32(s + st::ShotTempA), &g_glow_core);
        if (core) {
            corners(core);
            gk_form1(cpu, me, f1::g_005064E0,
                     {core, gk_r4_arg(kOne), gk_r4_arg(0.4f), gk_r4_arg(0.3f), gk_r4_arg(kOne)});
            gm_wr16(l + P_BLEND, GK_TRUE);
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(core), l + P_BLEND});
        }
    }

    move(v);
    const double level = gm_rdf(r + SR::Level);
    gm_wr32(r + SR::Counter, (uint32_t)gk_fpi4(cpu, level + (double)gm_rdi32(r + SR::Counter)));
    const int32_t step = gk_fpi4(cpu, level);
    const int32_t counter = gm_rdi32(r + SR::Counter);
    // A saved blast whose Level rounds to 0 (or the one quotient that
    // overflows) can never count its steps: it ends at once.
    if (step == 0 || (step == -1 && counter == INT_MIN)) {
        if (!g_divisor_logged) {
            g_divisor_logged = 1;
            SDL_Log("jogo: g_004D37C0: disparo de tipo 3 com nível %g não pode contar os passos (libertado)", level);
        }
        wp_release(cpu, v);
        return;
    }
    if (counter / step == STEPS) {
        wp_release(cpu, v);
        return;
    }
    area_hit(cpu, v, gk_fpi4(cpu, sf(v, st::ShotBoxLeft)), gk_fpi4(cpu, sf(v, st::ShotBoxTop)),
             gk_fpi4(cpu, sf(v, st::ShotBoxRight)), gk_fpi4(cpu, sf(v, st::ShotBoxBottom)),
             gk_fpi4(cpu, gm_rdf(r + SR::Strength)), false);
}

// The fragmenting shot: a 16-pixel box, a square drawn larger with the
// Level, and a burst into two fragments of lower Level when it strikes.
void wp_kind4(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me, s = v->statics;
    gm_wrf(s + st::ShotBoxLeft, 0.0f);
    gm_wrf(s + st::ShotBoxTop, 0.0f);
    gm_wrf(s + st::ShotBoxRight, 16.0f);
    gm_wrf(s + st::ShotBoxBottom, 16.0f);
    move(v);
    if (wp_left_field(v)) {
        wp_release(cpu, v);
        return;
    }
    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const double g = (double)gm_rdf(r + SR::Level) * gk_lit_r4(PS_S_CORES);
        gm_wr16(l + P_BLEND, GK_TRUE);
        gk_form1(cpu, me, f1::g_004D13C0,
                 {gm_rd32(me + me::ShotQuadsA) + 4u, gk_r4_arg(gk_r4(px(v) - g)), gk_r4_arg(gk_r4(py(v) - g)),
                  gk_r4_arg(gk_r4(px(v) + sf(v, st::ShotBoxRight) + g)),
                  gk_r4_arg(gk_r4(py(v) + sf(v, st::ShotBoxBottom) + g)), l + P_BLEND});
    }
    const double zero = gk_lit_r4(WP_S_ZERO);
    const int32_t left = box_hit(cpu, v);
    if (gk_eq((double)left, zero)) {
        flash(cpu, v, px(v), py(v), 1.0f, 0.5f, 0.5f, FLASH_LIFE);
        if (gk_gt((double)gm_rdf(r + SR::Level), zero)) fragments(cpu, v);
        wp_release(cpu, v);
        return;
    }
    if (!box_touches(cpu, v)) return;
    const double near = gk_lit_r4(PS_S_SPREAD), far = gk_lit_r4(PS_S_SPARK_FAR);
    spark(cpu, v, gk_fpi4(cpu, px(v) - near), gk_fpi4(cpu, py(v) - near), gk_fpi4(cpu, px(v) + far),
          gk_fpi4(cpu, py(v) + far));
    flash(cpu, v, px(v), py(v), 1.0f, 0.3f, 0.3f, 0);
    if (gk_gt((double)gm_rdf(r + SR::Level), zero)) fragments(cpu, v);
    wp_release(cpu, v);
}

// The spinning shot: a random lifetime drawn on its first frame, 10 degrees
// of spin a frame, and at its end three pieces 120 degrees apart.
void wp_kind5(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, l = v->locals, me = v->me, s = v->statics;
    if (gm_rdi32(r + SR::State) == 0) {
        const float rnd = wp_rnd(cpu, l);
        gm_wr32(r + SR::Counter, (uint32_t)gk_fpi4(cpu, (double)gk_lit_r4(PS_S_LIFE_MIN) +
                                                            (double)gk_lit_r4(PS_S_LIFE_RANGE) * rnd));
    }
    const double zero = gk_lit_r4(WP_S_ZERO);
    const bool large = gk_gt((double)gm_rdf(r + SR::Level), zero);
    gm_wr32(s + st::ShotTempA, large ? 1u : 0u);
    const float near = large ? 7.0f : 9.0f, far = large ? 25.0f : 23.0f;
    gm_wrf(s + st::ShotBoxLeft, near);
    gm_wrf(s + st::ShotBoxTop, near);
    gm_wrf(s + st::ShotBoxRight, far);
    gm_wrf(s + st::ShotBoxBottom, far);

    move(v);
    gm_wr32(r + SR::Counter, (uint32_t)gk_add32(gm_rdi32(r + SR::Counter), -1));
    gm_wr32(r + SR::State, (uint32_t)gk_add32(gm_rdi32(r + SR::State), SPIN_STEP));

    if (gm_rdi32(r + SR::Counter) == 0) {
        if (gk_eq((double)gm_rdf(r + SR::Level), zero)) {
            wp_release(cpu, v);
            return;
        }
        const uint32_t pool = l + P_ARGS + 68;
        const double speed = gk_lit_r4(PS_S_PIECE_SPEED);
        const int32_t state = gm_rdi32(r + SR::State);
        for (int k = 0; k < 3; k++) {
            const int32_t a = gk_add32(state, PIECE_TURN * k);
            gk_form1(cpu, me, f1::g_004E9DF0, {(uint32_t)a, l + P_TRIG_S});
            gk_form1(cpu, me, f1::g_004E9D50, {(uint32_t)a, l + P_TRIG_C});
            gm_wr32(pool, PIECE_POOL);
            create(cpu, v, pool, KIND_SPINNER, r + SR::PosX, r + SR::PosY,
                   gk_r4(speed * gm_rdf(l + P_TRIG_S)), gk_r4(speed * gm_rdf(l + P_TRIG_C)),
                   gk_r4((double)gm_rdf(r + SR::Level) - gk_lit_r4(PS_S_LEVEL_STEP)), r + SR::Strength,
                   r + SR::Owner);
            if (k == 1) wp_release(cpu, v);
        }
        return;
    }

    const double side = gk_lit_r4(PS_S_SQUARE);
    gm_wr32(s + st::ShotHitLeft, (uint32_t)gk_fpi4(cpu, px(v)));
    gm_wr32(s + st::ShotHitTop, (uint32_t)gk_fpi4(cpu, py(v)));
    gm_wr32(s + st::ShotHitRight, (uint32_t)gk_fpi4(cpu, side + px(v)));
    gm_wr32(s + st::ShotHitBottom, (uint32_t)gk_fpi4(cpu, side + py(v)));

    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const uint32_t qa = gk_elem_checked(gk_fixed_sa(me + me::ShotQuadsB), gm_rdi32(s + st::ShotTempA),
                                            &g_kind5_quad);
        const int32_t q = qa ? gm_rdi32(qa) : 0;
        const uint32_t f = l + WX_FACTORS;
        for (int k = 0; k < 4; k++) gm_wrf(f + 4u * k, kOne);
        int32_t angle = 0;
        if (large) {
            angle = gm_rdi32(r + SR::State);
        } else {
            int32_t c = gm_rdi32(r + SR::Counter);
            if (c > FADE_FRAMES) c = FADE_FRAMES;
            gm_wr32(s + st::ShotTempB, (uint32_t)c);
            gm_wrf(f + 12, gk_r4((double)gm_rdi32(s + st::ShotTempB) / gk_lit_r8(PS_D_FADE)));
        }
        const uint32_t sa = gk_dyn(gd::SpriteDefs);
        gk_import(cpu, "__vbaAryLock", {l + P_LOCK, sa});
        const gk_ref def = gk_index(sa, q, &g_kind5_sprite);
        if (def.ok())
            gk_form1(cpu, me, f1::g_005065F0,
                     {(uint32_t)q, def.a + rec::SpriteDefRecord::SrcRect, s + st::ShotHitLeft, f, f + 4, f + 8,
                      f + 12, (uint32_t)angle});
        gk_import(cpu, "__vbaAryUnlock", {l + P_LOCK});
        gm_wr16(l + P_BLEND, GK_FALSE);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)q, l + P_BLEND});
    }

    const double off = gk_lit_r4(PS_S_FLASH_OFFSET);
    if (gk_eq((double)box_hit(cpu, v), zero)) {
        flash(cpu, v, px(v) + off, py(v) + off, 0.8f, 0.6f, 1.0f, 0);
        wp_release(cpu, v);
        return;
    }
    if (!box_touches(cpu, v)) return;
    wp_release(cpu, v);
    const double n = gk_lit_r4(PS_S_PIECE_SPEED), fr = gk_lit_r4(PS_S_SPARK_FAR5);
    spark(cpu, v, gk_fpi4(cpu, px(v) + n), gk_fpi4(cpu, py(v) + n), gk_fpi4(cpu, px(v) + fr),
          gk_fpi4(cpu, py(v) + fr));
    flash(cpu, v, px(v) + off, py(v) + off, 0.8f, 0.6f, 1.0f, 0);
}
