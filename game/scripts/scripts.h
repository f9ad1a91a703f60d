// Enemy scripts, guns and projectiles: the Form1 methods of this folder.
#pragma once
#include "machine/cpu.h"

// The script interpreter: runs one entity's script for one game frame (Me and 19 ByRef arguments).
void g_004ACC70(guest_cpu* cpu);
// OperandValue: the value a Single operand code stands for (Me, code ByVal, 11 ByRef, ByRef Single result).
void g_004AC970(guest_cpu* cpu);

// ---- guns, enemy projectiles, messages and animation ---------------------------
// Enemy projectile creation (Me, ByRef ShotNumber, GunType, GunPart, x, y, Target): one PoolB entry or a shock ring.
void g_004AA8F0(guest_cpu* cpu);
// Enemy projectile release (Me, index ByVal): frees one PoolB entry and lowers the bookkeeping.
void g_004AA830(guest_cpu* cpu);
// Enemy projectile update (Me): one frame of every active PoolB entry.
void g_004AAFE0(guest_cpu* cpu);
// Gun creation (Me, ByRef GunType, A, B, FreeStanding Integer, Target): one PoolA entry.
void g_004AA6A0(guest_cpu* cpu);
// Gun release (Me, index ByVal).
void g_004AA010(guest_cpu* cpu);
// Object release (Me, object ByVal): its guns, then the object's type part emptied and its slot freed.
void g_004AC810(guest_cpu* cpu);
// Gun update (Me): the fire loop of every active gun.
void g_004AA0D0(guest_cpu* cpu);
// Message request (Me, ByRef m): asks the message display for MessageDefs(m) unless its showings are used up.
void g_004AC700(guest_cpu* cpu);
// Sprite-set animation step (Me, ByRef Set, ByRef Variant Entry, ByRef Variant Time), in the Variants' own type.
void g_004B5520(guest_cpu* cpu);
