// The reset of the entity pools: every pool walked to its last index with
// its counters reset, slot pools by their own upper bound, the object type
// parts released, the scene state of a fresh stage, both ships respawned and
// their position history copied, and the Christmas-Eve value.
#include "stage_kit.h"
#include "vbrt/bstr.h"
#include "vbrt/datetime.h"
#include "vbrt/variant.h"

namespace stgt {
namespace {

enum : uint32_t { RESET = 0x004A6370u };

struct pool_case { const char* name; uint32_t named; uint32_t size; int32_t last; uint32_t flag; uint32_t first_free; uint32_t highest; };

rtc_clock_time g_date = {2026, 6, 1, 12, 0, 0};
void fixed_date(rtc_clock_time* out) { *out = g_date; }

class PoolsResetTest : public StageTest {
public:
    std::vector<pool_case> pools;
    uint32_t sparks = 0, shots = 0, history = 0;

    void SetUp() override {
        StageTest::SetUp();
        rtc_set_clock_for_tests(fixed_date, nullptr);
        g_date = {2026, 6, 1, 12, 0, 0};
        slot_double(f1::g_0054A8D0, "picture_release", "");
        slot_double(f1::g_004A6F10, "respawn", "L");
        slot_double(f1::g_00510070, "sound_slot", "");
        gi_proc_double(0x57A3C0u, "ff_stop", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back(var_is_missing(a[0]) ? "ff_stop missing" : "ff_stop");
            return 0u;
        });
        pools = {
            {"effects", gd::EffectPool, 28, 300, 0x8, gd::EffectFirstFree, gd::EffectHighestUsed},
            {"drifters", me + me::Drifters, 20, 200, 0x10, me + me::DrifterNext, me + me::DrifterHighestUsed},
            {"particles", me + me::Particles, 60, 4000, 0x30, me + me::ParticleFirstFree, me + me::ParticleHighestUsed},
            {"objects", gd::ObjectTable, 240, 100, 0x6C, gd::ObjectFirstFree, gd::ObjectHighestUsed},
            {"poolB", me + me::PoolB, 276, 500, 0x10, me + me::PoolBFirstFree, me + me::PoolBHighestUsed},
            {"poolA", me + me::PoolA, 120, 50, 0xC, me + me::PoolAFirstFree, me + me::PoolAHighestUsed},
            {"items", me + me::Items, 40, 15, 0x24, me + me::ItemFirstFree, me + me::ItemHighestUsed},
            {"popups", me + me::NumberPopups, 24, 100, 0x10, me + me::PopupFirstFree, me + me::PopupHighestUsed},
        };
        for (const pool_case& p : pools) {
            // One record more than the walk: the reset must stop at the last index.
            uint32_t d = gi_fixed_array(p.named, p.size, {{(uint32_t)p.last + 2, 0}});
            for (int32_t i = 0; i <= p.last + 1; i++) gm_wr16(d + p.size * (uint32_t)i + p.flag, 0xFFFF);
            gm_wr32(p.first_free, 7);
            gm_wr32(p.highest, 9);
        }
        sparks = gi_declared_array("me", me, me::Sparks);
        shots = gi_declared_array("me", me, me::PlayerShots);
        for (uint32_t i = 0; i < 2 * 1501; i++) gm_wr16(sparks + 48 * i + 0x2C, 0xFFFF);
        for (uint32_t i = 0; i < 2 * 1001; i++) gm_wr16(shots + 52 * i + 0x1C, 0xFFFF);
        for (uint32_t at : {me + me::SparkFree, me + me::SparkUsed, me + me::ShotFirstFree, me + me::ShotHighestUsed,
                            me + me::ChainCounter, me + me::ChainBonus, me + me::ScoreMultiplier}) {
            uint32_t d = gi_fixed_array(at, 4, {{2, 0}});
            gm_wr32(d, 5);
            gm_wr32(d + 4, 6);
        }
        gi_declared_array("gd", 0, gd::SlotPools);
        const int32_t bounds[7] = {10, 50, 20, 100, -1, 20, 15};
        for (int k = 0; k < 7; k++) {
            uint32_t h = gk_fixed_elem(gd::SlotPools, k);
            gm_wr32(h + 4, 3);
            gm_wr32(h + 8, 4);
            gm_wr32(h + 12, (uint32_t)bounds[k]);
            if (bounds[k] < 0) continue;
            uint32_t sa = gi_dyn_array(h, 24, {{(uint32_t)bounds[k] + 2, 0}});
            uint32_t d = gm_rd32(sa + 12);
            for (int32_t j = 0; j <= bounds[k] + 1; j++) gm_wr16(d + 24u * (uint32_t)j + 0x14, 0xFFFF);
        }
        uint32_t settings = gi_declared_array("gd", 0, gd::SlotPoolSettings);
        for (int k = 0; k < 7; k++) gm_wr32(settings + 20u * (uint32_t)k + 0xC, 33);
        history = gi_declared_array("me", me, me::ShipHistory);
        gi_declared_array("me", me, me::BeamStates);
        gm_wr32(me + me::SavedValue1DC, 3);
    }
    void TearDown() override {
        rtc_set_clock_for_tests(nullptr, nullptr);
        StageTest::TearDown();
    }
    void reset() { gi_run(RESET, {me}); }
};

TEST_F(PoolsResetTest, EveryPoolIsEmptyUpToItsLastIndexAndNoFurther) {
    reset();
    reset();  // a second reset leaves the same state
    for (const pool_case& p : pools) {
        uint32_t d = gm_rd32(p.named);
        EXPECT_EQ(gm_rd32(p.first_free), 0u) << p.name;
        EXPECT_EQ(gm_rdi32(p.highest), -1) << p.name;
        int active = 0;
        for (int32_t i = 0; i <= p.last; i++) active += gm_rd16(d + p.size * (uint32_t)i + p.flag) != 0;
        EXPECT_EQ(active, 0) << p.name;
        EXPECT_EQ(gm_rd16(d + p.size * (uint32_t)(p.last + 1) + p.flag), 0xFFFFu) << p.name << " past the walk";
    }
}

TEST_F(PoolsResetTest, PlayerPoolsKeepThePlayerAsTheFasterIndex) {
    reset();
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::SparkFree, p)), 0u);
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::SparkUsed, p)), -1);
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::ShotFirstFree, p)), 0u);
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::ShotHighestUsed, p)), -1);
        EXPECT_EQ(gm_rd16(sparks + 48u * (2 * 1500 + p) + 0x2C), 0u);  // spark (p, 1500)
        EXPECT_EQ(gm_rd16(shots + 52u * (2 * 1000 + p) + 0x1C), 0u);    // shot (p, 1000)
    }
    int active = 0;
    for (uint32_t i = 0; i < 2 * 1501; i++) active += gm_rd16(sparks + 48 * i + 0x2C) != 0;
    for (uint32_t i = 0; i < 2 * 1001; i++) active += gm_rd16(shots + 52 * i + 0x1C) != 0;
    EXPECT_EQ(active, 0);
}

