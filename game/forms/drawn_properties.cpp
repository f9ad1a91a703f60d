// The drawn user control's data: its nine persisted properties and four
// queries, the UserControl events that load, save and paint it, and the small
// helpers for colours, rectangles and the support check. At run time
// ReadProperties also makes the two helper objects and the shadow windows.
#include "game/forms/forms_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    VT_I4 = 3u, VT_BSTR = 8u, VT_BOOL = 11u,
    SPI_GETMENUANIMATION = 0x1002u, SPI_GETDROPSHADOW = 0x1024u,
    OSVERSIONINFO_SIZE = 148u, OSV_MAJOR = 4u, OSV_MINOR = 8u,
    BITSPIXEL = 12u, MIN_BITS = 16u, MIN_MAJOR = 5u,
    SYSCOLOR_FLAG = 0x80000000u,
    EXSTYLE_SHADOW = 0x80024u,   // WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY
};

enum action { ACT_NONE, ACT_COLOUR, ACT_REDRAW, ACT_VISIBLE };
enum adjust { ADJ_NONE, ADJ_CLAMP99, ADJ_MOD256 };

// The nine properties in the order every persistence procedure handles them.
struct drawn_prop {
    uint32_t field;
    bool is_long;
    uint32_t bag_name;   // the literal naming it in the bag and in PropertyChanged
    int32_t fallback;    // InitProperties' value and the bag's default
    adjust adj;
    action act;
};
const drawn_prop kProps[9] = {
    {drawn::ShadowColor, true, 0x40D8CCu, 0, ADJ_NONE, ACT_COLOUR},
    {drawn::ShadowSize, true, 0x40D8DCu, 10, ADJ_CLAMP99, ACT_REDRAW},
    {drawn::FadeInOnShow, false, 0x40D8ECu, -1, ADJ_NONE, ACT_NONE},
    {drawn::FadeInDuration, true, 0x40D900u, 500, ADJ_NONE, ACT_NONE},
    {drawn::HideShadowWhileMoving, false, 0x40D918u, 0, ADJ_NONE, ACT_NONE},
    {drawn::HideShadowWhileSizing, false, 0x40D930u, 0, ADJ_NONE, ACT_NONE},
    {drawn::SoftShadow, false, 0x40D948u, -1, ADJ_NONE, ACT_REDRAW},
    {drawn::ShadowOpacity, true, 0x40D964u, 120, ADJ_MOD256, ACT_REDRAW},
    {drawn::ShadowVisible, false, 0x40D984u, -1, ADJ_NONE, ACT_VISIBLE},
};

// The six rectangles of the design-time picture: system colour, X, Y, W, H.
struct paint_rect { uint32_t colour; int32_t x, y, w, h; };
const paint_rect kPaint[6] = {
    {0x8000001Au, 1, 1, 27, 6},  {0x8000000Cu, 1, 8, 27, 20}, {0x8000000Fu, 0, 29, 3, 3},
    {0x80000010u, 3, 29, 29, 3}, {0x8000000Fu, 29, 0, 3, 3},  {0x80000010u, 29, 3, 3, 27},
};

// The four words of a Variant passed by value.
#define VAR_WORDS(v) gm_rd32((v)), gm_rd32((v) + 4), gm_rd32((v) + 8), gm_rd32((v) + 12)

void var_of(uint32_t v, const drawn_prop& p, int32_t value) {
    if (p.is_long) var_set_i4(v, value);
    else var_set_bool(v, value != 0);
}

}  // namespace

// The run-mode flag of the ambient object: True while the control runs in the game.
bool drawn_user_mode(guest_cpu* cpu, uint32_t me) {
    gk_frame f(cpu, 8);  // +0 the ambient object, +4 the flag
    gk_method(cpu, me, GK_UC_AMBIENT, {f.at(0)}, GK_IFACE_DRAWNCONTROL);
    gk_method(cpu, gm_rd32(f.at(0)), GK_AMBIENT_USERMODE, {f.at(4)}, GK_IFACE_AMBIENT);
    gk_obj_free(cpu, f.at(0));
    return gm_rd16(f.at(4)) != 0;
}

// One of the control's own procedures through its vtable (private: no status check).
uint32_t drawn_own(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    return gk_method_nocheck(cpu, me, slot, args);
}

