/*
 * Builds in guest memory what the script interpreter reads, then calls it and reads back what it
 * wrote. SetUp comes first, as it makes the machine, the form, the constants, the opcode table and
 * the entity whose cells serve as call arguments. A test may then change the table and write it
 * again, lay out its code with scripts, and call run, or operand for a single value.
 */
#include "script_kit.h"
#include <cstdio>
#include <cstring>
#include "vbrt/rtc.h"
#include "vbrt/variant.h"

namespace sct {
namespace {
// Copies the representation, not the number: 1.0f gives 0x3F800000, where a cast would give 1.
uint32_t bits(float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return u;
}
}  // namespace

uint32_t float_bits(float v) { return bits(v); }

// VT_I2 and VT_R4 are compared whole, so a by-reference Single, which also carries the VT_BYREF
// bit, matches neither and prints its address. A Single of 2.5 becomes "4 2.5".
std::string var_desc(uint32_t v) {
    uint16_t vt = gm_rd16(v);
    char b[64];
    if (var_is_missing(v)) snprintf(b, sizeof b, "missing");
    else if (vt == VT_I2) snprintf(b, sizeof b, "%X %d", vt, (int16_t)gm_rd16(v + 8));
    else if (vt == VT_R4) snprintf(b, sizeof b, "%X %g", vt, gm_rdf(v + 8));
    else if (vt & VT_BYREF) snprintf(b, sizeof b, "%X @%X", vt, gm_rd32(v + 8));
    else snprintf(b, sizeof b, "%X", vt);
    return b;
}

float rnd_after(uint32_t seed) {
    gi_rnd_seed(seed);
    // Dividing the 24-bit state by 2^24 gives a value in [0, 1): state 0x800000 yields 0.5.
    return (float)((double)rtc_rnd_advance() / 16777216.0);
}

void ScriptTest::SetUp() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"#593", "__vbaRedimPreserve", "__vbaAryLock", "__vbaAryUnlock"}) gi_import(n);
    me = gi_form1();
    st = gi_form1_statics(me);
    // The me and st arrays need their owners' addresses, so the form and its statics are made
    // first; gd offsets are absolute, hence base 0.
    gi_declared_array("st", st, st::ScriptArgs);
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::PlayerWeapons);
    gi_declared_array("gd", 0, gd::ObjectTable);
    gm_wrf(me + me::Pi, 3.14159265f);

    // The constant pool: zero, one, the comparison operators, the operand codes.
    gi_lit_r4(0x401400u, 0.0f);
    gi_lit_r4(0x4016D0u, 1.0f);
    gi_lit_r4(0x4017F8u, (float)CMP_LT);
    gi_lit_r4(0x4017FCu, (float)CMP_LE);
    gi_lit_r4(0x401738u, (float)CMP_GT);
    // Equal to C_VARS7, the lowest operand code: the Vars codes run downwards from 32755 to 32748,
    // while the Params codes run upwards from 32770 to 32783.
    gi_lit_r4(0x4017E4u, C_THRESHOLD);
    gi_lit_r4(0x4017E0u, C_SHIP_KIND);
    gi_lit_r4(0x4017DCu, C_PARAMS0);
    gi_lit_r4(0x4017D8u, C_PARAMS13);
    gi_lit_r8(0x4017D0u, 32770.0);
    gi_lit_r4(0x4017C8u, C_LAST_PLAYER);
    gi_lit_r4(0x4017C4u, C_STRENGTH);
    gi_lit_r4(0x4017C0u, C_MINUS_W);
    gi_lit_r4(0x4017BCu, C_MINUS_H);
    gi_lit_r4(0x4017B8u, C_800);
    gi_lit_r4(0x4017B4u, C_550);
    gi_lit_r4(0x4017B0u, C_SHIP_X);
    gi_lit_r4(0x4017ACu, C_SHIP_Y);
    gi_lit_r4(0x4017A8u, C_BIRTH);
    gi_lit_r4(0x4017A4u, C_TAG);
    gi_lit_r4(0x4017A0u, C_POS_X);
    gi_lit_r4(0x40179Cu, C_POS_Y);
    gi_lit_r4(0x401798u, C_SPEED);
    gi_lit_r4(0x401794u, C_CLOCK);
    gi_lit_r4(0x401790u, C_VARS0);
    // The vector angles: Pi times a half and one and a half, degrees, half and full turns.
    gi_lit_r8(0x4013F0u, 0.5);
    gi_lit_r8(0x4013F8u, 1.5);
    gi_lit_r8(0x401418u, 180.0);
    gi_lit_r4(0x401414u, 180.0f);
    gi_lit_r4(0x401410u, 360.0f);
    gi_lit_bstr(NO_SCRIPT_TEXT, NO_SCRIPT);
    gi_lit_r8(0x4017F0u, 32755.0);
    gi_lit_jump(PART_LOOK_CASES, {B_LOOK_TINT1, B_LOOK_TINT2, B_LOOK_TINT3, B_LOOK_TINT4, B_LOOK_ANGLE});

    // Assigned whole, so a repeated SetUp drops the entries a test had added.
    table = {{OP_NOP, B_NOP}, {OP_MOVE_END, B_MOVE}, {OP_STEP, B_STEP}, {OP_MOVE_ACCEL, B_MOVE},
             {OP_SPEED, B_SET_SPEED}, {OP_GOTO, B_GOTO}, {OP_POSITION, B_SET_POSITION}, {OP_WAIT, B_WAIT},
             {OP_MOVE, B_MOVE}, {OP_LABEL, B_NOP}, {OP_IF_A, B_IF_COMPARE}, {OP_ELSE, B_ELSE}, {OP_END_IF, B_NOP},
             {OP_IF_B, B_IF_OBSTACLE}, {OP_IF_C, B_IF_PART_GONE}, {OP_FOR, B_FOR}, {OP_NEXT, B_NEXT}};
    write_table();

    gi_trace_form1(f1::g_0050FB90, "message", "S");
    gi_trace_form1(f1::g_004C5EE0, "obstacle", "vvLLL.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // Index 0 is the form, so the sixth declared argument is a[6], the address that receives
        // the answer. The member is read at call time, so a test can set obstacle after SetUp.
        gm_wr16(a[6], (uint16_t)obstacle);
        return 0u;
    });

    e.base = kit_alloc(entity::SIZE);
    // Eight Vars and fourteen Params, both from index 0, match the codes C_VARS0 to C_VARS7 and
    // C_PARAMS0 to C_PARAMS13.
    uint32_t vars = kit_sa_new(0x80, 4, {{8, 0}});
    uint32_t params = kit_sa_new(0x80, 4, {{14, 0}});
    gm_wr32(e.at(entity::VARS), vars);
    gm_wr32(e.at(entity::PARAMS), params);
    e.vars = kit_sa_data(vars);
    e.params = kit_sa_data(params);
}

