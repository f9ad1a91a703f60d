// File numbers and file statements as the game calls them: Open modes and
// their fatal paths, text lines, positions, Dir over mixed-case names, Kill
// and RmDir confined to the writable folders, and writes that replace the
// old file only when the file is closed.
#include "kit/vfs_fixture.h"
#include "vbrt/vbfile.h"
#include "vbrt/err.h"
#include "platform/host.h"
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

enum : uint32_t { M_INPUT = 1, M_OUTPUT = 2, M_RANDOM = 4, M_APPEND = 8, M_BINARY = 0x20, M_READ = 0x100 };
const uint32_t TRUE16 = 0xFFFF;

class VbFile : public KitTest {
protected:
    vfs_fixture_roots r;
    std::map<std::string, uint32_t> thunks;

    void SetUp() override {
        KitTest::SetUp();
        vbfile_reset_for_tests();
        vb_err_reset_for_tests();
        r = vfs_make_roots();
    }
    void TearDown() override { vbfile_reset_for_tests(); }

    uint32_t call(const char* name, std::initializer_list<uint32_t> args, int* removed = nullptr) {
        auto it = thunks.find(name);
        uint32_t t = it != thunks.end() ? it->second : (thunks[name] = vfs_thunk("MSVBVM60.DLL", name));
        uint32_t esp = g_cpu.esp;
        uint32_t v = kit_call(t, args, removed);
        g_cpu.esp = esp;  // also for the caller-cleaned ones
        return v;
    }
    // Runs f as inside a game run and reports whether it stopped the run.
    template <class F> bool fatal(F f) {
        uint32_t esp = g_cpu.esp;
        g_running = 1;
        bool stopped = false;
        try { f(); } catch (const guest_exit& e) { stopped = e.code == 2; }
        g_running = 0;
        g_cpu.esp = esp;
        return stopped;
    }
    void open(const char* path, uint32_t mode, uint32_t n) { call("__vbaFileOpen", {mode, 0, n, kit_bstr(path)}); }
    void print(uint32_t n, const char* text) { call("__vbaPrintFile", {0, n, kit_bstr(text)}); }
    std::string line(uint32_t n) {
        uint32_t cell = kit_alloc(4);
        call("__vbaLineInputStr", {cell, n});
        return kit_read_bstr(gm_rd32(cell));
    }
    std::string dir(uint32_t var, int32_t attr) { return kit_read_bstr(call("#645", {var, (uint32_t)attr})); }
    void close(uint32_t n) { call("__vbaFileClose", {n}); }
};

TEST_F(VbFile, OpenModesPickHostModes) {
    vfs_write(r.game + "/Data/Stage.txt", "line1\r\n");
    int removed = -1;
    call("__vbaFileOpen", {M_INPUT, 0, 1, kit_bstr("c:\\quorb\\data\\stage.TXT")}, &removed);
    EXPECT_EQ(removed, 16);
    EXPECT_EQ(line(1), "line1");
    EXPECT_EQ(kit_log_count("vb: Open \"c:\\quorb\\data\\stage.TXT\" #1 modo 0x1 -> ok"), 1);

    // Binary on a missing file creates it; Random on an existing one updates in place.
    open("C:\\TEMP\\new.bin", M_BINARY, 2);
    close(2);
    EXPECT_TRUE(vfs_exists(r.temp + "/new.bin"));
    vfs_write(r.temp + "/rec.dat", "ABCDEF");
    open("C:\\TEMP\\REC.DAT", M_RANDOM, 3);
    vb_file* f = vbfile_find(3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->temp[0], 0);  // existing file: written in place
    EXPECT_EQ(vbfile_write(f, "xy", 2), 2u);
    char b[2];
    EXPECT_EQ(vbfile_read(f, b, 2), 2u);  // a read right after a write sees the file
    EXPECT_EQ(std::string(b, 2), "CD");
    close(3);
    EXPECT_EQ(vfs_read(r.temp + "/rec.dat"), "xyCDEF");

    // Append adds at the end; read-only access never creates.
    open("C:\\TEMP\\rec.dat", M_APPEND, 4);
    print(4, "Z");
    close(4);
    EXPECT_EQ(vfs_read(r.temp + "/rec.dat"), "xyCDEFZ\r\n");
    EXPECT_TRUE(fatal([&] { open("C:\\TEMP\\none.dat", M_BINARY | M_READ, 5); }));
    EXPECT_FALSE(vfs_exists(r.temp + "/none.dat"));
}

