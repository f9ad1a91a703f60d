// The fill and the explosion burst, through the real particle allocation and
// puff placement: what lands in the pools, in which order, from which draws.
#include "fx_kit.h"

namespace fxt {
namespace {

class SpawnerTest : public FxTest {
public:
    // g_004EA920 over (x1, y1)-(x2, y2); checks the 44 bytes removed.
    void fill(float x1, float y1, float x2, float y2, float r, float g, float b, int32_t size, int32_t delay,
              int32_t life) {
        uint32_t c = kit_alloc(40);
        float v[7] = {x1, y1, x2, y2, r, g, b};
        for (int i = 0; i < 7; i++) gm_wrf(c + 4u * i, v[i]);
        gm_wr32(c + 28, (uint32_t)delay);
        gm_wr32(c + 32, (uint32_t)life);
        int removed = 0;
        EXPECT_EQ(kit_call(FILL, {me, c, c + 4, c + 8, c + 12, c + 16, c + 20, c + 24, (uint32_t)size, c + 28, c + 32},
                           &removed),
                  0u);
        EXPECT_EQ(removed, 44);
    }
    void burst(float x1, float y1, float x2, float y2) {
        uint32_t c = kit_alloc(16);
        float v[4] = {x1, y1, x2, y2};
        for (int i = 0; i < 4; i++) gm_wrf(c + 4u * i, v[i]);
        int removed = 0;
        EXPECT_EQ(kit_call(BURST, {me, c, c + 4, c + 8, c + 12}, &removed), 0u);
        EXPECT_EQ(removed, 20);
    }
    int drifters_active() const {
        int n = 0;
        for (int i = 0; i <= 200; i++) n += gm_rd16(drifter_at(i) + 0x10) != 0;
        return n;
    }
};

struct spawned {
    float x, y, vx, vy, red, green, blue;
    int32_t size, delay, life, kind;
    float param;
};

void expect_particles(const FxTest& t, const std::vector<spawned>& want, int first = 0) {
    for (size_t k = 0; k < want.size(); k++) {
        particle p = t.get(first + (int)k);
        const spawned& w = want[k];
        std::string at = "record " + std::to_string(first + (int)k);
        EXPECT_EQ(p.x, w.x) << at;
        EXPECT_EQ(p.y, w.y) << at;
        EXPECT_EQ(p.vx, w.vx) << at;
        EXPECT_EQ(p.vy, w.vy) << at;
        EXPECT_EQ(p.red, w.red) << at;
        EXPECT_EQ(p.green, w.green) << at;
        EXPECT_EQ(p.blue, w.blue) << at;
        EXPECT_EQ(p.size, w.size) << at;
        EXPECT_EQ(p.delay, w.delay) << at;
        EXPECT_EQ(p.life, w.life) << at;
        EXPECT_EQ(p.max_life, w.life) << at;
        EXPECT_EQ(p.kind, w.kind) << at;
        EXPECT_EQ(p.param, w.param) << at;
    }
}

TEST_F(SpawnerTest, AFillPlacesItsCountOfSquaresWithFiveDrawsEach) {
    // 64 x 32 at size 16: CLng(2 * 4 * 0.5) + 1 = 5, so six particles; half 8, quarter 4.
    rnd = {0, 0, 0, 0, 0,                     0.5f, 0.5f, 0.75f, 0.25f, 0.25f,
           0.25f, 0.75f, 0.5f, 0.5f, 0.5f,    0.875f, 0.125f, 0, 0, 0.875f};
    rnd_fallback = 0.5f;
    fill(100, 200, 164, 232, 0.25f, 0.5f, 0.75f, 16, 3, 9);
    EXPECT_EQ(rnd_calls, 30);
    EXPECT_EQ(active_count(), 6);
    EXPECT_EQ(highest(), 5);
    expect_particles(*this, {
        {96, 196, -1, -1, 0.25f, 0.5f, 0.75f, 16, 3, 9, 6, 0},
        {124, 208, 0.5f, -0.5f, 0.25f, 0.5f, 0.75f, 16, 3, 9, 7, 0},
        {110, 214, 0, 0, 0.25f, 0.5f, 0.75f, 16, 3, 9, 8, 0},
        {145, 199, -1, -1, 0.25f, 0.5f, 0.75f, 16, 3, 9, 9, 0},
        {124, 208, 0, 0, 0.25f, 0.5f, 0.75f, 16, 3, 9, 8, 0},
    });

    // A degenerate rectangle still gets two; size 1 makes squares of edge 0 over the whole rectangle.
    gm_wr32(me + me::ParticleHighestUsed, 0xFFFFFFFFu);
    for (int i = 0; i < 6; i++) gm_wr16(particle_at(i) + 0x30, 0);
    gm_wr32(me + me::ParticleFirstFree, 0);
    rnd_calls = 0;
    fill(50, 10, 50, 40, 1, 1, 1, 1, 0, 5);
    EXPECT_EQ(rnd_calls, 10);
    EXPECT_EQ(active_count(), 2);
    EXPECT_EQ(get(0).size, 0);
    EXPECT_EQ(get(0).x, 50.0f);
    EXPECT_EQ(get(1).y, 25.0f);  // 10 + 0.5 * 30
}

TEST_F(SpawnerTest, ABurstThrowsGlowAndSmokeFasterNearTheCentreThenFills) {
    // 64 x 16 at (100, 100): large (20 and 36), three points, centre (116, 92).
    rnd = {0.5f, 0.5f, 0.25f, 0.75f, 0.25f, 0.5f, 0.5f,  // the centre: F = 1.25; glow
           0, 0.5f, 0.5f, 0.75f, 0.5f, 0.5f,             // x far out: F = 0.25; smoke at the threshold
           0.5f, 0, 0, 0.5f, 0.5f, 0, 0,                 // y branch: F = 1.25 - 8 / (92 - 100); glow
           0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}; // the fill: two particles
    burst(100, 100, 164, 116);
    EXPECT_EQ(rnd_calls, 30);
    EXPECT_EQ(active_count(), 5);
    EXPECT_EQ(drifters_active(), 0);  // far above the floor
    expect_particles(*this, {
        {116, 92, 0.625f, -0.625f, 1, 0.5f, 0.375f, 64, 20, 31, 1, 0},
        {100, 92, 0.125f, 0, 0, 0, 0, 64, 0, 56, 10, 0.25f},
        {116, 100, 0, 0, 1, 0.25f, 0.125f, 64, 20, 31, 1, 0},
        {84, 84, -1, -1, 0.9f, 0.42f, 0.25f, 64, 20, 36, 6, 0},
        {100, 76, 0, 0, 0.9f, 0.42f, 0.25f, 64, 20, 36, 8, 0},
    });
    EXPECT_EQ(gm_rdf(statics + st::BurstSpeedFactor), 2.25f);

    // The centre with the unit offset literal equal to cx - x1: F is exactly 1.
    gi_lit_r8(0x402360, 16.0);
    for (int i = 0; i < 5; i++) gm_wr16(particle_at(i) + 0x30, 0);
    gm_wr32(me + me::ParticleFirstFree, 0);
    gm_wr32(me + me::ParticleHighestUsed, 0xFFFFFFFFu);
    rnd = {0.5f, 0.5f, 0.25f, 1, 0, 0, 0};
    rnd_fallback = 0.75f;
    burst(100, 100, 164, 116);
    EXPECT_EQ(get(0).vx, 1.0f);
    EXPECT_EQ(get(0).vy, -1.0f);
}

TEST_F(SpawnerTest, WithAStageEventEveryPointThrowsAQuartetOfDelayedExplosions) {
    gm_wr32(me + me::StageEventValue, 1);
    // 32 x 32: exactly the reference size, so small (6 and 16); three points, fifteen quartets.
    rnd = {0.1f, 0.2f, 0.75f, 0.25f};
    rnd_fallback = 0.5f;
    burst(100, 100, 132, 132);
    EXPECT_EQ(rnd_calls, 15 * 4 + 2 * 5);
    EXPECT_EQ(active_count(), 62);
    std::vector<spawned> quartet;
    for (int m = 0; m <= 6; m += 2) quartet.push_back({108, 108, 2, -2, 1, 1, 1, 32, m, 11, 10, 0});
    expect_particles(*this, quartet);
    EXPECT_EQ(get(4).vx, 0.0f);
    EXPECT_EQ(get(59).delay, 6);
    particle f = get(60);
    EXPECT_EQ(f.red, 0.45f);
    EXPECT_EQ(f.green, 0.3f);
    EXPECT_EQ(f.blue, 0.9f);
    EXPECT_EQ(f.delay, 6);
    EXPECT_EQ(f.life, 16);
    EXPECT_EQ(f.size, 64);
}

TEST_F(SpawnerTest, FloorPuffsOnlyWhenTheCentreIsBelowTheLine) {
    rnd_fallback = 0.75f;  // every point smoke
    gm_wr32(me + me::FieldOffsetY, 10);  // the line at 540
    burst(0, 530, 32, 550);              // centre 530 + 10: on the line
    EXPECT_EQ(drifters_active(), 0);

    burst(0, 531, 32, 551);  // one pixel lower: n + 1 = 3 puffs of CLng(8 + 16 r)
    ASSERT_EQ(drifters_active(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(gm_rdf(drifter_at(i)), 14.0f);        // 0 + 0.75 * 32 - 20 \ 2
        EXPECT_EQ(gm_rdf(drifter_at(i) + 4), 536.0f);   // 531 + 0.75 * 20 - 10
        EXPECT_EQ(gm_rdi32(drifter_at(i) + 8), 20);
    }
}

TEST_F(SpawnerTest, ADegenerateRectangleGivesOneBurstPointAndTwoFillParticles) {
    rnd_fallback = 0.25f;  // glow
    burst(50, 10, 50, 40);
    EXPECT_EQ(active_count(), 3);
    EXPECT_EQ(rnd_calls, 7 + 10);
    EXPECT_EQ(get(0).kind, 1);
    EXPECT_EQ(get(0).delay, 6);  // (0 + 30) / 2 is small
}

}  // namespace
}  // namespace fxt
