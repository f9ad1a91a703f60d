// Software triangle rasteriser behind Direct3DDevice7.DrawPrimitive:
// pre-transformed, lit D3DTLVERTEX triangles (lists, strips, fans) drawn into
// the render target of the device state with back-face culling, flat or
// Gouraud colour, affine wrapped texturing (point or bilinear), the Direct3D
// colour key, texture-by-diffuse modulation and alpha blending.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t {
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
    D3DFVF_TLVERTEX = 0x1C4,
    TLV_SIZE = 32,                 // D3DTLVERTEX: x y z rhw diffuse specular tu tv
    TLV_X = 0, TLV_Y = 4, TLV_DIFFUSE = 16, TLV_TU = 24, TLV_TV = 28,
    RASTER_MAX_VERTICES = 65536,
    // Triangles standing for at least this many pixels (a batch of up to 256
    // triangles of one call, by their bounding boxes) are filled in bands of
    // rows by the worker pool; smaller work stays on the calling thread.
    RASTER_POOL_MIN_AREA = 16384,
};

// Draws `count` vertices at guest address `verts` with the device state;
// returns the status DrawPrimitive answers (S_OK, or E_FAIL for a missing or
// locked target). Raises the target's change counter after drawing.
uint32_t raster_draw(uint32_t prim, uint32_t fvf, uint32_t verts, int32_t count);
void dev_DrawPrimitive(guest_cpu* cpu);   // 0x38 (type, fvf, vertices, count, flags) 28
void raster_reset_for_tests();            // the once-only problem reports may speak again
// Tests and benchmarks: the pool restarted with `threads` threads (1: the
// calling thread alone), work of at least min_area pixels handed to it, in
// bands of at least band_min_rows rows (RASTER_POOL_MIN_AREA and 4 normally).
void raster_set_threads(int threads, int32_t min_area, int32_t band_min_rows);
// Tests: 1 draws every span with the one-pixel-at-a-time loops, 2 with the
// four-pixel SSE2 spans but not the eight-pixel AVX2 ones, 3 with the
// eight-pixel spans fetching bilinear texels only the general way (not
// from unturned rows in place, nor as pairs in one word), 0 with the
// fastest the processor allows (all of them must give the very same pixels).
extern int g_raster_per_pixel_only;
// Batches of triangles handed to the worker pool so far (tests check that it took work).
extern int g_raster_pool_batches;
