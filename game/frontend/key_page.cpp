// The key configuration page. Beside the locked options page a panel slides
// in; once it rests, a list of 22 rows is rebuilt every frame from one row of
// KeyConfig: its device, the keys of the ten actions, and for a joystick its
// menu key, force-feedback switch and rumble strength. Confirming an action
// row (or the menu key) waits for a key: the selected row blinks, the next
// key or button held is caught, and a second key held while the first is
// let go becomes the extra key; Escape cancels. The device row cycles
// through the present devices, resetting the row to that device's default
// keys. Commit keeps the changes, back undoes what was not committed.
//
// A stored control scheme outside 0..2 (a damaged options file) is shown,
// captured and edited as the keyboard, and the device row then starts its
// cycle before the keyboard, so one confirm gives it.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

enum : uint32_t {
    LIT_ROW0_CASE = 0x401400u,       // Single: the value of KeyConfigRow showing row 0
    LIT_ROW_STEP = 0x4016D0u,        // Single: the row's step
    LIT_ROW_LAST = 0x401738u,        // Single: the highest row shown
    LIT_RUMBLE_DIV = 0x401840u,      // Double: the rumble strength shown is the strength / this
    LIT_RUMBLE_FORMAT = 0x414FBCu,   // String: its format
    LIT_JOY0 = 0x414E14u, LIT_JOY1 = 0x414E28u,  // Strings: before a joystick's name
    LIT_JOY_END = lit::JoyButtonSuffix,          // String 0x40FDA4: after it
};
enum : int32_t {
    PAGE_OPTIONS = 30, LIST_X = 390, LIST_Y = 130, LAST_ROW = 21,
    ROW_KEY_ROW = 3, ROW_DEVICE = 4, ROW_FIRST_ACTION = 6, ROW_MENU_KEY = 16, ROW_FEEDBACK = 17, ROW_RUMBLE = 18,
    ACTIONS = 10, DIRECTIONS = 4, KEY_ROWS = 3, SCHEMES = 3, JOY_BUTTONS = 32,
    KEY_ESCAPE = 1, KEY_LAST = 211,
    RUMBLE_STEP = 500, RUMBLE_TOP = 10000, FEEDBACK_PULSE = 10000, PULSE_FRAMES = 20,
    BLINK_FRAMES = 3,
    KEY_CONFIG_BYTES = rec::KeyConfigRecord::SIZE,
};
// The body's own temporaries.
enum : uint32_t {
    K_ZERO = 0, K_MAGNITUDE = 4, K_CELL = 8,
    K_V_LABEL = 16, K_V_STATE = 32, K_V_VALUE = 48, K_V_FORMAT_TEXT = 64, K_V_FORMAT = 80, K_V_RESULT = 96,
    K_V_JOIN = 112, K_V_JOYSTICK = 128, K_BYTES = 144,
};

// The texts per language: the other language, the default one, the charset one.
struct key_texts {
    uint32_t head0, head1, rows[KEY_ROWS], row_prefix, keyboard, device_prefix, actions[ACTIONS], menu_key, feedback,
        rumble, commit, back;
};
const key_texts kTexts[3] = {
    {0x414CBCu, 0x414CE8u, {0x414D24u, 0x414D44u, 0x414D9Cu}, 0x414DD8u, 0x414DFCu, 0x414E3Cu,
     {0x414E50u, 0x414E64u, 0x414E78u, 0x414E90u, 0x414EA8u, 0x414EC4u, 0x414ED8u, 0x414F18u, 0x414F38u, 0x414D80u},
     0x414F60u, 0x414F74u, 0x414F90u, 0x414FC8u, 0x4144E8u},
    {0x415000u, 0x41501Cu, {0x415044u, 0x415064u, 0x415094u}, 0, 0x4150C4u, 0x4150DCu,
     {0x4150FCu, 0x415110u, 0x415120u, 0x415134u, 0x415148u, 0x414EC4u, 0x41515Cu, 0x415194u, 0x4151B4u, 0x414D80u},
     0x414F60u, 0x414F74u, 0x4151E8u, 0x415224u, 0x4144D8u},
    {0x415244u, 0x4144A8u, {0x415264u, 0x415280u, 0x4152B0u}, 0, 0x4152E0u, 0x4152FCu,
     {0x41531Cu, 0x415330u, 0x415344u, 0x41535Cu, 0x415370u, 0x415384u, 0x41539Cu, 0x4153E8u, 0x415410u, 0x415438u},
     0x415464u, 0x415478u, 0x4154A0u, 0x4154C4u, 0x4144FCu},
};

