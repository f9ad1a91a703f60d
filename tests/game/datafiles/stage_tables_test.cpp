// Sections 4 to 8 of the stage data file: scripts, slot pools, effect
// definitions with their boundary keyframes and segment values, pool types.
#include <cmath>
#include "stage_kit.h"
#include "vbrt/vbfile.h"

namespace dft {
namespace {

using SR = rec::ScriptRecord;
using SI = rec::ScriptInstruction;
using PS = rec::SlotPoolSettingRecord;
using ED = rec::EffectDefRecord;
using EF = rec::EffectFrameRecord;
using EP = rec::EffectPathRecord;
using KF = rec::PathKeyframe;
using SD = rec::SpriteDefRecord;

// Fixture for the table readers. Its helpers walk from a definition to its paths and keyframes in
// guest memory, so the tests can name a value by effect, path and keyframe index.
class StageTables : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The slot pools are a fixed array that must exist before the reader runs; one test also
        // writes to a pool in advance.
        gi_declared_array("gd", 0, gd::SlotPoolSettings);
        // The position in this list is the motion kind stored in a keyframe: 0 holds, 1 is linear,
        // 2 steady and 3 accelerated. A kind past the end, such as 7, selects none of them.
        gi_lit_jump(lit::MotionKindCases, {DF_MOTION_HOLD, DF_MOTION_LINEAR, DF_MOTION_STEADY, DF_MOTION_ACCEL});
        // With a bias of 0 the extent arithmetic can be followed by hand from the sprite width and
        // scale alone.
        gi_lit_r4(lit::ExtentSizeBias, 0.0f);
        gi_lit_r4(lit::ErrorFormCentreDivisor, 1.0f);
        // The angle is in radians and is returned through a[3]. For the direction (30, 40) its
        // cosine is 0.6 and its sine 0.8, the factors behind the steady and accelerated results
        // below.
        gi_form1_double(f1::g_004A6FA0, "angle", 3, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[3], (float)std::atan2((double)gm_rdf(a[2]), (double)gm_rdf(a[1])));
            return 0u;
        });
    }
    // Offset of the next unread byte. Compared with the size of the test data, it shows that a
    // reader took exactly its own sections.
    int64_t pos() { return vbfile_tell(vbfile_find(gm_rd16(st.file))); }
    uint32_t def(int i) { return gk_elem(gk_dyn(gd::EffectDefs), i); }
    // Looks the address up anew on each call, through two dynamic arrays. A missing element comes
    // back as 0, so tests check for that before they read fields.
    uint32_t key(uint32_t d, int path, int k) {
        return gk_elem(gk_dyn(gk_elem(gk_dyn(d + ED::Paths), path) + EP::Keyframes), k);
    }
    float kf(uint32_t d, int path, int k, uint32_t off) { return gm_rdf(key(d, path, k) + off); }
    int32_t time(uint32_t d, int path, int k) { return gm_rdi32(key(d, path, k) + KF::Time); }
};

// last_path is the highest path index, and loops is 0 for a plain effect or -1 for a cyclic one.
// The closing -1 is the highest frame index: no frames follow, so path data must come straight
// after the head.
void effect_head(StageFile& f, int32_t last_path, const std::string& name, int32_t length, int16_t loops) {
    f.L(last_path).T(name).L(length).I(loops).I(0).L(-1);
}

