// The error window's details toggle and member call, and the key-relay
// form's three handlers, on recording form objects.
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "kit/gameimg.h"
#include "kit/kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/forms/forms_internal.h"
#include "vbrt/bstr.h"

namespace {

// Reinterprets the 32 bits as a float. Arguments arrive as raw 32-bit words, so a numeric
// conversion would give a wrong height.
float u2f(uint32_t u) { float f; memcpy(&f, &u, 4); return f; }

// Shared base of both fixtures. The doubles append to events as they are called, so comparing the
// whole vector checks which calls were made, in what order, and that no other recorded call came
// between them.
class FormsTest : public ::testing::Test {
protected:
    std::vector<std::string> events;   // what the form objects were told, in order
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaStrCmp"}) gi_import(n);
    }
    // A __vbaNew2 double that puts obj into the variable it is given.
    void new2_makes(uint32_t obj) {
        // a[0] is the class and a[1] the address of the variable to fill. The class is logged in
        // decimal, which is why the tests build the expected text with std::to_string. Every class
        // gets the same obj, so this suits only tests where a single object is created.
        gi_import_double("__vbaNew2", 2, 0, [this, obj](guest_cpu*, const std::vector<uint32_t>& a) {
            events.push_back("New " + std::to_string(a[0]));
            gm_wr32(a[1], obj);
            return 0u;
        });
    }
};

// ---- the error window --------------------------------------------------------

class ErrorFormTest : public FormsTest {
protected:
    std::string caption;   // the button's caption
    uint32_t form = 0;
    void SetUp() override {
        FormsTest::SetUp();
        gi_lit_bstr(lit::ErrorButtonShortCaption, "Details >>");
        gi_lit_bstr(lit::ErrorButtonTallCaption, "<< Details");
        // Getter and setter share the caption field, so the text one click writes is what the next
        // click reads. The button must exist before the form, whose control entry hands it out.
        uint32_t button = gi_object(
            "Button",
            {{GK_CTL_CAPTION_GET, "CaptionGet", 1, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  // The text goes back through the pointer in a[1]; the returned 0 is the success
                  // code.
                  gm_wr32(a[1], bstr_from_utf8(caption.c_str()));
                  return 0u;
              }},
             {GK_CTL_CAPTION, "Caption", 1, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  caption = kit_read_bstr(a[1]);
                  events.push_back("Caption " + caption);
                  return 0u;
              }}},
            64, "button");
        form = gi_object("ErrorForm",
                         {{GK_FORM_CONTROL + 4 * FORMS_ERROR_BUTTON, "control1", 0, button},
                          {GK_FORM_HEIGHT, "Height", 1, 0,
                           [this](guest_cpu*, const std::vector<uint32_t>& a) {
                               // The height comes as the bits of a float. The cast to int drops
                               // any fraction, so the log reads "Height 3945".
                               events.push_back("Height " + std::to_string((int)u2f(a[1])));
                               return 0u;
                           }},
                          {GK_FORM_2B4, "m2B4", 0, 0,
                           [this](guest_cpu*, const std::vector<uint32_t>&) {
                               events.push_back("2B4");
                               return 0u;
                           }}},
                         64, "form");
    }
    // The routine gets form + 1 rather than form itself. ASSERT_EQ in a helper leaves only the
    // helper, so after a bad exit the test body still runs its event checks.
    void toggle() { ASSERT_EQ(gi_run(0x575D50, {form + 1}).exit, 0); }
};

// The instance variable is filled beforehand, so no object may be created. The first click finds
// "Details >>" and gives the tall layout, 3945; the second finds "<< Details" and gives the short
// one, 2625. The caption is set before the height each time.
TEST_F(ErrorFormTest, DetailsButtonSwitchesLayoutsAndTwoClicksComeBack) {
    gm_wr32(gd::ErrorFormInstance, form);
    caption = "Details >>";
    toggle();
    EXPECT_EQ(events, (std::vector<std::string>{"Caption << Details", "Height 3945"}));
    events.clear();
    toggle();
    EXPECT_EQ(events, (std::vector<std::string>{"Caption Details >>", "Height 2625"}));
    EXPECT_EQ(gi_call_count("__vbaNew2"), 0);
}

