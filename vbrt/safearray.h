// SAFEARRAYs and record descriptors: the Visual Basic array imports (ReDim,
// Erase, local fixed arrays, locks, UBound, copies) and the walkers that free
// and assign records through the game image's `rec_type_info` descriptors.
//
// SAFEARRAY in guest memory (little-endian):
//   +0  u16 cDims        1..8
//   +2  u16 fFeatures    FADF_* bits below
//   +4  u32 cbElements   element size in bytes
//   +8  u32 cLocks
//   +12 u32 pvData       guest address of the elements, 0 when none
//   +16 cDims x {u32 cElements; i32 lLbound}
// Bounds entry cDims - d describes dimension d (dimension 1 is the last entry).
// Elements lie with the first index varying fastest. A dynamic array variable
// is a u32 holding the SAFEARRAY address or 0; its descriptor and its data are
// separate small-heap blocks.
//
// Sizes and element counts are computed in 64 bits; a block that cannot be
// built whole is refused, never made short.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t {
    SA_CDIMS = 0, SA_FEATURES = 2, SA_CBELEMENTS = 4, SA_CLOCKS = 8, SA_PVDATA = 12, SA_BOUNDS = 16,
    SA_HEADER = 16, SA_BOUND_SIZE = 8, SA_MAX_DIMS = 8,
    SA_MAX_BYTES = 0x7FFFFF8u,   // largest data block one small-heap block holds (2^27 - 8)
    SA_LOCK_WARN_MAX = 20,       // "apagado com trava(s)" lines per process
    SA_UBOUND_LOG_MAX = 20,      // "UBound de array vazio" lines per process
    SA_LOCK_TRACE_MAX = 50,      // QUORB_TRACE_LOCK lines per process
    SA_COPY_TRACE_MAX = 100,     // QUORB_TRACE_ARY lines per process
    SA_LOCAL_MAX = 256,          // data blocks of __vbaAryConstruct2 remembered by descriptor address
    SA_STALE_MAX = 64,           // descriptors freed with pending locks remembered for their unlocks
};

// fFeatures bits (Windows names; 0x0008 marks a descriptor filled by __vbaAryConstruct2).
enum : uint16_t {
    FADF_AUTO = 0x0001, FADF_STATIC = 0x0002, FADF_EMBEDDED = 0x0004, SA_F_CONSTRUCTED = 0x0008,
    FADF_FIXEDSIZE = 0x0010, FADF_RECORD = 0x0020, FADF_HAVEIID = 0x0040, FADF_HAVEVARTYPE = 0x0080,
    FADF_BSTR = 0x0100, FADF_UNKNOWN = 0x0200, FADF_DISPATCH = 0x0400, FADF_VARIANT = 0x0800,
    SA_F_GAME_OWNED = 0x0017,    // inline descriptors of fixed arrays: never freed, never a copy target
    SA_F_KEEP_BLOCKS = FADF_STATIC | FADF_FIXEDSIZE,  // destroying only zeroes the data
};

// `rec_type_info` (read-only, in the game image):
//   +2 u16 record size; +6 u16 number of entries; +12 the first entry.
// Entry: +0 u16 field offset; +2 u16 flags (kind = flags & 0xF; with kind 5,
// 0x0100 = the field holds a dynamic array's address, else the elements lie
// inline); +8 kind 5: u16 element flags (element kind in the low four bits),
// kind 9: u32 nested descriptor; +12 kind 5 with element kind 9 in an entry of
// at least 16 bytes: u32 element descriptor; +16 kind 5 inline: an array
// template {u16 cDims; u16 features; u32 element size; ... bounds from +32}.
enum : uint32_t {
    REC_SIZE = 2, REC_COUNT = 6, REC_ENTRIES = 12,
    RE_OFFSET = 0, RE_FLAGS = 2, RE_ELEM_FLAGS = 8, RE_NESTED = 8, RE_ELEM_DESC = 12, RE_TEMPLATE = 16,
    RE_TPL_CDIMS = 16, RE_TPL_FEATURES = 18, RE_TPL_CB = 20, RE_TPL_BOUNDS = 32,
    REC_MAX_DEPTH = 32,          // nesting walked at most (a descriptor can name itself)
};
enum : uint16_t {
    RK_STRING = 1, RK_VARIANT = 2, RK_OBJECT = 3, RK_STRING4 = 4, RK_ARRAY = 5, RK_RECORD = 9,
    RF_DYNAMIC = 0x0100, RF_LONG6 = 0x0400, RF_LONG8 = 0x2000,
};

// Traces, read from QUORB_TRACE_REDIM / QUORB_TRACE_LOCK / QUORB_TRACE_ARY on
// first use (-1 = not read yet); tests may set them.
extern int g_sa_trace_redim, g_sa_trace_lock, g_sa_trace_ary;

