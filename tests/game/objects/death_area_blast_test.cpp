// The area blast, run through the object update frame by frame: drawn for 15
// frames, the smoke of the first, then the blast box from the digit groups of
// SpecialDeath, the ships inside hurt with a sound each, the repeated area
// hits, the parts' sparks and bookkeeping, and the release.
#include <algorithm>
#include <cstdio>
#include <deque>
#include "object_kit.h"
#include "game/common/gk.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using PR = rec::PlayerRecord;
using obk::part;

class DeathAreaBlastTest : public obk::ObjectTest {
public:
    std::deque<int32_t> answers;   // what each area hit leaves of its strength (none: all of it)
    void SetUp() override {
        ObjectTest::SetUp();
        static DeathAreaBlastTest* self;
        self = this;
        gi_trace_form1(f1::g_004AA010, "unmount", "v");
        gi_trace_form1(f1::g_004AC810, "release", "v", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(self->object((int)a[1]) + OR::InUse, 0);
            return 0u;
        });
        gi_trace_form1(f1::g_004C3E10, "hit", "vvvvvIILLILL", [](guest_cpu*, const std::vector<uint32_t>& a) {
            int32_t left = (int32_t)a[5];
            if (!self->answers.empty()) {
                left = self->answers.front();
                self->answers.pop_front();
            }
            gm_wr32(a[12], (uint32_t)left);
            return 0u;
        });
        // The ship box, each side its own value: ShipY + 1 < bottom, ShipY + 9 > top, ShipX + 2 < right,
        // ShipX + 11 > left.
        gi_lit_r4(0x401748u, 1.0f);
        gi_lit_r4(0x40174Cu, 9.0f);
        gi_lit_r4(0x401750u, 2.0f);
        gi_lit_r4(0x401754u, 11.0f);
        gm_wr32(me + me::SndObjectA, 34);
        gm_wr32(gd::LastPlayerIndex, 1);
    }
    uint32_t ship(int p, float x, float y, int32_t dead = 0) {
        uint32_t S = gk_fixed_elem(me + me::Players, p);
        gm_wrf(S + PR::ShipX, x);
        gm_wrf(S + PR::ShipY, y);
        gm_wr32(S + PR::DeathCounter, (uint32_t)dead);
        gm_wrf(S + PR::Shield, 100.0f);
        return S;
    }
    uint32_t blaster(int32_t v, const std::vector<part>& ps) {
        uint32_t o = put(0, 1000, 1000, 20, 10, ps);
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, 5);
        gm_wr32(o + OR::StateTimer, 0);
        gm_wr32(o + OR::SpecialDeath, (uint32_t)v);
        return o;
    }
    std::vector<std::string> frame() {
        trace.clear();
        gi_run(obk::UPDATE, {me});
        return trace;
    }
};

TEST_F(DeathAreaBlastTest, DigitGroupsShipsAndRepeatedHits) {
    part shown, hidden;
    shown.ox = 2; shown.blast = 1500;
    hidden.visible = false;
    uint32_t o = blaster(1234567, {shown, hidden});
    gm_wrf(o + OR::Y, 990.0f);               // x and y differ
    uint32_t inside = ship(0, 534, 1400);    // its right edge 534 + 11 just past the box's left, 544
    uint32_t dead = ship(1, 1000, 1000, 5);
    gm_wr16(pool_a + rec::PoolARecord::Active, 0xFFFF);
    gm_wr32(me + me::PoolAHighestUsed, 0);
    gm_wr32(me + me::HitTally, 0);
    answers = {70, 0};
    const std::string smoke = "particle 1000 990 0 0 0.1 0.2 1 10 0 10 0 20";
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 1002 990 0", "unmount 0", smoke, smoke, smoke}));
    gm_wr16(me + me::DrawThisFrame, 0);   // skipped frames change only the picture
    for (int k = 2; k <= 14; k++) EXPECT_TRUE(frame().empty()) << "frame " << k;
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    // Frame 15: margin 456, shield factor 6, strength 123; the area hit takes 53, then the rest.
    EXPECT_EQ(frame(), (std::vector<std::string>{"draw 1 1002 990 0", "burst 544 534 1476 1456", "sound 34 0",
                                                 "hit 544 534 1476 1456 123 0 -1 0 0 0 -1 123",
                                                 "hit 544 534 1476 1456 70 0 -1 0 0 0 -1 70",
                                                 "sparks 1 150 1006 994 1013 1001 0", "sound 32 0",
                                                 "release 0"}));
    EXPECT_EQ(gm_rdi32(st + st::ObjInnerIndex), 70);  // the strength of the last area hit
    EXPECT_EQ(gm_rdf(inside + PR::Shield), 40.0f);
    EXPECT_EQ(gm_rdf(dead + PR::Shield), 100.0f) << "a dead ship is neither hurt nor sounded";
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 4);
    EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::Players, 0) + PR::EnemiesDestroyed), 1);
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0);
}

