// VARIANT values: the shared helpers every Variant-handling run-time function
// is built on (resolve, number and String forms, clearing, deep copies,
// comparison, the arithmetic worker) and the __vba Variant imports.
// Emulates: the Variant semantics of the Visual Basic 6 run-time for the types
// Empty, Null, Integer, Long, Single, Double, Currency, Date, String, Object,
// Error, Boolean, Byte and by-reference Variants.
// Subset: arithmetic works in doubles or 64-bit integers; Single, Currency and
// Date operands of +, -, * give Doubles. Null propagates through arithmetic
// and comparisons (a comparison with Null is Null, its test is False).
// Left out: Decimal, copying Variants that hold arrays by value, conversions
// of objects (their default property) - those stop the run with their name.
#include "vbrt/variant.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/vbnum.h"
#include <SDL2/SDL_log.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

// ---- writers ------------------------------------------------------------------

static inline void var_put(uint32_t v, uint32_t vt, uint64_t bits) {
    // All 16 bytes at v are overwritten and nothing held there is released, so a String or object
    // owned by v has to be freed or moved out beforehand. Callers pass the new value as plain
    // bits, read before this write begins.
    gm_wr32(v, vt);      // type word and two zero bytes
    gm_wr32(v + 4, 0);
    gm_wr64(v + 8, bits);
}

void var_set_empty(uint32_t v) { var_put(v, VT_EMPTY, 0); }
void var_set_null(uint32_t v) { var_put(v, VT_NULL, 0); }
// The cast through uint16_t stops sign extension: -1 is stored as 0xFFFF with the other six value
// bytes zero, not as eight bytes of 0xFF.
void var_set_i2(uint32_t v, int16_t x) { var_put(v, VT_I2, (uint16_t)x); }
void var_set_i4(uint32_t v, int32_t x) { var_put(v, VT_I4, (uint32_t)x); }
void var_set_r4(uint32_t v, float x) { uint32_t b; memcpy(&b, &x, 4); var_put(v, VT_R4, b); }
void var_set_r8(uint32_t v, double x) { uint64_t b; memcpy(&b, &x, 8); var_put(v, VT_R8, b); }
// Any nonzero truth becomes 0xFFFF, which reads back as the 16-bit value -1, the run-time's True.
void var_set_bool(uint32_t v, int truth) { var_put(v, VT_BOOL, truth ? 0xFFFFu : 0u); }
// The pointer is stored as it is, without a copy, so the Variant takes over the String and a later
// var_clear frees it. A caller that goes on owning its String must pass a duplicate.
void var_set_bstr(uint32_t v, uint32_t bstr) { var_put(v, VT_BSTR, bstr); }
void var_set_error(uint32_t v, uint32_t code) { var_put(v, VT_ERROR, code); }

// ---- resolving and reading ------------------------------------------------------

var_ref var_resolve(uint32_t v) {
    // Each pass looks at one Variant of a chain of by-reference Variants. The bound keeps a
    // Variant that refers to itself from looping forever.
    for (int depth = 0; depth < VAR_CHAIN_MAX; depth++) {
        uint32_t w = gm_rd16(v);
        // A by-value Variant keeps its value at offset 8. Bit 15 is masked off so a borrowed value
        // has the same type number as an owned one; the array bit stays, so an array matches no
        // scalar case in the callers.
        if (!(w & VT_BYREF)) return {w & 0x7FFFu, v + 8};
        uint32_t t = w & 0x3FFFu;
        uint32_t target = gm_rd32(v + 8);
        // For a reference to a plain variable the stored pointer is already the address of the
        // value. For a String that is the address of the variable holding the String pointer, so
        // readers can use gm_rd32(r.at) for by-value and by-reference Strings alike.
        if (t != VT_VARIANT) return {t, target};
        // Type word 0x400C is a reference to another Variant: the mask leaves 12, VT_VARIANT, and
        // the walk goes on there. 0x4003 would have ended above as a Long at the target address.
        v = target;
    }
    rt_fatal(&g_cpu, "Variant: cadeia de referências longa demais (0x%08x)", v);
    return {VT_EMPTY, v + 8};
}

int var_is_missing(uint32_t v) {
    // Address 0 counts as a missing argument too, and must be caught before var_resolve reads
    // memory through it.
    if (!v) return 1;
    var_ref r = var_resolve(v);
    return r.vt == VT_ERROR && gm_rd32(r.at) == VAR_MISSING;
}

int var_is_null(uint32_t v) { return var_resolve(v).vt == VT_NULL; }

// Empty belongs here because it counts as the integer 0. Currency, Date, Single, Double, Error and
// String do not, so +, - and * with one of them go through doubles in var_arith.
static inline int is_int_type(uint32_t vt) {
    return vt == VT_EMPTY || vt == VT_I2 || vt == VT_I4 || vt == VT_BOOL || vt == VT_UI1;
}
// The integer types without Long. When both operands are of these, a result that fits is stored as
// an Integer.
static inline int is_short_type(uint32_t vt) {
    return vt == VT_EMPTY || vt == VT_I2 || vt == VT_BOOL || vt == VT_UI1;
}

double var_bstr_number(uint32_t b, int val_rules) {
    uint32_t n = bstr_len(b);
    const uint16_t* p = b ? bstr_units(b) : nullptr;
    if (!p) return 0.0;
    uint32_t i = 0;
    for (; i < n; i++) {
        uint16_t u;
        memcpy(&u, p + i, 2);
        // Line feed to carriage return are skipped in the ordinary conversion; under val_rules
        // just spaces and tabs are, so a leading line feed then reaches the parser. memcpy reads
        // the units because guest addresses need not be aligned.
        bool skip = val_rules ? (u == ' ' || u == '\t') : (u == ' ' || (u >= '\t' && u <= '\r'));
        if (!skip) break;
    }
    // The number's text, copied without allocating; a unit beyond ASCII ends it.
    char buf[VAR_NUMBER_TEXT_MAX];
    size_t k = 0;
    // One byte is kept back for the terminator, so longer text is cut at sizeof buf - 1
    // characters.
    for (; i < n && k + 1 < sizeof buf; i++) {
        uint16_t u;
        memcpy(&u, p + i, 2);
        // The byte 1 cannot be part of a number, so parsing stops there. Simply narrowing the unit
        // could turn a wide character into a digit: 0x0131 would become 0x31, which is "1".
        buf[k++] = u < 128 ? (char)u : '\x01';
    }
    buf[k] = 0;
    return vb_parse_decimal(buf, nullptr);
}

