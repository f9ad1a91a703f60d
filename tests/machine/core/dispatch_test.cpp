// Guest call dispatch: the procedure table, host thunks, import-jump stubs,
// the trace ring and the two diagnostics.
#include "kit/kit.h"
#include <cstring>
#include <string>

namespace {

// The start slot of a guest address, as the dispatch table computes it.
uint32_t start_slot(uint32_t a) {
    // The high half is folded in before the multiplication, which wraps modulo 2^32, so the low
    // bits kept by the mask depend on the whole address. The tests assert exact slot positions, so
    // this must stay equal to the table's own hash.
    uint32_t h = (a ^ (a >> 16)) * 0x7FEB352Du;
    h ^= h >> 15;
    return h & (DISPATCH_SLOTS - 1);
}

// Addresses in the image range whose start slot is `slot`, searched upward from `from`.
uint32_t addr_with_slot(uint32_t slot, uint32_t from) {
    // Returns only on a match. Searching again from the last result plus 1 gives a different
    // address with the same start slot, which is how collisions are made.
    for (uint32_t a = from;; a++)
        if (start_slot(a) == slot) return a;
}

int g_calls_a, g_calls_b;
// A guest procedure removes its own return address, hence the 4 added to esp. The value in eax
// tells the two procedures apart.
void proc_a(guest_cpu* cpu) { g_calls_a++; cpu->eax = 0xA; cpu->esp += 4; }
void proc_b(guest_cpu* cpu) { g_calls_b++; cpu->eax = 0xB; cpu->esp += 4; }

uint32_t g_seen_ud;
// Copies g_dispatch_ud while the call is running, so a test can see what the dispatcher set for
// this thunk. RET takes the argument words to remove, then the result.
void host_ud(guest_cpu* cpu) { g_seen_ud = g_dispatch_ud; RET(0, 7); }
void host_two(guest_cpu* cpu) { RET(2, ARG(0) + ARG(1)); }
void host_pops_one(guest_cpu* cpu) { RET(1, 0); }

std::string g_missing_name;
int g_missing_calls;
void missing_rec(guest_cpu* cpu, const char* name) { g_missing_calls++; g_missing_name = name ? name : "(null)"; }

int slots_holding(uint32_t a) {
    int n = 0;
    // Walks the whole table instead of probing, so a duplicate outside the probe chain counts too.
    // A slot with a null fn is empty, whatever its addr.
    for (auto& s : g_slots) if (s.fn && s.addr == a) n++;
    return n;
}

}  // namespace

TEST_F(KitTest, ReRegistrationReplacesTheProcedure) {
    dispatch_register_guest(0x4A5D50, proc_a);
    dispatch_register_guest(0x4A5D50, proc_b);
    EXPECT_EQ(slots_holding(0x4A5D50), 1);
    EXPECT_EQ(dispatch_find_guest(0x4A5D50), proc_b);
    EXPECT_EQ(kit_call(0x4A5D50, {}), 0xBu);
    EXPECT_EQ(dispatch_has_guest(0x4A5D51), 0);
}

TEST_F(KitTest, CollidingAddressesProbeOnAndWrapAtTheLastSlot) {
    const uint32_t last = DISPATCH_SLOTS - 1;
    uint32_t a = addr_with_slot(last, 0x401000);
    uint32_t b = addr_with_slot(last, a + 1);
    uint32_t c = addr_with_slot(0, 0x401000);
    dispatch_register_guest(a, proc_a);
    dispatch_register_guest(b, proc_b);  // slot 16383 taken: wraps to slot 0
    dispatch_register_guest(c, proc_a);  // its own start slot 0 is taken by b: slot 1
    EXPECT_EQ(g_slots[last].addr, a);
    EXPECT_EQ(g_slots[0].addr, b);
    EXPECT_EQ(g_slots[1].addr, c);
    EXPECT_EQ(dispatch_find_guest(a), proc_a);
    EXPECT_EQ(dispatch_find_guest(b), proc_b);
    EXPECT_EQ(dispatch_find_guest(c), proc_a);
    // Replacing the one that wrapped keeps it in place.
    dispatch_register_guest(b, proc_a);
    EXPECT_EQ(g_slots[0].fn, proc_a);
    EXPECT_EQ(slots_holding(b), 1);
    // An address with the same start slot that was never registered is absent.
    uint32_t d = addr_with_slot(last, b + 1);
    // The search for d has to pass a, b and c in slots 16383, 0 and 1; taking an equal start slot
    // for a match would give a wrong yes.
    EXPECT_EQ(dispatch_has_guest(d), 0);
}

