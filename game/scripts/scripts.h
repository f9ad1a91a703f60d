// Enemy scripts, guns and projectiles: the Form1 methods of this folder.
#pragma once
#include "machine/cpu.h"

// The script interpreter: runs one entity's script for one game frame (Me and 19 ByRef arguments).
void g_004ACC70(guest_cpu* cpu);
// OperandValue: the value a Single operand code stands for (Me, code ByVal, 11 ByRef, ByRef Single result).
void g_004AC970(guest_cpu* cpu);
