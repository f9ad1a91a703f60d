// Part looks, the hit tally and the stage sounds of the enemy scripts.
#include <cmath>
#include <cstdio>
#include <limits>
#include "script_kit.h"

namespace sct {
namespace {

// SetUp ties each of these opcodes, 20 to 23, to a body in the table, so the scripts below rely on
// the names and not on the numbers.
enum : int32_t { OP_LOOK = 20, OP_TALLY, OP_PLAY, OP_STOP };

class LooksTest : public ScriptTest {
public:
    uint32_t part_data = 0;
    // The row loops also call this by hand, so every row gets its entity, parts and sound settings
    // set up again. part_data is renewed as well, so an address taken from part() before the call
    // must not be used after it.
    void SetUp() override {
        ScriptTest::SetUp();
        table[OP_LOOK] = B_PART_LOOK;
        table[OP_TALLY] = B_HIT_TALLY;
        table[OP_PLAY] = B_PLAY_SOUND;
        table[OP_STOP] = B_STOP_SOUND;
        write_table();
        e.set_i(entity::OBJ_INDEX, 7);
        part_data = parts(7, 3);
        // LastPart is the highest valid part number, not a count: 2 admits parts 0 to 2, and the
        // row with part 3 must change nothing.
        gm_wr32(object(7) + rec::ObjectRecord::LastPart, 2);
        // Sound on, slots loaded up to 10, three stage sounds.
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(gd::SoundHighestSlot, 10);
        uint32_t s = kit_sa_data(gi_declared_dyn("gd", 0, gd::StageSoundSlots, 3));
        // Index k holds slot 40 + k, so a trace line shows which index was read: "play 41" comes
        // from index 1.
        for (int k = 0; k < 3; k++) gm_wr32(s + 4u * k, 40u + k);
        // Works as the last usable index rather than a count: with 2 here, index 2 still plays
        // slot 42.
        gm_wr32(gd::StageSoundCount, 2);
        gm_wr32(gd::MessageSoundVolume, (uint32_t)-1500);
        // The trace line with the first two arguments is already in place when the callback runs,
        // so the four variants are appended to that same line.
        gi_trace_form1(f1::g_004EEAA0, "play", "LL....", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.back() += " " + var_desc(a[3]) + ", " + var_desc(a[4]) + ", " + var_desc(a[5]) + ", " +
                            var_desc(a[6]);
            return 0u;
        });
        gi_trace_form1(f1::g_004EEF50, "stop", "L");
    }
    uint32_t part(int k) const { return part_data + 136u * (uint32_t)k; }
    // Every Tint and Angle word of the three parts.
    std::vector<uint32_t> looks() const {
        // Five words per part, so field f of part k sits at 5 * k + f. Raw bits are kept instead
        // of floats, so a NaN or a negative zero would not slip through a comparison.
        std::vector<uint32_t> v;
        for (int k = 0; k < 3; k++)
            for (uint32_t off = rec::ObjectPartRecord::Tint; off <= rec::ObjectPartRecord::Angle; off += 4)
                v.push_back(gm_rd32(part(k) + off));
        return v;
    }
};

// The angle is rounded to a whole number before it is brought into the turn: 725.6 becomes 726 and
// then 726 - 720 = 6, and 359.5 becomes 360 and then 0. The tint components are stored unrounded
// and without a range limit.
TEST_F(LooksTest, ASelectorWritesOneTintComponentOrTheAngle) {
    const float inf = std::numeric_limits<float>::infinity();
    struct row { const char* name; float obj, part, sel, value; int field; float want; };
    // field: 0..3 the Tint components, 4 the angle, -1 nothing.
    const row rows[] = {
        {"selector 0: component 1", 7, 1, 0, -0.3f, 0, -0.3f},
        {"selector 1: component 2", 7, 1, 1, 1234.5f, 1, 1234.5f},
        {"selector 2: component 3", 7, 1, 2, 0.125f, 2, 0.125f},
        {"selector 3: component 4", 7, 1, 3, -7.0f, 3, -7.0f},
        {"-90 becomes 270", 7, 1, 4, -90, 4, 270},
        {"725.6 becomes 6", 7, 1, 4, 725.6f, 4, 6},
        {"359.5 becomes 0", 7, 1, 4, 359.5f, 4, 0},
        {"minus infinity gives 0", 7, 1, 4, -inf, 4, 0},
        {"NaN gives 0", 7, 1, 4, std::nanf(""), 4, 0},
        {"selector 5: nothing", 7, 1, 5, 3, -1, 0},
        {"selector -1: nothing", 7, 1, -1, 3, -1, 0},
        {"LastPart + 1: nothing", 7, 3, 0, 3, -1, 0},
        {"part #-1: nothing", 7, -1, 0, 3, -1, 0},
        {"object 0 free: nothing", 0, 0, 0, 3, -1, 0},
    };
    for (const row& r : rows) {
        SetUp();
        e.set_i(entity::OBJ_INDEX, (int32_t)r.obj);
        // The fill of 55 differs from every expected value, so a write to the wrong part or field
        // shows up.
        for (int k = 0; k < 3; k++)
            for (uint32_t off = rec::ObjectPartRecord::Tint; off <= rec::ObjectPartRecord::Angle; off += 4)
                gm_wrf(part(k) + off, 55.0f);
        std::vector<uint32_t> want = looks();
        // Part 1 starts at word 5: the row for -90 therefore expects 270 in word 9 and 55 in the
        // other fourteen.
        if (r.field >= 0) want[5 * 1 + (size_t)r.field] = float_bits(r.want);
        // Without a part the operation stops before it reads the selector and the value.
        const bool no_part = r.obj == 0 || r.part < 0 || r.part > 2;
        gm_wr32(st + st::ScriptScan, 0x5A5A5A5Au);
        gm_wrf(st + st::ScriptAngle, 12.75f);
        // The speed instruction shows that the script goes on after the look, even when the look
        // wrote nothing.
        scripts({{{OP_LOOK, {{r.part, 0}, {r.sel, 0}, {r.value, 0}}}, {OP_SPEED, {{1, 0}}}}});
        EXPECT_EQ(run(), -1) << r.name;
        EXPECT_EQ(looks(), want) << r.name;
        if (no_part) {
            EXPECT_EQ(gm_rd32(st + st::ScriptScan), 0x5A5A5A5Au) << r.name;
            EXPECT_EQ(stf(st::ScriptAngle), 12.75f) << r.name;
        }
        EXPECT_EQ(e.f(entity::SPEED), 1.0f) << r.name;
        if (r.field >= 0 && r.field < 4) {
            EXPECT_EQ(float_bits(stf(st::ScriptAngle)), float_bits(r.value)) << r.name;
        }
    }
}

// Far below the turn the game's loop rounds every sum to Single, so it ends
// elsewhere than an exact remainder would; where one pass no longer changes
// the value (below about -2^33, or a turn of 0) it would never end, and the
// angle is 0.
TEST_F(LooksTest, FarNegativeAnglesFinishAtOnceWithinTheTurn) {
    // The first row shows the rounding: an exact remainder of -1.5e8 by 360 would be 120, but the
    // Single sums end at 0. At -2^33 adding 360 still moves the value, because the next Single
    // towards zero is 512 away; at -1e10 the spacing is 1024, the sum rounds back, and the result
    // is 0.
    struct row { float v, turn, want; };
    const row rows[] = {
        {-1.5e8f, 360, 0}, {-2e8f, 360, 192}, {-5e8f, 360, 288}, {-1e7f - 1, 360, 79},
        {-8589934592.0f, 360, 64}, {-1e10f, 360, 0}, {-1.5e30f, 360, 0}, {-3.0e38f, 360, 0},
        {-90, 0, 0}, {-400, -360, 0}, {-90, -360, -90},
    };
    for (const row& r : rows) {
        SetUp();
        // The body reads the turn from this literal. Each row sets it, including those with 360,
        // so no row depends on the one before it.
        gi_lit_r4(0x401410u, r.turn);
        scripts({{{OP_LOOK, {{0, 0}, {4, 0}, {r.v, 0}}}}});
        run();
        EXPECT_EQ(gm_rdf(part(0) + rec::ObjectPartRecord::Angle), r.want) << r.v << " by " << r.turn;
    }
}

// A negative value leaves the preset 5 alone, while 0 does overwrite it. 7.5 is stored as 8, so
// the value is rounded, not cut off.
TEST_F(LooksTest, TheTallyIsOverwrittenByValuesFromZeroUp) {
    struct row { float v; int32_t want; };
    for (const row& r : {row{-1, 5}, row{0, 0}, row{7.5f, 8}}) {
        SetUp();
        gm_wr32(me + me::HitTally, 5);
        scripts({{{OP_TALLY, {{r.v, 0}}}}});
        run();
        EXPECT_EQ(gm_rdi32(me + me::HitTally), r.want) << r.v;
    }
}

// Both limits are compared with the stage index, not with the slot it holds: slot 41 plays
// although SoundHighestSlot is 10. The second operand selects looping from 1 upwards, so 0.5 gives
// 0 and 2 gives 1.
TEST_F(LooksTest, StageSoundsPlayOnceOrLoopAndStopWithinTheLoadedSlots) {
    // The expected tail names the address of MessageSoundVolume, not the -1500 stored there: the
    // volume is passed by reference.
    const std::string vars = " 2 0, 4003 @" + [] {
        char b[16];
        snprintf(b, sizeof b, "%X", (unsigned)gd::MessageSoundVolume);
        return std::string(b);
    }() + ", missing, missing";
    struct row { const char* name; std::vector<instr> s; bool on; int32_t highest; std::vector<std::string> trace; };
    const std::vector<row> rows = {
        {"below the threshold plays once", {{OP_PLAY, {{1, 0}, {0.5f, 0}}}}, true, 10, {"play 41 0" + vars}},
        {"at the threshold loops", {{OP_PLAY, {{2, 0}, {1, 0}}}}, true, 10, {"play 42 1" + vars}},
        {"sound off: no call", {{OP_PLAY, {{1, 0}, {1, 0}}}, {OP_STOP, {{1, 0}}}}, false, 10, {}},
        {"past StageSoundCount but below SoundHighestSlot", {{OP_PLAY, {{5, 0}, {0, 0}}}, {OP_STOP, {{3, 0}}}},
         true, 10, {}},
        {"index -1", {{OP_PLAY, {{-1, 0}, {0, 0}}}, {OP_STOP, {{-1, 0}}}}, true, 10, {}},
        {"a stop", {{OP_STOP, {{0, 0}}}}, true, 10, {"stop 40"}},
        {"no sound system loaded", {{OP_PLAY, {{0, 0}, {0, 0}}}, {OP_STOP, {{0, 0}}}}, true, -1, {}},
        {"on SoundHighestSlot", {{OP_PLAY, {{1, 0}, {0, 0}}}, {OP_STOP, {{1, 0}}}}, true, 1,
         {"play 41 0" + vars, "stop 41"}},
        {"one past SoundHighestSlot", {{OP_PLAY, {{2, 0}, {0, 0}}}, {OP_STOP, {{2, 0}}}}, true, 1, {}},
        {"only slot 0 loaded", {{OP_PLAY, {{0, 0}, {2, 0}}}, {OP_STOP, {{1, 0}}}}, true, 0, {"play 40 1" + vars}},
    };
    for (const row& r : rows) {
        SetUp();
        gm_wr16(gd::SoundEnabled, r.on ? 0xFFFF : 0);
        gm_wr32(gd::SoundHighestSlot, (uint32_t)r.highest);
        scripts({r.s});
        // A sound that is refused does not hold or break the script; it still reaches its end
        // within one call.
        EXPECT_EQ(run(), -1) << r.name;
        EXPECT_EQ(trace, r.trace) << r.name;
    }
}

}  // namespace
}  // namespace sct
