// Subsystem 13: SUPERNOVA, special behaviours and scripted sequences. The
// procedures other subsystems call: the line drawers and trail arrays, the
// full-screen overlays and the SUPERNOVA frame.
#pragma once
#include "machine/cpu.h"

void g_005353A0(guest_cpu* cpu);  // jagged bolt of Kinks + 1 quads on the stage-layer quad, optionally seeded
void g_00535B70(guest_cpu* cpu);  // straight beam, one colour at each end
void g_00536030(guest_cpu* cpu);  // trail arrays: both ReDim'd to 0 To CLng(n) and filled with gap markers
void g_00536110(guest_cpu* cpu);  // trail ribbon along a point history, transparent to opaque, mitred joints
void g_00538260(guest_cpu* cpu);  // echo overlays, crossfade, flash and the screen captures that feed them
void g_0052A230(guest_cpu* cpu);  // SUPERNOVA: the trigger of both players and one frame of a running detonation
