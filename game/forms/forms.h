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

// DrawnControl: the window-effect user control (a soft drop shadow along its
// form's window and fades of that window). Slots are those of drawnc::.
void g_0057FCA0(guest_cpu* cpu);  // (Me, &result): EffectsSupported; ret 8
void g_0057FD10(guest_cpu* cpu);  // (Me, &result): whether the system animates menus; ret 8
void g_0057FDA0(guest_cpu* cpu);  // (Me, &result): whether the system draws window shadows (asked only with rounded corners); ret 8
void g_0057FE40(guest_cpu* cpu);  // (Me, &result): RoundedCorners; ret 8
void g_0057FEB0(guest_cpu* cpu);  // Get ShadowColor (Me, &result); ret 8
void g_0057FF20(guest_cpu* cpu);  // Let ShadowColor (Me, &value); ret 8
void g_00580070(guest_cpu* cpu);  // Get ShadowSize; ret 8
void g_005800E0(guest_cpu* cpu);  // Let ShadowSize (clamped to 0..99, also in the caller's variable); ret 8
void g_00580230(guest_cpu* cpu);  // Get FadeInOnShow; ret 8
void g_005802A0(guest_cpu* cpu);  // Let FadeInOnShow; ret 8
void g_005803D0(guest_cpu* cpu);  // Get FadeInDuration; ret 8
void g_00580440(guest_cpu* cpu);  // Let FadeInDuration; ret 8
void g_00580570(guest_cpu* cpu);  // Get HideShadowWhileMoving; ret 8
void g_005805E0(guest_cpu* cpu);  // Let HideShadowWhileMoving; ret 8
void g_00580710(guest_cpu* cpu);  // Get HideShadowWhileSizing; ret 8
void g_00580780(guest_cpu* cpu);  // Let HideShadowWhileSizing; ret 8
void g_005808B0(guest_cpu* cpu);  // Get SoftShadow; ret 8
void g_00580920(guest_cpu* cpu);  // Let SoftShadow; ret 8
void g_00580A50(guest_cpu* cpu);  // Get ShadowOpacity; ret 8
void g_00580AC0(guest_cpu* cpu);  // Let ShadowOpacity (Mod 256); ret 8
void g_00580C00(guest_cpu* cpu);  // Get ShadowVisible; ret 8
void g_00580C70(guest_cpu* cpu);  // Let ShadowVisible; ret 8
void g_00580DC0(guest_cpu* cpu);  // (Me, &duration, &wait): fades the container window out; ret 12
void g_00580E60(guest_cpu* cpu);  // InitProperties (Me+1): the nine defaults; ret 4
void g_00580F20(guest_cpu* cpu);  // Paint (Me+1): the design-time picture; ret 4
void g_005812A0(guest_cpu* cpu);  // ReadProperties (Me+1, bag): loads; at run time makes the helpers and shadow windows; ret 8
void g_00581C60(guest_cpu* cpu);  // Resize (Me+1): keeps the 32x32-pixel size; ret 4
void g_00581D00(guest_cpu* cpu);  // Terminate (Me+1): releases the window helper, then the subclasser; ret 4
void g_00581DE0(guest_cpu* cpu);  // WriteProperties (Me+1, bag): saves the nine properties; ret 8
void g_00582260(guest_cpu* cpu);  // container callback 1 (Me+1, five ByRef Longs): nothing; ret 24
void g_005822D0(guest_cpu* cpu);  // container callback 2 (Me+1, handled, result, &window, &message, &wParam, &lParam); ret 28
void g_005824A0(guest_cpu* cpu);  // fade window callback (Me+1, handled, result, &window, &message, &wParam, &lParam); ret 28
void g_00582540(guest_cpu* cpu);  // (Me): starts a fade with a new fade window; ret 4
void g_00582800(guest_cpu* cpu);  // (Me, &window): the fade window was created: copy of the screen, timer; ret 8
void g_00582910(guest_cpu* cpu);  // (Me, &window): one fade step on the timer; ret 8
void g_00582A50(guest_cpu* cpu);  // (Me): redraws both strips; ret 4
void g_00582B40(guest_cpu* cpu);  // (Me): redraws and moves the strips after a position change; ret 4
void g_00582CE0(guest_cpu* cpu);  // (Me, &show, &force): shows or hides both strips; ret 12
void g_00582D60(guest_cpu* cpu);  // (Me, &X, &Y, &W, &H, &vertical): draws one strip into its layered window; ret 24
void g_00583320(guest_cpu* cpu);  // (Me, &dc, &X, &Y, &W, &H, &colour): fills a rectangle; ret 28
void g_005833A0(guest_cpu* cpu);  // (Me, &level, &result): premultiplied shadow pixel of that level; ret 12
void g_00583450(guest_cpu* cpu);  // (Me, &colour, &result): an OLE colour as RGB; ret 12
void g_00583480(guest_cpu* cpu);  // (Me, &result): support check (Windows version, bits per pixel); ret 8
