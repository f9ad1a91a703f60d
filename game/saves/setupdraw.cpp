// The options window's drawing: the redraw of the switches and captions from
// the settings, the rounded window shape with its opening animation, and the
// scan line running down the banner.
#include "game/saves/saves_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    // Controls (getter GK_FORM_CONTROL + 4 i).
    SD_LANG_A = 3u, SD_LANG_B = 4u, SD_INTRO = 5u, SD_DEPTH = 6u, SD_DEPTH_LABEL = 7u, SD_BLEND = 12u,
    SD_SOUND = 14u, SD_FULLSCREEN = 16u, SD_WINDOWED = 18u, SD_INTRO_LABEL = 21u, SD_BANNER_BOX = 2u,
    SD_BANNER_IMAGE = 20u,
    SD_IND_COLOUR = 0x64u, SD_IND_AVAILABLE = 0x8Cu, SD_LABEL_AVAILABLE = 0x9Cu, SD_LABEL_FONT = 0x170u,
    SD_FONT_CHARSET = 8u,
    SD_LIGHT = 0xC0FFC0u, SD_DARK = 0x8000u,
    SD_FORM_HWND = 0x58u, SD_FORM_WIDTH = 0x80u, SD_FORM_HEIGHT = 0x88u, SD_FORM_SCALEX = 0x2DCu, SD_FORM_SCALEY = 0x2E0u,
    SD_TWIPS = 1u, SD_PIXELS = 3u,
    SD_OPENING_MS = 800u, SD_CORNER_W = 30u, SD_CORNER_H = 50u,
    SD_BOX_INNER_W = 0x108u, SD_BOX_INNER_H = 0x110u, SD_BOX_PAINTPICTURE = 0x280u, SD_IMAGE_PICTURE = 0x58u,
    SD_BANNER_REST = (uint32_t)-50,
    // The Declares.
    SD_DECL_GETTICKCOUNT = 0x40D424u, SD_DECL_ROUNDRECTRGN = 0x413AA4u, SD_DECL_SETWINDOWRGN = 0x413AECu,
    SD_DECL_DELETEOBJECT = 0x410534u,
    SD_DEPTH_32 = 32u,
};
static const float SD_BANNER_SHIFT = 3.0f;
#define SD_MISSING 10u, 0u, 0x80020004u, 0u   // an omitted optional Variant, by value

// The caption labels in the order they are set, and their literals per language.
const uint32_t SD_LABELS[7] = {17u, 19u, 15u, 13u, 11u, 9u, SD_DEPTH_LABEL};
const uint32_t SD_CAPTIONS_B[7] = {0x42A7E4u, 0x42A800u, 0x42A814u, 0x42A828u, 0x42A83Cu, 0x42A850u, 0x42A85Cu};
const uint32_t SD_CAPTIONS_A[7] = {0x42A890u, 0x42A8A8u, 0x42A814u, 0x42A828u, 0x42A8C0u, 0x42A850u, 0x42A85Cu};
const uint32_t SD_CAPTIONS_OTHER[7] = {0x42A8D8u, 0x42A8F8u, 0x41F638u, 0x42A828u, 0x41C858u, 0x42A850u, 0x41BB30u};
enum : uint32_t {
    SD_INTRO_CAPTION = 0x42A87Cu,      // the intro label with either code
    SD_INTRO_OFF = 0x41E160u, SD_INTRO_ON_PLAIN = 0x419EB8u, SD_INTRO_ON_FLAG2 = 0x41B950u,
};

