// The chain device: segments following their leads and turning, the
// lightning to the nearest part in reach, the satellites, the FORCE special,
// and the players it runs for.
#include <cmath>
#include "homing_kit.h"
#include "game/common/gk.h"
#include "vbrt/variant.h"

using namespace wpt;

class ChainTest;
static ChainTest* g_c = nullptr;

class ChainTest : public HomingTest {
public:
    enum : uint32_t { CHAIN = 0x004E0ED0u };
    enum : int32_t { SAT0 = 20 };
    uint32_t trail = 0;
    std::map<int32_t, bool> force;   // key rows whose FORCE is held
    std::vector<int32_t> seeds;      // LoopI as each bolt finds it through its seed

    void SetUp() override {
        HomingTest::SetUp();
        g_c = this;
        force.clear();
        seeds.clear();
        gi_lit_r4(0x401410, 360.0f);
        gi_lit_r4(0x401888, 16.0f);
        gi_lit_r8(0x402360, 0.0);
        gi_lit_r4(0x40268C, 1000.0f);
        gi_lit_r4(0x401754, 40.0f);
        gi_lit_r4(0x402688, 8.0f);
        gi_lit_r4(0x402684, 0.5f);
        gi_lit_r4(0x401838, 0.5f);
        uint32_t sats = gi_declared_array("me", me, me::ChainSatelliteQuads);
        for (int i = 0; i < 10; i++) gm_wr32(sats + 4u * i, (uint32_t)(SAT0 + i));
        chain_ship(0, 100.0f, 200.0f, 2);
        gm_wr32(gd::LastPlayerIndex, 0);
        trail = segments(1);
        rest(0, 107.0f, 207.0f);
        gm_wr32(me + me::TrailCount, (uint32_t)-1);  // no segments unless a test makes them
        gi_trace_form1(f1::g_004DD0F0, "create", "LLFFFFfFL");
        gi_trace_form1(f1::g_005353A0, "bolt", "FFFFFvFFFF.I", [](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(gm_rd16(a[11]), VT_I4 | VT_BYREF) << "the seed refers to LoopI";
            EXPECT_EQ(gm_rd32(a[11] + 8), g_c->me + me::LoopI);
            g_c->seeds.push_back(gm_rdi32(g_c->me + me::LoopI));
            return 0u;
        });
        gi_trace_form1(f1::g_00550060, "force", "LI", [](guest_cpu*, const std::vector<uint32_t>& a) {
            auto it = g_c->force.find(gm_rdi32(a[1]));
            gm_wr16(a[2], it != g_c->force.end() && it->second ? 0xFFFF : 0);
            return 0u;
        });
    }
    void chain_ship(int p, float x, float y, int32_t level) {
        gm_wrf(player(p) + rec::PlayerRecord::ShipX, x);
        gm_wrf(player(p) + rec::PlayerRecord::ShipY, y);
        gm_wr32(player(p) + rec::PlayerRecord::WeaponLevel, (uint32_t)level);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::ShipKind, 2);
    }
    uint32_t seg(int i) const { return gk_elem(trail, i); }
    float hx(int i, int j) const { return gm_rdf(seg(i) + 0x08 + 4u * j); }
    float hy(int i, int j) const { return gm_rdf(seg(i) + 0x34 + 4u * j); }
    // Segment i at rest on (x, y): every history point there.
    void rest(int i, float x, float y) {
        for (int j = 0; j <= 10; j++) {
            gm_wrf(seg(i) + 0x08 + 4u * j, x);
            gm_wrf(seg(i) + 0x34 + 4u * j, y);
        }
    }
    float angle_of(int i) const { return gm_rdf(seg(i) + 0x60); }
    int run() { return gi_run(CHAIN, {me}).exit; }
};

