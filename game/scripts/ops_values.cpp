// Values, part images and guns of the enemy scripts: a computed or random
// value into a script variable, a global script variable shared by every
// entity, the image a part shows, and a part that fires a gun or releases a
// new object.
#include <cmath>
#include <SDL.h>
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_RND_BASE = 0x4016D0u,  // Single: added to Rnd x V1 before Int
};
enum : uint32_t {
    PROC_NEW_OBJECT = 0x575FF0u,  // g_00575FF0: a new object from a type record
};
enum : int32_t {
    GUN_OBJECT = -1,          // the gun type that releases an object instead of mounting a gun
    SPAWN_SCRIPT_UNIT = 1000, // GunSpawn = type + 1000 x script number
    HALF = 2,
    // Above this the global variables would take memory no stage needs, and
    // the restart save would write them all: such an index is refused.
    GLOBAL_INDEX_MAX = 65535,
};
enum : uint32_t {
    REDIM_FEATURES = GK_FADF_PLAIN, REDIM_SINGLE = 4, ELEM_SINGLE = 4, ONE_DIM = 1,
};

gk_site s_object = {"g_004ACC70 ObjectTable", 0};
gk_site s_parts = {"g_004ACC70 Parts", 0};
gk_site s_globals = {"g_004ACC70 ScriptVars (set)", 0};
gk_site s_types = {"g_004ACC70 ObjectTypes (gun)", 0};
gk_site s_sets = {"g_004ACC70 SpriteSets (gun)", 0};
gk_site s_entries = {"g_004ACC70 SpriteSet entries (gun)", 0};
gk_site s_defs = {"g_004ACC70 SpriteDefs (gun)", 0};
gk_site s_global_refused = {"g_004ACC70 ScriptVars (index)", 0};

// The reference may name no object, so sc_object_part tests ok() before reading through it.
gk_ref running_object(const sc_ctx* c) {
    return gk_index(gk_fixed_sa(gd::ObjectTable), sc_argi(c, SC_OBJ_INDEX), &s_object);
}
}  // namespace

// Returns 0 when there is no object, or when the part is negative or above LastPart. Callers give
// that 0 a meaning: sc_op_set_part_image changes nothing, and sc_op_fire_gun falls back to the
// middle of the object's box.
uint32_t sc_object_part(const sc_ctx* c, int32_t part) {
    gk_ref o = running_object(c);
    if (!o.ok() || part < 0 || part > o.rdi32(rec::ObjectRecord::LastPart)) return 0;
    return gk_elem_checked(gk_dyn(o.a + rec::ObjectRecord::Parts), part, &s_parts);
}

int sc_op_set_value(guest_cpu* cpu, sc_ctx* c) {
    // sc_target_store takes the value from ScriptValue, not from an argument, so this write has to
    // come first.
    gm_wrf(c->st + st::ScriptValue, gk_r4(sc_v(cpu, c, 1)));
    sc_target_store(cpu, c);
    return SC_NEXT;
}

int sc_op_set_random(guest_cpu* cpu, sc_ctx* c) {
    gk_frame f(cpu, 16);
    // An error Variant marked as missing stands for the omitted argument of Rnd, which then
    // returns the next number of its sequence.
    var_set_error(f.at(0), VAR_MISSING);
    double r = gk_import_fp(cpu, "#593", {f.at(0)});
    // Rnd is at least 0 and below 1, so a whole V1 gives 1 to V1. With V1 = 6 and r = 0.5 the sum
    // is 4.0 and the result 4; r = 0.99 gives 6.94 and the result 6.
    double v = std::floor(r * sc_v(cpu, c, 1) + (double)gk_lit_r4(LIT_RND_BASE));
    gm_wrf(c->st + st::ScriptValue, gk_r4(v));
    sc_target_store(cpu, c);
    return SC_NEXT;
}

// Index and value are both converted to whole numbers first, so a global receives no fraction even
// though its array holds Singles.
int sc_op_set_global(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork, scan = c->st + st::ScriptScan;
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    gm_wr32(scan, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 1)));
    int32_t k = gm_rdi32(work);
    if (k < 0) return SC_NEXT;
    if (k > GLOBAL_INDEX_MAX) {
        // A script may repeat the same refused write on every frame, so it is logged only once for
        // this site.
        if (gk_site_once(&s_global_refused)) {
            SDL_Log("jogo: g_004ACC70: variável global %d de um script recusada (máximo %d)", k,
                    (int)GLOBAL_INDEX_MAX);
        }
        return SC_NEXT;
    }
    // ScriptVarCount is the highest index, not the number of elements. With 10 there, index 25
    // resizes the array to 0 To 25 and keeps the old values, while index 10 needs no resize.
    if (k > gm_rdi32(c->me + me::ScriptVarCount)) {
        gm_wr32(c->me + me::ScriptVarCount, (uint32_t)k);
        gk_import(cpu, "__vbaRedimPreserve",
                  {REDIM_FEATURES, ELEM_SINGLE, c->me + me::ScriptVars, REDIM_SINGLE, ONE_DIM, (uint32_t)k, 0});
    }
    float v = (float)gm_rdi32(scan);
    uint32_t bits;
    // The checked write takes four raw bytes, so the Single's bit pattern is copied; a cast to
    // uint32_t would store the number converted to an integer instead.
    __builtin_memcpy(&bits, &v, 4);
    gk_wr32_checked(gk_dyn(c->me + me::ScriptVars), gm_rdi32(work), &s_globals, bits);
    return SC_NEXT;
}

