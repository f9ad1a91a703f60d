// The object update: the loop over the table, the object's script and its
// destruction start, the part steps (script, image, aim, contact, drawing,
// gun) and the death-sequence dispatch, over the object kit with the script
// interpreter as a double whose scripts end on chosen frames.
#include <map>
#include "object_kit.h"
#include "machine/gheap.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using obk::part;

enum : uint32_t {
    UPDATE = 0x4B5850u,
    B_FROZEN = 0x4B5A4Au, B_SPLIT = 0x4B5E8Fu, B_DELAYED = 0x4B71C9u, B_FRAGMENTS = 0x4B8117u,
    B_FINAL = 0x4B9394u, B_AREA_BLAST = 0x4BCF9Bu, B_IMPLOSION = 0x4BDFEBu, B_PART_BY_PART = 0x4BFF78u,
    B_EVERY25 = 0x4C2F38u, B_EVERY50 = 0x4C3091u, B_EVERY100 = 0x4C31EAu, B_ONCE = 0x4C345Fu,
    B_RANDOM_A = 0x4C2A3Au, B_RANDOM_B = 0x4C2BE4u, B_RANDOM_C = 0x4C2D8Eu,
};
// The chosen fire-mode map: FireMode m reaches entry m - 1.
enum : int32_t { FM_EVERY50 = 1, FM_EVERY25 = 2, FM_EVERY100 = 3, FM_ONCE = 4, FM_RANDOM_C = 5, FM_RANDOM_A = 6,
                 FM_RANDOM_B = 7 };
const float ZERO = 0.0f;

class UpdateTest : public obk::ObjectTest {
public:
    int frame = 0;
    // Script number -> the frame on which it reports its end (scripts not listed run on).
    std::map<int32_t, int> ends;
    // What the interpreter double saw, one line per call.
    std::vector<std::string> script_calls;

    void SetUp() override {
        ObjectTest::SetUp();
        static UpdateTest* self;
        self = this;
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        gi_lit_jump(lit::DeathModeTable, {B_FROZEN, B_SPLIT, B_DELAYED, B_FRAGMENTS, B_FINAL, B_AREA_BLAST,
                                          B_IMPLOSION, B_PART_BY_PART});
        gi_lit_jump(lit::FireModeTable, {B_EVERY50, B_EVERY25, B_EVERY100, B_ONCE, B_RANDOM_C, B_RANDOM_A, B_RANDOM_B});
        gm_wr16(lit::ParamsTemplate, 1);
        gm_wr16(lit::ParamsTemplate + 2, 0x0011);
        gm_wr32(lit::ParamsTemplate + 4, 4);
        gm_wr32(lit::ParamsTemplate + 16, 14);
        gi_lit_r4(0x401838u, 0.5f);   // facing: straight below
        gi_lit_r4(0x401738u, 2.0f);   // facing: diagonal up to
        gi_lit_r8(0x401830u, 0.25);   // random guns: the second player's share, FireRandomB
        gi_lit_r8(0x401828u, 0.5);    // FireRandomA
        gi_lit_r8(0x401820u, 0.125);  // FireRandomC
        scripts({});
        gi_trace_form1(f1::g_004ACC70, "script", "L.L................", [](guest_cpu*, const std::vector<uint32_t>& a) {
            // a[1] kind, a[2] object index cell, a[4] script number, a[10] Vars, a[18] Params, a[19] Result.
            const int32_t no = gm_rdi32(a[4]);
            const uint32_t vars = gm_rd32(a[10]), params = gm_rd32(a[18]);
            char b[160];
            const uint32_t obj = self->object(gm_rdi32(a[2]));
            snprintf(b, sizeof b, "kind %d obj %d script %d vars %s params %s w %d h %d tag %d", gm_rdi32(a[1]),
                     gm_rdi32(a[2]), no, kit_sa_data(vars) == a[3] + 16 ? "ok" : "WRONG",
                     kit_sa_data(params) == obj + OR::Params ? "ok" : "WRONG", gm_rdi32(a[11]), gm_rdi32(a[12]),
                     gm_rdi32(a[14]));
            self->script_calls.push_back(b);
            auto it = self->ends.find(no);
            gm_wr16(a[19], it != self->ends.end() && self->frame >= it->second ? 0xFFFF : 0);
            return 0u;
        });
        gi_trace_form1(f1::g_004AA6A0, "mount", "LLLIL");
    }
    void update() {
        frame++;
        gi_run(UPDATE, {me});
    }
};

TEST_F(UpdateTest, EmptyTableRunsNothing) {
    put(0, 0, 0, 16, 16, {part{}});
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
    update();
    EXPECT_TRUE(trace.empty());
}

const sct::gun_part kGun{0, 1, 1, false, -1, 0, 0, 1, 1, 0, 0, 0, false, false};

