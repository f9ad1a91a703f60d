// Timer1_Timer: the game's whole life after Form_Load. Prepares the run,
// then loops over campaign-script steps, stage loads and plays, and the front
// end, and ends the program through the shutdown sequence and End.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_SWITCH_SEP = 0x410218u,     // switch separator of the command line
    LIT_SW_DIRECT = 0x41345Cu,      // 5 characters: direct start
    LIT_SW_LAYERS = 0x41346Cu,      // 6: last background layer
    LIT_SW_LOG = 0x413480u,         // 6: start the log at once
    LIT_SW_OFFSET_Y = 0x413194u,    // 7: field offset
    LIT_SW_TICK = 0x4126D8u,        // 5: start of the stage clock
    LIT_SW_DATA = 0x413520u,        // 6: data path
    LIT_DATA_PATH = 0x413448u,      // default data path
    LIT_OLD_LOG = 0x413494u,        // file name of the old log
    LIT_EMPTY = lit::EmptyString,   // what Dir answers for no file
    LIT_DELETE_LOG_Q = 0x4134ACu,   // question before deleting the old log
    LIT_LOG_HEADER = 0x4134E4u,     // first header line
    LIT_DATE_PREFIX = 0x413500u,    // prefix of the date line
    LIT_SEP_DATE = lit::MissingField,  // between date and time, after the program name
    LIT_SEP_VERSION = 0x40FF4Cu,    // between version numbers
    LIT_PLAYERS_Q = 0x413534u,      // direct start: two players?
    LIT_SHIP_Q = 0x413554u,         // direct start: which ship?
    LIT_STAGE_FILE = 0x413578u,     // appended to GameDataPath for the stage loader
    LIT_LOG_LAST = 0x413588u,       // last log line
    TIMER1_CONTROL = 6,
    MB_YESNO_DEFNO = 0x104, MB_YESNOCANCEL = 3, ID_YES = 6, ID_NO = 7,
    DIR_NORMAL = 0, DIR_HIDDEN = 2, ATTR_NORMAL = 0,
    QUIT_STATE = 10,
    BLEND_NORMAL = 7, BLEND_COMPAT = 2,
};

// Command$ as text (a new BSTR).
uint32_t command_text(guest_cpu* cpu) {
    gk_frame f(cpu, 16);
    gk_import(cpu, "#670", {f.at(0)});
    uint32_t b = var_to_bstr(cpu, f.at(0));
    var_clear(cpu, f.at(0));
    return b;
}

// Left$(text, n) = literal.
int left_is(uint32_t text, uint32_t n, uint32_t literal) {
    uint32_t l = gk_left(text, n);
    int eq = gk_str_eq(l, gk_lit_bstr(literal));
    bstr_free(l);
    return eq;
}

// CLng(Val(Right$(text, Len(text) - skip))).
int32_t number_after(guest_cpu* cpu, uint32_t text, int32_t skip) {
    uint32_t r = gk_right(text, (uint32_t)((int32_t)bstr_len(text) - skip));
    double v = gk_import_fp(cpu, "#581", {r});
    bstr_free(r);
    return gk_fpi4(cpu, v);
}

// Dir(DataFolder & the old log's name, attributes) differs from "no file".
int old_log_present(guest_cpu* cpu, uint32_t attributes) {
    gk_frame f(cpu, 16);
    var_set_bstr(f.at(0), bstr_concat(gm_rd32(gd::DataFolder), gk_lit_bstr(LIT_OLD_LOG)));
    uint32_t found = gk_import(cpu, "#645", {f.at(0), attributes});
    var_clear(cpu, f.at(0));
    int present = !gk_str_eq(found, gk_lit_bstr(LIT_EMPTY));
    bstr_free(found);
    return present;
}

void kill_old_log(guest_cpu* cpu) {
    gk_frame f(cpu, 16);
    var_set_bstr(f.at(0), bstr_concat(gm_rd32(gd::DataFolder), gk_lit_bstr(LIT_OLD_LOG)));
    gk_import(cpu, "#529", {f.at(0)});
    var_clear(cpu, f.at(0));
}

uint32_t msgbox(guest_cpu* cpu, uint32_t prompt_lit, uint32_t buttons) {
    gk_frame f(cpu, 32);
    var_set_bstr(f.at(0), gk_lit_bstr_dup(prompt_lit));
    var_set_error(f.at(16), VAR_MISSING);
    uint32_t r = gk_import(cpu, "#595", {f.at(0), buttons, f.at(16), f.at(16), f.at(16)});
    var_clear(cpu, f.at(0));
    return r;
}

void log_free(guest_cpu* cpu, uint32_t text) {
    gk_log(cpu, text);
    bstr_free(text);
}

