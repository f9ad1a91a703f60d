// The Force device frame: owner and gate, the FORCE action and its table,
// the life cycle from the item to the ship, contact strength, the slide and
// the push, the screen limits, drawing, projectile blocking and the hit
// flash, and saved values outside their ranges.
#include <SDL.h>
#include <cmath>
#include <cstring>
#include <sstream>
#include "force_kit.h"

using namespace wpt;

namespace {
int count_prefix(const std::vector<std::string>& v, const std::string& p) {
    int n = 0;
    for (const std::string& s : v) n += s.compare(0, p.size(), p) == 0;
    return n;
}
// Word n (from 0) of a trace line.
std::string word(const std::string& l, int n) {
    std::istringstream in(l);
    std::string w;
    for (int k = 0; k <= n; k++)
        if (!(in >> w)) return "";
    return w;
}
}  // namespace

namespace wpt {
// The slots of the sounds played, in order.
std::vector<int> sounds(const ForceTest& t) {
    std::vector<int> out;
    for (const std::string& l : t.lines("play")) {
        EXPECT_EQ(word(l, 2), "0") << "every sound of the Force plays once";
        out.push_back(std::stoi(word(l, 1)));
    }
    return out;
}
}  // namespace wpt

TEST_F(ForceTest, OwnerAndGate) {
    struct gcase { int32_t last, k0, k1; bool active; int32_t owner, row; bool runs; };
    const gcase cases[] = {
        {0, 0, 0, true, 0, 0, false},   // one kind-0 ship: nothing even with an active Force
        {0, 2, 0, true, 0, 0, false},
        {0, 1, 0, true, 0, 0, true},
        {1, 2, 1, true, 1, 2, true},    // the first kind-1 ship owns it
        {1, 1, 1, true, 0, 1, true},
        {1, 0, 2, true, 1, 2, false},   // player 1 owns it but flies no kind-1 ship
        {0, 1, 0, false, 0, 0, false},  // inactive: no call at all
    };
    for (const gcase& c : cases) {
        SCOPED_TRACE("last " + std::to_string(c.last) + " kinds " + std::to_string(c.k0) + "," +
                     std::to_string(c.k1) + (c.active ? "" : " inactive"));
        SetUp();
        ship(0, c.k0, 0, 100, 200, 10, 10);
        ship(1, c.k1, 0, 100, 200, 10, 10);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)c.last);
        gm_wr32(statics + st::ForcePlayer, 77);
        force(1, 140, 200);
        gm_wr16(f + 0x10, c.active ? 0xFFFF : 0);
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(gm_rdi32(statics + st::ForcePlayer), c.owner);
        if (!c.runs) {
            EXPECT_TRUE(trace().empty());
            EXPECT_EQ(X(), 140.0f);
            continue;
        }
        ASSERT_FALSE(trace().empty());
        EXPECT_EQ(trace().at(0), "force " + std::to_string(c.row) + " 0");
        EXPECT_EQ(X(), 140.0f) << "attached in front of the owner's ship";
    }
}

TEST_F(ForceTest, ForceKeyActsOncePerPressAfterItWasSeenUp) {
    owner(100, 200);
    force(1, 140, 200);
    frame_key(true);  // held from the first frame: the latch starts False
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(lines("play").size(), 0u);
    frame_key(false);
    EXPECT_EQ(gm_rdi16(statics + st::ForceKeyReleased), -1);
    trace().clear();
    frame_key(true);
    EXPECT_EQ(state(), 3) << "launched forward";
    EXPECT_EQ(cooldown(), 10);
    EXPECT_EQ(sounds(*this), std::vector<int>{SND_LAUNCH});
    EXPECT_EQ(X(), 160.0f) << "the same frame moves by 20";
    EXPECT_EQ(vx(), 19.0f) << "friction takes one unit";
    EXPECT_EQ(gm_rdi16(statics + st::ForceKeyReleased), 0);
    trace().clear();
    frame_key(true);
    EXPECT_EQ(state(), 3) << "a held key acts once";
    EXPECT_EQ(X(), 179.0f);
    EXPECT_EQ(lines("play").size(), 0u);
}

