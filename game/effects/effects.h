// Visual effects: the angle lookups, the particle pool with its kinds and
// spawners, the spark pool, the drifting puffs, the screen distortion grid,
// the fade reset and the flash, the scenery slot pools of the stage layers
// and the keyframed effects. All are Form1 methods.
#pragma once
#include "machine/cpu.h"

void g_004A9FA0(guest_cpu* cpu);  // 0x734 fade reset: ScreenFade 0.0, ScreenFadeOn and MenuStateReset True
void g_004E9D50(guest_cpu* cpu);  // 0x7D0 cosine of a whole-degree angle (ByVal Long, ByRef Single result)
void g_004E9DF0(guest_cpu* cpu);  // 0x7D4 sine of a whole-degree angle
void g_004EA360(guest_cpu* cpu);  // 0x7E4 a ring of fiery sparks, one per angle step (&layer, &step, &drift, &x, &y, &life base)
void g_004EA610(guest_cpu* cpu);  // 0x7E8 one spark with given position, speed, colour, size and life
void g_004EA7E0(guest_cpu* cpu);  // 0x7EC takes a particle record (12 arguments)
void g_004EA920(guest_cpu* cpu);  // 0x7F0 fills a rectangle with particles of one colour
void g_004EABE0(guest_cpu* cpu);  // 0x7F4 explosion burst over a rectangle
void g_004EB7E0(guest_cpu* cpu);  // 0x7F8 one frame of the particle pool: move, age, free, draw by kind
void g_004EDAE0(guest_cpu* cpu);  // 0x7FC scatters Count sparks over a rectangle, cold or fiery (Count 0 fills the layer)
void g_004EDF80(guest_cpu* cpu);  // 0x800 one frame of a spark layer: draw, age, free, move
void g_004FBB20(guest_cpu* cpu);  // 0x838 the distortion grid over a square of the frame (&x, &y, &size, &strength, &cells, &mode)
void g_004FEBC0(guest_cpu* cpu);  // 0x844 the full-screen flash of twelve random tiles (&alpha)
void g_0050F360(guest_cpu* cpu);  // 0x8AC frees one drifting puff
void g_0050F430(guest_cpu* cpu);  // 0x8B0 one frame of the drifting puffs
void g_0050F670(guest_cpu* cpu);  // 0x8B4 places a drifting puff
// Scenery slot pools of the stage layers and the keyframed effects.
void g_004EA200(guest_cpu* cpu);  // 0x7E0 creates a scenery item (Pool, SpriteSet, PosY, PosX, Append; all ByRef)
void g_004E9F70(guest_cpu* cpu);  // 0x7DC one frame of a scenery pool: scroll, move, free at the left, draw
void g_004E9E90(guest_cpu* cpu);  // 0x7D8 frees one scenery item (ByRef Pool, ByRef Index)
void g_004A88E0(guest_cpu* cpu);  // 0x728 creates an effect (ByRef Layer, DefIndex, PosY; Optional ByRef PosX Variant)
void g_004A8AE0(guest_cpu* cpu);  // 0x72C releases an effect and erases its path states (ByRef Index)
void g_004A8BB0(guest_cpu* cpu);  // 0x730 one tick of a layer's effects: keyframes, animation, drawing, end
// Score awards with pop-up numbers, and the power-up items.
void g_0050F750(guest_cpu* cpu);  // 0x8B8 awards points (Value, X, Y, SpeedY by value; &Player): score, chain, tally, pop-up
void g_0050F930(guest_cpu* cpu);  // 0x8BC frees a pop-up number (ByVal Index)
void g_0050FA00(guest_cpu* cpu);  // 0x8C0 one frame of the pop-up numbers: draw the digits, rise, age, free at 30
void g_004D16E0(guest_cpu* cpu);  // 0x7A0 creates an item (Kind, X, Y, SpeedX, &SpeedY, Variant, Height)
void g_004D1840(guest_cpu* cpu);  // 0x7A4 frees an item (ByRef Index)
void g_004D1910(guest_cpu* cpu);  // 0x7A8 one frame of the items: animate, move, leave, pick-up and effect, draw
