// The front end's pages by keys, with every game procedure real: the options
// with the three switches toggled, the volumes stepped and a key rebound and
// committed on the key page, the high-score page, the slot page and back, and
// the closing screen from the title menu's key combination; the settings are
// written to the options file when the run ends and read back from it as the
// next start reads them.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::KeyConfigRecord KC;
enum : int32_t {
    P_MAIN = 3, P_OPTIONS = 30, P_SWITCHES = 31, P_VOLUMES = 32, P_KEYS = 33, P_SLOTS = 20, P_SCORES = 50,
    K_ESC = 1, K_ENTER = 28, K_Q = 16, K_DOWN = 208, K_L = 38, K_O = 24, K_V = 47, ACT_LEFT = 0, ACT_UP = 1, ACT_DOWN = 3,
    SETTLE = 40, GAP = 6,
    // Moves that are not a key: select item n of the main or options page.
    SEL = 1000,
};

// What a page visit does once the page has settled: keys tapped one after another, or an item selected.
struct visit { int32_t page; std::vector<int> moves; };

class Pages : public FrontEndTest {
protected:
    std::vector<visit> road;
    size_t at = 0, move = 0;
    int next_ok = 0, arrived = 0;
    int32_t shown = -1;
    std::vector<int32_t> seen;       // the pages in the order the road saw them
    std::vector<std::string> stuck;  // the visits that never found their page
    // The key page's capture waits for a key to be let go while it pumps events: the pumps of one
    // presented frame beyond the usual count let go of whatever is held.
    int pumps = 0, frame_of_pumps = -1, usual_pumps = 0;
    bool capture_armed = false;

    // Lets go of what is held once the key page's capture pumps past the usual count of a frame.
    void release_captured_keys() {
        at_pump = [this] {
            const int now = presented();
            if (now != frame_of_pumps) {
                if (!capture_armed && frame_of_pumps >= 0) usual_pumps = std::max(usual_pumps, pumps);
                frame_of_pumps = now;
                pumps = 0;
            }
            pumps++;
            if (capture_armed && pumps > usual_pumps) {
                keys.push_back({now, {}});
                capture_armed = false;
            }
        };
    }
    void tapk(int frame, int dik) {
        keys.push_back({frame + 1, {dik}});
        keys.push_back({frame + 3, {}});
    }
    bool walk(int frame) {
        const int32_t p = page();
        if (p != shown) {
            if (getenv("WHOLE_STEPS")) printf("frame %d: page %d -> %d sel %d\n", frame, shown, p, gm_rdi32(g_form1 + me::MenuSelection));
            shown = p;
            arrived = frame;
            seen.push_back(p);
        }
        if (at >= road.size()) return true;
        if (frame < next_ok) return false;
        visit& v = road[at];
        if (p != v.page) {
            if (frame - next_ok > 400) {
                stuck.push_back("page " + std::to_string(v.page) + " never came (on " + std::to_string(p) + ")");
                at = road.size();
                return true;
            }
            return false;
        }
        if (frame - arrived < SETTLE) return false;
        if (v.moves.empty()) {
            at++;
            return false;
        }
        const int m = v.moves[move];
        if (getenv("WHOLE_STEPS"))
            printf("frame %d page %d sel %d move %d beam %d flag %d drift %d music %d\n", frame, p,
                   gm_rdi32(g_form1 + me::MenuSelection), m, gm_rdi16(g_form1 + me::BeamAlternationOption),
                   gm_rdi16(g_form1 + me::OptionFlagA), gm_rdi16(g_form1 + me::ShipDriftOption), gm_rdi32(gd::MusicVolume));
        if (m >= SEL) {
            const int32_t sel = gm_rdi32(g_form1 + me::MenuSelection), want = m - SEL;
            if (sel == want) {
                move++;
                return false;
            }
            tapk(frame, key_of(sel < want ? ACT_DOWN : ACT_UP));
        } else if (m < 0) {
            // Held until the capture lets it go.
            keys.push_back({frame + 1, {-m}});
            capture_armed = true;
            move++;
        } else {
            tapk(frame, m);
            if (m == K_ENTER && v.page == P_KEYS) capture_armed = true;
            move++;
        }
        if (move >= v.moves.size()) {
            at++;
            move = 0;
        }
        next_ok = frame + GAP;
        return false;
    }
};