TEST_F(KitTest, NullProcedureIsNotRegistered) {
    // A hole in a probe chain would hide every address that collided past it.
    uint32_t a = addr_with_slot(77, 0x401000), b = addr_with_slot(77, a + 1);
    dispatch_register_guest(a, proc_a);
    dispatch_register_guest(b, proc_b);
    dispatch_register_guest(a, nullptr);
    EXPECT_EQ(dispatch_find_guest(b), proc_b);
    EXPECT_EQ(dispatch_find_guest(a), proc_a);
}

TEST_F(KitTest, HostThunkAddressesAndNames) {
    uint32_t t0 = dispatch_register_host("A!zero", host_ud);
    uint32_t t1 = dispatch_register_host_ud("A!one", host_ud, 0x12345);
    // Thunk n gets the address 0xFFF00000 + 16 * n in order of registration, so these values hold
    // only if the table starts empty.
    EXPECT_EQ(t0, 0xFFF00000u);
    EXPECT_EQ(t1, 0xFFF00010u);
    struct { uint32_t addr; const char* name; } cases[] = {
        {0xFFF00000u, "A!zero"}, {0xFFF0000Fu, "A!zero"}, {0xFFF00010u, "A!one"},
        {0xFFEFFFFFu, nullptr}, {0xFFF00020u, nullptr}, {0xFFFFFFF0u, nullptr}, {0x00401000u, nullptr},
    };
    // Any address inside a thunk's 16 bytes finds its name: 0xFFF0000F is still index 0, while
    // 0xFFF00020 is index 2 and only 0 and 1 are in use.
    for (auto& c : cases) {
        const char* n = dispatch_host_name(c.addr);
        if (c.name) { ASSERT_NE(n, nullptr); EXPECT_STREQ(n, c.name); }
        else EXPECT_EQ(n, nullptr) << std::hex << c.addr;
    }
    // t1 goes first: its 0x12345 would still show in the second call if a thunk registered without
    // a value did not bring g_dispatch_ud back to 0.
    kit_call(t1, {});
    EXPECT_EQ(g_seen_ud, 0x12345u);
    kit_call(t0, {});
    EXPECT_EQ(g_seen_ud, 0u);
}

TEST_F(KitTest, HostThunkTableFullGivesZero) {
    for (int i = 0; i < HOST_THUNKS; i++) ASSERT_NE(dispatch_register_host("x", host_ud), 0u);
    EXPECT_EQ(dispatch_register_host("y", host_ud), 0u);
    EXPECT_EQ(dispatch_register_host_ud("y", host_ud, 1), 0u);
    EXPECT_EQ(kit_log_count("dispatch: tabela de thunks cheia"), 2);
    EXPECT_EQ(g_host_count, HOST_THUNKS);
    // 0xFFFFFFF0 is index 65535, the last 16 bytes below 4 GiB; one step more would wrap to
    // address 0, the value that means refusal.
    EXPECT_STREQ(dispatch_host_name(0xFFFFFFF0u), "x");
}

TEST_F(KitTest, HostCallRemovesWhatTheFunctionRemoves) {
    uint32_t t = dispatch_register_host("T!two", host_two);
    int removed = -1;
    EXPECT_EQ(kit_call(t, {40, 2}, &removed), 42u);
    EXPECT_EQ(removed, 8);
}

