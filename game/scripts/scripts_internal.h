// The enemy-script interpreter's insides, shared by the files of its opcode
// bodies: the context record of one call, the continuation codes, the
// helpers every body uses (operand slots, opcodes of other instructions, the
// block skip, the target store) and the body table.
//
// The body table. The interpreter reads the body of an opcode from the
// game image's opcode table and runs it through gk_case_run over
// sc_bodies (interpreter.cpp), which lists all 46 body addresses the
// interpreter knows, each with the function declared below.
#pragma once
#include <cstdint>
#include "game/scripts/scripts.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

// The interpreter's 19 arguments after Me (all by reference): indices into sc_ctx::arg.
enum : int {
    SC_CALLER_KIND = 1,  // Long: 0 object, 1 part, 2 projectile
    SC_OBJ_INDEX,        // Long: the object (of a part: its object; projectiles: 0)
    SC_IP,               // Long: the current instruction
    SC_SCRIPT_NO,        // Long: index into ScriptCode
    SC_POS_X,            // Single
    SC_POS_Y,            // Single
    SC_VEL_X,            // Single
    SC_VEL_Y,            // Single
    SC_WAIT_COUNT,       // Single
    SC_VARS,             // array variable of Singles
    SC_BOX_WIDTH,        // Long
    SC_BOX_HEIGHT,       // Long
    SC_SPEED,            // Single
    SC_ENTITY_TAG,       // Long
    SC_BIRTH_CLOCK,      // Long
    SC_STRENGTH,         // Single
    SC_TARGET_PLAYER,    // Long
    SC_PARAMS,           // array variable of Singles
    SC_RESULT,           // Integer: 0 running, -1 the script has ended
    SC_ARGS = 19,
};

// Opcode values the interpreter's own code compares with.
enum : int32_t {
    SC_OP_MOVE_END = 1,     // move to a point, the script ends on arrival
    SC_OP_MOVE_ACCEL = 3,   // move to a point, accelerating
    SC_OP_LABEL = 11,
    SC_OP_IF_A = 13, SC_OP_ELSE = 14, SC_OP_END_IF = 15, SC_OP_IF_B = 16, SC_OP_IF_C = 44,
    SC_OP_FOR = 35, SC_OP_NEXT = 36,
    SC_OP_LAST = 44,        // the opcode table has entries 0..44
};

// How the fetch loop goes on after a body.
enum : int {
    SC_NEXT = 1,           // Ip += 1, next fetch in the same call
    SC_JUMP,               // Ip set by the body, next fetch in the same call
    SC_END_STEP_ADVANCE,   // Ip += 1, the call ends (the script goes on next frame)
    SC_END_STEP,           // the call ends, the same instruction runs again next frame
    SC_END_SCRIPT,         // the call ends with the script finished
    SC_UNKNOWN,            // a table target without a body here (went to dispatch)
};

// One call of the interpreter.
struct sc_ctx {
    uint32_t me;              // the form
    uint32_t st;              // its Static block
    uint32_t arg[SC_ARGS + 1];  // arg[SC_...]: the argument addresses (arg[0] unused)
    uint32_t script;          // the ScriptRecord being run
    uint32_t instr;           // the current ScriptInstruction
    int32_t opcode;           // its opcode
};

// ---- arguments and the instruction ---------------------------------------------
static inline float sc_argf(const sc_ctx* c, int n) { return gm_rdf(c->arg[n]); }
static inline int32_t sc_argi(const sc_ctx* c, int n) { return gm_rdi32(c->arg[n]); }
static inline void sc_set_argf(const sc_ctx* c, int n, double v) { gm_wrf(c->arg[n], gk_r4(v)); }
static inline void sc_set_argi(const sc_ctx* c, int n, int32_t v) { gm_wr32(c->arg[n], (uint32_t)v); }
static inline int32_t sc_ip(const sc_ctx* c) { return gm_rdi32(c->arg[SC_IP]); }
static inline void sc_set_ip(const sc_ctx* c, int32_t ip) { gm_wr32(c->arg[SC_IP], (uint32_t)ip); }
static inline int32_t sc_last(const sc_ctx* c) { return gm_rdi32(c->script + rec::ScriptRecord::LastInstruction); }
// Instruction k of the running script (0 outside its array, logged once) and its opcode (0 then).
uint32_t sc_instr_at(const sc_ctx* c, int32_t k);
int32_t sc_op(const sc_ctx* c, int32_t k);
// The raw codes A[i] and B[i] of an instruction; a slot past its operand arrays reads as code 0.
float sc_raw_a(uint32_t instr, int32_t i);
float sc_raw_b(uint32_t instr, int32_t i);
// One OperandValue call (through the vtable) with the running entity's arguments.
double sc_operand(guest_cpu* cpu, const sc_ctx* c, float code);
// Vi of an instruction: OperandValue(A[i]) + OperandValue(B[i]) in double, A first.
double sc_slot(guest_cpu* cpu, const sc_ctx* c, uint32_t instr, int32_t i);
static inline double sc_v(guest_cpu* cpu, const sc_ctx* c, int32_t i) { return sc_slot(cpu, c, c->instr, i); }

