// The two entity pools of the guns and their projectiles: PoolB (enemy
// projectiles and shock rings) with its creation and release, PoolA (guns)
// with creation, release, the release of an object with its guns and the
// per-frame fire loop. Both pools keep a first-free index where every search
// starts and a highest-used index every update loops to.
//
// Stage data names the gun, projectile and sound types by index; those
// indices are resolved before anything is taken or changed, so a stage file
// with a bad index drops the shot (or the gun) instead of writing through
// a wild pointer. A gun type with more than eleven parts is fired only over
// the eleven its record holds.
#include <SDL.h>
#include <cmath>
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
gk_site s_b_type = {"g_004AA8F0 PoolATypes", 0};
gk_site s_b_part = {"g_004AA8F0 PoolATypeRecord.Parts", 0};
gk_site s_b_ptype = {"g_004AA8F0 PoolBTypes", 0};
gk_site s_b_sound = {"g_004AA8F0 StageSoundSlots", 0};
gk_site s_b_set = {"g_004AA8F0 SpriteSets", 0};
gk_site s_b_entry = {"g_004AA8F0 SpriteSetRecord.Entries", 0};
gk_site s_b_def = {"g_004AA8F0 SpriteDefs", 0};
gk_site s_a_type = {"g_004AA6A0 PoolATypes", 0};
gk_site s_f_type = {"g_004AA0D0 PoolATypes", 0};
gk_site s_f_part = {"g_004AA0D0 PoolATypeRecord.Parts", 0};
gk_site s_f_carrier = {"g_004AA0D0 ObjectRecord.Parts", 0};
gk_site s_f_set = {"g_004AA0D0 SpriteSets", 0};
gk_site s_f_entry = {"g_004AA0D0 SpriteSetRecord.Entries", 0};
gk_site s_f_def = {"g_004AA0D0 SpriteDefs", 0};
gk_site s_parts_limit = {"PoolATypeRecord.LastPart", 0};

// These are addresses of constants, not their values. The noted type decides the reader: gk_lit_r8
// for the Double, gk_lit_r4 for the Singles.
enum : uint32_t {
    LIT_FADE_FULL = 0x401398u,    // Double: the full opacity a fade-in reaches
    LIT_LOOK0_HALF = 0x40171Cu,   // Single: half the built-in shot's size
    LIT_AIM_SPREAD = 0x401718u,   // Single: the spread of shots at a Force ship
    LIT_AIM_X = 0x401714u,        // Single: the aim point's x offset on the ship
    LIT_AIM_Y = 0x401710u,        // Single: its y offset
};
// Immediates of the game's code.
enum : int32_t {
    // Gun shots are numbered from 0 upward, so a negative number cannot be mistaken for one.
    RING = -1,                        // ShotNumber of a shock ring
    RING_RUMBLE_STRENGTH = 2, RING_RUMBLE_FRAMES = 30,
    LOOK0_BOX = 16,                   // the built-in shot's hit box
    TRAIL_LAST = 12,
    SCRIPT_VARS_CLEARED = 6,          // creation clears Vars(0 To 5)
    SHIP_FORCE = 1, FORCE_HELD = 1, FORCE_AHEAD = 2,
};

using BR = rec::PoolBRecord;
using AR = rec::PoolARecord;
using AT = rec::PoolATypeRecord;
using AP = rec::PoolAPartRecord;
using BT = rec::PoolBTypeRecord;
using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

uint32_t object_at(int32_t o) { return gk_elem(gk_fixed_sa(gd::ObjectTable), o); }
}  // namespace

// Follows set, entry and sprite index to the sprite definition and returns 0 as soon as the set or
// the entry fails its check. The caller passes its own three sites, so a failure is tied to the
// procedure that asked.
uint32_t sc_set_image(int32_t set, int32_t entry, gk_site* s_set, gk_site* s_entry, gk_site* s_def) {
    gk_ref ss = gk_index(gk_dyn(gd::SpriteSets), set, s_set);
    if (!ss.ok()) return 0;
    gk_ref en = gk_index(gk_dyn(ss.a + rec::SpriteSetRecord::Entries), entry, s_entry);
    if (!en.ok()) return 0;
    return gk_index(gk_dyn(gd::SpriteDefs), en.rdi32(rec::SpriteSetEntry::SpriteIndex), s_def).a;
}

