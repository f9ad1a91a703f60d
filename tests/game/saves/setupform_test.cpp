// The options window's event procedures on a recording window: the switches
// and their redraw, the keys, Start, Cancel and unload, dragging and the
// forwarders, and Load.
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "kit/gameimg.h"
#include "kit/kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

// Arguments reach a hook as raw 32-bit words, so a Single must have its bits reread, not its
// number converted: 0x41200000 gives 10.0f. The memcpy does this without breaking the aliasing
// rules.
float u2f(uint32_t u) { float f; memcpy(&f, &u, 4); return f; }

// Runs the window's procedures by guest address against doubles of the window, the Global object
// and some runtime imports. The doubles write to one log, so a test can compare the order of calls
// across different objects.
class SetupFormTest : public ::testing::Test {
protected:
    // Holds the calls in the order they happened. Nothing in the helpers empties it, so a test
    // that runs several procedures clears it between steps.
    std::vector<std::string> events;
    // Guest addresses. form stays 0 until make_form has run, so run must not be called before
    // that.
    uint32_t form = 0, global = 0;
    std::vector<gi_method> extra;   // further methods of the window
    // The hook owns its copy of the text, so a temporary string may be passed. It ignores its
    // arguments and returns 0, which a COM caller takes as success.
    gi_hook rec(const std::string& what) {
        return [this, what](guest_cpu*, const std::vector<uint32_t>&) {
            events.push_back(what);
            return 0u;
        };
    }
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaStrCmp", "__vbaStrI2", "#516",
                              "__vbaStrCopy"})
            gi_import(n);
        // The real import would end the program. Recording it lets the run return, and makes an
        // unwanted End show up as an extra event.
        gi_import_double("__vbaEnd", 0, 0, rec("End"));
        // These two literals are what the language switches must copy into LanguageCode: 0x57D180
        // is expected to leave "ENG" and 0x57D220 "POR".
        gi_lit_bstr(lit::OtherLanguage, "ENG");
        gi_lit_bstr(lit::DefaultLanguage, "POR");
        const char* accels[] = {"F", "W", "S", "B", "E", "P", "C", "I"};
        const uint32_t at[] = {0x41C86C, 0x41E538, 0x41F450, 0x4229CC, 0x425D9C, 0x425060, 0x41F824, 0x423724};
        // The letters and addresses are paired by index, so both arrays must keep the same order
        // and the same length of 8. The key test also sends 32, 13 and 27, which have no literal
        // here.
        for (int i = 0; i < 8; i++) gi_lit_bstr(at[i], accels[i]);
        // The hook captures this rather than the window's address, because the window does not
        // exist yet. form is read when Unload is called, by which time make_form has filled it in.
        global = gi_object("Global", {{GK_GLOBAL_UNLOAD, "Unload", 1, 0,
                                       [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                           // The argument is the address of a cell that holds the
                                           // window, so one read through it is needed before
                                           // comparing.
                                           EXPECT_EQ(gm_rd32(a[1]), form);
                                           // The flag is logged as it stands at the moment of the
                                           // unload, which proves it was set beforehand and not
                                           // afterwards. The read is unsigned, so a VB True (-1)
                                           // appears as 65535.
                                           events.push_back(std::string("Unload start=") +
                                                            std::to_string(gm_rd16(form + setupform::ClosedThroughStart)));
                                           return 0u;
                                       }}},
                           64, "global");
        gm_wr32(gd::VbGlobalObject, global);
    }
    // The window with its redraw recorded and the given methods.
    void make_form(std::initializer_list<gi_method> more = {}) {
        std::vector<gi_method> m = {{setupf::g_0057AA70, "Redraw", 0, 0, rec("Redraw")}};
        m.insert(m.end(), more.begin(), more.end());
        // gi_object takes an initializer list: build the window in one go from the collected methods.
        form = make_object(m);
    }
    uint32_t make_object(const std::vector<gi_method>& m);
    // The procedure gets the window's address plus 1 as its first argument, then args in order. A
    // failed ASSERT_EQ leaves only this helper, so the calling test goes on to its own checks.
    void run(uint32_t proc, std::initializer_list<uint32_t> args = {}) {
        std::vector<uint32_t> v{form + 1};
        v.insert(v.end(), args.begin(), args.end());
        ASSERT_EQ(gi_run_v(proc, v).exit, 0);
    }
};

