// The game run of one stage: set-up, the order of one frame, normal play
// against the SUPERNOVA sequence, pacing and frame skip on a fake clock, the
// music fade, the script-event drain, the pause trigger, and the outcome:
// restart after a lost life, game over with and without continue, leaving.
#include "stage_kit.h"
#include "game/common/gk.h"
#include <cmath>
#include <cstring>
#include "vbrt/bstr.h"
#include "vbrt/vbc.h"

namespace stgt {
namespace {

typedef std::vector<std::string> names;
enum : uint32_t { RUN = 0x0053D170u, LIT_SAVE_STEP = 0x401820u };

float as_float(uint32_t u) {
    float v;
    memcpy(&v, &u, 4);
    return v;
}

class GameRunTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        run_doubles();
        gi_lit_r4(0x401400u, 0.5f);   // forced drawing above this
        gi_lit_r8(0x403980u, 100.0);  // music level to fraction
        gi_lit_r8(0x402668u, 50.0);   // dimming divisor
        gi_lit_r8(LIT_SAVE_STEP, 0.05);
        gi_lit_bstr(0x412860u, " <- data");
        gi_lit_bstr(0x412884u, " first start failed");
        gi_lit_bstr(lit::MusicRestartLog, " start again failed");
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(gd::MusicVolume, 80);
        gm_wr32(me + me::StageLength, 1000);
        gm_wr32(me + me::StageBackgroundKind, 1);
        gm_wr32(me + me::ScriptEventCount, 0xFFFFFFFFu);
        gm_wr32(player(0) + rec::PlayerRecord::Lives, 3);  // lives
        // The timeline advances the stage clock, as the real one does.
        when["timeline"] = [this](const std::vector<uint32_t>&) {
            gm_wr32(me + me::StageClock, gm_rd32(me + me::StageClock) + 1);
        };
    }
    // Ends the stage as cleared at the status display of frame n.
    void clear_at(int n) {
        on_frame = [this, n](int f) {
            if (f == n) gm_wr32(me + me::StageOutcome, 2);
        };
    }
    gi_result run() { return gi_run(RUN, {me}); }
};

const names kNormalFrame = {
    "poll", "type_walk", "timeline", "blend_on", "background",
    "pool 0", "effects 0", "sequence 0", "pool 1", "effects 1", "pool 2", "effects 2", "pool 5", "effects 5",
    "save_point 0", "ships", "pyro_arrange", "chain", "main_gun", "shots 0", "sparks 0", "items",
    "ships_draw", "objects", "puffs", "effects 4", "pool 3", "pyro_contact", "shots 1", "effects 3", "guns", "beams",
    "supernova", "sparks 1", "particles", "projectiles", "force", "popups", "small_step",
    "sprite_step", "save_point 1", "pool 6", "effects 6", "spawner", "effect_sprites",
    "sequence 1", "scatter", "text_panel", "death", "blit_effects", "status",
    "blend_off", "text_line", "present 0", "rumble", "UpdateOgg", "menu_key",
};

TEST_F(GameRunTest, SetUpThenOneFrameInTheFixedOrderThenLeaving) {
    gm_wr32(me + me::SavedValue1DC, 1);  // the random sprite step runs
    gm_wr16(me + me::PanelTextShown, 0xFFFF);
    gm_wr16(gd::LogEnabled, 0xFFFF);
    gi_str(gd::GameDataPath, "DATA\\");
    gm_wr32(me + me::MainLoopTick, 7);
    // Stale rectangles from the menu: every cell must be written again.
    for (uint32_t r : {me::BlitRectA, me::BlitRectB, me::SrcRect})
        for (uint32_t k = 0; k < 4; k++) gm_wr32(me + r + 4u * k, 0x5A5A0000u + r + k);
    std::vector<uint32_t> blit_rects;
    slot_double(f1::g_00538260, "blit_effects", ".", [&](const std::vector<uint32_t>& a) { blit_rects.push_back(a[1]); });
    clear_at(1);
    run();

    names expected = {"reset", "pools_fill", "save_write 0", "PlayOggFile"};
    expected.insert(expected.end(), kNormalFrame.begin(), kNormalFrame.end());
    expected.insert(expected.end(), {"loop_sounds", "save_delete", "StopOgg"});
    EXPECT_EQ(trace, expected);
    // The rectangles of the run, the clock from MainLoopTick, and the outcome reset for the main cycle.
    // The menu frame presents through BlitRectA and does not set it again, so it
    // must hold the whole screen when the stage ends.
    auto rect = [this](uint32_t r) {
        std::vector<uint32_t> v;
        for (uint32_t k = 0; k < 4; k++) v.push_back(gm_rd32(me + r + 4u * k));
        return v;
    };
    EXPECT_EQ(blit_rects, (std::vector<uint32_t>{me + me::BlitRectB}));  // the 800 x 550 rectangle, not the whole screen
    EXPECT_EQ(rect(me::BlitRectA), (std::vector<uint32_t>{0, 0, 800, 600}));
    EXPECT_EQ(rect(me::BlitRectB), (std::vector<uint32_t>{0, 0, 800, 550}));
    EXPECT_EQ(rect(me::SrcRect), (std::vector<uint32_t>{540, 422, 796, 540}));
    EXPECT_EQ(gm_rd32(me + me::StageClock), 8u);
    EXPECT_EQ(gm_rd32(me + me::StageOutcome), 0u);
    EXPECT_EQ(gm_rd16(me + me::FrameLimiterOn), 0u);
    // Music started at full level; the volume of the frame from that level.
    EXPECT_EQ(gm_rd32(me + me::MusicFadeLevel), 100u);
    EXPECT_EQ(volumes, (std::vector<int32_t>{80}));
    EXPECT_EQ(logs, (std::vector<std::string>{"DATA\\ <- data"}));
}

