// DirectX start-up: the media folder (the program folder, or the folder an
// installation pointer file or a later drive names, recognised by its
// identification file), the folders below it, the window DirectX works
// with, DirectDraw with the display surfaces, DirectSound and the music
// library, the colour factors of the back buffer's format and the ready-made
// colours, the angle tables, DirectInput and the game controllers.
#include <cmath>
#include "game/media/media_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    // String literals of the image.
    LIT_POINTER_FILE = 0x411AC8u,     // the installation pointer file, below AppFolder
    LIT_IDENT_FILE = 0x411AD4u,       // the identification file, below a media folder
    LIT_IDENT_TEXT = 0x411AF0u,       // what the identification file's first line starts with
    LIT_CURRENT_DRIVE = 0x411B00u,    // the drive the search starts after
    LIT_DRIVE_ROOT = 0x411B18u,       // after a drive letter
    LIT_MISSING_CHARSET = 0x411B24u,  // media missing, charset language
    LIT_MISSING_OTHER = 0x411B58u,    // media missing, other language
    LIT_MISSING_DEFAULT = 0x411B80u,  // media missing, every other language code
    LIT_MEDIA_LOG = 0x411BB0u,        // before MediaFolder
    LIT_PICTURES = 0x411BC8u, LIT_SOUNDS = 0x411BE8u, LIT_VIDEOS = 0x411C04u,
    LIT_WINDOW_LOG = 0x411C20u, LIT_WINDOW_DONE_LOG = 0x411C40u,
    LIT_DIRECTDRAW_LOG = 0x411A98u, LIT_SOUND_LOG = 0x411C5Cu, LIT_MUSIC_LOG = 0x411C7Cu,
    LIT_DEPTH_LOG = 0x411C90u,        // before the bit count
    LIT_DEPTH_MESSAGE = 0x411CB0u,    // a colour depth the game cannot draw in
    LIT_ROP_YES = 0x411DC8u, LIT_ROP_NO = 0x411DECu,
    LIT_KEYBOARD_LOG = 0x411E10u,
    LIT_JOY0_LOG = 0x411E34u, LIT_JOY1_LOG = 0x411E44u, LIT_JOY_SEP = 0x411A8Cu, LIT_JOY_END = 0x40FDA4u,
    LIT_FLAG0_LOG = 0x411E54u, LIT_FLAG1_LOG = 0x411E64u,
    // Run-time, form, control and DirectX members.
    VB_INPUT = 1u, VB_RECLEN_NONE = 0xFFFFFFFFu,
    MB_CRITICAL = 16u,
    FORM_GET_CAPTION = 0x50u, FORM_HWND = 0x58u,
    DRIVE_LIST = 2u,                  // Form1's control index of the drive list
    DRIVE_LET = 0xACu, DRIVE_LIST_INDEX = 0xB8u, DRIVE_LIST_COUNT = 0xB0u, DRIVE_SELECT = 0xBCu, DRIVE_ENTRY = 0xA8u,
    DX7_DIRECTDRAWCREATE = 0x10u, DX7_DIRECTSOUNDCREATE = 0x18u, DS_SETCOOPERATIVELEVEL = 0x28u,
    SURF_GETPIXELFORMAT = 0x9Cu,
    DSSCL_PRIORITY = 2u,
    ROP_DSTINVERT = 0x550009u,        // the raster operation of the test blit
    IDENT_CHARS = 5u,
    WHERE = 0x005027B0u,
};

// The procedure's locals in its guest frame.
enum : uint32_t {
    S_LINE = 0, S_TEXT = 4, O_CTL = 8, O_ERR = 12, O_TEMP = 16, L_VALUE = 20, L_ROP = 24, I_RESULT = 28,
    V_PATH = 32, V_MISSING = 48, V_PROMPT = 64, L_BYTES = 80,
};

void log_lit(guest_cpu* cpu, uint32_t lit_addr) {
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(lit_addr));
}

// Whether Dir finds the file at path (a BSTR the caller keeps).
bool exists(guest_cpu* cpu, const gk_frame& f, uint32_t path) {
    var_set_bstr(f.at(V_PATH), bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {f.at(V_PATH), 0});
    var_clear(cpu, f.at(V_PATH));
    bool yes = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return yes;
}
uint32_t free_file(guest_cpu* cpu, const gk_frame& f) {
    var_set_error(f.at(V_MISSING), DISP_E_PARAMNOTFOUND);
    return gk_import(cpu, "#648", {f.at(V_MISSING)}) & 0xFFFFu;
}