TEST_F(KitTest, ImportJumpStubIsFollowedToItsThunk) {
    uint32_t t = dispatch_register_host("T!two", host_two);
    const uint32_t stub = 0x40D100, slot = 0x401010;
    // FF 25 and a 32-bit address form the x86 jump through memory: the target is the word stored
    // at slot, here the thunk's address.
    gm_wr8(stub, 0xFF); gm_wr8(stub + 1, 0x25); gm_wr32(stub + 2, slot);
    gm_wr32(slot, t);
    uint32_t n0 = g_trace_n;
    int removed = -1;
    EXPECT_EQ(kit_call(stub, {3, 4}, &removed), 7u);
    EXPECT_EQ(removed, 8);
    // Following the stub records two entries, the stub and then the thunk. Both carry the same
    // return address, because a jump pushes none.
    ASSERT_EQ(g_trace_n, n0 + 2);
    EXPECT_EQ(g_trace_tgt[n0 & 31], stub);
    EXPECT_EQ(g_trace_tgt[(n0 + 1) & 31], t);
    EXPECT_EQ(g_trace_ret[n0 & 31], GM_FAKE_RET);
    EXPECT_EQ(g_trace_ret[(n0 + 1) & 31], GM_FAKE_RET);
    EXPECT_EQ(g_traps, 0);
}

TEST_F(KitTest, ImportJumpStubThatCannotBeFollowedIsUnresolved) {
    uint32_t t = dispatch_register_host("T!two", host_two);
    dispatch_register_guest(0x4A5D50, proc_a);
    struct { uint32_t stub; uint32_t slot; uint32_t slot_value; uint8_t op2; } cases[] = {
        {0x40D100, 0x401010, 0x4A5D50, 0x25},      // slot holds a guest address, even a registered one
        {0x40D100, 0x401010, t, 0x15},             // FF 15 is a call, not a jump stub
        {0x40D100, 0x00300000, t, 0x25},           // slot outside the image (in the stack)
        {0x40D100, 0x590000 - 3, t, 0x25},         // slot word would run past the image
        {0x400000 + 0x18FFFA, 0x401010, t, 0x25},  // stub too close to the end of the image
    };
    g_dispatch_missing = missing_rec;
    g_calls_a = 0;
    int traps = 0;
    for (auto& c : cases) {
        memset(g_mem + GM_IMAGE_BASE, 0, GM_IMAGE_SIZE);
        gm_wr8(c.stub, 0xFF); gm_wr8(c.stub + 1, c.op2);
        if (c.stub + 6 <= GM_IMAGE_BASE + GM_IMAGE_SIZE) gm_wr32(c.stub + 2, c.slot);
        // The slot word is written only if it ends within the image or starts below it. For the
        // slot at 0x590000 - 3 nothing is written, because its 4 bytes end past the image.
        if (c.slot + 4 <= GM_IMAGE_BASE + GM_IMAGE_SIZE || c.slot < GM_IMAGE_BASE) gm_wr32(c.slot, c.slot_value);
        g_missing_calls = 0;
        kit_call(c.stub, {1, 2});
        traps++;
        EXPECT_EQ(g_traps, traps) << std::hex << c.stub << " " << c.slot;
        EXPECT_EQ(g_missing_calls, 1);
        EXPECT_EQ(g_missing_name, "alvo desconhecido (não traduzido)");
        g_cpu.esp = GM_STACK_TOP;
    }
    // In the first case the slot led to proc_a, which is registered; a stub followed to a guest
    // address would have run it.
    EXPECT_EQ(g_calls_a, 0);
}

