// The water layer of a stage partly or wholly under water. The surface lies
// at W = 550 - FieldOffsetY and the water reaches down to y 550, the bottom
// of the play field. Below the surface the bands of the frame sway sideways
// by a sine of their height and the stage clock; translucent quads tint the
// surface band and the water body; everything under the surface gives off
// bubbles now and then, everything crossing it throws up splashes (a ship
// skimming it with a looping sound), and every third frame drifting specks
// in the stage colour are scattered through the water.
#include "game/specials/layers_internal.h"
#include <SDL.h>
#include "vbrt/variant.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_BAND_RANDOM = 0x401750u,  // Single S1: random part of a band's height; amplitude of an all-water field
    LIT_TILT = 0x4024B0u,         // Single K: surface tilt of the water quads
    LIT_BUBBLE_CHANCE = 0x404508u,  // Single P: a bubble when Rnd < P
    LIT_BUBBLE_BASE = 0x40171Cu,    // Single B0: base bubble size; lower edge of the Force device's band
    LIT_BUBBLE_RANGE = 0x4023C8u,   // Single B1: random part of the bubble size; y offset of a bubble
    LIT_SPLASH_DIV = 0x401738u,     // Single Q: divisor of a ship's splash speeds and a beam bubble's y
    LIT_SHIP_SPEED = 0x403860u,     // Double D2: offset of a ship's splash speeds
    LIT_SPLASH_X = 0x4013C8u,       // Double D1: x offset of ship and object splashes
    LIT_SPEED = 0x4013F0u,          // Double D3: offset of the other splash speeds
    LIT_SPREAD_X = 0x4013C0u,       // Single E1: x spread of Pyrocore splashes; x offset of beam splashes
    LIT_FORCE_TOP = 0x402688u,      // Single F1: upper edge of the Force device's band
    LIT_FORCE_SPREAD = 0x401848u,   // Single F2: x spread of the Force device's splashes
    LIT_OBJECT_BUBBLE = 0x401870u,  // Double D4: x of an object's bubble from its right edge
    LIT_BEAM_SPREAD = 0x403940u,    // Single G1: x spread of beam bubbles and splashes
    LIT_SPECK_SPEED = 0x4016D0u,    // Single H: centre of the specks' sideways speed
    LIT_SPECK_X = 0x4044F8u,        // Double D5: x range of the specks
    LIT_SPECK_Y = 0x404500u,        // Double D6: y offset of the specks
};

enum : int32_t {
    FIELD_BOTTOM = 550,
    FIELD_WIDTH = 800,
    QUAD_SPLIT = 400,
    RIPPLE_FROM = 100,    // the ripple runs above this water height
    HEIGHT_MAX = 100000,  // about 10,000 ripple bands and 5,000 specks a frame
    BAND_MIN = 10,
    LAST_BAND = 535,      // a band starting here or lower runs to the bottom
    DEPTH_STEP = 50,
    SURFACE_BAND = 7,
    SHIP_SPLASH_Y = 542, LOW_SPLASH_Y = 534,   // splash heights above the offset
    SIZE_SMALL = 16, SIZE_LARGE = 32, SIZE_SPECK = 4,
    LIFE_SHIP = 40, LIFE_PYROCORE = 10, LIFE_FORCE = 3, LIFE_OBJECT = 20, LIFE_BEAM = 10, LIFE_SPECK = 50,
    PYRO_TOP = 8, PYRO_BOTTOM = 24,   // a Pyrocore particle's surface band from PosY
    OBJECT_SPLASH_WIDTH = 65,         // one object splash per 65 pixels of width, plus one
    SPECK_EVERY = 3, SPECK_SPACING = 20, SPECK_BOTTOM_GAP = 50,
    PYRO_SLOTS_LAST = 3,
    PLAY_LOOPING = 1,
    PARTICLE_KIND = 1,
};
const float SURFACE_ALPHA = 0.0f, WATER_ALPHA = 0.4f;

