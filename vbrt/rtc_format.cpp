// Format(value, format) for numbers: the subset of Visual Basic's number
// formats that label-and-value texts use.
// Emulates: the placeholders 0 and #, one decimal point, thousands grouping
// with ',', '%' (value times 100), literal text (also quoted or after '\'),
// up to three sections (positive;negative;zero) and the named formats
// "General Number", "Fixed", "Standard", "Percent". Halves round away from
// zero, as Format does. An empty or omitted format gives the String form.
// Left out: date and time formats, scientific notation, string formats
// (@ & < >); a date value stops the run with the function's name, a String
// value is returned unchanged.
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/rtc.h"
#include "vbrt/variant.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

enum : int { FMT_MAX_DECIMALS = 15 };

// One section of a number format, split into the literal text before the
// first placeholder, the placeholder block and the text after it.
struct fmt_section {
    std::string before, after;
    int int_zeros = 0;        // '0' placeholders before the decimal point
    int frac_zeros = 0;       // '0' after it
    int frac_places = 0;      // '0' and '#' after it
    bool has_digits = false;  // any placeholder at all
    bool grouping = false;    // ',' between integer placeholders
    bool percent = false;
    bool point = false;       // a decimal point (printed even without decimals, as Format does)
};

static fmt_section parse_section(const std::string& f) {
    fmt_section s;
    bool in_frac = false, seen_point = false;
    std::string lit;  // literal text collected so far (before or after the block)
    for (size_t i = 0; i < f.size(); i++) {
        char c = f[i];
        if (c == '0' || c == '#') {
            if (!s.has_digits) { s.before = lit; lit.clear(); }
            s.has_digits = true;
            if (in_frac) { s.frac_places++; if (c == '0') s.frac_zeros++; }
            else if (c == '0') s.int_zeros++;
            lit.clear();
        } else if (c == '.' && !seen_point) {
            seen_point = in_frac = s.point = true;
            if (!s.has_digits) { s.before = lit; lit.clear(); s.has_digits = true; }
        } else if (c == ',' && s.has_digits && !in_frac) {
            s.grouping = true;
        } else if (c == '%') {
            s.percent = true;
            lit += '%';
        } else if (c == '\\' && i + 1 < f.size()) {
            lit += f[++i];
        } else if (c == '"') {
            size_t e = f.find('"', i + 1);
            if (e == std::string::npos) e = f.size();
            lit += f.substr(i + 1, e - i - 1);
            i = e;
        } else {
            lit += c;
        }
    }
    if (s.has_digits) s.after = lit;
    else s.before = lit;
    return s;
}

// Digits of |v| rounded half away from zero to `places` decimals.
static std::string number_text(double v, const fmt_section& s) {
    int places = s.frac_places > FMT_MAX_DECIMALS ? FMT_MAX_DECIMALS : s.frac_places;
    double scale = std::pow(10.0, places);
    double r = std::floor(std::fabs(v) * scale + 0.5) / scale;
    char buf[512];
    snprintf(buf, sizeof buf, "%.*f", places, r);
    // The C library may print a locale decimal point; the digits before and after it are what we need.
    std::string all = buf;
    size_t point = all.find_first_not_of("0123456789");
    std::string ip = all.substr(0, point), fp = point == std::string::npos ? "" : all.substr(point + 1);
    while (!ip.empty() && ip[0] == '0') ip.erase(0, 1);
    while ((int)ip.size() < s.int_zeros) ip.insert(0, "0");
    while ((int)fp.size() > s.frac_zeros && !fp.empty() && fp.back() == '0') fp.pop_back();
    if (s.grouping)
        for (int k = (int)ip.size() - 3; k > 0; k -= 3) ip.insert((size_t)k, ",");
    return s.point ? ip + "." + fp : ip;
}

static std::string format_number(double v, std::string fmt) {
    if (fmt == "General Number") fmt = "";
    else if (fmt == "Fixed") fmt = "0.00";
    else if (fmt == "Standard") fmt = "#,##0.00";
    else if (fmt == "Percent") fmt = "0.00%";
    std::string sec[3];
    int nsec = 0;
    for (size_t i = 0, start = 0; i <= fmt.size() && nsec < 3; i++) {
        if (i == fmt.size() || fmt[i] == ';') { sec[nsec++] = fmt.substr(start, i - start); start = i + 1; }
    }
    const std::string* use = &sec[0];
    bool sign = v < 0;
    if (v < 0 && nsec >= 2 && !sec[1].empty()) { use = &sec[1]; sign = false; }
    if (v == 0 && nsec >= 3 && !sec[2].empty()) use = &sec[2];
    fmt_section s = parse_section(*use);
    if (s.percent) v *= 100.0;
    if (!s.has_digits) return s.before;
    std::string digits = number_text(v, s);
    bool all_zero = digits.find_first_of("123456789") == std::string::npos;
    return s.before + (sign && !all_zero ? "-" : "") + digits + s.after;
}

void rtc_VarFromFormatVar(guest_cpu* cpu) {
    uint32_t res = ARG(0), value = ARG(1), format = ARG(2);
    var_ref r = var_resolve(value);
    if (r.vt == VT_NULL) { var_set_null(res); RET(5, res); return; }
    std::string fmt;
    if (!var_is_missing(format)) {
        uint32_t fb = var_to_bstr(cpu, format);
        char* f = bstr_to_utf8(fb);
        fmt = f ? f : "";
        free(f);
        bstr_free(fb);
    }
    if (fmt.empty() || r.vt == VT_BSTR) {
        var_set_bstr(res, r.vt == VT_EMPTY ? bstr_alloc_len(nullptr, 0) : var_to_bstr(cpu, value));
        RET(5, res);
        return;
    }
    if (r.vt == VT_DATE) {
        rt_fatal(cpu, "Format: formatos de data não implementados");
        var_set_bstr(res, 0);
        RET(5, res);
        return;
    }
    std::string out = format_number(var_to_r8(cpu, value), fmt);
    var_set_bstr(res, bstr_from_utf8(out.c_str()));
    RET(5, res);
}