// Rewrites all 45 entries, so an opcode removed from the map falls back to B_NOP. Keys outside 0
// to 44 never reach guest memory.
void ScriptTest::write_table() {
    for (int32_t op = 0; op <= 44; op++) {
        auto it = table.find(op);
        gm_wr32(OPCODE_TABLE + 4u * (uint32_t)op, it != table.end() ? it->second : (uint32_t)B_NOP);
    }
}

void ScriptTest::scripts(const std::vector<script>& s, int32_t code_lbound, std::vector<int32_t> lbounds) {
    typedef rec::ScriptRecord SR;
    typedef rec::ScriptInstruction SI;
    // The game's ReDims start every array at 0; other lower bounds are the tests' own on purpose.
    uint32_t code = gi_misshapen_dyn("gd", 0, gd::ScriptCode, {{(uint32_t)s.size(), code_lbound}});
    // Holds the last valid index, not a count: two scripts starting at 5 store 6.
    gm_wr32(gd::ScriptCount, (uint32_t)(code_lbound + (int32_t)s.size() - 1));
    for (size_t k = 0; k < s.size(); k++) {
        int32_t lb = k < lbounds.size() ? lbounds[k] : 0;
        uint32_t r = gk_elem(code, code_lbound + (int32_t)k);
        uint32_t ins = gi_misshapen_dyn("rec.ScriptRecord", r, SR::Instructions, {{(uint32_t)s[k].size(), lb}});
        gm_wr32(r + SR::LastInstruction, (uint32_t)(lb + (int32_t)s[k].size() - 1));
        for (size_t j = 0; j < s[k].size(); j++) {
            const instr& in = s[k][j];
            uint32_t a = gk_elem(ins, lb + (int32_t)j);
            gm_wr32(a + SI::Opcode, (uint32_t)in.op);
            // Without slots, neither operand array is created for this instruction.
            if (in.slots.empty()) continue;
            uint32_t sa = gi_declared_dyn("rec.ScriptInstruction", a, SI::OperandsA, (uint32_t)in.slots.size());
            uint32_t sb = gi_declared_dyn("rec.ScriptInstruction", a, SI::OperandsB, (uint32_t)in.slots.size());
            for (size_t i = 0; i < in.slots.size(); i++) {
                gm_wrf(gk_elem(sa, (int32_t)i), in.slots[i].first);
                gm_wrf(gk_elem(sb, (int32_t)i), in.slots[i].second);
            }
        }
    }
}

int16_t ScriptTest::run() {
    std::vector<uint32_t> args = {me};
    // Passes the address of each cell in offset order, 0x4C / 4 = 19 of them after the form. What
    // the interpreter writes therefore lands in the entity and carries over to the next run.
    for (uint32_t off = 0; off < entity::SIZE; off += 4) args.push_back(e.at(off));
    gi_result r = gi_run_v(INTERPRETER, args);
    EXPECT_EQ(r.exit, 0);
    return e.result();
}

uint32_t ScriptTest::parts(int k, uint32_t count, int32_t lbound) {
    return kit_sa_data(gi_misshapen_dyn("rec.ObjectRecord", object(k), rec::ObjectRecord::Parts, {{count, lbound}}));
}

float ScriptTest::operand(float code) {
    uint32_t cell = kit_alloc(4);
    // The code travels by value as raw Single bits, while the entity's fields go by address; the
    // answer comes back through the last argument.
    gi_run(OPERAND_VALUE, {me, bits(code), e.at(entity::POS_X), e.at(entity::POS_Y), e.at(entity::BOX_W),
                           e.at(entity::BOX_H), e.at(entity::SPEED), e.at(entity::TAG), e.at(entity::BIRTH),
                           e.at(entity::VARS), e.at(entity::STRENGTH), e.at(entity::TARGET), e.at(entity::PARAMS),
                           cell});
    return gm_rdf(cell);
}

// With no value shared, reading the wrong field shows up as a wrong result.
void ScriptTest::distinct_fields() {
    e.set_f(entity::POS_X, 10.5f);
    e.set_f(entity::POS_Y, -20.25f);
    e.set_i(entity::BOX_W, 30);
    e.set_i(entity::BOX_H, 40);
    e.set_f(entity::SPEED, 2.5f);
    e.set_i(entity::TAG, 77);
    e.set_i(entity::BIRTH, 1234);
    e.set_f(entity::STRENGTH, 55.5f);
}

}  // namespace sct