// Frame cells.
enum : uint32_t {
    F_TRIG = 0,      // Single: sine or cosine
    F_BB = 4,        // BackBuffer held as the source of a band copy
    F_RESULT = 8,    // Long: result of BltFast
    F_ALPHA0 = 12,   // Single 0.0
    F_ALPHA4 = 16,   // Single 0.4
    F_FALSE = 20,    // Integer False
    F_SIZE = 24,     // Long: bubble size
    F_DX = 28,       // Singles: a particle's speeds and colour
    F_DY = 32,
    F_WHITE = 36,    // Single 1.0
    F_ZERO_L = 40,   // Long 0
    F_LIFE = 44,     // Long
    F_KIND = 48,     // Long 1
    F_ZERO_F = 52,   // Single 0
    F_FLAGS = 56,    // Long: play flags
    F_MISSING = 60,  // Variant: missing argument
    F_VOLUME = 76,   // Variant referring to SoundVolume
    F_BYTES = 92,
};

struct water {
    guest_cpu* cpu;
    uint32_t me, st, fr, missing;
    int32_t fo;       // the water height, at most HEIGHT_MAX
    int32_t w;        // the water line
    uint32_t at(uint32_t off) const { return fr + off; }
    double rnd() const { return layer_rnd(cpu, missing); }
};

double trig(const water& c, uint32_t slot, int32_t deg) {
    gm_wrf(c.at(F_TRIG), 0.0f);
    gk_form1(c.cpu, c.me, slot, {(uint32_t)deg, c.at(F_TRIG)});
    return gm_rdf(c.at(F_TRIG));
}

// ---- the ripple -----------------------------------------------------------------
void ripple(const water& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me, li = me + me::LoopI, lj = me + me::LoopJ;
    const uint32_t rc = me + me::SrcRect, shift = c.st + st::WaterRippleShift;
    const double s1 = gk_lit_r4(LIT_BAND_RANDOM);
    // 1.
    gm_wr32(li, (uint32_t)c.w);
    do {
        // 2.
        const int32_t top = gm_rdi32(li);
        if (top >= LAST_BAND) gm_wr32(lj, (uint32_t)(FIELD_BOTTOM - top));
        else gm_wr32(lj, (uint32_t)gk_add32(gk_fpi4(cpu, c.rnd() * s1), BAND_MIN));
        // 3.
        const double s = trig(c, f1::g_004E9DF0, gk_add32(gm_rdi32(li), 2 * gm_rdi32(me + me::StageClock)));
        // 4. One pixel right near the surface, none below, then further left with depth.
        double a;
        if (c.fo == FIELD_BOTTOM) a = s1;
        else a = (FIELD_BOTTOM - (gm_rdi32(li) + c.fo)) / DEPTH_STEP + 1;
        // 5.
        gm_wr32(shift, (uint32_t)gk_fpi4(cpu, s * a));
        // 6.
        const int32_t sh = gm_rdi32(shift);
        const int32_t y = gm_rdi32(li), bottom = gk_add32(y, gm_rdi32(lj));
        if (sh != 0) {
            gm_wr32(rc + rec::RectRecord::Left, (uint32_t)(sh > 0 ? 0 : -sh));
            gm_wr32(rc + rec::RectRecord::Top, (uint32_t)y);
            gm_wr32(rc + rec::RectRecord::Right, (uint32_t)(sh > 0 ? FIELD_WIDTH - sh : FIELD_WIDTH));
            gm_wr32(rc + rec::RectRecord::Bottom, (uint32_t)bottom);
            const uint32_t bb = gm_rd32(me + me::BackBuffer);
            gk_obj_set_addref(cpu, c.at(F_BB), bb);
            gk_method(cpu, bb, GK_DDSURFACE7_BLTFAST,
                      {(uint32_t)(sh > 0 ? sh : 0), (uint32_t)y, gm_rd32(c.at(F_BB)), rc, GK_DDBLTFAST_WAIT,
                       c.at(F_RESULT)},
                      GK_IFACE_DDSURFACE7);
            gk_obj_free(cpu, c.at(F_BB));
        }
        // 7.
        gm_wr32(li, (uint32_t)gk_add32(gm_rdi32(li), gm_rdi32(lj)));
    } while (gm_rdi32(li) != FIELD_BOTTOM);
}

// ---- the water quads ------------------------------------------------------------
// One quad over SrcRect: the upper pair tilted with (c at the left, s at the
// right) or the reverse, the lower pair likewise or flat at the bottom; the
// colours written only when `upper`/`lower` name the stage colours.
struct quad_step {
    bool cos_left;        // the left corners follow the cosine
    bool lower_tilts;     // the lower corners tilt too (surface band)
    uint32_t upper_alpha, lower_alpha;   // 0: colours left as they are
    bool lower_b;         // the lower corners take stage colour B
};

