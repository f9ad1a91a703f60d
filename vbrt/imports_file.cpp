// Import binding table: file numbers, file I/O, folders, Dir and FreeFile.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_file[] = {
    {nullptr, nullptr, nullptr},
};
