// SAFEARRAYs and record descriptors.
//
// Emulates the Visual Basic 6 array run-time the game imports: ReDim and
// ReDim Preserve, Erase, construction and destruction of local fixed arrays,
// AryLock/AryUnlock, UBound, whole-array copies, byte copies, and the record
// walkers RecDestruct/RecAssign over the game image's `rec_type_info`
// descriptors.
// Subset: the game indexes its arrays itself from pvData and the bounds; this
// file only builds, releases and copies them. Locks are counted, never
// enforced; an unlock that comes back after its array was freed touches
// nothing. The data blocks of local fixed arrays are remembered by
// descriptor address, as the game repoints those descriptors. Record arrays are released through the record descriptor the
// game passes to ReDim and Erase (the descriptor is not kept in the array).
// Left out: LBound (never imported), resizing of locked arrays, IRecordInfo.
#include "vbrt/safearray.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/objref.h"
#include "vbrt/variant.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>

// Builds, resizes, copies and releases the game's arrays and records, whose descriptors and data
// lie in guest memory. The vba_ entry points read their stack arguments with ARG, pass the work to
// sa_redim, destroy_at, sa_clone_d or the record walkers, and finish with RET. Copying goes in two
// steps: the bytes are moved first, then fixup_item gives the copy its own Strings, Variant
// contents and object references; release_item is the opposite, letting go of what one element
// holds. Records and arrays can nest, so the walkers and array helpers call one another with a
// depth count. Two host tables keyed by descriptor address, g_locals and g_stale, hold what the
// descriptors themselves cannot tell.
int g_sa_trace_redim = -1, g_sa_trace_lock = -1, g_sa_trace_ary = -1;

// Messages logged so far, by kind. Each counter is compared with its SA_..._MAX limit, so a
// condition that repeats in a loop cannot flood the log; the work itself goes on after the limit.
static uint32_t g_lock_warns, g_ubound_logs, g_lock_traces, g_copy_traces;

// Data blocks made by __vbaAryConstruct2, by the address of the descriptor
// they were made for. Game code builds local descriptors this way and then
// points them at record fields, so the descriptor alone cannot tell where
// its block went: the block is found here instead, freed when the same
// descriptor address is built again (its old frame is gone) or destructed.
struct sa_local { uint32_t desc, block; };
// An entry is free when its block is 0.
static sa_local g_locals[SA_LOCAL_MAX];
static int g_locals_full_logged;

// Descriptors freed while still locked, with the locks still to come back
// through __vbaAryUnlock of the temporaries that held them.
struct sa_stale { uint32_t desc, pending; };
// An entry is free when pending is 0, so a desc left over from an old entry does not match in
// stale_find.
static sa_stale g_stale[SA_STALE_MAX];
static int g_stale_logged;

// Reads the environment once and keeps the answer in *flag, where a negative value means not read
// yet. Unset, empty or starting with '0' is off: "0" gives 0, "1" or "yes" gives 1.
static int trace_on(int* flag, const char* env) {
    if (*flag < 0) {
        const char* v = getenv(env);
        *flag = (v && *v && *v != '0') ? 1 : 0;
    }
    return *flag;
}

// Block addresses in g_locals are forgotten here, not freed. The trace flags go back to -1, so the
// environment is read again at their next use.
void sa_reset_for_tests() {
    g_lock_warns = g_ubound_logs = g_lock_traces = g_copy_traces = 0;
    memset(g_locals, 0, sizeof g_locals);
    memset(g_stale, 0, sizeof g_stale);
    g_locals_full_logged = g_stale_logged = 0;
    g_sa_trace_redim = g_sa_trace_lock = g_sa_trace_ary = -1;
}

// Sticks at UINT64_MAX where the product would wrap. 0x100000000 * 0x100000000 would wrap to 0 and
// pass a size limit; here it stays huge and is refused. Zero is answered first because the
// overflow test divides by b.
static uint64_t mul_sat(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) return 0;
    if (a > UINT64_MAX / b) return UINT64_MAX;
    return a * b;
}

// Return address of the host function being run (0 when a test calls a helper directly).
static uint32_t cur_ret() { return g_mem ? gm_rd32(g_cpu.esp) : 0; }

// --- Descriptor queries ----------------------------------------------------

uint32_t sa_desc_bytes(uint32_t cdims) { return SA_HEADER + SA_BOUND_SIZE * cdims; }

static uint32_t sa_dims(uint32_t sa) { return gm_rd16(sa + SA_CDIMS); }
static uint16_t sa_feat(uint32_t sa) { return gm_rd16(sa + SA_FEATURES); }
static uint32_t sa_cb(uint32_t sa) { return gm_rd32(sa + SA_CBELEMENTS); }
static uint32_t sa_data(uint32_t sa) { return gm_rd32(sa + SA_PVDATA); }
// Bounds entry e (0 = the last dimension).
static uint32_t sa_ecount(uint32_t sa, uint32_t e) { return gm_rd32(sa + SA_BOUNDS + SA_BOUND_SIZE * e); }
// A bounds entry holds the element count first and the signed lower bound 4 bytes after it.
static int32_t sa_elbound(uint32_t sa, uint32_t e) { return gm_rdi32(sa + SA_BOUNDS + SA_BOUND_SIZE * e + 4); }

// The product of the dimension counts: one dimension with no elements makes the total 0, and a
// null descriptor also gives 0. The clamp to SA_MAX_DIMS bounds the loop whatever the descriptor
// says.
uint64_t sa_count(uint32_t sa) {
    if (!sa) return 0;
    uint32_t n = sa_dims(sa);
    if (n > SA_MAX_DIMS) n = SA_MAX_DIMS;
    uint64_t c = 1;
    for (uint32_t e = 0; e < n; e++) c = mul_sat(c, sa_ecount(sa, e));
    return c;
}

// Bytes the elements take up, not the size of the allocation: an array with no elements gives 0
// here although sa_block_bytes asks for 1 byte.
uint64_t sa_data_bytes(uint32_t sa) {
    if (!sa || !sa_data(sa)) return 0;
    return mul_sat(sa_count(sa), sa_cb(sa));
}

