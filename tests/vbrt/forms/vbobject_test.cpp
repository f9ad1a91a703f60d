// New of forms, of VB.Global and of the DirectX7 root object; Declare binding.
#include "forms_fixture.h"
#include "platform/host.h"

namespace {
// The returned value is a guest address, so kit_call can enter the host function through it just
// as it enters guest code.
uint32_t host_thunk(const char* name, host_fn fn) { return dispatch_register_host(name, fn); }
}  // namespace

// SetUp builds a small program image with two forms and one class that is not a form, then makes
// thunks for the two runtime imports under test. The tests reach New through do_new and Declare
// binding through dllcall, so argument passing and stack clean-up are checked along with the
// results.
class NewTest : public FormsTest {
protected:
    vbi_layout lay;
    uint32_t new2 = 0, dllcall = 0;
    // The order of the vbi_form calls fixes the indexes that own_desc takes: 0 is Form1, 1 is
    // ErrorForm and 2 is ThunkClassA.
    void SetUp() override {
        FormsTest::SetUp();
        vbi_image im;
        vbi_object& f1 = vbi_form(im, "Form1");
        f1.methods = {vbi_method{0x4A6000}};
        vbi_object& ef = vbi_form(im, "ErrorForm");
        ef.methods = {vbi_method{0x575D50, 71}, vbi_method{0x575F40, 51}};
        ef.controls = {vbi_control{"Label1", 4}};
        // The array is placed at offset 0x40 of the instance data, which is where the first test
        // looks for it.
        ef.data = {true, 0x80, {vbi_array{0x40, 4, {{3, 0}}}}};
        vbi_object& cls = vbi_form(im, "ThunkClassA");
        // Clearing the form flag makes index 2 the class that New must refuse.
        cls.form = false;
        lay = vbi_build(im);
        new2 = host_thunk("MSVBVM60.DLL!__vbaNew2", rt_find_import("MSVBVM60.DLL", "__vbaNew2"));
        dllcall = host_thunk("MSVBVM60.DLL!DllFunctionCall", rt_find_import("MSVBVM60.DLL", "DllFunctionCall"));
    }
    // Returns what New leaves in eax, the address of the new object. The same address is also
    // stored at var, and removed receives the number of argument bytes the callee took off the
    // stack.
    uint32_t do_new(uint32_t desc, uint32_t var, int* removed = nullptr) { return kit_call(new2, {desc, var}, removed); }
    // A class descriptor of the game's own classes: [d + 4] = the object table.
    uint32_t own_desc(int i) {
        uint32_t info = lay.objects[(size_t)i].info;
        // Writing the table address on every call is harmless, since the value is the same each
        // time.
        gm_wr32(info + 4, lay.objtab);
        return info;
    }
};

TEST_F(NewTest, EachNewOfAFormIsANewInstanceOfOneClass) {
    uint32_t var = kit_alloc(4);
    int removed = -1;
    uint32_t a = do_new(own_desc(1), var, &removed);
    // Two 4-byte arguments, the descriptor and the variable's address, are removed by the callee.
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(var), a);
    uint32_t b = do_new(own_desc(1), var);
    EXPECT_NE(a, b);
    EXPECT_EQ(vbo_class(a), vbo_class(b));
    ASSERT_NE(vbo_class(a), nullptr);
    EXPECT_STREQ(vbo_class(a)->name, "ErrorForm");
    // Two instances but one class line: the class is built at the first New and reused by the
    // second.
    EXPECT_EQ(kit_log_count("vb: New ErrorForm -> 0x"), 2);
    EXPECT_EQ(kit_log_count("vb: classe ErrorForm:"), 1);
    // Its methods, built-ins, control getter and fixed array.
    EXPECT_EQ(slot(a, 0x6F8), 0x575D50u);
    // Methods take consecutive 4-byte slots in the order SetUp lists them, so the second is at
    // 0x6F8 + 4.
    EXPECT_EQ(slot(a, 0x6FC), 0x575F40u);
    // fns is indexed by slot number while the other checks use byte offsets, hence the division:
    // 0x308 / 4 = 194.
    EXPECT_NE(vbo_class(a)->fns[0x308 / 4], nullptr);
    // Offset 12 of the array descriptor holds the address of its elements. They must be a heap
    // block, and a different one for each instance, or a write through one form would show up in
    // the other.
    EXPECT_TRUE(gheap_is_block(gm_rd32(b + 0x40 + 12)));
    EXPECT_NE(gm_rd32(a + 0x40 + 12), gm_rd32(b + 0x40 + 12));
}

