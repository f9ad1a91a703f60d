// The reset of the entity pools: every pool walked to its last index with
// its counters reset, slot pools by their own upper bound, the object type
// parts released, the scene state of a fresh stage, both ships respawned and
// their position history copied, and the Christmas-Eve value.
#include "stage_kit.h"
#include "vbrt/bstr.h"
#include "vbrt/datetime.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"

namespace stgt {
namespace {

// Entry address that reset() runs through gi_run, with me as its one argument.
enum : uint32_t { RESET = 0x004A6370u };

// A pool: its cell in the map (base, origin, offset), the flag that marks a
// record in use and the two counters.
struct pool_case {
    // The name is put into the failure messages, which would otherwise not tell which of the eight
    // pools in a loop went wrong.
    const char* name;
    const char* base;
    // For a "gd" pool the origin is 0 and cell is already an address; for a "me" pool cell is an
    // offset that named() adds to the form's address. first_free and highest are full addresses in
    // both cases, so a new row for a form pool has to add me to them itself.
    uint32_t origin, cell, flag, first_free, highest;
    uint32_t named() const { return origin + cell; }
    // This must go on giving the declared last index after SetUp has enlarged the array by a
    // record, because last() + 1 is used as the index of that extra record.
    int32_t last() const { return (int32_t)gi_array_count(base, cell) - 1; }
    uint32_t at(int32_t i) const { return gk_fixed_elem(named(), i); }
};

typedef rec::SlotPoolHeader SH;
// The slot pools' own upper bounds (pool 4 without entries).
const int32_t kBounds[7] = {10, 50, 20, 100, -1, 20, 15};

// SetUp puts this date back before each test, so one set by an earlier test does not carry over.
// fixed_date copies it at every call, which lets a test change the date after the hook is in
// place.
rtc_clock_time g_date = {2026, 6, 1, 12, 0, 0};
void fixed_date(rtc_clock_time* out) { *out = g_date; }

class PoolsResetTest : public StageTest {
public:
    // Filled in SetUp and not by an initializer, because the rows for form pools need me, which is
    // known only once StageTest::SetUp has run.
    std::vector<pool_case> pools;

    // The in-use flags of spark (p, i), shot (p, i) and slot-pool entry (k, j).
    uint32_t spark(int p, int32_t i) const {
        // The player is the first index and the record the second. The address is worked out anew
        // at each call, so the helper still fits after a test has given the array another shape.
        return gk_elem2(gk_fixed_sa(me + me::Sparks), p, i) + rec::SparkRecord::Active;
    }
    uint32_t shot(int p, int32_t i) const {
        return gk_elem2(gk_fixed_sa(me + me::PlayerShots), p, i) + rec::ShotRecord::Active;
    }
    // Goes through the Entries array of the pool's header, so it may be called only for pools
    // whose kBounds value is not negative: SetUp creates no entries for pool 4.
    uint32_t entry(int k, int32_t j) const {
        return gk_elem(gk_dyn(gk_fixed_elem(gd::SlotPools, k) + SH::Entries), j) + rec::SlotPoolRecord::Active;
    }

