// The text list page drawer: the rows of a TextListRecord in GDI text, each
// drawn twice one pixel apart (grey for enabled rows, dark grey for disabled
// ones, the selected row's second pass white or yellow), then the selection
// moved by one enabled row per press of the first player's DOWN or UP.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"

using namespace fe;

namespace {

enum : uint32_t {
    F_FACE = 0, F_COLOUR = 4, F_BACK = 8, F_FALSE = 12, F_PLAYER = 16, F_PRESSED = 20, F_BYTES = 24,
};
enum : int32_t { FONT_HEIGHT = 24, ROW_HEIGHT = 20, QB_PASS1 = 8, QB_SELECTED = 16, LIST_ROWS = 27 };

int16_t rd_i16(uint32_t a) { return (int16_t)gm_rd16(a); }

// Enabled of a row; a row outside the record's 27 counts as disabled.
bool row_enabled(uint32_t list, int32_t row) {
    if (row < 0 || row >= LIST_ROWS) return false;
    return gm_rd16(list + rec::TextListRecord::Enabled + 2u * (uint32_t)row) != 0;
}

void text(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t str_cell, int16_t x, int16_t y, uint32_t colour) {
    gm_wr32(f.at(F_COLOUR), colour);
    gm_wr32(f.at(F_BACK), 0);
    gm_wr16(f.at(F_FALSE), GK_FALSE);
    gk_call(cpu, PROC_TEXT_OUT,
            {str_cell, (uint32_t)(int32_t)x, (uint32_t)(int32_t)y, me + me::TextDC, f.at(F_COLOUR), f.at(F_BACK),
             f.at(F_FALSE)});
}

// One press moves the selection to the next enabled row in the step's
// direction, wrapping at both ends. The search looks at every row once at
// most: with no enabled row the selection stays where it was.
void key_step(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t list, uint32_t slot, uint32_t latch, int step) {
    gm_wr32(f.at(F_PLAYER), 0);
    gm_wr16(f.at(F_PRESSED), GK_FALSE);
    gk_form1(cpu, me, slot, {f.at(F_PLAYER), f.at(F_PRESSED)});
    if (!fe_press(latch, gm_rd16(f.at(F_PRESSED)) != 0)) return;
    const int16_t last = rd_i16(list + rec::TextListRecord::LastIndex);
    int16_t sel = rd_i16(list + rec::TextListRecord::Selected);
    for (int32_t n = 0; n <= (int32_t)last; n++) {
        sel = (int16_t)(sel + step);
        if (step > 0 && sel > last) sel = 0;
        if (step < 0 && sel < 0) sel = last;
        if (row_enabled(list, sel)) {
            gm_wr16(list + rec::TextListRecord::Selected, (uint16_t)sel);
            return;
        }
    }
}

}  // namespace

void g_00558500(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0), list = f.arg(1), locked = f.arg(2), alt = f.arg(3);
    const uint32_t statics = gk_form1_statics(me);
    // 1, 2.
    gk_form1(cpu, me, f1::g_005071C0, {});
    gm_wr32(me + me::TextDC, 0);
    gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    // 3.
    gm_wr32(f.at(F_FACE), gk_lit_bstr_dup(LIT_MENU_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {me + me::TextDC, f.at(F_FACE), FONT_HEIGHT});
    gk_str_put(f.at(F_FACE), 0);
    // 4. Every non-empty row twice; Integer arithmetic for places and colours.
    const int16_t last = rd_i16(list + rec::TextListRecord::LastIndex);
    for (gk_for l(me + me::LoopI, 0, last); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t cell = list + rec::TextListRecord::Text + 4u * (uint32_t)i;
        if (gk_import(cpu, "__vbaLenBstr", {gm_rd32(cell)}) == 0) continue;
        const int16_t enabled = rd_i16(list + rec::TextListRecord::Enabled + 2u * (uint32_t)i);
        const int16_t x = rd_i16(list + rec::TextListRecord::X);
        const int16_t y = (int16_t)(rd_i16(list + rec::TextListRecord::Y) + (int16_t)(ROW_HEIGHT * i));
        const uint32_t c1 = gk_import(cpu, "#589", {(uint32_t)(int32_t)(int16_t)(enabled + QB_PASS1)});  // rtcQBColor
        text(cpu, f, me, cell, x, y, c1);
        uint32_t c2 = c1;
        if (i == rd_i16(list + rec::TextListRecord::Selected))
            c2 = gk_import(cpu, "#589", {(uint32_t)(int32_t)(int16_t)(enabled + QB_SELECTED + rd_i16(alt))});
        text(cpu, f, me, cell, (int16_t)(x + 1), (int16_t)(y + 1), c2);
    }
    // 5 to 7.
    gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC});
    gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)},
              GK_IFACE_DDSURFACE7);
    gk_form1(cpu, me, f1::g_00506EA0, {});
    // 8. DOWN, then UP, while the window has the focus and input is not locked.
    if (fe_has_focus(cpu) && gm_rd16(locked) == 0) {
        key_step(cpu, f, me, list, f1::g_00550610, statics + st::TextListDownReleased, 1);
        key_step(cpu, f, me, list, f1::g_005504B0, statics + st::TextListUpReleased, -1);
    }
    f.ret(4, 0);
}
