// Internals of subsystem 13 shared by its files: constants of the game image
// the line drawers and overlays read, and the vertex fields of a quad.
#pragma once
#include "game/specials/specials.h"
#include "game/common/gk.h"
#include "game/common/gamedata.h"

namespace spc {

// Constants of the game image.
enum : uint32_t {
    LIT_SAVED_RANDOM_RANGE = 0x40268Cu,  // Single: range of the Rnd value a bolt saves before it seeds
    LIT_SHIFT_BOUND = 0x4016D0u,         // Single: subtracted from LastIndex for the ribbon's shift loop
    LIT_ALPHA_FLOOR = 0x401400u,         // Single: floor of every overlay alpha
    LIT_ECHO_CAP = 0x401838u,            // Single: an echo alpha below it rises, else it is held at 0.5
    LIT_ECHO_RISE = 0x404590u,           // Double: rise of an echo alpha per drawn call
    LIT_FADE_FALL = 0x403848u,           // Double: fall of an echo alpha and of the crossfade per call
};

// Module procedures called directly.
enum : uint32_t {
    PROC_PACK_COLOUR = 0x577E70u,        // (&r, &g, &b, &a): the packed Direct3D colour
};

// The four vertices of a SpriteDefRecord quad: x, y and colour of vertex k.
static inline uint32_t vtx(int k) { return rec::SpriteDefRecord::Quad + rec::TLVertexRecord::SIZE * (uint32_t)k; }
static inline uint32_t vx(int k) { return vtx(k) + rec::TLVertexRecord::Sx; }
static inline uint32_t vy(int k) { return vtx(k) + rec::TLVertexRecord::Sy; }
static inline uint32_t vc(int k) { return vtx(k) + rec::TLVertexRecord::Color; }

}  // namespace spc
