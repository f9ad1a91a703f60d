// The exploding and homing shots (kinds 11 To 14): their shared explosion,
// the falling shot's gravity and rotation, the engine shot's coast and
// exhaust, the target scan and turn of the homing shots, the missile's trail
// and chain step, and stage-file indices that miss.
#include <cstring>
#include "homing_kit.h"
#include "game/common/gk.h"

using namespace wpt;

class ExplodeTest : public HomingTest {};

// Kinds 11 To 14, standing still at (100, 200), through the contact hit and
// the explosion: a hit that took strength, nothing hit but something touched,
// nothing at all, a fractional strength; and the sound off.
TEST_F(ExplodeTest, ExplosionOverTheFourKinds) {
    struct row { const char* name; float strength; std::deque<int32_t> left; std::deque<int16_t> found; bool sound;
                 bool explodes; bool overlap_asked; int32_t blast; };
    const row rows[] = {
        {"hit took strength", 7.0f, {3}, {}, true, true, false, 3},
        {"touched, nothing hit", 1.0f, {}, {-1}, true, true, true, 0},
        {"nothing there", 7.0f, {}, {}, true, false, true, 0},
        {"fractional strength", 2.5f, {}, {}, true, true, false, 1},
        {"sound off", 7.0f, {3}, {}, false, true, false, 3},
    };
    for (int32_t kind : {11, 12, 13, 14}) {
        for (const row& w : rows) {
            SCOPED_TRACE(std::to_string(kind) + " " + w.name);
            SetUp();
            gm_wr16(gd::SoundEnabled, w.sound ? 0xFFFF : 0);
            shot sh{kind, 0.0f, w.strength, 0.0f, 0.0f, 100.0f, 200.0f, -1, kind == 11 ? 90 : 0, kind == 13 ? 5 : 0, 1};
            put(0, 0, sh);
            left_over = w.left;
            found = w.found;
            ASSERT_EQ(update(0), 0);
            // The box of each kind: kind 11's 7,22 to 57,42; kind 12's picture rectangle's Right and
            // Bottom; the homing shots' 7,7 to 25,25.
            int32_t b[4] = {107, 222, 157, 242};
            if (kind == 12) b[0] = 100, b[1] = 200, b[2] = 130, b[3] = 218;
            if (kind >= 13) b[0] = 107, b[1] = 207, b[2] = 125, b[3] = 225;
            const std::string box = std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + " " +
                                    std::to_string(b[3]);
            const int32_t clng = (int32_t)std::nearbyint(w.strength);
            std::vector<std::string> hits = {"hit " + box + " " + std::to_string(clng) + " -1 0 -1 0 0 1 0"};
            const int32_t left_over = w.left.empty() ? clng : w.left.front();
            if (w.explodes) {
                const std::string blast = kind == 11 ? "80 180 160 260"
                                                     : std::to_string(b[0] - 20) + " " + std::to_string(b[1] - 20) +
                                                           " " + std::to_string(b[2] + 20) + " " +
                                                           std::to_string(b[3] + 20);
                hits.push_back("hit " + blast + " " + std::to_string(w.blast) + " -1 0 -1 0 0 1 " +
                               std::to_string(left_over));
                EXPECT_EQ(lines("spray"), std::vector<std::string>{"spray 1 50 " +
                                                                     (kind == 11 ? std::string("100 200 120 220")
                                                                                 : box) + " 0"});
                EXPECT_EQ(lines("burst"), std::vector<std::string>{"burst " + box});
                if (w.sound) {
                    // Element 0 of the explosion slots, played once.
                    ASSERT_EQ(lines("play").size(), 1u);
                    EXPECT_EQ(lines("play").at(0).substr(0, 9), "play " + std::to_string(SND_BOOM) + " 0 ");
                } else
                    EXPECT_TRUE(lines("play").empty());
                EXPECT_EQ(get(0, 0).active, 0) << "released";
            } else {
                EXPECT_TRUE(lines("spray").empty());
                EXPECT_TRUE(lines("burst").empty());
                EXPECT_TRUE(lines("play").empty());
                EXPECT_EQ(get(0, 0).active, -1) << "flies on";
            }
            EXPECT_EQ(lines("hit"), hits);
            EXPECT_EQ(lines("overlap").size(), w.overlap_asked ? 1u : 0u);
            if (w.overlap_asked) {
                EXPECT_EQ(lines("overlap").at(0), "overlap " + box + " -1 0");
            }
            EXPECT_EQ(get(0, 0).strength, w.strength) << "the strength is never spent";
        }
    }
}

