// What the menu pages share beyond the driver's helpers: the action tests of
// the first player, the menu texts, and the two page drawers with the
// driver's locals.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"

namespace fe {

bool fe_action(guest_cpu* cpu, fe_ctx* c, uint32_t slot) {
    gm_wr32(c->at(T_PLAYER), 0);
    gm_wr16(c->at(T_PRESSED), GK_FALSE);
    gk_form1(cpu, c->me, slot, {c->at(T_PLAYER), c->at(T_PRESSED)});
    return gm_rd16(c->at(T_PRESSED)) != 0;
}

void fe_item_text(uint32_t me, int32_t k, uint32_t literal) {
    uint32_t e = gk_fixed_elem(me + me::MenuItemTexts, k);
    if (e) gk_str_put(e, gk_lit_bstr_dup(literal));
}

void fe_sprite_page(guest_cpu* cpu, fe_ctx* c, bool locked) {
    gm_wr16(c->at(T_FALSE), locked ? GK_TRUE : GK_FALSE);
    gk_form1(cpu, c->me, f1::g_00558890, {c->at(L_PAGE_X), c->at(L_PAGE_Y), c->at(T_FALSE)});
}

void fe_text_list(guest_cpu* cpu, fe_ctx* c) {
    gm_wr16(c->at(T_FALSE), GK_FALSE);  // InputLocked and AltHighlight
    gk_form1_private(cpu, c->me, f1::g_00558500, {c->at(L_TEXT_LIST), c->at(T_FALSE), c->at(T_FALSE)});
}

}  // namespace fe
