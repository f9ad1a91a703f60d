// The campaign save screen: the slot it writes for a scripted selection and
// how that slot reads back, the selection rules, the score places and the
// highlighted rows, what survives a stop during the write or a failed
// compression, and an unknown language code.
#include <filesystem>
#include <regex>
#include "campaign_kit.h"
#include "machine/rt.h"
#include "vbrt/vbfile.h"

namespace svt {
namespace {

namespace fs = std::filesystem;
typedef rec::HighscoreRecord HR;

enum : int { K_MENU = 1, K_CONFIRM = 2, K_UP = 4, K_DOWN = 8, K_RIGHT = 16, K_LEFT = 32 };
enum : uint32_t { SCREEN = 0x541010u, INSERT = 0x577A90u, SCRAMBLE = 0x576E60u };
// QBColor 15 and 14 as the run-time answers them.
const std::string W = "16777215", Y = "65535";

class SaveScreen : public CampaignTest {
protected:
    std::vector<int> keys;       // key states of each pass
    int pass = 0;
    std::vector<uint32_t> places = {3, 5};
    std::vector<std::string> inserts;  // "name score runid" of each high-score insert
    std::vector<std::string> logs;     // the game log's lines
    uint32_t ogg_playing = 1, ogg_plays = 0xFFFFFFFFu;  // answers of OggIsPlaying and PlayOggFile
    int close_stop = -1;         // stop the run at this close of slot 3's file
    int slot3_closes = 0;
    int end_at = -1;             // GameState 10 from this pass on

    void SetUp() override {
        CampaignTest::SetUp();
        fs::create_directories(folder);
        gi_declares();
        for (const char* n : {"#589", "#609", "#580"}) gi_import(n);
        gi_import("#712", lit::ReplaceSlot);
        gi_str(gd::LanguageCode, "pt");
        gi_lit_bstr(lit::CharsetLanguage, "es");
        gi_lit_bstr(lit::DefaultLanguage, "pt");
        gi_lit_bstr(lit::OtherLanguage, "en");
        struct { uint32_t at; const char* text; } lits[] = {
            {0x412994, "Não gravar"}, {0x412AA4, " campanha"}, {0x412ABC, "Escolha"}, {0x412AD8, "P1: "},
            {0x412B2C, "P2: "}, {0x412AF4, " ("}, {0x412B14, "º)"}, {0x412C4C, "Gravado!"},
            {0x412974, "No guardar"}, {0x412A24, "Campaña"}, {0x412A4C, "Elige"}, {0x412A74, "J1: "},
            {0x412A8C, "J2: "}, {0x412C34, "Guardado"},
            {0x41254C, "Arial"}, {0x4129D4, "save.ogg"}, {0x4129F8, "sem música"}, {0x412BE8, "música de novo"},
            {0x412BDC, ". "}, {0x412C2C, "Jogadores "}, {0x4128A4, "P nave "}, {0x40FD80, " "},
            {lit::ConfigVersionRead, " "}, {lit::NoPictureMarker, "\\"}, {0x412698, "o"}, {0x4126A8, "0"},
            {lit::SoundPack, "sons"}, {0x412C78, "gravado.wav"},
        };
        for (auto& l : lits) gi_lit_bstr(l.at, l.text);
        struct { uint32_t at; float v; } singles[] = {
            {0x401748, 20.0f}, {0x4051FC, 102.0f}, {0x40250C, 100.0f}, {0x4051F8, 752.0f}, {0x4051F4, 750.0f},
            {0x4051EC, 200.0f}, {0x402628, 50.0f}, {0x4051F0, 330.0f}, {0x401400, 0.0f},
        };
        for (auto& c : singles) gi_lit_r4(c.at, c.v);
        gi_lit_r8(0x4026C8, 7.0);
        gi_lit_r8(lit::RumbleLevelSteps, 2.0);
        gi_lit_r8(lit::PlayerFactorBase, 1.0);
        gi_lit_r8(lit::SetupCornerHeightAdd, 50.0);
        gi_str(gd::GameDataPath, "Mundo\\");
        gi_str(gd::SoundFolder, "C:\\QUORB\\Sons\\");
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(me + me::CurrentStage, 3);
        gm_wr32(weapons + rec::PlayerWeaponRecord::ShipKind, 2);
        for (int p = 0; p < 2; p++) {
            gm_wr32(ship(p) + PR::PlayerName, kit_bstr(p ? "BRUNO" : "ANA"));
            gm_wr32(ship(p) + PR::Score, (uint32_t)(p ? 5000 : 12000));
            gm_wr32(ship(p) + PR::RunId, (uint32_t)(p ? 22 : 11));
        }
        uint32_t hs = gi_declared_array("gd", 0, gd::HighscoreTable);
        for (uint32_t i = 0; i < 10; i++) {
            for (uint32_t c = 0; c < 16; c++) gm_wr16(hs + HR::SIZE * i + 2 * c, (uint16_t)(c < 3 ? 'A' + i : ' '));
            gm_wr32(hs + HR::SIZE * i + HR::Score, 100000 - 1000 * i);
            gm_wr32(hs + HR::SIZE * i + HR::RunId, i == 2 ? 11 : i == 4 ? 22 : 100 + i);
        }
        uint32_t bb = gi_object("BackBuffer", {{0x68, "GetDC", ".", [](guest_cpu*, const std::vector<uint32_t>& a) {
                                                     gm_wr32(a[1], 0x5DC);
                                                     return 0u;
                                                 }, 0, false},
                                                {0xB0, "ReleaseDC", ".", nullptr, 0, false}});
        gm_wr32(me + me::BackBuffer, bb);
        doubles();
    }

