// The stage save point: the ring's eighteen quads, its turn, pulse and scroll,
// the strict reach test of the ship hit boxes, what a reach does, and the
// widening that switches it off.
#include <cmath>
#include "saves_kit.h"
#include "game/saves/saves_internal.h"
#include "vbrt/variant.h"

namespace svt {
namespace {

typedef rec::StageSavePoint SP;
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;

enum : uint32_t {
    ACTIVATE = 0x5202B0u, FRAME = 0x51FAA0u,
    K1 = 0x401748u, K2 = 0x4016D0u, K3 = 0x4023C8u, K4 = 0x4024B4u, K5 = 0x403944u, D1 = 0x4024F0u, D2 = 0x4024E8u,
    K6 = 0x401768u, QUAD = 42,
};

std::string num(double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

class SavePoint : public SavesTest {
protected:
    uint32_t sp = 0, phase = 0, ships = 0, boxes = 0;
    void SetUp() override {
        SavesTest::SetUp();
        gi_form1_statics(me);
        gi_lit_r4(K1, 20.0f);
        gi_lit_r4(K2, 2.0f);
        gi_lit_r4(K3, 12.0f);
        gi_lit_r4(K4, 4.0f);
        gi_lit_r4(K5, 3.0f);
        gi_lit_r8(D1, 8.0);
        gi_lit_r8(D2, 6.0);
        gi_lit_r4(K6, 25.0f);
        uint32_t sin = gi_declared_array("me", me, me::SinTable);
        for (uint32_t i = 0; i < 360; i++) gm_wrf(sin + 4 * i, (float)i / 10.0f);
        ships = gi_declared_array("me", me, me::Players);
        boxes = gi_declared_array("me", me, me::PlayerWeapons);
        for (uint32_t p = 0; p < 2; p++) {
            uint32_t w = boxes + PW::SIZE * p;
            gm_wr32(w + PW::HitBoxLeft, (uint32_t)-10);
            gm_wr32(w + PW::HitBoxTop, (uint32_t)-5);
            gm_wr32(w + PW::HitBoxRight, 10);
            gm_wr32(w + PW::HitBoxBottom, 5);
            away(p);
            gm_wrf(ship(p) + PR::Shield, 50.0f + (float)p);
        }
        uint32_t pools = gi_declared_array("gd", 0, gd::SlotPoolSettings);
        gm_wrf(pools + 3 * rec::SlotPoolSettingRecord::SIZE + rec::SlotPoolSettingRecord::Speed, 2.5f);
        gm_wr32(me + me::QuadFullScreen, QUAD);
        gm_wr32(me + me::SndSavePoint, 9);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        // Angle lookups: sine a/1000, cosine 1 - a/1000.
        gi_form1_double(f1::g_004E9DF0, "sin", 2, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], (float)((int32_t)a[1] / 1000.0));
            return 0u;
        });
        gi_form1_double(f1::g_004E9D50, "cos", 2, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], (float)(1.0 - (int32_t)a[1] / 1000.0));
            return 0u;
        });
        gi_trace_form1(f1::g_00506270, "place", "Lffff");
        gi_trace_form1(f1::g_005064E0, "colour", "Lffff");
        gi_trace_form1(f1::g_005072D0, "draw", "vI");
        gi_trace_form1(f1::g_0051EA00, "save", "L");
        gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [](guest_cpu*, const std::vector<uint32_t>& a) {
            bool pos0 = gm_rd16(a[3]) == VT_I2 && gm_rd16(a[3] + 8) == 0;
            bool vol = gm_rd16(a[4]) == (VT_I4 | VT_BYREF) && gm_rd32(a[4] + 8) == gd::SoundVolume;
            bool missing = gm_rd16(a[5]) == VT_ERROR && gm_rd16(a[6]) == VT_ERROR;
            gi_trace().back() += pos0 && vol && missing ? " ok" : " bad";
            return 0u;
        });
        gi_trace_form1(f1::g_0050F750, "points", "vfffL");
        phase = kit_alloc(4);
        sp = me + me::StageSavePoint;
    }
    uint32_t ship(uint32_t p) const { return ships + PR::SIZE * p; }
    void away(uint32_t p) {
        gm_wrf(ship(p) + PR::ShipX, 5000.0f);
        gm_wrf(ship(p) + PR::ShipY, 5000.0f);
    }
    void at(uint32_t p, float x, float y) {
        gm_wrf(ship(p) + PR::ShipX, x);
        gm_wrf(ship(p) + PR::ShipY, y);
    }
    void activate(int32_t x, int32_t y, int32_t size) {
        uint32_t a = kit_alloc(12);
        gm_wr32(a, (uint32_t)x);
        gm_wr32(a + 4, (uint32_t)y);
        gm_wr32(a + 8, (uint32_t)size);
        ASSERT_EQ(gi_run(ACTIVATE, {me, a, a + 4, a + 8}).exit, 0);
    }
    void frame(int32_t ph) {
        gm_wr32(phase, (uint32_t)ph);
        ASSERT_EQ(gi_run(FRAME, {me, phase}).exit, 0);
    }
    std::vector<std::string> lines(const char* name) const {
        std::vector<std::string> v;
        for (const std::string& l : gi_trace())
            if (l.rfind(std::string(name) + " ", 0) == 0 || l == name) v.push_back(l);
        return v;
    }
};

