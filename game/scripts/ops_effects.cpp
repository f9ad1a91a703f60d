// Slot pools and effects of the enemy scripts: the motion of a slot pool,
// and requests that other subsystems carry out: an effect on layer 4, a
// particle, a radial effect, and a rotating effect queued for this frame's
// drawing. None of them looks at or changes the running entity.
#include <cmath>
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_ZERO = 0x401400u,  // Single: the comparison zero
};
enum : uint32_t {
    // Compared as unsigned, so a negative pool number is refused together with those above 6.
    POOL_LAST = 6,          // slot pools 0..6
    EFFECT_LAYER = 4,       // the layer of OpStartEffectLayer4
    RADIAL_ON_BITS = 0x3F800000u,  // the flag of the radial effect: the Single 1.0 exactly
    REDIM_EVENTS_FEATURES = 0, EVENT_TYPE = 0, ONE_DIM = 1,
};

enum : int32_t {
    ARGS_LAST = 11,         // V0..V11 of the spawn opcodes
    // Also the index at which the fill loop switches from the Singles to the Long.
    EVENT_LAST_FIELD = 4,    // V0..V4 of a queued rotating effect, the last one a Long
};

gk_site s_settings = {"g_004ACC70 SlotPoolSettings", 0};
gk_site s_pools = {"g_004ACC70 SlotPools", 0};
gk_site s_entries = {"g_004ACC70 SlotPool entries", 0};
gk_site s_events = {"g_004ACC70 ScriptEvents", 0};

// Int(x) as a Long, as __vbaR8IntI4 gives it.
int32_t int_long(const guest_cpu* cpu, double x) { return gk_fpi4(cpu, std::floor(x)); }

// Gives the address of the cell, not its value, so the spawn opcodes can pass it on as a
// by-reference argument.
uint32_t script_arg(const sc_ctx* c, int32_t k) { return gk_fixed_elem(c->st + st::ScriptArgs, k); }

// ScriptArgs(k) = Vk for k = 0..11, the counter in ScriptWork.
void fill_script_args(guest_cpu* cpu, const sc_ctx* c) {
    // The counter overwrites ScriptWork, so a body cannot keep a value of its own there across
    // this call.
    for (gk_for k(c->st + st::ScriptWork, 0, ARGS_LAST); k.test(); k.next()) {
        double v = sc_v(cpu, c, k.i());
        uint32_t a = script_arg(c, k.i());
        if (a) gm_wrf(a, gk_r4(v));
    }
}

float arg_f(const sc_ctx* c, int32_t k) {
    uint32_t a = script_arg(c, k);
    return a ? gm_rdf(a) : 0.0f;
}
}  // namespace

int sc_op_set_slot_pool_value(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork;
    // Rounds down, not to the nearest: 2.7 picks pool 2, and -0.5 becomes -1, which the range test
    // below refuses.
    gm_wr32(work, (uint32_t)int_long(cpu, sc_v(cpu, c, 0)));
    if (gm_rd32(work) > POOL_LAST) return SC_NEXT;
    double v = sc_v(cpu, c, 1);
    gk_index(gk_fixed_sa(gd::SlotPoolSettings), gm_rdi32(work), &s_settings)
        .wrf(rec::SlotPoolSettingRecord::Speed, gk_r4(v));
    return SC_NEXT;
}

