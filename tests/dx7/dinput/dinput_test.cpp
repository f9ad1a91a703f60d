// The emulated DirectInput through the real guest vtables: creation from the
// DirectX7 root, the keyboard-only CreateDevice, empty enumerations, the
// keyboard poll (key state, typed character, VB timers, key trace) and the
// status codes of the calls that do nothing.
#include <cstdlib>
#include <cstring>
#include <string>
#include "kit/dx7_kit.h"
#include "kit/input_kit.h"
#include "dx7/classes.h"
#include "dx7/dinput.h"
#include "dx7/dx7.h"
#include "platform/input.h"
#include "vbrt/controls.h"
#include "vbrt/vbtimer.h"

namespace {

// Guest address under which the timer test registers timer_proc. The timer record holds this
// number, not a host pointer.
constexpr uint32_t kTimerProc = 0x4B0000;
constexpr uint32_t kForm = 0x10F00000;
// Time returned by test_clock. It moves only when a test assigns it, so whether a timer is due
// never depends on the speed of the machine.
uint32_t g_now;
std::vector<uint32_t> g_fired;
int g_timer_presses;  // key the timer procedure presses (0: none)

uint32_t test_clock() { return g_now; }

// Stands in for the game's timer procedure. It records the form it was called for and, if asked,
// presses a key and updates the input state while the poll that fired it is still running.
void timer_proc(guest_cpu* cpu) {
    g_fired.push_back(hf_arg(cpu, 0));
    if (g_timer_presses) {
        input_inject_key(g_timer_presses, 1);
        input_update();
    }
    hf_ret(cpu, 1, 0);
}

// Empties the queue of typed characters. One left by an earlier test would land in the key cell at
// the next poll.
void drain_typed() {
    input_text_prompt();
    while (input_pop_char()) {}
}

}  // namespace

class DInput : public DxTest {
protected:
    // The DirectInput singleton and one keyboard device, both obtained through the guest vtables
    // so that each test starts on the path the game takes.
    uint32_t di = 0, kbd = 0;
    void SetUp() override {
        DxTest::SetUp();
        // Variables inherited from the shell would change what the tests see, above all the counts
        // of trace lines.
        unsetenv("QUORB_TRACE_KEYS");
        unsetenv("QUORB_AUTOTYPE");
        di_reset_for_tests();
        di_install();
        vbtimer_reset_for_tests();
        controls_reset_for_tests();
        // Injected keys and the key state are platform globals that survive a test. Both are
        // cleared before input_update, which would otherwise carry an old injected key into the
        // new state.
        memset(g_inject, 0, sizeof g_inject);
        memset(g_kbd, 0, sizeof g_kbd);
        input_update();
        drain_typed();
        g_fired.clear();
        g_timer_presses = 0;
        uint32_t res = dx_result();
        ASSERT_EQ(dx_call(dx, 0x28, {res}), DX_S_OK);
        di = gm_rd32(res);
        ASSERT_NE(di, 0u);
        kbd = create("GUID_SysKeyboard");
        ASSERT_NE(kbd, 0u);
    }
    void TearDown() override {
        unsetenv("QUORB_TRACE_KEYS");
        vbtimer_reset_for_tests();
        controls_reset_for_tests();
        di_reset_for_tests();
        DxTest::TearDown();
    }
    // Calls CreateDevice and returns the word it stored, which is 0 for a refused GUID. The status
    // is handed out only if the caller wants it.
    uint32_t create(const char* guid, uint32_t* hr = nullptr) {
        uint32_t res = dx_result();
        uint32_t r = dx_call(di, 0x14, {kit_bstr(guid), res});
        if (hr) *hr = r;
        return gm_rd32(res);
    }
    // One keyboard poll into a fresh 256-byte record preset to 0x55.
    std::vector<uint8_t> poll() {
        uint32_t buf = kit_alloc(DI_KEYS);
        // Presetting the record to 0x55 exposes any byte the poll leaves unwritten, because the
        // tests compare all of them.
        gmem_fill(buf, 0x55, DI_KEYS, "test");
        int removed = -1;
        EXPECT_EQ(dx_call(kbd, 0x28, {buf}, &removed), DX_S_OK);
        EXPECT_EQ(removed, 8);
        std::vector<uint8_t> v(DI_KEYS);
        gmem_read(v.data(), buf, DI_KEYS, "test");
        return v;
    }
    // The 16-bit guest cell through which the game receives typed characters; 0 means it is empty.
    uint16_t typed() { return gm_rd16(INPUT_KEY_CELL); }
};

