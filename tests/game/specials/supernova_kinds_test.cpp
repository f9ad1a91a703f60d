// The SUPERNOVA kinds drawn with bolts, beams, strip copies and the Force
// device: the storm, the orbiting trails, the two ripples, the hunt and the
// darkness with its spokes, run frame by frame on the kit's field (decrement
// 1.0, threshold 0.0, damage 10). The ripples copy strips of a real 800x600
// back buffer through a BltFast that records each call and passes it on.
#include <algorithm>
#include <cmath>
#include "supernova_kit.h"
#include "game/specials/specials.h"
#include "kit/dx7_kit.h"
#include "vbrt/variant.h"

using namespace spk;

namespace {

typedef rec::ObjectRecord OR;

// Frames are the steps, counted from 1.
struct blit { int32_t frame, x, y, l, t, r, b; uint32_t flags; };
struct line { int32_t frame; float v[13]; int32_t kinks; bool glow; };

class SupernovaKinds : public SupernovaTest {
public:
    std::vector<blit> blits;
    std::vector<line> bolts, beams;
    uint32_t bb = 0;

    void SetUp() override {
        SupernovaTest::SetUp();
        pool({{0x4016B0, true, 800.0}, {0x402540, true, 550.0}});
        gi_trace_form1(f1::g_004EDAE0, "sparks", "LvvvLLI");
        gi_form1_double(f1::g_005353A0, "bolt", 12, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            line l{frame + 1, {}, (int32_t)a[6], gm_rd16(a[12]) != 0};
            const int refs[9] = {1, 2, 3, 4, 5, 7, 8, 9, 10};
            for (int k = 0; k < 9; k++) l.v[k] = gm_rdf(a[refs[k]]);
            EXPECT_EQ(gm_rd16(a[11]), VT_ERROR);  // the seed is missing
            bolts.push_back(l);
            return 0u;
        });
        gi_form1_double(f1::g_00535B70, "beam", 14, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            line l{frame + 1, {}, 0, gm_rd16(a[14]) != 0};
            for (int k = 0; k < 13; k++) l.v[k] = gm_rdf(a[1 + k]);
            beams.push_back(l);
            return 0u;
        });
    }
    // On a fresh machine, a detonation of the kind (through the Force device
    // or a Pyrocore particle) stepped until SupernovaTimer reaches `timer`.
    void detonate_until(int kind, bool force, int32_t timer_at) {
        TearDown();
        dd = 0;  // a fresh DirectDraw for the fresh machine
        blits.clear();
        SetUp();
        back_buffer();
        if (force) {
            ship_kind(0, SHIP_FORCE);
            gi_lit_r4(0x4024B0, (float)kind);
            gi_lit_r4(0x4024B8, 0.0f);
            gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_TRUE);
        } else {
            pyrocore(0, 0, kind);
        }
        press_once();
        int n = 0;
        do {
            step();
        } while (running() && timer() != timer_at && ++n < 400);
    }
    // The real back buffer, its BltFast wrapped by the recorder.
    void back_buffer(uint32_t (*p)(int, int) = nullptr) {
        bb = surface(800, 600);
        ASSERT_NE(bb, 0u);
        if (p) pattern(bb, 800, 600, p);
        gm_wr32(me + me::BackBuffer, bb);
        const uint32_t real = gm_rd32(gm_rd32(bb) + GK_DDSURFACE7_BLTFAST);
        gi_method_double(bb, GK_DDSURFACE7_BLTFAST, "BltFast", 6, [this, real](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            EXPECT_EQ(a[0], bb);
            EXPECT_EQ(a[3], bb);  // the held reference to BackBuffer itself
            blits.push_back({frame + 1, (int32_t)a[1], (int32_t)a[2], gm_rdi32(a[4]), gm_rdi32(a[4] + 4),
                             gm_rdi32(a[4] + 8), gm_rdi32(a[4] + 12), a[5]});
            return gk_call(cpu, real, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
        });
    }
    // Kind 7 from a Force ship, the device at (384, 259): the centre (400, 275).
    void darkness_field() {
        pool({{0x401848, false, 16.0}, {0x401410, false, 60.0}, {0x403850, true, 1000.0}, {0x4044A0, true, 500.0},
              {0x401750, false, 8.0}, {0x402538, false, 4.0}, {0x4024A8, false, 2.0}, {0x4023C8, false, 3.0},
              {0x401754, false, 10.0}, {0x401748, false, 20.0}});
        ship_kind(0, SHIP_FORCE);
        gi_lit_r4(0x4024B0, 7.0f);
        gi_lit_r4(0x4024B8, 0.0f);
        gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_TRUE);
        gm_wrf(me + me::ForceDevice + rec::ForceDevice::X, 384.0f);
        gm_wrf(me + me::ForceDevice + rec::ForceDevice::Y, 259.0f);
    }
    void ripple_pool() {
        pool({{0x401750, false, 10.0}, {0x404494, false, 10.0}, {0x404490, false, 20.0}});
    }
    std::vector<blit> blits_of(int f) const {
        std::vector<blit> out;
        for (const blit& b : blits) if (b.frame == f) out.push_back(b);
        return out;
    }
    int lines_of(const std::vector<line>& v, int f) const {
        return (int)std::count_if(v.begin(), v.end(), [f](const line& l) { return l.frame == f; });
    }
};

// The kinds that reset the screen do it once, on the frame that starts with
// SupernovaTimer 1, the last but one of the detonation.
TEST_F(SupernovaKinds, ScreenResetComesOnTheFrameThatStartsAtOne) {
    struct { int kind; bool force; } rows[] = {{0, false}, {2, false}, {3, false}, {4, false},
                                               {6, true},  {7, true},  {8, false}};
    for (const auto& r : rows) {
        detonate_until(r.kind, r.force, 1);
        ASSERT_TRUE(running()) << r.kind;
        EXPECT_EQ(count("screen_reset"), 0) << r.kind;
        step();
        EXPECT_EQ(count("screen_reset"), 1) << r.kind;
        EXPECT_TRUE(running()) << r.kind;
        step();
        EXPECT_FALSE(running()) << r.kind;
    }
}

