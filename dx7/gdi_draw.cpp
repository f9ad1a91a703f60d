// GDI lines, shapes and BitBlt. Emulates MoveToEx/LineTo (all-octant
// Bresenham without the end point, pen points as squares), Ellipse (filled
// with the default white brush, outlined with the pen), Arc (counter-
// clockwise from the start radial to the end radial), and BitBlt with the two
// raster operations the game uses: SRCCOPY between DCs and DSTINVERT (the
// sprite loaders invert marked pictures in place with it). Every other raster
// operation, and a call with an invalid DC, is logged and answered with 0,
// so a caller never takes an unperformed copy for a done one. Also the
// window Declares that mean nothing here (fixed answers). Left out: brushes,
// pen styles other than solid and null, every other raster operation.
#include "dx7/gdi_draw.h"
#include "dx7/ddraw.h"
#include "dx7/gdi.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include <SDL2/SDL_log.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

static int g_bitblt_logged;

void gdi_draw_reset_for_tests() { g_bitblt_logged = 0; }

void dc_dot(gdi_px* p, const gdi_dc* dc, int32_t x, int32_t y) {
    int32_t w = dc->pen_w;
    if (w > 1) {
        // Corners clamped to just outside the DC so they fit 32 bits; the fill clips the rest.
        int64_t l = (int64_t)x - w / 2, t = (int64_t)y - w / 2;
        auto fit = [](int64_t v, int64_t hi) { return (int32_t)std::min<int64_t>(std::max<int64_t>(v, -1), hi); };
        gdi_px_fill(p, fit(l, p->w), fit(t, p->h), fit(l + w, p->w), fit(t + w, p->h), dc->pen_argb);
    } else {
        gdi_px_put(p, x, y, dc->pen_argb);
    }
}

void g_MoveToEx(guest_cpu* cpu) {
    gdi_dc* dc = gdi_dc_get(ARG(0));
    uint32_t old = ARG(3);
    if (!dc) { RET(4, 0); return; }
    if (old) {
        gm_wr32(old, (uint32_t)dc->x);
        gm_wr32(old + 4, (uint32_t)dc->y);
    }
    dc->x = ARGI(1);
    dc->y = ARGI(2);
    RET(4, 1);
}

void g_LineTo(guest_cpu* cpu) {
    gdi_dc* dc = gdi_dc_get(ARG(0));
    int32_t x1 = ARGI(1), y1 = ARGI(2);
    if (!dc) { RET(3, 0); return; }
    int64_t x = dc->x, y = dc->y;
    int64_t dx = std::llabs(x1 - x), dy = std::llabs(y1 - y);
    gdi_px p;
    if (dc->pen_style != (int32_t)PS_NULL && dx + dy <= GDI_LINE_MAX && dx + dy > 0 && gdi_px_begin(dc, &p) == 0) {
        int64_t sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1, e = dx - dy;
        while (x != x1 || y != y1) {
            dc_dot(&p, dc, (int32_t)x, (int32_t)y);
            int64_t e2 = 2 * e;
            if (e2 >= -dy) { e -= dy; x += sx; }
            if (e2 <= dx) { e += dx; y += sy; }
        }
        gdi_px_end(&p);
    }
    dc->x = x1;
    dc->y = y1;
    RET(3, 1);
}

// Size checks, centre and radii shared by Ellipse and Arc; 0 when nothing is drawn.
static int shape(int32_t l, int32_t t, int32_t r, int32_t b, double* cx, double* cy, double* rx, double* ry) {
    if (!(l < r) || (int64_t)r - l > GDI_SHAPE_MAX || !(t < b) || (int64_t)b - t > GDI_SHAPE_MAX) return 0;
    *cx = (double)((int64_t)l + r - 1) / 2;
    *cy = (double)((int64_t)t + b - 1) / 2;
    *rx = (double)((int64_t)r - l - 1) / 2;
    *ry = (double)((int64_t)b - t - 1) / 2;
    return 1;
}

