// Score awards and the pop-up numbers.
#include <gtest/gtest.h>
#include "fx_kit.h"

namespace {
using namespace fxt;
typedef rec::PopupRecord PR;
typedef rec::PlayerRecord PL;

// Works on the game's own memory: a test plants counters and records, runs an award, a drawing
// pass or a free, and reads the same cells back. Pop-ups live in a pool with indices 0 to 100,
// steered by the first free index and the highest used one, which is -1 when the pool is empty.
class ScoreTest : public ItemTest {
public:
    // This and the next two give the address of player p's element, so a test can write through it
    // as well as read; score, highest and first_free below give values.
    uint32_t mult(int p) const { return gk_fixed_elem(me + me::ScoreMultiplier, p); }
    uint32_t chain(int p) const { return gk_fixed_elem(me + me::ChainCounter, p); }
    uint32_t bonus(int p) const { return gk_fixed_elem(me + me::ChainBonus, p); }
    int32_t score(int p) const { return gm_rdi32(player(p) + PL::Score); }
    int32_t highest() const { return gm_rdi32(me + me::PopupHighestUsed); }
    int32_t first_free() const { return gm_rdi32(me + me::PopupFirstFree); }
};

// Divisor 1.25 with one player, 1.25 + 1.5 with two; the multiplier threshold 1.0, the rise 4.
TEST_F(ScoreTest, AwardsScoreChainBonusTallyAndPopUp) {
    // The fields ending in 0 are planted before the award; score, bonus and tally are what must
    // stand there afterwards.
    struct row {
        int32_t last, p, value;
        float m;
        int32_t chain, bonus0, score0, tally0;
        int32_t score, bonus, tally;
        bool popup;
    } rows[] = {
        {0, 0, 25, 0.125f, 1, 0, 0, 0, 2, -18, 0, false},     // 2.5 and -17.5: ties to even
        {0, 0, 35, 0.125f, 1, 0, 10, 0, 14, -24, 0, false},   // 10 + 3.5 = 13.5 -> 14; -24.5 -> -24
        {1, 1, 11, 1.0f, 0, 50, 0, 0, 4, 0, 0, false},        // 11 / 2.75; no chain clears the bonus
        {1, 0, 2750, 2.0f, 1, 7, 100, 0, 2100, 1007, 5, true},
        {0, 0, 999, 1.0f, 0, 0, 0, 0, 799, 0, 0, false},      // at the threshold: no pop-up
        {0, 0, 1000, 1.0f, 0, 0, 0, 0, 800, 0, 0, true},
        {0, 0, 1499, 1.0f, 0, 0, 0, 9, 1199, 0, 9, true},
        {0, 0, 1500, 1.0f, 0, 0, 0, 9, 1200, 0, 12, true},
        {0, 0, 2999, 1.0f, 0, 0, 0, 9, 2399, 0, 14, true},    // 2399.2
        {0, 0, 10, 1.5f, 0, 0, 0, 0, 12, 0, 0, true},         // a multiplied award opens one
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        // Picks the divisor: 0 means one player and 1.25, 1 means two players and 2.75.
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.last);
        gm_wrf(mult(r.p), r.m);
        gm_wr32(chain(r.p), (uint32_t)r.chain);
        gm_wr32(bonus(r.p), (uint32_t)r.bonus0);
        gm_wr32(player(r.p) + PL::Score, (uint32_t)r.score0);
        gm_wr32(me + me::HitTally, (uint32_t)r.tally0);
        // All rows share one fixture, so the pool is emptied by hand; otherwise a later row's
        // pop-up would not land in record 0, where the checks look.
        gm_wr32(me + me::PopupFirstFree, 0);
        gm_wr32(me + me::PopupHighestUsed, 0xFFFFFFFFu);
        gm_wr16(popup(0) + PR::Active, 0);
        award(r.value, 60.0f, 70.0f, -1.0f, r.p);
        EXPECT_EQ(score(r.p), r.score);
        EXPECT_EQ(gm_rdi32(bonus(r.p)), r.bonus);
        EXPECT_EQ(gm_rdi32(me + me::HitTally), r.tally);
        EXPECT_EQ(gm_rd16(popup(0) + PR::Active), r.popup ? 0xFFFF : 0);
        EXPECT_EQ(highest(), r.popup ? 0 : -1);
        EXPECT_EQ(first_free(), r.popup ? 1 : 0);
        if (r.popup) {
            EXPECT_EQ(gm_rdf(popup(0) + PR::X), 60.0f);
            // The pop-up starts 4 above the given Y of 70.
            EXPECT_EQ(gm_rdf(popup(0) + PR::Y), 66.0f);
            EXPECT_EQ(gm_rdf(popup(0) + PR::SpeedY), -1.0f);
            EXPECT_EQ(gm_rdi32(popup(0) + PR::Age), 0);
            EXPECT_EQ(gm_rdi32(popup(0) + PR::Value), (int32_t)(r.value * r.m));  // without the divisor
        }
    }
}

