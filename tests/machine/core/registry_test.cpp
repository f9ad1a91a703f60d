// The registration list of translated procedures: its generator, and that
// every generated entry reaches the dispatch table.
#include "kit/kit.h"
#include "machine/registry.h"
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

void write_file(const std::string& path, const std::string& text) {
    // Binary mode keeps the "\r\n" endings of the b.cpp sample exactly as written. The stream
    // creates no directories, so a test must make src/sub before writing into it.
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Returns the raw status of std::system, which is 0 when the script succeeds. The -D options stand
// before -P because CMake sets only the variables defined ahead of the script. Output is
// discarded, so the generator's warnings can't be checked through this helper.
int run_generator(const std::string& src, const std::string& out) {
    std::string cmd = std::string("\"") + QUORB_CMAKE_COMMAND + "\" -DOUT=\"" + out + "\" -DSRC_DIR=\"" + src +
                      "\" -P \"" + QUORB_SOURCE_DIR "/cmake/gen_registry.cmake\" >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The addresses of the table rows, in file order.
std::vector<std::string> rows_of(const std::string& text) {
    std::vector<std::string> v;
    // Matches exactly eight uppercase hex digits on both sides. A row written any other way is
    // skipped, so it shows up as a missing entry in the caller's comparison.
    std::regex row("\\{0x([0-9A-F]{8})u, g_([0-9A-F]{8})\\}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
        // Address and function name are captured separately, so a row that pairs one address with
        // another procedure fails here.
        EXPECT_EQ((*it)[1].str(), (*it)[2].str());
        v.push_back((*it)[1].str());
    }
    return v;
}

}  // namespace

TEST(Registry, GeneratorListsDefinitionsInAddressOrder) {
    std::string dir = kit_tempdir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/src").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/src/sub").c_str(), 0755), 0);
    // The definitions stand in falling address order, so the expected list proves sorting. They
    // also cover the brace on the same line, on the next line and with a one-line body.
    write_file(dir + "/src/a.cpp",
               "#include \"machine/cpu.h\"\n"
               "void g_00500000(guest_cpu* cpu) {\n}\n"
               "void g_004087A4(guest_cpu* cpu)\n{\n}\n"
               "void g_0040879F(guest_cpu* cpu) { cpu->eax = 0; }\n");
    // Only g_005AAAAA counts here: its brace follows a trailing comment and a CRLF line end.
    write_file(dir + "/src/b.cpp",
               "static void g_00400010(guest_cpu* cpu) {}\n"      // not reachable from the list
               "void g_00586220(guest_cpu* cpu);\n"               // a declaration only
               "// void g_00111111(guest_cpu* cpu) {}\n"           // a comment
               "void g_0054e431(guest_cpu* cpu) {}\n"             // not a procedure name (warned about)
               "void g_005AAAAA(guest_cpu* cpu) // the last\r\n{\r\n}\r\n");
    write_file(dir + "/src/sub/d.cpp", "void g_0054E430(guest_cpu *cpu) { }\n");
    write_file(dir + "/src/sub/d_test.cpp", "void g_00999999(guest_cpu* cpu) {}\n");  // tests are not procedures
    write_file(dir + "/src/sub/notes.txt", "void g_00888888(guest_cpu* cpu) {}\n");
    // The test never creates out/, so the generator has to.
    std::string out = dir + "/out/list.cpp";
    ASSERT_EQ(run_generator(dir + "/src", out), 0);
    std::string text = read_file(out);
    // Three entries come from a.cpp, one from b.cpp and one from sub/d.cpp, which shows that
    // subdirectories are searched.
    std::vector<std::string> want = {"0040879F", "004087A4", "00500000", "0054E430", "005AAAAA"};
    EXPECT_EQ(rows_of(text), want) << text;
    EXPECT_NE(text.find("const int g_guest_count = 5;"), std::string::npos) << text;
    for (auto& a : want) EXPECT_NE(text.find("void g_" + a + "(guest_cpu* cpu);"), std::string::npos) << a;

    // An unchanged list is not rewritten (nothing downstream rebuilds).
    struct stat st1, st2;
    ASSERT_EQ(stat(out.c_str(), &st1), 0);
    // Waits 20 ms so that a rewrite would get a later modification time; without the pause, two
    // quick writes could carry the same stamp and pass.
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    ASSERT_EQ(run_generator(dir + "/src", out), 0);
    ASSERT_EQ(stat(out.c_str(), &st2), 0);
    EXPECT_EQ(st1.st_mtim.tv_sec, st2.st_mtim.tv_sec);
    EXPECT_EQ(st1.st_mtim.tv_nsec, st2.st_mtim.tv_nsec);

    // A new procedure appears in the list; a removed one leaves it.
    write_file(dir + "/src/sub/e.cpp", "void g_00401000(guest_cpu* cpu) {}\n");
    write_file(dir + "/src/sub/d.cpp", "// gone\n");
    ASSERT_EQ(run_generator(dir + "/src", out), 0);
    // One procedure came and one went, so the count stays five; only comparing the addresses shows
    // the change.
    want = {"00401000", "0040879F", "004087A4", "00500000", "005AAAAA"};
    EXPECT_EQ(rows_of(read_file(out)), want);
}