// ---- shared steps of the bodies ------------------------------------------------
// One round of the block skip: ScriptScan += 1, then the depth in LoopK
// counted from the opcodes before and at the new position.
void sc_skip_round(const sc_ctx* c);
// The block skip from the opener at Ip: ScriptScan ends on the first else or
// end of block at the opener's depth (or at the last instruction).
void sc_block_skip(const sc_ctx* c);
// The target store: ScriptValue into what the raw code A[slot] names (A[0]
// unless a body stores by another slot).
void sc_target_store(guest_cpu* cpu, const sc_ctx* c, int32_t slot = 0);
// Part `part` of the object the running script acts on (ObjIndex), 0 when the
// object is outside the table, has no parts, or the index is outside
// 0..LastPart or the part array: a script's part index never writes outside.
uint32_t sc_object_part(const sc_ctx* c, int32_t part);

// ---- the bodies, by guest address -------------------------------------------------
typedef int sc_body(guest_cpu* cpu, sc_ctx* c);
// Steps, speed and movement (ops_move.cpp).
sc_body sc_op_step;             // 0x4ACDBB
sc_body sc_op_set_speed;        // 0x4ACE15
sc_body sc_op_set_position;     // 0x4B462A
sc_body sc_op_move_to_point;    // 0x4B4845
sc_body sc_op_wait;             // 0x4B52A2
// Labels and blocks (ops_flow.cpp).
sc_body sc_op_nop;              // 0x4ACDAE
sc_body sc_op_goto_label;       // 0x4ADD00
sc_body sc_op_if_compare;       // 0x4AE010
sc_body sc_op_else;             // 0x4AE589
sc_body sc_op_if_obstacle;      // 0x4AE79D
// Loops and the part test (ops_loop.cpp).
sc_body sc_op_for;              // 0x4B2108
sc_body sc_op_next;             // 0x4B2BEC
sc_body sc_op_if_part_gone;     // 0x4B4282
// Values, part images and guns (ops_values.cpp).
sc_body sc_op_set_part_image;   // 0x4ACF17
sc_body sc_op_fire_gun;         // 0x4AD20F
sc_body sc_op_set_value;        // 0x4AD944
sc_body sc_op_set_random;       // 0x4ADAFF
sc_body sc_op_set_global;       // 0x4AECBC
// Arithmetic and angles (ops_arith.cpp).
sc_body sc_op_get_global;       // 0x4AEF5A
sc_body sc_op_divide;           // 0x4AF544
sc_body sc_op_multiply;         // 0x4AF804
sc_body sc_op_heading_to_velocity;  // 0x4AFA96
sc_body sc_op_vector_angle;     // 0x4AFE02
sc_body sc_op_floor;            // 0x4B1366
// Slot pools and effects (ops_effects.cpp).
sc_body sc_op_start_effect_layer4;  // 0x4AF1AC
sc_body sc_op_set_slot_pool_value;  // 0x4B010B
sc_body sc_op_set_slot_pool_steps;  // 0x4B036A
sc_body sc_op_queue_rotating_effect;  // 0x4B0752
sc_body sc_op_spawn_particle;   // 0x4B1B88
sc_body sc_op_spawn_radial_effect;  // 0x4B1E06
// Part looks, tally and sounds (ops_looks.cpp).
sc_body sc_op_set_part_look;    // 0x4B0E05
sc_body sc_op_part_look_case1;  // 0x4B11A0
sc_body sc_op_part_look_case2;  // 0x4B11EA
sc_body sc_op_part_look_case3;  // 0x4B1234
sc_body sc_op_part_look_case4;  // 0x4B127E
sc_body sc_op_part_look_case5;  // 0x4B12C8
sc_body sc_op_play_sound;       // 0x4B1540
sc_body sc_op_stop_sound;       // 0x4B18D1
sc_body sc_op_set_hit_tally;    // 0x4B1A61
// Values, scenes and services (ops_services.cpp).
sc_body sc_op_spawn_drifter;    // 0x4B2CDD
sc_body sc_op_show_message;     // 0x4B3036
sc_body sc_op_start_effect;     // 0x4B3163
sc_body sc_op_store_length;     // 0x4B3615
sc_body sc_op_adjust_time_scale;  // 0x4B39DF
sc_body sc_op_start_scene;      // 0x4B3B20
sc_body sc_op_choose_target_player;  // 0x4B40ED

// The table the fetch loop dispatches through (all 46 bodies).
extern const gk_case<sc_ctx> sc_bodies[46];

// ---- guns and enemy projectiles (pools.cpp, projectiles.cpp) -----------------------
enum : int32_t {
    SC_POOLB_LAST = 500,   // PoolB holds entries 0 To 500
    SC_POOLA_LAST = 50,    // PoolA holds entries 0 To 50
    SC_GUN_PARTS_LAST = 10, // a gun record keeps ShotsLeft and Delay for parts 0 To 10
};
static inline uint32_t sc_poolb(uint32_t me_, int32_t i) { return gm_rd32(me_ + me::PoolB) + rec::PoolBRecord::SIZE * (uint32_t)i; }
static inline uint32_t sc_poola(uint32_t me_, int32_t i) { return gm_rd32(me_ + me::PoolA) + rec::PoolARecord::SIZE * (uint32_t)i; }
// The SpriteDefs record of entry `entry` of sprite set `set` (0 when either index misses; logged per site).
uint32_t sc_set_image(int32_t set, int32_t entry, gk_site* s_set, gk_site* s_entry, gk_site* s_def);
// Part `part` of gun type `type` (0 when either misses), and projectile type `ptype` (0 when it misses).
uint32_t sc_gun_part(int32_t type, int32_t part, gk_site* s_type, gk_site* s_part);
// The last gun part a gun record can hold for a type: min(LastPart, 10), logged once when the type has more.
int32_t sc_gun_last_part(uint32_t type_rec);
