// The F11 ship marker: a fresh press of F11 puts a marker quad around the
// first player's ship for 40 frames, with a short sound.
#include "game/specials/specials_internal.h"
#include "vbrt/variant.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_MARKER_LEFT = 0x402688u,    // Single: left edge relative to ShipX
    LIT_MARKER_RIGHT = 0x4044E0u,   // Single: right edge relative to ShipX
    LIT_MARKER_MIDDLE = 0x401848u,  // Single: vertical centre relative to ShipY
    LIT_MARKER_HALF = 0x401718u,    // Single: half height
};

enum : int32_t {
    KEY_F11 = 87,        // DirectInput code of F11
    MARKER_SHOWN = 40,   // frames the marker shows after a press
    PLAY_ONCE = 0,
};

// Frame cells.
enum : uint32_t {
    F_TRUE = 0,       // Integer True: the marker is drawn with the destination blend
    F_FLAGS = 4,      // Long: play flags
    F_MISSING = 8,    // Variant: missing argument
    F_VOLUME = 24,    // Variant referring to SoundVolume
    F_BYTES = 40,
};

}  // namespace

void g_00533150(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    const uint32_t st = gk_form1_statics(me);
    const uint32_t frames = st + st::MarkerFrames, latch = st + st::MarkerKeyLatch;

    // 1. Count down and draw around ship 0.
    if (gm_rdi32(frames) > 0) {
        gm_wr32(frames, (uint32_t)(gm_rdi32(frames) - 1));
        if (gk_is_true16(me + me::DrawThisFrame)) {
            const uint32_t p = gk_fixed_elem(me + me::Players, 0);
            const double x = gm_rdf(p + rec::PlayerRecord::ShipX), y = gm_rdf(p + rec::PlayerRecord::ShipY);
            const double mid = gk_lit_r4(LIT_MARKER_MIDDLE), half = gk_lit_r4(LIT_MARKER_HALF);
            gk_form1(cpu, me, f1::g_00506270,
                     {me + me::QuadShipMarker, gk_r4_arg(gk_r4(x + gk_lit_r4(LIT_MARKER_LEFT))),
                      gk_r4_arg(gk_r4(y + mid - half)), gk_r4_arg(gk_r4(x + gk_lit_r4(LIT_MARKER_RIGHT))),
                      gk_r4_arg(gk_r4(y + mid + half))});
            gm_wr16(f.at(F_TRUE), GK_TRUE);
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadShipMarker), f.at(F_TRUE)});
        }
    }
    // 2. Key up: the next press counts.
    const uint32_t key = gk_fixed_elem(gd::KeyState, KEY_F11);
    if (!key || gm_rd16(key) == 0) {
        gm_wr16(latch, 0);
        f.ret(1, 0);
        return;
    }
    // 3. Still held from an earlier call.
    if (gm_rd16(latch) != 0) {
        f.ret(1, 0);
        return;
    }
    // 4. A new press starts the marker only when none shows.
    gm_wr16(latch, GK_TRUE);
    if (gm_rdi32(frames) == 0) {
        gm_wr32(frames, (uint32_t)MARKER_SHOWN);
        if (gk_is_true16(gd::SoundEnabled)) {
            gm_wr32(f.at(F_FLAGS), (uint32_t)PLAY_ONCE);
            var_set_error(f.at(F_MISSING), VAR_MISSING);
            gm_wr16(f.at(F_VOLUME), VT_I4 | VT_BYREF);
            gm_wr32(f.at(F_VOLUME) + 8, gd::SoundVolume);
            gk_form1(cpu, me, f1::g_004EEAA0,
                     {me + me::SndObjectC, f.at(F_FLAGS), f.at(F_MISSING), f.at(F_VOLUME), f.at(F_MISSING),
                      f.at(F_MISSING)});
        }
    }
    f.ret(1, 0);
}
