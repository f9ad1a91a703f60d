// Movement and waiting in the enemy scripts: a one-frame step, the speed, a
// flight toward a point one step per frame, a placement and a wait. Each of
// them but the speed ends the step, so an entity takes at most one of them
// per frame.
#include <cmath>
#include "game/scripts/scripts_internal.h"

namespace {
enum : uint32_t {
    LIT_ZERO = 0x401400u,   // Single
    LIT_ONE = 0x4016D0u,    // Single: the wait's count per frame
};
// The raw codes of the target ship's position (immediates of the game's
// code): a point given by them follows the ship.
const float kShipY = 32762.0f, kShipX = 32763.0f;

// Single holds both codes exactly, so plain equality works. The argument must be the raw operand:
// the value sc_v yields no longer shows that it came from the ship.
bool follows_ship(float code) { return gk_eq(code, kShipY) || gk_eq(code, kShipX); }
}  // namespace

// The velocity doubles as the progress mark. Zero means a first visit: the operands are loaded,
// added to the position, and the frame ends on this same instruction. On the second visit it is
// nonzero, so it is cleared and the script goes on.
int sc_op_step(guest_cpu* cpu, sc_ctx* c) {
    const float z = gk_lit_r4(LIT_ZERO);
    if (gk_eq(sc_argf(c, SC_VEL_X), z) && gk_eq(sc_argf(c, SC_VEL_Y), z)) {
        sc_set_argf(c, SC_VEL_X, sc_v(cpu, c, 0));
        sc_set_argf(c, SC_VEL_Y, sc_v(cpu, c, 1));
        // A zero step would look like a first visit again on the next frame and hold the script
        // here, so it advances at once.
        if (gk_eq(sc_argf(c, SC_VEL_X), z) && gk_eq(sc_argf(c, SC_VEL_Y), z)) return SC_END_STEP_ADVANCE;
        sc_set_argf(c, SC_POS_X, (double)sc_argf(c, SC_POS_X) + (double)sc_argf(c, SC_VEL_X));
        sc_set_argf(c, SC_POS_Y, (double)sc_argf(c, SC_POS_Y) + (double)sc_argf(c, SC_VEL_Y));
        return SC_END_STEP;
    }
    sc_set_argf(c, SC_VEL_X, 0.0);
    sc_set_argf(c, SC_VEL_Y, 0.0);
    return SC_NEXT;
}

int sc_op_set_speed(guest_cpu* cpu, sc_ctx* c) {
    sc_set_argf(c, SC_SPEED, sc_v(cpu, c, 0));
    return SC_NEXT;
}

int sc_op_set_position(guest_cpu* cpu, sc_ctx* c) {
    sc_set_argf(c, SC_POS_X, sc_v(cpu, c, 0));
    sc_set_argf(c, SC_POS_Y, sc_v(cpu, c, 1));
    return SC_END_STEP_ADVANCE;
}

