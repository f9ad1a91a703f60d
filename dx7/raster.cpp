// Software rasteriser of the emulated Direct3D device. The game draws only
// pre-transformed, lit triangles (D3DTLVERTEX, FVF 0x1C4): textured sprite
// quads, rotated pictures and particle polygons, a few hundred per frame,
// into a DirectDraw surface in guest memory (usually the back buffer).
// Subset: triangle lists, strips and fans; back-face culling; flat or
// Gouraud diffuse colour; affine texturing from the stage-0 texture with wrap
// addressing, point or bilinear sampling; the Direct3D colour key; texture
// times diffuse modulation; alpha blending with the D3DBLEND_* factors; target
// pixels XRGB8888, RGB565 or any other RGB format through the general packer.
// Left out: depth, perspective correction, specular colour, fog, clipping to
// the visible part of a wide target (its margins are drawn like other pixels).
//
// Pixel rows are sampled at integer y and columns at integer x with no
// half-pixel offset: a pixel is covered when left <= x < right on its row
// (top and left edges inclusive, bottom and right exclusive).
//
// Everything per triangle and per row is worked out in double precision; a
// span then steps 16.16 texel positions and 16.16 colour accumulators with
// integer additions only. Texel positions are kept reduced modulo the texture
// size (wrap addressing makes that exact), so no coordinate, however large,
// can overflow the steps. On x86-64 the bilinear weighting and the alpha
// blend use SSE2 (exactly the same integers), and the commonest spans
// (bilinear, power-of-two texture, flat colour, XRGB8888, no blending or the
// SRCALPHA blends) run four pixels per step in SSE2, or eight in AVX2 when
// the processor has it; elsewhere, or with QUORB_RASTER_SCALAR defined,
// plain integer code does the same work. The point-sampled spans of the same
// states do likewise.
//
// Work goes to several cores: a call's triangles are read, culled and
// bounded at once and queued with the call's context, consecutive calls
// after one another, and the queue is drawn when something could look at
// or change its pixels; the rest of each triangle's set-up (edges, planes,
// steps) is made then, by the thread that draws it.
// Queued work that stands for enough pixels is cut into bands of rows that
// the worker pool (dx7/raster_pool.cpp) fills side by side, each band
// drawing the triangles that reach it in call order over its own rows. A
// row's pixels depend only on the triangle and the row, so every pixel is
// the one the calling thread alone would draw, and the drawing of a queue
// ends only when every band is done.
#include "dx7/raster.h"
#include "dx7/raster_pool.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/texcache.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include <SDL2/SDL_log.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
#include <immintrin.h>
#endif

static int g_reject_reports;     // rejected DrawPrimitive calls reported
static int g_selftex_reports;    // texture equal to the target reported
int g_raster_per_pixel_only;     // see raster.h
int g_raster_pool_batches;       // see raster.h
int g_raster_flushes;            // see raster.h

void raster_reset_for_tests() {
    g_reject_reports = 0;
    g_selftex_reports = 0;
    raster_drop_queued();
}

namespace {

enum : int { FMT_32, FMT_565, FMT_GEN };
enum : int { TX_NONE, TX_POINT, TX_BILINEAR };
enum : int { BL_OFF, BL_ADD, BL_ALPHA, BL_GEN };

// What a span needs from the call: target, texture, modes.
struct rs_ctx {
    uint8_t* px;             // target pixels (host pointer of the checked block)
    uint32_t pitch, bypp;
    int32_t w, h;            // full row width (margins included), rows
    const surf_rec* t;       // target record (general pixel path)
    const uint32_t* tex;     // texels, rows top to bottom
    int32_t tw, th;          // texture size (1 x 1 without a texture)
    uint32_t twu, thv;       // tw << 16, th << 16: the wrap periods of U and V
    int32_t tsh;             // log2 tw when tw is a power of two
    int discard;             // keyed texels (texel 0) are skipped
    uint32_t alpha_op;
    uint32_t fs, fd;         // blend factors (general blending)
};

// Per-span stepping state.
struct rs_span {
    uint32_t u, v, du, dv;   // 16.16 texel positions and steps, all reduced into [0, period)
    int64_t c[4], dc[4];     // Gouraud accumulators A, R, G, B (16.16) and steps
    uint32_t flat;           // flat diffuse colour
    int white;               // flat colour 0xFFFFFFFF: modulation is the identity
};

// A row of a triangle as its set-up leaves it for the span: the pixels
// x0 <= x < x1 of row y, and the texel position at x0.
struct rs_row { int32_t y, x0, x1; uint32_t u, v; };

inline uint32_t d255(uint32_t x) { return (x + (x >> 8) + 1) >> 8; }
inline uint32_t clamp8(int64_t acc) {
    int64_t c = acc >> 16;
    return c < 0 ? 0u : c > 255 ? 255u : (uint32_t)c;
}

inline uint32_t factor(uint32_t f, uint32_t s, uint32_t d, uint32_t a) {
    switch (f) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return s;
    case D3DBLEND_INVSRCCOLOR: return 255 - s;
    case D3DBLEND_SRCALPHA: return a;
    case D3DBLEND_INVSRCALPHA: return 255 - a;
    case D3DBLEND_DESTALPHA: return 255;       // the destination alpha counts as 255
    case D3DBLEND_INVDESTALPHA: return 0;
    case D3DBLEND_DESTCOLOR: return d;
    case D3DBLEND_INVDESTCOLOR: return 255 - d;
    case D3DBLEND_SRCALPHASAT: return 0;
    case D3DBLEND_BOTHSRCALPHA: return a;
    case D3DBLEND_BOTHINVSRCALPHA: return 255 - a;
    default: return 255;
    }
}

template <int FMT>
inline uint32_t read_dst(const rs_ctx& c, const uint8_t* p) {
    if (FMT == FMT_32) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v & 0xFFFFFFu;
    } else if (FMT == FMT_565) {
        uint16_t v;
        memcpy(&v, p, 2);
        uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
    } else {
        uint32_t v = 0;
        memcpy(&v, p, c.bypp);
        return dx_unpack(c.t, v) & 0xFFFFFFu;
    }
}

template <int FMT>
inline void write_dst(const rs_ctx& c, uint8_t* p, uint32_t rgb) {
    if (FMT == FMT_32) {
        memcpy(p, &rgb, 4);
    } else if (FMT == FMT_565) {
        uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        uint16_t v = (uint16_t)((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        memcpy(p, &v, 2);
    } else {
        uint32_t v = dx_pack(c.t, 0xFF000000u | rgb);
        memcpy(p, &v, c.bypp);
    }
}

// Bilinear weighting of four texels: every channel is
// (aa (256-fu)(256-fv) + ba fu (256-fv) + ab (256-fu) fv + bb fu fv + 0x8000) >> 16,
// computed exactly as a horizontal blend per row followed by a vertical one.
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
inline uint32_t bilerp(uint32_t aa, uint32_t ba, uint32_t ab, uint32_t bb, uint32_t fu, uint32_t fv) {
    const __m128i z = _mm_setzero_si128();
    // 16-bit lanes pairing the two texels of a row channel by channel.
    const __m128i ra = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)aa), _mm_cvtsi32_si128((int)ba)), z);
    const __m128i rb = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)ab), _mm_cvtsi32_si128((int)bb)), z);
    const __m128i wu = _mm_set1_epi32((int)(fu << 16 | (256 - fu)));
    const __m128i wv = _mm_set1_epi32((int)(fv << 16 | (256 - fv)));
    // Row blends h (at most 65280) of both rows paired per channel, biased by
    // -32768 to fit signed 16 bits; the bias returns as 32768 x 256 after the
    // vertical multiply-add, whose weights sum to 256.
    const __m128i ha = _mm_madd_epi16(ra, wu), hb = _mm_madd_epi16(rb, wu);
    const __m128i pair = _mm_xor_si128(_mm_or_si128(ha, _mm_slli_epi32(hb, 16)), _mm_set1_epi16((short)0x8000));
    __m128i r = _mm_add_epi32(_mm_madd_epi16(pair, wv), _mm_set1_epi32(32768 * 256 + 0x8000));
    r = _mm_srli_epi32(r, 16);
    r = _mm_packs_epi32(r, r);
    r = _mm_packus_epi16(r, r);
    return (uint32_t)_mm_cvtsi128_si32(r);
}
#else
// Two channels per 64-bit multiply (each lane stays below 2^24).
inline uint32_t bilerp(uint32_t aa, uint32_t ba, uint32_t ab, uint32_t bb, uint32_t fu, uint32_t fv) {
    const uint64_t waa = (256 - fu) * (256 - fv), wba = fu * (256 - fv), wab = (256 - fu) * fv, wbb = fu * fv;
    auto lo = [](uint32_t t) { return (uint64_t)(t & 0xFF) | (uint64_t)(t & 0xFF0000u) << 16; };
    auto hi = [](uint32_t t) { return (uint64_t)(t >> 8 & 0xFF) | (uint64_t)(t >> 24) << 32; };
    const uint64_t round = 0x0000800000008000ull;
    uint64_t l = lo(aa) * waa + lo(ba) * wba + lo(ab) * wab + lo(bb) * wbb + round;
    uint64_t h = hi(aa) * waa + hi(ba) * wba + hi(ab) * wab + hi(bb) * wbb + round;
    return (uint32_t)(h >> 48 & 0xFF) << 24 | (uint32_t)(l >> 48 & 0xFF) << 16 | (uint32_t)(h >> 16 & 0xFF) << 8 |
           (uint32_t)(l >> 16 & 0xFF);
}
#endif

