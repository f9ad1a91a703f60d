// The final destruction, run through the object update frame by frame over
// its 570 frames: the time line of flags, sounds, rings and blasts, the first
// frame's hull effects with their clamps, the beam stop, the flashes and the
// random sequence on skipped frames, and ring A's angle of 360.
#include <cmath>
#include <algorithm>
#include <map>
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using PR = rec::PlayerRecord;
using BS = rec::BeamStateRecord;

constexpr int32_t kSlot0 = 100;   // the load double gives element k the slot 100 + k

class DeathFinalTest : public obk::ObjectTest {
public:
    uint32_t o = 0;
    std::vector<std::string> loads;
    void SetUp() override {
        ObjectTest::SetUp();
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
        gi_trace_form1(f1::g_00506270, "corners", "Lffff");
        gi_trace_form1(f1::g_004EEF50, "stop", "L");
        gi_form1_double(f1::g_004EE2E0, "load", 5, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            loads.push_back(gi_read_str(a[1]) + "|" + gi_read_str(a[2]) + "|" + std::to_string(gm_rdi32(a[3])) + "|" +
                            std::to_string(gm_rdi32(a[4])));
            gm_wr32(a[5], (uint32_t)(kSlot0 + (int32_t)loads.size() - 1));
            return 0u;
        });
        gi_lit_bstr(lit::SequenceSoundPack, "boss.kpa");
        gi_lit_bstr(lit::SequenceSoundPrefix, "end");
        gi_lit_bstr(lit::SequenceSoundSuffix, ".wav");
        gi_declared_array("me", me, me::SndObjectSeries);
        gi_lit_r4(0x401400u, 0.0f);     // the hull blast's low clamp
        gi_lit_r4(0x401404u, 100.0f);   // its neighbour: the clamp is a Single, the word after it no part of it
        gi_lit_r4(0x401718u, 64.0f);    // hull burst size
        gi_lit_r4(0x40184Cu, 0.25f);    // rumble chance
        gi_lit_r4(0x401848u, 32.0f);    // ring burst size
        gi_lit_r4(0x401850u, 10.0f);    // ring radius
        gi_lit_r4(0x401854u, 3.0f);     // ring speed
        gi_lit_r4(0x401868u, 20.0f);    // ring delay scale
        gi_lit_r4(0x4016D0u, 1.0f);     // burst ring bias
        gi_lit_r8(0x401870u, 10.0);     // flash fade
        gi_lit_r8(0x401878u, 486.0);    // hull blast lowest
        gi_lit_r8(0x401880u, 736.0);    // hull blast rightmost
        gi_lit_r8(0x401890u, 16.0);     // ring offset
        gi_lit_r8(0x4013F0u, 0.5);      // ring A green scale
        gi_lit_r8(0x401840u, 100.0);    // centre blast offset
        gi_lit_r8(0x401858u, 0.25);     // ring A green base
        gi_lit_r8(0x401860u, 0.75);     // ring A blue scale
        gi_lit_r8(0x4016C8u, 2.0);      // half
        uint32_t sn = kit_alloc(360 * 4), cs = kit_alloc(360 * 4);
        gm_wr32(me + me::SinTable, sn);
        gm_wr32(me + me::CosTable, cs);
        gm_wrf(cs + 0, 1.0f);           // angle 0 points right
        gm_wrf(sn + 4 * 90, 1.0f);      // angle 90 down
        gm_wr32(me + me::QuadBackground, 9);
        gm_wr32(me + me::StageLength, 9000);
        gm_wr32(me + me::StageBackgroundKind, 4);
        // Two visible parts of 16 x 16 images and a hidden one between them.
        obk::part a, hidden, b;
        hidden.visible = false;
        b.ox = 20;
        b.blast = 1000;
        o = put(0, 100, 50, 200, 120, {a, hidden, b});
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, 4);
        gm_wr32(o + OR::StateTimer, 0);
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
    static size_t count(const std::vector<std::string>& lines, const std::string& start) {
        size_t n = 0;
        for (const std::string& l : lines) n += l.rfind(start, 0) == 0;
        return n;
    }
};

// The state the time line changes, read after each frame.
struct after {
    int16_t scene_a, scene_b, flash_flag;
    int32_t background, clock;
};

