// The logo screens: one picture out of a pack, shown frame by frame. The
// first logo plays a sound, draws the picture three times as wobbling light
// polygons with flashes and a sideways ripple, then holds the still picture
// and ends with a screen transition; the others fade the picture in and fly
// out of it, the frame shrinking into itself. And the light polygon drawer:
// a textured grid of triangle strips whose texture coordinates wobble.
#include "game/frontend/frontend_internal.h"
#include <cmath>
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

typedef rec::TLVertexRecord TV;
typedef rec::RectRecord RR;
typedef rec::SpriteDefRecord SD;

enum : uint32_t {
    D3DRENDERSTATE_SRCBLEND = 19, D3DRENDERSTATE_DESTBLEND = 20, D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6,
    // D3DFVF_TLVERTEX means the vertices are already transformed and lit, so the positions written
    // further down are screen pixels.
    D3DPT_TRIANGLESTRIP = 5, D3DFVF_TLVERTEX = 0x1C4, DDBLTFAST_DONOTWAIT = 0x20,
};
// Both clock limits count loop passes, not milliseconds; the MS_ values are the pace handed to
// frame_end. RIPPLE_BAND is both the loop step and the height of a band, so bands starting at 90,
// 97, 104 and so on meet without gap or overlap.
enum : int32_t {
    SCREEN_W = 800, SCREEN_H = 600, LIGHT_LAST_CLOCK = 90, GRID_CELLS = 20, RIPPLE_FIRST = 90, RIPPLE_LAST = 510,
    RIPPLE_BAND = 7, RIPPLE_MIN_SHIFT = 2, FLY_MARGIN = 16, FLY_FRAMES = 50, SAMPLE_RATE = 44100,
    MS_LIGHT = 31, MS_PICTURE = 25, MS_FLY = 16, SCENE_VALUE = 4, SCENE_MODE = 1,
};

// The logo's guest frame.
enum : uint32_t {
    // Byte offsets into the LOGO_BYTES frame. The L_ slots keep their values through the whole
    // logo, while the XT_ slots are scratch that the helpers overwrite. The 13 words from 68 end
    // at 120, where three 16-byte Variants follow and end at 168, so a new slot means moving
    // everything after it.
    L_FOLDER = 0, L_SPRITE = 4, L_SOUND = 8, L_FADE = 12, L_CLOCK_START = 16, L_ANGLE_B = 20, L_ANGLE_HOLD = 24,
    L_KEY = 28, XT_STR = 32, XT_STR2 = 36, XT_LONG = 40, XT_LONG2 = 44, XT_BOOL = 48, XT_BOOL2 = 52, XT_RESULT = 56,
    XT_SINGLE = 60, XT_SINGLE2 = 64,
    XT_POLY = 68,         // 13 words: the light polygon's arguments
    XT_MISSING = 120, XT_POSITION = 136, XT_VOLUME = 152, LOGO_BYTES = 168,
};
// The arguments of one light polygon in XT_POLY.
enum : uint32_t {
    // Offsets relative to XT_POLY, in the order g_00552FB0 takes its arguments.
    P_LEFT = 0, P_TOP = 4, P_WIDTH = 8, P_HEIGHT = 12, P_CELLS = 16, P_RED = 20, P_GREEN = 24, P_BLUE = 28,
    P_ALPHA = 32, P_WOBBLE_U = 36, P_WOBBLE_V = 40, P_TEXTURE = 44, P_ADDITIVE = 48,
};

// Passed to each phase in place of globals. It only borrows the frame, which lives in g_00553730,
// so it must not outlast that call.
struct logo_ctx {
    guest_cpu* cpu;
    gk_frame* f;
    uint32_t me, statics;
    uint32_t at(uint32_t off) const { return f->at(off); }
};

// An entry of SinTable read directly; an index outside the table reads 0.
double sin_at(uint32_t me, int32_t i) {
    // Unlike table_fn this lookup does not wrap, so it suits angles already known to lie inside
    // the table.
    uint32_t e = gk_fixed_elem(me + me::SinTable, i);
    return e ? gm_rdf(e) : 0.0;
}
double cos_at(uint32_t me, int32_t i) {
    uint32_t e = gk_fixed_elem(me + me::CosTable, i);
    return e ? gm_rdf(e) : 0.0;
}

// Overwrites XT_MISSING with an omitted-argument Variant and rounds the result to Single. Callers
// must not keep anything else in that slot across a call.
float rnd(logo_ctx& c) {
    var_set_error(c.at(XT_MISSING), VAR_MISSING);
    return gk_r4(gk_import_fp(c.cpu, "#593", {c.at(XT_MISSING)}));
}

