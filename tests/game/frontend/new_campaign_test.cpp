// A new campaign: the number of players, the ship choice with its preview
// animation, and the pilot names with the entry ids, walked from the main
// page and page by page.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <algorithm>
#include <cstdio>

using namespace fek;

namespace {

const keys none;
keys with(bool keys::*a, bool keys::*b = nullptr) {
    keys k;
    k.*a = true;
    if (b) k.*b = true;
    return k;
}
keys typed(int ch) {
    keys k;
    k.typed = ch;
    return k;
}

enum : uint32_t { PANEL = 7, BODY_SHIP = 0x5671E4u, BODY_PILOT = 0x5689E7u };

class NewCampaign : public FrontEndTest {
public:
    std::set<int32_t> held_ids;          // EntryIds the high-score table holds
    std::vector<int32_t> asked;          // ids given to the id test
    void SetUp() override {
        FrontEndTest::SetUp();
        held_ids.clear();
        asked.clear();
        gm_wr32(statics + st::MenuPage, 3);  // not the first call
        gm_wr32(me + me::MenuPanelQuad, PANEL);
        gi_declared_array("me", me, me::PlayerWeapons);
        for (uint32_t a : {0x41453Cu, 0x41450Cu, 0x414548u, 0x414578u, 0x414524u, 0x414560u, 0x414590u, 0x4144FCu,
                           0x4144E8u, 0x4145A8u, 0x415594u, 0x4155D8u, 0x4155A8u, 0x4155C0u, 0x4155E8u, 0x415618u,
                           0x412E74u, 0x415654u}) {
            char b[8];
            std::snprintf(b, sizeof b, "%X", a & 0xFFFFu);
            gi_lit_bstr(a, b);
        }
        gi_lit_bstr(0x415610, "]");  // 8 bytes before the next literal: one character
        gi_lit_r4(0x40268C, 1000.0f);  // range of an id's random part
        gi_lit_r4(0x4024B8, 3.0f);     // the preview clock's lowest step count
        gi_lit_r8(0x403860, 1.0);
        gi_lit_r8(0x4024F0, 4.0);
        gi_trace_proc(0x577A50, "id_free", "L", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            int32_t id = gm_rdi32(a[0]);
            asked.push_back(id);
            return held_ids.count(id) ? 0u : 0xFFFFFFFFu;
        });
        // The preview frames: set i, frame j holds 1000 + 100 i + j.
        for (uint32_t i = 0; i < 2; i++)
            for (uint32_t j = 0; j < 37; j++)
                gm_wr32(gm_rd32(me + me::ShipPreviewFrames) + 4u * i + 8u * j, 1000u + 100u * i + j);
    }
    uint32_t player(int p) const { return gk_fixed_elem(me + me::Players, p); }
    std::string name(int p) const { return gi_read_str(player(p) + rec::PlayerRecord::PlayerName); }
    int32_t id(int p) const { return gm_rdi32(player(p) + rec::PlayerRecord::RunId); }
    // Page 3's entry of the page table runs another page's body, so a test
    // starts on that page with the front end's fresh locals.
    void start_on(uint32_t body) { gm_wr32(0x56A18E + 4u * gm_rd8(0x56A1BE + 2), body); }
    int32_t panel_slide_calls() const { return count_prefix("rect 7 "); }
};

TEST_F(NewCampaign, TwoPlayersFromTheMainPageToTheCampaign) {
    held_ids = {382, 804};
    // Rnd answers the kit's sequence; the pages' strip rows draw from it every frame, so
    // player 0's Enter meets it at 0.3828125: 382 (held), then at once 312. Player 1 draws
    // 804 (held), 382 (held), 312 (player 0's), then 867.
    script = {none, with(&keys::confirm),                  // main page item 0
              none, with(&keys::down), none, with(&keys::confirm),  // two players
              none, with(&keys::down), none, with(&keys::confirm),  // ship kind 1
              typed('A'), typed('n'), typed('n'), typed(13), typed(13)};
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);
    EXPECT_EQ(gm_rdi32(me + me::CampaignScriptPosition), 0);
    EXPECT_EQ(gm_rdi16(me + me::CampaignProgress + rec::CampaignProgressRecord::CampaignMode), 0);
    EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    EXPECT_EQ(gm_rdi32(statics + st::SavedLastPlayerIndex), 1);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::PlayerWeapons, 0) + rec::PlayerWeaponRecord::ShipKind), 1);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::PlayerWeapons, 1) + rec::PlayerWeaponRecord::ShipKind), 0);
    EXPECT_EQ(name(0), "Ann");
    EXPECT_EQ(name(1), "5654");
    EXPECT_EQ(id(0), 312);
    EXPECT_EQ(id(1), 867);
    EXPECT_EQ(asked, (std::vector<int32_t>{382, 312, 804, 382, 312, 867}));
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(count("transition 1 0"), 1);
    EXPECT_EQ(count("pace 18"), 15);
    // Sounds and flashes: main page, page 10 (two players), page 1 each with
    // both; the first Enter flashes, the last one does not.
    EXPECT_EQ(count("sound 7"), 3);
    EXPECT_EQ(count("flash"), 4);
    EXPECT_EQ(count("rumble 2500"), 3);
}

