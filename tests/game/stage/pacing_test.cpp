// The frame pacing step on a fake tick clock: catch-up mode draws on time,
// skips the drawing of one late frame, re-anchors after a skipped one;
// waiting mode always draws and pumps while it waits; the status line.
#include "stage_kit.h"
#include <cstring>

namespace stgt {
namespace {

enum : uint32_t { PACE = 0x00505950u };

class PacingTest : public StageTest {
public:
    uint32_t interval = 0;
    void SetUp() override {
        StageTest::SetUp();
        interval = kit_var(16);
    }
    void pace() { gi_run(PACE, {me, interval}); }
};

struct pace_case {
    const char* name;
    bool limiter, draw_before;
    uint32_t next, clock;
    bool draw_after;
    uint32_t next_after;   // 0: the clock at return
    uint32_t min_clock;    // the clock at return is at least this
    uint32_t sleep;
    uint32_t ms_per_read = 0;  // a clock that moves on by this much at every read (0: the kit's watched clock)
    uint32_t interval = 16;    // the interval Long
};
class PacingCases : public PacingTest, public ::testing::WithParamInterface<pace_case> {};

TEST_P(PacingCases, DrawFlagScheduleAndWait) {
    const pace_case& c = GetParam();
    gm_wr16(me + me::FrameLimiterOn, c.limiter ? 0xFFFF : 0);
    gm_wr16(me + me::DrawThisFrame, c.draw_before ? 0xFFFF : 0);
    gm_wr32(me + me::NextFrameTick, c.next);
    gm_wr32(interval, c.interval);
    now = c.clock;
    if (c.ms_per_read) {
        const uint32_t step = c.ms_per_read;
        uint32_t dx = gi_object("DirectX7", {{GK_DX7_TICKCOUNT, "TickCount", ".", [step](guest_cpu*, const std::vector<uint32_t>& a) {
                                                  gm_wr32(a[1], gi_now());
                                                  gi_now() += step;
                                                  return 0u;
                                              }}}, 16);
        gm_wr32(gd::DirectXObject, dx);
    }
    pace();
    EXPECT_EQ(gm_rd16(me + me::DrawThisFrame) != 0, c.draw_after);
    EXPECT_EQ(gm_rd32(me + me::NextFrameTick), c.next_after ? c.next_after : now);
    EXPECT_GE(now, c.min_clock);
    EXPECT_LE(now, c.min_clock + 1);
    EXPECT_EQ(slept, c.sleep);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PacingCases,
    ::testing::Values(
        // Work shorter than the interval: sleep all but the last millisecond, start the next frame on time.
        pace_case{"on_time", true, true, 1000, 1005, true, 1016, 1016, 10},
        pace_case{"exactly_due", true, true, 1000, 1016, true, 1016, 1016, 0},
        // Two milliseconds early: one asleep; one early: none asleep, the clock watched.
        pace_case{"two_ms_early", true, true, 1000, 1014, true, 1016, 1016, 1},
        pace_case{"one_ms_early", true, true, 1000, 1015, true, 1016, 1016, 0},
        pace_case{"one_ms_late", true, true, 1000, 1017, false, 1016, 1017, 0},
        pace_case{"one_ms_late_after_skip", true, false, 1000, 1017, true, 1018, 1018, 0},
        // Late after a drawn frame: the next one is computed but not drawn, no waiting.
        pace_case{"late_skips_drawing", true, true, 1000, 1030, false, 1016, 1030, 0},
        // Late again after a skipped frame: drawn, the schedule re-anchored on the clock.
        pace_case{"late_after_skip_reanchors", true, false, 1000, 1030, true, 1031, 1031, 0},
        // The re-anchoring reads the clock again: on a clock 3 ms further at every read, from the second
        // reading 1033 (the first read 1030), not from the first.
        pace_case{"reanchors_on_a_second_reading", true, false, 1000, 1030, true, 1034, 1039, 0, 3},
        // Waiting mode: always drawn, the schedule is the clock at return.
        pace_case{"waiting_mode", false, false, 1000, 1005, true, 1016, 1016, 10},
        pace_case{"waiting_mode_late", false, true, 1000, 1030, true, 0, 1030, 0},
        // An interval past 16 bits is a Long all the way.
        pace_case{"long_interval", true, true, 1000, 1005, true, 66552, 66552, 65546, 0, 65552}),
    [](const ::testing::TestParamInfo<pace_case>& i) { return std::string(i.param.name); });

TEST_F(PacingTest, WaitingModePumpsEventsWhileItWaits) {
    gm_wr16(me + me::FrameLimiterOn, 0);
    gm_wr32(me + me::NextFrameTick, 1000);
    now = 1005;
    pace();
    EXPECT_GE(gi_call_count("pump"), 2);  // once on entry, then while waiting
}

TEST_F(PacingTest, StatusLineInCatchUpMode) {
    gi_lit_bstr(0x411FA8u, "C");
    gi_lit_bstr(0x411FB8u, " P");
    gi_lit_bstr(0x411FCCu, " S1:");
    gi_lit_bstr(0x411FE0u, " S0:");
    gi_lit_bstr(0x411FF4u, " D");
    gi_lit_bstr(0x41200Cu, " R");
    uint32_t used = gi_declared_array("me", me, me::SparkUsed);
    gm_wr32(used, 4);
    gm_wr32(used + 4, 0xFFFFFFFFu);
    gm_wr32(me + me::StageClock, 41);
    gm_wr32(me + me::ParticleHighestUsed, 9);
    gm_wr32(me + me::DrifterHighestUsed, 2);
    gm_wr16(me + me::ShowDebugInfo, 0xFFFF);
    gm_wr16(me + me::FrameLimiterOn, 0xFFFF);
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr32(me + me::NextFrameTick, 1000);
    now = 1030;  // late after a skipped frame: one re-anchoring more
    pace();
    std::string text = gi_read_str(me + me::DebugText);
    ASSERT_EQ(text.rfind("C42 P10 S1:0 S0:5 D3 R", 0), 0u) << text;
    int resyncs = std::stoi(text.substr(strlen("C42 P10 S1:0 S0:5 D3 R")));
    gm_wr16(me + me::DrawThisFrame, 0);
    now += 40;
    pace();
    std::string again = gi_read_str(me + me::DebugText);
    EXPECT_EQ(again, "C42 P10 S1:0 S0:5 D3 R" + std::to_string(resyncs + 1));
    // Waiting mode leaves the line alone.
    gm_wr16(me + me::FrameLimiterOn, 0);
    gm_wr32(me + me::StageClock, 99);
    pace();
    EXPECT_EQ(gi_read_str(me + me::DebugText), again);
}

}  // namespace
}  // namespace stgt
