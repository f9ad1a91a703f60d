// The per-frame object update: every object in use, in index order. A living
// object runs its script (and may end or start its destruction), then its
// parts one by one: part script, image and aim, contact and break-up, drawing
// with the hit flash, gun. A dying object plays one frame of the death
// sequence its DeathMode selects through the image's table.
//
// The loop indices live in the Static block, where the interpreter, the gun
// creation and the scans read them by reference. The array views handed to the
// interpreter are built in the frame over the record fields, with no data
// block of their own, and no object is released while its part array is
// locked.
#include "game/objects/objects_internal.h"
#include "machine/rt.h"
#include "vbrt/variant.h"

namespace {
gk_site s_set = {"g_004B5850 SpriteSets", 0};
gk_site s_entry = {"g_004B5850 SpriteSetRecord.Entries", 0};
gk_site s_def = {"g_004B5850 SpriteDefs", 0};
gk_site s_gun = {"g_004B5850 PoolATypes (aim)", 0};
gk_site s_ship = {"g_004B5850 Players (aim)", 0};
gk_site s_types_break = {"g_004B5850 ObjectTypes (break-up)", 0};
gk_site s_types_gun = {"g_004B5850 ObjectTypes (gun)", 0};

using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using RR = rec::RectRecord;

// Addresses inside the guest image, not values. The LIT entries have to be read at the width noted
// beside them, Single with gk_lit_r4 and Double with gk_lit_r8. The B entries are the keys by
// which the jump tables' targets are matched to native functions.
enum : uint32_t {
    LIT_ZERO = 0x401400u,         // Single: the hit-point threshold, the zero of angles and motion
    LIT_RING_SPREAD = 0x4018A0u,  // Single: scale of the ring particle's random value
    LIT_RING_OFFSET = 0x4013D0u,  // Double: the ring particle's offset from the centre
    LIT_SPARK_INSET = 0x401898u,  // Double: the part explosion's sparks lie this far inside
    LIT_FACING_T1 = 0x401838u,    // Single: below it the motion counts as straight along y
    LIT_FACING_T2 = 0x401738u,    // Single: up to it the motion counts as diagonal
    LIT_RANDOM_STEP = 0x401830u,  // Double: the second player's share of a random gun's chance
    LIT_RANDOM_A = 0x401828u,     // Double: the chance of FireRandomA
    LIT_RANDOM_C = 0x401820u,     // Double: the chance of FireRandomC
    PROC_NEW_OBJECT = 0x575FF0u,  // g_00575FF0: a new object from a type record
    // The death-sequence bodies.
    B_FROZEN = 0x4B5A4Au, B_SPLIT = 0x4B5E8Fu, B_DELAYED = 0x4B71C9u, B_FRAGMENTS = 0x4B8117u,
    B_FINAL = 0x4B9394u, B_AREA_BLAST = 0x4BCF9Bu, B_IMPLOSION = 0x4BDFEBu, B_PART_BY_PART = 0x4BFF78u,
    // The fire-mode bodies.
    B_EVERY25 = 0x4C2F38u, B_EVERY50 = 0x4C3091u, B_EVERY100 = 0x4C31EAu, B_ONCE = 0x4C345Fu,
    B_RANDOM_A = 0x4C2A3Au, B_RANDOM_B = 0x4C2BE4u, B_RANDOM_C = 0x4C2D8Eu,
};
// DEATH_MODES and FIRE_MODES bound the index into the image's jump tables, so they have to agree
// with the number of entries in those tables.
enum : int32_t {
    KIND_OBJECT = 0, KIND_PART = 1,
    DEATH_MODES = 8, FIRE_MODES = 7,
    SPARK_GROUP = 1, EXPLOSION_SPARKS = 150,
    SND_SMALL = 1, SND_LARGE = 2, LARGE_BLAST = 1500,
    DEATH_FRAGMENTS = 3, DEATH_PART_BY_PART = 7,
    RING_SHOT = -1, RING_GUN_TYPE = 0, RING_PARTICLE_SIZE = 64, RING_PARTICLE_KIND = 13,
    FACING_COUNTER = -10,
    FACE_UP = 0, FACE_UP_RIGHT = 1, FACE_RIGHT = 2, FACE_DOWN_RIGHT = 3, FACE_DOWN = 4, FACE_DOWN_LEFT = 5,
    FACE_LEFT = 6, FACE_UP_LEFT = 7,
    BREAKUP_COUNT_MOD = 10, BREAKUP_TYPE_MOD = 1000, BREAKUP_TYPE_DIV = 10, SPAWN_TYPE_MOD = 1000,
    SPAWN_SCRIPT_DIV = 1000,
    GUN_OBJECT = -1,
    NO_IMAGE = -1,
    HALF = 2,
    PLAYERS = 2,
};
const float CHAIN_RESET_MULTIPLIER = 1.0f;   // code immediate
const float RING_WHITE = 1.0f;

// A temporary array over `data`, shaped like the image's template.
uint32_t view(uint32_t at, uint32_t tpl, uint32_t data) {
    // Element count and lower bound come from the template's bounds at offsets 16 and 20, and
    // elements are 4 bytes wide. What the interpreter writes through the view lands directly in
    // the record.
    return gk_temp_array(at, data, 4, gk_lit_u32(tpl + 16), (int32_t)gk_lit_u32(tpl + 20));
}

// The order here carries no meaning: the image's table turns a DeathMode into an address, and that
// address is looked up in this list.
const gk_case<ob_upd> kDeathBodies[] = {
    {B_FROZEN, ob_death_frozen},           {B_SPLIT, ob_death_split_in_two},
    {B_DELAYED, ob_death_delayed_explosion}, {B_FRAGMENTS, ob_death_fragment_burst},
    {B_FINAL, ob_death_final},             {B_AREA_BLAST, ob_death_area_blast},
    {B_IMPLOSION, ob_death_implosion},     {B_PART_BY_PART, ob_death_part_by_part},
};

// The part in hand for the fire-mode bodies.
struct gun_ctx {
    // Lives for one part_gun call. The bodies report through fire, which starts false, and their
    // int result is not used.
    ob_upd* u;
    uint32_t p;
    bool fire;
};
// Counts first and compares afterwards, so from 0 with n = 25 the 25th call fires and sets the
// counter back to 0. A counter already above n fires at the next call.
int fire_period(gun_ctx* g, int32_t n) {
    gm_wr32(g->p + OP::FireCounter, gm_rd32(g->p + OP::FireCounter) + 1);
    if (gm_rdi32(g->p + OP::FireCounter) < n) return 0;
    gm_wr32(g->p + OP::FireCounter, 0);
    g->fire = true;
    return 0;
}
// Import #593 is the Basic Rnd, called with its argument missing, so it yields the next number
// from 0 up to but not including 1. The threshold is the mode's chance plus LastPlayerIndex times
// the step: index 0 leaves the chance as it is, index 1 adds one step. A number is drawn at each
// call, whether or not the gun fires.
int fire_random(guest_cpu* cpu, gun_ctx* g, double chance) {
    var_set_error(g->u->at(OBU_MISSING), VAR_MISSING);
    const double r = gk_import_fp(cpu, "#593", {g->u->at(OBU_MISSING)});
    const double threshold = gm_rdi32(gd::LastPlayerIndex) * gk_lit_r8(LIT_RANDOM_STEP) + chance;
    g->fire = gk_lt(r, threshold);
    return 0;
}
int fire_every25(guest_cpu*, gun_ctx* g) { return fire_period(g, 25); }
int fire_every50(guest_cpu*, gun_ctx* g) { return fire_period(g, 50); }
int fire_every100(guest_cpu*, gun_ctx* g) { return fire_period(g, 100); }
// Uses FireCounter as a latch instead of a count: the first call finds 0, sets 1 and fires, and
// later calls do nothing while it stays nonzero.
int fire_once(guest_cpu*, gun_ctx* g) {
    if (gm_rdi32(g->p + OP::FireCounter) != 0) return 0;
    gm_wr32(g->p + OP::FireCounter, 1);
    g->fire = true;
    return 0;
}
int fire_random_a(guest_cpu* cpu, gun_ctx* g) { return fire_random(cpu, g, gk_lit_r8(LIT_RANDOM_A)); }
// The step doubles as this mode's base chance, so with LastPlayerIndex 1 the threshold is twice
// the step.
int fire_random_b(guest_cpu* cpu, gun_ctx* g) { return fire_random(cpu, g, gk_lit_r8(LIT_RANDOM_STEP)); }
int fire_random_c(guest_cpu* cpu, gun_ctx* g) { return fire_random(cpu, g, gk_lit_r8(LIT_RANDOM_C)); }
const gk_case<gun_ctx> kFireBodies[] = {
    {B_EVERY25, fire_every25}, {B_EVERY50, fire_every50}, {B_EVERY100, fire_every100}, {B_ONCE, fire_once},
    {B_RANDOM_A, fire_random_a}, {B_RANDOM_B, fire_random_b}, {B_RANDOM_C, fire_random_c},
};

// The object is named by the Static block's ObjIndex, so the index must still point at it when
// this is called.
void release(guest_cpu* cpu, ob_upd* u) { gk_form1(cpu, u->me, f1::g_004AC810, {(uint32_t)u->i()}); }

// A new object of type record T with script s, its hit box centred on (cx, cy).
void new_object(guest_cpu* cpu, ob_upd* u, uint32_t T, int32_t s, double cx, double cy) {
    const uint32_t types = gk_dyn(gd::ObjectTypes);
    // The arguments go by reference and therefore need frame cells. A, B and C are overwritten
    // here, so a caller cannot keep values in them across the call.
    gm_wr32(u->at(OBU_A), (uint32_t)s);
    // Turns the centre into the top-left corner with integer halves: a height of 33 counts as 16,
    // so cy 100 gives top 84.
    gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, cy - gm_rdi32(T + rec::ObjectTypeRecord::HitHeight) / HALF));
    gm_wr32(u->at(OBU_C), (uint32_t)gk_fpi4(cpu, cx - gm_rdi32(T + rec::ObjectTypeRecord::HitWidth) / HALF));
    // T points into the type array, so the array stays locked for as long as the callee holds that
    // address.
    gk_import(cpu, "__vbaAryLock", {u->at(OBU_LOCK), types});
    gk_call(cpu, PROC_NEW_OBJECT, {T, u->at(OBU_A), u->me + me::StageClock, u->at(OBU_B), u->at(OBU_C)});
    gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_LOCK)});
}

