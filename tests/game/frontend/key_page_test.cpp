// The key configuration page, entered from the options page: the rows of a
// keyboard and of a joystick row with the real key names, a key captured
// with an extra key taken during the release wait, Escape cancelling, back
// undoing what was not committed, the device cycle, the force-feedback
// switch and the rumble strength with their pulses, and damaged control
// schemes shown and edited as the keyboard.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <cstdio>
#include <cstring>
#include "vbrt/variant.h"

using namespace fek;

namespace {

const keys none;
keys with(bool keys::*a) {
    keys k;
    k.*a = true;
    return k;
}
keys holding(std::set<int> codes) {
    keys k;
    k.codes = std::move(codes);
    return k;
}

// The page's literals under a three-digit tag of their address.
const uint32_t kLits[] = {
    0x414CBC, 0x415000, 0x415244, 0x414CE8, 0x41501C, 0x4144A8, 0x414D24, 0x415044, 0x415264, 0x414D44, 0x415064,
    0x415280, 0x414D9C, 0x415094, 0x4152B0, 0x414DD8, 0x414DFC, 0x4150C4, 0x4152E0, 0x414E3C, 0x4150DC, 0x4152FC,
    0x414E50, 0x4150FC, 0x41531C, 0x414E64, 0x415110, 0x415330, 0x414E78, 0x415120, 0x415344, 0x414E90, 0x415134,
    0x41535C, 0x414EA8, 0x415148, 0x415370, 0x414EC4, 0x415384, 0x414ED8, 0x41515C, 0x41539C, 0x414F18, 0x415194,
    0x4153E8, 0x414F38, 0x4151B4, 0x415410, 0x414D80, 0x415438, 0x414F60, 0x415464, 0x414F74, 0x415478, 0x414F90,
    0x4151E8, 0x4154A0, 0x414FC8, 0x415224, 0x4154C4, 0x4144E8, 0x4144D8, 0x4144FC, 0x414E14, 0x414E28,
    0x4141F0, 0x4141FC, 0x414208, 0x414214, 0x414220, 0x41422C, 0x41423C,
    0x4145B8, 0x4145C8, 0x4145D8, 0x4145EC, 0x414604, 0x414620, 0x41463C, 0x41465C, 0x41466C, 0x41467C,
};
std::string tag(uint32_t a) {
    char b[8];
    std::snprintf(b, sizeof b, "%03X", a & 0xFFFu);
    return b;
}

enum : uint32_t { BODY_30 = 0x55CE5A, LIST_X = 390 };
enum : int { KEY_ESC = 1, KEY_A = 30, KEY_Z = 44, KEY_SPACE = 57 };

uint32_t main_key(int r, int a) { return gd::KeyConfig + 40u * (uint32_t)r + 4u * (uint32_t)a; }
uint32_t extra_key(int r, int a) { return gd::KeyConfig + 120u + 40u * (uint32_t)r + 4u * (uint32_t)a; }
uint32_t menu_key(int s) { return gd::KeyConfig + 240u + 4u * (uint32_t)s; }
uint32_t scheme_cell(int r) { return gd::KeyConfig + 252u + 4u * (uint32_t)r; }

class KeyPage : public FrontEndTest {
public:
    uint32_t buttons = 0, names = 0, present = 0, flag = 0, feedback = 0, rumble = 0;
    int rest = 0;  // the first frame with the list at rest
    std::vector<int32_t> volumes;  // the volume of every sound played
    void SetUp() override {
        FrontEndTest::SetUp();
        volumes.clear();
        // Three volumes apart: every sound of these pages plays at SoundVolume.
        gm_wr32(gd::SoundVolume, (uint32_t)-1200);
        gm_wr32(gd::MessageSoundVolume, (uint32_t)-300);
        gm_wr32(gd::MusicVolume, 70);
        gi_trace_form1(f1::g_004EEAA0, "sound", "L.....", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            volumes.push_back(gm_rdi32(gm_rd32(a[4] + 8)));
            return 0u;
        });
        for (const char* n : {"__vbaCopyBytes", "__vbaVarCat", "__vbaStrVarMove", "__vbaVarDup"}) gi_import(n);
        gi_import("#660", lit::FormatSlot);
        for (uint32_t a : kLits) gi_lit_bstr(a, tag(a).c_str());
        gi_lit_bstr(0x414FBC, "0.0");  // the rumble strength's format
        gi_lit_r4(0x401400, 0.0f);     // the row value that shows row 0
        gi_lit_r4(0x401738, 2.0f);     // the highest row
        gi_lit_r8(0x401840, 100.0);    // the rumble strength shown in hundreds
        // Key names of the real key name function.
        gi_lit_bstr(0x41F43C, "Esc");
        gi_lit_bstr(0x42724C, "A");
        gi_lit_bstr(0x4266F8, "Z");
        gi_lit_bstr(0x424140, "Spc");
        gi_lit_bstr(lit::JoyNamePrefix, "J");
        gi_lit_bstr(lit::JoyButtonInfix, "b");
        gi_lit_bstr(lit::JoyButtonSuffix, ")");
        // The joysticks' tables: none present unless a test says so.
        buttons = gi_declared_array("gd", 0, gd::JoyButtonCode);
        for (int j = 0; j < 2; j++)
            for (int b = 0; b < 32; b++) gm_wr16(gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b), (uint16_t)(216 + 35 * j + b));
        names = gi_declared_array("gd", 0, gd::JoystickNames);
        gi_str(gk_fixed_elem(gd::JoystickNames, 0), "PadA");
        gi_str(gk_fixed_elem(gd::JoystickNames, 1), "PadB");
        present = gi_declared_array("gd", 0, gd::JoystickPresent);
        flag = gi_declared_array("gd", 0, gd::JoystickFlag);
        feedback = gi_declared_array("gd", 0, gd::ForceFeedbackEnabled);
        rumble = gi_declared_array("me", me, me::RumbleStrength);
        gm_wr32(gk_fixed_elem(me + me::RumbleStrength, 0), 9500);
        gm_wr32(gk_fixed_elem(me + me::RumbleStrength, 1), 500);
        // Row 0 of the keyboard: SHOOT on Space; the menu keys.
        gm_wr32(main_key(0, 4), KEY_SPACE);
        gm_wr32(menu_key(0), KEY_ESC);
        gm_wr32(menu_key(1), 216 + 8);
        gm_wr32(menu_key(2), 216 + 35 + 8);
        gm_wr32(me + me::SndMenuA, 5);
        gm_wr32(me + me::MenuPanelQuad, 7);
        language(kLangOther);
        // The default keys: main key 100 * scheme + 10 + action, no extra keys.
        gi_trace_form1(f1::g_00504BA0, "defaults", "vv", [](guest_cpu*, const std::vector<uint32_t>& a) {
            const int r = (int16_t)a[1], s = (int16_t)a[2];
            for (int k = 0; k < 10; k++) {
                gm_wr32(main_key(r, k), (uint32_t)(100 * s + 10 + k));
                gm_wr32(extra_key(r, k), 0);
            }
            gm_wr32(scheme_cell(r), (uint32_t)s);
            return 0u;
        });
        // A pulse names its joystick.
        gi_trace_proc(0x57A190, "rumble", "L.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            if (gm_rd16(a[1]) == VT_I4) trace.back() += " j" + std::to_string(gm_rdi32(a[1] + 8));
            return 0u;
        });
        // From the options page to the key page, the panel left to come to rest.
        set_page(3);
        gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + 2u), BODY_30);
        script = {none, with(&keys::down), none, with(&keys::down), none, with(&keys::confirm)};
        for (int k = 0; k < 24; k++) script.push_back(none);
        rest = (int)script.size() - 1;
    }
    void TearDown() override {
        for (int32_t v : volumes) EXPECT_EQ(v, -1200);
        FrontEndTest::TearDown();
    }
    void press(bool keys::*a, int times = 1) {
        for (int k = 0; k < times; k++) script.insert(script.end(), {with(a), none});
    }
    int mark() const { return (int)script.size(); }
    bool run(int extra = 0) {
        stop_after = (int)script.size() + extra;
        return run_front_end();
    }
    // The list's rows of frame k: text and on/off (pass 1), the selected one marked "*", "*y" while yellow.
    std::vector<std::string> rows(int k) const {
        std::vector<std::string> v;
        for (const std::string& l : frame(k)) {
            char t[96];
            int x, y, dc, colour;
            if (std::sscanf(l.c_str(), "text %95s %d %d %d %d", t, &x, &y, &dc, &colour) != 5) continue;
            if (x == (int)LIST_X) v.push_back(std::string(t) + (colour == 0xC0C0C0 ? " on" : " off"));
            if (x == (int)LIST_X + 1 && colour == 0xFFFFFF) v.back() += " *";
            if (x == (int)LIST_X + 1 && colour == 0x00FFFF) v.back() += " *y";
        }
        return v;
    }
    std::string row_with(int k, const std::string& prefix) const {
        for (const std::string& r : rows(k))
            if (r.compare(0, prefix.size(), prefix) == 0) return r;
        return "";
    }
    int frame_of(size_t at) const {
        int n = 0;
        for (size_t i = 0; i < at && i < trace.size(); i++) n += trace[i] == "poll";
        return n - 1;
    }
};

