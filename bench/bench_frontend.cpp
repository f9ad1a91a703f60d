// Cost of one main-page frame of the front end (five items) through the
// front end itself, entry and exit included, with non-recording host
// doubles for the callees of other subsystems: the page's strips, sparks'
// Rnd draws, items and texts through the real sprite menu page drawer.
// And one light-phase frame of the first logo screen: three light polygons
// (20 x 20 cells over 800 x 600, two of them additive) through the real
// polygon drawer and the emulated Direct3D device and rasteriser, next to a
// full-screen textured quad drawn directly, whose fill rate (Mpx/s) is the
// rasteriser's in the same run.
// And one frame of the key configuration page at rest: the body alone, its
// 22 rows rebuilt from a joystick row with force feedback (11 binding texts
// through the real key names, the Format of the rumble strength), drawn by
// the real text list drawer in GDI text on an emulated DirectDraw surface.
#include <benchmark/benchmark.h>
#include <cmath>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "machine/dispatch.h"
#include "kit/dx7_kit.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "game/frontend/frontend_internal.h"
#include "kit/gdi_kit.h"
#include "platform/translate.h"

namespace {

enum : uint32_t { HWND = 0x1234u };
float g_sin[360];
uint32_t g_file1 = 0, g_surface = 0;

void r0(guest_cpu* cpu) { RET(0, 0); }
void r1(guest_cpu* cpu) { RET(1, 0); }
void r2(guest_cpu* cpu) { RET(2, 0); }
void r3(guest_cpu* cpu) { RET(3, 0); }
void r5(guest_cpu* cpu) { RET(5, 0); }
void r6(guest_cpu* cpu) { RET(6, 0); }
void r7(guest_cpu* cpu) { RET(7, 0); }
void r8(guest_cpu* cpu) { RET(8, 0); }
void r4_(guest_cpu* cpu) { RET(4, 0); }
void up3(guest_cpu* cpu) { gm_wr16(ARG(2), 0); RET(3, 0); }
void up2(guest_cpu* cpu) { gm_wr16(ARG(1), 0); RET(2, 0); }
void h_sin(guest_cpu* cpu) { gm_wrf(ARG(2), g_sin[((ARGI(1) % 360) + 360) % 360]); RET(3, 0); }
void h_pace(guest_cpu* cpu) { gm_wr32(gd::GameState, 10); RET(2, 0); }
void h_file1(guest_cpu* cpu) { RET(1, g_file1); }
void h_getdc(guest_cpu* cpu) { gm_wr32(ARG(1), 0x77); RET(2, 0); }
void h_focus(guest_cpu* cpu) { RET(0, HWND); }
void h_play(guest_cpu* cpu) { RET(1, 0xFFFFFFFFu); }
void h_playing(guest_cpu* cpu) { RET(0, 1); }

// An object whose methods at the offsets given are host functions (IUnknown below).
uint32_t object(std::initializer_list<std::pair<uint32_t, host_fn>> methods) {
    uint32_t vt = kit_alloc(0x100), obj = kit_alloc(16);
    gm_wr32(vt + 0, dispatch_register_host("bench qi", r3));
    gm_wr32(vt + 4, dispatch_register_host("bench addref", r1));
    gm_wr32(vt + 8, dispatch_register_host("bench release", r1));
    for (auto& m : methods) gm_wr32(vt + m.first, dispatch_register_host("bench method", m.second));
    gm_wr32(obj, vt);
    return obj;
}

uint32_t setup() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaOnError", "__vbaObjSet", "__vbaFreeObj", "#589", "#593"}) gi_import(n);
    gi_checks_off();  // the program's path
    for (int d = 0; d < 360; d++) g_sin[d] = (float)std::sin(d * M_PI / 180);
    // The image: page table, texts, constants.
    for (uint32_t p = 0; p < 50; p++) gm_wr8(0x56A1BE + p, 0);
    gm_wr8(0x56A1BE + 2, 1);
    gm_wr32(0x56A18E, 0x5693C2);
    gm_wr32(0x56A192, 0x55A66D);
    for (uint32_t a : {0x40FB9Cu, 0x414304u, 0x41254Cu, 0x414348u, 0x414358u, 0x414368u, 0x414380u, 0x414398u,
                       0x412678u, 0x412BDCu})
        gi_lit_bstr(a, "t");
    gi_lit_bstr(lit::CharsetLanguage, "a");
    gi_lit_bstr(lit::OtherLanguage, "b");
    gi_lit_bstr(lit::DefaultLanguage, "c");
    const std::pair<uint32_t, float> singles[] = {
        {0x4024B4, 4.0f}, {0x4016D0, 1.0f}, {0x402388, 20.0f}, {0x403940, 10.0f}, {0x406220, 0.1f},
        {0x401868, 5.0f}, {0x4024B8, 2.0f}, {0x401400, 0.5f}, {0x401768, 30.0f}, {0x406214, 40.0f},
        {0x40620C, 50.0f}, {0x406210, 60.0f}, {0x406204, 70.0f}, {0x406208, 80.0f}, {0x402374, 90.0f},
        {0x4023C8, 100.0f}, {0x406200, 91.0f}, {0x404494, 101.0f}, {0x4061F8, 110.0f}, {0x4061FC, 120.0f},
        {0x4037B0, 111.0f}};
    for (auto& s : singles) gi_lit_r4(s.first, s.second);
    const std::pair<uint32_t, double> doubles[] = {{0x401390, 4.0}, {0x401398, 1.0}, {0x407AC0, 0.05},
                                                   {0x404590, 0.5}, {0x4016C8, 600.0}, {0x402648, 2.0},
                                                   {0x406218, 1.5}};
    for (auto& d : doubles) gi_lit_r8(d.first, d.second);
    // Form1.
    uint32_t me = gi_form1();
    uint32_t statics = kit_alloc(0x800);
    gm_wr32(me + me::StaticBlock, statics);
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{8, 1}});
    gi_fixed_array(me + me::MenuItemTexts, 4, {{6, 0}});
    gi_fixed_array(me + me::MenuItemSlide, 4, {{5, 0}});
    gi_fixed_array(me + me::MenuQuadD, 4, {{1, 0}});
    gi_fixed_array(me + me::MenuQuadE, 4, {{2, 0}});
    gi_fixed_array(me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gi_fixed_array(gd::KeyState, 2, {{284, 0}});
    gm_wr32(gd::MainWindowHandle, HWND);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(gd::HighestStageReached, 1);  // five items
    gi_str(gd::LanguageCode, "a");
    gi_str(gd::SoundFolder, "S");
    gi_str(gd::AppFolder, "A");
    g_file1 = object({{0xAC, r2}});
    g_surface = object({{0x68, h_getdc}, {0xB0, r2}});
    gm_wr32(me + me::BackBuffer, g_surface);
    // Doubles: Form1 methods of other subsystems.
    const std::pair<uint32_t, host_fn> slots[] = {
        {f1::g_004EF1D0, r1}, {f1::g_00550830, r1}, {f1::g_004A6370, r1}, {0x304, h_file1},
        {f1::g_004EEAA0, r7}, {f1::g_004A9FA0, r1}, {f1::g_00506EA0, r1}, {f1::g_005071C0, r1},
        {f1::g_005064E0, r6}, {f1::g_004D13C0, r7}, {f1::g_004D1190, r5}, {f1::g_004EDF80, r2},
        {f1::g_004EB7E0, r1}, {f1::g_00538260, r2}, {f1::g_004D0D80, r2}, {f1::g_00505950, h_pace},
        {f1::g_00550340, up3}, {f1::g_00550790, up2}, {f1::g_00550610, up3}, {f1::g_005504B0, up3},
        {f1::g_004E9DF0, h_sin}, {f1::g_00506270, r6}, {f1::g_005072D0, r3}, {f1::g_004EDAE0, r8},
        {f1::g_00529600, r1}, {f1::g_00546C30, r1}, {f1::g_00545C70, r3},
    };
    for (auto& s : slots) gi_form1_slot(s.first, dispatch_register_host("bench slot", s.second));
    // Module procedures and Declare stubs.
    const std::pair<uint32_t, guest_fn> procs[] = {
        {0x5780C0, r0}, {0x57A190, r2}, {0x57A3C0, r1}, {0x585110, r0}, {0x576E60, r0}, {0x57DE40, r3},
        {0x57DD50, r7}, {0x57DF40, r1}, {0x5761A0, r1}, {0x40DE2C, h_focus}, {0x40D144, h_play},
        {0x40D18C, h_playing}, {0x40D210, r0}, {0x40D1CC, r0}, {0x40D2A0, r1},
    };
    for (auto& p : procs) dispatch_register_guest(p.first, p.second);
    return me;
}

