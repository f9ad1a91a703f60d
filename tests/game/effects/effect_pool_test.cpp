// The effect pool: where a new effect is placed, its path states, the pool's
// counters over a full pool, release, and calls naming a definition or layer
// the stage does not have.
#include "fx_kit.h"
#include "vbrt/variant.h"

using namespace fxt;

namespace {

class EffectPoolTest : public LayerTest {
public:
    uint32_t single_var(float v) {
        uint32_t a = kit_alloc(16);
        gm_wr16(a, VT_R4);
        gm_wrf(a + 8, v);
        return a;
    }
    uint32_t byref_single_var(float v) {
        uint32_t cell = kit_alloc(4), a = kit_alloc(16);
        gm_wrf(cell, v);
        gm_wr16(a, VT_BYREF | VT_R4);
        gm_wr32(a + 8, cell);
        return a;
    }
    void two_defs() {
        defs(3);
        define(0, {{SET_QUAD, {key{}}}, {SET_BLIT, {key{}}}}, 10, false, false);
        define(1, {{SET_QUAD, {key{}}}}, 10, false, true);
        define(2, {}, 10, false, false);
    }
};

TEST_F(EffectPoolTest, NewEffectsArePlacedByTheLayerScrollOrByTheirArguments) {
    const struct { const char* name; int32_t def; int kind; float ox, oy; } cases[] = {
        {"scrolling, no PosX: scroll fraction plus the entry edge, and PosY", 1, 0, 799.75f, 120.0f},
        {"not scrolling, no PosX: 0 / 0", 0, 0, 0.0f, 0.0f},
        {"not scrolling, a Single PosX", 0, 1, 123.5f, 120.0f},
        {"scrolling, a Single PosX", 1, 1, 123.5f, 120.0f},
        {"a PosX Variant by reference", 0, 2, -7.25f, 120.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        two_defs();
        gm_wrf(settings(2) + rec::SlotPoolSettingRecord::ScrollFraction, -0.25f);
        uint32_t posx = c.kind == 0 ? 0 : c.kind == 1 ? single_var(123.5f) : byref_single_var(-7.25f);
        gm_wr32(effect(0) + rec::EffectRecord::Tick, 55);
        fx_new(2, c.def, 120, posx);
        uint32_t r = effect(0);
        EXPECT_EQ(gm_rd16(r + rec::EffectRecord::Active), 0xFFFF);
        EXPECT_EQ(gm_rdi32(r + rec::EffectRecord::DefIndex), c.def);
        EXPECT_EQ(gm_rdi32(r + rec::EffectRecord::Layer), 2);
        EXPECT_EQ(gm_rdi32(r + rec::EffectRecord::Tick), 0);
        EXPECT_EQ(gm_rdf(r + rec::EffectRecord::OffsetX), c.ox);
        EXPECT_EQ(gm_rdf(r + rec::EffectRecord::OffsetY), c.oy);
        uint32_t sa = gm_rd32(r + rec::EffectRecord::PathStates);
        ASSERT_NE(sa, 0u);
        EXPECT_EQ(gm_rd16(sa + 4), 52u);                                 // element size
        EXPECT_EQ(gm_rd32(sa + 16), c.def == 0 ? 2u : 1u);               // one state per path
        EXPECT_EQ(fx_highest(), 0);
        EXPECT_EQ(fx_first_free(), 1);
    }
}

TEST_F(EffectPoolTest, FullPoolReleaseAndTheCounters) {
    two_defs();
    for (int i = 0; i <= 300; i++) fx_new(0, 0, 0);
    EXPECT_EQ(fx_highest(), 300);
    EXPECT_EQ(fx_first_free(), 301);
    // A full pool drops the request.
    fx_new(0, 1, 0);
    EXPECT_EQ(fx_first_free(), 301);
    for (int i = 0; i <= 300; i++) ASSERT_EQ(gm_rdi32(effect(i) + rec::EffectRecord::DefIndex), 0);
    // Releasing 5 erases its states and sets FirstFree back; HighestUsed stays.
    fx_release(5);
    EXPECT_EQ(gm_rd16(effect(5) + rec::EffectRecord::Active), 0);
    EXPECT_EQ(gm_rd32(effect(5) + rec::EffectRecord::PathStates), 0u);
    EXPECT_EQ(fx_first_free(), 5);
    EXPECT_EQ(fx_highest(), 300);
    // The next one goes into 5 again; record 300 created last sets FirstFree 301.
    fx_new(0, 1, 0);
    EXPECT_EQ(gm_rdi32(effect(5) + rec::EffectRecord::DefIndex), 1);
    EXPECT_EQ(fx_first_free(), 6);
    fx_release(300);
    fx_release(299);
    EXPECT_EQ(fx_highest(), 298);
    gm_wr32(gd::EffectFirstFree, 299);
    fx_new(0, 0, 0);
    fx_new(0, 0, 0);
    EXPECT_EQ(fx_highest(), 300);
    EXPECT_EQ(fx_first_free(), 301);
    // Releasing the top with a gap below it scans down to the next running one, then to -1.
    for (int i = 298; i >= 1; i--) fx_release(i);
    EXPECT_EQ(fx_highest(), 300);
    fx_release(300);
    EXPECT_EQ(fx_highest(), 299);
    fx_release(299);
    EXPECT_EQ(fx_highest(), 0);
    fx_release(0);
    EXPECT_EQ(fx_highest(), -1);
    EXPECT_EQ(fx_first_free(), 0);
}

TEST_F(EffectPoolTest, ADefinitionWithoutPathsKeepsTheStatesTheRecordHad) {
    two_defs();
    fx_new(0, 0, 0);
    uint32_t before = gm_rd32(effect(0) + rec::EffectRecord::PathStates);
    // The stage reset clears the flags and counters but does not erase the states.
    gm_wr16(effect(0) + rec::EffectRecord::Active, 0);
    gm_wr32(gd::EffectFirstFree, 0);
    gm_wr32(gd::EffectHighestUsed, 0xFFFFFFFFu);
    fx_new(0, 2, 0);
    EXPECT_EQ(gm_rd16(effect(0) + rec::EffectRecord::Active), 0xFFFF);
    EXPECT_EQ(gm_rd32(effect(0) + rec::EffectRecord::PathStates), before);
    EXPECT_EQ(fx_highest(), 0);
}

TEST_F(EffectPoolTest, CallsNamingADefinitionOrLayerOutsideTheStageAreIgnored) {
    two_defs();
    fx_new(0, 3, 0);   // past the definitions
    fx_new(0, -1, 0);
    fx_new(7, 0, 0);   // past layer 6
    fx_new(-1, 1, 0);
    EXPECT_EQ(fx_highest(), -1);
    EXPECT_EQ(fx_first_free(), 0);
    EXPECT_EQ(gm_rd16(effect(0) + rec::EffectRecord::Active), 0);
    EXPECT_EQ(kit_log_count("g_004A88E0 EffectDefs"), 1);
    EXPECT_EQ(kit_log_count("g_004A88E0 SlotPoolSettings"), 1);
    // A stage whose count was negative leaves the earlier table: its bounds decide.
    gm_wr32(gd::EffectDefCount, 0xFFFFFFFFu);
    fx_new(0, 2, 0);
    EXPECT_EQ(fx_highest(), 0);
    fx_release(301);
    EXPECT_EQ(kit_log_count("g_004A8AE0 EffectPool"), 1);
    EXPECT_EQ(fx_highest(), 0);
}

}  // namespace
