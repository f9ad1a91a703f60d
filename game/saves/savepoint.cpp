// The stage save point: a ring of eighteen small quads that turns and pulses
// around a point of the play field and scrolls with the background. A living
// ship that touches it takes a stage restart save with that ship as the
// trigger, plays the save-point sound, raises both shields and scores 1000
// points; the ring then widens until the save point switches itself off.
//
// The game run calls the frame procedure twice a frame: phase 0 draws quads 1
// to 9 early in its drawing order, phase 1 draws quads 10 to 18 and then
// moves the save point and tests the ships. The loop variable, the quad size
// and the quad's x are Static Singles of Form1, read and written there at
// every use.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/variant.h"

namespace {

typedef rec::StageSavePoint SP;
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;

// Constants of the image (Singles unless marked).
enum : uint32_t {
    K_STEP = 0x401748u,            // angle between neighbouring quads, pulse factor of the horizontal radius, wrap of Angle
    K_TURN = lit::SetupOpeningOne, // rotation per frame
    K_SIZE = 0x4023C8u,            // quad size = K_SIZE - K_SIZE_SINE x sine
    K_SIZE_SINE = lit::BannerRowShrink,
    K_PULSE_Y = 0x403944u,         // pulse factor of the vertical radius
    D_RADIUS_X = lit::FadeRemainingDivisor,  // Double taken off the horizontal radius
    D_RADIUS_Y = 0x4024E8u,        // Double taken off the vertical radius
    K_SHIELD = 0x401768u,          // shield bonus of a reach
};

enum : int32_t {
    QUADS_PER_PHASE = 9, PULSE_PERIOD = 180, SPREAD_STEP = 10, SPREAD_END = 800, REACH_POINTS = 1000,
    SCROLL_POOL = 3,               // the slot pool whose speed scrolls the background
};
const float kOne = 1.0f, kAlpha = 0.7f, kPopupSpeed = -1.0f, kLevelOn = 1.0f, kLevelStep = -0.05f;

// Frame of the per-frame procedure.
enum : uint32_t {
    L_SIN = 0, L_COS = 4, L_QUAD = 8, L_ADDITIVE = 12, L_P = 16, L_ZERO = 20,
    L_POS = 24, L_VOL = 40, L_MISSING = 56, L_BYTES = 72,
};

gk_site g_ship_site = {"g_0051FAA0 Players", 0};
gk_site g_sin_site = {"g_0051FAA0 SinTable", 0};

// One quad of the ring, v its number (1 to 18).
void draw_quad(guest_cpu* cpu, uint32_t me, const gk_frame& f, uint32_t statics) {
    uint32_t sp = me + me::StageSavePoint;
    double v = gm_rdf(statics + st::SavePointLoop);
    int32_t a = gk_fpi4(cpu, (double)gm_rdf(sp + SP::Angle) + gk_lit_r4(K_STEP) * v);
    gk_form1(cpu, me, f1::g_004E9DF0, {(uint32_t)a, f.at(L_SIN)});
    double s = gm_rdf(f.at(L_SIN));
    gm_wrf(statics + st::SavePointQuadSize, gk_r4(gk_lit_r4(K_SIZE) - gk_lit_r4(K_SIZE_SINE) * s));
    double pulse = gk_rdf_checked(gk_fixed_sa(me + me::SinTable), gm_rdi32(sp + SP::Pulse), &g_sin_site);
    gk_form1(cpu, me, f1::g_004E9DF0, {(uint32_t)a, f.at(L_SIN)});
    s = gm_rdf(f.at(L_SIN));
    int32_t size = gm_rdi32(sp + SP::Size_);
    double spread = gm_rdi32(sp + SP::Spread);
    double rx = spread + (gk_lit_r4(K_STEP) * pulse + (double)(size / 2)) - gk_lit_r8(D_RADIUS_X);
    gm_wrf(statics + st::SavePointQuadX, gk_r4((double)gm_rdi32(sp + SP::X) - s * rx));
    gk_form1(cpu, me, f1::g_004E9D50, {(uint32_t)a, f.at(L_COS)});
    double c = gm_rdf(f.at(L_COS));
    double ry = spread + ((double)size + gk_lit_r4(K_PULSE_Y) * pulse) - gk_lit_r8(D_RADIUS_Y);
    float y = gk_r4((double)gm_rdi32(sp + SP::Y) + c * ry);
    double x = gm_rdf(statics + st::SavePointQuadX), q = gm_rdf(statics + st::SavePointQuadSize);
    uint32_t quad = me + me::QuadFullScreen;
    gk_form1(cpu, me, f1::g_00506270,
             {quad, gk_r4_arg(gk_r4(x)), gk_r4_arg(y), gk_r4_arg(gk_r4(x + q)), gk_r4_arg(gk_r4((double)y + q))});
    gk_form1(cpu, me, f1::g_005064E0, {quad, gk_r4_arg(kOne), gk_r4_arg(kOne), gk_r4_arg(kOne), gk_r4_arg(kAlpha)});
    gm_wr16(f.at(L_ADDITIVE), GK_TRUE);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), f.at(L_ADDITIVE)});
}