TEST_F(NewCampaign, PlayersPageBackAndOnePlayerAfterTwo) {
    // Two players, the menu key on the ship page, one player, the menu key, back.
    script = {none, with(&keys::confirm), none, with(&keys::down), none, with(&keys::confirm),
              none, with(&keys::menu), none, with(&keys::up), none, with(&keys::confirm),
              none, with(&keys::menu), none, with(&keys::back), none};
    stop_after = (16);
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), 0);
    EXPECT_EQ(gm_rdi32(statics + st::SavedLastPlayerIndex), 0);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 0);
    EXPECT_EQ(count("flash"), 6);    // main, two players, menu key, one player, menu key, back
    EXPECT_EQ(count("sound 7"), 3);  // neither the menu key nor back sounds
}

TEST_F(NewCampaign, PlayersPageItemsAtRestThenEachItemConfirmed) {
    struct row { keys move; int32_t saved, page, selection, last_player; int sounds; bool panel; };
    const row rows[] = {
        {none, 1, 1, 0, 0, 2, true},                 // one player: the ship page with its panel sliding in
        {with(&keys::down), 0, 1, 0, 1, 2, true},    // two players
        {with(&keys::up), 1, 3, 0, 1, 2, false},     // UP from item 0 wraps to back: the main page
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.page * 10 + w.last_player);
        SetUp();
        gm_wr32(me + me::MenuQuadB, 9);
        gm_wr32(statics + st::SavedLastPlayerIndex, (uint32_t)w.saved);
        // The main page's first item, then 40 idle frames on the players page
        // for the page to settle at its place, then the move and Enter.
        script = {none, with(&keys::confirm)};
        for (int k = 0; k < 40; k++) script.push_back(none);
        script.insert(script.end(), {w.move, none, with(&keys::confirm), none, none});
        stop_after = (int)script.size() - 1;
        ASSERT_TRUE(run_front_end());
        std::vector<std::string> settled = frame(41);
        EXPECT_EQ(std::count(settled.begin(), settled.end(), "at 9 155 195 0"), 1);
        std::vector<std::string> texts;
        for (const std::string& l : settled)
            if (l.rfind("text ", 0) == 0) texts.push_back(l);
        // The title, then items 1 to 3 in the charset language, each twice.
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "text 358 245 295 220 8421504 0 0", "text 358 246 296 220 0 0 0",
                             "text 450C 270 315 220 8421504 0 0", "text 450C 271 215 220 0 0 0",
                             "text 4524 265 382 220 8421504 0 0", "text 4524 266 282 220 0 0 0",
                             "text 44FC 265 449 220 8421504 0 0", "text 44FC 266 349 220 0 0 0"}));
        EXPECT_EQ(page(), w.page);
        EXPECT_EQ(gm_rdi32(me + me::MenuSelection), w.selection);
        EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), w.last_player);
        EXPECT_EQ(gm_rdi32(statics + st::SavedLastPlayerIndex), w.last_player);
        EXPECT_EQ(count("sound 7"), w.sounds);  // the main page's item and this one
        EXPECT_EQ(count("flash"), 2);
        EXPECT_EQ(count("rumble 2500"), 2);
        // The ship page's panel slides in from 400: 400 * 3 / 4 - 1 in the frame after Enter.
        EXPECT_EQ(count("rect 7 749 280 800 595"), w.panel ? 1 : 0);
    }
}

