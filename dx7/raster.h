// Software triangle rasteriser behind Direct3DDevice7.DrawPrimitive:
// pre-transformed, lit D3DTLVERTEX triangles (lists, strips, fans) drawn into
// the render target of the device state with back-face culling, flat or
// Gouraud colour, affine wrapped texturing (point or bilinear), the Direct3D
// colour key, texture-by-diffuse modulation and alpha blending.
#pragma once
#include <cstddef>
#include <cstdint>
#include "machine/cpu.h"

struct surf_rec;

enum : uint32_t {
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
    D3DFVF_TLVERTEX = 0x1C4,
    TLV_SIZE = 32,                 // D3DTLVERTEX: x y z rhw diffuse specular tu tv
    TLV_X = 0, TLV_Y = 4, TLV_DIFFUSE = 16, TLV_TU = 24, TLV_TV = 28,
    RASTER_MAX_VERTICES = 65536,
    // Queued triangles standing for at least this many pixels (by their
    // bounding boxes) are filled in bands of rows by the worker pool; less
    // work is drawn on the calling thread.
    RASTER_POOL_MIN_AREA = 16384,
};

// Draws `count` vertices at guest address `verts` with the device state;
// returns the status DrawPrimitive answers (S_OK, or E_FAIL for a missing or
// locked target). Raises the target's change counter.
//
// Everything the triangles draw with is read at once (vertices, states,
// texture and target; culled and empty triangles are dropped now) but they
// are set up and drawn later: consecutive calls are queued, so that the
// worker pool can fill many small primitives side by side. raster_flush
// draws the queue; everything that reads or writes a surface calls it
// first (every lookup of a surface object through dx_surf, BeginScene and
// EndScene, presentation, a texture converted anew or freed, a surface
// freed), so nothing can see a pixel before its drawing is done.
uint32_t raster_draw(uint32_t prim, uint32_t fvf, uint32_t verts, int32_t count);
// Draws every queued triangle in call order; returns when they are all in
// the target. Nothing to do when the queue is empty.
void raster_flush();
// Rows of other drawing into the render target (a blit), queued after
// what is queued so far: fn(op, y0, y1) writes the target's rows y0 <= y <
// y1 of first..end, called for parts of them in any order and on any
// thread, and reads nothing that queued drawing writes. op (at most
// RASTER_ROWS_OP_BYTES bytes) is copied. 0, with nothing queued, when dst
// is not the render target: the caller then draws the queue and does the
// work itself.
enum { RASTER_ROWS_OP_BYTES = 176 };
typedef void (*raster_rows_fn)(const void* op, int32_t y0, int32_t y1);
int raster_queue_rows(surf_rec* dst, raster_rows_fn fn, const void* op, size_t bytes, int32_t first, int32_t end,
                      int64_t area);
// Tests: forgets the queued triangles undrawn (their surfaces are being
// forgotten with the guest machine).
void raster_drop_queued();
void dev_DrawPrimitive(guest_cpu* cpu);   // 0x38 (type, fvf, vertices, count, flags) 28
void raster_reset_for_tests();            // the once-only problem reports may speak again
// Tests and benchmarks: the queue drawn, then the pool restarted with
// `threads` threads (1: the calling thread alone), work of at least
// min_area pixels handed to it, in bands of at least band_min_rows rows
// (RASTER_POOL_MIN_AREA and 4 normally).
void raster_set_threads(int threads, int32_t min_area, int32_t band_min_rows);
// Tests: 1 draws every span with the one-pixel-at-a-time loops, 2 with the
// four-pixel SSE2 spans but not the eight-pixel AVX2 ones, 3 with the
// eight-pixel spans as they were first built: bilinear texels fetched only
// the general way (not from a window of the texture read in place, nor as
// pairs in one word), every pixel blended, the last pixels stored masked;
// 0 with the fastest the processor allows (all of them must give the very
// same pixels).
extern int g_raster_per_pixel_only;
// Queues handed to the worker pool so far (tests check that it took work),
// and queues drawn at all.
extern int g_raster_pool_batches;
extern int g_raster_flushes;