// ---- the object's script and its destruction start ----------------------------------

void object_life(guest_cpu* cpu, ob_upd* u) {
    // Runs the script on the record's own fields, handed over by address, so position, speed, wait
    // count and hit points change in place. Afterwards come two separate checks: whether the
    // script asked for the object's end, and whether the hit points fell below the threshold.
    uint32_t o = u->object();
    const uint32_t vars = view(u->at(OBU_OBJ_VARS), lit::VarsTemplate, o + OR::Vars);
    const uint32_t params = view(u->at(OBU_OBJ_PARAMS), lit::ParamsTemplate, o + OR::Params);
    gm_wr32(u->at(OBU_KIND), (uint32_t)KIND_OBJECT);
    gk_form1(cpu, u->me, f1::g_004ACC70,
             {u->at(OBU_KIND), u->st + st::ObjIndex, o + OR::Ip, o + OR::ScriptNo, o + OR::X, o + OR::Y, o + OR::VelX,
              o + OR::VelY, o + OR::WaitCount, vars, o + OR::HitWidth, o + OR::HitHeight, o + OR::Speed,
              o + OR::SpawnY, o + OR::SpawnClock, o + OR::HitPoints, o + OR::TargetPlayer, params,
              u->at(OBU_RESULT)});
    if (gm_rd16(u->at(OBU_RESULT)) != 0) {
        // An object that is neither exempt nor solid and leaves through its script breaks the
        // chain of players whose beam is firing: multiplier back to 1, counter and bonus to 0.
        // Players without a firing beam keep theirs.
        if (gm_rdi32(o + OR::ChainExempt) == 0 && gm_rdi32(o + OR::Solid) == 0) {
            for (int32_t p = 0; p < PLAYERS; p++) {
                const uint32_t beam = gk_fixed_elem(u->me + me::BeamStates, p);
                if (!beam || gm_rd16(beam + rec::BeamStateRecord::BeamFiring) == 0) continue;
                const uint32_t mul = gk_fixed_elem(u->me + me::ScoreMultiplier, p);
                const uint32_t chain = gk_fixed_elem(u->me + me::ChainCounter, p);
                const uint32_t bonus = gk_fixed_elem(u->me + me::ChainBonus, p);
                if (mul) gm_wrf(mul, CHAIN_RESET_MULTIPLIER);
                if (chain) gm_wr32(chain, 0);
                if (bonus) gm_wr32(bonus, 0);
            }
        }
        release(cpu, u);
    }
    // On the record as it now is: a released one has hit points 0.
    o = u->object();
    // The comparison is strict: an object exactly at the threshold lives on, and so does the
    // code's path for a released one end here, without an explosion.
    if (!gk_lt(gm_rdf(o + OR::HitPoints), gk_lit_r4(LIT_ZERO))) return;
    // The ring is a shot plus one particle, both centred on the hit box and both given
    // ShockRingSize. The cells A to D serve the shot first and are refilled for the particle once
    // that call has returned.
    if (gm_rdi32(o + OR::ShockRingSize) > 0) {
        const double cx = (double)gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) / HALF;
        const double cy = (double)gm_rdf(o + OR::Y) + gm_rdi32(o + OR::HitHeight) / HALF;
        gm_wr32(u->at(OBU_A), (uint32_t)RING_SHOT);
        gm_wr32(u->at(OBU_B), (uint32_t)RING_GUN_TYPE);
        gm_wrf(u->at(OBU_C), gk_r4(cx));
        gm_wrf(u->at(OBU_D), gk_r4(cy));
        gk_form1(cpu, u->me, f1::g_004AA8F0,
                 {u->at(OBU_A), u->at(OBU_B), o + OR::ShockRingSize, u->at(OBU_C), u->at(OBU_D), o + OR::TargetPlayer});
        var_set_error(u->at(OBU_MISSING), VAR_MISSING);
        const double r = gk_import_fp(cpu, "#593", {u->at(OBU_MISSING)});
        const double d = gk_lit_r8(LIT_RING_OFFSET);
        // The particle is placed by its corner, hence the offset taken off the centre on both
        // axes.
        const double px = (double)gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) / HALF - d;
        const double py = (double)gm_rdf(o + OR::Y) + gm_rdi32(o + OR::HitHeight) / HALF - d;
        gm_wrf(u->at(OBU_A), 0.0f);
        gm_wrf(u->at(OBU_B), 0.0f);
        gm_wrf(u->at(OBU_C), RING_WHITE);
        gm_wrf(u->at(OBU_D), RING_WHITE);
        gm_wrf(u->at(OBU_E), RING_WHITE);
        gm_wrf(u->at(OBU_F), 0.0f);
        gm_wr32(u->at(OBU_G), (uint32_t)RING_PARTICLE_KIND);
        gm_wrf(u->at(OBU_H), gk_r4(r * gk_lit_r4(LIT_RING_SPREAD)));
        gk_form1(cpu, u->me, f1::g_004EA7E0,
                 {gk_r4_arg(gk_r4(px)), gk_r4_arg(gk_r4(py)), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D),
                  u->at(OBU_E), (uint32_t)RING_PARTICLE_SIZE, u->at(OBU_F), o + OR::ShockRingSize, u->at(OBU_G),
                  u->at(OBU_H)});
    }
    // Chooses between two endings. Below 1 the visible parts blow up at once and the object is
    // released or goes on as fragments; from 1 up nothing explodes here and the part-by-part
    // sequence takes over.
    if (gm_rdi32(o + OR::PartByPartDeath) < 1) {
        ob_explosion_sound(cpu, u, gm_rdi32(o + OR::ScoreValue) >= LARGE_BLAST ? SND_LARGE : SND_SMALL);
        const uint32_t parts = gk_dyn(o + OR::Parts);
        // The counter sits in ObjContact. ob_part_explosion writes ObjWorkX, ObjWorkY and ObjImage
        // but not this cell, and a change to it has to keep that so.
        for (gk_for k(u->st + st::ObjContact, 0, gm_rdi32(o + OR::LastPart)); k.test(); k.next()) {
            const uint32_t p = gk_elem(parts, k.i());
            if (p && gm_rd16(p + OP::Visible) != 0) ob_part_explosion(cpu, u, p);
        }
        if (gm_rdi32(o + OR::FragmentSet) < 1) {
            release(cpu, u);
        } else {
            // The record stays in use with Dying set. The update tests only InUse after this
            // function, so the parts still run in this frame, and the death sequence plays its
            // first frame at the next update.
            gm_wr32(o + OR::DeathMode, (uint32_t)DEATH_FRAGMENTS);
            gm_wr16(o + OR::Dying, GK_TRUE);
            gm_wr32(o + OR::StateTimer, 0);
        }
    } else {
        gm_wr32(o + OR::DeathMode, (uint32_t)DEATH_PART_BY_PART);
        gm_wr16(o + OR::Dying, GK_TRUE);
        ob_slow_death_sound(cpu, u);
    }
}

