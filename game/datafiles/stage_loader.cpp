// The stage loader: the loading screen (the default one with its progress
// bars and percentage, or a picture from a pack with its own bar), the stage
// data file extracted from its pack and read section by section, the
// message texts, and the wait for a key after a custom loading picture.
#include <SDL.h>
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace {
enum : uint32_t {
    GAME_STATE_QUIT = 10,
    SCREEN_W = 800, SCREEN_H = 600,
    BLT_WAIT = 0x10u,              // BltFast: wait until the blit can be done
    LOADING_BOX = 4u,              // the form's control index of the picture box that makes the default picture
    BOX_WIDTH_LET = 0x84u, BOX_HEIGHT_LET = 0x8Cu, BOX_CLS = 0x278u, BOX_IMAGE_GET = 0x188u,
    GLOBAL_SAVEPICTURE = 0x40u,
    DIR_PLAIN = 0,
    MB_PLAIN = 0,
    DATA_EXT_CHARS = 4,            // the pack's extension, replaced by the data file's
    PLAYER_0 = 0,
    PERCENT_FONT = 32, CUSTOM_PERCENT_FONT = 16, CUSTOM_CAPTION_FONT = 18, PROMPT_FONT = 24,
    WHITE = 0xFFFFFFu,
    DEGREES = 360,
    BAR_LINES = 5, LINE_ARGS = 14,
};
// Locals after the sections' shared state.
enum : uint32_t {
    L_STAGE = 0,
    L_RESULT = DF_STAGE_LOCALS, L_LOWERED = L_RESULT + 2,
    L_SURFACE = L_RESULT + 4, L_PULSE = L_SURFACE + 4, L_HDC = L_PULSE + 4, L_FONT = L_HDC + 4,
    L_TEXT = L_FONT + 4, L_COLOUR = L_TEXT + 4, L_BACK = L_COLOUR + 4, L_OPAQUE = L_BACK + 4, L_FLAG = L_OPAQUE + 2,
    L_CTL = L_FLAG + 2, L_PICTURE = L_CTL + 4, L_REQUEST = L_PICTURE + 4, L_BOOL = L_REQUEST + 4,
    L_PLAYER = L_BOOL + 4, L_CONFIRM = L_PLAYER + 4, L_BLT = L_CONFIRM + 4, L_VAR = L_BLT + 4,
    L_LINE = L_VAR + 16, L_DESC = L_LINE + 4 * LINE_ARGS, L_BYTES = L_DESC + DF_DESC_SIZE,
};

// The loader's state: the sections' record first, so that the redraw after a
// sprite-set entry finds the rest from the record it is given.
struct loader {
    df_stage s;
    uint32_t locals;
    uint32_t picture;   // ByRef String: the custom loading picture, empty for the default screen
};
uint32_t at(const loader* l, uint32_t off) { return l->locals + off; }
bool quit() { return gm_rdi32(gd::GameState) == (int32_t)GAME_STATE_QUIT; }
bool custom_picture(const loader* l) { return bstr_len(gm_rd32(l->picture)) != 0; }

void pump(guest_cpu* cpu) { gk_call(cpu, DF_PUMP, {}); }
void present(guest_cpu* cpu, const loader* l) {
    gm_wr16(at(l, L_FLAG), GK_FALSE);
    gk_form1(cpu, l->s.me, f1::g_004D0D80, {at(l, L_FLAG)});
}
void blit_loading_surface(guest_cpu* cpu, const loader* l) {
    gk_method(cpu, gm_rd32(l->s.me + me::BackBuffer), GK_DDSURFACE7_BLTFAST,
              {0, 0, gm_rd32(at(l, L_SURFACE)), l->s.me + me::BlitRectA, BLT_WAIT, at(l, L_BLT)}, GK_IFACE_DDSURFACE7);
}
void message_box(guest_cpu* cpu, uint32_t prompt) {
    gk_frame f(cpu, 32);
    var_set_bstr(f.at(0), gk_lit_bstr_dup(prompt));
    var_set_error(f.at(16), DF_PARAM_MISSING);
    gk_import(cpu, "#595", {f.at(0), MB_PLAIN, f.at(16), f.at(16), f.at(16)});
    var_clear(cpu, f.at(0));
}
// Dir(path, attributes) is not empty.
bool exists(guest_cpu* cpu, const loader* l, uint32_t path) {
    var_set_bstr(at(l, L_VAR), path);
    uint32_t found = gk_import(cpu, "#645", {at(l, L_VAR), DIR_PLAIN});
    var_clear(cpu, at(l, L_VAR));
    const bool any = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return any;
}

// ---- the default loading screen ---------------------------------------------------------------
void colour(guest_cpu* cpu, uint32_t me, uint32_t quad, double r, double g, double b, double a) {
    gk_form1(cpu, me, f1::g_005064E0, {quad, gk_r4_arg(gk_r4(r)), gk_r4_arg(gk_r4(g)), gk_r4_arg(gk_r4(b)),
                                       gk_r4_arg(gk_r4(a))});
}
void corners(guest_cpu* cpu, uint32_t me, uint32_t quad, double l, double t, double r, double b) {
    gk_form1(cpu, me, f1::g_00506270, {quad, gk_r4_arg(gk_r4(l)), gk_r4_arg(gk_r4(t)), gk_r4_arg(gk_r4(r)),
                                       gk_r4_arg(gk_r4(b))});
}
void additive(guest_cpu* cpu, const loader* l, uint32_t quad) {
    gm_wr16(at(l, L_FLAG), GK_TRUE);
    gk_form1(cpu, l->s.me, f1::g_005072D0, {gm_rd32(quad), at(l, L_FLAG)});
}
// The set and entry progress are Single locals: (i + 1) / (n + 1) rounded to
// Single where they are stored (0.7 is 0.69999999, so Int(100 x p) gives 69).
double set_progress(int32_t set) {
    return gk_r4((double)gk_add32(set, 1) / (double)gk_add32(gm_rdi32(gd::SpriteSetCount), 1));
}

// The two bars of the progress redraw: the sprite sets and the entries of one set.
void progress_bars(guest_cpu* cpu, const loader* l, int32_t set, int32_t entry) {
    const uint32_t me = l->s.me, quad = me + me::QuadFullScreen;
    const double gap = gk_lit_r4(lit::LoadLineGap), bx = gk_lit_r4(lit::LoadBarsX), by = gk_lit_r4(lit::LoadBarsY);
    const double bottom = gk_lit_r4(lit::SetBarBottom), red = gk_lit_r8(lit::SetBarRedScale);
    // 9.1 to 9.7: the set bar.
    const double p = set_progress(set);
    int32_t w = gk_fpi4(cpu, (double)gk_lit_r4(lit::SetBarTravel) - gap * p);
    colour(cpu, me, quad, p * red, p * red, 1.0, 0.5);
    corners(cpu, me, quad, 150.0, 330.0, (double)gk_lit_r4(lit::SetBarOuterRight) + bx, bottom + by);
    additive(cpu, l, quad);
    colour(cpu, me, quad, p * red + gk_lit_r8(lit::SetBarGreenBias), 0.5, 1.0, 1.0);
    corners(cpu, me, quad, gap + bx, (double)w + gk_lit_r8(lit::SetBarTopBias), (double)gk_lit_r4(lit::SetBarRight) + bx,
            (bottom + by) - w);
    additive(cpu, l, quad);
    // 9.8 to 9.11: the entry bar.
    const uint32_t r = gk_elem(gk_dyn(gd::SpriteSets), set);
    const int32_t last = r ? gm_rdi32(r + rec::SpriteSetRecord::LastEntry) : 0;
    const double q = gk_r4((double)gk_add32(entry, 1) / (double)gk_add32(last, 1));
    const double len = gk_lit_r4(lit::EntryBarLength), fade = gk_lit_r8(lit::EntryBarFade);
    const double scale = gk_lit_r8(lit::EntryBarWidthScale);
    w = gk_fpi4(cpu, len * q);
    colour(cpu, me, quad, 1.0, 1.0, 1.0, fade - q * fade);
    corners(cpu, me, quad, (bottom + bx) - w * scale, (len + by) - w, w * scale + ((double)gk_lit_r4(lit::EntryBarRight) + bx),
            w + (len + by));
    additive(cpu, l, quad);
}

// The default overlay, with the bars of (set, entry) when `bars`.
void default_overlay(guest_cpu* cpu, const loader* l, bool bars, int32_t set, int32_t entry) {
    const uint32_t me = l->s.me;
    const double band = gk_lit_r4(lit::LoadBandY);
    gk_form1(cpu, me, f1::g_00506EA0, {});
    colour(cpu, me, me + me::QuadBackground, 0.0, 0.0, 0.05, 0.9);
    gm_wr16(at(l, L_FLAG), GK_TRUE);
    gk_form1(cpu, me, f1::g_004D13C0, {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f),
                                       gk_r4_arg((float)SCREEN_W), gk_r4_arg((float)SCREEN_H), at(l, L_FLAG)});
    colour(cpu, me, me + me::QuadStageLayer, 0.2, 0.2, 1.0, 1.0);
    corners(cpu, me, me + me::QuadStageLayer, 0.0, band - gk_lit_r4(lit::LoadBandRise), SCREEN_W,
            (double)gk_lit_r4(lit::LoadBandDrop) + band);
    additive(cpu, l, me + me::QuadStageLayer);
    colour(cpu, me, me + me::QuadStageLayer, 1.0, 1.0, 1.0, 1.0);
    corners(cpu, me, me + me::QuadStageLayer, 0.0, (double)gk_lit_r4(lit::LoadLineGap) + band, SCREEN_W, band + band);
    additive(cpu, l, me + me::QuadStageLayer);
    if (bars) progress_bars(cpu, l, set, entry);
    gm_wr16(at(l, L_FLAG), GK_FALSE);
    gk_form1(cpu, me, f1::g_004D1190, {me + me::QuadMenuPicture, (uint32_t)gk_fpi4(cpu, gk_lit_r8(lit::LoadEmblemX)),
                                       (uint32_t)gk_fpi4(cpu, gk_lit_r8(lit::LoadEmblemY)), at(l, L_FLAG)});
    gk_form1(cpu, me, f1::g_005071C0, {});
}

