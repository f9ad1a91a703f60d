// Import binding table: ThunRTMain, __vbaNew2, DllFunctionCall, __vbaEnd and ExitProcess.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/vb_end.h"

const rt_import g_rt_imports[] = {
    {"MSVBVM60.DLL", "__vbaEnd", vb_End},
    {"KERNEL32.DLL", "ExitProcess", k32_ExitProcess},
    {nullptr, nullptr, nullptr},
};
