// The closing screen: over the stage background of kind 4, glowing dots fly
// in from random places into a dot pattern of five text lines, at frame 400
// they fly over into a second pattern, from frame 601 particles rain in from
// above and from frame 751 a caption fades in; it lasts until Escape or
// until the game is leaving, with a screen transition at both ends.
#include "game/screens/screens_internal.h"
#include <SDL.h>
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace scr;

namespace {
enum : int32_t {
    PATTERN_LINES = 5, PATTERN_B_COLUMNS = 20,
    RETARGET_AT = 400, FADE_IN_UNTIL = 100, RAIN_AFTER = 600, CAPTION_AFTER = 750, CAPTION_MAX = 128,
    RAIN_X = 336, RAIN_Y = -128, RAIN_SIZE = 128, RAIN_LIFE = 50, RAIN_KIND = 14,
    CAPTION_HEIGHT = 28, WOBBLE_STEP = 10,
    FRAME_W = 800, FRAME_H = 600, FIRST_PAUSE_MS = 1000, FRAME_MS = 18,
    BACKGROUND_KIND = 4, ESCAPE = 1,
};
// One dot of the pattern: position, velocity and its place in the current pattern.
enum : uint32_t { D_X = 0, D_Y = 4, D_VX = 8, D_VY = 12, D_TX = 16, D_TY = 20, DOT_BYTES = 24, VT_STRING = 8 };
const uint32_t kPatternA[PATTERN_LINES] = {LIT_PATTERN_A0, LIT_PATTERN_A1, LIT_PATTERN_A2, LIT_PATTERN_A3,
                                           LIT_PATTERN_A4};
const uint32_t kPatternB[PATTERN_LINES] = {LIT_PATTERN_B0, LIT_PATTERN_B1, LIT_PATTERN_B2, LIT_PATTERN_B3,
                                           LIT_PATTERN_B4};

// Frame cells of the screen.
enum : uint32_t {
    F_PATTERN = 0,          // the pattern's fixed String array (descriptor of one dimension)
    F_PATTERN_VAR = 24,     // its address, as the array variable the destruction takes
    F_DOTS = 28,            // the dot array variable
    F_SIDE = 32,            // Long 0: the transition's side
    F_FALSE = 36,           // Integer False
    F_TRUE = 38,            // Integer True
    F_MS = 40,              // Long: the frame length
    F_SIN = 44,             // Single: sine or cosine
    F_VX = 48, F_VY = 52, F_RED = 56, F_GREEN = 60, F_BLUE = 64,  // Singles of a particle
    F_WAIT = 68, F_LIFE = 72, F_KIND = 76,                       // Longs
    F_LAST = 80,            // Single
    F_LAYER = 84,           // Long 1: the spark layer
    F_ONE = 88,             // Single 1.0
    F_FACE = 92,            // String: font face
    F_TEXT = 96,            // String: the caption
    F_COLOUR = 100,         // Long
    F_BACK = 104,           // Long: background colour
    F_NORECT = 108,         // RECT standing in for the rectangle of a quad outside SpriteDefs
    F_MISSING = 124,        // Variant for Rnd
    F_BYTES = 140,
};

struct closing {
    guest_cpu* cpu;
    gk_frame& f;
    uint32_t me;
    double rnd() { return gk_import_fp(cpu, "#593", {f.at(F_MISSING)}); }
    uint32_t line(int32_t row) const { return gk_elem(f.at(F_PATTERN), row); }
    // The text of a pattern line (none when the array could not be built).
    uint32_t text(int32_t row) const { return line(row) ? gm_rd32(line(row)) : 0; }
    uint32_t dot(int32_t i) const { return gk_elem(gk_dyn(f.at(F_DOTS)), i); }
    // Mid$(line(row), col, 1) equals the dot marker.
    bool is_dot(int32_t row, int32_t col) {
        uint32_t c = gk_mid(cpu, text(row), col, 1);
        bool yes = gk_str_eq(c, gk_lit_bstr(LIT_DOT_MARKER));
        bstr_free(c);
        return yes;
    }
    void pattern(const uint32_t (&lines)[PATTERN_LINES]) {
        for (int32_t row = 0; row < PATTERN_LINES; row++)
            if (line(row)) gk_str_put(line(row), gk_lit_bstr_dup(lines[row]));
    }
    void quad_colour(uint32_t quad, float r, float g, float b, float a) {
        gk_form1(cpu, me, f1::g_005064E0, {me + quad, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
    }
    void quad_rect(uint32_t quad, float l, float t, float r, float b) {
        gk_form1(cpu, me, f1::g_00506270, {me + quad, gk_r4_arg(l), gk_r4_arg(t), gk_r4_arg(r), gk_r4_arg(b)});
    }
    void quad_draw(uint32_t quad, bool blend) {
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + quad), f.at(blend ? F_TRUE : F_FALSE)});
    }
    void caption(int32_t x, int32_t y, uint32_t colour) {
        gm_wr32(f.at(F_COLOUR), colour);
        gk_call(cpu, PROC_TEXT_OUT,
                {f.at(F_TEXT), (uint32_t)x, (uint32_t)y, me + me::TextDC, f.at(F_COLOUR), f.at(F_BACK), f.at(F_FALSE)});
    }
};

