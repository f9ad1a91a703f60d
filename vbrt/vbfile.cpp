// Visual Basic file numbers and file statements.
// Emulates: the run-time's table of 255 file numbers and the statements the
// game uses on them (Open in Input, Output, Append, Binary and Random mode,
// Close, Reset, FreeFile, EOF, LOF, Loc, Seek, FileLen, Line Input, Print #)
// and on folders (Kill with wildcards, MkDir, RmDir, SetAttr, Dir).
// Subset: byte-per-character (Latin-1) text; Print # takes one string and
// ends the line; errors the game can meet are soft (Err 53, 75, 76), misuse
// of a file number is fatal. Left out: Lock/Unlock, Write #, Input #, Width #,
// file attributes (SetAttr does nothing), sharing rules.
//
// Writes never leave a half-written file: a file created or truncated by Open
// is written under a short temporary name in the same folder (".<number>
// .quorbtmp", with the file number, so no two open files share one and any
// name the host can hold still opens) and renamed over its final name at
// Close (or at vbfile_close_all, which also runs at process exit); when a
// write failed the old file is kept and the temporary removed.
// Kill and RmDir act only strictly below the temp and appdata folders, checked
// on the canonical host path, not only on the guest text.
//
// Below the appdata folder an update in place goes through the temporary name
// as well (the old bytes are copied there at the first write), and a Kill of
// one file keeps it under its own name in the folder's ".quorbold" sub-folder
// until the file is written again or the run ends well: a run that stops
// between the game's Kill and its new file leaves the old file to the next
// start-up, which puts it back. (Earlier runs kept "<name>.quorbold" beside
// it; the start-up sweep still knows those.)
#include "vbrt/vbfile.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/variant.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/vfs.h"
#include <SDL2/SDL_log.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

vb_file g_files[VBFILE_COUNT];


static const char k_temp_suffix[] = ".quorbtmp";
static const char k_old_suffix[] = ".quorbold";
static const char k_kept_folder[] = ".quorbold";  // ends in the old suffix: hidden by the same rule
enum : int { ATTR_DIRECTORY = 0x10, DIR_PAT_MAX = 260, SWEEP_DEPTH = 4 };

static DIR* g_dir;
static int32_t g_dir_attr;
static char g_dir_pat[DIR_PAT_MAX];
static char g_dir_host[VFS_HOST_MAX];
static int g_atexit_done;

// ---- helpers -------------------------------------------------------------


static int ends_with(const char* s, const char* suffix) {
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && strcmp(s + n - m, suffix) == 0;
}

int wild_match(const char* pat, const char* name) {
    // Iterative match with one backtrack point: the last star seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pat == '*') {
            while (*pat == '*') pat++;
            if (!*pat) return 1;
            star = pat;
            resume = name;
        } else if (*pat == '?' || (*pat && vfs_lower(*pat) == vfs_lower(*name))) {
            pat++;
            name++;
        } else if (star) {
            pat = star;
            name = ++resume;
        } else {
            return 0;
        }
    }
    while (*pat == '*') pat++;
    return *pat == 0;
}

static int has_wild(const char* s) { return strchr(s, '*') || strchr(s, '?'); }

// A file of the run-time's own (being written, or killed and kept, or the
// folder of the kept ones): never one of the game's.
static int hidden_name(const char* name) { return ends_with(name, k_temp_suffix) || ends_with(name, k_old_suffix); }

// A host path that names one of those files or lies inside the kept folder:
// some component below its root has a hidden name.
static int hidden_path(const char* host, int root) {
    const char* p = host;
    if (root >= 0 && root < VFS_ROOTS) {
        size_t n = strlen(g_roots[root].host);
        if (strncmp(host, g_roots[root].host, n) == 0) p += n;
    }
    char comp[VFS_HOST_MAX];
    while (*p) {
        size_t n = strcspn(p, "/");
        if (n && n < sizeof comp) {
            memcpy(comp, p, n);
            comp[n] = 0;
            if (hidden_name(comp)) return 1;
        }
        p += n;
        if (*p) p++;
    }
    return 0;
}

// Length of the folder part of a host path (up to its last "/"); -1 without one.
static int folder_len(const char* host) {
    const char* slash = strrchr(host, '/');
    return slash ? (int)(slash - host) : -1;
}