// Ship p touches the zone: the save, the sound, the shields, the points.
void reach(guest_cpu* cpu, uint32_t me, const gk_frame& f, int32_t p) {
    uint32_t sp = me + me::StageSavePoint;
    gm_wr32(f.at(L_P), (uint32_t)p);
    gk_form1(cpu, me, f1::g_0051EA00, {f.at(L_P)});
    if (gm_rd16(gd::SoundEnabled) != 0) {
        for (int k = 0; k < 2; k++) {
            gm_wr32(f.at(L_ZERO), 0);
            var_set_i2(f.at(L_POS), 0);
            gm_wr16(f.at(L_VOL), VT_I4 | VT_BYREF);
            gm_wr32(f.at(L_VOL) + 8, gd::SoundVolume);
            var_set_error(f.at(L_MISSING), VAR_MISSING);
            // The slot is a Long passed by reference, like the play flags.
            gk_form1(cpu, me, f1::g_004EEAA0,
                     {me + me::SndSavePoint, f.at(L_ZERO), f.at(L_POS), f.at(L_VOL), f.at(L_MISSING), f.at(L_MISSING)});
        }
    }
    gm_wr16(sp + SP::Reached, GK_TRUE);
    gm_wr16(me + me::MenuStateReset, GK_TRUE);
    gm_wr32(sp + SP::Spread, 1);
    gm_wrf(sp + SP::Level, kLevelOn);
    gm_wrf(sp + SP::LevelStep, kLevelStep);
    // Both shields, whatever the number of players; no upper limit here.
    for (int32_t k = 0; k < 2; k++) {
        gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), k, &g_ship_site);
        ship.wrf(PR::Shield, gk_r4((double)ship.rdf(PR::Shield) + gk_lit_r4(K_SHIELD)));
    }
    gm_wr32(f.at(L_P), (uint32_t)p);
    gk_form1(cpu, me, f1::g_0050F750,
             {(uint32_t)REACH_POINTS, gk_r4_arg(gk_r4(gm_rdi32(sp + SP::X))), gk_r4_arg(gk_r4(gm_rdi32(sp + SP::Y))),
              gk_r4_arg(kPopupSpeed), f.at(L_P)});
}

// The ship's hit box crosses the zone (strictly: touching an edge is not enough).
bool touches(uint32_t me, int32_t p) {
    uint32_t sp = me + me::StageSavePoint;
    gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), p, &g_ship_site);
    gk_ref box = gk_index(gk_fixed_sa(me + me::PlayerWeapons), p, &g_ship_site);
    if (!ship.ok() || !box.ok() || ship.rdi32(PR::DeathCounter) != 0) return false;
    double x = ship.rdf(PR::ShipX), y = ship.rdf(PR::ShipY);
    double cx = gm_rdi32(sp + SP::X), cy = gm_rdi32(sp + SP::Y);
    int32_t half = gm_rdi32(sp + SP::Size_) / 2;
    return gk_lt(x + box.rdi32(PW::HitBoxLeft), cx) && gk_gt(x + box.rdi32(PW::HitBoxRight), cx) &&
           gk_lt(y + box.rdi32(PW::HitBoxTop), cy + half) && gk_gt(y + box.rdi32(PW::HitBoxBottom), cy - half);
}

}  // namespace