// A new window helper in `field`: told to report to the control's window
// callback, its class registered as prefix & the container's decimal handle
// with a white background.
uint32_t drawn_window_helper(guest_cpu* cpu, uint32_t me, uint32_t field, uint32_t prefix) {
    enum : uint32_t { L_CALLBACK = 0, L_NAME = 4, L_COLOUR = 8, L_ZERO = 12, L_RESULT = 36, FRAME = 40 };
    gk_frame f(cpu, FRAME);
    gk_obj_set(cpu, me + field, gk_slot(cpu, lit::NewObjectSlot, {lit::ThunkClassAClass}));
    uint32_t helper = gm_rd32(me + field);
    gk_obj_set(cpu, f.at(L_CALLBACK), gk_import(cpu, "__vbaCastObj", {me, GK_IFACE_WINDOWCALLBACK}));
    gk_method(cpu, helper, clsa::g_00583D30, {f.at(L_CALLBACK)}, GK_IFACE_THUNKCLASSA);
    gk_str_put(f.at(L_NAME), gk_cat_free(gk_lit_bstr_dup(prefix), gk_int_text(gm_rdi32(me + drawn::ContainerWindow))));
    gm_wr32(f.at(L_COLOUR), FORMS_WHITE);
    uint32_t z = f.at(L_ZERO);  // six Longs of 0 (style, cursor, icons, extra bytes)
    gk_method(cpu, helper, clsa::g_00583DF0,
              {f.at(L_NAME), f.at(L_COLOUR), z, z + 4, z + 8, z + 12, z + 16, z + 20, f.at(L_RESULT)},
              GK_IFACE_THUNKCLASSA);
    gk_str_put(f.at(L_NAME), 0);
    gk_obj_free(cpu, f.at(L_CALLBACK));
    return helper;
}

// A hidden popup window of size 0 at the origin, of the helper's own class.
uint32_t drawn_popup(guest_cpu* cpu, uint32_t helper, uint32_t exstyle, uint32_t parent_ref) {
    enum : uint32_t { L_EXSTYLE = 0, L_STYLE = 4, L_TITLE = 8, L_ZERO = 12, L_RESULT = 36, FRAME = 40 };
    gk_frame f(cpu, FRAME);
    gm_wr32(f.at(L_EXSTYLE), exstyle);
    gm_wr32(f.at(L_STYLE), FORMS_WS_POPUP);
    gk_str_put(f.at(L_TITLE), gk_lit_bstr_dup(lit::EmptyString));
    uint32_t z = f.at(L_ZERO);  // class choice, x, y, width, height, menu
    gk_method(cpu, helper, clsa::g_00583FD0,
              {f.at(L_EXSTYLE), f.at(L_STYLE), z, z + 4, z + 8, z + 12, z + 16, f.at(L_TITLE), parent_ref ? parent_ref : z + 20,
               z + 20, 0, f.at(L_RESULT)},
              GK_IFACE_THUNKCLASSA);
    gk_str_put(f.at(L_TITLE), 0);
    return gm_rd32(f.at(L_RESULT));
}

namespace {

void get_field(guest_cpu* cpu, int i) {
    uint32_t me = ARG(0), result = ARG(1);
    const drawn_prop& p = kProps[i];
    if (p.is_long) gm_wr32(result, gm_rd32(me + p.field));
    else gm_wr16(result, gm_rd16(me + p.field));
    RET(2, 0);
}

void let_field(guest_cpu* cpu, int i) {
    gk_frame f(cpu, 24);  // +0 the PropertyChanged Variant, +16 translated colour
    uint32_t me = f.arg(0), value = f.arg(1);
    const drawn_prop& p = kProps[i];
    // The adjusted value goes back into the caller's variable as well.
    if (p.adj == ADJ_CLAMP99) {
        int32_t v = gm_rdi32(value);
        if (v < 0) gm_wr32(value, 0);
        else if (v > 99) gm_wr32(value, 99);
    } else if (p.adj == ADJ_MOD256) {
        gm_wr32(value, (uint32_t)gk_imod(cpu, gm_rdi32(value), 256, 0x580AC0u));
    }
    bool same = p.is_long ? gm_rd32(value) == gm_rd32(me + p.field) : gm_rd16(value) == gm_rd16(me + p.field);
    if (same) {
        f.ret(2, 0);
        return;
    }
    if (p.is_long) gm_wr32(me + p.field, gm_rd32(value));
    else gm_wr16(me + p.field, gm_rd16(value));
    if (drawn_user_mode(cpu, me)) {
        switch (p.act) {
        case ACT_COLOUR:
            drawn_own(cpu, me, drawnc::g_00583450, {me + drawn::ShadowColor, me + drawn::ShadowColorRGB});
            drawn_own(cpu, me, drawnc::g_00582A50, {});
            break;
        case ACT_REDRAW: drawn_own(cpu, me, drawnc::g_00582A50, {}); break;
        case ACT_VISIBLE:
            if (gk_slot(cpu, lit::ContainerQuerySlot, {gm_rd32(me + drawn::ContainerWindow)}) == 1) {
                gm_wr16(f.at(16), GK_TRUE);
                drawn_own(cpu, me, drawnc::g_00582CE0, {me + drawn::ShadowVisible, f.at(16)});
            }
            break;
        case ACT_NONE: break;
        }
    } else {
        gm_wr16(f.at(0), VT_BSTR);
        gm_wr32(f.at(8), gk_lit_bstr(p.bag_name));
        gk_method(cpu, me, GK_UC_PROPERTYCHANGED, {VAR_WORDS(f.at(0))}, GK_IFACE_DRAWNCONTROL);
    }
    f.ret(2, 0);
}

}  // namespace

