// The shot update: the simple main-gun bullets of kinds -2 To 1, the loop
// over the pool, kind 2, and the kinds not handled here.
#include <cstring>
#include <cmath>
#include "weapons_kit.h"
#include "game/common/gk.h"

using namespace wpt;

// Drives the shot update through guest memory: a test places records in a pool's slots, runs
// update on that pool, then checks the recorded calls and the memory left behind. The scripted
// inputs (rnd, angle, left_over, found) stand in for the random numbers, the angle, the strength a
// hit leaves and the overlap result, and must be set before update runs. The left_over and found
// queues are consumed in slot order, so the order of the shots decides which shot gets which
// answer. Tests that run several cases call SetUp again before each one, because the trace,
// counters and slots would otherwise carry over.
class UpdateTest : public WeaponsTest {
public:
    // Gives a guest address as signed 32-bit decimal, the form in which the trace shows it;
    // 0x80000000 becomes -2147483648.
    std::string sa(uint32_t a) { return std::to_string((int32_t)a); }
};

namespace {
// Red, green and blue as they appear inside a particle trace line. The index is a value taken from
// a permutation table, not the shot's kind.
const char* const kColour[4] = {"1 0.3 0.3", "0.6 0.8 1", "0.4 1 0.4", "1 1 0"};
}

TEST_F(UpdateTest, SimpleShotsOverTheFourKinds) {
    for (int32_t kind : {-2, -1, 0, 1}) {
        SCOPED_TRACE(kind);
        SetUp();
        // Kinds 0 and 1 keep their number and the negative kinds follow: -1 gives 2 and -2 gives
        // 3.
        const int slot = kind >= 0 ? kind : 1 - kind;
        const int32_t q = SPR_SHOT0 + slot;
        // The floats after the kind are level, strength, x speed, y speed, x and y. Next comes the
        // in-use flag, where -1 means in use and 0 means free.
        put(0, 0, shot{kind, 2.0f, 40.0f, 11.0f, 3.0f, 100.0f, 200.0f, -1, 0, 0, 1});
        // The trail speeds are 2 r - 1, x first: 0.75 gives 0.5 and 0.25 gives -0.5. The second
        // number is drawn because the shot also moves vertically.
        rnd = {0.75f, 0.25f};
        angle = 45.0f;
        ASSERT_EQ(update(0), 0);
        EXPECT_EQ(rnd_draws, 2);
        // The order matters: the trail uses the old position (100, 200), while the hit and overlap
        // use the 16 by 16 box after the move, 111 to 127 and 203 to 219. The angle call receives
        // the negated velocity.
        std::vector<std::string> want = {
            "particle 100 200 0.5 -0.5 0.5 0.2 1 16 0 6 1 0",  // the trail, where the shot was
            "angle -11 -3 0",
        };
        // Kind 1 takes the plain sprite call even though the angle is 45; the other three kinds
        // take the rotated path.
        if (kind == 1) {
            want.push_back("sprite " + std::to_string(q) + " 111 203 -1");
        } else {
            // The rotated call gets two rectangles by address: the sprite's source rectangle and
            // the hit box in the statics, which serves as the destination.
            want.push_back("rotated " + std::to_string(q) + " " + sa(sprite(q) + rec::SpriteDefRecord::SrcRect) + " " + sa(statics + st::ShotHitLeft) +
                           " 1 1 1 1 45");
            want.push_back("draw " + std::to_string(q) + " 0");
        }
        want.push_back("hit 111 203 127 219 40 -1 0 -1 0 0 1 0");
        want.push_back("overlap 111 203 127 219 -1 0");
        EXPECT_EQ(trace(), want);
        shot s = get(0, 0);
        EXPECT_EQ(s.x, 111.0f);
        EXPECT_EQ(s.y, 203.0f);
        // With left_over empty the hit leaves the full strength, so the shot survives and stays in
        // use.
        EXPECT_EQ(s.strength, 40.0f);
        EXPECT_EQ(s.active, -1);
        EXPECT_EQ(gm_rdi32(statics + st::ShotSpriteSlot), slot);
        EXPECT_EQ(gm_rdi32(statics + st::ShotAngle), 45);
        EXPECT_EQ(gm_rdf(statics + st::ShotBoxBottom), 16.0f);
        // The drawing's destination: the box after the move, each edge from its own axis.
        EXPECT_EQ((std::vector<int32_t>{gm_rdi32(statics + st::ShotHitLeft), gm_rdi32(statics + st::ShotHitTop),
                                        gm_rdi32(statics + st::ShotHitRight), gm_rdi32(statics + st::ShotHitBottom)}),
                  (std::vector<int32_t>{111, 203, 127, 219}));
        EXPECT_EQ(highest(0), 0);
    }
}

