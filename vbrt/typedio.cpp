// Get and Put: the typed-record file layout.
//
// Emulates __vbaPut3/__vbaGet3 (one variable: raw bytes, a String in place,
// or a Variant) and __vbaPutOwner3/__vbaGetOwner3 (a user-defined record
// walked through its `owner_desc` table from the game image), at the file's
// current position, in the layout documented in typedio.h.
// Subset: the item kinds the game's records use (Strings, plain bytes, nested
// records, fixed-length strings, dynamic and fixed arrays of them); Variants
// only as whole variables (length -1), of the scalar types and String.
// Left out: Variants inside records and object or array Variants (logged and
// skipped), Random-mode record numbers (the game always uses the current
// position).
//
// Reading past the end of a file is never an error: missing bytes read as 0.
// Array sizes read from a file are computed in 64 bits and refused whole when
// too large; every guest range goes through the checked range helpers.
#include "vbrt/typedio.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/vbfile.h"
#include "vbrt/variant.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>

static uint32_t g_fixed_logs, g_overrun_logs, g_var_logs;
// Set by a check walk (TIO_CHECK) when the file ends before the layout or
// holds an array header a Get would refuse.
static int g_check_bad;

void tio_reset_for_tests() { g_fixed_logs = g_overrun_logs = g_var_logs = 0; }

static uint64_t mul_sat(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) return 0;
    if (a > UINT64_MAX / b) return UINT64_MAX;
    return a * b;
}

// --- Byte moves -------------------------------------------------------------

// n bytes between the file and guest memory; a short read fills zeros. A bad
// guest range is a fatal run-time error (the game passed a wild address).
static void skip_bytes(vb_file* f, uint64_t n) {
    static uint8_t buf[65536];
    while (n) {
        size_t chunk = n < sizeof buf ? (size_t)n : sizeof buf;
        size_t got = vbfile_read(f, buf, chunk);
        if (got < chunk) { g_check_bad = 1; return; }
        n -= got;
    }
}

static void move_bytes(vb_file* f, uint32_t addr, uint64_t n, int dir, const char* who) {
    if (n == 0) return;
    if (dir == TIO_CHECK) { skip_bytes(f, n); return; }
    int r = dir == TIO_PUT ? vbfile_write_guest(f, addr, n, who) : vbfile_read_guest(f, addr, n, who);
    if (r != 0 && !gmem_is_committed(addr, n))
        rt_fatal(&g_cpu, "%s: intervalo inválido 0x%08x+0x%llx", who, addr, (unsigned long long)n);
}

static uint16_t get_u16(vb_file* f) {
    uint8_t b[2] = {0, 0};
    if (vbfile_read(f, b, 2) < 2) { g_check_bad = 1; return 0; }
    return (uint16_t)(b[0] | b[1] << 8);
}

static void put_u16(vb_file* f, uint16_t v) {
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    vbfile_write(f, b, 2);
}

// The characters of a BSTR as bytes (above 255 as '?'); malloc'd, *n = count.
static uint8_t* str_bytes(uint32_t b, uint64_t max, uint32_t* n) {
    uint32_t len = bstr_len(b);
    if (len > max) len = (uint32_t)max;
    const uint16_t* u = bstr_units(b);
    if (!u) len = 0;
    uint8_t* out = (uint8_t*)malloc(len ? len : 1);
    if (!out) { *n = 0; return nullptr; }
    for (uint32_t i = 0; i < len; i++) {
        uint16_t c;
        memcpy(&c, u + i, 2);
        out[i] = c > 255 ? '?' : (uint8_t)c;
    }
    *n = len;
    return out;
}

// n bytes from the file into a fresh buffer, zeros past the end.
static uint8_t* read_bytes(vb_file* f, uint64_t n) {
    uint8_t* buf = (uint8_t*)calloc(n ? n : 1, 1);
    if (buf && n) vbfile_read(f, buf, n);
    return buf;
}

// A counted String: u16 length, then one byte per character.
static void string_put(vb_file* f, uint32_t b) {
    uint32_t n = 0;
    uint8_t* bytes = str_bytes(b, 65535, &n);
    put_u16(f, (uint16_t)n);
    if (n) vbfile_write(f, bytes, n);
    free(bytes);
}

