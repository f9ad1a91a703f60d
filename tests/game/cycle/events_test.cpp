// Form1's key, resize, unload and message-voice timer events.
#include <cstring>
#include "cycle_kit.h"
#include "game/mainloop/mainloop_internal.h"

namespace cyct {
namespace {

// Calls Form1's event procedures directly by address, with their arguments in guest memory, and
// checks the state they leave and the calls they make. SetUp replaces the message procedure with a
// double that keeps its texts; control and i16 supply the form's control getters and the integer
// cells that the events read through pointers. Tests add doubles for whatever else an event calls,
// then compare the recorded call order.
class Events : public CycleTest {
protected:
    std::vector<std::string> messages;
    void SetUp() override {
        CycleTest::SetUp();
        // The first argument word is the form and the second the address of the text variable.
        proc(0x50FB90u, "message", 2, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            messages.push_back(kit_read_bstr(gm_rd32(a[1])));
            return 0u;
        });
    }
    // A control getter at Form1 slot 0x2F8 + 4 index answering obj.
    void control(uint32_t index, uint32_t obj) {
        std::string name = "form.control" + std::to_string(index);
        // Each answer adds one to the count at obj + 4, as a COM getter hands its caller a
        // reference to release. Index 5, for example, is slot 0x30C.
        gi_form1_double(0x2F8 + 4 * index, name.c_str(), 0, [obj](guest_cpu*, const std::vector<uint32_t>&) {
                          gm_wr32(obj + 4, gm_rd32(obj + 4) + 1);
                          return obj;
                      });
    }
    // Event arguments such as the key code and the cancel flag are passed by reference, so the
    // value needs a two-byte cell of its own.
    static uint32_t i16(int16_t v) {
        uint32_t a = kit_alloc(2);
        gm_wr16(a, (uint16_t)v);
        return a;
    }
};

TEST_F(Events, KeyPressKeepsTheCharacter) {
    int removed = -1;
    // The low bit set in the form address is the event-sink flag; the procedure must still take
    // its two argument words, 8 bytes, off the stack.
    kit_call(0x54E1F0u, {me | 1, i16(65)}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd16(gd::TypedChar), 65u);
}

TEST_F(Events, KeyDownTogglesWithF3AndF4Only) {
    int removed = -1;
    // Key code 114 is F3. The toggle goes from 0 to -1, which is True in Visual Basic, and the
    // second press returns it to 0 even with a shift state of 1.
    kit_call(0x54E270u, {me, i16(114), i16(0)}, &removed);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(gm_rdi16(me + me::KeyToggle51C), -1);
    kit_call(0x54E270u, {me, i16(114), i16(1)});
    EXPECT_EQ(gm_rdi16(me + me::KeyToggle51C), 0);
    kit_call(0x54E270u, {me | 1, i16(115), i16(0)});  // with the event-sink flag
    EXPECT_EQ(gm_rdi16(me + me::ShowDebugInfo), -1);
    // F5 (116) and the letter A (65) must add no message, so the three expected texts come from
    // the F3 and F4 presses above.
    kit_call(0x54E270u, {me, i16(116), i16(0)});
    kit_call(0x54E270u, {me, i16(65), i16(0)});
    EXPECT_EQ(messages, (std::vector<std::string>{"T3 True", "T3 False", "T4 True"}));
    EXPECT_EQ(gi_call_count("message"), 3);
    for (auto& c : gi_calls()) EXPECT_EQ(c.args[0], me);
}

TEST_F(Events, UnloadInTwoSteps) {
    uint32_t cancel = i16(0);
    // Recorded from the start, so that creating a form during the first request would show up in
    // the empty-calls check.
    gi_import_double("__vbaNew2", 2);
    // First request: quit asked, unload cancelled.
    int removed = -1;
    kit_call(0x54FCD0u, {me, cancel}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(gd::GameState), 10u);
    EXPECT_EQ(gm_rd16(cancel), 1u);
    EXPECT_TRUE(gi_calls().empty());
    // In a window only Form1 is unloaded; full screen also the key-relay form.
    uint32_t global = gi_object("Global", {{0x10, "10", 1}}, 64, "global");
    gm_wr32(gd::VbGlobalObject, global);
    gm_wr16(gd::WindowedMode, 0xFFFF);
    // The first request left 1 here; clearing it lets the check below show that the second request
    // does not cancel again.
    gm_wr16(cancel, 0);
    kit_call(0x54FCD0u, {me, cancel});
    ASSERT_EQ(gi_call_names(), (std::vector<std::string>{"global.10"}));
    EXPECT_EQ(gm_rd32(gi_calls()[0].args[1]), 0u);  // the reference is given back afterwards
    EXPECT_EQ(gm_rd16(cancel), 0u);
    gi_calls_clear();
    gm_wr16(gd::WindowedMode, 0);
    uint32_t relay = gi_object("KeyRelayForm", {}, 64, "relay");
    // Stands in for creating the form on first use: it stores the instance in the variable passed
    // as the second argument, where the last check finds it.
    gi_import_double("__vbaNew2", 2, 0, [relay](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[0], 0x4092E0u);
        gm_wr32(a[1], relay);
        return relay;
    });
    std::vector<uint32_t> unloaded;
    // The reference has to be read during the call, because its cell is already 0 once the event
    // returns. This double replaces the plain one on the same slot.
    gi_method_double(global, 0x10, "global.10", 1, [&unloaded](guest_cpu*, const std::vector<uint32_t>& a) {
                                        unloaded.push_back(gm_rd32(a[1]));
                                        return 0u;
                                    });
    kit_call(0x54FCD0u, {me, cancel});
    EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"global.10", "__vbaNew2", "global.10"}));
    EXPECT_EQ(unloaded, (std::vector<uint32_t>{me, relay}));
    EXPECT_EQ(gm_rd32(gd::KeyRelayFormInstance), relay);
}

