// Labels and conditional blocks of the enemy scripts. Blocks are not stored
// anywhere: the end of a block is found by scanning the opcodes that follow
// the opener, counting the nesting depth in LoopK.
#include "game/scripts/scripts_internal.h"

namespace {
// Constants of the image (Singles): the zero, one, and the five comparison
// operator codes (the one of less-or-equal also bounds a label not found).
enum : uint32_t {
    LIT_ZERO = 0x401400u,
    LIT_ONE = 0x4016D0u,
    LIT_OP_LT = 0x4017F8u,
    LIT_OP_LE = 0x4017FCu,
    LIT_OP_EQ = LIT_ZERO,
    LIT_OP_GE = LIT_ONE,
    LIT_OP_GT = 0x401738u,
};
// Below any instruction index, so it cannot be mistaken for a label that was found.
const float kNoLabel = -1.0f;

gk_site s_object = {"g_004ACC70 ObjectTable (obstacle test)", 0};

// The depth is kept in the form, not in the script, so a scan must set it before its first round.
uint32_t loop_k(const sc_ctx* c) { return c->me + me::LoopK; }
void add_k(const sc_ctx* c, int32_t d) { gm_wr32(loop_k(c), (uint32_t)gk_add32(gm_rdi32(loop_k(c)), d)); }
}  // namespace

// Moves ScriptScan one instruction on and updates the depth. An ELSE lowers the depth when
// reached, so that a skipped IF block can stop there, and the next round raises it again. A nested
// block thus goes 2, 1 at its ELSE, back to 2, and 1 at its END_IF, and the outer scan runs on.
void sc_skip_round(const sc_ctx* c) {
    const uint32_t scan = c->st + st::ScriptScan;
    gm_wr32(scan, (uint32_t)gk_add32(gm_rdi32(scan), 1));
    if (sc_op(c, gk_add32(gm_rdi32(scan), -1)) == SC_OP_ELSE) add_k(c, 1);
    if (sc_op(c, gm_rdi32(scan)) == SC_OP_ELSE) add_k(c, -1);
    if (sc_op(c, gm_rdi32(scan)) == SC_OP_END_IF) add_k(c, -1);
    int32_t op = sc_op(c, gm_rdi32(scan));
    if (op == SC_OP_IF_A) add_k(c, 1);
    if (op == SC_OP_IF_B) add_k(c, 1);
    if (op == SC_OP_IF_C) add_k(c, 1);
}

// Starts inside one open block and leaves ScriptScan on the ELSE or END_IF that brings the depth
// to 0, or on the last instruction if none does.
void sc_block_skip(const sc_ctx* c) {
    const uint32_t scan = c->st + st::ScriptScan;
    gm_wr32(loop_k(c), 1);
    gm_wr32(scan, (uint32_t)sc_ip(c));
    if (gm_rdi32(scan) < sc_last(c)) {
        do sc_skip_round(c);
        while (gm_rdi32(scan) < sc_last(c) && gm_rdi32(loop_k(c)) != 0);
    }
}

int sc_op_nop(guest_cpu*, sc_ctx*) { return SC_NEXT; }

// Searches from instruction 0, so of two labels with the same number the first wins. With no match
// the step ends and the index stays on this instruction.
int sc_op_goto_label(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t work = c->st + st::ScriptWork, point = c->st + st::ScriptPointX;
    gm_wr32(work, (uint32_t)gk_fpi4(cpu, sc_v(cpu, c, 0)));
    gm_wrf(point, kNoLabel);
    for (gk_for k(c->st + st::ScriptScan, 0, sc_last(c)); k.test(); k.next()) {
        if (sc_op(c, k.i()) != SC_OP_LABEL) continue;
        // Evaluates the slot of the label found, not of the running instruction, so a label's
        // number may itself be an operand code.
        double label = sc_slot(cpu, c, sc_instr_at(c, k.i()), 0);
        if (gk_eq(label, (double)gm_rdi32(work))) {
            gm_wrf(point, (float)k.i());
            break;
        }
    }
    if (gk_le(gm_rdf(point), gk_lit_r4(LIT_OP_LE))) return SC_END_STEP;
    // Execution goes on behind the label: one found at 7 sets the index to 8.
    sc_set_ip(c, gk_fpi4(cpu, (double)gm_rdf(point) + (double)gk_lit_r4(LIT_ONE)));
    return SC_JUMP;
}