TEST_F(ScoreTest, PlayersOutsideTheArrayChangeNothing) {
    // With a chain running and a bonus of 5, both a wrongly added bonus and a wrongly cleared one
    // would show.
    gm_wr32(chain(0), 1);
    gm_wr32(bonus(0), 5);
    const uint32_t after = player(1) + PL::SIZE;  // the bytes after the two players' records
    const uint32_t past = gm_rd32(after + PL::Score);
    for (int32_t p : {-1, 2, 7}) {
        award(5000, 1, 2, 0, p);
        EXPECT_EQ(score(0), 0);
        EXPECT_EQ(score(1), 0);
        EXPECT_EQ(gm_rdi32(bonus(0)), 5);
        EXPECT_EQ(gm_rdi32(me + me::HitTally), 0);
        EXPECT_EQ(highest(), -1);
    }
    // The record after the two players (what p = 2 would write) stays as it was.
    EXPECT_EQ(gm_rd32(after + PL::Score), past);
    // Three refused awards leave a single line, so the message is logged once and not per call.
    EXPECT_EQ(kit_log_count("g_0050F750 Players"), 1);
}

TEST_F(ScoreTest, AFullPoolStillScores) {
    // 101 is one past the last record, so the search has nowhere to start; the score must still
    // rise by 1000 / 1.25 = 800.
    gm_wr32(me + me::PopupFirstFree, 101);
    award(1000, 1, 2, 0, 0);
    EXPECT_EQ(score(0), 800);
    EXPECT_EQ(highest(), -1);
    // Every record open from the first free one on: none is taken either.
    for (int i = 0; i <= 100; i++) gm_wr16(popup(i) + PR::Active, 0xFFFF);
    gm_wr32(me + me::PopupFirstFree, 0);
    gm_wr32(me + me::PopupHighestUsed, 100);
    award(2000, 1, 2, 0, 0);
    // 800 from the first award plus 2000 / 1.25 = 1600. The tally of 4 below comes from the 2000
    // alone.
    EXPECT_EQ(score(0), 2400);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 4);
    // A search that finds nothing leaves the first free index where it was.
    EXPECT_EQ(first_free(), 0);
    // Record 100 taken last: the first free index passes the pool.
    gm_wr16(popup(100) + PR::Active, 0);
    gm_wr32(me + me::PopupFirstFree, 100);
    award(1000, 1, 2, 0, 0);
    EXPECT_EQ(first_free(), 101);
    EXPECT_EQ(highest(), 100);
}

TEST_F(ScoreTest, DigitsAreBlittedRightToLeftWithTheColourKey) {
    gm_wrf(mult(0), 1.5f);
    award(230, 100.0f, 54.4f, -1.0f, 0);  // 345 at y 50.4
    trace.clear();
    popups();
    // The pictures are 40 plus the digit, lowest digit first. The first stands 4 left of X and
    // each further one 8 more to the left: 96, 88, 80.
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 45 96 50 quad 0", "blit 44 88 50 quad 0", "blit 43 80 50 quad 0"}));
    // The loop variables keep their last values: 345 is cut to 34, 3 and 0, and the offset has
    // grown from 4 by three steps of 8 to 28.
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 0);
    EXPECT_EQ(gm_rdi32(me + me::LoopK), 28);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 1);
    EXPECT_FLOAT_EQ(gm_rdf(popup(0) + PR::Y), 49.4f);
    EXPECT_EQ(gm_rdi32(popup(0) + PR::Age), 1);
}

