// The ship drawing: the afterimage trail of the exit flight, the
// invulnerability glow, the sprite, the two-player beam glow, the colour
// overlay (shield, healing, full charge), the hit flash and the smoke of a
// damaged ship.
#include <SDL.h>
#include "game/ships/ships_internal.h"

using namespace shp;

namespace {
// Paints the ships that are alive in layers, each over the one before. For the sprites, place
// leaves a screen rectangle in me::SrcRect and rotated passes that same cell on, so the two have
// to run as a pair before quad_draw. Live values come from the player record, while the snapshots
// from history feed the trail and show whether the shield rose or fell lately.
typedef rec::SpriteDefRecord SD;
// These are addresses, not values. The S_ entries are read with gk_lit_r4 and the D_ entries with
// gk_lit_r8; mixing them up would read the wrong number of bytes.
enum : uint32_t {
    // Singles
    S_ONE = 0x4016D0u, S_WIDTH = 0x401718u, S_GLOW_Y = 0x401750u, S_SMOKE_VY = 0x4017F8u, S_CENTRE = 0x401848u,
    S_GLOW_FRONT = 0x401868u, S_SMOKE_RATE = 0x4023C8u, S_GLOW_X = 0x402524u, S_FULL_CHARGE = 0x4037B0u,
    S_BOLT_X = 0x4037B4u, S_BOLT_Y = 0x4037B8u,
    // Doubles
    D_SMOKE_HALF = 0x401390u, D_TRAIL_ALPHA = 0x401398u, D_SMOKE_VX = 0x4013F0u,
};
// The LAST values are inclusive loop ends, so 10 means eleven passes. TRAIL_FADE has to stay above
// TRAIL_LAST, or the trail's divisor would reach zero.
enum : int32_t {
    TRAIL_LAST = 10, TRAIL_FADE = 12, BLINK_STEADY = 10, BEAM_GLOW_LAST = 10, SMOKE_SPARKS = 4,
};

// The sprite's source rectangle moved to (x, y), rounded, into SrcRect;
// the sprite's record, or 0 when its index is outside SpriteDefs.
uint32_t place(guest_cpu* cpu, uint32_t me, uint32_t sprite, double x, double y, gk_site* site) {
    const gk_ref d = gk_index(gk_dyn(gd::SpriteDefs), (int32_t)sprite, site);
    if (!d.ok()) return 0;
    const uint32_t src = d.a + SD::SrcRect, dst = me + me::SrcRect;
    typedef rec::RectRecord R;
    gm_wr32(dst + R::Left, (uint32_t)gk_fpi4(cpu, gm_rdi32(src + R::Left) + x));
    gm_wr32(dst + R::Top, (uint32_t)gk_fpi4(cpu, gm_rdi32(src + R::Top) + y));
    gm_wr32(dst + R::Right, (uint32_t)gk_fpi4(cpu, gm_rdi32(src + R::Right) + x));
    gm_wr32(dst + R::Bottom, (uint32_t)gk_fpi4(cpu, gm_rdi32(src + R::Bottom) + y));
    return d.a;
}

void rotated(guest_cpu* cpu, uint32_t me, uint32_t sprite, uint32_t def, float r, float g, float b, float a,
             int32_t angle) {
    // The colour is passed by address, so the four floats need guest memory that lasts until the
    // call is over.
    gk_frame f(cpu, 16);
    gm_wrf(f.at(0), r);
    gm_wrf(f.at(4), g);
    gm_wrf(f.at(8), b);
    gm_wrf(f.at(12), a);
    gk_form1(cpu, me, f1::g_005065F0,
             {sprite, def + SD::SrcRect, me + me::SrcRect, f.at(0), f.at(4), f.at(8), f.at(12), (uint32_t)angle});
}

// The invulnerability bolt from the ship's centre to a random point of its glow.
void glow_bolt(guest_cpu* cpu, uint32_t me, double x, double y) {
    // Drawn into locals first because C++ leaves the evaluation order of arguments open, which
    // would leave the order of the random draws open too.
    const double r1 = rnd(cpu), r2 = rnd(cpu);
    bolt(cpu, me, gk_r4(x + gk_lit_r4(S_CENTRE)), gk_r4(y + gk_lit_r4(S_CENTRE)),
         gk_r4(x - gk_lit_r4(S_GLOW_X) + gk_lit_r4(S_BOLT_X) * r1),
         gk_r4(y - gk_lit_r4(S_GLOW_Y) + gk_lit_r4(S_BOLT_Y) * r2), 3.0f, 3, 5.0f, 0.5f, 0.5f, 0.5f, 0, 1);
}

void glow(guest_cpu* cpu, uint32_t me, double x, double y, double gx, double gy) {
    const uint32_t quad = me + me::QuadFullScreen;
    const double wdt = gk_lit_r4(S_WIDTH);
    quad_colour(cpu, me, quad, 0.6f, 1.0f, 0.6f, 0.4f);
    // gx and gy extend the square on both sides, so the quad measures wdt + 2 * gx by wdt + 2 * gy
    // and stays centred on the ship.
    quad_rect(cpu, me, quad, gk_r4(x - gx), gk_r4(y - gy), gk_r4(x + wdt + gx), gk_r4(y + wdt + gy));
    quad_draw(cpu, me, gm_rd32(quad), 1);
}

void draw_ship(guest_cpu* cpu, uint32_t me, int32_t p, uint32_t s, uint32_t w) {
    static gk_site s_trail = {"g_00509110 ShipSprites (trail)", 0}, s_ship = {"g_00509110 ShipSprites", 0},
                   s_trail_def = {"g_00509110 SpriteDefs (trail)", 0}, s_ship_def = {"g_00509110 SpriteDefs", 0};

    // 1. The trail, older snapshots fainter.
    if (gm_rd16(me + me::ShipFlagB78) != 0) {
        for (gk_for l(me + me::LoopI, 0, TRAIL_LAST); l.test(); l.next()) {
            const int32_t k = l.i();
            const uint32_t h = history(me, p, k);
            const uint32_t cell = ship_sprite_cell(w, gm_rdi32(h + PR::TiltFrame), gm_rdi32(h + PR::ShipAnimFrame), &s_trail);
            if (!cell) continue;
            const uint32_t sprite = gm_rd32(cell);
            const uint32_t def = place(cpu, me, sprite, gm_rdf(h + PR::ShipX), gm_rdf(h + PR::ShipY), &s_trail_def);
            if (!def) continue;
            // k = 0 is the oldest snapshot and divides by 12, k = 10 divides by 2, so opacity
            // rises sixfold along the trail.
            rotated(cpu, me, sprite, def, 1.0f, 1.0f, 1.0f, gk_r4(gk_lit_r8(D_TRAIL_ALPHA) / (double)(TRAIL_FADE - k)),
                    gm_rdi32(h + PR::ShipHeading));
            quad_draw(cpu, me, sprite, 0);
        }
    }

    const uint32_t cell = ship_sprite_cell(w, gm_rdi32(s + PR::TiltFrame), gm_rdi32(s + PR::ShipAnimFrame), &s_ship);
    if (!cell) return;
    const int32_t angle = gm_rdi32(s + PR::ShipHeading), inv = gm_rdi32(s + PR::InvulnerableFrames);
    // Steady above 10 frames, then on odd counts only: 11 and 9 show the glow, 10 and 8 do not. 0
    // is even, so a ship without invulnerability shows none.
    const bool blink = inv > BLINK_STEADY || (inv & 1) != 0;
    double x = gm_rdf(s + PR::ShipX), y = gm_rdf(s + PR::ShipY);

    // 2. The glow behind the ship.
    if (angle == 0 && blink) {
        glow(cpu, me, x, y, gk_lit_r4(S_GLOW_X), gk_lit_r4(S_GLOW_Y));
        glow_bolt(cpu, me, x, y);
    }

    // 3. The ship.
    const uint32_t sprite = gm_rd32(cell);
    const uint32_t def = place(cpu, me, sprite, gm_rdf(s + PR::ShipX), gm_rdf(s + PR::ShipY), &s_ship_def);
    if (!def) return;
    rotated(cpu, me, sprite, def, 1.0f, 1.0f, 1.0f, 1.0f, angle);
    quad_draw(cpu, me, sprite, 0);
    // A turned ship ends here, with no overlay, flash, smoke or front glow.
    if (angle != 0) return;

    // 5. The beam glow of a two-player game.
    const uint32_t b = beam(me, p);
    const bool firing = gm_rd16(b + BS::BeamFiring) != 0;
    const double wdt = gk_lit_r4(S_WIDTH);
    if (firing && gm_rdi32(gd::LastPlayerIndex) == 1) {
        // Eleven squares of opacity 0.1 overlap, from the ship's own size at i = 0 to 10 units
        // more on each side at i = 10, so the glow thins out towards its rim.
        for (gk_for l(me + me::LoopI, 0, BEAM_GLOW_LAST); l.test(); l.next()) {
            const double i = l.i();
            x = gm_rdf(s + PR::ShipX);
            y = gm_rdf(s + PR::ShipY);
            quad_colour(cpu, me, cell, 1.0f, 1.0f, 1.0f, 0.1f);
            quad_rect(cpu, me, cell, gk_r4(x - i), gk_r4(y - i), gk_r4(x + wdt + i), gk_r4(y + wdt + i));
            quad_draw(cpu, me, gm_rd32(cell), 1);
        }
    }

    // 6. The overlay: red as the shield falls, green while it recovers, blue blinking at full charge.
    const double shield = gm_rdf(s + PR::Shield), max_shield = gm_rdf(s + PR::MaxShield);
    // The oldest snapshot is the yardstick for both healing and hits, so a change stays visible
    // until the earlier value has moved out of the history.
    const double oldest = gm_rdf(history(me, p, 0) + PR::Shield);
    const bool full = gk_eq(gm_rdf(b + BS::Charge), gk_lit_r4(S_FULL_CHARGE));
    const bool even = (gm_rdi32(me + me::StageClock) & 1) == 0;
    quad_colour(cpu, me, cell, gk_r4(gk_lit_r4(S_ONE) - shield / max_shield), gk_gt(shield, oldest) ? 1.0f : 0.0f,
                full && even ? 1.0f : 0.0f, 1.0f);
    quad_draw(cpu, me, gm_rd32(cell), 1);

    // 7. The hit flash.
    x = gm_rdf(s + PR::ShipX);
    y = gm_rdf(s + PR::ShipY);
    const int32_t hl = gm_rdi32(w + PW::HitBoxLeft), ht = gm_rdi32(w + PW::HitBoxTop);
    const double bw = gm_rdi32(w + PW::HitBoxRight) - hl, bh = gm_rdi32(w + PW::HitBoxBottom) - ht;
    // A firing beam triggers the same flash without any loss of shield. Both ends of the bolt are
    // picked separately inside the hit box.
    if (gk_gt(oldest, shield) || firing) {
        const double r1 = rnd(cpu), r2 = rnd(cpu), r3 = rnd(cpu), r4 = rnd(cpu);
        bolt(cpu, me, gk_r4(x + hl + r1 * bw), gk_r4(y + ht + r2 * bh), gk_r4(x + hl + r3 * bw), gk_r4(y + ht + r4 * bh),
             5.0f, 5, 20.0f, 1.0f, 0.6f, 1.0f, 0, 1);
    }

    // 8. Smoke below half the shield, the more often the weaker it is.
    const uint32_t st = gk_form1_statics(me);
    // The maximum is rounded and then halved as a whole number: 75 gives 37, so a shield of
    // exactly 37 makes no smoke yet.
    if (gk_lt(shield, (double)(gk_fpi4(cpu, max_shield) / 2))) {
        // The counter must exceed a limit that shrinks with the shield. At shield 0 the limit is
        // 0: a count of 0 only advances to 1, then the next pass smokes and resets it. Both ships
        // count in the same cell.
        if (gk_lt(gk_lit_r4(S_SMOKE_RATE) * shield / max_shield, (double)gm_rdi32(st + st::SmokeCounter))) {
            gm_wr32(st + st::SmokeCounter, 0);
            sparks_box(cpu, me, SMOKE_SPARKS, gk_fpi4(cpu, x + hl), gk_fpi4(cpu, y + ht),
                       gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxRight)), gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxBottom)), 0);
            const double r1 = rnd(cpu), r2 = rnd(cpu), r3 = rnd(cpu), r4 = rnd(cpu);
            const double half = gk_lit_r8(D_SMOKE_HALF);
            particle(cpu, me, gk_r4(x + hl + r1 * bw - half), gk_r4(y + ht + r2 * bh - half),
                     gk_r4(r3 - gk_lit_r8(D_SMOKE_VX)), gk_r4(gk_lit_r4(S_SMOKE_VY) - r4), 1.0f, 1.0f, 1.0f, 8, 0, 6, 10,
                     0.0f);
        } else {
            gm_wr32(st + st::SmokeCounter, (uint32_t)(gm_rdi32(st + st::SmokeCounter) + 1));
        }
    }

    // 9. The glow in front: with the one behind it forms a cross.
    if (blink) {
        glow_bolt(cpu, me, x, y);
        // S_GLOW_X, the sideways extent of the rear glow, is the vertical extent here, which gives
        // the second bar of the cross.
        glow(cpu, me, x, y, gk_lit_r4(S_GLOW_FRONT), gk_lit_r4(S_GLOW_X));
    }
}
}  // namespace

void g_00509110(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const uint32_t st = gk_form1_statics(me);
    // The counter needs a cell of its own, since draw_ship overwrites me::LoopI in its loops.
    for (gk_for l(st + st::ShipDrawPlayer, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
        const int32_t p = l.i();
        const uint32_t s = player(me, p), w = weapons(me, p);
        if (!s || !w) break;
        if (gm_rdi32(s + PR::DeathCounter) != 0 || gm_rd16(me + me::DrawThisFrame) == 0) continue;
        draw_ship(cpu, me, p, s, w);
    }
    RET(1, 0);
}
