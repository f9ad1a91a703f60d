// Import binding table: __vba functions: strings, objects, errors, conversions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "vbrt/err.h"
#include "vbrt/numeric.h"
#include "vbrt/objref.h"
#include "vbrt/strings.h"

// Binds the run-time's string, error, object-reference and numeric imports to the host functions
// that stand in for them. The table is pure data: a row holds no argument count or calling
// convention, so each host function must fetch its own arguments in the form its import uses;
// _CIsin and the other _CI functions, for example, receive theirs on the x87 stack. The array
// carries no length, so the all-null row has to stay last, and a row placed after it would lie
// beyond the end mark. A namespace-scope const is local to its file in C++ unless already declared
// extern, so that declaration must come from the headers above.
const rt_import g_rt_imports_vba[] = {
    // Strings
    {"MSVBVM60.DLL", "__vbaStrCopy", vba_StrCopy},
    {"MSVBVM60.DLL", "__vbaStrMove", vba_StrMove},
    {"MSVBVM60.DLL", "__vbaFreeStr", vba_FreeStr},
    {"MSVBVM60.DLL", "__vbaFreeStrList", vba_FreeStrList},
    {"MSVBVM60.DLL", "__vbaStrCat", vba_StrCat},
    {"MSVBVM60.DLL", "__vbaLenBstr", vba_LenBstr},
    {"MSVBVM60.DLL", "__vbaStrCmp", vba_StrCmp},
    {"MSVBVM60.DLL", "__vbaStrComp", vba_StrComp},
    {"MSVBVM60.DLL", "__vbaStrI4", vba_StrI4},
    {"MSVBVM60.DLL", "__vbaStrI2", vba_StrI2},
    {"MSVBVM60.DLL", "__vbaStrBool", vba_StrBool},
    {"MSVBVM60.DLL", "__vbaStrR4", vba_StrR4},
    {"MSVBVM60.DLL", "__vbaStrToAnsi", vba_StrToAnsi},
    {"MSVBVM60.DLL", "__vbaStrToUnicode", vba_StrToUnicode},
    {"MSVBVM60.DLL", "__vbaInStr", vba_InStr},
    {"MSVBVM60.DLL", "__vbaFixstrConstruct", vba_FixstrConstruct},
    {"MSVBVM60.DLL", "__vbaLsetFixstr", vba_LsetFixstr},
    {"MSVBVM60.DLL", "__vbaStrFixstr", vba_StrFixstr},
    // Err object, On Error, HRESULT checks, stack probe
    {"MSVBVM60.DLL", "#685", rtc_ErrObj},
    {"MSVBVM60.DLL", "__vbaOnError", vba_OnError},
    {"MSVBVM60.DLL", "__vbaHresultCheckObj", vba_HresultCheckObj},
    {"MSVBVM60.DLL", "__vbaExitProc", vba_ExitProc},
    {"MSVBVM60.DLL", "__vbaSetSystemError", vba_SetSystemError},
    {"MSVBVM60.DLL", "__vbaChkstk", vba_Chkstk},
    // Object references
    {"MSVBVM60.DLL", "__vbaFreeObj", vba_FreeObj},
    {"MSVBVM60.DLL", "__vbaFreeObjList", vba_FreeObjList},
    {"MSVBVM60.DLL", "__vbaObjSet", vba_ObjSet},
    {"MSVBVM60.DLL", "__vbaObjSetAddref", vba_ObjSetAddref},
    {"MSVBVM60.DLL", "__vbaCastObj", vba_CastObj},
    // Numeric conversions and maths
    {"MSVBVM60.DLL", "__vbaFpI4", vba_FpI4},
    {"MSVBVM60.DLL", "__vbaFpI2", vba_FpI2},
    {"MSVBVM60.DLL", "__vbaFpUI1", vba_FpUI1},
    {"MSVBVM60.DLL", "__vbaR8IntI4", vba_R8IntI4},
    {"MSVBVM60.DLL", "__vbaFPFix", vba_FPFix},
    {"MSVBVM60.DLL", "__vbaFPInt", vba_FPInt},
    {"MSVBVM60.DLL", "_CIsin", ci_sin},
    {"MSVBVM60.DLL", "_CIcos", ci_cos},
    {"MSVBVM60.DLL", "_CItan", ci_tan},
    {"MSVBVM60.DLL", "_CIatan", ci_atan},
    {"MSVBVM60.DLL", "_CIsqrt", ci_sqrt},
    {"MSVBVM60.DLL", "_CIexp", ci_exp},
    {"MSVBVM60.DLL", "_CIlog", ci_log},
    {"MSVBVM60.DLL", "__vbaPowerR8", vba_PowerR8},
    {"MSVBVM60.DLL", "__vbaR4Sgn", vba_R4Sgn},
    {"MSVBVM60.DLL", "__vbaI4Sgn", vba_I4Sgn},
    {"MSVBVM60.DLL", "_allmul", crt_allmul},
    {"MSVBVM60.DLL", "#589", rtc_QBColor},
    {nullptr, nullptr, nullptr},
};
