// The toolkit helpers of translated game code: values by value and through
// Form1's hidden result address, Left$/Right$/Mid$ against the run-time's own
// functions, the For helper over a counter in guest memory (and its overflow
// at the end of the counter's range), the accessor of
// caller-passed indices, Select Case tables, temporary arrays, integer
// division, and the argument-count check of the tests' kit.
#include <gtest/gtest-spi.h>
#include "kit/gameimg.h"
#include "game/common/gk.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t { PROC = 0x00500000u, OTHER = 0x00500100u, NOCODE = 0x00500200u };
// Form1 slots below its own procedures: no translated procedure, and so no
// row of the signature table, stands behind them.
enum : uint32_t { FN_SLOT = 0x6F0u, METHOD_SLOT = 0x6F4u, TRACE_SLOT = 0x6F8u };

class Toolkit : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
    }
    guest_cpu* cpu = &g_cpu;
};

// A translated procedure reading a Single and a Double by value through its frame.
float g_seen_r4;
double g_seen_r8;
void by_value_callee(guest_cpu* cpu) {
    gk_frame f(cpu, 8);
    g_seen_r4 = f.argf(0);
    g_seen_r8 = f.argd(1);
    f.ret(3, 0);
}

TEST_F(Toolkit, SinglesAndDoublesByValueBothWays) {
    dispatch_register_guest(PROC, by_value_callee);
    gk_call(cpu, PROC, {gk_r4_arg(1.5f), GK_R8_ARG(-2.0 / 3.0)});
    EXPECT_EQ(g_seen_r4, 1.5f);
    EXPECT_EQ(g_seen_r8, -2.0 / 3.0);  // bit for bit
    // The words a double sees are the value's bits, low word of a Double first.
    std::vector<uint32_t> words;
    gi_proc_double(OTHER, "seen", 3, 0, [&](guest_cpu* c, const std::vector<uint32_t>& a) {
        words = a;
        EXPECT_EQ(hf_argf(c, 0), -0.0f);
        EXPECT_EQ(hf_argd(c, 1), 1e300);
        return 0u;
    });
    gk_call(cpu, OTHER, {gk_r4_arg(-0.0f), GK_R8_ARG(1e300)});
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], 0x80000000u);
    EXPECT_EQ(gk_arg_r8(words[1], words[2]), 1e300);
}

// Every kind of Form1 function value comes back through the cell the helper
// appends after the arguments.
TEST_F(Toolkit, Form1FunctionResultsThroughTheHiddenAddress) {
    uint32_t me = gi_form1();
    std::vector<uint32_t> args;
    gi_form1_double(FN_SLOT, "fn", 2, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        args = a;
        uint32_t cell = a[2];
        switch (a[1]) {
        case 1: gm_wr16(cell, 0xFFFF); break;
        case 2: gm_wr32(cell, 0x89ABCDEFu); break;
        case 3: gm_wrf(cell, 2.5f); break;
        case 4: gm_wrd(cell, 1.0 / 3.0); break;
        case 5: gm_wr32(cell, bstr_from_utf8("text")); break;
        case 6: var_set_i4(cell, 42); break;
        }
        return 0u;
    });
    EXPECT_EQ(gk_form1_i16(cpu, me, FN_SLOT, {1}), -1);
    EXPECT_EQ(args[0], me);
    EXPECT_EQ(args[1], 1u);
    EXPECT_EQ(gk_form1_i32(cpu, me, FN_SLOT, {2}), (int32_t)0x89ABCDEFu);
    EXPECT_EQ(gk_form1_r4(cpu, me, FN_SLOT, {3}), 2.5f);
    EXPECT_EQ(gk_form1_r8(cpu, me, FN_SLOT, {4}), 1.0 / 3.0);
    uint32_t s = gk_form1_str(cpu, me, FN_SLOT, {5});
    EXPECT_EQ(kit_read_bstr(s), "text");
    bstr_free(s);
    uint32_t v = kit_alloc(16);
    gk_form1_var(cpu, me, FN_SLOT, {6}, v);
    EXPECT_EQ(gm_rd16(v), (uint16_t)VT_I4);
    EXPECT_EQ(gm_rd32(v + 8), 42u);
    // A named cell (a Static cell, a field) takes the value itself.
    uint32_t cell = kit_var(0);
    gk_form1_into(cpu, me, FN_SLOT, {2}, cell);
    EXPECT_EQ(gm_rd32(cell), 0x89ABCDEFu);
    EXPECT_EQ(args[2], cell);
}

