// DirectDraw blits as the game uses them: surface-to-surface copies with an
// optional source colour key, stretching (16.16 stepping), left-right and
// up-down mirroring and pixel-format conversion; colour fills; destination
// inversion (the sprite loaders invert marked pictures in place); the
// widescreen shift of visible coordinates and clipping of the destination.
// Same-size, same-format, unmirrored copies run as row copies (memcpy, or a
// masked select loop with a key); everything else goes through the stepped
// mapping. A copy of a surface onto itself moves overlapping rows in a safe
// order and takes a host snapshot of the source rectangle only when the
// stepped mapping needs one. Copies from another surface onto the render
// target wait in the rasteriser's queue behind the triangles drawn before
// them and are done in its bands of rows.
// Left out: raster operations other than source copy and destination invert,
// destination colour keys, alpha blending, Z buffers, rotation.
#include "dx7/blit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include "dx7/raster.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>

enum : int { BLIT_MAX_COLS = 32768 };
enum : uint64_t { BLIT_SNAPSHOT_CAP = 256ull << 20 };

// Byte offsets of the source columns of one stepped row: one table a thread,
// as the rasteriser's workers do queued stepped copies in bands.
static thread_local uint32_t g_cols[BLIT_MAX_COLS];
static uint8_t* g_snap;                       // snapshot of a self-copy's source rectangle
static uint64_t g_snap_size;
static uint64_t g_snap_cap = BLIT_SNAPSHOT_CAP;

void blit_set_snapshot_cap(uint64_t bytes) { g_snap_cap = bytes ? bytes : BLIT_SNAPSHOT_CAP; }

static uint8_t* surf_bytes(const surf_rec* r, const char* who) {
    return gmem_range(r->pixels, (uint64_t)r->pitch * (uint64_t)(uint32_t)r->h, who);
}

static int busy(const surf_rec* r) { return r->locked || r->dc; }

static int same_format(const surf_rec* a, const surf_rec* b) {
    return a->bpp == b->bpp && a->rmask == b->rmask && a->gmask == b->gmask && a->bmask == b->bmask &&
           a->amask == b->amask;
}

static int rect_eq(const dd_rect& a, int64_t l, int64_t t, int64_t r, int64_t b) {
    return a.l == l && a.t == t && a.r == r && a.b == b;
}

static inline uint32_t rd_px(const uint8_t* p, uint32_t bypp) {
    if (bypp == 4) { uint32_t v; memcpy(&v, p, 4); return v; }
    if (bypp == 2) { uint16_t v; memcpy(&v, p, 2); return v; }
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

static inline void wr_px(uint8_t* p, uint32_t bypp, uint32_t v) {
    if (bypp == 4) { memcpy(p, &v, 4); return; }
    if (bypp == 2) { uint16_t s = (uint16_t)v; memcpy(p, &s, 2); return; }
    p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16);
}

// ---------------------------------------------------------------- row loops

// Keyed rows without overlap: compare-and-blend on 16-byte vectors (GCC/Clang
// vector extensions, lowered to whatever the target has), scalar tail.
typedef uint32_t v4u32 __attribute__((vector_size(16)));
typedef uint16_t v8u16 __attribute__((vector_size(16)));

static void key_row32(uint32_t* __restrict d, const uint32_t* __restrict s, int64_t n, uint32_t m, uint32_t k) {
    int64_t i = 0;
    const v4u32 vm = {m, m, m, m}, vk = {k, k, k, k};
    for (; i + 4 <= n; i += 4) {
        v4u32 v, o;
        memcpy(&v, s + i, sizeof v);
        memcpy(&o, d + i, sizeof o);
        v4u32 keyed = (v4u32)((v & vm) == vk);
        v4u32 r = (o & keyed) | (v & ~keyed);
        memcpy(d + i, &r, sizeof r);
    }
    for (; i < n; i++) {
        uint32_t v = s[i];
        if ((v & m) != k) d[i] = v;
    }
}

