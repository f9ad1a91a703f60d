// Guest address space on Linux: one PROT_NONE reservation of 4 GiB plus a
// guard region, committed piecewise with mprotect. The guard region makes an
// access that runs past 0xFFFFFFFF fault inside the reservation, where the
// crash handler reports it, instead of touching unrelated host memory.
// Left out: decommitting (nothing is ever given back before the process ends).
#include "machine/gmem.h"
#include <sys/mman.h>
#include <cerrno>
#include <SDL2/SDL_log.h>

uint8_t* g_mem = nullptr;

// Sanitizer builds: everything that reaches guest memory links this file, so
// the defaults live here. The guest machine, its thunk names and classes live
// for the whole process by design (no leak report at exit), and the crash
// handler of a game run must be allowed to take SIGSEGV/SIGBUS over from the
// sanitizer's own. ASAN_OPTIONS in the environment still overrides them.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0:allow_user_segv_handler=1"; }
#endif

static const uint64_t k_space = 1ull << 32;
static const uint64_t k_guard = 1ull << 20;
static const uint32_t k_page = 4096;
static uint8_t g_commit_map[(1u << 20) / 8];  // one bit per 4 KiB guest page
static int g_range_reports;

static inline int page_committed(uint32_t page) { return (g_commit_map[page >> 3] >> (page & 7)) & 1; }

int gmem_init() {
    if (g_mem) return 0;
    void* p = mmap(nullptr, k_space + k_guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        SDL_Log("gmem: VirtualAlloc reserve falhou (%lu)", (unsigned long)errno);
        return -1;
    }
    g_mem = (uint8_t*)p;
    memset(g_commit_map, 0, sizeof g_commit_map);
    return 0;
}

int gmem_commit(uint32_t a, uint32_t size) {
    if (!g_mem) { SDL_Log("gmem: commit 0x%08x+0x%x falhou (%lu)", a, size, (unsigned long)EINVAL); return -1; }
    if (size == 0) return 0;
    uint64_t lo = a & ~(uint64_t)(k_page - 1);
    uint64_t hi = ((uint64_t)a + size + k_page - 1) & ~(uint64_t)(k_page - 1);
    if (hi > k_space) { SDL_Log("gmem: commit 0x%08x+0x%x falhou (%lu)", a, size, (unsigned long)EINVAL); return -1; }
    // Only pages not yet committed are touched, so committing twice keeps contents.
    uint64_t p = lo;
    while (p < hi) {
        uint32_t page = (uint32_t)(p / k_page);
        if (page_committed(page)) { p += k_page; continue; }
        uint64_t run = p;
        while (run < hi && !page_committed((uint32_t)(run / k_page))) run += k_page;
        if (mprotect(g_mem + p, run - p, PROT_READ | PROT_WRITE) != 0) {
            SDL_Log("gmem: commit 0x%08x+0x%x falhou (%lu)", a, size, (unsigned long)errno);
            return -1;
        }
        for (uint64_t q = p; q < run; q += k_page) {
            uint32_t pg = (uint32_t)(q / k_page);
            g_commit_map[pg >> 3] |= (uint8_t)(1u << (pg & 7));
        }
        p = run;
    }
    return 0;
}

void gmem_shutdown() {
    if (!g_mem) return;
    munmap(g_mem, k_space + k_guard);
    g_mem = nullptr;
    memset(g_commit_map, 0, sizeof g_commit_map);
}

// The map's bits of pages 64k to 64k + 63, page p at bit p & 63: its eight
// bytes in one load on a little-endian host (byte i holds pages 8i to 8i + 7).
static inline uint64_t map_word(uint32_t k) {
    uint64_t w;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(&w, &g_commit_map[8 * k], sizeof w);
#else
    w = 0;
    for (int i = 7; i >= 0; i--) w = w << 8 | g_commit_map[8 * k + (uint32_t)i];
#endif
    return w;
}

int gmem_is_committed(uint32_t a, uint64_t n) {
    if (!g_mem) return 0;
    if (n == 0) return 1;
    if ((uint64_t)a + n > k_space) return 0;
    const uint32_t first = a / k_page, last = (uint32_t)(((uint64_t)a + n - 1) / k_page);
    // 64 pages a word (a surface's pixel block is checked on every blit and
    // draw), the first and last words masked to the range.
    for (uint32_t k = first >> 6; k <= last >> 6; k++) {
        uint64_t want = ~0ull;
        if (k == first >> 6) want &= ~0ull << (first & 63);
        if (k == last >> 6) want &= ~0ull >> (63 - (last & 63));
        if ((map_word(k) & want) != want) return 0;
    }
    return 1;
}

int gmem_host_in_reservation(const void* p) {
    if (!g_mem) return 0;
    const uint8_t* b = (const uint8_t*)p;
    return b >= g_mem && b < g_mem + k_space + k_guard;
}

uint8_t* gmem_range(uint32_t a, uint64_t n, const char* who) {
    if (!g_mem) return nullptr;
    if (n == 0) return g_mem + a;
    if (gmem_is_committed(a, n)) return g_mem + a;
    if (g_range_reports < 64) {
        g_range_reports++;
        SDL_Log("gmem: %s: intervalo inválido 0x%08x+0x%llx", who ? who : "?", a, (unsigned long long)n);
    }
    return nullptr;
}

int gmem_read(void* dst, uint32_t a, uint64_t n, const char* who) {
    uint8_t* p = gmem_range(a, n, who);
    if (!p) return -1;
    if (n) memcpy(dst, p, (size_t)n);
    return 0;
}

int gmem_write(uint32_t a, const void* src, uint64_t n, const char* who) {
    uint8_t* p = gmem_range(a, n, who);
    if (!p) return -1;
    if (n) memcpy(p, src, (size_t)n);
    return 0;
}

int gmem_move(uint32_t dst, uint32_t src, uint64_t n, const char* who) {
    uint8_t* d = gmem_range(dst, n, who);
    uint8_t* s = gmem_range(src, n, who);
    if (!d || !s) return -1;
    if (n) memmove(d, s, (size_t)n);
    return 0;
}

int gmem_fill(uint32_t a, int byte, uint64_t n, const char* who) {
    uint8_t* p = gmem_range(a, n, who);
    if (!p) return -1;
    if (n) memset(p, byte, (size_t)n);
    return 0;
}