static uint32_t string_get(vb_file* f) {
    uint16_t n = get_u16(f);
    if (!n) return 0;
    uint8_t* buf = read_bytes(f, n);
    uint32_t b = buf ? bstr_from_latin1(buf, n) : 0;
    free(buf);
    return b;
}

// --- Items ------------------------------------------------------------------

static void rec_io(vb_file* f, uint32_t owner, uint32_t rec, int dir, int depth);

static void unsupported(uint32_t kind) {
    SDL_Log("vb: Get/Put: item de tipo %u dentro de Type não suportado", kind);
}

// n items of one kind at addr, `size` bytes apart. `extra` is the entry's
// u16 (characters of kind 6); `nested` the owner_desc of kind 2.
static void elems_io(vb_file* f, uint32_t kind, uint32_t size, uint64_t n, uint32_t addr, uint32_t extra,
                     uint32_t nested, int dir, int depth) {
    if (n == 0) return;
    if (dir == TIO_CHECK) {
        // As a Get would read them, nothing written: `addr` is the record a
        // Get would fill (0 for the fresh records of an array read from the
        // file), looked at only for the descriptors of its fixed arrays.
        switch (kind) {
        case OK_STRING:
            for (uint64_t i = 0; i < n && !g_check_bad; i++) skip_bytes(f, get_u16(f));
            break;
        case OK_RECORD:
            for (uint64_t i = 0; i < n && !g_check_bad; i++)
                rec_io(f, nested, addr ? addr + (uint32_t)(i * size) : 0, dir, depth + 1);
            break;
        case OK_BYTES3: case OK_BYTES4: skip_bytes(f, mul_sat(n, size)); break;
        case OK_FIXSTR: skip_bytes(f, mul_sat(n, extra)); break;
        default: break;
        }
        return;
    }
    switch (kind) {
    case OK_STRING: {
        if (!gmem_range(addr, mul_sat(n - 1, size) + 4, "Get/Put String")) {
            rt_fatal(&g_cpu, "Get/Put: Strings fora da memória (0x%08x, %llu)", addr, (unsigned long long)n);
            return;
        }
        for (uint64_t i = 0; i < n; i++) {
            uint32_t a = addr + (uint32_t)(i * size);
            if (dir == TIO_PUT) {
                string_put(f, gm_rd32(a));
            } else {
                uint32_t nb = string_get(f);
                bstr_free(gm_rd32(a));
                gm_wr32(a, nb);
            }
        }
        break;
    }
    case OK_RECORD:
        for (uint64_t i = 0; i < n; i++) rec_io(f, nested, addr + (uint32_t)(i * size), dir, depth + 1);
        break;
    case OK_BYTES3: case OK_BYTES4:
        move_bytes(f, addr, mul_sat(n, size), dir, dir == TIO_PUT ? "__vbaPutOwner3" : "__vbaGetOwner3");
        break;
    case OK_FIXSTR: {
        uint32_t c = extra;
        if (!c) break;
        for (uint64_t i = 0; i < n; i++) {
            uint32_t a = addr + (uint32_t)(i * 2ull * c);
            uint8_t* p = gmem_range(a, 2ull * c, "Get/Put String*n");
            if (!p) {
                rt_fatal(&g_cpu, "Get/Put: String fixa fora da memória (0x%08x, %u)", a, c);
                return;
            }
            uint8_t* buf;
            if (dir == TIO_PUT) {
                buf = (uint8_t*)malloc(c);
                if (!buf) return;
                for (uint32_t k = 0; k < c; k++) {
                    uint16_t u;
                    memcpy(&u, p + 2 * k, 2);
                    buf[k] = u > 255 ? '?' : (uint8_t)u;
                }
                vbfile_write(f, buf, c);
            } else {
                buf = read_bytes(f, c);
                if (!buf) return;
                for (uint32_t k = 0; k < c; k++) {
                    uint16_t u = buf[k];
                    memcpy(p + 2 * k, &u, 2);
                }
            }
            free(buf);
        }
        break;
    }
    case OK_SKIP:
        break;
    default:
        unsupported(kind);
        break;
    }
}

