// The number of players page: one player, two players or back. A player
// count is kept for the rest of the run and leads on to the ship choice.
#include "game/frontend/frontend_internal.h"

using namespace fe;

namespace {

// Title and items 0 to 2 by language: the charset language, the other one, the rest.
const uint32_t kTexts[3][4] = {
    {0x414358u, 0x41450Cu, 0x414524u, 0x4144FCu},
    {0x41453Cu, 0x414548u, 0x414560u, 0x4144E8u},
    {0x414424u, 0x414578u, 0x414590u, 0x4145A8u},
};

void choose_players(fe_ctx* c, int32_t last_player) {
    fe_set_page(c, 1);
    gm_wr32(gk_form1_statics(c->me) + st::SavedLastPlayerIndex, (uint32_t)last_player);
    gm_wr32(gd::LastPlayerIndex, (uint32_t)last_player);
}

}  // namespace

namespace fe {

int fe_page_players(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me;
    // 1, 2.
    gm_wrf(c->at(L_PAGE_TARGET_X), 155.0f);
    gm_wrf(c->at(L_PAGE_TARGET_Y), 195.0f);
    gm_wr32(me + me::MenuPageSize, 2);
    const uint32_t* t = kTexts[fe_language(cpu, lit::CharsetLanguage, lit::OtherLanguage)];
    for (int32_t k = 0; k < 4; k++) fe_item_text(me, k, t[k]);
    // 3, 4.
    fe_sprite_page(cpu, c, false);
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 5. Every case starts with the sound and the flash.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        fe_rumble_start(cpu, c);
        gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)RUMBLE_FRAMES);
        const int32_t sel = gm_rdi32(me + me::MenuSelection);
        if (sel >= 0 && sel <= 2) {
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
        }
        if (sel == 0) {
            choose_players(c, 0);
            gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)PANEL_SLIDE_IN);
        } else if (sel == 1) {
            choose_players(c, 1);
            gm_wr32(me + me::MenuSelection, 0);
            gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)PANEL_SLIDE_IN);
        } else if (sel == 2) {
            fe_set_page(c, PAGE_MAIN);
            gm_wr32(me + me::MenuSelection, 0);
        }
    }
    // 6. Back: no sound.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        gm_wr32(me + me::MenuSelection, 0);
        fe_set_page(c, PAGE_MAIN);
    }
    return BODY_DONE;
}

}  // namespace fe