static inline double bstr_number(uint32_t b) { return var_bstr_number(b, 0); }

// Value of a resolved Variant as a double; *ok = 0 for types without a number.
static inline double ref_num(var_ref r, int* ok) {
    *ok = 1;
    switch (r.vt) {
    case VT_EMPTY: return 0.0;
    // Boolean shares the signed 16-bit read, so True counts as -1 in arithmetic and comparisons.
    case VT_I2: case VT_BOOL: return (double)gm_rdi16(r.at);
    case VT_I4: case VT_ERROR: return (double)gm_rdi32(r.at);
    case VT_R4: return (double)gm_rdf(r.at);
    case VT_R8: case VT_DATE: return gm_rdd(r.at);
    // Currency is a 64-bit integer scaled by 10000: the raw value 12500 is 1.25.
    case VT_CY: return (double)(int64_t)gm_rd64(r.at) / 10000.0;
    case VT_UI1: return (double)gm_rd8(r.at);
    case VT_BSTR: return bstr_number(gm_rd32(r.at));
    default: *ok = 0; return 0.0;
    }
}

static double ref_to_r8(guest_cpu* cpu, var_ref r) {
    int ok;
    double d = ref_num(r, &ok);
    // Null has no number either and ends here, which is why the arithmetic and comparison
    // functions test for Null before they convert.
    if (!ok) rt_fatal(cpu, "Variant: conversão de vt=%u para número não implementada", r.vt);
    return d;
}

double var_to_r8(guest_cpu* cpu, uint32_t v) { return ref_to_r8(cpu, var_resolve(v)); }

static uint32_t number_bstr(double d, int digits) {
    char buf[VB_NUMBER_TEXT_MAX];
    vb_format_number(d, digits, buf, sizeof buf);
    return bstr_from_ascii(buf);
}

// Each successful conversion gives a newly made String that the caller owns and must free or
// store. Empty gives a String of length 0.
static uint32_t ref_to_bstr(guest_cpu* cpu, var_ref r) {
    switch (r.vt) {
    case VT_EMPTY: return bstr_alloc_len(nullptr, 0);
    case VT_I2: return number_bstr(gm_rdi16(r.at), VB_DIGITS_DOUBLE);
    case VT_I4: return number_bstr(gm_rdi32(r.at), VB_DIGITS_DOUBLE);
    case VT_UI1: return number_bstr(gm_rd8(r.at), VB_DIGITS_DOUBLE);
    // The Single is widened to a double on the way, so 0.1 arrives as 0.100000001490116. The
    // smaller digit count keeps that widening noise out of the text.
    case VT_R4: return number_bstr(gm_rdf(r.at), VB_DIGITS_SINGLE);
    case VT_R8: return number_bstr(gm_rdd(r.at), VB_DIGITS_DOUBLE);
    case VT_BSTR: {
        uint32_t b = gm_rd32(r.at);
        // A String is duplicated so that the caller may free the result without touching the
        // Variant's own String. A null pointer stands for the empty String.
        return b ? bstr_dup(b) : bstr_alloc_len(nullptr, 0);
    }
    case VT_BOOL: return bstr_from_ascii(gm_rdi16(r.at) ? "True" : "False");
    default:
        rt_fatal(cpu, "Variant: conversão de vt=%u para String não implementada", r.vt);
        return 0;
    }
}

uint32_t var_to_bstr(guest_cpu* cpu, uint32_t v) { return ref_to_bstr(cpu, var_resolve(v)); }

// ---- clearing and copying -----------------------------------------------------------

static void obj_call(guest_cpu* cpu, uint32_t obj, uint32_t slot_offset) {
    // The first word of a COM object is the address of its method table. slot_offset is in bytes
    // with 4 per method: 4 is AddRef, 8 is Release. The object itself is the one argument.
    uint32_t vt = gm_rd32(obj);
    uint32_t fn = gm_rd32(vt + slot_offset);
    rt_call(cpu, fn, 1, &obj);
}

void var_clear(guest_cpu* cpu, uint32_t v) {
    uint32_t w = gm_rd16(v);
    // A borrowed or by-reference Variant does not own what it points to. Freeing it here would
    // pull the String or object away from its real owner, so such a Variant is just set to Empty.
    if (!(w & (VT_BORROWED | VT_BYREF))) {
        if (w == VT_BSTR) {
            bstr_free(gm_rd32(v + 8));
        } else if (w == VT_DISPATCH || w == VT_UNKNOWN) {
            uint32_t obj = gm_rd32(v + 8);
            // Release gives up the one reference this Variant held; a null object has none to give
            // up.
            if (obj) obj_call(cpu, obj, 8);
        } else if (w & VT_ARRAY) {
            SDL_Log("rtvb: aviso: Variant com array não liberado");
        }
    }
    // Marking the Variant Empty makes a second clear of the same address harmless, as no freed
    // pointer is left in it.
    var_put(v, VT_EMPTY, 0);
}