// Segment 0 rests on its lead and turns 1 degree toward 0; segment 1 moves
// and turns 10; segment 2 leads from segment 1's oldest point as this pass
// left it, so it rests too. Drawn: a quad twice and a band per segment.
TEST_F(ChainTest, SegmentsFollowAndTurn) {
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "not drawn");
        SetUp();
        gm_wr16(me + me::DrawThisFrame, drawn ? 0xFFFF : 0);
        trail = segments(3);
        rest(0, 107.0f, 207.0f);
        gm_wrf(seg(0) + 0x60, 5.0f);
        // Segment 1's points differ on both axes (its y falls back 1 a point
        // from 207), so that each step reads its own point and axis.
        for (int j = 0; j <= 10; j++) {
            gm_wrf(seg(1) + 0x08 + 4u * j, 50.0f - j);
            gm_wrf(seg(1) + 0x34 + 4u * j, 207.0f + j);
        }
        gm_wrf(seg(1) + 0x60, 100.0f);
        rest(2, 41.0f, 216.0f);
        gm_wrf(seg(2) + 0x60, 0.5f);
        angle = 0.0f;  // the motion's angle: heading -360, raised to 0
        cosv = 0.625f;  // a band along a direction neither level nor upright
        sinv = -0.375f;
        ASSERT_EQ(run(), 0);

        EXPECT_EQ(angle_of(0), 4.0f) << "at rest: 1 degree";
        EXPECT_EQ(angle_of(1), 90.0f) << "moving: 10 degrees";
        EXPECT_EQ(angle_of(2), 360.0f) << "0 or below takes a turn";
        EXPECT_EQ(gm_rdf(seg(1) + 0), 40.0f) << "the segment sits on its oldest point";
        EXPECT_EQ(hx(1, 0), 107.0f);
        EXPECT_EQ(hx(1, 1), 50.0f);
        EXPECT_EQ(hx(1, 10), 41.0f);
        EXPECT_EQ(gm_rdf(seg(1) + 4), 217.0f) << "and on its oldest point's y";
        for (int j : {0, 1, 10}) EXPECT_EQ(hy(1, j), j == 0 ? 207.0f : 206.0f + j) << j;
        EXPECT_EQ(hx(2, 0), 41.0f) << "segment 2 did not move";
        EXPECT_EQ(hy(2, 0), 216.0f);
        EXPECT_EQ(lines("angle"), std::vector<std::string>{"angle 57 0 0"});
        if (drawn) {
            EXPECT_EQ(lines("colour").size(), 3u);
            EXPECT_EQ(lines("colour").at(0), "colour 8 0.2 0.1 0.1 0.8");
            EXPECT_EQ(lines("corners").at(1), "corners 8 33 210 56 233");
            EXPECT_EQ(lines("draw").size(), 6u);
            EXPECT_EQ(lines("draw").at(2), "draw 8 0");
            EXPECT_EQ(lines("draw").at(3), "draw 8 -1");
            // From the centre (40 + 7, 217 + 7) by 7 along (cos, sin).
            EXPECT_EQ(lines("beam").at(1), "beam 47 224 51.375 221.375 3 1 1 0.3 0.5 1 1 1 0.1 -1");
            EXPECT_EQ(lines("cos").at(1).substr(0, 7), "cos 90 ") << "segment 1's heading";
        } else {
            EXPECT_TRUE(lines("colour").empty());
            EXPECT_TRUE(lines("beam").empty());
        }
    }
}

// The side of the turn against the image's side value (-3 here): a target
// exactly 3 below the angle turns down by the step, one above it goes
// straight to the target.
TEST_F(ChainTest, TurnSideAtTheImagesValue) {
    gi_lit_r8(0x402360, -3.0);
    struct tcase { float angle, after; };
    for (const tcase& c : {tcase{3.0f, 2.0f}, tcase{2.5f, 360.0f}, tcase{4.0f, 3.0f}}) {
        SCOPED_TRACE(c.angle);
        gm_wrf(seg(0) + 0x60, c.angle);
        gm_wr32(me + me::TrailCount, 0);
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(gm_rdi32(statics + st::ChainTurnTarget), 0) << "at rest: the target 0";
        EXPECT_EQ(angle_of(0), c.after);
    }
}

