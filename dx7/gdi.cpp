// GDI device contexts and objects. Emulates the DC and object tables behind
// the game's gdi32 Declares: DCs over DirectDraw surfaces (lent by GetDC) or
// host images, fonts (face name and height only), pens (style, width,
// colour), regions (handles without geometry: they have no effect anywhere),
// SelectObject, DeleteObject and the three colour and mode setters. Left out:
// brushes (shapes are filled with the default white brush), bitmaps, every
// other DC attribute. Exhausted tables are logged and answered with handle 0.
#include "dx7/gdi.h"
#include "dx7/ddraw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include <SDL2/SDL_log.h>
#include <cstring>

// Two fixed tables hold the state, and a handle is a table base combined with a slot number, so a
// lookup is a range check and a subtraction. Creating takes the lowest free slot; releasing or
// deleting clears it for reuse. SelectObject copies a font's or pen's settings into the DC, where
// the drawing code finds them. Pixel work is bracketed: gdi_px_begin resolves the target, the get,
// put and fill calls use it, and gdi_px_end reports the change to the surface.
gdi_dc g_dc[GDI_DCS];
gdi_obj g_obj[GDI_OBJS];
static int g_obj_ready;          // stock objects set up
static int g_createfont_logged;  // "gdi: CreateFont" lines so far

// Swaps the red and blue bytes, keeps green and replaces the top byte with 0xFF: 0x000080FF (red
// 255, green 128) becomes 0xFFFF8000.
uint32_t gdi_colour(uint32_t cr) {
    return 0xFF000000u | ((cr & 0xFFu) << 16) | (cr & 0xFF00u) | ((cr >> 16) & 0xFFu);
}

void gdi_reset_for_tests() {
    memset(g_dc, 0, sizeof g_dc);
    memset(g_obj, 0, sizeof g_obj);
    // Must be cleared together with the table, or obj_init would return early and leave the stock
    // handles on free records.
    g_obj_ready = 0;
    g_createfont_logged = 0;
}

// ---------------------------------------------------------------- DCs

static uint32_t new_dc(int32_t kind, surf_rec* s, uint32_t* img, int32_t w, int32_t h) {
    for (int i = 1; i < GDI_DCS; i++) {
        gdi_dc* d = &g_dc[i];
        if (d->in_use) continue;
        // A reused slot starts clean: no font instance and the current position at 0, 0.
        memset(d, 0, sizeof *d);
        d->in_use = 1;
        d->kind = kind;
        d->surf = s;
        d->img = img;
        d->w = w;
        d->h = h;
        d->font = GDI_STOCK_FONT;
        d->pen = GDI_STOCK_PEN;
        d->pen_w = 1;
        d->pen_style = PS_SOLID;
        d->pen_argb = 0xFF000000u;
        d->text_argb = 0xFF000000u;
        d->bk_argb = 0xFFFFFFFFu;
        d->text_cr = 0;
        d->bk_cr = 0x00FFFFFFu;
        d->bk_mode = GDI_OPAQUE;
        // The base has its low bits clear, so OR acts as addition: slot 3 gives 0x30003.
        return GDI_DC_BASE | (uint32_t)i;
    }
    SDL_Log("gdi: DCs demais");
    return 0;
}

uint32_t gdi_surface_dc(surf_rec* r) {
    // The view supplies only the size here. The DC keeps the record itself, and gdi_px_begin asks
    // for the view again on each drawing call.
    const surf_rec* v = dx_view(r);
    if (!v) return 0;
    return new_dc(GDI_DC_SURFACE, r, nullptr, v->w, v->h);
}

uint32_t gdi_image_dc(uint32_t* pixels, int32_t w, int32_t h) {
    if (!pixels || w <= 0 || h <= 0) return 0;
    return new_dc(GDI_DC_IMAGE, nullptr, pixels, w, h);
}

void gdi_release_dc(uint32_t handle) {
    if (handle < GDI_DC_BASE || handle >= GDI_DC_BASE + (uint32_t)GDI_DCS) return;
    memset(&g_dc[handle - GDI_DC_BASE], 0, sizeof(gdi_dc));
}

gdi_dc* gdi_dc_get(uint32_t handle) {
    if (handle < GDI_DC_BASE || handle >= GDI_DC_BASE + (uint32_t)GDI_DCS) return nullptr;
    gdi_dc* d = &g_dc[handle - GDI_DC_BASE];
    // 0x30000 passes the range check, but new_dc never marks slot 0 in use, so it yields null too.
    return d->in_use ? d : nullptr;
}

// ---------------------------------------------------------------- pixels

