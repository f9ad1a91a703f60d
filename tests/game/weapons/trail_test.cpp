// The trail bolts (kinds 6, 7, 9 and 10): the returning bolt's whole life,
// the field test over the box another kind left, the homing bolt's steering
// and wobble, the bouncing bolt's bounces and age, what a hit on the field
// does to each kind, the branching shot's watch, branch and fade, frames that
// are not drawn, and stage-file indices that miss.
#include <SDL.h>
#include <cmath>
#include <cstring>
#include "trail_kit.h"

using namespace wpt;

class TrailBoltTest : public TrailTest {};

static bool ends(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Level 10, VelX 12: ten frames right, the turn on the spot, then back at 24 a
// frame until it leaves the field; 14 dying frames with empty trail points,
// then the trail arrays erased X first and the shot released.
TEST_F(TrailBoltTest, ReturningBoltLife) {
    put(0, 0, shot{9, 10.0f, 5.0f, 12.0f, 0.0f, 100.0f, 300.0f, -1, 0, 0, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(lines("trails"), std::vector<std::string>{"trails " + a(at(0, 0) + rec::ShotRecord::TrailX) + " " + a(at(0, 0) + rec::ShotRecord::TrailY) + " 15"});
    fake_trails(0, 0);
    EXPECT_EQ(get(0, 0).x, 112.0f);
    // The two trail calls of a flying frame: the newest point at PosX + H, then white and narrower.
    EXPECT_EQ(lines("trail "), (std::vector<std::string>{
                                  "trail 115 300 " + a(at(0, 0) + rec::ShotRecord::TrailX) + " " + a(at(0, 0) + rec::ShotRecord::TrailY) + " 15 8 1 0.1 1 -1 -1",
                                  "trail 115 300 " + a(at(0, 0) + rec::ShotRecord::TrailX) + " " + a(at(0, 0) + rec::ShotRecord::TrailY) + " 15 4 1 1 1 -1 0"}));
    EXPECT_EQ(lines("colour"), std::vector<std::string>{"colour 8 1 0.1 1 1"});
    EXPECT_EQ(lines("head"), std::vector<std::string>{"head 8 112 297 119 303 0"});
    EXPECT_EQ(lines("hit"), std::vector<std::string>{"hit 112 297 119 303 5 -1 0 -1 0 0 1 0"});
    for (int f = 2; f <= 10; f++) {
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(get(0, 0).x, 100.0f + 12.0f * f) << f;
    }
    ASSERT_EQ(frame(), 0);
    shot s = get(0, 0);
    EXPECT_EQ(s.vx, -24.0f);
    EXPECT_EQ(s.vy, 0.0f);
    EXPECT_EQ(s.x, 220.0f) << "turns on the spot";
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).x, 196.0f);
    int flying = 12;
    while (get(0, 0).counter == 0 && flying < 40) {
        ASSERT_EQ(frame(), 0);
        flying++;
    }
    // Left past -50 at x -68: the head is not drawn and nothing is hit in that frame.
    EXPECT_EQ(get(0, 0).x, -68.0f);
    EXPECT_EQ(get(0, 0).counter, 14);
    EXPECT_TRUE(lines("head").empty());
    EXPECT_TRUE(lines("hit").empty());
    for (int d = 1; d <= 14; d++) {
        ASSERT_EQ(frame(), 0);
        ASSERT_EQ(lines("trail ").size(), 2u);
        EXPECT_EQ(lines("trail ").at(0).substr(0, 12), "trail -1 -1 ") << d;
        EXPECT_EQ(lines("head"), std::vector<std::string>{"head 8 -68 297 -61 303 0"});
        EXPECT_TRUE(lines("hit").empty());
        EXPECT_EQ(get(0, 0).x, -68.0f) << "nothing moves while dying";
        if (d < 14) {
            EXPECT_EQ(get(0, 0).active, -1) << d;
            EXPECT_TRUE(lines("erase").empty());
        }
    }
    EXPECT_EQ(lines("erase"), (std::vector<std::string>{"erase X", "erase Y"}));
    EXPECT_EQ(gm_rd32(at(0, 0) + rec::ShotRecord::TrailX), 0u);
    EXPECT_EQ(gm_rd32(at(0, 0) + rec::ShotRecord::TrailY), 0u);
    EXPECT_EQ(get(0, 0).active, 0) << "released";
    // The erase comes before the release (which clears the slot's counters).
    const std::vector<std::string>& t = trace();
    EXPECT_EQ(t.back(), "erase Y");
}

// A NaN Level counts as equal to every State: the bolt turns in every frame.
TEST_F(TrailBoltTest, ReturningBoltWithNanLevelTurnsEveryFrame) {
    put(0, 0, shot{9, std::nanf(""), 5.0f, 3.0f, 1.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    const float expect_vx[3] = {-6.0f, 12.0f, -24.0f};
    for (int f = 0; f < 3; f++) {
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(get(0, 0).vx, expect_vx[f]) << f;
        EXPECT_EQ(get(0, 0).x, 100.0f) << "always on the spot";
        EXPECT_EQ(get(0, 0).vy, 0.0f);
    }
}

// The field test reads the box left in the Static block: with no box a bolt
// just left of the left limit is off the field, with a 16 x 16 box it is on;
// each of the four bounds is still on the field.
TEST_F(TrailBoltTest, FieldTestUsesTheBoxAnotherKindLeft) {
    for (int32_t kind : {6, 7, 9, 10}) {
        for (bool sized : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (sized ? " 16 x 16" : " no box"));
            SetUp();
            if (sized) box(0.0f, 0.0f, 16.0f, 16.0f);
            const float left = kind == 9 ? kReturnLeft : 0.0f;
            put(0, 0, shot{kind, kind == 7 ? 5.0f : 50.0f, 5.0f, 0.0f, 0.0f, left - 10.0f, 300.0f, -1, 0, 1, 1});
            ASSERT_EQ(frame(), 0);
            EXPECT_EQ(lines("hit").size(), sized ? 1u : 0u);
            EXPECT_EQ(lines("head").size(), sized ? 1u : 0u);
            const int32_t k = kind == 9 ? 14 : kind == 7 ? 4 : 24;
            EXPECT_EQ(get(0, 0).counter, sized ? 0 : k);
            // The same at the top: above the top limit only the box's height saves it.
            SetUp();
            if (sized) box(0.0f, 0.0f, 16.0f, 16.0f);
            put(0, 0, shot{kind, kind == 7 ? 5.0f : 50.0f, 5.0f, 0.0f, 0.0f, 100.0f, -10.0f, -1, 0, 1, 1});
            ASSERT_EQ(frame(), 0);
            EXPECT_EQ(get(0, 0).counter, sized ? 0 : k);
        }
        // Every bound holds with equality, over a box whose width (10) and height (13) differ:
        // exactly on a bound the bolt flies on, a pixel past it it stops.
        const float right = kind == 9 ? 700.0f : 800.0f, left = kind == 9 ? kReturnLeft : 0.0f;
        struct edge { const char* name; float x, y; bool on; };
        const edge edges[] = {
            {"right", right, 300.0f, true},       {"past right", right + 1.0f, 300.0f, false},
            {"left", left - 10.0f, 300.0f, true}, {"past left", left - 11.0f, 300.0f, false},
            {"bottom", 100.0f, 600.0f, true},     {"past bottom", 100.0f, 601.0f, false},
            {"top", 100.0f, -13.0f, true},        {"past top", 100.0f, -14.0f, false},
        };
        for (const edge& e : edges) {
            SCOPED_TRACE(std::to_string(kind) + " " + e.name);
            SetUp();
            box(2.0f, 3.0f, 12.0f, 16.0f);
            put(0, 0, shot{kind, kind == 7 ? 5.0f : 50.0f, 5.0f, 0.0f, 0.0f, e.x, e.y, -1, 0, 1, 1});
            ASSERT_EQ(frame(), 0);
            const int32_t k = kind == 9 ? 14 : kind == 7 ? 4 : 24;
            EXPECT_EQ(get(0, 0).counter, e.on ? 0 : k);
            EXPECT_EQ(lines("hit").size(), e.on ? 1u : 0u);
        }
    }
}

// The steering of the homing bolt by the part ahead nearest in height (the
// middle of its 20-pixel picture), and the wobble for a Level of exactly 1.0.
TEST_F(TrailBoltTest, HomingBoltSteering) {
    struct obj { float x, y; };
    struct row { const char* name; std::vector<obj> objects; float vy; };
    const row rows[] = {
        {"10 below", {{150.0f, 300.0f}}, 4.0f},
        {"10 above", {{150.0f, 280.0f}}, -4.0f},
        {"3 below", {{150.0f, 293.0f}}, 0.0f},
        {"4 below", {{150.0f, 294.0f}}, 4.0f},
        {"none", {}, 0.0f},
        {"behind", {{50.0f, 300.0f}}, 0.0f},
        {"behind nearer, ahead farther", {{50.0f, 295.0f}, {150.0f, 270.0f}}, -4.0f},
        {"equal distances keep the first", {{150.0f, 280.0f}, {160.0f, 300.0f}}, -4.0f},
        {"nearer wins", {{150.0f, 250.0f}, {160.0f, 295.0f}}, 4.0f},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        for (size_t k = 0; k < w.objects.size(); k++) block((int)k, w.objects[k].x, w.objects[k].y);
        put(0, 0, shot{6, 2.0f, 5.0f, 5.0f, 9.0f, 100.0f, 300.0f, -1, 0, 1, 1});
        ASSERT_EQ(frame(), 0);
        const shot s = get(0, 0);
        EXPECT_EQ(s.vy, w.vy);
        EXPECT_EQ(s.x, 105.0f);
        EXPECT_EQ(s.y, 300.0f + w.vy) << "the new VelY moves it in the same frame";
        EXPECT_TRUE(lines("sin").empty()) << "no wobble for Level 2.0";
    }
    // The middle is half the picture's height from its top, whatever its left and width: a 30 x 20
    // picture at (6, 2) steers by 4 below, not by 3.
    for (const obj& o : {obj{150.0f, 294.0f}, obj{150.0f, 293.0f}}) {
        SCOPED_TRACE(o.y);
        SetUp();
        rect(QPART, 6, 2, 36, 22);
        block(0, o.x, o.y);
        put(0, 0, shot{6, 2.0f, 5.0f, 5.0f, 9.0f, 100.0f, 300.0f, -1, 0, 1, 1});
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(get(0, 0).vy, o.y == 294.0f ? 4.0f : 0.0f);
    }
    // Ahead is where the part is, the object's x plus the part's own x offset: an object behind
    // with its part offset 100 to the right steers; its height is the object's y plus the part's own y
    // offset (15 up: the middle 5 above the bolt).
    SetUp();
    block(0, 50.0f, 290.0f);
    gm_wrf(part(0, 0) + rec::ObjectPartRecord::OffsetX, 100.0f);
    gm_wrf(part(0, 0) + rec::ObjectPartRecord::OffsetY, -15.0f);
    put(0, 0, shot{6, 2.0f, 5.0f, 5.0f, 9.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vy, -4.0f);
    // A solid object, a dying one and an armoured part are never looked at.
    SetUp();
    block(0, 150.0f, 300.0f);
    gm_wr32(object(0) + rec::ObjectRecord::Solid, 1);
    block(1, 150.0f, 300.0f);
    gm_wr16(object(1) + rec::ObjectRecord::Dying, 0xFFFF);
    block(2, 150.0f, 300.0f);
    gm_wr16(part(2, 0) + 0x2E, 0xFFFF);
    put(0, 0, shot{6, 2.0f, 5.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vy, 0.0f);
    // Only the first frame skips the scan: the trail arrays are made instead.
    SetUp();
    block(0, 150.0f, 300.0f);
    put(0, 0, shot{6, 2.0f, 5.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 7, 0, 1});  // a counter left in the slot
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vy, 0.0f);
    EXPECT_EQ(get(0, 0).state, 1);
    EXPECT_EQ(get(0, 0).counter, 0) << "the first frame starts the bolt flying";
    EXPECT_EQ(get(0, 0).x, 105.0f);
    EXPECT_EQ(get(0, 0).active, -1);
    EXPECT_EQ(lines("trails").size(), 1u);
    EXPECT_TRUE(ends(lines("trail ").at(0), " 25 8 1 0.1 0.2 -1 -1"));
    // So do the other members' first frames, over a counter left in the slot.
    for (int32_t kind : {7, 9, 10}) {
        SCOPED_TRACE(kind);
        SetUp();
        put(0, 0, shot{kind, 2.0f, 5.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 7, 0, 1});
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(get(0, 0).counter, 0);
        EXPECT_EQ(get(0, 0).active, -1);
        EXPECT_GT(get(0, 0).x, 100.0f) << "it flies";
        EXPECT_EQ(lines("trails").size(), 1u);
    }
}

TEST_F(TrailBoltTest, HomingBoltWobblesOnlyForLevelOne) {
    for (float level : {1.0f, 0.999f, 2.0f}) {
        SCOPED_TRACE(level);
        SetUp();
        sinv = 0.5f;
        gm_wr32(me + me::StageClock, 7);
        put(0, 0, shot{6, level, 5.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
        ASSERT_EQ(frame(), 0);
        if (level == 1.0f) {
            EXPECT_EQ(lines("sin"), std::vector<std::string>{"sin 70 0"});
            EXPECT_EQ(get(0, 0).y, 301.0f);
            // The trail point is taken before the wobble.
            EXPECT_EQ(lines("trail ").at(0).substr(0, 14), "trail 108 300 ");
        } else {
            EXPECT_TRUE(lines("sin").empty());
            EXPECT_EQ(get(0, 0).y, 300.0f);
        }
    }
}

// The bouncing bolt moves in two half-steps of a 24th of its velocity each.
TEST_F(TrailBoltTest, BouncingBoltBounces) {
    // A wall it can leave vertically: VelY flips, VelX stays.
    put(0, 0, shot{7, 5.0f, 5.0f, 24.0f, 24.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    found = {-1, 0};
    ASSERT_EQ(frame(), 0);
    shot s = get(0, 0);
    EXPECT_EQ(s.vx, 24.0f);
    EXPECT_EQ(s.vy, -24.0f);
    EXPECT_EQ(s.x, 102.0f);
    EXPECT_EQ(s.y, 300.0f) << "down a step, then up a step";
    EXPECT_EQ(s.state, 3) << "two half-steps of age";
    EXPECT_EQ(lines("particle"), std::vector<std::string>{"particle 104 301 0 0 1 1 1 6 0 14 2 4"});
    // The first overlap over the moved box, the second one vertical step further with the new VelY.
    EXPECT_EQ(lines("overlap"), (std::vector<std::string>{"overlap 101 298 108 304 -1 0", "overlap 101 274 108 280 -1 0",
                                                          "overlap 102 297 109 303 -1 0"}));
    EXPECT_EQ(lines("hit").size(), 1u);
    EXPECT_EQ(s.counter, 0);

    // A wall it cannot leave vertically: VelY kept, VelX flipped, and moving left it is pushed back by
    // pool 3's step.
    SetUp();
    put(0, 0, shot{7, 5.0f, 5.0f, 24.0f, 24.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    found = {-1, -1};
    ASSERT_EQ(frame(), 0);
    s = get(0, 0);
    EXPECT_EQ(s.vx, -24.0f);
    EXPECT_EQ(s.vy, 24.0f);
    EXPECT_EQ(s.x, 101.0f - kPool3Step - 1.0f);
    EXPECT_EQ(s.y, 302.0f);
    // Moving right after the flip: no push.
    SetUp();
    put(0, 0, shot{7, 5.0f, 5.0f, -24.0f, 24.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    found = {-1, -1};
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).x, 100.0f);
    // No overlap test after a hit that left strength over an obstacle: obstacles are the bounce's.
    EXPECT_EQ(lines("overlap").size(), 3u);
}

// With nothing met it stops in its 20th frame, when its age passes 40
// half-steps, with Counter CLng(Level - 1); a K below 1 keeps it flying.
TEST_F(TrailBoltTest, BouncingBoltAges) {
    put(0, 0, shot{7, 5.0f, 5.0f, 24.0f, 0.0f, 100.0f, 300.0f, -1, 0, 0, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(lines("trails"), std::vector<std::string>{"trails " + a(at(0, 0) + rec::ShotRecord::TrailX) + " " + a(at(0, 0) + rec::ShotRecord::TrailY) + " 5"});
    // N is the Level itself, by reference.
    EXPECT_EQ(lines("trail ").at(0).rfind("trail 105 300 " + a(at(0, 0) + rec::ShotRecord::TrailX) + " " + a(at(0, 0) + rec::ShotRecord::TrailY) + " 5 8 0.2 ", 0), 0u);
    EXPECT_EQ(lines("colour"), std::vector<std::string>{"colour 8 0.2 0.1 1 1"}) << "the head in the trail's colour";
    for (int f = 2; f <= 19; f++) {
        ASSERT_EQ(frame(), 0);
        ASSERT_EQ(get(0, 0).counter, 0) << f;
    }
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).state, 41);
    EXPECT_EQ(get(0, 0).counter, 4);
    EXPECT_EQ(lines("hit").size(), 1u) << "the frame it stops in still hits";
    for (int d = 1; d <= 4; d++) ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).active, 0);

    // Coming in at age 38, a frame ends exactly at 40: not past the limit, it flies on; the next one stops it.
    SetUp();
    put(0, 0, shot{7, 5.0f, 5.0f, 24.0f, 0.0f, 100.0f, 300.0f, -1, 0, 38, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).state, 40);
    EXPECT_EQ(get(0, 0).counter, 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).state, 42);
    EXPECT_EQ(get(0, 0).counter, 4);

    SetUp();
    put(0, 0, shot{7, 1.0f, 5.0f, 24.0f, 0.0f, 100.0f, 300.0f, -1, 0, 0, 1});
    for (int f = 1; f <= 30; f++) ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).active, -1);
    EXPECT_EQ(get(0, 0).counter, 0);
    EXPECT_EQ(get(0, 0).state, 61);
}

// A hit on the field: used up, every kind stops with its end particle; with
// strength left over an obstacle, kinds 6, 9 and 10 stop with a spark and the
// particle, kind 7 flies on.
TEST_F(TrailBoltTest, HitOnTheFieldByKind) {
    struct kind_row { int32_t kind; float level; int32_t k; const char* end; };
    const kind_row kinds[] = {
        {6, 2.0f, 24, "1 0.3 0.4 16 0 24 1 0"},
        {7, 5.0f, 4, "0.4 0.3 1 16 0 6 1 0"},
        {9, 50.0f, 14, "1 0.3 1 16 0 14 1 0"},
        {10, 0.0f, 24, "0.3 1 0.4 16 0 24 1 0"},
    };
    for (const kind_row& kr : kinds) {
        for (int outcome = 0; outcome < 3; outcome++) {
            SCOPED_TRACE(std::to_string(kr.kind) + " outcome " + std::to_string(outcome));
            SetUp();
            put(0, 0, shot{kr.kind, kr.level, 6.0f, 0.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
            if (outcome == 0) left_over = {0};
            if (outcome >= 1) left_over = {2};
            if (outcome == 2 && kr.kind != 7) found = {-1};
            ASSERT_EQ(frame(), 0);
            const shot s = get(0, 0);
            const std::string particle = "particle 100 297 0 0 " + std::string(kr.end);
            if (outcome == 0) {
                EXPECT_EQ(s.counter, kr.k);
                EXPECT_EQ(lines("particle"), std::vector<std::string>{particle});
                EXPECT_EQ(lines("overlap").size(), kr.kind == 7 ? 2u : 0u) << "only the half-steps'";
                EXPECT_TRUE(lines("spray").empty());
            } else if (outcome == 1 || kr.kind == 7) {
                EXPECT_EQ(s.counter, 0);
                EXPECT_TRUE(lines("particle").empty());
                EXPECT_TRUE(lines("spray").empty());
                EXPECT_EQ(lines("overlap").size(), kr.kind == 7 ? 2u : 1u) << "the obstacle test, or the two half-steps";
            } else {
                EXPECT_EQ(s.counter, kr.k);
                EXPECT_EQ(lines("overlap").back(), "overlap 100 297 107 303 -1 0");
                EXPECT_EQ(lines("spray"), std::vector<std::string>{"spray 1 1 95 295 110 310 -1"});
                EXPECT_EQ(lines("particle"), std::vector<std::string>{particle});
            }
            EXPECT_EQ(s.strength, outcome == 0 ? 0.0f : 2.0f);
            EXPECT_EQ(s.active, -1) << "released only after the countdown";
        }
    }
}

// The branching shot's watch: only a part whose middle lies from PosX to
// PosX + 40 turns it, up when the part's own y is above, down when equal or
// below; the branch one level lower in pool 1 with its sound, only while the
// Level is above 0; two turn particles in every case.
TEST_F(TrailBoltTest, BranchingShotWatchAndBranch) {
    struct row { const char* name; float obj_x, obj_y, level; bool turns; float vy; };
    const row rows[] = {
        {"behind", 85.0f, 350.0f, 3.0f, false, 0.0f},
        {"middle at PosX", 90.0f, 350.0f, 3.0f, true, 15.0f},
        {"middle 40 ahead", 130.0f, 350.0f, 3.0f, true, 15.0f},
        {"middle 41 ahead", 131.0f, 350.0f, 3.0f, false, 0.0f},
        {"above", 100.0f, 250.0f, 3.0f, true, -15.0f},
        {"equal y turns down", 100.0f, 300.0f, 3.0f, true, 15.0f},
        {"level 0 turns without a branch", 100.0f, 250.0f, 0.0f, true, -15.0f},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        block(0, w.obj_x, w.obj_y);
        put(0, 0, shot{10, w.level, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
        ASSERT_EQ(frame(), 0);
        const shot s = get(0, 0);
        if (!w.turns) {
            EXPECT_EQ(s.vx, 5.0f);
            EXPECT_EQ(s.x, 105.0f);
            EXPECT_TRUE(lines("particle").empty());
            EXPECT_EQ(get(1, 0).active, 0);
            continue;
        }
        EXPECT_EQ(s.vx, 0.0f);
        EXPECT_EQ(s.vy, w.vy);
        EXPECT_EQ(s.x, 100.0f);
        EXPECT_EQ(s.y, 300.0f + w.vy);
        EXPECT_EQ(lines("particle"), (std::vector<std::string>{"particle 100 300 0 0 0.3 1 0.4 0 0 18 2 4",
                                                               "particle 100 300 0 0 0.3 1 0.4 0 0 18 2 6"}));
        if (w.level > 0.0f) {
            const shot b = get(1, 0);
            EXPECT_EQ(b.active, -1);
            EXPECT_EQ(b.kind, 10);
            EXPECT_EQ(b.x, 105.0f);
            EXPECT_EQ(b.y, 300.0f);
            EXPECT_EQ(b.vx, 5.0f);
            EXPECT_EQ(b.vy, 0.0f);
            EXPECT_EQ(b.level, w.level - 1.0f);
            EXPECT_EQ(b.strength, 6.0f);
            EXPECT_EQ(b.owner, 1);
            EXPECT_EQ(b.state, 0) << "a new shot with a trail of its own";
            ASSERT_EQ(lines("play").size(), 1u);
            EXPECT_EQ(lines("play").at(0).substr(0, 9), "play " + std::to_string(SND_KIND10) + " 0 ");
        } else {
            EXPECT_EQ(get(1, 0).active, 0);
            EXPECT_TRUE(lines("play").empty());
        }
    }
    // The part's own offsets, each on its axis: an object at (0, 350) whose part sits 100 right
    // and 100 up has its middle at x 110, ahead, and its y at 250, above: up.
    SetUp();
    block(0, 0.0f, 350.0f);
    gm_wrf(part(0, 0) + rec::ObjectPartRecord::OffsetX, 100.0f);
    gm_wrf(part(0, 0) + rec::ObjectPartRecord::OffsetY, -100.0f);
    put(0, 0, shot{10, 0.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vx, 0.0f);
    EXPECT_EQ(get(0, 0).vy, -15.0f);

    // The first frame makes the trail and flies without watching.
    SetUp();
    block(0, 100.0f, 300.0f);
    put(0, 0, shot{10, 3.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 0, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(lines("trails"), std::vector<std::string>{"trails " + a(at(0, 0) + rec::ShotRecord::TrailX) + " " + a(at(0, 0) + rec::ShotRecord::TrailY) + " 5"});
    EXPECT_EQ(get(0, 0).vx, 5.0f);
    EXPECT_EQ(get(0, 0).x, 105.0f);
    EXPECT_EQ(lines("hit").size(), 1u);
    // Once it stands still in x it watches no more.
    ASSERT_EQ(frame(), 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vx, 0.0f);
    const shot turned = get(0, 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_TRUE(lines("particle").empty());
    EXPECT_EQ(get(0, 0).y, turned.y + turned.vy);
    // Moving left it still watches, over the same stretch ahead in +x.
    SetUp();
    block(0, 100.0f, 250.0f);
    put(0, 0, shot{10, 3.0f, 6.0f, -5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vy, -15.0f);
    EXPECT_EQ(get(0, 0).vx, 0.0f);
    // The middle is half the picture's width from its left: a 30 x 20 picture at (4, 0) on an
    // object at 85 has its middle at 100, the shot's own x.
    SetUp();
    rect(QPART, 4, 0, 34, 20);
    block(0, 85.0f, 350.0f);
    put(0, 0, shot{10, 3.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vy, 15.0f);
    EXPECT_EQ(get(0, 0).vx, 0.0f);
}

// A fading branching shot: 24 frames with the head where it stopped and the
// trail filling with empty points, then erase and release; while its VelX is
// not 0 it still turns and branches.
TEST_F(TrailBoltTest, BranchingShotFades) {
    put(0, 0, shot{10, 3.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 24, 1, 1});
    fake_trails(0, 0);
    for (int d = 1; d <= 24; d++) {
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(lines("trail ").at(0).substr(0, 12), "trail -1 -1 ");
        EXPECT_TRUE(ends(lines("trail ").at(1), " 5 4 1 1 1 -1 0"));
        EXPECT_EQ(lines("head"), std::vector<std::string>{"head 8 100 297 107 303 0"});
        EXPECT_TRUE(lines("hit").empty());
        EXPECT_EQ(get(0, 0).active, d < 24 ? -1 : 0) << d;
    }
    EXPECT_EQ(lines("erase"), (std::vector<std::string>{"erase X", "erase Y"}));
    EXPECT_EQ(get(0, 0).x, 100.0f);

    SetUp();
    block(0, 100.0f, 250.0f);
    put(0, 0, shot{10, 3.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 10, 1, 1});
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(get(0, 0).vx, 0.0f);
    EXPECT_EQ(get(0, 0).vy, -15.0f);
    EXPECT_EQ(get(0, 0).y, 300.0f) << "a fading shot does not move";
    EXPECT_EQ(get(0, 0).counter, 9);
    EXPECT_EQ(get(1, 0).active, -1) << "the branch";
    EXPECT_EQ(get(1, 0).x, 105.0f);

    // The other kinds fade the same way: a count of 1 is their last fading frame, 2 one more.
    for (int32_t kind : {6, 7, 9}) {
        for (int32_t count : {1, 2}) {
            SCOPED_TRACE(std::to_string(kind) + " count " + std::to_string(count));
            SetUp();
            put(0, 0, shot{kind, 3.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, count, 1, 1});
            fake_trails(0, 0);
            ASSERT_EQ(frame(), 0);
            EXPECT_EQ(lines("trail ").at(0).substr(0, 12), "trail -1 -1 ");
            EXPECT_TRUE(lines("hit").empty());
            EXPECT_EQ(get(0, 0).x, 100.0f) << "a fading shot does not move";
            EXPECT_EQ(get(0, 0).counter, count - 1);
            EXPECT_EQ(get(0, 0).active, count == 1 ? 0 : -1);
            EXPECT_EQ(lines("erase").size(), count == 1 ? 2u : 0u);
        }
    }
}

// Frames that are not drawn: the trails still record, the shots move and hit,
// no head is drawn.
TEST_F(TrailBoltTest, UndrawnFramesStillRecordMoveAndHit) {
    for (int32_t kind : {6, 7, 9, 10}) {
        SCOPED_TRACE(kind);
        SetUp();
        gm_wr16(me + me::DrawThisFrame, 0);
        put(0, 0, shot{kind, 5.0f, 6.0f, 24.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(get(0, 0).x, kind == 7 ? 102.0f : 124.0f);
        ASSERT_EQ(lines("trail ").size(), 2u);
        EXPECT_TRUE(ends(lines("trail ").at(0), " -1 -1")) << "records";
        EXPECT_EQ(lines("hit").size(), 1u);
        EXPECT_TRUE(lines("head").empty());
        EXPECT_TRUE(lines("colour").empty());
    }
}

namespace {
int g_trail_log = 0;
void count_trail_log(void*, int, SDL_LogPriority, const char* m) { g_trail_log += strstr(m, "g_004D37C0") != nullptr; }
}  // namespace

// A part index from the stage file out of range: the part is skipped with one
// log line per site, the next part still counts.
TEST_F(TrailBoltTest, StageFileIndicesOutOfRange) {
    for (int32_t kind : {6, 10}) {
        SCOPED_TRACE(kind);
        SetUp();
        block(0, 100.0f, 280.0f);
        gm_wr32(part(0, 0) + 0x3C, 7);   // no such entry in the set
        block(1, 200.0f, 250.0f);
        gm_wr32(object(1) + rec::ObjectRecord::LastPart, 3);       // a last part beyond the array
        block(2, 101.0f, 320.0f);
        SDL_LogOutputFunction old_fn;
        void* old_data;
        SDL_LogGetOutputFunction(&old_fn, &old_data);
        SDL_LogSetOutputFunction(count_trail_log, nullptr);
        g_trail_log = 0;
        put(0, 0, shot{kind, 2.0f, 6.0f, 5.0f, 0.0f, 100.0f, 300.0f, -1, 0, 1, 1});
        ASSERT_EQ(frame(), 0);
        EXPECT_GT(get(0, 0).vy, 0.0f) << "object 2, below, still steers it";
        ASSERT_EQ(frame(), 0);
        SDL_LogSetOutputFunction(old_fn, old_data);
        EXPECT_EQ(g_trail_log, 2) << "one line per site, not per frame";
    }
}
