// Shared parts of the visual-effect procedures: the image literals they
// read, pool constants and small helpers.
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/effects/effects.h"

// Image literals (S: Single, D: Double), named by what the code does with them.
enum : uint32_t {
    FX_S_GROW_DIV = 0x401738u,        // S: GrowStep divisor; kind 3's x shift; puff shift while delayed; burst size divisor
    FX_S_RING_SHIFT = 0x401750u,      // S: kind 4's corner shift
    FX_S_STEP = 0x4024B4u,            // S: kind 3's growth, kind 13's shift, fill kind count, quartet speed offset, puff rise divisor
    FX_S_GRAB_PARAM = 0x401400u,      // S: the Param at which an unscaled grab clears the linear filter
    FX_S_SPEED_OFFSET = 0x4016D0u,    // S: offset of random speeds; the puffs' fixed rise
    FX_S_ARC_VERTICAL = 0x40277Cu,    // S: kind 0's threshold of the vertical arc
    FX_S_ARC_DIAGONAL = 0x402778u,    // S: kind 0's threshold of the diagonal arc
    FX_D_GLOW_ALPHA = 0x402770u,      // D: alpha factor of kinds 1, 2, 13, 16
    FX_D_PUFF_SHIFT = 0x4013F0u,      // D: kind 5's alpha factor; moving puffs' corner shift
    FX_D_RING_CENTRE = 0x4016C8u,     // D: kind 5's centring divisor
    FX_D_RING_SCALE = 0x402768u,      // D: kind 5's size factor
    FX_D_EXPLOSION_LAST = 0x402530u,  // D: last animation frame of kind 10
    FX_D_DEBRIS_SPIN = 0x4025F8u,     // D: per-frame decrease of the debris angle
    FX_D_FILL_DENSITY = 0x402648u,    // D: density factor of the fill
    FX_S_FILL_KIND_LOW = 0x4024B0u,   // S: lowest kind of the fill's particles
    FX_D_BURST_REF = 0x4024C0u,       // D: the burst's reference size
    FX_D_BURST_UNIT_AT = 0x402360u,   // D: centre offset at which the burst's speed factor is 1
    FX_D_BURST_FACTOR = 0x401398u,    // D: from which the relative distance is subtracted
    FX_S_GLOW_CHANCE = 0x402750u,     // S: threshold between glow and smoke
    FX_D_GLOW_SPREAD = 0x401858u,     // D: spread of the glow's green and blue
    FX_D_GLOW_GREEN = 0x4023A0u,      // D: base of the glow's green
    FX_D_GLOW_BLUE = 0x401860u,       // D: base of the glow's blue
    FX_S_QUARTET_SPREAD = 0x40171Cu,  // S: spread of the delayed explosions' speeds; base size of floor puffs
    FX_S_FLOOR_SPREAD = 0x4023C8u,    // S: spread of the floor puffs' size
    // The sparks, the distortion grid and the flash.
    FX_S_COLOUR_SCALE = lit::ColourScale,  // S: full colour component; the flash's window size
    FX_S_FIERY_GREEN = 0x402718u,     // S: base and spread of the fiery sparks' green
    FX_S_RING_SPEED = FX_S_FILL_KIND_LOW,  // S: the ring's speed; the scatter's speed offset
    FX_S_RING_START = FX_S_STEP,      // S: how far out along its direction a ring spark starts
    FX_S_SPARK_SPREAD = 0x402528u,    // S: base of a scattered spark's life; spread of its speed
    FX_S_SPARK_LIFE_SPREAD = 0x401748u,  // S: spread of a scattered spark's life
    FX_S_COLD_RANGE = 0x401414u,      // S: range of the cold sparks' red and green
    FX_S_SCREEN_EDGE = FX_S_GRAB_PARAM,  // S: left and top edge of the spark screen; the flash threshold
    FX_S_SPARK_DIV = FX_S_GROW_DIV,   // S: divisor of the spark colours and speeds; added to the grid's vertex count
    FX_S_FLASH_MIRROR = FX_S_SPEED_OFFSET,  // S: subtracted from 0 or 2 for a flash window edge's direction
    FX_S_GRID_MIN = 0x402FB4u,        // S: the grid's minimum size; texture divisor of the cosine pattern
    FX_S_GRID_PRODUCT_DIV = 0x402FB0u,  // S: texture divisor of the product pattern
    FX_D_SPARK_GREEN = FX_D_PUFF_SHIFT,  // D: base of the fiery sparks' green component
    FX_D_COLD_SCALE = 0x402790u,      // D: scale of the cold sparks' red and green components
    FX_D_SCREEN_RIGHT = 0x4016B0u,    // D: right edge of the spark screen
    FX_D_SCREEN_BOTTOM = 0x401758u,   // D: bottom edge of the spark screen
    FX_D_GRID_Q_NUM = FX_D_BURST_FACTOR,  // D: over FX_D_GRID_Q_DEN, the texture coordinate of the grid's corner
    FX_D_GRID_Q_DEN = 0x402FA8u,
};

