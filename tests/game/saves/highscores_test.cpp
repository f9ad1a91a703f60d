// The high-score table and its file: the key character, the load-check-save
// cycle, the scrambler as its own inverse, the insert's places, the RunId
// test, and the check value under an arithmetic fold near the Long range.
#include <filesystem>
#include "saves_kit.h"
#include "game/saves/saves_internal.h"
#include "kit/array_desc.h"
#include "vbrt/bstr.h"

namespace svt {
namespace {

typedef rec::HighscoreRecord HR;

const char* const kNames[10] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO",
                                "FOXTROT", "GOLF", "HOTEL", "INDIA", "JULIETT"};
const uint32_t kNameLits[10] = {0x42A5D4u, 0x42A5ECu, 0x42A5FCu, 0x42A610u, 0x42A620u,
                                0x42A630u, 0x42A644u, 0x42A650u, 0x42A660u, 0x42A674u};

struct entry_t {
    std::string name;
    int32_t score, id;
    bool operator==(const entry_t& o) const { return name == o.name && score == o.score && id == o.id; }
};
std::ostream& operator<<(std::ostream& os, const entry_t& e) {
    return os << "{" << e.name << ", " << e.score << ", " << e.id << "}";
}

class Highscores : public SavesTest {
protected:
    void SetUp() override {
        SavesTest::SetUp();
        gi_lit_bstr(lit::HighscoreFileName, "Highscore.dat");
        for (int k = 0; k < 10; k++) gi_lit_bstr(kNameLits[k], kNames[k]);
        // Not 256: a generator that scales by its own 256 instead shows.
        gi_lit_r4(lit::KeyCharRange, 250.0f);
        gi_declared_array("gd", 0, gd::HighscoreTable);
        gi_declared_array("gd", 0, gd::HighscoreNameKey);
        // The record's Get/Put description (a 16-character name, then the two
        // Longs raw) and its record descriptor (nothing to release).
        gmem_move(lit::HighscoreRecordIO, kit_owner(HR::SIZE).fixstr(0, 16).build(), 22, "test");  // one entry: 10 + 12 bytes
        gmem_move(lit::HighscoreDescriptor, kit_rec(HR::SIZE).build(), 64, "test");
        fold("__vbaVarXor");
        gi_import("__vbaI4Var", lit::HighscoreLongSlot);
    }
    // The image's Variant operation behind the fold slot.
    void fold(const char* name) { gi_import(name, lit::HighscoreFoldSlot); }
    uint32_t rec(int k) const { return gk_fixed_elem(gd::HighscoreTable, k); }
    std::string file() const { return vfs_read(data_file("Highscore.dat")); }
    void scramble() { gi_run(0x576E60u, {}); }
    std::string table_bytes() const {
        std::string s(10 * HR::SIZE, 0);
        gmem_read(s.data(), rec(0), s.size(), "test");
        return s;
    }
    // The plain table, read between two scrambles as the game's readers do.
    std::vector<entry_t> plain() {
        scramble();
        std::vector<entry_t> v;
        for (int k = 0; k < 10; k++) {
            std::string n;
            for (uint32_t c = 0; c < 16; c++) n.push_back((char)gm_rd16(rec(k) + HR::Name + 2 * c));
            while (!n.empty() && n.back() == ' ') n.pop_back();
            v.push_back({n, gm_rdi32(rec(k) + HR::Score), gm_rdi32(rec(k) + HR::RunId)});
        }
        scramble();
        return v;
    }
    static std::vector<entry_t> defaults() {
        std::vector<entry_t> v;
        for (int k = 0; k < 10; k++) v.push_back({kNames[k], (10 - k) * 100000, -1});
        return v;
    }
    // Memory as before any load: the table and the keys empty.
    void forget() {
        gmem_fill(rec(0), 0, 10 * HR::SIZE, "test");
        for (int k = 0; k < 2; k++) gm_wr32(gk_fixed_elem(gd::HighscoreNameKey, k), 0);
        gm_wr32(gd::HighscoreCheckValue, 0);
    }
    gi_result load() { return gi_run(0x577610u, {}); }
    // The 16 characters of entry k's name as they lie in memory, one byte each.
    std::string name16(int k) const {
        std::string n;
        for (uint32_t c = 0; c < 16; c++) n.push_back((char)gm_rd16(rec(k) + HR::Name + 2 * c));
        return n;
    }
    std::string key_text(int k) const {
        uint32_t b = gm_rd32(gk_fixed_elem(gd::HighscoreNameKey, k));
        std::string t;
        for (uint32_t c = 0; c < bstr_len(b); c++) t.push_back((char)gm_rd16(b + 2 * c));
        return t;
    }
    // A String of these characters, one per byte.
    static uint32_t bytes_bstr(const std::string& s) {
        std::u16string u;
        for (char c : s) u.push_back((char16_t)(uint8_t)c);
        return bstr_alloc_len((const uint16_t*)u.data(), u.size());
    }
    uint32_t insert(const char* name, int32_t score, int32_t id) {
        uint32_t nv = kit_alloc(4), sv = kit_alloc(4), iv = kit_alloc(4);
        gm_wr32(nv, kit_bstr(name));
        gm_wr32(sv, (uint32_t)score);
        gm_wr32(iv, (uint32_t)id);
        return gi_run(0x577A90u, {nv, sv, iv}).eax;
    }
    int16_t runid_free(int32_t id) {
        uint32_t v = kit_alloc(4);
        gm_wr32(v, (uint32_t)id);
        return (int16_t)gi_run(0x577A50u, {v}).eax;
    }
};

TEST_F(Highscores, KeyCharacterWrapsAroundTheKey) {
    uint32_t key = kit_alloc(4), pos = kit_alloc(4);
    gm_wr32(key, kit_bstr("ABCDEFGHIJKLMNOP"));
    struct { int32_t p; const char* want; } cases[] = {{1, "A"}, {5, "E"}, {15, "O"}, {16, "P"}, {17, "A"}, {21, "E"}, {32, "P"}, {33, "A"}};
    for (auto& c : cases) {
        gm_wr32(pos, (uint32_t)c.p);
        uint32_t ch = gi_run(0x576D70u, {key, pos}).eax;
        EXPECT_EQ(kit_read_bstr(ch), c.want) << c.p;
    }
}

// A file worked out by hand from the file's description: the records
// scrambled with the two keys (name byte j of entry i against K0 at j and K1
// at i + j, both numbers against the masks of K1's characters 1-4 and K0's
// 2-5), the keys and the check value plain, in the file's item order.
const std::string kKey0 = from_hex("3AC517885EF1239B4106D76CB2197FE4");
const std::string kKey1 = from_hex("922DAF540BC8713EE9661CBD48F5278A");
// The plain table: names with a leading blank, inner blanks, characters above
// 127, sixteen characters, none; a tie, 0 and negative numbers, both ends of
// the Long range as RunIds.
const entry_t kKnown[10] = {
    {"MARTA", 2000000, 7341},          {"\xC9LODIE QUINN", 1500000, 0},      {" ZOE", 1500000, -1},
    {"ABCDEFGHIJKLMNOP", 987654, 2147483647}, {"AL  BO", 500001, (int32_t)0x80000000}, {"X", 500000, 123456789},
    {"", 1, 42},                       {"NI\xD1O", 0, -5},                   {"TRAIL", -1, 99},
    {"LAST", -300, 1000000},
};
// Sum of the names' characters up to their trimmed length from the start and
// of both keys' characters, Xor every Score and RunId.
const uint32_t kKnownCheck = 0xF8BAE466u;
const char* const kKnownFile =
    "704F25F2F2D1786E40B9BBAA6D7A9FE05128280AA8C5D875"  // entry 3
    "9DEADA7A36242431F30B581899F12EFA573A270AACC5D8F5"  // entry 7
    "3AC517885EF1239B4106D76CB2197FE4"                  // K0
    "5A2B11D7D7A03D52073A4A04671ED556D7BE390AFA26270A"  // entry 0
    "6A390C29595B9196CE72FC84E307B6A283C4D8F51778280A"  // entry 9
    "13DBDECE626C4B4E46AC65613D6D540C779B200A42F77C0D"  // entry 5
    "66E4BAF8"                                          // check value
    "4E9490BC403865A7DC6E026B18AB726B37D9310AA8C5D8F5"  // entry 2
    "088BEB89E7F689294C89A3475A48612DA8C5D8F5343A270A"  // entry 8
    "922DAF540BC8713EE9661CBD48F5278A"                  // K1
    "B3F809417AA2BEF394017DDEBF960BCF769B200A573A278A"  // entry 4
    "5CDD5304668AEAAC08F2D1D7B5B3CDE937D9310A573A270A"  // entry 1
    "240C51B4C399F69CEBB4DAE3C63297B5563A270A7D3A270A"; // entry 6

TEST_F(Highscores, KnownFileReadsFieldByField) {
    const std::string bytes = from_hex(kKnownFile);
    ASSERT_EQ(bytes.size(), 276u);
    vfs_write(data_file("Highscore.dat"), bytes);
    kit_log_begin();
    ASSERT_EQ(load().exit, 0);
    EXPECT_EQ(kit_log_count("não confere"), 0) << kit_log_text();
    EXPECT_EQ(kit_log_count("\"Highscore.dat\" tem"), 0) << kit_log_text();
    std::vector<entry_t> got = plain();
    ASSERT_EQ(got.size(), 10u);
    for (int k = 0; k < 10; k++) EXPECT_EQ(got[(size_t)k], kKnown[k]) << "entry " << k;
    // The names padded with blanks to 16 characters.
    scramble();
    EXPECT_EQ(name16(2), " ZOE            ");
    EXPECT_EQ(name16(6), std::string(16, ' '));
    scramble();
    EXPECT_EQ(key_text(0), kKey0);
    EXPECT_EQ(key_text(1), kKey1);
    EXPECT_EQ(gm_rd32(gd::HighscoreCheckValue), kKnownCheck);
    // A file that checks is not written again.
    EXPECT_EQ(file(), bytes);
}

TEST_F(Highscores, KnownTableWritesTheKnownFile) {
    // The plain table and the keys put in memory, then what a save does
    // after its new keys: the check value, the scramble, the writer.
    forget();
    for (int k = 0; k < 10; k++) {
        std::string n = kKnown[k].name;
        n.resize(16, ' ');
        for (uint32_t c = 0; c < 16; c++) gm_wr16(rec(k) + HR::Name + 2 * c, (uint8_t)n[c]);
        gm_wr32(rec(k) + HR::Score, (uint32_t)kKnown[k].score);
        gm_wr32(rec(k) + HR::RunId, (uint32_t)kKnown[k].id);
    }
    gm_wr32(gk_fixed_elem(gd::HighscoreNameKey, 0), bytes_bstr(kKey0));
    gm_wr32(gk_fixed_elem(gd::HighscoreNameKey, 1), bytes_bstr(kKey1));
    EXPECT_EQ(gi_run(0x5767B0u, {}).eax, kKnownCheck);
    gm_wr32(gd::HighscoreCheckValue, kKnownCheck);
    scramble();
    ASSERT_EQ(gi_run(0x5772E0u, {}).exit, 0);
    EXPECT_EQ(file(), from_hex(kKnownFile));
}

// The sum passes the Integer range (10 x 16 x 254 + 32 x 255 = 48800) and
// goes on as a Long before the numbers are folded in.
TEST_F(Highscores, CheckValueSumWidensPastTheIntegerRange) {
    struct { int32_t score0, id9; uint32_t want; } rows[] = {
        {0, 0, 48800u}, {0x12345678, 0, 48800u ^ 0x12345678u}, {0, -1, ~48800u}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.want);
        forget();
        for (int k = 0; k < 10; k++) {
            for (uint32_t c = 0; c < 16; c++) gm_wr16(rec(k) + HR::Name + 2 * c, 254);
            gm_wr32(rec(k) + HR::Score, 0);
            gm_wr32(rec(k) + HR::RunId, 0);
        }
        gm_wr32(rec(0) + HR::Score, (uint32_t)r.score0);
        gm_wr32(rec(9) + HR::RunId, (uint32_t)r.id9);
        for (int k = 0; k < 2; k++) gm_wr32(gk_fixed_elem(gd::HighscoreNameKey, k), bytes_bstr(std::string(16, '\xFF')));
        EXPECT_EQ(gi_run(0x5767B0u, {}).eax, r.want);
    }
}

