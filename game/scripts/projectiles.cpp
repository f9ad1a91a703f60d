// The per-frame update of the enemy projectiles (PoolB): shock rings push
// and drain the ships; projectiles take their look, fade in, move straight
// or run their script, leave the field, stop at obstacles, hit the ships,
// lay a trail and are drawn (only in frames that draw).
//
// The array arguments over record fields (the entry's Vars and its trail
// histories) are descriptors built in this call's frame from the image's
// templates, aimed at the record: no data block is made for them, so the
// update allocates nothing frame after frame. An entry whose gun or
// projectile type no longer resolves is released.
#include <cmath>
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
gk_site s_type = {"g_004AAFE0 PoolATypes", 0};
gk_site s_part = {"g_004AAFE0 PoolATypeRecord.Parts", 0};
gk_site s_ptype = {"g_004AAFE0 PoolBTypes", 0};
gk_site s_set = {"g_004AAFE0 SpriteSets", 0};
gk_site s_entry = {"g_004AAFE0 SpriteSetRecord.Entries", 0};
gk_site s_def = {"g_004AAFE0 SpriteDefs", 0};
gk_site s_blink = {"g_004AAFE0 ProjectileBlinkSprites", 0};

// Addresses of constants in the image, read with gk_lit_r4 for a Single and gk_lit_r8 for a
// Double, so the width noted beside each one decides which reader to use. The LOOK0 values are
// different: they are Single bit patterns themselves (1.0, and about 0.3 twice), written straight
// into the colour cells with gm_wr32.
enum : uint32_t {
    LIT_ZERO = 0x401400u,          // Single: the shield below which a hit shot survives
    LIT_FADE_MAX = 0x4016D0u,      // Single: full opacity
    LIT_RING_DRAIN = 0x401730u,    // Double: shield a ring drains per frame
    LIT_GLOW_DIV = 0x401738u,      // Single: height over glow size
    LIT_TRAIL_DIV = 0x401740u,     // Double: trail position over opacity
    LIT_SHIP_K4 = 0x401748u,       // Singles: the ship's hit box, bottom ...
    LIT_SHIP_K3 = 0x40174Cu,       // ... top
    LIT_SHIP_K2 = 0x401750u,       // ... right; also the ring's push divisor
    LIT_SHIP_K1 = 0x401754u,       // ... left
    LIT_BOTTOM_EDGE = 0x401758u,   // Double: below it a shot has left the field
    LIT_RIGHT_EDGE = 0x401760u,    // Double: right of it likewise
    LIT_EDGE_MARGIN = 0x401768u,   // Single: margin beyond the left and top edges
    LIT_VARS_TEMPLATE = lit::VarsTemplate,
    LIT_TRAIL_TEMPLATE = lit::TrailTemplate,
    LIT_LOOK0_RED = 0x3F800000u, LIT_LOOK0_GREEN = 0x3E99999Au, LIT_LOOK0_BLUE = 0x3E99999Au,  // code immediates
};
enum : int32_t {
    // RING is the ShotNumber that marks a shock ring. A ring's radius is RING_STEP * GunType +
    // RING_BASE, so GunType 0 gives 32 and GunType 10 gives 72.
    RING = -1, RING_BASE = 32, RING_STEP = 4, RING_RUMBLE = 1,
    HIT_RUMBLE_STRENGTH = 2, HIT_RUMBLE_FRAMES = 15,
    PARTICLE_SIZE = 16, PARTICLE_DELAY = 1, PARTICLE_LIFE = 5,
    // TRAIL_LAST is the index of the newest trail slot, so each history spans the 13 slots 0 to
    // 12.
    TRAIL_LAST = 12, TRAIL_SPRITES = 1, END_LEAVES_GUN = 1,
};
const float kLook0Size = 16.0f, kTrailLength = 12.0f, kOne = 1.0f;

using BR = rec::PoolBRecord;
using BT = rec::PoolBTypeRecord;
using AP = rec::PoolAPartRecord;
using SD = rec::SpriteDefRecord;
using PR = rec::PlayerRecord;
using PW = rec::PlayerWeaponRecord;

