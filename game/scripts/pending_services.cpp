// Values, scenes and services of the enemy scripts: bodies not translated yet. Each stops the
// run naming its address; the file that translates them replaces this one.
#include "game/scripts/scripts_internal.h"

int sc_op_spawn_drifter(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpSpawnDrifter", 0x4B2CDDu); }
int sc_op_show_message(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpShowMessage", 0x4B3036u); }
int sc_op_start_effect(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpStartEffect", 0x4B3163u); }
int sc_op_store_length(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpStoreLength", 0x4B3615u); }
int sc_op_adjust_time_scale(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpAdjustTimeScale", 0x4B39DFu); }
int sc_op_start_scene(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpStartScene", 0x4B3B20u); }
int sc_op_choose_target_player(guest_cpu* cpu, sc_ctx*) { sc_pending(cpu, "OpChooseTargetPlayer", 0x4B40EDu); }