TEST_F(Pages, OptionsHighScoresSlotsAndTheClosingScreenByKeys) {
    const int DOWN = K_DOWN;
    const std::vector<int> downs11(10, DOWN);
    std::vector<int> keys_page = {DOWN, DOWN, K_ENTER, -K_Q};   // LEFT's row; Q held until taken
    keys_page.insert(keys_page.end(), downs11.begin(), downs11.end());
    keys_page.push_back(K_ENTER);                               // the commit row
    keys_page.push_back(K_ESC);
    road = {
        {P_MAIN, {SEL + 2, K_ENTER}},
        {P_OPTIONS, {SEL + 0, K_ENTER}},
        {P_SWITCHES, {K_ENTER, DOWN, K_ENTER, DOWN, K_ENTER, K_ESC}},
        {P_OPTIONS, {SEL + 1, K_ENTER}},
        {P_VOLUMES, {K_ENTER, K_ENTER, DOWN, K_ENTER, DOWN, K_ENTER, K_ESC}},
        {P_OPTIONS, {SEL + 2, K_ENTER}},
        {P_KEYS, keys_page},
        {P_OPTIONS, {SEL + 3, K_ENTER}},
        {P_MAIN, {SEL + 3, K_ENTER}},
        {P_SCORES, {K_ESC}},
        {P_MAIN, {SEL + 1, K_ENTER}},
        {P_SLOTS, {K_ESC}},
        {P_MAIN, {}},
    };
    const int32_t music = gm_rdi32(gd::MusicVolume);
    int16_t switches_before[3] = {0, 0, 0};
    int closing_at = 0;
    release_captured_keys();
    stop_when = [&](int frame) {
        if (logo_frames < 0) {
            front_end(frame);   // through the logos to the title menu
            if (logo_frames < 0) return false;
            switches_before[0] = gm_rdi16(g_form1 + me::BeamAlternationOption);
            switches_before[1] = gm_rdi16(g_form1 + me::OptionFlagA);
            switches_before[2] = gm_rdi16(g_form1 + me::ShipDriftOption);
        }
        if (!walk(frame)) return false;
        // Then L, O and V together on the title menu: the closing screen, until Escape.
        if (!closing_at) {
            closing_at = frame;
            keys.push_back({frame + 1, {K_L, K_O, K_V}});
            keys.push_back({frame + 4, {}});
            keys.push_back({frame + 120, {K_ESC}});
            keys.push_back({frame + 124, {}});
        }
        return false;
    };
    max_frames = 3000;
    run_end r = run();
    EXPECT_EQ(stuck, std::vector<std::string>{});
    EXPECT_FALSE(r.stopped) << "the run ends after the closing screen\n" << kit_log_text();
    EXPECT_EQ(r.result, 0) << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_GT(closing_at, 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{P_MAIN, P_OPTIONS, P_SWITCHES, P_OPTIONS, P_VOLUMES, P_OPTIONS, P_KEYS,
                                          P_OPTIONS, P_MAIN, P_SCORES, P_MAIN, P_SLOTS, P_MAIN}));
    // What the pages changed, in the game's state as the run ended.
    // Each switch turned over once.
    EXPECT_EQ(gm_rdi16(g_form1 + me::BeamAlternationOption), (int16_t)~switches_before[0]);
    EXPECT_EQ(gm_rdi16(g_form1 + me::OptionFlagA), (int16_t)~switches_before[1]);
    EXPECT_EQ(gm_rdi16(g_form1 + me::ShipDriftOption), (int16_t)~switches_before[2]);
    EXPECT_NE(gm_rdi32(gd::MusicVolume), music);
    EXPECT_EQ(gm_rdi32(gd::KeyConfig + KC::PrimaryKeys + 4 * ACT_LEFT), K_Q) << "LEFT rebound to Q and committed";
    // The options file the end of the run wrote: the next start reads the same settings from it.
    const std::string cfg = vfs_read(roots.appdata + "/config.cfg");
    ASSERT_FALSE(cfg.empty()) << "no options file";
    const int16_t beam = gm_rdi16(g_form1 + me::BeamAlternationOption), flag = gm_rdi16(g_form1 + me::OptionFlagA),
                  drift = gm_rdi16(g_form1 + me::ShipDriftOption);
    const int32_t mv = gm_rdi32(gd::MusicVolume), sv = gm_rdi32(gd::SoundVolume), xv = gm_rdi32(gd::MessageSoundVolume);
    gm_wr16(g_form1 + me::BeamAlternationOption, 0);
    gm_wr16(g_form1 + me::OptionFlagA, 0);
    gm_wr16(g_form1 + me::ShipDriftOption, 0);
    gm_wr32(gd::MusicVolume, 0);
    gm_wr32(gd::SoundVolume, 0);
    gm_wr32(gd::MessageSoundVolume, 0);
    gm_wr32(gd::KeyConfig + KC::PrimaryKeys + 4 * ACT_LEFT, 0);
    kit_log_begin();
    ASSERT_EQ(gi_run(0x504E80u, {g_form1}).exit, 0) << kit_log_text();
    EXPECT_EQ(gm_rdi16(g_form1 + me::BeamAlternationOption), beam);
    EXPECT_EQ(gm_rdi16(g_form1 + me::OptionFlagA), flag);
    EXPECT_EQ(gm_rdi16(g_form1 + me::ShipDriftOption), drift);
    EXPECT_EQ(gm_rdi32(gd::MusicVolume), mv);
    EXPECT_EQ(gm_rdi32(gd::SoundVolume), sv);
    EXPECT_EQ(gm_rdi32(gd::MessageSoundVolume), xv);
    EXPECT_EQ(gm_rdi32(gd::KeyConfig + KC::PrimaryKeys + 4 * ACT_LEFT), K_Q);
}

