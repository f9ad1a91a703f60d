// The particle mosaic of a picture: the picture is loaded twice (the picture
// and a work copy), then every few frames it is shrunk into a square of
// MosaicFactor cells a side on the work copy, the square is read and every
// bright cell spawns a square particle; the square grows by a fixed factor
// each step until it reaches the picture's width, whose particles wait and
// then fly apart, and the surfaces are released.
#include "game/screens/screens_internal.h"
#include <SDL.h>
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace scr;

namespace {
enum : int32_t {
    DONE = 255, BURST_SPEED_DIV = 64, COLOR_DEPTH_16 = 16,
    BRIGHT_16 = 16, BRIGHT_32 = 128, MASK_16 = 31,
    BYTES_16 = 2, BYTES_32 = 4,
    BUILD_LIFE = 20, BUILD_KIND = 2, BURST_KIND = 1,
};
const uint32_t WHERE = 0x00549F20u;

// Set when a step found a surface missing; a load clears it, so each
// armed effect reports its refused steps once.
bool g_refusal_logged = false;

// Frame cells of a step.
enum : uint32_t {
    S_DESC = 0,                    // DDSURFACEDESC2 of the work copy
    S_ARRAY = S_DESC + DESC_BYTES, // the locked bytes' array variable
    S_RESULT = S_ARRAY + 4,        // Blt's result
    S_VX = S_RESULT + 4, S_VY = S_VX + 4,                 // Singles
    S_RED = S_VY + 4, S_GREEN = S_RED + 4, S_BLUE = S_GREEN + 4,
    S_WAIT = S_BLUE + 4, S_LIFE = S_WAIT + 4, S_KIND = S_LIFE + 4,  // Longs
    S_LAST = S_KIND + 4,           // Single
    S_MISSING = S_LAST + 4,        // Variant for Rnd
    S_BYTES = S_MISSING + 16,
};
}  // namespace

void g_00549B10(guest_cpu* cpu) {
    enum : uint32_t { L_DESC = 0, L_SURF = DESC_BYTES, L_BYTES = L_SURF + 4 };
    gk_frame f(cpu, L_BYTES);
    const uint32_t me = f.arg(0), file = gm_rd32(f.arg(1));
    // 1.
    if (bstr_len(file) > 0) {
        gm_wr32(f.at(L_DESC + DESC_FLAGS), DDSD_CAPS_HEIGHT_WIDTH);
        gm_wr32(f.at(L_DESC + DESC_CAPS), DDSCAPS_OFFSCREEN_SYSTEM);
        gk_import(cpu, "__vbaOnError", {(uint32_t)-1});
        // The second creation gets the description the first filled in.
        for (uint32_t cell : {me + me::PictureSurface, me + me::MosaicSurface}) {
            gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_CREATESURFACEFROMFILE, {file, f.at(L_DESC), f.at(L_SURF)},
                      GK_IFACE_DIRECTDRAW7);
            gk_obj_set_addref(cpu, cell, gm_rd32(f.at(L_SURF)));
            gk_obj_free(cpu, f.at(L_SURF));
        }
        if (gk_err_number(cpu) != 0) {
            gk_err_clear(cpu);
            if (gk_log_on()) {
                int32_t keep = gk_add32((int32_t)bstr_len(file), -(int32_t)bstr_len(gm_rd32(gd::AppFolder)));
                uint32_t name = gk_right(file, (uint32_t)keep);
                gk_log_cat(cpu, gk_lit_bstr(LIT_MOSAIC_LOG), name);
                bstr_free(name);
            }
        }
        const uint32_t rect = me + me::PictureRect;
        gm_wr32(rect + rec::RectRecord::Left, 0);
        gm_wr32(rect + rec::RectRecord::Top, 0);
        gm_wr32(rect + rec::RectRecord::Right, gm_rd32(f.at(L_DESC + DESC_WIDTH)));
        gm_wr32(rect + rec::RectRecord::Bottom, gm_rd32(f.at(L_DESC + DESC_HEIGHT)));
    }
    // 2.
    gm_wrf(me + me::MosaicFactor, 1.0f);
    gm_wrf(me + me::MosaicDone, 0.0f);
    gm_wr16(me + me::PictureLoaded, GK_TRUE);
    g_refusal_logged = false;
    f.ret(2, 0);
}

