// The stage restart save's fixture on the saves kit, shared by its tests
// and its benchmark: the arrays and cells of the snapshot with the real
// element counts, and the file-I/O and record descriptors at their image
// addresses (the ship record with its name, the shot record with its two
// trails, the chain's record with its trail of 112-byte points; the rest
// plain).
#pragma once
#include <map>
#include <string>
#include "saves_kit.h"

namespace svt {

enum : uint32_t { SNAP_NAME_AT = 0x68u, SNAP_TRAIL_X = 0x2Cu, SNAP_TRAIL_Y = 0x30u };

// The arrays of the snapshot: where, element size, counts.
struct arr_t { const char* name; uint32_t at; bool on_me; uint32_t cb; uint32_t n1, n2; };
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
// Every array of the snapshot in Form1 `me` and the module (data block of
// each by name), with 300 effects, 501 script values, 4 of 6 background
// layers in use and two players.
std::map<std::string, uint32_t> snap_arrays(uint32_t me);

}  // namespace svt
