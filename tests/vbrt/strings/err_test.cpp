// The Err state, the ErrObject class, On Error, the HRESULT check and the
// stack probe, called as the game calls them.
#include "kit/kit.h"
#include "kit/vbstr_calls.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"

// Each test takes an entry point from vbstr_thunk, calls it through kit_call and then reads the
// outcome back from vb_err_number and g_err, which are global. A test therefore plants a known
// number or text with vb_err_set before the call whose effect on it matters. The `removed` results
// give the bytes of arguments the callee took off the stack, four per argument.
class ErrTest : public VbImportTest {
protected:
    // Calls slot `off` of the ErrObject with this and args, as a method call.
    uint32_t method(uint32_t obj, uint32_t off, std::vector<uint32_t> args, int* removed = nullptr) {
        // The object goes in front as the hidden first argument, so the callee removes four bytes
        // more than the visible arguments need: 8 for a property with one argument, 24 for the
        // five of slot 0x44, 4 for slot 0x48 with none.
        args.insert(args.begin(), obj);
        // Two reads lead to the function: the object's first dword is the address of its method
        // table, and `off` is a byte offset into that table, not an index.
        return kit_call_v(gm_rd32(gm_rd32(obj) + off), args, removed);
    }
};

TEST_F(ErrTest, HresultCheckSetsNumber) {
    uint32_t t = vbstr_thunk("__vbaHresultCheckObj");
    // For codes that start with 0x800A the number is the low 16 bits taken as unsigned, so
    // 0x800AFFFF gives 65535 and not -1. Other failure codes are kept whole, which makes them
    // negative as int32_t.
    struct { uint32_t hr; int32_t number; } rows[] = {
        {0x800A0009u, 9}, {0x800A0000u, 0}, {0x800AFFFFu, 65535},
        {0x800B0001u, (int32_t)0x800B0001u}, {0x887601C2u, (int32_t)0x887601C2u},
    };
    int removed = -1;
    for (auto& r : rows) {
        // A text is planted before every row; otherwise the check for a cleared description would
        // pass without the call doing anything.
        vb_err_set(77, "earlier");
        EXPECT_EQ(kit_call(t, {r.hr, 0, 0x40D9D0, 0x6F8}, &removed), r.hr);
        EXPECT_EQ(removed, 16);
        EXPECT_EQ(vb_err_number(), r.number);
        EXPECT_EQ(g_err.description, 0u) << "the texts are cleared";
    }
    // The last argument appears in the line as the offset +0x6F8. The second argument is 0 here,
    // so the object is named only in general terms.
    EXPECT_EQ(kit_log_count("vb: HRESULT 0x887601c2 em objeto do jogo+0x6F8 (chamado de 0xfffffff0): Err.Number definido"), 1);

    // Success codes leave everything alone.
    vb_err_set(5, "kept");
    // The address is kept as well as the text, so that freeing the string and storing an equal
    // copy would also be noticed.
    uint32_t desc = g_err.description;
    for (uint32_t hr : {0u, 1u}) {
        EXPECT_EQ(kit_call(t, {hr, 0, 0, 0}, &removed), hr);
        EXPECT_EQ(removed, 16);
    }
    EXPECT_EQ(vb_err_number(), 5);
    EXPECT_EQ(g_err.description, desc);
    EXPECT_EQ(kit_read_bstr(desc), "kept");
}

TEST_F(ErrTest, HresultLogIsLimitedButNumberStillSet) {
    uint32_t t = vbstr_thunk("__vbaHresultCheckObj");
    // Passing the real Err object makes the log name it, as in "ErrObject+0x1C".
    uint32_t errobj = vb_err_obj();
    for (int i = 0; i < 200; i++) kit_call(t, {0x80004005u, errobj, 0, 0x1C});
    EXPECT_EQ(kit_log_count("vb: HRESULT 0x80004005 em ErrObject+0x1C"), 200);
    // A different code, object and offset still adds no line after 200, so the limit is shared and
    // not kept for each code. The number is set all the same: 0x35 is 53.
    kit_call(t, {0x800A0035u, 0, 0, 0});
    EXPECT_EQ(kit_log_count("vb: HRESULT"), 200);
    EXPECT_EQ(vb_err_number(), 53);
}

