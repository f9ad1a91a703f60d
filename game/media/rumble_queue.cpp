// Rumble requests: game code queues (level, frames, player) in 21 slots
// shared by both players; once per frame the levels of the running requests
// are summed per force-feedback device and each device's effect is started,
// updated or stopped with a magnitude scaled by its strength option.
#include "game/media/media_internal.h"
#include "vbrt/variant.h"

namespace {

enum : int32_t {
    LAST_SLOT = 20, LAST_PLAYER = 1, LAST_DEVICE = 1, CONTROL_ROWS = 3,
    MAX_LEVEL = 5, FULL_FORCE = 10000,
};

inline uint32_t slot_of(uint32_t me, uint32_t array, int32_t i) { return gk_fixed_elem(me + array, i); }
inline int32_t rd_slot(uint32_t me, uint32_t array, int32_t i) {
    uint32_t a = slot_of(me, array, i);
    return a ? gm_rdi32(a) : 0;
}

}  // namespace

// ---- queue a request ------------------------------------------------------------------------------
void g_00529870(guest_cpu* cpu) {
    enum : uint32_t { L_PLAYER = 0, L_BYTES = 4 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), level = f.arg(1), frames = f.arg(2), player = f.arg(3);
    int32_t p = gm_rdi32(player);
    if (p < 0 || p > LAST_PLAYER) {
        gm_wr32(f.at(L_PLAYER), 0);
        gk_form1(cpu, me, f1::g_00529870, {level, frames, f.at(L_PLAYER)});
        gm_wr32(f.at(L_PLAYER), 1);
        gk_form1(cpu, me, f1::g_00529870, {level, frames, f.at(L_PLAYER)});
        f.ret(4, 0);
        return;
    }
    uint32_t slot = media_statics(me) + st::RumbleSearchSlot;
    gm_wr32(slot, 0);
    while (rd_slot(me, me::RumbleRequestFrames, gm_rdi32(slot)) > 0) {
        gm_wr32(slot, (uint32_t)gk_add32(gm_rdi32(slot), 1));
        if (gm_rdi32(slot) > LAST_SLOT) { f.ret(4, 0); return; }
    }
    int32_t i = gm_rdi32(slot);
    if (uint32_t a = slot_of(me, me::RumbleRequestFrames, i)) gm_wr32(a, gm_rd32(frames));
    if (uint32_t a = slot_of(me, me::RumbleRequestLevel, i)) gm_wr32(a, gm_rd32(level));
    if (uint32_t a = slot_of(me, me::RumbleRequestPlayer, i)) gm_wr32(a, gm_rd32(player));
    f.ret(4, 0);
}

// ---- one frame of rumble ---------------------------------------------------------------------------
// The device of a request comes from the options file's control scheme; only
// devices 1 and 2 exist, so any other value counts for nothing.
void g_005299B0(guest_cpu* cpu) {
    enum : uint32_t { L_DEVICE = 0, L_BYTES = VAR_SIZE };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), stb = media_statics(me);
    uint32_t levels = stb + st::RumbleDeviceLevels, idx = stb + st::RumbleLoopIndex, mag = stb + st::RumbleMagnitude;
    for (int32_t d = 0; d <= LAST_DEVICE; d++)
        if (uint32_t a = gk_fixed_elem(levels, d)) gm_wr32(a, 0);
    for (gk_for l(idx, 0, LAST_SLOT); l.test(); l.next()) {
        int32_t s = l.i();
        uint32_t fr = slot_of(me, me::RumbleRequestFrames, s);
        if (!fr || gm_rdi32(fr) <= 0) continue;
        gm_wr32(fr, (uint32_t)gk_add32(gm_rdi32(fr), -1));
        int32_t row = gk_add32(gm_rdi32(gd::LastPlayerIndex), rd_slot(me, me::RumbleRequestPlayer, s));
        uint32_t scheme = gd::KeyConfig + rec::KeyConfigRecord::ControlScheme + 4u * (uint32_t)row;
        gm_wr32(mag, row >= 0 && row < CONTROL_ROWS ? gm_rd32(scheme) : 0u);
        int32_t dev = gm_rdi32(mag);
        if (dev >= 1 && dev <= LAST_DEVICE + 1)
            if (uint32_t a = gk_fixed_elem(levels, dev - 1))
                gm_wr32(a, (uint32_t)gk_add32(gm_rdi32(a), rd_slot(me, me::RumbleRequestLevel, s)));
    }
    // The device number goes to the force-feedback procedures as a Variant on the loop cell.
    gm_wr16(f.at(L_DEVICE), VT_I4 | VT_BYREF);
    gm_wr32(f.at(L_DEVICE) + 8, idx);
    for (gk_for l(idx, 0, LAST_DEVICE); l.test(); l.next()) {
        int32_t i = l.i();
        uint32_t lv = gk_fixed_elem(levels, i);
        uint32_t state = gk_fixed_elem(gd::ForceEffectState, i);
        int32_t current = state ? gm_rdi32(state) : 0;
        if (lv && gm_rdi32(lv) != 0) {
            if (gm_rdi32(lv) > MAX_LEVEL) gm_wr32(lv, MAX_LEVEL);
            int32_t strength = rd_slot(me, me::RumbleStrength, i);
            int32_t product = gk_add32(FULL_FORCE, -strength) * gk_add32(gm_rdi32(lv), -1);
            gm_wr32(mag, (uint32_t)gk_fpi4(cpu, (double)strength + (double)product / gk_lit_r8(lit::RumbleLevelSteps)));
            if (current != gm_rdi32(mag)) gk_call(cpu, MEDIA_FF_START, {mag, f.at(L_DEVICE)});
        } else if (current > 0) {
            gk_call(cpu, MEDIA_FF_STOP, {f.at(L_DEVICE)});
        }
    }
    f.ret(1, 0);
}