static void key_row16(uint16_t* __restrict d, const uint16_t* __restrict s, int64_t n, uint16_t m, uint16_t k) {
    int64_t i = 0;
    v8u16 vm, vk;
    for (int j = 0; j < 8; j++) { vm[j] = m; vk[j] = k; }
    for (; i + 8 <= n; i += 8) {
        v8u16 v, o;
        memcpy(&v, s + i, sizeof v);
        memcpy(&o, d + i, sizeof o);
        v8u16 keyed = (v8u16)((v & vm) == vk);
        v8u16 r = (o & keyed) | (v & ~keyed);
        memcpy(d + i, &r, sizeof r);
    }
    for (; i < n; i++) {
        uint16_t v = s[i];
        if ((uint16_t)(v & m) != k) d[i] = v;
    }
}

// Keyed row of any size, in the order an in-row overlap needs (backwards when
// the destination lies to the right of the source).
static void key_row_any(uint8_t* d, const uint8_t* s, int64_t n, uint32_t bypp, uint32_t m, uint32_t k, int backwards) {
    for (int64_t j = 0; j < n; j++) {
        int64_t i = backwards ? n - 1 - j : j;
        uint32_t v = rd_px(s + i * bypp, bypp);
        if ((v & m) != k) wr_px(d + i * bypp, bypp, v);
    }
}

static void key_row(uint8_t* d, const uint8_t* s, int64_t n, uint32_t bypp, uint32_t m, uint32_t k, int overlap) {
    if (overlap) {
        key_row_any(d, s, n, bypp, m, k, d > s);
    } else if (bypp == 4) {
        key_row32((uint32_t*)(void*)d, (const uint32_t*)(const void*)s, n, m, k);
    } else if (bypp == 2) {
        key_row16((uint16_t*)(void*)d, (const uint16_t*)(const void*)s, n, (uint16_t)m, (uint16_t)k);
    } else {
        key_row_any(d, s, n, bypp, m, k, 0);
    }
}

// One stepped row: source column byte offsets from g_cols, optional key,
// optional conversion. Inlined with constant sizes for the common formats.
static inline __attribute__((always_inline)) void stepped_row(uint8_t* d, const uint8_t* srow, int64_t n, uint32_t dbypp,
                                                               uint32_t sbypp, const surf_rec* dst, const surf_rec* src,
                                                               int key, uint32_t m, uint32_t k, int same) {
    for (int64_t i = 0; i < n; i++) {
        uint32_t v = rd_px(srow + g_cols[i], sbypp);
        if (key && (v & m) == k) continue;
        if (!same) v = dx_pack(dst, dx_unpack(src, v));
        wr_px(d + i * dbypp, dbypp, v);
    }
}

struct col_map { int64_t clip_l, full_l, full_r, sw; uint64_t step; int mirror; };

static int64_t map_col(int64_t i, const void* ctx) {
    const col_map* c = (const col_map*)ctx;
    int64_t x = c->clip_l + i;
    uint64_t o = (uint64_t)(c->mirror ? c->full_r - 1 - x : x - c->full_l);
    uint64_t q = (o * c->step) >> 16;
    return q >= (uint64_t)c->sw ? c->sw - 1 : (int64_t)q;
}

// A stepped copy (stretched, mirrored or converting): each destination row
// reads one source row, chosen by its own position, so any part of the rows
// can be done on its own, like a row copy.
struct step_copy {
    uint8_t* dp;            // the destination's first byte
    const uint8_t* sp;      // the source's (or its snapshot's)
    uint64_t dpitch, spitch;
    const surf_rec* dst;
    const surf_rec* src;
    col_map cm;
    int64_t sl, st, sh, cw, full_t, full_b;
    uint64_t step_y;
    uint32_t m, k;
    int key, mirror_ud, same;
};

static_assert(sizeof(step_copy) <= RASTER_ROWS_OP_BYTES, "a stepped copy waits in the rasteriser's queue");