TEST_F(SavePoint, ActivationPlacesAndRestarts) {
    gm_wrf(sp + SP::Level, 0.5f);
    gm_wrf(sp + SP::LevelStep, 0.25f);
    gm_wrf(sp + SP::Angle, 33.0f);
    gm_wr32(sp + SP::Pulse, 0x12340077);   // every byte of the Longs set
    gm_wr32(sp + SP::Spread, 0x56780300);
    gm_wr32(sp + SP::X, 0x7FFF0000);
    gm_wr32(sp + SP::Y, 0x7FFF0000);
    gm_wr32(sp + SP::Size_, 0x7FFF0000);
    gm_wr16(sp + SP::Reached, 0xFFFF);
    activate(640, 220, 48);
    EXPECT_EQ(gm_rd16(sp + SP::Active), 0xFFFFu);
    EXPECT_EQ(gm_rdi32(sp + SP::X), 640);
    EXPECT_EQ(gm_rdi32(sp + SP::Y), 220);
    EXPECT_EQ(gm_rdi32(sp + SP::Size_), 48);
    EXPECT_EQ(gm_rdf(sp + SP::Level), 0.0f);
    EXPECT_EQ(gm_rdf(sp + SP::LevelStep), 0.0f);
    EXPECT_EQ(gm_rdf(sp + SP::Angle), 0.0f);
    EXPECT_EQ(gm_rdi32(sp + SP::Pulse), 0);
    EXPECT_EQ(gm_rdi32(sp + SP::Spread), 0);
    EXPECT_EQ(gm_rd16(sp + SP::Reached), 0u);
}

// Both phases of one drawn frame: quads 1 to 9, then 10 to 18, each placed,
// coloured and drawn, with the Singles of the ring's geometry.
TEST_F(SavePoint, EighteenQuadsWithTheirGeometry) {
    activate(400, 300, 7);
    gm_wr32(sp + SP::Pulse, 10);   // pulse value 1.0
    gm_wr32(sp + SP::Spread, 4);
    gm_wrf(sp + SP::Angle, 1.25f);
    frame(0);
    EXPECT_EQ(lines("place").size(), 9u);
    EXPECT_EQ(gm_rdi32(sp + SP::X), 400);  // phase 0 does not move it
    frame(1);
    std::vector<std::string> place = lines("place");
    ASSERT_EQ(place.size(), 18u);
    EXPECT_EQ(lines("colour"), std::vector<std::string>(18, "colour 42 1 1 1 0.7"));
    EXPECT_EQ(lines("draw"), std::vector<std::string>(18, "draw 42 -1"));
    // Quad 1 worked by hand: a = CLng(1.25 + 20) = 21, sine 0.021, size 12 - 0.084,
    // x = 400 - 0.021 x (4 + (20 + 3) - 8), y = 300 + 0.979 x (4 + (7 + 3) - 6).
    EXPECT_EQ(place[0], "place 42 " + num(399.601f) + " " + num(307.832f) + " " + num(399.601f + 11.916f) + " " +
                            num(307.832f + 11.916f));
    float last_x = 0, last_size = 0;
    for (int v = 1; v <= 18; v++) {
        double a = std::nearbyint(1.25 + 20.0 * v);
        float s = (float)(a / 1000.0), c = (float)(1.0 - a / 1000.0);
        float size = (float)(12.0 - 4.0 * s);
        float x = (float)(400.0 - s * (4.0 + (20.0 * 1.0 + 3) - 8.0));
        float y = (float)(300.0 + c * (4.0 + (7.0 + 3.0 * 1.0) - 6.0));
        last_x = x;
        last_size = size;
        EXPECT_EQ(place[(size_t)v - 1], "place 42 " + num(x) + " " + num(y) + " " + num((float)((double)x + size)) + " " +
                                            num((float)((double)y + size)))
            << v;
    }
    uint32_t st = gk_form1_statics(me);
    EXPECT_EQ(gm_rdf(st + st::SavePointLoop), 2.0f);  // the ship loop ran last (0 To 1)
    EXPECT_EQ(gm_rdf(st + st::SavePointQuadX), last_x);  // the Static cells keep the last quad's
    EXPECT_EQ(gm_rdf(st + st::SavePointQuadSize), last_size);
}

