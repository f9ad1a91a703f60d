// Ship movement: the step and its rounding, the bottom zone, the tilt timer
// with its levelling, and the glide after a release.
#include <set>
#include "ships_kit.h"

namespace shipt {
namespace {

// Runs the movement routine one frame at a time for player p, with the held keys supplied by the
// test. The routine is the real one; the key queries it makes are the doubles set up by ShipsTest,
// so its results can be read back from the player record and the form's statics.
class MoveTest : public ShipsTest {
public:
    std::set<std::string> keys;  // held actions
    int32_t p = 0;
    void SetUp() override {
        ShipsTest::SetUp();
        keys.clear();
        p = 0;
        // The lambda reads keys when a query arrives, so a test can change the set between frames.
        // The row argument is ignored here; rows are checked through the trace instead.
        held = [this](const std::string& a, int32_t) { return keys.count(a) != 0; };
        ship(0, 100.0f, 200.0f);
        ship(1, 300.0f, 200.0f);
    }
    void frame() {
        // The routine takes the player number by reference, so it gets the address of a fresh cell
        // and not the number itself.
        uint32_t cell = kit_var((uint32_t)p);
        gi_run(0x005078D0u, {me, cell});
    }
    uint32_t s() const { return player(p); }
    int32_t tilt() const { return gm_rdi32(s() + PR::TiltFrame); }
    int32_t timer() const { return gm_rdi32(gk_fixed_elem(st + st::TiltTimer, p)); }
    int32_t key_frames() const { return gm_rdi32(gk_fixed_elem(st + st::KeyFrameCount, p)); }
    // Read as a signed 16-bit VB Boolean: True comes back as -1, not 1.
    int16_t gliding() const { return (int16_t)gm_rd16(gk_fixed_elem(st + st::Gliding, p)); }
};

TEST_F(MoveTest, StepByKeysSpeedAndBottomZone) {
    struct row {
        const char* what; int32_t players, p; float speed, y; int32_t field_offset; bool firing;
        std::set<std::string> keys; float dx, dy; int32_t step, keyframes;
    };
    // The full step is ShipSpeed rounded with ties to even, so 3.5 gives 4 and 2.5 gives 2. In the
    // bottom zone 0.75 comes off first: 3.5 - 0.75 = 2.75, which gives 3. With FieldOffsetY 100
    // the zone's line lies at 550 - 100 = 450, and a ShipY of 440 puts the box top, 10 lower,
    // exactly on it.
    const row rows[] = {
        {"speed 2.5 rounds to 2 (ties to even)", 0, 0, 2.5f, 200, 0, false, {"right"}, 2, 0, 2, 1},
        {"speed 1.4 rounds to 1", 0, 0, 1.4f, 200, 0, false, {"left"}, -1, 0, 1, 1},
        {"speed 0.4 still steps one pixel", 0, 0, 0.4f, 200, 0, false, {"down"}, 0, 1, 1, 1},
        {"bottom zone: 3.5 - 0.75 rounds to 3", 0, 0, 3.5f, 500, 100, false, {"right"}, 3, 0, 3, 1},
        {"bottom zone while the beam fires: full step", 0, 0, 3.5f, 500, 100, true, {"right"}, 4, 0, 4, 1},
        {"above the zone: full step", 0, 0, 3.5f, 300, 100, false, {"up"}, 0, -4, 4, 1},
        {"FieldOffsetY 550: the whole field is the zone", 0, 0, 3.5f, 10, 550, false, {"up"}, 0, -3, 3, 1},
        {"zone step at least 1", 0, 0, 1.4f, 500, 100, false, {"right"}, 1, 0, 1, 1},
        {"box top exactly on the zone's line: full step", 0, 0, 3.5f, 440, 100, false, {"right"}, 4, 0, 4, 1},
        {"box top just below the line: zone step", 0, 0, 3.5f, 441, 100, false, {"right"}, 3, 0, 3, 1},
        {"FieldOffsetY 550 with the box top at 0: still the zone", 0, 0, 3.5f, -10, 550, false, {"right"}, 3, 0, 3, 1},
        {"FieldOffsetY 549 with the box top at 0: full step", 0, 0, 3.5f, -10, 549, false, {"right"}, 4, 0, 4, 1},
        {"LEFT + RIGHT: no move, two key-frames", 0, 0, 2.5f, 200, 0, false, {"left", "right"}, 0, 0, 2, 2},
        {"diagonal", 0, 0, 2.5f, 200, 0, false, {"right", "down"}, 2, 2, 2, 2},
        {"two players: player 1 reads row 2", 1, 1, 2.5f, 200, 0, false, {"right"}, 2, 0, 2, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        // Must follow SetUp, which rebuilds the machine. The value is the last index, so 0 means
        // one player and 1 means two.
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.players);
        p = r.p;
        keys = r.keys;
        gm_wrf(s() + PR::ShipSpeed, r.speed);
        gm_wrf(s() + PR::ShipY, r.y);
        gm_wr32(me + me::FieldOffsetY, (uint32_t)r.field_offset);
        gm_wr16(beam(p) + BS::BeamFiring, r.firing ? 0xFFFFu : 0u);
        const float x0 = gm_rdf(s() + PR::ShipX);
        frame();
        EXPECT_EQ(gm_rdf(s() + PR::ShipX), x0 + r.dx);
        EXPECT_EQ(gm_rdf(s() + PR::ShipY), r.y + r.dy);
        // The velocity is the displacement of this frame, not the speed setting; a later glide
        // starts from it.
        EXPECT_EQ(gm_rdf(s() + PR::VelocityX), r.dx);
        EXPECT_EQ(gm_rdf(s() + PR::VelocityY), r.dy);
        EXPECT_EQ(gm_rdi32(st + st::MoveStep), r.step);
        // The counter goes up once per held direction, not once per frame, so a diagonal or an
        // opposed pair adds 2.
        EXPECT_EQ(key_frames(), r.keyframes);
        // Set by a held key even when LEFT and RIGHT cancel and the ship stays where it was.
        EXPECT_EQ(gm_rd16(st + st::MovedThisFrame), 0xFFFFu);
        EXPECT_EQ(gm_rdf(st + st::MoveStartX), x0);
        // Key row 0 serves a lone player; with two players the rows are 1 + p, so player 1 asks
        // for row 2. The four queries come in a fixed order, whether or not a key is down.
        const std::string row = std::to_string(r.players + r.p);
        EXPECT_EQ(trace, (std::vector<std::string>{"right " + row, "left " + row, "up " + row, "down " + row}));
    }
}

TEST_F(MoveTest, TiltWhileHeldAndLevelling) {
    // Steps on frames 1, 7 and 13, up from 4 and down from 0.
    struct held_row { const char* key; int32_t from; std::vector<int32_t> seen; };
    const held_row held_rows[] = {
        {"up", 4, {3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 1}},
        {"down", 0, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}},
    };
    std::vector<int32_t> seen;
    for (const held_row& h : held_rows) {
        SCOPED_TRACE(h.key);
        SetUp();
        gm_wr32(s() + PR::TiltFrame, (uint32_t)h.from);
        keys = {h.key};
        seen.clear();
        // Thirteen frames are the fewest that show three steps, as a step comes every sixth frame
        // after the first: 1, 7, 13.
        for (int i = 0; i < 13; i++) {
            frame();
            seen.push_back(tilt());
        }
        EXPECT_EQ(seen, h.seen);
        EXPECT_EQ(gm_rdi32(st + st::VerticalKeyThisFrame), 1);
    }

