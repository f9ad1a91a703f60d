// Variant imports as the game calls them: through host thunks with the game's
// stack and register arguments, results read back from guest memory.
#include "kit/var_kit.h"
#include "vbrt/bstr.h"
#include "vbrt/vbc.h"
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Checks the Variant arithmetic, comparison, loop, conversion, string and ownership imports
// against literal expected values. Operands are built in guest memory, the host function is
// wrapped in a thunk and called, and the result is read back from a destination Variant, the
// returned register value or the FPU stack. Tables of cases drive much of this, with make turning
// an operand description into a guest Variant and check_result comparing type and value.
// Stack-argument calls pass the destination first, then the right operand before the left, and
// many also check how many argument bytes the callee removed. Errors are expected to stop the run,
// which kv_fatal reports as true.
struct VariantTest : KitTest {};

// One operand description, built fresh in guest memory per case.
struct operand {
    char kind;         // 'e' Empty, 'n' Null, 'i' Integer, 'l' Long, 'd' Double, 'f' Single, 'b' Boolean, 'y' Byte, 's' String
    // Carries the value of the numeric kinds. A double holds any 32-bit Long exactly, so limits
    // such as -2147483648 reach make unchanged; for 'b' any nonzero value means True.
    double num;
    // Read by make for Strings; the numeric, Empty and Null builders below leave it null.
    const char* str;
};

// Narrows num to the type named by kind, so the caller must pick a number in that type's range.
// Any kind without its own case is taken for a String and needs a non-null str.
uint32_t make(const operand& o) {
    switch (o.kind) {
    case 'e': return kv_new();
    case 'n': return kv_null();
    case 'i': return kv_i2((int16_t)o.num);
    case 'l': return kv_i4((int32_t)o.num);
    case 'd': return kv_r8(o.num);
    case 'f': return kv_r4((float)o.num);
    case 'b': return kv_bool(o.num != 0);
    case 'y': return kv_ui1((uint8_t)o.num);
    default: return kv_str(o.str);
    }
}

// Short builders that keep the case tables readable. E and N fill num with 0 only to complete the
// aggregate, since make ignores it for Empty and Null.
operand E() { return {'e', 0, nullptr}; }
operand N() { return {'n', 0, nullptr}; }
operand I(double x) { return {'i', x, nullptr}; }
operand L(double x) { return {'l', x, nullptr}; }
operand D(double x) { return {'d', x, nullptr}; }
operand B(bool x) { return {'b', x ? 1.0 : 0.0, nullptr}; }
operand Y(double x) { return {'y', x, nullptr}; }
operand S(const char* s) { return {'s', 0, s}; }

// One row of expectations for an operator. The unary test reuses it and puts Empty in right, which
// its loop never builds.
struct binop_case {
    const char* what;
    host_fn fn;
    operand left, right;
    uint32_t type;      // expected result type
    // For a Boolean result this is -1 for True and 0 for False, as stored in the Variant. It is
    // not looked at when the expected type is Null or String.
    double num;         // expected number (numeric types)
    const char* text;   // expected text (String results)
};

// Compares the type before the value, because the type decides which reader applies. The ASSERT
// leaves only this helper on a mismatch, so the caller's loop still goes on to its remaining
// cases.
void check_result(uint32_t res, const binop_case& c) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kv_type(res), c.type);
    switch (c.type) {
    case VT_I2: case VT_I4: case VT_BOOL: case VT_UI1: EXPECT_EQ(kv_int(res), (int32_t)c.num); break;
    // A Single result is widened to double before the comparison, so one expected field serves
    // both floating types.
    case VT_R4: case VT_R8: EXPECT_DOUBLE_EQ(kv_dbl(res), c.num); break;
    case VT_BSTR: EXPECT_EQ(kv_text(res), c.text); break;
    // A Null result has no value to compare; the type check above is the whole test.
    default: break;
    }
}