static int64_t outline_points(int64_t m) { return m >= (int64_t)GDI_ARC_POINTS_MAX - 9 ? (int64_t)GDI_ARC_POINTS_MAX : m + 9; }

static void outline(gdi_px* p, const gdi_dc* dc, double cx, double cy, double rx, double ry, double a1, double sweep,
                    int64_t n) {
    for (int64_t k = 0; k < n; k++) {
        double a = a1 + sweep * (double)k / (double)(n - 1);
        dc_dot(p, dc, (int32_t)floor(cx + rx * cos(a) + 0.5), (int32_t)floor(cy - ry * sin(a) + 0.5));
    }
}

void g_Ellipse(guest_cpu* cpu) {
    gdi_dc* dc = gdi_dc_get(ARG(0));
    int32_t l = ARGI(1), t = ARGI(2), r = ARGI(3), b = ARGI(4);
    if (!dc) { RET(5, 0); return; }
    double cx, cy, rx, ry;
    gdi_px p;
    if (shape(l, t, r, b, &cx, &cy, &rx, &ry) && gdi_px_begin(dc, &p) == 0) {
        int32_t y0 = std::max(t, 0), y1 = std::min(b, p.h);
        for (int32_t y = y0; y < y1; y++) {
            double g = ry != 0 ? (y - cy) / ry : 0;
            if (fabs(g) > 1) continue;
            double s = sqrt(1 - g * g);
            double from = ceil(cx - s * rx), to = floor(cx + s * rx);
            if (to < from) continue;
            from = std::min(std::max(from, -1.0), (double)p.w);
            to = std::min(std::max(to + 1, -1.0), (double)p.w);
            gdi_px_fill(&p, (int32_t)from, y, (int32_t)to, y + 1, 0xFFFFFFFFu);
        }
        if (dc->pen_style != (int32_t)PS_NULL) {
            const double two_pi = 2 * M_PI;
            int64_t m = (int64_t)(std::max(rx, ry) * two_pi * 2);
            outline(&p, dc, cx, cy, rx, ry, 0, two_pi, outline_points(m));
        }
        gdi_px_end(&p);
    }
    RET(5, 1);
}

void g_Arc(guest_cpu* cpu) {
    gdi_dc* dc = gdi_dc_get(ARG(0));
    int32_t l = ARGI(1), t = ARGI(2), r = ARGI(3), b = ARGI(4);
    int32_t xs = ARGI(5), ys = ARGI(6), xe = ARGI(7), ye = ARGI(8);
    if (!dc) { RET(9, 0); return; }
    double cx, cy, rx, ry;
    gdi_px p;
    if (dc->pen_style != (int32_t)PS_NULL && shape(l, t, r, b, &cx, &cy, &rx, &ry) && gdi_px_begin(dc, &p) == 0) {
        double a1 = atan2(-(ys - cy), xs - cx), a2 = atan2(-(ye - cy), xe - cx);
        double sweep = a2 - a1;
        if (a1 >= a2) sweep += 2 * M_PI;
        int64_t m = (int64_t)(std::max(rx, ry) * sweep * 2);
        outline(&p, dc, cx, cy, rx, ry, a1, sweep, outline_points(m));
        gdi_px_end(&p);
    }
    RET(9, 1);
}

// ---------------------------------------------------------------- BitBlt

static int same_target(const gdi_dc* a, const gdi_dc* b) {
    if (a->kind != b->kind) return 0;
    return a->kind == GDI_DC_IMAGE ? a->img == b->img : a->surf == b->surf;
}

