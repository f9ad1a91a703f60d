// The pause menu with scripted keys over the patterned back buffer: leaving
// for the front end with the scores entered, resuming with the sound and the
// voice where they stood, the display not ready, the window in the
// background, the message lines' wrapping and the menu frame's texts and fade.
#include "screens_kit.h"
#include <algorithm>
#include "kit/dx7_kit.h"
#include "vbrt/bstr.h"

namespace svt {
namespace {

enum : int32_t {
    Q_BACKGROUND = 0, Q_STAGE = 1, Q_DIM = 2, Q_PICTURE = 3,
    SND_MENU = 6, VOICE_SLOT = 1, VOICE_AT = 1234, MUSIC = -300, MAX_LINE = 100,
};

class Pause : public ScreenTest {
public:
    bool ready = true;          // answer of the display test
    int back_from = -1;         // back is down from this present on, for back_calls more tests
    int back_calls = 0;
    int confirm_at = -1;        // confirm is down from this present on
    int down_at = -1;           // DOWN is down at this present only
    int width_calls = 0;
    uint32_t dsb = 0;

    void SetUp() override {
        ScreenTest::SetUp();
        sprites(4);
        sprite(Q_DIM, 800, 600);
        sprite(Q_PICTURE, 400, 300);
        gm_wr32(me + me::QuadBackground, Q_BACKGROUND);
        gm_wr32(me + me::QuadStageLayer, Q_STAGE);
        gm_wr32(me + me::QuadScreenDim, Q_DIM);
        gm_wr32(me + me::SndGameMenu, SND_MENU);
        gm_wr32(gd::MusicVolume, (uint32_t)MUSIC);
        gm_wr32(gd::SoundVolume, (uint32_t)-100);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(me + me::MessageCount, (uint32_t)-1);
        gm_wr32(me + me::ThumbnailCounter, 2);
        gm_wr16(me + me::FrameLimiterOn, 0xFFFF);   // as the stage loop leaves it
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        gi_str(player(0) + rec::PlayerRecord::PlayerName, "Ana");
        gi_str(player(1) + rec::PlayerRecord::PlayerName, "Bia");
        gm_wr32(player(0) + rec::PlayerRecord::Score, 700);
        gm_wr32(player(1) + rec::PlayerRecord::Score, 300);
        gm_wr32(gk_fixed_elem(gd::ForceEffectState, 0), 3);
        gm_wr32(gk_fixed_elem(gd::ForceEffectState, 1), 5);
        // The local arrays' templates: the saved rumble and the message lines.
        gi_array_template(lit::PauseRumbleTemplate);
        gi_array_template(lit::PauseLinesTemplate);
        // The box and the wrapping width; the fade loses a quarter per frame.
        gi_lit_r8(0x404420u, 288.0);
        gi_lit_r8(0x404418u, 77.0);
        gi_lit_r4(0x404410u, 288.0f);
        gi_lit_r4(0x40440Cu, 400.0f);
        gi_lit_r4(0x404408u, 77.0f);
        gi_lit_r4(0x404404u, 300.0f);
        gi_lit_r4(0x404400u, (float)MAX_LINE);
        gi_lit_r8(0x403848u, 0.25);
        gi_lit_bstr(lit::MenuFontFace, "Arial");
        gi_str(gd::LanguageCode, "pt");
        gi_lit_bstr(lit::DefaultLanguage, "pt");
        gi_lit_bstr(lit::CharsetLanguage, "xx");
        gi_lit_bstr(lit::OtherLanguage, "en");
        gi_lit_bstr(0x412650u, "Continuar");
        gi_lit_bstr(0x412688u, "Sair");
        gi_str(gd::GameDataPath, "Fase 1");
        gi_lit_bstr(0x411A8Cu, " - ");
        gi_lit_bstr(0x4126BCu, " e ");
        gi_lit_bstr(lit::JoyButtonSuffix, "!");
        gi_str(gd::AppFolder, "C:\\QUORB\\");

        gi_trace_form1(f1::g_004D0CD0, "display_ready", ".", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(a[1], ready ? 0xFFFFu : 0u);
            return 0u;
        });
        gi_trace_form1(f1::g_004A7170, "extract", "SS..", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[4], bstr_from_utf8("C:\\TEMP\\x\\"));
            return 0u;
        });
        gi_trace_form1(f1::g_004F3700, "load_sprite", "S.......", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[8], Q_PICTURE);
            return 0u;
        });
        gi_trace_proc(0x585110u, "pump", "");
        back = [this] { return back_from >= 0 && presents >= back_from && back_calls-- > 0; };
        confirm = [this] { return confirm_at >= 0 && presents >= confirm_at; };
        down = [this] { return presents == down_at; };
        gi_trace_proc(0x57DF80u, "width", ".S..", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Ten pixels a character; past 1000 calls the layout has lost its way.
            if (++width_calls > 1000) {
                ADD_FAILURE() << "the wrapping measures without end";
                gm_wrf(a[2], 0.0f);
            } else {
                gm_wrf(a[2], 10.0f * (float)kit_read_bstr(gm_rd32(a[1])).size());
            }
            return 0u;
        });
        gi_frame_cap(40);
    }
    void run() { EXPECT_EQ(gi_run(0x524610u, {me}).exit, 0); }
    // The band's and the tear's constants, each apart from the others.
    void tear_constants() {
        gi_lit_r4(0x4043FCu, 2.0f);   // every chance starts a tear
        gi_lit_r4(0x401738u, 4.0f);
        gi_lit_r8(0x4013F0u, 1.0);
        gi_lit_r8(0x401740u, 8.0);
        gi_lit_r8(0x402648u, 2.0);   // amplitude 2 at phase 1
        gi_lit_r8(0x401398u, 3.0);
        gi_lit_r8(0x4016C8u, 1.5);   // the band's reach below the scan row
        gi_lit_r8(0x4024F0u, 20.0);
        gi_lit_r4(0x403ED0u, 0.6f);  // below it a noise dot is lit
        gi_lit_r4(0x4024B4u, 5.0f);  // the dark overlay's alpha divisor
    }
    void messages(const std::vector<std::string>& m) {
        gi_declared_dyn("me", me, me::MessageLines, (uint32_t)std::max<size_t>(m.size(), 1));
        for (size_t i = 0; i < m.size(); i++) gi_str(gk_elem(gk_dyn(me + me::MessageLines), (int32_t)i), m[i].c_str());
        gm_wr32(me + me::MessageCount, (uint32_t)((int32_t)m.size() - 1));
    }
    // The message lines the first frame drew (text at x 135), top to bottom.
    std::vector<std::string> drawn_lines() const {
        std::vector<std::string> v;
        for (const std::string& t : trace) {
            if (t.rfind("text ", 0) != 0) continue;
            size_t c = t.rfind(' '), y = t.rfind(' ', c - 1), x = t.rfind(' ', y - 1);
            if (t.substr(x + 1, y - x - 1) != "135") continue;
            v.push_back(t.substr(5, x - 5));
            if (v.size() == 7) break;
        }
        return v;
    }
    // The trace lines between present n - 1 and present n (n from 1) that start with `p`.
    std::vector<std::string> in_frame(int n, const std::string& p) const {
        std::vector<std::string> v;
        int seen = 0;
        for (const std::string& t : trace) {
            if (t.rfind("present", 0) == 0 && ++seen == n) break;
            if (seen == n - 1 && t.rfind(p, 0) == 0) v.push_back(t);
        }
        return v;
    }
    size_t last(const std::string& line) const {
        for (size_t i = trace.size(); i-- > 0;) if (trace[i] == line) return i;
        return trace.size();
    }
};