TEST_F(VbFile, FatalOpenAndNumberPaths) {
    vfs_write(r.temp + "/a.txt", "a");
    struct { const char* what; std::function<void()> f; const char* log; } cases[] = {
        {"missing input", [&] { open("C:\\TEMP\\missing.txt", M_INPUT, 1); }, "Open: arquivo não encontrado (erro 53)"},
        {"outside", [&] { open("D:\\x.txt", M_OUTPUT, 1); }, "Open: arquivo não encontrado (erro 53)"},
        {"parent step", [&] { open("C:\\TEMP\\..\\game\\x", M_OUTPUT, 1); }, "Open: arquivo não encontrado (erro 53)"},
        {"a folder", [&] { open("C:\\TEMP\\", M_BINARY | M_READ, 1); }, "Open: caminho ou arquivo inacessível (erro 75)"},
        {"an empty name", [&] { open("", M_BINARY | M_READ, 1); }, "Open: caminho ou arquivo inacessível (erro 75)"},
        {"number 0", [&] { open("C:\\TEMP\\a.txt", M_INPUT, 0); }, "Open: número de arquivo 0 inválido/em uso"},
        {"number 256", [&] { open("C:\\TEMP\\a.txt", M_INPUT, 256); }, "inválido/em uso"},
        {"busy", [&] { open("C:\\TEMP\\a.txt", M_INPUT, 9); open("C:\\TEMP\\a.txt", M_INPUT, 9); },
         "Open: número de arquivo 9 inválido/em uso"},
        {"eof closed", [&] { call("#571", {7}); }, "arquivo #7 não está aberto (erro 52)"},
        {"line closed", [&] { line(8); }, "arquivo #8 não está aberto (erro 52)"},
        {"print closed", [&] { print(6, "x"); }, "arquivo #6 não está aberto (erro 52)"},
        {"filelen missing", [&] { call("#578", {kit_bstr("C:\\TEMP\\zz")}); }, "FileLen: arquivo não encontrado (erro 53)"},
    };
    for (auto& c : cases) {
        kit_log_begin();
        EXPECT_TRUE(fatal(c.f)) << c.what;
        EXPECT_EQ(kit_log_count(c.log), 1) << c.what << "\n" << kit_log_text();
        vbfile_reset_for_tests();
    }
    EXPECT_FALSE(vfs_exists(r.base + "/game/x"));
    // Closing a number that is not open is no error.
    EXPECT_FALSE(fatal([&] { close(42); }));
}

TEST_F(VbFile, LineInputAndPrintRoundTrip) {
    vfs_write(r.temp + "/t.txt", std::string("ab\r\ncd"));
    open("C:\\TEMP\\t.txt", M_INPUT, 1);
    EXPECT_EQ(call("#571", {1}), 0u);
    EXPECT_EQ(line(1), "ab");
    EXPECT_EQ(line(1), "cd");
    EXPECT_EQ(call("#571", {1}), TRUE16);
    EXPECT_EQ(line(1), "");
    close(1);

    std::string big(5000, 'x');
    vfs_write(r.temp + "/big.txt", big + "\nnext\r\n");
    open("C:\\TEMP\\big.txt", M_INPUT, 1);
    EXPECT_EQ(line(1), std::string(4095, 'x'));
    EXPECT_EQ(line(1), "next");
    close(1);

    open("C:\\APPDATA\\QUORB - The Vantrel\\log.txt", M_OUTPUT, 2);
    print(2, "Olá");
    print(2, "");
    print(2, "€");  // outside Latin-1
    close(2);
    EXPECT_EQ(vfs_read(r.appdata + "/log.txt"), "Ol\xE1\r\n\r\n?\r\n");
    EXPECT_EQ(kit_log_count("jogo> Olá"), 1);
    open("C:\\APPDATA\\log.txt", M_INPUT, 2);
    EXPECT_EQ(line(2), "Olá");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(2), "?");
    close(2);
}

TEST_F(VbFile, SpielstartLineMarksTheLevel) {
    g_test_in_level = 0;
    open("C:\\TEMP\\game.log", M_OUTPUT, 1);
    print(1, "12:00 ---Spielstart Level 1");
    EXPECT_EQ(g_test_in_level, 1);
    print(1, "other");
    EXPECT_EQ(g_test_in_level, 1);
    close(1);
    EXPECT_EQ(vfs_read(r.temp + "/game.log"), "12:00 ---Spielstart Level 1\r\nother\r\n");
}

