// The rtc library functions of the run-time that the game imports (mostly by
// ordinal): random numbers, String and Variant string functions, Val, Replace,
// settings and folders answered without effect, MsgBox, Command$, IsMissing,
// RGB, VarPtr, DoEvents, Error$, Str$ and Format of numbers. Date and time are in vbrt/datetime.h.
// Stack arguments from [esp+4]; "rm" is the argument bytes each removes.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t {
    RND_SEED_START = 0x50000u,     // g_rnd at the start of the process
    RND_MUL = 0xFD43FDu, RND_ADD = 0xC39EC3u, RND_MASK = 0xFFFFFFu,
    RTC_MSGBOX_OK = 1,
    RTC_MID_ALL = 0x7FFFFFFFu,     // Mid length when omitted
};

extern uint32_t g_rnd;  // the 24-bit random seed

uint32_t rtc_rnd_advance();            // one generator step; returns the new g_rnd
void rtc_reset_for_tests();            // g_rnd = RND_SEED_START

void rtc_Randomize(guest_cpu* cpu);       // #594 (seed Variant or omitted); eax 0; rm 4
void rtc_RandomNext(guest_cpu* cpu);      // #593 Rnd (Variant or omitted); pushes a Single in [0, 1); rm 4
void rtc_GetSetting(guest_cpu* cpu);      // #689 (app, section, key, default Variant by value); eax = default's text; rm 28
void rtc_ChangeDrive(guest_cpu* cpu);     // #533 ChDrive; no effect; eax 0; rm 4
void rtc_ChangeDir(guest_cpu* cpu);       // #530 ChDir (path); no effect, logged outside C:\QUORB; eax 0; rm 4
void rtc_LeftCharBstr(guest_cpu* cpu);    // #616 Left$ (BSTR, count); rm 8
void rtc_RightCharBstr(guest_cpu* cpu);   // #618 Right$ (BSTR, count); rm 8
void rtc_MidCharBstr(guest_cpu* cpu);     // #631 Mid$ (BSTR, start, length Variant); start < 1 fatal; rm 12
void rtc_LeftCharVar(guest_cpu* cpu);     // #617 Left (result, source, count); Null gives Null; rm 12
void rtc_RightCharVar(guest_cpu* cpu);    // #619 Right (result, source, count); rm 12
void rtc_MidCharVar(guest_cpu* cpu);      // #632 Mid (result, source, start, length Variant); start < 1 gives ""; rm 16
void rtc_TrimVar(guest_cpu* cpu);         // #520 Trim (result, source); spaces only; rm 8
void rtc_RightTrimVar(guest_cpu* cpu);    // #524 RTrim (result, source); rm 8
void rtc_UpperCaseVar(guest_cpu* cpu);    // #528 UCase (result, source); a-z and Latin-1 letters; rm 8
void rtc_SpaceBstr(guest_cpu* cpu);       // #525 Space$ (count); rm 4
void rtc_SpaceVar(guest_cpu* cpu);        // #526 Space (result, count); rm 8
void rtc_StringVar(guest_cpu* cpu);       // #607 String (result, count, character Variant); rm 12
void rtc_BstrFromAnsi(guest_cpu* cpu);    // #537 Chr$ (code); one character, low 8 bits; rm 4
void rtc_VarBstrFromAnsi(guest_cpu* cpu); // #608 Chr (result, code); rm 8
void rtc_AnsiValueBstr(guest_cpu* cpu);   // #516 Asc (BSTR); first character or 63; empty fatal; rm 4
void rtc_R8ValFromBstr(guest_cpu* cpu);   // #581 Val (BSTR); pushes the number (C locale); rm 4
void rtc_Replace(guest_cpu* cpu);         // #712 Replace (source, find, replacement, start, count, mode: 1 text, else binary); rm 24
void rtc_CommandVar(guest_cpu* cpu);      // #670 Command (result); empty String Variant; rm 4
void rtc_IsMissing(guest_cpu* cpu);       // #592 IsMissing (Variant); eax 0xFFFF or 0; rm 4
void rtc_Rgb(guest_cpu* cpu);             // #588 RGB (red, green, blue); rm 12
void rtc_MsgBox(guest_cpu* cpu);          // #595 MsgBox (prompt, buttons, title, help, context); logged, eax 1; rm 20
void rt_VarPtr(guest_cpu* cpu);           // #644 VarPtr (address); eax = it; rm 4
void rtc_DoEvents(guest_cpu* cpu);        // #598 DoEvents; pumps events (a quit request ends the run); eax 1; rm 0
void rtc_VarFromError(guest_cpu* cpu);    // #652 Error (result, number Variant or omitted); String Variant; rm 8
void rtc_BstrFromError(guest_cpu* cpu);   // #651 Error$ (number Variant or omitted); eax BSTR; rm 4
void rtc_VarStrFromVar(guest_cpu* cpu);   // #613 Str (result, Variant); number text, blank before non-negatives; rm 8
void rtc_StrFromVar(guest_cpu* cpu);      // #536 Str$ (Variant); eax BSTR; rm 4
void rtc_VarFromVar(guest_cpu* cpu);      // #642 CVar (result, Variant); deep copy; rm 8
void rtc_VarFromFormatVar(guest_cpu* cpu); // #660 Format (result, value, format, first day, first week); numbers only; rm 20

const char* rtc_error_text(int32_t number); // Visual Basic's message for a run-time error number
