// Cost of the object update over a busy table: 101 living objects, each
// with a four-instruction script and four visible parts (one with a script of
// its own, one with a gun firing every 25 frames), sprite-set animation on
// every part, drawing on; and of one area hit that misses over the same
// table. Drawing, sound, particles, sparks, points and the gun creation are
// non-recording host stubs.
#include <benchmark/benchmark.h>
#include "game/objects/object_kit.h"
#include "game/common/gk.h"
#include "bench_stubs.h"

namespace {

struct fixture : obk::ObjectTest {
    void TestBody() override {}
    void up() {
        using namespace sct;
        SetUp();
        g_gk_esp_check = nullptr;  // the program's path: the tests' argument-count check off
        gi_form1_slot(f1::g_004C5EE0, 0x4C5EE0u);
        bench_stub_drawing();
        gi_form1_slot(f1::g_004EDAE0, dispatch_register_host("bench sparks", bench_ret0<8>));
        gi_form1_slot(f1::g_004EABE0, dispatch_register_host("bench burst", bench_ret0<5>));
        gi_form1_slot(f1::g_0050F750, dispatch_register_host("bench points", bench_ret0<6>));
        gi_form1_slot(f1::g_004AA6A0, dispatch_register_host("bench mount", bench_ret0<6>));
        scripts({{{OP_NOP, {}}, {OP_NOP, {}}, {OP_NOP, {}}, {OP_WAIT, {{1e9f, 0}}}}});
        // Set 0 animates over two images, one frame each.
        sprite_sets({{1, 2}});
        gun_types({{gun_part{0, 1, 1, false, -1, 0, 0, 1, 1, 0, 0, 0, false, false}}});
        for (int k = 0; k <= 100; k++) {
            obk::part plain;
            plain.ox = 0;
            obk::part gun = plain;
            gun.ox = 16;
            gun.fire_mode = obk::FM_EVERY25;
            obk::part b = plain, c = plain;
            b.ox = 32;
            c.ox = 48;
            put(k, (float)(k % 10) * 70.0f, 20.0f + (float)(k / 10) * 40.0f, 64, 16, {plain, gun, b, c});
            gm_wr16(part_at(k, 0) + rec::ObjectPartRecord::RunsScript, GK_TRUE);
        }
    }
};

void BM_ObjectUpdate(benchmark::State& st) {
    fixture f;
    f.up();
    for (auto _ : st) kit_call_v(obk::UPDATE, {f.me});
    int alive = 0;
    for (int k = 0; k <= 100; k++) alive += gm_rd16(f.object(k) + rec::ObjectRecord::InUse) != 0;
    if (alive != 101) st.SkipWithError("an object was released");
}
BENCHMARK(BM_ObjectUpdate)->Unit(benchmark::kMicrosecond);

void BM_AreaHitMiss(benchmark::State& st) {
    fixture f;
    f.up();
    uint32_t sparks = f.I(0), pierce = f.I(0), ex = f.L(-1), hit = f.L(-1), defl = f.I(0), player = f.L(0),
             rem = f.L(0);
    for (auto _ : st)
        kit_call_v(obk::AREA_HIT, {f.me, 750u, 590u, 790u, 599u, 5u, sparks, pierce, ex, hit, defl, player, rem});
    if (gm_rdi32(hit) != -1 || gm_rdi32(rem) != 5) st.SkipWithError("the area hit found a part");
}
BENCHMARK(BM_AreaHitMiss)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
