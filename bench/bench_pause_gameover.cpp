// Cost of one pause-menu frame during a tear with the fade running, and of
// one game-over countdown frame, on the real emulation: DirectDraw blits and
// fills, the quads on the emulated Direct3D device and rasteriser, the GDI
// text procedures with real fonts. The present and the frame pacing are
// doubles that return at once (the present's copy is measured in
// bench_present); the game-over frame includes the screen's entry and exit
// (the freeze surface, the score insert double, the music doubles).
#include <benchmark/benchmark.h>
#include <cmath>
#include "kit/dx7_kit.h"
#include "kit/gameimg.h"
#include "kit/gdi_kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/saves/saves_internal.h"
#include "machine/dispatch.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "vbrt/bstr.h"

namespace {

// Times one call of sv_pause_frame and one complete run of the guest procedure at 0x521790. Both
// benchmarks begin with setup(), which resets the emulated DirectX and GDI state, builds the form
// with its tables and literals, creates the device, back buffer and five sprite textures, and
// installs the doubles. The two sides meet in g_frames_left and GameState: h_pace counts the first
// down and writes 10 to the second when it runs out, so a benchmark has to set the counter before
// it calls.
enum : uint32_t { HWND = 0x1234u, Q_BACKGROUND = 0, Q_STAGE = 1, Q_DIM = 2, Q_OVERLAY = 3, Q_FULL = 4 };

void r0(guest_cpu* cpu) { RET(0, 0); }
void r1(guest_cpu* cpu) { RET(1, 0); }
void r2(guest_cpu* cpu) { RET(2, 0); }
// The answer goes back through the address in the third argument, so the double must write a
// 16-bit zero there, or the caller would read whatever the cell held before.
void up3(guest_cpu* cpu) { gm_wr16(ARG(2), 0); RET(3, 0); }
// Gives the same handle that setup() stores in MainWindowHandle, so a comparison of the two finds
// them equal.
void h_focus(guest_cpu* cpu) { RET(0, HWND); }
void h_play(guest_cpu* cpu) { RET(1, 0xFFFFFFFFu); }
void h_insert(guest_cpu* cpu) { RET(3, 1); }
int g_frames_left = 0;
void h_pace(guest_cpu* cpu) {
    // The count drops before the test: a start value of 1 ends the screen on the first call, and
    // so would 0, which becomes -1.
    if (--g_frames_left <= 0) gm_wr32(gd::GameState, 10);
    RET(2, 0);
}

// Makes a grey surface and enters it in the SpriteDefs record at index, with its size also written
// as the right and bottom edges of the source rectangle. SpriteDefs must already be dimensioned to
// hold that index.
uint32_t texture(uint32_t dd, int32_t w, int32_t h, int32_t index) {
    uint32_t s = dx_create(dd, {.w = w, .h = h});
    dx_fill_all(s, 0x00808080u);
    uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), index);
    gm_wr32(e + rec::SpriteDefRecord::Surface, s);
    gm_wr16(e + rec::SpriteDefRecord::TexWidth, (uint16_t)w);
    gm_wr16(e + rec::SpriteDefRecord::TexHeight, (uint16_t)h);
    gm_wr32(e + rec::SpriteDefRecord::SrcRect + 8, (uint32_t)w);
    gm_wr32(e + rec::SpriteDefRecord::SrcRect + 12, (uint32_t)h);
    return s;
}

// These are guest addresses, not host pointers: the form, the DirectDraw object and the back
// buffer surface.
struct rig { uint32_t me, dd, back; };