// POW2: both texture sides are powers of two, so positions may wrap freely
// at 32 bits (2^32 is a whole number of texture periods) and texel indices
// are masked instead of compared.
template <int FMT, int TX, bool GOUR, int BL, bool POW2>
void span(const rs_ctx& c, uint8_t* row, int32_t x0, int32_t x1, rs_span& s) {
    uint32_t u = s.u, v = s.v;
    const uint32_t du = s.du, dv = s.dv, pu = c.twu, pv = c.thv;
    int64_t ca = s.c[0], cr = s.c[1], cg = s.c[2], cb = s.c[3];
    const int64_t da = s.dc[0], dr = s.dc[1], dg = s.dc[2], db = s.dc[3];
    const uint32_t* tex = c.tex;
    const int32_t tw = c.tw, th = c.th;
    const uint32_t mu = (uint32_t)tw - 1, mv = (uint32_t)th - 1;
    const int discard = c.discard, white = !GOUR && s.white;
    const uint32_t aop = c.alpha_op, flat = s.flat;
    // With a white diffuse colour MODULATE and SELECTARG1 both give the texel alpha.
    const bool alpha_from_texel = aop == D3DTOP_MODULATE || aop == D3DTOP_SELECTARG1;
    const uint32_t bp = FMT == FMT_32 ? 4u : FMT == FMT_565 ? 2u : c.bypp;
    uint8_t* p = row + (size_t)x0 * bp;
    for (int32_t x = x0; x < x1; x++, p += bp) {
        uint32_t diff = GOUR ? (clamp8(ca) << 24 | clamp8(cr) << 16 | clamp8(cg) << 8 | clamp8(cb)) : flat;
        uint32_t src, a;
        if (TX == TX_NONE) {
            src = diff & 0xFFFFFFu;
            a = diff >> 24;
        } else {
            uint32_t t;
            const uint32_t cu = POW2 ? (u >> 16) & mu : u >> 16, cv = POW2 ? (v >> 16) & mv : v >> 16;
            if (TX == TX_POINT) {
                t = tex[(size_t)cv * (uint32_t)tw + cu];
                if (discard && t == 0) goto next;
            } else {
                if (discard && tex[(size_t)cv * (uint32_t)tw + cu] == 0) goto next;
                // Sample positions half a texel up and left of U, V.
                const uint32_t uu = u - 0x8000u, vv = v - 0x8000u;
                int32_t ua, va, ub, vb;
                if (POW2) {
                    ua = (int32_t)((uu >> 16) & mu);
                    va = (int32_t)((vv >> 16) & mv);
                    ub = (int32_t)((uint32_t)(ua + 1) & mu);
                    vb = (int32_t)((uint32_t)(va + 1) & mv);
                } else {
                    // u, v < 2^30 here, so the signed shift gives -1 for a position left of texel 0.
                    ua = (int32_t)uu >> 16;
                    va = (int32_t)vv >> 16;
                    if (ua < 0) ua += tw;
                    if (va < 0) va += th;
                    ub = ua + 1 == tw ? 0 : ua + 1;
                    vb = va + 1 == th ? 0 : va + 1;
                }
                const uint32_t* ra = tex + (size_t)va * (uint32_t)tw;
                const uint32_t* rb = tex + (size_t)vb * (uint32_t)tw;
                const uint32_t taa = ra[ua], tba = ra[ub], tab = rb[ua], tbb = rb[ub];
                // Blending skips a source alpha of 0, and four transparent texels
                // weigh to alpha 0: such pixels (sprite surroundings) need no weighting.
                if ((BL == BL_ADD || BL == BL_ALPHA) && alpha_from_texel && ((taa | tba | tab | tbb) >> 24) == 0)
                    goto next;
                if (taa == tba && taa == tab && taa == tbb) t = taa;
                else t = bilerp(taa, tba, tab, tbb, (uu >> 8) & 0xFF, (vv >> 8) & 0xFF);
            }
            const uint32_t ta = t >> 24;
            if (white) {
                src = t & 0xFFFFFFu;
                a = alpha_from_texel ? ta : 255u;
            } else {
                const uint32_t dA = diff >> 24;
                src = d255((t >> 16 & 0xFF) * (diff >> 16 & 0xFF)) << 16 | d255((t >> 8 & 0xFF) * (diff >> 8 & 0xFF)) << 8 |
                      d255((t & 0xFF) * (diff & 0xFF));
                a = aop == D3DTOP_MODULATE ? d255(ta * dA) : aop == D3DTOP_SELECTARG1 ? ta : dA;
            }
        }
        if (BL == BL_OFF) {
            write_dst<FMT>(c, p, src);
        } else if (BL == BL_ADD) {
            if (a == 0) goto next;
            const uint32_t d = read_dst<FMT>(c, p);
            uint32_t r = (d >> 16 & 0xFF) + d255((src >> 16 & 0xFF) * a);
            uint32_t g = (d >> 8 & 0xFF) + d255((src >> 8 & 0xFF) * a);
            uint32_t b = (d & 0xFF) + d255((src & 0xFF) * a);
            write_dst<FMT>(c, p, (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 | (b > 255 ? 255 : b));
        } else if (BL == BL_ALPHA) {
            if (a == 0) goto next;
            const uint32_t d = read_dst<FMT>(c, p);
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
            // The three channels in 16-bit lanes: each sum stays below 65536.
            const __m128i z = _mm_setzero_si128();
            const __m128i w = _mm_unpacklo_epi16(_mm_set1_epi16((short)a), _mm_set1_epi16((short)(255 - a)));
            const __m128i sd = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)src), _mm_cvtsi32_si128((int)d)), z);
            __m128i x = _mm_madd_epi16(sd, w);
            x = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), _mm_set1_epi32(1)), 8);
            x = _mm_packs_epi32(x, x);
            write_dst<FMT>(c, p, (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(x, x)) & 0xFFFFFFu);
#else
            const uint32_t ia = 255 - a;
            // Red and blue in two 16-bit lanes (each sum stays below 65536), green alone.
            uint32_t rb = (src & 0xFF00FFu) * a + (d & 0xFF00FFu) * ia;
            rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x10001u) >> 8) & 0xFF00FFu;
            uint32_t g = d255((src >> 8 & 0xFF) * a + (d >> 8 & 0xFF) * ia);
            write_dst<FMT>(c, p, rb | g << 8);
#endif
        } else {
            const uint32_t d = read_dst<FMT>(c, p);
            uint32_t out = 0;
            for (int sh = 16; sh >= 0; sh -= 8) {
                const uint32_t sc = src >> sh & 0xFF, dc = d >> sh & 0xFF;
                uint32_t o = d255(factor(c.fd, sc, dc, a) * dc + factor(c.fs, sc, dc, a) * sc);
                out |= (o > 255 ? 255u : o) << sh;
            }
            write_dst<FMT>(c, p, out);
        }
    next:
        if (TX != TX_NONE) {
            u += du;
            v += dv;
            if (!POW2) {
                if (u >= pu) u -= pu;
                if (v >= pv) v -= pv;
            }
        }
        if (GOUR) {
            ca += da;
            cr += dr;
            cg += dg;
            cb += db;
        }
    }
}

typedef void (*span_fn)(const rs_ctx&, uint8_t*, int32_t, int32_t, rs_span&);

#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
// Four pixels per step for the commonest span: bilinear, power-of-two
// texture, flat colour, XRGB8888 target, no blending or the SRCALPHA blends.
// Every pixel gets exactly the integers of span<> above: the texel indices
// and weights of four pixels are worked out side by side, the weighting
// keeps bilerp's arithmetic, the modulation, the blend and the clamp run in
// 16-bit lanes (no sum reaches 65536), and a pixel that span<> would leave
// alone (keyed texel, source alpha 0) is written back unchanged. The last
// one to three pixels of a span go through span<>.
// MOD: the flat colour or the alpha operation change the texel (not the
// identity of a white diffuse colour with the texel alpha). TX: point
// sampling fetches one texel per pixel and goes straight to the modulation.
template <int TX, int BL, bool MOD, bool DISCARD>
void span4(const rs_ctx& c, uint8_t* row, int32_t x0, int32_t x1, rs_span& s) {
    const uint32_t du = s.du, dv = s.dv;
    const uint32_t* tex = c.tex;
    const __m128i z = _mm_setzero_si128();
    const __m128i MU = _mm_set1_epi32((int)((uint32_t)c.tw - 1)), MV = _mm_set1_epi32((int)((uint32_t)c.th - 1));
    const __m128i SH = _mm_cvtsi32_si128(c.tsh);
    const __m128i half = _mm_set1_epi32(0x8000), one = _mm_set1_epi32(1), ff = _mm_set1_epi32(0xFF);
    const __m128i w256 = _mm_set1_epi32(256);
    const __m128i bias = _mm_set1_epi16((short)0x8000), vround = _mm_set1_epi32(32768 * 256 + 0x8000);
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF), one16 = _mm_set1_epi16(1), ff16 = _mm_set1_epi16(0xFF);
    __m128i U = _mm_add_epi32(_mm_set1_epi32((int)s.u), _mm_setr_epi32(0, (int)du, (int)(2 * du), (int)(3 * du)));
    __m128i V = _mm_add_epi32(_mm_set1_epi32((int)s.v), _mm_setr_epi32(0, (int)dv, (int)(2 * dv), (int)(3 * dv)));
    const __m128i DU4 = _mm_set1_epi32((int)(4 * du)), DV4 = _mm_set1_epi32((int)(4 * dv));
    const uint32_t aop = c.alpha_op, flat = s.flat;
    const bool alpha_from_texel = aop == D3DTOP_MODULATE || aop == D3DTOP_SELECTARG1;
    // Modulation factors B, G, R, A per 16-bit lane; alpha forced to 255
    // first when it comes from the diffuse colour alone.
    const uint32_t ma = aop == D3DTOP_SELECTARG1 ? 255u : flat >> 24;
    const __m128i M16 = _mm_setr_epi16((short)(flat & 0xFF), (short)(flat >> 8 & 0xFF), (short)(flat >> 16 & 0xFF),
                                       (short)ma, (short)(flat & 0xFF), (short)(flat >> 8 & 0xFF),
                                       (short)(flat >> 16 & 0xFF), (short)ma);
    const short ao = alpha_from_texel ? 0 : 0xFF;
    const __m128i AOR16 = _mm_setr_epi16(0, 0, 0, ao, 0, 0, 0, ao);
    const bool skip_clear = (BL == BL_ADD || BL == BL_ALPHA) && alpha_from_texel;
    alignas(16) uint32_t ix[20];
    uint8_t* p = row + (size_t)x0 * 4u;
    uint8_t* const pend = p + (size_t)((x1 - x0) & ~3) * 4u;
    for (; p < pend; p += 16, U = _mm_add_epi32(U, DU4), V = _mm_add_epi32(V, DV4)) {
        __m128i slo, shi, keep_old = z;  // texels as B G R A in 16-bit lanes; all ones where the target pixel stays
        if (TX == TX_POINT) {
            const __m128i cu = _mm_and_si128(_mm_srli_epi32(U, 16), MU), cv = _mm_and_si128(_mm_srli_epi32(V, 16), MV);
            _mm_store_si128((__m128i*)ix, _mm_add_epi32(_mm_sll_epi32(cv, SH), cu));
            const __m128i T = _mm_setr_epi32((int)tex[ix[0]], (int)tex[ix[1]], (int)tex[ix[2]], (int)tex[ix[3]]);
            if (DISCARD) keep_old = _mm_cmpeq_epi32(T, z);
            // Keyed texels only, or (blending with the texel alpha) transparent ones only: nothing to write.
            const int zb = _mm_movemask_epi8(_mm_cmpeq_epi8(T, z));
            if ((DISCARD && zb == 0xFFFF) || (skip_clear && (zb & 0x8888) == 0x8888)) continue;
            slo = _mm_unpacklo_epi8(T, z);
            shi = _mm_unpackhi_epi8(T, z);
        } else {
        // Sample positions half a texel up and left; texel indices of the four corners.
        const __m128i UU = _mm_sub_epi32(U, half), VV = _mm_sub_epi32(V, half);
        const __m128i ua = _mm_and_si128(_mm_srli_epi32(UU, 16), MU), va = _mm_and_si128(_mm_srli_epi32(VV, 16), MV);
        const __m128i ub = _mm_and_si128(_mm_add_epi32(ua, one), MU), vb = _mm_and_si128(_mm_add_epi32(va, one), MV);
        const __m128i ra = _mm_sll_epi32(va, SH), rb = _mm_sll_epi32(vb, SH);
        _mm_store_si128((__m128i*)(ix + 0), _mm_add_epi32(ra, ua));
        _mm_store_si128((__m128i*)(ix + 4), _mm_add_epi32(ra, ub));
        _mm_store_si128((__m128i*)(ix + 8), _mm_add_epi32(rb, ua));
        _mm_store_si128((__m128i*)(ix + 12), _mm_add_epi32(rb, ub));
        if (DISCARD) {
            const __m128i cu = _mm_and_si128(_mm_srli_epi32(U, 16), MU), cv = _mm_and_si128(_mm_srli_epi32(V, 16), MV);
            _mm_store_si128((__m128i*)(ix + 16), _mm_add_epi32(_mm_sll_epi32(cv, SH), cu));
        }
        // Each pixel's texel pairs channel by channel: row a in r0k, row b in r1k.
#define QUORB_PAIRS(k)                                                                                               \
        const __m128i r0##k = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)tex[ix[k]]),                                 \
                                                _mm_cvtsi32_si128((int)tex[ix[4 + k]]));                            \
        const __m128i r1##k = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)tex[ix[8 + k]]),                             \
                                                _mm_cvtsi32_si128((int)tex[ix[12 + k]]));
        QUORB_PAIRS(0)
        QUORB_PAIRS(1)
        QUORB_PAIRS(2)
        QUORB_PAIRS(3)