// An adding fold whose sum has left the Long range on the way (a Double
// from then on) and ends at one end of the range or one past it: the ends
// are a Long, one past is 0 with the log line. Names and keys sum to 48800.
TEST_F(Highscores, CheckValueAtTheEndsOfTheLongRange) {
    fold("__vbaVarAdd");
    const int32_t lo = (int32_t)0x80000000;
    struct { int32_t score[3], id[3]; uint32_t want; int logs; } rows[] = {
        {{2147483647, 0, 0}, {-48800, 0, 0}, 0x7FFFFFFFu, 0},
        {{2147483647, 0, 0}, {-48799, 0, 0}, 0u, 1},
        {{2147483647, lo, -48799}, {0, lo, 0}, 0x80000000u, 0},
        {{2147483647, lo, -48800}, {0, lo, 0}, 0u, 1},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.want << " " << r.score[2] << " " << r.id[0]);
        forget();
        for (int k = 0; k < 10; k++) {
            for (uint32_t c = 0; c < 16; c++) gm_wr16(rec(k) + HR::Name + 2 * c, 254);
            gm_wr32(rec(k) + HR::Score, (uint32_t)(k < 3 ? r.score[k] : 0));
            gm_wr32(rec(k) + HR::RunId, (uint32_t)(k < 3 ? r.id[k] : 0));
        }
        for (int k = 0; k < 2; k++) gm_wr32(gk_fixed_elem(gd::HighscoreNameKey, k), bytes_bstr(std::string(16, '\xFF')));
        kit_log_begin();
        EXPECT_EQ(gi_run(0x5767B0u, {}).eax, r.want);
        EXPECT_EQ(kit_log_count("fora do intervalo de Long"), r.logs) << kit_log_text();
    }
}

