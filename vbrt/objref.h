// Object references: assignment, release and casts of object variables
// (guest u32 cells holding a COM-style object address, 0 for Nothing).
// AddRef, Release and QueryInterface are called through the object's vtable
// (byte offsets 4, 8, 0), for host-class and game objects alike.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t { OBJ_FREE_LIST_MAX = 32, OBJ_VT_QI = 0, OBJ_VT_ADDREF = 4, OBJ_VT_RELEASE = 8 };

uint32_t obj_addref(guest_cpu* cpu, uint32_t obj);   // AddRef through the vtable; its eax (0 for obj 0)
uint32_t obj_release(guest_cpu* cpu, uint32_t obj);  // Release through the vtable; its eax (0 for obj 0)

void vba_FreeObj(guest_cpu* cpu);         // ecx = variable: set to 0, old released; removes ret only
void vba_FreeObjList(guest_cpu* cpu);     // (count, variables...): the first 32 as FreeObj; caller-cleaned
void vba_ObjSet(guest_cpu* cpu);          // (variable, object): store without AddRef, release old; eax = object
void vba_ObjSetAddref(guest_cpu* cpu);    // (variable, object): AddRef new, store, release old; eax = object
void vba_CastObj(guest_cpu* cpu);         // (object, interface id): QueryInterface; failure fatal; eax = interface
