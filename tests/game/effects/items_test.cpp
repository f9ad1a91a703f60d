// Power-up items: creation and its filter, the pool, the update's bodies
// through the image's table, the pick-up test and the effects, and what the
// items do to the Pyrocore particle slots.
#include <gtest/gtest.h>
#include <algorithm>
#include "fx_kit.h"

namespace {
using namespace fxt;
// These record types serve as sets of field offsets. A test adds one to a record's address and
// goes through the gm_ helpers, so the field's width is chosen at each use: rd16 for flags, rdi32
// for whole numbers, rdf for floats.
typedef rec::ItemRecord IR;
typedef rec::PlayerRecord PL;
typedef rec::PyrocoreParticleRecord PP;
typedef rec::ForceDevice FD;

// The getters read emulated memory on each call, so they show what the last creation, update or
// freeing left there. The setters write behind the procedures' backs and keep no counters in step,
// apart from the highest index in put_item.
class ItemsTest : public ItemTest {
public:
    // An empty pool answers -1, which the tests write as 0xFFFFFFFF when they reset the counter.
    int32_t highest() const { return gm_rdi32(me + me::ItemHighestUsed); }
    int32_t first_free() const { return gm_rdi32(me + me::ItemFirstFree); }
    bool active(int i) const { return gm_rd16(item(i) + IR::Active) != 0; }
    // The kind is kept in the player's weapon record, not in the player record that holds
    // position, score and shield.
    void ship_kind(int p, int32_t k) { gm_wr32(weapons(p) + rec::PlayerWeaponRecord::ShipKind, (uint32_t)k); }
    int32_t score(int p) const { return gm_rdi32(player(p) + PL::Score); }
    void ship_at(int p, float x, float y) {
        gm_wrf(player(p) + PL::ShipX, x);
        gm_wrf(player(p) + PL::ShipY, y);
    }
    // An active item written straight into record i (past the creation filter).
    void put_item(int i, int32_t kind, float x, float y, float variant) {
        // The speeds, the height and ItemFirstFree are left as they were. An item therefore keeps
        // the speed of the record's last user, and a later item_new may land in this same record.
        gm_wr32(item(i) + IR::Kind, (uint32_t)kind);
        gm_wrf(item(i) + IR::X, x);
        gm_wrf(item(i) + IR::Y, y);
        gm_wrf(item(i) + IR::Variant, variant);
        gm_wr32(item(i) + IR::Frame, 0);
        gm_wr32(item(i) + IR::FrameTimer, 0);
        gm_wr16(item(i) + IR::Active, 0xFFFF);
        // The index is raised but not lowered, so writing a low record does not cut off items
        // above it.
        if (i > highest()) gm_wr32(me + me::ItemHighestUsed, (uint32_t)i);
    }
    int count(const std::string& prefix) const {
        // rfind with start 0 can match at the first character alone, which makes this a prefix
        // test: "sound 31" counts a trace line that begins so, whatever parameters follow.
        return (int)std::count_if(trace.begin(), trace.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
};

// The filter acts with one player alone. A ship of kind 1 then gets no upgrade and no general item
// except variant 4, the weapon item, while a ship of kind 0 gets no Force item. Ship kind 2 and
// two-player games get everything.
TEST_F(ItemsTest, OnePlayerFilterByShipKind) {
    for (int32_t last : {0, 1})
        for (int32_t ship : {0, 1, 2})
            for (int32_t kind = 0; kind < 5; kind++)
                for (float v : {0.0f, 1.0f, 4.0f}) {
                    SCOPED_TRACE(testing::Message() << "players " << last + 1 << " ship " << ship << " kind " << kind
                                                    << " variant " << v);
                    gm_wr32(gd::LastPlayerIndex, (uint32_t)last);
                    ship_kind(0, ship);
                    // Record 0 is emptied and both counters reset because the previous combination
                    // may have left an item there; without this the next one would go into record
                    // 1 and active(0) would tell nothing.
                    gm_wr16(item(0) + IR::Active, 0);
                    gm_wr32(me + me::ItemFirstFree, 0);
                    gm_wr32(me + me::ItemHighestUsed, 0xFFFFFFFFu);
                    item_new(kind, 1, 2, v, 3, 4);
                    // For example, one player with ship 1 and kind 3 loses variant 1 and keeps
                    // variant 4; with last = 1 both are created.
                    bool dropped = last == 0 && ((ship == 1 && (kind == 0 || (kind == 3 && v != 4.0f))) ||
                                                 (ship == 0 && kind == 4));
                    EXPECT_EQ(active(0), !dropped);
                    EXPECT_EQ(highest(), dropped ? -1 : 0);
                }
}

TEST_F(ItemsTest, CreationFillsTheRecordAndTheSeventeenthIsDropped) {
    // Leftover values are planted in the animation fields, so the zeros expected below must come
    // from the creation itself.
    gm_wr32(item(0) + IR::Frame, 4);
    gm_wr32(item(0) + IR::FrameTimer, 2);
    item_new(3, 10.5f, 20.5f, 6.0f, -2.0f, 7.0f);
    EXPECT_EQ(gm_rdi32(item(0) + IR::Kind), 3);
    EXPECT_EQ(gm_rdf(item(0) + IR::X), 10.5f);
    EXPECT_EQ(gm_rdf(item(0) + IR::Y), 20.5f);
    EXPECT_EQ(gm_rdf(item(0) + IR::SpeedX), -2.0f);
    EXPECT_EQ(gm_rdf(item(0) + IR::SpeedY), 0.0f);
    EXPECT_EQ(gm_rdf(item(0) + IR::Variant), 6.0f);
    EXPECT_EQ(gm_rdf(item(0) + IR::Height), 7.0f);
    EXPECT_EQ(gm_rdi32(item(0) + IR::Frame), 0);
    EXPECT_EQ(gm_rdi32(item(0) + IR::FrameTimer), 0);
    // Sixteen more creations follow the first: i = 1 to 15 fill records 1 to 15, and i = 16 finds
    // the pool full. A first free index of 16, one past the last record, is how a full pool shows.
    for (int i = 1; i < 17; i++) item_new(3, 500, 500, 6.0f);
    EXPECT_EQ(first_free(), 16);
    EXPECT_EQ(highest(), 15);
    EXPECT_EQ(gm_rd16(item(15) + IR::Active), 0xFFFF);
    // Freeing lowers the counters again.
    uint32_t idx = kit_alloc(4);
    gm_wr32(idx, 15);
    // The procedure takes the index by reference, so it is passed as the address of a cell in
    // emulated memory; the same cell is rewritten for the later calls.
    gi_run(ITEM_FREE, {me, idx});
    EXPECT_EQ(first_free(), 15);
    EXPECT_EQ(highest(), 14);
    gm_wr32(idx, 3);
    // Record 3 is below the first free index 15, so that index drops to 3. It is not the top item,
    // so the highest index stays at 14.
    gi_run(ITEM_FREE, {me, idx});
    EXPECT_EQ(first_free(), 3);
    EXPECT_EQ(highest(), 14);
    // Freeing the top rescans down past every gap to the next item in use.
    auto free_item = [&](int32_t i) {
        gm_wr32(idx, (uint32_t)i);
        gi_run(ITEM_FREE, {me, idx});
    };
    // This opens a gap of nine records under the top item. Freeing 14 must then skip 13 down to 5
    // and stop at 4, rather than just step down by one.
    for (int32_t i = 5; i <= 13; i++) free_item(i);
    EXPECT_EQ(highest(), 14);
    free_item(14);
    EXPECT_EQ(highest(), 4);
    free_item(4);
    EXPECT_EQ(highest(), 2);  // 3 was freed before
    EXPECT_EQ(first_free(), 3);
    // Freeing 1 and then 0 pulls the first free index down to 0, while item 2 holds the highest
    // index. Once 2 goes as well, the rescan finds nothing and ends at -1.
    for (int32_t i : {1, 0}) free_item(i);
    EXPECT_EQ(highest(), 2);
    EXPECT_EQ(first_free(), 0);
    free_item(2);
    EXPECT_EQ(highest(), -1);
}

TEST_F(ItemsTest, FramesChangeEveryThirdUpdateAndWrap) {
    item_new(K_GENERAL, 500, 300, V_WEAPON, -1.0f);
    std::vector<int32_t> frames;
    // Nineteen updates cover a full cycle of six frames of three updates, 18 in all, and one more
    // after the wrap.
    for (int n = 0; n < 19; n++) {
        items();
        frames.push_back(gm_rdi32(item(0) + IR::Frame));
    }
    // Updates 3, 6, 9, 12 and 15 step to frames 1 to 5, and update 18 returns to 0. The first run
    // of zeros has two entries because the frame is read after the update.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0}));
    EXPECT_EQ(gm_rdf(item(0) + IR::X), 481.0f);
    // Drawn in its frame's picture at the rounded position, as a quad.
    ASSERT_FALSE(trace.empty());
    // The picture index is Frame x 10 + variant, so frame 0 of the weapon item is entry 4, picture
    // 104. X is 500 - 19 x 1 = 481.
    EXPECT_EQ(trace.back(), "blit " + num(100 + 0 * 10 + V_WEAPON) + " 481 300 quad -1");
}

TEST_F(ItemsTest, AnItemPastTheLeftLimitIsFreedBeforeAnyPickUp) {
    // The limit is -50 (an overlay's is minus its width): an item on it stays, one past it goes.
    const struct { int32_t kind; float x, speed, variant; bool freed; } rows[] = {
        {K_GENERAL, -45.0f, -5.5f, V_WEAPON, true},    // -50.5
        {K_GENERAL, -45.0f, -5.0f, V_WEAPON, false},   // -50: on the limit
        {K_OVERLAY, -10.0f, -20.0f, 30.0f, false},     // -30: on minus the width
        {K_OVERLAY, -10.0f, -20.5f, 30.0f, true},      // -30.5
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.x + r.speed);
        // Running the set-up again gives each row the empty pool and zero score that its
        // expectations assume.
        SetUp();
        // A ship at -60, 290 reaches items at x in (-76, -4) and y in (291, 336), so the general
        // item at -50.5, 300 lies inside its box. The score of 0 then shows that the removal comes
        // before the pick-up test.
        ship_at(0, r.freed ? -60.0f : -1000.0f, 290);  // over the item only where it has gone
        // For an overlay the variant is its width, so 30 puts the limit at -30.
        item_new(r.kind, r.x, 300, r.variant, r.speed);
        gm_wr16(me + me::DrawThisFrame, 0);
        items();
        EXPECT_EQ(active(0), !r.freed);
        EXPECT_EQ(highest(), r.freed ? -1 : 0);
        EXPECT_EQ(score(0), 0);
        if (r.freed) {
            EXPECT_EQ(trace, std::vector<std::string>{});
        }
    }
}

TEST_F(ItemsTest, TheBoxEdgesAreStrict) {
    // Ship at 100, 100, box 0 / 17 / 64 / 54: an item at x in (84, 156) and y in (101, 146) is taken.
    struct { float x, y; bool taken; } rows[] = {
        {84, 120, false}, {84.5f, 120, true}, {155.5f, 120, true}, {156, 120, false},
        {120, 101, false}, {120, 101.5f, true}, {120, 145.5f, true}, {120, 146, false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
        // A taken item leaves 200 here and one not taken stays in record 0, so the counter and the
        // pool are both reset before the next row.
        gm_wr32(player(0) + PL::InvulnerableFrames, 0);
        gm_wr32(me + me::ItemFirstFree, 0);
        gm_wr32(me + me::ItemHighestUsed, 0xFFFFFFFFu);
        gm_wr16(item(0) + IR::Active, 0);
        // The item has no speed and is tested exactly where it is placed. Relative to the ship the
        // open ranges are x - 16 to x + 56 and y + 1 to y + 46; a position equal to a limit is
        // outside.
        item_new(K_GENERAL, r.x, r.y, V_INVULNERABLE);
        items();
        EXPECT_EQ(gm_rdi32(player(0) + PL::InvulnerableFrames), r.taken ? 200 : 0);
        EXPECT_EQ(active(0), !r.taken);
    }
}

TEST_F(ItemsTest, APickUpPlaysTheSoundAwardsWithAPopUpAndFrees) {
    item_new(K_GENERAL, 100, 110, V_INVULNERABLE);
    items();
    EXPECT_EQ(trace, (std::vector<std::string>{"sound 31 0 pos type 2 value 0 vol byref SoundVolume missing missing"}));
    // The player's score gets the divided value, while the pop-up below keeps the full 1000.
    EXPECT_EQ(score(0), 800);  // 1000 / 1.25
    // The field holds the address of the pool's data, so the first pop-up's fields are offsets
    // from it.
    const uint32_t pop = gm_rd32(me + me::NumberPopups);
    EXPECT_EQ(gm_rdf(pop + rec::PopupRecord::X), 110.0f);
    EXPECT_EQ(gm_rdf(pop + rec::PopupRecord::Y), 116.0f);  // 110 + 10 - 4
    EXPECT_EQ(gm_rdf(pop + rec::PopupRecord::SpeedY), -1.0f);
    EXPECT_EQ(gm_rdi32(pop + rec::PopupRecord::Value), 1000);
    EXPECT_FALSE(active(0));
    // Without sound nothing is played; a dead ship takes nothing; invulnerability is not tested.
    gm_wr16(gd::SoundEnabled, 0);
    gm_wr32(player(0) + PL::DeathCounter, 3);
    trace.clear();
    item_new(K_GENERAL, 100, 110, V_SHIELD);
    items();
    EXPECT_TRUE(active(0));
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 105 100 110 quad -1"}));
    // The same item is still waiting, so reviving the ship is enough for the next update to take
    // it. The trace stays empty because sound is still off and a taken item is not drawn in a
    // one-player update.
    gm_wr32(player(0) + PL::DeathCounter, 0);
    trace.clear();
    items();
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(active(0));
}

TEST_F(ItemsTest, TheGeneralEffects) {
    struct row {
        float v;
        const char* sound;  // "pickup", or "speed" for the speed items' own sound after the award
        float speed, shield;
        int32_t invulnerable, extra;
    } rows[] = {
        {V_FASTER, "speed", 5.0f, 10, 0, 0},  {V_SLOWER, "speed", 3.0f, 10, 0, 0},
        {V_SHIELD, "pickup", 4.0f, 35, 0, 0},   {V_INVULNERABLE, "pickup", 4.0f, 10, 200, 0},
        {V_GUN1, "pickup", 4.0f, 10, 0, 1},     {V_GUN2, "pickup", 4.0f, 10, 0, 2},
        {V_GUN3, "pickup", 4.0f, 10, 0, 3},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.v);
        // The starting values make each effect show as a difference: speed 4 goes to 5 or 3,
        // shield 10 to 35. The delay of 9 shows that a gun item clears it and the others leave it
        // alone.
        gm_wrf(player(0) + PL::ShipSpeed, 4.0f);
        gm_wrf(player(0) + PL::Shield, 10.0f);
        gm_wr32(player(0) + PL::InvulnerableFrames, 0);
        gm_wr32(player(0) + PL::ExtraWeapon, 0);
        gm_wr32(player(0) + PL::ExtraWeaponDelay, 9);
        trace.clear();
        item_new(K_GENERAL, 100, 110, r.v);
        items();
        EXPECT_FALSE(active(0));
        EXPECT_EQ(gm_rdf(player(0) + PL::ShipSpeed), r.speed);
        EXPECT_EQ(gm_rdf(player(0) + PL::Shield), r.shield);
        EXPECT_EQ(gm_rdi32(player(0) + PL::InvulnerableFrames), r.invulnerable);
        EXPECT_EQ(gm_rdi32(player(0) + PL::ExtraWeapon), r.extra);
        EXPECT_EQ(gm_rdi32(player(0) + PL::ExtraWeaponDelay), r.extra ? 0 : 9);
        // One entry means one sound and no blit: a speed item's sound replaces the pick-up sound
        // rather than adding to it.
        ASSERT_EQ(trace.size(), 1u);
        EXPECT_EQ(trace[0].substr(0, 8), std::string(r.sound) == "speed" ? "sound 32" : "sound 31");
    }
    // The shield has no cap; a variant none of the ten matches is neither taken nor drawn.
    gm_wrf(player(0) + PL::Shield, 1e6f);
    item_new(K_GENERAL, 100, 110, V_SHIELD);
    items();
    // A float holds whole numbers of this size exactly, so comparing for equality is sound here.
    EXPECT_EQ(gm_rdf(player(0) + PL::Shield), 1e6f + 25);
    trace.clear();
    // 2.5 lies between two variants; were it rounded or truncated, it would act as one of them.
    item_new(K_GENERAL, 100, 110, 2.5f);
    items();
    EXPECT_TRUE(active(0));
    EXPECT_TRUE(trace.empty());
}

TEST_F(ItemsTest, TheWeaponItemRaisesEveryPlayerToThree) {
    gm_wr32(gd::LastPlayerIndex, 1);
    ship_at(1, 600, 600);
    // Player 1 is dead and out of reach, and still gains a level: the pick-up by player 0 raises
    // all players.
    gm_wr32(player(1) + PL::DeathCounter, 5);
    // Each pair is player 0, player 1. In the second, 2 rises to 3 while the 3 stays, so the cap
    // applies to each player separately.
    const int32_t before[][2] = {{0, 1}, {2, 3}, {3, 2}};
    const int32_t after[][2] = {{1, 2}, {3, 3}, {3, 3}};
    for (int k = 0; k < 3; k++) {
        gm_wr32(player(0) + PL::WeaponLevel, (uint32_t)before[k][0]);
        gm_wr32(player(1) + PL::WeaponLevel, (uint32_t)before[k][1]);
        item_new(K_GENERAL, 100, 110, V_WEAPON);
        items();
        EXPECT_EQ(gm_rdi32(player(0) + PL::WeaponLevel), after[k][0]);
        EXPECT_EQ(gm_rdi32(player(1) + PL::WeaponLevel), after[k][1]);
        // The effect loops over the players with this shared counter, which ends one past the last
        // index, 1.
        EXPECT_EQ(gm_rdi32(me + me::LoopJ), 2);
    }
}

TEST_F(ItemsTest, TwoShipsCanTakeOneItemInOneUpdate) {
    gm_wr32(gd::LastPlayerIndex, 1);
    // Both ships stand at 100, 100. Player 0's pass takes the item, and player 1's pass still
    // tests it within the same update, so both get the effect and the award.
    item_new(K_GENERAL, 100, 110, V_SHIELD);
    items();
    // With two players the divisor is 2.75 instead of 1.25: 363.64 is rounded to 364.
    EXPECT_EQ(score(0), 364);  // 1000 / 2.75
    EXPECT_EQ(score(1), 364);
    EXPECT_EQ(gm_rdf(player(0) + PL::Shield), 25.0f);
    EXPECT_EQ(gm_rdf(player(1) + PL::Shield), 25.0f);
    EXPECT_EQ(gm_rdi32(me + me::PopupHighestUsed), 1);
    EXPECT_EQ(count("sound 31"), 2);
    EXPECT_FALSE(active(0));
    // The player loop's counter is kept in the Static block and also ends one past the last index.
    EXPECT_EQ(gm_rdi32(statics + st::ItemPlayerIndex), 2);

    // Taken only in player 1's pass: player 0's pass has drawn it first.
    ship_at(0, 600, 600);
    trace.clear();
    item_new(K_GENERAL, 100, 110, V_SHIELD);
    items();
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 105 100 110 quad -1",
                                               "sound 31 0 pos type 2 value 0 vol byref SoundVolume missing missing"}));
    // Taken in player 0's pass: player 1's pass still draws it.
    ship_at(0, 100, 100);
    ship_at(1, 600, 600);
    trace.clear();
    item_new(K_GENERAL, 100, 110, V_SHIELD);
    items();
    EXPECT_EQ(trace, (std::vector<std::string>{"sound 31 0 pos type 2 value 0 vol byref SoundVolume missing missing",
                                               "blit 105 100 110 quad -1"}));
    EXPECT_FALSE(active(0));
}

