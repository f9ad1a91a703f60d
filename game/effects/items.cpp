// Power-up items: the pool of 16, the per-frame update with its pick-up test,
// and the effects a ship takes from them.
#include "game/effects/effects_internal.h"
#include <SDL.h>
#include "vbrt/variant.h"

namespace {
// Keeps a pool of item records: g_004D16E0 fills a free one, g_004D1910 runs the active ones and
// g_004D1840 frees one by index. The update points upd::r at a record and calls the body for its
// kind, which moves it, tests it against the players, draws it or applies its effect, and frees it
// through release. The player under test is whatever ItemPlayerIndex holds, so helpers such as
// touches and award belong inside a body's player loop. ItemFirstFree and ItemHighestUsed bound
// the searches and must follow each creation and release.
typedef rec::ItemRecord IR;
typedef rec::PlayerRecord PL;
typedef rec::PlayerWeaponRecord PW;
typedef rec::ForceDevice FD;
enum : uint32_t { FD_KIND = FD::FireCooldown };  // the Force's kind, the word the fire cooldown shares

gk_site s_free_item = {"g_004D1840 Items", 0};
gk_site s_item_sprite = {"g_004D1910 ItemSprites", 0};
gk_site s_upgrade_sprite = {"g_004D1910 UpgradeItemSprites", 0};
gk_site s_item_body = {"g_004D1910 item body", 0};

const float ITEM_POPUP_SPEED = -1.0f;  // the pick-up's pop-up rises one pixel per frame
const float FORCE_ENTRY_X = -64.0f;    // a new Force flies in from off the left edge
const float OVERLAY_COLOUR = 1.0f;     // the overlay rectangle is opaque white

uint32_t item(uint32_t me, int32_t i) { return gk_fixed_elem(me + me::Items, i); }

// Locals of one update, in its guest frame.
enum : uint32_t {
    L_FLAG = 0,      // Integer: the blit / draw flag
    L_LONG0 = 4,     // Long 0: the sound's flags
    L_INDEX = 8,     // Long: copy of LoopI for the release
    L_POS = 16,      // Variant Integer 0: the sound's start
    L_VOL = 32,      // Variant referring to SoundVolume
    L_MISSING = 48,  // an omitted argument
    L_END = 64,
};
// Player and weapon addresses are looked up again from ItemPlayerIndex at each call, so one upd
// serves all players as the loop moves on. r is replaced for each item.
struct upd {
    guest_cpu* cpu;
    uint32_t me, st, l;
    uint32_t r;  // the item record
    int32_t p() const { return gm_rdi32(st + st::ItemPlayerIndex); }
    uint32_t player() const { return gk_fixed_elem(me + me::Players, p()); }
    uint32_t weapons() const { return gk_fixed_elem(me + me::PlayerWeapons, p()); }
    int32_t ship_kind() const { return weapons() ? gm_rdi32(weapons() + PW::ShipKind) : -1; }
    // A missing player counts as dead, so code past this test can use player() without a null
    // check.
    bool dead() const { return !player() || gm_rdi32(player() + PL::DeathCounter) != 0; }
    float x() const { return gm_rdf(r + IR::X); }
    float y() const { return gm_rdf(r + IR::Y); }
    // One field with several uses: the code of a general item, the picture's column, the particle
    // type or Force weapon, and the overlay's width.
    float variant() const { return gm_rdf(r + IR::Variant); }
};

void animate(const upd& u) {
    gm_wr32(u.r + IR::FrameTimer, (uint32_t)gk_add32(gm_rdi32(u.r + IR::FrameTimer), 1));
    // The timer goes 1, 2, 3 and back to 0, so a picture lasts three updates and the six frames, 0
    // to 5, repeat after 18.
    if (gm_rdi32(u.r + IR::FrameTimer) > 2) {
        gm_wr32(u.r + IR::FrameTimer, 0);
        gm_wr32(u.r + IR::Frame, (uint32_t)gk_add32(gm_rdi32(u.r + IR::Frame), 1));
        if (gm_rdi32(u.r + IR::Frame) > 5) gm_wr32(u.r + IR::Frame, 0);
    }
}
// The record's release, with a copy of LoopI.
void release(const upd& u) {
    // g_004D1840 takes the index by address; the copy keeps LoopI, the counter of the running
    // update loop, out of its reach.
    gm_wr32(u.l + L_INDEX, gm_rd32(u.me + me::LoopI));
    gk_form1(u.cpu, u.me, f1::g_004D1840, {u.l + L_INDEX});
}
// Moves the item; true when it left at the left (and was freed).
bool move_leave(const upd& u, double limit, bool overlay) {
    const double nx = (double)u.x() + gm_rdf(u.r + IR::SpeedX);
    gm_wrf(u.r + IR::X, gk_r4(nx));
    gm_wrf(u.r + IR::Y, gk_r4((double)u.y() + gm_rdf(u.r + IR::SpeedY)));
    // The overlay is gone once its right edge is left of 0: with Variant 100 it stays at X -100
    // and is freed below that. The limit argument is not used for it.
    if (overlay ? gk_lt(nx, -(double)u.variant()) : gk_lt(nx, limit)) {
        release(u);
        return true;
    }
    return false;
}
// The pick-up test against the ship of the current player.
bool touches(const upd& u) {
    const uint32_t pl = u.player(), w = u.weapons();
    if (!pl || !w) return false;
    const double near = gk_lit_r8(FX_D_ITEM_BOX_A) - gk_lit_r8(FX_D_ITEM_BOX_B);
    const double far = gk_lit_r4(FX_S_ITEM_BOX_FAR);
    const double sx = gm_rdf(pl + PL::ShipX), sy = gm_rdf(pl + PL::ShipY);
    // near and far shift the item's position to the edges under test, while the hit box's sides
    // are relative to ShipX and ShipY. The tests are strict, so an edge exactly on a side does not
    // count.
    return gk_gt((double)u.x() + near, sx + gm_rdi32(w + PW::HitBoxLeft)) &&
           gk_lt((double)u.x() + far, sx + gm_rdi32(w + PW::HitBoxRight)) &&
           gk_gt((double)u.y() + near, sy + gm_rdi32(w + PW::HitBoxTop)) &&
           gk_lt((double)u.y() + far, sy + gm_rdi32(w + PW::HitBoxBottom));
}
// The item's picture; e 0 (an entry outside the table) draws nothing.
void draw(const upd& u, uint32_t e) {
    if (gm_rd16(u.me + me::DrawThisFrame) == 0 || !e) return;
    gm_wr16(u.l + L_FLAG, GK_TRUE);
    gk_form1(u.cpu, u.me, f1::g_004D1190,
             {e, (uint32_t)gk_fpi4(u.cpu, u.x()), (uint32_t)gk_fpi4(u.cpu, u.y()), u.l + L_FLAG});
}
// Picture (c, Frame x 5 + CLng(Variant)) of the upgrade and Force items.
uint32_t upgrade_picture(const upd& u, int32_t c) {
    // Five variants per frame: Frame 2 with Variant 3 is 2 x 5 + 3 = 13. A Variant above 4 would
    // reach into the next frame's pictures.
    const int32_t k = gk_add32(gm_rdi32(u.r + IR::Frame) * 5, gk_fpi4(u.cpu, u.variant()));
    return gk_elem2_checked(gk_fixed_sa(u.me + me::UpgradeItemSprites), c, k, &s_upgrade_sprite);
}
uint32_t item_picture(const upd& u) {
    const int32_t e = gk_add32(gm_rdi32(u.r + IR::Frame) * 10, gk_fpi4(u.cpu, u.variant()));
    return gk_elem_checked(gk_fixed_sa(u.me + me::ItemSprites), e, &s_item_sprite);
}
void sound(const upd& u, uint32_t slot_var) {
    if (gm_rdi16(gd::SoundEnabled) == 0) return;
    gm_wr32(u.l + L_LONG0, 0);
    var_set_i2(u.l + L_POS, 0);
    // A by-reference VARIANT: the type word comes first and the address of SoundVolume sits 8
    // bytes in, so the volume itself is not copied here.
    gm_wr16(u.l + L_VOL, VT_I4 | VT_BYREF);
    gm_wr32(u.l + L_VOL + 8, gd::SoundVolume);
    var_set_error(u.l + L_MISSING, VAR_MISSING);
    gk_form1(u.cpu, u.me, f1::g_004EEAA0,
             {slot_var, u.l + L_LONG0, u.l + L_POS, u.l + L_VOL, u.l + L_MISSING, u.l + L_MISSING});
}
void award(const upd& u) {
    const double at = gk_lit_r8(FX_D_ITEM_AWARD_AT);
    gk_form1(u.cpu, u.me, f1::g_0050F750,
             {(uint32_t)FX_ITEM_POINTS, gk_r4_arg(gk_r4((double)u.x() + at)), gk_r4_arg(gk_r4((double)u.y() + at)),
              gk_r4_arg(ITEM_POPUP_SPEED), u.st + st::ItemPlayerIndex});
}
void add_speed(const upd& u, double step) {
    const uint32_t pl = u.player();
    gm_wrf(pl + PL::ShipSpeed, gk_r4((double)gm_rdf(pl + PL::ShipSpeed) + step));
}
// Shared by the three gun items, kinds 1 to 3. The new kind overwrites the old one, and the delay
// is cleared with it so that no wait carries over.
void extra_weapon(const upd& u, int32_t kind) {
    sound(u, u.me + me::SndItemPickup);
    award(u);
    gm_wr32(u.player() + PL::ExtraWeapon, (uint32_t)kind);
    gm_wr32(u.player() + PL::ExtraWeaponDelay, 0);
    release(u);
}

// Body 0x4D19BE: the particle upgrade, for Pyrocore ships.
void body_upgrade(upd& u) {
    animate(u);
    // The record is already free when this returns true, so the body must stop here.
    if (move_leave(u, gk_lit_r8(FX_D_ITEM_LEFT), false)) return;
    // The loop runs on after a pick-up: each living Pyrocore ship touching the item in this update
    // gets the upgrade, and for any other player the picture is drawn.
    for (gk_for pl(u.st + st::ItemPlayerIndex, 0, gm_rdi32(gd::LastPlayerIndex)); pl.test(); pl.next()) {
        if (u.ship_kind() != 0 || u.dead() || !touches(u)) {
            draw(u, upgrade_picture(u, 0));
            continue;
        }
        sound(u, u.me + me::SndItemPickup);
        award(u);
        fx_particle_upgrade(u.cpu, u.me, u.r);
        release(u);
    }
}
// Body 0x4D1F91: a white rectangle moving over the scene; never taken.
void body_overlay(upd& u) {
    if (move_leave(u, 0.0, true)) return;
    if (gm_rd16(u.me + me::DrawThisFrame) == 0) return;
    const uint32_t q = u.me + me::QuadOverlay;
    const uint32_t one = gk_r4_arg(OVERLAY_COLOUR);
    gk_form1(u.cpu, u.me, f1::g_005064E0, {q, one, one, one, one});
    const float x = u.x(), y = u.y();
    // Variant serves as the width: X 50 and Variant 100 put the right edge at 150.
    gk_form1(u.cpu, u.me, f1::g_00506270,
             {q, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg(gk_r4((double)x + u.variant())),
              gk_r4_arg(gk_r4((double)y + gm_rdf(u.r + IR::Height)))});
    gm_wr16(u.l + L_FLAG, 0);
    gk_form1(u.cpu, u.me, f1::g_005072D0, {gm_rd32(q), u.l + L_FLAG});
    gm_wr16(u.me + me::SceneFlagC, GK_TRUE);
}
// Body 0x4D2095: the general items, told apart by their variant.
void body_general(upd& u) {
    animate(u);
    if (move_leave(u, gk_lit_r8(FX_D_ITEM_LEFT), false)) return;
    for (gk_for pl(u.st + st::ItemPlayerIndex, 0, gm_rdi32(gd::LastPlayerIndex)); pl.test(); pl.next()) {
        if (u.dead() || !touches(u)) {
            draw(u, item_picture(u));
            continue;
        }
        // A variant that equals none of the codes below has no effect, and the item stays in the
        // pool.
        const double v = u.variant();
        const uint32_t pick = u.me + me::SndItemPickup, other = u.me + me::SndItemSpecial;
        const uint32_t plr = u.player();
        if (gk_eq(v, gk_lit_r4(FX_S_ITEM_NEW_PARTICLE))) {
            // A ship of another kind does not use the item up; it stays in the pool.
            if (u.ship_kind() != 0) continue;
            sound(u, pick);
            award(u);
            fx_particle_new(u.cpu, u.me, u.r);
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_STRIP))) {
            // With no slot selected the item is not used up either.
            if (u.ship_kind() != 0 || gm_rdi32(plr + PL::SelectedParticle) < 0) continue;
            sound(u, pick);
            award(u);
            fx_particle_strip(u.cpu, u.me, u.r);
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_FASTER))) {
            award(u);
            add_speed(u, gk_lit_r4(FX_S_SPEED_STEP));
            sound(u, other);
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_SLOWER))) {
            award(u);
            add_speed(u, -(double)gk_lit_r4(FX_S_SPEED_STEP));
            sound(u, other);
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_WEAPON))) {
            sound(u, pick);
            award(u);
            // Every player's weapon, the dead ship's too.
            for (gk_for j(u.me + me::LoopJ, 0, gm_rdi32(gd::LastPlayerIndex)); j.test(); j.next()) {
                // LoopJ counts here because ItemPlayerIndex is still the outer loop's counter and
                // names the ship that took the item.
                const uint32_t q = gk_fixed_elem(u.me + me::Players, j.i());
                if (q && gm_rdi32(q + PL::WeaponLevel) < FX_LEVEL_CAP)
                    gm_wr32(q + PL::WeaponLevel, (uint32_t)(gm_rdi32(q + PL::WeaponLevel) + 1));
            }
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_SHIELD))) {
            sound(u, pick);
            award(u);
            gm_wrf(plr + PL::Shield, gk_r4((double)gm_rdf(plr + PL::Shield) + gk_lit_r4(FX_S_SHIELD_GAIN)));
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_INVULNERABLE))) {
            sound(u, pick);
            award(u);
            // Set, not added: a second item restarts the count rather than lengthening it.
            gm_wr32(plr + PL::InvulnerableFrames, FX_INVULNERABLE_FRAMES);
            release(u);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_GUN1))) {
            extra_weapon(u, 1);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_GUN2))) {
            extra_weapon(u, 2);
        } else if (gk_eq(v, gk_lit_r4(FX_S_ITEM_GUN3))) {
            extra_weapon(u, 3);
        }
    }
}
// Body 0x4D331F: the Force device, for Force ships.
void body_force(upd& u) {
    animate(u);
    if (move_leave(u, gk_lit_r8(FX_D_ITEM_LEFT), false)) return;
    for (gk_for pl(u.st + st::ItemPlayerIndex, 0, gm_rdi32(gd::LastPlayerIndex)); pl.test(); pl.next()) {
        if (u.ship_kind() != 1 || u.dead() || !touches(u)) {
            draw(u, upgrade_picture(u, 1));
            continue;
        }
        sound(u, u.me + me::SndItemPickup);
        award(u);
        const uint32_t fd = u.me + me::ForceDevice;
        gm_wr32(fd + FD_KIND, 1);
        gm_wr32(fd + FD::WeaponKind, (uint32_t)gk_fpi4(u.cpu, u.variant()));
        // Raised before the Active test, so for a new Force the 0 written below wins: it starts at
        // level 0, and each later pick-up adds one up to the cap.
        if (gm_rdi32(fd + FD::Level) < FX_FORCE_LEVEL_CAP) gm_wr32(fd + FD::Level, (uint32_t)(gm_rdi32(fd + FD::Level) + 1));
        // Place and entry state are set only for a new Force; one already active keeps both.
        if (gm_rd16(fd + FD::Active) == 0) {
            gm_wr16(fd + FD::Active, GK_TRUE);
            gm_wrf(fd + FD::X, FORCE_ENTRY_X);
            gm_wr32(fd + FD::State, FX_FORCE_ENTRY_STATE);
            gm_wrf(fd + FD::Y, gm_rdf(u.player() + PL::ShipY));
            gm_wr32(fd + FD::Level, 0);
        }
        release(u);
    }
}
}  // namespace

