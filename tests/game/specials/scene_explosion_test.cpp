// The explosion sequence: events keyed to the stage clock, the tearing of a
// real back buffer, the sounds with and without the sound option, the
// background loop's status test and the left-edge drain.
#include "scene_kit.h"
#include "game/specials/specials.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

uint32_t px_pattern(int x, int y) { return (uint32_t)((x * 31 + y * 1021 + 7) & 0xFFFF); }

class Explosion : public SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        table({6, 1, 2, 3, 4, 5, 0, 7});  // scene 0 is the explosion sequence
        start(0);
        gm_wr16(me + me::SceneActive, GK_FALSE);
        gm_wr32(gd::LastPlayerIndex, 0);
        for (int i = 0; i < 2; i++) gm_wrf(ship(i) + rec::PlayerRecord::ShipX, 300.0f);
        script_rnd({});
    }
    void frame(int32_t c) {
        gm_wr32(me + me::StageClock, (uint32_t)c);
        ASSERT_EQ(pass(1).exit, 0);
    }
    int edge_particles() const {
        int n = 0;
        for (const particle& p : particles) n += p.x == -80.0f;
        return n;
    }
};

TEST_F(Explosion, EdgeStreamOnlyInsideItsTwoWindows) {
    struct { int32_t c; bool on; } rows[] = {{20, false}, {21, true}, {799, true}, {800, false},
                                             {920, false}, {921, true}, {949, true}, {950, false}};
    for (const auto& r : rows) {
        particles.clear();
        trace.clear();
        frame(r.c);
        EXPECT_EQ(edge_particles(), r.on ? 1 : 0) << r.c;
        EXPECT_EQ(count("sparks 1 5 0 0 800 600 0"), r.on ? 1 : 0) << r.c;
        EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_TRUE);
        EXPECT_EQ(gm_rd16(me + me::SceneFlagB), GK_TRUE);
    }
    // n = CLng(Rnd): 0.5 rounds to 0, a black particle; 0.75 gives 1.
    rnd_values = {0.5f, 0.75f, 0.5f, 0.25f, 0.5f};
    particles.clear();
    frame(100);
    ASSERT_EQ(particles.size(), 1u);
    const particle& p = particles[0];
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 0.5f);
    EXPECT_EQ(p.b, 0.25f);
    EXPECT_EQ(p.y, 275.0f);
    EXPECT_EQ(p.dx, 4.0f);
    EXPECT_EQ(p.dy, -2.0f);
    EXPECT_EQ(p.size, 80);
    EXPECT_EQ(p.life, 50);
}

// The edge particle's speeds with the two speed constants unequal (A 2, B 9):
// dx = 3 + A r3, dy = B r4 - A.
TEST_F(Explosion, EdgeParticleSpeedsTakeEachConstantInItsPlace) {
    pool({{0x4024B4, false, 2.0}, {0x401750, false, 9.0}});
    rnd_values = {0.5f, 0.75f, 0.5f, 0.25f, 0.125f};
    frame(100);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].dx, (float)(3.0 + 2.0 * 0.25));
    EXPECT_EQ(particles[0].dy, (float)(9.0 * 0.125 - 2.0));
}

