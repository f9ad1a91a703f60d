// Import binding table: rtc library functions, mostly by ordinal.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/datetime.h"
#include "vbrt/rtc.h"

const rt_import g_rt_imports_rtc[] = {
    {"MSVBVM60.DLL", "#609", rtc_GetDateBstr},       // rtcGetDateBstr (Date$)
    {"MSVBVM60.DLL", "#611", rtc_GetTimeBstr},       // rtcGetTimeBstr (Time$)
    {"MSVBVM60.DLL", "#546", rtc_GetPresentDate},    // rtcGetPresentDate (Now)
    {"MSVBVM60.DLL", "#542", rtc_GetDayOfMonth},     // rtcGetDayOfMonth (Day)
    {"MSVBVM60.DLL", "#545", rtc_GetMonthOfYear},    // rtcGetMonthOfYear (Month)
    {"MSVBVM60.DLL", "#535", rtc_GetTimer},          // rtcGetTimer (Timer)
    {"MSVBVM60.DLL", "#594", rtc_Randomize},         // rtcRandomize
    {"MSVBVM60.DLL", "#593", rtc_RandomNext},        // rtcRandomNext (Rnd)
    {"MSVBVM60.DLL", "#689", rtc_GetSetting},        // rtcGetSetting
    {"MSVBVM60.DLL", "#533", rtc_ChangeDrive},       // rtcChangeDrive (ChDrive)
    {"MSVBVM60.DLL", "#530", rtc_ChangeDir},         // rtcChangeDir (ChDir)
    {"MSVBVM60.DLL", "#616", rtc_LeftCharBstr},      // rtcLeftCharBstr (Left$)
    {"MSVBVM60.DLL", "#618", rtc_RightCharBstr},     // rtcRightCharBstr (Right$)
    {"MSVBVM60.DLL", "#631", rtc_MidCharBstr},       // rtcMidCharBstr (Mid$)
    {"MSVBVM60.DLL", "#617", rtc_LeftCharVar},       // rtcLeftCharVar (Left)
    {"MSVBVM60.DLL", "#619", rtc_RightCharVar},      // rtcRightCharVar (Right)
    {"MSVBVM60.DLL", "#632", rtc_MidCharVar},        // rtcMidCharVar (Mid)
    {"MSVBVM60.DLL", "#520", rtc_TrimVar},           // rtcTrimVar (Trim)
    {"MSVBVM60.DLL", "#524", rtc_RightTrimVar},      // rtcRightTrimVar (RTrim)
    {"MSVBVM60.DLL", "#528", rtc_UpperCaseVar},      // rtcUpperCaseVar (UCase)
    {"MSVBVM60.DLL", "#525", rtc_SpaceBstr},         // rtcSpaceBstr (Space$)
    {"MSVBVM60.DLL", "#526", rtc_SpaceVar},          // rtcSpaceVar (Space)
    {"MSVBVM60.DLL", "#607", rtc_StringVar},         // rtcStringVar (String)
    {"MSVBVM60.DLL", "#537", rtc_BstrFromAnsi},      // rtcBstrFromAnsi (Chr$)
    {"MSVBVM60.DLL", "#608", rtc_VarBstrFromAnsi},   // rtcVarBstrFromAnsi (Chr)
    {"MSVBVM60.DLL", "#516", rtc_AnsiValueBstr},     // rtcAnsiValueBstr (Asc)
    {"MSVBVM60.DLL", "#581", rtc_R8ValFromBstr},     // rtcR8ValFromBstr (Val)
    {"MSVBVM60.DLL", "#712", rtc_Replace},           // rtcReplace
    {"MSVBVM60.DLL", "#670", rtc_CommandVar},        // rtcCommandVar (Command)
    {"MSVBVM60.DLL", "#592", rtc_IsMissing},         // rtcIsMissing
    {"MSVBVM60.DLL", "#588", rtc_Rgb},               // rtcRgb
    {"MSVBVM60.DLL", "#595", rtc_MsgBox},            // rtcMsgBox
    {"MSVBVM60.DLL", "#644", rt_VarPtr},             // VarPtr
    {"MSVBVM60.DLL", "#598", rtc_DoEvents},          // rtcDoEvents
    // Conversions the game reaches through import slots whose function only
    // its image names (the error form's description, Str of a number).
    {"MSVBVM60.DLL", "#652", rtc_VarFromError},      // rtcVarFromError (Error)
    {"MSVBVM60.DLL", "rtcVarFromError", rtc_VarFromError},
    {"MSVBVM60.DLL", "#651", rtc_BstrFromError},     // rtcBstrFromError (Error$)
    {"MSVBVM60.DLL", "rtcBstrFromError", rtc_BstrFromError},
    {"MSVBVM60.DLL", "#613", rtc_VarStrFromVar},     // rtcVarStrFromVar (Str)
    {"MSVBVM60.DLL", "rtcVarStrFromVar", rtc_VarStrFromVar},
    {"MSVBVM60.DLL", "#536", rtc_StrFromVar},        // rtcStrFromVar (Str$)
    {"MSVBVM60.DLL", "rtcStrFromVar", rtc_StrFromVar},
    {"MSVBVM60.DLL", "#642", rtc_VarFromVar},        // rtcVarFromVar (CVar)
    {"MSVBVM60.DLL", "rtcVarFromVar", rtc_VarFromVar},
    {"MSVBVM60.DLL", "#660", rtc_VarFromFormatVar},  // rtcVarFromFormatVar (Format)
    {"MSVBVM60.DLL", "rtcVarFromFormatVar", rtc_VarFromFormatVar},
    {nullptr, nullptr, nullptr},
};
