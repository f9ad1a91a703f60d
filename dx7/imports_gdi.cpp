// Import binding table: GDI drawing and window functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"

// Binds imported names of gdi32, user32 and shell32 to host functions, each taking the guest CPU
// as its only parameter. The null row ends the list, so new rows belong above it. Argument counts
// are not stored here: a handler removes its own words through RET, as g_TextOutA does with 5, and
// must match the import's signature.
const rt_import g_rt_imports_gdi[] = {
    {"gdi32", "CreateFontA", g_CreateFontA},
    {"gdi32", "CreatePen", g_CreatePen},
    {"gdi32", "CreateRoundRectRgn", g_CreateRoundRectRgn},
    {"gdi32", "DeleteObject", g_DeleteObject},
    {"gdi32", "SelectObject", g_SelectObject},
    {"gdi32", "SetBkMode", g_SetBkMode},
    {"gdi32", "SetBkColor", g_SetBkColor},
    {"gdi32", "SetTextColor", g_SetTextColor},
    {"gdi32", "TextOutA", g_TextOutA},
    {"gdi32", "GetTextExtentPoint32A", g_GetTextExtentPoint32A},
    {"gdi32", "MoveToEx", g_MoveToEx},
    {"gdi32", "LineTo", g_LineTo},
    {"gdi32", "Ellipse", g_Ellipse},
    {"gdi32", "Arc", g_Arc},
    {"gdi32", "BitBlt", g_BitBlt},
    {"user32", "GetWindowRect", u_GetWindowRect},
    {"user32", "SetWindowRgn", u_SetWindowRgn},
    {"user32", "PaintDesktop", u_PaintDesktop},
    {"user32", "UpdateLayeredWindow", u_UpdateLayeredWindow},
    {"shell32", "ShellAboutA", sh_ShellAboutA},
    {nullptr, nullptr, nullptr},
};
