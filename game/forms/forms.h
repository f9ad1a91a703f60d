// Other forms of the game: the error window and the key-relay form of
// full-screen mode. Every procedure here is an event handler reached through
// the form's thunk with Me + 1 (the event-sink flag); none of these events is
// fired in this system, but the project structures of the image name them.
#pragma once
#include "machine/cpu.h"

// The error window (ErrorForm).
void g_00575D50(guest_cpu* cpu);  // slot 0x6F8 (Me): the details button toggles caption and short/tall Height; ret 4
void g_00575F40(guest_cpu* cpu);  // slot 0x6FC (Me): member 0x2B4 of ErrorFormInstance, made first when Nothing; ret 4

// The key-relay form (KeyRelayForm).
void g_0057FA40(guest_cpu* cpu);  // slot 0x6F8 (Me, &KeyAscii): the typed character into TypedChar; ret 8
void g_0057FAC0(guest_cpu* cpu);  // slot 0x6FC (Me, &KeyCode, &Shift): Form1's key handler, then Alt+F4 ends the game; ret 12
void g_0057FBA0(guest_cpu* cpu);  // slot 0x700 (Me, &Cancel): unloads Form1; refused while the game runs; ret 8
