// Host folders and first-run migration.
// Emulates: nothing of the game; fixes where the game's Windows folders live
// on the host. The game folder comes from the command line, QUORB_DIR, the
// imported copy in the port folder, or the usual install folder (on Linux the
// one inside the default Wine prefix). Everything the port writes lives below
// the port folder "portdata" next to the program (QUORB_PORT_DIR replaces it,
// so tests and packaged installs can move it).
// Subset: the first run copies only "config.cfg" and "Highscore.dat" from the
// game's application-data folder. Left out: any later synchronisation.
#include "platform/paths.h"
#include "machine/hostfile.h"
#include "platform/vfs.h"
#include <SDL2/SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <direct.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

char g_paths[PATHS_COUNT][PATHS_MAX];

static const char k_app_folder[] = "QUORB - The Vantrel";  // the game's application-data folder name
static const char k_imported[] = "Quorb";                  // the imported copy inside the port folder
static const char k_aside[] = "Quorb.antigo";              // the previous copy while an import swaps in the new one
enum : int { COPY_BLOCK = 4096 };

int paths_is_sep(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    // A backslash is an ordinary character of a host file name here; only the
    // game's virtual Windows paths use it as a separator.
    return c == '/';
#endif
}

// Cutting is the documented result (the length tells the caller), so the
// compiler's truncation warning at inlined call sites is beside the point.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
int paths_join(char* buf, size_t size, const char* folder, const char* name) {
    size_t n = strlen(folder);
    int sep = n > 0 && !paths_is_sep(folder[n - 1]);
    return snprintf(buf, size, "%s%s%s", folder, sep ? "/" : "", name);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

int paths_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? 1 : 0;
}

static void make_dir(const char* p) {
#ifdef _WIN32
    _mkdir(p);
#else
    mkdir(p, 0777);
#endif
}

