#include "saves_kit.h"
#include "machine/imports.h"

namespace svt {

int32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | (uint8_t)b.at(at + (size_t)i);
    return (int32_t)v;
}

void SavesTest::SetUp() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaOnError", "__vbaGet3", "__vbaPut3", "__vbaGetOwner3", "__vbaPutOwner3",
                          "__vbaRecDestruct", "__vbaCopyBytes", "__vbaLsetFixstr", "#581", "#593", "#516", "#529"})
        gi_import(n);
    roots = vfs_make_roots();
    gi_str(gd::DataFolder, "C:\\APPDATA\\QUORB - The Vantrel\\");
    gi_lit_bstr(lit::EmptyString, "");
    me = gi_form1();
}

}  // namespace svt