// Returns the address of one part's record inside a gun type, or 0 if the type index fails its
// check.
uint32_t sc_gun_part(int32_t type, int32_t part, gk_site* s_type, gk_site* s_part) {
    gk_ref t = gk_index(gk_dyn(gd::PoolATypes), type, s_type);
    if (!t.ok()) return 0;
    return gk_index(gk_dyn(t.a + AT::Parts), part, s_part).a;
}

// Creation and the fire loop both take their limit from here, so they agree on which parts have a
// shot count and a delay. A LastPart of 14 is cut to 10; a negative one passes through and makes
// their loops run zero times.
int32_t sc_gun_last_part(uint32_t type_rec) {
    int32_t last = gm_rdi32(type_rec + AT::LastPart);
    if (last > SC_GUN_PARTS_LAST) {
        if (gk_site_once(&s_parts_limit)) {
            SDL_Log("jogo: tipo de arma com %d partes; só as primeiras %d disparam", last + 1, SC_GUN_PARTS_LAST + 1);
        }
        return SC_GUN_PARTS_LAST;
    }
    return last;
}

// ---- PoolB ------------------------------------------------------------------------

void g_004AA8F0(guest_cpu* cpu) {
    // Creates one PoolB entry. After the object come six arguments by address: shot number, gun
    // type, part, x, y and target player. A negative shot number takes the short path without any
    // type record. Both early returns happen before the first write, so a dropped shot leaves the
    // pool as it was.
    enum : uint32_t { L_STRENGTH = 0, L_FRAMES = 4, L_FLAGS = 8, L_POS = 16, L_VOL = 32, L_MISSING = 48,
                      L_DX = 64, L_DY = 68, L_END = 72 };
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0);
    const int32_t shot = gm_rdi32(f.arg(1)), type = gm_rdi32(f.arg(2)), part = gm_rdi32(f.arg(3));
    const uint32_t a_x = f.arg(4), a_y = f.arg(5), a_target = f.arg(6);

    // No slot below PoolBFirstFree is free: creation moves the index past the slot it took and
    // release lowers it. Starting here therefore skips no usable slot.
    int32_t i = gm_rdi32(me + me::PoolBFirstFree);
    for (; i <= SC_POOLB_LAST; i++)
        if (gm_rd16(sc_poolb(me, i) + BR::Active) == 0) break;
    if (i > SC_POOLB_LAST) { f.ret(7, 0); return; }

    uint32_t P = 0, T = 0;
    // A ring has no gun part or projectile type behind it, so P and T stay 0 and must not be read
    // on its path.
    if (shot >= 0) {
        P = sc_gun_part(type, part, &s_b_type, &s_b_part);
        if (P) T = gk_index(gk_dyn(gd::PoolBTypes), gm_rdi32(P + AP::ProjectileType), &s_b_ptype).a;
        if (!T) { f.ret(7, 0); return; }
    }

    const uint32_t e = sc_poolb(me, i);
    gm_wr16(e + BR::Active, GK_TRUE);
    gm_wr32(e + BR::ShotNumber, (uint32_t)shot);
    gm_wr32(e + BR::GunType, (uint32_t)type);
    gm_wr32(e + BR::GunPart, (uint32_t)part);

    if (shot < 0) {
        if (shot == RING) {
            gm_wrf(e + BR::X, gm_rdf(a_x));
            gm_wrf(e + BR::Y, gm_rdf(a_y));
            // For a ring the part argument is a plain amount, and about three quarters of it are
            // kept: 100 becomes 75, and 10 becomes 8 because 10 / 4 is cut to 2.
            gm_wr32(e + BR::GunPart, (uint32_t)(part - part / 4));
            gm_wr32(f.at(L_STRENGTH), RING_RUMBLE_STRENGTH);
            gm_wr32(f.at(L_FRAMES), RING_RUMBLE_FRAMES);
            gk_form1(cpu, me, f1::g_00529870, {f.at(L_STRENGTH), f.at(L_FRAMES), a_target});
        }
    } else {
        const int32_t s = gm_rdi32(T + BT::Sound);
        if (gm_rd16(gd::SoundEnabled) != 0 && s >= 0) {
            // A sound index that fails its check only leaves the shot silent; the projectile is
            // still created.
            uint32_t slot = gk_elem_checked(gk_dyn(gd::StageSoundSlots), s, &s_b_sound);
            if (slot) {
                var_set_i2(f.at(L_POS), 0);
                // This Variant is built by hand as a reference: the type word first, then at
                // offset 8 the address of SoundVolume, so the volume itself is not copied here.
                gm_wr16(f.at(L_VOL), VT_I4 | VT_BYREF);
                gm_wr32(f.at(L_VOL) + 8, gd::SoundVolume);
                var_set_error(f.at(L_MISSING), VAR_MISSING);
                gk_form1(cpu, me, f1::g_004EEAA0,
                         {slot, f.at(L_FLAGS), f.at(L_POS), f.at(L_VOL), f.at(L_MISSING), f.at(L_MISSING)});
            }
        }
        // Slots are reused and release clears only Active, so the wait count, variables and trail
        // of the previous projectile have to be wiped here.
        gm_wrf(e + BR::WaitCount, 0.0f);
        for (int k = 0; k < SCRIPT_VARS_CLEARED; k++) gm_wrf(e + BR::Vars + 4u * (uint32_t)k, 0.0f);
        for (int k = 0; k <= TRAIL_LAST; k++) {
            gm_wrf(e + BR::TrailX + 4u * (uint32_t)k, -1.0f);
            gm_wrf(e + BR::TrailY + 4u * (uint32_t)k, -1.0f);
            gm_wr32(e + BR::TrailSprite + 4u * (uint32_t)k, (uint32_t)-1);
        }
        gm_wrf(e + BR::Fade, 0.0f);
        // The added 1 keeps the divisor above zero when FadeIn is 0; the step is then the full
        // opacity. A FadeIn of 4 gives a fifth of it per step.
        gm_wrf(e + BR::FadeStep, gk_r4(gk_lit_r8(LIT_FADE_FULL) / ((double)gm_rdi32(T + BT::FadeIn) + 1.0)));

        const int32_t look = gm_rdi32(T + BT::Look);
        if (look == 0) {
            const double c = gk_lit_r4(LIT_LOOK0_HALF);
            // The caller gives the middle of the shot, while the entry stores its upper left
            // corner.
            gm_wrf(e + BR::X, gk_r4((double)gm_rdf(a_x) - c));
            gm_wrf(e + BR::Y, gk_r4((double)gm_rdf(a_y) - c));
            gm_wr32(e + BR::HitLeft, 0);
            gm_wr32(e + BR::HitTop, 0);
            gm_wr32(e + BR::HitRight, LOOK0_BOX);
            gm_wr32(e + BR::HitBottom, LOOK0_BOX);
        } else if (look == 1) {
            gk_ref D{sc_set_image(gm_rdi32(T + BT::SpriteSet), 0, &s_b_set, &s_b_entry, &s_b_def)};
            const uint32_t r = SD::SrcRect;
            // Offsets 0, 4, 8 and 12 are the left, top, right and bottom of the source rectangle.
            // The halves are cut to whole pixels, so a width of 21 shifts x by 10.
            int32_t w = D.rdi32(r + 8) - D.rdi32(r + 0), h = D.rdi32(r + 12) - D.rdi32(r + 4);
            gm_wrf(e + BR::X, gk_r4((double)gm_rdf(a_x) - (double)(w / 2)));
            gm_wrf(e + BR::Y, gk_r4((double)gm_rdf(a_y) - (double)(h / 2)));
        }
        gm_wrf(e + BR::Damage, gm_rdf(P + AP::Damage));
        gm_wrf(e + BR::Speed, gm_rdf(P + AP::Speed));

        // A shot that is not aimed starts at rest, at the beginning of the script its gun part
        // names. An aimed one gets script number -1 and a velocity fixed here.
        if (gm_rd16(P + AP::Aimed) == 0) {
            gm_wr32(e + BR::ScriptNo, gm_rd32(P + AP::ScriptNo));
            gm_wrf(e + BR::VelX, 0.0f);
            gm_wrf(e + BR::VelY, 0.0f);
            gm_wr32(e + BR::Ip, 0);
            gm_wr32(e + BR::AnimEntry, 0);
            gm_wr32(e + BR::AnimTime, 0);
        } else {
            gm_wr32(e + BR::ScriptNo, (uint32_t)-1);
            const int32_t p = gm_rdi32(a_target);
            const uint32_t ship = gk_fixed_elem(me + me::Players, p);
            const uint32_t wpn = gk_fixed_elem(me + me::PlayerWeapons, p);
            const double sx = ship ? gm_rdf(ship + rec::PlayerRecord::ShipX) : 0.0;
            const double sy = ship ? gm_rdf(ship + rec::PlayerRecord::ShipY) : 0.0;
            int32_t tx, ty;
            if (wpn && gm_rdi32(wpn + rec::PlayerWeaponRecord::ShipKind) == SHIP_FORCE) {
                var_set_error(f.at(L_MISSING), VAR_MISSING);
                const double k = gk_lit_r4(LIT_AIM_SPREAD);
                // The random y is drawn before any random x. Swapping the two would hand the
                // numbers of the Rnd sequence to the other axis.
                ty = gk_fpi4(cpu, sy + k * gk_import_fp(cpu, "#593", {f.at(L_MISSING)}));
                const int32_t state = gm_rdi32(me + me::ForceDevice + rec::ForceDevice::State);
                // The device's state settles x: ahead adds the whole spread, held adds nothing,
                // and any other state adds a random share of it.
                if (state == FORCE_AHEAD) tx = gk_fpi4(cpu, sx + k);
                else if (state == FORCE_HELD) tx = gk_fpi4(cpu, sx);
                else tx = gk_fpi4(cpu, sx + k * gk_import_fp(cpu, "#593", {f.at(L_MISSING)}));
            } else {
                tx = gk_fpi4(cpu, sx + gk_lit_r4(LIT_AIM_X));
                ty = gk_fpi4(cpu, sy + gk_lit_r4(LIT_AIM_Y));
            }
            // The distance starts from the stored position, so this must stay after the look
            // branch that sets it.
            gm_wrf(f.at(L_DX), gk_r4((double)tx - gm_rdf(e + BR::X)));
            gm_wrf(f.at(L_DY), gk_r4((double)ty - gm_rdf(e + BR::Y)));
            const double a = gk_form1_r4(cpu, me, f1::g_004A6FA0, {f.at(L_DX), f.at(L_DY)});
            gm_wr32(e + BR::Ip, 0);
            gm_wr32(e + BR::AnimEntry, 0);
            gm_wr32(e + BR::AnimTime, 0);
            const double speed = gm_rdf(e + BR::Speed);
            // The angle splits the speed over the axes: speed 4 at angle 0 gives (4, 0).
            gm_wrf(e + BR::VelX, gk_r4(speed * std::cos(a)));
            gm_wrf(e + BR::VelY, gk_r4(speed * std::sin(a)));
        }
    }
    // The search passed over used slots only, so everything up to i is now taken. After the last
    // slot this points one past the end, and the next search finds the pool full at once.
    gm_wr32(me + me::PoolBFirstFree, (uint32_t)(i + 1));
    if (gm_rdi32(me + me::PoolBHighestUsed) < i) gm_wr32(me + me::PoolBHighestUsed, (uint32_t)i);
    f.ret(7, 0);
}

