// The shared number helpers: text and parsing never depend on the locale.
#include "kit/kit.h"
#include "kit/vbstr_locale.h"
#include "vbrt/vbnum.h"
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Each test runs with a comma-decimal locale if one can be had; comma tells whether it was. The
// locale belongs to the whole process, so TearDown restores the C locale for the tests that
// follow.
class VbNum : public ::testing::Test {
protected:
    int comma = 0;
    void SetUp() override { comma = vbstr_use_comma_locale(); }
    void TearDown() override { vbstr_restore_c_locale(); }
};

TEST_F(VbNum, FormatUsesAPointInEveryLocale) {
    char probe[16];
    // Proves that the C library itself now prints a comma; otherwise the rows below would pass
    // without testing anything.
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (comma) { ASSERT_STREQ(probe, "1,5") << "the locale really uses a comma"; }

    // digits is the number of significant digits, and larger whole numbers switch to an exponent:
    // with 15, the 15-digit 123456789012345 is written out, but 1e15 needs 16 and becomes 1E+15.
    // Negative zero loses its sign.
    struct { double v; int digits; const char* text; } rows[] = {
        {1.5, 7, "1.5"}, {3, 7, "3"}, {-2.25, 15, "-2.25"}, {0.1, 15, "0.1"}, {1e20, 7, "1E+20"}, {1e-5, 7, "1E-05"},
        {123456789012345.0, 15, "123456789012345"}, {1e15, 15, "1E+15"}, {1.0 / 3, 15, "0.333333333333333"},
        {-0.0, 7, "0"},
    };
    for (auto& r : rows) {
        char buf[VB_NUMBER_TEXT_MAX];
        int n = vb_format_number(r.v, r.digits, buf, sizeof buf);
        EXPECT_STREQ(buf, r.text) << r.v;
        EXPECT_EQ(n, (int)strlen(r.text));
    }
    // Skips after the rows have run, so their failures still count.
    if (!comma) GTEST_SKIP() << "no comma-decimal locale can be had here; checked in the C locale only";
}

// Runs in whatever locale could be had: the grammar holds in every one.
TEST_F(VbNum, ParseIsDecimalOnlyAndLocaleFree) {
    // used is the number of characters consumed. An exponent without digits is given back, so
    // "1e+" uses 1; D works as E, so "3D2" is 300.
    struct { const char* s; double v; size_t used; } rows[] = {
        {"1.5", 1.5, 3}, {"1,5", 1, 1}, {"-12.25e1x", -122.5, 8}, {"3D2", 300, 3}, {".5", 0.5, 2}, {"5.", 5, 2},
        {"1e", 1, 1}, {"1e+", 1, 1}, {"0x10", 0, 1}, {"inf", 0, 0}, {"nan", 0, 0}, {"", 0, 0}, {"-", 0, 0}, {"+7", 7, 2},
        {"&H10", 0, 0},
    };
    for (auto& r : rows) {
        // A wrong starting value, so text with no number must really store 0.
        size_t used = 99;
        EXPECT_EQ(vb_parse_decimal(r.s, &used), r.v) << r.s;
        EXPECT_EQ(used, r.used) << r.s;
    }
    char* end = nullptr;
    EXPECT_EQ(vb_strtod_c("2.75;", &end), 2.75);
    EXPECT_EQ(*end, ';');
}

TEST(VbNumRounding, RangeHelpers) {
    // mode 0 rounds to nearest with ties to even, and 1 rounds down. 2147483647.5 therefore
    // overflows in mode 0 but fits in mode 1.
    struct { double x; int mode; int ok; int32_t v; } rows[] = {
        {2.5, 0, 1, 2}, {-2.5, 0, 1, -2}, {2147483647.5, 0, 0, 0}, {2147483647.5, 1, 1, 2147483647}, {NAN, 0, 0, 0},
    };
    for (auto& r : rows) {
        int32_t v = 0;
        EXPECT_EQ(vb_to_i4(r.x, r.mode, &v), r.ok) << r.x;
        if (r.ok) { EXPECT_EQ(v, r.v); }
    }
    int16_t s;
    EXPECT_EQ(vb_to_i2(-32768.5, 0, &s), 1);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(vb_to_i2(32767.5, 0, &s), 0);
    uint8_t b;
    EXPECT_EQ(vb_to_ui1(-0.5, 0, &b), 1);
    EXPECT_EQ(b, 0);
    // Rounding down gives -1, which a byte cannot hold; to nearest, the same value became 0.
    EXPECT_EQ(vb_to_ui1(-0.5, 1, &b), 0);
    EXPECT_EQ(vb_floor_i4(-0.5), 0xFFFFFFFFu);
}
