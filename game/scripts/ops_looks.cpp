// Part looks, the destruction tally and the stage's own sounds in the enemy
// scripts: one colour component or the rotation of a part of the running
// object, an overwritten tally, and a stage sound started (once or looping)
// or stopped.
#include <cstring>
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_FULL_TURN = 0x401410u,  // Single: the step that brings an angle up to 0 or more
    LIT_LOOP_AT = 0x4016D0u,    // Single: a sound loops from this value of V1 up
};
enum : int32_t {
    PART_LOOK_LAST = 4,   // selectors 0..4
    DEGREES = 360,
    PLAY_ONCE = 0, PLAY_LOOP = 1,
};
gk_site s_sounds = {"g_004ACC70 StageSoundSlots", 0};

// The part the cases write: looked up afresh from ScriptWork.
uint32_t look_part(const sc_ctx* c) { return sc_object_part(c, gm_rdi32(c->st + st::ScriptWork)); }

int tint_case(sc_ctx* c, uint32_t component) {
    uint32_t p = look_part(c);
    if (p) gm_wr32(p + rec::ObjectPartRecord::Tint + 4u * component, gm_rd32(c->st + st::ScriptAngle));
    return SC_NEXT;
}

// The stage sound slot an index names, or 0: the index must name a loaded
// slot and an element of StageSoundSlots (a stage without stage sounds may
// have no array at all).
uint32_t stage_sound(const sc_ctx* c) {
    int32_t k = gm_rdi32(c->st + st::ScriptWork);
    if (k < 0 || k > gm_rdi32(gd::SoundHighestSlot) || k > gm_rdi32(gd::StageSoundCount)) return 0;
    return gk_elem_checked(gk_dyn(gd::StageSoundSlots), k, &s_sounds);
}
}  // namespace

int sc_op_set_part_look(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork, scan = c->st + st::ScriptScan;
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    if (!look_part(c)) return SC_NEXT;
    gm_wr32(scan, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 1)));
    gm_wrf(c->st + st::ScriptAngle, gk_r4(sc_v(cpu, c, 2)));
    if (gm_rd32(scan) > (uint32_t)PART_LOOK_LAST) return SC_NEXT;
    uint32_t target = gk_lit_jump(lit::PartLookCases, gm_rd32(scan));
    return gk_case_run(cpu, sc_bodies, target, c, SC_UNKNOWN);
}

int sc_op_part_look_case1(guest_cpu*, sc_ctx* c) { return tint_case(c, 3); }
int sc_op_part_look_case2(guest_cpu*, sc_ctx* c) { return tint_case(c, 0); }
int sc_op_part_look_case3(guest_cpu*, sc_ctx* c) { return tint_case(c, 1); }
int sc_op_part_look_case4(guest_cpu*, sc_ctx* c) { return tint_case(c, 2); }

int sc_op_part_look_case5(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t angle = c->st + st::ScriptAngle;
    const double k = gk_lit_r4(LIT_FULL_TURN);
    // The game's loop, each sum rounded to Single as it is stored; nothing
    // else reads the cell meanwhile, so it runs on a local copy. From -1.5e8
    // it takes some 400,000 passes and rounds on each, and near -2^33 some
    // 22 million, but it ends. Where one pass no longer changes the value (a
    // NaN, minus infinity, a value below about -2^33) or the turn is not
    // positive, the game's loop would never end: it stops, and the angle is 0.
    float a = gm_rdf(angle);
    bool stuck = false;
    while (gk_lt(a, k)) {
        const float next = gk_r4((double)a + k);
        if (!gk_gt(k, 0.0) || std::memcmp(&next, &a, sizeof a) == 0) {
            stuck = true;
            break;
        }
        a = next;
    }
    gm_wrf(angle, a);
    const int32_t whole = stuck ? 0 : gk_fpi4(cpu, a) % DEGREES;
    uint32_t p = look_part(c);
    if (p) gm_wrf(p + rec::ObjectPartRecord::Angle, (float)whole);
    return SC_NEXT;
}

int sc_op_set_hit_tally(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork;
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    if (gm_rdi32(work) >= 0) gm_wr32(c->me + me::HitTally, gm_rd32(work));
    return SC_NEXT;
}

int sc_op_play_sound(guest_cpu* cpu, sc_ctx* c) {
    if (!gk_is_true16(gd::SoundEnabled)) return SC_NEXT;
    gm_wr32(c->st + st::ScriptWork, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    if (!stage_sound(c)) return SC_NEXT;
    enum : uint32_t { L_FLAGS = 0, L_LOCK = 4, L_START = 16, L_VOLUME = 32, L_MISSING = 48, L_SIZE = 64 };
    gk_frame f(cpu, L_SIZE);
    bool once = gk_lt(sc_v(cpu, c, 1), gk_lit_r4(LIT_LOOP_AT));
    gm_wr32(f.at(L_FLAGS), (uint32_t)(once ? PLAY_ONCE : PLAY_LOOP));
    var_set_i2(f.at(L_START), 0);
    gm_wr16(f.at(L_VOLUME), VT_BYREF | VT_I4);
    gm_wr32(f.at(L_VOLUME) + 8, gd::MessageSoundVolume);
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    uint32_t sa = gk_dyn(gd::StageSoundSlots);
    gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), sa});
    uint32_t slot = stage_sound(c);
    if (slot)
        gk_form1(cpu, c->me, f1::g_004EEAA0,
                 {slot, f.at(L_FLAGS), f.at(L_START), f.at(L_VOLUME), f.at(L_MISSING), f.at(L_MISSING)});
    gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    var_clear(cpu, f.at(L_START));
    var_clear(cpu, f.at(L_MISSING));
    return SC_NEXT;
}

int sc_op_stop_sound(guest_cpu* cpu, sc_ctx* c) {
    if (!gk_is_true16(gd::SoundEnabled)) return SC_NEXT;
    gm_wr32(c->st + st::ScriptWork, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    uint32_t slot = stage_sound(c);
    if (slot) gk_form1(cpu, c->me, f1::g_004EEF50, {slot});
    return SC_NEXT;
}