TEST_F(ItemsTest, TheForceItem) {
    // Kind 1 is needed twice: for the one-player filter to let the Force item through, and for its
    // body to accept the ship.
    ship_kind(0, 1);
    ship_at(0, 100, 90);
    item_new(K_FORCE, 100, 100, 3.0f);
    items();
    EXPECT_FALSE(active(0));
    EXPECT_EQ(gm_rdi32(force() + FD::FireCooldown), 1);  // the Force's kind
    EXPECT_EQ(gm_rdi32(force() + FD::WeaponKind), 3);
    EXPECT_EQ(gm_rd16(force() + FD::Active), 0xFFFF);
    // A first Force starts at x -64 whatever the ship's x, and takes the ship's y, 90.
    EXPECT_EQ(gm_rdf(force() + FD::X), -64.0f);
    EXPECT_EQ(gm_rdf(force() + FD::Y), 90.0f);
    EXPECT_EQ(gm_rdi32(force() + FD::State), 5);
    EXPECT_EQ(gm_rdi32(force() + FD::Level), 0);
    // With a Force: the level rises to 2, position and state stay.
    gm_wrf(force() + FD::X, 40.0f);
    gm_wr32(force() + FD::State, 1);
    // The third item finds level 2 and leaves it there. The weapon kind follows the item's variant
    // each time, here from 3 to 1.
    for (int32_t expect : {1, 2, 2}) {
        item_new(K_FORCE, 100, 100, 1.0f);
        items();
        EXPECT_EQ(gm_rdi32(force() + FD::Level), expect);
        EXPECT_EQ(gm_rdi32(force() + FD::WeaponKind), 1);
    }
    EXPECT_EQ(gm_rdf(force() + FD::X), 40.0f);
    EXPECT_EQ(gm_rdi32(force() + FD::State), 1);
    // A Pyrocore ship leaves it in place and drawn: picture (1, Frame x 5 + 2).
    ship_kind(0, 0);
    trace.clear();
    put_item(0, K_FORCE, 100, 100, 2.0f);  // the one-player filter would drop it
    items();
    EXPECT_TRUE(active(0));
    // 200 + 100 x 1 + 0 x 5 + 2 = 302. The ship's box covers the item, so it is the ship's kind
    // that keeps it from being taken.
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 302 100 100 quad -1"}));
    // And a Force ship leaves the particle upgrade: picture (0, Frame x 5 + 2).
    gm_wr16(item(0) + IR::Active, 0);
    ship_kind(0, 1);
    trace.clear();
    put_item(0, K_UPGRADE, 100, 100, 2.0f);
    items();
    EXPECT_TRUE(active(0));
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 202 100 100 quad -1"}));
}

