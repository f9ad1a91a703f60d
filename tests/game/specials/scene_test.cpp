// The scene procedure: its gates, the early pass and the late pass's choice
// of body through the image's table; the cruise and the stage-end jump.
#include "scene_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

class Scenes : public SceneTest {
public:
    // Clears what the bodies leave behind and puts the scene in its running state.
    void reset_run(int32_t v) {
        gm_wr16(me + me::ScriptSceneFlag, GK_TRUE);
        gm_wr16(me + me::SceneActive, GK_FALSE);
        gm_wr32(me + me::ScriptSceneValue, (uint32_t)v);
        gm_wr32(me + me::SceneTimer, 5);
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
        gm_wr16(me + me::SceneFlagB, GK_FALSE);
        gm_wr32(me + me::StageClock, 100);
        gm_wr32(me + me::StageLength, 5000);
        particles.clear();
        strips.clear();
        draws.clear();
        trace.clear();
    }
    // Which body ran, told by what it left: the index into kBodies.
    int body_seen() const {
        int32_t t = gm_rdi32(me + me::SceneTimer);
        bool flags = gk_is_true16(me + me::SceneFlagB);
        if (t == 4) return 0;
        if (t == 6) return 1;
        if (!strips.empty()) return 3;
        if (!draws.empty() && draws[0].index == (int32_t)Q_STAGE && particles.empty()) return 2;
        if (!particles.empty() && flags) return 6;
        if (!particles.empty()) return 4;
        if (flags) return 5;
        return 7;
    }
};

TEST_F(Scenes, LatePassRunsTheBodyTheTableNames) {
    const uint32_t perm[8] = {5, 2, 7, 0, 6, 1, 3, 4};
    table({perm[0], perm[1], perm[2], perm[3], perm[4], perm[5], perm[6], perm[7]});
    for (int32_t v = 0; v < 8; v++) {
        reset_run(v);
        ASSERT_EQ(pass(1).exit, 0);
        EXPECT_EQ(body_seen(), (int)perm[v]) << "scene " << v;
        EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), GK_TRUE) << "scene " << v;
    }
}

TEST_F(Scenes, ValuesOutsideTheTableAndForeignEntriesRunNothing) {
    script_rnd({});
    for (int32_t v : {8, 100, -1}) {
        reset_run(v);
        pass(1);
        EXPECT_EQ(body_seen(), 7) << v;
        EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), GK_TRUE);
    }
    // An entry that is none of the eight bodies: nothing, one log line however often.
    table({0x538DD2u, 1, 2, 3, 4, 5, 6, 7});
    for (int k = 0; k < 3; k++) {
        reset_run(0);
        pass(1);
        EXPECT_EQ(body_seen(), 7);
    }
    EXPECT_EQ(kit_log_count("g_00538CF0 scene table"), 1);
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_TRUE(particles.empty());
}

TEST_F(Scenes, EarlyPassRunsOnlyScenesTwoAndThree) {
    // Scene 2 counts its strength in the early pass; any pass but 1 is early.
    for (int32_t p : {0, 2, -7}) {
        reset_run(2);
        gm_wr32(me + me::SceneTimer, 10);
        pass(p);
        EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 11) << p;
    }
    // The late pass of scene 2 runs its table entry (the light band here), not the glow.
    reset_run(2);
    pass(1);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 5);
    EXPECT_EQ(body_seen(), 2);
    // Other scenes have no early body.
    for (int32_t v : {0, 1, 4, 5, 6, 7}) {
        reset_run(v);
        pass(0);
        EXPECT_EQ(body_seen(), 7) << v;
    }
}

TEST_F(Scenes, OffOrDuringADetonationNothingMovesAndTheSceneResumes) {
    reset_run(1);  // the key prompt counts up
    gm_wr16(me + me::ScriptSceneFlag, GK_FALSE);
    pass(0);
    pass(1);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 5);
    EXPECT_TRUE(trace.empty());
    gm_wr16(me + me::ScriptSceneFlag, GK_TRUE);
    gm_wr16(me + me::BehaviourFlag, GK_TRUE);
    for (int k = 0; k < 3; k++) { pass(0); pass(1); }
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 5);
    EXPECT_TRUE(trace.empty());
    gm_wr16(me + me::BehaviourFlag, GK_FALSE);
    pass(0);
    pass(1);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 6);
}

// ---- cruise and stage-end jump ------------------------------------------------------

