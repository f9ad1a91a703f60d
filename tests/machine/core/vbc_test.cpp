// Host classes with guest vtables: limits, the shared IUnknown/IDispatch
// stubs called through real vtable slots, missing slots and the survey mode.
#include "kit/kit.h"
#include "vbrt/vbc.h"
#include <cstdlib>

namespace {

// Two reads: the first word of the object is its vtable address, and the word at off in that table
// is the thunk to call.
uint32_t slot_thunk(uint32_t obj, uint32_t off) { return gm_rd32(gm_rd32(obj) + off); }

// Calls the method at byte offset off of obj with the object first.
uint32_t call_method(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> rest, int* removed) {
    std::vector<uint32_t> args{obj};
    args.insert(args.end(), rest);
    // Each call starts from the top of the stack, so a method that removes the wrong number of
    // bytes can't shift the arguments of the next call.
    g_cpu.esp = GM_STACK_TOP;
    return kit_call_v(slot_thunk(obj, off), args, removed);
}

int g_host_hits;
// ARG(0) is the object, so ARG(1) is the first real argument. RET removes both words: called with
// 41, it answers 42 and takes 8 bytes off the stack.
void host_method(guest_cpu* cpu) { g_host_hits++; RET(2, ARG(1) + 1); }

}  // namespace

TEST_F(KitTest, ClassLimits) {
    EXPECT_NE(vbc_create("Grande", VBC_MAX_SLOTS), nullptr);
    EXPECT_EQ(vbc_create("Grande demais", VBC_MAX_SLOTS + 1), nullptr);
    EXPECT_EQ(vbc_create("Negativa", -1), nullptr);
    // Starts at 1 because "Grande" already holds a place. The two refused classes must not have
    // used one, or this loop would run out early.
    for (int i = 1; i < VBC_MAX_CLASSES; i++) ASSERT_NE(vbc_create("C", 1), nullptr) << i;
    EXPECT_EQ(g_nclasses, 64);
    EXPECT_EQ(vbc_create("A 65a", 1), nullptr);
    EXPECT_EQ(g_nclasses, 64);
}

TEST_F(KitTest, SlotsAreThunksIntoTheDispatcher) {
    vbc* a = vbc_create("Primeira", 3);
    vbc* b = vbc_create("Segunda", 10);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->index, 1);
    for (uint32_t i = 0; i < 10; i++) {
        uint32_t t = gm_rd32(b->vtable + 4 * i);
        ASSERT_GE(t, GM_THUNK_BASE);
        // Thunks lie 16 bytes apart, so the distance from the base gives the index into the host
        // tables: base + 0x30 is entry 3.
        uint32_t e = (t - GM_THUNK_BASE) / 16;
        EXPECT_EQ(g_host[e], vbc_dispatch);
        // The dispatcher's user data holds the class index in the high half and the byte offset of
        // the slot in the low half. Slot 3 of this second class gives 0x1000C.
        EXPECT_EQ(g_host_ud[e], (1u << 16) | (4 * i));
        EXPECT_STREQ(dispatch_host_name(t), "Segunda");
    }
    uint32_t o = vbo_new(b, 32);
    EXPECT_EQ(vbo_class(o), b);
    EXPECT_EQ(vbo_class(vbo_new(a, 8)), a);
    EXPECT_EQ(vbo_class(0), nullptr);
    uint32_t stranger = kit_alloc(8);
    gm_wr32(stranger, 0x401000);
    EXPECT_EQ(vbo_class(stranger), nullptr);
}