void var_copy_raw(guest_cpu* cpu, uint32_t dst, uint32_t src) {
    // dst is written without being cleared first, so it must not own anything; callers replacing a
    // live value run var_clear before this. The type word of src is read directly, because
    // by-value and by-reference sources take different paths.
    uint32_t w = gm_rd16(src);
    if (!(w & VT_BYREF)) {
        if (w & VT_ARRAY) {
            var_put(dst, VT_EMPTY, 0);
            rt_fatal(cpu, "Variant: cópia de array não implementada");
            return;
        }
        uint8_t raw[VAR_SIZE];
        gmem_read(raw, src, VAR_SIZE, "var_copy");
        // The flag bits go, so the copy of a borrowed Variant is an ordinary one that owns its
        // value and is freed by var_clear.
        uint16_t t = (uint16_t)(w & 0x3FFFu);
        memcpy(raw, &t, 2);
        gmem_write(dst, raw, VAR_SIZE, "var_copy");
        if (t == VT_BSTR) {
            // The raw copy has just put the source's own String pointer into dst. It is replaced
            // by a duplicate, otherwise both Variants would free the same String.
            gm_wr32(dst + 8, bstr_dup(gm_rd32(src + 8)));
        } else if (t == VT_DISPATCH || t == VT_UNKNOWN) {
            uint32_t obj = gm_rd32(dst + 8);
            // The object is shared, not duplicated. AddRef pairs with the Release that var_clear
            // will make for the copy.
            if (obj) obj_call(cpu, obj, 4);
        }
        return;
    }
    // The copy of a reference holds the value found at the end of the chain, not the reference, so
    // later changes to the variable do not show in it.
    var_ref r = var_resolve(src);
    uint32_t t = r.vt & 0x3FFFu;
    switch (t) {
    // The read is as wide as the variable referred to. Reading 4 bytes at an Integer would bring
    // its neighbour's bytes into the value.
    case VT_I2: case VT_BOOL: var_put(dst, t, gm_rd16(r.at)); break;
    case VT_R8: case VT_CY: case VT_DATE: var_put(dst, t, gm_rd64(r.at)); break;
    case VT_BSTR: var_put(dst, t, bstr_dup(gm_rd32(r.at))); break;
    case VT_DISPATCH: case VT_UNKNOWN: {
        uint32_t obj = gm_rd32(r.at);
        var_put(dst, t, obj);
        if (obj) obj_call(cpu, obj, 4);
        break;
    }
    case VT_UI1: var_put(dst, t, gm_rd8(r.at)); break;
    case VT_EMPTY: case VT_NULL: var_put(dst, t, 0); break;
    // Long, Single and Error are 4 bytes wide and are copied as bits, so a Single needs no
    // conversion.
    default: var_put(dst, t, gm_rd32(r.at)); break;
    }
}

void var_copy_into(guest_cpu* cpu, uint32_t dst, uint32_t src) { var_copy_raw(cpu, dst, src); }

// ---- comparison -------------------------------------------------------------------

// Units of two Strings compared one by one; fold: 0 none, 1 ASCII to upper, 2 to lower.
static int units_cmp(uint32_t l, uint32_t r, int fold) {
    // The fold direction changes the order of characters lying between the two letter ranges. "_"
    // is 95: against "a" folded up to 65 it is greater, against "A" folded down to 97 it is less.
    if (fold != 2) return bstr_cmp(l, r, fold);
    uint32_t ln = bstr_len(l), rn = bstr_len(r);
    const uint16_t* lp = bstr_units(l);
    const uint16_t* rp = bstr_units(r);
    // A String without units takes part as one of length 0, so the loop below does not touch a
    // null pointer.
    if (!lp) ln = 0;
    if (!rp) rn = 0;
    uint32_t n = ln < rn ? ln : rn;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t a, b;
        memcpy(&a, lp + i, 2);
        memcpy(&b, rp + i, 2);
        // Letters A to Z alone are folded; an accented capital stays different from its small
        // form.
        if (a >= 'A' && a <= 'Z') a = (uint16_t)(a + 32);
        if (b >= 'A' && b <= 'Z') b = (uint16_t)(b + 32);
        if (a != b) return a < b ? -1 : 1;
    }
    // With all common units equal the shorter String comes first: "ab" is less than "abc".
    return ln == rn ? 0 : (ln < rn ? -1 : 1);
}

static int ref_compare(guest_cpu* cpu, var_ref l, var_ref r, int text) {
    // Two Strings compare as text; Empty against a String counts as the empty
    // String (so Empty = "abc" is False, as in Visual Basic).
    if ((l.vt == VT_BSTR || l.vt == VT_EMPTY) && (r.vt == VT_BSTR || r.vt == VT_EMPTY) &&
        (l.vt == VT_BSTR || r.vt == VT_BSTR)) {
        // Empty passes String address 0, which units_cmp treats as the empty String. Two Empty
        // values do not get here, since one side must be a String; they compare as 0 and 0 below.
        uint32_t lb = l.vt == VT_BSTR ? gm_rd32(l.at) : 0;
        uint32_t rb = r.vt == VT_BSTR ? gm_rd32(r.at) : 0;
        return units_cmp(lb, rb, text);
    }
    // One String against a number compares by value: "10" against 9 gives 1, although as text "10"
    // would come first. A Null must have been handled by the caller, as this conversion stops the
    // run on it.
    double a = ref_to_r8(cpu, l), b = ref_to_r8(cpu, r);
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

int var_compare(guest_cpu* cpu, uint32_t l, uint32_t r) {
    return ref_compare(cpu, var_resolve(l), var_resolve(r), 0);
}

int var_compare_text(guest_cpu* cpu, uint32_t l, uint32_t r) {
    return ref_compare(cpu, var_resolve(l), var_resolve(r), 1);
}

// ---- arithmetic -------------------------------------------------------------------

// Integer result by the widening rule: Integer when both operands are of the
// short types and it fits, else Long when it fits, else Double.
static inline void put_int_result(uint32_t res, int64_t x, int short_ok) {
    // Two Integers 30000 + 10000 give the Long 40000, and the Long 2147483647 + 1 gives the Double
    // 2147483648. A Long operand clears short_ok, so a small result such as 5 + 1 then stays a
    // Long.
    if (short_ok && x >= -32768 && x <= 32767) var_set_i2(res, (int16_t)x);
    else if (x >= INT32_MIN && x <= INT32_MAX) var_set_i4(res, (int32_t)x);
    else var_set_r8(res, (double)x);
}

// A value rounded to the nearest integer (ties to even) as a 64-bit integer.
static int64_t ref_i64(guest_cpu* cpu, var_ref r, char op) {
    switch (r.vt) {  // the common integer types without a detour through doubles
    case VT_EMPTY: return 0;
    case VT_I2: case VT_BOOL: return gm_rdi16(r.at);
    case VT_I4: return gm_rdi32(r.at);
    case VT_UI1: return gm_rd8(r.at);
    default: break;
    }
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    double d = vb_round(ref_to_r8(cpu, r), VB_ROUND_NEAREST);
    // The upper limit is excluded because 2^63 itself does not fit an int64_t. Written as a
    // negated range, the test also catches NaN, for which both comparisons are false.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
        rt_fatal(cpu, "Variant: Overflow (operador %c)", op);
        return 0;
    }
    return (int64_t)d;
}