// On the detonation's last frame (it starts with SupernovaTimer 0) the scene
// flag goes down after the kinds that draw the scene themselves (the chain and
// the ripple) and in the spokes' own last step; the other kinds leave it as it
// stands.
TEST_F(SupernovaKinds, OnlyTheSceneKindsAndTheSpokesLowerTheSceneFlagOnTheLastFrame) {
    struct { int kind; bool force; bool lowers; } rows[] = {
        {0, false, false}, {1, false, false}, {2, false, false}, {3, false, true},
        {4, false, true},  {6, true, false},  {7, true, true},   {8, false, false}};
    for (const auto& r : rows) {
        detonate_until(r.kind, r.force, 0);
        ASSERT_TRUE(running()) << r.kind;
        gm_wr16(me + me::SceneFlagA, GK_TRUE);
        step();
        EXPECT_FALSE(running()) << r.kind;
        EXPECT_EQ(gm_rd16(me + me::SceneFlagA), r.lowers ? GK_FALSE : GK_TRUE) << r.kind;
    }
}

// The storm, the orbit and the ripple strike the field on the frame that
// starts at 36 (HitTally 5) and play the explosion twice on the one at 31.
TEST_F(SupernovaKinds, FieldBlastAtThirtySixAndTheDoubleExplosionAtThirtyOne) {
    for (int kind : {1, 2, 4}) {
        TearDown();
        dd = 0;
        blits.clear();
        SetUp();
        frame = 0;
        sounds.clear();
        back_buffer();
        pyrocore(0, 0, kind);
        object(0, 10, 20, 8, 6, 100, 300);  // survives with a burst
        press_once();
        std::vector<int> blast_at, sound_at;
        int tally_after_blast = 0;
        while (frame == 0 || running()) {
            const int t = frame == 0 ? -1 : timer();
            const size_t b0 = (size_t)count("burst"), s0 = sounds.size();
            step();
            if ((size_t)count("burst") != b0) {
                blast_at.push_back(t);
                tally_after_blast = gm_rdi32(me + me::HitTally);
            }
            for (size_t k = s0; k < sounds.size(); k++)
                if (frame > 1) sound_at.push_back(t);
            if (frame > 400) break;
        }
        EXPECT_EQ(blast_at, std::vector<int>{36}) << kind;
        EXPECT_EQ(tally_after_blast, 5) << kind;
        EXPECT_EQ(sound_at, (std::vector<int>{31, 31})) << kind;
        ASSERT_EQ(sounds.size(), 4u) << kind;
        EXPECT_EQ(sounds[2].slot, SND_EXP2) << kind;
        EXPECT_EQ(sounds[3].slot, SND_EXP2) << kind;
    }
}

// A restored ObjectHighestUsed past the table's 101 records: the blast
// stops at the table's end, leaving its counter there.
TEST_F(SupernovaKinds, BlastWithTheHighestUsedPastTheTableStopsAtItsEnd) {
    gi_declared_array("gd", 0, gd::ObjectTable);
    gm_wr32(gk_fixed_sa(gd::ObjectTable) + 16, 101);
    back_buffer();
    pyrocore(0, 0, 1);
    object(100, 10, 20, 8, 6, 100, 300);  // survives with a burst
    gm_wr32(gd::ObjectHighestUsed, 150);
    press_once();
    int32_t index_after_blast = -1;
    while (frame == 0 || running()) {
        const int t = frame == 0 ? -1 : timer();
        step();
        if (t == 36) index_after_blast = gm_rdi32(statics + st::BehaviourIndex);
        if (frame > 400) break;
    }
    EXPECT_EQ(count("burst 10 20 18 26"), 1);
    EXPECT_EQ(index_after_blast, 101);
}

// ---- kind 1 ----------------------------------------------------------------------------------
TEST_F(SupernovaKinds, StormBoltsWanderingLandingsAndTheBlast) {
    pyrocore(0, 0, 1);
    object(0, 10, 20, 8, 6, 5, 300);     // destroyed at the blast
    object(1, 40, 50, 10, 10, 100, 80);  // survives it
    object(2, 0, 0, 4, 4, 5, 100, 1);    // exempt
    // The set-up's point, the two storm bolts' four values, then the first landing.
    rnd_values = {0.25f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f, 0.75f, 0.5f};
    press_once();
    std::vector<int> landings, tally5;
    while (frame == 0 || running()) {
        size_t t0 = trace.size();
        step();
        for (size_t k = t0; k < trace.size(); k++)
            if (trace[k].find(" 10 0 50 1 10") != std::string::npos) landings.push_back(201 - frame);
        if (gm_rdi32(me + me::HitTally) == 5) tally5.push_back(frame);
        else EXPECT_EQ(gm_rdi32(me + me::HitTally), 1);
        EXPECT_EQ(lines_of(bolts, frame), frame <= 160 ? 3 : 2) << frame;  // the wandering one while T > 40
    }
    EXPECT_EQ(frame, 201);
    std::vector<int> want;
    for (int t = 200; t >= 50; t -= 10) want.push_back(t);
    EXPECT_EQ(landings, want);
    EXPECT_EQ(tally5, std::vector<int>{165});
    // The first frame: the opening particles, then the bolts with their arguments.
    EXPECT_LT(gi_trace_find("particle 108 108 0 0 0.5 0.5 1 16 190 10 1 0"), trace.size());
    EXPECT_LT(gi_trace_find("particle 596 271 0 0 0.5 0.5 1 10 0 50 1 10"), trace.size());
    ASSERT_GE(bolts.size(), 3u);
    const float vertical[9] = {80, 0, 160, 550, 20, 20, 0.6f, 0.6f, 1};
    const float horizontal[9] = {0, 165, 800, 220, 20, 20, 0.6f, 0.6f, 1};
    const float wandering[9] = {200, 275, 600, 275, 5, 10, 0.4f, 0.6f, 1};
    const float* rows[3] = {vertical, horizontal, wandering};
    const int kinks[3] = {20, 15, 10};
    for (int k = 0; k < 3; k++) {
        for (int j = 0; j < 9; j++) EXPECT_EQ(bolts[k].v[j], rows[k][j]) << k << " " << j;
        EXPECT_EQ(bolts[k].kinks, kinks[k]);
        EXPECT_TRUE(bolts[k].glow);
    }
    // The blast: one destroyed, one survivor with a burst and no score; the sound twice at 31.
    EXPECT_EQ(count("score"), 1);
    EXPECT_EQ(count("score 300 14 23 -1 0"), 1);
    EXPECT_EQ(count("burst"), 2);
    EXPECT_EQ(count("burst 40 50 50 60"), 1);
    EXPECT_EQ(gm_rdf(obj(1) + OR::HitPoints), 90.0f);
    EXPECT_EQ(gm_rd16(obj(1) + OR::Dying), 0);  // released at the end
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[2].slot, SND_EXP2);
    EXPECT_EQ(sounds[3].slot, SND_EXP2);
    EXPECT_FALSE(sounds[3].rewind);
}

