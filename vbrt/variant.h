// VARIANT values in guest memory and the Variant imports of the run-time
// library. A VARIANT is 16 bytes: u16 type word at +0, six bytes not read
// (written as zero), the value at +8. Flags in the type word: 0x4000 by
// reference, 0x2000 array, 0x8000 borrowed (does not own its value).
//
// Every function that produces a Variant result writes all 16 bytes of it and
// does not release what the result held (the game passes temporaries).
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_BORROWED = 0x8000,
    VAR_SIZE = 16,
    VAR_MISSING = 0x80020004u,   // Error value of an omitted optional argument
};
enum : int {
    VAR_CHAIN_MAX = 64,          // by-reference Variants followed before giving up
    VAR_NUMBER_TEXT_MAX = 400,   // characters of a String read as a number
};

// A resolved Variant: its type (flags 0x4000 and 0x8000 removed, 0x2000 kept)
// and the guest address of its value.
struct var_ref { uint32_t vt; uint32_t at; };

// ---- shared host helpers ------------------------------------------------------

var_ref var_resolve(uint32_t v);                              // follows by-reference Variants
int var_is_missing(uint32_t v);                               // 1 for a null address or Error 0x80020004
int var_is_null(uint32_t v);                                  // 1 when it resolves to Null
// Decimal number at the start of a String's text in the C locale (no hex,
// inf or nan; 0 when none); val_rules skips only spaces and tabs first, else
// all white space.
double var_bstr_number(uint32_t b, int val_rules);
double var_to_r8(guest_cpu* cpu, uint32_t v);                 // number of a Variant; fatal for Null, objects, arrays
uint32_t var_to_bstr(guest_cpu* cpu, uint32_t v);             // new BSTR of its String form; fatal for Null, Currency, Date, Error, objects
void var_clear(guest_cpu* cpu, uint32_t v);                   // releases the value (not for borrowed/by-reference) and zeroes 16 bytes
void var_copy_raw(guest_cpu* cpu, uint32_t dst, uint32_t src);  // deep copy; dst not cleared first
void var_copy_into(guest_cpu* cpu, uint32_t dst, uint32_t src); // same as var_copy_raw
int var_compare(guest_cpu* cpu, uint32_t l, uint32_t r);      // -1, 0, 1; Strings binary, else as numbers (NaN equal)
int var_compare_text(guest_cpu* cpu, uint32_t l, uint32_t r); // as var_compare, Strings without regard to ASCII case
// The arithmetic and logic worker: op is '+', '-', '*', '&' (And), '|' (Or),
// '^' (Xor); writes the result Variant and returns its address.
uint32_t var_arith(guest_cpu* cpu, char op, uint32_t result, uint32_t right, uint32_t left);

// Writers of a whole result Variant (16 bytes).
void var_set_empty(uint32_t v);
void var_set_null(uint32_t v);
void var_set_i2(uint32_t v, int16_t x);
void var_set_i4(uint32_t v, int32_t x);
void var_set_r4(uint32_t v, float x);
void var_set_r8(uint32_t v, double x);
void var_set_bool(uint32_t v, int truth);                     // -1 when truth != 0, else 0
void var_set_bstr(uint32_t v, uint32_t bstr);                 // the Variant owns bstr afterwards
void var_set_error(uint32_t v, uint32_t code);

// ---- imports (stack arguments from [esp+4]; "rm" = argument bytes removed) ----