// Releases a PoolB slot and restores both bounds. Apart from Active the record keeps its old
// contents until creation writes over them.
void g_004AA830(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t i = (int32_t)ARG(1);
    gk_ref e{gk_fixed_elem(me + me::PoolB, i)};
    e.wr16(BR::Active, 0);
    // Only a lower slot may move the index; raising it would hide free slots from the search.
    if (i < gm_rdi32(me + me::PoolBFirstFree)) gm_wr32(me + me::PoolBFirstFree, (uint32_t)i);
    if (i == gm_rdi32(me + me::PoolBHighestUsed)) {
        // The walk down begins at the slot itself, which is why Active is cleared first. With 0, 3
        // and 7 in use, releasing 7 stops at 3. An empty pool gives -1, so loops up to the highest
        // index do not run.
        int32_t j = i;
        for (; j >= 0; j--)
            if (gm_rd16(sc_poolb(me, j) + BR::Active) != 0) break;
        gm_wr32(me + me::PoolBHighestUsed, (uint32_t)(j < 0 ? -1 : j));
    }
    RET(2, 0);
}

// ---- PoolA ------------------------------------------------------------------------

void g_004AA6A0(guest_cpu* cpu) {
    // Creates a gun. The flag in the fourth argument after the object decides what the second and
    // third mean: the owning object and part when it is 0, otherwise a fixed position in whole
    // numbers. A full pool or a bad type returns before anything is written.
    const uint32_t me = ARG(0);
    const int32_t type = gm_rdi32(ARG(1)), a = gm_rdi32(ARG(2)), b = gm_rdi32(ARG(3));
    const int32_t free_standing = gm_rdi16(ARG(4)), target = gm_rdi32(ARG(5));

    int32_t i = gm_rdi32(me + me::PoolAFirstFree);
    for (; i <= SC_POOLA_LAST; i++)
        if (gm_rd16(sc_poola(me, i) + AR::Active) == 0) break;
    if (i > SC_POOLA_LAST) { RET(6, 0); return; }
    gk_ref T = gk_index(gk_dyn(gd::PoolATypes), type, &s_a_type);
    if (!T.ok()) { RET(6, 0); return; }

    const uint32_t g = sc_poola(me, i);
    gm_wr16(g + AR::Active, GK_TRUE);
    if (free_standing == 0) {
        gm_wr32(g + AR::OwnerObject, (uint32_t)a);
        gm_wr32(g + AR::OwnerPart, (uint32_t)b);
    } else {
        // The fire loop takes a negative owner as the sign to use X and Y instead of a carrier's
        // position.
        gm_wr32(g + AR::OwnerObject, (uint32_t)-1);
        gm_wr32(g + AR::OwnerPart, (uint32_t)-1);
        gm_wrf(g + AR::X, (float)a);
        gm_wrf(g + AR::Y, (float)b);
    }
    gm_wr32(g + AR::ShotCount, 0);
    gm_wr32(g + AR::TargetPlayer, (uint32_t)target);
    gm_wr32(g + AR::GunType, (uint32_t)type);
    const uint32_t parts = gk_dyn(T.a + AT::Parts);
    // The counter lives in the game's own LoopJ field, so code called from this loop must not
    // change it.
    for (gk_for l(me + me::LoopJ, 0, sc_gun_last_part(T.a)); l.test(); l.next()) {
        const uint32_t q = gk_elem(parts, l.i());
        // The fire loop shoots while the count is 0 or more, so Shots = 2 means three shots, at 2,
        // 1 and 0. The -1 given to a part without a record marks it as spent from the start.
        gm_wr32(g + AR::ShotsLeft + 4u * (uint32_t)l.i(), q ? gm_rd32(q + AP::Shots) : (uint32_t)-1);
        gm_wr32(g + AR::Delay + 4u * (uint32_t)l.i(), q ? gm_rd32(q + AP::StartDelay) : 0u);
    }
    gm_wr32(me + me::PoolAFirstFree, (uint32_t)(i + 1));
    if (gm_rdi32(me + me::PoolAHighestUsed) < i) gm_wr32(me + me::PoolAHighestUsed, (uint32_t)i);
    RET(6, 0);
}

