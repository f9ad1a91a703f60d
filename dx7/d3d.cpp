// Direct3D 7 for Visual Basic as the game uses it: one Direct3D7 object, a
// device enumeration with the single software device, and Direct3DDevice7
// objects that all share one device state (render target, stage-0 texture,
// blending, colour key, culling, filter and stage operations). There is no
// hardware: DrawPrimitive rasterises in software (dx7/raster.cpp).
// Subset: the render and texture-stage states listed in dx7/d3d.h; Clear of
// the colour target.
// Left out: depth and stencil buffers (their Clear flags do nothing),
// viewports, lights, materials, transforms, more than one texture stage; the
// states the game sets without needing them are logged and ignored.
#include "dx7/d3d.h"
#include "dx7/classes.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "dx7/raster_pool.h"
#include "dx7/texcache.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "vbrt/bstr.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>

d3d_state g_st;
uint32_t g_d3d;
vbc* k_d3d;
vbc* k_dev;
vbc* k_enum;

static void (*g_prev_dropped)(surf_rec*);   // the release hook installed before ours

static const char k_device_guid[] = "IID_IDirect3DHALDevice";
static const char k_device_desc[] = "Quorb port: rasterizador por software";
static const char k_device_name[] = "Direct3D HAL";

// ---------------------------------------------------------------- vtables

static const dx_method k_d3d_rows[] = {
    DX_ROW(D3D_CREATEDEVICE, d3d_CreateDevice),
    DX_ROW(D3D_GETDEVICESENUM, d3d_GetDevicesEnum),
};
static_assert(DX_ROWS(k_d3d_rows) == 2, "Direct3D7 has two methods");

static const dx_method k_dev_rows[] = {
    DX_ROW(DEV_STUB18, dev_Stub),
    DX_ROW(DEV_CLEAR, dev_Clear),
    DX_ROW(DEV_DRAWPRIMITIVE, dev_DrawPrimitive),
    DX_ROW(DEV_STUB40, dev_Stub),
    DX_ROW(DEV_GETRENDERSTATE, dev_GetRenderState),
    DX_ROW(DEV_GETRENDERTARGET, dev_GetRenderTarget),
    DX_ROW(DEV_SETRENDERSTATE, dev_SetRenderState),
    DX_ROW(DEV_SETRENDERTARGET, dev_SetRenderTarget),
    DX_ROW(DEV_SETTEXTURE, dev_SetTexture),
    DX_ROW(DEV_SETTEXTURESTAGESTATE, dev_SetTextureStageState),
    DX_ROW(DEV_GETDEVICEGUID, dev_GetDeviceGuid),
};
static_assert(DX_ROWS(k_dev_rows) == 11, "Direct3DDevice7 has eleven methods");

static const dx_method k_enum_rows[] = {
    DX_ROW(ENUM_GETGUID, en_GetGuid),
    DX_ROW(ENUM_GETDESCRIPTION, en_GetDescription),
    DX_ROW(ENUM_GETNAME, en_GetName),
    DX_ROW(ENUM_GETCOUNT, en_GetCount),
};
static_assert(DX_ROWS(k_enum_rows) == 4, "Direct3DEnumDevices has four methods");

// Function addresses are not constant expressions under every build (the
// sanitizers), so the row order is checked when the classes are built.
static vbc* build(const char* name, int slots, const dx_method* rows, int n) {
    if (!dx_rows_ok(rows, n, slots)) {
        SDL_Log("d3d: tabela de métodos de %s fora de ordem", name);
        return nullptr;
    }
    return dx_class_build(name, slots, 1, rows, n);
}

// ---------------------------------------------------------------- state

void d3d_reset_state(int keep_target) {
    uint32_t target = keep_target ? g_st.target : 0u;
    memset(&g_st, 0, sizeof(g_st));
    g_st.target = target;
    g_st.src_blend = D3DBLEND_ONE;
    g_st.dst_blend = D3DBLEND_ZERO;
    g_st.cull = D3DCULL_CCW;
    g_st.mag_filter = D3DTFG_POINT;
    g_st.alpha_op = D3DTOP_SELECTARG1;
    g_st.color_op = D3DTOP_MODULATE;
}