// ---- kind 2 ----------------------------------------------------------------------------------
TEST_F(SupernovaKinds, OrbitTrailsFillSparksFollowRndOrderAndBeamsFade) {
    const uint32_t steps[8] = {0x401730, 0x401820, 0x403848, 0x4044C0, 0x4044B8, 0x4044B0, 0x4044A8, 0x403928};
    for (int k = 0; k < 8; k++) gi_lit_r8(steps[k], 0.1 * (k + 1));
    pool({{0x4044A0, true, 100.0}, {0x403918, true, 50.0}, {0x404498, true, 14.0}});
    pyrocore(0, 1, 2, 200, 150);  // the figure swings round (232, 182)
    object(0, 10, 20, 20, 30, 500, 50);
    object(1, 0, 0, 4, 4, 5, 100, 1);  // exempt: no spark
    object(3, 100, 200, 6, 7, 500, 50);
    rnd_values = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    gm_wr32(me + me::HitTally, 3);
    press_once();
    step();
    EXPECT_EQ(timer(), 226);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 1);
    EXPECT_EQ(rnd_calls, 6);
    // The opening particles, the three fire sparks in Rnd order, then one spark per target.
    std::vector<std::string> want = {
        "particle 208 158 0 0 1 0.3 0.2 16 217 10 1 0", "particle 200 150 0 0 1 0.3 0.2 32 10 10 2 2",
        "particle 80 110 -18 -7 1 0.6 0.4 2 0 15 1 4",  "particle 240 220 -18 -7 0.8 0.4 0.2 2 0 15 1 4",
        "particle 400 330 -18 -7 0.8 0.4 0.2 2 0 15 1 4", "sparks 1 1 10 20 30 50 0",
        "sparks 1 1 100 200 106 207 0"};
    std::vector<std::string> got;
    for (const std::string& l : trace)
        if (l.rfind("particle", 0) == 0 || l.rfind("sparks", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, want);
    // 42 beams: A, B, C for i = 0 .. 13, alpha i / 14 to (i + 1) / 14; the oldest ones still of zero length.
    ASSERT_EQ(beams.size(), 42u);
    for (int n = 0; n < 42; n++) {
        const line& b = beams[n];
        const int i = n / 3;
        EXPECT_EQ(b.v[4], 12.0f);
        EXPECT_EQ(b.v[8], (float)(i / 14.0)) << n;
        EXPECT_EQ(b.v[12], (float)((i + 1) / 14.0)) << n;
        EXPECT_EQ(b.v[5], 0.8f);
        EXPECT_TRUE(b.glow);
        const bool zero = b.v[0] == b.v[2] && b.v[1] == b.v[3];
        EXPECT_EQ(zero, i < 12) << n;
        if (i < 12) { EXPECT_EQ(b.v[0], 232.0f); }
    }
    // The newest point of A after two sub-steps: cos(0.2) sin(0.4) 100 to the right.
    EXPECT_EQ(value(14), (float)(232 + std::cos((double)0.2f) * std::sin((double)0.4f) * 100));
    // After seven frames the oldest point is still the start; after eight the trails are full.
    for (int f = 2; f <= 7; f++) step();
    EXPECT_EQ(value(0), 232.0f);
    EXPECT_EQ(value(15), 182.0f);
    step();
    for (int row = 0; row < 6; row++) EXPECT_NE(value(row * 15), row % 2 ? 182.0f : 232.0f) << row;
    EXPECT_EQ(rnd_calls, 6 * 8);
    EXPECT_EQ(count("sparks"), 2 * 8);
    EXPECT_EQ(8 + run_out(300), 228);
    EXPECT_EQ(count("screen_reset"), 1);
    EXPECT_EQ(count("burst"), 2);  // both survive the blast
}

