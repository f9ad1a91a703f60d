// The Force's own fire while a kind-1 ship holds SHOOT: one of five patterns
// while it is held by the ship, chosen by its weapon kind through the image's
// table, and a spread that grows with its level while it flies free.
#include "game/weapons/weapons_internal.h"

namespace {
typedef rec::ForceDevice FD;
typedef rec::PlayerRecord PR;

enum : uint32_t {
    JT_FORCE_FIRE = 0x4E9D1Cu,       // Long table of the attached bodies, entry WeaponKind
    S_MUZZLE = 0x401848u,            // S: added to the Force position (c)
    S_FREE_Y = 0x401714u,            // S: added to the y of a free Force's shots
    S_EDGE = 0x4013C0u,              // S: y offset of the kind-6 pattern's outer shots
    S_SPAN = 0x401718u,              // S: span of the kind-6 pattern
};
enum : uint32_t {
    L_POOL = 0, L_KIND = 4, L_X = 8, L_Y = 12, L_VX = 16, L_VY = 20, L_STRENGTH = 24, L_END = 28,
};
enum : int32_t {
    KINDS_LAST = 4, FREE_RELOAD = 12, ATTACHED_LAST = 2,
    KIND7_RELOAD = 70, KIND6_RELOAD = 60, KIND8_RELOAD = 1, KIND10_RELOAD = 20, KIND9_RELOAD = 50,
};

struct ctx {
    guest_cpu* cpu;
    uint32_t me, s, f, l;  // f: the ForceDevice record; l: the guest temporaries
    int32_t L, m, FL, d;
    double x() const { return (double)gm_rdf(f + FD::X) + gk_lit_r4(S_MUZZLE); }
    double y() const { return (double)gm_rdf(f + FD::Y) + gk_lit_r4(S_MUZZLE); }
    void reload(int32_t n) const { gm_wr32(f + FD::FireCooldown, (uint32_t)n); }
    void shot(int32_t pool, int32_t kind, double px, double py, double vx, double vy, double level,
              double strength) const {
        gm_wr32(l + L_POOL, (uint32_t)pool);
        gm_wr32(l + L_KIND, (uint32_t)kind);
        gm_wrf(l + L_X, gk_r4(px));
        gm_wrf(l + L_Y, gk_r4(py));
        gm_wrf(l + L_VX, gk_r4(vx));
        gm_wrf(l + L_VY, gk_r4(vy));
        gm_wrf(l + L_STRENGTH, gk_r4(strength));
        gk_form1(cpu, me, f1::g_004DD0F0,
                 {l + L_POOL, l + L_KIND, l + L_X, l + L_Y, l + L_VX, l + L_VY, gk_r4_arg(gk_r4(level)),
                  l + L_STRENGTH, s + st::GunPlayer});
    }
    void sound(uint32_t slot_var) const { wp_play(cpu, me, slot_var, 0); }
};

// Shot kind 7: a pair while the beam fires, three more from level 1.
int kind7(guest_cpu*, ctx* c) {
    const int32_t d = c->d, L = c->L, m = c->m, FL = c->FL;
    c->reload(KIND7_RELOAD);
    if (m == 2) {
        c->shot(1, 7, c->x(), c->y(), 11 * d, 5.0, 10.0, 100 * L + 150 * FL + 150);
        c->shot(1, 7, c->x(), c->y(), 11 * d, -5.0, 10.0, 100 * L + 150 * FL + 150);
    }
    if (FL > 0) {
        c->shot(1, 7, c->x(), c->y(), 16 * d, 0, 10 * FL - 5, ((100 * FL + 150) * L + 200) * m);
        c->shot(1, 7, c->x(), c->y(), 8 * d, 8.0, 10 * FL, (100 * FL + 150) * L + 150);
        c->shot(1, 7, c->x(), c->y(), 8 * d, -8.0, 10 * FL, (100 * FL + 150) * L + 150);
    }
    if (m == 2 || FL > 0) c->sound(c->me + me::SndForceShotKind7);
    return 0;
}

// Shot kind 6: one, two or three parallel shots by beam and level.
int kind6(guest_cpu*, ctx* c) {
    const int32_t d = c->d, L = c->L, m = c->m, FL = c->FL;
    const double lv = m - 1;
    const double yt = (double)gm_rdf(c->f + FD::Y) + gk_lit_r4(S_EDGE);
    const double yb = ((double)gm_rdf(c->f + FD::Y) + gk_lit_r4(S_SPAN)) - gk_lit_r4(S_EDGE);
    switch (m + FL) {
    case 2:
        c->reload(KIND6_RELOAD);
        c->shot(1, 6, c->x(), c->y(), 10 * d, 0, lv, 300 * L + 150);
        break;
    case 3:
        c->reload(KIND6_RELOAD);
        c->shot(1, 6, c->x(), yt, 10 * d, 0, lv, 300 * L + 150);
        c->shot(1, 6, c->x(), yb, 10 * d, 0, lv, 300 * L + 150);
        break;
    case 4:
        c->reload(KIND6_RELOAD);
        c->shot(1, 6, c->x(), yt, 10 * d, 0, lv, 300 * L + 100);
        c->shot(1, 6, c->x(), yb, 10 * d, 0, lv, 300 * L + 100);
        c->shot(1, 6, c->x(), c->y(), 10 * d, 0, lv, 500 * L + 200);
        break;
    default: break;
    }
    if (m == 2 || FL > 0) c->sound(c->me + me::SndForceShotKind6);
    return 0;
}

// Shot kind 8: the beam every frame from level 1, only with the charge beam at
// level 0; its looping sound is kept going by the main gun.
int kind8(guest_cpu*, ctx* c) {
    const int32_t L = c->L, m = c->m, FL = c->FL;
    if (FL > 0) {
        gm_wr16(c->s + st::LoopSoundForceKind8, GK_TRUE);
        c->reload(KIND8_RELOAD);
        const int32_t S = FL == 1 ? 7 : 3;
        c->shot(0, 8, c->x(), c->y(), c->d, 0, (20 * FL - 20) * m, L * (S - m));
    } else if (m == 2) {
        gm_wr16(c->s + st::LoopSoundForceKind8, GK_TRUE);
        c->shot(0, 8, c->x(), c->y(), c->d, 0, 0.0, 6.0);
    }
    return 0;
}

// Shot kind 10: one shot once beam and level add up to 2.
int kind10(guest_cpu*, ctx* c) {
    const int32_t sum = c->m + c->FL;
    if (sum < 2) return 0;
    c->reload(KIND10_RELOAD);
    c->shot(1, 10, c->x(), c->y(), 10 * c->d, 0, sum - 1, 150 * c->L + 80);
    c->sound(c->me + me::SndShotKind10);
    return 0;
}

// Shot kind 9: two, four or six shots fanning up and down.
int kind9(guest_cpu*, ctx* c) {
    const int32_t d = c->d, L = c->L, m = c->m, FL = c->FL, sum = m + FL;
    auto pair = [&](int32_t vx, double level, int32_t strength) {
        c->shot(1, 9, c->x(), c->y(), vx * d, 5, level, strength);
        c->shot(1, 9, c->x(), c->y(), vx * d, -5, level, strength);
    };
    if (sum >= 2 && sum <= 4) {
        c->reload(KIND9_RELOAD);
        if (sum >= 3) pair(8, 10.0, 290 * L);
        if (sum == 4) pair(9, 7.0, 550 * L);
        pair(7, 5.0, 290 * L);
    }
    if (m == 2 || FL > 0) c->sound(c->me + me::SndForceShotKind9);
    return 0;
}

const gk_case<ctx> kAttached[5] = {
    {0x4E4D6Du, kind7}, {0x4E53FAu, kind6}, {0x4E5B59u, kind8}, {0x4E5D62u, kind10}, {0x4E5F0Cu, kind9},
};

// The free Force's spread of simple shots, always toward positive x.
void free_pattern(const ctx& c) {
    const double px = c.x(), py = (double)gm_rdf(c.f + FD::Y) + gk_lit_r4(S_FREE_Y);
    const int32_t L = c.L, m = c.m;
    const double lv = (double)(float)L;
    auto shot = [&](int32_t vx, int32_t vy, int32_t strength) { c.shot(1, 0, px, py, vx, vy, lv, strength); };
    switch (c.FL) {
    case 0:
        shot(11, 0, 40 * (L + 1) * m);
        break;
    case 1:
        shot(9, -4, 40 * (L + 1) * m);
        shot(9, 4, 40 * (L + 1) * m);
        if (m == 2) shot(11, 0, 80 * (L + 1));
        break;
    case 2:
        shot(11, 0, 40 * (L + 1) * m);
        shot(6, -6, 40 * (L + 1));
        shot(6, 6, 40 * (L + 1));
        shot(0, -11, 40 * (L + 1));
        shot(0, 11, 40 * (L + 1));
        if (m == 2) {
            shot(9, -4, 40 * (L + 1));
            shot(9, 4, 40 * (L + 1));
            shot(4, -9, 40 * (L + 1));
            shot(4, 9, 40 * (L + 1));
        }
        break;
    default: break;
    }
}

gk_site g_force_fire_player = {"g_004E2C20 Force fire Players", 0};
}  // namespace

