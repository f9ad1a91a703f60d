// Sine and cosine of a whole number of degrees, read from the tables the
// DirectX set-up fills (360 Singles each, one per degree).
#include "game/effects/effects_internal.h"

namespace {
enum : int32_t { DEGREES = 360 };

// The table entry for an angle: a negative angle is brought into 0..359 the
// way repeated additions of 360 would bring it (computed in one step, so no
// Long can overflow), then the index is the angle Mod 360.
void lookup(guest_cpu* cpu, uint32_t table) {
    const uint32_t me = ARG(0), result = ARG(2);
    int32_t angle = ARGI(1);
    if (angle < 0) {
        angle %= DEGREES;
        if (angle < 0) angle += DEGREES;
    }
    int32_t i = angle % DEGREES;
    gm_wr32(result, gm_rd32(gm_rd32(me + table) + 4u * (uint32_t)i));
    RET(3, 0);
}
}  // namespace

void g_004E9D50(guest_cpu* cpu) { lookup(cpu, me::CosTable); }

void g_004E9DF0(guest_cpu* cpu) { lookup(cpu, me::SinTable); }
