// Frame pacing on a microsecond clock.
#include "platform/pace.h"
#include <SDL2/SDL_timer.h>

namespace {

// Whole seconds and the remainder are scaled separately because c * 1000000 would overflow 64
// bits: at 1 GHz that takes about five hours of counter time.
uint64_t sdl_clock_us() {
    static uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t c = SDL_GetPerformanceCounter();
    return c / freq * 1000000u + c % freq * 1000000u / freq;
}

void sdl_sleep(uint32_t ms) { SDL_Delay(ms); }

pace_clock_fn g_clock = sdl_clock_us;
pace_sleep_fn g_sleep = sdl_sleep;

}  // namespace

void pace_set_clock(pace_clock_fn clock, pace_sleep_fn sleep) {
    g_clock = clock ? clock : sdl_clock_us;
    g_sleep = sleep ? sleep : sdl_sleep;
}

uint64_t pace_now_us() { return g_clock(); }

void pace_frame_end(pace_state* p) {
    uint64_t now = g_clock();
    if (p->next_us == 0 || now >= p->next_us + PACE_PERIOD_US) {
        p->next_us = now + PACE_PERIOD_US;
        return;
    }
    if (now < p->next_us) {
        uint64_t left_us = p->next_us - now;
        // Rounds up to whole milliseconds, leaving at most one to the loop below: 1500 us left
        // sleeps 1 ms and watches 500 us.
        if (left_us > 1000) g_sleep((uint32_t)((left_us - 1000 + 999) / 1000));
        // The last millisecond is watched on the clock: a sleep may overshoot.
        while (g_clock() < p->next_us) {
        }
    }
    // Steps from the old boundary, not from now, so small delays don't add up.
    p->next_us += PACE_PERIOD_US;
}
