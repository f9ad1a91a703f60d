// Guest call dispatch: translated procedures by guest address, host functions
// behind host thunk addresses (0xFFF00000 + 16 i), the call-trace ring and the
// optional register and argument-count diagnostics.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : int { DISPATCH_SLOTS = 16384, HOST_THUNKS = 65536, TRACE_RING = 32 };

struct guest_slot { uint32_t addr; guest_fn fn; };
extern guest_slot g_slots[DISPATCH_SLOTS];

extern host_fn g_host[HOST_THUNKS];
extern const char* g_host_name[HOST_THUNKS];
extern uint32_t g_host_ud[HOST_THUNKS];
extern int g_host_count;

extern uint32_t g_dispatch_ud;                                  // user value of the thunk being called
extern int (*g_dispatch_argc)(const char* name);                // optional argument-word oracle
extern void (*g_dispatch_missing)(guest_cpu* cpu, const char* name); // thunks without function, unresolved targets
// The tests' call check: when set, dispatch_call hands every call to it
// instead of routing it, with the callee's arguments on the guest stack as
// the caller pushed them; it routes the call itself with dispatch_route.
// Null in the program.
extern void (*g_dispatch_check)(guest_cpu* cpu, uint32_t target);
extern uint32_t g_trace_ret[TRACE_RING], g_trace_tgt[TRACE_RING];
extern uint32_t g_trace_n;
extern int g_traps;

void dispatch_init();                                             // empty every table
void dispatch_register_guest(uint32_t addr, guest_fn fn);        // insert or replace
int dispatch_has_guest(uint32_t addr);                           // 1 when registered
guest_fn dispatch_find_guest(uint32_t addr);                     // the procedure, or null
uint32_t dispatch_register_host(const char* name, host_fn fn);   // thunk address, 0 when full
uint32_t dispatch_register_host_ud(const char* name, host_fn fn, uint32_t ud);
const char* dispatch_host_name(uint32_t addr);                   // null outside the entries in use
int dispatch_trap_count();
void dispatch_call(guest_cpu* cpu, uint32_t target);             // one guest call; results in cpu
void dispatch_route(guest_cpu* cpu, uint32_t target);            // the same without the test hook
void dispatch_reset_reports();                                   // report limits and trace ring start over (tests)

// Argument words of a run-time export named "MSVBVM60.DLL!name" or "MSVBVM60.DLL!#ordinal", or -1.
int rt_vb_argc(const char* name);

struct vb_export { const char* name; int ordinal; int words; };
extern const vb_export g_vb_argc[];
extern const int g_vb_argc_count;
const vb_export* vb_export_find(const char* export_part);       // "#644" or "VarPtr"; null when absent