TEST_F(ItemsTest, TheOverlayAndTheEmptyBody) {
    item_new(K_OVERLAY, 10.0f, 20.0f, 30.0f, -15.0f, 40.0f);
    // This item lies within the ship's reach and has a large speed, so a body that moved or tested
    // it would show in X, the score or the trace.
    item_new(K_NONE, 100, 110, V_SHIELD, -100.0f);
    items();
    EXPECT_EQ(trace, (std::vector<std::string>{"colour " + num(fxt::SPR_OVERLAY) + " 1 1 1 alpha 1",
                                               "corners " + num(fxt::SPR_OVERLAY) + " -5 20 25 60",
                                               "draw " + num(fxt::SPR_OVERLAY) + " add 0 lin 0"}));
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), 0xFFFF);
    // Not drawn: the flag is not set (nor cleared).
    gm_wr16(me + me::SceneFlagC, 0);
    gm_wr16(me + me::DrawThisFrame, 0);
    items();
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), 0);
    // The move does not depend on drawing: -5 - 15 = -20, still right of the limit -30.
    EXPECT_EQ(gm_rdf(item(0) + IR::X), -20.0f);
    // Freed once X < -width; the empty body's item never moves nor leaves.
    items();  // -35 < -30
    EXPECT_FALSE(active(0));
    EXPECT_TRUE(active(1));
    EXPECT_EQ(gm_rdf(item(1) + IR::X), 100.0f);
    EXPECT_EQ(score(0), 0);
}