// Each language has its own title and items: the charset language, the other
// one, and a third for every other code.
TEST_F(NewCampaign, PlayersPageTextsByLanguage) {
    const struct { const char* lang; std::vector<std::string> ids; } rows[] = {
        {kLangCharset, {"450C", "4524", "44FC"}},
        {kLangOther, {"4548", "4560", "44E8"}},
        {"zz", {"4578", "4590", "45A8"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        SetUp();
        language(r.lang);
        script = {none, with(&keys::confirm)};
        for (int k = 0; k < 42; k++) script.push_back(none);
        stop_after = (int)script.size() - 1;
        ASSERT_TRUE(run_front_end());
        std::vector<std::string> items;
        for (const std::string& l : frame(41))
            if (l.rfind("text ", 0) == 0) items.push_back(l.substr(5, l.find(' ', 5) - 5));
        // The title, then each item twice (its shadow, then itself).
        ASSERT_EQ(items.size(), 8u);
        for (size_t k = 0; k < 3; k++) {
            EXPECT_EQ(items[2 + 2 * k], r.ids[k]) << k;
            EXPECT_EQ(items[3 + 2 * k], r.ids[k]) << k;
        }
    }
}

TEST_F(NewCampaign, ShipPreviewFramesLayersAndClockGuard) {
    struct row { int32_t clock; int32_t sel; std::vector<int> frames; float a2, a3, a4; };
    const row rows[] = {
        {100, 0, {1124, 1123, 1126, 1125}, 0.0f, 1.0f, 0.0f},
        {101, 0, {1124, 1123, 1126, 1125}, 0.5f, 0.75f, 0.25f},
        {100, 1, {1012, 1013, 1010, 1011}, 0.0f, 1.0f, 0.0f},
        {3, 0, {1134, 1133, 1136, 1135}, 0.0f, 1.0f, 0.0f},  // clock below 6: lifted to 3 steps
        {5, 0, {1134, 1133, 1136, 1135}, 0.0f, 1.0f, 0.0f},  // 2 steps: lifted
        {7, 0, {1134, 1133, 1136, 1135}, 0.5f, 0.75f, 0.25f},  // 3 steps and one frame: kept
        {7, 1, {1002, 1003, 1000, 1001}, 0.5f, 0.75f, 0.25f},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(testing::Message() << w.clock << " " << w.sel);
        SetUp();
        start_on(BODY_SHIP);
        // The entry selects item 0; item 1 is one DOWN in the second frame.
        // Every frame counts StageClock up before the body.
        const int frames = w.sel == 1 ? 2 : 1;
        if (w.sel == 1) script = {none, with(&keys::down)};
        gm_wr32(me + me::StageClock, (uint32_t)(w.clock - frames));
        stop_after = (frames);
        gi_run(0x559630, {me});
        std::vector<std::string> f = frame(frames - 1);
        std::vector<std::string> layers;
        for (const std::string& l : f)
            for (const char* p : {"colour 10", "colour 11", "at 10", "at 11"})
                if (l.rfind(p, 0) == 0) layers.push_back(l);
        const float alpha[4] = {1.0f, w.a2, w.a3, w.a4};
        std::vector<std::string> want;
        for (int k = 0; k < 4; k++) {
            char b[64];
            std::snprintf(b, sizeof b, "colour %d 1 1 1 %g", w.frames[(size_t)k], alpha[k]);
            want.push_back(b);
            std::snprintf(b, sizeof b, "at %d 510 310 -1", w.frames[(size_t)k]);
            want.push_back(b);
        }
        EXPECT_EQ(layers, want);
        EXPECT_EQ(std::count(f.begin(), f.end(), "rect 7 450 280 800 595"), 1);
    }
}

TEST_F(NewCampaign, ShipPageItemsConfirmed) {
    struct row { keys move; int32_t kind, page, selection, named; int sounds, flashes; };
    const row rows[] = {
        {none, 0, 2, 0, 0, 1, 1},                 // the first ship: the pilot names
        {with(&keys::down), 1, 2, 1, 0, 1, 1},    // the second ship
        {with(&keys::up), 7, 10, 1, 3, 1, 1},     // back (item 2): the number of players, at LastPlayerIndex
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.page * 10 + w.kind);
        SetUp();
        start_on(BODY_SHIP);
        gm_wr32(statics + st::SavedLastPlayerIndex, 1);
        gm_wr32(gk_fixed_elem(me + me::PlayerWeapons, 0) + rec::PlayerWeaponRecord::ShipKind, 7);
        gm_wr16(gd::TypedChar, 'q');
        script = {none, w.move, none, with(&keys::confirm), none};
        stop_after = 4;
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::PlayerWeapons, 0) + rec::PlayerWeaponRecord::ShipKind), w.kind);
        EXPECT_EQ(page(), w.page);
        EXPECT_EQ(gm_rdi32(me + me::MenuSelection), w.selection);
        EXPECT_EQ(count("sound 7"), w.sounds);
        EXPECT_EQ(count("flash"), w.flashes);
        EXPECT_EQ(count("rumble 2500"), 1);
        EXPECT_EQ(gm_rdi16(gd::TypedChar), w.page == 2 ? 0 : (int)'q');  // a key typed here stays out of the name
    }
}

