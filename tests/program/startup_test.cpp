// The program itself, started headless the way a user starts it: with a game
// folder that holds the data pack but no executable it shows the test scene
// and writes its screenshot; without the pack it stops with the message.
// Also: the environment's window size, view and render height, the logo from
// its pack, QUORB_NO_RUN, the launcher's self-test and headless messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <SDL2/SDL.h>
#include "kit/kit.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/launcher_kit.h"
#include "launcher/launcher.h"
#include "app/startup.h"

namespace {

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs ./quorb (the tests run in the build folder) with extra environment
// values; returns the exit status.
int run_program(const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("CI");
        for (auto& e : env) putenv(strdup(e.c_str()));
        if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        freopen("/dev/null", "w", stdout);
        execl("./quorb", "quorb", (char*)nullptr);
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

void touch(const std::string& p) { std::ofstream(p) << "x"; }

// A w x h 24-bit BMP of one colour.
std::string solid_bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    return kit_bmp24(w, h, (uint32_t)r << 16 | (uint32_t)g << 8 | b);
}

// A headless program run over a fresh game folder (data pack present) with
// the launcher skipped; the test scene's self-test screenshot is taken.
struct SceneRun {
    std::string root, game, port, shot, log;
    int rc = -1;
    SceneRun() {
        root = kit_tempdir();
        game = root + "/game", port = root + "/port", shot = root + "/shot.bmp";
        EXPECT_EQ(system(("mkdir -p '" + game + "/Data' '" + port + "'").c_str()), 0);
        touch(game + "/Data/Zevovuro.kpa");
    }
    void run(std::vector<std::string> env) {
        env.insert(env.end(), {"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1",
                               "QUORB_AUTOTEST=" + shot, "CI=1"});
        rc = run_program(env);
        log = slurp(port + "/quorb_log.txt");
    }
    // The screenshot's size and its colour at window pixel (x, y), top row 0.
    bool shot_pixel(int x, int y, int* w, int* h, uint8_t rgb[3]) {
        SDL_Surface* s = SDL_LoadBMP(shot.c_str());
        if (!s) return false;
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!c) return false;
        *w = c->w, *h = c->h;
        bool in = x >= 0 && y >= 0 && x < c->w && y < c->h;
        if (in) memcpy(rgb, (const uint8_t*)c->pixels + (size_t)y * c->pitch + (size_t)x * 4, 3);
        SDL_FreeSurface(c);
        return in;
    }
};

}  // namespace

