// Cost of the line drawers and of the ticker with non-recording host doubles
// for the callees of other subsystems (table cosine and sine, vector angle,
// quad colour and quad drawer; the GDI text and the back buffer's DC):
// a 21-segment bolt plus a 25-point ribbon per iteration, and one ticker
// call over 200 messages of 40 characters; one frame of the SUPERNOVA
// strike with 100 targets in flight, their markers drawn (budget 50 us);
// 500 falling drops with the object scan over 20 objects and the quad draw
// (budget 300 us); the water layer of a field wholly under water, its band
// copies real blits on an 800 x 600 back buffer (budget 500 us);
// two scripted-scene frames: the explosion sequence's tearing (101
// self-copies on a real 800 x 600 back buffer) and the ripple with the
// device's members as plain doubles; and one drawn frame of the SUPERNOVA
// kind-4 ripple (both strip sweeps of a real 800x600 32-bit back buffer
// copied onto itself, and the ship redrawn; budget 1 ms).
#include <benchmark/benchmark.h>
#include <cmath>
#include "kit/gameimg.h"
#include "kit/dx7_kit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "bench_stubs.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/vbc.h"
#include "vbrt/variant.h"

namespace {

// Each benchmark prepares a guest machine, writes the records and literals its procedure reads,
// then calls that procedure by its fixed address in the timed loop. setup() has to come first: it
// creates the form kept in g_me, fills the degree tables and puts host functions into form slots,
// and a benchmark's own slots and literals go on top. The two scene benchmarks reach it through
// scene_setup(). Several loops rewrite a timer before the call so that iterations do the same
// work. Budgets are reported beside the results and not compared with them.
float g_cos[360], g_sin[360];
// Brings an angle in whole degrees into 0 to 359. The remainder keeps the sign of d in C++, so 360
// is added and the remainder taken again: -90 gives 270, and 720 gives 0.
int idx(int32_t d) { return ((d % 360) + 360) % 360; }
// The angle arrives by value and the result goes out through the pointer in the next argument. RET
// removes three arguments because the object itself is argument 0.
void h_cos(guest_cpu* cpu) { gm_wrf(ARG(2), g_cos[idx(ARGI(1))]); RET(3, 0); }
void h_sin(guest_cpu* cpu) { gm_wrf(ARG(2), g_sin[idx(ARGI(1))]); RET(3, 0); }
// Both components arrive by address, the horizontal one first. atan2 gives -180 to 180 degrees,
// and negative results are moved up a full turn: components 0 and -1 give -90, returned as 270.
void h_angle(guest_cpu* cpu) {
    double d = std::atan2((double)gm_rdf(ARG(2)), (double)gm_rdf(ARG(1))) * 57.29577951308232;
    gm_wrf(ARG(3), (float)(d < 0 ? d + 360 : d));
    RET(4, 0);
}
// The doubles from here on differ mainly in the argument count given to RET. It has to match the
// call the guest makes, object included, because the callee clears the stack; a wrong count would
// leave the guest's stack pointer off after the return.
void h_colour(guest_cpu* cpu) { RET(6, 0); }
void h_draw(guest_cpu* cpu) { RET(3, 0); }
// The handle is a placeholder: the text doubles below ignore their arguments, so its value reaches
// no real drawing call.
void h_getdc(guest_cpu* cpu) { gm_wr32(ARG(1), 0x77); RET(2, 0); }
void h_releasedc(guest_cpu* cpu) { RET(2, 0); }
void h_font(guest_cpu* cpu) { RET(3, 0); }
void h_text(guest_cpu* cpu) { RET(7, 0); }
void h_font_drop(guest_cpu* cpu) { RET(1, 0); }
// Writes a 16-bit False as the result, so the guest sees the key as not pressed.
void h_key_up(guest_cpu* cpu) { gm_wr16(ARG(2), 0); RET(3, 0); }
void h_quad_setup(guest_cpu* cpu) { RET(9, 0); }
void h_particle(guest_cpu* cpu) { RET(13, 0); }
void h_spark(guest_cpu* cpu) { RET(11, 0); }
void h_bubble(guest_cpu* cpu) { RET(4, 0); }
void h_play(guest_cpu* cpu) { RET(7, 0); }
void h_stop(guest_cpu* cpu) { RET(2, 0); }
void h_quad_place(guest_cpu* cpu) { RET(4, 0); }

uint32_t g_me = 0;

void setup() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaRedimPreserve", "__vbaVarVargNofree", "#593", "#594", "__vbaStrVarMove"}) gi_import(n);
    // The guest calls this import through a stored pointer, so the slot is filled with the thunk
    // in advance.
    gm_wr32(lit::RightTrimSlot, kit_thunk("#524"));
    gi_checks_off();  // the program's path
    // The sines and cosines are computed once here, which leaves the doubles with a table lookup
    // in the timed loops. scene_setup() copies the same tables into guest memory.
    for (int d = 0; d < 360; d++) {
        g_cos[d] = (float)std::cos(d * M_PI / 180);
        g_sin[d] = (float)std::sin(d * M_PI / 180);
    }
    // Literals are written to the fixed addresses where the guest code reads them. Some addresses
    // get different values in different benchmarks, so each one has to set what its procedure
    // needs.
    gi_lit_r4(0x402714, 255.0f);
    gi_lit_r8(0x407C30, 2147483648.0);
    gi_lit_r4(0x40268C, 30000.0f);
    gi_lit_r4(0x4016D0, 1.0f);
    gi_lit_r8(0x401870, 2.0);
    gi_lit_bstr(0x412020, "[");
    gi_lit_bstr(0x412034, "] ");
    gi_lit_bstr(0x412044, "Mono");
    g_me = gi_form1();
    gm_wr32(g_me + me::StaticBlock, kit_alloc(0x800));
    // Eight sprite records with lower bound 1: sprite n lies at record n - 1 of the data.
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{8, 1}});
    gm_wr32(g_me + me::QuadStageLayer, 3);
    gm_wr16(g_me + me::DrawThisFrame, GK_TRUE);
    gi_form1_slot(f1::g_004E9D50, dispatch_register_host("bench cos", h_cos));
    gi_form1_slot(f1::g_004E9DF0, dispatch_register_host("bench sin", h_sin));
    gi_form1_slot(f1::g_004A7070, dispatch_register_host("bench angle", h_angle));
    gi_form1_slot(f1::g_005064E0, dispatch_register_host("bench colour", h_colour));
    gi_form1_slot(f1::g_005072D0, dispatch_register_host("bench draw", h_draw));
}

