// The fragment burst: the object vanishes and throws six animated fragments
// of its type's fragment set from the centre of its hit box. Each flies on a
// gravity arc, trails smoke, and explodes on another object, a ship (which
// loses shield), the Force or a Pyrocore particle, or at frame 160; one that
// falls below the play field vanishes. The object is released when no
// fragment is left on screen or at frame 160.
#include <cmath>
#include "game/objects/objects_internal.h"
#include "vbrt/variant.h"

namespace {
using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using OR = rec::ObjectRecord;

gk_site s_set = {"g_004B5850 SpriteSets (fragments)", 0};
gk_site s_entry = {"g_004B5850 SpriteSetRecord.Entries (fragments)", 0};
gk_site s_def = {"g_004B5850 SpriteDefs (fragments)", 0};

enum : uint32_t {
    LIT_GONE = 0x401400u,       // Single: an angle not above it marks a fragment gone
    LIT_SPREAD = 0x40188Cu,     // Single: the range of the random angles
    LIT_HALF = 0x4013F0u,       // Double: gravity scale and smoke velocity offset
    LIT_SMOKE_DIV = 0x4016C8u,  // Double: image width plus height over this is the smoke size
    LIT_FORCE_FAR = 0x401888u,  // Single: the Force's far edge
    LIT_FORCE_NEAR = 0x4013C0u, // Single: the Force's near edge
    LIT_SHIELD_LOSS = 0x401730u,// Double: shield a ship loses to a fragment
};
enum : int32_t {
    FRAGMENTS = 6, SPEED = 5, BOTTOM = 550, LENGTH = 160, NO_FRAGMENT = -2, ANIM_START = 9999,
    SMOKE_LIFE = 12, SMOKE_KIND = 10, PYRO_SLOTS = 2, PYRO_FREE = -1, PYRO_SIZE = 32,
    SPARK_POOL = 1, SPARK_COUNT = 150, EXPLOSION_SOUND = 2, ANGLES = 360,
};
const float WHITE = 1.0f;

uint32_t angle_at(uint32_t o, int32_t k) { return o + OR::Vars + 4u * (uint32_t)k; }
uint32_t entry_at(uint32_t o, int32_t k) { return o + 0x9Cu + 4u * (uint32_t)k; }
uint32_t anim_at(uint32_t o, int32_t k) { return o + 0xB4u + 4u * (uint32_t)k; }

double rnd(guest_cpu* cpu, ob_upd* u) {
    var_set_error(u->at(OBU_MISSING), VAR_MISSING);
    return gk_import_fp(cpu, "#593", {u->at(OBU_MISSING)});
}

// The Single of a 360-entry angle table; an angle of 360 or more is the same
// direction as its remainder, so the table is never read past its end.
float table(uint32_t me, uint32_t cell, int32_t a) {
    const int32_t i = ((a % ANGLES) + ANGLES) % ANGLES;
    return gm_rdf(gm_rd32(me + cell) + 4u * (uint32_t)i);
}

// The animation step of fragment k; `anim` is its further value or, when 0, the start marker.
void animate(guest_cpu* cpu, ob_upd* u, uint32_t o, int32_t k, uint32_t anim) {
    gm_wr32(u->at(OBU_A), (uint32_t)gk_fpi4(cpu, gm_rdf(o + OR::Vars)));
    gm_wr16(u->at(OBU_ENTRY_VAR), VT_R4 | VT_BYREF);
    gm_wr32(u->at(OBU_ENTRY_VAR) + 8, entry_at(o, k));
    if (anim) {
        gm_wr16(u->at(OBU_COUNTER_VAR), VT_R4 | VT_BYREF);
        gm_wr32(u->at(OBU_COUNTER_VAR) + 8, anim);
    } else {
        gm_wr16(u->at(OBU_COUNTER_VAR), VT_I2);
        gm_wr16(u->at(OBU_COUNTER_VAR) + 8, (uint16_t)ANIM_START);
    }
    gk_form1(cpu, u->me, f1::g_004B5520, {u->at(OBU_A), u->at(OBU_ENTRY_VAR), u->at(OBU_COUNTER_VAR)});
}

// Sets the fragments off: guns released, parts hidden, six random angles and
// images. False when the object's fragment set does not exist.
bool start(guest_cpu* cpu, ob_upd* u, uint32_t o) {
    ob_release_guns(cpu, u);
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t p = gk_elem(gk_dyn(o + OR::Parts), j.i());
        if (p) gm_wr16(p + rec::ObjectPartRecord::Visible, 0);
    }
    gm_wrf(o + OR::Vars, (float)(gm_rdi32(o + OR::FragmentSet) - 1));
    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gk_fpi4(cpu, gm_rdf(o + OR::Vars)), &s_set);
    if (!S.ok()) return false;   // stage data naming no set: nothing to throw
    for (gk_for k(u->st + st::ObjPartIndex, 1, FRAGMENTS); k.test(); k.next()) {
        const double ra = rnd(cpu, u);
        gm_wrf(angle_at(o, k.i()), (float)(gk_fpi4(cpu, ra * gk_lit_r4(LIT_SPREAD)) + 1));
        const double re = rnd(cpu, u);
        gm_wrf(entry_at(o, k.i()), (float)std::floor(re * (S.rdi32(rec::SpriteSetRecord::LastEntry) + 1)));
        animate(cpu, u, o, k.i(), 0);
    }
    return true;
}

