// The release of a charged beam: sounds, rumble, the four ribbon trails
// emptied, the strength from weapon level and charge, the beam placed at the
// ship's nose, and the step of its kind (thickness and flash, or the full
// kind-1 beam that takes over the stage background).
#include "game/ships/beam.h"

namespace shp {
namespace {

const float kRibbonLength = 20.0f;
const float kFlashVelX = -4.0f;
enum : int32_t { FLASH_SIZE = 54, FLASH_KIND = 11, FLASH_LIFE_FULL = 10, FLASH_LIFE = 5, RUMBLE_LEVEL = 1,
                 RUMBLE_FRAMES = 5 };

}  // namespace

void beam_release(const beam_pass& b) {
    const int32_t kind = gm_rdi16(b.bs + BS::BeamKind);
    // 1. The charging sound stops; a strong enough release sounds twice.
    if (b.sound_on()) {
        const uint32_t stop = beam_sound_cell(b, me::SndBeamB);
        if (stop) gk_form1(b.cpu, b.me, f1::g_004EEF50, {stop});
        if ((kind == 0 && gk_gt(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_RELEASE_SOUND0))) ||
            (kind == 1 && b.full())) {
            const uint32_t cell = beam_sound_cell(b, me::SndBeamC);
            if (cell) {
                sound(b.cpu, b.me, cell);
                sound(b.cpu, b.me, cell);
            }
        }
    }
    // 2.-3.
    rumble(b.cpu, b.me, RUMBLE_LEVEL, RUMBLE_FRAMES, b.st + st::BeamPlayer);
    gm_wr16(b.bs + BS::InFlight, GK_TRUE);
    // 4. Both players' ribbons are emptied: the trails are shared.
    {
        gk_frame f(b.cpu, 4);
        gm_wrf(f.at(0), kRibbonLength);
        const uint32_t pairs[4][2] = {{st::RibbonTrail1X, st::RibbonTrail1Y}, {st::RibbonTrail2X, st::RibbonTrail2Y},
                                      {st::RibbonTrail3X, st::RibbonTrail3Y}, {st::RibbonTrail4X, st::RibbonTrail4Y}};
        for (const auto& pr : pairs) gk_form1(b.cpu, b.me, f1::g_00536030, {b.st + pr[0], b.st + pr[1], f.at(0)});
    }
    // 5. Strength.
    const int32_t level = gm_rdi32(b.pl + PR::WeaponLevel);
    if (b.full()) {
        gm_wr32(b.bs + BS::Strength, (uint32_t)(level * FULL_STRENGTH));
        if (kind == 0) gm_wr32(b.me + me::HitTally, (uint32_t)gk_add32(gm_rdi32(b.me + me::HitTally), FULL_TALLY));
        if (gm_rdi32(b.pw + PW::ShipKind) == 1)
            gm_wr32(b.bs + BS::Strength, (uint32_t)gk_add32(gm_rdi32(b.bs + BS::Strength), FORCE_EXTRA));
    } else {
        const double charge = gm_rdf(b.bs + BS::Charge);
        const double power = gk_import_fp(b.cpu, "__vbaPowerR8", {GK_R8_ARG(charge), POW_EXP_LO, POW_EXP_HI});
        gm_wr32(b.bs + BS::Strength, (uint32_t)gk_fpi4(b.cpu, level * power));
        if (kind == 0)
            gm_wr32(b.me + me::HitTally,
                    (uint32_t)gk_fpi4(b.cpu, gm_rdi32(b.me + me::HitTally) + charge / gk_lit_r4(LIT_TALLY_DIV)));
    }
    // 6. At the nose: the front edge and the vertical centre of the hit box.
    const double x = gm_rdf(b.pl + PR::ShipX), y = gm_rdf(b.pl + PR::ShipY);
    const int32_t top = gm_rdi32(b.pw + PW::HitBoxTop);
    gm_wrf(b.bs + BS::HeadX, gk_r4(x + gm_rdi32(b.pw + PW::HitBoxRight)));
    const int32_t half = gk_add32(gm_rdi32(b.pw + PW::HitBoxBottom), -top) / 2;
    gm_wrf(b.bs + BS::HeadY, gk_r4(y + top + half));
    gm_wr32(b.bs + BS::OriginX, gm_rd32(b.bs + BS::HeadX));
    gm_wr32(b.bs + BS::OriginY, gm_rd32(b.bs + BS::HeadY));
    gm_wr32(b.bs + BS::ChargeAtRelease, gm_rd32(b.bs + BS::Charge));
    gm_wrf(b.bs + BS::Charge, 0.0f);
    // 7. The kind's own step.
    const float released = gm_rdf(b.bs + BS::ChargeAtRelease);
    if (kind == 0) {
        gm_wrf(b.bs + BS::Size, gk_r4((double)released / gk_lit_r4(LIT_CHARGE_PER_PIXEL)));
        const double off = gk_lit_r4(LIT_FLASH_OFFSET);
        particle(b.cpu, b.me, gk_r4(off + x), gk_r4(off + y), kFlashVelX, 0.0f, 1.0f, 1.0f, 1.0f, FLASH_SIZE, 0,
                 gk_eq(released, gk_lit_r4(LIT_BEAM_CAP)) ? FLASH_LIFE_FULL : FLASH_LIFE, FLASH_KIND, 0.0f);
    } else if (gm_rd32(b.bs + BS::ChargeAtRelease) == FULL_CHARGE_BITS) {
        // The background in use is kept in the record until the beam gives it back.
        gm_wr32(b.bs + BS::Strength, gm_rd32(b.me + me::StageBackgroundKind));
        if (gm_rdi32(gd::LastPlayerIndex) == 0) gm_wr32(b.me + me::StageBackgroundKind, 0);
        gm_wr16(b.bs + BS::BeamFiring, GK_TRUE);
    }
}

}  // namespace shp