gk_site s_keystate = {"g_00559630 KeyState", 0};
gk_site s_buttons = {"g_00559630 JoyButtonCode", 0};
gk_site s_joystick = {"g_00559630 joystick", 0};

uint32_t main_key(int32_t r, int32_t a) {
    return gd::KeyConfig + rec::KeyConfigRecord::PrimaryKeys + 40u * (uint32_t)r + 4u * (uint32_t)a;
}
uint32_t extra_key(int32_t r, int32_t a) {
    return gd::KeyConfig + rec::KeyConfigRecord::AlternateKeys + 40u * (uint32_t)r + 4u * (uint32_t)a;
}
uint32_t menu_key(int32_t s) { return gd::KeyConfig + rec::KeyConfigRecord::MenuKeys + 4u * (uint32_t)s; }
uint32_t scheme_cell(int32_t r) { return gd::KeyConfig + rec::KeyConfigRecord::ControlScheme + 4u * (uint32_t)r; }

// The row shown, as a Long.
int32_t key_row(guest_cpu* cpu, fe_ctx* c) { return gk_fpi4(cpu, gm_rdf(c->at(L_KEY_CONFIG_ROW))); }
// The row's control scheme; a value outside 0..2 counts as the keyboard.
int32_t scheme(int32_t r) {
    const int32_t s = (r >= 0 && r < KEY_ROWS) ? gm_rdi32(scheme_cell(r)) : 0;
    return s >= 0 && s < SCHEMES ? s : 0;
}

bool held(int32_t code) { return gk_rdi16_checked(gk_fixed_sa(gd::KeyState), code, &s_keystate, 0) != 0; }
int32_t button_code(int32_t j, int32_t b) {
    const uint32_t a = gk_elem2_checked(gk_fixed_sa(gd::JoyButtonCode), j, b, &s_buttons);
    return a ? gm_rdi16(a) : 0;
}
// Element j of a per-joystick array (0 outside it).
uint32_t joy_elem(uint32_t named, int32_t j) { return gk_elem_checked(gk_fixed_sa(named), j, &s_joystick); }
int32_t joy_i16(uint32_t named, int32_t j) {
    const uint32_t a = joy_elem(named, j);
    return a ? gm_rdi16(a) : 0;
}

// A key binding's text for two key code cells.
uint32_t binding(guest_cpu* cpu, fe_ctx* c, uint32_t key_a, uint32_t key_b) {
    return gk_form1_str(cpu, c->me, f1::g_00559400, {key_a, key_b});
}
uint32_t cat(uint32_t literal, uint32_t taken) {
    const uint32_t t = bstr_concat(gk_lit_bstr(literal), taken);
    bstr_free(taken);
    return t;
}

// A label and a Variant joined by the run time's Variant concatenation.
uint32_t join_variant(guest_cpu* cpu, gk_frame& f, uint32_t literal, uint32_t right) {
    var_set_bstr(f.at(K_V_LABEL), gk_lit_bstr_dup(literal));
    gk_import(cpu, "__vbaVarCat", {f.at(K_V_JOIN), right, f.at(K_V_LABEL)});
    const uint32_t text = gk_import(cpu, "__vbaStrVarMove", {f.at(K_V_JOIN)});
    var_clear(cpu, f.at(K_V_LABEL));
    var_clear(cpu, f.at(K_V_JOIN));
    return text;
}

