// The DirectInput module: set-up against the emulated DirectInput (keyboard
// only, no joysticks), keys pressed on the platform side reaching KeyState
// through the game's poll, and the joystick paths of the poll against a fake
// joystick device.
#include <SDL.h>
#include <cstdio>
#include "input_fixture.h"
#include "dx7/dinput.h"
#include "dx7/dx7.h"
#include "platform/input.h"
#include "vbrt/bstr.h"
#include "vbrt/vbtimer.h"

using namespace gitest;

namespace {

// Runs the game's set-up and poll procedures on the emulated DirectInput. A key passes from
// g_inject through input_update to the emulated device, and from there through poll into KeyState,
// so a test has to call both steps in that order before it reads a key.
class InputPoll : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        input_imports();
        module_arrays();
        dx7_reset_for_tests();
        di_reset_for_tests();
        di_install();
        vbtimer_reset_for_tests();
        // The platform arrays are process-wide, unlike the guest memory. They are zeroed before
        // input_update so that a key held by an earlier test is not carried into this one.
        memset(g_inject, 0, sizeof g_inject);
        memset(g_kbd, 0, sizeof g_kbd);
        input_update();
        gi_lit_bstr(lit::KeyboardGuid, "GUID_SysKeyboard");
        gm_wr32(gd::MainWindowHandle, 0x10001);
        gm_wr32(gd::DirectXObject, dx7_create());
    }
    // The injected keys are cleared and published first, while the emulated devices still exist,
    // so that later tests in the process start with no key held.
    void TearDown() override {
        memset(g_inject, 0, sizeof g_inject);
        input_update();
        di_reset_for_tests();
        dx7_reset_for_tests();
    }
    // The poll takes no arguments and gives its result in KeyState, so the check here is that it
    // removes nothing from the stack.
    void poll() {
        int removed = -1;
        kit_call(0x5780C0, {}, &removed);
        EXPECT_EQ(removed, 0);
    }
};

TEST_F(InputPoll, SetUpFindsTheKeyboardAndNoJoystick) {
    gm_wr16(elem(gd::JoystickPresent, 1), 0x1234);  // written only when the search gets that far
    // The flag starts out set, so the zero expected below proves that the search cleared it for
    // joystick 0.
    gm_wr16(elem(gd::JoystickFlag, 0), 0xFFFF);
    int removed = -1;
    kit_call(0x577F60, {}, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_NE(gm_rd32(gd::DirectInputObject), 0u);
    EXPECT_EQ(gm_rd32(gd::DirectInputObject), g_di);
    EXPECT_NE(gm_rd32(gd::KeyboardDevice), 0u);
    EXPECT_EQ(kit_log_count("dinput: CreateDevice(\"GUID_SysKeyboard\")"), 1);
    // The joystick search works on the DirectInput object that the call to 0x577F60 stored, so it
    // has to come second.
    kit_call(0x579150, {}, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 0)), 0u);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 0)), 0u);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 1)), 0x1234u);
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 0)), 0u);
    EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();
    // The release unacquires the keyboard and touches no absent joystick.
    gm_wr16(elem(gd::JoystickPresent, 1), 0);
    // An odd starting value shows that the release ran its joystick loop through even with both
    // joysticks absent: the counter has to end at 2.
    gm_wr16(gd::PollJoyIndex, 0x1234);
    kit_call(0x578640, {}, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(gm_rd16(gd::PollJoyIndex), 2u);  // the loop's counter after the last joystick
    EXPECT_EQ(kit_log_count("HRESULT"), 0);
    EXPECT_EQ(kit_log_count("Nothing"), 0) << kit_log_text();
}

