// The DirectX 7 for Visual Basic root object (IDirectX7) and the DirectDraw
// class set. The game creates DirectX7 with New and reaches everything else
// through it: DirectDraw here, Direct3D, DirectSound and DirectInput through
// the factory seams of g_dx7_hooks. Subset used: the six IDirectX7 methods
// below. Left out: every other IDirectX7 method (their slots stay empty, so a
// call ends the run through the class dispatcher naming the offset).
#include "dx7/dx7.h"
#include "dx7/blit.h"
#include "dx7/classes.h"
#include "dx7/ddraw.h"
#include "dx7/present.h"
#include "dx7/raster.h"
#include "machine/hostfn.h"
#include "machine/gheap.h"
#include "vbrt/datetime.h"
#include <SDL2/SDL_log.h>

vbc* k_dead;
vbc* k_dx;
vbc* k_dd;
vbc* k_surf;
vbc* k_clip;
uint32_t g_ddraw;
dx7_hooks g_dx7_hooks;

// ---------------------------------------------------------------- vtables

static constexpr dx_method k_dx_rows[] = {
    DX_ROW(0x10, dx_DirectDrawCreate),
    DX_ROW(0x18, dx_DirectSoundCreate),
    DX_ROW(0x28, dx_DirectInputCreate),
    DX_ROW(0xB0, dx_TickCount),
    DX_ROW(0xC4, dx_GetWindowRect),
    DX_ROW(0xDC, dx_CreateD3DTLVertex),
};
static_assert(DX_ROWS(k_dx_rows) == 6, "IDirectX7 has six methods");

static constexpr dx_method k_dd_rows[] = {
    DX_ROW(0x14, dd_CreateClipper),
    DX_ROW(0x1C, dd_CreateSurface),
    DX_ROW(0x20, dd_CreateSurfaceFromFile),
    DX_ROW(0x2C, dd_Stub),
    DX_ROW(0x38, dd_GetDirect3D),
    DX_ROW(0x6C, dd_Stub),
    DX_ROW(0x70, dd_Stub),
    DX_ROW(0x74, dd_SetCooperativeLevel),
    DX_ROW(0x78, dd_SetDisplayMode),
    DX_ROW(0x7C, dd_TestCooperativeLevel),
};
static_assert(DX_ROWS(k_dd_rows) == 10, "DirectDraw7 has ten methods");

// The lock, device-context and text-setting slots (0x68, 0xAC, 0xB0, 0xD4,
// 0xD8, 0xE4, 0xF8) are installed by g_dx7_hooks.surf_class_ext.
static constexpr dx_method k_surf_rows[] = {
    DX_ROW(0x08, surf_Release),
    DX_ROW(0x18, surf_Blt),
    DX_ROW(0x1C, surf_BltColorFill),
    DX_ROW(0x20, surf_BltFast),
    DX_ROW(0x24, surf_BltFx),
    DX_ROW(0x4C, surf_Flip),
    DX_ROW(0x50, surf_GetAttachedSurface),
    DX_ROW(0x9C, surf_GetPixelFormat),
    DX_ROW(0xA0, surf_GetSurfaceDesc),
    DX_ROW(0xA8, surf_isLost),
    DX_ROW(0xB8, surf_SetClipper),
    DX_ROW(0xBC, surf_SetColorKey),
};
static_assert(DX_ROWS(k_surf_rows) == 12, "DirectDrawSurface7 has twelve methods here");

static constexpr dx_method k_clip_rows[] = {
    DX_ROW(0x24, clip_SetHWnd),
};
static_assert(DX_ROWS(k_clip_rows) == 1, "DirectDrawClipper has one method");

static_assert(dx_rows_ok(k_dx_rows, DX_ROWS(k_dx_rows), DX_SLOTS_DX), "IDirectX7 rows");
static_assert(dx_rows_ok(k_dd_rows, DX_ROWS(k_dd_rows), DX_SLOTS_DD), "DirectDraw7 rows");
static_assert(dx_rows_ok(k_surf_rows, DX_ROWS(k_surf_rows), DX_SLOTS_SURF), "DirectDrawSurface7 rows");
static_assert(dx_rows_ok(k_clip_rows, DX_ROWS(k_clip_rows), DX_SLOTS_CLIP), "DirectDrawClipper rows");

