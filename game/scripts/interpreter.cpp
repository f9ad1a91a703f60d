// The enemy-script interpreter: one entity's script for one game frame. It
// fetches instructions from the entity's instruction index and runs the body
// the game image's opcode table names for each, until a body ends the step,
// the script runs out of instructions, or 9999 instructions have run in this
// call (an endless loop in a script ends the script).
#include "game/scripts/scripts_internal.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"

namespace {
// The count is raised before it is compared, so fetch 9999 still runs its body and the pass after
// it ends the script.
enum : int32_t { FETCH_LIMIT = 9999 };

gk_site s_script = {"g_004ACC70 ScriptCode", 0};
gk_site s_instr = {"g_004ACC70 Instructions", 0};
gk_site s_operand_a = {"g_004ACC70 OperandsA", 0};
gk_site s_operand_b = {"g_004ACC70 OperandsB", 0};

// An operand as stored, not yet decoded. A zero instruction address or an index outside the
// operand array reads as 0.0, which adds nothing when sc_slot sums the two halves.
float raw_operand(uint32_t instr, uint32_t field, int32_t i, gk_site* site) {
    if (!instr) return 0.0f;
    uint32_t a = gk_elem_checked(gk_dyn(instr + field), i, site);
    return a ? gm_rdf(a) : 0.0f;
}
}  // namespace

// Keyed by the address an opcode leads to, not by the opcode, so a row's place says nothing about
// its opcode. The part_look_case rows are reached through a second jump table, PartLookCases,
// which sc_op_set_part_look runs against this same array. The rows ascend by address, and the size
// must match their number, since a larger one would leave empty rows at the end.
const gk_case<sc_ctx> sc_bodies[46] = {
    {0x4ACDAEu, sc_op_nop},
    {0x4ACDBBu, sc_op_step},
    {0x4ACE15u, sc_op_set_speed},
    {0x4ACF17u, sc_op_set_part_image},
    {0x4AD20Fu, sc_op_fire_gun},
    {0x4AD944u, sc_op_set_value},
    {0x4ADAFFu, sc_op_set_random},
    {0x4ADD00u, sc_op_goto_label},
    {0x4AE010u, sc_op_if_compare},
    {0x4AE589u, sc_op_else},
    {0x4AE79Du, sc_op_if_obstacle},
    {0x4AECBCu, sc_op_set_global},
    {0x4AEF5Au, sc_op_get_global},
    {0x4AF1ACu, sc_op_start_effect_layer4},
    {0x4AF544u, sc_op_divide},
    {0x4AF804u, sc_op_multiply},
    {0x4AFA96u, sc_op_heading_to_velocity},
    {0x4AFE02u, sc_op_vector_angle},
    {0x4B010Bu, sc_op_set_slot_pool_value},
    {0x4B036Au, sc_op_set_slot_pool_steps},
    {0x4B0752u, sc_op_queue_rotating_effect},
    {0x4B0E05u, sc_op_set_part_look},
    {0x4B11A0u, sc_op_part_look_case1},
    {0x4B11EAu, sc_op_part_look_case2},
    {0x4B1234u, sc_op_part_look_case3},
    {0x4B127Eu, sc_op_part_look_case4},
    {0x4B12C8u, sc_op_part_look_case5},
    {0x4B1366u, sc_op_floor},
    {0x4B1540u, sc_op_play_sound},
    {0x4B18D1u, sc_op_stop_sound},
    {0x4B1A61u, sc_op_set_hit_tally},
    {0x4B1B88u, sc_op_spawn_particle},
    {0x4B1E06u, sc_op_spawn_radial_effect},
    {0x4B2108u, sc_op_for},
    {0x4B2BECu, sc_op_next},
    {0x4B2CDDu, sc_op_spawn_drifter},
    {0x4B3036u, sc_op_show_message},
    {0x4B3163u, sc_op_start_effect},
    {0x4B3615u, sc_op_store_length},
    {0x4B39DFu, sc_op_adjust_time_scale},
    {0x4B3B20u, sc_op_start_scene},
    {0x4B40EDu, sc_op_choose_target_player},
    {0x4B4282u, sc_op_if_part_gone},
    {0x4B462Au, sc_op_set_position},
    {0x4B4845u, sc_op_move_to_point},
    {0x4B52A2u, sc_op_wait},
};

uint32_t sc_instr_at(const sc_ctx* c, int32_t k) {
    return gk_elem_checked(gk_dyn(c->script + rec::ScriptRecord::Instructions), k, &s_instr);
}

// An index outside the script's instructions reads as opcode 0, so the block scans can ask about a
// neighbour without a range check of their own.
int32_t sc_op(const sc_ctx* c, int32_t k) {
    uint32_t in = sc_instr_at(c, k);
    return in ? gm_rdi32(in + rec::ScriptInstruction::Opcode) : 0;
}

float sc_raw_a(uint32_t instr, int32_t i) { return raw_operand(instr, rec::ScriptInstruction::OperandsA, i, &s_operand_a); }
float sc_raw_b(uint32_t instr, int32_t i) { return raw_operand(instr, rec::ScriptInstruction::OperandsB, i, &s_operand_b); }