void water_quad(const water& c, const quad_step& q, gk_site* site) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me, rc = me + me::SrcRect, col = c.st + st::WaterQuadColour;
    const int32_t t = 2 * gm_rdi32(me + me::StageClock);
    const double k = gk_lit_r4(LIT_TILT);
    const gk_ref quad = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadBackground), site);
    const uint32_t left_fn = q.cos_left ? f1::g_004E9D50 : f1::g_004E9DF0;
    const uint32_t right_fn = q.cos_left ? f1::g_004E9DF0 : f1::g_004E9D50;
    auto corner = [&](int v, uint32_t xfield, uint32_t yfield, uint32_t fn, bool tilt, bool colour) {
        quad.wrf(vx(v), (float)gm_rdi32(rc + xfield));
        const double y = gm_rdi32(rc + yfield);
        quad.wrf(vy(v), gk_r4(tilt ? y - k * trig(c, fn, t) : y));
        if (colour) quad.wr32(vc(v), gm_rd32(col));
    };
    typedef rec::RectRecord RR;
    if (q.upper_alpha)
        gm_wr32(col, layer_colour(cpu, gd::DataColorARed, gd::DataColorAGreen, gd::DataColorABlue, q.upper_alpha));
    corner(1, RR::Left, RR::Top, left_fn, true, q.upper_alpha != 0);
    corner(3, RR::Right, RR::Top, right_fn, true, q.upper_alpha != 0);
    if (q.lower_alpha) {
        if (q.lower_b)
            gm_wr32(col, layer_colour(cpu, gd::DataColorBRed, gd::DataColorBGreen, gd::DataColorBBlue, q.lower_alpha));
        else
            gm_wr32(col, layer_colour(cpu, gd::DataColorARed, gd::DataColorAGreen, gd::DataColorABlue, q.lower_alpha));
    }
    corner(0, RR::Left, RR::Bottom, left_fn, q.lower_tilts, q.lower_alpha != 0);
    corner(2, RR::Right, RR::Bottom, right_fn, q.lower_tilts, q.lower_alpha != 0);
    gm_wr16(c.at(F_FALSE), GK_FALSE);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadBackground), c.at(F_FALSE)});
}

void set_rect(uint32_t rc, int32_t l, int32_t t, int32_t r, int32_t b) {
    gm_wr32(rc + rec::RectRecord::Left, (uint32_t)l);
    gm_wr32(rc + rec::RectRecord::Top, (uint32_t)t);
    gm_wr32(rc + rec::RectRecord::Right, (uint32_t)r);
    gm_wr32(rc + rec::RectRecord::Bottom, (uint32_t)b);
}

void water_quads(const water& c) {
    static gk_site site = {"g_00533390 SpriteDefs", 0};
    const uint32_t rc = c.me + me::SrcRect;
    gm_wrf(c.at(F_ALPHA0), SURFACE_ALPHA);
    gm_wrf(c.at(F_ALPHA4), WATER_ALPHA);
    // 1. The surface band, fading in from transparent.
    set_rect(rc, 0, c.w - SURFACE_BAND, QUAD_SPLIT, c.w);
    water_quad(c, {true, true, c.at(F_ALPHA0), c.at(F_ALPHA4), false}, &site);
    // 2.
    gm_wr32(rc + rec::RectRecord::Left, (uint32_t)QUAD_SPLIT);
    gm_wr32(rc + rec::RectRecord::Right, (uint32_t)FIELD_WIDTH);
    water_quad(c, {false, true, 0, 0, false}, &site);
    // 3. The water body, stage colour A at the surface to B at the bottom.
    set_rect(rc, 0, c.w, QUAD_SPLIT, FIELD_BOTTOM);
    water_quad(c, {true, false, c.at(F_ALPHA4), c.at(F_ALPHA4), true}, &site);
    // 4.
    gm_wr32(rc + rec::RectRecord::Left, (uint32_t)QUAD_SPLIT);
    gm_wr32(rc + rec::RectRecord::Right, (uint32_t)FIELD_WIDTH);
    water_quad(c, {false, false, 0, 0, true}, &site);
}

