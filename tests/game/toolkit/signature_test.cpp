// The signature table as the tests use it: every call into a procedure of the
// table is checked against its row (each kind of wrong argument fails the
// test, naming caller, callee and parameter), a call from game code into a
// procedure without a row fails, and the doubles read their arguments as the
// row says.
#include <gtest/gtest-spi.h>
#include <functional>
#include "kit/gameimg.h"
#include "kit/gamesig.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"

namespace {

enum : uint32_t { CALLER = 0x00500000u };

class SignatureCheck : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
    }
    guest_cpu* cpu = &g_cpu;
};

// Every non-fatal failure that f adds, its message; `stopped` tells whether
// the call check stopped f at a bad argument.
std::vector<std::string> failures_of(const std::function<void()>& f, bool* stopped = nullptr) {
    ::testing::TestPartResultArray results;
    bool stop = false;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        try {
            f();
        } catch (const gs_stop&) {
            stop = true;
        }
    }
    if (stopped) *stopped = stop;
    else EXPECT_FALSE(stop) << "the call check stopped the run";
    std::vector<std::string> out;
    for (int i = 0; i < results.size(); i++) out.push_back(results.GetTestPartResult(i).message());
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// What game code at CALLER passes: the body a test gives it.
std::function<void(guest_cpu*)> g_body;
void caller_proc(guest_cpu* cpu) {
    g_body(cpu);
    RET(0, 0);
}

// The caller's arguments against the callee's row: one wrong kind per case,
// and the words of its failure (callee, parameter and what is wrong). The
// callee is a double over the procedure, which removes its row's words; the
// call check stops the run at the call, so the double never runs.
TEST_F(SignatureCheck, EachWrongKindOfArgumentFailsNamingCallerCalleeAndParameter) {
    const uint32_t me = gi_form1();
    const uint32_t cell = kit_alloc(64);  // committed, aligned and zeroed
    const uint32_t bad_var = kit_alloc(16);
    gm_wr16(bad_var, 0x77);
    const uint32_t one = kit_alloc(4);
    gm_wr16(one, 1);
    const uint32_t text = kit_alloc(4);
    gm_wr32(text, 0x00012345u);  // no BSTR: nothing is committed there
    const uint32_t long_array = kit_alloc(4);
    gi_dyn_array(long_array, 4, {{8, 0}});
    struct row {
        const char* what;
        uint32_t proc;
        int words;  // the double's words (Me included for methods)
        std::vector<uint32_t> args;
        const char* failure;
    } rows[] = {
        {"a value for a ByRef Long", 0x4EEAA0, 7, {me, 9, cell, cell, cell, cell, cell},
         "g_00500000 calls g_004EEAA0: parameter 1 (ByRef Slot As Long) is 0x00000009: not the address"},
        {"a ByRef Long off its alignment", 0x4A6F10, 2, {me, cell + 1}, "(ByRef p As Long) is "},
        {"a String cell without a BSTR", 0x5761A0, 1, {text},
         "parameter 1 (ByRef text As String) points at 0x00012345"},
        {"a Variant with no VARIANT type", 0x57A3C0, 1, {bad_var}, "whose type word 0x00000077 is no VARIANT type"},
        {"a Boolean holding 1", 0x5296B0, 2, {me, one}, "(ByRef DropFolder As Boolean) points at the Integer 1"},
        {"a ByVal Integer past 16 bits", 0x57DE40, 3, {cell, cell, 0x12345}, "(ByVal Height As Integer) is 0x00012345"},
        {"an array of the wrong element size", 0x57F6D0, 1, {long_array},
         "(ByRef Data As Byte()) holds an array of 4-byte elements, not 1"},
        {"a Me that is no object", 0x4A6370, 1, {0x1234}, "Me is 0x00001234, which is no object"},
        {"no result address", 0x550280, 3, {me, cell, 0}, "g_00550280: the result address 0x00000000"},
    };
    dispatch_register_guest(CALLER, caller_proc);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gi_proc_double(r.proc, "callee", r.words);
        // Pushed as game code pushes them, from a procedure at CALLER.
        g_body = [&](guest_cpu* c) {
            uint32_t esp0 = c->esp;
            for (size_t i = r.args.size(); i-- > 0;) gk_push(c, r.args[i]);
            gk_push(c, GK_RET);
            dispatch_call(c, r.proc);
            c->esp = esp0;
        };
        bool stopped = false;
        std::vector<std::string> f = failures_of([&] { kit_call(CALLER, {}); }, &stopped);
        ASSERT_EQ(f.size(), 1u) << joined(f);
        EXPECT_NE(f[0].find(r.failure), std::string::npos) << f[0];
        EXPECT_TRUE(stopped);
        EXPECT_EQ(gi_call_count("callee"), 0);
    }
}