// KeyState(Escape) as the last poll left it.
bool escape_down() {
    uint32_t e = gk_fixed_elem(gd::KeyState, ESCAPE);
    return e && gm_rd16(e) != 0;
}

// Set-up 4: one dot per marker of the first pattern, row by row; the array
// grows by one record per dot. Returns DotCount.
int32_t first_pattern(closing& c) {
    int32_t count = -1;
    for (int32_t row = 0; row < PATTERN_LINES; row++) {
        const int32_t len = (int32_t)bstr_len(c.text(row));
        for (int32_t col = 1; col <= len; col++) {
            if (!c.is_dot(row, col)) continue;
            count = gk_add32(count, 1);
            gk_import(c.cpu, "__vbaRedimPreserve", {GK_FADF_PLAIN, DOT_BYTES, c.f.at(F_DOTS), 0, 1, (uint32_t)count, 0});
            uint32_t d = c.dot(count);
            gm_wrf(d + D_TX, gk_r4(gk_lit_r4(LIT_A_X) + (double)gk_lit_r4(LIT_A_SPACING) * col));
            gm_wrf(d + D_TY, gk_r4(gk_lit_r4(LIT_A_Y) + (double)gk_lit_r4(LIT_A_SPACING) * row));
            gm_wrf(d + D_X, gk_r4(c.rnd() * gk_lit_r8(LIT_START_XR) - gk_lit_r8(LIT_START_OFF)));
            gm_wrf(d + D_Y, gk_r4(c.rnd() * gk_lit_r8(LIT_START_YR) - gk_lit_r8(LIT_START_OFF)));
        }
    }
    return count;
}

// Loop 2: the dots re-targeted to the second pattern, column by column. The
// array keeps its size: a dot beyond it is left out. Returns DotCount.
int32_t second_pattern(closing& c, int32_t last_record) {
    int32_t count = -1;
    bool dropped = false;
    for (int32_t col = 1; col <= PATTERN_B_COLUMNS; col++) {
        for (int32_t row = 0; row < PATTERN_LINES; row++) {
            // Both sides of the And are evaluated; Mid$ beyond the end is empty.
            const bool inside = col <= (int32_t)bstr_len(c.text(row));
            const bool marker = c.is_dot(row, col);
            if (!(inside && marker)) continue;
            if (count >= last_record) {
                dropped = true;
                continue;
            }
            count = gk_add32(count, 1);
            uint32_t d = c.dot(count);
            gm_wrf(d + D_TX, gk_r4(gk_lit_r4(LIT_B_X) + (double)gk_lit_r4(LIT_B_SPACING) * col));
            gm_wrf(d + D_TY, gk_r4(gk_lit_r4(LIT_B_Y) + (double)gk_lit_r4(LIT_B_SPACING) * row));
        }
    }
    if (dropped)
        SDL_Log("jogo: g_00546C30: o segundo padrão tem mais pontos que os %d do primeiro: os restantes ficam de fora",
                gk_add32(last_record, 1));
    return count;
}

