// What the menu pages share beyond the driver's helpers: the action tests of
// the first player, the menu texts, and the two page drawers with the
// driver's locals.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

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

void fe_text_list_locked(guest_cpu* cpu, fe_ctx* c, bool locked, bool alt_highlight) {
    gm_wr16(c->at(T_FALSE), locked ? GK_TRUE : GK_FALSE);
    gm_wr16(c->at(T_TRUE), alt_highlight ? GK_TRUE : GK_FALSE);
    gk_form1_private(cpu, c->me, f1::g_00558500, {c->at(L_TEXT_LIST), c->at(T_FALSE), c->at(T_TRUE)});
}

void fe_row(fe_ctx* c, int32_t k, bool enabled, uint32_t text) {
    gm_wr16(fe_row_enabled(c, k), enabled ? GK_TRUE : GK_FALSE);
    gk_str_put(fe_row_text(c, k), text);
}

int fe_language3(uint32_t first, uint32_t second, uint32_t third) {
    const uint32_t code = gm_rd32(gd::LanguageCode);
    if (gk_str_eq(gk_lit_bstr(first), code)) return 0;
    if (gk_str_eq(gk_lit_bstr(second), code)) return 1;
    if (gk_str_eq(gk_lit_bstr(third), code)) return 2;
    return -1;
}

void fe_sound(guest_cpu* cpu, fe_ctx* c, uint32_t sound_field, uint32_t volume) {
    if (!gk_is_true16(gd::SoundEnabled)) return;
    // flags 0, start position an Integer 0, the volume by reference, frequency and pan omitted
    gm_wr32(c->at(T_SOUND_FLAGS), 0);
    var_set_i2(c->at(T_POSITION), 0);
    gmem_fill(c->at(T_VOLUME), 0, 16, "fe_sound");
    gm_wr16(c->at(T_VOLUME), VT_I4 | VT_BYREF);
    gm_wr32(c->at(T_VOLUME) + 8, volume);
    var_set_error(c->at(T_MISSING), VAR_MISSING);
    gk_form1(cpu, c->me, f1::g_004EEAA0,
             {sound_field, c->at(T_SOUND_FLAGS), c->at(T_POSITION), c->at(T_VOLUME), c->at(T_MISSING), c->at(T_MISSING)});
}

}  // namespace fe