// Standing still, each kind stays on the field up to its edges (its box's
// width and height past the left and the top, exactly at the right and the
// bottom) and is released past them, before it draws or hits anything.
TEST_F(ExplodeTest, EachKindLeavesTheFieldPastItsEdges) {
    struct edge { const char* name; int axis; int side; bool out; };
    const edge edges[] = {
        {"right, on it", 0, 1, false}, {"right, past it", 0, 1, true}, {"left, on it", 0, -1, false},
        {"left, past it", 0, -1, true}, {"bottom, on it", 1, 1, false}, {"bottom, past it", 1, 1, true},
        {"top, on it", 1, -1, false},  {"top, past it", 1, -1, true},
    };
    for (int32_t kind : {11, 12, 13, 14}) {
        // The box's width and height: 50 x 20, the picture's 30 x 18, 18 x 18.
        const float w = kind == 11 ? 50.0f : kind == 12 ? 30.0f : 18.0f, h = kind == 11 ? 20.0f : 18.0f;
        for (const edge& e : edges) {
            SCOPED_TRACE(std::to_string(kind) + " " + e.name);
            SetUp();
            float x = 300.0f, y = 250.0f;
            const float past = e.out ? 0.5f : 0.0f;
            if (e.axis == 0) x = e.side > 0 ? 800.0f + past : -w - past;
            else y = e.side > 0 ? 600.0f + past : -h - past;
            put(0, 0, shot{kind, 0.0f, 7.0f, 0.0f, 0.0f, x, y, -1, kind == 11 ? 90 : 0, kind == 13 ? 5 : 0, 1});
            ASSERT_EQ(update(0), 0);
            EXPECT_EQ(get(0, 0).x, x) << "standing still";
            EXPECT_EQ(get(0, 0).y, y);
            EXPECT_EQ(get(0, 0).active, e.out ? 0 : -1);
            EXPECT_EQ(lines("hit").size(), e.out ? 0u : 1u);
            const size_t drawn = lines("sprite").size() + lines("rotated").size() + lines("corners").size();
            if (e.out) EXPECT_EQ(drawn, 0u) << "released before drawing";
            else EXPECT_GT(drawn, 0u);
        }
    }
}

// A frame that is not drawn moves, hits and explodes every kind as a drawn
// one does, and draws nothing.
TEST_F(ExplodeTest, UndrawnFramesMoveAndHitWithoutDrawing) {
    for (int32_t kind : {11, 12, 13, 14}) {
        for (bool drawn : {true, false}) {
            SCOPED_TRACE(std::to_string(kind) + (drawn ? " drawn" : " not drawn"));
            SetUp();
            gm_wr16(me + me::DrawThisFrame, drawn ? 0xFFFF : 0);
            put(0, 0, shot{kind, 0.0f, 7.0f, 0.0f, 0.0f, 300.0f, 250.0f, -1, kind == 11 ? 90 : 0, kind == 13 ? 5 : 0, 1});
            left_over = {3};
            ASSERT_EQ(update(0), 0);
            EXPECT_EQ(lines("hit").size(), 2u) << "the contact hit and the blast";
            EXPECT_EQ(get(0, 0).active, 0);
            size_t drawing = 0;
            for (const char* n : {"sprite", "rotated", "corners", "colour", "draw"}) drawing += lines(n).size();
            if (drawn) EXPECT_GT(drawing, 0u);
            else EXPECT_EQ(drawing, 0u);
        }
    }
}

