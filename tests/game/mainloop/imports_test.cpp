// The bound import list as translated code sees it: a packed image is loaded
// and bound, its list recorded, and calls by name and by ordinal reach the
// run-time through the image's own slots.
#include "kit/gameimg.h"
#include "kit/pe_builder.h"
#include "game/common/gk.h"
#include "machine/imports.h"
#include "machine/loader.h"
#include "vbrt/err.h"

namespace {

class Imports : public ::testing::Test {
protected:
    void SetUp() override { gi_machine(); }
};

TEST_F(Imports, LookupByNameOrdinalAndDll) {
    imports_add(0x401010, "MSVBVM60.DLL", "__vbaStrCat");
    imports_add(0x401014, "MSVBVM60.DLL", "#648");
    imports_add(0x401018, "KERNEL32.DLL", "ExitProcess");
    EXPECT_EQ(imports_slot("__vbaStrCat"), 0x401010u);
    EXPECT_EQ(imports_slot("#648"), 0x401014u);
    EXPECT_EQ(imports_slot("msvbvm60.dll!#648"), 0x401014u);
    EXPECT_EQ(imports_slot("MSVBVM60.DLL!ExitProcess"), 0u);
    EXPECT_EQ(imports_slot("KERNEL32.DLL!ExitProcess"), 0x401018u);
    EXPECT_EQ(imports_slot("#64"), 0u);
    // A new list is seen at once by the cached lookups of the same sites.
    static const char* const key = "__vbaStrCat";
    EXPECT_EQ(imports_slot(key), 0x401010u);
    imports_clear();
    EXPECT_EQ(imports_slot(key), 0u);
    imports_add(0x401100, "MSVBVM60.DLL", "__vbaStrCat");
    EXPECT_EQ(imports_slot(key), 0x401100u);
}

TEST_F(Imports, LoadedImageSlotsAreCalledThrough) {
#ifndef QUORB_HAVE_UCL
    GTEST_SKIP() << "libucl is not installed";
#else
    pe_spec s;
    s.image.assign(0x2000, 0);
    pe_import(s, "MSVBVM60.DLL", "__vbaHresultCheckObj", 0x10);
    pe_import(s, "MSVBVM60.DLL", "__vbaSetSystemError", 0x14);
    pe_import_ord(s, "MSVBVM60.DLL", 648, 0x18);
    s.entry = 0x401200;
    std::string path = pe_write_temp(pe_build(s));
    ASSERT_FALSE(path.empty()) << pe_error();
    loader_rec rec;
    ASSERT_EQ(loader_load(path.c_str(), &rec), 0);
    rt_bind_imports(&rec);
    imports_set(&rec);
    loader_free(&rec);
    EXPECT_EQ(g_import_count, 3);
    EXPECT_EQ(imports_slot("#648"), 0x401018u);
    g_cpu.esp = GM_STACK_TOP;
    uint32_t v = kit_alloc(16);
    gm_wr16(v, 10);
    gm_wr32(v + 8, 0x80020004u);
    EXPECT_EQ(gk_import(&g_cpu, "#648", {v}) & 0xFFFF, 1u);  // FreeFile through the image's slot
    gk_hresult_check(&g_cpu, 0x800A0035u, 0, GK_IFACE_FORM1, 0x950);
    EXPECT_EQ(vb_err_number(), 53);
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
#endif
}

}  // namespace
