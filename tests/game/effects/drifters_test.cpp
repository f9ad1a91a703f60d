// The drifting puffs: placement over a full pool, freeing with the rescan,
// and the per-frame rise, sway, contact and line tests with their drawing.
#include "fx_kit.h"

namespace fxt {
namespace {

class DrifterTest : public FxTest {
public:
    void SetUp() override {
        FxTest::SetUp();
        for (int i = 0; i < 360; i++) gm_wrf(sin_table + 4u * i, (float)i / 8.0f);
        gm_wr32(me + me::StageBackgroundKind, 1);
    }
    void free_puff(int32_t i) {
        int removed = 0;
        EXPECT_EQ(kit_call(FREE, {me, (uint32_t)i}, &removed), 0u);
        EXPECT_EQ(removed, 8);
    }
    bool active(int i) const { return gm_rd16(drifter_at(i) + 0x10) != 0; }
    int32_t next() const { return gm_rdi32(me + me::DrifterNext); }
    int32_t highest_puff() const { return gm_rdi32(me + me::DrifterHighestUsed); }
};

TEST_F(DrifterTest, PlacingFillsThePoolDropsTheNextAndReusesAFreedRecord) {
    for (int i = 0; i < 201; i++) place((float)i, 600.0f + i, 10 + i);
    EXPECT_EQ(next(), 201);
    EXPECT_EQ(highest_puff(), 200);
    EXPECT_EQ(gm_rdf(drifter_at(200)), 200.0f);
    EXPECT_EQ(gm_rdf(drifter_at(200) + 4), 800.0f);
    EXPECT_EQ(gm_rdi32(drifter_at(200) + 8), 210);
    EXPECT_EQ(gm_rdi32(drifter_at(200) + 12), 0);
    place(1, 2, 3);  // dropped
    EXPECT_EQ(next(), 201);
    EXPECT_EQ(gm_rdf(drifter_at(0)), 0.0f);

    free_puff(37);
    EXPECT_EQ(next(), 37);
    EXPECT_EQ(highest_puff(), 200);
    gm_wr32(drifter_at(37) + 12, 99);
    place(5, 6, 7);
    EXPECT_TRUE(active(37));
    EXPECT_EQ(gm_rdi32(drifter_at(37) + 8), 7);
    EXPECT_EQ(gm_rdi32(drifter_at(37) + 12), 0);  // Phase starts again
    EXPECT_EQ(next(), 38);
}

TEST_F(DrifterTest, FreeingTheHighestRescansDown) {
    for (int i = 0; i < 10; i++) place(0, 600, 4);
    for (int i = 0; i < 10; i++)
        if (i != 2 && i != 4 && i != 9) free_puff(i);
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(highest_puff(), 9);
    free_puff(9);
    EXPECT_EQ(highest_puff(), 4);
    free_puff(2);
    EXPECT_EQ(highest_puff(), 4);
    free_puff(4);
    EXPECT_EQ(highest_puff(), -1);
}

TEST_F(DrifterTest, APuffRisesByTheDrawSwaysAndIsTestedAndDrawn) {
    place(100, 580, 16);
    rnd = {0.5f};
    puffs();
    EXPECT_EQ(rnd_calls, 1);
    EXPECT_EQ(gm_rdf(drifter_at(0) + 4), 578.875f);  // 580 - 1 - 0.5 / 4
    EXPECT_EQ(gm_rdi32(drifter_at(0) + 12), 4);
    EXPECT_EQ(gm_rdf(drifter_at(0)), 100.5f);        // + SinTable(4)
    EXPECT_EQ(trace, (std::vector<std::string>{"contact 100 579 116 595 flag -1",
                                               "stretch 9 100.5 578.875 116.5 594.875 quad -1"}));
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 1);
}

TEST_F(DrifterTest, ThePhaseRunsToThreeHundredAndFiftySixThenZero) {
    gm_wr32(me + me::FieldOffsetY, (uint32_t)-1000);  // the line far below the puff
    place(100, 2000, 8);
    rnd_fallback = 0;
    std::vector<int32_t> phases;
    for (int f = 0; f < 91; f++) {
        puffs();
        phases.push_back(gm_rdi32(drifter_at(0) + 12));
    }
    EXPECT_EQ(phases[0], 4);
    EXPECT_EQ(phases[88], 356);
    EXPECT_EQ(phases[89], 0);
    EXPECT_EQ(phases[90], 4);
    // The sway over a whole turn: (4 + 8 + ... + 356 + 0) / 8, then SinTable(4) once more.
    EXPECT_EQ(gm_rdf(drifter_at(0)), 100.0f + 4.0f * 4005.0f / 8.0f + 0.5f);
    EXPECT_EQ(gm_rdf(drifter_at(0) + 4), 2000.0f - 91.0f);
}

TEST_F(DrifterTest, ThePuffsFreeAtTheLineAndDrawOnlyWithABackgroundAndAFrame) {
    rnd_fallback = 0;
    // A contact frees a puff before the line is tested.
    place(10, 700, 8);
    found = -1;
    puffs();
    EXPECT_FALSE(active(0));
    EXPECT_EQ(trace, (std::vector<std::string>{"contact 10 699 18 707 flag -1"}));
    EXPECT_EQ(highest_puff(), -1);
    found = 0;

    // The line is at 550 - FieldOffsetY = 537. At 539 the first update leaves it at 538 (still below the
    // line), the second on the line at 537: freed.
    place(20, 539, 8);
    trace.clear();
    puffs();
    EXPECT_TRUE(active(0));
    EXPECT_EQ(trace.size(), 2u);
    trace.clear();
    puffs();
    EXPECT_FALSE(active(0));
    EXPECT_EQ(trace.size(), 1u);  // the contact test only
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 1);

    const struct { int32_t background; uint16_t draw; bool drawn; } cases[] = {
        {1, 0xFFFF, true}, {0, 0xFFFF, false}, {2, 0, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)c.background);
        gm_wr16(me + me::DrawThisFrame, c.draw);
        place(30, 900, 8);
        trace.clear();
        puffs();
        EXPECT_EQ(trace.size(), c.drawn ? 2u : 1u) << c.background << " " << c.draw;
        EXPECT_EQ(gm_rdf(drifter_at(0) + 4), 899.0f);  // it moves in any case
        free_puff(0);
    }

    // An empty pool leaves the loop counter at 0.
    gm_wr32(me + me::LoopI, 55);
    puffs();
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 0);
}

}  // namespace
}  // namespace fxt
