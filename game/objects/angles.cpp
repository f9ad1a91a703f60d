// The angle of a vector (dx, dy) in screen coordinates, from the arctangent
// of dy / dx with the quadrant repaired by hand. The two forms keep the
// game's different conventions: radians for the velocities the game computes
// with its own sine and cosine (never wrapped), degrees for orientations
// (brought into range once).
#include <cmath>
#include "game/objects/objects.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace {
enum : uint32_t {
    LIT_ZERO = 0x401400u,           // Single: the zero of the comparisons
    LIT_DOWN_FACTOR = 0x4013F0u,    // Double: times Pi for a vertical vector with dy >= 0
    LIT_UP_FACTOR = 0x4013F8u,      // Double: times Pi for a vertical vector with dy < 0
    LIT_TO_DEGREES = 0x401418u,     // Double: radians to degrees, over Pi
    LIT_RIGHT_ADDEND = 0x401414u,   // Single: added for dx > 0
    LIT_FULL_TURN = 0x401410u,      // Single: added once to a negative angle
};
// The exact degrees of the vertical vectors (immediates of the game's code).
const float kDown = 270.0f, kNone = 0.0f, kUp = 90.0f;
}  // namespace

void g_004A6FA0(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    float dx = gm_rdf(ARG(1)), dy = gm_rdf(ARG(2));
    const float z = gk_lit_r4(LIT_ZERO);
    double pi = gm_rdf(me + me::Pi);
    float a;
    if (gk_eq(dx, z)) {
        a = gk_r4(pi * gk_lit_r8(gk_lt(dy, z) ? LIT_UP_FACTOR : LIT_DOWN_FACTOR));
    } else {
        a = gk_r4(std::atan((double)dy / (double)dx));
        if (gk_lt(dx, z)) a = gk_r4(pi + (double)a);
    }
    gm_wrf(ARG(3), a);
    RET(4, 0);
}

void g_004A7070(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    float dx = gm_rdf(ARG(1)), dy = gm_rdf(ARG(2));
    const float z = gk_lit_r4(LIT_ZERO);
    double pi = gm_rdf(me + me::Pi);
    float a;
    if (gk_eq(dx, z)) {
        if (gk_gt(dy, z)) a = kDown;
        else if (gk_eq(dy, z)) a = kNone;
        else a = kUp;
    } else {
        a = gk_r4(std::atan((double)dy / (double)dx) * gk_lit_r8(LIT_TO_DEGREES) / pi);
        if (gk_gt(dx, z)) a = gk_r4((double)gk_lit_r4(LIT_RIGHT_ADDEND) + (double)a);
    }
    if (gk_lt(a, z)) a = gk_r4((double)a + (double)gk_lit_r4(LIT_FULL_TURN));
    gm_wrf(ARG(3), a);
    RET(4, 0);
}
