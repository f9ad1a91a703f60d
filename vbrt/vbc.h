// Host classes and guest objects. A guest object starts with its class's guest
// vtable address and a reference count; every vtable slot is a host thunk into
// vbc_dispatch (user value = class index << 16 | slot byte offset), which runs
// the host function installed for the slot.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : int { VBC_MAX_CLASSES = 64, VBC_MAX_SLOTS = 2048 };

struct vbc {
    const char* name;   // not copied: lives as long as the class
    int index;          // position in g_classes
    uint32_t vtable;    // guest address of the slot array
    host_fn fns[VBC_MAX_SLOTS];
    int nslots;
};

extern vbc* g_classes[VBC_MAX_CLASSES];
extern int g_nclasses;

vbc* vbc_create(const char* name, int slots);          // null past 2048 slots or 64 classes
void vbc_set(vbc* c, uint32_t byte_offset, host_fn fn); // offsets past the slots are ignored
void vbc_iunknown(vbc* c);                              // IUnknown/IDispatch stubs in slots 0-6
uint32_t vbo_new(vbc* c, uint32_t size);                // zeroed object (>= 8 bytes), count 1
vbc* vbo_class(uint32_t obj);                           // class owning the object's vtable, or null
void vbc_dispatch(guest_cpu* cpu);                      // behind every slot thunk
void vbc_reset_for_tests();                             // forget every class

// Shared stubs (object first after the return address; each removes its arguments).
void iu_qi(guest_cpu* cpu);
void iu_addref(guest_cpu* cpu);
void iu_release(guest_cpu* cpu);
void id_typeinfocount(guest_cpu* cpu);
void id_notimpl4(guest_cpu* cpu);
void id_notimpl6(guest_cpu* cpu);
void id_notimpl9(guest_cpu* cpu);
