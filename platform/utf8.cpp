// UTF-8 decoding after the Unicode standard's "maximal subpart" practice: an
// ill-formed sequence is replaced by one U+FFFD per maximal prefix of a
// well-formed sequence, never swallowing the byte that broke it.
#include "platform/utf8.h"
#include <cstring>

uint32_t utf8_decode(const unsigned char* s, size_t n, int* used) {
    unsigned c = s[0];
    *used = 1;
    if (c < 0x80) return c;
    int need;
    uint32_t cp;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) {
        need = 2; cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;        // overlong
        else if (c == 0xED) hi = 0x9F;   // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3; cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;        // overlong
        else if (c == 0xF4) hi = 0x8F;   // above U+10FFFF
    } else {
        return UTF8_REPLACEMENT;         // continuation byte, C0, C1, F5..FF
    }
    for (int k = 1; k <= need; k++) {
        if ((size_t)k >= n) return UTF8_REPLACEMENT;
        unsigned b = s[k];
        unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return UTF8_REPLACEMENT;  // *used covers the valid prefix
        cp = (cp << 6) | (b & 0x3F);
        *used = k + 1;
    }
    return cp;
}

uint32_t utf8_next(const char** p) {
    const unsigned char* s = (const unsigned char*)*p;
    if (!s || !*s) return 0;
    // Never read past the terminator: a NUL is not a continuation byte, so
    // the decoder stops at it, but it is told how far it may look anyway.
    size_t n = s[1] == 0 ? 1 : s[2] == 0 ? 2 : s[3] == 0 ? 3 : 4;
    int used = 1;
    uint32_t cp = utf8_decode(s, n, &used);
    *p += used;
    return cp;
}

size_t utf8_cut(const char* s, size_t max) {
    size_t n = strlen(s);
    if (n <= max) return n;
    size_t at = 0;
    while (at < max) {
        int used = 1;
        utf8_decode((const unsigned char*)s + at, n - at, &used);
        if (at + (size_t)used > max) break;
        at += (size_t)used;
    }
    return at;
}
