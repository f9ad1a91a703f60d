// The two guest heaps. Both hand out guest addresses, never host pointers.
//  small heap 0x10000000-0x20000000: power-of-two blocks (8-byte header
//             {u32 class k; u32 tag "PAEH" live / 0 free}), payload at header + 8;
//  big heap   0x20000000-0x70000000: whole 4096-byte pages, first fit, for pixels.
#pragma once
#include <cstdint>

enum : uint32_t { GHEAP_TAG = 0x48454150u, GHEAP_MIN_CLASS = 4, GHEAP_MAX_CLASS = 27 };

extern uint32_t g_top, g_committed;             // small heap bump pointer and commit end
extern uint32_t g_free[GHEAP_MAX_CLASS + 1];    // free-list heads (header addresses) per class
extern uint32_t g_big_top, g_big_committed;

struct big_rec { uint32_t addr, size, used; };
extern big_rec* g_big;
extern int g_nbig, g_capbig;

uint32_t gheap_alloc(uint64_t n);            // n usable zeroed bytes, or 0
void gheap_free(uint32_t a);                 // 0 does nothing; invalid frees are logged
int gheap_is_block(uint32_t a);              // 1 for a live small block
uint32_t gheap_size(uint32_t a);             // usable size 2^k - 8 (0 for a = 0; no check)
uint32_t gheap_realloc(uint32_t a, uint64_t n); // grown copy, or 0 (old block kept)
uint32_t gheap_big_alloc(uint64_t n);        // zeroed whole pages, or 0
void gheap_big_free(uint32_t a);             // 0 does nothing
uint64_t gheap_big_used();                   // bytes in use in the big heap
void gheap_reset_for_tests();                // forget every block (tests only)