// The temporary name of a file written under number n: ".<n>.quorbtmp" in
// the file's folder. It is as short for every final name, so it fits wherever
// the final name fits; the number keeps the files open at once apart.
static int temp_path(const char* host, uint32_t n, char* out, size_t size) {
    int fl = folder_len(host);
    return fl >= 0 && snprintf(out, size, "%.*s/.%03u%s", fl, host, n, k_temp_suffix) < (int)size ? 0 : -1;
}

// Where a killed file is kept: its own name in the ".quorbold" sub-folder of
// its folder (kept_dir gets that sub-folder).
static int kept_path(const char* host, char* kept_dir, size_t dsize, char* out, size_t size) {
    int fl = folder_len(host);
    if (fl < 0 || snprintf(kept_dir, dsize, "%.*s/%s", fl, host, k_kept_folder) >= (int)dsize) return -1;
    return snprintf(out, size, "%s/%s", kept_dir, host + fl + 1) < (int)size ? 0 : -1;
}

// Text after the last separator (or the whole text).
static const char* last_component(const char* s) {
    const char* r = s;
    for (const char* p = s; *p; p++)
        if (vfs_is_sep(*p)) r = p + 1;
    return r;
}

// The String form of a Variant argument as UTF-8 (malloc'd); null when the
// argument is omitted.
static char* var_text(guest_cpu* cpu, uint32_t v, int* omitted) {
    *omitted = var_is_missing(v);
    if (*omitted) return nullptr;
    uint32_t b = var_to_bstr(cpu, v);
    char* t = bstr_to_utf8(b);
    bstr_free(b);
    return t;
}

static void set_bstr_var(uint32_t addr, uint32_t b) {
    uint32_t old = gm_rd32(addr);
    gm_wr32(addr, b);
    bstr_free(old);
}

// Before a read after a write (or the reverse) a stream opened for update
// needs a positioning call.
static void switch_to(vb_file* f, int op) {
    if (f->last_op != VBF_OP_NONE && f->last_op != op) fseek(f->handle, 0, SEEK_CUR);
    f->last_op = op;
}

static uint32_t file_index(uint32_t number) { return number & 0xFFFFu; }

vb_file* vbfile_find(uint32_t number) {
    uint32_t n = file_index(number);
    if (n < 1 || n >= VBFILE_COUNT || !g_files[n].handle) return nullptr;
    return &g_files[n];
}

vb_file* vbfile_get(guest_cpu* cpu, uint32_t number) {
    vb_file* f = vbfile_find(number);
    if (!f) rt_fatal(cpu, "arquivo #%u não está aberto (erro 52)", file_index(number));
    return f;
}

size_t vbfile_read(vb_file* f, void* dst, size_t n) {
    if (!f || !f->handle || n == 0) return 0;
    switch_to(f, VBF_OP_READ);
    return fread(dst, 1, n, f->handle);
}

// The first write to an existing appdata file opened for writing: its bytes
// are copied to the temporary name, which takes over the stream at the same
// position. A failed copy leaves the old file alone and fails the write.
static void start_copy(vb_file* f) {
    static char buf[65536];
    f->copy_pending = 2;
    char temp[VBFILE_TEMP_MAX];
    long pos = ftell(f->handle);
    FILE* t = nullptr;
    int ok = pos >= 0 && temp_path(f->host, (uint32_t)(f - g_files), temp, sizeof temp) == 0 &&
             (t = fopen(temp, "w+b")) != nullptr && fseek(f->handle, 0, SEEK_SET) == 0;
    while (ok) {
        size_t got = fread(buf, 1, sizeof buf, f->handle);
        if (got && fwrite(buf, 1, got, t) != got) ok = 0;
        if (got < sizeof buf) { ok = ok && !ferror(f->handle); break; }
    }
    ok = ok && fseek(t, pos, SEEK_SET) == 0;
    if (!ok) {
        SDL_Log("vb: \"%s\": não foi possível preparar a gravação (%s); o arquivo fica como estava", f->path,
                strerror(errno));
        if (t) { fclose(t); remove(temp); }
        if (pos >= 0) fseek(f->handle, pos, SEEK_SET);
        f->write_failed = 1;
        return;
    }
    fclose(f->handle);
    f->handle = t;
    f->copy_pending = 0;
    snprintf(f->temp, sizeof f->temp, "%s", temp);
    f->last_op = VBF_OP_NONE;
}