// Releases a gun slot with the same bounds upkeep as g_004AA830. The fire loop calls it while
// walking the pool, which works because no record is moved.
void g_004AA010(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t i = (int32_t)ARG(1);
    gk_ref g{gk_fixed_elem(me + me::PoolA, i)};
    g.wr16(AR::Active, 0);
    if (i < gm_rdi32(me + me::PoolAFirstFree)) gm_wr32(me + me::PoolAFirstFree, (uint32_t)i);
    if (i == gm_rdi32(me + me::PoolAHighestUsed)) {
        int32_t j = i;
        for (; j >= 0; j--)
            if (gm_rd16(sc_poola(me, j) + AR::Active) != 0) break;
        gm_wr32(me + me::PoolAHighestUsed, (uint32_t)(j < 0 ? -1 : j));
    }
    RET(2, 0);
}

// Releases an object: its guns first, then the record, then the bounds of the object table. A gun
// left behind would still carry this index and fire from whatever object takes the slot next.
void g_004AC810(guest_cpu* cpu) {
    // The empty record assigned over the object's type part: all numbers 0, no strings, no arrays.
    gk_frame f(cpu, rec::ObjectTypeRecord::SIZE);
    const uint32_t me = f.arg(0);
    const int32_t o = f.argi(1);
    // The bound is read once. Releasing guns can lower the stored one during the loop, but the
    // slots above it are then inactive and get skipped.
    const int32_t n = gm_rdi32(me + me::PoolAHighestUsed);
    for (int32_t k = 0; k <= n; k++) {
        const uint32_t g = sc_poola(me, k);
        if (gm_rd16(g + AR::Active) != 0 && gm_rdi32(g + AR::OwnerObject) == o)
            gk_form1(cpu, me, f1::g_004AA010, {(uint32_t)k});
    }
    const uint32_t obj = object_at(o);
    if (obj) {
        gm_wr16(obj + OR::InUse, 0);
        gm_wr16(obj + OR::Dying, 0);
        // The assignment goes through the runtime with the type's descriptor because the record
        // owns strings and arrays, which a plain fill with zeros would leak.
        gk_import(cpu, "__vbaRecAssign", {lit::ObjectTypeDescriptor, obj, f.at(0)});
    }
    if (o < gm_rdi32(gd::ObjectFirstFree)) gm_wr32(gd::ObjectFirstFree, (uint32_t)o);
    if (o == gm_rdi32(gd::ObjectHighestUsed)) {
        // InUse was cleared above, so the walk down passes this object and stops at the next one
        // in use, or ends at -1.
        int32_t j = o;
        for (; j >= 0; j--) {
            const uint32_t x = object_at(j);
            if (x && gm_rd16(x + OR::InUse) != 0) break;
        }
        gm_wr32(gd::ObjectHighestUsed, (uint32_t)(j < 0 ? -1 : j));
    }
    f.ret(2, 0);
}

