// The message line: a stage message played part by part as a radio
// transmission, each part a text line for the message list, a voice sample
// for the other timer and a number of frames of speaker portrait under a
// noise window that fades in and out.
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include "game/ships/ships_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace shp;

namespace {
// Plays a pending stage message part by part, one step per call while MessagePending is set. A
// MessagePartTimer of 0 sends the call to start_part, which reads the next part from the chosen
// text line and sets the timer; other values go to run_part, which counts it down and draws. A
// part whose length comes out as 0 closes the message and enters it in the play history, while a
// broken definition, section or line ends it through abandon. Progress lives in form fields and in
// two static cells, MessageFade and MessageSprite, which are reused for unrelated values.
typedef rec::MessageDefRecord MD;
typedef rec::MessageTextSection MS;
typedef rec::MessageHistoryRecord MH;
typedef rec::SpriteDefRecord SD;

// The D_ and S_ entries are addresses of constants, not values. D_ ones are read with gk_lit_r8
// and S_ ones with gk_lit_r4, so the prefix has to match the reader.
enum : uint32_t {
    D_FIRST_FRAME = 0x402C80u, D_FADE_DIV = 0x4024F0u, D_NOISE_DIV = 0x402668u,
    S_NOISE = 0x402714u, S_ONE = 0x4016D0u, S_GLITCH = 0x4038E0u, S_GLITCH_RANGE = 0x401748u,
    FIELD_SPLITTER = 0x00576270u,  // module procedure: field n of a text
    DDBLT_WAIT_FLAG = 0x8000000u,  // the flags of the portrait's Blt
    VOICE_TIMER_CONTROL = 1,
};
enum : int32_t {
    FLICKER = 5, FRAME_LAST = 31,
    FADE_EDGE = 20, FADE_MAX = 55, NOISE_TOP = 70,
    LENGTH_DIV = 16, FIELDS = 4,
    WIN_L = 5, WIN_T = 542, WIN_R = 84, WIN_B = 592,
    PORTRAIT_X = 20, PORTRAIT_Y = 542,
    HISTORY_NEW = 1, HISTORY_COUNTED = 2, HISTORY_FULL = 0,
};

// Returns 0 when the index has no element, and callers test for that before they read the record.
uint32_t def_of(uint32_t me) {
    static gk_site s = {"g_005101E0 MessageDefs", 0};
    return gk_elem_checked(gk_dyn(gd::MessageDefs), gm_rdi32(me + me::MessageIndex), &s);
}

void rect(uint32_t at, int32_t l, int32_t t, int32_t r, int32_t b) {
    gm_wr32(at + 0, (uint32_t)l);
    gm_wr32(at + 4, (uint32_t)t);
    gm_wr32(at + 8, (uint32_t)r);
    gm_wr32(at + 12, (uint32_t)b);
}

// A noise window of the noise texture: four Rnd draws; flipped at random.
void noise_window(guest_cpu* cpu, uint32_t at) {
    const double w = gk_lit_r4(S_NOISE), one = gk_lit_r4(S_ONE);
    const int32_t l = gk_fpi4(cpu, w * rnd(cpu));
    const int32_t t = gk_fpi4(cpu, w * rnd(cpu));
    const int32_t r = gk_fpi4(cpu, l + w * (2.0 * std::floor(2.0 * rnd(cpu)) - one));
    const int32_t b = gk_fpi4(cpu, t + w * (2.0 * std::floor(2.0 * rnd(cpu)) - one));
    rect(at, l, t, r, b);
}

// The noise window over the panel corner at opacity a.
void noise(guest_cpu* cpu, uint32_t me, double a) {
    rect(me + me::SrcRect, WIN_L, WIN_T, WIN_R, WIN_B);
    noise_window(cpu, me + me::DestRect);
    gk_frame f(cpu, 20);
    gm_wrf(f.at(0), 1.0f);
    gm_wrf(f.at(4), 1.0f);
    gm_wrf(f.at(8), 1.0f);
    gm_wrf(f.at(12), (float)a);
    const uint32_t q = gm_rd32(me + me::QuadFlash);
    gk_form1(cpu, me, f1::g_005065F0, {q, me + me::DestRect, me + me::SrcRect, f.at(0), f.at(4), f.at(8), f.at(12), 0});
    gk_form1(cpu, me, f1::g_005072D0, {q, f.at(16)});
}

// Field n of the line, trimmed (a new BSTR).
uint32_t field(guest_cpu* cpu, uint32_t line, int32_t n) {
    gk_frame f(cpu, 36);  // +0 result Variant, +16 delimiter, +20 missing Variant
    gm_wr32(f.at(16), gk_lit_bstr(lit::MessageFieldDelimiter));
    var_set_error(f.at(20), VAR_MISSING);
    gk_call(cpu, FIELD_SPLITTER, {f.at(0), line, (uint32_t)n, f.at(16), f.at(20)});
    const uint32_t raw = var_to_bstr(cpu, f.at(0));
    var_clear(cpu, f.at(0));
    const uint32_t out = gk_trim(raw);
    bstr_free(raw);
    return out;
}

// A message that cannot go on: it ends with nothing appended and the history unchanged.
void abandon(uint32_t me, const char* why) {
    static gk_site s_abandon = {"g_005101E0 message abandoned", 0};
    if (gk_site_once(&s_abandon)) {
        SDL_Log("jogo: g_005101E0: mensagem %d terminada: %s", gm_rdi32(me + me::MessageIndex), why);
    }
    gm_wr16(me + me::MessagePending, GK_FALSE);
}

// The run count of a message with a play limit.
void history(guest_cpu* cpu, uint32_t me, uint32_t def, uint32_t sb) {
    const uint32_t fade = sb + st::MessageFade, k_cell = sb + st::MessageSprite;
    gm_wr32(fade, HISTORY_NEW);
    const int32_t max = gm_rdi32(def + MD::ShowLimit);
    if (max == 0) return;
    const int32_t current = gm_rdi32(me + me::MessageIndex);
    for (gk_for k(k_cell, 0, gm_rdi32(me + me::MessageShownHighest)); k.test(); k.next()) {
        const uint32_t e = gk_elem(gk_dyn(me + me::MessageShownTable), k.i());
        if (!e || gm_rdi32(e + MH::MessageDef) != current) continue;
        if (gm_rdi32(e + MH::TimesShown) < max) {
            gm_wr32(e + MH::TimesShown, (uint32_t)(gm_rdi32(e + MH::TimesShown) + 1));
            gm_wr32(fade, HISTORY_COUNTED);
        } else {
            gm_wr32(fade, HISTORY_FULL);
        }
    }
    // HISTORY_NEW is still there only if no entry matched, so a message gets at most one entry
    // from here.
    if (gm_rdi32(fade) != HISTORY_NEW) return;
    const int32_t top = gm_rdi32(me + me::MessageShownHighest) + 1;
    gk_import(cpu, "__vbaRedimPreserve", {GK_FADF_PLAIN, MH::SIZE, me + me::MessageShownTable, 0, 1, (uint32_t)top, 0});
    gm_wr32(me + me::MessageShownHighest, (uint32_t)top);
    // The element is looked up after the resize, since ReDim Preserve may move the array and leave
    // earlier element addresses stale.
    const uint32_t e = gk_elem(gk_dyn(me + me::MessageShownTable), top);
    if (e) {
        gm_wr32(e + MH::MessageDef, (uint32_t)current);
        gm_wr32(e + MH::TimesShown, 1);
    }
}

// Each part takes four fields of the line: part 1 reads fields 1, 3 and 4, part 2 reads 5, 7 and
// 8. The line is picked at part 0 and kept in MessageLine, so all parts of one message come from
// the same line.
void start_part(guest_cpu* cpu, uint32_t me) {
    static gk_site s_sect = {"g_005101E0 MessageTextSections", 0};
    static gk_site s_line = {"g_005101E0 message line", 0};
    const uint32_t sb = gk_form1_statics(me);
    gk_form1(cpu, me, f1::g_00510070, {});
    const uint32_t def = def_of(me);
    const uint32_t sect = def ? gk_elem_checked(gk_dyn(me + me::MessageTextSections), gm_rdi32(def + MD::TextSection), &s_sect) : 0;
    if (gm_rdi32(me + me::MessagePart) == 0) {
        gm_wr32(me + me::MessageFrame, (uint32_t)gk_fpi4(cpu, rnd(cpu) * gk_lit_r8(D_FIRST_FRAME)));
        // A flicker count of 0 makes the first run_part step the portrait frame at once.
        gm_wr32(me + me::MessageFlicker, 0);
        const int32_t highest = sect ? gm_rdi32(sect + MS::LastLine) : -1;
        gm_wr32(me + me::MessageLine, (uint32_t)gk_fpi4(cpu, std::floor(rnd(cpu) * (double)(highest + 1))));
        if (!sect) return abandon(me, "sem definição ou seção");
        // A section loaded without lines keeps the lines of an earlier file in its array.
        if (highest < 0) return abandon(me, "seção sem linhas");
    }
    // Later parts skip the block above and need this test too. sect is 0 whenever def is 0, so def
    // can be used below without a test of its own.
    if (!sect) return abandon(me, "sem definição ou seção");
    const int32_t k = gm_rdi32(me + me::MessagePart) + 1;
    gm_wr32(me + me::MessagePart, (uint32_t)k);
    const uint32_t line_cell = gk_elem_checked(gk_dyn(sect + MS::Lines), gm_rdi32(me + me::MessageLine), &s_line);
    if (!line_cell || gm_rdi32(me + me::MessageLine) > gm_rdi32(sect + MS::LastLine)) return abandon(me, "linha fora da seção");
    const uint32_t line = gm_rd32(line_cell);

    // The mode is written into the message definition itself, where run_part reads it back on
    // every frame of the part.
    gk_str_put(def + MD::PortraitMode, field(cpu, line, FIELDS * k - 3));
    {
        gk_frame f(cpu, 4);
        gm_wr32(f.at(0), field(cpu, line, FIELDS * k));
        gk_form1(cpu, me, f1::g_0050FB90, {f.at(0)});
        bstr_free(gm_rd32(f.at(0)));
    }
    const uint32_t len_text = field(cpu, line, FIELDS * k - 1);
    // Integer division: a field of 1000 gives 62 frames, and one of 15 gives 0 and so ends the
    // message.
    const int32_t length = gk_fpi4(cpu, var_bstr_number(len_text, 1)) / LENGTH_DIV;
    bstr_free(len_text);
    gm_wr32(me + me::MessagePartLength, (uint32_t)length);
    gm_wr32(me + me::MessagePartTimer, (uint32_t)length);
    if (length <= 0) {
        // A negative length would never count down to 0: it ends the message as 0 does.
        if (length < 0) {
            static gk_site s_length = {"g_005101E0 negative part length", 0};
            if (gk_site_once(&s_length)) {
                SDL_Log("jogo: g_005101E0: parte %d da mensagem %d com duração %d (termina)", k,
                        gm_rdi32(me + me::MessageIndex), length);
            }
            gm_wr32(me + me::MessagePartLength, 0);
            gm_wr32(me + me::MessagePartTimer, 0);
        }
        gm_wr16(me + me::MessagePending, GK_FALSE);
        history(cpu, me, def, sb);
        return;
    }
    // The timer is merely switched on here; no sample is played by this function.
    if (gm_rdi16(gd::SoundEnabled) != 0) {
        gk_frame f(cpu, 4);
        const uint32_t timer = gk_form_control(cpu, me, VOICE_TIMER_CONTROL, f.at(0));
        gk_method(cpu, timer, GK_CTL_ENABLED, {(uint32_t)gk_bool(1)}, GK_IFACE_TIMER);
        gk_obj_free(cpu, f.at(0));
    }
}

// The countdown and the frame step come before the early returns, so a hidden portrait or an
// undrawn frame still uses up the part's time. Rnd is drawn only on frames that get as far as the
// noise.
void run_part(guest_cpu* cpu, uint32_t me) {
    static gk_site s_frame = {"g_005101E0 PortraitSprites", 0};
    static gk_site s_sprite = {"g_005101E0 SpriteDefs", 0};
    const uint32_t sb = gk_form1_statics(me);
    const int32_t timer = gm_rdi32(me + me::MessagePartTimer) - 1;
    gm_wr32(me + me::MessagePartTimer, (uint32_t)timer);
    gm_wr32(me + me::MessageFlicker, (uint32_t)(gm_rdi32(me + me::MessageFlicker) - 1));
    // Reloading 5 gives one step every five calls; after frame 31 the count returns to 0, so a
    // full cycle takes 160 calls.
    if (gm_rdi32(me + me::MessageFlicker) <= 0) {
        gm_wr32(me + me::MessageFlicker, FLICKER);
        gm_wr32(me + me::MessageFrame, (uint32_t)(gm_rdi32(me + me::MessageFrame) + 1));
        if (gm_rdi32(me + me::MessageFrame) > FRAME_LAST) gm_wr32(me + me::MessageFrame, 0);
    }
    const uint32_t def = def_of(me);
    const uint32_t mode = def ? gm_rd32(def + MD::PortraitMode) : 0;
    if (gk_str_eq(mode, gk_lit_bstr(lit::PortraitHidden))) return;
    if (gm_rdi16(me + me::DrawThisFrame) == 0) return;
    const int32_t length = gm_rdi32(me + me::MessagePartLength);
    const uint32_t fade = sb + st::MessageFade, sprite = sb + st::MessageSprite;
    // The smaller of frames elapsed and frames left. For length 100 it climbs from 1 to 50 and
    // falls back to 0. Below 20 there is noise without a portrait, so a part shorter than 40
    // frames never shows one.
    gm_wr32(fade, (uint32_t)std::min(length - timer, timer));
    if (gm_rdi32(fade) < FADE_EDGE) {
        noise(cpu, me, gm_rdi32(fade) / gk_lit_r8(D_FADE_DIV));
        return;
    }
    if (!gk_str_eq(mode, gk_lit_bstr(lit::PortraitNoiseOnly))) {
        // The frame comes from saved state: a frame outside the table is not drawn.
        const uint32_t frame = gk_elem_checked(gk_fixed_sa(me + me::PortraitSprites), gm_rdi32(me + me::MessageFrame), &s_frame);
        if (frame) {
            gm_wr32(sprite, gm_rd32(frame));
            if (gk_lt(rnd(cpu), gk_lit_r4(S_GLITCH))) {
                const uint32_t d = gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(sprite), &s_sprite);
                const uint32_t src = me + me::DestRect, dst = me + me::SrcRect;
                if (d) gmem_move(src, d + SD::SrcRect, 16, "g_005101E0");
                // The size is measured before the source is cut, so the target keeps the full
                // portrait size. With source rows 0 to 50 and g = 10, rows 10 to 40 are stretched
                // over 50 rows, which distorts the picture for one frame.
                const int32_t w = gm_rdi32(src + 8) - gm_rdi32(src), h = gm_rdi32(src + 12) - gm_rdi32(src + 4);
                rect(dst, PORTRAIT_X, PORTRAIT_Y, PORTRAIT_X + w, PORTRAIT_Y + h);
                const int32_t g = gk_fpi4(cpu, (double)gk_lit_r4(S_GLITCH_RANGE) * rnd(cpu));
                gm_wr32(src + 4, (uint32_t)g);
                gm_wr32(src + 12, (uint32_t)(gm_rdi32(src + 12) - g));
                if (d) {
                    gk_frame f(cpu, 4);
                    gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLT,
                              {dst, gm_rd32(d + SD::Surface), src, DDBLT_WAIT_FLAG, f.at(0)}, GK_IFACE_DDSURFACE7);
                }
            } else {
                gk_frame f(cpu, 4);  // useQuad False
                gk_form1(cpu, me, f1::g_004D1190, {sprite, PORTRAIT_X, PORTRAIT_Y, f.at(0)});
            }
        }
    }
    // The sprite cell is free again once the portrait is drawn and now holds the capped fade. The
    // numerator falls from 50 at fade 20 to 15 at fade 55 and stays there, so the noise thins over
    // the portrait but does not vanish.
    gm_wr32(sprite, (uint32_t)std::min<int32_t>(gm_rdi32(fade), FADE_MAX));
    noise(cpu, me, (NOISE_TOP - gm_rdi32(sprite)) / gk_lit_r8(D_NOISE_DIV));
}
}  // namespace

void g_005101E0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    if (gm_rdi16(me + me::MessagePending) != 0) {
        if (gm_rdi32(me + me::MessagePartTimer) == 0) start_part(cpu, me);
        else run_part(cpu, me);
    }
    RET(1, 0);
}