// The keyboard's set-up calls with their arguments, against fake DirectX objects.
TEST_F(InputPoll, KeyboardSetUpFormatCooperationAndAcquire) {
    gi_lit_bstr(lit::KeyboardGuid, "GUID_SysKeyboard");
    // Each entry gives the vtable offset, the name for the call record, the number of arguments,
    // the result and an optional body. In a body and in the record the declared arguments start at
    // index 1.
    uint32_t kbd = gi_object("Kbd", {{0x4C, "SetCommonDataFormat", 1, 0, nullptr},
                                     {0x48, "SetCooperativeLevel", 2, 0, nullptr},
                                     {0x14, "Acquire", 0, 0, nullptr}});
    // The new device is returned through the last argument, a pointer, while the function's own
    // result is the status, with 0 for success.
    uint32_t fake_di = gi_object("DI", {{0x14, "CreateDevice", 2, 0, [kbd](guest_cpu*, const std::vector<uint32_t>& a) {
                                            EXPECT_EQ(kit_read_bstr(a[1]), "GUID_SysKeyboard");
                                            gm_wr32(a[2], kbd);
                                            return 0u;
                                        }}});
    uint32_t dx = gi_object("DX", {{0x28, "DirectInputCreate", 1, 0, [fake_di](guest_cpu*, const std::vector<uint32_t>& a) {
                                        gm_wr32(a[1], fake_di);
                                        return 0u;
                                    }}});
    // This replaces the emulated object stored by SetUp, so the whole chain from here on, DX to DI
    // to Kbd, consists of recorded fakes.
    gm_wr32(gd::DirectXObject, dx);
    gm_wr32(gd::MainWindowHandle, 0x20A0B);
    gi_calls_clear();
    kit_call(0x577F60, {});
    EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"DX.DirectInputCreate", "DI.CreateDevice",
                                                         "Kbd.SetCommonDataFormat", "Kbd.SetCooperativeLevel",
                                                         "Kbd.Acquire"}));
    auto& c = gi_calls();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[2].args[1], 1u);          // the keyboard format
    EXPECT_EQ(c[3].args[1], 0x20A0Bu);
    // The value 10 is the sum of 2 for non-exclusive and 8 for background.
    EXPECT_EQ(c[3].args[2], 10u);         // non-exclusive, background
    EXPECT_EQ(gm_rd32(gd::DirectInputObject), fake_di);
    EXPECT_EQ(gm_rd32(gd::KeyboardDevice), kbd);
}

TEST_F(InputPoll, PlatformKeysReachKeyStateThroughThePoll) {
    kit_call(0x577F60, {});
    kit_call(0x579150, {});
    // All codes start as down, so every zero found after the poll must have been written by it,
    // and code 0, which keeps its -1, is seen to be skipped.
    for (int32_t c = 0; c < KEY_CODES; c++) set_key_state(c, -1);
    input_inject_key(0x39, 1);   // Space
    input_inject_key(0xCB, 1);   // left arrow
    // The number 219 is also button 4 of joystick 0, 216 + 3. If the keyboard copy went past 211,
    // this key would show up as that button, which the loop over 212..282 would catch.
    input_inject_key(219, 1);    // left Windows key: above the keyboard codes the game copies
    input_update();
    poll();
    EXPECT_EQ(key_state(57), -1);
    EXPECT_EQ(key_state(203), -1);
    EXPECT_EQ(key_state(0), -1);  // code 0 is never written
    for (int32_t c = 1; c <= 211; c++)
        if (c != 57 && c != 203) { EXPECT_EQ(key_state(c), 0) << c; }
    for (int32_t c = 212; c <= 282; c++) EXPECT_EQ(key_state(c), 0) << c;
    EXPECT_EQ(gm_rd16(gd::PollKeyIndex), 2u);
    // The variable has a different role in each procedure: here it ends as the counter of buttons
    // 0..31, while in the release it counts the joysticks and ends at 2.
    EXPECT_EQ(gm_rd16(gd::PollJoyIndex), 32u);  // the button loop's counter, absent joystick or not
    // Released keys read up at the next poll, not before.
    input_inject_key(0x39, 0);
    // Publishing the release changes the emulated device but not KeyState, which is a snapshot
    // from the last poll. The left arrow was not released, so it stays down throughout.
    input_update();
    EXPECT_EQ(key_state(57), -1);
    poll();
    EXPECT_EQ(key_state(57), 0);
    EXPECT_EQ(key_state(203), -1);
}

