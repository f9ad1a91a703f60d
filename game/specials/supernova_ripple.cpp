// The SUPERNOVA kinds that ripple the picture: the back buffer cut into
// vertical and then horizontal strips copied onto itself with small random
// shifts, the ship of the player who fired drawn again on top. Kind 4 sheds
// particles from every target while it ripples and strikes them all at once
// later; kind 3 ripples on every drawn frame and strikes the targets one
// after the other, five frames apart.
#include "game/specials/specials_internal.h"

namespace spc {

namespace {

typedef rec::ObjectRecord OR;

enum : uint32_t {
    LIT_STRIP_SCALE = 0x401750u,   // Single: random part of a strip's size; offset of the shed speeds
    LIT_SHIFT_Y_SCALE = 0x404494u, // Single: scale of a vertical strip's random shift
    LIT_SHIFT_X_SCALE = 0x404490u, // Single: scale of a horizontal strip's random shift
    LIT_RIPPLE_WIDTH = 0x4016B0u,  // Double: right edge a positive horizontal shift is taken from
    LIT_RIPPLE_HEIGHT = 0x402540u, // Double: bottom edge a positive vertical shift is taken from
    LIT_SHED_SCALE = 0x4023C8u,    // Single: scale of the shed particles' random values
    LIT_SHED_LIFE = 0x401748u,     // Single: base of a shed particle's life
    LIT_SHED_LAST = 0x401410u,     // Single: scale of a shed particle's last value
    LIT_CHAIN_MARGIN = 0x401768u,  // Single: frames after the last scheduled hit
};

enum : int32_t {
    FIELD_RIGHT = 800, FIELD_BOTTOM = 550,
    STRIP_REST = 15,               // a strip this close to the edge takes what is left
    STRIP_MIN = 10,
    SHIFT_Y_BIAS = 5, SHIFT_X_BIAS = 10,
    ROW_STRIP = 10,                // every horizontal copy is 10 rows high
    RIPPLE_TIME = 200, SHED_UNTIL = 80, BLAST_AT = 36, SOUND_AT = 31, FIRST_WAIT_OFFSET = 10,
    CHAIN_TIME = 50, CHAIN_BASE = 10, CHAIN_SPACING = 5,
    CHAIN_SMALL_SCORE = 1499,      // up to it the lighter explosion plays
    CENTRE_X = 400, CENTRE_Y = 275,
};

// Scratch cells of a strip copy: the BackBuffer reference and the result.
enum : uint32_t { R_SURFACE = 0, R_RESULT = 4, R_BYTES = 8 };

gk_site s_ripple_player = {"g_0052A230 Players (ripple)", 0};
gk_site s_ripple_weapons = {"g_0052A230 PlayerWeapons (ripple)", 0};

// SrcRect of BackBuffer copied onto itself at (x, y).
void strip(const sn_ctx& c, uint32_t cells, int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
    const uint32_t me = c.me, rect = me + me::SrcRect;
    gm_wr32(rect + rec::RectRecord::Left, (uint32_t)l);
    gm_wr32(rect + rec::RectRecord::Top, (uint32_t)t);
    gm_wr32(rect + rec::RectRecord::Right, (uint32_t)r);
    gm_wr32(rect + rec::RectRecord::Bottom, (uint32_t)b);
    gk_obj_set_addref(c.cpu, cells + R_SURFACE, gm_rd32(me + me::BackBuffer));
    gk_method(c.cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLTFAST,
              {(uint32_t)x, (uint32_t)y, gm_rd32(cells + R_SURFACE), rect, GK_DDBLTFAST_WAIT, cells + R_RESULT},
              GK_IFACE_DDSURFACE7);
    gk_obj_free(c.cpu, cells + R_SURFACE);
}

// Both sweeps and the redraw of the ship of the player who fired.
void ripple(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    gk_frame f(c.cpu, R_BYTES);
    const uint32_t cells = f.base;
    const uint32_t pos = st + st::BehaviourIndex, size = st + st::BehaviourStep;
    const float threshold = gk_lit_r4(LIT_SN_THRESHOLD);
    // Vertical strips across the full width, shifted up or down.
    gm_wr32(pos, 0);
    do {
        const int32_t x = gm_rdi32(pos);
        if (gk_add32(FIELD_RIGHT, -x) > STRIP_REST)
            gm_wr32(size, (uint32_t)gk_add32(gk_fpi4(c.cpu, gk_r4(sn_rnd(c)) * (double)gk_lit_r4(LIT_STRIP_SCALE)), STRIP_MIN));
        else
            gm_wr32(size, (uint32_t)gk_add32(FIELD_RIGHT, -x));
        const uint32_t shift = st + st::BehaviourPointY;
        const int32_t s = gk_fpi4(c.cpu, gk_r4(sn_rnd(c)) * (double)gk_lit_r4(LIT_SHIFT_Y_SCALE));
        gm_wrf(shift, (float)gk_add32(s, -SHIFT_Y_BIAS));
        const double sh = gm_rdf(shift);
        const int32_t w = gm_rdi32(size);
        if (gk_lt(sh, threshold))
            strip(c, cells, x, 0, x, gk_fpi4(c.cpu, -sh), gk_add32(x, w), FIELD_BOTTOM);
        else if (gk_gt(sh, threshold))
            // The strip from row shift to the height less shift, also placed at the top.
            strip(c, cells, x, 0, x, gk_fpi4(c.cpu, sh), gk_add32(x, w),
                  gk_fpi4(c.cpu, gk_lit_r8(LIT_RIPPLE_HEIGHT) - sh));
        gm_wr32(pos, (uint32_t)gk_add32(gm_rdi32(pos), gm_rdi32(size)));
    } while (gm_rdi32(pos) != FIELD_RIGHT);
    // Horizontal strips 10 rows high, shifted left or right.
    gm_wr32(pos, 0);
    do {
        const int32_t y = gm_rdi32(pos);
        if (gk_add32(FIELD_BOTTOM, -y) > STRIP_REST)
            gm_wr32(size, (uint32_t)gk_add32(gk_fpi4(c.cpu, gk_r4(sn_rnd(c)) * (double)gk_lit_r4(LIT_STRIP_SCALE)), STRIP_MIN));
        else
            gm_wr32(size, (uint32_t)gk_add32(FIELD_BOTTOM, -y));
        const uint32_t shift = st + st::BehaviourPointX;
        const int32_t s = gk_fpi4(c.cpu, gk_r4(sn_rnd(c)) * (double)gk_lit_r4(LIT_SHIFT_X_SCALE));
        gm_wrf(shift, (float)gk_add32(s, -SHIFT_X_BIAS));
        const double sh = gm_rdf(shift);
        if (gk_lt(sh, threshold))
            strip(c, cells, 0, y, gk_fpi4(c.cpu, -sh), y, FIELD_RIGHT, gk_add32(y, ROW_STRIP));
        else if (gk_gt(sh, threshold))
            strip(c, cells, gk_fpi4(c.cpu, sh), y, 0, y, gk_fpi4(c.cpu, gk_lit_r8(LIT_RIPPLE_WIDTH) - sh),
                  gk_add32(y, ROW_STRIP));
        gm_wr32(pos, (uint32_t)gk_add32(gm_rdi32(pos), gm_rdi32(size)));
    } while (gm_rdi32(pos) != FIELD_BOTTOM);
    // The ship undisturbed on top.
    const int32_t p = gm_rdi32(st + st::SupernovaPlayer);
    const gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), p, &s_ripple_player);
    const gk_ref weapons = gk_index(gk_fixed_sa(me + me::PlayerWeapons), p, &s_ripple_weapons);
    const uint32_t sprite = weapons.a ? weapons.a + rec::PlayerWeaponRecord::ShipSprites + 8 : c.at(SN_F_CELLS);
    if (!weapons.a) gm_wr32(sprite, 0);
    gk_form1(c.cpu, me, f1::g_005060E0,
             {sprite, gk_r4_arg(ship.rdf(rec::PlayerRecord::ShipX)), gk_r4_arg(ship.rdf(rec::PlayerRecord::ShipY))});
    sn_quad_colour(c, sprite, 1.0f, 1.0f, 1.0f, 1.0f);
    sn_quad_draw(c, sprite, false);
}

}  // namespace

