// The options file "config.cfg" and the default key bindings: one binary file
// of settings and key codes in the data folder, read at start-up in the
// current layout or any of nine older ones (told apart by Val of the version
// text at its start) and written back at shutdown in the current layout.
//
// The file has no lengths and no padding: each field is the raw
// little-endian cell (2 bytes an Integer, 4 a Long, 264 the whole key
// configuration), the language code its characters one byte each.
#include <SDL.h>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace {

typedef rec::KeyConfigRecord KC;

// Keyboard defaults of the three rows: first codes LEFT .. SUPERNOVA, then
// the alternate codes (0 = none).
const int32_t kKeyboardFirst[SV_KEY_ROWS][SV_KEY_ACTIONS] = {
    {203, 200, 205, 208, 31, 30, 32, 16, 17, 18},
    {36, 23, 38, 37, 31, 30, 32, 16, 17, 18},
    {75, 72, 77, 76, 207, 211, 209, 210, 199, 201},
};
const int32_t kKeyboardAlternate[SV_KEY_ROWS][SV_KEY_ACTIONS] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {203, 200, 205, 208, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 80, 0, 0, 0, 0, 0, 0},
};
// Joystick buttons of SHOOT, FORCEMODE, FORCE, BEAM, SUPERNOVA, ROTATION (buttons 0 to 5).
enum : int32_t { A_LEFT = 0, A_UP, A_RIGHT, A_DOWN, A_SHOOT, A_BEAM, A_FORCE, A_FORCEMODE, A_ROTATION, A_SUPERNOVA };
const int32_t kJoyButtonAction[6] = {A_SHOOT, A_FORCEMODE, A_FORCE, A_BEAM, A_SUPERNOVA, A_ROTATION};
// Arrow keys: the alternate directions of row 0 on a joystick.
const int32_t kArrows[4] = {203, 200, 205, 208};
enum : int32_t {
    KEY_ESCAPE = 1, JOY_MENU_BUTTON = 8,
    MUSIC_VOLUME = 90, SOUND_VOLUME = -1000, MESSAGE_VOLUME = 0, RUMBLE = 2500,
};

// Val of the version text against these Doubles of the image picks the
// layout: layout 1 when it is at most the first, layouts 2 to 10 when it
// equals theirs.
const uint32_t kLayoutConstant[SV_LAYOUTS] = {
    0x401398u, 0x4016C8u, 0x402648u, 0x401390u, 0x401898u, 0x402530u, 0x4026C8u, 0x4026A0u, 0x403658u, 0x401870u,
};

// The fields of the current layout in file order, with the first layout that
// holds each (all older layouts keep this order).
enum field_kind : uint8_t {
    F_MODULE,     // a module global
    F_ME,         // a Form1 field
    F_MODULE_ARR, // element `index` of a module fixed array
    F_ME_ARR,     // element `index` of a Form1 fixed array
    F_LANGUAGE,   // the language code (its characters; a flag Integer in layout 1)
};
struct option_field { field_kind kind; uint32_t at; int32_t index; uint32_t width; int first_layout; };
const option_field kFields[] = {
    {F_MODULE, gd::IntroVideoEnabled, 0, 2, 6},
    {F_ME, me::ThumbnailCounter, 0, 4, 1},
    {F_LANGUAGE, gd::LanguageCode, 0, SV_GET_STRING, 1},
    {F_MODULE, gd::BlendCompatMode, 0, 2, 1},
    {F_MODULE, gd::WindowedMode, 0, 2, 1},
    {F_MODULE, gd::SoundEnabled, 0, 2, 1},
    {F_MODULE, gd::ColorDepth, 0, 4, 1},
    {F_MODULE, gd::KeyConfig, 0, KC::SIZE, 3},
    {F_MODULE, gd::HighestStageReached, 0, 4, 9},
    {F_MODULE_ARR, gd::ForceFeedbackEnabled, 0, 2, 3},
    {F_MODULE_ARR, gd::ForceFeedbackEnabled, 1, 2, 3},
    {F_MODULE, gd::MusicVolume, 0, 4, 4},
    {F_MODULE, gd::SoundVolume, 0, 4, 4},
    {F_MODULE, gd::MessageSoundVolume, 0, 4, 4},
    {F_ME, me::BeamAlternationOption, 0, 2, 5},
    {F_ME, me::OptionFlagA, 0, 2, 5},
    {F_ME, me::ShipDriftOption, 0, 2, 7},
    {F_ME_ARR, me::RumbleStrength, 0, 4, 8},
    {F_ME_ARR, me::RumbleStrength, 1, 4, 8},
    {F_MODULE, gd::IntroVideoFlag2, 0, 2, 10},
};

uint32_t field_addr(const option_field& fd, uint32_t me_) {
    switch (fd.kind) {
    case F_ME: return me_ + fd.at;
    case F_MODULE_ARR: return gk_fixed_elem(fd.at, fd.index);
    case F_ME_ARR: return gk_fixed_elem(me_ + fd.at, fd.index);
    default: return fd.at;
    }
}

