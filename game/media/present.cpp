// Showing a finished frame: a page flip, a copy of the back buffer in full
// screen, or a stretching copy into the window. An unusable display is
// reported through Err (surface lost), never repaired here.
#include "game/media/media_internal.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    FLIP_FLAGS = 9u,        // DDFLIP_WAIT | DDFLIP_NOVSYNC
    COPY_FLAGS = GK_DDBLTFAST_WAIT,   // BltFast's wait; the game passes the same number to Blt
};

// Err.Raise DDERR_SURFACELOST with Source, Description, HelpFile and HelpContext omitted.
void raise_surface_lost(guest_cpu* cpu) {
    enum : uint32_t { L_ERR = 0, L_ARGS = 4, L_BYTES = L_ARGS + 4 * VAR_SIZE };
    gk_frame f(cpu, L_BYTES);
    for (uint32_t i = 0; i < 4; i++) var_set_error(f.at(L_ARGS + i * VAR_SIZE), DISP_E_PARAMNOTFOUND);
    gk_obj_set(cpu, f.at(L_ERR), gk_import(cpu, "#685", {}));
    gk_method(cpu, gm_rd32(f.at(L_ERR)), ERR_RAISE,
              {DDERR_SURFACELOST, f.at(L_ARGS), f.at(L_ARGS + VAR_SIZE), f.at(L_ARGS + 2 * VAR_SIZE),
               f.at(L_ARGS + 3 * VAR_SIZE)},
              GK_IFACE_ERROBJECT);
    gk_obj_free(cpu, f.at(L_ERR));
}

}  // namespace

void g_004D0D80(guest_cpu* cpu) {
    enum : uint32_t { L_RESULT = 0, L_READY = 4, L_HWND = 8, L_CONTROL = 12, L_STATE = 16, L_BYTES = 20 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), keep = f.arg(1);
    uint32_t primary = gm_rd32(me + me::PrimarySurface);
    if (gm_rd16(gd::WindowedMode) == 0 && gm_rd16(keep) == 0) {
        // Flip, with a Nothing surface as the target override.
        gk_method(cpu, primary, GK_DDSURFACE7_FLIP, {0, FLIP_FLAGS}, GK_IFACE_DDSURFACE7);
    } else if (gm_rd16(gd::WindowedMode) == 0) {
        uint32_t src = media_statics(me) + st::PresentSourceRect;
        media_rect(src, 0, 0, FRAME_W, FRAME_H);
        gk_method(cpu, primary, GK_DDSURFACE7_BLTFAST, {0, 0, gm_rd32(me + me::BackBuffer), src, COPY_FLAGS, f.at(L_RESULT)},
                  GK_IFACE_DDSURFACE7);
        // The display-ready test is a private method: its status is not checked.
        gk_call(cpu, gm_rd32(gm_rd32(me) + f1::g_004D0CD0), {me, f.at(L_READY)});
        if (gm_rd16(f.at(L_READY)) == 0) raise_surface_lost(cpu);
    } else {
        uint32_t src = media_statics(me) + st::PresentSourceRect;
        media_rect(src, 0, 0, FRAME_W, FRAME_H);
        uint32_t picture = gk_form_control(cpu, me, DISPLAY_PICTURE, f.at(L_CONTROL));
        gk_method(cpu, picture, PICTUREBOX_HWND, {f.at(L_HWND)}, GK_IFACE_PICTUREBOX);
        uint32_t dx = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
        gk_method(cpu, dx, DX7_GETWINDOWRECT, {gm_rd32(f.at(L_HWND)), media_statics(me) + st::PresentWindowRect},
                  GK_IFACE_DIRECTX7);
        gk_obj_free(cpu, f.at(L_CONTROL));
        gk_method(cpu, primary, GK_DDSURFACE7_BLT,
                  {media_statics(me) + st::PresentWindowRect, gm_rd32(me + me::BackBuffer),
                   media_statics(me) + st::PresentSourceRect, COPY_FLAGS, f.at(L_RESULT)},
                  GK_IFACE_DDSURFACE7);
        gk_method(cpu, me, FORM_WINDOWSTATE, {f.at(L_STATE)}, GK_IFACE_FORM);
        if (gm_rd16(f.at(L_STATE)) == VB_MINIMIZED) raise_surface_lost(cpu);
    }
    f.ret(2, 0);
}
