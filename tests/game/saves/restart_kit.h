// The stage restart save's fixture on the saves kit, shared by its tests
// and its benchmark: the arrays and cells of the snapshot as the data map
// declares them, and the file-I/O and record descriptors at their image
// addresses (the ship record with its name, the shot record with its two
// trails, the chain's state with its trail; the object, effect and slot-pool
// records as plain bytes on purpose).
#pragma once
#include <map>
#include <string>
#include "saves_kit.h"

namespace svt {

enum : uint32_t {
    SNAP_NAME_AT = rec::PlayerRecord::PlayerName,
    SNAP_TRAIL_X = rec::ShotRecord::TrailX,
    SNAP_TRAIL_Y = rec::ShotRecord::TrailY,
};

// The arrays of the snapshot: where; their element size and counts are the
// data map's.
struct arr_t {
    const char* name;
    uint32_t at;
    bool on_me;
    const gdmap_cell& cell() const { return *gi_array_cell(on_me ? "me" : "gd", at); }
    uint32_t cb() const { return cell().elem_size; }
    uint32_t n1() const { return cell().dim[0].count; }
    uint32_t n2() const { return cell().dims > 1 ? cell().dim[1].count : 0; }
    uint32_t count() const { return n1() * (n2() ? n2() : 1); }
};
enum : int { SNAP_ARRAYS = 25, SNAP_CELLS = 25 };
extern const arr_t kArrays[SNAP_ARRAYS];
// Plain cells of the snapshot (width in bytes).
struct cell_t { uint32_t at; bool on_me; uint32_t width; };
extern const cell_t kCells[SNAP_CELLS];

void pattern(uint32_t addr, uint32_t n, uint32_t seed);  // deterministic bytes; another seed, other bytes
// The counters that bound the game's loops over the pools (first free and
// highest used of each pool, per player where the pool is) set from the seed
// to values the game writes: -1 up to the pool's size.
void snap_counters(uint32_t me, uint32_t seed);
void snap_descriptors();
// Every array of the snapshot in Form1 `me` and the module, as the data map
// declares them (data block of each by name), with 300 effects, 501 script
// values, 4 of 6 background layers in use and two players.
std::map<std::string, uint32_t> snap_arrays(uint32_t me);

}  // namespace svt