    // Levelling from 4: the intermediate frame at once, held eight frames, then level.
    SetUp();
    gm_wr32(s() + PR::TiltFrame, 4);
    seen.clear();
    std::vector<int32_t> timers;
    for (int i = 0; i < 10; i++) {
        frame();
        seen.push_back(tilt());
        timers.push_back(timer());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 3, 3, 3, 3, 3, 3, 3, 2, 2}));
    // The timer drops by two a frame from 13, so it goes from 1 to -1 without meeting 0. On the
    // ninth frame the tilt reaches 2, the level frame, and the timer rests at 0.
    EXPECT_EQ(timers, (std::vector<int32_t>{13, 11, 9, 7, 5, 3, 1, -1, 0, 0}));
    EXPECT_EQ(gm_rdi32(st + st::VerticalKeyThisFrame), 0);
    EXPECT_EQ(gm_rd16(st + st::MovedThisFrame), 0u);
}

TEST_F(MoveTest, TimerMinusOneFreezesTheTiltWhileAKeyIsHeld) {
    // Eight levelling frames leave the timer at -1; UP on the next frame
    // counts it further down and the tilt never steps.
    gm_wr32(s() + PR::TiltFrame, 0);
    // Exactly eight frames: a ninth would level the ship and put the timer back to 0.
    for (int i = 0; i < 8; i++) frame();
    ASSERT_EQ(timer(), -1);
    ASSERT_EQ(tilt(), 1);
    keys = {"up"};
    for (int i = 0; i < 10; i++) frame();
    // A held key counts down by one a frame, where levelling counts by two: -1 - 10 = -11.
    EXPECT_EQ(timer(), -11);
    EXPECT_EQ(tilt(), 1);
}

