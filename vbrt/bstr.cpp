// BSTR strings: the guest representation of every Visual Basic String, and
// the host helpers the run-time library builds its string functions on.
// Emulates: allocation, length, copy, concatenation, comparison, InStr and the
// UTF-8 / Latin-1 conversions between guest strings and host text.
// Subset: UTF-16 code units are handled one by one (the game only uses
// Latin-1 text); only the conversions to and from host text pair surrogates,
// so a host file name outside the first plane survives the round trip. Left out: locale-aware comparison (text
// comparison folds ASCII letters only).
#include "vbrt/bstr.h"
#include "machine/cpu.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/rt.h"
#include "platform/utf8.h"
#include <cstdlib>
#include <cstring>

static inline uint16_t unit_at(const uint8_t* p, uint64_t i) {
    uint16_t u;
    memcpy(&u, p + 2 * i, 2);
    return u;
}

static inline void put_unit(uint8_t* p, uint64_t i, uint16_t u) { memcpy(p + 2 * i, &u, 2); }

static inline uint16_t fold(uint16_t u) { return (u >= 'a' && u <= 'z') ? (uint16_t)(u - 32) : u; }

// A block of `payload` bytes whose first u32 is `count`; the string address
// is the payload + 4. Refuses (fatally) anything one small-heap block cannot hold.
static uint32_t alloc_block(uint64_t payload, uint64_t count, uint64_t units) {
    if (units > BSTR_MAX_UNITS) {
        rt_fatal(&g_cpu, "bstr: string de %llu caracteres grande demais para o heap do guest", (unsigned long long)units);
        return 0;
    }
    uint32_t blk = gheap_alloc(payload);
    if (!blk) {
        rt_fatal(&g_cpu, "bstr: heap do guest esgotado (string de %llu caracteres)", (unsigned long long)units);
        return 0;
    }
    gm_wr32(blk, (uint32_t)count);
    return blk + 4;
}

static uint32_t alloc_units(uint64_t n) { return alloc_block(2 * n + 6, 2 * n, n); }

uint32_t bstr_alloc_len(const uint16_t* src, uint64_t n) {
    uint32_t b = alloc_units(n);
    if (b && src && n) gmem_write(b, src, 2 * n, "bstr_alloc_len");
    return b;
}

uint32_t bstr_len(uint32_t b) { return b ? gm_rd32(b - 4) >> 1 : 0; }

const uint16_t* bstr_units(uint32_t b) {
    if (!b) return nullptr;
    return (const uint16_t*)gmem_range(b, 2ull * bstr_len(b), "bstr");
}

static const uint8_t* units_of(uint32_t b, uint32_t* n) {
    *n = bstr_len(b);
    if (!b) return nullptr;
    const uint8_t* p = gmem_range(b, 2ull * *n, "bstr");
    if (!p) *n = 0;
    return p;
}

void bstr_free(uint32_t b) {
    if (b) gheap_free(b - 4);
}

uint32_t bstr_dup(uint32_t b) {
    if (!b) return 0;
    uint32_t n = bstr_len(b);
    uint32_t d = alloc_units(n);
    if (d && n) gmem_move(d, b, 2ull * n, "bstr_dup");
    return d;
}

uint32_t bstr_concat(uint32_t l, uint32_t r) {
    uint64_t ln = bstr_len(l), rn = bstr_len(r);
    uint32_t d = alloc_units(ln + rn);
    if (!d) return 0;
    if (ln) gmem_move(d, l, 2 * ln, "bstr_concat");
    if (rn) gmem_move(d + (uint32_t)(2 * ln), r, 2 * rn, "bstr_concat");
    return d;
}

uint32_t bstr_alloc_fill(uint64_t n, uint16_t unit) {
    if (n == 0) return 0;
    uint32_t d = alloc_units(n);
    if (!d) return 0;
    uint8_t* p = gmem_range(d, 2 * n, "bstr_alloc_fill");
    if (p) for (uint64_t i = 0; i < n; i++) put_unit(p, i, unit);
    return d;
}

// UTF-16 units of host text: each character one unit, one above U+FFFF a
// surrogate pair; invalid bytes decode to U+FFFD (platform/utf8.h).
static uint64_t utf8_units(const char* s, uint8_t* p) {
    uint64_t j = 0;
    for (uint32_t c; (c = utf8_next(&s)) != 0;) {
        if (c >= 0x10000) {
            c -= 0x10000;
            if (p) { put_unit(p, j, (uint16_t)(0xD800 | (c >> 10))); put_unit(p, j + 1, (uint16_t)(0xDC00 | (c & 0x3FF))); }
            j += 2;
        } else {
            if (p) put_unit(p, j, (uint16_t)c);
            j++;
        }
    }
    return j;
}

uint32_t bstr_from_utf8(const char* s) {
    if (!s) s = "";
    uint64_t n = utf8_units(s, nullptr);
    uint32_t d = alloc_units(n);
    if (!d) return 0;
    uint8_t* p = gmem_range(d, 2 * n, "bstr_from_utf8");
    if (p) utf8_units(s, p);
    return d;
}

static void* host_alloc(size_t n) {
    void* p = malloc(n);
    if (!p) rt_fatal_nr(&g_cpu, "bstr: memória do host esgotada (%zu bytes)", n);
    return p;
}

