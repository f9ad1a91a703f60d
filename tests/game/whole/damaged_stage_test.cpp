// Stage data files that are not whole, with every game procedure real: the
// loader reads each section as far as the file holds it, finds a count or a
// text longer than what is left, tells the player the stage is damaged and
// the game ends; a file cut in its last section reads as a stage without its
// music, which ends the game with that message. Nothing of the stage stays
// open or extracted. A stage pack that is missing altogether ends the game
// the same way with its own message.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"
#include "vbrt/vbfile.h"

namespace wgk {
namespace {

class DamagedStage : public FrontEndTest {
protected:
    struct outcome { run_end r; int open_files = -1; bool started = false; };
    // Through the front end into the campaign's first stage, until the game ends.
    outcome play() {
        typing = "ACE\r";
        outcome o;
        stop_when = [&](int frame) {
            front_end(frame);
            return false;
        };
        at_end = [&]() {
            o.open_files = 0;
            for (const vb_file& f : g_files) o.open_files += f.handle != nullptr;
        };
        max_frames = 1400;
        o.r = run();
        o.started = kit_log_count("jogo> Stage1 <- data") > 0;
        return o;
    }
};

// Where the stage file is cut: right after the background's name (the sprite sets' count has nothing
// behind it), halfway, and in the last section (the settings).
enum cut_at { EARLY, HALFWAY, IN_SETTINGS };
class DamagedStageCut : public DamagedStage, public ::testing::WithParamInterface<cut_at> {};

TEST_P(DamagedStageCut, AStageFileCutShortEndsTheGameWithTheDamagedMessage) {
    const std::string whole = stage_file(stage_opts());
    const size_t cut = GetParam() == EARLY ? 20 : GetParam() == HALFWAY ? whole.size() / 2 : whole.size() - 40;
    const uint32_t a = picture_colour("a");
    vfs_write(game_file("Data/Stage1.kpa"),
              kit_kpa_bytes({{"Stage1.dat", whole.substr(0, cut)},
                             {"a.png", kit_bmp24_of(32, 16, [a](int, int) { return a; })}}));
    outcome o = play();
    EXPECT_FALSE(o.r.stopped);
    EXPECT_EQ(o.r.exit, 1) << kit_log_text();   // End
    EXPECT_FALSE(o.started);
    const char* message =
        GetParam() == IN_SETTINGS ? "vb: MsgBox \"no music\" (botões 0)" : "vb: MsgBox \"damaged\" (botões 0)";
    EXPECT_EQ(kit_log_count(message), 1) << kit_log_text();
    EXPECT_EQ(faults({"arquivo da fase danificado"}), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(o.open_files, 0) << "files still open when the game ended";
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx/Stage1.kpa~"));
}
INSTANTIATE_TEST_SUITE_P(Cuts, DamagedStageCut, ::testing::Values(EARLY, HALFWAY, IN_SETTINGS));

TEST_F(DamagedStage, AMissingStagePackEndsTheGameWithItsMessage) {
    vfs_write(game_file("Data/Camp.kpa"), kit_kpa_bytes({{"camp.txt", "Zone Nowhere|\r\nCurtain\r\n"}}));
    outcome o = play();
    EXPECT_FALSE(o.r.stopped);
    EXPECT_EQ(o.r.exit, 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("vb: MsgBox \"gone\" (botões 0)"), 1) << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(o.open_files, 0);
}

}  // namespace
}  // namespace wgk