// literal 0x413500 & Date$ & separator & Time$
void log_date_line(guest_cpu* cpu) {
    uint32_t line = gk_lit_bstr_dup(LIT_DATE_PREFIX);
    uint32_t d = gk_import(cpu, "#609", {});
    line = gk_cat_free(line, d);
    bstr_free(d);
    line = gk_cat_free(line, gk_lit_bstr(LIT_SEP_DATE));
    uint32_t t = gk_import(cpu, "#611", {});
    line = gk_cat_free(line, t);
    bstr_free(t);
    log_free(cpu, line);
}

// App.EXEName & sep & Major & sep & Minor & sep & Revision.
void log_version_line(guest_cpu* cpu) {
    gk_frame f(cpu, 24);  // four App objects, then the name and a number
    uint32_t app = gk_app(cpu, f.at(0));
    gk_method(cpu, app, GK_APP_EXENAME, {f.at(16)}, GK_IFACE_APP);
    uint32_t line = gm_rd32(f.at(16));
    if (!line) line = bstr_alloc_len(nullptr, 0);
    const uint32_t slots[3] = {GK_APP_MAJOR, GK_APP_MINOR, GK_APP_REVISION};
    for (uint32_t i = 0; i < 3; i++) {
        line = gk_cat_free(line, gk_lit_bstr(i == 0 ? LIT_SEP_DATE : LIT_SEP_VERSION));
        app = gk_app(cpu, f.at(4 + 4 * i));
        gm_wr32(f.at(20), 0);
        gk_method(cpu, app, slots[i], {f.at(20)}, GK_IFACE_APP);
        uint32_t n = gk_int_text(gm_rdi16(f.at(20)));
        line = gk_cat_free(line, n);
        bstr_free(n);
    }
    for (uint32_t i = 0; i < 4; i++) gk_obj_free(cpu, f.at(4 * i));
    log_free(cpu, line);
}

// The six command-line switches of one switch text.
void apply_switch(guest_cpu* cpu, uint32_t me, uint32_t text) {
    if (left_is(text, 5, LIT_SW_DIRECT)) gm_wr16(me + me::DirectStart, GK_TRUE);
    if (left_is(text, 6, LIT_SW_LAYERS)) gm_wr32(me + me::SavedValue1DC, (uint32_t)number_after(cpu, text, 7));
    if (left_is(text, 6, LIT_SW_LOG)) {
        if (old_log_present(cpu, DIR_NORMAL) && msgbox(cpu, LIT_DELETE_LOG_Q, MB_YESNO_DEFNO) == ID_YES)
            kill_old_log(cpu);
        gm_wr16(gd::LogEnabled, GK_TRUE);
        gk_log(cpu, gk_lit_bstr(LIT_EMPTY));
        gk_log(cpu, gk_lit_bstr(LIT_LOG_HEADER));
        log_date_line(cpu);
    }
    if (left_is(text, 7, LIT_SW_OFFSET_Y)) gm_wr32(me + me::FieldOffsetY, (uint32_t)number_after(cpu, text, 8));
    if (left_is(text, 5, LIT_SW_TICK)) gm_wr32(me + me::MainLoopTick, (uint32_t)number_after(cpu, text, 6));
    if (left_is(text, 6, LIT_SW_DATA)) {
        uint32_t cmd = command_text(cpu);
        uint32_t rest = gk_mid(cpu, cmd, gm_rdi32(me + me::LoopI) + 7);
        gk_str_put(gd::GameDataPath, gk_trim(rest));
        bstr_free(rest);
        bstr_free(cmd);
    }
}

uint32_t instr_command(guest_cpu* cpu, uint32_t start) {
    uint32_t cmd = command_text(cpu);
    uint32_t pos = bstr_instr(start, cmd, gk_lit_bstr(LIT_SWITCH_SEP), 0);
    bstr_free(cmd);
    return pos;
}

void parse_switches(guest_cpu* cpu, uint32_t me) {
    for (;;) {
        gm_wr32(me + me::LoopI, instr_command(cpu, gm_rd32(me + me::LoopI) + 1));
        if (gm_rd32(me + me::LoopI) == 0) break;
        gm_wr32(me + me::LoopJ, instr_command(cpu, gm_rd32(me + me::LoopI) + 1));
        uint32_t cmd = command_text(cpu);
        uint32_t i = gm_rd32(me + me::LoopI), j = gm_rd32(me + me::LoopJ);
        uint32_t text = j != 0 ? gk_mid(cpu, cmd, (int32_t)i, j - i) : gk_mid(cpu, cmd, (int32_t)i);
        bstr_free(cmd);
        apply_switch(cpu, me, text);
        bstr_free(text);
    }
}

