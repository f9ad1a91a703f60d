// Shared set-up of the Force tests, over the weapons kit: the Force record,
// its pictures, the enemy projectile pool with gun types and parts, the
// object table, the scenery scroll, the literals of the Force (values no other
// literal of the fixture has where the code could confuse them), the FORCE
// key, an area hit that answers strength, object and armour per call, the
// score and the projectile release.
#pragma once
#include <deque>
#include <map>
#include "weapons_kit.h"

namespace wpt {

typedef rec::ForceDevice FD;
typedef rec::PoolBRecord PB;

class ForceTest;
inline ForceTest* g_force = nullptr;

class ForceTest : public WeaponsTest {
public:
    enum : uint32_t { DEVICE = 0x004DD5F0u };
    enum : int32_t { QFULL = 7, SND_LAUNCH = 21, SND_ATTACH = 22, SND_K7 = 23, SND_K6 = 24, SND_K10 = 25, SND_K9 = 26 };
    // Bodies of the FORCE action and of the attached fire.
    enum : uint32_t { B_FORWARD = 0x4DD767u, B_BACKWARD = 0x4DD7F0u, B_RECALL = 0x4DD8CEu, B_HURRY = 0x4DD998u };
    enum : uint32_t { F7 = 0x4E4D6Du, F6 = 0x4E53FAu, F8 = 0x4E5B59u, F10 = 0x4E5D62u, F9 = 0x4E5F0Cu };

    uint32_t f = 0, sprites = 0, poolb = 0, types = 0, objects = 0, drift = 0;
    std::map<int32_t, bool> force_key;   // key rows whose FORCE is down
    std::deque<int32_t> hit_object;      // the object the area hit reports (empty: 0)
    std::deque<int16_t> armour;          // the armour flag it reports (empty: False)

    void SetUp() override {
        WeaponsTest::SetUp();
        g_force = this;
        gi_import("__vbaR4Sgn");
        force_key.clear();
        hit_object.clear();
        armour.clear();
        f = me + me::ForceDevice;
        for (auto [a, v] : std::initializer_list<std::pair<uint32_t, float>>{
                 {0x4013C0, 8}, {0x401888, 56}, {0x401754, 40}, {0x401400, 0}, {0x401718, 64}, {0x402634, 30},
                 {0x401768, 20}, {0x401748, 16}, {0x401750, 7}, {0x402630, 200}, {0x40262C, 560}, {0x402628, 300},
                 {0x401848, 32}, {0x402624, 90}, {0x402620, -50}, {0x4024B8, 1}, {0x401738, 4}, {0x4016D0, 6},
                 {0x40261C, -100}, {0x402618, 700}, {0x402614, -40}, {0x402610, 480}, {0x402524, 24},
                 {0x4023C8, -30}, {0x4024B0, 2}, {0x4024B4, 12}, {0x40260C, 50}, {0x402608, 60}, {0x401868, 5},
                 {0x40171C, 4}, {0x4025F0, 60}, {0x401714, 26}})
            gi_lit_r4(a, v);
        gi_lit_r8(0x4013F0, 0.25);
        gi_lit_r8(0x401398, 0.5);
        gi_lit_r8(0x401860, 0.125);
        gi_lit_r8(0x402600, 28.0);
        gi_lit_r8(0x4025F8, 1.5);
        gi_lit_r8(0x4024F0, 10.0);
        actions({B_FORWARD, B_BACKWARD, B_RECALL, B_RECALL, B_HURRY});
        fire_table({F7, F6, F8, F10, F9});

        gm_wr32(me + me::QuadFullScreen, QFULL);
        gm_wr32(me + me::SndForceLaunch, SND_LAUNCH);
        gm_wr32(me + me::SndForceAttach, SND_ATTACH);
        gm_wr32(me + me::SndForceShotKind7, SND_K7);
        gm_wr32(me + me::SndForceShotKind6, SND_K6);
        gm_wr32(me + me::SndShotKind10, SND_K10);
        gm_wr32(me + me::SndForceShotKind9, SND_K9);
        // Pictures as the data map declares them: entry (l, a) shows picture 100 + l + 3 a.
        sprites = gi_declared_array("me", me, me::ForceSprites);
        for (int l = 0; l < (int)gi_array_count("me", me::ForceSprites, 0); l++)
            for (int a = 0; a < (int)gi_array_count("me", me::ForceSprites, 1); a++)
                gm_wr32(gk_elem2(gk_fixed_sa(me + me::ForceSprites), l, a), (uint32_t)(100 + l + 3 * a));
        poolb = gi_declared_array("me", me, me::PoolB);
        gm_wr32(me + me::PoolBHighestUsed, (uint32_t)-1);
        types = gi_declared_dyn("gd", 0, gd::PoolATypes, 2);
        for (int t = 0; t < 2; t++) gi_declared_dyn("rec.PoolATypeRecord", gk_elem(types, t), rec::PoolATypeRecord::Parts, 2);
        objects = gi_declared_array("gd", 0, gd::ObjectTable);
        gi_declared_array("gd", 0, gd::SlotPoolSettings);
        drift = gk_fixed_elem(gd::SlotPoolSettings, 3);

        gi_trace_form1(f1::g_00550060, "force", "LI", [](guest_cpu*, const std::vector<uint32_t>& a) {
            auto it = g_force->force_key.find(gm_rdi32(a[1]));
            gm_wr16(a[2], it != g_force->force_key.end() && it->second ? 0xFFFF : 0);
            return 0u;
        });
        gi_trace_form1(f1::g_004C3E10, "hit", "vvvvvIILLILL", [](guest_cpu*, const std::vector<uint32_t>& a) {
            int32_t v = (int32_t)a[5];
            if (!g_force->left_over.empty()) {
                v = g_force->left_over.front();
                g_force->left_over.pop_front();
            }
            gm_wr32(a[12], (uint32_t)v);
            int32_t o = 0;
            if (!g_force->hit_object.empty()) {
                o = g_force->hit_object.front();
                g_force->hit_object.pop_front();
            }
            gm_wr32(a[9], (uint32_t)o);
            int16_t ar = 0;
            if (!g_force->armour.empty()) {
                ar = g_force->armour.front();
                g_force->armour.pop_front();
            }
            gm_wr16(a[10], (uint16_t)ar);
            return 0u;
        });
        gi_trace_form1(f1::g_0050F750, "score", "vfffL");
        gi_trace_form1(f1::g_004AA830, "free", "v");
    }

