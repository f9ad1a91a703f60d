// The records of the game-data map (game/common/gamedata_map.h) as the game
// image describes them to the run-time: the record descriptors
// (rec_type_info) that RecAssign, RecDestruct, ReDim and Erase walk, built
// from the map's field types.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "array_desc.h"
#include "game/common/gamedata_map.h"

const gdmap_record* kit_map_record(const std::string& name);             // null when the map has none
std::vector<const gdmap_cell*> kit_map_fields(const std::string& record);
// True when the record holds anything the run-time must release or copy.
bool kit_map_managed(const std::string& record, int depth = 0);
// The descriptor of the record in the small heap (0 for a plain record, which
// the game passes none for); `made` keeps those built for this machine, the
// nested ones among them. With `top`, the record's own builder is given too.
uint32_t kit_map_rec(const std::string& record, std::map<std::string, uint32_t>& made, kit_rec* top = nullptr);