TEST_F(UpdateTest, UsedUpAndBlockedShotsLeaveTheirKindsParticle) {
    // With the tables permuted the colours follow the image's tables, not the kinds.
    struct tcase { const char* name; int perm_a[4]; int perm_b[4]; };
    const tcase tables_[] = {{"as shipped", {0, 1, 2, 3}, {0, 1, 2, 3}}, {"permuted", {3, 2, 0, 1}, {1, 3, 2, 0}}};
    for (const tcase& t : tables_) {
        for (int32_t kind : {-2, -1, 0, 1}) {
            for (bool blocked : {false, true}) {
                SCOPED_TRACE(std::string(t.name) + " kind " + std::to_string(kind) + (blocked ? " blocked" : " used up"));
                SetUp();
                tables(t.perm_a, t.perm_b);
                put(0, 0, shot{kind, 0.0f, 40.0f, 11.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 0});
                // Blocked means the hit leaves 25 but the overlap then reports -1. Used up means
                // the hit leaves 0, which ends the shot by itself, so found needs no entry.
                if (blocked) {
                    left_over = {25};
                    found = {-1};
                } else {
                    left_over = {0};
                }
                ASSERT_EQ(update(0), 0);
                EXPECT_EQ(rnd_draws, 0) << "no trail at level 0";
                // Kinds -2 to 1 become table entries 0 to 3. In the permuted case kind 0 is entry
                // 2: used up it takes perm_a[2] = 0, colour "1 0.3 0.3", and blocked it takes
                // perm_b[2] = 2, colour "0.4 1 0.4".
                const int entry = kind + 2;
                std::vector<std::string> tail;
                if (blocked) {
                    // The spray box runs from 5 below to 10 above the moved position (111, 200) on
                    // both axes.
                    tail.push_back("spray 1 1 106 195 121 210 -1");
                    tail.push_back("particle 111 200 0 0 " + std::string(kColour[t.perm_b[entry]]) + " 16 0 9 1 0");
                } else {
                    tail.push_back("particle 111 200 0 0 " + std::string(kColour[t.perm_a[entry]]) + " 16 0 9 1 0");
                }
                // Compares just the end of the trace, since the angle, drawing and hit calls come
                // before these lines.
                std::vector<std::string> got(trace().end() - (long)tail.size(), trace().end());
                EXPECT_EQ(got, tail);
                EXPECT_EQ(get(0, 0).active, 0);
                EXPECT_EQ(get(0, 0).strength, blocked ? 25.0f : 0.0f);
                // Releasing the sole shot also restores the pool's counters: no highest slot (-1),
                // and slot 0 is the first free one again.
                EXPECT_EQ(highest(0), -1);
                EXPECT_EQ(first_free(0), 0);
            }
        }
    }
}

TEST_F(UpdateTest, AnUnknownTableEntryIsAJumpThatEndsTheShotsPath) {
    // Kind 0 reads entry 2, so the third target is the one replaced by a foreign address. The
    // left_over of 0 below sends the shot down the used-up path, which reads this table.
    gi_lit_jump(0x4DD0D0, {0x4D3FCAu, 0x4D4083u, 0x00401F00u, 0x4D41F5u});
    gi_proc_double(0x00401F00u, "elsewhere", 0);
    put(0, 0, shot{0, 0.0f, 40.0f, 11.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 0});
    left_over = {0};
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(gi_call_count("elsewhere"), 1);
    EXPECT_TRUE(lines("particle").empty());
    EXPECT_EQ(get(0, 0).active, -1) << "the release after the body is not reached";
}