// Loop 3: one particle raining in from above the frame.
void rain(closing& c) {
    double r1 = c.rnd(), r2 = c.rnd(), r3 = c.rnd(), r4 = c.rnd(), r5 = c.rnd();
    gk_frame& f = c.f;
    gm_wrf(f.at(F_VX), gk_r4((double)gk_lit_r4(LIT_PULL_Y) * r1 - gk_lit_r4(LIT_RAIN_VX_OFF)));
    gm_wrf(f.at(F_VY), gk_r4(gk_lit_r4(LIT_RAIN_VY_OFF) + (double)gk_lit_r4(LIT_A_X) * r2));
    gm_wrf(f.at(F_RED), 1.0f);
    gm_wrf(f.at(F_GREEN), gk_r4(r3 * gk_lit_r8(LIT_RAIN_GREEN) + gk_lit_r8(LIT_RAIN_GREEN)));
    gm_wrf(f.at(F_BLUE), gk_r4(r4 * gk_lit_r8(LIT_RAIN_BLUE)));
    gm_wr32(f.at(F_WAIT), 0);
    gm_wr32(f.at(F_LIFE), RAIN_LIFE);
    gm_wr32(f.at(F_KIND), RAIN_KIND);
    gm_wrf(f.at(F_LAST), gk_r4((double)gk_lit_r4(LIT_RAIN_LAST_SCALE) * r5 - gk_lit_r4(LIT_RAIN_LAST_OFF)));
    gk_form1(c.cpu, c.me, f1::g_004EA7E0,
             {gk_r4_arg((float)RAIN_X), gk_r4_arg((float)RAIN_Y), f.at(F_VX), f.at(F_VY), f.at(F_RED), f.at(F_GREEN),
              f.at(F_BLUE), (uint32_t)RAIN_SIZE, f.at(F_WAIT), f.at(F_LIFE), f.at(F_KIND), f.at(F_LAST)});
}

// Loop 7: every dot pulled toward its place, wobbling, damped, drawn orange.
void move_dots(closing& c, int32_t count) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    const double side = gk_lit_r4(LIT_DOT_SIDE), damping = gk_lit_r8(LIT_DAMPING);
    for (gk_for l(me + me::LoopI, 0, count); l.test(); l.next()) {
        uint32_t d = c.dot(l.i());
        if (!d) continue;
        // 7.1.
        gm_wrf(d + D_VX, gk_r4(gm_rdf(d + D_VX) + ((double)gm_rdf(d + D_TX) - gm_rdf(d + D_X)) / gk_lit_r4(LIT_A_X)));
        gm_wrf(d + D_VY, gk_r4(gm_rdf(d + D_VY) + ((double)gm_rdf(d + D_TY) - gm_rdf(d + D_Y)) / gk_lit_r4(LIT_PULL_Y)));
        // 7.2.
        const uint32_t deg = (uint32_t)(WOBBLE_STEP * gk_add32(gm_rdi32(me + me::StageClock), l.i()));
        gk_form1(cpu, me, f1::g_004E9DF0, {deg, c.f.at(F_SIN)});
        gm_wrf(d + D_X, gk_r4((double)gm_rdf(c.f.at(F_SIN)) + ((double)gm_rdf(d + D_VX) + gm_rdf(d + D_X))));
        gk_form1(cpu, me, f1::g_004E9D50, {deg, c.f.at(F_SIN)});
        gm_wrf(d + D_Y, gk_r4((double)gm_rdf(c.f.at(F_SIN)) + ((double)gm_rdf(d + D_VY) + gm_rdf(d + D_Y))));
        // 7.3.
        gm_wrf(d + D_VX, gk_r4(gm_rdf(d + D_VX) * damping));
        gm_wrf(d + D_VY, gk_r4(gm_rdf(d + D_VY) * damping));
        // 7.4.
        const float x = gm_rdf(d + D_X), y = gm_rdf(d + D_Y);
        c.quad_colour(me::QuadFullScreen, 1.0f, 0.2f, 0.1f, 0.7f);
        c.quad_rect(me::QuadFullScreen, x, y, gk_r4(x + side), gk_r4(y + side));
        c.quad_draw(me::QuadFullScreen, true);
    }
}