void g_00549F20(guest_cpu* cpu) {
    gk_frame f(cpu, S_BYTES);
    const uint32_t me = f.arg(0);
    const float mosaic_x = gm_rdf(f.arg(1)), mosaic_y = gm_rdf(f.arg(2)), scale = gm_rdf(f.arg(3));
    const int32_t period = gm_rdi32(f.arg(4));
    const uint32_t burst_life = f.arg(5);
    const uint32_t cell_size = gk_form1_statics(me) + st::MosaicCellSize;
    const float floor = gk_lit_r4(LIT_FLOOR);
    // 1.
    if (gk_imod(cpu, gm_rdi32(me + me::StageClock), period, WHERE) != 0 || !gk_eq(gm_rdf(me + me::MosaicDone), floor)) {
        f.ret(6, 0);
        return;
    }
    // A step needs both surfaces; after a failed load they are Nothing.
    const uint32_t picture = gm_rd32(me + me::PictureSurface), work = gm_rd32(me + me::MosaicSurface);
    if (!picture || !work) {
        if (!g_refusal_logged)
            SDL_Log("jogo: g_00549F20: superfície do mosaico ausente (carga falhada?): passo recusado");
        g_refusal_logged = true;
        f.ret(6, 0);
        return;
    }
    // 2.
    const int32_t width = gm_rdi32(me + me::PictureRect + rec::RectRecord::Right);
    gm_wrf(me + me::MosaicFactor, gk_r4((double)gm_rdf(me + me::MosaicFactor) * gk_lit_r8(LIT_MOSAIC_GROWTH)));
    if (gk_gt(gm_rdf(me + me::MosaicFactor), (double)width)) {
        gm_wrf(me + me::MosaicFactor, (float)width);
        gm_wrf(me + me::MosaicDone, (float)DONE);
    }
    const double factor = gm_rdf(me + me::MosaicFactor);
    // 3.
    gm_wrf(cell_size, gk_r4((double)width / factor * (double)scale));
    // 4.
    const uint32_t src = me + me::SrcRect;
    const int32_t side = gk_fpi4(cpu, factor);
    gm_wr32(src + rec::RectRecord::Left, 0);
    gm_wr32(src + rec::RectRecord::Top, 0);
    gm_wr32(src + rec::RectRecord::Right, (uint32_t)side);
    gm_wr32(src + rec::RectRecord::Bottom, (uint32_t)side);
    // 5.
    gk_method(cpu, work, GK_DDSURFACE7_BLT, {src, picture, me + me::PictureRect, GK_DDBLT_WAIT, f.at(S_RESULT)},
              GK_IFACE_DDSURFACE7);
    // 6.
    gk_method(cpu, work, SURF_GETSURFACEDESC, {f.at(S_DESC)}, GK_IFACE_DDSURFACE7);
    gk_method(cpu, work, SURF_LOCK, {src, f.at(S_DESC), DDLOCK_WAIT_NOSYSLOCK, 0}, GK_IFACE_DDSURFACE7);
    gk_method(cpu, work, SURF_GETLOCKEDARRAY, {f.at(S_ARRAY)}, GK_IFACE_DDSURFACE7);
    // 7.
    const double c1 = gk_lit_r4(LIT_MOSAIC_ONE), c2 = gk_lit_r4(LIT_MOSAIC_SHIFT);
    const bool depth16 = gm_rdi32(gd::ColorDepth) == COLOR_DEPTH_16;
    var_set_error(f.at(S_MISSING), VAR_MISSING);
    const int32_t rows = gk_fpi4(cpu, factor - c1);
    for (int32_t y = 0; y <= rows; y++) {
        const int32_t cols = gk_fpi4(cpu, gm_rdf(me + me::MosaicFactor) - c1);
        for (int32_t x = 0; x <= cols; x++) {
            // 7.1. The first byte of the pixel (a missing array reads dark).
            uint32_t sa = gm_rd32(f.at(S_ARRAY));
            uint32_t at = sa ? gk_elem2(sa, x * (depth16 ? BYTES_16 : BYTES_32), y) : 0;
            int32_t byte = at ? gm_rd8(at) : 0;
            if (depth16) byte &= MASK_16;
            gm_wr32(me + me::LoopJ, (uint32_t)byte);
            // 7.2.
            if (byte < (depth16 ? BRIGHT_16 : BRIGHT_32)) continue;
            const double cell = gm_rdf(cell_size);
            gm_wrf(f.at(S_RED), 1.0f);
            gm_wrf(f.at(S_GREEN), 1.0f);
            gm_wrf(f.at(S_BLUE), 1.0f);
            gm_wr32(f.at(S_WAIT), 0);
            float px, py;
            int32_t size;
            if (gk_eq(gm_rdf(me + me::MosaicDone), floor)) {
                // 7.3. A building step: small particles drifting up and left.
                px = gk_r4(mosaic_x + x * cell);
                py = gk_r4(mosaic_y + y * cell);
                gm_wrf(f.at(S_VX), -0.3f);
                gm_wrf(f.at(S_VY), -0.3f);
                size = gk_fpi4(cpu, cell);
                gm_wr32(f.at(S_LIFE), BUILD_LIFE);
                gm_wr32(f.at(S_KIND), BUILD_KIND);
                gm_wrf(f.at(S_LAST), gk_r4(cell / (c1 + scale)));
            } else {
                // 7.4. The last step: the picture at full resolution, waiting, then bursting.
                double r1 = gk_import_fp(cpu, "#593", {f.at(S_MISSING)});
                double r2 = gk_import_fp(cpu, "#593", {f.at(S_MISSING)});
                const int32_t done = gk_fpi4(cpu, gm_rdf(me + me::MosaicDone));
                const int32_t speed = gk_idiv(cpu, done, BURST_SPEED_DIV, WHERE);
                px = gk_r4((mosaic_x - c2) + x * cell);
                py = gk_r4((mosaic_y - c2) + y * cell);
                gm_wrf(f.at(S_VX), gk_r4(r1 * speed));
                gm_wrf(f.at(S_VY), gk_r4(r2 * speed));
                size = depth16 ? gk_fpi4(cpu, scale + cell) : gk_fpi4(cpu, c1 + scale + cell);
                gm_wr32(f.at(S_WAIT), (uint32_t)done);
                gm_wr32(f.at(S_LIFE), gm_rd32(burst_life));
                gm_wr32(f.at(S_KIND), BURST_KIND);
                gm_wrf(f.at(S_LAST),
                       (float)gk_idiv(cpu, gk_fpi4(cpu, cell), gk_fpi4(cpu, c1 + scale), WHERE));
            }
            gk_form1(cpu, me, f1::g_004EA7E0,
                     {gk_r4_arg(px), gk_r4_arg(py), f.at(S_VX), f.at(S_VY), f.at(S_RED), f.at(S_GREEN), f.at(S_BLUE),
                      (uint32_t)size, f.at(S_WAIT), f.at(S_LIFE), f.at(S_KIND), f.at(S_LAST)});
        }
    }
    // 8.
    gk_method(cpu, work, SURF_UNLOCK, {src}, GK_IFACE_DDSURFACE7);
    // 9.
    if (gk_eq(gm_rdf(me + me::MosaicDone), (float)DONE)) gk_form1(cpu, me, f1::g_0054A8D0, {});
    // 10.
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(S_ARRAY)});
    f.ret(6, 0);
}

void g_0054A8D0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    for (uint32_t cell : {me + me::PictureSurface, me + me::MosaicSurface})
        gk_obj_set_addref(cpu, cell, gk_import(cpu, "__vbaCastObj", {0, GK_IFACE_DDSURFACE7}));
    gm_wr16(me + me::PictureLoaded, GK_FALSE);
    RET(1, 0);
}
