// Reads the game's data packs for the port's own screens (menu art, intro,
// test scene); the game unpacks its packs with its own code. Opening builds
// the index of names and file positions; extraction inflates one member
// whole with stb_image's zlib decoder. Packs are user files: every length is
// checked against its limit and against the file before a buffer is made for
// it, and a damaged pack is refused with a log line. No writing, no streaming.
#include "platform/kpa.h"
#include "machine/hostfile.h"
#include <SDL2/SDL.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stb_image.h>

namespace {

enum : uint32_t {
    // Deflate expands at most about 1032:1; a size beyond that cannot come out
    // of the packed bytes and would only make us allocate for nothing.
    DEFLATE_MAX_RATIO = 1032, DEFLATE_SLACK = 1024,
};

// 0 when read; otherwise the number of bytes that were there (0..3), negated
// minus one, so a clean end (-1) differs from a cut field (-2..-4).
int read_u32(FILE* f, uint32_t* v) {
    uint8_t b[4];
    size_t n = fread(b, 1, 4, f);
    if (n != 4) return -1 - (int)n;
    *v = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return 0;
}

int64_t file_tell(FILE* f) {
#ifdef _WIN32
    return _ftelli64(f);
#else
    return (int64_t)ftello(f);
#endif
}

int file_seek(FILE* f, int64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, pos, SEEK_SET);
#else
    return fseeko(f, (off_t)pos, SEEK_SET);
#endif
}

int fail(kpa_pack* pk) {
    if (pk->f) fclose(pk->f);
    free(pk->entries);
    int heap = pk->heap;
    memset(pk, 0, sizeof *pk);
    pk->heap = heap;
    return -1;
}

} // namespace

int kpa_open(kpa_pack* pk, const char* path) {
    memset(pk, 0, sizeof *pk);
    pk->f = path ? hostfile_open(path, "rb", nullptr) : nullptr;
    if (!pk->f) {
        SDL_Log("kpa: não abriu %s", path ? path : "(null)");
        return -1;
    }
    if (fseek(pk->f, 0, SEEK_END) != 0) return fail(pk);
    int64_t end = file_tell(pk->f);
    if (end < 0 || file_seek(pk->f, 0) != 0) return fail(pk);
    pk->file_size = (uint64_t)end;

    uint8_t packed_name[KPA_PACKED_NAME_MAX];
    for (;;) {
        uint32_t name_len, packed_name_len, size, packed;
        int r = read_u32(pk->f, &name_len);
        if (r == -1) return 0;   // end of the pack
        // A pack that ends inside a length field was cut short.
        if (r != 0 || read_u32(pk->f, &packed_name_len) != 0 || name_len < 1 || name_len > KPA_NAME_MAX ||
            packed_name_len < 1 || packed_name_len > KPA_PACKED_NAME_MAX) {
            SDL_Log("kpa: cabeçalho de nome inválido em %s (entrada %d)", path, pk->count);
            return fail(pk);
        }
        if (fread(packed_name, 1, packed_name_len, pk->f) != packed_name_len) {
            // The pack ends inside a name: nothing after it can be trusted.
            SDL_Log("kpa: nome corrompido em %s", path);
            return fail(pk);
        }
        if (read_u32(pk->f, &size) != 0 || read_u32(pk->f, &packed) != 0 || size > KPA_SIZE_MAX) {
            SDL_Log("kpa: cabeçalho de dados inválido em %s", path);
            return fail(pk);
        }
        if (pk->count == pk->cap) {
            int cap = pk->cap ? pk->cap * 2 : (int)KPA_FIRST_CAP;
            void* grown = realloc(pk->entries, (size_t)cap * sizeof(kpa_entry));
            if (!grown) return fail(pk);
            pk->entries = (kpa_entry*)grown;
            pk->cap = cap;
        }
        kpa_entry* e = &pk->entries[pk->count];
        int got = stbi_zlib_decode_buffer(e->name, KPA_NAME_MAX, (const char*)packed_name, (int)packed_name_len);
        if (got != (int)name_len) {
            SDL_Log("kpa: nome corrompido em %s", path);
            return fail(pk);
        }
        e->name[name_len] = 0;
        int64_t pos = file_tell(pk->f);
        if (pos < 0 || pos > (int64_t)UINT32_MAX) return fail(pk);
        e->offset = (uint32_t)pos;
        e->packed = packed;
        e->size = size;
        pk->count++;
        // A member cut short by the end of the file still opens; its
        // extraction is what fails.
        if (file_seek(pk->f, pos + (int64_t)packed) != 0) return fail(pk);
    }
}

kpa_pack* kpa_open(const char* path) {
    kpa_pack* pk = (kpa_pack*)calloc(1, sizeof *pk);
    if (!pk) return nullptr;
    if (kpa_open(pk, path) != 0) {
        free(pk);
        return nullptr;
    }
    pk->heap = 1;
    return pk;
}

void kpa_close(kpa_pack* pk) {
    if (!pk) return;
    if (pk->f) fclose(pk->f);
    free(pk->entries);
    if (pk->heap) {
        free(pk);
        return;
    }
    memset(pk, 0, sizeof *pk);
}

int kpa_count(const kpa_pack* pk) { return pk ? pk->count : 0; }

// A pack cut short (an interrupted copy) still opens, its last members with
// data beyond the end; this says whether every member can be extracted as far
// as the file goes.
int kpa_whole(const kpa_pack* pk) {
    if (!pk || pk->count <= 0) return 0;
    for (int i = 0; i < pk->count; i++)
        if ((uint64_t)pk->entries[i].offset + pk->entries[i].packed > pk->file_size) return 0;
    return 1;
}

int kpa_find(const kpa_pack* pk, const char* name) {
    if (!pk || !name) return -1;
    for (int i = 0; i < pk->count; i++)
        if (SDL_strcasecmp(pk->entries[i].name, name) == 0) return i;
    return -1;
}

uint8_t* kpa_extract(kpa_pack* pk, int index, size_t* out_size) {
    if (!pk || !pk->f || index < 0 || index >= pk->count) return nullptr;
    const kpa_entry* e = &pk->entries[index];
    if ((uint64_t)e->offset + e->packed > pk->file_size || e->packed > (uint32_t)INT_MAX ||
        (uint64_t)e->size > (uint64_t)e->packed * DEFLATE_MAX_RATIO + DEFLATE_SLACK) {
        SDL_Log("kpa: falha ao descomprimir %s", e->name);
        return nullptr;
    }
    uint8_t* in = (uint8_t*)SDL_malloc(e->packed ? e->packed : 1);
    uint8_t* out = (uint8_t*)SDL_malloc(e->size ? e->size : 1);
    if (!in || !out || file_seek(pk->f, e->offset) != 0 || fread(in, 1, e->packed, pk->f) != e->packed) {
        SDL_free(in);
        SDL_free(out);
        return nullptr;
    }
    int got = stbi_zlib_decode_buffer((char*)out, (int)e->size, (const char*)in, (int)e->packed);
    SDL_free(in);
    if (got < 0 || (uint32_t)got != e->size) {
        SDL_Log("kpa: falha ao descomprimir %s", e->name);
        SDL_free(out);
        return nullptr;
    }
    if (out_size) *out_size = e->size;
    return out;
}
