// The set-up script a new user starts with: "run" without a display says so
// in one line before it installs or builds anything, and the data the old
// layout kept in build/portdata moves to dist/portdata once, never over what
// is already there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "kit/kit.h"
#include "kit/launcher_kit.h"

namespace {

const std::string k_script = std::string(QUORB_SOURCE_DIR) + "/quorb.sh";

// Runs a shell command; its exit status, with stdout and stderr in files.
int sh(const std::string& cmd, std::string* out, std::string* err) {
    std::string dir = kit_tempdir();
    std::string o = dir + "/out.txt", e = dir + "/err.txt";
    int st = system((cmd + " >'" + o + "' 2>'" + e + "'").c_str());
    *out = kit_read(o);
    *err = kit_read(e);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The script's move of the old data folder, run on its own in folder dir.
int move_old_portdata(const std::string& dir, std::string* out) {
    std::string err;
    int rc = sh("bash -c 'set -euo pipefail; eval \"$(sed -n \"/^move_old_portdata() {/,/^}/p\" \"$0\")\"; "
                "cd \"$1\" && move_old_portdata' '" + k_script + "' '" + dir + "'",
                out, &err);
    EXPECT_EQ(err, "");
    return rc;
}

TEST(Script, RunWithoutADisplayEndsAtOnce) {
    std::string out, err;
    int rc = sh("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER bash '" + k_script + "' run", &out, &err);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out, "");
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(err.find("No display"), std::string::npos) << err;
}

TEST(Script, OldDataMovesToTheProgramFolderOnce) {
    std::string d = kit_tempdir(), out;
    // The old layout: the user's data beside the fonts the build put there.
    kit_put(d + "/build/portdata/fonts/sans.ttf", "font");
    kit_put(d + "/build/portdata/appdata/Highscore.dat", "scores");
    kit_put(d + "/build/portdata/Quorb/Quorb.exe", "game");
    ASSERT_EQ(move_old_portdata(d, &out), 0);
    EXPECT_NE(out.find("dist/portdata"), std::string::npos) << out;
    EXPECT_EQ(kit_read(d + "/dist/portdata/appdata/Highscore.dat"), "scores");
    EXPECT_EQ(kit_read(d + "/dist/portdata/Quorb/Quorb.exe"), "game");
    EXPECT_FALSE(kit_exists(d + "/build/portdata"));

    // Once: a later build/portdata (the build folder's program run by hand)
    // stays where it is, and nothing in dist/portdata is replaced.
    kit_put(d + "/build/portdata/appdata/Highscore.dat", "newer");
    ASSERT_EQ(move_old_portdata(d, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(kit_read(d + "/dist/portdata/appdata/Highscore.dat"), "scores");
    EXPECT_EQ(kit_read(d + "/build/portdata/appdata/Highscore.dat"), "newer");
}

TEST(Script, OnlyTheBuildsFontsAreNoDataToMove) {
    std::string d = kit_tempdir(), out;
    kit_put(d + "/build/portdata/fonts/sans.ttf", "font");
    ASSERT_EQ(move_old_portdata(d, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(kit_exists(d + "/dist"));
    EXPECT_TRUE(kit_exists(d + "/build/portdata/fonts/sans.ttf"));
}

}  // namespace
