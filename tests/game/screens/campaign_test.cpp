// The campaign-script reader: successive calls over one script, the campaign
// end's videos and extra stage, the entry paths and a damaged position.
#include "screens_kit.h"
#include "game/screens/screens.h"
#include <filesystem>
#include "kit/dx7_kit.h"
#include "machine/rt.h"

using namespace spk;

namespace {

const char* const kScript =
    "rEST here\r\n"
    "fIlm  a.avi \r\n"
    "zONE p | s | x\r\n"
    "\r\n"
    "zone nodelim\r\n"
    "cURTAIN falls\r\n"
    "Zone q|r\r\n"
    "Zone never\r\n";

uint32_t grey(int, int) { return 0x00808080u; }

class Campaign : public CampaignTest {
public:
    void SetUp() override {
        CampaignTest::SetUp();
        script = kScript;
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(gd::HighestStageReached, 1);
        gm_wr32(me + me::CurrentStage, 1);
        vfs_write(roots.game + "/unlock.dat", "x");
    }
    int32_t position() const { return gm_rdi32(me + me::CampaignScriptPosition); }
    std::string next_stage() const { return gi_read_str(me + me::NextStageSpec); }
    std::string path() const { return gi_read_str(gd::GameDataPath); }
};

TEST_F(Campaign, SuccessiveCallsRunTheScriptLineByLine) {
    uint32_t bb = gm_rd32(me + me::BackBuffer);
    pattern(bb, 800, 600, grey);
    // Lines 0 to 2: the save screen, the video with its notice, then the stage.
    EXPECT_TRUE(step());
    EXPECT_EQ(path(), "p");
    EXPECT_EQ(next_stage(), "s");
    EXPECT_EQ(position(), 3);
    EXPECT_EQ(videos, (std::vector<std::string>{"a.avi"}));
    // The script is extracted and read once for the three lines of the call.
    EXPECT_EQ(extractions, 1);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(dx_px(bb, 10, 10), 0u);   // cleared after the video
    EXPECT_EQ(dx_px(bb, 799, 599), 0u);
    std::vector<std::string> want = {"rumble_stop", "new_game", "extract camp.kpa C:\\QUORB\\media\\ 0", "delete C:\\TEMP\\x1\\",
                                     "save_screen"};
    ASSERT_GE(trace.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + (long)want.size()), want);
    EXPECT_EQ(gi_trace_find("start_positions"), trace.size() - 1);
    const std::string dc = std::to_string(gm_rdi32(me + me::TextDC));
    size_t at = gi_trace_find("font " + dc + " NoteFace 18");
    ASSERT_LT(at + 4, trace.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin() + (long)at, trace.begin() + (long)at + 5),
              (std::vector<std::string>{"font " + dc + " NoteFace 18", "text notice 376 490 " + dc + " 16777215 0 0",
                                        "font_drop " + dc, "present 0", "video a.avi vlast"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"notice"}));
    // A blank line passed over, then a stage line without its delimiter.
    trace.clear();
    EXPECT_TRUE(step());
    EXPECT_EQ(path(), "nodelim");
    EXPECT_EQ(next_stage(), "--");
    EXPECT_EQ(position(), 5);
    EXPECT_EQ(count("new_game"), 0);
    // The campaign end at stage 1 with the file present: both scores, the
    // closing video of the lower stage, the sprites, the intro, then the next line.
    trace.clear();
    EXPECT_TRUE(step());
    EXPECT_EQ(scores, (std::vector<std::string>{"Al 100 7", "Bea 200 8"}));
    ASSERT_FALSE(videos.empty());
    EXPECT_EQ(videos.back(), "bad_en.avi");
    EXPECT_LT(gi_trace_find("load_sprites"), gi_trace_find("intro"));
    EXPECT_EQ(path(), "q");
    EXPECT_EQ(next_stage(), "r");
    EXPECT_EQ(position(), 7);
    // The last line never runs: the scores again, False.
    EXPECT_FALSE(step());
    EXPECT_EQ(scores.size(), 4u);
    EXPECT_EQ(position(), 8);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 2);  // after the score loop over players 0 and 1
}

// The campaign end by the stage reached and the file below AppFolder.
TEST_F(Campaign, TheCampaignEndChoosesTheClosingVideoAndTheExtraStage) {
    struct row { int32_t stage; bool file; bool install_missing; const char* video; bool extra; int32_t reached = 1, after = 0; };
    const row rows[] = {
        {1, true, false, "bad_cs.avi", false},
        {2, true, false, "good_cs.avi", true},
        {1, false, false, "bad_cs.avi", true},
        {1, false, true, "bad_cs.avi", false},
        // A stage below the highest reached leaves it: the closing video and the extra stage follow it.
        {1, true, false, "good_cs.avi", true, 2, 2},
    };
    gi_str(gd::LanguageCode, "cs");
    for (const row& r : rows) {
        SCOPED_TRACE(r.stage * 10 + r.file);
        std::filesystem::remove(roots.game + "/unlock.dat");
        if (r.file) vfs_write(roots.game + "/unlock.dat", "x");
        gm_wr32(gd::HighestStageReached, (uint32_t)r.reached);
        gm_wr32(me + me::CurrentStage, (uint32_t)r.stage);
        gm_wr16(gd::InstallFileMissing, r.install_missing ? GK_TRUE : GK_FALSE);
        gm_wr32(me + me::CampaignScriptPosition, 5);
        videos.clear();
        texts.clear();
        EXPECT_TRUE(step());
        EXPECT_EQ(gm_rdi32(gd::HighestStageReached), r.after ? r.after : r.stage);
        EXPECT_EQ(videos, (std::vector<std::string>{r.video}));
        EXPECT_EQ(texts, (std::vector<std::string>{"notice cs"}));
        if (r.extra) {
            EXPECT_EQ(path(), "bonus\\");
            EXPECT_EQ(next_stage(), "");
            EXPECT_EQ(position(), 6);
        } else {
            EXPECT_EQ(path(), "q");
            EXPECT_EQ(position(), 7);
        }
    }
    EXPECT_NE(gi_trace_find("text notice cs 372 490 " + std::to_string(gm_rdi32(me + me::TextDC)) + " 16777215 0 0"),
              trace.size());
}

