// The high-score page: beside the locked main menu a panel slides in; once
// it rests, glowing bands lie behind the three best entries, one particle
// joins the stream each frame, the ranks and names are a text list and the
// scores are right-aligned beside them, read from the table that is made
// readable for the moment of drawing only. Confirm or back returns.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

enum : uint32_t {
    LIT_PULSE = 0x401730u,           // Double: half the swing of the pulsing bands
    LIT_PULSE_ROW0 = 0x401860u,      // Double: the base of band 2's pulse
    LIT_P_X = 0x40440Cu, LIT_P_X_SPAN = 0x401850u,   // Singles: a particle's x and its random span
    LIT_P_Y = 0x402370u, LIT_P_Y_SPAN = 0x4051ECu,   // Singles: its y and span
    LIT_P_SPEED = 0x401750u,         // Single: speed span; the scores' second pass offset
    LIT_P_SPEED_MID = 0x4024B8u,     // Single: half the speed span
    LIT_P_FADE = 0x4013F0u,          // Double
    LIT_P_LIFE = 0x401738u, LIT_P_LIFE_SPAN = 0x4024B4u,  // Singles
    LIT_SCORE_RIGHT = 0x403348u,     // Single: the scores' right edge
    LIT_SCORE_PASS1 = 0x4024B0u,     // Single: the first pass's distance from it
};
enum : int32_t { ROWS = 10, ROW_BLANK = 10, ROW_BACK = 11, LIST_X = 410, LIST_Y = 245, QB_DARK_GREY = 8 };
// The body's own temporaries.
enum : uint32_t {
    H_SIN = 0, H_COS = 4, H_BAND = 8,             // 13 Singles from here
    H_SWITCH = 60, H_P = 64,                      // the particle's by-reference arguments: 9 cells
    H_MISSING = 100, H_TEXT = 116, H_W = 120, H_H = 124, H_FACE = 128, H_COLOUR = 132, H_BACK = 136,
    H_FALSE = 140, H_LOOP = 144, H_BYTES = 148,
};

void angle(guest_cpu* cpu, gk_frame& f, uint32_t me, int32_t a) {
    gk_form1(cpu, me, f1::g_004E9DF0, {(uint32_t)a, f.at(H_SIN)});
    gk_form1(cpu, me, f1::g_004E9D50, {(uint32_t)a, f.at(H_COS)});
}

// One band from (x1, y1) to (x2, y2): colour 1 at the first end, colour 2 at
// the other, each (alpha, red, green, blue).
void band(guest_cpu* cpu, gk_frame& f, uint32_t me, const float (&v)[13]) {
    uint32_t a[13];
    for (int k = 0; k < 13; k++) {
        a[k] = f.at(H_BAND + 4u * (uint32_t)k);
        gm_wrf(a[k], v[k]);
    }
    gm_wr16(f.at(H_SWITCH), GK_TRUE);
    gk_form1(cpu, me, f1::g_00535B70,
             {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], f.at(H_SWITCH)});
}

void bands(guest_cpu* cpu, gk_frame& f, uint32_t me) {
    const int32_t t = gm_rdi32(me + me::StageClock);
    const double d1 = gk_lit_r8(LIT_PULSE), d2 = gk_lit_r8(LIT_PULSE_ROW0);
    angle(cpu, f, me, t);
    band(cpu, f, me,
         {602.0f, 246.0f, 602.0f, 268.0f, 200.0f, 1.0f, 1.0f, 0.2f, gk_r4(d1 * gm_rdf(f.at(H_SIN)) + d1), 1.0f, 1.0f,
          0.2f, gk_r4(d1 * gm_rdf(f.at(H_COS)) + d1)});
    angle(cpu, f, me, gk_add32(t, t));
    band(cpu, f, me,
         {405.0f, 256.0f, 800.0f, 256.0f, 12.0f, 1.0f, 1.0f, 0.2f, gk_r4(d1 * gm_rdf(f.at(H_SIN)) + d2), 1.0f, 1.0f,
          0.2f, gk_r4(d1 * gm_rdf(f.at(H_COS)) + d2)});
    band(cpu, f, me, {405.0f, 276.0f, 800.0f, 276.0f, 12.0f, 1.0f, 1.0f, 1.0f, 0.3f, 1.0f, 1.0f, 1.0f, 0.3f});
    band(cpu, f, me, {405.0f, 296.0f, 800.0f, 296.0f, 12.0f, 0.6f, 0.2f, 0.0f, 0.3f, 0.6f, 0.2f, 0.0f, 0.3f});
}

