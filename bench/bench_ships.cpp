// One frame of the ship procedures for two living ships with every path
// taken: the update (two history shifts per ship with the real record copy,
// collision scans, the exhaust flame), the drawing (trail, glows, beam glow,
// overlay, flash, smoke) and the life-and-death pass (invulnerability for one
// ship, the contact scan and the ram loop for the other). The callees of the
// other subsystems are no-op methods.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace {
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
typedef rec::BeamStateRecord BS;

template <int W>
void noop(guest_cpu* cpu) { RET(W, 0); }
void area_hit(guest_cpu* cpu) {  // nothing met: the whole strength left
    gm_wr32(ARG(12), 15);
    RET(13, 0);
}

uint32_t g_me = 0;

void setup() {
    gi_machine();
    gi_imports_std();
    gi_import("__vbaRecAssign");
    gi_import("#593");
    gi_checks_off();  // the program's path
    for (uint32_t a : {0x401400u, 0x4016D0u, 0x401718u, 0x40171Cu, 0x401738u, 0x401750u, 0x401754u, 0x401768u,
                       0x4017F8u, 0x401848u, 0x401850u, 0x401868u, 0x4023C8u, 0x4024A8u, 0x4024B4u, 0x4024B8u,
                       0x40250Cu, 0x402524u, 0x402614u, 0x40268Cu, 0x4026C0u, 0x403788u, 0x40378Cu, 0x403790u,
                       0x4037B4u, 0x4037B8u})
        gi_lit_r4(a, a == 0x401400u ? 0.0f : 2.0f);
    gi_lit_r4(0x4037B0u, 165.0f);
    gi_lit_r8(0x4016B0u, 800.0);
    gi_lit_r8(0x402540u, 550.0);
    for (uint32_t a : {0x402360u, 0x403798u, 0x403778u, 0x4023A0u, 0x401860u, 0x4013F0u, 0x401390u, 0x401398u})
        gi_lit_r8(a, a == 0x402360u ? 0.0 : 0.5);
    gmem_move(lit::PlayerDescriptor, kit_rec(112).str(0x68).build(), 64, "bench");

    uint32_t me = g_me = gi_form1();
    gi_fixed_array(me + me::Players, PR::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PlayerWeapons, PW::SIZE, {{2, 0}});
    gi_fixed_array(me + me::ShipHistory, PR::SIZE, {{22, 0}});
    gi_fixed_array(me + me::BeamStates, BS::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PyrocoreParticles, rec::PyrocoreParticleRecord::SIZE, {{4, 0}});
    uint32_t stb = kit_alloc(0x628);
    gm_wr32(me + me::StaticBlock, stb);
    gi_fixed_array(stb + st::TiltTimer, 4, {{2, 0}});
    gi_fixed_array(stb + st::KeyFrameCount, 4, {{2, 0}});
    gi_fixed_array(stb + st::Gliding, 2, {{2, 0}});
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{40, 0}});
    gi_fixed_array(gd::SlotPoolSettings, rec::SlotPoolSettingRecord::SIZE, {{7, 0}});
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr16(me + me::ShipFlag502, GK_TRUE);
    gm_wr16(me + me::ShipFlagB78, GK_TRUE);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    for (int p = 0; p < 2; p++) {
        uint32_t s = gm_rd32(me + me::Players) + PR::SIZE * p, w = gm_rd32(me + me::PlayerWeapons) + PW::SIZE * p;
        gi_str(s + PR::PlayerName, p ? "Bo" : "Ann");
        gm_wrf(s + PR::ShipX, 100.0f + 300.0f * p);
        gm_wrf(s + PR::ShipY, 200.0f);
        gm_wrf(s + PR::ShipSpeed, 3.0f);
        gm_wrf(s + PR::MaxShield, 100.0f);
        gm_wr32(s + PR::TiltFrame, 2);
        gm_wr32(w + PW::HitBoxTop, 10);
        gm_wr32(w + PW::HitBoxRight, 60);
        gm_wr32(w + PW::HitBoxBottom, 50);
        for (int i = 0; i < 25; i++) gm_wr32(w + PW::ShipSprites + 4u * i, 10u + i);
        gm_wr16(gm_rd32(me + me::BeamStates) + BS::SIZE * p + BS::BeamFiring, GK_TRUE);
    }

    // The callees: no-op methods removing their arguments.
    struct slot { uint32_t off; guest_fn fn; };
    const slot slots[] = {
        {f1::g_00550560, noop<3>}, {f1::g_00550410, noop<3>}, {f1::g_005504B0, noop<3>}, {f1::g_00550610, noop<3>},
        {f1::g_004C5EE0, noop<7>}, {f1::g_004C3E10, area_hit}, {f1::g_004EA7E0, noop<13>}, {f1::g_004EA920, noop<11>},
        {f1::g_004EDAE0, noop<8>}, {f1::g_004EA360, noop<7>},   {f1::g_00529870, noop<4>},  {f1::g_004EEAA0, noop<7>},
        {f1::g_004EEF50, noop<2>}, {f1::g_005064E0, noop<6>},   {f1::g_00506270, noop<6>},  {f1::g_005072D0, noop<3>},
        {f1::g_005065F0, noop<9>}, {f1::g_005353A0, noop<13>},  {f1::g_004D13C0, noop<7>},  {f1::g_004A6F10, noop<2>},
    };
    uint32_t addr = 0x5F0000u;
    for (const slot& s : slots) {
        dispatch_register_guest(addr, s.fn);
        gi_form1_slot(s.off, addr);
        addr += 0x10u;
    }
}

void call(uint32_t target) {
    g_cpu.esp -= 8;
    gm_wr32(g_cpu.esp + 4, g_me);
    gm_wr32(g_cpu.esp, GM_FAKE_RET);
    dispatch_call(&g_cpu, target);
}

void BM_ShipsFrame(benchmark::State& state) {
    setup();
    const uint32_t me = g_me;
    const uint32_t p0 = gm_rd32(me + me::Players), p1 = p0 + PR::SIZE;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        // The state every frame starts from: ship 0 invulnerable and blinking,
        // ship 1 damaged (flash and smoke) and open to the contact tests.
        gm_wr32(p0 + PR::InvulnerableFrames, 9);
        gm_wrf(p0 + PR::Shield, 30.0f);
        gm_wr32(p1 + PR::InvulnerableFrames, 0);
        gm_wrf(p1 + PR::Shield, 20.0f);
        gm_wrf(gm_rd32(me + me::ShipHistory) + PR::SIZE + PR::Shield, 40.0f);
        call(0x00507DB0u);
        call(0x00509110u);
        call(0x0050B710u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    state.counters["us_per_frame"] = benchmark::Counter((double)state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShipsFrame);

}  // namespace

BENCHMARK_MAIN();
