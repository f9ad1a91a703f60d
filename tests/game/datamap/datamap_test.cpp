// The shared game-data map: the checked-in headers are what the tables
// generate, the map has no overlapping, misplaced or sizeless cells, and its
// records drive the run-time's record copy and release as the map says.
#include "game/common/gamedata.h"
#include "game/common/gamedata_map.h"
#include "kit/array_desc.h"
#include "kit/kit.h"
#include "kit/gamelayout.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"
#include "vbrt/vbfile.h"
#include "vbrt/variant.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the game-data map from several sides: that the generated headers match their source
// tables, that the generator refuses unsettled array bounds, that cells do not collide, and that
// record layouts work in the run-time. check_map() turns a list of cells and records into fault
// lines, and is itself tried on small made-up tables. The record tests walk the map's fields to
// find Strings and arrays, fill a guest record with values that tell their own offset, and pass it
// to the run-time's copy, release or file procedures. A wrong kind, offset or size in the map then
// shows up as a word that was lost, shared or changed.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Splits at commas and drops empty parts, so "A,,B" gives A and B and an empty text gives nothing.
// Blanks are kept. The closing zero is treated like a comma, which is what stores the last part.
// The list of subsystem numbers in a row's by column is split here too.
std::vector<std::string> split_aliases(const char* s) {
    std::vector<std::string> v;
    std::string cur;
    for (const char* p = s; ; ++p) {
        if (*p == ',' || *p == 0) {
            if (!cur.empty()) v.push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return v;
}

// Bases of the form "rec.NAME" describe the inside of a record, so their offsets count from its
// start. check_map() takes the name from position 4.
bool is_record_base(const std::string& base) { return base.rfind("rec.", 0) == 0; }

// One cell as the check sees it: its byte range and names.
struct cell_view {
    // Points into the caller's array, which has to outlive the view.
    const gdmap_cell* c;
    std::string base, name;
    // lo includes the inline descriptor below the cell's offset: offset 0x110 with 12 bytes below
    // and size 12 covers 0x104 up to but not including 0x11C. The signed 64-bit type lets lo
    // become negative instead of wrapping when below exceeds the offset.
    int64_t lo, hi;  // [lo, hi)
    std::vector<std::string> aliases;
};

// Every fault of the map, one line each; empty when the map is sound.
std::vector<std::string> check_map(const gdmap_cell* cells, size_t ncells, const gdmap_record* recs, size_t nrecs) {
    // Faults are collected and checking goes on, so one run reports them together.
    std::vector<std::string> out;
    std::map<std::string, uint32_t> rec_size;
    for (size_t i = 0; i < nrecs; ++i) {
        rec_size[recs[i].name] = recs[i].size;
        if (recs[i].size == 0) out.push_back(std::string("record ") + recs[i].name + " has SIZE 0 (" + recs[i].where + ")");
    }
    std::vector<cell_view> v;
    std::map<std::string, std::vector<size_t>> by_base;
    for (size_t i = 0; i < ncells; ++i) {
        const gdmap_cell& c = cells[i];
        cell_view cv{&c, c.base, c.name, (int64_t)c.offset - c.below, (int64_t)c.offset + c.size, split_aliases(c.aliases)};
        // The index is stored before the view is appended, so v.size() is exactly the position the
        // view is about to take.
        by_base[cv.base].push_back(v.size());
        v.push_back(cv);
        if (is_record_base(cv.base)) {
            std::string r = cv.base.substr(4);
            auto it = rec_size.find(r);
            if (it == rec_size.end()) {
                // A field on a record the map does not list is reported here, and the size test is
                // skipped because there is nothing to compare with.
                out.push_back(cv.base + "::" + cv.name + ": no record " + r);
            } else if (cv.hi > (int64_t)it->second || cv.lo < 0) {
                // A field at offset 6 of size 4 ends at 10 and so does not fit a record of 8
                // bytes. Ending exactly at the record's size is allowed.
                out.push_back(cv.base + "::" + cv.name + " reaches past the record's " + std::to_string(it->second) +
                              " bytes (" + c.where + ")");
            }
        }
    }
    auto field_offset = [&](const std::string& record, const std::string& field, int64_t* off) {
        // Looking up an unknown record adds an empty entry to by_base, even while the overlap loop
        // below walks that map. std::map keeps iterators and references valid on insertion; a hash
        // map could rehash here and break the loop.
        for (size_t i : by_base["rec." + record])
            if (v[i].name == field) { *off = v[i].c->offset; return true; }
        return false;
    };
    // A dotted alias OUTER.FIELD: the cell is that field of a record-typed cell.
    auto part_of = [&](const cell_view& a, const cell_view& b) {
        // With alias "Blk.G", Blk at 0x20 and G at offset 4 of its record, the cell must lie at
        // 0x24. The same alias at 0x20 does not count, so a dotted alias excuses an overlap only
        // at the matching offset.
        for (const std::string& al : a.aliases) {
            size_t dot = al.find('.');
            if (dot == std::string::npos || al.substr(0, dot) != b.name) continue;
            int64_t off = 0;
            if (b.c->kind == 9 && b.c->record[0] && field_offset(b.c->record, al.substr(dot + 1), &off) &&
                (int64_t)b.c->offset + off == (int64_t)a.c->offset)
                return true;
        }
        return false;
    };
    // True when a declares b's name as an alias. The relation has a direction, so callers ask both
    // ways.
    auto names_other = [](const cell_view& a, const cell_view& b) {
        for (const std::string& al : a.aliases)
            if (al == b.name) return true;
        return false;
    };
    for (auto& kv : by_base) {
        // The "lit" base is left out of the overlap check.
        if (kv.first == "lit") continue;
        const std::vector<size_t>& idx = kv.second;
        for (size_t x = 0; x < idx.size(); ++x)
            for (size_t y = x + 1; y < idx.size(); ++y) {
                const cell_view& a = v[idx[x]];
                const cell_view& b = v[idx[y]];
                // The ranges are half open, so cells at 0x10 and 0x14 of 4 bytes each touch
                // without overlapping.
                if (a.lo >= b.hi || b.lo >= a.hi) continue;
                // An overlap is accepted when either cell names the other as an alias or is a
                // declared field of it.
                if (names_other(a, b) || names_other(b, a) || part_of(a, b) || part_of(b, a)) continue;
                std::string what = "overlap";
                // Picks the wording when the other cell ends at or before the array's own offset,
                // so that it collides just with the descriptor in front. A cell at 0x108 to 0x10C
                // against an array at 0x110 with 12 bytes below is such a case.
                if (a.c->below && a.lo < b.hi && b.hi <= (int64_t)a.c->offset) what = "the inline descriptor of " + a.name + " overlaps";
                else if (b.c->below && b.lo < a.hi && a.hi <= (int64_t)b.c->offset) what = "the inline descriptor of " + b.name + " overlaps";
                out.push_back(kv.first + ": " + what + ": " + a.name + " (" + a.c->where + ") and " + b.name + " (" +
                              b.c->where + ")");
            }
    }
    // Aliases: never the name of another cell, never on another base, never on two cells.
    std::map<std::string, std::vector<size_t>> name_at;   // name -> cells that carry it (as name)
    // Plain aliases only; dotted ones are settled in the loop below and never entered here.
    std::map<std::string, std::vector<size_t>> alias_at;  // alias -> cells that carry it
    for (size_t i = 0; i < v.size(); ++i) {
        name_at[v[i].name].push_back(i);
        for (const std::string& al : v[i].aliases) {
            size_t dot = al.find('.');
            if (dot != std::string::npos) {
                bool found = false;
                for (size_t j : by_base[v[i].base])
                    if (v[j].name == al.substr(0, dot) && part_of(v[i], v[j])) found = true;
                // A dotted alias must lead to a record cell on the same base and to the right
                // offset, otherwise it is a fault even when no overlap depends on it.
                if (!found)
                    out.push_back(v[i].base + "::" + v[i].name + ": " + al + " is no field of a record cell at this offset (" +
                                  v[i].c->where + ")");
                continue;
            }
            alias_at[al].push_back(i);
        }
    }
    auto overlaps = [&](size_t i, size_t j) { return !(v[i].lo >= v[j].hi || v[j].lo >= v[i].hi); };
    auto cross = [&](size_t i, size_t j) {
        // Decides whether a name shared by two bases is a fault. Two records may use the same
        // field names, and "lit" cells are exempt, so those pairs do not count.
        return v[i].base != v[j].base && !(is_record_base(v[i].base) && is_record_base(v[j].base)) && v[i].base != "lit" &&
               v[j].base != "lit";
    };
    for (auto& kv : alias_at) {
        const std::string& al = kv.first;
        for (size_t i : kv.second) {
            for (size_t j : name_at[al]) {
                // On one base an alias may repeat another cell's name only where the two share
                // bytes, as two views of the same storage do.
                if (v[j].base == v[i].base && !overlaps(i, j))
                    out.push_back(v[i].base + "::" + v[i].name + ": alias " + al + " is the name of another cell (" +
                                  v[i].c->where + ")");
                if (cross(i, j))
                    out.push_back(v[i].base + "::" + v[i].name + ": alias " + al + " names a cell of " + v[j].base + " (" +
                                  v[i].c->where + ")");
            }
            for (size_t j : kv.second) {
                // Looks at each pair once and keeps a cell from being compared with itself.
                if (j <= i) continue;
                if (v[j].base == v[i].base && !overlaps(i, j))
                    out.push_back(v[i].base + ": alias " + al + " on two cells, " + v[i].name + " and " + v[j].name);
                if (cross(i, j))
                    out.push_back("alias " + al + " on " + v[i].base + "::" + v[i].name + " and " + v[j].base + "::" + v[j].name);
            }
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s;
}

}  // namespace

TEST(DataMap, CheckedInHeadersAreWhatTheTablesGenerate) {
    std::string py = QUORB_PYTHON;
    ASSERT_FALSE(py.empty()) << "no Python 3 interpreter was found when the build was configured";
    std::string dir = kit_tempdir();
    ASSERT_FALSE(dir.empty());
    // The error stream is joined to the output so that the generator's messages reach the test
    // log. The quotes keep paths with blanks in one piece.
    std::string cmd = "\"" + py + "\" \"" QUORB_SOURCE_DIR "/tools/gen_gamedata.py\" --out \"" + dir + "\" 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* f : {"gamedata.h", "gamedata_map.h"}) {
        std::string fresh = read_file(dir + "/" + f);
        // read_file() returns an empty text for a file it cannot open. Without this test, a
        // generated file and a checked-in file that were both absent would compare equal.
        ASSERT_FALSE(fresh.empty()) << f;
        // The texts are compared whole, so a difference in line endings or spacing counts too.
        // Comparing inside EXPECT_TRUE keeps two complete headers out of the failure message.
        EXPECT_TRUE(fresh == read_file(std::string(QUORB_SOURCE_DIR "/game/common/") + f))
            << "game/common/" << f << " differs from the tables: run python3 tools/gen_gamedata.py";
    }
}

// The generator's bounds check: the places that give an array's bounds
// agree with its type, or a settled choice names the type's bounds; open
// bounds are refused. Each case is one small table; nullptr: it generates.
TEST(DataMap, GeneratorRefusesUnsettledBounds) {
    std::string py = QUORB_PYTHON;
    ASSERT_FALSE(py.empty());
    // Eleven columns separated by tabs. Each case below needs its ten tabs even where size,
    // aliases, chosen and note are empty, or the later columns shift.
    const std::string head = "base\toffset\tname\ttype\tsize\taliases\tby\tchosen\tnote\tuses\tsettled\n";
    struct cse { const char* what; const char* row; const char* expect; };
    const cse cases[] = {
        {"every place agrees", "me\t0x10\tA\tLong(0 To 2, 0 To 7)\t\t\t7\t\t\t7.203: (0 To 2, 0 To 7) (j, k); 12.109: (Level, Frame)\t",
         nullptr},
        {"two places differ", "me\t0x10\tA\tLong(0 To 2, 0 To 7)\t\t\t7\t\t\t7.203: (1 To 3, 0 To 7) (j, k); 12.109: (0 To 2, 0 To 6) (Level, Frame)\t",
         "A: 7.203 gives (1 To 3, 0 To 7), 12.109 gives (0 To 2, 0 To 6), the type (0 To 2, 0 To 7)"},
        {"settled on the type", "me\t0x10\tA\tLong(0 To 2, 0 To 7)\t\t\t7\t\t\t7.203: (1 To 3, 0 To 7) (j, k)\t(0 To 2, 0 To 7) level j is element j - 1",
         nullptr},
        {"settled on other bounds", "me\t0x10\tA\tLong(0 To 2)\t\t\t7\t\t\t7.203: (1 To 3)\t(1 To 3) the loader's",
         "settled on (1 To 3), the type has (0 To 2)"},
        {"settled without a reason", "me\t0x10\tA\tLong(0 To 2)\t\t\t7\t\t\t7.203: (1 To 3)\t(0 To 2)", "settled is \"(BOUNDS) why\""},
        {"open bounds", "me\t0x10\tA\tLong(?)\t\t\t7\t\t\t\t", "bad array bounds \"?\""},
        {"a use without its place", "me\t0x10\tA\tLong(0 To 2)\t\t\t7\t\t\t(0 To 2) by kind\t", "a use is"},
        {"uses on a scalar", "me\t0x10\tA\tLong\t\t\t7\t\t\t7.203: once\t", "uses and settled belong to array rows"},
    };
    for (const cse& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case keeps the previous case's table away from the generator.
        const std::string dir = kit_tempdir(), tables = dir + "/tables";
        ASSERT_EQ(std::system(("mkdir -p \"" + tables + "\"").c_str()), 0);
        // The stream is a temporary that is destroyed at the end of this statement, so the table
        // is flushed and closed before the generator starts. The number in the file name agrees
        // with the 7 in the rows' by column.
        std::ofstream(tables + "/s07_t.tsv") << head << c.row << "\n";
        const std::string log = dir + "/out.txt";
        const std::string cmd = "\"" + py + "\" \"" QUORB_SOURCE_DIR "/tools/gen_gamedata.py\" --tables \"" + tables +
                                "\" --out \"" + dir + "\" > \"" + log + "\" 2>&1";
        const int rc = std::system(cmd.c_str());
        const std::string said = read_file(log);
        if (!c.expect) {
            EXPECT_EQ(rc, 0) << said;
        } else {
            // A non-zero exit alone could come from an unrelated failure, so the message has to be
            // the expected one as well.
            EXPECT_NE(rc, 0);
            EXPECT_NE(said.find(c.expect), std::string::npos) << said;
        }
    }
}

TEST(DataMap, MapHasNoOverlapsMisplacedAliasesOrSizelessRecords) {
    std::vector<std::string> faults = check_map(gdmap_cells, sizeof gdmap_cells / sizeof gdmap_cells[0], gdmap_records,
                                                sizeof gdmap_records / sizeof gdmap_records[0]);
    // Rows live in the table of a subsystem that fills the cell (sNN_*.tsv).
    auto in_own_table = [&](const char* name, const char* by, const char* where) {
        std::string w = where;
        // Locations that do not start with "s" or are shorter than three characters are not tied
        // to a subsystem's table and pass.
        if (w.size() < 3 || w[0] != 's') return;
        // Takes the two digits after the "s": "s07_t.tsv" gives 7, which has to appear among the
        // numbers in by.
        int num = std::atoi(w.substr(1, 2).c_str());
        for (const std::string& b : split_aliases(by)) {
            int n = std::atoi(b.c_str());
            if (n == num || (num == 0 && n >= 1 && n <= 4)) return;  // s00: the machine, run-time and emulation
        }
        faults.push_back(std::string(name) + " (filled by " + by + ") is in " + w);
    };
    for (const gdmap_cell& c : gdmap_cells) in_own_table(c.name, c.by, c.where);
    // A chosen offset lies inside the part of its block that given offsets
    // already prove to exist (the block's size comes with the game image).
    std::map<std::string, uint32_t> given_end;
    // Collects, for each base, the highest end of the cells that are not marked as chosen. This
    // has to be complete before the next loop compares against it.
    for (const gdmap_cell& c : gdmap_cells)
        if (!c.chosen) given_end[c.base] = std::max(given_end[c.base], c.offset + c.size);
    // On a base with no given cell the limit is 0, so a chosen cell there is reported as well.
    for (const gdmap_cell& c : gdmap_cells)
        if (c.chosen && c.offset + c.size > given_end[c.base])
            faults.push_back(std::string(c.base) + "::" + c.name + ": chosen offset past the cells the game gives (" + c.where + ")");
    for (const gdmap_record& r : gdmap_records) in_own_table(r.name, r.by, r.where);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << joined(faults);
}

// The check itself: each kind of fault in a small table is found, and a sound
// table passes.
TEST(DataMap, CheckFindsEachKindOfFault) {
    // Z has size 0 and would add a fault to each case. The loop below therefore passes a record
    // count of 1, and the last call passes both.
    static const gdmap_record recs[] = {{"R", 8, "5", "t:1"}, {"Z", 0, "5", "t:2"}};
    struct cse {
        const char* what;
        std::vector<gdmap_cell> cells;
        const char* expect;  // text the fault line holds; nullptr: no fault
    };
    // Fills in a cell with just the parts the cases vary. Kind 9 together with a record name makes
    // a record-typed cell; the array fields stay 0 and chosen stays false.
    auto C = [](const char* base, const char* name, uint32_t off, uint32_t below, uint32_t size, const char* aliases = "",
                uint8_t kind = 0, const char* record = "") {
        return gdmap_cell{base, name, off, below, size, "Long", kind, 0, 0, 0, record, aliases, "5", false, "t", {}};
    };
    // The cases come partly in pairs, a fault beside a sound table that resembles it: A and B
    // sharing bytes is an overlap, and becomes acceptable once B lists A as its alias.
    std::vector<cse> cases = {
        {"disjoint cells", {C("me", "A", 0x10, 0, 4), C("me", "B", 0x14, 0, 4)}, nullptr},
        {"plain overlap", {C("me", "A", 0x10, 0, 4), C("me", "B", 0x12, 0, 2)}, "overlap: A"},
        {"overlap declared by an alias", {C("me", "A", 0x10, 0, 4), C("me", "B", 0x10, 0, 4, "A")}, nullptr},
        {"fixed array's descriptor under a cell", {C("me", "S", 0x108, 0, 4), C("me", "Arr", 0x110, 12, 12)},
         "inline descriptor of Arr"},
        {"field of a record cell", {C("me", "Blk", 0x20, 0, 8, "", 9, "R"), C("me", "F", 0x24, 0, 4, "Blk.G"),
                                    C("rec.R", "G", 4, 0, 4)}, nullptr},
        {"field alias at the wrong offset", {C("me", "Blk", 0x20, 0, 8, "", 9, "R"), C("me", "F", 0x20, 0, 4, "Blk.G"),
                                             C("rec.R", "G", 4, 0, 4)}, "no field of a record cell"},
        {"alias on another base", {C("me", "A", 0x10, 0, 4, "Sx"), C("st", "Sx", 0x10, 0, 4)}, "names a cell of st"},
        {"alias naming another cell", {C("me", "A", 0x10, 0, 4, "B"), C("me", "B", 0x40, 0, 4)}, "is the name of another cell"},
        {"one alias on two cells", {C("me", "A", 0x10, 0, 4, "Q"), C("me", "B", 0x40, 0, 4, "Q")}, "on two cells"},
        {"field past its record", {C("rec.R", "G", 6, 0, 4)}, "reaches past"},
    };
    for (const cse& c : cases) {
        std::vector<std::string> f = check_map(c.cells.data(), c.cells.size(), recs, 1);
        // A sound table must produce no line at all. A faulty one needs a line with the given
        // text, and further lines beside it do not fail the case.
        if (!c.expect) {
            EXPECT_TRUE(f.empty()) << c.what << ":\n" << joined(f);
        } else {
            EXPECT_NE(joined(f).find(c.expect), std::string::npos) << c.what << ":\n" << joined(f);
        }
    }
    std::vector<std::string> f = check_map(nullptr, 0, recs, 2);
    EXPECT_NE(joined(f).find("record Z has SIZE 0"), std::string::npos) << joined(f);
}

// --- The map's records against the run-time's record walkers ------------

namespace {

// Starts each record test with the array bookkeeping of the run-time reset, after the general
// set-up has run.
struct RecordMapTest : KitTest {
    void SetUp() override {
        KitTest::SetUp();
        sa_reset_for_tests();
    }
};

const gdmap_record* find_record(const std::string& name) { return gi_record(name.c_str()); }
std::vector<const gdmap_cell*> fields_of(const std::string& record) { return gi_record_fields(record.c_str()); }
// True when the record has contents that a descriptor must manage, as opposed to plain bytes. The
// tests below use it to choose records and to decide how array elements are marked.
bool managed(const std::string& record) { return gi_record_managed(record.c_str()); }

// The String cells of a record laid out at rec, recursively (nested records
// and inline arrays), as absolute addresses.
void strings_of(const std::string& record, uint32_t at, std::vector<uint32_t>& out, int depth = 0) {
    // Bounds the recursion, so a record that contained itself in the map would end the walk
    // instead of exhausting the stack.
    if (depth > 8) return;
    for (const gdmap_cell* f : fields_of(record)) {
        if (f->kind == 1) out.push_back(at + f->offset);
        if (f->kind == 9) strings_of(f->record, at + f->offset, out, depth + 1);
        // An inline array holds size / elem_size elements, 6 for 24 bytes of 4 each. String
        // elements are 4-byte pointers; record elements are walked one by one at their own stride.
        // elem_size must not be 0 for this kind.
        if (f->kind == 6)
            for (uint32_t k = 0; k < f->size / f->elem_size; ++k) {
                if (f->elem_kind == 1) out.push_back(at + f->offset + 4 * k);
                if (f->elem_kind == 9) strings_of(f->record, at + f->offset + k * f->elem_size, out, depth + 1);
            }
    }
}

// Collects the address of each kind 5 cell together with its map entry, which the callers need for
// the element kind and size. It also descends into nested records.
void arrays_of(const std::string& record, uint32_t at, std::vector<std::pair<uint32_t, const gdmap_cell*>>& out,
               int depth = 0) {
    if (depth > 8) return;
    for (const gdmap_cell* f : fields_of(record)) {
        if (f->kind == 5) out.push_back({at + f->offset, f});
        if (f->kind == 9) arrays_of(f->record, at + f->offset, out, depth + 1);
    }
}

}  // namespace

// Every record of the map with Strings or arrays: a descriptor made from the
// map's field types copies each String and array to a fresh block, keeps every
// other byte, and releases exactly those cells again. A field typed wrongly
// in the map (a String that is a Long, a record size the descriptor cannot
// hold) shows up as a copied or lost cell here.
TEST_F(RecordMapTest, MapRecordsCopyAndReleaseThroughTheRunTime) {
    int checked = 0;
    for (const gdmap_record& r : gdmap_records) {
        // Records without managed contents have nothing for the run-time's walkers to follow, so
        // they are passed over.
        if (!managed(r.name)) continue;
        SCOPED_TRACE(r.name);
        // A size of 0x10000 would be cut to 0 in the descriptor, and the copy would then work on
        // the wrong length.
        ASSERT_LT(r.size, 0x10000u) << "a record descriptor holds the size in 16 bits";
        uint32_t desc = gi_record_rec_desc(r.name);
        ASSERT_NE(desc, 0u);
        uint32_t src = kit_alloc(r.size), dst = kit_alloc(r.size);
        std::vector<uint32_t> strs;
        strings_of(r.name, src, strs);
        std::vector<std::pair<uint32_t, const gdmap_cell*>> arrs;
        arrays_of(r.name, src, arrs);
        // Offsets from the start of the record, not addresses, so one set serves both the source
        // and the copy.
        std::set<uint32_t> managed_words;
        for (uint32_t a : strs) managed_words.insert(a - src);
        for (auto& a : arrs) managed_words.insert(a.first - src);
        for (const gdmap_cell* f : fields_of(r.name))
            if (f->kind == 2 || f->kind == 3)
                for (uint32_t k = 0; k < f->size; k += 4) managed_words.insert(f->offset + k);
        // Plain bytes get a pattern; Strings and arrays get their own blocks.
        for (uint32_t i = 0; i + 4 <= r.size; i += 4)
            if (!managed_words.count(i)) gm_wr32(src + i, 0x11000000u + i);
        // The text names the offset, so the String at +8 holds "s8" and a copy that ended up in
        // the wrong cell shows.
        for (uint32_t a : strs) gm_wr32(a, kit_bstr(("s" + std::to_string(a - src)).c_str()));
        for (auto& a : arrs) {
            // One element; an element record with contents of its own stays zeroed (nothing to copy).
            uint32_t esz = a.second->elem_size ? a.second->elem_size : 4;
            uint16_t ek = a.second->elem_kind;
            // The feature word tells the run-time how the elements are to be copied and released,
            // so it depends on the element kind: Strings, kind 3, records with managed contents,
            // or plain data.
            uint16_t feat = ek == 1 ? 0x0180 : ek == 3 ? 0x0480 : (ek == 9 && managed(a.second->record)) ? 0x0020 : 0x0080;
            gm_wr32(a.first, kit_sa_new(feat, esz, {{1, 0}}));
        }
        // The destination comes before the source in the argument list.
        kit_call(kit_thunk("__vbaRecAssign"), {desc, dst, src});
        for (uint32_t a : strs) {
            uint32_t d = dst + (a - src);
            // Equal text with a different pointer is required. If both records held the same
            // block, releasing one would leave the other pointing at freed memory.
            EXPECT_NE(gm_rd32(d), gm_rd32(a)) << "String at +" << (a - src) << " not copied to a block of its own";
            EXPECT_EQ(kit_read_bstr(gm_rd32(d)), "s" + std::to_string(a - src));
        }
        for (auto& a : arrs) {
            uint32_t d = dst + (a.first - src);
            EXPECT_NE(gm_rd32(d), 0u) << "array at +" << (a.first - src) << " lost";
            EXPECT_NE(gm_rd32(d), gm_rd32(a.first)) << "array at +" << (a.first - src) << " shared, not copied";
        }
        // The pattern contains the offset, so a word copied to the wrong place differs as well as
        // a lost one: the word at +8 must read 0x11000008.
        for (uint32_t i = 0; i + 4 <= r.size; i += 4)
            if (!managed_words.count(i)) { EXPECT_EQ(gm_rd32(dst + i), 0x11000000u + i) << "plain word at +" << i; }
        // Only the copy is released. Its managed cells have to be zero afterwards, which would not
        // happen for a field the descriptor does not list.
        kit_call(kit_thunk("__vbaRecDestruct"), {desc, dst});
        for (uint32_t a : strs) EXPECT_EQ(gm_rd32(dst + (a - src)), 0u) << "String at +" << (a - src) << " not released";
        for (auto& a : arrs) EXPECT_EQ(gm_rd32(dst + (a.first - src)), 0u) << "array at +" << (a.first - src) << " not released";
        ++checked;
    }
    // Guards against an empty pass: if managed() found no records, the loop would check nothing
    // and still succeed.
    EXPECT_GT(checked, 5);
}

// The records the game passes by descriptor (Erase, record assignment) are in
// the map with a size and the fields those descriptors walk.
TEST(DataMap, DescribedRecordsHaveTheirManagedFields) {
    int n = 0;
    for (const gdmap_cell& c : gdmap_cells) {
        // Looks at literal cells that name a record; other cells are no descriptors.
        if (std::string(c.base) != "lit" || !c.record[0]) continue;
        const gdmap_record* r0 = find_record(c.record);
        ASSERT_NE(r0, nullptr) << c.name;
        EXPECT_GT(r0->size, 0u) << c.name;
        // Descriptors of other types need just a record with a size, which has been checked by
        // this point.
        if (std::string(c.type).rfind("RecordDescriptor", 0) != 0) continue;  // file I/O: plain records too
        ++n;
        const gdmap_record* r = find_record(c.record);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_GT(r->size, 0u) << c.name;
        EXPECT_TRUE(managed(c.record)) << c.name << ": the game passes a descriptor for " << c.record
                                       << ", but the map gives it no String, object or array";
    }
    // The number of descriptors seen must not fall below five, or a changed type text would
    // quietly empty this test.
    EXPECT_GE(n, 5);
}

// --- The map's records against the run-time's typed-record file I/O -----

namespace {

// Adds file and typed-record state to the record fixture and provides a temporary folder for the
// files.
struct RecordFileTest : RecordMapTest {
    void SetUp() override {
        RecordMapTest::SetUp();
        vbfile_reset_for_tests();
        tio_reset_for_tests();
        kit_vfs_temp();
    }
    // Drops the files of a test that stopped at a failed assertion before closing them, so their
    // numbers are free for the next test.
    void TearDown() override { vbfile_reset_for_tests(); }
};

}  // namespace

// Every record the game writes to its save files with a typed-record
// descriptor: Put through a descriptor made from the map, then Get into a
// cleared record, gives back every String, array and plain byte.
TEST_F(RecordFileTest, FileRecordsRoundTripThroughTypedIo) {
    std::set<std::string> done;
    int checked = 0;
    // Advances with each record written, which gives each one its own file number and file name.
    uint32_t fileno = 1;
    for (const gdmap_cell& c : gdmap_cells) {
        // Several descriptors can name the same record, and one round trip for each record is
        // enough.
        if (std::string(c.type).rfind("FileDescriptor(", 0) != 0 || done.count(c.record)) continue;
        done.insert(c.record);
        std::string r = c.record;
        SCOPED_TRACE(r);
        uint32_t size = find_record(r)->size;
        kit_owner o((int32_t)size);
        // A record for which no owner description can be built is skipped. It is not counted, so
        // the minimum at the end refers to real round trips.
        if (!gi_record_owner(r.c_str(), &o)) continue;
        uint32_t owner = o.build();
        uint32_t src = kit_alloc(size), dst = kit_alloc(size);
        std::vector<uint32_t> strs;
        strings_of(r, src, strs);
        std::vector<std::pair<uint32_t, const gdmap_cell*>> arrs;
        arrs.clear();
        // Takes the arrays directly from the record's own fields, without descending into nested
        // records as arrays_of() does.
        for (const gdmap_cell* f : fields_of(r))
            if (f->kind == 5) arrs.push_back({src + f->offset, f});
        std::set<uint32_t> managed_words;
        for (uint32_t a : strs) managed_words.insert(a - src);
        for (auto& a : arrs) managed_words.insert(a.first - src);
        // Fixed-length Strings go through the file as text: letters, one per unit.
        std::vector<const gdmap_cell*> fixstrs;
        for (const gdmap_cell* f : fields_of(r))
            if (std::string(f->type).rfind("String * ", 0) == 0) {
                // These fields would not survive the numeric pattern, since the file stores them
                // as text. Their words are taken out of it and filled with letters further down.
                fixstrs.push_back(f);
                for (uint32_t k = 0; k < f->size; k += 4) managed_words.insert(f->offset + k);
            }
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            if (!managed_words.count(i)) gm_wr32(src + i, 0x22000000u + i);
        for (uint32_t a : strs) gm_wr32(a, kit_bstr(("f" + std::to_string(a - src)).c_str()));
        // Each unit takes two bytes, so k / 2 is the unit's number and the letters repeat after
        // 26: unit 25 is Z and unit 26 is A again.
        for (const gdmap_cell* f : fixstrs)
            for (uint32_t k = 0; k < f->size; k += 2) gm_wr16(src + f->offset + k, (uint16_t)('A' + k / 2 % 26));
        for (auto& a : arrs) {
            // String elements are pointers of 4 bytes, whatever element size the map gives.
            uint32_t esz = a.second->elem_kind == 1 ? 4 : a.second->elem_size;
            uint32_t sa = kit_sa_new(a.second->elem_kind == 1 ? 0x0180 : 0x0080, esz, {{2, 0}});
            // Two elements let a wrong stride show. Plain words carry their position in the data:
            // with 8-byte elements, the second word of element 1 is 0x3300000C.
            for (uint32_t k = 0; k < 2; ++k)
                for (uint32_t b = 0; b + 4 <= esz; b += 4)
                    gm_wr32(kit_sa_data(sa) + k * esz + b, a.second->elem_kind == 1 ? kit_bstr(k ? "y" : "x") : 0x33000000u + k * esz + b);
            gm_wr32(a.first, sa);
        }
        std::string name = "C:\\TEMP\\rec" + std::to_string(fileno) + ".bin";
        kit_call(kit_thunk("__vbaFileOpen"), {0x20, 0xFFFFFFFFu, fileno, kit_bstr(name.c_str())});
        ASSERT_NE(vbfile_find(fileno), nullptr) << kit_log_text();
        kit_call(kit_thunk("__vbaPutOwner3"), {owner, src, fileno});
        // Closing and opening again puts the position back at the start of the file, where the
        // record was written. Without it the read would begin after the record.
        kit_call(kit_thunk("__vbaFileClose"), {fileno});
        kit_call(kit_thunk("__vbaFileOpen"), {0x20, 0xFFFFFFFFu, fileno, kit_bstr(name.c_str())});
        kit_call(kit_thunk("__vbaGetOwner3"), {owner, dst, fileno});
        kit_call(kit_thunk("__vbaFileClose"), {fileno});
        ++fileno;
        for (uint32_t a : strs)
            EXPECT_EQ(kit_read_bstr(gm_rd32(dst + (a - src))), "f" + std::to_string(a - src)) << "String at +" << (a - src);
        for (auto& a : arrs) {
            uint32_t sa = gm_rd32(dst + (a.first - src));
            // The descriptor is used just below, so a missing array has to end the test here.
            ASSERT_NE(sa, 0u) << "array at +" << (a.first - src);
            uint32_t esz = a.second->elem_kind == 1 ? 4 : a.second->elem_size;
            for (uint32_t k = 0; k < 2; ++k) {
                // String elements are compared by text, because the read creates new blocks for
                // them; plain elements are compared word by word.
                if (a.second->elem_kind == 1)
                    EXPECT_EQ(kit_read_bstr(gm_rd32(gk_elem(sa, k))), k ? "y" : "x");
                else
                    for (uint32_t b = 0; b + 4 <= esz; b += 4)
                        EXPECT_EQ(gm_rd32(kit_sa_data(sa) + k * esz + b), 0x33000000u + k * esz + b);
            }
        }
        // Words that belong to Strings, arrays or fixed-length text are left out, as they are
        // checked by their own loops.
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            if (!managed_words.count(i)) {
                EXPECT_EQ(gm_rd32(dst + i), 0x22000000u + i) << "plain word at +" << i;
            }
        for (const gdmap_cell* f : fixstrs)
            for (uint32_t k = 0; k < f->size; k += 2)
                EXPECT_EQ(gm_rd16(dst + f->offset + k), 'A' + k / 2 % 26) << "fixed-length String " << f->name << " unit " << k / 2;
        // Contents that happen to match are not enough: the typed I/O must also have logged no
        // line with this text while handling the record.
        EXPECT_EQ(kit_log_count("Type pa"), 0) << kit_log_text();
        ++checked;
    }
    // Keeps the test from passing with few or no records, for example if the type text searched
    // for above changed in the map.
    EXPECT_GE(checked, 10);
}
