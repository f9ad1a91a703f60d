// The area blast: the object stays drawn for 15 frames, then explodes over
// its hit box widened by a margin, hurting the ships inside and striking the
// other objects inside with repeated area hits until the strength is used up
// or a hit takes none. SpecialDeath holds margin, shield loss and strength as
// digit groups: strength x 10000 + margin x 10 + (shield factor + 1).
#include "game/objects/objects_internal.h"

namespace {
using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using PR = rec::PlayerRecord;

enum : uint32_t {
    LIT_SHIP_TOP = 0x401748u,     // Single: the ship's box, above its position
    LIT_SHIP_BOTTOM = 0x40174Cu,  // Single: below
    LIT_SHIP_LEFT = 0x401750u,    // Single: left
    LIT_SHIP_RIGHT = 0x401754u,   // Single: right
};
enum : int32_t {
    LENGTH = 15,
    // For example 500403 splits into strength 500403 / 10000 = 50, margin 50040 % 1000 = 40 and
    // last digit 3. The digit less one is the shield factor, 2, which costs a ship 20 shield.
    MARGIN_DIV = 10, MARGIN_MOD = 1000, SHIELD_MOD = 10, STRENGTH_DIV = 10000, SHIELD_STEP = 10,
    SMOKE_COUNT = 3, SMOKE_LIFE = 10, SMOKE_KIND = 0,
    NO_PLAYER = -1,
};
// Code immediates of the smoke particles.
const float SMOKE_R = 0.1f, SMOKE_G = 0.2f, SMOKE_B = 1.0f;

// The colour, lifetime and size cells are passed by address, so they are refilled for each of the
// three particles. The hit box gives the size, its width going through the OBU_ANGLE cell.
void smoke(guest_cpu* cpu, ob_upd* u, uint32_t o) {
    for (int k = 0; k < SMOKE_COUNT; k++) {
        gm_wrf(u->at(OBU_A), 0.0f);
        gm_wrf(u->at(OBU_B), 0.0f);
        gm_wrf(u->at(OBU_C), SMOKE_R);
        gm_wrf(u->at(OBU_D), SMOKE_G);
        gm_wrf(u->at(OBU_E), SMOKE_B);
        gm_wr32(u->at(OBU_F), 0);
        gm_wr32(u->at(OBU_G), (uint32_t)SMOKE_LIFE);
        gm_wr32(u->at(OBU_H), (uint32_t)SMOKE_KIND);
        gm_wrf(u->at(OBU_ANGLE), (float)gm_rdi32(o + OR::HitWidth));
        gk_form1(cpu, u->me, f1::g_004EA7E0,
                 {gm_rd32(o + OR::X), gm_rd32(o + OR::Y), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D),
                  u->at(OBU_E), gm_rd32(o + OR::HitHeight), u->at(OBU_F), u->at(OBU_G), u->at(OBU_H),
                  u->at(OBU_ANGLE)});
    }
}