TEST_F(NewTest, FormBuiltinsKeepCaptionPositionAndSize) {
    uint32_t f = do_new(own_desc(1), kit_alloc(4));
    int removed = -1;
    // The 8 bytes removed are the object and one argument. The matching getter is the slot 4 bytes
    // lower, 0x50, and takes an out address instead of a value.
    call_slot(f, 0x54, {kit_bstr("Quorb - título")}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_log_count("vb: Form.Caption = \"Quorb - título\""), 1) << kit_log_text();
    uint32_t out = kit_alloc(4);
    call_slot(f, 0x50, {out}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_read_bstr(gm_rd32(out)), "Quorb - título");
    float v = 1234.0f;
    uint32_t bits;
    // A Single travels as a raw 4-byte word, so its bits are copied; a cast would pass the integer
    // 1234 instead.
    memcpy(&bits, &v, 4);
    // These are the setters. Each getter sits one slot lower, so the value set through 0x74 is
    // read back through 0x70.
    for (uint32_t let : {0x74u, 0x7Cu, 0x84u, 0x8Cu}) {
        call_slot(f, let, {bits}, &removed);
        EXPECT_EQ(removed, 8);
        call_slot(f, let - 4, {out});
        EXPECT_EQ(gm_rdf(out), 1234.0f) << std::hex << let;
    }
    // Show takes two Variants by value; WindowState is a 16-bit 0.
    call_slot(f, 0x2B0, {0, 0, 0, 0, 0, 0, 0, 0}, &removed);
    // Two 16-byte Variants and the object's address: 2 * 16 + 4 = 36.
    EXPECT_EQ(removed, 36);
    // The error window is not the options window that the launcher replaces: it has no window of its own.
    EXPECT_EQ(kit_log_count("vb: ErrorForm.Show (sem janela no port: os textos dos controles estão no registro)"), 1)
        << kit_log_text();
    EXPECT_EQ(kit_log_count("substituída pelo launcher"), 0);
    // The fill pattern shows the width of the write: a 16-bit result leaves 0xAAAA in the upper
    // half, while a 32-bit one would clear it.
    gm_wr32(out, 0xAAAAAAAA);
    call_slot(f, 0x98, {out});
    EXPECT_EQ(gm_rd32(out), 0xAAAA0000u);
    g_host_minimized = 1;   // the platform's window minimised: vbMinimized
    call_slot(f, 0x98, {out});
    // The flag is a global of the host layer, so it goes back to 0 before anything else reads it.
    g_host_minimized = 0;
    EXPECT_EQ(gm_rd32(out), 0xAAAA0001u);
    call_slot(f, 0x2B4, {}, &removed);
    EXPECT_EQ(removed, 4);
}

TEST_F(NewTest, NewOfGlobalAndDirectX) {
    uint32_t var = kit_alloc(4);
    // This descriptor names its class by the leading parts of a CLSID rather than by an entry in
    // the program's object table.
    uint32_t g = do_new(vbi_clsid_desc(0xFCFB3D23u, 0xA0FA, 0x1068), var);
    ASSERT_NE(vbo_class(g), nullptr);
    EXPECT_STREQ(vbo_class(g)->name, "VB.Global");
    // Screen through slot 0x18: the object and one out address.
    uint32_t out = kit_alloc(4);
    int removed = -1;
    call_slot(g, 0x18, {out}, &removed);
    EXPECT_EQ(removed, 8);
    uint32_t scr = gm_rd32(out);
    // The getters write a Single to the out address, so the results are read with gm_rdf.
    struct { uint32_t off; float want; } getters[] = {{0x80, 15}, {0x88, 15}, {0x98, 12000}, {0x50, 9000}};
    for (auto& s : getters) {
        call_slot(scr, s.off, {out}, &removed);
        EXPECT_EQ(removed, 8);
        EXPECT_EQ(gm_rdf(out), s.want) << std::hex << s.off;
    }
    // App through +0x14 (installed by the App module).
    call_slot(g, 0x14, {out}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(out), g_app);
    // Unload of a form through +0x10 only logs.
    gm_wr32(var, g);
    call_slot(g, 0x10, {var}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_log_count("vb: Global.Load(VB.Global 0x"), 1);

    uint32_t dx = do_new(vbi_clsid_desc(0xE1211353u, 0x8E94, 0x11D1), var);
    EXPECT_NE(dx, 0u);
    // Compared by pointer: New must use the one registered DirectX class, not another with the
    // same name.
    EXPECT_EQ(vbo_class(dx), k_dx);
    EXPECT_EQ(gm_rd32(var), dx);
}

