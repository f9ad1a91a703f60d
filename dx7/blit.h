// Blits, colour keys and colour fills: the four blit methods of
// DirectDrawSurface7, the shared rectangle logic (widescreen shift, checks,
// clipping) and the pixel copier (stretch, mirror, key, format conversion).
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct surf_rec;

// DDBLT / DDBLTFAST / DDBLTFX values honoured.
enum : uint32_t {
    DDBLT_COLORFILL = 0x400, DDBLT_DDFX = 0x800, DDBLT_KEYSRC = 0x8000, DDBLT_KEYSRCOVERRIDE = 0x10000,
    DDBLT_ROP = 0x20000,
    DDBLTFAST_SRCCOLORKEY = 0x1,
    DDBLTFX_MIRRORLEFTRIGHT = 0x2, DDBLTFX_MIRRORUPDOWN = 0x4,
    DDBLTFX_FLAGS = 4, DDBLTFX_ROP = 8, DDBLTFX_FILLCOLOR = 80, DDBLTFX_CKSRC_LO = 92,
    ROP_SRCCOPY = 0x00CC0020u, ROP_DSTINVERT = 0x00550009u,
};

// A rectangle in row coordinates (wide margins included) or visible ones;
// right and bottom exclusive. 64-bit so margin shifts never wrap.
struct dd_rect { int64_t l, t, r, b; };

// Rectangle logic shared by Blt, BltFast and the copying BltFx: dr/sr null =
// the whole visible area. Returns the DirectDraw status.
uint32_t do_blt(surf_rec* dst, const dd_rect* dr, surf_rec* src, const dd_rect* sr, int key, uint32_t key_value,
                int mirror_lr, int mirror_ud);
// Pixel copy into the clipped part `clip` of the full destination rect `full`
// (row coordinates) from the source area (sl, st, sw, sh). S_OK, or
// E_OUTOFMEMORY when an overlapping self-copy needs a snapshot it cannot get.
uint32_t blit(surf_rec* dst, const dd_rect* full, const dd_rect* clip, surf_rec* src, int64_t sl, int64_t st,
              int64_t sw, int64_t sh, int key, uint32_t key_value, int mirror_lr, int mirror_ud);
// Fills the row-coordinate rectangle with a raw value (truncated to the pixel size); raises the change counter.
void surf_fill(surf_rec* r, const dd_rect* rc, uint32_t value);
// Test seam: largest snapshot (bytes) an overlapping self-copy may take; 0 restores the default.
void blit_set_snapshot_cap(uint64_t bytes);

// DirectDrawSurface7 blit methods.
void surf_Blt(guest_cpu* cpu);          // 0x18 (dest rect, src, src rect, flags, result) 28
void surf_BltColorFill(guest_cpu* cpu); // 0x1C (rect, value, result) 20
void surf_BltFast(guest_cpu* cpu);      // 0x20 (x, y, src, src rect, flags, result) 32
void surf_BltFx(guest_cpu* cpu);        // 0x24 (dest rect, src, src rect, flags, fx, result) 32