int gdi_px_begin(gdi_dc* dc, gdi_px* p) {
    // Zeroing leaves img null for a surface; the pixel functions below test img to tell the two
    // kinds apart.
    memset(p, 0, sizeof *p);
    if (!dc) return -1;
    p->kind = dc->kind;
    if (dc->kind == GDI_DC_IMAGE) {
        p->img = dc->img;
        p->w = dc->w;
        p->h = dc->h;
        return p->img ? 0 : -1;
    }
    const surf_rec* v = dx_view(dc->surf);
    if (!v || v->w <= 0 || v->h <= 0) return -1;
    p->view = v;
    p->owner = dc->surf;
    p->pitch = v->pitch;
    p->bypp = v->bypp;
    p->w = v->w;
    p->h = v->h;
    // The last row counts only its visible pixels, not the whole pitch: 100 x 50 at 2 bytes with
    // pitch 256 needs 49 * 256 + 200 = 12744 bytes. The height check above keeps h - 1 from going
    // negative.
    uint64_t bytes = (uint64_t)(v->h - 1) * v->pitch + (uint64_t)v->w * v->bypp;
    p->base = gmem_range(v->pixels, bytes, "gdi: pixels");
    return p->base ? 0 : -1;
}

void gdi_px_end(gdi_px* p) {
    // Raises the counter once per drawing call, however many pixels were written. An image DC has
    // no owner, so nothing is counted for it.
    if (p->wrote && p->owner) p->owner->changes++;
    p->wrote = 0;
}

uint32_t gdi_px_raw(const gdi_px* p, int32_t x, int32_t y) {
    if (p->img) return p->img[(size_t)y * (size_t)p->w + (size_t)x];
    const uint8_t* a = p->base + (size_t)y * p->pitch + (size_t)x * p->bypp;
    switch (p->bypp) {
    case 2: return (uint32_t)a[0] | (uint32_t)a[1] << 8;
    case 3: return (uint32_t)a[0] | (uint32_t)a[1] << 8 | (uint32_t)a[2] << 16;
    // memcpy reads the four bytes without requiring an aligned address.
    default: { uint32_t v; memcpy(&v, a, 4); return v; }
    }
}

void gdi_px_put_raw(gdi_px* p, int32_t x, int32_t y, uint32_t v) {
    p->wrote = 1;
    if (p->img) { p->img[(size_t)y * (size_t)p->w + (size_t)x] = v; return; }
    uint8_t* a = p->base + (size_t)y * p->pitch + (size_t)x * p->bypp;
    switch (p->bypp) {
    case 2: a[0] = (uint8_t)v; a[1] = (uint8_t)(v >> 8); break;
    case 3: a[0] = (uint8_t)v; a[1] = (uint8_t)(v >> 8); a[2] = (uint8_t)(v >> 16); break;
    default: memcpy(a, &v, 4); break;
    }
}

uint32_t gdi_px_get(const gdi_px* p, int32_t x, int32_t y) {
    uint32_t v = gdi_px_raw(p, x, y);
    return p->img ? v : dx_unpack(p->view, v);
}

void gdi_px_put(gdi_px* p, int32_t x, int32_t y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= p->w || y >= p->h) return;
    gdi_px_put_raw(p, x, y, p->img ? argb : dx_pack(p->view, argb));
}

void gdi_px_fill(gdi_px* p, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t argb) {
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > p->w) r = p->w;
    if (b > p->h) b = p->h;
    // An empty or fully outside rectangle ends here with wrote untouched, so it does not count as
    // a change.
    if (l >= r || t >= b) return;
    // The colour is converted once for the whole rectangle; the clipping above is what allows the
    // unchecked put in the loop.
    uint32_t v = p->img ? argb : dx_pack(p->view, argb);
    for (int32_t y = t; y < b; y++)
        for (int32_t x = l; x < r; x++) gdi_px_put_raw(p, x, y, v);
}

// ---------------------------------------------------------------- objects

static void obj_init() {
    if (g_obj_ready) return;
    g_obj_ready = 1;
    g_obj[1] = gdi_obj{GDI_OBJ_FONT, nullptr, 0, 0, 0};
    g_obj[2] = gdi_obj{GDI_OBJ_PEN, nullptr, (int32_t)PS_SOLID, 1, 0xFF000000u};
}

// Runs obj_init first, so the stock entries exist before any other object is stored. A full table
// gives 0.
static uint32_t new_obj(const gdi_obj& o) {
    obj_init();
    for (int i = GDI_FIRST_OBJ; i < GDI_OBJS; i++) {
        if (g_obj[i].kind != GDI_OBJ_FREE) continue;
        g_obj[i] = o;
        return GDI_OBJ_BASE | (uint32_t)i;
    }
    SDL_Log("gdi: objetos demais");
    return 0;
}