uint32_t var_arith(guest_cpu* cpu, char op, uint32_t res, uint32_t right, uint32_t left) {
    // The right operand precedes the left in the parameter list, as on the guest's stack; swapping
    // them would break - and Imp. res is overwritten without being cleared.
    var_ref l = var_resolve(left), r = var_resolve(right);
    // Fast path: the integer types the game adds in its loops.
    if ((l.vt == VT_I2 || l.vt == VT_I4) && (r.vt == VT_I2 || r.vt == VT_I4) && (op == '+' || op == '-' || op == '*')) {
        // The work is done in 64 bits so nothing overflows before the result type is chosen: the
        // largest product, -2147483648 times itself, is 2^62.
        int64_t a = l.vt == VT_I2 ? gm_rdi16(l.at) : gm_rdi32(l.at);
        int64_t b = r.vt == VT_I2 ? gm_rdi16(r.at) : gm_rdi32(r.at);
        int64_t x = op == '+' ? a + b : op == '-' ? a - b : a * b;
        put_int_result(res, x, l.vt == VT_I2 && r.vt == VT_I2);
        return res;
    }
    // Two Strings are joined, so "1" + "2" is "12". One String with a number goes on to the
    // numeric path, where "5" + 1 is the Double 6.
    if (op == '+' && l.vt == VT_BSTR && r.vt == VT_BSTR) {
        var_set_bstr(res, bstr_concat(gm_rd32(l.at), gm_rd32(r.at)));
        return res;
    }
    // This must come before any conversion, because ref_to_r8 stops the run on Null.
    if (l.vt == VT_NULL || r.vt == VT_NULL) {
        var_set_null(res);
        return res;
    }
    // Any operand outside the integer types makes the result a Double, even when its value is
    // whole.
    if ((op == '+' || op == '-' || op == '*') && !(is_int_type(l.vt) && is_int_type(r.vt))) {
        double a = ref_to_r8(cpu, l), b = ref_to_r8(cpu, r);
        var_set_r8(res, op == '+' ? a + b : op == '-' ? a - b : a * b);
        return res;
    }
    // Left here are +, - and * on integer types, and the bitwise operators on anything with a
    // number. The latter round first: 2.5 And 3 works on 2 and 3 and gives 2.
    int64_t a = ref_i64(cpu, l, op), b = ref_i64(cpu, r, op);
    int64_t x;
    switch (op) {
    case '+': x = a + b; break;
    case '-': x = a - b; break;
    case '*': x = a * b; break;  // both operands come from 32-bit types here
    case '&': x = a & b; break;
    case '|': x = a | b; break;
    case '^': x = a ^ b; break;
    // Bits that agree become 1: 5 Eqv 3 is ~(5 ^ 3) = ~6 = -7.
    case '=': x = ~(a ^ b); break;  // Eqv
    // A result bit is 0 just where the left bit is 1 and the right bit 0: 5 Imp 3 is ~5 | 3 = -5.
    case '>': x = ~a | b; break;    // Imp
    default: rt_fatal(cpu, "Variant: operador '%c' desconhecido", op); return res;
    }
    put_int_result(res, x, is_short_type(l.vt) && is_short_type(r.vt));
    return res;
}

// ---- moves, copies, frees ---------------------------------------------------------

void vba_VarMove(guest_cpu* cpu) {
    // Both addresses come in registers, so there are no stack arguments to remove and RET gets 0.
    uint32_t dst = cpu->ecx, src = cpu->edx;
    // Moving a Variant onto itself must leave it alone; clearing dst first would destroy the
    // value.
    if (dst == src) { RET(0, dst); return; }
    var_clear(cpu, dst);
    // A borrowed source does not own its String and cannot hand it over, so dst gets a deep copy
    // and the source stays as it was.
    if (gm_rd16(src) & VT_BORROWED) {
        var_copy_raw(cpu, dst, src);
    } else {
        uint8_t raw[VAR_SIZE];
        gmem_read(raw, src, VAR_SIZE, "__vbaVarMove");
        gmem_write(dst, raw, VAR_SIZE, "__vbaVarMove");
        // Ownership went over with the raw 16 bytes. The source is overwritten, not cleared,
        // because var_clear would free the String or object dst now holds.
        var_put(src, VT_EMPTY, 0);
    }
    RET(0, dst);
}

void vba_VarCopy(guest_cpu* cpu) {
    uint32_t dst = cpu->ecx, src = cpu->edx;
    if (dst != src) {
        // The old value of dst is released first, since var_copy_raw overwrites it without a look.
        // With dst equal to src this would destroy the value, hence the test above.
        var_clear(cpu, dst);
        var_copy_raw(cpu, dst, src);
    }
    RET(0, dst);
}

void vba_VarDup(guest_cpu* cpu) {
    uint32_t dst = cpu->ecx, src = cpu->edx;
    // Unlike vba_VarCopy, dst is not cleared: it is taken as a slot without a live value, and
    // whatever it held is overwritten unreleased.
    var_copy_raw(cpu, dst, src);
    RET(0, dst);
}

void vba_FreeVar(guest_cpu* cpu) {
    var_clear(cpu, cpu->ecx);
    RET(0, 0);
}

void vba_FreeVarList(guest_cpu* cpu) {
    // The first argument is the count, followed by that many Variant addresses.
    uint32_t n = ARG(0);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t v = ARG(1 + (int)i);
        if (v) var_clear(cpu, v);
    }
    // The number of arguments varies from call to call, so the caller takes them off the stack and
    // RET removes none.
    RET(0, 0);
}

void vba_VarVargNofree(guest_cpu* cpu) {
    uint32_t v = cpu->edx;
    // References to other Variants alone are followed. A reference to a plain variable, such as
    // 0x4003, ends the walk, and the result is the address of that Variant, not of its value.
    // Nothing is copied, so nothing needs freeing.
    for (int depth = 0; depth < VAR_CHAIN_MAX && (gm_rd16(v) & 0x7FFFu) == (VT_BYREF | VT_VARIANT); depth++)
        v = gm_rd32(v + 8);
    RET(0, v);
}

// ---- conversions -------------------------------------------------------------------

static int32_t to_long(guest_cpu* cpu, uint32_t v) {
    var_ref r = var_resolve(v);
    // Long and Integer are returned exactly as stored; the remaining types go through a double and
    // round ties to even.
    if (r.vt == VT_I4) return gm_rdi32(r.at);
    if (r.vt == VT_I2) return gm_rdi16(r.at);
    int32_t out = 0;
    if (!vb_to_i4(ref_to_r8(cpu, r), VB_ROUND_NEAREST, &out)) rt_fatal(cpu, "Overflow (CLng)");
    return out;
}

