// New game, start positions and respawn of the two ships.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/variant.h"

namespace {
typedef rec::PlayerRecord PR;
typedef rec::PyrocoreParticleRecord PP;
typedef rec::TrailRecord TR;
typedef rec::PlayerWeaponRecord PW;

enum : uint32_t {
    LIT_KT = 0x4013C0u,   // Single: offset of the chain trail points from ship 0
    LIT_KY = 0x4013C8u,   // Double: vertical offset of the Pyrocore particles
    LIT_KX = 0x4013D0u,   // Double: horizontal offset of the Pyrocore particles
    PARTICLE_SLOTS = 4, TRAIL_HISTORY = 11,
    START_LIVES = 3, START_SHOWN_FRAME = 11, INVULNERABLE_FRAMES = 100,
    SESSION_VALUE = 3,
    START_Y = 260, START_Y_STEP = 32, START_TILT = 2,
};
const float kStartX = 100.0f, kMaxShield = 100.0f, kShipSpeed = 6.0f;

struct particle_start { int32_t angle; int16_t present; int32_t type; };
const particle_start kParticles[PARTICLE_SLOTS] = {
    {180, -1, 0}, {0, -1, 0}, {90, 0, -1}, {270, 0, -1},
};

uint32_t player(uint32_t me, int32_t i) { return gk_fixed_elem(me + me::Players, i); }

}  // namespace

// New-game state: lives, shields, speeds, weapons and counters of both
// players, the Pyrocore particle slots, the chain trail and the stage number.
void g_004A6D50(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    gk_frame f(cpu, 16);  // the Integer Variant stored into SessionVariant
    int32_t lives = (int32_t)START_LIVES * (gm_rdi32(gd::LastPlayerIndex) != 0 ? 2 : 1);
    for (gk_for l(me + me::LoopI, 0, 1); l.test(); l.next()) {
        uint32_t p = player(me, l.i());
        if (!p) continue;
        gm_wr32(p + PR::ShipAnimFrame, 0);
        gm_wr32(p + PR::Lives, (uint32_t)lives);
        gm_wrf(p + PR::MaxShield, kMaxShield);
        gm_wr32(p + PR::ShotsFired, 0);
        gm_wr32(p + PR::EnemiesDestroyed, 0);
        gm_wrf(p + PR::ShipSpeed, kShipSpeed);
        gm_wr32(p + PR::SelectedParticle, 0);
        gm_wr32(p + PR::WeaponLevel, 1);
        gm_wr32(p + PR::ExtraWeapon, 0);
        gm_wr32(p + PR::Score, 0);
    }
    for (uint32_t i = 0; i < PARTICLE_SLOTS; i++) {
        uint32_t s = gk_fixed_elem(me + me::PyrocoreParticles, (int32_t)i);
        if (!s) continue;
        gm_wr32(s + PP::Angle, (uint32_t)kParticles[i].angle);
        gm_wr32(s + PP::Level, 0);
        gm_wr16(s + PP::Present, (uint16_t)kParticles[i].present);
        gm_wr32(s + PP::ParticleType, (uint32_t)kParticles[i].type);
        gm_wr32(s + PP::Swing, 0);
        gm_wr32(s + PP::SwingSpeed, 0);
        gm_wr32(s + PP::ShownFrame, START_SHOWN_FRAME);
    }
    gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, 0);
    gm_wr32(me + me::TrailCount, 1);
    gm_wr32(me + me::TrailValueA, 30);
    gm_wr32(me + me::TrailValueB, 4);
    gm_wr16(me + me::TrailFlagA, GK_TRUE);
    gm_wr16(me + me::TrailFlagB, GK_TRUE);
    gm_wr16(me + me::TrailFlagC, GK_TRUE);
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, TR::SIZE, me + me::TrailPoints, 0, 1, 1, 0});
    var_set_i2(f.at(0), SESSION_VALUE);
    gk_import_cd(cpu, "__vbaVarMove", me + me::SessionVariant, f.at(0));
    gm_wr32(me + me::CurrentStage, gm_rd32(gd::HighestStageReached) + 1);
    f.ret(1, 0);
}