TEST_F(ItemsTest, TheBodiesComeFromTheImageTable) {
    // Kind 0 and 3 swapped: a kind-3 item is the upgrade, a kind-0 item the general body.
    gi_lit_jump(lit::ItemJumpTable, {BODY_GENERAL, BODY_OVERLAY, BODY_NONE, BODY_UPGRADE, BODY_FORCE});
    // Both items share position and variant, out of the ship's reach, so the pictures alone tell
    // which body ran: 202 for the upgrade, 102 for the general one.
    item_new(3, 500, 300, 2.0f);
    item_new(0, 500, 300, 2.0f);
    items();
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 202 500 300 quad -1", "blit 102 500 300 quad -1"}));
    gi_lit_jump(lit::ItemJumpTable, {BODY_UPGRADE, BODY_OVERLAY, BODY_NONE, BODY_GENERAL, BODY_FORCE});
    trace.clear();
    items();
    EXPECT_EQ(trace, (std::vector<std::string>{"blit 102 500 300 quad -1", "blit 202 500 300 quad -1"}));
    // Kinds outside 0 to 4 and a table entry without a body are skipped (the latter logged once).
    gm_wr32(item(0) + IR::Kind, (uint32_t)-1);
    gm_wr32(item(1) + IR::Kind, 5);
    trace.clear();
    items();
    EXPECT_TRUE(trace.empty());
    gi_lit_jump(lit::ItemJumpTable, {0x4D2000u, 0x4D2000u, 0x4D2000u, 0x4D2000u, 0x4D2000u});
    // The kinds go back into range so that the table is read and its entry without a body is
    // reached.
    gm_wr32(item(0) + IR::Kind, 0);
    gm_wr32(item(1) + IR::Kind, 4);
    items();
    items();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdf(item(0) + IR::X), 500.0f);
    // Two items in two updates meet the bad entry four times, yet one line is logged.
    EXPECT_EQ(kit_log_count("g_004D1910 item body"), 1);
}

