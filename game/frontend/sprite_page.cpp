// The sprite menu page: a rippling panel of thin strips of the full-screen
// quad in a red layer with gaps and a white layer over it, sparks spawned at
// random strip rows, one panel and marker per item with the selected item's
// slide, the top and bottom sprites, the title and item texts in GDI text,
// and the selection moved by one per press of DOWN or UP.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

enum : uint32_t {
    F_SIN = 0, F_FALSE = 4, F_GROUP = 8, F_X2 = 12, F_Y2 = 16, F_MISSING = 20, F_FACE = 36, F_COLOUR = 40,
    F_BACK = 44, F_RESULT = 48, F_PLAYER = 52, F_PRESSED = 56, F_BYTES = 60,
};
enum : int32_t {
    STRIP_FIRST = 67, STRIP_BAND = 67, STRIP_STEP = 2, STRIP_END = 149, GAP_FROM = 30, GAP_TO = 50,
    RED_ANGLE_ROW = 2, RED_ANGLE_PAGE = 84, WHITE_ANGLE_PAGE = 100, WHITE_ANGLE_ADD = 10,
    SPARK_COUNT = 10, FONT_HEIGHT = 36, QB_DARK_GREY = 8,
};

int32_t L(guest_cpu* cpu, double x) { return gk_fpi4(cpu, x); }
// __vbaFpI2 rounds as __vbaFpI4 does; the text procedure takes the Integer's word.
int32_t I(guest_cpu* cpu, double x) { return (int32_t)(int16_t)gk_fpi4(cpu, x); }

// One strip layer: the rows LoopI = 67 To 67n + 149 Step 2.
void layer(guest_cpu* cpu, gk_frame& f, uint32_t me, float px, float py, int32_t n, bool red) {
    const float centre = gk_lit_r4(LIT_RIPPLE_CENTRE), amp = gk_lit_r4(LIT_RIPPLE_AMP);
    const double left = gk_lit_r8(LIT_STRIP_LEFT), right = gk_lit_r8(LIT_STRIP_RIGHT), h = gk_lit_r8(LIT_STRIP_HEIGHT);
    for (gk_for l(me + me::LoopI, STRIP_FIRST, STRIP_BAND * n + STRIP_END, STRIP_STEP); l.test(); l.next()) {
        int32_t row = l.i();
        int32_t t = gk_imod(cpu, row - 66, STRIP_BAND, 0x558890u);
        if (!red || t < GAP_FROM || t > GAP_TO) {
            int32_t angle = red ? RED_ANGLE_ROW * row + RED_ANGLE_PAGE * n
                                : L(cpu, (double)(row + WHITE_ANGLE_PAGE * n + WHITE_ANGLE_ADD) * gk_lit_r8(LIT_WHITE_ANGLE));
            gk_form1(cpu, me, f1::g_004E9DF0, {(uint32_t)angle, f.at(F_SIN)});
            gm_wr32(me + me::LoopJ, (uint32_t)L(cpu, (double)centre + (double)amp * gm_rdf(f.at(F_SIN))));
            double j = gm_rdi32(me + me::LoopJ), y = gm_rdi32(me + me::LoopI);
            gk_form1(cpu, me, f1::g_00506270,
                     {me + me::QuadFullScreen, gk_r4_arg(gk_r4(j + px - left)), gk_r4_arg(gk_r4(y + py)),
                      gk_r4_arg(gk_r4(j + px + right)), gk_r4_arg(gk_r4(y + py + h))});
            gm_wr16(f.at(F_FALSE), GK_FALSE);
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadFullScreen), f.at(F_FALSE)});
        }
        // Every row draws its spark chance, drawn or not (a gap row keeps the last strip's LoopJ).
        var_set_error(f.at(F_MISSING), VAR_MISSING);
        double r = gk_import_fp(cpu, "#593", {f.at(F_MISSING)});
        if (gk_lt(gk_r4(r), gk_lit_r4(LIT_SPARK_CHANCE))) {
            int32_t x = L(cpu, (double)gm_rdi32(me + me::LoopJ) + px);
            int32_t y = L(cpu, (double)gm_rdi32(me + me::LoopI) + py);
            gm_wr32(f.at(F_GROUP), 0);
            gm_wr32(f.at(F_X2), (uint32_t)x);
            gm_wr32(f.at(F_Y2), (uint32_t)y);
            gm_wr16(f.at(F_FALSE), GK_FALSE);
            gk_form1(cpu, me, f1::g_004EDAE0,
                     {f.at(F_GROUP), SPARK_COUNT, (uint32_t)x, (uint32_t)y, f.at(F_X2), f.at(F_Y2), f.at(F_FALSE)});
        }
    }
}