gdi_obj* gdi_obj_get(uint32_t handle) {
    obj_init();
    if (handle < GDI_OBJ_BASE || handle >= GDI_OBJ_BASE + (uint32_t)GDI_OBJS) return nullptr;
    // Free records are returned as well, so callers must look at kind.
    return &g_obj[handle - GDI_OBJ_BASE];
}

// The game's face name: at most GDI_FACE_NAME_MAX bytes up to its NUL.
static void read_face(uint32_t a, char* out, int size) {
    int n = 0;
    // Each byte is checked before it is read, so a name that runs into uncommitted memory is cut
    // there. Address 0 gives an empty name.
    if (a)
        while (n < size - 1 && n < GDI_FACE_NAME_MAX && gmem_is_committed(a + (uint32_t)n, 1)) {
            char c = (char)gm_rd8(a + (uint32_t)n);
            if (!c) break;
            out[n++] = c;
        }
    out[n] = 0;
}

void g_CreateFontA(guest_cpu* cpu) {
    int32_t height = ARGI(0), weight = ARGI(4);
    char face[GDI_FACE_NAME_MAX + 1];
    read_face(ARG(13), face, sizeof face);
    gdi_font_inst* fi = font_inst(face, height);
    if (g_createfont_logged < GDI_CREATEFONT_LOG_MAX) {
        g_createfont_logged++;
        SDL_Log("gdi: CreateFont(\"%s\", altura %d, peso %d) -> %s", face, height, weight, fi ? "ok" : "sem fonte");
    }
    // A font without an instance still gets a handle; fi is simply null in its record.
    RET(14, new_obj(gdi_obj{GDI_OBJ_FONT, fi, 0, 0, 0}));
}

void g_CreatePen(guest_cpu* cpu) {
    int32_t style = ARGI(0), w = ARGI(1);
    uint32_t cr = ARG(2);
    // Widths below 2, negative ones included, become 1.
    RET(3, new_obj(gdi_obj{GDI_OBJ_PEN, nullptr, style, w < 2 ? 1 : w, gdi_colour(cr)}));
}

void g_CreateRoundRectRgn(guest_cpu* cpu) { RET(6, new_obj(gdi_obj{GDI_OBJ_REGION, nullptr, 0, 0, 0})); }

void g_DeleteObject(guest_cpu* cpu) {
    uint32_t h = ARG(0);
    gdi_obj* o = gdi_obj_get(h);
    if (!o || o->kind == GDI_OBJ_FREE) { RET(1, 0); return; }
    // Stock objects report success but stay in place. DCs are not searched: one that has the
    // deleted pen selected keeps its copied width, style and colour.
    if (h != GDI_STOCK_FONT && h != GDI_STOCK_PEN) *o = gdi_obj{};
    RET(1, 1);
}

void g_SelectObject(guest_cpu* cpu) {
    gdi_dc* d = gdi_dc_get(ARG(0));
    uint32_t h = ARG(1);
    gdi_obj* o = gdi_obj_get(h);
    if (!d || !o) { RET(2, 0); return; }
    uint32_t prev = 0;
    // The old handle is returned so that the caller can select it back. A free record matches no
    // case and answers 0.
    switch (o->kind) {
    case GDI_OBJ_FONT:
        prev = d->font;
        d->font = h;
        d->fi = o->fi;
        break;
    case GDI_OBJ_PEN:
        prev = d->pen;
        d->pen = h;
        d->pen_w = o->pen_w;
        d->pen_style = o->pen_style;
        d->pen_argb = o->pen_argb;
        break;
    case GDI_OBJ_REGION: prev = SIMPLEREGION; break;
    default: break;
    }
    RET(2, prev);
}

void g_SetBkMode(guest_cpu* cpu) {
    gdi_dc* d = gdi_dc_get(ARG(0));
    if (!d) { RET(2, 0); return; }
    uint32_t prev = (uint32_t)d->bk_mode;
    d->bk_mode = ARGI(1);
    RET(2, prev);
}

void g_SetBkColor(guest_cpu* cpu) {
    gdi_dc* d = gdi_dc_get(ARG(0));
    if (!d) { RET(2, CLR_INVALID); return; }
    uint32_t prev = d->bk_cr;
    // The value is kept as passed, so the next call returns it exactly, including the top byte
    // that gdi_colour drops.
    d->bk_cr = ARG(1);
    d->bk_argb = gdi_colour(d->bk_cr);
    RET(2, prev);
}

void g_SetTextColor(guest_cpu* cpu) {
    gdi_dc* d = gdi_dc_get(ARG(0));
    if (!d) { RET(2, CLR_INVALID); return; }
    uint32_t prev = d->text_cr;
    d->text_cr = ARG(1);
    d->text_argb = gdi_colour(d->text_cr);
    RET(2, prev);
}