size_t vbfile_write(vb_file* f, const void* src, size_t n) {
    if (!f || !f->handle || n == 0) return 0;
    if (f->copy_pending == 1) start_copy(f);
    if (f->copy_pending == 2) return 0;  // the copy failed: still the old file, opened for reading only
    switch_to(f, VBF_OP_WRITE);
    size_t put = fwrite(src, 1, n, f->handle);
    if (put < n) f->write_failed = 1;
    return put;
}

int vbfile_read_guest(vb_file* f, uint32_t addr, uint64_t n, const char* who) {
    uint8_t* p = gmem_range(addr, n, who);
    if (!p) return -1;
    if (n == 0) return 0;
    size_t got = vbfile_read(f, p, (size_t)n);
    if (got < n) memset(p + got, 0, (size_t)n - got);
    return 0;
}

int vbfile_write_guest(vb_file* f, uint32_t addr, uint64_t n, const char* who) {
    const uint8_t* p = gmem_range(addr, n, who);
    if (!p) return -1;
    if (n == 0) return 0;
    return vbfile_write(f, p, (size_t)n) == n ? 0 : -1;
}

int64_t vbfile_tell(vb_file* f) {
    if (!f || !f->handle) return 0;
    long p = ftell(f->handle);
    return p < 0 ? 0 : (int64_t)p;
}

int vbfile_seek(vb_file* f, int64_t pos) {
    if (!f || !f->handle || pos < 0 || fseek(f->handle, (long)pos, SEEK_SET) != 0) return -1;
    f->last_op = VBF_OP_NONE;
    return 0;
}

int64_t vbfile_size(vb_file* f) {
    if (!f || !f->handle) return 0;
    long pos = ftell(f->handle);
    fseek(f->handle, 0, SEEK_END);
    long size = ftell(f->handle);
    fseek(f->handle, pos < 0 ? 0 : pos, SEEK_SET);
    f->last_op = VBF_OP_NONE;
    return size < 0 ? 0 : (int64_t)size;
}

// The kept copy of a killed file (its name in any letter case) once the
// file has been written again; the kept folder goes when that empties it.
static void drop_kept(const char* host) {
    char kept_dir[VBFILE_TEMP_MAX], kept[VBFILE_TEMP_MAX], match[VFS_HOST_MAX], path[VBFILE_TEMP_MAX];
    if (kept_path(host, kept_dir, sizeof kept_dir, kept, sizeof kept) != 0) return;
    if (vfs_find_entry(kept_dir, host + folder_len(host) + 1, match, sizeof match) == 1 &&
        snprintf(path, sizeof path, "%s/%s", kept_dir, match) < (int)sizeof path)
        remove(path);
    rmdir(kept_dir);  // fails, as it should, while other kept files remain
}

// Closes one entry; a file written under a temporary name replaces its final
// name only when every write reached the disk.
static void close_entry(uint32_t n, int commit) {
    vb_file* f = &g_files[n];
    if (!f->handle) return;
    int ok = commit && fflush(f->handle) == 0 && !f->write_failed;
    if (ok && f->temp[0]) ok = fsync(fileno(f->handle)) == 0;
    ok = (fclose(f->handle) == 0) && ok;
    if (f->temp[0]) {
        if (!commit) {
            SDL_Log("vb: Close #%u: \"%s\" não foi concluído; o arquivo anterior foi mantido", n, f->path);
            remove(f->temp);
        } else if (!ok || rename(f->temp, f->host) != 0) {
            SDL_Log("vb: Close #%u: não foi possível gravar \"%s\" (%s); o arquivo anterior foi mantido", n, f->path,
                    strerror(errno));
            remove(f->temp);
        } else if (f->in_appdata) {
            drop_kept(f->host);
        }
    }
    memset(f, 0, sizeof *f);
}

int vbfile_close(uint32_t number) {
    uint32_t n = file_index(number);
    if (n < 1 || n >= VBFILE_COUNT || !g_files[n].handle) return -1;
    close_entry(n, 1);
    return 0;
}

// Every open number closed and committed (Close without a number, Reset, process exit).
static void close_numbers() {
    for (uint32_t n = 1; n < VBFILE_COUNT; n++) close_entry(n, 1);
}

enum : int { SWEEP_START = 0, SWEEP_END = 1 };