// ---- contacts -------------------------------------------------------------------
void bubble(const water& c, double x, double y) {
    const double b0 = gk_lit_r4(LIT_BUBBLE_BASE), b1 = gk_lit_r4(LIT_BUBBLE_RANGE);
    gm_wr32(c.at(F_SIZE), (uint32_t)gk_fpi4(c.cpu, b0 + b1 * c.rnd()));
    gk_form1(c.cpu, c.me, f1::g_0050F670, {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), c.at(F_SIZE)});
}
bool bubble_chance(const water& c) { return gk_lt(c.rnd(), gk_lit_r4(LIT_BUBBLE_CHANCE)); }

// One white particle; its speeds are computed by the caller from r2 and r3.
void splash(const water& c, double x, int32_t y, double dx, double dy, int32_t size, int32_t life) {
    gm_wrf(c.at(F_DX), gk_r4(dx));
    gm_wrf(c.at(F_DY), gk_r4(dy));
    gm_wrf(c.at(F_WHITE), 1.0f);
    gm_wr32(c.at(F_ZERO_L), 0);
    gm_wr32(c.at(F_LIFE), (uint32_t)life);
    gm_wr32(c.at(F_KIND), (uint32_t)PARTICLE_KIND);
    gm_wrf(c.at(F_ZERO_F), 0.0f);
    gk_form1(c.cpu, c.me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(x)), gk_r4_arg((float)y), c.at(F_DX), c.at(F_DY), c.at(F_WHITE), c.at(F_WHITE),
              c.at(F_WHITE), (uint32_t)size, c.at(F_ZERO_L), c.at(F_LIFE), c.at(F_KIND), c.at(F_ZERO_F)});
}
// A splash whose three Rnd values are drawn right before it: x = base +
// r1 * spread - xoff, the speeds r - off, or r / Q - off for a ship.
void splash_r(const water& c, double base, double spread, double xoff, int32_t y, bool by_q, double off,
              int32_t size, int32_t life) {
    const double r1 = c.rnd(), r2 = c.rnd(), r3 = c.rnd();
    const double q = gk_lit_r4(LIT_SPLASH_DIV);
    const double dx = by_q ? r2 / q - off : r2 - off, dy = by_q ? r3 / q - off : r3 - off;
    splash(c, base + r1 * spread - xoff, y, dx, dy, size, life);
}

void splash_sound(const water& c, bool start) {
    if (!gk_is_true16(gd::SoundEnabled)) return;
    if (start) {
        gm_wr32(c.at(F_FLAGS), (uint32_t)PLAY_LOOPING);
        gm_wr16(c.at(F_VOLUME), VT_I4 | VT_BYREF);
        gm_wr32(c.at(F_VOLUME) + 8, gd::SoundVolume);
        gk_form1(c.cpu, c.me, f1::g_004EEAA0,
                 {c.me + me::SndWaterSplash, c.at(F_FLAGS), c.missing, c.at(F_VOLUME), c.missing, c.missing});
    } else {
        gk_form1(c.cpu, c.me, f1::g_004EEF50, {c.me + me::SndWaterSplash});
    }
}

