// Bound import list and its lookup cache.
#include "machine/imports.h"
#include <cstring>
#include <strings.h>
#include "machine/loader.h"

// Keeps a flat table of imports and answers name lookups by linear scan, with a hashed cache in
// front. Each list change raises a generation number, which makes all cached rows stale at once
// without touching them. Cached rows match on the key's address, so the text at that address must
// stay the same.
import_entry g_imports[IMPORTS_MAX];
int g_import_count = 0;
// Starts at 1 so zeroed cache rows, whose gen is 0, don't pass for current, even for a null key.
uint32_t g_imports_gen = 1;

namespace {
struct cache_row { const char* key; uint32_t gen; uint32_t slot; };
cache_row g_cache[IMPORTS_CACHE];

void copy_text(char* dst, size_t cap, const char* src) {
    size_t n = src ? strlen(src) : 0;
    // Cuts long text to leave room for the NUL; cap must be at least 1.
    if (n >= cap) n = cap - 1;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}
}  // namespace

void imports_clear() {
    g_import_count = 0;
    g_imports_gen++;
}

int imports_add(uint32_t slot, const char* dll, const char* name) {
    if (g_import_count >= IMPORTS_MAX) return -1;
    import_entry* e = &g_imports[g_import_count++];
    e->slot = slot;
    copy_text(e->dll, sizeof e->dll, dll);
    copy_text(e->name, sizeof e->name, name);
    g_imports_gen++;
    return 0;
}

void imports_set(const loader_rec* rec) {
    imports_clear();
    if (!rec) return;
    for (int i = 0; i < rec->nimports; i++) imports_add(rec->imports[i].slot, rec->imports[i].dll, rec->imports[i].name);
}

uint32_t imports_find(const char* key) {
    if (!key) return 0;
    const char* bang = strchr(key, '!');
    const char* name = bang ? bang + 1 : key;
    size_t dll_len = bang ? (size_t)(bang - key) : 0;
    for (int i = 0; i < g_import_count; i++) {
        const import_entry* e = &g_imports[i];
        if (strcmp(e->name, name) != 0) continue;
        // For "MSVBVM60.DLL!__vbaStrCat" dll_len is 12; the length test stops a mere prefix from
        // matching.
        if (bang && (strlen(e->dll) != dll_len || strncasecmp(e->dll, key, dll_len) != 0)) continue;
        return e->slot;
    }
    return 0;
}

uint32_t imports_slot(const char* key) {
    uintptr_t h = (uintptr_t)key;
    h ^= h >> 17;
    h *= 0x9E3779B1u;
    uint32_t i = (uint32_t)(h >> 7) & (IMPORTS_CACHE - 1);
    for (int probe = 0; probe < 8; probe++, i = (i + 1) & (IMPORTS_CACHE - 1)) {
        cache_row* r = &g_cache[i];
        if (r->key == key && r->gen == g_imports_gen) return r->slot;
        // An empty or stale row is reused; at the eighth probe a current row is overwritten, which
        // bounds the search.
        if (r->key == nullptr || r->gen != g_imports_gen || probe == 7) {
            uint32_t slot = imports_find(key);
            // Misses are not cached: a list that grows later may still hold the key.
            if (slot) { r->key = key; r->gen = g_imports_gen; r->slot = slot; }
            return slot;
        }
    }
    return imports_find(key);
}
