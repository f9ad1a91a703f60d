// The options pages: the on/off word and the key-binding text, the options
// page's items by language and stage count with their actions, the game
// switches turned over, the volume cycles with their previews, and the stage
// choice (a damaged stage count included). Every page is entered the way the
// player reaches it, from the options page, unless a page's own start
// matters.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <cstdio>
#include <cstring>
#include "machine/gheap.h"
#include "vbrt/bstr.h"

using namespace fek;

namespace {

const keys none;
keys with(bool keys::*a) {
    keys k;
    k.*a = true;
    return k;
}

// The literals of these pages under a three-digit tag of their address.
const uint32_t kLits[] = {
    // on/off words, the binding separator
    0x4141F0, 0x4141FC, 0x414208, 0x414214, 0x414220, 0x41422C, 0x41423C,
    // options page
    0x4145B8, 0x4145C8, 0x4145D8, 0x4145EC, 0x414604, 0x414620, 0x41463C, 0x41465C, 0x41466C, 0x41467C,
    0x4144FC, 0x4144E8, 0x4145A8, 0x414498, 0x41468C, 0x4144D8,
    // game switches
    0x41469C, 0x41489C, 0x414A44, 0x4146C8, 0x4148BC, 0x414704, 0x414754, 0x4148E8, 0x41491C, 0x414A68,
    0x414A9C, 0x4147A8, 0x414834, 0x414964, 0x4149AC, 0x414ADC, 0x414B08, 0x414880, 0x4147FC, 0x414A10, 0x414B38,
    // volumes
    0x414B60, 0x414C08, 0x414C58, 0x414B94, 0x4149F8, 0x414C2C, 0x414C7C, 0x414BDC, 0x414C94, 0x414BF0,
    0x414C40, 0x414CA4,
    // stages
    0x4154EC, 0x415500, 0x415510, 0x415520, 0x415544, 0x415570,
};
std::string tag(uint32_t a) {
    char b[8];
    std::snprintf(b, sizeof b, "%03X", a & 0xFFFu);
    return b;
}

// The driver's locals seen from a body double (the frame's temporaries start at esp + 4).
uint32_t local(guest_cpu* cpu, uint32_t off) { return cpu->esp + 4u + 0x2C0u - off; }
enum : uint32_t {
    L_PANEL_SLIDE = 0x24u, L_TEXT_LIST = 0x200u, L_BACKUP = 0x138u, L_CAPTURED = 0x13Cu, L_ROW = 0x210u,
};
enum : uint32_t { BODY_30 = 0x55CE5A, BODY_31 = 0x55DD63, BODY_32 = 0x55F100, BODY_33 = 0x5603C7, BODY_40 = 0x5653A8 };
enum : uint32_t { BODY_DOUBLE = 0x5AAAA0u };

class Options : public FrontEndTest {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        gi_import("__vbaCopyBytes");
        for (uint32_t a : kLits) gi_lit_bstr(a, tag(a).c_str());
        gi_lit_r8(0x402668, 40.0);  // a sound volume is shown as (volume + 5000) / 40
        gi_lit_bstr(0x41F43C, "Esc");
        gi_lit_bstr(0x424140, "Spc");
        gm_wr32(me + me::SndMenuA, 5);
        gm_wr32(me + me::SndMenuC, 6);
        gm_wr32(me + me::MenuPanelQuad, 7);
        gm_wr32(gd::SoundVolume, (uint32_t)-1000);
        gm_wr32(gd::MessageSoundVolume, 0);
        gm_wr32(gd::MusicVolume, 90);
        gm_wr32(gd::HighestStageReached, 0);
        language(kLangOther);
        // Sounds with the volume they are played at.
        gi_trace_form1(f1::g_004EEAA0, "sound", "L.....", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.back() += " @" + std::to_string(gm_rdi32(gm_rd32(a[4] + 8)));
            return 0u;
        });
        set_page(3);
    }
    // Page 3's body is the given one: the run starts on that page.
    void start_on(uint32_t body) { gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + 2u), body); }
    // A page's entry leads to a body double that runs `hook` and ends the run.
    void page_to_double(int page, gi_hook hook) {
        gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + (uint32_t)(page - 1)), BODY_DOUBLE);
        gi_proc_double(BODY_DOUBLE, "body", 0, 0, [hook](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            hook(cpu, a);
            gm_wr32(gd::GameState, 10);
            return 0u;
        });
    }
    // The pass-1 lines of a list drawn at x in frame k: text and colour.
    std::vector<std::string> rows(int k, int x) const {
        std::vector<std::string> v;
        for (const std::string& l : frame(k)) {
            char t[64];
            int tx, y, dc, colour;
            if (std::sscanf(l.c_str(), "text %63s %d %d %d %d", t, &tx, &y, &dc, &colour) == 5 && tx == x)
                v.push_back(std::string(t) + (colour == 0xC0C0C0 ? " on" : " off"));
        }
        return v;
    }
    // The heights of the first pass of the rows at x in frame k.
    std::vector<int> heights(int k, int x) const {
        std::vector<int> v;
        for (const std::string& l : frame(k)) {
            char t[64];
            int tx, y;
            if (std::sscanf(l.c_str(), "text %63s %d %d", t, &tx, &y) == 3 && tx == x) v.push_back(y);
        }
        return v;
    }
    // The selected row's text in frame k (the second pass in white).
    std::string selected(int k, int x) const {
        for (const std::string& l : frame(k)) {
            char t[64];
            int tx, y, dc, colour;
            if (std::sscanf(l.c_str(), "text %63s %d %d %d %d", t, &tx, &y, &dc, &colour) == 5 && tx == x + 1 &&
                colour == 0xFFFFFF)
                return t;
        }
        return "";
    }
    // The last frame of the run.
    int last_frame() const { return count("poll") - 1; }
    // From the options page to item `item`'s sub-page, then frames for its panel to come to rest.
    void enter(int item) {
        script = {none};
        for (int k = 0; k < item; k++) script.insert(script.end(), {with(&keys::down), none});
        script.push_back(with(&keys::confirm));
        for (int k = 0; k < 30; k++) script.push_back(none);
    }
    void press(bool keys::*a) { script.insert(script.end(), {with(a), none}); }
};

