// The game's media layer: everything other game code reaches DirectX,
// force feedback and GDI through.
#pragma once
#include "machine/cpu.h"

// ---- frame drawing: pixel format, presentation, sprite quads, sprite drawing,
// ---- back-buffer decorations, rumble requests, GDI text
void g_004D0720(guest_cpu* cpu);  // slot 0x9E4 (Me, &surface, &rop, &ret Integer): whether a raster-operation blit works
void g_004D08D0(guest_cpu* cpu);  // slot 0x780 (Me, &r, &g, &b, &ret Long): native pixel value of a colour
void g_004D09C0(guest_cpu* cpu);  // slot 0x784 (Me, &colour, &ret Long): bits 8..15
void g_004D0A40(guest_cpu* cpu);  // slot 0x788 (Me, &colour, &ret Long): the low byte
void g_004D0AB0(guest_cpu* cpu);  // slot 0x9E8 (Me, mask, &divisor, &multiplier): conversion factors of a colour mask
void g_004D0B40(guest_cpu* cpu);  // slot 0x78C (Me): log line, then the priority lowered
void g_004D0C00(guest_cpu* cpu);  // slot 0x790 (Me): restores every DirectDraw surface
void g_004D0CD0(guest_cpu* cpu);  // slot 0x9EC (Me, &ret Integer): whether the display can be drawn to
void g_004D0D80(guest_cpu* cpu);  // slot 0x794 (Me, &keep back buffer): shows the finished frame
void g_004D1190(guest_cpu* cpu);  // slot 0x798 (Me, &index, x, y, &use quad): a sprite at a point
void g_004D13C0(guest_cpu* cpu);  // slot 0x79C (Me, &index, left, top, right, bottom, &use quad): a sprite stretched
void g_005060E0(guest_cpu* cpu);  // slot 0x860 (Me, &index, x, y): quad corners at a point
void g_00506270(guest_cpu* cpu);  // slot 0x864 (Me, &index, left, top, right, bottom): quad corners on a rectangle
void g_005063A0(guest_cpu* cpu);  // slot 0x868 (Me, &index, &tl, &tt, &tr, &tb): quad texture coordinates
void g_005064E0(guest_cpu* cpu);  // slot 0x86C (Me, &index, r, g, b, a): quad colour
void g_005065F0(guest_cpu* cpu);  // slot 0x870 (Me, index, &src, &dst, &r, &g, &b, &a, angle): the whole quad
void g_00506EA0(guest_cpu* cpu);  // slot 0x874 (Me): opens a drawing group
void g_005071C0(guest_cpu* cpu);  // slot 0x878 (Me): closes a drawing group
void g_005072D0(guest_cpu* cpu);  // slot 0x87C (Me, index, &additive): draws one quad with the state cache
void g_005296B0(guest_cpu* cpu);  // slot 0x918 (Me, &drop folder): drops the last sprite entry
void g_00529870(guest_cpu* cpu);  // slot 0x91C (Me, &level, &frames, &player): queues a rumble request
void g_005299B0(guest_cpu* cpu);  // slot 0x920 (Me): runs the rumble requests of one frame
void g_00529BC0(guest_cpu* cpu);  // slot 0x924 (Me): screen shake
void g_00529FD0(guest_cpu* cpu);  // slot 0x928 (Me, &x1, &y1, &x2, &y2, &len, &thick, &colour): box corner brackets
void g_0057DD50(guest_cpu* cpu);  // (&text, x, y, &dc, &colour, &back colour, &opaque): writes a text
void g_0057DE40(guest_cpu* cpu);  // (&dc, &face, height): creates and selects the game font
void g_0057DF40(guest_cpu* cpu);  // (&dc): restores the previous font, deletes the game font
void g_0057DF80(guest_cpu* cpu);  // (dc, &text, &width Single, &height Single): measures a text

// ---- DirectX start-up and shut-down, display surfaces, DirectX error report
void g_004FE710(guest_cpu* cpu);  // slot 0x840 (Me): releases every DirectX object, GameState 10, unloads the forms
void g_004FEE90(guest_cpu* cpu);  // slot 0x848 (Me): display mode, primary surface, back buffer, Direct3D device
void g_005027B0(guest_cpu* cpu);  // slot 0x84C (Me): media folder, window, DirectX, colour factors, angle tables, input
void g_0056A4E0(guest_cpu* cpu);  // (&error number Variant, &selector Long, &context): the error window for a DirectX error

// ---- sound slots (Form1 methods, Me first; eax 0) -------------------------------------
void g_004EE2E0(guest_cpu* cpu);  // slot 0x804 (&pack, &file, &buffer upper bound, &rate, &result Long): loads a sound into a new slot
void g_004EEAA0(guest_cpu* cpu);  // slot 0x808 (&slot, &play flags, &position, &volume, &frequency, &pan Variants): starts the slot's next buffer
void g_004EEF50(guest_cpu* cpu);  // slot 0x80C (&slot): stops every buffer of one slot
void g_004EF130(guest_cpu* cpu);  // slot 0x810: stops every slot
void g_004EF1D0(guest_cpu* cpu);  // slot 0x814: stops and releases every slot, empties the table
void g_00510070(guest_cpu* cpu);  // slot 0x8CC: stops the message voice and drops the newest slot
void g_004F5F60(guest_cpu* cpu);  // slot 0x830: loads the 43 general sound effects into their Form1 fields
void g_004EF360(guest_cpu* cpu);  // slot 0x818: releases the sprite table and the remembered extraction folders