TEST_F(VariantTest, BinaryOperationsWidenAndPropagateLikeVisualBasic) {
    const binop_case cases[] = {
        {"Integer overflow widens to Long", vba_VarAdd, I(30000), I(30000), VT_I4, 60000, nullptr},
        {"Long overflow widens to Double", vba_VarAdd, L(2000000000), L(2000000000), VT_R8, 4000000000.0, nullptr},
        {"Integer below -32768 widens", vba_VarSub, I(-32768), I(1), VT_I4, -32769, nullptr},
        {"Integer product widens", vba_VarMul, I(200), I(200), VT_I4, 40000, nullptr},
        {"Long * Long beyond Long", vba_VarMul, L(-2147483647.0 - 1), L(-1), VT_R8, 2147483648.0, nullptr},
        {"Integer that fits stays Integer", vba_VarAdd, I(3), I(4), VT_I2, 7, nullptr},
        {"Integer + Long is Long", vba_VarAdd, I(3), L(4), VT_I4, 7, nullptr},
        {"Byte + Byte is Integer", vba_VarAdd, Y(200), Y(100), VT_I2, 300, nullptr},
        {"Integer * String is Double", vba_VarMul, I(3), S("2"), VT_R8, 6, nullptr},
        {"String + String concatenates", vba_VarAdd, S("1"), S("2"), VT_BSTR, 0, "12"},
        {"String + Empty is a number", vba_VarAdd, S("1"), E(), VT_R8, 1, nullptr},
        {"Empty + Empty is Integer 0", vba_VarAdd, E(), E(), VT_I2, 0, nullptr},
        {"Null + 5 is Null", vba_VarAdd, N(), I(5), VT_NULL, 0, nullptr},
        {"5 - Null is Null", vba_VarSub, I(5), N(), VT_NULL, 0, nullptr},
        {"Double And Integer rounds to even, Long", vba_VarAnd, D(2.5), I(7), VT_I4, 2, nullptr},
        {"True And True", vba_VarAnd, B(true), B(true), VT_I2, -1, nullptr},
        {"Or of Integers", vba_VarOr, I(12), I(3), VT_I2, 15, nullptr},
        {"Xor of Longs", vba_VarXor, L(0xFF), L(0x0F), VT_I4, 0xF0, nullptr},
        {"Null And is Null", vba_VarAnd, N(), I(1), VT_NULL, 0, nullptr},
        {"Integer / Integer is Single", vba_VarDiv, I(7), I(2), VT_R4, 3.5, nullptr},
        {"Long / Integer is Double", vba_VarDiv, L(7), I(2), VT_R8, 3.5, nullptr},
        {"Integer division truncates", vba_VarIdiv, I(-7), I(2), VT_I2, -3, nullptr},
        {"Integer division rounds operands to even", vba_VarIdiv, D(7.5), I(2), VT_I4, 4, nullptr},
        {"Mod keeps the dividend's sign", vba_VarMod, I(-7), I(2), VT_I2, -1, nullptr},
        {"Mod of Longs", vba_VarMod, L(100000), L(7), VT_I4, 100000 % 7, nullptr},
        {"Power is Double", vba_VarPow, I(2), I(10), VT_R8, 1024, nullptr},
        {"Null / 2 is Null", vba_VarDiv, N(), I(2), VT_NULL, 0, nullptr},
    };
    for (const auto& c : cases) {
        uint32_t l = make(c.left), r = make(c.right), res = kv_new();
        int removed = 0;
        // The right operand goes before the left. Swapping them would go unnoticed for addition
        // but would turn -32768 - 1 into 1 - -32768. The callee hands back the destination address
        // and removes three words, 12 bytes.
        uint32_t eax = kit_call(kv_thunk(c.fn), {res, r, l}, &removed);
        EXPECT_EQ(eax, res) << c.what;
        EXPECT_EQ(removed, 12) << c.what;
        check_result(res, c);
    }
}

