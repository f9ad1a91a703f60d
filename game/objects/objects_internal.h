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

// ---- the object update's shared state and steps ----------------------------------
// The update's locals: the frame cells the steps hand by reference, and the
// object in hand. The loop indices themselves stay in the Static block
// (st::ObjIndex, st::ObjPartIndex): callees read them there.
enum : uint32_t {
    OBU_KIND = 0, OBU_RESULT = 4, OBU_BOX_W = 8, OBU_BOX_H = 12, OBU_TAG = 16, OBU_A = 20, OBU_B = 24,
    OBU_C = 28, OBU_D = 32, OBU_E = 36, OBU_F = 40, OBU_G = 44, OBU_H = 48, OBU_FLAG = 52, OBU_ANGLE = 56,
    OBU_LOCK = 60, OBU_PART_LOCK = 64, OBU_POS = 68, OBU_VOL = 84, OBU_MISSING = 100, OBU_ENTRY_VAR = 116,
    OBU_COUNTER_VAR = 132,
    OBU_OBJ_VARS = 148, OBU_OBJ_PARAMS = OBU_OBJ_VARS + GK_TEMP_ARRAY_BYTES,
    OBU_PART_VARS = OBU_OBJ_PARAMS + GK_TEMP_ARRAY_BYTES, OBU_PART_PARAMS = OBU_PART_VARS + GK_TEMP_ARRAY_BYTES,
    OBU_SIZE = OBU_PART_PARAMS + GK_TEMP_ARRAY_BYTES,
};
struct ob_upd {
    uint32_t me, st;
    uint32_t locals;   // OBU_SIZE bytes of the update's guest frame
    uint32_t at(uint32_t off) const { return locals + off; }
    int32_t i() const { return gm_rdi32(st + st::ObjIndex); }
    uint32_t object() const;           // ObjectTable(i)
};
// How the update goes on after a death-sequence frame.
enum { OB_NEXT = 0, OB_RELEASE = 1 };

// The death-sequence bodies, reached through the game image's DeathMode table
// (each does one frame of its sequence for object i).
int ob_death_frozen(guest_cpu* cpu, ob_upd* u);           // 0x4B5A4A
int ob_death_split_in_two(guest_cpu* cpu, ob_upd* u);     // 0x4B5E8F
int ob_death_delayed_explosion(guest_cpu* cpu, ob_upd* u);// 0x4B71C9
int ob_death_fragment_burst(guest_cpu* cpu, ob_upd* u);   // 0x4B8117
int ob_death_final(guest_cpu* cpu, ob_upd* u);            // 0x4B9394
int ob_death_area_blast(guest_cpu* cpu, ob_upd* u);       // 0x4BCF9B
int ob_death_implosion(guest_cpu* cpu, ob_upd* u);        // 0x4BDFEB
int ob_death_part_by_part(guest_cpu* cpu, ob_upd* u);     // 0x4BFF78

// The SpriteDefs record of the image in hand (st::ObjImage), 0 for none.
uint32_t ob_image_def(const ob_upd* u);
// The image of part p into st::ObjImage (-1 when its set or entry misses); its record or 0.
uint32_t ob_take_image(ob_upd* u, uint32_t p);
// The explosion sound: element n of SndExplosion, while sound is on.
void ob_explosion_sound(guest_cpu* cpu, ob_upd* u, int32_t n);
// The sound in the Long cell `slot`, while sound is on.
void ob_sound(guest_cpu* cpu, ob_upd* u, uint32_t slot);
// The slow death sound (SndObjectB), while sound is on.
void ob_slow_death_sound(guest_cpu* cpu, ob_upd* u);
// The explosion effects of part p of the object in hand: sparks and a burst over its solid box.
void ob_part_explosion(guest_cpu* cpu, ob_upd* u, uint32_t p);
// Draws part p of the object in hand with its image in hand; `flash` adds the hit flash.
void ob_draw_part(guest_cpu* cpu, ob_upd* u, uint32_t p, bool flash);
// The rotated quad of part p with image record D at (px, py): SrcRect placed
// there, then the quad turned by the part's angle (SpriteDefs locked meanwhile).
// The far edges are the near ones plus the image's size, or with `round_edges`
// the rounded sums px + width and py + height.
void ob_rotated_quad(guest_cpu* cpu, ob_upd* u, uint32_t p, uint32_t D, double px, double py,
                     bool round_edges = false);
// Releases every active gun the object in hand owns (the loop index in st::ObjPartIndex).
void ob_release_guns(guest_cpu* cpu, ob_upd* u);
// The bookkeeping of a blown-up part p: player 0's kill count, the hit tally
// (not while player 0's beam fires in a one-player game), the explosion sound.
void ob_blast_tally(guest_cpu* cpu, ob_upd* u, uint32_t p);
// Draws part p of the object in hand where it stands, with its image in hand
// and without the hit flash (while DrawThisFrame); `round_edges` as for the rotated quad.
void ob_draw_frozen(guest_cpu* cpu, ob_upd* u, uint32_t p, bool round_edges = false);
// Every visible part of the object in hand drawn where it stands (edges
// rounded), each under its own lock of the part array, the part loop counter
// in the Static block.
void ob_draw_visible_parts(guest_cpu* cpu, ob_upd* u);
// The blast of part p over (l, t, r, b): sparks inside, a burst over it
// (unless `burst` is false), then the bookkeeping.
void ob_part_blast(guest_cpu* cpu, ob_upd* u, uint32_t p, double l, double t, double r, double b,
                   bool burst = true);
