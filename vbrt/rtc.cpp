// rtc library functions of the run-time: random numbers, the string functions
// on Strings and on Variants, Val, Replace, Chr$/Asc, Space$/String$, the
// registry and folder functions answered without effect, MsgBox, Command$,
// IsMissing, RGB, VarPtr, DoEvents, Error$ and Str$.
// Emulates: Visual Basic 6 results for the arguments the game passes; Rnd is
// the run-time's own 24-bit generator, so a seed gives the original sequence.
// Subset: MsgBox shows nothing and answers OK; Command$ is empty; GetSetting
// answers its default; ChDir/ChDrive change nothing (relative paths always
// mean the game folder). Replace compares as InStr and StrComp do: mode 1 as
// text (ASCII letters without case), every other mode binary.
// Left out: the string functions the game does not import (Format is in
// rtc_format.cpp).
#include "vbrt/rtc.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/datetime.h"
#include "vbrt/err.h"
#include "vbrt/variant.h"
#include "vbrt/vbnum.h"
#include <SDL2/SDL_log.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint32_t g_rnd = RND_SEED_START;

void rtc_reset_for_tests() { g_rnd = RND_SEED_START; }

// ---- random numbers ------------------------------------------------------------

uint32_t rtc_rnd_advance() {
    g_rnd = (g_rnd * RND_MUL + RND_ADD) & RND_MASK;
    return g_rnd;
}