// Memory size of one item of an entry.
static uint32_t item_size(uint32_t entry, uint32_t kind, uint32_t nested) {
    uint16_t fl = gm_rd16(entry + OE_FLAGS);
    switch (kind) {
    case OK_STRING: return 4;
    case OK_VARIANT: return 16;
    case OK_RECORD: return (uint32_t)(gm_rdi32(nested + OD_SIZE) + gm_rdi16(nested + OD_SLACK));
    case OK_BYTES3: return gm_rd16(entry + OE_EXTRA);
    case OK_BYTES4: case OK_SKIP: return fl >> 8;
    case OK_FIXSTR: return 2u * gm_rd16(entry + OE_EXTRA);
    default: return 0;
    }
}

// --- Arrays -----------------------------------------------------------------

// Before a Get replaces an array of nested records: the Strings and arrays the
// old records hold, found through the same owner_desc, are released.
static void owner_release(uint32_t owner, uint32_t rec, int depth);

static void array_items_release(uint32_t sa, uint32_t kind, uint32_t nested, int depth) {
    if (kind != OK_RECORD || !sa || !gm_rd32(sa + SA_PVDATA)) return;
    uint64_t cnt = sa_count(sa);
    uint32_t cb = gm_rd32(sa + SA_CBELEMENTS), data = gm_rd32(sa + SA_PVDATA);
    if (!gmem_range(data, mul_sat(cnt, cb), "Get")) return;
    for (uint64_t i = 0; i < cnt; i++) owner_release(nested, data + (uint32_t)(i * cb), depth + 1);
}

static void owner_release(uint32_t owner, uint32_t rec, int depth) {
    if (depth > (int)TIO_MAX_DEPTH) return;
    int32_t n = gm_rdi32(owner + OD_COUNT);
    uint32_t s = 0;
    for (int32_t i = 0; i < n; i++) {
        uint32_t e = owner + OD_ENTRIES + OD_ENTRY_SIZE * (uint32_t)i;
        uint16_t fl = gm_rd16(e + OE_FLAGS);
        uint32_t kind = fl & OF_KIND, nested = kind == OK_RECORD ? e + gm_rd16(e + OE_EXTRA) : 0;
        s += gm_rd32(e + OE_RAW);
        if (fl & OF_FIXED && !(fl & OF_DYNAMIC)) return;
        if (fl & OF_DYNAMIC) {
            uint32_t sa = gm_rd32(rec + s);
            array_items_release(sa, kind, nested, depth);
            sa_destroy(rec + s);
            s += 4;
            continue;
        }
        uint64_t cnt = (fl & OF_HAS_COUNT) ? (uint64_t)(int64_t)gm_rdi32(e + OE_COUNT) : 1;
        if ((int64_t)cnt < 0) cnt = 0;
        uint32_t size = item_size(e, kind, nested);
        if (kind == OK_STRING || kind == OK_RECORD) {
            for (uint64_t j = 0; j < cnt; j++) {
                uint32_t a = rec + s + (uint32_t)(j * size);
                if (kind == OK_STRING) { bstr_free(gm_rd32(a)); gm_wr32(a, 0); }
                else owner_release(nested, a, depth + 1);
            }
        }
        s += (uint32_t)mul_sat(cnt, size);
    }
}

