// Program start from the project structures: Form1's class and instance,
// fixed arrays and Static blocks, Form_Load then Timer1_Timer, the sound cell.
#include "forms_fixture.h"
#include "vbrt/forms.h"

namespace {
constexpr uint32_t kProcA = 0x4A6000, kProcB = 0x4A7000, kUntranslated = 0x4A9990;

std::vector<std::string> g_calls;
uint32_t g_me[4];
uint32_t g_form1_var_at_load;
int16_t g_sound_at_timer;
int16_t g_cfg_sound = -1;

void proc_a(guest_cpu* cpu) { g_me[0] = hf_arg(cpu, 0); g_calls.push_back("A"); vbi_proc_return(cpu, 1, 0); }
void proc_b(guest_cpu* cpu) { g_me[1] = hf_arg(cpu, 0); g_calls.push_back("B"); vbi_proc_return(cpu, 1, 0); }
void form_load(guest_cpu* cpu) {
    g_me[2] = hf_arg(cpu, 0);
    g_form1_var_at_load = gm_rd32(VB_FORM1_INSTANCE);
    g_calls.push_back("Form_Load");
    gm_wr16(VB_SOUND_ENABLED, (uint16_t)g_cfg_sound);  // the game's own option, as read from its config
    vbi_proc_return(cpu, 1, 0);
}
void timer1(guest_cpu* cpu) {
    g_me[3] = hf_arg(cpu, 0);
    g_calls.push_back("Timer1_Timer");
    g_sound_at_timer = gm_rdi16(VB_SOUND_ENABLED);
    vbi_proc_return(cpu, 1, 0);
}

// Form1 as the game's image describes it: ordinary procedures (adjust 0xFFFF,
// one with an imm8 adjust), event procedures (adjust sink - 1), an empty entry,
// a thunk without a jump and one to a procedure nobody translated.
vbi_image form1_image() {
    vbi_image im;
    vbi_object& f = vbi_form(im, "Form1");
    f.methods = {
        vbi_method{kProcA},                       // 0x6F8
        vbi_method{0},                            // 0x6FC: no thunk
        vbi_method{VB_FORM_LOAD, 4715},           // 0x700
        vbi_method{VB_TIMER1_TIMER, 4719},        // 0x704
        vbi_method{kProcB, -16, true},            // 0x708: imm8 form, adds 16
        vbi_method{kProcA, 0xFFFF, false, true},  // 0x70C: no jump within 16 bytes
        vbi_method{kUntranslated},                // 0x710: target not translated
    };
    f.data = {true, 0x300, {vbi_array{0x100, 4, {{10, 0}, {20, 1}}}}};
    f.statics = {true, 0x40, {vbi_array{0x20, 2, {{5, 0}}}}};
    f.static_off = 0x200;
    // A standard module with module data, its own Static block and a fixed array.
    vbi_object m;
    m.name = "Module1";
    m.form = false;
    m.module_size = 0x100;
    m.static_block_size = 0x40;
    m.static_off = 0x80;
    m.data = {true, 0x100, {vbi_array{0x10, 8, {{3, 0}}}}};
    im.objects.push_back(m);
    return im;
}
}  // namespace

class ThunRTMainTest : public FormsTest {
protected:
    vbi_layout lay;
    void SetUp() override {
        FormsTest::SetUp();
        g_calls.clear();
        memset(g_me, 0, sizeof g_me);
        g_form1_var_at_load = 0;
        g_cfg_sound = -1;
        dispatch_register_guest(kProcA, proc_a);
        dispatch_register_guest(kProcB, proc_b);
        dispatch_register_guest(VB_FORM_LOAD, form_load);
        dispatch_register_guest(VB_TIMER1_TIMER, timer1);
        g_port_sound = 1;
    }
    void TearDown() override { g_port_sound = 1; FormsTest::TearDown(); }
    // Runs ThunRTMain as the entry stub does, through its import row; the exit code of the run.
    int run() {
        uint32_t thunk = dispatch_register_host("MSVBVM60.DLL!#100", rt_find_import("MSVBVM60.DLL", "#100"));
        g_running = 1;
        int code = 0;
        try { kit_call(thunk, {lay.header}); }
        catch (const guest_exit& e) { code = e.code; }
        g_running = 0;
        return code;
    }
};