TEST_F(VariantTest, UnaryOperations) {
    // Int and truncation differ only for negative fractions, hence -2.5, which gives -3 and -2.
    // Not works on all bits, so Long 5 becomes -6, while a Boolean operand keeps its type.
    // Negation and Abs of -32768 need 32768, which no Integer can hold, so both widen to Long.
    const binop_case cases[] = {
        {"Not True is False", vba_VarNot, B(true), E(), VT_BOOL, 0, nullptr},
        {"Not False is True", vba_VarNot, B(false), E(), VT_BOOL, -1, nullptr},
        {"Not Integer 0", vba_VarNot, I(0), E(), VT_I2, -1, nullptr},
        {"Not Long 5", vba_VarNot, L(5), E(), VT_I4, -6, nullptr},
        {"Not Null", vba_VarNot, N(), E(), VT_NULL, 0, nullptr},
        {"Int of Double floors", vba_VarInt, D(-2.5), E(), VT_R8, -3, nullptr},
        {"Int of Integer copies", vba_VarInt, I(7), E(), VT_I2, 7, nullptr},
        {"Fix truncates", vba_VarFix, D(-2.5), E(), VT_R8, -2, nullptr},
        {"Negating -32768 widens", vba_VarNeg, I(-32768), E(), VT_I4, 32768, nullptr},
        {"Negating a Long", vba_VarNeg, L(5), E(), VT_I4, -5, nullptr},
        {"Negating Null", vba_VarNeg, N(), E(), VT_NULL, 0, nullptr},
        {"Abs of -32768 widens", vba_VarAbs, I(-32768), E(), VT_I4, 32768, nullptr},
        {"Abs of Double", vba_VarAbs, D(-1.25), E(), VT_R8, 1.25, nullptr},
    };
    for (const auto& c : cases) {
        uint32_t v = make(c.left), res = kv_new();
        int removed = 0;
        // A unary operator takes just the destination and one operand, so 8 bytes are removed
        // instead of 12.
        EXPECT_EQ(kit_call(kv_thunk(c.fn), {res, v}, &removed), res) << c.what;
        EXPECT_EQ(removed, 8) << c.what;
        check_result(res, c);
    }
}

TEST_F(VariantTest, DivisionByZeroStopsTheRun) {
    uint32_t t = kv_thunk(vba_VarDiv);
    // The zero comes second because that slot is the divisor; the 1 after it is the dividend.
    EXPECT_TRUE(kv_fatal([&] { kit_call(t, {kv_new(), kv_i2(0), kv_i2(1)}); }));
    EXPECT_TRUE(kv_fatal([&] { kit_call(kv_thunk(vba_VarMod), {kv_new(), kv_i2(0), kv_i2(1)}); }));
}

// Relations: -1 the left is smaller, 0 equal, 1 larger, 2 a Null side.
struct cmp_case {
    const char* what;
    operand left, right;
    int rel;
};

// Runs every operand pair through six relations in two forms: one that writes a Variant result and
// one that returns a condition directly. Both are held to the same expected ordering, so they
// cannot drift apart.
TEST_F(VariantTest, ComparisonsAndTestsAgree) {
    const cmp_case cases[] = {
        {"String with number compares as numbers", S("10"), I(9), 1},
        {"two Strings compare as text", S("10"), S("9"), -1},
        {"shorter prefix is smaller", S("abc"), S("abcd"), -1},
        {"binary: lower case is larger", S("a"), S("A"), 1},
        {"Empty equals Empty", E(), E(), 0},
        {"Empty equals the empty String", E(), S(""), 0},
        {"Empty is below a non-empty String", E(), S("abc"), -1},
        {"Empty equals 0", E(), I(0), 0},
        {"Integer with Double", I(2), D(2.5), -1},
        {"Boolean True is -1", B(true), I(-1), 0},
        {"Null on the left", N(), I(1), 2},
        {"Null on the right", S("x"), N(), 2},
    };
    // Pairs the two forms of a relation with a predicate on rel. For "10" against 9, rel is 1, so
    // Ne, Gt and Ge must hold and Eq, Lt and Le must not. The predicate is never asked about the
    // Null code 2, which Ne, Gt and Ge would wrongly accept.
    struct rel_fn { host_fn cmp, tst; std::function<bool(int)> holds; };
    const rel_fn rels[] = {
        {vba_VarCmpEq, vba_VarTstEq, [](int c) { return c == 0; }},
        {vba_VarCmpNe, vba_VarTstNe, [](int c) { return c != 0; }},
        {vba_VarCmpLt, vba_VarTstLt, [](int c) { return c < 0; }},
        {vba_VarCmpLe, vba_VarTstLe, [](int c) { return c <= 0; }},
        {vba_VarCmpGt, vba_VarTstGt, [](int c) { return c > 0; }},
        {vba_VarCmpGe, vba_VarTstGe, [](int c) { return c >= 0; }},
    };
    for (const auto& c : cases) {
        for (size_t k = 0; k < sizeof rels / sizeof rels[0]; k++) {
            SCOPED_TRACE(testing::Message() << c.what << ", relation " << k);
            uint32_t l = make(c.left), r = make(c.right), res = kv_new();
            int removed = 0;
            kit_call(kv_thunk(rels[k].cmp), {res, r, l}, &removed);
            EXPECT_EQ(removed, 12);
            // The condition form has no destination argument, so it removes 8 bytes where the
            // Variant form removes 12.
            uint32_t t = kit_call(kv_thunk(rels[k].tst), {r, l}, &removed);
            EXPECT_EQ(removed, 8);
            // Null is where the two forms part: the Variant form passes Null on, while the
            // condition form has to settle on False, even for Ne.
            if (c.rel == 2) {
                EXPECT_EQ(kv_type(res), VT_NULL);
                EXPECT_EQ(t, 0u);  // a Null comparison never makes a condition True
            } else {
                bool h = rels[k].holds(c.rel);
                EXPECT_EQ(kv_type(res), VT_BOOL);
                EXPECT_EQ(kv_int(res), h ? -1 : 0);
                // A true condition comes back as a 16-bit -1 with the upper half of the register
                // clear, so it reads 0xFFFF and not 0xFFFFFFFF.
                EXPECT_EQ(t, h ? 0xFFFFu : 0u);
            }
        }
    }
}

