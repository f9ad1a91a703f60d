// Ship movement by the four direction actions: the step (slower in the
// bottom zone unless the beam fires), the tilt frame the drawing uses and the
// glide that carries a released ship on.
#include <cmath>
#include "game/ships/ships_internal.h"

using namespace shp;

namespace {
enum : uint32_t {
    LIT_ZONE_SLOWDOWN = 0x4024B8u,  // Single: speed lost in the bottom zone
    LIT_GLIDE_FACTOR = 0x403778u,   // Double: velocity kept per gliding frame
    LIT_GLIDE_STOP = 0x4016D0u,     // Single: speed below which a glide ends
};
enum : int32_t {
    FIELD_BOTTOM = 550,        // the play field ends above the status panel
    TILT_UP = 0, TILT_LEVEL = 2, TILT_DOWN = 4,
    TILT_HOLD = 5,             // frames between tilt steps while a key is held
    TILT_SETTLE = 15,          // frames the intermediate tilt is held after a release
    TILT_SETTLE_STEP = 2,
    GLIDE_KEY_FRAMES = 10,     // key-frames of a movement that make it glide on
};

// The action test of `slot` for the key-configuration row of player p.
bool held(guest_cpu* cpu, uint32_t me, uint32_t slot, uint32_t row_cell, uint32_t result_cell, int32_t p) {
    gm_wr32(row_cell, (uint32_t)gk_add32(gm_rdi32(gd::LastPlayerIndex), p));
    gm_wr16(result_cell, 0);
    gk_form1(cpu, me, slot, {row_cell, result_cell});
    return gm_rd16(result_cell) != 0;
}
}  // namespace