TEST_F(Explosion, TearingCopiesColumnsDownOnARealBackBufferAlsoOnSkippedFrames) {
    uint32_t bb = surface(800, 600);
    ASSERT_NE(bb, 0u);
    gm_wr32(me + me::BackBuffer, bb);
    for (int32_t c : {600, 690}) {
        pattern(bb, 800, 600, px_pattern);
        rnd_calls = 0;
        frame(c);
        EXPECT_EQ(rnd_calls, 6) << c;  // sound chance, edge stream (4), flash chance
        for (int x = 0; x < 210; x += 7) ASSERT_EQ(dx_px(bb, x, 300), px_pattern(x, 300)) << c;
    }
    for (int32_t c : {601, 689}) {
        pattern(bb, 800, 600, px_pattern);
        gm_wr16(me + me::DrawThisFrame, c == 601 ? GK_FALSE : GK_TRUE);
        // Sound chance, four for the edge stream, no flash; then per copy the drop and the column.
        rnd_values = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f};
        for (int k = 0; k <= 100; k++) {
            rnd_values.push_back(0.25f * (float)(k % 3 + 1));  // drop 4, 5 or 6
            rnd_values.push_back((float)k / 800.0f);           // column 2k of the range 1600
        }
        rnd_calls = 0;
        frame(c);
        EXPECT_EQ(rnd_calls, 6 + 202);
        for (int k = 0; k <= 100; k++) {
            const int dy = 4 + k % 3;
            for (int x = 2 * k; x < 2 * k + 2; x++) {
                ASSERT_EQ(dx_px(bb, x, dy - 1), px_pattern(x, dy - 1)) << k;
                for (int y : {dy, 100, 549})
                    ASSERT_EQ(dx_px(bb, x, y), px_pattern(x, y - dy)) << "copy " << k << " y " << y;
                ASSERT_EQ(dx_px(bb, x, 550), px_pattern(x, 550)) << k;
            }
        }
        EXPECT_EQ(dx_px(bb, 202, 100), px_pattern(202, 100));  // beyond the last column
        EXPECT_EQ(gm_rdi32(me + me::LoopJ), 4 + 100 % 3);
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Right), 202);
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + rec::RectRecord::Bottom), 550 - 5);
    }
}

TEST_F(Explosion, FixedEventsOfTheStageClock) {
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    // 200: the signal even with sound off, the time scale at 0 and the signal particle.
    gm_wrf(me + me::ScriptTimeScale, 7.0f);
    frame(200);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].slot, (int32_t)SLOT_SCRIPTED_A);
    EXPECT_TRUE(sounds[0].volume_ref);
    EXPECT_EQ(sounds[0].flags, 0);
    EXPECT_EQ(gm_rdf(me + me::ScriptTimeScale), 0.0f);
    ASSERT_EQ(particles.size(), 2u);  // the edge stream's and the signal
    EXPECT_EQ(particles[1].x, -50.0f);
    EXPECT_EQ(particles[1].g, 0.1f);
    EXPECT_EQ(particles[1].life, 250);
    EXPECT_EQ(particles[1].kind, 1);
    EXPECT_EQ(particles[1].p9, 50);
    // The time scale rises to 230 and falls back by 260; outside it is left alone.
    struct { int32_t c; float v; } ts[] = {{215, 0.5f}, {230, 1.0f}, {245, 0.5f}, {260, 0.0f}, {261, 0.0f}};
    for (const auto& r : ts) {
        frame(r.c);
        EXPECT_EQ(gm_rdf(me + me::ScriptTimeScale), r.v) << r.c;
    }
    gm_wrf(me + me::ScriptTimeScale, 3.0f);
    frame(199);
    EXPECT_EQ(gm_rdf(me + me::ScriptTimeScale), 3.0f);
    // 500: HitTally.
    frame(500);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 100);
    // 850: the green particle; 800: the signal particle again, no edge stream.
    particles.clear();
    frame(850);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].kind, 16);
    EXPECT_EQ(particles[0].life, 200);
    particles.clear();
    frame(800);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].life, 250);
    // 900: the burst, and three sounds only with sound on.
    trace.clear();
    frame(900);
    EXPECT_EQ(count("burst -20 -20 100 570"), 1);
    EXPECT_EQ(sounds.size(), 1u);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    sounds.clear();
    rnd_values = {0.9f, 0.1f, 0.5f, 0.9f, 0.5f};  // chance (no sound), flash chance, three slots
    frame(900);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].slot, 11);
    EXPECT_EQ(sounds[1].slot, 12);
    EXPECT_EQ(sounds[2].slot, 11);
    for (const sound& s : sounds) EXPECT_TRUE(s.volume_ref);
}

