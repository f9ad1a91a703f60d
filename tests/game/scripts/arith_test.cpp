// Arithmetic and angles of the enemy scripts: globals read back, quotients
// with their infinities, products, floors, vector angles and headings.
#include <cmath>
#include "script_kit.h"

namespace sct {
namespace {

// The numbers are only slots in the script table: SetUp ties each to its behaviour, so 20 to 25
// matter only in being distinct and inside the table.
enum : int32_t { OP_GET_GLOBAL = 20, OP_DIVIDE, OP_MULTIPLY, OP_FLOOR, OP_ANGLE, OP_HEADING };

class ArithTest : public ScriptTest {
public:
    // The tests also call this by hand before each row of their tables, so that no variable,
    // static or trace line of one row reaches the next.
    void SetUp() override {
        ScriptTest::SetUp();
        table[OP_GET_GLOBAL] = B_GET_GLOBAL;
        table[OP_DIVIDE] = B_DIVIDE;
        table[OP_MULTIPLY] = B_MULTIPLY;
        table[OP_FLOOR] = B_FLOOR;
        table[OP_ANGLE] = B_VECTOR_ANGLE;
        table[OP_HEADING] = B_HEADING;
        write_table();
        // The count holds the index of the last global, so -1 stands for none at all.
        gm_wr32(me + me::ScriptVarCount, 0xFFFFFFFFu);
        // The angle tables: the cosine and the sine of every degree as 0.25 and 0.5.
        gi_trace_form1(f1::g_004E9D50, "cos", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            // Cosine and sine differ, so a swap of the two shows in the stored velocity, while the
            // trace shows which degree was asked for.
            gm_wrf(a[2], 0.25f);
            return 0u;
        });
        gi_trace_form1(f1::g_004E9DF0, "sin", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], 0.5f);
            return 0u;
        });
    }
    // Stores the values as globals 0 upwards and the last index as the count: {4, 7, 5} gives a
    // count of 2.
    void globals(std::initializer_list<float> v) {
        uint32_t d = kit_sa_data(gi_declared_dyn("me", me, me::ScriptVars, (uint32_t)v.size()));
        uint32_t k = 0;
        for (float x : v) gm_wrf(d + 4u * k++, x);
        gm_wr32(me + me::ScriptVarCount, (uint32_t)(v.size() - 1));
    }
};

TEST_F(ArithTest, AGlobalIsReadIntoVarsZeroToSixOrParams) {
    // `var` and `param` name the one element expected to change, -1 meaning none in that array.
    // Codes run downwards for Vars (32755 is 0, 32749 is 6) and upwards for Params (32770 is 0,
    // 32783 is 13).
    struct row { const char* name; float index, dest; int var, param; float want; };
    const row rows[] = {
        {"global 1 into code 32755 (Vars 0)", 1, C_VARS0, 0, -1, 7.0f},
        {"code 32749 reaches Vars 6", 1, C_VARS0 - 6, 6, -1, 7.0f},
        {"code 32775 reaches Params 5", 1, C_PARAMS0 + 5, -1, 5, 7.0f},
        {"code 32748 (Vars 7) is not written here", 1, C_VARS7, -1, -1, 0.0f},
        {"an index past the end reads 0", 9, C_VARS0, 0, -1, 0.0f},
        {"a negative index reads 0", -1, C_VARS0, 0, -1, 0.0f},
        {"global 0 is read", 0, C_VARS0, 0, -1, 4.0f},
        {"the last global, its index equal to the count, is read", 2, C_VARS0, 0, -1, 5.0f},
        {"an index one past the count reads 0", 3, C_VARS0, 0, -1, 0.0f},
        {"code 32783 reaches Params 13", 1, C_PARAMS13, -1, 13, 7.0f},
        {"code 32784 (Params 14) is not written here", 1, C_PARAMS13 + 1, -1, -1, 0.0f},
    };
    for (const row& r : rows) {
        SetUp();
        globals({4, 7, 5});
        // 99 is none of the expected results, so a stray write shows in any element, and an index
        // out of range is seen to store a 0 rather than leave the destination alone.
        for (int k = 0; k < 8; k++) gm_wrf(e.vars + 4u * k, 99.0f);
        for (int k = 0; k < 14; k++) gm_wrf(e.params + 4u * k, 99.0f);
        scripts({{{OP_GET_GLOBAL, {{r.index, 0}, {r.dest, 0}}}}});
        EXPECT_EQ(run(), -1) << r.name;
        for (int k = 0; k < 8; k++) EXPECT_EQ(e.var(k), k == r.var ? r.want : 99.0f) << r.name << " var " << k;
        for (int k = 0; k < 14; k++) EXPECT_EQ(e.param(k), k == r.param ? r.want : 99.0f) << r.name << " param " << k;
        EXPECT_EQ(kit_log_count("g_004ACC70 Params (get)"), 0) << r.name << ": no write past Params";
    }
    // No globals at all (a fresh stage): index 0 reads 0.
    SetUp();
    scripts({{{OP_GET_GLOBAL, {{0, 0}, {C_VARS0, 0}}}}});
    // Filled with 99 first, so the 0 expected below must have been written by the instruction.
    gm_wrf(e.vars, 99.0f);
    run();
    EXPECT_EQ(e.var(0), 0.0f);
}

