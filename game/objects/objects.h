// Enemies and stage objects: the Form1 methods of this folder.
#pragma once
#include "machine/cpu.h"

// VectorAngleRad: the angle of (dx, dy) in radians, Pi added left of the axis, never wrapped.
void g_004A6FA0(guest_cpu* cpu);
// VectorAngleDeg: the angle of (dx, dy) in degrees, brought into range once.
void g_004A7070(guest_cpu* cpu);