// ---- the queries ---------------------------------------------------------------------

void g_0057FCA0(guest_cpu* cpu) {
    gm_wr16(ARG(1), gm_rd16(ARG(0) + drawn::EffectsSupported));
    RET(2, 0);
}

void g_0057FD10(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    uint32_t result = f.arg(1);
    gk_slot(cpu, lit::SystemParametersSlot, {SPI_GETMENUANIMATION, 0, f.at(0), 0});
    gm_wr16(result, gm_rd32(f.at(0)) != 0 ? GK_TRUE : GK_FALSE);
    f.ret(2, 0);
}

void g_0057FDA0(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    uint32_t me = f.arg(0), result = f.arg(1);
    gm_wr16(result, GK_FALSE);
    // The system's own drop shadow is asked about only where windows have rounded corners.
    if (gm_rd16(me + drawn::RoundedCorners) != 0) {
        gk_slot(cpu, lit::SystemParametersSlot, {SPI_GETDROPSHADOW, 0, f.at(0), 0});
        gm_wr16(result, gm_rd32(f.at(0)) != 0 ? GK_TRUE : GK_FALSE);
    }
    f.ret(2, 0);
}

void g_0057FE40(guest_cpu* cpu) {
    gm_wr16(ARG(1), gm_rd16(ARG(0) + drawn::RoundedCorners));
    RET(2, 0);
}

// ---- the nine properties ---------------------------------------------------------------

void g_0057FEB0(guest_cpu* cpu) { get_field(cpu, 0); }
void g_0057FF20(guest_cpu* cpu) { let_field(cpu, 0); }
void g_00580070(guest_cpu* cpu) { get_field(cpu, 1); }
void g_005800E0(guest_cpu* cpu) { let_field(cpu, 1); }
void g_00580230(guest_cpu* cpu) { get_field(cpu, 2); }
void g_005802A0(guest_cpu* cpu) { let_field(cpu, 2); }
void g_005803D0(guest_cpu* cpu) { get_field(cpu, 3); }
void g_00580440(guest_cpu* cpu) { let_field(cpu, 3); }
void g_00580570(guest_cpu* cpu) { get_field(cpu, 4); }
void g_005805E0(guest_cpu* cpu) { let_field(cpu, 4); }
void g_00580710(guest_cpu* cpu) { get_field(cpu, 5); }
void g_00580780(guest_cpu* cpu) { let_field(cpu, 5); }
void g_005808B0(guest_cpu* cpu) { get_field(cpu, 6); }
void g_00580920(guest_cpu* cpu) { let_field(cpu, 6); }
void g_00580A50(guest_cpu* cpu) { get_field(cpu, 7); }
void g_00580AC0(guest_cpu* cpu) { let_field(cpu, 7); }
void g_00580C00(guest_cpu* cpu) { get_field(cpu, 8); }
void g_00580C70(guest_cpu* cpu) { let_field(cpu, 8); }

// ---- UserControl events -----------------------------------------------------------------

void g_00580E60(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    for (const drawn_prop& p : kProps) {
        if (p.is_long) gm_wr32(me + p.field, (uint32_t)p.fallback);
        else gm_wr16(me + p.field, (uint16_t)p.fallback);
    }
    RET(1, 0);
}