void BM_MainPageFrame(benchmark::State& st) {
    uint32_t me = setup();
    uint32_t statics = gk_form1_statics(me);
    for (auto _ : st) {
        gm_wr32(gd::GameState, 0);
        gm_wr32(statics + st::MenuPage, 3);
        g_cpu.esp = GM_STACK_TOP;
        kit_call(0x559630, {me});
    }
    // The page ran: five items, and the drawer's item loop ended past the last one.
    if (gm_rdi32(me + me::MenuPageSize) != 4 || gm_rdi32(me + me::LoopI) != 5) st.SkipWithError("the main page did not run");
    st.SetLabel("n = 4, entry and exit included");
}
BENCHMARK(BM_MainPageFrame)->Unit(benchmark::kMicrosecond);

// ---- the light polygons on the emulated device -------------------------------------

struct light_rig { uint32_t me, dev, tex, args; };

uint32_t lcall(uint32_t target, std::initializer_list<uint32_t> args) {
    uint32_t esp0 = g_cpu.esp;
    const uint32_t* a = args.begin();
    for (size_t i = args.size(); i-- > 0;) gk_push(&g_cpu, a[i]);
    gk_push(&g_cpu, GM_FAKE_RET);
    dispatch_call(&g_cpu, target);
    g_cpu.esp = esp0;
    return g_cpu.eax;
}

