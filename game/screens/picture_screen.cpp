// The animated picture screen: a picture of the picture folder full-screen
// with sparks, particle bursts and two emitters over it in three phases of
// StageClock (below 60, 60 to 119, 120 on), a screenshot every third frame,
// until Escape or until the game is leaving. It also loads a picture it
// never shows and arms the particle mosaic with a third one.
#include "game/screens/screens_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace scr;

namespace {
enum : int32_t {
    MIDDLE_FROM = 60, LATE_FROM = 120, EMITTER_LAST = 25,
    SPARK_X = 400, SPARK_Y = 200, SPARK_LIFE = 70,
    EMIT_SIZE = 16, EMIT_LIFE = 4, EMIT_KIND = 11,
    SCREENSHOT_EVERY = 3, FRAME_MS = 25, FRAME_W = 800, FRAME_H = 600,
    ESCAPE = 1, GAME_STATE_BACK = 2,
};
const uint32_t WHERE = 0x0054A9A0u;

// Frame cells of the screen.
enum : uint32_t {
    F_PICTURE = 0,       // Long: SpriteDefs index of the picture shown
    F_SPARE = 4,         // Long: of the picture never shown
    F_NAME = 8,          // String: a file name
    F_FALSE = 12,        // Integer False
    F_TRUE = 14,         // Integer True
    F_MISSING = 16,      // Variant, missing
    F_FILL = 32,         // Long: BltColorFill's result
    F_LAYER = 36,        // Long 1: the spark layer
    F_ONE = 40,          // Single 1.0
    F_MS = 44,           // Long: the frame length
    F_NORECT = 48,       // RECT standing in for the rectangle of a quad outside SpriteDefs
    // The spawn calls' arguments.
    F_L = 64, F_T = 68, F_R = 72, F_B = 76,           // Singles: a burst's rectangle
    F_RED = 80, F_GREEN = 84, F_BLUE = 88,            // Singles
    F_WAIT = 92, F_LIFE = 96,                          // Longs
    F_Y = 100, F_VX = 104, F_VY = 108,                 // Singles
    F_NINTH = 112,                                     // Long
    F_SPARK_LIFE = 116,                                // Integer
    F_KIND = 120,                                      // Long
    F_LAST = 124,                                      // Single
    F_BYTES = 128,
};

struct burst { float l, t, r, b, red, green, blue; int32_t size, wait, life; };
// The two bursts of each phase, in their order.
const burst kBursts[3][2] = {
    {{380, 190, 425, 210, 1.0f, 0.3f, 0.4f, 16, 0, 2}, {180, 370, 220, 400, 1.0f, 0.3f, 0.4f, 16, 0, 2}},
    {{380, 190, 425, 220, 0.9f, 0.42f, 0.25f, 64, 0, 10}, {180, 370, 220, 400, 0.9f, 0.42f, 0.25f, 64, 0, 10}},
    {{350, 160, 460, 280, 0.9f, 0.42f, 0.25f, 128, 0, 20}, {140, 360, 240, 450, 0.9f, 0.42f, 0.25f, 128, 0, 20}},
};

struct screen {
    guest_cpu* cpu;
    gk_frame& f;
    uint32_t me;
    double rnd() { return gk_import_fp(cpu, "#593", {f.at(F_MISSING)}); }

