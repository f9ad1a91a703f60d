// The launcher screen in a real GL window with scripted SDL events: keys,
// touch, quitting, the saved settings, the import from the screen, the
// folder chooser open beside the screen, leaving during an import or with the
// chooser open, and the self-test screenshot.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "kit/gfx_window.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/kit.h"
#include "kit/launcher_kit.h"
#include "kit/sound_kit.h"
#include "dx7/music.h"
#include "launcher/import.h"
#include "launcher/launcher.h"
#include "platform/font.h"
#include "platform/pace.h"
#include "platform/paths.h"
#include "platform/vfs.h"

namespace {

std::map<int, std::function<void()>> g_script;   // frame -> what to push
std::function<void(int)> g_every;                 // runs on every frame

void frame_hook(int frame) {
    auto it = g_script.find(frame);
    if (it != g_script.end()) it->second();
    if (g_every) g_every(frame);
}

void key(SDL_Scancode sc) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
}

void tap_logical(float lx, float ly) {
    int w, h;
    kit_gl_drawable(&w, &h);
    float s, ox, oy;
    launcher_layout(w, h, &s, &ox, &oy);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = (lx * s + ox) / w;
    e.tfinger.y = (ly * s + oy) / h;
    SDL_PushEvent(&e);
}

// The screen's clock for every test: each reading moves it on 100 us and a
// sleep by its length, so frames are paced at 60 Hz of this clock and the
// animations and fades run the same on an idle and on a loaded machine.
// The sleep still waits as long: the screen draws no faster than it would
// for a player, and the workers it waits for get their share of the machine.
uint64_t g_fake_us;
uint64_t fake_clock() { return g_fake_us += 100; }
void fake_sleep(uint32_t ms) {
    g_fake_us += ms * 1000ull;
    SDL_Delay(ms);
}

struct LauncherScreen : KitGlTest {
    std::string base, port, game, ini;
    launcher_cfg cfg;
    void SetUp() override {
        KitGlTest::SetUp();
        if (HasFatalFailure()) return;
        font_init();
        base = kit_tempdir();
        port = base + "/port";
        game = base + "/semjogo";
        ini = port + "/launcher.ini";
        ASSERT_EQ(paths_init_at(game.c_str(), port.c_str(), nullptr), 0);
        vfs_init(g_paths[PATH_GAME], g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);
        launcher_defaults(&cfg);
        unsetenv("QUORB_IMPORT_FROM");
        g_script.clear();
        g_every = nullptr;
        g_launcher_frame_hook = frame_hook;
        g_import_hook = nullptr;
        g_fake_us = 7000000;
        pace_set_clock(fake_clock, fake_sleep);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        g_launcher_frame_hook = nullptr;
        g_import_hook = nullptr;
        pace_set_clock(nullptr, nullptr);
        unsetenv("QUORB_IMPORT_FROM");
        import_shutdown();
        font_shutdown();
        KitGlTest::TearDown();
    }
    // The installed game as the game folder (its packs give the art).
    void use_game() {
        kit_game g = kit_make_game(base + "/instalado");
        vfs_init(g.root.c_str(), g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);
    }
    int run(int has_game, const char* autotest = nullptr) {
        return launcher_run(kit_gl_window(), &cfg, ini.c_str(), has_game, g_paths[PATH_GAME], autotest);
    }
};

TEST_F(LauncherScreen, KeysNavigateChangeAndTheChangesAreSaved) {
    int sel_after_up = -1;
    g_script[0] = [] {
        key(SDL_SCANCODE_DOWN);    // Play -> item 0
        key(SDL_SCANCODE_RIGHT);   // 1080 -> 1200
    };
    g_script[1] = [] {
        for (int i = 0; i < 3; i++) key(SDL_SCANCODE_DOWN);
        key(SDL_SCANCODE_RETURN);  // sound off
    };
    g_script[2] = [] {
        for (int i = 0; i < 4; i++) key(SDL_SCANCODE_UP);  // 3 -> 0 -> Play
    };
    g_script[3] = [&] {
        sel_after_up = g_ls.selected;
        key(SDL_SCANCODE_ESCAPE);
    };
    uint64_t t0 = pace_now_us();
    EXPECT_EQ(run(1), 0);
    EXPECT_GE(pace_now_us() - t0, 600000u);  // the exit animation ran
    EXPECT_EQ(sel_after_up, LAUNCHER_PLAY);
    EXPECT_EQ(cfg.render_h, 1200);
    EXPECT_EQ(cfg.sound, 0);
    launcher_cfg saved;
    launcher_load(&saved, ini.c_str());
    EXPECT_EQ(saved.render_h, 1200);
    EXPECT_EQ(saved.sound, 0);
}