// ---- the part's script, image and aim ----------------------------------------------

void part_script(guest_cpu* cpu, ob_upd* u, uint32_t o, uint32_t p) {
    // The image is taken before the script runs because the script receives the part's box. Width
    // runs from SrcRect's left to the outline's right edge, height from SrcRect's top to the
    // outline's bottom; without an image both are 0.
    const uint32_t D = ob_take_image(u, p);
    gm_wr32(u->at(OBU_BOX_W), D ? gm_rd32(D + SD::OutlineRight) - gm_rd32(D + SD::SrcRect + RR::Left) : 0);
    gm_wr32(u->at(OBU_BOX_H), D ? gm_rd32(D + SD::OutlineBottom) - gm_rd32(D + SD::SrcRect + RR::Top) : 0);
    // A copy of the part index goes to the interpreter in the place where an object passes SpawnY.
    // Writes to that argument then cannot disturb the running part loop.
    gm_wr32(u->at(OBU_TAG), gm_rd32(u->st + st::ObjPartIndex));
    gm_wr32(u->at(OBU_KIND), (uint32_t)KIND_PART);
    const uint32_t vars = view(u->at(OBU_PART_VARS), lit::VarsTemplate, p + OP::Vars);
    // Vars belong to the part, but Params are the object's, so the scripts of its parts and of the
    // object itself share one set.
    const uint32_t params = view(u->at(OBU_PART_PARAMS), lit::ParamsTemplate, o + OR::Params);
    gk_form1(cpu, u->me, f1::g_004ACC70,
             {u->at(OBU_KIND), u->st + st::ObjIndex, p + OP::Ip, p + OP::ScriptNo, p + OP::OffsetX, p + OP::OffsetY,
              p + OP::VelX, p + OP::VelY, p + OP::WaitCount, vars, u->at(OBU_BOX_W), u->at(OBU_BOX_H), p + OP::Speed,
              u->at(OBU_TAG), o + OR::SpawnClock, p + OP::HitPoints, o + OR::TargetPlayer, params,
              u->at(OBU_RESULT)});
    // A script that ends hides its part and leaves the object alone. The hit-point test below runs
    // regardless, so a part can end its script and explode in the same frame.
    if (gm_rd16(u->at(OBU_RESULT)) != 0) gm_wr16(p + OP::Visible, 0);
    if (gk_lt(gm_rdf(p + OP::HitPoints), gk_lit_r4(LIT_ZERO))) {
        ob_explosion_sound(cpu, u, gm_rdi32(p + OP::BlastValue) >= LARGE_BLAST ? SND_LARGE : SND_SMALL);
        ob_part_explosion(cpu, u, p);
        gm_wr16(p + OP::Visible, 0);
    }
}

