// The pause menu's drawing: the newest messages wrapped into seven lines
// once at entry, and the menu frame of every turn (the still frame scaled
// into its box, a bright band running down it that now and then tears the
// picture with noise and flicker, the menu picture, the two entries with the
// selected one larger, the title with the players' names, the message lines
// and the fade from the previous screen).
#include <cmath>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_BOX_LEFT = 0x404420u,     // Double
    LIT_BOX_TOP = 0x404418u,      // Double
    LIT_BOX_X = 0x404410u,        // Single
    LIT_BOX_W = 0x40440Cu,        // Single
    LIT_BOX_Y = 0x404408u,        // Single
    LIT_BOX_H = 0x404404u,        // Single
    LIT_LINE_WIDTH = 0x404400u,   // Single: the widest message line
    LIT_TEAR_CHANCE = 0x4043FCu,  // Single
    LIT_LIT_DOT = 0x403ED0u,      // Single: below it a noise dot is lit
    LIT_SHIFT = 0x401738u,        // Single: the band's shift; divisor of the tear's cosine
    LIT_FLICKER_DIV = 0x4024B4u,  // Single
    LIT_ZERO = 0x401400u,         // Single
    LIT_BAND_HALF = 0x401398u,    // Double
    LIT_BAND_LOW = 0x4016C8u,     // Double
    LIT_STRIP = 0x4024F0u,        // Double: the strips' reach around the scan row
    LIT_AMP_OFFSET = 0x4013F0u,   // Double
    LIT_AMP_SCALE = 0x401740u,    // Double
    LIT_AMP_BIAS = 0x402648u,     // Double
    LIT_FADE_STEP = 0x403848u,    // Double
    LIT_UPPER_CHARSET = 0x412634u, LIT_UPPER_DEFAULT = 0x412650u, LIT_UPPER_OTHER = 0x412664u,
    LIT_LOWER_CHARSET = 0x412678u, LIT_LOWER = 0x412688u,
    LIT_TITLE_FIND = 0x412698u, LIT_TITLE_REPLACE = 0x4126A8u,
    LIT_TITLE_NAME = 0x411A8Cu,   // String: before player 0's name
    LIT_TITLE_AND = 0x4126BCu,    // String: between the two names
    PROC_TEXT_OUT = 0x57DD50u, PROC_FONT = 0x57DE40u, PROC_FONT_DROP = 0x57DF40u, PROC_TEXT_WIDTH = 0x57DF80u,
    PROC_SPLIT = 0x576270u,
    SCAN_ROWS = 300, TEAR_FROM = 20, TEAR_TO = 235, TEAR_STEP = 4, TEAR_END = 179, TEAR_SPAN = 45,
    STRIP_NEAR = 2, STRIP_FAR = 20, BAND_X = 288, FLICKER_TOP = 77, FLICKER_WIDTH = 3,
    LINE_HEIGHT_TEXT = 18, ENTRY_BIG = 26, ENTRY_SMALL = 21, ENTRY_STEP = 5, TITLE_HEIGHT = 20,
    ENTRY_X = 118, UPPER_Y = 89, LOWER_Y = 120, LINES_X = 135, LINES_Y = 412, LINES_STEP = 20,
    LAST_LINE = 6, FRAME_MS = 16, COLOUR_INDEX_LIT = 255,
    TEXT_COMPARE = 1,
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

uint32_t bb(const sv_pause& p) { return gm_rd32(p.me + me::BackBuffer); }
uint32_t dc_cell(const sv_pause& p) { return gk_form1_statics(p.me) + st::PauseMenuDC; }

void font(const sv_pause& p, int32_t height) {
    gk_str_put(p.at(SV_PM_FACE), gk_lit_bstr_dup(lit::MenuFontFace));
    gk_call(p.cpu, PROC_FONT, {dc_cell(p), p.at(SV_PM_FACE), (uint32_t)height});
}
void font_drop(const sv_pause& p) { gk_call(p.cpu, PROC_FONT_DROP, {dc_cell(p)}); }

// The text in SV_PM_TEXT at (x, y), transparent.
void text(const sv_pause& p, int32_t x, int32_t y, uint32_t colour) {
    gm_wr32(p.at(SV_PM_COLOUR), colour);
    gk_call(p.cpu, PROC_TEXT_OUT, {p.at(SV_PM_TEXT), (uint32_t)x, (uint32_t)y, dc_cell(p), p.at(SV_PM_COLOUR),
                                   p.at(SV_PM_BACK), p.at(SV_PM_FALSE)});
}

