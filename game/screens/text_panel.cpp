// The text panel: an orange bar sliding in from the right between y 450 and
// 480, framed by three pulsing white beams, with two circling lights and a
// text typed into it one character every five frames behind a blinking
// cursor; after 400 frames it slides back and switches itself off.
#include <cmath>
#include "game/screens/screens_internal.h"
#include "vbrt/bstr.h"

using namespace scr;

namespace {
enum : int32_t {
    SLIDE_MAX = 90, HOLD_UNTIL = 400, SLIDE_OUT = 890,
    TEXT_AFTER = 50, TYPE_EVERY = 5, FONT_HEIGHT = 14,
    BAR_TOP = 450, BAR_BOTTOM = 480, BAR_RIGHT = 1000, BEAM_END = 800,
};
// Frame cells of one call.
enum : uint32_t {
    F_X1 = 0, F_Y1 = 4, F_X2 = 8, F_Y2 = 12,  // Singles: a beam's ends
    F_HW = 16,       // Single 3.0
    F_ONE = 20,      // Single 1.0
    F_A1 = 24,       // Single: alpha at the start
    F_A2 = 28,       // Single: alpha at the end
    F_FALSE = 32,    // Integer False
    F_TRUE = 34,     // Integer True
    F_DC = 36,       // Long: the device context of the text
    F_FACE = 40,     // String: font face
    F_TEXT = 44,     // String: the text drawn
    F_COLOUR = 48,   // Long
    F_BACK = 52,     // Long: background colour
    F_OPAQUE = 56,   // Integer
    F_BYTES = 60,
};
}  // namespace

void g_00549260(guest_cpu* cpu) {
    uint32_t me = ARG(0), text = ARG(1);
    gm_wr32(me + me::PanelTextLine, 0);
    gm_wr32(me + me::PanelTextCount, (uint32_t)-4);
    gk_str_put(me + me::PanelText, bstr_dup(gm_rd32(text)));
    gm_wr16(me + me::PanelTextShown, GK_TRUE);
    RET(2, 0);
}

