// The spark pool: the three spawners (their Rnd order, colours, lives and
// counters), the per-layer update (quad alphas, the colour fill on a real
// back buffer, the screen edges, freeing with the rescan), the switch that
// turns the pool off, and the divide trap of a zero colour divisor.
#include <cmath>
#include <cstring>
#include <limits>
#include "fx_kit.h"
#include "kit/dx7_kit.h"
#include "machine/rt.h"

using namespace fxt;

namespace {
uint32_t fbits(float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return u;
}

class Sparks : public FxTest {
public:
    // g_004EDAE0(Layer, Count, X1, Y1, &X2, &Y2, &Cold).
    void scatter(int32_t layer, int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool cold) {
        gi_result r = gi_run(SCATTER, {me, kit_var((uint32_t)layer), (uint32_t)count, (uint32_t)x1, (uint32_t)y1,
                                       kit_var((uint32_t)x2), kit_var((uint32_t)y2), kit_var(cold ? 0xFFFFu : 0u)});
        EXPECT_EQ(r.exit, 0);
    }
    // g_004EA360(&Layer, &AngleStep, &Drift, &X, &Y, &LifeBase).
    void ring(int32_t layer, int32_t step, int32_t drift, int32_t x, int32_t y, int32_t life_base) {
        gi_result r = gi_run(RING, {me, kit_var((uint32_t)layer), kit_var((uint32_t)step), kit_var((uint32_t)drift),
                                    kit_var((uint32_t)x), kit_var((uint32_t)y), kit_var((uint32_t)life_base)});
        EXPECT_EQ(r.exit, 0);
    }
    // g_004EA610(&Layer, X, &Y, &SpeedX, &SpeedY, &Red, &Green, &Blue, &Size, &Life).
    void one(int32_t layer, float x, float y, float vx, float vy, float red, float green, float blue, int32_t size,
             int16_t life) {
        gi_result r = gi_run(SPARK, {me, kit_var((uint32_t)layer), fbits(x), kit_var(fbits(y)), kit_var(fbits(vx)),
                                     kit_var(fbits(vy)), kit_var(fbits(red)), kit_var(fbits(green)),
                                     kit_var(fbits(blue)), kit_var((uint32_t)size), kit_var((uint16_t)life)});
        EXPECT_EQ(r.exit, 0);
    }
    void update(int32_t layer) { EXPECT_EQ(gi_run(SPARKS, {me, kit_var((uint32_t)layer)}).exit, 0); }
    int active(int k) const {
        int n = 0;
        for (int i = 0; i <= 1500; i++) n += get_spark(k, i).active != 0;
        return n;
    }
};

// Three sparks of a scatter, cold and hot: nine Rnd each in the documented
// order, the packed 5:6:5 pixel, the lives (5 more in quad mode) and the
// counters, with an active record in the way.
TEST_F(Sparks, ScatterOfThreeColdAndHot) {
    struct Row {
        bool cold, quad;
        int32_t pixel;
        float red, green, blue;
    } rows[] = {
        // green 64, red 32, blue full: 16*32 + 31*1 + 4*2048
        {true, true, 8735, 0.25f, 0.125f, 1.0f},
        // green CLng(32 + 64) = 96, blue 63, red full: 24*32 + 7*1 + 31*2048
        {false, false, 64263, 255.0f, 1.75f, 0.125f},
    };
    for (const Row& row : rows) {
        SetUp();
        rnd_calls = 0;
        colours_565();
        gm_wr16(me + me::SparksOn, row.quad ? 0xFFFF : 0);
        put_spark(0, 1, spark{});
        set_spark_counters(0, 0, 1);
        const float xs[3] = {0.5f, 0.125f, 0.875f};
        for (float x : xs) rnd.insert(rnd.end(), {x, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.75f, 0.25f});
        scatter(0, 3, 100, 200, 150, 260, row.cold);
        EXPECT_EQ(rnd_calls, 27);
        const int at[3] = {0, 2, 3};
        const float want_x[3] = {125, 106, 143};
        for (int n = 0; n < 3; n++) {
            SCOPED_TRACE("cold " + std::to_string(row.cold) + " spark " + std::to_string(n));
            spark s = get_spark(0, at[n]);
            EXPECT_EQ(s.active, -1);
            EXPECT_EQ(s.x, want_x[n]);
            EXPECT_EQ(s.y, 215.0f);
            EXPECT_EQ(s.size, 2);
            EXPECT_EQ(s.max_life, 16);                       // Int(0.5 * 8) + 12
            EXPECT_EQ(s.life, row.quad ? 21 : 16);
            EXPECT_EQ(s.pixel, row.pixel);
            EXPECT_EQ(s.red, row.red);
            EXPECT_EQ(s.green, row.green);
            EXPECT_EQ(s.blue, row.blue);
            EXPECT_EQ(s.spare, 1.0f);
            EXPECT_EQ(s.vx, 1.5f);                           // (Int(0.75 * 12) - 6) / 2
            EXPECT_EQ(s.vy, -1.5f);
        }
        EXPECT_EQ(spark_free(0), 4);
        EXPECT_EQ(spark_used(0), 3);
        EXPECT_EQ(spark_used(1), -1);
    }
}

// Count 0 never matches the count after its first increment: the layer is
// filled and the search hint stays. X1 = X2 puts every spark at X1.
TEST_F(Sparks, ScatterOfCountZeroFillsTheLayer) {
    colours_888();
    rnd_fallback = 0.5f;
    for (int i : {0, 1, 2, 5}) put_spark(1, i, spark{});
    set_spark_counters(1, 3, 5);
    scatter(1, 0, 40, 10, 40, 30, false);
    EXPECT_EQ(rnd_calls, 9 * (1501 - 4));
    EXPECT_EQ(active(1), 1501);
    EXPECT_EQ(spark_free(1), 3);
    EXPECT_EQ(spark_used(1), 1500);
    for (int i : {3, 4, 6, 1500}) EXPECT_EQ(get_spark(1, i).x, 40.0f) << i;
    EXPECT_EQ(get_spark(1, 3).y, 20.0f);
    EXPECT_EQ(active(0), 0);
    EXPECT_EQ(spark_used(0), -1);
}

// A ring places one spark per angle step until the angle passes 359, or
// fills the layer; its speeds come from the angle tables at the running angle.
TEST_F(Sparks, RingByAngleStep) {
    struct Row {
        int32_t step;
        int placed;
        int32_t free_after, used_after;
    } rows[] = {{6, 60, 60, 59}, {1, 360, 360, 359},  // step 1: angle 359 is the last one placed
                {360, 1, 1, 0}, {0, 1501, 0, 1500}, {-6, 1501, 0, 1500}};
    for (const Row& row : rows) {
        SetUp();
        rnd_calls = 0;
        SCOPED_TRACE("step " + std::to_string(row.step));
        colours_565();
        rnd_fallback = 0.5f;
        ring(0, row.step, 1, 300, 200, 100);
        EXPECT_EQ(rnd_calls, 5 * row.placed);
        EXPECT_EQ(active(0), row.placed);
        EXPECT_EQ(spark_free(0), row.free_after);
        EXPECT_EQ(spark_used(0), row.used_after);
        spark s0 = get_spark(0, 0);
        EXPECT_EQ(s0.pixel, 64271);               // green 96, blue 127, red full
        EXPECT_EQ(s0.red, 0.5f);
        EXPECT_EQ(s0.green, 1.75f);
        EXPECT_EQ(s0.blue, 0.5f);
        EXPECT_EQ(s0.size, 2);
        EXPECT_EQ(s0.life, 12);                   // 100 \ 6 - 4
        EXPECT_EQ(s0.max_life, 12);
        EXPECT_EQ(s0.vx, 2000.0f * 6 - 1);        // SinTable(0) * 6 - Drift
        EXPECT_EQ(s0.vy, 1000.0f * 6);
        EXPECT_EQ(s0.x, 300.0f + 4 * s0.vx);
        EXPECT_EQ(s0.y, 200.0f + 4 * s0.vy);
        if (row.step == 1) {
            EXPECT_EQ(get_spark(0, 359).vx, (2000.0f + 359) * 6 - 1);
        }
        if (row.step == 6) {
            EXPECT_EQ(get_spark(0, 59).vx, (2000.0f + 354) * 6 - 1);
            EXPECT_EQ(get_spark(0, 59).vy, (1000.0f + 354) * 6);
        }
        // A negative step leaves the tables after the first spark: 0.0 there.
        if (row.step == -6) {
            EXPECT_EQ(get_spark(0, 1).vx, -1.0f);
        }
    }
}

// One spark takes the first free record from the hint; a full layer takes
// nothing and keeps both counters.
TEST_F(Sparks, OneSparkAndAFullLayer) {
    colours_888();
    for (int i = 0; i <= 1500; i++) put_spark(0, i, spark{});
    set_spark_counters(0, 0, 1500);
    one(0, 10, 20, 1, 2, 1.0f, 0.5f, 0.25f, 3, 9);
    EXPECT_EQ(spark_free(0), 0);
    EXPECT_EQ(spark_used(0), 1500);
    EXPECT_EQ(gm_rdi32(statics + st::SparkAllocIndex), 1501);
    EXPECT_EQ(get_spark(0, 7).size, 0);

    // Once a record is freed (the update lowers the hint to it) the next spark lands there.
    gm_wr16(spark_at(0, 7) + 0x2C, 0);
    set_spark_counters(0, 7, 1500);
    one(0, 10.5f, 20, 1, 2, 1.0f, 0.5f, 0.25f, 3, 9);
    spark s = get_spark(0, 7);
    EXPECT_EQ(s.active, -1);
    EXPECT_EQ(s.x, 10.5f);
    EXPECT_EQ(s.y, 20.0f);
    EXPECT_EQ(s.vx, 1.0f);
    EXPECT_EQ(s.vy, 2.0f);
    EXPECT_EQ(s.pixel, 255 * 65536 + 127 * 256 + 63);
    EXPECT_EQ(s.red, 1.0f);
    EXPECT_EQ(s.green, 0.5f);
    EXPECT_EQ(s.blue, 0.25f);
    EXPECT_EQ(s.spare, 1.0f);
    EXPECT_EQ(s.size, 3);
    EXPECT_EQ(s.life, 9);
    EXPECT_EQ(s.max_life, 9);
    EXPECT_EQ(spark_free(0), 8);
    EXPECT_EQ(spark_used(0), 1500);
    EXPECT_EQ(rnd_calls, 0);
}

// With the pool switched off none of the four procedures touches a record,
// a counter or a Static cell, draws or draws a random number.
TEST_F(Sparks, SwitchedOffTouchesNothing) {
    colours_565();
    gm_wr16(gd::SparksEnabled, 0);
    gm_wr16(me + me::SparksOn, 0xFFFF);
    spark live;
    live.x = 100, live.y = 100, live.size = 2, live.life = 5, live.max_life = 5;
    put_spark(0, 0, live);
    set_spark_counters(0, 1, 0);
    std::vector<uint8_t> before(48 * 3002 + 0x600), after(before.size());
    auto snap = [&](std::vector<uint8_t>& v) {
        gmem_read(v.data(), sparks, 48 * 3002, "t");
        gmem_read(v.data() + 48 * 3002, statics, 0x600, "t");
    };
    snap(before);
    one(0, 1, 2, 3, 4, 1, 1, 1, 2, 5);
    ring(0, 6, 0, 100, 100, 60);
    scatter(0, 3, 0, 0, 10, 10, true);
    update(0);
    snap(after);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(spark_free(0), 1);
    EXPECT_EQ(spark_used(0), 0);
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_TRUE(trace.empty());
}

// A layer outside 0 To 1 would index past the pool: every procedure refuses
// it with one log line per site and touches nothing.
TEST_F(Sparks, LayerOutsideThePoolIsRefused) {
    colours_565();
    gm_wr16(me + me::SparksOn, 0xFFFF);
    put_spark(0, 0, spark{});
    set_spark_counters(0, 1, 0);
    std::vector<uint8_t> before(48 * 3002), after(before.size());
    gmem_read(before.data(), sparks, 48 * 3002, "t");
    for (int32_t layer : {2, -1}) {
        one(layer, 1, 2, 3, 4, 1, 1, 1, 2, 5);
        ring(layer, 6, 0, 100, 100, 60);
        scatter(layer, 3, 0, 0, 10, 10, true);
        update(layer);
    }
    gmem_read(after.data(), sparks, 48 * 3002, "t");
    EXPECT_TRUE(before == after);
    EXPECT_EQ(spark_free(0), 1);
    EXPECT_EQ(spark_used(0), 0);
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(kit_log_count("fora dos limites"), 4);
}

// A quad spark of life 15 and MaxLife 10 is drawn with the alphas 1.5, 1.4,
// ... 0.0 over 16 updates, moving and falling, and is freed by the 16th.
TEST_F(Sparks, QuadAlphasOverALife) {
    gm_wr16(me + me::SparksOn, 0xFFFF);
    gm_wrf(me + me::MotionFactor, 0.5f);
    spark s;
    s.x = 100, s.y = 50, s.vx = 1, s.vy = 0, s.red = 0.25f, s.green = 0.5f, s.blue = 0.75f, s.size = 2;
    s.life = 15, s.max_life = 10;
    put_spark(0, 0, s);
    set_spark_counters(0, 1, 0);
    update(0);
    update(0);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "corners 22 100 50 102 52", "colour 22 0.25 0.5 0.75 alpha 1.5", "draw 22 add 0 lin 0",
                         "corners 22 101 50 103 52", "colour 22 0.25 0.5 0.75 alpha 1.4", "draw 22 add 0 lin 0",
                     }));
    spark now = get_spark(0, 0);
    EXPECT_EQ(now.x, 102.0f);
    EXPECT_EQ(now.y, 50.5f);
    EXPECT_EQ(now.vy, 1.0f);
    for (int u = 2; u < 16; u++) update(0);
    std::vector<std::string> alphas;
    for (auto& line : trace)
        if (line.compare(0, 6, "colour") == 0) alphas.push_back(line.substr(line.find("alpha") + 6));
    EXPECT_EQ(alphas, (std::vector<std::string>{"1.5", "1.4", "1.3", "1.2", "1.1", "1", "0.9", "0.8", "0.7", "0.6",
                                                "0.5", "0.4", "0.3", "0.2", "0.1", "0"}));
    EXPECT_EQ(get_spark(0, 0).active, 0);
    EXPECT_EQ(spark_used(0), -1);
    EXPECT_EQ(spark_free(0), 0);
}