void sprite_at(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t cell, int32_t x, int32_t y) {
    if (!cell) return;
    gm_wr16(f.at(F_FALSE), GK_FALSE);
    gk_form1(cpu, me, f1::g_004D1190, {cell, (uint32_t)x, (uint32_t)y, f.at(F_FALSE)});
}

void text(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t str_cell, int32_t x, int32_t y, uint32_t colour) {
    gm_wr32(f.at(F_COLOUR), colour);
    gm_wr32(f.at(F_BACK), 0);
    gm_wr16(f.at(F_FALSE), GK_FALSE);
    gk_call(cpu, PROC_TEXT_OUT,
            {str_cell, (uint32_t)x, (uint32_t)y, me + me::TextDC, f.at(F_COLOUR), f.at(F_BACK), f.at(F_FALSE)});
}

// One press of DOWN or UP: the selection moves once, wrapping.
void key_step(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t slot, uint32_t latch, int32_t n, int step) {
    gm_wr32(f.at(F_PLAYER), 0);
    gm_wr16(f.at(F_PRESSED), GK_FALSE);
    gk_form1(cpu, me, slot, {f.at(F_PLAYER), f.at(F_PRESSED)});
    if (!fe_press(latch, gm_rd16(f.at(F_PRESSED)) != 0)) return;
    int32_t s = gk_add32(gm_rdi32(me + me::MenuSelection), step);
    if (s > n) s = 0;
    if (s < 0) s = n;
    gm_wr32(me + me::MenuSelection, (uint32_t)s);
}

}  // namespace

