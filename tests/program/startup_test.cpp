// The program itself, started headless the way a user starts it: with
// QUORB_NO_RUN it shows the test scene and writes its screenshot; without the
// pack it stops with the message. A game that cannot start (no executable
// beside the pack, a file the loader refuses, a fatal error before the first
// frame) and a port folder that cannot be made are shown in a message box
// and end with 1; the folder tried and what it lacks is one log line; the
// previous log is kept. Also: the environment's window size, view and render
// height, the logo from its pack, the launcher's self-test and headless
// messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <SDL2/SDL.h>
#include "kit/kit.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/launcher_kit.h"
#include "kit/pe_builder.h"
#include "launcher/launcher.h"
#include "app/startup.h"

namespace {

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int wait_status(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// In the child about to start the program: the extra environment values, no
// display needed, no sound device, stdout away and stderr into err ("" keeps it).
void child_setup(const std::vector<std::string>& env, const std::string& err) {
    unsetenv("CI");
    for (auto& e : env) putenv(strdup(e.c_str()));
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    freopen("/dev/null", "w", stdout);
    if (!err.empty()) freopen(err.c_str(), "w", stderr);
}

// Runs ./quorb (the tests run in the build folder) with extra environment
// values; returns the exit status. What it writes to stderr goes to the file
// err when one is named.
int run_program(const std::vector<std::string>& env, const std::string& err = "") {
    pid_t pid = fork();
    if (pid == 0) {
        child_setup(env, err);
        execl("./quorb", "quorb", (char*)nullptr);
        _exit(127);
    }
    return wait_status(pid);
}

// The start-up of the program in a child of this test process, with the
// message-box hook writing every box's text to a file instead of showing it.
std::string g_box_file;
void box_to_file(const char* message) {
    FILE* f = fopen(g_box_file.c_str(), "a");
    if (!f) return;
    fprintf(f, "%s\n", message);
    fclose(f);
}

struct StartRun {
    int rc = -1;
    std::string boxes, log;
};

// The video driver the start-up is told SDL chose, when not empty.
std::string g_fake_driver;

// after: applied over the child's set-up, "NAME=value" sets, a bare "NAME" unsets.
StartRun run_startup(const std::vector<std::string>& env, const std::string& port,
                     const std::vector<std::string>& after = {}, const std::string& err = "/dev/null") {
    std::string boxes = kit_tempdir() + "/boxes.txt";
    pid_t pid = fork();
    if (pid == 0) {
        child_setup(env, err);
        for (const std::string& a : after) {
            size_t eq = a.find('=');
            if (eq == std::string::npos) unsetenv(a.c_str());
            else setenv(a.substr(0, eq).c_str(), a.c_str() + eq + 1, 1);
        }
        g_box_file = boxes;
        g_fatal_box_hook = box_to_file;
        if (!g_fake_driver.empty()) g_video_driver_hook = [] { return g_fake_driver.c_str(); };
        char name[] = "quorb";
        char* argv[] = {name, nullptr};
        int rc = startup_main(1, argv);
        fflush(nullptr);  // what it printed, as a return from main would
        _exit(rc);
    }
    StartRun r;
    r.rc = wait_status(pid);
    r.boxes = slurp(boxes);
    r.log = slurp(port + "/quorb_log.txt");
    return r;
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
                               "QUORB_NO_RUN=1", "QUORB_AUTOTEST=" + shot, "CI=1"});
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

TEST(Program, TestSceneOnRequest) {
    std::string root = kit_tempdir();
    std::string game = root + "/game", port = root + "/port", shot = root + "/shot.bmp";
    ASSERT_EQ(system(("mkdir -p '" + game + "/Data' '" + port + "'").c_str()), 0);
    touch(game + "/Data/Zevovuro.kpa");
    int rc = run_program({"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1", "QUORB_NO_RUN=1",
                          "QUORB_AUTOTEST=" + shot, "QUORB_WINDOW=640x480", "CI=1"});
    std::string log = slurp(port + "/quorb_log.txt");
    ASSERT_EQ(rc, 0) << log;
    std::string bmp = slurp(shot);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The start-up lines come in their order.
    const char* order[] = {"paths: game=", "gl ok", "fonte ok", "guest: memória ok", "funções traduzidas registradas",
                           "input ok", "paths: falta Quorb.exe na pasta do jogo ", "asset: não achou", "autoteste: "};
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

// Started by hand without a display, SDL falls back to a driver without a
// window: the program says so in one line and ends with 1 before it touches
// any folder. A run that asks for that driver itself (the tests, CI) keeps
// its headless road: here to the missing-pack box, or with the real dummy
// driver (which has no GL) to the video box.
TEST(Program, WithoutADisplayTheProgramSaysSoAndEndsWith1) {
    const char* no_pack = "Arquivos do Quorb não encontrados.\n";
    struct Case { const char* driver; const char* asked; bool ci; const char* box; };  // box null: refused
    const Case cases[] = {
        {"offscreen", nullptr, false, nullptr}, {"dummy", nullptr, false, nullptr}, {"offscreen", "", false, nullptr},
        {"offscreen", "offscreen", false, no_pack}, {"dummy", "dummy", false, "Falha ao iniciar o vídeo (OpenGL ES 2).\n"},
        {"offscreen", nullptr, true, no_pack}, {"x11", nullptr, false, no_pack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + (c.asked ? std::string(" asked '") + c.asked + "'" : " not asked") +
                     (c.ci ? " CI" : ""));
        std::string root = kit_tempdir();
        std::string game = root + "/jogo", port = root + "/port", err = root + "/stderr.txt";
        std::vector<std::string> env = {"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1",
                                        "QUORB_WINDOW=320x240"};
        // Without SDL_VIDEODRIVER, SDL picks what the machine has.
        std::vector<std::string> after = {c.ci ? "CI=1" : "CI",
                                          c.asked ? std::string("SDL_VIDEODRIVER=") + c.asked : "SDL_VIDEODRIVER"};
        g_fake_driver = c.driver;
        StartRun r = run_startup(env, port, after, err);
        g_fake_driver.clear();
        std::string out = slurp(err);
        std::string line = std::string("No display to open the game window on (SDL found none and chose its \"") +
                           c.driver + "\" video driver): run it from a desktop session, or set "
                           "SDL_VIDEODRIVER=offscreen to run without a window.\n";
        EXPECT_EQ(r.rc, 1);
        if (!c.box) {
            EXPECT_NE(out.find(line), std::string::npos) << out;
            EXPECT_EQ(out.find("No display", out.find(line) + 1), std::string::npos) << "said twice\n" << out;
            EXPECT_EQ(r.boxes, "");
            EXPECT_FALSE(kit_exists(port)) << "no folder is made";
        } else {
            EXPECT_EQ(out.find("No display"), std::string::npos) << out;
            EXPECT_EQ(r.boxes, c.box) << r.log;
        }
    }
}

namespace {

// 2 KiB that are no program at all, and a Windows program that is not the
// packed game: headers and one section, no "UPX!" anywhere.
std::string not_a_program() {
    std::string b(2048, '\0');
    for (size_t i = 0; i < b.size(); i++) b[i] = (char)(i * 131 + 7);
    b[0] = 'Q';
    return b;
}

std::string other_windows_program() {
    std::vector<uint8_t> b(2048, 0);
    b[0] = 'M', b[1] = 'Z';
    pe_put32(b, 0x3C, 0x80);
    memcpy(&b[0x80], "PE\0\0", 4);
    pe_put16(b, 0x84, 0x14C);     // i386
    pe_put16(b, 0x86, 1);         // one section
    pe_put16(b, 0x94, 0xE0);      // optional header size
    pe_put32(b, 0x98 + 0x10, 0x1000);
    memcpy(&b[0x98 + 0xE0], ".text", 5);
    return std::string(b.begin(), b.end());
}

std::string bytes_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A packed executable the loader takes, entering at an address where no
// translated procedure lives: the run stops with a fatal error before the
// game has drawn anything.
pe_spec entry_without_code() {
    pe_spec s;
    s.image = pe_sample_image(4096, 3);
    s.entry = 0x401000;
    pe_import(s, "MSVBVM60.DLL", "__vbaEnd", 0x00);
    return s;
}

}  // namespace

// Whatever keeps the game from starting is shown in one box that names the
// file and says why, and the program ends with 1; the log keeps the loader's
// or the run's own lines.
TEST(Program, GameThatCannotStartSaysWhyAndEndsWith1) {
    struct Case {
        const char* what;
        std::function<void(const std::string& game)> make;
        const char* reason;    // after "Não foi possível carregar <exe>: o arquivo ", or the whole box text
        const char* log_line;
        bool packed;           // the fixture needs the pack builder
    };
    const Case cases[] = {
        {"random bytes", [](const std::string& g) { kit_write_file(g, "Quorb.exe", not_a_program()); },
         "não é um programa do Windows.", "loader: não é um exe", false},
        {"another Windows program", [](const std::string& g) { kit_write_file(g, "QUORB.EXE", other_windows_program()); },
         "não é o executável compactado que o port conhece (outra versão do Quorb?).",
         "loader: formato UPX inesperado", false},
        {"a folder named like it", [](const std::string& g) { ASSERT_EQ(mkdir((g + "/Quorb.exe").c_str(), 0755), 0); },
         "não é um arquivo comum (é uma pasta ou um dispositivo).", "loader: falhou ao carregar", false},
        {"a damaged packed stream",
         [](const std::string& g) {
             pe_layout lay;
             std::vector<uint8_t> f = pe_build(entry_without_code(), &lay);
             ASSERT_FALSE(f.empty()) << pe_error();
             pe_put32(f, lay.pack_header + 16, lay.u_len + 1);  // one byte more than the stream gives
             kit_write_file(g, "Quorb.exe", bytes_of(f));
         },
         "está danificado (o conteúdo compactado não se desempacota).", "loader: descompressão falhou", true},
        {"a fatal error before the first frame",
         [](const std::string& g) {
             std::vector<uint8_t> f = pe_build(entry_without_code());
             ASSERT_FALSE(f.empty()) << pe_error();
             kit_write_file(g, "Quorb.exe", bytes_of(f));
         },
         nullptr, "rtvb: execução interrompida", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.packed && pe_build(entry_without_code()).empty()) {
            ADD_FAILURE() << "the pack builder is missing: " << pe_error();
            continue;
        }
        SceneRun s;
        c.make(s.game);
        StartRun r = run_startup({"QUORB_DIR=" + s.game, "QUORB_PORT_DIR=" + s.port, "QUORB_SKIP_LAUNCHER=1"}, s.port);
        EXPECT_EQ(r.rc, 1) << r.log;
        std::string exe = s.game + (std::string(c.what) == "another Windows program" ? "/QUORB.EXE" : "/Quorb.exe");
        std::string want = c.reason ? "Não foi possível carregar " + exe + ": o arquivo " + c.reason
                                    : "O jogo " + exe + " parou com um erro antes de mostrar a primeira tela. "
                                      "Os detalhes estão em " + s.port + "/quorb_log.txt.";
        EXPECT_EQ(r.boxes, want + "\n") << r.log;
        EXPECT_NE(r.log.find(c.log_line), std::string::npos) << r.log;
    }
}

// No executable beside the pack is no test scene for the user but a message
// naming the folder; the test scene stays for QUORB_NO_RUN.
TEST(Program, PackWithoutTheExecutableSaysSo) {
    SceneRun s;
    StartRun r = run_startup({"QUORB_DIR=" + s.game, "QUORB_PORT_DIR=" + s.port, "QUORB_SKIP_LAUNCHER=1"}, s.port);
    EXPECT_EQ(r.rc, 1) << r.log;
    EXPECT_EQ(r.boxes, "A pasta do jogo " + s.game + " tem o Data\\Zevovuro.kpa, mas não tem o Quorb.exe.\n");
    EXPECT_EQ(r.log.find("tela de teste"), std::string::npos) << r.log;
}

// A game folder that is missing or incomplete is named in one log line with
// what it lacks, also on stderr, instead of a directory error per file the
// start-up and the launcher look for; the launcher's status text and the box
// stay as they were.
TEST(Program, MissingGameFilesAreNamedOnce) {
    struct Case { const char* what; const char* exe; const char* pack; bool launcher; const char* line; };
    const Case cases[] = {
        {"no folder", nullptr, nullptr, true, "paths: a pasta do jogo %s não existe"},
        {"an empty folder", "", nullptr, false, "paths: faltam Quorb.exe e Data\\Zevovuro.kpa na pasta do jogo %s"},
        {"the executable only", "Quorb.exe", nullptr, false, "paths: falta Data\\Zevovuro.kpa na pasta do jogo %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = kit_tempdir();
        std::string game = root + "/jogo", port = root + "/port", err = root + "/stderr.txt";
        if (c.exe) kit_mkdirs(game);
        if (c.exe && *c.exe) touch(game + "/" + c.exe);
        std::vector<std::string> env = {"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_WINDOW=320x240",
                                        "HOME=" + root, "CI=1"};
        env.push_back(c.launcher ? "QUORB_AUTOTEST_LAUNCHER=" + root + "/l.bmp" : "QUORB_SKIP_LAUNCHER=1");
        int rc = run_program(env, err);
        std::string log = slurp(port + "/quorb_log.txt"), out = slurp(err);
        EXPECT_EQ(rc, 1) << log;
        char line[512];
        snprintf(line, sizeof line, c.line, game.c_str());
        size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said twice\n" << log;
        EXPECT_EQ(log.find("opendir"), std::string::npos) << log;
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_NE(log.find("Arquivos do Quorb não encontrados."), std::string::npos) << log;
        if (c.launcher) {
            EXPECT_NE(log.find("launcher: 0 imagens do jogo carregadas"), std::string::npos) << log;
        }
    }
}

// Settings, saves, the imported copy and the log all live in the port
// folder: one that cannot be created or written stops the start, named in
// the box.
TEST(Program, PortFolderThatCannotBeUsedStops) {
    std::string root = kit_tempdir();
    touch(root + "/ocupado");
    struct Case { std::string port; const char* box; };
    std::vector<Case> cases = {
        {root + "/ocupado/portdata", "A pasta de dados do port %s não pôde ser criada (Not a directory).\n"},
        {root + "/ocupado", "A pasta de dados do port %s não pôde ser criada (Not a directory).\n"},
    };
    // Permissions bind only other users than root.
    if (geteuid() != 0) {
        kit_mkdirs(root + "/trancada");
        chmod((root + "/trancada").c_str(), 0555);
        cases.push_back({root + "/trancada", "A pasta de dados do port %s não aceita gravação (Permission denied).\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        StartRun r = run_startup({"QUORB_DIR=" + root, "QUORB_PORT_DIR=" + c.port}, c.port);
        EXPECT_EQ(r.rc, 1);
        char want[1024];
        snprintf(want, sizeof want, c.box, c.port.c_str());
        EXPECT_EQ(r.boxes, want);
        EXPECT_EQ(r.log, "");
    }
    chmod((root + "/trancada").c_str(), 0755);
}

// Each start keeps the previous run's log (the crash report the README points
// to) as quorb_log.old.txt; the one before that goes.
TEST(Program, PreviousLogIsKept) {
    std::string root = kit_tempdir();
    std::string port = root + "/port";
    for (const char* name : {"primeiro", "segundo", "terceiro"}) {
        kit_mkdirs(root + "/" + name);
        EXPECT_EQ(run_program({"QUORB_DIR=" + root + "/" + name, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1",
                               "CI=1"}),
                  1);
    }
    std::string now = slurp(port + "/quorb_log.txt"), old = slurp(port + "/quorb_log.old.txt");
    EXPECT_NE(now.find("paths: game=" + root + "/terceiro "), std::string::npos) << now;
    EXPECT_NE(old.find("paths: game=" + root + "/segundo "), std::string::npos) << old;
    EXPECT_EQ(old.find("terceiro"), std::string::npos) << old;
    EXPECT_EQ((now + old).find("primeiro"), std::string::npos);
}
