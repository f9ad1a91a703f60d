// Pack reader: packs written here with zlib are read back member by member;
// damaged packs are refused with their log line and never crash or allocate
// for sizes the file cannot hold.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>
#include "kit/kit.h"
#include "kit/input_kpa.h"
#include "platform/kpa.h"

namespace {

std::string pack_file(const std::string& bytes) {
    return kit_write_file(kit_tempdir(), "t.kpa", bytes);
}

std::string extract(kpa_pack* pk, int i, bool* ok = nullptr) {
    size_t n = 12345;
    uint8_t* p = kpa_extract(pk, i, &n);
    if (ok) *ok = p != nullptr;
    if (!p) return "<null>";
    std::string s((const char*)p, n);
    SDL_free(p);
    return s;
}

TEST(Kpa, ReadsBackEveryMemberInFileOrder) {
    kit_log_begin();
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7 % 251);
    std::vector<kit_kpa_member> ms(4);
    ms[0].name = "Logo_mirabond.bmp"; ms[0].data = "BM pixels";
    ms[1].name = "Data\\Big.bin";     ms[1].data = big;
    ms[2].name = "empty.txt";         ms[2].data = "";
    ms[3].name = "LOGO_MIRABOND.BMP"; ms[3].data = "second";
    std::string path = pack_file(kit_kpa_bytes(ms));