void vba_I4Var(guest_cpu* cpu) { int32_t x = to_long(cpu, ARG(0)); RET(1, (uint32_t)x); }
void vba_I4ErrVar(guest_cpu* cpu) { vba_I4Var(cpu); }

void vba_I2Var(guest_cpu* cpu) {
    var_ref r = var_resolve(ARG(0));
    int16_t out = 0;
    if (r.vt == VT_I2) out = gm_rdi16(r.at);
    else {
        int32_t l = 0;
        // The value passes through Long before the Integer range is tested, so the message depends
        // on its size: 40000 reports CInt, 3000000000 already reports CLng.
        if (!vb_to_i4(ref_to_r8(cpu, r), VB_ROUND_NEAREST, &l)) rt_fatal(cpu, "Overflow (CLng)");
        else if (l < -32768 || l > 32767) rt_fatal(cpu, "Overflow (CInt)");
        else out = (int16_t)l;
    }
    // The cast clears the upper half of the returned register: -1 comes back as 0x0000FFFF.
    RET(1, (uint16_t)out);
}
void vba_I2ErrVar(guest_cpu* cpu) { vba_I2Var(cpu); }

void vba_UI1Var(guest_cpu* cpu) {
    uint8_t out = 0;
    if (!vb_to_ui1(var_to_r8(cpu, ARG(0)), VB_ROUND_NEAREST, &out)) rt_fatal(cpu, "Overflow (CByte)");
    RET(1, out);
}

void vba_R4Var(guest_cpu* cpu) {
    double d = var_to_r8(cpu, ARG(0));
    // The cast to float rounds to Single precision before the value is widened again for the
    // floating-point return.
    RET_FP(1, (double)(float)d);
}

void vba_R8Var(guest_cpu* cpu) {
    double d = var_to_r8(cpu, ARG(0));
    RET_FP(1, d);
}

void vba_BoolVar(guest_cpu* cpu) {
    double d = var_to_r8(cpu, ARG(0));
    // Anything other than zero is True, 0.5 included, because the test is made on the unrounded
    // double. Null stops the run in the conversion; vba_BoolVarNull takes it as False.
    RET(1, d != 0.0 ? 0xFFFFu : 0u);
}

void vba_BoolVarNull(guest_cpu* cpu) {
    uint32_t v = ARG(0);
    if (var_is_null(v)) { RET(1, 0); return; }
    double d = var_to_r8(cpu, v);
    RET(1, d != 0.0 ? 0xFFFFu : 0u);
}

void vba_StrVarMove(guest_cpu* cpu) {
    uint32_t v = ARG(0);
    uint32_t b;
    // The whole type word is compared, so just an owned by-value String is handed over. A borrowed
    // or by-reference one has its flag set and is duplicated below.
    if (gm_rd16(v) == VT_BSTR) {
        b = gm_rd32(v + 8);
        // The pointer now belongs to the caller. Emptying v without freeing keeps the String from
        // having two owners.
        var_put(v, VT_EMPTY, 0);
    } else {
        b = var_to_bstr(cpu, v);
        // The source is used up on this path as well, so whatever it owned is released once the
        // converted String exists.
        var_clear(cpu, v);
    }
    RET(1, b);
}

void vba_StrVarCopy(guest_cpu* cpu) {
    uint32_t b = var_to_bstr(cpu, ARG(0));
    RET(1, b);
}

void vba_StrVarVal(guest_cpu* cpu) {
    uint32_t var = ARG(0), v = ARG(1);
    // The new String is made before the old one in var is freed, since v may refer to that same
    // String.
    uint32_t b = var_to_bstr(cpu, v);
    uint32_t old = gm_rd32(var);
    if (old && old != b) bstr_free(old);
    gm_wr32(var, b);
    // The returned pointer is the one just stored in var. It belongs to var, so the receiver must
    // not free it separately.
    RET(2, b);
}

void vba_LenVar(guest_cpu* cpu) {
    uint32_t res = ARG(0), v = ARG(1);
    var_ref r = var_resolve(v);
    if (r.vt == VT_NULL) var_set_null(res);
    else if (r.vt == VT_BSTR) var_set_i4(res, (int32_t)bstr_len(gm_rd32(r.at)));
    else {
        // Other types give the length of their text: the Integer 12345 gives 5. The temporary
        // String is freed once measured.
        uint32_t b = ref_to_bstr(cpu, r);
        var_set_i4(res, (int32_t)bstr_len(b));
        bstr_free(b);
    }
    RET(2, res);
}

// ---- arithmetic imports ----------------------------------------------------------

#define VAR_BINOP(name, op) \
    void name(guest_cpu* cpu) { uint32_t res = var_arith(cpu, op, ARG(0), ARG(1), ARG(2)); RET(3, res); }
// Each of these imports takes result, right operand, left operand. The operator character selects
// the case in var_arith, so '=' for Eqv and '>' for Imp must stay the same in both places.
VAR_BINOP(vba_VarAdd, '+')
VAR_BINOP(vba_VarSub, '-')
VAR_BINOP(vba_VarMul, '*')
VAR_BINOP(vba_VarAnd, '&')
VAR_BINOP(vba_VarOr, '|')
VAR_BINOP(vba_VarXor, '^')
VAR_BINOP(vba_VarEqv, '=')
VAR_BINOP(vba_VarImp, '>')
#undef VAR_BINOP

// Division: Single when both operands are Single, Integer, Byte or Empty and
// the quotient fits a Single, else Double. A zero divisor stops the run.
void vba_VarDiv(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    // The divisor is the second argument and the dividend the third.
    var_ref r = var_resolve(ARG(1)), l = var_resolve(ARG(2));
    if (l.vt == VT_NULL || r.vt == VT_NULL) { var_set_null(res); RET(3, res); return; }
    double a = ref_to_r8(cpu, l), b = ref_to_r8(cpu, r);
    if (b == 0.0) {
        rt_fatal(cpu, a == 0.0 ? "Variant: Overflow (0 / 0, erro 6)" : "Variant: divisão por zero (erro 11)");
        var_set_null(res);
        RET(3, res);
        return;
    }
    double q = a / b;
    // Long, Boolean and String are not in this list: Integer 1 / Integer 3 gives a Single, Long 1
    // / Integer 3 a Double.
    auto single_ok = [](uint32_t t) { return t == VT_R4 || t == VT_I2 || t == VT_UI1 || t == VT_EMPTY; };
    // A quotient too large for a Single turns infinite in the cast, and the double q is stored in
    // its place.
    if (single_ok(l.vt) && single_ok(r.vt) && std::isfinite((float)q)) var_set_r4(res, (float)q);
    else var_set_r8(res, q);
    RET(3, res);
}

