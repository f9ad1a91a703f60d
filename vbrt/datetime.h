// Local date and time for the run-time library (Date$, Time$, Now, Day,
// Month, Timer, Randomize) and the one millisecond clock of the run-time
// (GetTickCount, DirectX7.TickCount, the VB timers read rtc_ticks_ms too).
// Every reading goes through one clock hook, so tests can pin the wall
// clock and the millisecond tick counter; the program keeps the host's.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct rtc_clock_time { int year, month, day, hour, minute, second; };  // local, month 1-12
typedef void (*rtc_local_fn)(rtc_clock_time* out);
typedef uint64_t (*rtc_ticks_fn)();

extern double g_timer_base;  // -1 until the first Timer call, then local seconds minus ticks / 1000

void rtc_set_clock_for_tests(rtc_local_fn local_time, rtc_ticks_fn ticks); // null restores the host clock (each)
void rtc_local_now(rtc_clock_time* out);                 // local wall clock (through the hook)
uint64_t rtc_ticks_ms();                                 // millisecond ticks (SDL, through the hook)
int64_t rtc_days_from_civil(int year, int month, int day); // Gregorian date -> days since 30 Dec 1899
void rtc_civil_from_days(int64_t days, int* year, int* month, int* day); // inverse
int rtc_seconds_of_day(const rtc_clock_time* t);         // hours * 3600 + minutes * 60 + seconds
void rtc_datetime_reset_for_tests();                     // g_timer_base = -1, host clock restored

// Imports.
void rtc_GetDateBstr(guest_cpu* cpu);     // #609 Date$: eax = "MM-DD-YYYY"; rm 0
void rtc_GetTimeBstr(guest_cpu* cpu);     // #611 Time$: eax = "HH:MM:SS"; rm 0
void rtc_GetPresentDate(guest_cpu* cpu);  // #546 Now: (result); Date Variant; rm 4
void rtc_GetDayOfMonth(guest_cpu* cpu);   // #542 Day: (result, date Variant); Integer Variant 1-31; rm 8
void rtc_GetMonthOfYear(guest_cpu* cpu);  // #545 Month: (result, date Variant); Integer Variant 1-12; rm 8
void rtc_GetTimer(guest_cpu* cpu);        // #535 Timer: pushes seconds since local midnight (Single); rm 0
