// Import binding table: declared kernel32, user32, gdi32, shell32, shfolder, msvbvm60 and zlib functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/rtc.h"
#include "vbrt/win32.h"

const rt_import g_rt_imports_win32[] = {
    {"shell32", "SHGetSpecialFolderPathA", sh_GetSpecialFolderPathA},
    {"shfolder", "SHGetFolderPathA", sh_GetFolderPathA},
    {"kernel32", "GetVersion", k_GetVersion},
    {"kernel32", "GetTickCount", k_GetTickCount},
    {"kernel32", "Sleep", k_Sleep},
    {"kernel32", "GetCurrentProcess", k_GetCurrentProcess},
    {"kernel32", "GetCurrentThread", k_GetCurrentThread},
    {"kernel32", "GetPriorityClass", k_GetPriorityClass},
    {"kernel32", "SetPriorityClass", k_SetPriorityClass},
    {"kernel32", "GetThreadPriority", k_GetThreadPriority},
    {"kernel32", "SetThreadPriority", k_SetThreadPriority},
    {"kernel32", "GetTempPathA", k_GetTempPathA},
    {"kernel32", "GetWindowsDirectoryA", k_GetWindowsDirectoryA},
    {"kernel32", "RtlMoveMemory", k_RtlMoveMemory},
    {"msvbvm60", "VarPtr", rt_VarPtr},  // the declared form of the run-time's own VarPtr
    {"user32", "GetDesktopWindow", u_GetDesktopWindow},
    {"user32", "GetFocus", u_GetFocus},
    {"user32", "PeekMessageA", u_PeekMessageA},
    {"user32", "TranslateMessage", u_TranslateMessage},
    {"user32", "DispatchMessageA", u_DispatchMessageA},
    {"user32", "GetDC", u_GetDC},
    {"user32", "ReleaseDC", u_ReleaseDC},
    {"gdi32", "GetDeviceCaps", g_GetDeviceCaps},
    {"zlib", "uncompress", z_uncompress},
    {"zlib", "compress", z_compress},
    {nullptr, nullptr, nullptr},
};
