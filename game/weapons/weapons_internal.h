// Shared parts of the player weapons: the image literals they read, the pool
// bounds, the record accessors, the Rnd and sound helpers, and the seams
// where the shot kinds with bodies of their own and the device fire plug in.
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/weapons/weapons.h"

// Image literals (S: Single, D: Double), named by what the code does with them.
enum : uint32_t {
    WP_S_ZERO = 0x401400u,            // S: left and top field bound; used-up strength; the trail's still VelY
    WP_D_RIGHT = 0x4016B0u,           // D: right field bound
    WP_D_BOTTOM = 0x402540u,          // D: bottom field bound
    WP_S_TRAIL_LEVEL = 0x4016D0u,     // S: level above which a simple shot leaves a trail; offset of its speeds
    WP_D_TRAIL_RED = 0x401860u,       // D: red of the trail per level
    WP_S_KIND2_BOX = 0x401738u,       // S: edge of kind 2's box; muzzle sparks' y-speed offset
    WP_S_SPARK_FAR = 0x402538u,       // S: far corner of a simple shot's spark area; extra gun 2's x
    WP_S_SPARK_NEAR = 0x4024B8u,      // S: near corner of the spark areas
    WP_S_KIND2_SPARK_X = 0x4024B0u,   // S: width of kind 2's spark area
    WP_D_GUN_Y = 0x4026C8u,           // D: subtracted from every main-gun shot's y
    WP_D_CHAIN_GUN_X = 0x401898u,     // D: subtracted from the chain ship's main-gun x
    WP_S_EXTRA1_OFFSET = 0x4013C0u,   // S: added to x and y of extra gun 1
    WP_S_EXTRA2_Y = 0x402680u,        // S: added to y of extra gun 2
    WP_S_EXTRA3_Y = 0x4026C0u,        // S: added to y of extra gun 3
    WP_S_SEGMENT_OFFSET = 0x40171Cu,  // S: added to x and y of a chain segment's shot
    WP_S_SEGMENT_SPEED = 0x4024A8u,   // S: speed of a chain segment's shot
    WP_D_SPARK_VX = 0x4013F8u,        // D: scale of the muzzle sparks' random x speed
    WP_S_SPARK_VY = 0x4024B4u,        // S: scale of the muzzle sparks' random y speed
    WP_D_SPARK_GREEN = 0x4013F0u,     // D: scale and base of the muzzle sparks' green
};
// Jump tables of the simple shots' effect particles (entry Kind + 2) and the
// guest addresses of their bodies, in the order of the colours they make.
enum : uint32_t {
    WP_JT_USED_UP = 0x4DD0D0u,        // the particle of a shot used up on an object
    WP_JT_BLOCKED = 0x4DD0E0u,        // the particle of a shot stopped by an obstacle
};
extern const uint32_t g_wp_used_up_bodies[4];   // 0x4D3FCA, 0x4D4083, 0x4D413C, 0x4D41F5
extern const uint32_t g_wp_blocked_bodies[4];   // 0x4D447C, 0x4D452D, 0x4D45D7, 0x4D4688

enum : int32_t {
    WP_SHOT_LAST = 1000,              // slots 0 To 1000 of each pool
    WP_KIND_LOWEST = -2,              // simple shots -2 To 1
    WP_KIND_SIMPLE_LAST = 1,
    WP_KIND_SWEEP = 2,                // the shot that hits along its step
    WP_KIND_BODY_FIRST = 3,           // kinds with bodies of their own: 3 To 14
    WP_KIND_BODY_LAST = 14,
};

// Record (pool p, slot n) of the shot pool, through the checked accessor of a
// site (0 when outside the pool: pool and slot numbers come back from the
// stage restart save).
static inline uint32_t wp_shot(uint32_t me_, int32_t p, int32_t n, gk_site* site) {
    return gk_elem2_checked(gk_fixed_sa(me_ + me::PlayerShots), p, n, site);
}

// One Rnd through its fixed slot, stored into a Single. `missing` is an
// omitted-argument Variant in the caller's frame.
float wp_rnd(guest_cpu* cpu, uint32_t missing);
// Plays the sound slot whose variable is at `slot_var` with the play flags
// (0 once, 1 looping), from the start and at the player's volume, only while
// sound is on.
void wp_play(guest_cpu* cpu, uint32_t me_, uint32_t slot_var, int32_t flags);

