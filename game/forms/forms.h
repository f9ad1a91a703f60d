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

// ThunkClassA: registers a window class whose procedure is code it assembles,
// creates and remembers windows, reports their messages to its owner.
void g_00583520(guest_cpu* cpu);  // Class_Initialize (Me+1): assembles and patches the code, makes the Collection; ret 4
void g_00583780(guest_cpu* cpu);  // Class_Terminate (Me+1): stops the reports, destroys the windows newest first, unregisters; ret 4
void g_005839E0(guest_cpu* cpu);  // slot 0x1C (Me, &message): adds a message to report; ret 8
void g_00583B30(guest_cpu* cpu);  // slot 0x20 (Me, &window, &message, &wParam, lParam Variant, &result): sends a message; ret 24
void g_00583BD0(guest_cpu* cpu);  // slot 0x24 (Me, &result): the registered class name; ret 8
void g_00583C60(guest_cpu* cpu);  // slot 0x28 (Me, &message, ignored): removes a message; ret 12
void g_00583D30(guest_cpu* cpu);  // slot 0x2C (Me, &owner): the object told of the messages; ret 8
void g_00583DF0(guest_cpu* cpu);  // slot 0x30 (Me, &name, &colour, &style, &cursor, &icon, &small icon, &class extra, &window extra, &result): registers the class; ret 40
void g_00583FD0(guest_cpu* cpu);  // slot 0x34 (Me, &exstyle, &style, &class choice, &x, &y, &w, &h, &title, &parent, &menu, param, &result): creates a window; ret 52
void g_005842D0(guest_cpu* cpu);  // slot 0x38 (Me, window, &result): destroys a remembered window; ret 12
void g_00584440(guest_cpu* cpu);  // slot 0x44 (Me, &name, &result): address of the named function; ret 12
void g_00584500(guest_cpu* cpu);  // slot 0x48 (Me, &result): address of the message table's first element; ret 8
void g_005845E0(guest_cpu* cpu);  // slot 0x4C (Me, &offset, &value): a Long into the code; ret 12
void g_00584610(guest_cpu* cpu);  // slot 0x50 (Me, &offset, &target): a relative call into the code; ret 12
void g_00584650(guest_cpu* cpu);  // slot 0x54 (Me, &result): the Static word's value, 0; ret 8

// ThunkClassB: subclasses a window with code it assembles and reports the
// messages of two lists to its owner.
void g_00584680(guest_cpu* cpu);  // Class_Initialize (Me+1): assembles and patches the code; ret 4
void g_005848C0(guest_cpu* cpu);  // Class_Terminate (Me+1): ends the subclassing if active; ret 4
void g_00584950(guest_cpu* cpu);  // slot 0x1C (Me, &message, &list): adds to list 1 or 2; ret 12
void g_005849E0(guest_cpu* cpu);  // slot 0x20 (Me, message, wParam, lParam, &result): the previous window procedure; ret 20
void g_00584A70(guest_cpu* cpu);  // slot 0x24 (Me, &message, &list): removes from list 1 or 2; ret 12
void g_00584B00(guest_cpu* cpu);  // slot 0x28 (Me, &window, &owner): subclasses the window; ret 12
void g_00584C30(guest_cpu* cpu);  // slot 0x2C (Me): restores the previous window procedure; ret 4
void g_00584CF0(guest_cpu* cpu);  // slot 0x38 (Me, &message, &count, &table, &list): the add rule; ret 20
void g_00584E20(guest_cpu* cpu);  // slot 0x3C (Me, &message, &count, &table, &list): the remove rule; ret 20
void g_00584ED0(guest_cpu* cpu);  // slot 0x40 (Me, &name, &result): address of the named function; ret 12
void g_00584F90(guest_cpu* cpu);  // slot 0x44 (Me, &table, &result): address of the table's first element; ret 12
void g_00585070(guest_cpu* cpu);  // slot 0x48 (Me, &offset, &value): a Long into the code; ret 12
void g_005850A0(guest_cpu* cpu);  // slot 0x4C (Me, &offset, &target): a relative call into the code; ret 12
void g_005850E0(guest_cpu* cpu);  // slot 0x50 (Me, &result): the Static word's value, 0; ret 8
