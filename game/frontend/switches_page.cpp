// The game options page: beside the locked options page a panel slides in;
// once it rests, a list shows the three game switches with their state.
// Confirming a switch's row turns it over (a 16-bit Not); the back row and
// the back action return to the options page.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"

using namespace fe;

namespace {

enum : int32_t {
    PAGE_OPTIONS = 30, LIST_X = 385, LIST_Y = 255, LAST_ROW = 7,
    ROW_BEAM = 3, ROW_FLAG_A = 4, ROW_DRIFT = 5, ROW_BACK = 7,
};

// A row's text per language (the other language, the default one, the
// charset one): the switch on, then off; a row with one text appends the
// on/off word to it.
struct switch_row { uint32_t on, off; bool word; };
const uint32_t kTitle[3] = {0x41469Cu, 0x41489Cu, 0x414A44u};
const uint32_t kHead[3] = {0x4146C8u, 0x4148BCu, 0x4148BCu};
const switch_row kBeam[3] = {{0x414704u, 0x414754u, false}, {0x4148E8u, 0x41491Cu, false}, {0x414A68u, 0x414A9Cu, false}};
const switch_row kFlagA[3] = {{0x4147A8u, 0x414834u, false}, {0x414964u, 0x4149ACu, false}, {0x414ADCu, 0x414B08u, false}};
const switch_row kDrift[3] = {{0x414880u, 0, true}, {0x4147FCu, 0x414A10u, false}, {0x414B38u, 0, true}};
const uint32_t kBack[3] = {0x4144E8u, 0x4144D8u, 0x4144FCu};

uint32_t switch_text(guest_cpu* cpu, fe_ctx* c, const switch_row& r, uint32_t field) {
    if (!r.word) return gk_lit_bstr_dup(gm_rdi16(c->me + field) != 0 ? r.on : r.off);
    const uint32_t word = gk_form1_str(cpu, c->me, f1::g_00559530, {c->me + field});
    const uint32_t text = bstr_concat(gk_lit_bstr(r.on), word);
    bstr_free(word);
    return text;
}

void toggle(guest_cpu* cpu, fe_ctx* c, uint32_t field) {
    fe_sound(cpu, c, c->me + me::SndMenuA, gd::SoundVolume);
    gm_wr16(c->me + field, (uint16_t)~gm_rd16(c->me + field));
}

}  // namespace

namespace fe {

int fe_page_switches(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t list = c->at(L_TEXT_LIST);
    // 1, 2. The options page locked, the panel over it.
    fe_sprite_page(cpu, c, true);
    fe_panel(cpu, c, 330.0f, 245.0f, 505.0f);
    // 3. The list once the panel rests; a language none of the three leaves the rows as they were.
    if (gm_rdi32(c->at(L_PANEL_SLIDE)) == 0) {
        gm_wr16(list + rec::TextListRecord::X, (uint16_t)LIST_X);
        gm_wr16(list + rec::TextListRecord::Y, (uint16_t)LIST_Y);
        const int l = fe_language3(lit::OtherLanguage, lit::DefaultLanguage, lit::CharsetLanguage);
        if (l >= 0) {
            fe_row(c, 0, false, gk_lit_bstr_dup(kTitle[l]));
            fe_row(c, 1, false, gk_lit_bstr_dup(kHead[l]));
            fe_row(c, 2, false, gk_lit_bstr_dup(lit::EmptyString));
            gm_wr16(fe_row_enabled(c, ROW_BEAM), GK_TRUE);
            gk_str_put(fe_row_text(c, ROW_BEAM), switch_text(cpu, c, kBeam[l], me::BeamAlternationOption));
            gm_wr16(fe_row_enabled(c, ROW_FLAG_A), GK_TRUE);
            gk_str_put(fe_row_text(c, ROW_FLAG_A), switch_text(cpu, c, kFlagA[l], me::OptionFlagA));
            gm_wr16(fe_row_enabled(c, ROW_DRIFT), GK_TRUE);
            gk_str_put(fe_row_text(c, ROW_DRIFT), switch_text(cpu, c, kDrift[l], me::ShipDriftOption));
            fe_row(c, 6, false, gk_lit_bstr_dup(lit::EmptyString));
            fe_row(c, ROW_BACK, true, gk_lit_bstr_dup(kBack[l]));
        }
        gm_wr16(list + rec::TextListRecord::LastIndex, (uint16_t)LAST_ROW);
        fe_text_list(cpu, c);
    }
    // 4.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 5. No pulse on this page.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        switch (gm_rdi16(list + rec::TextListRecord::Selected)) {
        case ROW_BEAM: toggle(cpu, c, me::BeamAlternationOption); break;
        case ROW_FLAG_A: toggle(cpu, c, me::OptionFlagA); break;
        case ROW_DRIFT: toggle(cpu, c, me::ShipDriftOption); break;
        case ROW_BACK:
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
            fe_set_page(c, PAGE_OPTIONS);
            break;
        default: break;
        }
    }
    // 6. Back: no sound.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        fe_set_page(c, PAGE_OPTIONS);
    }
    return BODY_DONE;
}

}  // namespace fe