TEST_F(Highscores, MissingFileWritesTheKnownDefaultFile) {
    // The keys from Rnd: Chr(Int(Rnd * 250)) for the kit's sequence, K0 from
    // the first 16 draws, K1 from the next 16; the default table scrambled
    // with them.
    ASSERT_EQ(load().exit, 0);
    EXPECT_EQ(rnd_draws, 32u);
    EXPECT_EQ(key_text(0), from_hex("4ED80D9E6FF02CB53C8E05C95F4ED80D"));
    EXPECT_EQ(key_text(1), from_hex("9E6FF02CB53C8E05C95F4ED80D9E6FF0"));
    EXPECT_EQ(gm_rd32(gd::HighscoreCheckValue), 0x000AF9E1u);
    EXPECT_EQ(file(), from_hex("BFA1CFCFE78F424D11304A19E101080126CC6403B99D91FC"    // entry 3
                               "CFC817032E4E636582C1D5C5CA527628A6F16A03B99D91FC"    // entry 7
                               "4ED80D9E6FF02CB53C8E05C95F4ED80D"                    // K0
                               "60647163125E095C43E0FDE4E10108B306206103B99D91FC"    // entry 0
                               "4A554C494554E6FAEC8290D5F16B3172E6E46F03B99D91FC"    // entry 9
                               "86929C957367750B735EBB868F424D1166C36903B99D91FC"    // entry 5
                               "E1F90A00"                                            // check value
                               "21257042267036DBC4A3BB868FF097DD46576203B99D91FC"    // entry 2
                               "58D891DAB0BFFC0B735E095C43E0FDE4066F6D03B99D91FC"    // entry 8
                               "9E6FF02CB53C8E05C95F4ED80D9E6FF0"                    // K1
                               "37154018109ED49882C1D577109ED49886456703B99D91FC"    // entry 4
                               "FCA6F9F4AED5C5CA52762877109E6642E6D96303B99D91FC"    // entry 1
                               "0C5E1E9697DD92FAEC304A1953DBC4A3C6786803B99D91FC")); // entry 6
}