TEST_F(VbFile, PositionsLengthsAndFreeFile) {
    vfs_write(r.temp + "/ten.bin", "0123456789");
    open("C:\\TEMP\\ten.bin", M_BINARY, 1);
    EXPECT_EQ(call("#570", {1}), 10u);                 // LOF
    call("__vbaFileSeek", {4, 1});                     // Seek #1, 4
    EXPECT_EQ(call("#569", {1}), 3u);                  // Loc
    EXPECT_EQ(call("#568", {1}), 4u);                  // Seek()
    EXPECT_EQ(call("#570", {1}), 10u);                 // LOF keeps the position
    EXPECT_EQ(call("#569", {1}), 3u);
    call("__vbaFileSeek", {1, 1});
    EXPECT_EQ(call("#569", {1}), 0u);
    EXPECT_EQ(call("#568", {1}), 1u);
    call("__vbaFileSeek", {11, 1});
    EXPECT_EQ(call("#571", {1}), TRUE16);
    EXPECT_EQ(call("#578", {kit_bstr("c:\\temp\\TEN.BIN")}), 10u);  // FileLen

    open("C:\\TEMP\\ten.bin", M_INPUT, 2);
    uint32_t none = vfs_var_missing();
    EXPECT_EQ(call("#648", {none}), 3u);
    for (uint32_t n = 3; n < 256; n++) open("C:\\TEMP\\ten.bin", M_INPUT, n);
    EXPECT_EQ(call("#648", {none}), 0u);
    close(0);  // Close without a number closes every file
    EXPECT_EQ(call("#648", {none}), 1u);
    open("C:\\TEMP\\ten.bin", M_INPUT, 1);
    call("#554", {});                                  // Reset
    EXPECT_EQ(vbfile_find(1), nullptr);
}

TEST_F(VbFile, WritesReplaceTheFileOnlyAtClose) {
    vfs_write(r.appdata + "/config.cfg", "OLD");
    open("C:\\APPDATA\\Config.cfg", M_OUTPUT, 1);
    print(1, "NEW");
    // While open the user's file keeps its old contents, and the file being
    // written is not among the folder's entries.
    EXPECT_EQ(vfs_read(r.appdata + "/config.cfg"), "OLD");
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\*.*"), 0), "config.cfg");
    EXPECT_EQ(dir(vfs_var_missing(), 0), "");
    close(1);
    EXPECT_EQ(vfs_read(r.appdata + "/config.cfg"), "NEW\r\n");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(r.appdata)) { (void)e; entries++; }
    EXPECT_EQ(entries, 1);

    // A new Binary file appears only when closed; files still open at the end
    // of the run are committed by vbfile_close_all, byte for byte.
    open("C:\\TEMP\\save1.dat", M_BINARY, 2);
    vb_file* f = vbfile_find(2);
    ASSERT_NE(f, nullptr);
    uint32_t buf = kit_alloc(8);
    gm_wr32(buf, 0x04030201u);
    gm_wr32(buf + 4, 0x00FF0A0Du);
    EXPECT_EQ(vbfile_write_guest(f, buf, 8, "test"), 0);
    EXPECT_FALSE(vfs_exists(r.temp + "/save1.dat"));
    vbfile_close_all();
    EXPECT_EQ(vfs_read(r.temp + "/save1.dat"), std::string("\x01\x02\x03\x04\x0D\x0A\xFF\x00", 8));
}

TEST_F(VbFile, GuestReadsPastTheEndFillZeros) {
    vfs_write(r.temp + "/short.bin", "AB");
    open("C:\\TEMP\\short.bin", M_BINARY, 1);
    vb_file* f = vbfile_get(&g_cpu, 1);
    ASSERT_NE(f, nullptr);
    uint32_t buf = kit_alloc(8);
    gmem_fill(buf, 0x55, 8, "test");
    EXPECT_EQ(vbfile_read_guest(f, buf, 6, "test"), 0);
    EXPECT_EQ(gm_rd32(buf), 0x00004241u);
    EXPECT_EQ(gm_rd16(buf + 4), 0u);
    EXPECT_EQ(gm_rd8(buf + 6), 0x55);
    EXPECT_EQ(vbfile_read_guest(f, 0xFFFFFFF0u, 64, "test"), -1);  // a range past the address space
}

TEST_F(VbFile, DirMatchesWildcardsOverMixedCaseNames) {
    for (const char* n : {"A.DAT", "b.dat", "c.txt", "Slot1.Dat", "x.dat.bak"}) vfs_write(r.temp + "/Save/" + n, "x");
    std::filesystem::create_directories(r.temp + "/Save/Sub.dat");

    auto scan = [&](const char* pattern, int attr) {
        std::multiset<std::string> got;
        std::string s = dir(vfs_var_str(pattern), attr);
        for (int guard = 0; !s.empty() && guard < 20; guard++) {
            got.insert(s);
            s = dir(vfs_var_missing(), attr);
        }
        return got;
    };
    using S = std::multiset<std::string>;
    EXPECT_EQ(scan("c:\\temp\\save\\*.dat", 0), (S{"A.DAT", "b.dat", "Slot1.Dat"}));
    EXPECT_EQ(scan("C:\\TEMP\\SAVE\\*.DAT", 0x10), (S{"A.DAT", "b.dat", "Slot1.Dat", "Sub.dat"}));
    EXPECT_EQ(scan("C:\\TEMP\\Save\\?.dat", 0), (S{"A.DAT", "b.dat"}));
    EXPECT_EQ(scan("C:\\TEMP\\Save\\s*1*", 0), (S{"Slot1.Dat"}));
    EXPECT_EQ(scan("C:\\TEMP\\Save\\*.*", 0), (S{"A.DAT", "b.dat", "c.txt", "Slot1.Dat", "x.dat.bak"}));
    EXPECT_EQ(scan("C:\\TEMP\\Save\\*.*", 0x10),
              (S{".", "..", "A.DAT", "b.dat", "c.txt", "Slot1.Dat", "Sub.dat", "x.dat.bak"}));
    EXPECT_EQ(scan("C:\\TEMP\\Nowhere\\*.dat", 0), S{});
    EXPECT_EQ(kit_log_count("(pasta não existe)"), 1);

    // Without wildcards: the stored spelling of an existing entry.
    EXPECT_EQ(dir(vfs_var_str("c:\\temp\\save\\slot1.dat"), 0), "Slot1.Dat");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\missing.dat"), 0), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\sub.dat"), 0), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\sub.dat"), 0x10), "Sub.dat");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\"), 0x10), ".");
    // A trailing separator names a folder: a file of that name does not match.
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\c.txt\\"), 0x12), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\c.txt\\"), 0), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\save\\sub.dat\\"), 0x12), ".");
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\..\\game"), 0x10), "");  // a parent step is not followed
    // A plain lookup ends any open scan.
    EXPECT_FALSE(dir(vfs_var_str("C:\\TEMP\\Save\\*.dat"), 0).empty());
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\Save\\c.txt"), 0), "c.txt");
    EXPECT_EQ(dir(vfs_var_missing(), 0), "");
}

