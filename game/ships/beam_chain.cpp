// The chain ship's flying beam: a lens over the picture under it while it
// flies, trail particles and ribbons, and hit passes that mark it as struck;
// a struck beam stops where it is and bursts (a fan of shots from a full
// charge, the grabbed strip fading over the body) until its count reaches 0.
#include <algorithm>
#include <cmath>
#include <SDL.h>
#include "game/ships/beam_flight.h"

namespace shp {
namespace fly {
namespace {

typedef rec::RectRecord RR;
typedef rec::SpriteDefRecord SD;

const float kTint = 0.3f;
enum : int32_t {
    BURST_FLASH_SIZE = 64, BURST_FLASH_KIND_A = 17, BURST_FLASH_KIND_B = 16,
    TRAIL_DELAY = 5, TRAIL_KIND = 4,
};
enum : uint32_t { LENS_MASK_FLAGS = 0x1u | GK_DDBLTFAST_WAIT };  // source colour key, wait

int32_t w_of(const beam_pass& b) { return gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size)); }

// The sprite definition whose index is in the Form1 cell `quad` (0 outside SpriteDefs).
uint32_t def_of(const beam_pass& b, uint32_t quad) {
    static gk_site s = {"g_00513940 SpriteDefs", 0};
    return gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(b.me + quad), &s);
}
uint32_t surface_of(const beam_pass& b, uint32_t quad) {
    const uint32_t d = def_of(b, quad);
    return d ? gm_rd32(d + SD::Surface) : 0;
}

void set_rect(uint32_t r, int32_t l, int32_t t, int32_t rt, int32_t bt) {
    gm_wr32(r + RR::Left, (uint32_t)l);
    gm_wr32(r + RR::Top, (uint32_t)t);
    gm_wr32(r + RR::Right, (uint32_t)rt);
    gm_wr32(r + RR::Bottom, (uint32_t)bt);
}

// SrcRect: the square half a thickness ahead of the front; DestRect: the lens sprite's size.
void head_rects(const beam_pass& b) {
    const int32_t w = w_of(b);
    const double x = gm_rdf(b.bs + BS::HeadX), y = gm_rdf(b.bs + BS::HeadY);
    set_rect(b.me + me::SrcRect, gk_fpi4(b.cpu, x + w / 2 - w / 4), gk_fpi4(b.cpu, y - w / 4),
             gk_fpi4(b.cpu, x + w / 2 + w / 4), gk_fpi4(b.cpu, y + w / 4));
    const uint32_t lens = def_of(b, me::QuadLens);
    set_rect(b.me + me::DestRect, 0, 0, lens ? gm_rdi16(lens + SD::TexWidth) : 0,
             lens ? gm_rdi16(lens + SD::TexHeight) : 0);
}

// The strip along the body, keeping the square's top and bottom.
void strip_rect(const beam_pass& b) {
    const int32_t w = w_of(b);
    const uint32_t r = b.me + me::SrcRect;
    gm_wr32(r + RR::Left, (uint32_t)gk_fpi4(b.cpu, (double)gm_rdf(b.bs + BS::OriginX) + w / 2 - w / 4));
    gm_wr32(r + RR::Right, (uint32_t)gk_fpi4(b.cpu, (double)gm_rdf(b.bs + BS::HeadX) - w / 2 + w / 4));
}

// DestRect of `quad`'s surface filled, scaled, from SrcRect of the back buffer.
void grab(const beam_pass& b, uint32_t quad) {
    gk_frame f(b.cpu, 4);
    gk_method(b.cpu, surface_of(b, quad), GK_DDSURFACE7_BLT,
              {b.me + me::DestRect, gm_rd32(b.me + me::BackBuffer), b.me + me::SrcRect, GK_DDBLT_WAIT, f.at(0)},
              GK_IFACE_DDSURFACE7);
}

// A quad over the body (OriginX to HeadX, a thickness high) or over the front.
void body_quad(const beam_pass& b, uint32_t quad, float r, float g, float bl, float a, int additive) {
    const int32_t w = w_of(b);
    const double y = gm_rdf(b.bs + BS::HeadY);
    quad_rect(b.cpu, b.me, b.me + quad, gm_rdf(b.bs + BS::OriginX), gk_r4(y - w / 2), gm_rdf(b.bs + BS::HeadX),
              gk_r4(y + w / 2));
    quad_colour(b.cpu, b.me, b.me + quad, r, g, bl, a);
    quad_draw(b.cpu, b.me, gm_rd32(b.me + quad), additive);
}
void front_quad(const beam_pass& b, uint32_t quad, float a, int additive) {
    const int32_t w = w_of(b);
    const double x = gm_rdf(b.bs + BS::HeadX), y = gm_rdf(b.bs + BS::HeadY);
    quad_rect(b.cpu, b.me, b.me + quad, gk_r4(x), gk_r4(y - w / 2), gk_r4(x + gm_rdf(b.bs + BS::Size)),
              gk_r4(y + w / 2));
    quad_colour(b.cpu, b.me, b.me + quad, 1.0f, 1.0f, 1.0f, a);
    quad_draw(b.cpu, b.me, gm_rd32(b.me + quad), additive);
}