// ---- texts on the back buffer -----------------------------------------------------------------
uint32_t get_dc(guest_cpu* cpu, const loader* l) {
    gk_method(cpu, gm_rd32(l->s.me + me::BackBuffer), GK_DDSURFACE7_GETDC, {at(l, L_HDC)}, GK_IFACE_DDSURFACE7);
    return at(l, L_HDC);
}
void release_dc(guest_cpu* cpu, const loader* l) {
    gk_method(cpu, gm_rd32(l->s.me + me::BackBuffer), GK_DDSURFACE7_RELEASEDC, {gm_rd32(at(l, L_HDC))},
              GK_IFACE_DDSURFACE7);
}
void font(guest_cpu* cpu, const loader* l, uint32_t height) {
    gm_wr32(at(l, L_FONT), gk_lit_bstr(lit::LoadingFont));
    gk_call(cpu, 0x0057DE40u, {at(l, L_HDC), at(l, L_FONT), height});   // font select
}
void font_restore(guest_cpu* cpu, const loader* l) { gk_call(cpu, 0x0057DF40u, {at(l, L_HDC)}); }
// The String variable at L_TEXT at (x, y) in `rgb`, on a transparent background.
void text_out(guest_cpu* cpu, const loader* l, int32_t x, int32_t y, uint32_t rgb) {
    gm_wr32(at(l, L_COLOUR), rgb);
    gm_wr32(at(l, L_BACK), 0);
    gm_wr16(at(l, L_OPAQUE), GK_FALSE);
    gk_call(cpu, 0x0057DD50u, {at(l, L_TEXT), (uint32_t)(int32_t)(int16_t)x, (uint32_t)(int32_t)(int16_t)y, at(l, L_HDC),
                               at(l, L_COLOUR), at(l, L_BACK), at(l, L_OPAQUE)});   // text out
}
void put_text(const loader* l, uint32_t bstr) { gk_str_put(at(l, L_TEXT), bstr); }
// CStr(Int(scale x p)) & the percent suffix, the whole part as a Single.
uint32_t percent_text(guest_cpu* cpu, double p) {
    fpu_push(cpu, (double)gk_lit_r4(lit::PercentScale) * p);
    const double whole = gk_import_fp(cpu, "__vbaFPInt", {});
    uint32_t n = gk_import(cpu, "__vbaStrR4", {gk_r4_arg(gk_r4(whole))});
    return gk_cat_free(n, gk_lit_bstr(lit::PercentSuffix));
}
int16_t cint(guest_cpu* cpu, double v) { return (int16_t)gk_round(cpu, v); }

