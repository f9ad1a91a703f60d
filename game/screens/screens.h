// Subsystem 14: screens and the campaign script. The procedures other
// subsystems call: the screen transition, the message list with its ticker
// and the text panel; the campaign-script reader the main cycle calls, the
// closing screen, the particle mosaic of a picture and the picture screen.
#pragma once
#include "machine/cpu.h"

void g_00545C70(guest_cpu* cpu);  // screen transition: capture, then up to 80 squeezed, darkened, fading frames
void g_0050FB90(guest_cpu* cpu);  // appends a message to the list (after a gap line once the ticker went idle)
void g_0050FCC0(guest_cpu* cpu);  // advances the ticker over all messages and draws its window
void g_00549260(guest_cpu* cpu);  // starts the text panel with a text
void g_005492E0(guest_cpu* cpu);  // advances and draws the text panel one frame
void g_0054D3F0(guest_cpu* cpu);  // campaign script: runs lines up to the next stage (True) or the script's end (False)
void g_00549B10(guest_cpu* cpu);  // loads a picture for the particle mosaic and arms it
void g_00549F20(guest_cpu* cpu);  // one frame of the mosaic: every few frames a finer scan spawns particles
void g_0054A8D0(guest_cpu* cpu);  // releases the mosaic's picture surfaces
void g_00546C30(guest_cpu* cpu);  // closing screen: dot patterns over the background until Escape or leaving
void g_0054A9A0(guest_cpu* cpu);  // picture screen: a picture with sparks and bursts, a screenshot every third frame