    // Leaves every pool looking full and every counter off its reset value, so that whatever the
    // reset misses shows up. The base SetUp has to come first, since it provides me and the
    // machine on which the doubles and arrays are placed.
    void SetUp() override {
        StageTest::SetUp();
        rtc_set_clock_for_tests(fixed_date, nullptr);
        g_date = {2026, 6, 1, 12, 0, 0};
        slot_double(f1::g_0054A8D0, "picture_release", "");
        slot_double(f1::g_004A6F10, "respawn", "L");
        slot_double(f1::g_00510070, "sound_slot", "");
        // The trace entry tells whether the optional argument was left out, so the order test
        // checks the way of calling as well as the call.
        gi_proc_double(0x57A3C0u, "ff_stop", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back(var_is_missing(a[0]) ? "ff_stop missing" : "ff_stop");
            return 0u;
        });
        // Only pools with a single index and a declared size are listed. Sparks and player shots
        // have a second index for the player, and the slot pools carry their bound in a header, so
        // both are set up separately below.
        pools = {
            {"effects", "gd", 0, gd::EffectPool, rec::EffectRecord::Active, gd::EffectFirstFree, gd::EffectHighestUsed},
            {"drifters", "me", me, me::Drifters, rec::DrifterRecord::Active, me + me::DrifterNext, me + me::DrifterHighestUsed},
            {"particles", "me", me, me::Particles, rec::ParticleRecord::Active, me + me::ParticleFirstFree,
             me + me::ParticleHighestUsed},
            {"objects", "gd", 0, gd::ObjectTable, rec::ObjectRecord::InUse, gd::ObjectFirstFree, gd::ObjectHighestUsed},
            {"poolB", "me", me, me::PoolB, rec::PoolBRecord::Active, me + me::PoolBFirstFree, me + me::PoolBHighestUsed},
            {"poolA", "me", me, me::PoolA, rec::PoolARecord::Active, me + me::PoolAFirstFree, me + me::PoolAHighestUsed},
            {"items", "me", me, me::Items, rec::ItemRecord::Active, me + me::ItemFirstFree, me + me::ItemHighestUsed},
            {"popups", "me", me, me::NumberPopups, rec::PopupRecord::Active, me + me::PopupFirstFree,
             me + me::PopupHighestUsed},
        };
        // With a declared last index of 100, for instance, the array gets 102 records, 0 to 101,
        // and record 101 is the one that must stay marked.
        for (const pool_case& p : pools) {
            // One record past the declared bounds: the reset must stop at the last index.
            gi_misshapen_array(p.base, p.origin, p.cell, {{(uint32_t)p.last() + 2, 0}});
            for (int32_t i = 0; i <= p.last() + 1; i++) gm_wr16(p.at(i) + p.flag, 0xFFFF);
            // 7 and 9 differ from the expected 0 and -1 and from each other, so a counter that is
            // skipped or swapped is noticed.
            gm_wr32(p.first_free, 7);
            gm_wr32(p.highest, 9);
        }
        gi_declared_array("me", me, me::Sparks);
        gi_declared_array("me", me, me::PlayerShots);
        for (int p = 0; p < 2; p++) {
            for (int32_t i = 0; i < (int32_t)gi_array_count("me", me::Sparks, 1); i++) gm_wr16(spark(p, i), 0xFFFF);
            for (int32_t i = 0; i < (int32_t)gi_array_count("me", me::PlayerShots, 1); i++) gm_wr16(shot(p, i), 0xFFFF);
        }
        // Arrays with one element per player. 5 and 6 are plain bit patterns here, also for
        // ScoreMultiplier, which is read as a Single later and must come out as 1.0.
        for (uint32_t at : {me::SparkFree, me::SparkUsed, me::ShotFirstFree, me::ShotHighestUsed, me::ChainCounter,
                            me::ChainBonus, me::ScoreMultiplier}) {
            gi_declared_array("me", me, at);
            gm_wr32(gk_fixed_elem(me + at, 0), 5);
            gm_wr32(gk_fixed_elem(me + at, 1), 6);
        }
        gi_declared_array("gd", 0, gd::SlotPools);
        for (int k = 0; k < 7; k++) {
            uint32_t h = gk_fixed_elem(gd::SlotPools, k);
            gm_wr32(h + SH::HighestUsed, 3);
            gm_wr32(h + SH::FirstFree, 4);
            // The walk is expected to take its end from this field. Pool 4 stores -1 as
            // 0xFFFFFFFF, which is why the test reads it back signed.
            gm_wr32(h + SH::UpperBound, (uint32_t)kBounds[k]);
            if (kBounds[k] < 0) continue;
            // One entry past the pool's own upper bound.
            gi_declared_dyn("rec.SlotPoolHeader", h, SH::Entries, (uint32_t)kBounds[k] + 2);
            // Pool 0 with bound 10 has 12 entries, 0 to 11; entry 11 is marked as well and must
            // still be marked after the reset.
            for (int32_t j = 0; j <= kBounds[k] + 1; j++) gm_wr16(entry(k, j), 0xFFFF);
        }
        gi_declared_array("gd", 0, gd::SlotPoolSettings);
        for (int k = 0; k < 7; k++) gm_wr32(gk_fixed_elem(gd::SlotPoolSettings, k) + rec::SlotPoolSettingRecord::NextEntry, 33);
        gi_declared_array("me", me, me::ShipHistory);
        gi_declared_array("me", me, me::BeamStates);
        // Upper bound for the background layers that the reset allocates; a small one is enough
        // except where a test sets its own.
        gm_wr32(me + me::SavedValue1DC, 3);
    }
    // The clock hook is not tied to the fixture object, so it is taken out here; otherwise tests
    // that run later would go on reading g_date.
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
        // First free 0 together with highest used -1 is the empty state: a loop from 0 to the
        // highest index then runs no times.
        EXPECT_EQ(gm_rd32(p.first_free), 0u) << p.name;
        EXPECT_EQ(gm_rdi32(p.highest), -1) << p.name;
        int active = 0;
        for (int32_t i = 0; i <= p.last(); i++) active += gm_rd16(p.at(i) + p.flag) != 0;
        EXPECT_EQ(active, 0) << p.name;
        // The extra record still has its mark, which proves that the walk ended at the declared
        // last index and did not just clear all the memory there was.
        EXPECT_EQ(gm_rd16(p.at(p.last() + 1) + p.flag), 0xFFFFu) << p.name << " past the walk";
    }
}

