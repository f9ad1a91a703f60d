// Helpers shared by the stage layers (water, drops, ambient sprites): Rnd,
// the packed colour and the vertex fields of a quad.
#pragma once
#include "game/specials/specials_internal.h"

namespace spc {

// Rnd with a missing Variant at `missing`: the next Single of the sequence.
static inline double layer_rnd(guest_cpu* cpu, uint32_t missing) {
    return (double)gk_r4(gk_import_fp(cpu, "#593", {missing}));
}
// The packed colour of four Single cells (red, green, blue, alpha).
static inline uint32_t layer_colour(guest_cpu* cpu, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return gk_call(cpu, PROC_PACK_COLOUR, {r, g, b, a});
}
// Vertex k of the quad record q: x, then y, then the colour.
static inline void layer_vertex(const gk_ref& q, int k, float x, float y, uint32_t colour) {
    q.wrf(vx(k), x);
    q.wrf(vy(k), y);
    q.wr32(vc(k), colour);
}

}  // namespace spc