TEST_F(Highscores, MissingFileGivesTheDefaultsAndReloadPasses) {
    kit_log_begin();
    gi_result r = load();
    EXPECT_EQ(r.exit, 0);
    std::string first = file();
    ASSERT_EQ(first.size(), 276u);
    EXPECT_EQ(plain(), defaults());
    // In memory the table is scrambled, the keys have 16 characters, the check
    // value belongs to the plain table.
    EXPECT_NE(gm_rd16(rec(0) + HR::Name), (uint16_t)'A');
    for (int k = 0; k < 2; k++) EXPECT_EQ(bstr_len(gm_rd32(gk_fixed_elem(gd::HighscoreNameKey, k))), 16u);
    int32_t stored = gm_rdi32(gd::HighscoreCheckValue);
    scramble();
    EXPECT_EQ(gi_run(0x5767B0u, {}).eax, (uint32_t)stored);
    scramble();
    // Scrambling twice gives the table back byte for byte.
    std::string before = table_bytes();
    scramble();
    EXPECT_NE(table_bytes(), before);
    scramble();
    EXPECT_EQ(table_bytes(), before);
    // The file holds the scrambled records and the plain keys and check value.
    std::string k0, k1;
    for (uint32_t c = 0; c < 16; c++) k0.push_back((char)gm_rd16(gm_rd32(gk_fixed_elem(gd::HighscoreNameKey, 0)) + 2 * c));
    EXPECT_NE(first.find(k0), std::string::npos);
    EXPECT_EQ(kit_log_count("não confere"), 0);

    // Reload: the check passes and the file stays as it was.
    forget();
    load();
    EXPECT_EQ(plain(), defaults());
    EXPECT_EQ(file(), first);
    EXPECT_EQ(gm_rdi32(gd::HighscoreCheckValue), stored);
    EXPECT_EQ(kit_log_count("não confere"), 0);
    EXPECT_FALSE(vfs_exists(data_file("Highscore.dat.quorbold")));
    EXPECT_FALSE(vfs_exists(data_file(".quorbold/Highscore.dat")));  // the kept copy of the killed file
}