// The entry of the eight facing images for the motion (vx, vy); `keep` when standing still.
int32_t facing(double vx, double vy, int32_t keep) {
    // Negative vy is up. The ratio of sideways to vertical motion picks the sector: below t1
    // vertical, from t1 through t2 diagonal, above t2 horizontal. A ratio equal to either
    // threshold therefore gives the diagonal.
    const double z = gk_lit_r4(LIT_ZERO), t1 = gk_lit_r4(LIT_FACING_T1), t2 = gk_lit_r4(LIT_FACING_T2);
    if (gk_eq(vx, z) && gk_eq(vy, z)) return keep;
    // A lambda, so that the division happens only where it is called. The branches that can meet
    // vy = 0 return before calling it.
    auto ratio = [&] { return std::fabs(vx / vy); };
    if (gk_lt(vx, z) && gk_lt(vy, z)) {
        const double r = ratio();
        return gk_lt(r, t1) ? FACE_UP : gk_le(r, t2) ? FACE_UP_LEFT : FACE_LEFT;
    }
    if (gk_lt(vx, z)) {
        if (gk_eq(vy, z)) return FACE_LEFT;
        const double r = ratio();
        return gk_lt(r, t1) ? FACE_DOWN : gk_le(r, t2) ? FACE_DOWN_LEFT : FACE_LEFT;
    }
    if (gk_lt(vy, z)) {
        const double r = ratio();
        return gk_lt(r, t1) ? FACE_UP : gk_le(r, t2) ? FACE_UP_RIGHT : FACE_RIGHT;
    }
    if (gk_eq(vy, z)) return FACE_RIGHT;
    const double r = ratio();
    return gk_lt(r, t1) ? FACE_DOWN : gk_le(r, t2) ? FACE_DOWN_RIGHT : FACE_RIGHT;
}