uint32_t d3d_get() {
    if (g_d3d) {
        gm_wr32(g_d3d + 4, gm_rd32(g_d3d + 4) + 1);
        return g_d3d;
    }
    if (!k_d3d) {
        k_d3d = build("Direct3D7", DX_SLOTS_D3D, k_d3d_rows, DX_ROWS(k_d3d_rows));
        k_dev = build("Direct3DDevice7", DX_SLOTS_DEV, k_dev_rows, DX_ROWS(k_dev_rows));
        k_enum = build("Direct3DEnumDevices", DX_SLOTS_ENUM, k_enum_rows, DX_ROWS(k_enum_rows));
        if (!k_d3d || !k_dev || !k_enum) {
            k_d3d = k_dev = k_enum = nullptr;
            return 0;
        }
        d3d_reset_state(0);
    }
    g_d3d = vbo_new(k_d3d, DX_OBJ_SIZE);
    return g_d3d;
}

void dx_surf_dropped(surf_rec* r) {
    if (r && r->num >= 1 && r->num < (uint32_t)DD_SURFS) {
        tc_drop(r->num);
        if (r->obj && g_st.texture == r->obj) g_st.texture = 0;
        if (r->obj && g_st.target == r->obj) g_st.target = 0;
    }
    if (g_prev_dropped) g_prev_dropped(r);
}

void d3d_install() {
    g_dx7_hooks.d3d_get = d3d_get;
    if (g_dx7_hooks.surf_dropped != dx_surf_dropped) {
        g_prev_dropped = g_dx7_hooks.surf_dropped;
        g_dx7_hooks.surf_dropped = dx_surf_dropped;
    }
}

void d3d_reset_for_tests() {
    k_d3d = k_dev = k_enum = nullptr;
    g_d3d = 0;
    g_prev_dropped = nullptr;
    memset(&g_st, 0, sizeof(g_st));
    tc_reset_for_tests();
    raster_reset_for_tests();
}

// ---------------------------------------------------------------- helpers

// ---------------------------------------------------------------- Direct3D7

void d3d_CreateDevice(guest_cpu* cpu) {
    uint32_t guid = ARG(1), surface = ARG(2), result = ARG(3);
    char* name = bstr_to_utf8(guid);
    surf_rec* r = dx_surf(surface);
    SDL_Log("d3d: CreateDevice(\"%s\") sobre a superfície #%d", name ? name : "", r ? (int)r->num : -1);
    free(name);
    if (!r) { RET(4, DX_E_INVALIDARG); return; }
    uint32_t dev = vbo_new(k_dev, DX_OBJ_SIZE);
    if (!dev) { RET(4, DX_E_OUTOFMEMORY); return; }
    // One state for every device: a new device starts from the defaults.
    d3d_reset_state(0);
    g_st.target = surface;
    // The rasteriser's workers, once for the run.
    rpool_start();
    dx_put(result, dev);
    RET(4, DX_S_OK);
}

void d3d_GetDevicesEnum(guest_cpu* cpu) {
    uint32_t o = vbo_new(k_enum, DX_OBJ_SIZE);
    if (!o) { RET(2, DX_E_OUTOFMEMORY); return; }
    dx_put(ARG(1), o);
    RET(2, DX_S_OK);
}

// ---------------------------------------------------------------- Direct3DEnumDevices

static void enum_text(guest_cpu* cpu, const char* text) {
    int32_t index = ARGI(1);
    uint32_t result = ARG(2);
    if (index != 1) { RET(3, DX_E_INVALIDARG); return; }
    dx_put(result, bstr_from_utf8(text));
    RET(3, DX_S_OK);
}

void en_GetGuid(guest_cpu* cpu) { enum_text(cpu, k_device_guid); }
void en_GetDescription(guest_cpu* cpu) { enum_text(cpu, k_device_desc); }
void en_GetName(guest_cpu* cpu) { enum_text(cpu, k_device_name); }

void en_GetCount(guest_cpu* cpu) {
    dx_put(ARG(1), 1);
    RET(2, DX_S_OK);
}

// ---------------------------------------------------------------- Direct3DDevice7

// BeginScene and EndScene: a scene's drawing is finished at either end.
void dev_Stub(guest_cpu* cpu) {
    raster_flush();
    RET(1, DX_S_OK);
}

