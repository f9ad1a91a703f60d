#include "saves_fixture.h"
#include "whole_kit.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "kit/array_desc.h"
#include "kit/dx7_kit.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dinput.h"
#include "dx7/dsound.h"
#include "kit/input_kpa.h"
#include "kit/sound_kit.h"
#include <SDL.h>
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "dx7/present.h"
#include "game/common/gamedata_map.h"
#include "game/saves/saves_internal.h"
#include "platform/input.h"
#include "machine/rt.h"
#include "vbrt/typedio.h"

namespace wsv {

namespace {

namespace fs = std::filesystem;
enum : uint32_t { SPRITES = 4 };
typedef rec::PlayerRecord PR;
typedef rec::CampaignProgressRecord CP;
typedef rec::HighscoreRecord HR;

SaveFilesTest* g_test = nullptr;
dd_present_sink g_prev_sink = nullptr;

void sink(const gfx_tex* t, const void* px, int w, int h) {
    if (g_prev_sink) g_prev_sink(t, px, w, h);
    if (g_test) g_test->on_present(px, w, h);
}

// The platform's event pump: no window, nothing asks to quit.
int pump() { return 1; }

void reset_media() {
    dsound_reset_for_tests();
    dx7_reset_for_tests();
    di_reset_for_tests();
    d3d_reset_for_tests();
    lock_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_draw_reset_for_tests();
}

}  // namespace

std::string SaveFilesTest::bytes_at(uint32_t a, uint32_t n) {
    std::string s(n, 0);
    if (n) gmem_read(&s[0], a, n, "test");
    return s;
}

std::vector<std::string> SaveFilesTest::appdata_files() const {
    std::vector<std::string> v;
    for (auto& e : fs::recursive_directory_iterator(roots.appdata))
        if (e.is_regular_file()) v.push_back(fs::relative(e.path(), roots.appdata).generic_string());
    std::sort(v.begin(), v.end());
    return v;
}

bool SaveFilesTest::snap_has(uint32_t rgb, int x0, int y0, int x1, int y1) const {
    for (int y = std::max(y0, 0); y < std::min(y1, snap_h); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, snap_w); x++) {
            const uint8_t* p = &snap[4 * ((size_t)y * (size_t)snap_w + (size_t)x)];
            const double k = std::max({p[0], p[1], p[2]}) / 255.0;
            bool near = k >= 0.6;
            for (int c = 0; c < 3; c++) near &= std::abs(p[c] - k * (double)((rgb >> (16 - 8 * c)) & 0xFF)) <= 24.0;
            if (near) return true;
        }
    return false;
}

void SaveFilesTest::on_present(const void* rgba, int w, int h) {
    frames++;
    if (frames == snap_at && rgba && w > 0 && h > 0) {
        snap.assign((const uint8_t*)rgba, (const uint8_t*)rgba + 4 * (size_t)w * (size_t)h);
        snap_w = w;
        snap_h = h;
    }
    for (int k = 0; k < 256; k++) gi_key(k, false);
    const key_step* now = nullptr;
    for (const key_step& s : keys)
        if (s.frame <= frames) now = &s;
    if (now)
        for (int d : now->diks) gi_key(d, true);
    gi_frame_tick("the save-files run");
}