// The falling shot: VelY grows by MotionFactor over the literal, the rotation
// steps toward 90 with ties to even and stops short, the leave test comes
// before drawing and hitting.
TEST_F(ExplodeTest, FallingShotGravityRotationAndLeaving) {
    struct row { int32_t counter; int32_t after; };
    // 0 + 90/4 = 22.5 -> 22 (even); 22 + 68/4 = 39; 89 + 1/4 -> 89 (short of 90); 90 and above alone.
    const row rows[] = {{0, 22}, {22, 39}, {89, 89}, {90, 90}, {120, 120}, {-10, 15}};
    for (const row& w : rows) {
        SCOPED_TRACE(w.counter);
        SetUp();
        gm_wrf(me + me::MotionFactor, 2.0f);
        put(0, 0, shot{11, 0.0f, 5.0f, 1.0f, 3.0f, 100.0f, 200.0f, -1, w.counter, 0, 1});
        ASSERT_EQ(update(0), 0);
        shot s = get(0, 0);
        EXPECT_EQ(s.vy, 3.5f) << "3 + 2 / 4";
        EXPECT_EQ(s.counter, w.after);
        EXPECT_EQ(s.x, 101.0f);
        EXPECT_EQ(s.y, 203.5f);
        // Drawn at the moved position with the new rotation, in a 20-pixel square.
        EXPECT_EQ(lines("rotated"), std::vector<std::string>{"rotated " + std::to_string(Q11) + " " +
                                                              a(sprite(Q11) + rec::SpriteDefRecord::SrcRect) + " " + a(me + me::SrcRect) +
                                                              " 1 1 1 1 " + std::to_string(w.after)});
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Left), 101);
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Top), 204) << "CLng(203.5) to even";
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Right), 121);
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Bottom), 224) << "CLng(223.5) to even";
        EXPECT_EQ(lines("draw"), std::vector<std::string>{"draw " + std::to_string(Q11) + " 0"});
    }
    // Across the right edge this frame: released, neither drawn nor hit.
    SetUp();
    put(0, 0, shot{11, 0.0f, 5.0f, 10.0f, 0.0f, 795.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(update(0), 0);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(get(0, 0).active, 0);
    // Each bound of the field holds with equality over the 50 x 20 box: on it the shot stays
    // (drawn and hit), a pixel past it it is released.
    struct edge { const char* name; float x, y; bool on; };
    const edge edges[] = {
        {"right", 800.0f, 200.0f, true},  {"past right", 801.0f, 200.0f, false},
        {"left", -50.0f, 200.0f, true},   {"past left", -51.0f, 200.0f, false},
        {"bottom", 100.0f, 600.0f, true}, {"past bottom", 100.0f, 601.0f, false},
        {"top", 100.0f, -20.0f, true},    {"past top", 100.0f, -21.0f, false},
    };
    for (const edge& e : edges) {
        SCOPED_TRACE(e.name);
        SetUp();
        gm_wrf(me + me::MotionFactor, 0.0f);
        put(0, 0, shot{11, 0.0f, 5.0f, 0.0f, 0.0f, e.x, e.y, -1, 90, 0, 1});
        ASSERT_EQ(update(0), 0);
        EXPECT_EQ(get(0, 0).active, e.on ? -1 : 0);
        EXPECT_EQ(lines("hit").size(), e.on ? 1u : 0u);
    }
    // Not drawn on a frame that is not drawn, but it still hits.
    SetUp();
    gm_wr16(me + me::DrawThisFrame, 0);
    put(0, 0, shot{11, 0.0f, 5.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, 90, 0, 1});
    ASSERT_EQ(update(0), 0);
    EXPECT_TRUE(lines("rotated").empty());
    EXPECT_EQ(lines("hit").size(), 1u);
}

// The engine shot coasts 16 frames, then every frame throws two sparks from
// its left edge (six Rnd draws) and gains speed until not below the limit,
// flying level.
TEST_F(ExplodeTest, EngineShotCoastsThenAccelerates) {
    put(0, 0, shot{12, 0.0f, 5.0f, 1.0f, 0.5f, 100.0f, 200.0f, -1, 0, 0, 1});
    for (int f = 1; f <= 16; f++) ASSERT_EQ(update(0), 0);
    shot s = get(0, 0);
    EXPECT_EQ(s.counter, 16);
    EXPECT_EQ(rnd_draws, 0);
    EXPECT_TRUE(lines("spark").empty());
    EXPECT_EQ(s.x, 116.0f) << "the launch velocity, untouched";
    EXPECT_EQ(s.y, 208.0f);

    trace().clear();
    rnd = {0.5f, 0.75f, 0.25f, 1.0f, 0.0f, 0.5f};
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(rnd_draws, 6);
    // x is the left edge before the move; y a point of it; speeds -1 and 2 r2 - 1.
    EXPECT_EQ(lines("spark"), (std::vector<std::string>{"spark 0 116 217 -1 0.5 1 0.25 0.2 2 10",
                                                        "spark 0 116 226 -1 -1 1 0.5 0.2 2 10"}));
    s = get(0, 0);
    EXPECT_EQ(s.vx, 1.5f);
    EXPECT_EQ(s.vy, 0.0f);
    EXPECT_EQ(s.x, 117.5f);
    EXPECT_EQ(s.y, 208.0f);
    EXPECT_EQ(s.counter, 16);
    // The box runs from the position to the picture rectangle's Right and Bottom (30, 18), not its size.
    EXPECT_EQ(lines("hit").at(0), "hit 118 208 148 226 5 -1 0 -1 0 0 1 0");
    EXPECT_EQ(lines("sprite"), std::vector<std::string>{"sprite " + std::to_string(Q12) + " 118 208 0"});
    for (float want : {2.0f, 2.0f}) {
        ASSERT_EQ(update(0), 0);
        EXPECT_EQ(get(0, 0).vx, want) << "up to the limit, then no more";
    }
}

namespace {
enum : int32_t { Q_OUTLINED = 6 };
}  // namespace

// The target scan of both homing kinds from the shot's centre (107, 207):
// which part wins, and which are left out.
TEST_F(ExplodeTest, TargetScanOverBothHomingKinds) {
    struct row { const char* name; int want; float aim_x; };
    const row rows[] = {
        {"nearest", 0, 200.0f}, {"solid object", 1, 300.0f}, {"dying object", 1, 300.0f},
        {"free slot", 1, 300.0f}, {"part not present", 1, 300.0f}, {"armoured part", 1, 300.0f},
        {"outline 0 to 1", 1, 300.0f}, {"outline 0 to 2 kept", 0, 200.0f}, {"equal distance keeps the first", 0, 200.0f},
        {"10000 away", -1, 0.0f},
    };
    for (int32_t kind : {13, 14}) {
        for (const row& w : rows) {
            SCOPED_TRACE(std::to_string(kind) + " " + w.name);
            SetUp();
            set_entry(0, 0, Q13);
            set_entry(1, 0, Q_OUTLINED);
            rect(Q_OUTLINED, 10, 20, 42, 36);
            const std::string n = w.name;
            // Object 0's part centre at (200, 207): 93 away; object 1's at (300, 207).
            uint32_t o0 = add_object(0, 184.0f, 199.0f, 1);
            if (n == "10000 away") gm_wrf(o0 + 0x64, 10184.0f);
            else add_object(1, n.rfind("equal", 0) == 0 ? -2.0f : 284.0f, 199.0f, 1);
            if (n == "solid object") gm_wr32(o0 + 0x40, 1);
            if (n == "dying object") gm_wr16(o0 + 0xE8, 0xFFFF);
            if (n == "free slot") gm_wr16(o0 + 0x6C, 0);
            if (n == "part not present") gm_wr16(part(0, 0) + 0x44, 0);
            if (n == "armoured part") gm_wr16(part(0, 0) + 0x2E, 0xFFFF);
            if (n.rfind("outline", 0) == 0) {
                gm_wr32(part(0, 0) + 0x38, 1);
                gm_wr32(sprite(Q_OUTLINED) + rec::SpriteDefRecord::OutlineRight, n == "outline 0 to 1" ? 1 : 2);
            }
            put(0, 0, shot{kind, 0.0f, 5.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, 0, kind == 13 ? 4 : 1, 1});
            angle = 90.0f;  // toward the target: heading 0
            ASSERT_EQ(update(0), 0);
            EXPECT_EQ(gm_rdi32(statics + st::ShotTargetIndex), w.want);
            if (w.want >= 0) {
                EXPECT_EQ(gm_rdf(statics + st::ShotAimX), w.aim_x);
                EXPECT_EQ(gm_rdf(statics + st::ShotAimY), 207.0f);
                EXPECT_EQ(gm_rdi32(statics + st::ShotTempB), (int32_t)(w.aim_x - 107.0f)) << "the best distance";
                EXPECT_EQ(lines("angle").size(), 1u);
            } else {
                EXPECT_EQ(gm_rdi32(statics + st::ShotTempB), 10000);
                EXPECT_TRUE(lines("angle").empty());
            }
            if (kind == 13) {
                // A beam only with a target: from the centre to the aim, half-width 5, green at both ends.
                EXPECT_EQ(lines("beam"), w.want >= 0 ? std::vector<std::string>{"beam 107 207 " + num(w.aim_x) +
                                                                                " 207 5 0.2 1 0.2 0.2 0.2 1 0.2 0.2 0"}
                                                     : std::vector<std::string>{});
            }
        }
    }
}

// A part's centre takes the part's own offsets on their axes: an object at
// (84, 219) whose part sits 100 right and 20 up aims at (200, 207).
TEST_F(ExplodeTest, TargetScanAddsThePartOffsets) {
    for (int32_t kind : {13, 14}) {
        SCOPED_TRACE(kind);
        SetUp();
        set_entry(0, 0, Q13);
        add_object(0, 84.0f, 219.0f, 1);
        gm_wrf(part(0, 0) + rec::ObjectPartRecord::OffsetX, 100.0f);
        gm_wrf(part(0, 0) + rec::ObjectPartRecord::OffsetY, -20.0f);
        put(0, 0, shot{kind, 0.0f, 5.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, 0, kind == 13 ? 4 : 1, 1});
        angle = 90.0f;
        ASSERT_EQ(update(0), 0);
        EXPECT_EQ(gm_rdi32(statics + st::ShotTargetIndex), 0);
        EXPECT_EQ(gm_rdf(statics + st::ShotAimX), 200.0f);
        EXPECT_EQ(gm_rdf(statics + st::ShotAimY), 207.0f);
    }
}

// The turn toward the target: a snap within 10 degrees, else 10; the heading
// toward the target only raised by whole turns; +360 only after a turn.
TEST_F(ExplodeTest, HomingTurnOverBothKinds) {
    struct row { int32_t heading; float angle; int32_t after; int32_t toward; bool target; };
    const row rows[] = {
        {0, 95.0f, 5, 5, true},       {0, 140.0f, 10, 50, true},    {100, 140.0f, 90, 50, true},
        {10, 340.0f, 20, 250, true},  // more than 180 above: the long way up
        {350, 95.0f, 360, 365, true}, {5, 70.0f, 355, -20, true},   {5, 90.0f, 360, 0, true},
        {200, 110.0f, 190, 20, true},  // exactly 180 below: no whole turn, so down
        {-5, 95.0f, -5, 0, false},    // no target: no turn, no fold
    };
    for (int32_t kind : {13, 14}) {
        for (const row& w : rows) {
            SCOPED_TRACE(std::to_string(kind) + " from " + std::to_string(w.heading) + " at " + num(w.angle));
            SetUp();
            set_entry(0, 0, Q13);
            if (w.target) add_object(0, 184.0f, 199.0f, 1);
            put(0, 0, shot{kind, 0.0f, 5.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, w.heading, kind == 13 ? 4 : 1, 1});
            angle = w.angle;
            ASSERT_EQ(update(0), 0);
            EXPECT_EQ(get(0, 0).counter, w.after);
            if (w.target) {
                EXPECT_EQ(gm_rdi32(statics + st::ShotAngle), w.toward);
                // The angle of the vector from the target to the shot's centre.
                EXPECT_EQ(lines("angle"), std::vector<std::string>{"angle -93 0 0"});
            }
            EXPECT_EQ(lines("cos"), std::vector<std::string>{"cos " + std::to_string(w.after) + " 0"});
        }
    }
}

// Kind 13's first frame: speed CLng(|v|) and heading CLng(Level); a speed of
// 0 repeats the first frame. The velocity is the table's cosine and sine
// times the speed.
TEST_F(ExplodeTest, HomingShotFirstFrame) {
    cosv = 0.5f;
    sinv = -0.25f;
    put(0, 0, shot{13, 45.5f, 5.0f, 3.0f, 4.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(update(0), 0);
    shot s = get(0, 0);
    EXPECT_EQ(s.state, 5);
    EXPECT_EQ(s.counter, 46);
    EXPECT_EQ(s.vx, 2.5f);
    EXPECT_EQ(s.vy, -1.25f);
    EXPECT_EQ(s.x, 102.5f);
    EXPECT_EQ(s.y, 198.75f);
    // The trail particle behind the centre (107, 207) by 3 and twice the velocity, flying backwards:
    // r - v / 30 - 0.5 on each axis (r1 0.3125, r2 0.8671875), then r3 (0.0546875) as the green.
    EXPECT_EQ(rnd_draws, 3);
    EXPECT_EQ(lines("particle"),
              std::vector<std::string>{"particle 99 206.5 -0.270833 0.408854 1 0.0546875 0.2 7 0 10 1 0"});
    // Drawn at the moved position over its 32 x 16 picture, turned by the heading.
    const uint32_t dst = me + me::SrcRect;
    EXPECT_EQ(gm_rdi32(dst + rec::RectRecord::Left), 102) << "CLng(102.5) to even";
    EXPECT_EQ(gm_rdi32(dst + rec::RectRecord::Top), 199);
    EXPECT_EQ(gm_rdi32(dst + rec::RectRecord::Right), 134);
    EXPECT_EQ(gm_rdi32(dst + rec::RectRecord::Bottom), 215);
    ASSERT_EQ(lines("rotated").size(), 1u);
    const std::string rot = lines("rotated").at(0);
    EXPECT_EQ(rot.substr(rot.size() - 11), " 1 1 1 1 46");

    // A speed from components 5 and 12: 13.
    SetUp();
    put(0, 0, shot{13, 45.5f, 5.0f, 5.0f, 12.0f, 100.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).state, 13);

    SetUp();
    put(0, 0, shot{13, 30.0f, 5.0f, 0.3f, 0.3f, 100.0f, 200.0f, -1, 0, 0, 1});
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).state, 0);
    EXPECT_EQ(get(0, 0).counter, 30);
    gm_wr32(at(0, 0) + rec::ShotRecord::Counter, 99);
    ASSERT_EQ(update(0), 0);
    EXPECT_EQ(get(0, 0).counter, 30) << "the first frame again";
}

// The missile: its trail arrays made once with 10.0; each frame the trail
// recorded and drawn blue, then drawn white, at the centre before the move;
// the head after the move; the speed from the literal; its temporaries stay in
// its own frame.
TEST_F(ExplodeTest, MissileTrailAndHead) {
    cosv = 0.5f;
    sinv = -0.25f;
    put(1, 3, shot{14, 30.4f, 5.0f, 9.0f, 9.0f, 100.0f, 200.0f, -1, 0, 0, 0});
    // The scripted projectile's look in the Form1 statics, which the missile's
    // temporaries must not touch.
    gm_wrf(statics + st::ProjectileW, 17.0f);
    gm_wrf(statics + st::ProjectileH, 33.0f);
    gm_wrf(statics + st::ProjectileRed, 0.25f);
    gm_wrf(statics + st::ProjectileGreen, 0.5f);
    gm_wrf(statics + st::ProjectileBlue, 0.75f);
    gm_wr32(statics + st::ProjectileSprite, 5);
    ASSERT_EQ(update(1), 0);
    EXPECT_EQ(gm_rdf(statics + st::ProjectileW), 17.0f);
    EXPECT_EQ(gm_rdf(statics + st::ProjectileH), 33.0f);
    EXPECT_EQ(gm_rdf(statics + st::ProjectileRed), 0.25f);
    EXPECT_EQ(gm_rdf(statics + st::ProjectileGreen), 0.5f);
    EXPECT_EQ(gm_rdf(statics + st::ProjectileBlue), 0.75f);
    EXPECT_EQ(gm_rdi32(statics + st::ProjectileSprite), 5);
    const std::string tx = a(at(1, 3) + rec::ShotRecord::TrailX), ty = a(at(1, 3) + rec::ShotRecord::TrailY);
    shot s = get(1, 3);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.counter, 30);
    EXPECT_EQ(s.vx, 3.0f) << "6 x the cosine";
    EXPECT_EQ(s.vy, -1.5f);
    EXPECT_EQ(s.x, 103.0f);
    EXPECT_EQ(s.y, 198.5f);
    const std::vector<std::string> want = {
        "trails " + tx + " " + ty + " 10",
        "cos 30 0",  // the result cells as the call finds them
        "sin 30 0.5",
        "trail 107 207 " + tx + " " + ty + " 10 8 0 0 1 -1 -1",
        "trail 107 207 " + tx + " " + ty + " 10 8 1 1 1 -1 0",
        "corners " + std::to_string(QFULL) + " 103 198.5 123 218.5",
        "colour " + std::to_string(QFULL) + " 0 0 1 1",
        "draw " + std::to_string(QFULL) + " -1",
        "colour " + std::to_string(QFULL) + " 1 1 1 1",
        "draw " + std::to_string(QFULL) + " -1",
        "hit 110 206 128 224 5 -1 0 -1 0 0 0 0",
        "overlap 110 206 128 224 -1 0",
    };
    EXPECT_EQ(trace(), want);

    // The next frame makes no new trail arrays; an undrawn frame still records.
    trace().clear();
    gm_wr16(me + me::DrawThisFrame, 0);
    ASSERT_EQ(update(1), 0);
    EXPECT_TRUE(lines("trails").empty());
    EXPECT_EQ(lines("trail").size(), 2u);
    EXPECT_EQ(lines("trail").at(0), "trail 110 205.5 " + tx + " " + ty + " 10 8 0 0 1 -1 -1");
    EXPECT_TRUE(lines("corners").empty());
}

