// The error window's own two handlers: the details button, which switches
// the form between its short and its tall layout, and the call of member
// 0x2B4 on the form.
#include "game/forms/forms_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace {
enum : uint32_t { O_BUTTON = 0, O_CAPTION = 4, FRAME = 8 };
}  // namespace

void g_00575D50(guest_cpu* cpu) {
    gk_frame f(cpu, FRAME);
    uint32_t me = gk_event_me(f.arg(0));
    uint32_t button = gk_form_control(cpu, me, FORMS_ERROR_BUTTON, f.at(O_BUTTON));
    gk_method(cpu, button, GK_CTL_CAPTION_GET, {f.at(O_CAPTION)}, GK_IFACE_BUTTON);
    bool shortnow = gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::ErrorButtonShortCaption), gm_rd32(f.at(O_CAPTION))}) == 0;
    gk_import_cd(cpu, "__vbaFreeStr", f.at(O_CAPTION), 0);
    gk_obj_free(cpu, f.at(O_BUTTON));
    // Any caption but the short one (an unknown text too) leads back to the short layout.
    uint32_t caption = shortnow ? lit::ErrorButtonTallCaption : lit::ErrorButtonShortCaption;
    float height = shortnow ? FORMS_ERROR_TALL_HEIGHT : FORMS_ERROR_SHORT_HEIGHT;
    button = gk_form_control(cpu, me, FORMS_ERROR_BUTTON, f.at(O_BUTTON));
    gk_method(cpu, button, GK_CTL_CAPTION, {gk_lit_bstr(caption)}, GK_IFACE_BUTTON);
    gk_obj_free(cpu, f.at(O_BUTTON));
    uint32_t form = gk_auto_new(cpu, gd::ErrorFormInstance, lit::ErrorFormClass);
    gk_method(cpu, form, GK_FORM_HEIGHT, {gk_r4_arg(height)}, GK_IFACE_ERRORFORM);
    f.ret(1, 0);
}

void g_00575F40(guest_cpu* cpu) {
    uint32_t form = gk_auto_new(cpu, gd::ErrorFormInstance, lit::ErrorFormClass);
    gk_method(cpu, form, GK_FORM_2B4, {}, GK_IFACE_ERRORFORM);
    RET(1, 0);
}