TEST_F(VbFile, WildMatch) {
    struct { const char* p; const char* n; int want; } cases[] = {
        {"*.dat", "A.DAT", 1}, {"*.dat", "a.dat.bak", 0}, {"*", "", 1}, {"**x", "abx", 1}, {"a?c", "abc", 1},
        {"a?c", "ac", 0}, {"*a*b", "xaaab", 1}, {"*a*b", "xaaa", 0}, {"", "", 1}, {"", "a", 0},
    };
    for (auto& c : cases) EXPECT_EQ(wild_match(c.p, c.n), c.want) << c.p << " " << c.n;
}

TEST_F(VbFile, KillDeletesOnlyBelowTheWritableFolders) {
    vfs_write(r.game + "/Quorb.exe", "MZ");
    vfs_write(r.game + "/x.dat", "keep");
    vfs_write(r.temp + "/Pack/One.BMP", "1");
    vfs_write(r.temp + "/Pack/two.bmp", "2");
    vfs_write(r.temp + "/Pack/keep.txt", "3");
    std::filesystem::create_directories(r.temp + "/Pack/Dir.bmp");
    std::filesystem::create_directory_symlink(r.game, r.temp + "/link");

    struct { const char* path; int deleted; int err; const char* suffix; } cases[] = {
        {"C:\\QUORB\\x.dat", 0, 75, " (fora das pastas do port: recusado)"},
        {"C:\\TEMP\\..\\QUORB\\*.*", 0, 75, " (fora das pastas do port: recusado)"},
        {"C:\\TEMP\\..\\game\\*.*", 0, 75, " (fora das pastas do port: recusado)"},
        {"C:\\TEMP\\..\\game\\x.dat", 0, 75, " (fora das pastas do port: recusado)"},
        {"C:\\TEMP\\link\\*.*", 0, 75, " (fora das pastas do port: recusado)"},    // a link out of the folder
        {"C:\\TEMP\\link\\x.dat", 0, 75, " (fora das pastas do port: recusado)"},
        {"C:\\TEMP\\Pack\\", 0, 53, " (erro)"},
        {"C:\\TEMP\\Pack\\*.tmp", 0, 53, " (erro)"},
        {"C:\\TEMP\\Nowhere\\*.bmp", 0, 53, " (erro)"},
        {"C:\\TEMP\\Pack\\missing.bmp", 0, 53, " (erro)"},
        {"C:\\TEMP\\Pack\\dir.bmp", 0, 53, " (erro)"},
        {"c:\\temp\\pack\\*.BMP", 2, 0, ""},
        {"C:\\TEMP\\pack\\KEEP.TXT", 1, 0, ""},
    };
    for (auto& c : cases) {
        kit_log_begin();
        vb_err_clear();
        call("#529", {vfs_var_str(c.path)});
        EXPECT_EQ(vb_err_number(), c.err) << c.path;
        std::string want = "vb: Kill \"" + std::string(c.path) + "\" -> " + std::to_string(c.deleted) + " apagado(s)" + c.suffix;
        EXPECT_EQ(kit_log_count(want.c_str()), 1) << want << "\n" << kit_log_text();
    }
    EXPECT_EQ(vfs_read(r.game + "/Quorb.exe"), "MZ");
    EXPECT_EQ(vfs_read(r.game + "/x.dat"), "keep");
    EXPECT_FALSE(vfs_exists(r.temp + "/Pack/One.BMP"));
    EXPECT_FALSE(vfs_exists(r.temp + "/Pack/keep.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(r.temp + "/Pack/Dir.bmp"));
}

TEST_F(VbFile, MkDirAndRmDirStayInsideTheRoots) {
    call("#531", {kit_bstr("C:\\TEMP\\Extract\\Level1")});
    EXPECT_TRUE(std::filesystem::is_directory(r.temp + "/Extract/Level1"));
    EXPECT_EQ(kit_log_count("vb: MkDir \"C:\\TEMP\\Extract\\Level1\""), 1);
    call("#531", {kit_bstr("C:\\TEMP\\..\\escaped")});
    EXPECT_FALSE(vfs_exists(r.base + "/escaped"));
    call("#531", {kit_bstr("C:\\TEMP\\extract")});  // exists: nothing, no error
    EXPECT_EQ(vb_err_number(), 0);

    std::filesystem::create_directories(r.game + "/Data");
    std::filesystem::create_directories(r.base + "/outside");
    std::filesystem::create_directory_symlink(r.base + "/outside", r.temp + "/lnk");
    struct { const char* path; int err; } cases[] = {
        {"C:\\TEMP\\extract\\level1", 0},
        {"C:\\TEMP\\extract\\level1", 76},
        {"C:\\QUORB\\Data", 75},
        {"C:\\TEMP\\..\\game\\Data", 75},
        {"C:\\TEMP\\lnk", 75},
        {"C:\\TEMP\\", 75},
        {"C:\\TEMP\\.", 75},   // the folder itself is not strictly below itself
    };
    for (auto& c : cases) {
        kit_log_begin();
        vb_err_clear();
        call("#532", {kit_bstr(c.path)});
        EXPECT_EQ(vb_err_number(), c.err) << c.path;
        std::string want = "vb: RmDir \"" + std::string(c.path) + "\"" + (c.err ? " (falhou)" : "");
        EXPECT_EQ(kit_log_count(want.c_str()), 1) << want << "\n" << kit_log_text();
    }
    EXPECT_FALSE(vfs_exists(r.temp + "/Extract/Level1"));
    EXPECT_TRUE(std::filesystem::is_directory(r.game + "/Data"));
    EXPECT_TRUE(std::filesystem::is_directory(r.base + "/outside"));
    EXPECT_TRUE(std::filesystem::is_directory(r.temp));
}

}  // namespace

namespace {

TEST_F(VbFile, UnfinishedWritesKeepTheOldFile) {
    // After a fatal stop the new contents are dropped.
    vfs_write(r.appdata + "/Highscore.dat", "SCORES");
    open("C:\\APPDATA\\Highscore.dat", M_OUTPUT, 1);
    print(1, "half");
    vbfile_discard_all();
    EXPECT_EQ(vfs_read(r.appdata + "/Highscore.dat"), "SCORES");
    EXPECT_EQ(kit_log_count("não foi concluído"), 1);

    // A write the disk refuses (here: the file-size limit) never replaces the old file.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit lim = {64, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    open("C:\\APPDATA\\Highscore.dat", M_OUTPUT, 1);
    print(1, std::string(200, 'x').c_str());
    close(1);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(vfs_read(r.appdata + "/Highscore.dat"), "SCORES");
    EXPECT_EQ(kit_log_count("não foi possível gravar"), 1);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(r.appdata)) { (void)e; entries++; }
    EXPECT_EQ(entries, 1);
}

// Every row of the file binding table names a run-time export and removes
// exactly the argument words that export takes, called with valid arguments
// (file number 1 open on an existing file).
TEST_F(VbFile, ImportRowsMatchTheExportTable) {
    vfs_write(r.temp + "/row.txt", "line\r\n");
    const uint32_t cell = kit_alloc(4);
    std::map<std::string, std::function<std::vector<uint32_t>()>> args = {
        {"__vbaFileOpen", [] { vbfile_reset_for_tests(); return std::vector<uint32_t>{M_BINARY, 0, 1, kit_bstr("C:\\TEMP\\row.txt")}; }},
        {"__vbaFileClose", [] { return std::vector<uint32_t>{1}; }},
        {"__vbaFileSeek", [] { return std::vector<uint32_t>{1, 1}; }},
        {"__vbaLineInputStr", [&] { return std::vector<uint32_t>{cell, 1}; }},
        {"__vbaPrintFile", [] { return std::vector<uint32_t>{0, 1, kit_bstr("x")}; }},
        {"#529", [] { return std::vector<uint32_t>{vfs_var_str("C:\\TEMP\\none.txt")}; }},
        {"#531", [] { return std::vector<uint32_t>{kit_bstr("C:\\TEMP\\sub")}; }},
        {"#532", [] { return std::vector<uint32_t>{kit_bstr("C:\\TEMP\\sub")}; }},
        {"#554", [] { return std::vector<uint32_t>{}; }},
        {"#568", [] { return std::vector<uint32_t>{1}; }},
        {"#569", [] { return std::vector<uint32_t>{1}; }},
        {"#570", [] { return std::vector<uint32_t>{1}; }},
        {"#571", [] { return std::vector<uint32_t>{1}; }},
        {"#578", [] { return std::vector<uint32_t>{kit_bstr("C:\\TEMP\\row.txt")}; }},
        {"#580", [] { return std::vector<uint32_t>{kit_bstr("C:\\TEMP\\row.txt"), 0}; }},
        {"#645", [] { return std::vector<uint32_t>{vfs_var_str("C:\\TEMP\\*.txt"), 0}; }},
        {"#648", [] { return std::vector<uint32_t>{vfs_var_missing()}; }},
    };
    int checked = 0;
    for (const rt_import* row = g_rt_imports_file; row->name; row++) {
        SCOPED_TRACE(row->name);
        const vb_export* e = vb_export_find(row->name);
        ASSERT_NE(e, nullptr) << "not an export of the run-time";
        auto it = args.find(row->name);
        ASSERT_NE(it, args.end()) << "row without arguments in this test";
        if (!vbfile_find(1)) call("__vbaFileOpen", {M_BINARY, 0, 1, kit_bstr("C:\\TEMP\\row.txt")});
        std::vector<uint32_t> a = it->second();
        uint32_t t = vfs_thunk("MSVBVM60.DLL", row->name);
        uint32_t esp = g_cpu.esp;
        int removed = -1;
        EXPECT_FALSE(fatal([&] { kit_call_v(t, a, &removed); }));
        g_cpu.esp = esp;
        EXPECT_EQ(removed, 4 * e->words);
        checked++;
    }
    EXPECT_EQ(checked, (int)args.size());
}

}  // namespace