// Writes only while LogoTraceDone is 0 and logging is on. The loops set the flag once a frame is
// through, so a phase logs the steps of one frame instead of flooding the log.
void trace(logo_ctx& c, uint32_t text) {
    if (gm_rd16(c.statics + st::LogoTraceDone) == 0 && gk_log_on()) gk_log(c.cpu, gk_lit_bstr(text));
}
void trace_done(logo_ctx& c, bool done) { gm_wr16(c.statics + st::LogoTraceDone, done ? GK_TRUE : GK_FALSE); }

void blend_on(logo_ctx& c) { gk_form1(c.cpu, c.me, f1::g_00506EA0, {}); }
void blend_off(logo_ctx& c) { gk_form1(c.cpu, c.me, f1::g_005071C0, {}); }

// QuadBackground coloured black at `alpha` and drawn, not additive.
void black_quad(logo_ctx& c, float alpha) {
    // The alpha decides the effect: 1.0 wipes the frame, 0.1 darkens it a little, and L_FADE makes
    // the fade-in. Colour belongs to the quad and stays there, so it is set before each draw.
    // XT_BOOL is overwritten because the additive flag goes by reference.
    gk_form1(c.cpu, c.me, f1::g_005064E0,
             {c.me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(alpha)});
    gm_wr16(c.at(XT_BOOL), GK_FALSE);
    gk_form1(c.cpu, c.me, f1::g_005072D0, {gm_rd32(c.me + me::QuadBackground), c.at(XT_BOOL)});
}

void present(logo_ctx& c, bool copy) {
    gm_wr16(c.at(XT_BOOL), copy ? GK_TRUE : GK_FALSE);
    gk_form1(c.cpu, c.me, f1::g_004D0D80, {c.at(XT_BOOL)});
}

// Paces the frame, polls the keys and counts the frame.
void frame_end(logo_ctx& c, int32_t ms) {
    // Called at the end of each loop pass, drawn or not, so StageClock advances even when
    // DrawThisFrame is off and the phases still reach their end.
    gm_wr32(c.at(XT_LONG), (uint32_t)ms);
    gk_form1(c.cpu, c.me, f1::g_00505950, {c.at(XT_LONG)});
    gk_call(c.cpu, PROC_POLL_INPUT, {});
    gm_wr32(c.me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(c.me + me::StageClock), 1));
}

// Any non-zero 16-bit answer ends the loop that asked. The next phase still starts and asks again
// for itself.
bool key_down(logo_ctx& c) {
    int32_t k = gk_form1_i16(c.cpu, c.me, f1::g_00550790, {});
    gm_wr16(c.at(L_KEY), (uint16_t)k);
    return (k & 0xFFFF) != 0;
}
bool quit() { return gm_rdi32(gd::GameState) == GAME_STATE_END; }

// The picture onto the QuadScreenDim sprite's surface.
void copy_picture(logo_ctx& c) {
    // Fills the surface that polygon later uses as its texture, so it has to run before
    // light_phase. If either sprite index has no entry, nothing is copied.
    static gk_site site = {"g_00553730 SpriteDefs", 0};
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    gk_ref dim = gk_index(sa, gm_rdi32(c.me + me::QuadScreenDim), &site);
    gk_ref pic = gk_index(sa, gm_rdi32(c.at(L_SPRITE)), &site);
    if (!dim.ok() || !pic.ok()) return;
    uint32_t target = dim.rd32(SD::Surface), source = pic.rd32(SD::Surface);
    // Blt fits the picture into the target's own rectangle, stretching if the sizes differ.
    // BltFast cannot stretch and places the picture at 0,0 in its own size.
    if (gm_rdi16(gd::BlendCompatMode) != 0)
        gk_method(c.cpu, target, GK_DDSURFACE7_BLT,
                  {dim.a + SD::SrcRect, source, pic.a + SD::SrcRect, GK_DDBLT_WAIT, c.at(XT_RESULT)}, GK_IFACE_DDSURFACE7);
    else
        gk_method(c.cpu, target, GK_DDSURFACE7_BLTFAST,
                  {0, 0, source, pic.a + SD::SrcRect, GK_DDBLTFAST_WAIT, c.at(XT_RESULT)}, GK_IFACE_DDSURFACE7);
}

// Right and bottom are exclusive, as in any DirectDraw rectangle: the full screen is 0, 0, 800,
// 600.
void set_rect(uint32_t r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    gm_wr32(r + RR::Left, (uint32_t)l);
    gm_wr32(r + RR::Top, (uint32_t)t);
    gm_wr32(r + RR::Right, (uint32_t)rt);
    gm_wr32(r + RR::Bottom, (uint32_t)b);
}