TEST_F(KeyPage, KeyboardRowsAtRestAndTheRowLabelCycling) {
    press(&keys::confirm);  // row 3: row 1
    const int row1 = mark();
    press(&keys::confirm);  // row 2
    const int row2 = mark();
    press(&keys::confirm);  // back to row 0
    const int row0 = mark();
    // Rows 1 and 2 hold keys of their own, so a row's cells are told apart from its neighbours'.
    gm_wr32(main_key(1, 4), KEY_A);
    gm_wr32(main_key(2, 4), KEY_Z);
    gm_wr32(extra_key(2, 4), KEY_SPACE);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(count("rect 7 824 110 800 595"), 1);  // the panel's first frame: 700 eased once, from 300
    // The panel is drawn by its quad handle with a False flag.
    const size_t panel = gi_trace_find("rect 7 824 110 800 595");
    ASSERT_LT(panel + 1, trace.size());
    EXPECT_EQ(trace[panel + 1], "draw 7 0");
    EXPECT_EQ(rows(rest), (std::vector<std::string>{"CBC off", "CE8 off", "DD8D24 on *", "E3CDFC on", "E50 on",
                                                    "E64 on", "E78 on", "E90 on", "EA8Spc on", "EC4 on", "ED8 on",
                                                    "F18 on", "F38 on", "D80 on", "FC8 on", "4E8 on"}));
    EXPECT_EQ(row_with(row1, "DD8"), "DD8D44 on *");
    EXPECT_EQ(row_with(row2, "DD8"), "DD8D9C on *");
    EXPECT_EQ(row_with(row0, "DD8"), "DD8D24 on *");
    EXPECT_EQ(row_with(row1, "EA8"), "EA8A on");
    EXPECT_EQ(row_with(row2, "EA8"), "EA8Z1F0Spc on");
    EXPECT_EQ(row_with(row0, "EA8"), "EA8Spc on");
    EXPECT_EQ(row_with(row1, "EC4"), "EC4 on");  // the next action of row 1 has no key
    EXPECT_EQ(count("sound 5"), 3);
    EXPECT_EQ(volumes.size(), 4u);               // with the options page's confirm, all at SoundVolume
    EXPECT_EQ(count("rumble 2500"), 1);          // only the options page's confirm
}

