// Import binding table: __vba functions: strings, objects, errors, conversions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_vba[] = {
    {nullptr, nullptr, nullptr},
};