// The identification file of MediaFolder, opened as file `number`: whether
// its first line starts with the identification text. A missing file is a
// failed attempt like a failed Open (the run-time's Open of a missing file
// would end the run); a failed attempt clears Err and closes the number.
bool identified(guest_cpu* cpu, const gk_frame& f, uint32_t me, uint32_t number) {
    uint32_t path = bstr_concat(gm_rd32(me + me::MediaFolder), gk_lit_bstr(LIT_IDENT_FILE));
    bool present = exists(cpu, f, path);
    if (present) gk_import(cpu, "__vbaFileOpen", {VB_INPUT, VB_RECLEN_NONE, number, path});
    bstr_free(path);
    if (present && gk_err_number(cpu) == 0) {
        gk_import(cpu, "__vbaLineInputStr", {f.at(S_LINE), number});
        uint32_t head = gk_left(gm_rd32(f.at(S_LINE)), IDENT_CHARS);
        bool match = gk_str_eq(head, gk_lit_bstr(LIT_IDENT_TEXT));
        bstr_free(head);
        if (match) {
            gk_import(cpu, "__vbaFileClose", {number});
            return true;
        }
    }
    gk_err_clear(cpu);
    gk_import(cpu, "__vbaFileClose", {number});
    return false;
}

// The media search: the folder the pointer file names, then every drive
// after the current one. Whether a media folder was found.
bool media_search(guest_cpu* cpu, const gk_frame& f, uint32_t me) {
    uint32_t pointer = bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_POINTER_FILE));
    bool has_pointer = exists(cpu, f, pointer);
    if (has_pointer) {
        uint32_t number = free_file(cpu, f);
        gk_import(cpu, "__vbaFileOpen", {VB_INPUT, VB_RECLEN_NONE, number, pointer});
        gk_import(cpu, "__vbaLineInputStr", {f.at(S_LINE), number});
        gk_import(cpu, "__vbaFileClose", {number});
        gk_str_put(me + me::MediaFolder, gk_trim(gm_rd32(f.at(S_LINE))));
        uint32_t last = gk_right(gm_rd32(me + me::MediaFolder), 1);
        if (!gk_str_eq(last, gk_lit_bstr(lit::Backslash)))
            gk_str_put(me + me::MediaFolder, bstr_concat(gm_rd32(me + me::MediaFolder), gk_lit_bstr(lit::Backslash)));
        bstr_free(last);
        if (identified(cpu, f, me, number)) {
            bstr_free(pointer);
            return true;
        }
    }
    bstr_free(pointer);
    // The drives after the current one, in the drive list's order.
    uint32_t drives = gk_form_control(cpu, me, DRIVE_LIST, f.at(O_CTL));
    gk_method(cpu, drives, DRIVE_LET, {gk_lit_bstr(LIT_CURRENT_DRIVE)}, GK_IFACE_DRIVELIST);
    gm_wr32(f.at(L_VALUE), 0);
    gk_method(cpu, drives, DRIVE_LIST_INDEX, {f.at(L_VALUE)}, GK_IFACE_DRIVELIST);
    gm_wr32(me + me::LoopJ, (uint32_t)(gm_rdi16(f.at(L_VALUE)) + 1));
    gm_wr32(f.at(L_VALUE), 0);
    gk_method(cpu, drives, DRIVE_LIST_COUNT, {f.at(L_VALUE)}, GK_IFACE_DRIVELIST);
    int32_t last = gm_rdi16(f.at(L_VALUE)) - 1;
    bool found = false;
    for (gk_for l(me + me::LoopI, gm_rdi32(me + me::LoopJ), last); l.test() && !found; l.next()) {
        gk_method(cpu, drives, DRIVE_SELECT, {(uint32_t)(uint16_t)l.i()}, GK_IFACE_DRIVELIST);
        gm_wr32(f.at(S_TEXT), 0);
        gk_method(cpu, drives, DRIVE_ENTRY, {f.at(S_TEXT)}, GK_IFACE_DRIVELIST);
        uint32_t letter = gk_left(gm_rd32(f.at(S_TEXT)), 1);
        gk_import_cd(cpu, "__vbaFreeStr", f.at(S_TEXT), 0);
        gk_str_put(me + me::MediaFolder, gk_cat_free(letter, gk_lit_bstr(LIT_DRIVE_ROOT)));
        found = identified(cpu, f, me, free_file(cpu, f));
        if (found) break;
    }
    gk_obj_free(cpu, f.at(O_CTL));
    return found;
}