// DOWN, then confirm: the lower entry leaves for the front end with both
// scores entered; the mosaic and the frame picture are written and the
// rumble is set back.
TEST_F(Pause, QuitEntersTheScoresAndLeaves) {
    gm_wr32(gd::LastPlayerIndex, 1);
    down_at = 2;
    confirm_at = 4;
    std::vector<uint16_t> fade_on;  // ScreenFadeOn at each present
    std::vector<uint16_t> linear;   // TextureFilterLinear at each present, cleared after it
    on_present = [&](int) {
        fade_on.push_back(gm_rd16(me + me::ScreenFadeOn));
        linear.push_back(gm_rd16(me + me::TextureFilterLinear));
        gm_wr16(me + me::TextureFilterLinear, 0);
    };
    gm_wr16(me + me::TextureFilterLinear, 0);
    run();
    EXPECT_EQ(linear, std::vector<uint16_t>(4, 0xFFFF)) << "every menu frame filters its still frame";
    // The fade reaches 0 exactly on frame 4 and switches itself off there.
    EXPECT_EQ(fade_on, (std::vector<uint16_t>{0xFFFF, 0xFFFF, 0xFFFF, 0}));
    EXPECT_EQ(presents, 4);
    EXPECT_EQ(inserts, (std::vector<std::string>{"Ana 700 0", "Bia 300 0"}));
    EXPECT_EQ(gm_rdi32(gd::GameState), 9);
    EXPECT_EQ(gm_rdi32(me + me::ThumbnailCounter), 3);
    int w = 0, h = 0;
    std::vector<uint32_t> mosaic = bmp("Mosaico.bmp", &w, &h);
    ASSERT_EQ(mosaic.size(), 800u * 600u);
    EXPECT_EQ(mosaic[37 * 800 + 450], pattern(200, 148)) << "cell 2";
    std::vector<uint32_t> frame = bmp("Pausa.bmp", &w, &h);
    ASSERT_EQ(frame.size(), 800u * 600u);
    for (auto q : {std::make_pair(10, 10), std::make_pair(790, 10), std::make_pair(10, 590), std::make_pair(790, 590)})
        EXPECT_EQ(frame[(size_t)q.second * 800 + (size_t)q.first], pattern(q.first, q.second));
    EXPECT_EQ(count("rumble_set 3"), 1);
    EXPECT_EQ(count("rumble_set 5"), 1);
    EXPECT_LT(last("rumble_set 3"), last("rumble_set 5"));
    EXPECT_EQ(count("rumble_stop"), 1);
    EXPECT_EQ(count("SetOggVolume " + std::to_string(MUSIC)), 0) << "quitting keeps the menu's music";
    EXPECT_EQ(count("sound " + std::to_string(SND_MENU)), 1);
    EXPECT_EQ(count("remove_sprite -1"), 1);
    EXPECT_LT(last("priority_normal"), last("priority_raise"));
    // The selected entry is the larger one.
    EXPECT_EQ(in_frame(1, "font "), (std::vector<std::string>{"font Arial 18", "font Arial 26", "font Arial 21", "font Arial 20", "font Arial 18"}));
    EXPECT_EQ(in_frame(3, "font "), (std::vector<std::string>{"font Arial 21", "font Arial 26", "font Arial 20", "font Arial 18"}));
    EXPECT_EQ(in_frame(1, "text Continuar"), (std::vector<std::string>{"text Continuar 118 89 16777215"}));
    EXPECT_EQ(in_frame(1, "text Sair"), (std::vector<std::string>{"text Sair 118 120 16777215"}));
    EXPECT_EQ(in_frame(1, "text Fase"), (std::vector<std::string>{"text Fase 1 - Ana e Bia! 118 33 1064976",
                                                                  "text Fase 1 - Ana e Bia! 122 37 1064976",
                                                                  "text Fase 1 - Ana e Bia! 120 35 4259648"}));
    // The fade from 1 loses a quarter per frame; its last frame draws alpha 0.
    EXPECT_EQ(in_frame(1, "quad"), (std::vector<std::string>{"quad 2 1 1 1 0.75 0"}));
    EXPECT_EQ(in_frame(4, "quad"), (std::vector<std::string>{"quad 2 1 1 1 0 0"}));
    EXPECT_EQ(gm_rdf(me + me::ScreenFade), 1.0f) << "leaving starts the stage's fade";
    EXPECT_EQ(gm_rd16(me + me::ScreenFadeOn), 0xFFFFu);
}