void particle(guest_cpu* cpu, gk_frame& f, uint32_t me) {
    double r[7];
    for (double& x : r) {
        var_set_error(f.at(H_MISSING), VAR_MISSING);
        x = gk_r4(gk_import_fp(cpu, "#593", {f.at(H_MISSING)}));
    }
    const double speed = gk_lit_r4(LIT_P_SPEED), mid = gk_lit_r4(LIT_P_SPEED_MID), fade = gk_lit_r8(LIT_P_FADE);
    const float x = gk_r4(gk_lit_r4(LIT_P_X) + (double)gk_lit_r4(LIT_P_X_SPAN) * r[0]);
    const float y = gk_r4(gk_lit_r4(LIT_P_Y) + (double)gk_lit_r4(LIT_P_Y_SPAN) * r[1]);
    uint32_t p[9];
    for (int k = 0; k < 9; k++) p[k] = f.at(H_P + 4u * (uint32_t)k);
    gm_wrf(p[0], gk_r4(speed * r[2] - mid));
    gm_wrf(p[1], gk_r4(speed * r[3] - mid));
    gm_wrf(p[2], 1.0f);
    gm_wrf(p[3], gk_r4(fade * r[4] + fade));
    gm_wrf(p[4], gk_r4(fade * r[5]));
    gm_wr32(p[5], 2);
    gm_wr32(p[6], 10);
    gm_wr32(p[7], 14);
    gm_wrf(p[8], gk_r4(gk_lit_r4(LIT_P_LIFE) + (double)gk_lit_r4(LIT_P_LIFE_SPAN) * r[6]));
    gk_form1(cpu, me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), p[0], p[1], p[2], p[3], p[4], 4u, p[5], p[6], p[7], p[8]});
}

void score_text(guest_cpu* cpu, gk_frame& f, uint32_t me, int32_t x, int32_t y, uint32_t colour) {
    gm_wr32(f.at(H_COLOUR), colour);
    gm_wr32(f.at(H_BACK), 0);
    gm_wr16(f.at(H_FALSE), GK_FALSE);
    gk_call(cpu, PROC_TEXT_OUT,
            {f.at(H_TEXT), (uint32_t)x, (uint32_t)y, me + me::TextDC, f.at(H_COLOUR), f.at(H_BACK), f.at(H_FALSE)});
}

// The scores, right-aligned, drawn like a disabled row: dark grey twice.
void scores(guest_cpu* cpu, gk_frame& f, uint32_t me) {
    const uint32_t bb = gm_rd32(me + me::BackBuffer);
    gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gm_wr32(f.at(H_FACE), gk_lit_bstr_dup(LIT_MENU_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {me + me::TextDC, f.at(H_FACE), 24});
    gk_str_put(f.at(H_FACE), 0);
    gk_call(cpu, PROC_HIGHSCORE_TOGGLE, {});
    const double right = gk_lit_r4(LIT_SCORE_RIGHT);
    for (gk_for l(f.at(H_LOOP), 1, ROWS); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t entry = gk_fixed_elem(gd::HighscoreTable, i - 1);
        const int32_t score = entry ? gm_rdi32(entry + rec::HighscoreRecord::Score) : 0;
        gk_str_put(f.at(H_TEXT), gk_int_text(score));
        gk_call(cpu, PROC_TEXT_WIDTH, {gm_rd32(me + me::TextDC), f.at(H_TEXT), f.at(H_W), f.at(H_H)});
        const uint32_t grey = gk_import(cpu, "#589", {QB_DARK_GREY});  // rtcQBColor
        const double w = gm_rdf(f.at(H_W));
        score_text(cpu, f, me, (int16_t)gk_fpi4(cpu, right - w - gk_lit_r4(LIT_SCORE_PASS1)), 225 + 20 * i, grey);
        score_text(cpu, f, me, (int16_t)gk_fpi4(cpu, right - w - gk_lit_r4(LIT_P_SPEED)), 226 + 20 * i, grey);
    }
    gk_str_put(f.at(H_TEXT), 0);
    gk_call(cpu, PROC_HIGHSCORE_TOGGLE, {});
    gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC});
    gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
}

void list(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t t = c->at(L_TEXT_LIST);
    gm_wr16(t + rec::TextListRecord::X, (uint16_t)LIST_X);
    gm_wr16(t + rec::TextListRecord::Y, (uint16_t)LIST_Y);
    gm_wr16(fe_row_enabled(c, ROW_BLANK), GK_FALSE);
    gk_str_put(fe_row_text(c, ROW_BLANK), gk_lit_bstr_dup(lit::EmptyString));
    gm_wr16(fe_row_enabled(c, ROW_BACK), GK_TRUE);
    const bool other = gk_str_eq(gk_lit_bstr(lit::OtherLanguage), gm_rd32(gd::LanguageCode));
    gk_str_put(fe_row_text(c, ROW_BACK), gk_lit_bstr_dup(other ? 0x4144E8u : 0x4144D8u));
    gm_wr16(t + rec::TextListRecord::Selected, (uint16_t)ROW_BACK);
    gm_wr16(t + rec::TextListRecord::LastIndex, (uint16_t)ROW_BACK);
    fe_text_list(cpu, c);
}

}  // namespace

namespace fe {

int fe_page_highscores(guest_cpu* cpu, fe_ctx* c) {
    gk_frame f(cpu, H_BYTES);
    const uint32_t me = c->me;
    // 1 to 3.
    gm_wrf(c->at(L_PAGE_TARGET_X), 10.0f);
    fe_sprite_page(cpu, c, true);
    fe_panel(cpu, c, 360.0f, 200.0f, 545.0f);
    // 4 to 8: only while the panel rests.
    if (gm_rdi32(c->at(L_PANEL_SLIDE)) == 0) {
        bands(cpu, f, me);
        particle(cpu, f, me);
        list(cpu, c);
        scores(cpu, f, me);
    }
    // 10 to 12: no rumble pulse; back is silent.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        fe_confirm_sound(cpu, c);
        fe_flash(cpu, c);
        fe_set_page(c, PAGE_MAIN);
    }
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        fe_set_page(c, PAGE_MAIN);
    }
    return BODY_DONE;
}

}  // namespace fe
