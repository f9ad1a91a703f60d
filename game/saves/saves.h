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
