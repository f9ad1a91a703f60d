// Texture cache of the software Direct3D device. The rasteriser never reads a
// texture surface directly: it samples 32-bit ARGB texels made here, once per
// change of the surface (its change counter is raised by every blit, fill,
// unlock, DC release, colour-key change and Direct3D drawing).
// Subset: XRGB8888 and RGB565 surfaces converted by fixed formulas, every
// other RGB format through the general unpacker. Colour-keyed pixels become
// texel 0 (black, alpha 0), which the rasteriser's colour-key test discards.
// Left out: mipmaps, palettes.
#include "dx7/texcache.h"
#include "dx7/raster.h"
#include "machine/gmem.h"
#include <cstdlib>
#include <cstring>

tc_entry g_tc[DD_SURFS];
int g_tc_conversions;

void tc_drop(uint32_t num) {
    if (num == 0 || num >= (uint32_t)DD_SURFS) return;
    if (g_tc[num].texels) raster_flush();  // queued triangles may still sample these texels
    free(g_tc[num].texels);
    memset(&g_tc[num], 0, sizeof(g_tc[num]));
}

void tc_reset_for_tests() {
    raster_drop_queued();
    for (uint32_t i = 0; i < (uint32_t)DD_SURFS; i++) tc_drop(i);
    memset(&g_tc[0], 0, sizeof(g_tc[0]));
    g_tc_conversions = 0;
}

static inline uint32_t widen565(uint32_t p) {
    uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

const tc_entry* tc_refresh(const surf_rec* t, int keyed) {
    if (!t || t->num == 0 || t->num >= (uint32_t)DD_SURFS) return nullptr;
    tc_entry* e = &g_tc[t->num];
    if (e->valid && e->snap == t->changes && e->w == t->w && e->h == t->h && e->keyed == keyed &&
        (!keyed || e->key == t->ck))
        return e;
    // Queued triangles may still sample the old texels (the buffer is reused),
    // or draw into the surface read now.
    raster_flush();
    const uint8_t* src = gmem_range(t->pixels, (uint64_t)t->pitch * (uint64_t)(uint32_t)t->h, "d3d: textura");
    if (!e->texels || e->w != t->w || e->h != t->h) {
        free(e->texels);
        e->texels = (uint32_t*)malloc((size_t)(uint32_t)t->w * (size_t)(uint32_t)t->h * 4u);
    }
    if (!e->texels || !src) {
        e->valid = 0;
        return nullptr;
    }
    e->w = t->w;
    e->h = t->h;
    e->snap = t->changes;
    e->keyed = keyed;
    e->key = t->ck;
    e->valid = 1;
    g_tc_conversions++;

    const uint32_t cmask = surf_colour_mask(t);
    const uint32_t mkey = t->ck & cmask;
    const int w = t->w, h = t->h;
    uint32_t* out = e->texels;
    if (t->bpp == 32 && t->rmask == 0xFF0000u) {
        const uint32_t top = t->amask ? 0u : 0xFF000000u;
        for (int y = 0; y < h; y++, out += w) {
            const uint8_t* row = src + (size_t)y * t->pitch;
            for (int x = 0; x < w; x++) {
                uint32_t p;
                memcpy(&p, row + 4 * x, 4);
                out[x] = (keyed && (p & cmask) == mkey) ? 0u : (p | top);
            }
        }
    } else if (t->bpp == 16 && t->rmask == 0xF800u && t->amask == 0) {
        for (int y = 0; y < h; y++, out += w) {
            const uint8_t* row = src + (size_t)y * t->pitch;
            for (int x = 0; x < w; x++) {
                uint16_t p;
                memcpy(&p, row + 2 * x, 2);
                out[x] = (keyed && p == mkey) ? 0u : widen565(p);
            }
        }
    } else {
        const uint32_t by = t->bypp;
        for (int y = 0; y < h; y++, out += w) {
            const uint8_t* row = src + (size_t)y * t->pitch;
            for (int x = 0; x < w; x++) {
                uint32_t p = 0;
                memcpy(&p, row + by * (uint32_t)x, by);
                out[x] = (keyed && (p & cmask) == mkey) ? 0u : dx_unpack(t, p);
            }
        }
    }
    return e;
}