uint32_t SetupFormTest::make_object(const std::vector<gi_method>& m) {
    // Up to 12 methods; the rest of the window's slots are never reached by these tests.
    static const gi_method none(0x7FC, "none", 0);
    // Fills the unused places with the same dummy method, since the initializer list below has a
    // fixed length of 12. A thirteenth method would be dropped without notice; the longest list
    // now is the key test's, with Redraw and ten handlers.
    auto g = [&](size_t i) -> const gi_method& { return i < m.size() ? m[i] : none; };
    return gi_object("SetupForm", {g(0), g(1), g(2), g(3), g(4), g(5), g(6), g(7), g(8), g(9), g(10), g(11)}, 0x80,
                     "form");
}

// Every case starts from the same settings and checks all of them after each click, so a switch
// that also changes a neighbour's setting fails as surely as one that misses its own.
TEST_F(SetupFormTest, SwitchesSetTheirSettingAndRedraw) {
    make_form();
    struct Case { uint32_t proc; const char* name; } cases[] = {
        {0x57CE80, "full screen"}, {0x57CFB0, "windowed"}, {0x57D040, "sound"}, {0x57D0E0, "blend"},
        {0x57CF10, "intro"}, {0x57D180, "language A"}, {0x57D220, "language B"}, {0x57D4C0, "depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 5 is neither False nor True, so a mode left alone can be told from one that was written.
        // "XXX" does the same for the language below.
        gm_wr16(gd::WindowedMode, 5);
        gm_wr16(gd::SoundEnabled, 0);
        gm_wr16(gd::BlendCompatMode, 0xFFFF);
        gm_wr16(gd::IntroVideoEnabled, 0);
        gm_wr16(gd::IntroVideoFlag2, 0xFFFF);
        gm_wr32(gd::ColorDepth, 32);
        gi_str(gd::LanguageCode, "XXX");
        // Twice: toggles come back, the fixed ones stay.
        for (int click = 1; click <= 2; click++) {
            events.clear();
            run(c.proc);
            EXPECT_EQ(events, (std::vector<std::string>{"Redraw"}));
            uint32_t p = c.proc;
            EXPECT_EQ(gm_rd16(gd::WindowedMode), p == 0x57CE80 ? 0u : p == 0x57CFB0 ? 0xFFFFu : 5u);
            // A toggle shows its changed value after the first click and its starting value after
            // the second. Blend, for example, goes from 0xFFFF to 0 and back to 0xFFFF.
            bool odd = click == 1;
            EXPECT_EQ(gm_rd16(gd::SoundEnabled), p == 0x57D040 && odd ? 0xFFFFu : 0u);
            EXPECT_EQ(gm_rd16(gd::BlendCompatMode), p == 0x57D0E0 && odd ? 0u : 0xFFFFu);
            EXPECT_EQ(gm_rd16(gd::IntroVideoEnabled), p == 0x57CF10 && odd ? 0xFFFFu : 0u);
            // Unlike IntroVideoEnabled, this flag does not toggle: the intro switch clears it on
            // the first click and it is still 0 after the second.
            EXPECT_EQ(gm_rd16(gd::IntroVideoFlag2), p == 0x57CF10 ? 0u : 0xFFFFu);
            // 48 - 32 = 16 on the first click and 48 - 16 = 32 on the second.
            EXPECT_EQ(gm_rd32(gd::ColorDepth), p == 0x57D4C0 && odd ? 16u : 32u);
            EXPECT_EQ(gi_read_str(gd::LanguageCode), p == 0x57D180 ? "ENG" : p == 0x57D220 ? "POR" : "XXX");
        }
    }
    // Another depth maps by 48 - value.
    gm_wr32(gd::ColorDepth, 24);
    run(0x57D4C0);
    // 24 maps to itself, as 48 - 24 = 24. Code that merely chose between 16 and 32 would fail
    // here.
    EXPECT_EQ(gm_rd32(gd::ColorDepth), 24u);
}

// The handlers are replaced by recorders in the window's own method slots, so the test sees which
// one a key selects without running what it does.
TEST_F(SetupFormTest, KeysReachTheirHandlersAndAreConsumed) {
    make_form({{setupf::g_0057D390, "Start", 0, 0, rec("Start")},
               {setupf::g_0057D2C0, "Cancel", 0, 0, rec("Cancel")},
               {setupf::g_0057CE80, "FullScreen", 0, 0, rec("FullScreen")},
               {setupf::g_0057CFB0, "Windowed", 0, 0, rec("Windowed")},
               {setupf::g_0057D040, "Sound", 0, 0, rec("Sound")},
               {setupf::g_0057D0E0, "Blend", 0, 0, rec("Blend")},
               {setupf::g_0057D180, "LangA", 0, 0, rec("LangA")},
               {setupf::g_0057D220, "LangB", 0, 0, rec("LangB")},
               {setupf::g_0057D4C0, "Depth", 0, 0, rec("Depth")},
               {setupf::g_0057CF10, "Intro", 0, 0, rec("Intro")}});
    // The letters match in upper case only: 'f' reaches no handler although 'F' does. Space and
    // Return both lead to Start.
    struct Case { int16_t k; const char* want; } cases[] = {
        {32, "Start"}, {13, "Start"}, {27, "Cancel"}, {'F', "FullScreen"}, {'W', "Windowed"}, {'S', "Sound"},
        {'B', "Blend"}, {'E', "LangA"}, {'P', "LangB"}, {'C', "Depth"}, {'I', "Intro"}, {'f', nullptr}, {'x', nullptr},
    };
    uint32_t k = kit_alloc(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        events.clear();
        // The key is passed by reference and the procedure zeroes it, so the shared cell has to be
        // filled again for each case.
        gm_wr16(k, (uint16_t)c.k);
        run(0x57C0E0, {k});
        EXPECT_EQ(events, c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{});
        // This holds for the unmatched 'f' and 'x' as well: the key is cleared whether or not a
        // handler was called.
        EXPECT_EQ(gm_rd16(k), 0u);
    }
}

TEST_F(SetupFormTest, StartUnloadsWithoutEndingThenEnablesTimer1) {
    make_form();
    uint32_t timer = gi_object("Timer", {{GK_CTL_ENABLED, "Enabled", 1, 0,
                                          [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                              // A Boolean is 16 bits wide but travels in a 32-bit
                                              // word, so the upper half is masked off before it is
                                              // logged.
                                              events.push_back("Enabled " + std::to_string(a[1] & 0xFFFF));
                                              return 0u;
                                          }}},
                               64, "timer");
    // Controls are reached through getters 4 bytes apart, counted from GK_FORM_CONTROL, so Timer1
    // is the one at index 6.
    uint32_t form1 = gi_object("Form1", {{GK_FORM_CONTROL + 4 * 6, "Timer1", 0, timer}}, 64, "form1");
    // Stands in for the creation of Form1: the second argument is the address that receives the
    // new object, and the timer is then looked up on what is written there.
    gi_import_double("__vbaNew2", 2, 0, [this, form1](guest_cpu*, const std::vector<uint32_t>& a) {
        events.push_back("New Form1");
        EXPECT_EQ(a[0], lit::Form1Class);
        gm_wr32(a[1], form1);
        return 0u;
    });
    run(0x57D390);
    // The Unload double does not call the window's unload handler, so the absence of End here says
    // nothing about that handler. It is run directly further down, with the flag in both states.
    EXPECT_EQ(events, (std::vector<std::string>{"Unload start=65535", "New Form1", "Enabled 65535"}));

    // Cancel unloads with the flag False; the unload handler then ends the run, and only then.
    gm_wr16(form + setupform::ClosedThroughStart, 0);
    events.clear();
    run(0x57D2C0);
    uint32_t cancel = kit_alloc(4);
    // The handler is called by hand with the flag Cancel left at False, as the unload itself is
    // only a recording.
    run(0x57CC20, {cancel});
    EXPECT_EQ(events, (std::vector<std::string>{"Unload start=0", "End"}));
    events.clear();
    gm_wr16(form + setupform::ClosedThroughStart, 0xFFFF);
    run(0x57CC20, {cancel});
    EXPECT_TRUE(events.empty());
}

// The press stores the pointer's position, each move shifts the window by the distance from it,
// and the release stops the dragging. The four arguments are passed by address, so changing x
// changes what the next call sees.
TEST_F(SetupFormTest, DragMovesTheWindowByThePointerOffset) {
    std::vector<float> moved;
    // Left and Top give fixed answers, so recording a Move does not shift the window and later
    // calls start from 1000 and 500 again.
    make_form({{0x70, "Left", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wrf(a[1], 1000); return 0u; }},
               {0x78, "Top", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wrf(a[1], 500); return 0u; }},
               {0x2A4, "Move", 13, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
                    // Move takes a Single and three Variants of four words each, 1 + 12 = 13
                    // words. Top's type is therefore in a[2] and its value in a[4]; Width begins
                    // at a[6] and Height at a[10].
                    EXPECT_EQ(a[2], (uint32_t)VT_R4);
                    // Type 10 is VT_ERROR, which is how an omitted optional argument is passed.
                    EXPECT_EQ(a[6], 10u);   // Width and Height omitted
                    EXPECT_EQ(a[10], 10u);
                    moved.push_back(u2f(a[1]));
                    moved.push_back(u2f(a[4]));
                    return 0u;
                }}});
    uint32_t b = kit_alloc(4), s = kit_alloc(4), x = kit_alloc(4), y = kit_alloc(4);
    gm_wrf(x, 30);
    gm_wrf(y, 5);
    run(0x57CA50, {b, s, x, y});   // no press yet: nothing moves
    EXPECT_TRUE(moved.empty());
    gm_wrf(x, 10);
    run(0x57C9D0, {b, s, x, y});
    gm_wrf(x, 30);
    run(0x57CA50, {b, s, x, y});
    // Pressed at x 10 and moved to x 30, the window goes to 1000 + (30 - 10) = 1020. y stayed at
    // 5, so Top remains 500.
    EXPECT_EQ(moved, (std::vector<float>{1020, 500}));
    run(0x57CBB0, {b, s, x, y});
    run(0x57CA50, {b, s, x, y});
    // One Move records two numbers, so a size of 2 means that the call after the release added
    // none.
    EXPECT_EQ(moved.size(), 2u);
}