// g_00552FB0 takes each argument by reference, so the values are first laid out in XT_POLY and
// their addresses passed. Only the two wobbles and the blend mode differ between the layers of a
// frame; each is a full-screen grid of 20 by 20 cells at alpha 0.33.
void polygon(logo_ctx& c, float wu, float wv, bool additive) {
    uint32_t p = c.at(XT_POLY);
    gm_wrf(p + P_LEFT, 0.0f);
    gm_wrf(p + P_TOP, 0.0f);
    gm_wrf(p + P_WIDTH, (float)SCREEN_W);
    gm_wrf(p + P_HEIGHT, (float)SCREEN_H);
    gm_wr32(p + P_CELLS, GRID_CELLS);
    gm_wrf(p + P_RED, 1.0f);
    gm_wrf(p + P_GREEN, 1.0f);
    gm_wrf(p + P_BLUE, 1.0f);
    gm_wrf(p + P_ALPHA, 0.33f);
    gm_wrf(p + P_WOBBLE_U, wu);
    gm_wrf(p + P_WOBBLE_V, wv);
    gm_wr32(p + P_TEXTURE, gm_rd32(c.me + me::QuadScreenDim));
    gm_wr16(p + P_ADDITIVE, additive ? GK_TRUE : GK_FALSE);
    gk_form1(c.cpu, c.me, f1::g_00552FB0,
             {p + P_LEFT, p + P_TOP, p + P_WIDTH, p + P_HEIGHT, p + P_CELLS, p + P_RED, p + P_GREEN, p + P_BLUE,
              p + P_ALPHA, p + P_WOBBLE_U, p + P_WOBBLE_V, p + P_TEXTURE, p + P_ADDITIVE});
}

// The sine (or cosine) of an angle through the form's wrapping lookups.
float table_fn(logo_ctx& c, uint32_t slot, int32_t angle) {
    // The lookup answers through its second argument, so the slot is cleared first and read back
    // afterwards. Sums such as clock plus angle go through here because they can run past the end
    // of the table.
    gm_wrf(c.at(XT_SINGLE), 0.0f);
    gk_form1(c.cpu, c.me, slot, {(uint32_t)angle, c.at(XT_SINGLE)});
    return gm_rdf(c.at(XT_SINGLE));
}

void preparation(logo_ctx& c, uint32_t pack, uint32_t picture) {
    guest_cpu* cpu = c.cpu;
    uint32_t me = c.me;
    // 1. The picture extracted into a registered folder.
    uint32_t req = gk_cat_free(bstr_concat(gm_rd32(pack), gk_lit_bstr(LIT_REQ_SEP)), gm_rd32(picture));
    // The finished request is pack, separator, picture, end mark. gk_str_put then hands the string
    // to XT_STR, which is emptied again once the call has used it.
    req = gk_cat_free(req, gk_lit_bstr(LIT_REQ_END));
    gk_str_put(c.at(XT_STR), req);
    gm_wr16(c.at(XT_BOOL2), GK_TRUE);
    gk_str_put(c.at(L_FOLDER), gk_form1_str(cpu, me, f1::g_004A7170, {c.at(XT_STR), gd::AppFolder, c.at(XT_BOOL2)}));
    gk_str_put(c.at(XT_STR), 0);
    // 2. Loaded as the last SpriteDefs entry.
    gk_str_put(c.at(XT_STR), bstr_concat(gm_rd32(c.at(L_FOLDER)), gm_rd32(picture)));
    gm_wr16(c.at(XT_BOOL), GK_FALSE);
    gm_wr16(c.at(XT_BOOL2), GK_TRUE);
    var_set_error(c.at(XT_MISSING), VAR_MISSING);
    // One omitted-argument Variant stands in for all four optional arguments.
    uint32_t m = c.at(XT_MISSING);
    gk_form1_into(cpu, me, f1::g_004F3700, {c.at(XT_STR), c.at(XT_BOOL), m, m, m, m, c.at(XT_BOOL2)}, c.at(L_SPRITE));
    gk_str_put(c.at(XT_STR), 0);
    // 3. The files go at once.
    gk_form1(cpu, me, f1::g_004A8250, {c.at(L_FOLDER)});
    // 4.
    set_rect(me + me::BlitRectA, 0, 0, SCREEN_W, SCREEN_H);
    // Starts fully black for the fade-in of picture_phase; g_00553730 sets it to 0 for the first
    // logo, whose picture is already on screen by then.
    gm_wrf(c.at(L_FADE), 1.0f);
    gm_wr16(me + me::FrameLimiterOn, GK_TRUE);
    // Makes the first pass of the coming loop draw, whatever the frame limiter left here before.
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    // 5.
    gk_form1(cpu, me, f1::g_00506270,
             {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)SCREEN_W),
              gk_r4_arg((float)SCREEN_H)});
}