// Hands the code to g_004AC970 by value and the entity's state as the caller's own cells, so a
// code that names a position or speed gives what earlier instructions of this frame left there.
// The order of the list is the parameter order of g_004AC970 and must stay in step with it.
double sc_operand(guest_cpu* cpu, const sc_ctx* c, float code) {
    const uint32_t* a = c->arg;
    return gk_form1_r4(cpu, c->me, f1::g_004AC970,
                       {gk_r4_arg(code), a[SC_POS_X], a[SC_POS_Y], a[SC_BOX_WIDTH], a[SC_BOX_HEIGHT], a[SC_SPEED],
                        a[SC_ENTITY_TAG], a[SC_BIRTH_CLOCK], a[SC_VARS], a[SC_STRENGTH], a[SC_TARGET_PLAYER],
                        a[SC_PARAMS]});
}

// The value of slot i is the sum of its two decoded operands. With A a code that stands for an X
// position of 120 and B a plain 30, the slot is worth 150.
double sc_slot(guest_cpu* cpu, const sc_ctx* c, uint32_t instr, int32_t i) {
    double va = sc_operand(cpu, c, sc_raw_a(instr, i));
    double vb = sc_operand(cpu, c, sc_raw_b(instr, i));
    return va + vb;
}

void g_004ACC70(guest_cpu* cpu) {
    sc_ctx c;
    c.me = ARG(0);
    c.arg[0] = 0;
    for (int n = 1; n <= SC_ARGS; n++) c.arg[n] = ARG(n);
    c.st = gk_form1_statics(c.me);
    c.script = 0;
    c.instr = 0;
    c.opcode = 0;
    const uint32_t steps = c.st + st::ScriptStepCount;

    gm_wr32(steps, 0);
    // Cleared before the first body runs, so a flag left by an earlier call is not seen by this
    // one.
    gm_wr16(c.st + st::ForReentry, GK_FALSE);
    int16_t finished = 0;
    for (;;) {
        gm_wr32(steps, gm_rd32(steps) + 1u);
        if (gm_rdi32(steps) > FETCH_LIMIT) { finished = -1; break; }
        // Read afresh on each pass, like the instruction index, so a change made by a body takes
        // effect at the next fetch. Number 0 is a valid script; a negative one reports a text and
        // ends the script.
        int32_t script_no = sc_argi(&c, SC_SCRIPT_NO);
        if (script_no < 0) {
            gk_frame f(cpu, 4);
            gm_wr32(f.at(0), gk_lit_bstr_dup(lit::NoScriptText));
            gk_form1(cpu, c.me, f1::g_0050FB90, {f.at(0)});
            // Freed through the cell, not a saved pointer: the text went by reference, so the cell
            // may hold another string by now.
            bstr_free(gm_rd32(f.at(0)));
            finished = -1;
            break;
        }
        // A script number outside ScriptCode, or an index outside the script's
        // instructions, ends the script as running out of instructions does.
        c.script = gk_elem_checked(gk_dyn(gd::ScriptCode), script_no, &s_script);
        if (!c.script) { finished = -1; break; }
        int32_t ip = sc_ip(&c);
        // sc_last is the highest index, not a count: with a last index of 4, instruction 4 still
        // runs and 5 ends the script.
        if (ip > sc_last(&c)) { finished = -1; break; }
        c.instr = sc_instr_at(&c, ip);
        if (!c.instr) { finished = -1; break; }
        finished = 0;
        c.opcode = gm_rdi32(c.instr + rec::ScriptInstruction::Opcode);
        // The unsigned comparison also catches negative opcodes. The step ends with the result
        // still 0 and the index left in place.
        if ((uint32_t)c.opcode > (uint32_t)SC_OP_LAST) break;
        uint32_t target = gk_lit_jump(lit::OpcodeTable, (uint32_t)c.opcode);
        int how = gk_case_run(cpu, sc_bodies, target, &c, SC_UNKNOWN);
        // SC_NEXT leaves the advance to this loop, while a body that returns SC_JUMP has already
        // stored its own index, so adding one there would skip an instruction.
        if (how == SC_NEXT) { sc_set_ip(&c, gk_add32(sc_ip(&c), 1)); continue; }
        if (how == SC_JUMP) continue;
        // Moves on before ending, so the next frame starts at the following instruction. Results
        // not tested here, such as SC_END_STEP, leave the index alone and the same instruction is
        // met again.
        if (how == SC_END_STEP_ADVANCE) sc_set_ip(&c, gk_add32(sc_ip(&c), 1));
        else if (how == SC_END_SCRIPT) finished = -1;
        break;
    }
    // All exits of the loop arrive here: -1, the Basic True, says the script is over, and 0 that
    // it goes on next frame.
    gm_wr16(c.arg[SC_RESULT], (uint16_t)finished);
    RET(SC_ARGS + 1, 0);
}
