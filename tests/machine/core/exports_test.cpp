// The run-time export table and the lookup by thunk name.
#include "kit/kit.h"
#include <set>
#include <string>

TEST(VbExports, TellingRows) {
    // The third column is the number of 4-byte argument words the export itself removes from the
    // stack, so 0 does not mean that it takes no arguments.
    struct { const char* name; int ordinal; int words; } rows[] = {
        {"ThunRTMain", 100, 0},        {"VBDllGetClassObject", 104, 6}, {"__vbaAryLock", 108, 2},
        {"__vbaChkstk", 182, 0},       {"DllFunctionCall", 187, 1},     {"__vbaFreeVarList", 245, 0},
        {"__vbaHresultCheckObj", 258, 4}, {"__vbaLateIdSt", 290, 6},    {"__vbaNew2", 340, 2},
        {"__vbaNew", 341, 1},          {"__vbaOnError", 352, 1},        {"__vbaPrintFile", 355, 0},
        {"__vbaRedim", 385, 0},        {"__vbaStrCat", 405, 2},         {"__vbaVarForInit", 464, 6},
        {"rtcRandomNext", 593, 1},     {"rtcMsgBox", 595, 5},           {"VarPtr", 644, 1},
        {"_allmul", 728, 4},           {"EbGetVBAObject", 2010, 4},
    };
    for (auto& r : rows) {
        const vb_export* by_name = vb_export_find(r.name);
        ASSERT_NE(by_name, nullptr) << r.name;
        EXPECT_EQ(by_name->ordinal, r.ordinal) << r.name;
        EXPECT_EQ(by_name->words, r.words) << r.name;
        // The ordinal form must lead to the very same row, which is why the pointers are compared
        // and not the contents.
        std::string ord = "#" + std::to_string(r.ordinal);
        EXPECT_EQ(vb_export_find(ord.c_str()), by_name) << ord;
    }
    EXPECT_STREQ(g_vb_argc[0].name, "ThunRTMain");
    EXPECT_STREQ(g_vb_argc[g_vb_argc_count - 1].name, "EbGetVBAObject");
}

TEST(VbExports, OrdinalsAscendAndNamesAreUnique) {
    std::set<std::string> names;
    for (int i = 0; i < g_vb_argc_count; i++) {
        const vb_export& e = g_vb_argc[i];
        if (i) {
            // Strictly greater, so a repeated ordinal fails as well as one out of order.
            EXPECT_GT(e.ordinal, g_vb_argc[i - 1].ordinal) << e.name;
        }
        // insert reports false in second when the set already holds the name.
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_GE(e.words, 0) << e.name;
        EXPECT_LE(e.words, 11) << e.name;
    }
}

TEST(VbExports, CallerCleanedExportsRemoveNoWords) {
    // These take a varying number of arguments, so the caller cleans the stack. A count other than
    // 0 here would make the dispatcher's argument check report hosts that rightly leave the
    // arguments in place.
    const char* names[] = {"__vbaFreeStrList", "__vbaFreeObjList", "__vbaFreeVarList",
                           "__vbaPrintFile",   "__vbaRedim",       "__vbaRedimPreserve"};
    for (const char* n : names) {
        const vb_export* e = vb_export_find(n);
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->words, 0) << n;
    }
}

TEST(VbExports, ArgcByThunkName) {
    // The module part matches in any case, with or without ".DLL", but must be the whole text
    // before the "!". After "#" only digits count: "#644" gives 1, "#644x" and "# 644" give -1. An
    // answer of 0, as for "#100", is a known export that removes nothing, while -1 means there is
    // no answer.
    struct { const char* name; int words; } cases[] = {
        {"MSVBVM60.DLL!#644", 1},
        {"msvbvm60.dll!VarPtr", 1},
        {"KERNEL32.DLL!Sleep", -1},
        {"MSVBVM60.DLL!#100", 0},
        {"MSVBVM60.DLL!#2010", 4},
        {"MsVbVm60!__vbaLateIdSt", 6},
        {"MSVBVM60.DLL!varptr", -1},   // export names are exact
        {"MSVBVM60.DLL!#", -1},
        {"MSVBVM60.DLL!#644x", -1},
        {"MSVBVM60.DLL!# 644", -1},
        {"MSVBVM60.DLL!#-1", -1},
        {"MSVBVM60.DLL!", -1},
        {"MSVBVM60.DLL", -1},          // no "!"
        {"MSVBVM6.DLL!VarPtr", -1},
        {"Declare MSVBVM60!VarPtr", -1},
        {"", -1},
    };
    for (auto& c : cases) EXPECT_EQ(rt_vb_argc(c.name), c.words) << c.name;
    EXPECT_EQ(rt_vb_argc(nullptr), -1);
}