TEST_F(Highscores, AlteredFileIsReplacedByTheDefaults) {
    load();
    EXPECT_EQ(insert("ZED", 2000000, 77), 1u);
    std::string saved = file();
    ASSERT_EQ(saved.size(), 276u);
    // The check value is the one 4-byte item: its place in the file.
    size_t at = 0;
    for (int8_t it : g_sv_hs_items) {
        if (it == SV_ITEM_CHECK) break;
        at += it >= 0 ? 24 : 16;
    }
    forget();
    load();
    EXPECT_EQ(plain()[0], (entry_t{"ZED", 2000000, 77}));  // the file as written reads back
    std::string bad = saved;
    bad[at] = (char)(bad[at] ^ 1);
    vfs_write(data_file("Highscore.dat"), bad);
    forget();
    kit_log_begin();
    load();
    EXPECT_EQ(plain(), defaults());
    EXPECT_EQ(kit_log_count("\"Highscore.dat\" não confere"), 1) << kit_log_text();
    EXPECT_EQ(file().size(), 276u);
    EXPECT_NE(file(), bad);
    // A file too short for the table counts as missing: an empty one (whose
    // sum and check value are both 0) and one cut short give the defaults,
    // written back at once.
    for (size_t n : {(size_t)0, (size_t)100, saved.size() - 1}) {
        SCOPED_TRACE(n);
        vfs_write(data_file("Highscore.dat"), saved.substr(0, n));
        forget();
        kit_log_begin();
        load();
        EXPECT_EQ(plain(), defaults());
        EXPECT_EQ(kit_log_count("\"Highscore.dat\" tem"), 1) << kit_log_text();
        EXPECT_EQ(kit_log_count("não confere"), 0);
        EXPECT_EQ(file().size(), 276u);
    }
}

