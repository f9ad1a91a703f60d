// The string imports as the game calls them: register arguments, argument
// removal, ownership of the old value, and the results.
#include "kit/kit.h"
#include "kit/vbstr_calls.h"
#include "kit/vbstr_locale.h"
#include "vbrt/bstr.h"
#include <cstring>

using units = std::vector<uint16_t>;

// Calls the string entries through their thunks and checks three things together: the result, the
// bytes of arguments removed, and who owns each string afterwards. Ownership is read with
// gheap_is_block on the string's address minus 4, because the block begins at the length prefix.
// Arguments pushed on the stack are listed with the one nearest to [esp] first.
class StrImports : public VbImportTest {};

TEST_F(StrImports, CopyAndMoveUseRegistersAndFreeTheOldValue) {
    uint32_t copy = vbstr_thunk("__vbaStrCopy"), move = vbstr_thunk("__vbaStrMove"), fr = vbstr_thunk("__vbaFreeStr");
    uint32_t old = kit_bstr("old"), src = kit_bstr("new");
    uint32_t var = vbstr_cell(old);
    int removed = -1;

    // The source goes in edx and the address of the variable in ecx. Nothing is pushed, so nothing
    // is removed.
    g_cpu.edx = src; g_cpu.ecx = var;
    uint32_t r = kit_call(copy, {}, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(r, gm_rd32(var));
    EXPECT_NE(r, src);  // a copy
    EXPECT_EQ(kit_read_bstr(r), "new");
    // The variable owned the old string, so the copy releases it; the source still belongs to the
    // caller.
    EXPECT_FALSE(gheap_is_block(old - 4));
    EXPECT_TRUE(gheap_is_block(src - 4));

    // Move hands the string over; moving the held string onto itself keeps it.
    uint32_t held = gm_rd32(var);
    // Source and old value are the same block here. Freeing the old value without comparing the
    // two would leave the variable pointing at a freed string.
    g_cpu.edx = held; g_cpu.ecx = var;
    EXPECT_EQ(kit_call(move, {}, &removed), held);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(gheap_is_block(held - 4));
    g_cpu.edx = src; g_cpu.ecx = var;
    EXPECT_EQ(kit_call(move, {}, &removed), src);
    EXPECT_FALSE(gheap_is_block(held - 4));
    EXPECT_EQ(gm_rd32(var), src);

    // A null source copies as null.
    g_cpu.edx = 0; g_cpu.ecx = var;
    EXPECT_EQ(kit_call(copy, {}), 0u);
    EXPECT_EQ(gm_rd32(var), 0u);
    // The move above made the variable the owner of src, so storing null over it must free src.
    EXPECT_FALSE(gheap_is_block(src - 4));

    uint32_t v2 = vbstr_cell(kit_bstr("z"));
    g_cpu.ecx = v2;
    EXPECT_EQ(kit_call(fr, {}, &removed), 0u);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(gm_rd32(v2), 0u);
}

TEST_F(StrImports, FreeStrListIsCallerCleaned) {
    uint32_t t = vbstr_thunk("__vbaFreeStrList");
    // The third variable is already 0; it must be passed over without a line about a bad free.
    uint32_t a = vbstr_cell(kit_bstr("a")), b = vbstr_cell(kit_bstr("b")), c = vbstr_cell(0);
    uint32_t sa = gm_rd32(a);
    int removed = -1;
    // The count comes first. The argument list varies in length, so the entry removes nothing and
    // the caller cleans the stack.
    kit_call(t, {3, a, b, c}, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(gm_rd32(a), 0u);
    EXPECT_EQ(gm_rd32(b), 0u);
    EXPECT_FALSE(gheap_is_block(sa - 4));
    EXPECT_EQ(kit_log_count("free inválido"), 0);
}

TEST_F(StrImports, ConcatLengthCompare) {
    uint32_t cat = vbstr_thunk("__vbaStrCat"), len = vbstr_thunk("__vbaLenBstr");
    uint32_t cmp = vbstr_thunk("__vbaStrCmp"), comp = vbstr_thunk("__vbaStrComp");
    int removed = -1;
    // The right-hand part is nearest to [esp].
    EXPECT_EQ(kit_read_bstr(kit_call(cat, {kit_bstr("World"), kit_bstr("Hello ")}, &removed)), "Hello World");
    EXPECT_EQ(removed, 8);
    // Two null strings still give an allocated empty string, not null.
    uint32_t e = kit_call(cat, {0, 0});
    EXPECT_NE(e, 0u);
    EXPECT_EQ(kit_call(len, {kit_bstr("abcd")}, &removed), 4u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kit_call(len, {0}), 0u);

    // The two modes part on "_" and "a": by code, 95 is less than 97, giving -1; with letters
    // folded, 'a' counts as 65 and the result is 1.
    struct { const char* l; const char* r; int32_t bin; int32_t text; } rows[] = {
        {"abc", "abcd", -1, -1}, {"b", "a", 1, 1}, {"abc", "ABC", 1, 0}, {"_", "a", -1, 1}, {"", "", 0, 0},
    };
    for (auto& r : rows) {
        uint32_t l = kit_bstr(r.l), rr = kit_bstr(r.r);
        // The right-hand string is passed first, yet the sign describes the left against the
        // right: "b" and "a" give 1.
        EXPECT_EQ((int32_t)kit_call(cmp, {rr, l}, &removed), r.bin) << r.l << " " << r.r;
        EXPECT_EQ(removed, 8);
        // The mode is one more argument in front of the strings, so 12 bytes are removed instead
        // of 8.
        EXPECT_EQ((int32_t)kit_call(comp, {0, rr, l}, &removed), r.bin);
        EXPECT_EQ(removed, 12);
        EXPECT_EQ((int32_t)kit_call(comp, {1, rr, l}), r.text);
        EXPECT_EQ((int32_t)kit_call(comp, {2, rr, l}), r.bin) << "only mode 1 folds";
    }
    // A null string equals an allocated empty one.
    EXPECT_EQ(kit_call(cmp, {bstr_alloc_len(nullptr, 0), 0}), 0u);
}

TEST_F(StrImports, NumberAndBooleanText) {
    // Whatever the user's locale, the decimal point is '.'.
    int comma = vbstr_use_comma_locale();
    uint32_t i4 = vbstr_thunk("__vbaStrI4"), i2 = vbstr_thunk("__vbaStrI2");
    uint32_t bo = vbstr_thunk("__vbaStrBool"), r4 = vbstr_thunk("__vbaStrR4");
    int removed = -1;
    EXPECT_EQ(kit_read_bstr(kit_call(i4, {(uint32_t)-1234567}, &removed)), "-1234567");
    EXPECT_EQ(removed, 4);
    // The lowest Long has no positive counterpart in 32 bits, so a conversion that negates first
    // and then prints digits would go wrong here.
    EXPECT_EQ(kit_read_bstr(kit_call(i4, {0x80000000u})), "-2147483648");
    EXPECT_EQ(kit_read_bstr(kit_call(i2, {0x1234FFFFu}, &removed)), "-1");  // low 16 bits, signed
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kit_read_bstr(kit_call(bo, {1}, &removed)), "True");
    EXPECT_EQ(removed, 4);
    // Only the low 16 bits decide: 0xFFFF0000 is False although the dword is not zero, and a plain
    // 1 is True just as 0xFFFF is.
    EXPECT_EQ(kit_read_bstr(kit_call(bo, {0xFFFF0000u})), "False");
    EXPECT_EQ(kit_read_bstr(kit_call(bo, {0xFFFFu})), "True");

    // Exponents have a sign and at least two digits, and negative zero loses its sign. 123456789
    // cannot be held in a float; the nearest value is 123456792, and that is what is printed. 0.1
    // must come out short, without the digits that widening it to double would reveal.
    struct { float v; const char* text; } singles[] = {
        {3.0f, "3"}, {0.5f, "0.5"}, {1.5f, "1.5"}, {-2.25f, "-2.25"}, {1e20f, "1E+20"}, {1e-5f, "1E-05"},
        {123456789.0f, "123456792"}, {0.1f, "0.1"}, {-0.0f, "0"},
    };
    for (auto& s : singles) {
        uint32_t bits;
        // The Single is passed as its bit pattern in one dword; a cast to uint32_t would convert
        // the value instead.
        memcpy(&bits, &s.v, 4);
        EXPECT_EQ(kit_read_bstr(kit_call(r4, {bits}, &removed)), s.text) << s.v << (comma ? " (comma locale)" : "");
        EXPECT_EQ(removed, 4);
    }
    // The locale belongs to the whole process, so it is restored before GTEST_SKIP, which returns
    // from the test.
    vbstr_restore_c_locale();
    if (!comma) GTEST_SKIP() << "no comma-decimal locale available; checked in the C locale only";
}

TEST_F(StrImports, AnsiRoundTrip) {
    uint32_t ta = vbstr_thunk("__vbaStrToAnsi"), tu = vbstr_thunk("__vbaStrToUnicode");
    uint32_t old = kit_bstr("old");
    uint32_t var = vbstr_cell(old);
    int removed = -1;
    // The destination variable comes first, then the source. 0xC4 fits in one byte and is kept,
    // while 0x20AC has no Latin-1 byte and becomes '?'.
    uint32_t a = kit_call(ta, {var, vbstr_units({0xC4, 0x20AC})}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(var), a);
    EXPECT_FALSE(gheap_is_block(old - 4));
    // The prefix of a byte string counts bytes: 2 for two characters, where a wide string would
    // have 4.
    EXPECT_EQ(gm_rd32(a - 4), 2u);
    EXPECT_EQ(gm_rd8(a), 0xC4);
    EXPECT_EQ(gm_rd8(a + 1), 0x3F);
    uint32_t var2 = vbstr_cell(0);
    // Converting back does not restore the lost character: the '?' stays a '?'.
    uint32_t u = kit_call(tu, {var2, a}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(var2), u);
    EXPECT_EQ(vbstr_read_units(u), (units{0xC4, '?'}));
    EXPECT_EQ(kit_call(ta, {var2, 0}), 0u);  // a null source gives null, old value freed
    EXPECT_EQ(gm_rd32(var2), 0u);
    EXPECT_FALSE(gheap_is_block(u - 4));
}

TEST_F(StrImports, InStr) {
    uint32_t t = vbstr_thunk("__vbaInStr");
    uint32_t abc = kit_bstr("abc");
    // Positions count from 1. An empty sought string is found at the start position while that
    // lies within the text, so start 3 in "abc" gives 3 and start 4 gives 0. A start far beyond
    // the end is just "not found", and mode 1 ignores case.
    struct { uint32_t mode; const char* sought; int32_t start; uint32_t want; } rows[] = {
        {0, "c", 3, 3}, {0, "c", 1, 3}, {0, "", 1, 1}, {0, "", 3, 3}, {0, "", 4, 0}, {0, "x", 1, 0},
        {0, "B", 1, 0}, {1, "B", 1, 2}, {0, "bc", 2, 2}, {0, "bc", 3, 0}, {0, "abcd", 1, 0}, {0, "a", 9, 0},
    };
    int removed = -1;
    for (auto& r : rows) {
        EXPECT_EQ(kit_call(t, {r.mode, kit_bstr(r.sought), abc, (uint32_t)r.start}, &removed), r.want)
            << r.sought << " from " << r.start;
        EXPECT_EQ(removed, 16);
    }
    EXPECT_EQ(kit_call(t, {0, 0, 0, 1}), 0u);
    g_running = 1;
    // A start below 1 is an error, not a failed search, so it ends the run instead of returning 0.
    EXPECT_THROW(kit_call(t, {0, kit_bstr("a"), abc, 0}), guest_exit);
    g_running = 0;
    EXPECT_EQ(kit_log_count("rtvb: InStr: início inválido"), 1);
}

TEST_F(StrImports, FixedLengthStrings) {
    uint32_t cons = vbstr_thunk("__vbaFixstrConstruct"), lset = vbstr_thunk("__vbaLsetFixstr");
    uint32_t get = vbstr_thunk("__vbaStrFixstr");
    uint32_t var = vbstr_cell(0);
    int removed = -1;
    // The new field has 5 units and holds zero characters, not spaces.
    uint32_t f = kit_call(cons, {5, var}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(var), f);
    EXPECT_EQ(vbstr_read_units(f), (units{0, 0, 0, 0, 0}));

    // Short text is padded with spaces and long text is cut. Length 0 means the field's own
    // length, so "xy" is padded to 5. With length 3 only three units are written, and the ZZ
    // behind them stays.
    struct { uint32_t n; const char* src; const char* field; } rows[] = {
        {5, "ab", "ab   "}, {5, "abcdefg", "abcde"}, {0, "xy", "xy   "}, {3, "", "   ZZ"}, {3, "abcd", "abcZZ"},
        {5, nullptr, "     "},
    };
    for (auto& r : rows) {
        // Ten bytes are the five units without the terminator. The field is refilled for each row
        // so that units the call leaves alone show up as Z.
        gmem_write(f, u"ZZZZZ", 10, "test");
        uint32_t src = kit_bstr(r.src);
        // The text is written in place: the same address comes back and the field is never
        // reallocated.
        EXPECT_EQ(kit_call(lset, {r.n, f, src}, &removed), f);
        EXPECT_EQ(removed, 12);
        EXPECT_EQ(kit_read_bstr(f), r.field) << r.n << " " << (r.src ? r.src : "(null)");
        if (r.src) { EXPECT_TRUE(gheap_is_block(src - 4)) << "the source stays the caller's"; }
    }
    gmem_write(f, u"Hello", 10, "test");
    // Reading the field gives a new string of the requested length, so the caller can free it
    // without harming the field.
    uint32_t s = kit_call(get, {5, f}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_NE(s, f);
    EXPECT_EQ(kit_read_bstr(s), "Hello");
    EXPECT_EQ(kit_read_bstr(kit_call(get, {3, f})), "Hel");
}