void sound_start(logo_ctx& c) {
    // With sound off L_SOUND gets no sound, which is why g_00553730 repeats this test before it
    // passes that slot on.
    if (!gk_is_true16(gd::SoundEnabled)) return;
    gk_str_put(c.at(XT_STR), gk_lit_bstr_dup(LIT_SOUND_PACK));
    gk_str_put(c.at(XT_STR2), gk_lit_bstr_dup(LIT_LOGO_SOUND));
    gm_wr32(c.at(XT_LONG), 0);
    gm_wr32(c.at(XT_LONG2), SAMPLE_RATE);
    gk_form1_into(c.cpu, c.me, f1::g_004EE2E0, {c.at(XT_STR), c.at(XT_STR2), c.at(XT_LONG), c.at(XT_LONG2)},
                  c.at(L_SOUND));
    gk_str_put(c.at(XT_STR), 0);
    gk_str_put(c.at(XT_STR2), 0);
    // flags 0, start position an Integer 0, SoundVolume by reference, frequency and pan omitted
    gm_wr32(c.at(XT_LONG), 0);
    var_set_i2(c.at(XT_POSITION), 0);
    // Only the type word and the pointer at offset 8 are written by hand, so the rest of the
    // Variant is zeroed first. VT_BYREF makes it point at gd::SoundVolume itself instead of
    // holding a copy.
    gmem_fill(c.at(XT_VOLUME), 0, 16, "g_00553730");
    gm_wr16(c.at(XT_VOLUME), VT_I4 | VT_BYREF);
    gm_wr32(c.at(XT_VOLUME) + 8, gd::SoundVolume);
    var_set_error(c.at(XT_MISSING), VAR_MISSING);
    gk_form1(c.cpu, c.me, f1::g_004EEAA0,
             {c.at(L_SOUND), c.at(XT_LONG), c.at(XT_POSITION), c.at(XT_VOLUME), c.at(XT_MISSING), c.at(XT_MISSING)});
}

