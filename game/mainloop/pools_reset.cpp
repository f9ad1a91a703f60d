// Reset of the entity pools: every table of moving things emptied before a
// stage, a screen or the front end starts, with the per-scene state of the
// form, both ships respawned and their position history refilled.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/variant.h"

namespace {
// Short name for the header of a slot pool: its two counters, its upper bound and its entry array.
typedef rec::SlotPoolHeader SPH;

// PLAYERS and SLOT_POOLS are counts, while the _LAST values are inclusive upper indexes.
// SPARK_LAST 1500 therefore means 1501 records for each player, and HISTORY_LAST 10 means 11
// snapshots.
enum : int32_t {
    PLAYERS = 2, SPARK_LAST = 1500, SHOT_LAST = 1000, SLOT_POOLS = 7, EFFECT_LAST = 300, DRIFTER_LAST = 200,
    PARTICLE_LAST = 4000, OBJECT_LAST = 100, POOLB_LAST = 500, POOLA_LAST = 50, ITEM_LAST = 15, POPUP_LAST = 100,
    HISTORY_LAST = 10, DECEMBER = 12, CHRISTMAS_EVE = 24,
};
const float kShotZoom = 100.0f, kMultiplier = 1.0f;

// A one-dimensional pool: its two counters first, then the active flag of
// every record 0 To last.
void empty_pool(uint32_t named, uint32_t first_free, uint32_t highest_used, int32_t last, uint32_t flag) {
    // An empty pool has first free 0 and highest used -1, written as 0xFFFFFFFF and read back
    // signed. A loop from 0 to the highest used index then runs zero times, and the status line in
    // pacing.cpp, which adds 1, shows 0.
    gm_wr32(first_free, 0);
    gm_wr32(highest_used, 0xFFFFFFFFu);
    uint32_t sa = gk_fixed_sa(named);
    for (int32_t i = 0; i <= last; i++) {
        // Only the flag is cleared. The other fields of a record keep their old contents, so
        // whoever takes the slot next cannot count on zeros there.
        uint32_t r = gk_elem(sa, i);
        if (r) gm_wr16(r + flag, 0);
    }
}

// A two-dimensional pool (player, record): per player its counters, then its records.
void empty_player_pool(uint32_t named, uint32_t first_free, uint32_t highest_used, int32_t last, uint32_t flag) {
    uint32_t sa = gk_fixed_sa(named);
    for (int32_t p = 0; p < PLAYERS; p++) {
        // The counters are arrays indexed by player, so each player's half of the pool fills and
        // empties independently of the other.
        uint32_t ff = gk_fixed_elem(first_free, p), hu = gk_fixed_elem(highest_used, p);
        if (ff) gm_wr32(ff, 0);
        if (hu) gm_wr32(hu, 0xFFFFFFFFu);
        for (int32_t i = 0; i <= last; i++) {
            uint32_t r = gk_elem2(sa, p, i);
            if (r) gm_wr16(r + flag, 0);
        }
    }
}

// Snapshot k of player p's position history: element p + 2 k.
uint32_t history_elem(uint32_t me, int32_t p, int32_t k) {
    uint32_t sa = gk_fixed_sa(me + me::ShipHistory);
    // The first word of the array descriptor is its number of dimensions. With two, the element is
    // addressed as (player, snapshot). Otherwise the table is flat with the player varying
    // fastest: player 1, snapshot 3 is element 1 + 2 * 3 = 7, and the last one used is 1 + 2 * 10
    // = 21.
    if (gm_rd16(sa) == 2) return gk_elem2(sa, p, k);
    return gk_elem(sa, p + 2 * k);
}

// Month(Now) or Day(Now) through the run-time: the Integer value.
int32_t date_part(guest_cpu* cpu, const char* part, uint32_t now, uint32_t out) {
    // Only the first letter of part is looked at: 'M' asks for the month, anything else for the
    // day.
    if (part[0] == 'M') gk_import(cpu, "#545", {out, now});
    else gk_import(cpu, "#542", {out, now});
    // The value sits 8 bytes into the Variant. A result that is not an Integer gives 0, which
    // matches no month or day.
    int32_t v = gm_rd16(out) == VT_I2 ? (int16_t)gm_rd16(out + 8) : 0;
    var_clear(cpu, out);
    return v;
}
}  // namespace