static void step_rows(const void* arg, int32_t y0, int32_t y1) {
    const step_copy& c = *(const step_copy*)arg;
    const surf_rec* dst = c.dst;
    const surf_rec* src = c.src;
    const uint32_t dbypp = dst->bypp, sbypp = src->bypp;
    const int64_t cw = c.cw, sl = c.sl, st = c.st, sh = c.sh;
    const int key = c.key, same = c.same;
    const uint32_t m = c.m, k = c.k;
    const int64_t ntab = cw < (int64_t)BLIT_MAX_COLS ? cw : (int64_t)BLIT_MAX_COLS;
    for (int64_t i = 0; i < ntab; i++) g_cols[i] = (uint32_t)((uint64_t)(sl + map_col(i, &c.cm)) * sbypp);
    for (int64_t y = y0; y < y1; y++) {
        uint64_t p = (uint64_t)(c.mirror_ud ? c.full_b - 1 - y : y - c.full_t);
        uint64_t q = (p * c.step_y) >> 16;
        int64_t sy = st + (q >= (uint64_t)sh ? sh - 1 : (int64_t)q);
        const uint8_t* srow = c.sp + (uint64_t)sy * c.spitch;
        uint8_t* d = c.dp + (uint64_t)y * c.dpitch + (uint64_t)c.cm.clip_l * dbypp;
        if (cw > BLIT_MAX_COLS) {
            // Rows wider than the column table map their remaining columns per pixel.
            for (int64_t i = 0; i < cw; i++) {
                uint64_t off = i < BLIT_MAX_COLS ? g_cols[i] : (uint64_t)(sl + map_col(i, &c.cm)) * sbypp;
                uint32_t v = rd_px(srow + off, sbypp);
                if (key && (v & m) == k) continue;
                if (!same) v = dx_pack(dst, dx_unpack(src, v));
                wr_px(d + i * dbypp, dbypp, v);
            }
            continue;
        }
        if (same && dbypp == 4)
            stepped_row(d, srow, cw, 4, 4, dst, src, key, m, k, 1);
        else if (same && dbypp == 2)
            stepped_row(d, srow, cw, 2, 2, dst, src, key, m, k, 1);
        else
            stepped_row(d, srow, cw, dbypp, sbypp, dst, src, key, m, k, same);
    }
}

// ---------------------------------------------------------------- copier

// A same-size copy between two surfaces, row by row: every destination row
// depends on its own source row only, so any part of the rows can be done
// on its own (the rasteriser's queue does them in bands on its threads).
struct row_copy {
    uint8_t* d;             // first byte of the first row written
    const uint8_t* s;       // its source
    uint64_t dpitch, spitch, bytes;
    int64_t n;              // pixels a row
    int32_t y0;             // the first row written
    uint32_t bypp, m, k;    // key: pixels with (v & m) == k are left out
    int key;
};

static void copy_rows(const void* arg, int32_t y0, int32_t y1) {
    const row_copy& c = *(const row_copy*)arg;
    for (int32_t y = y0; y < y1; y++) {
        uint8_t* d = c.d + (uint64_t)(y - c.y0) * c.dpitch;
        const uint8_t* s = c.s + (uint64_t)(y - c.y0) * c.spitch;
        if (!c.key) memcpy(d, s, c.bytes);
        else key_row(d, s, c.n, c.bypp, c.m, c.k, 0);
    }
}

