// Launcher settings file "launcher.ini": a four-line comment header and seven
// key=value lines. Reading keeps the defaults for anything missing, malformed,
// out of range or too large for an int; writing goes to "launcher.ini.tmp",
// checked at every step, and is renamed over the file only when complete, so
// a failed save leaves the old file as it was.
// Left out: keeping comments or unknown lines a user added (the file is
// rewritten whole).
#include "launcher/launcher.h"
#include "machine/hostfile.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// One line: a key of a-z and '_' (1 to 31), '=' between optional spaces,
// then a signed decimal number that must fit an int; trailing text ignored.
static int parse_line(const char* line, char* key, long* value) {
    int n = -1;
    if (sscanf(line, " %31[a-z_] =%n", key, &n) != 1 || n < 0) return 0;
    const char* p = line + n;
    errno = 0;
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    *value = v;
    return 1;
}

void launcher_load(launcher_cfg* c, const char* path) {
    launcher_defaults(c);
    FILE* f = path ? hostfile_open(path, "r", nullptr) : nullptr;
    if (!f) return;
    char line[LAUNCHER_LINE];
    while (fgets(line, sizeof line, f)) {
        char key[32];
        long v;
        if (!parse_line(line, key, &v)) continue;
        if (!strcmp(key, "view")) {
            // The wide view is kept only through QUORB_VIEW; stored, it reads as stretched.
            if (v >= 0 && v <= 2) c->view = v ? 1 : 0;
        } else if (!strcmp(key, "render_h")) {
            c->render_h = clampi(v, 600, 2160);
        } else if (!strcmp(key, "smooth")) {
            c->smooth = v != 0;
        } else if (!strcmp(key, "touch")) {
            if (v >= 0 && v <= 2) c->touch = (int)v;
        } else if (!strcmp(key, "sound")) {
            c->sound = v != 0;
        } else if (!strcmp(key, "lang")) {
            c->lang = v == 1;
        } else if (!strcmp(key, "autoplay")) {
            c->autoplay = 0;  // the autopilot is turned on only from the environment
        }
    }
    fclose(f);
}

int launcher_save(const launcher_cfg* c, const char* path) {
    if (!path || !*path) return -1;
    std::string tmp = std::string(path) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) {
        SDL_Log("launcher: não salvou %s", path);
        return -1;
    }
    int ok = fputs("; Quorb: The Vantrel - opções do launcher\n"
                   "; view: 0 = original 4:3, 1 = esticar, 2 = widescreen | render_h: 600..2160\n"
                   "; smooth: 1 = suave, 0 = nítido | touch: 0 = automático, 1 = sempre, 2 = desligado | sound: 1/0\n"
                   "; lang: 0 = português, 1 = inglês | autoplay: 1 = piloto automático\n",
                   f) >= 0;
    ok = ok && fprintf(f, "view=%d\nrender_h=%d\nsmooth=%d\ntouch=%d\nsound=%d\nlang=%d\nautoplay=%d\n", c->view,
                       c->render_h, c->smooth, c->touch, c->sound, c->lang, c->autoplay) > 0;
    ok = (fflush(f) == 0) && ok;
    ok = (ferror(f) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), path) != 0) {
        unlink(tmp.c_str());
        SDL_Log("launcher: não salvou %s", path);
        return -1;
    }
    return 0;
}
