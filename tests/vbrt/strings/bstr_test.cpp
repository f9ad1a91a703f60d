// The BSTR helpers: block layout, UTF-8 and Latin-1 conversions, sizes the
// heap cannot serve, frees of bad addresses.
#include "kit/kit.h"
#include "kit/vbstr_calls.h"
#include "vbrt/bstr.h"
#include <cstdlib>

using units = std::vector<uint16_t>;

class BstrTest : public VbImportTest {};

TEST_F(BstrTest, BlockLayoutLengthAndTerminator) {
    const uint16_t src[3] = {'a', 0x20AC, 'c'};
    uint32_t b = bstr_alloc_len(src, 3);
    ASSERT_NE(b, 0u);
    EXPECT_TRUE(gheap_is_block(b - 4));  // the string starts 4 bytes into the payload
    EXPECT_EQ(gm_rd32(b - 4), 6u);
    EXPECT_EQ(bstr_len(b), 3u);
    EXPECT_EQ(gm_rd16(b + 6), 0u);
    EXPECT_EQ(vbstr_read_units(b), (units{'a', 0x20AC, 'c'}));
    EXPECT_EQ(bstr_len(0), 0u);
    uint32_t z = bstr_alloc_len(nullptr, 4);
    EXPECT_EQ(vbstr_read_units(z), (units{0, 0, 0, 0}));
}

TEST_F(BstrTest, Utf8ToBstr) {
    struct { const char* in; units out; } cases[] = {
        {"", {}},
        {"Az", {'A', 'z'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xA9", {0xFFFD}},                         // stray continuation byte
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},     // outside the first plane: a surrogate pair
        {"a\xC3", {'a', 0xFFFD}},                   // two-byte lead cut by the end
        {"\xE2\x82", {0xFFFD}},                     // three-byte lead with one byte left
        {"\xC3" "A.txt", {0xFFFD, 'A', '.', 't', 'x', 't'}},  // a bad lead keeps the next character
        {"x\xE2\x82\xACy", {'x', 0x20AC, 'y'}},
    };
    for (auto& c : cases) {
        uint32_t b = bstr_from_utf8(c.in);
        ASSERT_NE(b, 0u) << "always allocated";
        EXPECT_EQ(vbstr_read_units(b), c.out) << "input of " << strlen(c.in) << " bytes";
    }
}

TEST_F(BstrTest, BstrToUtf8) {
    struct { units in; const char* out; } cases[] = {
        {{'h', 'i'}, "hi"},
        {{0xE9}, "\xC3\xA9"},
        {{0x7FF}, "\xDF\xBF"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D}, "\xED\xA0\xBD"},  // lone surrogates are encoded unit by unit
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // a pair is one four-byte character
        {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},  // reversed: two lone units
    };
    for (auto& c : cases) {
        char* s = bstr_to_utf8(vbstr_units(c.in));
        EXPECT_STREQ(s, c.out);
        free(s);
    }
    char* e = bstr_to_utf8(0);
    EXPECT_STREQ(e, "");
    free(e);
}

TEST_F(BstrTest, ByteStringsAreLatin1) {
    uint32_t b = vbstr_units({0xC4, 0x20AC, 'z'});
    uint32_t a = bstr_to_bytestr(b);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(gm_rd32(a - 4), 3u);  // byte count, not doubled
    EXPECT_EQ(gm_rd8(a), 0xC4);
    EXPECT_EQ(gm_rd8(a + 1), '?');
    EXPECT_EQ(gm_rd8(a + 2), 'z');
    EXPECT_EQ(gm_rd8(a + 3), 0);
    EXPECT_EQ(vbstr_read_units(bstr_from_bytestr(a)), (units{0xC4, '?', 'z'}));

    // Bytes that are not one of our blocks run up to their zero byte.
    const char text[] = "ab\xFF";
    gmem_write(GM_IMAGE_BASE + 0x100, text, sizeof text, "test");
    EXPECT_EQ(vbstr_read_units(bstr_from_bytestr(GM_IMAGE_BASE + 0x100)), (units{'a', 'b', 0xFF}));
    EXPECT_EQ(bstr_to_bytestr(0), 0u);
    EXPECT_EQ(bstr_from_bytestr(0), 0u);

    uint32_t n;
    char* l = bstr_to_latin1(b, &n);
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(l, "\xC4?z");
    free(l);
}