// One put on control i of the window.
void put(guest_cpu* cpu, uint32_t me, uint32_t ctl, uint32_t slot, uint32_t value, uint32_t iface) {
    gk_frame f(cpu, 4);
    uint32_t c = gk_form_control(cpu, me, ctl, f.at(0));
    gk_method(cpu, c, slot, {value}, iface);
    gk_obj_free(cpu, f.at(0));
}
void colour(guest_cpu* cpu, uint32_t me, uint32_t ind, bool light) {
    put(cpu, me, ind, SD_IND_COLOUR, light ? SD_LIGHT : SD_DARK, GK_IFACE_INDICATOR);
}
void caption(guest_cpu* cpu, uint32_t me, uint32_t label, uint32_t lit_) {
    put(cpu, me, label, GK_CTL_CAPTION, gk_lit_bstr(lit_), GK_IFACE_LABEL);
}
// The Charset of a label's font, late-bound, from a Variant of type vt.
void charset(guest_cpu* cpu, uint32_t me, uint32_t label, uint32_t vt, uint32_t value) {
    gk_frame f(cpu, 8);  // +0 the label, +4 its font
    uint32_t c = gk_form_control(cpu, me, label, f.at(0));
    gk_method(cpu, c, SD_LABEL_FONT, {f.at(4)}, GK_IFACE_LABEL);
    gk_import(cpu, "__vbaLateIdSt", {gm_rd32(f.at(4)), SD_FONT_CHARSET, vt, 0u, value, 0u});
    gk_obj_free(cpu, f.at(4));
    gk_obj_free(cpu, f.at(0));
}
// A Single member of an object, read into a cell of its own.
float single_get(guest_cpu* cpu, uint32_t obj, uint32_t slot, uint32_t iface) {
    gk_frame f(cpu, 4);
    gk_method(cpu, obj, slot, {f.at(0)}, iface);
    return gm_rdf(f.at(0));
}
// ScaleX or ScaleY of v from twips to pixels.
float scale(guest_cpu* cpu, uint32_t me, uint32_t slot, float v) {
    gk_frame f(cpu, 4);
    gk_method(cpu, me, slot, {gk_r4_arg(v), VT_I4, 0u, SD_TWIPS, 0u, VT_I4, 0u, SD_PIXELS, 0u, f.at(0)},
              GK_IFACE_SETUPFORM);
    return gm_rdf(f.at(0));
}
void set_region(guest_cpu* cpu, uint32_t me, std::initializer_list<uint32_t> rect) {
    uint32_t region = gk_declare(cpu, SD_DECL_ROUNDRECTRGN, rect);
    gk_frame f(cpu, 4);
    gk_method(cpu, me, SD_FORM_HWND, {f.at(0)}, GK_IFACE_SETUPFORM);
    gk_declare(cpu, SD_DECL_SETWINDOWRGN, {gm_rd32(f.at(0)), region, (uint32_t)(int32_t)gk_bool(1)});
    gk_declare(cpu, SD_DECL_DELETEOBJECT, {region});
}

// One PaintPicture of the banner row: the picture at (x1, ScanRow), width w, one row high, from (0, ScanRow).
void banner_row(guest_cpu* cpu, uint32_t me, float x1, float shrink) {
    gk_frame f(cpu, 12);  // +0 the box, +4 the image, +8 the picture
    uint32_t row = gm_rd32(me + setupform::ScanRow);
    uint32_t img = gk_form_control(cpu, me, SD_BANNER_IMAGE, f.at(4));
    gk_method(cpu, img, SD_IMAGE_PICTURE, {f.at(8)}, GK_IFACE_IMAGE);
    uint32_t box = gk_form_control(cpu, me, SD_BANNER_BOX, f.at(0));
    float w = single_get(cpu, box, SD_BOX_INNER_W, GK_IFACE_PICTUREBOX) - shrink;
    float w2 = single_get(cpu, box, SD_BOX_INNER_W, GK_IFACE_PICTUREBOX) - shrink;
    gk_method(cpu, box, SD_BOX_PAINTPICTURE,
              {gm_rd32(f.at(8)), gk_r4_arg(x1), gk_r4_arg((float)(int32_t)row), VT_R4, 0u, gk_r4_arg(w), 0u, VT_I2, 0u,
               1u, 0u, VT_I2, 0u, 0u, 0u, VT_I4, 0u, row, 0u, VT_R4, 0u, gk_r4_arg(w2), 0u, VT_I2, 0u, 1u, 0u,
               SD_MISSING},
              GK_IFACE_PICTUREBOX);
    gk_obj_free(cpu, f.at(8));
    gk_obj_free(cpu, f.at(4));
    gk_obj_free(cpu, f.at(0));
}

}  // namespace

