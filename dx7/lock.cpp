// Surface locking, locked byte arrays and device contexts of
// DirectDrawSurface7. Emulates Lock/Unlock (the whole surface, whatever
// rectangle is asked), GetLockedArray (a 2-D Byte SAFEARRAY whose element
// a(x, y) is byte x of visible pixel row y), GetDC/ReleaseDC over the GDI
// device-context table, SetFontTransparency and SetForeColor (stored only:
// GDI text uses the DC's own colours). Left out: partial locks, lock flags
// and events, DCs of other kinds than the surface's own one.
//
// A GetDC that finds the DC table full fails with E_FAIL and leaves the
// surface unlocked: the game pairs GetDC with ReleaseDC only, so a lock
// without a DC would never be undone and every later blit onto the surface
// would be refused.
#include "dx7/lock.h"
#include "dx7/classes.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/present.h"
#include "machine/gheap.h"
#include "machine/hostfn.h"
#include "vbrt/safearray.h"
#include <SDL2/SDL_log.h>
#include <cstring>

// View copies of wide surfaces, one per surface number; refreshed on every
// dx_view call, so a freed or reused number needs no clean-up.
static surf_rec g_views[DD_SURFS];

const surf_rec* dx_view(surf_rec* r) {
    if (!r) return nullptr;
    if (!r->wide_margin) return r;
    surf_rec* v = &g_views[r->num % (uint32_t)DD_SURFS];
    *v = *r;
    v->pixels = r->pixels + r->bypp * r->wide_margin;
    v->w = (int32_t)r->vis_w;
    v->wide_margin = 0;
    v->view = nullptr;
    v->back = nullptr;
    v->front = nullptr;
    r->view = v;
    return v;
}

static constexpr dx_method k_lock_rows[] = {
    DX_ROW(SURF_GETDC, surf_GetDC),
    DX_ROW(SURF_LOCK, surf_Lock),
    DX_ROW(SURF_RELEASEDC, surf_ReleaseDC),
    DX_ROW(SURF_SETFONTTRANSPARENCY, surf_SetFontTransparency),
    DX_ROW(SURF_SETFORECOLOR, surf_SetForeColor),
    DX_ROW(SURF_UNLOCK, surf_Unlock),
    DX_ROW(SURF_GETLOCKEDARRAY, surf_GetLockedArray),
};
static_assert(DX_ROWS(k_lock_rows) == 7, "seven lock and DC methods");
static_assert(dx_rows_ok(k_lock_rows, DX_ROWS(k_lock_rows), DX_SLOTS_SURF), "lock rows");

// Hooks that were installed before ours; called after our own work, so the
// install order of the components does not matter.
static void (*g_prev_class_ext)(vbc*);
static void (*g_prev_release_dc)(surf_rec*);

void lock_class_ext(vbc* c) {
    if (!c) return;
    for (const dx_method& m : k_lock_rows) vbc_set(c, m.off, m.fn);
    if (g_prev_class_ext) g_prev_class_ext(c);
}

void lock_surf_release_dc(surf_rec* r) {
    if (!r || !r->dc) return;
    gdi_release_dc(r->dc);
    if (g_prev_release_dc) g_prev_release_dc(r);
    r->dc = 0;
}

void lock_install() {
    if (g_dx7_hooks.surf_class_ext != lock_class_ext) {
        g_prev_class_ext = g_dx7_hooks.surf_class_ext;
        g_dx7_hooks.surf_class_ext = lock_class_ext;
    }
    if (g_dx7_hooks.surf_release_dc != lock_surf_release_dc) {
        g_prev_release_dc = g_dx7_hooks.surf_release_dc;
        g_dx7_hooks.surf_release_dc = lock_surf_release_dc;
    }
}

void lock_reset_for_tests() {
    memset(g_views, 0, sizeof g_views);
    g_prev_class_ext = nullptr;
    g_prev_release_dc = nullptr;
}