// Creates an item in the lowest free slot. When the pool is full or the item is left out, nothing
// is created, and the return value is 0 in each case.
void g_004D16E0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t kind = (int32_t)ARG(1);
    const float x = ARGF(2), y = ARGF(3), speed_x = ARGF(4);
    const uint32_t speed_y_a = ARG(5);
    const float variant = ARGF(6), height = ARGF(7);
    // 1. A one-player game leaves out the items its ship cannot use.
    if (gm_rdi32(gd::LastPlayerIndex) == 0) {
        const uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, 0);
        const int32_t ship = w ? gm_rdi32(w + rec::PlayerWeaponRecord::ShipKind) : -1;
        // Ship kind 1 drops kind 0 and two codes of kind 3; ship kind 0 drops kind 4. A missing
        // record gives -1 and drops nothing.
        if (ship == 1) {
            if (kind == 0) return RET(8, 0);
            if (kind == 3 && (gk_eq(variant, gk_lit_r4(FX_S_ITEM_NEW_PARTICLE)) ||
                              gk_eq(variant, gk_lit_r4(FX_S_ITEM_STRIP))))
                return RET(8, 0);
        } else if (ship == 0) {
            if (kind == 4) return RET(8, 0);
        }
    }
    // 2.
    const uint32_t st = gk_form1_statics(me);
    // No slot below ItemFirstFree is free, so the search starts there, though that slot may itself
    // be in use. With 2 and 5 free, taking 2 sets it to 3; the next search passes 3 and 4 and
    // takes 5.
    for (gk_for l(st + st::ItemAllocIndex, gm_rdi32(me + me::ItemFirstFree), FX_ITEM_LAST); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t r = item(me, i);
        if (!r || gm_rd16(r + IR::Active) != 0) continue;
        gm_wrf(r + IR::X, x);
        gm_wrf(r + IR::Y, y);
        gm_wrf(r + IR::SpeedX, speed_x);
        gm_wr16(r + IR::Active, GK_TRUE);
        gm_wr32(r + IR::Kind, (uint32_t)kind);
        gm_wrf(r + IR::SpeedY, gm_rdf(speed_y_a));
        gm_wrf(r + IR::Variant, variant);
        gm_wrf(r + IR::Height, height);
        gm_wr32(r + IR::FrameTimer, 0);
        gm_wr32(r + IR::Frame, 0);
        if (i > gm_rdi32(me + me::ItemHighestUsed)) gm_wr32(me + me::ItemHighestUsed, (uint32_t)i);
        // After the last slot this lies one past the pool, and the loop above finds nothing until
        // a release lowers it.
        gm_wr32(me + me::ItemFirstFree, (uint32_t)gk_add32(i, 1));
        break;
    }
    RET(8, 0);
}

