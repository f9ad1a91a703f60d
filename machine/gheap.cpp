// The small heap (power-of-two blocks with a tagged header and one free list
// per class) and the big heap (page blocks in an address-ordered record list,
// first fit, split when the surplus is 64 KiB or more, neighbours merged on free).
// All size arithmetic is 64-bit so that no request can wrap into a short block.
// Left out: shrinking either heap and decommitting; freed big-heap space is
// only reused by later first-fit allocations.
#include "machine/gheap.h"
#include "machine/gmem.h"
#include <cstdlib>
#include <SDL2/SDL_log.h>

uint32_t g_top = GM_HEAP_BASE, g_committed = GM_HEAP_BASE;
uint32_t g_free[GHEAP_MAX_CLASS + 1];
uint32_t g_big_top = GM_BIG_BASE, g_big_committed = GM_BIG_BASE;
big_rec* g_big = nullptr;
int g_nbig = 0, g_capbig = 0;

static const uint32_t k_small_step = 0x400000u;
static const uint32_t k_big_step = 0x1000000u;
static const uint32_t k_split_min = 0x10000u;

uint32_t gheap_alloc(uint64_t n) {
    // Compare against the usable size 2^k - 8 so that n + 8 can never wrap; a
    // request above the largest class is refused rather than under-served.
    uint32_t k = GHEAP_MIN_CLASS;
    while (k <= GHEAP_MAX_CLASS && n > (1ull << k) - 8) k++;
    if (k > GHEAP_MAX_CLASS) {
        SDL_Log("heap do guest esgotado");
        return 0;
    }
    uint32_t size = 1u << k;
    uint32_t hdr;
    if (g_free[k]) {
        hdr = g_free[k];
        g_free[k] = gm_rd32(hdr + 8);
    } else {
        if ((uint64_t)g_top + size > GM_HEAP_END) {
            SDL_Log("heap do guest esgotado");
            return 0;
        }
        while ((uint64_t)g_committed < (uint64_t)g_top + size) {
            if (gmem_commit(g_committed, k_small_step) != 0) return 0;
            g_committed += k_small_step;
        }
        hdr = g_top;
        g_top += size;
    }
    memset(g_mem + hdr, 0, size);
    gm_wr32(hdr, k);
    gm_wr32(hdr + 4, GHEAP_TAG);
    return hdr + 8;
}

// A live block's header lies in the carved part of the heap, and the smallest
// block is 16 bytes, so a + 8 <= g_top: that keeps the tag read below the
// top even when the top sits at the end of the committed memory.
static int small_valid(uint32_t a) {
    return a >= GM_HEAP_BASE + 8 && (uint64_t)a + 8 <= g_top && gm_rd32(a - 4) == GHEAP_TAG;
}

void gheap_free(uint32_t a) {
    if (a == 0) return;
    if (!small_valid(a)) {
        SDL_Log("heap: free inválido 0x%08x", a);
        return;
    }
    uint32_t hdr = a - 8, k = gm_rd32(hdr);
    if (k < GHEAP_MIN_CLASS || k > GHEAP_MAX_CLASS) {
        SDL_Log("heap: free inválido 0x%08x", a);
        return;
    }
    gm_wr32(hdr + 4, 0);
    gm_wr32(a, g_free[k]);
    g_free[k] = hdr;
}

int gheap_is_block(uint32_t a) { return small_valid(a) ? 1 : 0; }

uint32_t gheap_size(uint32_t a) {
    if (a == 0) return 0;
    uint32_t k = gm_rd32(a - 8);
    if (k < GHEAP_MIN_CLASS || k > GHEAP_MAX_CLASS) return 0;
    return (1u << k) - 8;
}

uint32_t gheap_realloc(uint32_t a, uint64_t n) {
    if (a == 0) return gheap_alloc(n);
    // A block that is not live has no trustworthy size: copy nothing from it.
    int valid = small_valid(a);
    uint32_t old = valid ? gheap_size(a) : 0;
    if (valid && old >= n) return a;
    uint32_t b = gheap_alloc(n);
    if (!b) return 0;
    if (old) memcpy(g_mem + b, g_mem + a, old);
    gheap_free(a);
    return b;
}

static int big_grow(int need) {
    if (need <= g_capbig) return 0;
    int cap = g_capbig ? g_capbig * 2 : 256;
    while (cap < need) cap *= 2;
    big_rec* r = (big_rec*)realloc(g_big, (size_t)cap * sizeof(big_rec));
    if (!r) return -1;
    g_big = r;
    g_capbig = cap;
    return 0;
}

