// Import binding table: arrays and record descriptors, and the typed-record
// transfers of Get and Put.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"

const rt_import g_rt_imports_array[] = {
    {"MSVBVM60.DLL", "__vbaRedim", vba_Redim},
    {"MSVBVM60.DLL", "__vbaRedimPreserve", vba_RedimPreserve},
    {"MSVBVM60.DLL", "__vbaErase", vba_Erase},
    {"MSVBVM60.DLL", "__vbaAryDestruct", vba_AryDestruct},
    {"MSVBVM60.DLL", "__vbaAryConstruct2", vba_AryConstruct2},
    {"MSVBVM60.DLL", "__vbaAryLock", vba_AryLock},
    {"MSVBVM60.DLL", "__vbaAryUnlock", vba_AryUnlock},
    {"MSVBVM60.DLL", "__vbaUbound", vba_Ubound},
    {"MSVBVM60.DLL", "__vbaAryCopy", vba_AryCopy},
    {"MSVBVM60.DLL", "__vbaCopyBytes", vba_CopyBytes},
    {"MSVBVM60.DLL", "__vbaRecDestruct", vba_RecDestruct},
    {"MSVBVM60.DLL", "__vbaRecAssign", vba_RecAssign},
    {"MSVBVM60.DLL", "__vbaPut3", vba_Put3},
    {"MSVBVM60.DLL", "__vbaGet3", vba_Get3},
    {"MSVBVM60.DLL", "__vbaPutOwner3", vba_PutOwner3},
    {"MSVBVM60.DLL", "__vbaGetOwner3", vba_GetOwner3},
    {nullptr, nullptr, nullptr},
};
