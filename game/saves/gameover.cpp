// The game-over screen: every player's score goes into the high-score table,
// the last stage frame freezes as a dimmed still picture with noise,
// scratches and line tears, and a countdown from 9 runs at 40 ms per frame
// with one line per player (name and place). Player 0's confirm continues
// the game; back speeds the countdown up. When it runs out the picture
// shrinks to the centre, a white line grows from there and the screen fades.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_NOISE = 0x403914u,        // Single: threshold of the dark flicker and of the tears
    LIT_DOT_X = 0x4016B0u,      // Double: x range of the dots
    LIT_DOT_Y = 0x401758u,      // Double: y range of the dots
    LIT_DOT = 0x401738u,        // Single: dot size; divisor of the overlay alpha
    LIT_SCRATCH = 0x403ED0u,      // Single: scratch threshold
    LIT_SCRATCH_X = 0x403EC8u,    // Double: x range of the scratches
    LIT_SCRATCH_W = 0x4016D0u,    // Single: scratch width
    LIT_JITTER = 0x401748u,       // Single: countdown jitter scale
    LIT_JITTER_OFF = 0x401870u,   // Double: countdown jitter offset
    LIT_TEAR_STEP = 0x4024B4u,    // Single: tear-row step
    LIT_OVERLAY_OFF = 0x401730u,  // Double: overlay alpha offset
    LIT_CAPTION = 0x412534u,      // String: the caption
    LIT_PLACE_OTHER = 0x41255Cu,  // String: between name and place, in the other language
    LIT_PLACE = 0x412590u,        // String: between name and place
    LIT_PLACE_END = 0x412588u,    // String: after the place
    PROC_HIGHSCORE_INSERT = 0x577A90u, PROC_POLL = 0x5780C0u, PROC_RUMBLE_STOP = 0x57A3C0u,
    PROC_TEXT_OUT = 0x57DD50u, PROC_FONT = 0x57DE40u, PROC_FONT_DROP = 0x57DF40u, PROC_TEXT_WIDTH = 0x57DF80u,
    FRAME_W = 800, FRAME_H = 600, CENTRE_X = 400, CENTRE_Y = 300,
    FRAMES_PER_VALUE = 28, FAST_EXTRA = 9, FIRST_VALUE = 9, JITTER_FRAMES = 15, FRAME_MS = 40,
    DOTS = 100, SCRATCHES = 2, CAPTION_HEIGHT = 128, NAME_HEIGHT = 24,
    SHRINK_X = 8, SHRINK_Y = 6, GROW_X = 80, GROW_Y = 2, LINE_DONE = 150, FADE_FRAMES = 15,
    TEAR_LAST_ROW = 599, TEAR_WRAP = 598, TEAR_WIDE = 793, TEAR_NARROW = 785,
    WHITE = 0xFFFFFFu,            // RGB(255, 255, 255), QBColor(15)
    GAME_STATE_RUNNING = 0, GAME_STATE_LEAVE = 1,
};

// Locals in the guest frame.
enum : uint32_t {
    F_PLACE = 0,       // place(0), place(1)
    F_FREEZE = 8,      // the freeze surface
    F_VALUE = 12,      // the countdown value
    F_FRAMES = 16,     // the frame counter
    F_FINISHED = 20,   // Integer
    F_RESULT = 24,     // Integer
    F_TEAR = 28,       // the tear row
    F_LIMITER = 32,    // the saved FrameLimiterOn
    F_RES = 36,        // blit results
    F_FALSE = 40, F_TRUE = 44,  // Integers
    F_PLAYER = 48,     // Long 0: player 0 for the input tests
    F_MS = 52,         // Long: the frame interval
    F_TEXT = 56, F_FACE = 60,   // Strings
    F_COLOUR = 64, F_BACK = 68, // Longs
    F_W = 72, F_H = 76,         // Singles
    F_MISSING = 80,    // Variant: omitted
    F_VOLUME = 96,     // Variant: a volume
    F_I = 112, F_K = 116,
    F_ONE = 120,       // Single 1.0
    F_ALPHA = 124,     // Single
    F_FLAGS = 128,     // Long 0: play flags
    F_DESC = 132,
    F_BYTES = F_DESC + SV_DESC_BYTES,
};

