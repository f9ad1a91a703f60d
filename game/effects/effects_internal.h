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
};

enum : int32_t {
    FX_PARTICLE_LAST = 4000,  // the particle pool holds records 0 To 4000
    FX_DRIFTER_LAST = 200,    // the puff pool holds records 0 To 200
    FX_FLOOR = 550,           // bottom of the play field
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
