// The bound import list of the loaded game image, kept for translated code:
// a translated procedure calls a run-time import through its import slot,
// found here by name ("__vbaStrCat"), by ordinal ("#644") or by both parts
// ("MSVBVM60.DLL!__vbaStrCat"). run_game records the list after binding it;
// the test-image kit fills the same table.
#pragma once
#include <cstdint>

enum : int { IMPORTS_MAX = 512, IMPORTS_DLL_CHARS = 32, IMPORTS_NAME_CHARS = 64, IMPORTS_CACHE = 1024 };

struct import_entry { uint32_t slot; char dll[IMPORTS_DLL_CHARS]; char name[IMPORTS_NAME_CHARS]; };

extern import_entry g_imports[IMPORTS_MAX];
extern int g_import_count;
extern uint32_t g_imports_gen;  // raised by every change of the list; caches compare it

void imports_clear();                                               // empty list (new generation)
int imports_add(uint32_t slot, const char* dll, const char* name);  // 0, or -1 when full
void imports_set(const struct loader_rec* rec);                     // replaces the list with a loader record's imports
uint32_t imports_find(const char* key);                             // slot address, 0 when absent (linear search)
// The same, cached by the key's address: every call site passes one string
// literal, so the second lookup of a site is one pointer hash.
uint32_t imports_slot(const char* key);