// Where the swap returns at once (as here, headless) every frame that ends
// early sleeps to the next 60 Hz boundary instead of starting the next one.
TEST_F(LauncherScreen, FramesArePacedAtSixtyHertzWithoutVsync) {
    static uint64_t s_now;
    static std::vector<uint32_t> s_sleeps;
    s_now = 5000000;
    s_sleeps.clear();
    pace_set_clock([] { return s_now += 20; }, [](uint32_t ms) { s_sleeps.push_back(ms); s_now += ms * 1000u; });
    std::vector<uint64_t> at;
    g_every = [&](int frame) {
        at.push_back(s_now);
        if (frame == 12) {
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    };
    EXPECT_EQ(run(1), 0);
    pace_set_clock(nullptr, nullptr);
    ASSERT_EQ(at.size(), 13u);
    EXPECT_GE(s_sleeps.size(), 10u);
    // From the second frame on, one frame per period (the drawing itself costs
    // next to nothing on this clock).
    for (size_t i = 2; i < at.size(); i++) {
        EXPECT_GE(at[i] - at[i - 1], PACE_PERIOD_US - 200) << i;
        EXPECT_LE(at[i] - at[i - 1], PACE_PERIOD_US + 1000) << i;
    }
}

// Menu art is decoded only as bitmaps, and only at sizes the member's bytes
// can hold: anything else leaves its slot empty (drawn as a placeholder).
TEST_F(LauncherScreen, ArtThatIsNoBitmapOfItsSizeStaysEmpty) {
    std::vector<kit_kpa_member> ms(1);
    ms[0].name = "Glitzer.bmp";
    ms[0].data = kit_bmp24(4, 4, 0x808080);
    for (const kit_bad_image& b : kit_bad_images()) {
        kit_kpa_member m;
        m.name = "Logo.bmp";
        m.data = b.bytes;
        ms.insert(ms.begin(), m);
        kit_put(game + "/Data/Zevovuro.kpa", kit_kpa_bytes(ms));
        ms.erase(ms.begin());
        static const char* const names[] = {"Logo.bmp", "Glitzer.bmp"};
        static const int conv[] = {0, 0};
        gfx_tex slots[2] = {};
        EXPECT_EQ(launcher_load_from_pack("C:\\QUORB\\Data\\Zevovuro.kpa", names, slots, conv, 2), 1) << b.what;
        EXPECT_EQ(slots[0].id, 0u) << b.what;
        EXPECT_NE(slots[1].id, 0u) << b.what;
        for (gfx_tex& t : slots) gfx_tex_free(&t);
    }
}

TEST_F(LauncherScreen, PlayStartsTheGameOnlyWithTheGameFiles) {
    g_script[0] = [] { key(SDL_SCANCODE_RETURN); };
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(g_ls.leaving, 1);

    // Without them: item 0 first, Play does nothing, the status says so.
    int left = 0;
    g_script.clear();
    g_script[0] = [] {
        key(SDL_SCANCODE_UP);
        key(SDL_SCANCODE_RETURN);
    };
    g_script[20] = [&] {
        left = g_ls.leaving;
        key(SDL_SCANCODE_ESCAPE);
    };
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(left, -1);
}

TEST_F(LauncherScreen, WindowCloseEndsAtOnce) {
    g_script[0] = [] {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    };
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(g_ls.frames, 0);
    EXPECT_TRUE(kit_exists(ini));
}

TEST_F(LauncherScreen, TapsSelectStepAndPlay) {
    g_script[0] = [] { tap_logical(30, 150 + 62 + 10); };   // TELA's label: toggles forward
    g_script[1] = [] { tap_logical(414 + 200, 150 + 62 + 10); };  // TOUCH box, left half: back
    g_script[2] = [] { tap_logical(400, 420); };             // Play
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(cfg.view, 0);
    EXPECT_EQ(cfg.touch, 2);
    EXPECT_EQ(g_ls.selected, LAUNCHER_PLAY);
}

TEST_F(LauncherScreen, LanguageItemSwitchesTheScreen) {
    cfg.lang = 0;
    g_script[0] = [] {
        key(SDL_SCANCODE_DOWN);
        for (int i = 0; i < 4; i++) key(SDL_SCANCODE_DOWN);  // item 4
        key(SDL_SCANCODE_RETURN);
    };
    int lang_seen = -1;
    g_script[2] = [&] {
        lang_seen = g_ls.lang;
        key(SDL_SCANCODE_ESCAPE);
    };
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(lang_seen, 1);
    EXPECT_EQ(cfg.lang, 1);
}

TEST_F(LauncherScreen, ImportFromTheScreenEnablesPlay) {
    kit_game g = kit_make_game(base + "/instalado");
    setenv("QUORB_IMPORT_FROM", g.chosen.c_str(), 1);
    bool pushed = false;
    g_every = [&](int frame) {
        if (!pushed && g_ls.imp_st == IMPORT_DONE) {
            pushed = true;
            key(SDL_SCANCODE_RETURN);
        }
        // An import that never ends leaves once, so the test fails with what it saw instead of timing out.
        if (frame == 5000 && !pushed) key(SDL_SCANCODE_ESCAPE);
    };
    EXPECT_EQ(run(0), 1) << "import state " << g_ls.imp_st << ": " << g_ls.imp_msg;
    EXPECT_TRUE(g_ls.play_enabled);
    EXPECT_STREQ(g_ls.imp_msg, "6 arquivos importados");
    EXPECT_EQ(kit_log_count("launcher: importação concluída (6 arquivos importados), arquivos ok"), 1);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), port + "/Quorb");
    EXPECT_EQ(kit_log_count("launcher: 8 imagens do jogo carregadas"), 1);  // reloaded from the copy
}