TEST_F(ForceTest, LaunchBackwardAndRecall) {
    struct rcase { int32_t state; float x, y, vx0, vy0; int32_t to; float vx, vy; bool recall; };
    const rcase cases[] = {
        {2, 30, 200, 0, 0, 4, -19, 0, false},     // launch backward
        {3, 400, 200, 0, 0, 5, -11, 0, true},     // recall from the right: only x outside its margin
        {3, 400, 150, 0, 0, 5, -11, 11, true},    // from the right and above
        {3, 400, 180, 0, 0, 5, -11, 0, true},     // exactly at the top margin (180 + 20 = the ship's y): y kept
        {4, -20, 300, 0, 0, 5, 11, -11, true},    // recall from the left and below
        {3, 120, 205, 4, 6, 1, 3, 5, true},       // inside every margin: the speeds are kept (and it attaches)
        {3, 70, 200, 4, 6, 2, 3, 5, true},        // exactly at the left margin (70 + 30 = the ship's x): kept (it attaches behind)
    };
    for (const rcase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " x " + num(c.x));
        SetUp();
        owner(100, 200);
        set_history(0, c.x, c.y);  // no homing this frame
        force(c.state, c.x, c.y, c.vx0, c.vy0);
        gm_wr16(statics + st::ForceKeyReleased, 0xFFFF);
        gm_wr32(statics + st::ForceHurryCount, 9);
        frame_key(true);
        EXPECT_EQ(state(), c.to);
        EXPECT_EQ(gm_rdi32(statics + st::ForceHurryCount), c.recall ? 0 : 9);
        EXPECT_EQ(vx(), c.vx);
        EXPECT_EQ(vy(), c.vy);
        if (!c.recall) {
            EXPECT_EQ(cooldown(), 10);
        }
    }
}

TEST_F(ForceTest, HurryFromTheThirdPressOn) {
    // From below right of the ship, from above left, and level with it on x (inside the margins).
    struct hcase { int32_t before; float fx, fy, x, y, vx, vy; };
    const hcase cases[] = {{0, 400, 300, 400, 300, -3, -3}, {1, 400, 300, 400, 300, -3, -3},
                           {2, 400, 300, 383, 283, -9, -9}, {5, 400, 300, 383, 283, -9, -9},
                           {2, 20, 100, 37, 117, 9, 9},      {2, 110, 100, 110, 117, -3, 9}};
    for (const hcase& c : cases) {
        SCOPED_TRACE("presses before " + std::to_string(c.before) + " from " + num(c.fx) + "," + num(c.fy));
        SetUp();
        owner(100, 200);
        force(5, c.fx, c.fy);
        gm_wr16(statics + st::ForceKeyReleased, 0xFFFF);
        gm_wr32(statics + st::ForceHurryCount, (uint32_t)c.before);
        frame_key(true);
        EXPECT_EQ(gm_rdi32(statics + st::ForceHurryCount), c.before + 1);
        EXPECT_EQ(state(), 5);
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Y(), c.y);
        EXPECT_EQ(vx(), c.vx);
        EXPECT_EQ(vy(), c.vy);
    }
}

TEST_F(ForceTest, ThePermutedActionTableChangesTheBody) {
    owner(100, 200);
    set_history(0, 140, 200);
    actions({B_RECALL, B_FORWARD, B_BACKWARD, B_HURRY, B_FORWARD});
    force(1, 140, 200);
    gm_wr16(statics + st::ForceKeyReleased, 0xFFFF);
    gm_wr32(statics + st::ForceHurryCount, 4);
    frame_key(true);
    EXPECT_EQ(state(), 5) << "State 1 now recalls";
    EXPECT_EQ(gm_rdi32(statics + st::ForceHurryCount), 0);
    EXPECT_TRUE(sounds(*this).empty()) << "no launch sound";

    SetUp();
    owner(100, 200);
    actions({B_RECALL, B_FORWARD, B_BACKWARD, B_HURRY, B_FORWARD});
    force(5, 400, 300);
    gm_wr16(statics + st::ForceKeyReleased, 0xFFFF);
    frame_key(true);
    EXPECT_EQ(state(), 3) << "State 5 now launches forward";
    EXPECT_EQ(cooldown(), 10);
}

TEST_F(ForceTest, LifeCycleFromTheItemToTheFront) {
    // The item leaves the Force at x -64 on the ship's y, returning; this
    // ship is further left and a little above.
    owner(-90, 190);
    force(5, -64, 240);
    int frames = 0;
    while (state() == 5 && frames < 100) {
        trace().clear();
        rnd_draws = 0;
        frame_key(false);
        frames++;
    }
    ASSERT_EQ(state(), 1) << "attached in front after " << frames << " frames";
    EXPECT_GT(frames, 1) << "it homed in first";
    EXPECT_EQ(rnd_draws, 84);
    std::vector<std::string> burst;
    for (const std::string& l : lines("particle"))
        if (l.find(" 4 5 10 1 1") != std::string::npos) burst.push_back(l);
    EXPECT_EQ(burst.size(), 21u);
    ASSERT_FALSE(lines("particle").empty());
    EXPECT_EQ(lines("particle").back(), "particle -30 195 -3 0 1 0.2 0.3 4 3 10 3 2") << "one more particle";
    EXPECT_EQ(sounds(*this), std::vector<int>{SND_ATTACH});
    ASSERT_GE(lines("particle").size(), 22u);
    EXPECT_EQ(lines("particle")[lines("particle").size() - 22],
              "particle -39.375 224.688 -6.89062 0.265625 1 0.8 0.8 4 5 10 1 1")
        << "the frame's first four draws 0.3125, 0.8671875, 0.0546875, 0.6328125: x = ShipX + 50 + 2 r1, "
           "y = ShipY + 40 r2, speeds 2 r3 - 7 and 2 r4 - 1";

    // The next frame places it in front of the ship.
    frame_key(false);
    EXPECT_EQ(X(), -50.0f);
    EXPECT_EQ(Y(), 190.0f);
    EXPECT_EQ(vx(), 0.0f);
}