// Expects StageClock and L_ANGLE_HOLD at 0 and the picture already copied to the QuadScreenDim
// surface. Clocks 0 to 90 are shown, that is 91 passes, unless a key or the end of the game stops
// it sooner.
void light_phase(logo_ctx& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    trace(c, LIT_TR_LIGHT);
    for (;;) {
        // 1.
        if (key_down(c) || gm_rdi32(me + me::StageClock) > LIGHT_LAST_CLOCK || quit()) break;
        // 2.
        if (gk_is_true16(me + me::DrawThisFrame)) {
            const int32_t clock = gm_rdi32(me + me::StageClock);
            blend_on(c);
            trace(c, LIT_TR_L_BLEND_ON);
            black_quad(c, 1.0f);
            trace(c, LIT_TR_L_CLEAR);
            // 3. New random angles when the hold has run out.
            if (gm_rdi32(c.at(L_ANGLE_HOLD)) <= 0) {
                const double turn = gk_lit_r4(LIT_FULL_TURN);
                // LoopK serves here as storage, not as a counter: the angle must survive in the
                // form from frame to frame until the hold runs out, so nothing called from this
                // loop may reuse it.
                gm_wr32(me + me::LoopK, (uint32_t)gk_fpi4(cpu, std::floor((double)rnd(c) * turn)));
                gm_wr32(c.at(L_ANGLE_B), (uint32_t)gk_fpi4(cpu, std::floor((double)rnd(c) * turn)));
                const double base = gk_lit_r4(LIT_HOLD_BASE), span = gk_lit_r4(LIT_HOLD_SPAN);
                // A hold of 3 keeps the angles for four drawn frames: the one that picks them and
                // three that count 3, 2, 1 down to 0. Frames that are not drawn do not count.
                gm_wr32(c.at(L_ANGLE_HOLD), (uint32_t)gk_fpi4(cpu, base + span * (double)rnd(c)));
            } else {
                gm_wr32(c.at(L_ANGLE_HOLD), (uint32_t)gk_add32(gm_rdi32(c.at(L_ANGLE_HOLD)), -1));
            }
            // 4. Three light polygons.
            const int32_t k = gm_rdi32(me + me::LoopK), b = gm_rdi32(c.at(L_ANGLE_B));
            // The base layer, drawn without adding so that it covers the black. Its wobble depends
            // on the held angles alone and stays still until new ones are picked.
            polygon(c, gk_r4(sin_at(me, b) / gk_lit_r4(LIT_WOBBLE_U1)), gk_r4(sin_at(me, k) / gk_lit_r4(LIT_WOBBLE_V1)),
                    false);
            trace(c, LIT_TR_L_POLY1);
            {
                // Adding the clock to the held angles makes this layer drift with each frame.
                const double d = gk_lit_r4(LIT_WOBBLE_2);
                float u = gk_r4(table_fn(c, f1::g_004E9DF0, gk_add32(clock, b)) / d);
                float v = gk_r4(table_fn(c, f1::g_004E9DF0, gk_add32(clock, k)) / d);
                polygon(c, u, v, true);
            }
            {
                // Both directions use the sine of twice the clock, undivided, so this layer swings
                // furthest. At clock 0 the sine is 0 and the grid is undistorted.
                float u = table_fn(c, f1::g_004E9DF0, gk_add32(clock, clock));
                float v = table_fn(c, f1::g_004E9DF0, gk_add32(clock, clock));
                polygon(c, u, v, true);
            }
            // 5. The flash.
            {
                double r = rnd(c);
                // The flash strength is a random part plus a slow swing that follows the sine of
                // twice the clock.
                gm_wrf(c.at(XT_SINGLE2), gk_r4(r * gk_lit_r8(LIT_FLASH_SPAN) +
                                              sin_at(me, gk_add32(clock, clock)) / gk_lit_r4(LIT_WOBBLE_2)));
                gk_form1(cpu, me, f1::g_004FEBC0, {c.at(XT_SINGLE2)});
            }
            trace(c, LIT_TR_L_FLASH);
            // 6.
            blend_off(c);
            trace(c, LIT_TR_L_BLEND_OFF);
            // 7. The ripple: bands of the frame pushed sideways.
            {
                // The ripple's strength is base - base * cos(4 * clock). With the table in degrees
                // it is 0 at clock 0, twice the base at clock 45 and 0 again at clock 90, so the
                // ripple swells and settles once during the phase.
                const double cs = table_fn(c, f1::g_004E9D50, gk_add32(gk_add32(clock, clock), gk_add32(clock, clock)));
                const double base = gk_lit_r4(LIT_RIPPLE_BASE);
                const double amp = gk_r4(base - base * cs);
                for (gk_for l(me + me::LoopI, RIPPLE_FIRST, RIPPLE_LAST, RIPPLE_BAND); l.test(); l.next()) {
                    const int32_t row = l.i();
                    const int32_t idx =
                        gk_fpi4(cpu, (double)row / gk_lit_r8(LIT_RIPPLE_ROW_DIV) * gk_lit_r8(LIT_RIPPLE_ROW_MUL));
                    gm_wr32(me + me::LoopJ, (uint32_t)gk_fpi4(cpu, sin_at(me, idx) * amp));
                    // The literal that sets the shortest angle hold also scales the jitter here,
                    // so changing it alters both effects.
                    const double jitter = gk_lit_r4(LIT_HOLD_BASE);
                    const double r = rnd(c);
                    gm_wr32(me + me::LoopJ, (uint32_t)gk_fpi4(cpu, jitter * r + (double)gm_rdi32(me + me::LoopJ)));
                    const int32_t j = gm_rdi32(me + me::LoopJ);
                    // The source loses j pixels on the right so that the shifted band ends exactly
                    // at the screen edge: j = 10 moves columns 0 to 790 to 10 to 800. BltFast does
                    // no clipping and fails if the target leaves the surface.
                    set_rect(me + me::SrcRect, 0, row, gk_add32(SCREEN_W, -j), gk_add32(row, RIPPLE_BAND));
                    gk_import(cpu, "__vbaCopyBytes", {16, me + me::DestRect, me + me::SrcRect});
                    // Shifts of 2 or less, negative ones included, leave the band where it is, so
                    // bands only ever move to the right.
                    if (j > RIPPLE_MIN_SHIFT) {
                        uint32_t bb = gm_rd32(me + me::BackBuffer);
                        gk_method(cpu, bb, GK_DDSURFACE7_BLTFAST,
                                  {(uint32_t)j, (uint32_t)row, bb, me + me::SrcRect, DDBLTFAST_DONOTWAIT, c.at(XT_RESULT)},
                                  GK_IFACE_DDSURFACE7);
                    }
                }
            }
            trace(c, LIT_TR_L_RIPPLE);
            // 8, 9.
            present(c, true);
            trace(c, LIT_TR_PRESENTED);
            trace_done(c, true);
        }
        // 3.
        frame_end(c, MS_LIGHT);
    }
}

