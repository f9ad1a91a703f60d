// The falling drops: the first frame places every drop, a drop that leaves
// the field or hits the water, a ship or an object is reborn at -15 (with
// sparks for a hit where the stage has a background), and only falling drops
// are drawn; too many drops switch the layer off.
#include "layers_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

using D = rec::BackgroundLayerRecord;

class DropLayer : public LayersTest {
public:
    uint32_t drops = 0;
    void SetUp() override {
        LayersTest::SetUp();
        gi_lit_r8(0x4016B0, 800.0);   // XR
        gi_lit_r8(0x401398, 5.0);     // X0
        gi_lit_r8(0x402540, 560.0);   // YR
        gi_lit_r4(0x4024B8, 4.0f);    // R
        gi_lit_r4(0x40171C, 6.0f);    // V0
        gi_lit_r4(0x402524, 10.0f);   // T
        gi_lit_r4(0x40455C, 12.0f);   // L
        gi_lit_r4(0x4024A8, 3.0f);    // SY
        gm_wr32(gd::LastPlayerIndex, 0);
    }
    void table(int32_t last) {
        gm_wr32(me + me::SavedValue1DC, (uint32_t)last);
        drops = gi_declared_dyn("me", me, me::BackgroundLayers, (uint32_t)(last + 1));
    }
    uint32_t drop(int i) const { return kit_sa_data(drops) + D::SIZE * (uint32_t)i; }
    void put(int i, float x, float y, float dx, float dy) {
        gm_wrf(drop(i) + D::X, x);
        gm_wrf(drop(i) + D::Y, y);
        gm_wrf(drop(i) + D::DX, dx);
        gm_wrf(drop(i) + D::DY, dy);
    }
    void call() { gi_run(0x536970, {me}); }
};

TEST_F(DropLayer, FiveHundredDropsArePlacedAndDrawnAndOneMoreSwitchesTheLayerOff) {
    table(499);
    gm_wrf(0x401400, 0.0f);
    gm_wr32(me + me::FieldOffsetY, (uint32_t)-40);  // the line at 585, below every placed drop: nothing hits
    script_rnd({});  // the kit's sequence, four values per drop
    call();
    // Drop i from values 4i to 4i + 3: placed at Int(r0 * 800) + 5, Int(r1 * 560) + 5, DX (Int(4 r2) - 1) / 2,
    // DY 6 + Int(4 r3); moved once.
    auto r = [](uint32_t k) { return (double)(float)gi_rnd_irregular(k); };
    auto want_x = [&](int i) {
        const uint32_t k = 4u * (uint32_t)i;
        return (float)(std::floor(r(k) * 800.0) + 5.0 + (std::floor(4.0 * r(k + 2)) - 1.0) / 2.0);
    };
    auto want_y = [&](int i) {
        const uint32_t k = 4u * (uint32_t)i;
        return (float)(std::floor(r(k + 1) * 560.0) + 5.0 + 6.0 + std::floor(4.0 * r(k + 3)));
    };
    for (int i = 0; i < 500; i += 37) {
        EXPECT_EQ(gm_rdf(drop(i) + D::X), want_x(i)) << i;
        EXPECT_EQ(gm_rdf(drop(i) + D::Y), want_y(i)) << i;
    }
    EXPECT_EQ(rnd_calls, 2000);
    ASSERT_EQ(draws.size(), 500u);
    // Drop 0: 254.5, 498 with DX -0.5; its quad 2 either side of x, 12 long.
    ASSERT_EQ(want_x(0), 254.5f);
    ASSERT_EQ(want_y(0), 498.0f);
    const quad_draw& q = draws[0];
    EXPECT_EQ(q.index, (int32_t)Q_STAGE);
    EXPECT_EQ(q.flag, GK_FALSE);
    const float xs[4] = {252.5f, 256.5f, 252.5f, 256.5f}, ys[4] = {498, 498, 510, 510};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(q.x[k], xs[k]);
        EXPECT_EQ(q.y[k], ys[k]);
        EXPECT_EQ(q.colour[k], argb(1, 1, 1, 0.2f));
    }
    EXPECT_EQ(count("scan"), 500);
    // CLng(254.5) and CLng(254) are 254; the sequence repeats every 13 drops (0, 13, ... 494).
    EXPECT_EQ(count("scan 254 498 254 510 -1 0"), 39);
    // 500: nothing moves, StageEventValue 3.
    draws.clear();
    rnd_calls = 0;
    gm_wr32(me + me::SavedValue1DC, 500);
    call();
    EXPECT_EQ(gm_rdi32(me + me::StageEventValue), 3);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_EQ(gm_rdf(drop(0) + D::Y), 498.0f);
}