// Fill mode paints the spark's rounded square with its packed pixel into a
// real back buffer; the rectangle stays in its Static cells.
TEST_F(Sparks, FillModePaintsTheBackBuffer) {
    uint32_t back = dx_surface(32, 32, 16);
    gm_wr32(me + me::BackBuffer, back);
    spark s;
    s.x = 10.4f, s.y = 20.6f, s.size = 3, s.life = 4, s.max_life = 4, s.pixel = 0xF800;
    put_spark(0, 0, s);
    set_spark_counters(0, 1, 0);
    update(0);
    uint32_t r = statics + st::SparkFillRect;
    EXPECT_EQ(gm_rdi32(r), 10);
    EXPECT_EQ(gm_rdi32(r + 4), 21);
    EXPECT_EQ(gm_rdi32(r + 8), 13);
    EXPECT_EQ(gm_rdi32(r + 12), 24);
    int painted = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            bool inside = x >= 10 && x < 13 && y >= 21 && y < 24;
            EXPECT_EQ(dx_px(back, x, y), inside ? 0xF800u : 0u) << x << "," << y;
            painted += inside;
        }
    EXPECT_EQ(painted, 9);
    EXPECT_EQ(get_spark(0, 0).life, 3);
}

// The screen: the left and top edges are inside, right and bottom edges at
// the Double literals are outside; a spark outside is freed, undrawn, unmoved.
TEST_F(Sparks, ScreenEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float x, y;
        bool visible;
    } rows[] = {
        // the edges as the image gives them: 3 (left and top), 790 and 590, none a round screen size
        {3.0f, 10, true}, {2.5f, 10, false}, {787.5f, 10, true}, {788.0f, 10, false},
        {10, 3.0f, true}, {10, 2.5f, false}, {10, 587.5f, true}, {10, 588.0f, false}, {nan, 10, false},
    };
    gi_lit_r4(0x401400, 3.0f);
    gi_lit_r8(0x4016B0, 790.0);
    gi_lit_r8(0x401758, 590.0);
    gm_wr16(me + me::SparksOn, 0xFFFF);
    for (const Row& row : rows) {
        trace.clear();
        spark s;
        s.x = row.x, s.y = row.y, s.vx = 1, s.size = 2, s.life = 5, s.max_life = 5;
        put_spark(1, 0, s);
        set_spark_counters(1, 1, 0);
        update(1);
        spark now = get_spark(1, 0);
        SCOPED_TRACE(num(row.x) + " " + num(row.y));
        EXPECT_EQ(trace.size(), row.visible ? 3u : 0u);
        EXPECT_EQ(now.active, row.visible ? -1 : 0);
        EXPECT_EQ(now.life, row.visible ? 4 : -1);
        if (row.visible) {
            EXPECT_EQ(now.x, row.x + 1);
        } else if (!std::isnan(row.x)) {
            EXPECT_EQ(now.x, row.x);
        }
    }
}

