// The in-game status display: the extra-life rule, the panel with the shared
// lives and the extra-life flash, per player the rolling score and the five
// gauges and the device indicator, then the message line and the chain
// display of player 0.
#include <SDL.h>
#include <algorithm>
#include "game/ships/ships_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace shp;

namespace {
// Keeps score-based lives, rolling scores and the chain state up to date on every call of
// g_00510E10, and draws only when DrawThisFrame is set. The helpers get the guest addresses
// through a small hud value and keep their working values in shared guest cells: SrcRect for the
// rectangle being cut, HudX and HudY for the position, LoopI, LoopJ and LoopK for counters.
// HudPlayer is scratch for the life award and the panel, then the counter of the player loop, so
// code called inside that loop must not write it. The award runs before the panel, so a new flash
// starts in the same call.
typedef rec::SpriteDefRecord SD;
typedef rec::PyrocoreParticleRecord PP;
typedef rec::ForceDevice FD;

enum : uint32_t {
    // These are addresses of constants, not the values: the D_ ones are read as doubles with
    // gk_lit_r8, the S_ ones as singles with gk_lit_r4.
    D_FLASH_A = 0x4013F0u, D_FLASH_DIV = 0x402668u, D_TRAIL_DIV = 0x401870u,
    S_NO_CHARGE = 0x401400u, S_BASE_SPEED = 0x4024B4u,
    // Places of the Pyrocore slots in the two tables
    SLOT1_A = 0x51211Eu, SLOT1_B = 0x51213Au, SLOT1_C = 0x51214Cu, SLOT1_D = 0x512168u,
    SLOT2_A = 0x5128F2u, SLOT2_B = 0x51290Au, SLOT2_C = 0x512918u, SLOT2_D = 0x512930u,
    // In the BltFast flags 0x10 waits for the blitter and 0x01 applies the source colour key, so
    // KEYED leaves the key colour transparent and the PLAIN forms copy every pixel.
    BLTFAST_KEYED = 0x11u, BLTFAST_PLAIN_WAIT = 0x10u, BLTFAST_PLAIN = 0u, BLT_FLAGS = 0x8000000u,
    WHERE = 0x00510E10u,
};
enum : int32_t {
    POINTS_PER_UNIT = 100000, FLASH_FRAMES = 50, FLASH_HALF = 25, FLASH_SHRINK = 26, LIVES_SHOWN_MAX = 9,
    FULL_CHARGE = 165, SPEED_DIV = 6, WEAPON_DIV_BASE = 4, DIGIT_STEP = 8, DIGIT_WIDTH_STEP = 4,
    PYRO_SLOTS_LAST = 3, SLOT_ICONS_EMPTY = 3, ICON_STEP = 16,
    FORCE_FRAMES = 8, FORCE_TRAIL = 4, KIND_PYROCORE = 0, KIND_FORCE = 1,
    CHAIN_POP = 10, CHAIN_HOLD = 100,
};
// Positions of a player's elements: one player, two players player 0, player 1.
struct pos { int32_t x, y; };
// The tables are indexed by layout, which is 0 for one player and 1 + p for two, so player 1 reads
// entry 2 and p may only be 0 or 1.
const pos kScore[3] = {{743, 578}, {740, 565}, {740, 581}};
const pos kShield[3] = {{152, 556}, {158, 548}, {158, 575}};
const pos kBeam[3] = {{170, 578}, {172, 560}, {172, 586}};
const pos kSpeed[3] = {{623, 565}, {626, 565}, {626, 581}};
const pos kWeapon[3] = {{587, 566}, {582, 566}, {594, 583}};
const pos kPickup[3] = {{647, 569}, {659, 566}, {659, 583}};

// src() is the address of a single rectangle that the helpers share. Whatever src_of or set_rect
// put there lasts only until the next of them runs, so it must be used before that.
struct hud {
    guest_cpu* cpu;
    uint32_t me, sb;
    uint32_t src() const { return me + me::SrcRect; }
};

// Gives 0 for an index without a record; callers test for it before they read a field.
uint32_t sprite_def(uint32_t index) {
    static gk_site s = {"g_00510E10 SpriteDefs", 0};
    return gk_elem_checked(gk_dyn(gd::SpriteDefs), (int32_t)index, &s);
}
// The cell of element i of a fixed array of sprite indices (0 when outside).
uint32_t cell(uint32_t me, uint32_t field, int32_t i, gk_site* s) {
    return gk_elem_checked(gk_fixed_sa(me + field), i, s);
}
bool one_player() { return gm_rdi32(gd::LastPlayerIndex) == 0; }
bool blend_compat() { return gm_rdi16(gd::BlendCompatMode) != 0; }

// The site lets the message through once, so a gauge that stays undrawable does not log on every
// frame. Both players share the site, so only the first one met is named.
void once(gk_site* site, const char* what, int32_t p) {
    if (!gk_site_once(site)) return;
    SDL_Log("jogo: g_00510E10: %s do jogador %d (não desenhado)", what, p);
}

// BltFast of the sprite's surface with the rectangle at (x, y) of the back buffer.
void bltfast(const hud& h, int32_t x, int32_t y, uint32_t sprite, uint32_t rect, uint32_t flags) {
    // BltFast does not scale: the size of the rectangle is also the size on the screen, which is
    // why a gauge can be shortened by cutting its source rectangle.
    const uint32_t d = sprite_def(sprite);
    if (!d) return;
    gk_frame f(h.cpu, 4);
    gk_method(h.cpu, gm_rd32(h.me + me::BackBuffer), GK_DDSURFACE7_BLTFAST,
              {(uint32_t)x, (uint32_t)y, gm_rd32(d + SD::Surface), rect, flags, f.at(0)}, GK_IFACE_DDSURFACE7);
}
// The same with the sprite's own source rectangle.
void bltfast_whole(const hud& h, int32_t x, int32_t y, uint32_t sprite, uint32_t flags) {
    const uint32_t d = sprite_def(sprite);
    if (d) bltfast(h, x, y, sprite, d + SD::SrcRect, flags);
}
// SrcRect = the sprite's source rectangle (false when the sprite is not there).
bool src_of(const hud& h, uint32_t sprite) {
    const uint32_t d = sprite_def(sprite);
    if (!d) return false;
    // The rectangle is copied because the gauges then move its edges. Cutting it inside the
    // sprite's record would leave the sprite shortened for later draws.
    gmem_move(h.src(), d + SD::SrcRect, 16, "g_00510E10");
    return true;
}
// The order is left, top, right, bottom; the gauges rely on it when they change +4 (top) or +8
// (right) and read +12 (bottom).
void set_rect(uint32_t at, int32_t l, int32_t t, int32_t r, int32_t b) {
    gm_wr32(at, (uint32_t)l);
    gm_wr32(at + 4, (uint32_t)t);
    gm_wr32(at + 8, (uint32_t)r);
    gm_wr32(at + 12, (uint32_t)b);
}
// sprite_cell is the address of a cell holding the sprite index, not the index. The flag is passed
// by address too, hence the temporary 16-bit cell.
void sprite_at(const hud& h, uint32_t sprite_cell, int32_t x, int32_t y, bool quad) {
    gk_frame f(h.cpu, 4);
    gm_wr16(f.at(0), quad ? GK_TRUE : GK_FALSE);
    gk_form1(h.cpu, h.me, f1::g_004D1190, {sprite_cell, (uint32_t)x, (uint32_t)y, f.at(0)});
}
// Takes the four edges instead of a corner, so the picture can be drawn larger or smaller than the
// sprite.
void stretch(const hud& h, uint32_t sprite_cell, float l, float t, float r, float b, bool quad) {
    gk_frame f(h.cpu, 4);
    gm_wr16(f.at(0), quad ? GK_TRUE : GK_FALSE);
    gk_form1(h.cpu, h.me, f1::g_004D13C0,
             {sprite_cell, gk_r4_arg(l), gk_r4_arg(t), gk_r4_arg(r), gk_r4_arg(b), f.at(0)});
}
// A glow quad placed at (x, y) and drawn additively.
void glow(const hud& h, uint32_t quad_cell, float x, float y) {
    gk_form1(h.cpu, h.me, f1::g_005060E0, {quad_cell, gk_r4_arg(x), gk_r4_arg(y)});
    quad_draw(h.cpu, h.me, gm_rd32(quad_cell), 1);
}

// ---- step 1: extra lives -------------------------------------------------------------
void extra_lives(const hud& h) {
    const uint32_t me = h.me, p0 = player(me, 0);
    // Each score is divided before the sum, so remainders are not pooled: 150000 and 150000 points
    // give 1 + 1 = 2, not 3.
    int32_t n = gm_rdi32(p0 + PR::Score) / POINTS_PER_UNIT;
    if (gm_rdi32(gd::LastPlayerIndex) == 1) n += gm_rdi32(player(me, 1) + PR::Score) / POINTS_PER_UNIT;
    gm_wr32(h.sb + st::HudPlayer, (uint32_t)n);
    gk_frame f(h.cpu, 96);  // +0 n, +16 comparison, +32 flash test, +48 And, +64 product, +80 Integer 2
    var_set_i4(f.at(0), gm_rdi32(h.sb + st::HudPlayer));
    gk_slot(h.cpu, lit::ExtraLifeCompareSlot, {f.at(16), me + me::SessionVariant, f.at(0)});
    // No life is given while a flash is still counting down. HudCounter falls only in panel, so
    // frames that are not drawn prolong this wait.
    var_set_bool(f.at(32), gm_rdi32(me + me::HudCounter) == 0);
    gk_slot(h.cpu, lit::ExtraLifeAndSlot, {f.at(48), f.at(32), f.at(16)});
    // The result is a 16-bit boolean, so the upper half of the returned register is masked off.
    const bool award = (gk_import(h.cpu, "__vbaBoolVarNull", {f.at(48)}) & 0xFFFFu) != 0;
    if (!award) return;
    gm_wr32(p0 + PR::Lives, (uint32_t)(gm_rdi32(p0 + PR::Lives) + 1));
    var_set_i2(f.at(80), 2);
    // The product is built in a temporary and then moved into SessionVariant, the value n is
    // compared with; a stored 4 becomes 8, so the awards get further apart.
    gk_slot(h.cpu, lit::ExtraLifeDoubleSlot, {f.at(64), f.at(80), me + me::SessionVariant});
    gk_import_cd(h.cpu, "__vbaVarMove", me + me::SessionVariant, f.at(64));
    gm_wr32(me + me::HudCounter, FLASH_FRAMES);
    if (gm_rdi16(gd::SoundEnabled) != 0) sound(h.cpu, me, me + me::SndExtraLife);
}

// ---- step 2: panel, lives and the flash -----------------------------------------------
void panel(const hud& h) {
    static gk_site s_lives = {"g_00510E10 LivesSprites", 0};
    static gk_site s_glow = {"g_00510E10 HudGlowQuads", 0};
    const uint32_t me = h.me, qb = me + me::QuadBackground;
    // One black quad is moved from place to place to clear the areas. This must come before the
    // panel sprite, which it would otherwise cover.
    quad_colour(h.cpu, me, qb, 0, 0, 0, 1.0f);
    quad_rect(h.cpu, me, qb, 0, 550, 800, 600);
    quad_draw(h.cpu, me, gm_rd32(qb), 0);
    quad_rect(h.cpu, me, qb, 0, 540, 84, 600);
    quad_draw(h.cpu, me, gm_rd32(qb), 0);
    if (!one_player()) {
        quad_rect(h.cpu, me, qb, 150, 545, 230, 600);
        quad_draw(h.cpu, me, gm_rd32(qb), 0);
    }
    bltfast_whole(h, 0, 525, gm_rd32(me + me::HudPanelSprite), BLTFAST_KEYED);
    // There are pictures up to 9 only; more lives are kept in the player's record but shown as 9.
    gm_wr32(me + me::LoopI, (uint32_t)std::min(gm_rdi32(player(me, 0) + PR::Lives), (int32_t)LIVES_SHOWN_MAX));
    // Lives below 0 (a damaged save) have no picture.
    const uint32_t lives = cell(me, me::LivesSprites, gm_rdi32(me + me::LoopI), &s_lives);
    if (lives) sprite_at(h, lives, 122, 555, false);
    // The glow has fixed coordinates that fit the one-player layout, so it is left out with two
    // players.
    if (!blend_compat() && one_player()) {
        const uint32_t g = cell(me, me::HudGlowQuads, 1, &s_glow);
        if (g) glow(h, g, 122.0f, 562.0f);
    }
    const int32_t c = gm_rdi32(me + me::HudCounter);
    if (c <= 0) return;
    // Growth of the flash: c = 50 gives s = 0 and c = 1 gives s = 50. The integer division makes
    // it grow by 2 on every second drawn frame.
    const int32_t s = 2 * (FLASH_HALF - c / 2);
    gm_wr32(h.sb + st::HudPlayer, (uint32_t)s);
    // Without a lives picture the size counts as 0, and the flash still spreads from the point
    // (122, 555).
    const uint32_t d = lives ? sprite_def(gm_rd32(lives)) : 0;
    const int32_t w = d ? gm_rdi16(d + SD::TexWidth) : 0, ht = d ? gm_rdi16(d + SD::TexHeight) : 0;
    const uint32_t qf = me + me::QuadFullScreen;
    quad_rect(h.cpu, me, qf, (float)(122 - 2 * s), (float)(555 - s), (float)(122 + w + 2 * s), (float)(555 + ht + s));
    quad_colour(h.cpu, me, qf, 1, 1, 1, (float)(c * gk_lit_r8(D_FLASH_A) / gk_lit_r8(D_FLASH_DIV)));
    quad_draw(h.cpu, me, gm_rd32(qf), 1);
    // In the first half a copy of the digit shrinks onto the real one. It overhangs by 4 * c - 100
    // pixels on each side: 100 at c = 50, 4 at c = 26. At 25 it would match the digit, so it stops
    // there.
    if (c >= FLASH_SHRINK && lives)
        stretch(h, lives, (float)(222 - 4 * c), (float)(655 - 4 * c), (float)(22 + w + 4 * c), (float)(455 + ht + 4 * c),
                false);
    gm_wr32(me + me::HudCounter, (uint32_t)(c - 1));
}

// ---- step 3: score and gauges -----------------------------------------------------------
void roll(uint32_t shown, int32_t score) {
    // Every step is smaller than the distance left, or equal to it at 1, so the shown score lands
    // exactly on the real one and never passes it. For a gain of 250 it takes three steps of 51,
    // eight of 11 and nine of 1, which is 20 calls.
    const int32_t v = gm_rdi32(shown), d = score - v;
    int32_t step = 0;
    if (d > 10000) step = 5111;
    else if (d > 1000) step = 511;
    else if (d > 100) step = 51;
    else if (d > 11) step = 11;
    else if (d > 0) step = 1;
    else if (d < -10000) step = -9999;
    else if (d < -1000) step = -999;
    else if (d < -100) step = -99;
    else if (d < -11) step = -9;
    else if (d < 0) step = -1;
    gm_wr32(shown, (uint32_t)(v + step));
}

// Sets the position that hx and hy read. force_indicator reuses the same cells for a sprite index
// and a frame number, so each element has to call this before drawing.
void at(const hud& h, const pos& p) {
    gm_wr32(h.sb + st::HudX, (uint32_t)p.x);
    gm_wr32(h.sb + st::HudY, (uint32_t)p.y);
}
int32_t hx(const hud& h) { return gm_rdi32(h.sb + st::HudX); }
int32_t hy(const hud& h) { return gm_rdi32(h.sb + st::HudY); }

void score_digits(const hud& h, int32_t shown) {
    static gk_site s_digit = {"g_00510E10 DigitQuads", 0};
    const uint32_t me = h.me;
    const uint32_t text = gk_int_text(shown);
    // Half the width of the text, at 8 pixels a digit. Digits are then placed from the right,
    // which keeps the number centred whatever its length: five digits at x = 743 start at 763,
    // 755, 747, 739 and 731.
    gm_wr32(me + me::LoopI, (uint32_t)(DIGIT_WIDTH_STEP * (int32_t)bstr_len(text)));
    bstr_free(text);
    gm_wr32(me + me::LoopK, 0);
    gm_wr32(me + me::LoopJ, (uint32_t)shown);
    // The test is at the end so that a score of 0 still draws one digit.
    do {
        // A negative score (a damaged save) has no digit pictures.
        const uint32_t dc = cell(me, me::DigitQuads, gm_rdi32(me + me::LoopJ) % 10, &s_digit);
        if (dc) sprite_at(h, dc, hx(h) + gm_rdi32(me + me::LoopI) - gm_rdi32(me + me::LoopK), hy(h), false);
        gm_wr32(me + me::LoopK, (uint32_t)(gm_rdi32(me + me::LoopK) + DIGIT_STEP));
        gm_wr32(me + me::LoopJ, (uint32_t)(gm_rdi32(me + me::LoopJ) / 10));
    } while (gm_rdi32(me + me::LoopJ) > 0);
}

// The bars share one pattern: src_of loads the full rectangle, one edge is moved in proportion to
// the value, and the cut piece is drawn. Backgrounds and icons that need the full rectangle must
// be drawn before the cut.
void gauges(const hud& h, int32_t p, int layout) {
    static gk_site s_bar = {"g_00510E10 BeamBarSprites", 0};
    static gk_site s_mode = {"g_00510E10 BeamModeSprites", 0};
    static gk_site s_glow = {"g_00510E10 HudGlowQuads", 0};
    static gk_site s_pick = {"g_00510E10 PickupLevelSprites", 0};
    static gk_site log_shield = {"g_00510E10 MaxShield", 0}, log_weapon = {"g_00510E10 WeaponLevel", 0};
    const uint32_t me = h.me, s = player(me, p), b = beam(me, p), src = h.src();
    const bool alt = gm_rdi16(me + me::BeamAlternationOption) != 0;

    // Shield
    at(h, kShield[layout]);
    if (src_of(h, gm_rd32(me + me::ShieldBarSprite))) {
        if (!alt) bltfast(h, hx(h), hy(h), gm_rd32(me + me::ShieldBarBackSprite), src, BLTFAST_KEYED);
        // The divisor is tested after the conversion to an integer, because a small fraction can
        // also become 0 there.
        const int32_t div = gk_fpi4(h.cpu, gm_rdf(s + PR::MaxShield));
        if (div == 0) {
            once(&log_shield, "MaxShield 0 no escudo", p);
        } else {
            // Moves the right edge: with an edge of 100, Shield 30 and MaxShield 120 it becomes
            // 3000 / 120 = 25. The edge stands for the width, so the sprite's rectangle has to
            // start at left 0.
            const int32_t full = gk_fpi4(h.cpu, (double)gm_rdi32(src + 8) * gm_rdf(s + PR::Shield));
            gm_wr32(src + 8, (uint32_t)gk_idiv(h.cpu, full, div, WHERE));
            bltfast(h, hx(h), hy(h), gm_rd32(me + me::ShieldBarSprite), src, BLTFAST_KEYED);
        }
    }
    // Beam charge, kind icon and the glows
    at(h, kBeam[layout]);
    const uint32_t bar = cell(me, me::BeamBarSprites, gm_rdi16(b + BS::BeamKind), &s_bar);
    if (bar && src_of(h, gm_rd32(bar))) {
        if (!alt) {
            const uint32_t mode = cell(me, me::BeamModeSprites, gm_rdi32(b + BS::RequestedKind), &s_mode);
            // The icon is drawn with the bar's rectangle, still uncut here, so it shows an area of
            // the bar's size.
            if (mode) bltfast(h, hx(h), hy(h), gm_rd32(mode), src, BLTFAST_KEYED);
        }
        const float charge = gm_rdf(b + BS::Charge);
        if (gk_gt(charge, gk_lit_r4(S_NO_CHARGE))) {
            // Charge 165 fills the bar. With a right edge of 110, a charge of 82.5 gives 9075 /
            // 165 = 55, half of it.
            gm_wr32(src + 8, (uint32_t)(gk_fpi4(h.cpu, (double)charge * gm_rdi32(src + 8)) / FULL_CHARGE));
            bltfast(h, hx(h), hy(h), gm_rd32(bar), src, BLTFAST_KEYED);
        }
    }
    if (!blend_compat() && one_player()) {
        const uint32_t g = cell(me, me::HudGlowQuads, 0, &s_glow);
        if (g) {
            glow(h, g, 175.0f, 559.0f);
            glow(h, g, 195.0f, 582.0f);
        }
    }
    // Speed: filled upwards from the bottom edge
    at(h, kSpeed[layout]);
    if (src_of(h, gm_rd32(me + me::SpeedBarSprite))) {
        const int32_t bottom = gm_rdi32(src + 12);
        // Speed counts from the base speed, and 6 above it fills the bar. With bottom 30 and a
        // speed 2 above the base, t = 30 - 60 / 6 = 20, so only the lowest 10 rows are drawn.
        const int32_t t =
            bottom - gk_fpi4(h.cpu, bottom * ((double)gm_rdf(s + PR::ShipSpeed) - gk_lit_r4(S_BASE_SPEED))) / SPEED_DIV;
        gm_wr32(src + 4, (uint32_t)t);
        // The destination moves down by the same t as the source's top, which keeps the bottom of
        // the bar in place.
        bltfast(h, hx(h), hy(h) + t, gm_rd32(me + me::SpeedBarSprite), src, BLTFAST_KEYED);
    }
    // Weapon level
    at(h, kWeapon[layout]);
    const int32_t wl = gm_rdi32(s + PR::WeaponLevel);
    if (wl >= 2 && src_of(h, gm_rd32(me + me::WeaponBarSprite))) {
        // Level 2 divides by 2 and shows half the bar, level 3 divides by 1 and shows all of it.
        // Level 4 would divide by 0, so it is only logged.
        const int32_t div = WEAPON_DIV_BASE - wl;
        if (div == 0) {
            once(&log_weapon, "nível de arma 4 no medidor", p);
        } else {
            gm_wr32(src + 8, (uint32_t)gk_idiv(h.cpu, gm_rdi32(src + 8), div, WHERE));
            bltfast(h, hx(h), hy(h), gm_rd32(me + me::WeaponBarSprite), src, BLTFAST_KEYED);
        }
    }
    // Pickup level
    at(h, kPickup[layout]);
    const int32_t pl = gm_rdi32(s + PR::ExtraWeapon);
    if (pl > 0) {
        // Level 1 uses the first sprite, index 0; level 0 draws nothing.
        const uint32_t pc = cell(me, me::PickupLevelSprites, pl - 1, &s_pick);
        if (pc) bltfast_whole(h, hx(h), hy(h), gm_rd32(pc), BLTFAST_KEYED);
    }
}

// ---- device indicators --------------------------------------------------------------------
void pyrocore_slots(const hud& h, int32_t p, bool two) {
    static gk_site s_frame = {"g_00510E10 SlotFrameSprites", 0};
    static gk_site s_type = {"g_00510E10 ParticleTypeSprites", 0};
    const uint32_t me = h.me;
    // The base is used only with two players, and device must have set it for this player before
    // the call.
    const int32_t bx = gm_rdi32(h.sb + st::HudSlotBaseX), by = gm_rdi32(h.sb + st::HudSlotBaseY);
    for (gk_for l(me + me::LoopI, 0, PYRO_SLOTS_LAST); l.test(); l.next()) {
        // The jump table yields a code address for each slot, and the switch turns the known
        // addresses into positions. One-player positions are absolute, two-player ones are offsets
        // from the base.
        const uint32_t target = gk_lit_jump(two ? lit::PyrocoreSlotsTwoPlayers : lit::PyrocoreSlotsOnePlayer, (uint32_t)l.i());
        switch (target) {
        case SLOT1_A: at(h, {385, 559}); break;
        case SLOT1_B: at(h, {385, 577}); break;
        case SLOT1_C: at(h, {460, 559}); break;
        case SLOT1_D: at(h, {460, 577}); break;
        case SLOT2_A: at(h, {12, 1}); break;
        case SLOT2_B: at(h, {12, 10}); break;
        case SLOT2_C: at(h, {70, 1}); break;
        case SLOT2_D: at(h, {70, 10}); break;
        default: gk_call(h.cpu, target, {}); break;
        }
        const uint32_t pp = gk_fixed_elem(me + me::PyrocoreParticles, l.i());
        if (!pp) continue;
        // For player 1 the offset (12, 10) gives 386 + 12 = 398 and 577 + 10 = 587.
        const int32_t x = two ? bx + hx(h) : hx(h), y = two ? by + hy(h) : hy(h);
        const uint32_t empty = cell(me, me::SlotFrameSprites, 0, &s_frame);
        if (gm_rdi16(pp + PP::Present) == 0) {
            if (!empty) continue;
            if (!two) {
                bltfast_whole(h, x, y, gm_rd32(empty), BLTFAST_PLAIN_WAIT);
            } else {
                const uint32_t d = sprite_def(gm_rd32(empty));
                // The small two-player frame is 8 by 6 pixels. Here SrcRect holds the destination,
                // and Blt is used because BltFast cannot scale.
                set_rect(h.src(), x - 12, y, x - 4, y + 6);
                if (d) {
                    gk_frame f(h.cpu, 4);
                    gk_method(h.cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLT,
                              {h.src(), gm_rd32(d + SD::Surface), d + SD::SrcRect, BLT_FLAGS, f.at(0)}, GK_IFACE_DDSURFACE7);
                }
            }
            continue;
        }
        if (l.i() == gm_rdi32(player(me, two ? p : 0) + PR::SelectedParticle)) {
            if (!two) {
                // Index 0 is the empty frame, so the selected picture of slot i is at i + 1.
                const uint32_t sel = cell(me, me::SlotFrameSprites, l.i() + 1, &s_frame);
                if (sel) bltfast_whole(h, x, y, gm_rd32(sel), BLTFAST_PLAIN_WAIT);
            } else {
                const uint32_t qf = me + me::QuadFullScreen;
                quad_rect(h.cpu, me, qf, (float)(x - 5), (float)y, (float)(x + 40), (float)(y + 6));
                quad_colour(h.cpu, me, qf, 1, 1, 1, 1);
                quad_draw(h.cpu, me, gm_rd32(qf), 0);
            }
        }
        const int32_t t = gm_rdi32(pp + PP::ParticleType);
        if (t == 0) continue;
        // A particle type from a damaged save has no icon.
        const uint32_t icon = cell(me, me::ParticleTypeSprites, t > 0 ? t : 0, &s_type);
        if (!icon) continue;
        // A positive type shows one icon per level; a negative type shows three icons of type 0.
        const int32_t last = t > 0 ? gm_rdi32(pp + PP::Level) : SLOT_ICONS_EMPTY;
        for (gk_for j(me + me::LoopJ, 1, last); j.test(); j.next()) {
            const int32_t k = j.i();
            // k starts at 1, so the first icon is at x + 19 in the large layout and covers x to x
            // + 6 in the small one.
            if (!two) sprite_at(h, icon, x + ICON_STEP * k + 3, y + 2, true);
            else stretch(h, icon, (float)(x + ICON_STEP * k - 16), (float)y, (float)(x + ICON_STEP * k - 10), (float)(y + 6), true);
        }
    }
}

// The quad helpers take the address of a cell with a sprite index, and HudX serves as that cell
// here. The position kept in HudX and HudY is lost.
void force_indicator(const hud& h, bool two) {
    static gk_site s_type = {"g_00510E10 ParticleTypeSprites", 0};
    static gk_site s_frames = {"g_00510E10 ForceSprites", 0};
    const uint32_t me = h.me, fd = me + me::ForceDevice, hxc = h.sb + st::HudX;
    const int32_t bx = gm_rdi32(h.sb + st::HudSlotBaseX), by = gm_rdi32(h.sb + st::HudSlotBaseY);
    // Filtering is on only for the enlarged icon and must be off again before the animation frames
    // are drawn.
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    const uint32_t icon = cell(me, me::ParticleTypeSprites, gm_rdi32(fd + FD::WeaponKind) + 1, &s_type);
    if (icon) {
        gm_wr32(hxc, gm_rd32(icon));
        if (!two) quad_rect(h.cpu, me, hxc, 416, 555, 524, 595);
        else quad_rect(h.cpu, me, hxc, 414, (float)(by + 2), 470, (float)(by + 16));
        quad_colour(h.cpu, me, hxc, 1, 1, 1, 0.2f);
        quad_draw(h.cpu, me, gm_rd32(hxc), 0);
        // The colour is set back to opaque white after the draw, so the faint alpha does not stay
        // on a sprite that other code draws too.
        quad_colour(h.cpu, me, hxc, 1, 1, 1, 1);
    }
    gm_wr16(me + me::TextureFilterLinear, 0);
    gm_wr32(me + me::LoopJ, gm_rd32(fd + FD::AnimFrame));
    const int32_t first = gm_rdi32(me + me::LoopJ);
    // Five frames are drawn, starting at AnimFrame and wrapping after 7: from 6 the order is 6, 7,
    // 0, 1, 2.
    for (gk_for l(me + me::LoopI, first, first + FORCE_TRAIL); l.test(); l.next()) {
        int32_t frame = l.i();
        if (frame >= FORCE_FRAMES) frame -= FORCE_FRAMES;
        gm_wr32(h.sb + st::HudY, (uint32_t)frame);
        const uint32_t e = gk_elem2_checked(gk_fixed_sa(me + me::ForceSprites), gm_rdi32(fd + FD::Level), frame, &s_frames);
        if (!e) continue;
        gm_wr32(hxc, gm_rd32(e));
        if (!two) quad_rect(h.cpu, me, hxc, 438, 549, 486, 597);
        else quad_rect(h.cpu, me, hxc, (float)(bx + 46), (float)(by - 1), (float)(bx + 66), (float)(by + 19));
        // Alpha uses the unwrapped counter, so it keeps rising across the wrap: the frame at
        // AnimFrame gets 0 and the last of the five is the strongest.
        quad_colour(h.cpu, me, hxc, 0.7f, 0.7f, 1.0f,
                    (float)((l.i() - gm_rdi32(me + me::LoopJ)) / gk_lit_r8(D_TRAIL_DIV)));
        quad_draw(h.cpu, me, gm_rd32(hxc), 0);
        quad_colour(h.cpu, me, hxc, 1, 1, 1, 1);
    }
}

void device(const hud& h, int32_t p) {
    static gk_site s_glow = {"g_00510E10 HudGlowQuads", 0};
    const uint32_t me = h.me;
    if (!blend_compat() && one_player()) {
        const uint32_t g = cell(me, me::HudGlowQuads, 2, &s_glow);
        if (g) glow(h, g, 648.0f, 567.0f);
    }
    // There is a single ForceDevice record, not one per player; a player sees it only when their
    // kind is not Pyrocore and the device is active.
    const bool active = gm_rdi16(me + me::ForceDevice + FD::Active) != 0;
    const int32_t kind = gm_rdi32(weapons(me, p) + PW::ShipKind);
    if (one_player()) {
        if (kind == KIND_PYROCORE) pyrocore_slots(h, p, false);
        else if (active) force_indicator(h, false);
        return;
    }
    // The panel was drawn at y = 525, so its row 34 lies at 559 and its row 52 at 577. These
    // copies swap the two strips. It happens once, at player 0, before either player's indicator
    // is drawn on top.
    if (p == 0 && gm_rdi32(weapons(me, 0) + PW::ShipKind) == KIND_FORCE) {
        const uint32_t panel_sprite = gm_rd32(me + me::HudPanelSprite);
        set_rect(h.src(), 386, 34, 499, 51);
        bltfast(h, 386, 577, panel_sprite, h.src(), BLTFAST_PLAIN);
        set_rect(h.src(), 386, 52, 499, 69);
        bltfast(h, 386, 559, panel_sprite, h.src(), BLTFAST_PLAIN);
    }
    gm_wr32(h.sb + st::HudSlotBaseX, 386);
    gm_wr32(h.sb + st::HudSlotBaseY, p == 0 ? 559 : 577);
    if (kind == KIND_PYROCORE) pyrocore_slots(h, p, true);
    else if (active) force_indicator(h, true);
}

// ---- after the loop: the chain display ------------------------------------------------
// The digits of the text in HudDigits from the right, 9 pixels apart, ending at right - 9.
template <class F>
void digits(const hud& h, int32_t v, F draw_digit) {
    // Each call replaces the text in HudDigits and uses LoopI, so a caller must not be looping on
    // LoopI itself.
    static gk_site s_digit = {"g_00510E10 DigitQuads", 0};
    const uint32_t me = h.me, text_cell = h.sb + st::HudDigits;
    gk_str_put(text_cell, gk_int_text(v));
    const int32_t len = (int32_t)bstr_len(gm_rd32(text_cell));
    for (gk_for l(me + me::LoopI, 1, len); l.test(); l.next()) {
        // The counter runs from the right: i = 1 picks the last character, and draw_digit gets the
        // same i to work out its x.
        const uint32_t one = gk_mid(h.cpu, gm_rd32(text_cell), len - l.i() + 1, 1);
        const int32_t d = gk_fpi4(h.cpu, var_bstr_number(one, 1));
        bstr_free(one);
        const uint32_t dc = cell(me, me::DigitQuads, d, &s_digit);
        if (dc) draw_digit(dc, l.i());
    }
}

// Runs in undrawn frames as well, so records and the end-of-chain message are not missed.
// ChainSeen is the last count noticed, ChainShown the number on screen, and ChainTimer keeps the
// display visible while it is above 0.
void chain(const hud& h, bool draw) {
    const uint32_t me = h.me, sb = h.sb, p0 = player(me, 0);
    const int32_t c = gm_rdi32(gk_fixed_elem(me + me::ChainCounter, 0));
    const int32_t b = gm_rdi32(gk_fixed_elem(me + me::ChainBonus, 0));
    if (gm_rdi32(p0 + PR::BestChainBonus) < b) gm_wr32(p0 + PR::BestChainBonus, (uint32_t)b);
    if (gm_rdi32(p0 + PR::BestChain) < c) gm_wr32(p0 + PR::BestChain, (uint32_t)c);
    const uint32_t shown = sb + st::ChainShown, timer = sb + st::ChainTimer, seen = sb + st::ChainSeen,
                   bonus = sb + st::ChainBonusShown;
    // Together these two lines let the shown bonus only rise while a chain runs, and make it equal
    // to b once c is 0 or less.
    if (b > gm_rdi32(bonus)) gm_wr32(bonus, (uint32_t)b);
    if (c <= 0 || b >= gm_rdi32(bonus)) gm_wr32(bonus, (uint32_t)b);
    // The shown number trails by one at most, so a jump from 3 to 6 shows 5 while the 6 comes in.
    if (c > gm_rdi32(shown) + 1) gm_wr32(shown, (uint32_t)(c - 1));
    // A new count starts the pop. Storing it in ChainSeen keeps the timer from being restarted on
    // the next call with the same count.
    if (c != gm_rdi32(seen) && c != gm_rdi32(shown) && c > 0) {
        gm_wr32(timer, CHAIN_POP);
        gm_wr32(seen, (uint32_t)c);
    } else if (c == 0 && gm_rdi32(seen) > 0) {
        gm_wr32(timer, CHAIN_HOLD);
        if (gm_rdi32(seen) > 1) {
            const uint32_t count_text = gk_int_text(gm_rdi32(seen)), bonus_text = gk_int_text(gm_rdi32(bonus));
            // gk_cat_free consumes its left operand, so the first literal has to be a duplicate.
            // The right operands are left alone, which is why the two number texts are freed
            // separately.
            uint32_t text = gk_cat_free(gk_lit_bstr_dup(lit::ChainTextBefore), count_text);
            text = gk_cat_free(text, gk_lit_bstr(lit::ChainTextBetween));
            text = gk_cat_free(text, bonus_text);
            bstr_free(count_text);
            bstr_free(bonus_text);
            gk_frame f(h.cpu, 4);
            gm_wr32(f.at(0), text);
            gk_form1(h.cpu, me, f1::g_0050FB90, {f.at(0)});
            bstr_free(text);
        }
        gm_wr32(shown, gm_rd32(seen));
        gm_wr32(seen, 0);
    }
    gm_wr32(timer, (uint32_t)(gm_rdi32(timer) - 1));
    // The pop is over, so the new count takes the place of the old one. Set to 10 and lowered in
    // the same call, the timer gets here on the ninth call.
    if (gm_rdi32(timer) == 1 && c > 0) gm_wr32(shown, (uint32_t)c);
    if (gm_rdi32(timer) == 0) {
        if (c > 0) {
            // While the chain lasts the timer is put back to 1, which keeps the display up without
            // a new pop.
            gm_wr32(timer, 1);
        } else {
            gm_wr32(shown, 0);
            gm_wr32(seen, 0);
            gm_wr32(bonus, 0);
        }
    }
    // An undrawn frame drops the timer, so the display stays away until a new count or the end of
    // the chain sets it again.
    if (!draw) {
        gm_wr32(timer, 0);
        return;
    }
    // A chain of 1 is not displayed, though it does run through the timer.
    if (!((c > 1 || gm_rdi32(shown) > 1) && gm_rdi32(timer) > 0)) return;
    const uint32_t label = me + me::ChainLabelSprite;
    sprite_at(h, label, 730, 520, false);
    digits(h, gm_rdi32(shown), [&h](uint32_t dc, int32_t i) { sprite_at(h, dc, 721 - 9 * i, 520, false); });
    digits(h, gm_rdi32(bonus), [&h](uint32_t dc, int32_t i) { sprite_at(h, dc, 800 - 9 * i, 535, false); });
    // During the pop the new count lies over the old one, stretched by t above and below: 30
    // pixels high at t = 9, 16 at t = 2.
    if (c > 0 && gm_rdi32(shown) != c) {
        const int32_t t = gm_rdi32(timer);
        const uint32_t d = sprite_def(gm_rd32(label));
        const int32_t w = d ? gm_rdi16(d + SD::TexWidth) : 0;
        stretch(h, label, 730, (float)(520 - t), (float)(730 + w), (float)(532 + t), false);
        digits(h, c, [&h, t](uint32_t dc, int32_t i) {
            stretch(h, dc, (float)(721 - 9 * i), (float)(520 - t), (float)(729 - 9 * i), (float)(532 + t), false);
        });
    }
}
}  // namespace

