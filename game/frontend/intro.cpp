// The intro: a tall picture scrolls up over black between two black bands
// while the intro music plays; every third drawn frame the picture rows
// crossing the top and the bottom edge throw off particles from their bright
// pixels, and random particles appear now and then. A key, the end of the
// picture or a quit request ends it; the music is then faded and stopped.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

typedef rec::RectRecord RR;
typedef rec::SpriteDefRecord SD;

enum : uint32_t {
    I_SPRITE = 0, I_FOLDER = 4, I_ARRAY = 8, XT_STR = 12, XT_BOOL = 16, XT_LONG = 20, XT_RESULT = 24,
    XT_P = 28,              // the particle's by-reference arguments: 4 to 8, 10 to 13 (9 words)
    XT_MISSING = 64, I_DESC = 80,
    // The surface description GetSurfaceDesc and Lock fill, as DirectX 7 for
    // Visual Basic lays it out: the whole of it lies in this frame, or the
    // fill runs on into the caller's locals.
    DDSD_BYTES = 232, INTRO_BYTES = I_DESC + DDSD_BYTES,
    LOCK_FLAGS = 0x801,
    DDSURFACE7_GETSURFACEDESC = 0xA0, DDSURFACE7_LOCK = 0xAC, DDSURFACE7_GETLOCKEDARRAY = 0xF8,
    DDSURFACE7_UNLOCK = 0xE4,
};
enum : int32_t {
    SCREEN_W = 800, SCREEN_H = 600, SCROLL_EXTRA = 600, EDGE_FIRST = 3, EDGE_LAST = 600, EDGE_STEP = 597,
    COLUMN_STEP = 6, EDGE_X = 370, EDGE_Y = 30, BAND_H = 50, MS_FRAME = 25, MS_FADE = 2, VOLUME_MAX = 100,
    DEPTH_16 = 16, BRIGHT_16 = 15, BRIGHT = 127,
};

float rnd(guest_cpu* cpu, gk_frame& f) {
    var_set_error(f.at(XT_MISSING), VAR_MISSING);
    return gk_r4(gk_import_fp(cpu, "#593", {f.at(XT_MISSING)}));
}

void set_rect(uint32_t r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    gm_wr32(r + RR::Left, (uint32_t)l);
    gm_wr32(r + RR::Top, (uint32_t)t);
    gm_wr32(r + RR::Right, (uint32_t)rt);
    gm_wr32(r + RR::Bottom, (uint32_t)b);
}

// One particle: X, Y by value; VX, VY, red, green, blue by reference; size by
// value; delay, life, kind and parameter by reference.
void particle(guest_cpu* cpu, gk_frame& f, uint32_t me, float x, float y, float r, float g, float b, int32_t size,
              int32_t delay, int32_t life, int32_t kind, float param) {
    const uint32_t p = f.at(XT_P);
    gm_wrf(p, 0.0f);
    gm_wrf(p + 4, 0.0f);
    gm_wrf(p + 8, r);
    gm_wrf(p + 12, g);
    gm_wrf(p + 16, b);
    gm_wr32(p + 20, (uint32_t)delay);
    gm_wr32(p + 24, (uint32_t)life);
    gm_wr32(p + 28, (uint32_t)kind);
    gm_wrf(p + 32, param);
    gk_form1(cpu, me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), p, p + 4, p + 8, p + 12, p + 16, (uint32_t)size, p + 20, p + 24, p + 28,
              p + 32});
}

void quad(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t field) {
    gm_wr16(f.at(XT_BOOL), GK_FALSE);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + field), f.at(XT_BOOL)});
}