// Shows the picture for hold plus fade passes. With hold 100 and fade 20 it runs while ran() is 0
// to 119. The fade length is read through its reference on each pass, the hold only once by the
// caller.
void picture_phase(logo_ctx& c, int32_t hold, uint32_t fade_ref, bool run_scene) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    // 1.
    gm_wr32(c.at(L_CLOCK_START), (uint32_t)gk_fpi4(cpu, (double)rnd(c) * gk_lit_r4(LIT_CLOCK_SPAN)));
    gm_wr32(me + me::StageClock, gm_rd32(c.at(L_CLOCK_START)));
    auto ran = [&]() { return gk_add32(gm_rdi32(me + me::StageClock), -gm_rdi32(c.at(L_CLOCK_START))); };
    // 2.
    for (;;) {
        if (key_down(c) || ran() >= gk_add32(hold, gm_rdi32(fade_ref)) || quit()) break;
        if (gk_is_true16(me + me::DrawThisFrame)) {
            trace(c, LIT_TR_P_BLEND_ON);
            blend_on(c);
            black_quad(c, 1.0f);
            trace(c, LIT_TR_P_CLEAR);
            blend_off(c);
            trace(c, LIT_TR_P_BLEND_OFF);
            gm_wr16(c.at(XT_BOOL), GK_FALSE);
            gk_form1(cpu, me, f1::g_004D1190, {c.at(L_SPRITE), 0, 0, c.at(XT_BOOL)});
            trace(c, LIT_TR_P_PICTURE);
            blend_on(c);
            // The scene is drawn over the picture but before the black quad, so both come out of
            // the black together.
            if (run_scene) {
                gm_wr16(me + me::ScriptSceneFlag, GK_TRUE);
                gm_wr32(me + me::ScriptSceneValue, SCENE_VALUE);
                gm_wr32(c.at(XT_LONG), SCENE_MODE);
                gk_form1(cpu, me, f1::g_00538CF0, {c.at(XT_LONG)});
            }
            black_quad(c, gm_rdf(c.at(L_FADE)));
            blend_off(c);
            present(c, false);
            trace(c, LIT_TR_PRESENTED);
            trace_done(c, true);
        }
        frame_end(c, MS_PICTURE);
        const int32_t fade = gm_rdi32(fade_ref);
        // frame_end has already advanced the clock, so ran() is at least 1 here and a fade of 0
        // never reaches the division. With a fade of 20 the step is taken for ran() 1 to 20,
        // twenty equal steps.
        if (ran() <= fade)
            gm_wrf(c.at(L_FADE), gk_r4((double)gm_rdf(c.at(L_FADE)) - gk_lit_r8(LIT_FADE_ONE) / (double)fade));
    }
    // 3.
    gm_wr32(me + me::StageClock, (uint32_t)ran());
}

void fly_out_phase(logo_ctx& c, int32_t hold, int32_t fade) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    // 1.
    gm_wr16(me + me::SceneFlagA, GK_FALSE);
    gm_wr16(me + me::SceneFlagB, GK_FALSE);
    // Rearms the trace so that the first pass of this phase is logged too.
    trace_done(c, false);
    gm_wrf(me + me::ScriptTimeScale, 0.0f);
    // 2.
    copy_picture(c);
    // 3.
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wrf(me + me::ScreenFade, 0.85f);
    // With BlitRectA at 800 by 600 this gives 16, 16, 784, 584. It is worked out once, before the
    // loop.
    set_rect(me + me::SrcRect, FLY_MARGIN, FLY_MARGIN, gk_add32(gm_rdi32(me + me::BlitRectA + RR::Right), -FLY_MARGIN),
             gk_add32(gm_rdi32(me + me::BlitRectA + RR::Bottom), -FLY_MARGIN));
    // 4.
    for (;;) {
        if (key_down(c) || gm_rdi32(me + me::StageClock) >= gk_add32(gk_add32(hold, fade), FLY_FRAMES) || quit()) break;
        const bool draw = gk_is_true16(me + me::DrawThisFrame);
        if (draw) {
            uint32_t bb = gm_rd32(me + me::BackBuffer);
            // SrcRect is the destination here and BlitRectA the source: the whole back buffer is
            // squeezed into the inner rectangle of itself. Each drawn frame starts from the
            // previous result, so the width shrinks to 96% each time (768 of 800) and the picture
            // seems to recede.
            gk_method(cpu, bb, GK_DDSURFACE7_BLT, {me + me::SrcRect, bb, me + me::BlitRectA, GK_DDBLT_WAIT, c.at(XT_RESULT)},
                      GK_IFACE_DDSURFACE7);
            trace(c, LIT_TR_F_SHRINK);
            blend_on(c);
            // The darkening also builds up: each pass keeps about 90% of the brightness, so after
            // ten frames roughly 35% is left.
            black_quad(c, 0.1f);
            trace(c, LIT_TR_F_DARKEN);
        }
        gk_form1(cpu, me, f1::g_00538260, {me + me::BlitRectA});
        trace(c, LIT_TR_F_OVERLAY);
        // The flag is read again instead of reusing draw, so a change made during the overlay call
        // counts. The overlay call itself runs on each pass, drawn or not.
        if (gk_is_true16(me + me::DrawThisFrame)) {
            blend_off(c);
            present(c, false);
            trace(c, LIT_TR_PRESENTED);
        }
        trace_done(c, true);
        frame_end(c, MS_FLY);
    }
}

}  // namespace

