// Program start-up, the composition root above every layer, in its fixed order: SDL, folders, the log file, the window
// with its GL context, renderer and font, the guest machine and the
// registration of every translated procedure, input, the launcher and its
// choices, the frame pump, then the game run — or, with QUORB_NO_RUN, a test
// scene that shows the logo and the input actions.
// A start that cannot go on says why in a message box and ends with exit
// code 1: a port folder that cannot be created or written (nothing could be
// kept), a game folder without its data pack or executable, an executable the
// loader refuses, and a game that stops with a fatal error before it has shown
// its first frame. Started without a display (SDL falls back to its offscreen
// or dummy driver though nobody asked for one) it says so in one line on the
// terminal and ends with 1 before any folder is touched. The previous run's
// log is kept as "quorb_log.old.txt".
#include "app/startup.h"
#include "launcher/launcher.h"
#include "dx7/d3d.h"
#include "dx7/dinput.h"
#include "dx7/gdi.h"
#include "dx7/lock.h"
#include "dx7/dsound.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/loader.h"
#include "machine/registry.h"
#include "machine/rt.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/kpa.h"
#include "platform/pace.h"
#include "platform/paths.h"
#include "platform/translate.h"
#include "platform/vfs.h"
#include "vbrt/forms.h"
#include "vbrt/picture.h"
#include "vbrt/vbfile.h"
#include <SDL2/SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <stb_image.h>

SDL_Window* g_win;
void* g_ctx;
void (*g_fatal_box_hook)(const char* message);
const char* (*g_video_driver_hook)();

static const char k_pack[] = "C:\\QUORB\\Data\\Zevovuro.kpa";
static const char k_exe[] = "C:\\QUORB\\Quorb.exe";
static const char k_log[] = "quorb_log.txt", k_log_old[] = "quorb_log.old.txt";  // in the port folder

static FILE* g_logf;
static SDL_LogOutputFunction g_log_prev;
static void* g_log_prev_ud;

static void log_to_file(void* ud, int category, SDL_LogPriority priority, const char* message) {
    (void)ud;
    if (g_logf) {
        fprintf(g_logf, "%u %s\n", (unsigned)SDL_GetTicks(), message);
        fflush(g_logf);
    }
    if (g_log_prev) g_log_prev(g_log_prev_ud, category, priority, message);
}

static const char* video_driver() { return g_video_driver_hook ? g_video_driver_hook() : SDL_GetCurrentVideoDriver(); }

static int windowless(const char* drv) { return drv && (!strcasecmp(drv, "offscreen") || !strcasecmp(drv, "dummy")); }

int startup_headless() {
    if (getenv("CI")) return 1;
    const char* drv = video_driver();
    if (!drv) drv = getenv("SDL_VIDEODRIVER");
    return windowless(drv);
}

int startup_no_display() {
    // SDL reads an empty SDL_VIDEODRIVER as no choice at all.
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (getenv("CI") || (asked && *asked)) return 0;
    return windowless(video_driver());
}