TEST_F(KitTest, UnresolvedTargetsWithoutHandlerAreOnlyLogged) {
    uint32_t nofn = dispatch_register_host("KERNEL32.DLL!Nada", nullptr);
    // Three ways to have no function: an address that was never registered, a thunk registered
    // with null, and thunk index 5 when only index 0 is in use. Without a handler all three count
    // as traps.
    uint32_t targets[] = {0x12345678u, nofn, 0xFFF00000u + 16u * 5u};
    for (uint32_t t : targets) kit_call(t, {});
    EXPECT_EQ(g_traps, 3);
    EXPECT_EQ(dispatch_trap_count(), 3);
    char line[128];
    snprintf(line, sizeof line, "TRAP dispatch: alvo 0x12345678 desconhecido (esp=0x%08x, retorno=0x%08x)",
             GM_STACK_TOP - 4, GM_FAKE_RET);
    EXPECT_EQ(kit_log_count(line), 1);
}

TEST_F(KitTest, ThunkWithoutFunctionGoesToTheMissingHandlerByName) {
    g_missing_calls = 0;
    uint32_t nofn = dispatch_register_host("MSVBVM60.DLL!__vbaNew", nullptr);
    g_dispatch_missing = missing_rec;
    kit_call(nofn, {});
    EXPECT_EQ(g_missing_calls, 1);
    EXPECT_EQ(g_missing_name, "MSVBVM60.DLL!__vbaNew");
    EXPECT_EQ(g_traps, 0);  // a known thunk without function is not a trap
    // A thunk index past the entries in use is a trap, and the handler hears
    // the unresolved-target name.
    kit_call(0xFFF00100u, {});
    EXPECT_EQ(g_traps, 1);
    EXPECT_EQ(g_missing_name, "alvo desconhecido (não traduzido)");
}

TEST_F(KitTest, TraceRingKeepsTheLast32Calls) {
    dispatch_reset_reports();
    uint32_t t = dispatch_register_host("T!ud", host_ud);
    uint32_t n0 = g_trace_n;
    for (uint32_t i = 0; i < 40; i++) {
        // Pushed by hand, since a call through kit_call shows GM_FAKE_RET as its return address.
        // The RET in host_ud removes it, so esp is the same at the start of each round.
        g_cpu.esp -= 4;
        gm_wr32(g_cpu.esp, 0x401000 + i);  // distinct return addresses
        dispatch_call(&g_cpu, t);
    }
    EXPECT_EQ(g_trace_n, n0 + 40);
    // Calls 0 to 7 were overwritten by calls 32 to 39, so the check starts at n0 + 8. The mask
    // finds the entry even if n0 is not a multiple of 32.
    for (uint32_t k = n0 + 8; k < n0 + 40; k++) {
        EXPECT_EQ(g_trace_ret[k & 31], 0x401000 + (k - n0));
        EXPECT_EQ(g_trace_tgt[k & 31], t);
    }
}

namespace {
// Each register flips a different bit, so registers swapped in the report would show up in its
// text.
void clobber_regs(guest_cpu* cpu) { cpu->ebx ^= 1; cpu->esi ^= 2; cpu->edi ^= 4; cpu->ebp ^= 8; cpu->esp += 4; }
void clobber_edi(guest_cpu* cpu) { cpu->edi += 0x100; cpu->esp += 4; }
void keeps_regs(guest_cpu* cpu) { cpu->eax = 1; cpu->ecx = 2; cpu->edx = 3; cpu->esp += 4; }
}  // namespace

