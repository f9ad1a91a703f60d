// The VB.Global object (Load/Unload of forms, App, Screen, LoadPicture,
// SavePicture) and the Screen object it hands out.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : uint32_t {
    GLOBAL_SLOTS = 64, GLOBAL_OBJ_SIZE = 16, GLOBAL_LOAD_LOG_MAX = 4,
    SCREEN_SLOTS = 64, SCREEN_OBJ_SIZE = 16,
    SCREEN_TWIPS_PER_PIXEL = 15,
};

extern vbc* g_cls_global;   // "VB.Global"
extern vbc* g_cls_screen;   // "VB.Screen"
extern uint32_t g_screen;   // the one Screen object

void vbobj_init();                      // the VB.Global class (once; App getter included)
uint32_t vbglobal_new();                // a new 16-byte VB.Global object

void glob_Load(guest_cpu* cpu);         // +0x10 (&form variable): logs (first 4); the form stays; rm 8
void glob_get_Screen(guest_cpu* cpu);   // +0x18 (&out): the Screen object, AddRef'd; rm 8
void glob_SavePicture(guest_cpu* cpu);  // +0x40 (picture, file name BSTR): 24-bit BMP; soft Err on failure; rm 12
void glob_LoadPicture(guest_cpu* cpu);  // +0x44 (five Variants by value, &out): picture or Nothing; rm 88
void scr_get_TwipsPerPixelX(guest_cpu* cpu); // Screen +0x80 (&out Single) 15; rm 8
void scr_get_TwipsPerPixelY(guest_cpu* cpu); // Screen +0x88 (&out Single) 15; rm 8
void scr_get_Width(guest_cpu* cpu);     // Screen +0x98 (&out Single): display width in twips; rm 8
void scr_get_Height(guest_cpu* cpu);    // Screen +0x50 (&out Single): display height in twips; rm 8
void vbglobal_reset_for_tests();        // forget the classes and the Screen object