void fatal_box(const char* message) {
    SDL_Log("%s", message);
    if (g_fatal_box_hook) {
        g_fatal_box_hook(message);
        return;
    }
    // An unattended run must never wait on a dialog nobody can click.
    if (startup_headless()) {
        fprintf(stderr, "%s\n", message);
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quorb Port", message, g_win);
}

char* env_dup(const char* name) {
    const char* v = getenv(name);
    return v ? strdup(v) : nullptr;
}

void env_overrides(launcher_cfg* cfg) {
    const char* v = getenv("QUORB_VIEW");
    if (v) cfg->view = !strcasecmp(v, "wide") ? 2 : !strcasecmp(v, "stretch") ? 1 : 0;
    const char* r = getenv("QUORB_RES");
    if (r) cfg->render_h = atoi(r);
}

// ---- test scene ----------------------------------------------------------------

static void load_kpa_image(gfx_tex* tex) {
    const char* vpath = "C:\\QUORB\\Data\\Logo.kpa";
    const char* entry = "Logo_mirabond.bmp";
    char host[VFS_HOST_MAX];
    if (vfs_resolve(vpath, host, sizeof host) != 1) {
        SDL_Log("asset: não achou %s", vpath);
        return;
    }
    kpa_pack* pk = kpa_open(host);
    if (!pk) return;
    SDL_Log("asset: %s tem %d entradas", host, kpa_count(pk));
    int idx = kpa_find(pk, entry);
    if (idx < 0) {
        kpa_close(pk);
        SDL_Log("asset: entrada %s não encontrada", entry);
        return;
    }
    size_t len = 0;
    uint8_t* bytes = kpa_extract(pk, idx, &len);
    kpa_close(pk);
    if (!bytes) {
        SDL_Log("asset: entrada %s não encontrada", entry);
        return;
    }
    int w = 0, h = 0;
    uint8_t* px = img_decode_rgba(bytes, len, IMG_BMP, &w, &h);
    SDL_free(bytes);
    if (!px) {
        SDL_Log("asset: BMP inválido (%s)", stbi_failure_reason());
        return;
    }
    gfx_tex_rgba(tex, px, w, h);
    img_free(px);
    SDL_Log("asset: %s carregado (%dx%d)", entry, w, h);
}

static void draw_test_scene(const gfx_tex* tex, int sidefill) {
    gfx_game_begin(0.05f, 0.06f, 0.08f);
    gfx_set_content_full(sidefill ? 0 : 1);
    int lw = gfx_logical_w();
    if (!sidefill && lw > 0) {
        for (int n = 0, x = 0; x < lw; n++, x += 40)
            gfx_game_rect((float)x, 0, 40, 600, gfx_rgba{0.08f + 0.02f * (float)(n % 2), 0.10f, 0.16f, 1.0f});
    }
    float cx = (float)gfx_content_x();
    if (tex->id) gfx_game_tex(tex, cx + 100, 40, 600, 450, 1.0f);
    for (int i = 0; i < 12; i++) {
        gfx_rgba c = input_action(i) ? gfx_rgba{0.30f, 0.85f, 0.40f, 1.0f} : gfx_rgba{0.20f, 0.22f, 0.26f, 1.0f};
        gfx_game_rect(cx + 40 + 60 * (float)i, 510, 48, 48, c);
    }
    char line[128];
    snprintf(line, sizeof line, "lógico %dx%d  ·  interno %dx%d", lw, 600, gfx_render_w(), gfx_render_h());
    font_draw(line, 12, 8, 20, gfx_rgba{0.90f, 0.92f, 0.95f, 1.0f});
    gfx_game_end();
}

static int run_test_scene(const gfx_cfg* rcfg) {
    gfx_tex tex = {0, 0, 0};
    load_kpa_image(&tex);
    char* autotest = env_dup("QUORB_AUTOTEST");
    int sidefill = getenv("QUORB_SIDEFILL") != nullptr;
    int lastw = 0, lasth = 0, frames = 0, paused = 0, quit = 0;
    SDL_GL_GetDrawableSize(g_win, &lastw, &lasth);
    pace_state pace = {0};
    while (!quit) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(g_win, &w, &h);
        if ((w != lastw || h != lasth) && w > 0 && h > 0) {
            lastw = w;
            lasth = h;
            gfx_configure(rcfg, w, h);
        }
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            input_handle_event(&ev, w, h);
            if (ev.type == SDL_QUIT) quit = 1;
            else if (ev.type == SDL_APP_WILLENTERBACKGROUND) paused = 1;
            else if (ev.type == SDL_APP_DIDENTERFOREGROUND) paused = 0;
        }
        if (paused) {
            SDL_Delay(50);
            continue;
        }
        input_update();
        draw_test_scene(&tex, sidefill);
        gfx_present_begin(w, h);
        input_draw_overlay(w, h);
        if (autotest && ++frames == 60) {
            int r = gfx_save_window_bmp(w, h, autotest);
            SDL_Log("autoteste: %s (%dx%d) -> %s", autotest, w, h, r == 0 ? "ok" : SDL_GetError());
            quit = 1;
        }
        gfx_flush();
        SDL_GL_SwapWindow(g_win);
        pace_frame_end(&pace);
    }
    free(autotest);
    gfx_tex_free(&tex);
    font_shutdown();
    input_shutdown();
    gfx_shutdown();
    gmem_shutdown();
    SDL_GL_DeleteContext(g_ctx);
    SDL_DestroyWindow(g_win);
    SDL_Quit();
    return 0;
}