// Each frame starts from the scene flag, the menu reset and the script time
// scale of a fresh frame, whatever the last frame's work left in them. The
// scale is the whole Long (one past 16 bits too).
TEST_F(GameRunTest, EveryFrameStartsWithTheSceneResets) {
    for (int32_t value : {3, 70000}) {
        SetUp();
        gm_wr32(me + me::FrameValue6D4, (uint32_t)value);
        auto dirty = [this] {
            gm_wr16(me + me::SceneFlagC, 0xFFFF);
            gm_wr16(me + me::MenuStateReset, 0xFFFF);
            gm_wrf(me + me::ScriptTimeScale, 0.25f);
        };
        dirty();
        std::vector<std::vector<double>> at_walk;
        when["type_walk"] = [&](const std::vector<uint32_t>&) {
            at_walk.push_back({(double)gm_rdi16(me + me::SceneFlagC), (double)gm_rdi16(me + me::MenuStateReset),
                               (double)gm_rdf(me + me::ScriptTimeScale)});
            dirty();
        };
        clear_at(2);
        run();
        const double v = value;
        EXPECT_EQ(at_walk, (std::vector<std::vector<double>>{{0, 0, v}, {0, 0, v}})) << value;
    }
}

// A frame is presented by copy when the stage has no background of its own
// (kind below 1) or the player switched flipping off.
TEST_F(GameRunTest, PresentationByCopyForABackgroundlessStageOrTheToggle) {
    struct { int32_t kind; uint16_t toggle; const char* present; } rows[] = {
        {1, 0, "present 0"}, {2, 0, "present 0"}, {0, 0, "present -1"}, {-1, 0, "present -1"},
        {1, 0xFFFF, "present -1"}, {0, 0xFFFF, "present -1"},
    };
    for (auto& r : rows) {
        SetUp();
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)r.kind);
        gm_wr16(me + me::KeyToggle51C, r.toggle);
        clear_at(1);
        run();
        EXPECT_EQ(slice("text_line", "rumble"), (names{"text_line", r.present})) << r.kind << " " << r.toggle;
    }
}

TEST_F(GameRunTest, SupernovaSequenceHoldsTheNormalPlaySteps) {
    when["supernova"] = [this](const std::vector<uint32_t>&) { gm_wr16(me + me::BehaviourFlag, 0xFFFF); };
    gm_wr32(me + me::SavedValue1DC, 1);
    gm_wr16(me + me::PanelTextShown, 0xFFFF);
    clear_at(2);
    run();

    // Frame 1: the flag is raised at the SUPERNOVA step; the normal-play steps after it are held.
    names first = slice("poll", "poll");
    names tail(first.begin() + (long)(std::find(first.begin(), first.end(), "supernova") - first.begin()), first.end());
    EXPECT_EQ(tail, (names{"supernova", "sparks 1", "particles", "force", "popups", "small_step", "sequence 1",
                           "scatter", "blit_effects", "status", "blend_off", "text_line", "present 0", "rumble",
                           "UpdateOgg", "menu_key"}));
    // Frame 2: only the steps that always run.
    names second = slice("poll", "loop_sounds", find("poll") + 1);
    EXPECT_EQ(second, (names{"poll", "type_walk", "blend_on", "background", "pyro_arrange", "chain", "sparks 0",
                             "ships_draw", "objects", "puffs", "pyro_contact", "supernova", "sparks 1", "particles",
                             "force", "popups", "small_step", "sequence 1", "scatter", "blit_effects", "status",
                             "blend_off", "text_line", "present 0", "rumble", "UpdateOgg", "menu_key"}));
    // The stage clock stands still and the music fade ran in the first frame only.
    EXPECT_EQ(gm_rd32(me + me::StageClock), 1u);
    EXPECT_EQ(volumes.size(), 1u);
}