TEST_F(ItemsTest, AVariantOutsideThePictureTablesDrawsNothing) {
    item_new(K_GENERAL, 500, 300, -1.0f);
    // Six frames of ten variants use entries 0 to 59, so 60 in frame 0 is the first one past them.
    item_new(K_GENERAL, 500, 300, 60.0f);
    // The upgrade pictures go by Frame x 5 + variant; six frames use 0 to 29, and 30 is one past.
    item_new(K_UPGRADE, 500, 300, 30.0f);
    item_new(K_FORCE, 500, 300, -1.0f);
    ship_kind(0, 2);
    items();
    items();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(kit_log_count("g_004D1910 ItemSprites"), 1);
    EXPECT_EQ(kit_log_count("g_004D1910 UpgradeItemSprites"), 1);
    EXPECT_EQ(gm_rdf(item(0) + IR::X), 500.0f);
}

// ---- Pyrocore particles --------------------------------------------------------
const slot_cfg E{0, 0, 0};      // empty
const slot_cfg P{-1, 0, 0};     // plain
// The present flag is always set here, so an absent slot has to be written out as a slot_cfg.
slot_cfg typed(int32_t t, int32_t l) { return slot_cfg{-1, t, l}; }
// Comparing the slots as text lets a failed check print all of them at once; typed(2, 1) reads
// "(-1 2 1)".
std::string show(const std::vector<slot_cfg>& s) {
    std::string o;
    for (auto& c : s) o += "(" + num(c.present) + " " + num(c.type) + " " + num(c.level) + ")";
    return o;
}

