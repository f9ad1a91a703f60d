// The display surfaces and the Direct3D device: full screen (exclusive mode,
// 800x600, a flipping primary surface with one attached back buffer) or a
// window (resized on tall desktops, a clipped primary surface and an
// off-screen back buffer). Each surface is asked for in video memory, then
// once in system memory. Without a back buffer or a device the game cannot
// draw: the error is reported on the error window and the program ends.
#include "game/media/media_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    // String literals of the image.
    LIT_PREFIX_OTHER = 0x4117F4u,    // error-message prefix of the other language
    LIT_PREFIX_CHARSET = 0x411844u,  // error-message prefix of the charset language
    LIT_PREFIX_DEFAULT = 0x411880u,  // error-message prefix of every other language code
    LIT_WINDOWED_LOG = 0x4116FCu,    // before the text of WindowedMode
    LIT_PRIMARY_SYSTEM = 0x4118D4u,  // the primary surface went to system memory
    LIT_PRIMARY_VIDEO = 0x411910u,   // the primary surface is in video memory
    LIT_BACK_FAILED = 0x411948u,     // no back buffer
    LIT_BACK_SYSTEM = 0x411964u,     // the back buffer went to system memory
    LIT_BACK_VIDEO = 0x4119B4u,      // the back buffer is in video memory
    LIT_DEVICE_ID = 0x411A04u,       // the Direct3D device identifier
    LIT_DEVICE_FAILED_WINDOW = 0x411A38u,
    LIT_DEVICE_FAILED_FULL = 0x411AA4u,
    LIT_DEVICE_LIST = 0x411A54u,     // before the device list
    LIT_DEVICE_MARK = 0x411A80u,     // the marker around the device in use
    LIT_DEVICE_SEP = 0x40FD9Cu,      // between identifier and name
    LIT_DEVICE_SEP2 = 0x411A8Cu,     // between name and description
    LIT_DEVICE_END = 0x40FDA4u,      // after the description
    // DirectDraw, Direct3D and form members.
    DD7_CREATECLIPPER = 0x14u, DD7_GETDIRECT3D = 0x38u, DD7_SETCOOPERATIVELEVEL = 0x74u, DD7_SETDISPLAYMODE = 0x78u,
    SURF_GETATTACHEDSURFACE = 0x50u, SURF_GETSURFACEDESC = 0xA0u, SURF_SETCLIPPER = 0xB8u, SURF_SETCOLORKEY = 0xBCu,
    SURF_SETFONTTRANSPARENCY = 0xD4u, SURF_SETFORECOLOR = 0xD8u,
    CLIP_SETHWND = 0x24u,
    D3D_CREATEDEVICE = 0x14u, D3D_GETDEVICESENUM = 0x20u,
    ENUM_GETGUID = 0x0Cu, ENUM_GETDESCRIPTION = 0x10u, ENUM_GETNAME = 0x14u, ENUM_GETCOUNT = 0x1Cu,
    DEV_GETDEVICEGUID = 0xC8u,
    GLOBAL_SCREEN = 0x18u, SCREEN_TPPX = 0x80u, SCREEN_TPPY = 0x88u,
    FORM_LEFT_GET = 0x70u, FORM_LEFT_LET = 0x74u, FORM_TOP_GET = 0x78u, FORM_TOP_LET = 0x7Cu,
    FORM_WIDTH_GET = 0x80u, FORM_WIDTH_LET = 0x84u, FORM_HEIGHT_GET = 0x88u, FORM_HEIGHT_LET = 0x8Cu,
    // DDSURFACEDESC2 fields.
    DESC_FLAGS = 4u, DESC_HEIGHT = 8u, DESC_WIDTH = 0xCu, DESC_BACKBUFFERS = 0x14u, DESC_CAPS = 0xC8u,
    // DirectDraw values.
    DDSCL_NORMAL = 8u, DDSCL_FULLSCREEN_EXCLUSIVE = 19u,
    DDSD_CAPS = 1u, DDSD_CAPS_SIZE = 7u, DDSD_CAPS_BACKBUFFERS = 33u,
    CAPS_PRIMARY_VIDEO = 0x4200u, CAPS_PRIMARY_SYSTEM = 0xA00u,
    CAPS_BACK_VIDEO = 0x6040u, CAPS_BACK_SYSTEM = 0x2840u,
    CAPS_FLIP_VIDEO = 0x6218u, CAPS_FLIP_SYSTEM = 0x2A18u,
    CAPS_ATTACHED_VIDEO = 0x4004u, CAPS_ATTACHED_SYSTEM = 0x804u,
    DDCKEY_SRCBLT = 8u,
    TALL_DESKTOP = 700u,
    ERROR_SELECTOR = 2u,             // the DirectDraw chain of the error report
    VB_TRUE_ARG = 0xFFFFFFFFu,       // True as a Boolean argument word
};