// A bad argument ends the run at the call: the callee (here the real respawn,
// which reads its player's index through the address) never goes on into the
// bad access that would end the test program and every test after it. gi_run
// returns with `stopped`, the failure recorded once; a run stopped again is
// not reported again, and the same machine then runs the call with a right
// argument. Through kit_call the stop reaches the test, which ends there.
TEST_F(SignatureCheck, ABadArgumentEndsTheRunAtTheCallAndTheMachineGoesOn) {
    const uint32_t me = gi_form1();
    gi_declared_array("me", me, me::Players);
    const uint32_t ship = gk_fixed_elem(me + me::Players, 1);
    const uint32_t index = kit_alloc(4);
    gm_wr32(index, 1);
    uint32_t player = 9;  // no memory there
    int returned = 0;
    g_body = [&](guest_cpu* c) {
        gk_form1(c, me, f1::g_004A6F10, {player});
        returned++;
    };
    dispatch_register_guest(CALLER, caller_proc);
    gi_result r{7, 7, true, false};
    std::vector<std::string> f = failures_of([&] { r = gi_run(CALLER, {}); });
    ASSERT_EQ(f.size(), 1u) << joined(f);
    EXPECT_NE(f[0].find("call check: g_00500000 calls g_004A6F10: parameter 1 (ByRef p As Long) is 0x00000009"),
              std::string::npos)
        << f[0];
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.capped);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(gm_rd32(ship + rec::PlayerRecord::InvulnerableFrames), 0u);

    f = failures_of([&] { r = gi_run(CALLER, {}); });
    EXPECT_TRUE(f.empty()) << joined(f);
    EXPECT_TRUE(r.stopped);
    bool stopped = false;
    f = failures_of([&] { kit_call(CALLER, {}); }, &stopped);
    EXPECT_TRUE(f.empty()) << joined(f);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(returned, 0);

    player = index;
    f = failures_of([&] { r = gi_run(CALLER, {}); });
    EXPECT_TRUE(f.empty()) << joined(f);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(gm_rd32(ship + rec::PlayerRecord::InvulnerableFrames), 100u);
}

// The same kinds of argument, right: no failure.
TEST_F(SignatureCheck, RightArgumentsPassUnnoticed) {
    uint32_t me = gi_form1();
    const uint32_t cells = kit_alloc(32), missing = gi_var_missing();
    gi_proc_double(0x4EEAA0, "sound", 7);
    gi_proc_double(0x57DE40, "font", 3);
    g_body = [&](guest_cpu* c) {
        gk_form1(c, me, f1::g_004EEAA0, {cells, cells + 4, missing, missing, missing, missing});
        gk_call(c, 0x57DE40, {cells + 8, cells + 12, 0xFFFFFFE8u});  // a height of -24 in a sign-extended word
    };
    dispatch_register_guest(CALLER, caller_proc);
    EXPECT_TRUE(failures_of([&] { kit_call(CALLER, {}); }).empty());
}

