// The front end's driver: a walk over the main page to the quit wait, one
// frame's calls in order, the entry and exit by GameState, the main page's
// texts and transitions, the jump table of the pages and the music kept alive.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include "vbrt/bstr.h"
#include <algorithm>
#include <cmath>

using namespace fek;

namespace {

keys held(std::initializer_list<int> codes) {
    keys k;
    k.codes = codes;
    return k;
}
keys with(bool keys::*a, bool keys::*b = nullptr) {
    keys k;
    k.*a = true;
    if (b) k.*b = true;
    return k;
}
const keys none;
const std::initializer_list<int> kLOV = {0x26, 0x18, 0x2F};

// The TextList local of the front end seen from a body dispatched with no
// arguments: the frame's temporaries start at esp + 4 and the list lies
// 0xC0 bytes above (frame of 0x2C0 bytes, list at 0x200 below its top).
uint32_t g_text_list = 0;
enum : uint32_t { BODY_DOUBLE = 0x5AAAA0u };

class FrontEnd : public FrontEndTest {
public:
    // Points page `page`'s entry of the target table at the body double.
    void page_to_double(int page, gi_hook hook) {
        gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + (uint32_t)(page - 1)), BODY_DOUBLE);
        gi_proc_double(BODY_DOUBLE, "body", 0, 0, std::move(hook));
    }
};

TEST_F(FrontEnd, MainPageWalkDownThreeTimesToQuitThenWaitsForTheMenuKey) {
    gm_wr32(statics + st::MenuPage, 3);  // not the first call: no logos
    gm_wr32(gd::HighestStageReached, 0);
    script = {none, with(&keys::down), none, with(&keys::down), none, with(&keys::down), none,
              with(&keys::confirm, &keys::menu), with(&keys::menu), with(&keys::menu), none};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 3);
    EXPECT_EQ(gm_rdi32(me + me::MenuPageSize), 3);
    for (int k = 0; k < 5; k++) EXPECT_EQ(item(k), (std::vector<std::string>{"348", "358", "368", "380", "678"})[k]);
    EXPECT_EQ(item(5), "");
    EXPECT_EQ(count("pace 18"), 8);
    EXPECT_EQ(count("pump"), 3);  // the quit wait: three polls with the menu key still down
    EXPECT_EQ(count("priority"), 1);
    EXPECT_EQ(count("sound 7"), 1);  // SndMenuMove (Me+0x164) on the quit confirm
    EXPECT_EQ(count("flash"), 0);
    EXPECT_EQ(count("rumble 2500"), 1);
    EXPECT_EQ(count("stop_ogg"), 1);
    EXPECT_EQ(count("logo"), 0);
    // The quit wait comes after the music stop and the rumble stop.
    size_t stop = gi_trace_find("stop_ogg");
    EXPECT_LT(stop, gi_trace_find("priority"));
    EXPECT_LT(gi_trace_find("rumble_stop", stop), gi_trace_find("priority"));
}

TEST_F(FrontEnd, OneFrameInOrderAndThePageGlidingInFromTheLeft) {
    gm_wr32(statics + st::MenuPage, 3);
    // A frame starts drawn, with the scene flag and the menu reset off, one tick on.
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr16(me + me::SceneFlagC, 0xFFFF);
    gm_wr16(me + me::MenuStateReset, 0xFFFF);
    gm_wr32(me + me::StageClock, 41);
    script = {held(kLOV)};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(gm_rd16(me + me::DrawThisFrame), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), 0u);
    EXPECT_EQ(gm_rd16(me + me::MenuStateReset), 0u);
    EXPECT_EQ(gm_rd32(me + me::StageClock), 42u);
    std::vector<std::string> f = frame(0);
    ASSERT_GT(f.size(), 20u);
    std::vector<std::string> start(f.begin(), f.begin() + 9);
    EXPECT_EQ(start, (std::vector<std::string>{"poll", "blend_on", "colour 1 0 0 0 1", "full 1 0 0 800 600 -1",
                                               "at 4 0 0 0", "colour 5 1 1 1 -1", "full 5 0 0 800 600 -1",
                                               "at 6 200 0 0", "colour 3 1 0 0 1"}));
    size_t paced = std::find(f.begin(), f.end(), "pace 18") - f.begin();
    ASSERT_LT(paced, f.size());
    std::vector<std::string> end(f.begin() + (long)paced - 7, f.begin() + (long)paced + 1);
    EXPECT_EQ(end, (std::vector<std::string>{"sparks 1", "particles", "overlays", "blend_off", "ogg_playing",
                                             "update_ogg", "present 0", "pace 18"}));
    // The drawer saw PageX -1000 and PageY 200: the first strip at LoopJ 20 + 10 sin(2 * 67 + 84 * 3).
    double j = std::lround(20.0 + 10.0 * std::sin(((2 * 67 + 84 * 3) % 360) * M_PI / 180.0));
    char want[96];
    std::snprintf(want, sizeof want, "rect 3 %g 267 %g 269", j - 1000 - 1, j - 1000 + 600);
    EXPECT_EQ(f[10], want);
    // The background faded by 0.05 from -1, and ScriptTimeScale follows it.
    EXPECT_FLOAT_EQ(gm_rdf(me + me::ScriptTimeScale), (float)(-0.95 * 0.5));
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);  // through the closing screen
}