// The guest locals of one call.
enum : uint32_t {
    // Byte offsets into the frame. L_A to L_G are untyped four-byte scratch slots that several
    // calls reuse, sometimes as Long, sometimes as Single or 16-bit flag, so each must be filled
    // again before the call that reads it. From L_ENTRY_VAR to L_MISSING the slots are 16-byte
    // Variants, and after them come three array descriptors.
    L_KIND = 0, L_OBJ = 4, L_BOX_W = 8, L_BOX_H = 12, L_ZERO = 16, L_RESULT = 20, L_PARAMS = 24,
    L_A = 28, L_B = 32, L_C = 36, L_D = 40, L_E = 44, L_F = 48, L_G = 52,   // Longs and Singles by reference
    L_ENTRY_VAR = 56, L_TIME_VAR = 72, L_POS = 88, L_VOL = 104, L_MISSING = 120,
    L_VARS = 136, L_TRAIL_X = L_VARS + GK_TEMP_ARRAY_BYTES, L_TRAIL_Y = L_TRAIL_X + GK_TEMP_ARRAY_BYTES,
    L_END = L_TRAIL_Y + GK_TEMP_ARRAY_BYTES,
};

// Gives the raw 32 bits of a Single, for arguments passed by value in a uint32_t list.
uint32_t bits(float v) { return gk_r4_arg(v); }

// A temporary array over `data`, shaped like the image's template.
uint32_t view(uint32_t at, uint32_t tpl, uint32_t data) {
    // Elements are four bytes wide. The template supplies only the shape: in a 32-bit SAFEARRAY
    // the element count is at offset 16 and the lower bound at 20. The descriptor lives in the
    // frame, so it must not be kept after the call returns.
    return gk_temp_array(at, data, 4, gk_lit_u32(tpl + 16), (int32_t)gk_lit_u32(tpl + 20));
}

// Context for one update call: me is the form instance and st the address of its procedure
// statics. Those statics are shared by all entries, so what one projectile writes there stays
// until another write replaces it.
struct upd {
    guest_cpu* cpu;
    gk_frame& f;
    uint32_t me, st;
    uint32_t L(uint32_t off) const { return f.at(off); }
    void release(int32_t i) { gk_form1(cpu, me, f1::g_004AA830, {(uint32_t)i}); }
    // The callee takes its arguments by reference, so they go through L_A to L_C. Anything a
    // caller held in those slots is lost; ring keeps dx and dy in L_D and L_E.
    void rumble(int32_t strength, int32_t frames, int32_t player) {
        gm_wr32(L(L_A), (uint32_t)strength);
        gm_wr32(L(L_B), (uint32_t)frames);
        gm_wr32(L(L_C), (uint32_t)player);
        gk_form1(cpu, me, f1::g_00529870, {L(L_A), L(L_B), L(L_C)});
    }
    float stf(uint32_t off) const { return gm_rdf(st + off); }

    void ring(int32_t i, uint32_t e);
    void shot(int32_t i, uint32_t e);
};