void dev_Clear(guest_cpu* cpu) {
    uint32_t flags = ARG(3), colour = ARG(4);
    surf_rec* t = dx_surf(g_st.target);
    // The whole target, margins included, whatever rectangles are given;
    // depth and stencil do not exist. Clearing never presents.
    if (t && (flags & D3DCLEAR_TARGET) && !t->locked && !t->dc) {
        uint32_t v = dx_pack(t, colour);
        uint8_t* px = gmem_range(t->pixels, (uint64_t)t->pitch * (uint64_t)(uint32_t)t->h, "d3d: Clear");
        if (px && (t->bypp == 2 || t->bypp == 4)) {
            for (int32_t y = 0; y < t->h; y++) {
                uint8_t* row = px + (size_t)y * t->pitch;
                if (t->bypp == 4) {
                    uint32_t* p = (uint32_t*)(void*)row;
                    for (int32_t x = 0; x < t->w; x++) memcpy(p + x, &v, 4);
                } else {
                    uint16_t v16 = (uint16_t)v;
                    for (int32_t x = 0; x < t->w; x++) memcpy(row + 2 * x, &v16, 2);
                }
            }
        }
        t->changes++;
    }
    RET(7, DX_S_OK);
}

void dev_GetRenderState(guest_cpu* cpu) {
    uint32_t n = ARG(1);
    dx_put(ARG(2), n < D3D_RAW_STATES ? g_st.raw[n] : 0u);
    RET(3, DX_S_OK);
}

void dev_GetRenderTarget(guest_cpu* cpu) {
    uint32_t t = g_st.target;
    if (t) gm_wr32(t + 4, gm_rd32(t + 4) + 1);
    dx_put(ARG(1), t);
    RET(2, DX_S_OK);
}

void dev_SetRenderState(guest_cpu* cpu) {
    uint32_t n = ARG(1), v = ARG(2);
    if (n < D3D_RAW_STATES) g_st.raw[n] = v;
    switch (n) {
    case D3DRENDERSTATE_ANTIALIAS:
    case D3DRENDERSTATE_ZENABLE:
    case D3DRENDERSTATE_CLIPPLANEENABLE:
        if (v) SDL_Log("d3d: SetRenderState(%u, %u) ignorado", n, v);
        break;
    case D3DRENDERSTATE_SRCBLEND: g_st.src_blend = v; break;
    case D3DRENDERSTATE_DESTBLEND: g_st.dst_blend = v; break;
    case D3DRENDERSTATE_CULLMODE: g_st.cull = v; break;
    case D3DRENDERSTATE_ALPHABLENDENABLE: g_st.blend = v != 0; break;
    case D3DRENDERSTATE_COLORKEYENABLE: g_st.ck_enable = v != 0; break;
    case D3DRENDERSTATE_COLORKEYBLENDENABLE: g_st.ck_blend = v != 0; break;
    default: SDL_Log("d3d: SetRenderState(%u, 0x%x) não tratado", n, v); break;
    }
    RET(3, DX_S_OK);
}

void dev_SetRenderTarget(guest_cpu* cpu) {
    uint32_t s = ARG(1);
    if (!dx_surf(s)) { RET(2, DX_E_INVALIDARG); return; }
    g_st.target = s;
    RET(2, DX_S_OK);
}

void dev_SetTexture(guest_cpu* cpu) {
    uint32_t stage = ARG(1), s = ARG(2);
    if (stage == 0) {
        // Naming a texture leaves queued drawing alone (each queued call keeps its own).
        surf_rec* r = dx_surf_peek(s);
        if (s && !r) SDL_Log("d3d: SetTexture com superfície inválida 0x%08x", s);
        g_st.texture = r ? s : 0u;
    }
    RET(3, DX_S_OK);
}

void dev_SetTextureStageState(guest_cpu* cpu) {
    uint32_t stage = ARG(1), t = ARG(2), v = ARG(3);
    if (stage != 0) {
        // Disabling a later stage is what the game means; anything else is noted.
        if (!((t == D3DTSS_COLOROP || t == D3DTSS_ALPHAOP) && v == D3DTOP_DISABLE))
            SDL_Log("d3d: SetTextureStageState(estágio %u, %u, %u) ignorado", stage, t, v);
        RET(4, DX_S_OK);
        return;
    }
    switch (t) {
    case D3DTSS_COLOROP:
        g_st.color_op = v;
        if (v != D3DTOP_MODULATE) SDL_Log("d3d: COLOROP %u não tratado (usando MODULATE)", v);
        break;
    case D3DTSS_ALPHAOP: g_st.alpha_op = v; break;
    case D3DTSS_MAGFILTER: g_st.mag_filter = v; break;
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER: break;
    default: SDL_Log("d3d: SetTextureStageState(0, %u, %u) não tratado", t, v); break;
    }
    RET(4, DX_S_OK);
}

void dev_GetDeviceGuid(guest_cpu* cpu) {
    dx_put(ARG(1), bstr_from_utf8(k_device_guid));
    RET(2, DX_S_OK);
}
