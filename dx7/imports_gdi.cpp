// Import binding table: GDI drawing and window functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_gdi[] = {
    {nullptr, nullptr, nullptr},
};