TEST_F(DeathFinalTest, TimeLine) {
    // Rnd gives 0 throughout, so that every frame of a chance window shows and with it both its ends.
    rnd_rule = [](uint32_t) { return 0.0; };
    gm_wr16(me + me::ScreenFlashFlag, 0xFFFF);
    gm_wr32(me + me::HitTally, 65500);   // the closing's 70 carries the tally past 16 bits
    std::map<int, std::vector<std::string>> frames;   // by t
    std::map<int, after> state;
    int released_at = -1;
    for (int t = 0; t < 600 && released_at < 0; t++) {
        frames[t] = frame();
        state[t] = {(int16_t)gm_rd16(me + me::SceneFlagA), (int16_t)gm_rd16(me + me::SceneFlagB),
                    (int16_t)gm_rd16(me + me::ScreenFlashFlag), gm_rdi32(me + me::StageBackgroundKind),
                    gm_rdi32(me + me::StageClock)};
        if (count(frames[t], "release") != 0) released_at = t;
    }
    // Released in sequence frame 570, with StateTimer at 570.
    EXPECT_EQ(released_at, 569);
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 570);
    // Flags: A on at 170, off at 260, on at 290, off at 340; B on 290 to 339; the flash flag cleared at 170,
    // set from 290 on and left set.
    EXPECT_EQ(state[169].scene_a, 0);
    EXPECT_EQ(state[170].scene_a, -1);
    EXPECT_EQ(state[259].scene_a, -1);
    EXPECT_EQ(state[260].scene_a, 0);
    EXPECT_EQ(state[290].scene_a, -1);
    EXPECT_EQ(state[290].scene_b, -1);
    EXPECT_EQ(state[339].scene_b, -1);
    EXPECT_EQ(state[340].scene_a, 0);
    EXPECT_EQ(state[340].scene_b, 0);
    EXPECT_EQ(state[169].flash_flag, -1);
    EXPECT_EQ(state[170].flash_flag, 0);
    EXPECT_EQ(state[289].flash_flag, 0);
    EXPECT_EQ(state[290].flash_flag, -1);
    EXPECT_EQ(state[569].flash_flag, -1);
    // The background kind: saved in frame 2 and set to 0, restored in frame 500.
    EXPECT_EQ(state[0].background, 4);
    EXPECT_EQ(state[1].background, 0);
    EXPECT_EQ(gm_rdf(o + OR::Vars), 4.0f);
    EXPECT_EQ(state[498].background, 0);
    EXPECT_EQ(state[499].background, 4);
    // The stage clock in frame 520.
    EXPECT_EQ(state[518].clock, 77);
    EXPECT_EQ(state[519].clock, 9000 - 151);
    // Both ships shielded for 600 frames from frame 1 (also in a one-player game).
    EXPECT_EQ(gm_rdi32(player(0) + PR::InvulnerableFrames), 600);
    EXPECT_EQ(gm_rdi32(player(1) + PR::InvulnerableFrames), 600);

    // The seven sounds are loaded in frame 1, and every play and stop names its element.
    EXPECT_EQ(loads, (std::vector<std::string>{"boss.kpa|end1.wav|2|44100", "boss.kpa|end2.wav|2|44100",
                                               "boss.kpa|end3.wav|2|44100", "boss.kpa|end4.wav|2|44100",
                                               "boss.kpa|end5.wav|2|44100", "boss.kpa|end6.wav|2|44100",
                                               "boss.kpa|end7.wav|2|44100"}));
    std::map<std::string, std::vector<int>> sounds;   // "sound slot flags" or "stop slot" -> frames t, once per call
    for (const auto& f : frames)
        for (const std::string& l : f.second)
            if ((l.rfind("sound 1", 0) == 0 && l.size() > 8) || l.rfind("stop", 0) == 0) sounds[l].push_back(f.first);
    auto twice = [](std::vector<int> ts) {
        std::vector<int> v;
        for (int t : ts) v.insert(v.end(), {t, t});
        return v;
    };
    EXPECT_EQ(sounds["sound 100 0"], twice({324, 364, 394, 414, 424, 426, 428}));
    EXPECT_EQ(sounds["sound 101 1"], twice({170}));
    EXPECT_EQ(sounds["stop 101"], std::vector<int>{260});
    std::vector<int> rumble;
    for (int t = 131; t <= 159; t++) rumble.push_back(t);   // Rnd gives 0: every frame of the window
    EXPECT_EQ(sounds["sound 102 0"], twice(rumble));
    EXPECT_EQ(sounds["sound 103 0"], twice({290}));
    EXPECT_EQ(sounds["sound 104 1"], twice({0}));
    EXPECT_EQ(sounds["stop 104"], std::vector<int>{499});
    EXPECT_EQ(sounds["sound 105 0"], twice({429}));
    EXPECT_EQ(sounds["sound 106 0"], (std::vector<int>{569, 569, 569}));
    EXPECT_EQ(sounds.size(), 9u);

    // Rings: 48 particles at t 120; eight burst rings of 24 bursts at t 160 to 230, radius 2t - 280.
    EXPECT_EQ(count(frames[120], "particle"), 3u + 48u);   // with the hull blast and debris
    // Ring B: 24 particles at angles 0, 15 ... 345 with green 0.8 and blue 0.3; the one at angle 0 flies
    // right from radius 10 beyond the box centre (100 + 200 / 2 - 16 + 10, 50 + 120 / 2 - 16).
    EXPECT_EQ(count(frames[120], "particle 194 94 3 0 1 0.8 0.3 30 0 40 15 0"), 1u);
    size_t ring_b = 0;
    for (const std::string& l : frames[120]) ring_b += l.find(" 1 0.8 0.3 30 0 40 15 ") != std::string::npos;
    EXPECT_EQ(ring_b, 24u);
    std::vector<int> ring_frames;
    for (const auto& f : frames)
        if (count(f.second, "burst") >= 24) ring_frames.push_back(f.first);
    EXPECT_EQ(ring_frames, (std::vector<int>{160, 170, 180, 190, 200, 210, 220, 230}));
    EXPECT_EQ(count(frames[160], "burst"), 25u);   // with the hull blast of an even frame
    EXPECT_EQ(count(frames[170], "burst"), 25u);
    // Radius 40 at t 160: x = X + (40 + W/2) x (1 + sin 0) - 40, y = Y + (40 + H/2) x (1 + cos 0) - 40.
    ASSERT_FALSE(frames[160].empty());
    EXPECT_EQ(frames[160].front(), "draw 1 100 50 0");
    EXPECT_NE(std::find(frames[160].begin(), frames[160].end(), "burst 200 210 232 242"), frames[160].end());
    // Centre blasts and the closing particle.
    EXPECT_NE(std::find(frames[324].begin(), frames[324].end(), "particle 100 10 0 0 1 1 1 2000 15 5 2 -100"),
              frames[324].end());
    EXPECT_NE(std::find(frames[429].begin(), frames[429].end(), "particle 199 109 0 0 1 0 0 2 50 15 1 15"),
              frames[429].end());
    // Base particles: three in frame 2 (lifetime 450) and three in frame 570 (lifetime 10).
    EXPECT_EQ(count(frames[1], "particle 100 50 0 0 0.1 0.2 1 120 0 450 0 200"), 3u);
    EXPECT_EQ(count(frames[569], "particle 100 50 0 0 0.1 0.2 1 120 0 10 0 200"), 3u);

    // Hull effects until t 499, none after; parts drawn in frame 500 before they blow up.
    EXPECT_EQ(count(frames[499], "draw"), 2u);
    EXPECT_EQ(count(frames[500], "draw"), 0u);
    EXPECT_EQ(count(frames[500], "particle"), 0u);
    EXPECT_EQ(count(frames[499], "sparks 1 150"), 2u) << "both visible parts blow up";
    // Kills and tally: two parts (0 \ 500 + 1 and 1000 \ 500 + 1) and the closing 70.
    EXPECT_EQ(gm_rdi32(player(0) + PR::EnemiesDestroyed), 2);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 65500 + 1 + 3 + 70);
    // The flashes: 20 opening frames brightest at t 10, closing ones from u 481, brightest at u 500.
    EXPECT_EQ(count(frames[10], "corners 9 0 0 800 550"), 1u);
    EXPECT_NE(std::find(frames[10].begin(), frames[10].end(), "colour 9 1 1 1 1"), frames[10].end());
    EXPECT_NE(std::find(frames[0].begin(), frames[0].end(), "colour 9 1 1 1 0"), frames[0].end());
    EXPECT_EQ(count(frames[20], "corners 9"), 0u);
    EXPECT_EQ(count(frames[479], "corners 9"), 0u);
    EXPECT_NE(std::find(frames[499].begin(), frames[499].end(), "colour 9 1 1 1 1"), frames[499].end());
    EXPECT_NE(std::find(frames[569].begin(), frames[569].end(), "colour 9 1 1 1 -6"), frames[569].end());
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), 0u);
}