// A keyboard that answers a chosen state: any non-zero byte is down.
TEST_F(InputPoll, AnyNonZeroKeyboardByteCountsAsDown) {
    uint8_t state[256] = {};
    state[30] = 0x01;
    state[31] = 0x80;
    // Codes 211 and 212 straddle the end of the copied range: the first must arrive, the second
    // must not, although both bytes are non-zero.
    state[211] = 0x02;
    state[212] = 0x80;
    uint32_t kbd = gi_object("Kbd", {{0x28, "GetDeviceStateKeyboard", 1, 0,
                                        [&](guest_cpu*, const std::vector<uint32_t>& a) {
                                            gmem_write(a[1], state, sizeof state, "test");
                                            return 0u;
                                        }}});
    // The poll needs no more than this device pointer for its keyboard part, so the set-up
    // procedure is not called here.
    gm_wr32(gd::KeyboardDevice, kbd);
    poll();
    // With no joystick present, the keyboard read is the sole recorded call of a poll.
    ASSERT_EQ(gi_calls().size(), 1u);
    EXPECT_EQ(gi_calls()[0].args[1], (uint32_t)gd::KeyboardBuffer);
    EXPECT_EQ(key_state(30), -1);
    EXPECT_EQ(key_state(31), -1);
    EXPECT_EQ(key_state(211), -1);
    EXPECT_EQ(key_state(212), 0);
    EXPECT_EQ(key_state(32), 0);
}

// A failed keyboard read leaves the buffer as it was: the old keys are copied again.
TEST_F(InputPoll, FailedKeyboardReadCopiesTheOldState) {
    // The buffer is indexed by key code, so this stands for key 44 left down by an earlier
    // successful read.
    gm_wr8(gd::KeyboardBuffer + 44, 0x80);
    // The fake returns a failure status and writes nothing. The poll is expected to log it once
    // and carry on with the copy.
    uint32_t kbd = gi_object("Kbd", {{0x28, "GetDeviceStateKeyboard", 1, 0x8007001Eu, nullptr}});
    gm_wr32(gd::KeyboardDevice, kbd);
    poll();
    EXPECT_EQ(key_state(44), -1);
    EXPECT_EQ(kit_log_count("HRESULT 0x8007001e"), 1) << kit_log_text();
}

// Joystick 0 present with a fake device: the hat, the axes and the buttons.
class InputPollJoystick : public InputPoll {
protected:
    // These are the resting values: -1 is a centred hat, and 5000 is the middle of the 0..10000
    // range that the search sets on each axis. The fake device reads the fields at each call, so a
    // test changes them between polls.
    int32_t hat = -1, x = 5000, y = 5000;
    uint8_t buttons[32] = {};
    void SetUp() override {
        InputPoll::SetUp();
        // The poll also reads the keyboard, so this creates its device on the emulated
        // DirectInput. The joystick search is not run; the device and its present flag are stored
        // by hand below.
        kit_call(0x577F60, {});
        uint32_t joy = gi_object("Joy", {
            {0x14, "Acquire", 0, 0, nullptr},
            {0x30, "GetDeviceStateJoystick", 1, 0,
             [this](guest_cpu*, const std::vector<uint32_t>& a) {
                 // The record is 80 bytes: x at 0, y at 4, four hats at 32 and 32 buttons from 48
                 // to the end. The remaining fields stay zero.
                 uint8_t s[80] = {};
                 memcpy(s + 0, &x, 4);
                 memcpy(s + 4, &y, 4);
                 // All four hats are set to centred, then the first takes the value under test, so
                 // the other three cannot add a direction.
                 memset(s + 32, 0xFF, 16);
                 memcpy(s + 32, &hat, 4);
                 memcpy(s + 48, buttons, 32);
                 gmem_write(a[1], s, sizeof s, "test");
                 return 0u;
             }},
            {0x60, "Poll", 0, 0, nullptr},
        });
        gm_wr32(elem(gd::JoystickDevices, 0), joy);
        gm_wr16(elem(gd::JoystickPresent, 0), 0xFFFF);
    }
    // KeyState of joystick 0's left, up, right, down as "LURD" letters.
    std::string dirs() {
        // The letters are added in a fixed order, so a diagonal has one spelling: north-east is
        // "UR" and south-west is "LD".
        std::string s;
        if (key_state(212)) s += 'L';
        if (key_state(213)) s += 'U';
        if (key_state(214)) s += 'R';
        if (key_state(215)) s += 'D';
        return s;
    }
};

