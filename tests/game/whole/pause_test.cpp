// Pausing a running stage and quitting to the title menu with every game
// procedure real: the menu key opens the in-game pause menu over a still copy
// of the stage, the keys choose its quit entry, the stage fades out to the
// front end's title menu, and the title menu's quit item ends the run.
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

enum : int32_t {
    PAGE_MAIN = 3, PAGE_PILOT = 2, STATE_QUIT = 9,
    KEY_ESCAPE = 1, KEY_ENTER = 28, MENU_SETTLED = 30, ACT_DOWN = 3,
};

class Pause : public FrontEndTest {
protected:
    Pause() { typing = "ACE\r"; }
    // Pixels of the box clearly lighter than `ref`: the strokes of a light text written over it.
    int lighter_than(uint32_t ref, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += luma(pixel(x, y)) > luma(ref) + 40;
        return n;
    }
    // A BMP file whose size is the one its header gives.
    static bool whole_bmp(const std::string& path) {
        const std::string b = vfs_read(path);
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
        uint32_t n = 0;
        for (int k = 0; k < 4; k++) n |= (uint32_t)(uint8_t)b[2 + k] << (8 * k);
        return n == b.size();
    }
    void dump_frame(const char* to) const {
        if (!to) return;
        std::string b = kit_bmp24_of(frame_w, frame_h, [this](int x, int y) { return pixel(x, y); });
        if (FILE* f = fopen(to, "wb")) {
            fwrite(b.data(), 1, b.size(), f);
            fclose(f);
        }
    }
};

// The box of each entry's text, and one to their right inside the menu picture.
struct box { int x0, y0, x1, y1; };
const box kResume = {110, 85, 330, 118}, kQuit = {110, 118, 330, 150}, kBeside = {235, 85, 340, 150};

