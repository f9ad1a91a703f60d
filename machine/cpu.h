// Guest CPU record: the emulated x86 register file that every translated
// procedure and every host function called by the game works on.
#pragma once
#include <cstdint>

struct guest_cpu {
    uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi;
    // Flag words kept between instructions; only df is read by the host
    // (0: string instructions step upward, non-zero: downward).
    uint32_t cf, zf, sf, of, df;
    double st[8];      // x87 registers; st(i) is st[(top + i) & 7]
    uint32_t top;      // x87 TOP, 0..7; a push decrements it modulo 8
    uint16_t fcw;      // x87 control word (0x27F at start)
    uint32_t fs_base;  // thread information block (0x7FFDE000)
};

extern guest_cpu g_cpu;

// Translated procedures and host functions share one signature.
typedef void (*guest_fn)(guest_cpu* cpu);
typedef void (*host_fn)(guest_cpu* cpu);

// x87 stack helpers.
static inline void fpu_push(guest_cpu* c, double v) { c->top = (c->top - 1) & 7; c->st[c->top] = v; }
static inline double fpu_pop(guest_cpu* c) { double v = c->st[c->top]; c->top = (c->top + 1) & 7; return v; }
static inline double& fpu_st(guest_cpu* c, int i) { return c->st[(c->top + (uint32_t)i) & 7]; }

void cpu_reset(guest_cpu* c);  // all zero, esp 0x3FFF00, fcw 0x27F, fs 0x7FFDE000