void burst(const beam_pass& b) {
    // 1. The first frame: the fan of a full charge, or the length of a weaker burst.
    if (gm_rdi32(b.bs + BS::EndTimer) == -BURST_FRAMES) {
        if (released_full(b)) {
            for (gk_for l(b.me + me::LoopJ, FAN_FIRST, FAN_LAST, FAN_STEP); l.test(); l.next()) {
                const double speed = gk_lit_r4(LIT_FRONT_STEP);
                const uint32_t cs = gk_fixed_elem(b.me + me::CosTable, l.i());
                const uint32_t sn = gk_fixed_elem(b.me + me::SinTable, l.i());
                gk_frame f(b.cpu, 36);
                gm_wr32(f.at(0), FAN_LIST);
                gm_wr32(f.at(4), FAN_KIND);
                gm_wrf(f.at(8), gm_rdf(b.bs + BS::HeadX));
                gm_wrf(f.at(12), gm_rdf(b.bs + BS::HeadY));
                gm_wrf(f.at(16), gk_r4(speed * (cs ? gm_rdf(cs) : 0.0f)));
                gm_wrf(f.at(20), gk_r4(speed * (sn ? gm_rdf(sn) : 0.0f)));
                gm_wrf(f.at(24), (float)(gm_rdi32(b.bs + BS::Strength) / FAN_DIVISOR));
                gk_form1(b.cpu, b.me, f1::g_004DD0F0,
                         {f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), f.at(20), gk_r4_arg((float)l.i()), f.at(24),
                          b.st + st::BeamPlayer});
            }
        } else {
            // A thick beam would climb back to the first frame's count and start
            // over for ever: its burst is held to the full burst's length.
            const int32_t frames = gk_fpi4(b.cpu, -std::floor((double)gm_rdf(b.bs + BS::Size)));
            gm_wr32(b.bs + BS::EndTimer, (uint32_t)std::max<int32_t>(frames, -BURST_FRAMES));
        }
        for (int32_t kind : {BURST_FLASH_KIND_A, BURST_FLASH_KIND_B}) {
            const int32_t w = w_of(b);
            particle(b.cpu, b.me,
                     gk_r4((double)gm_rdf(b.bs + BS::HeadX) + w / 2 - gk_lit_r8(LIT_BURST_FLASH_X)),
                     gk_r4((double)gm_rdf(b.bs + BS::HeadY) - gk_lit_r4(LIT_BURST_FLASH_Y)), 0.0f, 0.0f, 1.0f, 1.0f,
                     1.0f, BURST_FLASH_SIZE, 0, w, kind, 1.0f);
        }
    }
    // 2. The strip under the stopped beam, fading with the count.
    if (gm_rdi16(b.me + me::DrawThisFrame) != 0) {
        head_rects(b);
        gk_form1(b.cpu, b.me, f1::g_005071C0, {});
        strip_rect(b);
        grab(b, me::QuadOverlay);
        gk_form1(b.cpu, b.me, f1::g_00506EA0, {});
        const double left = -(double)gm_rdi32(b.bs + BS::EndTimer);
        body_quad(b, me::QuadOverlay, 1.0f, 1.0f, 1.0f, gk_r4(left / gk_lit_r8(LIT_BODY_FADE)), 0);
        body_quad(b, me::QuadStageLayer, 1.0f, 1.0f, 1.0f, gk_r4(left / gk_lit_r8(LIT_GLOW_FADE)), 1);
        gm_wr16(b.me + me::ScreenFlashFlag, GK_TRUE);
    }
    // 3.
    gm_wr32(b.bs + BS::EndTimer, (uint32_t)gk_add32(gm_rdi32(b.bs + BS::EndTimer), 1));
    if (gm_rdi32(b.bs + BS::EndTimer) == 0) {
        gm_wr16(b.bs + BS::InFlight, GK_FALSE);
        chain_reset(b);
    }
}