uint32_t gheap_big_alloc(uint64_t n) {
    // Refuse before rounding: a huge n would otherwise wrap to a one-page block.
    if (n > GM_BIG_MAX) {
        SDL_Log("heap grande do guest esgotado");
        return 0;
    }
    uint64_t size = (n + 4095) & ~4095ull;
    if (size == 0) size = 4096;
    for (int i = 0; i < g_nbig; i++) {
        big_rec* r = &g_big[i];
        if (r->used || r->size < size) continue;
        if (r->size - size >= k_split_min) {
            if (big_grow(g_nbig + 1) != 0) return 0;
            r = &g_big[i];
            memmove(&g_big[i + 2], &g_big[i + 1], (size_t)(g_nbig - i - 1) * sizeof(big_rec));
            g_big[i + 1].addr = r->addr + (uint32_t)size;
            g_big[i + 1].size = r->size - (uint32_t)size;
            g_big[i + 1].used = 0;
            r->size = (uint32_t)size;
            g_nbig++;
        }
        r->used = 1;
        memset(g_mem + r->addr, 0, r->size);
        return r->addr;
    }
    if (size > GM_BIG_MAX || (uint64_t)g_big_top + size > GM_BIG_END) {
        SDL_Log("heap grande do guest esgotado");
        return 0;
    }
    while ((uint64_t)g_big_committed < (uint64_t)g_big_top + size) {
        if (gmem_commit(g_big_committed, k_big_step) != 0) return 0;
        g_big_committed += k_big_step;
    }
    if (big_grow(g_nbig + 1) != 0) return 0;
    big_rec* r = &g_big[g_nbig++];
    r->addr = g_big_top;
    r->size = (uint32_t)size;
    r->used = 1;
    g_big_top += (uint32_t)size;
    memset(g_mem + r->addr, 0, r->size);
    return r->addr;
}

void gheap_big_free(uint32_t a) {
    if (a == 0) return;
    int i = 0;
    while (i < g_nbig && g_big[i].addr != a) i++;
    if (i == g_nbig) { SDL_Log("heap grande: free inválido 0x%08x", a); return; }
    if (!g_big[i].used) { SDL_Log("heap grande: free duplo 0x%08x", a); return; }
    g_big[i].used = 0;
    if (i + 1 < g_nbig && !g_big[i + 1].used) {
        g_big[i].size += g_big[i + 1].size;
        memmove(&g_big[i + 1], &g_big[i + 2], (size_t)(g_nbig - i - 2) * sizeof(big_rec));
        g_nbig--;
    }
    if (i > 0 && !g_big[i - 1].used) {
        g_big[i - 1].size += g_big[i].size;
        memmove(&g_big[i], &g_big[i + 1], (size_t)(g_nbig - i - 1) * sizeof(big_rec));
        g_nbig--;
    }
}

uint64_t gheap_big_used() {
    uint64_t t = 0;
    for (int i = 0; i < g_nbig; i++) if (g_big[i].used) t += g_big[i].size;
    return t;
}

void gheap_reset_for_tests() {
    // What the last test left in the heaps is cleared too: a test that reads
    // past its own blocks then reads zeros, as it would alone in a process.
    // The commit ends start over below (committing again is harmless, and the
    // reservation may be new), so the highest ends any test reached are kept.
    static uint32_t small_high = GM_HEAP_BASE, big_high = GM_BIG_BASE;
    if (g_committed > small_high) small_high = g_committed;
    if (g_big_committed > big_high) big_high = g_big_committed;
    if (small_high > GM_HEAP_BASE && gmem_is_committed(GM_HEAP_BASE, small_high - GM_HEAP_BASE))
        gmem_fill(GM_HEAP_BASE, 0, small_high - GM_HEAP_BASE, "heap reset");
    if (big_high > GM_BIG_BASE && gmem_is_committed(GM_BIG_BASE, big_high - GM_BIG_BASE))
        gmem_fill(GM_BIG_BASE, 0, big_high - GM_BIG_BASE, "heap reset");
    g_top = g_committed = GM_HEAP_BASE;
    g_big_committed = GM_BIG_BASE;
    memset(g_free, 0, sizeof g_free);
    g_big_top = GM_BIG_BASE;
    g_nbig = 0;
}