TEST_F(ForceTest, AttachTestsAtTheShipsEdges) {
    struct acase { float x, y; int32_t to; };
    const acase cases[] = {
        {100, 200, 1},   // exactly ShipX: in front
        {133, 200, 1}, {134, 200, 5},
        {99, 200, 2}, {67, 200, 2}, {66, 200, 5},
        {120, 224, 5}, {120, 176, 5}, {120, 223, 1},  // the band is open
    };
    for (const acase& c : cases) {
        SCOPED_TRACE("x " + num(c.x) + " y " + num(c.y));
        SetUp();
        owner(100, 200);
        set_history(0, c.x, c.y);
        force(5, c.x, c.y);
        frame_key(false);
        EXPECT_EQ(state(), c.to);
        EXPECT_EQ(lines("play").size(), c.to == 5 ? 0u : 1u);
        EXPECT_EQ(rnd_draws, c.to == 5 ? 0 : 84);
        if (c.to == 2) {
            ASSERT_FALSE(lines("particle").empty());
            EXPECT_EQ(lines("particle").back(), "particle 96 205 5 0 1 0.2 0.3 4 3 10 3 2");
        }
        if (c.to != 5) {
            // The first spark from draws 0.3125, 0.8671875, 0.0546875, 0.6328125: in front x = ShipX + 50 + 2 r1
            // and x speed 2 r3 - 7, behind x = ShipX - 12 + 2 r1 and x speed 2 r3 - 6; y = ShipY + 40 r2,
            // y speed 2 r4 - 1 on both sides.
            const std::vector<std::string> p = lines("particle");
            ASSERT_EQ(p.size(), 22u);
            EXPECT_EQ(p[0], c.to == 1 ? "particle 150.625 234.688 -6.89062 0.265625 1 0.8 0.8 4 5 10 1 1"
                                      : "particle 88.625 234.688 -5.89062 0.265625 1 0.8 0.8 4 5 10 1 1");
        }
    }
}

TEST_F(ForceTest, StrengthRegeneratesAndHalves) {
    struct scase { int32_t state, wl, start; bool touched; int16_t armour; int32_t end; bool flag; };
    const scase cases[] = {
        {1, 2, 280, false, 0, 300, false},   // attached: +25 up to 200 + 50L
        {1, 2, 250, false, 0, 275, false},
        {1, 0, 190, false, 0, 200, false},
        {1, 2, 300, true, 0, 150, true},     // halving
        {1, 2, 70, true, 0, 40, true},       // to the floor 20 + 10L
        {1, 1, 41, true, -1, 30, false},     // armour: no flag
        {3, 1, 240, false, 0, 250, false},   // detached: cap 250
        {3, 2, 250, false, 0, 250, false},
        {3, 2, 90, true, 0, 45, true},       // floor 15 + 15L
        {3, 1, 61, true, -1, 30, false},
        {2, 2, 250, false, 0, 275, false},   // attached behind: the same rules, the box behind the ship
        {2, 1, 20, true, 0, 30, true},
        {3, 1, 20, true, 0, 30, true},       // halved below the floors: lifted to 15 + 15L detached,
        {3, 2, 40, true, 0, 45, true},
        {1, 1, 20, true, 0, 30, true},       // to 20 + 10L attached
        {1, 2, 30, true, 0, 40, true},
    };
    for (const scase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " L " + std::to_string(c.wl) + " from " +
                     std::to_string(c.start));
        SetUp();
        owner(100, 200, c.wl);
        force(c.state, 400, 300, 0, 0, 0, c.start);
        set_history(0, 400, 300);
        if (c.touched) left_over.assign({0});
        if (c.armour) armour.assign({c.armour});
        gm_wr16(statics + st::ForceHitFlag, 0xFFFF);
        frame_key(false);
        EXPECT_EQ(strength(), c.end);
        EXPECT_EQ(gm_rdi16(statics + st::ForceHitFlag), c.flag ? -1 : 0) << "cleared at the start of the frame";
        const std::vector<std::string> hits = lines("hit");
        ASSERT_FALSE(hits.empty());
        const std::string box = c.state == 1   ? "148 208 196 256 "
                                : c.state == 2 ? "68 208 116 256 "
                                               : "408 308 456 356 ";
        EXPECT_EQ(hits[0], "hit " + box + std::to_string(c.start) + " 0 0 -1 0 0 0 " + std::to_string(0));
    }
}