void lens(const beam_pass& b) {
    head_rects(b);
    gk_form1(b.cpu, b.me, f1::g_005071C0, {});
    grab(b, me::QuadLens);
    {
        const uint32_t mask = def_of(b, me::QuadLensMask);
        gk_frame f(b.cpu, 4);
        gk_method(b.cpu, surface_of(b, me::QuadLens), GK_DDSURFACE7_BLTFAST,
                  {0, 0, mask ? gm_rd32(mask + SD::Surface) : 0u, mask ? mask + SD::SrcRect : 0u, LENS_MASK_FLAGS,
                   f.at(0)},
                  GK_IFACE_DDSURFACE7);
    }
    strip_rect(b);
    grab(b, me::QuadOverlay);
    gk_form1(b.cpu, b.me, f1::g_00506EA0, {});
    body_quad(b, me::QuadOverlay, 1.0f, 1.0f, 1.0f, 1.0f, 0);
    body_quad(b, me::QuadStageLayer, 1.0f, 1.0f, 1.0f, kTint, 1);
    {
        gk_frame f(b.cpu, 16);
        gm_wrf(f.at(8), 1.0f);
        gm_wrf(f.at(12), 1.0f);
        gk_form1(b.cpu, b.me, f1::g_005063A0, {b.me + me::QuadLens, f.at(0), f.at(4), f.at(8), f.at(12)});
    }
    front_quad(b, me::QuadLens, 1.0f, 0);
    front_quad(b, me::QuadFullScreen, kTint, 1);
    gm_wr16(b.me + me::ScreenFlashFlag, GK_TRUE);
}

void trail_particle(const beam_pass& b) {
    if (!gk_eq(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP))) return;
    const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu), r4 = rnd(b.cpu), r5 = rnd(b.cpu);
    const double size = gm_rdf(b.bs + BS::Size);
    particle(b.cpu, b.me, gm_rdf(b.bs + BS::HeadX), gk_r4((double)gm_rdf(b.bs + BS::HeadY) - size), 0.0f, 0.0f,
             gk_r4(r1), gk_r4(r2), gk_r4(r3), gk_fpi4(b.cpu, size + size), TRAIL_DELAY,
             gk_fpi4(b.cpu, gk_lit_r4(LIT_TRAIL_LIFE) + (r4 + r4)), TRAIL_KIND, gk_r4(gk_lit_r4(LIT_TRAIL_EXTRA) * r5));
}

void hits(const beam_pass& b) {
    // 3. Contact: the beam bursts from the next frame on.
    if (contact(b)) {
        gm_wr32(b.bs + BS::EndTimer, (uint32_t)-BURST_FRAMES);
        front_flash(b, 0);
    }
    // 4. Taken back by the tail.
    chain_count(b, 1);
    // 5. The passes.
    for (int32_t n = 0;; n++) {
        if (n == CHAIN_PASS_LIMIT) {
            // Against armour, or with a strength below the offset, every pass leaves
            // the same 0 and the loop would never end. The beam is struck by then,
            // so this happens at most once per beam.
            SDL_Log("jogo: g_00513940: mil passagens de impacto do raio da nave de cadeia num só quadro (paradas)");
            break;
        }
        const int32_t strength = gk_add32(gm_rdi32(b.bs + BS::Strength), -CHAIN_STRENGTH_OFF);
        hit_pass(b, strength);
        const double left = gm_rdf(b.st + st::BeamStrengthLeft);
        if (gk_eq(left, (double)strength)) break;  // nothing hit
        gm_wr32(b.bs + BS::EndTimer, (uint32_t)-BURST_FRAMES);
        chain_raise(b);
        gm_wr32(b.bs + BS::Strength, (uint32_t)gk_fpi4(b.cpu, gk_lit_r4(LIT_CHAIN_KEEP) + left));
        if (gk_eq(left, gk_lit_r4(LIT_BEAM_EMPTY))) {
            exhaustion(b);
            break;
        }
    }
    tail(b);
}

}  // namespace

void chain_beam(const beam_pass& b) {
    // 1.-3. The head of the branch.
    if (beam_min_charge_cancel(b)) return;
    gm_wr16(b.me + me::TextureFilterLinear, GK_TRUE);
    if (gm_rdi32(b.bs + BS::EndTimer) < 0) {
        burst(b);
        return;
    }
    // The lens.
    if (gm_rdi16(b.me + me::DrawThisFrame) != 0) lens(b);
    // Hit box, particles and ribbons.
    hit_box(b);
    trail_particle(b);
    level3_particle(b);
    ribbons(b);
    // Smoke, the screen's edge, contact and the hit passes.
    ground_smoke(b);
    if (off_screen(b)) {
        advance(b);
        return;
    }
    hits(b);
}

}  // namespace fly
}  // namespace shp