// Loop 8: a faint white glow over every dot.
void glow_dots(closing& c, int32_t count) {
    const double side = gk_lit_r4(LIT_DOT_SIDE);
    for (gk_for l(c.me + me::LoopI, 0, count); l.test(); l.next()) {
        uint32_t d = c.dot(l.i());
        if (!d) continue;
        const float x = gm_rdf(d + D_X), y = gm_rdf(d + D_Y);
        c.quad_colour(me::QuadSpinParticle, 1.0f, 1.0f, 1.0f, 0.2f);
        c.quad_rect(me::QuadSpinParticle, x, y, gk_r4(x + side), gk_r4(y + side));
        c.quad_draw(me::QuadSpinParticle, true);
    }
}

// Loop 9: the caption between two black shadows, brightening to grey 128.
void draw_caption(closing& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    int32_t grey = gk_add32(gm_rdi32(me + me::StageClock), -CAPTION_AFTER);
    if (grey > CAPTION_MAX) grey = CAPTION_MAX;
    gm_wr32(me + me::LoopI, (uint32_t)grey);
    gk_form1(cpu, me, f1::g_005071C0, {});
    uint32_t bb = gm_rd32(me + me::BackBuffer);
    gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gm_wr32(c.f.at(F_FACE), gk_lit_bstr(LIT_CAPTION_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {me + me::TextDC, c.f.at(F_FACE), CAPTION_HEIGHT});
    gm_wr32(c.f.at(F_TEXT), gk_lit_bstr(LIT_CAPTION));
    gm_wr32(c.f.at(F_BACK), 0);
    c.caption(620, 565, rgb(0, 0, 0));
    c.caption(622, 567, rgb(0, 0, 0));
    const uint32_t g = (uint32_t)gm_rdi32(me + me::LoopI);
    c.caption(621, 566, rgb(g, g, g));
    gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC});
    gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
    gk_form1(cpu, me, f1::g_00506EA0, {});
}

}  // namespace

// The frame the last transition captured goes on fading out over the screen
// (ScreenFadeOn can still be True when a transition returns): restarted at
// 1.0 without a draw when it stands at the floor, else lowered and drawn
// through the capture sprite's own rectangle.
void scr::capture_fade(guest_cpu* cpu, uint32_t me, uint32_t norect, uint32_t one, uint32_t false16) {
    static gk_site site = {"SpriteDefs of the capture quad", 0};
    if (!gk_is_true16(me + me::ScreenFadeOn)) return;
    const float floor = gk_lit_r4(LIT_FLOOR);
    if (gk_eq(gm_rdf(me + me::ScreenFade), floor)) {
        gm_wrf(me + me::ScreenFade, 1.0f);
        return;
    }
    gm_wrf(me + me::ScreenFade, gk_r4((double)gm_rdf(me + me::ScreenFade) - gk_lit_r8(LIT_FADE_FALL)));
    if (gk_le(gm_rdf(me + me::ScreenFade), floor)) {
        gm_wrf(me + me::ScreenFade, 0.0f);
        gm_wr16(me + me::ScreenFadeOn, GK_FALSE);
    }
    uint32_t r = gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadScreenDim), &site);
    uint32_t tex = r ? r + rec::SpriteDefRecord::SrcRect : norect;
    gk_form1(cpu, me, f1::g_005065F0,
             {gm_rd32(me + me::QuadScreenDim), tex, me + me::BlitRectA, one, one, one, me + me::ScreenFade, 0});
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadScreenDim), false16});
}