// ---- the on/off word and the binding text ----------------------------------------------

TEST_F(Options, OnOffWordPerLanguageOnlyZeroIsOffAndAnUnknownLanguageGivesNothing) {
    const struct { const char* lang; int16_t value; const char* word; } cases[] = {
        {kLangOther, 0, "208"},   {kLangOther, -1, "1FC"},   {kLangOther, 1, "1FC"},
        {kLangDefault, 0, "220"}, {kLangDefault, -1, "214"}, {kLangDefault, 1, "214"},
        {kLangCharset, 0, "23C"}, {kLangCharset, -1, "22C"}, {kLangCharset, 1, "22C"},
        {"zz", 0, ""},            {"zz", -1, ""},            {"", 1, ""},
    };
    for (const auto& t : cases) {
        language(t.lang);
        uint32_t value = kit_alloc(4), result = kit_alloc(4);
        gm_wr16(value, (uint16_t)t.value);
        gm_wr32(result, kit_bstr("old"));
        gi_result r = gi_run(0x559530, {me, value, result});
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(kit_read_bstr(gm_rd32(result)), t.word) << t.lang << " " << t.value;
    }
}

TEST_F(Options, BindingTextMainKeyThenTheSeparatorAndTheExtraKeyWhenOneIsBound) {
    const struct { int32_t a, b; const char* text; } cases[] = {
        {1, 0, "Esc"},            // no extra key
        {1, 57, "Esc1F0Spc"},     // both
        {0, 57, "1F0Spc"},        // only the extra key: the name of code 0 (empty) first
        {250, 0, "250"},          // a code without a name is its number
        {0, 0, ""},
    };
    for (const auto& t : cases) {
        uint32_t a = kit_var((uint32_t)t.a), b = kit_var((uint32_t)t.b), result = kit_alloc(4);
        gi_result r = gi_run(0x559400, {me, a, b, result});
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(kit_read_bstr(gm_rd32(result)), t.text) << t.a << " " << t.b;
    }
}

// ---- the options page --------------------------------------------------------------------

TEST_F(Options, ItemsByLanguageAndStagesReached) {
    const struct { const char* lang; int32_t stages; int32_t size; std::vector<std::string> items; } cases[] = {
        {kLangCharset, 0, 3, {"380", "5B8", "5C8", "5D8", "4FC", "-"}},
        {kLangCharset, 5, 3, {"380", "5B8", "5C8", "5D8", "4FC", "-"}},  // no stage choice in this language
        {kLangOther, 0, 3, {"5EC", "604", "620", "63C", "4E8", "-"}},
        {kLangOther, 5, 4, {"5EC", "604", "620", "63C", "498", "4E8"}},
        {kLangDefault, 0, 3, {"440", "65C", "66C", "67C", "5A8", "-"}},
        {"zz", -1, 4, {"440", "65C", "66C", "67C", "68C", "5A8"}},      // any count but 0 offers the stages
    };
    for (const auto& t : cases) {
        SetUp();
        for (int k = 0; k < (int)gi_array_count("me", me::MenuItemTexts); k++)
            gm_wr32(gk_fixed_elem(me + me::MenuItemTexts, k), kit_bstr("-"));
        language(t.lang);
        gm_wr32(gd::HighestStageReached, (uint32_t)t.stages);
        start_on(BODY_30);
        script = {none};
        stop_after = 1;
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(gm_rdi32(me + me::MenuPageSize), t.size) << t.lang << " " << t.stages;
        for (int k = 0; k < 6; k++) EXPECT_EQ(item(k), t.items[(size_t)k]) << t.lang << " " << t.stages << " " << k;
    }
}