// Array header: u16 cDims, then the bounds entries. Get builds the new array.
static void array_header(vb_file* f, uint32_t field, uint32_t kind, uint32_t size, uint32_t nested, int dir, int depth) {
    if (dir == TIO_PUT) {
        uint32_t sa = gm_rd32(field);
        uint32_t cd = sa ? gm_rd16(sa + SA_CDIMS) : 0;
        put_u16(f, (uint16_t)cd);
        move_bytes(f, sa + SA_BOUNDS, (uint64_t)SA_BOUND_SIZE * cd, dir, "__vbaPutOwner3");
        return;
    }
    uint32_t cd = get_u16(f);
    array_items_release(gm_rd32(field), kind, nested, depth);
    vb_sa_destroy(field);
    gm_wr32(field, 0);
    if (cd == 0) return;
    if (cd > SA_MAX_DIMS) {
        SDL_Log("vb: Get: array com %u dimensões no arquivo", cd);
        return;
    }
    uint32_t sa = gheap_alloc(sa_desc_bytes(cd));
    if (!sa) return;
    uint16_t feat = kind == OK_STRING ? FADF_BSTR : kind == OK_VARIANT ? FADF_VARIANT : 0;
    gm_wr16(sa + SA_CDIMS, (uint16_t)cd);
    gm_wr16(sa + SA_FEATURES, feat);
    gm_wr32(sa + SA_CBELEMENTS, size);
    move_bytes(f, sa + SA_BOUNDS, (uint64_t)SA_BOUND_SIZE * cd, dir, "__vbaGetOwner3");
    uint64_t cnt = sa_count(sa), bytes = mul_sat(cnt, size);
    if (cnt > TIO_GET_MAX_ELEMS || bytes > TIO_GET_MAX_BYTES) {
        SDL_Log("vb: Get: array grande demais (%u elementos)", cnt > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)cnt);
        gm_wr32(sa + SA_BOUNDS, 0);
        bytes = 0;
    }
    uint32_t data = gheap_alloc(bytes ? bytes : 1);
    if (!data) { gheap_free(sa); return; }
    gm_wr32(sa + SA_PVDATA, data);
    gm_wr32(field, sa);
}

// A dynamic array with its header as a Get would read it, nothing written:
// a header a Get refuses (too many dimensions or elements) marks the walk bad.
static void array_check(vb_file* f, uint32_t kind, uint32_t size, uint32_t extra, uint32_t nested, int depth) {
    uint32_t cd = get_u16(f);
    if (cd == 0 || g_check_bad) return;
    if (cd > SA_MAX_DIMS) { g_check_bad = 1; return; }
    uint64_t cnt = 1;
    for (uint32_t d = 0; d < cd; d++) {
        uint8_t b[SA_BOUND_SIZE];
        if (vbfile_read(f, b, sizeof b) < sizeof b) { g_check_bad = 1; return; }
        cnt = mul_sat(cnt, (uint64_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24));
    }
    if (cnt > TIO_GET_MAX_ELEMS || mul_sat(cnt, size) > TIO_GET_MAX_BYTES) { g_check_bad = 1; return; }
    elems_io(f, kind, size, cnt, 0, extra, nested, TIO_CHECK, depth);
}

static void array_elems(vb_file* f, uint32_t field, uint32_t kind, uint32_t extra, uint32_t nested, int dir, int depth) {
    uint32_t sa = gm_rd32(field);
    if (!sa || !gm_rd32(sa + SA_PVDATA)) return;
    elems_io(f, kind, gm_rd32(sa + SA_CBELEMENTS), sa_count(sa), gm_rd32(sa + SA_PVDATA), extra, nested, dir, depth);
}

// A fixed-array field: an inline descriptor, or the address of one.
static void fixed_array(vb_file* f, uint32_t owner, uint32_t entry, uint32_t field, uint32_t kind, uint32_t size,
                        uint64_t count, uint32_t nested, int dir, int depth) {
    if (dir == TIO_CHECK && !field) return;  // a fresh record: a Get finds no array there either
    uint32_t sa = field;
    uint32_t cd = gm_rd16(field + SA_CDIMS), feat = gm_rd16(field + SA_FEATURES);
    if (!(cd >= 1 && cd <= SA_MAX_DIMS && (feat & (FADF_STATIC | FADF_FIXEDSIZE)))) sa = gm_rd32(field);
    if (dir != TIO_CHECK && g_fixed_logs < TIO_WARN_MAX) {
        g_fixed_logs++;
        SDL_Log("vb: Get/Put: array fixo (owner 0x%08x, tipo 0x%04x, %u x %u bytes, sa 0x%08x)",
                owner, gm_rd16(entry + OE_FLAGS), (uint32_t)count, size, sa);
    }
    if (sa && gm_rd32(sa + SA_PVDATA))
        elems_io(f, kind, size, count, gm_rd32(sa + SA_PVDATA), gm_rd16(entry + OE_EXTRA), nested, dir, depth);
}