void g_005812A0(guest_cpu* cpu) {
    enum : uint32_t { L_BAG = 0, L_READ = 4, L_DEFAULT = 20, L_CONTAINER = 36, L_LATE = 40, L_CALLBACK = 56,
                      L_MSG = 60, L_ONE = 64, L_RESULT = 68, FRAME = 72 };
    gk_frame f(cpu, FRAME);
    uint32_t me = gk_event_me(f.arg(0)), bag_arg = f.arg(1);
    gk_obj_set_addref(cpu, f.at(L_BAG), bag_arg);
    for (const drawn_prop& p : kProps) {
        var_of(f.at(L_DEFAULT), p, p.fallback);
        gk_method(cpu, gm_rd32(f.at(L_BAG)), GK_BAG_READ,
                  {gk_lit_bstr(p.bag_name), VAR_WORDS(f.at(L_DEFAULT)), f.at(L_READ)}, GK_IFACE_PROPERTYBAG);
        // Stored values are taken as they are: no clamping.
        if (p.is_long) gm_wr32(me + p.field, gk_import(cpu, "__vbaI4Var", {f.at(L_READ)}));
        else gm_wr16(me + p.field, (uint16_t)gk_import(cpu, "__vbaBoolVar", {f.at(L_READ)}));
        gk_import_cd(cpu, "__vbaFreeVar", f.at(L_READ), 0);
    }
    gk_obj_free(cpu, f.at(L_BAG));
    if (!drawn_user_mode(cpu, me)) {
        f.ret(2, 0);
        return;
    }
    drawn_own(cpu, me, drawnc::g_00583480, {f.at(L_RESULT)});
    gm_wr16(me + drawn::EffectsSupported, gm_rd16(f.at(L_RESULT)));
    if (gm_rd16(me + drawn::EffectsSupported) == 0) {
        f.ret(2, 0);
        return;
    }
    drawn_own(cpu, me, drawnc::g_00583450, {me + drawn::ShadowColor, me + drawn::ShadowColorRGB});

    // The container's window handle, read late-bound from the container object.
    gk_method(cpu, gm_rd32(me + drawn::UserControlObject), GK_UC_PARENT, {f.at(L_CONTAINER)}, GK_IFACE_DRAWNCONTROL);
    gk_slot(cpu, lit::LateMemCallSlot, {f.at(L_LATE), gm_rd32(f.at(L_CONTAINER)), gk_lit_bstr(lit::ContainerHwndName), 0});
    gm_wr32(me + drawn::ContainerWindow, gk_import(cpu, "__vbaI4Var", {f.at(L_LATE)}));
    gk_obj_free(cpu, f.at(L_CONTAINER));
    gk_import_cd(cpu, "__vbaFreeVar", f.at(L_LATE), 0);

    // The subclasser of the container window and the messages it reports.
    gk_obj_set(cpu, me + drawn::Subclasser, gk_slot(cpu, lit::NewObjectSlot, {lit::ThunkClassBClass}));
    uint32_t sub = gm_rd32(me + drawn::Subclasser);
    gk_obj_set(cpu, f.at(L_CALLBACK), gk_import(cpu, "__vbaCastObj", {me, GK_IFACE_SUBCLASSCALLBACK}));
    gk_method(cpu, sub, clsb::g_00584B00, {me + drawn::ContainerWindow, f.at(L_CALLBACK)}, GK_IFACE_THUNKCLASSB);
    gm_wr32(f.at(L_ONE), 1);
    for (uint32_t m : {FORMS_WM_WINDOWPOSCHANGED, FORMS_WM_SIZE, FORMS_WM_SIZING, FORMS_WM_MOVING,
                       FORMS_WM_EXITSIZEMOVE, FORMS_WM_SHOWWINDOW}) {
        gm_wr32(f.at(L_MSG), m);
        gk_method(cpu, sub, clsb::g_00584950, {f.at(L_MSG), f.at(L_ONE)}, GK_IFACE_THUNKCLASSB);
    }

    // The window helper with its class and the two hidden shadow windows.
    uint32_t helper = drawn_window_helper(cpu, me, drawn::ShadowWindowHelper, lit::ShadowClassPrefix);
    gm_wr32(me + drawn::RightShadowWindow, drawn_popup(cpu, helper, EXSTYLE_SHADOW, me + drawn::ContainerWindow));
    gm_wr32(me + drawn::BottomShadowWindow, drawn_popup(cpu, helper, EXSTYLE_SHADOW, me + drawn::ContainerWindow));
    gk_obj_free(cpu, f.at(L_CALLBACK));
    f.ret(2, 0);
}

void g_00581DE0(guest_cpu* cpu) {
    gk_frame f(cpu, 36);  // +0 the bag, +4 value Variant, +20 default Variant
    uint32_t me = gk_event_me(f.arg(0));
    gk_obj_set_addref(cpu, f.at(0), f.arg(1));
    for (const drawn_prop& p : kProps) {
        var_of(f.at(4), p, p.is_long ? gm_rdi32(me + p.field) : gm_rdi16(me + p.field));
        var_of(f.at(20), p, p.fallback);
        gk_method(cpu, gm_rd32(f.at(0)), GK_BAG_WRITE,
                  {gk_lit_bstr(p.bag_name), VAR_WORDS(f.at(4)), VAR_WORDS(f.at(20))}, GK_IFACE_PROPERTYBAG);
    }
    gk_obj_free(cpu, f.at(0));
    f.ret(2, 0);
}