TEST_F(GameRunTest, OnTimeFramesAreAllDrawnSixteenMillisecondsApartSleepingMostOfTheWait) {
    work_ms = 5;
    clear_at(6);
    run();
    EXPECT_EQ(drawn, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(gm_rd32(me + me::NextFrameTick), 1000u + 6 * 16);
    // Each frame waits 11 ms: 10 of them asleep, the last one watched.
    EXPECT_EQ(slept, 6u * 10);
}

TEST_F(GameRunTest, LateFramesSkipEveryOtherDrawingWhileTheLogicRunsEveryFrame) {
    work_ms = 30;
    clear_at(6);
    run();
    EXPECT_EQ(drawn, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    int timeline = 0, presents = 0, blends = 0;
    for (const std::string& s : trace) {
        timeline += s == "timeline";
        presents += s == "present 0";
        blends += s == "blend_on";
    }
    EXPECT_EQ(timeline, 6);
    EXPECT_EQ(presents, 3);  // one presentation per drawn frame, none for the skipped ones
    EXPECT_EQ(blends, 3);
    EXPECT_EQ(gm_rd32(me + me::StageClock), 6u);
}

TEST_F(GameRunTest, ForcedDrawingAfterASkippedFrame) {
    work_ms = 30;
    gm_wrf(me + me::ShotInterval, 1.0f);  // above the Single at 0x401400: every frame is drawn
    clear_at(4);
    run();
    EXPECT_EQ(drawn, (std::vector<int>{1, 1, 1, 1}));
}

// Only an interval above the threshold forces the drawing: at it, and below
// it, late frames skip their drawing as usual.
TEST_F(GameRunTest, ForcedDrawingOnlyAboveTheThreshold) {
    struct { float interval; std::vector<int> drawn; } rows[] = {
        {0.5f, {1, 0, 1, 0}}, {std::nextafter(0.5f, 1.0f), {1, 1, 1, 1}}, {0.25f, {1, 0, 1, 0}}, {0.0f, {1, 0, 1, 0}},
    };
    for (auto& r : rows) {
        drawn.clear();
        frames = 0;
        SetUp();
        work_ms = 30;
        gm_wrf(me + me::ShotInterval, r.interval);
        clear_at(4);
        run();
        EXPECT_EQ(drawn, r.drawn) << r.interval;
    }
}

TEST_F(GameRunTest, MusicFadesOutAndTheQuadDarkensOverTheLastFiftyFrames) {
    std::vector<float> alphas;
    when["quad_colour"] = [&](const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[1], me + me::QuadBackground);
        EXPECT_EQ((std::vector<float>{as_float(a[2]), as_float(a[3]), as_float(a[4])}),
                  (std::vector<float>{0.0f, 0.0f, 0.0f}));  // black: only the opacity grows
        alphas.push_back(as_float(a[5]));
    };
    when["quad_place"] = [&](const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[1], me + me::QuadBackground);
        EXPECT_EQ(as_float(a[2]), 0.0f);
        EXPECT_EQ(as_float(a[3]), 0.0f);
        EXPECT_EQ(as_float(a[4]), 800.0f);
        EXPECT_EQ(as_float(a[5]), 550.0f);
    };
    when["quad_draw"] = [&](const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[1], 12u);            // the sprite by value
        EXPECT_EQ(gm_rd16(a[2]), 0u);    // no additive blending, by reference
    };
    gm_wr32(me + me::MainLoopTick, 49);
    gm_wr32(me + me::StageLength, 100);
    gm_wr32(me + me::QuadBackground, 12);
    clear_at(5);
    run();
    EXPECT_EQ(volumes, (std::vector<int32_t>{80, 80, 80, 78, 77}));
    EXPECT_EQ(gm_rdi32(me + me::MusicFadeStep), -2);
    ASSERT_EQ(alphas.size(), 4u);  // frames 2 to 5: the clock 51 to 54
    EXPECT_FLOAT_EQ(alphas[0], 1.0f / 50);
    EXPECT_FLOAT_EQ(alphas[3], 4.0f / 50);
    names quad = slice("quad_place", "status");
    EXPECT_EQ(quad, (names{"quad_place", "quad_colour", "quad_draw"}));
}