// ---- activation --------------------------------------------------------------------------
void g_005202B0(guest_cpu* cpu) {
    uint32_t me = ARG(0), x = ARG(1), y = ARG(2), size = ARG(3);
    uint32_t sp = me + me::StageSavePoint;
    gm_wr16(sp + SP::Active, GK_TRUE);
    gm_wrf(sp + SP::Level, 0.0f);
    gm_wr32(sp + SP::Size_, gm_rd32(size));
    gm_wr32(sp + SP::Pulse, 0);
    gm_wr32(sp + SP::Spread, 0);
    gm_wrf(sp + SP::LevelStep, 0.0f);
    gm_wrf(sp + SP::Angle, 0.0f);
    gm_wr16(sp + SP::Reached, GK_FALSE);
    gm_wr32(sp + SP::X, gm_rd32(x));
    gm_wr32(sp + SP::Y, gm_rd32(y));
    RET(4, 0);
}

// ---- per frame -----------------------------------------------------------------------------
void g_0051FAA0(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    int32_t phase = gm_rdi32(ARG(1));
    gk_frame f(cpu, L_BYTES);
    uint32_t sp = me + me::StageSavePoint;
    // 1.
    if (gm_rd16(sp + SP::Active) == 0) {
        f.ret(2, 0);
        return;
    }
    // 2. Nine quads of this phase, when the frame is drawn.
    uint32_t statics = gk_form1_statics(me);
    if (gm_rd16(me + me::DrawThisFrame) != 0) {
        double last = (double)(QUADS_PER_PHASE * phase + QUADS_PER_PHASE);
        gm_wrf(statics + st::SavePointLoop, gk_r4((double)(QUADS_PER_PHASE * phase + 1)));
        while (gk_le(gm_rdf(statics + st::SavePointLoop), last)) {
            draw_quad(cpu, me, f, statics);
            gm_wrf(statics + st::SavePointLoop, gk_r4((double)gm_rdf(statics + st::SavePointLoop) + 1.0));
        }
    }
    // 3.
    if (phase != 1) {
        f.ret(2, 0);
        return;
    }
    // 4. Turn and pulse.
    gm_wrf(sp + SP::Angle, gk_r4((double)gm_rdf(sp + SP::Angle) + gk_lit_r4(K_TURN)));
    int32_t pulse = gm_rdi32(sp + SP::Pulse) + 1;
    gm_wr32(sp + SP::Pulse, (uint32_t)pulse);
    if (pulse >= PULSE_PERIOD) gm_wr32(sp + SP::Pulse, (uint32_t)(pulse % PULSE_PERIOD));
    if (gk_eq(gm_rdf(sp + SP::Angle), gk_lit_r4(K_STEP))) gm_wrf(sp + SP::Angle, 0.0f);
    // 5. Left with the background.
    static gk_site pool_site = {"g_0051FAA0 SlotPoolSettings", 0};
    gk_ref pool = gk_index(gk_fixed_sa(gd::SlotPoolSettings), SCROLL_POOL, &pool_site);
    double step = pool.rdf(rec::SlotPoolSettingRecord::Speed);
    gm_wr32(sp + SP::X, (uint32_t)gk_fpi4(cpu, (double)gm_rdi32(sp + SP::X) - step));
    // 6. The ships; both may reach it in the same frame.
    if (gm_rd16(sp + SP::Reached) == 0) {
        double last = gm_rdi32(gd::LastPlayerIndex);
        gm_wrf(statics + st::SavePointLoop, 0.0f);
        while (gk_le(gm_rdf(statics + st::SavePointLoop), last)) {
            int32_t p = gk_fpi4(cpu, gm_rdf(statics + st::SavePointLoop));
            if (touches(me, p)) reach(cpu, me, f, p);
            gm_wrf(statics + st::SavePointLoop, gk_r4((double)gm_rdf(statics + st::SavePointLoop) + 1.0));
        }
    } else {
        // 7. The ring widens until the save point switches itself off.
        int32_t spread = gm_rdi32(sp + SP::Spread) + SPREAD_STEP;
        gm_wr32(sp + SP::Spread, (uint32_t)spread);
        if (spread > SPREAD_END) {
            gm_wr16(sp + SP::Active, GK_FALSE);
            gm_wr16(sp + SP::Reached, GK_FALSE);
        }
    }
    f.ret(2, 0);
}