// One case of an item acting on the four slots: the state before, the state after, and what became
// of the selection and the item.
struct prow {
    const char* what;
    // Goes to OptionFlagA. For the removal and upgrade items, 0 works on the selected slot and
    // makes no selection step; 1 lets the item choose the slot and then step, provided there is a
    // selection.
    int16_t option;
    // -1 stands for no selection.
    int32_t sel;
    std::vector<slot_cfg> before, after;
    int32_t sel_after;
    int selects;   // calls of the selection step
    bool taken;
};

class ParticleItemTest : public ItemsTest {
public:
    // Puts the slots, selection, score and pool into the row's state, runs one update and
    // compares. Slot fields outside slot_cfg, such as Swing and Angle, carry over from one row to
    // the next, and NewParticle relies on that.
    void run(int32_t kind, float variant, const prow& r) {
        SCOPED_TRACE(r.what);
        put_slots(r.before);
        gm_wr16(me + me::OptionFlagA, (uint16_t)r.option);
        gm_wr32(player(0) + PL::SelectedParticle, (uint32_t)r.sel);
        gm_wr32(player(0) + PL::Score, 0);
        gm_wr16(item(0) + IR::Active, 0);
        gm_wr32(me + me::ItemFirstFree, 0);
        gm_wr32(me + me::ItemHighestUsed, 0xFFFFFFFFu);
        trace.clear();
        // The item is written directly because the creation filter would drop it for a lone ship
        // of kind 1. It lies inside the ship's box, so only the slot rules decide whether it is
        // taken.
        put_item(0, kind, 100, 110, variant);
        items();
        EXPECT_EQ(show(get_slots()), show(r.after));
        EXPECT_EQ(gm_rdi32(player(0) + PL::SelectedParticle), r.sel_after);
        EXPECT_EQ(count("select 0"), r.selects);
        EXPECT_EQ(active(0), !r.taken);
        EXPECT_EQ(score(0), r.taken ? 800 : 0);
        // An item these rows leave untaken is not drawn either.
        EXPECT_EQ(count("blit"), 0);
    }
};