// For a ring entry GunType and GunPart are not a gun reference: GunType counts its age in frames
// and sets the radius, and GunPart is the age at which it ends.
void upd::ring(int32_t i, uint32_t e) {
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (int32_t p = 0; p <= last; p++) {
        const uint32_t ship = gk_fixed_elem(me + me::Players, p), w = gk_fixed_elem(me + me::PlayerWeapons, p);
        // A missing ship or weapon record ends the search through the players, but the ring still
        // ages below.
        if (!ship || !w) break;
        const int32_t l = gm_rdi32(w + PW::HitBoxLeft), t = gm_rdi32(w + PW::HitBoxTop);
        const int32_t r = gm_rdi32(w + PW::HitBoxRight), b = gm_rdi32(w + PW::HitBoxBottom);
        // Centre of the ship's hit box, whose edges are relative to ShipX and ShipY. The halving
        // is an integer division: edges 5 and 20 give 5 + 7 = 12, not 12.5.
        const double cx = ((double)gm_rdf(ship + PR::ShipX) + l) + (r - l) / 2;
        const double cy = ((double)gm_rdf(ship + PR::ShipY) + t) + (b - t) / 2;
        const float dx = gk_r4(gm_rdf(e + BR::X) - cx), dy = gk_r4(gm_rdf(e + BR::Y) - cy);
        const float radius = (float)(RING_STEP * gm_rdi32(e + BR::GunType) + RING_BASE);
        const double d2 = (double)dx * dx + (double)dy * dy;
        // Comparing squares leaves the square root to ships that are really inside. A ship exactly
        // on the radius is not touched, so depth below is above zero.
        if (!gk_lt(d2, (double)radius * radius)) continue;
        const double depth = radius - std::sqrt(d2);
        // dx and dy point from the ship to the ring's centre. The angle made from them is turned
        // into a whole number before it goes to the two functions that scale the push.
        gm_wrf(L(L_D), dx);
        gm_wrf(L(L_E), dy);
        const int32_t a = gk_fpi4(cpu, gk_form1_r4(cpu, me, f1::g_004A7070, {L(L_D), L(L_E)}));
        // The drain is the same at any depth; only the push grows as the ship gets closer to the
        // centre.
        gm_wrf(ship + PR::Shield, gk_r4(gm_rdf(ship + PR::Shield) - gk_lit_r8(LIT_RING_DRAIN)));
        rumble(RING_RUMBLE, RING_RUMBLE, p);
        const double k = gk_lit_r4(LIT_SHIP_K2);
        const double c = gk_form1_r4(cpu, me, f1::g_004E9D50, {(uint32_t)a});
        // The push is assigned, not added. When several rings cover one ship, the ring with the
        // highest index sets PushX and PushY, while the shield drains add up. Radius 40 at
        // distance 30 gives depth 10, which is scaled by the angle's factor and divided by k.
        gm_wrf(ship + PR::PushX, gk_r4(depth * c / k));
        const double s = gk_form1_r4(cpu, me, f1::g_004E9DF0, {(uint32_t)a});
        gm_wrf(ship + PR::PushY, gk_r4(depth * s / k));
    }
    // Ageing comes after the ships, so this frame used the old radius. Starting at GunType 0 with
    // GunPart 20, the ring acts in 20 frames with radii from 32 to 108, then is released.
    gm_wr32(e + BR::GunType, gm_rd32(e + BR::GunType) + 1);
    if (gm_rdi32(e + BR::GunType) >= gm_rdi32(e + BR::GunPart)) release(i);
}