// Integer division and Mod: both operands rounded to Longs (ties to even), the
// quotient truncated toward zero, the remainder with the dividend's sign.
static void int_div(guest_cpu* cpu, int mod) {
    uint32_t res = ARG(0);
    var_ref r = var_resolve(ARG(1)), l = var_resolve(ARG(2));
    if (l.vt == VT_NULL || r.vt == VT_NULL) { var_set_null(res); RET(3, res); return; }
    int32_t a = 0, b = 0;
    if (!vb_to_i4(ref_to_r8(cpu, l), VB_ROUND_NEAREST, &a) || !vb_to_i4(ref_to_r8(cpu, r), VB_ROUND_NEAREST, &b)) {
        rt_fatal(cpu, "Variant: Overflow (%s)", mod ? "Mod" : "\\");
        var_set_null(res);
        RET(3, res);
        return;
    }
    // The test follows rounding, so a divisor of 0.4 has become 0 and ends here too.
    if (b == 0) {
        rt_fatal(cpu, "Variant: divisão por zero (erro 11)");
        var_set_null(res);
        RET(3, res);
        return;
    }
    int64_t x = mod ? (int64_t)a % b : (int64_t)a / b;
    put_int_result(res, x, is_short_type(l.vt) && is_short_type(r.vt));
    RET(3, res);
}

void vba_VarIdiv(guest_cpu* cpu) { int_div(cpu, 0); }
void vba_VarMod(guest_cpu* cpu) { int_div(cpu, 1); }

void vba_VarPow(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_ref r = var_resolve(ARG(1)), l = var_resolve(ARG(2));
    // The power is a Double even for whole operands: 2 ^ 3 gives the Double 8.
    if (l.vt == VT_NULL || r.vt == VT_NULL) var_set_null(res);
    else var_set_r8(res, std::pow(ref_to_r8(cpu, l), ref_to_r8(cpu, r)));
    RET(3, res);
}

void vba_VarNot(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_ref r = var_resolve(ARG(1));
    if (r.vt == VT_NULL) { var_set_null(res); RET(2, res); return; }
    int32_t x = 0;
    if (r.vt == VT_I2 || r.vt == VT_BOOL) x = gm_rdi16(r.at);
    else if (r.vt == VT_I4) x = gm_rdi32(r.at);
    else if (!vb_to_i4(ref_to_r8(cpu, r), VB_ROUND_NEAREST, &x)) rt_fatal(cpu, "Overflow (CLng)");
    // A Long keeps its type with all bits inverted. A Boolean stays a Boolean, False becoming True
    // and True, stored as -1, becoming False.
    if (r.vt == VT_I4) var_set_i4(res, ~x);
    else if (r.vt == VT_BOOL) var_set_bool(res, x != -1);
    else var_set_i2(res, (int16_t)(uint16_t)~(uint32_t)x);
    RET(2, res);
}

void vba_VarNeg(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_ref r = var_resolve(ARG(1));
    switch (r.vt) {
    case VT_NULL: var_set_null(res); break;
    case VT_EMPTY: var_set_i2(res, 0); break;
    case VT_I2: case VT_BOOL: case VT_UI1: {
        int64_t x = r.vt == VT_UI1 ? gm_rd8(r.at) : gm_rdi16(r.at);
        // Negating in 64 bits lets the Integer -32768 become the Long 32768. A Byte 5 becomes the
        // Integer -5, and True becomes 1.
        put_int_result(res, -x, 1);
        break;
    }
    // With short_ok at 0 a small Long stays a Long, while -2147483648 negates to the Double
    // 2147483648.
    case VT_I4: put_int_result(res, -(int64_t)gm_rdi32(r.at), 0); break;
    case VT_R4: var_set_r4(res, -gm_rdf(r.at)); break;
    // The scaled integer itself is negated, so the value stays an exact Currency with no detour
    // through a double.
    case VT_CY: var_put(res, VT_CY, (uint64_t)(-(int64_t)gm_rd64(r.at))); break;
    case VT_DATE: { double d = -gm_rdd(r.at); uint64_t b; memcpy(&b, &d, 8); var_put(res, VT_DATE, b); break; }
    default: var_set_r8(res, -ref_to_r8(cpu, r)); break;
    }
    RET(2, res);
}

void vba_VarAbs(guest_cpu* cpu) {
    uint32_t res = ARG(0);
    var_ref r = var_resolve(ARG(1));
    switch (r.vt) {
    case VT_NULL: var_set_null(res); break;
    case VT_EMPTY: var_set_i2(res, 0); break;
    case VT_UI1: var_put(res, VT_UI1, gm_rd8(r.at)); break;
    // -32768 has no positive Integer counterpart, so its absolute value is stored as the Long
    // 32768.
    case VT_I2: case VT_BOOL: put_int_result(res, std::llabs((long long)gm_rdi16(r.at)), 1); break;
    case VT_I4: put_int_result(res, std::llabs((long long)gm_rdi32(r.at)), 0); break;
    case VT_R4: var_set_r4(res, std::fabs(gm_rdf(r.at))); break;
    case VT_CY: var_put(res, VT_CY, (uint64_t)std::llabs((long long)gm_rd64(r.at))); break;
    default: var_set_r8(res, std::fabs(ref_to_r8(cpu, r))); break;
    }
    RET(2, res);
}

static void int_or_fix(guest_cpu* cpu, int fix) {
    uint32_t res = ARG(0);
    var_ref r = var_resolve(ARG(1));
    if (r.vt == VT_NULL) var_set_null(res);
    else if (r.vt == VT_I2) var_set_i2(res, gm_rdi16(r.at));
    else if (r.vt == VT_I4) var_set_i4(res, gm_rdi32(r.at));
    else {
        // The two differ below zero: Int(-2.5) goes down to -3, Fix(-2.5) cuts to -2. Integer and
        // Long are whole already and kept their type above.
        double d = ref_to_r8(cpu, r);
        var_set_r8(res, fix ? std::trunc(d) : std::floor(d));
    }
    RET(2, res);
}