// All arguments after the form arrive as addresses. The seventh selects the course: the first logo
// goes through sound, light_phase, picture_phase and the transition, any other through
// picture_phase and fly_out_phase. Both share preparation and clean-up.
void g_00553730(guest_cpu* cpu) {
    gk_frame f(cpu, LOGO_BYTES);
    logo_ctx c{cpu, &f, f.arg(0), 0};
    c.statics = gk_form1_statics(c.me);
    const uint32_t me = c.me, pack = f.arg(1), picture = f.arg(2), hold_ref = f.arg(3), fade_ref = f.arg(4);
    const bool run_scene = gm_rd16(f.arg(5)) != 0, first = gm_rd16(f.arg(6)) != 0;
    preparation(c, pack, picture);
    if (first) {
        sound_start(c);
        gm_wr32(me + me::StageClock, 0);
        // The light polygons take their texture from the QuadScreenDim surface, so the picture
        // must be there before the phase starts.
        copy_picture(c);
        gm_wr32(c.at(L_ANGLE_HOLD), 0);
        light_phase(c);
        gm_wrf(c.at(L_FADE), 0.0f);
        // The light loop may have ended on a pass that was not to be drawn; this makes the still
        // picture appear on the next one.
        gm_wr16(me + me::DrawThisFrame, GK_TRUE);
        trace_done(c, false);
    }
    picture_phase(c, gm_rdi32(hold_ref), fade_ref, run_scene);
    if (first) {
        gm_wr32(c.at(XT_LONG), 0);
        gm_wr16(c.at(XT_BOOL), GK_TRUE);
        gk_form1(cpu, me, f1::g_00545C70, {c.at(XT_LONG), c.at(XT_BOOL)});
        if (gk_is_true16(gd::SoundEnabled)) gk_form1(cpu, me, f1::g_004EEF50, {c.at(L_SOUND)});
    } else {
        fly_out_phase(c, gm_rdi32(hold_ref), gm_rdi32(fade_ref));
    }
    // Clean-up: the picture and its extraction folder entry go.
    gm_wr16(c.at(XT_BOOL), GK_TRUE);
    gk_form1(cpu, me, f1::g_005296B0, {c.at(XT_BOOL)});
    // Frees the folder string, which the frame has owned since preparation.
    gk_str_put(c.at(L_FOLDER), 0);
    gk_import(cpu, "__vbaFreeVarList", {3, c.at(XT_POSITION), c.at(XT_VOLUME), c.at(XT_MISSING)});
    f.ret(7, 0);
}

