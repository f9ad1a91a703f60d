// The ways the game ends itself: the End statement and ExitProcess.
#pragma once
#include "machine/cpu.h"

void vb_End(guest_cpu* cpu);           // __vbaEnd: ends the run normally (exit code 0); does not return while running
void k32_ExitProcess(guest_cpu* cpu);  // ExitProcess(code): ends the run normally with that code; does not return while running