// Only confirm on the lower entry quits: UP goes back to the upper entry,
// and back leaves on either entry without entering a score. Quitting enters
// the score of each player there is. On leaving, the last frame goes into the
// fading sprite: all of it but the bottom 50 rows, stretched to the sprite's
// rectangle under blend compatibility, else copied unscaled to its corner.
TEST_F(Pause, OnlyConfirmOnTheLowerEntryQuits) {
    int up_at = -1;
    up = [&] { return presents == up_at; };
    struct { int down, up_, back, confirm; int32_t players; bool compat; int32_t state; std::vector<std::string> scores; } rows[] = {
        {2, 3, -1, 5, 1, false, 0, {}},
        {2, -1, 4, -1, 1, false, 0, {}},
        {2, -1, -1, 4, 0, true, 9, {"Ana 700 0"}},
        {2, -1, -1, 4, 1, false, 9, {"Ana 700 0", "Bia 300 0"}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.up_ << " " << r.back << " " << r.players << " " << r.compat);
        trace.clear();
        inserts.clear();
        presents = 0;
        gm_wr32(gd::GameState, 0);
        sprite(Q_DIM, 800, 600);
        // A mark below the copied rows of the fading sprite.
        dx_set_px(gm_rd32(gk_elem(gk_dyn(gd::SpriteDefs), Q_DIM) + rec::SpriteDefRecord::Surface), 300, 580, 0x123456u);
        for (int y = 0; y < (int)FRAME_H; y++)  // the stage frame again under the menu
            for (int x = 0; x < (int)FRAME_W; x++) dx_set_px(bb, x, y, pattern(x, y));
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.players);
        gm_wr16(gd::BlendCompatMode, r.compat ? 0xFFFFu : 0u);
        down_at = r.down;
        up_at = r.up_;
        back_from = r.back;
        back_calls = r.back >= 0 ? 1 : 0;
        confirm_at = r.confirm;
        run();
        EXPECT_EQ(gm_rdi32(gd::GameState), r.state);
        EXPECT_EQ(inserts, r.scores);
        const int32_t box[4] = {288, 77, 688, 377}, last[4] = {0, 0, 800, 550};
        for (uint32_t k = 0; k < 4; k++) {
            EXPECT_EQ(gm_rdi32(me + me::DestRect + 4 * k), box[k]) << k;
            EXPECT_EQ(gm_rdi32(me + me::SrcRect + 4 * k), last[k]) << k;
        }
        uint32_t dim = gm_rd32(gk_elem(gk_dyn(gd::SpriteDefs), Q_DIM) + rec::SpriteDefRecord::Surface);
        // In the box the still frame's red half ends at row 227: row 240 of the sprite holds
        // row 240 of the frame unscaled (blue), stretched row 220 (red).
        EXPECT_EQ(dx_px(dim, 300, 100) & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(dx_px(dim, 300, 240) & 0xFFFFFFu, r.compat ? 0xFF0000u : 0x0000FFu);
        // Unscaled, the bottom 50 rows of the frame stay out of the sprite: the mark stands.
        if (!r.compat) {
            EXPECT_EQ(dx_px(dim, 300, 580) & 0xFFFFFFu, 0x123456u);
        }
    }
    gm_wr16(gd::BlendCompatMode, 0);
}