TEST_F(UpdateTest, FieldBoundsTrailDrawsAndUndrawnFrames) {
    // Equality with the right bound keeps the shot; one step further it goes.
    put(0, 0, shot{0, 2.0f, 40.0f, 10.0f, 0.0f, 790.0f, 300.0f, -1, 0, 0, 0});
    // The first step gives 790 + 10 = 800, which is the bound; the second gives 810. The right
    // side tests the shot's x itself, without its width.
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(rnd_draws, 1) << "a level flight draws one Rnd";
    EXPECT_EQ(lines("particle").at(0), "particle 790 300 -0.375 0 0.5 0.2 1 16 0 6 1 0") << "x speed 2 x 0.3125 - 1";
    EXPECT_EQ(get(0, 0).active, -1);
    EXPECT_EQ(lines("sprite").size(), 1u) << "angle 0 is drawn unrotated";
    trace().clear();
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, 0);
    EXPECT_EQ(get(0, 0).x, 810.0f);
    // A shot that leaves the field is released before the hit test, so it cannot do damage on its
    // way out.
    EXPECT_TRUE(lines("hit").empty());

    // Leaving at the top and left; the second literal set moves the bounds.
    SetUp();
    set_literals(kLitB);
    put(0, 0, shot{0, 0.0f, 40.0f, -4.0f, 0.0f, -13.0f, 300.0f, -1, 0, 0, 0});  // -17 + 16 = -1 = bound: stays
    put(0, 1, shot{0, 0.0f, 40.0f, -5.0f, 0.0f, -13.0f, 300.0f, -1, 0, 0, 0});  // -18 + 16 < -1: goes
    put(0, 2, shot{0, 0.0f, 40.0f, 0.0f, 1.0f, 100.0f, 590.0f, -1, 0, 0, 0});   // 591 > 590: goes
    put(0, 3, shot{0, 2.5f, 40.0f, 0.0f, 1.0f, 100.0f, 100.0f, -1, 0, 0, 0});   // level = 2.5: no trail
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, -1);
    EXPECT_EQ(get(0, 1).active, 0);
    EXPECT_EQ(get(0, 2).active, 0);
    EXPECT_EQ(rnd_draws, 0);
    // Above it: the still VelY is the image's, so -1 draws one number and 0 two.
    put(0, 4, shot{0, 3.0f, 40.0f, 2.0f, -1.0f, 100.0f, 100.0f, -1, 0, 0, 0});
    put(0, 5, shot{0, 3.0f, 40.0f, 2.0f, 0.0f, 100.0f, 100.0f, -1, 0, 0, 0});
    // Frees the first four slots directly, leaving slots 4 and 5 as the shots in play.
    for (int n = 0; n <= 3; n++) put(0, n, shot{0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0});
    trace().clear();
    // Slot 4 draws 0.75, giving 1.5 - 2.5 = -1. Slot 5 draws 0.75 and 0.25, giving -1 and 0.5 -
    // 2.5 = -2.
    rnd = {0.75f, 0.75f, 0.25f};
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(rnd_draws, 3);
    // vx = 2 r - 2.5, red = 3 x 0.125.
    EXPECT_EQ(lines("particle"), (std::vector<std::string>{"particle 100 100 -1 0 0.375 0.2 1 16 0 6 1 0",
                                                           "particle 100 100 -1 -2 0.375 0.2 1 16 0 6 1 0"}));

    // Not drawn: the same memory, no drawing call.
    std::vector<uint8_t> mem[2];
    for (int drawn = 1; drawn >= 0; drawn--) {
        SetUp();
        gm_wr16(me + me::DrawThisFrame, drawn ? 0xFFFF : 0);
        angle = 30.0f;
        for (int n = 0; n < 4; n++) put(1, n, shot{n - 2, 2.0f, 40.0f, 9.0f, 2.0f, 100.0f + n, 200.0f, -1, 0, 0, 0});
        // The four shots take different paths: slot 0 flies on (40 left, overlap 0), slot 1 is
        // used up without consuming a found value, slot 2 is blocked by the -1, and slot 3 flies
        // on with 12 left.
        left_over = {40, 0, 40, 12};
        found = {0, -1};
        ASSERT_EQ(update(1), 0);
        // Room for eight shot records of 52 bytes, then 0x400 bytes of the statics.
        mem[drawn].resize(52 * 8 + 0x400);
        gmem_read(mem[drawn].data(), shots, 52 * 8, "test");
        gmem_read(mem[drawn].data() + 52 * 8, statics, 0x400, "test");
        if (!drawn) {
            EXPECT_TRUE(lines("sprite").empty());
            EXPECT_TRUE(lines("rotated").empty());
            EXPECT_TRUE(lines("draw").empty());
            EXPECT_EQ(lines("angle").size(), 4u) << "the angle is computed in every frame";
        }
    }
    // Skipping the drawing must not change the game state, otherwise shots would behave
    // differently depending on which frames are shown.
    EXPECT_EQ(mem[0], mem[1]);
}