// MsgBox prompt, buttons, with title, help file and context omitted.
void message(guest_cpu* cpu, const gk_frame& f, uint32_t lit_addr, uint32_t buttons) {
    var_set_bstr(f.at(V_PROMPT), gk_lit_bstr_dup(lit_addr));
    var_set_error(f.at(V_MISSING), DISP_E_PARAMNOTFOUND);
    gk_import(cpu, "#595", {f.at(V_PROMPT), buttons, f.at(V_MISSING), f.at(V_MISSING), f.at(V_MISSING)});
    var_clear(cpu, f.at(V_PROMPT));
}

// Show with both optional arguments omitted (two Variants by value).
void show(guest_cpu* cpu, uint32_t form, uint32_t iface) {
    gk_method(cpu, form, GK_FORM_SHOW,
              {VT_ERROR, 0, DISP_E_PARAMNOTFOUND, 0, VT_ERROR, 0, DISP_E_PARAMNOTFOUND, 0}, iface);
}

// A object a method hands out through its last argument, into var.
void take(guest_cpu* cpu, const gk_frame& f, uint32_t var) {
    gk_obj_set(cpu, var, gm_rd32(f.at(O_TEMP)));
    gm_wr32(f.at(O_TEMP), 0);
}

// The pixel value of (r, g, b) in the back buffer's format, from the terms asked for.
int32_t term(guest_cpu* cpu, uint32_t me, int32_t v, uint32_t divisor, uint32_t multiplier) {
    return gk_idiv(cpu, v, gm_rdi32(me + divisor), WHERE) * gm_rdi32(me + multiplier);
}
int32_t native(guest_cpu* cpu, uint32_t me, int32_t r, int32_t g, int32_t b) {
    int32_t v = term(cpu, me, r, me::RedDivisor, me::RedMultiplier);
    v = gk_add32(v, term(cpu, me, g, me::GreenDivisor, me::GreenMultiplier));
    return gk_add32(v, term(cpu, me, b, me::BlueDivisor, me::BlueMultiplier));
}
void colour_var(guest_cpu* cpu, uint32_t var, int32_t v) {
    var_clear(cpu, var);
    var_set_i4(var, v);
}

// Boolean text through the run-time's conversion; a new BSTR.
uint32_t bool_text(guest_cpu* cpu, uint32_t integer_cell) {
    return gk_slot(cpu, lit::StrBoolSlot, {(uint32_t)gm_rdi16(integer_cell)});
}
// One joystick's line: its presence, name and identifier.
void joystick_line(guest_cpu* cpu, uint32_t head, int32_t i) {
    uint32_t t = bstr_concat(gk_lit_bstr(head), 0);
    uint32_t present = bool_text(cpu, gk_fixed_elem(gd::JoystickPresent, i));
    t = gk_cat_free(t, present);
    bstr_free(present);
    t = gk_cat_free(t, gk_lit_bstr(LIT_JOY_SEP));
    t = gk_cat_free(t, gm_rd32(gk_fixed_elem(gd::JoystickNames, i)));
    t = gk_cat_free(t, gm_rd32(gk_fixed_elem(gd::JoystickGuids, i)));
    t = gk_cat_free(t, gk_lit_bstr(LIT_JOY_END));
    gk_log(cpu, t);
    bstr_free(t);
}

}  // namespace

