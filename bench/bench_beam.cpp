// Frames of the charge beam with the callees of the other subsystems as
// no-op methods (the run-time's power, Int and Rnd are real):
// - two players charging beam kind 1 with a ring step of 1 (361 segments
//   each): player 0 at full charge, player 1 just below it (bolts, motes and
//   curtain as well);
// - two ships charging beam kind 0: the chain ship's lens grabbed from a real
//   back buffer into a real 64 x 64 lens surface, and the Pyrocore ship's glow;
// - one flying level-3 Pyrocore beam: 2 bolts, 4 ribbons, 20 hit passes;
// - two flying kind-0 beams: the chain ship's lens and strip grabbed from a
//   real back buffer into two real 64 x 64 surfaces, and the Force ship's
//   cloud, launch particles and 4 ribbons; 20 hit passes each.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "kit/dx7_kit.h"
#include "dx7/dx7.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace {
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
typedef rec::BeamStateRecord BS;

template <int W>
void noop(guest_cpu* cpu) { RET(W, 0); }
void beam_held(guest_cpu* cpu) {  // BEAM: held
    gm_wr16(ARG(2), GK_TRUE);
    RET(3, 0);
}

uint32_t g_me = 0;
uint64_t g_segments = 0;
void segment(guest_cpu* cpu) {  // the rotated quad: counted, so the frame is seen to hold 722
    g_segments++;
    RET(9, 0);
}

void setup() {
    gi_machine();
    gi_imports_std();
    gi_import("#593");
    gi_import("__vbaPowerR8");
    gi_import("__vbaFPInt");
    gi_checks_off();  // the program's path
    const struct { uint32_t a; float v; } singles[] = {
        {0x401400u, 0.0f},   {0x4037B0u, 165.0f}, {0x402378u, 50.0f},  {0x403988u, 8000.0f}, {0x4024A8u, 24.0f},
        {0x4018A0u, 359.0f}, {0x403920u, 166.0f}, {0x401750u, 5.0f},   {0x4016D0u, 1.0f},    {0x403910u, 170.0f},
        {0x403914u, 0.9f},   {0x40390Cu, 200.0f}, {0x403908u, 100.0f}, {0x4023C8u, 100.0f},
    };
    for (const auto& s : singles) gi_lit_r4(s.a, s.v);
    const struct { uint32_t a; double v; } doubles[] = {
        {0x402380u, 0.1}, {0x4013F8u, 1.5}, {0x401898u, 2.0}, {0x403918u, 400.0}, {0x4016B0u, 800.0},
        {0x402540u, 550.0}, {0x401870u, 10.0},
    };
    for (const auto& d : doubles) gi_lit_r8(d.a, d.v);

    uint32_t me = g_me = gi_form1();
    gi_fixed_array(me + me::Players, PR::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PlayerWeapons, PW::SIZE, {{2, 0}});
    gi_fixed_array(me + me::BeamStates, BS::SIZE, {{2, 0}});
    gi_fixed_array(me + me::BeamAux, rec::BeamMoteRecord::SIZE, {{11, 0}});
    gi_fixed_array(me + me::SndBeamB, 4, {{2, 0}});
    gi_fixed_array(me + me::SndBeamC, 4, {{2, 0}});
    gi_fixed_array(me + me::ScoreMultiplier, 4, {{2, 0}});
    gi_fixed_array(me + me::ChainCounter, 4, {{2, 0}});
    gi_fixed_array(me + me::ChainBonus, 4, {{2, 0}});
    uint32_t stb = kit_alloc(0x628);
    gm_wr32(me + me::StaticBlock, stb);
    gi_fixed_array(stb + st::ForceModeLatch, 2, {{2, 0}});
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{40, 0}});
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr32(me + me::QuadFullScreen, 3);
    gm_wr32(me + me::QuadStageLayer, 6);
    gm_wr32(me + me::QuadChargeRing, 9);
    for (int p = 0; p < 2; p++) {
        uint32_t s = gm_rd32(me + me::Players) + PR::SIZE * p, w = gm_rd32(me + me::PlayerWeapons) + PW::SIZE * p;
        uint32_t b = gm_rd32(me + me::BeamStates) + BS::SIZE * p;
        gm_wrf(s + PR::ShipX, 100.0f + 300.0f * p);
        gm_wrf(s + PR::ShipY, 200.0f);
        gm_wrf(s + PR::ShipSpeed, 3.0f);
        gm_wr32(w + PW::HitBoxTop, 10);
        gm_wr32(w + PW::HitBoxRight, 60);
        gm_wr32(w + PW::HitBoxBottom, 50);
        gm_wr32(b + BS::RequestedKind, 1);
        gm_wr16(b + BS::BeamKind, 1);
    }

    struct slot { uint32_t off; guest_fn fn; };
    const slot slots[] = {
        {f1::g_0054FFB0, noop<3>},  {f1::g_00550280, noop<3>},  {f1::g_0054FEF0, beam_held},
        {f1::g_004EEAA0, noop<7>},  {f1::g_004EEF50, noop<2>},  {f1::g_00529870, noop<4>},
        {f1::g_00536030, noop<4>},  {f1::g_00536110, noop<12>}, {f1::g_004EA7E0, noop<13>},
        {f1::g_005064E0, noop<6>},  {f1::g_00506270, noop<6>},  {f1::g_005072D0, noop<3>},
        {f1::g_005065F0, segment},  {f1::g_005353A0, noop<13>}, {f1::g_004D13C0, noop<7>},
        {f1::g_004A6FA0, noop<4>},  {f1::g_004E9DF0, noop<3>},  {f1::g_004E9D50, noop<3>},
    };
    uint32_t addr = 0x5F0000u;
    for (const slot& s : slots) {
        dispatch_register_guest(addr, s.fn);
        gi_form1_slot(s.off, addr);
        addr += 0x10u;
    }
}

