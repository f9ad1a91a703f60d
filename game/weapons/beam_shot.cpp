// The standing beam (kind 8): a yellow band along the row of the shot, to
// the right or the left, ending at the first solid column in the way or at
// the field's edge. Where it strikes it sprays, flashes and hits the strip up
// to the shot at full strength every frame. It lives its Level in frames, at
// least one, and fades out over them.
#include "game/weapons/weapons_internal.h"

namespace {
typedef rec::ShotRecord SR;

enum : int32_t { FIELD_WIDTH = 800, SPRAY_OFFSET = 10, SPRAY_SIZE = 20, SPRAY_LIFE = 10, SPRAY_STYLE = 15,
                 FLASH_HALF = 8 };
enum : uint32_t { BA = WX_ARGS };   // the band's and the spray's by-reference arguments
const uint32_t kOneBits = 0x3F800000u;
const float kBandHalf = 6.0f, kCoreHalf = 3.0f, kBlue = 0.2f;

// The band between two points (addresses of Singles), then the core over it
// while the frames left still equal the Level.
void band(guest_cpu* cpu, const wp_visit* v, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const uint32_t r = v->shot, a = v->locals + BA, alpha = v->statics + st::ShotAlpha;
    gm_wrf(a + 0, kBandHalf);
    const float colour[3] = {1.0f, 1.0f, kBlue};
    for (int end = 0; end < 2; end++)
        for (int k = 0; k < 3; k++) gm_wrf(a + 4 + 16u * end + 4u * k, colour[k]);
    gm_wr16(a + 36, 0);
    gk_form1(cpu, v->me, f1::g_00535B70,
             {x0, y0, x1, y1, a, a + 4, a + 8, a + 12, alpha, a + 20, a + 24, a + 28, alpha, a + 36});
    if (gk_ne((double)gm_rdi32(r + SR::Counter), (double)gm_rdf(r + SR::Level))) return;
    gm_wrf(a + 0, kCoreHalf);
    for (int k = 0; k < 8; k++) gm_wrf(a + 4 + 4u * k, 1.0f);
    gm_wr16(a + 36, GK_TRUE);
    gk_form1(cpu, v->me, f1::g_00535B70,
             {x0, y0, x1, y1, a, a + 4, a + 8, a + 12, a + 16, a + 20, a + 24, a + 28, a + 32, a + 36});
}

// The spray particle from just off the point struck, at a random angle away
// from the wall.
void spray(guest_cpu* cpu, const wp_visit* v, bool right, int32_t struck) {
    const uint32_t r = v->shot, s = v->statics, l = v->locals, me = v->me, a = l + BA;
    const double range = gk_lit_r4(WP_S_SPRAY_RANGE);
    const float r1 = wp_rnd(cpu, l);
    const int32_t angle = right ? gk_fpi4(cpu, range * r1 - gk_lit_r4(WP_S_SPRAY_RIGHT))
                                : gk_fpi4(cpu, gk_lit_r4(WP_S_SPRAY_LEFT) + range * r1);
    gm_wr32(s + st::ShotTempB, (uint32_t)angle);
    float t[4];
    const uint32_t slots[4] = {f1::g_004E9D50, f1::g_004E9DF0, f1::g_004E9D50, f1::g_004E9DF0};
    for (int k = 0; k < 4; k++) {
        gm_wrf(a + 4u * k, 0.0f);
        gk_form1(cpu, me, slots[k], {(uint32_t)angle, a + 4u * k});
        t[k] = gm_rdf(a + 4u * k);
    }
    const float r2 = wp_rnd(cpu, l);
    const int32_t delay = gk_fpi4(cpu, (double)gk_lit_r4(WP_S_SPRAY_DELAY) * r2);
    const double back = gk_lit_r4(WP_S_SPRAY_BACK), speed = gk_lit_r4(WP_S_SPRAY_SPEED);
    const float x = gk_r4((double)gk_add32(struck, -SPRAY_OFFSET) - back * t[0]);
    const float y = gk_r4((gm_rdf(r + SR::PosY) - (double)gk_lit_r4(WP_S_SPRAY_RISE)) - back * t[1]);
    gm_wrf(a + 0, gk_r4(speed * t[2]));
    gm_wrf(a + 4, gk_r4(speed * t[3]));
    gm_wrf(a + 8, 1.0f);
    gm_wrf(a + 12, 1.0f);
    gm_wrf(a + 16, kBlue);
    gm_wr32(a + 20, (uint32_t)delay);
    gm_wr32(a + 24, SPRAY_LIFE);
    gm_wr32(a + 28, SPRAY_STYLE);
    gm_wrf(a + 32, (float)angle);
    gk_form1(cpu, me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), a, a + 4, a + 8, a + 12, a + 16, (uint32_t)SPRAY_SIZE, a + 20, a + 24,
              a + 28, a + 32});
}

