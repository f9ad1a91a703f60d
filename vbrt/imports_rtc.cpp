// Import binding table: rtc library functions, mostly by ordinal.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_rtc[] = {
    {nullptr, nullptr, nullptr},
};