uint32_t row_cell(uint32_t part, int32_t row, int32_t action) {
    return gd::KeyConfig + part + (uint32_t)(SV_KEY_ROW_BYTES * row + 4 * action);
}

int32_t joy_code(uint32_t table, int32_t j) {
    uint32_t a = gk_fixed_elem(table, j);
    return a ? gm_rdi16(a) : 0;
}
int32_t joy_button(int32_t j, int32_t b) {
    uint32_t a = gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b);
    return a ? gm_rdi16(a) : 0;
}

// The options file's path: DataFolder & its name (a new String).
uint32_t config_path(guest_cpu* cpu) {
    return gk_import(cpu, "__vbaStrCat", {gk_lit_bstr(lit::ConfigFileName), gm_rd32(gd::DataFolder)});
}

uint32_t free_file(guest_cpu* cpu, uint32_t missing_var) {
    var_set_error(missing_var, VAR_MISSING);
    return gk_import(cpu, "#648", {missing_var}) & 0xFFFFu;
}

}  // namespace

// ---- default keys ---------------------------------------------------------------------
void g_00504BA0(guest_cpu* cpu) {
    int32_t row = (int16_t)ARG(1), scheme = (int16_t)ARG(2);
    // Only rows 0 to 2 exist: another row would write over the cells after the
    // key configuration, so it is left alone.
    if (row < 0 || row >= SV_KEY_ROWS) {
        SDL_Log("jogo: g_00504BA0: linha %d fora da configuração de teclas (ignorada)", row);
        RET(3, 0);
        return;
    }
    // 1.-2. The row cleared, its scheme kept.
    for (int32_t a = 0; a < SV_KEY_ACTIONS; a++) {
        gm_wr32(row_cell(KC::PrimaryKeys, row, a), 0);
        gm_wr32(row_cell(KC::AlternateKeys, row, a), 0);
    }
    gm_wr32(gd::KeyConfig + KC::ControlScheme + 4u * (uint32_t)row, (uint32_t)scheme);
    if (scheme == SV_SCHEME_KEYBOARD) {
        // 3. The keyboard row.
        for (int32_t a = 0; a < SV_KEY_ACTIONS; a++) {
            gm_wr32(row_cell(KC::PrimaryKeys, row, a), (uint32_t)kKeyboardFirst[row][a]);
            if (kKeyboardAlternate[row][a]) gm_wr32(row_cell(KC::AlternateKeys, row, a), (uint32_t)kKeyboardAlternate[row][a]);
        }
    } else if (scheme == SV_SCHEME_JOY0 || scheme == SV_SCHEME_JOY1) {
        // 4. The joystick's directions and buttons 0 to 5; on row 0 the arrows as alternates.
        int32_t j = scheme - SV_SCHEME_JOY0;
        gm_wr32(row_cell(KC::PrimaryKeys, row, A_LEFT), (uint32_t)joy_code(gd::JoyLeftCode, j));
        gm_wr32(row_cell(KC::PrimaryKeys, row, A_UP), (uint32_t)joy_code(gd::JoyUpCode, j));
        gm_wr32(row_cell(KC::PrimaryKeys, row, A_RIGHT), (uint32_t)joy_code(gd::JoyRightCode, j));
        gm_wr32(row_cell(KC::PrimaryKeys, row, A_DOWN), (uint32_t)joy_code(gd::JoyDownCode, j));
        for (int32_t b = 0; b < 6; b++)
            gm_wr32(row_cell(KC::PrimaryKeys, row, kJoyButtonAction[b]), (uint32_t)joy_button(j, b));
        if (row == 0)
            for (int32_t a = A_LEFT; a <= A_DOWN; a++) gm_wr32(row_cell(KC::AlternateKeys, row, a), (uint32_t)kArrows[a]);
    }
    // 5. Any other scheme leaves the row cleared.
    RET(3, 0);
}