TEST_F(StageTables, ScriptsAndSlotPools) {
    // A pool the file leaves without entries keeps its old entry list and its run-time cells.
    const uint32_t pool3 = gk_fixed_elem(gd::SlotPoolSettings, 3);
    ASSERT_NE(pool3, 0u) << "the fixture's slot-pool array";
    // Marker values that no reader would produce. They are only compared afterwards, so the
    // address need not point to a real array.
    gm_wr32(pool3 + PS::Events, 0xABCD00u);
    gm_wr32(pool3 + PS::NextEntry, 77);
    StageFile f;
    f.L(1);
    f.L(1).T("s0");
    // Opcode 5 with highest operand index 1, so two pairs follow. They are interleaved in the file
    // as A0, B0, A1, B1, but end up in two separate arrays.
    f.L(5).L(1);
    F(f, 1.5f); F(f, 2.5f); F(f, 3.5f); F(f, 4.5f);
    // Opcode 6 with operand index -1: no pairs follow, and the next script begins at once.
    f.L(6).L(-1);
    f.L(-1).T("s1");
    // Seven pools, each a speed and a highest entry index. Only pool 0 has entries, two of five
    // values each; pool 3 gets the speed 0.5 x 3 = 1.5.
    for (int i = 0; i < 7; i++) {
        F(f, 0.5f * (float)i);
        if (i == 0) f.L(1).L(1).L(2).L(3).L(4).L(5).L(6).L(7).L(8).L(9).L(10);
        else f.L(-1);
    }
    // Four bytes that belong to neither section. The position check expects the readers to stop
    // just before them.
    f.L(0x5A5A5A5A);
    open(f.b);
    // Both readers share one open file, so the pools are read from where the scripts ended.
    EXPECT_EQ(run([](guest_cpu* cpu, df_stage* s) { return df_stage_scripts(cpu, s) ? 1 : df_stage_slot_pools(cpu, s); }), 0)
        << kit_log_text();
    EXPECT_EQ(pos(), (int64_t)f.b.size() - 4);
    ASSERT_EQ(gm_rdi32(gd::ScriptCount), 1);
    const uint32_t s0 = gk_elem(gk_dyn(gd::ScriptCode), 0), s1 = gk_elem(gk_dyn(gd::ScriptCode), 1);
    EXPECT_EQ(str(s0 + SR::Name), "s0");
    EXPECT_EQ(str(s1 + SR::Name), "s1");
    EXPECT_EQ(gm_rd32(s1 + SR::Instructions), 0u);
    const uint32_t i0 = gk_elem(gk_dyn(s0 + SR::Instructions), 0), i1 = gk_elem(gk_dyn(s0 + SR::Instructions), 1);
    EXPECT_EQ(gm_rdi32(i0 + SI::Opcode), 5);
    EXPECT_EQ(gm_rdf(gk_elem(gk_dyn(i0 + SI::OperandsA), 0)), 1.5f);
    EXPECT_EQ(gm_rdf(gk_elem(gk_dyn(i0 + SI::OperandsB), 0)), 2.5f);
    EXPECT_EQ(gm_rdf(gk_elem(gk_dyn(i0 + SI::OperandsA), 1)), 3.5f);
    EXPECT_EQ(gm_rdf(gk_elem(gk_dyn(i0 + SI::OperandsB), 1)), 4.5f);
    EXPECT_EQ(gm_rdi32(i1 + SI::Opcode), 6);
    EXPECT_EQ(gk_elem(gk_dyn(i1 + SI::OperandsA), 0), 0u);   // m = -1: empty arrays
    const uint32_t pool0 = gk_fixed_elem(gd::SlotPoolSettings, 0);
    EXPECT_EQ(gm_rdi32(pool0 + PS::LastEntry), 1);
    // Offset 16 is the fifth 32-bit value of an entry, so the second entry's last value is 10.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(pool0 + PS::Events), 1) + 16), 10);
    EXPECT_EQ(gm_rdf(pool3 + PS::Speed), 1.5f);
    EXPECT_EQ(gm_rd32(pool3 + PS::Events), 0xABCD00u);
    EXPECT_EQ(gm_rdi32(pool3 + PS::NextEntry), 77);

    // A count of -1 keeps the previous scripts.
    vbfile_reset_for_tests();
    // The address of the array is compared, not its contents: a reallocation would show even if
    // the same scripts were in it.
    const uint32_t old = gm_rd32(gd::ScriptCode);
    StageFile g;
    g.L(-1);
    open(g.b);
    EXPECT_EQ(run(df_stage_scripts), 0);
    EXPECT_EQ(gm_rd32(gd::ScriptCode), old);
}

