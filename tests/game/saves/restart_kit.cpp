/*
 * Builds the game state that a save and restore can be compared over. Two tables name the arrays
 * and the single cells concerned, as offsets from an object or as absolute addresses. One function
 * creates the arrays and hands back what each declaration returned, under the array's name; others
 * write repeatable pseudo-random bytes, give the pool counters values near their pool's bounds,
 * and lay down the descriptors that file transfer and release go by. The counters lie inside the
 * tabled arrays and cells, so a byte pattern laid over those afterwards would replace their
 * bounded values.
 */
#include "restart_kit.h"
#include "kit/array_desc.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"

namespace svt {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;

// The flag says how the address is meant: true is an offset added to the object's address, false
// is absolute. SNAP_ARRAYS must equal the number of rows: a larger value leaves rows with a null
// name, which snap_arrays would turn into a std::string.
const arr_t kArrays[SNAP_ARRAYS] = {
    {"ObjectTable", gd::ObjectTable, false},
    {"EffectPool", gd::EffectPool, false},
    {"SlotPools", gd::SlotPools, false},
    {"SlotPoolSettings", gd::SlotPoolSettings, false},
    {"BackgroundStars", me::BackgroundStars, true},
    {"Players", me::Players, true},
    {"PlayerWeapons", me::PlayerWeapons, true},
    {"ShipHistory", me::ShipHistory, true},
    {"PlayerShots", me::PlayerShots, true},
    {"ShotFirstFree", me::ShotFirstFree, true},
    {"ShotHighestUsed", me::ShotHighestUsed, true},
    {"Sparks", me::Sparks, true},
    {"SparkFree", me::SparkFree, true},
    {"SparkUsed", me::SparkUsed, true},
    {"PoolB", me::PoolB, true},
    {"PoolA", me::PoolA, true},
    {"Particles", me::Particles, true},
    {"BeamAux", me::BeamAux, true},
    {"BeamStates", me::BeamStates, true},
    {"Items", me::Items, true},
    {"ScoreMultiplier", me::ScoreMultiplier, true},
    {"ChainCounter", me::ChainCounter, true},
    {"Drifters", me::Drifters, true},
    {"NumberPopups", me::NumberPopups, true},
    {"PyrocoreParticles", me::PyrocoreParticles, true},
};
// Each row is address, the same flag as in kArrays, and length in bytes. The last row starts 4
// bytes into ChainDeviceState and is 4 shorter, so it leaves out the first 4 bytes and still ends
// where the record does.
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
    // All arithmetic here is unsigned and wraps at 32 bits, so a seed gives the same bytes on
    // every run.
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the lowest bits of such a generator repeat after very few
        // steps. Seed 0 starts x at 1, the first step makes it 0x41C67EA6, and the byte written is
        // 0xC6.
        gm_wr8(addr + i, (uint8_t)(x >> 16));
    }
}
void snap_counters(uint32_t me, uint32_t seed) {
    // The pool each counter bounds; per player where the pool has the player first.
    struct counter { uint32_t at; bool on_me; bool per_player; const char* base; uint32_t pool; int dim; };
    // The last number is the dimension that holds the slots: 1 where dimension 0 is the player,
    // otherwise 0.
    const counter cs[] = {
        {gd::ObjectFirstFree, false, false, "gd", gd::ObjectTable, 0},
        {gd::ObjectHighestUsed, false, false, "gd", gd::ObjectTable, 0},
        {me::ShotFirstFree, true, true, "me", me::PlayerShots, 1}, {me::ShotHighestUsed, true, true, "me", me::PlayerShots, 1},
        {me::SparkFree, true, true, "me", me::Sparks, 1},          {me::SparkUsed, true, true, "me", me::Sparks, 1},
        {me::PoolBFirstFree, true, false, "me", me::PoolB, 0},     {me::PoolBHighestUsed, true, false, "me", me::PoolB, 0},
        {me::PoolAFirstFree, true, false, "me", me::PoolA, 0},     {me::PoolAHighestUsed, true, false, "me", me::PoolA, 0},
        {me::ParticleFirstFree, true, false, "me", me::Particles, 0},
        {me::ParticleHighestUsed, true, false, "me", me::Particles, 0},
        {me::ItemFirstFree, true, false, "me", me::Items, 0},      {me::ItemHighestUsed, true, false, "me", me::Items, 0},
        {me::DrifterNext, true, false, "me", me::Drifters, 0},     {me::DrifterHighestUsed, true, false, "me", me::Drifters, 0},
        {me::PopupFirstFree, true, false, "me", me::NumberPopups, 0},
        {me::PopupHighestUsed, true, false, "me", me::NumberPopups, 0},
    };
    uint32_t x = seed;
    for (const counter& c : cs)
        for (int32_t p = 0; p < (c.per_player ? 2 : 1); p++) {
            // One step for each cell, so the two players get separate draws. The values depend on
            // the order of the rows: a row put in the middle changes all the draws after it.
            x = x * 1103515245u + 12345u;
            const uint32_t at = c.on_me ? me + c.at : c.at;
            const uint32_t cell = c.per_player ? gk_fixed_elem(at, p) : at;
            const uint32_t size = gi_array_count(c.base, c.pool, c.dim);
            // The range runs from -1 to size, one past the valid counts at either end. With 100
            // slots the remainder is 0 to 101 and the value -1 to 100; -1 is stored as 0xFFFFFFFF.
            gm_wr32(cell, (uint32_t)((int32_t)((x >> 8) % (size + 2)) - 1));
        }
}

