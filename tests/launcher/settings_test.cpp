// "launcher.ini": what each line loads as, the rewritten file, and saves
// that fail without harming the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include "kit/kit.h"
#include "kit/launcher_kit.h"
#include "launcher/launcher.h"

namespace {

launcher_cfg load_text(const std::string& text) {
    std::string dir = kit_tempdir();
    kit_put(dir + "/launcher.ini", text);
    launcher_cfg c;
    launcher_load(&c, (dir + "/launcher.ini").c_str());
    return c;
}

TEST(LauncherSettings, MissingFileGivesTheDefaults) {
    launcher_cfg c;
    launcher_load(&c, "/nonexistent/launcher.ini");
    EXPECT_EQ(c.view, 1);
    EXPECT_EQ(c.render_h, 1080);
    EXPECT_EQ(c.smooth, 1);
    EXPECT_EQ(c.touch, 0);
    EXPECT_EQ(c.sound, 1);
    EXPECT_EQ(c.lang, 0);
    EXPECT_EQ(c.autoplay, 0);
}

// A FIFO in its place is a missing file: read, it would block start-up.
TEST(LauncherSettings, FifoInPlaceOfTheFileGivesTheDefaults) {
    std::string dir = kit_tempdir();
    std::string p = dir + "/launcher.ini";
    ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
    alarm(60);
    launcher_cfg c, d;
    c.render_h = -1;
    launcher_load(&c, p.c_str());
    alarm(0);
    launcher_defaults(&d);
    EXPECT_EQ(memcmp(&c, &d, sizeof c), 0);
}

TEST(LauncherSettings, EachLineLoadsAsItsRulesSay) {
    struct Case { const char* line; int launcher_cfg::*field; int want; };
    const Case cases[] = {
        {"view=2\n", &launcher_cfg::view, 1},          // wide survives only through the environment
        {"view=0\n", &launcher_cfg::view, 0},
        {"view=3\n", &launcher_cfg::view, 1},          // out of range: default stays
        {"view=-1\n", &launcher_cfg::view, 1},
        {"render_h=100\n", &launcher_cfg::render_h, 600},
        {"render_h=5000\n", &launcher_cfg::render_h, 2160},
        {"render_h=1000\n", &launcher_cfg::render_h, 1000},
        {"render_h=99999999999\n", &launcher_cfg::render_h, 1080},      // overflow refused, not clamped
        {"render_h=-99999999999\n", &launcher_cfg::render_h, 1080},
        {"render_h=2147483648\n", &launcher_cfg::render_h, 1080},
        {"render_h=2147483647\n", &launcher_cfg::render_h, 2160},
        {"touch=3\n", &launcher_cfg::touch, 0},
        {"touch=2\n", &launcher_cfg::touch, 2},
        {"lang=2\n", &launcher_cfg::lang, 0},
        {"lang=1\n", &launcher_cfg::lang, 1},
        {"sound=0\n", &launcher_cfg::sound, 0},
        {"sound=7\n", &launcher_cfg::sound, 1},
        {"smooth=0\n", &launcher_cfg::smooth, 0},
        {"autoplay=1\n", &launcher_cfg::autoplay, 0},
        {"  touch  =   1   \n", &launcher_cfg::touch, 1},    // spaces around '='
        {"touch=1abc\n", &launcher_cfg::touch, 1},           // trailing text ignored
        {"Touch=1\n", &launcher_cfg::touch, 0},              // capitals: not a key
        {"touch=\n", &launcher_cfg::touch, 0},
        {"touch=1\ntouch=2\ntouch=9\n", &launcher_cfg::touch, 2},  // last accepted line wins
        {"; touch=1\n", &launcher_cfg::touch, 0},
        {"touch2=1\n", &launcher_cfg::touch, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(load_text(c.line).*c.field, c.want) << c.line;
}

TEST(LauncherSettings, LongLinesArriveAsPieces) {
    // A 127-byte piece of padding, then "lang=1" on its own piece.
    std::string pad(127, ' ');
    EXPECT_EQ(load_text(pad + "lang=1\n").lang, 1);
    // A key longer than 31 letters is no key.
    EXPECT_EQ(load_text(std::string(40, 'a') + "=1\nlang=1\n").lang, 1);
}

TEST(LauncherSettings, SaveRewritesTheWholeFileAndRoundTrips) {
    std::string dir = kit_tempdir(), path = dir + "/launcher.ini";
    kit_put(path, "garbage that goes\nview=0\n");
    launcher_cfg c = {2, 1440, 0, 2, 0, 1, 0};
    ASSERT_EQ(launcher_save(&c, path.c_str()), 0);
    EXPECT_EQ(kit_read(path),
              "; Quorb: The Vantrel - opções do launcher\n"
              "; view: 0 = original 4:3, 1 = esticar, 2 = widescreen | render_h: 600..2160\n"
              "; smooth: 1 = suave, 0 = nítido | touch: 0 = automático, 1 = sempre, 2 = desligado | sound: 1/0\n"
              "; lang: 0 = português, 1 = inglês | autoplay: 1 = piloto automático\n"
              "view=2\nrender_h=1440\nsmooth=0\ntouch=2\nsound=0\nlang=1\nautoplay=0\n");
    EXPECT_FALSE(kit_exists(path + ".tmp"));
    launcher_cfg back;
    launcher_load(&back, path.c_str());
    EXPECT_EQ(back.view, 1);  // stored wide comes back stretched
    EXPECT_EQ(back.render_h, 1440);
    EXPECT_EQ(back.smooth, 0);
    EXPECT_EQ(back.touch, 2);
    EXPECT_EQ(back.sound, 0);
    EXPECT_EQ(back.lang, 1);
    // Written as held, without range checks (an environment override).
    c.render_h = 4000;
    ASSERT_EQ(launcher_save(&c, path.c_str()), 0);
    EXPECT_NE(kit_read(path).find("render_h=4000\n"), std::string::npos);
}

TEST(LauncherSettings, FailedSaveIsLoggedAndKeepsTheOldFile) {
    kit_log_begin();
    std::string dir = kit_tempdir(), path = dir + "/launcher.ini";
    kit_put(path, "view=0\n");
    launcher_cfg c;
    launcher_defaults(&c);
    // The temporary name is taken by a folder: the write cannot start.
    kit_mkdirs(path + ".tmp");
    EXPECT_EQ(launcher_save(&c, path.c_str()), -1);
    EXPECT_EQ(kit_read(path), "view=0\n");
    EXPECT_EQ(kit_log_count(("launcher: não salvou " + path).c_str()), 1);
    // The rename fails (the target is a folder): the temporary file goes.
    std::string dpath = dir + "/as_folder";
    kit_put(dpath + "/inside", "x");
    EXPECT_EQ(launcher_save(&c, dpath.c_str()), -1);
    EXPECT_FALSE(kit_exists(dpath + ".tmp"));
    EXPECT_EQ(kit_read(dpath + "/inside"), "x");
}

}  // namespace