TEST_F(Events, ResizeCopiesTheFormSizeToThePictureBox) {
    // The two sizes differ, so exchanging them would fail. The control getter is expected twice,
    // once before each property is set.
    uint32_t pic = gi_object("Picture", {{0x84, "84", 1}, {0x8C, "8C", 1}}, 64, "pic");
    control(5, pic);
    gi_form1_double(0x100, "form.100", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
                      gm_wrf(a[1], 640.0f);
                      return 0u;
                  });
    gi_form1_double(0x108, "form.108", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
                      gm_wrf(a[1], 480.0f);
                      return 0u;
                  });
    kit_call(0x54FB70u, {me});
    ASSERT_EQ(gi_call_names(), (std::vector<std::string>{"form.control5", "form.100", "pic.84", "form.control5",
                                                         "form.108", "pic.8C"}));
    // A float argument is recorded as its raw 32-bit word, so the bits are copied rather than
    // converted.
    auto f = [](uint32_t w) { float v; memcpy(&v, &w, 4); return v; };
    EXPECT_EQ(f(gi_calls()[2].args[1]), 640.0f);
    EXPECT_EQ(f(gi_calls()[5].args[1]), 480.0f);
}

// Prepares the data the voice timer event walks through: message index, section, line and then the
// part's field. The sound procedures are doubles; the load double answers slot 7 through its last
// argument, and the play call must receive that slot.
class VoiceTimer : public Events {
protected:
    uint32_t timer = 0;
    void SetUp() override {
        Events::SetUp();
        timer = gi_object("Timer", {{0x5C, "5C", 1}}, 64, "timer2");
        control(1, timer);
        // Message 2 -> section 2 -> line 1: "a;v1.wav;b;c;d;v2.wav" (message 1 names
        // section 0, which has no lines: index and line are not interchangeable).
        uint32_t defs = gi_declared_dyn("gd", 0, gd::MessageDefs, 3);
        // Offset 12 of a 32-bit SAFEARRAY descriptor holds the pointer to its data, which is why
        // each array is read there before an element is written.
        gm_wr32(gm_rd32(defs + 12) + 40 + 0x10, 2);
        uint32_t secs = gi_declared_dyn("me", me, me::MessageTextSections, 3);
        uint32_t lines = kit_sa_new(0x0180, 4, {{2, 0}});
        gm_wr32(gm_rd32(secs + 12) + 24 + 4, lines);
        // The spaces around v1.wav are deliberate: the test expects the name without them.
        gm_wr32(gm_rd32(lines + 12) + 4, bstr_from_utf8("a; v1.wav ;b;c;d;v2.wav"));
        gm_wr32(me + me::MessageIndex, 2);
        gm_wr32(me + me::MessageLine, 1);
        gm_wr32(gd::MessageSoundVolume, (uint32_t)-300);
        gi_str(gd::GameDataPath, "DATA\\");
        gi_lit_bstr(lit::MissingField, "");
        proc(0x4EE2E0u, "sound_load", 6, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], 7);
            return 0u;
        });
        proc(0x4EEAA0u, "sound_play", 7);
    }
};