// Works on the two halves of V1 separately. With A = 1 and B = 4, the used entries of the pool get
// a VelocityX of B - A = 3, and the pool's Speed becomes B + A = 5.
int sc_op_set_slot_pool_steps(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork;
    gm_wr32(work, (uint32_t)int_long(cpu, sc_v(cpu, c, 0)));
    if (gm_rd32(work) > POOL_LAST) return SC_NEXT;
    gk_ref pool = gk_index(gk_fixed_sa(gd::SlotPools), gm_rdi32(work), &s_pools);
    // A pool that can't be found gives -1, so the loop makes no pass and pool.a is not used while
    // it is 0.
    int32_t n = pool.rdi32(rec::SlotPoolHeader::HighestUsed, -1);
    for (gk_for k(c->st + st::ScriptScan, 0, n); k.test(); k.next()) {
        double b = sc_operand(cpu, c, sc_raw_b(c->instr, 1));
        double a = sc_operand(cpu, c, sc_raw_a(c->instr, 1));
        uint32_t e = gk_elem_checked(gk_dyn(pool.a + rec::SlotPoolHeader::Entries), k.i(), &s_entries);
        if (e) gm_wrf(e + rec::SlotPoolRecord::VelocityX, gk_r4(b - a));
    }
    double b = sc_operand(cpu, c, sc_raw_b(c->instr, 1));
    double a = sc_operand(cpu, c, sc_raw_a(c->instr, 1));
    // Written even when the pool has no used entry.
    gk_index(gk_fixed_sa(gd::SlotPoolSettings), gm_rdi32(work), &s_settings)
        .wrf(rec::SlotPoolSettingRecord::Speed, gk_r4(b + a));
    return SC_NEXT;
}

int sc_op_start_effect_layer4(guest_cpu* cpu, sc_ctx* c) {
    // L_START begins at 16 and takes the 16 bytes of a Variant; the three Longs lie below it.
    enum : uint32_t { L_LAYER = 0, L_DEF = 4, L_VALUE = 8, L_START = 16, L_SIZE = 32 };
    gk_frame f(cpu, L_SIZE);
    double v0 = sc_v(cpu, c, 0);
    double v2 = sc_v(cpu, c, 2);
    double v1 = sc_v(cpu, c, 1);
    gm_wr32(f.at(L_LAYER), EFFECT_LAYER);
    gm_wr32(f.at(L_DEF), (uint32_t)gk_fpi4(cpu, v0));
    // V2 goes before V1 in the call: V2 is passed as a Long, V1 as a Single inside a Variant.
    gm_wr32(f.at(L_VALUE), (uint32_t)gk_fpi4(cpu, v2));
    var_set_r4(f.at(L_START), gk_r4(v1));
    gk_form1(cpu, c->me, f1::g_004A88E0, {f.at(L_LAYER), f.at(L_DEF), f.at(L_VALUE), f.at(L_START)});
    var_clear(cpu, f.at(L_START));
    return SC_NEXT;
}

// The arguments travel in three ways: V0, V1 and V7 by value, V2 to V6 as the ScriptArgs cells
// themselves, and V8 to V11 as converted copies in the frame. ScriptArgs must therefore be filled
// first and stay untouched until the call returns.
int sc_op_spawn_particle(guest_cpu* cpu, sc_ctx* c) {
    enum : uint32_t { L_DELAY = 0, L_LIFE = 4, L_KIND = 8, L_KIND_PARAM = 12, L_SIZE = 16 };
    gk_frame f(cpu, L_SIZE);
    fill_script_args(cpu, c);
    int32_t size = gk_fpi4(cpu, arg_f(c, 7));
    gm_wr32(f.at(L_DELAY), (uint32_t)gk_fpi4(cpu, arg_f(c, 8)));
    gm_wr32(f.at(L_LIFE), (uint32_t)gk_fpi4(cpu, arg_f(c, 9)));
    gm_wr32(f.at(L_KIND), (uint32_t)gk_fpi4(cpu, arg_f(c, 10)));
    // Converted to a Long and back to a Single, so the callee gets a whole number and any fraction
    // is lost.
    gm_wrf(f.at(L_KIND_PARAM), (float)gk_fpi4(cpu, arg_f(c, 11)));
    gk_form1(cpu, c->me, f1::g_004EA7E0,
             {gk_r4_arg(arg_f(c, 0)), gk_r4_arg(arg_f(c, 1)), script_arg(c, 2), script_arg(c, 3), script_arg(c, 4),
              script_arg(c, 5), script_arg(c, 6), (uint32_t)size, f.at(L_DELAY), f.at(L_LIFE), f.at(L_KIND),
              f.at(L_KIND_PARAM)});
    return SC_NEXT;
}