// Settles the part's frame first, then turns the part towards the target player if its gun type
// asks for it. Drawing reads the resulting Angle, so this has to come before it.
void image_and_aim(guest_cpu* cpu, ob_upd* u, uint32_t o, uint32_t p) {
    if (gm_rdi32(o + OR::FacingMode) < 1) {
        // These variants carry the addresses of SpriteEntry and AnimCounter at offset 8, so the
        // animation step works on the record's fields and not on copies.
        gm_wr16(u->at(OBU_ENTRY_VAR), VT_I4 | VT_BYREF);
        gm_wr32(u->at(OBU_ENTRY_VAR) + 8, p + OP::SpriteEntry);
        gm_wr16(u->at(OBU_COUNTER_VAR), VT_I4 | VT_BYREF);
        gm_wr32(u->at(OBU_COUNTER_VAR) + 8, p + OP::AnimCounter);
        gk_form1(cpu, u->me, f1::g_004B5520, {p + OP::SpriteSet, u->at(OBU_ENTRY_VAR), u->at(OBU_COUNTER_VAR)});
    } else {
        // Facing follows the object's velocity, not the part's own, so parts of one object turn
        // together. A motionless object keeps the entry each part has.
        gm_wr32(p + OP::AnimCounter, (uint32_t)FACING_COUNTER);
        gm_wr32(p + OP::SpriteEntry,
                (uint32_t)facing(gm_rdf(o + OR::VelX), gm_rdf(o + OR::VelY), gm_rdi32(p + OP::SpriteEntry)));
    }
    // Taken again because the entry may have just changed. Contact, drawing and the gun rely on
    // the image left in ObjImage here.
    const uint32_t D = ob_take_image(u, p);
    const int32_t gun = gm_rdi32(p + OP::GunType);
    // A negative gun type, among them the -1 that spawns objects, has no record to consult. On
    // this and the following early returns Angle keeps its previous value.
    if (gun < 0) return;
    // A gun type outside PoolATypes does not aim.
    gk_ref T = gk_index(gk_dyn(gd::PoolATypes), gun, &s_gun);
    if (!T.ok() || T.rdi16(rec::PoolATypeRecord::TurnsWithPart) == 0) return;
    gm_wr32(u->st + st::ObjWork180, gm_rd32(o + OR::TargetPlayer));
    const int32_t who = gm_rdi32(u->st + st::ObjWork180);
    gk_ref S = gk_index(gk_fixed_sa(u->me + me::Players), who, &s_ship);
    const uint32_t W = gk_fixed_elem(u->me + me::PlayerWeapons, who);
    if (!S.ok() || !W) return;
    using WR = rec::PlayerWeaponRecord;
    const int32_t wl = gm_rdi32(W + WR::HitBoxLeft), wt = gm_rdi32(W + WR::HitBoxTop);
    const int32_t wr = gm_rdi32(W + WR::HitBoxRight), wb = gm_rdi32(W + WR::HitBoxBottom);
    const int32_t dl = D ? gm_rdi32(D + SD::SrcRect + RR::Left) : 0, dr = D ? gm_rdi32(D + SD::SrcRect + RR::Right) : 0;
    const int32_t dt = D ? gm_rdi32(D + SD::SrcRect + RR::Top) : 0, db = D ? gm_rdi32(D + SD::SrcRect + RR::Bottom) : 0;
    // The vector runs from the part's centre to the centre of the player's hit box. Halves are
    // integer: a box from 10 to 21 has its centre at 15. A missing part image counts as size 0,
    // which makes the part's position its centre.
    const double dx = ((double)S.rdf(rec::PlayerRecord::ShipX) + wl + (wr - wl) / HALF) -
                      ((double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX) + (dr - dl) / HALF);
    gm_wrf(u->st + st::ObjWorkX, gk_r4(dx));
    const double dy = ((double)S.rdf(rec::PlayerRecord::ShipY) + wt + (wb - wt) / HALF) -
                      ((double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY) + (db - dt) / HALF);
    gm_wrf(u->st + st::ObjWorkY, gk_r4(dy));
    gk_form1(cpu, u->me, f1::g_004A7070, {u->st + st::ObjWorkX, u->st + st::ObjWorkY, u->at(OBU_ANGLE)});
    gm_wrf(p + OP::Angle, gm_rdf(u->at(OBU_ANGLE)));
}

// ---- contact, ramming and break-up ---------------------------------------------------

// True when the object broke up: the caller releases it once the part array is unlocked.
bool contact(guest_cpu* cpu, ob_upd* u, uint32_t o, uint32_t p) {
    // One static cell serves several purposes in turn: contact flag, ram inset, strength left,
    // flag again, and finally the counter of the loops below. A value needed later has to be
    // copied out before the next use.
    const uint32_t c = u->st + st::ObjContact;
    gm_wr32(c, 0);
    const uint32_t D = ob_image_def(u);
    if (!D) return false;   // an empty image touches nothing
    const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
    const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
    const int32_t l = gm_rdi32(D + SD::OutlineLeft), t = gm_rdi32(D + SD::OutlineTop);
    const int32_t r = gm_rdi32(D + SD::OutlineRight), b = gm_rdi32(D + SD::OutlineBottom);
    // Tests the outline's box, placed at the part, against solid obstacles. ObjIndex goes in as
    // the excluded object, since the part would otherwise touch its own object.
    if (gm_rdi32(o + OR::BreaksOnTouch) > 0) {
        gm_wr32(u->at(OBU_A), (uint32_t)gk_fpi4(cpu, px + r));
        gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, py + b));
        gm_wr16(u->at(OBU_C), 0);
        gk_form1(cpu, u->me, f1::g_004C5EE0,
                 {(uint32_t)gk_fpi4(cpu, px + l), (uint32_t)gk_fpi4(cpu, py + t), u->at(OBU_A), u->at(OBU_B),
                  u->st + st::ObjIndex, u->at(OBU_C)});
        if (gm_rd16(u->at(OBU_C)) != 0) gm_wr32(c, 1);
    }
    if (gm_rdi32(c) == 0 && gm_rdi32(o + OR::RamInset) > 0) {
        // RamInset is stored one too high so that 0 can mean no ramming: 1 hits with the full
        // outline box, 5 pulls it in by 4 on each side. An outline from 100 to 140 then hits from
        // 104 to 136.
        gm_wr32(c, (uint32_t)(gm_rdi32(o + OR::RamInset) - 1));
        const int32_t d = gm_rdi32(c);
        gm_wr32(u->at(OBU_A), (uint32_t)-1);
        gm_wr32(u->at(OBU_B), 0);
        gm_wr32(u->at(OBU_D), 0);
        gm_wr32(u->at(OBU_E), 0);
        gm_wr32(u->at(OBU_F), (uint32_t)-1);
        gm_wr32(u->at(OBU_G), 0);
        // The object's hit points, rounded to a Long, act as the strength of the blow, and what
        // the hit leaves over becomes its new hit points. With 50 points and 30 left it goes on
        // with 30; with 0 left the flag below becomes 1 and it breaks up.
        gk_form1(cpu, u->me, f1::g_004C3E10,
                 {(uint32_t)gk_fpi4(cpu, d + px + l), (uint32_t)gk_fpi4(cpu, d + py + t),
                  (uint32_t)gk_fpi4(cpu, px + r - d), (uint32_t)gk_fpi4(cpu, py + b - d),
                  (uint32_t)gk_fpi4(cpu, gm_rdf(o + OR::HitPoints)), u->at(OBU_A), u->at(OBU_B),
                  u->st + st::ObjIndex, u->at(OBU_D), u->at(OBU_E), u->at(OBU_F), u->at(OBU_G)});
        gm_wr32(c, gm_rd32(u->at(OBU_G)));
        if (!gk_eq(gm_rdf(o + OR::HitPoints), (double)gm_rdi32(c))) gm_wrf(o + OR::HitPoints, (float)gm_rdi32(c));
        gm_wr32(c, gk_le(gm_rdf(o + OR::HitPoints), gk_lit_r4(LIT_ZERO)) ? 1 : 0);
    }
    if (gm_rdi32(c) != 1) return false;
    // BreakUp packs three numbers. In 12053 the script is 12, the type is 5, and the last digit 3
    // is the final index of a loop from 0, giving four objects. A last digit of 0 still gives one,
    // and a value of 0 or less gives none.
    const int32_t v = gm_rdi32(o + OR::BreakUp);
    if (v > 0) {
        // A type outside ObjectTypes has no record to copy: nothing is made.
        const uint32_t T =
            gk_elem_checked(gk_dyn(gd::ObjectTypes), (v % BREAKUP_TYPE_MOD) / BREAKUP_TYPE_DIV, &s_types_break);
        for (gk_for k(c, 0, v % BREAKUP_COUNT_MOD); k.test() && T; k.next())
            new_object(cpu, u, T, v / SPAWN_SCRIPT_DIV,
                       (double)gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) / HALF,
                       (double)gm_rdf(o + OR::Y) + gm_rdi32(o + OR::HitHeight) / HALF);
    }
    const uint32_t parts = gk_dyn(o + OR::Parts);
    // Blows up the visible parts, the one in hand included. This replaces ObjImage, which does no
    // harm since the caller neither draws nor fires after a break-up.
    for (gk_for k(c, 0, gm_rdi32(o + OR::LastPart)); k.test(); k.next()) {
        const uint32_t q = gk_elem(parts, k.i());
        if (q && gm_rd16(q + OP::Visible) != 0) ob_part_explosion(cpu, u, q);
    }
    ob_explosion_sound(cpu, u, SND_LARGE);
    // The release is left to the caller because the part array is still locked here.
    return true;
}