TEST_F(SetupFormTest, ForwardersPassTheirReferencesOn) {
    std::vector<std::string> got;
    auto fw = [&](const char* n) {
        return [&got, n](guest_cpu*, const std::vector<uint32_t>& a) {
            // Logs the addresses of the first and last arguments, not their contents. A forwarder
            // that passed on a copy in its own storage would give a different number.
            got.push_back(std::string(n) + " " + std::to_string(a[1]) + " " + std::to_string(a[4]));
            return 0u;
        };
    };
    make_form({{setupf::g_0057C9D0, "Press", 4, 0, fw("Press")},
               {setupf::g_0057CA50, "Move", 4, 0, fw("Move")},
               {setupf::g_0057CBB0, "Release", 4, 0, fw("Release")}});
    // Two groups of three, each in the order press, move, release; the expected list below relies
    // on this order.
    const uint32_t procs[] = {0x57CCA0, 0x57CD40, 0x57CDE0, 0x57D560, 0x57D600, 0x57D6A0};
    // The cells are never filled, because only their addresses are compared.
    const uint32_t cells = kit_alloc(16);  // Button, Shift (Integers), X, Y (Singles)
    for (uint32_t p : procs) run(p, {cells, cells + 4, cells + 8, cells + 12});
    const std::string ends = " " + std::to_string(cells) + " " + std::to_string(cells + 12);
    EXPECT_EQ(got, (std::vector<std::string>{"Press" + ends, "Move" + ends, "Release" + ends, "Press" + ends,
                                             "Move" + ends, "Release" + ends}));
}

