// The first DirectSoundBuffer of a sound slot, for the looping sounds that are
// restarted whenever their buffer is found not playing. The slot numbers come
// from the stage's data and the sound table may still be empty when sound is
// switched on, so the slot is checked against the loaded slots and the buffer
// array before anything is read through it.
#include "game/specials/specials_internal.h"

uint32_t spc_sound_first_buffer(int32_t slot) {
    if (slot < 0 || slot > gm_rdi32(gd::SoundHighestSlot)) return 0;
    const uint32_t slots = gk_dyn(gd::SoundBuffers);
    if (!slots) return 0;
    const uint32_t rec_ = gk_elem(slots, slot);
    if (!rec_) return 0;
    const uint32_t buffers = gm_rd32(rec_ + rec::SoundSlotRecord::Buffers);
    if (!buffers) return 0;
    const uint32_t first = gk_elem(buffers, 0);
    return first ? gm_rd32(first) : 0;
}

int spc_sound_status(guest_cpu* cpu, int32_t slot, uint32_t cell) {
    const uint32_t buf = spc_sound_first_buffer(slot);
    if (!buf) return 0;
    gm_wr32(cell, 0);
    gk_method(cpu, buf, spc::DSB_GETSTATUS, {cell}, GK_IFACE_DSBUFFER);
    return 1;
}