// Stage B's effect definitions: boundary keyframes of plain and cyclic paths.
TEST_F(StageTables, BoundaryKeyframes) {
    // Keyframes 1 and 2 of a path of length 100; keyframe 0 of the file is replaced.
    // Past the rows of the first two effects the boundary times land on 0 and
    // on 100 (brought to -1 and 101) or one past them (kept).
    const struct { int16_t loops; int32_t t1, t2; std::vector<int32_t> times; } rows[] = {
        {0, 20, 30, {-1, 20, 30, 101}},   {-1, 20, 30, {-71, 20, 30, 121}},
        {0, 1, 99, {-1, 1, 99, 101}},     {0, 0, 100, {-1, 0, 100, 101}},
        {-1, -1, 101, {-1, -1, 101, 101}}, {-1, 0, 100, {-1, 0, 100, 101}},
        {-1, 1, 99, {-2, 1, 99, 102}},
    };
    StageFile f;
    f.L((int32_t)(sizeof rows / sizeof rows[0]) - 1);
    for (const auto& r : rows) {
        effect_head(f, 0, r.loops ? "loop" : "plain", 100, r.loops);
        // Highest keyframe index 2, then the sprite set of the path.
        f.L(2).L(0);
        // X is given the same number as the time, so a copied keyframe can be traced to its
        // source. The time 10 of keyframe 0 must not appear in any result.
        for (int32_t t : {10, r.t1, r.t2}) keyframe(f, {t, (float)t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, -1, 0});
    }
    open(f.b);
    EXPECT_EQ(run(df_stage_effects), 0) << kit_log_text();
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); i++) {
        ASSERT_NE(def(i), 0u) << i;
        ASSERT_NE(key(def(i), 0, 3), 0u) << i;
        const uint32_t d = def(i);
        // A plain path gets -1 and length + 1. A cyclic one gets t2 - 101 and t1 + 101 for length
        // 100: 20 and 30 give -71 and 121. With -1 and 101 the sums are 0 and 100, which would lie
        // inside the path, so they are moved to -1 and 101.
        EXPECT_EQ(std::vector<int32_t>({time(d, 0, 0), time(d, 0, 1), time(d, 0, 2), time(d, 0, 3)}), rows[i].times)
            << i;
    }
    const uint32_t plain = def(0), loop = def(1);
    EXPECT_EQ(std::vector<int32_t>({time(plain, 0, 0), time(plain, 0, 1), time(plain, 0, 2), time(plain, 0, 3)}),
              std::vector<int32_t>({-1, 20, 30, 101}));
    // Before its first real keyframe a plain path is not visible, and after its last one it holds
    // still. A cyclic path stays visible, as its boundary keyframes are copies from the other end.
    EXPECT_EQ(gm_rdi16(key(plain, 0, 0) + KF::Visible), 0);
    EXPECT_EQ(gm_rdi32(key(plain, 0, 3) + KF::MotionKind), 0);
    EXPECT_EQ(kf(plain, 0, 3, KF::X), 30.0f);   // a copy of the last keyframe
    EXPECT_EQ(std::vector<int32_t>({time(loop, 0, 0), time(loop, 0, 1), time(loop, 0, 2), time(loop, 0, 3)}),
              std::vector<int32_t>({-71, 20, 30, 121}));
    EXPECT_EQ(kf(loop, 0, 0, KF::X), 30.0f);    // keyframe 0 is keyframe n
    EXPECT_EQ(kf(loop, 0, 3, KF::X), 20.0f);    // keyframe n + 1 is keyframe 1
    EXPECT_EQ(gm_rdi16(key(loop, 0, 0) + KF::Visible), -1);
    // Motion kind 7 selects no case: velocities stay 0.
    EXPECT_EQ(kf(plain, 0, 1, KF::VelocityX), 0.0f);
}

