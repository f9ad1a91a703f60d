// The whole road from a packed executable: run_game binds ThunRTMain by its
// ordinal, the entry stub calls it with the project header, Form1 is built
// from the unpacked image and its two handlers run, and the End statement in
// Timer1_Timer ends the run normally.
#include "forms_fixture.h"
#include "kit/pe_builder.h"

namespace {
constexpr uint32_t kEntry = 0x4087A4, kStubMain = 0x4087C0, kStubEnd = 0x4087C8;
constexpr uint32_t kSlotMain = 0x401010, kSlotEnd = 0x401014;
std::vector<std::string> g_seen;
uint32_t g_form_load_me;

void call_stub(guest_cpu* cpu, uint32_t stub, std::initializer_list<uint32_t> args) {
    std::vector<uint32_t> a(args);
    for (size_t i = a.size(); i-- > 0;) { cpu->esp -= 4; gm_wr32(cpu->esp, a[i]); }
    cpu->esp -= 4;
    gm_wr32(cpu->esp, kEntry + 0x10);
    dispatch_call(cpu, stub);
}

void entry(guest_cpu* cpu) {  // push 0x409154; call ThunRTMain
    call_stub(cpu, kStubMain, {0x409154});
    g_seen.push_back("returned");
    cpu->esp += 4;
}
void form_load(guest_cpu* cpu) { g_seen.push_back("Form_Load"); g_form_load_me = hf_arg(cpu, 0); vbi_proc_return(cpu, 1, 0); }
void timer1(guest_cpu* cpu) {
    g_seen.push_back("Timer1_Timer");
    call_stub(cpu, kStubEnd, {});  // End
    g_seen.push_back("after End");
    vbi_proc_return(cpu, 1, 0);
}
void jump_stub(uint32_t at, uint32_t slot) {
    gm_wr8(at, 0xFF);
    gm_wr8(at + 1, 0x25);
    gm_wr32(at + 2, slot);
}
}  // namespace

TEST_F(FormsTest, PackedGameRunsFromEntryThroughThunRTMainToEnd) {
#ifndef QUORB_HAVE_UCL
    GTEST_SKIP() << "libucl is not installed";
#endif
    g_seen.clear();
    vbi_image im;
    vbi_object& f = vbi_form(im, "Form1");
    f.methods = {vbi_method{VB_FORM_LOAD, 4715}, vbi_method{VB_TIMER1_TIMER, 4719}};
    f.data = {true, 0x200, {vbi_array{0x40, 4, {{16, 0}}}}};
    vbi_build(im);
    jump_stub(kStubMain, kSlotMain);
    jump_stub(kStubEnd, kSlotEnd);
    pe_spec s;
    s.image.assign(g_mem + GM_SECTIONS, g_mem + 0x540000);
    s.filter = false;
    s.compress_level = 1;
    pe_import_ord(s, "MSVBVM60.DLL", 100, kSlotMain - GM_SECTIONS);
    pe_import(s, "MSVBVM60.DLL", "__vbaEnd", kSlotEnd - GM_SECTIONS);
    s.entry = kEntry;
    std::string path = pe_build_temp(s);
    ASSERT_FALSE(path.empty()) << pe_error();
    // A fresh guest: nothing of the image is left in memory before the loader runs.
    memset(g_mem + GM_IMAGE_BASE, 0, GM_IMAGE_SIZE);
    dispatch_register_guest(kEntry, entry);
    dispatch_register_guest(VB_FORM_LOAD, form_load);
    dispatch_register_guest(VB_TIMER1_TIMER, timer1);
    EXPECT_EQ(run_game(path.c_str()), 0) << kit_log_text();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"Form_Load", "Timer1_Timer"}));
    EXPECT_EQ(g_form_load_me, g_form1);
    EXPECT_TRUE(gheap_is_block(gm_rd32(g_form1 + 0x40 + 12)));
    EXPECT_EQ(kit_log_count("vb: Form1 criado em"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("rtvb: jogo encerrado normalmente"), 1) << kit_log_text();
}
