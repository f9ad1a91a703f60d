// Game data files and sprite loading: the picture table and its loader,
// alpha textures, the one-pixel trim, the surface reload, the in-place
// compression of byte arrays, and the pack members the game extracts into
// temporary folders with their removal.
#pragma once
#include "machine/cpu.h"

// ---- the picture table ----------------------------------------------------------------
// Form1 methods (Me first; eax 0).
void g_004F3700(guest_cpu* cpu);  // picture loader: (&name, &as texture, four Optional source edges, &keyed, &index); 36 bytes
void g_004F2390(guest_cpu* cpu);  // alpha texture from a colour and a mask surface: (&colour, &mask, &result); 16 bytes
void g_004F5EA0(guest_cpu* cpu);  // one-pixel trim of an entry: (&index); 8 bytes
void g_004F04F0(guest_cpu* cpu);  // remakes the surface of every entry from its file: (); 4 bytes

// ---- the picture sets and collision outlines (Form1 methods; Me first; eax 0) ----------
void g_004EF710(guest_cpu* cpu);  // Form1 0x81C: collision outline of an entry, from its cache file or a scan: (&index); 8 bytes
void g_004F7290(guest_cpu* cpu);  // Form1 0x834: loads a stage's status-display, ship, item and ticker set: (); 4 bytes
void g_004FCB10(guest_cpu* cpu);  // Form1 0x83C: rebuilds the standard front-end and screen set: (); 4 bytes

// ---- byte-array compression (module Functions; eax = the zlib status) -----------------
void g_0057F6D0(guest_cpu* cpu);  // compress in place: (&Data()); 4 bytes
void g_0057F8A0(guest_cpu* cpu);  // uncompress in place: (&Data(), &plain length); 8 bytes

// ---- pack members (Form1 methods, Me first; eax 0) ----------------------------------
void g_004A7170(guest_cpu* cpu);  // slot 0x720 (&request, &base folder, &remember, &result String): extracts the members, result = their folder
void g_004A8250(guest_cpu* cpu);  // slot 0x724 (&folder): deletes the extracted files, the folder and the empty parent

// The stage data file (Form1 methods, Me first; eax 0).
void g_004C7010(guest_cpu* cpu);  // slot 0x778 (Me, &file number, &n, result): n bytes of the file as a trimmed String, the seven letters replaced
void g_004C72C0(guest_cpu* cpu);  // slot 0x77C (Me, &stage pack request, &loading picture, result): loads one stage; result False