    // A picture of the picture folder into SpriteDefs: no mode, the whole
    // picture, colour key on.
    void load(uint32_t lit_name, uint32_t cell) {
        gm_wr32(f.at(F_NAME), bstr_concat(gm_rd32(gd::PictureFolder), gk_lit_bstr(lit_name)));
        uint32_t m = f.at(F_MISSING);
        gk_form1_into(cpu, me, f1::g_004F3700, {f.at(F_NAME), f.at(F_FALSE), m, m, m, m, f.at(F_TRUE)}, cell);
        bstr_free(gm_rd32(f.at(F_NAME)));
        gm_wr32(f.at(F_NAME), 0);
    }
    void fill(uint32_t surface_cell) {
        gk_method(cpu, gm_rd32(me + surface_cell), GK_DDSURFACE7_BLTCOLORFILL, {me + me::BlitRectA, 0, f.at(F_FILL)},
                  GK_IFACE_DDSURFACE7);
    }
    // One spark of layer 1 at (400, 200), its speed scale a and offset b.
    void spark(uint32_t lit_a, uint32_t lit_b) {
        const double r1 = rnd(), r2 = rnd(), r3 = rnd(), r4 = rnd();
        const double a = gk_lit_r4(lit_a), b = gk_lit_r4(lit_b);
        gm_wrf(f.at(F_Y), (float)SPARK_Y);
        gm_wrf(f.at(F_VX), gk_r4(r1 * a - b));
        gm_wrf(f.at(F_VY), gk_r4(r2 * a - b));
        gm_wrf(f.at(F_RED), 1.0f);
        gm_wrf(f.at(F_GREEN), gk_r4(r3 * gk_lit_r8(LIT_SPARK_COLOUR) + gk_lit_r8(LIT_SPARK_GREEN)));
        gm_wrf(f.at(F_BLUE), gk_r4(r4 * gk_lit_r8(LIT_SPARK_COLOUR)));
        gm_wr32(f.at(F_NINTH), 1);
        gm_wr16(f.at(F_SPARK_LIFE), SPARK_LIFE);
        gk_form1(cpu, me, f1::g_004EA610,
                 {f.at(F_LAYER), gk_r4_arg((float)SPARK_X), f.at(F_Y), f.at(F_VX), f.at(F_VY), f.at(F_RED),
                  f.at(F_GREEN), f.at(F_BLUE), f.at(F_NINTH), f.at(F_SPARK_LIFE)});
    }
    void area_burst(const burst& b) {
        gm_wrf(f.at(F_L), b.l);
        gm_wrf(f.at(F_T), b.t);
        gm_wrf(f.at(F_R), b.r);
        gm_wrf(f.at(F_B), b.b);
        gm_wrf(f.at(F_RED), b.red);
        gm_wrf(f.at(F_GREEN), b.green);
        gm_wrf(f.at(F_BLUE), b.blue);
        gm_wr32(f.at(F_WAIT), (uint32_t)b.wait);
        gm_wr32(f.at(F_LIFE), (uint32_t)b.life);
        gk_form1(cpu, me, f1::g_004EA920,
                 {f.at(F_L), f.at(F_T), f.at(F_R), f.at(F_B), f.at(F_RED), f.at(F_GREEN), f.at(F_BLUE),
                  (uint32_t)b.size, f.at(F_WAIT), f.at(F_LIFE)});
    }
    // One emitter particle around (x0, y0) with spreads sx, sy.
    void emit(uint32_t lit_x, uint32_t lit_sx, uint32_t lit_y, uint32_t lit_sy) {
        const double r1 = rnd(), r2 = rnd(), r3 = rnd(), r4 = rnd();
        const float x = gk_r4(gk_lit_r4(lit_x) + r1 * gk_lit_r4(lit_sx));
        const float y = gk_r4(gk_lit_r4(lit_y) + r2 * gk_lit_r4(lit_sy));
        gm_wrf(f.at(F_VX), gk_r4((double)gk_lit_r4(LIT_EMIT_VX_SCALE) * r3 - gk_lit_r4(LIT_EMIT_VX_OFF)));
        gm_wrf(f.at(F_VY), gk_r4(-r4 - r4));
        gm_wrf(f.at(F_RED), 1.0f);
        gm_wrf(f.at(F_GREEN), 1.0f);
        gm_wrf(f.at(F_BLUE), 1.0f);
        gm_wr32(f.at(F_WAIT), 0);
        gm_wr32(f.at(F_LIFE), EMIT_LIFE);
        gm_wr32(f.at(F_KIND), EMIT_KIND);
        gm_wrf(f.at(F_LAST), 0.0f);
        gk_form1(cpu, me, f1::g_004EA7E0,
                 {gk_r4_arg(x), gk_r4_arg(y), f.at(F_VX), f.at(F_VY), f.at(F_RED), f.at(F_GREEN), f.at(F_BLUE),
                  (uint32_t)EMIT_SIZE, f.at(F_WAIT), f.at(F_LIFE), f.at(F_KIND), f.at(F_LAST)});
    }
    void emitters(bool late) {
        for (gk_for l(me + me::LoopI, 0, EMITTER_LAST); l.test(); l.next()) {
            if (late) {
                emit(LIT_LATE_A_X, LIT_LATE_SPREAD, LIT_LATE_A_Y, LIT_LATE_SPREAD);
                emit(LIT_LATE_B_X, LIT_LATE_SPREAD, LIT_LATE_B_Y, LIT_LATE_SPREAD);
            } else {
                emit(LIT_EARLY_A_X, LIT_EARLY_SPREAD_X, LIT_EARLY_A_Y, LIT_EARLY_SPREAD_Y);
                emit(LIT_EARLY_B_X, LIT_EARLY_SPREAD_X, LIT_EARLY_B_Y, LIT_EARLY_SPREAD_Y);
            }
        }
    }
};

bool escape_down() {
    uint32_t e = gk_fixed_elem(gd::KeyState, ESCAPE);
    return e && gm_rd16(e) != 0;
}
}  // namespace

