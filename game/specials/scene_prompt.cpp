// The key prompt: for 300 frames a line naming the key bound to one action,
// a language-dependent prefix and the key's name, drawn with GDI near the
// bottom left of the field (once per player in a two-player game) with a
// black outline and a grey body that fades in and out.
#include "game/specials/specials_internal.h"
#include <SDL.h>
#include "vbrt/bstr.h"

using namespace spc;

namespace {

// String literals of the game image.
enum : uint32_t {
    LIT_FONT = 0x41254Cu,       // the prompt's font face
    LIT_LANG_1 = 0x410600u,     // the three language codes
    LIT_LANG_2 = 0x40F814u,
    LIT_LANG_3 = 0x411414u,
    LIT_PREFIX_1 = 0x41281Cu,   // the prefix of each language
    LIT_PREFIX_2 = 0x412834u,
    LIT_PREFIX_3 = 0x412848u,
};

enum : uint32_t {
    PROC_FONT_MAKE = 0x57DE40u,  // (&dc, &face, ByVal height)
    PROC_TEXT_OUT = 0x57DD50u,   // (&text, ByVal x, ByVal y, &dc, &colour, &background, &opaque)
    PROC_FONT_DROP = 0x57DF40u,  // (&dc)
};

enum : int32_t {
    FRAMES = 300, FADE_IN_UNTIL = 63, FADE_OUT_AFTER = 237, FONT_HEIGHT = 70,
    ACTIONS = 10, ROW_BYTES = 40, TEXT_X = 10, UPPER_Y = 360, LOWER_Y = 450,
};

struct prompt {
    guest_cpu* cpu;
    uint32_t me;
    gk_frame& f;
};
enum : uint32_t { F_FACE = 0, F_NAME = 4, F_TEXT = 8, F_COLOUR = 12, F_BACK = 16, F_OPAQUE = 20, F_NOKEY = 24, END = 32 };

uint32_t rgb(uint32_t v) { v &= 0xFFu; return v | (v << 8) | (v << 16); }

// One copy of the text in colour c: the key's name asked afresh each time.
void copy(const prompt& p, uint32_t main_key, uint32_t alt_key, int32_t x, int32_t y, uint32_t c) {
    gm_wr32(p.f.at(F_NAME), 0);
    gk_form1(p.cpu, p.me, f1::g_00559400, {main_key, alt_key, p.f.at(F_NAME)});
    const uint32_t prefix = gm_rd32(gk_form1_statics(p.me) + st::PromptPrefix);
    gm_wr32(p.f.at(F_TEXT), bstr_concat(prefix, gm_rd32(p.f.at(F_NAME))));
    bstr_free(gm_rd32(p.f.at(F_NAME)));
    gm_wr32(p.f.at(F_NAME), 0);
    gm_wr32(p.f.at(F_COLOUR), c);
    gm_wr32(p.f.at(F_BACK), 0);
    gm_wr16(p.f.at(F_OPAQUE), GK_FALSE);
    gk_call(p.cpu, PROC_TEXT_OUT, {p.f.at(F_TEXT), (uint32_t)x, (uint32_t)y, p.me + me::TextDC, p.f.at(F_COLOUR),
                                   p.f.at(F_BACK), p.f.at(F_OPAQUE)});
    bstr_free(gm_rd32(p.f.at(F_TEXT)));
    gm_wr32(p.f.at(F_TEXT), 0);
}

// The three copies of one prompt, its key codes from row `row` of KeyConfig.
void one_prompt(const prompt& p, int32_t row, int32_t y) {
    static gk_site s_action = {"g_00538CF0 KeyConfig (key prompt)", 0};
    const int32_t a = gm_rdi32(p.me + me::SceneVars);
    uint32_t main_key = p.f.at(F_NOKEY), alt_key = p.f.at(F_NOKEY);
    if (a >= 0 && a < ACTIONS) {
        const uint32_t off = (uint32_t)(ROW_BYTES * row + 4 * a);
        main_key = gd::KeyConfig + rec::KeyConfigRecord::PrimaryKeys + off;
        alt_key = gd::KeyConfig + rec::KeyConfigRecord::AlternateKeys + off;
    } else if (gk_site_once(&s_action)) {
        // A stage script's action outside the table names key code 0 (no key).
        SDL_Log("jogo: %s: acção %d fora de 0 a 9, mostrada a tecla 0", s_action.name, a);
    }
    const uint32_t v = (uint32_t)gm_rdi32(p.me + me::SceneVars + 4);
    copy(p, main_key, alt_key, TEXT_X, y, rgb(0));
    copy(p, main_key, alt_key, TEXT_X + 2, y + 2, rgb(0));
    copy(p, main_key, alt_key, TEXT_X + 1, y + 1, rgb(v));
}

}  // namespace

void spc::scene_prompt(guest_cpu* cpu, uint32_t me) {
    const uint32_t brightness = me + me::SceneVars + 4;
    // 1. 2.
    if (gk_is_true16(me + me::SceneActive)) {
        gm_wr32(me + me::SceneTimer, 0);
        gm_wr16(me + me::SceneActive, GK_FALSE);
    }
    const int32_t t = gk_add32(gm_rdi32(me + me::SceneTimer), 1);
    gm_wr32(me + me::SceneTimer, (uint32_t)t);
    // 3. Over: the scene switches itself off without drawing.
    if (t > FRAMES) { gm_wr16(me + me::ScriptSceneFlag, GK_FALSE); return; }
    // 4. Fade in, hold, fade out.
    if (t < FADE_IN_UNTIL) gm_wr32(brightness, (uint32_t)(4 * t));
    if (t > FADE_OUT_AFTER) gm_wr32(brightness, (uint32_t)(1200 - 4 * t));
    // 5.
    if (!gk_is_true16(me + me::DrawThisFrame)) return;
    // 6.
    gk_frame f(cpu, END);
    const prompt p{cpu, me, f};
    gk_form1(cpu, me, f1::g_005071C0, {});
    const uint32_t bb = gm_rd32(me + me::BackBuffer);
    gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gm_wr32(f.at(F_FACE), gk_lit_bstr(LIT_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {me + me::TextDC, f.at(F_FACE), FONT_HEIGHT});
    // 7. The prefix of the language; an unknown code keeps the last one.
    const uint32_t lang = gm_rd32(gd::LanguageCode);
    const uint32_t prefix = gk_form1_statics(me) + st::PromptPrefix;
    if (gk_str_eq(gk_lit_bstr(LIT_LANG_1), lang)) gk_str_put(prefix, gk_lit_bstr_dup(LIT_PREFIX_1));
    else if (gk_str_eq(gk_lit_bstr(LIT_LANG_2), lang)) gk_str_put(prefix, gk_lit_bstr_dup(LIT_PREFIX_2));
    else if (gk_str_eq(gk_lit_bstr(LIT_LANG_3), lang)) gk_str_put(prefix, gk_lit_bstr_dup(LIT_PREFIX_3));
    // 8. One prompt, or one per player on the rows of players 1 and 2.
    if (gm_rdi32(gd::LastPlayerIndex) == 0) {
        one_prompt(p, 0, LOWER_Y);
    } else {
        one_prompt(p, 1, UPPER_Y);
        one_prompt(p, 2, LOWER_Y);
    }
    // 9.
    gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC});
    gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
    gk_form1(cpu, me, f1::g_00506EA0, {});
}
