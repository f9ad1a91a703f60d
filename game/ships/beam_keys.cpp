// The beam keys of a pass: FORCEMODE toggles or holds the requested kind,
// the kind in use follows it while no beam flies, and the trigger charges
// the beam (with its charging sound) or, let go, releases it.
#include "game/ships/beam.h"

namespace shp {
namespace {

// One key test of the player's key-configuration row: True while held.
int16_t key(const beam_pass& b, uint32_t slot) {
    gk_frame f(b.cpu, 8);
    gm_wr32(f.at(0), (uint32_t)gk_add32(gm_rdi32(gd::LastPlayerIndex), b.p));
    gm_wr16(f.at(4), 0);
    gk_form1(b.cpu, b.me, slot, {f.at(0), f.at(4)});
    return (int16_t)gm_rdi16(f.at(4));
}

void charging_step(const beam_pass& b) {
    gm_wrf(b.bs + BS::Charge, gk_r4((double)gm_rdf(b.bs + BS::Charge) + gk_lit_r8(LIT_BEAM_STEP)));
    if (gk_gt(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_BEAM_CAP)))
        gm_wr32(b.bs + BS::Charge, FULL_CHARGE_BITS);
    else
        gm_wr32(b.pl + PR::ShotsFired, (uint32_t)gk_add32(gm_rdi32(b.pl + PR::ShotsFired), SHOTS_PER_STEP));
    gm_wr32(b.bs + BS::ChargeAtRelease, gm_rd32(b.bs + BS::Charge));
    if (!b.sound_on()) return;
    const double charge = gm_rdf(b.bs + BS::Charge);
    const uint32_t cell = beam_sound_cell(b, me::SndBeamB);
    if (gm_rdi16(b.bs + BS::BeamKind) == 0) {
        gm_wr32(b.me + me::LoopI, (uint32_t)(b.full() ? PITCH0_FULL
                                                      : gk_fpi4(b.cpu, (double)gk_lit_r4(LIT_PITCH0_BASE) +
                                                                           (double)gk_lit_r4(LIT_PITCH0_SLOPE) * charge)));
        beam_charge_sound(b, cell);
        beam_charge_sound(b, cell);
    } else {
        gm_wr32(b.me + me::LoopI, (uint32_t)(b.full() ? PITCH1_FULL
                                                      : gk_fpi4(b.cpu, (double)gk_lit_r4(LIT_PITCH1_BASE) +
                                                                           (double)gk_lit_r4(LIT_PITCH1_SLOPE) * charge)));
        beam_charge_sound(b, cell);
    }
}

}  // namespace

void beam_keys(const beam_pass& b) {
    static gk_site s_latch = {"g_00513940 ForceModeLatch", 0};
    const uint32_t latch = gk_fixed_sa(b.st + st::ForceModeLatch);
    const int16_t alternation = (int16_t)gm_rdi16(b.me + me::BeamAlternationOption);

    // 1. The toggle on each new press of FORCEMODE.
    if (alternation == 0) {
        if (key(b, f1::g_0054FFB0) == 0) {
            gk_wr16_checked(latch, b.p, &s_latch, 0);
        } else {
            if (gk_rdi16_checked(latch, b.p, &s_latch) == 0) {
                if (b.sound_on()) sound(b.cpu, b.me, b.me + me::SndBeam);
                gm_wr32(b.bs + BS::RequestedKind, (uint32_t)(1 - gm_rdi32(b.bs + BS::RequestedKind)));
            }
            gk_wr16_checked(latch, b.p, &s_latch, GK_TRUE);
        }
    }
    // 2. The kind in use follows the request while no beam flies; the charge goes.
    if (gm_rdi32(b.bs + BS::RequestedKind) != gm_rdi16(b.bs + BS::BeamKind) && gm_rdi16(b.bs + BS::InFlight) == 0) {
        if (b.sound_on()) {
            const uint32_t cell = beam_sound_cell(b, me::SndBeamB);
            if (cell) gk_form1(b.cpu, b.me, f1::g_004EEF50, {cell});
        }
        gm_wr16(b.bs + BS::BeamKind, (uint16_t)(1 - gm_rdi16(b.bs + BS::BeamKind)));
        gm_wrf(b.bs + BS::Charge, 0.0f);
    }
    // 3. FORCEMODE held asks for kind 1.
    if (alternation != 0) gm_wr32(b.bs + BS::RequestedKind, key(b, f1::g_0054FFB0) != 0 ? 1u : 0u);
    // 4. The trigger.
    int16_t trigger = 0;
    if (key(b, f1::g_00550280) == 0 && gm_rdi32(b.pl + PR::ControlsLocked) == 0) {
        const int16_t beam_key = key(b, f1::g_0054FEF0);
        const int16_t force_key = key(b, f1::g_0054FFB0);
        trigger = (int16_t)(beam_key | (alternation & force_key));
    }
    gm_wr16(b.st + st::BeamTrigger, (uint16_t)trigger);
    // 5. Charging, or the release of a charge let go.
    if (gm_rdi16(b.st + st::BeamTrigger) != 0) {
        if (gm_rdi16(b.bs + BS::InFlight) == 0) charging_step(b);
    } else if (gm_rdi16(b.bs + BS::InFlight) == 0 &&
               gk_gt(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_BEAM_EMPTY))) {
        beam_release(b);
    }
}

}  // namespace shp
