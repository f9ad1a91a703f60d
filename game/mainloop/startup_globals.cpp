// Start-up values of the game globals: random seed, program and data
// folders, option defaults, table counters, the slot pools and the joystick
// key codes. The options file read afterwards may replace any of them.
#include <cmath>
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_SEPARATOR = lit::Backslash,        // path separator
    LIT_SAVE_SUB = lit::SaveSubFolder,     // save sub-folder name
    LIT_LANGUAGE = lit::DefaultLanguage,   // default language code
    LIT_PI_FACTOR = 0x401390u,             // Double: factor of the arctangent
    LIT_PI_ATAN = 0x401398u,               // Double: argument of the arctangent
    CSIDL_APPDATA = 26,
    JOY_FIRST_CODE = 212, JOY_CODE_STRIDE = 35, JOY_BUTTONS = 32,
    COLOR_DEPTH = 32,
    SLOT_POOLS = 7,
    VT_STRING = 8,
};
// Upper bounds of the slot pools' entry arrays; -1: the pool gets none.
const int32_t kPoolUpper[SLOT_POOLS] = {10, 50, 20, 100, -1, 20, 15};

int ends_with(uint32_t b, uint32_t sep) {
    uint32_t n = 0, m = 0;
    const uint16_t* u = gk_units(b, &n);
    const uint16_t* s = gk_units(sep, &m);
    // Right(x, 1) compared with the whole separator text.
    if (m == 0) return n == 0;
    return n >= 1 && m == 1 && u[n - 1] == s[0];
}
}  // namespace