void g_00546C30(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    closing c{cpu, f, me};
    gm_wr16(f.at(F_TRUE), GK_TRUE);
    gm_wrf(f.at(F_ONE), 1.0f);
    gm_wr32(f.at(F_LAYER), 1);
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    gk_import(cpu, "__vbaOnError", {1});
    gk_import(cpu, "__vbaAryConstruct2", {f.at(F_PATTERN), LIT_PATTERN_TEMPLATE, VT_STRING});
    gm_wr32(f.at(F_PATTERN_VAR), f.at(F_PATTERN));
    // 1.
    gk_form1(cpu, me, f1::g_00545C70, {f.at(F_SIDE), f.at(F_FALSE)});
    gk_form1(cpu, me, f1::g_004FCB10, {});
    // 2.
    gm_wr16(me + me::SceneFlagA, 0);
    gm_wr32(me + me::StageEventValue, 1);
    gm_wr32(me + me::StageClock, 0);
    // 3, 4.
    c.pattern(kPatternA);
    int32_t count = first_pattern(c);
    const int32_t last_record = count;
    // 5.
    c.pattern(kPatternB);
    // 6. The back buffer blacked out.
    const uint32_t blit = me + me::BlitRectA;
    gm_wr32(blit + rec::RectRecord::Left, 0);
    gm_wr32(blit + rec::RectRecord::Top, 0);
    gm_wr32(blit + rec::RectRecord::Right, FRAME_W);
    gm_wr32(blit + rec::RectRecord::Bottom, FRAME_H);
    c.quad_rect(me::QuadBackground, 0.0f, 0.0f, (float)FRAME_W, (float)FRAME_H);
    c.quad_colour(me::QuadBackground, 0.0f, 0.0f, 0.0f, 1.0f);
    c.quad_draw(me::QuadBackground, false);
    c.quad_colour(me::QuadBackground, 0.0f, 0.0f, 0.0f, 1.0f);
    // 7.
    gm_wr32(me + me::StageBackgroundKind, BACKGROUND_KIND);
    gm_wr16(me + me::BackgroundReset, GK_TRUE);
    gm_wr32(me + me::StageClock, 0);
    gm_wr32(f.at(F_MS), FIRST_PAUSE_MS);
    gk_form1(cpu, me, f1::g_00505950, {f.at(F_MS)});
    gm_wr32(me + me::StageClock, 0);

    while (!escape_down() && gm_rdi32(gd::GameState) == 0) {
        // 1.
        gk_call(cpu, PROC_POLL_INPUT, {});
        gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageClock), 1));
        const int32_t clock = gm_rdi32(me + me::StageClock);
        // 2, 3.
        if (clock == RETARGET_AT) count = second_pattern(c, last_record);
        if (clock > RAIN_AFTER) rain(c);
        // 4, 5.
        gm_wr16(me + me::SceneFlagC, 0);
        gm_wr16(me + me::MenuStateReset, GK_FALSE);
        gk_form1(cpu, me, f1::g_00506EA0, {});
        gk_form1(cpu, me, f1::g_0050D490, {});
        // 6. The background fades in from black.
        if (clock < FADE_IN_UNTIL) {
            c.quad_colour(me::QuadBackground, 0.0f, 0.0f, 0.0f,
                          gk_r4((double)gk_add32(FADE_IN_UNTIL, -clock) / gk_lit_r8(LIT_FADE_IN_DIV)));
            c.quad_draw(me::QuadBackground, false);
        }
        // 7, 8.
        move_dots(c, count);
        glow_dots(c, count);
        // 9.
        if (clock > CAPTION_AFTER) draw_caption(c);
        // 10.
        gk_form1(cpu, me, f1::g_004EDF80, {f.at(F_LAYER)});
        gk_form1(cpu, me, f1::g_004EB7E0, {});
        // 11.
        capture_fade(cpu, me, f.at(F_NORECT), f.at(F_ONE), f.at(F_FALSE));
        // 12.
        gk_form1(cpu, me, f1::g_005071C0, {});
        gk_form1(cpu, me, f1::g_004D0D80, {f.at(F_FALSE)});
        gm_wr32(f.at(F_MS), FRAME_MS);
        gk_form1(cpu, me, f1::g_00505950, {f.at(F_MS)});
    }
    // End.
    gk_form1(cpu, me, f1::g_00545C70, {f.at(F_SIDE), f.at(F_FALSE)});
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(F_PATTERN_VAR)});
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(F_DOTS)});
    gk_import(cpu, "__vbaExitProc", {});
    f.ret(1, 0);
}
