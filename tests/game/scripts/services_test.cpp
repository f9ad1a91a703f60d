// Values, scenes and services of the enemy scripts: lengths, the time scale,
// the target player, scenes, smoke puffs, messages and effects.
#include <cmath>
#include "script_kit.h"
#include "vbrt/rtc.h"

namespace sct {
namespace {

// Numbers run from 20 to 26, inside the 45-entry table and clear of the opcodes the interpreter
// tests itself.
enum : int32_t { OP_LENGTH = 20, OP_TIME_SCALE, OP_TARGET, OP_SCENE, OP_DRIFTER, OP_MESSAGE, OP_EFFECT };

class ServicesTest : public ScriptTest {
public:
    void SetUp() override {
        // Must run before the entries below, because it replaces the whole table; the second
        // write_table then carries the additions into guest memory.
        ScriptTest::SetUp();
        table[OP_LENGTH] = B_STORE_LENGTH;
        table[OP_TIME_SCALE] = B_TIME_SCALE;
        table[OP_TARGET] = B_TARGET_PLAYER;
        table[OP_SCENE] = B_START_SCENE;
        table[OP_DRIFTER] = B_DRIFTER;
        table[OP_MESSAGE] = B_MESSAGE;
        table[OP_EFFECT] = B_START_EFFECT;
        write_table();
        e.set_i(entity::OBJ_INDEX, 7);
        gi_trace_form1(f1::g_0050F670, "drifter", "ffL");
        gi_trace_form1(f1::g_004AC700, "show", "L");
        gi_trace_form1(f1::g_004A88E0, "effect", "LLL.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // The trace line already exists when this runs, so the Variant in the fourth argument
            // is appended to it, as in "effect 2 7 4 var 4 2.5".
            trace.back() += " var " + var_desc(a[4]);
            return 0u;
        });
    }
};

TEST_F(ServicesTest, ALengthGoesToItsDestination) {
    // Sides 3 and 4 give length 5. The first destination is the code of variable 0; the second,
    // plain 5, names no variable, so the other seven must stay zero.
    scripts({{{OP_LENGTH, {{C_VARS0, 0}, {3, 0}, {4, 0}}}, {OP_LENGTH, {{5, 0}, {3, 0}, {4, 0}}}}});
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(e.var(0), 5.0f);
    EXPECT_EQ(sti(st::ScriptWork), 5) << "the unwritable code is kept";
    for (int k = 1; k < 8; k++) EXPECT_EQ(e.var(k), 0.0f);
}

TEST_F(ServicesTest, TheTimeScaleIsClampedToExactlyZeroAndOne) {
    // The wanted result is kept as bits because a float comparison would accept -0.0 for 0.0. Sums
    // of -0.25 and 1.25 must clamp to 0 and 1.
    struct row { float start, add; uint32_t want; };
    const row rows[] = {
        {0.5f, 0.25f, float_bits(0.75f)},
        {0.5f, -0.75f, float_bits(0.0f)},
        {0.5f, 0.75f, float_bits(1.0f)},
        {0.0f, -0.0f, float_bits(0.0f)},
        {0.5f, 0.5f, float_bits(1.0f)},
    };
    for (const row& r : rows) {
        // Rebuilds the machine so that no row inherits the previous row's state.
        SetUp();
        gm_wrf(me + me::ScriptTimeScale, r.start);
        scripts({{{OP_TIME_SCALE, {{r.add, 0}}}}});
        run();
        EXPECT_EQ(gm_rd32(me + me::ScriptTimeScale), r.want) << r.start << " + " << r.add;
    }
}

TEST_F(ServicesTest, TheTargetPlayerIsTakenOrDrawnWhenNoneIsNamed) {
    struct row { const char* name; float v; int32_t last; bool draws; int32_t want; };
    const uint32_t seed = 0xABCDEFu;
    // Computed before the loop because it moves the generator; each row seeds again just before
    // its run.
    const float r2 = rnd_after(seed);
    const row rows[] = {
        {"1 with one player draws Int(Rnd x 1)", 1, 0, true, 0},
        {"-1 with two players draws", -1, 1, true, (int32_t)std::floor((double)r2 * 2.0)},
        {"0.5 takes player 0 without a draw", 0.5f, 1, false, 0},
        {"1 with two players", 1, 1, false, 1},
    };
    for (const row& r : rows) {
        SetUp();
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.last);
        // No row expects 9, so a run that leaves the field unwritten fails.
        gm_wr32(object(7) + rec::ObjectRecord::TargetPlayer, 9);
        scripts({{{OP_TARGET, {{r.v, 0}}}}});
        gi_rnd_seed(seed);
        run();
        EXPECT_EQ(gm_rdi32(object(7) + rec::ObjectRecord::TargetPlayer), r.want) << r.name;
        // Counts draws by the next number: it equals the first after the seed if the run drew
        // nothing, and the second if it drew once.
        uint32_t after = rtc_rnd_advance();
        gi_rnd_seed(seed);
        rtc_rnd_advance();
        uint32_t one = rtc_rnd_advance();
        gi_rnd_seed(seed);
        uint32_t none = rtc_rnd_advance();
        EXPECT_EQ(after, r.draws ? one : none) << r.name;
    }
}

TEST_F(ServicesTest, ASceneStartsAndRequestsReachTheirSubsystems) {
    scripts({{{OP_SCENE, {{2, 0}, {3.5f, 0}, {-1, 0}, {0, 0}, {9, 0.5f}}},
              {OP_DRIFTER, {{10.5f, 0}, {-3, 0}, {3.5f, 0}}},
              {OP_MESSAGE, {{12.5f, 0}}},
              {OP_EFFECT, {{7.4f, 0}, {2, 0.5f}, {3.5f, 0}, {2, 0}}},
              // Negative layer, definition and value: each Long handed over whole.
              {OP_EFFECT, {{-3.4f, 0}, {1.5f, 0}, {-7, 0}, {-1, 0}}}}});
    run();
    // A 16-bit True is -1, all bits set.
    EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::SceneActive), 0xFFFFu);
    EXPECT_EQ(gm_rdi32(me + me::ScriptSceneValue), 2);
    // Halves round to even: 3.5 gives 4, and 9 + 0.5 = 9.5 gives 10. The message's 12.5 likewise
    // becomes 12.
    const int32_t vars[] = {4, -1, 0, 10};
    for (int k = 0; k < 4; k++) EXPECT_EQ(gm_rdi32(me + me::SceneVars + 4u * k), vars[k]) << k;
    // The effect's arguments arrive in another order than its slots: the fourth slot first, then
    // the first and third, with the second as a Single Variant, 2 + 0.5 = 2.5.
    EXPECT_EQ(trace, (std::vector<std::string>{"drifter 10.5 -3 4", "show 12", "effect 2 7 4 var 4 2.5",
                                                "effect -1 -3 -7 var 4 1.5"}));
}

}  // namespace
}  // namespace sct