// Borrows the entity's velocity cells for the two sides of the comparison and zeroes them on both
// outcomes, so a velocity set earlier does not survive this opcode.
int sc_op_if_compare(guest_cpu* cpu, sc_ctx* c) {
    const uint32_t scan = c->st + st::ScriptScan;
    gm_wr32(scan, 0);
    sc_set_argf(c, SC_VEL_X, sc_v(cpu, c, 0));
    double v = sc_v(cpu, c, 2);
    sc_set_argf(c, SC_VEL_Y, v);
    // The operator is taken undecoded, as it is matched against constants and is not a value. One
    // that matches none counts as a failed test.
    float op = sc_raw_a(c->instr, 1);
    double x = sc_argf(c, SC_VEL_X);
    bool holds = false;
    if (gk_eq(op, gk_lit_r4(LIT_OP_LT))) holds = gk_lt(x, v);
    else if (gk_eq(op, gk_lit_r4(LIT_OP_LE))) holds = gk_le(x, v);
    else if (gk_eq(op, gk_lit_r4(LIT_OP_EQ))) holds = gk_eq(x, v);
    else if (gk_eq(op, gk_lit_r4(LIT_OP_GE))) holds = gk_ge(x, v);
    else if (gk_eq(op, gk_lit_r4(LIT_OP_GT))) holds = gk_gt(x, v);
    if (holds) gm_wr32(scan, 1);
    sc_set_argf(c, SC_VEL_X, 0.0);
    sc_set_argf(c, SC_VEL_Y, 0.0);
    // Must be tested before sc_block_skip, which reuses the same cell as its scan position.
    if (gm_rdi32(scan) == 1) return SC_NEXT;
    sc_block_skip(c);
    // With IF at 3, ELSE at 6 and END_IF at 9, the scan stops on 6 and execution resumes at 7.
    sc_set_ip(c, gk_add32(gm_rdi32(scan), 1));
    return SC_JUMP;
}

// Reached by running off the end of a block whose test held, so the alternative is skipped: with
// ELSE at 6 and END_IF at 9, execution resumes at 10.
int sc_op_else(guest_cpu*, sc_ctx* c) {
    const uint32_t scan = c->st + st::ScriptScan;
    // Starts at 0 because the first round finds this ELSE behind it and raises the depth to 1. The
    // round must come before the depth test, or the loop would end at once.
    gm_wr32(loop_k(c), 0);
    gm_wr32(scan, (uint32_t)sc_ip(c));
    if (sc_ip(c) >= sc_last(c)) return SC_NEXT;
    do sc_skip_round(c);
    while (gm_rdi32(scan) < sc_last(c) && gm_rdi32(loop_k(c)) != 0);
    sc_set_ip(c, gk_add32(gm_rdi32(scan), 1));
    return SC_JUMP;
}

int sc_op_if_obstacle(guest_cpu* cpu, sc_ctx* c) {
    sc_set_argf(c, SC_VEL_X, sc_v(cpu, c, 0));
    sc_set_argf(c, SC_VEL_Y, sc_v(cpu, c, 1));
    if (sc_argi(c, SC_CALLER_KIND) == 1) {
        // A part's position is relative to its object.
        gk_ref o = gk_index(gk_fixed_sa(gd::ObjectTable), sc_argi(c, SC_OBJ_INDEX), &s_object);
        sc_set_argf(c, SC_VEL_X, (double)sc_argf(c, SC_VEL_X) + (double)o.rdf(rec::ObjectRecord::X));
        sc_set_argf(c, SC_VEL_Y, (double)sc_argf(c, SC_VEL_Y) + (double)o.rdf(rec::ObjectRecord::Y));
    }
    double px = sc_argf(c, SC_POS_X), py = sc_argf(c, SC_POS_Y), vx = sc_argf(c, SC_VEL_X), vy = sc_argf(c, SC_VEL_Y);
    gk_frame f(cpu, 8);
    const uint32_t x2 = f.at(0), y2 = f.at(4);
    // The entity's box moved by the offset: at X 100 with an offset of 20 and a width of 32, the
    // test covers 120 to 152.
    int32_t x1 = gk_fpi4(cpu, px + vx);
    int32_t y1 = gk_fpi4(cpu, vy + py);
    gm_wr32(x2, (uint32_t)gk_fpi4(cpu, px + vx + (double)sc_argi(c, SC_BOX_WIDTH)));
    gm_wr32(y2, (uint32_t)gk_fpi4(cpu, vy + py + (double)sc_argi(c, SC_BOX_HEIGHT)));
    int32_t there = gk_form1_i16(cpu, c->me, f1::g_004C5EE0,
                                 {(uint32_t)x1, (uint32_t)y1, x2, y2, c->arg[SC_OBJ_INDEX]});
    if ((int16_t)there == 0) {
        sc_block_skip(c);
        // Stops on the closing instruction itself, because the SC_NEXT below adds the one that
        // sc_op_if_compare adds by hand.
        sc_set_ip(c, gm_rdi32(c->st + st::ScriptScan));
    }
    sc_set_argf(c, SC_VEL_X, 0.0);
    sc_set_argf(c, SC_VEL_Y, 0.0);
    return SC_NEXT;
}
