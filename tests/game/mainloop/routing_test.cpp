// Entry stub, method thunks, vtable routing, and the toolkit's method-call
// rules (HRESULT check, Nothing).
#include <algorithm>
#include <set>
#include "kit/gameimg.h"
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/mainloop/mainloop_internal.h"
#include "vbrt/err.h"
#include "kit/gamesig.h"
#include <cstdio>

namespace {

class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
    }
};

// Every thunk lies at its block's first thunk + 13 i, in ascending order of
// its procedure, and every vtable slot leads to one of the block's procedures.
// An object's game slots follow one another from its first slot, 4 bytes
// apart with no hole (a shifted row leaves a slot the kit's vtable never fills).
TEST_F(Routing, TablesAreConsistent) {
    int total = 0;
    for (int o = 0; o < ML_OBJECT_COUNT; o++) {
        const ml_object_info& info = g_ml_objects[o];
        uint32_t last = 0;
        int n = 0;
        for (int i = 0; i < ML_THUNK_COUNT; i++) {
            const ml_thunk& t = g_ml_thunks[i];
            if (t.object != o) continue;
            EXPECT_EQ(t.addr, info.first_thunk + ML_THUNK_STRIDE * (uint32_t)n) << info.name;
            EXPECT_GT(t.target, last) << info.name;
            last = t.target;
            EXPECT_TRUE(t.imm == ML_THUNK_PLAIN || (t.imm & 3) == 3) << std::hex << t.addr;
            EXPECT_TRUE(dispatch_has_guest(t.addr)) << std::hex << t.addr;
            n++;
        }
        EXPECT_EQ(n, info.thunks) << info.name;
        total += n;
        std::set<uint32_t> targets, offsets;
        for (int i = 0; i < ML_VTABLE_SLOTS; i++) {
            if (g_ml_slots[i].object != o) continue;
            EXPECT_TRUE(offsets.insert(g_ml_slots[i].offset).second) << info.name;
            targets.insert(g_ml_slots[i].target);
        }
        EXPECT_EQ((int)targets.size(), info.thunks) << info.name;  // each procedure has exactly one slot
        uint32_t expect = offsets.empty() ? 0 : *offsets.begin();
        for (uint32_t off : offsets) {
            EXPECT_EQ(off, expect) << info.name << std::hex << " slot 0x" << off;
            expect = off + 4;
        }
    }
    EXPECT_EQ(total, 299);
    EXPECT_TRUE(dispatch_has_guest(ML_ENTRY));
}

TEST_F(Routing, Form1SlotMap) {
    struct { uint32_t slot, proc; } rows[] = {
        {0x700, 0x4A5D50}, {0x704, 0x4A5E20}, {0x708, 0x4A6370}, {0x714, 0x4A6F10}, {0x77C, 0x4C72C0},
        {0x780, 0x4D08D0}, {0x790, 0x4D0C00}, {0x794, 0x4D0D80}, {0x90C, 0x5294A0}, {0x914, 0x529600},
        {0x93C, 0x535B70}, {0x940, 0x536970}, {0x950, 0x53D170}, {0x97C, 0x54D3F0}, {0x980, 0x54E270},
        {0x984, 0x54FE40}, {0x9C4, 0x551930}, {0x9D0, 0x5566C0}, {0x9D4, 0x558890}, {0x9E0, 0x559630},
        {0x9E4, 0x4D0720}, {0xA0C, 0x558500},
        {0x9F8, 0x54E1F0}, {0x9FC, 0x54E430}, {0xA00, 0x54F580}, {0xA10, 0x56A200},
    };
    for (auto& r : rows) EXPECT_EQ(ml_slot_target(ML_FORM1, r.slot), r.proc) << std::hex << r.slot;
    EXPECT_EQ(ml_slot_target(ML_FORM1, 0x6F8), 0u);
    EXPECT_EQ(ml_slot_target(ML_FORM1, 0x6FC), 0u);
    EXPECT_EQ(ml_slot_target(ML_SETUPFORM, 0x6F8), 0x57AA70u);
    EXPECT_EQ(ml_slot_target(ML_SETUPFORM, 0x6FC), 0x57A560u);
    EXPECT_EQ(ml_slot_target(ML_CLASSA, 0x3C), 0x583520u);
    EXPECT_EQ(ml_slot_target(ML_CLASSB, 0x1C), 0x584950u);
    // Every row of the slot table is found, the first and the last included.
    for (int i = 0; i < ML_VTABLE_SLOTS; i++)
        EXPECT_EQ(ml_slot_target(g_ml_slots[i].object, g_ml_slots[i].offset), g_ml_slots[i].target) << i;
}