#undef QUORB_PAIRS
        // Four fully transparent pixels weigh to alpha 0 and are left alone.
        if (skip_clear) {
            const __m128i o = _mm_or_si128(_mm_or_si128(_mm_or_si128(r00, r10), _mm_or_si128(r01, r11)),
                                           _mm_or_si128(_mm_or_si128(r02, r12), _mm_or_si128(r03, r13)));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(o, z)) & 0xC0) == 0xC0) continue;
        }
        const __m128i fu = _mm_and_si128(_mm_srli_epi32(UU, 8), ff), fv = _mm_and_si128(_mm_srli_epi32(VV, 8), ff);
        const __m128i WU = _mm_or_si128(_mm_slli_epi32(fu, 16), _mm_sub_epi32(w256, fu));
        const __m128i WV = _mm_or_si128(_mm_slli_epi32(fv, 16), _mm_sub_epi32(w256, fv));
        // The weighting of bilerp.
#define QUORB_BILERP4(k, imm)                                                                                        \
        __m128i P##k;                                                                                                \
        {                                                                                                            \
            const __m128i wu = _mm_shuffle_epi32(WU, imm), wv = _mm_shuffle_epi32(WV, imm);                          \
            const __m128i ha = _mm_madd_epi16(_mm_unpacklo_epi8(r0##k, z), wu);                                     \
            const __m128i hb = _mm_madd_epi16(_mm_unpacklo_epi8(r1##k, z), wu);                                     \
            const __m128i pr = _mm_xor_si128(_mm_or_si128(ha, _mm_slli_epi32(hb, 16)), bias);                      \
            P##k = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pr, wv), vround), 16);                               \
        }
        QUORB_BILERP4(0, 0x00)
        QUORB_BILERP4(1, 0x55)
        QUORB_BILERP4(2, 0xAA)
        QUORB_BILERP4(3, 0xFF)
#undef QUORB_BILERP4
        // Texels of pixels 0, 1 and 2, 3 as B G R A in 16-bit lanes.
        slo = _mm_packs_epi32(P0, P1);
        shi = _mm_packs_epi32(P2, P3);
        if (DISCARD) {
            const __m128i tp = _mm_setr_epi32((int)tex[ix[16]], (int)tex[ix[17]], (int)tex[ix[18]], (int)tex[ix[19]]);
            keep_old = _mm_cmpeq_epi32(tp, z);
        }
        }
        if (MOD) {
            slo = _mm_mullo_epi16(_mm_or_si128(slo, AOR16), M16);
            shi = _mm_mullo_epi16(_mm_or_si128(shi, AOR16), M16);
            slo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(slo, _mm_srli_epi16(slo, 8)), one16), 8);
            shi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(shi, _mm_srli_epi16(shi, 8)), one16), 8);
        }
        const __m128i D = _mm_loadu_si128((const __m128i*)p);
        __m128i out;
        if (BL == BL_OFF) {
            out = _mm_packus_epi16(slo, shi);
        } else {
            const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
            const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
            keep_old = _mm_or_si128(keep_old, _mm_packs_epi16(_mm_cmpeq_epi16(alo, z), _mm_cmpeq_epi16(ahi, z)));
            const __m128i dlo = _mm_unpacklo_epi8(D, z), dhi = _mm_unpackhi_epi8(D, z);
            __m128i xlo, xhi;
            if (BL == BL_ALPHA) {
                xlo = _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_xor_si128(alo, ff16)));
                xhi = _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_xor_si128(ahi, ff16)));
            } else {
                xlo = _mm_mullo_epi16(slo, alo);
                xhi = _mm_mullo_epi16(shi, ahi);
            }
            xlo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(xlo, _mm_srli_epi16(xlo, 8)), one16), 8);
            xhi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(xhi, _mm_srli_epi16(xhi, 8)), one16), 8);
            if (BL == BL_ADD) {  // the pack saturates each sum at 255
                xlo = _mm_add_epi16(xlo, dlo);
                xhi = _mm_add_epi16(xhi, dhi);
            }
            out = _mm_packus_epi16(xlo, xhi);
        }
        out = _mm_and_si128(out, rgb);
        out = _mm_or_si128(_mm_andnot_si128(keep_old, out), _mm_and_si128(keep_old, D));
        _mm_storeu_si128((__m128i*)p, out);
    }
    const int32_t n4 = (x1 - x0) & ~3;
    s.u += (uint32_t)n4 * du;
    s.v += (uint32_t)n4 * dv;
    if (x0 + n4 < x1) span<FMT_32, TX, false, BL, true>(c, row, x0 + n4, x1, s);
}

// A constant the compiler takes as a value worked out once (HOLD): kept in
// a register or read back from the stack, not made again from an
// immediate (three instructions) every time the loop needs it.
template <bool HOLD>
inline __attribute__((target("avx2"), always_inline)) __m256i held(__m256i x) {
    if (HOLD) asm("" : "+x"(x));
    return x;
}

// The same work eight pixels per step with AVX2 (chosen at run time on
// processors that have it): each corner's eight texels come from a window
// of the texture read in place, as 64-bit pairs or by gathers (see below),
// pixels k and k + 4 share a register, one in each 128-bit half, and every
// in-lane operation does the work of span4 for two of its steps. The last
// one to seven pixels of a span make one more step with a masked load of
// the target, and only they are stored.
// special: everything but the general fetches (not in the comparison mode
// that keeps only those); BATCH: drawing a batch of rows (span8_rows), the
// constants held.
template <int TX, int BL, bool MOD, bool DISCARD, bool BATCH>
inline __attribute__((target("avx2"), always_inline)) void span8_in(const rs_ctx& c, uint8_t* row, int32_t x0,
                                                                    int32_t x1, rs_span& s, bool special) {
    const uint32_t du = s.du, dv = s.dv;
    const uint32_t* tex = c.tex;
    const __m256i z = _mm256_setzero_si256();
    const __m256i MU = _mm256_set1_epi32((int)((uint32_t)c.tw - 1)), MV = _mm256_set1_epi32((int)((uint32_t)c.th - 1));
    const __m128i SH = _mm_cvtsi32_si128(c.tsh);
    const __m256i half = held<BATCH>(_mm256_set1_epi32(0x8000)), one = held<BATCH>(_mm256_set1_epi32(1));
    const __m256i ff = held<BATCH>(_mm256_set1_epi32(0xFF)), w256 = held<BATCH>(_mm256_set1_epi32(256));
    const __m256i bias = held<BATCH>(_mm256_set1_epi16((short)0x8000));
    const __m256i vround = held<BATCH>(_mm256_set1_epi32(32768 * 256 + 0x8000));
    const __m256i rgb = held<BATCH>(_mm256_set1_epi32(0xFFFFFF)), one16 = held<BATCH>(_mm256_set1_epi16(1));
    const __m256i ff16 = held<BATCH>(_mm256_set1_epi16(0xFF));
    // Lane k at k steps from the start (the low 32 bits of k du, as the steps add up).
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32((int)s.u), _mm256_mullo_epi32(_mm256_set1_epi32((int)du), lane));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32((int)s.v), _mm256_mullo_epi32(_mm256_set1_epi32((int)dv), lane));
    const __m256i DU8 = _mm256_set1_epi32((int)(8 * du)), DV8 = _mm256_set1_epi32((int)(8 * dv));
    const uint32_t aop = c.alpha_op, flat = s.flat;
    const bool alpha_from_texel = aop == D3DTOP_MODULATE || aop == D3DTOP_SELECTARG1;
    const uint32_t ma = aop == D3DTOP_SELECTARG1 ? 255u : flat >> 24;
    const uint64_t m4 = (uint64_t)(flat & 0xFF) | (uint64_t)(flat >> 8 & 0xFF) << 16 | (uint64_t)(flat >> 16 & 0xFF) << 32 |
                        (uint64_t)ma << 48;
    const __m256i M16 = _mm256_set1_epi64x((long long)m4);
    const __m256i AOR16 = _mm256_set1_epi64x(alpha_from_texel ? 0 : (long long)(0xFFull << 48));
    const bool skip_clear = (BL == BL_ADD || BL == BL_ALPHA) && alpha_from_texel;
    uint8_t* p = row + (size_t)x0 * 4u;
    // A block's texels can come from a window of the texture only when it
    // is at least sixteen texels wide.
    const bool window = special && c.tw >= 16;
    const uint32_t tw = (uint32_t)c.tw, th = (uint32_t)c.th, mu = tw - 1, mv = th - 1;
    const bool u_back = (du >> 16) >= (tw >> 1), v_back = (dv >> 16) >= (th >> 1);
    uint32_t ublk = s.u, vblk = s.v;  // position of the block's first pixel, as in lane 0 of U, V
    const __m256i pair_bytes = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
                                                0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    // A block's pixels stored; of the last one the first `left`, by a
    // masked store or (cheaper) by halves, quarters and a word.