// The timer is switched off before the sound option matters, so with sound off that is still done
// and neither sound procedure is called.
TEST_F(VoiceTimer, SoundOffOnlyStopsTheTimer) {
    gm_wr16(gd::SoundEnabled, 0);
    kit_call(0x56A200u, {me});
    ASSERT_EQ(gi_call_names(), (std::vector<std::string>{"form.control1", "timer2.5C"}));
    EXPECT_EQ(gi_calls()[1].args[1], 0u);
}

TEST_F(VoiceTimer, PartsPickFieldFourKMinusTwo) {
    // Counting fields from 1, part 1 takes field 4 * 1 - 2 = 2, v1.wav, and part 2 takes field 4 *
    // 2 - 2 = 6, v2.wav.
    struct { int32_t part; const char* file; } rows[] = {{1, "v1.wav"}, {2, "v2.wav"}};
    for (auto& r : rows) {
        gi_calls_clear();
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(me + me::MessagePart, (uint32_t)r.part);
        std::string file, pack;
        // Installed again in each pass because it writes to that pass's own file and pack strings.
        proc(0x4EE2E0u, "sound_load", 6, [&](guest_cpu*, const std::vector<uint32_t>& a) {
            pack = kit_read_bstr(gm_rd32(a[1]));
            file = kit_read_bstr(gm_rd32(a[2]));
            EXPECT_EQ(gm_rd32(a[3]), 0u);
            EXPECT_EQ(gm_rd32(a[4]), 44100u);
            gm_wr32(a[5], 7);
            return 0u;
        });
        kit_call(0x56A200u, {me});
        ASSERT_EQ(gi_call_names(),
                  (std::vector<std::string>{"form.control1", "timer2.5C", "sound_load", "sound_play"}));
        EXPECT_EQ(file, r.file);
        EXPECT_EQ(pack, "DATA\\voices.pak");
        EXPECT_EQ(gm_rd32(me + me::MessageVoiceSlot), 7u);
        // Index 3 is the play call; the name check above stops the test first if the list is
        // shorter.
        const gi_call& play = gi_calls()[3];
        EXPECT_EQ(gm_rd32(play.args[1]), 7u);
        EXPECT_EQ(gm_rd32(play.args[2]), 0u);
        EXPECT_TRUE(var_is_missing(play.args[3]));
        // The volume arrives as a Variant holding the -300 set up earlier, while the Variants
        // around it are omitted optional arguments.
        EXPECT_EQ((int32_t)var_to_r8(&g_cpu, play.args[4]), -300);
        EXPECT_TRUE(var_is_missing(play.args[5]));
        EXPECT_TRUE(var_is_missing(play.args[6]));
    }
}

}  // namespace
}  // namespace cyct
