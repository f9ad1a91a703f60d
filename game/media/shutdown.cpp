// DirectX shut-down: every object the start-up made is released in the
// reverse order of dependence, the display handed back in full screen, the
// game marked as quitting and its forms unloaded.
#include "game/media/media_internal.h"

namespace {

enum : uint32_t { DD7_RESTOREDISPLAYMODE = 0x70u, DD7_SETCOOPERATIVELEVEL = 0x74u, DDSCL_NORMAL = 8u };

// Set var = Nothing as the game does: Nothing typed with the variable's
// interface, then stored (a module global) or stored through a temporary
// that keeps its own reference (a form field).
void release_global(guest_cpu* cpu, uint32_t var, uint32_t iface) {
    gk_obj_set(cpu, var, gk_import(cpu, "__vbaCastObj", {0, iface}));
}
void release_field(guest_cpu* cpu, uint32_t var, uint32_t iface, uint32_t temp) {
    gk_obj_set(cpu, temp, gk_import(cpu, "__vbaCastObj", {0, iface}));
    gk_obj_set_addref(cpu, var, gm_rd32(temp));
    gk_obj_free(cpu, temp);
}

}  // namespace

void g_004FE710(guest_cpu* cpu) {
    enum : uint32_t { O_TEMP = 0, O_FORM = 4, L_BYTES = 8 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0);
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    // 1. Music and sound.
    if (gm_rd16(gd::SoundEnabled) != 0) {
        gk_declare(cpu, MEDIA_CLOSEOGG, {});
        release_global(cpu, gd::DirectSoundObject, GK_IFACE_DIRECTSOUND);
        gm_wr16(gd::SoundEnabled, 0);
    }
    // 2.-5. The picture screens' surfaces, the device and Direct3D, the clipper, the display surfaces.
    release_field(cpu, me + me::PictureSurface, GK_IFACE_DDSURFACE7, f.at(O_TEMP));
    release_field(cpu, me + me::MosaicSurface, GK_IFACE_DDSURFACE7, f.at(O_TEMP));
    release_global(cpu, gd::Direct3DDeviceObject, GK_IFACE_D3DDEVICE7);
    release_global(cpu, gd::Direct3DObject, GK_IFACE_D3D7);
    if (gm_rd16(gd::WindowedMode) != 0) release_field(cpu, me + me::WindowClipper, GK_IFACE_DDCLIPPER, f.at(O_TEMP));
    release_field(cpu, me + me::BackBuffer, GK_IFACE_DDSURFACE7, f.at(O_TEMP));
    release_field(cpu, me + me::PrimarySurface, GK_IFACE_DDSURFACE7, f.at(O_TEMP));
    // 6. Full screen: the display mode and the normal cooperative level back.
    if (gm_rd16(gd::WindowedMode) == 0) {
        uint32_t dd = gm_rd32(gd::DirectDrawObject);
        gk_method(cpu, dd, DD7_RESTOREDISPLAYMODE, {}, GK_IFACE_DIRECTDRAW7);
        gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_SETCOOPERATIVELEVEL,
                  {gm_rd32(gd::MainWindowHandle), DDSCL_NORMAL}, GK_IFACE_DIRECTDRAW7);
    }
    // 7. DirectDraw and the root object.
    release_global(cpu, gd::DirectDrawObject, GK_IFACE_DIRECTDRAW7);
    release_global(cpu, gd::DirectXObject, GK_IFACE_DIRECTX7);
    // 8. The game quits.
    gm_wr32(gd::GameState, GAMESTATE_QUIT);
    // 9.-10. The key-relay form (full screen), then Form1 itself, unloaded.
    if (gm_rd16(gd::WindowedMode) == 0) {
        uint32_t global = gk_global(cpu);
        uint32_t relay = gk_auto_new(cpu, gd::KeyRelayFormInstance, lit::KeyRelayFormClass);
        gk_obj_set_addref(cpu, f.at(O_FORM), relay);
        gk_method(cpu, global, GK_GLOBAL_UNLOAD, {f.at(O_FORM)}, GK_IFACE_GLOBAL);
        gk_obj_free(cpu, f.at(O_FORM));
    }
    gk_obj_set_addref(cpu, f.at(O_FORM), me);
    gk_method(cpu, gk_global(cpu), GK_GLOBAL_UNLOAD, {f.at(O_FORM)}, GK_IFACE_GLOBAL);
    gk_obj_free(cpu, f.at(O_FORM));
    f.ret(1, 0);
}