TEST_F(MoveTest, GlideAfterTenKeyFrames) {
    struct row { const char* what; int frames; bool option; bool glides; };
    const row rows[] = {
        {"nine key-frames stop dead", 9, true, false},
        {"ten key-frames glide", 10, true, true},
        {"ten key-frames, option off: velocity decays, ship stands", 10, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        gm_wr16(me + me::ShipDriftOption, r.option ? 0xFFFFu : 0u);
        keys = {"right"};
        for (int i = 0; i < r.frames; i++) frame();
        // One key is held, so key-frames and frames agree here; this guards the threshold the rows
        // depend on.
        ASSERT_EQ(key_frames(), r.frames);
        const float x = gm_rdf(s() + PR::ShipX);
        keys.clear();
        // The release frame clears the key-frame count and, from ten upwards, already carries the
        // first decay.
        frame();
        EXPECT_EQ(key_frames(), 0);
        if (!r.glides) {
            EXPECT_EQ(gliding(), 0);
            EXPECT_EQ(gm_rdf(s() + PR::ShipX), x);
            EXPECT_EQ(gm_rdf(s() + PR::VelocityX), 2.0f);  // the last move's, untouched
            continue;
        }
        EXPECT_EQ(gliding(), -1);
        // Speed 2.5 moved the ship 2 pixels a frame, so the glide starts from 2 and not from 2.5.
        const double vx = 2.0 * 0.9;
        EXPECT_EQ(gm_rdf(s() + PR::VelocityX), (float)vx);
        EXPECT_EQ(gm_rdf(s() + PR::ShipX), r.option ? (float)(x + vx) : x);
        EXPECT_EQ(gm_rdf(s() + PR::ShipY), 200.0f) << "no vertical velocity to glide on";
        // It decays below 1.0 and ends: 1.8, 1.62, 1.458, ... 0.9^7 * 2 = 0.956.
        for (int i = 0; i < 6; i++) frame();
        // With the release frame this makes seven decays. The sixth leaves 2 x 0.9^6 = 1.063,
        // still gliding; the seventh falls below 1.
        EXPECT_EQ(gliding(), 0);
        const float stopped = gm_rdf(s() + PR::ShipX);
        frame();
        EXPECT_EQ(gm_rdf(s() + PR::ShipX), stopped);
    }

    // A NaN velocity (a damaged restart save) compares below the stop value: the glide ends at once.
    SetUp();
    gm_wr16(me + me::ShipDriftOption, 0xFFFFu);
    keys = {"right"};
    for (int i = 0; i < 10; i++) frame();
    // Written only after the held frames, because a frame with a key down stores its own velocity
    // over it.
    gm_wrf(s() + PR::VelocityX, std::nanf(""));
    keys.clear();
    frame();
    EXPECT_EQ(gliding(), 0);

    // A diagonal glide: both velocities decay once; the ship moves by the unrounded
    // horizontal product (from a ShipX of 3e-8 the two roundings give different Singles).
    SetUp();
    gm_wr16(me + me::ShipDriftOption, 0xFFFFu);
    keys = {"right", "down"};
    for (int i = 0; i < 10; i++) frame();
    ASSERT_EQ(gm_rdf(s() + PR::ShipY), 220.0f);
    // Also set after the held frames, which would have moved the ship away from this value.
    gm_wrf(s() + PR::ShipX, 3e-8f);
    keys.clear();
    frame();
    EXPECT_EQ(gm_rdf(s() + PR::VelocityY), (float)(2.0 * 0.9));
    // The vertical move adds the velocity already rounded to Single, unlike the horizontal one
    // below.
    EXPECT_EQ(gm_rdf(s() + PR::ShipY), (float)(220.0 + (double)(float)(2.0 * 0.9)));
    // Guards the choice of 3e-8. Singles near 1.8 lie about 1.2e-7 apart: 1.80000003 rounds up to
    // 1.80000007, while the Single 1.79999995 plus 3e-8 rounds back to 1.79999995. From a larger
    // ShipX the two could agree and the next check would prove nothing.
    ASSERT_NE((float)((double)3e-8f + 2.0 * 0.9), (float)((double)3e-8f + (double)(float)(2.0 * 0.9)));
    EXPECT_EQ(gm_rdf(s() + PR::ShipX), (float)((double)3e-8f + 2.0 * 0.9));

    // A glide whose speed lands exactly on the stop value (1) goes on one more frame: factor 0.5 from 2.
    SetUp();
    // Replaces the decay factor 0.9 that SetUp wrote, so it has to come after SetUp.
    gi_lit_r8(0x403778, 0.5);
    gm_wr16(me + me::ShipDriftOption, 0xFFFFu);
    keys = {"right"};
    for (int i = 0; i < 10; i++) frame();
    keys.clear();
    frame();
    EXPECT_EQ(gm_rdf(s() + PR::VelocityX), 1.0f);
    EXPECT_EQ(gliding(), -1);
    frame();
    // The last frame still stores the decayed velocity before the glide flag drops.
    EXPECT_EQ(gm_rdf(s() + PR::VelocityX), 0.5f);
    EXPECT_EQ(gliding(), 0);
}

}  // namespace
}  // namespace shipt