TEST_F(Pause, QuittingFromThePauseMenuReturnsToTheTitleMenuAndTheRunEndsNormally) {
    size_t log_seen = 0;
    int stage_at = 0, tapped_at = 0, released_at = 0;
    pump_release release;
    int menu_at = 0, quit_at = 0, title_at = 0, title_frames = 0, left_at = 0;
    bool quit_state_seen = false;
    uint64_t heap_menu_from = 0, heap_menu_to = 0;
    int resume_first = -1, quit_first = -1, beside_first = -1, resume_chosen = -1, quit_chosen = -1;
    uint32_t paper = 0;
    std::string scores_at_stage;
    int title_new = -1, title_quit = -1;
    bool title_background = false;
    // The pause menu waits for the menu key's release pumping events and
    // presenting nothing: the player lets go of the key there.
    at_pump = [&]() {
        if (quit_at && gm_rdi32(gd::GameState) == STATE_QUIT) quit_state_seen = true;
        if (int at = release.step(keys)) released_at = at;
    };
    stop_when = [&](int frame) {
        if (!stage_at) {
            front_end(frame);
            const std::vector<std::string>& log = kit_log();
            for (; log_seen < log.size(); log_seen++)
                if (log[log_seen] == "jogo> Stage1 <- data") stage_at = frame;
            if (stage_at) scores_at_stage = vfs_read(roots.appdata + "/Highscore.dat");
            return false;
        }
        if (frame - stage_at == 60) {
            tap(frame, KEY_ESCAPE);  // the menu key
            tapped_at = frame;
            release.armed = true;
        }
        // The menu's frames from the one after the key's release: it has faded in after ten.
        if (released_at && !menu_at && frame > released_at) menu_at = frame + 10;
        if (menu_at && frame == menu_at) {
            heap_menu_from = heap_live_bytes();
            paper = pixel(300, 100);
            resume_first = lighter_than(paper, kResume.x0, kResume.y0, kResume.x1, kResume.y1);
            quit_first = lighter_than(paper, kQuit.x0, kQuit.y0, kQuit.x1, kQuit.y1);
            beside_first = lighter_than(paper, kBeside.x0, kBeside.y0, kBeside.x1, kBeside.y1);
            dump_frame(getenv("WHOLE_DUMP"));  // a look at the frame while a test is written
            tap(frame, key_of(ACT_DOWN));
        }
        if (menu_at && frame == menu_at + 19) {
            heap_menu_to = heap_live_bytes();
            resume_chosen = lighter_than(paper, kResume.x0, kResume.y0, kResume.x1, kResume.y1);
            quit_chosen = lighter_than(paper, kQuit.x0, kQuit.y0, kQuit.x1, kQuit.y1);
            tap(frame, KEY_ENTER);
            quit_at = frame;
        }
        if (quit_at && gm_rdi32(gd::GameState) == STATE_QUIT) quit_state_seen = true;
        if (quit_at && !title_at && page() == PAGE_MAIN) title_at = frame;
        if (title_at) {
            title_frames++;
            if (title_frames == TITLE_FADED_IN) {
                // The title page presented again: its background, the items' texts.
                const title_look t = title_menu_look();
                title_background = t.background;
                title_new = t.first_item;
                title_quit = t.quit_item;
            }
            // The selected item back at the top; four steps down to QUIT, then confirm.
            if (title_frames > TITLE_FADED_IN && title_frames <= TITLE_FADED_IN + 32 && title_frames % 8 == 0)
                tap(frame, key_of(ACT_DOWN));
            if (title_frames == TITLE_FADED_IN + 40) {
                tap(frame, KEY_ENTER);
                left_at = frame;
            }
        }
        return false;
    };
    max_frames = 1200;
    int open_at_end = -1;
    at_end = [&]() {
        open_at_end = 0;
        for (const vb_file& f : g_files) open_at_end += f.handle != nullptr;
    };
    run_end r = run();
    ASSERT_GT(stage_at, 0) << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The menu key opened the pause menu: its picture from its pack, the
    // still frame saved as a picture and put into the mosaic.
    ASSERT_GT(released_at, tapped_at) << "the pause menu never waited for the menu key's release";
    EXPECT_EQ(kit_log_count("jogo> extract Pause.kpa r True"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("vb: SavePicture \"C:\\APPDATA\\QUORB - The Vantrel\\pause.bmp\""), 1) << kit_log_text();
    // The mosaic is written at start-up and again with the pause's thumbnail.
    EXPECT_EQ(kit_log_count("vb: SavePicture \"C:\\APPDATA\\QUORB - The Vantrel\\load.bmp\""), 2) << kit_log_text();
    // The presented menu: both entries written where the drawing puts them,
    // the upper one selected (the larger); nothing light beside them. After
    // one step down the lower entry is the larger.
    EXPECT_GT(resume_first, 150);
    EXPECT_GT(quit_first, 80);
    EXPECT_GT(resume_first, quit_first);
    EXPECT_EQ(beside_first, 0);
    EXPECT_GT(quit_chosen, quit_first);
    EXPECT_LT(resume_chosen, resume_first);
    // Nothing grows on the guest heap while the menu runs.
    EXPECT_LE(heap_menu_to, heap_menu_from) << "the small heap grew by " << (int64_t)(heap_menu_to - heap_menu_from)
                                            << " bytes over 19 menu frames";
    // The quit entry: the game state of the quit, then the title menu again.
    EXPECT_TRUE(quit_state_seen);
    ASSERT_GT(title_at, quit_at) << kit_log_text();
    EXPECT_TRUE(title_background);
    EXPECT_GT(title_new, 100);
    EXPECT_GT(title_quit, 100);
    EXPECT_GT(left_at, title_at);
    // The title menu's quit item ended the run normally, every file closed and complete.
    EXPECT_EQ(r.exit, 1) << kit_log_text();  // End
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(open_at_end, 0) << "files still open when the game ended";
    EXPECT_EQ(kit_log_count("jogo> == end =="), 1) << kit_log_text();
    // The options file written whole on the way out; the high-score table
    // as start-up wrote it (a score of 0 stays below the table).
    // The version text and the one-letter language code take 3 bytes: 319 in all.
    EXPECT_EQ(vfs_read(roots.appdata + "/config.cfg").size(), 319u);
    EXPECT_FALSE(scores_at_stage.empty());
    EXPECT_EQ(vfs_read(roots.appdata + "/Highscore.dat"), scores_at_stage);
    EXPECT_TRUE(whole_bmp(roots.appdata + "/load.bmp"));
    EXPECT_TRUE(whole_bmp(roots.appdata + "/pause.bmp"));
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx"));
}

}  // namespace
}  // namespace wgk