// Each of the six newest trail points swings by its own pair of the eight
// phase angles (each the sum of two sub-steps of its own step), x by 100 and
// y by 50 round (232, 182); the newest beams join the last two points of
// their rows in the trail's orange, near and far.
TEST_F(SupernovaKinds, OrbitPointsSwingByTheirOwnAnglesAndTheNewestBeamsJoinThem) {
    const uint32_t steps[8] = {0x401730, 0x401820, 0x403848, 0x4044C0, 0x4044B8, 0x4044B0, 0x4044A8, 0x403928};
    for (int k = 0; k < 8; k++) gi_lit_r8(steps[k], 0.1 * (k + 1));
    pool({{0x4044A0, true, 100.0}, {0x403918, true, 50.0}, {0x404498, true, 14.0}});
    pyrocore(0, 1, 2, 200, 150);
    // Stale values of an earlier detonation in every trail and angle cell: the set-up overwrites them all.
    for (uint32_t k = 0; k <= 98; k++) gm_wrf(me + me::SupernovaValues + 4u * k, 7.0f + (float)k);
    press_once();
    step();
    double A[9], A1[9];  // after two sub-steps, and after the first
    for (int k = 0; k < 8; k++) {
        float a = (float)(0.0 + 0.1 * (k + 1));
        A1[k + 1] = a;
        A[k + 1] = (float)((double)a + 0.1 * (k + 1));
    }
    using std::cos;
    using std::sin;
    struct { int index; double want; } rows[] = {
        {14, 232 + cos(A[1]) * sin(A[2]) * 100}, {29, 182 + cos(A[3]) * sin(A[4]) * 50},
        {44, 232 - cos(A[5]) * sin(A[6]) * 100}, {59, 182 - cos(A[7]) * sin(A[8]) * 50},
        {74, 232 + cos(A[1]) * sin(A[3]) * 100}, {89, 182 + cos(A[5]) * sin(A[7]) * 50},
        {13, 232 + cos(A1[1]) * sin(A1[2]) * 100}, {28, 182 + cos(A1[3]) * sin(A1[4]) * 50},
        {88, 182 + cos(A1[5]) * sin(A1[7]) * 50}};
    for (const auto& r : rows) EXPECT_EQ(value(r.index), (float)r.want) << r.index;
    ASSERT_EQ(beams.size(), 42u);
    for (const line& b : beams) {
        EXPECT_EQ(std::vector<float>(b.v + 5, b.v + 8), (std::vector<float>{0.8f, 0.4f, 0.2f}));
        EXPECT_EQ(std::vector<float>(b.v + 9, b.v + 12), (std::vector<float>{0.8f, 0.4f, 0.2f}));
    }
    const int ends[3][4] = {{13, 28, 14, 29}, {43, 58, 44, 59}, {73, 88, 74, 89}};
    for (int p = 0; p < 3; p++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(beams[39 + p].v[k], value(ends[p][k])) << p << " " << k;
}

// ---- kind 3 ----------------------------------------------------------------------------------
uint32_t rows_cols(int x, int y) { return (uint32_t)((x * 7 + y * 1031 + 3) & 0xFFFF); }

TEST_F(SupernovaKinds, ChainHitsInSlotOrderAndRipplesEveryDrawnFrame) {
    back_buffer();
    ripple_pool();
    pyrocore(0, 0, 3);
    object(2, 300, 10, 10, 10, 5, 1499);
    object(5, 10, 300, 10, 10, 5, 1500);
    object(9, 500, 500, 10, 10, 5, 40);
    object(7, 0, 0, 4, 4, 5, 100, 1);  // exempt
    // Values whose shifts are never 0 in either sweep, so every strip is copied.
    const float cycle[4] = {0.1f, 0.7f, 0.3f, 0.9f};
    for (int k = 0; k < 40000; k++) rnd_values.push_back(cycle[k % 4]);
    press_once();
    std::vector<int> hit_frames;
    std::vector<std::string> hit_slots;
    const int undrawn = 20;
    while (frame == 0 || running()) {
        gm_wr16(me + me::DrawThisFrame, frame + 1 == undrawn ? GK_FALSE : GK_TRUE);
        size_t s0 = sounds.size(), t0 = trace.size();
        step();
        if (frame == 1) {
            EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), -1);
            EXPECT_EQ(timer(), 63);  // CLng(4 + 60), then the tail's count
            EXPECT_EQ(object_time(7), -1.0f);  // a slot that is no target starts at 0 and counts down
            EXPECT_EQ(object_time(2), 49.0f);  // (0 + 10) * 5, counted down once
        }
        if (sounds.size() != s0) hit_frames.push_back(frame);
        for (size_t k = t0; k < trace.size(); k++)
            if (trace[k].rfind("remove", 0) == 0) hit_slots.push_back(trace[k]);
    }
    EXPECT_EQ(frame, 65);
    EXPECT_EQ(hit_frames, (std::vector<int>{1, 50, 55, 60}));  // the trigger's sounds, then the hits
    EXPECT_EQ(hit_slots, (std::vector<std::string>{"remove 2", "remove 5", "remove 9"}));
    ASSERT_EQ(sounds.size(), 5u);
    EXPECT_EQ(sounds[2].slot, SND_EXP1);
    EXPECT_EQ(sounds[3].slot, SND_EXP2);
    EXPECT_TRUE(sounds[3].rewind);
    EXPECT_LT(gi_trace_find("particle 400 275 0 0 1 1 1 0 0 14 2 2"), trace.size());
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), BACKGROUND);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
    EXPECT_EQ(count("screen_reset"), 1);
    EXPECT_EQ(count("quad_place 0"), 64);  // the ship redrawn on every drawn frame

    // Every drawn frame: the vertical strips tile 0..800, the horizontal ones step down to 550.
    EXPECT_TRUE(blits_of(undrawn).empty());
    for (int f = 1; f <= 65; f++) {
        if (f == undrawn) continue;
        std::vector<blit> v = blits_of(f);
        ASSERT_FALSE(v.empty()) << f;
        size_t k = 0;
        int x = 0;
        for (; k < v.size() && v[k].y == 0 && x < 800; k++) {
            const blit& b = v[k];
            EXPECT_EQ(b.flags, (uint32_t)GK_DDBLTFAST_WAIT);
            EXPECT_EQ(b.x, x) << f;
            EXPECT_EQ(b.l, x);
            const int w = b.r - b.l;
            EXPECT_TRUE((w >= 10 && w <= 20) || x + w == 800) << f << " " << w;
            const int s = b.t;  // the shift's size: the rows taken off the top
            EXPECT_TRUE(s >= 1 && s <= 5) << s;
            EXPECT_TRUE(b.b == 550 || b.b == 550 - s) << b.b;
            x = b.r;
        }
        EXPECT_EQ(x, 800) << f;
        int y = 0, prev = -1;
        for (; k < v.size(); k++) {
            const blit& b = v[k];
            EXPECT_EQ(b.y, b.t);
            EXPECT_EQ(b.b - b.t, 10);
            if (prev >= 0) { EXPECT_TRUE(b.y - prev >= 10 && b.y - prev <= 20) << f << " " << b.y; }
            EXPECT_TRUE(b.x == 0 ? b.r == 800 && b.l > 0 : b.l == 0 && b.r == 800 - b.x) << f;
            prev = y = b.y;
        }
        EXPECT_GE(y, 550 - 20);
        EXPECT_LT(y, 550);
    }
    // The first frame's first strips: width drawn before shift.
    std::vector<blit> first = blits_of(1);
    ASSERT_GE(first.size(), 2u);
    // Rnd 0.1 width 11, 0.7 shift +2; 0.3 width 13, 0.9 shift +4.
    EXPECT_EQ(first[0].r, 11);
    EXPECT_EQ(first[0].t, 2);
    EXPECT_EQ(first[0].b, 548);
    EXPECT_EQ(first[1].l, 11);
    EXPECT_EQ(first[1].r, 24);
    EXPECT_EQ(first[1].t, 4);
}

