// Folders of a run: joining, creating, the choice of the game folder, the
// Wine-prefix defaults and the once-only first-run migration.
#include "kit/vfs_fixture.h"
#include "platform/paths.h"
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Paths : public KitTest {
protected:
    std::string base;
    void SetUp() override {
        KitTest::SetUp();
        base = kit_tempdir();
    }
};

TEST_F(Paths, JoinAddsOneSeparatorOnlyWhenNeeded) {
    struct { const char* folder; const char* name; const char* want; } cases[] = {
        {"a/b", "c.txt", "a/b/c.txt"}, {"a/b/", "c", "a/b/c"}, {"", "c", "c"},
    };
    for (auto& c : cases) {
        char buf[64];
        EXPECT_EQ(paths_join(buf, sizeof buf, c.folder, c.name), (int)strlen(c.want));
        EXPECT_STREQ(buf, c.want);
    }
    char tiny[4];
    EXPECT_EQ(paths_join(tiny, sizeof tiny, "abc", "def"), 7);  // length it would have
    EXPECT_STREQ(tiny, "abc");
}

TEST_F(Paths, MkdirsCreatesEveryLevel) {
    std::string deep = base + "/one/two/three";
    EXPECT_EQ(paths_mkdirs(deep.c_str()), 0);
    EXPECT_TRUE(paths_exists((base + "/one/two/three").c_str()));
    EXPECT_EQ(paths_mkdirs(deep.c_str()), 0);  // already there
    vfs_write(base + "/file", "x");
    EXPECT_EQ(paths_mkdirs((base + "/file").c_str()), -1);  // a file is not a folder
    EXPECT_EQ(paths_exists((base + "/nope").c_str()), 0);
}

// On the host only "/" separates folders: a backslash is part of a name, in
// joining, in creating folders and in the port folder the environment names.
TEST_F(Paths, BackslashIsAnOrdinaryHostCharacter) {
    char buf[64];
    paths_join(buf, sizeof buf, "C:\\x\\", "c");
    EXPECT_STREQ(buf, "C:\\x\\/c");

    EXPECT_EQ(paths_mkdirs((base + "/one/two\\three").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(base + "/one/two\\three"));
    EXPECT_FALSE(paths_exists((base + "/one/two").c_str()));  // no stray folder

    std::string port = base + "/port\\dir\\";
    setenv("QUORB_PORT_DIR", port.c_str(), 1);
    setenv("QUORB_DIR", (base + "/game").c_str(), 1);
    char arg0[] = "quorb";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(paths_init(1, argv), 0);
    EXPECT_EQ(std::string(g_paths[PATH_PORT]), port);  // the trailing backslash is part of the name
    EXPECT_TRUE(std::filesystem::is_directory(port + "/temp"));
    EXPECT_FALSE(paths_exists((base + "/port").c_str()));
}

// A run that died between the importer's two renames left only the copy set
// aside: start-up puts it back before choosing the game folder. With a copy
// in place the one aside is left alone for the next import to clear.
TEST_F(Paths, StartUpRestoresTheCopySetAsideByAnImport) {
    setenv("WINEPREFIX", (base + "/wine").c_str(), 1);
    std::string port = base + "/portdata";
    vfs_write(port + "/Quorb.antigo/Quorb.exe", "MZ old");
    ASSERT_EQ(paths_init_at(nullptr, port.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), port + "/Quorb");
    EXPECT_EQ(vfs_read(port + "/Quorb/Quorb.exe"), "MZ old");
    EXPECT_FALSE(vfs_exists(port + "/Quorb.antigo"));
    EXPECT_EQ(kit_log_count(("paths: cópia anterior restaurada de " + port + "/Quorb.antigo").c_str()), 1);

    vfs_write(port + "/Quorb.antigo/Quorb.exe", "MZ older");
    ASSERT_EQ(paths_init_at(nullptr, port.c_str(), nullptr), 0);
    EXPECT_EQ(vfs_read(port + "/Quorb/Quorb.exe"), "MZ old");
    EXPECT_EQ(vfs_read(port + "/Quorb.antigo/Quorb.exe"), "MZ older");
}

TEST_F(Paths, FirstRunCopiesSettingsOnce) {
    std::string src = base + "/roaming/QUORB - The Vantrel";
    vfs_write(src + "/config.cfg", std::string("cfg\0\x01", 5));
    vfs_write(src + "/Highscore.dat", "scores");
    vfs_write(src + "/other.dat", "not copied");
    std::string port = base + "/portdata";
    std::string game = base + "/game//";
    ASSERT_EQ(paths_init_at(game.c_str(), port.c_str(), src.c_str()), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), base + "/game");  // trailing separators stripped
    EXPECT_EQ(std::string(g_paths[PATH_PORT]), port);
    EXPECT_EQ(std::string(g_paths[PATH_APPDATA]), port + "/appdata");
    EXPECT_EQ(std::string(g_paths[PATH_TEMP]), port + "/temp");
    EXPECT_EQ(vfs_read(port + "/appdata/config.cfg"), std::string("cfg\0\x01", 5));
    EXPECT_EQ(vfs_read(port + "/appdata/Highscore.dat"), "scores");
    EXPECT_FALSE(vfs_exists(port + "/appdata/other.dat"));
    EXPECT_TRUE(vfs_exists(port + "/temp"));
    EXPECT_EQ(kit_log_count("paths: game="), 1);
    EXPECT_EQ(kit_log_count("paths: port="), 1);

    // A FIFO or a folder in place of a file to migrate is skipped, never read.
    std::string src2 = base + "/roaming2";
    std::filesystem::create_directories(src2 + "/Highscore.dat");
    ASSERT_EQ(mkfifo((src2 + "/config.cfg").c_str(), 0644), 0);
    alarm(60);
    ASSERT_EQ(paths_init_at(game.c_str(), (base + "/portdata2").c_str(), src2.c_str()), 0);
    alarm(0);
    EXPECT_FALSE(vfs_exists(base + "/portdata2/appdata/config.cfg"));
    EXPECT_FALSE(vfs_exists(base + "/portdata2/appdata/Highscore.dat"));

    // A later start keeps what the port folder holds.
    vfs_write(src + "/config.cfg", "newer");
    vfs_write(port + "/appdata/Highscore.dat", "played");
    ASSERT_EQ(paths_init_at(game.c_str(), port.c_str(), src.c_str()), 0);
    EXPECT_EQ(vfs_read(port + "/appdata/config.cfg"), std::string("cfg\0\x01", 5));
    EXPECT_EQ(vfs_read(port + "/appdata/Highscore.dat"), "played");
}

