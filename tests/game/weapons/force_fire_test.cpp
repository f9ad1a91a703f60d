// The Force's fire in the weapon fire of a kind-1 ship: the countdown, the
// attached bodies through the image's table, the free spread by level, the
// sounds; shots are counted in the real pool (their kinds run elsewhere).
#include <sstream>
#include "force_kit.h"

using namespace wpt;

namespace {
// One expected shot. The values are compared with exact equality, so a row must give the very
// float the code yields. The owner isn't part of it, because expect_shots takes player 0 for each
// shot.
struct want { float vx, vy, level, strength, x, y; };

// A case runs in a fixed order: SetUp for a clean state, setup for the scene, gun() for one pass,
// then made() and played() to read the result. Tests with several cases call SetUp again
// themselves, so shots and sounds of one case don't count in the next.
class ForceFireTest : public ForceTest {
public:
    // A kind-1 ship at weapon level L holding SHOOT whose main gun is reloading,
    // and the Force in `state` with level FL and weapon kind `wk`.
    void setup(int32_t L, int32_t m, int32_t state, int32_t FL, int32_t wk) {
        owner(100, 200, L);
        // The main gun's reload is kept above zero, so the shots found in the pools are the
        // Force's own.
        gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 50);
        // m stands for the beam throughout: 2 writes the 16-bit True (0xFFFF), 1 writes False.
        gm_wr16(beams + rec::BeamStateRecord::BeamFiring, m == 2 ? 0xFFFF : 0);
        shoot[0] = true;
        force(state, 140, 200, 0, 0, FL);
        // With the countdown at 0 the Force may fire in the very next pass. CountdownAndGates
        // overwrites this after calling setup.
        gm_wr32(f + 0x00, 0);
        // The weapon kind is a zero-based index into the table set by fire_table, not the kind of
        // the shot: 0 gives shots of kind 7, 3 gives kind 10.
        gm_wr32(f + 0x14, (uint32_t)wk);
    }
    // Copies the slots of pool p from 0 up to the highest used one. An unused pool reports -1, so
    // the loop doesn't run and the result is empty.
    std::vector<shot> made(int p) const {
        std::vector<shot> v;
        for (int n = 0; n <= highest(p); n++) v.push_back(get(p, n));
        return v;
    }
    std::vector<int> played() const {
        std::vector<int> out;
        for (const std::string& l : lines("play")) {
            std::istringstream in(l);
            std::string w;
            int slot = 0, flags = -1;
            in >> w >> slot >> flags;
            // The beam's loop (kept going by the main gun) loops; every shot's sound plays once.
            EXPECT_EQ(flags, slot == SND_FIRE_C ? 1 : 0) << slot;
            out.push_back(slot);
        }
        return out;
    }
    // Shots are matched by slot, so the order of the rows matters. A wrong count returns from this
    // helper before s[k] could run past the end, but the calling test goes on.
    void expect_shots(int p, int32_t kind, const std::vector<want>& w) const {
        const std::vector<shot> s = made(p);
        ASSERT_EQ(s.size(), w.size());
        for (size_t k = 0; k < w.size(); k++) {
            SCOPED_TRACE("shot " + std::to_string(k));
            EXPECT_EQ(s[k].kind, kind);
            EXPECT_EQ(s[k].vx, w[k].vx);
            EXPECT_EQ(s[k].vy, w[k].vy);
            EXPECT_EQ(s[k].level, w[k].level);
            EXPECT_EQ(s[k].strength, w[k].strength);
            EXPECT_EQ(s[k].x, w[k].x);
            EXPECT_EQ(s[k].y, w[k].y);
            EXPECT_EQ(s[k].owner, 0);
        }
    }
};
}  // namespace