void SaveFilesTest::SetUp() {
    reset_media();
    gi_machine();
    wgk::write_image();
    // The imports the image calls through fixed slots first: the others take
    // the free slots.
    gi_import("#578", lit::FileLenSlot);
    gi_import("#712", lit::ReplaceSlot);
    gi_import("#524", lit::RightTrimSlot);
    gi_import("__vbaVarCmpGe", lit::ExtraLifeCompareSlot);
    gi_import("__vbaVarAnd", lit::ExtraLifeAndSlot);
    gi_import("__vbaVarMul", lit::ExtraLifeDoubleSlot);
    gi_import("__vbaVarXor", lit::HighscoreFoldSlot);
    gi_import("__vbaI4Var", lit::HighscoreLongSlot);
    gi_import("#607", lit::StringSlot);
    gi_import("#569", 0x4011F4);           // Loc, for the pack reader
    gi_import("#570", 0x40129C);           // LOF
    gi_import("#568", 0x4011EC);           // Seek
    gi_import("__vbaFileSeek", 0x401280);  // Seek #
    gi_imports_std();
    for (const char* n :
         {"__vbaOnError", "__vbaGet3", "__vbaPut3", "__vbaGetOwner3", "__vbaPutOwner3", "__vbaRecDestruct",
          "__vbaCopyBytes", "__vbaLsetFixstr", "__vbaRedim", "__vbaRedimPreserve", "__vbaErase", "__vbaFreeStr",
          "__vbaFreeObj", "__vbaObjSet", "__vbaObjSetAddref", "__vbaNew2", "__vbaAryConstruct2", "__vbaAryDestruct",
          "__vbaAryLock", "__vbaAryUnlock", "__vbaUbound", "__vbaExitProc", "__vbaVarVargNofree", "__vbaVarCmpEq",
          "__vbaBoolVarNull", "__vbaVarCat", "__vbaVarTstEq", "__vbaFpI2", "__vbaAryCopy", "__vbaStrVarMove", "#516", "#520", "#528", "#529",
          "#531", "#532", "#554", "#580", "#581", "#589", "#593", "#609", "#645",
          "#685"})
        gi_import(n);
    gi_declares();
    gm_wr32(gd::PumpMessageStatics, kit_alloc(28));  // the message pump's Static MSG record, as the run time links it
    lock_install();
    roots = vfs_make_roots();
    fs::create_directories(roots.appdata);
    me = gi_form1();
    statics = gi_form1_statics(me);

    gi_str(gd::DataFolder, "C:\\APPDATA\\");
    gi_str(gd::AppFolder, "C:\\QUORB\\");
    gi_str(gd::SaveSlotFolder, "C:\\APPDATA\\Saves\\");
    gi_str(gd::GameDataPath, "Mundo\\");
    gi_str(gd::SoundFolder, "C:\\QUORB\\Sons\\");
    gi_str(gd::LanguageCode, "E");  // the default language

    // Form1's and the modules' arrays, as the forms' and modules' descriptors
    // leave them at start, and the message lines.
    gi_declared_arrays("me", me);
    gi_declared_arrays("gd", 0);
    gi_joystick_codes();
    gi_declared_dyn("me", me, me::MessageLines, 1);

    gi_declared_dyn("me", me, me::ExtractionFolders, 1);  // as the form makes it: 0 To 0

    // The emulated DirectSound, the sound slots' descriptor, and the save
    // screen's sound in its pack in the game folder.
    ASSERT_TRUE(skit_audio_hold());
    gm_wr32(gd::DirectSoundObject, dsound_create());
    gm_wr32(gd::SoundHighestSlot, (uint32_t)-1);
    skit_wav_spec w;
    w.channels = 2;
    w.data = skit_pcm16({1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> wav = skit_wav(w);
    fs::create_directories(roots.game + "/Data");
    vfs_write(roots.game + "/Data/Sound.kpa", kit_kpa_bytes({{"gravado.wav", std::string(wav.begin(), wav.end())}}));

    // DirectDraw with a flipping primary surface and its back buffer, the
    // Direct3D device on the back buffer.
    dx = dx7_create();
    ASSERT_NE(dx, 0u);
    gm_wr32(gd::DirectXObject, dx);
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
    dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, dd);
    dx_surf_req q;
    q.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    q.backbuffers = 1;
    primary = dx_create(dd, q);
    ASSERT_NE(primary, 0u);
    res = dx_result();
    ASSERT_EQ(dx_call(primary, 0x50, {kit_alloc(16), res}), 0u);
    bb = gm_rd32(res);
    gm_wr32(me + me::PrimarySurface, primary);
    gm_wr32(me + me::BackBuffer, bb);
    d3d_install();
    res = dx_result();
    ASSERT_EQ(dx_call(dd, 0x38, {res}), 0u);
    d3d = gm_rd32(res);
    gm_wr32(gd::Direct3DObject, d3d);
    res = dx_result();
    ASSERT_EQ(dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), bb, res}), 0u);
    dev = gm_rd32(res);
    gm_wr32(gd::Direct3DDeviceObject, dev);
    // The sprite table: every quad of Form1 starts at entry 0, a small picture.
    gi_declared_dyn("gd", 0, gd::SpriteDefs, SPRITES);
    gm_wr32(gd::SpriteDefHighest, SPRITES - 1);
    for (int32_t i = 0; i < (int32_t)SPRITES; i++) {
        typedef rec::SpriteDefRecord SD;
        dx_surf_req sq;
        sq.w = 32;
        sq.h = 32;
        sq.caps = DDSCAPS_OFFSCREENPLAIN;
        uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), i);
        gm_wr32(e + SD::Surface, dx_create(dd, sq));
        gm_wr16(e + SD::TexWidth, 32);
        gm_wr16(e + SD::TexHeight, 32);
        gm_wr32(e + SD::SrcRect + 8, 32);
        gm_wr32(e + SD::SrcRect + 12, 32);
    }

    // The keyboard through the game's own set-up on the emulated DirectInput,
    // and player 1's default keys.
    di_install();
    ASSERT_EQ(gi_run(0x577F60u, {}).exit, 0);
    ASSERT_NE(gm_rd32(gd::KeyboardDevice), 0u) << kit_log_text();
    ASSERT_EQ(gi_run(0x504BA0u, {me, 0, 0}).exit, 0);

    // The frame pacing on the fake clock; the present sink steps the script.
    gi_fake_clock_dx(1000);  // the emulation's DirectX7, its TickCount on the fake clock
    gm_wr16(me + me::FrameLimiterOn, GK_TRUE);
    gm_wr32(me + me::NextFrameTick, 1000);
    g_rt_pump = pump;
    g_test = this;
    g_prev_sink = dd_set_present_sink(sink);
}

void SaveFilesTest::TearDown() {
    wgk::image_check_off();
    dd_set_present_sink(g_prev_sink);
    g_test = nullptr;
    kit_call(kit_thunk("#554"), {});
    reset_media();
}

}  // namespace wsv