void g_00510E10(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const hud h{cpu, me, gk_form1_statics(me)};
    gm_wr16(me + me::TextureFilterLinear, 0);
    extra_lives(h);
    const bool draw = gm_rdi16(me + me::DrawThisFrame) != 0;
    if (draw) panel(h);
    const int32_t layout_two = one_player() ? 0 : 1;
    for (gk_for l(h.sb + st::HudPlayer, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
        const int32_t p = l.i();
        const uint32_t s = player(me, p);
        const uint32_t shown = gk_fixed_elem(me + me::DisplayedScore, p);
        if (!s || !shown) continue;
        // The score rolls before the draw test, so skipped frames do not slow it down.
        roll(shown, gm_rdi32(s + PR::Score));
        if (!gm_rdi16(me + me::DrawThisFrame)) continue;
        const int layout = layout_two ? 1 + p : 0;
        at(h, kScore[layout]);
        score_digits(h, gm_rdi32(shown));
        gauges(h, p, layout);
        device(h, p);
    }
    gk_form1(cpu, me, f1::g_005101E0, {});
    // Comes after the player loop, since its digits reuse LoopI and its position is fixed rather
    // than taken from HudX and HudY.
    chain(h, gm_rdi16(me + me::DrawThisFrame) != 0);
    RET(1, 0);
}
