// The sprite-set animation step of every frame and the stop of every sound
// that may still run (the form's continuing sounds and the stage sounds).
#include "game/ships/ships_internal.h"
#include "vbrt/variant.h"

using namespace shp;

void g_00507780(guest_cpu* cpu) {
    gk_frame f(cpu, 32);
    const uint32_t me = f.arg(0);
    static gk_site s_sets = {"g_00507780 SpriteSets", 0};
    const uint32_t loop = gk_form1_statics(me) + st::SpriteSetLoop;
    for (gk_for l(loop, 0, gm_rdi32(gd::SpriteSetCount)); l.test(); l.next()) {
        const gk_ref set = gk_index(gk_dyn(gd::SpriteSets), l.i(), &s_sets);
        if (!set.ok()) continue;
        // The set's animation state, each as a Variant referring to its Long.
        gm_wr16(f.at(0), VT_I4 | VT_BYREF);
        gm_wr32(f.at(8), set.a + rec::SpriteSetRecord::AnimEntry);
        gm_wr16(f.at(16), VT_I4 | VT_BYREF);
        gm_wr32(f.at(24), set.a + rec::SpriteSetRecord::AnimCounter);
        gk_form1(cpu, me, f1::g_004B5520, {loop, f.at(0), f.at(16)});
    }
    f.ret(1, 0);
}

void g_0050C790(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    static gk_site s_slots = {"g_0050C790 StageSoundSlots", 0};
    if (gm_rd16(gd::SoundEnabled) != 0) {
        const uint32_t cells[] = {
            me + me::SndFireC, me + me::SndFireB, me + me::SndFireD,
            gk_fixed_elem(me + me::SndBeamB, 0), gk_fixed_elem(me + me::SndBeamB, 1),
            me + me::SndWaterSplash, me + me::SndEffectSeq,
            gk_fixed_elem(me + me::SndObjectSeries, 1), gk_fixed_elem(me + me::SndObjectSeries, 4),
            me + me::SndScriptedB,
        };
        for (uint32_t c : cells)
            if (c) gk_form1(cpu, me, f1::g_004EEF50, {c});
        for (gk_for l(me + me::LoopI, 0, gm_rdi32(gd::StageSoundCount)); l.test(); l.next()) {
            const gk_ref slot = gk_index(gk_dyn(gd::StageSoundSlots), l.i(), &s_slots);
            if (slot.ok()) gk_form1(cpu, me, f1::g_004EEF50, {slot.a});
        }
    }
    RET(1, 0);
}