// Size to allocate for count elements. No elements still gives 1 byte, so an empty array has a
// non-null pvData and is told apart from one without data. Over SA_MAX_BYTES the result is -1 and
// *bytes is not written.
int sa_block_bytes(uint64_t count, uint32_t cb, uint64_t* bytes) {
    uint64_t b = mul_sat(count, cb);
    if (b > SA_MAX_BYTES) return -1;
    *bytes = b ? b : 1;
    return 0;
}

// Dimension d counts from 1, while the descriptor stores the last dimension first, hence entry n -
// d: in a two-dimensional array d = 1 reads entry 1 and d = 2 reads entry 0. Either output pointer
// may be null. Returns -1 for a null descriptor or a dimension it does not have.
int sa_bounds(uint32_t sa, uint32_t d, int32_t* lbound, int32_t* ubound) {
    if (!sa) return -1;
    uint32_t n = sa_dims(sa);
    if (d < 1 || d > n || n > SA_MAX_DIMS) return -1;
    uint32_t e = n - d;
    int32_t lb = sa_elbound(sa, e);
    if (lbound) *lbound = lb;
    // Unsigned arithmetic keeps the wrap defined. Lower bound 1 with 10 elements gives 10; lower
    // bound 0 with no elements gives -1.
    if (ubound) *ubound = (int32_t)((uint32_t)lb + sa_ecount(sa, e) - 1u);
    return 0;
}

// Address of one element, or 0 when an index is out of bounds or there is no data. idx needs one
// index per dimension, first dimension first, and the first dimension varies fastest. For (0 To 2,
// 0 To 4) the index (1, 2) gives 1 * 1 + 2 * 3 = 7, which is byte offset 28 with 4-byte elements.
uint32_t sa_elem(uint32_t sa, const int32_t* idx) {
    if (!sa || !sa_data(sa)) return 0;
    uint32_t n = sa_dims(sa);
    if (n < 1 || n > SA_MAX_DIMS) return 0;
    uint64_t off = 0, stride = 1;
    for (uint32_t d = 1; d <= n; d++) {
        uint32_t e = n - d;
        // Subtracted in 64 bits, since a large index minus a negative lower bound can exceed 32
        // bits.
        int64_t rel = (int64_t)idx[d - 1] - (int64_t)sa_elbound(sa, e);
        if (rel < 0 || (uint64_t)rel >= sa_ecount(sa, e)) return 0;
        off += (uint64_t)rel * stride;
        stride = mul_sat(stride, sa_ecount(sa, e));
    }
    uint64_t a = (uint64_t)sa_data(sa) + mul_sat(off, sa_cb(sa));
    // The element must end within the 32-bit guest address space, or the cast below would cut the
    // address short.
    if (a + sa_cb(sa) > 0x100000000ull) return 0;
    return (uint32_t)a;
}

// For one-dimensional arrays: sa_elem reads one index per dimension, and a single one is passed
// here.
uint32_t sa_elem1(uint32_t sa, int32_t i) { return sa_elem(sa, &i); }

// A new descriptor block for cdims dimensions, or 0 (logged by the heap).
static uint32_t new_desc(uint32_t cdims, uint16_t features, uint32_t cb) {
    // The lock count and pvData stay as gheap_alloc delivered them; both callers store pvData once
    // they have the data block.
    uint32_t sa = gheap_alloc(sa_desc_bytes(cdims));
    if (!sa) return 0;
    gm_wr16(sa + SA_CDIMS, (uint16_t)cdims);
    gm_wr16(sa + SA_FEATURES, features);
    gm_wr32(sa + SA_CBELEMENTS, cb);
    return sa;
}

// Descriptor with its bounds; data 0 allocates a zeroed block of the right size.
static uint32_t create(uint16_t features, uint32_t cb, uint32_t cdims, const uint32_t* counts, const int32_t* lbounds,
                       uint32_t data) {
    if (cdims < 1 || cdims > SA_MAX_DIMS) {
        SDL_Log("vb: array com %u dimensões recusado", cdims);
        return 0;
    }
    uint64_t count = 1, bytes = 0;
    for (uint32_t d = 0; d < cdims; d++) count = mul_sat(count, counts[d]);
    // A block supplied by the caller must lie in guest memory for the full size of the elements.
    // The SA_MAX_BYTES limit applies to blocks allocated here.
    if (data) {
        if (!gmem_range(data, mul_sat(count, cb), "sa_create_over")) return 0;
    } else if (sa_block_bytes(count, cb, &bytes) != 0) {
        SDL_Log("vb: array grande demais (%llu elementos de %u bytes)", (unsigned long long)count, cb);
        return 0;
    }
    uint32_t sa = new_desc(cdims, features, cb);
    if (!sa) return 0;
    if (!data) {
        data = gheap_alloc(bytes);
        // The descriptor is given back, so a failed call leaves nothing allocated.
        if (!data) { gheap_free(sa); return 0; }
    }
    for (uint32_t d = 0; d < cdims; d++) {
        // counts and lbounds come first dimension first and are stored in reverse: with three
        // dimensions, d = 0 goes to entry 2 and d = 2 to entry 0. sa_bounds and sa_elem undo this
        // with n - d.
        uint32_t e = cdims - 1 - d;
        gm_wr32(sa + SA_BOUNDS + SA_BOUND_SIZE * e, counts[d]);
        gm_wr32(sa + SA_BOUNDS + SA_BOUND_SIZE * e + 4, (uint32_t)lbounds[d]);
    }
    gm_wr32(sa + SA_PVDATA, data);
    return sa;
}

uint32_t sa_create(uint16_t features, uint32_t cb, uint32_t cdims, const uint32_t* counts, const int32_t* lbounds) {
    return create(features, cb, cdims, counts, lbounds, 0);
}

// With data 0, create would allocate a block of its own instead of using the caller's, so that
// case is refused here.
uint32_t sa_create_over(uint16_t features, uint32_t cb, uint32_t cdims, const uint32_t* counts, const int32_t* lbounds,
                        uint32_t data) {
    return data ? create(features, cb, cdims, counts, lbounds, data) : 0;
}

