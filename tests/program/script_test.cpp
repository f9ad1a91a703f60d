// The set-up script a new user starts with: "run" without a display says so
// in one line before it installs or builds anything, and the data the old
// layout kept in build/portdata moves to dist/portdata once, never over what
// is already there; the number of build jobs comes from QUORB_JOBS (every
// core by default) and anything but a whole number stops it at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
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

// The script's functions named in fns, defined in a shell that then runs cmd
// with QUORB_JOBS as given (null: unset).
int with_functions(const std::vector<std::string>& fns, const std::string& cmd, const char* jobs, std::string* out,
                   std::string* err) {
    std::string defs;
    for (const std::string& f : fns) defs += "eval \"$(sed -n \"/^" + f + "() {/,/^}/p\" \"$0\")\"; ";
    std::string env = jobs ? "env QUORB_JOBS='" + std::string(jobs) + "'" : "env -u QUORB_JOBS";
    return sh(env + " bash -c 'set -euo pipefail; " + defs + cmd + "' '" + k_script + "'", out, err);
}

TEST(Script, BuildJobsComeFromQuorbJobs) {
    std::string cores, err;
    ASSERT_EQ(sh("nproc", &cores, &err), 0);
    struct Case { const char* value; const char* jobs; };  // jobs null: refused
    const Case cases[] = {
        {nullptr, cores.c_str()}, {"", cores.c_str()}, {"3", "3\n"}, {"12", "12\n"},
        {"0", nullptr}, {"-2", nullptr}, {"abc", nullptr}, {"2 3", nullptr}, {"4;touch pwned", nullptr},
        {"03", nullptr}, {"99999", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::string("QUORB_JOBS='") + c.value + "'" : "unset");
        std::string out;
        int rc = with_functions({"build_jobs"}, "build_jobs", c.value, &out, &err);
        if (c.jobs) {
            EXPECT_EQ(rc, 0) << err;
            EXPECT_EQ(out, c.jobs);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(rc, 2);
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, "QUORB_JOBS must be a whole number of build jobs from 1 up, not \"" + std::string(c.value) +
                               "\".\n");
        }
    }
    EXPECT_FALSE(kit_exists("pwned"));
}

// The number reaches the build tool (a fake cmake on PATH that notes its
// arguments); a wrong one stops the script before it installs or builds.
TEST(Script, QuorbJobsReachesTheBuildAndAWrongOneStopsAtOnce) {
    std::string bin = kit_tempdir() + "/bin", out, err;
    kit_put(bin + "/cmake", "#!/bin/sh\nprintf '%s ' \"$@\" > '" + bin + "/args.txt'\n");
    chmod((bin + "/cmake").c_str(), 0755);
    int rc = with_functions({"build_jobs", "quiet_build"},
                            "PATH=\"" + bin + ":$PATH\"; jobs=$(build_jobs); quiet_build build --target quorb", "3",
                            &out, &err);
    EXPECT_EQ(rc, 0) << err;
    EXPECT_EQ(kit_read(bin + "/args.txt"), "--build build -j 3 --target quorb ");

    rc = sh("env QUORB_JOBS=many PATH='" + bin + ":/usr/bin:/bin' bash '" + k_script + "' run", &out, &err);
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(err, "QUORB_JOBS must be a whole number of build jobs from 1 up, not \"many\".\n");
    EXPECT_EQ(out, "");
}

}  // namespace