sn_tail sn_kind_ripple(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer;
    // 1.
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
    // 2.
    if (gm_rdi32(timer) == -1) {
        gm_wr32(timer, RIPPLE_TIME);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            sn_freeze(o);
        }
        sn_first_particles(c, gm_rdi32(timer) - FIRST_WAIT_OFFSET);
        int32_t x, y;
        sn_anchor(c, &x, &y);
        sn_particle(c, (float)x, (float)y, 0, 0, 0.5f, 0.5f, 1.0f, 32, 0, 150, 2, 10.0f);
    }
    // 3.
    if (gm_rdi32(timer) > SHED_UNTIL) {
        const double c1 = gk_lit_r4(LIT_SHED_SCALE), c2 = gk_lit_r4(LIT_STRIP_SCALE);
        const double c3 = gk_lit_r4(LIT_SHED_LIFE), c4 = gk_lit_r4(LIT_SHED_LAST);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            if (!sn_is_target(o)) continue;
            const double r1 = gk_r4(sn_rnd(c)), r2 = gk_r4(sn_rnd(c)), r3 = gk_r4(sn_rnd(c)), r4 = gk_r4(sn_rnd(c));
            sn_particle(c, gk_r4(sn_centre_x(o)), gk_r4(sn_centre_y(o)), gk_r4(c1 * r1 - c2), gk_r4(c1 * r2 - c2),
                        1.0f, 1.0f, 0.2f, 10, 0, gk_fpi4(c.cpu, c3 + c1 * r3), 5, gk_r4(c4 * r4));
        }
        if (gk_is_true16(me + me::DrawThisFrame)) ripple(c);
    }
    // 4.
    if (gm_rdi32(timer) == BLAST_AT) {
        gm_wr32(me + me::HitTally, 5);
        sn_blast(c);
    }
    // 5.
    if (gm_rdi32(timer) == SOUND_AT && gk_is_true16(gd::SoundEnabled)) {
        sn_explosion_sound(c, 2, false);
        sn_explosion_sound(c, 2, false);
    }
    // 6.
    if (gm_rdi32(timer) == 1) sn_screen_reset(c);
    // 7.
    return SN_TAIL_SCENE;
}

