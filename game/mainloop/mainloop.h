// Game start-up, main loop and input: every translated procedure of the
// folder, one line each. The helpers shared by its files, the routing tables
// and the test seams are in mainloop_internal.h.
#pragma once
#include "machine/cpu.h"
#include "game/mainloop/thunks.h"   // the 299 method thunks (generated)

// Entry stub.
void g_004087A4(guest_cpu* cpu);  // pushes the project header and enters ThunRTMain

// Declare stubs: called like the declared function; arguments stay for it.
void g_0040D100(guest_cpu* cpu); void g_0040D144(guest_cpu* cpu); void g_0040D18C(guest_cpu* cpu);
void g_0040D1CC(guest_cpu* cpu); void g_0040D210(guest_cpu* cpu); void g_0040D258(guest_cpu* cpu);
void g_0040D2A0(guest_cpu* cpu); void g_0040D33C(guest_cpu* cpu); void g_0040D384(guest_cpu* cpu);
void g_0040D424(guest_cpu* cpu); void g_0040D4F8(guest_cpu* cpu); void g_0040DC50(guest_cpu* cpu);
void g_0040DC9C(guest_cpu* cpu); void g_0040DCE8(guest_cpu* cpu); void g_0040DD34(guest_cpu* cpu);
void g_0040DD80(guest_cpu* cpu); void g_0040DDE8(guest_cpu* cpu); void g_0040DE2C(guest_cpu* cpu);
void g_0040DE78(guest_cpu* cpu); void g_0040EA18(guest_cpu* cpu); void g_0040F710(guest_cpu* cpu);
void g_0040F750(guest_cpu* cpu); void g_0040F794(guest_cpu* cpu); void g_0040F7DC(guest_cpu* cpu);
void g_0040FC18(guest_cpu* cpu); void g_0040FC6C(guest_cpu* cpu); void g_0040FCB0(guest_cpu* cpu);
void g_0040FDE4(guest_cpu* cpu); void g_0040FE30(guest_cpu* cpu); void g_0040FE7C(guest_cpu* cpu);
void g_0041025C(guest_cpu* cpu); void g_0041035C(guest_cpu* cpu); void g_004103A0(guest_cpu* cpu);
void g_0041040C(guest_cpu* cpu); void g_00410454(guest_cpu* cpu); void g_00410534(guest_cpu* cpu);
void g_0041057C(guest_cpu* cpu); void g_004105CC(guest_cpu* cpu); void g_00413AA4(guest_cpu* cpu);
void g_00413AEC(guest_cpu* cpu); void g_0042AA10(guest_cpu* cpu); void g_0042AA5C(guest_cpu* cpu);

// Start-up and the main cycle (Form1 methods, Me first; eax 0).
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

// The stage play loop (Form1 methods, Me first; eax 0).
void g_004A6370(guest_cpu* cpu);  // slot 0x708 (Me): empties every entity pool, fresh scene state
void g_00505950(guest_cpu* cpu);  // slot 0x85C (Me, &interval ms): frame pacing and frame skip
void g_0053D170(guest_cpu* cpu);  // slot 0x950 (Me): the game run of one stage
void g_00575FF0(guest_cpu* cpu);  // module (&template, &script, &clock, &y, &x): new object in the first free slot

// Priorities (Form1 methods, (Me); eax 0).
void g_005294A0(guest_cpu* cpu);  // raise: class 0x20, thread +1
void g_00529550(guest_cpu* cpu);  // lower: class 0x40, thread -2
void g_00529600(guest_cpu* cpu);  // restore: class 0x20, thread 0

// Action tests (Form1 methods). (Me, &action, &row, &result) for the first;
// (Me, &row, &result) for the others; (Me, &result) for the menu key. The
// result is a Boolean stored through the result address; eax 0.
void g_0054FE40(guest_cpu* cpu);  // action test: primary or alternate key of (row, action) down
void g_0054FEF0(guest_cpu* cpu);  // BEAM, False while the controls are locked
void g_0054FFB0(guest_cpu* cpu);  // FORCEMODE
void g_00550060(guest_cpu* cpu);  // FORCE
void g_00550110(guest_cpu* cpu);  // ROTATION
void g_005501C0(guest_cpu* cpu);  // SUPERNOVA, False while the controls are locked
void g_00550280(guest_cpu* cpu);  // SHOOT, False while the controls are locked
void g_00550340(guest_cpu* cpu);  // menu confirm: SHOOT or BEAM, or Space, or Enter
void g_00550410(guest_cpu* cpu);  // LEFT
void g_005504B0(guest_cpu* cpu);  // UP
void g_00550560(guest_cpu* cpu);  // RIGHT
void g_00550610(guest_cpu* cpu);  // DOWN
void g_005506C0(guest_cpu* cpu);  // menu back: FORCE or FORCEMODE, or Escape
void g_00550790(guest_cpu* cpu);  // menu key: any of the three menu keys down

// The DirectInput module (called directly; each removes its arguments).
void g_00577F60(guest_cpu* cpu);  // (): DirectInput and the keyboard device
void g_005780C0(guest_cpu* cpu);  // (): poll every device into KeyState
void g_00578640(guest_cpu* cpu);  // (): release the devices
void g_00578F40(guest_cpu* cpu);  // (&joystick): set one joystick device up
void g_00579150(guest_cpu* cpu);  // (): find and set up joysticks 0 and 1

// Key names.
void g_00578820(guest_cpu* cpu);  // (code Long by value): eax = new String

// Force-feedback effects.
void g_00579BA0(guest_cpu* cpu);  // (&result record, &joystick Variant): fills ForceEffects(j), copy in result
void g_00579CA0(guest_cpu* cpu);  // (&joystick): chooses an effect type and creates the effect
void g_0057A190(guest_cpu* cpu);  // (&strength, &joystick optional Variant): start, both when missing
void g_0057A3C0(guest_cpu* cpu);  // (&joystick optional Variant): stop, both when missing

// Module helpers (called directly; each removes its arguments).
void g_005761A0(guest_cpu* cpu);  // game log (&text): appends one line to DataFolder & the log name
void g_00576270(guest_cpu* cpu);  // field splitter (&result, text, n, &delimiter, &other): the n-th field
void g_00577BC0(guest_cpu* cpu);  // desktop height: eax = bottom of the desktop rectangle
void g_00577C00(guest_cpu* cpu);  // temporary folder (&result Variant): with a trailing backslash, or ""
void g_00577E70(guest_cpu* cpu);  // colour (&r, &g, &b, &a Singles): eax = ARGB
void g_00585110(guest_cpu* cpu);  // message pump
void g_00585170(guest_cpu* cpu);  // data folders (&app, &sub, &trailing, &folder id, &prefer): eax True
void g_00585CB0(guest_cpu* cpu);  // path exists (&path Variant, &files only): eax Boolean
void g_00585D90(guest_cpu* cpu);  // Windows version flags: eax True above major version 5
void g_00585EE0(guest_cpu* cpu);  // version and screen query (&major, &minor, &build low, &build high, &nt Variants)
void g_00586100(guest_cpu* cpu);  // special folder path (&folder id): eax = new String
void g_00586220(guest_cpu* cpu);  // cut at NUL (&text): eax = new String
