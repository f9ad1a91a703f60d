// Every row of the run-time binding tables names a real run-time export (a
// misspelt name or ordinal would silently become a stub), and its host
// function removes exactly the argument words that export takes.
#include "kit/var_kit.h"
#include "vbrt/err.h"
#include <cstdio>
#include <string>

namespace {

struct ImportRowsTest : KitTest {};

// Rows the shared probe cannot call (it would be read as a count, a length or
// a template): their own arguments, built around the probe address x and a
// scratch block w of 64 bytes.
struct row_probe { const char* name; std::vector<uint32_t> (*args)(uint32_t x, uint32_t w); };
const row_probe k_probes[] = {
    {"#525", [](uint32_t, uint32_t) { return std::vector<uint32_t>{3}; }},               // Space$(3)
    {"#526", [](uint32_t, uint32_t w) { return std::vector<uint32_t>{w, 3}; }},          // Space(3) into w
    {"#607", [](uint32_t x, uint32_t w) { return std::vector<uint32_t>{w, 3, x}; }},     // String(3, Chr(1))
    {"#689", [](uint32_t x, uint32_t) { return std::vector<uint32_t>{x, x, x, 0, 0, 0, 0}; }},  // Empty default by value
    {"__vbaFixstrConstruct", [](uint32_t, uint32_t w) { return std::vector<uint32_t>{4, w}; }},
    {"__vbaStrFixstr", [](uint32_t x, uint32_t) { return std::vector<uint32_t>{1, x}; }},
    {"__vbaCopyBytes", [](uint32_t x, uint32_t w) { return std::vector<uint32_t>{4, w, x}; }},
    {"__vbaAryConstruct2", [](uint32_t, uint32_t w) {
         // A one-dimensional template of two Longs at w + 32, the descriptor at w.
         gm_wr16(w + 32, 1);
         gm_wr32(w + 36, 4);
         gm_wr32(w + 48, 2);
         return std::vector<uint32_t>{w, w + 32, 3};
     }},
};

// Rows that need an open file: their argument counts are checked by the typed
// I/O suite (tests/vbrt/typedio), which calls each through its row.
const char* const k_tested_elsewhere[] = {"__vbaPut3", "__vbaGet3", "__vbaPutOwner3", "__vbaGetOwner3"};

bool tested_elsewhere(const std::string& name) {
    for (const char* n : k_tested_elsewhere)
        if (name == n) return true;
    return false;
}

// zeroed: the probe block is all zeros (an empty array variable, a record
// descriptor without entries) instead of the Integer Variant / BSTR below.
void check_table(const rt_import* rows, const char* table, bool zeroed = false) {
    // One guest block that reads as an Integer Variant holding 1 and, through
    // the word before it, as a one-character BSTR: every argument points at it.
    uint32_t blk = kit_alloc(64);
    uint32_t x = blk + 8;
    auto fill = [&] {
        gm_wr32(x - 4, zeroed ? 0 : 2);
        gm_wr32(x, zeroed ? 0u : (uint32_t)VT_I2);
        gm_wr32(x + 8, zeroed ? 0 : 1);
    };
    fill();
    int checked = 0;
    for (const rt_import* r = rows; r->name; r++) {
        SCOPED_TRACE(std::string(table) + " " + r->name);
        const vb_export* e = vb_export_find(r->name);
        ASSERT_NE(e, nullptr) << "not an export of the run-time";
        // Caller-cleaned lists and ReDim: the probe would be read as a count.
        static const char* const k_lists[] = {"__vbaFreeVarList", "__vbaFreeStrList", "__vbaFreeObjList",
                                               "__vbaRedim", "__vbaRedimPreserve"};
        bool list = false;
        for (const char* l : k_lists) list = list || std::string(r->name) == l;
        if (list) {
            EXPECT_EQ(e->words, 0) << "a caller-cleaned export";
            continue;
        }
        std::vector<uint32_t> args((size_t)e->words + 2, x);
        uint32_t thunk = kv_thunk(r->fn);
        int removed = -1;
        g_cpu.ecx = x;
        g_cpu.edx = x;
        // Object rows get a real object (a host-class instance) and a cell holding it.
        const std::string name = r->name;
        if (name == "__vbaFreeObj" || name == "__vbaObjSet" || name == "__vbaObjSetAddref" || name == "__vbaCastObj") {
            uint32_t obj = vb_err_obj(), cell = kit_alloc(4);
            gm_wr32(cell, obj);
            g_cpu.ecx = cell;
            args[0] = name == "__vbaCastObj" ? obj : cell;
            args[1] = name == "__vbaCastObj" ? x : obj;
        }
        for (const row_probe& p : k_probes)
            if (name == p.name) {
                args = p.args(x, kit_alloc(64));
                args.resize((size_t)e->words + 2, x);
            }
        if (kv_fatal([&] { kit_call_v(thunk, args, &removed); })) {  // refused these arguments
            EXPECT_TRUE(tested_elsewhere(name)) << "refused its probe and is checked nowhere else: " << kit_log_text();
            g_cpu.esp = GM_STACK_TOP;
            fill();
            continue;
        }
        EXPECT_EQ(removed, 4 * e->words);
        fill();  // restore the shared block for the next row
        g_cpu.esp = GM_STACK_TOP;
        checked++;
    }
    EXPECT_GT(checked, 0);
}

// The list of rows checked elsewhere names rows that exist, so it cannot
// hide a row that was renamed or dropped.
TEST_F(ImportRowsTest, RowsCheckedElsewhereStillExist) {
    const rt_import* tables[] = {g_rt_imports_var, g_rt_imports_rtc, g_rt_imports_vba, g_rt_imports_array};
    for (const char* n : k_tested_elsewhere) {
        bool found = false;
        for (const rt_import* t : tables)
            for (const rt_import* r = t; r->name; r++) found = found || std::string(r->name) == n;
        EXPECT_TRUE(found) << n;
    }
}

TEST_F(ImportRowsTest, VariantRowsMatchTheExportTable) { check_table(g_rt_imports_var, "var"); }
TEST_F(ImportRowsTest, RtcRowsMatchTheExportTable) { check_table(g_rt_imports_rtc, "rtc"); }
TEST_F(ImportRowsTest, VbaRowsMatchTheExportTable) { check_table(g_rt_imports_vba, "vba"); }
TEST_F(ImportRowsTest, ArrayRowsMatchTheExportTable) { check_table(g_rt_imports_array, "array", true); }

}  // namespace