// --- Record descriptors ----------------------------------------------------

uint32_t rec_size(uint32_t desc) { return desc ? gm_rd16(desc + REC_SIZE) : 0; }

// The kind is the low four bits of the flags word; the RF_ bits share the same word.
static uint32_t re_kind(uint32_t entry) { return gm_rd16(entry + RE_FLAGS) & 0xFu; }

// Length of the descriptor entry itself, not of the field it describes. Entries vary in length and
// the walkers add this value to reach the next one, so a wrong length would misread the entries
// that follow. 0 means an unknown kind, where a walk has to stop.
uint32_t rec_entry_size(uint32_t entry) {
    uint16_t fl = gm_rd16(entry + RE_FLAGS);
    switch (fl & 0xF) {
    case 1: case 2: case 3: case 11:
        return (fl & RF_LONG8) ? 8 : (fl & RF_LONG6) ? 6 : 4;
    case 4: case 10:
        return 10;
    case 5: {
        uint16_t ef = gm_rd16(entry + RE_ELEM_FLAGS);
        // A dynamic array's entry carries no bounds template, so it is shorter than that of an
        // inline array.
        if (fl & RF_DYNAMIC) {
            if (ef & 0x0060) return 32;
            return (ef & 0xF) == 10 ? 14 : 10;
        }
        uint32_t cd = gm_rd16(entry + RE_TPL_CDIMS);
        // One dimension takes 40 bytes and each further one adds 8: two dimensions give 48, then
        // 16 more when either 0x0060 bit is set in the element flags and 4 more when the
        // template's feature byte is 0x20 or above.
        uint32_t sz = cd ? 40 + 8 * (cd - 1) : 40;
        if (ef & 0x0060) sz += 16;
        if (gm_rd8(entry + RE_TPL_FEATURES) >= 0x20) sz += 4;
        return sz;
    }
    case 6:
        return (fl & RF_LONG6) ? 6 : 4;
    case 8:
        return 6;
    case 9:
        return 28;
    default:
        return 0;
    }
}

// Element descriptor of a kind-5 entry whose elements are records (0 when absent).
static uint32_t re_elem_desc(uint32_t entry) {
    uint16_t ef = gm_rd16(entry + RE_ELEM_FLAGS);
    // Short dynamic entries of 10 or 14 bytes have no room for the element descriptor; reading it
    // there would take bytes of the next entry.
    if ((ef & 0xF) != RK_RECORD || rec_entry_size(entry) < 16) return 0;
    return gm_rd32(entry + RE_ELEM_DESC);
}

// Declared ahead because release_item and fixup_item call back into the walkers that call them.
static void rec_destruct_d(uint32_t desc, uint32_t rec, int depth);
static void rec_fixup_d(uint32_t desc, uint32_t dst, uint32_t src, int depth);

// Releases one item of kind 1..4 (String, Variant, object) or 9 (record) at f.
static void release_item(uint32_t kind, uint32_t f, uint32_t elem_desc, int depth) {
    // Strings and objects leave a zeroed field behind, so a second pass over the same item finds
    // no old pointer. elem_desc matters for records alone; without it a record item is left
    // untouched.
    switch (kind) {
    case RK_STRING: case RK_STRING4:
        bstr_free(gm_rd32(f));
        gm_wr32(f, 0);
        break;
    case RK_VARIANT:
        var_clear(&g_cpu, f);
        break;
    case RK_OBJECT: {
        uint32_t o = gm_rd32(f);
        // Cleared before the release, so that whatever obj_release sets off does not find a
        // pointer here to an object that may be gone.
        gm_wr32(f, 0);
        obj_release(&g_cpu, o);
        break;
    }
    case RK_RECORD:
        if (elem_desc) rec_destruct_d(elem_desc, f, depth + 1);
        break;
    default:
        break;
    }
}

// After a byte copy of one item from s to d: d gets its own copy.
static void fixup_item(uint32_t kind, uint32_t d, uint32_t s, uint32_t elem_desc, int depth) {
    // On entry d holds the same pointers as s, so nothing in d may be released: it still belongs
    // to the source. Strings and Variant contents are duplicated, while an object is shared and
    // needs just one more reference.
    switch (kind) {
    case RK_STRING: case RK_STRING4:
        gm_wr32(d, bstr_dup(gm_rd32(s)));
        break;
    case RK_VARIANT:
        // d still carries the source's bytes. Making it Empty first keeps the copy from taking
        // them for a value that d owns.
        var_set_empty(d);
        var_copy_raw(&g_cpu, d, s);
        break;
    case RK_OBJECT:
        obj_addref(&g_cpu, gm_rd32(d));
        break;
    case RK_RECORD:
        if (elem_desc) rec_fixup_d(elem_desc, d, s, depth + 1);
        break;
    default:
        break;
    }
}

// The kinds that release_item and fixup_item act on. Arrays (kind 5) are not among them; the
// walkers handle those themselves.
static int is_item_kind(uint32_t k) { return (k >= 1 && k <= 4) || k == RK_RECORD; }

// Inline array of a kind-5 entry: element count and size from its template.
static uint64_t tpl_count(uint32_t entry) {
    // A template with no dimensions counts as one element, the empty product.
    uint32_t cd = gm_rd16(entry + RE_TPL_CDIMS);
    if (cd > SA_MAX_DIMS) cd = SA_MAX_DIMS;
    uint64_t c = 1;
    for (uint32_t e = 0; e < cd; e++) c = mul_sat(c, gm_rd32(entry + RE_TPL_BOUNDS + 8 * e));
    return c;
}

static void unknown_entry(uint32_t desc, uint32_t entry) {
    SDL_Log("vb: Type 0x%08x: campo de tipo 0x%04x desconhecido", desc, gm_rd16(entry + RE_FLAGS));
}

// Ends the recursion on descriptors that nest too far or contain themselves. Depth starts at 0, so
// REC_MAX_DEPTH levels are walked before the message.
static int too_deep(uint32_t desc, int depth) {
    if (depth < (int)REC_MAX_DEPTH) return 0;
    SDL_Log("vb: Type 0x%08x: aninhamento profundo demais", desc);
    return 1;
}