// The procedure's locals in its guest frame.
enum : uint32_t {
    S_PREFIX = 0, S_TEXT = 4, S_TEXT2 = 8, O_TEMP = 12, O_ERR = 16, O_ENUM = 20, O_SCREEN = 24, L_VALUE = 28,
    F_VALUE = 32, L_ERRNUM = 36, I_SELECTOR = 40, V_ERROR = 44, CAPS = 60, COLOUR_KEY = 76, L_BYTES = 84,
};

void log_lit(guest_cpu* cpu, uint32_t lit_addr) {
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(lit_addr));
}

// An object a method hands out through its last argument, stored into var
// (the old object released).
void take(guest_cpu* cpu, const gk_frame& f, uint32_t var) {
    gk_obj_set(cpu, var, gm_rd32(f.at(O_TEMP)));
    gm_wr32(f.at(O_TEMP), 0);
}

// A Single property of the Screen object, fetched anew from the Global object.
float screen_value(guest_cpu* cpu, const gk_frame& f, uint32_t slot) {
    gm_wrf(f.at(F_VALUE), 0.0f);
    gk_method(cpu, gk_global(cpu), GLOBAL_SCREEN, {f.at(O_SCREEN)}, GK_IFACE_GLOBAL);
    gk_method(cpu, gm_rd32(f.at(O_SCREEN)), slot, {f.at(F_VALUE)}, GK_IFACE_SCREEN);
    gk_obj_free(cpu, f.at(O_SCREEN));
    return gm_rdf(f.at(F_VALUE));
}
// A Single property of the running Form1 (made first when Form1Instance is Nothing).
float form_value(guest_cpu* cpu, const gk_frame& f, uint32_t slot) {
    gm_wrf(f.at(F_VALUE), 0.0f);
    gk_method(cpu, gk_auto_new(cpu, gd::Form1Instance, lit::Form1Class), slot, {f.at(F_VALUE)}, GK_IFACE_FORM);
    return gm_rdf(f.at(F_VALUE));
}
void form_let(guest_cpu* cpu, uint32_t slot, double v) {
    gk_method(cpu, gk_auto_new(cpu, gd::Form1Instance, lit::Form1Class), slot, {gk_r4_arg(gk_r4(v))}, GK_IFACE_FORM);
}