TEST_F(DInput, RootHandsOutOneSingletonCountingEachRequest) {
    uint32_t res = dx_result();
    int removed = -1;
    EXPECT_EQ(dx_call(dx, 0x28, {res}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(res), di);
    // SetUp made the first request and this is the second: same object, one more reference.
    EXPECT_EQ(gm_rd32(di + 4), 2u);
    EXPECT_EQ(vbo_class(di)->nslots, DX_SLOTS_DI);
    EXPECT_STREQ(vbo_class(kbd)->name, "DirectInputDevice");
    EXPECT_EQ(vbo_class(kbd)->nslots, DX_SLOTS_DIDEV);
}

TEST_F(DInput, CreateDeviceGivesOnlyTheSystemKeyboard) {
    // The name is compared without regard to case but in full: a trailing X is enough to be
    // refused.
    struct { const char* guid; bool ok; } cases[] = {
        {"GUID_SysKeyboard", true},
        {"guid_syskeyboard", true},
        {"gUiD_SYSkeyBOARD", true},
        {"GUID_SysMouse", false},
        {"{6F1D2B70-D5A0-11CF-BFC7-444553540000}", false},
        {"GUID_SysKeyboardX", false},
        {"", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.guid);
        kit_log_begin();
        // Starts at a value that neither outcome uses, so a status that is never stored fails the
        // check.
        uint32_t hr = 1;
        uint32_t dev = create(c.guid, &hr);
        EXPECT_EQ(hr, c.ok ? DX_S_OK : DX_REGDB_E_CLASSNOTREG);
        if (c.ok) {
            EXPECT_NE(dev, kbd);  // a new object each time
            EXPECT_EQ(vbo_class(dev), vbo_class(kbd));
        } else {
            EXPECT_EQ(dev, 0u);
        }
        EXPECT_EQ(kit_log_count((std::string("dinput: CreateDevice(\"") + c.guid + "\")").c_str()), 1);
    }
    int removed = -1;
    // A refused GUID with a null result pointer must still return normally and remove object, name
    // and pointer, 12 bytes.
    dx_call(di, 0x14, {kit_bstr("GUID_Joystick"), 0}, &removed);
    EXPECT_EQ(removed, 12);
}

TEST_F(DInput, DeviceEnumerationIsEmpty) {
    uint32_t res = dx_result();
    int removed = -1;
    EXPECT_EQ(dx_call(di, 0x18, {4, 1, res}, &removed), DX_S_OK);  // game controllers, attached only
    EXPECT_EQ(removed, 16);
    // An empty enumeration is a real object that reports a count of 0, not a null result, so the
    // game can go on to ask for the count.
    uint32_t en = gm_rd32(res);
    ASSERT_NE(en, 0u);
    EXPECT_STREQ(vbo_class(en)->name, "DirectInputEnumDevices");

    uint32_t count = dx_result();
    EXPECT_EQ(dx_call(en, 0x10, {count}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(count), 0u);

    uint32_t item = dx_result();
    // With a count of 0 even the first index, 1, is out of range. The result word is cleared as
    // well as the error returned.
    EXPECT_EQ(dx_call(en, 0x0C, {1, item}, &removed), DX_E_INVALIDARG);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(gm_rd32(item), 0u);
}

TEST_F(DInput, PollCopiesThePlatformKeyState) {
    EXPECT_EQ(poll(), std::vector<uint8_t>(DI_KEYS, 0));
    input_inject_key(0x39, 1);
    input_inject_key(0xCB, 1);
    input_update();
    std::vector<uint8_t> want(DI_KEYS, 0);
    want[0x39] = want[0xCB] = INPUT_KEY_DOWN;
    EXPECT_EQ(poll(), want);
    // Releasing one key must leave the other down: the record is a copy of the current state, not
    // a list of changes since the last poll.
    input_inject_key(0x39, 0);
    input_update();
    want[0x39] = 0;
    EXPECT_EQ(poll(), want);
}

TEST_F(DInput, TypedCharacterWaitsForTheGameToConsumeTheCell) {
    input_text_prompt();
    kit_text("ab");
    poll();
    // One poll moves at most one character, and only into an empty cell. 'b' stays queued until
    // the test writes 0, which is how the game marks the character as taken.
    EXPECT_EQ(typed(), 'a');
    poll();
    EXPECT_EQ(typed(), 'a');  // never overwritten before the game took it
    gm_wr16(INPUT_KEY_CELL, 0);
    poll();
    EXPECT_EQ(typed(), 'b');
    gm_wr16(INPUT_KEY_CELL, 0);
    poll();
    EXPECT_EQ(typed(), 0);
}

TEST_F(DInput, CharacterDeliveredByTheFramePumpIsNotDeliveredAgain) {
    input_text_prompt();
    kit_text("x");
    // The frame pump and the poll feed the same cell from the same queue. Whichever comes first
    // removes the character, so no mix of later calls may deliver it again.
    input_update();  // the frame pump finds the cell empty first
    EXPECT_EQ(typed(), 'x');
    poll();
    EXPECT_EQ(typed(), 'x');
    gm_wr16(INPUT_KEY_CELL, 0);
    poll();
    input_update();
    poll();
    EXPECT_EQ(typed(), 0);
}

TEST_F(DInput, PollFiresDueTimersBeforeCopyingTheKeys) {
    g_now = 1000;
    g_vbtimer_clock = test_clock;
    dispatch_register_guest(kTimerProc, timer_proc);
    // The timer is added straight to the control table, without loading a form. The record is
    // cleared first because the slot may hold old data.
    ctl_rec& r = g_ctl[g_nctl++];
    r = ctl_rec{};
    r.form = kForm;
    r.timer_proc = kTimerProc;
    r.enabled = 1;
    r.next_tick = 1030;

    // The clock is at 1000 and the timer is due at 1030, so nothing fires.
    poll();
    EXPECT_TRUE(g_fired.empty());
    g_now = 1030;
    g_timer_presses = 0x1C;  // the timer procedure's own effects are seen by this poll
    // The timer procedure presses 0x1C during this poll and the key is already in the result, so
    // timers have to run before the key state is copied. The other order would delay the key by
    // one poll.
    std::vector<uint8_t> keys = poll();
    EXPECT_EQ(g_fired, std::vector<uint32_t>{kForm});
    EXPECT_EQ(keys[0x1C], INPUT_KEY_DOWN);
    // Same clock value: firing has moved the due time on, so one tick gives one call however often
    // the game polls.
    poll();
    EXPECT_EQ(g_fired.size(), 1u);
    g_now = 1060;
    poll();
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(DInput, KeyTraceListsKeysDownOnChange) {
    setenv("QUORB_TRACE_KEYS", "", 1);
    poll();  // nothing down, nothing changed
    EXPECT_EQ(kit_log_count("dinput: teclas:"), 0);
    input_inject_key(0xCB, 1);
    input_inject_key(0x39, 1);
    input_update();
    poll();
    // 0xCB was pressed first but is listed last: the trace runs in order of key code.
    EXPECT_EQ(kit_log_count("dinput: teclas: 39 CB"), 1);
    poll();
    EXPECT_EQ(kit_log_count("dinput: teclas:"), 1);
    input_inject_key(0xCB, 0);
    input_inject_key(0x39, 0);
    input_update();
    poll();
    EXPECT_EQ(kit_log_count("dinput: teclas: (nenhuma)"), 1);
}

// While the trace is off, the poll must not update the state it compares against. Otherwise key 01
// would count as already reported and the first traced poll would log nothing.
TEST_F(DInput, KeyTraceWithoutTheVariableRemembersNothing) {
    input_inject_key(0x01, 1);
    input_update();
    poll();
    EXPECT_EQ(kit_log_count("dinput: teclas:"), 0);
    setenv("QUORB_TRACE_KEYS", "1", 1);
    poll();  // the same state is still news to the trace
    EXPECT_EQ(kit_log_count("dinput: teclas: 01"), 1);
}

TEST_F(DInput, KeyTraceStopsAfterSixtyLines) {
    setenv("QUORB_TRACE_KEYS", "1", 1);
    // The key goes down on even rounds and up on odd ones, so each of the 70 polls is a change
    // worth a line. The number must stay above DI_TRACE_MAX for the limit to be reached.
    for (int i = 0; i < 70; i++) {
        input_inject_key(0x10, i % 2 == 0);
        input_update();
        poll();
    }
    EXPECT_EQ(kit_log_count("dinput: teclas:"), (int)DI_TRACE_MAX);
}

TEST_F(DInput, KeyTraceOfEveryKeyDownFitsItsLine) {
    setenv("QUORB_TRACE_KEYS", "1", 1);
    // The longest possible line: 256 keys at three characters each, 768 plus the prefix. Checking
    // both the start and the end shows that the text buffer cuts nothing off.
    for (int k = 0; k < (int)DI_KEYS; k++) input_inject_key(k, 1);
    input_update();
    poll();
    ASSERT_EQ(kit_log_count("dinput: teclas: 00 01 02"), 1);
    EXPECT_EQ(kit_log_count(" FD FE FF"), 1);
    for (int k = 0; k < (int)DI_KEYS; k++) input_inject_key(k, 0);
    input_update();
}

TEST_F(DInput, CapabilitiesDescribeAnAttachedKeyboard) {
    uint32_t caps = kit_alloc(DIDEVCAPS_SIZE);
    // With the 0x55 fill, a word the call forgets reads 0x55555555, so the zeros expected in the
    // loop must really have been written.
    gmem_fill(caps, 0x55, DIDEVCAPS_SIZE, "test");
    int removed = -1;
    EXPECT_EQ(dx_call(kbd, 0x1C, {caps}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 8);
    for (uint32_t off = 0; off < DIDEVCAPS_SIZE; off += 4) {
        uint32_t want = off == 0 ? 44 : off == 4 ? 1 : off == 8 ? 3 : off == 16 ? 256 : 0;
        EXPECT_EQ(gm_rd32(caps + off), want) << "offset " << off;
    }
}

TEST_F(DInput, JoystickStateIsCentredWithNothingPressed) {
    uint32_t js = kit_alloc(DIJOYSTATE_SIZE);
    gmem_fill(js, 0x55, DIJOYSTATE_SIZE, "test");
    int removed = -1;
    EXPECT_EQ(dx_call(kbd, 0x30, {js}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 8);
    for (uint32_t off = 0; off < 32; off += 4) EXPECT_EQ(gm_rd32(js + off), 0u) << "axis/slider " << off;
    // For a hat switch, 0xFFFFFFFF means centred. Zero would mean pushed forward, so clearing the
    // whole record isn't enough.
    for (uint32_t off = 32; off < 48; off += 4) EXPECT_EQ(gm_rd32(js + off), 0xFFFFFFFFu) << "pov " << off;
    for (uint32_t off = 48; off < 80; off++) EXPECT_EQ(gm_rd8(js + off), 0u) << "button " << off;
}

TEST_F(DInput, CallsWithoutEffectReportTheirStatus) {
    // Vtable offset, number of plain arguments, whether a result pointer follows them, and the
    // expected status. The calls with a result report E_NOTIMPL and must still store 0 there.
    struct { uint32_t off; int args; bool result; uint32_t hr; } cases[] = {
        {0x14, 0, false, DX_S_OK},  {0x5C, 0, false, DX_S_OK},     {0x60, 0, false, DX_S_OK},
        {0x4C, 1, false, DX_S_OK},  {0x70, 1, false, DX_S_OK},     {0x48, 2, false, DX_S_OK},
        {0x58, 2, false, DX_S_OK},  {0x64, 2, true, DX_E_NOTIMPL}, {0x78, 1, true, DX_E_NOTIMPL},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.off);
        // kit_call_v takes the raw method address, so the object has to be passed as the first
        // argument by hand. The expected removal counts it: offset 0x64 has object, two arguments
        // and result, 16 bytes.
        std::vector<uint32_t> args{kbd};
        for (int i = 0; i < c.args; i++) args.push_back(0x1000u + (uint32_t)i);
        uint32_t res = dx_result();
        if (c.result) args.push_back(res);
        int removed = -1;
        EXPECT_EQ(kit_call_v(gm_rd32(gm_rd32(kbd) + c.off), args, &removed), c.hr);
        EXPECT_EQ(removed, 4 * (int)args.size());
        if (c.result) {
            EXPECT_EQ(gm_rd32(res), 0u);
        }
    }
}

TEST_F(DInput, SlotsTheGameNeverCallsEndTheRunNamingClassAndOffset) {
    // An unimplemented slot is logged with the class name and the offset, which is what a
    // maintainer needs to find the method to add.
    dx_call(kbd, 0x20, {1});
    EXPECT_EQ(kit_log_count("DirectInputDevice: vtable +0x020 ainda não implementado"), 1);
    dx_call(di, 0x1C, {1});
    EXPECT_EQ(kit_log_count("DirectInput: vtable +0x01C ainda não implementado"), 1);
}
