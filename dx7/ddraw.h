// DirectDraw: the surface table, pixel formats, the DirectDraw7 and clipper
// methods, and the descriptive surface methods.
//
// The surface record is what every drawing component (blits, locking, GDI,
// Direct3D, presentation) works on:
//  - pixels: guest address of pitch x h bytes in the big heap (plus
//    bypp x wide_margin slack on a wide surface), rows top to bottom, pixels
//    little-endian in the record's format;
//  - w: full row width in pixels, both wide margins included; vis_w: the width
//    the game asked for. Game coordinates are visible coordinates: visible x
//    lives at row pixel x + wide_margin;
//  - changes: raised by every operation that writes pixels or changes the
//    colour key (the Direct3D texture cache compares it); whoever writes pixels
//    raises it;
//  - locked / dc: a surface locked by Lock or lending a device context refuses
//    blits and fills with DDERR_SURFACEBUSY.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : int {
    DD_SURFS = 4096,               // table entries; number 0 is never handed out
    DD_MAX_SIDE = 16384,           // largest width or height a surface is created with
    DD_DESC_SIZE = 232, DD_PF_SIZE = 128,
};

// DDSURFACEDESC2 flags and field offsets as the game's structure lays them out.
enum : uint32_t {
    DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_BACKBUFFERCOUNT = 0x20,
    DDSD_LPSURFACE = 0x800, DDSD_PIXELFORMAT = 0x1000, DDSD_CKSRCBLT = 0x10000,
    DESC_FLAGS = 4, DESC_HEIGHT = 8, DESC_WIDTH = 12, DESC_PITCH = 16, DESC_BACKBUFFERS = 20, DESC_SURFACE = 36,
    DESC_CKSRC_LO = 64, DESC_CKSRC_HI = 68, DESC_PIXELFORMAT = 72, DESC_CAPS = 200,
    // DDPIXELFORMAT
    DDPF_ALPHAPIXELS = 0x1, DDPF_RGB = 0x40,
    PF_FLAGS = 4, PF_BITCOUNT = 32, PF_RMASK = 56, PF_GMASK = 76, PF_BMASK = 92, PF_AMASK = 108,
    // DDSCAPS
    DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10, DDSCAPS_OFFSCREENPLAIN = 0x40,
    DDSCAPS_PRIMARYSURFACE = 0x200, DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_3DDEVICE = 0x2000,
    DDSCAPS_VIDEOMEMORY = 0x4000,
    DDCKEY_SRCBLT = 0x8,
};

struct surf_rec {
    int32_t in_use;           // 1 while the record belongs to a surface
    uint32_t num;             // own index in g_surfs
    uint32_t obj;             // guest DirectDrawSurface7 object (its table-index word = num)
    int32_t w, h;             // full row width (margins included), rows
    int32_t bpp;              // bit count: 16, 24 or 32
    uint32_t bypp;            // bytes per pixel
    uint32_t pitch;           // bytes per row, bypp x w rounded up to 4
    uint32_t rmask, gmask, bmask, amask;   // amask 0 = no alpha
    uint8_t rshift, gshift, bshift, ashift;
    uint8_t rbits, gbits, bbits, abits;
    uint32_t pixels;          // guest address of the pixel block
    uint32_t caps;            // DDSCAPS the surface was made with
    int32_t ck_on;            // source colour key on
    uint32_t ck;              // key: raw pixel value in the surface format
    int32_t locked;           // locked by Lock or lending a device context
    uint32_t lock_array;      // SAFEARRAY block of GetLockedArray (small heap), 0 none
    uint32_t lock_var;        // game variable holding that array, 0 none
    surf_rec* back;           // attached back buffer (primary only)
    surf_rec* front;          // the primary owning this back buffer
    int32_t clipper;          // 1 when a clipper is attached
    uint32_t fore_colour;     // SetForeColor
    int32_t font_transparent; // SetFontTransparency, 1 at creation
    uint32_t dc;              // GDI handle lent by GetDC, 0 otherwise
    int32_t changes;          // change counter
    uint32_t wide_margin;     // extra pixels on each side, 0 for an ordinary surface
    uint32_t vis_w;           // width the game asked for
    void* view;               // host-side copy used by GDI, made on demand by its owner
};