// The chain step: only when an object took the hit with strength to spare
// (left-over above 0) and the owner's multiplier is above the literal.
TEST_F(ExplodeTest, MissileChainStep) {
    struct row { const char* name; float mult; std::deque<int32_t> left; std::deque<int16_t> found; bool steps; };
    const row rows[] = {
        {"destroyed with strength to spare", 2.0f, {4}, {}, true},
        {"destroyed exactly", 2.0f, {0}, {}, false},
        {"multiplier at the floor", 1.0f, {4}, {}, false},
        {"exploded on contact", 2.0f, {}, {-1}, false},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        gm_wrf(mult + 4, w.mult);
        gm_wr32(chain + 4, 6);
        gm_wrf(mult, 3.0f);
        put(1, 0, shot{14, 0.0f, 9.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, 0, 1, 1});
        left_over = w.left;
        found = w.found;
        ASSERT_EQ(update(1), 0);
        EXPECT_EQ(get(1, 0).active, 0) << "exploded";
        EXPECT_EQ(gm_rdf(mult + 4), w.steps ? w.mult + 0.125f : w.mult);
        EXPECT_EQ(gm_rdi32(chain + 4), w.steps ? 7 : 6);
        EXPECT_EQ(gm_rdf(mult), 3.0f) << "only the owner's";
        EXPECT_EQ(gm_rdi32(statics + st::ShotTempA), w.left.empty() ? 9 : w.left.front()) << "the left-over kept";
    }
}

