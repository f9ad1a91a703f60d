// Pack reader for the game's ".kpa" data packs: a plain run of members, each
// {name length, packed name length, zlib name, size, packed size, zlib data}
// (unsigned 32-bit little-endian fields, no header, index or trailer). The
// index is built at open; member data is inflated whole on extraction.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : uint32_t {
    KPA_NAME_MAX = 255,                 // longest member name after inflation
    KPA_PACKED_NAME_MAX = 4096,         // longest compressed name
    KPA_SIZE_MAX = 0x10000000u,         // largest member (256 MiB)
    KPA_FIRST_CAP = 64,                 // entry array start size, doubled when full
};

struct kpa_entry {
    char name[KPA_NAME_MAX + 1];        // NUL-terminated
    uint32_t offset;                    // file position of the packed data
    uint32_t packed;                    // packed size
    uint32_t size;                      // size after inflation
};

// A closed or failed pack is all zero.
struct kpa_pack {
    FILE* f;
    kpa_entry* entries;                 // file order
    int count;
    int cap;
    uint64_t file_size;                 // bounds every entry before anything is allocated for it
    int heap;                           // record itself was allocated by kpa_open(path)
};

int kpa_open(kpa_pack* pk, const char* path);       // reads the index of a host-path pack; 0, or -1 (logged, record zeroed)
kpa_pack* kpa_open(const char* path);                // same into a new heap record; null on failure; kpa_close frees it
void kpa_close(kpa_pack* pk);                        // closes the file, frees the entries (and a heap record), zeroes the record
int kpa_count(const kpa_pack* pk);                   // number of entries (0 for null)
int kpa_whole(const kpa_pack* pk);                   // 1 when the pack has members and every member's packed bytes lie in the file
int kpa_find(const kpa_pack* pk, const char* name);  // first entry named name, ASCII case ignored; -1 when missing
uint8_t* kpa_extract(kpa_pack* pk, int index, size_t* out_size); // inflated data (SDL_free it; at least 1 byte) and its size, or null