TEST_F(SavePoint, UndrawnFramesStillMoveAndTest) {
    gm_wr16(me + me::DrawThisFrame, 0);
    activate(400, 300, 20);
    frame(0);
    EXPECT_TRUE(gi_trace().empty());
    EXPECT_EQ(gm_rdi32(sp + SP::X), 400);
    at(0, 400.0f, 300.0f);
    frame(1);
    EXPECT_TRUE(lines("place").empty());
    EXPECT_EQ(gm_rdi32(sp + SP::X), 398);  // CLng(397.5), ties to even
    EXPECT_EQ(gm_rdf(sp + SP::Angle), 2.0f);
    EXPECT_EQ(gm_rdi32(sp + SP::Pulse), 1);
    EXPECT_EQ(lines("save"), std::vector<std::string>{"save 0"});
    // Inactive: nothing at all.
    gm_wr16(sp + SP::Active, 0);
    gi_trace().clear();
    frame(1);
    EXPECT_TRUE(gi_trace().empty());
    EXPECT_EQ(gm_rdi32(sp + SP::X), 398);
}

// The zone after the frame's scroll: X 398, Y 300, Size \ 2 above and below;
// the ship's box (-10, -5, 10, 5) must cross it strictly.
TEST_F(SavePoint, ReachTestIsStrictAndSizeTruncates) {
    struct { int32_t size; float x, y; bool reach; } cases[] = {
        {7, 408.0f, 300.0f, false}, {7, 407.5f, 300.0f, true},   // left edge on X
        {7, 388.0f, 300.0f, false}, {7, 388.5f, 300.0f, true},   // right edge on X
        {7, 398.0f, 308.0f, false}, {7, 398.0f, 307.5f, true},   // top on Y + 3
        {7, 398.0f, 292.0f, false}, {7, 398.0f, 292.5f, true},   // bottom on Y - 3
        {-7, 398.0f, 300.0f, true}, {-7, 398.0f, 302.0f, false}, // -7 \ 2 = -3: top on Y - 3
        {-7, 398.0f, 298.0f, false}, {-7, 398.0f, 298.5f, true}, // bottom on Y + 3
    };
    gm_wr32(gd::LastPlayerIndex, 0);
    for (auto& c : cases) {
        gi_trace().clear();
        activate(400, 300, c.size);
        at(0, c.x, c.y);
        frame(1);
        EXPECT_EQ(lines("save").size(), c.reach ? 1u : 0u) << c.size << " " << c.x << " " << c.y;
        EXPECT_EQ(gm_rd16(sp + SP::Reached), c.reach ? 0xFFFFu : 0u);
    }
}