TEST_F(InputPollJoystick, HatAndAxesSetDirections) {
    // Each direction covers its own centre and 5999 to either side: right is 3001..14999 around
    // 9000, down is 12001..23999 around 18000. Neighbours overlap, and the overlap gives the
    // diagonals: 4500 lies in both up and right. The axes have no such margin in the poll, where
    // 4999 already counts as left and 5001 as right.
    struct { int32_t hat, x, y; const char* want; } rows[] = {
        {-1, 5000, 5000, ""},        // centred: nothing
        {0, 5000, 5000, "U"},
        {4500, 5000, 5000, "UR"},    // north-east
        {9000, 5000, 5000, "R"},
        {13500, 5000, 5000, "RD"},
        {18000, 5000, 5000, "D"},
        {22500, 5000, 5000, "LD"},
        {27000, 5000, 5000, "L"},
        {31500, 5000, 5000, "LU"},   // north-west
        {34000, 5000, 5000, "U"},    // LEFT ends at 32767 (16-bit hat)
        // Each edge of the four ranges, on it and one past it.
        {3000, 5000, 5000, "U"},     {3001, 5000, 5000, "UR"},
        {5999, 5000, 5000, "UR"},    {6000, 5000, 5000, "R"},
        {12000, 5000, 5000, "R"},    {12001, 5000, 5000, "RD"},
        {14999, 5000, 5000, "RD"},   {15000, 5000, 5000, "D"},
        {21000, 5000, 5000, "D"},    {21001, 5000, 5000, "LD"},
        {23999, 5000, 5000, "LD"},   {24000, 5000, 5000, "L"},
        {30000, 5000, 5000, "L"},    {30001, 5000, 5000, "LU"},
        {32767, 5000, 5000, "LU"},   {32768, 5000, 5000, "U"},   // the last hat value before the wrap
        {-2, 5000, 5000, ""},
        {-1, 4999, 5000, "L"},
        {-1, 5001, 5000, "R"},
        {-1, 5000, 4999, "U"},
        {-1, 5000, 5001, "D"},
        {-1, 0, 10000, "LD"},
    };
    for (auto& r : rows) {
        hat = r.hat;
        x = r.x;
        y = r.y;
        poll();
        EXPECT_EQ(dirs(), r.want) << r.hat << " " << r.x << " " << r.y;
    }
    // The emulated keyboard leaves no entries in the call record, so the first three are the first
    // poll's joystick calls. The device is acquired and polled before its state is read.
    std::vector<std::string> names = gi_call_names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Joy.Acquire", "Joy.Poll", "Joy.GetDeviceStateJoystick"}));
    // Each row makes one poll, and each poll must read the joystick exactly once.
    EXPECT_EQ(gi_call_count("Joy.GetDeviceStateJoystick"), (int)(sizeof rows / sizeof rows[0]));
    EXPECT_EQ(gi_calls()[2].args[1], (uint32_t)gd::JoystickState);
}

TEST_F(InputPollJoystick, ButtonsAndTheSharedCode247) {
    // A button's code is 216 plus its index, so these three land on 216, 221 and 247. The value 1
    // in the second shows that any non-zero byte counts, not just 0x80.
    buttons[0] = 0x80;
    buttons[5] = 1;
    buttons[31] = 0x80;  // code 247, also joystick 1's left
    poll();
    EXPECT_EQ(key_state(216), -1);
    EXPECT_EQ(key_state(221), -1);
    EXPECT_EQ(key_state(217), 0);
    EXPECT_EQ(key_state(247), 0);  // joystick 1 (absent) is cleared after joystick 0 is written
    buttons[0] = 0;
    poll();
    EXPECT_EQ(key_state(216), 0);
    // With joystick 1 present, code 247 is its left, whatever joystick 0's button 32 does.
    gm_wr32(elem(gd::JoystickDevices, 1), gm_rd32(elem(gd::JoystickDevices, 0)));
    gm_wr16(elem(gd::JoystickPresent, 1), 0xFFFF);
    poll();
    EXPECT_EQ(key_state(247), 0);
    EXPECT_EQ(key_state(282), -1);  // joystick 1's own button 32
    EXPECT_EQ(key_state(256), -1);  // and its button 6
    EXPECT_EQ(key_state(251), 0);
    EXPECT_EQ(gm_rd16(gd::PollJoyIndex), 32u);
    // With button 32 released, a set 247 can come from nothing but joystick 1's left, which x = 0
    // turns on for both joysticks.
    buttons[31] = 0;
    x = 0;
    poll();
    EXPECT_EQ(key_state(247), -1);
    EXPECT_EQ(key_state(212), -1);
    EXPECT_EQ(key_state(282), 0);
    x = 5000;
    gm_wr16(elem(gd::JoystickPresent, 1), 0);
    // A joystick that is not present is never read, and its codes stay up.
    gm_wr16(elem(gd::JoystickPresent, 0), 0);
    // The record is emptied so that the count of zero below refers to this poll alone.
    gi_calls_clear();
    poll();
    EXPECT_EQ(gi_call_count("Joy.GetDeviceStateJoystick"), 0);
    // Button index 5 is still held in the fake and was down at the last poll, so a zero here means
    // that the code was actively cleared, not just left alone.
    EXPECT_EQ(key_state(221), 0);
}

}  // namespace

