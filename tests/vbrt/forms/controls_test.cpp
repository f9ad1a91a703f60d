// Form controls and VB timers: getters, per-control classes, Enabled and the
// 30 ms timer poll with an injected clock.
#include "forms_fixture.h"
#include "vbrt/err.h"

namespace {
constexpr uint32_t kTimer2Proc = 0x4B0000;
uint32_t g_now;
uint32_t test_clock() { return g_now; }
std::vector<uint32_t> g_fired;
int g_nested_polls;

void timer2(guest_cpu* cpu) {
    g_fired.push_back(hf_arg(cpu, 0));
    // A Timer procedure that polls the keyboard itself must not fire timers again.
    if (g_nested_polls-- > 0) vb_timers_poll_at(cpu, g_now + 1000);
    vbi_proc_return(cpu, 1, 0);
}
void main_cycle(guest_cpu* cpu) { g_fired.push_back(0xDEAD); vbi_proc_return(cpu, 1, 0); }
}  // namespace

class ControlsTest : public FormsTest {
protected:
    uint32_t form = 0;
    void SetUp() override {
        FormsTest::SetUp();
        g_now = 1000;
        g_vbtimer_clock = test_clock;
        g_fired.clear();
        g_nested_polls = 0;
        dispatch_register_guest(kTimer2Proc, timer2);
        dispatch_register_guest(VB_TIMER1_TIMER, main_cycle);
        vbi_image im;
        vbi_object& f = vbi_form(im, "Form1");
        f.methods = {vbi_method{0x4A6000}};
        f.controls = {
            vbi_control{"Timer1", 1, VB_TIMER1_TIMER, 4719},
            vbi_control{"Drv", 2},  // Form1's drive list, whatever its name
            vbi_control{"Timer2", 3, kTimer2Proc, 4735},
            vbi_control{"Picture1", 4},
            vbi_control{"picbox", 5},
            vbi_control{"Far", 64},
            vbi_control{"Timer9", 6, kTimer2Proc, 4735, true},
            vbi_control{"File1", 7},
            vbi_control{"Label1", 8},
            vbi_control{"Text1", 9},
            vbi_control{"Drive2", 10},
        };
        vbi_build(im);
        uint32_t size = 0;
        vbc* c = vbc_create_vb("Form1", VB_FORM_BASE, &size);
        ASSERT_NE(c, nullptr);
        vb_form_controls(c);
        vb_form_builtins(c);
        form = vbo_new(c, size + 256);
    }
    uint32_t control(int index, int* removed = nullptr) { return call_slot(form, 0x2F8 + 4 * index, {}, removed); }
    void enable(uint32_t ctl, bool on) {
        int removed = -1;
        call_slot(ctl, 0x5C, {on ? 0xFFFFu : 0u}, &removed);
        EXPECT_EQ(removed, 8);
    }
};

TEST_F(ControlsTest, GetterReturnsOneObjectPerControlWithAReferenceEachTime) {
    int removed = -1;
    uint32_t a = control(3, &removed);
    EXPECT_EQ(removed, 4);
    uint32_t n = gm_rd32(a + 4);
    uint32_t b = control(3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(gm_rd32(a + 4), n + 1);
    EXPECT_NE(control(4), a);
    ctl_rec* r = ctl_find_obj(a);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "Form1.Timer2");
    EXPECT_EQ(r->timer_proc, kTimer2Proc);  // the thunk's adjust is not applied
    // Index 64 is beyond the getters.
    EXPECT_GE(slot(form, 0x2F8 + 4 * 64), (uint32_t)GM_THUNK_BASE);
    EXPECT_EQ(vbo_class(form)->fns[(0x2F8 + 4 * 64) / 4], nullptr);
}

TEST_F(ControlsTest, PropertySlotsFollowTheControlName) {
    struct { int index; uint32_t off; bool present; } cases[] = {
        {2, 0xAC, true},  {2, 0x1C0, false}, {4, 0x1C0, true}, {4, 0x84, true},  {4, 0x284, true},
        {5, 0x1C0, false}, {5, 0x84, false}, {3, 0xAC, false}, {3, 0x5C, true},  {5, 0x5C, true},
        {2, 0xA8, true},  {2, 0xB0, true},  {2, 0xB8, true},  {2, 0xBC, true},  {2, 0x54, false},
        {10, 0xBC, true}, {7, 0xAC, true},  {7, 0xB0, false}, {7, 0x54, false}, {8, 0x54, true},
        {9, 0xA4, true},  {5, 0x54, true},  {4, 0x54, false}, {3, 0x54, false}, {3, 0xA4, false},
    };
    for (auto& c : cases) {
        ctl_rec* r = ctl_find_obj(control(c.index));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->cls->fns[c.off / 4] != nullptr, c.present) << r->name << " +0x" << std::hex << c.off;
    }
    uint32_t out = kit_alloc(4);
    call_slot(control(4), 0x1C0, {out});
    EXPECT_EQ(gm_rd32(out), 0x10002u);
}