namespace {

const uint32_t M_WRITE = 0x200;

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(folder)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(VbFile, AppdataUpdateGoesThroughACopy) {
    const std::string cfg = r.appdata + "/config.cfg";
    vfs_write(cfg, "OLDOLDOLDTAIL");
    // Opened for writing, dropped after a fatal stop: the old bytes stay.
    open("C:\\APPDATA\\QUORB - The Vantrel\\config.cfg", M_BINARY | M_WRITE, 1);
    vb_file* f = vbfile_find(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vbfile_write(f, "NEWNEW", 6), 6u);
    EXPECT_EQ(vfs_read(cfg), "OLDOLDOLDTAIL");
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\*.*"), 0), "config.cfg");
    EXPECT_EQ(dir(vfs_var_missing(), 0), "");
    vbfile_discard_all();
    EXPECT_EQ(vfs_read(cfg), "OLDOLDOLDTAIL");
    EXPECT_EQ(entries(r.appdata), std::vector<std::string>{"config.cfg"});

    // Read, then written from the position reached; Close commits the new
    // bytes with the old tail.
    open("C:\\APPDATA\\config.cfg", M_BINARY | M_WRITE, 1);
    f = vbfile_find(1);
    ASSERT_NE(f, nullptr);
    char b[3];
    EXPECT_EQ(vbfile_read(f, b, 3), 3u);
    EXPECT_EQ(std::string(b, 3), "OLD");
    EXPECT_EQ(vbfile_write(f, "NEW", 3), 3u);
    EXPECT_EQ(vbfile_read(f, b, 3), 3u);
    EXPECT_EQ(std::string(b, 3), "OLD");
    close(1);
    EXPECT_EQ(vfs_read(cfg), "OLDNEWOLDTAIL");
    EXPECT_EQ(entries(r.appdata), std::vector<std::string>{"config.cfg"});

    // Opened and closed without a write: nothing changes.
    open("C:\\APPDATA\\config.cfg", M_BINARY, 1);
    close(1);
    EXPECT_EQ(vfs_read(cfg), "OLDNEWOLDTAIL");
    EXPECT_EQ(entries(r.appdata), std::vector<std::string>{"config.cfg"});
}

TEST_F(VbFile, AppdataKillIsUndoneUnlessTheRunEndsWell) {
    const std::string hs = r.appdata + "/Highscore.dat";
    auto kill = [&](const char* p) {
        vb_err_clear();
        call("#529", {vfs_var_str(p)});
        return vb_err_number();
    };
    // Killed: hidden from Dir, Kill and Open.
    vfs_write(hs, "SCORES");
    EXPECT_EQ(kill("C:\\APPDATA\\Highscore.dat"), 0);
    EXPECT_FALSE(vfs_exists(hs));
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\Highscore.dat"), 0), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\Highscore.dat.quorbold"), 0), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\*.*"), 0), "");
    EXPECT_EQ(kill("C:\\APPDATA\\Highscore.dat"), 53);
    EXPECT_EQ(kill("C:\\APPDATA\\Highscore.dat.quorbold"), 53);
    EXPECT_EQ(kill("C:\\APPDATA\\*.*"), 53);
    EXPECT_TRUE(fatal([&] { open("C:\\APPDATA\\Highscore.dat.quorbold", M_INPUT, 1); }));
    vbfile_reset_for_tests();  // ends the run well: the kept copy goes
    EXPECT_TRUE(entries(r.appdata).empty());

    // The run stops before the new file is complete: the next start puts the old one back.
    vfs_write(hs, "SCORES");
    EXPECT_EQ(kill("C:\\APPDATA\\highscore.DAT"), 0);
    open("C:\\APPDATA\\Highscore.dat", M_BINARY, 1);
    EXPECT_EQ(vbfile_write(vbfile_find(1), "HALF", 4), 4u);
    vbfile_discard_all();
    EXPECT_FALSE(vfs_exists(hs));
    vfs_write(r.appdata + "/config.cfg.quorbtmp", "stale");
    vfs_write(r.appdata + "/Save/1.sav", "SLOT");
    EXPECT_EQ(kill("C:\\APPDATA\\Save\\1.sav"), 0);
    vfs_write(r.appdata + "/Other.dat", "NOW");
    vfs_write(r.appdata + "/Other.dat.quorbold", "BEFORE");
    kit_log_begin();
    vbfile_sweep();
    EXPECT_EQ(vfs_read(hs), "SCORES");
    EXPECT_EQ(vfs_read(r.appdata + "/Save/1.sav"), "SLOT");
    EXPECT_EQ(vfs_read(r.appdata + "/Other.dat"), "NOW");  // a kept copy never replaces an existing file
    EXPECT_EQ(entries(r.appdata), (std::vector<std::string>{"Highscore.dat", "Other.dat", "Save"}));
    EXPECT_EQ(kit_log_count("restaurado"), 2) << kit_log_text();

    // Killed and written again: the commit drops the kept copy.
    EXPECT_EQ(kill("C:\\APPDATA\\Highscore.dat"), 0);
    open("C:\\APPDATA\\Highscore.dat", M_BINARY, 1);
    EXPECT_EQ(vbfile_write(vbfile_find(1), "NEW", 3), 3u);
    close(1);
    EXPECT_EQ(vfs_read(hs), "NEW");
    EXPECT_EQ(entries(r.appdata), (std::vector<std::string>{"Highscore.dat", "Other.dat", "Save"}));

    // Killed and not written again: gone once the run ends well.
    EXPECT_EQ(kill("C:\\APPDATA\\Other.dat"), 0);
    EXPECT_EQ(kill("C:\\APPDATA\\Save\\1.sav"), 0);
    vbfile_close_all();
    EXPECT_EQ(entries(r.appdata), (std::vector<std::string>{"Highscore.dat", "Save"}));
    EXPECT_TRUE(entries(r.appdata + "/Save").empty());

    // Outside the appdata folder a Kill deletes at once.
    vfs_write(r.temp + "/x.tmp", "x");
    EXPECT_EQ(kill("C:\\TEMP\\x.tmp"), 0);
    EXPECT_TRUE(entries(r.temp).empty());
}

