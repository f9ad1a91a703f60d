// The one UTF-8 decoder of the port. Host text (file names, the port's own
// messages and translations) is UTF-8 but not always valid: a folder name
// written by another system can hold any bytes. Decoding follows the Unicode
// rules: each invalid sequence (a stray continuation byte, a lead byte not
// followed by enough continuation bytes, an overlong form, a surrogate, a
// value above U+10FFFF) becomes one U+FFFD, and the byte that broke the
// sequence starts the next character afresh, so "\xC3" "A" gives U+FFFD, 'A'.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t { UTF8_REPLACEMENT = 0xFFFDu };

// Decodes the character at s (at most n bytes, n >= 1): the code point, and
// *used (1 to 4) the bytes it took. A zero byte is an ordinary character (0).
uint32_t utf8_decode(const unsigned char* s, size_t n, int* used);

// The same on NUL-terminated text: the next code point, *p advanced past it;
// 0 at the end (and *p stays there).
uint32_t utf8_next(const char** p);

// Length of s cut to at most max bytes without splitting a character; the
// cut falls on a boundary of the decoder above, so invalid bytes count as
// characters of their own.
size_t utf8_cut(const char* s, size_t max);
