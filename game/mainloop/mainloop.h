// Game start-up, main loop and input: the entry stub, the method thunks and
// vtable layouts of the game's objects, the Declare stubs, and the module
// helpers (priorities, game log, field splitter, message pump, data folders,
// system queries, desktop height, temporary folder, colour packing).
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "game/mainloop/thunks.h"

enum : int { ML_OBJECT_COUNT = 7, ML_THUNK_COUNT = 299, ML_SLOT_COUNT = 299, ML_DECLARE_COUNT = 42 };
enum : uint32_t {
    ML_THUNK_STRIDE = 13,
    ML_THUNK_PLAIN = 0xFFFFu,       // immediate of an ordinary procedure's thunk
    ML_FORM_BASE = 0x6F8u,          // first game slot of a form's vtable
    ML_CLASS_BASE = 0x1Cu,          // first game slot of a class's vtable
    ML_DRAWN_BASE = 0x6F8u,         // the user control's base (it is never created here; taken as a form's)
    ML_DLLCALL_STUB = 0x408300u,    // jump stub of DllFunctionCall
    ML_ENTRY = 0x4087A4u, ML_ENTRY_RET = 0x4087AEu,
    ML_PROJECT_HEADER = 0x409154u, ML_THUNRTMAIN_SLOT = 0x4012D8u,
};
enum : int { ML_KEYRELAY = 0, ML_CLASSB = 1, ML_CLASSA = 2, ML_ERRORFORM = 3, ML_DRAWN = 4, ML_SETUPFORM = 5, ML_FORM1 = 6 };

struct ml_object_info { const char* name; const char* kind; uint32_t first_thunk; int thunks; };
struct ml_thunk { uint32_t addr; uint32_t target; uint32_t imm; int object; };
struct ml_slot { int object; uint32_t offset; uint32_t target; };  // DrawnControl offsets from ML_DRAWN_BASE
struct ml_declare { uint32_t stub; uint32_t cache; const char* dll; const char* fn; };

extern const ml_object_info g_ml_objects[ML_OBJECT_COUNT];
extern const ml_thunk g_ml_thunks[ML_THUNK_COUNT];
extern const ml_slot g_ml_slots[ML_SLOT_COUNT];
extern const ml_declare g_ml_declares[ML_DECLARE_COUNT];

void ml_thunk_run(guest_cpu* cpu, const ml_thunk* t);        // [esp+4] -= imm, then the procedure
void ml_declare_run(guest_cpu* cpu, uint32_t stub, uint32_t cache); // one Declare stub
const ml_thunk* ml_thunk_find(uint32_t addr);                 // the thunk at addr, or null
uint32_t ml_slot_target(int object, uint32_t offset);         // procedure of a vtable slot, 0 for none
int ml_vtable_fill(int object, uint32_t vtable);              // writes every game slot (object's own offsets); count

// Entry stub.
void g_004087A4(guest_cpu* cpu);

// Declare stubs: called like the declared function; arguments stay for it.
void g_0040D100(guest_cpu* cpu); void g_0040D144(guest_cpu* cpu); void g_0040D18C(guest_cpu* cpu);
void g_0040D1CC(guest_cpu* cpu); void g_0040D210(guest_cpu* cpu); void g_0040D258(guest_cpu* cpu);
void g_0040D2A0(guest_cpu* cpu); void g_0040D33C(guest_cpu* cpu); void g_0040D384(guest_cpu* cpu);
void g_0040D424(guest_cpu* cpu); void g_0040D4F8(guest_cpu* cpu); void g_0040DC50(guest_cpu* cpu);
void g_0040DC9C(guest_cpu* cpu); void g_0040DCE8(guest_cpu* cpu); void g_0040DD34(guest_cpu* cpu);
void g_0040DD80(guest_cpu* cpu); void g_0040DDE8(guest_cpu* cpu); void g_0040DE2C(guest_cpu* cpu);
void g_0040DE78(guest_cpu* cpu); void g_0040EA18(guest_cpu* cpu); void g_0040F710(guest_cpu* cpu);
void g_0040F750(guest_cpu* cpu); void g_0040F794(guest_cpu* cpu); void g_0040F7DC(guest_cpu* cpu);
void g_0040FC18(guest_cpu* cpu); void g_0040FC6C(guest_cpu* cpu); void g_0040FCB0(guest_cpu* cpu);
void g_0040FDE4(guest_cpu* cpu); void g_0040FE30(guest_cpu* cpu); void g_0040FE7C(guest_cpu* cpu);
void g_0041025C(guest_cpu* cpu); void g_0041035C(guest_cpu* cpu); void g_004103A0(guest_cpu* cpu);
void g_0041040C(guest_cpu* cpu); void g_00410454(guest_cpu* cpu); void g_00410534(guest_cpu* cpu);
void g_0041057C(guest_cpu* cpu); void g_004105CC(guest_cpu* cpu); void g_00413AA4(guest_cpu* cpu);
void g_00413AEC(guest_cpu* cpu); void g_0042AA10(guest_cpu* cpu); void g_0042AA5C(guest_cpu* cpu);

// Priorities (Form1 methods, (Me); eax 0).
void g_005294A0(guest_cpu* cpu);  // raise: class 0x20, thread +1
void g_00529550(guest_cpu* cpu);  // lower: class 0x40, thread -2
void g_00529600(guest_cpu* cpu);  // restore: class 0x20, thread 0

// Module helpers (called directly; each removes its arguments).
void g_005761A0(guest_cpu* cpu);  // game log (&text): appends one line to DataFolder & the log name
void g_00576270(guest_cpu* cpu);  // field splitter (&result, text, n, &delimiter, &other): the n-th field
void g_00577BC0(guest_cpu* cpu);  // desktop height: eax = bottom of the desktop rectangle
void g_00577C00(guest_cpu* cpu);  // temporary folder (&result Variant): with a trailing backslash, or ""
void g_00577E70(guest_cpu* cpu);  // colour (&r, &g, &b, &a Singles): eax = ARGB
void g_00585110(guest_cpu* cpu);  // message pump
void g_00585170(guest_cpu* cpu);  // data folders (&app, &sub, &trailing, &folder id, &prefer): eax True
void g_00585CB0(guest_cpu* cpu);  // path exists (&path Variant, &files only): eax Boolean
void g_00585D90(guest_cpu* cpu);  // Windows version flags: eax True above major version 5
void g_00585EE0(guest_cpu* cpu);  // version and screen query (&major, &minor, &build low, &build high, &nt Variants)
void g_00586100(guest_cpu* cpu);  // special folder path (&folder id): eax = new String
void g_00586220(guest_cpu* cpu);  // cut at NUL (&text): eax = new String