// The flash over the point struck, in frames that are drawn.
void flash(guest_cpu* cpu, const wp_visit* v, int32_t struck) {
    const uint32_t r = v->shot, me = v->me, quad = me + me::QuadFullScreen, mode = v->locals + BA;
    if (gm_rdi16(me + me::DrawThisFrame) == 0) return;
    gk_form1(cpu, me, f1::g_005064E0,
             {quad, gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(kBlue), gm_rd32(v->statics + st::ShotAlpha)});
    const double h = gk_lit_r4(WP_S_SEGMENT_OFFSET), y = gm_rdf(r + SR::PosY);
    gk_form1(cpu, me, f1::g_00506270,
             {quad, gk_r4_arg((float)gk_add32(struck, -FLASH_HALF)), gk_r4_arg(gk_r4(y - h)),
              gk_r4_arg((float)gk_add32(struck, FLASH_HALF)), gk_r4_arg(gk_r4(h + y))});
    gm_wr16(mode, 0);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), mode});
}

// The hit over the strip from one pixel past the point struck to the shot.
void hit_strip(guest_cpu* cpu, const wp_visit* v, bool right, int32_t struck) {
    const uint32_t r = v->shot, l = v->locals;
    const int32_t strength = gk_fpi4(cpu, gm_rdf(r + SR::Strength));
    const double y = gm_rdf(r + SR::PosY);
    const int32_t bottom = gk_fpi4(cpu, gk_lit_r4(WP_S_TRAIL_LEVEL) + y);
    const int32_t top = gk_fpi4(cpu, y), x = gk_fpi4(cpu, gm_rdf(r + SR::PosX));
    const int32_t left = right ? x : gk_add32(struck, -1), rt = right ? gk_add32(struck, 1) : x;
    gm_wr16(l + WX_SPARKLE, GK_FALSE);
    gm_wr16(l + WX_PIERCE, GK_FALSE);
    gm_wr32(l + WX_EXCLUDED, 0xFFFFFFFFu);
    gm_wr32(l + WX_HIT_OBJECT, 0);
    gm_wr16(l + WX_ARMOUR, 0);
    gm_wr32(l + WX_LEFT_OVER, 0);
    gk_form1(cpu, v->me, f1::g_004C3E10,
             {(uint32_t)left, (uint32_t)top, (uint32_t)rt, (uint32_t)bottom, (uint32_t)strength, l + WX_SPARKLE,
              l + WX_PIERCE, l + WX_EXCLUDED, l + WX_HIT_OBJECT, l + WX_ARMOUR, r + SR::Owner, l + WX_LEFT_OVER});
    gm_wr32(v->statics + st::ShotTempB, gm_rd32(l + WX_LEFT_OVER));
}
}  // namespace

void wp_kind8(guest_cpu* cpu, const wp_visit* v) {
    const uint32_t r = v->shot, s = v->statics, l = v->locals, me = v->me;
    const uint32_t alpha = s + st::ShotAlpha, a = l + BA;
    if (gm_rdi32(r + SR::State) != 0) {
        gm_wrf(alpha, gk_r4((double)gm_rdi32(r + SR::Counter) / gk_lit_r8(WP_D_BEAM_FADE) +
                            gk_lit_r8(WP_D_BEAM_ALPHA)));
    } else {
        gm_wr32(r + SR::State, 1);
        gm_wr32(r + SR::Counter, (uint32_t)gk_fpi4(cpu, gm_rdf(r + SR::Level)));
        gm_wrf(alpha, 1.0f);
    }

    // The row scan toward the beam's side; S is the x struck.
    const bool right = gm_rd32(r + SR::VelX) == kOneBits;
    const int32_t y = gk_fpi4(cpu, gm_rdf(r + SR::PosY)), x = gk_fpi4(cpu, gm_rdf(r + SR::PosX));
    const uint32_t far_ = l + WX_RIGHT, row = l + WX_BOTTOM;
    gm_wr32(row, (uint32_t)y);
    if (right) {
        gm_wr32(far_, (uint32_t)FIELD_WIDTH);
        gk_form1_into(cpu, me, f1::g_004C6A60, {(uint32_t)x, (uint32_t)y, far_, row}, s + st::ShotTempA);
    } else {
        gm_wr32(far_, (uint32_t)x);
        gk_form1_into(cpu, me, f1::g_004C64B0, {0u, (uint32_t)y, far_, row}, s + st::ShotTempA);
    }
    const int32_t struck = gm_rdi32(s + st::ShotTempA);
    // The band's far ends live above the band's own arguments.
    const uint32_t end_x = a + 40;
    if (right ? struck >= FIELD_WIDTH : struck < 0) {
        if (right) {
            gm_wrf(end_x, (float)FIELD_WIDTH);
            band(cpu, v, r + SR::PosX, r + SR::PosY, end_x, r + SR::PosY);
        } else {
            gm_wrf(end_x, 0.0f);
            band(cpu, v, end_x, r + SR::PosY, r + SR::PosX, r + SR::PosY);
        }
    } else {
        gm_wrf(end_x, (float)struck);
        band(cpu, v, r + SR::PosX, r + SR::PosY, end_x, r + SR::PosY);
        const int32_t clock = gm_rdi32(me + me::StageClock);
        if (clock % 4 == 0 || (clock % 2 == 0 && gk_eq((double)gm_rdf(r + SR::Level), gk_lit_r4(WP_S_ZERO))))
            spray(cpu, v, right, struck);
        flash(cpu, v, struck);
        hit_strip(cpu, v, right, struck);
    }

    const int32_t c = gk_add32(gm_rdi32(r + SR::Counter), -1);
    gm_wr32(r + SR::Counter, (uint32_t)c);
    if (c <= 0) wp_release(cpu, v);
}
