// The one shape of every host function the game calls:
//
//   static void vba_Example(guest_cpu* cpu) {   // stdcall, 2 argument words
//       uint32_t a = ARG(0), b = ARG(1);
//       RET(2, a + b);                           // eax = value, removes ret + 2 words
//   }
//
// [esp] holds the return address, argument n is the word at esp + 4 + 4n.
// Caller-cleaned functions end with RET(0, v) (only the return address goes).
// Floating-point results go on the x87 stack with RET_FP.
// Never adjust esp by hand in a host function.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "machine/gmem.h"

static inline uint32_t hf_arg(const guest_cpu* c, int n) { return gm_rd32(c->esp + 4u + 4u * (uint32_t)n); }
static inline int32_t hf_argi(const guest_cpu* c, int n) { return (int32_t)hf_arg(c, n); }
static inline float hf_argf(const guest_cpu* c, int n) { return gm_rdf(c->esp + 4u + 4u * (uint32_t)n); }
static inline double hf_argd(const guest_cpu* c, int n) { return gm_rdd(c->esp + 4u + 4u * (uint32_t)n); }
static inline uint32_t hf_retaddr(const guest_cpu* c) { return gm_rd32(c->esp); }
static inline void hf_ret(guest_cpu* c, int words, uint32_t v) { c->eax = v; c->esp += 4u + 4u * (uint32_t)words; }
static inline void hf_ret64(guest_cpu* c, int words, uint64_t v) {
    c->eax = (uint32_t)v; c->edx = (uint32_t)(v >> 32); c->esp += 4u + 4u * (uint32_t)words;
}
static inline void hf_ret_fp(guest_cpu* c, int words, double v) { fpu_push(c, v); c->esp += 4u + 4u * (uint32_t)words; }

#define ARG(n) hf_arg(cpu, (n))
#define ARGI(n) hf_argi(cpu, (n))
#define ARGF(n) hf_argf(cpu, (n))
#define ARGD(n) hf_argd(cpu, (n))
#define RET(words, v) hf_ret(cpu, (words), (uint32_t)(v))
#define RET64(words, v) hf_ret64(cpu, (words), (uint64_t)(v))
#define RET_FP(words, v) hf_ret_fp(cpu, (words), (double)(v))