TEST_F(ForceFireTest, AttachedBodiesByBeamAndLevel) {
    // Per body: shots, reload and whether its sound plays, for (m, FL) = (1, 0), (1, 1), (1, 2), (2, 0), (2, 1), (2, 2).
    struct body { int32_t kind, pool, sound; int counts[6], reloads[6]; bool sounds[6]; };
    // The row number is passed on as the weapon kind, so the rows must keep the order of the
    // default table: 7, 6, 8, 10, 9. At (1, 0) nothing fires, yet kind 7 still reloads to 70 while
    // the others stay at 0. Kind 8 at (2, 0) fires and sounds but leaves the countdown at 0.
    const body bodies[5] = {
        {7, 1, SND_K7, {0, 3, 3, 2, 5, 5}, {70, 70, 70, 70, 70, 70}, {false, true, true, true, true, true}},
        {6, 1, SND_K6, {0, 1, 2, 1, 2, 3}, {0, 60, 60, 60, 60, 60}, {false, true, true, true, true, true}},
        {8, 0, SND_FIRE_C, {0, 1, 1, 1, 1, 1}, {0, 1, 1, 0, 1, 1}, {false, true, true, true, true, true}},
        {10, 1, SND_K10, {0, 1, 1, 1, 1, 1}, {0, 20, 20, 20, 20, 20}, {false, true, true, true, true, true}},
        {9, 1, SND_K9, {0, 2, 4, 2, 4, 6}, {0, 50, 50, 50, 50, 50}, {false, true, true, true, true, true}},
    };
    for (int wk = 0; wk < 5; wk++) {
        const body& b = bodies[wk];
        for (int32_t state : {1, 2}) {
            for (int c = 0; c < 6; c++) {
                // Unfolds the column: c = 4 gives m = 2 and FL = 1, the fifth entry of each array.
                const int32_t m = c < 3 ? 1 : 2, FL = c % 3;
                SCOPED_TRACE("kind " + std::to_string(b.kind) + " state " + std::to_string(state) + " m " +
                             std::to_string(m) + " FL " + std::to_string(FL));
                SetUp();
                setup(2, m, state, FL, wk);
                ASSERT_EQ(gun(), 0);
                const std::vector<shot> s = made(b.pool);
                EXPECT_EQ(s.size(), (size_t)b.counts[c]);
                // 1 - pool is the other pool, which must stay untouched.
                EXPECT_EQ(highest(1 - b.pool), -1);
                EXPECT_EQ(cooldown(), b.reloads[c]);
                EXPECT_EQ(gm_rdi32(statics + st::FireDirection), state == 1 ? 1 : -1);
                for (const shot& r : s) {
                    EXPECT_EQ(r.kind, b.kind);
                    EXPECT_EQ(r.vx > 0, state == 1) << "toward the side it is held on";
                }
                // One sound per volley, however many shots it has: the six shots of kind 9 at (2,
                // 2) play SND_K9 once.
                EXPECT_EQ(played(), b.sounds[c] ? std::vector<int>{b.sound} : std::vector<int>{});
            }
        }
    }
}

