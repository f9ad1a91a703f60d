// Values, part images and guns of the enemy scripts: bodies not translated yet. Each stops the
// run naming its address; the file that translates them replaces this one.
#include "game/scripts/scripts_internal.h"

int sc_op_set_part_image(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetPartImage", 0x4ACF17u); }
int sc_op_fire_gun(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpFireGun", 0x4AD20Fu); }
int sc_op_set_value(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetValue", 0x4AD944u); }
int sc_op_set_random(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetRandom", 0x4ADAFFu); }
int sc_op_set_global(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetGlobal", 0x4AECBCu); }