// ---- start-up ----------------------------------------------------------------------

static int make_window(int w, int h, int es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es ? 2 : 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
    g_win = SDL_CreateWindow("Quorb Port", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g_win) return -1;
    g_ctx = SDL_GL_CreateContext(g_win);
    if (!g_ctx) return -1;
    return 0;
}

static int is_dir(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Rotates the log and opens the new one in the port folder. Settings, saves,
// the imported copy and the log all live there, so a folder that cannot be
// created or written stops the start with a message naming it; 0, or -1 after
// the message.
static int open_log(const char* port) {
    char logpath[PATHS_MAX + 32], oldpath[PATHS_MAX + 32], msg[PATHS_MAX + 256];
    if (!is_dir(port)) {
        // paths_init tried to create it; once more for the reason. Something
        // other than a folder in its place is "not a directory".
        int err = mkdir(port, 0777) == 0 ? 0 : errno == EEXIST ? ENOTDIR : errno;
        if (err || !is_dir(port)) {
            snprintf(msg, sizeof msg, "A pasta de dados do port %s não pôde ser criada (%s).", port,
                     strerror(err ? err : ENOTDIR));
            fatal_box(msg);
            return -1;
        }
    }
    paths_join(logpath, sizeof logpath, port, k_log);
    paths_join(oldpath, sizeof oldpath, port, k_log_old);
    // The previous run's log (the crash report the user may be asked for)
    // survives this start; a missing one is no error.
    rename(logpath, oldpath);
    g_logf = fopen(logpath, "w");
    if (!g_logf) {
        snprintf(msg, sizeof msg, "A pasta de dados do port %s não aceita gravação (%s).", port, strerror(errno));
        fatal_box(msg);
        return -1;
    }
    return 0;
}

// What of the game the game folder holds. The folder itself is looked at
// first, so a folder that does not exist is not listed once per file.
struct game_files { int folder, exe, pack; };

static game_files find_game_files() {
    game_files g = {0, 0, 0};
    char host[VFS_HOST_MAX];
    g.folder = is_dir(g_paths[PATH_GAME]);
    if (g.folder) {
        g.exe = vfs_resolve(k_exe, host, sizeof host) == 1;
        g.pack = vfs_resolve(k_pack, host, sizeof host) == 1;
    }
    return g;
}

// One line, in the log and on the terminal (SDL's own output), naming the
// folder that was tried and what it lacks.
static void log_missing_game_files(const game_files& g) {
    const char* dir = g_paths[PATH_GAME];
    if (!g.folder) SDL_Log("paths: a pasta do jogo %s não existe", dir);
    else if (!g.exe && !g.pack) SDL_Log("paths: faltam Quorb.exe e Data\\Zevovuro.kpa na pasta do jogo %s", dir);
    else if (!g.exe) SDL_Log("paths: falta Quorb.exe na pasta do jogo %s", dir);
    else if (!g.pack) SDL_Log("paths: falta Data\\Zevovuro.kpa na pasta do jogo %s", dir);
}

// The game run. Whatever keeps the game from starting (no executable beside
// the pack, a file the loader refuses, a fatal error before the first frame)
// is shown and ends with 1; once the game has shown a frame, its own end and
// a fatal stop during play both end with 0, the stop's message in the log.
static int start_game() {
    char host[VFS_HOST_MAX], msg[2 * VFS_HOST_MAX + 256];
    if (vfs_resolve(k_exe, host, sizeof host) != 1) {
        snprintf(msg, sizeof msg, "A pasta do jogo %s tem o Data\\Zevovuro.kpa, mas não tem o Quorb.exe.",
                 g_paths[PATH_GAME]);
        fatal_box(msg);
        return 1;
    }
    int r = run_game(host);
    if (r < 0) {
        snprintf(msg, sizeof msg, "Não foi possível carregar %s: o arquivo %s.", host, loader_error());
        fatal_box(msg);
        return 1;
    }
    if (r == 2 && host_frame_count() == 0) {
        char logpath[PATHS_MAX + 32];
        paths_join(logpath, sizeof logpath, g_paths[PATH_PORT], k_log);
        snprintf(msg, sizeof msg,
                 "O jogo %s parou com um erro antes de mostrar a primeira tela. Os detalhes estão em %s.", host,
                 logpath);
        fatal_box(msg);
        return 1;
    }
    return 0;
}

int startup_main(int argc, char** argv) {
    SDL_Log("inicio");
    SDL_SetHint("SDL_ANDROID_TRAP_BACK_BUTTON", "1");
    SDL_SetHint("SDL_IOS_ORIENTATIONS", "LandscapeLeft LandscapeRight");
    SDL_SetHint("SDL_TOUCH_MOUSE_EVENTS", "0");
    SDL_SetHint("SDL_MOUSE_TOUCH_EVENTS", "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        SDL_Log("SDL_Init: %s", SDL_GetError());
        return 1;
    }
    SDL_Log("SDL_Init ok");
    // Without a display SDL falls back to a driver with no window to see:
    // the launcher would wait, invisible, until killed. Runs without a
    // window ask for that driver themselves.
    if (startup_no_display()) {
        fprintf(stderr,
                "No display to open the game window on (SDL found none and chose its \"%s\" video driver): run it "
                "from a desktop session, or set SDL_VIDEODRIVER=offscreen to run without a window.\n",
                video_driver());
        SDL_Quit();
        return 1;
    }
    if (paths_init(argc, argv) != 0) {
        SDL_Quit();
        return 1;
    }
    if (open_log(g_paths[PATH_PORT]) != 0) {
        SDL_Quit();
        return 1;
    }
    SDL_LogGetOutputFunction(&g_log_prev, &g_log_prev_ud);
    SDL_LogSetOutputFunction(log_to_file, nullptr);
    SDL_Log("paths: game=%s port=%s", g_paths[PATH_GAME], g_paths[PATH_PORT]);
    vfs_init(g_paths[PATH_GAME], g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);

    int ww = 1280, wh = 960;
    if (const char* wv = getenv("QUORB_WINDOW")) {
        int a = 0, b = 0;
        int n = sscanf(wv, "%dx%d", &a, &b);
        if (n >= 1) ww = a;
        if (n >= 2) wh = b;
    }
    int es = 1;
    if (make_window(ww, wh, 1) != 0) {
        SDL_Log("GLES indisponível (%s); usando OpenGL 2.1", SDL_GetError());
        if (g_win) SDL_DestroyWindow(g_win);
        g_win = nullptr;
        es = 0;
        if (make_window(ww, wh, 0) != 0) {
            SDL_Log("Falha ao criar contexto GL: %s", SDL_GetError());
            es = -1;
        }
    }
    if (es >= 0) SDL_GL_SetSwapInterval(1);
    if (es < 0 || gfx_init(g_win, es) != 0) {
        fatal_box("Falha ao iniciar o vídeo (OpenGL ES 2).");
        SDL_Quit();
        return 1;
    }
    SDL_Log("gl ok");
    if (font_init() != 0) SDL_Log("aviso: sem fonte, textos não serão exibidos");
    SDL_Log("fonte ok");

    dispatch_init();
    if (gmem_init() != 0 || gmem_commit(GM_IMAGE_BASE, GM_IMAGE_SIZE) != 0 ||
        gmem_commit(GM_STACK_BASE, GM_STACK_END - GM_STACK_BASE) != 0) {
        fatal_box("Falha ao reservar a memória do guest (4 GiB virtuais).");
        SDL_Quit();
        return 1;
    }
    gm_wr32(GM_IMAGE_BASE, 0x00905A4D);
    SDL_Log("guest: memória ok (base host %p, teste 0x%08x)", (void*)g_mem, gm_rd32(GM_IMAGE_BASE));
    SDL_Log("guest: %d funções traduzidas registradas no dispatch", guest_register_all());
    // The DirectX families built outside the root object hook themselves in.
    ds_install();
    di_install();
    lock_install();
    d3d_install();
    // The game's open files are closed (or, after a fatal stop, dropped) when its run ends.
    vbfile_install();
    // What a run that did not end well left in the appdata folder: killed files back, unfinished writes away.
    vbfile_sweep();
    // Picture boxes draw through GDI device contexts over their host images.
    g_pic_image_dc = [](uint32_t* px, int w, int h) { return gdi_image_dc(px, w, h); };
    g_pic_release_dc = gdi_release_dc;

    char cfgp[PATHS_MAX + 32], ctlp[PATHS_MAX + 32], dbp[PATHS_MAX + 32], inip[PATHS_MAX + 32];
    paths_join(cfgp, sizeof cfgp, g_paths[PATH_APPDATA], "config.cfg");
    paths_join(ctlp, sizeof ctlp, g_paths[PATH_PORT], "controls.ini");
    paths_join(dbp, sizeof dbp, g_paths[PATH_PORT], "gamecontrollerdb.txt");
    paths_join(inip, sizeof inip, g_paths[PATH_PORT], "launcher.ini");
    input_init(cfgp, ctlp, dbp);
    SDL_Log("input ok");

    game_files found = find_game_files();
    if (!found.exe || !found.pack) log_missing_game_files(found);
    int has_pack = found.pack;
    launcher_cfg cfg;
    launcher_load(&cfg, inip);
    env_overrides(&cfg);
    char* autotest = env_dup("QUORB_AUTOTEST_LAUNCHER");
    if (!getenv("QUORB_SKIP_LAUNCHER")) {
        int r = launcher_run(g_win, &cfg, inip, autotest != nullptr || has_pack, g_paths[PATH_GAME], autotest);
        if (r == 0) {
            free(autotest);
            SDL_Quit();
            return 0;
        }
        has_pack = find_game_files().pack;
    }
    free(autotest);
    if (!has_pack) {
        fatal_box("Arquivos do Quorb não encontrados.");
        SDL_Quit();
        return 1;
    }

    input_set_touch_mode(cfg.touch);
    if (cfg.autoplay) {
        setenv("QUORB_AUTOPLAY", "1", 1);
        if (!getenv("QUORB_AUTOTYPE")) setenv("QUORB_AUTOTYPE", "Piloto|", 1);
    }
    g_port_lang = cfg.lang;
    rt_set_sound(cfg.sound);

    gfx_cfg rcfg = {cfg.view, cfg.render_h, cfg.smooth};
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(g_win, &dw, &dh);
    if (gfx_configure(&rcfg, dw, dh) != 0) {
        fatal_box("Resolução interna não suportada pela GPU.");
        SDL_Quit();
        return 1;
    }
    host_init(g_win, &rcfg);

    if (getenv("QUORB_NO_RUN")) return run_test_scene(&rcfg);
    int rc = start_game();
    SDL_Quit();
    return rc;
}