// The width of the String in the cell at s, in the selected font.
double width_of(const sv_pause& p, uint32_t s) {
    gk_call(p.cpu, PROC_TEXT_WIDTH, {gm_rd32(dc_cell(p)), s, p.at(SV_PM_W), p.at(SV_PM_H)});
    return gm_rdf(p.at(SV_PM_W));
}

// Trim$(Right$(text, Len(text) - Len(head))): what is left after the head.
uint32_t rest_of(uint32_t text, uint32_t head) {
    uint32_t r = gk_right(text, bstr_len(text) - bstr_len(head));
    uint32_t t = gk_trim(r);
    bstr_free(r);
    return t;
}

bool has_separator(uint32_t text) {
    return bstr_instr(1, text, gk_lit_bstr(lit::MissingField), 0) != 0;
}

double r4(uint32_t a) { return gk_lit_r4(a); }
double r8(uint32_t a) { return gk_lit_r8(a); }

double rnd(const sv_pause& p) {
    var_set_error(p.at(SV_PM_MISSING), VAR_MISSING);
    return gk_import_fp(p.cpu, "#593", {p.at(SV_PM_MISSING)});
}

void quad_rect(const sv_pause& p, uint32_t quad, double x1, double y1, double x2, double y2) {
    gk_form1(p.cpu, p.me, f1::g_00506270,
             {p.me + quad, gk_r4_arg(gk_r4(x1)), gk_r4_arg(gk_r4(y1)), gk_r4_arg(gk_r4(x2)), gk_r4_arg(gk_r4(y2))});
}
void quad_colour(const sv_pause& p, uint32_t quad, float r, float g, float b, float a) {
    gk_form1(p.cpu, p.me, f1::g_005064E0, {p.me + quad, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
}
void quad_draw(const sv_pause& p, uint32_t quad, bool additive) {
    gk_form1(p.cpu, p.me, f1::g_005072D0, {gm_rd32(p.me + quad), p.at(additive ? SV_PM_TRUE : SV_PM_FALSE)});
}

void put_rect(uint32_t r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    gm_wr32(r + 0, (uint32_t)l);
    gm_wr32(r + 4, (uint32_t)t);
    gm_wr32(r + 8, (uint32_t)rt);
    gm_wr32(r + 12, (uint32_t)b);
}

// Steps 5 and 6 of the frame: the band, or a tear.
void band_or_tear(const sv_pause& p) {
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me, src = me + me::SrcRect;
    const int32_t scan = gm_rdi32(p.at(SV_PM_SCAN));
    const double box_right = r4(LIT_BOX_W) + r4(LIT_BOX_X);
    if (gm_rdi32(p.at(SV_PM_TEAR)) == 0) {
        if (scan > (int32_t)TEAR_FROM && scan < (int32_t)TEAR_TO && gk_lt(rnd(p), r4(LIT_TEAR_CHANCE)))
            gm_wr32(p.at(SV_PM_TEAR), 1);
        const double top = scan + r8(LIT_BOX_TOP);
        put_rect(src, gk_fpi4(cpu, r8(LIT_BOX_LEFT)), gk_fpi4(cpu, top),
                 gk_fpi4(cpu, r4(LIT_BOX_W) + r4(LIT_BOX_X) - r4(LIT_SHIFT)), gk_fpi4(cpu, top + r8(LIT_BAND_HALF)));
        gk_method(cpu, bb(p), GK_DDSURFACE7_BLTFAST,
                  {(uint32_t)gk_fpi4(cpu, r4(LIT_SHIFT) + r4(LIT_BOX_X)), (uint32_t)gk_fpi4(cpu, top), bb(p), src,
                   GK_DDBLTFAST_WAIT, p.at(SV_PM_RES)},
                  GK_IFACE_DDSURFACE7);
        quad_rect(p, me::QuadStageLayer, BAND_X, top - r8(LIT_BAND_HALF), box_right, top + r8(LIT_BAND_LOW));
        quad_colour(p, me::QuadStageLayer, 1.0f, 1.0f, 1.0f, 0.1f);
        quad_draw(p, me::QuadStageLayer, true);
        return;
    }
    const int32_t tear = gm_rdi32(p.at(SV_PM_TEAR));
    // 6.1 The amplitude from the sine and the cosine of the phase.
    gk_form1(cpu, me, f1::g_004E9D50, {(uint32_t)(5 * tear), p.at(SV_PM_W)});
    const double c = gm_rdf(p.at(SV_PM_W));
    const uint32_t sine = gk_fixed_elem(me + me::SinTable, tear);
    const double s = sine ? gm_rdf(sine) : 0.0;
    const double mag = c / r4(LIT_SHIFT) + r8(LIT_AMP_OFFSET);
    gm_wr32(p.at(SV_PM_AMPLITUDE),
            (uint32_t)gk_fpi4(cpu, s * std::fabs(mag) * r8(LIT_AMP_SCALE) + r8(LIT_AMP_BIAS)));
    const int32_t amp = gm_rdi32(p.at(SV_PM_AMPLITUDE));
    // 6.2, 6.3 Three strips of the snapshot around the scan row.
    const uint32_t local = p.at(SV_PM_RECT), snap = gm_rd32(p.at(SV_PM_SNAPSHOT));
    gm_wr32(src + 0, (uint32_t)gk_fpi4(cpu, r8(LIT_BOX_LEFT)));
    gm_wr32(src + 8, (uint32_t)gk_fpi4(cpu, box_right));
    gm_wr32(local + 0, 0);
    gm_wr32(local + 8, (uint32_t)gk_fpi4(cpu, 2.0 * r4(LIT_BOX_W)));
    const double y = scan + r8(LIT_BOX_TOP);
    const struct { double top, bottom; int32_t from, to; } strips[] = {
        {y - r8(LIT_STRIP), y - amp, 2 * (scan - (int32_t)STRIP_FAR), 2 * (scan - (int32_t)STRIP_NEAR)},
        {y + amp, y + r8(LIT_STRIP), 2 * (scan + (int32_t)STRIP_NEAR), 2 * (scan + (int32_t)STRIP_FAR)},
        {y - amp, y + amp, 2 * (scan - (int32_t)STRIP_NEAR), 2 * (scan + (int32_t)STRIP_NEAR)},
    };
    for (const auto& st : strips) {
        gm_wr32(src + 4, (uint32_t)gk_fpi4(cpu, st.top));
        gm_wr32(src + 12, (uint32_t)gk_fpi4(cpu, st.bottom));
        gm_wr32(local + 4, (uint32_t)st.from);
        gm_wr32(local + 12, (uint32_t)st.to);
        gk_method(cpu, bb(p), GK_DDSURFACE7_BLT, {src, snap, local, SV_DDBLT_WAIT_ASYNC, p.at(SV_PM_RES)},
                  GK_IFACE_DDSURFACE7);
    }
    // 6.4
    quad_rect(p, me::QuadStageLayer, BAND_X, y - amp, box_right, y + amp);
    quad_colour(p, me::QuadStageLayer, 1.0f, 1.0f, 1.0f, 0.1f);
    quad_draw(p, me::QuadStageLayer, true);
    // 6.5 Noise dots, wider as the tear goes on.
    const uint32_t lit_colour = gm_rd32(gk_fixed_elem(me + me::GreyLevelColours, COLOUR_INDEX_LIT));
    for (gk_for k(me + me::LoopK, 1, amp); k.test(); k.next()) {
        const int32_t l = gk_fpi4(cpu, r4(LIT_BOX_X) + std::floor(rnd(p) * (r4(LIT_BOX_W) - r4(LIT_SHIFT))));
        const int32_t t = gk_fpi4(cpu, r4(LIT_BOX_Y) + std::floor(rnd(p) * r4(LIT_BOX_H)));
        put_rect(src, l, t, l + tear / (int32_t)TEAR_SPAN + 1, t + 1);
        const uint32_t colour = gk_lt(rnd(p), r4(LIT_LIT_DOT)) ? lit_colour : 0u;
        gk_method(cpu, bb(p), GK_DDSURFACE7_BLTCOLORFILL, {src, colour, p.at(SV_PM_RES)}, GK_IFACE_DDSURFACE7);
    }
    // 6.6 Flicker lines and the dark overlay late in the tear.
    for (gk_for k(me + me::LoopK, 2, tear / (int32_t)TEAR_SPAN); k.test(); k.next()) {
        gm_wr32(p.at(SV_PM_AMPLITUDE), (uint32_t)gk_fpi4(cpu, rnd(p) * r4(LIT_BOX_W)));
        const uint32_t g = p.at(SV_PM_SEGMENT);
        const float x1 = gk_r4(gm_rdi32(p.at(SV_PM_AMPLITUDE)) + r8(LIT_BOX_LEFT));
        const float seg[13] = {x1, (float)FLICKER_TOP, x1, gk_r4(r4(LIT_BOX_H) + r4(LIT_BOX_Y)), (float)FLICKER_WIDTH,
                               1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 1.0f, 0.1f};
        for (uint32_t i = 0; i < 13; i++) gm_wrf(g + 4u * i, seg[i]);
        gm_wr16(g + 52, GK_TRUE);
        gk_form1(cpu, me, f1::g_00535B70,
                 {g, g + 4, g + 8, g + 12, g + 16, g + 20, g + 24, g + 28, g + 32, g + 36, g + 40, g + 44, g + 48, g + 52});
        quad_rect(p, me::QuadBackground, BAND_X, FLICKER_TOP, box_right, r4(LIT_BOX_H) + r4(LIT_BOX_Y));
        quad_colour(p, me::QuadBackground, 0.0f, 0.0f, 0.0f, gk_r4(rnd(p) / r4(LIT_FLICKER_DIV)));
        quad_draw(p, me::QuadBackground, false);
    }
    // 6.7
    int32_t next = gm_rdi32(p.at(SV_PM_TEAR)) + (int32_t)TEAR_STEP;
    gm_wr32(p.at(SV_PM_TEAR), (uint32_t)(next > (int32_t)TEAR_END ? 0 : next));
}

// Steps 10 to 13: the entries, the title and the message lines.
void texts(const sv_pause& p) {
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me, lang = gm_rd32(gd::LanguageCode);
    const int32_t sel = gm_rdi32(p.at(SV_PM_SELECTION));
    const bool charset = gk_str_eq(lang, gk_lit_bstr(lit::CharsetLanguage));
    const uint32_t white = rgb(255, 255, 255), green = rgb(64, 255, 64), dark = rgb(16, 64, 16);
    // 10.
    font(p, (int32_t)ENTRY_BIG - (int32_t)ENTRY_STEP * sel);
    uint32_t upper = 0;
    if (charset) upper = LIT_UPPER_CHARSET;
    else if (gk_str_eq(lang, gk_lit_bstr(lit::DefaultLanguage))) upper = LIT_UPPER_DEFAULT;
    else if (gk_str_eq(lang, gk_lit_bstr(lit::OtherLanguage))) upper = LIT_UPPER_OTHER;
    if (upper) {
        gk_str_put(p.at(SV_PM_TEXT), gk_lit_bstr_dup(upper));
        text(p, ENTRY_X, UPPER_Y, white);
    }
    font_drop(p);
    // 11.
    font(p, (int32_t)ENTRY_SMALL + (int32_t)ENTRY_STEP * sel);
    gk_str_put(p.at(SV_PM_TEXT), gk_lit_bstr_dup(charset ? LIT_LOWER_CHARSET : LIT_LOWER));
    text(p, ENTRY_X, LOWER_Y, white);
    font_drop(p);
    // 12. The title.
    font(p, TITLE_HEIGHT);
    const uint32_t path = gm_rd32(gd::GameDataPath);
    uint32_t base;
    if (charset) {
        const uint32_t at = bstr_instr(1, path, gk_lit_bstr(lit::NoPictureMarker), 0);
        uint32_t left = gk_left(path, at + 1);
        base = gk_import(cpu, "#712", {left, gk_lit_bstr(LIT_TITLE_FIND), gk_lit_bstr(LIT_TITLE_REPLACE), 1,
                                       0xFFFFFFFFu, TEXT_COMPARE});
        bstr_free(left);
    } else {
        base = bstr_dup(path);
    }
    base = gk_cat_free(base, gk_lit_bstr(LIT_TITLE_NAME));
    const uint32_t p0 = gk_fixed_elem(me + me::Players, 0), p1 = gk_fixed_elem(me + me::Players, 1);
    base = gk_cat_free(base, p0 ? gm_rd32(p0 + rec::PlayerRecord::PlayerName) : 0);
    if (gm_rdi32(gd::LastPlayerIndex) == 1) {
        base = gk_cat_free(base, gk_lit_bstr(LIT_TITLE_AND));
        base = gk_cat_free(base, p1 ? gm_rd32(p1 + rec::PlayerRecord::PlayerName) : 0);
    }
    gk_str_put(p.at(SV_PM_TEXT), gk_cat_free(base, gk_lit_bstr(lit::JoyButtonSuffix)));
    text(p, 118, 33, dark);
    text(p, 122, 37, dark);
    text(p, 120, 35, green);
    font_drop(p);
    // 13.
    font(p, LINE_HEIGHT_TEXT);
    for (int32_t i = 0; i < (int32_t)SV_PM_LINE_COUNT; i++) {
        const uint32_t cell = p.line(i);
        gk_str_put(p.at(SV_PM_TEXT), bstr_dup(cell ? gm_rd32(cell) : 0));
        text(p, LINES_X, LINES_Y + LINES_STEP * i, green);
    }
    font_drop(p);
    gk_method(cpu, bb(p), GK_DDSURFACE7_RELEASEDC, {gm_rd32(dc_cell(p))}, GK_IFACE_DDSURFACE7);
}

}  // namespace

// ---- message lines ----------------------------------------------------------------------------
// A message too long for a line is wrapped from its end: the words that fit
// take the lowest free line and the words before them are wrapped again
// above. The head never takes the last word of what is left: a word wider
// than a line stands alone on its own line (cut off at the box) and the
// wrapping goes on with the words before it, so every round places at least
// one word.
void sv_pause_lines(const sv_pause& p) {
    static gk_site site = {"g_00524610 MessageLines", 0};
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me, text = p.at(SV_PM_TEXT), head = p.at(SV_PM_HEAD), rest = p.at(SV_PM_REST);
    const double max_w = r4(LIT_LINE_WIDTH);
    // 1.
    gk_method(cpu, bb(p), GK_DDSURFACE7_GETDC, {dc_cell(p)}, GK_IFACE_DDSURFACE7);
    font(p, LINE_HEIGHT_TEXT);
    gk_str_put(p.at(SV_PM_SEPARATOR), gk_lit_bstr_dup(lit::MissingField));
    // 2.
    int32_t msg = gm_rdi32(me + me::MessageCount), line = LAST_LINE;
    // 3.
    while (line >= 0 && msg >= 0) {
        const uint32_t m = gk_elem_checked(gk_dyn(me + me::MessageLines), msg, &site);
        gk_str_put(text, gk_trim(m ? gm_rd32(m) : 0));
        if (bstr_len(gm_rd32(text)) > 0) {
            for (;;) {
                // 3.2.1
                gm_wr32(me + me::LoopK, 0);
                double w = width_of(p, text);
                gk_str_put(head, gk_lit_bstr_dup(lit::EmptyString));
                // 3.2.2 Words move into the head until the rest fits, never the last one.
                while (gk_gt(w, max_w)) {
                    gk_str_put(rest, rest_of(gm_rd32(text), gm_rd32(head)));
                    if (!has_separator(gm_rd32(rest))) break;
                    gm_wr32(me + me::LoopK, (uint32_t)(gm_rdi32(me + me::LoopK) + 1));
                    var_clear(cpu, p.at(SV_PM_FIELD));
                    var_set_error(p.at(SV_PM_MISSING), VAR_MISSING);
                    gk_call(cpu, PROC_SPLIT, {p.at(SV_PM_FIELD), gm_rd32(text), gm_rd32(me + me::LoopK),
                                              p.at(SV_PM_SEPARATOR), p.at(SV_PM_MISSING)});
                    const uint32_t field = gm_rd16(p.at(SV_PM_FIELD)) == VT_BSTR ? gm_rd32(p.at(SV_PM_FIELD) + 8) : 0;
                    if (gk_str_eq(field, gk_lit_bstr(lit::MissingField))) break;
                    uint32_t grown = gk_cat_free(bstr_dup(gm_rd32(head)), field);
                    gk_str_put(head, gk_cat_free(grown, gm_rd32(p.at(SV_PM_SEPARATOR))));
                    gk_str_put(rest, rest_of(gm_rd32(text), gm_rd32(head)));
                    w = width_of(p, rest);
                }
                // 3.2.3
                const uint32_t cell = p.line(line);
                if (cell) gk_str_put(cell, rest_of(gm_rd32(text), gm_rd32(head)));
                line--;
                // 3.2.4
                if (bstr_len(gm_rd32(head)) < 1 || line < 0) break;
                gk_str_put(text, bstr_dup(gm_rd32(head)));
            }
        }
        // 3.3 One blank line between messages, never at the bottom or twice.
        if (bstr_len(gm_rd32(text)) == 0 && line < (int32_t)LAST_LINE) {
            const uint32_t below = p.line(line + 1), cell = p.line(line);
            if (below && bstr_len(gm_rd32(below)) > 0 && cell) {
                gk_str_put(cell, gk_lit_bstr_dup(lit::EmptyString));
                line--;
            }
        }
        msg--;
    }
    var_clear(cpu, p.at(SV_PM_FIELD));
    // 4.
    font_drop(p);
    gk_method(cpu, bb(p), GK_DDSURFACE7_RELEASEDC, {gm_rd32(dc_cell(p))}, GK_IFACE_DDSURFACE7);
}

// ---- the menu frame ---------------------------------------------------------------------------
void sv_pause_frame(const sv_pause& p) {
    static gk_site site = {"g_00524610 SpriteDefs", 0};
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me;
    // 1.-3. The still frame in its box.
    gk_form1(cpu, me, f1::g_00506EA0, {});
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    gk_method(cpu, bb(p), GK_DDSURFACE7_BLTCOLORFILL, {me + me::BlitRectA, 0, p.at(SV_PM_RES)}, GK_IFACE_DDSURFACE7);
    gk_method(cpu, bb(p), GK_DDSURFACE7_BLT,
              {me + me::DestRect, gm_rd32(p.at(SV_PM_SNAPSHOT)), me + me::BlitRectA, SV_DDBLT_WAIT_ASYNC, p.at(SV_PM_RES)},
              GK_IFACE_DDSURFACE7);
    // 4.
    int32_t scan = gm_rdi32(p.at(SV_PM_SCAN)) + 1;
    gm_wr32(p.at(SV_PM_SCAN), (uint32_t)(scan > (int32_t)SCAN_ROWS ? 1 : scan));
    // 5., 6.
    band_or_tear(p);
    // 7., 8.
    gk_form1(cpu, me, f1::g_005071C0, {});
    if (gk_is_true16(p.at(SV_PM_LOADED)))
        gk_form1(cpu, me, f1::g_004D1190, {p.at(SV_PM_PICTURE), 0, 0, p.at(SV_PM_FALSE)});
    // 9.-13.
    gk_method(cpu, bb(p), GK_DDSURFACE7_GETDC, {dc_cell(p)}, GK_IFACE_DDSURFACE7);
    texts(p);
    // 14. The fade from the previous screen.
    gk_form1(cpu, me, f1::g_00506EA0, {});
    if (gk_is_true16(me + me::ScreenFadeOn)) {
        const double zero = r4(LIT_ZERO);
        if (gk_eq(gm_rdf(me + me::ScreenFade), zero)) {
            gm_wrf(me + me::ScreenFade, 1.0f);
        } else {
            gm_wrf(me + me::ScreenFade, gk_r4(gm_rdf(me + me::ScreenFade) - r8(LIT_FADE_STEP)));
            if (gk_le(gm_rdf(me + me::ScreenFade), zero)) {
                gm_wrf(me + me::ScreenFade, 0.0f);
                gm_wr16(me + me::ScreenFadeOn, GK_FALSE);
            }
            gk_ref e = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadScreenDim), &site);
            gm_wrf(p.at(SV_PM_ONE), 1.0f);
            const uint32_t one = p.at(SV_PM_ONE);
            gk_form1(cpu, me, f1::g_005065F0,
                     {gm_rd32(me + me::QuadScreenDim), e.ok() ? e.a + rec::SpriteDefRecord::SrcRect : p.at(SV_PM_RECT),
                      me + me::BlitRectA, one, one, one, me + me::ScreenFade, 0});
            quad_draw(p, me::QuadScreenDim, false);
        }
    }
    // 15.-17.
    gk_form1(cpu, me, f1::g_005071C0, {});
    gk_form1(cpu, me, f1::g_004D0D80, {p.at(SV_PM_TRUE)});
    gm_wr32(p.at(SV_PM_MS), FRAME_MS);
    gk_form1(cpu, me, f1::g_00505950, {p.at(SV_PM_MS)});
}