// Only an exact "Details >>" leads to the tall layout. The lower-case "details >>" shows that the
// comparison respects case, and an empty caption also falls to the short layout.
TEST_F(ErrorFormTest, UnknownCaptionGivesTheShortLayout) {
    gm_wr32(gd::ErrorFormInstance, form);
    for (const char* c : {"", "details >>", "Something else"}) {
        SCOPED_TRACE(c);
        events.clear();
        caption = c;
        toggle();
        EXPECT_EQ(events, (std::vector<std::string>{"Caption Details >>", "Height 2625"}));
    }
}

// The instance variable is left unset here. The caption changes before the New event, so the
// button is reached through the form passed in, while the height goes through the instance
// variable.
TEST_F(ErrorFormTest, HeightGoesToTheInstanceMadeFirstWhenNothing) {
    new2_makes(form);
    caption = "Details >>";
    toggle();
    EXPECT_EQ(events, (std::vector<std::string>{"Caption << Details",
                                                "New " + std::to_string(lit::ErrorFormClass), "Height 3945"}));
    EXPECT_EQ(gm_rd32(gd::ErrorFormInstance), form);
}

// The first call fills the instance variable, so the second logs 2B4 alone.
TEST_F(ErrorFormTest, MemberCallMakesTheFormFirstOnlyWhenNothing) {
    new2_makes(form);
    ASSERT_EQ(gi_run(0x575F40, {form + 1}).exit, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"New " + std::to_string(lit::ErrorFormClass), "2B4"}));
    events.clear();
    ASSERT_EQ(gi_run(0x575F40, {form + 1}).exit, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"2B4"}));
}

// ---- the key-relay form --------------------------------------------------------

class KeyRelayTest : public FormsTest {
protected:
    // arg1 and arg2 are guest memory cells passed by address. arg1 serves as key code, typed
    // character or cancel flag, depending on the handler being run.
    uint32_t form1 = 0, relay = 0, global = 0, arg1 = 0, arg2 = 0;
    void SetUp() override {
        FormsTest::SetUp();
        form1 = gi_form1();
        // A plain block, not a recording object: nothing called on the relay form itself would
        // show up in events.
        relay = kit_alloc(0x100);
        arg1 = kit_alloc(4);
        arg2 = kit_alloc(4);
        gi_form1_double(f1::g_0054E270, "KeyDown", 2, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Form1 sees the same references and runs before any quit request.
            EXPECT_EQ(a[1], arg1);
            EXPECT_EQ(a[2], arg2);
            // Logging the state at the time of the call shows whether the key was forwarded before
            // or after the state changed.
            events.push_back("KeyDown " + std::to_string(gm_rdi16(a[1])) + " state " +
                             std::to_string(gm_rd32(gd::GameState)));
            return 0u;
        });
        global = gi_object("Global", {{GK_GLOBAL_UNLOAD, "Unload", 1, 0,
                                       [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                           // a[1] is the address of a cell holding the form, hence
                                           // the extra read. Any other form is logged as "Unload
                                           // ?" and fails the comparison.
                                           events.push_back(gm_rd32(a[1]) == form1 ? "Unload Form1" : "Unload ?");
                                           return 0u;
                                       }}},
                           64, "global");
        gm_wr32(gd::Form1Instance, form1);
        gm_wr32(gd::VbGlobalObject, global);
        gm_wr32(gd::GameState, 3);
    }
    void key_down(int16_t code, int16_t shift) {
        gm_wr16(arg1, (uint16_t)code);
        gm_wr16(arg2, (uint16_t)shift);
        ASSERT_EQ(gi_run(0x57FAC0, {relay + 1, arg1, arg2}).exit, 0);
    }
};