TEST_F(Options, ItemActionsWithThePulseTheSoundAndWhatTheNextPageStartsFrom) {
    const struct { int32_t stages; int downs; int page; int32_t slide; int32_t selection; } cases[] = {
        // the panel offsets as the next page sees them, once eased by the frame's end (460, 320, 700)
        {5, 0, 31, 344, 0}, {5, 1, 32, 239, 1}, {5, 2, 33, 524, 2}, {5, 3, 40, 0, 0}, {5, 4, 3, 0, 2},
        {0, 3, 3, 0, 2},    // the fourth item is the back item while no stage was reached
    };
    for (const auto& t : cases) {
        SetUp();
        gm_wr32(gd::HighestStageReached, (uint32_t)t.stages);
        for (uint32_t k = 0; k < 264; k += 4) gm_wr32(gd::KeyConfig + k, 0x100u + k);
        int32_t slide = -1, selected = -1, captured = 0;
        bool backup = false;
        for (int p : {31, 32, 33, 40})
            page_to_double(p, [&](guest_cpu* cpu, const std::vector<uint32_t>&) {
                slide = gm_rdi32(local(cpu, L_PANEL_SLIDE));
                selected = gm_rdi16(local(cpu, L_TEXT_LIST) + rec::TextListRecord::Selected);
                captured = gm_rdi32(local(cpu, L_CAPTURED));
                backup = std::memcmp(gmem_range(local(cpu, L_BACKUP), 264, "test"), gmem_range(gd::KeyConfig, 264, "test"),
                                     264) == 0;
                return 0u;
            });
        start_on(BODY_30);
        script = {none};
        for (int k = 0; k < t.downs; k++) script.insert(script.end(), {with(&keys::down), none});
        script.insert(script.end(), {with(&keys::confirm), none});
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(page(), t.page) << t.downs;
        EXPECT_EQ(gm_rdi32(me + me::MenuSelection), t.selection) << t.downs;
        EXPECT_EQ(count("rumble 2500"), 1);
        EXPECT_EQ(count("sound 7 @-1000"), 1);
        EXPECT_EQ(count("flash"), 1);
        if (t.page == 31 || t.page == 32 || t.page == 33) {
            EXPECT_EQ(slide, t.slide);
            EXPECT_EQ(selected, 3);
        }
        EXPECT_EQ(backup, t.page == 33);
        EXPECT_EQ(captured, t.page == 33 ? -1 : 0);
    }
}

TEST_F(Options, ConfirmHeldFromTheMainPageWaitsBackReturnsWithoutSound) {
    start_on(BODY_30);
    script = {with(&keys::confirm), with(&keys::confirm), none, with(&keys::back), none};
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 2);
    EXPECT_EQ(count("rumble 2500"), 0);
    EXPECT_EQ(count_prefix("sound"), 0);
    EXPECT_EQ(count("flash"), 1);
}

// ---- the game switches ---------------------------------------------------------------------

