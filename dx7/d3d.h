// Direct3D 7 as the game uses it: the Direct3D7 singleton, its one-device
// enumeration, the Direct3DDevice7 methods and the one device state that
// every device object shares. DrawPrimitive lives with the rasteriser
// (dx7/raster.h); the texture cache in dx7/texcache.h.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

struct surf_rec;

// Render states, texture-stage states and their values that drawing honours.
enum : uint32_t {
    D3DRENDERSTATE_ANTIALIAS = 2, D3DRENDERSTATE_ZENABLE = 7, D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20, D3DRENDERSTATE_CULLMODE = 22, D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_COLORKEYENABLE = 41, D3DRENDERSTATE_COLORKEYBLENDENABLE = 144,
    D3DRENDERSTATE_CLIPPLANEENABLE = 152,
    D3DTSS_COLOROP = 1, D3DTSS_ALPHAOP = 4, D3DTSS_MAGFILTER = 16, D3DTSS_MINFILTER = 17, D3DTSS_MIPFILTER = 18,
    D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_MODULATE = 4,
    D3DTFG_POINT = 1,
    D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3,
    D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4, D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11, D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
    D3DCLEAR_TARGET = 0x1,
    D3D_RAW_STATES = 256,          // render-state numbers kept raw for GetRenderState
};

// The device state, one for the whole run (words in this order).
struct d3d_state {
    uint32_t target;      // render target: surface object, 0 none
    uint32_t texture;     // stage-0 texture: surface object, 0 none
    uint32_t blend;       // ALPHABLENDENABLE != 0
    uint32_t src_blend;   // SRCBLEND
    uint32_t dst_blend;   // DESTBLEND
    uint32_t ck_enable;   // COLORKEYENABLE != 0
    uint32_t ck_blend;    // COLORKEYBLENDENABLE != 0
    uint32_t cull;        // CULLMODE
    uint32_t mag_filter;  // stage-0 MAGFILTER
    uint32_t alpha_op;    // stage-0 ALPHAOP
    uint32_t color_op;    // stage-0 COLOROP (drawing always modulates)
    uint32_t raw[D3D_RAW_STATES]; // every render state as last set
};
static_assert(sizeof(d3d_state) == 267 * 4, "device state is 267 words");

extern d3d_state g_st;
extern uint32_t g_d3d;          // the Direct3D7 singleton (guest object), 0 until GetDirect3D
extern vbc* k_d3d;              // "Direct3D7"
extern vbc* k_dev;              // "Direct3DDevice7"
extern vbc* k_enum;             // "Direct3DEnumDevices"

// Routes DirectDraw7.GetDirect3D here and hooks surface release (texture
// cache entry, texture and target references); chains to a release hook
// installed before it. Call once before the game runs.
void d3d_install();
uint32_t d3d_get();                     // the Direct3D7 object; builds the classes and resets the state the first time
void dx_surf_dropped(surf_rec* r);      // a surface is being freed: cache entry, texture/target words cleared
void d3d_reset_state(int keep_target);  // device state to its reset values
void d3d_reset_for_tests();             // forget classes, singleton, state, cache, reported-problem counters

// Direct3D7.
void d3d_CreateDevice(guest_cpu* cpu);        // 0x14 (guid, surface, result) 20
void d3d_GetDevicesEnum(guest_cpu* cpu);      // 0x20 (result) 12
// Direct3DEnumDevices.
void en_GetGuid(guest_cpu* cpu);              // 0x0C (index, result) 16
void en_GetDescription(guest_cpu* cpu);       // 0x10 (index, result) 16
void en_GetName(guest_cpu* cpu);              // 0x14 (index, result) 16
void en_GetCount(guest_cpu* cpu);             // 0x1C (result) 12
// Direct3DDevice7 (DrawPrimitive, 0x38, in dx7/raster.h).
void dev_Stub(guest_cpu* cpu);                // 0x18, 0x40 () 8
void dev_Clear(guest_cpu* cpu);               // 0x24 (count, rects, flags, colour, z, stencil) 32
void dev_GetRenderState(guest_cpu* cpu);      // 0x60 (state, result) 16
void dev_GetRenderTarget(guest_cpu* cpu);     // 0x64 (result) 12
void dev_SetRenderState(guest_cpu* cpu);      // 0x98 (state, value) 16
void dev_SetRenderTarget(guest_cpu* cpu);     // 0x9C (surface) 12
void dev_SetTexture(guest_cpu* cpu);          // 0xA0 (stage, surface) 16
void dev_SetTextureStageState(guest_cpu* cpu);// 0xA4 (stage, type, value) 20
void dev_GetDeviceGuid(guest_cpu* cpu);       // 0xC8 (result) 12