TEST_F(KeyPage, ACapturedKeyWithTheExtraKeyHeldLongerThenBackUndoesIt) {
    press(&keys::down, 6);  // 3 -> 4 -> 6 (past the spacer) ... -> 10, SHOOT
    press(&keys::confirm);
    const int waiting = mark();
    for (int k = 0; k < 6; k++) script.push_back(with(&keys::down));  // locked: the selection stays
    script.push_back(holding({KEY_A, KEY_Z}));  // caught: the highest code held
    script.push_back(holding({KEY_A, KEY_Z}));  // the release wait's polls
    script.push_back(holding({KEY_A}));         // Z let go while A is held
    script.push_back(none);
    const int caught = mark();
    script.push_back(none);
    press(&keys::back);
    ASSERT_TRUE(run(1));
    // While waiting the list is locked and the selected row blinks every three frames.
    std::string blink;
    for (int k = waiting; k < waiting + 6; k++) blink += row_with(k, "EA8").find("*y") != std::string::npos ? "y" : "w";
    EXPECT_TRUE(blink == "yyywww" || blink == "wwwyyy" || blink == "yywwwy" || blink == "ywwwyy" ||
                blink == "wyyyww" || blink == "wwyyyw")
        << blink;
    // The phase: each frame adds one to the stage clock, from 0; the release waits' polls (each with a
    // pump) are no frames. Lit while clock / 3 is even: at a multiple of 6, plain 3 later.
    EXPECT_EQ(gm_rdi32(me + me::StageClock), count("poll") - count("pump"));
    auto clock_at = [this](int k) {
        const size_t at = gi_trace_find("poll", 0);
        size_t p = at;
        for (int i = 0; i < k; i++) p = gi_trace_find("poll", p + 1);
        int pumps = 0;
        for (size_t i = 0; i < p; i++) pumps += trace[i] == "pump";
        return k + 1 - pumps;
    };
    int checked = 0;
    for (int k = waiting; k < waiting + 6; k++)
        if (clock_at(k) % 3 == 0) {
            EXPECT_EQ(blink[(size_t)(k - waiting)], clock_at(k) % 6 == 0 ? 'y' : 'w') << clock_at(k);
            checked++;
        }
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(row_with(caught, "EA8"), "EA8Z1F0A on *");
    EXPECT_EQ(page(), 30);
    EXPECT_EQ(gm_rdi32(main_key(0, 4)), KEY_SPACE);  // back restored the keys
    EXPECT_EQ(gm_rdi32(extra_key(0, 4)), 0);
    EXPECT_EQ(count("sound 7"), 2);  // the options page's confirm and the action row
    EXPECT_EQ(count("pump"), 3);     // the confirm's release wait once, the key's twice
}