TEST_F(VariantTest, BorrowedConstantsAndReferencesAreResolved) {
    // Constant operands come with bit 15 set; by-reference Variants point at
    // the value or at another Variant.
    uint32_t long5 = kv_raw(VT_BORROWED | VT_I4, 5);
    uint32_t cell = kit_alloc(4);
    // Only the low 16 bits are written, since the reference built on this cell is to an Integer.
    gm_wr16(cell, 5);
    uint32_t ref_i2 = kv_raw(VT_BYREF | VT_I2, cell);
    uint32_t inner = kv_str("5");
    uint32_t ref_var = kv_raw(VT_BYREF | VT_VARIANT, inner);
    EXPECT_EQ(kit_call(kv_thunk(vba_VarTstEq), {ref_i2, long5}), 0xFFFFu);
    // Two rules meet here: the reference is followed to the inner String Variant, and the String
    // "5" then compares with the Long 5 as a number.
    EXPECT_EQ(kit_call(kv_thunk(vba_VarTstEq), {ref_var, long5}), 0xFFFFu);
    uint32_t res = kv_new();
    // Both operands are the same reference. The sum 5 + 5 must be a plain Integer 10, with no
    // by-reference bit carried into the result type.
    kit_call(kv_thunk(vba_VarAdd), {res, ref_i2, ref_i2});
    EXPECT_EQ(kv_type(res), VT_I2);
    EXPECT_EQ(kv_int(res), 10);
    // Resolving a reference to a Variant returns the address of the inner Variant itself, not of a
    // copy.
    EXPECT_EQ(kv_call_reg(kv_thunk(vba_VarVargNofree), 0, ref_var), inner);
}

TEST_F(VariantTest, TextComparisonsIgnoreAsciiCase) {
    uint32_t a = kv_str("Quorb"), b = kv_str("QUORB");
    // The same pair goes through the binary and the text relation, so the differing answers can
    // come only from the case folding.
    EXPECT_EQ(kit_call(kv_thunk(vba_VarTstEq), {b, a}), 0u);
    EXPECT_EQ(kit_call(kv_thunk(vba_VarTextTstEq), {b, a}), 0xFFFFu);
}

TEST_F(VariantTest, StrCompVarFoldsToLowerCase) {
    // Mode 0 compares character codes and mode 1 ignores case. The '_' rows tell lower folding
    // from upper folding: against 'A' (65), '_' (95) would be larger and the result would be 1
    // instead of -1.
    struct { const char *l, *r; uint32_t mode; int expect; } cases[] = {
        {"abc", "ABC", 1, 0},
        {"abc", "ABC", 0, 1},
        {"_", "a", 1, -1},   // '_' (95) against 'a' (97): folding to lower keeps 'a'
        {"_", "A", 1, -1},   // 'A' becomes 'a'
        {"abc", "abcd", 0, -1},
        {"b", "a", 0, 1},
    };
    for (auto& c : cases) {
        uint32_t res = kv_new();
        int removed = 0;
        // The mode sits between the destination and the two operands, which keep their
        // right-before-left order; four words make the 16 bytes removed.
        kit_call(kv_thunk(vba_StrCompVar), {res, c.mode, kv_str(c.r), kv_str(c.l)}, &removed);
        EXPECT_EQ(removed, 16);
        EXPECT_EQ(kv_type(res), VT_I2) << c.l << " " << c.r;
        EXPECT_EQ(kv_int(res), c.expect) << c.l << " " << c.r << " mode " << c.mode;
    }
}

