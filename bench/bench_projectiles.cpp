// Cost of the enemy projectile update over a full pool (400 straight
// built-in shots that each scan 20 solid objects of 3 parts and 16 scenery
// entries, 101 scripted shots of two instructions, two ships), of one
// obstacle scan that misses over the same table, and of the gun update over
// 51 guns of 11 parts. Drawing, sound, rumble and particle slots are
// non-recording host stubs.
#include <benchmark/benchmark.h>
#include "game/scripts/fire_kit.h"
#include "game/common/gk.h"
#include "bench_stubs.h"

namespace {

struct fixture : sct::FireTest {
    void TestBody() override {}
    void up() {
        using namespace sct;
        SetUp();
        gi_checks_off();  // the program's path: the tests' call checks off
        gi_form1_slot(f1::g_004C5EE0, 0x4C5EE0u);
        bench_stub_drawing();
        gi_form1_slot(f1::g_00536110, dispatch_register_host("bench glow", bench_ret0<12>));
        gi_form1_slot(f1::g_00529870, dispatch_register_host("bench rumble", bench_ret0<4>));
        gm_wr16(me + me::DrawThisFrame, GK_TRUE);
        ship(0, 300.0f, 550.0f);
        ship(1, 500.0f, 550.0f);

        gun_part straight = {0, -1, 0, true, -1, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0, false, false};
        gun_part scripted = straight;
        scripted.aimed = false;
        scripted.script = 0;
        gun_types({std::vector<gun_part>(11, straight), {scripted}});
        shot_type look0 = {0, 0, 0, 16, 16, false, 0, 0, 0, false, 1, 1, 1, 0, -1};
        shot_types({look0});
        scripts({{{OP_NOP, {}}, {OP_WAIT, {{1e9f, 0}}}}});

        // 20 solid objects of 3 parts and 16 scenery entries, all low on the screen.
        for (int k = 0; k < 20; k++) {
            uint32_t o = object(k);
            gm_wr16(o + rec::ObjectRecord::InUse, GK_TRUE);
            gm_wr32(o + rec::ObjectRecord::Solid, 1);
            gm_wr32(o + rec::ObjectRecord::LastPart, 2);
            gm_wrf(o + rec::ObjectRecord::X, 40.0f * (float)k);
            gm_wrf(o + rec::ObjectRecord::Y, 400.0f);
            uint32_t p = parts(k, 3);
            for (uint32_t j = 0; j < 3; j++) gm_wr16(p + 136u * j + rec::ObjectPartRecord::Visible, GK_TRUE);
        }
        gm_wr32(gd::ObjectHighestUsed, 19);
        gi_fixed_array(gd::SlotPools, 16, {{7, 0}});
        uint32_t pool = gm_rd32(gd::SlotPools) + 48;
        uint32_t en = kit_sa_data(gi_dyn_array(pool + rec::SlotPoolHeader::Entries, 24, {{16, 0}}));
        gm_wr32(pool + rec::SlotPoolHeader::HighestUsed, 15);
        for (uint32_t k = 0; k < 16; k++) {
            gm_wrf(en + 24 * k + rec::SlotPoolRecord::X, 50.0f * (float)k);
            gm_wrf(en + 24 * k + rec::SlotPoolRecord::Y, 450.0f);
            gm_wr16(en + 24 * k + rec::SlotPoolRecord::Active, GK_TRUE);
        }
    }
    void fill_pool() {
        for (int k = 0; k < 400; k++) create(0, 0, 0, 20.0f + (float)(k % 40) * 19.0f, 20.0f + (float)(k / 40) * 30.0f, 0);
        for (int k = 0; k < 101; k++) create(0, 1, 0, 30.0f + (float)k * 7.0f, 340.0f, 0);
    }
};

void BM_ProjectileUpdate(benchmark::State& st) {
    fixture f;
    f.up();
    f.fill_pool();
    if (gm_rdi32(f.me + me::PoolBHighestUsed) != 500) st.SkipWithError("the pool is not full");
    for (auto _ : st) kit_call_v(0x4AAFE0u, {f.me});
    int alive = 0;
    for (int i = 0; i <= 500; i++) alive += f.active(i);
    if (alive != 501) st.SkipWithError("a projectile was released");
}
BENCHMARK(BM_ProjectileUpdate)->Unit(benchmark::kMicrosecond);

void BM_ObstacleMiss(benchmark::State& st) {
    fixture f;
    f.up();
    uint32_t x2 = f.L(116), y2 = f.L(116), ex = f.L(-1), res = f.I(0x77);
    for (auto _ : st) kit_call_v(0x4C5EE0u, {f.me, 100u, 100u, x2, y2, ex, res});
    if (gm_rd16(res) != 0) st.SkipWithError("the scan hit");
}
BENCHMARK(BM_ObstacleMiss)->Unit(benchmark::kNanosecond);

void BM_GunUpdate(benchmark::State& st) {
    fixture f;
    f.up();
    for (int k = 0; k < 51; k++) f.make_gun(0, 10 * k, 10, true, 0);
    if (gm_rdi32(f.me + me::PoolAHighestUsed) != 50) st.SkipWithError("the gun pool is not full");
    for (auto _ : st) kit_call_v(0x4AA0D0u, {f.me});
}
BENCHMARK(BM_GunUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