TEST_F(NewCampaign, ShipBackItemHoldsThePanelAndTheMenuKeyReturnsToPlayers) {
    start_on(BODY_SHIP);
    gm_wr32(statics + st::SavedLastPlayerIndex, 1);
    script = {none, with(&keys::up), none, with(&keys::down), none, with(&keys::menu), none};
    stop_after = 6;
    ASSERT_TRUE(run_front_end());
    // UP from item 0 wraps to the back item: no panel while it is selected, and
    // PanelSlide is held at 400, so the next ship slides in from 400 * 3 / 4 - 1.
    for (int k : {1, 2}) {
        std::vector<std::string> f = frame(k);
        EXPECT_EQ(std::count_if(f.begin(), f.end(), [](const std::string& l) { return l.rfind("rect 7 ", 0) == 0; }), 0);
    }
    std::vector<std::string> f3 = frame(3);
    EXPECT_EQ(std::count(f3.begin(), f3.end(), "rect 7 749 280 800 595"), 1);
    EXPECT_EQ(page(), 10);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 1);  // the menu key selects LastPlayerIndex
    EXPECT_EQ(count("sound 7"), 0);
    EXPECT_EQ(count("flash"), 1);
}

TEST_F(NewCampaign, PilotNameEditing) {
    struct row { std::string before; std::vector<int> chars; std::string after; };
    const row rows[] = {
        {"Bo", {8}, "B"},
        {"B", {8}, ""},
        {"", {8}, ""},
        {"ABCDEFGHIJKLMNOP", {'Q'}, "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNOP", {8, 'Z'}, "ABCDEFGHIJKLMNOZ"},
        {"", {7, 31, 'x'}, "x"},
        {"A", {' ', '~'}, "A ~"},  // the first printable character and a high one
        {"   ", {13}, "5654"},
        {" a ", {13}, " a "},
        {"", {13}, "5654"},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.before);
        SetUp();
        start_on(BODY_PILOT);
        gi_str(player(0) + rec::PlayerRecord::PlayerName, w.before.c_str());
        script = {none};
        for (int ch : w.chars) script.push_back(typed(ch));
        script.push_back(none);
        stop_after = ((int)script.size());
        gi_run(0x559630, {me});
        EXPECT_EQ(name(0), w.after);
        EXPECT_EQ(gm_rdi16(gd::TypedChar), 0);
    }
    // Two characters added keep no more than two ignored ones: the
    // character's own String is given back once it is in the name.
    int live[2] = {0, 0};
    for (int added = 0; added < 2; added++) {
        SetUp();
        start_on(BODY_PILOT);
        gi_str(player(0) + rec::PlayerRecord::PlayerName, "Al");
        script = {none, typed(added ? 'x' : 7), typed(added ? 'y' : 7), none};
        stop_after = ((int)script.size());
        gi_run(0x559630, {me});
        EXPECT_EQ(name(0), added ? "Alxy" : "Al");
        live[added] = live_blocks();
    }
    EXPECT_EQ(live[1], live[0]);
}