TEST_F(SupernovaKinds, ChainWithoutTargetsRipplesFiftyOneFrames) {
    back_buffer();
    pyrocore(0, 0, 3);
    object(0, 0, 0, 4, 4, 5, 100, 1);
    gm_wrf(me + me::SupernovaValues, 7.0f);  // left by an earlier kind
    press_once();
    step();
    EXPECT_EQ(value(0), 0.0f);  // the chain's work value starts at 0
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), -1);  // the exempt object: dying, but no hit to wait for
    EXPECT_EQ(gm_rd16(obj(0) + OR::Dying), GK_TRUE);
    EXPECT_EQ(1 + run_out(100), 51);
    EXPECT_EQ(count("score"), 0);
    EXPECT_EQ(count("quad_place"), 51);
}

TEST_F(SupernovaKinds, RippleStripWithShiftMinusThreeMovesUpThree) {
    back_buffer(rows_cols);
    ripple_pool();
    // Strip 1: width 15, shift -3; every later draw 0.5, so every later shift is 0 (nothing copied).
    rnd_values = {0.5f, 0.2f};
    rnd_values.resize(4000, 0.5f);
    pyrocore(0, 0, 4);
    press_once();
    step();
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].x, 0);
    EXPECT_EQ(blits[0].t, 3);
    EXPECT_EQ(blits[0].r, 15);
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 30; x++) {
            const uint32_t want = x < 15 && y < 547 ? rows_cols(x, y + 3) : rows_cols(x, y);
            ASSERT_EQ(dx_px(bb, x, y) & 0xFFFF, want) << x << "," << y;
        }
}

// Strips of 10 to 15 (Rnd 0 and 1 with the scale 5). Where exactly 15 are left
// the strip takes them without a draw: 51 x 15 + 2 x 10 = 785 across and
// 35 x 15 + 10 = 535 down. Every copy is checked: vertical shifts -2 (the rows
// below 2 moved up, to the bottom) and +4 (rows 4 to 546 placed at the top),
// horizontal shifts -4 (columns from 4 moved left) and +8 (columns to 792
// moved right by 8); a shift of 0 copies nothing.
TEST_F(SupernovaKinds, RippleStripsTakeTheLastFifteenWithoutADrawAndShiftBothWays) {
    back_buffer();
    pool({{0x401750, false, 5.0}, {0x404494, false, 10.0}, {0x404490, false, 20.0}});
    pyrocore(0, 0, 4);
    std::vector<float> v;
    for (int k = 0; k < 51; k++) v.insert(v.end(), {1.0f, 0.3f});
    for (int k = 0; k < 2; k++) v.insert(v.end(), {0.0f, 0.9f});
    v.push_back(0.5f);  // the last 15 across: only the shift, 0
    for (int k = 0; k < 35; k++) v.insert(v.end(), {1.0f, 0.3f});
    v.insert(v.end(), {0.0f, 0.9f});
    v.push_back(0.5f);  // the last 15 down
    rnd_values.assign(v.begin(), v.end());
    press_once();
    step();
    EXPECT_EQ(rnd_calls, (int)v.size());
    std::vector<std::vector<int32_t>> want;
    for (int k = 0; k < 51; k++) want.push_back({15 * k, 0, 15 * k, 2, 15 * k + 15, 550});
    for (int k = 0; k < 2; k++) want.push_back({765 + 10 * k, 0, 765 + 10 * k, 4, 775 + 10 * k, 546});
    for (int k = 0; k < 35; k++) want.push_back({0, 15 * k, 4, 15 * k, 800, 15 * k + 10});
    want.push_back({8, 525, 0, 525, 792, 535});
    std::vector<std::vector<int32_t>> got;
    for (const blit& b : blits_of(1)) got.push_back({b.x, b.y, b.l, b.t, b.r, b.b});
    EXPECT_EQ(got, want);
}

// ---- kind 4 ----------------------------------------------------------------------------------
TEST_F(SupernovaKinds, RippleOnAnEmptyFieldRedrawsSoundsAndResets) {
    back_buffer();
    pyrocore(0, 0, 4, 60, 70);
    gm_wr32(weapons(0) + rec::PlayerWeaponRecord::ShipSprites + 8, 9);
    gm_wrf(player(0) + rec::PlayerRecord::ShipX, 300.0f);
    gm_wrf(player(0) + rec::PlayerRecord::ShipY, 400.0f);
    press_once();
    std::vector<bool> flag;
    while (frame == 0 || running()) {
        step();
        flag.push_back(gm_rd16(me + me::SceneFlagA) != 0);
    }
    EXPECT_EQ(frame, 201);
    EXPECT_EQ(std::count(flag.begin(), flag.end(), true), 200);
    EXPECT_FALSE(flag.back());
    EXPECT_EQ(count("quad_place 9 300 400"), 120);
    EXPECT_EQ(count("quad_colour 9 1 1 1 1"), 120);
    EXPECT_FALSE(blits_of(120).empty());
    EXPECT_TRUE(blits_of(121).empty());
    EXPECT_EQ(count("particle"), 3);
    EXPECT_LT(gi_trace_find("particle 60 70 0 0 0.5 0.5 1 32 0 150 2 10"), trace.size());
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[3].slot, SND_EXP2);
    EXPECT_EQ(count("screen_reset"), 1);
}