enum : int32_t {
    FX_PARTICLE_LAST = 4000,  // the particle pool holds records 0 To 4000
    FX_DRIFTER_LAST = 200,    // the puff pool holds records 0 To 200
    FX_FLOOR = 550,           // bottom of the play field
    FX_SPARK_LAST = 1500,     // each spark layer holds records 0 To 1500
    FX_SPARK_LAYERS = 2,
};

// One Rnd: the run-time's next number, stored into a Single. `missing` is an
// omitted-argument Variant in the caller's frame.
static inline float fx_rnd(guest_cpu* cpu, uint32_t missing) { return gk_r4(gk_import_fp(cpu, "#593", {missing})); }

// Record i of a fixed pool inside Form1 (indexed from its data pointer, lower bound 0).
static inline uint32_t fx_particle(uint32_t me_, int32_t i) {
    return gm_rd32(me_ + me::Particles) + rec::ParticleRecord::SIZE * (uint32_t)i;
}
static inline uint32_t fx_drifter(uint32_t me_, int32_t i) {
    return gm_rd32(me_ + me::Drifters) + rec::DrifterRecord::SIZE * (uint32_t)i;
}

// The kind bodies of the particle update: guest locals of FX_KIND_FRAME bytes
// made once per update (fx_kind_frame_init), then one body per live record.
enum : uint32_t { FX_KIND_FRAME = 256 };
void fx_kind_frame_init(uint32_t locals);
void fx_kind_body(guest_cpu* cpu, uint32_t me_, uint32_t locals, uint32_t r, int32_t life_now);

// A spark layer as the caller names it: its two counters and the address of
// record (k, i), data + (k + 2 i) * 48. A layer outside 0 To 1 is refused
// (ok false, one log line per site): the game would index past the pool.
struct fx_spark_layer {
    uint32_t free_cell = 0, used_cell = 0, data = 0;
    int32_t k = 0;
    bool ok = false;
    uint32_t at(int32_t i) const { return data + rec::SparkRecord::SIZE * (uint32_t)(k + 2 * i); }
    int32_t first_free() const { return gm_rdi32(free_cell); }
    int32_t used() const { return gm_rdi32(used_cell); }
};
fx_spark_layer fx_spark_layer_of(uint32_t me_, int32_t k, gk_site* site);

// ---- Scenery slot pools and the effect pool ----------------------------------
enum : uint32_t {
    FX_D_SCENERY_LEFT_BOUND = FX_D_BURST_UNIT_AT,  // D: left bound a scenery item's right edge must stay at or above
    FX_D_EFFECT_ENTRY = 0x4016B0u,              // D: entry edge of a scrolling effect, added to the layer's scroll
    FX_S_NO_ROTATION = FX_S_GRAB_PARAM,         // S: an effect angle drawn unrotated; motion 2's step threshold
    FX_S_SCALE_OFFSET = FX_S_SPEED_OFFSET,      // S: subtracted from an effect's scale when centring it
    FX_D_SCALE_DIVISOR = FX_D_RING_CENTRE,      // D: divisor of the centring shift of a scaled effect
};
enum : int32_t {
    FX_SCENERY_ALWAYS_DRAWN = 3,  // the scenery layer drawn whatever the stage background is
    FX_EFFECT_LAST = 300,         // the effect pool holds records 0 To 300
    FX_EFFECT_ALWAYS_DRAWN = 4,   // the effect layer drawn whatever the stage background is
};
// Int(x) as a Long (towards minus infinity), as __vbaR8IntI4 gives it.
int32_t fx_int_long(const guest_cpu* cpu, double x);
// Record i of EffectPool (0 outside 0 To 300).
uint32_t fx_effect(int32_t i);