// --- Host helpers for other subsystems -----------------------------------
uint32_t sa_desc_bytes(uint32_t cdims);                  // 16 + 8 x cDims
uint64_t sa_count(uint32_t sa);                          // product of all cElements (64-bit, saturating); 0 for sa 0
uint64_t sa_data_bytes(uint32_t sa);                     // count x cbElements (64-bit, saturating); 0 without data
int sa_block_bytes(uint64_t count, uint32_t cb, uint64_t* bytes); // 0 and *bytes (>= 1) when one data block holds it, else -1
uint32_t sa_create(uint16_t features, uint32_t cb, uint32_t cdims,
                   const uint32_t* counts, const int32_t* lbounds); // new array, zeroed data; counts/lbounds[0] = dimension 1; 0 when refused (logged)
uint32_t sa_create_over(uint16_t features, uint32_t cb, uint32_t cdims,
                        const uint32_t* counts, const int32_t* lbounds, uint32_t data); // descriptor only, over data the caller owns (pass FADF_STATIC | FADF_FIXEDSIZE to keep it from being freed); 0 when refused
int sa_bounds(uint32_t sa, uint32_t d, int32_t* lbound, int32_t* ubound); // dimension d (1-based); 0, or -1 for sa 0 or a bad d
uint32_t sa_elem(uint32_t sa, const int32_t* idx);       // address of element idx[0..cDims-1] (idx[0] = dimension 1), honouring the lower bounds; 0 out of range or without data
uint32_t sa_elem1(uint32_t sa, int32_t i);               // sa_elem of a one-dimensional index
void sa_release(uint32_t sa, uint64_t from, uint64_t to, uint32_t rec_desc); // releases elements [from, to) by fFeatures, else through rec_desc when not 0
void sa_destroy(uint32_t var);                           // destroys the array a variable holds (Erase semantics)
void sa_destroy_rec(uint32_t var, uint32_t rec_desc);    // the same, record elements released through rec_desc
static inline void vb_sa_destroy(uint32_t var) { sa_destroy(var); }  // the entry the typed-record reader uses
uint32_t sa_clone(uint32_t src, uint16_t elem_flags, uint32_t elem_desc); // deep copy (element kind from elem_flags when 1..4 or 9, else by fFeatures); 0 for src 0 or when refused
uint32_t sa_redim(guest_cpu* cpu, uint32_t var, uint16_t features, uint32_t cb, uint32_t type_ref,
                  uint32_t cdims, const int32_t* uppers, const int32_t* lowers, int preserve); // ReDim worker; bounds[0] = dimension 1; the new descriptor, 0 when refused
void sa_reset_for_tests();                               // log counters and traces back to their start

uint32_t rec_size(uint32_t desc);                        // record size in bytes (0 for desc 0)
uint32_t rec_entry_size(uint32_t entry);                 // entry length in bytes, 0 for an unknown kind
void rec_destruct(uint32_t desc, uint32_t rec);          // releases the record's strings, Variants, objects and arrays
void rec_copy_fixup(uint32_t desc, uint32_t dst, uint32_t src); // after a byte copy: makes dst own copies of src's contents
void rec_assign(uint32_t desc, uint32_t dst, uint32_t src);     // destructs dst, copies the bytes, fixes up

// --- Imports (table g_rt_imports_array) ------------------------------------
void vba_Redim(guest_cpu* cpu);          // (features, cb, &var, type ref, cDims, {upper, lower}...); caller-cleaned; eax = new descriptor
void vba_RedimPreserve(guest_cpu* cpu);  // as vba_Redim, keeping min(old, new) elements; caller-cleaned
void vba_Erase(guest_cpu* cpu);          // (record descriptor or 0, &var); eax = 0; removes 8
void vba_AryDestruct(guest_cpu* cpu);    // (record descriptor or 0, &var or 0); eax = 0; removes 8
void vba_AryConstruct2(guest_cpu* cpu);  // (descriptor, template, VB type); eax = descriptor; removes 12
void vba_AryLock(guest_cpu* cpu);        // (&temporary, sa); eax = sa; removes 8
void vba_AryUnlock(guest_cpu* cpu);      // (&temporary); eax = 0; removes 4
void vba_Ubound(guest_cpu* cpu);         // (d, sa); eax = upper bound, or -1 with Err 9; removes 8
void vba_AryCopy(guest_cpu* cpu);        // (&dst var, &src var); eax = dst's array; removes 8
void vba_CopyBytes(guest_cpu* cpu);      // (n, dst, src); overlap allowed; eax = dst; removes 12
void vba_RecDestruct(guest_cpu* cpu);    // (descriptor, record); eax = record; removes 8
void vba_RecAssign(guest_cpu* cpu);      // (descriptor, dst, src); eax = dst; removes 12