TEST_F(SupernovaKinds, RippleShedsOnlyWhileAboveEightyAndUndrawnFramesSkipTheCopies) {
    back_buffer();
    pool({{0x4023C8, false, 3.0}, {0x401750, false, 4.0}, {0x401748, false, 7.0}, {0x401410, false, 100.0}});
    pyrocore(0, 0, 4);
    object(0, 10, 20, 8, 6, 5, 300);
    object(1, 40, 50, 10, 10, 100, 80);
    rnd_values = {0.5f, 0.25f, 0.5f, 0.75f};
    press_once();
    std::vector<int> shed;
    while (frame == 0 || running()) {
        gm_wr16(me + me::DrawThisFrame, frame % 2 ? GK_FALSE : GK_TRUE);
        size_t t0 = trace.size();
        step();
        int n = 0;
        for (size_t k = t0; k < trace.size(); k++) n += trace[k].find(" 1 1 0.2 10 0 ") != std::string::npos;
        shed.push_back(n);
        EXPECT_EQ(blits_of(frame).empty(), frame % 2 == 0 || frame > 120) << frame;
    }
    EXPECT_EQ(frame, 201);
    for (int f = 1; f <= 201; f++) EXPECT_EQ(shed[f - 1], f <= 120 ? 2 : 0) << f;
    // Shed values: 3 R - 4 for the speeds, CLng(7 + 3 R) (8.5 to the even 8), 100 R.
    EXPECT_LT(gi_trace_find("particle 14 23 -2.5 -3.25 1 1 0.2 10 0 8 5 75"), trace.size());
    EXPECT_EQ(count("score 300 14 23 -1 0"), 1);
    EXPECT_EQ(count("burst"), 2);
    EXPECT_EQ(gm_rdf(obj(1) + OR::HitPoints), 90.0f);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
}

// ---- kind 6 ----------------------------------------------------------------------------------
class Hunt : public SupernovaKinds {
public:
    void SetUp() override {
        SupernovaKinds::SetUp();
        pool({{0x402524, false, 4.0}, {0x401848, false, 2.0}, {0x4024B4, false, 3.0}, {0x4013F0, true, 0.5},
              {0x401398, true, 1.0}, {0x401860, true, 0.25}});
        ship_kind(0, SHIP_FORCE);
        gi_lit_r4(0x4024B0, 6.0f);  // the Force ship's kind: 6
        gi_lit_r4(0x4024B8, 0.0f);
        gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_TRUE);
        gm_wr32(me + me::ForceDevice + rec::ForceDevice::Level, 3);
        gm_wrf(me + me::ForceDevice + rec::ForceDevice::X, 100.0f);
        gm_wrf(me + me::ForceDevice + rec::ForceDevice::Y, 200.0f);
    }
};

TEST_F(Hunt, WithoutTargetsTheDeviceFizzlesForThirtyOneFrames) {
    object(0, 10, 10, 4, 4, 5, 100, 1);
    press_once();
    EXPECT_EQ(run_out(100), 31);
    EXPECT_EQ(gm_rdi32(me + me::ForceDevice + rec::ForceDevice::Level), 0);
    EXPECT_EQ(count("fill 100 200 108 208 1 0.2 0.3 32 5 15"), 1);
    // Level 0: LvA 0.25, LvB 1.25.
    EXPECT_EQ(count("particle 102 202 0 0 1.25 0.2 0.25 64 10 20 5 0"), 1);
    EXPECT_EQ(count("particle 100 200 0 0 1.25 0.2 0.25 64 10 20 16 5"), 1);
    EXPECT_EQ(count("particle"), 2);
    EXPECT_EQ(count("screen_reset"), 1);
}

TEST_F(Hunt, TheDeviceVisitsEachTargetInSlotOrderAndEndsFortyFramesAfterTheLast) {
    object(0, 0, 0, 4, 4, 5, 100, 1);   // exempt: passed over
    object(2, 300, 400, 10, 20, 5, 70);  // centre (305, 410): destroyed
    object(3, 600, 100, 4, 4, 100, 90);  // survives
    gm_wr16(obj(1) + OR::InUse, 0);
    press_once();
    step();
    // The first flight frame from (100, 200): (100 - 2) + 205 / 4, (200 - 2) + 210 / 4.
    EXPECT_EQ(gm_rdf(me + me::ForceDevice + rec::ForceDevice::X), 149.25f);
    EXPECT_EQ(gm_rdf(me + me::ForceDevice + rec::ForceDevice::Y), 250.5f);
    EXPECT_EQ(count("particle 149.25 250.5 0 0 1.25 0.2 0.25 64 10 5 1 1"), 1);
    EXPECT_EQ(count("particle 152.25 253.5 0 0 1 1 1 56 2 10 16 1"), 1);
    EXPECT_EQ(value(0), 2.0f);
    EXPECT_EQ(gm_rdi32(statics + st::BehaviourIndex), 2);  // the slot flown to
    EXPECT_EQ(timer(), 999 + 30 - 1);
    // Every object is frozen: the targets in DeathMode 0, the exempt one in -1.
    for (int i : {0, 2, 3}) EXPECT_NE(gm_rd16(obj(i) + OR::Dying), 0) << i;
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), -1);
    EXPECT_EQ(gm_rdi32(obj(2) + OR::DeathMode), 0);
    EXPECT_EQ(gm_rdi32(obj(3) + OR::DeathMode), 0);
    std::vector<int> arrivals;
    while (running()) {
        size_t s0 = sounds.size();
        step();
        if (sounds.size() != s0) arrivals.push_back(frame);
        if (frame == 4) {
            EXPECT_EQ(gm_rdi32(obj(2) + OR::DeathMode), 1);  // left in its slot for the object update
            EXPECT_EQ(gm_rdi32(obj(2) + OR::StateTimer), 0);
            EXPECT_NE(gm_rd16(obj(2) + OR::InUse), 0);
            EXPECT_EQ(value(0), 3.0f);
        }
    }
    EXPECT_EQ(arrivals, (std::vector<int>{4, 8}));
    EXPECT_EQ(frame, 8 + 40);
    EXPECT_EQ(count("score 70 305 410 -1 0"), 1);
    EXPECT_EQ(count("score"), 1);
    EXPECT_EQ(count("burst 600 100 604 104"), 1);
    EXPECT_EQ(count("remove"), 0);
    EXPECT_EQ(gm_rdf(obj(3) + OR::HitPoints), 90.0f);
    size_t end = 0;
    std::string last;
    for (const std::string& l : trace)
        if (l.find(" 64 0 30 2 20") != std::string::npos) end++, last = l;
    EXPECT_EQ(end, 1u);
    EXPECT_EQ(last, "particle 600 100 0 0 1.25 0.2 0.25 64 0 30 2 20");  // at the device, where the last flight ended
}