TEST_F(Scenes, CruiseLocksAndSwaysOnlyTheShipsInPlay) {
    for (int players : {1, 2}) {
        reset_run(4);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)(players - 1));
        for (int i = 0; i < 2; i++) {
            gm_wrf(ship(i) + rec::PlayerRecord::ShipX, 300.0f);
            gm_wrf(ship(i) + rec::PlayerRecord::ShipY, 200.0f + 100 * i);
            gm_wr32(ship(i) + rec::PlayerRecord::InvulnerableFrames, 40);
            gm_wr32(ship(i) + rec::PlayerRecord::ControlsLocked, 0);
        }
        gm_wr16(me + me::SceneActive, GK_TRUE);
        gm_wr32(me + me::SceneVars, 9);
        gm_wr32(me + me::StageClock, 90);   // sin 90 = 1: the sway moves 1 / 2 to the left
        gm_wr16(me + me::DrawThisFrame, GK_FALSE);  // nothing here is drawn
        script_rnd({});
        rnd_calls = 0;
        pass(1);
        EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 500);
        EXPECT_EQ(gm_rdi32(me + me::SceneVars), 0);
        EXPECT_EQ(gm_rd16(me + me::SceneActive), GK_FALSE);
        EXPECT_EQ(rnd_calls, 27 * players);
        ASSERT_EQ(particles.size(), 6u * players);
        for (int i = 0; i < 2; i++) {
            bool in = i < players;
            EXPECT_EQ(ship_l(i, rec::PlayerRecord::ControlsLocked), in ? 5 : 0) << i;
            EXPECT_EQ(ship_l(i, rec::PlayerRecord::InvulnerableFrames), in ? 0 : 40) << i;
            EXPECT_EQ(ship_x(i), in ? 299.5f : 300.0f) << i;
        }
        // The exhaust and the first jet of the last ship, from the kit's sequence: each ship draws
        // 2 for its exhaust, then 5 for each jet, in the order of their fields.
        auto r = [](uint32_t k) { return (double)(float)gi_rnd_irregular(k); };
        const uint32_t k = 27u * (uint32_t)(players - 1);
        const particle& ex = particles[6 * (players - 1)];
        EXPECT_EQ(ex.x, 296.0f);
        EXPECT_EQ(ex.y, 220.0f + 100 * (players - 1));
        EXPECT_EQ(ex.dx, (float)(1.5 * r(k)));
        EXPECT_EQ(ex.dy, (float)(4.0 * r(k + 1) - 2.0));
        EXPECT_EQ(ex.size, 20);
        EXPECT_EQ(ex.life, 10);
        EXPECT_EQ(ex.r, 1.0f);   // white
        EXPECT_EQ(ex.g, 1.0f);
        EXPECT_EQ(ex.b, 1.0f);
        EXPECT_EQ(ex.p9, 0);
        EXPECT_EQ(ex.kind, 10);
        EXPECT_EQ(ex.p12, 10.0f);
        const particle& jet = particles[6 * (players - 1) + 1];
        EXPECT_EQ(jet.x, 250.0f);
        EXPECT_EQ(jet.y, (float)(200.0 + 100 * (players - 1) + 6.0 * r(k + 2)));
        EXPECT_EQ(jet.dx, (float)(-3.0 - 4.0 * r(k + 3)));
        EXPECT_EQ(jet.dy, (float)(6.0 * r(k + 4) - 4.0));
        EXPECT_EQ(jet.g, (float)(r(k + 5) * 0.25 + 0.25));
        EXPECT_EQ(jet.b, (float)(r(k + 6) * 0.5));
        EXPECT_EQ(jet.r, 1.0f);
        EXPECT_EQ(jet.size, 48);
        EXPECT_EQ(jet.p9, 0);
        EXPECT_EQ(jet.life, 7);
        EXPECT_EQ(jet.kind, 16);
        EXPECT_EQ(jet.p12, 2.0f);
    }
}

TEST_F(Scenes, StageEndJumpLocksBothRecordsAndJumpsAgainOnARestart) {
    reset_run(5);
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr16(me + me::SceneActive, GK_TRUE);
    pass(1);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 4700);
    EXPECT_EQ(ship_l(0, rec::PlayerRecord::ControlsLocked), 5);
    EXPECT_EQ(ship_l(1, rec::PlayerRecord::ControlsLocked), 5);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_TRUE);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagB), GK_TRUE);
    // Later frames only hold the overlays on.
    gm_wr32(me + me::StageClock, 4800);
    gm_wr16(me + me::SceneFlagA, GK_FALSE);
    pass(1);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 4800);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_TRUE);
    gm_wr16(me + me::SceneActive, GK_TRUE);
    pass(1);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 4700);
}

}  // namespace
