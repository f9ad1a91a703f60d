// Direct3D texture cache: every texture surface kept as 32-bit 0xAARRGGBB
// texels (rows top to bottom), rebuilt only when the surface's change
// counter, size or colour-key use differs from the snapshot taken.
#pragma once
#include <cstdint>
#include "dx7/ddraw.h"

struct tc_entry {
    uint32_t* texels;     // host buffer of w x h texels, or null
    int32_t w, h;         // size of the texels
    int32_t snap;         // the surface's change counter when the texels were made
    int32_t keyed;        // 1 when key-coloured pixels were turned into texel 0
    uint32_t key;         // the colour key used then
    int32_t valid;
};

extern tc_entry g_tc[DD_SURFS];   // indexed by surface number; entry 0 unused

// The current texels of surface t (numbered 1..4095), converted anew when stale;
// keyed asks for key-coloured pixels to become texel 0. Null when no buffer
// could be had or the pixels are out of reach (drawing goes untextured).
const tc_entry* tc_refresh(const surf_rec* t, int keyed);
void tc_drop(uint32_t num);       // frees and clears the entry of a surface number
void tc_reset_for_tests();        // frees every entry
extern int g_tc_conversions;      // conversions made so far (tests and benchmarks)