// Every entry below folder (sub-folders too), as paths relative to it.
std::set<std::string> tree(const std::string& folder) {
    std::set<std::string> v;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder))
        v.insert(std::filesystem::relative(e.path(), folder).string());
    return v;
}

// A name of n bytes (the host's folder entries hold up to 255).
std::string name_of(size_t n, char c) { return std::string(n - 4, c) + ".dat"; }

// Any name the host can hold opens for writing: the temporary name is short,
// and the numbers open at once in one folder each have their own. A name
// past what the host holds fails at Open, as a missing file does.
TEST_F(VbFile, LongNamesOpenAndOpenFilesNeverShareATemporary) {
    const std::string n255 = name_of(255, 'L'), n247 = name_of(247, 'M');
    vfs_write(r.appdata + "/" + n255, "OLD-OLD");
    open(("C:\\TEMP\\" + n255).c_str(), M_OUTPUT, 1);
    open(("C:\\TEMP\\" + n247).c_str(), M_BINARY, 2);
    open("C:\\TEMP\\s.txt", M_OUTPUT, 200);
    open(("C:\\APPDATA\\" + n255).c_str(), M_BINARY | M_WRITE, 3);  // updated through a copy
    print(1, "ONE");
    EXPECT_EQ(vbfile_write(vbfile_find(2), "TWO", 3), 3u);
    print(200, "S");
    EXPECT_EQ(vbfile_write(vbfile_find(3), "NEW", 3), 3u);
    std::vector<std::string> temps = entries(r.temp);
    ASSERT_EQ(temps.size(), 3u);
    for (const std::string& t : temps) {
        EXPECT_LE(t.size(), 16u) << t;
        EXPECT_EQ(t.substr(t.size() - 9), ".quorbtmp") << t;
    }
    EXPECT_EQ(std::set<std::string>(temps.begin(), temps.end()).size(), 3u);
    EXPECT_EQ(dir(vfs_var_str("C:\\TEMP\\*.*"), 0), "");
    EXPECT_EQ(entries(r.appdata).size(), 2u);  // the old file and its copy
    close(0);
    EXPECT_EQ(entries(r.temp), (std::vector<std::string>{n255, n247, "s.txt"}));
    EXPECT_EQ(vfs_read(r.temp + "/" + n255), "ONE\r\n");
    EXPECT_EQ(vfs_read(r.temp + "/" + n247), "TWO");
    EXPECT_EQ(vfs_read(r.temp + "/s.txt"), "S\r\n");
    EXPECT_EQ(entries(r.appdata), std::vector<std::string>{n255});
    EXPECT_EQ(vfs_read(r.appdata + "/" + n255), "NEW-OLD");

    const std::string n256 = name_of(256, 'N');
    kit_log_begin();
    EXPECT_TRUE(fatal([&] { open(("C:\\TEMP\\" + n256).c_str(), M_OUTPUT, 4); }));
    EXPECT_EQ(kit_log_count(("vb: Open \"C:\\TEMP\\" + n256 + "\" #4 modo 0x2 -> FALHOU").c_str()), 1);
    EXPECT_EQ(vbfile_find(4), nullptr);
    EXPECT_EQ(entries(r.temp).size(), 3u);
}