// The slot page over the save folder an older version and damage left: a
// slot of the compressed layout (its description inflated into the list), a
// current one, damaged ones of either layout (listed as of an unknown
// version, each told in the log) and one of a version the list does not
// know. The readable descriptions are drawn in their rows; the page is left
// by back.
TEST_F(Pages, TheSlotPageListsOldCurrentAndDamagedSlots) {
    auto slot = [&](int n, const std::string& bytes) {
        vfs_write(roots.appdata + "/Saves/" + std::to_string(n) + image_text(lit::SaveSlotFileExtension), bytes);
    };
    auto le32 = [](uint32_t v) { return std::string((const char*)&v, 4); };
    auto single = [&](float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        return le32(v);
    };
    const std::string old_text = "WWWWWWWWWWWWWWWW";
    std::vector<uint8_t> packed(compressBound(old_text.size()));
    uLongf packed_len = packed.size();
    ASSERT_EQ(compress(packed.data(), &packed_len, (const Bytef*)old_text.data(), old_text.size()), Z_OK);
    const std::string z((const char*)packed.data(), packed_len);
    slot(1, single(1.0f) + le32((uint32_t)old_text.size()) + le32((uint32_t)z.size()) + z);
    slot(2, single(3.0f) + le32(5) + le32(5000) + "xx");                 // packed past the file's end
    slot(3, single(3.0f) + le32(70000) + le32((uint32_t)z.size()) + z);  // a description longer than the list takes
    slot(4, single(4.0f) + le32((uint32_t)old_text.size()) + old_text + "state...");
    slot(5, single(4.0f) + le32(9000) + "short");                        // a description past the file's end
    slot(7, single(3.5f) + le32(5) + "Other");
    road = {{P_MAIN, {SEL + 1, K_ENTER}}, {P_SLOTS, {}}, {P_SLOTS, {K_ESC}}, {P_MAIN, {SEL + 4, K_ENTER}}};
    std::vector<int> strokes(24, -1);   // text pixels per list row once the page has settled
    stop_when = [&](int frame) {
        if (logo_frames < 0) {
            front_end(frame);
            if (logo_frames < 0) return false;
        }
        if (page() == P_SLOTS && frame - arrived == SETTLE - 2) {
            // The list's rows, 20 pixels apart from its top at 35, written from x 475.
            for (int r = 3; r < 24; r++) {
                const uint32_t ref = pixel(790, 35 + 20 * r + 10);
                int n = 0;
                for (int y = 35 + 20 * r + 2; y < 35 + 20 * r + 18; y++)
                    for (int x = 475; x < 700; x++) n += std::abs(luma(pixel(x, y)) - luma(ref)) > 40;
                strokes[(size_t)r] = n;
            }
        }
        walk(frame);
        return false;
    };
    max_frames = 2000;
    run_end r = run();
    EXPECT_EQ(stuck, std::vector<std::string>{});
    EXPECT_EQ(r.result, 0) << kit_log_text();
    const std::string damaged = "danificado";
    EXPECT_EQ(faults({damaged}), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kit_log_count("espaço 2 danificado (comprimento compactado 5000)"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("espaço 3 danificado (comprimento da descrição 70000)"), 1);
    EXPECT_EQ(kit_log_count("espaço 5 danificado (comprimento da descrição 9000)"), 1);
    if (getenv("WHOLE_LOG"))
        for (int k = 3; k < 24; k++) printf("row %d: %d\n", k, strokes[(size_t)k]);
    // Slot k is row k + 2: the two readable descriptions (the same wide text) take far more of their
    // rows than the missing slot's short text; the damaged and unknown ones are left blank.
    EXPECT_GT(strokes[3], 2 * strokes[8] + 50);
    EXPECT_NEAR(strokes[3], strokes[6], strokes[3] / 4);
    for (int k : {4, 5, 7, 9}) EXPECT_LT(strokes[(size_t)k], strokes[3] / 4) << "row " << k;
}

// The options file of an older layout as a player's earlier version left it:
// layout 1 keeps the language as a flag (not 0: the other language), layout 2
// as its one-letter code; either way with sound on, windowed, 32-bit colour.
std::string old_options(bool flag_layout, const std::string& code) {
    std::string f = flag_layout ? "01" : "02";
    auto le = [&](uint32_t v, int n) {
        for (int k = 0; k < n; k++) f += (char)(v >> (8 * k));
    };
    le(0, 4);                                // the thumbnail counter
    if (flag_layout) le(1, 2);
    else f += code;
    le(0, 2);                                // the usual blend
    le(0xFFFF, 2);                           // windowed
    le(0xFFFF, 2);                           // sound on
    le(32, 4);                               // colour depth
    return f;
}

// The pages in another language, as an older options file gives it: the
// switches' words, the key page's three rows, its device row cycling back to
// the keyboard (no joystick is present) and a capture cancelled by Escape,
// left by back so that nothing is kept; the high scores and the slots. The
// language is kept in the options file the end of the run writes.
class PagesInLanguage : public Pages, public ::testing::WithParamInterface<int> {};

TEST_P(PagesInLanguage, TheOptionsKeysScoresAndSlotsPages) {
    const bool other = GetParam() == 0;
    const std::string code = other ? "D" : "R";
    vfs_write(roots.appdata + "/config.cfg", old_options(other, code));
    const int DOWN = K_DOWN;
    const std::vector<int> downs11(11, DOWN);
    std::vector<int> keys_page = {K_ENTER, K_ENTER, K_ENTER,   // the key row 1, 2, back to 0
                                  DOWN, K_ENTER,              // the device: round to the keyboard
                                  DOWN, K_ENTER, -K_ESC};     // LEFT's capture cancelled
    keys_page.insert(keys_page.end(), downs11.begin(), downs11.end());   // to the back row
    keys_page.push_back(K_ENTER);
    road = {
        {P_MAIN, {SEL + 2, K_ENTER}},
        {P_OPTIONS, {SEL + 0, K_ENTER}},
        {P_SWITCHES, {K_ENTER, K_ESC}},
        {P_OPTIONS, {SEL + 2, K_ENTER}},
        {P_KEYS, keys_page},
        {P_OPTIONS, {SEL + 3, K_ENTER}},
    };
    // The charset language's main page of a player who has reached no stage has no high-score item.
    // The high scores are left by confirm here.
    if (other) road.push_back({P_MAIN, {SEL + 3, K_ENTER}}), road.push_back({P_SCORES, {K_ENTER}});
    road.push_back({P_MAIN, {SEL + 1, K_ENTER}});
    road.push_back({P_SLOTS, {K_ESC}});
    road.push_back({P_MAIN, {SEL + (other ? 4 : 3), K_ENTER}});   // quit
    int32_t left_before = -1;
    release_captured_keys();
    stop_when = [&](int frame) {
        if (logo_frames < 0) {
            front_end(frame);
            if (logo_frames < 0) return false;
            left_before = gm_rdi32(gd::KeyConfig + KC::PrimaryKeys + 4 * ACT_LEFT);
        }
        walk(frame);
        return false;
    };
    max_frames = 3000;
    run_end r = run();
    EXPECT_EQ(stuck, std::vector<std::string>{});
    EXPECT_FALSE(r.stopped) << kit_log_text();
    EXPECT_EQ(r.result, 0) << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kit_read_bstr(gm_rd32(gd::LanguageCode)), code);
    std::vector<int32_t> pages_seen = {P_MAIN, P_OPTIONS, P_SWITCHES, P_OPTIONS, P_KEYS, P_OPTIONS, P_MAIN};
    if (other) pages_seen.insert(pages_seen.end(), {P_SCORES, P_MAIN});
    pages_seen.insert(pages_seen.end(), {P_SLOTS, P_MAIN});
    EXPECT_EQ(seen, pages_seen);
    // Nothing on the key page was kept: its changes were left by back.
    EXPECT_EQ(gm_rdi32(gd::KeyConfig + KC::PrimaryKeys + 4 * ACT_LEFT), left_before);
    EXPECT_EQ(gm_rdi32(gd::KeyConfig + KC::ControlScheme), 0);
    // The options file of the current layout, with the language's letter after the version, the intro
    // switch and the thumbnail counter.
    const std::string cfg = vfs_read(roots.appdata + "/config.cfg");
    ASSERT_EQ(cfg.size(), 319u);
    EXPECT_EQ(cfg.substr(0, 2), "10");
    EXPECT_EQ(cfg.substr(8, 1), code);
}
INSTANTIATE_TEST_SUITE_P(OtherAndCharset, PagesInLanguage, ::testing::Values(0, 1));

}  // namespace
}  // namespace wgk