void g_005078D0(guest_cpu* cpu) {
    gk_frame f(cpu, 8);
    const uint32_t me = f.arg(0), a_p = f.arg(1);
    static gk_site s_ship = {"g_005078D0 Players", 0}, s_weapons = {"g_005078D0 PlayerWeapons", 0},
                   s_beam = {"g_005078D0 BeamStates", 0}, s_tilt = {"g_005078D0 TiltTimer", 0},
                   s_keys = {"g_005078D0 KeyFrameCount", 0}, s_glide = {"g_005078D0 Gliding", 0};
    const int32_t p = gm_rdi32(a_p);
    const uint32_t st = gk_form1_statics(me);
    const gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), p, &s_ship);
    const gk_ref wpn = gk_index(gk_fixed_sa(me + me::PlayerWeapons), p, &s_weapons);
    const gk_ref bs = gk_index(gk_fixed_sa(me + me::BeamStates), p, &s_beam);
    const gk_ref timer = gk_index(gk_fixed_sa(st + st::TiltTimer), p, &s_tilt);
    const gk_ref keys = gk_index(gk_fixed_sa(st + st::KeyFrameCount), p, &s_keys);
    const gk_ref glide = gk_index(gk_fixed_sa(st + st::Gliding), p, &s_glide);
    const uint32_t row = f.at(0), result = f.at(4);
    auto count_key = [&] { keys.wr32(0, (uint32_t)gk_add32(keys.rdi32(0), 1)); };
    auto step = [&] { return (double)gm_rdi32(st + st::MoveStep); };

    // 1-3. The step of this frame.
    gm_wrf(st + st::MoveStartX, ship.rdf(PR::ShipX));
    gm_wrf(st + st::MoveStartY, ship.rdf(PR::ShipY));
    gm_wr32(st + st::MoveStep, (uint32_t)gk_fpi4(cpu, ship.rdf(PR::ShipSpeed)));
    const double top = (double)ship.rdf(PR::ShipY) + wpn.rdi32(PW::HitBoxTop);
    const int32_t zone = gm_rdi32(me + me::FieldOffsetY);
    if ((gk_gt(top, (double)(FIELD_BOTTOM - zone)) || zone == FIELD_BOTTOM) && bs.rdi16(BS::BeamFiring) == 0)
        gm_wr32(st + st::MoveStep,
                (uint32_t)gk_fpi4(cpu, (double)ship.rdf(PR::ShipSpeed) - gk_lit_r4(LIT_ZONE_SLOWDOWN)));
    if (gm_rdi32(st + st::MoveStep) < 1) gm_wr32(st + st::MoveStep, 1);

    // 4-6. Horizontal keys.
    gm_wr16(st + st::MovedThisFrame, GK_FALSE);
    if (held(cpu, me, f1::g_00550560, row, result, p)) {
        ship.wrf(PR::ShipX, gk_r4(ship.rdf(PR::ShipX) + step()));
        count_key();
        gm_wr16(st + st::MovedThisFrame, GK_TRUE);
    }
    if (held(cpu, me, f1::g_00550410, row, result, p)) {
        ship.wrf(PR::ShipX, gk_r4(ship.rdf(PR::ShipX) - step()));
        count_key();
        gm_wr16(st + st::MovedThisFrame, GK_TRUE);
    }

    // 7-9. Vertical keys, with the tilt stepping every sixth frame.
    gm_wr32(st + st::VerticalKeyThisFrame, 0);
    if (held(cpu, me, f1::g_005504B0, row, result, p)) {
        gm_wr16(st + st::MovedThisFrame, GK_TRUE);
        count_key();
        gm_wr32(st + st::VerticalKeyThisFrame, 1);
        ship.wrf(PR::ShipY, gk_r4(ship.rdf(PR::ShipY) - step()));
        if (timer.rdi32(0) == 0) {
            ship.wr32(PR::TiltFrame, (uint32_t)(ship.rdi32(PR::TiltFrame) - 1));
            timer.wr32(0, TILT_HOLD);
        } else {
            timer.wr32(0, (uint32_t)(timer.rdi32(0) - 1));
        }
        if (ship.rdi32(PR::TiltFrame) < TILT_UP) ship.wr32(PR::TiltFrame, TILT_UP);
    }
    if (held(cpu, me, f1::g_00550610, row, result, p)) {
        gm_wr16(st + st::MovedThisFrame, GK_TRUE);
        count_key();
        gm_wr32(st + st::VerticalKeyThisFrame, 1);
        ship.wrf(PR::ShipY, gk_r4(ship.rdf(PR::ShipY) + step()));
        if (timer.rdi32(0) == 0) {
            ship.wr32(PR::TiltFrame, (uint32_t)(ship.rdi32(PR::TiltFrame) + 1));
            timer.wr32(0, TILT_HOLD);
        } else {
            timer.wr32(0, (uint32_t)(timer.rdi32(0) - 1));
        }
        if (ship.rdi32(PR::TiltFrame) > TILT_DOWN) ship.wr32(PR::TiltFrame, TILT_DOWN);
    }

    // 10. Levelling: a full tilt drops to the intermediate frame, holds, then levels.
    if (gm_rdi32(st + st::VerticalKeyThisFrame) == 0) {
        const int32_t tilt = ship.rdi32(PR::TiltFrame);
        if (tilt > TILT_DOWN - 1) {
            ship.wr32(PR::TiltFrame, (uint32_t)(tilt - 1));
            timer.wr32(0, TILT_SETTLE);
        } else if (tilt < TILT_UP + 1) {
            ship.wr32(PR::TiltFrame, (uint32_t)(tilt + 1));
            timer.wr32(0, TILT_SETTLE);
        }
        if (timer.rdi32(0) > 0) {
            timer.wr32(0, (uint32_t)(timer.rdi32(0) - TILT_SETTLE_STEP));
        } else {
            const int32_t t = ship.rdi32(PR::TiltFrame);
            if (t > TILT_LEVEL) ship.wr32(PR::TiltFrame, (uint32_t)(t - 1));
            else if (t < TILT_LEVEL) ship.wr32(PR::TiltFrame, (uint32_t)(t + 1));
            timer.wr32(0, 0);
        }
    }

    // 11. Moved: the velocity is this call's displacement.
    if (gm_rd16(st + st::MovedThisFrame) != 0) {
        ship.wrf(PR::VelocityX, gk_r4((double)ship.rdf(PR::ShipX) - gm_rdf(st + st::MoveStartX)));
        ship.wrf(PR::VelocityY, gk_r4((double)ship.rdf(PR::ShipY) - gm_rdf(st + st::MoveStartY)));
        glide.wr16(0, GK_FALSE);
        f.ret(2, 0);
        return;
    }

    // 12. Released: a long movement glides on while its velocity decays.
    if (keys.rdi32(0) >= GLIDE_KEY_FRAMES) glide.wr16(0, GK_TRUE);
    keys.wr32(0, 0);
    if (glide.rdi16(0) != 0) {
        const double factor = gk_lit_r8(LIT_GLIDE_FACTOR);
        const double vx = (double)ship.rdf(PR::VelocityX) * factor;  // kept unrounded where the game keeps it
        ship.wrf(PR::VelocityX, gk_r4(vx));
        ship.wrf(PR::VelocityY, gk_r4((double)ship.rdf(PR::VelocityY) * factor));
        if (gm_rd16(me + me::ShipDriftOption) != 0) {
            ship.wrf(PR::ShipX, gk_r4((double)ship.rdf(PR::ShipX) + vx));
            ship.wrf(PR::ShipY, gk_r4((double)ship.rdf(PR::ShipY) + ship.rdf(PR::VelocityY)));
        }
        const double stop = gk_lit_r4(LIT_GLIDE_STOP);
        if (gk_lt(std::fabs(vx), stop) && gk_lt(std::fabs((double)ship.rdf(PR::VelocityY)), stop)) glide.wr16(0, GK_FALSE);
    }
    f.ret(2, 0);
}
