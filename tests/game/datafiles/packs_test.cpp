// Pack members: which members a request extracts, the names they are written
// under, what a second extraction and the remember flag do, the refusal of
// names and lengths a pack must not hold, and the removal with its retries.
#include <filesystem>
#include <set>
#include "kit/pack_kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "vbrt/err.h"
#include "vbrt/safearray.h"
#include "vbrt/vbfile.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> s;
    if (!fs::exists(dir)) return s;
    for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
}

// Every file below dir, as paths relative to it.
std::set<std::string> tree(const std::string& dir) {
    std::set<std::string> s;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) s.insert(fs::relative(e.path(), dir).string());
    return s;
}

bool no_file_open() {
    for (uint32_t n = 1; n < VBFILE_COUNT; n++)
        if (vbfile_find(n)) return false;
    return true;
}

class PacksTest : public PackTest {
public:
    void SetUp() override {
        PackTest::SetUp();
        write_pack("p.kpa", {{"a.wav", "AAAA"}, {"b.dat", "BB"}, {"c.txt", "C"}});
    }
};

struct mode_case { const char* what; const char* list; std::set<std::string> expected; };

TEST_F(PacksTest, TheMemberListSelectsByModeAndMatchesWholeItemsWithoutCase) {
    const mode_case cases[] = {
        {"include two", "a.wav" PK_INCLUDE "c.txt" PK_INCLUDE, {"a.wav", "c.txt"}},
        {"both markers: include", "a.wav" PK_INCLUDE "b.dat" PK_EXCLUDE, {"a.wav"}},
        {"exclude one", "b.dat" PK_EXCLUDE, {"a.wav", "c.txt"}},
        {"no marker: all", "b.dat", {"a.wav", "b.dat", "c.txt"}},
        {"no list: all", nullptr, {"a.wav", "b.dat", "c.txt"}},
        {"without case", "A.WAV" PK_INCLUDE "C.Txt" PK_INCLUDE, {"a.wav", "c.txt"}},
        {"a tail is no match", "xa.wav" PK_INCLUDE "bb.dat" PK_INCLUDE, {}},
    };
    for (const mode_case& c : cases) {
        fs::remove_all(roots.temp + "/kpx");
        std::string request = c.list ? std::string("p.kpa" PK_SEP) + c.list : "p.kpa";
        EXPECT_EQ(extract(request), folder_guest("p.kpa")) << c.what;
        EXPECT_EQ(files_in(folder_host("p.kpa")), c.expected) << c.what;
        EXPECT_TRUE(no_file_open()) << c.what;
        if (c.expected.count("a.wav")) {
            EXPECT_EQ(vfs_read(member_host("p.kpa", "a.wav")), "AAAA") << c.what;
        }
        if (c.expected.count("c.txt")) {
            EXPECT_EQ(vfs_read(member_host("p.kpa", "c.txt")), "C") << c.what;
        }
    }
    EXPECT_TRUE(logs.empty());  // logging off
}

TEST_F(PacksTest, TheSevenLettersBecomeTheirLiteralsForTheFileAndTheList) {
    write_pack("l.kpa", {{"gr\xFC\xDF" "e.txt", "hi"}, {"\xFC\xDC\xE4\xC4\xF6\xD6\xDF", "all"}, {"\xE9t\xE9", "e"}});
    extract("l.kpa" PK_SEP "gruesse.txt" PK_INCLUDE "ueUeaeAeoeOess" PK_INCLUDE "\xC3\xA9t\xC3\xA9" PK_INCLUDE);
    EXPECT_EQ(vfs_read(member_host("l.kpa", "gruesse.txt")), "hi");
    EXPECT_EQ(vfs_read(member_host("l.kpa", "ueUeaeAeoeOess")), "all");
    EXPECT_EQ(vfs_read(member_host("l.kpa", "\xC3\xA9t\xC3\xA9")), "e");  // any other byte is its own character
    EXPECT_EQ(files_in(folder_host("l.kpa")).size(), 3u);
}

TEST_F(PacksTest, ASecondExtractionKeepsTheMembersAlreadyThere) {
    extract("p.kpa");
    write_pack("p.kpa", {{"a.wav", "new contents"}, {"d.new", "D"}});
    extract("p.kpa");
    EXPECT_EQ(vfs_read(member_host("p.kpa", "a.wav")), "AAAA");
    EXPECT_EQ(vfs_read(member_host("p.kpa", "d.new")), "D");
}