// An exempt object in slot 0 sends the device on to the very next slot; the
// arrival plays the heavy explosion without rewinding it.
TEST_F(Hunt, AnExemptObjectIsPassedOverToTheNextSlotAndTheArrivalPlaysTheHeavyExplosion) {
    object(0, 0, 0, 4, 4, 5, 100, 1);
    object(1, 300, 400, 10, 20, 5, 70);
    press_once();
    step();
    EXPECT_EQ(value(0), 1.0f);   // the cursor on slot 1
    EXPECT_EQ(value(2), 1.0f);
    EXPECT_EQ(count("fill"), 0);  // no fizzle
    sounds.clear();
    for (int k = 0; k < 3 && sounds.empty(); k++) step();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].slot, (int32_t)SND_EXP2);
    EXPECT_FALSE(sounds[0].rewind);
    EXPECT_EQ(count("score 70 305 410 -1 0"), 1);
}

TEST_F(Hunt, AFlightLengthNeverMetRunsOutTheBudget) {
    gi_lit_r4(0x402524, 4.5f);
    object(0, 300, 400, 10, 20, 5, 70);
    press_once();
    EXPECT_EQ(run_out(2000), 1000 + 15);
    EXPECT_EQ(count("score"), 0);
    EXPECT_EQ(count("burst"), 0);
    EXPECT_EQ(gm_rdf(obj(0) + OR::HitPoints), 5.0f);
    EXPECT_EQ(gm_rdi32(obj(0) + OR::DeathMode), 0);
}

// The second flight frame starts from where the first left the device: the
// rest of the way over the frames left, 4 - 1. An arrival leaves the
// destroyed target in DeathMode 1 with StateTimer 0.
TEST_F(Hunt, SecondFlightFrameGoesOnFromTheFirstAndAnArrivalClearsTheStateTimer) {
    object(2, 300, 400, 10, 20, 5, 70);  // centre (305, 410)
    gm_wr32(obj(2) + OR::StateTimer, 7);
    press_once();
    step();
    step();
    const float x1 = 149.25f, y1 = 250.5f;
    EXPECT_EQ(gm_rdf(me + me::ForceDevice + rec::ForceDevice::X), (float)((x1 - 2.0) + (305.0 - x1) / 3.0));
    EXPECT_EQ(gm_rdf(me + me::ForceDevice + rec::ForceDevice::Y), (float)((y1 - 2.0) + (410.0 - y1) / 3.0));
    step();
    step();
    EXPECT_EQ(count("score 70 305 410 -1 0"), 1);
    EXPECT_EQ(gm_rdi32(obj(2) + OR::DeathMode), 1);
    EXPECT_EQ(gm_rdi32(obj(2) + OR::StateTimer), 0);
}