// The error report writes its texts into labels and a text box first thing.
TEST_F(ControlsTest, CaptionAndTextLetsLogTheText) {
    int removed = -1;
    EXPECT_EQ(call_slot(control(8), 0x54, {kit_bstr("DDERR_GENERIC")}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(call_slot(control(9), 0xA4, {kit_bstr("Falha: \xC3\xA9")}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    call_slot(control(5), 0x54, {0});  // the empty String
    EXPECT_EQ(kit_log_count("vb: Form1.Label1.Caption = \"DDERR_GENERIC\""), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("vb: Form1.Text1.Text = \"Falha: \xC3\xA9\""), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("vb: Form1.picbox.Caption = \"\""), 1);
}

// The media search selects the current drive, then walks the entries after
// it: with the one virtual drive there is none, and the search ends cleanly.
TEST_F(ControlsTest, DriveListHoldsTheOneVirtualDrive) {
    vb_err_clear();
    uint32_t d = control(2), out = kit_alloc(4);
    int removed = -1;
    call_slot(d, 0xAC, {kit_bstr("c:")}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(vb_err_number(), 0);
    call_slot(d, 0xB8, {out}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd16(out), 0);
    call_slot(d, 0xB0, {out}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd16(out), 1);
    call_slot(d, 0xBC, {0}, &removed);
    EXPECT_EQ(removed, 8);
    call_slot(d, 0xA8, {out}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_read_bstr(gm_rd32(out)), "c:");
    call_slot(d, 0xAC, {kit_bstr("C:\\QUORB")});  // the letter decides, in either case
    EXPECT_EQ(vb_err_number(), 0);

    // A drive or an entry that is not in the list: soft errors, selection kept.
    call_slot(d, 0xAC, {kit_bstr("d:")});
    EXPECT_EQ(vb_err_number(), 68);
    vb_err_clear();
    call_slot(d, 0xBC, {1});
    EXPECT_EQ(vb_err_number(), 380);
    vb_err_clear();
    call_slot(d, 0xBC, {0xFFFF});  // -1 as an Integer
    EXPECT_EQ(vb_err_number(), 380);
    call_slot(d, 0xB8, {out});
    EXPECT_EQ(gm_rd16(out), 0);
    EXPECT_EQ(kit_log_count("unidade inexistente (erro 68)"), 1);
    EXPECT_EQ(kit_log_count("fora da lista (erro 380)"), 2);
}

TEST_F(ControlsTest, EnabledTimerFiresOnceAfter30msWithTheForm) {
    uint32_t t2 = control(3);
    enable(t2, true);
    EXPECT_EQ(kit_log_count("vb: Form1.Timer2.Enabled = True"), 1) << kit_log_text();
    vb_timers_poll_at(&g_cpu, 1029);
    EXPECT_TRUE(g_fired.empty());
    vb_timers_poll_at(&g_cpu, 1030);
    EXPECT_EQ(g_fired, std::vector<uint32_t>{form});
    vb_timers_poll_at(&g_cpu, 1059);
    EXPECT_EQ(g_fired.size(), 1u);
    vb_timers_poll_at(&g_cpu, 1060);
    EXPECT_EQ(g_fired.size(), 2u);
    enable(t2, false);
    vb_timers_poll_at(&g_cpu, 5000);
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(ControlsTest, ScheduleIsSetOnlyWhenATimerTurnsOn) {
    uint32_t t2 = control(3);
    enable(t2, true);          // due at 1030
    g_now = 1020;
    enable(t2, true);          // already on: still due at 1030
    vb_timers_poll_at(&g_cpu, 1030);
    EXPECT_EQ(g_fired.size(), 1u);
    enable(t2, false);
    g_now = 2000;
    enable(t2, true);          // due at 2030
    vb_timers_poll_at(&g_cpu, 2029);
    EXPECT_EQ(g_fired.size(), 1u);
    vb_timers_poll_at(&g_cpu, 2030);
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(ControlsTest, MainCycleIsNeverFiredAndNestedPollsFireNothing) {
    enable(control(1), true);  // Timer1: the game's main cycle
    enable(control(3), true);
    g_nested_polls = 1;
    vb_timers_poll_at(&g_cpu, 1030);
    EXPECT_EQ(g_fired, std::vector<uint32_t>{form});  // once, and never 0xDEAD
    vb_timers_poll_at(&g_cpu, 9000);
    EXPECT_EQ(g_fired.size(), 2u);
    // A timer whose event thunk has no jump has no procedure and never fires.
    uint32_t t9 = control(6);
    EXPECT_EQ(ctl_find_obj(t9)->timer_proc, 0u);
    enable(t9, true);
    vb_timers_poll_at(&g_cpu, 20000);
    EXPECT_EQ(g_fired.size(), 3u);  // Timer2 only
    for (uint32_t f : g_fired) EXPECT_NE(f, 0xDEADu);
}

TEST_F(ControlsTest, FullClassTableStopsWithAMessageNotACrash) {
    // Every control has its own class; once the class table is full the next
    // new control ends the run with a message.
    vbc* c = vbo_class(form);
    int made = 0;
    while (g_nclasses < VBC_MAX_CLASSES) { call_slot(vbo_new(c, 64), 0x2F8 + 4, {}); made++; }
    EXPECT_THROW(call_slot(vbo_new(c, 64), 0x2F8 + 4, {}), guest_exit);
    EXPECT_EQ(kit_log_count("controles: tabela de classes cheia"), 1) << kit_log_text();
    EXPECT_EQ(g_nctl, made);
}