char* bstr_to_utf8(uint32_t b) {
    uint32_t n;
    const uint8_t* p = units_of(b, &n);
    char* out = (char*)host_alloc(3ull * n + 1);
    size_t j = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t w = unit_at(p, i);
        if (w >= 0xD800 && w <= 0xDBFF && i + 1 < n && unit_at(p, i + 1) >= 0xDC00 && unit_at(p, i + 1) <= 0xDFFF) {
            // A surrogate pair is one character of four bytes; a lone surrogate stays one unit.
            w = 0x10000 + ((w - 0xD800) << 10) + (unit_at(p, ++i) - 0xDC00u);
            out[j++] = (char)(0xF0 | (w >> 18));
            out[j++] = (char)(0x80 | ((w >> 12) & 0x3F));
            out[j++] = (char)(0x80 | ((w >> 6) & 0x3F));
            out[j++] = (char)(0x80 | (w & 0x3F));
        } else if (w < 0x80) out[j++] = (char)w;
        else if (w < 0x800) { out[j++] = (char)(0xC0 | (w >> 6)); out[j++] = (char)(0x80 | (w & 0x3F)); }
        else {
            out[j++] = (char)(0xE0 | (w >> 12));
            out[j++] = (char)(0x80 | ((w >> 6) & 0x3F));
            out[j++] = (char)(0x80 | (w & 0x3F));
        }
    }
    out[j] = 0;
    return out;
}

uint32_t bstr_from_latin1(const uint8_t* bytes, uint64_t n) {
    uint32_t d = alloc_units(n);
    if (!d || !n) return d;
    uint8_t* p = gmem_range(d, 2 * n, "bstr_from_latin1");
    if (p) for (uint64_t i = 0; i < n; i++) put_unit(p, i, bytes[i]);
    return d;
}

uint32_t bstr_from_ascii(const char* s) {
    if (!s) s = "";
    return bstr_from_latin1((const uint8_t*)s, strlen(s));
}

char* bstr_to_latin1(uint32_t b, uint32_t* len) {
    uint32_t n;
    const uint8_t* p = units_of(b, &n);
    char* out = (char*)host_alloc((size_t)n + 1);
    for (uint32_t i = 0; i < n; i++) {
        uint16_t w = unit_at(p, i);
        out[i] = (char)(w < 256 ? w : '?');
    }
    out[n] = 0;
    if (len) *len = n;
    return out;
}

uint32_t bstr_to_bytestr(uint32_t b) {
    if (!b) return 0;
    uint32_t n;
    const uint8_t* p = units_of(b, &n);
    uint32_t d = alloc_block((uint64_t)n + 6, n, n);
    if (!d || !n) return d;
    uint8_t* q = gmem_range(d, n, "bstr_to_bytestr");
    if (q) for (uint32_t i = 0; i < n; i++) { uint16_t w = unit_at(p, i); q[i] = (uint8_t)(w < 256 ? w : '?'); }
    return d;
}

// Length of the zero-terminated bytes at a, walking only committed memory.
static uint64_t guest_strlen(uint32_t a) {
    uint64_t n = 0;
    for (uint64_t x = a; x < 0x100000000ull;) {
        uint64_t page_end = (x | 0xFFFull) + 1;
        if (!gmem_is_committed((uint32_t)x, page_end - x)) break;
        const void* z = memchr(g_mem + x, 0, (size_t)(page_end - x));
        if (z) return n + (uint64_t)((const uint8_t*)z - (g_mem + x));
        n += page_end - x;
        x = page_end;
    }
    return n;
}

uint32_t bstr_from_bytestr(uint32_t a) {
    if (!a) return 0;
    uint64_t n;
    if (a >= 4 && gheap_is_block(a - 4)) {
        n = gm_rd32(a - 4);
        uint64_t room = gheap_size(a - 4) - 4;  // never read past the block
        if (n > room) n = room;
    } else {
        n = guest_strlen(a);
    }
    const uint8_t* src = gmem_range(a, n, "bstr_from_bytestr");
    if (!src) return 0;
    return bstr_from_latin1(src, n);
}

int bstr_cmp(uint32_t l, uint32_t r, int text) {
    uint32_t ln, rn;
    const uint8_t* lp = units_of(l, &ln);
    const uint8_t* rp = units_of(r, &rn);
    uint32_t n = ln < rn ? ln : rn;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t a = unit_at(lp, i), b = unit_at(rp, i);
        if (text) { a = fold(a); b = fold(b); }
        if (a != b) return a < b ? -1 : 1;
    }
    return ln == rn ? 0 : (ln < rn ? -1 : 1);
}

uint32_t bstr_instr(uint32_t start, uint32_t hay, uint32_t needle, int text) {
    uint32_t hn, nn;
    const uint8_t* hp = units_of(hay, &hn);
    const uint8_t* np = units_of(needle, &nn);
    if (start < 1) return 0;
    if (nn == 0) return start <= hn ? start : 0;
    if ((uint64_t)hn < (uint64_t)start + nn - 1) return 0;
    for (uint64_t pos = start; pos + nn - 1 <= hn; pos++) {
        uint64_t i = 0;
        for (; i < nn; i++) {
            uint16_t a = unit_at(hp, pos - 1 + i), b = unit_at(np, i);
            if (text) { a = fold(a); b = fold(b); }
            if (a != b) break;
        }
        if (i == nn) return (uint32_t)pos;
    }
    return 0;
}

int bstr_eq_ascii(uint32_t b, const char* s) {
    uint32_t n;
    const uint8_t* p = units_of(b, &n);
    size_t sl = strlen(s);
    if (sl != n) return 0;
    for (uint32_t i = 0; i < n; i++) if (unit_at(p, i) != (uint8_t)s[i]) return 0;
    return 1;
}
