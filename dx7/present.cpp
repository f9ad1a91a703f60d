// Presentation of the primary surface: the game thinks it draws into video
// memory and flips; here the primary's pixels are converted into an RGBA frame
// (margins included), uploaded into the frame texture and handed to the frame
// pump once per presenting operation, and the platform events are pumped.
// Subset: Flip of a primary with one back buffer (pixel blocks exchanged).
// Left out: flip intervals and waiting for vertical blank (the frame pump's
// vsync swap paces the game), flipping chains longer than two.
#include "dx7/present.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "dx7/raster_pool.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "platform/host.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint8_t* g_frame;
int32_t g_fw, g_fh;
gfx_tex g_frame_tex;

static dd_present_sink g_sink = host_present_frame;

dd_present_sink dd_set_present_sink(dd_present_sink fn) {
    dd_present_sink old = g_sink;
    g_sink = fn ? fn : host_present_frame;
    return old;
}

void present_reset_for_tests() {
    free(g_frame);
    g_frame = nullptr;
    g_fw = g_fh = 0;
    gfx_tex_free(&g_frame_tex);
    g_frame_tex = gfx_tex{};
    g_sink = host_present_frame;
}

// Rows y0 to y1 - 1 of the primary into the frame.
static void convert(const surf_rec* r, const uint8_t* px, int32_t y0, int32_t y1) {
    const int32_t w = r->w;
    for (int32_t y = y0; y < y1; y++) {
        const uint8_t* s = px + (uint64_t)y * r->pitch;
        uint8_t* d = g_frame + (uint64_t)y * (uint64_t)w * 4;
        if (r->bpp == 32 && r->rmask == 0xFF0000u) {
            // Bytes B, G, R, X become R, G, B, 255: red and blue trade places
            // in each word, green stays, the top byte is set.
            int32_t x = 0;
#if defined(__SSE2__)
            const __m128i rb = _mm_set1_epi32(0x00FF00FF), g = _mm_set1_epi32(0x0000FF00);
            const __m128i a = _mm_set1_epi32((int)0xFF000000u);
            for (; x + 4 <= w; x += 4) {
                const __m128i v = _mm_loadu_si128((const __m128i*)(s + 4 * x));
                const __m128i t = _mm_and_si128(v, rb);
                const __m128i o = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(t, 16), _mm_srli_epi32(t, 16)),
                                               _mm_or_si128(_mm_and_si128(v, g), a));
                _mm_storeu_si128((__m128i*)(d + 4 * x), o);
            }
#endif
            for (; x < w; x++) {
                d[4 * x] = s[4 * x + 2];
                d[4 * x + 1] = s[4 * x + 1];
                d[4 * x + 2] = s[4 * x];
                d[4 * x + 3] = 255;
            }
        } else if (r->bpp == 16 && r->rmask == 0xF800u) {
            for (int32_t x = 0; x < w; x++) {
                uint32_t v = (uint32_t)s[2 * x] | (uint32_t)s[2 * x + 1] << 8;
                uint32_t R = v >> 11, G = (v >> 5) & 0x3F, B = v & 0x1F;
                d[4 * x] = (uint8_t)(R * 8 + R / 4);
                d[4 * x + 1] = (uint8_t)(G * 4 + G / 16);
                d[4 * x + 2] = (uint8_t)(B * 8 + B / 4);
                d[4 * x + 3] = 255;
            }
        } else {
            for (int32_t x = 0; x < w; x++) {
                const uint8_t* p = s + (uint64_t)x * r->bypp;
                uint32_t v = p[0];
                if (r->bypp > 1) v |= (uint32_t)p[1] << 8;
                if (r->bypp > 2) v |= (uint32_t)p[2] << 16;
                if (r->bypp > 3) v |= (uint32_t)p[3] << 24;
                uint32_t c = dx_unpack(r, v);
                d[4 * x] = (uint8_t)(c >> 16);
                d[4 * x + 1] = (uint8_t)(c >> 8);
                d[4 * x + 2] = (uint8_t)c;
                d[4 * x + 3] = 255;
            }
        }
    }
}

void present(surf_rec* r) {
    if (!r || !r->in_use) return;
    raster_flush();  // the end of a frame: every queued triangle in its target
    if (!g_frame || g_fw != r->w || g_fh != r->h) {
        free(g_frame);
        gfx_tex_free(&g_frame_tex);
        g_frame = (uint8_t*)calloc((size_t)r->w * (size_t)r->h, 4);
        if (!g_frame) {
            g_fw = g_fh = 0;
            SDL_Log("dx7: sem memória para o quadro %dx%d", r->w, r->h);
            return;
        }
        gfx_tex_rgba(&g_frame_tex, g_frame, r->w, r->h);
        gfx_tex_opaque(&g_frame_tex, 1);  // alpha is always 255
        g_fw = r->w;
        g_fh = r->h;
        SDL_Log("dx7: quadro do jogo %dx%d, %d bpp", r->w, r->h, r->bpp);
    }
    gfx_tex_filter(&g_frame_tex, gfx_smooth());
    const uint8_t* px = gmem_range(r->pixels, (uint64_t)r->pitch * (uint64_t)(uint32_t)r->h, "dx7: present");
    if (px) {
        // The rasteriser's workers, when they run, convert bands of rows side by side.
        struct job { const surf_rec* r; const uint8_t* px; };
        enum { BAND = 64 };
        job j = {r, px};
        rpool_run((r->h + BAND - 1) / BAND, [](void* arg, int band) {
            const job& b = *(const job*)arg;
            const int32_t y1 = (band + 1) * BAND < b.r->h ? (band + 1) * BAND : b.r->h;
            convert(b.r, b.px, band * BAND, y1);
        }, &j);
    }
    gfx_tex_update(&g_frame_tex, g_frame);
    g_sink(&g_frame_tex, g_frame, g_fw, g_fh);
    rt_pump_events();
}

void surf_Flip(guest_cpu* cpu) {
    uint32_t obj = ARG(0);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(3, DX_E_INVALIDARG); return; }
    surf_rec* b = r->back;
    if (!b) { RET(3, DX_E_INVALIDARG); return; }
    uint32_t t = r->pixels;
    r->pixels = b->pixels;
    b->pixels = t;
    r->changes++;
    b->changes++;
    RET(3, DX_S_OK);
    present(r);
}