light_rig light_setup() {
    light_rig r{};
    dx7_reset_for_tests();
    d3d_reset_for_tests();
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaObjSet", "__vbaFreeObj", "__vbaNew2", "__vbaRedim", "__vbaOnError"}) gi_import(n);
    r.me = gi_form1();
    gi_checks_off();  // the program's path: the tests' call checks off
    gm_wr32(r.me + me::StaticBlock, kit_alloc(0x800));
    gi_lit_r4(lit::ColourScale, 255.0f);
    gi_lit_r8(lit::ColourBias, 2147483648.0);
    gi_lit_r4(0x4016D0, 1.0f);  // the texture extent the grid spans
    uint32_t s = gi_fixed_array(r.me + me::SinTable, 4, {{360, 0}});
    uint32_t c = gi_fixed_array(r.me + me::CosTable, 4, {{360, 0}});
    for (int d = 0; d < 360; d++) {
        gm_wrf(s + 4u * (uint32_t)d, (float)std::sin(d * M_PI / 180));
        gm_wrf(c + 4u * (uint32_t)d, (float)std::cos(d * M_PI / 180));
    }
    uint32_t dx = dx7_create();
    gm_wr32(gd::DirectXObject, dx);
    uint32_t res = dx_result();
    dx_call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, dd);
    d3d_install();
    dx_call(dd, 0x38, {res});
    uint32_t d3d = gm_rd32(res);
    uint32_t back = dx_create(dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE});
    dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), back, res});
    r.dev = gm_rd32(res);
    gm_wr32(gd::Direct3DDeviceObject, r.dev);
    gm_wr32(r.me + me::BackBuffer, back);
    gm_wr32(r.me + me::DestBlendFactor, 2);
    // The logo copy: the screen-dimming sprite's 800 x 600 surface.
    r.tex = dx_create(dd, {.w = 800, .h = 600});
    dx_fill_all(r.tex, 0x00C08040u);
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{1, 0}});
    uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), 0);
    gm_wr32(e + rec::SpriteDefRecord::Surface, r.tex);
    gm_wr16(e + rec::SpriteDefRecord::TexWidth, 800);
    gm_wr16(e + rec::SpriteDefRecord::TexHeight, 600);
    gm_wr32(r.me + me::CurTexture, 0xFFFFFFFFu);
    r.args = kit_alloc(64);
    lcall(gm_rd32(gm_rd32(r.me) + f1::g_00506EA0), {r.me});  // blending on, as the frame does
    g_cpu.esp = GM_STACK_TOP;
    return r;
}