    int now() const { return pass < (int)keys.size() ? keys[(size_t)pass] : 0; }
    void doubles() {
        gi_proc_double(INSERT, "insert", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            inserts.push_back(kit_read_bstr(gm_rd32(a[0])) + " " + std::to_string(gm_rdi32(a[1])) + " " +
                              std::to_string(gm_rdi32(a[2])));
            uint32_t r = places.empty() ? 11 : places.front();
            if (!places.empty()) places.erase(places.begin());
            return r;
        });
        gi_proc_double(SCRAMBLE, "scramble", 0);
        gi_proc_double(0x5780C0, "poll", 0);
        auto key = [this](int bit) {
            return [this, bit](guest_cpu*, const std::vector<uint32_t>& a) {
                gm_wr16(a.back(), (now() & bit) ? 0xFFFF : 0);
                return 0u;
            };
        };
        gi_form1_double(f1::g_00550790, "menu", 1, key(K_MENU));
        gi_form1_double(f1::g_00550340, "confirm", 2, key(K_CONFIRM));
        gi_form1_double(f1::g_005504B0, "up", 2, key(K_UP));
        gi_form1_double(f1::g_00550610, "down", 2, key(K_DOWN));
        gi_form1_double(f1::g_00550560, "right", 2, key(K_RIGHT));
        gi_form1_double(f1::g_00550410, "left", 2, key(K_LEFT));
        gi_form1_double(f1::g_00505950, "pace", 1, [this](guest_cpu*, const std::vector<uint32_t>&) {
            gi_frame_tick("save screen");
            pass++;
            if (end_at >= 0 && pass >= end_at) gm_wr32(gd::GameState, 10);
            return 0u;
        });
        for (uint32_t s : {f1::g_00506EA0, f1::g_005071C0, f1::g_0050D490, f1::g_00510E10, f1::g_0050FCC0})
            gi_form1_double(s, "draw", 0);
        gi_trace_form1(f1::g_005064E0, "colour", "Lffff");
        gi_trace_form1(f1::g_00506270, "place", "Lffff");
        gi_trace_form1(f1::g_005072D0, "quad", "vI");
        gi_trace_form1(f1::g_004D1190, "sprite", "LvvI");
        gi_trace_form1(f1::g_004D0D80, "present", "I");
        gi_trace_form1(f1::g_00545C70, "fade", "LI");
        gi_trace_form1(f1::g_004EE2E0, "load_sound", "SSLL.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], 31);
            return 0u;
        });
        gi_trace_form1(f1::g_004EEAA0, "sound", "LL....");  // the slot by reference
        gi_trace_proc(0x57DD50, "text", "Svv.L..", [](guest_cpu*, const std::vector<uint32_t>& a) {
            // Every text over a transparent background: a black back colour, opaque False.
            EXPECT_EQ(gm_rdi32(a[5]), 0);
            EXPECT_EQ(gm_rd16(a[6]), 0);
            return 0u;
        });
        gi_trace_proc(0x57DE40, "font", "..v", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Every font in the one face, on the screen's device context.
            EXPECT_EQ(a[0], me + me::TextDC);
            EXPECT_EQ(kit_read_bstr(gm_rd32(a[1])), "Arial");
            return 0u;
        });
        gi_proc_double(0x57DF40, "font_drop", 1);
        gi_proc_double(0x57DF80, "measure", 4, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], 10.0f * (float)bstr_len(gm_rd32(a[1])));
            return 0u;
        });
        for (const char* d : {"UpdateOgg", "StopOgg"}) gi_declare_double(d, 0, 1);
        gi_declare_double("OggIsPlaying", 0, 1, [this](guest_cpu*, const std::vector<uint32_t>&) { return ogg_playing; });
        gi_declare_double("PlayOggFile", 1, 0xFFFFFFFFu,
                          [this](guest_cpu*, const std::vector<uint32_t>&) { return ogg_plays; });
        gi_proc_double(0x5761A0, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            logs.push_back(kit_read_bstr(gm_rd32(a[0])));
            return 0u;
        });
        gi_declare_double("SetOggVolume", 1);
        gi_import_double("__vbaFileClose", 1, 0, [this](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            vb_file* vf = vbfile_find(a[0]);
            bool slot3 = vf && std::string(vf->path).find("\\3.qsv") != std::string::npos;
            if (slot3 && ++slot3_closes == close_stop) {
                vbfile_discard_all();
                rt_fatal_nr(cpu, "parada durante a gravação");
            }
            vbfile_close(a[0]);
            return 0u;
        });
    }
    gi_result run() {
        pass = 0;
        gi_frame_cap(200);
        return gi_run(SCREEN, {me});
    }
    // A press of each key in turn: down for one pass, up for the next; then confirm.
    void presses(std::vector<int> ks, bool confirm = true) {
        keys.clear();
        for (int k : ks) {
            keys.push_back(k);
            keys.push_back(0);
        }
        if (confirm) {
            keys.push_back(K_CONFIRM);
            keys.push_back(0);
        }
    }
    // The last text line holding s; a failure and "" when there is none.
    std::string last_text(const std::string& s) const {
        std::vector<std::string> v = texts_with(s);
        if (v.empty()) {
            ADD_FAILURE() << "no text with " << s;
            return "";
        }
        return v.back();
    }
    std::vector<std::string> texts_with(const std::string& s) const {
        std::vector<std::string> v;
        for (const std::string& l : gi_trace())
            if (l.rfind("text ", 0) == 0 && l.find(s) != std::string::npos) v.push_back(l);
        return v;
    }
    size_t count_prefix(const std::string& p) const {
        size_t n = 0;
        for (const std::string& l : gi_trace()) n += l.rfind(p, 0) == 0;
        return n;
    }
    std::vector<int> written() const {
        std::vector<int> v;
        for (int n = 1; n <= 21; n++)
            if (vfs_exists(slot_host(n))) v.push_back(n);
        return v;
    }
};