// ---- the part's gun ----------------------------------------------------------------

void part_gun(guest_cpu* cpu, ob_upd* u, uint32_t o, uint32_t p) {
    const int32_t m = gm_rdi32(p + OP::FireMode);
    // Modes 1 to 7 become table entries 0 to 6. Anything else means a gun that does not fire, and
    // its counter stays untouched.
    if (m <= 0 || m > FIRE_MODES) return;
    gun_ctx g{u, p, false};
    gk_case_run(cpu, kFireBodies, gk_lit_jump(lit::FireModeTable, (uint32_t)(m - 1)), &g, 0);
    if (!g.fire) return;
    if (gm_rdi32(p + OP::GunType) != GUN_OBJECT) {
        gm_wr16(u->at(OBU_A), GK_FALSE);
        gk_form1(cpu, u->me, f1::g_004AA6A0,
                 {p + OP::GunType, u->st + st::ObjIndex, u->st + st::ObjPartIndex, u->at(OBU_A), o + OR::TargetPlayer});
        return;
    }
    // GunSpawn packs script and type without a count: 12005 is script 12 and type 5. Unlike
    // BreakUp, the type has the full three lower digits.
    const int32_t v = gm_rdi32(o + OR::GunSpawn);
    // A type outside ObjectTypes (a negative one too) makes no object.
    const uint32_t T = gk_elem_checked(gk_dyn(gd::ObjectTypes), v % SPAWN_TYPE_MOD, &s_types_gun);
    if (!T) return;
    const uint32_t D = ob_image_def(u);
    // Half the image's size moves the spawn point from the part's corner to its middle, where
    // new_object centres the hit box. Without an image the corner itself is used.
    const int32_t hw = D ? (gm_rdi32(D + SD::SrcRect + RR::Right) - gm_rdi32(D + SD::SrcRect + RR::Left)) / HALF : 0;
    const int32_t hh = D ? (gm_rdi32(D + SD::SrcRect + RR::Bottom) - gm_rdi32(D + SD::SrcRect + RR::Top)) / HALF : 0;
    new_object(cpu, u, T, v / SPAWN_SCRIPT_DIV, (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX) + hw,
               (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY) + hh);
}
}  // namespace

// ---- the shared steps ----------------------------------------------------------------

uint32_t ob_upd::object() const { return gk_elem(gk_fixed_sa(gd::ObjectTable), i()); }

uint32_t ob_image_def(const ob_upd* u) {
    const int32_t image = gm_rdi32(u->st + st::ObjImage);
    // Tested before the lookup so that the ordinary case of no image is not logged as an index
    // miss.
    if (image == NO_IMAGE) return 0;
    return gk_index(gk_dyn(gd::SpriteDefs), image, &s_def).a;
}

uint32_t ob_take_image(ob_upd* u, uint32_t p) {
    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(p + OP::SpriteSet), &s_set);
    gk_ref E = S.ok() ? gk_index(gk_dyn(S.a + rec::SpriteSetRecord::Entries), gm_rdi32(p + OP::SpriteEntry), &s_entry)
                      : gk_ref{0};
    // A missing set leaves E empty, and reading an empty reference gives the default -1. The
    // previous image in ObjImage is thus replaced even on a miss, so a stale one cannot be drawn.
    gm_wr32(u->st + st::ObjImage, (uint32_t)E.rdi32(rec::SpriteSetEntry::SpriteIndex, NO_IMAGE));
    return ob_image_def(u);
}