// Back resumes; the menu returns only once back is released. The music of
// the options, the menu sound and the message voice come back.
TEST_F(Pause, ResumeWaitsForBackAndRestoresTheSound) {
    gm_wr32(me + me::MessageVoiceSlot, VOICE_SLOT);
    dsb = gi_object("DSBuffer",
                    {{0x20, "GetCurrentPosition", "L", [](guest_cpu*, const std::vector<uint32_t>& a) {
                          gm_wr32(a[1], VOICE_AT);
                          return 0u;
                      }, 0, true},
                     {0x44, "Play", "v", nullptr, 0, true},
                     {0x48, "SetCurrentPosition", "v", nullptr, 0, true}},
                    64, "dsb");
    gi_declared_dyn("gd", 0, gd::SoundBuffers, 2);
    uint32_t slot = gk_elem(gk_dyn(gd::SoundBuffers), VOICE_SLOT);
    gi_declared_dyn("rec.SoundSlotRecord", slot, rec::SoundSlotRecord::Buffers, 1);
    gm_wr32(gk_elem(gk_dyn(slot + rec::SoundSlotRecord::Buffers), 0), dsb);
    back_from = 2;
    back_calls = 4;  // down when the loop tests it, then three more polls
    run();
    EXPECT_EQ(presents, 2);
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);
    EXPECT_TRUE(inserts.empty());
    size_t leave = last("present -1");
    EXPECT_EQ(std::count(trace.begin() + (long)leave, trace.end(), "pump"), 1 + 3) << "the pacing, then three waits";
    EXPECT_LT(last("pump"), last("priority_raise"));
    EXPECT_EQ(count("stop_slot 1"), 1);
    EXPECT_EQ(count("SetOggVolume 0"), 1 + 2) << "at entry and every frame";
    EXPECT_GT(last("SetOggVolume " + std::to_string(MUSIC)), leave);
    EXPECT_EQ(count("sound " + std::to_string(SND_MENU)), 2);
    EXPECT_LT(last("dsb.Play 0"), last("dsb.SetCurrentPosition 1234"));
    EXPECT_GT(last("dsb.Play 0"), leave);
    EXPECT_EQ(in_frame(1, "text Fase").at(2), "text Fase 1 - Ana! 120 35 4259648") << "one player: one name";
}