void smoke(guest_cpu* cpu, ob_upd* u, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size) {
    const double r1 = rnd(cpu, u), r2 = rnd(cpu, u);
    const double d3 = gk_lit_r8(LIT_HALF);
    gm_wrf(u->at(OBU_A), gk_r4(r1 - d3));
    gm_wrf(u->at(OBU_B), gk_r4(r2 - d3));
    gm_wrf(u->at(OBU_C), WHITE);
    gm_wrf(u->at(OBU_D), WHITE);
    gm_wrf(u->at(OBU_E), WHITE);
    gm_wr32(u->at(OBU_F), 0);
    gm_wr32(u->at(OBU_G), (uint32_t)SMOKE_LIFE);
    gm_wr32(u->at(OBU_H), (uint32_t)SMOKE_KIND);
    gm_wrf(u->at(OBU_ANGLE), 0.0f);
    gk_form1(cpu, u->me, f1::g_004EA7E0,
             {gk_r4_arg((float)(x + (w - size) / 2)), gk_r4_arg((float)(y + (h - size) / 2)), u->at(OBU_A),
              u->at(OBU_B), u->at(OBU_C), u->at(OBU_D), u->at(OBU_E), (uint32_t)size, u->at(OBU_F), u->at(OBU_G),
              u->at(OBU_H), u->at(OBU_ANGLE)});
}

