// One frame of the stage timeline (seven tracks, an event due on each), of
// the stage background of the blobs kind (101 streaks, 10 blobs on the tick
// count) and of the status display (two players, a running chain, a message
// part with its portrait); and the catch-up of a 10 000-event track whose tiny scroll speed
// reaches back 10^8 frames. The callees of the other subsystems are no-op
// methods.
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/variant.h"

namespace {
typedef rec::SlotPoolSettingRecord TR;
typedef rec::SlotPoolEntry EV;

// W is the number of argument words the replaced procedure takes. It has to match what the caller
// pushes: RET removes that many, and a wrong count would leave the guest stack shifted for the
// rest of the frame.
template <int W>
void noop(guest_cpu* cpu) { RET(W, 0); }

// Guest address of the form, set by setup() and pushed by call() as the argument of the timed
// procedures.
uint32_t g_me = 0;

// Builds the guest state in dependency order: imports, literals and jump tables, then the form and
// its arrays, then the stubs. The arrays have to exist before the field writes that follow them,
// because those writes read the array's data address back out of the form.
void setup() {
    gi_machine();
    gi_imports_std();
    gi_declares();
    gi_clock(5000);
    gi_import("#593");
    gi_import("__vbaBoolVarNull");
    gi_import("__vbaVarMove");
    gi_import("__vbaVarCmpGe", lit::ExtraLifeCompareSlot);
    gi_import("__vbaVarAnd", lit::ExtraLifeAndSlot);
    gi_import("__vbaVarMul", lit::ExtraLifeDoubleSlot);
    gi_lit_bstr(lit::PortraitHidden, "-");
    gi_lit_bstr(lit::PortraitNoiseOnly, "=");
    gi_lit_jump(lit::PyrocoreSlotsOnePlayer, {0x51211Eu, 0x51213Au, 0x51214Cu, 0x512168u});
    gi_lit_jump(lit::PyrocoreSlotsTwoPlayers, {0x5128F2u, 0x51290Au, 0x512918u, 0x512930u});
    gi_checks_off();  // the program's path
    for (uint32_t a : {0x4016D0u, 0x401738u, 0x401750u, 0x401768u, 0x4023C8u, 0x402378u, 0x403838u, 0x403348u})
        gi_lit_r4(a, 2.0f);
    gi_lit_r4(0x401400u, 0.0f);
    gi_lit_r4(0x403820u, 100.0f);
    for (uint32_t a : {0x402540u, 0x401840u, 0x4016C8u, 0x401390u, 0x403860u, 0x402668u, 0x401898u, 0x401730u,
                       0x4013D0u, 0x403840u})
        gi_lit_r8(a, 3.0);
    gi_lit_r8(0x4016B0u, 800.0);
    // Eight entries but five distinct targets: entries 0 and 7, 1 and 6, and 2 and 5 hold the same
    // address.
    gi_lit_jump(lit::TimelineKindTable,
                {0x50CAF6u, 0x50CB93u, 0x50CDB2u, 0x50CC2Du, 0x50CCDEu, 0x50CDB2u, 0x50CB93u, 0x50CAF6u});
    gi_lit_jump(lit::BackgroundKindTable, {0x50D4FBu, 0x50D9C4u, 0x50E0A6u, 0x50E582u, 0x50E62Du, 0x50EF40u,
                                           0x50F070u, 0x50F19Du, 0x50F258u});

    uint32_t me = g_me = gi_form1();
    // Each pair is an element count and a lower bound, so {2, 0} gives indexes 0 and 1, one per
    // player. For a fixed array the field holds the data address itself, which is why the loops
    // below index straight from gm_rd32 of the field.
    gi_fixed_array(me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PlayerWeapons, rec::PlayerWeaponRecord::SIZE, {{2, 0}});
    gi_fixed_array(me + me::BeamStates, rec::BeamStateRecord::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PyrocoreParticles, rec::PyrocoreParticleRecord::SIZE, {{4, 0}});
    gi_fixed_array(me + me::DisplayedScore, 4, {{2, 0}});
    gi_fixed_array(me + me::ChainCounter, 4, {{2, 0}});
    gi_fixed_array(me + me::ChainBonus, 4, {{2, 0}});
    for (uint32_t field : {me::DigitQuads, me::LivesSprites, me::BeamBarSprites, me::BeamModeSprites,
                           me::PickupLevelSprites, me::HudGlowQuads, me::ParticleTypeSprites, me::SlotFrameSprites,
                           me::PortraitSprites})
        gi_fixed_array(me + field, 4, {{32, 0}});
    gi_fixed_array(me + me::ForceSprites, 4, {{3, 0}, {8, 0}});
    var_set_i2(me + me::SessionVariant, 3);
    for (int p = 0; p < 2; p++) {
        uint32_t s = gm_rd32(me + me::Players) + rec::PlayerRecord::SIZE * p;
        gm_wr32(s + rec::PlayerRecord::Score, 123456 + 1000 * p);
        gm_wrf(s + rec::PlayerRecord::Shield, 60.0f);
        gm_wrf(s + rec::PlayerRecord::MaxShield, 100.0f);
        gm_wrf(s + rec::PlayerRecord::ShipSpeed, 4.0f);
        gm_wr32(s + rec::PlayerRecord::WeaponLevel, 3);
        gm_wr32(s + rec::PlayerRecord::ExtraWeapon, 1);
        gm_wrf(gm_rd32(me + me::BeamStates) + rec::BeamStateRecord::SIZE * p + rec::BeamStateRecord::Charge, 80.0f);
    }
    gm_wr32(gm_rd32(me + me::PlayerWeapons) + rec::PlayerWeaponRecord::ShipKind, 1);  // player 0 Force, 1 Pyrocore
    gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_TRUE);
    for (int i = 0; i < 4; i++) {
        uint32_t pp = gm_rd32(me + me::PyrocoreParticles) + rec::PyrocoreParticleRecord::SIZE * i;
        gm_wr16(pp + rec::PyrocoreParticleRecord::Present, GK_TRUE);
        gm_wr32(pp + rec::PyrocoreParticleRecord::ParticleType, 1);
        gm_wr32(pp + rec::PyrocoreParticleRecord::Level, 3);
    }
    gm_wr32(gm_rd32(me + me::ChainCounter), 7);
    gm_wr32(gm_rd32(me + me::ChainBonus), 4200);
    gi_dyn_array(gd::MessageDefs, rec::MessageDefRecord::SIZE, {{1, 0}});
    gm_wr16(me + me::MessagePending, GK_TRUE);
    // Kept far above the 0x40000000 that the frame loop writes to the part's timer, so the message
    // part does not run out during the measurement.
    gm_wr32(me + me::MessagePartLength, 0x7FFFFFFF);
    gm_wr32(me + me::StaticBlock, kit_alloc(0x628));
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{40, 0}});
    gi_fixed_array(gd::SlotPoolSettings, TR::SIZE, {{7, 0}});
    gi_fixed_array(me + me::BackgroundStars, rec::BackgroundStarRecord::SIZE, {{101, 0}});
    gi_fixed_array(me + me::QuadPuffSprites, 4, {{4, 0}});
    gi_dyn_array(gd::ObjectTypes, rec::ObjectTypeRecord::SIZE, {{4, 0}});
    gm_wr32(me + me::QuadStageLayer, 6);
    gm_wr32(me + me::QuadOverlay, 7);
    // The largest signed value keeps the end of the stage out of reach, since the frame loop puts
    // the clock back to 0 once it gets to 4096.
    gm_wr32(me + me::StageLength, 0x7FFFFFFF);
    gm_wr32(me + me::StageBackgroundKind, 2);  // the blobs, at + 2 in the table
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr16(me + me::BackgroundReset, GK_TRUE);
    // A last index, not a count: 1 means players 0 and 1.
    gm_wr32(gd::LastPlayerIndex, 1);
    uint32_t surf = gi_object("Surface", {{0x18, "blt", 5}, {0x1C, "fill", 3}, {0x20, "bltfast", 6}});
    gm_wr32(me + me::BackBuffer, surf);
    // SpriteDefs is a dynamic array, so its field holds a descriptor and kit_sa_data is needed to
    // get to the records. The surface goes into the first word of record 7.
    gm_wr32(kit_sa_data(gm_rd32(gd::SpriteDefs)) + 7 * rec::SpriteDefRecord::SIZE, surf);

    struct slot { uint32_t off; guest_fn fn; };
    const slot slots[] = {
        {f1::g_004EA200, noop<6>}, {f1::g_004A88E0, noop<5>}, {f1::g_005202B0, noop<4>}, {f1::g_004D16E0, noop<8>},
        {f1::g_004AC700, noop<2>}, {f1::g_004EEAA0, noop<7>}, {f1::g_004EEF50, noop<2>}, {f1::g_005060E0, noop<4>},
        {f1::g_00506270, noop<6>}, {f1::g_005064E0, noop<6>}, {f1::g_005072D0, noop<3>}, {f1::g_00506EA0, noop<1>},
        {f1::g_005071C0, noop<1>}, {f1::g_004E9D50, noop<3>}, {f1::g_004D1190, noop<5>}, {f1::g_004D13C0, noop<7>},
        {f1::g_0050FB90, noop<2>}, {f1::g_005065F0, noop<9>},
    };
    // Each stub needs a guest address of its own to be dispatched by. The 18 slots take 0x5F0000,
    // 0x5F0010 and so on up to 0x5F0110.
    uint32_t addr = 0x5F0000u;
    for (const slot& s : slots) {
        dispatch_register_guest(addr, s.fn);
        gi_form1_slot(s.off, addr);
        addr += 0x10u;
    }
    // These two are registered at fixed addresses and get no form slot, unlike the stubs above.
    dispatch_register_guest(0x00575FF0u, noop<5>);
    dispatch_register_guest(0x00577E70u, noop<4>);
}