// Only slot 0 means no voice: any other value, the -1 of a voice that did
// not load included, is stopped at entry (its buffer, where there is none,
// is skipped like a failing statement).
// The language with its own character set: its own entry texts, and a title
// from the game data path cut one character past its first separator, with
// the title's replacement made there.
TEST_F(Pause, TheCharsetLanguageCutsTheTitleAndHasItsOwnEntries) {
    gi_str(gd::LanguageCode, "xx");
    gi_lit_bstr(lit::NoPictureMarker, "\\");
    gi_lit_bstr(0x412698u, "a");
    gi_lit_bstr(0x4126A8u, "4");
    gi_lit_bstr(0x412634u, "SEGUIR");
    gi_lit_bstr(0x412678u, "FIM");
    gi_str(gd::GameDataPath, "Fase\\Extra 1");
    gm_wr32(gd::LastPlayerIndex, 1);
    confirm_at = 1;
    run();
    EXPECT_EQ(in_frame(1, "text SEGUIR"), (std::vector<std::string>{"text SEGUIR 118 89 16777215"}));
    EXPECT_EQ(in_frame(1, "text FIM"), (std::vector<std::string>{"text FIM 118 120 16777215"}));
    EXPECT_EQ(in_frame(1, "text F4se"), (std::vector<std::string>{"text F4se\\E - Ana e Bia! 118 33 1064976",
                                                                  "text F4se\\E - Ana e Bia! 122 37 1064976",
                                                                  "text F4se\\E - Ana e Bia! 120 35 4259648"}));
}

// The upper entry by language: the other language has its own text, and a
// language that is none of the three draws none.
TEST_F(Pause, TheUpperEntryOfTheOtherLanguageAndOfNone) {
    const struct { const char* lang; std::vector<std::string> upper; } rows[] = {
        {"en", {"text Resume 118 89 16777215"}},
        {"zz", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        SetUp();
        gi_str(gd::LanguageCode, r.lang);
        gi_lit_bstr(0x412664u, "Resume");
        confirm_at = 1;
        run();
        EXPECT_EQ(in_frame(1, "text Resume"), r.upper);
        EXPECT_EQ(in_frame(1, "text Continuar"), (std::vector<std::string>{}));
    }
}

TEST_F(Pause, OnlyVoiceSlotZeroMeansNoVoice) {
    struct { int32_t slot; int stops; } rows[] = {{0, 0}, {-1, 1}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.slot);
        trace.clear();
        presents = 0;
        gm_wr32(me + me::MessageVoiceSlot, (uint32_t)r.slot);
        back_from = 2;
        back_calls = 1;
        run();
        EXPECT_EQ(count("stop_slot " + std::to_string(r.slot)), r.stops);
        EXPECT_EQ(count("sound " + std::to_string(SND_MENU)), 2) << "entry and resume";
    }
}

// The game closing ends the menu at once, without a key: the stage resumes
// to find GameState 10.
TEST_F(Pause, TheGameClosingEndsTheMenu) {
    on_present = [this](int n) {
        if (n == 3) gm_wr32(gd::GameState, 10);
    };
    run();
    EXPECT_EQ(presents, 3);
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_TRUE(inserts.empty());
}

TEST_F(Pause, DisplayNotReadyLoadsNoPicture) {
    ready = false;
    confirm_at = 1;
    run();
    for (const char* p : {"extract", "load_sprite", "delete_folder", "remove_sprite", "sprite "})
        EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [&](const std::string& t) { return t.rfind(p, 0) == 0; }))
            << p;
    EXPECT_TRUE(vfs_exists(data_file("Pausa.bmp")));
}

// In the background the keys are ignored and the priority drops once;
// back in front it returns once.
TEST_F(Pause, WindowInTheBackgroundIdlesOnce) {
    back_from = 1;
    back_calls = 2;  // down twice while the window is in the background
    confirm_at = 6;
    on_present = [this](int n) { focus = n < 4 ? 0u : (uint32_t)WINDOW; };
    focus = 0;
    run();
    EXPECT_EQ(presents, 6);
    EXPECT_EQ(count("priority_idle"), 1);
    EXPECT_EQ(count("priority_normal"), 1 + 1) << "at entry and when the focus came back";
    EXPECT_EQ(count("up"), 2) << "UP and DOWN are read only while the window is active";
    EXPECT_EQ(gm_rdi32(gd::GameState), 0) << "confirm on the upper entry resumes";
}

