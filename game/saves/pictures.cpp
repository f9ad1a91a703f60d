// Screenshots and thumbnails: the frame in the back buffer turned into
// picture files through the form's picture box and SavePicture. The
// screenshot is a 640 x 480 picture of the frame (or of a zoomed region
// around ship 0) under the first free four-digit name of the screenshot
// folder; the controller sets the automatic interval and the zoom with F5 to
// F10; the thumbnail puts a 200 x 150 copy of the frame into the next cell
// of the 4 x 4 mosaic that the loading screen shows.
#include <SDL.h>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_ZOOM_FULL = 0x402378u,   // Single: the zoom of the full view (percent)
    LIT_ZOOM_STEP = 0x4016D0u,   // Single: the zoom step and the timer step
    LIT_ZOOM_CENTRE = 0x401848u, // Single: added to the ship position
    LIT_ZOOM_W = 0x4016B0u,      // Double: the frame width term
    LIT_ZOOM_H = 0x401758u,      // Double: the frame height term
    LIT_ZOOM_OFFSET = 0x4013D0u, // Double
    LIT_ZOOM_MIN = 0x401748u,    // Single: the smallest zoom
    LIT_INTERVAL_OFF = 0x401400u,// Single: the interval value that means off
    P_SCREENSHOT = 0x520360u, P_THUMBNAIL = 0x520F50u,
    SHOT_W = 640, SHOT_H = 480, THUMB_W = 200, THUMB_H = 150, MOSAIC_W = 800, MOSAIC_H = 600,
    MOSAIC_COLUMNS = 4, MOSAIC_CELLS = 16, NAME_DIGITS = 4,
    KEY_F5 = 0x3F, KEY_F6 = 0x40, KEY_F7 = 0x41, KEY_F8 = 0x42, KEY_F9 = 0x43, KEY_F10 = 0x44,
    FRAME_WIDTH = 10, FRAME_THICK = 5,
};

// Locals of the three procedures in their guest frames.
enum : uint32_t {
    F_SURF = 0,      // the work surface S
    F_BOX = 4,       // the picture box
    F_PIC = 8,       // a picture object (Image, LoadPicture)
    F_RES = 12,      // isLost / Blt result
    F_BOXDC = 16,    // the picture box's device context
    F_PATH = 20,     // String: the file's path
    F_VAR = 24,      // Variant: the path for Dir
    F_RECT = 40,     // RECT: the screenshot's destination
    F_SRC = 56,      // RECT: the zoom rectangle
    F_DESC = 72,     // DDSURFACEDESC2
    F_BYTES = F_DESC + SV_DESC_BYTES,
};

double lit_r4(uint32_t a) { return gk_lit_r4(a); }

// A new off-screen surface of w x h from DirectDraw into the frame's surface variable.
void make_surface(guest_cpu* cpu, const gk_frame& f, int32_t w, int32_t h) {
    sv_surface_desc(f.at(F_DESC), w, h);
    sv_create_surface(cpu, f.at(F_DESC), f.at(F_SURF));
}

// Dir(path, attributes) finds something.
bool dir_finds(guest_cpu* cpu, const gk_frame& f, uint32_t path, uint32_t attributes) {
    var_set_bstr(f.at(F_VAR), bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {f.at(F_VAR), attributes});
    var_clear(cpu, f.at(F_VAR));
    bool yes = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return yes;
}

// The zoom rectangle around ship 0 into the RECT at r.
void zoom_rect(guest_cpu* cpu, uint32_t me, uint32_t r) {
    const uint32_t p0 = gm_rd32(me + me::Players);
    const double zx = gm_rdf(me + me::ShotZoomX) / lit_r4(LIT_ZOOM_FULL);
    const double zy = gm_rdf(me + me::ShotZoomY) / lit_r4(LIT_ZOOM_FULL);
    const double sx = gm_rdf(p0 + rec::PlayerRecord::ShipX), sy = gm_rdf(p0 + rec::PlayerRecord::ShipY);
    const double cx = sx + lit_r4(LIT_ZOOM_CENTRE), cy = sy + lit_r4(LIT_ZOOM_CENTRE);
    const double one = lit_r4(LIT_ZOOM_STEP);
    gm_wr32(r + 0, (uint32_t)gk_fpi4(cpu, cx * (one - zx)));
    gm_wr32(r + 4, (uint32_t)gk_fpi4(cpu, cy * (one - zy)));
    gm_wr32(r + 8, (uint32_t)gk_fpi4(cpu, cx + zx * ((gk_lit_r8(LIT_ZOOM_W) - sx) - gk_lit_r8(LIT_ZOOM_OFFSET))));
    gm_wr32(r + 12, (uint32_t)gk_fpi4(cpu, cy + zy * ((gk_lit_r8(LIT_ZOOM_H) - sy) - gk_lit_r8(LIT_ZOOM_OFFSET))));
}

