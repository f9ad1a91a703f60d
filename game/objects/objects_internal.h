// Stage objects: helpers shared by the folder's files and the code that
// reuses the obstacle test.
#pragma once
#include <cstdint>
#include "game/objects/objects.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

// The image of a part (or of any sprite-set frame): the SpriteDefs record of
// entry `entry` of sprite set `set`; 0 when an index misses (logged once per
// site, the sites given by the caller).
uint32_t ob_part_image(int32_t set, int32_t entry, gk_site* s_set, gk_site* s_entry, gk_site* s_def);

// The box-then-rows overlap test of the outline of image D placed with its
// top-left corner at (x, y) against the rectangle (x1, y1)-(x2, y2), all
// edges exclusive. On overlap gives the outline's left and right edge over
// the rows in common (x + minL, x + maxR). A row the outline arrays do not
// hold counts as empty (logged once through `s_row`).
bool ob_overlap(uint32_t D, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t* left, int32_t* right, gk_site* s_row);