// The contact tests against ships, the Force and the Pyrocore particles with
// the fragment rectangle (l, t)-(r, b); the flag in ObjWork180 becomes 1 on a contact.
void contact_tests(ob_upd* u, int32_t l, int32_t t, int32_t r, int32_t b) {
    const uint32_t flag = u->st + st::ObjWork180;
    gm_wr32(flag, 0);
    using WR = rec::PlayerWeaponRecord;
    using PR = rec::PlayerRecord;
    for (gk_for p(u->st + st::ObjInnerIndex, 0, gm_rdi32(gd::LastPlayerIndex)); p.test(); p.next()) {
        if (gm_rdi32(flag) != 0) break;
        const uint32_t S = gk_fixed_elem(u->me + me::Players, p.i());
        const uint32_t W = gk_fixed_elem(u->me + me::PlayerWeapons, p.i());
        if (!S || !W) break;
        const double sx = gm_rdf(S + PR::ShipX), sy = gm_rdf(S + PR::ShipY);
        if (gk_lt(l, sx + gm_rdi32(W + WR::HitBoxRight)) && gk_lt(t, sy + gm_rdi32(W + WR::HitBoxBottom)) &&
            gk_gt(r, sx + gm_rdi32(W + WR::HitBoxLeft)) && gk_gt(b, sy + gm_rdi32(W + WR::HitBoxTop))) {
            gm_wr32(flag, 1);
            gm_wrf(S + PR::Shield, gk_r4((double)gm_rdf(S + PR::Shield) - gk_lit_r8(LIT_SHIELD_LOSS)));
        }
    }
    if (gm_rdi32(flag) == 0) {
        const double fx = gm_rdf(u->me + me::ForceDevice + rec::ForceDevice::X);
        const double fy = gm_rdf(u->me + me::ForceDevice + rec::ForceDevice::Y);
        const double f1 = gk_lit_r4(LIT_FORCE_FAR), f2 = gk_lit_r4(LIT_FORCE_NEAR);
        if (gk_lt(l, fx + f1) && gk_lt(t, fy + f1) && gk_gt(r, fx + f2) && gk_gt(b, fy + f2)) gm_wr32(flag, 1);
    }
    using PP = rec::PyrocoreParticleRecord;
    for (gk_for q(u->st + st::ObjInnerIndex, 0, PYRO_SLOTS); q.test(); q.next()) {
        if (gm_rdi32(flag) != 0) break;
        const uint32_t P = gk_fixed_elem(u->me + me::PyrocoreParticles, q.i());
        if (!P) break;
        if (gm_rdi32(P + PP::ParticleType) != PYRO_FREE) continue;
        const int32_t px = gm_rdi32(P + PP::X), py = gm_rdi32(P + PP::Y);
        if (l < px + PYRO_SIZE && t < py + PYRO_SIZE && px < r && py < b) gm_wr32(flag, 1);
    }
}