// Stage-file indices that miss in the scan (a last part past the part array,
// a set, an entry or a picture outside its array) skip the part, logging one
// line per site, and the scan goes on.
TEST_F(ExplodeTest, ScanIndicesOutsideTheirArrays) {
    set_entry(0, 0, Q13);
    uint32_t o = add_object(0, 184.0f, 199.0f, 2);
    gm_wr32(o + 4, 3);                       // parts 2 and 3 are not there
    gm_wr32(part(0, 0) + 0x38, 9);           // no set 9
    gm_wr32(part(0, 1) + 0x3C, 7);           // no entry 7
    add_object(1, 284.0f, 199.0f, 2);
    set_entry(2, 0, 77);                     // no picture 77
    gm_wr32(part(1, 0) + 0x38, 2);
    put(0, 0, shot{14, 0.0f, 5.0f, 0.0f, 0.0f, 100.0f, 200.0f, -1, 0, 1, 1});
    for (int f = 0; f < 2; f++) ASSERT_EQ(update(0), 0);
    EXPECT_EQ(gm_rdi32(statics + st::ShotTargetIndex), 1) << "object 1's second part";
    EXPECT_EQ(gm_rdf(statics + st::ShotAimX), 300.0f);
    for (const char* site : {"target scan object parts", "target scan SpriteSets", "target scan sprite set entries",
                             "target scan SpriteDefs"})
        EXPECT_EQ(kit_log_count(site), 1) << site;
}
