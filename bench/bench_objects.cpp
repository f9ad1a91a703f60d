// Cost of the object update over a busy table: 101 living objects, each
// with a four-instruction script and four visible parts (one with a script of
// its own, one with a gun firing every 25 frames), sprite-set animation on
// every part, drawing on; of one area hit that misses over the same table;
// and of one frame of a dying object with four visible parts in each death
// sequence, the final destruction on its heaviest frame (the particle
// rings). Drawing, sound, particles, sparks, bursts, bands, points and the
// gun creation are non-recording host stubs; Rnd is the run-time's own.
#include <benchmark/benchmark.h>
#include <cmath>
#include "game/objects/object_kit.h"
#include "game/common/gk.h"
#include "bench_stubs.h"

namespace {

struct fixture : obk::ObjectTest {
    void TestBody() override {}
    void up() {
        using namespace sct;
        SetUp();
        gi_checks_off();  // the program's path: the tests' call checks off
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

// One dying object with four visible parts in the sequence of `mode`, its
// frame counter put back to `t` before every run.
struct dying : fixture {
    uint32_t o = 0;
    void up_dying(int32_t mode) {
        SetUp();
        gi_checks_off();
        bench_stub_drawing();
        gi_import("#593");
        gi_import("__vbaCopyBytes");
        gi_form1_slot(f1::g_004EDAE0, dispatch_register_host("bench sparks", bench_ret0<8>));
        gi_form1_slot(f1::g_004EABE0, dispatch_register_host("bench burst", bench_ret0<5>));
        gi_form1_slot(f1::g_00506270, dispatch_register_host("bench corners", bench_ret0<6>));
        gi_form1_slot(f1::g_00535B70, dispatch_register_host("bench band", bench_ret0<15>));
        gi_form1_slot(f1::g_004E9DF0, dispatch_register_host("bench sin", bench_ret0<3>));
        gi_form1_slot(f1::g_004E9D50, dispatch_register_host("bench cos", bench_ret0<3>));
        gi_form1_slot(f1::g_004C5EE0, dispatch_register_host("bench obstacle", bench_ret0<7>));
        gi_form1_slot(f1::g_004B5520, dispatch_register_host("bench anim", bench_ret0<4>));
        uint32_t sn = kit_alloc(360 * 4), cs = kit_alloc(360 * 4);
        for (int a = 0; a < 360; a++) {
            gm_wrf(sn + 4u * (uint32_t)a, (float)std::sin(a * 3.14159265358979 / 180.0));
            gm_wrf(cs + 4u * (uint32_t)a, (float)std::cos(a * 3.14159265358979 / 180.0));
        }
        gm_wr32(me + me::SinTable, sn);
        gm_wr32(me + me::CosTable, cs);
        gi_fixed_array(me + me::SndObjectSeries, 4, {{7, 0}});
        for (uint32_t a : {0x401850u, 0x401854u, 0x401868u, 0x401848u, 0x40188Cu}) gi_lit_r4(a, 10.0f);
        for (uint32_t a : {0x4016C8u, 0x401870u, 0x401860u, 0x401858u}) gi_lit_r8(a, 2.0);
        sprite_sets({{1}, {2}, {3}});
        std::vector<obk::part> ps(4);
        for (int j = 0; j < 4; j++) ps[(size_t)j].ox = 16.0f * (float)j;
        o = put(0, 200, 100, 64, 16, ps);
        gm_wr16(o + rec::ObjectRecord::Dying, GK_TRUE);
        gm_wr32(o + rec::ObjectRecord::DeathMode, (uint32_t)mode);
        gm_wr32(o + rec::ObjectRecord::FragmentSet, 3);
    }
    void frame(int32_t t) {
        gm_wr32(o + rec::ObjectRecord::StateTimer, (uint32_t)t);
        kit_call_v(obk::UPDATE, {me});
    }
};

void BM_FinalDestructionRings(benchmark::State& st) {
    dying f;
    f.up_dying(4);
    for (auto _ : st) f.frame(120);
    if (gm_rd16(f.o + rec::ObjectRecord::InUse) == 0) st.SkipWithError("the object was released");
}
BENCHMARK(BM_FinalDestructionRings)->Unit(benchmark::kMicrosecond);

// The other sequences on a frame in their middle: frozen, split in two,
// delayed explosion, fragment burst, area blast, implosion, part by part.
void BM_DeathSequenceFrame(benchmark::State& st) {
    const int32_t mode = (int32_t)st.range(0), t = (int32_t)st.range(1);
    dying f;
    f.up_dying(mode);
    f.frame(0);   // the first frame sets the sequence up
    for (auto _ : st) f.frame(t);
    if (gm_rd16(f.o + rec::ObjectRecord::InUse) == 0) st.SkipWithError("the object was released");
}
BENCHMARK(BM_DeathSequenceFrame)
    ->Args({0, 5})->Args({1, 5})->Args({2, 5})->Args({3, 5})->Args({5, 5})->Args({6, 25})->Args({7, 5})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