TEST(Registry, GeneratorWithNoProceduresGivesAnEmptyList) {
    std::string dir = kit_tempdir();
    ASSERT_EQ(run_generator(dir, dir + "/list.cpp"), 0);
    std::string text = read_file(dir + "/list.cpp");
    EXPECT_NE(text.find("const int g_guest_count = 0;"), std::string::npos) << text;
    EXPECT_TRUE(rows_of(text).empty());
}

TEST(Registry, GeneratorNeedsItsArguments) {
    std::string cmd = std::string("\"") + QUORB_CMAKE_COMMAND + "\" -P \"" QUORB_SOURCE_DIR
                      "/cmake/gen_registry.cmake\" >/dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

TEST(Registry, LinkedListMatchesTheSourceTree) {
    // The list linked into this program was generated from game/; generating
    // it again from the same sources must give the same entries.
    std::string dir = kit_tempdir();
    ASSERT_EQ(run_generator(QUORB_SOURCE_DIR "/game", dir + "/list.cpp"), 0);
    std::vector<std::string> fresh = rows_of(read_file(dir + "/list.cpp"));
    // Must stop the test on a mismatch, since the loop below indexes fresh up to g_guest_count.
    ASSERT_EQ((int)fresh.size(), g_guest_count);
    for (int i = 0; i < g_guest_count; i++) EXPECT_EQ(strtoul(fresh[i].c_str(), nullptr, 16), g_guest_list[i].addr);
}

TEST_F(KitTest, RegisterAllRegistersEveryEntryInOrder) {
    EXPECT_EQ(guest_register_all(), g_guest_count);
    for (int i = 0; i < g_guest_count; i++) {
        if (i) {
            // Strictly less, so this rejects duplicate addresses as well as wrong order.
            EXPECT_LT(g_guest_list[i - 1].addr, g_guest_list[i].addr);
        }
        EXPECT_EQ(dispatch_find_guest(g_guest_list[i].addr), g_guest_list[i].fn) << std::hex << g_guest_list[i].addr;
    }
    // The lookups above prove that each entry is present; counting the occupied slots proves that
    // nothing else is registered.
    int used = 0;
    for (auto& s : g_slots) used += s.fn != nullptr;
    EXPECT_EQ(used, g_guest_count);
    if (g_guest_count > 0) {
        // Between two procedures there is none.
        EXPECT_EQ(dispatch_has_guest(g_guest_list[0].addr + 1), g_guest_count > 1 && g_guest_list[1].addr == g_guest_list[0].addr + 1);
    }
}
