// Loader of the game executable.
//
// Emulates: the UPX unpack stub of the game's 32-bit PE (method NRV2B with a
// 32-bit little-endian bit buffer, CALL/JMP filter 0x26 with its cto byte),
// done in the host: the image is unpacked straight into the guest image
// region, the filter is undone, the stub's import block is listed for the
// binder, and the original entry point is taken from the stub's final jump.
// Subset: the one layout the game's executable has: the first "UPX!" pack
// header in the file, a section named "UPX1" holding the packed stream and
// the stub, the four stub instructions that carry its parameters.
// The same steps also judge a file without loading it (loader_check, for the
// importer): the unpacking then goes to a host buffer and nothing is logged.
// Left out: running any stub code, other UPX methods, filters or versions
// (refused with a message), checksums of the pack header, relocations and
// resources (the image lives at its fixed base and reads no resources).
//
// The file is outside input: every offset, count and length taken from it is
// checked against the file size, the unpacked length or the image region
// (64-bit sums) before it is used, so a damaged file fails with a log line
// instead of touching memory it does not own.
#include "machine/loader.h"
#include "machine/gmem.h"
#include "machine/hostfile.h"
#include <cerrno>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <SDL2/SDL_log.h>

namespace {

enum : uint32_t {
    LD_MIN_FILE = 1024,
    LD_PACK_HEADER = 32,
    LD_SECTION_ENTRY = 40,
    LD_IMAGE_END = GM_IMAGE_BASE + GM_IMAGE_SIZE,  // 0x590000
};

struct ld_section { char name[9]; uint32_t va, raw_off, raw_size; };

// One load in progress: the file bytes and what the headers said.
struct ld_state {
    const char* path;
    uint8_t* file;
    uint64_t size;
    ld_section sec[LOADER_MAX_SECTIONS];
    int nsec;
    uint8_t* img;  // host view of guest 0x401000 .. +LOADER_MAX_OUT, or the check's own buffer
    uint32_t u_len;
    int check;     // loader_check: unpack into img as given, write no guest memory, log nothing
};

// Why the last load failed, worded to follow "the file" in the message the
// user sees; the log keeps the details.
const char k_not_exe[] = "não é um programa do Windows";
const char k_not_upx[] = "não é o executável compactado que o port conhece (outra versão do Quorb?)";
const char k_damaged[] = "está danificado (o conteúdo compactado não se desempacota)";
const char k_layout[] = "não tem a forma do executável do Quorb que o port conhece (danificado ou de outra versão)";
const char k_memory[] = "não coube na memória do guest";
// Per thread: the importer checks a file on its worker while the main thread
// may load.
thread_local const char* g_why = "";
thread_local char g_why_text[192];

int fail(const char* why) {
    g_why = why;
    return -1;
}

inline uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t rd32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// 1 when [off, off + n) lies inside [0, limit).
inline int in_range(uint64_t off, uint64_t n, uint64_t limit) { return off <= limit && n <= limit - off; }

// Reads the whole file; 0, -1 (no message: the caller decides). Only a
// regular file no larger than the image region opens: a directory, FIFO or
// device in its place, or a file too big to be the game, is refused unread.
int read_file(const char* path, uint8_t** out, uint64_t* size, int* open_failed) {
    *open_failed = 0;
    struct stat st;
    if (stat(path, &st) != 0) {
        *open_failed = 1;
        snprintf(g_why_text, sizeof g_why_text, "não pôde ser aberto (%s)", strerror(errno));
        return fail(g_why_text);
    }
    uint64_t n = 0;
    FILE* f = hostfile_open(path, "rb", &n);
    if (!f) {
        *open_failed = errno != EISDIR && errno != EINVAL;
        if (!*open_failed) return fail("não é um arquivo comum (é uma pasta ou um dispositivo)");
        snprintf(g_why_text, sizeof g_why_text, "não pôde ser aberto (%s)", strerror(errno));
        return fail(g_why_text);
    }
    size_t len = 0;
    uint8_t* buf = n <= LOADER_MAX_FILE ? hostfile_read_all(f, LOADER_MAX_FILE, &len) : nullptr;
    fclose(f);
    if (!buf) return fail(n > LOADER_MAX_FILE ? "é grande demais para ser o executável do Quorb"
                                              : "não pôde ser lido");
    *out = buf;
    *size = len;
    return 0;
}

// Section table from the PE header; -1 when anything lies outside the file.
int read_headers(ld_state* s, uint32_t* ep_rva) {
    uint64_t pe = rd32(s->file + 0x3C);
    if (!in_range(pe, 0x18 + 0x14, s->size)) return fail(k_not_exe);  // file header + optional header up to the entry point
    uint32_t nsec = rd16(s->file + pe + 6);
    if (nsec > (uint32_t)LOADER_MAX_SECTIONS) return fail(k_not_exe);
    uint64_t opt_size = rd16(s->file + pe + 0x14);
    *ep_rva = rd32(s->file + pe + 0x18 + 0x10);
    uint64_t tab = pe + 0x18 + opt_size;
    if (!in_range(tab, (uint64_t)nsec * LD_SECTION_ENTRY, s->size)) return fail(k_not_exe);
    for (uint32_t i = 0; i < nsec; i++) {
        const uint8_t* e = s->file + tab + (uint64_t)i * LD_SECTION_ENTRY;
        ld_section* d = &s->sec[i];
        memcpy(d->name, e, 8);
        d->name[8] = 0;
        d->va = rd32(e + 12);
        d->raw_size = rd32(e + 16);
        d->raw_off = rd32(e + 20);
    }
    s->nsec = (int)nsec;
    return 0;
}

// First match of pat in the stub window whose operand (opnd bytes after it)
// also lies in the window; the offset or -1.
int stub_find(const uint8_t* stub, const uint8_t* pat, int plen, int opnd, uint32_t skip_disp, int use_skip) {
    for (int k = 0; k + plen + opnd <= LOADER_STUB_BYTES; k++) {
        if (memcmp(stub + k, pat, (size_t)plen) != 0) continue;
        if (use_skip && rd32(stub + k + plen) == skip_disp) continue;
        return k;
    }
    return -1;
}

// Undoes the CALL/JMP filter in place; -1 when the data ends before count operands.
int unfilter(uint8_t* img, uint32_t u_len, uint32_t count, uint8_t cto) {
    uint64_t i = 1;
    while (count > 0) {
        if (i + 5 > u_len) return fail(k_layout);
        uint8_t op = img[i - 1];
        if ((op == 0xE8 || op == 0xE9) && img[i] == cto) {
            uint32_t v = ((uint32_t)img[i + 1] << 16) | ((uint32_t)img[i + 2] << 8) | img[i + 3];
            v -= (uint32_t)i;
            img[i] = (uint8_t)v;
            img[i + 1] = (uint8_t)(v >> 8);
            img[i + 2] = (uint8_t)(v >> 16);
            img[i + 3] = (uint8_t)(v >> 24);
            count--;
            i += 5;
        } else {
            i++;
        }
    }
    return 0;
}

// Copies the NUL-terminated string at src[off..limit) into out (cut to cap-1);
// -1 when no NUL comes before limit.
int take_string(const uint8_t* src, uint64_t off, uint64_t limit, char* out, size_t cap) {
    if (off >= limit) return -1;
    const uint8_t* p = src + off;
    const void* nul = memchr(p, 0, (size_t)(limit - off));
    if (!nul) return -1;
    size_t n = (size_t)((const uint8_t*)nul - p);
    if (n > cap - 1) n = cap - 1;
    memcpy(out, p, n);
    out[n] = 0;
    return 0;
}

// The DLL name at relative virtual address rva, read from the file through
// the last section whose raw extent contains it; -1 when none does.
int dll_name(const ld_state* s, uint32_t rva, char* out) {
    int hit = -1;
    for (int i = 0; i < s->nsec; i++) {
        const ld_section* c = &s->sec[i];
        if ((uint64_t)rva >= c->va && (uint64_t)rva < (uint64_t)c->va + c->raw_size) hit = i;
    }
    if (hit < 0) return -1;
    const ld_section* c = &s->sec[hit];
    uint64_t sec_end = (uint64_t)c->raw_off + c->raw_size;
    if (sec_end > s->size) sec_end = s->size;  // the string must end inside both the section and the file
    return take_string(s->file, (uint64_t)c->raw_off + (rva - c->va), sec_end, out, LOADER_DLL_CHARS);
}

// Walks the import block at img[off..u_len); -1 on any damage.
int read_imports(const ld_state* s, uint32_t off, uint32_t name_base, loader_rec* rec) {
    const uint8_t* img = s->img;
    uint64_t p = off, end = s->u_len;
    for (;;) {
        if (!in_range(p, 4, end)) return fail(k_layout);
        uint32_t name_off = rd32(img + p);
        p += 4;
        if (name_off == 0) return 0;
        if (!in_range(p, 4, end)) return fail(k_layout);
        uint32_t slot_off = rd32(img + p);
        p += 4;
        char dll[LOADER_DLL_CHARS];
        if (dll_name(s, name_off + name_base, dll) != 0) return fail(k_layout);
        for (uint64_t idx = 0;; idx++) {
            if (p >= end) return fail(k_layout);
            uint8_t flag = img[p++];
            if (flag == 0) break;
            if (rec->nimports >= LOADER_MAX_IMPORTS) return fail(k_layout);
            loader_import* im = &rec->imports[rec->nimports];
            uint64_t slot = (uint64_t)GM_SECTIONS + slot_off + 4 * idx;
            if (slot + 4 > LD_IMAGE_END) return fail(k_layout);
            im->slot = (uint32_t)slot;
            memcpy(im->dll, dll, sizeof dll);
            if (flag & 0x80) {
                if (!in_range(p, 2, end)) return fail(k_layout);
                snprintf(im->name, sizeof im->name, "#%u", (unsigned)rd16(img + p));
                p += 2;
            } else {
                if (take_string(img, p, end, im->name, sizeof im->name) != 0) return fail(k_layout);
                p += strlen((const char*)img + p) + 1;
            }
            rec->nimports++;
        }
    }
}

int load(ld_state* s, loader_rec* rec) {
    // Executable.
    if (s->size < LD_MIN_FILE || s->file[0] != 'M' || s->file[1] != 'Z') {
        if (!s->check) SDL_Log("loader: não é um exe");
        return fail(k_not_exe);
    }
    uint32_t ep_rva = 0;
    if (read_headers(s, &ep_rva) != 0) return -1;

    // Pack header and packed section.
    const ld_section* upx1 = nullptr;
    for (int i = 0; i < s->nsec; i++)
        if (strcmp(s->sec[i].name, "UPX1") == 0) { upx1 = &s->sec[i]; break; }
    const uint8_t* ph = (const uint8_t*)memmem(s->file, (size_t)s->size, "UPX!", 4);
    if (!ph || !upx1 || !in_range((uint64_t)(ph - s->file), LD_PACK_HEADER, s->size) || ph[6] != 2 ||
        ph[28] != 0x26) {
        if (!s->check) SDL_Log("loader: formato UPX inesperado (versão do Quorb diferente?)");
        return fail(k_not_upx);
    }
    uint32_t u_len = rd32(ph + 16), c_len = rd32(ph + 20);
    uint8_t cto = ph[29];
    if (!in_range(upx1->raw_off, upx1->raw_size, s->size)) return fail(k_layout);

    // Unpack straight into the image region (a check brings its own zeroed buffer).
    if (!s->check) {
        if (gmem_fill(GM_IMAGE_BASE, 0, GM_IMAGE_SIZE, "loader") != 0) return fail(k_memory);
        s->img = gmem_range(GM_SECTIONS, LOADER_MAX_OUT, "loader");
        if (!s->img) return fail(k_memory);
    }
    size_t end = 0;
    long got = nrv2b_le32(s->file, (size_t)upx1->raw_off + upx1->raw_size, upx1->raw_off, s->img, &end);
    if (got != (long)u_len || got < 0 || end - upx1->raw_off != c_len) {
        if (!s->check) SDL_Log("loader: descompressão falhou (%ld de %u)", got, u_len);
        return fail(k_damaged);
    }
    s->u_len = u_len;

    // The stub's parameters.
    int64_t stub_off = (int64_t)upx1->raw_off + ((int64_t)ep_rva - (int64_t)upx1->va);
    if (stub_off < 0 || !in_range((uint64_t)stub_off, LOADER_STUB_BYTES, s->size)) return fail(k_layout);
    const uint8_t* stub = s->file + stub_off;
    static const uint8_t p_count[] = {0x5E, 0x89, 0xF7, 0xB9}, p_imp[] = {0x8D, 0xBE},
                         p_base[] = {0x8D, 0x84, 0x30}, p_jmp[] = {0x61, 0xE9};
    int k1 = stub_find(stub, p_count, 4, 4, 0, 0);
    int k2 = stub_find(stub, p_imp, 2, 4, 0xFFEE9000u, 1);
    int k3 = stub_find(stub, p_base, 3, 4, 0, 0);
    int k4 = stub_find(stub, p_jmp, 2, 4, 0, 0);
    if (k1 < 0 || k2 < 0 || k3 < 0 || k4 < 0) return fail(k_layout);
    uint32_t nfilt = rd32(stub + k1 + 4);
    uint32_t imp_off = rd32(stub + k2 + 2);
    uint32_t name_base = rd32(stub + k3 + 3) + 0x1000u;
    uint32_t entry = GM_IMAGE_BASE + ep_rva + (uint32_t)k4 + 6u + rd32(stub + k4 + 2);
    if (imp_off >= u_len) return fail(k_layout);

    if (unfilter(s->img, u_len, nfilt, cto) != 0) return -1;
    if (read_imports(s, imp_off, name_base, rec) != 0) return -1;
    rec->entry = entry;
    if (s->check) return 0;

    // Headers, and nothing of the packed import block left behind.
    uint64_t hdr = s->size < (uint64_t)LOADER_HEADER_BYTES ? s->size : (uint64_t)LOADER_HEADER_BYTES;
    if (gmem_write(GM_IMAGE_BASE, s->file, hdr, "loader") != 0) return fail(k_memory);
    if (gmem_fill(GM_SECTIONS + imp_off, 0, LOADER_MAX_OUT - imp_off, "loader") != 0) return fail(k_memory);

    SDL_Log("loader: %s desempacotado (%u bytes, %u operandos, %d imports, OEP 0x%08x)", s->path, u_len, nfilt,
            rec->nimports, entry);
    return 0;
}

}  // namespace