rig setup() {
    rig r{};
    // The library may enter a benchmark function several times while it settles the iteration
    // count, so state from an earlier pass is cleared before anything new is built.
    dx7_reset_for_tests();
    d3d_reset_for_tests();
    lock_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_draw_reset_for_tests();
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaNew2", "__vbaOnError",
                          "__vbaCopyBytes", "__vbaAryConstruct2", "__vbaAryDestruct", "__vbaAryLock", "__vbaAryUnlock",
                          "__vbaRedimPreserve", "__vbaUbound", "#593", "#712", "#685"})
        gi_import(n);
    gdi_text_use_fonts(k_gk_sans, k_gk_mono);
    lock_install();
    gi_declares();
    r.me = gi_form1();
    gi_checks_off();  // the program's path
    const uint32_t me = r.me;
    gm_wr32(me + me::StaticBlock, kit_alloc(0x800));
    gi_lit_r4(lit::ColourScale, 255.0f);
    gi_lit_r8(lit::ColourBias, 2147483648.0);
    uint32_t s = gi_fixed_array(me + me::SinTable, 4, {{360, 0}});
    uint32_t c = gi_fixed_array(me + me::CosTable, 4, {{360, 0}});
    // One entry for each whole degree from 0 to 359; entry 90 holds 1 in the sine table and
    // practically 0 in the cosine table.
    for (int d = 0; d < 360; d++) {
        gm_wrf(s + 4u * (uint32_t)d, (float)std::sin(d * M_PI / 180));
        gm_wrf(c + 4u * (uint32_t)d, (float)std::cos(d * M_PI / 180));
    }
    gi_fixed_array(me + me::GreyLevelColours, 4, {{256, 0}});
    gm_wr32(gk_fixed_elem(me + me::GreyLevelColours, 255), 0x00FFFFFFu);
    gi_fixed_array(me + me::Players, rec::PlayerRecord::SIZE, {{2, 0}});
    gi_str(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::PlayerName, "Piloto");
    gi_str(gk_fixed_elem(me + me::Players, 1) + rec::PlayerRecord::PlayerName, "Outro");
    // This is the highest index, not a count: 1 covers the two players named above.
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(gd::MainWindowHandle, HWND);
    // Equal to the DefaultLanguage literal below and different from CharsetLanguage and
    // OtherLanguage, so of the three only the default one matches.
    gi_str(gd::LanguageCode, "pt");
    gi_str(gd::GameDataPath, "Fase 1");
    gi_str(gd::SoundFolder, "S");
    gi_lit_bstr(lit::DefaultLanguage, "pt");
    gi_lit_bstr(lit::CharsetLanguage, "xx");
    gi_lit_bstr(lit::OtherLanguage, "en");
    gi_lit_bstr(lit::MenuFontFace, "Arial");
    gi_lit_bstr(lit::GameOverCaptionFace, "Arial");
    gi_lit_bstr(0x412534u, "FIM DE JOGO");
    gi_lit_bstr(0x412590u, " - lugar ");
    gi_lit_bstr(0x412650u, "Continuar");
    gi_lit_bstr(0x412688u, "Sair");
    gi_lit_bstr(0x411A8Cu, " - ");
    gi_lit_bstr(0x4126BCu, " e ");
    // The pause menu's box, the band and the tear; the game-over screen's noise.
    const std::pair<uint32_t, float> singles[] = {
        {0x404410, 288.0f}, {0x40440C, 400.0f}, {0x404408, 77.0f}, {0x404404, 300.0f}, {0x404400, 440.0f},
        {0x4043FC, 0.01f},  {0x403ED0, 0.5f},   {0x401738, 4.0f},  {0x4024B4, 8.0f},   {0x403914, 0.5f},
        {0x4016D0, 2.0f},   {0x401748, 6.0f},
    };
    // Singles and doubles need separate writers because they take 4 and 8 bytes. Some values exist
    // in both widths, such as 288 at 0x404410 and at 0x404420, and have to be kept in step.
    for (auto& v : singles) gi_lit_r4(v.first, v.second);
    const std::pair<uint32_t, double> doubles[] = {
        {0x404420, 288.0}, {0x404418, 77.0}, {0x401398, 2.0},  {0x4016C8, 2.0},  {0x4024F0, 20.0},
        {0x4013F0, 1.0},   {0x401740, 8.0},  {0x402648, 2.0},  {0x403848, 0.05}, {0x4016B0, 800.0},
        {0x401758, 600.0}, {0x403EC8, 800.0}, {0x401870, 3.0}, {0x401730, 0.1},
    };
    for (auto& v : doubles) gi_lit_r8(v.first, v.second);
    // DirectDraw, the device and the back buffer it draws into.
    uint32_t dx = dx7_create();
    gm_wr32(gd::DirectXObject, dx);
    // The calls below share this one result cell, so each object address must be read out before
    // the next call overwrites it.
    uint32_t res = dx_result();
    dx_call(dx, 0x10, {0, res});
    r.dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, r.dd);
    d3d_install();
    dx_call(r.dd, 0x38, {res});
    uint32_t d3d = gm_rd32(res);
    // Direct3D renders only into a surface created with the 3DDEVICE capability, and this one
    // becomes the device's target below.
    r.back = dx_create(r.dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE});
    // Gives the back buffer varied content instead of one flat colour; pixel (10, 3) becomes 70 ^
    // 39 = 97.
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) dx_set_px(r.back, x, y, (uint32_t)((x * 7) ^ (y * 13)) & 0x00FFFFFFu);
    dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), r.back, res});
    gm_wr32(gd::Direct3DDeviceObject, gm_rd32(res));
    gm_wr32(me + me::BackBuffer, r.back);
    gm_wr32(me + me::DestBlendFactor, 2);
    // Matches none of the sprite indices 0 to 4, so no texture counts as already selected.
    gm_wr32(me + me::CurTexture, 0xFFFFFFFFu);
    gm_wr32(me + me::BlitRectA + 8, 800);
    gm_wr32(me + me::BlitRectA + 12, 600);
    // Must come before the texture() calls, which write into these five records, one for each Q_
    // index.
    gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{5, 0}});
    texture(r.dd, 64, 64, Q_BACKGROUND);
    texture(r.dd, 64, 64, Q_STAGE);
    texture(r.dd, 800, 600, Q_DIM);
    texture(r.dd, 512, 512, Q_OVERLAY);
    texture(r.dd, 64, 64, Q_FULL);
    gm_wr32(me + me::QuadBackground, Q_BACKGROUND);
    gm_wr32(me + me::QuadStageLayer, Q_STAGE);
    gm_wr32(me + me::QuadScreenDim, Q_DIM);
    gm_wr32(me + me::QuadOverlay, Q_OVERLAY);
    gm_wr32(me + me::QuadFullScreen, Q_FULL);
    // Doubles for the present, the pacing, the input and the other subsystems.
    const std::pair<uint32_t, host_fn> slots[] = {
        {f1::g_004D0D80, r2},      {f1::g_00505950, h_pace},  {f1::g_00550340, up3}, {f1::g_005506C0, up3},
        {f1::g_004EEAA0, r1},
    };
    for (auto& v : slots) gi_form1_slot(v.first, dispatch_register_host("bench slot", v.second));
    const std::pair<uint32_t, guest_fn> procs[] = {
        {0x5780C0, r0}, {0x57A3C0, r1}, {0x585110, r0}, {0x577A90, h_insert}, {0x40DE2C, h_focus},
        {0x40D144, h_play}, {0x40D210, r0}, {0x40D1CC, r0}, {0x40D2A0, r1},
    };
    // These doubles are registered at fixed guest addresses, whereas the group above is reached
    // through slots of the form.
    for (auto& v : procs) dispatch_register_guest(v.first, v.second);
    g_cpu.esp = GM_STACK_TOP;
    return r;
}