void g_0054A9A0(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    screen s{cpu, f, me};
    gm_wr16(f.at(F_TRUE), GK_TRUE);
    gm_wr32(f.at(F_LAYER), 1);
    gm_wrf(f.at(F_ONE), 1.0f);
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    // 1, 2.
    gk_import(cpu, "__vbaOnError", {1});
    gk_form1(cpu, me, f1::g_004A6370, {});
    gk_form1(cpu, me, f1::g_004FCB10, {});
    // 3.
    s.load(LIT_PICTURE_SHOWN, f.at(F_PICTURE));
    s.load(LIT_PICTURE_SPARE, f.at(F_SPARE));
    // 4. Filled with BlitRectA as it stands, before it is set.
    s.fill(me::BackBuffer);
    s.fill(me::PrimarySurface);
    // 5.
    const uint32_t blit = me + me::BlitRectA;
    gm_wr32(blit + rec::RectRecord::Left, 0);
    gm_wr32(blit + rec::RectRecord::Top, 0);
    gm_wr32(blit + rec::RectRecord::Right, FRAME_W);
    gm_wr32(blit + rec::RectRecord::Bottom, FRAME_H);
    gm_wr16(me + me::SceneFlagA, GK_FALSE);
    // 6.
    gm_wr32(f.at(F_NAME), bstr_concat(gm_rd32(gd::PictureFolder), gk_lit_bstr(LIT_PICTURE_MOSAIC)));
    gk_form1(cpu, me, f1::g_00549B10, {f.at(F_NAME)});
    bstr_free(gm_rd32(f.at(F_NAME)));
    gm_wr32(f.at(F_NAME), 0);

    while (!escape_down() && gm_rdi32(gd::GameState) == 0) {
        // 7.
        gk_call(cpu, PROC_POLL_INPUT, {});
        gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageClock), 1));
        gm_wr16(me + me::SceneFlagC, GK_FALSE);
        gm_wr16(me + me::MenuStateReset, GK_FALSE);
        // 8. Cleared to black.
        gk_form1(cpu, me, f1::g_00506EA0, {});
        gk_form1(cpu, me, f1::g_00506270,
                 {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)FRAME_W),
                  gk_r4_arg((float)FRAME_H)});
        gk_form1(cpu, me, f1::g_005064E0,
                 {me + me::QuadBackground, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(1.0f)});
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadBackground), f.at(F_FALSE)});
        // 9.
        gk_form1(cpu, me, f1::g_004D13C0,
                 {f.at(F_PICTURE), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)FRAME_W),
                  gk_r4_arg((float)FRAME_H), f.at(F_FALSE)});
        // 10. The phase of the clock after its increment.
        const int32_t clock = gm_rdi32(me + me::StageClock);
        const int phase = clock < MIDDLE_FROM ? 0 : clock < LATE_FROM ? 1 : 2;
        if (phase == 1) s.spark(LIT_SPARK_EARLY_SCALE, LIT_SPARK_EARLY_OFF);
        if (phase == 2) s.spark(LIT_SPARK_LATE_SCALE, LIT_SPARK_LATE_OFF);
        s.area_burst(kBursts[phase][0]);
        s.area_burst(kBursts[phase][1]);
        s.emitters(phase == 2);
        // 11.
        gk_form1(cpu, me, f1::g_004EDF80, {f.at(F_LAYER)});
        gk_form1(cpu, me, f1::g_004EB7E0, {});
        // 12.
        capture_fade(cpu, me, f.at(F_NORECT), f.at(F_ONE), f.at(F_FALSE));
        // 13. Every frame is presented, whatever the pacing says.
        gk_form1(cpu, me, f1::g_005071C0, {});
        gk_form1(cpu, me, f1::g_004D0D80, {f.at(F_FALSE)});
        // 14.
        if (gk_imod(cpu, gm_rdi32(me + me::StageClock), SCREENSHOT_EVERY, WHERE) == 0)
            gk_form1(cpu, me, f1::g_00520360, {});
        // 15.
        gm_wr32(f.at(F_MS), FRAME_MS);
        gk_form1(cpu, me, f1::g_00505950, {f.at(F_MS)});
    }
    if (gm_rdi32(gd::GameState) == GAME_STATE_BACK) gm_wr32(gd::GameState, 0);
    gk_import(cpu, "__vbaExitProc", {});
    f.ret(1, 0);
}