// Makes a cell for a single passed by reference. The callers allocate these before their loops, so
// the loop adds no allocation of its own.
uint32_t single(float v) { uint32_t a = kit_alloc(4); gm_wrf(a, v); return a; }

void call(uint32_t target, std::initializer_list<uint32_t> args) {
    // Every call starts from the same stack top, so nothing a previous call left on the stack can
    // build up over many iterations.
    g_cpu.esp = GM_STACK_TOP;
    kit_call(target, args);
}

void BM_BoltAndRibbon(benchmark::State& st) {
    setup();
    uint32_t seed = kit_alloc(16), glow = kit_alloc(2), adv = kit_alloc(2);
    // An omitted optional argument is passed as an error variant with the missing code, not as an
    // empty one.
    var_set_error(seed, VAR_MISSING);
    gm_wr16(adv, GK_TRUE);
    uint32_t tx = kit_alloc(4), ty = kit_alloc(4);
    uint32_t sx = gi_dyn_array(tx, 4, {{25, 0}}), sy = gi_dyn_array(ty, 4, {{25, 0}});
    for (uint32_t i = 0; i < 25; i++) {
        // Ribbon points are 10 pixels apart from x = 0 to 240, with y swinging between 70 and 130,
        // so that the direction changes from segment to segment.
        gm_wrf(kit_sa_data(sx) + 4 * i, 10.0f * (float)i);
        gm_wrf(kit_sa_data(sy) + 4 * i, 100.0f + 30.0f * std::sin((float)i));
    }
    uint32_t x1 = single(10), y1 = single(20), x2 = single(700), y2 = single(400), hw = single(4), jit = single(25);
    uint32_t one = single(1), half = single(0.5f), last = single(24), hx = single(300), hy = single(200);
    for (auto _ : st) {
        call(0x5353A0, {g_me, x1, y1, x2, y2, hw, 20, jit, one, half, one, seed, glow});
        // tx and ty are the array variables themselves, not the descriptors in sx and sy. The
        // single in last is 24, the final index of the 25 points.
        call(0x536110, {g_me, hx, hy, tx, ty, last, hw, one, one, half, glow, adv});
    }
    // An inverted rate is elapsed time divided by the value, so scaling the iterations by 1e-6
    // yields microseconds per iteration. For 1000 iterations in 0.05 s it is 0.05 / 0.001 = 50.
    // The counters scaled by 1e-3 yield milliseconds in the same way.
    st.counters["us_per_iteration"] =
        benchmark::Counter((double)st.iterations() * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoltAndRibbon);

void BM_TickerOver200Messages(benchmark::State& st) {
    setup();
    vbc* c = vbc_create("bench BackBuffer", 0x100 / 4);
    vbc_iunknown(c);
    gm_wr32(c->vtable + 0x68, dispatch_register_host("bench GetDC", h_getdc));
    gm_wr32(c->vtable + 0xB0, dispatch_register_host("bench ReleaseDC", h_releasedc));
    gm_wr32(g_me + me::BackBuffer, vbo_new(c, 16));
    // These three are registered at their own addresses, unlike the doubles that are reached
    // through form slots.
    dispatch_register_guest(0x57DE40, h_font);
    dispatch_register_guest(0x57DD50, h_text);
    dispatch_register_guest(0x57DF40, h_font_drop);
    gm_wr32(g_me + me::MessageCount, (uint32_t)-1);
    uint32_t msg = kit_alloc(4);
    for (int i = 0; i < 200; i++) {
        // A new string is made for each message, while the cell whose address is passed stays the
        // same.
        gm_wr32(msg, bstr_from_ascii("a message of exactly forty characters ok"));
        call(0x50FB90, {g_me, msg});
    }
    for (auto _ : st) {
        // Set again before each call, so that every iteration draws from the same point even if
        // the call moves the timer.
        gm_wr32(g_me + me::MessageTimer, 4000);  // mid-way through the text
        call(0x50FCC0, {g_me});
    }
    st.counters["ms_per_call"] =
        benchmark::Counter((double)st.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickerOver200Messages);

void BM_StrikeFrameWith100TargetsInFlight(benchmark::State& st) {
    setup();
    for (const char* n : {"__vbaAryLock", "__vbaAryUnlock"}) gi_import(n);
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r4(0x4023C8, 3.0f);
    gi_lit_r4(0x401718, 8.0f);
    gi_lit_r4(0x402388, 90.0f);
    gi_lit_r8(0x401898, 10.0);
    gi_form1_slot(f1::g_005501C0, dispatch_register_host("bench key", h_key_up));
    gi_form1_slot(f1::g_005065F0, dispatch_register_host("bench quad setup", h_quad_setup));
    gi_form1_slot(f1::g_004EA7E0, dispatch_register_host("bench particle", h_particle));
    gm_wr32(g_me + me::QuadObjectMarker, 2);
    gi_fixed_array(g_me + me::PyrocoreParticles, rec::PyrocoreParticleRecord::SIZE, {{4, 0}});
    uint32_t objects = gi_fixed_array(gd::ObjectTable, rec::ObjectRecord::SIZE, {{101, 0}});
    // The targets lie 7 pixels apart across and 5 down, so the last of them is at (693, 495).
    // Entry 100 of the table is left unmarked.
    for (uint32_t i = 0; i < 100; i++) {
        uint32_t o = objects + rec::ObjectRecord::SIZE * i;
        gm_wr16(o + rec::ObjectRecord::InUse, GK_TRUE);
        gm_wrf(o + rec::ObjectRecord::X, 7.0f * (float)i);
        gm_wrf(o + rec::ObjectRecord::Y, 5.0f * (float)i);
        gm_wr32(o + rec::ObjectRecord::HitWidth, 20);
        gm_wr32(o + rec::ObjectRecord::HitHeight, 20);
    }
    // This is an index, not a count: 100 objects occupy 0 to 99.
    gm_wr32(gd::ObjectHighestUsed, 99);
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr16(g_me + me::BehaviourFlag, GK_TRUE);
    // The kind selects the path inside the strike procedure. The ripple benchmark at the end calls
    // the same address with kind 4.
    gm_wr32(g_me + me::SupernovaKind, 5);
    for (auto _ : st) {
        gm_wr32(g_me + me::SupernovaTimer, 1000);
        // The per-target values are restored each time, or targets could finish their flight and
        // later iterations would have less to do. Both arrays lie inside the form, so they are
        // indexed straight from g_me without a descriptor. This loop is part of the measured time.
        for (uint32_t i = 0; i < 100; i++) {
            gm_wrf(g_me + me::SupernovaObjectTime + 4 * i, 20.0f);
            gm_wrf(g_me + me::SupernovaValues + 4 * i, 30.0f);
        }
        call(0x52A230, {g_me});
    }
    st.counters["us_per_frame"] =
        benchmark::Counter((double)st.iterations() * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["budget_us"] = 50;
}
BENCHMARK(BM_StrikeFrameWith100TargetsInFlight);

// Objects in use, away from every drop, for the scan to test.
void far_objects(int n) {
    // The table has 101 entries, so n may not exceed that. With n = 20 the objects stand at x =
    // 2000 to 2570, far right of the 800-pixel field.
    uint32_t objects = gi_fixed_array(gd::ObjectTable, rec::ObjectRecord::SIZE, {{101, 0}});
    for (uint32_t i = 0; i < (uint32_t)n; i++) {
        uint32_t o = objects + rec::ObjectRecord::SIZE * i;
        gm_wr16(o + rec::ObjectRecord::InUse, GK_TRUE);
        gm_wrf(o + rec::ObjectRecord::X, 2000.0f + 30.0f * (float)i);
        gm_wrf(o + rec::ObjectRecord::Y, 100.0f);
        gm_wr32(o + rec::ObjectRecord::HitWidth, 20);
        gm_wr32(o + rec::ObjectRecord::HitHeight, 20);
    }
    // The last index, so n = 0 would give -1, the value the ripple benchmark uses for an empty
    // table.
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)(n - 1));
}

void BM_FiveHundredDrops(benchmark::State& st) {
    setup();
    for (const char* n : {"__vbaAryLock", "__vbaAryUnlock"}) gi_import(n);
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r8(0x4016B0, 800.0);
    gi_lit_r8(0x401398, 5.0);
    gi_lit_r8(0x402540, 560.0);
    gi_lit_r4(0x4024B8, 4.0f);
    gi_lit_r4(0x401738, 2.0f);
    gi_lit_r4(0x40171C, 6.0f);
    gi_lit_r4(0x402524, 10.0f);
    gi_lit_r4(0x40455C, 12.0f);
    gi_lit_r4(0x4024A8, 3.0f);
    gi_form1_slot(f1::g_004EA610, dispatch_register_host("bench spark", h_spark));
    gi_fixed_array(g_me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gi_fixed_array(g_me + me::PlayerWeapons, rec::PlayerWeaponRecord::SIZE, {{2, 0}});
    far_objects(20);
    // An index again: 1 means that both player records allocated above take part.
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(g_me + me::StageBackgroundKind, 1);
    // Last index of the 500 layer records allocated next; the two numbers have to change together.
    gm_wr32(g_me + me::SavedValue1DC, 499);
    gi_dyn_array(g_me + me::BackgroundLayers, rec::BackgroundLayerRecord::SIZE, {{500, 0}});
    // Nothing is restored between calls, so each frame goes on from the drops as the previous one
    // left them.
    for (auto _ : st) call(0x536970, {g_me});
    st.counters["us_per_frame"] =
        benchmark::Counter((double)st.iterations() * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["budget_us"] = 300;
}
BENCHMARK(BM_FiveHundredDrops);

void BM_WaterLayerAllWater(benchmark::State& st) {
    setup();
    gi_import("__vbaObjSetAddref");
    gi_import("__vbaFreeObj");
    gi_lit_r4(0x401750, 4.0f);
    gi_lit_r4(0x4024B0, 3.0f);
    gi_lit_r4(0x404508, 0.05f);
    gi_lit_r4(0x40171C, 6.0f);
    gi_lit_r4(0x4023C8, 10.0f);
    gi_lit_r8(0x4044F8, 800.0);
    gi_lit_r8(0x404500, 5.0);
    gi_form1_slot(f1::g_004EA7E0, dispatch_register_host("bench particle", h_particle));
    gi_form1_slot(f1::g_0050F670, dispatch_register_host("bench bubble", h_bubble));
    gi_form1_slot(f1::g_004EEAA0, dispatch_register_host("bench play", h_play));
    gi_form1_slot(f1::g_004EEF50, dispatch_register_host("bench stop", h_stop));
    // Clears the DirectX state before the objects are made. The same call after the loop keeps
    // this surface from carrying over into the next benchmark.
    dx7_reset_for_tests();
    uint32_t dx = dx7_create(), res = dx_result();
    // Calls the method at table offset 0x10, which writes the new DirectDraw object into the cell
    // res; the surface is then created from it.
    dx_call(dx, 0x10, {0, res});
    gm_wr32(g_me + me::BackBuffer, dx_create(gm_rd32(res), {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN}));
    gm_wr32(g_me + me::QuadBackground, 4);
    gi_fixed_array(g_me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gi_fixed_array(g_me + me::PlayerWeapons, rec::PlayerWeaponRecord::SIZE, {{2, 0}});
    gi_fixed_array(g_me + me::BeamStates, rec::BeamStateRecord::SIZE, {{2, 0}});
    gi_fixed_array(g_me + me::PyrocoreParticles, rec::PyrocoreParticleRecord::SIZE, {{4, 0}});
    far_objects(20);
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(g_me + me::StageBackgroundKind, 1);
    gm_wr32(g_me + me::FieldOffsetY, 550);
    int32_t clock = 0;
    for (auto _ : st) {
        // The clock is stored before it is advanced, so the frames run at 0, 3, 6 and so on.
        gm_wr32(g_me + me::StageClock, (uint32_t)clock);
        clock += 3;  // specks every frame
        call(0x533390, {g_me});
    }
    st.counters["us_per_frame"] =
        benchmark::Counter((double)st.iterations() * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["budget_us"] = 500;
    dx7_reset_for_tests();
}
BENCHMARK(BM_WaterLayerAllWater);

// ---- scripted scenes ---------------------------------------------------------------

// The scene procedure on the late pass, scene 0 leading to `body`.
void scene_setup(uint32_t body) {
    // The tables g_sin and g_cos, copied further down, are filled in here, so this has to come
    // first.
    setup();
    for (const char* n : {"__vbaRedim", "__vbaAryLock", "__vbaAryUnlock", "__vbaObjSetAddref", "__vbaFreeObj",
                          "__vbaNew2"})
        gi_import(n);
    // The scene number is 0, so the first jump table entry decides where the procedure goes. body
    // has to be an address inside the scene procedure at 0x538CF0, which jumps there with its
    // frame already set up.
    gm_wr32(lit::SceneJumpTable, body);
    gm_wr16(g_me + me::ScriptSceneFlag, GK_TRUE);
    gm_wr32(g_me + me::ScriptSceneValue, 0);
    gm_wr32(gd::LastPlayerIndex, 0);
    uint32_t players = gi_fixed_array(g_me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gm_wrf(players + rec::PlayerRecord::ShipX, 300.0f);
    gi_fixed_array(g_me + me::SndExplosion, 4, {{3, 0}});
    // Here the tables are also placed in the form's own arrays, for guest code that reads them
    // without calling the cosine and sine methods.
    uint32_t sin = gi_fixed_array(g_me + me::SinTable, 4, {{360, 0}});
    uint32_t cos = gi_fixed_array(g_me + me::CosTable, 4, {{360, 0}});
    for (int d = 0; d < 360; d++) {
        gm_wrf(sin + 4u * (uint32_t)d, g_sin[d]);
        gm_wrf(cos + 4u * (uint32_t)d, g_cos[d]);
    }
    bench_stub_drawing();
    gi_form1_slot(f1::g_004EDAE0, dispatch_register_host("bench sparks", bench_ret0<8>));
    gi_form1_slot(f1::g_004EABE0, dispatch_register_host("bench burst", bench_ret0<5>));
    gi_form1_slot(f1::g_00529870, dispatch_register_host("bench rumble", bench_ret0<4>));
    gi_form1_slot(f1::g_005071C0, dispatch_register_host("bench blend off", bench_ret0<1>));
    gi_form1_slot(f1::g_00506EA0, dispatch_register_host("bench blend on", bench_ret0<1>));
    // Values for the scenes only: 0x4024B8 holds 3.0 here but 4.0 in the falling drops.
    gi_lit_r4(0x4045CC, 0.1f);
    gi_lit_r4(0x4024B8, 3.0f);
    gi_lit_r4(0x4045C8, 550.0f);
    gi_lit_r4(0x4024B4, 4.0f);
    gi_lit_r4(0x401750, 4.0f);
    gi_lit_r8(0x4016C8, 2.0);
    gi_lit_r8(0x402648, 4.0);
    gi_lit_r4(0x4038E0, 0.05f);
    gi_lit_r4(0x4023C8, 4.0f);
    gi_lit_r8(0x4045C0, 796.0);
    gi_lit_r4(0x4023AC, 20.0f);
    gi_lit_r8(0x403980, 90.0);
    gi_lit_r8(0x4045D8, 60.0);
    gi_lit_r8(0x401398, 1.0);
    gi_lit_r8(0x402FA8, 1024.0);
    gi_lit_r4(0x402FB0, 1024.0f);
    gi_lit_r4(0x402FB4, 1024.0f);
}

void BM_SceneTearingFrame(benchmark::State& st) {
    scene_setup(0x53B620u);
    dx7_reset_for_tests();
    uint32_t dx = dx7_create();
    uint32_t res = dx_result();
    dx_call(dx, 0x10, {0, res});
    uint32_t bb = dx_create(gm_rd32(res), {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN});
    gm_wr32(g_me + me::BackBuffer, bb);
    // The clock chooses the moment within the scene. It is set once, since the loop is meant to
    // repeat a single frame.
    gm_wr32(g_me + me::StageClock, 650);
    // The pass number goes by reference, and 1 selects the late pass.
    uint32_t pass = kit_alloc(4);
    gm_wr32(pass, 1);
    for (auto _ : st) call(0x538CF0, {g_me, pass});
    st.counters["ms_per_frame"] =
        benchmark::Counter((double)st.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["budget_ms"] = 1;
    dx7_reset_for_tests();
}
BENCHMARK(BM_SceneTearingFrame);

void h_vertex(guest_cpu* cpu) {
    // Copies eight 32-bit arguments as raw bits into the 32-byte vertex that argument 9 points to.
    // No conversion is needed because floats and colours are both passed as 32-bit words.
    for (uint32_t k = 0; k < 8; k++) gm_wr32(ARG(9) + 4u * k, ARG(1 + k));
    RET(10, 0);
}

void BM_SceneRippleFrame(benchmark::State& st) {
    scene_setup(0x53A69Bu);
    // Set after scene_setup(), so that the table cosine is in the slot whatever the shared drawing
    // stubs put there.
    gi_form1_slot(f1::g_004E9D50, dispatch_register_host("bench cos", h_cos));
    dispatch_register_guest(0x577E70, bench_ret0<4>);
    // One do-nothing surface serves as both the back buffer and the overlay sprite's surface, so
    // this frame measures the guest code without any pixel copying.
    vbc* sc = vbc_create("bench Surface", 0x100 / 4);
    vbc_iunknown(sc);
    gm_wr32(sc->vtable + 0x18, dispatch_register_host("bench Blt", bench_ret0<6>));
    uint32_t surf = vbo_new(sc, 16);
    gm_wr32(g_me + me::BackBuffer, surf);
    uint32_t sprites = gm_rd32(gd::SpriteDefs);
    gm_wr32(g_me + me::QuadOverlay, 6);
    // Offset 12 of a 32-bit safe array descriptor holds the data pointer. Sprite 6 is at record 5
    // because the array starts at 1, and the surface goes into the record's first field.
    gm_wr32(gm_rd32(sprites + 12) + rec::SpriteDefRecord::SIZE * 5, surf);
    // The device double needs just the drawing and state methods the ripple calls; their argument
    // counts include the object.
    vbc* dc = vbc_create("bench Device", 0x100 / 4);
    vbc_iunknown(dc);
    gm_wr32(dc->vtable + 0x38, dispatch_register_host("bench DrawPrimitive", bench_ret0<6>));
    gm_wr32(dc->vtable + 0x98, dispatch_register_host("bench SetRenderState", bench_ret0<3>));
    gm_wr32(dc->vtable + 0xA0, dispatch_register_host("bench SetTexture", bench_ret0<3>));
    gm_wr32(dc->vtable + 0xA4, dispatch_register_host("bench SetTextureStageState", bench_ret0<4>));
    gm_wr32(gd::Direct3DDeviceObject, vbo_new(dc, 16));
    vbc* xc = vbc_create("bench DirectX7", 0x100 / 4);
    vbc_iunknown(xc);
    gm_wr32(xc->vtable + 0xDC, dispatch_register_host("bench CreateD3DTLVertex", h_vertex));
    gm_wr32(gd::DirectXObject, vbo_new(xc, 16));
    gm_wr32(g_me + me::StageClock, 150);
    uint32_t pass = kit_alloc(4);
    gm_wr32(pass, 1);
    for (auto _ : st) call(0x538CF0, {g_me, pass});
    st.counters["us_per_frame"] =
        benchmark::Counter((double)st.iterations() * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["budget_us"] = 50;
}
BENCHMARK(BM_SceneRippleFrame);

void BM_RippleFrameOn800x600(benchmark::State& st) {
    setup();
    for (const char* n : {"__vbaObjSetAddref", "__vbaFreeObj"}) gi_import(n);
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r4(0x401750, 10.0f);   // strips 10 to 20 pixels
    gi_lit_r4(0x404494, 10.0f);   // vertical shifts -5 to 5
    gi_lit_r4(0x404490, 20.0f);   // horizontal shifts -10 to 10
    gi_lit_r8(0x4016B0, 800.0);
    gi_lit_r8(0x402540, 550.0);
    gi_form1_slot(f1::g_005501C0, dispatch_register_host("bench key", h_key_up));
    gi_form1_slot(f1::g_005060E0, dispatch_register_host("bench quad place", h_quad_place));
    gi_fixed_array(g_me + me::PyrocoreParticles, rec::PyrocoreParticleRecord::SIZE, {{4, 0}});
    gi_fixed_array(g_me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gi_fixed_array(g_me + me::PlayerWeapons, rec::PlayerWeaponRecord::SIZE, {{2, 0}});
    gi_fixed_array(gd::ObjectTable, rec::ObjectRecord::SIZE, {{101, 0}});
    // The table exists but is marked empty, so no targets add their cost to the strip sweeps.
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
    gm_wr32(gd::LastPlayerIndex, 0);
    // DirectDraw and the back buffer.
    dx7_reset_for_tests();
    uint32_t dx = dx7_create(), res = kit_alloc(4);
    g_cpu.esp = GM_STACK_TOP;
    // A COM call written out: the object's first word is its method table, the method is read at
    // offset 0x10, and the object goes in as the first argument.
    kit_call_v(gm_rd32(gm_rd32(dx) + 0x10), {dx, 0, res});
    // The DirectDraw pointer is taken out of res now, because the surface creation below reuses
    // that cell for its own result.
    uint32_t dd = gm_rd32(res), desc = kit_alloc(DD_DESC_SIZE);
    // The flags tell which descriptor fields are filled in, here the width and height.
    gm_wr32(desc + DESC_FLAGS, DDSD_WIDTH | DDSD_HEIGHT);
    gm_wr32(desc + DESC_WIDTH, 800);
    gm_wr32(desc + DESC_HEIGHT, 600);
    g_cpu.esp = GM_STACK_TOP;
    kit_call_v(gm_rd32(gm_rd32(dd) + 0x1C), {dd, desc, res});
    gm_wr32(g_me + me::BackBuffer, gm_rd32(res));
    // A null result means that creation failed. The benchmark then ends with an error before the
    // loop, as the sweeps need a surface to copy.
    if (!gm_rd32(res)) {
        st.SkipWithError("no back buffer");
        return;
    }
    gm_wr16(g_me + me::BehaviourFlag, GK_TRUE);
    gm_wr32(g_me + me::SupernovaKind, 4);
    for (auto _ : st) {
        // Held at 150 so that every iteration draws the same stage of the ripple.
        gm_wr32(g_me + me::SupernovaTimer, 150);
        call(0x52A230, {g_me});
    }
    st.counters["ms_per_frame"] =
        benchmark::Counter((double)st.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["budget_ms"] = 1;
}
BENCHMARK(BM_RippleFrameOn800x600);

}  // namespace

BENCHMARK_MAIN();