uint32_t blit(surf_rec* dst, const dd_rect* full, const dd_rect* clip, surf_rec* src, int64_t sl, int64_t st,
              int64_t sw, int64_t sh, int key, uint32_t key_value, int mirror_lr, int mirror_ud) {
    const int64_t W = full->r - full->l, H = full->b - full->t;
    const int64_t cw = clip->r - clip->l, ch = clip->b - clip->t;
    if (cw <= 0 || ch <= 0) return DX_S_OK;
    const int same = same_format(dst, src);
    const uint32_t dbypp = dst->bypp, sbypp = src->bypp;
    const uint32_t m = surf_colour_mask(src), k = key_value & m;
    uint8_t* dp = surf_bytes(dst, "dx7: blit");
    const uint8_t* sp = src == dst ? dp : surf_bytes(src, "dx7: blit");
    if (!dp || !sp) return DX_E_FAIL;
    uint64_t spitch = src->pitch;
    const uint64_t dpitch = dst->pitch;

    if (W == sw && H == sh && !mirror_lr && !mirror_ud && same && src != dst) {
        // Into the render target this waits in the rasteriser's queue, behind
        // the triangles drawn before it (the source is no surface queued
        // drawing writes); elsewhere it is done now, after the queue.
        const int64_t sx0 = sl + (clip->l - full->l), sy0 = st + (clip->t - full->t);
        row_copy c{dp + (uint64_t)clip->t * dpitch + (uint64_t)clip->l * dbypp,
                   sp + (uint64_t)sy0 * spitch + (uint64_t)sx0 * sbypp,
                   dpitch, spitch, (uint64_t)cw * dbypp, cw, (int32_t)clip->t, dbypp, m, k, key};
        if (!raster_queue_rows(dst, copy_rows, &c, sizeof c, (int32_t)clip->t, (int32_t)clip->b, cw * ch)) {
            raster_flush();
            copy_rows(&c, (int32_t)clip->t, (int32_t)clip->b);
        }
        dst->changes++;
        return DX_S_OK;
    }
    // A copy onto itself reads what queued drawing may still write.
    if (src == dst) raster_flush();

    if (W == sw && H == sh && !mirror_lr && !mirror_ud && same) {
        // Row copy onto the same surface: the rows go in the order the
        // overlap needs, bottom-up when the picture moves down.
        const int64_t sx0 = sl + (clip->l - full->l), sy0 = st + (clip->t - full->t);
        const uint64_t rowbytes = (uint64_t)cw * dbypp;
        const int self = src == dst;
        const int up = self && clip->t > sy0;
        for (int64_t j = 0; j < ch; j++) {
            int64_t i = up ? ch - 1 - j : j;
            uint8_t* d = dp + (uint64_t)(clip->t + i) * dpitch + (uint64_t)clip->l * dbypp;
            const uint8_t* s = sp + (uint64_t)(sy0 + i) * spitch + (uint64_t)sx0 * sbypp;
            if (!key) {
                if (self) memmove(d, s, rowbytes);
                else memcpy(d, s, rowbytes);
            } else {
                int overlap = self && d < s + rowbytes && s < d + rowbytes;
                key_row(d, s, cw, dbypp, m, k, overlap);
            }
        }
        dst->changes++;
        return DX_S_OK;
    }

    if (src == dst) {
        // The stepped mapping reads source pixels in no fixed order: when the
        // source rectangle meets the written one, read from a snapshot of it.
        const int meets = sl < clip->r && clip->l < sl + sw && st < clip->b && clip->t < st + sh;
        if (meets) {
            uint64_t row = (uint64_t)sw * sbypp, need = row * (uint64_t)sh;
            if (need > g_snap_cap) return DX_E_OUTOFMEMORY;
            if (need > g_snap_size) {
                uint8_t* n = (uint8_t*)realloc(g_snap, (size_t)need);
                if (!n) return DX_E_OUTOFMEMORY;
                g_snap = n;
                g_snap_size = need;
            }
            for (int64_t y = 0; y < sh; y++)
                memcpy(g_snap + (uint64_t)y * row, sp + (uint64_t)(st + y) * spitch + (uint64_t)sl * sbypp, row);
            sp = g_snap;
            spitch = row;
            sl = 0;
            st = 0;
        }
    }

    const uint64_t step_x = ((uint64_t)sw << 16) / (uint64_t)W, step_y = ((uint64_t)sh << 16) / (uint64_t)H;
    step_copy c{dp, sp, dpitch, spitch, dst, src, col_map{clip->l, full->l, full->r, sw, step_x, mirror_lr},
                sl, st, sh, cw, full->t, full->b, step_y, m, k, key, mirror_ud, same};
    // From another surface into the render target this too waits in the
    // queue; onto itself (perhaps from a snapshot) or elsewhere it is done now.
    if (src == dst || !raster_queue_rows(dst, step_rows, &c, sizeof c, (int32_t)clip->t, (int32_t)clip->b, cw * ch)) {
        raster_flush();
        step_rows(&c, (int32_t)clip->t, (int32_t)clip->b);
    }
    dst->changes++;
    return DX_S_OK;
}

// ---------------------------------------------------------------- fills

