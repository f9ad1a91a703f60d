// Continuing from save slots whose campaign cannot be read, through the front
// end, with every game procedure real: the slot page lists an old-layout
// slot and a current one by their descriptions; the first holds a state that
// does not uncompress, the second one whose length runs past the file. Each
// is set aside untouched and the game goes on with the campaign it holds (the
// first time a new one, from its first stage); the pause menu's quit leads
// back to the title menu between the two tries.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { P_MAIN = 3, P_SLOTS = 20, K_ESC = 1, K_ENTER = 28, K_DOWN = 208, SETTLE = 40 };


class DamagedContinue : public FrontEndTest {};

TEST_F(DamagedContinue, SlotsWhoseCampaignCannotBeReadAreSetAsideUntouched) {
    const std::string ext = image_text(lit::SaveSlotFileExtension);
    auto slot_file = [&](int n) { return roots.appdata + "/Saves/" + std::to_string(n) + ext; };
    const std::string desc = kit_zlib("OLD ONE");
    // 1: the older layout, its description compressed; the state block's stream is not one.
    const std::string one = single_bytes(3.0f) + le32_bytes(7) + le32_bytes((uint32_t)desc.size()) + desc +
                            le32_bytes(64) + le32_bytes(8) + "garbage!";
    // 2: the current layout; the state block claims more bytes than the file has.
    const std::string two =
        single_bytes(4.0f) + le32_bytes(7) + "OLD TWO" + le32_bytes(64) + le32_bytes(5000) + "short";
    vfs_write(slot_file(1), one);
    vfs_write(slot_file(2), two);
    enum phase { TITLE, SLOTS, STAGE, PAUSED };
    phase ph = TITLE;
    int at = 0, tries = 0;
    pump_release release;
    size_t seen = 0;
    int stages = 0;
    at_pump = [&] { release.step(keys); };
    stop_when = [&](int frame) {
        const std::vector<std::string>& log = kit_log();
        bool stage_started = false;
        for (; seen < log.size(); seen++)
            if (log[seen] == "jogo> Stage1 <- data") stage_started = true;
        if (stage_started) stages++;
        switch (ph) {
        case TITLE:
            if (page() != P_MAIN) {
                if (frame % 8 == 0 && logo_frames < 0) tap(frame, K_ESC);
                return false;
            }
            if (logo_frames < 0) logo_frames = frame;
            if (!at) at = frame;
            if (title_to_slots(frame, at, SETTLE)) {
                ph = SLOTS;
                at = frame;
            }
            return false;
        case SLOTS:
            // The list starts on its back row: one step down wraps to the first slot there is.
            if (page() == P_SLOTS && frame == at + SETTLE) tap(frame, K_DOWN);
            if (page() == P_SLOTS && tries == 1 && frame == at + SETTLE + 8) tap(frame, K_DOWN);
            if (page() == P_SLOTS && frame == at + SETTLE + 16) {
                tap(frame, K_ENTER);
                tries++;
            }
            if (tries == 2) return frame >= at + SETTLE + 60;
            if (stage_started) {
                ph = STAGE;
                at = frame;
            }
            return frame > at + 600;
        case STAGE:
            // The menu key opens the pause menu; it waits for the key's release pumping events.
            if (open_pause(frame, at, release)) {
                ph = PAUSED;
                at = frame;
            }
            return false;
        case PAUSED:
            if (quit_from_pause(frame, at)) {
                ph = TITLE;
                at = 0;
            }
            return false;
        }
        return false;
    };
    max_frames = 3000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults({"ilegível"}), std::vector<std::string>{}) << kit_log_text();
    ASSERT_EQ(tries, 2) << "stopped in phase " << ph;
    EXPECT_EQ(kit_log_count("jogo: espaço de jogo salvo 1 ilegível (o estado não descomprime); ignorado"), 1)
        << kit_log_text();
    EXPECT_EQ(kit_log_count("jogo: espaço de jogo salvo 2 ilegível (comprimento do estado); ignorado"), 1);
    // The first try went on with a new campaign from its first stage; both slots stay as they were.
    EXPECT_EQ(stages, 1);
    EXPECT_EQ(vfs_read(slot_file(1)), one);
    EXPECT_EQ(vfs_read(slot_file(2)), two);
}

}  // namespace
}  // namespace wgk