// ---- Score awards, pop-up numbers and items ----------------------------------
enum : uint32_t {
    FX_D_PLAYER_DIVISOR = FX_D_PUFF_SHIFT,     // D: times LastPlayerIndex, the award divisor's player part
    FX_D_AWARD_DIVISOR = FX_D_BURST_FACTOR,    // D: the award divisor's fixed part
    FX_S_POPUP_MULT = FX_S_SPEED_OFFSET,       // S: a multiplier above it makes a pop-up
    FX_S_POPUP_RISE = FX_S_STEP,               // S: subtracted from the award's y for the pop-up
    FX_D_ITEM_LEFT = 0x4024C8u,                // D: an item whose x falls below it has left the field
    FX_D_ITEM_BOX_A = FX_D_BURST_REF,          // D: with FX_D_ITEM_BOX_B, the item box's near edge
    FX_D_ITEM_BOX_B = 0x4013C8u,               // D: also the new particle's y offset
    FX_S_ITEM_BOX_FAR = 0x4013C0u,             // S: the item box's far edge
    FX_D_ITEM_AWARD_AT = 0x4013D0u,            // D: offset of the pick-up's pop-up; the new particle's x offset
    FX_S_ITEM_NEW_PARTICLE = FX_S_GRAB_PARAM,  // S: item variants, in the order the update tests them
    FX_S_ITEM_STRIP = FX_S_SPEED_OFFSET,
    FX_S_ITEM_FASTER = FX_S_GROW_DIV,
    FX_S_ITEM_SLOWER = 0x4024B8u,
    FX_S_ITEM_WEAPON = FX_S_STEP,
    FX_S_ITEM_SHIELD = FX_S_RING_SHIFT,
    FX_S_ITEM_INVULNERABLE = FX_S_FILL_KIND_LOW,
    FX_S_ITEM_GUN1 = lit::ShakeWeak,
    FX_S_ITEM_GUN2 = FX_S_QUARTET_SPREAD,
    FX_S_ITEM_GUN3 = 0x4024A8u,
    FX_S_SPEED_STEP = FX_S_SPEED_OFFSET,       // S: the speed items' step; added to an upgrade variant for its type
    FX_S_SHIELD_GAIN = 0x401768u,              // S: what the shield item adds
    FX_S_MIRROR_SWING = FX_S_COLD_RANGE,       // S: slot 3's swing is this less slot 0's
};
enum : uint32_t {  // the bodies of the item update, by their addresses in the image
    FX_ITEM_UPGRADE = 0x4D19BEu, FX_ITEM_OVERLAY = 0x4D1F91u, FX_ITEM_NONE = 0x4D207Du,
    FX_ITEM_GENERAL = 0x4D2095u, FX_ITEM_FORCE = 0x4D331Fu,
};
enum : int32_t {
    FX_POPUP_LAST = 100,   // the pop-up pool holds records 0 To 100
    FX_POPUP_LIFE = 30,    // frames a pop-up is shown
    FX_ITEM_LAST = 15,     // the item pool holds records 0 To 15
    FX_ITEM_KINDS = 5,
    FX_ITEM_POINTS = 1000,
    FX_PARTICLE_SLOTS = 4, // Pyrocore particle slots 0 To 3
    FX_LEVEL_CAP = 3,      // weapon and particle levels stop here
    FX_FORCE_LEVEL_CAP = 2,
    FX_INVULNERABLE_FRAMES = 200,
    FX_FORCE_ENTRY_STATE = 5,
};
// The Pyrocore particle effects of the items, for the player in the update's
// static player cell; `item` is the item record taken.
void fx_particle_new(guest_cpu* cpu, uint32_t me_, uint32_t item);
void fx_particle_strip(guest_cpu* cpu, uint32_t me_, uint32_t item);
void fx_particle_upgrade(guest_cpu* cpu, uint32_t me_, uint32_t item);
