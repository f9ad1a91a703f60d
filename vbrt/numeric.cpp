// Numeric conversions and maths: the run-time entries that the compiled game
// calls for CLng/CInt/CByte of a floating value, Int and Fix, the maths
// functions, ^, 64-bit multiplication, Sgn and QBColor.
// Emulates: the x87 stack as plain doubles in the CPU record, the rounding
// control of its control word. Subset: no 80-bit precision, no stack-fault or
// precision exceptions. These are the most frequently called imports of the
// game: no allocation, no logging, no locking here (the overflow stops are
// fatal and leave the run).
#include "vbrt/numeric.h"
#include "vbrt/vbnum.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <cmath>

const uint32_t g_qbcolor[QBCOLOR_COUNT] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void vba_FpI4(guest_cpu* cpu) {
    double x = fpu_pop(cpu);
    RET(0, vb_fp_i4(x, vb_round_mode(cpu->fcw)));
}

void vba_FpI2(guest_cpu* cpu) {
    double x = fpu_pop(cpu);
    int16_t v;
    if (!vb_to_i2(x, vb_round_mode(cpu->fcw), &v)) {
        rt_fatal(cpu, "Overflow (CInt)");
        RET(0, 0);
        return;
    }
    RET(0, (uint16_t)v);
}

void vba_FpUI1(guest_cpu* cpu) {
    double x = fpu_pop(cpu);
    uint8_t v;
    if (!vb_to_ui1(x, vb_round_mode(cpu->fcw), &v)) {
        rt_fatal(cpu, "Overflow (CByte)");
        RET(0, 0);
        return;
    }
    RET(0, v);
}

void vba_R8IntI4(guest_cpu* cpu) {
    double x = fpu_pop(cpu);
    RET(0, vb_floor_i4(x));
}

// The in-place functions leave eax as it was.
void vba_FPFix(guest_cpu* cpu) { fpu_st(cpu, 0) = std::trunc(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void vba_FPInt(guest_cpu* cpu) { fpu_st(cpu, 0) = std::floor(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_sin(guest_cpu* cpu) { fpu_st(cpu, 0) = std::sin(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_cos(guest_cpu* cpu) { fpu_st(cpu, 0) = std::cos(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_tan(guest_cpu* cpu) { fpu_st(cpu, 0) = std::tan(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_atan(guest_cpu* cpu) { fpu_st(cpu, 0) = std::atan(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_sqrt(guest_cpu* cpu) { fpu_st(cpu, 0) = std::sqrt(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_exp(guest_cpu* cpu) { fpu_st(cpu, 0) = std::exp(fpu_st(cpu, 0)); RET(0, cpu->eax); }
void ci_log(guest_cpu* cpu) { fpu_st(cpu, 0) = std::log(fpu_st(cpu, 0)); RET(0, cpu->eax); }

void vba_PowerR8(guest_cpu* cpu) {
    double base = ARGD(0), ex = ARGD(2);
    RET_FP(4, std::pow(base, ex));
}

void vba_R4Sgn(guest_cpu* cpu) {
    float x = ARGF(0);
    RET(1, x > 0.0f ? 1u : (x < 0.0f ? 0xFFFFFFFFu : 0u));
}

// The Long comes in ecx (a register call of the run-time, like the string moves).
void vba_I4Sgn(guest_cpu* cpu) {
    int32_t v = (int32_t)cpu->ecx;
    RET(0, v > 0 ? 1u : (v < 0 ? 0xFFFFFFFFu : 0u));
}

void crt_allmul(guest_cpu* cpu) {
    uint64_t a = (uint64_t)ARG(0) | ((uint64_t)ARG(1) << 32);
    uint64_t b = (uint64_t)ARG(2) | ((uint64_t)ARG(3) << 32);
    RET64(4, a * b);
}

void rtc_QBColor(guest_cpu* cpu) { RET(1, g_qbcolor[ARG(0) & 15u]); }