void surf_fill(surf_rec* r, const dd_rect* rc, uint32_t value) {
    uint8_t* p = surf_bytes(r, "dx7: fill");
    if (!p || rc->r <= rc->l || rc->b <= rc->t) return;
    const int64_t n = rc->r - rc->l;
    for (int64_t y = rc->t; y < rc->b; y++) {
        uint8_t* d = p + (uint64_t)y * r->pitch + (uint64_t)rc->l * r->bypp;
        if (r->bypp == 4) {
            uint32_t* d4 = (uint32_t*)(void*)d;
            for (int64_t i = 0; i < n; i++) d4[i] = value;
        } else if (r->bypp == 2) {
            uint16_t* d2 = (uint16_t*)(void*)d;
            for (int64_t i = 0; i < n; i++) d2[i] = (uint16_t)value;
        } else {
            for (int64_t i = 0; i < n; i++) wr_px(d + i * r->bypp, r->bypp, value);
        }
    }
    r->changes++;
}

static void surf_invert(surf_rec* r, const dd_rect* rc) {
    uint8_t* p = surf_bytes(r, "dx7: invert");
    if (!p) return;
    const uint32_t m = surf_colour_mask(r);
    const int64_t n = rc->r - rc->l;
    for (int64_t y = rc->t; y < rc->b; y++) {
        uint8_t* d = p + (uint64_t)y * r->pitch + (uint64_t)rc->l * r->bypp;
        if (r->bypp == 4) {
            uint32_t* d4 = (uint32_t*)(void*)d;
            for (int64_t i = 0; i < n; i++) d4[i] ^= m;
        } else {
            for (int64_t i = 0; i < n; i++) wr_px(d + i * r->bypp, r->bypp, rd_px(d + i * r->bypp, r->bypp) ^ m);
        }
    }
    r->changes++;
}

// ---------------------------------------------------------------- rectangles

// RECT at a guest address; 0 when missing or all zero (the whole surface).
static int read_rect(uint32_t a, dd_rect* out) {
    if (!a) return 0;
    out->l = gm_rdi32(a);
    out->t = gm_rdi32(a + 4);
    out->r = gm_rdi32(a + 8);
    out->b = gm_rdi32(a + 12);
    return out->l || out->t || out->r || out->b;
}

static int outside(const surf_rec* s, const dd_rect& r) { return r.l < 0 || r.t < 0 || r.r > s->w || r.b > s->h; }

static void clamp(const surf_rec* s, dd_rect* r) {
    if (r->l < 0) r->l = 0;
    if (r->t < 0) r->t = 0;
    if (r->r > s->w) r->r = s->w;
    if (r->b > s->h) r->b = s->h;
}

// Visible rectangle (or none) to row coordinates: the whole visible area of a
// wide surface stands for its whole rows, anything else moves by the margin.
static dd_rect fill_rect(const surf_rec* s, const dd_rect* given) {
    dd_rect r{0, 0, s->w, s->h};
    if (!given) return r;
    r = *given;
    if (s->wide_margin && rect_eq(r, 0, 0, s->vis_w, s->h)) return dd_rect{0, 0, s->w, s->h};
    r.l += s->wide_margin;
    r.r += s->wide_margin;
    return r;
}

uint32_t do_blt(surf_rec* dst, const dd_rect* dr, surf_rec* src, const dd_rect* sr, int key, uint32_t key_value,
                int mirror_lr, int mirror_ud) {
    dd_rect d = dr ? *dr : dd_rect{0, 0, dst->vis_w, dst->h};
    dd_rect s = sr ? *sr : dd_rect{0, 0, src->vis_w, src->h};
    if (dst->wide_margin && src->wide_margin == dst->wide_margin && rect_eq(d, 0, 0, dst->vis_w, dst->h) &&
        rect_eq(s, 0, 0, src->vis_w, src->h)) {
        d = dd_rect{0, 0, dst->w, dst->h};
        s = dd_rect{0, 0, src->w, src->h};
    } else {
        d.l += dst->wide_margin; d.r += dst->wide_margin;
        s.l += src->wide_margin; s.r += src->wide_margin;
    }
    if (outside(src, s) || s.l >= s.r || s.t >= s.b) return DDERR_INVALIDRECT;
    if (d.l >= d.r || d.t >= d.b) return DDERR_INVALIDRECT;
    dd_rect c = d;
    if (outside(dst, d)) {
        // A wide surface is always clipped: its margins take what leaves the view.
        if (!dst->wide_margin && !dst->clipper) return DDERR_INVALIDRECT;
        clamp(dst, &c);
        if (c.l >= c.r || c.t >= c.b) return DX_S_OK;
    }
    if (busy(dst) || busy(src)) return DDERR_SURFACEBUSY;
    return blit(dst, &d, &c, src, s.l, s.t, s.r - s.l, s.b - s.t, key, key_value, mirror_lr, mirror_ud);
}