// Zero velocity marks a flight not yet begun. SC_END_STEP keeps the script on this instruction
// until both axes arrive or an accelerating flight runs out of speed.
int sc_op_move_to_point(guest_cpu* cpu, sc_ctx* c) {
    const float z = gk_lit_r4(LIT_ZERO);
    const uint32_t px = c->st + st::ScriptPointX, py = c->st + st::ScriptPointY, angle = c->st + st::ScriptAngle,
                   scan = c->st + st::ScriptScan;
    gm_wrf(px, gk_r4(sc_v(cpu, c, 0)));
    gm_wrf(py, gk_r4(sc_v(cpu, c, 1)));
    // The division by the speed further down needs a nonzero value, so a standing start takes its
    // first increment here. With increment 0.5 this frame moves 0.5 and leaves the speed at 1.0.
    if (gk_eq(sc_argf(c, SC_SPEED), z) && c->opcode == SC_OP_MOVE_ACCEL)
        sc_set_argf(c, SC_SPEED, (double)sc_argf(c, SC_SPEED) + sc_v(cpu, c, 2));

    // A fixed point is aimed at once, at the start of the flight; a point tied to the ship is
    // aimed at again on every frame.
    if (follows_ship(sc_raw_a(c->instr, 0)) || follows_ship(sc_raw_a(c->instr, 1)) ||
        (gk_eq(sc_argf(c, SC_VEL_X), z) && gk_eq(sc_argf(c, SC_VEL_Y), z))) {
        gk_frame f(cpu, 8);
        const uint32_t dx = f.at(0), dy = f.at(4);
        gm_wrf(dx, gk_r4((double)gm_rdf(px) - (double)sc_argf(c, SC_POS_X)));
        gm_wrf(dy, gk_r4((double)gm_rdf(py) - (double)sc_argf(c, SC_POS_Y)));
        gk_form1_into(cpu, c->me, f1::g_004A6FA0, {dx, dy}, angle);
        double a = gm_rdf(angle);
        sc_set_argf(c, SC_VEL_X, std::cos(a) * (double)sc_argf(c, SC_SPEED));
        sc_set_argf(c, SC_VEL_Y, std::sin(a) * (double)sc_argf(c, SC_SPEED));
    }
    sc_set_argf(c, SC_POS_X, (double)sc_argf(c, SC_POS_X) + (double)sc_argf(c, SC_VEL_X));
    sc_set_argf(c, SC_POS_Y, (double)sc_argf(c, SC_POS_Y) + (double)sc_argf(c, SC_VEL_Y));
    gm_wr32(scan, 0);

    if (c->opcode == SC_OP_MOVE_ACCEL) {
        // Dividing by the old speed leaves the direction, which the new speed then scales.
        // Velocity (3, 4) at speed 5 with increment 5 becomes (0.6, 0.8), then (6, 8), used from
        // the next frame on.
        sc_set_argf(c, SC_VEL_X, (double)sc_argf(c, SC_VEL_X) / (double)sc_argf(c, SC_SPEED));
        sc_set_argf(c, SC_VEL_Y, (double)sc_argf(c, SC_VEL_Y) / (double)sc_argf(c, SC_SPEED));
        sc_set_argf(c, SC_SPEED, (double)sc_argf(c, SC_SPEED) + sc_v(cpu, c, 2));
        if (gk_le(sc_argf(c, SC_SPEED), z)) {
            sc_set_argf(c, SC_SPEED, 0.0);
            // Starting from 3 keeps the count from being exactly 2 whatever the axis tests add, so
            // a flight that ran out of speed ends where it is, not on the point.
            gm_wr32(scan, 3);
        } else {
            sc_set_argf(c, SC_VEL_X, (double)sc_argf(c, SC_SPEED) * (double)sc_argf(c, SC_VEL_X));
            sc_set_argf(c, SC_VEL_Y, (double)sc_argf(c, SC_VEL_Y) * (double)sc_argf(c, SC_SPEED));
        }
    }

    // Arrival per axis, tested against the direction of the motion.
    bool x_in = gk_lt(sc_argf(c, SC_VEL_X), z) ? gk_le(sc_argf(c, SC_POS_X), gm_rdf(px))
                                               : gk_ge(sc_argf(c, SC_POS_X), gm_rdf(px));
    if (x_in) gm_wr32(scan, gm_rd32(scan) + 1u);
    bool y_in = gk_lt(sc_argf(c, SC_VEL_Y), z) ? gk_le(sc_argf(c, SC_POS_Y), gm_rdf(py))
                                               : gk_ge(sc_argf(c, SC_POS_Y), gm_rdf(py));
    if (y_in) gm_wr32(scan, gm_rd32(scan) + 1u);

    if (gm_rdi32(scan) > 1) {
        // Both axes passed the point, perhaps by part of a step, so the entity is put exactly on
        // it.
        if (gm_rdi32(scan) == 2) {
            gm_wr32(c->arg[SC_POS_X], gm_rd32(px));
            gm_wr32(c->arg[SC_POS_Y], gm_rd32(py));
        }
        // The next step or flight reads zero velocity as its own start, so none may be left over.
        sc_set_argf(c, SC_VEL_X, 0.0);
        sc_set_argf(c, SC_VEL_Y, 0.0);
        return c->opcode == SC_OP_MOVE_END ? SC_END_SCRIPT : SC_END_STEP_ADVANCE;
    }
    return SC_END_STEP;
}

// With operand 3 the count reaches 1 and 2 on two frames that stay here, then 3 on the frame that
// advances. An operand of 0 still costs one frame.
int sc_op_wait(guest_cpu* cpu, sc_ctx* c) {
    sc_set_argf(c, SC_WAIT_COUNT, (double)sc_argf(c, SC_WAIT_COUNT) + (double)gk_lit_r4(LIT_ONE));
    if (gk_le(sc_v(cpu, c, 0), sc_argf(c, SC_WAIT_COUNT))) {
        sc_set_argf(c, SC_WAIT_COUNT, 0.0);
        return SC_END_STEP_ADVANCE;
    }
    return SC_END_STEP;
}