void vba_VarMove(guest_cpu* cpu);       // ecx dst, edx src; dst cleared, src moved (borrowed src deep-copied); eax dst; rm 0
void vba_VarCopy(guest_cpu* cpu);       // ecx dst, edx src; dst cleared, deep copy; eax dst; rm 0
void vba_VarDup(guest_cpu* cpu);        // ecx dst, edx src; deep copy without clearing; eax dst; rm 0
void vba_FreeVar(guest_cpu* cpu);       // ecx Variant; cleared; eax 0; rm 0
void vba_FreeVarList(guest_cpu* cpu);   // (count, Variants...); each cleared; eax 0; caller-cleaned
void vba_VarVargNofree(guest_cpu* cpu); // edx Variant; eax = end of its chain of 0x400C references; rm 0
void vba_I4Var(guest_cpu* cpu);         // (v); eax = CLng, ties to even; fatal "Overflow (CLng)"; rm 4
void vba_I4ErrVar(guest_cpu* cpu);      // as vba_I4Var
void vba_I2Var(guest_cpu* cpu);         // (v); eax = CInt (low 16 bits); fatal "Overflow (CInt)"; rm 4
void vba_I2ErrVar(guest_cpu* cpu);      // as vba_I2Var
void vba_UI1Var(guest_cpu* cpu);        // (v); eax = CByte; fatal "Overflow (CByte)"; rm 4
void vba_R4Var(guest_cpu* cpu);         // (v); pushes CSng; rm 4
void vba_R8Var(guest_cpu* cpu);         // (v); pushes CDbl; rm 4
void vba_BoolVar(guest_cpu* cpu);       // (v); eax = 0xFFFF when non-zero, else 0; rm 4
void vba_BoolVarNull(guest_cpu* cpu);   // (v); Null gives 0, else as vba_BoolVar; rm 4
void vba_StrVarMove(guest_cpu* cpu);    // (v); eax = its BSTR taken out (type 8) or converted; v cleared; rm 4
void vba_StrVarCopy(guest_cpu* cpu);    // (v); eax = new BSTR of its String form; v kept; rm 4
void vba_StrVarVal(guest_cpu* cpu);     // (String variable, v); stores the String form (old freed); eax it; rm 8
void vba_LenVar(guest_cpu* cpu);        // (result, v); Long length of the String form, Null gives Null; rm 8
void vba_VarAdd(guest_cpu* cpu);        // (result, right, left); eax result; rm 12
void vba_VarSub(guest_cpu* cpu);        // (result, right, left); rm 12
void vba_VarMul(guest_cpu* cpu);        // (result, right, left); rm 12
void vba_VarDiv(guest_cpu* cpu);        // (result, right, left); left / right; rm 12
void vba_VarIdiv(guest_cpu* cpu);       // (result, right, left); left \ right; rm 12
void vba_VarMod(guest_cpu* cpu);        // (result, right, left); left Mod right; rm 12
void vba_VarPow(guest_cpu* cpu);        // (result, right, left); left ^ right (Double); rm 12
void vba_VarAnd(guest_cpu* cpu);        // (result, right, left); rm 12
void vba_VarOr(guest_cpu* cpu);         // (result, right, left); rm 12
void vba_VarXor(guest_cpu* cpu);        // (result, right, left); rm 12
void vba_VarEqv(guest_cpu* cpu);        // (result, right, left); rm 12
void vba_VarImp(guest_cpu* cpu);        // (result, right, left); rm 12
void vba_VarNot(guest_cpu* cpu);        // (result, operand); rm 8
void vba_VarNeg(guest_cpu* cpu);        // (result, operand); -operand, Integer/Long widen on overflow; rm 8
void vba_VarAbs(guest_cpu* cpu);        // (result, operand); rm 8
void vba_VarInt(guest_cpu* cpu);        // (result, operand); Integer/Long copied, else Double floor; rm 8
void vba_VarFix(guest_cpu* cpu);        // (result, operand); Integer/Long copied, else Double truncation; rm 8
void vba_VarCat(guest_cpu* cpu);        // (result, right, left); String left & right, Null as ""; rm 12
void vba_VarCmpEq(guest_cpu* cpu);      // (result, right, left); Boolean Variant, Null gives Null; rm 12
void vba_VarCmpNe(guest_cpu* cpu);
void vba_VarCmpLt(guest_cpu* cpu);
void vba_VarCmpLe(guest_cpu* cpu);
void vba_VarCmpGt(guest_cpu* cpu);
void vba_VarCmpGe(guest_cpu* cpu);
void vba_VarTextCmpEq(guest_cpu* cpu);  // as vba_VarCmp*, Strings compared as text
void vba_VarTextCmpNe(guest_cpu* cpu);
void vba_VarTextCmpLt(guest_cpu* cpu);
void vba_VarTextCmpLe(guest_cpu* cpu);
void vba_VarTextCmpGt(guest_cpu* cpu);
void vba_VarTextCmpGe(guest_cpu* cpu);
void vba_VarTstEq(guest_cpu* cpu);      // (right, left); eax 0xFFFF when it holds, else 0 (Null: 0); rm 8
void vba_VarTstNe(guest_cpu* cpu);
void vba_VarTstLt(guest_cpu* cpu);
void vba_VarTstLe(guest_cpu* cpu);
void vba_VarTstGt(guest_cpu* cpu);
void vba_VarTstGe(guest_cpu* cpu);
void vba_VarTextTstEq(guest_cpu* cpu);  // as vba_VarTst*, Strings compared as text
void vba_VarTextTstNe(guest_cpu* cpu);
void vba_VarTextTstLt(guest_cpu* cpu);
void vba_VarTextTstLe(guest_cpu* cpu);
void vba_VarTextTstGt(guest_cpu* cpu);
void vba_VarTextTstGe(guest_cpu* cpu);
void vba_StrCompVar(guest_cpu* cpu);    // (result, mode, right, left); Integer Variant -1/0/1, mode 1 folds to lower; rm 16
void vba_InStrVar(guest_cpu* cpu);      // (result, mode, sought, searched, start Variant); Long Variant; rm 20
void vba_VarForInit(guest_cpu* cpu);    // (counter, end copy, step copy, start, end, step); eax 1 to enter; rm 24
void vba_VarForNext(guest_cpu* cpu);    // (counter, end copy, step copy); eax 1 to run again; rm 12