int loader_load(const char* path, loader_rec* rec) {
    rec->entry = 0;
    rec->nimports = 0;
    rec->imports = nullptr;
    g_why = "";
    ld_state s;
    memset(&s, 0, sizeof s);
    s.path = path;
    int open_failed = 0;
    if (read_file(path, &s.file, &s.size, &open_failed) != 0) {
        if (open_failed) SDL_Log("loader: não abriu %s", path);
        else SDL_Log("loader: falhou ao carregar %s", path);
        return -1;
    }
    rec->imports = (loader_import*)calloc(LOADER_MAX_IMPORTS, sizeof(loader_import));
    int r = rec->imports ? load(&s, rec) : fail(k_memory);
    free(s.file);
    if (r != 0) {
        SDL_Log("loader: falhou ao carregar %s", path);
        loader_free(rec);
        rec->entry = 0;
        rec->nimports = 0;
        return -1;
    }
    return 0;
}

int loader_check(const char* path, char* why, size_t size) {
    g_why = "";
    ld_state s;
    memset(&s, 0, sizeof s);
    s.path = path;
    s.check = 1;
    int open_failed = 0;
    int r = read_file(path, &s.file, &s.size, &open_failed);
    loader_rec rec = {0, 0, nullptr};
    if (r == 0) {
        s.img = (uint8_t*)calloc(1, LOADER_MAX_OUT);
        rec.imports = (loader_import*)calloc(LOADER_MAX_IMPORTS, sizeof(loader_import));
        r = s.img && rec.imports ? load(&s, &rec) : fail("não pôde ser verificado (sem memória)");
    }
    free(s.img);
    free(s.file);
    loader_free(&rec);
    if (why && size) snprintf(why, size, "%s", r == 0 ? "" : g_why);
    return r == 0 ? 0 : -1;
}

