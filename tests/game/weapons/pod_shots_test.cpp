// The pod shots: the growing blast (kind 3), the fragmenting shot (kind 4)
// and the spinning shot that breaks into three (kind 5), over whole visits of
// the shot update, with the pool's real create and release.
#include <cmath>
#include <sstream>
#include "weapons_kit.h"
#include "game/common/gk.h"

using namespace wpt;

namespace {
// The first `n` words of a trace line.
std::string head(const std::string& line, int n) {
    std::istringstream in(line);
    std::string w, out;
    for (int k = 0; k < n && in >> w; k++) out += (k ? " " : "") + w;
    return out;
}
std::vector<std::string> heads(const std::vector<std::string>& lines, int n) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(head(l, n));
    return out;
}
}  // namespace

class PodShotsTest : public WeaponsTest {
public:
    uint32_t glow = 0, quads_b = 0;
    void SetUp() override {
        WeaponsTest::SetUp();
        glow = gi_declared_array("me", me, me::QuadPuffSprites);
        for (int k = 0; k < 4; k++) gm_wr32(glow + 4u * k, (uint32_t)(21 + k));
        quads_b = gi_declared_array("me", me, me::ShotQuadsB);
        gm_wr32(quads_b, 1);
        gm_wr32(quads_b + 4, 2);
        // The blast's colour: green (9 - |VelY|) / 4 + 0.5, blue (9 - |VelY|) / 8 + 0.25.
        gi_lit_r8(0x401398, 9.0);
        gi_lit_r8(0x401390, 4.0);
        gi_lit_r8(0x402530, 8.0);
        gi_lit_r8(0x401730, 0.25);
        gi_lit_r4(0x401750, 6.0f);   // pieces' speed; spark corner near
        gi_lit_r4(0x401748, 3.0f);   // fragment strength per level
        gi_lit_r4(0x402524, 10.0f);  // shortest life
        gi_lit_r4(0x402528, 20.0f);  // random life
        gi_lit_r4(0x401848, 32.0f);  // kind 5's square
        gi_lit_r8(0x401890, 30.0);   // fade divisor
        gi_lit_r4(0x40171C, 16.0f);  // flash offset
        gi_lit_r4(0x402520, 26.0f);  // spark corner far
        gi_trace_form1(f1::g_004D13C0, "square", "LffffI");
    }
};

