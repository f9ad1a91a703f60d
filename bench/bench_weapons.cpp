// The player-shot update's cost against its frame budget: one update of a
// pool of 1001 active main-gun bullets (budget 0.5 ms), with the procedures
// of the other subsystems it calls doing nothing.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace {

enum : uint32_t { UPDATE = 0x004D37C0u };

void noop3(guest_cpu* cpu) { RET(3, 0); }
void noop4(guest_cpu* cpu) { RET(4, 0); }
void noop5(guest_cpu* cpu) { RET(5, 0); }
void noop6(guest_cpu* cpu) { RET(6, 0); }
void noop7(guest_cpu* cpu) { RET(7, 0); }
void noop8(guest_cpu* cpu) { RET(8, 0); }
void noop9(guest_cpu* cpu) { RET(9, 0); }
void noop13(guest_cpu* cpu) { RET(13, 0); }
// The area hit: no object there, the full strength is left.
void no_hit(guest_cpu* cpu) {
    gm_wr32(ARG(12), ARG(5));
    RET(13, 0);
}
void rnd(guest_cpu* cpu) {
    fpu_push(cpu, 0.5);
    RET(1, 0);
}

uint32_t g_pool = 0;

uint32_t setup() {
    gi_machine();
    gi_imports_std();
    gi_import("__vbaAryLock");
    gi_import("__vbaAryUnlock");
    gi_import_fn("rtcRandomNext", rnd, lit::RndSlot);
    uint32_t me = gi_form1();
    g_gk_esp_check = nullptr;  // the program's path: the tests' argument-count check off
    gm_wr32(me + me::StaticBlock, kit_alloc(0x400));
    uint32_t shots = gi_fixed_array(me + me::PlayerShots, 52, {{2, 0}, {1001, 0}});
    uint32_t ff = gi_fixed_array(me + me::ShotFirstFree, 4, {{2, 0}});
    uint32_t hu = gi_fixed_array(me + me::ShotHighestUsed, 4, {{2, 0}});
    gm_wr32(ff, 1001);
    gm_wr32(hu, 1000);
    gi_dyn_array(gd::SpriteDefs, 184, {{8, 0}});
    uint32_t quads = gi_fixed_array(me + me::ShotQuadsA, 4, {{4, 0}});
    for (int i = 0; i < 4; i++) gm_wr32(quads + 4u * i, (uint32_t)i);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r4(0x4016D0, 1.0f);
    gi_lit_r8(0x4016B0, 800.0);
    gi_lit_r8(0x402540, 600.0);
    gi_lit_r8(0x401860, 0.25);
    gi_lit_jump(0x4DD0D0, {0x4D3FCAu, 0x4D4083u, 0x4D413Cu, 0x4D41F5u});
    gi_lit_jump(0x4DD0E0, {0x4D447Cu, 0x4D452Du, 0x4D45D7u, 0x4D4688u});
    gi_form1_slot(f1::g_004EA7E0, dispatch_register_host("bench particle", noop13));
    gi_form1_slot(f1::g_004EDAE0, dispatch_register_host("bench spray", noop8));
    gi_form1_slot(f1::g_004C3E10, dispatch_register_host("bench hit", no_hit));
    gi_form1_slot(f1::g_004C5EE0, dispatch_register_host("bench overlap", noop7));
    gi_form1_slot(f1::g_004A7070, dispatch_register_host("bench angle", noop4));
    gi_form1_slot(f1::g_004D1190, dispatch_register_host("bench sprite", noop5));
    gi_form1_slot(f1::g_005065F0, dispatch_register_host("bench rotated", noop9));
    gi_form1_slot(f1::g_00506270, dispatch_register_host("bench corners", noop6));
    gi_form1_slot(f1::g_005064E0, dispatch_register_host("bench colour", noop6));
    gi_form1_slot(f1::g_005072D0, dispatch_register_host("bench draw", noop3));
    // 1001 bullets of the four kinds in pool 0, flying slowly right with a trail.
    for (uint32_t n = 0; n <= 1000; n++) {
        uint32_t r = shots + 52u * (2u * n);
        gm_wr32(r + 0x00, (uint32_t)((int32_t)(n % 4) - 2));
        gm_wrf(r + 0x04, 2.0f);
        gm_wrf(r + 0x08, 40.0f);
        gm_wrf(r + 0x0C, 0.0f);
        gm_wrf(r + 0x10, 0.0f);
        gm_wrf(r + 0x14, (float)(n % 700));
        gm_wrf(r + 0x18, (float)(n % 500));
        gm_wr16(r + 0x1C, 0xFFFF);
    }
    g_pool = kit_var(0);
    return me;
}

void BM_ShotUpdateOf1001SimpleShots(benchmark::State& st) {
    uint32_t me = setup();
    for (auto _ : st) {
        g_cpu.esp = GM_STACK_TOP;
        gk_call(&g_cpu, UPDATE, {me, g_pool});
    }
}
BENCHMARK(BM_ShotUpdateOf1001SimpleShots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