// ---- options loader ---------------------------------------------------------------------
void g_00504E80(guest_cpu* cpu) {
    uint32_t me_ = ARG(0);
    // +0 the missing optional of FreeFile, +16 Dir's path Variant, +32 path, +36 version text, +40 language flag
    gk_frame f(cpu, 44);
    // 1. The error handler (never entered: a failing statement goes on).
    gk_import(cpu, "__vbaOnError", {1});
    // 2. The menu keys: Escape and button 8 of each joystick.
    gm_wr32(gd::KeyConfig + KC::MenuKeys, KEY_ESCAPE);
    gm_wr32(gd::KeyConfig + KC::MenuKeys + 4, (uint32_t)joy_button(0, JOY_MENU_BUTTON));
    gm_wr32(gd::KeyConfig + KC::MenuKeys + 8, (uint32_t)joy_button(1, JOY_MENU_BUTTON));
    // 3. The keyboard rows.
    for (uint32_t r = 0; r < (uint32_t)SV_KEY_ROWS; r++) gk_form1(cpu, me_, f1::g_00504BA0, {r, SV_SCHEME_KEYBOARD});
    // 4. Defaults the start-up values do not set.
    gm_wr32(gd::MusicVolume, (uint32_t)MUSIC_VOLUME);
    gm_wr32(gd::SoundVolume, (uint32_t)SOUND_VOLUME);
    gm_wr32(gd::MessageSoundVolume, (uint32_t)MESSAGE_VOLUME);
    gm_wr16(me_ + me::ShipDriftOption, 0);
    for (int32_t p = 0; p < 2; p++) {
        uint32_t a = gk_fixed_elem(me_ + me::RumbleStrength, p);
        if (a) gm_wr32(a, (uint32_t)RUMBLE);
    }
    gm_wr32(gd::HighestStageReached, 0);
    // 5. No file: the defaults stand.
    uint32_t path = config_path(cpu);
    gm_wr32(f.at(32), path);
    var_set_bstr(f.at(16), bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {f.at(16), 0});
    var_clear(cpu, f.at(16));
    bool exists = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    if (!exists) {
        gk_import_cd(cpu, "__vbaFreeStr", f.at(32), 0);
        f.ret(1, 0);
        return;
    }
    // 6.-7. The version text, as many characters as the read template has.
    uint32_t number = free_file(cpu, f.at(0));
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY_READ, SV_RECLEN_NONE, number, path});
    gm_wr32(f.at(36), gk_lit_bstr_dup(lit::ConfigVersionRead));
    // A file too short for the layout it names (an empty one reads as the
    // oldest layout full of zeros) is no settings file: it counts as missing,
    // the defaults stand and the writer makes it anew at shutdown.
    vb_file* vf = vbfile_find(number);
    const int64_t size = vf ? vbfile_size(vf) : 0;
    int64_t need = bstr_len(gm_rd32(f.at(36)));
    int layout = 0;
    if (size >= need) {
        gk_import(cpu, "__vbaGet3", {SV_GET_STRING, f.at(36), number});
        // 8. The layout, then its fields in order.
        double version = gk_import_fp(cpu, "#581", {gm_rd32(f.at(36))});
        if (gk_le(version, gk_lit_r8(kLayoutConstant[0]))) layout = 1;
        for (int l = 2; l <= SV_LAYOUTS && !layout; l++)
            if (gk_eq(version, gk_lit_r8(kLayoutConstant[l - 1]))) layout = l;
        for (const option_field& fd : kFields) {
            if (!layout || fd.first_layout > layout) continue;
            if (fd.kind == F_LANGUAGE) need += layout == 1 ? 2 : bstr_len(gm_rd32(gd::LanguageCode));
            else need += fd.width;
        }
    }
    if (vf && size < need) {
        SDL_Log("jogo: \"config.cfg\" tem %lld bytes, menos que os %lld do seu formato; valem as opções padrão",
                (long long)size, (long long)need);
        layout = 0;
    }
    for (const option_field& fd : kFields) {
        if (!layout || fd.first_layout > layout) continue;
        if (fd.kind == F_LANGUAGE && layout == 1) {
            // The oldest layout keeps a flag: 0 the default language, else the other one.
            gk_import(cpu, "__vbaGet3", {2, f.at(40), number});
            uint32_t code = gm_rd16(f.at(40)) ? lit::OtherLanguage : lit::DefaultLanguage;
            gk_str_put(gd::LanguageCode, gk_lit_bstr_dup(code));
            continue;
        }
        gk_import(cpu, "__vbaGet3", {fd.width, field_addr(fd, me_), number});
    }
    // 9.
    gk_import(cpu, "__vbaFileClose", {number});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(36), 0);
    gk_import_cd(cpu, "__vbaFreeStr", f.at(32), 0);
    f.ret(1, 0);
}

// ---- options writer --------------------------------------------------------------------
void g_00505770(guest_cpu* cpu) {
    uint32_t me_ = ARG(0);
    gk_frame f(cpu, 24);  // +0 the missing optional of FreeFile, +16 path, +20 version text
    // 1.-2. Opened for writing without truncation: a longer old file keeps its tail.
    uint32_t number = free_file(cpu, f.at(0));
    uint32_t path = config_path(cpu);
    gm_wr32(f.at(16), path);
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY_WRITE, SV_RECLEN_NONE, number, path});
    // 3. The version text, then every field of the current layout.
    gm_wr32(f.at(20), gk_lit_bstr_dup(lit::ConfigVersion));
    gk_import(cpu, "__vbaPut3", {SV_GET_STRING, f.at(20), number});
    for (const option_field& fd : kFields) gk_import(cpu, "__vbaPut3", {fd.width, field_addr(fd, me_), number});
    // 4.
    gk_import(cpu, "__vbaFileClose", {number});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(20), 0);
    gk_import_cd(cpu, "__vbaFreeStr", f.at(16), 0);
    f.ret(1, 0);
}