static void copy_rect(gdi_dc* dd, int64_t dx, int64_t dy, int64_t w, int64_t h, gdi_dc* sd, int64_t sx, int64_t sy) {
    gdi_px d, s;
    if (gdi_px_begin(dd, &d) != 0 || gdi_px_begin(sd, &s) != 0) return;
    // Clip: a negative start on either side moves the other side's start forward.
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min(w, std::min<int64_t>(d.w - dx, s.w - sx));
    h = std::min(h, std::min<int64_t>(d.h - dy, s.h - sy));
    if (w <= 0 || h <= 0) return;
    int up = same_target(dd, sd) && sy < dy;  // rows bottom to top so a downward self-copy reads old rows
    int raw = !d.img && !s.img && d.view->bpp == s.view->bpp && d.view->rmask == s.view->rmask &&
              d.view->gmask == s.view->gmask;
    std::vector<uint32_t> row;
    if (!raw) row.resize((size_t)w);
    for (int64_t i = 0; i < h; i++) {
        int64_t r = up ? h - 1 - i : i;
        if (raw) {
            memmove(d.base + (size_t)(dy + r) * d.pitch + (size_t)dx * d.bypp,
                    s.base + (size_t)(sy + r) * s.pitch + (size_t)sx * s.bypp, (size_t)w * d.bypp);
            d.wrote = 1;
            continue;
        }
        // Through a row buffer, so an overlapping copy inside one image reads old pixels.
        for (int64_t k = 0; k < w; k++) row[(size_t)k] = gdi_px_get(&s, (int32_t)(sx + k), (int32_t)(sy + r)) | 0xFF000000u;
        for (int64_t k = 0; k < w; k++) gdi_px_put(&d, (int32_t)(dx + k), (int32_t)(dy + r), row[(size_t)k]);
    }
    gdi_px_end(&d);
}

static void invert_rect(gdi_dc* dd, int64_t x, int64_t y, int64_t w, int64_t h) {
    gdi_px d;
    if (gdi_px_begin(dd, &d) != 0) return;
    int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
    int64_t r = std::min<int64_t>(x + w, d.w), b = std::min<int64_t>(y + h, d.h);
    uint32_t mask = d.img ? 0x00FFFFFFu : surf_colour_mask(d.view);
    for (int64_t yy = t; yy < b; yy++)
        for (int64_t xx = l; xx < r; xx++)
            gdi_px_put_raw(&d, (int32_t)xx, (int32_t)yy, gdi_px_raw(&d, (int32_t)xx, (int32_t)yy) ^ mask);
    gdi_px_end(&d);
}

void g_BitBlt(guest_cpu* cpu) {
    uint32_t dh = ARG(0), sh = ARG(5), rop = ARG(8);
    int32_t x = ARGI(1), y = ARGI(2), w = ARGI(3), h = ARGI(4), sx = ARGI(6), sy = ARGI(7);
    gdi_dc* dd = gdi_dc_get(dh);
    gdi_dc* sd = gdi_dc_get(sh);
    if (rop == SRCCOPY && dd && sd) {
        copy_rect(dd, x, y, w, h, sd, sx, sy);
        RET(9, 1);
        return;
    }
    if (rop == DSTINVERT && dd) {  // the source is not read
        invert_rect(dd, x, y, w, h);
        RET(9, 1);
        return;
    }
    if (g_bitblt_logged < (int)GDI_BITBLT_LOG_MAX) {
        g_bitblt_logged++;
        SDL_Log("gdi: BitBlt(dest 0x%x, %d,%d %dx%d, orig 0x%x, %d,%d, rop 0x%x) não tratado (de 0x%08x)", dh, x, y, w, h,
                sh, sx, sy, rop, hf_retaddr(cpu));
    }
    RET(9, 0);
}

// ---------------------------------------------------------------- window Declares

void u_GetWindowRect(guest_cpu* cpu) {
    uint32_t rect = ARG(1);
    if (rect) {
        gm_wr32(rect, 0);
        gm_wr32(rect + 4, 0);
        gm_wr32(rect + 8, (uint32_t)g_dd_w);
        gm_wr32(rect + 12, (uint32_t)g_dd_h);
    }
    RET(2, 1);
}

void u_SetWindowRgn(guest_cpu* cpu) { RET(3, 1); }
void u_PaintDesktop(guest_cpu* cpu) { RET(1, 1); }
void u_UpdateLayeredWindow(guest_cpu* cpu) { RET(9, 1); }
void sh_ShellAboutA(guest_cpu* cpu) { RET(4, 1); }