TEST_F(Pause, MessageLinesWrapFromTheBottom) {
    const std::string wide = "abcdefghijklmno";  // 150 pixels, wider than a line
    const struct { std::vector<std::string> messages; std::vector<std::string> lines; const char* what; } cases[] = {
        {{}, {"", "", "", "", "", "", ""}, "no messages"},
        {{"hi there"}, {"", "", "", "", "", "", "hi there"}, "one that fits"},
        {{"aaa bbb ccc ddd eee fff"}, {"", "", "", "", "aaa bbb", "ccc ddd", "eee fff"}, "a long one"},
        {{"first", "", "second"}, {"", "", "", "", "first", "", "second"}, "an empty message between"},
        {{"first", ""}, {"", "", "", "", "", "", "first"}, "an empty newest message"},
        {{"x", "", "y"}, {"", "", "", "", "x", "", "y"}, "one-character messages around an empty one"},
        {{"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}, {"m2", "m3", "m4", "m5", "m6", "m7", "m8"}, "older ones drop"},
        {{wide}, {"", "", "", "", "", "", wide}, "a wide word alone"},
        {{wide + " aa bb"}, {"", "", "", "", "", wide, "aa bb"}, "a wide word first"},
        {{"aa " + wide + " bb"}, {"", "", "", "", "aa", wide, "bb"}, "a wide word in the middle"},
        {{"aa bb " + wide}, {"", "", "", "", "", "aa bb", wide}, "a wide word last"},
        {{"aaaa bbbbb"}, {"", "", "", "", "", "", "aaaa bbbbb"}, "exactly a line wide"},
        {{"aaaa bbbbbb"}, {"", "", "", "", "", "aaaa", "bbbbbb"}, "one character past a line"},
    };
    for (const auto& c : cases) {
        trace.clear();
        width_calls = 0;
        presents = 0;
        messages(c.messages);
        confirm_at = 1;
        run();
        EXPECT_EQ(drawn_lines(), c.lines) << c.what;
    }
}

}  // namespace
}  // namespace svt