void g_004A5E20(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    // +0 Timer Variant, +16 App object, +20 App title, +24 sub-folder, +28 trailing flag,
    // +32 folder id, +36 prefer flag, +40 String temporary
    gk_frame f(cpu, 44);

    // 1. Randomize Timer.
    double t = gk_import_fp(cpu, "#535", {});
    var_set_r4(f.at(0), gk_r4(t));
    gk_import(cpu, "#594", {f.at(0)});
    var_clear(cpu, f.at(0));

    // 2. The program folder, with a trailing separator.
    uint32_t app = gk_app(cpu, f.at(16));
    gk_method(cpu, app, GK_APP_PATH, {f.at(40)}, GK_IFACE_APP);
    gk_str_put(gd::AppFolder, gm_rd32(f.at(40)));
    gm_wr32(f.at(40), 0);
    gk_obj_free(cpu, f.at(16));
    if (!ends_with(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_SEPARATOR)))
        gk_str_put(gd::AppFolder, bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_SEPARATOR)));
    gk_import(cpu, "#533", {gm_rd32(gd::AppFolder)});
    gk_import(cpu, "#530", {gm_rd32(gd::AppFolder)});

    // 3. The user data folders.
    app = gk_app(cpu, f.at(16));
    gk_method(cpu, app, GK_APP_TITLE, {f.at(20)}, GK_IFACE_APP);
    gk_obj_free(cpu, f.at(16));
    gm_wr32(f.at(24), gk_lit_bstr_dup(LIT_SAVE_SUB));
    gm_wr16(f.at(28), GK_TRUE);
    gm_wr32(f.at(32), CSIDL_APPDATA);
    gm_wr16(f.at(36), GK_TRUE);
    uint32_t ok = gk_call(cpu, 0x00585170u, {f.at(20), f.at(24), f.at(28), f.at(32), f.at(36)});
    bstr_free(gm_rd32(f.at(20)));
    bstr_free(gm_rd32(f.at(24)));
    if ((ok & 0xFFFF) == 0) {
        gk_str_put(gd::DataFolder, bstr_dup(gm_rd32(gd::AppFolder)));
        gk_str_put(gd::SaveSlotFolder, bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_SAVE_SUB)));
    }

    // 4, 5. Options and the new-game player state.
    gm_wr16(me + me::OptionFlagA, GK_TRUE);
    gm_wr16(me + me::BeamAlternationOption, GK_TRUE);
    gk_form1(cpu, me, f1::g_004A6D50, {});

    // 6, 7.
    gm_wr32(gd::ColorDepth, COLOR_DEPTH);
    gm_wrf(me + me::MotionFactor, 0.0f);
    gm_wrf(me + me::ScriptTimeScale, 0.0f);
    gm_wrf(me + me::Pi, gk_r4(gk_lit_r8(LIT_PI_FACTOR) * std::atan(gk_lit_r8(LIT_PI_ATAN))));
    gk_str_put(gd::LanguageCode, gk_lit_bstr_dup(LIT_LANGUAGE));

    // 8. Option and counter defaults.
    gm_wr16(gd::BlendCompatMode, 0);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr16(gd::IntroVideoEnabled, GK_TRUE);
    gm_wr16(gd::WindowedMode, GK_TRUE);
    gm_wr16(me + me::ShipFlag502, GK_TRUE);
    gm_wr32(gd::SoundHighestSlot, 0xFFFFFFFFu);
    gm_wr32(gd::EffectDefCount, 0xFFFFFFFFu);
    gm_wr32(gd::SpriteDefHighest, 0xFFFFFFFFu);
    gm_wr16(gd::SparksEnabled, GK_TRUE);
    gm_wr16(me + me::SparksOn, GK_TRUE);

    // 9. The slot pools; pool 4 keeps no entries.
    for (uint32_t k = 0; k < SLOT_POOLS; k++) {
        uint32_t pool = gm_rd32(gd::SlotPools) + rec::SlotPoolHeader::SIZE * k;
        if (kPoolUpper[k] >= 0)
            gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, rec::SlotPoolRecord::SIZE, pool + rec::SlotPoolHeader::Entries, 0,
                                          1, (uint32_t)kPoolUpper[k], 0});
        gm_wr32(pool + rec::SlotPoolHeader::UpperBound, (uint32_t)kPoolUpper[k]);
    }

    // 10. The list of extraction folders.
    gk_import(cpu, "__vbaRedim", {GK_FADF_STRINGS, 4, me + me::ExtractionFolders, VT_STRING, 1, 0, 0});

    // The message display counts showings in MessageShownTable and takes a
    // highest index of -1 for an empty table; nothing else gives it that start.
    gm_wr32(me + me::MessageShownHighest, 0xFFFFFFFFu);

    // 11. Joystick key codes: four directions, then 32 buttons per joystick.
    for (gm_wr32(me + me::LoopI, 0); gm_rdi32(me + me::LoopI) <= 1; gm_wr32(me + me::LoopI, gm_rd32(me + me::LoopI) + 1)) {
        uint32_t j = gm_rd32(me + me::LoopI);
        uint32_t base = JOY_FIRST_CODE + JOY_CODE_STRIDE * j;
        gm_wr16(gm_rd32(gd::JoyLeftCode) + 2 * j, (uint16_t)base);
        gm_wr16(gm_rd32(gd::JoyUpCode) + 2 * j, (uint16_t)(base + 1));
        gm_wr16(gm_rd32(gd::JoyRightCode) + 2 * j, (uint16_t)(base + 2));
        gm_wr16(gm_rd32(gd::JoyDownCode) + 2 * j, (uint16_t)(base + 3));
        for (gm_wr32(me + me::LoopJ, 0); gm_rdi32(me + me::LoopJ) < (int32_t)JOY_BUTTONS;
             gm_wr32(me + me::LoopJ, gm_rd32(me + me::LoopJ) + 1)) {
            uint32_t b = gm_rd32(me + me::LoopJ);
            uint32_t jj = gm_rd32(me + me::LoopI);
            gm_wr16(gm_rd32(gd::JoyButtonCode) + 2 * jj + 4 * b,
                    (uint16_t)(JOY_FIRST_CODE + 4 + b + JOY_CODE_STRIDE * jj));
        }
    }
    f.ret(1, 0);
}
