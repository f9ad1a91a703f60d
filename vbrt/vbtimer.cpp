// VB timer controls. A timer control that the game enables fires its Timer
// procedure from the keyboard poll once 30 ms have passed, then again each
// time the poll finds it due; the designed Interval is not used. The main
// form's Timer1_Timer is the game's main cycle and is never fired here.
// Left out: timers ticking on their own (no message loop), Interval.
#include "vbrt/vbtimer.h"
#include "vbrt/datetime.h"
#include "vbrt/controls.h"
#include "vbrt/forms.h"
#include "machine/rt.h"

static uint32_t default_clock() { return (uint32_t)rtc_ticks_ms(); }

uint32_t (*g_vbtimer_clock)() = default_clock;
static int g_polling;

uint32_t vbtimer_now() { return g_vbtimer_clock ? g_vbtimer_clock() : default_clock(); }

void vb_timers_poll_at(guest_cpu* cpu, uint32_t now) {
    if (g_polling) return;
    g_polling = 1;
    try {
        // Records added by a Timer procedure are seen in the same walk.
        for (int i = 0; i < g_nctl; i++) {
            ctl_rec* r = &g_ctl[i];
            if (!r->enabled || !r->timer_proc || r->timer_proc == VB_TIMER1_TIMER) continue;
            if ((int32_t)(r->next_tick - now) >= 1) continue;
            r->next_tick = now + CTL_TIMER_PERIOD_MS;
            uint32_t form = r->form;
            guest_call(cpu, r->timer_proc, 1, &form);
        }
    } catch (...) {
        g_polling = 0;  // the run ends from inside a Timer procedure: the next run polls again
        throw;
    }
    g_polling = 0;
}

void vb_timers_poll(guest_cpu* cpu) { vb_timers_poll_at(cpu, vbtimer_now()); }

void vbtimer_reset_for_tests() {
    g_vbtimer_clock = default_clock;
    g_polling = 0;
}
