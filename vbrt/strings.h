// String imports of the run-time library: moves and copies of String
// variables, concatenation, length, comparison, number to text, the byte
// strings of declared DLL calls, InStr and fixed-length strings.
// Arguments from [esp+4]; where right precedes left, the right-hand operand
// of the source expression is the one nearest to [esp].
#pragma once
#include "machine/cpu.h"

void vba_StrCopy(guest_cpu* cpu);          // edx = source, ecx = variable; stores a copy, frees the old; eax = copy; removes ret only
void vba_StrMove(guest_cpu* cpu);          // edx = BSTR, ecx = variable; stores it (old freed unless same); eax = it; removes ret only
void vba_FreeStr(guest_cpu* cpu);          // ecx = variable; frees, stores 0; eax = 0; removes ret only
void vba_FreeStrList(guest_cpu* cpu);      // (count, variables...); caller-cleaned
void vba_StrCat(guest_cpu* cpu);           // (right, left); eax = left & right
void vba_LenBstr(guest_cpu* cpu);          // (BSTR); eax = characters
void vba_StrCmp(guest_cpu* cpu);           // (right, left); eax = -1, 0, 1 (binary)
void vba_StrComp(guest_cpu* cpu);          // (mode, right, left); mode 1 text, else binary
void vba_StrI4(guest_cpu* cpu);            // (Long); eax = "%d"
void vba_StrI2(guest_cpu* cpu);            // (Integer); eax = "%d"
void vba_StrBool(guest_cpu* cpu);          // (Boolean); eax = "True" / "False"
void vba_StrR4(guest_cpu* cpu);            // (Single bits); eax = number text, 7 digits
void vba_StrToAnsi(guest_cpu* cpu);        // (variable, BSTR); eax = byte string stored in the variable
void vba_StrToUnicode(guest_cpu* cpu);     // (variable, byte string); eax = BSTR stored in the variable
void vba_InStr(guest_cpu* cpu);            // (mode, sought, searched, start); eax = position or 0; start < 1 fatal
void vba_FixstrConstruct(guest_cpu* cpu);  // (n, variable); eax = new BSTR of n zero units, stored
void vba_LsetFixstr(guest_cpu* cpu);       // (n, destination units, source); pads with spaces; eax = destination
void vba_StrFixstr(guest_cpu* cpu);        // (n, units); eax = new BSTR of those n units