// Load: the caption from App's version, the intro switch out of use when its
// file is missing on a sound install, the character set, the redraw and the banner.
class SetupLoadTest : public SetupFormTest {
protected:
    // Read when the Dir double is called, so a test must set it before load.
    std::string dir_answer;
    // Builds new doubles, runs Load once and checks that no references are left over. It does not
    // clear events, so a test calling it twice must do that itself.
    void load(bool file_missing_install) {
        gi_lit_bstr(lit::SetupTitle, "Setup v");
        gi_lit_bstr(lit::VersionSeparator, ".");
        gi_lit_bstr(lit::IntroVideoFile, "intro.avi");
        gi_lit_bstr(lit::EmptyString, "");
        gi_str(gd::AppFolder, "C:\\G\\");
        gm_wr16(gd::InstallFileMissing, file_missing_install ? 0xFFFF : 0);
        // Starts as True, so that both outcomes show: switched off to 0, or left at 0xFFFF.
        gm_wr16(gd::IntroVideoEnabled, 0xFFFF);
        // These property getters return their value through the address in a[1]; the function
        // result stays free for the status, where 0 is success.
        auto i16 = [](int16_t v) {
            return [v](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr16(a[1], (uint16_t)v); return 0u; };
        };
        uint32_t app = gi_object("App", {{GK_APP_MAJOR, "Major", 1, 0, i16(1)}, {GK_APP_MINOR, "Minor", 1, 0, i16(7)},
                                         {GK_APP_REVISION, "Revision", 1, 0, i16(1085)}}, 64, "app");
        // Replaces the Global object from SetUp, so Unload is not available on it during the Load
        // tests.
        global = gi_object("Global", {{GK_GLOBAL_APP, "App", 1, 0,
                                       [app](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], app); return 0u; }}},
                           64, "global");
        gm_wr32(gd::VbGlobalObject, global);
        gi_import_double("#645", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            events.push_back("Dir " + gi_var_text(a[0]));
            return bstr_from_utf8(dir_answer.c_str());
        });
        uint32_t font = gi_object("Font", {}, 64, "font");
        gi_import_double("LateGet", 4, 0, [this, font](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(a[1], font);
            EXPECT_EQ(a[2], 8u);
            var_set_i2(a[0], -2);   // a charset past 127 as the Integer holds it
            return 0u;
        }, lit::LateIdGetSlot);
        gi_import("__vbaI2Var", lit::I2VarSlot);
        uint32_t ind = gi_object("Indicator", {{0x8C, "Available", 1, 0, rec("indicator off")}}, 64, "ind");
        uint32_t intro = gi_object("Label", {{0x9C, "Available", 1, 0, rec("label off")}}, 64, "introlabel");
        uint32_t cs = gi_object("Label", {{0x170, "Font", 1, 0,
                                           [font](guest_cpu*, const std::vector<uint32_t>& a) {
                                               // The count is at offset 4 of the object. Raising it
                                               // by hand makes the caller owe a release, and a
                                               // forgotten one is then reported by held.
                                               gm_wr32(font + 4, gm_rd32(font + 4) + 1);  // a reference handed out
                                               gm_wr32(a[1], font);
                                               return 0u;
                                           }}},
                                64, "cslabel");
        uint32_t pic = gi_object("Picture", {}, 64, "pic");
        uint32_t img = gi_object("Image", {{0x58, "Picture", 1, 0,
                                            [pic](guest_cpu*, const std::vector<uint32_t>& a) {
                                                gm_wr32(pic + 4, gm_rd32(pic + 4) + 1);
                                                gm_wr32(a[1], pic);
                                                return 0u;
                                            }}},
                                 64, "img");
        uint32_t box = gi_object("PictureBox", {{0x280, "PaintPicture", 31, 0,
                                                 [this, pic](guest_cpu*, const std::vector<uint32_t>& a) {
                                                     EXPECT_EQ(a[1], pic);
                                                     EXPECT_EQ(u2f(a[2]), 0.0f);
                                                     EXPECT_EQ(u2f(a[3]), 0.0f);
                                                     // PaintPicture gets the picture, x and y, then seven
                                                     // Variants: 3 + 7 * 4 = 31 words. For each Variant,
                                                     // a[4 + 4 * i] is the type and a[6 + 4 * i] the
                                                     // value, ending at a[30]. Type 10 with 0x80020004
                                                     // marks an omitted argument.
                                                     for (int i = 0; i < 7; i++) {
                                                         EXPECT_EQ(a[4 + 4 * i], 10u);
                                                         EXPECT_EQ(a[6 + 4 * i], 0x80020004u);
                                                     }
                                                     events.push_back("PaintPicture");
                                                     return 0u;
                                                 }}},
                                 64, "box");
        // The control getters hand out a reference each; every control and the
        // font are let go before the redraw that follows their use, the banner's
        // controls and picture by the end.
        controls = {ind, intro, cs, font, img, box, pic};
        refs.clear();
        // The baseline is taken after the objects are built and before Load runs, so the
        // comparison does not depend on the count an object starts with.
        for (uint32_t c : controls) refs.push_back(gm_rd32(c + 4));
        // A control getter differs from the property getters above: it returns the object itself
        // as the function result, with one reference added for the caller.
        auto getter = [](uint32_t c) {
            return [c](guest_cpu*, const std::vector<uint32_t>&) {
                gm_wr32(c + 4, gm_rd32(c + 4) + 1);
                return c;
            };
        };
        held_at_redraw.clear();
        make_form({{GK_FORM_CAPTION, "Caption", 1, 0,
                    [this](guest_cpu*, const std::vector<uint32_t>& a) {
                        events.push_back("Caption " + kit_read_bstr(a[1]));
                        return 0u;
                    }},
                   {setupf::g_0057AA70, "Redraw", 0, 0,
                    [this](guest_cpu*, const std::vector<uint32_t>&) {
                        events.push_back("Redraw");
                        held_at_redraw = held();
                        return 0u;
                    }},
                   {GK_FORM_CONTROL + 4 * 2, "c2", 0, 0, getter(box)}, {GK_FORM_CONTROL + 4 * 5, "c5", 0, 0, getter(ind)},
                   {GK_FORM_CONTROL + 4 * 20, "c20", 0, 0, getter(img)},
                   {GK_FORM_CONTROL + 4 * 21, "c21", 0, 0, getter(intro)},
                   {GK_FORM_CONTROL + 4 * 22, "c22", 0, 0, getter(cs)}});
        run(0x57C310);
        EXPECT_EQ(held_at_redraw, "") << "controls still held at the redraw";
        EXPECT_EQ(held(), "") << "controls still held at the end";
    }
    std::vector<uint32_t> controls, refs;
    std::string held_at_redraw;
    // The labels of the controls holding more references than before the load.
    std::string held() const {
        // The labels go by position and must keep the order in which load fills controls;
        // otherwise a leak is reported under the wrong name.
        static const char* names[] = {"indicator", "intro label", "charset label", "font", "image", "box", "picture"};
        std::string s;
        for (size_t i = 0; i < controls.size(); i++)
            if (gm_rd32(controls[i] + 4) != refs[i]) s += std::string(names[i]) + " ";
        return s;
    }
};

