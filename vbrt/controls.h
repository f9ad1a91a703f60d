// The controls on the game's forms: a getter slot per control on the form
// class hands out one guest object per control (its own small host class,
// made on first use) that answers the few properties the game touches.
// Timer controls remember whether they are enabled; vbtimer.h fires them.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : uint32_t {
    CTL_MAX = 96,                 // control records for the whole run
    CTL_NAME_MAX = 48,            // "%s.%s" of form and control
    CTL_SLOTS = 256,              // slots of a control class
    CTL_OBJ_SIZE = 64,
    CTL_GETTER_BASE = 0x2F8,      // getter of control i at 0x2F8 + 4 i
    CTL_INDEX_MAX = 63,
    CTL_DESC_SIZE = 40,
    CTL_D_INDEX = 0x0C, CTL_D_EVENTS = 0x18, CTL_D_NAME = 0x20,
    CTL_EV_FIRST = 0x18,          // word of the event table: thunk of the first event
    CTL_TIMER_PERIOD_MS = 30,
    CTL_ENABLED_LOG_MAX = 30,
    CTL_TEXT_LOG_MAX = 50,        // "Caption" and "Text" lines per process
    CTL_DRIVE_FORM1_INDEX = 2,    // Form1's drive list
    CTL_DRIVE_COUNT = 1,          // drives a drive list offers: the one virtual drive C:
    PIC_HWND = 0x10002u,          // fixed window handle of a picture box
};

struct ctl_rec {
    uint32_t form;          // the form object the control belongs to
    uint32_t obj;           // the control's guest object
    int32_t index;
    char name[CTL_NAME_MAX];
    vbc* cls;
    uint32_t timer_proc;    // Timer event procedure, 0 for none
    int32_t enabled;        // 0 or 1
    uint32_t next_tick;     // clock (ms) at which the timer is due
    int32_t list_index;     // drive list: the selected entry (0 = the current drive)
};

extern ctl_rec g_ctl[CTL_MAX];
extern int g_nctl;

void vb_form_controls(vbc* c);           // getter slots for every control of the form named like the class
void form_get_control(guest_cpu* cpu);   // (form): eax = the control object, AddRef'd; rm 4
ctl_rec* ctl_find_obj(uint32_t obj);     // the record of a control object, or null
void ctl_put_Enabled(guest_cpu* cpu);    // +0x5C (Boolean): logs, starts or stops the timer; rm 8
void file_put_Path(guest_cpu* cpu);      // +0xAC (BSTR) of "File" controls: logs; rm 8
void pic_get_hWnd(guest_cpu* cpu);       // +0x1C0 (&out) of "Picture" controls: 0x10002; rm 8
void ctl_put_Caption(guest_cpu* cpu);    // +0x54 (BSTR) of labels and buttons: logs; rm 8
void ctl_put_Text(guest_cpu* cpu);       // +0xA4 (BSTR) of text boxes: logs; rm 8
void drive_get_Drive(guest_cpu* cpu);    // +0xA8 (&BSTR out) of drive lists: the selected drive ("c:"); rm 8
void drive_put_Drive(guest_cpu* cpu);    // +0xAC (BSTR): selects the drive by its letter, else Err 68; rm 8
void drive_get_ListCount(guest_cpu* cpu); // +0xB0 (&Integer out): the number of drives; rm 8
void drive_get_ListIndex(guest_cpu* cpu); // +0xB8 (&Integer out): the selected entry; rm 8
void drive_put_ListIndex(guest_cpu* cpu); // +0xBC (Integer): selects an entry, else Err 380; rm 8
void controls_reset_for_tests();         // forget every record