TEST_F(LauncherScreen, LeavingDuringAnImportKeepsTheOldCopy) {
    kit_game g = kit_make_game(base + "/instalado");
    kit_make_old_copy(port);
    auto before = kit_tree(port + "/Quorb");
    setenv("QUORB_IMPORT_FROM", g.chosen.c_str(), 1);
    // Every file waits for the cancel, so the copy can never finish before
    // the screen has left, however the threads are scheduled (10 s bound a
    // launcher that never cancels).
    g_import_hook = [](int, int) -> int {
        for (int i = 0; i < 10000 && !import_cancel_pending(); i++) SDL_Delay(1);
        return 0;
    };
    g_script[0] = [] { key(SDL_SCANCODE_ESCAPE); };
    EXPECT_EQ(run(0), 0);
    EXPECT_FALSE(import_busy());
    EXPECT_EQ(kit_tree(port + "/Quorb"), before);
    EXPECT_FALSE(kit_exists(port + "/Quorb.importando"));
    char msg[IMPORT_MSG_MAX];
    EXPECT_EQ(import_state(msg, sizeof msg), IMPORT_CANCELLED);
}

// The folder chooser (a fake one on PATH that stays open until told) runs
// beside the screen: frames keep coming and input keeps working while it is
// open, and its answer is imported when it ends.
TEST_F(LauncherScreen, ScreenKeepsRunningWhileTheChooserIsOpen) {
    std::string bin = base + "/bin", saved = getenv("PATH") ? getenv("PATH") : "";
    kit_mkdirs(bin);
    kit_game g = kit_make_game(base + "/instalado");
    kit_waiting_chooser(bin, "zenity", g.chosen);
    setenv("PATH", bin.c_str(), 1);
    struct Seen { int frames = 0, moved = -1, running_at_go = -1, pid = 0; uint64_t open_us = 0; bool go = false, played = false; };
    static Seen seen;
    seen = Seen();
    static uint64_t s_open_at;
    s_open_at = 0;
    g_every = [&](int frame) {
        if (frame == 0) tap_logical(420, 280);  // IMPORTAR's label
        if (g_ls.imp_st == IMPORT_CHOOSING && !seen.go) {
            if (!s_open_at) s_open_at = pace_now_us();
            seen.frames++;
            if (!seen.pid) seen.pid = kit_waiting_chooser_pid(bin);
            if (seen.frames == 20) key(SDL_SCANCODE_DOWN);  // IMPORTAR -> Play, answered at once
            if (seen.frames == 21) seen.moved = g_ls.selected;
            // Half a second of the screen's clock with the chooser open, then it answers.
            if (seen.pid && seen.frames > 30 && pace_now_us() - s_open_at >= 500000) {
                seen.open_us = pace_now_us() - s_open_at;
                seen.running_at_go = kill(seen.pid, 0) == 0;
                kit_put(bin + "/go", "");
                seen.go = true;
            }
        }
        if (!seen.played && g_ls.imp_st == IMPORT_DONE) {
            seen.played = true;
            key(SDL_SCANCODE_RETURN);
        }
        if (frame == 6000 && !seen.played) key(SDL_SCANCODE_ESCAPE);  // fails with what it saw instead of hanging
    };
    int r = run(0);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(r, 1) << "import state " << g_ls.imp_st << ": " << g_ls.imp_msg;
    EXPECT_TRUE(seen.go);
    EXPECT_GT(seen.frames, 30);
    EXPECT_GE(seen.open_us, 500000u);
    EXPECT_EQ(seen.moved, LAUNCHER_PLAY);
    EXPECT_EQ(seen.running_at_go, 1);
    EXPECT_STREQ(g_ls.imp_msg, "6 arquivos importados");
    EXPECT_TRUE(g_ls.play_enabled);
    EXPECT_TRUE(kit_exists(port + "/Quorb/Quorb.exe"));
    // The chooser that answered was reaped.
    ASSERT_GT(seen.pid, 0);
    errno = 0;
    EXPECT_EQ(waitpid(seen.pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Leaving while the chooser is open, by the window's close button, a
// SIGTERM (which SDL turns into a quit) or Escape, ends the chooser's process
// and reaps it; nothing is imported.
TEST_F(LauncherScreen, LeavingClosesAnOpenChooser) {
    std::string bin = base + "/bin", saved = getenv("PATH") ? getenv("PATH") : "";
    kit_mkdirs(bin);
    kit_game g = kit_make_game(base + "/instalado");
    kit_waiting_chooser(bin, "zenity", g.chosen);  // answers only when told, which it never is
    setenv("PATH", bin.c_str(), 1);
    enum { LEAVE_QUIT, LEAVE_SIGTERM, LEAVE_ESCAPE };
    struct Case { const char* what; int how; };
    const Case cases[] = {{"window closed", LEAVE_QUIT}, {"SIGTERM", LEAVE_SIGTERM}, {"Escape", LEAVE_ESCAPE}};
    struct sigaction sa;
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &sa), 0);
    ASSERT_NE(sa.sa_handler, SIG_DFL) << "SDL's quit handler is not installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_log_begin();
        unlink((bin + "/chooser.pid").c_str());
        static int s_pid, s_left_at, s_how;
        s_pid = 0;
        s_left_at = -1;
        s_how = c.how;
        g_every = [&](int frame) {
            if (frame == 0) tap_logical(420, 280);
            if (!s_pid) s_pid = kit_waiting_chooser_pid(bin);
            if (s_pid && s_left_at < 0 && frame >= 10) {
                s_left_at = frame;
                if (s_how == LEAVE_QUIT) {
                    SDL_Event e;
                    SDL_zero(e);
                    e.type = SDL_QUIT;
                    SDL_PushEvent(&e);
                } else if (s_how == LEAVE_SIGTERM) {
                    raise(SIGTERM);
                } else {
                    key(SDL_SCANCODE_ESCAPE);
                }
            }
            if (frame == 6000 && s_left_at < 0) key(SDL_SCANCODE_ESCAPE);
        };
        EXPECT_EQ(run(0), 0);
        ASSERT_GT(s_pid, 0) << "the chooser never started";
        if (c.how != LEAVE_ESCAPE) {
            EXPECT_EQ(g_ls.frames, s_left_at);  // ends after the frame the quit arrived in
        }
        EXPECT_FALSE(import_busy());
        errno = 0;
        EXPECT_EQ(kill(s_pid, 0), -1);  // gone, and no zombie left: it was reaped
        EXPECT_EQ(errno, ESRCH);
        char msg[IMPORT_MSG_MAX];
        EXPECT_EQ(import_state(msg, sizeof msg), IMPORT_CANCELLED);
        EXPECT_STREQ(msg, "Importação cancelada");
        EXPECT_EQ(kit_log_count("launcher: seletor de pastas fechado"), 1);
        EXPECT_FALSE(kit_exists(port + "/Quorb"));
        import_reset();
    }
    setenv("PATH", saved.c_str(), 1);
}