TEST_F(StageTables, SegmentValuesAndExtent) {
    // Set 0's first picture is 32 wide.
    gi_declared_dyn("gd", 0, gd::SpriteSets, 1);
    const uint32_t set0 = gk_elem(gk_dyn(gd::SpriteSets), 0);
    gi_declared_dyn("rec.SpriteSetRecord", set0, rec::SpriteSetRecord::Entries, 1);
    // The width is found in steps: set 0, its first entry, sprite definition 1, then Right - Left
    // = 42 - 10 = 32.
    gm_wr32(gk_elem(gk_dyn(set0 + rec::SpriteSetRecord::Entries), 0) + rec::SpriteSetEntry::SpriteIndex, 1);
    const uint32_t sd1 = gk_elem(gk_dyn(gd::SpriteDefs), 1);
    gm_wr32(sd1 + SD::SrcRect + rec::RectRecord::Left, 10);
    gm_wr32(sd1 + SD::SrcRect + rec::RectRecord::Right, 42);
    StageFile f;
    f.L(0);
    // Highest path index 3, so four paths follow, the last of them empty.
    effect_head(f, 3, "moves", 5, 0);
    // Keyframe 0 of a plain path takes a boundary time: the segments tested
    // run from keyframe 1, (0, 0) at 0, to keyframe 2, (30, 40) at 10.
    // Path 0 (set 0): linear, colours and angle changing; its largest e is 30 + 32 x 2.1875 = 100.
    f.L(2).L(0);
    keyframe(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0});
    keyframe(f, {0, 0, 0, 0.0f, 1.0f, 0, 0, 0, 2.1875f, 0, 0, 0, 0, -1, 0});
    keyframe(f, {10, 30, 40, 1.0f, 0.5f, 0, 0, 25, 2.1875f, 1.0f, 0, 1, 0, -1, 0});
    // Path 1 (a set outside the table: width 0): accelerated from rest, largest e 30.
    f.L(2).L(9);
    keyframe(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0});
    keyframe(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0});
    keyframe(f, {10, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, -1, 0});
    // Path 2: steady at speed 5 along (30, 40); path 3 has no keyframes.
    f.L(2).L(9);
    keyframe(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0});
    keyframe(f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0});
    keyframe(f, {10, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5.0f, -1, 0});
    // Highest keyframe index -1; the set number is still present and must be read.
    f.L(-1).L(0);
    open(f.b);
    EXPECT_EQ(run(df_stage_effects), 0) << kit_log_text();
    EXPECT_EQ(pos(), (int64_t)f.b.size());
    const uint32_t d = def(0);
    // Linear segment 1 (keyframe 1 to 2): velocities 3 and 4, rates per time unit.
    EXPECT_FLOAT_EQ(kf(d, 0, 1, KF::VelocityX), 3.0f);
    EXPECT_FLOAT_EQ(kf(d, 0, 1, KF::VelocityY), 4.0f);
    EXPECT_EQ(kf(d, 0, 1, KF::AccelX), 0.0f);
    // Each rate is the difference between the two keyframes over the 10 time units: red (1 - 0) /
    // 10 = 0.1, green (0.5 - 1) / 10 = -0.05, angle 25 / 10 = 2.5.
    EXPECT_FLOAT_EQ(kf(d, 0, 1, KF::StepRed), 0.1f);
    EXPECT_FLOAT_EQ(kf(d, 0, 1, KF::StepGreen), -0.05f);
    EXPECT_FLOAT_EQ(kf(d, 0, 1, KF::StepAngle), 2.5f);
    EXPECT_FLOAT_EQ(kf(d, 0, 1, KF::StepScaleY), 0.1f);
    // Accelerated from speed 0: acc = 2 x 50 / 100 = 1 along (0.6, 0.8).
    EXPECT_NEAR(kf(d, 1, 1, KF::AccelX), 0.6f, 1e-6);
    EXPECT_NEAR(kf(d, 1, 1, KF::AccelY), 0.8f, 1e-6);
    EXPECT_EQ(kf(d, 1, 1, KF::VelocityX), 0.0f);
    // The speed 5 is split along the direction: 5 x 0.6 = 3 and 5 x 0.8 = 4. It passes through an
    // angle in single precision, hence the tolerance.
    EXPECT_NEAR(kf(d, 2, 1, KF::VelocityX), 3.0f, 1e-5);
    EXPECT_NEAR(kf(d, 2, 1, KF::VelocityY), 4.0f, 1e-5);
    EXPECT_EQ(kf(d, 2, 1, KF::AccelX), 0.0f);
    // The horizontal scale is 2.1875 at both ends, so its rate is 0 although the scale itself is
    // not.
    EXPECT_EQ(kf(d, 0, 1, KF::StepScaleX), 0.0f);
    // 100 + 20, then 30 changes nothing, + 20, + 20, + 20 for the path without keyframes.
    EXPECT_EQ(gm_rdi32(d + ED::Extent), 180);
}