TEST_F(PoolsResetTest, SlotPoolsWalkTheirOwnBoundsAndAPoolWithoutEntriesOnlyItsCounters) {
    reset();
    const int32_t bounds[7] = {10, 50, 20, 100, -1, 20, 15};
    for (int k = 0; k < 7; k++) {
        uint32_t h = gk_fixed_elem(gd::SlotPools, k);
        EXPECT_EQ(gm_rdi32(h + 4), -1) << k;
        EXPECT_EQ(gm_rd32(h + 8), 0u) << k;
        EXPECT_EQ(gm_rdi32(h + 12), bounds[k]) << k;
        EXPECT_EQ(gm_rd32(gk_fixed_elem(gd::SlotPoolSettings, k) + 0xC), 0u) << k;
        if (bounds[k] < 0) continue;
        uint32_t d = gm_rd32(gm_rd32(h) + 12);
        int active = 0;
        for (int32_t j = 0; j <= bounds[k]; j++) active += gm_rd16(d + 24u * (uint32_t)j + 0x14) != 0;
        EXPECT_EQ(active, 0) << k;
        EXPECT_EQ(gm_rd16(d + 24u * (uint32_t)(bounds[k] + 1) + 0x14), 0xFFFFu) << k;
    }
}

TEST_F(PoolsResetTest, ObjectTypePartsAreReleasedAndTheRestOfTheRecordKept) {
    uint32_t o = gk_fixed_elem(gd::ObjectTable, 5);
    gm_wr32(o + 8, bstr_from_ascii("Walker"));
    gm_wr32(o + 0xC, 0x12345678);
    gm_wr32(o + 0x70, 99);
    reset();
    EXPECT_EQ(gm_rd32(o + 8), 0u);
    EXPECT_EQ(gm_rd32(o + 0xC), 0u);
    EXPECT_EQ(gm_rd16(o + 0x6C), 0u);
    EXPECT_EQ(gm_rd32(o + 0x70), 99u);
}

