// Import binding table: declared kernel32, user32, gdi32, shell32, shfolder, msvbvm60 and zlib functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"

const rt_import g_rt_imports_win32[] = {
    {nullptr, nullptr, nullptr},
};