// Fragment k explodes at (x, y) over its solid box.
void explode(guest_cpu* cpu, ob_upd* u, uint32_t o, int32_t k, uint32_t D, int32_t x, int32_t y) {
    gm_wrf(angle_at(o, k), 0.0f);
    const int32_t cw = gm_rdi32(D + SD::OutlineRight) - gm_rdi32(D + SD::OutlineLeft);
    const int32_t ch = gm_rdi32(D + SD::OutlineBottom) - gm_rdi32(D + SD::OutlineTop);
    gm_wrf(u->at(OBU_A), (float)x);
    gm_wrf(u->at(OBU_B), (float)y);
    gm_wrf(u->at(OBU_C), (float)(x + cw));
    gm_wrf(u->at(OBU_D), (float)(y + ch));
    gk_form1(cpu, u->me, f1::g_004EABE0, {u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
    gm_wr32(u->at(OBU_E), SPARK_POOL);
    gm_wr32(u->at(OBU_F), (uint32_t)(x + cw));
    gm_wr32(u->at(OBU_G), (uint32_t)(y + ch));
    gm_wrf(u->at(OBU_ANGLE), 0.0f);
    gk_form1(cpu, u->me, f1::g_004EDAE0,
             {u->at(OBU_E), (uint32_t)SPARK_COUNT, (uint32_t)x, (uint32_t)y, u->at(OBU_F), u->at(OBU_G),
              u->at(OBU_ANGLE)});
    ob_explosion_sound(cpu, u, EXPLOSION_SOUND);
}
}  // namespace

int ob_death_fragment_burst(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    gm_wrf(u->st + st::ObjWorkX, gk_r4(gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) / 2));
    gm_wrf(u->st + st::ObjWorkY, gk_r4(gm_rdf(o + OR::Y) + gm_rdi32(o + OR::HitHeight) / 2));
    if (gm_rdi32(o + OR::StateTimer) == 0 && !start(cpu, u, o)) return OB_RELEASE;
    gm_wr32(o + OR::StateTimer, gm_rd32(o + OR::StateTimer) + 1);
    const int32_t c = gm_rdi32(o + OR::StateTimer);
    const uint32_t flag = u->st + st::ObjWork180;
    gm_wr32(flag, (uint32_t)NO_FRAGMENT);
    const double gone = gk_lit_r4(LIT_GONE);
    for (gk_for k(u->st + st::ObjPartIndex, 1, FRAGMENTS); k.test(); k.next()) {
        gm_wr32(u->st + st::ObjInnerIndex, SPEED);
        if (!gk_gt(gm_rdf(angle_at(o, k.i())), gone)) continue;
        const int32_t v = gm_rdi32(u->st + st::ObjInnerIndex);
        const int32_t a = gk_fpi4(cpu, gm_rdf(angle_at(o, k.i())));
        const double mf = gm_rdf(u->me + me::MotionFactor), d3 = gk_lit_r8(LIT_HALF);
        const double sn = table(u->me, me::SinTable, a), cs = table(u->me, me::CosTable, a);
        const int32_t y =
            gk_fpi4(cpu, (double)gm_rdf(u->st + st::ObjWorkY) + c * (v * sn) + c * (c * (mf * d3)));
        gm_wr32(u->st + st::ObjScreenY, (uint32_t)y);
        if (y > BOTTOM) {
            gm_wrf(angle_at(o, k.i()), 0.0f);
            continue;
        }
        const int32_t x = gk_fpi4(cpu, (double)gm_rdf(u->st + st::ObjWorkX) + c * (v * cs));
        gm_wr32(u->st + st::ObjScreenX, (uint32_t)x);
        animate(cpu, u, o, k.i(), anim_at(o, k.i()));
        // The image: a set or entry the stage data does not hold loses the fragment (logged once).
        gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gk_fpi4(cpu, gm_rdf(o + OR::Vars)), &s_set);
        gk_ref E = S.ok() ? gk_index(gk_dyn(S.a + rec::SpriteSetRecord::Entries),
                                     gk_fpi4(cpu, gm_rdf(entry_at(o, k.i()))), &s_entry)
                          : gk_ref{};
        if (E.ok()) gm_wr32(u->st + st::ObjImage, E.rd32(rec::SpriteSetEntry::SpriteIndex));
        const uint32_t D = E.ok() ? gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(u->st + st::ObjImage), &s_def).a : 0;
        if (!D) {
            gm_wrf(angle_at(o, k.i()), 0.0f);
            continue;
        }
        const int32_t sl = gm_rdi32(D + SD::SrcRect + RR::Left), st_ = gm_rdi32(D + SD::SrcRect + RR::Top);
        const int32_t sr = gm_rdi32(D + SD::SrcRect + RR::Right), sb = gm_rdi32(D + SD::SrcRect + RR::Bottom);
        const int32_t w = sr - sl, h = sb - st_;
        gm_wr32(flag, (uint32_t)gk_fpi4(cpu, (w + h) / gk_lit_r8(LIT_SMOKE_DIV)));
        if (c % 2 == 0) smoke(cpu, u, x, y, w, h, gm_rdi32(flag));
        if (gm_rd16(u->me + me::DrawThisFrame) != 0)
            gk_form1(cpu, u->me, f1::g_004D1190,
                     {u->st + st::ObjImage, (uint32_t)x, (uint32_t)y, S.a + rec::SpriteSetRecord::DrawAsQuad});
        gm_wr32(u->at(OBU_A), (uint32_t)(x + sr));
        gm_wr32(u->at(OBU_B), (uint32_t)(y + sb));
        gm_wr32(u->at(OBU_C), (uint32_t)-1);
        gm_wr16(u->at(OBU_D), 0);
        gk_form1(cpu, u->me, f1::g_004C5EE0,
                 {(uint32_t)(x + sl), (uint32_t)(y + st_), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
        if (gm_rd16(u->at(OBU_D)) != 0) {
            explode(cpu, u, o, k.i(), D, x, y);
            continue;
        }
        contact_tests(u, x + sl, y + st_, x + sr, y + sb);
        if (gm_rdi32(flag) == 1 || gm_rdi32(o + OR::StateTimer) == LENGTH) explode(cpu, u, o, k.i(), D, x, y);
    }
    if (gm_rdi32(o + OR::StateTimer) == LENGTH || gm_rdi32(flag) == NO_FRAGMENT) return OB_RELEASE;
    return OB_NEXT;
}