void contacts(const water& c) {
    const uint32_t me = c.me, on = c.st + st::WaterSplashSoundOn;
    const double w = c.w, b1 = gk_lit_r4(LIT_BUBBLE_RANGE), q = gk_lit_r4(LIT_SPLASH_DIV);
    const double d1 = gk_lit_r8(LIT_SPLASH_X), d3 = gk_lit_r8(LIT_SPEED);
    const int32_t players = gm_rdi32(gd::LastPlayerIndex);
    typedef rec::PlayerRecord PR;
    typedef rec::PlayerWeaponRecord WR;
    if (c.fo == FIELD_BOTTOM) {
        // 1. All water: the ships only bubble.
        for (gk_for li(me + me::LoopI, 0, players); li.test(); li.next()) {
            const uint32_t p = gk_fixed_elem(me + me::Players, li.i()), wr = gk_fixed_elem(me + me::PlayerWeapons, li.i());
            if (!p || !wr) continue;
            if (bubble_chance(c)) {
                const double r = c.rnd();
                bubble(c, gm_rdf(p + PR::ShipX) + r * gm_rdi32(wr + WR::HitBoxRight), gm_rdf(p + PR::ShipY) + b1);
            }
        }
    } else {
        // 2. The ships; the last one decides whether the splash loop runs.
        for (gk_for li(me + me::LoopI, 0, players); li.test(); li.next()) {
            const uint32_t p = gk_fixed_elem(me + me::Players, li.i()), wr = gk_fixed_elem(me + me::PlayerWeapons, li.i());
            if (!p || !wr) continue;
            const double sx = gm_rdf(p + PR::ShipX), sy = gm_rdf(p + PR::ShipY);
            if (gk_lt(w, sy + gm_rdi32(wr + WR::HitBoxBottom))) {
                if (bubble_chance(c)) {
                    const double r = c.rnd();
                    bubble(c, sx + r * gm_rdi32(wr + WR::HitBoxRight), sy + b1);
                }
                if (gk_gt(w, sy + gm_rdi32(wr + WR::HitBoxTop))) {
                    splash_r(c, sx, gm_rdi32(wr + WR::HitBoxRight), d1, SHIP_SPLASH_Y - c.fo, true,
                             gk_lit_r8(LIT_SHIP_SPEED), SIZE_SMALL, LIFE_SHIP);
                    if (!gk_is_true16(on)) splash_sound(c, true);
                    gm_wr16(on, GK_TRUE);
                } else {
                    if (gk_is_true16(on)) splash_sound(c, false);
                    gm_wr16(on, GK_FALSE);
                }
            } else {
                if (gk_is_true16(on)) splash_sound(c, false);
                gm_wr16(on, GK_FALSE);
            }
        }
        // 3. The Pyrocore particles, while a Pyrocore ship can have them.
        const uint32_t w0 = gk_fixed_elem(me + me::PlayerWeapons, 0);
        if (players == 1 || (w0 && gm_rdi32(w0 + WR::ShipKind) == 0)) {
            typedef rec::PyrocoreParticleRecord PP;
            for (gk_for li(me + me::LoopI, 0, PYRO_SLOTS_LAST); li.test(); li.next()) {
                const uint32_t pp = gk_fixed_elem(me + me::PyrocoreParticles, li.i());
                if (!pp || gm_rd16(pp + PP::Present) == 0) continue;
                const int32_t py = gm_rdi32(pp + PP::Y);
                if (gk_lt((double)py + PYRO_TOP, w) && gk_gt((double)py + PYRO_BOTTOM, w))
                    splash_r(c, gm_rdi32(pp + PP::X), gk_lit_r4(LIT_SPREAD_X), 0, SHIP_SPLASH_Y - c.fo, false, d3,
                             SIZE_SMALL, LIFE_PYROCORE);
            }
        }
        // 4. The Force device.
        const uint32_t fd = me + me::ForceDevice;
        if (gm_rd16(fd + rec::ForceDevice::Active) != 0) {
            const double fy = gm_rdf(fd + rec::ForceDevice::Y);
            if (gk_lt(fy + gk_lit_r4(LIT_BUBBLE_BASE), w) && gk_lt(w, fy + gk_lit_r4(LIT_FORCE_TOP)))
                splash_r(c, gm_rdf(fd + rec::ForceDevice::X), gk_lit_r4(LIT_FORCE_SPREAD), 0, LOW_SPLASH_Y - c.fo, false,
                         d3, SIZE_LARGE, LIFE_FORCE);
        }
        // 5. The objects, except the solid ones.
        typedef rec::ObjectRecord OR;
        for (gk_for li(me + me::LoopI, 0, gm_rdi32(gd::ObjectHighestUsed)); li.test(); li.next()) {
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, li.i());
            if (!o || gm_rdi32(o + OR::Solid) != 0 || gm_rd16(o + OR::InUse) == 0) continue;
            const double oy = gm_rdf(o + OR::Y);
            if (!gk_lt(w, oy + gm_rdi32(o + OR::HitHeight))) continue;
            if (bubble_chance(c))
                bubble(c, (double)gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) - gk_lit_r8(LIT_OBJECT_BUBBLE),
                       oy + b1);
            if (gk_gt(w, oy)) {
                const int32_t width = gm_rdi32(o + OR::HitWidth);
                for (gk_for lj(me + me::LoopJ, 0, width / OBJECT_SPLASH_WIDTH); lj.test(); lj.next())
                    splash_r(c, gm_rdf(o + OR::X), width, d1, LOW_SPLASH_Y - c.fo, false, d3, SIZE_LARGE, LIFE_OBJECT);
            }
        }
        // 6. Charge beams of kind 0 in flight.
        typedef rec::BeamStateRecord BR;
        const double g1 = gk_lit_r4(LIT_BEAM_SPREAD);
        for (gk_for li(me + me::LoopI, 0, players); li.test(); li.next()) {
            const uint32_t b = gk_fixed_elem(me + me::BeamStates, li.i());
            if (!b || gm_rd16(b + BR::InFlight) == 0 || gm_rdi16(b + BR::BeamKind) != 0) continue;
            const double size = gm_rdf(b + BR::Size);
            if (!gk_lt(w, (double)gm_rdf(b + BR::OriginY) + size)) continue;
            for (gk_for lj(me + me::LoopJ, 0, 1); lj.test(); lj.next()) {
                const double r1 = c.rnd(), r2 = c.rnd();
                bubble(c, gm_rdf(b + BR::HeadX) + g1 * r1, gm_rdf(b + BR::HeadY) + size * r2 / q);
            }
            if (gk_gt(w, gm_rdf(b + BR::HeadY)))
                for (gk_for lj(me + me::LoopJ, 0, 1); lj.test(); lj.next())
                    splash_r(c, gm_rdf(b + BR::HeadX), g1, gk_lit_r4(LIT_SPREAD_X), LOW_SPLASH_Y - c.fo, false, d3,
                             SIZE_LARGE, LIFE_BEAM);
        }
    }
    // 7. Specks in the stage colour every third frame.
    if (gm_rdi32(me + me::StageClock) % SPECK_EVERY != 0) return;
    const uint32_t rc = me + me::SrcRect;
    for (gk_for li(me + me::LoopI, 0, c.fo / SPECK_SPACING); li.test(); li.next()) {
        const double r1 = c.rnd(), r2 = c.rnd(), r3 = c.rnd(), r4 = c.rnd();
        const int32_t top = gm_rdi32(rc + rec::RectRecord::Top), bottom = gm_rdi32(rc + rec::RectRecord::Bottom);
        gm_wrf(c.at(F_DX), gk_r4(r3 + r3 - gk_lit_r4(LIT_SPECK_SPEED)));
        gm_wrf(c.at(F_DY), gk_r4(-r4));
        gm_wr32(c.at(F_ZERO_L), 0);
        gm_wr32(c.at(F_LIFE), (uint32_t)LIFE_SPECK);
        gm_wr32(c.at(F_KIND), (uint32_t)PARTICLE_KIND);
        gm_wrf(c.at(F_ZERO_F), 0.0f);
        const double x = r1 * gk_lit_r8(LIT_SPECK_X);
        const double y = top + r2 * ((double)bottom - top - SPECK_BOTTOM_GAP) + gk_lit_r8(LIT_SPECK_Y);
        gk_form1(c.cpu, me, f1::g_004EA7E0,
                 {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), c.at(F_DX), c.at(F_DY), gd::DataColorARed,
                  gd::DataColorAGreen, gd::DataColorABlue, (uint32_t)SIZE_SPECK, c.at(F_ZERO_L), c.at(F_LIFE),
                  c.at(F_KIND), c.at(F_ZERO_F)});
    }
}

}  // namespace

