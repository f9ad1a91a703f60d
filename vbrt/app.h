// The App object of Visual Basic: the game's folder, names, version and the
// single-instance question, answered with fixed values that describe the game
// as installed in the virtual folder C:\QUORB.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : uint32_t {
    APP_SLOTS = 64, APP_OBJ_SIZE = 16, APP_PATH_MAX = 260,
    APP_MAJOR = 1, APP_MINOR = 7, APP_REVISION = 1085,
    GLOBAL_APP_SLOT = 0x14,        // App getter of the VB.Global class
};

extern vbc* g_cls_app;     // "VB.App", made on first use
extern uint32_t g_app;     // its one guest instance (never freed)

void glb_get_App(guest_cpu* cpu);              // VB.Global +0x14: (global, &result); result = App, AddRef'd; eax 0; rm 8
void vbapi_init_classes(vbc* global_cls);      // installs glb_get_App in the VB.Global class
void app_set_path(const char* virtual_path);   // App.Path (default "C:\QUORB"); null restores the default
const char* app_path();                        // the current App.Path text
void app_reset_for_tests();                    // forget class and instance (fresh heap and classes)

// Property getters (object, &result); each eax 0, rm 8.
void app_get_Path(guest_cpu* cpu);          // +0x50 new BSTR
void app_get_EXEName(guest_cpu* cpu);       // +0x58 "Quorb"
void app_get_Title(guest_cpu* cpu);         // +0x60 and +0xF8 "QUORB - The Vantrel"
void app_get_PrevInstance(guest_cpu* cpu);  // +0x68 Integer 0
void app_get_Major(guest_cpu* cpu);         // +0xB8 Integer 1
void app_get_Minor(guest_cpu* cpu);         // +0xC0 Integer 7
void app_get_Revision(guest_cpu* cpu);      // +0xC8 Integer 1085