namespace {
void sound(guest_cpu* cpu, ob_upd* u, uint32_t slot) {
    // A slot of 0 comes from an index outside the sound array and stays silent, just as when sound
    // is off.
    if (!slot || gm_rd16(gd::SoundEnabled) == 0) return;
    gm_wr32(u->at(OBU_H), 0);
    var_set_i2(u->at(OBU_POS), 0);
    // The volume is passed as a reference to the global cell. Of the variants built here, POS
    // alone holds a value of its own, and it is cleared after the call.
    gm_wr16(u->at(OBU_VOL), VT_I4 | VT_BYREF);
    gm_wr32(u->at(OBU_VOL) + 8, gd::SoundVolume);
    var_set_error(u->at(OBU_MISSING), VAR_MISSING);
    gk_form1(cpu, u->me, f1::g_004EEAA0,
             {slot, u->at(OBU_H), u->at(OBU_POS), u->at(OBU_VOL), u->at(OBU_MISSING), u->at(OBU_MISSING)});
    var_clear(cpu, u->at(OBU_POS));
}
}  // namespace

void ob_explosion_sound(guest_cpu* cpu, ob_upd* u, int32_t n) {
    sound(cpu, u, gk_fixed_elem(u->me + me::SndExplosion, n));
}
void ob_slow_death_sound(guest_cpu* cpu, ob_upd* u) { sound(cpu, u, u->me + me::SndObjectB); }
void ob_sound(guest_cpu* cpu, ob_upd* u, uint32_t slot) { sound(cpu, u, slot); }

void ob_part_explosion(guest_cpu* cpu, ob_upd* u, uint32_t p) {
    const uint32_t o = u->object();
    // Leaves this part's image in ObjImage, so a caller that goes on to use another image has to
    // take it again.
    const uint32_t D = ob_take_image(u, p);
    // The position passes through Single cells and is read back, so the boxes below start from the
    // Single values. The cells are written even when there is no image.
    gm_wrf(u->st + st::ObjWorkX, gk_r4((double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX)));
    gm_wrf(u->st + st::ObjWorkY, gk_r4((double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY)));
    if (!D) return;   // an empty image has nothing to blow up
    const double px = gm_rdf(u->st + st::ObjWorkX), py = gm_rdf(u->st + st::ObjWorkY);
    // The box is the image's full width but only the outline's rows in height. The sparks stay
    // inside it by the inset on all four sides, while the burst covers it whole.
    const double left = px + gm_rdi32(D + SD::SrcRect + RR::Left), top = py + gm_rdi32(D + SD::OutlineTop);
    const double right = px + gm_rdi32(D + SD::SrcRect + RR::Right), bottom = py + gm_rdi32(D + SD::OutlineBottom);
    const double k = gk_lit_r8(LIT_SPARK_INSET);
    gm_wr32(u->at(OBU_A), (uint32_t)SPARK_GROUP);
    gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, right - k));
    gm_wr32(u->at(OBU_C), (uint32_t)gk_fpi4(cpu, bottom - k));
    gm_wrf(u->at(OBU_D), 0.0f);
    gk_form1(cpu, u->me, f1::g_004EDAE0,
             {u->at(OBU_A), (uint32_t)EXPLOSION_SPARKS, (uint32_t)gk_fpi4(cpu, left + k),
              (uint32_t)gk_fpi4(cpu, top + k), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
    gm_wrf(u->at(OBU_A), gk_r4(left));
    gm_wrf(u->at(OBU_B), gk_r4(top));
    gm_wrf(u->at(OBU_C), gk_r4(right));
    gm_wrf(u->at(OBU_D), gk_r4(bottom));
    gk_form1(cpu, u->me, f1::g_004EABE0, {u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
}

void ob_rotated_quad(guest_cpu* cpu, ob_upd* u, uint32_t p, uint32_t D, double px, double py, bool round_edges) {
    const uint32_t R = u->me + me::SrcRect;
    const int32_t w = gm_rdi32(D + SD::SrcRect + RR::Right) - gm_rdi32(D + SD::SrcRect + RR::Left);
    const int32_t h = gm_rdi32(D + SD::SrcRect + RR::Bottom) - gm_rdi32(D + SD::SrcRect + RR::Top);
    gm_wr32(R + RR::Left, (uint32_t)gk_fpi4(cpu, px));
    gm_wr32(R + RR::Top, (uint32_t)gk_fpi4(cpu, py));
    // Assuming ties round to even, the two ways differ only on a half: px 10.5 with width 3 gives
    // a near edge of 10, then 13 by adding the width but 14 by rounding 13.5.
    if (round_edges) {
        gm_wr32(R + RR::Right, (uint32_t)gk_fpi4(cpu, px + w));
        gm_wr32(R + RR::Bottom, (uint32_t)gk_fpi4(cpu, py + h));
    } else {
        gm_wr32(R + RR::Right, gm_rd32(D + SD::SrcRect + RR::Right) + gm_rd32(R + RR::Left) -
                                   gm_rd32(D + SD::SrcRect + RR::Left));
        gm_wr32(R + RR::Bottom, gm_rd32(D + SD::SrcRect + RR::Bottom) + gm_rd32(R + RR::Top) -
                                    gm_rd32(D + SD::SrcRect + RR::Top));
    }
    const uint32_t defs = gk_dyn(gd::SpriteDefs);
    // The callee receives an address inside the SpriteDefs data, so the array is locked until it
    // returns.
    gk_import(cpu, "__vbaAryLock", {u->at(OBU_LOCK), defs});
    gk_form1(cpu, u->me, f1::g_005065F0,
             {gm_rd32(u->st + st::ObjImage), D + SD::SrcRect, R, p + OP::Tint, p + OP::Tint + 4, p + OP::Tint + 8,
              p + OP::Tint + 12, (uint32_t)gk_fpi4(cpu, gm_rdf(p + OP::Angle))});
    gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_LOCK)});
}