struct go_ctx {
    guest_cpu* cpu;
    gk_frame& f;
    uint32_t me;
    uint32_t at(uint32_t off) const { return f.at(off); }
    uint32_t bb() const { return gm_rd32(me + me::BackBuffer); }
    bool drawn() const { return gk_is_true16(me + me::DrawThisFrame); }
    double rnd() const {
        var_set_error(f.at(F_MISSING), VAR_MISSING);
        return gk_import_fp(cpu, "#593", {f.at(F_MISSING)});
    }
    void blend_on() const { gk_form1(cpu, me, f1::g_00506EA0, {}); }
    void blend_off() const { gk_form1(cpu, me, f1::g_005071C0, {}); }
    void colour(uint32_t quad, float r, float g, float b, float a) const {
        gk_form1(cpu, me, f1::g_005064E0, {me + quad, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
    }
    void rect(uint32_t quad, float x1, float y1, float x2, float y2) const {
        gk_form1(cpu, me, f1::g_00506270, {me + quad, gk_r4_arg(x1), gk_r4_arg(y1), gk_r4_arg(x2), gk_r4_arg(y2)});
    }
    void draw(uint32_t quad, bool additive) const {
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + quad), f.at(additive ? F_TRUE : F_FALSE)});
    }
    // Text at (x, y) in a colour, transparent.
    void text(int32_t x, int32_t y, uint32_t colour) const {
        gm_wr32(f.at(F_COLOUR), colour);
        gk_call(cpu, PROC_TEXT_OUT, {f.at(F_TEXT), (uint32_t)x, (uint32_t)y, me + me::TextDC,
                                     f.at(F_COLOUR), f.at(F_BACK), f.at(F_FALSE)});
    }
    void font(uint32_t face, int32_t height) const {
        gk_str_put(f.at(F_FACE), gk_lit_bstr_dup(face));
        gk_call(cpu, PROC_FONT, {me + me::TextDC, f.at(F_FACE), (uint32_t)height});
    }
    void font_drop() const { gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC}); }
    void bltfast(int32_t x, int32_t y, uint32_t src, uint32_t rect) const {
        gk_method(cpu, bb(), GK_DDSURFACE7_BLTFAST, {(uint32_t)x, (uint32_t)y, src, rect, GK_DDBLTFAST_WAIT, f.at(F_RES)},
                  GK_IFACE_DDSURFACE7);
    }
};

void put_rect(uint32_t r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    gm_wr32(r + 0, (uint32_t)l);
    gm_wr32(r + 4, (uint32_t)t);
    gm_wr32(r + 8, (uint32_t)rt);
    gm_wr32(r + 12, (uint32_t)b);
}