int paths_mkdirs(const char* path) {
    char copy[PATHS_MAX];
    if (!path || !*path || strlen(path) >= sizeof copy) return -1;
    strcpy(copy, path);
    for (char* p = copy + 1; *p; p++) {
        if (!paths_is_sep(*p)) continue;
        char c = *p;
        *p = 0;
        // A drive prefix such as "C:" is never a folder to create.
        if (!(strlen(copy) == 2 && copy[1] == ':')) make_dir(copy);
        *p = c;
    }
    make_dir(copy);
    struct stat st;
    return (stat(copy, &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

static void strip_trailing(char* s) {
    size_t n = strlen(s);
    while (n > 1 && paths_is_sep(s[n - 1])) s[--n] = 0;
}

static void set_path(int which, const char* text) {
    snprintf(g_paths[which], PATHS_MAX, "%s", text);
}

// Raw byte copy; a missing source (or a folder or FIFO in its place) is
// skipped silently.
static void copy_file(const char* src, const char* dst) {
    FILE* in = hostfile_open(src, "rb", nullptr);
    if (!in) return;
    FILE* out = fopen(dst, "wb");
    if (!out) { fclose(in); return; }
    char buf[COPY_BLOCK];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, n, out) != n) break;
    fclose(in);
    fclose(out);
}

#ifndef _WIN32
// The default Wine prefix: $WINEPREFIX, else ~/.wine.
static int wine_prefix(char* buf, size_t size) {
    const char* wp = getenv("WINEPREFIX");
    if (wp && *wp) { snprintf(buf, size, "%s", wp); strip_trailing(buf); return 0; }
    const char* home = getenv("HOME");
    if (!home || !*home) {
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) { buf[0] = 0; return -1; }
    char h[PATHS_MAX];
    snprintf(h, sizeof h, "%s", home);
    strip_trailing(h);
    snprintf(buf, size, "%s/.wine", h);
    return 0;
}

static const char* user_name() {
    const char* u = getenv("USER");
    if (u && *u) return u;
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : nullptr;
}
#endif

void paths_default_game(char* buf, size_t size) {
#ifdef _WIN32
    snprintf(buf, size, "%s", "C:/Program Files (x86)/Quorb");
#else
    char prefix[PATHS_MAX];
    if (wine_prefix(prefix, sizeof prefix) != 0) { buf[0] = 0; return; }
    if (snprintf(buf, size, "%s/drive_c/Program Files (x86)/Quorb", prefix) >= (int)size) buf[0] = 0;
#endif
}

void paths_default_appdata(char* buf, size_t size) {
    const char* ad = getenv("APPDATA");
    if (ad && *ad) {
        if (snprintf(buf, size, "%s/%s", ad, k_app_folder) >= (int)size) buf[0] = 0;
        return;
    }
#ifdef _WIN32
    buf[0] = 0;
#else
    char prefix[PATHS_MAX];
    const char* user = user_name();
    if (wine_prefix(prefix, sizeof prefix) != 0 || !user) { buf[0] = 0; return; }
    if (snprintf(buf, size, "%s/drive_c/users/%s/AppData/Roaming/%s", prefix, user, k_app_folder) >= (int)size) buf[0] = 0;
#endif
}

// Steps shared by paths_init and the test seam: source is the game folder
// named by the user (null: none), port the port folder, migrate the
// application-data folder to copy from on the first run (null: none).
// 1 when folder holds a regular file named name, letters compared without case.
static int has_entry_nocase(const char* folder, const char* name) {
    char match[PATHS_MAX], full[PATHS_MAX + 8];
    if (vfs_find_entry(folder, name, match, sizeof match) != 1) return 0;
    paths_join(full, sizeof full, folder, match);
    return hostfile_is_regular(full);
}

int paths_restore_aside(const char* port) {
    char dst[PATHS_MAX + 32], old[PATHS_MAX + 32];
    struct stat st;
    if (paths_join(dst, sizeof dst, port, k_imported) >= (int)sizeof dst ||
        paths_join(old, sizeof old, port, k_aside) >= (int)sizeof old)
        return 0;
    if (lstat(old, &st) != 0 || lstat(dst, &st) == 0) return 0;
    if (rename(old, dst) != 0) return 0;
    SDL_Log("paths: cópia anterior restaurada de %s", old);
    return 1;
}

static int paths_setup(const char* source, const char* port, const char* migrate) {
    memset(g_paths, 0, sizeof g_paths);
    if (source) set_path(PATH_GAME, source);
    else paths_default_game(g_paths[PATH_GAME], PATHS_MAX);

    set_path(PATH_PORT, port);
    strip_trailing(g_paths[PATH_PORT]);
    // A run that died between the importer's two renames left the previous
    // copy aside and none in its place: it comes back before anything looks.
    paths_restore_aside(g_paths[PATH_PORT]);

    char buf[PATHS_MAX];
    if (!source) {
        // The imported copy wins over the default install folder, never over
        // a folder the user named.
        // The copy keeps the letter case of the user's install, and the game's
        // paths are looked up without regard to case, so this check is too.
        paths_join(buf, sizeof buf, g_paths[PATH_PORT], k_imported);
        if (has_entry_nocase(buf, "Quorb.exe")) set_path(PATH_GAME, buf);
    }

    paths_join(buf, sizeof buf, g_paths[PATH_PORT], "appdata");
    set_path(PATH_APPDATA, buf);
    if (!paths_exists(g_paths[PATH_APPDATA])) {
        // First run: bring the installed game's settings and scores along.
        paths_mkdirs(g_paths[PATH_APPDATA]);
        if (migrate && *migrate) {
            static const char* const k_files[] = {"config.cfg", "Highscore.dat"};
            for (const char* f : k_files) {
                char src[PATHS_MAX], dst[PATHS_MAX];
                paths_join(src, sizeof src, migrate, f);
                paths_join(dst, sizeof dst, g_paths[PATH_APPDATA], f);
                copy_file(src, dst);
            }
        }
    }
    paths_join(buf, sizeof buf, g_paths[PATH_PORT], "temp");
    set_path(PATH_TEMP, buf);
    strip_trailing(g_paths[PATH_GAME]);
    paths_mkdirs(g_paths[PATH_PORT]);
    paths_mkdirs(g_paths[PATH_TEMP]);

    SDL_Log("paths: game=%s", g_paths[PATH_GAME]);
    SDL_Log("paths: appdata=%s", g_paths[PATH_APPDATA]);
    SDL_Log("paths: temp=%s", g_paths[PATH_TEMP]);
    SDL_Log("paths: port=%s", g_paths[PATH_PORT]);
    return 0;
}

int paths_init(int argc, char** argv) {
    const char* source = nullptr;
    if (argc >= 2 && argv && argv[1]) source = argv[1];
    else if (const char* d = getenv("QUORB_DIR")) source = d;

    char port[PATHS_MAX];
    const char* over = getenv("QUORB_PORT_DIR");
    if (over && *over) {
        snprintf(port, sizeof port, "%s", over);
    } else {
        char* base = SDL_GetBasePath();
        if (!base) {
            SDL_Log("paths: SDL_GetBasePath falhou: %s", SDL_GetError());
            memset(g_paths, 0, sizeof g_paths);
            return -1;
        }
        snprintf(port, sizeof port, "%sportdata", base);
        SDL_free(base);
    }
    char migrate[PATHS_MAX];
    paths_default_appdata(migrate, sizeof migrate);
    return paths_setup(source, port, migrate[0] ? migrate : nullptr);
}

int paths_init_at(const char* game, const char* port, const char* migrate_from) {
    if (!port || !*port) return -1;
    return paths_setup(game, port, migrate_from);
}

void paths_use_imported() {
    char buf[PATHS_MAX];
    paths_join(buf, sizeof buf, g_paths[PATH_PORT], k_imported);
    set_path(PATH_GAME, buf);
    SDL_Log("paths: game=%s (importado)", g_paths[PATH_GAME]);
}

const char* paths_game() { return g_paths[PATH_GAME]; }