// The shared state fields change meaning on the way: ObjPartIndex is the margin and later the part
// counter, ObjInnerIndex the shield factor and later the strength, ObjWork180 the player counter
// and later the strength left. The order of the steps therefore matters.
void blast(guest_cpu* cpu, ob_upd* u, uint32_t o) {
    const uint32_t st = u->st;
    const int32_t v = gm_rdi32(o + OR::SpecialDeath);
    gm_wr32(st + st::ObjPartIndex, (uint32_t)((v / MARGIN_DIV) % MARGIN_MOD));
    const int32_t d = gm_rdi32(st + st::ObjPartIndex);
    gm_wrf(st + st::ObjWorkX, gk_r4((double)gm_rdf(o + OR::X) - d));
    gm_wrf(st + st::ObjWorkY, gk_r4((double)gm_rdf(o + OR::Y) - d));
    // The edges are read back after being stored as Singles, so the ship test and the area hits
    // use the same rounded values as the burst.
    const double left = gm_rdf(st + st::ObjWorkX), top = gm_rdf(st + st::ObjWorkY);
    // The margin counts twice because left already lies one margin outside: X 100, width 60 and
    // margin 40 give 60 to 200.
    const double right = left + d + d + gm_rdi32(o + OR::HitWidth);
    const double bottom = top + d + d + gm_rdi32(o + OR::HitHeight);
    gm_wrf(u->at(OBU_C), gk_r4(right));
    gm_wrf(u->at(OBU_D), gk_r4(bottom));
    gk_form1(cpu, u->me, f1::g_004EABE0, {st + st::ObjWorkX, st + st::ObjWorkY, u->at(OBU_C), u->at(OBU_D)});
    gm_wr32(st + st::ObjInnerIndex, (uint32_t)(v % SHIELD_MOD - 1));
    // A last digit of 0 or 1 gives a factor of -1 or 0, and ships are then spared.
    if (gm_rdi32(st + st::ObjInnerIndex) > 0) {
        for (gk_for k(st + st::ObjWork180, 0, gm_rdi32(gd::LastPlayerIndex)); k.test(); k.next()) {
            const uint32_t S = gk_fixed_elem(u->me + me::Players, k.i());
            if (!S || gm_rdi32(S + PR::DeathCounter) != 0) continue;
            const double sx = gm_rdf(S + PR::ShipX), sy = gm_rdf(S + PR::ShipY);
            // All four comparisons are strict, so a ship box that just touches the blast's edge is
            // not hurt.
            if (gk_gt(sx + gk_lit_r4(LIT_SHIP_RIGHT), left) && gk_lt(sx + gk_lit_r4(LIT_SHIP_LEFT), right) &&
                gk_gt(sy + gk_lit_r4(LIT_SHIP_BOTTOM), top) && gk_lt(sy + gk_lit_r4(LIT_SHIP_TOP), bottom)) {
                ob_sound(cpu, u, u->me + me::SndObjectA);
                gm_wrf(S + PR::Shield, gk_r4((double)gm_rdf(S + PR::Shield) -
                                             SHIELD_STEP * gm_rdi32(st + st::ObjInnerIndex)));
            }
        }
    }
    gm_wr32(st + st::ObjWork180, (uint32_t)(v / STRENGTH_DIV));
    int32_t r = gm_rdi32(st + st::ObjWork180);
    // Each pass strikes one object and carries the rest on: strength 50 against 30 hit points
    // leaves 20, and an object that survives those 20 leaves 0. An unchanged value means that
    // nothing took any strength, so another pass would only repeat it.
    for (;;) {
        gm_wr32(st + st::ObjInnerIndex, (uint32_t)r);
        gm_wr16(u->at(OBU_A), 0);
        gm_wr16(u->at(OBU_B), GK_TRUE);
        gm_wr32(u->at(OBU_E), 0);
        gm_wr16(u->at(OBU_F), 0);
        // With no player and its own object excluded, the blast's kills skip the beam check and
        // award no score for objects that explode at once.
        gm_wr32(u->at(OBU_G), (uint32_t)NO_PLAYER);
        gk_form1(cpu, u->me, f1::g_004C3E10,
                 {(uint32_t)gk_fpi4(cpu, left), (uint32_t)gk_fpi4(cpu, top), (uint32_t)gk_fpi4(cpu, right),
                  (uint32_t)gk_fpi4(cpu, bottom), (uint32_t)r, u->at(OBU_A), u->at(OBU_B), st + st::ObjIndex,
                  u->at(OBU_E), u->at(OBU_F), u->at(OBU_G), st + st::ObjWork180});
        const int32_t left_over = gm_rdi32(st + st::ObjWork180);
        if (left_over == r || left_over < 1) break;
        r = left_over;
    }
    for (gk_for j(st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        // The lock covers the whole use of p, and the unlock at the end of the pass also runs for
        // hidden or missing parts.
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            const uint32_t D = ob_take_image(u, p);
            if (D) {
                const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
                const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
                ob_part_blast(cpu, u, p, px + gm_rdi32(D + SD::OutlineLeft), py + gm_rdi32(D + SD::OutlineTop),
                              px + gm_rdi32(D + SD::OutlineRight), py + gm_rdi32(D + SD::OutlineBottom), false);
            } else {
                ob_blast_tally(cpu, u, p);   // an empty image leaves no sparks
            }
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
}
}  // namespace

// Called once per frame while the object dies. The guns are released and the smoke made when the
// timer is 0; the call that brings it to 15 runs the blast and returns OB_RELEASE, the earlier
// ones OB_NEXT. The timer advances even on frames that are not drawn.
int ob_death_area_blast(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    const int32_t t = gm_rdi32(o + OR::StateTimer);
    if (gm_rd16(u->me + me::DrawThisFrame) != 0) ob_draw_visible_parts(cpu, u);
    if (t == 0) {
        ob_release_guns(cpu, u);
        smoke(cpu, u, o);
    }
    gm_wr32(o + OR::StateTimer, (uint32_t)(t + 1));
    if (t + 1 != LENGTH) return OB_NEXT;
    blast(cpu, u, o);
    return OB_RELEASE;
}
