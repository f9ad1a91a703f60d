// GDI lines, shapes and BitBlt: the current position with MoveToEx/LineTo,
// Ellipse (white fill, pen outline) and Arc drawn with the selected pen,
// BitBlt copying or inverting rectangles of device contexts, and the
// window-related user32/shell32 Declares that mean nothing in the port.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct gdi_dc;
struct gdi_px;

enum : uint32_t {
    SRCCOPY = 0x00CC0020u,
    DSTINVERT = 0x00550009u,
    GDI_BITBLT_LOG_MAX = 10,    // unperformed BitBlt lines per process
    GDI_LINE_MAX = 99997,       // |dx| + |dy| above this: the line is not drawn
    GDI_SHAPE_MAX = 19999,      // widths or heights above this: the shape is not drawn
    GDI_ARC_POINTS_MAX = 200001,
};

void dc_dot(gdi_px* p, const gdi_dc* dc, int32_t x, int32_t y); // one pen point: w x w square at (x - w/2, y - w/2), clipped
void gdi_draw_reset_for_tests();                                 // the BitBlt log limit starts over

// gdi32.
void g_MoveToEx(guest_cpu* cpu);  // (dc, x, y, old point or 0): 1, or 0 for an invalid DC
void g_LineTo(guest_cpu* cpu);    // (dc, x, y): 1, or 0
void g_Ellipse(guest_cpu* cpu);   // (dc, l, t, r, b): 1, or 0
void g_Arc(guest_cpu* cpu);       // (dc, l, t, r, b, x1, y1, x2, y2): 1, or 0
void g_BitBlt(guest_cpu* cpu);    // (dst dc, x, y, w, h, src dc, sx, sy, rop): 1 when performed (SRCCOPY, DSTINVERT), else 0 (logged)
// user32 / shell32.
void u_GetWindowRect(guest_cpu* cpu);       // (hwnd, rect): {0, 0, display width, height}; 1
void u_SetWindowRgn(guest_cpu* cpu);        // (hwnd, region, redraw): 1
void u_PaintDesktop(guest_cpu* cpu);        // (dc): 1
void u_UpdateLayeredWindow(guest_cpu* cpu); // 9 arguments: 1
void sh_ShellAboutA(guest_cpu* cpu);        // (hwnd, app, other, icon): 1