TEST_F(SavePoint, AReachSavesSoundsShieldsAndPoints) {
    activate(400, 300, 20);
    // Ship 0 dead in the zone, ship 1 alive in it: ship 1 is the trigger.
    at(0, 398.0f, 300.0f);
    gm_wr32(ship(0) + PR::DeathCounter, 3);
    at(1, 399.0f, 301.0f);
    frame(1);
    EXPECT_EQ(lines("save"), std::vector<std::string>{"save 1"});
    EXPECT_EQ(lines("sound"), std::vector<std::string>(2, "sound 9 0 ok"));
    EXPECT_EQ(lines("points"), std::vector<std::string>{"points 1000 398 300 -1 1"});
    EXPECT_EQ(gm_rdf(ship(0) + PR::Shield), 75.0f);
    EXPECT_EQ(gm_rdf(ship(1) + PR::Shield), 76.0f);
    EXPECT_EQ(gm_rd16(sp + SP::Reached), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::MenuStateReset), 0xFFFFu);
    EXPECT_EQ(gm_rdi32(sp + SP::Spread), 1);
    EXPECT_EQ(gm_rdf(sp + SP::Level), 1.0f);
    EXPECT_EQ(gm_rdf(sp + SP::LevelStep), -0.05f);
    // Reached: no second save; the ring widens.
    frame(1);
    EXPECT_EQ(lines("save").size(), 1u);
    EXPECT_EQ(gm_rdi32(sp + SP::Spread), 11);
}

// Only a death counter of exactly 0 is a living ship: a counter below 0 or
// above it never reaches. A reach in a one-player game still raises the
// second ship's shield.
TEST_F(SavePoint, OnlyALivingShipReachesAndBothShieldsRise) {
    struct { int32_t death; bool reach; } rows[] = {{-1, false}, {0, true}, {1, false}, {-200, false}};
    gm_wr32(gd::LastPlayerIndex, 0);
    for (auto& r : rows) {
        SCOPED_TRACE(r.death);
        gi_trace().clear();
        gm_wrf(ship(0) + PR::Shield, 50.0f);
        gm_wrf(ship(1) + PR::Shield, 51.0f);
        activate(400, 300, 20);
        at(0, 398.0f, 300.0f);
        gm_wr32(ship(0) + PR::DeathCounter, (uint32_t)r.death);
        frame(1);
        EXPECT_EQ(lines("save"), r.reach ? std::vector<std::string>{"save 0"} : std::vector<std::string>{});
        EXPECT_EQ(gm_rd16(sp + SP::Reached), r.reach ? 0xFFFFu : 0u);
        EXPECT_EQ(gm_rdf(ship(0) + PR::Shield), r.reach ? 75.0f : 50.0f);
        EXPECT_EQ(gm_rdf(ship(1) + PR::Shield), r.reach ? 76.0f : 51.0f);
    }
    // Each ship is tested with its own hit box: ship 1's box lies left of and
    // above it, so at (418, 310) it crosses the zone where ship 0's would not.
    uint32_t w1 = boxes + PW::SIZE;
    gm_wr32(w1 + PW::HitBoxLeft, (uint32_t)-30);
    gm_wr32(w1 + PW::HitBoxRight, (uint32_t)-10);
    gm_wr32(w1 + PW::HitBoxTop, (uint32_t)-15);
    gm_wr32(w1 + PW::HitBoxBottom, (uint32_t)-5);
    gm_wr32(gd::LastPlayerIndex, 1);
    struct { float x, y; bool reach; } own[] = {{418.0f, 310.0f, true}, {398.0f, 300.0f, false}};
    for (auto& o : own) {
        SCOPED_TRACE(o.x);
        gi_trace().clear();
        activate(400, 300, 20);
        away(0);
        at(1, o.x, o.y);
        frame(1);
        EXPECT_EQ(lines("save"), o.reach ? std::vector<std::string>{"save 1"} : std::vector<std::string>{});
    }
}