void snap_descriptors() {
    // The Get/Put descriptions: the ship record with its name, the shot record
    // with its two trails and the chain's state with its trail from the map;
    // the object, effect and slot-pool records as plain bytes on purpose (the
    // fixture fills every byte of them with a pattern, their Strings and
    // arrays included), the others plain as the map has them.
    for (uint32_t at : {lit::PlayerFileDescriptor, lit::ShotFileDescriptor, lit::ChainDeviceDescriptor,
                        lit::SparkFileDescriptor, lit::PoolBFileDescriptor, lit::PoolAFileDescriptor,
                        lit::ParticleFileDescriptor, lit::BeamMoteFileDescriptor, lit::ItemFileDescriptor,
                        lit::DrifterFileDescriptor, lit::PopupFileDescriptor, lit::PyrocoreFileDescriptor,
                        lit::ForceDeviceFileDescriptor, lit::ScriptSceneFileDescriptor})
        gi_record_descriptor(at);
    kit_owner(rec::ObjectRecord::SIZE).build_at(lit::ObjectFileDescriptor);
    kit_owner(rec::EffectRecord::SIZE).build_at(lit::EffectFileDescriptor);
    kit_owner(rec::SlotPoolHeader::SIZE).build_at(lit::SlotPoolFileDescriptor);
    kit_owner(rec::SlotPoolSettingRecord::SIZE).build_at(lit::SlotPoolSettingFileDescriptor);
    // Whole fixed arrays, given their own array descriptor.
    gi_array_file_descriptor(lit::BeamStatesFileDescriptor, "me", me::BeamStates);
    // Built from the shape of ScoreMultiplier, so another array moved through this descriptor must
    // have the same shape.
    gi_array_file_descriptor(lit::PlayerPairFileDescriptor, "me", me::ScoreMultiplier);
    // What is released before each read: the ship's name, the shot's trails,
    // the chain's trail from the map; the plain records' nothing.
    for (uint32_t at : {lit::PlayerDescriptor, lit::ShotDescriptor, lit::TrailDescriptor}) gi_record_descriptor(at);
    // These four repeat the record sizes given to kit_owner above; a record must have the same
    // size in both places.
    kit_rec(rec::ObjectRecord::SIZE).build_at(lit::ObjectRecordDescriptor);
    kit_rec(rec::EffectRecord::SIZE).build_at(lit::EffectDescriptor);
    kit_rec(rec::SlotPoolHeader::SIZE).build_at(lit::SlotPoolDescriptor);
    kit_rec(rec::SlotPoolSettingRecord::SIZE).build_at(lit::SlotPoolSettingDescriptor);
}

std::map<std::string, uint32_t> snap_arrays(uint32_t me) {
    std::map<std::string, uint32_t> data;
    for (const arr_t& a : kArrays) data[a.name] = gi_declared_array(a.on_me ? "me" : "gd", a.on_me ? me : 0, a.at);
    gm_wr32(me + me::SavedValue1DC, 3);
    gi_declared_dyn("me", me, me::BackgroundLayers, 6);
    gm_wr32(me + me::ScriptVarCount, 500);
    // One element more than the 500 just put in ScriptVarCount; change the two together.
    gi_declared_dyn("me", me, me::ScriptVars, 501);
    gm_wr32(gd::EffectHighestUsed, 300);
    // Index 1 as the last player means two players, matching the two cells snap_counters fills in
    // each per-player row.
    gm_wr32(gd::LastPlayerIndex, 1);
    return data;
}

}  // namespace svt
