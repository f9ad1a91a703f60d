#include "saves_fixture.h"
#include <algorithm>
#include <filesystem>
#include "kit/array_desc.h"
#include "kit/dx7_kit.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dinput.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "dx7/present.h"
#include "game/saves/saves_internal.h"
#include "platform/input.h"
#include "vbrt/typedio.h"

namespace wsv {

namespace {

namespace fs = std::filesystem;
typedef rec::PlayerRecord PR;
typedef rec::CampaignProgressRecord CP;
typedef rec::HighscoreRecord HR;

SaveFilesTest* g_test = nullptr;
dd_present_sink g_prev_sink = nullptr;

void sink(const gfx_tex* t, const void* px, int w, int h) {
    if (g_prev_sink) g_prev_sink(t, px, w, h);
    if (g_test) g_test->on_present();
}

void reset_media() {
    dx7_reset_for_tests();
    di_reset_for_tests();
    d3d_reset_for_tests();
    lock_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_draw_reset_for_tests();
}

struct text_lit { uint32_t at; const char* text; };
// Texts of the image on these roads (the save screen's, the slot names, the
// options and high-score file names, the default high-score names).
const text_lit kTexts[] = {
    {lit::EmptyString, ""},
    {lit::CharsetLanguage, "es"}, {lit::DefaultLanguage, "pt"}, {lit::OtherLanguage, "en"},
    {0x412994, "Nao gravar"}, {0x412AA4, " campanha"}, {0x412ABC, "Escolha um espaco"}, {0x412AD8, "P1: "},
    {0x412B2C, "P2: "}, {0x412AF4, " ("}, {0x412B14, "o lugar)"}, {0x412C4C, "Gravado!"},
    {0x41254C, "Arial"}, {0x4129D4, "save.ogg"}, {0x4129F8, "sem musica"}, {0x412BE8, "musica de novo"},
    {0x412BDC, ". "}, {0x412C2C, "Jogadores "}, {0x4128A4, "P nave "}, {0x40FD80, " "},
    {lit::ConfigVersionRead, "  "}  /* the version read back: two characters */, {lit::NoPictureMarker, "\\"}, {0x412698, "o"}, {0x4126A8, "0"},
    {lit::SoundPack, "sons"}, {0x412C78, "gravado.wav"},
    {lit::SaveSlotFileExtension, ".qsv"}, {lit::SaveSlotScratchName, "plain.tmp"}, {lit::FreeSlotText, "- livre -"},
    {lit::KeyboardGuid, "GUID_SysKeyboard"}, {lit::MissingField, " "},
    {lit::ConfigFileName, "config.cfg"}, {lit::ConfigVersion, "10"},
    {lit::HighscoreFileName, "Highscore.dat"},
    {0x42A5D4, "ALPHA"}, {0x42A5EC, "BRAVO"}, {0x42A5FC, "CHARLIE"}, {0x42A610, "DELTA"}, {0x42A620, "ECHO"},
    {0x42A630, "FOXTROT"}, {0x42A644, "GOLF"}, {0x42A650, "HOTEL"}, {0x42A660, "INDIA"}, {0x42A674, "JULIETT"},
    // The front end's slot list.
    {0x4144A8, "Espacos"}, {0x414464, "Continuar"}, {0x41447C, "Continue"}, {0x414368, "Continuar"},
    {0x4144D8, "Voltar"}, {0x4144E8, "Back"}, {0x4144FC, "Volver"},
};
struct num_lit { uint32_t at; bool dbl; double v; };
const num_lit kNums[] = {
    // The save screen's layout.
    {0x401748, false, 20}, {0x4051FC, false, 102}, {0x40250C, false, 100}, {0x4051F8, false, 752},
    {0x4051F4, false, 750}, {0x4051EC, false, 200}, {0x402628, false, 50}, {0x4051F0, false, 330},
    {0x401400, false, 0}, {0x4026C8, true, 7}, {lit::RumbleLevelSteps, true, 2}, {lit::PlayerFactorBase, true, 1},
    {lit::SetupCornerHeightAdd, true, 50},
    // Slot format versions: the save screen writes 4.0.
    {SV_VERSION_NEWEST, false, 4.0}, {SV_VERSION_OLD, false, 2.0}, {SV_VERSION_VARIANT, false, 3.0},
    {SV_VERSION_STAGE, false, 3.5},
    // Colour packing, the high-score key characters.
    {lit::ColourScale, false, 255}, {lit::ColourBias, true, 2147483648.0}, {lit::KeyCharRange, false, 256},
    // The options file's layout numbers: Val of the version text at most the
    // first is layout 1, equal to one of the others layouts 2 .. 10. The
    // seventh is the Double the save screen's grid also reads (7 slots a
    // column), so the numbers here are the layouts' own and the version "10".
    {0x401398, true, 1}, {0x4016C8, true, 2}, {0x402648, true, 3}, {0x401390, true, 4}, {0x401898, true, 5},
    {0x402530, true, 6}, {0x4026A0, true, 8}, {0x403658, true, 9}, {0x401870, true, 10},
};

void owner(uint32_t at, const kit_owner& o) {
    gmem_move(at, o.build(), OD_ENTRIES + OD_ENTRY_SIZE * (uint32_t)o.entries.size(), "test");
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

void SaveFilesTest::on_present() {
    frames++;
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
    gi_imports_std();
    for (const char* n :
         {"__vbaOnError", "__vbaGet3", "__vbaPut3", "__vbaGetOwner3", "__vbaPutOwner3", "__vbaRecDestruct",
          "__vbaCopyBytes", "__vbaLsetFixstr", "__vbaRedim", "__vbaRedimPreserve", "__vbaErase", "__vbaFreeStr",
          "__vbaFreeObj", "__vbaObjSet", "__vbaObjSetAddref", "__vbaNew2", "__vbaAryConstruct2", "__vbaAryDestruct",
          "__vbaAryLock", "__vbaAryUnlock", "__vbaUbound", "__vbaExitProc", "__vbaVarVargNofree", "__vbaVarCmpEq",
          "__vbaBoolVarNull", "#516", "#529", "#531", "#554", "#570", "#580", "#581", "#589", "#593", "#609", "#645",
          "#685"})
        gi_import(n);
    gi_import("#578", lit::FileLenSlot);
    gi_import("#712", lit::ReplaceSlot);
    gi_import("__vbaVarXor", lit::HighscoreFoldSlot);
    gi_import("__vbaI4Var", lit::HighscoreLongSlot);
    gi_declares();
    lock_install();
    roots = vfs_make_roots();
    fs::create_directories(roots.appdata);
    me = gi_form1();
    statics = kit_alloc(0x680);
    gm_wr32(me + me::StaticBlock, statics);

    for (const text_lit& t : kTexts) gi_lit_bstr(t.at, t.text);
    for (const num_lit& n : kNums) n.dbl ? gi_lit_r8(n.at, n.v) : gi_lit_r4(n.at, (float)n.v);
    gi_str(gd::DataFolder, "C:\\APPDATA\\");
    gi_str(gd::SaveSlotFolder, "C:\\APPDATA\\Saves\\");
    gi_str(gd::GameDataPath, "Mundo\\");
    gi_str(gd::SoundFolder, "C:\\QUORB\\Sons\\");
    gi_str(gd::LanguageCode, "pt");

    // The record descriptors of the slot's state block and of the high-score file.
    owner(lit::CampaignProgressFileDescriptor, kit_owner(CP::SIZE).str(CP::NextStageSpec));
    owner(lit::PlayerFileDescriptor, kit_owner(PR::SIZE).str(PR::PlayerName));
    owner(lit::ForceDeviceFileDescriptor, kit_owner(rec::ForceDevice::SIZE));
    owner(lit::PyrocoreFileDescriptor, kit_owner(48));
    owner(lit::BeamStatesFileDescriptor, kit_owner(104).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, 2, 52));
    owner(lit::ByteArrayDescriptor, kit_owner(4).dyn_array(0, OK_BYTES4, 1, OF_FIXED));
    gmem_move(lit::HighscoreRecordIO, kit_owner(HR::SIZE).fixstr(0, 16).build(), 22, "test");
    gmem_move(lit::HighscoreDescriptor, kit_rec(HR::SIZE).build(), 64, "test");

    // Form1's and the modules' arrays these roads use.
    gi_fixed_array(me + me::Players, PR::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PlayerWeapons, rec::PlayerWeaponRecord::SIZE, {{2, 0}});
    gi_fixed_array(me + me::PyrocoreParticles, 48, {{4, 0}});
    gi_fixed_array(me + me::BeamStates, 52, {{2, 0}});
    gi_fixed_array(me + me::DisplayedScore, 4, {{2, 0}});
    gi_fixed_array(me + me::RumbleStrength, 4, {{2, 0}});
    gi_fixed_array(gd::HighscoreTable, HR::SIZE, {{10, 0}});
    gi_fixed_array(gd::HighscoreNameKey, 4, {{2, 0}});
    gi_fixed_array(gd::KeyState, 2, {{283, 0}});
    gi_fixed_array(gd::JoyLeftCode, 2, {{2, 0}});
    gi_fixed_array(gd::JoyUpCode, 2, {{2, 0}});
    gi_fixed_array(gd::JoyRightCode, 2, {{2, 0}});
    gi_fixed_array(gd::JoyDownCode, 2, {{2, 0}});
    gi_fixed_array(gd::JoyButtonCode, 2, {{2, 0}, {32, 0}});
    for (int32_t j = 0; j < 2; j++) {
        gm_wr16(gk_fixed_elem(gd::JoyLeftCode, j), (uint16_t)(212 + 35 * j));
        gm_wr16(gk_fixed_elem(gd::JoyUpCode, j), (uint16_t)(213 + 35 * j));
        gm_wr16(gk_fixed_elem(gd::JoyRightCode, j), (uint16_t)(214 + 35 * j));
        gm_wr16(gk_fixed_elem(gd::JoyDownCode, j), (uint16_t)(215 + 35 * j));
        for (int32_t b = 0; b < 32; b++)
            gm_wr16(gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b), (uint16_t)(216 + 35 * j + b));
    }
    gi_fixed_array(gd::JoystickPresent, 2, {{2, 0}});
    gi_fixed_array(gd::JoystickFlag, 2, {{2, 0}});
    gi_fixed_array(gd::JoystickDevices, 4, {{2, 0}});
    gi_fixed_array(gd::ForceFeedbackEnabled, 2, {{2, 0}});
    gi_fixed_array(gd::ForceEffectState, 4, {{2, 0}});
    gi_dyn_array(me + me::MessageLines, 4, {{1, 0}}, 0x0180);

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

    // The keyboard through the game's own set-up on the emulated DirectInput,
    // and player 1's default keys.
    di_install();
    ASSERT_EQ(gi_run(0x577F60u, {}).exit, 0);
    ASSERT_NE(gm_rd32(gd::KeyboardDevice), 0u) << kit_log_text();
    ASSERT_EQ(gi_run(0x504BA0u, {me, 0, 0}).exit, 0);

    // The frame pacing on the fake clock; the present sink steps the script.
    gi_fake_clock(1000);
    gm_wr32(me + me::NextFrameTick, 1000);
    g_test = this;
    g_prev_sink = dd_set_present_sink(sink);
}

void SaveFilesTest::TearDown() {
    dd_set_present_sink(g_prev_sink);
    g_test = nullptr;
    kit_call(kit_thunk("#554"), {});
    reset_media();
}

}  // namespace wsv