TEST_F(KitTest, SetInstallsOnlyInsideTheClass) {
    g_host_hits = 0;
    vbc* c = vbc_create("Pequena", 4);
    vbc* big = vbc_create("Cheia", VBC_MAX_SLOTS);
    vbc_set(c, 0x0C, host_method);
    EXPECT_EQ(c->fns[3], host_method);
    vbc_set(c, 0x10, host_method);  // one past the end
    // As a slot number this offset is 0x3FFFFFFF, far outside the record; it must be refused
    // before it is used as an index.
    vbc_set(c, 0xFFFFFFFC, host_method);
    EXPECT_EQ(c->fns[4], nullptr);
    vbc_set(big, 4 * VBC_MAX_SLOTS, host_method);  // would be past the record's slot array
    // The last valid slot of a full class, the counterpart of the refused offset just above.
    vbc_set(big, 4 * VBC_MAX_SLOTS - 4, host_method);
    EXPECT_EQ(big->fns[VBC_MAX_SLOTS - 1], host_method);
    vbc_set(nullptr, 0, host_method);
    uint32_t o = vbo_new(c, 8);
    int removed = 0;
    EXPECT_EQ(call_method(o, 0x0C, {41}, &removed), 42u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(g_host_hits, 1);
}

TEST_F(KitTest, NewObjectHasVtableAndCountOne) {
    vbc* c = vbc_create("Obj", 7);
    // Sizes below 8 are raised to 8, the room for the vtable address and the count. Larger ones
    // round up: 9 gives 24 and 0x600 gives 0x7F8.
    struct { uint32_t size; uint32_t usable; } cases[] = {{0, 8}, {4, 8}, {8, 8}, {9, 24}, {0x600, 0x7F8}};
    for (auto& k : cases) {
        uint32_t o = vbo_new(c, k.size);
        ASSERT_NE(o, 0u);
        EXPECT_EQ(gheap_size(o), k.usable) << k.size;
        EXPECT_EQ(gm_rd32(o), c->vtable);
        EXPECT_EQ(gm_rd32(o + 4), 1u);
        // Checks up to the usable size, not the requested one, so the rounding space must be zero
        // too.
        for (uint32_t off = 8; off < k.usable; off += 4) ASSERT_EQ(gm_rd32(o + off), 0u);
    }
}

TEST_F(KitTest, IUnknownAndIDispatchStubsThroughTheVtable) {
    vbc* c = vbc_create("Com", 8);
    vbc_iunknown(c);
    uint32_t o = vbo_new(c, 16);
    uint32_t out = kit_alloc(8);
    int removed = -1;
    gm_wr32(out, 0xFFFFFFFF);
    // removed counts the object too: every stub removes its own arguments.
    EXPECT_EQ(call_method(o, 0x00, {0x401234, out}, &removed), 0u);  // any interface id
    // Object, interface id and out pointer: three words.
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(gm_rd32(out), o);
    EXPECT_EQ(gm_rd32(o + 4), 2u);
    EXPECT_EQ(call_method(o, 0x00, {0, 0}, &removed), 0u);  // out 0: not written, still counted
    EXPECT_EQ(gm_rd32(o + 4), 3u);
    EXPECT_EQ(call_method(o, 0x04, {}, &removed), 4u);
    EXPECT_EQ(removed, 4);
    // The count falls from 3 to 0, and one release too many stays at 0 instead of wrapping round.
    // The object's memory is still read after that.
    for (uint32_t want : {3u, 2u, 1u, 0u, 0u}) {
        EXPECT_EQ(call_method(o, 0x08, {}, &removed), want);
        EXPECT_EQ(removed, 4);
    }
    EXPECT_EQ(gm_rd32(o + 4), 0u);
    gm_wr32(out, 0x55);
    EXPECT_EQ(call_method(o, 0x0C, {out}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(out), 0u);
    EXPECT_EQ(call_method(o, 0x0C, {0}, &removed), 0u);
    // words leaves out the object, hence the + 1 below: offset 0x18 removes 9 words, 36 bytes.
    // Every call passes eight words, enough for the longest.
    struct { uint32_t off; int words; } notimpl[] = {{0x10, 3}, {0x14, 5}, {0x18, 8}};
    for (auto& n : notimpl) {
        EXPECT_EQ(call_method(o, n.off, {1, 2, 3, 4, 5, 6, 7, 8}, &removed), 0x80004001u);
        EXPECT_EQ(removed, 4 * (n.words + 1));
    }
}

TEST_F(KitTest, IUnknownOnAShortClassInstallsWhatFits) {
    vbc* c = vbc_create("Curta", 3);
    vbc_iunknown(c);
    EXPECT_EQ(c->fns[0], iu_qi);
    EXPECT_EQ(c->fns[2], iu_release);
    // A class of three slots has no room for the methods from 0x0C on, so they must be dropped
    // rather than written past its end.
    EXPECT_EQ(c->fns[3], nullptr);
}

TEST_F(KitTest, MissingSlotIsFatal) {
    // Survey mode would answer 0 instead of failing, so a setting inherited from the environment
    // has to go first.
    unsetenv("QUORB_SURVEY");
    vbc* c = vbc_create("Teste", 16);
    vbc_iunknown(c);
    uint32_t o = vbo_new(c, 8);
    int removed = -1;
    // 0x1C is the first offset after those vbc_iunknown fills. With no run in progress the fatal
    // report only logs and returns.
    call_method(o, 0x1C, {1, 2, 3}, &removed);
    char line[256];
    snprintf(line, sizeof line,
             "rtvb: Teste: vtable +0x01C ainda não implementado (chamado de 0xfffffff0, this=0x%08x, args 00000001 "
             "00000002 00000003)",
             o);
    EXPECT_EQ(kit_log_count(line), 1) << kit_log_text();
    // During a run the same call leaves by throwing guest_exit. The flag is cleared after the
    // catch so that later code isn't treated as running.
    g_running = 1;
    int code = 0;
    try { call_method(o, 0x1C, {1, 2, 3}, &removed); } catch (const guest_exit& e) { code = e.code; }
    g_running = 0;
    EXPECT_EQ(code, 2);
}

TEST_F(KitTest, MissingSlotOfAnUnknownClassNamesIt) {
    unsetenv("QUORB_SURVEY");
    // Class index 9 was never created here, so the report shows "?" and not the name given to the
    // thunk; the offset 0x24 still comes from the user data.
    uint32_t t = dispatch_register_host_ud("Fantasma", vbc_dispatch, (9u << 16) | 0x24);
    kit_call(t, {0x10000008, 5, 6, 7});
    EXPECT_EQ(kit_log_count("rtvb: ?: vtable +0x024 ainda não implementado"), 1) << kit_log_text();
}

TEST_F(KitTest, SurveyModeLogsOnceAndReturnsZero) {
    setenv("QUORB_SURVEY", "1", 1);
    vbc* c = vbc_create("Teste", 16);
    vbc_iunknown(c);
    uint32_t o = vbo_new(c, 8);
    int removed = -1;
    for (int i = 0; i < 3; i++) {
        // A nonzero eax beforehand shows that the 0 is set by the handler and not left over.
        g_cpu.eax = 0x777;
        EXPECT_EQ(call_method(o, 0x1C, {0xA1, 0xA2, 0xA3}, &removed), 0u);
        EXPECT_EQ(removed, 8);  // return address, object and one word: 12 bytes
    }
    call_method(o, 0x20, {0xB1}, &removed);
    // Three calls to the slot give one line, and it lists two argument words although three were
    // passed.
    EXPECT_EQ(kit_log_count("FALTA: Teste vtable +0x01C (chamado de 0xfffffff0, args 000000a1 000000a2)"), 1)
        << kit_log_text();
    EXPECT_EQ(kit_log_count("FALTA: Teste vtable +0x020"), 1);
    EXPECT_EQ(kit_log_count("FALTA"), 2);
    EXPECT_EQ(kit_log_count("ainda não implementado"), 0);
    // The environment belongs to the whole process, so leaving this set would change how later
    // tests treat missing slots.
    unsetenv("QUORB_SURVEY");
}