void g_004D1840(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t index = gm_rdi32(ARG(1));
    gk_ref r = gk_index(gk_fixed_sa(me + me::Items), index, &s_free_item);
    if (r.ok()) {
        // Keeps the rule g_004D16E0 relies on, that nothing below ItemFirstFree is free.
        if (index < gm_rdi32(me + me::ItemFirstFree)) gm_wr32(me + me::ItemFirstFree, (uint32_t)index);
        // Must be cleared before the scan below, which starts at this very slot and would
        // otherwise stop on it.
        r.wr16(IR::Active, 0);
        if (index == gm_rdi32(me + me::ItemHighestUsed)) {
            // Declared outside the loop because its end value is the result. With 0, 1 and 4
            // active, freeing 4 scans down to 1. With none left it ends at -1, and the update's
            // loop from 0 to -1 does nothing.
            gk_for j(gk_form1_statics(me) + st::ItemScanIndex, index, 0, -1);
            for (; j.test(); j.next()) {
                const uint32_t x = item(me, j.i());
                if (x && gm_rd16(x + IR::Active) != 0) break;
            }
            gm_wr32(me + me::ItemHighestUsed, (uint32_t)j.i());
        }
    }
    RET(2, 0);
}

void g_004D1910(guest_cpu* cpu) {
    gk_frame f(cpu, L_END);
    upd u{cpu, f.arg(0), 0, f.at(0), 0};
    u.st = gk_form1_statics(u.me);
    // 1.
    const int32_t last = gm_rdi32(u.me + me::ItemHighestUsed);
    // The upper bound was read once, so a release that lowers ItemHighestUsed does not shorten
    // this pass; the Active test skips freed slots.
    for (gk_for l(u.me + me::LoopI, 0, last); l.test(); l.next()) {
        u.r = item(u.me, l.i());
        if (!u.r || gm_rd16(u.r + IR::Active) == 0) continue;
        const uint32_t kind = gm_rd32(u.r + IR::Kind);
        // kind is unsigned, so one test also rejects negative values: -1 becomes 4294967295.
        if (kind >= (uint32_t)FX_ITEM_KINDS) continue;
        // 2. The body the image's table gives the kind.
        const uint32_t body = gk_lit_jump(lit::ItemJumpTable, kind);
        // The cases are body addresses, not kinds, so which kind gets which body is decided by the
        // table alone.
        switch (body) {
            case FX_ITEM_UPGRADE: body_upgrade(u); break;
            case FX_ITEM_OVERLAY: body_overlay(u); break;
            case FX_ITEM_NONE: break;
            case FX_ITEM_GENERAL: body_general(u); break;
            case FX_ITEM_FORCE: body_force(u); break;
            default:
                // The guard matters because the same item comes by again in each update.
                if (gk_site_once(&s_item_body)) {
                    SDL_Log("jogo: %s: tipo %u leva ao endereço 0x%08x, sem corpo (item ignorado)", s_item_body.name,
                            kind, body);
                }
                break;
        }
    }
    f.ret(1, 0);
}