TEST_F(PoolsResetTest, PlayerPoolsKeepThePlayerAsTheFasterIndex) {
    // One record per player past the declared bounds: each walk stops at its own last index.
    const uint32_t sparks = gi_array_count("me", me::Sparks, 1), shots = gi_array_count("me", me::PlayerShots, 1);
    // Only the record dimension grows, the players stay 0 and 1. The counts were taken before the
    // reshaping, so index sparks, or shots, is exactly the extra record.
    gi_misshapen_array("me", me, me::Sparks, {{2, 0}, {sparks + 1, 0}});
    gi_misshapen_array("me", me, me::PlayerShots, {{2, 0}, {shots + 1, 0}});
    // The marks are set again for the new shape, with <= so that the extra record of each player
    // gets one too.
    for (int p = 0; p < 2; p++) {
        for (int32_t i = 0; i <= (int32_t)sparks; i++) gm_wr16(spark(p, i), 0xFFFF);
        for (int32_t i = 0; i <= (int32_t)shots; i++) gm_wr16(shot(p, i), 0xFFFF);
    }
    reset();
    // Sparks and shots are checked apart: one loop shared by both with the larger bound would
    // clear the extra record of the shorter array.
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(gm_rd16(spark(p, (int32_t)sparks)), 0xFFFFu) << p << " past the sparks";
        EXPECT_EQ(gm_rd16(shot(p, (int32_t)shots)), 0xFFFFu) << p << " past the shots";
    }
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::SparkFree, p)), 0u);
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::SparkUsed, p)), -1);
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::ShotFirstFree, p)), 0u);
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::ShotHighestUsed, p)), -1);
    }
    int active = 0;
    for (int p = 0; p < 2; p++) {
        for (int32_t i = 0; i < (int32_t)gi_array_count("me", me::Sparks, 1); i++) active += gm_rd16(spark(p, i)) != 0;
        for (int32_t i = 0; i < (int32_t)gi_array_count("me", me::PlayerShots, 1); i++) active += gm_rd16(shot(p, i)) != 0;
    }
    EXPECT_EQ(active, 0);
}

// A bound of -1 must not keep the pool's counters from being reset, only the walk over its
// entries.
TEST_F(PoolsResetTest, SlotPoolsWalkTheirOwnBoundsAndAPoolWithoutEntriesOnlyItsCounters) {
    reset();
    for (int k = 0; k < 7; k++) {
        uint32_t h = gk_fixed_elem(gd::SlotPools, k);
        EXPECT_EQ(gm_rdi32(h + SH::HighestUsed), -1) << k;
        EXPECT_EQ(gm_rd32(h + SH::FirstFree), 0u) << k;
        // The bound describes the pool's size and is no counter, so it has to survive the reset.
        EXPECT_EQ(gm_rdi32(h + SH::UpperBound), kBounds[k]) << k;
        EXPECT_EQ(gm_rd32(gk_fixed_elem(gd::SlotPoolSettings, k) + rec::SlotPoolSettingRecord::NextEntry), 0u) << k;
        if (kBounds[k] < 0) continue;
        int active = 0;
        for (int32_t j = 0; j <= kBounds[k]; j++) active += gm_rd16(entry(k, j)) != 0;
        EXPECT_EQ(active, 0) << k;
        EXPECT_EQ(gm_rd16(entry(k, kBounds[k] + 1)), 0xFFFFu) << k;
    }
}

// Record 5 stands for any record inside the table. Clearing InUse alone would not be enough: the
// type part must be emptied, string included, while a field outside it such as Ip keeps its 99.
TEST_F(PoolsResetTest, ObjectTypePartsAreReleasedAndTheRestOfTheRecordKept) {
    typedef rec::ObjectRecord OR;
    uint32_t o = gk_fixed_elem(gd::ObjectTable, 5);
    gm_wr32(o + OR::TypeName, bstr_from_ascii("Walker"));
    gm_wr32(o + OR::HitPoints, 0x12345678);
    gm_wr32(o + OR::Ip, 99);
    reset();
    // A null pointer is how an empty String looks in VB.
    EXPECT_EQ(gm_rd32(o + OR::TypeName), 0u);
    EXPECT_EQ(gm_rd32(o + OR::HitPoints), 0u);
    EXPECT_EQ(gm_rd16(o + OR::InUse), 0u);
    EXPECT_EQ(gm_rd32(o + OR::Ip), 99u);
}

