#include "restart_kit.h"
#include "kit/array_desc.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"

namespace svt {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;

const arr_t kArrays[SNAP_ARRAYS] = {
    {"ObjectTable", gd::ObjectTable, false, 240, 101, 0},
    {"EffectPool", gd::EffectPool, false, 28, 301, 0},
    {"SlotPools", gd::SlotPools, false, 16, 7, 0},
    {"SlotPoolSettings", gd::SlotPoolSettings, false, 20, 7, 0},
    {"BackgroundStars", me::BackgroundStars, true, 28, 101, 0},
    {"Players", me::Players, true, PR::SIZE, 2, 0},
    {"PlayerWeapons", me::PlayerWeapons, true, PW::SIZE, 2, 0},
    {"ShipHistory", me::ShipHistory, true, PR::SIZE, 22, 0},
    {"PlayerShots", me::PlayerShots, true, 52, 2, 1001},
    {"ShotFirstFree", me::ShotFirstFree, true, 4, 2, 0},
    {"ShotHighestUsed", me::ShotHighestUsed, true, 4, 2, 0},
    {"Sparks", me::Sparks, true, 48, 2, 1501},
    {"SparkFree", me::SparkFree, true, 4, 2, 0},
    {"SparkUsed", me::SparkUsed, true, 4, 2, 0},
    {"PoolB", me::PoolB, true, 276, 501, 0},
    {"PoolA", me::PoolA, true, 120, 51, 0},
    {"Particles", me::Particles, true, 60, 4001, 0},
    {"BeamAux", me::BeamAux, true, 24, 11, 0},
    {"BeamStates", me::BeamStates, true, 52, 2, 0},
    {"Items", me::Items, true, 40, 16, 0},
    {"ScoreMultiplier", me::ScoreMultiplier, true, 4, 2, 0},
    {"ChainCounter", me::ChainCounter, true, 4, 2, 0},
    {"Drifters", me::Drifters, true, 20, 201, 0},
    {"NumberPopups", me::NumberPopups, true, 24, 101, 0},
    {"PyrocoreParticles", me::PyrocoreParticles, true, 48, 4, 0},
};
const cell_t kCells[SNAP_CELLS] = {
    {gd::ObjectFirstFree, false, 4}, {gd::ObjectHighestUsed, false, 4},
    {me::StageClock, true, 4}, {me::StageBackgroundArg, true, 4}, {me::StageScrollX, true, 4},
    {me::StageBackgroundKind, true, 4}, {me::ShipFlagB78, true, 2}, {me::PoolBFirstFree, true, 4},
    {me::PoolBHighestUsed, true, 4}, {me::PoolAFirstFree, true, 4}, {me::PoolAHighestUsed, true, 4},
    {me::ParticleFirstFree, true, 4}, {me::ParticleHighestUsed, true, 4}, {me::ItemFirstFree, true, 4},
    {me::ItemHighestUsed, true, 4}, {me::FieldOffsetY, true, 4}, {me::DrifterNext, true, 4},
    {me::DrifterHighestUsed, true, 4}, {me::PopupFirstFree, true, 4}, {me::PopupHighestUsed, true, 4},
    {me::SceneFlagA, true, 2}, {me::SavedValue1BC, true, 4},
    {me::ForceDevice, true, rec::ForceDevice::SIZE}, {me::ScriptSceneFlag, true, rec::ScriptSceneRecord::SIZE},
    {me::ChainDeviceState + 4, true, rec::ChainDeviceState::SIZE - 4},
};

// A deterministic byte pattern; another seed gives other bytes everywhere.
void pattern(uint32_t addr, uint32_t n, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        gm_wr8(addr + i, (uint8_t)(x >> 16));
    }
}
void snap_counters(uint32_t me, uint32_t seed) {
    struct counter { uint32_t at; bool on_me; bool per_player; int32_t pool; };
    const counter cs[] = {
        {gd::ObjectFirstFree, false, false, 101}, {gd::ObjectHighestUsed, false, false, 101},
        {me::ShotFirstFree, true, true, 1001},    {me::ShotHighestUsed, true, true, 1001},
        {me::SparkFree, true, true, 1501},        {me::SparkUsed, true, true, 1501},
        {me::PoolBFirstFree, true, false, 501},   {me::PoolBHighestUsed, true, false, 501},
        {me::PoolAFirstFree, true, false, 51},    {me::PoolAHighestUsed, true, false, 51},
        {me::ParticleFirstFree, true, false, 4001}, {me::ParticleHighestUsed, true, false, 4001},
        {me::ItemFirstFree, true, false, 16},     {me::ItemHighestUsed, true, false, 16},
        {me::DrifterNext, true, false, 201},      {me::DrifterHighestUsed, true, false, 201},
        {me::PopupFirstFree, true, false, 101},   {me::PopupHighestUsed, true, false, 101},
    };
    uint32_t x = seed;
    for (const counter& c : cs)
        for (int32_t p = 0; p < (c.per_player ? 2 : 1); p++) {
            x = x * 1103515245u + 12345u;
            const uint32_t at = c.on_me ? me + c.at : c.at;
            const uint32_t cell = c.per_player ? gk_fixed_elem(at, p) : at;
            gm_wr32(cell, (uint32_t)((int32_t)((x >> 8) % (uint32_t)(c.pool + 2)) - 1));
        }
}