// The frame's picture: not blank when the menu put many colours on it.
size_t bmp_colours(const std::string& img) {
    std::map<uint32_t, int> colours;
    for (size_t i = 54; i + 4 <= img.size(); i += 997 * 4)
        colours[(uint8_t)img[i] | (uint8_t)img[i + 1] << 8 | (uint8_t)img[i + 2] << 16]++;
    return colours.size();
}

TEST_F(LauncherScreen, SelfTestSavesTheMenuAndNotTheSettings) {
    // With the game's art and, before any import, with placeholders only.
    for (int with_game = 1; with_game >= 0; with_game--) {
        SCOPED_TRACE(with_game ? "game art" : "placeholders");
        kit_log_begin();
        if (with_game) use_game();
        else vfs_init((base + "/vazio").c_str(), g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);
        std::string bmp = base + "/launcher.bmp";
        if (const char* keep = getenv("KIT_LAUNCHER_SHOT")) bmp = std::string(keep) + (with_game ? "" : ".vazio.bmp");
        EXPECT_EQ(run(1, bmp.c_str()), 1);
        EXPECT_EQ(kit_log_count(("autoteste launcher: " + bmp + " -> ok").c_str()), 1);
        EXPECT_EQ(kit_log_count(with_game ? "launcher: 8 imagens do jogo carregadas"
                                          : "launcher: 0 imagens do jogo carregadas"), 1);
        EXPECT_FALSE(kit_exists(ini));
        std::string img = kit_read(bmp);
        ASSERT_GT(img.size(), 54u);
        EXPECT_EQ(img.substr(0, 2), "BM");
        EXPECT_GT(bmp_colours(img), with_game ? 10u : 4u);
    }
}

