// New game, start positions and respawn of the ships.
#include "cycle_kit.h"
#include "game/mainloop/mainloop_internal.h"

namespace cyct {
namespace {

// Drives the routines that begin a new game, place the ships for a stage and respawn one ship,
// then reads the guest memory they leave behind. Several tests first seed cells with values the
// routine should not leave, so a pass shows that it wrote them, or that it kept what it must keep.
// A new game comes before placement where trail points matter, because it creates their array, and
// before the respawn that refills the shield from the new maximum. The two helpers return the
// address of an array element inside the game object, and the tests add field offsets to it.
class NewGame : public CycleTest {
protected:
    uint32_t particle(int i) const { return gk_fixed_elem(me + me::PyrocoreParticles, i); }
    uint32_t weapon(int i) const { return gk_fixed_elem(me + me::PlayerWeapons, i); }
};

TEST_F(NewGame, OneAndTwoPlayers) {
    // One player gets 3 lives and two players get 6. The count goes into both records, so player 1
    // is reset even when the last index is 0.
    struct { int32_t last; uint32_t lives; } rows[] = {{0, 3}, {1, 6}};
    for (auto& r : rows) {
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.last);
        gm_wr32(gd::HighestStageReached, 4);
        for (int p = 0; p < 2; p++) {
            gm_wr32(player(p) + rec::PlayerRecord::Score, 12345);    // score
            gm_wr32(player(p) + rec::PlayerRecord::WeaponLevel, 3);        // weapon level
            gm_wrf(player(p) + rec::PlayerRecord::ShipSpeed, 9.0f);      // speed
            gm_wrf(player(p) + rec::PlayerRecord::Shield, 1.0f);      // shield: left to the respawn
        }
        int removed = -1;
        kit_call(0x4A6D50u, {me}, &removed);
        // The routine removes its own arguments from the stack: one address makes 4 bytes, against
        // 8 for the respawn, which also takes a player index.
        EXPECT_EQ(removed, 4);
        for (int p = 0; p < 2; p++) {
            uint32_t a = player(p);
            EXPECT_EQ(gm_rd32(a + 0x44), r.lives) << r.last;
            EXPECT_EQ(gm_rdf(a + 0x4C), 100.0f);
            EXPECT_EQ(gm_rdf(a + 0x34), 6.0f);
            EXPECT_EQ(gm_rd32(a + 0x28), 1u);
            EXPECT_EQ(gm_rd32(a + 0x3C), 0u);
            // The seeded 1.0 must survive although the maximum at +0x4C is already 100. A refill
            // here would hide a respawn that does not do its part.
            EXPECT_EQ(gm_rdf(a + 0x40), 1.0f);
        }
        // The stage follows the highest one reached: 4 gives 5.
        EXPECT_EQ(gm_rd32(me + me::CurrentStage), 5u);
        // A loop over 0 To 1 leaves its counter one past the end. The counter is a field of the
        // game object, so its last value belongs to the checked state.
        EXPECT_EQ(gm_rd32(me + me::LoopI), 2u);
    }
    // The respawn after it fills the shield from the new maximum.
    uint32_t p1 = kit_var(1);
    // The index is passed by address, hence the variable. Player 1 still has shield 1.0 and
    // maximum 100 from the last pass of the loop above.
    kit_call(0x4A6F10u, {me, p1});
    EXPECT_EQ(gm_rdf(player(1) + rec::PlayerRecord::Shield), 100.0f);
}

TEST_F(NewGame, ParticlesTrailAndSession) {
    kit_call(0x4A6D50u, {me});
    // Elements 0 and 1 have the 16-bit flag set (-1) and type 0; elements 2 and 3 have it clear
    // and type -1.
    struct { int32_t angle; int16_t present; int32_t type; } want[4] = {{180, -1, 0}, {0, -1, 0}, {90, 0, -1}, {270, 0, -1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gm_rdi32(particle(i)), want[i].angle);
        EXPECT_EQ(gm_rdi16(particle(i) + 0x10), want[i].present);
        EXPECT_EQ(gm_rdi32(particle(i) + 0x14), want[i].type);
        EXPECT_EQ(gm_rd32(particle(i) + 0x2C), 11u);
    }
    EXPECT_EQ(gm_rd16(me + me::ForceDevice + rec::ForceDevice::Active), 0u);
    EXPECT_EQ(gm_rd32(me + me::TrailCount), 1u);
    EXPECT_EQ(gm_rd32(me + me::TrailValueA), 30u);
    EXPECT_EQ(gm_rd32(me + me::TrailValueB), 4u);
    EXPECT_EQ(gm_rdi16(me + me::TrailFlagC), -1);
    uint32_t sa = gm_rd32(me + me::TrailPoints);
    ASSERT_NE(sa, 0u);
    EXPECT_EQ(gm_rd32(sa + 16), 2u);     // 0 To 1
    EXPECT_EQ(gm_rd32(sa + 4), 112u);
    EXPECT_EQ(gm_rd16(me + me::SessionVariant), (uint32_t)VT_I2);
    // The value of a VARIANT starts 8 bytes in, behind the type tag and the reserved words.
    EXPECT_EQ(gm_rd16(me + me::SessionVariant + 8), 3u);
}

TEST_F(NewGame, StartPositions) {
    // Ship 1 stands 64 further along y than ship 0 in both modes, and it is placed even in a game
    // for one player.
    struct { int32_t last; float y0, y1; } rows[] = {{0, 260.0f, 324.0f}, {1, 228.0f, 292.0f}};
    for (auto& r : rows) {
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.last);
        // What the last stage left in both ships, each cell its own value.
        typedef rec::PlayerRecord PR;
        const uint32_t cleared[] = {PR::PushX, PR::PushY, PR::VelocityX, PR::VelocityY, PR::GunCooldown,
                                    PR::ExtraWeaponDelay, PR::ControlsLocked, PR::BestChainBonus, PR::BestChain};
        for (int p = 0; p < 2; p++) {
            uint32_t v = 3;
            // Seeds run 3 to 11 for player 0 and 19 to 27 for player 1, none of them zero, so a
            // cell the routine skips fails below. They are written again for the second row
            // because the first placement cleared them.
            for (uint32_t o : cleared) gm_wr32(player(p) + o, v++ + 16u * (uint32_t)p);
            gm_wr32(player(p) + PR::TiltFrame, 4);
            gm_wr32(player(p) + PR::Score, 777);
        }
        gm_wr32(player(0) + rec::PlayerRecord::ControlsLocked, 1);
        gm_wrf(player(1) + rec::PlayerRecord::PushX, 3.0f);
        kit_call(0x4A6A90u, {me});
        for (int p = 0; p < 2; p++) {
            // Comparing raw bits also works for float cells, since 0.0f is stored as zero bits.
            for (uint32_t o : cleared) EXPECT_EQ(gm_rd32(player(p) + o), 0u) << p << " +" << o;
            EXPECT_EQ(gm_rd32(player(p) + PR::TiltFrame), 2u) << p;
            EXPECT_EQ(gm_rd32(player(p) + PR::Score), 777u) << p;  // not part of the placement
            EXPECT_EQ(gm_rdf(player(p) + PR::ShipX), 100.0f) << p;
        }
        EXPECT_EQ(gm_rdf(player(0)), 100.0f);
        EXPECT_EQ(gm_rdf(player(0) + rec::PlayerRecord::ShipY), r.y0);
        EXPECT_EQ(gm_rdf(player(1) + rec::PlayerRecord::ShipY), r.y1);
        EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::TiltFrame), 2u);
        EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::ControlsLocked), 0u);
        EXPECT_EQ(gm_rdf(player(1) + rec::PlayerRecord::PushX), 0.0f);
    }
}