// B.1: the still picture with the dark flicker, dots and scratches.
void countdown_noise(const go_ctx& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    gk_method(cpu, c.bb(), GK_DDSURFACE7_BLTFAST,
              {0, 0, gm_rd32(c.at(F_FREEZE)), me + me::BlitRectA, GK_DDBLTFAST_WAIT, c.at(F_RES)}, GK_IFACE_DDSURFACE7);
    c.blend_on();
    if (gk_gt(c.rnd(), gk_lit_r4(LIT_NOISE))) {
        c.colour(me::QuadBackground, 0.0f, 0.0f, 0.0f, 0.1f);
        c.draw(me::QuadBackground, false);
    }
    c.colour(me::QuadBackground, 1.0f, 1.0f, 1.0f, 0.8f);
    const float s = gk_lit_r4(LIT_DOT);
    for (gk_for k(c.at(F_K), 0, DOTS); k.test(); k.next()) {
        const float x = (float)gk_fpi4(cpu, c.rnd() * gk_lit_r8(LIT_DOT_X));
        const float y = (float)gk_fpi4(cpu, c.rnd() * gk_lit_r8(LIT_DOT_Y));
        c.rect(me::QuadBackground, x, y, gk_r4((double)x + s), gk_r4((double)y + s));
        c.draw(me::QuadBackground, true);
    }
    for (gk_for k(c.at(F_K), 0, SCRATCHES); k.test(); k.next()) {
        if (!gk_gt(c.rnd(), gk_lit_r4(LIT_SCRATCH))) continue;
        const float x = (float)gk_fpi4(cpu, c.rnd() * gk_lit_r8(LIT_SCRATCH_X));
        c.rect(me::QuadBackground, x, 0.0f, gk_r4((double)x + gk_lit_r4(LIT_SCRATCH_W)), (float)FRAME_H);
        c.draw(me::QuadBackground, true);
    }
}