// The fade level stops at 0 and at 100 in the frame that reaches or passes
// them (the step drops to 0 there); one step short it goes on.
TEST_F(GameRunTest, MusicFadeStopsOnReachingSilenceOrFullLevel) {
    struct { int32_t level, step; std::vector<int32_t> volumes; std::vector<int32_t> after; } rows[] = {
        {94, 5, {75, 79}, {99, 5, 100, 0}},   // 94 * 0.8 = 75.2; 99 * 0.8 = 79.2
        {95, 5, {76, 80}, {100, 0, 100, 0}},
        {96, 5, {77, 80}, {100, 0, 100, 0}},  // 101 is brought back to 100
        {3, -2, {2, 1}, {1, -2, 0, 0}},       // 2.4; 0.8
        {2, -2, {2, 0}, {0, 0, 0, 0}},        // 1.6
        {1, -2, {1, 0}, {0, 0, 0, 0}},        // 0.8; -1 is brought back to 0
    };
    for (auto& r : rows) {
        volumes.clear();
        drawn.clear();
        frames = 0;
        SetUp();
        std::vector<int32_t> after;
        int walks = 0;
        when["type_walk"] = [&](const std::vector<uint32_t>&) {
            if (walks++ == 0) {
                gm_wr32(me + me::MusicFadeLevel, (uint32_t)r.level);
                gm_wr32(me + me::MusicFadeStep, (uint32_t)r.step);
            }
        };
        when["timeline"] = [&](const std::vector<uint32_t>&) {
            after.push_back(gm_rdi32(me + me::MusicFadeLevel));
            after.push_back(gm_rdi32(me + me::MusicFadeStep));
            gm_wr32(me + me::StageClock, gm_rd32(me + me::StageClock) + 1);
        };
        clear_at(2);
        run();
        EXPECT_EQ(volumes, r.volumes) << r.level << " " << r.step;
        EXPECT_EQ(after, r.after) << r.level << " " << r.step;
    }
}

TEST_F(GameRunTest, MusicIsStartedAgainWhenItStopped) {
    ogg_playing = 0;
    gm_wr16(gd::LogEnabled, 0xFFFF);
    gi_declare_double("PlayOggFile", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("PlayOggFile");
        return 0u;  // not started
    });
    gi_str(gd::StageMusicFile, "stage1.ogg");
    clear_at(1);
    run();
    EXPECT_EQ(gm_rd32(me + me::MusicFadeLevel), 100u);  // the restart leaves the fade alone
    names tail = slice("rumble", "menu_key");
    EXPECT_EQ(tail, (names{"rumble", "PlayOggFile"}));
    EXPECT_EQ(logs, (std::vector<std::string>{" <- data", "stage1.ogg first start failed", "stage1.ogg start again failed"}));
}

TEST_F(GameRunTest, ScriptEventsAreDrawnInOrderAndDropped) {
    uint32_t sa = gi_declared_dyn("me", me, me::ScriptEvents, 2);
    uint32_t d = gm_rd32(sa + 12);
    for (uint32_t i = 0; i < 2; i++)
        for (uint32_t k = 0; k < 5; k++) gm_wr32(d + 20 * i + 4 * k, 10 * (i + 1) + k);
    gm_wr32(d + 16, 1);  // the first event's flag field
    gm_wr32(me + me::ScriptEventCount, 1);
    std::vector<std::vector<uint32_t>> seen;
    when["script_effect"] = [&](const std::vector<uint32_t>& a) {
        seen.push_back({gm_rd32(a[1]), gm_rd32(a[2]), gm_rd32(a[3]), gm_rd32(a[4]), gm_rd32(a[5]), gm_rd16(a[6]),
                        gm_rd32(me + me::LoopJ)});
    };
    clear_at(1);
    run();
    ASSERT_EQ(seen.size(), 2u);
    uint32_t nine;
    float f9 = 9.0f;
    memcpy(&nine, &f9, 4);
    EXPECT_EQ(seen[0], (std::vector<uint32_t>{10, 11, 13, 12, nine, 0xFFFF, 0}));
    EXPECT_EQ(seen[1], (std::vector<uint32_t>{20, 21, 23, 22, nine, 0, 1}));
    EXPECT_EQ(gm_rdi32(me + me::ScriptEventCount), -1);
    EXPECT_EQ(gm_rd32(me + me::ScriptEvents), 0u);  // the array itself is erased, not only its count
    // Drained between the normal-play steps of the frame's second half.
    EXPECT_EQ(slice("small_step", "pool 6"), (names{"small_step", "script_effect", "script_effect", "save_point 1"}));
}