// --- Records ----------------------------------------------------------------

static void rec_io(vb_file* f, uint32_t owner, uint32_t rec, int dir, int depth) {
    if (depth > (int)TIO_MAX_DEPTH) {
        SDL_Log("vb: Get/Put: Types aninhados demais");
        return;
    }
    const char* who = dir == TIO_PUT ? "__vbaPutOwner3" : "__vbaGetOwner3";
    int32_t size = gm_rdi32(owner + OD_SIZE), n = gm_rdi32(owner + OD_COUNT);
    int32_t slack = gm_rdi16(owner + OD_SLACK);
    uint64_t s = 0;
    for (int32_t i = 0; i < n; i++) {
        uint32_t e = owner + OD_ENTRIES + OD_ENTRY_SIZE * (uint32_t)i;
        uint16_t fl = gm_rd16(e + OE_FLAGS);
        uint32_t kind = fl & OF_KIND, extra = gm_rd16(e + OE_EXTRA);
        uint32_t nested = kind == OK_RECORD ? e + extra : 0;
        uint32_t raw = gm_rd32(e + OE_RAW);
        move_bytes(f, rec + (uint32_t)s, raw, dir, who);
        s += raw;
        uint32_t field = rec || dir != TIO_CHECK ? rec + (uint32_t)s : 0, isz = item_size(e, kind, nested);
        uint64_t cnt = (fl & OF_HAS_COUNT) ? (uint64_t)(int64_t)gm_rdi32(e + OE_COUNT) : 1;
        if ((int64_t)cnt < 0) cnt = 0;
        uint32_t arr = fl & (OF_DYNAMIC | OF_FIXED);
        if (!arr) {
            elems_io(f, kind, isz, cnt, field, extra, nested, dir, depth);
            s += mul_sat(cnt, isz);
        } else if (arr == OF_DYNAMIC || (arr == (OF_DYNAMIC | OF_FIXED) && !(f->mode & VBF_BINARY))) {
            if (dir == TIO_CHECK) {
                array_check(f, kind, isz, extra, nested, depth);
            } else {
                array_header(f, field, kind, isz, nested, dir, depth);
                array_elems(f, field, kind, extra, nested, dir, depth);
            }
            s += 4;
        } else if (arr == (OF_DYNAMIC | OF_FIXED)) {
            if (field || dir != TIO_CHECK) array_elems(f, field, kind, extra, nested, dir, depth);
            s += 4;
        } else {
            fixed_array(f, owner, e, field, kind, isz, cnt, nested, dir, depth);
            return;
        }
    }
    if (s < (uint64_t)(int64_t)size) {
        move_bytes(f, rec + (uint32_t)s, (uint64_t)size - s, dir, who);
    } else if (dir != TIO_CHECK && (int64_t)s > (int64_t)size + slack && g_overrun_logs < TIO_WARN_MAX) {
        g_overrun_logs++;
        SDL_Log("vb: Get/Put: Type passou do tamanho (%u > %u, owner 0x%08x)", (uint32_t)s, (uint32_t)size, owner);
    }
}

void tio_record(vb_file* f, uint32_t owner, uint32_t rec, int dir) {
    if (f && owner) rec_io(f, owner, rec, dir, 0);
}

int tio_check_record(vb_file* f, uint32_t owner, uint32_t rec) {
    if (!f || !owner) return 0;
    g_check_bad = 0;
    rec_io(f, owner, rec, TIO_CHECK, 0);
    return g_check_bad ? -1 : 0;
}

// --- Single variables -------------------------------------------------------

// Byte size of a Variant value on disk by type; -1 for types without a file form.
enum : uint32_t { VAR_VALUE = 8 };

static int vt_bytes(uint32_t vt) {
    switch (vt) {
    case VT_EMPTY: case VT_NULL: return 0;
    case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: return 2;
    case VT_I4: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_CY: case VT_DATE: return 8;
    default: return -1;
    }
}

