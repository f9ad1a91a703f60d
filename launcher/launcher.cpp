// Launcher settings file and a minimal launcher: it starts the game at once
// with the saved settings. The menu screen and the importer replace
// launcher_run later; the settings file format stays.
#include "launcher/launcher.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <SDL2/SDL_log.h>

void launcher_defaults(launcher_cfg* c) {
    c->view = 1;
    c->render_h = 1080;
    c->smooth = 1;
    c->touch = 0;
    c->sound = 1;
    c->lang = 0;
    c->autoplay = 0;
}

static int clampi(long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : (int)v; }

void launcher_load(launcher_cfg* c, const char* path) {
    launcher_defaults(c);
    FILE* f = path ? fopen(path, "r") : nullptr;
    if (!f) return;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        char key[32];
        char val[64];
        if (sscanf(line, " %31[a-z_] = %63s", key, val) != 2) continue;
        // Numbers that do not fit an int are refused rather than wrapped.
        errno = 0;
        char* end = nullptr;
        long v = strtol(val, &end, 10);
        if (end == val || errno == ERANGE || v < INT_MIN || v > INT_MAX) continue;
        if (!strcmp(key, "view")) c->view = v ? 1 : 0;
        else if (!strcmp(key, "render_h")) c->render_h = clampi(v, 600, 2160);
        else if (!strcmp(key, "smooth")) c->smooth = v ? 1 : 0;
        else if (!strcmp(key, "touch")) c->touch = clampi(v, 0, 2);
        else if (!strcmp(key, "sound")) c->sound = v ? 1 : 0;
        else if (!strcmp(key, "lang")) c->lang = v ? 1 : 0;
        else if (!strcmp(key, "autoplay")) c->autoplay = 0;
    }
    fclose(f);
}

int launcher_save(const launcher_cfg* c, const char* path) {
    if (!path) return -1;
    // Written beside the final name and renamed over it, so a failed write
    // never leaves a half-written settings file.
    char tmp[1100];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    FILE* f = fopen(tmp, "w");
    if (!f) {
        SDL_Log("launcher: não gravou %s", path);
        return -1;
    }
    int ok = fprintf(f, "view = %d\nrender_h = %d\nsmooth = %d\ntouch = %d\nsound = %d\nlang = %d\nautoplay = %d\n",
                     c->view, c->render_h, c->smooth, c->touch, c->sound, c->lang, c->autoplay) > 0;
    ok = (fflush(f) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp, path) != 0) {
        unlink(tmp);
        SDL_Log("launcher: não gravou %s", path);
        return -1;
    }
    return 0;
}

int launcher_run(SDL_Window* win, launcher_cfg* cfg, const char* ini_path, int has_game, const char* game_dir,
                 const char* autotest) {
    (void)win;
    (void)has_game;
    (void)game_dir;
    if (!autotest) launcher_save(cfg, ini_path);
    return 1;
}