TEST(Program, TestSceneWithoutExecutable) {
    std::string root = kit_tempdir();
    std::string game = root + "/game", port = root + "/port", shot = root + "/shot.bmp";
    ASSERT_EQ(system(("mkdir -p '" + game + "/Data' '" + port + "'").c_str()), 0);
    touch(game + "/Data/Zevovuro.kpa");
    int rc = run_program({"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1",
                          "QUORB_AUTOTEST=" + shot, "QUORB_WINDOW=640x480", "CI=1"});
    std::string log = slurp(port + "/quorb_log.txt");
    ASSERT_EQ(rc, 0) << log;
    std::string bmp = slurp(shot);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The start-up lines come in their order.
    const char* order[] = {"paths: game=", "gl ok", "fonte ok", "guest: memória ok", "funções traduzidas registradas",
                           "input ok", "Quorb.exe não encontrado", "asset: não achou", "autoteste: "};
    size_t at = 0;
    for (const char* line : order) {
        size_t p = log.find(line, at);
        ASSERT_NE(p, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = p;
    }
    // Every line carries its tick count.
    std::istringstream in(log);
    std::string l;
    while (std::getline(in, l)) {
        unsigned t = 0;
        char c = 0;
        EXPECT_EQ(sscanf(l.c_str(), "%u%c", &t, &c), 2) << l;
    }
}

TEST(Program, MissingPackStopsWithMessage) {
    std::string root = kit_tempdir();
    std::string game = root + "/game", port = root + "/port";
    ASSERT_EQ(system(("mkdir -p '" + game + "' '" + port + "'").c_str()), 0);
    int rc = run_program({"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1", "CI=1"});
    EXPECT_EQ(rc, 1);
    EXPECT_NE(slurp(port + "/quorb_log.txt").find("Arquivos do Quorb não encontrados."), std::string::npos);
}

TEST(Program, EnvironmentOverridesTheLauncherView) {
    struct { const char* view; const char* res; int want_view, want_h; } rows[] = {
        {"WIDE", nullptr, 2, 1080}, {"wide", "5000", 2, 5000}, {"Stretch", nullptr, 1, 1080},
        {"4:3", "720", 0, 720}, {"", nullptr, 0, 1080}, {nullptr, "600", -7, 600}, {nullptr, nullptr, -7, 1080},
    };
    for (auto& r : rows) {
        launcher_cfg c;
        launcher_defaults(&c);
        c.view = -7;
        if (r.view) setenv("QUORB_VIEW", r.view, 1); else unsetenv("QUORB_VIEW");
        if (r.res) setenv("QUORB_RES", r.res, 1); else unsetenv("QUORB_RES");
        env_overrides(&c);
        EXPECT_EQ(c.view, r.want_view) << (r.view ? r.view : "(unset)");
        EXPECT_EQ(c.render_h, r.want_h) << (r.res ? r.res : "(unset)");
    }
    unsetenv("QUORB_VIEW");
    unsetenv("QUORB_RES");
}

TEST(Program, WindowSizeFromTheEnvironment) {
    struct { const char* value; int w, h; } rows[] = {{"1024x", 1024, 960}, {"800x600", 800, 600}, {"big", 1280, 960}};
    for (auto& r : rows) {
        SceneRun s;
        s.run({std::string("QUORB_WINDOW=") + r.value});
        ASSERT_EQ(s.rc, 0) << s.log;
        int w = 0, h = 0;
        uint8_t px[3];
        ASSERT_TRUE(s.shot_pixel(0, 0, &w, &h, px)) << r.value;
        EXPECT_EQ(w, r.w) << r.value;
        EXPECT_EQ(h, r.h) << r.value;
        EXPECT_NE(s.log.find("autoteste: " + s.shot + " (" + std::to_string(r.w) + "x" + std::to_string(r.h) + ") -> ok"),
                  std::string::npos) << s.log;
    }
}

// The logo comes from Logo.kpa when the pack holds it; a pack without the
// entry, or no pack, leaves the scene otherwise complete.
TEST(Program, TestSceneShowsTheLogoFromItsPack) {
    struct { const char* entry; const char* line; bool red; } rows[] = {
        {"LOGO_MIRABOND.BMP", "asset: Logo_mirabond.bmp carregado (8x6)", true},
        {"other.bmp", "asset: entrada Logo_mirabond.bmp não encontrada", false},
        {nullptr, "asset: não achou C:\\QUORB\\Data\\Logo.kpa", false},
    };
    for (auto& r : rows) {
        SceneRun s;
        if (r.entry) kit_write_file(s.game + "/Data", "logo.KPA", kit_kpa_bytes({{r.entry, solid_bmp(8, 6, 255, 0, 0)}}));
        s.run({"QUORB_WINDOW=640x480", "QUORB_VIEW=4:3"});
        ASSERT_EQ(s.rc, 0) << s.log;
        EXPECT_NE(s.log.find(r.line), std::string::npos) << s.log;
        if (r.entry) {
            EXPECT_NE(s.log.find("tem 1 entradas"), std::string::npos) << s.log;
        }
        // The logo covers x 100..700, y 40..490 of the 800x600 canvas.
        int w = 0, h = 0;
        uint8_t px[3] = {0, 0, 0};
        ASSERT_TRUE(s.shot_pixel(320, 212, &w, &h, px));
        if (r.red) {
            EXPECT_GT(px[0], 240);
            EXPECT_LT(px[1], 16);
        } else {
            EXPECT_LT(px[0], 80) << "no logo, only the stripes";
        }
    }
}

// The logo is decoded only as a bitmap: an HDR image or a PGM named like one
// (which other decoders hang on or read past) is an invalid bitmap.
TEST(Program, TestSceneLogoMustBeABitmap) {
    for (const kit_bad_image& b : kit_bad_images()) {
        if (b.what != std::string("HDR image") && b.what != std::string("16-bit PGM")) continue;
        SceneRun s;
        kit_write_file(s.game + "/Data", "Logo.kpa", kit_kpa_bytes({{"Logo_mirabond.bmp", b.bytes}}));
        s.run({"QUORB_WINDOW=320x240"});
        ASSERT_EQ(s.rc, 0) << b.what << "\n" << s.log;
        EXPECT_NE(s.log.find("asset: BMP inválido ("), std::string::npos) << b.what << "\n" << s.log;
    }
}

// A run that died between the importer's two renames left the imported copy
// set aside as "Quorb.antigo": the next start restores and uses it.
TEST(Program, StartUpRestoresTheImportedCopySetAside) {
    std::string root = kit_tempdir();
    std::string port = root + "/port", shot = root + "/shot.bmp";
    ASSERT_EQ(system(("mkdir -p '" + port + "/Quorb.antigo/Data' '" + root + "/wine'").c_str()), 0);
    touch(port + "/Quorb.antigo/Quorb.exe");
    touch(port + "/Quorb.antigo/Data/Zevovuro.kpa");
    int rc = run_program({"QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1", "QUORB_NO_RUN=1", "QUORB_AUTOTEST=" + shot,
                          "QUORB_WINDOW=320x240", "WINEPREFIX=" + root + "/wine", "CI=1"});
    std::string log = slurp(port + "/quorb_log.txt");
    EXPECT_EQ(rc, 0) << log;
    EXPECT_NE(log.find("paths: game=" + port + "/Quorb"), std::string::npos) << log;
    EXPECT_EQ(log.find("Arquivos do Quorb não encontrados."), std::string::npos) << log;
}

// With QUORB_NO_RUN the game present on disk is not started: the test scene
// runs without the line about the missing executable.
TEST(Program, NoRunShowsTheTestSceneEvenWithTheGame) {
    SceneRun s;
    touch(s.game + "/quorb.EXE");
    // The environment's view and height reach the renderer over the launcher
    // settings; the renderer is what limits the height.
    s.run({"QUORB_NO_RUN=1", "QUORB_WINDOW=640x480", "QUORB_VIEW=WIDE", "QUORB_RES=5000"});
    ASSERT_EQ(s.rc, 0) << s.log;
    EXPECT_NE(s.log.find("gfx: modo 2, lógico 800x600, interno 2880x2160"), std::string::npos) << s.log;
    EXPECT_EQ(s.log.find("não encontrado na pasta do jogo"), std::string::npos) << s.log;
    EXPECT_NE(s.log.find("autoteste: "), std::string::npos) << s.log;
    EXPECT_EQ(slurp(s.shot).substr(0, 2), "BM");
}

// The launcher's self-test is told the game is there, but the pack check
// after the launcher still stops a folder without the data pack.
TEST(Program, LauncherSelfTestStillNeedsThePack) {
    std::string root = kit_tempdir();
    std::string game = root + "/game", port = root + "/port", shot = root + "/launcher.bmp";
    ASSERT_EQ(system(("mkdir -p '" + game + "' '" + port + "'").c_str()), 0);
    int rc = run_program({"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_AUTOTEST_LAUNCHER=" + shot,
                          "QUORB_WINDOW=640x480", "HOME=" + root, "CI=1"});
    std::string log = slurp(port + "/quorb_log.txt");
    EXPECT_EQ(rc, 1) << log;
    size_t ran = log.find("autoteste launcher: " + shot + " -> ok");
    ASSERT_NE(ran, std::string::npos) << log;
    EXPECT_NE(log.find("Arquivos do Quorb não encontrados.", ran), std::string::npos) << log;
    EXPECT_EQ(slurp(shot).substr(0, 2), "BM");
}

// An unattended run never waits on a dialog: with CI set or under the
// offscreen or dummy video driver the message only reaches the log.
TEST(Program, FailureMessagesNeverBlockAHeadlessRun) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "the driver in use decides";
    struct { const char* ci; const char* driver; int headless; } rows[] = {
        {"1", nullptr, 1}, {"1", "x11", 1}, {nullptr, "offscreen", 1}, {nullptr, "DUMMY", 1},
        {nullptr, "x11", 0}, {nullptr, "wayland", 0},
    };
    const char* keep_ci = getenv("CI");
    std::string saved_ci = keep_ci ? keep_ci : "";
    const char* keep_drv = getenv("SDL_VIDEODRIVER");
    std::string saved_drv = keep_drv ? keep_drv : "";
    for (auto& r : rows) {
        if (r.ci) setenv("CI", r.ci, 1); else unsetenv("CI");
        if (r.driver) setenv("SDL_VIDEODRIVER", r.driver, 1); else unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(startup_headless(), r.headless) << (r.ci ? "CI " : "") << (r.driver ? r.driver : "");
    }
    setenv("CI", "1", 1);
    kit_log_begin();
    fatal_box("Resolução interna não suportada pela GPU.");
    EXPECT_EQ(kit_log_count("Resolução interna não suportada pela GPU."), 1);
    if (keep_ci) setenv("CI", saved_ci.c_str(), 1); else unsetenv("CI");
    if (keep_drv) setenv("SDL_VIDEODRIVER", saved_drv.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
}
