// Guest address space: one 4 GiB reservation, guest address X at g_mem + X.
//
// Every access to guest memory goes through the accessors below. The plain
// gm_rd*/gm_wr* accessors are unchecked: a touch of memory that is not
// committed faults and becomes the crash report. Every host copy of a guest
// range (memcpy-like work on more than one element) goes through the checked
// range helpers gmem_range / gmem_read / gmem_write / gmem_move / gmem_fill,
// which refuse a range that is not wholly committed.
#pragma once
#include <cstdint>
#include <cstring>

extern uint8_t* g_mem;

// Memory map.
enum : uint32_t {
    GM_STACK_BASE = 0x00100000u, GM_STACK_END = 0x00400000u, GM_STACK_TOP = 0x003FFF00u,
    GM_IMAGE_BASE = 0x00400000u, GM_IMAGE_SIZE = 0x00190000u,
    GM_SECTIONS = 0x00401000u,
    GM_HEAP_BASE = 0x10000000u, GM_HEAP_END = 0x20000000u,
    GM_BIG_BASE = 0x20000000u, GM_BIG_END = 0x70000000u, GM_BIG_MAX = 0x50000000u,
    GM_TIB = 0x7FFDE000u,
    GM_THUNK_BASE = 0xFFF00000u,
    GM_FAKE_RET = 0xFFFFFFF0u,
};

int gmem_init();                                  // reserve 4 GiB (+ guard); 0 or -1
int gmem_commit(uint32_t a, uint32_t size);       // make [a, a+size) read/write, zero on first commit; 0 or -1
void gmem_shutdown();                             // release the reservation; g_mem = null
int gmem_is_committed(uint32_t a, uint64_t n);    // 1 when every byte of [a, a+n) is committed
int gmem_host_in_reservation(const void* p);      // 1 when p lies in the reservation or its guard

// The checked range helper: host pointer for [a, a+n), or null (logged, rate-limited)
// when the range leaves the 4 GiB or touches uncommitted memory. n = 0 is always valid.
uint8_t* gmem_range(uint32_t a, uint64_t n, const char* who);
int gmem_read(void* dst, uint32_t a, uint64_t n, const char* who);        // 0 or -1
int gmem_write(uint32_t a, const void* src, uint64_t n, const char* who); // 0 or -1
int gmem_move(uint32_t dst, uint32_t src, uint64_t n, const char* who);   // overlap-safe; 0 or -1
int gmem_fill(uint32_t a, int byte, uint64_t n, const char* who);         // 0 or -1

// Unchecked element accessors (little-endian, unaligned allowed).
static inline uint8_t gm_rd8(uint32_t a) { return g_mem[a]; }
static inline uint16_t gm_rd16(uint32_t a) { uint16_t v; memcpy(&v, g_mem + a, 2); return v; }
static inline uint32_t gm_rd32(uint32_t a) { uint32_t v; memcpy(&v, g_mem + a, 4); return v; }
static inline int16_t gm_rdi16(uint32_t a) { return (int16_t)gm_rd16(a); }
static inline int32_t gm_rdi32(uint32_t a) { return (int32_t)gm_rd32(a); }
static inline uint64_t gm_rd64(uint32_t a) { uint64_t v; memcpy(&v, g_mem + a, 8); return v; }
static inline float gm_rdf(uint32_t a) { float v; memcpy(&v, g_mem + a, 4); return v; }
static inline double gm_rdd(uint32_t a) { double v; memcpy(&v, g_mem + a, 8); return v; }
static inline void gm_wr8(uint32_t a, uint8_t v) { g_mem[a] = v; }
static inline void gm_wr16(uint32_t a, uint16_t v) { memcpy(g_mem + a, &v, 2); }
static inline void gm_wr32(uint32_t a, uint32_t v) { memcpy(g_mem + a, &v, 4); }
static inline void gm_wr64(uint32_t a, uint64_t v) { memcpy(g_mem + a, &v, 8); }
static inline void gm_wrf(uint32_t a, float v) { memcpy(g_mem + a, &v, 4); }
static inline void gm_wrd(uint32_t a, double v) { memcpy(g_mem + a, &v, 8); }