// The order matters in one place: the ships are respawned before their records are copied into the
// history. Respawning copies MaxShield into Shield and leaves the position alone, so both must
// already be set for the ships when this runs.
void g_004A6370(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    // 96 zero bytes: the empty object type; 16: a Variant; 4: a player index.
    gk_frame f(cpu, 96 + 16 + 16 + 16 + 4);
    const uint32_t empty_type = f.at(0), now = f.at(96), part = f.at(112), missing = f.at(128), player = f.at(144);

    gm_wrf(me + me::StageScrollX, 0.0f);
    gm_wr16(me + me::SceneFlagA, 0);
    gm_wr16(me + me::SceneFlagB, 0);
    gmem_fill(me + me::BehaviourFlag, 0, rec::SupernovaState::SIZE, "g_004A6370");
    // A count of -1 goes with the erased array: the highest index of a list without entries.
    gm_wr32(me + me::ScriptEventCount, 0xFFFFFFFFu);
    gk_import(cpu, "__vbaErase", {0, me + me::ScriptEvents});
    gk_form1(cpu, me, f1::g_0054A8D0, {});

    empty_player_pool(me + me::Sparks, me + me::SparkFree, me + me::SparkUsed, SPARK_LAST, rec::SparkRecord::Active);
    empty_player_pool(me + me::PlayerShots, me + me::ShotFirstFree, me + me::ShotHighestUsed, SHOT_LAST,
                      rec::ShotRecord::Active);

    // Slot pools: each walks its own upper bound (-1 for a pool without entries).
    for (int32_t k = 0; k < SLOT_POOLS; k++) {
        uint32_t h = gk_fixed_elem(gd::SlotPools, k);
        if (!h) continue;
        gm_wr32(h + SPH::FirstFree, 0);
        gm_wr32(h + SPH::HighestUsed, 0xFFFFFFFFu);
        int32_t last = gm_rdi32(h + SPH::UpperBound);
        // The bound is read as signed, so -1 skips the loop and the entry array is not touched.
        // The arrays stay allocated here; g_004A5D50 erases them at shutdown.
        for (int32_t j = 0; j <= last; j++) {
            uint32_t e = gk_elem(gk_dyn(h + SPH::Entries), j);
            if (e) gm_wr16(e + rec::SlotPoolRecord::Active, 0);
        }
    }
    for (int32_t k = 0; k < SLOT_POOLS; k++) {
        uint32_t s = gk_fixed_elem(gd::SlotPoolSettings, k);
        if (s) gm_wr32(s + rec::SlotPoolSettingRecord::NextEntry, 0);
    }

    empty_pool(gd::EffectPool, gd::EffectFirstFree, gd::EffectHighestUsed, EFFECT_LAST, rec::EffectRecord::Active);
    gm_wr16(me + me::StageSavePoint + rec::StageSavePoint::Active, 0);
    empty_pool(me + me::Drifters, me + me::DrifterNext, me + me::DrifterHighestUsed, DRIFTER_LAST,
               rec::DrifterRecord::Active);
    empty_pool(me + me::Particles, me + me::ParticleFirstFree, me + me::ParticleHighestUsed, PARTICLE_LAST,
               rec::ParticleRecord::Active);

    // Objects: the type part of each record is assigned an empty type, which
    // releases its strings and arrays; then the slot is marked free.
    gm_wr32(gd::ObjectFirstFree, 0);
    gm_wr32(gd::ObjectHighestUsed, 0xFFFFFFFFu);
    for (int32_t i = 0; i <= OBJECT_LAST; i++) {
        uint32_t o = gk_fixed_elem(gd::ObjectTable, i);
        if (!o) continue;
        gk_import(cpu, "__vbaRecAssign", {lit::ObjectTypeDescriptor, o, empty_type});
        gm_wr16(o + rec::ObjectRecord::InUse, 0);
    }

    empty_pool(me + me::PoolB, me + me::PoolBFirstFree, me + me::PoolBHighestUsed, POOLB_LAST, rec::PoolBRecord::Active);
    empty_pool(me + me::PoolA, me + me::PoolAFirstFree, me + me::PoolAHighestUsed, POOLA_LAST, rec::PoolARecord::Active);
    empty_pool(me + me::Items, me + me::ItemFirstFree, me + me::ItemHighestUsed, ITEM_LAST, rec::ItemRecord::Active);
    empty_pool(me + me::NumberPopups, me + me::PopupFirstFree, me + me::PopupHighestUsed, POPUP_LAST,
               rec::PopupRecord::Active);

    gm_wr32(me + me::ScriptVarCount, 0xFFFFFFFFu);
    gk_import(cpu, "__vbaErase", {0, me + me::ScriptVars});
    // Redim without Preserve discards the old layers and makes new ones, 0 To SavedValue1DC.
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, rec::BackgroundLayerRecord::SIZE, me + me::BackgroundLayers, 0, 1,
                                  gm_rd32(me + me::SavedValue1DC), 0});
    gm_wr16(me + me::BackgroundReset, GK_TRUE);
    for (int32_t p = 0; p < PLAYERS; p++) {
        // The respawn procedure takes the player index by reference, so it goes through a cell in
        // the frame.
        gm_wr32(player, (uint32_t)p);
        gk_form1(cpu, me, f1::g_004A6F10, {player});
    }
    gm_wr16(me + me::ShipFlagB78, 0);
    gm_wr32(me + me::StageEventValue, 0);
    gm_wr16(me + me::EffectSeqActive, GK_TRUE);

    // The clock is read once and both parts come from that value, so month and day cannot fall on
    // either side of midnight.
    gk_import(cpu, "#546", {now});
    // StageEventValue was set to 0 above and becomes 1 only when the system date is 24 December.
    if (date_part(cpu, "M", now, part) == DECEMBER && date_part(cpu, "D", now, part) == CHRISTMAS_EVE)
        gm_wr32(me + me::StageEventValue, 1);
    var_clear(cpu, now);

    for (int32_t p = 0; p < PLAYERS; p++) {
        uint32_t src = gk_fixed_elem(me + me::Players, p);
        for (int32_t k = 0; k <= HISTORY_LAST; k++) {
            uint32_t dst = history_elem(me, p, k);
            // Each of the 11 snapshots receives the whole player record, not just the position.
            // Anything reading back in time right after the reset finds the ship's present state
            // instead of leftovers from the previous scene.
            if (src && dst) gk_import(cpu, "__vbaRecAssign", {lit::PlayerDescriptor, dst, src});
        }
    }

    for (int32_t p = 0; p < PLAYERS; p++) {
        uint32_t b = gk_fixed_elem(me + me::BeamStates, p);
        if (!b) continue;
        gm_wr32(b + rec::BeamStateRecord::ReleaseFrames, 0);
        gm_wr16(b + rec::BeamStateRecord::BeamKind, 0);
        gm_wrf(b + rec::BeamStateRecord::Charge, 0.0f);
        gm_wr16(b + rec::BeamStateRecord::InFlight, 0);
        gm_wr16(b + rec::BeamStateRecord::BeamFiring, 0);
    }
    gm_wrf(me + me::ShotInterval, 0.0f);
    gm_wrf(me + me::ShotTimer, 0.0f);
    gm_wrf(me + me::ShotZoomX, kShotZoom);
    gm_wrf(me + me::ShotZoomY, kShotZoom);
    gm_wr32(me + me::MessageTimer, 0);
    // The count returns to -1 here and the lines themselves are erased further down; the two
    // belong together.
    gm_wr32(me + me::MessageCount, 0xFFFFFFFFu);
    for (int32_t p = 0; p < PLAYERS; p++) {
        uint32_t m = gk_fixed_elem(me + me::ScoreMultiplier, p);
        uint32_t c = gk_fixed_elem(me + me::ChainCounter, p);
        uint32_t b = gk_fixed_elem(me + me::ChainBonus, p);
        if (m) gm_wrf(m, kMultiplier);
        if (c) gm_wr32(c, 0);
        if (b) gm_wr32(b, 0);
    }
    gk_import(cpu, "__vbaErase", {0, me + me::MessageLines});

    gm_wr16(me + me::MessagePending, 0);
    gm_wr32(me + me::HitTally, 0);
    gm_wr32(me + me::FrameValue6D4, 0);
    gm_wrf(me + me::ScriptTimeScale, 0.0f);
    gk_form1(cpu, me, f1::g_00510070, {});
    gm_wr16(me + me::ScriptSceneFlag, 0);
    gm_wr16(me + me::SceneActive, GK_TRUE);
    gm_wr32(me + me::SceneTimer, 0);
    gm_wr32(me + me::ScriptSceneValue, 0);

    // A Variant marked as a missing argument makes the stop procedure call itself for joysticks 0
    // and 1, so an effect started in the previous scene does not carry over.
    var_set_error(missing, VAR_MISSING);
    gk_call(cpu, 0x0057A3C0u, {missing});  // force-feedback stop

    gm_wr32(me + me::HudCounter, 0);
    // This flag is a program global, not a field of the form, so it has to be cleared separately
    // from the form's own state.
    gm_wr16(gd::SpecialObjectActive, 0);
    f.ret(1, 0);
}