// A Kill of a long appdata name keeps it as well, and a run that stops while
// files are being written and killed leaves only names the next start-up
// sweep knows: after it every file is as it was before the run.
TEST_F(VbFile, ACrashLeavesOnlyNamesTheStartUpSweepPutsRight) {
    auto kill = [&](const std::string& p) {
        vb_err_clear();
        call("#529", {vfs_var_str(p.c_str())});
        return vb_err_number();
    };
    const std::string n255 = name_of(255, 'L'), n250 = name_of(250, 'S');
    const std::map<std::string, std::string> before = {
        {"Highscore.dat", "SCORES"}, {n255, "LONG"}, {"Save/1.sav", "SLOT"}, {"config.cfg", "CFG"}};
    for (const auto& f : before) vfs_write(r.appdata + "/" + f.first, f.second);
    EXPECT_EQ(kill("C:\\APPDATA\\" + n255), 0);
    EXPECT_EQ(dir(vfs_var_str(("C:\\APPDATA\\" + n255).c_str()), 0), "");
    EXPECT_EQ(kill("C:\\APPDATA\\Highscore.dat"), 0);
    open("C:\\APPDATA\\Highscore.dat", M_BINARY, 1);
    open(("C:\\APPDATA\\" + n255).c_str(), M_OUTPUT, 2);
    open(("C:\\APPDATA\\Save\\" + n250).c_str(), M_OUTPUT, 3);
    open("C:\\APPDATA\\config.cfg", M_BINARY | M_WRITE, 4);
    for (uint32_t n = 1; n <= 4; n++) EXPECT_EQ(vbfile_write(vbfile_find(n), "HALF", 4), 4u) << n;
    EXPECT_EQ(kill("C:\\APPDATA\\Save\\1.sav"), 0);
    // Nothing the run-time keeps aside is visible to the game, also by a
    // path through the kept folder.
    std::set<std::string> listed;
    for (std::string e = dir(vfs_var_str("C:\\APPDATA\\*.*"), 0x10); !e.empty(); e = dir(vfs_var_missing(), 0x10))
        listed.insert(e);
    EXPECT_EQ(listed, (std::set<std::string>{".", "..", "config.cfg", "Save"}));
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\.quorbold\\Highscore.dat"), 0), "");
    EXPECT_EQ(dir(vfs_var_str("C:\\APPDATA\\.quorbold\\*.*"), 0), "");
    EXPECT_EQ(kill("C:\\APPDATA\\.quorbold\\Highscore.dat"), 53);
    EXPECT_EQ(kill("C:\\APPDATA\\.quorbold\\*.*"), 53);
    EXPECT_TRUE(fatal([&] { open("C:\\APPDATA\\.quorbold\\Highscore.dat", M_INPUT, 9); }));

    // The next start-up sees only the disk as the stop left it.
    kit_log_begin();
    vbfile_sweep();
    EXPECT_EQ(tree(r.appdata), (std::set<std::string>{"Highscore.dat", n255, "Save", "Save/1.sav", "config.cfg"}));
    for (const auto& f : before) EXPECT_EQ(vfs_read(r.appdata + "/" + f.first), f.second) << f.first;
    EXPECT_EQ(kit_log_count("restaurado"), 3) << kit_log_text();
    EXPECT_EQ(kit_log_count("gravação inacabada"), 4) << kit_log_text();
    vbfile_discard_all();
    EXPECT_EQ(tree(r.appdata), (std::set<std::string>{"Highscore.dat", n255, "Save", "Save/1.sav", "config.cfg"}));
}

}  // namespace
