// The keyframed effects against their frame budget: the seven per-layer
// updates of one frame over a full pool of 301 running two-path effects
// (one quad path rotated, scaled and animated, one blitted path), with media
// and animation procedures that do nothing. Budget: 0.5 ms for all seven.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace {

// Times one frame's worth of effect updates on emulated guest memory. The setup builds the Form1
// object, sprite tables and a single effect definition with two keyframed paths, then creates
// effects through the game's own FX_NEW until the pool is full. The timed loop calls only
// FX_UPDATE, once per layer. Media and animation slots lead to host stubs that return 0 at once,
// so their work stays out of the figure. The pool's highest used index, checked before and after
// the loop, shows that the load stayed whole.
enum : uint32_t { FX_NEW = 0x004A88E0u, FX_UPDATE = 0x004A8BB0u };

// The number in each stub is the count of argument words it takes off the guest stack, Me
// included. It must match what the caller pushes for that slot, or the stack pointer drifts.
void noop9(guest_cpu* cpu) { RET(9, 0); }
void noop7(guest_cpu* cpu) { RET(7, 0); }
void noop6(guest_cpu* cpu) { RET(6, 0); }
void noop5(guest_cpu* cpu) { RET(5, 0); }
void noop4(guest_cpu* cpu) { RET(4, 0); }
void noop3(guest_cpu* cpu) { RET(3, 0); }

// Restarts from the top of the guest stack on each call, so nothing accumulates over many
// iterations. For the same reason it must not be used from inside a running guest procedure.
void call(uint32_t target, std::initializer_list<uint32_t> args) {
    g_cpu.esp = GM_STACK_TOP;
    gk_call(&g_cpu, target, args);
}

// Keyframes -1, 0, 50 and 100 of a looping path of 100 ticks.
void keyframes(uint32_t path, int32_t frame, int32_t angle, float scale) {
    uint32_t ka = gi_dyn_array(path, 100, {{4, 0}});
    uint32_t base = gm_rd32(ka + 12);
    const int32_t times[4] = {-1, 0, 50, 100};
    for (uint32_t m = 0; m < 4; m++) {
        // Records are 100 bytes, matching the element size given to the array above. For m = 2 the
        // record lies at base + 200, with time 50 and 104.0 at +0x04.
        uint32_t k = base + 100u * m;
        gm_wr32(k + 0x00, (uint32_t)times[m]);
        gm_wrf(k + 0x04, 100.0f + 2.0f * (float)m);
        gm_wrf(k + 0x08, 200.0f);
        for (uint32_t c = 0x0C; c <= 0x18; c += 4) gm_wrf(k + c, 1.0f);
        gm_wr32(k + 0x1C, (uint32_t)angle);
        gm_wr32(k + 0x20, (uint32_t)frame);
        gm_wr16(k + 0x24, 0xFFFF);
        gm_wrf(k + 0x28, scale);
        gm_wrf(k + 0x2C, scale);
        gm_wr32(k + 0x30, 1);
        gm_wrf(k + 0x38, 0.04f);
        gm_wrf(k + 0x58, 0.5f);
    }
    gm_wr32(path + 4, 2);
}