sn_tail sn_kind_chain(const sn_ctx& c) {
    const uint32_t me = c.me, st = c.st;
    const uint32_t timer = me + me::SupernovaTimer;
    // 1.
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
    // 2.
    if (gm_rdi32(timer) == -1) {
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)-1);
        gm_wrf(sn_value(c, 0), 0.0f);
        gm_wr32(timer, CHAIN_TIME);
        gm_wr32(st + st::BehaviourStep, 0);
        for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const int32_t i = l.i();
            const uint32_t o = sn_object(i);
            if (!o) break;
            gm_wr16(o + OR::Dying, GK_TRUE);
            if (!sn_is_target(o)) {
                gm_wr32(o + OR::DeathMode, (uint32_t)-1);
                gm_wrf(sn_object_time(c, i), 0.0f);
                continue;
            }
            gm_wr32(o + OR::DeathMode, 0);
            const int32_t k = gm_rdi32(st + st::BehaviourStep);
            gm_wrf(sn_object_time(c, i), (float)((k + CHAIN_BASE) * CHAIN_SPACING));
            gm_wr32(st + st::BehaviourStep, (uint32_t)gk_add32(k, 1));
            gm_wr32(timer, (uint32_t)gk_fpi4(c.cpu, (double)gk_lit_r4(LIT_CHAIN_MARGIN) + gm_rdf(sn_object_time(c, i))));
        }
        sn_first_particles(c, gk_add32(gm_rdi32(timer), -FIRST_WAIT_OFFSET));
        sn_particle(c, (float)CENTRE_X, (float)CENTRE_Y, 0, 0, 1.0f, 1.0f, 1.0f, 0, 0,
                    gk_add32(gm_rdi32(timer), -CHAIN_TIME), 2, 2.0f);
    }
    // 3.
    if (gk_is_true16(me + me::DrawThisFrame)) ripple(c);
    // 4. The schedule runs on every frame, drawn or not.
    const float t = gk_lit_r4(LIT_SN_THRESHOLD);
    for (gk_for l(st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t o = sn_object(i);
        if (!o) break;
        if (!gk_eq(sn_count_down(sn_object_time(c, i)), t) || !sn_is_target(o)) continue;
        if (!sn_damage(o)) continue;
        const int32_t score = gm_rdi32(o + OR::ScoreValue);
        sn_score_and_remove(c, i, o);
        sn_explosion_sound(c, score > CHAIN_SMALL_SCORE ? 2 : 1, true);
    }
    // 5.
    if (gm_rdi32(timer) == 1) sn_screen_reset(c);
    // 6.
    return SN_TAIL_SCENE;
}

}  // namespace spc