TEST_F(VariantTest, InStrVarStartsAtOneForZeroAndFoldsInTextMode) {
    // Positions count from 1, and the answer is relative to the whole text, not to the start.
    // Searching "abcabc" for "b" from 3 skips the match at 2 and reports 5. No match gives 0, and
    // an empty needle is found at the start position, here 2.
    struct { const char *hay, *needle; uint32_t mode; int32_t start; int32_t expect; } cases[] = {
        {"abcabc", "b", 0, 0, 2},
        {"abcabc", "b", 0, 3, 5},
        {"abc", "B", 1, 1, 2},
        {"abc", "B", 0, 1, 0},
        {"abc", "", 0, 2, 2},
    };
    for (auto& c : cases) {
        uint32_t res = kv_new();
        int removed = 0;
        // The start position is itself a Variant and goes last, after the searched text; five
        // words make 20 bytes.
        kit_call(kv_thunk(vba_InStrVar), {res, c.mode, kv_str(c.needle), kv_str(c.hay), kv_i4(c.start)}, &removed);
        EXPECT_EQ(removed, 20);
        EXPECT_EQ(kv_type(res), VT_I4);
        EXPECT_EQ(kv_int(res), c.expect) << c.hay << " / " << c.needle << " from " << c.start;
    }
    uint32_t res = kv_new();
    // A start of 0 is accepted as 1, but a negative start stops the run.
    EXPECT_TRUE(kv_fatal([&] { kit_call(kv_thunk(vba_InStrVar), {res, 0, kv_str("a"), kv_str("a"), kv_i4(-1)}); }));
}

// Runs a whole Variant For loop as the compiled code does and records the
// counter value seen by each pass of the body.
struct loop_run { std::vector<double> seen; uint32_t final_type; double final_value; };

// Init receives the loop's bounds once, fills the counter and keeps its own end and step in the
// two copies; next works from those three alone. Both return nonzero while the body should run.
// The limit bounds a loop that would not end by itself.
loop_run run_loop(uint32_t start, uint32_t end, uint32_t step, int limit = 100) {
    uint32_t counter = kv_new(), end_copy = kv_new(), step_copy = kv_new();
    uint32_t init = kv_thunk(vba_VarForInit), next = kv_thunk(vba_VarForNext);
    loop_run out;
    int removed = 0;
    // Init takes the three working Variants first, then start, end and step: six words, 24 bytes.
    uint32_t go = kit_call(init, {counter, end_copy, step_copy, start, end, step}, &removed);
    EXPECT_EQ(removed, 24);
    while (go && (int)out.seen.size() < limit) {
        // The type is read again on each pass because the counter can change type while the loop
        // runs, as it does when it steps past 32767.
        uint32_t t = kv_type(counter);
        out.seen.push_back(t == VT_R8 ? kv_dbl(counter) : kv_int(counter));
        go = kit_call(next, {counter, end_copy, step_copy}, &removed);
        EXPECT_EQ(removed, 12);
    }
    // Taken after the loop has ended, so it shows the value that failed the end test, for example
    // 4 after a loop from 1 to 3.
    out.final_type = kv_type(counter);
    out.final_value = out.final_type == VT_R8 ? kv_dbl(counter) : kv_int(counter);
    return out;
}