// Walks the descriptor's entries in step with the record's fields and releases what each field
// owns. The record's own memory is not freed; it belongs to the caller.
static void rec_destruct_d(uint32_t desc, uint32_t rec, int depth) {
    if (!desc || !rec || too_deep(desc, depth)) return;
    uint32_t n = gm_rd16(desc + REC_COUNT), entry = desc + REC_ENTRIES;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t sz = rec_entry_size(entry);
        // Without a length the next entry cannot be found, so the walk ends here and the remaining
        // fields stay as they are.
        if (!sz) { unknown_entry(desc, entry); return; }
        uint32_t kind = re_kind(entry), fl = gm_rd16(entry + RE_FLAGS);
        uint32_t f = rec + gm_rd16(entry + RE_OFFSET);
        if (kind >= 1 && kind <= 4) {
            release_item(kind, f, 0, depth);
        } else if (kind == RK_ARRAY && (fl & RF_DYNAMIC)) {
            uint32_t sa = gm_rd32(f);
            uint32_t ek = gm_rd16(entry + RE_ELEM_FLAGS) & 0xF;
            if (sa && sa_data(sa)) {
                uint16_t feat = sa_feat(sa);
                uint32_t ed = re_elem_desc(entry);
                // sa_destroy below goes by the feature flags alone and gets no record descriptor.
                // Elements it could not recognise are released here first: records, and Strings,
                // Variants or objects whose array lacks the matching flag. The others are left to
                // sa_destroy.
                int by_kind = (ek == RK_RECORD && ed) ||
                              (ek >= 1 && ek <= 4 && !(feat & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)));
                uint64_t bytes = sa_data_bytes(sa);
                // The whole block is checked once before the loop, so a bad descriptor is refused
                // before its first element is touched.
                if (by_kind && gmem_range(sa_data(sa), bytes, "RecDestruct")) {
                    uint64_t cnt = sa_count(sa);
                    uint32_t cb = sa_cb(sa), data = sa_data(sa);
                    for (uint64_t j = 0; j < cnt; j++) release_item(ek, data + (uint32_t)(j * cb), ed, depth);
                }
            }
            // Frees the data and the descriptor and zeroes the field, unless the features say the
            // blocks are to be kept.
            sa_destroy(f);
        } else if (kind == RK_ARRAY) {
            // An inline array lies inside the record itself, so its elements start at f and there
            // is no block or descriptor to free.
            uint32_t ek = gm_rd16(entry + RE_ELEM_FLAGS) & 0xF;
            if (is_item_kind(ek)) {
                uint64_t cnt = tpl_count(entry);
                uint32_t cb = gm_rd32(entry + RE_TPL_CB), ed = re_elem_desc(entry);
                if (gmem_range(f, mul_sat(cnt, cb), "RecDestruct"))
                    for (uint64_t j = 0; j < cnt; j++) release_item(ek, f + (uint32_t)(j * cb), ed, depth);
            }
        } else if (kind == RK_RECORD) {
            rec_destruct_d(gm_rd32(entry + RE_NESTED), f, depth + 1);
        }
        entry += sz;
    }
}

static uint32_t sa_clone_d(uint32_t src, uint16_t elem_flags, uint32_t elem_desc, int depth);

// dst must already be a byte copy of src. Each owning field of dst is then replaced by a copy of
// its own, read through the same offset in src; plain fields need nothing more.
static void rec_fixup_d(uint32_t desc, uint32_t dst, uint32_t src, int depth) {
    if (!desc || too_deep(desc, depth)) return;
    uint32_t n = gm_rd16(desc + REC_COUNT), entry = desc + REC_ENTRIES;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t sz = rec_entry_size(entry);
        if (!sz) { unknown_entry(desc, entry); return; }
        uint32_t kind = re_kind(entry), fl = gm_rd16(entry + RE_FLAGS);
        uint32_t off = gm_rd16(entry + RE_OFFSET), d = dst + off, s = src + off;
        if (kind >= 1 && kind <= 4) {
            fixup_item(kind, d, s, 0, depth);
        } else if (kind == RK_ARRAY && (fl & RF_DYNAMIC)) {
            // The pointer copied into d names the source's array, so it is overwritten, not freed.
            // An unallocated source array, or a clone that fails, leaves 0.
            uint32_t ssa = gm_rd32(s);
            gm_wr32(d, ssa ? sa_clone_d(ssa, gm_rd16(entry + RE_ELEM_FLAGS), re_elem_desc(entry), depth + 1) : 0);
        } else if (kind == RK_ARRAY) {
            uint32_t ek = gm_rd16(entry + RE_ELEM_FLAGS) & 0xF;
            if (is_item_kind(ek)) {
                uint64_t cnt = tpl_count(entry);
                uint32_t cb = gm_rd32(entry + RE_TPL_CB), ed = re_elem_desc(entry);
                uint64_t bytes = mul_sat(cnt, cb);
                if (gmem_range(d, bytes, "RecAssign") && gmem_range(s, bytes, "RecAssign"))
                    for (uint64_t j = 0; j < cnt; j++)
                        fixup_item(ek, d + (uint32_t)(j * cb), s + (uint32_t)(j * cb), ed, depth);
            }
        } else if (kind == RK_RECORD) {
            rec_fixup_d(gm_rd32(entry + RE_NESTED), d, s, depth + 1);
        }
        entry += sz;
    }
}

void rec_destruct(uint32_t desc, uint32_t rec) { rec_destruct_d(desc, rec, 0); }
void rec_copy_fixup(uint32_t desc, uint32_t dst, uint32_t src) { rec_fixup_d(desc, dst, src, 0); }

// The order matters: the old contents of dst are released while its pointers are still there, then
// the bytes are moved, then the shared pointers are made its own. Assigning a record to itself
// must return early, since the release would destroy the source.
void rec_assign(uint32_t desc, uint32_t dst, uint32_t src) {
    if (!desc || dst == src) return;
    rec_destruct(desc, dst);
    if (gmem_move(dst, src, rec_size(desc), "__vbaRecAssign") != 0) {
        rt_fatal(&g_cpu, "__vbaRecAssign: registro fora da memória (0x%08x <- 0x%08x, %u bytes)", dst, src, rec_size(desc));
        return;
    }
    rec_copy_fixup(desc, dst, src);
}