// Track l: `n` events, one every `step` frames from `first`, of kind `kind`.
void track(int l, int n, int first, int step, int kind, float speed) {
    // l must be 0 to 6, as setup() makes seven track records.
    uint32_t t = gm_rd32(gd::SlotPoolSettings) + TR::SIZE * (uint32_t)l;
    uint32_t d = kit_sa_data(gi_dyn_array(t + TR::Events, EV::SIZE, {{(uint32_t)n, 0}}));
    for (int i = 0; i < n; i++) {
        uint32_t e = d + EV::SIZE * (uint32_t)i;
        // With first 100000000 and step 10000, event 3 falls due at 100030000, and the last of
        // 10000 events at 199990000, which still fits a signed 32-bit value.
        gm_wr32(e + EV::Time, (uint32_t)(first + step * i));
        gm_wr32(e + EV::Kind, (uint32_t)kind);
        gm_wr32(e + EV::ValueA, 1);
        gm_wr32(e + EV::ValueC, 100);
    }
    // The index of the last event, so a track with one event stores 0.
    gm_wr32(t + TR::LastEntry, (uint32_t)(n - 1));
    gm_wr32(t + TR::NextEntry, 0);
    gm_wrf(t + TR::Speed, speed);
}

// Lays out a guest call by hand: the form's address as the one argument, below it the return
// address. The callers set esp once before their loops, so the procedure itself has to remove both
// words; otherwise the stack would creep down by 8 bytes a call.
void call(uint32_t target) {
    g_cpu.esp -= 8;
    gm_wr32(g_cpu.esp + 4, g_me);
    gm_wr32(g_cpu.esp, GM_FAKE_RET);
    dispatch_call(&g_cpu, target);
}