TEST_F(SaveScreen, DownThreeTimesThenConfirmWritesSlotThree) {
    // Memory as a continued campaign left it.
    state_t s;
    vfs_write(slot_host(9), slot_file(4.0f, V2, "Outro", state_block(s, 4.0f, V2, V3, V4)));
    ASSERT_EQ(continue_from(9).exit, 0);
    fs::remove(slot_host(9));
    gi_trace().clear();
    presses({K_DOWN, K_DOWN, K_DOWN});
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(pass, 7);  // the pass after the confirm's release does not start
    std::string b = vfs_read(slot_host(3));
    ASSERT_GE(b.size(), 16u);
    EXPECT_EQ(b.substr(0, 4), std::string("\x00\x00\x80\x40", 4));
    int32_t n = le32(b, 4);
    std::string d = b.substr(8, (size_t)n);
    // Players, ship kind + 1 and the stage letter (stage 8), the game set, the date.
    EXPECT_TRUE(std::regex_match(d, std::regex("Jogadores 2P nave -?[0-9]+H Mundo\\\\ [0-9]{2}-[0-9]{2}-[0-9]{4}"))) << d;
    // The screen unlocked ship 0's controls before the write.
    std::string plain = state_block(s, 4.0f, V2, V3, V4);
    const size_t ship0 = 4 + 8 + 2 + s.next.size() + 8;
    std::string locked = plain.substr(ship0 + PR::ControlsLocked, 4);
    plain.replace(ship0 + PR::ControlsLocked, 4, std::string(4, 0));
    EXPECT_EQ(le32(b, 8 + (size_t)n), (int32_t)plain.size());
    int32_t packed = le32(b, 12 + (size_t)n);
    ASSERT_EQ(b.size(), 16 + (size_t)n + (size_t)packed);
    std::string out(plain.size(), 0);
    uLongf len = out.size();
    ASSERT_EQ(uncompress((Bytef*)&out[0], &len, (const Bytef*)b.data() + 16 + n, (uLong)packed), Z_OK);
    EXPECT_EQ(out, plain);
    // The banner, the sound, the fade, in that order at the end.
    size_t at = gi_trace_find("font 300");
    ASSERT_LT(at, gi_trace().size());
    EXPECT_EQ(std::vector<std::string>(gi_trace().begin() + (long)at, gi_trace().end()),
              (std::vector<std::string>{"font 300", "text Gravado! 22 122 0", "text Gravado! 20 120 " + W,
                                        "load_sound sons gravado.wav 0 44100", "sound 31 0", "fade 0 0"}));
    // The slot reads back whole, and the screen left no file of its own.
    sentinels();
    ASSERT_EQ(continue_from(3).exit, 0);
    EXPECT_EQ(gm_rdi32(ship(0) + PR::ControlsLocked), 0);
    gmem_write(ship(0) + PR::ControlsLocked, locked.data(), 4, "test");
    expect_restored(s, 4.0f);
    EXPECT_EQ(vfs_read(slot_host(3)), b);
    vbfile_close_all();
    for (auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string(), "3.qsv");
}