TEST_F(ForceTest, SlideTakesTheFirstFreePosition) {
    struct pcase { int blocked; float x, y, vx, vy; };
    const pcase cases[] = {
        {0, 304, 302, 3, 1},
        {1, 300, 302, 3, 1},
        {2, 304, 300, 3, 1},
        {3, 300, 300, 3, 1},
        {4, 297, 300, 3, 1},
        {5, 295, 295, -4, -4},   // stuck: back by the scroll, then pushed toward the ship
    };
    for (const pcase& c : cases) {
        for (int32_t clock : {20, 21}) {
            SCOPED_TRACE("blocked " + std::to_string(c.blocked) + " clock " + std::to_string(clock));
            SetUp();
            owner(100, 100);
            set_history(0, 300, 300);
            gm_wrf(drift + rec::SlotPoolSettingRecord::Speed, 1.5f);
            gm_wr32(me + me::StageClock, (uint32_t)clock);
            force(5, 300, 300, 4, 2);
            found.assign(c.blocked, (int16_t)-1);
            frame_key(false);
            EXPECT_EQ(X(), c.x);
            EXPECT_EQ(Y(), c.y);
            EXPECT_EQ(vx(), c.vx);
            EXPECT_EQ(vy(), c.vy);
            const std::vector<std::string> solid = lines("overlap");
            ASSERT_EQ(solid.size(), (size_t)std::min(c.blocked + 1, 5));
            const char* firsts[5] = {"overlap 312 310 360 358 -1 0", "overlap 308 310 356 358 -1 0",
                                     "overlap 312 308 360 356 -1 0", "overlap 308 308 356 356 -1 0",
                                     "overlap 305 308 353 356 -1 0"};
            for (size_t k = 0; k < solid.size(); k++) EXPECT_EQ(solid[k], firsts[k]);
            int tints = 0;
            for (const std::string& l : lines("particle")) tints += l.find(" 64 0 20 2 10") != std::string::npos;
            EXPECT_EQ(tints, c.blocked == 5 && clock == 20 ? 1 : 0);
        }
    }
}

TEST_F(ForceTest, RetreatProbesAndThePushByAnObject) {
    // Touched, then the probes: clear at the first, at the second, or never.
    struct rcase { int clear_at; float x, y; };
    const rcase cases[] = {{1, 300, 304}, {2, 304, 300}, {0, 304, 295}};
    for (const rcase& c : cases) {
        SCOPED_TRACE("clear at probe " + std::to_string(c.clear_at));
        SetUp();
        owner(100, 100);
        set_history(0, 600, 600);
        force(3, 300, 300, 4, 4, 1, 100);
        gm_wrf(object(3) + rec::ObjectRecord::VelX, 8.0f);
        gm_wrf(object(3) + rec::ObjectRecord::VelY, -12.0f);
        left_over.assign({0});
        hit_object.assign({5, 6, 7, 3});
        for (int k = 1; k <= 3; k++) left_over.push_back(k == c.clear_at ? -1 : 0);
        frame_key(false);
        const std::vector<std::string> hits = lines("hit");
        ASSERT_EQ(hits.size(), c.clear_at ? (size_t)c.clear_at + 1 : 4u);
        const char* probes[3] = {"hit 308 312 356 360 -1", "hit 312 308 360 356 -1", "hit 308 308 356 356 -1"};
        for (size_t k = 1; k < hits.size(); k++) EXPECT_EQ(hits[k].substr(0, 22), probes[k - 1]);
        if (c.clear_at == 0) {
            EXPECT_EQ(gm_rdi32(statics + st::ForceProbeObject), 3);
            // SpeedX 8 / 4 + 2 = 4, SpeedY -12 / 4 - 2 = -5; moved, then friction.
            EXPECT_EQ(vx(), 3.0f);
            EXPECT_EQ(vy(), -4.0f);
            EXPECT_EQ(count_prefix(lines("particle"), "particle 304 295 0 0 0.375 0.2 0.375 64 0 12 2 10"), 1)
                << "the tinted spark where the push left it";
        } else {
            EXPECT_EQ(vx(), 3.0f);
            EXPECT_EQ(vy(), 3.0f);
        }
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Y(), c.y);
    }
}