void g_00558890(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0), px_ref = f.arg(1), py_ref = f.arg(2), locked = f.arg(3);
    const uint32_t statics = gk_form1_statics(me);
    const int32_t n = gm_rdi32(me + me::MenuPageSize);
    // 1 to 4. The strips: red with gaps, then white.
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    gk_form1(cpu, me, f1::g_005064E0,
             {me + me::QuadFullScreen, gk_r4_arg(1.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(1.0f)});
    layer(cpu, f, me, gm_rdf(px_ref), gm_rdf(py_ref), n, true);
    gk_form1(cpu, me, f1::g_005064E0,
             {me + me::QuadFullScreen, gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(1.0f)});
    layer(cpu, f, me, gm_rdf(px_ref), gm_rdf(py_ref), n, false);
    // 5.
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    gm_wr32(f.at(F_GROUP), 0);
    gk_form1(cpu, me, f1::g_004EDF80, {f.at(F_GROUP)});
    // 6. Items: the slide, the panel and the marker. Items past the image's
    // arrays are skipped, not written.
    const double target = gk_lit_r4(LIT_SLIDE_TARGET), step = gk_lit_r4(LIT_SLIDE_STEP);
    for (gk_for l(me + me::LoopI, 0, n); l.test(); l.next()) {
        int32_t i = l.i();
        uint32_t slide = gk_fixed_elem(me + me::MenuItemSlide, i);
        if (slide) {
            double s = gm_rdf(slide);
            if (gm_rdi32(me + me::MenuSelection) == i) {
                gm_wrf(slide, gk_r4(s + (target - s) / step));
            } else {
                gm_wrf(slide, gk_r4(s - step));
                if (gk_lt(gm_rdf(slide), gk_lit_r4(LIT_SLIDE_FLOOR))) gm_wrf(slide, 0.0f);
            }
        }
        double sv = slide ? gm_rdf(slide) : 0.0;
        double px = gm_rdf(px_ref), py = gm_rdf(py_ref);
        uint32_t panel = gk_fixed_elem(me + me::MenuQuadE, gm_rdi32(me + me::MenuSelection) == i ? 1 : 0);
        sprite_at(cpu, f, me, panel, L(cpu, px + gk_lit_r4(LIT_PANEL_X)),
                  L(cpu, py + gk_lit_r4(LIT_PANEL_Y) + 67.0 * i));
        sprite_at(cpu, f, me, gk_fixed_elem(me + me::MenuQuadD, 0), L(cpu, px + gk_lit_r4(LIT_MARKER_X) + sv),
                  L(cpu, py + gk_lit_r4(LIT_MARKER_Y) + 67.0 * i));
    }
    // 7. Top and bottom.
    {
        double px = gm_rdf(px_ref), py = gm_rdf(py_ref);
        sprite_at(cpu, f, me, me + me::MenuQuadB, L(cpu, px), L(cpu, py));
        sprite_at(cpu, f, me, me + me::MenuQuadC, L(cpu, px + gk_lit_r4(LIT_BOTTOM_X)),
                  L(cpu, py + gk_lit_r4(LIT_BOTTOM_Y) + 67.0 * ((double)n + 1)));
    }
    // 8. The texts in GDI on the back buffer.
    gk_form1(cpu, me, f1::g_005071C0, {});
    gm_wr32(me + me::TextDC, 0);
    gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gm_wr32(f.at(F_FACE), gk_lit_bstr_dup(LIT_MENU_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {me + me::TextDC, f.at(F_FACE), FONT_HEIGHT});
    gk_str_put(f.at(F_FACE), 0);
    const uint32_t grey = (uint32_t)gk_import(cpu, "#589", {QB_DARK_GREY});  // rtcQBColor
    // 9. The title.
    {
        double px = gm_rdf(px_ref), py = gm_rdf(py_ref);
        uint32_t title = gk_fixed_elem(me + me::MenuItemTexts, 0);
        if (title) {
            text(cpu, f, me, title, I(cpu, px + gk_lit_r4(LIT_TITLE_X1)), I(cpu, py + gk_lit_r4(LIT_TITLE_Y1)), grey);
            text(cpu, f, me, title, I(cpu, px + gk_lit_r4(LIT_TITLE_X2)), I(cpu, py + gk_lit_r4(LIT_TITLE_Y2)), 0);
        }
    }
    // 10. The item texts.
    for (gk_for l(me + me::LoopI, 0, n); l.test(); l.next()) {
        int32_t i = l.i();
        uint32_t item = gk_fixed_elem(me + me::MenuItemTexts, i + 1);
        uint32_t slide = gk_fixed_elem(me + me::MenuItemSlide, i);
        if (!item) continue;
        double sv = slide ? gm_rdf(slide) : 0.0, px = gm_rdf(px_ref), py = gm_rdf(py_ref);
        text(cpu, f, me, item, I(cpu, px + gk_lit_r4(LIT_ITEM_X1) + sv), I(cpu, py + gk_lit_r4(LIT_ITEM_Y1) + 67.0 * i),
             grey);
        text(cpu, f, me, item, I(cpu, px + gk_lit_r4(LIT_ITEM_X2) + sv),
             I(cpu, py + gk_lit_r4(LIT_RIPPLE_CENTRE) + 67.0 * i), 0);
    }
    // 11.
    gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC});
    gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)},
              GK_IFACE_DDSURFACE7);
    gk_form1(cpu, me, f1::g_00506EA0, {});
    // 12. DOWN, then UP, while the window has the focus and input is not locked.
    if (fe_has_focus(cpu) && gm_rd16(locked) == 0) {
        key_step(cpu, f, me, f1::g_00550610, statics + st::SpriteMenuDownReleased, n, 1);
        key_step(cpu, f, me, f1::g_005504B0, statics + st::SpriteMenuUpReleased, n, -1);
    }
    f.ret(4, 0);
}