static void var_unsupported(const char* what, uint32_t vt) {
    if (g_var_logs < TIO_WARN_MAX) {
        g_var_logs++;
        SDL_Log("vb: %s: Variant de tipo 0x%04x não suportado", what, vt);
    }
}

// Put of a Variant: u16 type, then its value (a by-reference Variant is written as its target).
static void variant_put(vb_file* f, uint32_t v) {
    var_ref r = var_resolve(v);
    uint32_t vt = r.vt;
    if (vt != VT_BSTR && vt_bytes(vt) < 0) {
        var_unsupported("Put", vt);
        put_u16(f, VT_EMPTY);
        return;
    }
    put_u16(f, (uint16_t)vt);
    if (vt == VT_BSTR) string_put(f, gm_rd32(r.at));
    else move_bytes(f, r.at, (uint64_t)vt_bytes(vt), TIO_PUT, "__vbaPut3");
}

// Get of a Variant: the old value is released, the new one read in its Put form.
static void variant_get(vb_file* f, uint32_t v) {
    uint32_t vt = get_u16(f);
    if (!gmem_range(v, VAR_SIZE, "__vbaGet3")) {
        rt_fatal(&g_cpu, "__vbaGet3: Variant fora da memória (0x%08x)", v);
        return;
    }
    var_clear(&g_cpu, v);
    if (vt == VT_BSTR) {
        var_set_bstr(v, string_get(f));
        return;
    }
    int n = vt_bytes(vt);
    if (n < 0) {
        var_unsupported("Get", vt);
        var_set_empty(v);
        return;
    }
    var_set_empty(v);
    gm_wr16(v, (uint16_t)vt);
    move_bytes(f, v + VAR_VALUE, (uint64_t)n, TIO_GET, "__vbaGet3");
}

void tio_var(vb_file* f, uint32_t len, uint32_t addr, int dir) {
    if (!f) return;
    const char* who = dir == TIO_PUT ? "__vbaPut3" : "__vbaGet3";
    if (len == TIO_LEN_VARIANT) {
        if (dir == TIO_PUT) variant_put(f, addr);
        else variant_get(f, addr);
        return;
    }
    if (len > TIO_MAX_LENGTH) {
        rt_fatal(&g_cpu, "%s: tamanho %u não tratado", who, len);
        return;
    }
    if (len) {
        move_bytes(f, addr, len, dir, who);
        return;
    }
    // Length 0: a String variable, its characters without a length.
    uint32_t b = gm_rd32(addr);
    uint32_t n = bstr_len(b);
    if (!n) return;
    if (dir == TIO_PUT) {
        uint32_t cnt = 0;
        uint8_t* bytes = str_bytes(b, n, &cnt);
        if (cnt) vbfile_write(f, bytes, cnt);
        free(bytes);
        return;
    }
    uint8_t* p = gmem_range(b, 2ull * n, who);
    uint8_t* buf = p ? read_bytes(f, n) : nullptr;
    if (!buf) return;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t u = buf[i];
        memcpy(p + 2 * i, &u, 2);
    }
    free(buf);
}

// --- Imports ----------------------------------------------------------------

void vba_Put3(guest_cpu* cpu) {
    uint32_t len = ARG(0), addr = ARG(1);
    vb_file* f = vbfile_get(cpu, ARG(2));
    tio_var(f, len, addr, TIO_PUT);
    RET(3, 0);
}

void vba_Get3(guest_cpu* cpu) {
    uint32_t len = ARG(0), addr = ARG(1);
    vb_file* f = vbfile_get(cpu, ARG(2));
    tio_var(f, len, addr, TIO_GET);
    RET(3, 0);
}

void vba_PutOwner3(guest_cpu* cpu) {
    uint32_t owner = ARG(0), rec = ARG(1);
    vb_file* f = vbfile_get(cpu, ARG(2));
    tio_record(f, owner, rec, TIO_PUT);
    RET(3, 0);
}

void vba_GetOwner3(guest_cpu* cpu) {
    uint32_t owner = ARG(0), rec = ARG(1);
    vb_file* f = vbfile_get(cpu, ARG(2));
    tio_record(f, owner, rec, TIO_GET);
    RET(3, 0);
}