void g_00533390(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    // 1. No water, or a skipped frame.
    int32_t fo = gm_rdi32(me + me::FieldOffsetY);
    if (fo <= 0 || !gk_is_true16(me + me::DrawThisFrame)) {
        f.ret(1, 0);
        return;
    }
    // The height comes from the stage data, the command line or a restart
    // save. Heights above the field are the game's too (the water line above
    // the screen, more ripple bands and specks). Only a height past
    // HEIGHT_MAX is read as a field wholly under water: a damaged value runs
    // up to 2^31, whose bands and specks would take minutes every frame.
    if (fo > HEIGHT_MAX) {
        static gk_site s_height = {"g_00533390 FieldOffsetY", 0};
        if (gk_site_once(&s_height))
            SDL_Log("jogo: g_00533390: altura da água %d acima de %d, lida como %d", fo, (int)HEIGHT_MAX,
                    (int)FIELD_BOTTOM);
        fo = FIELD_BOTTOM;
    }
    water c{cpu, me, gk_form1_statics(me), f.base, f.at(F_MISSING), fo, FIELD_BOTTOM - fo};
    var_set_error(c.missing, VAR_MISSING);
    // 2.
    if (fo > RIPPLE_FROM) ripple(c);
    // 3.
    if (gm_rdi32(me + me::StageBackgroundKind) == 0) {
        f.ret(1, 0);
        return;
    }
    // 4.
    water_quads(c);
    // 5.
    gm_wr32(me + me::SrcRect + rec::RectRecord::Left, 0);
    contacts(c);
    f.ret(1, 0);
}