// The form moved and resized so that its client area keeps the game's frame
// size on a tall desktop: (twips per pixel x frame - extent) \ 2 off the
// position, and the design size swapped for the frame size.
void resize_window(guest_cpu* cpu, const gk_frame& f) {
    double a = gk_lit_r4(lit::WindowFrameWidth), b = gk_lit_r4(lit::WindowFrameHeight);
    double c = gk_lit_r4(lit::WindowDesignWidth), d = gk_lit_r4(lit::WindowDesignHeight);
    double left = form_value(cpu, f, FORM_LEFT_GET);
    double tx = screen_value(cpu, f, SCREEN_TPPX);
    double w = form_value(cpu, f, FORM_WIDTH_GET);
    form_let(cpu, FORM_LEFT_LET, left - gk_idiv(cpu, gk_fpi4(cpu, tx * a - w), 2, 0x004FEE90u));
    double top = form_value(cpu, f, FORM_TOP_GET);
    double ty = screen_value(cpu, f, SCREEN_TPPY);
    double h = form_value(cpu, f, FORM_HEIGHT_GET);
    form_let(cpu, FORM_TOP_LET, top - gk_idiv(cpu, gk_fpi4(cpu, ty * b - h), 2, 0x004FEE90u));
    w = form_value(cpu, f, FORM_WIDTH_GET);
    double tx1 = screen_value(cpu, f, SCREEN_TPPX);
    double tx2 = screen_value(cpu, f, SCREEN_TPPX);
    form_let(cpu, FORM_WIDTH_LET, w - tx1 * c + tx2 * a);
    h = form_value(cpu, f, FORM_HEIGHT_GET);
    double ty1 = screen_value(cpu, f, SCREEN_TPPY);
    double ty2 = screen_value(cpu, f, SCREEN_TPPY);
    form_let(cpu, FORM_HEIGHT_LET, h - ty1 * d + ty2 * b);
}

// Direct3D and the device that renders into BackBuffer; whether it failed.
bool create_device(guest_cpu* cpu, const gk_frame& f, uint32_t me) {
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_GETDIRECT3D, {f.at(O_TEMP)}, GK_IFACE_DIRECTDRAW7);
    take(cpu, f, gd::Direct3DObject);
    gk_method(cpu, gm_rd32(gd::Direct3DObject), D3D_CREATEDEVICE,
              {gk_lit_bstr(LIT_DEVICE_ID), gm_rd32(me + me::BackBuffer), f.at(O_TEMP)}, GK_IFACE_D3D7);
    take(cpu, f, gd::Direct3DDeviceObject);
    return gk_err_number(cpu) != 0;
}

// One text of the device enumeration (its identifier, name or description
// of entry i), from a new enumeration object; a new BSTR.
uint32_t enum_text(guest_cpu* cpu, const gk_frame& f, uint32_t slot, int32_t i) {
    gk_method(cpu, gm_rd32(gd::Direct3DObject), D3D_GETDEVICESENUM, {f.at(O_ENUM)}, GK_IFACE_D3D7);
    gm_wr32(f.at(S_TEXT2), 0);
    gk_method(cpu, gm_rd32(f.at(O_ENUM)), slot, {(uint32_t)i, f.at(S_TEXT2)}, GK_IFACE_D3DENUMDEVICES);
    gk_obj_free(cpu, f.at(O_ENUM));
    uint32_t t = gm_rd32(f.at(S_TEXT2));
    gm_wr32(f.at(S_TEXT2), 0);
    return t;
}
// The marker line when entry i is the device in use.
void mark_in_use(guest_cpu* cpu, const gk_frame& f, int32_t i) {
    gm_wr32(f.at(S_TEXT), 0);
    gk_method(cpu, gm_rd32(gd::Direct3DDeviceObject), DEV_GETDEVICEGUID, {f.at(S_TEXT)}, GK_IFACE_D3DDEVICE7);
    uint32_t mine = gm_rd32(f.at(S_TEXT));
    gm_wr32(f.at(S_TEXT), 0);
    uint32_t guid = enum_text(cpu, f, ENUM_GETGUID, i);
    bool same = gk_import(cpu, "__vbaStrCmp", {guid, mine}) == 0;
    bstr_free(guid);
    bstr_free(mine);
    if (same) gk_log(cpu, gk_lit_bstr(LIT_DEVICE_MARK));
}
// The Direct3D devices, one line each, the one in use between two markers.
void device_list(guest_cpu* cpu, const gk_frame& f, uint32_t me) {
    gk_log(cpu, gk_lit_bstr(LIT_DEVICE_LIST));
    gk_method(cpu, gm_rd32(gd::Direct3DObject), D3D_GETDEVICESENUM, {f.at(O_ENUM)}, GK_IFACE_D3D7);
    gm_wr32(f.at(L_VALUE), 0);
    gk_method(cpu, gm_rd32(f.at(O_ENUM)), ENUM_GETCOUNT, {f.at(L_VALUE)}, GK_IFACE_D3DENUMDEVICES);
    gk_obj_free(cpu, f.at(O_ENUM));
    int32_t limit = gm_rdi32(f.at(L_VALUE));
    for (gk_for l(me + me::LoopI, 1, limit); l.test(); l.next()) {
        mark_in_use(cpu, f, l.i());
        uint32_t t = enum_text(cpu, f, ENUM_GETGUID, l.i());
        t = gk_cat_free(t, gk_lit_bstr(LIT_DEVICE_SEP));
        uint32_t part = enum_text(cpu, f, ENUM_GETNAME, l.i());
        t = gk_cat_free(t, part);
        bstr_free(part);
        t = gk_cat_free(t, gk_lit_bstr(LIT_DEVICE_SEP2));
        part = enum_text(cpu, f, ENUM_GETDESCRIPTION, l.i());
        t = gk_cat_free(t, part);
        bstr_free(part);
        t = gk_cat_free(t, gk_lit_bstr(LIT_DEVICE_END));
        gk_log(cpu, t);
        bstr_free(t);
        mark_in_use(cpu, f, l.i());
    }
}