TEST_F(NewCampaign, PilotRowsCursorIdsAndTheMenuKey) {
    start_on(BODY_PILOT);
    gm_wr32(statics + st::SavedLastPlayerIndex, 1);
    // A Long past 16 bits (the options file can hold any): the id's stage part is 70003 * 10000.
    gm_wr32(gd::HighestStageReached, 70003);
    gm_wr32(me + me::StageClock, 9);  // frame 0 at 10 (cursor), frame 1 at 11
    gi_str(player(0) + rec::PlayerRecord::PlayerName, "Al");
    script = {none, none, typed(13), with(&keys::menu)};
    stop_after = (4);
    gi_run(0x559630, {me});
    std::vector<std::string> f0 = frame(0), f1 = frame(1), f2 = frame(2);
    EXPECT_EQ(std::count(f0.begin(), f0.end(), "text 56181] 520 305 220 8421504 0 0"), 1);
    EXPECT_EQ(std::count(f0.begin(), f0.end(), "text Al2E74 521 326 220 16777215 0 0"), 1);
    EXPECT_EQ(std::count(f1.begin(), f1.end(), "text Al 521 326 220 16777215 0 0"), 1);
    EXPECT_EQ(std::count(f0.begin(), f0.end(), "rect 7 480 295 800 395"), 1);  // the panel at rest
    // Enter for player 0 of two, after three frames of the sprite page (two layers of 42
    // strip rows, one Rnd each): draw 252 of the kit's sequence (252 mod 13 = 5), so the
    // id 700030000 + Int(1000 * 0.9609375); a flash, player 1 next.
    EXPECT_EQ(id(0), 700030960);
    EXPECT_EQ(asked, (std::vector<int32_t>{700030960}));
    EXPECT_EQ(std::count(f2.begin(), f2.end(), "flash"), 1);
    std::vector<std::string> f3 = frame(3);
    EXPECT_EQ(std::count(f3.begin(), f3.end(), "text 56182] 520 305 220 8421504 0 0"), 1);
    // The menu key returns to the ship page.
    EXPECT_EQ(page(), 1);
}

}  // namespace

namespace {

// The pilot page's list has two rows. The high-score item fills rows 0 to 9 of
// the same text list, so after a visit there, back, then one player and the
// first ship, the resting pilot page still draws only its label and the name
// (empty: the cursor every other frame), none of the scores' rows left below.
TEST_F(NewCampaign, PilotRowsAfterTheHighScoresAreOnlyItsOwnTwo) {
    gm_wr32(gd::HighestStageReached, 1);  // the high-score item is item 3
    gi_trace_form1(f1::g_004E9D50, "cos", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[2], 1.0f);
        return 0u;
    });
    gi_trace_proc(0x57DF80, "width", "vS..", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[2], 10.0f);
        return 0u;
    });
    gi_trace_form1(f1::g_00535B70, "band", "FFFFFFFFFFFFFI");
    gi_trace_form1(f1::g_004EA7E0, "particle_add", "ffFFFFFvLLLF");
    for (uint32_t r = 0; r < 10; r++) {
        uint32_t e = gk_fixed_elem(gd::HighscoreTable, (int32_t)r);
        for (uint32_t k = 0; k < 16; k++) gm_wr16(e + 2 * k, k == 0 ? (uint16_t)('A' + r) : (uint16_t)' ');
    }
    script = {none, with(&keys::down), none, with(&keys::down), none, with(&keys::down), none, with(&keys::confirm),
              none, with(&keys::back), none, with(&keys::up), none, with(&keys::up), none, with(&keys::up),
              none, with(&keys::confirm), none, with(&keys::confirm), none, with(&keys::confirm)};
    const int last = (int)script.size() + 20;
    for (int k = (int)script.size(); k <= last; k++) script.push_back(none);
    stop_after = last + 1;
    ASSERT_TRUE(run_front_end());
    ASSERT_EQ(page(), 2);
    std::vector<std::string> rows;
    for (int k : {last - 1, last})
        for (const std::string& l : frame(k))
            if (l.rfind("text ", 0) == 0 && (l.find(" 520 ") != std::string::npos || l.find(" 521 ") != std::string::npos))
                rows.push_back(l);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"text 2E74 520 325 220 12632256 0 0", "text 2E74 521 326 220 16777215 0 0",
                                              "text 56181] 520 305 220 8421504 0 0", "text 56181] 520 305 220 8421504 0 0",
                                              "text 56181] 521 306 220 8421504 0 0", "text 56181] 521 306 220 8421504 0 0"}));
}

}  // namespace
