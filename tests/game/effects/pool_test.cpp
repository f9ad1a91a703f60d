// The angle lookups and the particle pool: allocation over every pool state,
// the update's delay, movement, ageing and release, and the filter flag it
// holds around the kind bodies.
#include <climits>
#include "fx_kit.h"

namespace fxt {
namespace {

class PoolTest : public FxTest {};

TEST_F(PoolTest, LookupsWrapEveryAngleIntoTheTable) {
    const struct { int32_t angle; int index; } cases[] = {
        {0, 0},     {359, 359},  {360, 0},    {361, 1},     {719, 359},         {-1, 359},
        {-359, 1},  {-360, 0},   {-720, 0},   {-361, 359},  {INT_MIN, 232},     {INT_MAX, 127},
    };
    uint32_t result = kit_alloc(4);
    for (const auto& c : cases) {
        for (uint32_t proc : {COS, SIN}) {
            gm_wrf(result, -1.0f);
            int removed = 0;
            EXPECT_EQ(kit_call(proc, {me, (uint32_t)c.angle, result}, &removed), 0u);
            EXPECT_EQ(removed, 12);
            float want = (proc == COS ? 1000.0f : 2000.0f) + (float)c.index;
            EXPECT_EQ(gm_rdf(result), want) << (proc == COS ? "cos " : "sin ") << c.angle;
        }
    }
}

TEST_F(PoolTest, TakingARecordInEveryPoolState) {
    particle p;
    p.x = 1.5f; p.y = -2.5f; p.vx = 3; p.vy = 4; p.red = 0.25f; p.green = 0.5f; p.blue = 0.75f;
    p.size = 17; p.delay = 2; p.life = 9; p.kind = 99; p.param = 6.5f;

    // Empty: record 0 with every field copied, MaxLife from Life, the spare 1.0.
    take(p);
    EXPECT_EQ(first_free(), 1);
    EXPECT_EQ(highest(), 0);
    particle q = get(0);
    EXPECT_EQ(q.x, 1.5f); EXPECT_EQ(q.y, -2.5f); EXPECT_EQ(q.vx, 3.0f); EXPECT_EQ(q.vy, 4.0f);
    EXPECT_EQ(q.red, 0.25f); EXPECT_EQ(q.green, 0.5f); EXPECT_EQ(q.blue, 0.75f);
    EXPECT_EQ(q.size, 17); EXPECT_EQ(q.delay, 2); EXPECT_EQ(q.life, 9); EXPECT_EQ(q.max_life, 9);
    EXPECT_EQ(q.kind, 99); EXPECT_EQ(q.param, 6.5f);
    EXPECT_EQ(gm_rd16(particle_at(0) + 0x30), 0xFFFFu);
    EXPECT_EQ(gm_rdf(particle_at(0) + 0x1C), 1.0f);

    // The hint past the last record: dropped, nothing written.
    gm_wr32(me + me::ParticleFirstFree, 4001);
    take(p);
    EXPECT_EQ(first_free(), 4001);
    EXPECT_EQ(highest(), 0);
    EXPECT_EQ(active_count(), 1);

    // Records 0 to 3999 in use: record 4000 is taken, then the pool is full.
    for (int i = 0; i < 4000; i++) gm_wr16(particle_at(i) + 0x30, 0xFFFF);
    gm_wr32(me + me::ParticleFirstFree, 0);
    take(p);
    EXPECT_EQ(highest(), 4000);
    EXPECT_EQ(first_free(), 4001);
    EXPECT_EQ(gm_rdi32(particle_at(4000) + 0x28), 9);
    take(p);
    EXPECT_EQ(active_count(), 4001);

    // A hint below a free record above used ones: the scan skips the used ones.
    gm_wr16(particle_at(3000) + 0x30, 0);
    gm_wr32(me + me::ParticleFirstFree, 2990);
    take(p);
    EXPECT_EQ(first_free(), 3001);
    EXPECT_EQ(highest(), 4000);
}

TEST_F(PoolTest, ReleasingTheHighestRescansDownToTheNextActiveOrMinusOne) {
    particle keep;
    keep.life = 50; keep.max_life = 50;
    particle last = keep;
    last.life = 1;
    put(2, keep);
    put(5, keep);
    put(9, last);
    gm_wr32(me + me::ParticleFirstFree, 6);
    frame();
    EXPECT_EQ(highest(), 5);
    EXPECT_EQ(gm_rdi32(statics + st::ParticleScratch), 5);  // the scan stops on the active record
    EXPECT_EQ(first_free(), 6);               // 9 is not below the hint

    for (int i : {2, 5}) gm_wr32(particle_at(i) + 0x28, 1);
    frame();
    EXPECT_EQ(highest(), -1);
    EXPECT_EQ(first_free(), 2);
    EXPECT_EQ(gm_rdi32(statics + st::ParticleScratch), -1);
    EXPECT_EQ(active_count(), 0);

    // The next request takes the freed record at the hint.
    take(keep);
    EXPECT_EQ(highest(), 2);
    EXPECT_EQ(first_free(), 3);
}

TEST_F(PoolTest, DelayedRecordsWaitInPlaceAndALastLifeFreesBeforeTheBody) {
    particle waiting;
    waiting.x = 10; waiting.y = 20; waiting.vx = 1.5f; waiting.vy = -2; waiting.life = 5; waiting.max_life = 5;
    waiting.delay = 3;
    put(0, waiting);
    for (int f = 0; f < 3; f++) {
        frame();
        particle q = get(0);
        EXPECT_EQ(q.x, 10.0f);
        EXPECT_EQ(q.y, 20.0f);
        EXPECT_EQ(q.life, 5);
        EXPECT_EQ(q.delay, 2 - f);
    }
    frame();
    particle q = get(0);
    EXPECT_EQ(q.x, 11.5f);
    EXPECT_EQ(q.y, 18.0f);
    EXPECT_EQ(q.life, 4);

    // A glow with one frame of life moves once and is freed undrawn.
    particle glow;
    glow.x = 100; glow.vx = 2; glow.life = 1; glow.max_life = 8; glow.kind = 2; glow.size = 4;
    put(1, glow);
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdf(particle_at(1)), 102.0f);
    EXPECT_EQ(gm_rd16(particle_at(1) + 0x30), 0u);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(first_free(), 1);

    // A record made with no life is freed on its first update, delay or not.
    particle dead;
    dead.delay = 4; dead.life = 0; dead.kind = 2;
    put(3, dead);
    frame();
    EXPECT_EQ(gm_rd16(particle_at(3) + 0x30), 0u);
    EXPECT_EQ(highest(), 0);
}

TEST_F(PoolTest, TheLinearFilterIsOnWhileTheBodiesDrawAndOffAfter) {
    particle glow;
    glow.x = 4; glow.y = 8; glow.size = 16; glow.life = 4; glow.max_life = 4; glow.kind = 2;
    glow.red = 1; glow.green = 0.5f; glow.blue = 0.25f;
    put(0, glow);
    gm_wr16(me + me::TextureFilterLinear, 0);
    frame();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[2], "draw 7 add 0 lin -1");
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), 0u);
    // An unknown kind moves and ages but draws nothing.
    particle odd = glow;
    odd.kind = 18;
    odd.vx = 1;
    put(1, odd);
    gm_wr32(particle_at(0) + 0x34, (uint32_t)-1);
    trace.clear();
    frame();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(get(1).x, 5.0f);
    EXPECT_EQ(get(1).life, 3);
}

}  // namespace
}  // namespace fxt
