// Number helpers shared by the run-time library: rounding as the x87 does it,
// the conversions to Long, Integer and Byte, and number text in the C locale
// whatever locale the user's machine runs (decimal point always '.').
//
// For the Variant and rtc code: everything here is host-native and cheap
// (no allocation, no logging, no locking):
//   vb_round(x, mode)           x rounded by an x87 rounding-control value 0..3
//   vb_round_mode(fcw)          the rounding-control bits of a control word
//   vb_to_i4 / vb_to_i2 / vb_to_ui1 (x, mode, &out)
//                               1 when the rounded value fits (NaN never does)
//   vb_fp_i4(x, mode)           CLng as __vbaFpI4: 0x80000000 when it does not fit
//   vb_floor_i4(x)              Int() as a Long, 0x80000000 when it does not fit
//   vb_format_number(v, digits, buf, size)
//                               VB number text: "%.0f" for integral values below
//                               1e15, else "%.<digits>G" (7 for Single, 15 else)
//   vb_parse_decimal(s, &used)  decimal-only number at the start of s: sign,
//                               digits, one '.', exponent E/e (or D/d); no hex,
//                               no inf/nan, no comma; 0 and used = 0 when none
//   vb_strtod_c(s, &end)        the C library's strtod in the C locale
#pragma once
#include <cstddef>
#include <cstdint>
#include <cmath>

enum : int { VB_ROUND_NEAREST = 0, VB_ROUND_DOWN = 1, VB_ROUND_UP = 2, VB_ROUND_ZERO = 3 };
enum : uint32_t { VB_LONG_INVALID = 0x80000000u };
enum : int { VB_DIGITS_SINGLE = 7, VB_DIGITS_DOUBLE = 15, VB_NUMBER_TEXT_MAX = 64 };

static inline int vb_round_mode(uint16_t fcw) { return (fcw >> 10) & 3; }
int vb_to_i4(double x, int mode, int32_t* out);             // 1 when it fits a Long
int vb_to_i2(double x, int mode, int16_t* out);             // 1 when it fits an Integer
int vb_to_ui1(double x, int mode, uint8_t* out);            // 1 when it fits a Byte
uint32_t vb_floor_i4(double x);                             // floor as a Long or 0x80000000
int vb_format_number(double v, int digits, char* buf, size_t size);  // length written (C locale)
double vb_parse_decimal(const char* s, size_t* used);       // C-locale decimal number at s
double vb_strtod_c(const char* s, char** end);              // strtod in the C locale

// The hot conversions are inline: the game calls them at thousands of sites.
// x rounded by an x87 rounding-control value: 0 nearest with ties to even,
// 1 floor, 2 ceiling, 3 truncation; NaN and the infinities pass through.
static inline double vb_round(double x, int mode) {
    switch (mode & 3) {
    case VB_ROUND_DOWN: return std::floor(x);
    case VB_ROUND_UP: return std::ceil(x);
    case VB_ROUND_ZERO: return std::trunc(x);
    default: {
        // Ties to even without touching the host's floating-point environment.
        double f = std::floor(x);
        double d = x - f;  // exact for every finite double
        if (d > 0.5) return f + 1.0;
        if (d == 0.5) return (std::fmod(f, 2.0) != 0.0) ? f + 1.0 : f;
        return f;
    }
    }
}

// CLng as __vbaFpI4 does it: the rounded value, or 0x80000000 when it lies
// outside the Long range or x is a NaN.
static inline uint32_t vb_fp_i4(double x, int mode) {
    double r = vb_round(x, mode);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return VB_LONG_INVALID;
    return (uint32_t)(int32_t)r;
}