// The screenshot's file name for number n: the last four characters of the
// prefix and the number, then the extension.
uint32_t shot_name(uint32_t folder, int32_t n) {
    uint32_t digits = gk_cat_free(gk_lit_bstr_dup(lit::ScreenshotNumberPrefix), gk_int_text(n));
    uint32_t tail = gk_right(digits, NAME_DIGITS);
    bstr_free(digits);
    uint32_t name = bstr_concat(folder, tail);
    bstr_free(tail);
    return gk_cat_free(name, gk_lit_bstr(lit::ScreenshotExtension));
}

}  // namespace

// ---- creating surfaces and pictures (shared with the other picture screens) ----------------
void sv_surface_desc(uint32_t desc, int32_t w, int32_t h) {
    gmem_fill(desc, 0, SV_DESC_BYTES, "sv_surface_desc");
    gm_wr32(desc + SV_DESC_FLAGS, SV_DDSD_CAPS_SIZE);
    gm_wr32(desc + SV_DESC_HEIGHT, (uint32_t)h);
    gm_wr32(desc + SV_DESC_WIDTH, (uint32_t)w);
    gm_wr32(desc + SV_DESC_CAPS, SV_DDSCAPS_OFFSCREENPLAIN);
}

void sv_create_surface(guest_cpu* cpu, uint32_t desc, uint32_t var) {
    gk_frame f(cpu, 4);
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), SV_DD7_CREATESURFACE, {desc, f.at(0)}, GK_IFACE_DIRECTDRAW7);
    gk_obj_set(cpu, var, gm_rd32(f.at(0)));
}

void sv_save_picture(guest_cpu* cpu, uint32_t box, uint32_t pic_var, uint32_t path) {
    gk_method(cpu, box, SV_PICBOX_IMAGE, {pic_var}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, gk_global(cpu), SV_GLOBAL_SAVEPICTURE, {gm_rd32(pic_var), path}, GK_IFACE_GLOBAL);
    gk_obj_free(cpu, pic_var);
}

