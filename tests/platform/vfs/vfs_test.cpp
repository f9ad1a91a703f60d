// Virtual file system: root selection, case-insensitive lookup over
// mixed-case names, missing components, and the refusals that keep every
// guest path inside its root.
#include "kit/vfs_fixture.h"
#include "platform/vfs.h"
#include <cstring>
#include <string>

namespace {

// Checks how guest paths are turned into host paths, against real files written below separate
// game, temp and application-data folders. SetUp fills those folders before each test, and the
// tests then pass guest paths through resolve(), which gives back the code of vfs_resolve and the
// host path. Three codes matter throughout: 1 for an entry found on disk, 0 for a usable path
// whose entry is missing, -1 for a refusal. Some tests also open the path through vfs_fopen or
// count log lines.
class Vfs : public KitTest {
protected:
    vfs_fixture_roots r;
    void SetUp() override {
        KitTest::SetUp();
        // The roots must be known before the writes below, which build their host paths from r.
        r = vfs_make_roots();
        vfs_write(r.game + "/Data/Zevovuro.kpa", "kpa");
        vfs_write(r.game + "/Quorb.exe", "MZ");
        vfs_write(r.appdata + "/config.cfg", "cfg");
        vfs_write(r.temp + "/Stage1/Sprites.DAT", "s");
    }
    int resolve(const char* guest, std::string* out) {
        char buf[VFS_HOST_MAX];
        int rc = vfs_resolve(guest, buf, sizeof buf);
        // After a refusal buf may hold nothing usable, so it is read only when the code is 0 or 1.
        if (out) *out = rc >= 0 ? buf : "";
        return rc;
    }
};

TEST_F(Vfs, FindsStoredSpellingRegardlessOfCase) {
    // The game's own folder below C:\APPDATA adds no host level: with or without it, config.cfg is
    // the same file directly in r.appdata.
    struct { const char* guest; std::string host; } cases[] = {
        {"C:\\QUORB\\Data\\Zevovuro.kpa", r.game + "/Data/Zevovuro.kpa"},
        {"c:\\quorb\\data\\zevovuro.kpa", r.game + "/Data/Zevovuro.kpa"},
        {"C:\\QUORB/DATA//ZEVOVURO.KPA", r.game + "/Data/Zevovuro.kpa"},
        {"data\\zevovuro.KPA", r.game + "/Data/Zevovuro.kpa"},            // relative: below the game folder
        {"C:\\QUORB\\.\\Data\\.\\zevovuro.kpa", r.game + "/Data/Zevovuro.kpa"},
        {"c:\\temp\\stage1\\sprites.dat", r.temp + "/Stage1/Sprites.DAT"},
        {"C:\\APPDATA\\CONFIG.CFG", r.appdata + "/config.cfg"},
        {"C:\\APPDATA\\QUORB - The Vantrel\\config.cfg", r.appdata + "/config.cfg"},
        {"c:\\appdata\\\\quorb - the vantrel\\Config.cfg", r.appdata + "/config.cfg"},
        {"C:\\TEMP", r.temp},
        {"C:\\QUORB\\\\", r.game},
        {"C:\\APPDATA\\QUORB - The Vantrel", r.appdata},
    };
    for (auto& c : cases) {
        std::string out;
        EXPECT_EQ(resolve(c.guest, &out), 1) << c.guest;
        EXPECT_EQ(out, c.host) << c.guest;
    }
}

TEST_F(Vfs, MissingComponentsAreKeptAsWritten) {
    std::string out;
    EXPECT_EQ(resolve("C:\\TEMP\\NewDir\\File.Dat", &out), 0);
    EXPECT_EQ(out, r.temp + "/NewDir/File.Dat");
    // Components after the first missing one are not looked up.
    EXPECT_EQ(resolve("C:\\QUORB\\nothing\\data", &out), 0);
    // The game folder does hold "Data", yet the lower-case "data" stays, because the lookup ended
    // at "nothing".
    EXPECT_EQ(out, r.game + "/nothing/data");
    // An application-data folder name that only starts like the game's own is a plain sub-folder.
    EXPECT_EQ(resolve("C:\\APPDATA\\QUORB - The VantrelX\\a", &out), 0);
    EXPECT_EQ(out, r.appdata + "/QUORB - The VantrelX/a");

    EXPECT_EQ(vfs_fopen("C:\\TEMP\\NewDir\\File.Dat", "rb"), nullptr);
    // Code 0 promises only a path: opening for writing creates the file but not its parent folder.
    EXPECT_EQ(vfs_fopen("C:\\TEMP\\NewDir\\File.Dat", "wb"), nullptr);  // its folder does not exist
    FILE* f = vfs_fopen("C:\\TEMP\\new.dat", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(vfs_exists(r.temp + "/new.dat"));
    f = vfs_fopen("c:\\quorb\\DATA\\zevovuro.kpa", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST_F(Vfs, FirstOfTwoCaseVariantsWins) {
    vfs_write(r.temp + "/dup/ABC.txt", "1");
    vfs_write(r.temp + "/dup/abc.TXT", "2");
    std::string out;
    EXPECT_EQ(resolve("C:\\TEMP\\dup\\abc.txt", &out), 1);
    // The guest spelling matches neither file exactly, and folder listings have no guaranteed
    // order, so either file is accepted.
    EXPECT_TRUE(out == r.temp + "/dup/ABC.txt" || out == r.temp + "/dup/abc.TXT") << out;
}

TEST_F(Vfs, AbsolutePathsOutsideTheRootsAreRefused) {
    // QUORBX and TEMPORARY show that a root name must end at a separator. The last entry shows
    // that the root itself needs a backslash after the drive, although forward slashes work
    // further in.
    const char* outside[] = {"C:\\QUORBX\\Data", "C:\\TEMPORARY", "D:\\x.dat", "\\Windows\\x", "/etc/passwd",
                             "C:/QUORB/Data"};
    for (const char* g : outside) {
        // Restarts the count for each path, so that 1 below means this path alone logged the
        // refusal.
        kit_log_begin();
        EXPECT_EQ(resolve(g, nullptr), -1) << g;
        EXPECT_EQ(kit_log_count("vfs: caminho absoluto fora das raízes virtuais"), 1) << g;
    }
}

TEST_F(Vfs, ParentStepsNeverLeaveTheRoots) {
    // Each of these would reach a real file outside its root if ".." were followed.
    vfs_write(r.base + "/secret.txt", "s");
    const char* climbs[] = {
        "C:\\TEMP\\..\\game\\Quorb.exe",
        "C:\\TEMP\\..\\secret.txt",
        "C:\\QUORB\\..\\secret.txt",
        "C:\\QUORB\\Data\\..\\..\\secret.txt",
        "C:\\APPDATA\\QUORB - The Vantrel\\..\\..\\secret.txt",
        "C:\\APPDATA\\..",
        "..\\secret.txt",
        "Data/../../secret.txt",
        "C:\\TEMP\\Stage1\\..\\Stage1\\Sprites.DAT",  // even a climb that comes back is refused
    };
    for (const char* g : climbs) {
        kit_log_begin();
        EXPECT_EQ(resolve(g, nullptr), -1) << g;
        EXPECT_EQ(kit_log_count("vfs: componente \"..\" recusado"), 1) << g;
        EXPECT_EQ(vfs_fopen(g, "rb"), nullptr) << g;
    }
    // Names that only contain dots are ordinary names.
    std::string out;
    // Code 0 rather than -1: the name is merely missing, not refused.
    EXPECT_EQ(resolve("C:\\TEMP\\...", &out), 0);
    EXPECT_EQ(out, r.temp + "/...");
    EXPECT_EQ(resolve("C:\\TEMP\\..x", &out), 0);
}

TEST_F(Vfs, LongComponentsAndShortBuffers) {
    std::string longname(300, 'a');
    std::string out;
    EXPECT_EQ(resolve(("C:\\TEMP\\" + longname).c_str(), &out), 0);
    // An overlong component is split, not cut short: 300 characters become 259 and 41, and none
    // are lost.
    EXPECT_EQ(out, r.temp + "/" + std::string(259, 'a') + "/" + std::string(41, 'a'));
    // A component split after 259 bytes cannot smuggle in a parent step.
    EXPECT_EQ(resolve(("C:\\TEMP\\" + std::string(259, 'b') + "..").c_str(), nullptr), -1);

    char small[16];
    // "/Data/Zevovuro.kpa" alone takes 18 characters, so 16 bytes cannot hold the result; the call
    // fails instead of returning a truncated path.
    EXPECT_EQ(vfs_resolve("C:\\QUORB\\Data\\Zevovuro.kpa", small, sizeof small), -1);
}

TEST_F(Vfs, RootsFollowVfsInit) {
    std::string other = r.base + "/other";
    vfs_write(other + "/Quorb.exe", "MZ2");
    vfs_init(other.c_str(), r.temp.c_str(), r.appdata.c_str());
    std::string out;
    EXPECT_EQ(resolve("C:\\QUORB\\quorb.exe", &out), 1);
    EXPECT_EQ(out, other + "/Quorb.exe");
    // Data exists only below the earlier game folder, so 0 proves that nothing is still looked up
    // there.
    EXPECT_EQ(resolve("C:\\QUORB\\Data", nullptr), 0);
}

}  // namespace

namespace {

TEST_F(Vfs, UnsetRootResolvesNowhere) {
    vfs_init(r.game.c_str(), "", r.appdata.c_str());
    char buf[VFS_HOST_MAX];
    EXPECT_EQ(vfs_resolve("C:\\TEMP\\x.dat", buf, sizeof buf), -1);
    EXPECT_EQ(kit_log_count("vfs: raiz virtual C:\\TEMP sem pasta"), 1);
    EXPECT_EQ(vfs_fopen("C:\\TEMP\\x.dat", "wb"), nullptr);
    // One root without a folder leaves the others working.
    EXPECT_EQ(vfs_resolve("C:\\QUORB\\Quorb.exe", buf, sizeof buf), 1);
}

}  // namespace