void BM_BeamFrame(benchmark::State& state) {
    setup();
    g_segments = 0;
    const uint32_t me = g_me;
    const uint32_t b0 = gm_rd32(me + me::BeamStates), b1 = b0 + BS::SIZE;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        // Player 0 stays full; player 1 steps to 164.8 (ring step Round(166 - 164.8) = 1).
        gm_wrf(b0 + BS::Charge, 165.0f);
        gm_wrf(b1 + BS::Charge, 164.7f);
        g_cpu.esp -= 8;
        gm_wr32(g_cpu.esp + 4, me);
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        dispatch_call(&g_cpu, 0x00513940u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    state.counters["segments_per_frame"] = state.iterations() ? (double)g_segments / (double)state.iterations() : 0.0;
    g_segments = 0;
    state.counters["us_per_frame"] = benchmark::Counter((double)state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BeamFrame);

// The area hit: each call takes 100 off the strength until the frame's 20th
// pass, which hits nothing.
int g_passes = 0;
void area_hit(guest_cpu* cpu) {
    const int32_t strength = (int32_t)ARG(5);
    gm_wr32(ARG(12), (uint32_t)(++g_passes % 20 == 0 ? strength : strength - 100));
    RET(13, 0);
}

// The slots the kind-0 sections call beyond those of the kind-1 frame.
void setup_kind0() {
    const struct { uint32_t a; float v; } singles[] = {
        {0x403960u, 0.25f}, {0x403950u, 70.0f},  {0x401848u, 32.0f}, {0x40394Cu, 27.0f}, {0x40171Cu, 12.0f},
        {0x4023ACu, 120.0f}, {0x403940u, 50.0f}, {0x402388u, 90.0f}, {0x401414u, 180.0f}, {0x403930u, 270.0f},
        {0x40378Cu, 8.0f},  {0x402528u, 14.0f},  {0x402524u, 20.0f}, {0x401868u, 16.0f}, {0x401754u, 48.0f},
        {0x401738u, 2.0f},  {0x403964u, 2.0f},   {0x402688u, 50.0f},
    };
    for (const auto& s : singles) gi_lit_r4(s.a, s.v);
    const struct { uint32_t a; double v; } doubles[] = {
        {0x401390u, 4.0}, {0x403848u, 2.0}, {0x403958u, 100.0}, {0x402790u, 1.0},  {0x401858u, 0.25},
        {0x4026A0u, 6.0}, {0x403938u, 3.0}, {0x4016C8u, 1.9},   {0x401398u, 0.5},  {0x4023A0u, 0.5},
        {0x403970u, 1.5}, {0x4013F0u, 0.5},
    };
    for (const auto& d : doubles) gi_lit_r8(d.a, d.v);
    struct slot { uint32_t off; guest_fn fn; };
    const slot slots[] = {
        {f1::g_0050F670, noop<4>}, {f1::g_005060E0, noop<4>}, {f1::g_005063A0, noop<6>},
        {f1::g_00506EA0, noop<1>}, {f1::g_005071C0, noop<1>}, {f1::g_004C5EE0, noop<7>},
        {f1::g_004C3E10, area_hit},
    };
    uint32_t addr = 0x5F1000u;
    for (const slot& s : slots) {
        dispatch_register_guest(addr, s.fn);
        gi_form1_slot(s.off, addr);
        addr += 0x10u;
    }
    uint32_t me = g_me;
    gm_wr32(me + me::QuadBeamTail, 7);
    gm_wr32(me + me::QuadChargeBar, 12);
    gm_wr32(me + me::QuadLens, 14);
    gm_wr32(me + me::QuadLensMask, 15);
    for (int p = 0; p < 2; p++) {
        uint32_t b = gm_rd32(me + me::BeamStates) + BS::SIZE * p;
        gm_wr32(b + BS::RequestedKind, 0);
        gm_wr16(b + BS::BeamKind, 0);
    }
}

// The real surfaces the lens grabs work on: an 800 x 600 back buffer of one
// colour, the 64 x 64 lens (sprite 14), its colour-keyed mask (15) and, for
// the flying chain beam, the strip overlay (16). Returns the lens surface.
uint32_t lens_surfaces(uint32_t me, bool overlay) {
    dx7_reset_for_tests();
    uint32_t dx = dx7_create(), res = dx_result();
    dx_call(dx, 0x10, {0, res});
    const uint32_t dd = gm_rd32(res);
    const uint32_t back = dx_create(dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN});
    const uint32_t lens = dx_create(dd, {.w = 64, .h = 64, .caps = DDSCAPS_OFFSCREENPLAIN});
    dx_surf_req mq;
    mq.w = 64;
    mq.h = 64;
    mq.caps = DDSCAPS_OFFSCREENPLAIN;
    mq.key = 1;
    const uint32_t mask = dx_create(dd, mq);
    dx_fill_all(back, 0x00406080u);
    gm_wr32(me + me::BackBuffer, back);
    const uint32_t defs = gk_dyn(gd::SpriteDefs);
    struct { int i; uint32_t surface; } sprites[3] = {{14, lens}, {15, mask}, {16, 0}};
    if (overlay) {
        sprites[2].surface = dx_create(dd, {.w = 64, .h = 64, .caps = DDSCAPS_OFFSCREENPLAIN});
        gm_wr32(me + me::QuadOverlay, 16);
    }
    for (const auto& sp : sprites) {
        if (!sp.surface) continue;
        const uint32_t d = gk_elem(defs, sp.i);
        gm_wr32(d + rec::SpriteDefRecord::Surface, sp.surface);
        gm_wr16(d + rec::SpriteDefRecord::TexWidth, 64);
        gm_wr16(d + rec::SpriteDefRecord::TexHeight, 64);
        gm_wr32(d + rec::SpriteDefRecord::SrcRect + 8, 64);
        gm_wr32(d + rec::SpriteDefRecord::SrcRect + 12, 64);
    }
    return lens;
}

void BM_ChargingGlows(benchmark::State& state) {
    setup();
    setup_kind0();
    const uint32_t me = g_me;
    const uint32_t lens = lens_surfaces(me, false);
    const uint32_t w0 = gm_rd32(me + me::PlayerWeapons);
    gm_wr32(w0 + PW::ShipKind, 2);                // player 0: the chain ship
    gm_wr32(w0 + PW::SIZE + PW::ShipKind, 0);     // player 1: the Pyrocore ship
    const uint32_t b0 = gm_rd32(me + me::BeamStates), b1 = b0 + BS::SIZE;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        gm_wrf(b0 + BS::Charge, 82.5f);  // grab square about 37 px, drawn over the whole lens
        gm_wrf(b1 + BS::Charge, 130.0f);
        g_cpu.esp -= 8;
        gm_wr32(g_cpu.esp + 4, me);
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        dispatch_call(&g_cpu, 0x00513940u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    // 1 when the lens holds the grabbed picture (the back buffer's colour).
    state.counters["lens_grabbed"] = (dx_px(lens, 32, 32) & 0xFFFFFFu) == 0x406080u;
    state.counters["us_per_frame"] = benchmark::Counter((double)state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChargingGlows);

void BM_PyrocoreFlight(benchmark::State& state) {
    setup();
    setup_kind0();
    const uint32_t me = g_me;
    gm_wr32(gd::LastPlayerIndex, 0);
    const uint32_t s0 = gm_rd32(me + me::Players), w0 = gm_rd32(me + me::PlayerWeapons);
    gm_wr32(w0 + PW::ShipKind, 0);
    gm_wr32(s0 + PR::WeaponLevel, 3);
    const uint32_t b0 = gm_rd32(me + me::BeamStates);
    gm_wrf(b0 + BS::ChargeAtRelease, 165.0f);  // 2 bolts and the ribbons
    g_passes = 0;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        gm_wr16(b0 + BS::InFlight, GK_TRUE);
        gm_wrf(b0 + BS::HeadX, 400.0f);
        gm_wrf(b0 + BS::HeadY, 230.0f);
        gm_wrf(b0 + BS::OriginX, 150.0f);
        gm_wrf(b0 + BS::OriginY, 230.0f);
        gm_wrf(b0 + BS::Size, 20.0f);
        gm_wr32(b0 + BS::Strength, 30000);
        g_cpu.esp -= 8;
        gm_wr32(g_cpu.esp + 4, me);
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        dispatch_call(&g_cpu, 0x00513940u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    state.counters["passes_per_frame"] = state.iterations() ? (double)g_passes / (double)state.iterations() : 0.0;
    g_passes = 0;
    state.counters["us_per_frame"] = benchmark::Counter((double)state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PyrocoreFlight);

void BM_ChainAndForceFlight(benchmark::State& state) {
    setup();
    setup_kind0();
    const struct { uint32_t a; float v; } singles[] = {
        {0x401748u, 4.0f}, {0x4013C0u, 11.0f}, {0x401410u, 9.0f}, {0x403968u, 2100.0f}, {0x4024B8u, 0.75f},
    };
    for (const auto& s : singles) gi_lit_r4(s.a, s.v);
    dispatch_register_guest(0x5F2000u, noop<11>);
    gi_form1_slot(f1::g_004EA920, 0x5F2000u);  // the particle cloud
    const uint32_t me = g_me;
    const uint32_t lens = lens_surfaces(me, true);
    const uint32_t overlay = gm_rd32(gk_elem(gk_dyn(gd::SpriteDefs), 16) + rec::SpriteDefRecord::Surface);
    const uint32_t s0 = gm_rd32(me + me::Players), w0 = gm_rd32(me + me::PlayerWeapons);
    const uint32_t b0 = gm_rd32(me + me::BeamStates);
    for (int p = 0; p < 2; p++) {
        gm_wr32(w0 + PW::SIZE * p + PW::ShipKind, p == 0 ? 2u : 1u);  // player 0: the chain ship; 1: the Force ship
        gm_wr32(s0 + PR::SIZE * p + PR::WeaponLevel, 3);
        gm_wrf(b0 + BS::SIZE * p + BS::ChargeAtRelease, 165.0f);  // ribbons and the full-charge particle
    }
    g_passes = 0;
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        for (int p = 0; p < 2; p++) {
            const uint32_t b = b0 + BS::SIZE * p;
            gm_wr16(b + BS::InFlight, GK_TRUE);
            gm_wr32(b + BS::EndTimer, 0);  // the chain ship's beam is struck by its passes
            gm_wrf(b + BS::HeadX, 400.0f);
            gm_wrf(b + BS::HeadY, 130.0f + 250.0f * p);
            gm_wrf(b + BS::OriginX, 150.0f);
            gm_wrf(b + BS::Size, 20.0f);
            gm_wr32(b + BS::Strength, 30000);
        }
        g_cpu.esp -= 8;
        gm_wr32(g_cpu.esp + 4, me);
        gm_wr32(g_cpu.esp, GM_FAKE_RET);
        dispatch_call(&g_cpu, 0x00513940u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    state.counters["passes_per_frame"] = state.iterations() ? (double)g_passes / (double)state.iterations() : 0.0;
    g_passes = 0;
    // 1 when both surfaces hold the grabbed picture (the back buffer's colour).
    state.counters["grabbed"] =
        (dx_px(lens, 32, 32) & 0xFFFFFFu) == 0x406080u && (dx_px(overlay, 32, 32) & 0xFFFFFFu) == 0x406080u;
    state.counters["us_per_frame"] = benchmark::Counter((double)state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChainAndForceFlight);

}  // namespace

BENCHMARK_MAIN();
