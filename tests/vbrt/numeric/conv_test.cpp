// Numeric conversions from the x87 stack, rounding by the control word,
// the fatal overflows, and the maths entries, called as the game calls them.
#include "kit/kit.h"
#include "kit/vbstr_calls.h"
#include <cmath>
#include <cstring>
#include <limits>

static const double k_nan = std::numeric_limits<double>::quiet_NaN();
static const double k_inf = std::numeric_limits<double>::infinity();

// Works on the emulated x87 stack in g_cpu. pop_call serves the conversions that consume ST0 and
// answer in eax, and inplace serves the functions that replace ST0. Both leave the stack as deep
// as they found it, so calls can follow one another in a loop.
class NumConv : public VbImportTest {
protected:
    // Pushes x, calls the thunk, checks that exactly one value was popped.
    uint32_t pop_call(uint32_t thunk, double x, uint16_t mode = 0) {
        // Bits 10-11 of the control word choose the rounding: 0 nearest with ties to even, 1 down,
        // 2 up, 3 towards zero. 0x27F leaves them clear, so mode 3 gives 0xE7F.
        g_cpu.fcw = (uint16_t)(0x27F | (mode << 10));
        fpu_push(&g_cpu, 123.0);  // a value below, which must survive
        fpu_push(&g_cpu, x);
        uint32_t top = g_cpu.top;
        int removed = -1;
        uint32_t r = kit_call(thunk, {}, &removed);
        EXPECT_EQ(removed, 0);
        // The stack top is a 3-bit index that a pop raises by one, so the mask handles the step
        // from 7 to 0.
        EXPECT_EQ(g_cpu.top, (top + 1) & 7) << "pops ST0";
        EXPECT_EQ(fpu_st(&g_cpu, 0), 123.0);
        // Removes the marker value pushed above.
        fpu_pop(&g_cpu);
        return r;
    }
    // Calls an in-place function on x; returns the new ST0.
    double inplace(uint32_t thunk, double x) {
        // No control word is set here; the call runs under whichever one is current.
        fpu_push(&g_cpu, x);
        uint32_t top = g_cpu.top;
        // A marker: the result belongs in ST0, and a thunk that also wrote eax would be caught.
        g_cpu.eax = 0x5555;
        int removed = -1;
        kit_call(thunk, {}, &removed);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(g_cpu.top, top) << "in place";
        EXPECT_EQ(g_cpu.eax, 0x5555u) << "eax untouched";
        return fpu_pop(&g_cpu);
    }
};

TEST_F(NumConv, FpI4RoundsByTheControlWord) {
    uint32_t t = vbstr_thunk("__vbaFpI4");
    // The range is judged after rounding: 2147483647.4 becomes 2147483647 and fits, while
    // 2147483647.6 becomes 2147483648 and gives 0x80000000, the x87's answer for an invalid
    // conversion. NaN and the infinities give the same. Towards zero, even 2147483647.9 fits.
    struct { uint16_t mode; double x; int64_t want; } rows[] = {
        {0, 0.5, 0}, {0, 1.5, 2}, {0, 2.5, 2}, {0, 3.5, 4}, {0, -2.5, -2}, {0, -0.5, 0}, {0, -1.5, -2},
        {0, 2.4999999999999996, 2}, {0, 0.49999999999999994, 0},
        {1, 2.7, 2}, {1, -2.1, -3}, {2, 2.1, 3}, {2, -2.7, -2}, {3, -2.7, -2}, {3, 2.7, 2},
        {0, 2147483647.4, 2147483647}, {0, -2147483648.4, -2147483648LL},
        {0, 2147483647.6, 0x80000000LL}, {0, 1e10, 0x80000000LL}, {0, -2147483648.9, 0x80000000LL},
        {0, -1e300, 0x80000000LL}, {0, k_nan, 0x80000000LL}, {0, k_inf, 0x80000000LL}, {0, -k_inf, 0x80000000LL},
        {2, 2147483646.5, 2147483647}, {3, 2147483647.9, 2147483647}, {1, -2147483647.5, -2147483648LL},
    };
    // want is 64 bits wide so the table can hold both negative numbers and 0x80000000; the cast
    // turns -2 into 0xFFFFFFFE, as eax holds it.
    for (auto& r : rows) EXPECT_EQ(pop_call(t, r.x, r.mode), (uint32_t)r.want) << r.x << " mode " << r.mode;
    EXPECT_EQ(kit_log().size(), 0u) << "never an error, never a log line";
}