// A caller that pushes other words than the row's fails, even when the
// callee removes what was pushed.
TEST_F(SignatureCheck, TheWordsACallerPushesAreTheRows) {
    uint32_t me = gi_form1();
    dispatch_register_guest(0x5294A0, [](guest_cpu* c) { hf_ret(c, 2, 0); });  // removes what this caller pushes
    g_body = [&](guest_cpu* c) { gk_form1(c, me, f1::g_005294A0, {1}); };
    dispatch_register_guest(CALLER, caller_proc);
    std::vector<std::string> f = failures_of([&] { kit_call(CALLER, {}); });
    ASSERT_EQ(f.size(), 1u) << joined(f);
    EXPECT_NE(f[0].find("g_00500000 calls g_005294A0: the caller pushed 2 argument words, the procedure takes 1"),
              std::string::npos)
        << f[0];
    // A test running a procedure with other words than its row's is told so too.
    gi_proc_double(0x4A6F10, "respawn", 2);
    f = failures_of([&] { gi_run(0x4A6F10, {me}); });
    EXPECT_NE(joined(f).find("the test runs g_004A6F10 with 1 argument words, the procedure takes 2"),
              std::string::npos)
        << joined(f);
}

// Game code calling a procedure of the game that has no row fails: the table
// covers every procedure that is called. A stray address a test puts code at
// is no procedure of the game.
TEST_F(SignatureCheck, AProcedureWithoutARowFailsWhenGameCodeCallsIt) {
    gi_proc_double(0x54E1F0, "key press", 2);  // Form1's key-press event, which no procedure calls
    gi_proc_double(0x5AAAA0, "stray", 0);
    uint32_t key = kit_alloc(4);
    g_body = [&](guest_cpu* c) {
        gk_call(c, 0x54E1F0, {gi_form1(), key});
        gk_call(c, 0x5AAAA0, {});
    };
    dispatch_register_guest(CALLER, caller_proc);
    std::vector<std::string> f = failures_of([&] { kit_call(CALLER, {}); });
    ASSERT_EQ(f.size(), 1u) << joined(f);
    EXPECT_NE(f[0].find("g_00500000 calls g_0054E1F0: the procedure has no row"), std::string::npos) << f[0];
}

// A double reads what the procedure reads: its count and letters are the
// row's, and a ByVal Integer shows its 16 bits. A bad address to a double
// with a row is stopped at the call; a double without a row, which no check
// looks at, shows an address that holds nothing instead of ending the test
// program.
TEST_F(SignatureCheck, DoublesReadTheirArgumentsAsTheRowSays) {
    uint32_t me = gi_form1();
    EXPECT_NONFATAL_FAILURE(gi_trace_form1(f1::g_004EEAA0, "sound", "vL...."),
                            "argument word 1 reads 'v', but g_004EEAA0");
    EXPECT_NONFATAL_FAILURE(gi_trace_form1(f1::g_004EEAA0, "sound", "L"), "the double has 1 argument words");
    EXPECT_NONFATAL_FAILURE(gi_proc_double(0x4A6F10, "respawn", 1), "its row (s05_mainloop.tsv");
    EXPECT_NONFATAL_FAILURE(gi_form1_double(f1::g_004A6F10, "respawn", 2), "takes 1 after Me");
    gi_trace_form1(f1::g_004EEAA0, "sound", "LLV...");
    gi_trace_proc(0x57DE40, "font", "LSv");
    const uint32_t cells = kit_alloc(16), missing = gi_var_missing();
    gm_wr32(cells, 7);
    gm_wr32(cells + 4, 1);
    gk_form1(cpu, me, f1::g_004EEAA0, {cells, cells + 4, missing, missing, missing, missing});
    const uint32_t esp0 = cpu->esp;
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(gk_form1(cpu, me, f1::g_004EEAA0, {9, cells + 4, missing, missing, missing, missing}),
                                         gs_stop),
                            "is 0x00000009: not the address");
    cpu->esp = esp0;
    uint32_t face = bstr_from_utf8("Impact");
    gm_wr32(cells + 8, face);
    gk_call(cpu, 0x57DE40, {cells, cells + 8, 0xFFFF});
    gi_trace_proc(0x5AAAA0, "stray", "L");  // no procedure of the game: no row
    gk_call(cpu, 0x5AAAA0, {9});
    EXPECT_EQ(gi_trace(), (std::vector<std::string>{"sound 7 1 Missing", "font 7 Impact -1", "stray <no memory at 0x9>"}));
    bstr_free(face);
}

}  // namespace