// The count is the last event's index: 0 is one event, drawn and dropped;
// -1 is none, and the array is left as it is.
TEST_F(GameRunTest, ScriptEventCountZeroIsOneEventAndBelowZeroNone) {
    struct { int32_t count; size_t drawn; bool erased; } rows[] = {{0, 1, true}, {-1, 0, false}, {-2, 0, false}};
    for (auto& r : rows) {
        SetUp();
        uint32_t sa = gi_declared_dyn("me", me, me::ScriptEvents, 1);
        gm_wr32(gm_rd32(sa + 12) + 16, 1);
        gm_wr32(me + me::ScriptEventCount, (uint32_t)r.count);
        size_t seen = 0;
        when["script_effect"] = [&](const std::vector<uint32_t>&) { seen++; };
        clear_at(1);
        run();
        EXPECT_EQ(seen, r.drawn) << r.count;
        EXPECT_EQ(gm_rdi32(me + me::ScriptEventCount), r.erased ? -1 : r.count) << r.count;
        EXPECT_EQ(gm_rd32(me + me::ScriptEvents) == 0, r.erased) << r.count;
    }
}

struct pause_case { const char* name; int16_t key; uint32_t focus; bool pauses; };
class PauseTest : public GameRunTest, public ::testing::WithParamInterface<pause_case> {};

TEST_P(PauseTest, PauseMenuAtTheEndOfTheFrame) {
    const pause_case& c = GetParam();
    menu_key = c.key;
    focus = c.focus;
    clear_at(1);
    run();
    names tail = slice("menu_key", "loop_sounds");
    if (c.pauses) EXPECT_EQ(tail, (names{"menu_key", "pause_menu", "poll"}));
    else EXPECT_EQ(tail, (names{"menu_key"}));
}
INSTANTIATE_TEST_SUITE_P(Cases, PauseTest,
                         ::testing::Values(pause_case{"playing", 0, WINDOW, false},
                                           pause_case{"menu_key", -1, WINDOW, true},
                                           pause_case{"focus_lost", 0, 0x20002u, true}),
                         [](const ::testing::TestParamInfo<pause_case>& i) { return std::string(i.param.name); });

TEST_F(GameRunTest, PauseMenuQuitLeavesTheStage) {
    gi_frame_cap(3);
    menu_key = -1;
    when["pause_menu"] = [this](const std::vector<uint32_t>&) { gm_wr32(gd::GameState, 9); };
    run();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(gm_rd32(gd::GameState), 9u);
    names tail = slice("pause_menu", "");
    EXPECT_EQ(tail, (names{"pause_menu", "poll", "loop_sounds", "save_delete", "StopOgg"}));
}

TEST_F(GameRunTest, LostLifeRestartsFromTheRestartSaveKeepingScoresAndStatistics) {
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, 0xFFFF);
    gm_wr32(me + me::StageClock, 0);
    when["death"] = [this](const std::vector<uint32_t>&) {
        if (frames != 0) return;  // frame 1
        gm_wr32(me + me::StageOutcome, 1);
        gm_wr32(player(0) + rec::PlayerRecord::Score, 5000);  // scores, statistics and the two further values at the death
        gm_wr32(player(0) + rec::PlayerRecord::ShotsFired, 77);
        gm_wr32(player(0) + rec::PlayerRecord::EnemiesDestroyed, 12);
        gm_wr32(player(0) + rec::PlayerRecord::BestChain, 3);
        gm_wr32(player(0) + rec::PlayerRecord::BestChainBonus, 4);
        gm_wr32(player(1) + rec::PlayerRecord::Score, 6000);
        gm_wr32(player(1) + rec::PlayerRecord::ShotsFired, 88);
        gm_wr32(player(1) + rec::PlayerRecord::BestChain, 8);
        gm_wr32(player(1) + rec::PlayerRecord::BestChainBonus, 9);
    };
    when["save_load"] = [this](const std::vector<uint32_t>&) {
        for (int p = 0; p < 2; p++) {  // the restart save's own values
            gm_wr32(player(p) + rec::PlayerRecord::Score, 100);
            gm_wr32(player(p) + rec::PlayerRecord::Lives, 1);
            gm_wr32(player(p) + rec::PlayerRecord::ShotsFired, 1);
            gm_wr32(player(p) + rec::PlayerRecord::EnemiesDestroyed, 2);
            gm_wr32(player(p) + rec::PlayerRecord::BestChain, 0);
            gm_wr32(player(p) + rec::PlayerRecord::BestChainBonus, 0);
        }
        gm_wr32(me + me::StageClock, 0);
    };
    std::vector<int32_t> burst_players;
    when["burst"] = [&](const std::vector<uint32_t>& a) {
        burst_players.push_back(gm_rdi32(a[1]));
        EXPECT_EQ(a[2], player(gm_rdi32(a[1])));       // &Players(i).ShipX
        EXPECT_EQ(a[3], player(gm_rdi32(a[1])) + 4);   // &Players(i).ShipY
    };
    clear_at(2);
    run();

    size_t death = find("death");
    names after = slice("thumbnail", "type_walk", death);
    EXPECT_EQ(after, (names{"thumbnail", "menu_key", "loop_sounds", "reset", "save_load", "respawn 0", "respawn 1",
                            "save_write 0", "burst 0", "burst 1", "poll"}));
    EXPECT_EQ(burst_players, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::Lives), 2u);     // one life less
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::Score), 5000u);  // kept from the moment of death
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::ShotsFired), 77u);
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::EnemiesDestroyed), 12u);
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::BestChain), 3u);
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::BestChainBonus), 4u);
    EXPECT_EQ(gm_rd32(player(1) + rec::PlayerRecord::Score), 6000u);
    EXPECT_EQ(gm_rd32(player(1) + rec::PlayerRecord::BestChain), 8u);
    EXPECT_EQ(gm_rd32(player(1) + rec::PlayerRecord::BestChainBonus), 9u);
    EXPECT_EQ(gm_rd32(player(1) + rec::PlayerRecord::ShotsFired), 1u);  // player 1's statistics from the save
    EXPECT_EQ(gm_rd32(player(1) + rec::PlayerRecord::EnemiesDestroyed), 2u);
    EXPECT_EQ(gm_rd16(me + me::StageSavePoint + rec::StageSavePoint::Reached), 0xFFFFu);   // the save point's taken animation starts again
    EXPECT_FLOAT_EQ(gm_rdf(me + me::StageSavePoint + rec::StageSavePoint::Level), 0.6f);
    EXPECT_FLOAT_EQ(gm_rdf(me + me::StageSavePoint + rec::StageSavePoint::LevelStep), -0.05f);
    EXPECT_EQ(gm_rd16(me + me::ForceDevice + rec::ForceDevice::Active), 0u);
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), 0xFFFFu);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(gm_rd32(me + me::StageOutcome), 0u);
}