TEST_F(DeathAreaBlastTest, SmallValuesTable) {
    // Both ships alive on the hit box (no margin): 1 hurts none and strikes once with 0; 5 costs each 40
    // shield and sounds twice.
    struct row { int32_t v; float shield; size_t sounds; };
    for (const row& r : {row{1, 100.0f, 0}, row{5, 60.0f, 2}}) {
        blaster(r.v, {part{}});
        uint32_t a = ship(0, 1000, 1000), b = ship(1, 1015, 1005);
        for (int k = 1; k < 15; k++) frame();
        std::vector<std::string> f = frame();
        EXPECT_EQ(gm_rdf(a + PR::Shield), r.shield) << r.v;
        EXPECT_EQ(gm_rdf(b + PR::Shield), r.shield) << r.v;
        EXPECT_EQ(lines("sound").size(), r.sounds + 1) << r.v << ": the ships' and the part's";
        EXPECT_EQ(lines("hit"), (std::vector<std::string>{"hit 1000 1000 1020 1010 0 0 -1 0 0 0 -1 0"})) << r.v;
        EXPECT_EQ(lines("burst"), (std::vector<std::string>{"burst 1000 1000 1020 1010"})) << r.v;
    }
    // SpecialDeath 5 over the hit box (1000, 1000)-(1020, 1010): a ship exactly on each side is left
    // alone, half a pixel further in it loses 40.
    struct edge { float x, y; bool hurt; const char* what; };
    for (const edge& r : {edge{989, 1000, false, "x + 11 on the left"}, edge{989.5f, 1000, true, "inside"},
                          edge{1018, 1000, false, "x + 2 on the right"}, edge{1017.5f, 1000, true, "inside"},
                          edge{1000, 991, false, "y + 9 on the top"}, edge{1000, 991.5f, true, "inside"},
                          edge{1000, 1009, false, "y + 1 on the bottom"}, edge{1000, 1008.5f, true, "inside"}}) {
        blaster(5, {part{}});
        uint32_t a = ship(0, r.x, r.y);
        ship(1, 5000, 5000);
        for (int k = 1; k <= 15; k++) frame();
        EXPECT_EQ(gm_rdf(a + PR::Shield), r.hurt ? 60.0f : 100.0f) << r.what << " at " << r.x << ", " << r.y;
    }
}

}  // namespace

namespace {

// The update's scratch cells are shared by every object of a pass: an area
// blast's last frame leaves its hits' "no player" (-1) in the cell of the
// particles' life, and the next object's first-frame particles (an area
// blast's smoke, a delayed explosion's debris flashes) must come out as they
// do with no object before it.
TEST_F(DeathAreaBlastTest, AnEarlierBlastLeavesNothingInTheNextObjectsParticles) {
    rnd_rule = [](uint32_t) { return 0.5; };
    sprite_sets({{1}, {2, 3}, {7}});
    solid_image(7, 40, 40);   // large enough for the delayed explosion's debris
    struct row { int32_t mode; const char* what; };
    for (const row& r : {row{5, "area blast"}, row{2, "delayed explosion"}}) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> seen[2];
        for (int earlier : {0, 1}) {
            uint32_t first = blaster(1, {part{}});
            gm_wr32(first + OR::StateTimer, 14);
            gm_wr16(first + OR::InUse, earlier ? 0xFFFF : 0);
            part q;
            q.ox = 3;
            q.set = 2;
            uint32_t next = put(1, 300, 200, 20, 10, {q});
            gm_wr16(next + OR::Dying, 0xFFFF);
            gm_wr32(next + OR::DeathMode, (uint32_t)r.mode);
            gm_wr32(next + OR::StateTimer, 0);
            std::vector<std::string> f = frame();
            auto from = std::find(f.begin(), f.end(), "release 0");
            if (earlier) {
                ASSERT_NE(from, f.end());
                ++from;
            } else {
                from = f.begin();
            }
            seen[earlier].assign(from, f.end());
        }
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_NE(std::count_if(seen[0].begin(), seen[0].end(),
                                [](const std::string& l) { return l.rfind("particle ", 0) == 0; }),
                  0);
    }
}

}  // namespace
