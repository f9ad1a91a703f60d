// The player weapons' cost against their frame budget, with the procedures
// of the other subsystems they call doing nothing: one update of a pool of
// 1001 active main-gun bullets (budget 0.5 ms); a frame of 8 homing missiles
// and the chain's lightning over 100 objects of 4 parts each (budget 0.5 ms).
#include <benchmark/benchmark.h>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace {

// Guest entry addresses of the two timed procedures: UPDATE takes the form and a pool number,
// CHAIN the form alone.
enum : uint32_t { UPDATE = 0x004D37C0u, CHAIN = 0x004E0ED0u };

// The digit in each name is the count of argument words removed. A stub must be bound to a
// procedure with exactly that many, or the caller's stack is left shifted.
void noop3(guest_cpu* cpu) { RET(3, 0); }
void noop4(guest_cpu* cpu) { RET(4, 0); }
void noop5(guest_cpu* cpu) { RET(5, 0); }
void noop6(guest_cpu* cpu) { RET(6, 0); }
void noop7(guest_cpu* cpu) { RET(7, 0); }
void noop8(guest_cpu* cpu) { RET(8, 0); }
void noop9(guest_cpu* cpu) { RET(9, 0); }
void noop12(guest_cpu* cpu) { RET(12, 0); }
void noop13(guest_cpu* cpu) { RET(13, 0); }
void noop15(guest_cpu* cpu) { RET(15, 0); }
// The area hit: no object there, the full strength is left.
void no_hit(guest_cpu* cpu) {
    // Argument 12 is an address to write through; copying argument 5 there tells the caller that
    // nothing was used up.
    gm_wr32(ARG(12), ARG(5));
    RET(13, 0);
}
// Answers the same 0.5 on the FPU stack each time, which keeps the random choices, and so the
// work, equal from run to run.
void rnd(guest_cpu* cpu) {
    fpu_push(cpu, 0.5);
    RET(1, 0);
}

// Guest variant holding pool number 0, made by setup().
uint32_t g_pool = 0;

uint32_t setup() {
    gi_machine();
    gi_imports_std();
    gi_import("__vbaAryLock");
    gi_import("__vbaAryUnlock");
    gi_import_fn("rtcRandomNext", rnd, lit::RndSlot);
    uint32_t me = gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    gm_wr32(me + me::StaticBlock, kit_alloc(0x400));
    // Two pools of 1001 records of 52 bytes. The first index varies fastest, so record n of pool p
    // lies at 52 * (2 * n + p).
    uint32_t shots = gi_fixed_array(me + me::PlayerShots, 52, {{2, 0}, {1001, 0}});
    uint32_t ff = gi_fixed_array(me + me::ShotFirstFree, 4, {{2, 0}});
    uint32_t hu = gi_fixed_array(me + me::ShotHighestUsed, 4, {{2, 0}});
    // Pool 0 is full: indexes 0 to 1000 are in use, and the first free one is just past the end.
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
        // Pool 0 takes the even records; bullet 3, for example, starts at byte 312.
        uint32_t r = shots + 52u * (2u * n);
        // Gives the kinds -2, -1, 0 and 1 in turn. The signed cast comes before the subtraction so
        // that it works on signed values.
        gm_wr32(r + 0x00, (uint32_t)((int32_t)(n % 4) - 2));
        gm_wrf(r + 0x04, 2.0f);
        gm_wrf(r + 0x08, 40.0f);
        gm_wrf(r + 0x0C, 0.0f);
        gm_wrf(r + 0x10, 0.0f);
        // Spreads the bullets out: number 750 gets 50 here and 250 in the next field.
        gm_wrf(r + 0x14, (float)(n % 700));
        gm_wrf(r + 0x18, (float)(n % 500));
        // 0xFFFF is the 16-bit True of Visual Basic.
        gm_wr16(r + 0x1C, 0xFFFF);
    }
    g_pool = kit_var(0);
    return me;
}

void BM_ShotUpdateOf1001SimpleShots(benchmark::State& st) {
    uint32_t me = setup();
    for (auto _ : st) {
        // The stack pointer is set in each iteration, so nothing can build up over a long run.
        g_cpu.esp = GM_STACK_TOP;
        gk_call(&g_cpu, UPDATE, {me, g_pool});
    }
}
BENCHMARK(BM_ShotUpdateOf1001SimpleShots)->Unit(benchmark::kMicrosecond);