TEST_F(VariantTest, ForLoopCountsAndWidensAcross32767) {
    {
        loop_run r = run_loop(kv_i2(1), kv_i2(3), kv_i2(1));
        EXPECT_EQ(r.seen, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(r.final_type, VT_I2);
        EXPECT_EQ(r.final_value, 4);
    }
    {
        // The last step computes 32767 + 1. The counter must widen to Long 32768 to get past the
        // end; as a wrapped Integer it would be -32768, still below the end, and the loop would go
        // on.
        loop_run r = run_loop(kv_i2(32766), kv_i2(32767), kv_i2(1));
        EXPECT_EQ(r.seen, (std::vector<double>{32766, 32767}));
        EXPECT_EQ(r.final_type, VT_I4);
        EXPECT_EQ(r.final_value, 32768);
    }
    {
        // With a negative step the end test turns round: 3, 2 and 1 run, and 0 stops the loop.
        loop_run r = run_loop(kv_i2(3), kv_i2(1), kv_i2(-1));
        EXPECT_EQ(r.seen, (std::vector<double>{3, 2, 1}));
        EXPECT_EQ(r.final_value, 0);
    }
    {
        // The Double step makes the counter a Double although start and end are Integers. Halves
        // are exact in binary, so the passes can be compared for equality.
        loop_run r = run_loop(kv_i2(1), kv_i2(2), kv_r8(0.5));
        EXPECT_EQ(r.seen, (std::vector<double>{1, 1.5, 2}));
        EXPECT_EQ(r.final_type, VT_R8);
    }
    {
        loop_run r = run_loop(kv_i2(1), kv_i4(3), kv_i2(1));  // a Long end makes a Long counter
        EXPECT_EQ(r.seen.size(), 3u);
        EXPECT_EQ(r.final_type, VT_I4);
    }
    // With a positive step and a start beyond the end, init itself returns zero and the body never
    // runs.
    EXPECT_TRUE(run_loop(kv_i2(5), kv_i2(1), kv_i2(1)).seen.empty());
    EXPECT_EQ(run_loop(kv_i2(1), kv_i2(1), kv_i2(0), 10).seen.size(), 10u);  // step 0 never ends
}

TEST_F(VariantTest, ConversionsRoundToEvenAndStopOnOverflow) {
    // 2.5 and 3.5 give 2 and 4, which separates rounding to even from both truncation and rounding
    // halves up. Empty converts to 0 and True to -1.
    struct { uint32_t v; int32_t expect; } longs[] = {
        {kv_r8(2.5), 2}, {kv_r8(3.5), 4}, {kv_r8(-2.5), -2}, {kv_str(" 12"), 12}, {kv_bool(true), -1}, {kv_new(), 0},
    };
    for (auto& c : longs) {
        int removed = 0;
        EXPECT_EQ((int32_t)kit_call(kv_thunk(vba_I4Var), {c.v}, &removed), c.expect);
        EXPECT_EQ(removed, 4);
    }
    // The value is below 2147483648 but rounds up to it, so the range check has to apply to the
    // rounded number.
    EXPECT_TRUE(kv_fatal([] { kit_call(kv_thunk(vba_I4Var), {kv_r8(2147483647.6)}); }));
    EXPECT_EQ(kit_log_count("Overflow (CLng)"), 1);
    // The Integer result is returned zero-extended: -5 is 0xFFFB in 16 bits, with the upper half
    // of the register clear.
    EXPECT_EQ(kit_call(kv_thunk(vba_I2Var), {kv_i4(-5)}), 0xFFFBu);
    EXPECT_TRUE(kv_fatal([] { kit_call(kv_thunk(vba_I2Var), {kv_i4(40000)}); }));
    EXPECT_TRUE(kv_fatal([] { kit_call(kv_thunk(vba_I4Var), {kv_null()}); }));

    int removed = 0;
    // The Single conversion returns its value on the FPU stack. A push lowers top by one modulo 8,
    // so a top of 0 becomes 7.
    uint32_t top = g_cpu.top;
    kit_call(kv_thunk(vba_R4Var), {kv_r8(0.1)}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(g_cpu.top, (top - 1) & 7);
    // 0.1 has no exact binary form, so its Single and Double values differ; equality with 0.1f
    // proves that the value was narrowed.
    EXPECT_EQ(fpu_pop(&g_cpu), (double)0.1f);

    // Any nonzero value is True. Rounding 0.25 to an integer first would make it 0 and so False.
    EXPECT_EQ(kit_call(kv_thunk(vba_BoolVar), {kv_r8(0.25)}), 0xFFFFu);
    // This variant of the conversion takes Null as False, where the Long conversion above stops
    // the run.
    EXPECT_EQ(kit_call(kv_thunk(vba_BoolVarNull), {kv_null()}), 0u);
}

TEST_F(VariantTest, StringFormsAndLength) {
    // The texts pin down the number format: negative zero loses its sign, a Single prints 0.1
    // without the extra digits of its Double value, and 123456789012 stays free of an exponent
    // although it is beyond Long.
    struct { uint32_t v; const char* text; } cases[] = {
        {kv_i2(-7), "-7"}, {kv_r8(1.5), "1.5"}, {kv_r8(1e20), "1E+20"}, {kv_r4(0.1f), "0.1"},
        {kv_r8(-0.0), "0"}, {kv_bool(true), "True"}, {kv_bool(false), "False"}, {kv_new(), ""},
        {kv_ui1(255), "255"}, {kv_r8(123456789012.0), "123456789012"},
    };
    for (auto& c : cases) {
        uint32_t b = var_to_bstr(&g_cpu, c.v);
        EXPECT_EQ(kit_read_bstr(b), c.text);
        uint32_t res = kv_new();
        // The length is that of the text form, not of the stored value: a Byte of 255 has length 3
        // and Empty has length 0.
        kit_call(kv_thunk(vba_LenVar), {res, c.v});
        EXPECT_EQ(kv_int(res), (int32_t)strlen(c.text));
    }
    uint32_t res = kv_new();
    kit_call(kv_thunk(vba_LenVar), {res, kv_null()});
    EXPECT_EQ(kv_type(res), VT_NULL);

    // Cat: numbers as text, Null as empty, Booleans by name.
    uint32_t cat = kv_new();
    // The right operand again goes first, so True is passed before 5 and the text reads "5True".
    kit_call(kv_thunk(vba_VarCat), {cat, kv_bool(true), kv_i2(5)});
    EXPECT_EQ(kv_type(cat), VT_BSTR);
    EXPECT_EQ(kv_text(cat), "5True");
    // The destination still holds "5True" from the call above, so this also checks that an old
    // result is replaced and not appended to.
    kit_call(kv_thunk(vba_VarCat), {cat, kv_null(), kv_str("a")});
    EXPECT_EQ(kv_text(cat), "a");
}

TEST_F(VariantTest, MovesCopiesAndFreesOwnStringsOnce) {
    // The old text differs in size so that the new copy does not simply land in the block just
    // released, which would make the release check below fail.
    uint32_t src = kv_str("abc"), dst = kv_str("an old text of another size class");
    // The String pointer sits at offset 8 of a Variant. It points at the text, four bytes past the
    // start of its heap block, which is why the block checks subtract 4.
    uint32_t old_b = gm_rd32(dst + 8);
    uint32_t src_b = gm_rd32(src + 8);
    EXPECT_EQ(kv_call_reg(kv_thunk(vba_VarCopy), dst, src), dst);
    EXPECT_FALSE(gheap_is_block(old_b - 4));      // the destination's old string was released
    EXPECT_NE(gm_rd32(dst + 8), src_b);           // a copy, not a share
    EXPECT_EQ(kv_text(dst), "abc");

    uint32_t moved = kv_new();
    kv_call_reg(kv_thunk(vba_VarMove), moved, src);
    EXPECT_EQ(gm_rd32(moved + 8), src_b);         // moved bit for bit
    // The source must end up Empty: both Variants now would hold the same pointer, and clearing
    // both would release the string twice.
    EXPECT_EQ(kv_type(src), VT_EMPTY);

    // A borrowed source is copied and left as it is.
    uint32_t lit = kit_bstr("lit");
    uint32_t borrowed = kv_raw(VT_BORROWED | VT_BSTR, lit);
    uint32_t d2 = kv_new();
    // A move from a borrowed Variant must allocate, because the string belongs to someone else and
    // cannot change owner.
    kv_call_reg(kv_thunk(vba_VarMove), d2, borrowed);
    EXPECT_EQ(kv_type(d2), VT_BSTR);
    EXPECT_NE(gm_rd32(d2 + 8), lit);
    EXPECT_EQ(kv_type(borrowed), VT_BORROWED | VT_BSTR);
    // Clearing a borrowed Variant leaves its value alone.
    kv_call_reg(kv_thunk(vba_FreeVar), borrowed, 0);
    EXPECT_TRUE(gheap_is_block(lit - 4));
    EXPECT_EQ(kv_type(borrowed), VT_EMPTY);

    // StrVarMove takes the String out of a plain String Variant ...
    uint32_t sv = kv_str("take");
    uint32_t sb = gm_rd32(sv + 8);
    // The very same pointer comes back and the Variant is emptied, so ownership passes to the
    // caller without a copy.
    EXPECT_EQ(kit_call(kv_thunk(vba_StrVarMove), {sv}), sb);
    EXPECT_EQ(kv_type(sv), VT_EMPTY);
    // ... and converts any other.
    uint32_t nv = kv_i4(42);
    EXPECT_EQ(kit_read_bstr(kit_call(kv_thunk(vba_StrVarMove), {nv})), "42");

    // The list free clears every Variant it names.
    uint32_t a = kv_str("a"), b = kv_str("b");
    uint32_t ab = gm_rd32(a + 8);
    int removed = -1;
    // The count comes first, then the addresses. With a variable number of arguments the caller
    // cleans the stack, hence 0 bytes removed.
    kit_call(kv_thunk(vba_FreeVarList), {2, a, b}, &removed);
    EXPECT_EQ(removed, 0);  // caller-cleaned
    EXPECT_EQ(kv_type(a), VT_EMPTY);
    EXPECT_EQ(kv_type(b), VT_EMPTY);
    EXPECT_FALSE(gheap_is_block(ab - 4));
}

TEST_F(VariantTest, ObjectVariantsKeepTheReferenceCount) {
    vbc* cls = vbc_create("Test.Object", 16);
    vbc_iunknown(cls);
    uint32_t obj = vbo_new(cls, 16);
    // The reference count lives at offset 4 of the object and starts at 1. That first reference is
    // the one v holds, since kv_raw is given the bare pointer.
    ASSERT_EQ(gm_rd32(obj + 4), 1u);
    uint32_t v = kv_raw(VT_DISPATCH, obj), copy = kv_new();
    kv_call_reg(kv_thunk(vba_VarCopy), copy, v);
    EXPECT_EQ(gm_rd32(obj + 4), 2u);
    uint32_t ref = kv_raw(VT_BYREF | VT_VARIANT, v), copy2 = kv_new();
    // The source is resolved first, so copy2 holds the object directly and owns a reference of its
    // own, taking the count from 2 to 3.
    kv_call_reg(kv_thunk(vba_VarDup), copy2, ref);  // through a reference: still one more
    EXPECT_EQ(kv_type(copy2), VT_DISPATCH);
    EXPECT_EQ(gm_rd32(obj + 4), 3u);
    kv_call_reg(kv_thunk(vba_FreeVar), copy, 0);
    kv_call_reg(kv_thunk(vba_FreeVar), copy2, 0);
    // Two releases bring the count from 3 back to 1. Clearing the reference must not reach through
    // to v, or the count would fall to 0.
    kv_call_reg(kv_thunk(vba_FreeVar), ref, 0);  // a reference owns nothing
    EXPECT_EQ(gm_rd32(obj + 4), 1u);
}

TEST_F(VariantTest, ClearingAnArrayVariantWarnsAndLeavesTheArray) {
    uint32_t arr = kit_alloc(24);
    // A marker in the array's memory, read back at the end to show that clearing the Variant did
    // not write over it.
    gm_wr32(arr, 0x12345678);
    uint32_t v = kv_raw(VT_ARRAY | VT_I2, arr);
    kv_call_reg(kv_thunk(vba_FreeVar), v, 0);
    EXPECT_EQ(kit_log_count("Variant com array não liberado"), 1);
    EXPECT_EQ(kv_type(v), VT_EMPTY);
    EXPECT_EQ(gm_rd32(arr), 0x12345678u);
    // Duplicating an array Variant stops the run, whereas clearing one only logs a warning and
    // goes on.
    EXPECT_TRUE(kv_fatal([&] { kv_call_reg(kv_thunk(vba_VarDup), kv_new(), kv_raw(VT_ARRAY | VT_I2, arr)); }));
}

TEST_F(VariantTest, UnsupportedConversionsStopWithTheirType) {
    // The payload is 0 in both calls because the refusal depends on the type alone. The log must
    // name the type number, 7 for a date and 9 for an object, so that the stop can be traced to
    // its operand.
    EXPECT_TRUE(kv_fatal([] { var_to_bstr(&g_cpu, kv_raw(VT_DATE, 0)); }));
    EXPECT_EQ(kit_log_count("conversão de vt=7 para String"), 1);
    EXPECT_TRUE(kv_fatal([] { var_to_r8(&g_cpu, kv_raw(VT_DISPATCH, 0)); }));
    EXPECT_EQ(kit_log_count("conversão de vt=9 para número"), 1);
}

}  // namespace
