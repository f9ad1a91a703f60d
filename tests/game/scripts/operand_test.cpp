// OperandValue: every row of the code table, with and without a sign, and
// codes that select array elements outside the arrays passed.
#include <cmath>
#include <cstring>
#include "script_kit.h"

namespace sct {
namespace {

class OperandTest : public ScriptTest {
public:
    void SetUp() override {
        ScriptTest::SetUp();
        distinct_fields();
        // A shot number and a birth clock past 16 bits: both are read as whole Longs.
        e.set_i(entity::TAG, 70001);
        e.set_i(entity::BIRTH, 123456);
        e.set_i(entity::TARGET, 1);
        for (int k = 0; k < 8; k++) gm_wrf(e.vars + 4u * k, 1.5f + (float)k);
        for (int k = 0; k < 14; k++) gm_wrf(e.params + 4u * k, 100.0f + (float)k);
        gm_wrf(player(0) + rec::PlayerRecord::ShipX, -1.0f);
        gm_wrf(player(1) + rec::PlayerRecord::ShipX, 321.0f);
        gm_wrf(player(1) + rec::PlayerRecord::ShipY, 123.0f);
        gm_wr32(weapons(1) + rec::PlayerWeaponRecord::ShipKind, 2);
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(me + me::StageClock, 999);
    }
};

uint32_t bits(float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return u;
}

TEST_F(OperandTest, EveryRowGivesItsValueAndASignNegatesIt) {
    struct row { const char* name; float code; float value; };
    const row rows[] = {
        {"plain", 5.0f, 5.0f},
        {"plain negative", -5.0f, -5.0f},
        {"below the threshold", C_THRESHOLD - 1.0f, C_THRESHOLD - 1.0f},
        {"ship kind", C_SHIP_KIND, 2.0f},
        {"ship kind negated", -C_SHIP_KIND, -2.0f},
        {"params low bound", C_PARAMS0, 100.0f},
        {"params high bound", C_PARAMS13, 113.0f},
        {"params negated", -C_PARAMS13, -113.0f},
        {"last player", C_LAST_PLAYER, 1.0f},
        {"strength", C_STRENGTH, 55.5f},
        {"minus width", C_MINUS_W, -30.0f},
        {"minus width negated", -C_MINUS_W, 30.0f},
        {"minus height", C_MINUS_H, -40.0f},
        {"800", C_800, 800.0f},
        {"550", C_550, 550.0f},
        {"ship x", C_SHIP_X, 321.0f},
        {"ship y", C_SHIP_Y, 123.0f},
        {"birth clock", C_BIRTH, 123456.0f},
        {"entity tag", C_TAG, 70001.0f},
        {"pos x", C_POS_X, 10.5f},
        {"pos x negated", -C_POS_X, -10.5f},
        {"pos y", C_POS_Y, -20.25f},
        {"speed", C_SPEED, 2.5f},
        {"stage clock", C_CLOCK, 999.0f},
        {"vars row end is element 0", C_VARS0, 1.5f},
        {"vars element 7", C_VARS7, 8.5f},
        {"vars negated", -C_VARS7, -8.5f},
        // Codes between the Vars codes: the element is CLng(end - code), ties to even.
        {"vars at end - 0.5: CLng(0.5) = 0", C_VARS0 - 0.5f, 1.5f},
        {"vars at end - 1.5: CLng(1.5) = 2", C_VARS0 - 1.5f, 3.5f},
        {"just above the vars end: no match", C_VARS0 + 0.5f, C_VARS0 + 0.5f},
        {"no match", C_NO_MATCH, C_NO_MATCH},
        {"no match negated", -40000.0f, -40000.0f},
    };
    for (const row& r : rows) EXPECT_EQ(operand(r.code), r.value) << r.name;
    // Zero keeps no sign either way.
    EXPECT_EQ(bits(operand(0.0f)), 0u);
    EXPECT_EQ(bits(operand(-0.0f)), 0u);
    gm_wr32(gd::LastPlayerIndex, 0);
    EXPECT_EQ(operand(C_LAST_PLAYER), 0.0f);
    // A negative ship kind comes back as it is, and negated by the sign.
    gm_wr32(weapons(1) + rec::PlayerWeaponRecord::ShipKind, (uint32_t)-3);
    EXPECT_EQ(operand(C_SHIP_KIND), -3.0f);
    EXPECT_EQ(operand(-C_SHIP_KIND), 3.0f);
    EXPECT_EQ(kit_log_count("fora dos limites"), 0);
}

TEST_F(OperandTest, ElementsOutsideTheArraysPassedReadZeroWithOneLogLine) {
    gm_wr32(e.at(entity::VARS), kit_sa_new(0x80, 4, {{2, 0}}));
    EXPECT_EQ(operand(C_VARS0 - 5.0f), 0.0f);
    EXPECT_EQ(operand(C_VARS0 - 5.0f), 0.0f);
    EXPECT_EQ(kit_log_count("g_004AC970 Vars"), 1);
    // Projectiles share a Params array that may have no storage.
    gm_wr32(e.at(entity::PARAMS), 0);
    EXPECT_EQ(operand(C_PARAMS0), 0.0f);
    EXPECT_EQ(kit_log_count("g_004AC970 Params"), 1);
    e.set_i(entity::TARGET, 2);
    EXPECT_EQ(operand(C_SHIP_X), 0.0f);
    EXPECT_EQ(operand(-C_SHIP_KIND), 0.0f);
    EXPECT_EQ(kit_log_count("g_004AC970 Players"), 1);
    EXPECT_EQ(kit_log_count("g_004AC970 PlayerWeapons"), 1);
}

}  // namespace
}  // namespace sct