// The known slot of the kit continued, then saved into slot 1: the file is
// the known one with the description the screen composes (players, ship
// kind + 1, stage letter, game set, date) and ship 0's controls unlocked.
TEST_F(SaveScreen, ContinuedKnownSlotIsWrittenByteForByte) {
    gi_clock(0);  // the date of the description: 15 Jun 2004
    vfs_write(slot_host(9), known_slot_file(known_state_block()));
    ASSERT_EQ(continue_from(9).exit, 0);
    fs::remove(slot_host(9));
    presses({K_DOWN});
    ASSERT_EQ(run().exit, 0);
    std::string plain = known_state_block();
    const size_t ship0 = 4 + 8 + 2 + 6 + 8;  // after LastPlayerIndex, CampaignProgress and the name lengths
    plain.replace(ship0 + PR::ControlsLocked, 4, std::string(4, 0));
    // "Jogadores 2P nave " & (0xC1C1C1C1 + 1) & "L" & " " & "Mundo\" & " " & "06-15-2004"
    const std::string description = "Jogadores 2P nave -1044266558L Mundo\\ 06-15-2004";
    le_file head;
    head.bytes(from_hex("00008040")).i32((int32_t)description.size()).text(description);
    EXPECT_EQ(vfs_read(slot_host(1)), known_slot_file(plain, head.b));
}