TEST_F(ParticleItemTest, NewParticle) {
    // These values outlast the rows: slot 0's swing is what slot 3 mirrors in the second row, slot
    // 2 is never filled and must keep its 7, and the angle of 99 must be cleared when slot 0 is
    // filled.
    gm_wrf(pslot(0) + PP::Swing, 30.0f);
    gm_wrf(pslot(0) + PP::SwingSpeed, 2.0f);
    gm_wrf(pslot(2) + PP::Swing, 7.0f);
    gm_wr32(pslot(0) + PP::Angle, 99);
    const prow rows[] = {
        {"first slot; no selection: the step selects it", 0, -1, {E, E, E, E}, {P, E, E, E}, 0, 1, true},
        {"fourth slot mirrors the first", 1, 1, {P, typed(2, 1), P, E}, {P, typed(2, 1), P, P}, 1, 0, true},
        {"four present place nothing", 0, 0, {P, P, P, P}, {P, P, P, P}, 0, 0, true},
        {"a gap is filled first", 0, 3, {P, E, P, P}, {P, P, P, P}, 3, 0, true},
    };
    for (auto& r : rows) run(K_GENERAL, V_NEW, r);
    // The last placement (slot 1) and the mirrored slot 3.
    EXPECT_EQ(gm_rdi32(pslot(1) + PP::X), 122);  // 100 + 64 \ 2 - 10
    EXPECT_EQ(gm_rdi32(pslot(1) + PP::Y), 102);  // 100 + 37 \ 2 - 16
    EXPECT_EQ(gm_rdi32(pslot(0) + PP::Angle), 0);
    // The mirrored swing is 100 - 30, and the speed changes its sign, so the two particles swing
    // in opposite directions.
    EXPECT_EQ(gm_rdf(pslot(3) + PP::Swing), 70.0f);
    EXPECT_EQ(gm_rdf(pslot(3) + PP::SwingSpeed), -2.0f);
    EXPECT_EQ(gm_rdf(pslot(2) + PP::Swing), 7.0f);
    // A ship of another kind passes over it: not taken, not drawn.
    ship_kind(0, 1);
    run(K_GENERAL, V_NEW, {"Force ship", 0, -1, {E, E, E, E}, {E, E, E, E}, -1, 0, false});
}