TEST_F(StageTables, FramesAndPoolTypes) {
    StageFile f;
    f.L(0);
    // No paths and one frame: the final 0 is the highest frame index, so a frame's two numbers and
    // five texts come next.
    f.L(-1).T("framed").L(1).I(0).I(0).L(0);
    f.L(11).L(12);
    // The leading spaces of "  two" are dropped on reading. The texts are held as 4-byte string
    // pointers, so the second is at offset 4 and the fifth at 16.
    for (const char* t : {"one", "  two", "", "four", "five"}) f.T30(t);
    f.L(0).T("gun").I(-1).L(0);
    // The values differ from one another, so a field filled from its neighbour is noticed. 16-bit
    // and 32-bit values are mixed, and one read with the wrong width would spoil those after it.
    f.L(1).L(2).I(103).L(3).L(4).L(5).L(6).I(108).L(7).L(8).I(-7).L(9).L(10).L(11).I(-9);
    f.L(0).T("shot");
    f.L(10).L(20).L(30).I(44);
    // Writes 40 to 120 in steps of 10; HitRect is the fourth of them, 70, and Sound the last, 120.
    for (int k = 4; k <= 12; k++) f.L(k * 10);
    f.I(55).I(66);
    open(f.b);
    // Three sections are read back to back from one file, so an error of even one byte in the
    // first shows in the later ones or in the final position.
    EXPECT_EQ(run([](guest_cpu* cpu, df_stage* s) {
                  if (df_stage_effects(cpu, s) || df_stage_pool_a(cpu, s)) return 1;
                  return df_stage_pool_b(cpu, s);
              }),
              0)
        << kit_log_text();
    EXPECT_EQ(pos(), (int64_t)f.b.size());
    const uint32_t fr = gk_elem(gk_dyn(def(0) + ED::Frames), 0);
    EXPECT_EQ(gm_rdi32(fr + EF::ValueA), 11);
    EXPECT_EQ(str(fr + EF::Texts + 4), "two");
    EXPECT_EQ(str(fr + EF::Texts + 16), "five");
    const uint32_t a = gk_elem(gk_dyn(gd::PoolATypes), 0), ap = gk_elem(gk_dyn(a + rec::PoolATypeRecord::Parts), 0);
    EXPECT_EQ(str(a + rec::PoolATypeRecord::Name), "gun");
    EXPECT_EQ(gm_rdi32(ap + rec::PoolAPartRecord::EndAction), 1);
    EXPECT_EQ(gm_rdi16(ap + rec::PoolAPartRecord::LeavesField), 103);
    EXPECT_EQ(gm_rdi16(ap + rec::PoolAPartRecord::Aimed), -7);
    EXPECT_EQ(gm_rdi32(ap + rec::PoolAPartRecord::StartDelay), 9);
    EXPECT_EQ(gm_rdi16(ap + rec::PoolAPartRecord::Piercing), -9);
    const uint32_t b = gk_elem(gk_dyn(gd::PoolBTypes), 0);
    EXPECT_EQ(str(b + rec::PoolBTypeRecord::Name), "shot");
    EXPECT_EQ(gm_rdi32(b + rec::PoolBTypeRecord::Look), 10);
    EXPECT_EQ(gm_rdi16(b + rec::PoolBTypeRecord::Rotates), 44);
    EXPECT_EQ(gm_rdi32(b + rec::PoolBTypeRecord::Sound), 120);
    EXPECT_EQ(gm_rdi32(b + rec::PoolBTypeRecord::HitRect), 70);
    EXPECT_EQ(gm_rdi32(ap + rec::PoolAPartRecord::ProjectileType), 7);
    EXPECT_EQ(gm_rdi16(ap + rec::PoolAPartRecord::Unblockable), 108);
    EXPECT_EQ(gm_rdi16(b + rec::PoolBTypeRecord::PassesObjects), 55);
    EXPECT_EQ(gm_rdi16(b + rec::PoolBTypeRecord::DrawFlag), 66);
}

// Counts the file cannot hold, and counts below -1 where the game's ReDim has
// no test: the damaged-file message, never the run-time's fatal error.
TEST_F(StageTables, DamagedCounts) {
    // The counts are highest indexes, so -1 is the lowest valid one: -5 and -2 fall below it,
    // while 0x7FFFFFFF and 20000 ask for far more data than the bytes that follow. The bytes are
    // held as std::string so that they outlive the temporary StageFile that built them.
    const struct { const char* what; int (*fn)(guest_cpu*, df_stage*); std::string bytes; } cases[] = {
        {"script count", df_stage_scripts, StageFile().L(0x7FFFFFFF).bytes(std::string(20, 'x')).b},
        {"operand count", df_stage_scripts, StageFile().L(0).L(0).T("s").L(1).L(-5).b},
        {"effect count", df_stage_effects, StageFile().L(0x7FFFFFFF).b},
        {"keyframe count", df_stage_effects, StageFile().L(0).L(0).T("e").L(1).I(0).I(0).L(-1).L(20000).L(0).b},
        {"pool A count", df_stage_pool_a, StageFile().L(-2).b},
        {"pool B count", df_stage_pool_b, StageFile().L(0x7FFFFFFF).b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a clean start. A GameState of 10 left by the previous case would hide a
        // reader that fails to set it, and an old message box would make the comparison below
        // fail.
        vbfile_reset_for_tests();
        gm_wr32(gd::GameState, 0);
        boxes.clear();
        open(c.bytes);
        // Damaged data stops the reader with 1 as well as setting GameState to 10, so the caller
        // doesn't go on to the next section.
        EXPECT_EQ(run(c.fn), 1);
        EXPECT_EQ(gm_rd32(gd::GameState), 10u);
        EXPECT_EQ(boxes, std::vector<std::string>{"damaged/0"});
    }
}

}  // namespace
}  // namespace dft
