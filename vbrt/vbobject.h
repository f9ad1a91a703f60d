// Object creation and declared functions: New of the game's own forms, of
// the DirectX7 root object and of VB.Global (__vbaNew2), and the binding of
// every Declare'd DLL function to a host function (DllFunctionCall).
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : uint32_t {
    NEW_FORM_CACHE_MAX = 16, NEW_NAME_MAX = 32, NEW_INSTANCE_UNSIZED = 512,
    DECLARE_CACHE_MAX = 256, DECLARE_DLL_MAX = 64, DECLARE_FN_MAX = 128,
};

struct new_form_entry { uint32_t info; vbc* cls; uint32_t size; char name[NEW_NAME_MAX]; };
struct declare_entry { uint32_t desc; uint32_t thunk; };

extern new_form_entry g_new_forms[NEW_FORM_CACHE_MAX];
extern int g_nnew_forms;
extern declare_entry g_declares[DECLARE_CACHE_MAX];
extern int g_ndeclares;

void vb_New2(guest_cpu* cpu);            // (class descriptor, &variable): eax = new object, stored; rm 8
void vb_DllFunctionCall(guest_cpu* cpu); // (Declare descriptor): eax = host thunk of the function; rm 4
uint32_t vb_new_form(guest_cpu* cpu, uint32_t info);  // a new instance of the form with this information block
void vbobject_reset_for_tests();         // forget both caches