// The sound of a reach through the real slot player: slot 9's buffer is
// rewound, set to the sound volume and played once per call.
TEST_F(SavePoint, TheReachSoundPlaysTheSavePointSlot) {
    for (const char* n : {"__vbaAryLock", "__vbaAryUnlock", "__vbaVarTstEq", "__vbaI4Var"}) gi_import(n);
    gi_form1_slot(f1::g_004EEAA0, 0x4EEAA0u);
    gm_wr32(gd::SoundVolume, (uint32_t)-700);
    gi_declared_dyn("gd", 0, gd::SoundBuffers, 10);
    gm_wr32(gd::SoundHighestSlot, 9);
    uint32_t slot9 = gk_elem(gk_dyn(gd::SoundBuffers), 9);
    uint32_t buffers = gi_declared_dyn("rec.SoundSlotRecord", slot9, rec::SoundSlotRecord::Buffers, 1);
    gm_wr32(gm_rd32(buffers + 12), gi_object("Buffer", {{0x44, "Play", "v", nullptr, 0, true},
                                                         {0x48, "SetPosition", "v", nullptr, 0, true},
                                                         {0x50, "SetVolume", "v", nullptr, 0, true},
                                                         {0x5C, "Stop", "", nullptr, 0, true}}));
    gm_wr32(gd::LastPlayerIndex, 0);
    activate(400, 300, 20);
    at(0, 398.0f, 300.0f);
    frame(1);
    std::vector<std::string> played;
    for (const std::string& l : gi_trace())
        if (l.rfind("Buffer.", 0) == 0) played.push_back(l);
    const std::vector<std::string> once = {"Buffer.Stop", "Buffer.SetPosition 0", "Buffer.SetVolume -700",
                                           "Buffer.Play 0"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(played, twice);
}

TEST_F(SavePoint, BothShipsInOneFrameReachTwice) {
    activate(400, 300, 20);
    at(0, 398.0f, 300.0f);
    at(1, 397.0f, 299.0f);
    gm_wr16(gd::SoundEnabled, 0);
    frame(1);
    EXPECT_EQ(lines("save"), (std::vector<std::string>{"save 0", "save 1"}));
    EXPECT_TRUE(lines("sound").empty());
    EXPECT_EQ(lines("points"), (std::vector<std::string>{"points 1000 398 300 -1 0", "points 1000 398 300 -1 1"}));
    EXPECT_EQ(gm_rdf(ship(0) + PR::Shield), 100.0f);
    EXPECT_EQ(gm_rdf(ship(1) + PR::Shield), 101.0f);
    // With sound: four sounds.
    gi_trace().clear();
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    activate(400, 300, 20);
    frame(1);
    EXPECT_EQ(lines("sound").size(), 4u);
}

TEST_F(SavePoint, TurnPulseAndWideningWrapAndEnd) {
    activate(400, 300, 20);
    // Frame by frame (a negative start keeps what the frame before left): one
    // step before each wrap the turn to 19 and the pulse to 179 stay; the turn
    // then passes 20 without landing on it (no reset) while 180 wraps to 0 in
    // the same frame; 18 + 2 lands exactly on K1 and goes back to 0.
    struct { float angle; int32_t pulse; float want_angle; int32_t want_pulse; } steps[] = {
        {17.0f, 178, 19.0f, 179}, {-1.0f, -1, 21.0f, 0}, {18.0f, 179, 0.0f, 0}, {-1.0f, -1, 2.0f, 1}};
    for (auto& st : steps) {
        SCOPED_TRACE(testing::Message() << st.want_angle << " " << st.want_pulse);
        if (st.angle >= 0) gm_wrf(sp + SP::Angle, st.angle);
        if (st.pulse >= 0) gm_wr32(sp + SP::Pulse, (uint32_t)st.pulse);
        frame(1);
        EXPECT_EQ(gm_rdf(sp + SP::Angle), st.want_angle);
        EXPECT_EQ(gm_rdi32(sp + SP::Pulse), st.want_pulse);
    }
    // Widening: 780 -> 790 and 790 -> 800 still on (800 is not past the end), 800 -> 810 off.
    gm_wr16(sp + SP::Reached, 0xFFFF);
    gm_wr32(sp + SP::Spread, 780);
    for (int32_t want : {790, 800}) {
        frame(1);
        EXPECT_EQ(gm_rdi32(sp + SP::Spread), want);
        EXPECT_EQ(gm_rd16(sp + SP::Active), 0xFFFFu) << want;
        EXPECT_EQ(gm_rd16(sp + SP::Reached), 0xFFFFu) << want;
    }
    frame(1);
    EXPECT_EQ(gm_rdi32(sp + SP::Spread), 810);
    EXPECT_EQ(gm_rd16(sp + SP::Active), 0u);
    EXPECT_EQ(gm_rd16(sp + SP::Reached), 0u);
}

}  // namespace
}  // namespace svt
