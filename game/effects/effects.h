// Visual effects: the angle lookups, the particle pool with its kinds and
// spawners, and the drifting puffs. All are Form1 methods.
#pragma once
#include "machine/cpu.h"

void g_004E9D50(guest_cpu* cpu);  // 0x7D0 cosine of a whole-degree angle (ByVal Long, ByRef Single result)
void g_004E9DF0(guest_cpu* cpu);  // 0x7D4 sine of a whole-degree angle
void g_004EA7E0(guest_cpu* cpu);  // 0x7EC takes a particle record (12 arguments)
void g_004EA920(guest_cpu* cpu);  // 0x7F0 fills a rectangle with particles of one colour
void g_004EABE0(guest_cpu* cpu);  // 0x7F4 explosion burst over a rectangle
void g_004EB7E0(guest_cpu* cpu);  // 0x7F8 one frame of the particle pool: move, age, free, draw by kind
void g_0050F360(guest_cpu* cpu);  // 0x8AC frees one drifting puff
void g_0050F430(guest_cpu* cpu);  // 0x8B0 one frame of the drifting puffs
void g_0050F670(guest_cpu* cpu);  // 0x8B4 places a drifting puff