// ---- screenshot ----------------------------------------------------------------------------------
void g_00520360(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    const uint32_t bb = gm_rd32(me + me::BackBuffer);
    // 1. The folder, made when Dir does not see it.
    gm_wr32(f.at(F_PATH), bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(lit::ScreenshotFolderName)));
    const uint32_t folder = gm_rd32(f.at(F_PATH));
    if (!dir_finds(cpu, f, folder, SV_DIR_FOLDERS)) gk_import(cpu, "#531", {folder});
    // 2., 3. The zoom region scaled into a 640 x 480 surface.
    make_surface(cpu, f, SHOT_W, SHOT_H);
    gm_wr32(f.at(F_RECT + 8), SHOT_W);
    gm_wr32(f.at(F_RECT + 12), SHOT_H);
    zoom_rect(cpu, me, f.at(F_SRC));
    gk_method(cpu, gm_rd32(f.at(F_SURF)), GK_DDSURFACE7_BLT,
              {f.at(F_RECT), bb, f.at(F_SRC), GK_DDBLT_WAIT, f.at(F_RES)}, GK_IFACE_DDSURFACE7);
    // 4. The picture box at the screenshot's size, cleared.
    gk_form_control(cpu, me, SV_PICTURE_BOX, f.at(F_BOX));
    const uint32_t box = gm_rd32(f.at(F_BOX));
    gk_method(cpu, box, GK_CTL_WIDTH, {gk_r4_arg((float)SHOT_W)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, box, GK_CTL_HEIGHT, {gk_r4_arg((float)SHOT_H)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, box, SV_PICBOX_CLS, {}, GK_IFACE_PICTUREBOX);
    // 5. The surface's pixels into the box.
    gk_method(cpu, gm_rd32(f.at(F_SURF)), GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gk_method(cpu, box, SV_PICBOX_HDC, {f.at(F_BOXDC)}, GK_IFACE_PICTUREBOX);
    gk_declare(cpu, SV_DECL_BITBLT,
               {gm_rd32(f.at(F_BOXDC)), 0, 0, SHOT_W, SHOT_H, gm_rd32(me + me::TextDC), 0, 0, SV_ROP_COPY});
    gk_method(cpu, gm_rd32(f.at(F_SURF)), GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
    // 6. The first free number from the one kept; every name taken gives no
    // screenshot rather than a search without end.
    const uint32_t number = gk_form1_statics(me) + st::ScreenshotNumber;
    uint32_t name = 0;
    bool free_name = false;
    for (int32_t probe = 0; probe < (int32_t)SV_SHOT_NAMES; probe++) {
        bstr_free(name);
        name = shot_name(folder, gm_rdi32(number));
        if (!dir_finds(cpu, f, name, SV_DIR_FILES)) { free_name = true; break; }
        gm_wr32(number, (uint32_t)gk_add32(gm_rdi32(number), 1));
    }
    // 7. Saved; the number stays at the name just written.
    if (free_name) {
        sv_save_picture(cpu, box, f.at(F_PIC), name);
    } else {
        SDL_Log("saves: todos os %d nomes de captura de tela estão ocupados; captura não gravada", (int)SV_SHOT_NAMES);
    }
    bstr_free(name);
    // 8.
    gk_obj_free(cpu, f.at(F_SURF));
    gk_method(cpu, box, GK_CTL_WIDTH, {gk_r4_arg((float)MOSAIC_W)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, box, GK_CTL_HEIGHT, {gk_r4_arg((float)MOSAIC_H)}, GK_IFACE_PICTUREBOX);
    gk_obj_free(cpu, f.at(F_BOX));
    gk_str_put(f.at(F_PATH), 0);
    f.ret(1, 0);
}

// ---- screenshot controller -----------------------------------------------------------------------
void g_00520C30(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0), draw_frame = f.arg(1);
    auto key = [](uint32_t code) {
        const uint32_t e = gk_fixed_elem(gd::KeyState, (int32_t)code);
        return e && gm_rd16(e) != 0;
    };
    // 1. The interval keys, a later one winning.
    static const struct { uint32_t code; float interval; int16_t limiter; } kIntervals[] = {
        {KEY_F5, 0.0f, 0}, {KEY_F6, 2.0f, -1}, {KEY_F7, 3.0f, -1}, {KEY_F8, 6.0f, -1},
    };
    for (const auto& k : kIntervals) {
        if (!key(k.code)) continue;
        gm_wrf(me + me::ShotInterval, k.interval);
        gm_wr16(me + me::FrameLimiterOn, (uint16_t)k.limiter);
    }
    // 2., 3. Zoom in and out inside the limits, tested on the vertical zoom.
    const double step = lit_r4(LIT_ZOOM_STEP);
    if (key(KEY_F9) && gk_gt(gm_rdf(me + me::ShotZoomY), lit_r4(LIT_ZOOM_MIN))) {
        gm_wrf(me + me::ShotZoomX, gk_r4(gm_rdf(me + me::ShotZoomX) - step));
        gm_wrf(me + me::ShotZoomY, gk_r4(gm_rdf(me + me::ShotZoomY) - step));
    }
    if (key(KEY_F10) && gk_lt(gm_rdf(me + me::ShotZoomY), lit_r4(LIT_ZOOM_FULL))) {
        gm_wrf(me + me::ShotZoomX, gk_r4(gm_rdf(me + me::ShotZoomX) + step));
        gm_wrf(me + me::ShotZoomY, gk_r4(gm_rdf(me + me::ShotZoomY) + step));
    }
    // 4. The timed screenshots.
    if (gk_gt(gm_rdf(me + me::ShotInterval), lit_r4(LIT_INTERVAL_OFF))) {
        gm_wrf(me + me::ShotTimer, gk_r4(gm_rdf(me + me::ShotTimer) + step));
        if (gk_ge(gm_rdf(me + me::ShotTimer), gm_rdf(me + me::ShotInterval))) {
            gm_wrf(me + me::ShotTimer, 0.0f);
            gk_form1(cpu, me, f1::g_00520360, {});
        }
    }
    // 5. The zoom frame.
    if (gm_rdi32(draw_frame) != 0 && gk_lt(gm_rdf(me + me::ShotZoomY), lit_r4(LIT_ZOOM_FULL))) {
        const uint32_t d = me + me::DestRect;
        zoom_rect(cpu, me, d);
        gm_wr32(f.at(F_RECT), FRAME_WIDTH);
        gm_wr32(f.at(F_RECT + 4), FRAME_THICK);
        gk_form1(cpu, me, f1::g_00529FD0,
                 {d + 0, d + 4, d + 8, d + 12, f.at(F_RECT), f.at(F_RECT + 4), me + me::FrameBoxColour});
    }
    f.ret(2, 0);
}

// ---- thumbnail -----------------------------------------------------------------------------------
void g_00520F50(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    const uint32_t bb = gm_rd32(me + me::BackBuffer);
    // 1. No thumbnail of a lost back buffer.
    gk_method(cpu, bb, SV_DDSURFACE7_ISLOST, {f.at(F_RES)}, GK_IFACE_DDSURFACE7);
    if (gm_rdi32(f.at(F_RES)) != 0) { f.ret(1, 0); return; }
    // 2. The frame scaled into 200 x 150.
    make_surface(cpu, f, THUMB_W, THUMB_H);
    gm_wr32(f.at(F_RECT + 8), THUMB_W);
    gm_wr32(f.at(F_RECT + 12), THUMB_H);
    gk_method(cpu, gm_rd32(f.at(F_SURF)), GK_DDSURFACE7_BLT,
              {f.at(F_RECT), bb, me + me::BlitRectA, GK_DDBLT_WAIT, f.at(F_RES)}, GK_IFACE_DDSURFACE7);
    // 3.
    gm_wr32(f.at(F_PATH), bstr_concat(gm_rd32(gd::DataFolder), gk_lit_bstr(lit::MosaicFileName)));
    const uint32_t path = gm_rd32(f.at(F_PATH));
    // 4. The mosaic so far, or a cleared one.
    gk_form_control(cpu, me, SV_PICTURE_BOX, f.at(F_BOX));
    const uint32_t box = gm_rd32(f.at(F_BOX));
    if (dir_finds(cpu, f, path, SV_DIR_FILES)) {
        gk_import(cpu, "__vbaOnError", {1});
        sv_load_picture(cpu, path, f.at(F_PIC));
        gk_method(cpu, box, SV_PICBOX_PICTURE, {gm_rd32(f.at(F_PIC))}, GK_IFACE_PICTUREBOX);
        gk_obj_free(cpu, f.at(F_PIC));
    } else {
        gk_method(cpu, box, GK_CTL_WIDTH, {gk_r4_arg((float)MOSAIC_W)}, GK_IFACE_PICTUREBOX);
        gk_method(cpu, box, GK_CTL_HEIGHT, {gk_r4_arg((float)MOSAIC_H)}, GK_IFACE_PICTUREBOX);
        gk_method(cpu, box, SV_PICBOX_CLS, {}, GK_IFACE_PICTUREBOX);
    }
    // 5. The cell of the counter.
    const int32_t k = gm_rdi32(me + me::ThumbnailCounter);
    gk_method(cpu, box, SV_PICBOX_HDC, {f.at(F_BOXDC)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, gm_rd32(f.at(F_SURF)), GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gk_declare(cpu, SV_DECL_BITBLT,
               {gm_rd32(f.at(F_BOXDC)), (uint32_t)(k % (int32_t)MOSAIC_COLUMNS * (int32_t)THUMB_W),
                (uint32_t)(k / (int32_t)MOSAIC_COLUMNS * (int32_t)THUMB_H), THUMB_W, THUMB_H,
                gm_rd32(me + me::TextDC), 0, 0, SV_ROP_COPY});
    gk_method(cpu, gm_rd32(f.at(F_SURF)), GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
    // 6., 7. A hidden file made normal, then the mosaic saved.
    if (dir_finds(cpu, f, path, SV_DIR_HIDDEN)) gk_import(cpu, "#580", {path, 0});
    sv_save_picture(cpu, box, f.at(F_PIC), path);
    // 8. Only 16 wraps.
    int32_t next = gk_add32(gm_rdi32(me + me::ThumbnailCounter), 1);
    gm_wr32(me + me::ThumbnailCounter, (uint32_t)(next == (int32_t)MOSAIC_CELLS ? 0 : next));
    // 9.
    gk_obj_free(cpu, f.at(F_SURF));
    gk_obj_free(cpu, f.at(F_BOX));
    gk_str_put(f.at(F_PATH), 0);
    f.ret(1, 0);
}

// LoadPicture(path) as the run-time takes it: the name and four omitted
// Variants by value, then the result's address.
void sv_load_picture(guest_cpu* cpu, uint32_t path, uint32_t pic_var) {
    const uint32_t name = bstr_dup(path);
    gk_method(cpu, gk_global(cpu), SV_GLOBAL_LOADPICTURE,
              {VT_BSTR, 0, name, 0, VT_ERROR, 0, VAR_MISSING, 0, VT_ERROR, 0, VAR_MISSING, 0,
               VT_ERROR, 0, VAR_MISSING, 0, VT_ERROR, 0, VAR_MISSING, 0, pic_var},
              GK_IFACE_GLOBAL);
    bstr_free(name);
}
