// ReDim, ReDim Preserve, UBound, Erase, AryDestruct/AryConstruct2, locks and copies.
#include "kit/array_desc.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/safearray.h"

namespace {

struct ArrayTest : KitTest {
    void SetUp() override {
        KitTest::SetUp();
        sa_reset_for_tests();
        vb_err_reset_for_tests();
    }
    // ReDim through the import as the game calls it: pairs {upper, lower}, dimension 1 nearest [esp].
    uint32_t redim(const char* fn, uint32_t var, uint16_t features, uint32_t cb, uint32_t type_ref,
                   std::vector<std::pair<int32_t, int32_t>> bounds, int* removed = nullptr) {
        std::vector<uint32_t> args = {features, cb, var, type_ref, (uint32_t)bounds.size()};
        for (auto& b : bounds) { args.push_back((uint32_t)b.first); args.push_back((uint32_t)b.second); }
        return kit_call_v(kit_thunk(fn), args, removed);
    }
    uint32_t ubound(uint32_t d, uint32_t sa) { return kit_call(kit_thunk("__vbaUbound"), {d, sa}); }
};

uint32_t bound_count(uint32_t sa, uint32_t e) { return gm_rd32(sa + SA_BOUNDS + 8 * e); }
int32_t bound_lb(uint32_t sa, uint32_t e) { return gm_rdi32(sa + SA_BOUNDS + 8 * e + 4); }

TEST_F(ArrayTest, RedimBuildsBoundsLastDimensionFirstAndLeavesArgumentsToCaller) {
    uint32_t var = kit_var();
    int removed = -1;
    uint32_t sa = redim("__vbaRedim", var, 0x80, 4, 3, {{3, 1}, {4, 0}}, &removed);
    EXPECT_EQ(removed, 0);  // caller-cleaned: only the return address goes
    ASSERT_EQ(gm_rd32(var), sa);
    EXPECT_EQ(gm_rd16(sa + SA_CDIMS), 2);
    EXPECT_EQ(gm_rd16(sa + SA_FEATURES), 0x80);
    EXPECT_EQ(gm_rd32(sa + SA_CBELEMENTS), 4u);
    EXPECT_EQ(bound_count(sa, 0), 5u);
    EXPECT_EQ(bound_lb(sa, 0), 0);
    EXPECT_EQ(bound_count(sa, 1), 3u);
    EXPECT_EQ(bound_lb(sa, 1), 1);
    EXPECT_TRUE(gheap_is_block(kit_sa_data(sa)));
    EXPECT_GE(gheap_size(kit_sa_data(sa)), 60u);

    EXPECT_EQ(ubound(1, sa), 3u);
    EXPECT_EQ(ubound(2, sa), 4u);
    EXPECT_EQ(vb_err_number(), 0);
    EXPECT_EQ(ubound(3, sa), 0xFFFFFFFFu);
    EXPECT_EQ(vb_err_number(), 9);

    // The host element helper honours the lower bounds and the first index varies fastest.
    int32_t idx[2] = {2, 3};
    EXPECT_EQ(sa_elem(sa, idx), kit_sa_data(sa) + 4 * ((2 - 1) + 3 * 3));
    int32_t out[2] = {0, 3};
    EXPECT_EQ(sa_elem(sa, out), 0u);
}

TEST_F(ArrayTest, EmptyDimensionHasOneByteBlockAndUboundMinusOne) {
    uint32_t var = kit_var();
    uint32_t sa = redim("__vbaRedim", var, 0x80, 4, 3, {{-1, 0}});
    ASSERT_NE(sa, 0u);
    EXPECT_EQ(bound_count(sa, 0), 0u);
    EXPECT_TRUE(gheap_is_block(kit_sa_data(sa)));
    EXPECT_EQ(ubound(1, sa), 0xFFFFFFFFu);
    EXPECT_EQ(vb_err_number(), 0);
}

TEST_F(ArrayTest, UboundOfMissingArraySetsErr9AndLogsAtMost20Lines) {
    for (int i = 0; i < 25; i++) {
        vb_err_clear();
        EXPECT_EQ(ubound(1, 0), 0xFFFFFFFFu);
        EXPECT_EQ(vb_err_number(), 9);
    }
    EXPECT_EQ(kit_log_count("UBound(1) de array vazio (erro 9"), 20);
}

// Counts that wrap in 32 bits (or exceed one heap block) are refused, never
// served with a short block under huge bounds.
TEST_F(ArrayTest, RedimRefusesSizesThatDoNotFit) {
    struct { uint32_t cb; std::vector<std::pair<int32_t, int32_t>> b; } cases[] = {
        {1, {{0xFFFF, 0}, {0xFFFF, 0}}},          // 2^32 elements: 0 in 32 bits
        {4, {{0x3FFFFFFF, 0}}},                   // 2^30 x 4 = 2^32 bytes
        {16, {{0x0FFFFFFF, 0}, {0x0F, 0}}},       // 2^32 x 16
        {1, {{0x7FFFFFFF, (int32_t)0x80000000}}}, // 2^32 elements in one dimension
        {1, {{0x08000000, 0}}},                   // one byte past the largest block
    };
    for (auto& c : cases) {
        kit_log_begin();
        uint32_t old = kit_sa_new(0x80, 4, {{2, 0}});
        uint32_t var = kit_var(old);
        uint32_t top = g_top;
        EXPECT_EQ(redim("__vbaRedim", var, 0x80, c.cb, 0x11, c.b), 0u);
        EXPECT_EQ(gm_rd32(var), old) << "the variable keeps its array";
        EXPECT_EQ(kit_log_count("rtvb: ReDim:"), 1) << kit_log_text();
        EXPECT_LE(g_top - top, 64u) << "no block was carved for the refused array";
    }
    // While the game runs the refusal ends the run.
    uint32_t var = kit_var();
    g_running = 1;
    EXPECT_THROW(redim("__vbaRedim", var, 0x80, 1, 0x11, {{0xFFFF, 0}, {0xFFFF, 0}}), guest_exit);
    g_running = 0;
    EXPECT_EQ(gm_rd32(var), 0u);
}

TEST_F(ArrayTest, RedimRejectsBadBoundsAndDimensionCounts) {
    uint32_t var = kit_var();
    EXPECT_EQ(redim("__vbaRedim", var, 0x80, 4, 3, {{3, 5}}), 0u);
    EXPECT_EQ(kit_log_count("rtvb: ReDim: limites inválidos (5 To 3)"), 1);
    std::vector<std::pair<int32_t, int32_t>> nine(9, {0, 0});
    EXPECT_EQ(redim("__vbaRedim", var, 0x80, 4, 3, nine), 0u);
    EXPECT_EQ(kit_log_count("rtvb: ReDim: 9 dimensões"), 1);
    EXPECT_EQ(gm_rd32(var), 0u);
}

// String arrays (features 0x180 as the game passes them): shrinking frees the
// dropped strings, growing adds empty ones, the kept ones stay where they are.
TEST_F(ArrayTest, RedimPreserveKeepsAndZeroesStrings) {
    uint32_t var = kit_var();
    uint32_t sa = redim("__vbaRedim", var, 0x180, 4, 8, {{9, 0}});
    uint32_t strs[10];
    for (int i = 0; i < 10; i++) {
        strs[i] = kit_bstr(("s" + std::to_string(i)).c_str());
        gm_wr32(kit_sa_data(sa) + 4 * i, strs[i]);
    }
    int removed = -1;
    uint32_t sa2 = redim("__vbaRedimPreserve", var, 0x180, 4, 8, {{3, 0}}, &removed);
    EXPECT_EQ(removed, 0);
    ASSERT_NE(sa2, 0u);
    EXPECT_FALSE(gheap_is_block(sa)) << "old descriptor freed";
    for (int i = 0; i < 4; i++) EXPECT_EQ(gm_rd32(kit_sa_data(sa2) + 4 * i), strs[i]);
    for (int i = 4; i < 10; i++) EXPECT_FALSE(gheap_is_block(strs[i] - 4)) << i;
    for (int i = 0; i < 4; i++) EXPECT_TRUE(gheap_is_block(strs[i] - 4)) << i;

    uint32_t sa3 = redim("__vbaRedimPreserve", var, 0x180, 4, 8, {{9, 0}});
    for (int i = 0; i < 4; i++) EXPECT_EQ(kit_read_bstr(gm_rd32(kit_sa_data(sa3) + 4 * i)), "s" + std::to_string(i));
    for (int i = 4; i < 10; i++) EXPECT_EQ(gm_rd32(kit_sa_data(sa3) + 4 * i), 0u);

    // Without 0x0100 the run-time never treats the elements as strings.
    uint32_t var2 = kit_var();
    uint32_t plain = redim("__vbaRedim", var2, 0x80, 4, 3, {{1, 0}});
    uint32_t keep = kit_bstr("kept");
    gm_wr32(kit_sa_data(plain) + 4, keep);
    redim("__vbaRedimPreserve", var2, 0x80, 4, 3, {{0, 0}});
    EXPECT_TRUE(gheap_is_block(keep - 4));
}

// Record arrays: the record descriptor passed to ReDim Preserve, ReDim and Erase
// releases the nested strings and arrays of the records that go.
TEST_F(ArrayTest, RecordArraysReleaseNestedContentsThroughTheirDescriptor) {
    // Record of 12 bytes: String at 0, dynamic String array at 4, Long at 8.
    uint32_t desc = kit_rec(12).str(0).dyn_array(4, RK_STRING).plain(8).build();
    auto fill = [&](uint32_t rec, const char* s, uint32_t* name, uint32_t* inner) {
        *name = kit_bstr(s);
        gm_wr32(rec, *name);
        uint32_t a = kit_sa_new(0x180, 4, {{1, 0}});
        *inner = kit_bstr("inner");
        gm_wr32(kit_sa_data(a), *inner);
        gm_wr32(rec + 4, a);
    };
    uint32_t var = kit_var();
    uint32_t sa = redim("__vbaRedim", var, 0, 12, desc, {{2, 0}});
    uint32_t name[3], inner[3];
    for (int i = 0; i < 3; i++) fill(kit_sa_data(sa) + 12 * i, "n", &name[i], &inner[i]);

    uint32_t sa2 = redim("__vbaRedimPreserve", var, 0, 12, desc, {{0, 0}});
    EXPECT_TRUE(gheap_is_block(name[0] - 4));
    EXPECT_TRUE(gheap_is_block(inner[0] - 4));
    for (int i = 1; i < 3; i++) {
        EXPECT_FALSE(gheap_is_block(name[i] - 4)) << i;
        EXPECT_FALSE(gheap_is_block(inner[i] - 4)) << i;
    }
    uint32_t arr0 = gm_rd32(kit_sa_data(sa2) + 4);

    // Erase with the descriptor frees the rest.
    int removed = -1;
    kit_call(kit_thunk("__vbaErase"), {desc, var}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(var), 0u);
    EXPECT_FALSE(gheap_is_block(name[0] - 4));
    EXPECT_FALSE(gheap_is_block(inner[0] - 4));
    EXPECT_FALSE(gheap_is_block(arr0));
    EXPECT_FALSE(gheap_is_block(sa2));

    // ReDim without Preserve over a record array frees the old records too.
    uint32_t sa3 = redim("__vbaRedim", var, 0, 12, desc, {{0, 0}});
    uint32_t n3, i3;
    fill(kit_sa_data(sa3), "x", &n3, &i3);
    redim("__vbaRedim", var, 0, 12, desc, {{4, 0}});
    EXPECT_FALSE(gheap_is_block(n3 - 4));
    EXPECT_FALSE(gheap_is_block(i3 - 4));
}

TEST_F(ArrayTest, EraseOfFixedArrayZeroesDataAndKeepsBlocks) {
    uint32_t fixed = kit_sa_fixed(4, {{4, 0}}, 0x0012);
    uint32_t data = kit_sa_data(fixed);
    for (int i = 0; i < 4; i++) gm_wr32(data + 4 * i, 0xABCD0000u + i);
    uint32_t var = kit_var(fixed);
    kit_call(kit_thunk("__vbaErase"), {0, var});
    EXPECT_EQ(gm_rd32(var), fixed);
    EXPECT_TRUE(gheap_is_block(fixed));
    EXPECT_EQ(kit_sa_data(fixed), data);
    for (int i = 0; i < 4; i++) EXPECT_EQ(gm_rd32(data + 4 * i), 0u);

    uint32_t dyn = kit_sa_new(0x80, 4, {{4, 0}});
    uint32_t ddata = kit_sa_data(dyn);
    gm_wr32(dyn + SA_CLOCKS, 2);
    uint32_t dvar = kit_var(dyn);
    kit_call(kit_thunk("__vbaErase"), {0, dvar});
    EXPECT_EQ(gm_rd32(dvar), 0u);
    EXPECT_FALSE(gheap_is_block(dyn));
    EXPECT_FALSE(gheap_is_block(ddata));
    EXPECT_EQ(kit_log_count("apagado com 2 trava(s) pendente(s)"), 1);
}

TEST_F(ArrayTest, LocalFixedArrayConstructAndDestruct) {
    // Template in the image: one dimension of 3 Strings, lower bound 1.
    uint32_t tpl = 0x410000;
    gm_wr16(tpl + SA_CDIMS, 1);
    gm_wr16(tpl + SA_FEATURES, 0x0011);
    gm_wr32(tpl + SA_CBELEMENTS, 4);
    gm_wr32(tpl + SA_BOUNDS, 3);
    gm_wr32(tpl + SA_BOUNDS + 4, 1);
    uint32_t local = 0x3FF000;  // on the guest stack
    int removed = -1;
    EXPECT_EQ(kit_call(kit_thunk("__vbaAryConstruct2"), {local, tpl, 8}, &removed), local);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(gm_rd16(local + SA_FEATURES), 0x0011 | 0x0008 | 0x0100);
    uint32_t data = kit_sa_data(local);
    ASSERT_TRUE(gheap_is_block(data));
    uint32_t s = kit_bstr("x");
    gm_wr32(data + 8, s);

    uint32_t var = kit_var(local);
    kit_call(kit_thunk("__vbaAryDestruct"), {0, var}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_FALSE(gheap_is_block(s - 4));
    EXPECT_FALSE(gheap_is_block(data));
    EXPECT_EQ(kit_sa_data(local), 0u);
    EXPECT_EQ(gm_rd16(local + SA_FEATURES), 0x0111);
    EXPECT_EQ(gm_rd32(var), local) << "the frame's descriptor stays";

    gm_wr16(tpl + SA_CDIMS, 0);
    kit_call(kit_thunk("__vbaAryConstruct2"), {local, tpl, 8});
    EXPECT_EQ(kit_log_count("__vbaAryConstruct2: modelo 0x00410000 com 0 dimensões"), 1);
}

// The object and projectile updates build local Single arrays from image
// templates on every frame, then point them at record fields and never
// destruct them. Each frame's blocks must be reclaimed, not left behind.
TEST_F(ArrayTest, ConstructAndRepointEveryFrameLeaksNothing) {
    uint32_t tpl8 = 0x410000, tpl14 = 0x410040;
    for (auto t : {std::make_pair(tpl8, 8u), std::make_pair(tpl14, 14u)}) {
        gm_wr16(t.first + SA_CDIMS, 1);
        gm_wr16(t.first + SA_FEATURES, 0x0011);
        gm_wr32(t.first + SA_CBELEMENTS, 4);
        gm_wr32(t.first + SA_BOUNDS, t.second);
    }
    const uint32_t frame = kit_alloc(7 * 0x20);  // the seven descriptors of one procedure frame
    const uint32_t tpls[7] = {tpl8, tpl8, tpl14, tpl14, tpl8, tpl8, tpl14};
    uint32_t rec = kit_alloc(240);
    for (uint32_t k = 0; k < 60; k++) gm_wr32(rec + 4 * k, 0x3F800000u + k);
    uint32_t top_after_first = 0, construct = kit_thunk("__vbaAryConstruct2");
    for (int f = 0; f < 10000; f++) {
        for (uint32_t d = 0; d < 7; d++) {
            uint32_t sa = frame + 0x20 * d;
            if (f > 0) gm_wr32(sa + SA_PVDATA, 0xDEADBEEF);  // whatever the last frame left there
            ASSERT_EQ(kit_call(construct, {sa, tpls[d], 4}), sa);
            ASSERT_TRUE(gheap_is_block(kit_sa_data(sa)));
            gm_wr32(sa + SA_PVDATA, rec + 0xA0);  // the record's Params
        }
        if (f == 0) top_after_first = g_top;
    }
    EXPECT_EQ(g_top, top_after_first) << "the small heap grew while the frames repeated";
    // Destructing a repointed descriptor frees its own block, not the record.
    uint32_t sa = frame, var = kit_var(sa), top = g_top;
    kit_call(kit_thunk("__vbaAryDestruct"), {0, var});
    EXPECT_EQ(kit_sa_data(sa), 0u);
    EXPECT_EQ(gm_rd32(rec + 0xA0), 0x3F800028u);
    EXPECT_TRUE(gheap_is_block(rec));
    EXPECT_EQ(kit_log_count("heap: free inválido"), 0);
    for (int f = 0; f < 100; f++) kit_call(construct, {sa, tpl8, 4});
    EXPECT_EQ(g_top, top);
}

// An object released while its part array is locked frees the descriptor;
// the later unlock of the stale temporary must not write into that block,
// which by then may hold a short String.
TEST_F(ArrayTest, UnlockOfAFreedDescriptorTouchesNothing) {
    uint32_t var = kit_var();
    uint32_t sa = redim("__vbaRedim", var, 0x80, 136, 3, {{4, 0}});
    uint32_t tmp = kit_var(), tmp2 = kit_var();
    kit_call(kit_thunk("__vbaAryLock"), {tmp, sa});
    kit_call(kit_thunk("__vbaAryLock"), {tmp2, sa});
    kit_call(kit_thunk("__vbaErase"), {0, var});
    ASSERT_FALSE(gheap_is_block(sa));
    uint32_t reuse = gheap_alloc(sa_desc_bytes(1));  // the same size class comes back first
    ASSERT_EQ(reuse, sa);
    for (uint32_t k = 0; k < 24; k += 4) gm_wr32(reuse + k, 0x11111111u * (k / 4 + 1));
    int removed = -1;
    EXPECT_EQ(kit_call(kit_thunk("__vbaAryUnlock"), {tmp}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(gm_rd32(tmp), 0u);
    kit_call(kit_thunk("__vbaAryUnlock"), {tmp2});
    for (uint32_t k = 0; k < 24; k += 4) EXPECT_EQ(gm_rd32(reuse + k), 0x11111111u * (k / 4 + 1)) << k;
    EXPECT_EQ(kit_log_count("AryUnlock de array já apagado"), 1);

    // A freed block that nobody took again is left alone as well.
    uint32_t var2 = kit_var();
    uint32_t sa2 = redim("__vbaRedim", var2, 0x80, 4, 3, {{1, 0}});
    gm_wr32(tmp, sa2);
    gheap_free(sa2);
    uint32_t before = gm_rd32(sa2 + SA_CLOCKS);
    kit_call(kit_thunk("__vbaAryUnlock"), {tmp});
    EXPECT_EQ(gm_rd32(sa2 + SA_CLOCKS), before);

    // Once the address is a live, locked descriptor again, unlocks count as usual.
    gheap_free(reuse);
    uint32_t sa3 = redim("__vbaRedim", var, 0x80, 136, 3, {{4, 0}});
    ASSERT_EQ(sa3, sa);
    kit_call(kit_thunk("__vbaAryLock"), {tmp, sa3});
    kit_call(kit_thunk("__vbaAryUnlock"), {tmp});
    EXPECT_EQ(gm_rd32(sa3 + SA_CLOCKS), 0u);
}

TEST_F(ArrayTest, LocksCountAndEmptyArrayLockIsFatal) {
    uint32_t sa = kit_sa_new(0x80, 4, {{1, 0}});
    uint32_t tmp = kit_var();
    EXPECT_EQ(kit_call(kit_thunk("__vbaAryLock"), {tmp, sa}), sa);
    EXPECT_EQ(gm_rd32(tmp), sa);
    EXPECT_EQ(gm_rd32(sa + SA_CLOCKS), 1u);
    int removed = -1;
    kit_call(kit_thunk("__vbaAryUnlock"), {tmp}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(gm_rd32(tmp), 0u);
    EXPECT_EQ(gm_rd32(sa + SA_CLOCKS), 0u);
    kit_call(kit_thunk("__vbaAryUnlock"), {tmp});  // temporary holding 0: nothing
    gm_wr32(tmp, sa);
    kit_call(kit_thunk("__vbaAryUnlock"), {tmp});  // count already 0 stays 0
    EXPECT_EQ(gm_rd32(sa + SA_CLOCKS), 0u);

    g_sa_trace_lock = 1;
    for (int i = 0; i < 3; i++) kit_call(kit_thunk("__vbaAryLock"), {tmp, sa});
    EXPECT_EQ(kit_log_count("vb: AryLock"), 1);

    kit_call(kit_thunk("__vbaAryLock"), {tmp, 0});
    EXPECT_EQ(kit_log_count("subscrito fora do intervalo (erro 9): array vazio (de 0xfffffff0)"), 1);
}

TEST_F(ArrayTest, AryCopyClonesStringsAndRefusesFixedDestination) {
    uint32_t src = kit_sa_new(0x180, 4, {{2, 5}});
    uint32_t a = kit_bstr("alpha");
    gm_wr32(kit_sa_data(src), a);
    uint32_t svar = kit_var(src);
    uint32_t old = kit_sa_new(0x80, 4, {{1, 0}});
    uint32_t dvar = kit_var(old);
    uint32_t copy = kit_call(kit_thunk("__vbaAryCopy"), {dvar, svar});
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(gm_rd32(dvar), copy);
    EXPECT_EQ(bound_lb(copy, 0), 5);
    uint32_t ca = gm_rd32(kit_sa_data(copy));
    EXPECT_NE(ca, a);
    EXPECT_EQ(kit_read_bstr(ca), "alpha");
    sa_destroy(svar);
    EXPECT_EQ(kit_read_bstr(gm_rd32(kit_sa_data(copy))), "alpha");

    uint32_t fixed = kit_sa_fixed(4, {{2, 0}});
    uint32_t fvar = kit_var(fixed);
    kit_call(kit_thunk("__vbaAryCopy"), {fvar, dvar});
    EXPECT_EQ(kit_log_count("AryCopy: destino é um array fixo (erro 13"), 1);
    EXPECT_EQ(gm_rd32(fvar), fixed);
}

TEST_F(ArrayTest, CopyBytesOverlapsAndRefusesRangesOutsideMemory) {
    uint32_t b = kit_alloc(16);
    for (int i = 0; i < 8; i++) gm_wr8(b + i, (uint8_t)(i + 1));
    int removed = -1;
    EXPECT_EQ(kit_call(kit_thunk("__vbaCopyBytes"), {6, b + 2, b}, &removed), b + 2);
    EXPECT_EQ(removed, 12);
    const uint8_t want[8] = {1, 2, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; i++) EXPECT_EQ(gm_rd8(b + i), want[i]) << i;
    kit_call(kit_thunk("__vbaCopyBytes"), {0x100, 0xFFFFFFF0u, b});
    EXPECT_EQ(kit_log_count("rtvb: __vbaCopyBytes: intervalo inválido"), 1);
}

}  // namespace