TEST_F(PoolsResetTest, SceneStateOfAFreshStageAndTheCallsInOrder) {
    const uint32_t block = rec::SupernovaState::SIZE;
    // No byte of the fill is zero, so every byte the reset leaves out is counted further down; the
    // 0x7777 behind the block catches a clear that runs too far.
    gmem_fill(me + me::BehaviourFlag, 0x5A, block, "test");
    gm_wr16(me + me::BehaviourFlag + block, 0x7777);  // the field after the block
    gi_declared_dyn("me", me, me::ScriptEvents, 3);
    // The counters hold the last index, not the number of entries: 2 goes with three entries here,
    // and -1 afterwards goes with an array that is gone.
    gm_wr32(me + me::ScriptEventCount, 2);
    gi_declared_dyn("me", me, me::MessageLines, 2);
    gm_wr32(me + me::MessageCount, 1);
    // Cut to 16 bits, 70000 would become 4464 and the array would get 4465 layers in place of
    // 70001.
    gm_wr32(me + me::SavedValue1DC, 70000);  // the layers' upper bound: a Long past 16 bits
    gm_wr16(gd::SpecialObjectActive, 0xFFFF);
    gm_wr16(me + me::StageSavePoint + rec::StageSavePoint::Active, 0xFFFF);
    // The scene's counters and flags from a stage played before, each its own value.
    struct cell { uint32_t at; uint32_t size, before, after; };
    // Offsets are relative to me and the values are raw bits, so Singles appear as patterns:
    // 0x42C80000 is 100.0, 0x3F000000 is 0.5. ScriptVarCount is the one row that ends at -1 and
    // not at 0.
    const cell cells[] = {
        {me::StageScrollX, 4, 0x42C80000u, 0}, {me::SceneFlagA, 2, 0xFFFF, 0}, {me::SceneFlagB, 2, 0xFFFF, 0},
        {me::ScriptVarCount, 4, 4, 0xFFFFFFFFu}, {me::ShipFlagB78, 2, 0xFFFF, 0}, {me::StageEventValue, 4, 3, 0},
        {me::ShotInterval, 4, 0x40400000u, 0}, {me::ShotTimer, 4, 0x40800000u, 0}, {me::MessageTimer, 4, 17, 0},
        {me::MessagePending, 2, 0xFFFF, 0}, {me::HitTally, 4, 23, 0}, {me::FrameValue6D4, 4, 29, 0},
        {me::ScriptTimeScale, 4, 0x3F000000u, 0}, {me::ScriptSceneFlag, 2, 0xFFFF, 0}, {me::SceneTimer, 4, 31, 0},
        {me::ScriptSceneValue, 4, 37, 0}, {me::HudCounter, 4, 41, 0},
    };
    for (const cell& c : cells) {
        gm_wr32(me + c.at, 0);
        if (c.size == 2) gm_wr16(me + c.at, (uint16_t)c.before);
        else gm_wr32(me + c.at, c.before);
    }
    for (int p = 0; p < 2; p++) {
        typedef rec::BeamStateRecord BR;
        const uint32_t b = gk_fixed_elem(me + me::BeamStates, p);
        gm_wr32(b + BR::ReleaseFrames, 12u + (uint32_t)p);
        gm_wr16(b + BR::BeamKind, 3);
        gm_wrf(b + BR::Charge, 55.0f);
        gm_wr16(b + BR::InFlight, 0xFFFF);
        gm_wr16(b + BR::BeamFiring, 0xFFFF);
        gm_wrf(b + BR::HeadX, 77.0f);  // not part of the reset
    }
    reset();
    // Two-byte cells are read and compared as 16 bits, so the bytes behind them play no part in
    // the result.
    for (const cell& c : cells)
        EXPECT_EQ(c.size == 2 ? (uint32_t)gm_rd16(me + c.at) : gm_rd32(me + c.at), c.size == 2 ? c.after & 0xFFFF : c.after)
            << std::hex << c.at;
    for (int p = 0; p < 2; p++) {
        typedef rec::BeamStateRecord BR;
        const uint32_t b = gk_fixed_elem(me + me::BeamStates, p);
        EXPECT_EQ(gm_rd32(b + BR::ReleaseFrames), 0u) << p;
        EXPECT_EQ(gm_rd16(b + BR::BeamKind), 0u) << p;
        EXPECT_EQ(gm_rd32(b + BR::Charge), 0u) << p;
        EXPECT_EQ(gm_rd16(b + BR::InFlight), 0u) << p;
        EXPECT_EQ(gm_rd16(b + BR::BeamFiring), 0u) << p;
        EXPECT_EQ(gm_rdf(b + BR::HeadX), 77.0f) << p;
    }
    // The whole trace is compared, so an additional call, a missing one or a changed order among
    // the doubled routines fails here.
    EXPECT_EQ(trace, (std::vector<std::string>{"picture_release", "respawn 0", "respawn 1", "sound_slot", "ff_stop missing"}));
    int nonzero = 0;
    for (uint32_t i = 0; i < block; i++) nonzero += gm_rd8(me + me::BehaviourFlag + i) != 0;
    EXPECT_EQ(nonzero, 0);
    EXPECT_EQ(gm_rd16(me + me::BehaviourFlag + block), 0x7777u);
    EXPECT_EQ(gm_rdi32(me + me::ScriptEventCount), -1);
    EXPECT_EQ(gm_rd32(me + me::ScriptEvents), 0u);
    EXPECT_EQ(gm_rdi32(me + me::MessageCount), -1);
    EXPECT_EQ(gm_rd32(me + me::MessageLines), 0u);
    uint32_t layers = gm_rd32(me + me::BackgroundLayers);
    ASSERT_NE(layers, 0u);
    EXPECT_EQ(gm_rd32(layers + SA_CBELEMENTS), rec::BackgroundLayerRecord::SIZE);
    EXPECT_EQ(gm_rd32(layers + SA_BOUNDS), 70001u);   // 0 To 70000
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::EffectSeqActive), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + me::SceneActive), 0xFFFFu);
    EXPECT_EQ(gm_rd16(gd::SpecialObjectActive), 0u);
    EXPECT_EQ(gm_rd16(me + me::StageSavePoint + rec::StageSavePoint::Active), 0u);
    EXPECT_FLOAT_EQ(gm_rdf(me + me::ShotZoomX), 100.0f);
    EXPECT_FLOAT_EQ(gm_rdf(me + me::ShotZoomY), 100.0f);
    for (int p = 0; p < 2; p++) {
        // The neutral multiplier is 1.0, not 0 as for the chain counters next to it.
        EXPECT_FLOAT_EQ(gm_rdf(gk_fixed_elem(me + me::ScoreMultiplier, p)), 1.0f);
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::ChainCounter, p)), 0u);
        EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::ChainBonus, p)), 0u);
    }
}

