// Date and time functions of the run-time library.
// Emulates: Date$, Time$, Now, Day, Month and Timer as Visual Basic 6 gives
// them, read from the local wall clock and the SDL millisecond counter.
// Subset: the Gregorian calendar only; Now has whole seconds. Timer follows
// the wall clock as read at its first call and then advances with the tick
// counter, wrapping every 86400 seconds after local midnight.
// Left out: the other date parts (Year, Hour, Weekday ...) and setting the clock.
#include "vbrt/datetime.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include <SDL2/SDL_timer.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

enum : int { DATE_MIN_DAY = -657434, DATE_MAX_DAY = 2958465 };  // 1 Jan 100 .. 31 Dec 9999
static const double SECONDS_PER_DAY = 86400.0;

double g_timer_base = -1.0;
// Whether g_timer_base was taken: the base itself may be negative (ticks
// counted since before the last local midnight), so it cannot mark this.
static int g_timer_set = 0;

static void host_local(rtc_clock_time* out) {
    time_t now = time(nullptr);
    struct tm tmv;
#if defined(_WIN32)
    localtime_s(&tmv, &now);
#else
    localtime_r(&now, &tmv);
#endif
    out->year = tmv.tm_year + 1900;
    out->month = tmv.tm_mon + 1;
    out->day = tmv.tm_mday;
    out->hour = tmv.tm_hour;
    out->minute = tmv.tm_min;
    out->second = tmv.tm_sec > 59 ? 59 : tmv.tm_sec;  // a leap second stays in its minute
}

static uint64_t host_ticks() { return SDL_GetTicks64(); }

static rtc_local_fn g_clock_local = host_local;
static rtc_ticks_fn g_clock_ticks = host_ticks;

void rtc_set_clock_for_tests(rtc_local_fn local_time, rtc_ticks_fn ticks) {
    g_clock_local = local_time ? local_time : host_local;
    g_clock_ticks = ticks ? ticks : host_ticks;
}

void rtc_datetime_reset_for_tests() {
    g_timer_base = -1.0;
    g_timer_set = 0;
    rtc_set_clock_for_tests(nullptr, nullptr);
}

void rtc_local_now(rtc_clock_time* out) { g_clock_local(out); }
uint64_t rtc_ticks_ms() { return g_clock_ticks(); }

int rtc_seconds_of_day(const rtc_clock_time* t) { return t->hour * 3600 + t->minute * 60 + t->second; }

// Days since 1 Jan 1970 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil), shifted to the 30 Dec 1899 epoch of Visual Basic dates.
enum : int64_t { EPOCH_1899_TO_1970 = 25569 };

int64_t rtc_days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + EPOCH_1899_TO_1970;
}

void rtc_civil_from_days(int64_t z, int* year, int* month, int* day) {
    z += 719468 - EPOCH_1899_TO_1970;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = (int)(y + (m <= 2));
    *month = (int)m;
    *day = (int)d;
}

void rtc_GetDateBstr(guest_cpu* cpu) {
    rtc_clock_time t;
    rtc_local_now(&t);
    char buf[32];
    snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
    RET(0, bstr_from_ascii(buf));
}

void rtc_GetTimeBstr(guest_cpu* cpu) {
    rtc_clock_time t;
    rtc_local_now(&t);
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    RET(0, bstr_from_ascii(buf));
}

void rtc_GetPresentDate(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    rtc_clock_time t;
    rtc_local_now(&t);
    double d = (double)rtc_days_from_civil(t.year, t.month, t.day) + rtc_seconds_of_day(&t) / SECONDS_PER_DAY;
    var_set_r8(res, d);
    gm_wr16(res, VT_DATE);
    RET(1, res);
}

// Day or month of a date Variant: the floor of its number as a day number.
static void date_part(guest_cpu* cpu, int month) {
    uint32_t res = ARG(0), v = ARG(1);
    if (var_is_null(v)) { var_set_null(res); RET(2, res); return; }
    double x = std::floor(var_to_r8(cpu, v));
    if (!(x >= DATE_MIN_DAY && x <= DATE_MAX_DAY)) {
        rt_fatal(cpu, "%s: data fora do intervalo (%g)", month ? "Month" : "Day", x);
        var_set_i2(res, 0);
        RET(2, res);
        return;
    }
    int y, m, d;
    rtc_civil_from_days((int64_t)x, &y, &m, &d);
    var_set_i2(res, (int16_t)(month ? m : d));
    RET(2, res);
}

void rtc_GetDayOfMonth(guest_cpu* cpu) { date_part(cpu, 0); }
void rtc_GetMonthOfYear(guest_cpu* cpu) { date_part(cpu, 1); }

void rtc_GetTimer(guest_cpu* cpu) {
    uint64_t ticks = rtc_ticks_ms();
    if (!g_timer_set) {
        g_timer_set = 1;
        rtc_clock_time t;
        rtc_local_now(&t);
        g_timer_base = (double)rtc_seconds_of_day(&t) - (double)ticks / 1000.0;
    }
    double v = std::fmod((double)ticks / 1000.0 + g_timer_base, SECONDS_PER_DAY);
    if (v < 0.0) v += SECONDS_PER_DAY;
    float f = (float)v;
    if (f >= (float)SECONDS_PER_DAY) f = 0.0f;  // rounding to Single must not reach 86400 itself
    RET_FP(0, (double)f);
}
