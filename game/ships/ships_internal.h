// The helpers shared by the files of game/ships: the player records, the
// position history and the calls of the other subsystems' Form1 methods
// with their by-reference temporaries in a guest frame of their own.
#pragma once
#include <cstdint>
#include "game/ships/ships.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace shp {
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
typedef rec::BeamStateRecord BS;

enum : int32_t {
    HISTORY_NEWEST = 10,     // snapshot k of player p is element p + 2k
    SHIP_SPRITES_LAST = 4,   // ShipSprites is a 5 x 5 table (tilt, row)
    SHIP_SPRITES_ROW = 5,
};

// Element p of Players, PlayerWeapons and BeamStates (0 outside the arrays).
inline uint32_t player(uint32_t me, int32_t p) { return gk_fixed_elem(me + me::Players, p); }
inline uint32_t weapons(uint32_t me, int32_t p) { return gk_fixed_elem(me + me::PlayerWeapons, p); }
inline uint32_t beam(uint32_t me, int32_t p) { return gk_fixed_elem(me + me::BeamStates, p); }
// Snapshot k of player p.
inline uint32_t history(uint32_t me, int32_t p, int32_t k) { return gk_fixed_elem(me + me::ShipHistory, p + 2 * k); }

// Rnd (its argument omitted): one draw of the run-time's sequence.
double rnd(guest_cpu* cpu);
// One particle of the pool: position by value, the rest by reference.
void particle(guest_cpu* cpu, uint32_t me, float x, float y, float vx, float vy, float r, float g, float b,
              int32_t size, int32_t delay, int32_t life, int32_t kind, float extra);
// A particle cloud over (x1, y1)-(x2, y2).
void cloud(guest_cpu* cpu, uint32_t me, float x1, float y1, float x2, float y2, float r, float g, float b,
           int32_t size, int32_t delay, int32_t life);
// `count` sparks over the box (x1, y1)-(x2, y2).
void sparks_box(guest_cpu* cpu, uint32_t me, int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int flag);
// `count` sparks in random directions from (x, y).
void sparks_around(guest_cpu* cpu, uint32_t me, int32_t x, int32_t y, int32_t count);
// A rumble request (a, b) for the player in the cell p_cell.
void rumble(guest_cpu* cpu, uint32_t me, int32_t a, int32_t b, uint32_t p_cell);
// The sound of the slot in the cell slot_cell once, at SoundVolume.
void sound(guest_cpu* cpu, uint32_t me, uint32_t slot_cell);
// The object scan over (x1, y1)-(x2, y2), no object excluded: whether a solid object overlaps.
bool scan(guest_cpu* cpu, uint32_t me, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The quad of the sprite in the cell sprite_cell: colour, rectangle; and the draw of a sprite.
void quad_colour(guest_cpu* cpu, uint32_t me, uint32_t sprite_cell, float r, float g, float b, float a);
// Cell of ShipSprites(tilt, row) in the weapons record w; 0 (and the site's
// one line) when either index, both from saved state, is outside the 5 x 5 table.
uint32_t ship_sprite_cell(uint32_t w, int32_t tilt, int32_t row, gk_site* site);
void quad_rect(guest_cpu* cpu, uint32_t me, uint32_t sprite_cell, float l, float t, float rt, float b);
void quad_draw(guest_cpu* cpu, uint32_t me, uint32_t sprite, int additive);
// The lightning bolt from (x1, y1) to (x2, y2); seed_cell 0: Seed omitted,
// else a Long the Seed refers to.
void bolt(guest_cpu* cpu, uint32_t me, float x1, float y1, float x2, float y2, float half_width, int32_t segments,
          float jitter, float r, float g, float b, uint32_t seed_cell, int additive);
// Shifts player p's history by one snapshot (For LoopI = 1 To 10) and puts
// the live record into the newest.
void history_shift(guest_cpu* cpu, uint32_t me, int32_t p);
}  // namespace shp