uint32_t setup() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaAryLock", "__vbaAryUnlock", "__vbaRedim", "__vbaErase", "#592",
                          "__vbaVarVargNofree", "__vbaR4Var"})
        gi_import(n);
    uint32_t me = gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    gm_wr32(me + me::StaticBlock, kit_alloc(0x600));
    gi_form1_slot(f1::g_005065F0, dispatch_register_host("bench rotated", noop9));
    gi_form1_slot(f1::g_005064E0, dispatch_register_host("bench colour", noop6));
    gi_form1_slot(f1::g_00506270, dispatch_register_host("bench corners", noop6));
    gi_form1_slot(f1::g_005072D0, dispatch_register_host("bench draw", noop3));
    gi_form1_slot(f1::g_004D1190, dispatch_register_host("bench blit", noop5));
    gi_form1_slot(f1::g_004D13C0, dispatch_register_host("bench stretch", noop7));
    gi_form1_slot(f1::g_004B5520, dispatch_register_host("bench animation", noop4));
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r4(0x4016D0, 1.0f);
    gi_lit_r8(0x4016C8, 2.0);
    gi_lit_r8(0x4016B0, 800.0);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    gm_wr32(me + me::StageBackgroundKind, 1);

    uint32_t defs = gi_dyn_array(gd::SpriteDefs, 184, {{4, 0}});
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t e = gm_rd32(defs + 12) + 184u * i;
        gm_wr32(e + 0x14, 16);
        gm_wr32(e + 0x18, 8);
    }
    uint32_t sets = gi_dyn_array(gd::SpriteSets, 24, {{2, 0}});
    for (uint32_t k = 0; k < 2; k++) {
        uint32_t s = gm_rd32(sets + 12) + 24u * k;
        gm_wr16(s + 4, k == 0 ? 0xFFFF : 0);
        uint32_t e = gi_dyn_array(s + 8, 16, {{2, 0}});
        // Set 0 refers to sprite definitions 0 and 1, set 1 to 2 and 3, which uses exactly the
        // four definitions made above.
        for (uint32_t i = 0; i < 2; i++) gm_wr32(gm_rd32(e + 12) + 16u * i + 4, 2 * k + i);
    }
    gi_fixed_array(gd::SlotPoolSettings, 20, {{7, 0}});
    gi_fixed_array(gd::EffectPool, 28, {{301, 0}});
    // As a signed value this is -1, an empty pool; 301 creations then bring it to 300.
    gm_wr32(gd::EffectHighestUsed, 0xFFFFFFFFu);

    uint32_t ed = gi_dyn_array(gd::EffectDefs, 32, {{1, 0}});
    uint32_t d = gm_rd32(ed + 12);
    gm_wr32(gd::EffectDefCount, 0);
    gm_wr16(d + 0x14, 0xFFFF);
    gm_wr32(d + 0x18, 99);
    gm_wr32(d + 0x0C, 1);
    uint32_t pa = gm_rd32(gi_dyn_array(d + 0x08, 12, {{2, 0}}) + 12);
    keyframes(pa, -1, 30, 1.5f);
    keyframes(pa + 12, 0, 0, 1.0f);
    gm_wr32(pa + 12 + 8, 1);

    uint32_t layer = kit_var(0), def = kit_var(0), posy = kit_var(0), missing = gi_var_missing();
    for (uint32_t i = 0; i <= 300; i++) {
        // The layer is passed through a guest cell, rewritten before each creation. With 301
        // effects over 7 layers, each layer gets 43.
        gm_wr32(layer, i % 7);
        call(FX_NEW, {me, layer, def, posy, missing});
    }
    return me;
}

void BM_SevenEffectLayersOverAFullPool(benchmark::State& st) {
    uint32_t me = setup();
    if (gm_rdi32(gd::EffectHighestUsed) != 300) st.SkipWithError("the pool is not full");
    static const uint32_t order[7] = {0, 1, 2, 5, 4, 3, 6};
    uint32_t cells[7];
    // The argument cells are made before the loop, so their allocation is not timed.
    for (int i = 0; i < 7; i++) cells[i] = kit_var(order[i]);
    for (auto _ : st)
        for (uint32_t c : cells) call(FX_UPDATE, {me, c});
    // An effect that ended early would leave less work per frame and make the time look too good.
    if (gm_rdi32(gd::EffectHighestUsed) != 300) st.SkipWithError("effects ended during the run");
    // Shown beside the measured time for comparison only; exceeding it does not fail the run.
    st.counters["budget_ms"] = 0.5;
}
BENCHMARK(BM_SevenEffectLayersOverAFullPool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