// One pause frame in the last quarter of a tear (four-pixel noise dots, two
// flicker lines), with the fade from the previous screen drawn.
void BM_PauseFrameDuringTear(benchmark::State& st) {
    rig r = setup();
    const uint32_t me = r.me;
    // The frame function is called directly, not through the whole pause screen, so the locals it
    // reads are prepared here by hand.
    gk_frame f(&g_cpu, SV_PM_BYTES);
    sv_pause p{&g_cpu, &f, me};
    gm_wr16(p.at(SV_PM_TRUE), GK_TRUE);
    // The seven message lines and the still frame.
    gm_wr16(lit::PauseLinesTemplate, 1);
    // The template follows the SAFEARRAY layout: one dimension, 4-byte elements at offset 4 and
    // the element count of 7 at offset 16.
    gm_wr32(lit::PauseLinesTemplate + 4, 4);
    gm_wr32(lit::PauseLinesTemplate + 16, 7);
    gk_import(&g_cpu, "__vbaAryConstruct2", {p.at(SV_PM_LINES), lit::PauseLinesTemplate, 8});
    for (int32_t i = 0; i < 7; i++) gm_wr32(p.line(i), bstr_from_utf8("Mensagem de teste numero sete"));
    uint32_t snap = dx_create(r.dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN});
    dx_fill_all(snap, 0x00406080u);
    gm_wr32(p.at(SV_PM_SNAPSHOT), snap);
    // Left, top, right and bottom of a 400 x 300 box at (288, 77), agreeing with the box literals
    // written in setup().
    gm_wr32(me + me::DestRect + 0, 288);
    gm_wr32(me + me::DestRect + 4, 77);
    gm_wr32(me + me::DestRect + 8, 688);
    gm_wr32(me + me::DestRect + 12, 377);
    // Taken once the locals exist, so restoring it after each frame keeps them in place and stops
    // leftover stack use from adding up.
    const uint32_t esp0 = g_cpu.esp;
    int32_t amplitude = 0;
    for (auto _ : st) {
        // The frame moves these values on, so they are put back each time; otherwise later
        // iterations would measure other phases of the tear.
        gm_wr32(p.at(SV_PM_SCAN), 120);
        gm_wr32(p.at(SV_PM_TEAR), 141);
        gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
        gm_wrf(me + me::ScreenFade, 0.6f);
        // Far more than the loop will use up, so h_pace does not write the ending state in the
        // middle of a run.
        g_frames_left = 1 << 30;
        sv_pause_frame(p);
        g_cpu.esp = esp0;
        amplitude = gm_rdi32(p.at(SV_PM_AMPLITUDE));
    }
    // One frame takes the tear from 141 to 145; another value means the expected path was not
    // measured.
    if (gm_rdi32(p.at(SV_PM_TEAR)) != 145) st.SkipWithError("the frame did not run the tear");
    st.SetLabel("tear phase 141, fade on, 7 lines; last flicker amplitude " + std::to_string(amplitude));
}
BENCHMARK(BM_PauseFrameDuringTear)->Unit(benchmark::kMillisecond);

// One game-over countdown frame (dots, scratches, caption, countdown, two
// name lines, a tear, the overlay), entry and exit included.
void BM_GameOverCountdownFrame(benchmark::State& st) {
    rig r = setup();
    const uint32_t me = r.me, result = kit_alloc(4);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    for (auto _ : st) {
        // The previous iteration ended with 10 here, so both the state and the frame count are set
        // again to make each run start alike.
        gm_wr32(gd::GameState, 0);
        g_frames_left = 1;
        g_cpu.esp = GM_STACK_TOP;
        kit_call(0x521790, {me, result});
    }
    // The state was zeroed before the call, so 10 shows that the last run got as far as the pacing
    // double.
    if (gm_rdi32(gd::GameState) != 10) st.SkipWithError("the screen did not run its frame");
    st.SetLabel("one frame, entry and exit included");
}
BENCHMARK(BM_GameOverCountdownFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