TEST_F(DeathFinalTest, TheScreenFlashFlagIsSetInFramesFrom290To350) {
    // Each frame from a cleared flag, as a reader of the flag leaves it: both ends of the window.
    struct row { int32_t t; int16_t flag; };
    for (row r : {row{289, 0}, row{290, -1}, row{350, -1}, row{351, 0}}) {
        gm_wr32(o + OR::StateTimer, (uint32_t)r.t);
        gm_wr16(me + me::ScreenFlashFlag, 0);
        frame();
        EXPECT_EQ((int16_t)gm_rd16(me + me::ScreenFlashFlag), r.flag) << "t " << r.t;
    }
}

TEST_F(DeathFinalTest, FirstFrameHullEffects) {
    // A box reaching past the right and bottom edges: the hull blast is clamped to (736, 486).
    gm_wrf(o + OR::X, 700.0f);
    gm_wrf(o + OR::Y, 480.0f);
    rnd = {1.0f, 1.0f, 0.5f, 0.25f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f};
    gm_wr16(me + me::TextureFilterLinear, 0);
    EXPECT_EQ(frame(), (std::vector<std::string>{
                           "draw 1 700 480 0", "draw 1 720 480 0",
                           "particle 736 486 0 -1 1 1 1 64 0 20 11 0", "burst 736 486 800 550",
                           "particle 796 506 0 -2 1 0.5 0.5 8 0 16 10 0", "particle 700 480 0 -2 1 0 0 8 0 16 10 0",
                           "sparks 1 1 700 480 900 600 0",
                           "corners 9 0 0 800 550", "colour 9 1 1 1 0", "quad 9 0",
                           "sound 104 1", "sound 104 1"}));
    EXPECT_EQ(rnd_calls, 11);
    EXPECT_EQ(loads.size(), 7u);
}