// The target is raised by whole turns while that brings it nearer; a NaN
// angle (a damaged restart save) compares nearer for ever, and an angle past
// the Long range is never reached by the target: both turns end.
TEST_F(ChainTest, TheTurnEndsForANaNOrFarAngle) {
    trail = segments(2);
    rest(0, 107.0f, 207.0f);
    rest(1, 107.0f, 207.0f);
    gm_wrf(seg(0) + 0x60, std::nanf(""));
    gm_wrf(seg(1) + 0x60, 3.0e9f);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(std::isnan(angle_of(0)));
    EXPECT_EQ(angle_of(1), 3.0e9f);
    EXPECT_GT(gm_rdi32(statics + st::ChainTurnTarget), 2147483647 - 360);
}

// The lightning from (160, 220) strikes a part whose centre is 169 away
// (rounded), not one 170 away; four bolts and two seeds only when drawn.
TEST_F(ChainTest, LightningReach) {
    struct row { const char* name; float dx; bool drawn; bool strikes; };
    const row rows[] = {
        {"169", 169.0f, true, true}, {"169.4 rounds to 169", 169.4f, true, true},
        {"169.5 rounds to 170", 169.5f, true, false}, {"170", 170.0f, true, false},
        {"169 not drawn", 169.0f, false, true},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        gm_wr16(me + me::TrailFlagA, 0xFFFF);
        gm_wr16(me + me::DrawThisFrame, w.drawn ? 0xFFFF : 0);
        gm_wr32(me + me::StageClock, 5);
        cosv = 0.5f;
        set_entry(0, 0, Q13);
        gm_wr32(sprite(Q13) + rec::SpriteDefRecord::OutlineTop, 1);  // a collision outline
        add_object(0, 160.0f + w.dx - 16.0f, 212.0f, 1);
        gm_wr16(part(0, 0) + 0x44, 0);   // present or not does not matter to the lightning
        rnd = {0.25f, 0.75f};
        ASSERT_EQ(run(), 0);
        const std::vector<std::string> bolts = lines("bolt");
        if (!w.strikes) {
            EXPECT_TRUE(bolts.empty());
            EXPECT_TRUE(lines("hit").empty());
            EXPECT_EQ(gm_rdi32(statics + st::ChainTargetObject), -1);
            continue;
        }
        const std::string tx = num(gk_r4(160.0 + w.dx));
        EXPECT_EQ(lines("hit"), std::vector<std::string>{"hit " + std::to_string((int)std::nearbyint(160.0 + w.dx - 1)) +
                                                          " 219 " + std::to_string((int)std::nearbyint(160.0 + w.dx + 1)) +
                                                          " 221 10 -1 0 -1 0 0 0 0"});
        if (!w.drawn) {
            EXPECT_TRUE(bolts.empty());
            EXPECT_EQ(rnd_draws, 0);
            continue;
        }
        ASSERT_EQ(bolts.size(), 4u);
        EXPECT_EQ(bolts[0], "bolt 160 218.5 " + tx + " 220 10 4 30 0.7 0 0 0");
        EXPECT_EQ(bolts[1], "bolt 160 218.5 " + tx + " 220 5 4 30 0 0 0 0");
        EXPECT_EQ(bolts[2], "bolt 160 221.5 " + tx + " 220 10 4 30 0.7 0 0 0");
        EXPECT_EQ(bolts[3], "bolt 160 221.5 " + tx + " 220 5 4 30 0 0 0 0");
        EXPECT_EQ(seeds, (std::vector<int32_t>{250, 250, 750, 750}));
        EXPECT_EQ(rnd_draws, 2);
        // cos(2 StageClock) before each bolt (the result cell as each call finds it).
        EXPECT_EQ(lines("cos"), (std::vector<std::string>{"cos 10 0", "cos 10 0.5", "cos 10 0.5", "cos 10 0.5"}));
    }
}