void g_00580F20(guest_cpu* cpu) {
    gk_frame f(cpu, 28);  // dc, X, Y, W, H, colour, system colour
    uint32_t me = gk_event_me(f.arg(0));
    for (const paint_rect& r : kPaint) {
        gk_method(cpu, me, GK_UC_HDC, {f.at(0)}, GK_IFACE_DRAWNCONTROL);
        gm_wr32(f.at(24), r.colour);
        drawn_own(cpu, me, drawnc::g_00583450, {f.at(24), f.at(20)});
        gm_wr32(f.at(4), (uint32_t)r.x);
        gm_wr32(f.at(8), (uint32_t)r.y);
        gm_wr32(f.at(12), (uint32_t)r.w);
        gm_wr32(f.at(16), (uint32_t)r.h);
        drawn_own(cpu, me, drawnc::g_00583320, {f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), f.at(20)});
    }
    f.ret(1, 0);
}

void g_00581C60(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    // 480 twips: the picture's 32 pixels at 96 dots per inch.
    gk_method(cpu, gm_rd32(me + drawn::UserControlObject), GK_UC_SIZE, {gk_r4_arg(480.0f), gk_r4_arg(480.0f)},
              GK_IFACE_DRAWNCONTROL);
    RET(1, 0);
}

void g_00581D00(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    // The helpers' own Terminate destroys the windows and ends the subclassing.
    gk_obj_set_addref(cpu, me + drawn::ShadowWindowHelper, gk_import(cpu, "__vbaCastObj", {0, GK_IFACE_THUNKCLASSA}));
    gk_obj_set_addref(cpu, me + drawn::Subclasser, gk_import(cpu, "__vbaCastObj", {0, GK_IFACE_THUNKCLASSB}));
    RET(1, 0);
}

// ---- helpers --------------------------------------------------------------------------

void g_00583320(guest_cpu* cpu) {
    gk_frame f(cpu, 16);  // the RECT
    uint32_t dc = f.arg(1), x = f.arg(2), y = f.arg(3), w = f.arg(4), h = f.arg(5), colour = f.arg(6);
    uint32_t brush = gk_slot(cpu, lit::CreateBrushSlot, {gm_rd32(colour)});
    gm_wr32(f.at(0), gm_rd32(x));
    gm_wr32(f.at(4), gm_rd32(y));
    gm_wr32(f.at(8), gm_rd32(x) + gm_rd32(w));
    gm_wr32(f.at(12), gm_rd32(y) + gm_rd32(h));
    gk_slot(cpu, lit::FillRectSlot, {gm_rd32(dc), f.at(0), brush});
    gk_slot(cpu, lit::DeleteObjectSlot, {brush});
    f.ret(7, 0);
}

void g_00583450(guest_cpu* cpu) {
    uint32_t colour = gm_rd32(ARG(1)), result = ARG(2);
    if (colour & SYSCOLOR_FLAG) gm_wr32(result, gk_slot(cpu, lit::SysColorSlot, {colour & ~SYSCOLOR_FLAG}));
    else gm_wr32(result, colour);
    RET(3, 0);
}

void g_00583480(guest_cpu* cpu) {
    gk_frame f(cpu, OSVERSIONINFO_SIZE);
    uint32_t me = f.arg(0), result = f.arg(1);
    gm_wr16(me + drawn::RoundedCorners, GK_FALSE);
    gm_wr32(f.at(0), OSVERSIONINFO_SIZE);
    gk_slot(cpu, lit::GetVersionExSlot, {f.at(0)});
    if (gm_rd32(f.at(OSV_MAJOR)) < MIN_MAJOR) {
        gm_wr16(result, GK_FALSE);
        f.ret(2, 0);
        return;
    }
    if (gm_rd32(f.at(OSV_MINOR)) > 0) gm_wr16(me + drawn::RoundedCorners, GK_TRUE);
    uint32_t dc = gk_slot(cpu, lit::GetDCSlot, {0});
    int32_t bits = (int32_t)gk_slot(cpu, lit::GetDeviceCapsSlot, {dc, BITSPIXEL});
    gm_wr16(result, bits >= (int32_t)MIN_BITS ? GK_TRUE : GK_FALSE);
    gk_import(cpu, "ReleaseDC", {0, dc});
    f.ret(2, 0);
}
