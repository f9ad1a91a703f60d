// Arithmetic and angles of the enemy scripts: bodies not translated yet. Each stops the
// run naming its address; the file that translates them replaces this one.
#include "game/scripts/scripts_internal.h"

int sc_op_get_global(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpGetGlobal", 0x4AEF5Au); }
int sc_op_divide(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpDivide", 0x4AF544u); }
int sc_op_multiply(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpMultiply", 0x4AF804u); }
int sc_op_heading_to_velocity(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpHeadingToVelocity", 0x4AFA96u); }
int sc_op_vector_angle(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpVectorAngle", 0x4AFE02u); }
int sc_op_floor(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpFloor", 0x4B1366u); }