void vba_VarInt(guest_cpu* cpu) { int_or_fix(cpu, 0); }
void vba_VarFix(guest_cpu* cpu) { int_or_fix(cpu, 1); }

void vba_VarCat(guest_cpu* cpu) {
    uint32_t res = ARG(0), right = ARG(1), left = ARG(2);
    var_ref l = var_resolve(left), r = var_resolve(right);
    uint32_t lb = 0, rb = 0, lt = 0, rt = 0;  // borrowed Strings, or temporaries to free
    // lt remembers a String made here, while a String read from the Variant stays owned by it and
    // leaves lt at 0. Null makes neither, so it joins as the empty String: "a" & Null is "a".
    if (l.vt == VT_BSTR) lb = gm_rd32(l.at); else if (l.vt != VT_NULL) lb = lt = ref_to_bstr(cpu, l);
    if (r.vt == VT_BSTR) rb = gm_rd32(r.at); else if (r.vt != VT_NULL) rb = rt = ref_to_bstr(cpu, r);
    uint32_t b = bstr_concat(lb, rb);
    // Freed after joining, because bstr_concat reads both. bstr_free is also called with 0
    // whenever no temporary was made, so it has to accept that.
    bstr_free(lt);
    bstr_free(rt);
    var_set_bstr(res, b);
    RET(3, res);
}

// ---- comparisons ------------------------------------------------------------------

enum { CMP_EQ, CMP_NE, CMP_LT, CMP_LE, CMP_GT, CMP_GE };

static inline int cmp_holds(int c, int rel) {
    switch (rel) {
    case CMP_EQ: return c == 0;
    case CMP_NE: return c != 0;
    case CMP_LT: return c < 0;
    case CMP_LE: return c <= 0;
    case CMP_GT: return c > 0;
    default: return c >= 0;
    }
}

// Comparison into a Boolean Variant; Null on either side gives Null.
static void var_cmp(guest_cpu* cpu, int rel, int text) {
    uint32_t res = ARG(0);
    // The right operand comes before the left on the stack; exchanging them would turn < into >.
    var_ref r = var_resolve(ARG(1)), l = var_resolve(ARG(2));
    if (l.vt == VT_NULL || r.vt == VT_NULL) var_set_null(res);
    else var_set_bool(res, cmp_holds(ref_compare(cpu, l, r, text), rel));
    RET(3, res);
}

// Comparison as a condition; a Null comparison is not True.
static void var_tst(guest_cpu* cpu, int rel, int text) {
    var_ref r = var_resolve(ARG(0)), l = var_resolve(ARG(1));
    // The result stays False when either side is Null, so both x = Null and x <> Null fail as
    // conditions.
    int t = 0;
    if (l.vt != VT_NULL && r.vt != VT_NULL) t = cmp_holds(ref_compare(cpu, l, r, text), rel);
    RET(2, t ? 0xFFFFu : 0u);
}

// The last argument is the fold passed on to units_cmp: 0 compares exactly, 1 in the Text variants
// ignores the case of ASCII letters. It matters just when Strings are compared.
void vba_VarCmpEq(guest_cpu* cpu) { var_cmp(cpu, CMP_EQ, 0); }
void vba_VarCmpNe(guest_cpu* cpu) { var_cmp(cpu, CMP_NE, 0); }
void vba_VarCmpLt(guest_cpu* cpu) { var_cmp(cpu, CMP_LT, 0); }
void vba_VarCmpLe(guest_cpu* cpu) { var_cmp(cpu, CMP_LE, 0); }
void vba_VarCmpGt(guest_cpu* cpu) { var_cmp(cpu, CMP_GT, 0); }
void vba_VarCmpGe(guest_cpu* cpu) { var_cmp(cpu, CMP_GE, 0); }
void vba_VarTextCmpEq(guest_cpu* cpu) { var_cmp(cpu, CMP_EQ, 1); }
void vba_VarTextCmpNe(guest_cpu* cpu) { var_cmp(cpu, CMP_NE, 1); }
void vba_VarTextCmpLt(guest_cpu* cpu) { var_cmp(cpu, CMP_LT, 1); }
void vba_VarTextCmpLe(guest_cpu* cpu) { var_cmp(cpu, CMP_LE, 1); }
void vba_VarTextCmpGt(guest_cpu* cpu) { var_cmp(cpu, CMP_GT, 1); }
void vba_VarTextCmpGe(guest_cpu* cpu) { var_cmp(cpu, CMP_GE, 1); }
// The Tst functions return the condition in eax as 0xFFFF or 0 and take two arguments; the Cmp
// functions above store a Variant and take three.
void vba_VarTstEq(guest_cpu* cpu) { var_tst(cpu, CMP_EQ, 0); }
void vba_VarTstNe(guest_cpu* cpu) { var_tst(cpu, CMP_NE, 0); }
void vba_VarTstLt(guest_cpu* cpu) { var_tst(cpu, CMP_LT, 0); }
void vba_VarTstLe(guest_cpu* cpu) { var_tst(cpu, CMP_LE, 0); }
void vba_VarTstGt(guest_cpu* cpu) { var_tst(cpu, CMP_GT, 0); }
void vba_VarTstGe(guest_cpu* cpu) { var_tst(cpu, CMP_GE, 0); }
void vba_VarTextTstEq(guest_cpu* cpu) { var_tst(cpu, CMP_EQ, 1); }
void vba_VarTextTstNe(guest_cpu* cpu) { var_tst(cpu, CMP_NE, 1); }
void vba_VarTextTstLt(guest_cpu* cpu) { var_tst(cpu, CMP_LT, 1); }
void vba_VarTextTstLe(guest_cpu* cpu) { var_tst(cpu, CMP_LE, 1); }
void vba_VarTextTstGt(guest_cpu* cpu) { var_tst(cpu, CMP_GT, 1); }
void vba_VarTextTstGe(guest_cpu* cpu) { var_tst(cpu, CMP_GE, 1); }

// String form of a Variant for reading: the String itself when it is one
// (*tmp = 0), else a converted temporary the caller frees (*tmp = it).
static uint32_t text_of(guest_cpu* cpu, var_ref r, uint32_t* tmp) {
    *tmp = 0;
    // The returned String still belongs to the Variant. Callers free tmp, not the result, which
    // leaves such a String alone.
    if (r.vt == VT_BSTR) return gm_rd32(r.at);
    return *tmp = ref_to_bstr(cpu, r);
}

