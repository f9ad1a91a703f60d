// Ship devices, main gun and player shots: the two-part player shot pool, the
// per-frame update of a pool, the main gun and the three devices (the
// Pyrocore particles, the Force, the chain). All are Form1 methods.
#pragma once
#include "machine/cpu.h"

void g_004D36D0(guest_cpu* cpu);  // 0x7AC releases a shot (ByRef pool, ByRef slot)
void g_004D37C0(guest_cpu* cpu);  // 0x7B0 one frame of one pool of player shots (ByRef pool)
void g_004DD0F0(guest_cpu* cpu);  // 0x7B4 creates a shot (9 arguments: pool, kind, x, y, vx, vy, ByVal level, strength, owner)
void g_004E2C20(guest_cpu* cpu);  // 0x7CC the weapon fire of both ships for one frame
void g_004DD3D0(guest_cpu* cpu);  // 0x7B8 selects a player's next Pyrocore particle (ByRef player)
void g_004DD5F0(guest_cpu* cpu);  // 0x7BC the Force device of a kind-1 ship for one frame, with its drawing
void g_004DFE20(guest_cpu* cpu);  // 0x7C0 the arrangement of the Pyrocore particles for one frame
void g_004E09B0(guest_cpu* cpu);  // 0x7C4 the Pyrocore particles' contact and drawing for one frame
void g_004E0ED0(guest_cpu* cpu);  // 0x7C8 the chain device of every kind-2 ship for one frame