// A NaN position (a damaged restart save) compares below the field's left
// and top bound, as the game's unordered comparison counts: the shot leaves.
TEST_F(UpdateTest, ANaNPositionLeavesTheField) {
    const float nan = std::nanf("");
    put(0, 0, shot{0, 0.0f, 40.0f, 0.0f, 0.0f, nan, 300.0f, -1, 0, 0, 0});
    put(0, 1, shot{0, 0.0f, 40.0f, 0.0f, 0.0f, 100.0f, nan, -1, 0, 0, 0});
    // The control: a finite position inside the field with no speed stays in use.
    put(0, 2, shot{0, 0.0f, 40.0f, 0.0f, 0.0f, 100.0f, 300.0f, -1, 0, 0, 0});
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, 0);
    EXPECT_EQ(get(0, 1).active, 0);
    EXPECT_EQ(get(0, 2).active, -1);
}

TEST_F(UpdateTest, TheLoopVisitsUpToTheBoundReadOnce) {
    // Empty pool: nothing at all.
    ASSERT_EQ(update(0), 0);
    EXPECT_TRUE(trace().empty());

    // Slots 0 and 2 in use; while slot 0 is hit, two shots are made: slot 1
    // (between the index and the bound) is visited, slot 3 (above it) waits.
    put(0, 0, shot{0, 0.0f, 40.0f, 1.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 0});
    put(0, 2, shot{0, 0.0f, 40.0f, 1.0f, 0.0f, 300.0f, 200.0f, -1, 0, 0, 0});
    // First free slot 1 and highest slot 2, so the two shots made during the loop land in slots 1
    // and 3.
    set_counters(0, 1, 2);
    int hits = 0;
    const uint32_t args = kit_alloc(40);
    // Replaces the kit's hit double. It writes the incoming strength back as what is left, so the
    // shots survive, and makes new shots on the first call alone; otherwise every further hit
    // would add two more.
    gi_trace_form1(f1::g_004C3E10, "hit", "vvvvvIILLILL", [&](guest_cpu* cpu, const std::vector<uint32_t>& a) {
        gm_wr32(a[12], a[5]);
        if (hits++ == 0) {
            gm_wr32(args, 0);
            gm_wrf(args + 8, 500.0f);
            gm_wrf(args + 12, 100.0f);
            gm_wrf(args + 24, 40.0f);
            for (int k = 0; k < 2; k++)
                gk_form1(cpu, me, f1::g_004DD0F0, {args, args + 4, args + 8, args + 12, args + 16, args + 20, 0,
                                                   args + 24, args + 28});
        }
        return 0u;
    });
    ASSERT_EQ(update(0), 0);
    // Slots 0, 1 and 2. A bound read again on every pass would also reach slot 3 and give a fourth
    // hit.
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(get(0, 1).x, 500.0f) << "visited: not moved, its velocity is 0, but hit";
    EXPECT_EQ(get(0, 3).x, 500.0f);
    EXPECT_EQ(highest(0), 3);
    EXPECT_EQ(gm_rdi32(statics + st::ShotLoopIndex), 3) << "the loop index in guest memory ends past the bound";

    // Kinds outside -2 To 14 are left alone.
    SetUp();
    put(0, 0, shot{15, 2.0f, 40.0f, 1.0f, 1.0f, 100.0f, 200.0f, -1, 0, 0, 0});
    put(0, 1, shot{-3, 2.0f, 40.0f, 1.0f, 1.0f, 100.0f, 200.0f, -1, 0, 0, 0});
    // Two records of 52 bytes, covering both shots whole.
    std::vector<uint8_t> before(104), after(104);
    gmem_read(before.data(), shots, 104, "test");
    ASSERT_EQ(update(0), 0);
    gmem_read(after.data(), shots, 104, "test");
    EXPECT_EQ(before, after);
    EXPECT_TRUE(trace().empty());
}

