// GDI device contexts and objects: the two handle tables the game's gdi32
// calls work on. Device contexts (handle 0x30000 | slot, slots 1..31) lie over
// a DirectDraw surface (through its content view, so a wide surface shows only
// its game area) or over a host 32-bit ARGB image; objects (handle
// 0x50000 | index, 1024 indices; 0x50001 the stock font, 0x50002 the stock
// pen) are fonts, pens and regions. Colours arrive as COLORREF 0x00BBGGRR and
// are kept as ARGB 0xFFRRGGBB as well. Also the pixel access every GDI drawing
// function shares.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct surf_rec;
struct gdi_font_inst;

enum : int {
    GDI_DCS = 32,                 // DC slots; slot 0 is never handed out
    GDI_OBJS = 1024,              // object indices; 0 never used, 1 and 2 the stock objects
    GDI_FIRST_OBJ = 3,            // first index a new object may take
    GDI_CREATEFONT_LOG_MAX = 40,  // "gdi: CreateFont" lines per process
};

enum : uint32_t {
    GDI_DC_BASE = 0x30000u, GDI_OBJ_BASE = 0x50000u,
    GDI_STOCK_FONT = 0x50001u, GDI_STOCK_PEN = 0x50002u,
    // Background modes.
    GDI_TRANSPARENT = 1, GDI_OPAQUE = 2,
    // Pen styles.
    PS_SOLID = 0, PS_NULL = 5,
    // SelectObject of a region: the region kind GDI reports.
    SIMPLEREGION = 2,
    CLR_INVALID = 0xFFFFFFFFu,
};

enum : int32_t { GDI_DC_SURFACE = 1, GDI_DC_IMAGE = 2 };
enum : int32_t { GDI_OBJ_FREE = 0, GDI_OBJ_FONT = 1, GDI_OBJ_PEN = 2, GDI_OBJ_REGION = 3 };

struct gdi_dc {
    int32_t in_use;
    int32_t kind;                  // GDI_DC_SURFACE or GDI_DC_IMAGE
    surf_rec* surf;                // surface DC: the surface record (drawn through dx_view)
    uint32_t* img;                 // image DC: host ARGB pixels, rows of w pixels
    int32_t w, h;
    uint32_t font, pen;            // selected handles (0x50001, 0x50002 initially)
    gdi_font_inst* fi;             // instance of the selected font; null until first use
    int32_t pen_w, pen_style;      // 1, PS_SOLID initially
    uint32_t pen_argb;             // 0xFF000000 initially
    uint32_t text_argb, bk_argb;   // 0xFF000000, 0xFFFFFFFF initially
    uint32_t text_cr, bk_cr;       // the same as COLORREF: 0, 0x00FFFFFF initially
    int32_t bk_mode;               // GDI_OPAQUE initially
    int32_t x, y;                  // current position
};

struct gdi_obj {
    int32_t kind;                  // GDI_OBJ_*
    gdi_font_inst* fi;             // fonts: the chosen instance, null when no font file was found
    int32_t pen_style, pen_w;
    uint32_t pen_argb;
};

extern gdi_dc g_dc[GDI_DCS];
extern gdi_obj g_obj[GDI_OBJS];

uint32_t gdi_colour(uint32_t colorref);          // COLORREF 0x00BBGGRR -> ARGB 0xFFRRGGBB
uint32_t gdi_surface_dc(surf_rec* r);            // new DC over the surface's content view, or 0 ("gdi: DCs demais")
uint32_t gdi_image_dc(uint32_t* pixels, int32_t w, int32_t h); // new DC over a host ARGB image, or 0
void gdi_release_dc(uint32_t handle);            // frees the slot; handles outside 0x30000..0x3001F ignored
gdi_dc* gdi_dc_get(uint32_t handle);             // the in-use DC of a handle, or null
gdi_obj* gdi_obj_get(uint32_t handle);           // the record of an object handle in 0x50000..0x503FF (stock objects set up), or null
void gdi_reset_for_tests();                      // empty tables, stock objects not yet set up, log limits restarted

// Pixel access of one drawing call. Begin takes the DC's pixels once (for a
// surface: the checked host range of its current content view); put writes
// inside the DC only and notes the write; end raises the surface's change
// counter when something was written.
struct gdi_px {
    int32_t kind;
    const surf_rec* view;          // surface DC: its content view
    surf_rec* owner;               // surface DC: the record whose change counter is raised
    uint8_t* base;                 // surface DC: host pointer of visible row 0, pixel 0
    uint32_t pitch, bypp;
    uint32_t* img;                 // image DC
    int32_t w, h;
    int32_t wrote;
};
int gdi_px_begin(gdi_dc* dc, gdi_px* p);         // 0, or -1 when the pixels cannot be reached (nothing drawn)
void gdi_px_end(gdi_px* p);
uint32_t gdi_px_raw(const gdi_px* p, int32_t x, int32_t y);            // raw pixel value (surface) or ARGB (image); x, y inside
void gdi_px_put_raw(gdi_px* p, int32_t x, int32_t y, uint32_t v);       // raw value (surface) or ARGB (image); x, y inside
uint32_t gdi_px_get(const gdi_px* p, int32_t x, int32_t y);            // ARGB; x, y inside
void gdi_px_put(gdi_px* p, int32_t x, int32_t y, uint32_t argb);        // packed for a surface; ignored outside the DC
void gdi_px_fill(gdi_px* p, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t argb); // clipped rectangle, right/bottom exclusive

// gdi32 functions (arguments from the guest stack, removed by the function).
void g_CreateFontA(guest_cpu* cpu);        // 14 arguments; font handle or 0
void g_CreatePen(guest_cpu* cpu);          // (style, width, colour); pen handle or 0
void g_CreateRoundRectRgn(guest_cpu* cpu); // 6 arguments; region handle (no geometry) or 0
void g_DeleteObject(guest_cpu* cpu);       // (object); 1 or 0
void g_SelectObject(guest_cpu* cpu);       // (dc, object); previous handle, 2 for a region, 0
void g_SetBkMode(guest_cpu* cpu);          // (dc, mode); previous mode or 0
void g_SetBkColor(guest_cpu* cpu);         // (dc, colour); previous COLORREF or CLR_INVALID
void g_SetTextColor(guest_cpu* cpu);       // (dc, colour); previous COLORREF or CLR_INVALID