// The picture rows on screen rows 3 and 600 throw off particles from their bright pixels.
void edge_scan(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t surface, int32_t w, int32_t h) {
    const bool depth16 = gm_rdi32(gd::ColorDepth) == DEPTH_16;
    for (int32_t k = EDGE_FIRST; k <= EDGE_LAST; k += EDGE_STEP) {
        const int32_t r = gk_add32(gm_rdi32(me + me::StageClock), k - SCREEN_H);
        if (r < 0 || r >= h) continue;
        set_rect(me + me::SrcRect, 0, r, w, r + 1);
        gk_method(cpu, surface, DDSURFACE7_GETSURFACEDESC, {f.at(I_DESC)}, GK_IFACE_DDSURFACE7);
        gk_method(cpu, surface, DDSURFACE7_LOCK, {me + me::SrcRect, f.at(I_DESC), LOCK_FLAGS, 0}, GK_IFACE_DDSURFACE7);
        gk_method(cpu, surface, DDSURFACE7_GETLOCKEDARRAY, {f.at(I_ARRAY)}, GK_IFACE_DDSURFACE7);
        for (gk_for l(me + me::LoopI, 0, w - 1, COLUMN_STEP); l.test(); l.next()) {
            const int32_t x = l.i();
            const uint32_t e = gk_elem2(gm_rd32(f.at(I_ARRAY)), depth16 ? 2 * x : 4 * x, r);
            int32_t v = e ? gm_rd8(e) : 0;
            if (depth16) v &= 0x1F;
            gm_wr32(me + me::LoopJ, (uint32_t)v);
            if (v > (depth16 ? BRIGHT_16 : BRIGHT))
                particle(cpu, f, me, (float)(EDGE_X + x - w / 2), (float)(k - EDGE_Y), 1.0f, 1.0f, 1.0f, 60, 3, 12, 14,
                         0.0f);
        }
        gk_method(cpu, surface, DDSURFACE7_UNLOCK, {me + me::SrcRect}, GK_IFACE_DDSURFACE7);
    }
}

}  // namespace

