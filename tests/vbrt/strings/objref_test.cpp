// Object references: Set, Set with AddRef, the free entries and the cast,
// against a host class that counts its AddRef and Release calls.
#include "kit/kit.h"
#include "kit/vbstr_calls.h"
#include "vbrt/vbc.h"

// Counts every AddRef and Release that reaches the host class, while the iu_ functions still do
// the real counting in the object. The tests compare both: the totals show which calls were made,
// the object's own count shows the outcome. SetUp must zero the totals because they outlive a
// test.
static int g_addrefs, g_releases;
static void cnt_addref(guest_cpu* cpu) { g_addrefs++; iu_addref(cpu); }
static void cnt_release(guest_cpu* cpu) { g_releases++; iu_release(cpu); }
static void qi_fail(guest_cpu* cpu) { RET(3, 0x80004002u); }
static void qi_null_ok(guest_cpu* cpu) { RET(3, 0); }  // claims success, leaves the cell 0

class ObjRef : public VbImportTest {
protected:
    vbc* cls = nullptr;
    void SetUp() override {
        VbImportTest::SetUp();
        g_addrefs = g_releases = 0;
        cls = vbc_create("Counted", 8);
        // The standard entries go in first, and then the slots at byte offsets 4 and 8 are
        // replaced by the counting versions.
        vbc_iunknown(cls);
        vbc_set(cls, 4, cnt_addref);
        vbc_set(cls, 8, cnt_release);
    }
    // A new object starts with one reference, which the test hands to the variable it puts it in.
    uint32_t obj() { return vbo_new(cls, 16); }
    // The count is the dword at offset 4. The tests also read it after the last Release, when it
    // is 0.
    static uint32_t refs(uint32_t o) { return gm_rd32(o + 4); }
};

TEST_F(ObjRef, FreeObj) {
    uint32_t t = vbstr_thunk("__vbaFreeObj");
    uint32_t o = obj(), var = vbstr_cell(o);
    int removed = -1;
    // The variable's address travels in ecx, so there is nothing on the stack to remove.
    g_cpu.ecx = var;
    EXPECT_EQ(kit_call(t, {}, &removed), 0u);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(gm_rd32(var), 0u);
    EXPECT_EQ(g_releases, 1);
    EXPECT_EQ(refs(o), 0u);
    g_cpu.ecx = var;  // Nothing: no call at all
    kit_call(t, {});
    EXPECT_EQ(g_releases, 1);
}

TEST_F(ObjRef, FreeObjListStopsAt32) {
    uint32_t t = vbstr_thunk("__vbaFreeObjList");
    // The number of variables comes first, then their addresses.
    std::vector<uint32_t> args{40}, vars;
    for (int i = 0; i < 40; i++) { vars.push_back(vbstr_cell(obj())); args.push_back(vars.back()); }
    int removed = -1;
    kit_call_v(t, args, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(g_releases, 32);
    // The first 32 variables are released and set to 0; the last 8 keep their objects, so no
    // reference is dropped without a Release.
    for (int i = 0; i < 40; i++) EXPECT_EQ(gm_rd32(vars[i]) == 0, i < 32) << i;
}

TEST_F(ObjRef, SetAndSetAddref) {
    uint32_t set = vbstr_thunk("__vbaObjSet"), seta = vbstr_thunk("__vbaObjSetAddref");
    uint32_t a = obj(), b = obj();
    uint32_t var = vbstr_cell(a);
    int removed = -1;
    // Set stores b without AddRef and releases a, which the variable held. Both objects began with
    // one reference, so a ends at 0 and b stays at 1.
    EXPECT_EQ(kit_call(set, {var, b}, &removed), b);  // the caller's reference passes over
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(var), b);
    EXPECT_EQ(g_addrefs, 0);
    EXPECT_EQ(refs(a), 0u);
    EXPECT_EQ(refs(b), 1u);

    // Setting a variable to the object it holds keeps the count.
    EXPECT_EQ(kit_call(seta, {var, b}, &removed), b);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(refs(b), 1u);
    EXPECT_EQ(g_addrefs, 1);
    // One Release was for a in the Set above, the other for b here, paired with its AddRef. With
    // only one reference on b, a Release made before the AddRef would take it through 0.
    EXPECT_EQ(g_releases, 2);

    uint32_t c = obj();
    // c has its first reference from obj() and gains a second here, while b loses its last one.
    // That is the third Release, and setting to 0 below makes the fourth.
    kit_call(seta, {var, c});
    EXPECT_EQ(gm_rd32(var), c);
    EXPECT_EQ(refs(c), 2u);
    EXPECT_EQ(refs(b), 0u);
    kit_call(seta, {var, 0});  // Set to Nothing
    EXPECT_EQ(gm_rd32(var), 0u);
    EXPECT_EQ(refs(c), 1u);
    kit_call(set, {var, 0});  // nothing held, nothing released
    EXPECT_EQ(g_releases, 4);
}

TEST_F(ObjRef, CastObj) {
    uint32_t t = vbstr_thunk("__vbaCastObj");
    uint32_t o = obj();
    uint32_t iid = GM_IMAGE_BASE + 0x2000;
    int removed = -1;
    EXPECT_EQ(kit_call(t, {o, iid}, &removed), o);  // host classes answer with the object itself
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_call(t, {0, iid}, &removed), 0u);
    EXPECT_EQ(removed, 8);

    // Both classes replace slot 0, QueryInterface. One reports failure; the other reports success
    // without an object, which the cast must treat as a failure too.
    vbc* bad = vbc_create("NoInterface", 8);
    vbc_iunknown(bad);
    vbc_set(bad, 0, qi_fail);
    vbc* empty = vbc_create("EmptyAnswer", 8);
    vbc_iunknown(empty);
    vbc_set(empty, 0, qi_null_ok);
    g_running = 1;
    EXPECT_THROW(kit_call(t, {vbo_new(bad, 16), iid}), guest_exit);
    EXPECT_THROW(kit_call(t, {vbo_new(empty, 16), iid}), guest_exit);
    g_running = 0;
    // The line carries the code QueryInterface returned, so the false success appears as
    // 0x00000000 and can be told from the real refusal.
    EXPECT_EQ(kit_log_count("rtvb: __vbaCastObj: QueryInterface falhou (0x80004002)"), 1);
    EXPECT_EQ(kit_log_count("rtvb: __vbaCastObj: QueryInterface falhou (0x00000000)"), 1);
}