void g_0057AA70(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    // 1. Screen mode; in windowed mode the colour depth is the desktop's.
    bool windowed = gm_rd16(gd::WindowedMode) != 0;
    colour(cpu, me, SD_WINDOWED, windowed);
    colour(cpu, me, SD_FULLSCREEN, !windowed);
    uint32_t avail = (uint32_t)(uint16_t)gk_bool(!windowed);
    put(cpu, me, SD_DEPTH, SD_IND_AVAILABLE, avail, GK_IFACE_INDICATOR);
    put(cpu, me, SD_DEPTH_LABEL, SD_LABEL_AVAILABLE, avail, GK_IFACE_LABEL);
    // 2, 3. Sound and blend.
    colour(cpu, me, SD_SOUND, gm_rd16(gd::SoundEnabled) != 0);
    colour(cpu, me, SD_BLEND, gm_rd16(gd::BlendCompatMode) != 0);
    // 4. Language: indicators, character sets and captions.
    uint32_t lang = gm_rd32(gd::LanguageCode);
    const uint32_t* caps = nullptr;
    if (gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::DefaultLanguage), lang}) == 0) caps = SD_CAPTIONS_B;
    else if (gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::OtherLanguage), lang}) == 0) caps = SD_CAPTIONS_A;
    colour(cpu, me, SD_LANG_A, caps != SD_CAPTIONS_B);
    colour(cpu, me, SD_LANG_B, caps == SD_CAPTIONS_B);
    if (caps) {
        for (int i = 0; i < 7; i++) {
            charset(cpu, me, SD_LABELS[i], VT_I2, 0);
            caption(cpu, me, SD_LABELS[i], caps[i]);
        }
        charset(cpu, me, SD_INTRO_LABEL, VT_I2, 0);
        caption(cpu, me, SD_INTRO_LABEL, SD_INTRO_CAPTION);
    } else {
        uint32_t cs = gm_rd32(gd::FontCharset);
        for (int i = 0; i < 7; i++) charset(cpu, me, SD_LABELS[i], VT_I4, cs);
        charset(cpu, me, SD_INTRO_LABEL, VT_I4, cs);
        for (int i = 0; i < 7; i++) caption(cpu, me, SD_LABELS[i], SD_CAPTIONS_OTHER[i]);
        uint32_t intro = gm_rd16(gd::IntroVideoEnabled) == 0 ? SD_INTRO_OFF
                         : gm_rd16(gd::IntroVideoFlag2) == 0 ? SD_INTRO_ON_PLAIN
                                                              : SD_INTRO_ON_FLAG2;
        caption(cpu, me, SD_INTRO_LABEL, intro);
    }
    // 5, 6. Intro video and colour depth.
    colour(cpu, me, SD_INTRO, gm_rd16(gd::IntroVideoEnabled) != 0);
    colour(cpu, me, SD_DEPTH, gm_rd32(gd::ColorDepth) == SD_DEPTH_32);
    RET(1, 0);
}