int sc_op_spawn_radial_effect(guest_cpu* cpu, sc_ctx* c) {
    enum : uint32_t { L_FLAG = 0, L_OPTIONAL = 16, L_SIZE = 32 };
    gk_frame f(cpu, L_SIZE);
    fill_script_args(cpu, c);
    uint32_t a11 = script_arg(c, 11);
    // Compares the bits, so exactly 1.0 gives True (-1), while 2.0, 0.5 or a missing cell gives 0.
    gm_wr32(f.at(L_FLAG), (a11 && gm_rd32(a11) == RADIAL_ON_BITS) ? 0xFFFFFFFFu : 0u);
    const uint32_t opt = f.at(L_OPTIONAL);
    // A V10 of zero or less is passed as an omitted optional argument.
    if (gk_le(arg_f(c, 10), gk_lit_r4(LIT_ZERO))) {
        var_set_error(opt, VAR_MISSING);
    } else {
        // The Variant refers to the ScriptArgs cell instead of holding a copy of the number.
        gm_wr16(opt, VT_BYREF | VT_R4);
        gm_wr32(opt + 8, script_arg(c, 10));
    }
    gk_form1(cpu, c->me, f1::g_005353A0,
             {script_arg(c, 0), script_arg(c, 1), script_arg(c, 2), script_arg(c, 3), script_arg(c, 4),
              (uint32_t)gk_fpi4(cpu, arg_f(c, 5)), script_arg(c, 6), script_arg(c, 7), script_arg(c, 8),
              script_arg(c, 9), opt, f.at(L_FLAG)});
    // A by-reference Variant owns nothing, so the clearing is left to the omitted case.
    if (gm_rd16(opt) == VT_ERROR) var_clear(cpu, opt);
    return SC_NEXT;
}

int sc_op_queue_rotating_effect(guest_cpu* cpu, sc_ctx* c) {
    enum : uint32_t { L_LOCK = 0, L_SIZE = 8 };
    gk_frame f(cpu, L_SIZE);
    const uint32_t work = c->st + st::ScriptWork, count = c->me + me::ScriptEventCount;
    // The count serves as the highest index: raised from 2 to 3, it resizes the array to 0..3 and
    // the new event goes into element 3.
    gm_wr32(count, (uint32_t)gk_add32(gm_rdi32(count), 1));
    gk_import(cpu, "__vbaRedimPreserve", {REDIM_EVENTS_FEATURES, rec::ScriptEventRecord::SIZE,
                                          c->me + me::ScriptEvents, EVENT_TYPE, ONE_DIM, gm_rd32(count), 0});
    // Read after the resize, which can create the array and so change the descriptor.
    uint32_t sa = gk_dyn(c->me + me::ScriptEvents);
    // A locked array cannot be resized while its fields are written. The lock has to be released
    // below, which is why a failed lookup in the loop continues instead of returning.
    gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), sa});
    // Each field is looked up afresh, as the game's code does, the slot index in ScriptWork.
    static const uint32_t fields[] = {rec::ScriptEventRecord::X, rec::ScriptEventRecord::Y,
                                      rec::ScriptEventRecord::Size, rec::ScriptEventRecord::Strength};
    for (gk_for k(work, 0, EVENT_LAST_FIELD); k.test(); k.next()) {
        double v = sc_v(cpu, c, k.i());
        uint32_t e = gk_elem_checked(sa, gm_rdi32(count), &s_events);
        if (!e) continue;
        // The place in fields ties V0 to V3 to their members; the table has no entry for index 4,
        // so V4 must take the other branch.
        if (k.i() < EVENT_LAST_FIELD) gm_wrf(e + fields[k.i()], gk_r4(v));
        else gm_wr32(e + rec::ScriptEventRecord::Mode, (uint32_t)gk_fpi4(cpu, v));
    }
    gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    return SC_NEXT;
}