void g_005566C0(guest_cpu* cpu) {
    gk_frame f(cpu, INTRO_BYTES);
    const uint32_t me = f.arg(0);
    gk_import(cpu, "__vbaOnError", {1});
    // Set-up. 1.
    gk_form1(cpu, me, f1::g_004A6370, {});
    // 2. The picture, its files removed at once.
    gk_str_put(f.at(XT_STR), gk_lit_bstr_dup(LIT_INTRO_REQUEST));
    gm_wr16(f.at(XT_BOOL), GK_TRUE);
    gk_str_put(f.at(I_FOLDER), gk_form1_str(cpu, me, f1::g_004A7170, {f.at(XT_STR), gd::AppFolder, f.at(XT_BOOL)}));
    gk_str_put(f.at(XT_STR), bstr_concat(gm_rd32(f.at(I_FOLDER)), gk_lit_bstr(LIT_INTRO_FILE)));
    {
        gm_wr16(f.at(XT_BOOL), GK_FALSE);
        gm_wr16(f.at(XT_LONG), GK_TRUE);
        var_set_error(f.at(XT_MISSING), VAR_MISSING);
        uint32_t m = f.at(XT_MISSING);
        gk_form1_into(cpu, me, f1::g_004F3700, {f.at(XT_STR), f.at(XT_BOOL), m, m, m, m, f.at(XT_LONG)}, f.at(I_SPRITE));
    }
    gk_str_put(f.at(XT_STR), 0);
    gk_form1(cpu, me, f1::g_004A8250, {f.at(I_FOLDER)});
    // 3.
    set_rect(me + me::BlitRectA, 0, 0, SCREEN_W, SCREEN_H);
    gm_wr16(me + me::FrameLimiterOn, GK_TRUE);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    // 4.
    gk_form1(cpu, me, f1::g_00506270,
             {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)SCREEN_W),
              gk_r4_arg((float)SCREEN_H)});
    for (uint32_t q : {(uint32_t)me::QuadBackground, (uint32_t)me::QuadStageLayer})
        gk_form1(cpu, me, f1::g_005064E0,
                 {me + q, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(1.0f)});
    // 5. The music.
    const bool sound = gk_is_true16(gd::SoundEnabled);
    if (sound) {
        uint32_t name = bstr_concat(gm_rd32(gd::SoundFolder), gk_lit_bstr(LIT_INTRO_MUSIC));
        uint32_t ansi = bstr_to_bytestr(name);
        bstr_free(name);
        int32_t r = (int32_t)gk_declare(cpu, DECL_PLAY_OGG, {ansi});
        bstr_free(ansi);
        if (r != -1 && gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_INTRO_MUSIC_LOG));
        gk_declare(cpu, DECL_SET_OGG_VOLUME, {gm_rd32(gd::MusicVolume)});
    }
    // 6.
    gm_wr32(me + me::StageClock, 0);

    // The picture's record, read where it is used.
    static gk_site site = {"g_005566C0 SpriteDefs", 0};
    auto pic = [&]() { return gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(f.at(I_SPRITE)), &site); };
    for (;;) {
        // 1.
        if ((gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0) break;
        const int32_t h = pic().rdi16(SD::TexHeight), w = pic().rdi16(SD::TexWidth);
        if (gm_rdi32(me + me::StageClock) > h + SCROLL_EXTRA) break;
        if (gm_rdi32(gd::GameState) == GAME_STATE_END) break;
        const int32_t clock = gm_rdi32(me + me::StageClock);
        // 2.
        if (gk_is_true16(me + me::DrawThisFrame)) {
            gk_form1(cpu, me, f1::g_00506EA0, {});
            quad(cpu, f, me, me::QuadBackground);
            gm_wr16(f.at(XT_BOOL), GK_FALSE);
            gk_form1(cpu, me, f1::g_004D1190,
                     {f.at(I_SPRITE), (uint32_t)(SCREEN_W / 2 - w / 2), (uint32_t)gk_add32(SCREEN_H, -clock), f.at(XT_BOOL)});
            if (gk_imod(cpu, clock, 3, 0x5566C0u) == 0) edge_scan(cpu, f, me, pic().rd32(SD::Surface), w, h);
        }
        // 3. A random particle now and then: the test, x, y, then the parameter.
        if (gk_lt(rnd(cpu, f), gk_lit_r4(LIT_INTRO_CHANCE))) {
            const float x = gk_r4((double)rnd(cpu, f) * gk_lit_r8(LIT_INTRO_X_SPAN));
            const float y = gk_r4((double)rnd(cpu, f) * gk_lit_r8(LIT_RIPPLE_ROW_DIV));
            const float param = gk_r4((double)gk_lit_r4(LIT_HOLD_SPAN) * rnd(cpu, f));
            particle(cpu, f, me, x, y, 1.0f, 0.7f, 0.2f, 0, 8, 20, 14, param);
        }
        // 4.
        gk_form1(cpu, me, f1::g_004EB7E0, {});
        // 5. The bands, the overlay, the frame.
        if (gk_is_true16(me + me::DrawThisFrame)) {
            gk_form1(cpu, me, f1::g_00506270,
                     {me + me::QuadStageLayer, gk_r4_arg(0.0f), gk_r4_arg(-(float)BAND_H), gk_r4_arg((float)SCREEN_W),
                      gk_r4_arg((float)BAND_H)});
            quad(cpu, f, me, me::QuadStageLayer);
            gk_form1(cpu, me, f1::g_00506270,
                     {me + me::QuadStageLayer, gk_r4_arg(0.0f), gk_r4_arg((float)(SCREEN_H - BAND_H)),
                      gk_r4_arg((float)SCREEN_W), gk_r4_arg((float)(SCREEN_H + BAND_H))});
            quad(cpu, f, me, me::QuadStageLayer);
            gk_form1(cpu, me, f1::g_00538260, {me + me::BlitRectA});
            gk_form1(cpu, me, f1::g_005071C0, {});
            gm_wr16(f.at(XT_BOOL), GK_TRUE);
            gk_form1(cpu, me, f1::g_004D0D80, {f.at(XT_BOOL)});
        }
        // 6 to 8.
        if (sound) gk_declare(cpu, DECL_UPDATE_OGG, {});
        gm_wr32(f.at(XT_LONG), MS_FRAME);
        gk_form1(cpu, me, f1::g_00505950, {f.at(XT_LONG)});
        gk_call(cpu, PROC_POLL_INPUT, {});
        gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageClock), 1));
    }
    // Ending. 1.
    gm_wr32(f.at(XT_LONG), 1);
    gm_wr16(f.at(XT_BOOL), GK_FALSE);
    gk_form1(cpu, me, f1::g_00545C70, {f.at(XT_LONG), f.at(XT_BOOL)});
    // 2.
    gm_wr16(f.at(XT_BOOL), GK_TRUE);
    gk_form1(cpu, me, f1::g_005296B0, {f.at(XT_BOOL)});
    // 3. The music faded out. The volume comes from the options file
    // unchecked; above the top of the scale every step sounds the same, so
    // the fade starts there instead of taking one step per unit.
    if (sound) {
        int32_t from = gm_rdi32(gd::MusicVolume);
        if (from > VOLUME_MAX) from = VOLUME_MAX;
        for (gk_for l(me + me::LoopI, from, 0, -1); l.test(); l.next()) {
            if (gm_rdi32(gd::GameState) == GAME_STATE_END) break;
            gm_wr32(f.at(XT_LONG), MS_FADE);
            gk_form1(cpu, me, f1::g_00505950, {f.at(XT_LONG)});
            gk_declare(cpu, DECL_SET_OGG_VOLUME, {(uint32_t)l.i()});
        }
        gk_declare(cpu, DECL_STOP_OGG, {});
    }
    // 4.
    gk_str_put(f.at(I_FOLDER), 0);
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(I_ARRAY)});
    f.ret(1, 0);
}