void vba_StrCompVar(guest_cpu* cpu) {
    uint32_t res = ARG(0), mode = ARG(1);
    var_ref r = var_resolve(ARG(2)), l = var_resolve(ARG(3));
    if (l.vt == VT_NULL || r.vt == VT_NULL) { var_set_null(res); RET(4, res); return; }
    uint32_t lt, rt;
    uint32_t lb = text_of(cpu, l, &lt), rb = text_of(cpu, r, &rt);
    // Mode 1 folds to lower case, where the VarText comparisons fold to upper. Both sides are text
    // by now, so the numbers 10 and 9 compare as "10" and "9" and give a negative result.
    int c = units_cmp(lb, rb, mode == 1 ? 2 : 0);
    bstr_free(lt);
    bstr_free(rt);
    var_set_i2(res, (int16_t)c);
    RET(4, res);
}

void vba_InStrVar(guest_cpu* cpu) {
    uint32_t res = ARG(0), mode = ARG(1), sought = ARG(2), searched = ARG(3), startv = ARG(4);
    // Tested before to_long, which would otherwise read the missing marker as an ordinary number.
    if (var_is_missing(startv)) {
        rt_fatal(cpu, "InStr: início ausente");
        var_set_i4(res, 0);
        RET(5, res);
        return;
    }
    int32_t start = to_long(cpu, startv);
    // Positions count from 1. A start of 0, which is also what Empty converts to, is taken as 1;
    // negative values are refused below.
    if (start == 0) start = 1;
    if (start < 1) {
        rt_fatal(cpu, "InStr: início inválido");
        var_set_i4(res, 0);
        RET(5, res);
        return;
    }
    var_ref s = var_resolve(sought), h = var_resolve(searched);
    // Null in either String makes the result Null. This precedes text_of, whose conversion stops
    // the run on Null.
    if (s.vt == VT_NULL || h.vt == VT_NULL) { var_set_null(res); RET(5, res); return; }
    uint32_t st, ht;
    uint32_t sb = text_of(cpu, s, &st), hb = text_of(cpu, h, &ht);
    uint32_t pos = bstr_instr((uint32_t)start, hb, sb, mode == 1);
    bstr_free(st);
    bstr_free(ht);
    var_set_i4(res, (int32_t)pos);
    RET(5, res);
}

// ---- the Variant For loop ------------------------------------------------------------

// Stores a counter value: Integer when the counter is an Integer and it fits,
// Long when it is an Integer or Long and it fits, else Double.
static void put_counter(uint32_t counter, uint32_t vt, double x) {
    // An Integer counter at 32767 stepping by 1 becomes the Long 32768. The comparison with trunc
    // sends fractions to the Double case: 1.5 must not be cut to 1, or a step of 0.5 would make no
    // progress.
    if (vt == VT_I2 && x >= -32768.0 && x <= 32767.0 && x == std::trunc(x)) var_set_i2(counter, (int16_t)x);
    else if ((vt == VT_I2 || vt == VT_I4) && x >= -2147483648.0 && x <= 2147483647.0 && x == std::trunc(x))
        var_set_i4(counter, (int32_t)x);
    else var_set_r8(counter, x);
}

static uint32_t loop_test(guest_cpu* cpu, uint32_t counter, uint32_t end_copy, uint32_t step_copy) {
    double c = var_to_r8(cpu, counter), e = var_to_r8(cpu, end_copy), s = var_to_r8(cpu, step_copy);
    // The sign of the step sets the direction. A step of 0 counts as upward, so the loop then goes
    // on while the counter is at most the end value.
    return (s >= 0.0) ? (c <= e) : (c >= e);
}

void vba_VarForInit(guest_cpu* cpu) {
    uint32_t counter = ARG(0), end_copy = ARG(1), step_copy = ARG(2);
    uint32_t start = ARG(3), end = ARG(4), step = ARG(5);
    uint32_t st = var_resolve(start).vt, et = var_resolve(end).vt, pt = var_resolve(step).vt;
    uint32_t vt;
    // The counter's type is picked from start, end and step together: any Single or Double makes
    // it a Double, otherwise a Long end or step makes it a Long, otherwise the start's type is
    // used.
    if (et == VT_R8 || et == VT_R4 || pt == VT_R8 || pt == VT_R4 || st == VT_R4 || st == VT_R8) vt = VT_R8;
    else if (et == VT_I4 || pt == VT_I4) vt = VT_I4;
    else vt = st;
    // The start value is read before the counter is cleared, because it may be the counter itself,
    // as in For i = i To 10.
    double x = var_to_r8(cpu, start);
    // End and step are copied once, so changes the loop body makes to those variables do not
    // affect the loop. The two slots are overwritten without being cleared.
    var_copy_raw(cpu, end_copy, end);
    var_copy_raw(cpu, step_copy, step);
    var_clear(cpu, counter);
    put_counter(counter, vt, x);
    // The test runs before the first pass: For 5 To 1 with step 1 returns 0 and the body is
    // skipped.
    RET(6, loop_test(cpu, counter, end_copy, step_copy));
}

void vba_VarForNext(guest_cpu* cpu) {
    uint32_t counter = ARG(0), end_copy = ARG(1), step_copy = ARG(2);
    var_ref c = var_resolve(counter);
    double x = ref_to_r8(cpu, c) + var_to_r8(cpu, step_copy);
    uint32_t vt = c.vt;
    // The counter is the loop's own by-value Variant; a by-reference one is
    // updated where it points.
    if (gm_rd16(counter) & VT_BYREF) {
        // The variable referred to has a fixed width, so the value is written in place and cannot
        // widen. An Integer going from 32767 to 32768 ends in the fatal case below, where a
        // by-value counter would become a Long.
        if (vt == VT_I2 && x >= -32768.0 && x <= 32767.0) gm_wr16(c.at, (uint16_t)(int16_t)x);
        else if (vt == VT_I4 && x >= -2147483648.0 && x <= 2147483647.0) gm_wr32(c.at, (uint32_t)(int32_t)x);
        else if (vt == VT_R8) gm_wrd(c.at, x);
        else {
            rt_fatal(cpu, "For: contador por referência vt=%u não suportado", vt);
            RET(3, 0);
            return;
        }
    } else {
        put_counter(counter, vt, x);
    }
    // The test reads the counter after it has been stored, so it sees the new value in its new
    // type.
    RET(3, loop_test(cpu, counter, end_copy, step_copy));
}