namespace svt {
namespace {

// A tear can start only once the band is below row 20: it starts with the
// frame after, and its band spans twice the amplitude around the scan row.
TEST_F(Pause, TearStartsBelowRowTwenty) {
    tear_constants();
    gi_lit_r4(0x404408u, 70.0f);  // the box's Single top apart from its Double one: rows follow the Double
    confirm_at = 23;
    run();
    EXPECT_EQ(presents, 23);
    // Frame 21 still draws the calm band (rows 98 - 3 to 98 + 1.5); frame 22 tears at row 22 + 77.
    EXPECT_EQ(in_frame(21, "rect 1 "), (std::vector<std::string>{"rect 1 288 95 688 99.5"}));
    EXPECT_EQ(in_frame(22, "rect 1 "), (std::vector<std::string>{"rect 1 288 97 688 101"}));
    EXPECT_EQ(in_frame(22, "cos"), (std::vector<std::string>{"cos"}));
    // Both bands are a faint white, drawn additively.
    for (int n : {21, 22}) {
        EXPECT_EQ(in_frame(n, "colour 1 "), (std::vector<std::string>{"colour 1 1 1 1 0.1"})) << n;
        EXPECT_EQ(in_frame(n, "draw 1 "), (std::vector<std::string>{"draw 1 -1"})) << n;
    }
    EXPECT_TRUE(in_frame(20, "cos").empty());
}

// The calm band: rows scan + 77 to scan + 80 of the box are copied 4 pixels
// (the shift) to the right, the copy ending at the box's right edge. The
// still frame's red and green halves meet at x 488 in the box, so inside the
// band x 490 is red and outside it green; right of the box stays black.
TEST_F(Pause, TheCalmBandShiftsItsRowsRight) {
    tear_constants();
    gi_lit_r4(0x4043FCu, 0.0f);  // no tear
    confirm_at = 10;
    uint32_t in_band = 0, below = 0, right = 0, left = 0;
    on_present = [&](int n) {
        if (n != 9) return;  // scan 9: the band's rows 86 to 88
        in_band = dx_px(bb, 490, 87);
        left = dx_px(bb, 486, 87);
        below = dx_px(bb, 490, 200);
        right = dx_px(bb, 690, 87);
    };
    run();
    auto red = [](uint32_t c) { return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x60; };
    auto green = [](uint32_t c) { return ((c >> 8) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x60; };
    EXPECT_TRUE(red(in_band)) << std::hex << in_band;
    EXPECT_TRUE(red(left)) << std::hex << left;
    EXPECT_TRUE(green(below)) << std::hex << below;
    EXPECT_EQ(right, 0u) << std::hex << right;
    // The message lines stand 20 pixels apart from y 412.
    std::vector<std::string> lines = in_frame(9, "text  135 ");
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 7; i++) EXPECT_EQ(lines[(size_t)i], "text  135 " + std::to_string(412 + 20 * i) + " 4259648");
}

// With every Rnd at 0.5 each noise dot of a tear lands on (486, 227) of the
// box, lit; a dot is one pixel wide until phase 45 (frame 33) and then two.
TEST_F(Pause, NoiseDotsWidenAsTheTearGoesOn) {
    tear_constants();
    int draws = 0;
    gi_import_double("#593", 1, 0, [&draws](guest_cpu* cpu, const std::vector<uint32_t>&) {
        draws++;
        fpu_push(cpu, 0.5);
        return 0u;
    });
    confirm_at = 33;
    std::vector<uint32_t> at486, at487, at488;
    std::vector<int> frame_draws;
    on_present = [&](int n) {
        frame_draws.push_back(draws);
        draws = 0;
        if (n < 32) return;
        at486.push_back(dx_px(bb, 486, 227) & 0xFFFFFFu);
        at487.push_back(dx_px(bb, 487, 227) & 0xFFFFFFu);
        at488.push_back(dx_px(bb, 488, 227) & 0xFFFFFFu);
    };
    run();
    ASSERT_EQ(at486.size(), 2u);
    EXPECT_EQ(at486, (std::vector<uint32_t>{0xFFFFFFu, 0xFFFFFFu}));
    EXPECT_NE(at487[0], 0xFFFFFFu) << "phase 41: one pixel";
    EXPECT_EQ(at487[1], 0xFFFFFFu) << "phase 45: two pixels";
    EXPECT_NE(at488[1], 0xFFFFFFu);
    // One dot per unit of the amplitude (6 at phase 41, 7 at phase 45), three draws each.
    ASSERT_EQ(frame_draws.size(), 33u);
    EXPECT_EQ(frame_draws[31], 3 * 6);
    EXPECT_EQ(frame_draws[32], 3 * 7);
}

// A torn frame copies three strips of the still frame over the box: rows
// 2 (scan - 20) to 2 (scan - 2) squeezed above the tear, 2 (scan + 2) to
// 2 (scan + 20) below it and 2 (scan - 2) to 2 (scan + 2) stretched over it,
// each full width. Every pixel of the still frame carries its own row and
// column, so a pixel of the box tells which one it came from. At phase 45
// (frame 33, scan 33, row 110) the amplitude is 7; outside the strips the
// box keeps the still frame at half size.
TEST_F(Pause, TornStripsStretchTheStillFrameAroundTheScanRow) {
    tear_constants();
    gi_import_double("#593", 1, 0, [](guest_cpu* cpu, const std::vector<uint32_t>&) {
        fpu_push(cpu, 0.5);  // the noise dots stay at (486, 227)
        return 0u;
    });
    for (int y = 0; y < (int)FRAME_H; y++)
        for (int x = 0; x < (int)FRAME_W; x++) dx_set_px(bb, x, y, (uint32_t)(y << 12 | x));
    confirm_at = 34;
    struct { int row, from_row; } rows[] = {
        {89, 24},                        // above the strips: the still frame
        {90, 26}, {96, 42}, {102, 59},   // the upper strip, 36 rows into 13
        {103, 62}, {111, 66}, {116, 69}, // the middle one, 8 rows over 14
        {117, 70}, {123, 86}, {129, 103},// the lower one
        {130, 106},                      // below: the still frame again
    };
    std::vector<uint32_t> got;
    on_present = [&](int n) {
        if (n != 33) return;
        for (auto& r : rows) got.push_back(dx_px(bb, 300, r.row) & 0xFFFFFFu);
    };
    run();
    ASSERT_EQ(got.size(), sizeof rows / sizeof rows[0]);
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(rows[i].row);
        EXPECT_EQ((int)(got[i] >> 12), rows[i].from_row);
        EXPECT_EQ((int)(got[i] & 0xFFFu), 24);  // column 2 (300 - 288)
    }
    EXPECT_EQ(in_frame(33, "rect 1 "), (std::vector<std::string>{"rect 1 288 103 688 117"}));
}

// The scan row runs 1 to 300 and wraps: frame 300 draws the band at row
// 300 + 77 and frame 301 at row 1 + 77. A tear can start only above row 235:
// with the chance open for one frame only, frame 234 starts one (its first
// torn frame follows) and frame 235 does not.
TEST_F(Pause, TheScanWrapsAfterItsLastRowAndTearsStartAboveRow235) {
    tear_constants();
    gi_lit_r4(0x4043FCu, 0.0f);  // no tear
    gi_frame_cap(302 + 236 + 237);  // the frames of the three runs
    confirm_at = 302;
    run();
    ASSERT_EQ(presents, 302);
    EXPECT_EQ(in_frame(299, "rect 1 "), (std::vector<std::string>{"rect 1 288 373 688 377.5"}));
    EXPECT_EQ(in_frame(300, "rect 1 "), (std::vector<std::string>{"rect 1 288 374 688 378.5"}));
    EXPECT_EQ(in_frame(301, "rect 1 "), (std::vector<std::string>{"rect 1 288 75 688 79.5"}));
    EXPECT_EQ(count("cos"), 0);
    struct { int open; bool tears; } rows[] = {{234, true}, {235, false}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.open);
        trace.clear();
        presents = 0;
        gi_lit_r4(0x4043FCu, 0.0f);
        on_present = [&](int n) { gi_lit_r4(0x4043FCu, n == r.open - 1 ? 2.0f : 0.0f); };
        confirm_at = r.open + 2;
        run();
        ASSERT_EQ(presents, r.open + 2);
        EXPECT_TRUE(in_frame(r.open, "cos").empty());
        EXPECT_EQ(in_frame(r.open + 1, "cos").size(), r.tears ? 1u : 0u);
        EXPECT_EQ(count("cos"), r.tears ? 2 : 0);  // frames open + 1 and open + 2 torn
    }
}

}  // namespace
}  // namespace svt

