// Enemies and stage objects: the Form1 methods of this folder.
#pragma once
#include "machine/cpu.h"

// VectorAngleRad: the angle of (dx, dy) in radians, Pi added left of the axis, never wrapped.
void g_004A6FA0(guest_cpu* cpu);
// VectorAngleDeg: the angle of (dx, dy) in degrees, brought into range once.
void g_004A7070(guest_cpu* cpu);

// ---- obstacle scans --------------------------------------------------------------
// ObstacleInArea (Me, x1 ByVal, y1 ByVal, ByRef x2, y2, Excluded, ByRef Integer result): a solid obstacle touches the rectangle.
void g_004C5EE0(guest_cpu* cpu);
// ObstacleRightEdge (Me, x1 ByVal, y1 ByVal, ByRef x2, y2, ByRef Long result): the largest right edge touching it, -1 none.
void g_004C64B0(guest_cpu* cpu);
// ObstacleLeftEdge (Me, x1 ByVal, y1 ByVal, ByRef x2, y2, ByRef Long result): the smallest left edge touching it, 800 none.
void g_004C6A60(guest_cpu* cpu);

// ---- area hit --------------------------------------------------------------------
// AreaHit (Me, x1, y1, x2, y2, Strength ByVal, ByRef Sparks, Piercing, Excluded, HitObject,
// Deflected, Player, Remaining): hits the first visible part in the rectangle, destroys
// parts and objects, awards points and reports the strength left.
void g_004C3E10(guest_cpu* cpu);

// ---- object update ---------------------------------------------------------------
// ObjectUpdate (Me): one frame of every object in use: script, destruction start and
// parts (script, image, aim, contact, drawing, gun) of the living, one death-sequence
// frame of the dying.
void g_004B5850(guest_cpu* cpu);
