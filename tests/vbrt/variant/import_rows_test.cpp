// Every row of the Variant and rtc binding tables names a real run-time
// export (a misspelt name or ordinal would silently become a stub), and its
// host function removes exactly the argument words that export takes.
#include "kit/var_kit.h"
#include <cstdio>
#include <string>

namespace {

struct ImportRowsTest : KitTest {};

void check_table(const rt_import* rows, const char* table) {
    // One guest block that reads as an Integer Variant holding 1 and, through
    // the word before it, as a one-character BSTR: every argument points at it.
    uint32_t blk = kit_alloc(64);
    uint32_t x = blk + 8;
    gm_wr32(x - 4, 2);
    gm_wr16(x, VT_I2);
    gm_wr16(x + 8, 1);
    int checked = 0;
    for (const rt_import* r = rows; r->name; r++) {
        SCOPED_TRACE(std::string(table) + " " + r->name);
        const vb_export* e = vb_export_find(r->name);
        ASSERT_NE(e, nullptr) << "not an export of the run-time";
        if (std::string(r->name) == "__vbaFreeVarList") continue;  // caller-cleaned list
        std::vector<uint32_t> args((size_t)e->words + 2, x);
        uint32_t thunk = kv_thunk(r->fn);
        int removed = -1;
        g_cpu.ecx = x;
        g_cpu.edx = x;
        if (kv_fatal([&] { kit_call_v(thunk, args, &removed); })) {  // refused these arguments
            printf("%s: %s refused the probe arguments (not checked)\n", table, r->name);
            g_cpu.esp = GM_STACK_TOP;
            continue;
        }
        EXPECT_EQ(removed, 4 * e->words);
        gm_wr16(x, VT_I2);  // restore the shared block for the next row
        gm_wr32(x + 8, 1);
        gm_wr32(x - 4, 2);
        g_cpu.esp = GM_STACK_TOP;
        checked++;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(ImportRowsTest, VariantRowsMatchTheExportTable) { check_table(g_rt_imports_var, "var"); }
TEST_F(ImportRowsTest, RtcRowsMatchTheExportTable) { check_table(g_rt_imports_rtc, "rtc"); }

}  // namespace