TEST_F(SetupLoadTest, MissingIntroOnASoundInstallTakesTheSwitchOutOfUse) {
    dir_answer = "";
    load(false);
    // Dir is asked for the folder and file name joined, and both controls are switched off before
    // the redraw, so the window is drawn with the switch already out of use.
    EXPECT_EQ(events, (std::vector<std::string>{"Caption Setup v1.7.1085", "Dir C:\\G\\intro.avi", "indicator off",
                                                "label off", "Redraw", "PaintPicture"}));
    EXPECT_EQ(gm_rd16(gd::IntroVideoEnabled), 0u);
    // The charset is widened with its sign: -2 is 0xFFFE as an Integer and becomes 0xFFFFFFFE as a
    // Long, not 0x0000FFFE.
    EXPECT_EQ(gm_rd32(gd::FontCharset), 0xFFFFFFFEu);
}

TEST_F(SetupLoadTest, IntroPresentOrDamagedInstallLeavesTheSwitch) {
    // The first pass has the file present and the install sound; the second has the file missing
    // and InstallFileMissing set. Either condition alone is enough to keep the switch.
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        events.clear();
        dir_answer = damaged ? "" : "intro.avi";
        load(damaged);
        // Dir is still called on the damaged install, so the flag changes what is done with the
        // answer and not whether the question is asked.
        EXPECT_EQ(events, (std::vector<std::string>{"Caption Setup v1.7.1085", "Dir C:\\G\\intro.avi", "Redraw",
                                                    "PaintPicture"}));
        EXPECT_EQ(gm_rd16(gd::IntroVideoEnabled), 0xFFFFu);
    }
}

}  // namespace