// Left$, Right$ and Mid$ give what the run-time's own functions give.
TEST_F(Toolkit, LeftRightMidAsTheRunTime) {
    uint32_t left = gm_rd32(gi_import("#616")), right = gm_rd32(gi_import("#618")), mid = gm_rd32(gi_import("#631"));
    uint32_t text = kit_bstr("abcdef"), empty = kit_bstr("");
    struct { uint32_t b; int32_t n; } counts[] = {{text, 0}, {text, 2}, {text, 6}, {text, 9}, {text, -1}, {empty, 3}, {0, 2}};
    for (auto& c : counts) {
        uint32_t l = gk_left(c.b, (uint32_t)c.n), r = gk_right(c.b, (uint32_t)c.n);
        EXPECT_EQ(kit_read_bstr(l), kit_read_bstr(kit_call(left, {c.b, (uint32_t)c.n}))) << c.n;
        EXPECT_EQ(kit_read_bstr(r), kit_read_bstr(kit_call(right, {c.b, (uint32_t)c.n}))) << c.n;
        bstr_free(l);
        bstr_free(r);
    }
    struct { int32_t start; int32_t len; } mids[] = {{1, 3}, {3, 2}, {6, 5}, {7, 1}, {2, -1}, {4, (int32_t)GK_MID_ALL}};
    uint32_t lenv = kit_alloc(16);
    for (auto& m : mids) {
        var_set_i4(lenv, m.len);
        uint32_t g = gk_mid(cpu, text, m.start, (uint32_t)m.len);
        EXPECT_EQ(kit_read_bstr(g), kit_read_bstr(kit_call(mid, {text, (uint32_t)m.start, lenv}))) << m.start;
        bstr_free(g);
    }
    EXPECT_EQ(kit_read_bstr(gk_mid(cpu, text, 3)), "cdef");  // the length omitted
    // A start below 1 is the run-time's fatal error.
    int before = kit_log_count("Mid$");
    gk_mid(cpu, text, 0, 2);
    EXPECT_EQ(kit_log_count("Mid$"), before + 1);
}

// The counter lives in guest memory: bounds and step are taken once, the
// counter is read again at every test, so a callee that moves it moves the loop.
TEST_F(Toolkit, ForOverACounterInGuestMemory) {
    uint32_t counter = kit_var(0x5A5A5A5Au);
    std::vector<int32_t> seen;
    int32_t last = 5;
    for (gk_for l(counter, 1, last); l.test(); l.next()) {
        seen.push_back(l.i());
        if (l.i() == 2) gm_wr32(counter, 4);  // a callee sharing the counter jumps ahead
        last = 100;                           // the bound was taken at the start
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(gm_rdi32(counter), 6);  // one past the bound, as VB leaves it
    seen.clear();
    for (gk_for l(counter, 3, 1, -1); l.test(); l.next()) seen.push_back(l.i());
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 1}));
    for (gk_for l(counter, 2, 1); l.test(); l.next()) ADD_FAILURE() << "no pass when first > last";
    EXPECT_EQ(gm_rdi32(counter), 2);
    // An Integer counter is 16 bits wide: the word above it is not touched.
    gm_wr32(counter, 0xABCD0000u);
    seen.clear();
    for (gk_for16 l(counter, -1, 1); l.test(); l.next()) seen.push_back(l.i());
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(gm_rd32(counter), 0xABCD0002u);
}