// The satellites hit with 20 each and fire a pair only with SHOOT held, u
// below the chance and TrailFlagC set; v picks the side; a clock past 16 bits
// turns and pictures them by all its bits.
TEST_F(ChainTest, SatellitesHitAndFire) {
    struct row { const char* name; bool shoot; float u; int16_t flag_c; float v; int pairs; float vx; float x2; };
    const row rows[] = {
        {"fires right", true, 0.25f, -1, 0.25f, 2, 9.0f, 140.0f},
        {"fires left", true, 0.25f, -1, 0.75f, 2, -9.0f, 133.0f},
        {"v at the right chance: left", true, 0.25f, -1, 0.5f, 2, -9.0f, 133.0f},
        {"SHOOT up", false, 0.25f, -1, 0.25f, 0, 0, 0},
        {"u at the chance", true, 0.5f, -1, 0.25f, 0, 0, 0},
        {"flag off", true, 0.25f, 0, 0.25f, 0, 0, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        gm_wr16(me + me::TrailFlagB, 0xFFFF);
        gm_wr16(me + me::TrailFlagC, (uint16_t)w.flag_c);
        gm_wr32(me + me::StageClock, 7);
        cosv = 0.5f;
        sinv = -0.25f;
        shoot[0] = w.shoot;
        rnd = w.pairs ? std::deque<float>{w.u, w.v, w.u, w.v} : std::deque<float>{w.u, w.u};
        ASSERT_EQ(run(), 0);
        // At (100 + 20 + 40 cos, 200 + 20 + 8 sin), picture (7 \ 3) Mod 10 = 2.
        EXPECT_EQ(lines("sprite"), (std::vector<std::string>(2, "sprite 22 133 211 -1")));
        EXPECT_EQ(lines("hit"), (std::vector<std::string>{"hit 133 211 147 225 20 -1 0 -1 0 0 0 0",
                                                          "hit 133 211 147 225 20 -1 0 -1 0 0 0 20"}));
        // 8 and 9 times the clock plus the phase (the result cell as each call finds it).
        EXPECT_EQ(lines("cos"), (std::vector<std::string>{"cos 56 0", "cos 236 -0.25"}));
        EXPECT_EQ(lines("sin"), (std::vector<std::string>{"sin 63 0.5", "sin 243 0.5"}));
        EXPECT_EQ(rnd_draws, w.pairs ? 4 : 2) << "v only when the satellite fires";
        std::vector<std::string> want;
        for (int k = 0; k < w.pairs; k++) {
            want.push_back("create 1 -2 137 215 " + num(w.vx) + " 0 1 130 0");
            want.push_back("create 1 -2 " + num(w.x2) + " 215 " + num(w.vx) + " 0 1 130 0");
        }
        EXPECT_EQ(lines("create"), want);
    }

    // A frame not drawn: no pictures, the same hits and pairs.
    SetUp();
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr16(me + me::TrailFlagB, 0xFFFF);
    gm_wr16(me + me::TrailFlagC, 0xFFFF);
    gm_wr32(me + me::StageClock, 7);
    cosv = 0.5f;
    sinv = -0.25f;
    shoot[0] = true;
    rnd = {0.25f, 0.25f, 0.25f, 0.25f};
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(lines("sprite").empty());
    EXPECT_EQ(lines("hit").size(), 2u);
    EXPECT_EQ(lines("create").size(), 4u);

    // A long stage's clock past 16 bits (100003 = 0x186A3): the angles and the
    // picture ((100003 \ 3) Mod 10 = 4) from the whole Long.
    SetUp();
    gm_wr16(me + me::TrailFlagB, 0xFFFF);
    gm_wr32(me + me::StageClock, 100003);
    cosv = 0.5f;
    sinv = -0.25f;
    rnd = {0.75f, 0.75f};
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(lines("sprite"), (std::vector<std::string>(2, "sprite 24 133 211 -1")));
    EXPECT_EQ(lines("cos"), (std::vector<std::string>{"cos 800024 0", "cos 800204 -0.25"}));
    EXPECT_EQ(lines("sin"), (std::vector<std::string>{"sin 900027 0.5", "sin 900207 0.5"}));
}

// FORCE held: the special fires every 9 frames while the stock lasts, with
// the sound; a special index other than 0 does nothing.
TEST_F(ChainTest, ForceSpecial) {
    force[0] = true;
    gm_wr32(me + me::TrailValueA, 2);
    std::vector<int> fired;
    for (int frame = 0; frame < 20; frame++) {
        trace().clear();
        ASSERT_EQ(run(), 0);
        if (!lines("create").empty()) {
            fired.push_back(frame);
            // VelY 2u + 0.5, u the special's own draw: the sequence's first and second numbers.
            const char* vy = fired.size() == 1 ? "1.125" : "2.23438";
            EXPECT_EQ(lines("create"), std::vector<std::string>{"create 0 12 110 209 0 " + std::string(vy) + " 0 1500 0"});
            ASSERT_EQ(lines("play").size(), 1u);
            EXPECT_EQ(lines("play").at(0).substr(0, 10), "play " + std::to_string(SND_KIND_TWO) + " 0 ") << "flags 0";
            EXPECT_EQ(gm_rdi32(me + me::ChainCooldown), 8);
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 9}));
    EXPECT_EQ(gm_rdi32(me + me::TrailValueA), 0);

    SetUp();
    force[0] = true;
    gm_wr32(me + me::TrailValueA, 2);
    gm_wr32(me + me::TrailValueC, 1);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(lines("create").empty());
    EXPECT_EQ(lines("force").size(), 3u) << "asked once per free index";
    EXPECT_EQ(gm_rdi32(me + me::TrailValueA), 2);
}

