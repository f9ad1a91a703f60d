// Scores, saved games and settings: every translated procedure of the folder,
// one line each. The folder's constants and tables are in saves_internal.h.
#pragma once
#include "machine/cpu.h"

// The options file and the default key bindings (Form1 methods, Me first; eax 0).
void g_00504BA0(guest_cpu* cpu);  // slot 0x850 (Me, row, scheme): default key codes of one row for a control scheme
void g_00504E80(guest_cpu* cpu);  // slot 0x854 (Me): option defaults, then the options file in any of its layouts
void g_00505770(guest_cpu* cpu);  // slot 0x858 (Me): writes the options file in the current layout

// The high-score table and its file (module procedures).
void g_00576B80(guest_cpu* cpu);  // (): two new random scrambling keys of 16 characters
void g_00576D70(guest_cpu* cpu);  // (&key, &position): eax = new String, the key's character at the wrapped position
void g_00576E60(guest_cpu* cpu);  // (): scrambles the table (its own inverse)
void g_005767B0(guest_cpu* cpu);  // (): eax = check value of the plain table and the keys
void g_005772E0(guest_cpu* cpu);  // (): writes the high-score file (table as it is in memory)
void g_00577610(guest_cpu* cpu);  // (): loads the high-score file, or builds, scrambles and writes the defaults
void g_00577A50(guest_cpu* cpu);  // (&RunId): ax = True when no entry holds the RunId
void g_00577A90(guest_cpu* cpu);  // (&name, &score, &RunId): eax = place 1..10 of the new entry, 11 when none

// The stage restart save (Form1 methods, Me first; eax 0).
void g_0051DC00(guest_cpu* cpu);  // slot 0x8DC (Me): deletes snapshot files 0 to 10 and their folder
void g_0051DF40(guest_cpu* cpu);  // slot 0x8E0 (Me, &trigger, &file number): writes the snapshot to an open file
void g_0051EA00(guest_cpu* cpu);  // slot 0x8E4 (Me, &trigger): removes the old file, opens file SaveSlot, writes; left open
void g_0051F0B0(guest_cpu* cpu);  // slot 0x8E8 (Me, &file number): reads the snapshot in the writer's order
void g_0051F8E0(guest_cpu* cpu);  // slot 0x8EC (Me): opens file SaveSlot for reading and reads it

// The stage save point (Form1 methods).
void g_005202B0(guest_cpu* cpu);  // slot 0x8F4 (Me, &x, &y, &size): places and restarts the save point
void g_0051FAA0(guest_cpu* cpu);  // slot 0x8F0 (Me, &phase): nine quads of the ring; phase 1 also turns, scrolls, tests the ships

// The campaign save slots (Form1 methods).
void g_00540970(guest_cpu* cpu);  // slot 0x954 (Me, &slot): continues from a slot file: restores the saved state block
void g_00541010(guest_cpu* cpu);  // slot 0x958 (Me): the save screen between stages: scores, slot grid, the slot write
// The line of save slot n (1 to 21) in the save screen's and the front end's
// listings: the free-slot text, the slot's description, or "" for a slot
// that cannot be read. A new String.
uint32_t sv_slot_description(guest_cpu* cpu, int32_t slot);

// Screenshots and thumbnails, the game-over screen and the pause menu (Form1 methods, Me first; eax 0).
void g_00520360(guest_cpu* cpu);  // slot 0x8F8 (Me): screenshot of the frame or its zoomed region, first free name
void g_00520C30(guest_cpu* cpu);  // slot 0x8FC (Me, &draw frame): F5-F10 interval and zoom, timed screenshots, zoom frame
void g_00520F50(guest_cpu* cpu);  // slot 0x900 (Me): thumbnail of the frame into the mosaic's next cell
void g_00521790(guest_cpu* cpu);  // slot 0x904 (Me, &result): game over: scores in, countdown; True to continue
void g_00524610(guest_cpu* cpu);  // slot 0x908 (Me): pause menu until resumed or left (GameState 9)

// The options window (SetupForm). Event procedures get Me + 1 through their thunk; eax 0.
void g_0057C310(guest_cpu* cpu);  // slot 0x704 (Me): load: version caption, intro availability, FontCharset, redraw, banner
void g_0057C0E0(guest_cpu* cpu);  // slot 0x700 (Me, &KeyAscii): Space/Enter Start, Esc Cancel, the accelerators; KeyAscii 0
void g_0057C9D0(guest_cpu* cpu);  // slot 0x708 (Me, &Button, &Shift, &X, &Y): button press starts dragging the window
void g_0057CA50(guest_cpu* cpu);  // slot 0x70C (Me, &Button, &Shift, &X, &Y): pointer move drags the window
void g_0057CBB0(guest_cpu* cpu);  // slot 0x710 (Me, &Button, &Shift, &X, &Y): button release stops dragging
void g_0057CC20(guest_cpu* cpu);  // slot 0x714 (Me, &Cancel): unload; End unless closed through Start
void g_0057CCA0(guest_cpu* cpu);  // slot 0x718: a control's press, passed on to slot 0x708
void g_0057CD40(guest_cpu* cpu);  // slot 0x71C: its move, passed on to slot 0x70C
void g_0057CDE0(guest_cpu* cpu);  // slot 0x720: its release, passed on to slot 0x710
void g_0057CE80(guest_cpu* cpu);  // slot 0x724 (Me): full screen, then the redraw
void g_0057CF10(guest_cpu* cpu);  // slot 0x728 (Me): intro-video switch
void g_0057CFB0(guest_cpu* cpu);  // slot 0x72C (Me): windowed
void g_0057D040(guest_cpu* cpu);  // slot 0x730 (Me): sound switch
void g_0057D0E0(guest_cpu* cpu);  // slot 0x734 (Me): blend switch
void g_0057D180(guest_cpu* cpu);  // slot 0x738 (Me): the language of the other code
void g_0057D220(guest_cpu* cpu);  // slot 0x73C (Me): the default language
void g_0057D2C0(guest_cpu* cpu);  // slot 0x740 (Me): Cancel: unloads the window (which ends the program)
void g_0057D390(guest_cpu* cpu);  // slot 0x744 (Me): Start: unloads the window and enables Form1's Timer1
void g_0057D4C0(guest_cpu* cpu);  // slot 0x748 (Me): colour depth 32 <-> 16
void g_0057D560(guest_cpu* cpu);  // slot 0x74C: another control's press, passed on to slot 0x708
void g_0057D600(guest_cpu* cpu);  // slot 0x750: its move, passed on to slot 0x70C
void g_0057D6A0(guest_cpu* cpu);  // slot 0x754: its release, passed on to slot 0x710

// The options window's drawing (SetupForm).
void g_0057AA70(guest_cpu* cpu);  // slot 0x6F8 (Me, ordinary): indicators, captions and character sets from the settings
void g_0057A560(guest_cpu* cpu);  // slot 0x6FC (Me + 1): the rounded window shape with its 800 ms opening
void g_0057D740(guest_cpu* cpu);  // slot 0x758 (Me + 1): the banner timer: the scan line down the picture