// Runs the guns for one frame. Each active gun is checked against its carrier and type, then each
// of its parts fires while its delay has run out and shots remain. Shots are created through
// g_004AA8F0, and a gun whose parts are all spent releases itself.
void g_004AA0D0(guest_cpu* cpu) {
    enum : uint32_t { L_J = 0, L_X = 4, L_Y = 8, L_END = 12 };
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0);
    const int32_t n = gm_rdi32(me + me::PoolAHighestUsed);
    for (int32_t i = 0; i <= n; i++) {
        const uint32_t g = sc_poola(me, i);
        if (gm_rd16(g + AR::Active) == 0) continue;

        // The carrier: a mounted gun lives while its part is visible; a part
        // the carrier does not have (or a carrier without parts) ends it.
        const int32_t owner = gm_rdi32(g + AR::OwnerObject);
        // Both stay 0 for a free-standing gun. Past the check below, a mounted gun has a valid O
        // and R, which the muzzle position relies on.
        uint32_t O = 0, R = 0;
        if (owner >= 0) {
            O = object_at(owner);
            if (O) R = gk_elem_checked(gk_dyn(O + OR::Parts), gm_rdi32(g + AR::OwnerPart), &s_f_carrier);
            if (!R || gm_rd16(R + OP::Visible) == 0) {
                gk_form1(cpu, me, f1::g_004AA010, {(uint32_t)i});
                continue;
            }
        }
        gk_ref T = gk_index(gk_dyn(gd::PoolATypes), gm_rdi32(g + AR::GunType), &s_f_type);
        if (!T.ok()) {
            gk_form1(cpu, me, f1::g_004AA010, {(uint32_t)i});
            continue;
        }
        const int32_t m = sc_gun_last_part(T.a);
        const uint32_t parts = gk_dyn(T.a + AT::Parts);
        // The part index is kept in the frame because g_004AA8F0 takes it by address.
        for (gm_wr32(f.at(L_J), 0); gm_rdi32(f.at(L_J)) <= m; gm_wr32(f.at(L_J), gm_rd32(f.at(L_J)) + 1)) {
            const int32_t j = gm_rdi32(f.at(L_J));
            const uint32_t shots = g + AR::ShotsLeft + 4u * (uint32_t)j, delay = g + AR::Delay + 4u * (uint32_t)j;
            gk_ref Q = gk_index(parts, j, &s_f_part);
            // A reload of 0 or less keeps this loop going, so one part can fire all its remaining
            // shots in a single frame. It still ends, because every pass takes one from the count.
            while (gm_rdi32(delay) <= 0 && gm_rdi32(shots) >= 0) {
                double x, y;
                if (owner < 0) {
                    x = (double)gm_rdf(g + AR::X) + Q.rdf(AP::MuzzleX);
                    y = (double)gm_rdf(g + AR::Y) + Q.rdf(AP::MuzzleY);
                } else {
                    // The muzzle offset counts from the middle of the image the part shows now, so
                    // the point shifts when the image changes size.
                    gk_ref D{sc_set_image(gm_rdi32(R + OP::SpriteSet), gm_rdi32(R + OP::SpriteEntry), &s_f_set,
                                          &s_f_entry, &s_f_def)};
                    const uint32_t r = SD::SrcRect;
                    x = (double)gm_rdf(O + OR::X) + gm_rdf(R + OP::OffsetX);
                    x = x + (double)((D.rdi32(r + 8) - D.rdi32(r + 0)) / 2);
                    x = x + Q.rdf(AP::MuzzleX);
                    y = (double)gm_rdf(O + OR::Y) + gm_rdf(R + OP::OffsetY);
                    y = y + (double)((D.rdi32(r + 12) - D.rdi32(r + 4)) / 2);
                    y = y + Q.rdf(AP::MuzzleY);
                    // For a gun that turns, the point is moved back by half the texture width and
                    // height, scaled by what the two procedures return for the part's angle in
                    // whole units.
                    if (T.rdi16(AT::TurnsWithPart) != 0) {
                        const int32_t a = gk_fpi4(cpu, gm_rdf(R + OP::Angle));
                        const double c = gk_form1_r4(cpu, me, f1::g_004E9D50, {(uint32_t)a});
                        const double s = gk_form1_r4(cpu, me, f1::g_004E9DF0, {(uint32_t)a});
                        x = (double)gk_r4(x) - (double)(gk_fpi4(cpu, c * D.rdi16(SD::TexWidth)) / 2);
                        y = (double)gk_r4(y) - (double)(gk_fpi4(cpu, s * D.rdi16(SD::TexHeight)) / 2);
                    }
                }
                gm_wrf(f.at(L_X), gk_r4(x));
                gm_wrf(f.at(L_Y), gk_r4(y));
                // The count is passed before it is raised, so the first shot is number 0 and never
                // looks like a ring.
                gk_form1(cpu, me, f1::g_004AA8F0,
                         {g + AR::ShotCount, g + AR::GunType, f.at(L_J), f.at(L_X), f.at(L_Y), g + AR::TargetPlayer});
                // The shot is counted even when g_004AA8F0 dropped it for lack of a slot, so a
                // full pool does not make a gun last longer.
                gm_wr32(g + AR::ShotCount, gm_rd32(g + AR::ShotCount) + 1);
                gm_wr32(shots, gm_rd32(shots) - 1);
                if (gm_rdi32(shots) < 0) {
                    // Starting at -1 makes the count comparable with the last index: with m = 2,
                    // three spent parts bring it to 2 and the gun is released.
                    int32_t count = -1;
                    for (int32_t k = 0; k <= m; k++)
                        if (gm_rdi32(g + AR::ShotsLeft + 4u * (uint32_t)k) == -1) count++;
                    if (count == m) {
                        gk_form1(cpu, me, f1::g_004AA010, {(uint32_t)i});
                        // This leaves only the shot loop. The remaining parts are still visited,
                        // but with their counts at -1 none of them fires.
                        break;
                    }
                } else {
                    gm_wr32(delay, (uint32_t)Q.rdi32(AP::Reload));
                }
            }
            // This also runs on the frame of a shot. A reload of 5 drops to 4 at once and reaches
            // 0 four frames later, so the next shot comes five frames after the last.
            gm_wr32(delay, gm_rd32(delay) - 1);
        }
    }
    f.ret(1, 0);
}