void BM_StageHudFrame(benchmark::State& state) {
    setup();
    const int kFrames = 4096;
    // Step 1 from frame 0 makes one event due per track on frames 0 to 4095. The tracks get kinds
    // 0, 1, 2, 3, 0, 5 and 6; kind 4 is replaced by 0.
    for (int l = 0; l < 7; l++) track(l, kFrames, 0, 1, l == 4 ? 0 : l, 2.0f);
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        // Once the clock has passed the last event the tracks would have nothing due and the
        // frames would look too cheap. Clock and cursors are therefore rewound together, with the
        // timer paused.
        if (gm_rdi32(g_me + me::StageClock) >= kFrames) {
            state.PauseTiming();
            gm_wr32(g_me + me::StageClock, 0);
            for (int l = 0; l < 7; l++) gm_wr32(gm_rd32(gd::SlotPoolSettings) + TR::SIZE * l + TR::NextEntry, 0);
            state.ResumeTiming();
        }
        // Written again before every frame so that changes made by the procedures cannot add up
        // and move the part out of this phase.
        gm_wr32(g_me + me::MessagePartTimer, 0x40000000);  // a part in its portrait phase
        call(0x0050C9F0u);
        call(0x0050D490u);
        call(0x00510E10u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
    // An inverted rate turns iterations per second into time per iteration, and the division by
    // 1e6 makes it microseconds: 2000 frames in 0.01 s give 0.2, inverted 5 us.
    state.counters["us_per_frame"] = benchmark::Counter((double)state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StageHudFrame);

void BM_CatchUpTinySpeed(benchmark::State& state) {
    setup();
    // Only track 0 carries the load; the other six get one event and speed 0. Its first event lies
    // 10^8 frames before the clock value set below, and its last one 10000 frames before it.
    for (int l = 0; l < 7; l++) track(l, l == 0 ? 10000 : 1, 100000000, 10000, 0, l == 0 ? 1e-6f : 0.0f);
    g_cpu.esp = GM_STACK_TOP;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this rewind later iterations would start from wherever the previous catch-up
        // left the cursor. No track index is added, so this is track 0's field.
        gm_wr32(gm_rd32(gd::SlotPoolSettings) + TR::NextEntry, 0);
        gm_wr32(g_me + me::StageClock, 200000000);
        state.ResumeTiming();
        call(0x0050D230u);
    }
    benchmark::DoNotOptimize(g_cpu.eax);
}
BENCHMARK(BM_CatchUpTinySpeed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