TEST_F(KeyPage, CommitThenBackKeepsTheKeysAndEscapeCancelsACapture) {
    gm_wr32(extra_key(0, 0), KEY_SPACE);  // cleared by a key captured alone
    press(&keys::down, 2);  // LEFT
    press(&keys::confirm);
    script.push_back(holding({KEY_A}));
    script.push_back(none);
    script.push_back(none);
    press(&keys::down);     // UP
    press(&keys::confirm);
    script.push_back(holding({KEY_ESC, KEY_Z}));  // Escape with another key: nothing stored
    script.push_back(holding({KEY_ESC}));
    script.push_back(none);
    script.push_back(none);
    press(&keys::up, 4);    // 7 -> 6 -> 4 -> 3 -> 21
    press(&keys::up);       // 20, commit
    press(&keys::confirm);
    press(&keys::back);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(page(), 30);
    EXPECT_EQ(gm_rdi32(main_key(0, 0)), KEY_A);
    EXPECT_EQ(gm_rdi32(extra_key(0, 0)), 0);
    EXPECT_EQ(gm_rdi32(main_key(0, 1)), 0);  // the cancelled capture stored nothing
    EXPECT_EQ(gm_rdi32(main_key(0, 4)), KEY_SPACE);
}

TEST_F(KeyPage, JoystickRowsShownPerLanguageWithTheMenuKeyFeedbackAndRumble) {
    const struct { const char* lang; const char* feedback; const char* rumble; const char* device; } cases[] = {
        {kLangOther, "F74False", "F9095.0", "E3CE14PadA)"},
        {kLangDefault, "F74220", "1E895.0", "0DCE14PadA)"},
        {kLangCharset, "47823C", "4A095.0", "2FCE14PadA)"},
    };
    for (const auto& t : cases) {
        // Three more frames at rest on the joystick keep no more of the heap: the
        // label and value texts joined for the feedback and rumble rows are given back.
        int live[2] = {0, 0};
        for (int more = 0; more < 2; more++) {
            SetUp();
            language(t.lang);
            gm_wr16(gk_fixed_elem(gd::JoystickPresent, 0), GK_TRUE);
            gm_wr16(gk_fixed_elem(gd::JoystickFlag, 0), GK_TRUE);
            gm_wr32(scheme_cell(0), 1);
            gm_wr32(main_key(0, 0), 212);       // joystick 0 left: no name in this fixture
            gm_wr32(main_key(0, 4), 216);       // button 1
            gm_wr32(extra_key(0, 4), KEY_SPACE);
            for (int k = 0; k < 3 * more; k++) script.push_back(none);
            press(&keys::confirm);  // row 1, the keyboard: the joystick's rows go blank
            const int row1 = mark();
            ASSERT_TRUE(run(1));
            live[more] = live_blocks();
            if (more) {
                EXPECT_EQ(live[1], live[0]) << t.lang;
                continue;
            }
            EXPECT_EQ(rows(row1).size(), 16u) << t.lang;
            const std::vector<std::string> r = rows(rest);
            ASSERT_EQ(r.size(), 19u) << t.lang;
            EXPECT_EQ(r[3], std::string(t.device) + " on") << t.lang;
            EXPECT_EQ(r[4].substr(r[4].size() - 7), "212 off") << t.lang;  // the directions cannot be selected
            EXPECT_EQ(r[7].substr(r[7].size() - 4), " off") << t.lang;
            EXPECT_EQ(r[8].substr(r[8].size() - 14), "J1b1)1F0Spc on") << t.lang;
            EXPECT_EQ(r[14].substr(r[14].size() - 8), "J1b9) on") << t.lang;  // the menu key alone
            EXPECT_EQ(r[15], std::string(t.feedback) + " on") << t.lang;
            EXPECT_EQ(r[16], std::string(t.rumble) + " on") << t.lang;
        }
    }
}