// Freeing lowers the hint to the freed record and, for the highest one,
// rescans down to the next active record; the other layer is untouched;
// an undrawn frame still ages.
TEST_F(Sparks, FreeingAndTheRescan) {
    spark live, dying;
    live.x = dying.x = 100, live.y = dying.y = 100, live.size = dying.size = 2;
    live.life = live.max_life = 10;
    dying.life = 0, dying.max_life = 10;
    for (int i : {3, 5}) put_spark(0, i, live);
    put_spark(0, 7, dying);
    set_spark_counters(0, 0, 7);
    put_spark(1, 7, dying);
    set_spark_counters(1, 2, 7);
    gm_wr16(me + me::DrawThisFrame, 0);
    update(0);
    EXPECT_EQ(get_spark(0, 7).active, 0);
    EXPECT_EQ(spark_used(0), 5);
    EXPECT_EQ(spark_free(0), 0);
    EXPECT_EQ(get_spark(0, 3).life, 9);       // aged without being drawn
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(get_spark(1, 7).active, -1);
    EXPECT_EQ(spark_used(1), 7);
    EXPECT_EQ(spark_free(1), 2);

    // The last active records go: the layer is empty.
    for (int i : {3, 5}) gm_wr16(spark_at(0, i) + 0x28, 0);
    update(0);
    EXPECT_EQ(spark_used(0), -1);
    EXPECT_EQ(gm_rdi32(statics + st::SparkScanIndex), -1);

    // A record below the hint is freed: the hint comes down to it.
    for (int i = 0; i <= 7; i++) put_spark(0, i, live);
    gm_wr16(spark_at(0, 4) + 0x28, 0);
    set_spark_counters(0, 8, 7);
    update(0);
    EXPECT_EQ(spark_free(0), 4);
    EXPECT_EQ(spark_used(0), 7);
}

// A Bits field of 0 reaches the game's integer divide trap with the
// procedure's address and stops the run: no host signal.
TEST_F(Sparks, ZeroDivisorStopsThroughTheDivideTrap) {
    colours_565();
    gm_wr32(me + me::RedDivisor, 0);
    rnd_fallback = 0.5f;
    g_running = 1;
    gi_result r = gi_run(SCATTER, {me, kit_var(0), 1, 0, 0, kit_var(10), kit_var(10), kit_var(0)});
    g_running = 0;
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(kit_log_count("TRAP guest 0x004edae0"), 1);
    EXPECT_EQ(spark_used(0), -1);
}
}  // namespace