// Level 1 over its whole life: the half size grows 5, 5, 6, 6, 7 ..., the hit
// box is the square before the move, 19 hits, and the release on visit 20
// after drawing; one Rnd per drawn visit, the core element it picks.
TEST_F(PodShotsTest, BlastLifeOverTwentyVisits) {
    put(1, 0, {3, 1.0f, 7.0f, 2.0f, -3.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    set_counters(1, 1, 0);
    for (int k = 1; k <= 20; k++) {
        SCOPED_TRACE(k);
        trace().clear();
        rnd = {0.45f};  // Int(4 * 0.45) = 1: the second core image (5 images would give the third)
        ASSERT_EQ(update(1), 0);
        const int h = (k - 1 + 10) / 2;
        const int x = 100 + 2 * (k - 1), y = 200 - 3 * (k - 1);
        const std::string sq = num(x - h) + " " + num(y - h) + " " + num(x + h) + " " + num(y + h);
        EXPECT_EQ(lines("corners"), (std::vector<std::string>{"corners 21 " + sq, "corners 22 " + sq}));
        EXPECT_EQ(lines("colour"), (std::vector<std::string>{"colour 21 1 2 1 0.7", "colour 22 1 0.4 0.3 1"}));
        EXPECT_EQ(lines("draw"), (std::vector<std::string>{"draw 21 0", "draw 22 -1"}));
        EXPECT_EQ(rnd_draws, k);
        if (k < 20) {
            EXPECT_EQ(heads(lines("hit"), 12), std::vector<std::string>{"hit " + sq + " 7 0 0 -1 0 0 1"});
            EXPECT_EQ(get(1, 0).active, -1);
            EXPECT_EQ(get(1, 0).counter, k);
        } else {
            EXPECT_TRUE(lines("hit").empty());
            EXPECT_EQ(get(1, 0).active, 0) << "released on its twentieth visit";
        }
    }
    EXPECT_EQ(get(1, 0).strength, 7.0f) << "never spent";
}

// A frame not drawn draws no Rnd but moves, counts and hits; the sign of VelY
// does not change the colour; a core number beyond the images draws the base
// only; Level 2 steps the half size by one.
TEST_F(PodShotsTest, BlastUndrawnFramesColoursAndMissingCore) {
    put(1, 0, {3, 2.0f, 5.0f, 0.0f, 3.0f, 100.0f, 100.0f, -1, 0, 0, 0});
    gm_wr16(me + me::DrawThisFrame, 0);
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(rnd_draws, 0);
    EXPECT_TRUE(lines("corners").empty());
    EXPECT_EQ(heads(lines("hit"), 6), std::vector<std::string>{"hit 95 95 105 105 5"});
    EXPECT_EQ(get(1, 0).y, 103.0f);
    EXPECT_EQ(get(1, 0).counter, 2);

    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    trace().clear();
    rnd = {0.0f};
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(lines("colour").at(0), "colour 21 1 2 1 0.7") << "|VelY| 3 as with -3";
    EXPECT_EQ(heads(lines("hit"), 6), std::vector<std::string>{"hit 94 97 106 109 5"});

    // Five core images in the image's count, four in the array: Rnd 0.9 picks element 4.
    gi_lit_r4(0x4024B4, 5.0f);
    trace().clear();
    rnd = {0.9f};
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(lines("corners").size(), 1u);
    EXPECT_EQ(lines("draw"), std::vector<std::string>{"draw 21 0"});
    EXPECT_EQ(rnd_draws, 2);
    EXPECT_EQ(lines("hit").size(), 1u);
}

// Saved blasts whose Level rounds to 0, or -1 with the lowest Counter, can't
// count their steps: released without a division, nothing hit.
TEST_F(PodShotsTest, BlastWithUnusableLevelIsReleased) {
    struct row { float level; int32_t counter; } rows[] = {{0.25f, 4}, {-1.0f, INT32_MIN + 1}};
    for (const row& w : rows) {
        SCOPED_TRACE(w.level);
        SetUp();
        put(1, 0, {3, w.level, 5.0f, 0.0f, 0.0f, 100.0f, 100.0f, -1, w.counter, 0, 0});
        ASSERT_EQ(update(1), 0);
        EXPECT_EQ(get(1, 0).active, 0);
        EXPECT_TRUE(lines("hit").empty());
    }
}

// Kind 4: the drawn square grows with the Level, the box does not; a used-up
// hit bursts with a flash and two fragments (a level and a sloped parent),
// made from the position before the move in the parent's pool, before its
// release; a touch with strength left sparks, flashes and bursts; nothing
// touched flies on; a fragment placed above the slot but within the loop
// end moves in the same call.
TEST_F(PodShotsTest, FragmentingShotBursts) {
    struct row { const char* name; float vy; std::deque<int32_t> left; std::deque<int16_t> found; bool bursts;
                 bool spark; };
    const row rows[] = {
        {"used up, level", 0.0f, {0}, {}, true, false},
        {"used up, sloped", 2.0f, {0}, {}, true, false},
        {"touch with strength left", 2.0f, {3}, {-1}, true, true},
        {"nothing touched", 2.0f, {3}, {}, false, false},
    };
    const float kStep = 0.5f;  // the level lost per generation, also taken from the speeds
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        put(0, 5, {4, 2.0f, 6.0f, 4.0f, w.vy, 100.0f, 200.0f, -1, 0, 0, 1});
        set_counters(0, 6, 6);  // the loop end read at the start: 6
        gi_lit_r4(0x4016D0, kStep);
        left_over = w.left;
        found = w.found;
        rnd = {0.5f, 0.25f, 0.75f, 0.25f};  // spread 5: Int 2, 1, 3, 1
        ASSERT_EQ(update(0), 0);
        // Drawn square: Level 2 x 4 on each side of the 16-pixel box at (104, 200 + vy).
        const int y = 200 + (int)w.vy;
        const std::string drawn = "square 4 96 " + num(y - 8) + " 128 " + num(y + 24) + " -1";
        EXPECT_EQ(lines("square").at(0), drawn);
        EXPECT_EQ(heads(lines("hit"), 12)[0], "hit 104 " + num(y) + " 120 " + num(y + 16) + " 6 -1 0 -1 0 0 1");
        // Strength left: the touch test over the same box, each edge from its own axis (a
        // fragment moved in this call makes its own after it).
        if (w.left.front() != 0) {
            EXPECT_EQ(lines("overlap").at(0), "overlap 104 " + num(y) + " 120 " + num(y + 16) + " -1 0");
        }
        if (!w.bursts) {
            EXPECT_EQ(get(0, 5).active, -1);
            EXPECT_EQ(get(0, 5).strength, 3.0f);
            EXPECT_TRUE(lines("particle").empty());
            EXPECT_EQ(rnd_draws, 0);
            continue;
        }
        EXPECT_EQ(get(0, 5).active, 0) << "released";
        EXPECT_EQ(rnd_draws, 4);
        EXPECT_EQ(lines("particle").size(), 1u);
        EXPECT_EQ(lines("particle").at(0), w.spark ? "particle 104 " + num(y) + " 0 0 1 0.3 0.3 16 0 9 1 0"
                                                : "particle 104 " + num(y) + " 0 0 1 0.5 0.5 16 9 9 1 0");
        EXPECT_EQ(lines("spray"), w.spark ? std::vector<std::string>{"spray 1 1 99 " + num(y - 5) + " 114 " +
                                                                     num(y + 10) + " -1"}
                                          : std::vector<std::string>{});
        // A in slot 6 (moved in this call: it is within the loop end), B in slot 7 (above it: not
        // moved), both made before the parent's release (else B would take slot 5).
        shot a = get(0, 6), b = get(0, 7);
        EXPECT_EQ(a.kind, 4);
        EXPECT_EQ(a.level, 2.0f - kStep);
        EXPECT_EQ(a.strength, 6.0f);
        EXPECT_EQ(a.owner, 1);
        EXPECT_EQ(b.x, 100.0f);
        EXPECT_EQ(b.y, 200.0f);
        if (w.vy == 0.0f) {
            EXPECT_EQ(a.vx, 2 - 4 - kStep);
            EXPECT_EQ(a.vy, -1 - 6.0f);
            EXPECT_EQ(b.vx, 3 - 4 - kStep);
            EXPECT_EQ(b.vy, 1 + 6.0f);
        } else {
            EXPECT_EQ(a.vx, 4 + 2 - kStep);
            EXPECT_EQ(a.vy, 1 - 2 - kStep);
            EXPECT_EQ(b.vx, 3 - 4 - kStep);
            EXPECT_EQ(b.vy, 2 + 1 - kStep);
        }
        EXPECT_EQ(a.x, 100.0f + a.vx) << "fragment A moved in the same call";
        EXPECT_EQ(a.y, 200.0f + a.vy);
    }
}

// A shot that leaves the field is released before drawing or hitting; a
// parent at the threshold level bursts without fragments.
TEST_F(PodShotsTest, FragmentingShotLeavesAndLastGeneration) {
    put(0, 0, {4, 2.0f, 6.0f, 4.0f, 0.0f, 798.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, 0);
    EXPECT_TRUE(lines("square").empty());
    EXPECT_TRUE(lines("hit").empty());

    SetUp();
    put(0, 0, {4, 0.0f, 6.0f, 4.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    left_over = {0};
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, 0);
    EXPECT_EQ(lines("particle").size(), 1u);
    EXPECT_EQ(rnd_draws, 0);
    EXPECT_EQ(get(0, 1).active, 0) << "no fragment";

    // The same parent touching with strength left: spark and flash, still no fragment.
    SetUp();
    put(0, 0, {4, 0.0f, 6.0f, 4.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    left_over = {3};
    found = {-1};
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, 0);
    EXPECT_EQ(lines("spray").size(), 1u);
    EXPECT_EQ(lines("particle").size(), 1u);
    EXPECT_EQ(rnd_draws, 0);
    EXPECT_EQ(get(0, 1).active, 0) << "no fragment";

    // Only a left-over of exactly 0 is used up: a negative one (a damaged strength that met
    // nothing) flies on untouched.
    SetUp();
    put(0, 0, {4, 2.0f, -3.0f, 4.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    left_over = {-3};
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).active, -1);
    EXPECT_EQ(get(0, 0).strength, -3.0f);
    EXPECT_TRUE(lines("particle").empty());
    EXPECT_EQ(get(0, 1).active, 0);
}

// Kind 5: the lifetime drawn once on the first frame; the small shot fades,
// the large one turns; hits and touches end it with a flash.
TEST_F(PodShotsTest, SpinningShotFlightAndDrawing) {
    put(1, 0, {5, 0.0f, 6.0f, 1.0f, 2.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    rnd = {0.5f, 0.9f};
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(rnd_draws, 1);
    EXPECT_EQ(get(1, 0).counter, 19);
    EXPECT_EQ(get(1, 0).state, 10);
    const uint32_t dest = statics + st::ShotHitLeft;
    EXPECT_EQ(lines("rotated"), std::vector<std::string>{"rotated 1 " + std::to_string((int32_t)(sprite(1) + rec::SpriteDefRecord::SrcRect)) +
                                                         " " + std::to_string((int32_t)dest) + " 1 1 1 0.5 0"});
    EXPECT_EQ(gm_rdi32(dest), 101);
    EXPECT_EQ(gm_rdi32(dest + 4), 202);
    EXPECT_EQ(gm_rdi32(dest + 8), 133);
    EXPECT_EQ(gm_rdi32(dest + 12), 234);
    EXPECT_EQ(lines("draw"), std::vector<std::string>{"draw 1 0"});
    EXPECT_EQ(heads(lines("hit"), 12), std::vector<std::string>{"hit 110 211 124 225 6 -1 0 -1 0 0 1"});

    // Counter 4 after the step: alpha 4 / 30; no new Rnd.
    gm_wr32(at(1, 0) + rec::ShotRecord::Counter, 5);
    trace().clear();
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(rnd_draws, 1);
    const std::string faded = head(lines("rotated").at(0), 8);
    EXPECT_EQ(faded.substr(head(faded, 4).size(), 7), " 1 1 1 ");
    EXPECT_NEAR(std::stod(faded.substr(faded.rfind(' '))), 4.0 / 30.0, 1e-5);

    // Large: element 1, the angle State, the 7 to 25 box; a used-up hit flashes and releases.
    gm_wrf(at(1, 0) + rec::ShotRecord::Level, 2.0f);
    trace().clear();
    left_over = {0};
    ASSERT_EQ(update(1), 0);
    const std::string rot = lines("rotated").at(0);
    EXPECT_EQ(head(rot, 2), "rotated 2");
    EXPECT_EQ(rot.substr(rot.rfind(' ')), " 30");
    EXPECT_EQ(heads(lines("hit"), 5), std::vector<std::string>{"hit 110 213 128 231"});
    EXPECT_EQ(lines("particle"), std::vector<std::string>{"particle 119 222 0 0 0.8 0.6 1 16 0 9 1 0"});
    EXPECT_EQ(get(1, 0).active, 0);

    // A touch with strength left: released, then spark and flash at its last position.
    SetUp();
    put(1, 0, {5, 0.0f, 6.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, 10, 20, 1});
    left_over = {2};
    found = {-1};
    gm_wr16(me + me::DrawThisFrame, 0);
    ASSERT_EQ(update(1), 0);
    EXPECT_TRUE(lines("rotated").empty());
    EXPECT_EQ(get(1, 0).active, 0);
    EXPECT_EQ(lines("overlap"), std::vector<std::string>{"overlap 109 209 123 223 -1 0"});
    EXPECT_EQ(lines("spray"), std::vector<std::string>{"spray 1 1 106 206 126 226 -1"});
    EXPECT_EQ(lines("particle"), std::vector<std::string>{"particle 116 216 0 0 0.8 0.6 1 16 0 9 1 0"});
}

// Expiry: a lifetime of 1 ends before drawing or hitting; at the threshold
// level it just ends; above it, three pieces in pool 1 at State, +120 and
// +240, the parent released between the second and the third, so the third
// takes the parent's slot when the parent is in pool 1.
TEST_F(PodShotsTest, SpinningShotExpiryAndBreakUp) {
    gi_lit_r4(0x402524, 1.0f);
    gi_lit_r4(0x402528, 0.0f);
    put(1, 0, {5, 0.0f, 6.0f, 1.0f, 0.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(get(1, 0).active, 0);
    EXPECT_TRUE(lines("rotated").empty());
    EXPECT_TRUE(lines("hit").empty());
    EXPECT_TRUE(lines("sin").empty());

    // A NaN level counts as the threshold (the game's unordered comparison
    // is equal): the shot just ends, with no pieces that would break again.
    SetUp();
    put(1, 0, {5, std::nanf(""), 6.0f, 1.0f, 0.0f, 100.0f, 200.0f, -1, 1, 30, 1});
    set_counters(1, 1, 0);
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(get(1, 0).active, 0);
    EXPECT_TRUE(lines("sin").empty());
    for (int n = 1; n < 4; n++) EXPECT_EQ(get(1, n).active, 0) << n;

    // Only a count reaching exactly 0 ends it: one that was already 0 goes below and flies on.
    SetUp();
    put(1, 0, {5, 2.0f, 6.0f, 1.0f, 0.0f, 100.0f, 200.0f, -1, 0, 30, 1});
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(get(1, 0).active, -1);
    EXPECT_EQ(get(1, 0).counter, -1);
    EXPECT_TRUE(lines("sin").empty());
    EXPECT_EQ(lines("hit").size(), 1u);

    for (int pool : {1, 0}) {
        SCOPED_TRACE(pool);
        SetUp();
        put(pool, 0, {5, 2.0f, 6.0f, 1.0f, 0.0f, 100.0f, 200.0f, -1, 1, 30, 1});
        set_counters(pool, 1, 0);
        set_counters(1, pool == 1 ? 1 : 0, 0);
        ASSERT_EQ(update(pool), 0);
        EXPECT_EQ(heads(lines("sin"), 2), (std::vector<std::string>{"sin 40", "sin 160", "sin 280"}));
        EXPECT_EQ(heads(lines("cos"), 2), (std::vector<std::string>{"cos 40", "cos 160", "cos 280"}));
        EXPECT_TRUE(lines("hit").empty());
        const int first = pool == 1 ? 1 : 0;
        const int third = pool == 1 ? 0 : 2;
        for (int n : {first, first + 1, third}) {
            SCOPED_TRACE(n);
            const shot p = get(1, n);
            EXPECT_EQ(p.kind, 5);
            EXPECT_EQ(p.active, -1);
            EXPECT_EQ(p.level, 1.0f);
            EXPECT_EQ(p.x, 101.0f) << "from the parent's moved position";
            EXPECT_EQ(p.vx, -1.5f);
            EXPECT_EQ(p.vy, 3.0f);
            EXPECT_EQ(p.strength, 6.0f);
            EXPECT_EQ(p.state, 0);
        }
        if (pool == 0) {
            EXPECT_EQ(get(0, 0).active, 0);
        }
    }
}