// A kept copy of a killed file in folder: at the start of a run it goes back
// to its name when that is missing, else (and at the run's normal end) away.
static void sweep_kept_file(const char* folder, const char* kept, const char* base, int when) {
    char match[VFS_HOST_MAX], back[VFS_HOST_MAX];
    if (when == SWEEP_START && base[0] && vfs_find_entry(folder, base, match, sizeof match) == 0 &&
        snprintf(back, sizeof back, "%s/%s", folder, base) < (int)sizeof back && rename(kept, back) == 0) {
        SDL_Log("vb: \"%s\" restaurado (a execução anterior não terminou bem)", back);
    } else {
        remove(kept);
    }
}

// The kept folder of folder: every kept copy swept, then the folder itself.
static void sweep_kept_folder(const char* folder, const char* kept_dir, int when) {
    DIR* d = opendir(kept_dir);
    if (!d) return;
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        char fp[VBFILE_TEMP_MAX];
        struct stat st;
        if (snprintf(fp, sizeof fp, "%s/%s", kept_dir, e->d_name) >= (int)sizeof fp || lstat(fp, &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        sweep_kept_file(folder, fp, e->d_name, when);
    }
    closedir(d);
    rmdir(kept_dir);
}

// One pass over the appdata folder and its sub-folders (links not followed):
// at the start of a run kept copies go back to a missing name (else away) and
// temporaries away; at its normal end the kept copies are deleted.
static void sweep_folder(const char* folder, int when, int depth) {
    DIR* d = opendir(folder);
    if (!d) return;
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        const char* nm = e->d_name;
        if (strcmp(nm, ".") == 0 || strcmp(nm, "..") == 0) continue;
        char fp[VFS_HOST_MAX];
        if (snprintf(fp, sizeof fp, "%s/%s", folder, nm) >= (int)sizeof fp) continue;
        struct stat st;
        if (lstat(fp, &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (strcmp(nm, k_kept_folder) == 0) sweep_kept_folder(folder, fp, when);
            else if (depth < SWEEP_DEPTH) sweep_folder(fp, when, depth + 1);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (ends_with(nm, k_old_suffix)) {
            char base[VFS_HOST_MAX];
            size_t bn = strlen(nm) - strlen(k_old_suffix);
            memcpy(base, nm, bn);
            base[bn] = 0;
            sweep_kept_file(folder, fp, base, when);
        } else if (when == SWEEP_START && ends_with(nm, k_temp_suffix)) {
            SDL_Log("vb: gravação inacabada \"%s\" removida", fp);
            remove(fp);
        }
    }
    closedir(d);
}

static void sweep(int when) {
    if (g_roots[VFS_ROOT_APPDATA].host[0]) sweep_folder(g_roots[VFS_ROOT_APPDATA].host, when, 0);
}

void vbfile_sweep() { sweep(SWEEP_START); }

void vbfile_close_all() {
    close_numbers();
    sweep(SWEEP_END);
}

// Files the game left open: a normal end keeps what it wrote; after a fatal
// stop a half-written save must not replace the old one.
static void run_end(int result) {
    if (result == 0) vbfile_close_all();
    else vbfile_discard_all();
}

void vbfile_install() { g_rt_run_end = run_end; }

void vbfile_discard_all() {
    for (uint32_t n = 1; n < VBFILE_COUNT; n++) close_entry(n, 0);
}

static void dir_close() {
    if (g_dir) closedir(g_dir);
    g_dir = nullptr;
}

void vbfile_reset_for_tests() {
    vbfile_close_all();
    dir_close();
    g_dir_attr = 0;
    g_dir_pat[0] = 0;
    g_dir_host[0] = 0;
}

// Canonical form of a host path whose last component need not be followed:
// the real path of its folder joined with its name. 0, or -1 when the folder
// cannot be canonicalised.
static int canon_parent(const char* host, char* out, size_t size) {
    char folder[VFS_HOST_MAX];
    snprintf(folder, sizeof folder, "%s", host);
    char* slash = strrchr(folder, '/');
    if (!slash || !slash[1]) return -1;
    *slash = 0;
    const char* name = slash + 1;
    char real[PATH_MAX];
    if (!realpath(folder[0] ? folder : "/", real)) return -1;
    return snprintf(out, size, "%s/%s", strcmp(real, "/") == 0 ? "" : real, name) < (int)size ? 0 : -1;
}

// 1 when the canonical path lies strictly below the temp or appdata folder.
static int below_deletion_roots(const char* canon) {
    static const int k_roots[] = {VFS_ROOT_TEMP, VFS_ROOT_APPDATA};
    for (int r : k_roots) {
        char real[PATH_MAX];
        if (!g_roots[r].host[0] || !realpath(g_roots[r].host, real)) continue;
        size_t n = strlen(real);
        if (strncmp(canon, real, n) == 0 && canon[n] == '/' && canon[n + 1]) return 1;
    }
    return 0;
}

// The guest text names a place inside "C:\TEMP\" or "C:\APPDATA\".
static int text_in_deletion_roots(const char* s) {
    static const char* const k_pre[] = {"C:\\TEMP", "C:\\APPDATA"};
    for (const char* pre : k_pre) {
        size_t n = strlen(pre), i = 0;
        for (; i < n; i++)
            if (vfs_lower(s[i]) != vfs_lower(pre[i])) break;
        if (i == n && vfs_is_sep(s[n]) && s[n + 1]) return 1;
    }
    return 0;
}

// ---- Open and the number table ---------------------------------------------

void vba_FileOpen(guest_cpu* cpu) {
    int32_t mode = ARGI(0), reclen = ARGI(1);
    uint32_t n = file_index(ARG(2));
    char* gp = bstr_to_utf8(ARG(3));
    char host[VFS_HOST_MAX];
    int root = -1;
    int r = vfs_resolve_root(gp ? gp : "", host, sizeof host, &root);
    if (r >= 0 && hidden_path(host, root)) r = -1;  // the run-time's own files are not the game's

    if (n < 1 || n >= VBFILE_COUNT || g_files[n].handle) {
        free(gp);
        rt_fatal(cpu, "Open: número de arquivo %u inválido/em uso", n);
        RET(4, 0);
        return;
    }
    const char* fmode;
    int fresh = 0;  // created or truncated: written under a temporary name
    int copy = 0;   // updated: read in place, copied to the temporary name at the first write
    int appdata = root == VFS_ROOT_APPDATA;
    if (mode & VBF_INPUT) fmode = "rb";
    else if (mode & VBF_OUTPUT) { fmode = "wb"; fresh = 1; }
    else if (mode & VBF_APPEND) fmode = "ab";
    else if ((mode & VBF_ACCESS_MASK) == VBF_ACCESS_READ) fmode = "rb";
    else if (r == 1 && appdata) { fmode = "rb"; copy = 1; }
    else if (r == 1) fmode = "r+b";
    else { fmode = "w+b"; fresh = 1; }

    if (r < 0) {
        SDL_Log("vb: Open \"%s\" #%u modo 0x%X -> %s", gp ? gp : "", n, (unsigned)mode, "FALHOU");
        free(gp);
        rt_fatal(cpu, "Open: arquivo não encontrado (erro 53)");
        RET(4, 0);
        return;
    }
    // A folder (an empty name is the current one) is no file: the host would
    // open it for reading and hand back nothing, as if it were an empty file.
    struct stat st;
    if (r == 1 && stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
        SDL_Log("vb: Open \"%s\" #%u modo 0x%X -> %s", gp ? gp : "", n, (unsigned)mode, "FALHOU");
        free(gp);
        rt_fatal(cpu, "Open: caminho ou arquivo inacessível (erro 75)");
        RET(4, 0);
        return;
    }
    char temp[VBFILE_TEMP_MAX] = "";
    FILE* h = nullptr;
    if (fresh) {
        // The final name must be one the host can hold: the rename at Close
        // would fail otherwise, and the Open is where that is reported.
        if (strlen(last_component(host)) <= (size_t)VFS_NAME_MAX && temp_path(host, n, temp, sizeof temp) == 0)
            h = fopen(temp, fmode);
        else temp[0] = 0;
    } else {
        h = fopen(host, fmode);
    }
    SDL_Log("vb: Open \"%s\" #%u modo 0x%X -> %s", gp ? gp : "", n, (unsigned)mode, h ? "ok" : "FALHOU");
    if (!h) {
        free(gp);
        rt_fatal(cpu, "Open: arquivo não encontrado (erro 53)");
        RET(4, 0);
        return;
    }
    vb_file* f = &g_files[n];
    memset(f, 0, sizeof *f);
    f->handle = h;
    f->mode = mode;
    f->reclen = reclen;
    f->copy_pending = copy;
    f->in_appdata = appdata;
    snprintf(f->path, sizeof f->path, "%s", gp ? gp : "");
    snprintf(f->host, sizeof f->host, "%s", host);
    snprintf(f->temp, sizeof f->temp, "%s", temp);
    free(gp);
    if (!g_atexit_done) { g_atexit_done = 1; atexit(close_numbers); }
    RET(4, 0);
}

void vba_FileClose(guest_cpu* cpu) {
    uint32_t n = file_index(ARG(0));
    if (n == 0) close_numbers();
    else vbfile_close(n);
    RET(1, 0);
}

void rtc_FileReset(guest_cpu* cpu) {
    close_numbers();
    RET(0, 0);
}

void rtc_FreeFile(guest_cpu* cpu) {
    uint32_t r = 0;
    for (uint32_t n = 1; n < VBFILE_COUNT; n++)
        if (!g_files[n].handle) { r = n; break; }
    RET(1, r);
}

void rtc_EndOfFile(guest_cpu* cpu) {
    vb_file* f = vbfile_get(cpu, ARG(0));
    if (!f) { RET(1, 0); return; }
    int64_t pos = vbfile_tell(f);
    RET(1, pos >= vbfile_size(f) ? 0xFFFFu : 0u);
}

void rtc_FileLength(guest_cpu* cpu) {
    vb_file* f = vbfile_get(cpu, ARG(0));
    RET(1, f ? (uint32_t)vbfile_size(f) : 0u);
}

void rtc_FileLocation(guest_cpu* cpu) {
    vb_file* f = vbfile_get(cpu, ARG(0));
    RET(1, f ? (uint32_t)vbfile_tell(f) : 0u);
}

void rtc_FileSeek(guest_cpu* cpu) {
    vb_file* f = vbfile_get(cpu, ARG(0));
    RET(1, f ? (uint32_t)(vbfile_tell(f) + 1) : 0u);
}

void vba_FileSeek(guest_cpu* cpu) {
    int32_t pos = ARGI(0);
    vb_file* f = vbfile_get(cpu, ARG(1));
    if (f) {
        fseek(f->handle, (long)pos - 1, SEEK_SET);
        f->last_op = VBF_OP_NONE;
    }
    RET(2, 0);
}

void rtc_FileLen(guest_cpu* cpu) {
    char* gp = bstr_to_utf8(ARG(0));
    char host[VFS_HOST_MAX];
    struct stat st;
    int r = vfs_resolve(gp ? gp : "", host, sizeof host);
    free(gp);
    if (r != 1 || stat(host, &st) != 0) {
        rt_fatal(cpu, "FileLen: arquivo não encontrado (erro 53)");
        RET(1, 0);
        return;
    }
    RET(1, (uint32_t)st.st_size);
}

// ---- text lines --------------------------------------------------------------

void vba_LineInputStr(guest_cpu* cpu) {
    uint32_t var = ARG(0);
    vb_file* f = vbfile_get(cpu, ARG(1));
    if (!f) { RET(2, 0); return; }
    static uint8_t line[VBFILE_LINE_MAX];
    uint32_t n = 0;
    switch_to(f, VBF_OP_READ);
    for (;;) {
        int c = fgetc(f->handle);
        if (c == EOF || c == '\n') break;
        if (c == '\r') continue;
        if (n < VBFILE_LINE_MAX) line[n++] = (uint8_t)c;
    }
    set_bstr_var(var, n ? bstr_from_latin1(line, n) : 0);
    RET(2, 0);
}

void vba_PrintFile(guest_cpu* cpu) {
    vb_file* f = vbfile_get(cpu, ARG(1));
    if (!f) { RET(0, 0); return; }
    uint32_t b = ARG(2);
    uint32_t len = 0;
    char* bytes = bstr_to_latin1(b, &len);
    vbfile_write(f, bytes ? bytes : "", len);
    vbfile_write(f, "\r\n", 2);
    if (fflush(f->handle) != 0) f->write_failed = 1;
    char* text = bstr_to_utf8(b);
    SDL_Log("jogo> %s", text ? text : "");
    if (text && strstr(text, "---Spielstart")) g_test_in_level = 1;
    free(text);
    free(bytes);
    RET(0, 0);
}

// ---- folders -------------------------------------------------------------------

static void kill_log(const char* path, int count, const char* suffix) {
    SDL_Log("vb: Kill \"%s\" -> %d apagado(s)%s", path, count, suffix);
}

static const char k_refused[] = " (fora das pastas do port: recusado)";
static const char k_error[] = " (erro)";

// Deletes one regular file after the canonical check; 1 deleted, 0 failed,
// -1 refused (outside the deletion roots). `keep`: moved to its kept place
// instead (a Kill of one appdata file).
static int kill_one(const char* host, int keep = 0) {
    char canon[PATH_MAX + 2];
    if (canon_parent(host, canon, sizeof canon) != 0 || !below_deletion_roots(canon)) return -1;
    if (!keep) return remove(host) == 0 ? 1 : 0;
    char kept_dir[VBFILE_TEMP_MAX], kept[VBFILE_TEMP_MAX];
    if (kept_path(host, kept_dir, sizeof kept_dir, kept, sizeof kept) != 0) return 0;
    if (mkdir(kept_dir, 0700) != 0 && errno != EEXIST) return 0;
    if (rename(host, kept) == 0) return 1;
    rmdir(kept_dir);
    return 0;
}

void rtc_KillFiles(guest_cpu* cpu) {
    int omitted;
    char* path = var_text(cpu, ARG(0), &omitted);
    const char* p = path ? path : "";
    const char* last = last_component(p);
    char host[VFS_HOST_MAX];
    if (!*last) {
        kill_log(p, 0, k_error);
        vb_err_set(53, nullptr);
    } else if (!text_in_deletion_roots(p)) {
        kill_log(p, 0, k_refused);
        vb_err_set(75, nullptr);
    } else if (has_wild(last)) {
        char folder[VFS_HOST_MAX];
        size_t fn = (size_t)(last - p);
        if (fn > 0) fn--;  // drop the separator before the pattern
        if (fn >= sizeof folder) fn = sizeof folder - 1;
        memcpy(folder, p, fn);
        folder[fn] = 0;
        int root = -1;
        int r = vfs_resolve_root(folder, host, sizeof host, &root);
        char real[PATH_MAX + 2];
        int folder_ok = r == 1 && !hidden_path(host, root) && realpath(host, real);
        if (r < 0 || (folder_ok && !below_deletion_roots(strcat(real, "/x")))) {
            kill_log(p, 0, k_refused);
            vb_err_set(75, nullptr);
        } else {
            int count = 0;
            DIR* d = folder_ok ? opendir(host) : nullptr;
            int all = strcmp(last, "*.*") == 0;
            while (d) {
                struct dirent* e = readdir(d);
                if (!e) break;
                if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
                if (hidden_name(e->d_name)) continue;  // a file being written or kept, not the game's
                if (!all && !wild_match(last, e->d_name)) continue;
                char fp[VFS_HOST_MAX];
                if (snprintf(fp, sizeof fp, "%s/%s", host, e->d_name) >= (int)sizeof fp) continue;
                struct stat st;
                if (stat(fp, &st) != 0 || !S_ISREG(st.st_mode)) continue;
                if (kill_one(fp) == 1) count++;
            }
            if (d) closedir(d);
            if (count > 0) {
                kill_log(p, count, "");
            } else {
                kill_log(p, 0, k_error);
                vb_err_set(53, nullptr);
            }
        }
    } else {
        int root = -1;
        int r = vfs_resolve_root(p, host, sizeof host, &root);
        struct stat st;
        if (r < 0) {
            kill_log(p, 0, k_refused);
            vb_err_set(75, nullptr);
        } else if (r == 1 && !hidden_path(host, root) && stat(host, &st) == 0 && S_ISREG(st.st_mode)) {
            int k = kill_one(host, root == VFS_ROOT_APPDATA);
            if (k == 1) {
                kill_log(p, 1, "");
            } else if (k < 0) {
                kill_log(p, 0, k_refused);
                vb_err_set(75, nullptr);
            } else {
                kill_log(p, 0, k_error);
                vb_err_set(75, nullptr);
            }
        } else {
            kill_log(p, 0, k_error);
            vb_err_set(53, nullptr);
        }
    }
    free(path);
    RET(1, 0);
}

void rtc_MakeDir(guest_cpu* cpu) {
    char* gp = bstr_to_utf8(ARG(0));
    const char* p = gp ? gp : "";
    SDL_Log("vb: MkDir \"%s\"", p);
    char host[VFS_HOST_MAX];
    if (vfs_resolve(p, host, sizeof host) == 0) paths_mkdirs(host);
    free(gp);
    RET(1, 0);
}

void rtc_RemoveDir(guest_cpu* cpu) {
    char* gp = bstr_to_utf8(ARG(0));
    const char* p = gp ? gp : "";
    char host[VFS_HOST_MAX];
    int err = 75;
    if (text_in_deletion_roots(p)) {
        int r = vfs_resolve(p, host, sizeof host);
        char real[PATH_MAX];
        if (r == 0) err = 76;
        else if (r == 1 && realpath(host, real) && below_deletion_roots(real) && rmdir(real) == 0) err = 0;
    }
    SDL_Log("vb: RmDir \"%s\"%s", p, err ? " (falhou)" : "");
    if (err) vb_err_set(err, nullptr);
    free(gp);
    RET(1, 0);
}

void rtc_SetFileAttr(guest_cpu* cpu) { RET(2, 0); }

// Next entry of the open scan that the attributes and the pattern accept.
static uint32_t dir_next() {
    while (g_dir) {
        struct dirent* e = readdir(g_dir);
        if (!e) { dir_close(); break; }
        const char* nm = e->d_name;
        int dots = strcmp(nm, ".") == 0 || strcmp(nm, "..") == 0;
        if (dots && !(g_dir_attr & ATTR_DIRECTORY)) continue;
        if (hidden_name(nm)) continue;
        char fp[VFS_HOST_MAX];
        if (snprintf(fp, sizeof fp, "%s/%s", g_dir_host, nm) >= (int)sizeof fp) continue;
        struct stat st;
        if (stat(fp, &st) != 0) continue;
        if (S_ISDIR(st.st_mode) && !(g_dir_attr & ATTR_DIRECTORY)) continue;
        if (strcmp(g_dir_pat, "*.*") != 0 && !wild_match(g_dir_pat, nm)) continue;
        return bstr_from_utf8(nm);
    }
    return 0;
}

void rtc_Dir(guest_cpu* cpu) {
    int omitted;
    char* text = var_text(cpu, ARG(0), &omitted);
    int32_t attr = ARGI(1);
    uint32_t result = 0;
    if (!omitted) {
        const char* t = text ? text : "";
        dir_close();
        g_dir_attr = attr;
        const char* last = last_component(t);
        if (has_wild(last)) {
            snprintf(g_dir_pat, sizeof g_dir_pat, "%s", last);
            char folder[VFS_HOST_MAX];
            size_t fn = (size_t)(last - t);
            if (fn == 0) snprintf(folder, sizeof folder, ".");
            else {
                fn--;
                if (fn >= sizeof folder) fn = sizeof folder - 1;
                memcpy(folder, t, fn);
                folder[fn] = 0;
            }
            int root = -1;
            int r = vfs_resolve_root(folder, g_dir_host, sizeof g_dir_host, &root);
            struct stat st;
            int exists = r == 1 && !hidden_path(g_dir_host, root) && stat(g_dir_host, &st) == 0 && S_ISDIR(st.st_mode);
            if (exists) g_dir = opendir(g_dir_host);
            SDL_Log("vb: Dir(\"%s\\%s\", %d)%s", folder, g_dir_pat, attr, exists ? "" : " (pasta não existe)");
            result = dir_next();
        } else {
            char host[VFS_HOST_MAX];
            struct stat st;
            int root = -1;
            int r = vfs_resolve_root(t, host, sizeof host, &root);
            size_t tn = strlen(t);
            int folder_only = tn && vfs_is_sep(t[tn - 1]);  // "name\" names a folder, never a file
            int ok = r == 1 && !hidden_path(host, root) && stat(host, &st) == 0 &&
                     ((S_ISREG(st.st_mode) && !folder_only) || (S_ISDIR(st.st_mode) && (attr & ATTR_DIRECTORY)));
            if (ok) result = bstr_from_utf8(folder_only ? "." : last_component(host));
            SDL_Log("vb: Dir(\"%s\", %d) -> %s", t, attr, ok ? "existe" : "\"\"");
        }
    } else {
        result = dir_next();
    }
    free(text);
    RET(2, result);
}