// The fatal end: the error number, the DirectDraw chain and prefix & literal
// to the error report, then End.
void fatal(guest_cpu* cpu, const gk_frame& f, uint32_t lit_addr) {
    int32_t number = gk_err_number(cpu);
    var_set_i4(f.at(V_ERROR), number);
    gm_wr32(f.at(I_SELECTOR), ERROR_SELECTOR);
    gm_wr32(f.at(S_TEXT), bstr_concat(gm_rd32(f.at(S_PREFIX)), gk_lit_bstr(lit_addr)));
    gk_call(cpu, MEDIA_DX_ERROR, {f.at(V_ERROR), f.at(I_SELECTOR), f.at(S_TEXT)});
    gk_import(cpu, "__vbaEnd", {});
}

// A surface from CreateSurface with the description at desc into var.
void create_surface(guest_cpu* cpu, const gk_frame& f, uint32_t desc, uint32_t var) {
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_CREATESURFACE, {desc, f.at(O_TEMP)}, GK_IFACE_DIRECTDRAW7);
    take(cpu, f, var);
}

}  // namespace

void g_004FEE90(guest_cpu* cpu) {
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0);
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    // 1. The prefix of the error messages by language.
    uint32_t lang = gm_rd32(gd::LanguageCode);
    uint32_t prefix = LIT_PREFIX_DEFAULT;
    if (gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::OtherLanguage), lang}) == 0) prefix = LIT_PREFIX_OTHER;
    else if (gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::CharsetLanguage), lang}) == 0) prefix = LIT_PREFIX_CHARSET;
    gm_wr32(f.at(S_PREFIX), gk_lit_bstr_dup(prefix));
    // 2. No surfaces yet.
    gk_obj_set(cpu, me + me::PrimarySurface, gk_import(cpu, "__vbaCastObj", {0, GK_IFACE_DDSURFACE7}));
    gk_obj_set(cpu, me + me::BackBuffer, gk_import(cpu, "__vbaCastObj", {0, GK_IFACE_DDSURFACE7}));
    // 3. The mode in the log.
    if (gk_log_on()) {
        uint32_t text = gk_slot(cpu, lit::StrBoolSlot, {(uint32_t)gm_rdi16(gd::WindowedMode)});
        gk_log_cat(cpu, gk_lit_bstr(LIT_WINDOWED_LOG), text);
        bstr_free(text);
    }
    uint32_t dd = gm_rd32(gd::DirectDrawObject);
    uint32_t desc_a = me + me::SurfaceDescA, desc_b = me + me::SurfaceDescB;
    uint32_t hwnd = gm_rd32(gd::MainWindowHandle);
    if (gm_rd16(gd::WindowedMode) != 0) {
        // 5. A tall desktop: the window fitted around the frame.
        if (gk_call(cpu, MEDIA_DESKTOP_HEIGHT, {}) > (int32_t)TALL_DESKTOP) resize_window(cpu, f);
        // 6.-7. Normal cooperation and the primary surface.
        gk_method(cpu, dd, DD7_SETCOOPERATIVELEVEL, {hwnd, DDSCL_NORMAL}, GK_IFACE_DIRECTDRAW7);
        gm_wr32(desc_a + DESC_FLAGS, DDSD_CAPS);
        gm_wr32(desc_a + DESC_CAPS, CAPS_PRIMARY_VIDEO);
        create_surface(cpu, f, desc_a, me + me::PrimarySurface);
        if (gk_err_number(cpu) != 0) {
            gk_err_clear(cpu);
            gm_wr32(desc_a + DESC_CAPS, CAPS_PRIMARY_SYSTEM);
            create_surface(cpu, f, desc_a, me + me::PrimarySurface);
            log_lit(cpu, LIT_PRIMARY_SYSTEM);
        } else {
            log_lit(cpu, LIT_PRIMARY_VIDEO);
        }
        // 8. The off-screen back buffer.
        gm_wr32(desc_b + DESC_FLAGS, DDSD_CAPS_SIZE);
        gm_wr32(desc_b + DESC_CAPS, CAPS_BACK_VIDEO);
        gm_wr32(desc_b + DESC_HEIGHT, (uint32_t)FRAME_H);
        gm_wr32(desc_b + DESC_WIDTH, (uint32_t)FRAME_W);
        create_surface(cpu, f, desc_b, me + me::BackBuffer);
        if (gk_err_number(cpu) != 0) {
            gk_err_clear(cpu);
            gm_wr32(desc_b + DESC_CAPS, CAPS_BACK_SYSTEM);
            create_surface(cpu, f, desc_b, me + me::BackBuffer);
            if (gk_err_number(cpu) != 0) {
                fatal(cpu, f, LIT_BACK_FAILED);
                f.ret(1, 0);
                return;
            }
            log_lit(cpu, LIT_BACK_SYSTEM);
        } else {
            log_lit(cpu, LIT_BACK_VIDEO);
        }
        // 9. Black is transparent when the back buffer is a source.
        gm_wr32(f.at(COLOUR_KEY), 0);
        gm_wr32(f.at(COLOUR_KEY + 4), 0);
        gk_method(cpu, gm_rd32(me + me::BackBuffer), SURF_SETCOLORKEY, {DDCKEY_SRCBLT, f.at(COLOUR_KEY)},
                  GK_IFACE_DDSURFACE7);
        // 10. The clipper on the game window.
        gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_CREATECLIPPER, {0, f.at(O_TEMP)}, GK_IFACE_DIRECTDRAW7);
        take(cpu, f, me + me::WindowClipper);
        gk_method(cpu, gm_rd32(me + me::WindowClipper), CLIP_SETHWND, {gm_rd32(gd::MainWindowHandle)}, GK_IFACE_DDCLIPPER);
        gk_method(cpu, gm_rd32(me + me::PrimarySurface), SURF_SETCLIPPER, {gm_rd32(me + me::WindowClipper)},
                  GK_IFACE_DDSURFACE7);
        // 11. The device.
        if (create_device(cpu, f, me)) {
            fatal(cpu, f, LIT_DEVICE_FAILED_WINDOW);
            f.ret(1, 0);
            return;
        }
    } else {
        // 13.-14. Exclusive full screen in the game's mode.
        gk_method(cpu, dd, DD7_SETCOOPERATIVELEVEL, {hwnd, DDSCL_FULLSCREEN_EXCLUSIVE}, GK_IFACE_DIRECTDRAW7);
        gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_SETDISPLAYMODE,
                  {(uint32_t)FRAME_W, (uint32_t)FRAME_H, gm_rd32(gd::ColorDepth), 0, 0}, GK_IFACE_DIRECTDRAW7);
        // 15. The flipping primary surface.
        gm_wr32(desc_a + DESC_FLAGS, DDSD_CAPS_BACKBUFFERS);
        gm_wr32(desc_a + DESC_CAPS, CAPS_FLIP_VIDEO);
        gm_wr32(desc_a + DESC_BACKBUFFERS, 1);
        create_surface(cpu, f, desc_a, me + me::PrimarySurface);
        if (gk_err_number(cpu) != 0) {
            gk_err_clear(cpu);
            gm_wr32(desc_a + DESC_CAPS, CAPS_FLIP_SYSTEM);
            create_surface(cpu, f, desc_a, me + me::PrimarySurface);
            log_lit(cpu, LIT_PRIMARY_SYSTEM);
        } else {
            log_lit(cpu, LIT_PRIMARY_VIDEO);
        }
        // 16. Its attached back buffer; the system-memory retry goes to SurfaceC.
        gm_wr32(f.at(CAPS), CAPS_ATTACHED_VIDEO);
        gk_method(cpu, gm_rd32(me + me::PrimarySurface), SURF_GETATTACHEDSURFACE, {f.at(CAPS), f.at(O_TEMP)},
                  GK_IFACE_DDSURFACE7);
        take(cpu, f, me + me::BackBuffer);
        gk_method(cpu, gm_rd32(me + me::BackBuffer), SURF_GETSURFACEDESC, {desc_b}, GK_IFACE_DDSURFACE7);
        if (gk_err_number(cpu) != 0) {
            gk_err_clear(cpu);
            gm_wr32(f.at(CAPS), CAPS_ATTACHED_SYSTEM);
            gk_method(cpu, gm_rd32(me + me::PrimarySurface), SURF_GETATTACHEDSURFACE, {f.at(CAPS), f.at(O_TEMP)},
                      GK_IFACE_DDSURFACE7);
            take(cpu, f, me + me::SurfaceC);
            if (gk_err_number(cpu) != 0) {
                fatal(cpu, f, LIT_BACK_FAILED);
                f.ret(1, 0);
                return;
            }
            log_lit(cpu, LIT_BACK_SYSTEM);
            gk_method(cpu, gm_rd32(me + me::SurfaceC), SURF_GETSURFACEDESC, {desc_b}, GK_IFACE_DDSURFACE7);
        } else {
            log_lit(cpu, LIT_BACK_VIDEO);
        }
        // 17. Text in yellow on a transparent background (RGB(255, 255, 0)).
        uint32_t yellow = 255u | 255u << 8 | 0u << 16;
        gk_method(cpu, gm_rd32(me + me::BackBuffer), SURF_SETFORECOLOR, {yellow}, GK_IFACE_DDSURFACE7);
        gk_method(cpu, gm_rd32(me + me::BackBuffer), SURF_SETFONTTRANSPARENCY, {VB_TRUE_ARG}, GK_IFACE_DDSURFACE7);
        // 18. The device.
        if (create_device(cpu, f, me)) {
            fatal(cpu, f, LIT_DEVICE_FAILED_FULL);
            f.ret(1, 0);
            return;
        }
    }
    // 12./18. The device list, only for the log.
    if (gk_log_on()) device_list(cpu, f, me);
    gk_import_cd(cpu, "__vbaFreeStr", f.at(S_PREFIX), 0);
    f.ret(1, 0);
}
