// Virtual file system.
// Emulates: the Windows folders the game names ("C:\QUORB" its install
// folder, "C:\TEMP" the temporary folder, "C:\APPDATA" the application-data
// folder, with or without the game's own "QUORB - The Vantrel" level below it)
// and the case-insensitive file names of the system the game was made on.
// Subset: ASCII case folding; one directory listing per component, no cache.
// Left out: other drives, UNC paths, short (8.3) names, and "..": a parent
// step is refused rather than followed, so no guest path can leave its root.
#include "platform/vfs.h"
#include "machine/hostfile.h"
#include <SDL2/SDL_log.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

vfs_root g_roots[VFS_ROOTS] = {
    {"C:\\QUORB", ""},
    {"C:\\TEMP", ""},
    {"C:\\APPDATA", ""},
};

static const char k_app_folder[] = "QUORB - The Vantrel";

char vfs_lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static int ieq_n(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (vfs_lower(a[i]) != vfs_lower(b[i]) || !a[i]) return 0;
    return 1;
}

static int ieq(const char* a, const char* b) {
    for (;; a++, b++) {
        if (vfs_lower(*a) != vfs_lower(*b)) return 0;
        if (!*a) return 1;
    }
}

int vfs_is_sep(char c) { return c == '/' || c == '\\'; }

void vfs_init(const char* game, const char* temp, const char* appdata) {
    const char* src[VFS_ROOTS] = {game, temp, appdata};
    for (int i = 0; i < VFS_ROOTS; i++) snprintf(g_roots[i].host, VFS_HOST_MAX, "%s", src[i] ? src[i] : "");
}

// Prefix followed by the end of the text or a separator: the length matched, else 0.
static size_t root_prefix(const char* path, const char* prefix) {
    size_t n = strlen(prefix);
    if (!ieq_n(path, prefix, n)) return 0;
    return (path[n] == 0 || vfs_is_sep(path[n])) ? n : 0;
}

int vfs_find_entry(const char* folder, const char* name, char* match, size_t msize) {
    DIR* d = opendir(folder);
    if (!d) return -1;
    int found = 0;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (ieq(e->d_name, name)) {
            snprintf(match, msize, "%s", e->d_name);
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

int vfs_resolve_root(const char* guest, char* out, size_t out_size, int* root_out) {
    if (!guest || !out || out_size == 0) return -1;
    int root;
    const char* rest;
    size_t n;
    if ((n = root_prefix(guest, g_roots[VFS_ROOT_GAME].prefix))) {
        root = VFS_ROOT_GAME; rest = guest + n;
    } else if ((n = root_prefix(guest, g_roots[VFS_ROOT_TEMP].prefix))) {
        root = VFS_ROOT_TEMP; rest = guest + n;
    } else if ((n = root_prefix(guest, g_roots[VFS_ROOT_APPDATA].prefix))) {
        root = VFS_ROOT_APPDATA; rest = guest + n;
        // The game's own application-data level is the appdata folder itself.
        const char* p = rest;
        while (vfs_is_sep(*p)) p++;
        size_t an = strlen(k_app_folder);
        if (ieq_n(p, k_app_folder, an) && (p[an] == 0 || vfs_is_sep(p[an]))) rest = p + an;
    } else {
        root = VFS_ROOT_GAME; rest = guest;
        if (guest[0] && (vfs_is_sep(guest[0]) || guest[1] == ':')) {
            SDL_Log("vfs: caminho absoluto fora das raízes virtuais: %s", guest);
            return -1;
        }
    }
    if (root_out) *root_out = root;

    if (!g_roots[root].host[0]) {
        // An unset root would turn every path below it into one below "/".
        SDL_Log("vfs: raiz virtual %s sem pasta: %s", g_roots[root].prefix, guest);
        return -1;
    }
    if (strlen(g_roots[root].host) >= out_size) return -1;
    snprintf(out, out_size, "%s", g_roots[root].host);
    size_t len = strlen(out);

    int found = 1;
    const char* p = rest;
    for (;;) {
        while (vfs_is_sep(*p)) p++;
        if (!*p) break;
        char comp[VFS_COMPONENT_MAX + 1];
        size_t c = 0;
        while (p[c] && !vfs_is_sep(p[c]) && c < VFS_COMPONENT_MAX) c++;
        memcpy(comp, p, c);
        comp[c] = 0;
        p += c;

        if (strcmp(comp, ".") == 0) continue;
        if (strcmp(comp, "..") == 0) {
            // A parent step would climb out of the root (or, from a sub-folder,
            // into a sibling the check of the root prefix did not choose).
            SDL_Log("vfs: componente \"..\" recusado (sairia das raízes virtuais): %s", guest);
            return -1;
        }
        char name[VFS_COMPONENT_MAX + 1];
        snprintf(name, sizeof name, "%s", comp);
        if (found) {
            char match[VFS_COMPONENT_MAX + 1];
            int r = vfs_find_entry(out, comp, match, sizeof match);
            if (r == 1) {
                snprintf(name, sizeof name, "%s", match);
            } else if (r == 0) {
                found = 0;
            } else {
                int err = errno;
                struct stat st;
                if (stat(out, &st) != 0) {
                    SDL_Log("vfs: opendir(%s) falhou: %s", out, strerror(err));
                    found = 0;
                } else {
                    char joined[VFS_HOST_MAX];
                    snprintf(joined, sizeof joined, "%s/%s", out, comp);
                    if (access(joined, R_OK) != 0) {
                        SDL_Log("vfs: opendir(%s) falhou: %s", out, strerror(err));
                        found = 0;
                    }
                }
            }
        }
        size_t cn = strlen(name);
        if (len + cn + 2 > out_size) return -1;
        out[len++] = '/';
        memcpy(out + len, name, cn + 1);
        len += cn;
    }
    return found ? 1 : 0;
}

int vfs_resolve(const char* guest, char* out, size_t out_size) {
    return vfs_resolve_root(guest, out, out_size, nullptr);
}

FILE* vfs_fopen(const char* guest, const char* mode) {
    char host[VFS_HOST_MAX];
    int r = vfs_resolve(guest, host, sizeof host);
    if (r < 0) return nullptr;
    if (!mode) return nullptr;
    if (mode[0] == 'r') {
        if (r == 0) return nullptr;
        // Only a regular file is read: a folder or FIFO of that name is missing.
        if (!strchr(mode, '+')) return hostfile_open(host, mode, nullptr);
        if (!hostfile_is_regular(host)) return nullptr;
    }
    return fopen(host, mode);
}