// The black overlay fades out over the first frames: the screen starts its
// clock at 0 and each pass adds 1; alpha 1 - StageClock / 50 is drawn while
// it is above 0, so pass 49 draws the last one and pass 50 none.
TEST_F(SaveScreen, BlackOverlayFadesOutUntilItsAlphaIsZero) {
    gm_wr32(me + me::QuadBackground, 6);
    keys.assign(52, 0);
    keys.push_back(K_MENU);
    keys.push_back(0);
    gm_wr16(me + me::BackgroundReset, 0);
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), GK_TRUE) << "the screen's background starts afresh";
    std::vector<std::string> colours;
    size_t rects = 0;
    for (const std::string& l : gi_trace()) {
        if (l.rfind("colour 6 ", 0) == 0) colours.push_back(l);
        rects += l == "place 6 0 0 800 600";
    }
    ASSERT_EQ(colours.size(), 49u);
    EXPECT_EQ(colours.front(), "colour 6 0 0 0 0.98");
    EXPECT_EQ(colours[47], "colour 6 0 0 0 0.04");
    EXPECT_EQ(colours[48], "colour 6 0 0 0 0.02");
    EXPECT_EQ(rects, 49u);
    EXPECT_EQ(count_prefix("quad 6 0"), 49u);
}

// The heading sprite slides in from x -400, halved (CLng, ties to even) each
// pass until it reaches 0, drawn 10 to the right; the present's flag is the
// key toggle (the background kind 4 is above 0).
TEST_F(SaveScreen, HeadingSpriteSlidesInAndThePresentTakesTheKeyToggle) {
    gm_wr32(me + me::QuadMenuPicture, 9);
    for (int16_t toggle : {0, -1}) {
        SCOPED_TRACE(toggle);
        gi_trace().clear();
        gm_wr16(me + me::KeyToggle51C, (uint16_t)toggle);
        keys.assign(11, 0);
        keys.push_back(K_MENU);
        keys.push_back(0);
        ASSERT_EQ(run().exit, 0);
        std::vector<std::string> sprites, presents;
        for (const std::string& l : gi_trace()) {
            if (l.rfind("sprite ", 0) == 0) sprites.push_back(l);
            if (l.rfind("present ", 0) == 0) presents.push_back(l);
        }
        std::vector<std::string> want;
        for (int x : {-190, -90, -40, -15, -2, 4, 7, 8, 9, 10, 10, 10}) want.push_back("sprite 9 " + std::to_string(x) + " 10 0");
        EXPECT_EQ(sprites, want);
        EXPECT_EQ(presents, std::vector<std::string>(12, "present " + std::to_string(toggle)));
    }
}

// The music: started at entry and set to the music volume when it plays,
// else logged; on every drawn frame kept up while it plays, started again
// when it stopped, and logged only when that fails.
TEST_F(SaveScreen, MusicStartsKeepsUpAndLogsOnlyItsFailures) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    struct { uint32_t playing, plays; int updates, starts, volumes; std::vector<std::string> logs; } rows[] = {
        {1, 0xFFFFFFFFu, 3, 1, 1, {}},
        {0, 0xFFFFFFFFu, 0, 1 + 3, 1, {}},
        {0, 0, 0, 1 + 3, 0, {"sem música", "música de novo", "música de novo", "música de novo"}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.playing << " " << r.plays);
        logs.clear();
        gi_calls_clear();
        ogg_playing = r.playing;
        ogg_plays = r.plays;
        keys = {0, 0, K_MENU, 0};
        ASSERT_EQ(run().exit, 0);
        EXPECT_EQ(gi_call_count("UpdateOgg"), r.updates);
        EXPECT_EQ(gi_call_count("PlayOggFile"), r.starts);
        EXPECT_EQ(gi_call_count("SetOggVolume"), r.volumes);
        EXPECT_EQ(gi_call_count("StopOgg"), 1) << "stopped once, on leaving";
        EXPECT_EQ(logs, r.logs);
    }
}

