// Import binding table: ThunRTMain, __vbaNew2, DllFunctionCall, __vbaEnd and ExitProcess.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/forms.h"
#include "vbrt/vb_end.h"
#include "vbrt/vbobject.h"

const rt_import g_rt_imports[] = {
    {"MSVBVM60.DLL", "#100", vb_ThunkRTMain},
    {"MSVBVM60.DLL", "__vbaNew2", vb_New2},
    {"MSVBVM60.DLL", "DllFunctionCall", vb_DllFunctionCall},
    {"MSVBVM60.DLL", "__vbaEnd", vb_End},
    {"KERNEL32.DLL", "ExitProcess", k32_ExitProcess},
    {nullptr, nullptr, nullptr},
};
