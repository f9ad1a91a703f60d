// Start-up in the other display modes and settings the options file can
// hold: exclusive full screen with its flipping primary surface, 32 bits,
// the sound switched off.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "vbrt/forms.h"

namespace wgk {
namespace {

enum : int32_t { PAGE_MAIN = 3, KEY_ESCAPE = 1, KEY_ENTER = 28 };

class DisplayModes : public WholeGameTest {
protected:
    int logo_frames = -1, menu_frames = 0;

    int32_t page() const { return g_form1 ? gm_rdi32(gk_form1_statics(g_form1) + st::MenuPage) : -1; }
    void tap(int frame, int dik) {
        keys.push_back({frame + 1, {dik}});
        keys.push_back({frame + 3, {}});
    }
    // The options file in its oldest layout: the version text, the thumbnail
    // counter, the language flag, the blend switch, the window and sound
    // switches and the colour depth.
    void options_file(bool windowed, bool sound, int32_t depth) {
        std::string b = "1 ";
        auto L = [&](int32_t v) { b.append((const char*)&v, 4); };
        auto I = [&](int16_t v) { b.append((const char*)&v, 2); };
        L(0);
        I(0);
        I(0);
        I(windowed ? -1 : 0);
        I(sound ? -1 : 0);
        L(depth);
        vfs_write(roots.appdata + "/config.cfg", b);
    }
    // Through the logo screens to the title menu, then four steps down to
    // its quit item and Enter.
    void to_menu_and_quit() {
        stop_when = [this](int frame) {
            if (page() != PAGE_MAIN && logo_frames < 0) {
                if (frame % 8 == 0) tap(frame, KEY_ESCAPE);
                return false;
            }
            if (logo_frames < 0) logo_frames = frame;
            const int on = ++menu_frames;
            const int32_t down = gm_rdi32(gd::KeyConfig + rec::KeyConfigRecord::PrimaryKeys + 4 * 3);
            if (on == TITLE_FADED_IN) menu_look = title_menu_look();
            if (on > TITLE_FADED_IN && on <= TITLE_FADED_IN + 32 && on % 8 == 0) tap(frame, down);
            if (on == TITLE_FADED_IN + 40) tap(frame, KEY_ENTER);
            return false;
        };
        max_frames = 600;
    }
    title_look menu_look;
    // How many log lines hold each text.
    static void expect_counts(const std::vector<std::pair<const char*, int>>& lines) {
        for (const auto& l : lines) EXPECT_EQ(kit_log_count(l.first), l.second) << l.first << "\n" << kit_log_text();
    }
    void TearDown() override {
        rt_set_sound(1);
        WholeGameTest::TearDown();
    }
};

TEST_F(DisplayModes, FullScreenAtSixteenBitsWithoutSound) {
    options_file(false, false, 16);
    rt_set_sound(0);   // the launcher's sound switch off
    to_menu_and_quit();
    run_end r = run();
    EXPECT_EQ(r.exit, 1) << kit_log_text();   // the quit item: End
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // Exclusive full screen in the game's mode, the flipping primary surface with its attached back
    // buffer; no DirectSound, no music library, no sound loaded.
    expect_counts({{"jogo> windowed False", 1}, {"tela cheia", 1}, {"dx7: SetDisplayMode(800, 600, 16 bpp", 1},
                   {"caps 0x6218 + back buffer", 1}, {"jogo> primary in video", 1}, {"jogo> back in video", 1},
                   {"jogo> depth 16", 1}, {"jogo> sound", 0}, {"jogo> music", 0}, {"jogo> som ", 0}});
    // The title menu drawn at 16 bits and presented: its background and both items' texts.
    EXPECT_TRUE(menu_look.background);
    EXPECT_GT(menu_look.first_item, 100);
    EXPECT_GT(menu_look.quit_item, 100);
    // The window's normal cooperation back at the end, and the options written in the current layout
    // with full screen and the sound off: "10", the intro switch, the counter, "E", the blend switch,
    // then the window and sound switches and the depth.
    EXPECT_EQ(kit_log_count("flags=0x8) janela"), 1);
    const std::string cfg = vfs_read(roots.appdata + "/config.cfg");
    ASSERT_GE(cfg.size(), 19u);
    EXPECT_EQ(cfg.substr(0, 2), "10");
    EXPECT_EQ(cfg.substr(11, 8), std::string("\0\0\0\0\x10\0\0\0", 8));
}

// A colour depth the display cannot be set to: full screen keeps the
// display's own 32 bits, the primary surface is made again in system memory
// and the game goes on at 32 bits.
TEST_F(DisplayModes, FullScreenInADepthTheDisplayRefuses) {
    options_file(false, true, 24);
    stop_when = [this](int frame) {
        if (page() == PAGE_MAIN) return ++menu_frames >= TITLE_FADED_IN;
        if (frame % 8 == 0) tap(frame, KEY_ESCAPE);
        return false;
    };
    max_frames = 400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << kit_log_text();
    EXPECT_EQ(faults({"HRESULT 0x88760078 em DirectDraw7+0x78"}), std::vector<std::string>{}) << kit_log_text();
    expect_counts({{"dx7: SetDisplayMode(800, 600, 24 bpp", 1}, {"HRESULT 0x88760078", 1}, {"caps 0x2a18 + back buffer", 1},
                   {"jogo> primary in system", 1}, {"jogo> back in video", 1}, {"jogo> depth 32", 1},
                   {"jogo> sound", 1}, {"DX error", 0}});
    const title_look t = title_menu_look();
    EXPECT_TRUE(t.background);
    EXPECT_GT(t.first_item, 100);
}

}  // namespace
}  // namespace wgk