    void actions(std::initializer_list<uint32_t> t) { gi_lit_jump(0x4DFE08, t); }
    void fire_table(std::initializer_list<uint32_t> t) { gi_lit_jump(0x4E9D1C, t); }

    // One player of ship kind 1 at (x, y) with weapon level wl; its position ten frames ago the same.
    void owner(float x, float y, int32_t wl = 0) {
        ship(0, 1, wl, x, y, 10, 10);
        set_history(0, x, y);
    }
    void set_history(int p, float x, float y) {
        gm_wrf(gk_fixed_elem(me + me::ShipHistory, p) + rec::PlayerRecord::ShipX, x);
        gm_wrf(gk_fixed_elem(me + me::ShipHistory, p) + rec::PlayerRecord::ShipY, y);
    }
    // The Force: active, in `state` at (x, y) with speeds (vx, vy).
    void force(int32_t state, float x, float y, float vx = 0, float vy = 0, int32_t level = 0, int32_t strength = 100) {
        gm_wr16(f + FD::Active, 0xFFFF);
        gm_wr32(f + FD::State, (uint32_t)state);
        gm_wrf(f + FD::X, x);
        gm_wrf(f + FD::Y, y);
        gm_wrf(f + FD::SpeedX, vx);
        gm_wrf(f + FD::SpeedY, vy);
        gm_wr32(f + FD::Level, (uint32_t)level);
        gm_wr32(f + FD::Strength, (uint32_t)strength);
    }
    int32_t state() const { return gm_rdi32(f + FD::State); }
    float X() const { return gm_rdf(f + FD::X); }
    float Y() const { return gm_rdf(f + FD::Y); }
    float vx() const { return gm_rdf(f + FD::SpeedX); }
    float vy() const { return gm_rdf(f + FD::SpeedY); }
    int32_t strength() const { return gm_rdi32(f + FD::Strength); }
    int32_t cooldown() const { return gm_rdi32(f + FD::FireCooldown); }

    // An enemy projectile in slot i of pool B at (x, y) with box offsets (l, t, r, b).
    uint32_t projectile(int i, float x, float y, float points = 50, int32_t l = 0, int32_t t = 0, int32_t r = 10,
                        int32_t b = 10) {
        const uint32_t e = gk_fixed_elem(me + me::PoolB, i);
        gm_wrf(e + PB::X, x);
        gm_wrf(e + PB::Y, y);
        gm_wr16(e + PB::Active, 0xFFFF);
        gm_wrf(e + PB::Damage, points);
        gm_wr32(e + PB::ShotNumber, 0);
        gm_wr32(e + PB::GunType, 1);
        gm_wr32(e + PB::GunPart, 1);
        gm_wr32(e + PB::HitLeft, (uint32_t)l);
        gm_wr32(e + PB::HitTop, (uint32_t)t);
        gm_wr32(e + PB::HitRight, (uint32_t)r);
        gm_wr32(e + PB::HitBottom, (uint32_t)b);
        if (i > gm_rdi32(me + me::PoolBHighestUsed)) gm_wr32(me + me::PoolBHighestUsed, (uint32_t)i);
        return e;
    }
    uint32_t part(int t, int j) const { return gk_elem(gk_dyn(gk_elem(types, t) + rec::PoolATypeRecord::Parts), j); }
    uint32_t object(int k) const { return gk_fixed_elem(gd::ObjectTable, k); }

    int frame() { return gi_run(DEVICE, {me}).exit; }
    // One frame with FORCE of key row 0 down or up.
    int frame_key(bool down) {
        force_key[0] = down;
        return frame();
    }
};

}  // namespace wpt