int sc_op_set_part_image(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork, work2 = c->st + st::ScriptWork2;
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    gm_wr32(work2, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 1)));
    uint32_t p = sc_object_part(c, gm_rdi32(work));
    if (!p) return SC_NEXT;
    // A negative image number keeps the current SpriteEntry and sets the animation counter back to
    // 0. Any other number picks the entry and puts -1 in the counter.
    if (gm_rdi32(work2) < 0) {
        gm_wr32(p + rec::ObjectPartRecord::AnimCounter, 0);
    } else {
        gm_wr32(p + rec::ObjectPartRecord::SpriteEntry, gm_rd32(work2));
        gm_wr32(p + rec::ObjectPartRecord::AnimCounter, 0xFFFFFFFFu);
    }
    return SC_NEXT;
}

// Operand 1 picks the path: a normal gun type is mounted on the part through g_004AA6A0, while
// GUN_OBJECT releases a new object at the middle of that part. Operand 0 is the part in both
// cases.
int sc_op_fire_gun(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork, work2 = c->st + st::ScriptWork2;
    enum : uint32_t { L_PART = 0, L_FREE = 4, L_SCRIPT = 8, L_Y = 12, L_X = 16, L_LOCK = 20, L_SIZE = 24 };
    gk_frame f(cpu, L_SIZE);
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 1)));
    if (gm_rdi32(work) != GUN_OBJECT) {
        gm_wr32(f.at(L_PART), (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
        // Zero tells g_004AA6A0 to read its second and third arguments as an object and a part,
        // not as a position.
        gm_wr16(f.at(L_FREE), 0);
        gk_form1(cpu, c->me, f1::g_004AA6A0,
                 {work, c->arg[SC_OBJ_INDEX], f.at(L_PART), f.at(L_FREE), c->arg[SC_TARGET_PLAYER]});
        return SC_NEXT;
    }
    // ScriptWork held the gun type until here; from now on it holds the part number.
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    gk_ref o = running_object(c);
    int32_t spawn = o.rdi32(rec::ObjectRecord::GunSpawn);
    // GunSpawn 3012 splits into type 12 and script 3.
    int32_t t = spawn % SPAWN_SCRIPT_UNIT, s = spawn / SPAWN_SCRIPT_UNIT;
    // A type outside ObjectTypes makes no object: there is no record to copy.
    uint32_t types = gk_dyn(gd::ObjectTypes);
    uint32_t type = gk_elem_checked(types, t, &s_types);
    if (!type) return SC_NEXT;
    // Half the new object's hit size is taken off below, so that its middle, not its corner, lands
    // on the chosen point.
    int32_t tw = gm_rdi32(type + rec::ObjectTypeRecord::HitWidth) / HALF;
    int32_t th = gm_rdi32(type + rec::ObjectTypeRecord::HitHeight) / HALF;
    uint32_t p = sc_object_part(c, gm_rdi32(work));
    double x, y;
    if (!p) {
        x = (double)sc_argf(c, SC_POS_X) + (double)(sc_argi(c, SC_BOX_WIDTH) / HALF) - (double)tw;
        y = (double)sc_argf(c, SC_POS_Y) + (double)(sc_argi(c, SC_BOX_HEIGHT) / HALF) - (double)th;
    } else {
        uint32_t set = gk_elem_checked(gk_dyn(gd::SpriteSets), gm_rdi32(p + rec::ObjectPartRecord::SpriteSet), &s_sets);
        uint32_t entry = set ? gk_elem_checked(gk_dyn(set + rec::SpriteSetRecord::Entries),
                                               gm_rdi32(p + rec::ObjectPartRecord::SpriteEntry), &s_entries)
                             : 0;
        gk_ref d = {0};
        if (entry) {
            gm_wr32(work2, gm_rd32(entry + rec::SpriteSetEntry::SpriteIndex));
            d = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(work2), &s_defs);
        }
        const uint32_t r = rec::SpriteDefRecord::SrcRect;
        // Half the size of the part's current image leads to its middle. With Left 10, Right 50,
        // object X 100, offset 5 and hit width 16, x is 20 + 100 + 5 - 8 = 117.
        int32_t hw = gk_add32(d.rdi32(r + rec::RectRecord::Right), -d.rdi32(r + rec::RectRecord::Left)) / HALF;
        int32_t hh = gk_add32(d.rdi32(r + rec::RectRecord::Bottom), -d.rdi32(r + rec::RectRecord::Top)) / HALF;
        x = (double)hw + (double)o.rdf(rec::ObjectRecord::X) + (double)gm_rdf(p + rec::ObjectPartRecord::OffsetX) -
            (double)tw;
        y = (double)hh + (double)o.rdf(rec::ObjectRecord::Y) + (double)gm_rdf(p + rec::ObjectPartRecord::OffsetY) -
            (double)th;
    }
    gm_wr32(f.at(L_X), (uint32_t)gk_fpi4(cpu, x));
    gm_wr32(f.at(L_Y), (uint32_t)gk_fpi4(cpu, y));
    gm_wr32(f.at(L_SCRIPT), (uint32_t)s);
    // The next call receives a pointer into ObjectTypes. The lock keeps that array from being
    // resized or freed while the pointer is in use, and must be paired with the unlock below.
    gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), types});
    gk_call(cpu, PROC_NEW_OBJECT, {type, f.at(L_SCRIPT), c->me + me::StageClock, f.at(L_Y), f.at(L_X)});
    gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    return SC_NEXT;
}