// The respawn double changes nothing, so the ships still hold the values set here when the reset
// copies them. The second reset also covers overwriting history records that already own a name.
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
            typedef rec::PlayerRecord PR;
            // The player is the faster index: step k of player p lies at p + 2 * k, so player 1 at
            // step 10 is element 21, the last of 22.
            uint32_t h = gk_fixed_elem(me + me::ShipHistory, p + 2 * k);
            EXPECT_FLOAT_EQ(gm_rdf(h + PR::ShipX), 10.0f + (float)p);
            EXPECT_EQ(gm_rd32(h + PR::Score), 1000u * (uint32_t)(p + 1));
            // Equal text in different strings is needed: with a shared pointer, releasing one
            // record would leave the other with a freed name.
            EXPECT_NE(gm_rd32(h + PR::PlayerName), gm_rd32(player(p) + PR::PlayerName));
            EXPECT_EQ(kit_read_bstr(gm_rd32(h + PR::PlayerName)), p ? "Bea" : "Ann");
        }
    }
}

struct date_case { int month, day; uint32_t value; };
class ChristmasEveTest : public PoolsResetTest, public ::testing::WithParamInterface<date_case> {};
TEST_P(ChristmasEveTest, StageEventValue) {
    // This comes after SetUp, which has put the date back to the first of June, and before reset()
    // asks the clock.
    g_date.month = GetParam().month;
    g_date.day = GetParam().day;
    // Starting from 5 makes the 0 cases meaningful: the reset has to write the 0, not just leave
    // the field alone.
    gm_wr32(me + me::StageEventValue, 5);
    reset();
    EXPECT_EQ(gm_rd32(me + me::StageEventValue), GetParam().value);
}
// The misses have only the day right, only the month right, or neither, so a test on a single part
// of the date would fail.
INSTANTIATE_TEST_SUITE_P(Dates, ChristmasEveTest,
                         ::testing::Values(date_case{12, 24, 1}, date_case{11, 24, 0}, date_case{12, 12, 0},
                                           date_case{6, 1, 0}));

}  // namespace
}  // namespace stgt