static inline uint32_t single_bits(double x) {
    float f = (float)x;
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

void rtc_Randomize(guest_cpu* cpu) {
    uint32_t v = ARG(0);
    double x;
    if (var_is_missing(v)) {
        rtc_clock_time t;
        rtc_local_now(&t);
        x = (double)rtc_seconds_of_day(&t) + (double)(rtc_ticks_ms() % 1000) / 1000.0;
    } else {
        x = var_to_r8(cpu, v);
    }
    uint32_t b = single_bits(x);
    uint32_t mid = ((b >> 16) ^ (b & 0xFFFFu)) & 0xFFFFu;
    g_rnd = (g_rnd & 0xFF0000FFu) | (mid << 8);
    RET(1, 0);
}

void rtc_RandomNext(guest_cpu* cpu) {
    uint32_t v = ARG(0);
    if (var_is_missing(v)) {
        rtc_rnd_advance();
    } else {
        double x = var_to_r8(cpu, v);
        if (x < 0.0) {
            uint32_t b = single_bits(x);
            g_rnd = (b + (b >> 24)) & RND_MASK;
            rtc_rnd_advance();
        } else if (!(x == 0.0)) {  // positive or NaN
            rtc_rnd_advance();
        }
    }
    RET_FP(1, (double)(float)((double)g_rnd / 16777216.0));
}

// ---- string helpers --------------------------------------------------------------

// Host view of a BSTR's units (count in *n; 0 and null for an empty or bad string).
static const uint16_t* units(uint32_t b, uint32_t* n) {
    *n = bstr_len(b);
    const uint16_t* p = b ? bstr_units(b) : nullptr;
    if (!p) *n = 0;
    return p;
}

static inline uint16_t unit(const uint16_t* p, uint64_t i) {
    uint16_t u;
    memcpy(&u, p + i, 2);
    return u;
}

// New BSTR of n units of p from index i.
static uint32_t sub(const uint16_t* p, uint64_t i, uint64_t n) {
    return bstr_alloc_len(n ? p + i : nullptr, n);
}

// String form of a Variant: the String itself (*tmp = 0) or a converted
// temporary that the caller frees (*tmp = it).
static uint32_t text_of(guest_cpu* cpu, uint32_t v, uint32_t* tmp) {
    var_ref r = var_resolve(v);
    *tmp = 0;
    if (r.vt == VT_BSTR) return gm_rd32(r.at);
    return *tmp = var_to_bstr(cpu, v);
}

// Left/Right count and Mid length are compared as unsigned 32-bit values, so
// a negative count reaches to the end of the string.
static uint32_t left_of(uint32_t b, uint32_t count) {
    uint32_t n;
    const uint16_t* p = units(b, &n);
    return sub(p, 0, count < n ? count : n);
}

static uint32_t right_of(uint32_t b, uint32_t count) {
    uint32_t n;
    const uint16_t* p = units(b, &n);
    uint32_t k = count < n ? count : n;
    return sub(p, n - k, k);
}

static uint32_t mid_of(uint32_t b, uint32_t start, uint32_t len) {
    uint32_t n;
    const uint16_t* p = units(b, &n);
    uint32_t i = start - 1 < n ? start - 1 : n;
    uint32_t rest = n - i;
    return sub(p, i, len < rest ? len : rest);
}

// The Mid length argument: omitted means all; else its number truncated
// toward zero, taken as an unsigned 32-bit count.
static uint32_t mid_length(guest_cpu* cpu, uint32_t v) {
    if (var_is_missing(v)) return RTC_MID_ALL;
    double d = std::trunc(var_to_r8(cpu, v));
    if (!(d > -2147483649.0 && d < 4294967296.0)) return 0xFFFFFFFFu;
    return (uint32_t)(int64_t)d;
}

void rtc_LeftCharBstr(guest_cpu* cpu) { RET(2, left_of(ARG(0), ARG(1))); }
void rtc_RightCharBstr(guest_cpu* cpu) { RET(2, right_of(ARG(0), ARG(1))); }

void rtc_MidCharBstr(guest_cpu* cpu) {
    uint32_t b = ARG(0);
    int32_t start = ARGI(1);
    uint32_t lenv = ARG(2);
    if (start < 1) {
        rt_fatal(cpu, "Mid$: início inválido");
        RET(3, 0);
        return;
    }
    uint32_t len = mid_length(cpu, lenv);
    RET(3, mid_of(b, (uint32_t)start, len));
}

// The Variant forms: Null gives Null, else a String Variant.
enum { PART_LEFT, PART_RIGHT, PART_MID };

static void part_var(guest_cpu* cpu, int kind, int words) {
    uint32_t res = ARG(0), src = ARG(1);
    if (var_is_null(src)) { var_set_null(res); RET(words, res); return; }
    uint32_t tmp, b = text_of(cpu, src, &tmp), out;
    if (kind == PART_LEFT) out = left_of(b, ARG(2));
    else if (kind == PART_RIGHT) out = right_of(b, ARG(2));
    else {
        int32_t start = ARGI(2);
        uint32_t len = mid_length(cpu, ARG(3));
        out = start < 1 ? bstr_alloc_len(nullptr, 0) : mid_of(b, (uint32_t)start, len);
    }
    bstr_free(tmp);
    var_set_bstr(res, out);
    RET(words, res);
}

void rtc_LeftCharVar(guest_cpu* cpu) { part_var(cpu, PART_LEFT, 3); }
void rtc_RightCharVar(guest_cpu* cpu) { part_var(cpu, PART_RIGHT, 3); }
void rtc_MidCharVar(guest_cpu* cpu) { part_var(cpu, PART_MID, 4); }

// Trim, RTrim and UCase of a Variant.
static void trim_var(guest_cpu* cpu, int left, int right, int upper) {
    uint32_t res = ARG(0), src = ARG(1);
    if (var_is_null(src)) { var_set_null(res); RET(2, res); return; }
    uint32_t tmp, b = text_of(cpu, src, &tmp);
    uint32_t n;
    const uint16_t* p = units(b, &n);
    uint32_t i = 0, e = n;
    if (left) while (i < e && unit(p, i) == ' ') i++;
    if (right) while (e > i && unit(p, e - 1) == ' ') e--;
    uint32_t out = sub(p, i, e - i);
    if (upper && e > i) {
        uint16_t* q = (uint16_t*)gmem_range(out, 2ull * (e - i), "UCase");
        for (uint32_t k = 0; q && k < e - i; k++) {
            uint16_t u = unit(q, k);
            if ((u >= 'a' && u <= 'z') || (u >= 224 && u <= 254 && u != 247)) u = (uint16_t)(u - 32);
            memcpy(q + k, &u, 2);
        }
    }
    bstr_free(tmp);
    var_set_bstr(res, out);
    RET(2, res);
}

void rtc_TrimVar(guest_cpu* cpu) { trim_var(cpu, 1, 1, 0); }
void rtc_RightTrimVar(guest_cpu* cpu) { trim_var(cpu, 0, 1, 0); }
void rtc_UpperCaseVar(guest_cpu* cpu) { trim_var(cpu, 0, 0, 1); }

// count copies of one unit; sizes in 64 bits, a string beyond one heap block
// stops the run with the function's name instead of wrapping.
static uint32_t fill(guest_cpu* cpu, const char* who, int64_t count, uint16_t u) {
    if (count < 1) return bstr_alloc_len(nullptr, 0);
    if ((uint64_t)count > BSTR_MAX_UNITS) {
        rt_fatal(cpu, "%s: %lld caracteres não cabem no heap do guest", who, (long long)count);
        return 0;
    }
    return bstr_alloc_fill((uint64_t)count, u);
}

void rtc_SpaceBstr(guest_cpu* cpu) { RET(1, fill(cpu, "Space$", ARGI(0), ' ')); }

void rtc_SpaceVar(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_set_bstr(res, fill(cpu, "Space", ARGI(1), ' '));
    RET(2, res);
}

void rtc_StringVar(guest_cpu* cpu) {
    uint32_t res = ARG(0), cv = ARG(2);
    int32_t count = ARGI(1);
    var_ref r = var_resolve(cv);
    uint16_t u = ' ';
    if (r.vt == VT_BSTR) {
        uint32_t n;
        const uint16_t* p = units(gm_rd32(r.at), &n);
        if (n) u = unit(p, 0);
    } else {
        double d = std::trunc(var_to_r8(cpu, cv));
        u = (d > -9.2e18 && d < 9.2e18) ? (uint16_t)(int64_t)d : 0;
    }
    var_set_bstr(res, fill(cpu, "String$", count, u));
    RET(3, res);
}

static uint32_t one_char(uint32_t code) {
    uint16_t u = (uint16_t)(code & 0xFF);
    return bstr_alloc_len(&u, 1);
}

void rtc_BstrFromAnsi(guest_cpu* cpu) { RET(1, one_char(ARG(0))); }

void rtc_VarBstrFromAnsi(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_set_bstr(res, one_char(ARG(1)));
    RET(2, res);
}

void rtc_AnsiValueBstr(guest_cpu* cpu) {
    uint32_t n;
    const uint16_t* p = units(ARG(0), &n);
    if (n == 0) {
        rt_fatal(cpu, "Asc(\"\"): erro 5");
        RET(1, 0);
        return;
    }
    uint16_t u = unit(p, 0);
    RET(1, u < 256 ? u : 63);
}

void rtc_R8ValFromBstr(guest_cpu* cpu) { RET_FP(1, var_bstr_number(ARG(0), 1)); }

// Finds each match with InStr's own search, so Replace, InStr and StrComp
// share one notion of equal units in either mode.
void rtc_Replace(guest_cpu* cpu) {
    uint32_t src = ARG(0), find = ARG(1), repl = ARG(2);
    int32_t start = ARGI(3);
    uint32_t count = ARG(4);
    int text = ARG(5) == 1;
    uint32_t n, fn, rn;
    const uint16_t* s = units(src, &n);
    units(find, &fn);
    const uint16_t* r = units(repl, &rn);
    uint64_t i0 = start > 1 ? (uint64_t)start - 1 : 0;
    if (i0 > n) i0 = n;
    // Pass 1 measures, pass 2 writes: the result is allocated once.
    uint64_t out = 0;
    for (int pass = 0; pass < 2; pass++) {
        uint16_t* q = nullptr;
        uint32_t b = 0;
        if (pass == 1) {
            if (out > BSTR_MAX_UNITS) {
                rt_fatal(cpu, "Replace: resultado de %llu caracteres não cabe no heap do guest", (unsigned long long)out);
                RET(6, 0);
                return;
            }
            b = bstr_alloc_len(nullptr, out);
            if (!b) { RET(6, 0); return; }
            q = out ? (uint16_t*)gmem_range(b, 2 * out, "Replace") : nullptr;
            if (out && !q) { RET(6, b); return; }
        }
        uint64_t k = 0, made = 0;
        for (uint64_t pos = i0; pos < n;) {
            // 1-based position of the next match at or after pos, 0 for none.
            uint64_t at = fn && made < count ? bstr_instr((uint32_t)(pos + 1), src, find, text) : 0;
            uint64_t keep = at ? at - 1 - pos : n - pos;
            if (q && keep) memcpy(q + k, s + pos, 2 * keep);
            k += keep;
            pos += keep;
            if (!at) break;
            if (q && rn) memcpy(q + k, r, 2ull * rn);
            k += rn;
            pos += fn;
            made++;
        }
        if (pass == 0) out = k;
        else { RET(6, b); return; }
    }
}

// ---- settings, folders, command line ----------------------------------------------

void rtc_GetSetting(guest_cpu* cpu) {
    uint32_t def = cpu->esp + 4 + 12;  // the default Variant passed by value after three BSTRs
    var_ref r = var_resolve(def);
    uint32_t b = (r.vt == VT_ERROR || r.vt == VT_EMPTY) ? bstr_alloc_len(nullptr, 0) : var_to_bstr(cpu, def);
    RET(7, b);
}

void rtc_ChangeDrive(guest_cpu* cpu) { RET(1, 0); }

void rtc_ChangeDir(guest_cpu* cpu) {
    uint32_t b = ARG(0);
    static const char root[] = "C:\\QUORB";
    uint32_t n;
    const uint16_t* p = units(b, &n);
    int inside = n >= 8;
    for (uint32_t i = 0; inside && i < 8; i++) {
        uint16_t u = unit(p, i);
        if (u >= 'a' && u <= 'z') u = (uint16_t)(u - 32);
        if (u != (uint8_t)root[i]) inside = 0;
    }
    if (!inside) {
        char* s = bstr_to_utf8(b);
        SDL_Log("vb: ChDir \"%s\" (ignorado: relativos usam a pasta do jogo)", s ? s : "");
        free(s);
    }
    RET(1, 0);
}

void rtc_CommandVar(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_set_bstr(res, bstr_alloc_len(nullptr, 0));
    RET(1, res);
}

void rtc_IsMissing(guest_cpu* cpu) { RET(1, var_is_missing(ARG(0)) ? 0xFFFFu : 0u); }

void rtc_Rgb(guest_cpu* cpu) {
    uint32_t c = (ARG(0) & 0xFFu) | (ARG(1) & 0xFFu) << 8 | (ARG(2) & 0xFFu) << 16;
    RET(3, c);
}

// Text of a Variant for a log line; never stops the run.
static void log_text(guest_cpu* cpu, uint32_t v, char* buf, size_t size) {
    if (!v) { snprintf(buf, size, "(nenhum)"); return; }
    var_ref r = var_resolve(v);
    switch (r.vt) {
    case VT_EMPTY: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR: case VT_BOOL: case VT_UI1: {
        uint32_t b = var_to_bstr(cpu, v);
        char* s = bstr_to_utf8(b);
        snprintf(buf, size, "%s", s ? s : "");
        free(s);
        bstr_free(b);
        break;
    }
    default: snprintf(buf, size, "(vt=%u)", r.vt); break;
    }
}

void rtc_MsgBox(guest_cpu* cpu) {
    char text[512];
    log_text(cpu, ARG(0), text, sizeof text);
    SDL_Log("vb: MsgBox \"%s\" (botões %u)", text, ARG(1));
    RET(5, RTC_MSGBOX_OK);
}

void rt_VarPtr(guest_cpu* cpu) { RET(1, ARG(0)); }

void rtc_DoEvents(guest_cpu* cpu) {
    rt_pump_events();
    RET(0, 1);
}

// ---- Error$, Str$, CVar ----------------------------------------------------------------

struct rtc_err_row { int32_t number; const char* text; };
static const rtc_err_row g_err_texts[] = {
    {3, "Return without GoSub"}, {5, "Invalid procedure call or argument"}, {6, "Overflow"},
    {7, "Out of memory"}, {9, "Subscript out of range"}, {10, "This array is fixed or temporarily locked"},
    {11, "Division by zero"}, {13, "Type mismatch"}, {14, "Out of string space"},
    {16, "Expression too complex"}, {17, "Can't perform requested operation"},
    {18, "User interrupt occurred"}, {20, "Resume without error"}, {28, "Out of stack space"},
    {35, "Sub or Function not defined"}, {47, "Too many DLL application clients"},
    {48, "Error in loading DLL"}, {49, "Bad DLL calling convention"}, {51, "Internal error"},
    {52, "Bad file name or number"}, {53, "File not found"}, {54, "Bad file mode"},
    {55, "File already open"}, {57, "Device I/O error"}, {58, "File already exists"},
    {59, "Bad record length"}, {61, "Disk full"}, {62, "Input past end of file"},
    {63, "Bad record number"}, {67, "Too many files"}, {68, "Device unavailable"},
    {70, "Permission denied"}, {71, "Disk not ready"}, {74, "Can't rename with different drive"},
    {75, "Path/File access error"}, {76, "Path not found"},
    {91, "Object variable or With block variable not set"}, {92, "For loop not initialized"},
    {93, "Invalid pattern string"}, {94, "Invalid use of Null"},
    {429, "ActiveX component can't create object"}, {438, "Object doesn't support this property or method"},
};
enum : int { RTC_ERR_TEXTS = (int)(sizeof g_err_texts / sizeof g_err_texts[0]) };

const char* rtc_error_text(int32_t number) {
    if (number == 0) return "";
    for (int i = 0; i < RTC_ERR_TEXTS; i++)
        if (g_err_texts[i].number == number) return g_err_texts[i].text;
    return "Application-defined or object-defined error";
}

static uint32_t error_bstr(guest_cpu* cpu, uint32_t v) {
    int32_t number = vb_err_number();
    if (!var_is_missing(v)) {
        int32_t x = 0;
        if (!vb_to_i4(var_to_r8(cpu, v), VB_ROUND_NEAREST, &x)) rt_fatal(cpu, "Overflow (CLng)");
        number = x;
    }
    return bstr_from_ascii(rtc_error_text(number));
}

void rtc_VarFromError(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_set_bstr(res, error_bstr(cpu, ARG(1)));
    RET(2, res);
}

void rtc_BstrFromError(guest_cpu* cpu) { RET(1, error_bstr(cpu, ARG(0))); }

// Str: the number text with a blank in place of the sign of a non-negative
// number; Booleans and Strings keep their String form.
static uint32_t str_bstr(guest_cpu* cpu, uint32_t v) {
    var_ref r = var_resolve(v);
    if (r.vt == VT_BOOL) return var_to_bstr(cpu, v);
    double d = var_to_r8(cpu, v);
    char buf[VB_NUMBER_TEXT_MAX + 1];
    buf[0] = ' ';
    vb_format_number(d, r.vt == VT_R4 ? VB_DIGITS_SINGLE : VB_DIGITS_DOUBLE, buf + 1, sizeof buf - 1);
    return bstr_from_ascii(buf[1] == '-' ? buf + 1 : buf);
}

void rtc_VarStrFromVar(guest_cpu* cpu) {
    uint32_t res = ARG(0), v = ARG(1);
    if (var_is_null(v)) var_set_null(res);
    else var_set_bstr(res, str_bstr(cpu, v));
    RET(2, res);
}

void rtc_StrFromVar(guest_cpu* cpu) { RET(1, str_bstr(cpu, ARG(0))); }

void rtc_VarFromVar(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_copy_raw(cpu, res, ARG(1));
    RET(2, res);
}