TEST_F(BstrTest, DupAndConcatAllocateIndependently) {
    uint32_t a = kit_bstr("ab"), c = kit_bstr("cd");
    uint32_t d = bstr_dup(a);
    EXPECT_NE(d, a);
    EXPECT_EQ(kit_read_bstr(d), "ab");
    EXPECT_EQ(bstr_dup(0), 0u);
    EXPECT_EQ(kit_read_bstr(bstr_concat(a, c)), "abcd");
    uint32_t e = bstr_concat(0, 0);
    EXPECT_NE(e, 0u);  // always a new block
    EXPECT_EQ(bstr_len(e), 0u);
}

TEST_F(BstrTest, CompareAndFind) {
    struct { const char* l; const char* r; int text; int want; } cmp[] = {
        {"abc", "abcd", 0, -1}, {"b", "a", 0, 1}, {"abc", "ABC", 1, 0}, {"abc", "ABC", 0, 1},
        {"_", "a", 1, 1},  // 'a' is compared as 'A' (65) < '_' (95)
        {"\xC3\xA9", "\xC3\x89", 1, 1},  // é against É: only ASCII letters fold
    };
    for (auto& c : cmp) EXPECT_EQ(bstr_cmp(kit_bstr(c.l), kit_bstr(c.r), c.text), c.want) << c.l << " vs " << c.r;
    EXPECT_EQ(bstr_cmp(0, bstr_alloc_len(nullptr, 0), 0), 0);
}

TEST_F(BstrTest, FreeOfBadAddressIsLoggedAndIgnored) {
    uint32_t b = kit_bstr("x");
    bstr_free(b);
    EXPECT_EQ(kit_log_count("heap: free inválido"), 0);
    bstr_free(b);  // already freed
    char want[64];
    snprintf(want, sizeof want, "heap: free inválido 0x%08x", b - 4);
    EXPECT_EQ(kit_log_count(want), 1);
    bstr_free(GM_IMAGE_BASE + 0x40);  // not a heap address at all
    EXPECT_EQ(kit_log_count("heap: free inválido"), 2);
    bstr_free(0);
    EXPECT_EQ(kit_log_count("heap: free inválido"), 2);
}

// 2n + 6 wraps in 32 bits for n near 2^31; such a string must never come back
// as a short block: it is a fatal run-time error.
TEST_F(BstrTest, OversizedStringIsFatalNotShort) {
    const uint64_t sizes[] = {0x7FFFFFFDull, 0x80000000ull, 0xFFFFFFFFull, 1ull << 40, BSTR_MAX_UNITS + 1};
    for (uint64_t n : sizes) {
        kit_log_begin();
        EXPECT_EQ(bstr_alloc_len(nullptr, n), 0u) << n;
        EXPECT_EQ(kit_log_count("rtvb: bstr:"), 1) << n;
        EXPECT_EQ(bstr_alloc_fill(n, ' '), 0u) << n;
    }
    g_running = 1;
    EXPECT_THROW(bstr_alloc_len(nullptr, 0x80000000ull), guest_exit);
    g_running = 0;
    // The largest string one block holds still works.
    uint32_t big = bstr_alloc_len(nullptr, BSTR_MAX_UNITS);
    ASSERT_NE(big, 0u);
    EXPECT_EQ(bstr_len(big), BSTR_MAX_UNITS);
}

// A size the heap could hold but has no room left for is fatal as well.
TEST_F(BstrTest, ExhaustedHeapIsFatal) {
    uint32_t got = 1;
    int tries = 0;
    while (got && tries < 4) { got = bstr_alloc_len(nullptr, BSTR_MAX_UNITS); tries++; }
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(kit_log_count("heap do guest esgotado"), 2);  // the heap's line and ours
    EXPECT_EQ(kit_log_count("rtvb: bstr: heap do guest esgotado"), 1);
}
