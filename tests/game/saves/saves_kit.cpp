/*
 * Decodes little-endian and hex test data, and prepares the state the save tests start from; a
 * derived SetUp calls this one first because it needs `me`.
 */
#include "saves_kit.h"
#include "machine/imports.h"
#include "vbrt/variant.h"

namespace svt {

// Starts at the highest byte, so 10 27 00 00 gives 10000; fewer than four bytes at the offset
// makes at() throw.
int32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | (uint8_t)b.at(at + (size_t)i);
    return (int32_t)v;
}

std::string from_hex(const std::string& hex) {
    std::string out;
    int hi = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n') continue;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        EXPECT_GE(d, 0) << "not a hex digit: " << c;
        if (d < 0) continue;
        // A negative hi means no digit is pending; blanks leave it alone, so "4 1" still gives
        // 0x41.
        if (hi < 0) {
            hi = d;
        } else {
            out.push_back((char)(hi * 16 + d));
            hi = -1;
        }
    }
    EXPECT_LT(hi, 0) << "odd number of hex digits";
    return out;
}

void SavesTest::SetUp() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaOnError", "__vbaGet3", "__vbaPut3", "__vbaGetOwner3", "__vbaPutOwner3",
                          "__vbaRecDestruct", "__vbaCopyBytes", "__vbaLsetFixstr", "#581", "#516", "#529"})
        gi_import(n);
    rnd_draws = 0;
    gi_import_double("#593", 1, 0, [this](guest_cpu* cpu, const std::vector<uint32_t>& a) {
        EXPECT_EQ(gm_rd16(a[0]), VT_ERROR) << "Rnd takes the omitted argument";
        // Rnd's answer is narrowed to float and returned on the FPU stack, and each call advances
        // the sequence.
        fpu_push(cpu, (float)gi_rnd_irregular(rnd_draws++));
        return 0u;
    });
    roots = vfs_make_roots();
    gi_str(gd::DataFolder, "C:\\APPDATA\\QUORB - The Vantrel\\");
    gi_lit_bstr(lit::EmptyString, "");
    me = gi_form1();
}

}  // namespace svt
