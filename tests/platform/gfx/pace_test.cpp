// Frame pacing of the port's own screens on an injected clock: an early frame
// sleeps to the next 60 Hz boundary (all but the last millisecond asleep), a
// frame already at its boundary does not wait, a stall restarts the grid.
#include <gtest/gtest.h>
#include <vector>
#include "platform/pace.h"

namespace {

uint64_t g_now;
int g_reads;
std::vector<uint32_t> g_sleeps;
uint64_t fake_clock() { g_reads++; return g_now += 10; }  // reading the clock costs 10 us
void fake_sleep(uint32_t ms) { g_sleeps.push_back(ms); g_now += (uint64_t)ms * 1000; }

struct Pace : ::testing::Test {
    void SetUp() override {
        g_now = 1000000;
        g_reads = 0;
        g_sleeps.clear();
        pace_set_clock(fake_clock, fake_sleep);
    }
    void TearDown() override { pace_set_clock(nullptr, nullptr); }
};

TEST_F(Pace, EarlyFramesSleepToTheNextBoundary) {
    pace_state p = {0};
    pace_frame_end(&p);  // the first frame only sets the grid
    EXPECT_TRUE(g_sleeps.empty());
    uint64_t grid = p.next_us;
    for (int i = 0; i < 5; i++) {
        g_now += 2000;  // a 2 ms frame
        g_reads = 0;
        pace_frame_end(&p);
        ASSERT_EQ(g_sleeps.size(), (size_t)i + 1);
        // Asleep for all but the last millisecond, then watching the clock.
        EXPECT_GE(g_sleeps[i], 13u);
        EXPECT_LE(g_sleeps[i], 14u);
        EXPECT_GE(g_now, grid + PACE_PERIOD_US * i);
        EXPECT_LT(g_now, grid + PACE_PERIOD_US * i + 1000);
        EXPECT_LT(g_reads, 120);  // under a millisecond of clock watching
    }
}

TEST_F(Pace, LateFramesDoNotWaitAndAStallRestartsTheGrid) {
    pace_state p = {0};
    pace_frame_end(&p);
    uint64_t grid = p.next_us;
    g_now = grid + 500;  // just past its boundary (a vsync swap): no wait, the grid holds
    pace_frame_end(&p);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(p.next_us, grid + PACE_PERIOD_US);
    g_now += 200000;  // a 200 ms stall: no burst of short frames afterwards
    pace_frame_end(&p);
    EXPECT_TRUE(g_sleeps.empty());
    uint64_t restart = g_now;
    g_now += 1000;
    pace_frame_end(&p);
    ASSERT_EQ(g_sleeps.size(), 1u);
    EXPECT_GE(g_now, restart + PACE_PERIOD_US - 20);
}

}  // namespace