// A NaN X (a damaged restart save) compares below the hull blast's low
// clamp, as the game's unordered comparison counts: the blast goes to x 0.
TEST_F(DeathFinalTest, ANaNPositionClampsTheHullBlastToTheLeftEdge) {
    gm_wrf(o + OR::X, std::nanf(""));
    gm_wrf(o + OR::Y, 480.0f);
    rnd = {1.0f, 1.0f, 0.5f, 0.25f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f};
    const std::vector<std::string> lines = frame();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "particle 0 486 0 -1 1 1 1 64 0 20 11 0"), lines.end());
    // The same for y: a NaN, or a box above the top edge, puts the blast at y 0; one at 0 or just below
    // the top edge stays where it lands.
    struct row { float y; const char* at; };
    for (row r : {row{std::nanf(""), "0"}, row{-200.0f, "0"}, row{0.0f, "0"}, row{0.25f, "0.25"}}) {
        SetUp();
        gm_wrf(o + OR::X, 100.0f);
        gm_wrf(o + OR::Y, r.y);
        rnd = {0.0f, 0.0f};
        const std::vector<std::string> got = frame();
        const std::string blast = "particle 100 " + std::string(r.at) + " 0 -1 1 1 1 64 0 20 11 0";
        EXPECT_NE(std::find(got.begin(), got.end(), blast), got.end()) << r.y;
    }
}

TEST_F(DeathFinalTest, SkippedFramesKeepFlashesAndRandomSequence) {
    auto run_all = [this](bool drawn) {
        SetUp();
        loads.clear();
        gm_wr16(me + me::DrawThisFrame, drawn ? 0xFFFF : 0);
        std::vector<std::string> all;
        const int before = rnd_calls;
        for (int t = 0; t < 570; t++)
            for (const std::string& l : frame())
                if (l.rfind("draw", 0) != 0) all.push_back(l);
        return std::make_pair(all, rnd_calls - before);
    };
    const auto drawn = run_all(true);
    const auto skipped = run_all(false);
    EXPECT_EQ(skipped.second, drawn.second);
    EXPECT_EQ(skipped.first, drawn.first) << "everything but the part drawing is the same";
    EXPECT_EQ(count(skipped.first, "corners 9 0 0 800 550"), 20u + 90u);
}