TEST_F(ErrTest, OnErrorClearsAndBookkeepingEntriesDoNothing) {
    uint32_t on = vbstr_thunk("__vbaOnError"), ex = vbstr_thunk("__vbaExitProc"), se = vbstr_thunk("__vbaSetSystemError");
    vb_err_set(9, "x");
    int removed = -1;
    EXPECT_EQ(kit_call(on, {0xFFFFFFFFu}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(vb_err_number(), 0);
    EXPECT_EQ(g_err.description, 0u);
    // On Error has just cleared the state, so a new number is set; the two calls that follow must
    // leave this 3 alone.
    vb_err_set(3, nullptr);
    EXPECT_EQ(kit_call(ex, {}, &removed), 0u);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kit_call(se, {}, &removed), 0u);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(vb_err_number(), 3);
}

TEST_F(ErrTest, ErrObjectProperties) {
    uint32_t t = vbstr_thunk("#685");
    uint32_t o = kit_call(t, {});
    ASSERT_NE(o, 0u);
    // The count sits at offset 4. The entry hands out the same object every time and adds one
    // reference per call.
    uint32_t count = gm_rd32(o + 4);
    EXPECT_EQ(kit_call(t, {}), o);
    EXPECT_EQ(gm_rd32(o + 4), count + 1);

    uint32_t cell = vbstr_cell(0xDEAD);
    int removed = -1;
    vb_err_set(42, nullptr);
    // A getter returns 0 as its status and writes the value through the pointer it is given, which
    // is why the cell starts with a value that is not the answer.
    EXPECT_EQ(method(o, 0x1C, {cell}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(cell), 42u);
    method(o, 0x20, {7}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(vb_err_number(), 7);

    // Unset strings read as allocated empty strings; so does a string set to 0.
    for (uint32_t get : {0x24u, 0x2Cu, 0x34u}) {
        gm_wr32(cell, 0);
        method(o, get, {cell}, &removed);
        EXPECT_EQ(removed, 8);
        EXPECT_NE(gm_rd32(cell), 0u);
        EXPECT_EQ(bstr_len(gm_rd32(cell)), 0u);
        // Each setter sits one slot, 4 bytes, above its getter: 0x24 and 0x28, 0x2C and 0x30, 0x34
        // and 0x38.
        method(o, get + 4, {kit_bstr("text")}, &removed);
        EXPECT_EQ(removed, 8);
        method(o, get, {cell});
        EXPECT_EQ(kit_read_bstr(gm_rd32(cell)), "text");
        method(o, get + 4, {0});
        method(o, get, {cell});
        EXPECT_NE(gm_rd32(cell), 0u);
        EXPECT_EQ(bstr_len(gm_rd32(cell)), 0u);
    }
    method(o, 0x40, {1234}, &removed);
    EXPECT_EQ(removed, 8);
    method(o, 0x3C, {cell});
    EXPECT_EQ(gm_rd32(cell), 1234u);
    method(o, 0x4C, {cell}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(cell), 0u);

    // A setter stores its own copy.
    uint32_t s = kit_bstr("mine");
    // Slot 0x30 sets the description. The caller's block must stay allocated, since the caller
    // still owns it and will free it.
    method(o, 0x30, {s});
    EXPECT_NE(g_err.description, s);
    EXPECT_TRUE(gheap_is_block(s - 4));
}

TEST_F(ErrTest, RaiseAndClear) {
    uint32_t o = vb_err_obj();
    vb_err_set(1, "old");
    int removed = -1;
    // Raise returns normally with status 0 and the caller runs on. The arguments passed as 0 leave
    // no description or source behind, so "old" must not survive.
    EXPECT_EQ(method(o, 0x44, {5, 0, 0, 0, 0}, &removed), 0u);
    EXPECT_EQ(removed, 24);
    EXPECT_EQ(vb_err_number(), 5);
    EXPECT_EQ(g_err.description, 0u);
    EXPECT_EQ(g_err.source, 0u);
    EXPECT_EQ(kit_log_count("vb: Err.Raise 5 (de 0xfffffff0): seguindo como Resume Next"), 1);
    EXPECT_EQ(method(o, 0x48, {}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(vb_err_number(), 0);
}

TEST_F(ErrTest, ErrSetForOtherParts) {
    vb_err_set(76, nullptr);
    EXPECT_EQ(vb_err_number(), 76);
    EXPECT_EQ(g_err.description, 0u);
    vb_err_set(53, "Arquivo não encontrado");
    EXPECT_EQ(vb_err_number(), 53);
    char* d = bstr_to_utf8(g_err.description);
    EXPECT_STREQ(d, "Arquivo não encontrado");
    free(d);
}

// The probe lowers the caller's stack by eax (the return address is consumed)
// and zeroes the new frame. Probes of 0 to 3 bytes are valid too.
TEST_F(ErrTest, StackProbe) {
    uint32_t t = vbstr_thunk("__vbaChkstk");
    struct { uint32_t n; } rows[] = {{0x100}, {0}, {1}, {2}, {3}, {4}, {0x1001}};
    for (auto& r : rows) {
        g_cpu.esp = GM_STACK_TOP;
        // The frame is filled with 0xCC first, so a zero read later can only come from the probe.
        // 0x2000 bytes cover the largest row, 0x1001.
        gmem_fill(GM_STACK_TOP - 0x2000, 0xCC, 0x2000, "test");
        g_cpu.eax = r.n;
        uint32_t esp_before_call = g_cpu.esp;  // kit_call pushes the return address below this
        kit_call(t, {});
        EXPECT_EQ(g_cpu.esp, esp_before_call - r.n) << r.n;
        EXPECT_EQ(g_cpu.eax, 0u);
        // Only whole dwords are checked: a probe of 3 checks nothing, and one of 0x1001 checks
        // 0x1000 bytes.
        for (uint32_t a = g_cpu.esp; a < g_cpu.esp + (r.n & ~3u); a++) ASSERT_EQ(gm_rd8(a), 0) << r.n << " at " << a;
    }
    EXPECT_EQ(kit_log_count("estouro de pilha"), 0);
    g_cpu.esp = GM_STACK_TOP;
    g_cpu.eax = 0x100;
    kit_call(t, {});
    EXPECT_EQ(g_cpu.esp, 0x3FFE00u);  // [esp] at 0x3FFEFC at the call: t = 0x3FFEFC + 4 - 0x100

    // Below the stack region, or a size that would wrap, is fatal.
    for (uint32_t n : {GM_STACK_TOP - GM_STACK_BASE + 1, 0xFFFFFFFFu, 0x80000000u}) {
        g_cpu.esp = GM_STACK_TOP;
        // Comparing only the lowered address with the base would miss the last two sizes:
        // GM_STACK_TOP - 0xFFFFFFFF wraps to GM_STACK_TOP + 1, which lies above the base.
        g_cpu.eax = n;
        // With g_running set, a fatal error leaves through the guest_exit exception. It is set
        // back to 0 at once so that the calls after the loop run as before.
        g_running = 1;
        EXPECT_THROW(kit_call(t, {}), guest_exit) << n;
        g_running = 0;
    }
    EXPECT_EQ(kit_log_count("rtvb: __vbaChkstk: estouro de pilha"), 3);
    // The largest probe that still fits.
    g_cpu.esp = GM_STACK_TOP;
    // The limit is inclusive: the full size of the region ends exactly on GM_STACK_BASE, while one
    // byte more was fatal above.
    g_cpu.eax = GM_STACK_TOP - GM_STACK_BASE;
    kit_call(t, {});
    EXPECT_EQ(g_cpu.esp, GM_STACK_BASE);
}