#define QUORB_STORE8(x)                                                                                              \
    do {                                                                                                             \
        if (left >= 8) {                                                                                             \
            _mm256_storeu_si256((__m256i*)p, x);                                                                     \
        } else if (!special) {                                                                                       \
            _mm256_maskstore_epi32((int*)p, part, x);                                                                \
        } else {                                                                                                     \
            __m128i part_x = _mm256_castsi256_si128(x);                                                              \
            uint8_t* q = p;                                                                                          \
            if (left & 4) {                                                                                          \
                _mm_storeu_si128((__m128i*)q, part_x);                                                               \
                part_x = _mm256_extracti128_si256(x, 1);                                                             \
                q += 16;                                                                                             \
            }                                                                                                        \
            if (left & 2) {                                                                                          \
                _mm_storel_epi64((__m128i*)q, part_x);                                                               \
                part_x = _mm_srli_si128(part_x, 8);                                                                  \
                q += 8;                                                                                              \
            }                                                                                                        \
            if (left & 1) {                                                                                          \
                const uint32_t w = (uint32_t)_mm_cvtsi128_si32(part_x);                                              \
                memcpy(q, &w, 4);                                                                                    \
            }                                                                                                        \
        }                                                                                                            \
    } while (0)
    for (int32_t left = x1 - x0; left > 0; left -= 8, p += 32, U = _mm256_add_epi32(U, DU8), V = _mm256_add_epi32(V, DV8),
                 ublk += 8 * du, vblk += 8 * dv) {
        __m256i slo, shi, keep_old = z;
        if (TX == TX_POINT) {
            const __m256i cu = _mm256_and_si256(_mm256_srli_epi32(U, 16), MU);
            const __m256i cv = _mm256_and_si256(_mm256_srli_epi32(V, 16), MV);
            const __m256i T = _mm256_i32gather_epi32((const int*)tex, _mm256_add_epi32(_mm256_sll_epi32(cv, SH), cu), 4);
            if (DISCARD) keep_old = _mm256_cmpeq_epi32(T, z);
            // Lanes past the end of the span count as keyed and transparent.
            const uint32_t zb = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(T, z)) |
                                (left >= 8 ? 0u : ~0u << (4 * left));
            if ((DISCARD && zb == 0xFFFFFFFFu) || (skip_clear && (zb & 0x88888888u) == 0x88888888u)) continue;
            slo = _mm256_unpacklo_epi8(T, z);
            shi = _mm256_unpackhi_epi8(T, z);
        } else {
        const __m256i UU = _mm256_sub_epi32(U, half), VV = _mm256_sub_epi32(V, half);
        const __m256i ua = _mm256_and_si256(_mm256_srli_epi32(UU, 16), MU);
        const __m256i va = _mm256_and_si256(_mm256_srli_epi32(VV, 16), MV);
        const __m256i ub = _mm256_and_si256(_mm256_add_epi32(ua, one), MU);
        const __m256i vb = _mm256_and_si256(_mm256_add_epi32(va, one), MV);
        const __m256i ra = _mm256_sll_epi32(va, SH), rb = _mm256_sll_epi32(vb, SH);
        // Texel pairs channel by channel of pixels 0, 1 | 4, 5 (r0l, r1l) and
        // 2, 3 | 6, 7 (r0h, r1h): row a in r0, row b in r1. Three ways to
        // fetch them, the cheapest that applies: when the block's texels lie
        // in a window of nine columns and at most five rows without
        // wrapping (a quad turned a little, stepping about a texel a pixel
        // or less), each row of the window is read in place and every
        // pixel picks its texels from its own two rows; else, when no
        // pixel's right texel wraps to column 0, each pixel's two
        // neighbours come as one 64-bit word; else four texels by four
        // gathers.
        __m256i r0l, r0h, r1l, r1h;
        // The window's corner: the column and row of the block's first
        // pixel, or of its last where the steps go left or up (steps are
        // kept reduced into one period, so a step of more than half a
        // period counts as one back), and the rows it spans from there.
        // Columns and rows are counted modulo the texture's size: a window
        // may wrap past its right or bottom edge.
        const uint32_t uq = ublk - 0x8000u, vq = vblk - 0x8000u;
        const uint32_t ua0 = (uq >> 16) & mu, ua7 = ((uq + 7 * du) >> 16) & mu;
        const uint32_t va0 = (vq >> 16) & mv, va7 = ((vq + 7 * dv) >> 16) & mv;
        const uint32_t bu = u_back ? ua7 : ua0, bv = v_back ? va7 : va0;
        const uint32_t nv = (v_back ? va0 - va7 : va7 - va0) & mv;
        bool in_window = false;
        __m256i relu = z, relv = z;
        if (window && nv <= 3) {
            // Every pixel's column and row within the window (not only the
            // first and last pixel's: nothing is taken on trust).
            relu = _mm256_and_si256(_mm256_sub_epi32(ua, _mm256_set1_epi32((int)bu)), MU);
            relv = _mm256_and_si256(_mm256_sub_epi32(va, _mm256_set1_epi32((int)bv)), MV);
            const __m256i NV = _mm256_set1_epi32((int)nv);
            in_window = _mm256_testz_si256(relu, _mm256_set1_epi32(~7)) &&
                        _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(relv, NV), relv)) == -1;
        }
        if (in_window) {
            // Row k of the window (row bv + k, wrapped) at each pixel's left
            // (a) and right (b) texel; a pixel takes rows relv and relv + 1.
            // Within the texture's width the window's nine columns are read
            // in place; across its right edge they come from the row's
            // first and last eight texels (the width is a multiple of
            // eight), picked by the columns' low three bits.
            const bool across = bu + 8 > mu;
            const __m256i ubw = _mm256_and_si256(_mm256_add_epi32(ua, one), MU);
            const __m256i last8 = _mm256_set1_epi32((int)tw - 9);
            const __m256i ea = _mm256_cmpgt_epi32(ua, last8), eb = _mm256_cmpgt_epi32(ubw, last8);
#define QUORB_ROW_AT(k, a, b)                                                                                        \
            do {                                                                                                     \
                const uint32_t* pk = tex + (size_t)((bv + (k)) & mv) * tw;                                           \
                if (!across) {                                                                                       \
                    a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i*)(pk + bu)), relu);          \
                    b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i*)(pk + bu + 1)), relu);      \
                } else {                                                                                             \
                    const __m256i first = _mm256_loadu_si256((const __m256i*)pk);                                   \
                    const __m256i end = _mm256_loadu_si256((const __m256i*)(pk + tw - 8));                          \
                    a = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(first, ua),                                 \
                                           _mm256_permutevar8x32_epi32(end, ua), ea);                              \
                    b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(first, ubw),                                \
                                           _mm256_permutevar8x32_epi32(end, ubw), eb);                             \
                }                                                                                                    \
            } while (0)
            __m256i ga, gb, gc, gd;
            QUORB_ROW_AT(0u, ga, gb);
            QUORB_ROW_AT(1u, gc, gd);
            __m256i nc = gc, nd = gd;
            for (uint32_t k = 1; k <= nv; k++) {
                const __m256i ak = nc, bk = nd;
                QUORB_ROW_AT(k + 1, nc, nd);
                const __m256i m = _mm256_cmpgt_epi32(relv, _mm256_set1_epi32((int)k - 1));
                ga = _mm256_blendv_epi8(ga, ak, m);
                gb = _mm256_blendv_epi8(gb, bk, m);
                gc = _mm256_blendv_epi8(gc, nc, m);
                gd = _mm256_blendv_epi8(gd, nd, m);
            }
#undef QUORB_ROW_AT
            r0l = _mm256_unpacklo_epi8(ga, gb);
            r0h = _mm256_unpackhi_epi8(ga, gb);
            r1l = _mm256_unpacklo_epi8(gc, gd);
            r1h = _mm256_unpackhi_epi8(gc, gd);
        } else if (special && _mm256_testz_si256(_mm256_cmpeq_epi32(ua, MU), _mm256_cmpeq_epi32(ua, MU))) {
            const long long* const tq = (const long long*)tex;
            const __m256i ia = _mm256_add_epi32(ra, ua), ib = _mm256_add_epi32(rb, ua);
            // Words of pixels 0 to 3 and 4 to 7, each texel's bytes paired with its right neighbour's.
            const __m256i a03 = _mm256_shuffle_epi8(_mm256_i32gather_epi64(tq, _mm256_castsi256_si128(ia), 4), pair_bytes);
            const __m256i a47 = _mm256_shuffle_epi8(_mm256_i32gather_epi64(tq, _mm256_extracti128_si256(ia, 1), 4), pair_bytes);
            const __m256i b03 = _mm256_shuffle_epi8(_mm256_i32gather_epi64(tq, _mm256_castsi256_si128(ib), 4), pair_bytes);
            const __m256i b47 = _mm256_shuffle_epi8(_mm256_i32gather_epi64(tq, _mm256_extracti128_si256(ib, 1), 4), pair_bytes);
            r0l = _mm256_permute2x128_si256(a03, a47, 0x20);
            r0h = _mm256_permute2x128_si256(a03, a47, 0x31);
            r1l = _mm256_permute2x128_si256(b03, b47, 0x20);
            r1h = _mm256_permute2x128_si256(b03, b47, 0x31);
        } else {
            const int* const ti = (const int*)tex;
            const __m256i ga = _mm256_i32gather_epi32(ti, _mm256_add_epi32(ra, ua), 4);
            const __m256i gb = _mm256_i32gather_epi32(ti, _mm256_add_epi32(ra, ub), 4);
            const __m256i gc = _mm256_i32gather_epi32(ti, _mm256_add_epi32(rb, ua), 4);
            const __m256i gd = _mm256_i32gather_epi32(ti, _mm256_add_epi32(rb, ub), 4);
            r0l = _mm256_unpacklo_epi8(ga, gb);
            r0h = _mm256_unpackhi_epi8(ga, gb);
            r1l = _mm256_unpacklo_epi8(gc, gd);
            r1h = _mm256_unpackhi_epi8(gc, gd);
        }
        if (skip_clear) {
            // The alpha bytes of the pairs (bytes 6 and 7 of every 8) all zero.
            const __m256i o = _mm256_or_si256(_mm256_or_si256(r0l, r0h), _mm256_or_si256(r1l, r1h));
            if (((uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(o, z)) & 0xC0C0C0C0u) == 0xC0C0C0C0u) continue;
        }
        const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(UU, 8), ff), fv = _mm256_and_si256(_mm256_srli_epi32(VV, 8), ff);
        const __m256i WU = _mm256_or_si256(_mm256_slli_epi32(fu, 16), _mm256_sub_epi32(w256, fu));
        const __m256i WV = _mm256_or_si256(_mm256_slli_epi32(fv, 16), _mm256_sub_epi32(w256, fv));
