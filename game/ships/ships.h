// Ships: movement, the per-frame update with the position history and the
// stage-exit flight, destruction, death, shared lives and respawn, drawing,
// the sprite-set animation step, the stop of the continuing sounds and the
// stage timeline with its catch-up, the stage background, the status display,
// the message line and the charge beam. Every
// procedure is a Form1 method (Me first; eax 0). The helpers shared by the
// folder's files are in ships_internal.h.
#pragma once
#include "machine/cpu.h"

void g_00507780(guest_cpu* cpu);  // slot 0x880 (Me): steps the animation of every sprite set
void g_005078D0(guest_cpu* cpu);  // slot 0x884 (Me, &p): moves ship p by the direction keys
void g_00507DB0(guest_cpu* cpu);  // slot 0x888 (Me): per-frame update of both ships and their history
void g_00509110(guest_cpu* cpu);  // slot 0x88C (Me): draws the living ships with their decorations
void g_0050A620(guest_cpu* cpu);  // slot 0x890 (Me, &p, &x, &y): the arrival effect of a ship
void g_0050B0D0(guest_cpu* cpu);  // slot 0x894 (Me, &p): ship p destroyed
void g_0050B710(guest_cpu* cpu);  // slot 0x898 (Me): contact, death, shared lives and respawn
void g_0050C790(guest_cpu* cpu);  // slot 0x89C (Me): stops the continuing sounds
void g_0050C9F0(guest_cpu* cpu);  // slot 0x8A0 (Me): fires the timeline's due events, advances the clock, ends the stage
void g_0050D230(guest_cpu* cpu);  // slot 0x8A4 (Me): places the scenery sprites of the recent past after a clock jump
void g_0050D490(guest_cpu* cpu);  // slot 0x8A8 (Me): draws the stage background of StageBackgroundKind
void g_005101E0(guest_cpu* cpu);  // slot 0x8D0 (Me): runs the current message part by part with its portrait
void g_00510E10(guest_cpu* cpu);  // slot 0x8D4 (Me): status display: extra lives, panel, scores, gauges, devices, chain
void g_00513940(guest_cpu* cpu);  // slot 0x8D8 (Me): the charge beam of every living ship
