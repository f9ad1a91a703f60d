// Frame pacing of every game loop: one frame per interval on the DirectX7
// tick count. In catch-up mode a late frame is computed but not drawn (never
// two in a row); in waiting mode every frame is drawn and the loop simply
// waits, pumping events. Waiting sleeps for all but the last millisecond and
// then watches the clock, so a loop never burns a core.
#include <SDL.h>
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"

namespace {
enum : uint32_t {
    // Pieces of the developer status line.
    LIT_STATUS_CLOCK = 0x411FA8u, LIT_STATUS_PARTICLES = 0x411FB8u, LIT_STATUS_SPARKS1 = 0x411FCCu,
    LIT_STATUS_SPARKS0 = 0x411FE0u, LIT_STATUS_DRIFTERS = 0x411FF4u, LIT_STATUS_RESYNC = 0x41200Cu,
};

void sdl_delay(uint32_t ms) { SDL_Delay(ms); }
stage_delay_fn g_delay = sdl_delay;

// How often catch-up mode gave up and re-anchored the clock, for the whole run.
int32_t g_resyncs = 0;

// DirectX7.TickCount, the object made first when the variable is Nothing.
int32_t tick(guest_cpu* cpu, uint32_t out) {
    gk_method(cpu, gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class), GK_DX7_TICKCOUNT, {out}, GK_IFACE_DIRECTX7);
    return gm_rdi32(out);
}

// Sleeps until the clock is within a millisecond of `until`.
void nap(int32_t now, int32_t until) {
    int32_t left = gk_add32(until, -now);
    if (left > 1) g_delay((uint32_t)(left - 1));
}

// text & literal & CStr(n); text is freed.
uint32_t cat_num(uint32_t text, uint32_t literal, int32_t n) {
    uint32_t num = gk_int_text(n);
    uint32_t r = gk_cat_free(gk_cat_free(text, gk_lit_bstr(literal)), num);
    bstr_free(num);
    return r;
}

int32_t spark_used(uint32_t me, int32_t p) {
    uint32_t a = gk_fixed_elem(me + me::SparkUsed, p);
    return a ? gm_rdi32(a) : 0;
}

void status_line(uint32_t me) {
    uint32_t t = bstr_alloc_len(nullptr, 0);
    t = cat_num(t, LIT_STATUS_CLOCK, gk_add32(gm_rdi32(me + me::StageClock), 1));
    t = cat_num(t, LIT_STATUS_PARTICLES, gk_add32(gm_rdi32(me + me::ParticleHighestUsed), 1));
    t = cat_num(t, LIT_STATUS_SPARKS1, gk_add32(spark_used(me, 1), 1));
    t = cat_num(t, LIT_STATUS_SPARKS0, gk_add32(spark_used(me, 0), 1));
    t = cat_num(t, LIT_STATUS_DRIFTERS, gk_add32(gm_rdi32(me + me::DrifterHighestUsed), 1));
    t = cat_num(t, LIT_STATUS_RESYNC, g_resyncs);
    gk_str_put(me + me::DebugText, t);
}
}  // namespace

void stage_set_delay(stage_delay_fn fn) { g_delay = fn ? fn : sdl_delay; }
void stage_pacing_reset_for_tests() { g_resyncs = 0; }

void g_00505950(guest_cpu* cpu) {
    const uint32_t me = ARG(0), interval = ARG(1);
    gk_frame f(cpu, 4);  // the tick count's ByRef result
    const uint32_t t = f.at(0);
    auto due = [&]() { return gk_add32(gm_rdi32(me + me::NextFrameTick), gm_rdi32(interval)); };

    gk_call(cpu, 0x00585110u, {});  // message pump
    if (gm_rd16(me + me::FrameLimiterOn) != 0) {
        int32_t now = tick(cpu, t);
        bool late = due() < now;
        if (late && gm_rd16(me + me::DrawThisFrame) != 0) {
            gm_wr16(me + me::DrawThisFrame, 0);
        } else {
            if (late) {
                g_resyncs = gk_add32(g_resyncs, 1);
                now = tick(cpu, t);
                gm_wr32(me + me::NextFrameTick, (uint32_t)gk_add32(gk_add32(now, -gm_rdi32(interval)), 1));
            }
            gm_wr16(me + me::DrawThisFrame, GK_TRUE);
            for (now = tick(cpu, t); due() > now; now = tick(cpu, t)) nap(now, due());
        }
        gm_wr32(me + me::NextFrameTick, (uint32_t)due());
        if (gm_rd16(me + me::ShowDebugInfo) != 0) status_line(me);
    } else {
        gm_wr16(me + me::DrawThisFrame, GK_TRUE);
        for (int32_t now = tick(cpu, t); due() > now; now = tick(cpu, t)) {
            gk_call(cpu, 0x00585110u, {});  // message pump
            now = tick(cpu, t);
            if (due() > now) nap(now, due());
        }
        gm_wr32(me + me::NextFrameTick, (uint32_t)tick(cpu, t));
    }
    f.ret(2, 0);
}