// The percentage under the default screen's bars.
void default_percent(guest_cpu* cpu, const loader* l, int32_t set) {
    get_dc(cpu, l);
    font(cpu, l, PERCENT_FONT);
    put_text(l, percent_text(cpu, set_progress(set)));
    const double x = (double)gk_lit_r4(lit::PercentX) + gk_lit_r4(lit::LoadBarsX) - 5.0 * bstr_len(gm_rd32(at(l, L_TEXT)));
    const double y = (double)gk_lit_r4(lit::PercentY) + gk_lit_r4(lit::LoadBarsY);
    text_out(cpu, l, cint(cpu, x), cint(cpu, y), WHITE);
    font_restore(cpu, l);
    release_dc(cpu, l);
}

// One line of the custom screen's bar: four corners, a width, two colours
// of four parts, all Singles by reference, and a last Integer False.
void bar_line(guest_cpu* cpu, const loader* l, const float (&v)[LINE_ARGS - 1]) {
    for (uint32_t k = 0; k < LINE_ARGS - 1; k++) gm_wrf(at(l, L_LINE) + 4 * k, v[k]);
    gm_wr16(at(l, L_LINE) + 4 * (LINE_ARGS - 1), GK_FALSE);
    const uint32_t a = at(l, L_LINE);
    gk_form1(cpu, l->s.me, f1::g_00535B70, {a, a + 4, a + 8, a + 12, a + 16, a + 20, a + 24, a + 28, a + 32, a + 36,
                                            a + 40, a + 44, a + 48, a + 52});
}