TEST_F(PacksTest, LoggingAndTheRememberFlag) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    write_pack("empty.kpa", {});
    EXPECT_EQ(extract("empty.kpa", "C:\\QUORB\\", true), folder_guest("empty.kpa"));
    EXPECT_TRUE(fs::is_directory(folder_host("empty.kpa")));
    EXPECT_TRUE(files_in(folder_host("empty.kpa")).empty());
    extract("p.kpa" PK_SEP "a.wav" PK_INCLUDE, "C:\\QUORB\\", false);
    EXPECT_EQ(logs, (std::vector<std::string>{"extract empty.kpa r True",
                                              "extract p.kpa" PK_SEP "a.wav" PK_INCLUDE " r False"}));
    uint32_t sa = gm_rd32(me + me::ExtractionFolders);
    ASSERT_NE(gk_elem(sa, 1), 0u);
    EXPECT_EQ(gk_elem(sa, 2), 0u);
    EXPECT_EQ(gi_read_str(gk_elem(sa, 0)), "");
    EXPECT_EQ(gi_read_str(gk_elem(sa, 1)), "empty.kpa" PK_SEP "C:\\QUORB\\");

    // An erased list: UBound fails (Err 9, -1) and the entry lands in element 0.
    sa_destroy(me + me::ExtractionFolders);
    extract("p.kpa", "C:\\QUORB\\", true);
    sa = gm_rd32(me + me::ExtractionFolders);
    EXPECT_EQ(gi_read_str(gk_elem(sa, 0)), "p.kpa" PK_SEP "C:\\QUORB\\");
    EXPECT_EQ(gk_elem(sa, 1), 0u);
}

TEST_F(PacksTest, NamesThatWouldLeaveTheFolderAreSkipped) {
    write_pack("evil.kpa", {{"..\\evil", "x"}, {"a\\b", "x"}, {"../up", "x"}, {"c:x", "x"}, {"tab\x01", "x"},
                            {"..", "x"}, {"ok.txt", "ok"}});
    extract("evil.kpa");
    EXPECT_EQ(tree(roots.base), (std::set<std::string>{"temp/kpx/evil.kpa~/ok.txt", "game/Data/evil.kpa",
                                                       "game/Data/p.kpa"}));
    EXPECT_EQ(kit_log_count("com nome fora da pasta de extração: ignorado"), 6);

    // A pack name with a parent step: nothing is made, opened or written.
    EXPECT_EQ(extract("..\\..\\APPDATA\\p.kpa"), "C:\\TEMP\\" PK_PARENT "..\\..\\APPDATA\\p.kpa~\\");
    EXPECT_EQ(extract("C:\\x.kpa"), "C:\\TEMP\\" PK_PARENT "C:\\x.kpa~\\");
    EXPECT_EQ(kit_log_count("pedido de extração recusado"), 2);
    EXPECT_EQ(tree(roots.base).size(), 3u);
    EXPECT_TRUE(no_file_open());
}

// Every name a kpa can hold that one host file can be named after is
// written under it, up to 255 bytes; a name whose host form passes that (a
// byte from 0x80 up is two in UTF-8, each of the seven letters two
// characters) is set aside with a line and the walk goes on.
TEST_F(PacksTest, LongMemberNamesAreWrittenAndNamesNoHostFileCanTakeAreSetAside) {
    std::vector<kit_kpa_member> members;
    std::set<std::string> written;
    for (size_t n : {240, 246, 247, 250, 254, 255}) {
        std::string name = std::string(n - 4, (char)('a' + n % 26)) + ".dat";
        members.push_back({name, "member " + std::to_string(n)});
        written.insert(name);
    }
    members.push_back({std::string(128, '\xE9'), "256 bytes as UTF-8"});
    members.push_back({std::string(128, '\xFC'), "256 bytes as its literals"});
    members.push_back({std::string(127, '\xE9'), "254 bytes as UTF-8"});
    members.push_back({"z.txt", "Z"});
    std::string e254;
    for (int i = 0; i < 127; i++) e254 += "\xC3\xA9";
    written.insert(e254);
    written.insert("z.txt");
    write_pack("long.kpa", members);

    EXPECT_EQ(extract("long.kpa"), folder_guest("long.kpa"));
    EXPECT_EQ(files_in(folder_host("long.kpa")), written);
    for (size_t n : {240, 255}) {
        std::string name = std::string(n - 4, (char)('a' + n % 26)) + ".dat";
        EXPECT_EQ(vfs_read(member_host("long.kpa", name)), "member " + std::to_string(n)) << n;
    }
    EXPECT_EQ(vfs_read(member_host("long.kpa", "z.txt")), "Z");
    EXPECT_EQ(kit_log_count("com nome que o sistema de arquivos não comporta: ignorado"), 2) << kit_log_text();
    EXPECT_EQ(kit_log_count("Open: arquivo não encontrado"), 0);
    EXPECT_TRUE(no_file_open());

    // The removal lists, deletes and removes them all.
    remove(folder_guest("long.kpa"));
    EXPECT_FALSE(fs::exists(roots.temp + "/kpx"));
}

