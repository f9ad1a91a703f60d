// The Pyrocore pods' fire through the main gun of a kind-0 ship: the seven
// bodies by the image's table, facing, countdowns, and the line hit's scan,
// bolts, hit and sparks with their Rnd order.
#include "weapons_kit.h"
#include "game/common/gk.h"
#include "machine/dispatch.h"
#include "vbrt/variant.h"

using namespace wpt;

namespace {
enum : uint32_t { B_SPREAD = 0x4E7D1Cu, B_BLAST = 0x4E8877u, B_FRAGMENT = 0x4E89C2u, B_SPINNER = 0x4E8B7Au,
                  B_RANDOM_A = 0x4E8D19u, B_RANDOM_B = 0x4E90C1u, B_LINE = 0x4E6B7Cu };
const uint32_t kBodies[7] = {B_SPREAD, B_LINE, B_BLAST, B_FRAGMENT, B_SPINNER, B_RANDOM_A, B_RANDOM_B};
}  // namespace
struct PodFireTest;
static PodFireTest* g_p = nullptr;

struct PodFireTest : public WeaponsTest {
    uint32_t pods = 0;
    int32_t row_answer = 800;
    void SetUp() override {
        WeaponsTest::SetUp();
        g_p = this;
        pods = gi_declared_array("me", me, me::PyrocoreParticles);
        table({0, 1, 2, 3, 4, 5, 6});
        gi_lit_r8(0x4026B8, 7.5);
        gi_lit_r8(0x4026B0, 5.5);
        gi_lit_r4(0x401750, 40.0f);
        gi_lit_r4(0x4026A8, 100.0f);
        gi_lit_r8(0x4026A0, 8.0);
        gi_lit_r8(0x401870, 4.0);
        gi_lit_r4(0x401848, 32.0f);
        gi_lit_r8(0x4013D0, 50.0);
        gi_lit_r4(0x40268C, 1000.0f);
        gi_lit_r8(0x401858, 0.25);
        gm_wr32(me + me::SndFireA, 31);
        gm_wr32(me + me::SndPodShotKind4, 34);
        gm_wr32(me + me::SndPodShotKind5, 35);
        gi_trace_form1(f1::g_004DD0F0, "create", "LLFFFFfFL");
        auto row = [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], (uint32_t)g_p->row_answer);
            return 0u;
        };
        gi_trace_form1(f1::g_004C64B0, "rowleft", "vvLLL", row);
        gi_trace_form1(f1::g_004C6A60, "rowright", "vvLLL", row);
        gi_trace_form1(f1::g_005353A0, "bolt", "FFFFFvFFFF.I", [](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(gm_rd16(a[11]), VT_I4 | VT_BYREF);
            EXPECT_EQ(gm_rd32(a[11] + 8), g_p->statics + st::LineHitEffectSeed);
            return 0u;
        });
        // A kind-0 ship whose main gun is cooling down, SHOOT held.
        ship(0, 0, 2, 100.0f, 200.0f, 10, 10);
        gm_wr32(player(0) + rec::PlayerRecord::GunCooldown, 5);
        shoot[0] = true;
        // Pods without a weapon that swing between the bounds (a pod facing either way sets the
        // facing before its type is tested).
        for (int j = 0; j < 4; j++) pod(j, 0, 0, 45.0f);
    }
    void table(const std::initializer_list<int>& perm) {
        std::vector<uint32_t> t;
        for (int i : perm) t.push_back(kBodies[i]);
        gi_lit_jump(0x4E9D30, {t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
    }
    uint32_t pod_at(int j) const { return pods + 48u * (uint32_t)j; }
    void pod(int j, int32_t type, int32_t level, float swing, int32_t x = 100, int32_t y = 200, int32_t countdown = 0) {
        const uint32_t P = pod_at(j);
        gm_wr32(P + 0x00, (uint32_t)countdown);
        gm_wr32(P + 0x04, (uint32_t)level);
        gm_wr32(P + 0x08, (uint32_t)x);
        gm_wr32(P + 0x0C, (uint32_t)y);
        gm_wr16(P + 0x10, 0xFFFF);
        gm_wr32(P + 0x14, (uint32_t)type);
        gm_wrf(P + 0x18, swing);
    }
    int32_t countdown(int j) const { return gm_rdi32(pod_at(j)); }
};

// The seven bodies, forward and back, with the beam off and on: the shots
// made (pool, kind, position, speeds, level, strength, owner), the reload and
// the sound.
TEST_F(PodFireTest, SevenBodiesFacingAndBeam) {
    struct row { int32_t type, m; float swing; std::vector<std::string> shots; int32_t reload; const char* sound; };
    const row rows[] = {
        {1, 1, 0.0f, {"create 1 1 127 208 8 0 0 50 0", "create 1 1 127 208 7 2 0 20 0", "create 1 1 127 208 7 -2 0 20 0",
                      "create 1 1 127 208 6 3 0 20 0", "create 1 1 127 208 6 -3 0 20 0"}, 13, "play 31"},
        {1, 2, 180.0f, {"create 1 1 100 208 -8 0 0 100 0", "create 1 1 100 208 -7 2 0 20 0",
                        "create 1 1 100 208 -7 -2 0 20 0", "create 1 1 100 208 -7.5 1 0 20 0",
                        "create 1 1 100 208 -7.5 -1 0 20 0", "create 1 1 100 208 -6 3 0 20 0",
                        "create 1 1 100 208 -6 -3 0 20 0", "create 1 1 100 208 -5.5 4.5 0 20 0",
                        "create 1 1 100 208 -5.5 -4.5 0 20 0"}, 13, "play 31"},
        {3, 1, 0.0f, {"create 1 3 131 215 7 -0.5 3 7 0"}, 3, nullptr},
        {3, 2, 180.0f, {"create 1 3 100 215 -7 -0.5 6 14 0"}, 3, nullptr},
        {4, 1, 0.0f, {"create 1 4 127 208 10 0 2 40 0"}, 14, "play 34"},
        {4, 2, 180.0f, {"create 1 4 100 208 -10 0 3 80 0"}, 14, "play 34"},
        {5, 1, 0.0f, {"create 1 5 122 199 5 0 2 80 0"}, 30, "play 35"},
        {5, 2, 180.0f, {"create 1 5 100 199 -5 0 3 80 0"}, 28, "play 35"},
        // Angle 40 + 100 x 0.25 = 65 each time; sine -0.25, cosine 0.5 from the doubles.
        {6, 1, 0.0f, {"create 1 1 127 208 -2 1.5 0 40 0", "create 1 1 127 208 -2 1.5 0 40 0"}, 5, "play 31"},
        {7, 2, 180.0f, {"create 1 1 100 208 2 1.5 0 80 0", "create 1 1 100 208 2 1.5 0 80 0"}, 3, "play 31"},
    };
    for (const row& w : rows) {
        SCOPED_TRACE("type " + std::to_string(w.type) + " m " + std::to_string(w.m));
        SetUp();
        gm_wr16(beams + rec::BeamStateRecord::BeamFiring, w.m == 2 ? 0xFFFF : 0);
        pod(0, w.type, 2, w.swing);
        rnd = {0.25f, 0.25f, 0.25f};
        ASSERT_EQ(gun(), 0);
        EXPECT_EQ(lines("create"), w.shots);
        EXPECT_EQ(countdown(0), w.reload);
        std::vector<std::string> plays;
        for (const std::string& l : lines("play 3")) plays.push_back(l.substr(0, 9));  // the slot and the flags 0
        EXPECT_EQ(plays, w.sound ? std::vector<std::string>{std::string(w.sound) + " 0"} : std::vector<std::string>{});
        EXPECT_EQ(gm_rdi32(statics + st::FireDirection), w.swing == 0.0f ? 1 : -1);
        EXPECT_EQ(gm_rdi16(statics + st::GunFired), w.type == 4 ? -1 : 0) << "the kind-4 pod makes muzzle sparks";
        EXPECT_EQ(gm_rdi16(statics + st::LoopSoundPodKind3), w.type == 3 ? -1 : 0);
        if (w.type >= 6) {
            EXPECT_EQ(lines("sin").size(), 2u);
            EXPECT_EQ(lines("sin").at(0).substr(0, 7), "sin 65 ");
        }
    }
    // The spread at level 3 with the beam: every pair, the last two only from level 3.
    SetUp();
    gm_wr16(beams + rec::BeamStateRecord::BeamFiring, 0xFFFF);
    pod(0, 1, 3, 0.0f);
    ASSERT_EQ(gun(), 0);
    std::vector<std::string> want = {"create 1 1 127 208 8 0 0 120 0"};
    const char* const pairs[] = {"7 2", "7 -2", "7.5 1", "7.5 -1", "6 3", "6 -3", "5.5 4.5", "5.5 -4.5",
                                 "5 4", "5 -4", "4 5", "4 -5"};
    for (const char* v : pairs) want.push_back(std::string("create 1 1 127 208 ") + v + " 0 20 0");
    EXPECT_EQ(lines("create"), want);
    // Level 3 without the beam: no beam-only pairs; level 1: the first pair only.
    struct lrow { int32_t level; std::vector<std::string> speeds; int32_t strength; };
    const lrow lrows[] = {{3, {"7 2", "7 -2", "6 3", "6 -3", "5 4", "5 -4"}, 60}, {1, {"7 2", "7 -2"}, 40}};
    for (const lrow& w : lrows) {
        SCOPED_TRACE("spread at level " + std::to_string(w.level) + " without the beam");
        SetUp();
        pod(0, 1, w.level, 0.0f);
        ASSERT_EQ(gun(), 0);
        want = {"create 1 1 127 208 8 0 0 " + std::to_string(w.strength) + " 0"};
        for (const std::string& v : w.speeds) want.push_back("create 1 1 127 208 " + v + " 0 20 0");
        EXPECT_EQ(lines("create"), want);
    }
}

// What stops a pod: a swing between the bounds, a running countdown (every
// pod counts down, and type 3 keeps its loop sound; it fires on reaching 0), level 0, a type outside
// 1 To 7; a permuted table gives another body to the same type.
TEST_F(PodFireTest, WhatKeepsAPodFromFiringAndThePermutedTable) {
    pod(0, 1, 2, 90.0f);
    pod(1, 3, 2, 0.0f, 100, 200, 5);
    pod(2, 4, 0, 0.0f);
    pod(3, 8, 2, 0.0f);
    const int traps = g_traps;
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(g_traps, traps) << "type 8 calls nothing: no entry past the table's seventh is read";
    EXPECT_TRUE(lines("create").empty());
    EXPECT_TRUE(lines("play 3").empty());
    EXPECT_EQ(countdown(1), 4);
    EXPECT_EQ(countdown(2), 0) << "level 0 reloads nothing";
    EXPECT_EQ(gm_rdi16(statics + st::LoopSoundPodKind3), -1) << "counting down, the loop flag stays";

    SetUp();
    table({4, 1, 2, 3, 0, 5, 6});  // type 1 now fires the spinner, type 5 the spread
    pod(0, 1, 2, 0.0f);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(lines("create"), std::vector<std::string>{"create 1 5 122 199 5 0 2 80 0"});

    // All four slots fire in one call, in slot order, each from its own place.
    SetUp();
    for (int j = 0; j < 4; j++) pod(j, 4, 1, 0.0f, 100 + 10 * j, 200 + j);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(lines("create"), (std::vector<std::string>{"create 1 4 127 208 10 0 1 25 0", "create 1 4 137 209 10 0 1 25 0",
                                                         "create 1 4 147 210 10 0 1 25 0",
                                                         "create 1 4 157 211 10 0 1 25 0"}));
    for (int j = 0; j < 4; j++) EXPECT_EQ(countdown(j), 14) << j;

    // A countdown of 2 comes down to 1 and holds the fire; the next frame it reaches 0 and fires.
    SetUp();
    pod(0, 4, 1, 0.0f, 100, 200, 2);
    ASSERT_EQ(gun(), 0);
    EXPECT_TRUE(lines("create").empty());
    EXPECT_EQ(countdown(0), 1);
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(lines("create"), std::vector<std::string>{"create 1 4 127 208 10 0 1 25 0"});
    EXPECT_EQ(countdown(0), 14);
}

// The line hit's four cases: the row scan by facing, the bolts' ends, widths
// and colours, the segment count and seed, the hit and two sparks at the point
// met, and the Rnd draws each case makes.
TEST_F(PodFireTest, LineHitFourCases) {
    struct row { const char* name; float swing; int32_t answer; std::deque<float> r; std::string scan;
                 std::vector<std::string> bolts; std::string hit; int draws; int32_t seed = 500; };
    const row rows[] = {
        {"right, met", 0.0f, 500, {0.5f, 0.5f, 0.5f, 0.2f}, "rowright 341 215 800 215",
         {"bolt 332 215 501 215 10 7 13 0.5 0.5 1 -1", "bolt 332 215 501 215 2 7 13 1 1 1 -1"},
         "hit 332 215 501 215 14 0 0 -1 0 0 0", 4},
        {"right, nothing", 0.0f, 800, {0.5f, 0.5f, 0.5f}, "rowright 341 215 800 215",
         {"bolt 332 215 800 215 10 11 13 0.5 0.5 1 -1", "bolt 332 215 800 215 2 11 13 1 1 1 -1"}, "", 3},
        // Distinct draws: the second sets the segment count, the third the seed.
        {"right, nothing, distinct draws", 0.0f, 800, {0.5f, 0.25f, 0.75f}, "rowright 341 215 800 215",
         {"bolt 332 215 800 215 10 10 13 0.5 0.5 1 -1", "bolt 332 215 800 215 2 10 13 1 1 1 -1"}, "", 3, 750},
        {"left, met", 180.0f, 150, {0.5f, 0.5f, 0.5f, 0.1f, 0.2f, 0.3f}, "rowleft 0 215 289 215",
         {"bolt 149 215 301 215 10 1 13 0.5 0.5 1 -1", "bolt 149 215 298 215 2 1 13 1 1 1 -1"},
         "hit 149 215 295 215 14 0 0 -1 0 0 0", 6},
        // Met at the field's edges: column 0 on the left is still met (the bolt ends a pixel past
        // it), 799 on the right.
        {"left, met at column 0", 180.0f, 0, {0.5f, 0.5f, 0.5f, 0.1f, 0.2f, 0.3f}, "rowleft 0 215 289 215",
         {"bolt -1 215 301 215 10 2 13 0.5 0.5 1 -1", "bolt -1 215 298 215 2 2 13 1 1 1 -1"},
         "hit -1 215 295 215 14 0 0 -1 0 0 0", 6},
        {"right, met at column 799", 0.0f, 799, {0.5f, 0.5f, 0.5f, 0.2f}, "rowright 341 215 800 215",
         {"bolt 332 215 800 215 10 10 13 0.5 0.5 1 -1", "bolt 332 215 800 215 2 10 13 1 1 1 -1"},
         "hit 332 215 800 215 14 0 0 -1 0 0 0", 4},
        {"left, nothing", 180.0f, -1, {0.5f, 0.5f, 0.5f, 0.1f, 0.2f}, "rowleft 0 215 289 215",
         {"bolt 0 215 301 215 10 2 13 0.5 0.5 1 -1", "bolt 0 215 298 215 2 2 13 1 1 1 -1"}, "", 5},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        pod(0, 2, 2, w.swing, 300, 200, 0);
        row_answer = w.answer;
        rnd = w.r;
        ASSERT_EQ(gun(), 0);
        ASSERT_EQ(lines("row").size(), 1u);
        EXPECT_EQ(lines("row").at(0).substr(0, w.scan.size()), w.scan);
        EXPECT_EQ(lines("bolt"), w.bolts);
        EXPECT_EQ(gm_rdi32(statics + st::LineHitEffectSeed), w.seed);
        EXPECT_EQ(rnd_draws, w.draws);
        EXPECT_EQ(countdown(0), 0);
        EXPECT_EQ(gm_rdi16(statics + st::LoopSoundLineHit), -1);
        EXPECT_TRUE(lines("create").empty());
        if (w.hit.empty()) {
            EXPECT_TRUE(lines("hit").empty());
            EXPECT_TRUE(lines("spray").empty());
        } else {
            ASSERT_EQ(lines("hit").size(), 1u);
            EXPECT_EQ(lines("hit").at(0).substr(0, w.hit.size()), w.hit);
            const std::string at = std::to_string(w.answer) + " 215";
            EXPECT_EQ(lines("spray"), std::vector<std::string>{"spray 1 2 " + at + " " + at + " 0"});
        }
    }
    // With the charge beam firing the hit is twice as strong; the bolts stay as they are.
    SetUp();
    gm_wr16(beams + rec::BeamStateRecord::BeamFiring, 0xFFFF);
    pod(0, 2, 2, 0.0f, 300, 200, 0);
    row_answer = 500;
    rnd = {0.5f, 0.5f, 0.5f, 0.2f};
    ASSERT_EQ(gun(), 0);
    EXPECT_EQ(lines("bolt").at(0), "bolt 332 215 501 215 10 7 13 0.5 0.5 1 -1");
    ASSERT_EQ(lines("hit").size(), 1u);
    EXPECT_EQ(lines("hit").at(0).substr(0, 22), "hit 332 215 501 215 28");
}