void light_polygon(const light_rig& r, float wu, float wv, bool additive) {
    const float v[] = {0, 0, 800, 600, 0, 1, 1, 1, 0.33f, wu, wv};
    for (int i = 0; i < 11; i++) gm_wrf(r.args + 4u * (uint32_t)i, v[i]);
    gm_wr32(r.args + 16, 20);
    gm_wr32(r.args + 44, 0);
    gm_wr16(r.args + 48, additive ? 0xFFFF : 0);
    uint32_t a = r.args;
    lcall(gm_rd32(gm_rd32(r.me) + f1::g_00552FB0),
          {r.me, a, a + 4, a + 8, a + 12, a + 16, a + 20, a + 24, a + 28, a + 32, a + 36, a + 40, a + 44, a + 48});
}

// One light-phase frame's polygons: 60 strips, 3 x 43 vertices, 1.44 Mpx.
void BM_LightPhasePolygons(benchmark::State& st) {
    light_rig r = light_setup();
    int i = 0;
    for (auto _ : st) {
        float w = 0.01f * (float)(i & 15);
        light_polygon(r, w, w * 0.5f, false);
        light_polygon(r, -w, w, true);
        light_polygon(r, w * 0.25f, w * 0.25f, true);
        i++;
    }
    st.counters["Mpx_per_s"] = benchmark::Counter(3.0 * 800 * 600 * (double)st.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LightPhasePolygons)->Unit(benchmark::kMillisecond);

// The rasteriser's own rate in this run: the same surface as one textured,
// blended full-screen quad drawn with DrawPrimitive.
void BM_RasterFullScreenQuad(benchmark::State& st) {
    light_rig r = light_setup();
    light_polygon(r, 0, 0, false);  // texture and states as the drawer leaves them
    uint32_t q = kit_alloc(4 * 32);
    const float xy[4][4] = {{0, 600, 0, 1}, {0, 0, 0, 1}, {800, 600, 1, 1}, {800, 0, 1, 0}};
    for (uint32_t k = 0; k < 4; k++) {
        gm_wrf(q + 32 * k + 0, xy[k][0]);
        gm_wrf(q + 32 * k + 4, xy[k][1]);
        gm_wrf(q + 32 * k + 12, 1.0f);
        gm_wr32(q + 32 * k + 16, 0x54FFFFFFu);
        gm_wrf(q + 32 * k + 24, xy[k][2]);
        gm_wrf(q + 32 * k + 28, k == 0 || k == 2 ? 1.0f : 0.0f);
    }
    uint32_t prim = gm_rd32(gm_rd32(r.dev) + DEV_DRAWPRIMITIVE);
    for (auto _ : st) lcall(prim, {r.dev, 5, 0x1C4, q, 4, 0});
    st.counters["Mpx_per_s"] = benchmark::Counter(800.0 * 600 * (double)st.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterFullScreenQuad)->Unit(benchmark::kMillisecond);

// ---- the key configuration page at rest ---------------------------------------------

struct key_rig { uint32_t me; fe::fe_ctx c; uint32_t esp; };

key_rig key_setup() {
    key_rig r{};
    dx7_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gi_machine();
    gi_imports_std();
    gi_declares();
    gdi_text_use_fonts(k_gk_sans, k_gk_mono);
    g_port_lang = LANG_EN;
    lock_install();
    for (const char* n : {"__vbaOnError", "#589", "__vbaLenBstr", "__vbaVarCat", "__vbaStrVarMove", "__vbaVarDup"})
        gi_import(n);
    gi_import("#660", lit::FormatSlot);
    gi_checks_off();
    r.me = gi_form1();
    gm_wr32(r.me + me::StaticBlock, kit_alloc(0x800));
    // The page's texts, the key names, the constants.
    const uint32_t texts[] = {0x414CBC, 0x414CE8, 0x414D24, 0x414DD8, 0x414E3C, 0x414E14, 0x414E50, 0x414E64, 0x414E78,
                              0x414E90, 0x414EA8, 0x414EC4, 0x414ED8, 0x414F18, 0x414F38, 0x414D80, 0x414F60, 0x414F74,
                              0x414F90, 0x414FC8, 0x4144E8, 0x4141F0};
    for (uint32_t a : texts) gi_lit_bstr(a, "Label");
    gi_lit_bstr(0x414FBC, "0.0");
    gi_lit_bstr(lit::EmptyString, "");
    gi_lit_bstr(lit::OtherLanguage, "b");
    gi_lit_bstr(lit::DefaultLanguage, "c");
    gi_lit_bstr(lit::CharsetLanguage, "a");
    gi_lit_bstr(lit::JoyNamePrefix, "Joy ");
    gi_lit_bstr(lit::JoyButtonInfix, " button ");
    gi_lit_bstr(lit::JoyButtonSuffix, "");
    gi_lit_bstr(0x41254C, "Arial");
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r8(0x401840, 100.0);
    gi_str(gd::LanguageCode, "b");
    // A row on joystick 0 with force feedback: ten buttons, two extra keys, the menu key.
    gi_fixed_array(gd::JoyButtonCode, 2, {{2, 0}, {32, 0}});
    for (int j = 0; j < 2; j++)
        for (int b = 0; b < 32; b++) gm_wr16(gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b), (uint16_t)(216 + 35 * j + b));
    gi_fixed_array(gd::JoystickNames, 4, {{2, 0}});
    gi_str(gk_fixed_elem(gd::JoystickNames, 0), "Pad");
    for (uint32_t named : {(uint32_t)gd::JoystickPresent, (uint32_t)gd::JoystickFlag, (uint32_t)gd::ForceFeedbackEnabled}) {
        gi_fixed_array(named, 2, {{2, 0}});
        gm_wr16(gk_fixed_elem(named, 0), GK_TRUE);
    }
    gi_fixed_array(r.me + me::RumbleStrength, 4, {{2, 0}});
    gm_wr32(gk_fixed_elem(r.me + me::RumbleStrength, 0), 7500);
    gi_fixed_array(gd::KeyState, 2, {{284, 0}});
    for (uint32_t a = 0; a < 10; a++) gm_wr32(gd::KeyConfig + 4 * a, 216 + a);
    gm_wr32(gd::KeyConfig + 120 + 4 * 4, 57);
    gm_wr32(gd::KeyConfig + 120 + 4 * 5, 28);
    gm_wr32(gd::KeyConfig + 240 + 4, 224);
    gm_wr32(gd::KeyConfig + 252, 1);
    // The back buffer: an emulated surface with its device context.
    uint32_t dx = dx7_create(), res = dx_result();
    dx_call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    gm_wr32(r.me + me::BackBuffer, dx_create(dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN}));
    gm_wr32(gd::MainWindowHandle, HWND);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    const std::pair<uint32_t, host_fn> slots[] = {
        {f1::g_00558890, r4_}, {f1::g_00506270, r6}, {f1::g_005072D0, r3}, {f1::g_00506EA0, r1}, {f1::g_005071C0, r1},
        {f1::g_00550340, up3}, {f1::g_005506C0, up3}, {f1::g_00550610, up3}, {f1::g_005504B0, up3},
    };
    for (auto& s : slots) gi_form1_slot(s.first, dispatch_register_host("bench slot", s.second));
    dispatch_register_guest(0x40DE2C, h_focus);
    // The driver's frame: the list and the locals at rest.
    g_cpu.esp = GM_STACK_TOP;
    r.c = fe::fe_ctx{r.me, GM_STACK_TOP - 0x100u};
    r.esp = r.c.ebp - fe::FE_FRAME - 0x10u;
    gmem_fill(r.c.ebp - fe::FE_FRAME, 0, fe::FE_FRAME, "bench");
    gm_wr32(r.c.at(fe::L_CAPTURED_KEY), 0xFFFFFFFFu);
    gm_wr16(r.c.at(fe::L_TEXT_LIST) + rec::TextListRecord::Selected, 3);
    gm_wr16(r.c.at(fe::L_CONFIRM_RELEASED), GK_TRUE);
    gm_wr16(r.c.at(fe::L_BACK_RELEASED), GK_TRUE);
    return r;
}

void BM_KeyPageFrameAtRest(benchmark::State& st) {
    key_rig r = key_setup();
    for (auto _ : st) {
        g_cpu.esp = r.esp;
        fe::fe_page_keys(&g_cpu, &r.c);
    }
    const uint32_t list = r.c.at(fe::L_TEXT_LIST);
    if (gm_rdi16(list + rec::TextListRecord::LastIndex) != 21 ||
        kit_read_bstr(gm_rd32(list + rec::TextListRecord::Text + 4 * 18)) != "Label75.0")
        st.SkipWithError("the key page did not build its rows");
    st.SetLabel("22 rows, 11 binding texts, 19 rows drawn twice");
}
BENCHMARK(BM_KeyPageFrameAtRest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