namespace {

// A DirectInput that reports joysticks: "JOY-A" attached, "JOY-B" attached
// and with force feedback.
// An enumeration of device instances: GetItem is 1-based.
uint32_t make_enum(const char* name, std::vector<uint32_t> items) {
    // The list is captured by value, so the object keeps its own copy after this function returns,
    // and a test can build several enumerations side by side.
    return gi_object(name, {
        {0x0C, "GetItem", 2, 0, [items](guest_cpu*, const std::vector<uint32_t>& a) {
             uint32_t i = a[1];
             // An index of 0 or past the end gives a failure status and leaves the output
             // untouched. Since the tests expect no logged HRESULT, a search that overran the
             // count would be noticed.
             if (i < 1 || i > items.size()) return 0x80070057u;
             gm_wr32(a[2], items[i - 1]);
             return 0u;
         }},
        {0x10, "GetCount", 1, 0, [items](guest_cpu*, const std::vector<uint32_t>& a) {
             gm_wr32(a[1], (uint32_t)items.size());
             return 0u;
         }},
    });
}

// Runs the joystick search against a fake DirectInput. The search asks for an enumeration, reads
// Guid and Name from its items, creates the device by that guid and configures it. The fakes read
// enum_ff, enum_all, dev_a and dev_b when called, so a test can change these fields after SetUp,
// even between two searches.
class InputSearch : public ::testing::Test {
protected:
    uint32_t di = 0, dev_a = 0, dev_b = 0, item_a = 0, item_b = 0, enum_ff = 0, enum_all = 0;
    std::vector<std::string> created;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        input_imports();
        module_arrays();
        gm_wr32(gd::MainWindowHandle, 0x10001);
        // All three property names get the same text, so the tests tell them apart by the
        // literal's address and not by its contents.
        for (uint32_t a : {lit::DeadZonePropName, lit::SaturationPropName, lit::RangePropName})
            gi_lit_bstr(a, "prop");
        auto item = [](const char* name, const char* guid) {
            std::string n = name, g = guid;
            return gi_object(name, {
                {0x0C, "Guid", 1, 0, [g](guest_cpu*, const std::vector<uint32_t>& a) {
                     // Each call makes a new string and hands it to the caller, so the item keeps
                     // no reference to it.
                     gm_wr32(a[1], bstr_from_utf8(g.c_str()));
                     return 0u;
                 }},
                {0x14, "Name", 1, 0, [n](guest_cpu*, const std::vector<uint32_t>& a) {
                     gm_wr32(a[1], bstr_from_utf8(("name of " + n).c_str()));
                     return 0u;
                 }},
            });
        };
        item_a = item("ItemA", "JOY-A");
        item_b = item("ItemB", "JOY-B");
        // JOY-B is in both enumerations and JOY-A in the full one alone. The search therefore has
        // to recognise JOY-B when it looks for a second joystick.
        enum_ff = make_enum("EnumFF", {item_b});
        enum_all = make_enum("EnumAll", {item_a, item_b});
        auto device = [](const char* name) {
            return gi_object(name, {
                {0x14, "Acquire", 0, 0, nullptr},
                {0x1C, "GetCapabilities", 1, 0, nullptr},
                {0x48, "SetCooperativeLevel", 2, 0, nullptr},
                {0x4C, "SetCommonDataFormat", 1, 0, nullptr},
                {0x5C, "Unacquire", 0, 0, nullptr},
                {0x58, "SetProperty", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                     // The record as it is at the call.
                     char t[64];
                     // The numbers are the record's size, the axis offset at 8, the field at 12
                     // and the values at 16 and 20. In a 20-byte record the last one lies past the
                     // end, so the tests match just the first four numbers of such a line.
                     snprintf(t, sizeof t, "prop %u %u %u %d %d", gm_rd32(a[2]), gm_rd32(a[2] + 8),
                              gm_rd32(a[2] + 12), gm_rdi32(a[2] + 16), gm_rdi32(a[2] + 20));
                     SDL_Log("%s", t);
                     return 0u;
                 }},
            });
        };
        dev_a = device("DevA");
        dev_b = device("DevB");
        di = gi_object("DI", {
            {0x14, "CreateDevice", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                 std::string g = kit_read_bstr(a[1]);
                 created.push_back(g);
                 // An unknown guid gives a null device with a success status, which is also what a
                 // test gets by setting dev_b to 0.
                 gm_wr32(a[2], g == "JOY-A" ? dev_a : g == "JOY-B" ? dev_b : 0);
                 return 0u;
             }},
            {0x18, "GetDIEnumDevices", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                 EXPECT_EQ(a[1], 4u);
                 // The flags 0x101 select the force-feedback list and any other value the full
                 // one. The result goes out through the third argument.
                 gm_wr32(a[3], a[2] == 0x101 ? enum_ff : enum_all);
                 return 0u;
             }},
        });
        gm_wr32(gd::DirectInputObject, di);
        // The double replaces the real effect set-up and logs the joystick it was asked for. The
        // index arrives by reference, so it is read through a[0]; a procedure's arguments start at
        // 0, unlike those of the fake objects.
        gi_proc_double(0x579CA0, "effect set-up", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
            SDL_Log("effect set-up for %d", gm_rdi32(a[0]));
            return 0u;
        });
    }
};