// Start positions: both ships, the Pyrocore particles around the ship that
// carries them and every chain trail point on ship 0.
void g_004A6A90(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (gk_for l(me + me::LoopI, 0, 1); l.test(); l.next()) {
        int32_t i = l.i();
        uint32_t p = player(me, i);
        if (!p) continue;
        gm_wrf(p + PR::ShipX, kStartX);
        gm_wrf(p + PR::PushX, 0.0f);
        gm_wrf(p + PR::PushY, 0.0f);
        int32_t y = gk_add32(START_Y, (int32_t)START_Y_STEP * (2 * i - last));
        gm_wrf(p + PR::ShipY, (float)y);
        gm_wr32(p + PR::VelocityX, 0);
        gm_wr32(p + PR::VelocityY, 0);
        gm_wr32(p + PR::TiltFrame, START_TILT);
        gm_wr32(p + PR::GunCooldown, 0);
        gm_wr32(p + PR::ExtraWeaponDelay, 0);
        gm_wr32(p + PR::ControlsLocked, 0);
        gm_wr32(p + PR::BestChainBonus, 0);
        gm_wr32(p + PR::BestChain, 0);
    }
    // The particles follow the Pyrocore ship: player 0's when it flies one.
    uint32_t w0 = gk_fixed_elem(me + me::PlayerWeapons, 0);
    gm_wr32(me + me::LoopJ, 1);
    if (w0 && gm_rdi32(w0 + PW::ShipKind) == 0) gm_wr32(me + me::LoopJ, 0);
    const double kx = gk_lit_r8(LIT_KX), ky = gk_lit_r8(LIT_KY);
    for (gk_for l(me + me::LoopI, 0, (int32_t)PARTICLE_SLOTS - 1); l.test(); l.next()) {
        int32_t pi = gm_rdi32(me + me::LoopJ);
        uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, pi);
        uint32_t p = player(me, pi);
        uint32_t s = gk_fixed_elem(me + me::PyrocoreParticles, l.i());
        if (!w || !p || !s) continue;
        int32_t hw = (gm_rdi32(w + PW::HitBoxRight) - gm_rdi32(w + PW::HitBoxLeft)) / 2;
        int32_t hh = (gm_rdi32(w + PW::HitBoxBottom) - gm_rdi32(w + PW::HitBoxTop)) / 2;
        gm_wr32(s + PP::X, (uint32_t)gk_fpi4(cpu, (double)hw + (double)gm_rdf(p + PR::ShipX) - kx));
        gm_wr32(s + PP::Y, (uint32_t)gk_fpi4(cpu, (double)hh + (double)gm_rdf(p + PR::ShipY) - ky));
    }
    // Chain trail: every record and its history on ship 0.
    static gk_site trail_site = {"g_004A6A90 trail point", 0};
    const double kt = gk_lit_r4(LIT_KT);
    for (gk_for l(me + me::LoopI, 0, gm_rdi32(me + me::TrailCount)); l.test(); l.next()) {
        uint32_t t = gk_elem_checked(gk_dyn(me + me::TrailPoints), l.i(), &trail_site);
        uint32_t p0 = player(me, 0);
        if (!p0) continue;
        float x = gk_r4((double)gm_rdf(p0 + PR::ShipX) + kt);
        float y = gk_r4((double)gm_rdf(p0 + PR::ShipY) + kt);
        for (gk_for k(me + me::LoopJ, 0, (int32_t)TRAIL_HISTORY - 1); k.test(); k.next()) {
            if (!t) continue;
            uint32_t j = (uint32_t)k.i();
            gm_wrf(t + TR::HistX + 4 * j, x);
            gm_wrf(t + TR::HistY + 4 * j, y);
        }
        if (!t) continue;
        gm_wrf(t + TR::X, x);
        gm_wrf(t + TR::Y, y);
    }
    // The play limits of the messages count per stage: the table of shown
    // messages starts empty with the ships, or a later stage's message of the
    // same index would inherit an earlier one's count.
    gk_import(cpu, "__vbaErase", {0, me + me::MessageShownTable});
    gm_wr32(me + me::MessageShownHighest, 0xFFFFFFFFu);
    RET(1, 0);
}

// Respawn of one ship: full shield and 100 frames of invulnerability.
void g_004A6F10(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    static gk_site site = {"g_004A6F10 player", 0};
    gk_ref p = gk_index(gk_fixed_sa(me + me::Players), gm_rdi32(ARG(1)), &site);
    p.wr32(PR::DeathCounter, 0);
    p.wr32(PR::Shield, p.rd32(PR::MaxShield));
    p.wr32(PR::InvulnerableFrames, INVULNERABLE_FRAMES);
    p.wr32(PR::ShipHeading, 0);
    p.wr32(PR::VelocityX, 0);
    p.wr32(PR::VelocityY, 0);
    RET(2, 0);
}