// Destination inversion over a visible rectangle (or the whole surface),
// clipped like a blit destination.
static uint32_t dst_invert(surf_rec* dst, const dd_rect* dr) {
    dd_rect d = dr ? *dr : dd_rect{0, 0, dst->vis_w, dst->h};
    if (dst->wide_margin && rect_eq(d, 0, 0, dst->vis_w, dst->h)) {
        d = dd_rect{0, 0, dst->w, dst->h};
    } else {
        d.l += dst->wide_margin;
        d.r += dst->wide_margin;
    }
    if (d.l >= d.r || d.t >= d.b) return DDERR_INVALIDRECT;
    if (outside(dst, d)) {
        if (!dst->wide_margin && !dst->clipper) return DDERR_INVALIDRECT;
        clamp(dst, &d);
        if (d.l >= d.r || d.t >= d.b) return DX_S_OK;
    }
    if (busy(dst)) return DDERR_SURFACEBUSY;
    surf_invert(dst, &d);
    return DX_S_OK;
}

// ---------------------------------------------------------------- methods

// Common ending: eax S_OK, the status as the value, then the presentation
// (which may leave the game on a quit request, so it comes last).
static void finish(guest_cpu* cpu, int words, surf_rec* dst, uint32_t result, uint32_t status) {
    dx_put(result, status);
    RET(words, DX_S_OK);
    if (status == DX_S_OK && dst == g_primary) present(dst);
}

// Blt and BltFast look their surfaces up leaving the rasteriser's queue as it
// is: the copy itself waits behind it or draws it first (blit).
void surf_Blt(guest_cpu* cpu) {
    uint32_t obj = ARG(0), drect = ARG(1), srcobj = ARG(2), srect = ARG(3), flags = ARG(4), result = ARG(5);
    surf_rec* dst = dx_surf_peek(obj);
    if (!dst) { dx_bad_surface(cpu, obj); RET(6, DX_E_INVALIDARG); return; }
    surf_rec* src = dx_surf_peek(srcobj);
    if (!src) { dx_bad_surface(cpu, srcobj); RET(6, DX_E_INVALIDARG); return; }
    dd_rect dr, sr;
    int hd = read_rect(drect, &dr), hs = read_rect(srect, &sr);
    uint32_t st;
    if ((flags & DDBLT_KEYSRC) && !src->ck_on) st = DDERR_NOCOLORKEY;
    else st = do_blt(dst, hd ? &dr : nullptr, src, hs ? &sr : nullptr, (flags & DDBLT_KEYSRC) != 0, src->ck, 0, 0);
    finish(cpu, 6, dst, result, st);
}

void surf_BltFast(guest_cpu* cpu) {
    uint32_t obj = ARG(0), srcobj = ARG(3), srect = ARG(4), flags = ARG(5), result = ARG(6);
    int64_t x = ARGI(1), y = ARGI(2);
    surf_rec* dst = dx_surf_peek(obj);
    if (!dst) { dx_bad_surface(cpu, obj); RET(7, DX_E_INVALIDARG); return; }
    surf_rec* src = dx_surf_peek(srcobj);
    if (!src) { dx_bad_surface(cpu, srcobj); RET(7, DX_E_INVALIDARG); return; }
    // The default source is the visible area, as for Blt, so a wide source
    // copies what the game sees instead of failing on the margin shift.
    // An all-zero RECT keeps that default; one with only a bottom stays empty.
    dd_rect sr{0, 0, src->vis_w, src->h}, given;
    if (read_rect(srect, &given)) sr = given;
    uint32_t st;
    if (dst->clipper) st = DDERR_BLTFASTCANTCLIP;
    else if ((flags & DDBLTFAST_SRCCOLORKEY) && !src->ck_on) st = DDERR_NOCOLORKEY;
    else {
        dd_rect dr{x, y, x + (sr.r - sr.l), y + (sr.b - sr.t)};
        st = do_blt(dst, &dr, src, &sr, (flags & DDBLTFAST_SRCCOLORKEY) != 0, src->ck, 0, 0);
    }
    finish(cpu, 7, dst, result, st);
}

