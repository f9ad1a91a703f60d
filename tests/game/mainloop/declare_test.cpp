// Declare stubs through DllFunctionCall, and the priority methods built on them.
#include "kit/gameimg.h"
#include "game/mainloop/mainloop_internal.h"

namespace {

// Calls the stubs of declared functions at their fixed addresses and checks how they reach their
// targets: through DllFunctionCall while the cache word is zero, straight through that word
// otherwise. SetUp builds a fresh machine before each test. Doubles stand in for chosen functions
// and leave their names and arguments in gi_calls(), which the tests compare in order. The last
// test uses the same record to check three methods built from several such calls.
class Declares : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        gi_declares();
    }
};

TEST_F(Declares, EveryCallBindsThroughDllFunctionCallAndLeavesTheCacheWord) {
    uint32_t ret_seen = 0;
    gi_declare_double("GetTickCount", 0, 1234, [&](guest_cpu* cpu, const std::vector<uint32_t>&) {
        ret_seen = gm_rd32(cpu->esp);  // the function returns straight to the stub's caller
        return 1234u;
    });
    // The second round proves that the lookup is repeated: a stub that kept its first answer would
    // leave three entries in the call list, not four.
    for (int i = 0; i < 2; i++) {
        int removed = -1;
        EXPECT_EQ(kit_call(0x40D424, {}, &removed), 1234u);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(ret_seen, GM_FAKE_RET);
    }
    ASSERT_EQ(gi_call_names(),
              (std::vector<std::string>{"DllFunctionCall", "GetTickCount", "DllFunctionCall", "GetTickCount"}));
    // The lookup's argument is the address 0x18 below the stub's entry, here 0x40D40C.
    EXPECT_EQ(gi_calls()[0].args[0], 0x40D424u - 0x18u);
    EXPECT_EQ(gm_rd32(0x588FB0), 0u);
}

// The real binding: the host's GetFocus answers the game window handle, and
// the declared function's arguments stay for it (stack balanced).
TEST_F(Declares, RealBindingAndArgumentsForTheFunction) {
    EXPECT_EQ(kit_call(0x40DE2C, {}), 0x10001u);
    int removed = -1;
    EXPECT_EQ(kit_call(0x40DD34, {0xFFFFFFFFu, 0x20}, &removed), 1u);  // SetPriorityClass
    EXPECT_EQ(removed, 8);
}

TEST_F(Declares, ReturnAddressDuringDllFunctionCall) {
    uint32_t seen = 0;
    gi_import_double("DllFunctionCall", 1, 0, [&](guest_cpu* cpu, const std::vector<uint32_t>&) {
        seen = gm_rd32(cpu->esp);
        // The lookup's result is the address the stub goes on to, so the 5 answered by this thunk
        // becomes the result of the whole call.
        return gi_double_thunk("GetVersion", 0, 5);
    });
    EXPECT_EQ(kit_call(0x40F710, {}), 5u);
    // 0x40F727 lies just past the stub's entry: the lookup is called and comes back, whereas the
    // bound function is jumped to.
    EXPECT_EQ(seen, 0x40F710u + 0x17u);
}

TEST_F(Declares, NonZeroCacheWordIsJumpedToDirectly) {
    uint32_t t = gi_double_thunk("cached", 2, 77);
    gm_wr32(0x589120, t);  // SetBkMode's cache word
    uint32_t esp_seen = 0;
    int removed = -1;
    EXPECT_EQ(kit_call(0x41035C, {1, 2}, &removed), 77u);
    (void)esp_seen;
    ASSERT_EQ(gi_call_names(), (std::vector<std::string>{"cached"}));
    EXPECT_EQ(gi_calls()[0].args, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(removed, 8);
}

// The three priority methods: six declared calls in order, or four when a
// query fails.
TEST_F(Declares, PriorityMethods) {
    // The last two rows fail one query each: 0x7FFFFFFF from the thread query, 0 from the class
    // query. Both queries run in either case, so a failure drops just the two setters.
    struct row { uint32_t proc; uint32_t klass, prio; uint32_t thread_q, class_q; int calls; } rows[] = {
        {0x5294A0, 0x20, 1, 0, 0x20, 6},
        {0x529550, 0x40, (uint32_t)-2, 0, 0x20, 6},
        {0x529600, 0x20, 0, 0, 0x20, 6},
        {0x5294A0, 0x20, 1, 0x7FFFFFFF, 0x20, 4},
        {0x529600, 0x20, 0, 0, 0, 4},
    };
    for (const row& r : rows) {
        // Each row needs a new machine, since the counts below must cover a single method call.
        gi_machine();
        gi_imports_std();
        gi_declares();
        gi_import_double("__vbaSetSystemError", 0);
        gi_declare_double("GetCurrentThread", 0, 0xFFFFFFFE);
        gi_declare_double("GetCurrentProcess", 0, 0xFFFFFFFF);
        gi_declare_double("GetThreadPriority", 1, r.thread_q);
        gi_declare_double("GetPriorityClass", 1, r.class_q);
        gi_declare_double("SetPriorityClass", 2, 1);
        gi_declare_double("SetThreadPriority", 2, 1);
        uint32_t me = gi_form1();
        int removed = -1;
        EXPECT_EQ(kit_call(r.proc, {me}, &removed), 0u);
        EXPECT_EQ(removed, 4);
        std::vector<gi_call> fns;
        for (const gi_call& c : gi_calls())
            if (c.name != "DllFunctionCall" && c.name != "__vbaSetSystemError") fns.push_back(c);
        ASSERT_EQ((int)fns.size(), r.calls) << std::hex << r.proc;
        EXPECT_EQ(gi_call_count("__vbaSetSystemError"), r.calls);
        EXPECT_EQ(fns[0].name, "GetCurrentThread");
        EXPECT_EQ(fns[1].name, "GetCurrentProcess");
        // The two handles differ so that a mix-up shows: the thread's goes to the thread query,
        // the process's to the class query.
        EXPECT_EQ(fns[2].args, (std::vector<uint32_t>{0xFFFFFFFE}));
        EXPECT_EQ(fns[3].args, (std::vector<uint32_t>{0xFFFFFFFF}));
        if (r.calls == 6) {
            EXPECT_EQ(fns[4].name, "SetPriorityClass");
            EXPECT_EQ(fns[4].args, (std::vector<uint32_t>{0xFFFFFFFF, r.klass}));
            EXPECT_EQ(fns[5].name, "SetThreadPriority");
            EXPECT_EQ(fns[5].args, (std::vector<uint32_t>{0xFFFFFFFE, r.prio}));
        }
    }
}

}  // namespace