void snap_descriptors() {
    auto owner = [](uint32_t at, const kit_owner& o) {
        gmem_move(at, o.build(), OD_ENTRIES + OD_ENTRY_SIZE * (uint32_t)o.entries.size(), "test");
    };
    auto release = [](uint32_t at, const kit_rec& r) {
        gmem_move(at, r.build(), REC_ENTRIES + (uint32_t)r.bytes.size(), "test");
    };
    auto plain = [&](uint32_t at, int32_t size) { owner(at, kit_owner(size)); };
    plain(lit::ObjectFileDescriptor, 240);
    plain(lit::EffectFileDescriptor, 28);
    plain(lit::SlotPoolFileDescriptor, 16);
    plain(lit::SlotPoolSettingFileDescriptor, 20);
    owner(lit::PlayerFileDescriptor, kit_owner(PR::SIZE).str(SNAP_NAME_AT));
    owner(lit::ShotFileDescriptor, kit_owner(52).dyn_array(SNAP_TRAIL_X, OK_BYTES4, 4).dyn_array(0, OK_BYTES4, 4));
    plain(lit::SparkFileDescriptor, 48);
    plain(lit::PoolBFileDescriptor, 276);
    plain(lit::PoolAFileDescriptor, 120);
    plain(lit::ParticleFileDescriptor, 60);
    plain(lit::BeamMoteFileDescriptor, 24);
    // Whole fixed arrays, given their own array descriptor.
    owner(lit::BeamStatesFileDescriptor, kit_owner(104).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, 2, 52));
    plain(lit::ItemFileDescriptor, 40);
    owner(lit::PlayerPairFileDescriptor, kit_owner(8).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, 2, 4));
    plain(lit::DrifterFileDescriptor, 20);
    plain(lit::PopupFileDescriptor, 24);
    plain(lit::PyrocoreFileDescriptor, 48);
    plain(lit::ForceDeviceFileDescriptor, rec::ForceDevice::SIZE);
    plain(lit::ScriptSceneFileDescriptor, rec::ScriptSceneRecord::SIZE);
    // The chain's record, its trail of 112-byte points first, moved whole.
    owner(lit::ChainDeviceDescriptor, kit_owner(48).dyn_array(0, OK_BYTES4, 112));
    for (uint32_t at : {lit::ObjectRecordDescriptor, lit::EffectDescriptor, lit::SlotPoolDescriptor,
                        lit::SlotPoolSettingDescriptor})
        release(at, kit_rec(16));
    release(lit::PlayerDescriptor, kit_rec(PR::SIZE).str(SNAP_NAME_AT));
    release(lit::ShotDescriptor, kit_rec(52).dyn_array(SNAP_TRAIL_X, 6).dyn_array(SNAP_TRAIL_Y, 6));
    release(lit::TrailDescriptor, kit_rec(48).dyn_array(0, 6));
}

std::map<std::string, uint32_t> snap_arrays(uint32_t me) {
    std::map<std::string, uint32_t> data;
    for (const arr_t& a : kArrays) {
        uint32_t at = a.on_me ? me + a.at : a.at;
        data[a.name] = a.n2 ? gi_fixed_array(at, a.cb, {{a.n1, 0}, {a.n2, 0}}) : gi_fixed_array(at, a.cb, {{a.n1, 0}});
    }
    gm_wr32(me + me::SavedValue1DC, 3);
    gi_declared_dyn("me", me, me::BackgroundLayers, 6);
    gm_wr32(me + me::ScriptVarCount, 500);
    gi_declared_dyn("me", me, me::ScriptVars, 501);
    gm_wr32(gd::EffectHighestUsed, 300);
    gm_wr32(gd::LastPlayerIndex, 1);
    return data;
}

}  // namespace svt