TEST_F(UpdateTest, ThreeObjectStageFrameByFrame) {
    gun_types({{kGun}, {kGun}});
    // (a) scripted object 0 (script 5 runs on); part 0 runs script 6, which ends on frame 25, and has a gun
    // like part 1: both fire every 25 frames.
    part scripted; scripted.fire_mode = FM_EVERY25; scripted.gun_type = 1;
    part gunner = scripted; gunner.ox = 20;
    uint32_t a = put(0, 100, 100, 16, 16, {scripted, gunner});
    gm_wr32(a + OR::ScriptNo, 5);
    gm_wr16(part_at(0, 0) + OP::RunsScript, 0xFFFF);
    gm_wr32(part_at(0, 0) + OP::ScriptNo, 6);
    ends[6] = 25;
    // (b) object 1 breaks on touch; the scan finds a solid object under it.
    uint32_t b = put(1, 300, 100, 16, 16, {part{}, part{}});
    gm_wr32(b + OR::BreaksOnTouch, 1);
    gm_wr32(b + OR::BreakUp, 1023);
    obstacle = -1;
    // (c) object 2 rams object 3 with RamInset 3 and 5 hit points: exactly used up.
    uint32_t c = put(2, 500, 100, 16, 16, {part{}});
    gm_wr32(c + OR::RamInset, 3);
    gm_wrf(c + OR::HitPoints, 5.0f);
    part target; target.hp = 5;
    uint32_t d = put(3, 500, 100, 16, 16, {target});
    gm_wr32(d + OR::ScoreValue, 800);

    update();
    EXPECT_EQ(script_calls, (std::vector<std::string>{
                                "kind 0 obj 0 script 5 vars ok params ok w 16 h 16 tag 0",
                                "kind 1 obj 0 script 6 vars ok params ok w 15 h 15 tag 0",
                                "kind 0 obj 1 script 0 vars ok params ok w 16 h 16 tag 0",
                                "kind 0 obj 2 script 0 vars ok params ok w 16 h 16 tag 0",
                            }));
    EXPECT_EQ(lines("obstacle"), (std::vector<std::string>{"obstacle 300 100 315 115 1"}))
        << "one scan: the break-up skips part 1";
    EXPECT_EQ(lines("made"), std::vector<std::string>(4, "made type 2 script 1 clock 77 y 102 x 303"));
    EXPECT_EQ(lines("draw"), (std::vector<std::string>{"draw 1 100 100 0", "draw 1 120 100 0"}))
        << "only object 0 is drawn";
    EXPECT_EQ(gm_rd16(b + OR::InUse), 0);
    EXPECT_EQ(gm_rd16(c + OR::InUse), 0) << "the rammer's strength is used up: it breaks up";
    EXPECT_EQ(gm_rd16(d + OR::InUse), 0) << "its victim explodes at once";
    EXPECT_TRUE(lines("points").size() == 1 && lines("points")[0] == "points 0 507 107 -1 -1")
        << "only the part's points, for no player";
    EXPECT_EQ(kit_log_count("pendente"), 0) << kit_log_text();
    EXPECT_TRUE(lines("mount").empty());

    for (int k = 2; k <= 24; k++) update();
    EXPECT_TRUE(lines("mount").empty());
    trace.clear();
    update();   // frame 25
    EXPECT_EQ(lines("mount"), (std::vector<std::string>{"mount 1 0 1 0 0"})) << "the hidden part does not fire";
    EXPECT_EQ(lines("draw"), (std::vector<std::string>{"draw 1 120 100 0"}));
    EXPECT_EQ(gm_rd16(part_at(0, 0) + OP::Visible), 0);
    EXPECT_EQ(gm_rdi32(part_at(0, 1) + OP::FireCounter), 0);
}

TEST_F(UpdateTest, RammerHitsWithItsBoxShrunk) {
    struct row { int32_t inset; float hp; int32_t rect_l, rect_r; const char* what; };
    for (row r : {row{1, 2.5f, 500, 515, "inset 1: the whole solid box; 2.5 hit points hit with 2"},
                  row{3, 2.5f, 502, 513, "inset 3: 2 pixels less on every side"},
                  row{10, 2.5f, 509, 506, "turned inside out: handed over as it is"}}) {
        SetUp();
        uint32_t c = put(2, 500, 100, 16, 16, {part{}});
        gm_wr32(c + OR::RamInset, (uint32_t)r.inset);
        gm_wrf(c + OR::HitPoints, r.hp);
        static std::vector<int32_t> got;
        got.clear();
        gi_trace_form1(f1::g_004C3E10, "hit", "vvvvvLLLLLLL", [](guest_cpu*, const std::vector<uint32_t>& a) {
            got = {(int32_t)a[1], (int32_t)a[3], (int32_t)a[5]};
            gm_wr32(a[12], a[5]);   // nothing hit: the full strength comes back
            return 0u;
        });
        update();
        ASSERT_EQ(got.size(), 3u) << r.what;
        EXPECT_EQ(got[0], r.rect_l) << r.what;
        EXPECT_EQ(got[1], r.rect_r) << r.what;
        EXPECT_EQ(got[2], 2) << r.what;
        EXPECT_EQ(gm_rdf(c + OR::HitPoints), 2.0f) << r.what << ": CLng of the strength comes back";
        EXPECT_EQ(gm_rd16(c + OR::InUse), 0xFFFF) << r.what;
        const int32_t d = r.inset - 1;
        EXPECT_EQ(lines("hit"), (std::vector<std::string>{"hit " + std::to_string(r.rect_l) + " " +
                                                          std::to_string(100 + d) + " " + std::to_string(r.rect_r) +
                                                          " " + std::to_string(115 - d) + " 2 -1 0 2 0 0 -1 0"}))
            << r.what << ": sparks -1, piercing 0, itself excluded, player -1";
    }
}

}  // namespace