// The background fades in from -1: below the threshold the first picture
// is drawn with the fade's alpha and the fade rises; at the threshold the
// background is drawn opaque and the fade holds at 1. Steps of 0.5 land on
// the threshold exactly.
TEST_F(FrontEnd, BackgroundFadeStopsRisingAtItsThreshold) {
    struct row { float threshold; std::vector<std::string> colours; int pictures; float scale; };
    const row rows[] = {
        {0.0f, {"colour 5 1 1 1 -1", "colour 5 1 1 1 -0.5", "colour 5 1 1 1 1", "colour 5 1 1 1 1"}, 2, 0.5f},
        {0.25f, {"colour 5 1 1 1 -1", "colour 5 1 1 1 -0.5", "colour 5 1 1 1 0", "colour 5 1 1 1 1"}, 3, 0.5f},
        {0.5f, {"colour 5 1 1 1 -1", "colour 5 1 1 1 -0.5", "colour 5 1 1 1 0", "colour 5 1 1 1 1"}, 3, 0.5f},
        {0.75f, {"colour 5 1 1 1 -1", "colour 5 1 1 1 -0.5", "colour 5 1 1 1 0", "colour 5 1 1 1 0.5"}, 4, 0.5f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.threshold);
        SetUp();
        set_page(3);
        gi_lit_r4(0x4016D0, r.threshold);
        gi_lit_r8(0x407AC0, 0.5);
        script = {none, none, none, held(kLOV)};
        ASSERT_TRUE(run_front_end());
        std::vector<std::string> colours;
        int pictures = 0;
        for (int k = 0; k < 4; k++)
            for (const std::string& l : frame(k)) {
                if (l.rfind("colour 5 ", 0) == 0) colours.push_back(l);
                pictures += l == "at 4 0 0 0";
            }
        EXPECT_EQ(colours, r.colours);
        EXPECT_EQ(pictures, r.pictures);
        EXPECT_FLOAT_EQ(gm_rdf(me + me::ScriptTimeScale), r.scale);
    }
}

// The page eases a quarter of its way to the main page's target (155, 165)
// at the end of every frame, each axis on its own: the page's top sprite
// stands at CLng of the page's corner.
TEST_F(FrontEnd, ThePageEasesTowardsItsTarget) {
    set_page(3);
    gm_wr32(me + me::MenuQuadB, 7);
    script = {none, none, none, held(kLOV)};
    ASSERT_TRUE(run_front_end());
    const std::vector<std::string> want = {"at 7 -1000 200 0", "at 7 -711 191 0", "at 7 -495 185 0", "at 7 -332 180 0"};
    for (int k = 0; k < 4; k++) {
        std::vector<std::string> top;
        for (const std::string& l : frame(k))
            if (l.rfind("at 7 ", 0) == 0) top.push_back(l);
        EXPECT_EQ(top, std::vector<std::string>{want[(size_t)k]}) << k;
    }
}

