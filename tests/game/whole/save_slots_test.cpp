// Two pilots reach the end of the first stage in the character-set language
// with save slots of every shape already in the save folder, with every game
// procedure real: the save screen lists each slot by its description (the
// current layout, the older compressed one, and damaged files that list
// blank), the keys walk the slot grid both ways around its edges, and the
// chosen slot, an old save, is written anew while the others stay as they
// were. The stage's picture comes with an outline cache of the right size
// whose rows cannot be (a start after its end): the picture is scanned.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t {
    KEY_ENTER = 28, KEY_UP = 200, KEY_DOWN = 208, KEY_LEFT = 203, KEY_RIGHT = 205,
    STAGE_FRAMES = 120, LISTED = 60,
    GRID_X0 = 50, GRID_X = 200, GRID_Y = 330, ROW_H = 20,
};

// A slot of the current layout: version 4, the description, then the state block's lengths and stream.
std::string slot_v4(const std::string& desc, int32_t text_len, const std::string& stream, int32_t plain) {
    return single_bytes(4.0f) + le32_bytes((uint32_t)text_len) + desc + le32_bytes((uint32_t)plain) +
           le32_bytes((uint32_t)stream.size()) + stream;
}
// A slot of the older layout: version 3, the description as a compressed block of its own.
std::string slot_v3(const std::string& packed, int32_t plain, int32_t packed_len) {
    return single_bytes(3.0f) + le32_bytes((uint32_t)plain) + le32_bytes((uint32_t)packed_len) + packed +
           le32_bytes(10) + le32_bytes(4) + "junk";
}

class SaveSlots : public FrontEndTest {
protected:
    // Bright pixels of the grid cell of slot `n` (three columns of seven).
    int cell_text(int n) const {
        const int c = (n - 1) / 7, r = (n - 1) % 7 + 1, x0 = GRID_X0 + GRID_X * c, y0 = GRID_Y + ROW_H * r;
        int k = 0;
        for (int y = y0; y < y0 + ROW_H - 2; y++)
            for (int x = x0; x < x0 + GRID_X - 10; x++) k += luma(pixel(x, y)) > 200;
        return k;
    }
};

