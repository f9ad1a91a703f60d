// Import binding table: VARIANT functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_var[] = {
    {nullptr, nullptr, nullptr},
};
