// DirectX 7 for Visual Basic as the game sees it: the IDirectX7 root object,
// the emulated class set with its guest vtables, the shared status codes and
// calling convention, surface validation, and the seams through which the
// Direct3D, DirectSound, DirectInput and surface-locking components join.
//
// Calling convention of every DirectX method: [esp] return address, [esp+4]
// the object, then the arguments in declaration order (one word each). eax is
// the status; a value is written through the last argument only when that
// address is not 0; the method removes 8 + 4 x arguments bytes
// (RET(arguments + 1, status)). The four blit methods put S_OK in eax and
// deliver their DirectDraw status as their value.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "machine/gmem.h"
#include "vbrt/vbc.h"

struct surf_rec;

// Status codes (published DirectX and COM values).
enum : uint32_t {
    DX_S_OK = 0,
    DX_E_NOTIMPL = 0x80004001u,
    DX_E_FAIL = 0x80004005u,
    DX_REGDB_E_CLASSNOTREG = 0x80040154u,
    DX_E_INVALIDARG = 0x80070057u,
    DX_E_OUTOFMEMORY = 0x8007000Eu,
    DDERR_INVALIDMODE = 0x88760078u,
    DDERR_INVALIDRECT = 0x88760096u,
    DDERR_NOCOLORKEY = 0x887600D7u,
    DDERR_NOTFOUND = 0x887600FFu,
    DDERR_SURFACEBUSY = 0x887601AEu,
    DDERR_BLTFASTCANTCLIP = 0x8876023Eu,
    DDERR_NOTLOCKED = 0x88760248u,
};

enum : uint32_t { DX_OBJ_SIZE = 16, DX_OBJ_INDEX = 8 };  // guest object: vtable, count, table index, 0

// The classes built by dx7_create (null until then).
extern vbc* k_dead;   // "objeto DirectX já liberado": released surface objects
extern vbc* k_dx;     // "IDirectX7"
extern vbc* k_dd;     // "DirectDraw7"
extern vbc* k_surf;   // "DirectDrawSurface7"
extern vbc* k_clip;   // "DirectDrawClipper"

extern uint32_t g_ddraw;  // the DirectDraw7 singleton (guest object), 0 until DirectDrawCreate

// Seams for the families built by other components. Each factory returns the
// guest object of its family (raising the singleton's count itself on a
// repeated request) or 0 on failure. A null factory makes the routing method
// log "dx7: %s ainda não disponível" and return E_NOTIMPL in eax.
struct dx7_hooks {
    uint32_t (*d3d_get)();          // GetDirect3D: the Direct3D7 object
    uint32_t (*dsound_create)();    // DirectSoundCreate: the DirectSound object
    uint32_t (*dinput_create)();    // DirectInputCreate: the DirectInput object
    void (*surf_class_ext)(vbc* surf_class); // installs Lock/Unlock/GetDC/... into DirectDrawSurface7 when it is built
    void (*surf_dropped)(surf_rec* r);       // a record is being freed: drop its view copy, texture cache entry, D3D references
    void (*surf_release_dc)(surf_rec* r);    // a record being freed still lends a device context (r->dc != 0)
    uint32_t (*ticks)();            // clock behind TickCount (tests, pacing); null = the run-time clock (rtc_ticks_ms)
};
extern dx7_hooks g_dx7_hooks;  // all null at start; set by the other components before the game runs

uint32_t dx7_create();                         // new IDirectX7 object; builds the five DirectDraw classes on the first call
// The in-use record that obj is the surface object of, or null. Direct3D
// drawing still queued (dx7/raster.h) is finished first: whoever works on a
// surface through its object finds every pixel drawn before.
surf_rec* dx_surf(uint32_t obj);
// The same lookup leaving the queue as it is, for the device calls that only
// queue drawing or name its texture (DrawPrimitive, SetTexture).
surf_rec* dx_surf_peek(uint32_t obj);
// Stores a method's out value at the caller's result address (none when 0).
inline void dx_put(uint32_t result, uint32_t v) { if (result) gm_wr32(result, v); }
void dx_bad_surface(guest_cpu* cpu, uint32_t obj); // logs "dx7: superfície inválida 0x%08x (de 0x%08x)"
void dx7_reset_for_tests();                    // forget classes, singletons, surfaces, frame and seams (fresh machine)

// IDirectX7 methods.
void dx_DirectDrawCreate(guest_cpu* cpu);     // (guid, result) 16 bytes
void dx_DirectSoundCreate(guest_cpu* cpu);    // (guid, result) 16 bytes
void dx_DirectInputCreate(guest_cpu* cpu);    // (result) 12 bytes
void dx_TickCount(guest_cpu* cpu);            // (result) 12 bytes: the run-time clock in ms
void dx_GetWindowRect(guest_cpu* cpu);        // (hwnd, rect) 16 bytes: 0, 0, display width, height
void dx_CreateD3DTLVertex(guest_cpu* cpu);    // (x, y, z, rhw, colour, specular, tu, tv, vertex) 44 bytes