void ob_draw_part(guest_cpu* cpu, ob_upd* u, uint32_t p, bool flash) {
    const uint32_t o = u->object();
    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(p + OP::SpriteSet), &s_set);
    const uint32_t D = ob_image_def(u);
    if (!S.ok() || !D) return;   // an empty image is not drawn
    const uint32_t image = u->st + st::ObjImage;
    const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
    const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
    const uint32_t flag = u->at(OBU_FLAG);
    // Draws the quad last prepared. The flag cell is rewritten per call because it is passed by
    // reference.
    auto quad = [&](bool with_flash) {
        gm_wr32(flag, with_flash ? (uint32_t)-1 : 0u);
        gk_form1(cpu, u->me, f1::g_005072D0, {gm_rd32(image), flag});
    };
    // With flash false the count is 0, which switches off both kinds of hit flash below: extra
    // quads and the alternative image.
    const int32_t frames = flash ? gm_rdi32(p + OP::FlashFrames) : 0;
    if (S.rdi16(rec::SpriteSetRecord::DrawAsQuad) != 0) {
        // An unturned quad is placed at the unrounded position and flashes with two extra passes.
        // A turned one goes through the rectangle with rounded edges and flashes with one.
        if (gk_eq(gm_rdf(p + OP::Angle), gk_lit_r4(LIT_ZERO))) {
            gk_form1(cpu, u->me, f1::g_005064E0,
                     {image, gm_rd32(p + OP::Tint), gm_rd32(p + OP::Tint + 4), gm_rd32(p + OP::Tint + 8),
                      gm_rd32(p + OP::Tint + 12)});
            gk_form1(cpu, u->me, f1::g_005060E0, {image, gk_r4_arg(gk_r4(px)), gk_r4_arg(gk_r4(py))});
            quad(false);
            if (frames >= 1) {
                quad(true);
                quad(true);
            }
        } else {
            ob_rotated_quad(cpu, u, p, D, px, py);
            quad(false);
            if (frames > 0) quad(true);
        }
        return;
    }
    if (frames > 0 && gm_rd16(p + OP::NoFlashImage) == 0) {
        gk_ref E = gk_index(gk_dyn(S.a + rec::SpriteSetRecord::Entries), gm_rdi32(p + OP::SpriteEntry), &s_entry);
        // The alternative image stays in ObjImage after drawing, so part_gun measures that image
        // when it spawns an object in the same frame.
        if (E.ok()) gm_wr32(image, E.rd32(rec::SpriteSetEntry::AltSpriteIndex));
    }
    gk_import(cpu, "__vbaAryLock", {u->at(OBU_LOCK), gk_dyn(gd::SpriteSets)});
    gk_form1(cpu, u->me, f1::g_004D1190,
             {image, (uint32_t)(int32_t)std::floor(px), (uint32_t)(int32_t)std::floor(py),
              S.a + rec::SpriteSetRecord::DrawAsQuad});
    gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_LOCK)});
}

void g_004B5850(guest_cpu* cpu) {
    gk_frame f(cpu, OBU_SIZE);
    // One set of frame cells serves the whole update. The steps reuse them freely, so a value in
    // them does not outlast the next step that writes the same cell.
    ob_upd u{f.arg(0), 0, f.at(0)};
    u.st = gk_form1_statics(u.me);
    const uint32_t me = u.me, st = u.st;
    for (gk_for i(st + st::ObjIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); i.test(); i.next()) {
        uint32_t o = u.object();
        if (!o) break;
        if (gm_rd16(o + OR::InUse) == 0) continue;
        if (gm_rd16(o + OR::Dying) != 0) {
            // Read as unsigned, so a negative mode is skipped by the same test as one of 8 or
            // more. Such an object stays in use and plays no sequence.
            const uint32_t d = gm_rd32(o + OR::DeathMode);
            if (d >= (uint32_t)DEATH_MODES) continue;
            if (gk_case_run(cpu, kDeathBodies, gk_lit_jump(lit::DeathModeTable, d), &u, OB_NEXT) == OB_RELEASE)
                release(cpu, &u);
            continue;
        }
        object_life(cpu, &u);
        // The script or the destruction may have released the object, so the record is looked up
        // and InUse tested again before its parts are touched.
        o = u.object();
        if (gm_rd16(o + OR::InUse) == 0) continue;
        bool broke = false;
        for (gk_for j(st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
            const uint32_t parts = gk_dyn(o + OR::Parts);
            // This lock has its own cell because new_object and the drawing steps lock other
            // arrays through OBU_LOCK while it is held.
            gk_import(cpu, "__vbaAryLock", {u.at(OBU_PART_LOCK), parts});
            const uint32_t p = gk_elem(parts, j.i());
            if (p && gm_rd16(p + OP::Visible) != 0) {
                if (gm_rd16(p + OP::RunsScript) != 0) part_script(cpu, &u, o, p);
                // Asked a second time because the part's script may just have hidden or blown up
                // the part.
                if (gm_rd16(p + OP::Visible) != 0) {
                    image_and_aim(cpu, &u, o, p);
                    broke = contact(cpu, &u, o, p);
                    // Contact runs before drawing and firing, so a broken-up object does neither.
                    // InUse is read again because the area hit inside contact can change objects.
                    if (!broke && gm_rd16(o + OR::InUse) != 0) {
                        if (gm_rd16(me + me::DrawThisFrame) != 0) ob_draw_part(cpu, &u, p, true);
                        // Counts down after drawing, so a value of 1 still shows one flash. It
                        // runs on frames that are not drawn too, which ties the flash's length to
                        // updates.
                        if (gm_rdi32(p + OP::FlashFrames) > 0)
                            gm_wr32(p + OP::FlashFrames, gm_rd32(p + OP::FlashFrames) - 1);
                        part_gun(cpu, &u, o, p);
                    }
                }
            }
            // The part array is unlocked before a break-up releases the object.
            gk_import(cpu, "__vbaAryUnlock", {u.at(OBU_PART_LOCK)});
            if (broke) break;
        }
        if (broke) release(cpu, &u);
    }
    f.ret(1, 0);
}