TEST_F(KeyPage, RumbleStepsWithPulsesAndTheFeedbackSwitchPulsesAtFullStrength) {
    gm_wr16(gk_fixed_elem(gd::JoystickPresent, 1), GK_TRUE);
    gm_wr16(gk_fixed_elem(gd::JoystickFlag, 1), GK_TRUE);
    gm_wr32(scheme_cell(0), 2);
    gm_wr32(gk_fixed_elem(me + me::RumbleStrength, 1), 9500);
    press(&keys::up, 3);     // 21, 20, 18
    press(&keys::confirm);   // 10000
    const int first = mark();
    press(&keys::confirm);   // 500
    press(&keys::up);        // 17
    press(&keys::confirm);   // on
    for (int k = 0; k < 24; k++) script.push_back(none);
    ASSERT_TRUE(run());
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::RumbleStrength, 1)), 500);
    EXPECT_EQ(gm_rdi16(gk_fixed_elem(gd::ForceFeedbackEnabled, 1)), -1);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::RumbleStrength, 0)), 9500);  // joystick 0 untouched
    std::vector<std::string> pulses;
    for (const std::string& l : trace)
        if (l.rfind("rumble ", 0) == 0) pulses.push_back(l);
    EXPECT_EQ(pulses, (std::vector<std::string>{"rumble 2500", "rumble 10000 j1", "rumble 500 j1", "rumble 10000 j1"}));
    EXPECT_EQ(row_with(first, "F90"), "F90100.0 on *");
    EXPECT_EQ(count("sound 5"), 3);
    // The last pulse is stopped at the start of the twentieth frame after it (the options page's
    // pulse was stopped before, the exit stops once more).
    EXPECT_EQ(count("rumble_stop"), 3);
    size_t last = 0;
    for (size_t i = 0; i < trace.size(); i++)
        if (trace[i].rfind("rumble ", 0) == 0) last = i;
    EXPECT_EQ(frame_of(gi_trace_find("rumble_stop", last)), frame_of(last) + 20);
}

TEST_F(KeyPage, TheDeviceRowSkipsMissingJoysticksAndResetsTheRowToItsDefaults) {
    press(&keys::down);     // 4
    press(&keys::confirm);  // no joystick: the keyboard again
    ASSERT_TRUE(run(1));
    EXPECT_EQ(count("defaults 0 0"), 1);
    EXPECT_EQ(gm_rdi32(scheme_cell(0)), 0);
    EXPECT_EQ(gm_rdi32(main_key(0, 4)), 14);
    EXPECT_EQ(count("sound 5"), 1);

    SetUp();
    gm_wr16(gk_fixed_elem(gd::JoystickPresent, 1), GK_TRUE);
    press(&keys::down);
    press(&keys::confirm);  // joystick 1, past the missing joystick 0
    press(&keys::confirm);  // the keyboard
    ASSERT_TRUE(run(1));
    EXPECT_EQ(count("defaults 0 2"), 1);
    EXPECT_EQ(count("defaults 0 0"), 1);
    EXPECT_EQ(gm_rdi32(scheme_cell(0)), 0);
}