void g_005027B0(guest_cpu* cpu) {
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0);
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});

    // 1.-5. The media folder.
    if (gm_rd16(gd::InstallFileMissing) == 0) {
        gk_str_put(me + me::MediaFolder, bstr_dup(gm_rd32(gd::AppFolder)));
    } else if (!media_search(cpu, f, me)) {
        uint32_t lang = gm_rd32(gd::LanguageCode);
        if (gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::CharsetLanguage), lang}) == 0)
            message(cpu, f, LIT_MISSING_CHARSET, 0);
        else if (gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::OtherLanguage), lang}) == 0)
            message(cpu, f, LIT_MISSING_OTHER, 0);
        else
            message(cpu, f, LIT_MISSING_DEFAULT, 0);
        gm_wr32(gd::GameState, GAMESTATE_QUIT);
        gk_import_cd(cpu, "__vbaFreeStr", f.at(S_LINE), 0);
        f.ret(1, 0);
        return;
    }
    // 6.-7. The folders below it.
    if (gk_log_on()) gk_log_cat(cpu, gk_lit_bstr(LIT_MEDIA_LOG), gm_rd32(me + me::MediaFolder));
    gk_str_put(gd::PictureFolder, bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_PICTURES)));
    gk_str_put(gd::SoundFolder, bstr_concat(gm_rd32(me + me::MediaFolder), gk_lit_bstr(LIT_SOUNDS)));
    gk_str_put(gd::VideoFolder, bstr_concat(gm_rd32(me + me::MediaFolder), gk_lit_bstr(LIT_VIDEOS)));

    // 8.-11. The window DirectX cooperates with.
    gk_import(cpu, "__vbaOnError", {1});
    log_lit(cpu, LIT_WINDOW_LOG);
    if (gm_rd16(gd::WindowedMode) != 0) {
        show(cpu, me, GK_IFACE_FORM);
        gk_method(cpu, me, FORM_HWND, {gd::MainWindowHandle}, GK_IFACE_FORM);
    } else {
        gk_method(cpu, me, GK_FORM_2B4, {}, GK_IFACE_FORM);
        show(cpu, gk_auto_new(cpu, gd::KeyRelayFormInstance, lit::KeyRelayFormClass), GK_IFACE_KEYRELAYFORM);
        gm_wr32(f.at(S_TEXT), 0);
        gk_method(cpu, me, FORM_GET_CAPTION, {f.at(S_TEXT)}, GK_IFACE_FORM);
        gk_method(cpu, gk_auto_new(cpu, gd::KeyRelayFormInstance, lit::KeyRelayFormClass), GK_FORM_CAPTION,
                  {gm_rd32(f.at(S_TEXT))}, GK_IFACE_KEYRELAYFORM);
        gk_import_cd(cpu, "__vbaFreeStr", f.at(S_TEXT), 0);
        gk_method(cpu, gk_auto_new(cpu, gd::KeyRelayFormInstance, lit::KeyRelayFormClass), FORM_HWND,
                  {gd::MainWindowHandle}, GK_IFACE_KEYRELAYFORM);
    }
    log_lit(cpu, LIT_WINDOW_DONE_LOG);

    // 12.-15. DirectDraw, the display surfaces and the device, sound and music.
    uint32_t dx = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
    gk_method(cpu, dx, DX7_DIRECTDRAWCREATE, {gk_lit_bstr(lit::EmptyString), f.at(O_TEMP)}, GK_IFACE_DIRECTX7);
    take(cpu, f, gd::DirectDrawObject);
    log_lit(cpu, LIT_DIRECTDRAW_LOG);
    gk_import(cpu, "__vbaOnError", {2});
    gk_form1(cpu, me, f1::g_004FEE90, {});
    if (gm_rd16(gd::SoundEnabled) != 0) {
        dx = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
        gk_method(cpu, dx, DX7_DIRECTSOUNDCREATE, {gk_lit_bstr(lit::EmptyString), f.at(O_TEMP)}, GK_IFACE_DIRECTX7);
        take(cpu, f, gd::DirectSoundObject);
        gk_method(cpu, gm_rd32(gd::DirectSoundObject), DS_SETCOOPERATIVELEVEL,
                  {gm_rd32(gd::MainWindowHandle), DSSCL_PRIORITY}, GK_IFACE_DIRECTSOUND);
        log_lit(cpu, LIT_SOUND_LOG);
        gk_declare(cpu, MEDIA_INITOGG, {gm_rd32(gd::MainWindowHandle), 0});
        log_lit(cpu, LIT_MUSIC_LOG);
    }
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});

    // 16.-17. The back buffer's format; only 16 and 32 bits are drawn in.
    uint32_t pf = me + me::DisplayModeVars;
    gk_method(cpu, gm_rd32(me + me::BackBuffer), SURF_GETPIXELFORMAT, {pf}, GK_IFACE_DDSURFACE7);
    gm_wr32(gd::ColorDepth, gm_rd32(pf + rec::PixelFormatRecord::BitCount));
    if (gk_log_on()) {
        uint32_t bits = gk_int_text(gm_rdi32(pf + rec::PixelFormatRecord::BitCount));
        gk_log_cat(cpu, gk_lit_bstr(LIT_DEPTH_LOG), bits);
        bstr_free(bits);
    }
    int32_t depth = gm_rdi32(gd::ColorDepth);
    if (depth != 16 && depth != 32) {
        message(cpu, f, LIT_DEPTH_MESSAGE, MB_CRITICAL);
        gk_import(cpu, "__vbaEnd", {});
        f.ret(1, 0);
        return;
    }

    // 18. The conversion factors of the three masks (a private method: no status check).
    uint32_t factors = gm_rd32(gm_rd32(me) + f1::g_004D0AB0);
    gk_call(cpu, factors, {me, gm_rd32(pf + rec::PixelFormatRecord::RedMask), me + me::RedDivisor, me + me::RedMultiplier});
    gk_call(cpu, factors, {me, gm_rd32(pf + rec::PixelFormatRecord::GreenMask), me + me::GreenDivisor,
                           me + me::GreenMultiplier});
    gk_call(cpu, factors, {me, gm_rd32(pf + rec::PixelFormatRecord::BlueMask), me + me::BlueDivisor,
                           me + me::BlueMultiplier});

    // 19.-20. The ready-made colours and the grey levels.
    colour_var(cpu, me + me::WhiteColour, native(cpu, me, 255, 255, 255));
    colour_var(cpu, me + me::DarkBlueColour, term(cpu, me, 128, me::BlueDivisor, me::BlueMultiplier));
    colour_var(cpu, me + me::LightBlueColour, native(cpu, me, 64, 64, 255));
    colour_var(cpu, me + me::DarkGreyColour, native(cpu, me, 64, 64, 64));
    colour_var(cpu, me + me::GreenColour, term(cpu, me, 255, me::GreenDivisor, me::GreenMultiplier));
    gm_wr32(me + me::FrameBoxColour, (uint32_t)term(cpu, me, 255, me::RedDivisor, me::RedMultiplier));
    for (gk_for l(me + me::LoopI, 0, 255); l.test(); l.next()) {
        int32_t v = native(cpu, me, l.i(), l.i(), l.i());
        gm_wr32(gk_fixed_elem(me + me::GreyLevelColours, l.i()), (uint32_t)v);
    }

    // 21. Whether raster-operation blits work (a private method: no status check).
    gm_wr32(f.at(L_ROP), ROP_DSTINVERT);
    gm_wr32(f.at(I_RESULT), 0);
    gk_call(cpu, gm_rd32(gm_rd32(me) + f1::g_004D0720), {me, me + me::BackBuffer, f.at(L_ROP), f.at(I_RESULT)});
    gm_wr16(me + me::TextModeFlag, gm_rd16(f.at(I_RESULT)));
    log_lit(cpu, gm_rd16(me + me::TextModeFlag) != 0 ? LIT_ROP_YES : LIT_ROP_NO);

    // 22.-23. Sine and cosine per whole degree; three cosines made exact.
    double half_turn = gk_lit_r8(lit::HalfTurnDegrees);
    for (gk_for l(me + me::LoopI, 0, 359); l.test(); l.next()) {
        double a = (double)l.i() * (double)gm_rdf(me + me::Pi) / half_turn;
        gm_wrf(gk_fixed_elem(me + me::SinTable, l.i()), gk_r4(std::sin(a)));
        a = (double)l.i() * (double)gm_rdf(me + me::Pi) / half_turn;
        gm_wrf(gk_fixed_elem(me + me::CosTable, l.i()), gk_r4(std::cos(a)));
    }
    gm_wrf(gk_fixed_elem(me + me::CosTable, 180), -1.0f);
    gm_wrf(gk_fixed_elem(me + me::CosTable, 90), 0.0f);
    gm_wrf(gk_fixed_elem(me + me::CosTable, 270), 0.0f);

    // 24.-26. The keyboard and the game controllers; force feedback only where a joystick takes it.
    gk_call(cpu, MEDIA_KEYBOARD, {});
    log_lit(cpu, LIT_KEYBOARD_LOG);
    gk_call(cpu, MEDIA_JOYSTICKS, {});
    for (int32_t i = 0; i < 2; i++) {
        uint32_t ff = gk_fixed_elem(gd::ForceFeedbackEnabled, i), flag = gk_fixed_elem(gd::JoystickFlag, i);
        if (ff && flag) gm_wr16(ff, (uint16_t)(gm_rd16(ff) & gm_rd16(flag)));
    }
    // 27.-29. The controllers in the log.
    if (gk_log_on()) {
        joystick_line(cpu, LIT_JOY0_LOG, 0);
        joystick_line(cpu, LIT_JOY1_LOG, 1);
        uint32_t t = bool_text(cpu, gk_fixed_elem(gd::JoystickFlag, 0));
        gk_log_cat(cpu, gk_lit_bstr(LIT_FLAG0_LOG), t);
        bstr_free(t);
        t = bool_text(cpu, gk_fixed_elem(gd::JoystickFlag, 1));
        gk_log_cat(cpu, gk_lit_bstr(LIT_FLAG1_LOG), t);
        bstr_free(t);
    }
    gk_import_cd(cpu, "__vbaFreeStr", f.at(S_LINE), 0);
    f.ret(1, 0);
}