// The custom screen's bar, its percentage and its caption.
void custom_progress(guest_cpu* cpu, const loader* l, int32_t set) {
    const uint32_t me = l->s.me;
    const double p = set_progress(set);
    const float end = gk_r4((double)gk_lit_r4(lit::LoadBarStart) + (double)gk_lit_r4(lit::LoadBarLength) * p);
    gk_form1(cpu, me, f1::g_00506EA0, {});
    const float lines[BAR_LINES][LINE_ARGS - 1] = {
        {290, 480, end, 480, 6, 0, 0, 0, 1, 0.537f, 0.745f, 1, 1},
        {290, 476, 510, 476, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1},
        {290, 484, 510, 484, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1},
        {290, 476, 290, 484, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1},
        {510, 476, 510, 484, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    for (const auto& v : lines) bar_line(cpu, l, v);
    gk_form1(cpu, me, f1::g_005071C0, {});
    get_dc(cpu, l);
    font(cpu, l, CUSTOM_PERCENT_FONT);
    put_text(l, percent_text(cpu, p));
    text_out(cpu, l, 410 - 5 * (int32_t)bstr_len(gm_rd32(at(l, L_TEXT))), 455, WHITE);
    font_restore(cpu, l);
    font(cpu, l, CUSTOM_CAPTION_FONT);
    const bool charset = gk_str_eq(gm_rd32(gd::LanguageCode), gk_lit_bstr(lit::CharsetLanguage));
    put_text(l, gk_lit_bstr_dup(charset ? lit::LoadingTextCharset : lit::LoadingTextOther));
    text_out(cpu, l, charset ? 372 : 376, 490, WHITE);
    font_restore(cpu, l);
    release_dc(cpu, l);
}

// After each sprite-set entry: the loading screen redrawn with the progress,
// presented, messages pumped; a quit request leaves the load.
int entry_done(guest_cpu* cpu, df_stage* s, int32_t set, int32_t entry) {
    const loader* l = reinterpret_cast<const loader*>(s);
    blit_loading_surface(cpu, l);
    if (!custom_picture(l)) {
        default_overlay(cpu, l, true, set, entry);
        default_percent(cpu, l, set);
    } else {
        custom_progress(cpu, l, set);
    }
    present(cpu, l);
    pump(cpu);
    return quit() ? 1 : 0;
}

// ---- the loading picture -----------------------------------------------------------------------
// An empty 800 x 600 picture saved where the default loading picture belongs.
void make_default_picture(guest_cpu* cpu, const loader* l, uint32_t path) {
    const uint32_t me = l->s.me;
    uint32_t box = gk_form_control(cpu, me, LOADING_BOX, at(l, L_CTL));
    gk_method(cpu, box, BOX_WIDTH_LET, {gk_r4_arg((float)SCREEN_W)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, box, BOX_HEIGHT_LET, {gk_r4_arg((float)SCREEN_H)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, box, BOX_CLS, {}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, box, BOX_IMAGE_GET, {at(l, L_PICTURE)}, GK_IFACE_PICTUREBOX);
    gk_method(cpu, gk_global(cpu), GLOBAL_SAVEPICTURE, {gm_rd32(at(l, L_PICTURE)), path}, GK_IFACE_GLOBAL);
    gk_obj_free(cpu, at(l, L_PICTURE));
    gk_obj_free(cpu, at(l, L_CTL));
}

void default_screen(guest_cpu* cpu, const loader* l) {
    // 6.1
    uint32_t path = bstr_concat(gm_rd32(gd::DataFolder), gk_lit_bstr(lit::DefaultLoadingPicture));
    if (!exists(cpu, l, bstr_dup(path))) make_default_picture(cpu, l, path);
    // 6.2 to 6.5
    df_surface_from_file(cpu, at(l, L_SURFACE), path, at(l, L_DESC));
    bstr_free(path);
    pump(cpu);
    blit_loading_surface(cpu, l);
    default_overlay(cpu, l, false, 0, 0);
}

void custom_screen(guest_cpu* cpu, const loader* l) {
    const uint32_t me = l->s.me;
    // 7.1 The picture's own pack, extracted below the game's folder.
    uint32_t req = gk_cat_free(bstr_concat(gk_lit_bstr(lit::LoadingPicturePack), gm_rd32(l->picture)),
                               gk_lit_bstr(lit::IncludeMarker));
    gk_str_put(at(l, L_REQUEST), req);
    gm_wr16(at(l, L_BOOL), GK_FALSE);
    gk_str_put(l->s.folder, gk_form1_str(cpu, me, f1::g_004A7170, {at(l, L_REQUEST), gd::AppFolder, at(l, L_BOOL)}));
    gk_str_put(at(l, L_REQUEST), 0);
    // 7.2
    uint32_t path = bstr_concat(gm_rd32(l->s.folder), gm_rd32(l->picture));
    df_surface_from_file(cpu, at(l, L_SURFACE), path, at(l, L_DESC));
    bstr_free(path);
    // 7.3 The picture's folder goes at once.
    gk_form1(cpu, me, f1::g_004A8250, {l->s.folder});
    // 7.4
    blit_loading_surface(cpu, l);
}

// ---- the wait for a key after a custom loading picture ----------------------------------------
void key_wait(guest_cpu* cpu, const loader* l) {
    const uint32_t me = l->s.me;
    // 21.
    pump(cpu);
    // 22.
    for (;;) {
        gm_wr32(at(l, L_PLAYER), PLAYER_0);
        gm_wr16(at(l, L_CONFIRM), GK_FALSE);
        gk_form1(cpu, me, f1::g_00550340, {at(l, L_PLAYER), at(l, L_CONFIRM)});
        const bool confirm = gm_rd16(at(l, L_CONFIRM)) != 0;
        const bool any = (gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0;
        if (confirm || any || quit()) break;
        blit_loading_surface(cpu, l);
        int32_t pulse = gm_rdi32(at(l, L_PULSE)) + 1;
        if (pulse > (int32_t)DEGREES - 1) pulse = 0;
        gm_wr32(at(l, L_PULSE), (uint32_t)pulse);
        const uint32_t sine = gk_fixed_elem(me + me::SinTable, pulse);
        const double s = sine ? (double)gm_rdf(sine) : 0.0;
        const int32_t level =
            gk_fpi4(cpu, (double)gk_lit_r4(lit::KeyPulseBase) + (double)gk_lit_r4(lit::KeyPulseSwing) * s);
        get_dc(cpu, l);
        font(cpu, l, PROMPT_FONT);
        const uint32_t rgb = gk_import(cpu, "#588", {(uint32_t)level, (uint32_t)level, (uint32_t)level});
        if (gk_str_eq(gm_rd32(gd::LanguageCode), gk_lit_bstr(lit::CharsetLanguage))) {
            put_text(l, gk_lit_bstr_dup(lit::KeyPromptCharset));
            text_out(cpu, l, 214, 470, rgb);
        } else {
            put_text(l, gk_lit_bstr_dup(lit::KeyPromptOther));
            text_out(cpu, l, 294, 470, rgb);
        }
        font_restore(cpu, l);
        release_dc(cpu, l);
        present(cpu, l);
        pump(cpu);
        // The priority follows the focus; input is polled only with it.
        if (gk_declare(cpu, 0x40DE2Cu, {}) == gm_rd32(gd::MainWindowHandle)) {   // GetFocus
            if (gm_rd16(at(l, L_LOWERED)) != 0) {
                gm_wr16(at(l, L_LOWERED), GK_FALSE);
                gk_form1(cpu, me, f1::g_005294A0, {});
            }
            gk_call(cpu, 0x005780C0u, {});   // input poll
        } else if (gm_rd16(at(l, L_LOWERED)) == 0) {
            gm_wr16(at(l, L_LOWERED), GK_TRUE);
            gk_form1(cpu, me, f1::g_00529550, {});
        }
    }
    // 23. The key that ended the wait is let go first.
    while ((gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0 && !quit()) {
        pump(cpu);
        gk_call(cpu, 0x005780C0u, {});
    }
}

// A load given up after the extraction (a refused data file, or a quit
// during the redraws): the data file is closed and the extraction folder
// removed as a complete load does, so nothing of the stage stays open or on
// disk.
int give_up(guest_cpu* cpu, loader* l) {
    const uint32_t n = (uint32_t)(int32_t)gm_rdi16(l->s.file);
    if (vbfile_find(n)) gk_import(cpu, "__vbaFileClose", {n});
    gk_form1(cpu, l->s.me, f1::g_004A8250, {l->s.folder});
    return 1;
}

// Steps 11 to 19: the data file and the message texts; non-zero leaves the load.
int read_stage(guest_cpu* cpu, loader* l, uint32_t request) {
    df_stage* s = &l->s;
    const uint32_t me = s->me;
    // 11. The stage's pack must be there.
    uint32_t pack = gk_cat_free(bstr_concat(gm_rd32(me + me::MediaFolder), gk_lit_bstr(lit::PackFolder)), gm_rd32(request));
    if (!exists(cpu, l, pack)) {
        message_box(cpu, lit::StagePackMissingPrompt);
        gm_wr32(gd::GameState, GAME_STATE_QUIT);
        return 1;
    }
    // 12.
    gm_wr16(at(l, L_BOOL), GK_TRUE);
    gk_str_put(s->folder, gk_form1_str(cpu, me, f1::g_004A7170, {request, me + me::MediaFolder, at(l, L_BOOL)}));
    // 13. The data file has the pack's name with its own extension.
    var_set_error(at(l, L_VAR), DF_PARAM_MISSING);
    gm_wr16(s->file, (uint16_t)gk_import(cpu, "#648", {at(l, L_VAR)}));
    const uint32_t len = bstr_len(gm_rd32(request));
    if (len < DATA_EXT_CHARS) {
        // Left$ with a negative length: the run-time's invalid-argument error, and no file is opened;
        // the identification then reads nothing and the file is refused.
        vb_err_set(5, nullptr);
        SDL_Log("jogo: nome de fase sem extensão: arquivo de dados não aberto");
    } else {
        uint32_t name = gk_left(gm_rd32(request), len - DATA_EXT_CHARS);
        uint32_t path = gk_cat_free(bstr_concat(gm_rd32(s->folder), name), gk_lit_bstr(lit::StageDataExtension));
        bstr_free(name);
        gk_import(cpu, "__vbaFileOpen", {DF_OPEN_BINARY, DF_RECLEN_NONE, (uint32_t)(int32_t)gm_rdi16(s->file), path});
        bstr_free(path);
    }
    // 14 and 15: the identification and sections 1 to 3, redrawn after every sprite-set entry.
    if (df_stage_header(cpu, s) || df_stage_sprite_sets(cpu, s) || df_stage_object_types(cpu, s)) return give_up(cpu, l);
    // 17. Sections 4 to 12; the last closes the file.
    if (df_stage_scripts(cpu, s) || df_stage_slot_pools(cpu, s) || df_stage_effects(cpu, s) || df_stage_pool_a(cpu, s) ||
        df_stage_pool_b(cpu, s) || df_stage_sounds(cpu, s) || df_stage_messages(cpu, s) || df_stage_settings(cpu, s))
        return give_up(cpu, l);
    // 18. The message texts, unless the stage cannot start.
    if (gm_rdi32(gd::GameState) == 0) df_stage_message_texts(cpu, s);
    // 19.
    gk_form1(cpu, me, f1::g_004A8250, {s->folder});
    return 0;
}

// Steps 3 to 10 and 11 to 23; non-zero: left early.
int load(guest_cpu* cpu, loader* l, uint32_t request) {
    const uint32_t me = l->s.me;
    // 3 and 4.
    if (!quit()) gk_form1(cpu, me, f1::g_004FCB10, {});
    if (quit()) return 1;
    // 5.
    const uint32_t r = me + me::BlitRectA;
    gm_wr32(r, 0);
    gm_wr32(r + 4, 0);
    gm_wr32(r + 8, SCREEN_W);
    gm_wr32(r + 12, SCREEN_H);
    const uint32_t desc = at(l, L_DESC);
    gm_wr32(desc + DF_DESC_FLAGS, DF_FLAGS_SIZE_CAPS);
    gm_wr32(desc + DF_DESC_HEIGHT, SCREEN_H);
    gm_wr32(desc + DF_DESC_WIDTH, SCREEN_W);
    gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_SYSTEM_PLAIN);
    // 6 and 7.
    if (!custom_picture(l)) default_screen(cpu, l);
    else custom_screen(cpu, l);
    // 8 to 10.
    present(cpu, l);
    pump(cpu);
    if (quit()) return 1;
    gk_form1(cpu, me, f1::g_004F7290, {});
    if (quit()) return 1;
    // 11 to 19.
    if (read_stage(cpu, l, request)) return 1;
    // 20 to 23.
    if (custom_picture(l)) key_wait(cpu, l);
    return 0;
}
}  // namespace

void g_004C72C0(guest_cpu* cpu) {
    gk_frame f(cpu, L_BYTES);
    const uint32_t me = f.arg(0), request = f.arg(1), result = f.arg(3);
    loader l{};
    l.locals = f.base;
    l.picture = f.arg(2);
    df_stage_layout(&l.s, me, f.at(L_STAGE));
    l.s.entry_done = entry_done;
    // 1. Force feedback stopped.
    var_set_error(f.at(L_VAR), DF_PARAM_MISSING);
    gk_call(cpu, 0x0057A3C0u, {f.at(L_VAR)});
    // 2.
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr16(f.at(L_RESULT), GK_FALSE);
    df_on_error(cpu, DF_ON_ERROR_HANDLER);
    load(cpu, &l, request);
    // 24 and 25: every way out releases the loading surface and the loader's Strings.
    gk_obj_free(cpu, f.at(L_SURFACE));
    for (uint32_t v : {l.s.folder, l.s.name, l.s.path, f.at(L_TEXT), f.at(L_REQUEST)}) gk_str_put(v, 0);
    gk_import(cpu, "__vbaExitProc", {});
    gm_wr16(result, gm_rd16(f.at(L_RESULT)));
    f.ret(4, 0);
}
