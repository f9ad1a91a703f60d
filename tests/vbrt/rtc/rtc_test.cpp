// rtc library functions as the game calls them through their thunks.
#include "kit/var_kit.h"
#include "vbrt/app.h"
#include "vbrt/bstr.h"
#include "vbrt/datetime.h"
#include "vbrt/rtc.h"
#include "vbrt/vbtimer.h"
#include "vbrt/win32.h"
#include "dx7/dx7.h"
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

namespace {

// The clock the tests see: wall time and a millisecond count, set independently of each other.
rtc_clock_time g_fake_time;
uint64_t g_fake_ticks;
void fake_local(rtc_clock_time* out) { *out = g_fake_time; }
uint64_t fake_ticks() { return g_fake_ticks; }

// Each test starts from the initial random seed, with date, timer and App state reset and a clock
// that moves when the test moves it. TearDown resets the date and time state so that later tests
// do not inherit it.
struct RtcTest : KitTest {
    void SetUp() override {
        KitTest::SetUp();
        rtc_reset_for_tests();
        rtc_datetime_reset_for_tests();
        app_reset_for_tests();
        g_fake_time = {2000, 1, 1, 12, 0, 0};
        g_fake_ticks = 0;
        // Installed after the resets, an order the timer test repeats when it starts over.
        rtc_set_clock_for_tests(fake_local, fake_ticks);
    }
    void TearDown() override { rtc_datetime_reset_for_tests(); }
};

// Pops the x87 value a function pushed.
double pushed(uint32_t target, std::initializer_list<uint32_t> args, int* removed = nullptr) {
    // Noted before the call: a push lowers the 3-bit top by one, wrapping from 0 to 7.
    uint32_t top = g_cpu.top;
    kit_call(target, args, removed);
    EXPECT_EQ(g_cpu.top, (top - 1) & 7) << "exactly one value pushed";
    return fpu_pop(&g_cpu);
}

TEST_F(RtcTest, RndFollowsTheRuntimeSequenceFromItsSeed) {
    uint32_t rnd = kv_thunk(rtc_RandomNext);
    uint32_t omitted = kv_missing();
    int removed = 0;
    double a = pushed(rnd, {omitted}, &removed);
    EXPECT_EQ(removed, 4);
    // Results are a 24-bit state divided by 2^24, which a double holds exactly, so equality is a
    // fair check.
    EXPECT_EQ(a, 0xB49EC3 / 16777216.0);
    double b = pushed(rnd, {0});  // a null address is omitted too
    EXPECT_EQ(b, 0x888E7A / 16777216.0);
    EXPECT_EQ(pushed(rnd, {kv_i2(0)}), b);  // Rnd(0) repeats the last number
    EXPECT_NE(pushed(rnd, {kv_i2(1)}), b);  // a positive argument advances

    // The same negative argument always gives the same number.
    double n1 = pushed(rnd, {kv_i2(-1)});
    // Moves the generator on, so the next check shows that -1 sets the state afresh whatever came
    // before.
    pushed(rnd, {omitted});
    EXPECT_EQ(pushed(rnd, {kv_i2(-1)}), n1);
    EXPECT_GE(n1, 0.0);
    EXPECT_LT(n1, 1.0);
}

TEST_F(RtcTest, RandomizeWithASeedGivesTheSameSequenceEveryRun) {
    uint32_t rnd = kv_thunk(rtc_RandomNext), randomize = kv_thunk(rtc_Randomize);
    // Draws five numbers with a null argument, which advances the generator at each call.
    auto sequence = [&] {
        std::vector<double> s;
        for (int i = 0; i < 5; i++) s.push_back(pushed(rnd, {0}));
        return s;
    };
    int removed = 0;
    EXPECT_EQ(kit_call(randomize, {kv_i2(5)}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    std::vector<double> first = sequence();
    // Randomize replaces just the middle 16 bits of the state. Without this reset the other bits
    // would be left over from the five draws, and the second sequence could differ.
    rtc_reset_for_tests();
    kit_call(randomize, {kv_i2(5)});
    EXPECT_EQ(sequence(), first);
    // Only bits 8-23 come from the seed: 5.0f is 0x40A00000, so they are 0x40A0.
    rtc_reset_for_tests();
    kit_call(randomize, {kv_i2(5)});
    // The seed's two 16-bit halves are combined by exclusive or; for 5.0f the low half is 0, so
    // 0x40A0 goes in unchanged.
    EXPECT_EQ(g_rnd, (RND_SEED_START & 0xFF0000FFu) | (0x40A0u << 8));
}

TEST_F(RtcTest, RandomizeWithoutSeedReadsTheClock) {
    g_fake_time = {2024, 3, 9, 1, 0, 0};
    g_fake_ticks = 1500;
    kit_call(kv_thunk(rtc_Randomize), {kv_missing()});
    // 01:00:00 is 3600 seconds, and the 1500 ticks add their part below a second, 500 ms.
    float x = 3600.5f;
    uint32_t b;
    memcpy(&b, &x, 4);
    // 3600.5f is 0x45610800, so the middle bits of the state become 0x4561 ^ 0x0800 = 0x4D61.
    EXPECT_EQ((g_rnd >> 8) & 0xFFFF, ((b >> 16) ^ (b & 0xFFFF)) & 0xFFFF);
}

TEST_F(RtcTest, DatesAndTimesComeFromTheInjectedClock) {
    g_fake_time = {2024, 3, 9, 7, 5, 3};
    // Date$ puts the month first, and both texts pad with zeros to two digits.
    EXPECT_EQ(kit_read_bstr(kit_call(kv_thunk(rtc_GetDateBstr), {})), "03-09-2024");
    EXPECT_EQ(kit_read_bstr(kit_call(kv_thunk(rtc_GetTimeBstr), {})), "07:05:03");

    g_fake_time = {2000, 1, 1, 12, 0, 0};
    uint32_t now = kv_new();
    int removed = 0;
    // The function fills the caller's Variant and returns that Variant's address.
    EXPECT_EQ(kit_call(kv_thunk(rtc_GetPresentDate), {now}, &removed), now);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kv_type(now), VT_DATE);
    // A Variant's value starts at offset 8. Day 36526 is 1 January 2000, and noon is half a day.
    EXPECT_EQ(gm_rdd(now + 8), 36526.5);

    // Day 0 is 30 December 1899, so 2.0 is 1 January 1900 and -1.0 is 29 December. The time of day
    // does not move the date: 36526.99 is still 1 January. 36585 is 59 days after 1 January 2000,
    // which is 29 February.
    struct { double serial; int day, month; } days[] = {
        {36526.99, 1, 1}, {2.0, 1, 1}, {0.0, 30, 12}, {45360.25, 9, 3}, {36585.0, 29, 2}, {-1.0, 29, 12},
    };
    for (auto& d : days) {
        uint32_t dv = kv_raw(VT_DATE, 0);
        gm_wrd(dv + 8, d.serial);
        uint32_t res = kv_new();
        kit_call(kv_thunk(rtc_GetDayOfMonth), {res, dv}, &removed);
        EXPECT_EQ(removed, 8);
        EXPECT_EQ(kv_type(res), VT_I2);
        EXPECT_EQ(kv_int(res), d.day) << d.serial;
        kit_call(kv_thunk(rtc_GetMonthOfYear), {res, dv});
        EXPECT_EQ(kv_int(res), d.month) << d.serial;
    }
}

TEST_F(RtcTest, TimerAdvancesWithTicksAndWrapsAtMidnight) {
    uint32_t timer = kv_thunk(rtc_GetTimer);
    g_fake_time = {2024, 3, 9, 23, 59, 59};
    g_fake_ticks = 10000;
    double t0 = pushed(timer, {});
    EXPECT_EQ(t0, 86399.0);
    EXPECT_EQ(pushed(timer, {}), t0);  // same millisecond, same value
    g_fake_ticks += 500;
    // The Timer is a Single widened to a double, so the expected value takes the same path.
    EXPECT_EQ(pushed(timer, {}), (double)(float)86399.5);
    // Going back 59 seconds must change nothing: after the first read, time moves by ticks alone.
    g_fake_time.second = 0;  // the wall clock is read only once
    g_fake_ticks += 1000;
    // 86399 plus 1.5 seconds is 86400.5, past the 86400 of a day, so about 0.5 is expected.
    double wrapped = pushed(timer, {});
    EXPECT_GE(wrapped, 0.0);
    EXPECT_LT(wrapped, 1.0);

    // Started early in the day with a large tick count: the base is negative
    // and must still be taken only once.
    rtc_datetime_reset_for_tests();
    // Installs the fake clock again after the reset, before the first read takes a new base.
    rtc_set_clock_for_tests(fake_local, fake_ticks);
    g_fake_time = {2024, 3, 9, 0, 0, 10};
    g_fake_ticks = 100000;
    // 10 seconds since midnight less 100 seconds of ticks gives a base of -90. If a negative base
    // were taken to mean "not read yet", the clock would be read again below and give 50 instead
    // of 10.25.
    EXPECT_EQ(pushed(timer, {}), 10.0);
    g_fake_time.second = 50;
    g_fake_ticks += 250;
    EXPECT_EQ(pushed(timer, {}), 10.25);
}

// The run-time has one millisecond clock: GetTickCount, DirectX7's
// TickCount and the VB timers read it too, so that a test that pins it pins
// every tick count the game sees.
TEST_F(RtcTest, EveryTickCountReadsTheRunTimeClock) {
    // The timer and DirectX modules keep state of their own, so both start fresh before the clock
    // is compared.
    vbtimer_reset_for_tests();
    dx7_reset_for_tests();
    g_fake_ticks = 0x12345678;
    int removed = -1;
    EXPECT_EQ(kit_call(kv_thunk(k_GetTickCount), {}, &removed), 0x12345678u);
    EXPECT_EQ(removed, 0);
    const uint32_t out = kit_alloc(4);
    // The DirectX method returns a status of 0 and writes the count to the out address; the null
    // object shows that the count does not depend on it.
    EXPECT_EQ(kit_call(kv_thunk(dx_TickCount), {0, out}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(out), 0x12345678u);
    EXPECT_EQ(vbtimer_now(), 0x12345678u);
    g_fake_ticks += 250;
    EXPECT_EQ(kit_call(kv_thunk(k_GetTickCount), {}), 0x12345678u + 250u);
    EXPECT_EQ(vbtimer_now(), 0x12345678u + 250u);
}

TEST_F(RtcTest, LeftRightMidCountUnsigned) {
    uint32_t abc = kit_bstr("abc"), abcdef = kit_bstr("abcdef");
    uint32_t left = kv_thunk(rtc_LeftCharBstr), right = kv_thunk(rtc_RightCharBstr), mid = kv_thunk(rtc_MidCharBstr);
    // Counts are unsigned, so 0xFFFFFFFF asks for more than there is and returns the whole text.
    // Mid counts from 1 and takes its length as a Variant's address; a missing, null or negative
    // length means the rest of the text. A length of 2.9 is cut to 2, not rounded.
    struct { uint32_t fn; std::vector<uint32_t> args; const char* expect; int removed; } cases[] = {
        {left, {abc, 5}, "abc", 8},
        {left, {abc, 0xFFFFFFFF}, "abc", 8},
        {left, {abc, 2}, "ab", 8},
        {left, {abc, 0}, "", 8},
        {right, {abc, 2}, "bc", 8},
        {right, {abc, 0xFFFFFFFF}, "abc", 8},
        {mid, {abcdef, 3, kv_i2(2)}, "cd", 12},
        {mid, {abcdef, 3, kv_missing()}, "cdef", 12},
        {mid, {abcdef, 3, 0}, "cdef", 12},
        {mid, {abcdef, 7, kv_missing()}, "", 12},
        {mid, {abcdef, 2, kv_i2(-1)}, "bcdef", 12},
        {mid, {abcdef, 2, kv_r8(2.9)}, "bc", 12},
    };
    for (auto& c : cases) {
        // Three arguments for Mid and two for the others, 4 bytes each.
        int removed = 0;
        EXPECT_EQ(kit_read_bstr(kit_call_v(c.fn, c.args, &removed)), c.expect);
        EXPECT_EQ(removed, c.removed);
    }
    // A start of 0 stops the run in the string form, while the Variant form below accepts it and
    // returns an empty string.
    EXPECT_TRUE(kv_fatal([&] { kit_call(mid, {abcdef, 0, kv_missing()}); }));
    EXPECT_EQ(kit_log_count("Mid$: início inválido"), 1);

    // The Variant forms: Null gives Null, start 0 gives the empty string.
    uint32_t res = kv_new();
    int removed = 0;
    kit_call(kv_thunk(rtc_MidCharVar), {res, kv_str("abcdef"), 0, kv_missing()}, &removed);
    EXPECT_EQ(removed, 16);
    EXPECT_EQ(kv_type(res), VT_BSTR);
    EXPECT_EQ(kv_text(res), "");
    kit_call(kv_thunk(rtc_LeftCharVar), {res, kv_null(), 2}, &removed);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(kv_type(res), VT_NULL);
    // A number is first turned into text, "12345", and its last two characters are taken.
    kit_call(kv_thunk(rtc_RightCharVar), {res, kv_i4(12345), 2});
    EXPECT_EQ(kv_text(res), "45");
}

TEST_F(RtcTest, TrimAndUpperCaseOfVariants) {
    // Trimming removes spaces but keeps the tab. The capital of ÿ lies outside Latin-1 and ÷ is
    // not a letter, so both stay as they are, although ÷ lies among the lower-case codes, where
    // subtracting 0x20 would turn it into ×.
    struct { host_fn fn; const char* in; const char* out; } cases[] = {
        {rtc_TrimVar, "  x\t ", "x\t"},
        {rtc_TrimVar, "   ", ""},
        {rtc_RightTrimVar, "  x  ", "  x"},
        {rtc_UpperCaseVar, "abc é ÿ ÷ z", "ABC É ÿ ÷ Z"},
    };
    for (auto& c : cases) {
        uint32_t res = kv_new();
        int removed = 0;
        kit_call(kv_thunk(c.fn), {res, kv_str(c.in)}, &removed);
        EXPECT_EQ(removed, 8);
        EXPECT_EQ(kv_text(res), c.out) << c.in;
    }
    uint32_t res = kv_new();
    kit_call(kv_thunk(rtc_TrimVar), {res, kv_null()});
    EXPECT_EQ(kv_type(res), VT_NULL);
}

TEST_F(RtcTest, ReplaceFromStartWithCountAndMode) {
    // The result begins at start, so the text before it is dropped: "aaa" from 2 gives "b", and a
    // start past the end gives nothing. A count of -1 means no limit. Matches do not overlap, and
    // replaced text is not searched again, so "aa" with "A" to "aA" gives "aAaA" and ends.
    struct { const char *src, *find, *rep; int32_t start; int32_t count; uint32_t mode; const char* out; } cases[] = {
        {"aaa", "aa", "b", 1, -1, 0, "ba"},
        {"aaa", "aa", "b", 2, -1, 0, "b"},
        {"aaa", "aa", "b", 1, 0, 0, "aaa"},
        {"aaa", "", "b", 1, -1, 0, "aaa"},
        {"a.b.c", ".", "::", 1, 1, 0, "a::b.c"},
        {"a.b.c", ".", "", 1, -1, 0, "abc"},
        {"abc", "b", "x", 9, -1, 0, ""},
        // Binary (0): a find text that differs only in case replaces nothing.
        {"Data\\Set", "data", "Dados", 1, -1, 0, "Data\\Set"},
        {"aAaA", "a", "x", 1, -1, 0, "xAxA"},
        // Text (1): letters match without case; the replacement goes in as
        // given and the unmatched parts keep their own case.
        {"Data\\Set", "data", "Dados", 1, -1, 1, "Dados\\Set"},
        {"Data\\Set", "Data", "Dados", 1, -1, 1, "Dados\\Set"},
        {"aAaA", "a", "x", 1, -1, 1, "xxxx"},
        {"MyDATA\\data\\Da", "dAtA", "SeT", 1, -1, 1, "MySeT\\SeT\\Da"},
        {"abABab", "AB", "x", 1, 2, 1, "xxab"},
        {"xAbaB", "ab", "-", 3, -1, 1, "b-"},
        {"aa", "A", "aA", 1, -1, 1, "aAaA"},
        // Only the letters a-z and A-Z fold: "[" and "{" differ by the same bit.
        {"a[b", "A{B", "x", 1, -1, 1, "a[b"},
    };
    for (auto& c : cases) {
        int removed = 0;
        uint32_t r = kit_call(kv_thunk(rtc_Replace),
                              {kit_bstr(c.src), kit_bstr(c.find), kit_bstr(c.rep), (uint32_t)c.start, (uint32_t)c.count, c.mode},
                              &removed);
        EXPECT_EQ(removed, 24);
        EXPECT_EQ(kit_read_bstr(r), c.out) << c.src << " " << c.find << " start " << c.start << " mode " << c.mode;
    }
}

TEST_F(RtcTest, SpaceStringChrAsc) {
    uint32_t res = kv_new();
    kit_call(kv_thunk(rtc_SpaceVar), {res, 3});
    EXPECT_EQ(kv_text(res), "   ");
    // A negative count gives an empty string instead of an error.
    EXPECT_EQ(kit_read_bstr(kit_call(kv_thunk(rtc_SpaceBstr), {(uint32_t)-4})), "");
    // A size no heap block can hold stops the run instead of wrapping.
    EXPECT_TRUE(kv_fatal([] { kit_call(kv_thunk(rtc_SpaceBstr), {0x7FFFFFFF}); }));
    // At two bytes a character the text needs 0xFFFFFFFE bytes; with the 4-byte length and 2-byte
    // terminator, a 32-bit sum would wrap round to 4.
    EXPECT_EQ(kit_log_count("Space$"), 1);

    int removed = 0;
    // Only the first character of the text is repeated.
    kit_call(kv_thunk(rtc_StringVar), {res, 3, kv_str("xy")}, &removed);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(kv_text(res), "xxx");
    // An empty string has no first character, so spaces are used.
    kit_call(kv_thunk(rtc_StringVar), {res, 2, kv_str("")});
    EXPECT_EQ(kv_text(res), "  ");
    kit_call(kv_thunk(rtc_StringVar), {res, 260, kv_i2(0)});
    // The length has to come from the string's own length field, because the text consists of zero
    // characters.
    EXPECT_EQ(bstr_len(gm_rd32(res + 8)), 260u);
    EXPECT_EQ(gm_rd16(gm_rd32(res + 8)), 0);
    // The character code is cut, not rounded: 65.9 gives 65, "A".
    kit_call(kv_thunk(rtc_StringVar), {res, 2, kv_r8(65.9)});
    EXPECT_EQ(kv_text(res), "AA");

    // The low byte decides: 0x141 acts as 0x41.
    EXPECT_EQ(kit_read_bstr(kit_call(kv_thunk(rtc_BstrFromAnsi), {0x141})), "A");
    kit_call(kv_thunk(rtc_VarBstrFromAnsi), {res, 66});
    EXPECT_EQ(kv_text(res), "B");
    EXPECT_EQ(kit_call(kv_thunk(rtc_AnsiValueBstr), {kit_bstr("é")}), 233u);
    // The euro sign has no code in the character set used here and becomes 63, a question mark.
    EXPECT_EQ(kit_call(kv_thunk(rtc_AnsiValueBstr), {kit_bstr("€")}), 63u);
    // A null string has no first character, and asking for its code stops the run.
    EXPECT_TRUE(kv_fatal([] { kit_call(kv_thunk(rtc_AnsiValueBstr), {0}); }));
}

TEST_F(RtcTest, ValReadsDecimalNumbersOnly) {
    // Leading spaces and tabs are skipped, and reading stops at the first character that cannot
    // continue a decimal number. So "0x1A" ends after its 0, and "&H10" and "inf" have no digits
    // to begin with.
    struct { const char* in; double out; } cases[] = {
        {"  12.5abc", 12.5}, {"&H10", 0}, {"1e3", 1000}, {"\t-3", -3}, {"", 0}, {"0x1A", 0}, {"inf", 0}, {"1,5", 1},
    };
    for (auto& c : cases) {
        int removed = 0;
        EXPECT_EQ(pushed(kv_thunk(rtc_R8ValFromBstr), {kit_bstr(c.in)}, &removed), c.out) << c.in;
        EXPECT_EQ(removed, 4);
    }
}

// Makes a comma-decimal locale current for the process, generating one into a
// temporary folder when the system has none installed; false when impossible.
bool use_comma_locale(std::string* name) {
    const char* names[] = {"de_DE.UTF-8", "pt_BR.UTF-8", "de_DE.utf8", "pt_BR.utf8"};
    for (const char* n : names)
        if (setlocale(LC_ALL, n)) { *name = n; return true; }
    std::string dir = kit_tempdir();
    if (dir.empty()) return false;
    std::string cmd = "localedef -i pt_BR -f UTF-8 '" + dir + "/pt_BR.UTF-8' >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0) return false;
    // setlocale searches LOCPATH, so it must be set before the next call can find the generated
    // locale.
    setenv("LOCPATH", dir.c_str(), 1);
    if (!setlocale(LC_ALL, "pt_BR.UTF-8")) return false;
    *name = "pt_BR.UTF-8 (gerado)";
    return true;
}

TEST_F(RtcTest, NumbersIgnoreACommaDecimalLocale) {
    std::string name;
    if (!use_comma_locale(&name)) GTEST_SKIP() << "no comma-decimal locale can be made here";
    // Shows that the C library is reading commas; without that, the checks below would prove
    // nothing.
    ASSERT_EQ(strtod("1,5", nullptr), 1.5) << "the locale " << name << " really reads a comma";
    EXPECT_EQ(pushed(kv_thunk(rtc_R8ValFromBstr), {kit_bstr("1.5")}), 1.5);
    EXPECT_EQ(pushed(kv_thunk(rtc_R8ValFromBstr), {kit_bstr("1,5")}), 1.0);
    uint32_t sum = kv_new();
    // Adding a string to a number parses the string, and var_to_bstr writes the sum back as text,
    // so the locale is tested in both directions.
    kit_call(kv_thunk(vba_VarAdd), {sum, kv_str("0.25"), kv_i2(1)});
    EXPECT_EQ(kv_dbl(sum), 1.25);
    EXPECT_EQ(kit_read_bstr(var_to_bstr(&g_cpu, sum)), "1.25");
    // The locale is shared by the whole process and SetUp does not reset it.
    setlocale(LC_ALL, "C");
}

TEST_F(RtcTest, AnswersWithoutEffect) {
    int removed = 0;
    // No dialog is shown; the text and button code go to the log and the answer is 1. The five
    // arguments make up the 20 bytes.
    EXPECT_EQ(kit_call(kv_thunk(rtc_MsgBox), {kv_str("Olá"), 4, kv_missing(), kv_missing(), kv_missing()}, &removed), 1u);
    EXPECT_EQ(removed, 20);
    EXPECT_EQ(kit_log_count("vb: MsgBox \"Olá\" (botões 4)"), 1);

    // Starts as a Long with a value, so the call must replace both the type and the contents.
    uint32_t res = kv_raw(VT_I4, 99);
    kit_call(kv_thunk(rtc_CommandVar), {res}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kv_type(res), VT_BSTR);
    EXPECT_EQ(kv_text(res), "");

    EXPECT_EQ(kit_call(kv_thunk(rtc_IsMissing), {kv_missing()}), 0xFFFFu);
    // An error Variant counts as missing only with the special code that kv_missing uses; error 5
    // is an ordinary value. True is 0xFFFF, a 16-bit -1.
    EXPECT_EQ(kit_call(kv_thunk(rtc_IsMissing), {kv_raw(VT_ERROR, 5)}), 0u);
    // Red is in the low byte: 255 + 128 * 256 = 0x80FF.
    EXPECT_EQ(kit_call(kv_thunk(rtc_Rgb), {255, 128, 0}, &removed), 0x0080FFu);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(kit_call(kv_thunk(rtc_Rgb), {256, 0, 0}), 0u);
    // The argument is already an address, so it comes back unchanged.
    EXPECT_EQ(kit_call(kv_thunk(rt_VarPtr), {0x12345678}), 0x12345678u);

    // Changing to a folder of the game adds no log line, even in lower case; the other drive below
    // is logged as ignored.
    EXPECT_EQ(kit_call(kv_thunk(rtc_ChangeDir), {kit_bstr("c:\\quorb\\data")}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kit_log_count("ChDir"), 0);
    kit_call(kv_thunk(rtc_ChangeDir), {kit_bstr("D:\\x")});
    EXPECT_EQ(kit_log_count("vb: ChDir \"D:\\x\" (ignorado: relativos usam a pasta do jogo)"), 1);

    // GetSetting takes its default as a 16-byte Variant on the stack.
    uint32_t a = kit_bstr("a");
    uint32_t d = kit_bstr("padrão");
    // Three string addresses and the four words of the Variant make 12 + 16 = 28 bytes. The
    // Variant's third word, at offset 8, holds the string.
    uint32_t r = kit_call(kv_thunk(rtc_GetSetting), {a, a, a, VT_BSTR, 0, d, 0}, &removed);
    EXPECT_EQ(removed, 28);
    EXPECT_EQ(kit_read_bstr(r), "padrão");
    // With a missing default the answer is an empty string.
    r = kit_call(kv_thunk(rtc_GetSetting), {a, a, a, VT_ERROR, 0, VAR_MISSING, 0});
    EXPECT_EQ(kit_read_bstr(r), "");
}

int g_pumps;
int count_pump() { g_pumps++; return 1; }

TEST_F(RtcTest, DoEventsPumpsTheHost) {
    g_pumps = 0;
    // The pump is a global hook, so the old one is put back at the end for later tests.
    int (*saved)() = g_rt_pump;
    g_rt_pump = count_pump;
    int removed = -1;
    EXPECT_EQ(kit_call(kv_thunk(rtc_DoEvents), {}, &removed), 1u);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(g_pumps, 1);
    g_rt_pump = saved;
}

TEST_F(RtcTest, ErrorAndStrTexts) {
    uint32_t res = kv_new();
    kit_call(kv_thunk(rtc_VarFromError), {res, kv_i4(53)});
    EXPECT_EQ(kv_text(res), "File not found");
    // Numbers without a message of their own share one general text.
    kit_call(kv_thunk(rtc_VarFromError), {res, kv_i4(12345)});
    EXPECT_EQ(kv_text(res), "Application-defined or object-defined error");
    // Str$ keeps a place for the sign: a space before a positive number, a minus before a negative
    // one.
    kit_call(kv_thunk(rtc_VarStrFromVar), {res, kv_i2(7)});
    EXPECT_EQ(kv_text(res), " 7");
    EXPECT_EQ(kit_read_bstr(kit_call(kv_thunk(rtc_StrFromVar), {kv_r8(-1.5)})), "-1.5");
}

TEST_F(RtcTest, FormatOfNumbers) {
    // Halves round away from zero, unlike the numeric conversions: 2.5 gives 3 and -3.25 gives
    // -3.3. Sections separated by semicolons serve positive, negative and zero values, and the
    // negative section supplies its own sign, so -3 shows as (3). A backslash makes the next
    // character literal. In "#.##" the point remains even with no decimals after it.
    struct { double v; const char* fmt; const char* out; } cases[] = {
        {0.5, "0%", "50%"}, {0.255, "0.0%", "25.5%"}, {2.5, "0", "3"}, {1234567.891, "#,##0.00", "1,234,567.89"},
        {0.5, ".00", ".50"}, {-3.25, "0.0", "-3.3"}, {-3, "0;(0)", "(3)"}, {0, "0;-0;\\z\\e\\r\\o", "zero"},
        {7, "\\[0\\]", "[7]"}, {1.5, "", "1.5"}, {0.75, "Percent", "75.00%"}, {3, "Fixed", "3.00"},
        {1.0, "#.##", "1."},
    };
    for (auto& c : cases) {
        uint32_t res = kv_new();
        int removed = 0;
        kit_call(kv_thunk(rtc_VarFromFormatVar), {res, kv_r8(c.v), kv_str(c.fmt), 1, 1}, &removed);
        EXPECT_EQ(removed, 20);
        EXPECT_EQ(kv_type(res), VT_BSTR);
        EXPECT_EQ(kv_text(res), c.out) << c.v << " with " << c.fmt;
    }
}

TEST_F(RtcTest, AppIsOneObjectWithFixedAnswers) {
    vbc* global = vbc_create("VB.Global", 64);
    vbc_iunknown(global);
    // Fills in the App slot of the class, so it comes before the object is made and the getter
    // looked up.
    vbapi_init_classes(global);
    uint32_t glob = vbo_new(global, 16);
    // An object's first word is the address of its method table, so two reads lead to the getter's
    // address.
    uint32_t getter = gm_rd32(gm_rd32(glob) + GLOBAL_APP_SLOT);
    uint32_t slot1 = kit_alloc(4), slot2 = kit_alloc(4);
    int removed = 0;
    // The getter returns a status of 0 and stores the object through the second argument.
    EXPECT_EQ(kit_call(getter, {glob, slot1}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    kit_call(getter, {glob, slot2});
    uint32_t app = gm_rd32(slot1);
    ASSERT_NE(app, 0u);
    EXPECT_EQ(gm_rd32(slot2), app);
    EXPECT_EQ(gm_rd32(app + 4), 3u);  // made with 1, one more per read

    // Calls a getter of the App object through its method table and checks the status and the 8
    // bytes removed.
    auto call_slot = [&](uint32_t off, uint32_t out) {
        int rm = 0;
        EXPECT_EQ(kit_call(gm_rd32(gm_rd32(app) + off), {app, out}, &rm), 0u);
        EXPECT_EQ(rm, 8);
    };
    uint32_t p1 = kit_alloc(4), p2 = kit_alloc(4);
    call_slot(0x50, p1);
    call_slot(0x50, p2);
    EXPECT_EQ(kit_read_bstr(gm_rd32(p1)), "C:\\QUORB");
    // Each read makes a new string that the caller owns. Freeing the first must leave the second
    // intact, which a shared string would not allow.
    EXPECT_NE(gm_rd32(p1), gm_rd32(p2));
    bstr_free(gm_rd32(p1));
    EXPECT_EQ(kit_read_bstr(gm_rd32(p2)), "C:\\QUORB");

    struct { uint32_t off; const char* text; } texts[] = {{0x58, "Quorb"}, {0x60, "QUORB - The Vantrel"}, {0xF8, "QUORB - The Vantrel"}};
    for (auto& t : texts) {
        uint32_t out = kit_alloc(4);
        call_slot(t.off, out);
        EXPECT_EQ(kit_read_bstr(gm_rd32(out)), t.text);
    }
    struct { uint32_t off; int16_t value; } ints[] = {{0x68, 0}, {0xB8, 1}, {0xC0, 7}, {0xC8, 1085}};
    for (auto& t : ints) {
        uint32_t out = kit_alloc(4);
        // One expected value is 0, so the slot is filled first to show that the getter really
        // writes it.
        gm_wr16(out, 0x5555);
        call_slot(t.off, out);
        EXPECT_EQ(gm_rdi16(out), t.value) << std::hex << t.off;
    }
}

}  // namespace
