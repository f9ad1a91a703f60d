// The options page: the game switches, the volumes, the key configuration,
// the stage choice once a stage has been reached (not in the charset
// language, which has no such item), and back to the main page. The three
// sub-pages keep this page drawn, locked, beside their own panels.
#include "game/frontend/frontend_internal.h"

using namespace fe;

namespace {

enum : int32_t {
    PAGE_SWITCHES = 31, PAGE_VOLUMES = 32, PAGE_KEYS = 33, PAGE_STAGES = 40,
    SLIDE_SWITCHES = 460, SLIDE_VOLUMES = 320, SLIDE_KEYS = 700,
    FIRST_SUB_ROW = 3,               // the row a sub-page's list starts on
    KEY_CONFIG_BYTES = rec::KeyConfigRecord::SIZE,
};

// Title and items 0 to 2 by language: the charset language, the other one, the rest.
const uint32_t kTexts[3][4] = {
    {0x414380u, 0x4145B8u, 0x4145C8u, 0x4145D8u},
    {0x4145ECu, 0x414604u, 0x414620u, 0x41463Cu},
    {0x414440u, 0x41465Cu, 0x41466Cu, 0x41467Cu},
};
// The stage choice and the back item of the languages that have both.
const uint32_t kStage[3] = {0, 0x414498u, 0x41468Cu};
const uint32_t kBack[3] = {0x4144FCu, 0x4144E8u, 0x4145A8u};

void sub_page(fe_ctx* c, int32_t page, int32_t slide) {
    gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)slide);
    gm_wr16(c->at(L_TEXT_LIST) + rec::TextListRecord::Selected, (uint16_t)FIRST_SUB_ROW);
    fe_set_page(c, page);
}

}  // namespace

namespace fe {

int fe_page_options(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me;
    // 1.
    gm_wrf(c->at(L_PAGE_TARGET_X), 5.0f);
    gm_wrf(c->at(L_PAGE_TARGET_Y), 165.0f);
    gm_wr32(me + me::MenuPageSize, 3);
    // 2. Elements past the last one written keep what they held.
    const int l = fe_language(cpu, lit::CharsetLanguage, lit::OtherLanguage);
    for (int32_t k = 0; k < 4; k++) fe_item_text(me, k, kTexts[l][k]);
    if (l == 0 || gm_rdi32(gd::HighestStageReached) == 0) {
        fe_item_text(me, 4, kBack[l]);
    } else {
        fe_item_text(me, 4, kStage[l]);
        fe_item_text(me, 5, kBack[l]);
        gm_wr32(me + me::MenuPageSize, 4);
    }
    // 3, 4.
    fe_sprite_page(cpu, c, false);
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 5. The pulse follows every accepted confirm; the last item is tested before the stage choice.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        fe_rumble_start(cpu, c);
        gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)RUMBLE_FRAMES);
        const int32_t sel = gm_rdi32(me + me::MenuSelection);
        const int32_t size = gm_rdi32(me + me::MenuPageSize);
        if (sel == 0 || sel == 1 || sel == 2 || sel == size || sel == 3) {
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
        }
        if (sel == 0) {
            sub_page(c, PAGE_SWITCHES, SLIDE_SWITCHES);
        } else if (sel == 1) {
            sub_page(c, PAGE_VOLUMES, SLIDE_VOLUMES);
        } else if (sel == 2) {
            sub_page(c, PAGE_KEYS, SLIDE_KEYS);
            gk_import(cpu, "__vbaCopyBytes", {KEY_CONFIG_BYTES, c->at(L_KEYCONFIG_BACKUP), gd::KeyConfig});
            gm_wr32(c->at(L_CAPTURED_KEY), (uint32_t)-1);
            gm_wrf(c->at(L_KEY_CONFIG_ROW), 0.0f);
        } else if (sel == size) {
            fe_set_page(c, PAGE_MAIN);
            gm_wr32(me + me::MenuSelection, 2);
        } else if (sel == 3) {
            fe_set_page(c, PAGE_STAGES);
            gm_wr32(me + me::MenuSelection, 0);
        }
    }
    // 6. Back: no sound.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        fe_set_page(c, PAGE_MAIN);
        gm_wr32(me + me::MenuSelection, 2);
    }
    return BODY_DONE;
}

}  // namespace fe