TEST_F(Paths, ImportedCopyNeedsItsExecutable) {
    setenv("WINEPREFIX", (base + "/wine").c_str(), 1);
    std::string port = base + "/portdata";
    std::filesystem::create_directories(port + "/Quorb");
    ASSERT_EQ(paths_init_at(nullptr, port.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), base + "/wine/drive_c/Program Files (x86)/Quorb");

    vfs_write(port + "/Quorb/Quorb.exe", "MZ");
    ASSERT_EQ(paths_init_at(nullptr, port.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), port + "/Quorb");
    // A folder the user names wins over the imported copy.
    ASSERT_EQ(paths_init_at((base + "/mine").c_str(), port.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), base + "/mine");

    paths_use_imported();
    EXPECT_EQ(std::string(paths_game()), port + "/Quorb");
    EXPECT_EQ(kit_log_count("(importado)"), 1);
}

TEST_F(Paths, ImportedCopyFoundWhateverTheExecutablesCase) {
    setenv("WINEPREFIX", (base + "/wine").c_str(), 1);
    std::string port = base + "/portdata";
    // An install copied from a case-insensitive disk may spell it in capitals.
    vfs_write(port + "/Quorb/QUORB.EXE", "MZ");
    ASSERT_EQ(paths_init_at(nullptr, port.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), port + "/Quorb");
    // A folder of that name is not the executable.
    std::filesystem::remove(port + "/Quorb/QUORB.EXE");
    std::filesystem::create_directories(port + "/Quorb/quorb.exe");
    ASSERT_EQ(paths_init_at(nullptr, port.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), base + "/wine/drive_c/Program Files (x86)/Quorb");
}

TEST_F(Paths, DefaultsLiveInTheWinePrefix) {
    char buf[PATHS_MAX];
    unsetenv("APPDATA");
    setenv("WINEPREFIX", "/srv/pfx/", 1);
    setenv("USER", "ana", 1);
    paths_default_game(buf, sizeof buf);
    EXPECT_STREQ(buf, "/srv/pfx/drive_c/Program Files (x86)/Quorb");
    paths_default_appdata(buf, sizeof buf);
    EXPECT_STREQ(buf, "/srv/pfx/drive_c/users/ana/AppData/Roaming/QUORB - The Vantrel");

    unsetenv("WINEPREFIX");
    setenv("HOME", "/home/ana", 1);
    paths_default_game(buf, sizeof buf);
    EXPECT_STREQ(buf, "/home/ana/.wine/drive_c/Program Files (x86)/Quorb");

    setenv("APPDATA", "/mnt/roaming", 1);  // an explicit application-data folder wins
    paths_default_appdata(buf, sizeof buf);
    EXPECT_STREQ(buf, "/mnt/roaming/QUORB - The Vantrel");
}

TEST_F(Paths, InitReadsArgumentThenEnvironment) {
    std::string port = base + "/pd";
    setenv("QUORB_PORT_DIR", port.c_str(), 1);
    setenv("QUORB_DIR", (base + "/fromenv").c_str(), 1);
    setenv("APPDATA", (base + "/roaming").c_str(), 1);
    vfs_write(base + "/roaming/QUORB - The Vantrel/config.cfg", "c");
    char prog[] = "quorb", arg[] = "/games/arg/";
    char* argv1[] = {prog, nullptr};
    ASSERT_EQ(paths_init(1, argv1), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), base + "/fromenv");
    EXPECT_EQ(std::string(g_paths[PATH_PORT]), port);
    EXPECT_EQ(vfs_read(port + "/appdata/config.cfg"), "c");
    char* argv2[] = {prog, arg, nullptr};
    ASSERT_EQ(paths_init(2, argv2), 0);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), "/games/arg");
}

}  // namespace