// ---- the shot update and the kinds with bodies of their own ----------------------
// One visit of the shot update: what a kind body works on. `locals` are the
// update's guest temporaries (WP_LOCALS_BYTES, zeroed once per call).
enum : uint32_t { WP_LOCALS_BYTES = 256u };
struct wp_visit {
    uint32_t me;
    uint32_t pool_var;   // the pool argument (by reference), passed on to the release
    int32_t pool;
    uint32_t shot;       // the record visited
    uint32_t statics;    // the Static block
    uint32_t locals;
};
// Releases the shot visited (the release with the pool and the loop index).
void wp_release(guest_cpu* cpu, const wp_visit* v);
// The body of one kind (3 To 14), in the order of the kinds.
typedef void (*wp_kind_body)(guest_cpu* cpu, const wp_visit* v);
extern const wp_kind_body g_wp_kind_bodies[WP_KIND_BODY_LAST - WP_KIND_BODY_FIRST + 1];
void wp_kind3(guest_cpu* cpu, const wp_visit* v);
void wp_kind4(guest_cpu* cpu, const wp_visit* v);
void wp_kind5(guest_cpu* cpu, const wp_visit* v);
void wp_kind6(guest_cpu* cpu, const wp_visit* v);
void wp_kind7(guest_cpu* cpu, const wp_visit* v);
void wp_kind8(guest_cpu* cpu, const wp_visit* v);
void wp_kind9(guest_cpu* cpu, const wp_visit* v);
void wp_kind10(guest_cpu* cpu, const wp_visit* v);
void wp_kind11(guest_cpu* cpu, const wp_visit* v);
void wp_kind12(guest_cpu* cpu, const wp_visit* v);
void wp_kind13(guest_cpu* cpu, const wp_visit* v);
void wp_kind14(guest_cpu* cpu, const wp_visit* v);

// ---- the exploding and homing shots (kinds 11 To 14) ------------------------------------
// Image literals of these kinds (S: Single, D: Double).
enum : uint32_t {
    WP_S_FALL_DIVISOR = 0x4024B4u,    // S: share of MotionFactor a falling shot gains per frame
    WP_D_TURN_DIVISOR = 0x4024E8u,    // D: divisor of a falling shot's rotation step
    WP_S_SQUARE = 0x401848u,          // S: a falling shot's square; margin of the blasts; size of a missile's head
    WP_S_BLAST_FAR = 0x401718u,       // S: a falling shot's blast margin right and below
    WP_S_SPREAD = 0x4016D0u,          // S: subtracted from 2 Rnd in the exhaust; the chain step's multiplier floor
    WP_S_ENGINE_LIMIT = 0x401748u,    // S: speed up to which the engine accelerates
    WP_D_ENGINE_STEP = 0x4013F0u,     // D: the engine's acceleration; offset of a trail particle's speed
    WP_S_CENTRE = 0x4013C0u,          // S: top-left to centre of a homing shot
    WP_S_HEADING_OFFSET = 0x401410u,  // S: subtracted from the angle to the target
    WP_S_TRAIL_BEHIND = 0x401750u,    // S: a trail particle's offset from the centre
    WP_S_TRAIL_DIVISOR = 0x4024B0u,   // S: divisor of the velocity in a trail particle's speed
    WP_S_MISSILE_SPEED = 0x402524u,   // S: the missile's speed
    WP_D_CHAIN_STEP = 0x401730u,      // D: what the chain step adds to the score multiplier
};
// Guest temporaries of these kinds inside the update's WP_LOCALS_BYTES (the
// update's omitted-argument Variant at 0 is kept).
enum : uint32_t {
    WX_SPARKLE = 16, WX_PIERCE = 20, WX_EXCLUDED = 24, WX_HIT_OBJECT = 28, WX_ARMOUR = 32, WX_LEFT_OVER = 36,
    WX_RIGHT = 40, WX_BOTTOM = 44, WX_FOUND = 48, WX_ROW = 52, WX_X1 = 56, WX_Y1 = 60, WX_COLOUR = 64,
    WX_BURST = 68,        // four Singles
    WX_FACTORS = 84,      // four Singles
    WX_LOCK = 100, WX_FLAG = 104, WX_ANGLE = 108, WX_TRIG = 112,
    WX_ARGS = 116,        // up to 24 words of by-reference arguments
    WX_END = WX_ARGS + 96,
};
static_assert((uint32_t)WX_END <= (uint32_t)WP_LOCALS_BYTES, "the exploding shots' temporaries fit");