// A loop up to the largest value (or down to the smallest) runs to it, and
// the step past it is the run-time's overflow: inside a run the run ends,
// outside it the loop ends; the counter keeps the last value it took.
TEST_F(Toolkit, AForStepPastTheCounterRangeIsTheOverflowError) {
    struct edge { bool integer; int32_t first, last, step; std::vector<int32_t> seen; };
    const edge cases[] = {
        {false, INT32_MAX - 2, INT32_MAX, 1, {INT32_MAX - 2, INT32_MAX - 1, INT32_MAX}},
        {false, INT32_MIN + 1, INT32_MIN, -1, {INT32_MIN + 1, INT32_MIN}},
        {false, INT32_MAX - 3, INT32_MAX, 2, {INT32_MAX - 3, INT32_MAX - 1}},
        {true, 32766, 32767, 1, {32766, 32767}},
        {true, -32767, -32768, -1, {-32767, -32768}},
    };
    for (const edge& e : cases) {
        SCOPED_TRACE(std::to_string(e.first) + " To " + std::to_string(e.last) + " Step " + std::to_string(e.step));
        uint32_t counter = kit_var(0);
        std::vector<int32_t> seen;
        const int before = kit_log_count("Overflow (erro 6)");
        if (e.integer) {
            for (gk_for16 l(counter, e.first, e.last, e.step); l.test() && seen.size() < 10; l.next()) seen.push_back(l.i());
        } else {
            for (gk_for l(counter, e.first, e.last, e.step); l.test() && seen.size() < 10; l.next()) seen.push_back(l.i());
        }
        EXPECT_EQ(seen, e.seen);
        EXPECT_EQ(kit_log_count("Overflow (erro 6)"), before + 1);
        EXPECT_EQ(e.integer ? (int32_t)gm_rdi16(counter) : gm_rdi32(counter), e.seen.back());
    }
    // Inside a run the step past the end stops it.
    uint32_t counter = kit_var(0);
    g_running = 1;
    int passes = 0;
    bool stopped = false;
    try {
        for (gk_for l(counter, INT32_MAX, INT32_MAX); l.test() && passes < 10; l.next()) passes++;
    } catch (const guest_exit& e) {
        stopped = e.code == 2;
    }
    g_running = 0;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(passes, 1);
}

// An index a caller passes in: outside the array every read is the neutral
// value, every write is dropped, and the site logs one line.
TEST_F(Toolkit, CallerIndexOutOfRangeReadsNeutralWritesNothingLogsOnce) {
    uint32_t var = kit_var(0);
    uint32_t sa = gi_dyn_array(var, 8, {{3, 0}});
    static gk_site site = {"g_00506270 sprite", 0};
    site.logged = 0;
    gk_ref in = gk_index(sa, 2, &site);
    in.wr32(4, 77);
    EXPECT_EQ(in.rdi32(4), 77);
    EXPECT_EQ(kit_log_count("fora dos limites"), 0);
    std::vector<uint8_t> before(24);
    gmem_read(before.data(), gm_rd32(sa + SA_PVDATA), 24, "test");
    for (int32_t i : {-1, 3, 1000}) {
        gk_ref out = gk_index(sa, i, &site);
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(out.rdi32(0, -5), -5);
        EXPECT_EQ(out.rdf(4, 1.5f), 1.5f);
        out.wr32(0, 1);
        out.wrf(4, 2.0f);
        out.wr16(0, 3);
    }
    std::vector<uint8_t> after(24);
    gmem_read(after.data(), gm_rd32(sa + SA_PVDATA), 24, "test");
    EXPECT_EQ(before, after);
    EXPECT_EQ(kit_log_count("g_00506270 sprite"), 1);
}

// Bodies of one Select Case in a table; a target the table does not know goes
// to dispatch.
struct script_ctx { int32_t ip; std::vector<std::string> ran; };
int body_nop(guest_cpu*, script_ctx* c) { c->ran.push_back("nop"); c->ip++; return 1; }
int body_wait(guest_cpu*, script_ctx* c) { c->ran.push_back("wait"); return 2; }
const gk_case<script_ctx> kBodies[] = {{0x4ACDAEu, body_nop}, {0x4B52A2u, body_wait}};

TEST_F(Toolkit, SelectCaseBodiesFromATable) {
    script_ctx ctx{0, {}};
    EXPECT_EQ(gk_case_run(cpu, kBodies, 0x4ACDAEu, &ctx, -1), 1);
    EXPECT_EQ(gk_case_run(cpu, kBodies, 0x4B52A2u, &ctx, -1), 2);
    EXPECT_EQ(ctx.ip, 1);
    EXPECT_EQ(ctx.ran, (std::vector<std::string>{"nop", "wait"}));
    gi_proc_double(OTHER, "elsewhere", 0);
    EXPECT_EQ(gk_case_run(cpu, kBodies, OTHER, &ctx, -1), -1);
    EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"elsewhere"}));
    int traps = dispatch_trap_count();
    EXPECT_EQ(gk_case_run(cpu, kBodies, NOCODE, &ctx, -7), -7);
    EXPECT_EQ(dispatch_trap_count(), traps + 1);  // reported as an address without code
}