TEST_F(ArithTest, QuotientsProductsAndFloorsAreStoredAsTheyCome) {
    // Results are compared as bits because a NaN never equals itself. The floor rows tell a floor
    // from its neighbours: truncating -0.5 would give 0, and rounding 3.999 would give 4. In the
    // product row the pair -4 and 0.5 counts as -3.5, and 2.5 * -3.5 is -8.75.
    struct row { const char* name; instr in; uint32_t bits; };
    const row rows[] = {
        {"1 / 4", {OP_DIVIDE, {{C_VARS0, 0}, {1, 0}, {4, 0}}}, float_bits(0.25f)},
        {"1 / 0 is plus infinity", {OP_DIVIDE, {{C_VARS0, 0}, {1, 0}, {0, 0}}}, 0x7F800000u},
        {"-1 / 0 is minus infinity", {OP_DIVIDE, {{C_VARS0, 0}, {-1, 0}, {0, 0}}}, 0xFF800000u},
        {"0 / 0 is the default NaN", {OP_DIVIDE, {{C_VARS0, 0}, {0, 0}, {0, 0}}}, 0xFFC00000u},
        {"a product in double", {OP_MULTIPLY, {{C_VARS0, 0}, {2.5f, 0}, {-4, 0.5f}}}, float_bits(-8.75f)},
        {"floor of -0.5", {OP_FLOOR, {{C_VARS0, 0}, {-0.5f, 0}}}, float_bits(-1.0f)},
        {"floor of 3.999", {OP_FLOOR, {{C_VARS0, 0}, {3.999f, 0}}}, float_bits(3.0f)},
        {"floor of -2.5", {OP_FLOOR, {{C_VARS0, 0}, {-2.5f, 0}}}, float_bits(-3.0f)},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({{r.in}});
        EXPECT_EQ(run(), -1) << r.name;
        EXPECT_EQ(float_bits(e.var(0)), r.bits) << r.name;
        // The result also stays in the static ScriptValue, infinities and NaN included.
        EXPECT_EQ(float_bits(stf(st::ScriptValue)), r.bits) << r.name;
    }
    // The destination's B half is ignored; element 7 is reachable here.
    SetUp();
    scripts({{{OP_DIVIDE, {{C_VARS7, 1000}, {1, 0}, {4, 0}}}}});
    run();
    EXPECT_EQ(e.var(7), 0.25f);
}

TEST_F(ArithTest, AVectorAngleKeepsItsPointsUnlessTheyAreTheDestination) {
    // The vector (0, 5) has the angle 270, not the 90 of a plain atan2(5, 0), so angles follow a y
    // axis that points down. Both components are left in the statics ScriptPointX and
    // ScriptPointY.
    scripts({{{OP_ANGLE, {{C_VARS0, 0}, {0, 0}, {5, 0}}}}});
    run();
    EXPECT_EQ(e.var(0), 270.0f);
    EXPECT_EQ(stf(st::ScriptPointX), 0.0f);
    EXPECT_EQ(stf(st::ScriptPointY), 5.0f);
    // Code 32759 names ScriptPointX: it receives the angle.
    SetUp();
    // The angle must be stored after the points: the other way round, ScriptPointX would end as 0
    // instead of 270.
    scripts({{{OP_ANGLE, {{32759, 0}, {0, 0}, {5, 0}}}}});
    run();
    EXPECT_EQ(stf(st::ScriptPointX), 270.0f);
    EXPECT_EQ(stf(st::ScriptPointY), 5.0f);
}

// The heading is rounded to a whole degree before the tables are asked, with halves going to the
// even neighbour: 44.5 becomes 44 and 45.5 becomes 46. A negative heading is passed on as it is,
// -90 and not 270.
TEST_F(ArithTest, AHeadingBecomesAVelocityOfTheEntitysSpeed) {
    struct row { float heading; std::vector<std::string> trace; };
    const row rows[] = {
        {0, {"cos 0", "sin 0"}},
        {-90, {"cos -90", "sin -90"}},
        {44.5f, {"cos 44", "sin 44"}},
        {45.5f, {"cos 46", "sin 46"}},
    };
    for (const row& r : rows) {
        SetUp();
        e.set_f(entity::SPEED, 2.0f);
        // The destinations are Vars 0 for the cosine part and, one code lower, Vars 1 for the sine
        // part. With speed 2 they receive 0.25 * 2 = 0.5 and 0.5 * 2 = 1.
        scripts({{{OP_HEADING, {{C_VARS0, 0}, {C_VARS0 - 1, 0}, {r.heading, 0}}}}});
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(trace, r.trace) << r.heading;
        EXPECT_EQ(e.var(0), 0.5f) << r.heading;
        EXPECT_EQ(e.var(1), 1.0f) << r.heading;
        // std::nearbyint also rounds halves to even in the default rounding mode, so it gives the
        // same degree as the script, which leaves it in ScriptScan.
        EXPECT_EQ(sti(st::ScriptScan), (int32_t)std::nearbyint(r.heading)) << r.heading;
    }
}

}  // namespace
}  // namespace sct
