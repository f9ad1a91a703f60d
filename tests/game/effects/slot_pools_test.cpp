// Scenery slot pools: creation with and without Append, freeing, the layer's
// scroll fraction under both bindings of the whole-part slot, leaving at the
// left bound and the drawing rules.
#include <cmath>
#include "fx_kit.h"

using namespace fxt;

namespace {

// The tests plant entries with put_item, run slot_new, slot_free or slot_update on a pool, and
// compare its header, its entries and the drawing trace. FirstFree is where a search for a free
// entry starts; HighestUsed bounds the entries in use and is -1 for an empty pool.
class SlotPoolTest : public LayerTest {};

TEST_F(SlotPoolTest, CreationTakesTheEntryItsAppendSelectsOrDropsTheItem) {
    struct Case {
        const char* name;
        int32_t pool;
        std::vector<int32_t> busy;  // active entries beforehand
        int32_t first_free, append;
        int32_t taken, highest, first_free_after;  // taken -1: dropped
    };
    // Only append 0 moves FirstFree, to one past the entry taken. Append 1 and 2 may leave free
    // entries lower down, so the hint has to stay: with HighestUsed 5, append 1 takes 6 and
    // FirstFree remains 2.
    const Case cases[] = {
        {"append 0 takes the lowest free at or above FirstFree", 0, {0, 1, 3, 5}, 2, 0, 2, 5, 3},
        {"append 0 skips busy entries", 0, {0, 1, 2, 3}, 1, 0, 4, 4, 5},
        {"append 1 takes the first above HighestUsed", 0, {0, 1, 5}, 2, 1, 6, 6, 2},
        {"append 2 starts two above HighestUsed", 2, {4}, 0, 2, 6, 6, 0},
        {"a full pool drops it", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, 0, -1, 10, 11},
        {"a start past UpperBound drops it", 0, {10}, 0, 1, -1, 10, 0},
        {"pool 4 has no entries", 4, {}, 0, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh fixture, or the entries and counters of the case before would
        // change which entry is taken.
        SetUp();
        for (int32_t i : c.busy) put_item(c.pool, i, 0, 0, SET_BLIT);
        gm_wr32(pool(c.pool) + rec::SlotPoolHeader::FirstFree, (uint32_t)c.first_free);
        gm_wrf(settings(c.pool) + rec::SlotPoolSettingRecord::Speed, 2.5f);
        // The layer's fraction is added to the X of a new item, so that it lines up with a layer
        // that has scrolled by part of a pixel: 800 - 0.25 = 799.75.
        gm_wrf(settings(c.pool) + rec::SlotPoolSettingRecord::ScrollFraction, -0.25f);
        slot_new(c.pool, SET_QUAD, 120, 800, c.append);
        EXPECT_EQ(gm_rdi32(pool(c.pool) + rec::SlotPoolHeader::HighestUsed), c.highest);
        EXPECT_EQ(gm_rdi32(pool(c.pool) + rec::SlotPoolHeader::FirstFree), c.first_free_after);
        // A dropped item has no entry to look at; the two header checks above are all that
        // applies.
        if (c.taken < 0) continue;
        uint32_t e = item(c.pool, c.taken);
        EXPECT_EQ(gm_rd16(e + rec::SlotPoolRecord::Active), 0xFFFF);
        EXPECT_EQ(gm_rdi32(e + rec::SlotPoolRecord::SpriteSet), SET_QUAD);
        EXPECT_EQ(gm_rdf(e + rec::SlotPoolRecord::X), 799.75f);
        EXPECT_EQ(gm_rdf(e + rec::SlotPoolRecord::Y), 120.0f);
        // Speed is stored as a positive number for movement to the left, so the item gets it
        // negated.
        EXPECT_EQ(gm_rdf(e + rec::SlotPoolRecord::VelocityX), -2.5f);
        EXPECT_EQ(gm_rdf(e + rec::SlotPoolRecord::VelocityY), 0.0f);
        EXPECT_EQ(gm_rdi32(statics + st::SlotAllocIndex), c.taken);
    }
}

TEST_F(SlotPoolTest, FreeingLowersFirstFreeAndHighestUsedOnlyAtTheTop) {
    struct Case {
        std::vector<int32_t> busy;
        int32_t first_free, index, highest_after, first_free_after;
    };
    // FirstFree ends as the lower of its old value and the freed index: 8 and 3 give 3, 2 and 3
    // give 2. HighestUsed moves only when the top entry goes, and then skips free entries, from 7
    // past 6, 5 and 4 to 3.
    const Case cases[] = {
        {{3, 7}, 8, 3, 7, 3},      // below the top: HighestUsed stays
        {{3, 7}, 2, 3, 7, 2},      // FirstFree already lower
        {{2, 3, 7}, 8, 7, 3, 7},   // the top: down to the next in use
        {{7}, 8, 7, -1, 7},        // the last one: -1
    };
    for (const Case& c : cases) {
        SetUp();
        for (int32_t i : c.busy) put_item(3, i, 0, 0, SET_BLIT);
        gm_wr32(pool(3) + rec::SlotPoolHeader::FirstFree, (uint32_t)c.first_free);
        slot_free(3, c.index);
        EXPECT_EQ(gm_rd16(item(3, c.index) + rec::SlotPoolRecord::Active), 0);
        EXPECT_EQ(gm_rdi32(pool(3) + rec::SlotPoolHeader::HighestUsed), c.highest_after) << c.index;
        EXPECT_EQ(gm_rdi32(pool(3) + rec::SlotPoolHeader::FirstFree), c.first_free_after) << c.index;
    }
}

TEST_F(SlotPoolTest, ScrollFractionKeepsWhatTheBoundWholePartLeaves) {
    // The new fraction is before - speed less its whole part. For 0 - 2.5 = -2.5, Fix takes off -2
    // and leaves -0.5, while Int takes off -3 and leaves 0.5. The last row scrolls the other way:
    // 0.5 + 1.25 = 1.75 leaves 0.75.
    const struct { const char* binding; float speed, before, after; } cases[] = {
        {"__vbaFPFix", 0.25f, 0.0f, -0.25f},
        {"__vbaFPInt", 0.25f, 0.0f, 0.75f},
        {"__vbaFPFix", 2.5f, 0.0f, -0.5f},
        {"__vbaFPInt", 2.5f, 0.0f, 0.5f},
        {"__vbaFPFix", -1.25f, 0.5f, 0.75f},
    };
    for (const auto& c : cases) {
        SetUp();
        bind_whole_part(c.binding);
        gm_wrf(settings(5) + rec::SlotPoolSettingRecord::Speed, c.speed);
        gm_wrf(settings(5) + rec::SlotPoolSettingRecord::ScrollFraction, c.before);
        // The pool holds no items here; the fraction advances all the same.
        slot_update(5);
        EXPECT_EQ(gm_rdf(settings(5) + rec::SlotPoolSettingRecord::ScrollFraction), c.after)
            << c.binding << " " << c.speed;
    }
}

TEST_F(SlotPoolTest, ItemsMoveLeaveAtTheBoundAndDrawWithIntOfTheirPosition) {
    // Pictures are 16 wide, the left bound 0: a right edge on 0 stays, below it leaves.
    put_item(3, 0, -14.0f, 10.5f, SET_BLIT, -2.0f, 0.25f);   // right edge 0 after the move: stays
    put_item(3, 1, -14.0f, 20.0f, SET_QUAD, -2.5f);          // right edge -0.5: freed
    // X becomes 99.5 and is drawn at 99. Y is drawn at -4, where cutting toward zero would give
    // -3.
    put_item(3, 2, 100.0f, -3.25f, SET_QUAD, -0.5f, -0.5f);  // Int floors negatives
    put_item(3, 4, 300.0f, 0.0f, SET_BLIT);                  // HighestUsed 4, entry 3 free
    gm_wr32(pool(3) + rec::SlotPoolHeader::FirstFree, 5);
    gm_wr32(set(SET_QUAD) + rec::SpriteSetRecord::AnimEntry, 0);
    slot_update(3);
    // Item 0 appears at -16, not -14, so X is moved before the bound check and the drawing. Item 1
    // is missing because it was freed first.
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 6 -16 10 quad 0", "blit 3 99 -4 quad -1", "blit 6 300 0 quad 0"}));
    EXPECT_EQ(gm_rdf(item(3, 0) + rec::SlotPoolRecord::X), -16.0f);
    EXPECT_EQ(gm_rdf(item(3, 0) + rec::SlotPoolRecord::Y), 10.75f);
    EXPECT_EQ(gm_rd16(item(3, 0) + rec::SlotPoolRecord::Active), 0xFFFF);
    EXPECT_EQ(gm_rd16(item(3, 1) + rec::SlotPoolRecord::Active), 0);
    EXPECT_EQ(gm_rdi32(pool(3) + rec::SlotPoolHeader::FirstFree), 1);
    // Entry 1 lies below the top, so freeing it lowers FirstFree alone.
    EXPECT_EQ(gm_rdi32(pool(3) + rec::SlotPoolHeader::HighestUsed), 4);
    // The loop counter ends one past HighestUsed, and the sprite cell below keeps the picture of
    // the last item drawn.
    EXPECT_EQ(gm_rdi32(statics + st::SlotItemIndex), 5);
    EXPECT_EQ(gm_rdi32(statics + st::SlotSpriteIndex), 6);
}

// A NaN X (a damaged restart save) compares below the left bound, as the
// game's unordered comparison counts: the item is freed, not drawn for ever.
TEST_F(SlotPoolTest, AnItemAtANaNPositionIsFreed) {
    put_item(3, 0, std::nanf(""), 10.0f, SET_BLIT);
    // An ordinary item behind the freed one shows that the pass carries on to the entries after
    // it.
    put_item(3, 1, 300.0f, 0.0f, SET_BLIT);
    slot_update(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 6 300 0 quad 0"}));
    EXPECT_EQ(gm_rd16(item(3, 0) + rec::SlotPoolRecord::Active), 0);
    EXPECT_EQ(gm_rd16(item(3, 1) + rec::SlotPoolRecord::Active), 0xFFFF);
}

TEST_F(SlotPoolTest, OnlyLayerThreeIsDrawnWithoutABackgroundAndNothingWhileFramesAreSkipped) {
    // Layer 3 is drawn for background kinds 0 and -1, where layers 0 and 5 with kind 0 are not. A
    // cleared DrawThisFrame stops drawing for layer 3 too, whatever the background.
    const struct { int32_t pool, background; int16_t draw_this_frame; bool drawn; } cases[] = {
        {3, 0, -1, true}, {3, -1, -1, true}, {0, 0, -1, false}, {0, 1, -1, true},
        {6, 2, -1, true}, {5, 0, -1, false}, {3, 1, 0, false}, {1, 1, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        put_item(c.pool, 0, 50.0f, 60.0f, SET_BLIT, -1.0f);
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)c.background);
        gm_wr16(me + me::DrawThisFrame, (uint16_t)c.draw_this_frame);
        slot_update(c.pool);
        EXPECT_EQ(trace.size(), c.drawn ? 1u : 0u) << c.pool << " " << c.background << " " << c.draw_this_frame;
        // Movement does not depend on drawing: in every case X, at the start of the record, goes
        // from 50 to 49.
        EXPECT_EQ(gm_rdf(item(c.pool, 0)), 49.0f);
    }
}

TEST_F(SlotPoolTest, StageIndicesOutsideTheirTablesAreNeitherReadNorWritten) {
    // A sprite set the stage lacks, and a set whose shown entry is outside it: no width, no drawing;
    // the items still move and leave.
    put_item(0, 0, 50.0f, 0.0f, 7, -1.0f);
    // With no width to add, the right edge is X itself: -0.5 - 1 = -1.5 lies below the bound, so
    // the item leaves.
    put_item(0, 1, -0.5f, 0.0f, 7, -1.0f);
    put_item(0, 2, 50.0f, 0.0f, SET_BLIT, -1.0f);
    gm_wr32(set(SET_BLIT) + rec::SpriteSetRecord::AnimEntry, 2);
    slot_update(0);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdf(item(0, 0)), 49.0f);
    EXPECT_EQ(gm_rd16(item(0, 1) + rec::SlotPoolRecord::Active), 0);
    // Two items name the missing set, yet one line is logged.
    EXPECT_EQ(kit_log_count("g_004E9F70 SpriteSets"), 1);
    EXPECT_EQ(kit_log_count("g_004E9F70 sprite-set entry"), 1);
    // A pool outside 0 To 6 changes nothing anywhere.
    slot_new(7, SET_BLIT, 0, 800, 0);
    slot_update(-1);
    slot_free(9, 0);
    // The pool is valid here but the entry is not: pool 0 ends at entry 10. This has its own
    // message, separate from the one for a bad pool index.
    slot_free(0, 11);
    EXPECT_EQ(kit_log_count("g_004EA200 SlotPools"), 1);
    EXPECT_EQ(kit_log_count("g_004E9F70 SlotPools"), 1);
    EXPECT_EQ(kit_log_count("g_004E9E90 SlotPools"), 1);
    EXPECT_EQ(kit_log_count("g_004E9E90 SlotPool entries"), 1);
    // Item 2 is still the top entry of pool 0, as neither freeing item 1 nor the refused calls
    // touched it.
    EXPECT_EQ(gm_rdi32(pool(0) + rec::SlotPoolHeader::HighestUsed), 2);
}

}  // namespace