TEST_F(PoolsResetTest, SceneStateOfAFreshStageAndTheCallsInOrder) {
    gmem_fill(me + me::BehaviourFlag, 0x5A, 836, "test");
    gm_wr16(me + me::BehaviourFlag + 836, 0x7777);  // the field after the block
    gi_declared_dyn("me", me, me::ScriptEvents, 3);
    gm_wr32(me + me::ScriptEventCount, 2);
    gi_declared_dyn("me", me, me::MessageLines, 2);
    gm_wr32(me + me::MessageCount, 1);
    gm_wr16(gd::SpecialObjectActive, 0xFFFF);
    gm_wr16(me + me::StageSavePoint + rec::StageSavePoint::Active, 0xFFFF);
    reset();
    EXPECT_EQ(trace, (std::vector<std::string>{"picture_release", "respawn 0", "respawn 1", "sound_slot", "ff_stop missing"}));
    int nonzero = 0;
    for (uint32_t i = 0; i < 836; i++) nonzero += gm_rd8(me + me::BehaviourFlag + i) != 0;
    EXPECT_EQ(nonzero, 0);
    EXPECT_EQ(gm_rd16(me + me::BehaviourFlag + 836), 0x7777u);
    EXPECT_EQ(gm_rdi32(me + me::ScriptEventCount), -1);
    EXPECT_EQ(gm_rd32(me + me::ScriptEvents), 0u);
    EXPECT_EQ(gm_rdi32(me + me::MessageCount), -1);
    EXPECT_EQ(gm_rd32(me + me::MessageLines), 0u);
    uint32_t layers = gm_rd32(me + me::BackgroundLayers);
    ASSERT_NE(layers, 0u);
    EXPECT_EQ(gm_rd32(layers + 4), 16u);   // element size
    EXPECT_EQ(gm_rd32(layers + 16), 4u);   // 0 To 3
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::EffectSeqActive), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::SceneActive), 0xFFFFu);
    EXPECT_EQ(gm_rd16(gd::SpecialObjectActive), 0u);
    EXPECT_EQ(gm_rd16(me + me::StageSavePoint + rec::StageSavePoint::Active), 0u);
    EXPECT_FLOAT_EQ(gm_rdf(me + me::ShotZoomX), 100.0f);
    EXPECT_FLOAT_EQ(gm_rdf(me + me::ShotZoomY), 100.0f);
    for (int p = 0; p < 2; p++) {
        EXPECT_FLOAT_EQ(gm_rdf(gk_fixed_elem(me + me::ScoreMultiplier, p)), 1.0f);
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::ChainCounter, p)), 0u);
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::ChainBonus, p)), 0u);
    }
}

TEST_F(PoolsResetTest, HistoryHoldsCopiesOfTheShipsWithTheirOwnNameStrings) {
    for (int p = 0; p < 2; p++) {
        gm_wrf(player(p), 10.0f + (float)p);
        gm_wr32(player(p) + rec::PlayerRecord::Score, 1000u * (uint32_t)(p + 1));
        gm_wr32(player(p) + rec::PlayerRecord::PlayerName, bstr_from_ascii(p ? "Bea" : "Ann"));
    }
    reset();
    reset();  // a second reset leaves the same state
    for (int p = 0; p < 2; p++) {
        for (int k = 0; k <= 10; k++) {
            uint32_t h = history + 112u * (uint32_t)(p + 2 * k);
            EXPECT_FLOAT_EQ(gm_rdf(h), 10.0f + (float)p);
            EXPECT_EQ(gm_rd32(h + 0x3C), 1000u * (uint32_t)(p + 1));
            EXPECT_NE(gm_rd32(h + 0x68), gm_rd32(player(p) + rec::PlayerRecord::PlayerName));
            EXPECT_EQ(kit_read_bstr(gm_rd32(h + 0x68)), p ? "Bea" : "Ann");
        }
    }
}

struct date_case { int month, day; uint32_t value; };
class ChristmasEveTest : public PoolsResetTest, public ::testing::WithParamInterface<date_case> {};
TEST_P(ChristmasEveTest, StageEventValue) {
    g_date.month = GetParam().month;
    g_date.day = GetParam().day;
    gm_wr32(me + me::StageEventValue, 5);
    reset();
    EXPECT_EQ(gm_rd32(me + me::StageEventValue), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Dates, ChristmasEveTest,
                         ::testing::Values(date_case{12, 24, 1}, date_case{11, 24, 0}, date_case{12, 12, 0},
                                           date_case{6, 1, 0}));

}  // namespace
}  // namespace stgt