void direct_start(guest_cpu* cpu, uint32_t me) {
    gm_wr32(gd::LastPlayerIndex, msgbox(cpu, LIT_PLAYERS_Q, MB_YESNO_DEFNO) == ID_YES ? 1u : 0u);
    gm_wr32(me + me::LoopI, msgbox(cpu, LIT_SHIP_Q, MB_YESNOCANCEL));
    uint32_t answer = gm_rd32(me + me::LoopI);
    uint32_t kind = answer == ID_YES ? 1u : answer == ID_NO ? 0u : 2u;
    uint32_t w0 = gk_fixed_elem(me + me::PlayerWeapons, 0);
    if (w0) gm_wr32(w0 + rec::PlayerWeaponRecord::ShipKind, kind);
    gm_wr16(me + me::CampaignMode, 0xFFFFu);
}

void normal_log_start(guest_cpu* cpu) {
    if (old_log_present(cpu, DIR_HIDDEN)) {
        uint32_t path = bstr_concat(gm_rd32(gd::DataFolder), gk_lit_bstr(LIT_OLD_LOG));
        gk_import(cpu, "#580", {path, ATTR_NORMAL});
        bstr_free(path);
        kill_old_log(cpu);
    }
    gm_wr16(gd::LogEnabled, GK_TRUE);
    gk_log(cpu, gk_lit_bstr(LIT_LOG_HEADER));
    log_version_line(cpu);
    log_free(cpu, command_text(cpu));
    log_date_line(cpu);
}

int quit_requested() { return gm_rdi32(gd::GameState) == (int32_t)QUIT_STATE; }
}  // namespace

void g_0054E430(guest_cpu* cpu) {
    uint32_t me = ARG(0) & ~1u;
    gk_frame f(cpu, 12);  // +0 Timer1 control, +4 stage flag, +8 stage path

    // 1. This handler runs once: its timer goes off.
    uint32_t timer = gk_form_control(cpu, me, TIMER1_CONTROL, f.at(0));
    gk_method(cpu, timer, GK_CTL_ENABLED, {0}, GK_IFACE_TIMER);
    gk_obj_free(cpu, f.at(0));

    // 2-4.
    gk_form1(cpu, me, f1::g_005294A0, {});
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr32(me + me::MainLoopTick, 0);
    gm_wr32(me + me::DestBlendFactor, gm_rd16(gd::BlendCompatMode) == 0 ? BLEND_NORMAL : BLEND_COMPAT);
    gm_wr16(me + me::DirectStart, 0);
    gm_wr32(me + me::LoopI, 0);
    gk_str_put(gd::GameDataPath, gk_lit_bstr_dup(LIT_DATA_PATH));

    // 5-7.
    parse_switches(cpu, me);
    if (gm_rd16(me + me::DirectStart) != 0) direct_start(cpu, me);
    if (!gk_log_on()) normal_log_start(cpu);

    // 8, 9.
    gk_form1(cpu, me, f1::g_005027B0, {});
    gk_call(cpu, 0x00577610u, {});

    // The main cycle: the front end first unless the game starts directly.
    enum { SCRIPT_STEP, NO_STAGE, FRONT_END, SHUTDOWN } step = gm_rd16(me + me::DirectStart) == 0 ? FRONT_END : SCRIPT_STEP;
    while (step != SHUTDOWN) {
        switch (step) {
        case SCRIPT_STEP:
            gm_wr16(f.at(4), 0);
            gk_form1(cpu, me, f1::g_0054D3F0, {f.at(4)});
            if (gm_rd16(f.at(4)) == 0) {
                step = NO_STAGE;
                break;
            }
            if (quit_requested()) break;
            do {
                gm_wr32(f.at(8), bstr_concat(gm_rd32(gd::GameDataPath), gk_lit_bstr(LIT_STAGE_FILE)));
                gk_form1(cpu, me, f1::g_004C72C0, {f.at(8), me + me::NextStageSpec, f.at(4)});
                bstr_free(gm_rd32(f.at(8)));
                gm_wr32(f.at(8), 0);
            } while (!quit_requested() && gm_rd16(f.at(4)) != 0);
            if (quit_requested()) break;
            gk_form1(cpu, me, f1::g_0053D170, {});
            break;
        case NO_STAGE:
            step = gm_rdi32(gd::GameState) != 0 || gm_rd16(me + me::DirectStart) != 0 ? SHUTDOWN : FRONT_END;
            break;
        case FRONT_END:
            gk_form1(cpu, me, f1::g_004FCB10, {});
            gk_form1(cpu, me, f1::g_00550A20, {});
            if (!quit_requested()) gk_form1(cpu, me, f1::g_00559630, {});
            step = SCRIPT_STEP;
            break;
        case SHUTDOWN:
            break;
        }
    }

    // 14. Shutdown.
    gk_form1(cpu, me, f1::g_00505770, {});
    gk_call(cpu, 0x00578640u, {});
    gk_form1(cpu, me, f1::g_004EF360, {});
    gk_form1(cpu, me, f1::g_004EF1D0, {});
    gk_form1(cpu, me, f1::g_004FE710, {});
    gk_form1(cpu, me, f1::g_004A5D50, {});
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_LOG_LAST));
    gk_import(cpu, "__vbaEnd", {});
    f.ret(1, 0);
}
