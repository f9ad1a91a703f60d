// Import binding table: file numbers, file I/O, folders, Dir and FreeFile.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/vbfile.h"

const rt_import g_rt_imports_file[] = {
    {"MSVBVM60.DLL", "__vbaFileOpen", vba_FileOpen},
    {"MSVBVM60.DLL", "__vbaFileClose", vba_FileClose},
    {"MSVBVM60.DLL", "__vbaFileSeek", vba_FileSeek},
    {"MSVBVM60.DLL", "__vbaLineInputStr", vba_LineInputStr},
    {"MSVBVM60.DLL", "__vbaPrintFile", vba_PrintFile},
    {"MSVBVM60.DLL", "#529", rtc_KillFiles},
    {"MSVBVM60.DLL", "#531", rtc_MakeDir},
    {"MSVBVM60.DLL", "#532", rtc_RemoveDir},
    {"MSVBVM60.DLL", "#554", rtc_FileReset},
    {"MSVBVM60.DLL", "#568", rtc_FileSeek},
    {"MSVBVM60.DLL", "#569", rtc_FileLocation},
    {"MSVBVM60.DLL", "#570", rtc_FileLength},
    {"MSVBVM60.DLL", "#571", rtc_EndOfFile},
    {"MSVBVM60.DLL", "#578", rtc_FileLen},
    {"MSVBVM60.DLL", "#580", rtc_SetFileAttr},
    {"MSVBVM60.DLL", "#645", rtc_Dir},
    {"MSVBVM60.DLL", "#648", rtc_FreeFile},
    {nullptr, nullptr, nullptr},
};
