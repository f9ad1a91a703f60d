// The project structures of the loaded game image, the main form built from
// them, the program start (ThunRTMain) and the built-in members every form
// class carries. The image is the user's file: every structure is read through
// the checked readers below, so a damaged image fails with a message.
#pragma once
#include <cstdint>
#include <cstddef>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : uint32_t {
    VB_HEADER_ADDR = 0x409154u,        // project header of the game image
    VB_HDR_SUBMAIN = 0x2C, VB_HDR_PROJINFO = 0x30, VB_HDR_FORMS = 0x44,
    VB_PI_OBJTAB = 0x04,               // project information -> object table
    VB_OT_COUNT = 0x2A, VB_OT_DESCS = 0x30,
    VB_DESC_SIZE = 48,                 // object descriptor
    VB_OD_INFO = 0x00, VB_OD_DATA = 0x08, VB_OD_SDATA = 0x0C, VB_OD_MODDATA = 0x10,
    VB_OD_SBLOCK = 0x14, VB_OD_NAME = 0x18, VB_OD_SOFF = 0x24, VB_OD_FLAGS = 0x28,
    VB_OD_FLAG_FORM = 0x80, VB_OD_FLAG_SUNLINKED = 0x02,
    VB_OI_INSTREC = 0x1C, VB_OI_NCTL = 0x58, VB_OI_CTLS = 0x5C, VB_OI_NMETH = 0x60, VB_OI_METHS = 0x68,
    VB_FORM_BASE = 0x6F8,              // first method slot of a form's vtable
    VB_NAME_MAX = 64,                  // longest object name compared (with its NUL)
    VB_THUNK_SCAN = 16,                // the jump of a method thunk lies within this many bytes
    VB_ARRAY_MAX_BYTES = 0x4000000u,   // largest fixed array allocated
    VB_ARRAY_MAX_COUNT = 1000000u,
    // Fixed addresses of the game.
    VB_FORM_LOAD = 0x54F580u, VB_TIMER1_TIMER = 0x54E430u, VB_PLAYVIDEO = 0x551930u,
    VB_SOUND_ENABLED = 0x58806Eu,
    VB_FORM1_INSTANCE = 0x5882BCu,     // the game's Form1 object variable (As New)
    // Fixed handles.
    VB_HWND_FORM = 0x10001u,
    FORM_REC_MAX = 32,                 // forms whose caption, position and size are kept
    FORM_TWIPS_W = 12000, FORM_TWIPS_H = 9000,  // default size of a form (800 x 600 pixels)
};

extern vbc* g_cls_form1;     // the main form's class
extern uint32_t g_form1;     // its instance
extern uint32_t g_vb_header; // the project header in use (VB_HEADER_ADDR until ThunRTMain names one)
extern int g_port_sound;     // the launcher's sound choice (1 on, 0 off), read when the project starts
void rt_set_sound(int on);   // stores the launcher's sound choice in g_port_sound

// Checked readers of the game image: 1 and the value, or 0 when the bytes are not in guest memory.
int vbi_rd32(uint32_t a, uint32_t* out);
int vbi_rd16(uint32_t a, uint32_t* out);
int vbi_rd8(uint32_t a, uint32_t* out);
int vbi_str(uint32_t a, char* out, size_t cap);  // NUL-terminated text cut to cap - 1 bytes; length, or -1 unreadable

uint32_t vb_object_table();                                 // address of the object table, 0 when unreadable
int vb_object_count();                                      // number of object descriptors (0 when unreadable)
uint32_t vb_object_desc(int i);                             // address of descriptor i
uint32_t vb_find_object(const char* name, uint32_t* desc);  // information block of the named object, or 0
uint32_t vb_find_info(uint32_t info);                       // descriptor whose information block is info, or 0
int vb_thunk_target(uint32_t t, uint32_t* target);          // 1 and the procedure a method or event thunk jumps to
vbc* vbc_create_vb(const char* name, uint32_t base, uint32_t* size);  // class from the method table, or null
int init_arrays_from(const char* name, uint32_t desc, uint32_t block); // fixed arrays allocated
int vb_init_module_arrays();                                // every module's arrays and Static links
int vb_init_instance_arrays(const char* name, uint32_t inst); // an instance's arrays and Static block

void vb_ThunkRTMain(guest_cpu* cpu);   // ThunRTMain(header): builds Form1, runs Form_Load and Timer1_Timer; ends with rt_exit
void form1_PlayVideo(guest_cpu* cpu);  // over guest 0x551930: (Me, &file name, word); logs, skips the video; eax 0; rm 12
void vb_form_builtins(vbc* c);         // the built-in members below, installed on a form class

// Form built-ins (object first; eax 0 unless noted).
void form_Show(guest_cpu* cpu);            // +0x2B0 (Modal, Owner Variants by value): logs; rm 36
void form_get_hWnd(guest_cpu* cpu);        // +0x58 (&out): 0x10001; rm 8
void form_get_WindowState(guest_cpu* cpu); // +0x98 (&out): Integer 0; rm 8
void form_put_Caption(guest_cpu* cpu);     // +0x54 (BSTR): logs and keeps a copy; rm 8
void form_get_Caption(guest_cpu* cpu);     // +0x50 (&out): new BSTR of the kept caption; rm 8
void form_noarg_2B4(guest_cpu* cpu);       // +0x2B4: logs; rm 4
void form_get_Left(guest_cpu* cpu);        // +0x70 (&out Single twips); rm 8
void form_put_Left(guest_cpu* cpu);        // +0x74 (Single); rm 8
void form_get_Top(guest_cpu* cpu);         // +0x78
void form_put_Top(guest_cpu* cpu);         // +0x7C
void form_get_Width(guest_cpu* cpu);       // +0x80
void form_put_Width(guest_cpu* cpu);       // +0x84
void form_get_Height(guest_cpu* cpu);      // +0x88
void form_put_Height(guest_cpu* cpu);      // +0x8C

void forms_reset_for_tests();  // forget the main form, the form records and the header