// The rumble row: the label and Format(strength / divisor, format).
uint32_t rumble_text(guest_cpu* cpu, gk_frame& f, fe_ctx* c, uint32_t literal, int32_t j) {
    const uint32_t strength = joy_elem(c->me + me::RumbleStrength, j);
    var_set_r8(f.at(K_V_VALUE), (double)(strength ? gm_rdi32(strength) : 0) / gk_lit_r8(LIT_RUMBLE_DIV));
    var_set_bstr(f.at(K_V_FORMAT_TEXT), gk_lit_bstr_dup(LIT_RUMBLE_FORMAT));
    gk_import_cd(cpu, "__vbaVarDup", f.at(K_V_FORMAT), f.at(K_V_FORMAT_TEXT));
    gk_slot(cpu, lit::FormatSlot, {f.at(K_V_RESULT), f.at(K_V_VALUE), f.at(K_V_FORMAT), 1, 1});
    const uint32_t text = join_variant(cpu, f, literal, f.at(K_V_RESULT));
    for (uint32_t v : {K_V_VALUE, K_V_FORMAT_TEXT, K_V_FORMAT, K_V_RESULT}) var_clear(cpu, f.at(v));
    return text;
}

// ---- the list ---------------------------------------------------------------------------------

void build_rows(guest_cpu* cpu, gk_frame& f, fe_ctx* c, const key_texts& t, int l) {
    const uint32_t me = c->me, label = c->at(L_KEY_LABEL);
    // 6.
    fe_row(c, 0, false, gk_lit_bstr_dup(t.head0));
    fe_row(c, 1, false, gk_lit_bstr_dup(t.head1));
    fe_row(c, 2, false, gk_lit_bstr_dup(lit::EmptyString));
    // 7. A row other than 0 to 2 goes back to 0; the label keeps what it held.
    const float row = gm_rdf(c->at(L_KEY_CONFIG_ROW));
    if (gk_eq(row, gk_lit_r4(LIT_ROW0_CASE))) gk_str_put(label, gk_lit_bstr_dup(t.rows[0]));
    else if (gk_eq(row, 1.0)) gk_str_put(label, gk_lit_bstr_dup(t.rows[1]));
    else if (gk_eq(row, 2.0)) gk_str_put(label, gk_lit_bstr_dup(t.rows[2]));
    else gm_wrf(c->at(L_KEY_CONFIG_ROW), 0.0f);
    // 8.
    fe_row(c, ROW_KEY_ROW, true,
           t.row_prefix ? bstr_concat(gk_lit_bstr(t.row_prefix), gm_rd32(label)) : bstr_dup(gm_rd32(label)));
    // 9.
    const int32_t r = key_row(cpu, c), s = scheme(r);
    if (s == 0) {
        gk_str_put(label, gk_lit_bstr_dup(t.keyboard));
    } else {
        const uint32_t name = gk_fixed_elem(gd::JoystickNames, s - 1);
        uint32_t text = bstr_concat(gk_lit_bstr(s == 1 ? LIT_JOY0 : LIT_JOY1), name ? gm_rd32(name) : 0);
        gk_str_put(label, gk_cat_free(text, gk_lit_bstr(LIT_JOY_END)));
    }
    fe_row(c, ROW_DEVICE, true, bstr_concat(gk_lit_bstr(t.device_prefix), gm_rd32(label)));
    fe_row(c, 5, false, gk_lit_bstr_dup(lit::EmptyString));
    // 10. A joystick's directions are shown but cannot be selected.
    for (int32_t a = 0; a < ACTIONS; a++) {
        const int32_t ra = key_row(cpu, c);
        gm_wr16(fe_row_enabled(c, ROW_FIRST_ACTION + a), GK_TRUE);
        gk_str_put(fe_row_text(c, ROW_FIRST_ACTION + a), cat(t.actions[a], binding(cpu, c, main_key(ra, a), extra_key(ra, a))));
        if (a == DIRECTIONS - 1 && s != 0)
            for (int32_t d = 0; d < DIRECTIONS; d++) gm_wr16(fe_row_enabled(c, ROW_FIRST_ACTION + d), GK_FALSE);
    }
    // 11.
    if (s == 0) {
        for (int32_t k = ROW_MENU_KEY; k <= ROW_RUMBLE; k++) fe_row(c, k, false, gk_lit_bstr_dup(lit::EmptyString));
    } else {
        const int32_t j = s - 1;
        gm_wr16(fe_row_enabled(c, ROW_MENU_KEY), GK_TRUE);
        gm_wr32(f.at(K_ZERO), 0);
        gk_str_put(fe_row_text(c, ROW_MENU_KEY), cat(t.menu_key, binding(cpu, c, menu_key(s), f.at(K_ZERO))));
        if (joy_i16(gd::JoystickFlag, j) == 0) {
            fe_row(c, ROW_FEEDBACK, false, gk_lit_bstr_dup(lit::EmptyString));
            fe_row(c, ROW_RUMBLE, false, gk_lit_bstr_dup(lit::EmptyString));
        } else {
            gm_wr16(fe_row_enabled(c, ROW_FEEDBACK), GK_TRUE);
            if (l == 0) {
                // The run time's own text of a Boolean follows the label.
                gmem_fill(f.at(K_V_STATE), 0, 16, "fe_page_keys");
                gm_wr16(f.at(K_V_STATE), VT_BOOL);
                gm_wr16(f.at(K_V_STATE) + 8, (uint16_t)joy_i16(gd::ForceFeedbackEnabled, j));
                gk_str_put(fe_row_text(c, ROW_FEEDBACK), join_variant(cpu, f, t.feedback, f.at(K_V_STATE)));
                var_clear(cpu, f.at(K_V_STATE));
            } else {
                uint32_t cell = joy_elem(gd::ForceFeedbackEnabled, j);
                if (!cell) {
                    gm_wr16(f.at(K_CELL), GK_FALSE);
                    cell = f.at(K_CELL);
                }
                const uint32_t word = gk_form1_str(cpu, me, f1::g_00559530, {cell});
                gk_str_put(fe_row_text(c, ROW_FEEDBACK), cat(t.feedback, word));
            }
            gm_wr16(fe_row_enabled(c, ROW_RUMBLE), GK_TRUE);
            gk_str_put(fe_row_text(c, ROW_RUMBLE), rumble_text(cpu, f, c, t.rumble, j));
        }
    }
    // 12.
    fe_row(c, 19, false, gk_lit_bstr_dup(lit::EmptyString));
    fe_row(c, 20, true, gk_lit_bstr_dup(t.commit));
    fe_row(c, LAST_ROW, true, gk_lit_bstr_dup(t.back));
}