TEST_F(NewTest, UnknownAndNonFormClassesStopTheRun) {
    struct { uint32_t desc; const char* line; } cases[] = {
        {0, "__vbaNew2: classe ThunkClassA (não é form) ainda não implementada"},
        {0, "__vbaNew2: classe E1211353-8E94-11D2 não implementada (chamado de 0xfffffff0)"},
        {0, "__vbaNew2: ObjectInfo 0x"},
    };
    cases[0].desc = own_desc(2);
    // Differs from the DirectX7 CLSID in the last digit of its third part, 11D2 against 11D1, so a
    // match on the first part alone would wrongly accept it.
    cases[1].desc = vbi_clsid_desc(0xE1211353u, 0x8E94, 0x11D2);
    cases[2].desc = vbi_alloc(0x70);
    // Points at the real object table but belongs to none of its objects, so the lookup has to
    // fail on the descriptor itself.
    gm_wr32(cases[2].desc + 4, lay.objtab);
    for (auto& c : cases) {
        EXPECT_THROW(do_new(c.desc, kit_alloc(4)), guest_exit);
        EXPECT_EQ(kit_log_count(c.line), 1) << c.line << "\n" << kit_log_text();
    }
}

TEST_F(NewTest, DeclaresBindByNameThroughOneThunkPerDescriptor) {
    uint32_t d1 = vbi_declare("kernel32.dll", "Sleep");
    // The library name differs in case and has no extension, yet must lead to the same host
    // function as d1.
    uint32_t d2 = vbi_declare("KERNEL32", "Sleep");
    int removed = -1;
    uint32_t t1 = kit_call(dllcall, {d1}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kit_call(dllcall, {d1}), t1);  // cached
    uint32_t t2 = kit_call(dllcall, {d2});
    // Thunks belong to descriptors, not to functions: both run Sleep, but each descriptor has its
    // own.
    EXPECT_NE(t1, t2);
    EXPECT_STREQ(dispatch_host_name(t1), "Declare kernel32!Sleep");
    // Thunks are 16 bytes apart from GM_THUNK_BASE, so the distance divided by 16 is the index
    // into g_host.
    EXPECT_EQ(g_host[(t1 - GM_THUNK_BASE) / 16], rt_find_import("kernel32", "Sleep"));
    EXPECT_EQ(g_host[(t2 - GM_THUNK_BASE) / 16], rt_find_import("kernel32", "Sleep"));
    // The declared function's arguments reach it as if called directly: balanced stack.
    uint32_t esp0 = g_cpu.esp;
    kit_call(t1, {0}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(g_cpu.esp, esp0);
}

TEST_F(NewTest, UnknownDeclareIsLoggedAndFailsOnlyWhenCalled) {
    uint32_t d = vbi_declare("user32.dll", "NoSuchFunction");
    // Binding an unknown name still returns a callable address, so a program that declares the
    // function but does not call it keeps running.
    uint32_t t = kit_call(dllcall, {d});
    EXPECT_NE(t, 0u);
    EXPECT_STREQ(dispatch_host_name(t), "Declare user32!NoSuchFunction");
    EXPECT_EQ(kit_log_count("vb: Declare user32!NoSuchFunction ainda não implementado"), 1);
    g_dispatch_missing = on_missing;
    g_running = 1;
    EXPECT_THROW(kit_call(t, {1, 2}), guest_exit);
    // The call leaves by an exception, so the test itself has to clear the flag.
    g_running = 0;
    EXPECT_EQ(kit_log_count("import não implementado: Declare user32!NoSuchFunction"), 1) << kit_log_text();
    // A descriptor whose names lie outside guest memory fails with a message.
    uint32_t bad = vbi_alloc(8);
    // The two words are the addresses of the library name and the function name.
    gm_wr32(bad, 0xE0000000u);
    gm_wr32(bad + 4, 0xE0000000u);
    EXPECT_THROW(kit_call(dllcall, {bad}), guest_exit);
    EXPECT_EQ(kit_log_count("DllFunctionCall: descritor Declare"), 1);
}

TEST_F(NewTest, PlayVideoIsSkipped) {
    dispatch_register_guest(VB_PLAYVIDEO, form1_PlayVideo);
    uint32_t var = kit_alloc(4);
    gm_wr32(var, kit_bstr("C:\\QUORB\\Media\\intro.avi"));
    int removed = -1;
    // The path is passed by reference: var holds the string's address. The first argument is an
    // arbitrary number, so the call must not need a real form there.
    EXPECT_EQ(kit_call(VB_PLAYVIDEO, {0x1234, var, 0}, &removed), 0u);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(kit_log_count("vb: vídeo \"C:\\QUORB\\Media\\intro.avi\" pulado"), 1) << kit_log_text();
}