// One player: only that ship bursts in; a restart save from the middle of
// the stage (its clock not 0, 1 included) leaves the background as it is.
// The last life but one restarts too, without the game-over screen.
TEST_F(GameRunTest, OnePlayerRestartMidStage) {
    struct { int32_t clock, lives; } rows[] = {{40, 3}, {1, 1}};
    for (auto& r : rows) {
        frames = 0;
        SetUp();
        gm_wr32(gd::LastPlayerIndex, 0);
        gm_wr32(player(0) + rec::PlayerRecord::Lives, (uint32_t)r.lives);
        when["death"] = [this](const std::vector<uint32_t>&) {
            if (frames == 0) gm_wr32(me + me::StageOutcome, 1);  // frame 1
        };
        const int32_t clock = r.clock;
        when["save_load"] = [this, clock](const std::vector<uint32_t>&) { gm_wr32(me + me::StageClock, (uint32_t)clock); };
        clear_at(2);
        run();
        EXPECT_EQ(slice("save_write 0", "poll", find("save_load")), (names{"save_write 0", "burst 0"})) << r.clock;
        EXPECT_EQ(gm_rd16(me + me::BackgroundReset), 0u) << r.clock;
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::Lives), r.lives - 1) << r.clock;
        EXPECT_EQ(find("game_over"), trace.size()) << r.clock;
        EXPECT_EQ(frames, 2) << r.clock;
    }
}

// A life lost in a frame that also leaves the stage (the pause menu's quit)
// leaves it: no restart, no game over, the lives as they were.
TEST_F(GameRunTest, ALifeLostAsTheStageIsLeftRestartsNothing) {
    for (int32_t lives : {2, 0}) {
        frames = 0;
        SetUp();
        gi_frame_cap(3);
        gm_wr32(player(0) + rec::PlayerRecord::Lives, (uint32_t)lives);
        when["death"] = [this](const std::vector<uint32_t>&) {
            gm_wr32(me + me::StageOutcome, 1);
            gm_wr32(gd::GameState, 9);
        };
        run();
        EXPECT_EQ(slice("loop_sounds", ""), (names{"loop_sounds", "save_delete", "StopOgg"})) << lives;
        EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::Lives), lives);
        EXPECT_EQ(gm_rd32(gd::GameState), 9u);
        EXPECT_EQ(frames, 1);
    }
}

TEST_F(GameRunTest, LastLifeWithoutContinueGoesBackToTheMenu) {
    gi_frame_cap(3);
    gm_wr32(player(0) + rec::PlayerRecord::Lives, 0);
    gm_wr16(me + me::MessagePending, 0xFFFF);
    when["death"] = [this](const std::vector<uint32_t>&) { gm_wr32(me + me::StageOutcome, 1); };
    run();
    names tail = slice("loop_sounds", "");
    EXPECT_EQ(tail, (names{"loop_sounds", "sound_slot", "game_over", "save_delete", "StopOgg"}));
    EXPECT_EQ(gm_rd32(gd::GameState), 9u);
    EXPECT_EQ(gm_rd16(me + me::MessagePending), 0u);
    EXPECT_EQ(frames, 1);
}