// The end of an exploding shot's frame after its move and drawing: the contact
// hit over its box; when nothing took it, the overlap test (nothing there: the
// shot flies on, false); the chain step of a missile when an object took it;
// then sparks, burst, blast, sound and release (true). A falling shot (kind
// 11) has spark and blast squares of its own.
bool wp_explode_on_contact(guest_cpu* cpu, const wp_visit* v);
// The leave test of these kinds over the moved position and the Static box.
bool wp_left_field(const wp_visit* v);
// The target scan of the homing shots (and of the chain's lightning): the
// nearest part, from the origin in the cells (from_x, from_y), of an object
// that may be a target: not solid (+0x40 = 0), in use and not dying; a part
// left out when armoured (+0x2E), when `need_present` and not present, and
// when its picture has the Long at `off_a` equal to `val_a` and the one at
// `off_b` equal to `val_b`. Distances are rounded; only one strictly below
// the best so far (starting at `limit`) wins. Every working value lives in the
// guest cells named here. Returns the target object or -1.
struct wp_scan {
    uint32_t from_x, from_y;                  // Singles: the origin
    uint32_t object_loop, part_loop;          // Longs: the loop indices
    uint32_t sprite_then_distance;            // Long: the part's SpriteDefs index (0 when the same as distance)
    uint32_t vec_x, vec_y;                    // Singles: origin to the part's centre
    uint32_t distance, best, target;          // Longs
    uint32_t aim_x, aim_y;                    // Singles: the winner's centre
    bool need_present;
    uint32_t off_a, off_b;
    int32_t val_a, val_b;
};
int32_t wp_scan_targets(guest_cpu* cpu, const wp_scan* c, int32_t limit);

// ---- the trail bolts (kinds 6, 7, 9 and 10) -----------------------------------------
// Image literals of these kinds (S: Single, D: Double).
enum : uint32_t {
    WP_D_RETURN_RIGHT = 0x402500u,    // D: right field bound of the returning bolt
    WP_S_RETURN_LEFT = 0x4024F8u,     // S: left field bound of the returning bolt
    WP_D_WATCH_AHEAD = 0x4024F0u,     // D: how far ahead a part's middle turns the branching shot
};

// ---- the standing beam (kind 8) ---------------------------------------------------------
// Image literals of this kind (S: Single, D: Double).
enum : uint32_t {
    WP_D_BEAM_FADE = 0x402518u,       // D: divisor of the frames left in the beam's alpha
    WP_D_BEAM_ALPHA = 0x402510u,      // D: added to the beam's alpha
    WP_S_SPRAY_RANGE = 0x402388u,     // S: width of the spray's random angle range
    WP_S_SPRAY_RIGHT = 0x40174Cu,     // S: subtracted from the spray angle of a beam to the right
    WP_S_SPRAY_LEFT = 0x402508u,      // S: added to the spray angle of a beam to the left
    WP_S_SPRAY_DELAY = 0x401750u,     // S: factor of the spray particle's random delay
    WP_S_SPRAY_SPEED = 0x40250Cu,     // S: speed of the spray particle
    WP_S_SPRAY_BACK = 0x402524u,      // S: how far behind the point struck the spray starts
    WP_S_SPRAY_RISE = 0x4023C8u,      // S: how far above the beam the spray starts
};

// ---- the main gun's device fire ------------------------------------------------------
// The fire of a ship's device while SHOOT is held, for the player in the
// main gun's GunPlayer: the Pyrocore pods of a kind-0 ship and the Force of a
// kind-1 ship.
void wp_pod_fire(guest_cpu* cpu, uint32_t me_);
void wp_force_fire(guest_cpu* cpu, uint32_t me_);