TEST_F(ForceFireTest, AttachedShotsInDetail) {
    setup(2, 2, 2, 1, 0);
    ASSERT_EQ(gun(), 0);
    // Shots start 32 right of and 32 below the Force: 140 + 32 = 172 and 200 + 32 = 232. That
    // offset is the same when it is held in state 2; just the sign of vx turns.
    expect_shots(1, 7, {{-11, 5, 10, 500, 172, 232}, {-11, -5, 10, 500, 172, 232}, {-16, 0, 5, 1400, 172, 232},
                        {-8, 8, 10, 650, 172, 232}, {-8, -8, 10, 650, 172, 232}});

    SetUp();
    setup(1, 2, 1, 2, 1);
    ASSERT_EQ(gun(), 0);
    // The first two shots lie 24 above and below the middle one: 232 - 24 = 208 and 232 + 24 =
    // 256.
    expect_shots(1, 6, {{10, 0, 1, 400, 172, 208}, {10, 0, 1, 400, 172, 256}, {10, 0, 1, 700, 172, 232}});

    struct k8 { int32_t m, FL; float level, strength; };
    // For kind 8 beam and Force level can't be swapped, though both pairs add up to 3: (2, 1)
    // gives level 0 and strength 15, (1, 2) gives level 20 and strength 6.
    for (const k8& c : {k8{2, 1, 0, 15}, k8{1, 2, 20, 6}, k8{2, 2, 40, 3}, k8{2, 0, 0, 6}}) {
        SCOPED_TRACE("kind 8 m " + std::to_string(c.m) + " FL " + std::to_string(c.FL));
        SetUp();
        setup(3, c.m, 1, c.FL, 2);
        ASSERT_EQ(gun(), 0);
        expect_shots(0, 8, {{1, 0, c.level, c.strength, 172, 232}});
        EXPECT_EQ(gm_rdi16(statics + st::LoopSoundForceKind8), -1);
    }

    SetUp();
    setup(2, 1, 2, 2, 3);
    ASSERT_EQ(gun(), 0);
    expect_shots(1, 10, {{-10, 0, 2, 380, 172, 232}});

    SetUp();
    setup(1, 2, 1, 2, 4);
    ASSERT_EQ(gun(), 0);
    expect_shots(1, 9, {{8, 5, 10, 290, 172, 232}, {8, -5, 10, 290, 172, 232}, {9, 5, 7, 550, 172, 232},
                        {9, -5, 7, 550, 172, 232}, {7, 5, 5, 290, 172, 232}, {7, -5, 5, 290, 172, 232}});

    // The smaller patterns of kinds 6, 9 and 10 at weapon level 2, beam and Force level adding up to 2 and 3.
    struct small { int32_t wk, kind, m, FL; std::vector<want> shots; };
    // Kind 9 grows by pairs with the sum: speed 7 alone at 2, speed 8 added at 3, and speed 9
    // added at 4, as in the six-shot case above.
    const small smalls[] = {
        {1, 6, 1, 1, {{10, 0, 0, 750, 172, 232}}},
        {1, 6, 2, 1, {{10, 0, 1, 750, 172, 208}, {10, 0, 1, 750, 172, 256}}},
        {4, 9, 1, 1, {{7, 5, 5, 580, 172, 232}, {7, -5, 5, 580, 172, 232}}},
        {4, 9, 2, 1, {{8, 5, 10, 580, 172, 232}, {8, -5, 10, 580, 172, 232}, {7, 5, 5, 580, 172, 232},
                      {7, -5, 5, 580, 172, 232}}},
        {3, 10, 1, 1, {{10, 0, 1, 380, 172, 232}}},
    };
    for (const small& c : smalls) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " m " + std::to_string(c.m) + " FL " + std::to_string(c.FL));
        SetUp();
        setup(2, c.m, 1, c.FL, c.wk);
        ASSERT_EQ(gun(), 0);
        expect_shots(1, c.kind, c.shots);
    }
}

TEST_F(ForceFireTest, FreePatternsByLevel) {
    struct fcase { int32_t FL, m; std::vector<want> shots; };
    // Free shots start at another height than attached ones: 200 + 26 = 226, while x is again 140
    // + 32.
    const float x = 172, y = 226;
    // With the beam on, level 2 doubles just the straight shot to 160 and adds four more at 80.
    // Level 3 has no pattern, but the reload of 12 and the sound still come.
    const fcase cases[] = {
        {0, 1, {{11, 0, 1, 80, x, y}}},
        {0, 2, {{11, 0, 1, 160, x, y}}},
        {1, 1, {{9, -4, 1, 80, x, y}, {9, 4, 1, 80, x, y}}},
        {1, 2, {{9, -4, 1, 160, x, y}, {9, 4, 1, 160, x, y}, {11, 0, 1, 160, x, y}}},
        {2, 1, {{11, 0, 1, 80, x, y}, {6, -6, 1, 80, x, y}, {6, 6, 1, 80, x, y}, {0, -11, 1, 80, x, y},
                {0, 11, 1, 80, x, y}}},
        {2, 2, {{11, 0, 1, 160, x, y}, {6, -6, 1, 80, x, y}, {6, 6, 1, 80, x, y}, {0, -11, 1, 80, x, y},
                {0, 11, 1, 80, x, y}, {9, -4, 1, 80, x, y}, {9, 4, 1, 80, x, y}, {4, -9, 1, 80, x, y},
                {4, 9, 1, 80, x, y}}},
        {3, 2, {}},
    };
    for (const fcase& c : cases) {
        for (int32_t state : {3, 4, 5}) {
            SCOPED_TRACE("FL " + std::to_string(c.FL) + " m " + std::to_string(c.m) + " state " + std::to_string(state));
            SetUp();
            setup(1, c.m, state, c.FL, 0);
            // The direction is left pointing backward, as after state 2, yet the expected speeds
            // stay forward: a free Force doesn't take over the side it was last held on.
            gm_wr32(statics + st::FireDirection, (uint32_t)-1);
            ASSERT_EQ(gun(), 0);
            expect_shots(1, 0, c.shots);
            EXPECT_EQ(highest(0), -1);
            EXPECT_EQ(cooldown(), 12);
            EXPECT_EQ(played(), std::vector<int>{SND_FIRE0});
        }
    }
}

