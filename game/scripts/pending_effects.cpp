// Slot pools and effects of the enemy scripts: bodies not translated yet. Each stops the
// run naming its address; the file that translates them replaces this one.
#include "game/scripts/scripts_internal.h"

int sc_op_start_effect_layer4(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpStartEffectLayer4", 0x4AF1ACu); }
int sc_op_set_slot_pool_value(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetSlotPoolValue", 0x4B010Bu); }
int sc_op_set_slot_pool_steps(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSetSlotPoolSteps", 0x4B036Au); }
int sc_op_queue_rotating_effect(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpQueueRotatingEffect", 0x4B0752u); }
int sc_op_spawn_particle(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSpawnParticle", 0x4B1B88u); }
int sc_op_spawn_radial_effect(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSpawnRadialEffect", 0x4B1E06u); }