// Every page names its own target; a sub-page and a page that sets one
// coordinate only leave the other at its start, 0. The top sprite of the
// second frame shows the first easing step.
TEST_F(FrontEnd, EveryPageEasesTowardsItsOwnTarget) {
    const struct { int32_t page; uint32_t body; float tx, ty; } cases[] = {
        {3, 0x55A66D, 155, 165}, {10, 0x55BDC4, 155, 195}, {30, 0x55CE5A, 5, 165}, {40, 0x5653A8, 155, 215},
        {1, 0x5671E4, 10, 165},  {20, 0x55C7A9, 10, 0},    {31, 0x55DD63, 0, 0},
    };
    auto eased = [](float from, float to) { return (int)std::nearbyint((float)(from + (to - from) / 4.0)); };
    for (const auto& t : cases) {
        SetUp();
        gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + 2u), t.body);  // the entry's page 3 runs this page's body
        gm_wr32(me + me::MenuQuadB, 7);
        stop_after = 2;
        ASSERT_TRUE(run_front_end()) << t.page;
        std::vector<std::string> top;
        for (const std::string& l : frame(1))
            if (l.rfind("at 7 ", 0) == 0) top.push_back(l);
        const std::string want =
            "at 7 " + std::to_string(eased(-1000, t.tx)) + " " + std::to_string(eased(200, t.ty)) + " 0";
        EXPECT_EQ(top, std::vector<std::string>{want}) << t.page;
    }
}

TEST_F(FrontEnd, EntryOnTheFirstCallShowsLogosVideoAndCapturesTheBackground) {
    struct row { int16_t compat; const char* blit; };
    for (row r : {row{0, "surface.bltfast"}, row{-1, "surface.blt"}}) {
        SCOPED_TRACE(r.compat);
        SetUp();
        uint32_t surf = gi_object("surface", {gi_method(0x18, "blt", 5), gi_method(0x20, "bltfast", 6)});
        uint32_t pic = gi_object("picture", {});
        gm_wr32(sprite(Q_SCREENDIM) + rec::SpriteDefRecord::Surface, surf);
        gm_wr32(sprite(Q_MENU_F) + rec::SpriteDefRecord::Surface, pic);
        gm_wr16(gd::BlendCompatMode, (uint16_t)r.compat);
        gm_wr32(gd::GameState, 10);  // no frame: entry and exit only
        ASSERT_TRUE(run_front_end());
        std::vector<std::string> logos;
        for (const std::string& l : trace)
            if (l.rfind("logo", 0) == 0 || l.rfind("video", 0) == 0) logos.push_back(l);
        EXPECT_EQ(logos, (std::vector<std::string>{"logo 425C 4274 42 30 0 -1", "logo 425C 42A4 40 30 0 0",
                                                   "logo 425C 42C8 40 30 0 0", "video 42F4xa32B8 "}));
        EXPECT_EQ(gm_rdf(me + me::ScreenFade), 1.0f);
        EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), GK_TRUE);
        std::vector<std::string> names = gi_call_names();
        int blits = 0;
        for (const std::string& n : names) blits += n == r.blit;
        EXPECT_EQ(blits, 1);
        for (const gi_call& c : gi_calls()) {
            if (c.name != r.blit) continue;
            if (r.compat) {
                EXPECT_EQ(c.args[4], 0x1000000u);  // after the object: rectangle, source, rectangle, flags
            } else {
                EXPECT_EQ(c.args[5], 0x10u);
            }
        }
        EXPECT_EQ(page(), 3);
        EXPECT_EQ(count("file1_path A\\FB9C"), 1);
        // The reference the File1 getter handed over (the object's only one: the
        // double adds none) is released after Path.
        EXPECT_EQ(gm_rd32(file1 + 4), 0u);
        EXPECT_EQ(count("play_ogg S\\4304"), 1);
        EXPECT_EQ(count("ogg_volume 0"), 1);
        EXPECT_EQ(count("log 431C"), 0);  // the music played
        EXPECT_EQ(count("pace 18"), 0);
        EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    }
    // A later call skips all of it.
    trace.clear();
    gi_calls_clear();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(count_prefix("logo"), 0);
    EXPECT_EQ(count_prefix("video"), 0);
}