TEST_F(KeyRelayTest, KeyPressStoresTheTypedCharacter) {
    gm_wr16(arg1, 'q');
    ASSERT_EQ(gi_run(0x57FA40, {relay + 1, arg1}).exit, 0);
    EXPECT_EQ(gm_rd16(gd::TypedChar), (uint16_t)'q');
}

TEST_F(KeyRelayTest, KeyDownGoesToForm1AndOnlyAltF4Quits) {
    // Key code 115 is F4 and bit 4 of Shift is Alt. So 5 (4 + 1) quits, and 0x104 quits because
    // its low byte is 4, while 0x100 has a low byte of 0 and leaves the state at 3.
    struct Case { int16_t code, shift; uint32_t state; } cases[] = {
        {115, 4, 10}, {115, 5, 10}, {115, 6, 10},   // Alt with or without Shift and Ctrl
        {115, 0, 3}, {115, 1, 3}, {116, 4, 3},      // F4 alone, with Shift; Alt with another key
        {115, 0x104, 10}, {115, 0x100, 3},          // only the low byte of Shift counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.shift));
        events.clear();
        // A quitting case leaves the state at 10, so it must be reset before the next one.
        gm_wr32(gd::GameState, 3);
        key_down(c.code, c.shift);
        // Expects "state 3" even for the cases that end at 10: Form1 gets the key first.
        EXPECT_EQ(events, (std::vector<std::string>{"KeyDown " + std::to_string(c.code) + " state 3"}));
        EXPECT_EQ(gm_rd32(gd::GameState), c.state);
    }
}

TEST_F(KeyRelayTest, KeyDownMakesForm1WhenNothing) {
    gm_wr32(gd::Form1Instance, 0);
    new2_makes(form1);
    key_down(65, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"New " + std::to_string(lit::Form1Class), "KeyDown 65 state 3"}));
}

// Form1 is unloaded in both runs; only the cancel flag differs, 1 in state 3 and 0 in state 10.
TEST_F(KeyRelayTest, UnloadRefusedWhileTheGameRunsAndLetGoAtTheEnd) {
    gm_wr16(arg1, 0);
    ASSERT_EQ(gi_run(0x57FBA0, {relay + 1, arg1}).exit, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"Unload Form1"}));
    EXPECT_EQ(gm_rd16(arg1), 1u);

    events.clear();
    gm_wr32(gd::GameState, 10);
    // The first run left 1 in this cell, so it is cleared to give the second run a fresh flag.
    gm_wr16(arg1, 0);
    ASSERT_EQ(gi_run(0x57FBA0, {relay + 1, arg1}).exit, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"Unload Form1"}));
    EXPECT_EQ(gm_rd16(arg1), 0u);
    EXPECT_EQ(gi_call_count("__vbaNew2"), 0);
}

TEST_F(KeyRelayTest, UnloadMakesGlobalThenForm1WhenNothing) {
    gm_wr32(gd::Form1Instance, 0);
    gm_wr32(gd::VbGlobalObject, 0);
    // Two classes are created here, so the double picks the object by class instead of using
    // new2_makes.
    gi_import_double("__vbaNew2", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        events.push_back("New " + std::to_string(a[0]));
        gm_wr32(a[1], a[0] == lit::GlobalClass ? global : form1);
        return 0u;
    });
    gm_wr16(arg1, 0);
    ASSERT_EQ(gi_run(0x57FBA0, {relay + 1, arg1}).exit, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"New " + std::to_string(lit::GlobalClass),
                                                "New " + std::to_string(lit::Form1Class), "Unload Form1"}));
    // The state is still 3 from SetUp, so the unload is refused here too.
    EXPECT_EQ(gm_rd16(arg1), 1u);
}

}  // namespace