// Every thunk, called at its own address, runs its own row's procedure once
// with the first word lowered by the row's immediate (each procedure's
// double named after it, so a thunk wired to a neighbour's row shows).
TEST_F(Routing, EveryThunkRunsItsOwnProcedure) {
    // The kit holds a limited number of doubles: the thunks go in batches,
    // each with doubles over its own procedures and two rows either side.
    const int BATCH = 50, SIDE = 2;
    auto words_of = [](const ml_thunk& t) {
        const gsig_proc* p = gs_find(t.target);
        return p ? gs_double_words(p, true) : 1;
    };
    auto name_of = [](const ml_thunk& t) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X", t.target);
        return std::string(name);
    };
    for (int first = 0; first < ML_THUNK_COUNT; first += BATCH) {
        SetUp();
        const uint32_t me = gi_form1();
        const int last = std::min(first + BATCH, (int)ML_THUNK_COUNT) - 1;
        for (int i = std::max(0, first - SIDE); i <= std::min(last + SIDE, (int)ML_THUNK_COUNT - 1); i++)
            gi_proc_double(g_ml_thunks[i].target, gi_name(name_of(g_ml_thunks[i])), words_of(g_ml_thunks[i]));
        for (int i = first; i <= last; i++) {
            const ml_thunk& t = g_ml_thunks[i];
            SCOPED_TRACE(testing::Message() << std::hex << t.addr);
            // Me, then ByRef arguments pointing at zeroed cells and ByVal words 0.
            std::vector<uint32_t> args = {me + t.imm};
            if (const gsig_proc* p = gs_find(t.target)) {
                for (int k = 0; k < p->nparams; k++) {
                    const gsig_param& q = gsig_params[p->first + k];
                    for (int w = 0; w < q.words; w++) args.push_back(q.byref ? kit_alloc(q.size < 16 ? 16 : q.size) : 0);
                }
                while ((int)args.size() < words_of(t)) args.push_back(kit_alloc(16));  // a method's result
            }
            ASSERT_EQ((int)args.size(), words_of(t));
            gi_calls_clear();
            g_cpu.esp = GM_STACK_TOP;
            kit_call_v(t.addr, args);
            ASSERT_EQ(gi_call_names(), (std::vector<std::string>{name_of(t)}));
            EXPECT_EQ(gi_calls()[0].args[0], me);
        }
    }
}

// The event path: the sink address enters the thunk, the procedure sees
// object + 1 and works on the object (bit 0 is only a flag).
TEST_F(Routing, EventThunkPassesObjectPlusOne) {
    uint32_t me = gi_form1();
    const ml_thunk* t = ml_thunk_find(0x40C209);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->target, 0x54E430u);
    gi_proc_double(0x54E430, "Timer1_Timer", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32((a[0] & ~1u) + 0x100, 0xC0FFEE);  // works on the object
        return 0u;
    });
    int removed = 0;
    kit_call(0x40C209, {me + 0x1270}, &removed);
    ASSERT_EQ(gi_calls().size(), 1u);
    EXPECT_EQ(gi_calls()[0].args[0], me + 1);
    EXPECT_EQ(gm_rd32(me + 0x100), 0xC0FFEEu);
    EXPECT_EQ(removed, 4);
}

// A vtable slot of an event handler passes the plain object, whatever its thunk's immediate.
TEST_F(Routing, Form1Slot980TakesThePlainInstance) {
    uint32_t me = gi_form1();
    gi_proc_double(0x54E270, "key handler", 3);
    g_cpu.esp = GM_STACK_TOP;
    uint32_t key = kit_alloc(4);  // KeyCode and Shift, Integers by reference
    uint32_t hr = gk_form1(&g_cpu, me, 0x980, {key, key + 2});
    EXPECT_EQ(hr, 0u);
    ASSERT_EQ(gi_calls().size(), 1u);
    EXPECT_EQ(gi_calls()[0].args, (std::vector<uint32_t>{me, key, key + 2}));
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
}

