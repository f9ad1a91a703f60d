// String imports of the run-time library, on top of the BSTR helpers.
// Emulates: the __vba string entries the compiled game calls (register moves
// and copies, free lists, concatenation, Len, binary and text comparison,
// CStr of Long/Integer/Boolean/Single, the Latin-1 byte strings of Declare
// calls, InStr, fixed-length strings). Subset: text comparison folds ASCII
// letters only. Left out: the B (byte) variants, Like, RSet.
#include "vbrt/strings.h"
#include "vbrt/bstr.h"
#include "vbrt/vbnum.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <cstdio>
#include <cstring>

// Stores v into a String variable, freeing what it held (after v was built,
// so a source that is the old value itself is still intact).
static void store_str(uint32_t var, uint32_t v) {
    uint32_t old = gm_rd32(var);
    bstr_free(old);
    gm_wr32(var, v);
}

void vba_StrCopy(guest_cpu* cpu) {
    uint32_t src = cpu->edx, var = cpu->ecx;
    uint32_t copy = bstr_dup(src);
    store_str(var, copy);
    RET(0, copy);
}

void vba_StrMove(guest_cpu* cpu) {
    uint32_t b = cpu->edx, var = cpu->ecx;
    uint32_t old = gm_rd32(var);
    if (old != b) bstr_free(old);
    gm_wr32(var, b);
    RET(0, b);
}

void vba_FreeStr(guest_cpu* cpu) {
    uint32_t var = cpu->ecx;
    bstr_free(gm_rd32(var));
    gm_wr32(var, 0);
    RET(0, 0);
}

void vba_FreeStrList(guest_cpu* cpu) {
    uint32_t n = ARG(0);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t var = ARG(1 + (int)i);
        bstr_free(gm_rd32(var));
        gm_wr32(var, 0);
    }
    RET(0, 0);
}

void vba_StrCat(guest_cpu* cpu) {
    uint32_t right = ARG(0), left = ARG(1);
    RET(2, bstr_concat(left, right));
}

void vba_LenBstr(guest_cpu* cpu) { RET(1, bstr_len(ARG(0))); }

void vba_StrCmp(guest_cpu* cpu) {
    uint32_t right = ARG(0), left = ARG(1);
    RET(2, (uint32_t)bstr_cmp(left, right, 0));
}

void vba_StrComp(guest_cpu* cpu) {
    uint32_t mode = ARG(0), right = ARG(1), left = ARG(2);
    RET(3, (uint32_t)bstr_cmp(left, right, mode == 1));
}

static uint32_t str_int(long v) {
    char buf[24];
    snprintf(buf, sizeof buf, "%ld", v);
    return bstr_from_ascii(buf);
}

void vba_StrI4(guest_cpu* cpu) { RET(1, str_int(ARGI(0))); }
void vba_StrI2(guest_cpu* cpu) { RET(1, str_int((int16_t)(ARG(0) & 0xFFFF))); }
void vba_StrBool(guest_cpu* cpu) { RET(1, bstr_from_ascii((ARG(0) & 0xFFFF) ? "True" : "False")); }

void vba_StrR4(guest_cpu* cpu) {
    char buf[VB_NUMBER_TEXT_MAX];
    vb_format_number((double)ARGF(0), VB_DIGITS_SINGLE, buf, sizeof buf);
    RET(1, bstr_from_ascii(buf));
}

void vba_StrToAnsi(guest_cpu* cpu) {
    uint32_t var = ARG(0), src = ARG(1);
    uint32_t a = bstr_to_bytestr(src);
    store_str(var, a);
    RET(2, a);
}

void vba_StrToUnicode(guest_cpu* cpu) {
    uint32_t var = ARG(0), src = ARG(1);
    uint32_t b = bstr_from_bytestr(src);
    store_str(var, b);
    RET(2, b);
}

void vba_InStr(guest_cpu* cpu) {
    uint32_t mode = ARG(0), sought = ARG(1), searched = ARG(2);
    int32_t start = ARGI(3);
    if (start < 1) {
        rt_fatal(cpu, "InStr: início inválido");
        RET(4, 0);
        return;
    }
    RET(4, bstr_instr((uint32_t)start, searched, sought, mode == 1));
}

void vba_FixstrConstruct(guest_cpu* cpu) {
    uint32_t n = ARG(0), var = ARG(1);
    uint32_t b = bstr_alloc_len(nullptr, n);
    gm_wr32(var, b);
    RET(2, b);
}

void vba_LsetFixstr(guest_cpu* cpu) {
    uint32_t n = ARG(0), dst = ARG(1), src = ARG(2);
    if (dst && n == 0) n = bstr_len(dst);
    if (dst && n) {
        uint32_t sn = bstr_len(src);
        const uint8_t* sp = sn ? gmem_range(src, 2ull * sn, "__vbaLsetFixstr") : nullptr;
        uint8_t* dp = gmem_range(dst, 2ull * n, "__vbaLsetFixstr");
        if (!sp) sn = 0;
        if (dp) {
            for (uint32_t i = 0; i < n; i++) {
                uint16_t u = 32;
                if (i < sn) memcpy(&u, sp + 2ull * i, 2);
                memcpy(dp + 2ull * i, &u, 2);
            }
        }
    }
    RET(3, dst);
}

void vba_StrFixstr(guest_cpu* cpu) {
    uint32_t n = ARG(0), units = ARG(1);
    uint32_t b = bstr_alloc_len(nullptr, n);
    if (b && n) gmem_move(b, units, 2ull * n, "__vbaStrFixstr");
    RET(2, b);
}