#define QUORB_BILERP8(k, imm, a, b, unpack)                                                                          \
        __m256i P##k;                                                                                                \
        {                                                                                                            \
            const __m256i wu = _mm256_shuffle_epi32(WU, imm), wv = _mm256_shuffle_epi32(WV, imm);                    \
            const __m256i ha = _mm256_madd_epi16(unpack(a, z), wu);                                                 \
            const __m256i hb = _mm256_madd_epi16(unpack(b, z), wu);                                                 \
            const __m256i pr = _mm256_xor_si256(_mm256_or_si256(ha, _mm256_slli_epi32(hb, 16)), bias);             \
            P##k = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pr, wv), vround), 16);                      \
        }
        QUORB_BILERP8(0, 0x00, r0l, r1l, _mm256_unpacklo_epi8)
        QUORB_BILERP8(1, 0x55, r0l, r1l, _mm256_unpackhi_epi8)
        QUORB_BILERP8(2, 0xAA, r0h, r1h, _mm256_unpacklo_epi8)
        QUORB_BILERP8(3, 0xFF, r0h, r1h, _mm256_unpackhi_epi8)
#undef QUORB_BILERP8
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 as B G R A in 16-bit lanes.
        slo = _mm256_packs_epi32(P0, P1);
        shi = _mm256_packs_epi32(P2, P3);
        if (DISCARD) {
            const __m256i cu = _mm256_and_si256(_mm256_srli_epi32(U, 16), MU);
            const __m256i cv = _mm256_and_si256(_mm256_srli_epi32(V, 16), MV);
            const __m256i tp = _mm256_i32gather_epi32((const int*)tex, _mm256_add_epi32(_mm256_sll_epi32(cv, SH), cu), 4);
            keep_old = _mm256_cmpeq_epi32(tp, z);
        }
        }
        if (MOD) {
            slo = _mm256_mullo_epi16(_mm256_or_si256(slo, AOR16), M16);
            shi = _mm256_mullo_epi16(_mm256_or_si256(shi, AOR16), M16);
            slo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(slo, _mm256_srli_epi16(slo, 8)), one16), 8);
            shi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(shi, _mm256_srli_epi16(shi, 8)), one16), 8);
        }
        // The target pixels; at the end of the span only the first `left`
        // are read and written (the masked ones are not touched at all).
        const __m256i part = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
        // Eight opaque pixels blended over the target are the source itself
        // (the blend of alpha 255 gives every channel back exactly): the
        // target need not be read. The alphas are at most 255, so both
        // halves' alphas are 255 when their AND is.
        if (BL == BL_ALPHA && !DISCARD && special &&
            ((uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(slo, shi), ff16)) & 0xC0C0C0C0u) ==
                0xC0C0C0C0u) {
            const __m256i src = _mm256_and_si256(_mm256_packus_epi16(slo, shi), rgb);
            QUORB_STORE8(src);
            continue;
        }
        const __m256i D = left >= 8 ? _mm256_loadu_si256((const __m256i*)p) : _mm256_maskload_epi32((const int*)p, part);
        __m256i out;
        if (BL == BL_OFF) {
            out = _mm256_packus_epi16(slo, shi);
        } else {
            const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
            const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
            keep_old = _mm256_or_si256(keep_old, _mm256_packs_epi16(_mm256_cmpeq_epi16(alo, z), _mm256_cmpeq_epi16(ahi, z)));
            const __m256i dlo = _mm256_unpacklo_epi8(D, z), dhi = _mm256_unpackhi_epi8(D, z);
            __m256i xlo, xhi;
            if (BL == BL_ALPHA) {
                xlo = _mm256_add_epi16(_mm256_mullo_epi16(slo, alo), _mm256_mullo_epi16(dlo, _mm256_xor_si256(alo, ff16)));
                xhi = _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi), _mm256_mullo_epi16(dhi, _mm256_xor_si256(ahi, ff16)));
            } else {
                xlo = _mm256_mullo_epi16(slo, alo);
                xhi = _mm256_mullo_epi16(shi, ahi);
            }
            xlo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(xlo, _mm256_srli_epi16(xlo, 8)), one16), 8);
            xhi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(xhi, _mm256_srli_epi16(xhi, 8)), one16), 8);
            if (BL == BL_ADD) {
                xlo = _mm256_add_epi16(xlo, dlo);
                xhi = _mm256_add_epi16(xhi, dhi);
            }
            out = _mm256_packus_epi16(xlo, xhi);
        }
        out = _mm256_and_si256(out, rgb);
        out = _mm256_or_si256(_mm256_andnot_si256(keep_old, out), _mm256_and_si256(keep_old, D));
        QUORB_STORE8(out);
    }
#undef QUORB_STORE8
    const uint32_t n = (uint32_t)(x1 - x0);
    s.u += n * du;
    s.v += n * dv;
}

// One row (the comparison mode draws its rows so, as they were first drawn).
template <int TX, int BL, bool MOD, bool DISCARD>
__attribute__((target("avx2"))) void span8(const rs_ctx& c, uint8_t* row, int32_t x0, int32_t x1, rs_span& s) {
    span8_in<TX, BL, MOD, DISCARD, false>(c, row, x0, x1, s, g_raster_per_pixel_only != 3);
}

// A batch of a triangle's rows by span8, in one call: what a span works
// out from the triangle alone (its steps, colour, texture and the
// constants of its arithmetic) is made once for the batch, not per row.
// The call and the span state are copied in: no pixel stored can then
// change them, so they stay in registers.
template <int TX, int BL, bool MOD, bool DISCARD>
__attribute__((target("avx2"))) void span8_rows(const rs_ctx& call, const rs_row* rows, int n, rs_span& span) {
    const rs_ctx c = call;
    rs_span s = span;
    for (int i = 0; i < n; i++) {
        s.u = rows[i].u;
        s.v = rows[i].v;
        span8_in<TX, BL, MOD, DISCARD, true>(c, c.px + (size_t)rows[i].y * c.pitch, rows[i].x0, rows[i].x1, s, true);
    }
    span.u = s.u;
    span.v = s.v;
}

typedef void (*rows_fn)(const rs_ctx&, const rs_row*, int, rs_span&);
template <int TX, int BL, bool MOD>
rows_fn pick8_d(bool discard) { return discard ? span8_rows<TX, BL, MOD, true> : span8_rows<TX, BL, MOD, false>; }
template <int TX, int BL>
rows_fn pick8_m(bool mod, bool discard) { return mod ? pick8_d<TX, BL, true>(discard) : pick8_d<TX, BL, false>(discard); }
template <int TX>
rows_fn pick8_b(int bl, bool mod, bool discard) {
    return bl == BL_OFF ? pick8_m<TX, BL_OFF>(mod, discard)
         : bl == BL_ADD ? pick8_m<TX, BL_ADD>(mod, discard)
                        : pick8_m<TX, BL_ALPHA>(mod, discard);
}

template <int TX, int BL, bool MOD>
span_fn pick4_d(bool wide, bool discard) {
    return wide ? (discard ? span8<TX, BL, MOD, true> : span8<TX, BL, MOD, false>)
                : (discard ? span4<TX, BL, MOD, true> : span4<TX, BL, MOD, false>);
}
template <int TX, int BL>
span_fn pick4_m(bool wide, bool mod, bool discard) {
    return mod ? pick4_d<TX, BL, true>(wide, discard) : pick4_d<TX, BL, false>(wide, discard);
}
template <int TX>
span_fn pick4_b(int bl, bool wide, bool mod, bool discard) {
    return bl == BL_OFF ? pick4_m<TX, BL_OFF>(wide, mod, discard)
         : bl == BL_ADD ? pick4_m<TX, BL_ADD>(wide, mod, discard)
                        : pick4_m<TX, BL_ALPHA>(wide, mod, discard);
}
bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <int FMT, int TX, bool GOUR, bool POW2>
span_fn pick_bl(int bl) {
    return bl == BL_OFF ? span<FMT, TX, GOUR, BL_OFF, POW2>
         : bl == BL_ADD ? span<FMT, TX, GOUR, BL_ADD, POW2>
         : bl == BL_ALPHA ? span<FMT, TX, GOUR, BL_ALPHA, POW2>
                          : span<FMT, TX, GOUR, BL_GEN, POW2>;
}
template <int FMT, int TX, bool POW2>
span_fn pick_g(bool g, int bl) { return g ? pick_bl<FMT, TX, true, POW2>(bl) : pick_bl<FMT, TX, false, POW2>(bl); }
template <int FMT, int TX>
span_fn pick_p(bool pow2, bool g, int bl) { return pow2 ? pick_g<FMT, TX, true>(g, bl) : pick_g<FMT, TX, false>(g, bl); }
template <int FMT>
span_fn pick_tx(int tx, bool pow2, bool g, int bl) {
    return tx == TX_NONE ? pick_g<FMT, TX_NONE, false>(g, bl)
         : tx == TX_POINT ? pick_p<FMT, TX_POINT>(pow2, g, bl)
                          : pick_p<FMT, TX_BILINEAR>(pow2, g, bl);
}
span_fn pick(int fmt, int tx, bool pow2, bool g, int bl) {
    return fmt == FMT_32 ? pick_tx<FMT_32>(tx, pow2, g, bl) : fmt == FMT_565 ? pick_tx<FMT_565>(tx, pow2, g, bl)
                                                                            : pick_tx<FMT_GEN>(tx, pow2, g, bl);
}

// A 16.16 value reduced into [0, period): wrap addressing makes positions
// that differ by whole texture sizes equivalent. Not finite counts as 0.
uint32_t wrap_fixed(double val, uint32_t period) {
    if (!std::isfinite(val)) return 0;
    if (std::fabs(val) < 4.0e18) {
        // A power-of-two period: the two's-complement low bits are that remainder.
        if ((period & (period - 1)) == 0) return (uint32_t)((uint64_t)(int64_t)val & (period - 1));
        int64_t m = (int64_t)val % (int64_t)period;
        return (uint32_t)(m < 0 ? m + period : m);
    }
    double m = std::fmod(val, (double)period);
    if (m < 0) m += period;
    uint32_t r = (uint32_t)m;
    return r >= period ? 0u : r;
}