// --- Element release, destroy, clone ---------------------------------------

static void sa_release_d(uint32_t sa, uint64_t from, uint64_t to, uint32_t rec_desc, int depth) {
    // Releases elements from up to, but not including, to, which is cut down to the element count.
    // The indices are flat positions in the block, whatever the number of dimensions.
    if (!sa || !sa_data(sa) || from >= to) return;
    uint64_t cnt = sa_count(sa);
    if (to > cnt) to = cnt;
    if (from >= to) return;
    uint16_t feat = sa_feat(sa);
    uint32_t cb = sa_cb(sa), data = sa_data(sa);
    uint32_t kind;
    // The feature flags decide the kind, and rec_desc counts only when none of them is set. Arrays
    // of plain numbers match nothing and return, as their elements own nothing.
    if (feat & FADF_BSTR) kind = RK_STRING;
    else if (feat & (FADF_UNKNOWN | FADF_DISPATCH)) kind = RK_OBJECT;
    else if (feat & FADF_VARIANT) kind = RK_VARIANT;
    else if (rec_desc) kind = RK_RECORD;
    else return;
    // Strings and objects are stepped at least 4 bytes and Variants at least 16, even if the
    // descriptor gives a smaller size; a larger cb wins. Records use cb as it stands.
    uint32_t step = kind == RK_RECORD ? cb : kind == RK_VARIANT ? 16 : 4;
    if (kind != RK_RECORD && cb > step) step = cb;
    if (!gmem_range(data, mul_sat(to, step), "array")) return;
    for (uint64_t j = from; j < to; j++) release_item(kind, data + (uint32_t)(j * step), rec_desc, depth);
}

void sa_release(uint32_t sa, uint64_t from, uint64_t to, uint32_t rec_desc) { sa_release_d(sa, from, to, rec_desc, 0); }

static sa_stale* stale_find(uint32_t sa) {
    for (sa_stale& e : g_stale)
        if (e.pending && e.desc == sa) return &e;
    return nullptr;
}

static void stale_add(uint32_t sa, uint32_t locks) {
    // An entry already there for this address is reused and its count replaced, so one address
    // does not take two slots.
    sa_stale* e = stale_find(sa);
    if (!e)
        for (sa_stale& f : g_stale)
            if (!f.pending) { e = &f; break; }
    if (!e) e = &g_stale[sa % SA_STALE_MAX];  // table full: one older entry is given up
    e->desc = sa;
    e->pending = locks;
}

// Shared end of Erase, ReDim and the destroy calls. var is the address of the array variable, and
// ret serves only the log message. A null variable or an unallocated array is left alone, so
// destroying twice does nothing the second time.
static void destroy_at(uint32_t var, uint32_t rec_desc, uint32_t ret) {
    if (!var) return;
    uint32_t sa = gm_rd32(var);
    if (!sa) return;
    uint32_t locks = gm_rd32(sa + SA_CLOCKS);
    if (locks) {
        if (g_lock_warns < SA_LOCK_WARN_MAX) {
            g_lock_warns++;
            SDL_Log("vb: AVISO array 0x%08x apagado com %u trava(s) pendente(s) (de 0x%08x)", sa, locks, ret);
        }
        // Cleared at once because a kept descriptor goes on being used after this call.
        gm_wr32(sa + SA_CLOCKS, 0);
    }
    sa_release(sa, 0, sa_count(sa), rec_desc);
    // For arrays whose blocks are kept, erasing means releasing the elements and zeroing the data.
    // The variable still points at the same descriptor, with its bounds unchanged.
    if (sa_feat(sa) & SA_F_KEEP_BLOCKS) {
        if (sa_data(sa)) gmem_fill(sa_data(sa), 0, sa_data_bytes(sa), "Erase");
        return;
    }
    // Noted before the memory is freed: the temporaries that hold these locks will still pass
    // through __vbaAryUnlock, and must not decrement a word in a block that has been reused by
    // then.
    if (locks) stale_add(sa, locks);
    gheap_free(sa_data(sa));
    gheap_free(sa);
    gm_wr32(var, 0);
}

// Passes no record descriptor, so what records hold is not released; arrays of records go through
// sa_destroy_rec or are released beforehand, as in rec_destruct_d.
void sa_destroy(uint32_t var) { destroy_at(var, 0, cur_ret()); }
void sa_destroy_rec(uint32_t var, uint32_t rec_desc) { destroy_at(var, rec_desc, cur_ret()); }

// Returns a new descriptor with its own data, or 0 when src is 0, has too many dimensions or no
// descriptor can be allocated. If just the data cannot be copied, the result is a descriptor with
// the same bounds and pvData 0.
static uint32_t sa_clone_d(uint32_t src, uint16_t elem_flags, uint32_t elem_desc, int depth) {
    if (!src) return 0;
    uint32_t cd = sa_dims(src);
    if (cd > SA_MAX_DIMS) {
        SDL_Log("vb: cópia de array com %u dimensões recusada", cd);
        return 0;
    }
    uint32_t n = sa_desc_bytes(cd);
    uint32_t sa = gheap_alloc(n);
    if (!sa) return 0;
    gmem_move(sa, src, n, "sa_clone");
    // The clone lives on the guest heap, so the flags marking a game-owned array must go; with
    // them a later AryCopy into it would be refused. Locks on the source do not carry over either.
    gm_wr16(sa + SA_FEATURES, (uint16_t)(sa_feat(src) & ~SA_F_GAME_OWNED));
    gm_wr32(sa + SA_CLOCKS, 0);
    gm_wr32(sa + SA_PVDATA, 0);
    uint32_t sdata = sa_data(src);
    if (!sdata) return sa;
    uint64_t cnt = sa_count(src), bytes = 0;
    uint32_t cb = sa_cb(src);
    if (sa_block_bytes(cnt, cb, &bytes) != 0 || !gmem_range(sdata, mul_sat(cnt, cb), "sa_clone")) {
        SDL_Log("vb: cópia de array grande demais (%llu elementos de %u bytes)", (unsigned long long)cnt, cb);
        return sa;
    }
    uint32_t data = gheap_alloc(bytes);
    if (!data) return sa;
    gmem_move(data, sdata, mul_sat(cnt, cb), "sa_clone");
    gm_wr32(sa + SA_PVDATA, data);
    uint32_t ek = elem_flags & 0xF;
    uint32_t kind = 0, step = cb;
    // The element flags of a record entry name the kind directly. Callers without them pass 0, as
    // vba_AryCopy does, and the source's feature flags decide instead.
    if (is_item_kind(ek)) kind = ek;
    else {
        uint16_t feat = sa_feat(src);
        if (feat & FADF_BSTR) kind = RK_STRING;
        else if (feat & (FADF_UNKNOWN | FADF_DISPATCH)) kind = RK_OBJECT;
        else if (feat & FADF_VARIANT) kind = RK_VARIANT;
    }
    if (!kind || (kind == RK_RECORD && !elem_desc)) return sa;
    uint32_t minstep = kind == RK_RECORD ? 1 : kind == RK_VARIANT ? 16 : 4;
    if (step < minstep) return sa;  // elements too small for their kind: keep the bytes
    for (uint64_t j = 0; j < cnt; j++)
        fixup_item(kind, data + (uint32_t)(j * step), sdata + (uint32_t)(j * step), elem_desc, depth);
    return sa;
}