// The stage letter of the description: the character 64 + stage up to stage
// 26, Z past it; code 0 is still a character, a negative code none. The set:
// the game data path up to one character past its first separator (the first
// character when it has none).
TEST_F(SaveScreen, StageLetterOfTheDescription) {
    struct { int32_t stage; std::string letter; const char* path; const char* set; } rows[] = {
        {1, "A", "Mundo\\", "Mundo\\"}, {25, "Y", "Mundo\\", "Mundo\\"}, {26, "Z", "Mundo\\", "Mundo\\"},
        {27, "Z", "Fase\\Extra\\", "Fase\\E"}, {40, "Z", "Fase", "F"},
        {-64, std::string(1, '\0'), "Mundo\\", "Mundo\\"}, {-65, "", "Mundo\\", "Mundo\\"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.stage);
        fs::remove(slot_host(1));
        gm_wr32(me + me::CurrentStage, (uint32_t)r.stage);
        gi_str(gd::GameDataPath, r.path);
        places = {3, 5};
        presses({K_DOWN});
        ASSERT_EQ(run().exit, 0);
        ASSERT_TRUE(vfs_exists(slot_host(1)));
        std::string b = vfs_read(slot_host(1));
        ASSERT_GE(b.size(), 8u);
        int32_t n = le32(b, 4);
        ASSERT_TRUE(n >= 0 && (size_t)n <= b.size() - 8) << n;
        std::string d = b.substr(8, (size_t)n);
        const std::string head = "Jogadores 2P nave 3" + r.letter + " " + r.set + " ";
        ASSERT_GE(d.size(), head.size()) << d;
        EXPECT_EQ(d.substr(0, head.size()), head);
        EXPECT_TRUE(std::regex_match(d.substr(head.size()), std::regex("[0-9]{2}-[0-9]{2}-[0-9]{4}"))) << d;
    }
}

TEST_F(SaveScreen, SelectionRules) {
    struct { const char* name; std::vector<int> ks; std::vector<int> slot; } cases[] = {
        {"UP from 0 gives 21", {K_UP}, {21}},
        {"DOWN from 21 gives 0", {K_UP, K_DOWN}, {}},
        {"RIGHT from 15 gives 1", std::vector<int>(15, K_DOWN), {1}},
        {"RIGHT from 21 gives 7", {K_UP, K_RIGHT}, {7}},
        {"LEFT from 1 gives 15", {K_DOWN, K_LEFT}, {15}},
        {"LEFT from 7 gives 0", std::vector<int>(7, K_DOWN), {}},
        {"RIGHT and LEFT on 0 do nothing", {K_RIGHT, K_LEFT}, {}},
        {"UP from 1 gives 0", {K_DOWN, K_UP}, {}},
        {"DOWN from 20 gives 21", {K_UP, K_UP, K_DOWN}, {21}},
        {"RIGHT from 14 gives 21", std::vector<int>(14, K_DOWN), {21}},
        {"LEFT from 8 gives 1", std::vector<int>(8, K_DOWN), {1}},
        {"UP from 21 gives 20", {K_UP, K_UP}, {20}},
        {"RIGHT alone on 0 does nothing", {K_RIGHT}, {}},
        {"LEFT alone on 0 does nothing", {K_LEFT}, {}},
    };
    cases[2].ks.push_back(K_RIGHT);
    cases[5].ks.push_back(K_LEFT);
    cases[9].ks.push_back(K_RIGHT);
    cases[10].ks.push_back(K_LEFT);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1; n <= 21; n++) fs::remove(slot_host(n));
        places = {3, 5};
        presses(c.ks);
        ASSERT_EQ(run().exit, 0);
        EXPECT_EQ(written(), c.slot);
    }
    // A key held at entry counts: the menu key down from the start, released: the end.
    keys = {K_MENU | K_DOWN, 0, K_DOWN};
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(pass, 1);
    // A menu key ends the screen while the confirm action is held: slot S is still written.
    for (int n = 1; n <= 21; n++) fs::remove(slot_host(n));
    keys = {K_DOWN, 0, K_DOWN, 0, K_CONFIRM, K_CONFIRM | K_MENU, K_CONFIRM};
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(written(), std::vector<int>{2});
    // GameState 10 ends the loop; nothing confirmed, nothing written.
    for (int n = 1; n <= 21; n++) fs::remove(slot_host(n));
    keys = {K_DOWN, 0, 0, 0, 0, 0};
    end_at = 3;
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(pass, 3);
    EXPECT_TRUE(written().empty());
}