void g_0057A560(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    // 1-3. Border width and title height, then the client area, in pixels.
    float width = single_get(cpu, me, SD_FORM_WIDTH, GK_IFACE_SETUPFORM);
    float sw = single_get(cpu, me, GK_FORM_SCALEWIDTH, GK_IFACE_SETUPFORM);
    float bw = (width - sw) / gk_lit_r4(lit::ErrorFormCentreDivisor);   // the same Single halves the border difference
    float height = single_get(cpu, me, SD_FORM_HEIGHT, GK_IFACE_SETUPFORM);
    float sh = single_get(cpu, me, GK_FORM_SCALEHEIGHT, GK_IFACE_SETUPFORM);
    float th = height - sh - bw;
    bw = scale(cpu, me, SD_FORM_SCALEX, bw);
    th = scale(cpu, me, SD_FORM_SCALEY, th);
    float cw = scale(cpu, me, SD_FORM_SCALEX, bw + single_get(cpu, me, GK_FORM_SCALEWIDTH, GK_IFACE_SETUPFORM));
    float ch = scale(cpu, me, SD_FORM_SCALEY, th + single_get(cpu, me, GK_FORM_SCALEHEIGHT, GK_IFACE_SETUPFORM));
    // 4. The whole region and its centre.
    int32_t r = gk_fpi4(cpu, (double)(bw + cw)), b = gk_fpi4(cpu, (double)(th + ch));
    int32_t rx = r / 2, ry = b / 2;
    // 5, 6. The opening: a rounded region growing from the centre for 800 ms.
    int32_t t0 = (int32_t)gk_declare(cpu, SD_DECL_GETTICKCOUNT, {});
    int32_t e = (int32_t)gk_declare(cpu, SD_DECL_GETTICKCOUNT, {}) - t0;
    do {
        float fr = (float)((double)e / gk_lit_r8(lit::SetupOpeningDivisor));
        float rest = gk_lit_r4(lit::SetupOpeningOne) - fr;
        int32_t ew = gk_fpi4(cpu, (double)((float)(r - (int32_t)SD_CORNER_W) * rest) + gk_lit_r8(lit::SetupCornerWidthAdd));
        int32_t eh = gk_fpi4(cpu, (double)((float)(b - (int32_t)SD_CORNER_H) * rest) + gk_lit_r8(lit::SetupCornerHeightAdd));
        int32_t hx = gk_fpi4(cpu, (double)(fr * (float)r)) / 2;
        int32_t hy = gk_fpi4(cpu, (double)(fr * (float)b)) / 2;
        set_region(cpu, me,
                   {(uint32_t)gk_fpi4(cpu, (double)(bw + (float)(rx - hx))), (uint32_t)gk_fpi4(cpu, (double)(th + (float)(ry - hy))),
                    (uint32_t)(rx + hx), (uint32_t)(ry + hy), (uint32_t)ew, (uint32_t)eh});
        gk_import(cpu, "#598", {});
        e = (int32_t)gk_declare(cpu, SD_DECL_GETTICKCOUNT, {}) - t0;
    } while (e <= (int32_t)SD_OPENING_MS);
    // 7. The final shape: the client area with corners of 30 x 50.
    set_region(cpu, me,
               {(uint32_t)gk_fpi4(cpu, (double)bw), (uint32_t)gk_fpi4(cpu, (double)th),
                (uint32_t)gk_fpi4(cpu, (double)(bw + cw)), (uint32_t)gk_fpi4(cpu, (double)(th + ch)), SD_CORNER_W,
                SD_CORNER_H});
    RET(1, 0);
}

void g_0057D740(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    uint32_t row = me + setupform::ScanRow;
    if (gm_rdi32(row) >= 0) banner_row(cpu, me, 0.0f, 0.0f);
    gm_wr32(row, gm_rd32(row) + 1);
    // After the last row the line rests for 50 ticks.
    {
        gk_frame f(cpu, 4);
        uint32_t box = gk_form_control(cpu, me, SD_BANNER_BOX, f.at(0));
        float h = single_get(cpu, box, SD_BOX_INNER_H, GK_IFACE_PICTUREBOX);
        gk_obj_free(cpu, f.at(0));
        if (gk_ge((double)gm_rdi32(row), (double)h)) gm_wr32(row, SD_BANNER_REST);
    }
    if (gm_rdi32(row) >= 0) banner_row(cpu, me, SD_BANNER_SHIFT, gk_lit_r4(lit::BannerRowShrink));
    RET(1, 0);
}