TEST_F(Options, SwitchesTurnOverOnConfirmAndTheListSkipsItsBlankRows) {
    gm_wr16(me + me::BeamAlternationOption, 0);
    gm_wr16(me + me::OptionFlagA, 1);
    gm_wr16(me + me::ShipDriftOption, 0xFFFF);
    start_on(BODY_30);
    enter(0);
    const int rest = (int)script.size() - 1;
    press(&keys::confirm);  // row 3
    press(&keys::down);     // 4
    press(&keys::confirm);
    press(&keys::down);     // 5
    press(&keys::confirm);
    press(&keys::down);     // 7, past the blank row 6
    const int at_back = (int)script.size();
    press(&keys::down);     // 3 again, past the heading
    const int wrapped = (int)script.size();
    for (int k = 0; k < 3; k++) press(&keys::down);  // 7
    press(&keys::confirm);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(gm_rdi16(me + me::BeamAlternationOption), -1);
    EXPECT_EQ(gm_rdi16(me + me::OptionFlagA), -2);  // a 16-bit Not, not a Boolean
    EXPECT_EQ(gm_rdi16(me + me::ShipDriftOption), 0);
    EXPECT_EQ(count("sound 5 @-1000"), 3);
    EXPECT_EQ(count("sound 7 @-1000"), 2);  // the options page's confirm and the back row
    EXPECT_EQ(count("rumble 2500"), 1);     // only the options page pulses
    EXPECT_EQ(page(), 30);
    EXPECT_EQ(count("rect 7 674 245 800 505"), 1);  // the panel's first frame
    EXPECT_EQ(rows(rest, 385), (std::vector<std::string>{"69C off", "6C8 off", "754 on", "7A8 on", "8801FC on", "4E8 on"}));
    EXPECT_EQ(heights(rest, 385), (std::vector<int>{255, 275, 315, 335, 355, 395}));  // 20 apart from 255
    EXPECT_EQ(selected(at_back, 385), "4E8");
    EXPECT_EQ(selected(wrapped, 385), "704");
    EXPECT_EQ(rows(last_frame() - 1, 385),
              (std::vector<std::string>{"69C off", "6C8 off", "704 on", "7A8 on", "880208 on", "4E8 on"}));
}

TEST_F(Options, AnUnknownLanguageLeavesTheRowsAndDownReturnsOnEveryListPage) {
    for (int item : {0, 1, 2}) {
        SetUp();
        language("zz");
        start_on(BODY_30);
        enter(item);
        press(&keys::down);
        press(&keys::up);
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end()) << item;
        EXPECT_EQ(page(), 31 + item);
        EXPECT_TRUE(rows(last_frame(), item == 0 ? 385 : item == 1 ? 540 : 390).empty());
    }
}

// ---- the volumes -------------------------------------------------------------------------

TEST_F(Options, VolumeCyclesWithTheMusicSentAndThePreviewsAtTheNewVolume) {
    const struct { int row; uint32_t cell; int32_t from, to; const char* line; const char* shown; } cases[] = {
        {3, gd::MusicVolume, 100, 0, "ogg_volume 0", "9F80"},
        {3, gd::MusicVolume, 95, 100, "ogg_volume 100", "9F8100"},  // the top itself is kept
        {3, gd::MusicVolume, 7, 12, "ogg_volume 12", "9F812"},
        // Shown through CLng: 500 / 40 = 12.5 rounds to 12, 1500 / 40 = 37.5 to 38.
        {4, gd::SoundVolume, -10000, -4500, "sound 5 @-4500", "BDC12"},
        {4, gd::SoundVolume, -3750, -3500, "sound 5 @-3500", "BDC38"},
        {4, gd::SoundVolume, 0, -10000, "sound 5 @-10000", "BDC0"},  // a negative number shows 0
        {4, gd::SoundVolume, -250, 0, "sound 5 @0", "BDC125"},
        {4, gd::SoundVolume, -5250, -5000, "sound 5 @-5000", "BDC0"},  // the lowest step itself is kept
        {4, gd::SoundVolume, -1000, -750, "sound 5 @-750", "BDC106"},
        {5, gd::MessageSoundVolume, -1000, -750, "sound 6 @-750", "BF0106"},
        {5, gd::MessageSoundVolume, -6000, -4500, "sound 6 @-4500", "BF012"},
    };
    for (const auto& t : cases) {
        SetUp();
        gm_wr32(t.cell, (uint32_t)t.from);
        start_on(BODY_30);
        enter(1);
        for (int k = 3; k < t.row; k++) press(&keys::down);
        press(&keys::confirm);
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(gm_rdi32(t.cell), t.to) << t.line;
        EXPECT_EQ(count(t.line), 1) << t.line;
        const std::vector<std::string> shown = rows(last_frame(), 540);
        ASSERT_GE(shown.size(), (size_t)t.row) << t.line;
        EXPECT_EQ(shown[(size_t)(t.row - 1)], std::string(t.shown) + " on") << t.line;
        EXPECT_EQ(count("rumble 2500"), 1);  // the options page's only
    }
}

TEST_F(Options, VolumesWithSoundOffStepSilentlyAndTheBackRowReturns) {
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    start_on(BODY_30);
    enter(1);
    press(&keys::confirm);  // music 90 -> 95
    press(&keys::down);
    press(&keys::confirm);  // sound -1000 -> -750
    for (int k = 0; k < 2; k++) press(&keys::down);  // 7
    const int before = (int)script.size();
    press(&keys::confirm);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(gm_rdi32(gd::MusicVolume), 95);
    EXPECT_EQ(gm_rdi32(gd::SoundVolume), -750);
    EXPECT_EQ(count_prefix("ogg_volume"), 0);
    EXPECT_EQ(count_prefix("sound"), 0);
    EXPECT_EQ(page(), 30);
    EXPECT_EQ(rows(before, 540),
              (std::vector<std::string>{"B60 off", "B94 off", "9F895 on", "BDC106 on", "BF0125 on", "4E8 on"}));
    EXPECT_EQ(heights(before, 540), (std::vector<int>{255, 275, 315, 335, 355, 395}));
    EXPECT_EQ(count("rect 7 719 245 800 445"), 1);  // the panel's first frame, right of the options page
}