TEST_F(InputSearch, ForceFeedbackJoystickFirstThenAnotherAttachedOne) {
    int removed = -1;
    kit_call(0x579150, {}, &removed);
    EXPECT_EQ(removed, 0);
    // Two creations in all: JOY-B from the force-feedback list for slot 0, then JOY-A from the
    // full list for slot 1, with JOY-B passed over there.
    EXPECT_EQ(created, (std::vector<std::string>{"JOY-B", "JOY-A"}));
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 0)), dev_b);
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 1)), dev_a);
    EXPECT_EQ(gi_read_str(elem(gd::JoystickGuids, 0)), "JOY-B");
    EXPECT_EQ(gi_read_str(elem(gd::JoystickGuids, 1)), "JOY-A");
    EXPECT_EQ(gi_read_str(elem(gd::JoystickNames, 0)), "name of ItemB");
    EXPECT_EQ(gi_read_str(elem(gd::JoystickNames, 1)), "name of ItemA");
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 0)), 0xFFFFu);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 1)), 0u);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 0)), 0xFFFFu);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 1)), 0xFFFFu);
    EXPECT_EQ(kit_log_count("effect set-up for 0"), 1);   // only the force-feedback joystick
    EXPECT_EQ(kit_log_count("effect set-up for 1"), 0);
    // The set-up of joystick 1's device: format, cooperation, capabilities,
    // dead zone and saturation for x then y, the range, acquire.
    std::vector<std::string> dev_calls;
    // The names and the full records are collected side by side, so the position of a name in the
    // expected list is also its index in a_calls.
    std::vector<gi_call> a_calls;
    for (const gi_call& c : gi_calls())
        if (c.name.rfind("DevA.", 0) == 0) { dev_calls.push_back(c.name); a_calls.push_back(c); }
    EXPECT_EQ(dev_calls, (std::vector<std::string>{"DevA.SetCommonDataFormat", "DevA.SetCooperativeLevel",
                                                   "DevA.GetCapabilities", "DevA.SetProperty", "DevA.SetProperty",
                                                   "DevA.SetProperty", "DevA.SetProperty", "DevA.SetProperty",
                                                   "DevA.Acquire"}));
    ASSERT_EQ(a_calls.size(), 9u);
    EXPECT_EQ(a_calls[0].args[1], 3u);
    EXPECT_EQ(a_calls[1].args[1], 0x10001u);
    // The joystick's cooperation flags are 9, where the keyboard's are 10.
    EXPECT_EQ(a_calls[1].args[2], 9u);
    EXPECT_EQ(a_calls[2].args[1], (uint32_t)gd::JoystickCaps);
    // Calls 3 and 4 set the dead zone, 5 and 6 the saturation, for offsets 0 and 4, which are the
    // places of x and y in the joystick state. Call 7 sets one range for the whole device.
    EXPECT_EQ(a_calls[3].args[1], (uint32_t)lit::DeadZonePropName);
    EXPECT_EQ(a_calls[5].args[1], (uint32_t)lit::SaturationPropName);
    EXPECT_EQ(a_calls[7].args[1], (uint32_t)lit::RangePropName);
    EXPECT_EQ(kit_log_count("prop 20 0 1 1000"), 2);   // DevB, then DevA
    EXPECT_EQ(kit_log_count("prop 20 4 1 1000"), 2);
    EXPECT_EQ(kit_log_count("prop 20 0 1 9500"), 2);
    EXPECT_EQ(kit_log_count("prop 20 4 1 9500"), 2);
    // The range record is 24 bytes because it holds two values, 0 and 10000.
    EXPECT_EQ(kit_log_count("prop 24 0 0 0 10000"), 2);
    EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();
}