// Draws the grid as one strip per row, refilling a single vertex array each time. With 20 cells
// that is 20 strips of 42 vertices, 40 triangles each. Even vertices lie on the row's lower edge,
// odd ones on its upper edge.
void g_00552FB0(guest_cpu* cpu) {
    gk_frame f(cpu, 0);
    const uint32_t me = f.arg(0);
    const uint32_t left = f.arg(1), top = f.arg(2), width = f.arg(3), height = f.arg(4), cells = f.arg(5);
    const uint32_t red = f.arg(6), green = f.arg(7), blue = f.arg(8), alpha = f.arg(9);
    const uint32_t wobble_u = f.arg(10), wobble_v = f.arg(11), texture = f.arg(12), additive_ref = f.arg(13);
    const uint32_t dev = gm_rd32(gd::Direct3DDeviceObject);
    // 1. The blend factors, only on a change.
    const int16_t additive = (int16_t)gm_rd16(additive_ref);
    // CurBlendOn mirrors the device's state, so code that changes the blend factors must keep it
    // in step or the change is missed here.
    if (additive != (int16_t)gm_rd16(me + me::CurBlendOn)) {
        gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                  GK_IFACE_D3DDEVICE7);
        if (additive == 0) {
            gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
                      GK_IFACE_D3DDEVICE7);
            gm_wr16(me + me::CurBlendOn, GK_FALSE);
        } else {
            gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE,
                      {D3DRENDERSTATE_DESTBLEND, gm_rd32(me + me::DestBlendFactor)}, GK_IFACE_D3DDEVICE7);
            gm_wr16(me + me::CurBlendOn, GK_TRUE);
        }
    }
    // A grid of no cells would divide by zero and ReDim a negative bound.
    const int32_t n = gm_rdi32(cells);
    if (n < 1) { f.ret(14, 0); return; }
    // 2.
    const int32_t last = gk_fpi4(cpu, 2.0 * n + 2.0);
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, TV::SIZE, me + me::PolyVertices, 0, 1, (uint32_t)last, 0});
    // Looks the array up again on each use instead of keeping a pointer, and gives 0 for an index
    // outside it, which put checks for.
    auto vertex = [&](int32_t i) { return gk_elem(gk_dyn(me + me::PolyVertices), i); };
    // 3.
    const uint32_t colour = gk_call(cpu, PROC_COLOUR, {red, green, blue, alpha});
    // 4.
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t dx7 = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
        // Depth 0 and a reciprocal w of 1 make the grid flat, with no perspective. Colour is final
        // here; only Sx, Sy, Tu and Tv change afterwards.
        gk_method(cpu, dx7, GK_DX7_CREATED3DTLVERTEX,
                  {gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(1.0f), colour, 0, gk_r4_arg(0.0f),
                   gk_r4_arg(0.0f), vertex(i)},
                  GK_IFACE_DIRECTX7);
    }
    // 5.
    gm_wr16(me + me::CurTextureFilter, GK_TRUE);
    auto put = [&](int32_t i, uint32_t off, float v) {
        uint32_t e = vertex(i);
        if (e) gm_wrf(e + off, v);
    };
    // 6. Columns.
    for (int32_t k = 0; k <= n; k++) {
        // Columns are the same for all rows, so they are set once. A width of 800 with 20 cells
        // puts them 40 pixels apart, from left to left + 800.
        const float sx = gk_r4((double)gm_rdf(width) / n * k + gm_rdf(left));
        put(2 * k, TV::Sx, sx);
        put(2 * k + 1, TV::Sx, sx);
    }
    // 7. Rows.
    const double cell_t = (double)gk_lit_r4(LIT_GRID_EXTENT) / (double)(float)n;
    // Spreads half a turn over the grid: with 20 cells, index 5 gives 45, 10 gives 90 and 20 gives
    // 180.
    auto angle = [&](int32_t m) { return gk_fpi4(cpu, (double)(180 * m) / (double)(float)n); };
    // The displacement, every partial product a Single, from left to right.
    auto disp = [&](int32_t a, double wobble, int32_t b) {
        // The product is wobble * sin a * sin b * cos a * cos b. It vanishes on the outer edges
        // and the centre lines, so the picture's border stays put, and it peaks at a quarter of
        // the wobble where both angles are 45. Rounding after each factor affects the last digits,
        // so the order matters.
        float p = gk_r4(sin_at(me, a) * wobble);
        p = gk_r4((double)p * sin_at(me, b));
        p = gk_r4((double)p * cos_at(me, a));
        return (double)gk_r4((double)p * cos_at(me, b));
    };
    for (int32_t j = 1; j <= n; j++) {
        const double h = gm_rdf(height), t = gm_rdf(top);
        for (int32_t k = 0; k <= n; k++) {
            put(2 * k, TV::Sy, gk_r4(h / n * j + t));
            put(2 * k + 1, TV::Sy, gk_r4(h / n * (j - 1) + t));
        }
        // b1 equals the b of the row before, so neighbouring strips get the same texture
        // coordinates along their shared edge and no seam opens.
        const int32_t b = angle(j), b1 = angle(j - 1);
        for (int32_t k = 0; k <= n; k++) {
            const int32_t a = angle(k);
            const double wu = gm_rdf(wobble_u), wv = gm_rdf(wobble_v);
            put(2 * k, TV::Tu, gk_r4(cell_t * k - disp(a, wu, b)));
            put(2 * k + 1, TV::Tu, gk_r4(cell_t * k - disp(a, wu, b1)));
            put(2 * k, TV::Tv, gk_r4(cell_t * j - disp(a, wv, b)));
            put(2 * k + 1, TV::Tv, gk_r4(cell_t * (j - 1) - disp(a, wv, b1)));
        }
        // Texture, only on a change.
        const int32_t tex = gm_rdi32(texture);
        // The cache compares sprite indices, not surfaces. It sits in the row loop, but after the
        // first row the index matches and the call is skipped.
        if (gm_rdi32(me + me::CurTexture) != tex) {
            static gk_site site = {"g_00552FB0 SpriteDefs", 0};
            gk_ref s = gk_index(gk_dyn(gd::SpriteDefs), tex, &site);
            gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURE, {0, s.rd32(SD::Surface)}, GK_IFACE_D3DDEVICE7);
            gm_wr32(me + me::CurTexture, (uint32_t)tex);
        }
        // The vertices are consumed during the call, which lets the next row overwrite the same
        // array.
        gk_method(cpu, dev, GK_D3DDEVICE7_DRAWPRIMITIVE,
                  {D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertex(0), (uint32_t)(2 * n + 2), 0}, GK_IFACE_D3DDEVICE7);
    }
    f.ret(14, 0);
}