// ---- the input ----------------------------------------------------------------------------------

void pump_and_poll(guest_cpu* cpu) {
    gk_call(cpu, PROC_MESSAGE_PUMP, {});
    gk_call(cpu, PROC_POLL_INPUT, {});
}
bool quitting() { return gm_rdi32(gd::GameState) == GAME_STATE_END; }

// The highest keyboard code held, then the highest button of the row's
// joystick held (a button wins); `except` is never taken; 0 for none.
int32_t scan(int32_t s, int32_t except, int32_t found) {
    for (int32_t k = 1; k <= KEY_LAST; k++)
        if (k != except && held(k)) found = k;
    if (s > 0)
        for (int32_t b = 0; b < JOY_BUTTONS; b++) {
            const int32_t code = button_code(s - 1, b);
            if (code != except && held(code)) found = code;
        }
    return found;
}

void capture(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t captured = c->at(L_CAPTURED_KEY);
    const int32_t r = key_row(cpu, c), s = scheme(r);
    // 1, 2.
    gm_wr32(captured, (uint32_t)scan(s, -1, gm_rdi32(captured)));
    // 3. Escape cancels once it is let go; nothing is stored.
    if (held(KEY_ESCAPE)) {
        do pump_and_poll(cpu);
        while (held(KEY_ESCAPE) && !quitting());
        gm_wr32(captured, (uint32_t)-1);
        return;
    }
    // 4.
    const int32_t key = gm_rdi32(captured);
    if (key <= 0) return;
    const int32_t sel = gm_rdi16(c->at(L_TEXT_LIST) + rec::TextListRecord::Selected);
    if (sel == ROW_MENU_KEY) {
        // 5. The device's menu key, shared by every row on it.
        gm_wr32(menu_key(s), (uint32_t)key);
        do pump_and_poll(cpu);
        while (held(key) && !quitting());
    } else if (sel >= ROW_FIRST_ACTION && sel < ROW_FIRST_ACTION + ACTIONS && r >= 0 && r < KEY_ROWS) {
        // 6. Another key seen held before the main one is let go is the extra key.
        const int32_t a = sel - ROW_FIRST_ACTION;
        gm_wr32(extra_key(r, a), 0);
        gm_wr32(main_key(r, a), (uint32_t)key);
        do {
            pump_and_poll(cpu);
            gm_wr32(extra_key(r, a), (uint32_t)scan(s, key, gm_rdi32(extra_key(r, a))));
        } while (held(key) && !quitting());
    }
    // 7.
    gm_wr32(captured, (uint32_t)-1);
}