static int build_classes() {
    // The released-object class comes first and gets no entries, not even
    // IUnknown: any call on a freed surface object ends the run naming it.
    k_dead = dx_class_build("objeto DirectX já liberado", DX_SLOTS_DEAD, 0, nullptr, 0);
    k_dx = dx_class_build("IDirectX7", DX_SLOTS_DX, 1, k_dx_rows, DX_ROWS(k_dx_rows));
    k_dd = dx_class_build("DirectDraw7", DX_SLOTS_DD, 1, k_dd_rows, DX_ROWS(k_dd_rows));
    k_surf = dx_class_build("DirectDrawSurface7", DX_SLOTS_SURF, 1, k_surf_rows, DX_ROWS(k_surf_rows));
    k_clip = dx_class_build("DirectDrawClipper", DX_SLOTS_CLIP, 1, k_clip_rows, DX_ROWS(k_clip_rows));
    if (!k_dead || !k_dx || !k_dd || !k_surf || !k_clip) return -1;
    if (g_dx7_hooks.surf_class_ext) g_dx7_hooks.surf_class_ext(k_surf);
    return 0;
}

uint32_t dx7_create() {
    if (!k_dx && build_classes() != 0) return 0;
    return vbo_new(k_dx, DX_OBJ_SIZE);
}

surf_rec* dx_surf(uint32_t obj) {
    raster_flush();
    return dx_surf_peek(obj);
}

surf_rec* dx_surf_peek(uint32_t obj) {
    if (!obj || !k_surf || vbo_class(obj) != k_surf) return nullptr;
    uint32_t idx = gm_rd32(obj + DX_OBJ_INDEX);
    if (idx >= (uint32_t)DD_SURFS) return nullptr;
    surf_rec* r = &g_surfs[idx];
    if (!r->in_use || r->obj != obj) return nullptr;
    return r;
}

void dx_bad_surface(guest_cpu* cpu, uint32_t obj) {
    SDL_Log("dx7: superfície inválida 0x%08x (de 0x%08x)", obj, hf_retaddr(cpu));
}

void dx7_reset_for_tests() {
    k_dead = k_dx = k_dd = k_surf = k_clip = nullptr;
    g_ddraw = 0;
    g_dx7_hooks = dx7_hooks{};
    dd_reset_for_tests();
    present_reset_for_tests();
    blit_set_snapshot_cap(0);
}

// ---------------------------------------------------------------- IDirectX7

void dx_DirectDrawCreate(guest_cpu* cpu) {
    uint32_t result = ARG(2);
    if (!g_ddraw) {
        g_ddraw = vbo_new(k_dd, DX_OBJ_SIZE);
        if (!g_ddraw) { RET(3, DX_E_OUTOFMEMORY); return; }
    } else {
        gm_wr32(g_ddraw + 4, gm_rd32(g_ddraw + 4) + 1);
    }
    dx_put(result, g_ddraw);
    RET(3, DX_S_OK);
}

// Routes a creation request to a family built elsewhere.
static void route(guest_cpu* cpu, uint32_t (*factory)(), const char* what, uint32_t result, int words) {
    if (!factory) {
        SDL_Log("dx7: %s ainda não disponível", what);
        RET(words, DX_E_NOTIMPL);
        return;
    }
    uint32_t o = factory();
    if (!o) { RET(words, DX_E_FAIL); return; }
    dx_put(result, o);
    RET(words, DX_S_OK);
}

void dx_DirectSoundCreate(guest_cpu* cpu) { route(cpu, g_dx7_hooks.dsound_create, "DirectSoundCreate", ARG(2), 3); }
void dx_DirectInputCreate(guest_cpu* cpu) { route(cpu, g_dx7_hooks.dinput_create, "DirectInputCreate", ARG(1), 2); }
void dd_GetDirect3D(guest_cpu* cpu) { route(cpu, g_dx7_hooks.d3d_get, "GetDirect3D", ARG(1), 2); }

void dx_TickCount(guest_cpu* cpu) {
    dx_put(ARG(1), g_dx7_hooks.ticks ? g_dx7_hooks.ticks() : (uint32_t)rtc_ticks_ms());
    RET(2, DX_S_OK);
}

void dx_GetWindowRect(guest_cpu* cpu) {
    uint32_t rect = ARG(2);
    if (rect) {
        gm_wr32(rect, 0);
        gm_wr32(rect + 4, 0);
        gm_wr32(rect + 8, (uint32_t)g_dd_w);
        gm_wr32(rect + 12, (uint32_t)g_dd_h);
    }
    RET(3, DX_S_OK);
}

void dx_CreateD3DTLVertex(guest_cpu* cpu) {
    uint32_t v = ARG(9);
    // Single values travel as their bits: copy the words unchanged.
    if (v)
        for (int i = 0; i < 8; i++) gm_wr32(v + 4u * (uint32_t)i, ARG(1 + i));
    RET(10, DX_S_OK);
}