// The grid of the last drawn frame: slot k = 7 c + r in column c (x 50 +
// 200 c) and row r (y 330 + 20 r), black copy first, each at its own place;
// the selected slot alone in the larger font and yellow, the no-save line
// yellow only while nothing is selected.
TEST_F(SaveScreen, GridPlacesEverySlotAndHighlightsTheSelection) {
    for (int n = 1; n <= 21; n++)
        vfs_write(slot_host(n), slot_file(4.0f, V2, "S" + std::to_string(n), state_block(state_t(), 4.0f, V2, V3, V4)));
    struct { std::vector<int> ks; int sel; } rows[] = {
        {{}, 0}, {{K_DOWN}, 1}, {std::vector<int>(7, K_DOWN), 7}, {std::vector<int>(8, K_DOWN), 8}, {{K_UP}, 21},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.sel);
        gi_trace().clear();
        places = {3, 5};
        presses(r.ks, false);
        keys.push_back(K_MENU);
        keys.push_back(0);
        ASSERT_EQ(run().exit, 0);
        const std::string none = "text Não gravar 52 312 0";
        size_t at = gi_trace().size();
        for (size_t i = gi_trace().size(); i-- > 0;)
            if (gi_trace()[i] == none) {
                at = i;
                break;
            }
        ASSERT_LT(at, gi_trace().size());
        std::vector<std::string> got;
        for (size_t i = at; i < gi_trace().size(); i++) {
            const std::string& l = gi_trace()[i];
            if (l.rfind("text ", 0) == 0 || l.rfind("font ", 0) == 0) got.push_back(l);
        }
        // The no-save line in the grid's font when a slot is selected, in the score font otherwise.
        std::string font_before;
        for (size_t i = 0; i < at; i++)
            if (gi_trace()[i].rfind("font ", 0) == 0) font_before = gi_trace()[i];
        EXPECT_EQ(font_before, r.sel == 0 ? "font 18" : "font 16");
        std::vector<std::string> want = {none, "text Não gravar 50 310 " + (r.sel == 0 ? Y : W)};
        if (r.sel == 0) want.push_back("font 16");
        for (int c = 0; c < 3; c++)
            for (int row = 1; row <= 7; row++) {
                int k = 7 * c + row;
                std::string at_xy = " " + std::to_string(50 + 200 * c) + " " + std::to_string(330 + 20 * row) + " ";
                if (k == r.sel) want.push_back("font 17");
                want.push_back("text S" + std::to_string(k) + at_xy + "0");
                want.push_back("text S" + std::to_string(k) + at_xy + (k == r.sel ? Y : W));
                if (k == r.sel) want.push_back("font 16");
            }
        EXPECT_EQ(got, want);
    }
}