// A temporary array over record memory: the elements are the record's, and
// Erase of it clears them as for a fixed array, never freeing the record or
// the frame.
TEST_F(Toolkit, TemporaryArrayOverRecordFields) {
    gi_import("__vbaErase");
    uint32_t rec = kit_alloc(64);
    for (uint32_t i = 0; i < 8; i++) gm_wrf(rec + 0x20 + 4 * i, (float)i);
    gk_frame f(cpu, GK_TEMP_ARRAY_BYTES);
    uint32_t var = gk_temp_array(f.at(0), rec + 0x20, 4, 8);
    uint32_t sa = gk_dyn(var);
    EXPECT_EQ(sa, f.at(0));
    EXPECT_EQ(gk_elem(sa, 3), rec + 0x2C);
    EXPECT_EQ(gk_elem(sa, 8), 0u);
    int32_t lb = 1, ub = 0;
    ASSERT_EQ(sa_bounds(sa, 1, &lb, &ub), 0);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 7);
    gm_wrf(rec + 0x40, 9.0f);  // the field after the array
    gk_import(cpu, "__vbaErase", {0, var});
    EXPECT_EQ(gm_rd32(var), sa);  // the descriptor stays
    EXPECT_EQ(gm_rdf(rec + 0x2C), 0.0f);
    EXPECT_EQ(gm_rdf(rec + 0x40), 9.0f);
}

TEST_F(Toolkit, IntegerDivisionAndModAsIdiv) {
    struct { int32_t a, b, q, r; } rows[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {INT32_MIN, 1, INT32_MIN, 0}, {0, 5, 0, 0},
    };
    for (auto& r : rows) {
        EXPECT_EQ(gk_idiv(cpu, r.a, r.b, PROC), r.q) << r.a << " \\ " << r.b;
        EXPECT_EQ(gk_imod(cpu, r.a, r.b, PROC), r.r) << r.a << " Mod " << r.b;
    }
    EXPECT_EQ(gk_idiv16(cpu, -32768, 2, PROC), -16384);
    EXPECT_EQ(gk_imod16(cpu, -7, 2, PROC), -1);
    // A zero divisor and the one overflow go to the run-time's division error.
    int traps = kit_log_count("TRAP guest 0x00500000");
    EXPECT_EQ(gk_idiv(cpu, 5, 0, PROC), 0);
    EXPECT_EQ(gk_imod(cpu, INT32_MIN, -1, PROC), 0);
    EXPECT_EQ(gk_idiv16(cpu, -32768, -1, PROC), 0);
    EXPECT_EQ(gk_imod16(cpu, 1, 0, PROC), 0);
    EXPECT_EQ(kit_log_count("TRAP guest 0x00500000"), traps + 4);
}

// A callee that removes the wrong number of argument words fails the test,
// once per target, naming it; caller-cleaned run-time imports are exempt.
TEST_F(Toolkit, ArgumentCountCheckedAfterEveryCallOfGameCode) {
    gi_proc_double(PROC, "short", 1);   // called with two arguments
    EXPECT_NONFATAL_FAILURE(gk_call(cpu, PROC, {1, 2}), "g_00500000");
    gk_call(cpu, PROC, {1, 2});         // reported once
    uint32_t me = gi_form1();
    gi_form1_double(METHOD_SLOT, "method", 1);
    EXPECT_NONFATAL_FAILURE(gk_form1(cpu, me, METHOD_SLOT, {}), "of method");
    gi_trace_form1(TRACE_SLOT, "ok", "L");
    gk_form1(cpu, me, TRACE_SLOT, {kit_var(3)});
    EXPECT_EQ(gi_trace(), (std::vector<std::string>{"ok 3"}));
    gi_import_double("__vbaVarCat", 0);  // caller-cleaned: removes nothing
    gk_import(cpu, "__vbaVarCat", {1, 2, 3});
}

}  // namespace