TEST_F(NewGame, ParticlesCentreOnThePyrocoreShip) {
    // Player 0 box 10..30 x 20..60 (half 10, 20), player 1 box 0..9 x 0..5 (half 4, 2).
    gm_wr32(weapon(0) + rec::PlayerWeaponRecord::HitBoxLeft, 10); gm_wr32(weapon(0) + rec::PlayerWeaponRecord::HitBoxRight, 30);
    gm_wr32(weapon(0) + rec::PlayerWeaponRecord::HitBoxTop, 20); gm_wr32(weapon(0) + rec::PlayerWeaponRecord::HitBoxBottom, 60);
    gm_wr32(weapon(1) + rec::PlayerWeaponRecord::HitBoxLeft, 0); gm_wr32(weapon(1) + rec::PlayerWeaponRecord::HitBoxRight, 9);
    gm_wr32(weapon(1) + rec::PlayerWeaponRecord::HitBoxTop, 0); gm_wr32(weapon(1) + rec::PlayerWeaponRecord::HitBoxBottom, 5);
    gm_wr32(gd::LastPlayerIndex, 1);
    // Each point is half the box plus the ship position, less 5 in x and 3 in y. Halves drop the
    // fraction (9 / 2 is 4, 5 / 2 is 2), which gives 105, 245 on player 0 and 99, 291 on player 1.
    struct { uint32_t kind0; int32_t x, y; } rows[] = {
        {0, 10 + 100 - 5, 20 + 228 - 3},   // kind 0 (Pyrocore) on player 0
        {1, 4 + 100 - 5, 2 + 292 - 3},     // otherwise on player 1
    };
    for (auto& r : rows) {
        gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, r.kind0);
        // Player 1 has kind 0 in both rows, so the first row also shows that player 0 wins when
        // both ships match.
        gm_wr32(weapon(1) + rec::PlayerWeaponRecord::ShipKind, 0);
        kit_call(0x4A6A90u, {me});
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(gm_rdi32(particle(i) + 8), r.x) << r.kind0;
            EXPECT_EQ(gm_rdi32(particle(i) + 12), r.y) << r.kind0;
        }
    }
}

