// VB timer controls: an enabled timer's Timer procedure runs every 30 ms,
// from the keyboard poll of the emulated DirectInput (the game polls its
// input about once per drawn frame), never on its own.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

extern uint32_t (*g_vbtimer_clock)();   // milliseconds; the run-time clock (rtc_ticks_ms) unless a test replaces it

uint32_t vbtimer_now();                              // the clock above
void vb_timers_poll(guest_cpu* cpu);                 // fires the due timers (not re-entrant: a nested call returns)
void vb_timers_poll_at(guest_cpu* cpu, uint32_t now); // the same at a given clock value
void vbtimer_reset_for_tests();                      // default clock, no poll running