uint32_t sa_clone(uint32_t src, uint16_t elem_flags, uint32_t elem_desc) { return sa_clone_d(src, elem_flags, elem_desc, 0); }

// A record-descriptor argument: an address that can hold a descriptor header, else 0
// (Erase and AryDestruct pass 0 or flags where the array holds no records).
static uint32_t desc_arg(uint32_t a) {
    return (a >= 0x10000u && gmem_is_committed(a, REC_ENTRIES)) ? a : 0;
}

// The record descriptor a ReDim type reference names, or 0 (a VB type number or an interface).
static uint32_t typeref_desc(uint16_t features, uint32_t type_ref) {
    if (features & (FADF_HAVEVARTYPE | FADF_HAVEIID)) return 0;
    return desc_arg(type_ref);
}

// --- ReDim -------------------------------------------------------------------

uint32_t sa_redim(guest_cpu* cpu, uint32_t var, uint16_t features, uint32_t cb, uint32_t type_ref,
                  uint32_t cdims, const int32_t* uppers, const int32_t* lowers, int preserve) {
    // The checks and both allocations come before the old array is touched, so a refused ReDim
    // leaves the variable and its contents as they were.
    if (cdims < 1 || cdims > SA_MAX_DIMS) {
        rt_fatal(cpu, "ReDim: %u dimensões", cdims);
        return 0;
    }
    uint32_t counts[SA_MAX_DIMS];
    uint64_t count = 1;
    for (uint32_t d = 0; d < cdims; d++) {
        int64_t lo = lowers[d], up = uppers[d];
        // An upper bound one below the lower is allowed and gives no elements: 0 To -1 counts 0,
        // while 0 To -2 is refused.
        if (up < lo - 1) {
            rt_fatal(cpu, "ReDim: limites inválidos (%d To %d)", lowers[d], uppers[d]);
            return 0;
        }
        uint64_t c = (uint64_t)(up - lo + 1);
        // The count must fit the descriptor's 32-bit field. The full range -2147483648 To
        // 2147483647 has 4294967296 elements, one too many.
        if (c > 0xFFFFFFFFull) {
            rt_fatal(cpu, "ReDim: limites grandes demais (%d To %d)", lowers[d], uppers[d]);
            return 0;
        }
        counts[d] = (uint32_t)c;
        count = mul_sat(count, c);
    }
    uint64_t bytes = 0;
    if (sa_block_bytes(count, cb, &bytes) != 0) {
        rt_fatal(cpu, "ReDim: array grande demais (%llu elementos de %u bytes)", (unsigned long long)count, cb);
        return 0;
    }
    uint32_t sa = new_desc(cdims, features, cb);
    uint32_t data = sa ? gheap_alloc(bytes) : 0;
    if (!data) {
        gheap_free(sa);
        rt_fatal(cpu, "ReDim: heap do guest esgotado (%llu bytes)", (unsigned long long)bytes);
        return 0;
    }
    for (uint32_t d = 0; d < cdims; d++) {
        uint32_t e = cdims - 1 - d;
        gm_wr32(sa + SA_BOUNDS + SA_BOUND_SIZE * e, counts[d]);
        gm_wr32(sa + SA_BOUNDS + SA_BOUND_SIZE * e + 4, (uint32_t)lowers[d]);
    }
    gm_wr32(sa + SA_PVDATA, data);

    uint32_t ret = hf_retaddr(cpu);
    uint32_t rdesc = typeref_desc(features, type_ref);
    uint32_t old = gm_rd32(var);
    // Preserve moves the bytes, and ownership goes with them, so the kept elements need neither
    // fixup nor release. From 10 elements down to 4, four are moved and 4 to 9 released; from 10
    // up to 15, ten are moved and none released. The flat move keeps elements at their indices
    // when only the last dimension changes, since that one varies slowest.
    if (old && preserve && sa_data(old)) {
        uint64_t oc = sa_count(old), keep = oc < count ? oc : count;
        // Never read past the old block, whatever the element sizes.
        uint64_t n = mul_sat(keep, cb), have = sa_data_bytes(old);
        if (n > have) n = have;
        gmem_move(data, sa_data(old), n, "ReDim Preserve");
        sa_release(old, keep, oc, rdesc);
        // The old descriptor is freed below, so locks still out on it are recorded first, as
        // destroy_at does.
        if (gm_rd32(old + SA_CLOCKS)) stale_add(old, gm_rd32(old + SA_CLOCKS));
        gheap_free(sa_data(old));
        gheap_free(old);
    } else if (old) {
        destroy_at(var, rdesc, ret);
    }
    gm_wr32(var, sa);
    if (trace_on(&g_sa_trace_redim, "QUORB_TRACE_REDIM"))
        SDL_Log("vb: ReDim%s em 0x%08x: 0x%08x -> 0x%08x (%u elementos de %u bytes, de 0x%08x)",
                preserve ? " Preserve" : "", var, old, sa, (uint32_t)count, cb, ret);
    return sa;
}