TEST_F(InputSearch, DeviceThatCannotBeCreatedIsLeftOut) {
    dev_b = 0;  // CreateDevice answers Nothing for the force-feedback joystick
    kit_call(0x579150, {});
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 0)), 0u);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 0)), 0u);
    EXPECT_EQ(kit_log_count("effect set-up"), 0);
    // No logged "Nothing" means that the search checked the null device before calling any method
    // on it.
    EXPECT_EQ(kit_log_count("Nothing"), 0) << kit_log_text();
}

// Two force-feedback joysticks: joystick 1 is item 2 of that enumeration and
// also gets its effect; one attached joystick only: joystick 1 stays absent.
TEST_F(InputSearch, SecondForceFeedbackJoystickOrNoSecondJoystick) {
    // The new list keeps JOY-B first, so the creation order matches the first test and the
    // difference shows in joystick 1's flag and its effect set-up.
    enum_ff = make_enum("EnumFF2", {item_b, item_a});
    kit_call(0x579150, {});
    EXPECT_EQ(created, (std::vector<std::string>{"JOY-B", "JOY-A"}));
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 0)), dev_b);
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 1)), dev_a);
    EXPECT_EQ(gi_read_str(elem(gd::JoystickNames, 1)), "name of ItemA");
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 0)), 0xFFFFu);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 1)), 0xFFFFu);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 1)), 0xFFFFu);
    EXPECT_EQ(kit_log_count("effect set-up for 0"), 1);
    EXPECT_EQ(kit_log_count("effect set-up for 1"), 1);

    enum_ff = make_enum("EnumNone", {});
    enum_all = make_enum("EnumOne", {item_a});
    created.clear();
    // Before the second search the flags get the opposite of what it must leave, so each expected
    // value has to be written by the search itself.
    gm_wr16(elem(gd::JoystickPresent, 0), 0);
    gm_wr16(elem(gd::JoystickPresent, 1), 0xFFFF);
    gm_wr16(elem(gd::JoystickFlag, 0), 0xFFFF);
    gm_wr16(elem(gd::JoystickFlag, 1), 0xFFFF);
    kit_call(0x579150, {});
    EXPECT_EQ(created, (std::vector<std::string>{"JOY-A"}));
    EXPECT_EQ(gm_rd32(elem(gd::JoystickDevices, 0)), dev_a);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 0)), 0xFFFFu);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickPresent, 1)), 0u);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 0)), 0u);
    EXPECT_EQ(gm_rd16(elem(gd::JoystickFlag, 1)), 0u);
    // The log is not cleared between the two searches, so a count still at 1 means that the second
    // one asked for no effect.
    EXPECT_EQ(kit_log_count("effect set-up for 0"), 1);  // only the first search's
}

// The release: the keyboard, then per present joystick its effect (when it
// was found among the force-feedback devices) before the device.
TEST_F(InputSearch, ReleaseUnloadsEffectsBeforeUnacquiring) {
    kit_call(0x579150, {});
    // This fixture does not run the keyboard set-up, so the release gets a fake device to
    // unacquire.
    gm_wr32(gd::KeyboardDevice, gi_object("Kbd", {{0x5C, "Unacquire", 0, 0, nullptr}}));
    // The release calls Unload on the object held in this array. The doubled effect set-up creates
    // none, so the test supplies it for joystick 0.
    gm_wr32(elem(gd::ForceEffectParams, 0), gi_object("Effect", {{0x28, "Unload", 0, 0, nullptr}}));
    gi_calls_clear();
    int removed = -1;
    kit_call(0x578640, {}, &removed);
    EXPECT_EQ(removed, 0);
    // DevA has no Unload before it because joystick 1 came from the full list and its JoystickFlag
    // is 0.
    EXPECT_EQ(gi_call_names(),
              (std::vector<std::string>{"Kbd.Unacquire", "Effect.Unload", "DevB.Unacquire", "DevA.Unacquire"}));
}

}  // namespace