TEST_F(NewGame, TrailPointsOnShipZero) {
    kit_call(0x4A6D50u, {me});   // TrailPoints 0 To 1, TrailCount 1
    // With two players ship 0 stands at 100, 228, and the trail lies 10 further on both axes: 110,
    // 238. Point 1 must hold the same numbers, not ones taken from ship 1 at y 292.
    gm_wr32(gd::LastPlayerIndex, 1);
    kit_call(0x4A6A90u, {me});
    uint32_t data = gm_rd32(gm_rd32(me + me::TrailPoints) + 12);
    for (uint32_t i = 0; i < 2; i++) {
        uint32_t t = data + 112 * i;
        EXPECT_EQ(gm_rdf(t), 110.0f);
        EXPECT_EQ(gm_rdf(t + 4), 238.0f);
        // A 112-byte point holds x and y, then 11 x values from +8, 11 y values from +0x34 and one
        // more cell at +0x60.
        for (uint32_t j = 0; j < 11; j++) {
            EXPECT_EQ(gm_rdf(t + 8 + 4 * j), 110.0f);
            EXPECT_EQ(gm_rdf(t + 0x34 + 4 * j), 238.0f);
        }
        EXPECT_EQ(gm_rd32(t + 0x60), 0u);
    }
    EXPECT_EQ(gm_rd32(me + me::LoopI), 2u);
    EXPECT_EQ(gm_rd32(me + me::LoopJ), 11u);
}

// The start positions empty the table of shown messages: play limits do not
// reach into the next stage.
TEST_F(NewGame, StartPositionsEmptyTheMessageHistory) {
    uint32_t sa = gi_declared_dyn("me", me, me::MessageShownTable, 2);
    gm_wr32(kit_sa_data(sa), 2);
    // Index 1 matches the two entries declared above. Table pointer and highest index have to be
    // reset together, or the index would still promise entries that are gone.
    gm_wr32(me + me::MessageShownHighest, 1);
    kit_call(0x4A6A90u, {me});
    EXPECT_EQ(gm_rd32(me + me::MessageShownTable), 0u);
    EXPECT_EQ(gm_rdi32(me + me::MessageShownHighest), -1);
}

// Here +0x4C is the maximum that refills the shield at +0x40, +0x3C is the score and +0x44 the
// lives. A maximum of 50 instead of 100 makes a fixed refill value fail.
TEST_F(NewGame, RespawnKeepsScoreLivesAndPosition) {
    uint32_t a = player(1);
    gm_wrf(a + 0x4C, 50.0f);
    gm_wrf(a + 0x40, 3.0f);
    gm_wr32(a + 0x38, 99);
    gm_wr32(a + 0x3C, 777);
    gm_wr32(a + 0x44, 2);
    gm_wrf(a, 12.5f);
    for (uint32_t o : {0x10u, 0x14u, 0x18u}) gm_wr32(a + o, 5);
    int removed = -1;
    kit_call(0x4A6F10u, {me, kit_var(1)}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rdf(a + 0x40), 50.0f);
    EXPECT_EQ(gm_rd32(a + 0x48), 100u);
    EXPECT_EQ(gm_rd32(a + 0x38), 0u);
    for (uint32_t o : {0x10u, 0x14u, 0x18u}) EXPECT_EQ(gm_rd32(a + o), 0u);
    EXPECT_EQ(gm_rd32(a + 0x3C), 777u);
    EXPECT_EQ(gm_rd32(a + 0x44), 2u);
    EXPECT_EQ(gm_rdf(a), 12.5f);
    // The respawn was asked for player 1, so this cell of player 0 has to stay at zero.
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::InvulnerableFrames), 0u);
}

}  // namespace
}  // namespace cyct