TEST_F(ThunRTMainTest, BuildsForm1RunsBothHandlersInOrderAndEndsNormally) {
    lay = vbi_build(form1_image());
    ASSERT_EQ(run(), 1) << kit_log_text();
    ASSERT_NE(g_form1, 0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Form_Load", "Timer1_Timer"}));
    EXPECT_EQ(g_me[2], g_form1);  // both handlers get the plain instance
    EXPECT_EQ(g_me[3], g_form1);
    EXPECT_EQ(kit_log_count("vb: ThunkRTMain hdr=0x00409154, 1 forms, Sub Main=0x00000000"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("vb: classe Form1: 7 métodos a partir de +0x6F8 (2 sem tradução)"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("vb: laço principal retornou"), 1);
    EXPECT_EQ(kit_log_count("rtvb: saída com código 0"), 1);
    // The instance is published where the image's instance record says, and
    // in the game's Form1 variable (holding a reference) before Form_Load runs.
    EXPECT_EQ(gm_rd32(lay.objects[0].instrec + 8), g_form1);
    EXPECT_EQ(g_form1_var_at_load, g_form1);
    EXPECT_EQ(gm_rd32(VB_FORM1_INSTANCE), g_form1);
    EXPECT_GE(gm_rd32(g_form1 + 4), 2u);
    // The video procedure of the game is replaced.
    EXPECT_TRUE(dispatch_has_guest(VB_PLAYVIDEO));
}

TEST_F(ThunRTMainTest, VtableSlotsReachTheProceduresWithTheObjectUnchanged) {
    lay = vbi_build(form1_image());
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(slot(g_form1, 0x6F8), kProcA);
    EXPECT_EQ(slot(g_form1, 0x700), VB_FORM_LOAD);
    EXPECT_EQ(slot(g_form1, 0x704), VB_TIMER1_TIMER);
    EXPECT_EQ(slot(g_form1, 0x708), kProcB);
    EXPECT_EQ(slot(g_form1, 0x710), kUntranslated);  // set even though nothing is translated there
    // Entries without a usable thunk keep the class dispatcher.
    EXPECT_GE(slot(g_form1, 0x6FC), (uint32_t)GM_THUNK_BASE);
    EXPECT_GE(slot(g_form1, 0x70C), (uint32_t)GM_THUNK_BASE);
    g_calls.clear();
    int removed = -1;
    call_slot(g_form1, 0x6F8, {}, &removed);
    call_slot(g_form1, 0x708, {});
    call_slot(g_form1, 0x700, {});  // an event procedure through its slot: still the plain object
    EXPECT_EQ(g_me[0], g_form1);
    EXPECT_EQ(g_me[1], g_form1);
    EXPECT_EQ(g_me[2], g_form1);
    EXPECT_EQ(removed, 4);
    // Built-ins and IUnknown answer on the same class.
    uint32_t hwnd = kit_alloc(4);
    call_slot(g_form1, 0x58, {hwnd}, &removed);
    EXPECT_EQ(gm_rd32(hwnd), 0x10001u);
    EXPECT_EQ(removed, 8);
}

TEST_F(ThunRTMainTest, AllocatesFixedArraysAndStaticBlocks) {
    lay = vbi_build(form1_image());
    ASSERT_EQ(run(), 1);
    // Form1 Me+0x100: a 10 x 20 array of Longs, its descriptor copied into the instance.
    uint32_t sa = g_form1 + 0x100, data = gm_rd32(sa + 12);
    EXPECT_EQ(gm_rd16(sa), 2u);
    EXPECT_EQ(gm_rd32(sa + 4), 4u);
    EXPECT_EQ(gm_rd32(sa + 24), 20u);   // second dimension's count
    EXPECT_EQ(gm_rdi32(sa + 28), 1);    // and lower bound
    ASSERT_TRUE(gheap_is_block(data));
    EXPECT_GE(gheap_size(data), 800u);
    // The word before the descriptor points at it (how the game reaches the array).
    EXPECT_EQ(gm_rd32(sa - 4), sa);
    EXPECT_EQ(kit_log_count("vb: Form1: 1 arrays fixos alocados"), 2) << kit_log_text();  // instance and Static block
    // Form1 has a Static descriptor but no block of its own: one is made at Me+0x200.
    uint32_t sblock = gm_rd32(g_form1 + 0x200);
    ASSERT_TRUE(gheap_is_block(sblock));
    EXPECT_TRUE(gheap_is_block(gm_rd32(sblock + 0x20 + 12)));
    EXPECT_EQ(kit_log_count("vb: Form1: bloco Static de 64 bytes em"), 1) << kit_log_text();
    // Module1: its array in the module data, its Static block linked at +0x80.
    uint32_t mod = lay.objects[1].module_data;
    EXPECT_TRUE(gheap_is_block(gm_rd32(mod + 0x10 + 12)));
    EXPECT_EQ(gm_rd32(mod + 0x80), lay.objects[1].static_block);
    EXPECT_EQ(kit_log_count("vb: Module1: bloco Static"), 1);
}

TEST_F(ThunRTMainTest, LauncherSoundChoiceOverridesTheGameOption) {
    struct { int port; int16_t cfg; int16_t want; } cases[] = {{0, -1, 0}, {1, 0, -1}, {1, -1, -1}, {0, 0, 0}};
    for (auto& c : cases) {
        SetUp();
        g_port_sound = c.port;
        g_cfg_sound = c.cfg;
        lay = vbi_build(form1_image());
        ASSERT_EQ(run(), 1);
        EXPECT_EQ(g_sound_at_timer, c.want) << "port " << c.port << " cfg " << c.cfg;
        char line[128];
        snprintf(line, sizeof line, "vb: Form_Load retornou; som no config.cfg = %d, launcher = %d", c.cfg, c.port);
        EXPECT_EQ(kit_log_count(line), 1) << kit_log_text();
    }
}

TEST_F(ThunRTMainTest, BadProjectsStopWithTheirMessage) {
    struct { const char* what; int code; const char* line; } cases[] = {
        {"magic", 2, "ThunkRTMain: cabeçalho VB5! inválido em 0x00409154"},
        {"submain", 2, "projeto com Sub Main: não esperado no Quorb"},
        {"noform", 2, "vb: objeto Form1 não encontrado"},
        {"damaged", 2, "vb: objeto Form1 não encontrado"},
    };
    for (auto& c : cases) {
        SetUp();
        vbi_image im = form1_image();
        std::string what = c.what;
        if (what == "magic") im.bad_magic = true;
        if (what == "submain") im.submain = 0x4A5D50;
        if (what == "noform") im.objects[0].name = "Form2";
        lay = vbi_build(im);
        // A damaged image: the object table points outside guest memory.
        if (what == "damaged") gm_wr32(lay.objtab + 0x30, 0xE0000000u);
        EXPECT_EQ(run(), c.code) << what;
        EXPECT_EQ(kit_log_count(c.line), 1) << what << "\n" << kit_log_text();
        EXPECT_TRUE(g_calls.empty()) << what;
    }
}

TEST_F(ThunRTMainTest, DataDescriptorEdgeCases) {
    struct {
        const char* what;
        vbi_data data;
        int arrays;
        const char* line;
    } cases[] = {
        {"short descriptor", {true, 0x100, {vbi_array{0x10, 4, {{4, 0}}}}, 31}, 0, nullptr},
        {"features 0x8", {true, 0x100, {vbi_array{0x10, 4, {{4, 0}}, 0x1A}}}, 0, nullptr},
        {"pair found backwards", {true, 0x100, {vbi_array{0x10, 4, {{4, 0}}, 0x12, 0x0005, true}}}, 1, nullptr},
        {"kind not 5", {true, 0x100, {vbi_array{0x10, 4, {{4, 0}}, 0x12, 0x0004}}}, 0, "sem offset reconhecido"},
        {"offset 0", {true, 0x100, {vbi_array{0, 4, {{4, 0}}}}}, 0, "sem offset reconhecido"},
        {"too large", {true, 0x100, {vbi_array{0x10, 0xFFFF, {{1000000, 0}, {1000000, 0}, {1000000, 0}}}}}, 0, nullptr},
    };
    for (auto& c : cases) {
        SetUp();
        vbi_image im;
        vbi_object& f = vbi_form(im, "Form1");
        f.data = c.data;
        lay = vbi_build(im);
        uint32_t block = kit_alloc(0x200);
        EXPECT_EQ(init_arrays_from("Form1", lay.objects[0].data_desc, block), c.arrays) << c.what;
        if (c.line) { EXPECT_EQ(kit_log_count(c.line), 1) << c.what << "\n" << kit_log_text(); }
        if (c.arrays) { EXPECT_EQ(gm_rd32(block + 0x10 - 4), block + 0x10) << c.what; }
    }
}
