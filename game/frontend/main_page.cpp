// The main page of the menu: new campaign, continue, options, high scores
// (missing in one language until a stage was reached) and quit; the menu key
// quits too, and L, O and V held together end through the closing screen.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"

using namespace fe;

namespace {

// Texts of the page per language: title, items 0 to 4 (0: not written).
struct page_texts { uint32_t t[6]; int32_t size; };
const page_texts kTextsCharset = {{0x414348u, 0x414358u, 0x414368u, 0x414380u, 0x414398u, 0x412678u}, 4};
const page_texts kTextsCharsetNoStage = {{0x414348u, 0x414358u, 0x414368u, 0x414380u, 0x412678u, 0}, 3};
const page_texts kTextsOther = {{0x4143A8u, 0x4143B8u, 0x4143C4u, 0x4143D4u, 0x4143ECu, 0x414404u}, 4};
const page_texts kTextsElse = {{0x414414u, 0x414424u, 0x414430u, 0x414440u, 0x414454u, 0x412688u}, 4};

// Writes element k of MenuItemTexts; an element beyond the image's array is
// skipped, not written.
void item_text(uint32_t me, int32_t k, uint32_t literal) {
    uint32_t e = gk_fixed_elem(me + me::MenuItemTexts, k);
    if (e) gk_str_put(e, gk_lit_bstr_dup(literal));
}

void texts(guest_cpu* cpu, uint32_t me) {
    const page_texts* t = &kTextsElse;
    switch (fe_language(cpu, lit::CharsetLanguage, lit::OtherLanguage)) {
    case 0: t = gm_rdi32(gd::HighestStageReached) == 0 ? &kTextsCharsetNoStage : &kTextsCharset; break;
    case 1: t = &kTextsOther; break;
    default: break;
    }
    for (int32_t k = 0; k < 6; k++)
        if (t->t[k]) item_text(me, k, t->t[k]);
    gm_wr32(me + me::MenuPageSize, (uint32_t)t->size);
}

// The high-score rows of page 50: rank, separator and the whole name field.
void highscore_rows(guest_cpu* cpu, fe_ctx* c) {
    gk_call(cpu, PROC_HIGHSCORE_TOGGLE, {});
    uint32_t list = c->at(L_TEXT_LIST);
    for (gk_for i(c->at(L_LOOP), 1, HIGHSCORE_ROWS); i.test(); i.next()) {
        uint32_t row = (uint32_t)(i.i() - 1);
        gm_wr16(list + rec::TextListRecord::Enabled + 2u * row, GK_FALSE);
        uint32_t rec_at = gk_fixed_elem(gd::HighscoreTable, (int32_t)row);
        uint32_t name = 0;
        if (rec_at) {
            uint16_t units[HIGHSCORE_NAME_UNITS];
            for (uint32_t k = 0; k < HIGHSCORE_NAME_UNITS; k++)
                units[k] = gm_rd16(rec_at + rec::HighscoreRecord::Name + 2u * k);
            name = bstr_alloc_len(units, HIGHSCORE_NAME_UNITS);
        }
        uint32_t text = gk_cat_free(gk_int_text(i.i()), gk_lit_bstr(LIT_HIGHSCORE_SEP));
        text = gk_cat_free(text, name);
        bstr_free(name);
        gk_str_put(list + rec::TextListRecord::Text + 4u * row, text);
    }
    gk_call(cpu, PROC_HIGHSCORE_TOGGLE, {});
}

void flash(guest_cpu* cpu, fe_ctx* c) { gk_form1(cpu, c->me, f1::g_004A9FA0, {}); }

void set_page(fe_ctx* c, int32_t page) { gm_wr32(gk_form1_statics(c->me) + st::MenuPage, (uint32_t)page); }

// The confirmed item, tested in the game's order: the last item before 3.
void confirm(guest_cpu* cpu, fe_ctx* c) {
    uint32_t me = c->me;
    int32_t sel = gm_rdi32(me + me::MenuSelection);
    if (sel == 0) {
        fe_confirm_sound(cpu, c);
        flash(cpu, c);
        gm_wr32(me + me::CampaignScriptPosition, 0);
        gm_wr16(me + me::CampaignProgress + rec::CampaignProgressRecord::CampaignMode, 0);
        set_page(c, 10);
    } else if (sel == 1) {
        fe_confirm_sound(cpu, c);
        flash(cpu, c);
        set_page(c, 20);
        gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)PANEL_SLIDE_IN);
        fe_slot_list_build(cpu, c);
    } else if (sel == 2) {
        fe_confirm_sound(cpu, c);
        flash(cpu, c);
        set_page(c, 30);
        gm_wr32(me + me::MenuSelection, 0);
    } else if (sel == gm_rdi32(me + me::MenuPageSize)) {
        fe_confirm_sound(cpu, c);
        gm_wr32(gd::GameState, (uint32_t)GAME_STATE_QUIT);
    } else if (sel == 3) {
        fe_confirm_sound(cpu, c);
        flash(cpu, c);
        highscore_rows(cpu, c);
        set_page(c, 50);
        gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)PANEL_SLIDE_IN);
    }
}

bool key_down(int32_t code) {
    uint32_t e = gk_fixed_elem(gd::KeyState, code);
    return e && gm_rd16(e) != 0;
}

}  // namespace

namespace fe {

int fe_page_main(guest_cpu* cpu, fe_ctx* c) {
    uint32_t me = c->me;
    // 1, 2.
    gm_wrf(c->at(L_PAGE_TARGET_X), 155.0f);
    gm_wrf(c->at(L_PAGE_TARGET_Y), 165.0f);
    texts(cpu, me);
    // 3.
    gm_wr16(c->at(T_FALSE), GK_FALSE);
    gk_form1(cpu, me, f1::g_00558890, {c->at(L_PAGE_X), c->at(L_PAGE_Y), c->at(T_FALSE)});
    // 4 to 6: input only while the game window has the focus.
    if (fe_has_focus(cpu)) {
        gm_wr32(c->at(T_PLAYER), 0);
        gm_wr16(c->at(T_PRESSED), GK_FALSE);
        gk_form1(cpu, me, f1::g_00550340, {c->at(T_PLAYER), c->at(T_PRESSED)});
        if (gm_rd16(c->at(T_PRESSED)) != 0) {
            if (gk_is_true16(c->at(L_CONFIRM_RELEASED))) {
                fe_rumble_start(cpu, c);
                gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)RUMBLE_FRAMES);
                confirm(cpu, c);
            }
            gm_wr16(c->at(L_CONFIRM_RELEASED), GK_FALSE);
        } else {
            gm_wr16(c->at(L_CONFIRM_RELEASED), GK_TRUE);
        }
        bool key = (gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0;
        if (fe_press(c->at(L_BACK_RELEASED), key)) gm_wr32(gd::GameState, (uint32_t)GAME_STATE_QUIT);
    }
    // 7. A level test, focus or not.
    if (key_down(KEY_L) && key_down(KEY_O) && key_down(KEY_V)) gm_wr32(gd::GameState, (uint32_t)GAME_STATE_CLOSING);
    return BODY_DONE;
}

}  // namespace fe
