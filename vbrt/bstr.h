// BSTR strings in guest memory: a small-heap block {u32 byte length; UTF-16
// units; u16 0}; the BSTR is the address of the first unit, 0 the empty
// string. Byte strings (for declared DLL functions) have the same shape with
// bytes and one zero byte. Every function returning a BSTR returns a new
// string the caller owns. Host text is UTF-8; byte strings are Latin-1.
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
