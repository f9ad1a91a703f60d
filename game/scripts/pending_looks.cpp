// Part looks, tally and sounds of the enemy scripts: bodies not translated yet. Each stops the
// run naming its address; the file that translates them replaces this one.
#include "game/scripts/scripts_internal.h"

int sc_op_set_part_look(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartLook", 0x4B0E05u); }
int sc_op_part_look_case1(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartLook case 1", 0x4B11A0u); }
int sc_op_part_look_case2(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartLook case 2", 0x4B11EAu); }
int sc_op_part_look_case3(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartLook case 3", 0x4B1234u); }
int sc_op_part_look_case4(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartLook case 4", 0x4B127Eu); }
int sc_op_part_look_case5(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartLook case 5", 0x4B12C8u); }
int sc_op_play_sound(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpPlaySound", 0x4B1540u); }
int sc_op_stop_sound(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpStopSound", 0x4B18D1u); }
int sc_op_set_hit_tally(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetHitTally", 0x4B1A61u); }
