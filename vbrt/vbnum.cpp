// Number helpers of the run-time library: x87-style rounding, range-checked
// conversions and number text that ignores the user's locale.
// Emulates: the x87 rounding-control modes and Visual Basic's number text.
// Subset: doubles only (no 80-bit extended precision). Left out: Currency and
// Decimal formatting.
#include "vbrt/vbnum.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

int vb_to_i4(double x, int mode, int32_t* out) {
    double r = vb_round(x, mode);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
    *out = (int32_t)r;
    return 1;
}

int vb_to_i2(double x, int mode, int16_t* out) {
    double r = vb_round(x, mode);
    if (!(r >= -32768.0 && r <= 32767.0)) return 0;
    *out = (int16_t)r;
    return 1;
}

int vb_to_ui1(double x, int mode, uint8_t* out) {
    double r = vb_round(x, mode);
    if (!(r >= 0.0 && r <= 255.0)) return 0;
    *out = (uint8_t)r;
    return 1;
}

uint32_t vb_floor_i4(double x) { return vb_fp_i4(x, VB_ROUND_DOWN); }

// ---- the C locale ------------------------------------------------------------

#if defined(_WIN32)
static _locale_t c_locale() {
    static _locale_t loc = _create_locale(LC_ALL, "C");
    return loc;
}
#else
static locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}
#endif

static int format_c(char* buf, size_t size, const char* fmt, int prec, double v) {
#if defined(_WIN32)
    return _snprintf_l(buf, size, fmt, c_locale(), prec, v);
#else
    locale_t loc = c_locale();
    locale_t old = loc ? uselocale(loc) : (locale_t)0;
    int n = snprintf(buf, size, fmt, prec, v);
    if (loc) uselocale(old);
    return n;
#endif
}

int vb_format_number(double v, int digits, char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    if (v == 0.0) v = 0.0;  // negative zero prints as "0", as VB does
    int n;
    if (v == std::trunc(v) && std::fabs(v) < 1e15) n = format_c(buf, size, "%.*f", 0, v);
    else n = format_c(buf, size, "%.*G", digits, v);
    if (n < 0) { buf[0] = 0; return 0; }
    return (size_t)n < size ? n : (int)size - 1;
}

double vb_strtod_c(const char* s, char** end) {
#if defined(_WIN32)
    return _strtod_l(s, end, c_locale());
#else
    locale_t loc = c_locale();
    if (loc) return strtod_l(s, end, loc);
    return strtod(s, end);
#endif
}

double vb_parse_decimal(const char* s, size_t* used) {
    if (used) *used = 0;
    if (!s) return 0.0;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') i++;
    size_t digits = 0;
    while (s[i] >= '0' && s[i] <= '9') { i++; digits++; }
    if (s[i] == '.') {
        i++;
        while (s[i] >= '0' && s[i] <= '9') { i++; digits++; }
    }
    if (digits == 0) return 0.0;
    size_t mant_end = i;
    if (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') j++;
        if (s[j] >= '0' && s[j] <= '9') {
            while (s[j] >= '0' && s[j] <= '9') j++;
            i = j;
        }
    }
    // Hand the accepted span to the C-locale strtod (correct rounding); the
    // VB exponent letter D becomes E.
    char tmp[256];
    char* buf = i < sizeof tmp ? tmp : (char*)malloc(i + 1);
    if (!buf) return 0.0;
    memcpy(buf, s, i);
    buf[i] = 0;
    for (size_t k = mant_end; k < i; k++) if (buf[k] == 'd' || buf[k] == 'D') buf[k] = 'E';
    double v = vb_strtod_c(buf, nullptr);
    if (buf != tmp) free(buf);
    if (used) *used = i;
    return v;
}