TEST_F(LauncherScreen, IntroMusicFadesAndFollowsTheSoundItem) {
    std::string snd = base + "/musica";
    kit_mkdirs(snd);
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100; i++) {
        pcm.push_back((int16_t)(8000 * sin(i * 0.06)));
        pcm.push_back((int16_t)(8000 * sin(i * 0.06)));
    }
    skit_wav_spec w;
    w.channels = 2;
    w.data = skit_pcm16(pcm);
    skit_write(snd + "/src.wav", skit_wav(w));
    kit_game g = kit_make_game(base + "/instalado");
    if (!skit_oggenc(snd + "/src.wav", g.root + "/Data/Sound/Intro.ogg")) GTEST_SKIP() << "no oggenc here";
    vfs_init(g.root.c_str(), g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);

    struct Seen { float vol_faded = -1, vol_restart = -1, vol_before_leaving = -1, vol_leaving = -1; int off = -1, on_again = -1, after_left = -1; };
    static Seen seen;
    seen = Seen();
    static int phase;
    phase = 0;
    g_every = [](int) {
        // Wait for the level, not for a number of frames: the fade's step follows the frame's length.
        if (phase == 0 && g_ls.volume > 0.7f) {
            seen.vol_faded = g_ls.volume;
            for (int i = 0; i < 4; i++) key(SDL_SCANCODE_DOWN);  // Play -> item 3
            key(SDL_SCANCODE_RETURN);                             // sound off: the music stops
            phase = 1;
        } else if (phase == 1) {
            seen.off = g_ls.music_on;
            key(SDL_SCANCODE_RETURN);  // on again: starts over from silence
            phase = 2;
        } else if (phase == 2) {
            seen.on_again = g_ls.music_on;
            seen.vol_restart = g_ls.volume;
            key(SDL_SCANCODE_LEFT);  // off, but the music plays on
            phase = 3;
        } else if (phase == 3) {
            seen.after_left = g_ls.music_on;
            seen.vol_before_leaving = g_ls.volume;
            key(SDL_SCANCODE_ESCAPE);
            phase = 4;
        } else if (phase == 4 && g_ls.leaving >= 0) {
            seen.vol_leaving = g_ls.volume;  // the last frame's level counts
        }
    };
    EXPECT_EQ(run(1), 0);
    EXPECT_GT(seen.vol_faded, 0.7f);
    EXPECT_LE(seen.vol_faded, 0.8f);
    EXPECT_EQ(seen.off, 0);
    EXPECT_EQ(seen.on_again, 1);
    EXPECT_LT(seen.vol_restart, 0.1f);
    EXPECT_EQ(seen.after_left, 1);
    EXPECT_EQ(cfg.sound, 0);
    EXPECT_GE(seen.vol_leaving, 0.0f);
    EXPECT_LT(seen.vol_leaving, 0.5f * seen.vol_before_leaving);  // fades out while leaving
    EXPECT_EQ(g_ogg.handle, nullptr);  // stopped at the end
}

}  // namespace