TEST_F(PacksTest, LengthsNoPackCanHoldEndTheWalkWithThePackClosed) {
    struct length_case { const char* what; kit_kpa_member bad; };
    kit_kpa_member negative{"b.dat", "BB"};
    negative.packed_size = 0xFFFFFFE8;  // -24: a seek back to the entry itself
    kit_kpa_member long_name{"b.dat", "BB"};
    long_name.name_len = 256;
    kit_kpa_member no_name{"", "BB"};
    kit_kpa_member huge{"b.dat", "BB"};
    huge.size = 0x10000001;
    kit_kpa_member past_end{"b.dat", "BB"};
    past_end.packed_size = 1000;
    kit_kpa_member long_packed_name{"b.dat", "BB"};
    long_packed_name.packed_name_len = 4097;
    const length_case cases[] = {{"negative packed size", negative}, {"name over 255", long_name},
                                 {"empty name", no_name},            {"size over 256 MiB", huge},
                                 {"packed past the end", past_end},  {"packed name over 4096", long_packed_name}};
    for (const length_case& c : cases) {
        fs::remove_all(roots.temp + "/kpx");
        write_pack("len.kpa", {{"a.wav", "AAAA"}, c.bad, {"c.txt", "C"}});
        // b.dat is not asked for: its data would be passed over by a seek.
        extract("len.kpa" PK_SEP "a.wav" PK_INCLUDE "c.txt" PK_INCLUDE);
        EXPECT_EQ(files_in(folder_host("len.kpa")), (std::set<std::string>{"a.wav"})) << c.what;
        EXPECT_TRUE(no_file_open()) << c.what;
    }
    EXPECT_EQ(kit_log_count("leitura do pacote encerrada"), 6);
}

TEST_F(PacksTest, AStreamThatDoesNotInflateIsNotWritten) {
    kit_kpa_member bad_data{"b.dat", "BB"};
    bad_data.packed_data = "not a zlib stream";
    kit_kpa_member bad_name{"x", "X"};
    bad_name.packed_name = "garbage!";
    write_pack("dmg.kpa", {{"a.wav", "AAAA"}, bad_data, bad_name, {"c.txt", "C"}});
    extract("dmg.kpa");
    EXPECT_EQ(files_in(folder_host("dmg.kpa")), (std::set<std::string>{"a.wav", "c.txt"}));
    EXPECT_EQ(kit_log_count("membro \"b.dat\" danificado (zlib -3): não gravado"), 1);
    EXPECT_EQ(kit_log_count("nome de membro danificado (zlib -3)"), 1);
}

// The same walk over the game's own inflation (through its zlib Declare).
TEST_F(PacksTest, TheGamesOwnInflationGivesTheSameMembers) {
    gi_declares();
    for (const char* n : {"__vbaAryDestruct", "__vbaAryCopy", "__vbaFpUI1"}) gi_import(n);
    dispatch_register_guest(0x57F8A0u, g_0057F8A0);
    kit_kpa_member bad_data{"b.dat", "BB"};
    bad_data.packed_data = "not a zlib stream";
    write_pack("own.kpa", {{"gr\xFC\xDF" "e.txt", std::string(5000, 'x') + "end"}, bad_data, {"c.txt", "C"}});
    extract("own.kpa");
    EXPECT_EQ(files_in(folder_host("own.kpa")), (std::set<std::string>{"gruesse.txt", "c.txt"}));
    EXPECT_EQ(vfs_read(member_host("own.kpa", "gruesse.txt")), std::string(5000, 'x') + "end");
    EXPECT_EQ(kit_log_count("membro \"b.dat\" danificado"), 1);
    EXPECT_EQ(gi_call_count("inflate"), 0);
}