TEST_F(SaveSlots, TheSaveScreenListsEverySlotShapeAndWritesTheChosenOldSlotAnew) {
    stage_opts o;
    o.length = STAGE_FRAMES;
    const uint32_t a = picture_colour("a");
    std::vector<std::pair<int32_t, int32_t>> rows(17, {0, 31});
    rows[5] = {20, 10};
    vfs_write(game_file("Data/Stage1.kpa"),
              kit_kpa_bytes({{"Stage1.dat", stage_file(o)},
                             {"a.png", kit_bmp24_of(32, 16, [a](int, int) { return a; })},
                             {"a.ol", outline_cache(32, 16, 3, 9, rows)}}));
    vfs_write(game_file("Data/Camp.kpa"), kit_kpa_bytes({{"camp.txt", "Zone Stage1|\r\nRest\r\nCurtain\r\n"}}));
    const std::string ext = image_text(lit::SaveSlotFileExtension);
    auto slot_file = [&](int n) { return roots.appdata + "/Saves/" + std::to_string(n) + ext; };
    const std::string old_text = "OLD SAVE TWO";
    const std::string shapes[] = {
        slot_v4(old_text, (int32_t)old_text.size(), "not a stream", 64),   // 2: listed; written anew
        slot_v4("LONG", 5000, "", 0),                                       // 3: description past the end
        slot_v3(kit_zlib("OLD FOUR"), 8, (int32_t)kit_zlib("OLD FOUR").size()),   // 4: the older layout
        slot_v3("garbage!", 8, 8),                                          // 5: a description that does not uncompress
        slot_v3("", 70000, 0),                                              // 6: a description too long
        single_bytes(4.5f) + le32_bytes(0),                                 // 7: a version listed blank
    };
    for (int n = 2; n <= 7; n++) vfs_write(slot_file(n), shapes[n - 2]);
    players = 2;
    typing = "ACE\rBOB\r";
    int end_at = 0, chosen_at = 0, written_at = 0;
    int32_t outline[4] = {-9, -9, -9, -9};
    int old_cell = -1, readable_cell = -1, damaged_cell = -1, blank_cell = -1;
    // Up wraps to the last slot and down back to no slot; then across the
    // columns and around the grid's right and left edges, down to slot 2.
    const int walk[] = {KEY_UP, KEY_DOWN, KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT,
                        KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_DOWN, KEY_ENTER};
    stop_when = [&](int frame) {
        if (frame == 1) gk_str_put(gd::LanguageCode, kit_bstr("R"));   // the language the options file chose
        if (!front_end_to_stage(frame)) return false;
        if (frame == stage_at + 1)
            if (const uint32_t e = sprite_entry("STAGE1.KPA~\\A.PNG")) {
                typedef rec::SpriteDefRecord SD;
                const uint32_t at[4] = {SD::OutlineTop, SD::OutlineBottom, SD::OutlineLeft, SD::OutlineRight};
                for (int k = 0; k < 4; k++) outline[k] = gm_rdi32(e + at[k]);
            }
        if (!end_at) {
            if (gm_rdi32(g_form1 + me::StageClock) >= STAGE_FRAMES) end_at = frame;
            return false;
        }
        const int n = frame - end_at;
        if (n == LISTED) {
            old_cell = cell_text(2);
            readable_cell = cell_text(4);
            damaged_cell = cell_text(3);
            blank_cell = cell_text(7);
        }
        if (n > LISTED && n <= LISTED + 10 * (int)(sizeof walk / sizeof *walk) && (n - LISTED) % 10 == 0) {
            tap(frame, walk[(n - LISTED) / 10 - 1]);
            if (walk[(n - LISTED) / 10 - 1] == KEY_ENTER) chosen_at = frame;
        }
        if (chosen_at && !written_at && vfs_read(slot_file(2)) != shapes[0]) written_at = frame;
        return written_at && frame > written_at + 10;
    };
    max_frames = 2600;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults({"ilegível"}), std::vector<std::string>{}) << kit_log_text();
    ASSERT_GT(end_at, 0);
    EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    // The unsound cache was not used: the picture's own outline, scanned.
    EXPECT_EQ(std::vector<int32_t>(outline, outline + 4), (std::vector<int32_t>{0, 15, 0, 31}));
    // Each damaged slot was read and set aside in the listing, for its own reason.
    EXPECT_GE(kit_log_count("jogo: espaço de jogo salvo 3 ilegível (comprimento da descrição); ignorado"), 1) << kit_log_text();
    EXPECT_GE(kit_log_count("jogo: espaço de jogo salvo 5 ilegível (descrição não descomprime); ignorado"), 1);
    EXPECT_GE(kit_log_count("jogo: espaço de jogo salvo 6 ilegível (comprimento da descrição); ignorado"), 1);
    // The listed grid: both readable descriptions written in their cells, the damaged and unknown ones blank.
    EXPECT_GT(old_cell, 30);
    EXPECT_GT(readable_cell, 30);
    EXPECT_EQ(damaged_cell, 0);
    EXPECT_EQ(blank_cell, 0);
    // Slot 2 holds this campaign now: version 4 and a new description; the other slots are untouched.
    ASSERT_GT(written_at, chosen_at) << kit_log_text();
    const std::string now = vfs_read(slot_file(2));
    ASSERT_GT(now.size(), 16u);
    EXPECT_EQ(now.substr(0, 4), single_bytes(4.0f));
    EXPECT_EQ(now.find(old_text), std::string::npos);
    for (int n = 3; n <= 7; n++) EXPECT_EQ(vfs_read(slot_file(n)), shapes[n - 2]) << "slot " << n;
    EXPECT_FALSE(vfs_exists(slot_file(1)));
}

}  // namespace
}  // namespace wgk