void wp_force_fire(guest_cpu* cpu, uint32_t me) {
    const uint32_t s = gk_form1_statics(me), f = me + me::ForceDevice;
    if (gm_rdi32(f + FD::FireCooldown) > 0) gm_wr32(f + FD::FireCooldown, gm_rd32(f + FD::FireCooldown) - 1);
    if (gm_rdi16(f + FD::Active) == 0) return;

    gk_frame fr(cpu, L_END);
    const gk_ref P = gk_index(gk_fixed_sa(me + me::Players), gm_rdi32(s + st::GunPlayer), &g_force_fire_player);
    ctx c{cpu, me, s, f, fr.at(0), P.rdi32(PR::WeaponLevel), gm_rdi32(s + st::BeamFactor),
          gm_rdi32(f + FD::Level), 0};
    if (gm_rdi32(f + FD::State) <= ATTACHED_LAST) {
        if (gm_rdi32(f + FD::FireCooldown) > 0) return;
        gm_wr32(s + st::FireDirection, gm_rdi32(f + FD::State) == 1 ? 1u : (uint32_t)-1);
        c.d = gm_rdi32(s + st::FireDirection);
        const uint32_t kind = gm_rd32(f + FD::WeaponKind);
        if (kind > (uint32_t)KINDS_LAST) return;
        gk_case_run(cpu, kAttached, gk_lit_jump(JT_FORCE_FIRE, kind), &c, 0);
        return;
    }
    if (gm_rdi32(f + FD::FireCooldown) > 0) return;
    gm_wr32(f + FD::FireCooldown, FREE_RELOAD);
    c.sound(gk_fixed_elem(me + me::SndFireBase, 0));
    free_pattern(c);
}
