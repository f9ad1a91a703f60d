// Import binding table: ThunRTMain, __vbaNew2, DllFunctionCall, __vbaEnd and ExitProcess.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports[] = {
    {nullptr, nullptr, nullptr},
};