TEST_F(FrontEnd, ExitByGameStateAndWithoutSound) {
    struct row { int32_t state; bool sound; int32_t after; const char* step; };
    const row rows[] = {
        {1, true, 0, "transition 1 0"}, {8, true, 10, "closing"}, {9, false, 10, "priority"}, {10, false, 10, nullptr},
        {5, true, 0, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.state);
        SetUp();
        set_page(3);
        gm_wr16(gd::SoundEnabled, r.sound ? GK_TRUE : GK_FALSE);
        gm_wr32(gd::GameState, (uint32_t)r.state);
        // What a stage left: the entry sets the menu's own values.
        gm_wr32(me + me::MotionFactor, 0x3F800000u);
        gm_wr32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::ControlsLocked, 0xFFFF);
        gm_wr16(me + me::SceneFlagA, 0xFFFF);
        gm_wr32(me + me::MenuSelection, 2);
        gm_wr16(me + me::FrameLimiterOn, 0xFFFF);
        int32_t during = -1;
        gi_trace_form1(f1::g_00546C30, "closing", "", [&](guest_cpu*, const std::vector<uint32_t>&) {
            during = gm_rdi32(gd::GameState);
            return 0u;
        });
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(gm_rdi32(gd::GameState), r.after);
        if (r.step) { EXPECT_EQ(count(r.step), 1); }
        if (r.state == 8) { EXPECT_EQ(during, 0); }  // the closing screen runs while GameState is 0
        EXPECT_EQ(count("closing"), r.state == 8 ? 1 : 0) << "only the three-key combination closes with it";
        int sound_calls = count("snd_release") + count("menu_sounds") + count_prefix("play_ogg") + count("stop_ogg") +
                          count_prefix("ogg_volume");
        EXPECT_EQ(sound_calls, r.sound ? 5 : 0);
        EXPECT_EQ(count("rumble_stop"), 1);
        EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), gm_rdi32(statics + st::SavedLastPlayerIndex));
        EXPECT_EQ(gm_rd32(me + me::MotionFactor), 0x3E4CCCCDu);  // 0.2 as a Single
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::ControlsLocked), 0u);
        EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0u);
        EXPECT_EQ(gm_rd32(me + me::MenuSelection), 0u);
        EXPECT_EQ(gm_rd16(me + me::FrameLimiterOn), 0u);
    }
}

TEST_F(FrontEnd, MainPageTextsByLanguageAndHighestStage) {
    struct row { const char* lang; int32_t hsr; int32_t size; const char* t[6]; };
    const row rows[] = {
        {kLangCharset, 0, 3, {"348", "358", "368", "380", "678", "old"}},
        {kLangCharset, 1, 4, {"348", "358", "368", "380", "398", "678"}},
        {kLangCharset, -1, 4, {"348", "358", "368", "380", "398", "678"}},
        {kLangOther, 0, 4, {"3A8", "3B8", "3C4", "3D4", "3EC", "404"}},
        {kLangDefault, 0, 4, {"414", "424", "430", "440", "454", "688"}},
        {"zz", 0, 4, {"414", "424", "430", "440", "454", "688"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.lang) + " " + std::to_string(r.hsr));
        SetUp();
        set_page(3);
        language(r.lang);
        gm_wr32(gd::HighestStageReached, (uint32_t)r.hsr);
        gi_str(gk_fixed_elem(me + me::MenuItemTexts, 5), "old");
        script = {held(kLOV)};
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(gm_rdi32(me + me::MenuPageSize), r.size);
        for (int k = 0; k < 6; k++) EXPECT_EQ(item(k), r.t[k]) << k;
        EXPECT_EQ(count("closing"), 1);
        EXPECT_EQ(count("pace 18"), 1);
    }
}

TEST_F(FrontEnd, TwoOfTheThreeClosingKeysDoNotClose) {
    const std::initializer_list<int> pairs[] = {{0x26, 0x18}, {0x26, 0x2F}, {0x18, 0x2F}};
    for (const std::initializer_list<int>& two : pairs) {
        SCOPED_TRACE(*two.begin() * 256 + *(two.begin() + 1));
        SetUp();
        set_page(3);
        script = {held(two), held(two), held(kLOV)};
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(count("closing"), 1);
        EXPECT_EQ(count("pace 18"), 3);  // the third frame closes
    }
}