// The chain runs for every kind-2 player, dead or alive, each with its own
// ship, key row and owner; a ship of another kind has none.
TEST_F(ChainTest, RunsForEveryChainShip) {
    gm_wr16(me + me::TrailFlagB, 0xFFFF);
    gm_wr32(gd::LastPlayerIndex, 1);
    chain_ship(1, 300.0f, 200.0f, 2);
    gm_wr32(player(0) + rec::PlayerRecord::DeathCounter, 50);  // a dead ship
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(lines("hit"), (std::vector<std::string>{"hit 113 213 127 227 20 -1 0 -1 0 0 0 0",
                                                      "hit 113 213 127 227 20 -1 0 -1 0 0 0 20",
                                                      "hit 313 213 327 227 20 -1 0 -1 0 0 1 20",
                                                      "hit 313 213 327 227 20 -1 0 -1 0 0 1 20"}));
    EXPECT_EQ(lines("shoot"), (std::vector<std::string>{"shoot 1 0", "shoot 1 0", "shoot 2 0", "shoot 2 0"}));
    EXPECT_EQ(lines("force").size(), 6u);

    SetUp();
    gm_wr16(me + me::TrailFlagB, 0xFFFF);
    gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, 1);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(trace().empty());
}

// A StageClock below 0 (from the restart save) misses the satellite pictures:
// nothing drawn, one log line, the hits still land.
TEST_F(ChainTest, NegativeStageClock) {
    gm_wr16(me + me::TrailFlagB, 0xFFFF);
    gm_wr32(me + me::StageClock, -7);
    for (int f = 0; f < 2; f++) ASSERT_EQ(run(), 0);
    EXPECT_TRUE(lines("sprite").empty());
    EXPECT_EQ(lines("hit").size(), 4u);
    EXPECT_EQ(kit_log_count("g_004E0ED0 ChainSatelliteQuads"), 1);
}