TEST_F(Explosion, RandomSoundsAndRedFlashes) {
    // A sound: chance below 0.1, then the slot; quieter by 500.
    rnd_values = {0.05f, 0.0f, 0.9f};
    frame(10);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].slot, 10);
    EXPECT_FALSE(sounds[0].volume_ref);
    EXPECT_EQ(sounds[0].volume, 2500);
    // Sound off: the chance is still drawn, nothing plays.
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    rnd_calls = 0;
    rnd_values = {0.05f, 0.9f};
    frame(10);
    EXPECT_EQ(rnd_calls, 2);
    EXPECT_EQ(sounds.size(), 1u);
    // A red flash between 400 and 800: two more values drawn and stored.
    rnd_values = {0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.5f, 0.5f};
    particles.clear();
    frame(500);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 5);  // LoopI is the left-edge loop's counter by then
    EXPECT_EQ(particles[1].r, 1.0f);
    EXPECT_EQ(particles[1].g, 0.0f);
    EXPECT_EQ(particles[1].size, 550);
    EXPECT_EQ(particles[1].p12, 800.0f);
    // The flash window is open from 401 to 799, whatever the chance says outside it.
    const struct { int32_t c; bool flash; } window[] = {{400, false}, {401, true}, {799, true}, {800, false}};
    for (const auto& w : window) {
        rnd_values = {0.9f};
        rnd_values.resize(8, 0.25f);  // every later value under the chance
        particles.clear();
        frame(w.c);
        int flashes = 0;
        for (const particle& p : particles) flashes += p.size == 550;
        EXPECT_EQ(flashes, w.flash ? 1 : 0) << w.c;
    }
}

// A red flash needs its draw below the chance (0.5): equal is no flash. A
// flash lives 10 frames; the fixed particles keep their colours in order.
TEST_F(Explosion, RedFlashNeedsItsDrawBelowTheChanceAndFixedParticlesKeepTheirColours) {
    struct { float r; bool flash; } rows[] = {{0.5f, false}, {0.49f, true}};
    for (const auto& row : rows) {
        rnd_values = {0.9f, 0.5f, 0.5f, 0.5f, 0.5f, row.r, 0.5f, 0.5f};
        particles.clear();
        frame(500);
        ASSERT_EQ(particles.size(), row.flash ? 2u : 1u) << row.r;
        if (!row.flash) continue;
        const particle& f = particles[1];
        EXPECT_EQ(std::vector<int32_t>({f.size, f.p9, f.life, f.kind}), (std::vector<int32_t>{550, 0, 10, 0}));
        EXPECT_EQ(std::vector<float>({f.x, f.y, f.dx, f.dy, f.r, f.g, f.b}), (std::vector<float>{0, 0, 0, 0, 1, 0, 0}));
    }
    struct { int32_t c; float r, g, b; int32_t life, kind; } fixed[] = {{850, 0.6f, 0.7f, 0.3f, 200, 16},
                                                                        {800, 1.0f, 0.1f, 0.0f, 250, 1}};
    for (const auto& e : fixed) {
        particles.clear();
        frame(e.c);
        ASSERT_EQ(particles.size(), 1u) << e.c;
        const particle& p = particles[0];
        EXPECT_EQ(std::vector<float>({p.x, p.y, p.dx, p.dy, p.r, p.g, p.b, p.p12}),
                  (std::vector<float>{-50, 275, 0, 0, e.r, e.g, e.b, 10})) << e.c;
        EXPECT_EQ(std::vector<int32_t>({p.size, p.p9, p.life, p.kind}), (std::vector<int32_t>{1, 50, e.life, e.kind}))
            << e.c;
    }
}

TEST_F(Explosion, FirstFrameBackgroundLoopFollowsItsStatus) {
    struct { bool sound; int slots; bool buffer; uint32_t status; int calls; bool plays; int32_t slot = SLOT_SCRIPTED_B; }
    rows[] = {
        {true, 8, true, 1, 1, true},    // not looping: started
        {true, 8, true, 5, 1, false},   // already looping
        {false, 8, true, 1, 0, false},  // sound off: not even asked
        {true, 0, false, 1, 0, false},  // nothing loaded: nothing to ask
        {true, 5, false, 1, 0, false},  // the slot above the highest loaded one
        {true, 8, false, 1, 0, false},  // the slot without buffers
        {true, 8, true, 1, 1, true, 0},     // slot 0 is a slot like any other
        {true, 8, true, 1, 0, false, -1},   // no slot at all: nothing asked, nothing played
    };
    for (const auto& r : rows) {
        if (r.slots) sound_slots(r.slots, r.buffer);
        else { gm_wr32(gd::SoundBuffers, 0); gm_wr32(gd::SoundHighestSlot, (uint32_t)-1); }
        gm_wr32(me + me::SndScriptedB, (uint32_t)r.slot);
        if (r.slot == 0) {  // the buffer moves to slot 0
            const uint32_t data = kit_sa_data(gm_rd32(gd::SoundBuffers));
            gm_wr32(data, gm_rd32(data + rec::SoundSlotRecord::SIZE * SLOT_SCRIPTED_B));
            gm_wr32(data + rec::SoundSlotRecord::SIZE * SLOT_SCRIPTED_B, 0);
        }
        gm_wr16(gd::SoundEnabled, r.sound ? GK_TRUE : GK_FALSE);
        dsb_status = r.status;
        get_status_calls = 0;
        sounds.clear();
        trace.clear();
        rnd_values = {0.9f};
        gm_wr16(me + me::SceneActive, GK_TRUE);
        frame(5);
        EXPECT_EQ(gm_rd16(me + me::SceneActive), GK_FALSE);
        EXPECT_EQ(count("burst -20 -20 100 570"), 1);
        EXPECT_EQ(get_status_calls, r.calls);
        ASSERT_EQ(sounds.size(), r.plays ? 1u : 0u);
        if (r.plays) {
            EXPECT_EQ(sounds[0].slot, r.slot);
            EXPECT_EQ(sounds[0].flags, 1);
            EXPECT_FALSE(sounds[0].volume_ref);
            EXPECT_EQ(sounds[0].volume, 2500);
        }
    }
}