extern surf_rec g_surfs[DD_SURFS];
extern int32_t g_surf_next;      // number where the next free-record search begins (1 at start)
extern surf_rec* g_primary;      // the primary surface, or null
extern int32_t g_dd_w, g_dd_h, g_dd_bpp;  // display mode: 800 x 600 x 32 until SetDisplayMode

// Test seam for the renderer queries the wide-surface rule makes (view and
// logical width); null functions restore gfx_view / gfx_logical_w.
void dd_set_view_probe(int (*view)(), int (*logical_w)());

// ---- internal operations shared by the surface components ----
surf_rec* surf_alloc(int32_t w, int32_t h, uint32_t caps); // free record set up in the display format, or null ("dx7: superfícies demais")
void set_format(surf_rec* r, int32_t bits, uint32_t rm, uint32_t gm, uint32_t bm, uint32_t am); // explicit format
int surf_finish(surf_rec* r);            // pitch, pixels, object: 0, or -1 after clearing the record (no memory)
void write_desc(const surf_rec* r, uint32_t addr, int for_lock); // DDSURFACEDESC2 of the record at addr
void write_pixelformat(const surf_rec* r, uint32_t addr);        // DDPIXELFORMAT of the record at addr
void surf_free(surf_rec* r);             // frees pixels, DC, locked array, unreferenced back buffer; object becomes released
uint32_t dx_unpack(const surf_rec* r, uint32_t pixel);           // raw pixel -> A8R8G8B8 (alpha 255 without alpha bits)
uint32_t dx_pack(const surf_rec* r, uint32_t argb);              // A8R8G8B8 -> raw pixel
uint32_t surf_colour_mask(const surf_rec* r);                    // red | green | blue mask
void dd_reset_for_tests();               // empty table, display mode 800x600x32, probes and seams restored
// Test seam: asked with the capabilities of every CreateSurface and every
// GetAttachedSurface; a nonzero answer is the HRESULT the call fails with,
// before anything is made. The program never sets it.
extern uint32_t (*g_dd_surface_refusal)(uint32_t caps);

// ---- DirectDraw7 methods ----
void dd_CreateClipper(guest_cpu* cpu);        // 0x14 (flags, result) 16
void dd_CreateSurface(guest_cpu* cpu);        // 0x1C (desc, result) 16
void dd_CreateSurfaceFromFile(guest_cpu* cpu);// 0x20 (name, desc, result) 20
void dd_Stub(guest_cpu* cpu);                 // 0x2C, 0x6C, 0x70 () 8
void dd_GetDirect3D(guest_cpu* cpu);          // 0x38 (result) 12
void dd_SetCooperativeLevel(guest_cpu* cpu);  // 0x74 (hwnd, flags) 16
void dd_SetDisplayMode(guest_cpu* cpu);       // 0x78 (w, h, bpp, refresh, flags) 28
void dd_TestCooperativeLevel(guest_cpu* cpu); // 0x7C (result) 12

// ---- DirectDrawClipper ----
void clip_SetHWnd(guest_cpu* cpu);            // 0x24 (hwnd) 12

// ---- descriptive DirectDrawSurface7 methods ----
void surf_Release(guest_cpu* cpu);            // 0x08 () 8; eax = new count
void surf_GetAttachedSurface(guest_cpu* cpu); // 0x50 (caps, result) 16
void surf_GetPixelFormat(guest_cpu* cpu);     // 0x9C (pf) 12
void surf_GetSurfaceDesc(guest_cpu* cpu);     // 0xA0 (desc) 12
void surf_isLost(guest_cpu* cpu);             // 0xA8 (result) 12
void surf_SetClipper(guest_cpu* cpu);         // 0xB8 (clipper) 12
void surf_SetColorKey(guest_cpu* cpu);        // 0xBC (flags, key) 16