TEST_F(KeyPage, BackUndoesADeviceChangeOnEveryKeyRow) {
    // The whole record comes back: row 2's scheme is its last Long.
    for (int r = 0; r < 3; r++) {
        SCOPED_TRACE(r);
        SetUp();
        gm_wr16(gk_fixed_elem(gd::JoystickPresent, 0), GK_TRUE);
        gm_wr32(main_key(r, 4), KEY_SPACE);
        press(&keys::confirm, r);  // row 3: key row r
        press(&keys::down);        // 4
        press(&keys::confirm);     // joystick 0 with its default keys
        press(&keys::back);
        ASSERT_TRUE(run(1));
        EXPECT_EQ(count("defaults " + std::to_string(r) + " 1"), 1);
        EXPECT_EQ(page(), 30);
        EXPECT_EQ(gm_rdi32(scheme_cell(r)), 0);
        EXPECT_EQ(gm_rdi32(main_key(r, 4)), KEY_SPACE);
    }
}

TEST_F(KeyPage, AMenuKeyCapturedForTheJoystickWithAButtonOverTheKeyboard) {
    gm_wr16(gk_fixed_elem(gd::JoystickPresent, 0), GK_TRUE);
    gm_wr32(scheme_cell(0), 1);
    press(&keys::up, 3);    // 21, 20, 16 (17 and 18 are off without feedback)
    press(&keys::confirm);
    script.push_back(holding({KEY_Z, 216 + 3}));
    script.push_back(none);
    script.push_back(none);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(gm_rdi32(menu_key(1)), 216 + 3);
    EXPECT_EQ(gm_rdi32(menu_key(0)), KEY_ESC);
    EXPECT_EQ(gm_rdi32(menu_key(2)), 216 + 35 + 8);
}

TEST_F(KeyPage, TheLastKeyboardCodeAndAJoystickButtonHeldAloneAreCaptured) {
    press(&keys::down, 2);  // LEFT
    press(&keys::confirm);
    script.push_back(holding({211}));  // the highest keyboard code
    script.push_back(none);
    script.push_back(none);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(gm_rdi32(main_key(0, 0)), 211);

    SetUp();
    gm_wr16(gk_fixed_elem(gd::JoystickPresent, 0), GK_TRUE);
    gm_wr32(scheme_cell(0), 1);
    press(&keys::up, 4);    // 21, 20, 16, 15: the last action
    press(&keys::confirm);
    script.push_back(holding({216 + 3}));
    script.push_back(holding({216 + 3}));  // still held in the release wait: not its own extra key
    script.push_back(none);
    script.push_back(none);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(gm_rdi32(main_key(0, 9)), 216 + 3);
    EXPECT_EQ(gm_rdi32(extra_key(0, 9)), 0);
}

TEST_F(KeyPage, DamagedControlSchemesShowAndEditAsTheKeyboardAndWriteNothingBeyond) {
    for (int32_t damaged : {3, 7, -5, 0x7FFFFFFF}) {  // 3: one past the last scheme
        SetUp();
        gm_wr32(scheme_cell(0), (uint32_t)damaged);
        gm_wr16(gk_fixed_elem(gd::JoystickPresent, 0), GK_TRUE);
        uint8_t after[40];
        std::memcpy(after, gmem_range(gd::KeyConfig + 264, 40, "test"), 40);
        press(&keys::down, 2);  // 6: LEFT, selectable as on the keyboard
        press(&keys::confirm);
        script.push_back(holding({KEY_A}));
        script.push_back(none);
        const int caught = mark();
        press(&keys::up);       // 4
        press(&keys::confirm);  // the device cycle starts before the keyboard
        ASSERT_TRUE(run(1)) << damaged;
        const std::vector<std::string> r = rows(rest);
        ASSERT_EQ(r.size(), 16u) << damaged;
        EXPECT_EQ(r[3], "E3CDFC on") << damaged;
        EXPECT_EQ(r[4], "E50 on") << damaged;
        EXPECT_EQ(row_with(caught, "E50"), "E50A on *") << damaged;  // captured as on the keyboard
        EXPECT_EQ(count("defaults 0 0"), 1) << damaged;
        EXPECT_EQ(gm_rdi32(scheme_cell(0)), 0) << damaged;
        EXPECT_EQ(std::memcmp(after, gmem_range(gd::KeyConfig + 264, 40, "test"), 40), 0) << damaged;
    }
}

}  // namespace