// Stack order: features, element size, variable address, type reference, dimension count, then one
// pair per dimension with the upper bound before the lower. Two dimensions thus use arguments 5 to
// 8. RET removes none of them, because their number varies and the caller cleans up.
static void redim_import(guest_cpu* cpu, int preserve) {
    uint32_t cdims = ARG(4);
    int32_t up[SA_MAX_DIMS], lo[SA_MAX_DIMS];
    // With a bad count the bounds stay unread; sa_redim refuses the call before it looks at them.
    if (cdims >= 1 && cdims <= SA_MAX_DIMS) {
        for (uint32_t j = 0; j < cdims; j++) {
            up[j] = ARGI(5 + 2 * (int)j);
            lo[j] = ARGI(6 + 2 * (int)j);
        }
    }
    uint32_t sa = sa_redim(cpu, ARG(2), (uint16_t)ARG(0), ARG(1), ARG(3), cdims, up, lo, preserve);
    RET(0, sa);
}

void vba_Redim(guest_cpu* cpu) { redim_import(cpu, 0); }
void vba_RedimPreserve(guest_cpu* cpu) { redim_import(cpu, 1); }

// --- Erase, local arrays, locks, bounds, copies ---------------------------

// The block remembered for a descriptor address, forgotten; 0 when none.
static uint32_t local_take(uint32_t sa) {
    // The caller takes over the block and has to free it, as the table no longer knows it.
    for (sa_local& e : g_locals)
        if (e.desc == sa && e.block) {
            uint32_t b = e.block;
            e.desc = e.block = 0;
            return b;
        }
    return 0;
}

static void local_keep(uint32_t sa, uint32_t block) {
    // Expects any earlier entry for sa to have been taken out first, as vba_AryConstruct2 does;
    // otherwise local_take could return the older block.
    for (sa_local& e : g_locals)
        if (!e.block) { e.desc = sa; e.block = block; return; }
    if (!g_locals_full_logged) {
        g_locals_full_logged = 1;
        SDL_Log("vb: AVISO mais de %u arrays locais ao mesmo tempo: blocos além desses não são lembrados", SA_LOCAL_MAX);
    }
}

void vba_Erase(guest_cpu* cpu) {
    destroy_at(ARG(1), desc_arg(ARG(0)), hf_retaddr(cpu));
    RET(2, 0);
}

void vba_AryDestruct(guest_cpu* cpu) {
    uint32_t var = ARG(1), rdesc = desc_arg(ARG(0));
    uint32_t sa = var ? gm_rd32(var) : 0;
    // The constructed flag separates a descriptor in the procedure's frame, which must not go to
    // gheap_free, from one on the heap, which destroy_at may free.
    if (sa && (sa_feat(sa) & SA_F_CONSTRUCTED)) {
        // A local fixed array: the descriptor belongs to the procedure's frame.
        // Only the block made for it is freed; when the game pointed the
        // descriptor elsewhere, the elements there are not its own.
        uint32_t block = local_take(sa);
        if (block && sa_data(sa) == block) sa_release(sa, 0, sa_count(sa), rdesc);
        gheap_free(block);
        gm_wr32(sa + SA_PVDATA, 0);
        gm_wr16(sa + SA_FEATURES, (uint16_t)(sa_feat(sa) & ~SA_F_CONSTRUCTED));
    } else if (sa) {
        destroy_at(var, rdesc, hf_retaddr(cpu));
    }
    RET(2, 0);
}

void vba_AryConstruct2(guest_cpu* cpu) {
    uint32_t sa = ARG(0), tpl = ARG(1), vt = ARG(2) & 0xFFFu;
    uint32_t cd = gm_rd16(tpl + SA_CDIMS);
    if (cd < 1 || cd > SA_MAX_DIMS) {
        rt_fatal(cpu, "__vbaAryConstruct2: modelo 0x%08x com %u dimensões", tpl, cd);
        RET(3, sa);
        return;
    }
    // The template supplies bounds, element size and features. Its lock count and pvData come
    // along with the copy, so both are reset below.
    if (gmem_move(sa, tpl, sa_desc_bytes(cd), "__vbaAryConstruct2") != 0) {
        rt_fatal(cpu, "__vbaAryConstruct2: descritor 0x%08x fora da memória", sa);
        RET(3, sa);
        return;
    }
    uint16_t feat = (uint16_t)(sa_feat(sa) | SA_F_CONSTRUCTED);
    // Automation type codes: 8 String, 9 and 13 object interfaces, 12 Variant. Without the
    // matching flag sa_release would find no kind and skip the elements.
    if (vt == 8) feat |= FADF_BSTR;
    else if (vt == 9) feat |= FADF_DISPATCH;
    else if (vt == 12) feat |= FADF_VARIANT;
    else if (vt == 13) feat |= FADF_UNKNOWN;
    gm_wr16(sa + SA_FEATURES, feat);
    gm_wr32(sa + SA_CLOCKS, 0);
    gm_wr32(sa + SA_PVDATA, 0);
    uint64_t bytes = 0, cnt = sa_count(sa);
    if (sa_block_bytes(cnt, sa_cb(sa), &bytes) != 0) {
        rt_fatal(cpu, "__vbaAryConstruct2: array grande demais (%llu elementos de %u bytes)",
                 (unsigned long long)cnt, sa_cb(sa));
        RET(3, sa);
        return;
    }
    // A block still remembered for this address belonged to a frame that has
    // returned (or to this one, building its array again): nothing else can
    // reach it, whatever the old descriptor was pointed at.
    gheap_free(local_take(sa));
    uint32_t data = gheap_alloc(bytes);
    if (!data) {
        rt_fatal(cpu, "__vbaAryConstruct2: heap do guest esgotado (%llu bytes)", (unsigned long long)bytes);
        RET(3, sa);
        return;
    }
    gm_wr32(sa + SA_PVDATA, data);
    local_keep(sa, data);
    RET(3, sa);
}

