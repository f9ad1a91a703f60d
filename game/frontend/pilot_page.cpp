// The pilot name page: each player in turn types a name (Backspace, at most
// 16 characters, Enter); Enter also draws the player's high-score entry id,
// one no entry of the table holds and the other player does not have. After
// the last player the campaign starts; the menu key returns to the ships.
#include "game/frontend/frontend_internal.h"
#include <cmath>
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

enum : uint32_t {
    LIT_LABEL_OTHER = 0x4155E8u,     // String: before the player's number, the other language
    LIT_LABEL = 0x415618u,           // String: the same in the rest
    LIT_LABEL_TAIL = 0x415610u,      // String: after the number
    LIT_CURSOR = 0x412E74u,          // String: appended while the name is edited
    LIT_DEFAULT_NAME = 0x415654u,    // String: a blank name's replacement
    LIT_ID_SPAN = 0x40268Cu,         // Single: range of an id's random part
};
enum : int32_t { KEY_ENTER = 13, KEY_BACKSPACE = 8, FIRST_PRINTABLE = 32, NAME_MAX = 16, ID_STAGE_STEP = 10000 };

uint32_t player(uint32_t me, int32_t p) { return gk_fixed_elem(me + me::Players, p); }

uint32_t bstr_len(uint32_t b) {
    uint32_t n = 0;
    gk_units(b, &n);
    return n;
}

// The name row: the name as it is, with the cursor when asked.
void rows(guest_cpu* cpu, fe_ctx* c, uint32_t name_cell, bool cursor) {
    gm_wr16(fe_row_enabled(c, 1), GK_TRUE);
    uint32_t text = bstr_concat(gm_rd32(name_cell), 0);
    if (cursor) text = gk_cat_free(text, gk_lit_bstr(LIT_CURSOR));
    gk_str_put(fe_row_text(c, 1), text);
}

// Enter: the id is drawn until no entry of the table holds it and the two
// players' ids differ (compared in a one-player game too).
void enter(guest_cpu* cpu, fe_ctx* c, int32_t p, uint32_t rec_at) {
    const uint32_t me = c->me, id = rec_at + rec::PlayerRecord::RunId;
    const uint32_t p0 = player(me, 0), p1 = player(me, 1);
    for (;;) {
        var_set_error(c->at(T_MISSING), VAR_MISSING);
        const double r = gk_r4(gk_import_fp(cpu, "#593", {c->at(T_MISSING)}));
        const double part = std::floor((double)gk_lit_r4(LIT_ID_SPAN) * r);
        const int32_t stage = (int32_t)((uint32_t)gm_rdi32(gd::HighestStageReached) * (uint32_t)ID_STAGE_STEP);
        gm_wr32(id, (uint32_t)gk_fpi4(cpu, part + (double)stage));
        const bool free_id = (gk_call(cpu, PROC_ENTRY_ID_FREE, {id}) & 0xFFFF) != 0;
        const bool differ = !p0 || !p1 ||
                            gm_rd32(p0 + rec::PlayerRecord::RunId) != gm_rd32(p1 + rec::PlayerRecord::RunId);
        if (free_id && differ) break;
    }
    const uint32_t name = rec_at + rec::PlayerRecord::PlayerName;
    uint32_t trimmed = gk_trim(gm_rd32(name));
    if (gk_str_eq(trimmed, gk_lit_bstr(lit::EmptyString))) gk_str_put(name, gk_lit_bstr_dup(LIT_DEFAULT_NAME));
    bstr_free(trimmed);
    rows(cpu, c, name, false);
    fe_text_list(cpu, c);
    if (p == gm_rdi32(gd::LastPlayerIndex)) {
        gm_wr32(gd::GameState, (uint32_t)GAME_STATE_CAMPAIGN);
    } else {
        gm_wr32(c->at(L_PLAYER_BEING_NAMED), (uint32_t)gk_add32(p, 1));
        fe_flash(cpu, c);
    }
}

void typed(guest_cpu* cpu, fe_ctx* c, int32_t p, uint32_t rec_at, int32_t ch) {
    const uint32_t name = rec_at + rec::PlayerRecord::PlayerName;
    const uint32_t len = bstr_len(gm_rd32(name));
    if (ch == KEY_ENTER) {
        enter(cpu, c, p, rec_at);
    } else if (ch == KEY_BACKSPACE) {
        gk_str_put(name, len >= 2 ? gk_left(gm_rd32(name), len - 1) : gk_lit_bstr_dup(lit::EmptyString));
    } else if (ch >= FIRST_PRINTABLE && len < (uint32_t)NAME_MAX) {
        gk_frame f(cpu, 16);  // the character's String Variant
        gk_import(cpu, "#608", {f.at(0), (uint32_t)ch});  // Chr of the ANSI code
        gk_str_put(name, bstr_concat(gm_rd32(name), gm_rd32(f.at(0) + 8)));
        var_clear(cpu, f.at(0));
    }
}

}  // namespace

namespace fe {

int fe_page_pilot(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me;
    const int32_t p = gm_rdi32(c->at(L_PLAYER_BEING_NAMED));
    const uint32_t rec_at = player(me, p);
    // 1, 2.
    fe_panel(cpu, c, 480.0f, 295.0f, 395.0f);
    fe_sprite_page(cpu, c, true);
    // 3. The rows once the panel rests.
    if (gm_rdi32(c->at(L_PANEL_SLIDE)) == 0 && rec_at) {
        const uint32_t list = c->at(L_TEXT_LIST);
        gm_wr16(list + rec::TextListRecord::X, 520);
        gm_wr16(list + rec::TextListRecord::Y, 305);
        gm_wr16(list + rec::TextListRecord::Selected, 1);
        gm_wr16(fe_row_enabled(c, 0), GK_FALSE);
        const bool other = gk_str_eq(gk_lit_bstr(lit::OtherLanguage), gm_rd32(gd::LanguageCode));
        uint32_t label = gk_lit_bstr_dup(other ? LIT_LABEL_OTHER : LIT_LABEL);
        uint32_t number = gk_int_text(gk_add32(p, 1));
        label = gk_cat_free(label, number);
        bstr_free(number);
        gk_str_put(fe_row_text(c, 0), gk_cat_free(label, gk_lit_bstr(LIT_LABEL_TAIL)));
        const int32_t clock = gm_rdi32(me + me::StageClock);
        rows(cpu, c, rec_at + rec::PlayerRecord::PlayerName, gk_imod(cpu, clock, 2, 0x5689E7u) == 0);
        gm_wr16(list + rec::TextListRecord::LastIndex, 1);
        fe_text_list(cpu, c);
    }
    // 4. Without the focus a typed character waits.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 5.
    const int32_t ch = gm_rdi16(gd::TypedChar);
    if (ch > 0) {
        if (rec_at) typed(cpu, c, p, rec_at, ch);
        gm_wr16(gd::TypedChar, 0);
    }
    // 6.
    const bool key = (gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0;
    if (fe_press(c->at(L_BACK_RELEASED), key)) {
        fe_flash(cpu, c);
        fe_set_page(c, 1);
    }
    return BODY_DONE;
}

}  // namespace fe
