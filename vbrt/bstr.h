// BSTR strings in guest memory: a small-heap block {u32 byte length; UTF-16
// units; u16 0}; the BSTR is the address of the first unit, 0 the empty
// string. Byte strings (for declared DLL functions) have the same shape with
// bytes and one zero byte. Every function returning a BSTR returns a new
// string the caller owns. Host text is UTF-8; byte strings are Latin-1.
//
// Sizes are computed in 64 bits; a string the small heap cannot hold is a
// fatal run-time error ("bstr: ..."), so a caller never gets a short block.
// Outside a game run the fatal stop returns and the helpers give 0.
#pragma once
#include <cstdint>
#include <cstddef>

uint32_t bstr_alloc_len(const uint16_t* src, uint64_t n);  // n units copied or zero; 0 when the heap is exhausted
uint32_t bstr_len(uint32_t b);                             // code units; 0 for 0
void bstr_free(uint32_t b);                                // BSTR or byte string; 0 ignored
uint32_t bstr_dup(uint32_t b);                             // copy; 0 stays 0
uint32_t bstr_concat(uint32_t l, uint32_t r);              // always a new block
uint32_t bstr_from_utf8(const char* s);                    // new BSTR
char* bstr_to_utf8(uint32_t b);                            // malloc'd UTF-8, NUL-terminated ("" for 0); caller frees

// Further helpers.
enum : uint64_t { BSTR_MAX_UNITS = 0x3FFFFF9ull };  // largest string one small-heap block holds (2n + 6 <= 2^27 - 8)

const uint16_t* bstr_units(uint32_t b);                    // host view of the units (checked range); null for 0 or a bad range
uint32_t bstr_alloc_fill(uint64_t n, uint16_t unit);       // n copies of one unit (Space$, String$); 0 for n = 0 or on failure
uint32_t bstr_from_latin1(const uint8_t* bytes, uint64_t n); // each byte one unit
uint32_t bstr_from_ascii(const char* s);                   // NUL-terminated text, each byte one unit (Latin-1)
char* bstr_to_latin1(uint32_t b, uint32_t* len);           // malloc'd bytes (units > 255 become '?') + NUL; *len = count
uint32_t bstr_to_bytestr(uint32_t b);                      // guest byte string {u32 n; n bytes; 0}; 0 for 0
uint32_t bstr_from_bytestr(uint32_t a);                    // BSTR from a byte string (own block: its count, else up to NUL); 0 for 0
int bstr_cmp(uint32_t l, uint32_t r, int text);            // -1, 0, 1; text != 0 folds a-z to A-Z
uint32_t bstr_instr(uint32_t start, uint32_t hay, uint32_t needle, int text); // 1-based position or 0; start >= 1
int bstr_eq_ascii(uint32_t b, const char* s);              // 1 when the BSTR holds exactly the ASCII text s
