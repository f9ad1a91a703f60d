// Subsystem 13: SUPERNOVA, special behaviours and scripted sequences. The
// procedures other subsystems call: the line drawers and trail arrays, the
// full-screen overlays, the SUPERNOVA frame and the scripted scenes.
#pragma once
#include "machine/cpu.h"

void g_00533150(guest_cpu* cpu);  // F11 ship marker: 40 frames around ship 0 after a fresh press
void g_00533390(guest_cpu* cpu);  // water layer: ripple, water quads, bubbles, splashes and specks
void g_005353A0(guest_cpu* cpu);  // jagged bolt of Kinks + 1 quads on the stage-layer quad, optionally seeded
void g_00535B70(guest_cpu* cpu);  // straight beam, one colour at each end
void g_00536030(guest_cpu* cpu);  // trail arrays: both ReDim'd to 0 To CLng(n) and filled with gap markers
void g_00536110(guest_cpu* cpu);  // trail ribbon along a point history, transparent to opaque, mitred joints
void g_00536970(guest_cpu* cpu);  // falling drops: move, hit, sparks, respawn and draw
void g_00537150(guest_cpu* cpu);  // ambient sprite layer of kinds 1 to 3 over the stage background
void g_00538260(guest_cpu* cpu);  // echo overlays, crossfade, flash and the screen captures that feed them
void g_0052A230(guest_cpu* cpu);  // SUPERNOVA: the trigger of both players and one frame of a running detonation
void g_00538CF0(guest_cpu* cpu);  // the scripted scene switched on: its early (pass other than 1) or late body