// ---- kind 7 ----------------------------------------------------------------------------------
TEST_F(SupernovaKinds, DarknessGrowsTheSquareWipesParticlesAndSpreadsSpokes) {
    darkness_field();
    uint32_t parts = gi_declared_array("me", me, me::Particles);
    for (int k : {0, 17, 4000}) gm_wr16(parts + rec::ParticleRecord::SIZE * (uint32_t)k + rec::ParticleRecord::Active, GK_TRUE);
    gm_wr32(me + me::ParticleFirstFree, 18);
    gm_wr32(me + me::ParticleHighestUsed, 4000);
    object(0, 10, 20, 8, 6, 5, 300);
    object(1, 40, 50, 10, 10, 100, 80);
    object(2, 0, 0, 4, 4, 5, 100, 1);
    press_once();
    std::vector<float> half;
    std::vector<int> spokes;
    const int undrawn = 182;  // T = 69
    while (frame == 0 || running()) {
        gm_wr16(me + me::DrawThisFrame, frame + 1 == undrawn ? GK_FALSE : GK_TRUE);
        const int t = frame == 0 ? 250 : timer();
        const int tally = gm_rdi32(me + me::HitTally);
        size_t b0 = beams.size(), t0 = trace.size();
        step();
        if (frame == 1) { EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), -2); }
        float h = -1;
        for (size_t k = t0; k < trace.size(); k++)
            if (trace[k].rfind("quad_rect 5 ", 0) == 0) h = 400 - std::stof(trace[k].substr(12));
        half.push_back(h);
        if (t < 70) spokes.push_back((int)(beams.size() - b0));
        if (frame == undrawn) {
            EXPECT_EQ(gm_rdi32(me + me::HitTally), tally);
            EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
            EXPECT_EQ(gm_rd16(me + me::SceneFlagB), 0);
        } else if (t != 70) {
            EXPECT_EQ(gm_rdi32(me + me::HitTally), tally + 1) << frame;
        }
        if (t == 70) {
            EXPECT_EQ(gm_rdi32(me + me::HitTally), 5);
            EXPECT_EQ(count("burst"), 2);
        }
        if (t < 70 && t > 0 && frame != undrawn) { EXPECT_NE(gm_rd16(me + me::SceneFlagB), 0) << frame; }
    }
    EXPECT_EQ(frame, 251);
    ASSERT_EQ(half.size(), 251u);
    EXPECT_EQ(half[0], 0.0f);
    EXPECT_EQ(half[180], 180.0f);  // T = 70
    EXPECT_EQ(half[181], -1.0f);   // T = 69, not drawn
    EXPECT_EQ(half[182], 190.0f);  // T = 68
    EXPECT_EQ(half[250], 530.0f);
    ASSERT_EQ(spokes.size(), 70u);
    EXPECT_EQ(spokes[0], 0);  // the undrawn frame
    EXPECT_EQ(spokes[1], 18);
    EXPECT_EQ(spokes[69], 25);
    EXPECT_EQ(count("quad_draw"), 250 * 2);
    for (int k = 0; k <= 4000; k++)
        ASSERT_EQ(gm_rd16(parts + rec::ParticleRecord::SIZE * (uint32_t)k + rec::ParticleRecord::Active), 0) << k;
    EXPECT_EQ(gm_rdi32(me + me::ParticleFirstFree), 0);
    EXPECT_EQ(gm_rdi32(me + me::ParticleHighestUsed), -1);
    EXPECT_EQ(count("score 300 14 23 -1 0"), 1);
    EXPECT_EQ(gm_rdf(obj(1) + OR::HitPoints), 90.0f);
    EXPECT_EQ(sounds.size(), 2u + 2u);  // one per target, the survivor's too
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), 0);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagB), 0);
    EXPECT_EQ(count("screen_reset"), 1);
    // The first frame's beams from the kit's sequence: value 0 went to the kind (range 0), 1 to 21 to
    // SupernovaValues; then the row and six colours of the horizontal beam, the column and six colours of
    // the vertical one, the angle (whole radians) and six colours of the centre beam, four for its particle.
    auto r = [](uint32_t k) { return (double)(float)gi_rnd_irregular(k); };
    ASSERT_GE(beams.size(), 3u);
    EXPECT_EQ(beams[0].v[0], 0.0f);
    EXPECT_EQ(beams[0].v[1], (float)std::nearbyint(r(22) * 550.0));
    EXPECT_EQ(beams[0].v[2], 800.0f);
    EXPECT_EQ(beams[0].v[3], beams[0].v[1]);
    EXPECT_EQ(beams[0].v[4], 3.0f);
    // R1, G1, B1 at alpha 1 for the start, R2, G2, B2 at alpha 1 for the end, in the order drawn.
    const int colour_at[6] = {5, 6, 7, 9, 10, 11};
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(beams[0].v[colour_at[j]], (float)r(23 + (uint32_t)j)) << j;
        EXPECT_EQ(beams[1].v[colour_at[j]], (float)r(30 + (uint32_t)j)) << j;
    }
    EXPECT_EQ(beams[0].v[8], 1.0f);
    EXPECT_EQ(beams[0].v[12], 1.0f);
    EXPECT_FALSE(beams[0].glow);
    EXPECT_EQ(beams[1].v[0], (float)std::nearbyint(r(29) * 800.0));
    EXPECT_EQ(beams[1].v[1], 0.0f);
    EXPECT_EQ(beams[1].v[2], beams[1].v[0]);
    EXPECT_EQ(beams[1].v[3], 550.0f);
    EXPECT_FALSE(beams[1].glow);
    const double angle = std::floor(r(36) * 60.0);
    ASSERT_NE(std::sin(angle), 0.0);  // the reach in x shows only off the vertical
    EXPECT_EQ(beams[2].v[0], 400.0f);
    EXPECT_EQ(beams[2].v[1], 275.0f);
    EXPECT_EQ(beams[2].v[2], (float)(400 + std::sin(angle) * 1000));
    EXPECT_EQ(beams[2].v[3], (float)(275 + std::cos(angle) * 500));
    EXPECT_EQ(beams[2].v[4], 10.0f);
    EXPECT_EQ(beams[2].v[5], (float)r(37));
    EXPECT_TRUE(beams[2].glow);
    // The centre particle: 4 Q1 - 2, 4 Q2 - 2, black, size 10, CLng(3 + 3 Q3), CLng(10 + 20 Q4).
    auto num = [](double v) {
        char b[32];
        snprintf(b, sizeof b, "%g", v);
        return std::string(b);
    };
    const std::string centre = "particle 392 267 " + num((float)(4.0 * r(43) - 2.0)) + " " +
                               num((float)(4.0 * r(44) - 2.0)) + " 0 0 0 10 " +
                               std::to_string((int)std::nearbyint(3.0 + 3.0 * r(45))) + " " +
                               std::to_string((int)std::nearbyint(10.0 + 20.0 * r(46))) + " 1 0";
    EXPECT_LT(gi_trace_find(centre), trace.size()) << centre;
    // A spoke: black at both ends, 10 + the spoke count wide.
    const line& s = beams.back();
    EXPECT_EQ(s.v[4], 35.0f);
    EXPECT_EQ(s.v[5], 0.0f);
    EXPECT_EQ(s.v[8], 1.0f);
}

}  // namespace

namespace {

// The darkness: on the frame that starts at 70 the three beams of
// the first phase, on the one at 60 the square 230 to either side of the
// centre and 19 black spokes at the angles of the set-up (Pi Rnd 2), 10 + 19
// wide; each target's explosion is the heavy one.
TEST_F(SupernovaKinds, DarknessSpokesFollowTheSetUpAnglesAndTheSquareGrows) {
    darkness_field();
    gi_declared_array("me", me, me::Particles);
    object(0, 10, 20, 8, 6, 100, 300);
    press_once();
    auto r = [](uint32_t k) { return (float)gi_rnd_irregular(k); };
    std::vector<line> at60;
    size_t b70 = 0, b61 = 0;
    std::string rect60, colour60;
    while (frame == 0 || running()) {
        const int t = frame == 0 ? 250 : timer();
        const size_t b0 = beams.size(), t0 = trace.size();
        step();
        if (t == 70) b70 = beams.size() - b0;
        if (t == 61) b61 = beams.size() - b0;
        if (t == 60) {
            at60.assign(beams.begin() + (long)b0, beams.end());
            for (size_t k = t0; k < trace.size(); k++) {
                if (trace[k].rfind("quad_rect 5 ", 0) == 0) rect60 = trace[k];
                if (trace[k].rfind("quad_colour 5 ", 0) == 0) colour60 = trace[k];
            }
        }
        if (frame > 300) break;
    }
    EXPECT_EQ(b70, 3u);
    EXPECT_EQ(b61, 18u);  // (250 - 61) \ 10: one fewer than at 60
    EXPECT_EQ(rect60, "quad_rect 5 170 45 630 505");
    EXPECT_EQ(colour60, "quad_colour 5 0 0 0 1");
    ASSERT_EQ(at60.size(), 19u);
    for (int l = 1; l <= 19; l++) {
        const line& s = at60[(size_t)l - 1];
        const double an = (float)((double)(float)M_PI * r((uint32_t)l + 1) * 2.0);
        EXPECT_EQ(s.v[0], 400.0f) << l;
        EXPECT_EQ(s.v[1], 275.0f) << l;
        EXPECT_EQ(s.v[2], (float)(400 + std::sin(an) * 1000)) << l;
        EXPECT_EQ(s.v[3], (float)(275 + std::cos(an) * 500)) << l;
        EXPECT_EQ(s.v[4], 29.0f) << l;
    }
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[2].slot, SND_EXP2);
}

}  // namespace