TEST_F(UpdateTest, KindTwoHitsAlongItsStepBeforeItMoves) {
    // The defaulted members at the end let a row name just what differs from y 200, strength 60
    // and a drawn frame.
    struct kcase { const char* name; float x; std::deque<int32_t> left; std::deque<int16_t> found; bool stays;
                   const char* spray; int32_t y = 200; int32_t strength = 60; bool drawn = true; };
    const kcase cases[] = {
        {"clear", 100, {}, {}, true, nullptr},
        {"used up", 100, {0}, {}, false, "spray 1 1 100 195 130 205 0"},
        {"blocked", 100, {30}, {-1}, false, "spray 1 1 100 195 130 205 -1"},
        {"left of the field", -1, {}, {}, false, nullptr},
        {"box past the right bound", 777, {}, {}, false, nullptr},
        {"box exactly on the right bound", 776, {}, {}, true, nullptr},
        {"box past the bottom bound", 100, {}, {}, false, nullptr, 577},
        {"box exactly on the bottom bound", 100, {}, {}, true, nullptr, 576},
        {"not drawn", 100, {}, {}, true, nullptr, 200, 60, false},
        {"exactly on the left bound", 0, {}, {}, true, nullptr},
        {"exactly on the top bound", 100, {}, {}, true, nullptr, 0},
        {"above it", 100, {}, {}, false, nullptr, -1},
        {"a negative strength only probes: nothing hit, it flies on", 100, {}, {}, true, nullptr, 200, -5},
    };
    for (const kcase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        put(0, 0, shot{2, 0.0f, (float)c.strength, 12.0f, -2.0f, c.x, (float)c.y, -1, 0, 0, 1});
        gm_wr16(me + me::DrawThisFrame, c.drawn ? 0xFFFF : 0);
        left_over = c.left;
        found = c.found;
        ASSERT_EQ(update(0), 0);
        // The 24 by 24 box is written even for a shot that then leaves the field, so these checks
        // come before the split on inside.
        EXPECT_EQ(gm_rdi32(statics + st::ShotHitLeft), (int32_t)c.x);
        EXPECT_EQ(gm_rdi32(statics + st::ShotHitTop), c.y);
        EXPECT_EQ(gm_rdi32(statics + st::ShotHitRight), (int32_t)c.x + 24);
        EXPECT_EQ(gm_rdi32(statics + st::ShotHitBottom), c.y + 24);
        // Kind 2 needs its whole box inside 800 by 600, with equality allowed: 776 + 24 = 800
        // stays, 777 + 24 = 801 goes.
        const bool inside = c.x >= 0 && c.x + 24 <= 800 && c.y >= 0 && c.y + 24 <= 600;
        if (!inside) {
            EXPECT_TRUE(trace().empty());
            EXPECT_EQ(get(0, 0).active, 0);
            // A shot outside is released where it stands, without taking its step.
            EXPECT_EQ(get(0, 0).x, c.x);
            continue;
        }
        const std::string y = std::to_string(c.y), y2 = std::to_string(c.y - 2);
        const std::string x = std::to_string((int32_t)c.x), x12 = std::to_string((int32_t)c.x + 12);
        std::vector<std::string> want;
        if (c.drawn)
            want = {"colour 8 1 1 0 1",
                    "corners 8 " + x + " " + y + " " + std::to_string((int32_t)c.x + 24) + " " + std::to_string(c.y + 24),
                    "draw 8 0"};
        // The hit covers the step itself, from the position to the position plus the velocity (12,
        // -2), so from (100, 200) to (112, 198). The drawing above uses the full box instead.
        want.push_back("hit " + x + " " + y + " " + x12 + " " + y2 + " " + std::to_string(c.strength) + " 0 0 -1 0 0 1 0");
        // The overlap is asked for unless the hit left 0; an empty queue counts as strength left.
        if (c.left.empty() || c.left.front() != 0) want.push_back("overlap " + x + " " + y + " " + x12 + " " + y2 + " -1 0");
        if (c.spray) want.push_back(c.spray);
        EXPECT_EQ(trace(), want);
        EXPECT_EQ(get(0, 0).active, c.stays ? -1 : 0);
        // The move comes last and is for survivors: a clear shot goes from 100 to 112, while a
        // used-up or blocked one keeps x = 100.
        EXPECT_EQ(get(0, 0).x, c.stays ? c.x + 12.0f : c.x);
        EXPECT_EQ(get(0, 0).y, c.stays ? c.y - 2.0f : (float)c.y);
    }
}

TEST_F(UpdateTest, ADamagedBoundIsLoggedOnceAndNothingIsWrittenOutside) {
    // Kind 2 at x = -5 is outside the field, so its release proves that the loop reached this
    // slot.
    put(0, 1000, shot{2, 0.0f, 60.0f, 0.0f, 0.0f, -5.0f, 200.0f, -1, 0, 0, 0});
    set_counters(0, 0, 4000);
    // The watched 4096 bytes start right after record 2001. Visiting slots up to the bound of 4000
    // unchecked would run through them.
    const uint32_t end = shots + 52 * 2002;
    std::vector<uint8_t> before(4096), after(4096);
    gmem_read(before.data(), end, before.size(), "test");
    ASSERT_EQ(update(0), 0);
    gmem_read(after.data(), end, after.size(), "test");
    EXPECT_EQ(before, after);
    EXPECT_EQ(get(0, 1000).active, 0) << "slot 1000 is still visited";
    // One message for the whole update, not one for each slot beyond the pool.
    EXPECT_EQ(kit_log_count("g_004D37C0 PlayerShots"), 1);
}
