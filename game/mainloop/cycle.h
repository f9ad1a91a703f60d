// Game start-up and the main cycle: the Form1 procedures that set up the
// game globals, start new games and place the ships, load the form, run the
// main cycle to the end of the program, and the form's other events.
#pragma once
#include "machine/cpu.h"

// Form1 methods (Me first; eax 0).
void g_004A5D50(guest_cpu* cpu);  // slot 0x700 (Me): erases the data tables at shutdown
void g_004A5E20(guest_cpu* cpu);  // slot 0x704 (Me): start-up values of the game globals
void g_004A6A90(guest_cpu* cpu);  // slot 0x70C (Me): both ships to their start positions
void g_004A6D50(guest_cpu* cpu);  // slot 0x710 (Me): new-game state of both players
void g_004A6F10(guest_cpu* cpu);  // slot 0x714 (Me, &player): respawn of one ship

// Form1 event handlers (bit 0 of Me is the event-sink flag).
void g_0054E1F0(guest_cpu* cpu);  // key press (Me, &KeyAscii)
void g_0054E270(guest_cpu* cpu);  // key down, also public slot 0x980 (Me, &KeyCode, &Shift)
void g_0054E430(guest_cpu* cpu);  // Timer1_Timer (Me): the main cycle; ends the program
void g_0054F580(guest_cpu* cpu);  // Form_Load (Me)
void g_0054FB70(guest_cpu* cpu);  // resize (Me): the picture box follows the form
void g_0054FCD0(guest_cpu* cpu);  // unload (Me, &Cancel)
void g_0056A200(guest_cpu* cpu);  // message-voice timer (Me)
