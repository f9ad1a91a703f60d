// Subsystem 15: the front end. The title menu's driver with its frame loop
// and pages, the menu media loaders, the sprite and text list page drawers, the
// on/off word and key-binding texts, the logo screens with their light polygons
// and the intro sequence.
#pragma once
#include "machine/cpu.h"

void g_00559630(guest_cpu* cpu);  // slot 0x9E0 (Me): the front end: entry, the menu's frame loop over its pages, exit
void g_00550830(guest_cpu* cpu);  // slot 0x9BC (Me): loads the three menu sounds while sound is on
void g_00550A20(guest_cpu* cpu);  // slot 0x9C0 (Me): extracts and loads the 83 menu pictures, preparing some quads
void g_00558500(guest_cpu* cpu);  // slot 0xA0C (Me, &List, &InputLocked, &AltHighlight): draws a text list page, moves List.Selected
void g_00558890(guest_cpu* cpu);  // slot 0x9D4 (Me, &PageX, &PageY, &InputLocked): draws a sprite menu page, moves MenuSelection
void g_00553730(guest_cpu* cpu);  // slot 0x9CC (Me, &Pack, &Picture, &HoldFrames, &FadeFrames, &RunScene, &FirstLogo): one logo screen
void g_00552FB0(guest_cpu* cpu);  // slot 0x9C8 (Me, &Left, &Top, &Width, &Height, &Cells, &R, &G, &B, &A, &WobbleU, &WobbleV, &Texture, &Additive): a light polygon
void g_00559530(guest_cpu* cpu);  // slot 0x9DC (Me, &Value Integer, &Result String): the on/off word of the language
void g_00559400(guest_cpu* cpu);  // slot 0x9D8 (Me, &KeyA, &KeyB, &Result String): a key binding's names
void g_005566C0(guest_cpu* cpu);  // slot 0x9D0 (Me): the intro sequence
