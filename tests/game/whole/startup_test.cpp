// Start-up to the title menu and out again with every game procedure real:
// Form_Load, the main loop's preparation (DirectX, options, high scores), the
// front end's picture sets and sounds from their packs, the three logo
// screens, the title menu drawn into the back buffer and presented, and the
// menu's quit item ending the run. The kit fails a test on any call that
// leaves esp where its callee's convention does not (the argument count).
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "vbrt/forms.h"
#include "vbrt/vbfile.h"

namespace wgk {
namespace {

enum : int32_t { PAGE_MAIN = 3, KEY_ESCAPE = 1, KEY_ENTER = 28, MENU_SETTLED = TITLE_FADED_IN };

class Startup : public WholeGameTest {
protected:
    int logo_frames = -1;   // frames presented before the title menu opened
    int menu_frames = 0;    // frames presented on it since

    int32_t page() const { return g_form1 ? gm_rdi32(gk_form1_statics(g_form1) + st::MenuPage) : -1; }
    std::string item(int k) const {
        uint32_t e = gk_fixed_elem(g_form1 + me::MenuItemTexts, k);
        return e ? kit_read_bstr(gm_rd32(e)) : "";
    }
    // Holds `dik` during the next two frames.
    void tap(int frame, int dik) {
        keys.push_back({frame + 1, {dik}});
        keys.push_back({frame + 3, {}});
    }
    // Until the title menu opens, the menu key cuts each logo screen short;
    // then `on_menu` runs once per frame with the frames shown so far.
    void drive(std::function<bool(int frame, int on_menu)> on_menu) {
        stop_when = [this, on_menu](int frame) {
            if (page() != PAGE_MAIN && logo_frames < 0) {
                if (frame % 8 == 0) tap(frame, KEY_ESCAPE);
                return false;
            }
            if (logo_frames < 0) logo_frames = frame;
            return on_menu(frame, ++menu_frames);
        };
    }
    void dump_frame() const {
        const char* to = getenv("WHOLE_DUMP");  // a look at the frame while a test is written
        if (!to) return;
        std::string b = kit_bmp24_of(frame_w, frame_h, [this](int x, int y) { return pixel(x, y); });
        if (FILE* f = fopen(to, "wb")) {
            fwrite(b.data(), 1, b.size(), f);
            fclose(f);
        }
    }
};

TEST_F(Startup, ReachesTheTitleMenuAndPresentsIt) {
    drive([](int, int on_menu) { return on_menu >= MENU_SETTLED; });
    max_frames = 400;
    run_end r = run();
    dump_frame();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The logo screens came first, each shown for some frames.
    EXPECT_GT(logo_frames, 3);
    EXPECT_EQ(kit_log_count("extract Logo.kpa|logo3.png; r True"), 1) << kit_log_text();
    // The page's texts in the default language.
    EXPECT_EQ(item(0), "MENU");
    EXPECT_EQ(item(1), "NEW");
    EXPECT_EQ(item(2), "LOAD");
    EXPECT_EQ(item(3), "OPTIONS");
    EXPECT_EQ(item(4), "SCORE");
    EXPECT_EQ(item(5), "QUIT");
    // The presented frame: the background picture behind everything, the
    // items' texts at the page's place in black over their grey copies (the
    // selected one slid to the right), the panel's rippling strips left of
    // them, nothing written over the background's upper right.
    ASSERT_EQ(frame_w, 800);
    ASSERT_EQ(frame_h, 600);
    const title_look t = title_menu_look();
    EXPECT_TRUE(t.background);
    EXPECT_GT(t.first_item, 100);   // "NEW", the selected item
    EXPECT_GT(t.quit_item, 100);    // "QUIT"
    const uint32_t background = pixel(790, 40);
    EXPECT_EQ(darker_than(background, 450, 60, 790, 220), 0);
}

TEST_F(Startup, TheMenusQuitItemEndsTheRunWithEveryFileClosed) {
    int32_t down = 0;
    int confirmed_at = 0;
    drive([&](int frame, int on_menu) {
        if (on_menu == 1) down = gm_rdi32(gd::KeyConfig + rec::KeyConfigRecord::PrimaryKeys + 4 * 3);  // row 0, DOWN
        // Four steps down to the last item, then confirm it.
        if (on_menu >= 30 && on_menu < 62 && on_menu % 8 == 6) tap(frame, down);
        if (on_menu == 70) {
            tap(frame, KEY_ENTER);
            confirmed_at = frame;
        }
        return false;
    });
    max_frames = 500;
    int open_at_end = -1;
    at_end = [&]() {
        open_at_end = 0;
        for (const vb_file& f : g_files) open_at_end += f.handle != nullptr;
    };
    run_end r = run();
    ASSERT_GT(down, 0);
    EXPECT_GT(confirmed_at, 0);
    EXPECT_EQ(r.exit, 1) << kit_log_text();  // End
    EXPECT_EQ(r.result, 0);                  // a normal end of the run
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(open_at_end, 0) << "files still open when the game ended";
    EXPECT_EQ(kit_log_count("rtvb: saída com código 0"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("jogo> == end =="), 1) << kit_log_text();  // the last log line before End
    // The options were saved on the way out, the high scores at start (there
    // were none), and no extraction folder is left.
    // (the game's own data folder is the appdata folder itself)
    EXPECT_TRUE(vfs_exists(roots.appdata + "/config.cfg"));
    EXPECT_TRUE(vfs_exists(roots.appdata + "/Highscore.dat"));
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx"));
}

}  // namespace
}  // namespace wgk