void surf_BltColorFill(guest_cpu* cpu) {
    uint32_t obj = ARG(0), rect = ARG(1), value = ARG(2), result = ARG(3);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(4, DX_E_INVALIDARG); return; }
    dd_rect given;
    dd_rect rc = fill_rect(r, read_rect(rect, &given) ? &given : nullptr);
    uint32_t st = DX_S_OK;
    if (outside(r, rc) || rc.l >= rc.r || rc.t >= rc.b) {
        if (!r->clipper) st = DDERR_INVALIDRECT;
        else clamp(r, &rc);
    }
    int filled = 0;
    if (st == DX_S_OK && busy(r)) st = DDERR_SURFACEBUSY;
    if (st == DX_S_OK && rc.l < rc.r && rc.t < rc.b) {
        surf_fill(r, &rc, value);
        filled = 1;
    }
    dx_put(result, st);
    RET(4, DX_S_OK);
    if (filled && r == g_primary) present(r);
}

void surf_BltFx(guest_cpu* cpu) {
    uint32_t obj = ARG(0), drect = ARG(1), srcobj = ARG(2), srect = ARG(3), flags = ARG(4), fx = ARG(5),
             result = ARG(6);
    surf_rec* dst = dx_surf(obj);
    if (!dst) { dx_bad_surface(cpu, obj); RET(7, DX_E_INVALIDARG); return; }
    // A missing DDBLTFX reads as one without effects, operation or colours.
    const uint32_t fx_flags = fx ? gm_rd32(fx + DDBLTFX_FLAGS) : 0, rop = fx ? gm_rd32(fx + DDBLTFX_ROP) : 0;
    const uint32_t fill = fx ? gm_rd32(fx + DDBLTFX_FILLCOLOR) : 0, ck_override = fx ? gm_rd32(fx + DDBLTFX_CKSRC_LO) : 0;
    dd_rect dr, sr;
    int hd = read_rect(drect, &dr), hs = read_rect(srect, &sr);
    uint32_t st;
    if (flags & DDBLT_COLORFILL) {
        dd_rect rc = fill_rect(dst, hd ? &dr : nullptr);
        if (outside(dst, rc) || rc.l >= rc.r || rc.t >= rc.b) {
            st = DDERR_INVALIDRECT;
        } else {
            surf_fill(dst, &rc, fill);
            st = DX_S_OK;
        }
    } else if ((flags & DDBLT_ROP) && rop == ROP_DSTINVERT) {
        st = dst_invert(dst, hd ? &dr : nullptr);
    } else {
        surf_rec* src = dx_surf(srcobj);
        if (!src) {
            SDL_Log("dx7: BltFx sem origem (flags 0x%x, de 0x%08x)", flags, hf_retaddr(cpu));
            if ((flags & DDBLT_DDFX) && (fx_flags & ~(DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN)))
                SDL_Log("dx7: BltFx com efeito 0x%x não tratado", fx_flags);
            dx_put(result, DX_E_INVALIDARG);
            RET(7, DX_S_OK);
            return;
        }
        int mlr = 0, mud = 0;
        if (flags & DDBLT_DDFX) {
            mlr = (fx_flags & DDBLTFX_MIRRORLEFTRIGHT) != 0;
            mud = (fx_flags & DDBLTFX_MIRRORUPDOWN) != 0;
        }
        const uint32_t kv = (flags & DDBLT_KEYSRCOVERRIDE) ? ck_override : src->ck;
        if ((flags & DDBLT_ROP) && rop != ROP_SRCCOPY) st = DX_E_NOTIMPL;
        else if ((flags & DDBLT_KEYSRC) && !(flags & DDBLT_KEYSRCOVERRIDE) && !src->ck_on) st = DDERR_NOCOLORKEY;
        else st = do_blt(dst, hd ? &dr : nullptr, src, hs ? &sr : nullptr,
                         (flags & (DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE)) != 0, kv, mlr, mud);
    }
    if ((flags & DDBLT_DDFX) && (fx_flags & ~(DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN)))
        SDL_Log("dx7: BltFx com efeito 0x%x não tratado", fx_flags);
    finish(cpu, 7, dst, result, st);
}