TEST_F(NumConv, FpI2AndFpUI1OverflowIsFatal) {
    uint32_t i2 = vbstr_thunk("__vbaFpI2"), ui1 = vbstr_thunk("__vbaFpUI1");
    // -32768.5 is a tie that goes to the even -32768 and so still fits. The result is 16 bits with
    // a clear upper half: -1 comes back as 0xFFFF.
    struct { double x; uint32_t want; } ok2[] = {{32767.4, 32767}, {-32768.5, 0x8000}, {-1.0, 0xFFFF}, {2.5, 2}};
    for (auto& r : ok2) EXPECT_EQ(pop_call(i2, r.x), r.want) << r.x;
    // Ties go to even here too: 0.5 gives 0 and 1.5 gives 2. By the same rule 255.5 becomes 256
    // and is among the overflows below.
    struct { double x; uint32_t want; } ok1[] = {{-0.4, 0}, {255.4, 255}, {0.5, 0}, {1.5, 2}};
    for (auto& r : ok1) EXPECT_EQ(pop_call(ui1, r.x), r.want) << r.x;

    struct { uint32_t t; double x; const char* msg; } bad[] = {
        {i2, 32767.6, "rtvb: Overflow (CInt)"}, {i2, -32768.6, "rtvb: Overflow (CInt)"}, {i2, k_nan, "rtvb: Overflow (CInt)"},
        {ui1, -0.6, "rtvb: Overflow (CByte)"}, {ui1, 255.5, "rtvb: Overflow (CByte)"}, {ui1, k_nan, "rtvb: Overflow (CByte)"},
    };
    for (auto& b : bad) {
        // A fresh log for each row, so the count of 1 further down belongs to this value alone.
        kit_log_begin();
        // Pushed directly because pop_call would not reach its own clean-up when the thunk throws.
        fpu_push(&g_cpu, b.x);
        uint32_t top = g_cpu.top;
        g_running = 1;
        EXPECT_THROW(kit_call(b.t, {}), guest_exit) << b.x;
        g_running = 0;
        EXPECT_EQ(g_cpu.top, (top + 1) & 7) << "popped before the stop";
        EXPECT_EQ(kit_log_count(b.msg), 1) << b.x;
    }
}

TEST_F(NumConv, FloorAndTruncation) {
    uint32_t ii = vbstr_thunk("__vbaR8IntI4"), fix = vbstr_thunk("__vbaFPFix"), in = vbstr_thunk("__vbaFPInt");
    for (uint16_t mode = 0; mode < 4; mode++) {
        // The floor of -0.5 is -1 in all four modes; rounding to nearest would give 0.
        EXPECT_EQ(pop_call(ii, -0.5, mode), 0xFFFFFFFFu) << "floor whatever the control";
        EXPECT_EQ(pop_call(ii, 2.9, mode), 2u);
    }
    EXPECT_EQ(pop_call(ii, 2147483648.0), 0x80000000u);
    // The floor is -2147483649, one below the range, so the out-of-range answer comes back.
    EXPECT_EQ(pop_call(ii, -2147483648.5), 0x80000000u);
    EXPECT_EQ(pop_call(ii, k_nan), 0x80000000u);
    // Fix cuts towards zero and Int goes down, so they differ for negative fractions: -2.7 gives
    // -2 and -3. 1e300 comes back unchanged because the result stays a double and has no integer
    // range to leave.
    struct { double x, fix, flo; } rows[] = {{2.7, 2, 2}, {-2.7, -2, -3}, {-0.5, 0, -1}, {5, 5, 5}, {1e300, 1e300, 1e300}};
    for (auto& r : rows) {
        EXPECT_EQ(inplace(fix, r.x), r.fix) << r.x;
        EXPECT_EQ(inplace(in, r.x), r.flo) << r.x;
    }
}

TEST_F(NumConv, MathsInPlace) {
    struct { const char* name; double x; double want; } rows[] = {
        {"_CIsin", 0.5, std::sin(0.5)}, {"_CIcos", 0.5, std::cos(0.5)}, {"_CItan", 0.5, std::tan(0.5)},
        {"_CIatan", 1.0, std::atan(1.0)}, {"_CIsqrt", 2.0, std::sqrt(2.0)}, {"_CIexp", 1.0, std::exp(1.0)},
        {"_CIlog", 10.0, std::log(10.0)}, {"_CIlog", 0.0, -k_inf},
    };
    // Compared exactly, so the thunks must give the same double as the C++ library, including
    // minus infinity for the logarithm of 0.
    for (auto& r : rows) EXPECT_EQ(inplace(vbstr_thunk(r.name), r.x), r.want) << r.name << " " << r.x;
    // NaN is not equal to itself, so it needs isnan instead of a table row.
    EXPECT_TRUE(std::isnan(inplace(vbstr_thunk("_CIsqrt"), -1.0)));
    EXPECT_TRUE(std::isnan(inplace(vbstr_thunk("_CIlog"), -1.0)));
}