TEST_F(Campaign, EntryAnswersTheLeavingStatesAndASingleStage) {
    gm_wr32(gd::GameState, 9);
    EXPECT_FALSE(step());
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);
    gm_wr32(gd::GameState, 10);
    EXPECT_FALSE(step());
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(trace, (std::vector<std::string>{"rumble_stop", "rumble_stop"}));
    gm_wr32(gd::GameState, 0);
    trace.clear();
    gm_wr16(me + me::CampaignMode, 0xFFFF);
    gi_str(me + me::NextStageSpec, "old");
    EXPECT_TRUE(step());
    EXPECT_EQ(trace, (std::vector<std::string>{"rumble_stop", "new_game", "start_positions"}));
    EXPECT_EQ(gm_rd16(me + me::CampaignMode), 0u);
    EXPECT_EQ(position(), 10000);
    EXPECT_EQ(next_stage(), "");
    EXPECT_FALSE(step());
    EXPECT_EQ(extractions, 0);
}

// A quit request during a save screen ends the loop before the next line.
TEST_F(Campaign, LeavingDuringASaveScreenEndsBeforeTheNextLine) {
    gi_trace_form1(f1::g_00541010, "save_screen", "", [](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    EXPECT_FALSE(step());
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(extractions, 1);
    EXPECT_TRUE(scores.empty());
    EXPECT_TRUE(videos.empty());
}

TEST_F(Campaign, ANegativePositionRunsLineZeroWithOneLogLine) {
    // Past 16 bits, so that the line must name the whole Long.
    gm_wr32(me + me::CampaignScriptPosition, (uint32_t)-70000);
    kit_log_begin();
    EXPECT_TRUE(step());
    EXPECT_EQ(count("new_game"), 0);  // the stored position was not 0
    EXPECT_EQ(count("save_screen"), 1);
    EXPECT_EQ(videos.size(), 1u);
    EXPECT_EQ(position(), 3);
    EXPECT_EQ(extractions, 1);
    std::string log = kit_log_text();
    EXPECT_NE(log.find("g_0054D3F0"), std::string::npos) << log;
    EXPECT_EQ(log.find("g_0054D3F0"), log.rfind("g_0054D3F0")) << log;
    EXPECT_NE(log.find(" -70000 "), std::string::npos) << log;
}

// Position 0 itself is no damage: the new game starts and nothing is logged.
TEST_F(Campaign, PositionZeroStartsTheNewGameWithoutALogLine) {
    gm_wr32(me + me::CampaignScriptPosition, 0);
    kit_log_begin();
    EXPECT_TRUE(step());
    EXPECT_EQ(count("new_game"), 1);
    EXPECT_EQ(kit_log_text().find("g_0054D3F0"), std::string::npos) << kit_log_text();
}

// A long script: the call passes over 9,999 blank lines and runs the stage
// line at the last position that can run, from one extraction and one
// reading of the script (before, every line extracted the pack again and
// read the script from its start: minutes for this call).
TEST_F(Campaign, ALongScriptIsReadOncePerCall) {
    script.clear();
    for (int i = 0; i < 9999; i++) script += "\r\n";
    script += "Zone far|away\r\nthe line that never runs\r\n";
    EXPECT_TRUE(step());
    EXPECT_EQ(path(), "far");
    EXPECT_EQ(next_stage(), "away");
    EXPECT_EQ(position(), 10000);
    EXPECT_EQ(extractions, 1);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 10000);
    // Past line 9999 nothing more is read.
    EXPECT_FALSE(step());
    EXPECT_EQ(extractions, 1);
    // The same script one line shorter ends at its last line: the scores, False.
    script = script.substr(0, script.size() - std::string("the line that never runs\r\n").size());
    gm_wr32(me + me::CampaignScriptPosition, 9990);
    scores.clear();
    EXPECT_FALSE(step());
    EXPECT_EQ(position(), 10000);
    EXPECT_EQ(scores.size(), 2u);
    EXPECT_EQ(extractions, 2);
}

TEST_F(Campaign, AnEmptyScriptEndsAtOnceAndAMissingOneStopsTheRun) {
    script = "";
    EXPECT_FALSE(step());
    EXPECT_EQ(scores.size(), 2u);
    EXPECT_EQ(position(), 1);
    // The extraction leaves no script: Open stops the run.
    gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[4], kit_bstr("C:\\TEMP\\nothing\\"));
        return 0u;
    });
    kit_log_begin();
    g_running = 1;  // a fatal error ends the run as in the game
    gi_result r = gi_run(0x54D3F0, {me, result});
    g_running = 0;
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(extractions, 1);
    EXPECT_NE(kit_log_text().find("Open"), std::string::npos) << kit_log_text();
}

}  // namespace
