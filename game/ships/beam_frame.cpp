// The charge beam of every ship: one pass per living player, player 0 first,
// through the keys, the charging or the release, the end effect, the one
// section the beam calls for and the common end.
#include "game/ships/beam.h"
#include "game/ships/beam_flight.h"
#include "machine/rt.h"
#include "vbrt/variant.h"

namespace shp {

uint32_t beam_sound_cell(const beam_pass& b, uint32_t array) {
    static gk_site s_b = {"g_00513940 SndBeamB", 0};
    static gk_site s_c = {"g_00513940 SndBeamC", 0};
    const int32_t kind = gm_rdi16(b.bs + BS::BeamKind);
    return gk_elem_checked(gk_fixed_sa(b.me + array), kind, array == me::SndBeamB ? &s_b : &s_c);
}

void beam_charge_sound(const beam_pass& b, uint32_t slot_cell) {
    if (!slot_cell) return;
    // flags 1 (looping); position omitted; volume SoundVolume and frequency
    // LoopI by reference; pan omitted
    gk_frame f(b.cpu, 52);
    gm_wr32(f.at(0), 1);
    var_set_error(f.at(4), VAR_MISSING);
    gm_wr16(f.at(20), VT_I4 | VT_BYREF);
    gm_wr32(f.at(28), gd::SoundVolume);
    gm_wr16(f.at(36), VT_I4 | VT_BYREF);
    gm_wr32(f.at(44), b.me + me::LoopI);
    gk_form1(b.cpu, b.me, f1::g_004EEAA0, {slot_cell, f.at(0), f.at(4), f.at(20), f.at(36), f.at(4)});
}

bool beam_min_charge_cancel(const beam_pass& b) {
    if (!gk_lt(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_MIN))) return false;
    gm_wr16(b.bs + BS::InFlight, 0);
    gm_wrf(b.bs + BS::Charge, 0.0f);
    gm_wrf(b.bs + BS::ChargeAtRelease, 0.0f);
    return true;
}

void beam_dispatch(const beam_pass& b) {
    const int32_t kind = gm_rdi16(b.bs + BS::BeamKind);
    if (kind != 0) {
        beam_kind1(b);
        return;
    }
    if (gm_rdi16(b.bs + BS::InFlight) != 0) {
        switch (gm_rdi32(b.pw + PW::ShipKind)) {
        case 2: fly::chain_beam(b); return;
        case 1: fly::force_beam(b); return;
        case 0: beam_pyrocore(b); return;
        default: return;  // straight to the common end
        }
    }
    if (gk_gt(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_BEAM_EMPTY)))
        beam_glow(b);
}

}  // namespace shp

using namespace shp;

void g_00513940(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const uint32_t st = gk_form1_statics(me);
    const uint32_t counter = st + st::BeamPlayer;
    // The end value is read once: a change during the call counts next frame.
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    gm_wr32(counter, 0);
    while (gm_rdi32(counter) <= last) {
        const int32_t p = gm_rdi32(counter);
        beam_pass b{cpu, me, st, p, beam(me, p), player(me, p), weapons(me, p)};
        // A dying or dead ship's beam stays frozen until the respawn clears it.
        if (b.bs && b.pl && b.pw && gm_rdi32(b.pl + PR::DeathCounter) == 0) {
            beam_keys(b);
            beam_end_effect(b);
            beam_dispatch(b);
            beam_common_end(b);
        }
        gm_wr32(counter, (uint32_t)gk_add32(gm_rdi32(counter), 1));
    }
    RET(1, 0);
}