// A pulse on joystick j of the given strength cell.
void pulse(guest_cpu* cpu, gk_frame& f, fe_ctx* c, uint32_t strength, int32_t j) {
    var_set_i4(f.at(K_V_JOYSTICK), j);
    gk_call(cpu, PROC_RUMBLE_START, {strength, f.at(K_V_JOYSTICK)});
    gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)PULSE_FRAMES);
}

// The device row: the next present device after the row's one, with its default keys.
void next_device(guest_cpu* cpu, fe_ctx* c, int32_t r) {
    if (r < 0 || r >= KEY_ROWS) return;
    const uint32_t cell = scheme_cell(r);
    if (gm_rdi32(cell) < 0 || gm_rdi32(cell) >= SCHEMES) gm_wr32(cell, (uint32_t)-1);
    int16_t row16 = 0;
    vb_to_i2((double)gm_rdf(c->at(L_KEY_CONFIG_ROW)), vb_round_mode(cpu->fcw), &row16);
    for (;;) {
        gm_wr32(cell, (uint32_t)gk_add32(gm_rdi32(cell), 1));
        const int32_t s = gm_rdi32(cell);
        if (s == 0 || (s == 1 && joy_i16(gd::JoystickPresent, 0) != 0) || (s == 2 && joy_i16(gd::JoystickPresent, 1) != 0)) {
            gk_form1(cpu, c->me, f1::g_00504BA0, {(uint32_t)(int32_t)row16, (uint32_t)s});
            return;
        }
        if (s >= SCHEMES) gm_wr32(cell, (uint32_t)-1);
    }
}

void leave(guest_cpu* cpu, fe_ctx* c) {
    gk_import(cpu, "__vbaCopyBytes", {KEY_CONFIG_BYTES, gd::KeyConfig, c->at(L_KEYCONFIG_BACKUP)});
    fe_flash(cpu, c);
    fe_set_page(c, PAGE_OPTIONS);
    gk_str_put(c->at(L_KEY_LABEL), 0);
}