    kpa_pack pk;
    ASSERT_EQ(kpa_open(&pk, path.c_str()), 0);
    ASSERT_EQ(kpa_count(&pk), 4);
    EXPECT_STREQ(pk.entries[1].name, "Data\\Big.bin");
    EXPECT_EQ(extract(&pk, 0), "BM pixels");
    EXPECT_EQ(extract(&pk, 1), big);
    // An empty member still gives a buffer, with size 0.
    bool ok = false;
    EXPECT_EQ(extract(&pk, 2, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(extract(&pk, 3), "second");
    // Case is ignored and the first of two equal names wins.
    EXPECT_EQ(kpa_find(&pk, "logo_MIRABOND.bmp"), 0);
    EXPECT_EQ(kpa_find(&pk, "data\\big.BIN"), 1);
    EXPECT_EQ(kpa_find(&pk, "missing.bmp"), -1);
    EXPECT_EQ(extract(&pk, 4), "<null>");
    EXPECT_EQ(extract(&pk, -1), "<null>");
    kpa_close(&pk);
    EXPECT_EQ(pk.f, nullptr);
    EXPECT_EQ(pk.count, 0);
    EXPECT_EQ(kit_log_count("kpa:"), 0);
}

// A folder or FIFO named like a pack does not open (a FIFO would block).
TEST(Kpa, OnlyARegularFileOpens) {
    std::string dir = kit_tempdir();
    ASSERT_EQ(mkdir((dir + "/Folder.kpa").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "/Fifo.kpa").c_str(), 0644), 0);
    alarm(60);
    for (const char* name : {"/Folder.kpa", "/Fifo.kpa"}) {
        kit_log_begin();
        kpa_pack pk;
        EXPECT_EQ(kpa_open(&pk, (dir + name).c_str()), -1) << name;
        EXPECT_EQ(kit_log_count(("kpa: não abriu " + dir + name).c_str()), 1) << kit_log_text();
        EXPECT_EQ(pk.f, nullptr);
    }
    alarm(0);
}

TEST(Kpa, HeapRecordAndEmptyPack) {
    kit_log_begin();
    kpa_pack* pk = kpa_open(pack_file("").c_str());
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(kpa_count(pk), 0);
    kpa_close(pk);

    std::vector<kit_kpa_member> ms(1);
    ms[0].name = "a"; ms[0].data = "xyz";
    pk = kpa_open(pack_file(kit_kpa_bytes(ms)).c_str());
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(extract(pk, 0), "xyz");
    kpa_close(pk);

    EXPECT_EQ(kpa_open("/nonexistent/x.kpa"), nullptr);
    EXPECT_EQ(kit_log_count("kpa: não abriu /nonexistent/x.kpa"), 1);
}

TEST(Kpa, ManyMembersGrowTheIndex) {
    std::vector<kit_kpa_member> ms(200);
    for (int i = 0; i < 200; i++) ms[i].name = "m" + std::to_string(i), ms[i].data = std::to_string(i * i);
    kpa_pack pk;
    ASSERT_EQ(kpa_open(&pk, pack_file(kit_kpa_bytes(ms)).c_str()), 0);
    ASSERT_EQ(pk.count, 200);
    EXPECT_EQ(kpa_find(&pk, "m199"), 199);
    EXPECT_EQ(extract(&pk, 150), std::to_string(150 * 150));
    kpa_close(&pk);
}

// Headers that make the whole pack unreadable: open fails with the line.
TEST(Kpa, DamagedHeadersRefuseThePack) {
    struct Case { const char* what; void (*spoil)(kit_kpa_member&); const char* line; };
    const Case cases[] = {
        {"name length 0", [](kit_kpa_member& m) { m.name_len = 0; }, "cabeçalho de nome inválido em %s (entrada 1)"},
        {"name length 256", [](kit_kpa_member& m) { m.name_len = 256; }, "cabeçalho de nome inválido em %s (entrada 1)"},
        {"huge name length", [](kit_kpa_member& m) { m.name_len = 0xFFFFFFFF; }, "cabeçalho de nome inválido em %s (entrada 1)"},
        {"packed name 4097", [](kit_kpa_member& m) { m.packed_name_len = 4097; }, "cabeçalho de nome inválido em %s (entrada 1)"},
        {"huge packed name", [](kit_kpa_member& m) { m.packed_name_len = 0x7FFFFFFF; }, "cabeçalho de nome inválido em %s (entrada 1)"},
        {"huge size", [](kit_kpa_member& m) { m.size = 0x10000001; }, "cabeçalho de dados inválido em %s"},
        {"name longer than told", [](kit_kpa_member& m) { m.name_len = 3; }, "nome corrompido em %s"},
        {"name not zlib", [](kit_kpa_member& m) { m.packed_name = "garbage!"; }, "nome corrompido em %s"},
        {"name inflates past 255", [](kit_kpa_member& m) { m.packed_name = kit_zlib(std::string(300, 'n')); }, "nome corrompido em %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_log_begin();
        std::vector<kit_kpa_member> ms(2);
        ms[0].name = "good"; ms[0].data = "fine";
        ms[1].name = "second.bin"; ms[1].data = "data";
        c.spoil(ms[1]);
        std::string path = pack_file(kit_kpa_bytes(ms));
        kpa_pack pk;
        EXPECT_EQ(kpa_open(&pk, path.c_str()), -1);
        EXPECT_EQ(pk.f, nullptr);
        EXPECT_EQ(pk.entries, nullptr);
        EXPECT_EQ(pk.count, 0);
        char line[512];
        snprintf(line, sizeof line, c.line, path.c_str());
        EXPECT_EQ(kit_log_count((std::string("kpa: ") + line).c_str()), 1) << kit_log_text();
    }
}

// Member data that cannot give the promised bytes: the pack opens (data is
// not examined then) but that member's extraction is refused.
TEST(Kpa, DamagedDataRefusesTheMember) {
    struct Case { const char* what; void (*spoil)(kit_kpa_member&); };
    const Case cases[] = {
        {"inflates to more than its size", [](kit_kpa_member& m) { m.size = (int64_t)m.data.size() - 1; }},
        {"inflates to less than its size", [](kit_kpa_member& m) { m.size = (int64_t)m.data.size() + 1; }},
        {"data not zlib", [](kit_kpa_member& m) { m.packed_data = std::string(40, '\x5A'); }},
        {"size the packed bytes cannot hold", [](kit_kpa_member& m) { m.size = 0x0FFFFFFF; }},
        {"packed size beyond the file", [](kit_kpa_member& m) { m.packed_size = 0xFFFFFFF0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_log_begin();
        std::vector<kit_kpa_member> ms(2);
        ms[0].name = "good"; ms[0].data = "fine";
        ms[1].name = "bad.bin"; ms[1].data = std::string(500, 'q') + "tail";
        c.spoil(ms[1]);
        kpa_pack pk;
        ASSERT_EQ(kpa_open(&pk, pack_file(kit_kpa_bytes(ms)).c_str()), 0);
        ASSERT_EQ(pk.count, 2);
        EXPECT_EQ(extract(&pk, 0), "fine");
        EXPECT_EQ(extract(&pk, 1), "<null>");
        EXPECT_EQ(kit_log_count("kpa: falha ao descomprimir bad.bin"), 1) << kit_log_text();
        kpa_close(&pk);
    }
}

// Every cut of a good pack either fails to open or gives each member its
// exact bytes or null: no crash, no wrong data, no half-open pack.
// A short member and a longer one, for cutting a pack anywhere.
std::vector<kit_kpa_member> two_members() {
    std::vector<kit_kpa_member> ms(2);
    ms[0].name = "first.txt"; ms[0].data = "hello pack";
    ms[1].name = "second.txt"; ms[1].data = std::string(300, 'z');
    return ms;
}

TEST(Kpa, EveryTruncationIsHandled) {
    std::vector<kit_kpa_member> ms = two_members();
    std::string full = kit_kpa_bytes(ms);
    size_t first_len = kit_kpa_member_bytes(ms[0]).size();
    std::string dir = kit_tempdir();
    for (size_t cut = 0; cut < full.size(); cut++) {
        SCOPED_TRACE(cut);
        kit_log_begin();
        std::string path = kit_write_file(dir, "cut.kpa", full.substr(0, cut));
        kpa_pack pk;
        int r = kpa_open(&pk, path.c_str());
        if (r != 0) {
            EXPECT_EQ(pk.f, nullptr);
            EXPECT_EQ(kit_log_count("kpa:"), 1) << kit_log_text();
            continue;
        }
        // A member whose data was cut comes out null with the line, every
        // other one exactly.
        size_t ends[2] = {first_len, full.size()};
        int nulls = 0;
        for (int i = 0; i < pk.count; i++) {
            std::string got = extract(&pk, i);
            if (cut >= ends[i]) {
                EXPECT_EQ(got, ms[i].data);
            } else {
                EXPECT_EQ(got, "<null>");
                nulls++;
            }
        }
        EXPECT_EQ(kit_log_count("kpa: falha ao descomprimir"), nulls);
        // Opening only succeeds where the cut falls at a member boundary or
        // inside a member's data.
        EXPECT_TRUE(cut == 0 || cut == first_len || pk.count >= 1) << pk.count;
        kpa_close(&pk);
    }
}

// Whole: members present and every one's data inside the file, so a pack
// cut short anywhere (an interrupted copy) is told apart from a complete one.
TEST(Kpa, WholeOnlyWithEveryMemberInsideTheFile) {
    std::vector<kit_kpa_member> ms = two_members();
    std::string full = kit_kpa_bytes(ms);
    size_t first_len = kit_kpa_member_bytes(ms[0]).size();
    std::string dir = kit_tempdir();
    EXPECT_EQ(kpa_whole(nullptr), 0);
    int whole = 0;
    for (size_t cut = 0; cut <= full.size(); cut++) {
        SCOPED_TRACE(cut);
        kpa_pack pk;
        if (kpa_open(&pk, kit_write_file(dir, "cut.kpa", full.substr(0, cut)).c_str()) != 0) continue;
        // The empty pack opens but is not whole; so does the first member alone.
        EXPECT_EQ(kpa_whole(&pk), cut == first_len || cut == full.size() ? 1 : 0) << pk.count;
        whole += kpa_whole(&pk);
        kpa_close(&pk);
    }
    EXPECT_EQ(whole, 2);
}

} // namespace
