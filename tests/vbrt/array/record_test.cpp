// Record descriptors: RecAssign and RecDestruct over `rec_type_info`.
#include "kit/array_desc.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"
#include "vbrt/vbc.h"

namespace {

// Runs record descriptors through assignment, destruction and entry sizing, on records laid out by
// hand in guest memory. Descriptors come from the `kit_rec` builder or raw bytes. Records are
// filled with strings, arrays and objects whose addresses the tests keep, so that they can later
// ask the heap whether each block is still live. Some tests call through the import thunks, which
// also shows how many argument bytes are popped; others call the host functions directly. Array
// state is reset after the base `SetUp` for each test.
struct RecordTest : KitTest {
    void SetUp() override {
        KitTest::SetUp();
        sa_reset_for_tests();
    }
};

// Record of 40 bytes: String at 0, Variant at 8, dynamic String array at 24,
// nested record {Long; String} at 28, object at 36.
struct fixture {
    uint32_t inner, desc, cls_obj;
};

// The inner descriptor must be built first, because the outer one embeds its address. The object
// starts with one reference, held by the fixture until `fill` stores it.
fixture make_desc() {
    fixture f;
    f.inner = kit_rec(8).plain(0).str(4).build();
    f.desc = kit_rec(40).str(0).variant(8).dyn_array(24, RK_STRING).record(28, f.inner).object(36).build();
    vbc* c = vbc_create("TestObj", 8);
    vbc_iunknown(c);
    f.cls_obj = vbo_new(c, 8);
    return f;
}

// Addresses are stored raw, so the record takes ownership of them. `obj` gets no AddRef here: its
// single reference passes to the record, which is why the count goes 1, 2, 1 across assign and
// destruct.
void fill(uint32_t rec, uint32_t obj) {
    gm_wr32(rec + 0, kit_bstr("name"));
    var_set_bstr(rec + 8, kit_bstr("in a variant"));
    uint32_t a = kit_sa_new(0x180, 4, {{2, 0}});
    gm_wr32(kit_sa_data(a) + 4, kit_bstr("elem"));
    gm_wr32(rec + 24, a);
    gm_wr32(rec + 28, 77);
    gm_wr32(rec + 32, kit_bstr("nested"));
    gm_wr32(rec + 36, obj);
}

TEST_F(RecordTest, AssignMakesIndependentCopies) {
    fixture f = make_desc();
    uint32_t src = kit_alloc(40), dst = kit_alloc(40);
    fill(src, f.cls_obj);
    uint32_t old_dst_name = kit_bstr("an old name long enough for its own block size");
    gm_wr32(dst, old_dst_name);

    int removed = -1;
    // Three 4-byte arguments popped by the callee make 12.
    EXPECT_EQ(kit_call(kit_thunk("__vbaRecAssign"), {f.desc, dst, src}, &removed), dst);
    EXPECT_EQ(removed, 12);
    // A String points just past its 4-byte length prefix, so its heap block starts at the address
    // minus 4.
    EXPECT_FALSE(gheap_is_block(old_dst_name - 4)) << "destination destructed first";
    EXPECT_EQ(gm_rd32(f.cls_obj + 4), 2u) << "AddRef on the copied object";
    EXPECT_NE(gm_rd32(dst), gm_rd32(src));
    EXPECT_NE(gm_rd32(dst + 24), gm_rd32(src + 24));

    // The source goes before the destination's contents are read, so a pointer shared by both
    // records would show up below as a freed block.
    kit_call(kit_thunk("__vbaRecDestruct"), {f.desc, src}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(src), 0u);
    EXPECT_EQ(gm_rd32(src + 24), 0u);
    EXPECT_EQ(gm_rd32(src + 32), 0u);
    EXPECT_EQ(gm_rd32(src + 36), 0u);
    EXPECT_EQ(gm_rd16(src + 8), VT_EMPTY);
    EXPECT_EQ(gm_rd32(f.cls_obj + 4), 1u) << "Release on the source's object";

    EXPECT_EQ(kit_read_bstr(gm_rd32(dst)), "name");
    EXPECT_EQ(gm_rd16(dst + 8), VT_BSTR);
    // The variant sits at 8 and its payload 8 bytes further in, hence 16.
    EXPECT_EQ(kit_read_bstr(gm_rd32(dst + 16)), "in a variant");
    uint32_t da = gm_rd32(dst + 24);
    ASSERT_TRUE(gheap_is_block(da));
    EXPECT_EQ(kit_read_bstr(gm_rd32(kit_sa_data(da) + 4)), "elem");
    EXPECT_EQ(gm_rd32(dst + 28), 77u);
    EXPECT_EQ(kit_read_bstr(gm_rd32(dst + 32)), "nested");
}

TEST_F(RecordTest, UnknownEntryKindStopsTheWalkThere) {
    // String at 0, then an entry of kind 7, then a String at 4 that is never reached.
    uint32_t desc = kit_rec(8).str(0).raw({4, 0, 7, 0}).str(4).build();
    uint32_t rec = kit_alloc(8);
    uint32_t a = kit_bstr("a"), b = kit_bstr("b");
    gm_wr32(rec, a);
    gm_wr32(rec + 4, b);
    kit_call(kit_thunk("__vbaRecDestruct"), {desc, rec});
    EXPECT_EQ(gm_rd32(rec), 0u);
    EXPECT_FALSE(gheap_is_block(a - 4));
    // With no known size for the entry, the walk cannot locate the next one, so `b` stays
    // allocated and its slot keeps the address.
    EXPECT_EQ(gm_rd32(rec + 4), b);
    EXPECT_TRUE(gheap_is_block(b - 4));
    EXPECT_EQ(kit_log_count("campo de tipo 0x0007 desconhecido"), 1);
}

TEST_F(RecordTest, EntrySizesFollowKindAndFlags) {
    struct { std::vector<uint8_t> e; uint32_t size; } cases[] = {
        {{0, 0, 0x01, 0x00}, 4},
        {{0, 0, 0x01, 0x04}, 6},
        {{0, 0, 0x02, 0x20}, 8},
        {{0, 0, 0x04, 0x00}, 10},
        {{0, 0, 0x05, 0x01, 0, 0, 0, 0, 0x01, 0}, 10},
        {{0, 0, 0x05, 0x01, 0, 0, 0, 0, 0x0A, 0}, 14},
        {{0, 0, 0x05, 0x01, 0, 0, 0, 0, 0x29, 0}, 32},
        {{0, 0, 0x05, 0x00, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0x11, 0}, 48},
        {{0, 0, 0x05, 0x00, 0, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x92, 0}, 60},
        {{0, 0, 0x06, 0x04}, 6},
        {{0, 0, 0x08, 0x00}, 6},
        {{0, 0, 0x09, 0x00}, 28},
        {{0, 0, 0x0C, 0x00}, 0},
    };
    uint32_t at = kit_alloc(64);
    for (auto& c : cases) {
        std::vector<uint8_t> e = c.e;
        // The same guest block serves each case; zero padding to 64 bytes wipes what a longer
        // previous entry left.
        e.resize(64, 0);
        gmem_write(at, e.data(), e.size(), "test");
        EXPECT_EQ(rec_entry_size(at), c.size) << "flags " << std::hex << gm_rd16(at + 2);
    }
}

// Inline arrays of records inside a record, and dynamic arrays of records
// whose element descriptor rides in the entry.
TEST_F(RecordTest, InlineAndDynamicRecordArraysAreWalked) {
    uint32_t elem = kit_rec(8).str(0).plain(4).build();
    // Three inline records of 8 bytes fill offsets 0 to 23, so the dynamic array's pointer lands
    // at 24 and the record ends at 28.
    uint32_t desc = kit_rec(28).inline_array(0, RK_RECORD, 8, 3, elem).dyn_array(24, RK_RECORD, elem).build();
    uint32_t src = kit_alloc(28), dst = kit_alloc(28);
    // Original addresses are kept here because destruction clears the slots that held them.
    uint32_t s[3];
    for (int i = 0; i < 3; i++) { s[i] = kit_bstr("i"); gm_wr32(src + 8 * i, s[i]); }
    // Features are 0, so nothing in the array itself marks its contents; `d0` is found only
    // through the element descriptor in the entry.
    uint32_t a = kit_sa_new(0, 8, {{2, 0}});
    uint32_t d0 = kit_bstr("d0");
    gm_wr32(kit_sa_data(a), d0);
    gm_wr32(src + 24, a);

    rec_assign(desc, dst, src);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(gm_rd32(dst + 8 * i), s[i]);
        EXPECT_EQ(kit_read_bstr(gm_rd32(dst + 8 * i)), "i");
    }
    uint32_t da = gm_rd32(dst + 24);
    ASSERT_NE(da, a);
    EXPECT_NE(gm_rd32(kit_sa_data(da)), d0);
    EXPECT_EQ(kit_read_bstr(gm_rd32(kit_sa_data(da))), "d0");

    rec_destruct(desc, src);
    for (int i = 0; i < 3; i++) EXPECT_FALSE(gheap_is_block(s[i] - 4));
    EXPECT_FALSE(gheap_is_block(d0 - 4));
    // An array descriptor has no length prefix, so its address is the block itself, without the
    // minus 4 used for Strings.
    EXPECT_FALSE(gheap_is_block(a));
    EXPECT_EQ(gm_rd32(src + 24), 0u);
}

TEST_F(RecordTest, SelfNamingDescriptorStopsInsteadOfRecursingForever) {
    uint32_t desc = kit_alloc(12 + 28);
    gm_wr16(desc + REC_SIZE, 28);
    gm_wr16(desc + REC_COUNT, 1);
    gm_wr16(desc + REC_ENTRIES + 2, RK_RECORD);
    // The only entry names its own descriptor, so each level leads to another identical one and
    // only a depth limit can end the walk.
    gm_wr32(desc + REC_ENTRIES + RE_NESTED, desc);
    uint32_t rec = kit_alloc(28);
    rec_destruct(desc, rec);
    // One entry per level means the limit is hit once, giving a single log line.
    EXPECT_EQ(kit_log_count("aninhamento profundo demais"), 1);
}

}  // namespace