TEST_F(GameRunTest, QuitDuringTheGameOverScreenSurvivesIt) {
    gi_frame_cap(3);
    gm_wr32(player(0) + rec::PlayerRecord::Lives, 0);
    when["death"] = [this](const std::vector<uint32_t>&) { gm_wr32(me + me::StageOutcome, 1); };
    when["game_over"] = [this](const std::vector<uint32_t>&) { gm_wr32(gd::GameState, 10); };
    run();
    EXPECT_EQ(gm_rd32(gd::GameState), 10u);
}

struct continue_case { const char* name; int32_t last_player; int32_t lives_after; int32_t score0; int32_t score1; };
class ContinueTest : public GameRunTest, public ::testing::WithParamInterface<continue_case> {};

TEST_P(ContinueTest, ContinueRefillsTheLivesDividesTheScoresAndFadesTheMusicIn) {
    const continue_case& c = GetParam();
    gm_wr32(gd::LastPlayerIndex, (uint32_t)c.last_player);
    gm_wr32(player(0) + rec::PlayerRecord::Lives, 0);
    gm_wr32(player(0) + rec::PlayerRecord::Score, 1000);
    gm_wr32(player(1) + rec::PlayerRecord::Score, 2000);
    continue_answer = -1;
    when["death"] = [this](const std::vector<uint32_t>&) {
        if (frames == 0) gm_wr32(me + me::StageOutcome, 1);
    };
    std::vector<uint32_t> fade_at_restart;
    when["reset"] = [&](const std::vector<uint32_t>&) {
        fade_at_restart = {gm_rd32(me + me::MusicFadeLevel), gm_rd32(me + me::MusicFadeStep)};
    };
    clear_at(2);
    run();
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::Lives), c.lives_after);
    EXPECT_EQ(gm_rdi32(player(0) + rec::PlayerRecord::Score), c.score0);
    EXPECT_EQ(gm_rdi32(player(1) + rec::PlayerRecord::Score), c.score1);
    EXPECT_EQ(gm_rd16(me + me::SessionVariant), 2u);  // an Integer Variant
    EXPECT_EQ(gm_rd16(me + me::SessionVariant + 8), 3u);
    EXPECT_EQ(fade_at_restart, (std::vector<uint32_t>{0, 5}));  // from silence, rising by 5
    EXPECT_EQ(gm_rd32(gd::GameState), 0u);
    int starts = 0;
    for (const std::string& s : trace) starts += s == "PlayOggFile";
    EXPECT_EQ(starts, 2);
}
INSTANTIATE_TEST_SUITE_P(Cases, ContinueTest,
                         ::testing::Values(continue_case{"one_player", 0, 3, 333, 2000},
                                           continue_case{"two_players", 1, 6, 333, 666}),
                         [](const ::testing::TestParamInfo<continue_case>& i) { return std::string(i.param.name); });

TEST_F(GameRunTest, WithoutSoundNoMusicCallsAreMade) {
    gm_wr16(gd::SoundEnabled, 0);
    clear_at(1);
    run();
    for (const std::string& s : trace) {
        EXPECT_NE(s, "PlayOggFile");
        EXPECT_NE(s, "UpdateOgg");
        EXPECT_NE(s, "StopOgg");
    }
    EXPECT_TRUE(volumes.empty());
}