// B.4: the caption, the countdown, the name lines and the line tears.
void countdown_texts(const go_ctx& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    c.blend_off();
    gk_method(cpu, c.bb(), GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    c.font(lit::GameOverCaptionFace, CAPTION_HEIGHT);
    gk_str_put(c.at(F_TEXT), gk_lit_bstr_dup(LIT_CAPTION));
    c.text(78, 198, 0);
    c.text(82, 202, 0);
    c.text(80, 200, WHITE);
    int32_t x = 620, y = 200;
    if (gm_rdi32(c.at(F_FRAMES)) < (int32_t)JITTER_FRAMES)
        y = gk_fpi4(cpu, 200.0 + c.rnd() * gk_lit_r4(LIT_JITTER) - gk_lit_r8(LIT_JITTER_OFF));
    gk_str_put(c.at(F_TEXT), gk_int_text(gm_rdi32(c.at(F_VALUE))));
    c.text(x - 2, y - 2, 0);
    c.text(x + 2, y + 2, 0);
    c.text(x, y, WHITE);
    c.font_drop();
    for (gk_for l(c.at(F_I), 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t p = gk_fixed_elem(me + me::Players, i);
        c.font(lit::MenuFontFace, NAME_HEIGHT);
        const bool other = gk_str_eq(gm_rd32(gd::LanguageCode), gk_lit_bstr(lit::OtherLanguage));
        uint32_t line = bstr_dup(p ? gm_rd32(p + rec::PlayerRecord::PlayerName) : 0);
        line = gk_cat_free(line, gk_lit_bstr(other ? LIT_PLACE_OTHER : LIT_PLACE));
        uint32_t place = gk_int_text(i <= 1 ? gm_rdi32(c.at(F_PLACE + 4u * (uint32_t)i)) : 0);
        line = gk_cat_free(line, place);
        bstr_free(place);
        gk_str_put(c.at(F_TEXT), gk_cat_free(line, gk_lit_bstr(LIT_PLACE_END)));
        gk_call(cpu, PROC_TEXT_WIDTH, {gm_rd32(me + me::TextDC), c.at(F_TEXT), c.at(F_W), c.at(F_H)});
        const int32_t half = gk_fpi4(cpu, gm_rdf(c.at(F_W))) / 2;
        c.text(399 - half, 489 + 20 * i, 0);
        c.text(400 - half, 490 + 20 * i, WHITE);
        c.font_drop();
    }
    gk_method(cpu, c.bb(), GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
    // The tear row moves on; now and then three rows shift right.
    int32_t row = gk_fpi4(cpu, (double)gm_rdi32(c.at(F_TEAR)) + c.rnd() * gk_lit_r4(LIT_TEAR_STEP));
    if (row > (int32_t)TEAR_LAST_ROW) row = row % (int32_t)TEAR_WRAP + 1;
    gm_wr32(c.at(F_TEAR), (uint32_t)row);
    if (gk_gt(c.rnd(), gk_lit_r4(LIT_NOISE))) {
        const uint32_t src = me + me::SrcRect;
        put_rect(src, 0, row - 1, TEAR_WIDE, row);
        c.bltfast(7, row - 1, c.bb(), src);
        put_rect(src, 0, row + 1, TEAR_WIDE, row + 2);
        c.bltfast(7, row + 1, c.bb(), src);
        put_rect(src, 0, row, TEAR_NARROW, row + 1);
        c.bltfast(15, row, c.bb(), src);
    }
}

// C: the switch-off.
void switch_off(const go_ctx& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me, d = me + me::DestRect, s = me + me::SrcRect;
    if (c.drawn()) {
        c.blend_on();
        c.colour(me::QuadBackground, 0.0f, 0.0f, 0.0f, 0.15f);
        c.rect(me::QuadBackground, 0.0f, 0.0f, (float)FRAME_W, (float)FRAME_H);
        c.draw(me::QuadBackground, false);
    }
    if (gm_rdi32(d) < (int32_t)CENTRE_X) {
        put_rect(d, gm_rdi32(d) + SHRINK_X, gm_rdi32(d + 4) + SHRINK_Y, gm_rdi32(d + 8) - SHRINK_X,
                 gm_rdi32(d + 12) - SHRINK_Y);
        if (c.drawn()) {
            gk_method(cpu, c.bb(), GK_DDSURFACE7_BLT,
                      {d, gm_rd32(c.at(F_FREEZE)), me + me::BlitRectA, SV_DDBLT_WAIT_ASYNC, c.at(F_RES)},
                      GK_IFACE_DDSURFACE7);
            c.blend_off();
        }
        put_rect(s, CENTRE_X, CENTRE_Y, CENTRE_X, CENTRE_Y);
    } else if (gm_rdi32(s) < -(int32_t)LINE_DONE) {
        if (c.drawn()) c.blend_off();
        gm_wr32(c.at(F_FRAMES), (uint32_t)(gm_rdi32(c.at(F_FRAMES)) + 1));
        if (gm_rdi32(c.at(F_FRAMES)) == (int32_t)FADE_FRAMES) {
            gm_wr16(c.at(F_RESULT), GK_FALSE);
            gm_wr32(gd::GameState, GAME_STATE_LEAVE);
        }
    } else {
        gm_wr32(c.at(F_FRAMES), 0);
        put_rect(s, gm_rdi32(s) - GROW_X, gm_rdi32(s + 4) - GROW_Y, gm_rdi32(s + 8) + GROW_X, gm_rdi32(s + 12) + GROW_Y);
        if (c.drawn()) {
            c.colour(me::QuadFullScreen, 1.0f, 1.0f, 1.0f, 1.0f);
            c.rect(me::QuadFullScreen, (float)gm_rdi32(s), (float)gm_rdi32(s + 4), (float)gm_rdi32(s + 8),
                   (float)gm_rdi32(s + 12));
            c.draw(me::QuadFullScreen, false);
            c.blend_off();
        }
    }
}

// D.1: the whole frame scaled into the overlay texture and laid back over
// itself with a flickering alpha.
void overlay(const go_ctx& c) {
    static gk_site site = {"g_00521790 SpriteDefs", 0};
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    c.blend_on();
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    gk_ref e = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadOverlay), &site);
    const uint32_t tex = e.ok() ? e.a + rec::SpriteDefRecord::SrcRect : c.at(F_DESC);
    gk_method(cpu, e.rd32(rec::SpriteDefRecord::Surface), GK_DDSURFACE7_BLT,
              {tex, c.bb(), me + me::BlitRectA, GK_DDBLT_WAIT, c.at(F_RES)}, GK_IFACE_DDSURFACE7);
    gm_wrf(c.at(F_ONE), 1.0f);
    gm_wrf(c.at(F_ALPHA), gk_r4(c.rnd() / gk_lit_r4(LIT_DOT) + gk_lit_r8(LIT_OVERLAY_OFF)));
    gk_form1(cpu, me, f1::g_005065F0,
             {gm_rd32(me + me::QuadOverlay), tex, me + me::BlitRectA, c.at(F_ONE), c.at(F_ONE), c.at(F_ONE),
              c.at(F_ALPHA), 0});
    c.draw(me::QuadOverlay, false);
    c.blend_off();
}

}  // namespace