// The record of the method's object, or null after the invalid-surface
// message and E_INVALIDARG (the method's `words` argument words removed).
static surf_rec* self(guest_cpu* cpu, int words) {
    uint32_t obj = ARG(0);
    surf_rec* r = dx_surf(obj);
    if (!r) {
        dx_bad_surface(cpu, obj);
        RET(words, DX_E_INVALIDARG);
    }
    return r;
}

void surf_Lock(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 5);
    if (!r) return;
    uint32_t desc = ARG(2);
    if (r->locked) { RET(5, DX_E_FAIL); return; }
    r->locked = 1;
    if (desc) write_desc(r, desc, 1);
    RET(5, DX_S_OK);
}

// Fills the reused descriptor block: two dimensions of bytes, a(x, y) at
// data + y x pitch + x, data = the first visible pixel of row 0.
static void fill_lock_array(const surf_rec* r, uint32_t sa) {
    gmem_fill(sa, 0, sa_desc_bytes(2), "GetLockedArray");
    gm_wr16(sa + SA_CDIMS, 2);
    gm_wr16(sa + SA_FEATURES, LOCK_ARRAY_FEATURES);
    gm_wr32(sa + SA_CBELEMENTS, 1);
    gm_wr32(sa + SA_PVDATA, r->pixels + r->bypp * r->wide_margin);
    gm_wr32(sa + SA_BOUNDS, (uint32_t)r->h);              // right-hand index: rows
    gm_wr32(sa + SA_BOUNDS + SA_BOUND_SIZE, r->pitch);    // left-hand index: bytes of a row
}

void surf_GetLockedArray(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 2);
    if (!r) return;
    uint32_t var = ARG(1);
    if (!r->locked || r->dc) { RET(2, DX_E_FAIL); return; }
    if (!var || gm_rd32(var) != 0) { RET(2, DX_E_INVALIDARG); return; }
    if (!r->lock_array) {
        // The descriptor checks that pitch x height bytes from the first
        // visible pixel are addressable (the pixel block keeps that slack).
        uint32_t counts[2] = {r->pitch, (uint32_t)r->h};
        int32_t lb[2] = {0, 0};
        r->lock_array = sa_create_over(LOCK_ARRAY_FEATURES, 1, 2, counts, lb, r->pixels + r->bypp * r->wide_margin);
        if (!r->lock_array) { RET(2, DX_E_OUTOFMEMORY); return; }
    }
    fill_lock_array(r, r->lock_array);
    gm_wr32(var, r->lock_array);
    r->lock_var = var;
    RET(2, DX_S_OK);
}

void surf_Unlock(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 2);
    if (!r) return;
    if (!r->locked || r->dc) { RET(2, DDERR_NOTLOCKED); return; }
    r->locked = 0;
    if (r->lock_var) {
        gm_wr32(r->lock_var, 0);
        r->lock_var = 0;
    }
    r->changes++;
    if (r == g_primary) present(r);
    RET(2, DX_S_OK);
}

void surf_GetDC(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 2);
    if (!r) return;
    uint32_t result = ARG(1);
    if (r->dc || r->locked) { RET(2, DDERR_SURFACEBUSY); return; }
    uint32_t h = gdi_surface_dc(r);
    if (!h) {
        if (result) gm_wr32(result, 0);
        RET(2, DX_E_FAIL);
        return;
    }
    r->dc = h;
    r->locked = 1;
    if (result) gm_wr32(result, h);
    RET(2, DX_S_OK);
}

void surf_ReleaseDC(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 2);
    if (!r) return;
    if (r->dc) {
        gdi_release_dc(r->dc);
        r->dc = 0;
        r->locked = 0;
        r->changes++;
        if (r == g_primary) present(r);
    }
    RET(2, DX_S_OK);
}

void surf_SetFontTransparency(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 2);
    if (!r) return;
    r->font_transparent = (ARG(1) & 0xFFFFu) != 0;
    RET(2, DX_S_OK);
}

void surf_SetForeColor(guest_cpu* cpu) {
    surf_rec* r = self(cpu, 2);
    if (!r) return;
    r->fore_colour = ARG(1);
    RET(2, DX_S_OK);
}
