// Import binding table: vbogg music and winmm functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_sound[] = {
    {nullptr, nullptr, nullptr},
};