void confirm(guest_cpu* cpu, gk_frame& f, fe_ctx* c) {
    const uint32_t me = c->me, list = c->at(L_TEXT_LIST);
    const int32_t sel = gm_rdi16(list + rec::TextListRecord::Selected);
    const int32_t last = gm_rdi16(list + rec::TextListRecord::LastIndex);
    const int32_t r = key_row(cpu, c), j = scheme(r) - 1;
    if (sel == ROW_KEY_ROW) {
        fe_sound(cpu, c, me + me::SndMenuA, gd::SoundVolume);
        const uint32_t row = c->at(L_KEY_CONFIG_ROW);
        gm_wrf(row, gk_r4((double)gm_rdf(row) + gk_lit_r4(LIT_ROW_STEP)));
        if (gk_gt(gm_rdf(row), gk_lit_r4(LIT_ROW_LAST))) gm_wrf(row, 0.0f);
    } else if (sel == ROW_DEVICE) {
        fe_sound(cpu, c, me + me::SndMenuA, gd::SoundVolume);
        next_device(cpu, c, r);
    } else if (sel >= ROW_FIRST_ACTION && sel <= ROW_MENU_KEY) {
        // The capture starts in the next frame, once the confirm is let go.
        fe_confirm_sound(cpu, c);
        gm_wr32(c->at(L_CAPTURED_KEY), 0);
        while (fe_action(cpu, c, f1::g_00550340) && !quitting()) {
            gk_call(cpu, PROC_POLL_INPUT, {});
            gk_call(cpu, PROC_MESSAGE_PUMP, {});
        }
    } else if (sel == ROW_FEEDBACK) {
        fe_sound(cpu, c, me + me::SndMenuA, gd::SoundVolume);
        const uint32_t on = joy_elem(gd::ForceFeedbackEnabled, j);
        if (on) gm_wr16(on, (uint16_t)~gm_rd16(on));
        gm_wr32(f.at(K_MAGNITUDE), (uint32_t)FEEDBACK_PULSE);
        pulse(cpu, f, c, f.at(K_MAGNITUDE), j);
    } else if (sel == ROW_RUMBLE) {
        fe_sound(cpu, c, me + me::SndMenuA, gd::SoundVolume);
        uint32_t strength = joy_elem(me + me::RumbleStrength, j);
        if (strength) {
            gm_wr32(strength, (uint32_t)gk_add32(gm_rdi32(strength), RUMBLE_STEP));
            if (gm_rdi32(strength) > RUMBLE_TOP) gm_wr32(strength, (uint32_t)RUMBLE_STEP);
        } else {
            gm_wr32(f.at(K_MAGNITUDE), 0);
            strength = f.at(K_MAGNITUDE);
        }
        pulse(cpu, f, c, strength, j);
    } else if (sel == last - 1) {
        fe_confirm_sound(cpu, c);
        gk_import(cpu, "__vbaCopyBytes", {KEY_CONFIG_BYTES, c->at(L_KEYCONFIG_BACKUP), gd::KeyConfig});
    } else if (sel == last) {
        fe_confirm_sound(cpu, c);
        leave(cpu, c);
    }
}

}  // namespace

namespace fe {

int fe_page_keys(guest_cpu* cpu, fe_ctx* c) {
    gk_frame f(cpu, K_BYTES);
    const uint32_t me = c->me, list = c->at(L_TEXT_LIST);
    // 1, 2.
    fe_sprite_page(cpu, c, true);
    fe_panel(cpu, c, 300.0f, 110.0f, 595.0f);
    // 3 to 14. The list once the panel rests; a language none of the three leaves the rows as they were.
    if (gm_rdi32(c->at(L_PANEL_SLIDE)) == 0) {
        gm_wr16(list + rec::TextListRecord::X, (uint16_t)LIST_X);
        gm_wr16(list + rec::TextListRecord::Y, (uint16_t)LIST_Y);
        const int l = fe_language3(lit::OtherLanguage, lit::DefaultLanguage, lit::CharsetLanguage);
        if (l >= 0) build_rows(cpu, f, c, kTexts[l], l);
        gm_wr16(list + rec::TextListRecord::LastIndex, (uint16_t)LAST_ROW);
        const bool waiting = gm_rdi32(c->at(L_CAPTURED_KEY)) == 0;
        const int32_t clock = gm_rdi32(me + me::StageClock);
        fe_text_list_locked(cpu, c, waiting, waiting && (clock / BLINK_FRAMES) % 2 == 0);
    }
    // 15. The input: a capture under way reads neither confirm nor back.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    if (gm_rdi32(c->at(L_CAPTURED_KEY)) == 0) {
        capture(cpu, c);
        return BODY_DONE;
    }
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340)) &&
        gm_rdi32(c->at(L_CAPTURED_KEY)) == -1)
        confirm(cpu, f, c);
    // Back: what was not committed is undone; no sound.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) leave(cpu, c);
    return BODY_DONE;
}

}  // namespace fe
