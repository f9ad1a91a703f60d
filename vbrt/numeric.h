// Numeric conversions and maths of the run-time library: the x87 stack of the
// guest CPU record to integers, rounding, the _CI maths entries, the power
// operator, 64-bit multiplication, Sgn and QBColor.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : int { QBCOLOR_COUNT = 16 };
extern const uint32_t g_qbcolor[QBCOLOR_COUNT];  // 0x00BBGGRR

void vba_FpI4(guest_cpu* cpu);      // pops ST0; eax = Long by the rounding control, 0x80000000 when unrepresentable
void vba_FpI2(guest_cpu* cpu);      // pops ST0; eax = Integer (zero-extended); fatal "Overflow (CInt)"
void vba_FpUI1(guest_cpu* cpu);     // pops ST0; eax = Byte; fatal "Overflow (CByte)"
void vba_R8IntI4(guest_cpu* cpu);   // pops ST0; eax = floor as a Long, 0x80000000 when unrepresentable
void vba_FPFix(guest_cpu* cpu);     // ST0 := trunc(ST0)
void vba_FPInt(guest_cpu* cpu);     // ST0 := floor(ST0)
void ci_sin(guest_cpu* cpu);        // ST0 := sin(ST0)
void ci_cos(guest_cpu* cpu);        // ST0 := cos(ST0)
void ci_tan(guest_cpu* cpu);        // ST0 := tan(ST0)
void ci_atan(guest_cpu* cpu);       // ST0 := atan(ST0)
void ci_sqrt(guest_cpu* cpu);       // ST0 := sqrt(ST0)
void ci_exp(guest_cpu* cpu);        // ST0 := exp(ST0)
void ci_log(guest_cpu* cpu);        // ST0 := log(ST0)
void vba_PowerR8(guest_cpu* cpu);   // (base double, exponent double); pushes pow; removes 16
void vba_R4Sgn(guest_cpu* cpu);     // (Single); eax = 1, 0, -1 (0 for NaN); removes 4
void vba_I4Sgn(guest_cpu* cpu);     // ecx = Long; eax = 1, 0, -1; removes only the return address
void crt_allmul(guest_cpu* cpu);    // (a lo, a hi, b lo, b hi); edx:eax = low 64 bits of a*b; removes 16
void rtc_QBColor(guest_cpu* cpu);   // (n); eax = g_qbcolor[n & 15]; removes 4