TEST_F(ForceFireTest, CountdownAndGates) {
    struct gcase { int16_t active; int32_t state, wk, cooldown, after, shots; };
    // The countdown drops first and is tested afterwards, so 1 becomes 0, fires and reloads to 70
    // attached or 12 free. A countdown already at 0 stays there and doesn't go negative.
    const gcase cases[] = {
        {0, 1, 0, 5, 4, 0},    // inactive: the countdown still runs
        {0, 3, 0, 0, 0, 0},
        {-1, 1, 0, 3, 2, 0},   // attached, still counting
        {-1, 1, 0, 2, 1, 0},   // attached, one frame short of firing
        {-1, 1, 0, 1, 70, 3},  // reaches 0 and fires in the same frame
        {-1, 3, 0, 2, 1, 0},   // free, still counting
        {-1, 3, 0, 1, 12, 5},
        {-1, 1, 7, 0, 0, 0},   // a weapon kind outside the table fires nothing
        {-1, 1, -1, 0, 0, 0},
    };
    for (const gcase& c : cases) {
        SCOPED_TRACE("active " + std::to_string(c.active) + " state " + std::to_string(c.state) + " kind " +
                     std::to_string(c.wk) + " cooldown " + std::to_string(c.cooldown));
        SetUp();
        setup(1, 1, c.state, 2, c.wk);
        // This has to follow setup, which switches the Force on and clears its countdown.
        gm_wr16(f + 0x10, (uint16_t)c.active);
        gm_wr32(f + 0x00, (uint32_t)c.cooldown);
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(cooldown(), c.after);
        EXPECT_EQ((int)made(1).size(), c.shots);
    }

    // Two kind-1 ships share the one Force and its countdown.
    SetUp();
    setup(1, 1, 3, 0, 0);
    ship(1, 1, 1, 100, 300, 10, 10);
    gm_wr32(player(1) + rec::PlayerRecord::GunCooldown, 50);
    shoot[2] = true;
    shoot[1] = true;
    ASSERT_EQ(gun(), 0);
    ASSERT_EQ(made(1).size(), 1u);
    EXPECT_EQ(made(1)[0].owner, 0);
    // Player 0's shot reloads to 12, then the second ship's turn in the same pass takes it to 11,
    // so no second shot is fired.
    EXPECT_EQ(cooldown(), 11) << "player 1's turn counts it down";
}

TEST_F(ForceFireTest, ThePermutedTableChangesThePattern) {
    // Must follow SetUp, which puts the default table back. Index 0 now leads to kind 9. Kind 7
    // would also fire two shots here, so the kind and the reload of 50 instead of 70 tell them
    // apart.
    fire_table({F9, F7, F6, F8, F10});
    setup(1, 2, 1, 0, 0);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(made(1).size(), 2u);
    EXPECT_EQ(made(1)[0].kind, 9);
    EXPECT_EQ(cooldown(), 50);

    SetUp();
    fire_table({F9, F7, F6, F8, F10});
    // Index 3 now leads to kind 8 instead of 10, so the shot lands in pool 0 instead of pool 1.
    setup(1, 2, 1, 0, 3);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(made(0).size(), 1u);
    EXPECT_EQ(made(0)[0].kind, 8);
}