TEST_F(Highscores, InsertPlaces) {
    auto with = [](std::vector<entry_t> v, size_t at, entry_t e) {
        v.insert(v.begin() + (long)at, e);
        v.pop_back();
        return v;
    };
    struct step { const char* name; int32_t score, id; uint32_t place; };
    struct { const char* what; std::vector<step> steps; std::vector<entry_t> want; } cases[] = {
        {"equal score goes first, the tenth drops", {{"EQUAL", 1000000, 1, 1}},
         with(defaults(), 0, {"EQUAL", 1000000, 1})},
        {"below the tenth", {{"LOW", 99999, 1, 11}}, defaults()},
        {"equal to the tenth goes before it", {{"TEN", 100000, 1, 10}}, with(defaults(), 9, {"TEN", 100000, 1})},
        {"just above the second", {{"UP", 900001, 1, 2}}, with(defaults(), 1, {"UP", 900001, 1})},
        {"same run better placed already", {{"R", 800000, 55, 3}, {"R2", 700000, 55, 11}},
         with(defaults(), 2, {"R", 800000, 55})},
        {"same run moves up", {{"X", 500000, 66, 6}, {"X2", 950000, 66, 2}},
         with(defaults(), 1, {"X2", 950000, 66})},
        {"same run at the same place", {{"S", 300000, 9, 8}, {"S2", 300000, 9, 8}},
         with(defaults(), 7, {"S2", 300000, 9})},
        {"long name cut", {{"ABCDEFGHIJKLMNOPQ", 150000, 3, 10}},
         with(defaults(), 9, {"ABCDEFGHIJKLMNOP", 150000, 3})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(data_file("Highscore.dat"));
        forget();
        load();
        for (auto& s : c.steps) {
            std::string before = file();
            std::string mem = table_bytes();
            EXPECT_EQ(insert(s.name, s.score, s.id), s.place) << s.name;
            if (s.place == 11) {
                // Nothing entered: table, keys and file unchanged.
                EXPECT_EQ(file(), before);
                EXPECT_EQ(table_bytes(), mem);
            } else {
                EXPECT_NE(file(), before);
            }
        }
        EXPECT_EQ(plain(), c.want);
        // What the file holds is what memory holds.
        forget();
        load();
        EXPECT_EQ(plain(), c.want);
    }
}

TEST_F(Highscores, RunIdTest) {
    load();
    EXPECT_EQ(runid_free(-1), 0);  // every default entry holds -1
    EXPECT_EQ(runid_free(12345), -1);
    insert("N", 400000, 12345);
    EXPECT_EQ(runid_free(12345), 0);
    EXPECT_EQ(runid_free(54321), -1);
}

TEST_F(Highscores, CheckValueFoldNearTheLongRange) {
    // An arithmetic fold of Scores and RunIds near 2^31 leaves the Long range:
    // the check value is 0 (one log line) and every start still ends normally.
    struct { const char* fold; int overflow_logs; } cases[] = {{"__vbaVarXor", 0}, {"__vbaVarAdd", 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.fold);
        std::filesystem::remove(data_file("Highscore.dat"));
        forget();
        fold(c.fold);
        EXPECT_EQ(load().exit, 0);
        insert("BIG", 2000000000, 2147483000);
        insert("BIGGER", 2100000000, 2147483600);
        forget();
        kit_log_begin();
        gi_result r = load();
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(kit_log_count("fora do intervalo de Long") >= 1, c.overflow_logs == 1) << kit_log_text();
        EXPECT_EQ(kit_log_count("não confere"), 0);
        EXPECT_EQ(plain()[0], (entry_t{"BIGGER", 2100000000, 2147483600}));
    }
}

}  // namespace
}  // namespace svt