TEST_F(DeathFinalTest, BeamStopOnlyForAOnePlayerKindOneBeam) {
    struct beam_case { const char* what; int32_t last_player; int16_t flag; int16_t kind; bool stopped; };
    const beam_case cases[] = {
        {"one player, kind 1", 0, -1, 1, true},
        {"two players", 1, -1, 1, false},
        {"flag clear", 0, 0, 1, false},
        {"kind 2", 0, -1, 2, false},
    };
    for (const beam_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        gm_wr32(gd::LastPlayerIndex, (uint32_t)c.last_player);
        const uint32_t beam = gm_rd32(me + me::BeamStates);
        gm_wr16(beam + BS::InFlight, (uint16_t)c.flag);
        gm_wr16(beam + BS::BeamKind, (uint16_t)c.kind);
        gm_wrf(beam + BS::Charge, 5.0f);
        gm_wr16(beam + BS::BeamFiring, 0xFFFF);
        gm_wr32(beam + BS::Strength, 6);
        frame();
        EXPECT_EQ(gm_rdi32(beam + BS::ReleaseFrames), c.stopped ? 500 : 0);
        EXPECT_EQ(gm_rdf(beam + BS::Charge), c.stopped ? 0.0f : 5.0f);
        EXPECT_EQ(gm_rd16(beam + BS::BeamFiring), c.stopped ? 0u : 0xFFFFu);
        frame();   // frame 2 saves the kind in force: the beam's when it was stopped
        EXPECT_EQ(gm_rdf(o + OR::Vars), c.stopped ? 6.0f : 4.0f);
        EXPECT_EQ(gm_rdi32(player(1) + PR::InvulnerableFrames), 600);
    }
}

TEST_F(DeathFinalTest, RingAngleOf360ReadsTheTablesAtZero) {
    for (int t = 0; t < 120; t++) frame();
    // Ring A's first particle with Rnd 1: angle 360 is angle 0 for the tables, 360 as the kind parameter.
    rnd = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f};   // the hull's ten draws first
    std::vector<std::string> f = frame();
    EXPECT_NE(std::find(f.begin(), f.end(), "particle 194 94 3 0 1 0.25 0 30 0 40 15 360"), f.end());
}

}  // namespace

namespace {

// The sounds' buffer count and rate are written whole into the update's
// scratch cells, which the first frame's hull spark has just used: with the
// object above the top edge its box's bottom (-200 + 120) is a negative Long
// there, and an earlier object of the same pass (splitting in two) has left
// its own values in the others.
TEST_F(DeathFinalTest, TheSoundsLoadWithTwoBuffersOverTheScratchValuesLeftBefore) {
    rnd_rule = [](uint32_t) { return 0.0; };
    gi_import("__vbaCopyBytes");   // the split's cut
    gm_wr32(o + OR::DeathMode, 1);
    uint32_t last = put(1, 300, -200, 200, 120, {obk::part{}});
    gm_wr16(last + OR::Dying, 0xFFFF);
    gm_wr32(last + OR::DeathMode, 4);
    gm_wr32(last + OR::StateTimer, 0);
    std::vector<std::string> f = frame();
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 1);
    EXPECT_EQ(gm_rdi32(last + OR::StateTimer), 1);
    EXPECT_NE(std::find(f.begin(), f.end(), "sparks 1 1 300 -200 500 -80 0"), f.end());
    EXPECT_EQ(loads, (std::vector<std::string>{"boss.kpa|end1.wav|2|44100", "boss.kpa|end2.wav|2|44100",
                                               "boss.kpa|end3.wav|2|44100", "boss.kpa|end4.wav|2|44100",
                                               "boss.kpa|end5.wav|2|44100", "boss.kpa|end6.wav|2|44100",
                                               "boss.kpa|end7.wav|2|44100"}));
}

}  // namespace