// Splits two doubles into the four stack words of a call, low half first: 1.0 becomes 0 and
// 0x3FF00000.
static std::vector<uint32_t> two_doubles(double a, double b) {
    uint64_t x, y;
    memcpy(&x, &a, 8);
    memcpy(&y, &b, 8);
    return {(uint32_t)x, (uint32_t)(x >> 32), (uint32_t)y, (uint32_t)(y >> 32)};
}

TEST_F(NumConv, PowerSignMultiplyQBColor) {
    uint32_t pw = vbstr_thunk("__vbaPowerR8");
    struct { double b, e, want; } pows[] = {{0, 0, 1}, {2, 10, 1024}, {3, 2, 9}, {2, -1, 0.5}};
    int removed = -1;
    for (auto& p : pows) {
        uint32_t top = g_cpu.top;
        kit_call_v(pw, two_doubles(p.b, p.e), &removed);
        EXPECT_EQ(removed, 16);
        // The operands come on the guest stack and the result goes to the x87 stack, so the top
        // moves down by one.
        EXPECT_EQ(g_cpu.top, (top - 1) & 7) << "pushes";
        EXPECT_EQ(fpu_pop(&g_cpu), p.want) << p.b << "^" << p.e;
    }
    // A negative base with a fractional exponent has no real result; it gives NaN and does not
    // stop the run.
    kit_call_v(pw, two_doubles(-8, 1.0 / 3));
    EXPECT_TRUE(std::isnan(fpu_pop(&g_cpu)));

    uint32_t r4 = vbstr_thunk("__vbaR4Sgn");
    // NaN and negative zero both count as 0.
    struct { float x; int32_t want; } sg[] = {{2.5f, 1}, {-0.1f, -1}, {0.0f, 0}, {-0.0f, 0}, {NAN, 0}};
    for (auto& s : sg) {
        uint32_t bits;
        memcpy(&bits, &s.x, 4);
        EXPECT_EQ((int32_t)kit_call(r4, {bits}, &removed), s.want) << s.x;
        EXPECT_EQ(removed, 4);
    }
    // The Long comes in ecx; only the return address is removed.
    uint32_t i4 = vbstr_thunk("__vbaI4Sgn");
    struct { int32_t x, want; } si[] = {{5, 1}, {-7, -1}, {0, 0}, {INT32_MIN, -1}, {INT32_MAX, 1}};
    for (auto& s : si) {
        g_cpu.ecx = (uint32_t)s.x;
        EXPECT_EQ((int32_t)kit_call(i4, {}, &removed), s.want) << s.x;
        EXPECT_EQ(removed, 0);
    }

    uint32_t mul = vbstr_thunk("_allmul");
    // The product keeps its low 64 bits, with the low half in eax and the high half in edx. 2^32 *
    // 3 gives eax 0 and edx 3; all ones squared wraps to 1. Those bits are the same for signed
    // operands, so -5 * 7 works as an unsigned row.
    struct { uint64_t a, b; } muls[] = {{1ull << 32, 3}, {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}, {123456789, 987654321},
                                       {(uint64_t)-5, 7}};
    for (auto& m : muls) {
        uint64_t p = m.a * m.b;
        kit_call(mul, {(uint32_t)m.a, (uint32_t)(m.a >> 32), (uint32_t)m.b, (uint32_t)(m.b >> 32)}, &removed);
        EXPECT_EQ(removed, 16);
        EXPECT_EQ(g_cpu.eax, (uint32_t)p);
        EXPECT_EQ(g_cpu.edx, (uint32_t)(p >> 32));
    }

    uint32_t qb = vbstr_thunk("#589");
    // The low four bits of the argument choose the colour: 17 acts as 1, and 0xFFFFFFFC as 12.
    // Blue is in the high byte and red in the low one.
    struct { uint32_t n, want; } qbs[] = {{0, 0}, {1, 0x800000}, {7, 0xC0C0C0}, {8, 0x808080}, {14, 0x00FFFF}, {15, 0xFFFFFF},
                                         {17, 0x800000}, {0xFFFFFFFCu, 0x0000FF}};
    for (auto& q : qbs) {
        EXPECT_EQ(kit_call(qb, {q.n}, &removed), q.want) << q.n;
        EXPECT_EQ(removed, 4);
    }
}
