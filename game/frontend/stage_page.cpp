// The stage choice page: up to three of the stages reached, each a game-data
// set of its own, and back. A stage chosen is played once as a single run
// (the campaign script is not read); back returns to the options page with
// its stage item selected.
#include "game/frontend/frontend_internal.h"

using namespace fe;

namespace {

enum : int32_t { PAGE_OPTIONS = 30, PAGE_RUN = 10, STAGES = 3, OPTIONS_STAGE_ITEM = 3 };

const uint32_t kStageNames[STAGES] = {0x4154ECu, 0x415500u, 0x415510u};
const uint32_t kDataSets[STAGES] = {0x415520u, 0x415544u, 0x415570u};  // GameDataPath of each stage
// Title and back: the charset language, the rest.
const uint32_t kTitle[2] = {0x414398u, 0x41468Cu};
const uint32_t kBack[2] = {0x4144FCu, 0x4145A8u};

// A stage count below -1 (a damaged options file) puts the back item below
// element 0: the store is dropped with one log line.
void item_checked(uint32_t me, int32_t k, uint32_t literal) {
    static gk_site site = {"g_00559630 MenuItemTexts", 0};
    const gk_ref e = gk_index(gk_fixed_sa(me + me::MenuItemTexts), k, &site);
    if (e.ok()) gk_str_put(e.a, gk_lit_bstr_dup(literal));
}

}  // namespace

namespace fe {

int fe_page_stages(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me;
    // 1.
    gm_wrf(c->at(L_PAGE_TARGET_X), 155.0f);
    gm_wrf(c->at(L_PAGE_TARGET_Y), 215.0f);
    // 2.
    for (int32_t k = 0; k < STAGES; k++) fe_item_text(me, k + 1, kStageNames[k]);
    // 3.
    gm_wr32(me + me::MenuPageSize, gm_rd32(gd::HighestStageReached));
    if (gm_rdi32(me + me::MenuPageSize) > STAGES) gm_wr32(me + me::MenuPageSize, (uint32_t)STAGES);
    // 4. The back text replaces the item after the last stage offered.
    const int l = gk_str_eq(gk_lit_bstr(lit::CharsetLanguage), gm_rd32(gd::LanguageCode)) ? 0 : 1;
    item_checked(me, 0, kTitle[l]);
    item_checked(me, gk_add32(gm_rdi32(me + me::MenuPageSize), 1), kBack[l]);
    // 5, 6.
    fe_sprite_page(cpu, c, false);
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 7. The pulse follows every accepted confirm, the back item's too.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        fe_rumble_start(cpu, c);
        gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)RUMBLE_FRAMES);
        const int32_t sel = gm_rdi32(me + me::MenuSelection);
        if (sel == gm_rdi32(me + me::MenuPageSize)) {
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
            fe_set_page(c, PAGE_OPTIONS);
            gm_wr32(me + me::MenuSelection, (uint32_t)OPTIONS_STAGE_ITEM);
        } else if (sel >= 0 && sel < STAGES) {
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
            fe_set_page(c, PAGE_RUN);
            gm_wr32(me + me::MenuSelection, 0);
            gm_wr16(me + me::CampaignMode, GK_TRUE);
            gm_wr32(me + me::CampaignScriptPosition, 0);
            gk_str_put(gd::GameDataPath, gk_lit_bstr_dup(kDataSets[sel]));
        }
    }
    // 8. Back: no sound, no pulse.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        gm_wr32(me + me::MenuSelection, (uint32_t)OPTIONS_STAGE_ITEM);
        fe_set_page(c, PAGE_OPTIONS);
    }
    return BODY_DONE;
}

}  // namespace fe
