// Registration of the translated procedures: the list is generated at build
// time from the g_XXXXXXXX definitions under game/, in ascending address order.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct guest_reg { uint32_t addr; guest_fn fn; };
extern const guest_reg g_guest_list[];
extern const int g_guest_count;

int guest_register_all();   // registers every entry in list order; returns the count