// 8 missiles in pool 1 and a kind-2 ship with its lightning on, over 100
// objects of 4 parts each, none in reach of either.
uint32_t setup_homing() {
    // Builds on the plain setup: pool 0 keeps its 1001 bullets, but this benchmark passes only
    // pool 1 to UPDATE.
    uint32_t me = setup();
    // Offset 4 is the entry of pool 1; 7 is the last index of the eight missiles.
    gm_wr32(gm_rd32(me + me::ShotHighestUsed) + 4, 7);
    uint32_t shots = gm_rd32(me + me::PlayerShots);
    for (uint32_t n = 0; n < 8; n++) {
        // The + 1 selects pool 1, the odd records.
        uint32_t r = shots + 52u * (2u * n + 1u);
        gm_wr32(r + 0x00, 14);
        // Gives each missile a different value, from 110 for the first to 250 for the eighth.
        gm_wrf(r + 0x04, 110.0f + 20.0f * (float)n);
        gm_wrf(r + 0x08, 40.0f);
        gm_wrf(r + 0x14, 300.0f);
        gm_wrf(r + 0x18, 300.0f);
        gm_wr16(r + 0x1C, 0xFFFF);
    }
    gi_fixed_array(me + me::Players, 112, {{2, 0}});
    uint32_t weapons = gi_fixed_array(me + me::PlayerWeapons, 172, {{2, 0}});
    // Offset 0xA8 of the first record, so this is the ship of player 0, the one player in this
    // scene.
    gm_wr32(weapons + 0xA8, 2);
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr32(me + me::TrailCount, (uint32_t)-1);
    gm_wr16(me + me::TrailFlagA, 0xFFFF);
    uint32_t sets = gi_dyn_array(gd::SpriteSets, 24, {{1, 0}});
    // Arrays nested in arrays: offset 12 of a descriptor is its data pointer, so this puts a
    // one-entry array into the field at + 8 of set 0.
    uint32_t entries = gi_dyn_array(gm_rd32(sets + 12) + 8, 16, {{1, 0}});
    // The entry names sprite definition 2, the one filled in just below. Changing either number
    // means changing the other.
    gm_wr32(gm_rd32(entries + 12) + 4, 2);
    uint32_t def = gm_rd32(gm_rd32(gd::SpriteDefs) + 12) + 184u * 2u;
    gm_wr32(def + 0x14, 32);
    gm_wr32(def + 0x18, 16);
    gm_wr32(def + 0xA8, 1);
    uint32_t objects = gi_fixed_array(gd::ObjectTable, 240, {{101, 0}});
    for (uint32_t k = 0; k < 100; k++) {
        uint32_t o = objects + 240u * k;
        // The objects stand from 1000 to 1990, at least 700 away from the missiles at 300. With no
        // hits, objects are not used up and the search stays equally long in each iteration.
        gm_wrf(o + 0x64, 1000.0f + 10.0f * (float)k);
        gm_wrf(o + 0x68, 100.0f);
        gm_wr16(o + 0x6C, 0xFFFF);
        // The object's first word holds the descriptor of its own part array, and the next word
        // the last part index, 3 for four parts.
        uint32_t parts = gi_dyn_array(o, 136, {{4, 0}});
        gm_wr32(o + 4, 3);
        for (uint32_t j = 0; j < 4; j++) gm_wr16(gm_rd32(parts + 12) + 136u * j + 0x44, 0xFFFF);
    }
    // Last used index; the table has room for 101 objects, and 100 are filled.
    gm_wr32(gd::ObjectHighestUsed, 99);
    gi_lit_r4(0x4013C0, 7.0f);
    gi_lit_r4(0x402524, 6.0f);
    gi_form1_slot(f1::g_004E9D50, dispatch_register_host("bench cos", noop3));
    gi_form1_slot(f1::g_004E9DF0, dispatch_register_host("bench sin", noop3));
    gi_form1_slot(f1::g_00536030, dispatch_register_host("bench trail arrays", noop4));
    gi_form1_slot(f1::g_00536110, dispatch_register_host("bench trail", noop12));
    gi_form1_slot(f1::g_005353A0, dispatch_register_host("bench bolt", noop13));
    gi_form1_slot(f1::g_00535B70, dispatch_register_host("bench beam", noop15));
    return me;
}

void BM_EightMissilesAndTheChainLightning(benchmark::State& st) {
    uint32_t me = setup_homing();
    // Pool number 1, where setup_homing() placed the missiles.
    uint32_t pool = kit_var(1);
    for (auto _ : st) {
        g_cpu.esp = GM_STACK_TOP;
        // Both procedures run in one iteration, so the reported time is their sum, to be held
        // against the one budget.
        gk_call(&g_cpu, UPDATE, {me, pool});
        gk_call(&g_cpu, CHAIN, {me});
    }
}
BENCHMARK(BM_EightMissilesAndTheChainLightning)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