void vba_AryLock(guest_cpu* cpu) {
    uint32_t tmp = ARG(0), sa = ARG(1);
    if (!sa) {
        rt_fatal(cpu, "subscrito fora do intervalo (erro 9): array vazio (de 0x%08x)", hf_retaddr(cpu));
        RET(2, 0);
        return;
    }
    sa_stale* st = stale_find(sa);
    if (st) st->pending = 0;  // a live descriptor again at that address
    uint32_t locks = gm_rd32(sa + SA_CLOCKS) + 1;
    gm_wr32(sa + SA_CLOCKS, locks);
    // The temporary keeps the descriptor's address; vba_AryUnlock finds the array through it, not
    // through the array variable.
    gm_wr32(tmp, sa);
    if (locks > 2 && trace_on(&g_sa_trace_lock, "QUORB_TRACE_LOCK") && g_lock_traces < SA_LOCK_TRACE_MAX) {
        g_lock_traces++;
        SDL_Log("vb: AryLock 0x%08x agora com %u travas (de 0x%08x)", sa, locks, hf_retaddr(cpu));
    }
    RET(2, sa);
}

// A temporary that still names a descriptor which was freed while locked
// (an object released while its array was locked for a loop): its block may
// already hold something else, so nothing in it is touched.
static int unlock_is_stale(uint32_t sa) {
    // Two tests: a recorded descriptor uses up one pending unlock, and an address in the guest
    // heap that is not a live block is stale even without a record. Addresses outside the heap,
    // such as descriptors in a procedure's frame, pass as live. With 2 locks pending, the first
    // two unlocks match the table and a third depends on the heap test.
    sa_stale* st = stale_find(sa);
    if (st) st->pending--;
    else if (!(sa >= GM_HEAP_BASE && sa < GM_HEAP_END && !gheap_is_block(sa))) return 0;
    if (!g_stale_logged) {
        g_stale_logged = 1;
        SDL_Log("vb: AVISO AryUnlock de array já apagado 0x%08x ignorado (de 0x%08x)", sa, cur_ret());
    }
    return 1;
}

void vba_AryUnlock(guest_cpu* cpu) {
    uint32_t tmp = ARG(0);
    uint32_t sa = tmp ? gm_rd32(tmp) : 0;
    if (sa) {
        if (!unlock_is_stale(sa)) {
            uint32_t locks = gm_rd32(sa + SA_CLOCKS);
            // The count stops at 0, so an unmatched unlock cannot wrap it to a huge value.
            if (locks) gm_wr32(sa + SA_CLOCKS, locks - 1);
        }
        // Cleared for stale arrays too, so a second unlock through the same temporary does
        // nothing.
        gm_wr32(tmp, 0);
    }
    RET(1, 0);
}

// The dimension comes first, then the descriptor. An unallocated array or a missing dimension sets
// error 9 and returns -1 instead of stopping the run.
void vba_Ubound(guest_cpu* cpu) {
    uint32_t d = ARG(0), sa = ARG(1);
    int32_t ub = 0;
    if (sa_bounds(sa, d, nullptr, &ub) == 0) {
        RET(2, (uint32_t)ub);
        return;
    }
    if (g_ubound_logs < SA_UBOUND_LOG_MAX) {
        g_ubound_logs++;
        SDL_Log("vb: UBound(%u) de array vazio (erro 9, de 0x%08x)", d, hf_retaddr(cpu));
    }
    vb_err_set(9, nullptr);
    RET(2, 0xFFFFFFFFu);
}

void vba_AryCopy(guest_cpu* cpu) {
    uint32_t dvar = ARG(0), svar = ARG(1);
    uint32_t dsa = gm_rd32(dvar), ssa = gm_rd32(svar);
    if (trace_on(&g_sa_trace_ary, "QUORB_TRACE_ARY") && g_copy_traces < SA_COPY_TRACE_MAX) {
        g_copy_traces++;
        SDL_Log("vb: AryCopy(&0x%08x=0x%08x [%04x %04x], &0x%08x=0x%08x [%04x %04x]) de 0x%08x",
                dvar, dsa, dsa ? sa_dims(dsa) : 0, dsa ? sa_feat(dsa) : 0,
                svar, ssa, ssa ? sa_dims(ssa) : 0, ssa ? sa_feat(ssa) : 0, hf_retaddr(cpu));
    }
    // The descriptor and data of a fixed array are not heap blocks to be replaced, so it cannot be
    // the target.
    if (dsa && (sa_feat(dsa) & SA_F_GAME_OWNED)) {
        rt_fatal(cpu, "AryCopy: destino é um array fixo (erro 13, de 0x%08x)", hf_retaddr(cpu));
        RET(2, dsa);
        return;
    }
    // When both variables name the same descriptor, destroying the target would free the source,
    // so nothing is done. Otherwise the old target goes first and the clone takes its place; an
    // unallocated source leaves the target at 0.
    if (dsa != ssa) {
        destroy_at(dvar, 0, hf_retaddr(cpu));
        gm_wr32(dvar, ssa ? sa_clone(ssa, 0, 0) : 0);
    }
    RET(2, gm_rd32(dvar));
}

// The byte count comes first, then destination and source. The bytes move as they are, with no
// String duplicated and no reference added.
void vba_CopyBytes(guest_cpu* cpu) {
    uint32_t n = ARG(0), dst = ARG(1), src = ARG(2);
    if (gmem_move(dst, src, n, "__vbaCopyBytes") != 0)
        rt_fatal(cpu, "__vbaCopyBytes: intervalo inválido (%u bytes de 0x%08x para 0x%08x)", n, src, dst);
    RET(3, dst);
}

// The record's address goes back in eax; its memory stays with the caller.
void vba_RecDestruct(guest_cpu* cpu) {
    uint32_t desc = ARG(0), rec = ARG(1);
    rec_destruct(desc, rec);
    RET(2, rec);
}

void vba_RecAssign(guest_cpu* cpu) {
    uint32_t desc = ARG(0), dst = ARG(1), src = ARG(2);
    rec_assign(desc, dst, src);
    RET(3, dst);
}