// ---- the stage choice ----------------------------------------------------------------------

TEST_F(Options, StageChoiceItemsAndAStageStartedAsASingleRun) {
    // held_back: back is held from the page's first frame on, through the confirm
    // (confirm and back keep latches of their own: the held back never acts).
    const struct {
        int32_t reached; int downs; int32_t size; std::vector<std::string> items; const char* path; bool held_back;
    } cases[] = {
        {0, 0, 0, {"68C", "5A8", "500", "510"}, nullptr, false},
        {1, 0, 1, {"68C", "4EC", "5A8", "510"}, "520", false},
        {2, 1, 2, {"68C", "4EC", "500", "5A8"}, "544", false},
        {5, 2, 3, {"68C", "4EC", "500", "510"}, "570", false},
        {1, 0, 1, {"68C", "4EC", "5A8", "510"}, "520", true},
    };
    for (const auto& t : cases) {
        SetUp();
        gm_wr32(gd::HighestStageReached, (uint32_t)t.reached);
        gm_wr32(me + me::CampaignScriptPosition, 77);
        gi_str(gd::GameDataPath, "old");
        for (int p : {10, 30}) page_to_double(p, [](guest_cpu*, const std::vector<uint32_t>&) { return 0u; });
        start_on(BODY_40);
        script = {none};
        for (int k = 0; k < t.downs; k++) script.insert(script.end(), {with(&keys::down), none});
        script.insert(script.end(), {with(&keys::confirm), none});
        if (t.held_back) {
            keys both = with(&keys::back);
            both.confirm = true;
            script = {with(&keys::back), both, none};
        }
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(gm_rdi32(me + me::MenuPageSize), t.size);
        for (int k = 0; k < 4; k++) EXPECT_EQ(item(k), t.items[(size_t)k]) << t.reached << " " << k;
        EXPECT_EQ(count("rumble 2500"), 1);
        EXPECT_EQ(count("sound 7 @-1000"), 1);
        if (t.path) {
            EXPECT_EQ(page(), 10);
            EXPECT_EQ(gm_rdi16(me + me::CampaignMode), -1);
            EXPECT_EQ(gm_rdi32(me + me::CampaignScriptPosition), 0);
            EXPECT_EQ(kit_read_bstr(gm_rd32(gd::GameDataPath)), t.path);
        } else {
            EXPECT_EQ(page(), 30);  // the back item
            EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 3);
            EXPECT_EQ(kit_read_bstr(gm_rd32(gd::GameDataPath)), "old");
        }
    }
}

TEST_F(Options, StageChoiceBackActionInTheCharsetLanguage) {
    language(kLangCharset);
    gm_wr32(gd::HighestStageReached, 2);
    page_to_double(30, [](guest_cpu*, const std::vector<uint32_t>&) { return 0u; });
    start_on(BODY_40);
    script = {none, with(&keys::back), none};
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(item(0), "398");
    EXPECT_EQ(item(3), "4FC");
    EXPECT_EQ(page(), 30);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 3);
    EXPECT_EQ(count("rumble 2500"), 0);
    EXPECT_EQ(count_prefix("sound"), 0);
}

TEST_F(Options, ANegativeStageCountBelowMinusOneShowsTheTitleAloneAndLeavesTheHeapAlone) {
    gm_wr32(gd::HighestStageReached, (uint32_t)-2);
    const uint32_t data = gm_rd32(me + me::MenuItemTexts);
    uint8_t header[8];
    std::memcpy(header, gmem_range(data - 8, 8, "test"), 8);
    start_on(BODY_40);
    script = {none, none, none};
    stop_after = 3;
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(gm_rdi32(me + me::MenuPageSize), -2);
    EXPECT_EQ(item(0), "68C");
    EXPECT_EQ(std::memcmp(header, gmem_range(data - 8, 8, "test"), 8), 0);
    EXPECT_TRUE(gheap_is_block(data));
    EXPECT_EQ(kit_log_count("g_00559630 MenuItemTexts: índice -1 fora dos limites"), 1);
}

}  // namespace