void g_00521790(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0), result_ref = f.arg(1);
    go_ctx c{cpu, f, me};
    gk_import(cpu, "__vbaOnError", {1});
    gm_wr16(f.at(F_TRUE), GK_TRUE);
    // Phase 1. 1. Every player's score into the table.
    for (gk_for l(f.at(F_I), 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t p = gk_fixed_elem(me + me::Players, i);
        if (!p) continue;
        const uint32_t place = gk_call(cpu, PROC_HIGHSCORE_INSERT,
                                       {p + rec::PlayerRecord::PlayerName, p + rec::PlayerRecord::Score,
                                        p + rec::PlayerRecord::RunId});
        if (i <= 1) gm_wr32(f.at(F_PLACE + 4u * (uint32_t)i), place);
    }
    // 2. Player 1 went in at or above player 0 and pushed it down.
    if (gm_rdi32(gd::LastPlayerIndex) == 1 && gm_rdi32(f.at(F_PLACE + 4)) <= gm_rdi32(f.at(F_PLACE)))
        gm_wr32(f.at(F_PLACE), (uint32_t)(gm_rdi32(f.at(F_PLACE)) + 1));
    // 3. The freeze surface.
    sv_surface_desc(f.at(F_DESC), FRAME_W, FRAME_H);
    sv_create_surface(cpu, f.at(F_DESC), f.at(F_FREEZE));
    gmem_fill(f.at(F_DESC), 0, SV_DESC_BYTES, "g_00521790");
    // 4. The frame dimmed.
    c.blend_on();
    c.colour(me::QuadBackground, 0.0f, 0.0f, 0.0f, 0.3f);
    c.rect(me::QuadBackground, 0.0f, 0.0f, (float)FRAME_W, (float)FRAME_H);
    c.draw(me::QuadBackground, false);
    c.blend_off();
    // 5. Frozen.
    gk_method(cpu, gm_rd32(f.at(F_FREEZE)), GK_DDSURFACE7_BLTFAST,
              {0, 0, c.bb(), me + me::BlitRectA, GK_DDBLTFAST_WAIT, f.at(F_RES)}, GK_IFACE_DDSURFACE7);
    // 6.
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    gk_call(cpu, PROC_RUMBLE_STOP, {f.at(F_MISSING)});
    // 7.
    gm_wr32(f.at(F_VALUE), FIRST_VALUE);
    gm_wr16(f.at(F_FINISHED), GK_FALSE);
    gm_wr32(f.at(F_FRAMES), 0);
    gk_import(cpu, "__vbaCopyBytes", {16, me + me::DestRect, me + me::BlitRectA});
    // 8. The game-over music.
    if (gk_is_true16(gd::SoundEnabled)) {
        gk_declare(cpu, SV_DECL_STOP_OGG, {});
        uint32_t path = bstr_concat(gm_rd32(gd::SoundFolder), gk_lit_bstr(lit::GameOverMusicFile));
        uint32_t ansi = bstr_to_bytestr(path);
        int32_t r = (int32_t)gk_declare(cpu, SV_DECL_PLAY_OGG, {ansi});
        bstr_free(ansi);
        bstr_free(path);
        if (r != -1 && gk_log_on()) gk_log(cpu, gk_lit_bstr(lit::GameOverMusicLog));
        gk_declare(cpu, SV_DECL_OGG_VOLUME, {gm_rd32(gd::MusicVolume)});
    }
    // 9.
    gm_wr16(f.at(F_LIMITER), gm_rd16(me + me::FrameLimiterOn));
    gm_wr16(me + me::FrameLimiterOn, GK_TRUE);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);

    // Phase 2: the frame loop.
    while (gm_rdi32(gd::GameState) == (int32_t)GAME_STATE_RUNNING) {
        // A.
        gk_call(cpu, PROC_POLL, {});
        if (!gk_is_true16(f.at(F_FINISHED))) {
            // B. The countdown.
            if (c.drawn()) countdown_noise(c);
            if (gk_declare(cpu, SV_DECL_GET_FOCUS, {}) == gm_rd32(gd::MainWindowHandle)) {
                if (gk_form1_i16(cpu, me, f1::g_00550340, {f.at(F_PLAYER)}) != 0) {
                    gm_wr32(gd::GameState, GAME_STATE_LEAVE);
                    gm_wr16(f.at(F_RESULT), GK_TRUE);
                }
                if (gk_form1_i16(cpu, me, f1::g_005506C0, {f.at(F_PLAYER)}) != 0)
                    gm_wr32(f.at(F_FRAMES), (uint32_t)(gm_rdi32(f.at(F_FRAMES)) + FAST_EXTRA));
            }
            gm_wr32(f.at(F_FRAMES), (uint32_t)(gm_rdi32(f.at(F_FRAMES)) + 1));
            if (gm_rdi32(f.at(F_FRAMES)) >= (int32_t)FRAMES_PER_VALUE) {
                gm_wr32(f.at(F_FRAMES), 0);
                gm_wr32(f.at(F_VALUE), (uint32_t)(gm_rdi32(f.at(F_VALUE)) - 1));
                if (gm_rdi32(f.at(F_VALUE)) == 0) gm_wr16(f.at(F_FINISHED), GK_TRUE);
            }
            if (c.drawn()) countdown_texts(c);
        } else {
            // C.
            switch_off(c);
        }
        // D.
        if (c.drawn()) overlay(c);
        if (c.drawn() && gk_is_true16(gd::SoundEnabled)) gk_declare(cpu, SV_DECL_UPDATE_OGG, {});
        gk_form1(cpu, me, f1::g_004D0D80, {f.at(F_TRUE)});
        gm_wr32(f.at(F_MS), FRAME_MS);
        gk_form1(cpu, me, f1::g_00505950, {f.at(F_MS)});
    }

    // Phase 3.
    gm_wr16(me + me::FrameLimiterOn, gm_rd16(f.at(F_LIMITER)));
    gm_wr16(me + me::ScreenFlashFlag, GK_TRUE);
    if (gk_is_true16(gd::SoundEnabled)) {
        gk_declare(cpu, SV_DECL_STOP_OGG, {});
        if (gk_is_true16(f.at(F_RESULT))) {
            var_set_error(f.at(F_MISSING), VAR_MISSING);
            var_set_i4(f.at(F_VOLUME), gm_rdi32(gd::MessageSoundVolume));
            gk_form1(cpu, me, f1::g_004EEAA0,
                     {me + me::SndMenuC, f.at(F_FLAGS), f.at(F_MISSING), f.at(F_VOLUME), f.at(F_MISSING), f.at(F_MISSING)});
        }
    }
    if (gm_rdi32(gd::GameState) != (int32_t)SV_GAME_STATE_CLOSING) gm_wr32(gd::GameState, GAME_STATE_RUNNING);
    gm_wr16(result_ref, gm_rd16(f.at(F_RESULT)));
    gk_obj_free(cpu, f.at(F_FREEZE));
    gk_str_put(f.at(F_TEXT), 0);
    gk_str_put(f.at(F_FACE), 0);
    f.ret(2, 0);
}