TEST_F(ForceTest, PushBySolidArmouredObjectOrStillObject) {
    struct ocase { float ovx, ovy; int32_t solid; int16_t armour; float x, y; bool spark; float ship_x = 100, ship_y = 100; };
    const ocase cases[] = {
        {0, 0, 0, 0, 295, 295, true},     // no motion: the push-out toward the ship
        {0, 0, 0, 0, 300, 295, true, 210, 100},  // exactly 90 right of the ship: no push on x
        {0, 0, 0, 0, 300, 295, true, 350, 100},  // exactly 50 left of it
        {0, 0, 0, 0, 305, 295, true, 356, 100},  // further left: pushed right
        {0, 0, 0, 0, 295, 300, true, 100, 299},  // exactly 1 below the ship: no push on y
        {0, 0, 0, 0, 295, 300, true, 100, 301},  // exactly 1 above it: no push on y either
        {0, 0, 0, 0, 295, 305, true, 100, 306},  // above it: pushed down
        {8, 0, -1, -1, 295, 295, false},  // armoured solid: push-out, no spark
        {8, 0, -1, 0, 304, 300, true},    // solid, not armoured: its motion
    };
    for (const ocase& c : cases) {
        SCOPED_TRACE("object " + num(c.ovx) + " solid " + std::to_string(c.solid) + " ship " + num(c.ship_x) + "," +
                     num(c.ship_y));
        SetUp();
        owner(c.ship_x, c.ship_y);
        set_history(0, 600, 600);
        force(3, 300, 300, 0, 0, 1, 100);
        gm_wrf(object(2) + rec::ObjectRecord::VelX, c.ovx);
        gm_wrf(object(2) + rec::ObjectRecord::VelY, c.ovy);
        gm_wr32(object(2) + rec::ObjectRecord::Solid, (uint32_t)c.solid);
        left_over.assign({0, 0, 0, 0});
        hit_object.assign({0, 0, 0, 2});
        armour.assign({c.armour, c.armour, c.armour, c.armour});
        frame_key(false);
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Y(), c.y);
        int sparks = 0;
        for (const std::string& l : lines("particle")) sparks += l.find(" 64 0 12 2 10") != std::string::npos;
        EXPECT_EQ(sparks, c.spark ? 1 : 0);
    }
}

// A free Force slows by one unit a frame down to the friction limit, then
// homes on the owner's position ten frames ago: on both axes at 3 while
// returning, on y only at 2 while free; inside the margins (4 returning, 6
// free) it stays still.
TEST_F(ForceTest, FrictionThenHomingByState) {
    struct hcase { int32_t state; float vx0, vy0, hx, hy; int32_t to; float vx, vy; };
    const hcase cases[] = {
        {5, 0, 0, 310, 310, 5, 3, 3},     {5, 0, 0, 290, 290, 5, -3, -3},
        {5, 0, 0, 304, 296, 5, 0, 0},     {5, 0, 0, 296, 304, 5, 0, 0},   // exactly at the margins
        {5, 0, 0, 305, 295, 5, 3, -3},
        {5, 1, -1, 310, 310, 5, 3, 3},    // speed 1 is at the friction limit: stopped, then homing
        {5, 5, -5, 310, 310, 5, 4, -4},   // faster: friction only
        {4, 0, 0, 310, 310, 4, 0, 2},     {4, 0, 0, 290, 290, 4, 0, -2},
        {4, 0, 0, 290, 294, 4, 0, 0},     {4, 0, 0, 290, 293, 4, 0, -2},  // the free margin is 6
        {3, 0, 0, 310, 310, 4, 0, 2},     // turns back at the side line first, still free
    };
    for (const hcase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " history " + num(c.hx) + "," + num(c.hy) + " speed " +
                     num(c.vx0));
        SetUp();
        owner(400, 100);
        set_history(0, c.hx, c.hy);
        force(c.state, 300, 300, c.vx0, c.vy0);
        frame_key(false);
        EXPECT_EQ(state(), c.to);
        EXPECT_EQ(X(), 300 + c.vx0);
        EXPECT_EQ(Y(), 300 + c.vy0);
        EXPECT_EQ(vx(), c.vx);
        EXPECT_EQ(vy(), c.vy);
    }
}

// At rest a free Force turns back at its side's limits (front 200 To 560,
// back 56 To 300) and changes side across the line 32 right of the ship;
// moving, it leaves a trail and neither turns nor changes side.
TEST_F(ForceTest, FreeSidesTurnAtTheirLimitsAtRest) {
    struct scase { int32_t state; float ship_x, x, vx0; int32_t to; float ex, evx; bool trail; };
    const scase cases[] = {
        {3, 100, 199, 0, 3, 202, 2, false},  {3, 100, 200, 0, 3, 200, 0, false},
        {3, 100, 560, 0, 3, 560, 0, false},  {3, 100, 561, 0, 3, 558, -2, false},
        {3, 100, 131, 0, 4, 134, 2, false},  {3, 100, 132, 0, 3, 135, 2, false},
        {3, 100, 120, -5, 3, 115, -4, true},
        {4, 400, 300, 0, 4, 300, 0, false},  {4, 400, 301, 0, 4, 298, -2, false},
        {4, 400, 56, 0, 4, 56, 0, false},    {4, 400, 55, 0, 4, 58, 2, false},
        {4, 400, 432, 0, 4, 429, -2, false}, {4, 400, 433, 0, 3, 430, -2, false},
        {4, 400, 500, 5, 4, 505, 4, true},
    };
    for (const scase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " at " + num(c.x) + " speed " + num(c.vx0));
        SetUp();
        owner(c.ship_x, 100);
        set_history(0, c.x, 300);
        force(c.state, c.x, 300, c.vx0, 0);
        frame_key(false);
        EXPECT_EQ(state(), c.to);
        EXPECT_EQ(X(), c.ex);
        EXPECT_EQ(vx(), c.evx);
        EXPECT_EQ(count_prefix(lines("particle"), "particle " + num(c.x) + " 300 0 0 1 0.2 0.3 64 0 5 1 0"),
                  c.trail ? 1 : 0);
    }
}