// A 16.16 colour accumulator from a double, kept far from int64 overflow
// whatever the plane gradients of a thin triangle.
int64_t fixed_acc(double val) {
    const double lim = 1099511627776.0;  // 2^40
    if (!std::isfinite(val)) return 0;
    if (val > lim) val = lim;
    if (val < -lim) val = -lim;
    return (int64_t)std::nearbyint(val);
}

struct rs_vert { double x, y, u, v; uint32_t c; };

struct plane { double dx, dy, t; };  // a(x, y) = t + dx (x - xT) + dy (y - yT)

inline plane make_plane(double aT, double aM, double aB, const rs_vert& T, const rs_vert& M, const rs_vert& B,
                        double inv_d) {
    plane p;
    p.dx = ((aM - aT) * (B.y - T.y) - (aB - aT) * (M.y - T.y)) * inv_d;
    p.dy = ((aB - aT) * (M.x - T.x) - (aM - aT) * (B.x - T.x)) * inv_d;
    p.t = aT;
    if (!std::isfinite(p.dx)) p.dx = 0;
    if (!std::isfinite(p.dy)) p.dy = 0;
    return p;
}

struct rs_draw {
    rs_ctx c;
    int textured, bilinear, pow2, fmt, bl;
    int spans;                 // g_raster_per_pixel_only when the call was made
    bool wide;                 // the eight-pixel spans may be used
};

// A triangle as it is queued: what decides whether and where it draws is
// worked out with the call (so the queue knows its rows and the work it
// stands for); the rest of its set-up waits for the drawing (rs_setup).
struct rs_tri {
    rs_vert vt[3];             // top, middle and bottom vertex
    double d;                  // the edge cross product of the sorted vertices (twice the signed area)
    int32_t first, end;        // rows first <= y < end
    int32_t area;              // rows times the columns of the bounding box: the work it stands for
    uint32_t colour;           // the flat colour (of vertex 0)
    uint16_t draw;             // the call it belongs to, in the queue
    bool flat;
};

// The rest of a triangle's set-up: everything per triangle that its rows
// need, worked out once, so that any band of its rows can then be drawn on
// its own (every row's set-up depends only on the row, never on the rows
// before it). A pure function of the queued triangle and its call: worked
// out on any thread, it is the same.
struct rs_setup {
    double s_tb, s_tm, s_mb;   // edge slopes
    plane pu, pv, pc[4];
    span_fn fn;
    void (*rows)(const rs_ctx&, const rs_row*, int, rs_span&);  // when not null: a batch of rows in one call
    uint32_t du, dv;
    int64_t dc[4];
};

// The part of the set-up made with the call: false when the triangle draws nothing.
bool tri_bound(const rs_draw& dr, const rs_vert& v0, const rs_vert& v1, const rs_vert& v2, rs_tri& tr) {
    const rs_ctx& c = dr.c;
    // Sort by y into top, middle, bottom.
    const rs_vert* T = &v0;
    const rs_vert* M = &v1;
    const rs_vert* B = &v2;
    if (M->y < T->y) std::swap(T, M);
    if (B->y < M->y) std::swap(M, B);
    if (M->y < T->y) std::swap(T, M);
    const double D = (M->x - T->x) * (B->y - T->y) - (B->x - T->x) * (M->y - T->y);
    if (std::fabs(D) <= 1e-9 || B->y <= T->y || T->y >= 1e7 || B->y <= -1e7) return false;
    if (std::fabs(T->x) >= 1e7 || std::fabs(M->x) >= 1e7 || std::fabs(B->x) >= 1e7) return false;

    const int32_t W = c.w, H = c.h;
    int32_t first = T->y < 0 ? 0 : (int32_t)std::ceil(T->y);
    int32_t end = B->y > H ? H : (int32_t)std::ceil(B->y);
    if (end > H) end = H;
    if (first >= end) return false;
    tr.first = first;
    tr.end = end;
    const double xl = std::min(T->x, std::min(M->x, B->x)), xr = std::max(T->x, std::max(M->x, B->x));
    const double cols = std::min(xr, (double)W) - std::max(xl, 0.0);
    tr.area = cols > 0 ? (int32_t)std::min((double)(end - first) * (cols + 1), 1e9) : 0;
    tr.vt[0] = *T;
    tr.vt[1] = *M;
    tr.vt[2] = *B;
    tr.d = D;
    tr.flat = v0.c == v1.c && v0.c == v2.c;
    tr.colour = v0.c;
    return true;
}

// The rest of the set-up, when the triangle is drawn.
void tri_finish(const rs_draw& dr, const rs_tri& tr, rs_setup& su) {
    const rs_ctx& c = dr.c;
    const rs_vert *T = &tr.vt[0], *M = &tr.vt[1], *B = &tr.vt[2];
    const double inv_d = 1.0 / tr.d;
    const bool flat = tr.flat;
    if (dr.textured) {
        su.pu = make_plane(T->u, M->u, B->u, *T, *M, *B, inv_d);
        su.pv = make_plane(T->v, M->v, B->v, *T, *M, *B, inv_d);
    }
    if (!flat)
        for (int k = 0; k < 4; k++) {
            const int sh = 24 - 8 * k;
            su.pc[k] = make_plane(T->c >> sh & 0xFF, M->c >> sh & 0xFF, B->c >> sh & 0xFF, *T, *M, *B, inv_d);
        }
    su.rows = nullptr;
    span_fn fn = pick(dr.fmt, dr.textured ? (dr.bilinear ? TX_BILINEAR : TX_POINT) : TX_NONE, dr.pow2, !flat, dr.bl);
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
    if (dr.spans != 1 && dr.fmt == FMT_32 && dr.textured && dr.pow2 && flat && dr.bl != BL_GEN && c.tw > 0 &&
        c.th > 0) {
        const uint32_t aop = c.alpha_op;
        const bool mod = !(tr.colour == 0xFFFFFFFFu && (aop == D3DTOP_MODULATE || aop == D3DTOP_SELECTARG1));
        fn = dr.bilinear ? pick4_b<TX_BILINEAR>(dr.bl, dr.wide, mod, c.discard)
                         : pick4_b<TX_POINT>(dr.bl, dr.wide, mod, c.discard);
        if (dr.wide && dr.spans == 0)
            su.rows = dr.bilinear ? pick8_b<TX_BILINEAR>(dr.bl, mod, c.discard)
                                  : pick8_b<TX_POINT>(dr.bl, mod, c.discard);
    }
#endif
    su.fn = fn;

    const double tw = c.tw, th = c.th;
    su.du = su.dv = 0;
    if (dr.textured) {
        su.du = wrap_fixed(std::nearbyint(tw * su.pu.dx * 65536.0), c.twu);
        su.dv = wrap_fixed(std::nearbyint(th * su.pv.dx * 65536.0), c.thv);
    }
    if (!flat)
        for (int k = 0; k < 4; k++) su.dc[k] = fixed_acc(su.pc[k].dx * 65536.0);

    su.s_tb = (B->x - T->x) / (B->y - T->y);
    su.s_tm = M->y - T->y > 0 ? (M->x - T->x) / (M->y - T->y) : 0.0;
    su.s_mb = B->y - M->y > 0 ? (B->x - M->x) / (B->y - M->y) : 0.0;
}

#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
// The texel positions of a batch of rows (see tri_rows_in), four rows at a
// time: the very doubles of the one-row code (the same operations in the
// same order, no fused multiply-adds). A power-of-two period and values
// below 2^51 (which any position on a target of sane size is) reduce by
// the bits of the integer the double holds; anything else goes through
// wrap_fixed as the one-row code does.
__attribute__((target("avx2"))) void rows_texel_positions(rs_row* rows, int n, const plane& pu, const plane& pv,
                                                          double tw, double th, double tx, double ty, uint32_t twu,
                                                          uint32_t thv) {
    const __m256d TX = _mm256_set1_pd(tx), TY = _mm256_set1_pd(ty), K = _mm256_set1_pd(65536.0);
    const __m256d HALF = _mm256_set1_pd(256.0), TW = _mm256_set1_pd(tw), TH = _mm256_set1_pd(th);
    const __m256d UT = _mm256_set1_pd(pu.t), UX = _mm256_set1_pd(pu.dx), UY = _mm256_set1_pd(pu.dy);
    const __m256d VT = _mm256_set1_pd(pv.t), VX = _mm256_set1_pd(pv.dx), VY = _mm256_set1_pd(pv.dy);
    const __m256d ABS = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d LIM = _mm256_set1_pd(2251799813685248.0);  // 2^51
    // An integer x below 2^51 plus 1.5 x 2^52 is held exactly, with x + 2^51
    // in its low 52 bits: the low 32 of them are x modulo 2^32.
    const __m256d MAGIC = _mm256_set1_pd(6755399441055744.0);
    const __m256i LOW = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const bool pow2 = (twu & (twu - 1)) == 0 && (thv & (thv - 1)) == 0;
    const __m128i MU = _mm_set1_epi32((int)(twu - 1)), MV = _mm_set1_epi32((int)(thv - 1));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        rs_row* r = rows + i;
        const __m256d ex = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(r[0].x0, r[1].x0, r[2].x0, r[3].x0)), TX);
        const __m256d ey = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(r[0].y, r[1].y, r[2].y, r[3].y)), TY);
        const __m256d u = _mm256_floor_pd(_mm256_add_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(UT, _mm256_mul_pd(UX, ex)), _mm256_mul_pd(UY, ey)), TW),
                          K),
            HALF));
        const __m256d v = _mm256_floor_pd(_mm256_add_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(VT, _mm256_mul_pd(VX, ex)), _mm256_mul_pd(VY, ey)), TH),
                          K),
            HALF));
        // Not a number compares false: it too takes wrap_fixed.
        const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(u, ABS), LIM, _CMP_LT_OQ),
                                         _mm256_cmp_pd(_mm256_and_pd(v, ABS), LIM, _CMP_LT_OQ));
        if (pow2 && _mm256_movemask_pd(ok) == 15) {
            alignas(16) uint32_t uu[4], vv[4];
            const __m256i bu = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_add_pd(u, MAGIC)), LOW);
            const __m256i bv = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_add_pd(v, MAGIC)), LOW);
            _mm_store_si128((__m128i*)uu, _mm_and_si128(_mm256_castsi256_si128(bu), MU));
            _mm_store_si128((__m128i*)vv, _mm_and_si128(_mm256_castsi256_si128(bv), MV));
            for (int k = 0; k < 4; k++) {
                r[k].u = uu[k];
                r[k].v = vv[k];
            }
        } else {
            alignas(32) double ud[4], vd[4];
            _mm256_store_pd(ud, u);
            _mm256_store_pd(vd, v);
            for (int k = 0; k < 4; k++) {
                r[k].u = wrap_fixed(ud[k], twu);
                r[k].v = wrap_fixed(vd[k], thv);
            }
        }
    }
    for (; i < n; i++) {
        rs_row& r = rows[i];
        const double ex = r.x0 - tx, ey = r.y - ty;
        r.u = wrap_fixed(std::floor((pu.t + pu.dx * ex + pu.dy * ey) * tw * 65536.0 + 256.0), twu);
        r.v = wrap_fixed(std::floor((pv.t + pv.dx * ex + pv.dy * ey) * th * 65536.0 + 256.0), thv);
    }
}
#endif