TEST_F(SaveScreen, PlacesAndHighlightedRows) {
    // Two players: the second entered at or above the first pushes it down one place.
    places = {3, 2};
    presses({}, false);
    keys = {K_MENU, 0};
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(gi_call_count("insert"), 2);
    EXPECT_EQ(inserts, (std::vector<std::string>{"ANA 12000 11", "BRUNO 5000 22"}));
    EXPECT_EQ(last_text("P1: "), "text P1: 12000 (4º) 50 200 " + W);
    EXPECT_EQ(last_text("P2: "), "text P2: 5000 (2º) 50 220 " + W);
    // The rows of both runs (entries 3 and 5) yellow, the rest white.
    for (int i = 1; i <= 10; i++) {
        std::string row = std::to_string(i) + ". " + std::string(3, (char)('A' + i - 1)) + std::string(13, ' ');
        std::vector<std::string> t = texts_with(row);
        ASSERT_FALSE(t.empty()) << row;
        std::string colour = (i == 3 || i == 5) ? Y : W;
        ASSERT_EQ(t.size() % 2, 0u);
        EXPECT_EQ(t[t.size() - 2], "text " + row + " 462 " + std::to_string(i * 20 + 102) + " 0");
        EXPECT_EQ(t.back(), "text " + row + " 460 " + std::to_string(i * 20 + 100) + " " + colour);
        // The score right-aligned on its measured width, its black copy two pixels right and below.
        std::string score = std::to_string(100000 - 1000 * (i - 1));
        std::vector<std::string> s = texts_with("text " + score + " ");
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[s.size() - 2], "text " + score + " " + std::to_string(752 - 10 * (int)score.size()) + " " +
                                       std::to_string(i * 20 + 102) + " 0");
        EXPECT_EQ(last_text("text " + score + " "),
                  "text " + score + " " + std::to_string(750 - 10 * (int)score.size()) + " " +
                      std::to_string(i * 20 + 100) + " " + colour);
    }
    // The correction's boundary: a tie pushes player 1 down too, a worse place
    // does not; a run that got no place shows its score alone.
    struct { std::vector<uint32_t> got; const char *p1, *p2; } ties[] = {
        {{3, 3}, " (4º)", " (3º)"}, {{2, 3}, " (2º)", " (3º)"}, {{11, 11}, "", ""}, {{11, 10}, "", " (10º)"}};
    for (auto& t : ties) {
        SCOPED_TRACE(t.p1);
        gi_trace().clear();
        places = t.got;
        keys = {K_MENU, 0};
        ASSERT_EQ(run().exit, 0);
        EXPECT_EQ(last_text("P1: "), std::string("text P1: 12000") + t.p1 + " 50 200 " + W);
        EXPECT_EQ(last_text("P2: "), std::string("text P2: 5000") + t.p2 + " 50 220 " + W);
    }
    // One player: R(1) stays 0, no correction; player 2's run is not highlighted.
    gi_trace().clear();
    gm_wr32(gd::LastPlayerIndex, 0);
    places = {3};
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(last_text("P1: "), "text P1: 12000 (3º) 50 200 " + W);
    EXPECT_TRUE(texts_with("P2: ").empty());
    std::string row5 = last_text("5. EEE");
    ASSERT_GE(row5.size(), W.size());
    EXPECT_EQ(row5.substr(row5.size() - W.size()), W);
}

TEST_F(SaveScreen, StopDuringTheFinalWriteKeepsThePreviousSlot) {
    std::string old = slot_file(4.0f, V2, "Antes", state_block(state_t(), 4.0f, V2, V3, V4));
    vfs_write(slot_host(3), old);
    EXPECT_EQ(listing(3), "Antes");
    close_stop = 2;  // the listing's close of slot 3, then the final one
    slot3_closes = 0;
    presses({K_DOWN, K_DOWN, K_DOWN});
    gi_result r = run();
    EXPECT_NE(r.exit, 0);
    EXPECT_EQ(slot3_closes, 2);
    vbfile_sweep();  // the next start-up
    EXPECT_EQ(vfs_read(slot_host(3)), old);
}

TEST_F(SaveScreen, FailedCompressionWritesNoSlotAndShowsNoBanner) {
    std::string old = slot_file(4.0f, V2, "Antes", state_block(state_t(), 4.0f, V2, V3, V4));
    vfs_write(slot_host(3), old);
    compress_result = -5;
    kit_log_begin();
    presses({K_DOWN, K_DOWN, K_DOWN});
    ASSERT_EQ(run().exit, 0);
    EXPECT_EQ(kit_log_count("compressão do estado falhou"), 1);
    EXPECT_TRUE(texts_with("Gravado!").empty());
    EXPECT_EQ(count_prefix("load_sound"), 0u);
    vbfile_close_all();
    EXPECT_EQ(vfs_read(slot_host(3)), old);
    EXPECT_FALSE(vfs_exists(scratch_host()));
}

TEST_F(SaveScreen, UnknownLanguageDrawsTableAndGridOnly) {
    gi_str(gd::LanguageCode, "xx");
    presses({K_DOWN});
    ASSERT_EQ(run().exit, 0);
    EXPECT_TRUE(texts_with("P1: ").empty());
    EXPECT_TRUE(texts_with("Escolha").empty());
    EXPECT_FALSE(texts_with("1. AAA").empty());
    EXPECT_FALSE(texts_with("- livre -").empty());
    EXPECT_TRUE(texts_with("Gravado!").empty());
    EXPECT_EQ(written(), std::vector<int>{1});
    EXPECT_EQ(gi_call_count("BackBuffer.GetDC"), gi_call_count("BackBuffer.ReleaseDC"));
}

}  // namespace
}  // namespace svt