TEST_F(KitTest, RegisterPreservationIsReportedAtMost20Times) {
    dispatch_reset_reports();
    dispatch_register_guest(0x4A6000, clobber_regs);
    dispatch_register_guest(0x4A7000, keeps_regs);
    dispatch_register_guest(0x4A8000, clobber_edi);
    g_cpu.ebx = 0x10; g_cpu.esi = 0x20; g_cpu.edi = 0x30; g_cpu.ebp = 0x40;
    kit_call(0x4A7000, {});
    EXPECT_EQ(kit_log_count("não preservou registradores"), 0);
    kit_call(0x4A6000, {});
    char line[256];
    snprintf(line, sizeof line,
             "dispatch: 0x004a6000 (chamada de 0x%08x) não preservou registradores: ebx 00000010->00000011 esi "
             "00000020->00000022 edi 00000030->00000034 ebp 00000040->00000048",
             GM_FAKE_RET);
    EXPECT_EQ(kit_log_count(line), 1) << kit_log_text();
    // The registers are not put back.
    EXPECT_EQ(g_cpu.ebx, 0x11u);
    // The limit is shared by all procedures: 0x4A6000 has used one line, so only 19 of these 30
    // calls are logged.
    for (int i = 0; i < 30; i++) kit_call(0x4A8000, {});
    EXPECT_EQ(kit_log_count("não preservou registradores"), 20);
}

namespace {
int fake_argc(const char* name) {
    if (!name) return -1;
    if (strstr(name, "!two")) return 2;
    if (strstr(name, "Chkstk")) return 0;
    return -1;
}
}  // namespace

TEST_F(KitTest, ArgumentCountCheckReportsOnlyWhenInstalled) {
    dispatch_reset_reports();
    uint32_t wrong = dispatch_register_host("MSVBVM60.DLL!two", host_pops_one);
    uint32_t right = dispatch_register_host("MSVBVM60.DLL!two", host_two);
    uint32_t chk = dispatch_register_host("MSVBVM60.DLL!__vbaChkstk", host_pops_one);
    uint32_t unknown = dispatch_register_host("MSVBVM60.DLL!other", host_pops_one);
    kit_call(wrong, {1, 2});
    EXPECT_EQ(kit_log_count("desempilhou"), 0);  // check off
    g_dispatch_argc = fake_argc;
    // host_pops_one left one of the two argument words on the stack, so esp is put back before the
    // next call.
    g_cpu.esp = GM_STACK_TOP;
    kit_call(right, {1, 2});
    // fake_argc answers 0 here while the host removes 4 bytes, and still no line may appear; the
    // unknown name after it gets -1.
    kit_call(chk, {1, 2});
    kit_call(unknown, {1, 2});
    EXPECT_EQ(kit_log_count("desempilhou"), 0);
    g_cpu.esp = GM_STACK_TOP;
    kit_call(wrong, {1, 2});
    char line[160];
    snprintf(line, sizeof line, "dispatch: MSVBVM60.DLL!two (de 0x%08x) desempilhou 4 bytes, o original desempilha 8",
             GM_FAKE_RET);
    EXPECT_EQ(kit_log_count(line), 1) << kit_log_text();
    // With the call before, 41 mismatches happen while the check is on, and the log stops at 30.
    // Each leaves a word behind, hence the reset of esp.
    for (int i = 0; i < 40; i++) { g_cpu.esp = GM_STACK_TOP; kit_call(wrong, {1, 2}); }
    EXPECT_EQ(kit_log_count("desempilhou"), 30);
}

TEST_F(KitTest, ArgumentCountCheckWithTheExportTable) {
    dispatch_reset_reports();
    // The real oracle: __vbaStrCat removes 2 words, a host that removes 1 is reported.
    uint32_t t = dispatch_register_host("MSVBVM60.DLL!__vbaStrCat", host_pops_one);
    // rt_vb_argc gives -1 for names outside MSVBVM60, so this call goes unchecked and only
    // __vbaStrCat is reported.
    uint32_t k = dispatch_register_host("KERNEL32.DLL!Sleep", host_pops_one);
    g_dispatch_argc = rt_vb_argc;
    kit_call(t, {1, 2});
    kit_call(k, {1, 2});
    EXPECT_EQ(kit_log_count("desempilhou 4 bytes, o original desempilha 8"), 1);
    EXPECT_EQ(kit_log_count("Sleep"), 0);
}
