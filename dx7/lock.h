// Surface locking, locked byte arrays and device contexts: Lock / Unlock,
// GetLockedArray (a two-dimensional Byte SAFEARRAY over the pixels), GetDC /
// ReleaseDC, the two text-setting methods, and the content view GDI draws
// through. One lock state serves Lock and GetDC; while it is set, blits,
// fills and Direct3D leave the surface alone and neither Lock nor GetDC
// succeeds again. Pixels stay where the surface table put them: locking
// never copies.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

struct surf_rec;

enum : uint32_t {
    LOCK_ARRAY_FEATURES = 0x0012,   // FADF_STATIC | FADF_FIXEDSIZE: Erase never frees the pixels
};

// The surface as GDI sees it: r itself without a wide margin; for a wide
// surface a host copy refreshed from r on every call, pixels advanced to the
// first visible pixel, width = the visible width, margin 0, no links. Valid
// until the next call for the same surface number.
const surf_rec* dx_view(surf_rec* r);

void lock_class_ext(vbc* surf_class);   // installs the seven methods below into DirectDrawSurface7
void lock_surf_release_dc(surf_rec* r); // a surface being freed still lends a DC: release it
void lock_install();                    // hooks into g_dx7_hooks.surf_class_ext and .surf_release_dc, chaining earlier ones (before dx7_create)
void lock_reset_for_tests();            // forgets the view copies

// DirectDrawSurface7 methods (object first; bytes removed in the comment).
void surf_GetDC(guest_cpu* cpu);               // 0x68 (result) 12
void surf_Lock(guest_cpu* cpu);                // 0xAC (rect, desc, flags, event) 24
void surf_ReleaseDC(guest_cpu* cpu);           // 0xB0 (dc) 12
void surf_SetFontTransparency(guest_cpu* cpu); // 0xD4 (Boolean) 12
void surf_SetForeColor(guest_cpu* cpu);        // 0xD8 (colour) 12
void surf_Unlock(guest_cpu* cpu);              // 0xE4 (rect) 12
void surf_GetLockedArray(guest_cpu* cpu);      // 0xF8 (array variable) 12