namespace svt {
namespace {

// A tear lasts 45 frames (phases 1 to 177 by 4, from frame 22): one flicker
// line a frame from phase 93 (frame 45), two from phase 137 (frame 56), each
// a vertical line from row 77 to the box's bottom with the dark overlay over
// the box; phase 181 ends it, and the next frame draws the calm band again.
TEST_F(Pause, ALateTearDrawsFlickerLinesThenEnds) {
    tear_constants();
    gi_frame_cap(100);
    confirm_at = 68;
    run();
    EXPECT_EQ(presents, 68);
    struct { int frame; size_t lines; } rows[] = {{22, 0}, {44, 0}, {45, 1}, {55, 1}, {56, 2}, {66, 2}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.frame);
        std::vector<std::string> seg = in_frame(r.frame, "segment ");
        ASSERT_EQ(seg.size(), r.lines);
        std::vector<std::string> dark = in_frame(r.frame, "colour 0 ");
        ASSERT_EQ(dark.size(), r.lines);
        for (size_t i = 0; i < seg.size(); i++) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0, w = 0, c[8] = {0};
            int flag = 0;
            ASSERT_EQ(sscanf(seg[i].c_str(), "segment %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d", &x1, &y1,
                             &x2, &y2, &w, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &flag),
                      14)
                << seg[i];
            // White at both ends, alpha 0.1, and the Integer True.
            for (int k = 0; k < 8; k++) EXPECT_FLOAT_EQ((float)c[k], k % 4 == 3 ? 0.1f : 1.0f) << seg[i];
            EXPECT_EQ(flag, -1) << seg[i];
            EXPECT_EQ(x1, x2) << seg[i];
            EXPECT_GE(x1, 288.0);
            EXPECT_LT(x1, 688.0);
            EXPECT_EQ(y1, 77.0);
            EXPECT_EQ(y2, 377.0);
            EXPECT_EQ(w, 3.0);
            double a = -1;
            ASSERT_EQ(sscanf(dark[i].c_str(), "colour 0 0 0 0 %lf", &a), 1) << dark[i];
            EXPECT_GE(a, 0.0);
            EXPECT_LT(a, 0.2);  // Rnd / 5
        }
    }
    EXPECT_EQ(count("rect 0 288 77 688 377"), 1 * (55 - 45 + 1) + 2 * (66 - 56 + 1));
    // The tear's band spans its amplitude on both sides of the scan row: at
    // phase 45 (frame 33, row 110) CLng(sin 45 x |cos 225 / 4 + 1| x 8 + 2) = 7.
    EXPECT_EQ(in_frame(33, "rect 1 "), (std::vector<std::string>{"rect 1 288 103 688 117"}));
    // Frame 67 is calm again: the band at row 67 + 77.
    EXPECT_EQ(in_frame(67, "rect 1 "), (std::vector<std::string>{"rect 1 288 141 688 145.5"}));
}

}  // namespace
}  // namespace svt