void g_005492E0(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    uint32_t me = f.arg(0);
    uint32_t st = gk_form1_statics(me);
    static gk_site site = {"g_005492E0 SinTable", 0};

    // 1, 2. Slide in 2 degrees a frame, hold, slide out; off once back at 0.
    int32_t n = gk_add32(gm_rdi32(me + me::PanelTextLine), 1);
    gm_wr32(me + me::PanelTextLine, (uint32_t)n);
    int32_t a = gk_add32(n, n);
    if (a > SLIDE_MAX) a = SLIDE_MAX;
    if (n > HOLD_UNTIL) a = gk_add32(SLIDE_OUT, -gk_add32(n, n));
    if (a <= 0) gm_wr16(me + me::PanelTextShown, GK_FALSE);
    bool drawn = gk_is_true16(me + me::DrawThisFrame);
    // The bar's left edge before rounding: Double 0x4016B0 - Single 0x40390C * SinTable(a).
    double sin_a = gk_rdf_checked(gk_fixed_sa(me + me::SinTable), a, &site);
    double left = gk_lit_r8(LIT_BAR_LEFT) - (double)gk_lit_r4(LIT_BAR_TRAVEL) * sin_a;

    // 3. The bar, the beams and the lights.
    if (drawn) {
        gk_form1(cpu, me, f1::g_005064E0,
                 {me + me::QuadBackground, gk_r4_arg(1.0f), gk_r4_arg(0.5f), gk_r4_arg(0.25f),
                  gk_r4_arg(gk_r4((double)a / gk_lit_r8(LIT_BAR_ALPHA_DIV)))});
        float v = gk_r4(left);
        gk_form1(cpu, me, f1::g_00506270,
                 {me + me::QuadBackground, gk_r4_arg(v), gk_r4_arg((float)BAR_TOP), gk_r4_arg((float)BAR_RIGHT),
                  gk_r4_arg((float)BAR_BOTTOM)});
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadBackground), f.at(F_FALSE)});
        // Pulses: CSng(sin(t) * amplitude + base), phases u, u + h, u - h, u + Pi.
        double pi = gm_rdf(me + me::Pi);
        double u = (double)n / gk_lit_r8(LIT_PULSE_RATE);
        double h = pi / (double)gk_lit_r4(LIT_PULSE_SPLIT);
        auto pulse = [](double t) { return gk_r4(std::sin(t) * gk_lit_r8(LIT_PULSE_AMP) + gk_lit_r8(LIT_PULSE_BASE)); };
        gm_wr16(f.at(F_TRUE), GK_TRUE);
        gm_wrf(f.at(F_HW), 3.0f);
        gm_wrf(f.at(F_ONE), 1.0f);
        struct beam { float x1, y1, x2, y2, a1, a2; };
        const beam beams[3] = {
            {v, (float)BAR_TOP, (float)BEAM_END, (float)BAR_TOP, pulse(u), pulse(u + h)},
            {v, (float)BAR_TOP, v, (float)BAR_BOTTOM, pulse(u), pulse(u - h)},
            {v, (float)BAR_BOTTOM, (float)BEAM_END, (float)BAR_BOTTOM, pulse(u - h), pulse(u + pi)},
        };
        uint32_t one = f.at(F_ONE);
        for (const beam& b : beams) {
            gm_wrf(f.at(F_X1), b.x1);
            gm_wrf(f.at(F_Y1), b.y1);
            gm_wrf(f.at(F_X2), b.x2);
            gm_wrf(f.at(F_Y2), b.y2);
            gm_wrf(f.at(F_A1), b.a1);
            gm_wrf(f.at(F_A2), b.a2);
            gk_form1(cpu, me, f1::g_00535B70,
                     {f.at(F_X1), f.at(F_Y1), f.at(F_X2), f.at(F_Y2), f.at(F_HW), one, one, one, f.at(F_A1), one, one, one,
                      f.at(F_A2), f.at(F_FALSE)});
        }
        gk_form1(cpu, me, f1::g_005064E0,
                 {me + me::QuadFullScreen, gk_r4_arg(1.0f), gk_r4_arg(0.5f), gk_r4_arg(0.25f), gk_r4_arg(1.0f)});
        // Two lights circling one centre on opposite sides.
        double c = left + gk_lit_r8(LIT_LIGHT_X);
        double radius = gk_lit_r8(LIT_LIGHT_RADIUS);
        for (int k = 0; k < 2; k++) {
            double turn = k ? pi : 0.0;
            float x = gk_r4(std::sin((double)n / radius + turn) * radius + c);
            float y = gk_r4(std::cos((double)n / gk_lit_r8(LIT_LIGHT_YRATE) + turn) * radius + gk_lit_r8(LIT_LIGHT_Y));
            double side = gk_lit_r4(LIT_LIGHT_SIDE);
            gk_form1(cpu, me, f1::g_00506270,
                     {me + me::QuadFullScreen, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg(gk_r4(x + side)),
                      gk_r4_arg(gk_r4(y + side))});
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadFullScreen), f.at(F_TRUE)});
        }
    }
    // 4. The text, one more character every fifth frame after frame 50.
    if (n > TEXT_AFTER) {
        if (n % TYPE_EVERY == 0)
            gm_wr32(me + me::PanelTextCount, (uint32_t)gk_add32(gm_rdi32(me + me::PanelTextCount), 1));
        if (!drawn) { f.ret(1, 0); return; }
        gk_form1(cpu, me, f1::g_005071C0, {});
        uint32_t text;
        int32_t count = gm_rdi32(me + me::PanelTextCount);
        if (count > 0) text = gk_left(gm_rd32(me + me::PanelText), (uint32_t)count);
        else text = gk_lit_bstr_dup(lit::EmptyString);
        // The cursor shows on every other drawn frame, starting with the first.
        int32_t b = gm_rdi32(st + st::PanelBlink);
        gm_wr32(st + st::PanelBlink, (uint32_t)gk_add32(1, -b));
        if (b == 0) text = gk_cat_free(text, gk_lit_bstr(LIT_CURSOR));
        gm_wr32(f.at(F_TEXT), text);
        if (bstr_len(text) > 0) {
            uint32_t bb = gm_rd32(me + me::BackBuffer);
            gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {f.at(F_DC)}, GK_IFACE_DDSURFACE7);
            gm_wr32(f.at(F_FACE), gk_lit_bstr(LIT_PANEL_FONT));
            gk_call(cpu, PROC_FONT_MAKE, {f.at(F_DC), f.at(F_FACE), FONT_HEIGHT});
            int32_t x = (int16_t)gk_round(cpu, left + gk_lit_r8(LIT_LIGHT_RADIUS));
            int32_t y = (int16_t)gk_round(cpu, gk_lit_r8(LIT_TEXT_Y));
            gm_wr32(f.at(F_COLOUR), rgb(255, 255, 255));
            gk_call(cpu, PROC_TEXT_OUT,
                    {f.at(F_TEXT), (uint32_t)x, (uint32_t)y, f.at(F_DC), f.at(F_COLOUR), f.at(F_BACK), f.at(F_OPAQUE)});
            gk_call(cpu, PROC_FONT_DROP, {f.at(F_DC)});
            gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(f.at(F_DC))}, GK_IFACE_DDSURFACE7);
        }
        bstr_free(gm_rd32(f.at(F_TEXT)));
        gk_form1(cpu, me, f1::g_00506EA0, {});
    }
    f.ret(1, 0);
}