// The triangle's rows from y_lo (inclusive) to y_hi (exclusive). VEC: the
// texel positions four rows at a time (processors with AVX2).
template <bool VEC>
inline __attribute__((always_inline)) void tri_rows_in(const rs_draw& dr, const rs_tri& tr, const rs_setup& su,
                                                       int32_t y_lo, int32_t y_hi) {
    const rs_ctx& c = dr.c;
    const int32_t first = tr.first > y_lo ? tr.first : y_lo, end = tr.end < y_hi ? tr.end : y_hi;
    const int32_t W = c.w;
    const bool flat = tr.flat;
    rs_span s{};
    s.flat = tr.colour;
    s.white = tr.colour == 0xFFFFFFFFu;
    s.du = su.du;
    s.dv = su.dv;
    if (!flat)
        for (int k = 0; k < 4; k++) s.dc[k] = su.dc[k];
    const double tw = c.tw, th = c.th;
    const double tx = tr.vt[0].x, ty = tr.vt[0].y, mx = tr.vt[1].x, my = tr.vt[1].y;
    const plane &pu = su.pu, &pv = su.pv;
    // Rows are set up a batch at a time before their spans are drawn: the
    // set-up of one row does not wait on the one before.
    enum { BATCH = 32 };
    rs_row rows[BATCH];
    for (int32_t y0 = first; y0 < end; y0 += BATCH) {
        const int32_t yend = end - y0 > BATCH ? y0 + BATCH : end;
        int nrows = 0;
        for (int32_t y = y0; y < yend; y++) {
            const double xa = tx + (y - ty) * su.s_tb;
            const double xb = y < my ? tx + (y - ty) * su.s_tm : mx + (y - my) * su.s_mb;
            const double left = xa < xb ? xa : xb, right = xa < xb ? xb : xa;
            if (!(right > 0) || !(left < W)) continue;
            const int32_t x0 = left > 0 ? (int32_t)std::ceil(left) : 0;
            const int32_t x1 = right > W ? W : (int32_t)std::ceil(right);
            if (x0 >= x1) continue;
            rs_row& r = rows[nrows++];
            r.y = y;
            r.x0 = x0;
            r.x1 = x1;
            // The row's target pixels are asked for now, while the batch is
            // set up: a span then finds them near (the rows of a sprite lie
            // a pitch apart, where the processor does not look ahead itself).
            const uint8_t* tp = c.px + (size_t)y * c.pitch + (size_t)x0 * c.bypp;
            const size_t bytes = (size_t)(x1 - x0) * c.bypp;
            for (size_t o = 0; o < bytes; o += 64) __builtin_prefetch(tp + o, 1);
            __builtin_prefetch(tp + bytes - 1, 1);
            if (dr.textured && !VEC) {
                const double ex = x0 - tx, ey = y - ty;
                r.u = wrap_fixed(std::floor((pu.t + pu.dx * ex + pu.dy * ey) * tw * 65536.0 + 256.0), c.twu);
                r.v = wrap_fixed(std::floor((pv.t + pv.dx * ex + pv.dy * ey) * th * 65536.0 + 256.0), c.thv);
            }
        }
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
        if (VEC && dr.textured) rows_texel_positions(rows, nrows, pu, pv, tw, th, tx, ty, c.twu, c.thv);
#endif
        if (su.rows) {
            su.rows(c, rows, nrows, s);
            continue;
        }
        for (int i = 0; i < nrows; i++) {
            const rs_row& r = rows[i];
            if (dr.textured) {
                s.u = r.u;
                s.v = r.v;
            }
            if (!flat) {
                const double ex = r.x0 - tx, ey = r.y - ty;
                for (int k = 0; k < 4; k++)
                    s.c[k] = fixed_acc((su.pc[k].t + su.pc[k].dx * ex + su.pc[k].dy * ey) * 65536.0 + 32768.0);
            }
            su.fn(c, c.px + (size_t)r.y * c.pitch, r.x0, r.x1, s);
        }
    }
}

void tri_rows_base(const rs_draw& dr, const rs_tri& tr, const rs_setup& su, int32_t y_lo, int32_t y_hi) {
    tri_rows_in<false>(dr, tr, su, y_lo, y_hi);
}
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
// The same for the eight-pixel spans' processors: the very same double
// arithmetic (no fused multiply-adds), its floors and ceilings one
// instruction each instead of a dozen.
__attribute__((target("avx2"))) void tri_rows_avx2(const rs_draw& dr, const rs_tri& tr, const rs_setup& su,
                                                   int32_t y_lo, int32_t y_hi) {
    tri_rows_in<true>(dr, tr, su, y_lo, y_hi);
}
#endif
void tri_rows(const rs_draw& dr, const rs_tri& tr, const rs_setup& su, int32_t y_lo, int32_t y_hi) {
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
    if (dr.wide && dr.spans == 0) {
        tri_rows_avx2(dr, tr, su, y_lo, y_hi);
        return;
    }
#endif
    tri_rows_base(dr, tr, su, y_lo, y_hi);
}

// The queue of drawing still to be done: the triangles of consecutive
// DrawPrimitive calls, bounded when each call was made and waiting with the
// context the call drew with (target, texels, modes), and between them the
// rows of other drawing into the same target (blits, raster_queue_rows). It
// is drawn when anything could look at or change what it draws
// (raster_flush), and when it is full. Queued work that stands for enough
// pixels is cut into bands of rows that the pool's threads fill at once,
// each band drawing the items that reach it in call order over its own
// rows, so every pixel sees the same drawing in the same order as on one
// thread. Many small bands rather than one per thread: a worker the system
// keeps waiting then holds up only a little of the work; an item is handed
// only to the bands it reaches.
enum { Q_TRIS = 4096, Q_DRAWS = 2048, Q_ROWS = 2048, Q_ITEMS = Q_TRIS + Q_ROWS, BANDS_PER_THREAD = 8,
       BAND_MIN_ROWS = 4 };
static_assert(Q_DRAWS <= 65536, "context indices are 16 bits");
const uint32_t ITEM_ROWS = 0x80000000u;  // an item that is a row operation, not a triangle
int32_t g_pool_min_area = RASTER_POOL_MIN_AREA;
int32_t g_band_min_rows = BAND_MIN_ROWS;

struct rs_rows {
    raster_rows_fn fn;
    int32_t first, end;
    alignas(8) unsigned char op[RASTER_ROWS_OP_BYTES];
};

struct rs_queue {
    rs_draw dr[Q_DRAWS];
    rs_tri tri[Q_TRIS];
    // The rest of a triangle's set-up, made by the first band that draws it
    // when several do: 0 not begun, 1 under way, 2 done (su[i] may be read).
    rs_setup su[Q_TRIS];
    std::atomic<uint8_t> made[Q_TRIS];
    rs_rows rows[Q_ROWS];
    uint32_t item[Q_ITEMS];  // call order: a triangle's index, or ITEM_ROWS | a row operation's
    int ndr, n, nrows, nitems;
    surf_rec* target;        // where everything queued draws
    int64_t area;
    int32_t y_lo, y_hi;      // rows the queued items touch
    int32_t band_rows;
    // Band b draws the items idx[start[b]] to idx[start[b + 1] - 1].
    std::vector<int32_t> start;
    std::vector<uint32_t> idx;
};

// DrawPrimitive runs on the main thread only: one queue serves every call.
rs_queue g_q;

void queue_clear(rs_queue& q) {
    q.n = 0;
    q.ndr = 0;
    q.nrows = 0;
    q.nitems = 0;
    q.target = nullptr;
    q.area = 0;
    q.y_lo = INT32_MAX;
    q.y_hi = INT32_MIN;
}

inline void item_extent(const rs_queue& q, uint32_t it, int32_t* first, int32_t* end) {
    if (it & ITEM_ROWS) {
        const rs_rows& r = q.rows[it & ~ITEM_ROWS];
        *first = r.first;
        *end = r.end;
    } else {
        *first = q.tri[it].first;
        *end = q.tri[it].end;
    }
}

// The item's rows from lo (inclusive) to hi (exclusive), on the one
// thread that draws the queue.
inline void item_rows(const rs_queue& q, uint32_t it, int32_t lo, int32_t hi) {
    if (it & ITEM_ROWS) {
        const rs_rows& r = q.rows[it & ~ITEM_ROWS];
        const int32_t a = r.first > lo ? r.first : lo, b = r.end < hi ? r.end : hi;
        if (a < b) r.fn(r.op, a, b);
    } else {
        const rs_tri& t = q.tri[it];
        const rs_draw& dr = q.dr[t.draw];
        rs_setup su;
        tri_finish(dr, t, su);
        tri_rows(dr, t, su, lo, hi);
    }
}

