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

// ---- the main gun's device fire ------------------------------------------------------
// The fire of a ship's device while SHOOT is held, for the player in the
// main gun's GunPlayer: the Pyrocore pods of a kind-0 ship and the Force of a
// kind-1 ship.
void wp_pod_fire(guest_cpu* cpu, uint32_t me_);
void wp_force_fire(guest_cpu* cpu, uint32_t me_);