TEST_F(Routing, FailedMethodGoesToTheHresultCheck) {
    uint32_t me = gi_form1();
    gi_import_double("__vbaHresultCheckObj", 4, 0x80004005u);
    gi_proc_double(0x4A6F10, "g_004A6F10", 2, 0x80004005u);
    g_cpu.esp = GM_STACK_TOP;
    uint32_t hr = gk_form1(&g_cpu, me, 0x714, {kit_alloc(4)});  // the player, a Long by reference
    EXPECT_EQ(hr, 0x80004005u);
    ASSERT_EQ(gi_call_names(), (std::vector<std::string>{"g_004A6F10", "__vbaHresultCheckObj"}));
    EXPECT_EQ(gi_calls()[1].args, (std::vector<uint32_t>{0x80004005u, me, GK_IFACE_FORM1, 0x714}));
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
}

TEST_F(Routing, MethodOnNothingIsErrorNinetyOne) {
    gi_import_double("__vbaHresultCheckObj", 4);
    g_cpu.esp = GM_STACK_TOP;
    uint32_t hr = gk_method(&g_cpu, 0, 0x94, {1, 2}, 0x40DA00);
    EXPECT_EQ(hr, GK_E_NOTHING);
    EXPECT_EQ(vb_err_number(), 91);
    EXPECT_TRUE(gi_calls().empty());
    EXPECT_EQ(kit_log_count("Nothing"), 1);
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
}

TEST_F(Routing, EntryStubHandsTheProjectHeaderToThunRTMain) {
    uint32_t seen_ret = 0;
    gi_import_double("#100", 1, 0, [&](guest_cpu* cpu, const std::vector<uint32_t>&) {
        seen_ret = gm_rd32(cpu->esp);
        return 0u;
    }, ML_THUNRTMAIN_SLOT);
    int removed = 0;
    kit_call(ML_ENTRY, {}, &removed);
    ASSERT_EQ(gi_calls().size(), 1u);
    EXPECT_EQ(gi_calls()[0].args[0], ML_PROJECT_HEADER);
    EXPECT_EQ(seen_ret, ML_ENTRY_RET);
    EXPECT_EQ(removed, 0);
}

TEST_F(Routing, MissingImportStopsWithItsName) {
    g_cpu.esp = GM_STACK_TOP;
    EXPECT_ANY_THROW(gk_import(&g_cpu, "__vbaNoSuchThing", {}));
    EXPECT_EQ(kit_log_count("__vbaNoSuchThing"), 1);
}

TEST_F(Routing, CheckedElementReadsNeutralAndLogsOncePerSite) {
    uint32_t sa = kit_sa_new(0x80, 4, {{5, 1}});  // 1 To 5
    gm_wr32(gk_elem(sa, 1), 11);
    gm_wr32(gk_elem(sa, 5), 55);
    static gk_site site = {"teste", 0};
    EXPECT_EQ(gk_rdi32_checked(sa, 1, &site), 11);
    EXPECT_EQ(gk_rdi32_checked(sa, 5, &site), 55);
    EXPECT_EQ(gk_rdi32_checked(sa, 0, &site, -7), -7);
    EXPECT_EQ(gk_rdi32_checked(sa, 6, &site), 0);
    gk_wr32_checked(sa, 6, &site, 99);
    EXPECT_EQ(kit_log_count("fora dos limites"), 1);
    // A fixed Form1 array is named by its data pointer, the descriptor 12 bytes below.
    uint32_t form = gi_form1();
    uint32_t data = gi_declared_array("me", form, me::ScoreMultiplier);
    EXPECT_EQ(gk_elem(gk_fixed_sa(form + me::ScoreMultiplier), 1), data + 4);
    EXPECT_EQ(gk_elem_checked(gk_fixed_sa(form + me::ScoreMultiplier), 2, &site), 0u);
    uint32_t m = kit_sa_new(0x80, 2, {{3, 0}, {2, 1}});
    EXPECT_NE(gk_elem2(m, 2, 2), 0u);
    EXPECT_EQ(gk_elem2(m, 2, 3), 0u);
    EXPECT_EQ(gk_elem2(m, 2, 0), 0u);
}

}  // namespace