// The left edge is below 20: a ship at 20 keeps its shield, one just left of it drains.
TEST_F(Explosion, LeftEdgeIsBelowItsBound) {
    struct { float x; float shield; int rumbles; } rows[] = {{20.0f, 5.0f, 0}, {19.5f, 4.5f, 1}};
    for (const auto& r : rows) {
        gm_wrf(ship(0) + rec::PlayerRecord::ShipX, r.x);
        gm_wrf(ship(0) + rec::PlayerRecord::Shield, 5.0f);
        trace.clear();
        frame(5);
        EXPECT_EQ(gm_rdf(ship(0) + rec::PlayerRecord::Shield), r.shield) << r.x;
        EXPECT_EQ(count_prefix("rumble"), r.rumbles) << r.x;
    }
}

TEST_F(Explosion, LeftEdgeDrainsTheShieldAndRumblesEveryFrame) {
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wrf(ship(0) + rec::PlayerRecord::ShipX, 10.0f);
    gm_wrf(ship(1) + rec::PlayerRecord::ShipX, 30.0f);
    gm_wrf(ship(0) + rec::PlayerRecord::Shield, 0.75f);
    gm_wrf(ship(1) + rec::PlayerRecord::Shield, 5.0f);
    gm_wr32(me + me::HitTally, 0);
    for (int k = 0; k < 3; k++) frame(5);
    EXPECT_EQ(gm_rdf(ship(0) + rec::PlayerRecord::Shield), -0.75f);  // not clamped
    EXPECT_EQ(gm_rdf(ship(1) + rec::PlayerRecord::Shield), 5.0f);
    EXPECT_EQ(count("rumble 5 1 0"), 3);
    EXPECT_EQ(count_prefix("rumble"), 3);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 1);
    gm_wr32(me + me::HitTally, 9);
    frame(5);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 9);
    // One player: Players(1) is not looked at.
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wrf(ship(0) + rec::PlayerRecord::ShipX, 300.0f);
    gm_wrf(ship(1) + rec::PlayerRecord::ShipX, 10.0f);
    trace.clear();
    frame(5);
    EXPECT_EQ(count_prefix("rumble"), 0);
    EXPECT_EQ(gm_rdf(ship(1) + rec::PlayerRecord::Shield), 5.0f);
    // Two players both left of the edge: each drains and rumbles for itself.
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wrf(ship(0) + rec::PlayerRecord::ShipX, 10.0f);
    gm_wrf(ship(0) + rec::PlayerRecord::Shield, 3.0f);
    trace.clear();
    frame(5);
    EXPECT_EQ(gm_rdf(ship(0) + rec::PlayerRecord::Shield), 2.5f);
    EXPECT_EQ(gm_rdf(ship(1) + rec::PlayerRecord::Shield), 4.5f);
    EXPECT_EQ(count("rumble 5 1 0"), 1);
    EXPECT_EQ(count("rumble 5 1 1"), 1);
    EXPECT_EQ(count_prefix("rumble"), 2);
}

}  // namespace