class OverlayTest : public GameRunTest {
public:
    struct text_call { std::string text; int32_t x, y; uint32_t dc, colour, back; uint16_t transparent; };
    std::vector<text_call> texts;
    std::vector<std::string> dc_calls;
    void SetUp() override {
        GameRunTest::SetUp();
        gi_lit_r8(0x4016B0u, 790.0);
        gi_lit_r8(0x402540u, 590.0);
        gi_lit_r4(0x404BFCu, 12.0f);               // not 0: the left and top edge show
        gi_lit_bstr(0x40FD80u, ":");
        gi_lit_bstr(0x41254Cu, "Arial");
        gm_wr32(me + me::BackBuffer,
                gi_object("DirectDrawSurface7",
                          {{GK_DDSURFACE7_GETDC, "GetDC", 1, 0,
                            [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                dc_calls.push_back("GetDC");
                                gm_wr32(a[1], 0x30001u);
                                return 0u;
                            }},
                           {GK_DDSURFACE7_RELEASEDC, "ReleaseDC", 1, 0,
                            [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                dc_calls.push_back("ReleaseDC " + std::to_string(a[1]));
                                return 0u;
                            }}},
                          16));
        gi_proc_double(0x57DE40u, "font", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            dc_calls.push_back("font " + kit_read_bstr(gm_rd32(a[1])) + " " + std::to_string(a[2]) + " dc " +
                               std::to_string(gm_rd32(a[0])));
            return 0u;
        });
        gi_proc_double(0x57DF40u, "font_restore", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            dc_calls.push_back("font_restore");
            return 0u;
        });
        gi_proc_double(0x57DD50u, "text", 7, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            dc_calls.push_back("text");
            texts.push_back({kit_read_bstr(gm_rd32(a[0])), (int32_t)a[1], (int32_t)a[2], gm_rd32(a[3]), gm_rd32(a[4]),
                             gm_rd32(a[5]), gm_rd16(a[6])});
            return 0u;
        });
        uint32_t t = gi_declared_array("gd", 0, gd::ObjectTable);
        gm_wr16(t + 0x6C, 0xFFFF);                 // on screen
        gm_wrf(t + 0x64, 100.6f);
        gm_wrf(t + 0x68, 200.4f);
        gm_wrf(t + 0xC, 25.5f);
        gm_wrf(t + 240 + 0x64, 300.0f);            // inactive
        gm_wrf(t + 240 + 0x68, 300.0f);
        gm_wr16(t + 480 + 0x6C, 0xFFFF);           // off screen
        gm_wrf(t + 480 + 0x64, 900.0f);
        gm_wrf(t + 480 + 0x68, 100.0f);
        gm_wr32(gd::ObjectHighestUsed, 2);
        gi_str(me + me::DebugText, "counters");
        clear_at(1);
    }
};

TEST_F(OverlayTest, CounterLineAndLabelsOfObjectsOnScreen) {
    gm_wr16(me + me::ShowDebugInfo, 0xFFFF);
    run();
    EXPECT_EQ(dc_calls, (names{"GetDC", "font Arial 18 dc 196609", "text", "text", "font_restore", "ReleaseDC 196609"}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "counters");
    EXPECT_EQ(texts[0].x, 100);
    EXPECT_EQ(texts[0].y, 530);
    EXPECT_EQ(texts[1].text, " 25.5:0");
    EXPECT_EQ(texts[1].x, 101);
    EXPECT_EQ(texts[1].y, 200);
    for (const text_call& t : texts) {
        EXPECT_EQ(t.dc, 0x30001u);
        EXPECT_EQ(t.colour, 0x40FF40u);  // RGB(64, 255, 64)
        EXPECT_EQ(t.back, 1u);
        EXPECT_EQ(t.transparent, 0xFFFFu);
    }
    EXPECT_EQ(gm_rd32(me + me::LoopI), 3u);
    // Between blending off and the coloured text line.
    EXPECT_EQ(slice("blend_off", "present 0"), (names{"blend_off", "text_line"}));
}

// A label only for an object strictly inside the four edges (790 and 590
// from the image, 12 for the left and top): on an edge there is none.
TEST_F(OverlayTest, LabelsOnlyStrictlyInsideTheEdges) {
    uint32_t t = gi_declared_array("gd", 0, gd::ObjectTable);
    struct { float x, y; bool shown; } rows[] = {
        {789.75f, 300.0f, true}, {790.0f, 300.0f, false}, {400.0f, 589.75f, true}, {400.0f, 590.0f, false},
        {12.0f, 300.0f, false},  {12.25f, 300.0f, true},  {400.0f, 12.0f, false},  {400.0f, 12.25f, true},
    };
    gm_wr16(t + 0x6C, 0);  // only the rows' objects
    int i = 3;
    for (auto& r : rows) {
        uint32_t o = t + 240u * (uint32_t)i;
        gm_wr16(o + 0x6C, 0xFFFF);
        gm_wrf(o + 0x64, r.x);
        gm_wrf(o + 0x68, r.y);
        gm_wrf(o + 0xC, (float)(10 + i));
        i++;
    }
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)(i - 1));
    gm_wr16(me + me::ShowDebugInfo, 0xFFFF);
    run();
    std::vector<std::string> got;
    for (size_t k = 1; k < texts.size(); k++)
        got.push_back(texts[k].text + " at " + std::to_string(texts[k].x) + "," + std::to_string(texts[k].y));
    EXPECT_EQ(got, (names{" 13:3 at 790,300", " 15:5 at 400,590", " 18:8 at 12,300", " 20:10 at 400,12"}));
}

TEST_F(OverlayTest, WithoutTheOverlayTheBackBufferDcIsNeverTaken) {
    run();
    EXPECT_TRUE(dc_calls.empty());
}

}  // namespace
}  // namespace stgt