TEST_F(FrontEnd, MainPageInputLatchesFocusAndOneFrameConfirmPlusMenuKey) {
    // Without the focus neither confirm nor the menu key is read, but L, O and V still act.
    set_page(3);
    focus = false;
    script = {with(&keys::confirm, &keys::menu), held(kLOV)};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(count_prefix("confirm"), 0);
    EXPECT_EQ(count("menu_key"), 0);  // the quit wait is not reached either
    EXPECT_EQ(count("closing"), 1);
    EXPECT_EQ(count("pace 18"), 2);

    // A confirm held from the first frame never acts.
    SetUp();
    set_page(3);
    keys lov = held(kLOV);
    lov.confirm = true;
    script = {with(&keys::confirm), with(&keys::confirm), with(&keys::confirm), lov};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(count_prefix("sound"), 0);
    EXPECT_EQ(count_prefix("rumble 2500"), 0);
    EXPECT_EQ(page(), 3);

    // Confirm and the menu key newly pressed together: item 0 moves to page 10, then the menu key quits.
    SetUp();
    set_page(3);
    gm_wr32(me + me::CampaignScriptPosition, 77);
    gm_wr16(me + me::CampaignProgress, 0xFFFF);
    script = {none, with(&keys::confirm, &keys::menu), none};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 10);
    EXPECT_EQ(gm_rdi32(me + me::CampaignScriptPosition), 0);
    EXPECT_EQ(gm_rdi16(me + me::CampaignProgress), 0);
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(count("sound 7"), 1);
    EXPECT_EQ(count("flash"), 1);
    EXPECT_EQ(count("rumble 2500"), 1);
    EXPECT_LT(gi_trace_find("rumble 2500"), gi_trace_find("sound 7"));
    EXPECT_LT(gi_trace_find("sound 7"), gi_trace_find("flash"));

    // Item 2 confirms with the same sound (not the options pages' own), then opens them at their first item.
    SetUp();
    set_page(3);
    gm_wr32(me + me::SndMenuA, 5);
    page_to_double(30, [](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    script = {none, with(&keys::down), none, with(&keys::down), none, with(&keys::confirm), none};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 30);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 0);
    EXPECT_EQ(count("sound 7"), 1);
    EXPECT_EQ(count_prefix("sound"), 1);
    EXPECT_EQ(count("flash"), 1);
    EXPECT_LT(gi_trace_find("sound 7"), gi_trace_find("flash"));
}