TEST_F(ParticleItemTest, TypeRemoval) {
    const prow rows[] = {
        {"no selection: not taken", 1, -1, {typed(2, 1), P, P, P}, {typed(2, 1), P, P, P}, -1, 0, false},
        {"the selected slot", 0, 2, {P, P, typed(3, 2), P}, {P, P, typed(-1, 0), P}, 2, 0, true},
        {"all plain: slot 3 over slot 2", 1, 0, {P, P, P, P}, {P, P, P, typed(-1, 0)}, 0, 1, true},
        {"all plain but 3 empty: slot 2", 1, 0, {P, P, P, E}, {P, P, typed(-1, 0), E}, 0, 1, true},
        {"the lowest type 0, present or not", 1, 3, {typed(3, 1), P, slot_cfg{0, 0, 0}, typed(4, 1)},
         {typed(3, 1), typed(-1, 0), E, typed(4, 1)}, 3, 1, true},
        {"none of type 0: the selection", 1, 1, {typed(3, 1), typed(4, 2), typed(5, 1), typed(6, 1)},
         {typed(3, 1), typed(-1, 0), typed(5, 1), typed(6, 1)}, 3, 1, true},  // four typed after the step
        {"four typed after the step: the highest positive", 1, 3, {typed(3, 1), typed(4, 1), typed(5, 1), P},
         {typed(3, 1), typed(4, 1), typed(5, 1), typed(-1, 0)}, 2, 1, true},
        {"a selection outside the slots changes nothing", 0, 6, {P, P, P, P}, {P, P, P, P}, 6, 0, true},
    };
    // With the option set, the changed slot becomes the selection and the step moves to the next
    // present slot, wrapping round: slot 2 changed and slot 3 empty gives 0. If all four slots
    // then have a non-zero type, the highest one with a positive type is selected instead: types
    // 3, -1, 5, 6 give 3, where the step alone would give 2.
    for (auto& r : rows) run(K_GENERAL, V_STRIP, r);
}

TEST_F(ParticleItemTest, Upgrade) {
    // Variant 1: type 1 + 1 = 2.
    const prow rows[] = {
        {"plain selected: level 1", 0, 1, {P, P, E, E}, {P, typed(2, 1), E, E}, 1, 0, true},
        {"same type: +1", 0, 1, {P, typed(2, 2), E, E}, {P, typed(2, 3), E, E}, 1, 0, true},
        {"same type at 3 stays", 0, 1, {P, typed(2, 3), E, E}, {P, typed(2, 3), E, E}, 1, 0, true},
        {"other type: level 1", 0, 1, {P, typed(5, 3), E, E}, {P, typed(2, 1), E, E}, 1, 0, true},
        {"no selection: taken, nothing changes", 1, -1, {P, P, P, P}, {P, P, P, P}, -1, 0, true},
        {"all plain: slot 2", 1, 0, {P, P, P, P}, {P, P, typed(2, 1), P}, 3, 1, true},
        {"all plain, 2 empty: plain 3", 1, 0, {P, P, E, P}, {P, P, E, typed(2, 1)}, 0, 1, true},
        {"own type below 3, lowest", 1, 0, {typed(2, 3), typed(2, 1), P, typed(2, 2)},
         {typed(2, 3), typed(2, 2), P, typed(2, 2)}, 2, 1, true},
        {"plain in the order 2, 3, 0, 1", 1, 0, {typed(5, 1), P, typed(5, 1), P},
         {typed(5, 1), P, typed(5, 1), typed(2, 1)}, 0, 1, true},
        {"plain 0 over 1", 1, 3, {P, P, typed(5, 1), typed(5, 1)}, {typed(2, 1), P, typed(5, 1), typed(5, 1)}, 1, 1,
         true},
        {"none: the selection", 1, 1, {typed(5, 1), typed(6, 1), typed(7, 1), typed(2, 3)},
         {typed(5, 1), typed(2, 1), typed(7, 1), typed(2, 3)}, 2, 1, true},
        {"a selection outside the slots", 1, 9, {typed(5, 1), typed(6, 1), typed(7, 1), typed(2, 3)},
         {typed(5, 1), typed(6, 1), typed(7, 1), typed(2, 3)}, 2, 1, true},  // the step moves it on
    };
    // With the option set, the search first wants the item's own type below level 3, then a plain
    // slot, then falls back on the selection. For (2,3), (2,1), plain, (2,2) it passes slot 0 as
    // full and raises slot 1 from 1 to 2, although slot 2 is plain; the selection then steps from
    // 1 to 2.
    for (auto& r : rows) run(K_UPGRADE, 1.0f, r);
    EXPECT_EQ(gm_rdi32(pslot(1) + PP::Angle), 0);
}

}  // namespace