TEST_F(ForceTest, ScreenLimitsStoreTheFixedValues) {
    struct lcase { float x, y, ex, ey; };
    const lcase cases[] = {{-101, 300, -64, 300}, {701, 300, 736, 300}, {300, -41, 300, -20},
                           {300, 481, 300, 506}, {-100, 480, -100, 480},
                           // NaN (a damaged restart save) compares below the left and top limits.
                           {std::nanf(""), std::nanf(""), -64, -20}};
    for (const lcase& c : cases) {
        SCOPED_TRACE("at " + num(c.x) + "," + num(c.y));
        SetUp();
        owner(100, 100);
        set_history(0, c.x, c.y);
        force(5, c.x, c.y);
        frame_key(false);
        EXPECT_EQ(X(), c.ex);
        EXPECT_EQ(Y(), c.ey);
    }
}

TEST_F(ForceTest, DrawingByLevel) {
    for (int32_t level : {0, 1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        SetUp();
        owner(100, 100);
        set_history(0, 300, 300);
        force(5, 300, 300, 0, 0, level);
        gm_wr32(f + 0x20, 2);
        gm_wr32(f + 0x24, 3);
        gm_wr32(me + me::StageClock, 7);
        frame_key(false);
        EXPECT_EQ(gm_rdi32(f + 0x20), 3) << "the animation steps";
        EXPECT_EQ(gm_rdi32(f + 0x24), 0);
        const int S = (2 - level) * 8;
        const std::vector<std::string> c = lines("corners");
        ASSERT_EQ(c.size(), (size_t)(2 + 10 * (2 * level + 3)));
        EXPECT_EQ(c[0], "corners 7 " + num(300 + S) + " " + num(300 + S) + " " + num(364 - S) + " " + num(364 - S));
        EXPECT_EQ(c.back(), "corners 7 " + num(304 + S) + " " + num(304 + S) + " " + num(360 - S) + " " + num(360 - S));
        // sin -0.25, cos 0.5: x = 300 - 0.25 (30 - S \ 2) + 28, y = 26 + 300 + 5 * 0.5.
        const float sx = (float)(300 + -0.25 * (30 - S / 2) + 28.0), sy = 328.5f;
        EXPECT_EQ(c[1], "corners 7 " + num(sx) + " " + num(sy) + " " + num(sx + 4) + " " + num(sy + 4));
        const std::vector<std::string> col = lines("colour");
        ASSERT_GE(col.size(), 2u);
        EXPECT_EQ(col[0], "colour 7 " + num((float)(0.5 - level * 0.25 + 0.125)) + " 0.2 " +
                              num((float)(level * 0.25 + 0.125)) + " 1");
        ASSERT_EQ(col.size(), (size_t)(2 + 10 * (2 * level + 3)));
        // Each ring's sparks fade in with their step: alpha i / 10, from 0.1 again on every ring.
        for (int k = 0; k < 10 * (2 * level + 3); k++)
            EXPECT_EQ(col[1 + k], "colour 7 1 1 0.2 " + num((float)((k % 10 + 1) / 10.0))) << k;
        EXPECT_EQ(col.back(), "colour 7 1 1 1 0.7");
        EXPECT_EQ(lines("sprite"), std::vector<std::string>{"sprite " + std::to_string(100 + level + 9) + " 300 300 -1"})
            << "element Level + 3 AnimFrame of the pictures";
        const std::vector<std::string> sins = lines("sin");
        ASSERT_EQ(sins.size(), (size_t)(10 * (2 * level + 3)));
        EXPECT_EQ(word(sins[0], 1), "16") << "a = (1 + 7) * 2, ring 1";
        EXPECT_EQ(word(sins[10], 1), "32") << "ring 2 turns twice as fast";
        EXPECT_EQ(word(lines("cos").at(10), 1), "48");
        EXPECT_EQ(count_prefix(lines("draw"), "draw 7 0"), 10 * (2 * level + 3));
        EXPECT_EQ(count_prefix(lines("draw"), "draw 7 -1"), 2);
    }

    // Apart on x and y: the glow, an orbit spark and the core each take x from X and y from Y.
    SetUp();
    owner(100, 100);
    set_history(0, 300, 310);
    force(5, 300, 310, 0, 0, 1);
    gm_wr32(me + me::StageClock, 7);
    frame_key(false);
    const std::vector<std::string> c = lines("corners");
    ASSERT_EQ(c.size(), 52u);
    EXPECT_EQ(c[0], "corners 7 308 318 356 366");
    EXPECT_EQ(c[1], "corners 7 321.5 338.5 325.5 342.5") << "x = 300 - 0.25 (30 - 4) + 28, y = 26 + 310 + 5 * 0.5";
    EXPECT_EQ(c.back(), "corners 7 312 322 352 362");
    ASSERT_EQ(lines("sprite").size(), 1u);
    EXPECT_EQ(lines("sprite").at(0).substr(lines("sprite").at(0).find(' ', 7)), " 300 310 -1") << "the body at (X, Y)";
}

TEST_F(ForceTest, UndrawnFrameAnimatesAndBlocks) {
    owner(100, 100);
    set_history(0, 300, 300);
    force(5, 300, 300);
    gm_wr32(f + 0x20, 6);
    gm_wr32(f + 0x24, 3);
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr16(statics + st::ForceHitFlag, 0xFFFF);
    left_over.assign({0});  // the contact touched: the flash would show in a drawn frame
    projectile(0, 320, 320, 40.4f);
    frame_key(false);
    EXPECT_EQ(gm_rdi32(f + 0x20), 0) << "frame 6 wraps to 0";
    EXPECT_EQ(gm_rdi16(statics + st::ForceHitFlag), -1);
    EXPECT_TRUE(lines("corners").empty());
    EXPECT_TRUE(lines("draw").empty());
    EXPECT_TRUE(lines("sprite").empty());
    EXPECT_EQ(lines("score"), std::vector<std::string>{"score 40 332 332 -1 0"});
    EXPECT_EQ(lines("free"), std::vector<std::string>{"free 0"});
    int flashes = 0;
    for (const std::string& l : lines("particle")) flashes += l.find(" 64 6 8 2 10") != std::string::npos;
    EXPECT_EQ(flashes, 0);

    // The animation's edges: the fourth tick steps the frame, frame 6 is shown before it wraps.
    struct acase { int32_t frame, tick, frame_after, tick_after; };
    for (const acase& a : {acase{5, 3, 6, 0}, acase{2, 2, 2, 3}, acase{6, 2, 6, 3}}) {
        SCOPED_TRACE("frame " + std::to_string(a.frame) + " tick " + std::to_string(a.tick));
        SetUp();
        owner(100, 100);
        set_history(0, 300, 300);
        force(5, 300, 300);
        gm_wr32(f + 0x20, (uint32_t)a.frame);
        gm_wr32(f + 0x24, (uint32_t)a.tick);
        gm_wr16(me + me::DrawThisFrame, 0);
        frame_key(false);
        EXPECT_EQ(gm_rdi32(f + 0x20), a.frame_after);
        EXPECT_EQ(gm_rdi32(f + 0x24), a.tick_after);
    }
}

TEST_F(ForceTest, ProjectileBlocking) {
    owner(100, 100);
    set_history(0, 300, 300);
    force(5, 300, 300);
    // The Force's box is (308, 308)-(356, 356).
    projectile(0, 346, 346, 10.0f);       // overlaps
    projectile(1, 356, 320);              // touches the right edge only: passes
    projectile(2, 298, 320, 10, 0, 0, 10, 10);   // touches the left edge (298 + 10 = 308): passes
    projectile(3, 320, 320);
    gm_wr16(poolb + 276u * 3 + 0x10, 0);  // inactive
    projectile(4, 320, 320);
    gm_wr32(poolb + 276u * 4 + 0x2C, (uint32_t)-1);  // a shock ring
    projectile(5, 320, 320);
    gm_wr32(poolb + 276u * 5 + 0x34, 0);
    gm_wr16(part(1, 0) + 0x1C, 0xFFFF);   // its part cannot be blocked
    projectile(6, 300, 300, 2.5f, 0, 0, 20, 20);  // overlaps
    projectile(7, 320, 320);
    gm_wr32(poolb + 276u * 7 + 0x30, 9);  // a gun type outside the table reads the flag 0
    projectile(8, 320, 310, 0.5f);
    gm_wr32(poolb + 276u * 8 + 0x34, 40); // a missing part reads the flag 0
    projectile(9, 320, 298);              // touches the top edge only (298 + 10 = 308): passes
    projectile(10, 320, 356);             // touches the bottom edge only: passes
    frame_key(false);
    EXPECT_EQ(lines("score"), (std::vector<std::string>{"score 10 332 332 -1 0", "score 2 332 332 -1 0",
                                                        "score 50 332 332 -1 0", "score 0 332 332 -1 0"}));
    EXPECT_EQ(lines("free"), (std::vector<std::string>{"free 0", "free 6", "free 7", "free 8"}));
    int flashes = 0;
    for (const std::string& l : lines("particle")) flashes += l == "particle 300 300 0 0 1 1 0.2 64 0 20 2 10";
    EXPECT_EQ(flashes, 1) << "one flash however many were blocked";

    // Apart on x and y: the score shows 32 right of and 32 below the Force's own corner.
    SetUp();
    owner(100, 100);
    set_history(0, 300, 310);
    force(5, 300, 310);
    projectile(0, 320, 330);
    frame_key(false);
    EXPECT_EQ(lines("score"), std::vector<std::string>{"score 50 332 342 -1 0"});
}

TEST_F(ForceTest, HitFlashNeedsADrawnFrameAndTheFlag) {
    struct fcase { bool drawn, touched; int16_t armour; int32_t clock; bool flash, white; };
    const fcase cases[] = {
        {true, true, 0, 10, true, true}, {true, true, 0, 11, true, false}, {true, true, -1, 10, false, false},
        {true, false, 0, 10, false, false}, {false, true, 0, 10, false, false},
    };
    for (const fcase& c : cases) {
        SCOPED_TRACE(std::string(c.drawn ? "drawn" : "skipped") + (c.touched ? " touched" : "") + " clock " +
                     std::to_string(c.clock));
        SetUp();
        owner(100, 100);
        set_history(0, 300, 300);
        force(5, 300, 300, 0, 0, 1);
        gm_wr32(f + 0x20, 4);
        gm_wr32(me + me::StageClock, (uint32_t)c.clock);
        gm_wr16(me + me::DrawThisFrame, c.drawn ? 0xFFFF : 0);
        if (c.touched) left_over.assign({0, -1});
        if (c.armour) armour.assign({c.armour});
        frame_key(false);
        int white = 0;
        for (const std::string& l : lines("particle")) white += l == "particle 300 300 0 0 1 1 1 64 6 8 2 10";
        EXPECT_EQ(white, c.white ? 1 : 0);
        const std::vector<std::string> col = lines("colour"), dr = lines("draw");
        EXPECT_EQ(!col.empty() && col.back() == "colour 7 1 0.1 0.1 1", c.flash);
        if (c.flash) {
            ASSERT_GE(dr.size(), 2u);
            EXPECT_EQ(dr[dr.size() - 2], "draw 7 -1") << "the core again, in red";
            EXPECT_EQ(dr.back(), "draw " + std::to_string(100 + 1 + 12) + " -1") << "the body once more, additive";
        }
    }
}

namespace {
int g_log_lines = 0;
void count_log(void*, int, SDL_LogPriority, const char* m) { g_log_lines += strstr(m, "g_004DD5F0") != nullptr; }
}  // namespace

TEST_F(ForceTest, SavedLevelAndFrameOutsideTheirRanges) {
    SDL_LogOutputFunction old_fn;
    void* old_data;
    SDL_LogGetOutputFunction(&old_fn, &old_data);
    SDL_LogSetOutputFunction(count_log, nullptr);
    g_log_lines = 0;
    owner(100, 100);
    set_history(0, 300, 300);
    force(5, 300, 300, 0, 0, 1000000000);
    projectile(0, 320, 320);
    frame_key(false);
    frame_key(false);
    SDL_LogSetOutputFunction(old_fn, old_data);
    EXPECT_EQ(g_log_lines, 1) << "one log line";
    EXPECT_TRUE(lines("sprite").empty()) << "no body";
    EXPECT_TRUE(lines("sin").empty()) << "no rings";
    EXPECT_EQ(lines("free"), (std::vector<std::string>{"free 0", "free 0"})) << "it still blocks";
    EXPECT_EQ(gm_rdi32(f + 0x04), 1000000000) << "the stored level stays";

    for (int32_t frame_no : {-5, 8, 7}) {
        SCOPED_TRACE("frame " + std::to_string(frame_no));
        SetUp();
        owner(100, 100);
        set_history(0, 300, 300);
        force(5, 300, 300, 0, 0, 2);
        gm_wr32(f + 0x20, (uint32_t)frame_no);
        gm_wr32(f + 0x24, 0);
        frame_key(false);
        // 7 is no frame of the animation, but the table holds its picture
        // (frames 0 To 7): the body shows it, as it shows any stored frame.
        if (frame_no == 7) {
            EXPECT_EQ(lines("sprite"), std::vector<std::string>{"sprite " + std::to_string(100 + 2 + 3 * 7) + " 300 300 -1"});
        } else {
            EXPECT_TRUE(lines("sprite").empty());
        }
        EXPECT_EQ(lines("sin").size(), 70u) << "the rings are drawn";
    }
}