// One drop per case, started at (x, y) with its motion, two players; a ship at (290, 200)
// with its box 10..74 x 20..50, so that the box spans x 300..364, y 220..250
// and no edge takes its value from the other coordinate or a zero offset.
struct drop_case {
    const char* what;
    float x, y, dx, dy;
    int32_t field_offset, background;
    int16_t overlap;
    bool draw_frame;
    bool reborn, sparks, drawn;
    int ship = 0;   // the player whose ship is placed; the other one is far away
};

TEST_F(DropLayer, LeavingTheFieldOrHittingSomethingRebornsTheDropAtMinusFifteen) {
    const drop_case cases[] = {
        {"falls", 100, 100, 1, 8, 0, 1, 0, true, false, false, true},
        // Only a drop at (0, 0) is a new one: one at x 0 or at y 0 alone just moves.
        {"at x 0 only", 0, 100, 1, 8, 0, 1, 0, true, false, false, true},
        {"at y 0 only", 100, 0, 1, 8, 0, 1, 0, true, false, false, true},
        {"leaves left", 0.5f, 100, -1, 8, 0, 1, 0, true, true, false, false},
        {"leaves right", 799.5f, 100, 1, 8, 0, 1, 0, true, true, false, false},
        {"below the field", 100, 555, 0, 8, -400, 1, 0, true, true, false, false},
        {"on the left edge", 1, 100, -1, 8, 0, 1, 0, true, false, false, true},
        {"on the right edge", 799, 100, 1, 8, 0, 1, 0, true, false, false, true},
        {"on the field's bottom", 100, 552, 0, 8, -400, 1, 0, true, false, false, true},
        {"on the water line", 100, 437, 0, 8, 100, 1, 0, true, false, false, true},
        {"just under the water line", 100, 437.5f, 0, 8, 100, 1, 0, true, true, true, false},
        {"on the ship box's right edge", 364, 205, 0, 8, 0, 1, 0, true, false, false, true},
        {"just inside the ship box's right edge", 363.5f, 205, 0, 8, 0, 1, 0, true, true, true, false},
        {"on the ship box's top", 310, 202, 0, 8, 0, 1, 0, true, false, false, true},
        {"the ground line", 100, 540, 0, 8, 0, 1, 0, true, true, true, false},
        {"the water", 100, 440, 0, 8, 100, 1, 0, true, true, true, false},
        {"a ship", 310, 205, 0, 8, 0, 1, 0, true, true, true, false},
        {"the second player's ship", 310, 205, 0, 8, 0, 1, 0, true, true, true, false, 1},
        {"on the ship box's bottom", 310, 242, 0, 8, 0, 1, 0, true, false, false, true},
        {"just above the ship box's bottom", 310, 241.5f, 0, 8, 0, 1, 0, true, true, true, false},
        // The box's left edge is tested against the drop's right end, x + DX.
        {"reaching the ship box's left edge", 297, 205, 2, 8, 0, 1, 0, true, true, true, false},
        {"ending on the ship box's left edge", 296, 205, 2, 8, 0, 1, 0, true, false, false, true},
        {"an object", 100, 100, 1, 8, 0, 1, -1, true, true, true, false},
        {"a hit without background", 100, 540, 0, 8, 0, 0, 0, true, true, false, false},
        {"a hit, negative background", 310, 205, 0, 8, 0, -1, 0, true, true, false, false},
        {"no background: not drawn", 100, 100, 1, 8, 0, 0, 0, true, false, false, false},
        {"undrawn frame", 100, 100, 1, 8, 0, 1, 0, false, false, false, false},
    };
    for (const drop_case& c : cases) {
        SCOPED_TRACE(c.what);
        table(0);
        put(0, c.x, c.y, c.dx, c.dy);
        gm_wr32(gd::LastPlayerIndex, 1);
        ship(c.ship, 290, 200);
        box(c.ship, 10, 20, 74, 50);
        ship(1 - c.ship, -1000, -1000);
        gm_wr32(me + me::FieldOffsetY, (uint32_t)c.field_offset);
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)c.background);
        gm_wr16(me + me::DrawThisFrame, c.draw_frame ? GK_TRUE : GK_FALSE);
        overlaps.assign({c.overlap});
        sparks_x.clear();
        draws.clear();
        trace.clear();
        rnd_calls = 0;
        script_rnd({0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f});
        call();
        if (c.reborn) {
            EXPECT_EQ(gm_rdf(drop(0) + D::Y), -15.0f);
            const int used = c.sparks ? 7 : 0;
            EXPECT_EQ(rnd_calls, used + 3);
            // x Int(Rnd * 800) + 5, DX (Int(4 Rnd) - 1) / 2, DY 6 + Int(4 Rnd), from the values after the sparks'.
            const float rx = used ? 0.5f : 0.25f, rdx = used ? 0.5f : 0.25f, rdy = used ? 0.75f : 0.25f;
            EXPECT_EQ(gm_rdf(drop(0) + D::X), (float)(std::floor(rx * 800.0) + 5.0));
            EXPECT_EQ(gm_rdf(drop(0) + D::DX), (float)((std::floor(4.0 * rdx) - 1.0) / 2.0));
            EXPECT_EQ(gm_rdf(drop(0) + D::DY), (float)(6.0 + std::floor(4.0 * rdy)));
        } else {
            EXPECT_EQ(gm_rdf(drop(0) + D::X), c.x + c.dx);
            EXPECT_EQ(gm_rdf(drop(0) + D::Y), c.y + c.dy);
            EXPECT_EQ(rnd_calls, 0);
        }
        EXPECT_EQ(sparks_x.size(), c.sparks ? 7u : 0u);
        EXPECT_EQ(draws.size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(DropLayer, SparksFlyFromTheDropsRightEdgeInGrey) {
    table(0);
    put(0, 100, 540, 2, 8);
    script_rnd({0.125f, 0.625f, 0.875f, 0.375f, 0.0f, 0.0f, 0.0f});
    call();
    ASSERT_EQ(sparks_x.size(), 7u);
    // x = 102 + 2, y = SY + 548, dx = Int(4 r) - 1 (4 r 0.5, 2.5, 3.5, 1.5 taken down to a whole number),
    // falling at -2, grey 0.7, 1, life 5.
    EXPECT_LT(gi_trace_find("spark 0 104 551 -1 -2 0.7 0.7 0.7 1 5"), trace.size());
    EXPECT_NE(gi_trace_find("spark 0 104 551 1 -2 0.7 0.7 0.7 1 5"), trace.size());
    EXPECT_NE(gi_trace_find("spark 0 104 551 2 -2 0.7 0.7 0.7 1 5"), trace.size());
    EXPECT_NE(gi_trace_find("spark 0 104 551 0 -2 0.7 0.7 0.7 1 5"), trace.size());
    EXPECT_EQ(count("scan"), 0);  // the water hit comes first
}

}  // namespace