TEST_F(FrontEnd, HighScoreItemBuildsTheRowsBetweenTwoToggles) {
    set_page(3);
    gm_wr32(gd::HighestStageReached, 1);
    for (uint32_t r = 0; r < 10; r++) {
        uint32_t rec_at = gk_fixed_elem(gd::HighscoreTable, (int32_t)r);
        for (uint32_t k = 0; k < 16; k++) gm_wr16(rec_at + 2 * k, k == 0 ? (uint16_t)('A' + r) : (uint16_t)' ');
    }
    std::vector<std::string> rows;
    std::vector<uint16_t> enabled;
    page_to_double(50, [&](guest_cpu* cpu, const std::vector<uint32_t>&) {
        g_text_list = cpu->esp + 4u + 0xC0u;
        for (uint32_t r = 0; r < 10; r++) {
            rows.push_back(kit_read_bstr(gm_rd32(g_text_list + rec::TextListRecord::Text + 4u * r)));
            enabled.push_back(gm_rd16(g_text_list + rec::TextListRecord::Enabled + 2u * r));
        }
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    script = {none, with(&keys::down), none, with(&keys::down), none, with(&keys::down), none, with(&keys::confirm), none};
    gi_calls_clear();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 50);
    EXPECT_EQ(count("hs_toggle"), 2);
    EXPECT_EQ(gi_call_count("body"), 1);
    ASSERT_EQ(rows.size(), 10u);
    for (int i = 1; i <= 10; i++) {
        std::string want = std::to_string(i) + "2BDC" + std::string(1, (char)('A' + i - 1)) + std::string(15, ' ');
        EXPECT_EQ(rows[(size_t)i - 1], want);
        EXPECT_EQ(enabled[(size_t)i - 1], GK_FALSE);
    }
    // Between the toggles only the rows were built: nothing else was called.
    size_t a = gi_trace_find("hs_toggle"), b = gi_trace_find("hs_toggle", a + 1);
    EXPECT_EQ(b, a + 1);
}

TEST_F(FrontEnd, JumpTableDispatchesUnknownTargetsAndPagesOutsideRunNoBody) {
    // 49: an unused page, whose index byte leads to the end of the Select Case.
    for (int32_t next : {0, 51, 49}) {
        SCOPED_TRACE(next);
        SetUp();
        set_page(3);
        // The byte before the index table leads to page 3's body: page 0 must not reach it.
        gm_wr8(0x56A1BD, gm_rd8(0x56A1BE + 2));
        int calls = 0;
        page_to_double(3, [&, next](guest_cpu*, const std::vector<uint32_t>&) {
            calls++;
            gm_wr32(statics + st::MenuPage, (uint32_t)next);
            return 0u;
        });
        int frames = 0;
        gi_trace_form1(f1::g_00505950, "pace", "L", [&](guest_cpu*, const std::vector<uint32_t>&) {
            if (++frames == 3) gm_wr32(gd::GameState, 10);
            return 0u;
        });
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(count_prefix("rect"), 0);  // no drawer ran
    }
}

TEST_F(FrontEnd, LeavingReleasesEveryRowOfTheTextList) {
    set_page(3);
    uint32_t list = 0;
    page_to_double(3, [&](guest_cpu* cpu, const std::vector<uint32_t>&) {
        list = cpu->esp + 4u + 0xC0u;
        for (uint32_t r : {0u, 13u, 26u}) gk_str_put(list + rec::TextListRecord::Text + 4u * r, bstr_from_ascii("row"));
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    ASSERT_TRUE(run_front_end());
    ASSERT_NE(list, 0u);
    for (uint32_t r = 0; r < 27; r++) EXPECT_EQ(gm_rd32(list + rec::TextListRecord::Text + 4u * r), 0u) << r;
}

TEST_F(FrontEnd, MusicRestartsWithoutTheVolumeAndLogsFailuresOnlyWhileLogging) {
    for (bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        SetUp();
        set_page(3);
        gm_wr16(gd::LogEnabled, logging ? GK_TRUE : GK_FALSE);
        playing = {1, 0, 0};
        play_result = 0;
        script = {none, none, held(kLOV)};
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(count("update_ogg"), 1);
        EXPECT_EQ(count_prefix("play_ogg S\\4304"), 3);  // entry and two restarts
        EXPECT_EQ(count_prefix("ogg_volume"), 1);        // only at the entry
        EXPECT_EQ(count("log 431C"), logging ? 1 : 0);
        EXPECT_EQ(count("log 5664"), logging ? 2 : 0);
    }
}

TEST_F(FrontEnd, RumbleStopsInTheTenthFrameAfterAConfirm) {
    set_page(3);
    // Item 0 leads to page 10, here a body that does nothing.
    page_to_double(10, [](guest_cpu*, const std::vector<uint32_t>&) { return 0u; });
    int frames = 0;
    std::vector<int> stops;
    // Each stop is noted with its frame; the run ends after frame 13.
    auto watch = [&]() {
        frames = 0;
        stops.clear();
        gi_trace_proc(0x57A3C0, "rumble_stop", ".", [&](guest_cpu*, const std::vector<uint32_t>&) {
            stops.push_back(frames);
            return 0u;
        });
        gi_trace_form1(f1::g_00505950, "pace", "L", [&](guest_cpu*, const std::vector<uint32_t>&) {
            if (++frames == 14) gm_wr32(gd::GameState, 10);
            return 0u;
        });
    };
    watch();
    script = {none, with(&keys::confirm), with(&keys::confirm)};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(count("rumble 2500"), 1);
    // Confirm in frame 1 (index from 0); the count reaches 0 at the start of frame 11; the exit stops too.
    EXPECT_EQ(stops, (std::vector<int>{11, 14}));

    // Every page whose confirm pulses sets the same count.
    for (uint32_t body : {0x55BDC4u, 0x55C7A9u, 0x55CE5Au, 0x5653A8u, 0x5671E4u}) {
        SetUp();
        gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + 2u), body);  // the entry's page 3 runs this body
        watch();
        script = {none, with(&keys::confirm), none};
        ASSERT_TRUE(run_front_end()) << std::hex << body;
        EXPECT_EQ(count("rumble 2500"), 1) << std::hex << body;
        EXPECT_EQ(stops, (std::vector<int>{11, 14})) << std::hex << body;
    }
}

}  // namespace