TEST_F(ScoreTest, ZeroShowsOneDigitForThirtyFramesThenIsFreed) {
    award(1000, 20.0f, 4.0f, 0.0f, 0);
    award(1000, 20.0f, 4.0f, 0.0f, 0);
    gm_wr32(popup(0) + PR::Value, 0);
    gm_wr32(popup(1) + PR::Age, 5);  // ends five frames sooner
    int frames = 0, blits0 = 0;
    // The limit of 40 ends the loop with a failed check, not a hang, if a pop-up is never freed.
    while (highest() >= 0 && frames < 40) {
        trace.clear();
        // The count rises after the pass, so the flag cleared at 10 affects the eleventh pass,
        // which the checks below see as frames == 11.
        if (frames == 10) gm_wr16(me + me::DrawThisFrame, 0);
        if (frames == 11) gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        popups();
        frames++;
        for (auto& t : trace) {
            // Both pop-ups stand at X 20, so the lone zero and the lowest digit of the 1000 give
            // the same line and are counted together.
            if (t == "blit 40 16 0 quad 0") blits0++;
        }
        if (frames == 10) {
            EXPECT_EQ(trace.size(), 5u);  // 0; and 1000: four digits
        }
        if (frames == 11) {
            EXPECT_TRUE(trace.empty());  // skipped frame: no drawing, but aging
        }
        if (frames == 25) {
            EXPECT_EQ(gm_rd16(popup(1) + PR::Active), 0);
            EXPECT_EQ(highest(), 0);
            EXPECT_EQ(first_free(), 1);
        }
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(blits0, 29 + 24);  // record 0's zero on 29 drawn frames, the 1000's lowest zero on 24
    // Freeing clears the Active mark but leaves the other fields, so the final age can still be
    // read.
    EXPECT_EQ(gm_rdi32(popup(0) + PR::Age), 30);
    EXPECT_FLOAT_EQ(gm_rdf(popup(0) + PR::Y), 0.0f);
    EXPECT_EQ(highest(), -1);
    EXPECT_EQ(first_free(), 0);
}

TEST_F(ScoreTest, ANegativeValueDrawsNothingAndLogsOnce) {
    award(1000, 20.0f, 4.0f, 0.0f, 0);
    gm_wr32(popup(0) + PR::Value, (uint32_t)-7);
    trace.clear();
    popups();
    popups();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(popup(0) + PR::Age), 2);
    EXPECT_EQ(kit_log_count("g_0050FA00 DigitQuads"), 1);
    // -27: the pass ends after the first digit, as for any value below 10.
    gm_wr32(popup(0) + PR::Value, (uint32_t)-27);
    popups();
    // The division by ten cuts toward zero, -27 to -2, and one step takes the offset from 4 to 12.
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), -2);
    EXPECT_EQ(gm_rdi32(me + me::LoopK), 12);
}

TEST_F(ScoreTest, FreeingLowersTheCounters) {
    for (int i = 0; i < 4; i++) award(1000, 0, 0, 0, 0);
    gi_run(POP_FREE, {me, 1});
    EXPECT_EQ(first_free(), 1);
    EXPECT_EQ(highest(), 3);
    gi_run(POP_FREE, {me, 3});
    EXPECT_EQ(highest(), 2);
    gi_run(POP_FREE, {me, 2});
    // Record 1 was freed earlier, so the highest index drops past it from 2 to 0 in one go.
    EXPECT_EQ(highest(), 0);
    gi_run(POP_FREE, {me, 0});
    EXPECT_EQ(highest(), -1);
    EXPECT_EQ(first_free(), 0);
}

}  // namespace