const char* loader_error() { return g_why; }

void loader_free(loader_rec* rec) {
    free(rec->imports);
    rec->imports = nullptr;
}

// ---- NRV2B, 32-bit little-endian bit buffer ---------------------------------
//
// The bit buffer is refilled 32 bits at a time (little-endian word) and read
// from its top bit down. Offsets and lengths are gamma codes; offset code 2
// repeats the last offset; the offset 0xFFFFFFFF ends the stream. Matches of
// offsets above 0xD00 are one byte longer.

long nrv2b_le32_cap(const uint8_t* src, size_t src_len, size_t start, uint8_t* dst, size_t cap, size_t* end_out) {
    if (start > src_len) return -1;
    const uint8_t* ip = src + start;
    const uint8_t* const iend = src + src_len;
    uint8_t* op = dst;
    uint8_t* const oend = dst + cap;
    uint32_t bb = 0;
    unsigned bc = 0;
    uint32_t last_off = 1;

#define NRV_BIT(b)                                     \
    do {                                               \
        if (__builtin_expect(bc == 0, 0)) {            \
            if (iend - ip < 4) return -1;              \
            bb = rd32(ip);                             \
            ip += 4;                                   \
            bc = 32;                                   \
        }                                              \
        bc--;                                          \
        (b) = (bb >> bc) & 1u;                         \
    } while (0)

    for (;;) {
        uint32_t b;
        NRV_BIT(b);
        while (b) {
            if (__builtin_expect(ip >= iend || op >= oend, 0)) return -1;
            *op++ = *ip++;
            NRV_BIT(b);
        }
        uint32_t off = 1;
        do {
            NRV_BIT(b);
            off = off * 2 + b;
            if (__builtin_expect(off > 0x1000002u, 0)) return -1;
            NRV_BIT(b);
        } while (!b);
        if (off == 2) {
            off = last_off;
        } else {
            if (ip >= iend) return -1;
            off = (off - 3) * 256 + *ip++;
            if (off == 0xFFFFFFFFu) break;
            last_off = ++off;
        }
        uint32_t len;
        NRV_BIT(b);
        len = b;
        NRV_BIT(b);
        len = len * 2 + b;
        if (len == 0) {
            len = 1;
            do {
                NRV_BIT(b);
                len = len * 2 + b;
                if (__builtin_expect(len > cap, 0)) return -1;
                NRV_BIT(b);
            } while (!b);
            len += 2;
        }
        len += (off > 0xD00) + 1;  // bytes to copy
        if (__builtin_expect(off > (size_t)(op - dst) || len > (size_t)(oend - op), 0)) return -1;
        const uint8_t* mp = op - off;
        if (off >= 8) {
            // Chunks never read bytes this copy has yet to write.
            while (len >= 8) {
                memcpy(op, mp, 8);
                op += 8;
                mp += 8;
                len -= 8;
            }
        }
        while (len--) *op++ = *mp++;
    }
#undef NRV_BIT
    *end_out = (size_t)(ip - src);
    return (long)(op - dst);
}

long nrv2b_le32(const uint8_t* src, size_t src_len, size_t start, uint8_t* dst, size_t* end_out) {
    return nrv2b_le32_cap(src, src_len, start, dst, LOADER_MAX_OUT, end_out);
}
