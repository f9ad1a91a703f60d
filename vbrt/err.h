// The Visual Basic Err state. Soft errors of other run-time parts set it
// through vb_err_set; the game reads it back through the Err object.
// The game never jumps to an error handler here: a soft error sets Number and
// the game goes on with its next statement (as under On Error Resume Next).
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct vb_err_state {
    int32_t number;
    int32_t help_context;
    uint32_t source, description, help_file;  // BSTRs or 0
};
extern vb_err_state g_err;

enum : int { ERR_SLOTS = 20, ERR_HRESULT_LOG_MAX = 200, ERR_OBJ_SIZE = 16 };

void vb_err_set(int32_t number, const char* description_utf8);  // clears, sets Number (and Description when given)
int32_t vb_err_number();                                         // current Err.Number
void vb_err_clear();                                             // Number and HelpContext 0, the three strings freed
int32_t vb_err_from_hresult(uint32_t hr);                        // 0x800Axxxx -> xxxx, anything else itself
uint32_t vb_err_obj();                                           // the ErrObject instance (class and object made on first use)
void vb_err_reset_for_tests();                                   // forget state, class and object without freeing (fresh heap)

// Imports (bound in the run-time binding table).
void rtc_ErrObj(guest_cpu* cpu);            // no args; eax = ErrObject, AddRef'd
void vba_OnError(guest_cpu* cpu);           // 1 arg (not read); clears Err
void vba_HresultCheckObj(guest_cpu* cpu);   // (hr, obj, iface, slot offset); sets Err for hr < 0; eax = hr
void vba_ExitProc(guest_cpu* cpu);          // no effect
void vba_SetSystemError(guest_cpu* cpu);    // no effect (LastDllError stays 0)
void vba_Chkstk(guest_cpu* cpu);            // eax = bytes: lowers the caller's stack by them, zeroed