// The same in band lo..hi of the pool's drawing. A triangle reaching other
// bands too is set up once for all of them by the band that comes first;
// a band that finds its set-up under way works out its own copy (the very
// same numbers) rather than wait on a thread the system may have put aside.
inline void band_item_rows(rs_queue& q, uint32_t it, int32_t lo, int32_t hi) {
    if ((it & ITEM_ROWS) || (q.tri[it].first >= lo && q.tri[it].end <= hi)) {
        item_rows(q, it, lo, hi);
        return;
    }
    const rs_tri& t = q.tri[it];
    const rs_draw& dr = q.dr[t.draw];
    std::atomic<uint8_t>& made = q.made[it];
    uint8_t st = made.load(std::memory_order_acquire);
    if (st == 0 && made.compare_exchange_strong(st, 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        tri_finish(dr, t, q.su[it]);
        made.store(2, std::memory_order_release);
        st = 2;
    }
    if (st == 2) {
        tri_rows(dr, t, q.su[it], lo, hi);
    } else {
        rs_setup su;
        tri_finish(dr, t, su);
        tri_rows(dr, t, su, lo, hi);
    }
}

void band_job(void* arg, int job) {
    rs_queue& q = *(rs_queue*)arg;
    const int32_t lo = q.y_lo + job * q.band_rows;
    const int32_t hi = lo + q.band_rows < q.y_hi ? lo + q.band_rows : q.y_hi;
    for (int32_t k = q.start[(size_t)job]; k < q.start[(size_t)job + 1]; k++)
        band_item_rows(q, q.idx[(size_t)k], lo, hi);
}

void queue_draw(rs_queue& q) {
    const int threads = rpool_threads();
    if (threads > 1 && q.area >= g_pool_min_area) {
        const int32_t rows = q.y_hi - q.y_lo;
        int32_t bands = threads * BANDS_PER_THREAD;
        int32_t per = (rows + bands - 1) / bands;
        if (per < g_band_min_rows) per = g_band_min_rows;
        bands = (rows + per - 1) / per;
        q.band_rows = per;
        // Each band's items, in call order: counted, then placed.
        q.start.assign((size_t)bands + 1, 0);
        for (int i = 0; i < q.nitems; i++) {
            int32_t first, end;
            item_extent(q, q.item[i], &first, &end);
            for (int32_t b = (first - q.y_lo) / per, e = (end - 1 - q.y_lo) / per; b <= e; b++) q.start[(size_t)b + 1]++;
        }
        for (int32_t b = 0; b < bands; b++) q.start[(size_t)b + 1] += q.start[(size_t)b];
        q.idx.resize((size_t)q.start[(size_t)bands]);
        std::vector<int32_t> at(q.start.begin(), q.start.end() - 1);
        for (int i = 0; i < q.nitems; i++) {
            int32_t first, end;
            item_extent(q, q.item[i], &first, &end);
            for (int32_t b = (first - q.y_lo) / per, e = (end - 1 - q.y_lo) / per; b <= e; b++)
                q.idx[(size_t)at[(size_t)b]++] = q.item[i];
        }
        g_raster_pool_batches++;
        rpool_run(bands, band_job, &q);
    } else {
        for (int i = 0; i < q.nitems; i++) item_rows(q, q.item[i], INT32_MIN, INT32_MAX);
    }
}

// Rows first <= y < end of the queue's target are drawn by one more item.
inline void queue_extent(rs_queue& q, int32_t first, int32_t end, int64_t area) {
    q.area += area;
    if (first < q.y_lo) q.y_lo = first;
    if (end > q.y_hi) q.y_hi = end;
}

inline rs_vert read_vert(const uint8_t* p, double margin) {
    float f[2], t[2];
    uint32_t col;
    memcpy(f, p + TLV_X, 8);
    memcpy(&col, p + TLV_DIFFUSE, 4);
    memcpy(t, p + TLV_TU, 8);
    return rs_vert{(double)f[0] + margin, (double)f[1], (double)t[0], (double)t[1], col};
}

}  // namespace

void raster_flush() {
    rs_queue& q = g_q;
    if (q.nitems > 0) {
        g_raster_flushes++;
        queue_draw(q);
    }
    queue_clear(q);
}

int raster_queue_rows(surf_rec* dst, raster_rows_fn fn, const void* op, size_t bytes, int32_t first, int32_t end,
                      int64_t area) {
    rs_queue& q = g_q;
    // Only into the render target, where queued triangles may be waiting.
    if (!dst || dst != dx_surf_peek(g_st.target) || bytes > RASTER_ROWS_OP_BYTES) return 0;
    if (first >= end) return 1;
    if (q.target != dst || q.nrows == Q_ROWS || q.nitems == Q_ITEMS) raster_flush();
    rs_rows& r = q.rows[q.nrows];
    r.fn = fn;
    r.first = first;
    r.end = end;
    memcpy(r.op, op, bytes);
    q.target = dst;
    q.item[q.nitems++] = ITEM_ROWS | (uint32_t)q.nrows++;
    queue_extent(q, first, end, area);
    return 1;
}

void raster_drop_queued() { queue_clear(g_q); }

void raster_set_threads(int threads, int32_t min_area, int32_t band_min_rows) {
    raster_flush();
    rpool_resize(threads);
    g_pool_min_area = min_area;
    g_band_min_rows = band_min_rows < 1 ? 1 : band_min_rows;
}

uint32_t raster_draw(uint32_t prim, uint32_t fvf, uint32_t verts, int32_t count) {
    // Looked up without finishing the queue: queuing more is what this call does.
    surf_rec* tg = dx_surf_peek(g_st.target);
    if (!tg) {
        if (g_reject_reports++ == 0)
            SDL_Log("d3d: DrawPrimitive ignorado (tipo %u, fvf 0x%x, %d vértices, alvo %s)", prim, fvf, count,
                    "ausente");
        return DX_E_FAIL;
    }
    const int locked = tg->locked || tg->dc;
    if (locked || fvf != D3DFVF_TLVERTEX || count < 3 || count > (int32_t)RASTER_MAX_VERTICES ||
        (prim != D3DPT_TRIANGLELIST && prim != D3DPT_TRIANGLESTRIP && prim != D3DPT_TRIANGLEFAN)) {
        if (g_reject_reports++ == 0)
            SDL_Log("d3d: DrawPrimitive ignorado (tipo %u, fvf 0x%x, %d vértices, alvo %s)", prim, fvf, count,
                    locked ? "travado" : "ok");
        return locked ? DX_E_FAIL : DX_S_OK;
    }
    const uint8_t* vb = gmem_range(verts, (uint64_t)(uint32_t)count * TLV_SIZE, "d3d: DrawPrimitive");
    uint8_t* px = gmem_range(tg->pixels, (uint64_t)tg->pitch * (uint64_t)(uint32_t)tg->h, "d3d: DrawPrimitive");
    if (!vb || !px) return DX_E_INVALIDARG;

    rs_draw dr{};
    rs_ctx& c = dr.c;
    c.px = px;
    c.pitch = tg->pitch;
    c.bypp = tg->bypp;
    c.w = tg->w;
    c.h = tg->h;
    c.t = tg;
    dr.fmt = (tg->bpp == 32 && tg->rmask == 0xFF0000u) ? FMT_32 : (tg->bpp == 16 && tg->rmask == 0xF800u) ? FMT_565
                                                                                                            : FMT_GEN;
    dr.spans = g_raster_per_pixel_only;
#if defined(__SSE2__) && !defined(QUORB_RASTER_SCALAR)
    dr.wide = (dr.spans == 0 || dr.spans == 3) && have_avx2();
#endif
    c.tw = c.th = 1;
    c.twu = c.thv = 0x10000u;
    c.alpha_op = g_st.alpha_op;
    surf_rec* tx = dx_surf_peek(g_st.texture);
    if (tx && tx == tg) {
        if (g_selftex_reports++ == 0) SDL_Log("d3d: textura igual ao alvo: desenhando sem textura");
        tx = nullptr;
    }
    if (tx && tx->num >= 1 && tx->num < (uint32_t)DD_SURFS) {
        const int want_key = (g_st.ck_enable || g_st.ck_blend) && tx->ck_on;
        const tc_entry* e = tc_refresh(tx, want_key);
        if (e) {
            dr.textured = 1;
            dr.bilinear = g_st.mag_filter > D3DTFG_POINT;
            c.tex = e->texels;
            c.tw = e->w;
            c.th = e->h;
            c.twu = (uint32_t)e->w << 16;
            c.thv = (uint32_t)e->h << 16;
            dr.pow2 = (e->w & (e->w - 1)) == 0 && (e->h & (e->h - 1)) == 0;
            while (dr.pow2 && (1 << c.tsh) < e->w) c.tsh++;
            c.discard = e->keyed && (g_st.ck_enable || !g_st.blend);
        }
    }
    if (!g_st.blend) dr.bl = BL_OFF;
    else if (g_st.src_blend == D3DBLEND_SRCALPHA && g_st.dst_blend == D3DBLEND_ONE) dr.bl = BL_ADD;
    else if (g_st.src_blend == D3DBLEND_SRCALPHA && g_st.dst_blend == D3DBLEND_INVSRCALPHA) dr.bl = BL_ALPHA;
    else {
        dr.bl = BL_GEN;
        c.fs = g_st.src_blend;
        c.fd = g_st.src_blend == D3DBLEND_BOTHSRCALPHA ? D3DBLEND_INVSRCALPHA
             : g_st.src_blend == D3DBLEND_BOTHINVSRCALPHA ? D3DBLEND_SRCALPHA
                                                          : g_st.dst_blend;
    }

    // Vertex x is given in visible coordinates: the wide margin makes it a row position.
    const double margin = tg->wide_margin;
    const uint32_t cull = g_st.cull;
    const int32_t ntri = prim == D3DPT_TRIANGLELIST ? count / 3 : count - 2;
    rs_queue& q = g_q;
    uint16_t di = 0xFFFF;    // the context's place in the queue, taken with the first triangle
    for (int32_t t = 0; t < ntri; t++) {
        int32_t i0, i1, i2;
        if (prim == D3DPT_TRIANGLELIST) { i0 = 3 * t; i1 = i0 + 1; i2 = i0 + 2; }
        else if (prim == D3DPT_TRIANGLESTRIP) { i0 = t; i1 = t + 1; i2 = t + 2; }
        else { i0 = 0; i1 = t + 1; i2 = t + 2; }
        const rs_vert a = read_vert(vb + (size_t)i0 * TLV_SIZE, margin);
        const rs_vert b = read_vert(vb + (size_t)i1 * TLV_SIZE, margin);
        const rs_vert d = read_vert(vb + (size_t)i2 * TLV_SIZE, margin);
        // A vertex that is not a number has no place on screen.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
            !std::isfinite(d.x) || !std::isfinite(d.y))
            continue;
        if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
            const double cr = (d.y - a.y) * (b.x - a.x) - (b.y - a.y) * (d.x - a.x);
            const bool s = (cr > 0) != (prim == D3DPT_TRIANGLESTRIP && (t & 1));
            if (cull == D3DCULL_CCW ? !s : s) continue;
        }
        // A full queue, or one drawing into another surface, is drawn first
        // (this call's context then comes again).
        if (q.n == Q_TRIS || q.nitems == Q_ITEMS || (di == 0xFFFF && (q.ndr == Q_DRAWS || q.target != tg))) {
            raster_flush();
            di = 0xFFFF;
        }
        rs_tri& tr = q.tri[q.n];
        if (!tri_bound(dr, a, b, d, tr)) continue;
        if (di == 0xFFFF) {
            q.dr[q.ndr] = dr;
            di = (uint16_t)q.ndr++;
        }
        tr.draw = di;
        q.made[q.n].store(0, std::memory_order_relaxed);
        q.target = tg;
        q.item[q.nitems++] = (uint32_t)q.n++;
        queue_extent(q, tr.first, tr.end, tr.area);
    }
    tg->changes++;
    return DX_S_OK;
}

void dev_DrawPrimitive(guest_cpu* cpu) {
    uint32_t st = raster_draw(ARG(1), ARG(2), ARG(3), ARGI(4));
    RET(6, st);
}