TEST_F(PacksTest, RemovalDeletesTheFilesTheFolderAndTheEmptyParent) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    extract("p.kpa");
    extract("p.kpa");  // the second pass makes the members normal files: both kinds go
    logs.clear();
    remove(folder_guest("p.kpa"));
    EXPECT_FALSE(fs::exists(roots.temp + "/kpx"));
    EXPECT_TRUE(fs::exists(roots.game + "/Data/p.kpa"));
    EXPECT_EQ(logs, (std::vector<std::string>{"remove"}));
    EXPECT_EQ(gi_call_count("pump"), 1);
    EXPECT_TRUE(pacing.empty());

    // A parent that still holds another pack's folder stays.
    extract("p.kpa");
    write_pack("q.kpa", {{"q", "Q"}});
    extract("q.kpa");
    remove(folder_guest("p.kpa"));
    EXPECT_EQ(files_in(roots.temp + "/kpx"), (std::set<std::string>{"q.kpa~"}));
}

// The release of remembered folders hands the removal a path beside the packs:
// deletion stays confined to the temporary and application-data folders.
TEST_F(PacksTest, ARemovalOutsideTheTemporaryFoldersDeletesNothing) {
    vfs_write(roots.game + "/Data/p.kpa_x/keep.txt", "keep");
    remove("C:\\QUORB\\Data\\p.kpa_x\\");
    EXPECT_EQ(vfs_read(roots.game + "/Data/p.kpa_x/keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(roots.game + "/Data/p.kpa"));
}

TEST_F(PacksTest, AFileThatResistsGetsTenRetriesInAllAndTheFolderTenAttempts) {
    extract("p.kpa" PK_SEP "a.wav" PK_INCLUDE "b.dat" PK_INCLUDE);
    gi_import_double("#529", 1, 0, [](guest_cpu*, const std::vector<uint32_t>&) {
        vb_err_set(75, nullptr);
        return 0u;
    });
    gi_import_double("#554", 0);
    gi_calls_clear();
    remove(folder_guest("p.kpa"));
    EXPECT_EQ(gi_call_count("#529"), 12);  // the first file once and ten retries, the second once
    EXPECT_EQ(gi_call_count("#554"), 10 + 9);
    EXPECT_EQ(pacing, std::vector<int32_t>(9, 10));
    EXPECT_EQ(kit_log_count("vb: RmDir \"C:\\TEMP\\kpx\\p.kpa~\\\" (falhou)"), 10);
    EXPECT_EQ(logs, (std::vector<std::string>{"attempts 10"}));  // written with logging off
    EXPECT_EQ(files_in(folder_host("p.kpa")), (std::set<std::string>{"a.wav", "b.dat"}));

    // Quitting: the folder is tried once.
    gm_wr32(gd::GameState, 10);
    logs.clear();
    pacing.clear();
    kit_log_begin();
    remove(folder_guest("p.kpa"));
    EXPECT_EQ(kit_log_count("vb: RmDir \"C:\\TEMP\\kpx\\p.kpa~\\\" (falhou)"), 1);
    EXPECT_TRUE(pacing.empty());
    EXPECT_TRUE(logs.empty());
}

TEST_F(PacksTest, RetryLinesWhileLogging) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    extract("p.kpa" PK_SEP "a.wav" PK_INCLUDE);
    int fails = 2;
    gi_import_double("#529", 1, 0, [&fails](guest_cpu* cpu, const std::vector<uint32_t>& a) {
        (void)cpu;
        (void)a;
        if (fails-- > 0) vb_err_set(75, nullptr);  // then "deleted" without deleting: the folder resists
        return 0u;
    });
    logs.clear();
    remove(folder_guest("p.kpa"));
    ASSERT_GE(logs.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(logs.begin(), logs.begin() + 4),
              (std::vector<std::string>{"remove", "busy a.wav", "busy a.wav", "busy C:\\TEMP\\kpx\\p.kpa~\\"}));
    EXPECT_EQ(logs.back(), "attempts 10");
}

}  // namespace