// Runs one projectile through its steps in a fixed order: the look supplies the size and hit box
// that the later tests use, and movement comes before those tests so they see the new position.
// Script end, field edges and obstacles release the entry and return at once, which skips the
// ships and the drawing.
void upd::shot(int32_t i, uint32_t e) {
    // T can only be found through P, so past the next check both addresses are non-zero and can be
    // read freely.
    const uint32_t P = sc_gun_part(gm_rdi32(e + BR::GunType), gm_rdi32(e + BR::GunPart), &s_type, &s_part);
    const uint32_t T = P ? gk_index(gk_dyn(gd::PoolBTypes), gm_rdi32(P + AP::ProjectileType), &s_ptype).a : 0;
    if (!T) { release(i); return; }

    // 1. The look.
    const int32_t look = gm_rdi32(T + BT::Look);
    // Looks 0 and 1 each fill the shared size, colour and sprite statics that later steps read.
    // Look 0 leaves the entry's hit box as it is, while look 1 derives it again every frame.
    if (look == 0) {
        gm_wrf(st + st::ProjectileW, kLook0Size);
        gm_wrf(st + st::ProjectileH, kLook0Size);
        gm_wr32(st + st::ProjectileRed, LIT_LOOK0_RED);
        gm_wr32(st + st::ProjectileGreen, LIT_LOOK0_GREEN);
        gm_wr32(st + st::ProjectileBlue, LIT_LOOK0_BLUE);
        // Flips between 0 and 1 on each update, which alternates the two blink sprites.
        gm_wr32(e + BR::AnimEntry, (uint32_t)(1 - gm_rdi32(e + BR::AnimEntry)));
        gm_wr32(st + st::ProjectileSprite,
                (uint32_t)gk_rdi32_checked(gk_fixed_sa(me + me::ProjectileBlinkSprites), gm_rdi32(e + BR::AnimEntry),
                                           &s_blink, -1));
    } else if (look == 1) {
        // By-reference Variants aimed at the entry's own AnimEntry and AnimTime, so the callee can
        // advance the animation in the record. AnimEntry must therefore be read after this call,
        // as the lookup below does.
        gm_wr16(L(L_ENTRY_VAR), VT_I4 | VT_BYREF);
        gm_wr32(L(L_ENTRY_VAR) + 8, e + BR::AnimEntry);
        gm_wr16(L(L_TIME_VAR), VT_I4 | VT_BYREF);
        gm_wr32(L(L_TIME_VAR) + 8, e + BR::AnimTime);
        gk_form1(cpu, me, f1::g_004B5520, {T + BT::SpriteSet, L(L_ENTRY_VAR), L(L_TIME_VAR)});
        gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(T + BT::SpriteSet), &s_set);
        gk_ref En = S.ok() ? gk_index(gk_dyn(S.a + rec::SpriteSetRecord::Entries), gm_rdi32(e + BR::AnimEntry),
                                      &s_entry)
                           : gk_ref{0};
        // If the set or the entry does not resolve, the image becomes -1.
        const int32_t image = En.rdi32(rec::SpriteSetEntry::SpriteIndex, -1);
        gm_wr32(st + st::ProjectileSprite, (uint32_t)image);
        gk_ref D = gk_index(gk_dyn(gd::SpriteDefs), image, &s_def);
        const int32_t dl = D.rdi32(SD::SrcRect + 0), dt = D.rdi32(SD::SrcRect + 4);
        gm_wrf(st + st::ProjectileW, (float)(D.rdi32(SD::SrcRect + 8) - dl));
        gm_wrf(st + st::ProjectileH, (float)(D.rdi32(SD::SrcRect + 12) - dt));
        // HitRect uses the same coordinates as SrcRect, so subtracting the sprite's left and top
        // makes it relative to the projectile's position. With a source left of 100 and a hit left
        // of 104, HitLeft is 4.
        gm_wr32(e + BR::HitLeft, (uint32_t)(gm_rdi32(T + BT::HitRect + 0) - dl));
        gm_wr32(e + BR::HitTop, (uint32_t)(gm_rdi32(T + BT::HitRect + 4) - dt));
        gm_wr32(e + BR::HitRight, (uint32_t)(gm_rdi32(T + BT::HitRect + 8) - dl));
        gm_wr32(e + BR::HitBottom, (uint32_t)(gm_rdi32(T + BT::HitRect + 12) - dt));
        gm_wr32(st + st::ProjectileRed, gm_rd32(T + BT::Red));
        gm_wr32(st + st::ProjectileGreen, gm_rd32(T + BT::Green));
        gm_wr32(st + st::ProjectileBlue, gm_rd32(T + BT::Blue));
    }
    const double w = stf(st::ProjectileW), h = stf(st::ProjectileH);

    // 2. Fade-in.
    gm_wrf(e + BR::Fade, gk_r4((double)gm_rdf(e + BR::Fade) + gm_rdf(e + BR::FadeStep)));
    if (gk_gt(gm_rdf(e + BR::Fade), gk_lit_r4(LIT_FADE_MAX))) gm_wrf(e + BR::Fade, kOne);

    // 3.-5. Straight flight or one step of the script.
    bool edges = true;
    // ScriptNo -1 means no script: the velocity is added once per update, and the field edges are
    // always checked.
    if (gm_rdi32(e + BR::ScriptNo) == -1) {
        gm_wrf(e + BR::X, gk_r4((double)gm_rdf(e + BR::X) + gm_rdf(e + BR::VelX)));
        gm_wrf(e + BR::Y, gk_r4((double)gm_rdf(e + BR::Y) + gm_rdf(e + BR::VelY)));
    } else {
        // The script works directly on the record: instruction position, coordinates, velocity,
        // wait count, speed and damage are passed by address, so later steps must read them again
        // from the entry. L_PARAMS was filled once before the loop over the entries. L_RESULT is
        // cleared first because a non-zero value afterwards means the projectile has ended.
        gm_wr32(L(L_KIND), 2);
        gm_wr32(L(L_OBJ), 0);
        gm_wr32(L(L_BOX_W), (uint32_t)gk_fpi4(cpu, w));
        gm_wr32(L(L_BOX_H), (uint32_t)gk_fpi4(cpu, h));
        gm_wr32(L(L_ZERO), 0);
        gm_wr16(L(L_RESULT), 0);
        const uint32_t vars = view(L(L_VARS), LIT_VARS_TEMPLATE, e + BR::Vars);
        gk_form1(cpu, me, f1::g_004ACC70,
                 {L(L_KIND), L(L_OBJ), e + BR::Ip, e + BR::ScriptNo, e + BR::X, e + BR::Y, e + BR::VelX, e + BR::VelY,
                  e + BR::WaitCount, vars, L(L_BOX_W), L(L_BOX_H), e + BR::Speed, e + BR::ShotNumber, L(L_ZERO),
                  e + BR::Damage, e + BR::TargetPlayer, L(L_PARAMS), L(L_RESULT)});
        if (gm_rd16(L(L_RESULT)) != 0) {
            // The part may leave a gun behind at the projectile's centre, with half the size taken
            // by integer division: a width of 15 adds 7. The position and TargetPlayer come from
            // the entry, so this call stands before the release.
            if (gm_rdi32(P + AP::EndAction) == END_LEAVES_GUN) {
                gm_wr32(L(L_A), (uint32_t)gk_fpi4(cpu, (double)gm_rdf(e + BR::X) + gk_fpi4(cpu, w) / 2));
                gm_wr32(L(L_B), (uint32_t)gk_fpi4(cpu, (double)gm_rdf(e + BR::Y) + gk_fpi4(cpu, h) / 2));
                gm_wr16(L(L_C), GK_TRUE);
                gk_form1(cpu, me, f1::g_004AA6A0, {P + AP::LeftGunType, L(L_A), L(L_B), L(L_C), e + BR::TargetPlayer});
            }
            release(i);
            return;
        }
        // ScriptNo was passed by address, so it is tested again: a script that has set it to -1
        // puts the projectile under the edge check at once. Otherwise the part's LeavesField
        // decides.
        edges = gm_rdi32(e + BR::ScriptNo) == -1 || gm_rd16(P + AP::LeavesField) != 0;
    }

    // 6. The field edges.
    if (edges) {
        // X and Y are the top left corner, so on the left and top the whole sprite plus the margin
        // must be outside: with a width of 16, x must be below -16 - c. On the right and bottom
        // the corner alone is compared with a fixed limit.
        const double c = gk_lit_r4(LIT_EDGE_MARGIN);
        const double x = gm_rdf(e + BR::X), y = gm_rdf(e + BR::Y);
        if (gk_lt(x, -w - c) || gk_gt(x, gk_lit_r8(LIT_RIGHT_EDGE)) || gk_gt(y, gk_lit_r8(LIT_BOTTOM_EDGE)) ||
            gk_lt(y, -h - c)) {
            release(i);
            return;
        }
    }

    // 7. Obstacles.
    if (gm_rd16(T + BT::PassesObjects) == 0) {
        const double x = gm_rdf(e + BR::X), y = gm_rdf(e + BR::Y);
        gm_wr32(L(L_A), (uint32_t)gk_fpi4(cpu, x + gm_rdi32(e + BR::HitRight)));
        gm_wr32(L(L_B), (uint32_t)gk_fpi4(cpu, y + gm_rdi32(e + BR::HitBottom)));
        gm_wr32(L(L_C), (uint32_t)-1);
        const int32_t l = gk_fpi4(cpu, x + gm_rdi32(e + BR::HitLeft)), t = gk_fpi4(cpu, y + gm_rdi32(e + BR::HitTop));
        if (gk_form1_i16(cpu, me, f1::g_004C5EE0, {(uint32_t)l, (uint32_t)t, L(L_A), L(L_B), L(L_C)}) != 0) {
            release(i);
            return;
        }
    }

    // 8. The ships.
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (int32_t p = 0; p <= last; p++) {
        const uint32_t ship = gk_fixed_elem(me + me::Players, p);
        if (!ship) break;
        // A ship with a running DeathCounter is skipped, and the next player is still tested.
        if (gm_rdi32(ship + PR::DeathCounter) != 0) continue;
        const double x = gm_rdf(e + BR::X), y = gm_rdf(e + BR::Y);
        const double sx = gm_rdf(ship + PR::ShipX), sy = gm_rdf(ship + PR::ShipY);
        // All four comparisons must hold and are strict, so equal edges are no hit. The ship's
        // side uses fixed literals, not the PlayerWeapons hit box that ring reads.
        if (!(gk_lt(x + gm_rdi32(e + BR::HitLeft), sx + gk_lit_r4(LIT_SHIP_K1)) &&
              gk_gt(x + gm_rdi32(e + BR::HitRight), sx + gk_lit_r4(LIT_SHIP_K2)) &&
              gk_lt(y + gm_rdi32(e + BR::HitTop), sy + gk_lit_r4(LIT_SHIP_K3)) &&
              gk_gt(y + gm_rdi32(e + BR::HitBottom), sy + gk_lit_r4(LIT_SHIP_K4))))
            continue;
        // The volume is passed as a reference to the global setting. The last two arguments are
        // optional ones left out, and both share one Variant marked as missing.
        if (gm_rd16(gd::SoundEnabled) != 0) {
            gm_wr32(L(L_A), 0);
            var_set_i2(L(L_POS), 0);
            gm_wr16(L(L_VOL), VT_I4 | VT_BYREF);
            gm_wr32(L(L_VOL) + 8, gd::SoundVolume);
            var_set_error(L(L_MISSING), VAR_MISSING);
            gk_form1(cpu, me, f1::g_004EEAA0,
                     {me + me::SndObjectA, L(L_A), L(L_POS), L(L_VOL), L(L_MISSING), L(L_MISSING)});
        }
        rumble(HIT_RUMBLE_STRENGTH, HIT_RUMBLE_FRAMES, p);
        gm_wrf(ship + PR::Shield, gk_r4((double)gm_rdf(ship + PR::Shield) - gm_rdf(e + BR::Damage)));
        const double k4 = gk_lit_r4(LIT_SHIP_K4);
        // K4 serves a second time as a size limit: a projectile that reaches it in width or height
        // raises HitTally, and a smaller one makes a particle in its own colour.
        if (gk_ge(w, k4) || gk_ge(h, k4)) {
            gm_wr32(me + me::HitTally, gm_rd32(me + me::HitTally) + 1);
        } else {
            const float px = gk_r4((double)gm_rdf(e + BR::X) - gk_fpi4(cpu, w) / 2);
            const float py = gk_r4((double)gm_rdf(e + BR::Y) - gk_fpi4(cpu, h) / 2);
            gm_wrf(L(L_D), 0.0f);
            gm_wrf(L(L_E), 0.0f);
            gm_wr32(L(L_A), PARTICLE_DELAY);
            gm_wr32(L(L_B), PARTICLE_LIFE);
            gm_wr32(L(L_C), 0);
            gm_wrf(L(L_F), 0.0f);
            gk_form1(cpu, me, f1::g_004EA7E0,
                     {bits(px), bits(py), L(L_D), L(L_E), st + st::ProjectileRed, st + st::ProjectileGreen,
                      st + st::ProjectileBlue, (uint32_t)PARTICLE_SIZE, L(L_A), L(L_B), L(L_C), L(L_F)});
        }
        // A shield of 5 hit for 8 drops to -3, so the shot is kept, as is a piercing one. Unlike
        // the earlier releases this one does not return: the remaining ships, the trail and the
        // draw still run for this frame.
        if (gk_ge(gm_rdf(ship + PR::Shield), gk_lit_r4(LIT_ZERO)) && gm_rd16(P + AP::Piercing) == 0) release(i);
    }

    // 9. The trail.
    const bool draw = gm_rd16(me + me::DrawThisFrame) != 0;
    // Both trail kinds are updated whether or not this frame draws, so the history advances by one
    // position per update.
    const int32_t trail = gm_rdi32(T + BT::Trail);
    const int32_t image = gm_rdi32(st + st::ProjectileSprite);
    gk_ref D = gk_index(gk_dyn(gd::SpriteDefs), image, &s_def);
    const int16_t quad = (int16_t)D.rdi16(SD::LoadFlag);
    if (trail > 0) {
        if (trail == TRAIL_SPRITES && quad != 0) {
            // Moves the history down one slot, dropping the oldest at 0 and freeing 12. The loop
            // must run upwards: each slot is read before it is overwritten, while running
            // downwards would copy slot 12 into all of them.
            for (int k = 0; k < TRAIL_LAST; k++) {
                const uint32_t o = 4u * (uint32_t)k;
                gm_wr32(e + BR::TrailX + o, gm_rd32(e + BR::TrailX + o + 4));
                gm_wr32(e + BR::TrailY + o, gm_rd32(e + BR::TrailY + o + 4));
                gm_wr32(e + BR::TrailSprite + o, gm_rd32(e + BR::TrailSprite + o + 4));
            }
            const uint32_t o12 = 4u * TRAIL_LAST;
            gm_wr32(e + BR::TrailX + o12, gm_rd32(e + BR::X));
            gm_wr32(e + BR::TrailY + o12, gm_rd32(e + BR::Y));
            const uint32_t blink = gk_fixed_sa(me + me::ProjectileBlinkSprites);
            int32_t im = image;
            // Blink sprite 1 is stored as blink sprite 0, so the trail of a blinking projectile
            // shows one steady image.
            if (im == gk_rdi32_checked(blink, 1, &s_blink, -1)) im = gk_rdi32_checked(blink, 0, &s_blink, -1);
            gm_wr32(e + BR::TrailSprite + o12, (uint32_t)im);
            if (!draw) return;
            const int16_t flag = (int16_t)(gk_bool(look == 0) | gm_rdi16(T + BT::DrawFlag));
            // Draws every second slot from 2 to 10, oldest first, so newer images are drawn later.
            // Opacity grows with the slot: slot 10 gets five times that of slot 2, both scaled by
            // the projectile's fade. A slot with sprite -1 has no image and is skipped.
            for (int k = 2; k <= 10; k += 2) {
                const uint32_t ts = e + BR::TrailSprite + 4u * (uint32_t)k;
                if (gm_rdi32(ts) == -1) continue;
                const float op = gk_r4(k / gk_lit_r8(LIT_TRAIL_DIV) * gm_rdf(e + BR::Fade));
                gk_form1(cpu, me, f1::g_005064E0, {ts, bits(kOne), bits(kOne), bits(kOne), bits(op)});
                gm_wr16(L(L_G), (uint16_t)flag);
                gk_form1(cpu, me, f1::g_004D1190,
                         {ts, (uint32_t)gk_fpi4(cpu, gm_rdf(e + BR::TrailX + 4u * (uint32_t)k)),
                          (uint32_t)gk_fpi4(cpu, gm_rdf(e + BR::TrailY + 4u * (uint32_t)k)), L(L_G)});
            }
        } else {
            // Reached by trail kinds above 1, and by kind 1 when the sprite's LoadFlag is 0. It
            // passes the projectile's centre, not its corner. L_A holds a Single here, although
            // other calls use it as a Long.
            gm_wrf(L(L_D), gk_r4((double)gm_rdf(e + BR::X) + gk_fpi4(cpu, w) / 2));
            gm_wrf(L(L_E), gk_r4((double)gm_rdf(e + BR::Y) + gk_fpi4(cpu, h) / 2));
            gm_wrf(L(L_F), kTrailLength);
            gm_wrf(L(L_A), gk_r4(h / gk_lit_r4(LIT_GLOW_DIV)));
            gm_wr16(L(L_B), GK_TRUE);
            gm_wr16(L(L_C), GK_TRUE);
            // The descriptors point at the entry's own histories, so what the callee writes there
            // is still present next frame.
            const uint32_t tx = view(L(L_TRAIL_X), LIT_TRAIL_TEMPLATE, e + BR::TrailX);
            const uint32_t ty = view(L(L_TRAIL_Y), LIT_TRAIL_TEMPLATE, e + BR::TrailY);
            gk_form1(cpu, me, f1::g_00536110,
                     {L(L_D), L(L_E), tx, ty, L(L_F), L(L_A), st + st::ProjectileRed, st + st::ProjectileGreen,
                      st + st::ProjectileBlue, L(L_B), L(L_C)});
        }
    }

    // 11.-12. The main draw.
    if (!draw) return;
    // The sprite trail turns the type's DrawFlag off for the projectile itself; the flag then
    // affects only the trail images drawn above.
    const int16_t flag2 = trail == TRAIL_SPRITES ? 0 : (int16_t)gm_rdi16(T + BT::DrawFlag);
    // A sprite whose LoadFlag is 0 takes the plain draw at whole coordinates, without fade or
    // rotation.
    if (quad == 0) {
        gm_wr16(L(L_G), (uint16_t)quad);
        gk_form1(cpu, me, f1::g_004D1190,
                 {st + st::ProjectileSprite, (uint32_t)gk_fpi4(cpu, gm_rdf(e + BR::X)),
                  (uint32_t)gk_fpi4(cpu, gm_rdf(e + BR::Y)), L(L_G)});
    } else if (look == 1 && gm_rd16(T + BT::Rotates) != 0) {
        // Despite its name, the form's SrcRect holds the target rectangle here, as left, top,
        // right and bottom. The source rectangle comes from the sprite's definition.
        const double x = gm_rdf(e + BR::X), y = gm_rdf(e + BR::Y);
        const uint32_t sr = me + me::SrcRect;
        gm_wr32(sr + 0, (uint32_t)gk_fpi4(cpu, x));
        gm_wr32(sr + 4, (uint32_t)gk_fpi4(cpu, y));
        gm_wr32(sr + 8, (uint32_t)gk_fpi4(cpu, x + w));
        gm_wr32(sr + 12, (uint32_t)gk_fpi4(cpu, y + h));
        // The image index is kept aside: its Static cell takes the flight angle.
        gk_form1_into(cpu, me, f1::g_004A7070, {e + BR::VelX, e + BR::VelY}, st + st::ProjectileSprite);
        // The cell now holds a Single angle, not a sprite index, so the calls below use the local
        // image. It holds an index again only once another projectile's look is set.
        const int32_t a = gk_fpi4(cpu, gm_rdf(st + st::ProjectileSprite));
        gm_wrf(L(L_D), kOne);
        gk_form1(cpu, me, f1::g_005065F0,
                 {(uint32_t)image, D.a ? D.a + SD::SrcRect : L(L_POS), sr, L(L_D), L(L_D), L(L_D), e + BR::Fade,
                  (uint32_t)a});
        gm_wr16(L(L_G), (uint16_t)flag2);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)image, L(L_G)});
    } else {
        // Upright draw: colour factors of 1 with the fade as opacity, then the position, then the
        // draw call. X and Y go in as raw Single bits, so fractions of a pixel are not rounded off
        // here.
        gk_form1(cpu, me, f1::g_005064E0,
                 {st + st::ProjectileSprite, bits(kOne), bits(kOne), bits(kOne), gm_rd32(e + BR::Fade)});
        gk_form1(cpu, me, f1::g_005060E0, {st + st::ProjectileSprite, gm_rd32(e + BR::X), gm_rd32(e + BR::Y)});
        gm_wr16(L(L_G), (uint16_t)flag2);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)image, L(L_G)});
    }
}
}  // namespace

// Entry point, called with the form as its argument. Statics and shared script parameters are set
// up once, then every active entry up to the highest used index goes to ring or shot.
void g_004AAFE0(guest_cpu* cpu) {
    gk_frame f(cpu, L_END);
    upd u{cpu, f, f.arg(0), 0};
    u.st = gk_form1_statics(u.me);
    // The shared parameters of every scripted projectile: the Static array's own descriptor.
    gm_wr32(f.at(L_PARAMS), u.st + st::ProjectileParams - 12u);
    // The upper bound is read once, so entries added above it during the loop wait for the next
    // call.
    const int32_t n = gm_rdi32(u.me + me::PoolBHighestUsed);
    for (int32_t i = 0; i <= n; i++) {
        const uint32_t e = sc_poolb(u.me, i);
        if (gm_rd16(e + BR::Active) == 0) continue;
        const int32_t shot = gm_rdi32(e + BR::ShotNumber);
        // ShotNumber selects the handler: -1 is a ring, 0 and above a projectile, and anything
        // below -1 is left alone.
        if (shot == RING) u.ring(i, e);
        else if (shot >= 0) u.shot(i, e);
    }
    f.ret(1, 0);
}
