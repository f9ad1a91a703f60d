// The typed-record file layout of Get and Put: the single owner of the byte
// layout of every file the game writes with Put and reads with Get (options,
// high scores, save slots, the stage restart save).
//
// Files have no header, alignment or padding: items follow each other at the
// file's current position, numbers little-endian exactly as in memory.
//   String           u16 length n (at most 65535), then n bytes, one per character
//   fixed String*c   c bytes, one per character
//   plain bytes      as in memory
//   dynamic array    u16 cDims (0: no array), cDims x {u32 count; i32 lower
//                    bound} in the descriptor's order (last dimension first),
//                    then every element by its item kind; in a Binary-mode
//                    file an entry flagged 0x60 moves the elements only
//   Variant (Put/Get with length -1)
//                    u16 type, then the value: Integer/Boolean 2 bytes,
//                    Long/Single/Error 4, Double/Currency/Date 8, Byte 1,
//                    String as above, Empty and Null nothing
// Characters on disk are single bytes (above 255 written as "?"); a byte read
// back becomes the character of the same value.
//
// `owner_desc` (read-only, in the game image):
//   +0 i32 record size; +4 i32 number of entries; +8 i16 slack; +10 entries of 12 bytes:
//   +0 u32 raw count (bytes before this item, moved as they are)
//   +4 u16 flags: bits 0-3 kind; 0x10 count present; 0x20 dynamic array;
//          0x40 fixed array (0x60: dynamic array without header in Binary mode);
//          bits 8-15 the item size of kinds 4 and 5
//   +6 i32 count (with 0x10; 1 without)
//   +10 u16 kind 2: byte offset from this entry to the nested owner_desc;
//          kind 3: item size; kind 6: number of characters
// Kinds: 0 String, 1 Variant (not supported inside records), 2 nested record,
// 3 and 4 plain bytes, 5 skipped item, 6 fixed-length string, 7-15 unsupported.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct vb_file;

enum : uint32_t {
    OD_SIZE = 0, OD_COUNT = 4, OD_SLACK = 8, OD_ENTRIES = 10, OD_ENTRY_SIZE = 12,
    OE_RAW = 0, OE_FLAGS = 4, OE_COUNT = 6, OE_EXTRA = 10,
    OF_KIND = 0x0F, OF_HAS_COUNT = 0x10, OF_DYNAMIC = 0x20, OF_FIXED = 0x40,
    OK_STRING = 0, OK_VARIANT = 1, OK_RECORD = 2, OK_BYTES3 = 3, OK_BYTES4 = 4, OK_SKIP = 5, OK_FIXSTR = 6,
    TIO_MAX_DEPTH = 8,              // nested records transferred at most
    TIO_MAX_LENGTH = 0x100000,      // Put3/Get3 raw lengths
    TIO_LEN_VARIANT = 0xFFFFFFFFu,  // Put3/Get3 length -1: the address holds a Variant
    TIO_GET_MAX_ELEMS = 0x1000000,  // arrays read from a file: at most this many elements
    TIO_GET_MAX_BYTES = 0x4000000,  // ... and this many bytes
    TIO_WARN_MAX = 6,               // "array fixo" and "passou do tamanho" lines per process
};

enum : int { TIO_GET = 0, TIO_PUT = 1, TIO_CHECK = 2 };

// Host interface (the file from vbfile_get; dir TIO_GET or TIO_PUT).
void tio_record(vb_file* f, uint32_t owner, uint32_t rec, int dir);  // one record by its owner_desc
// The bytes a Get of one record would take, walked from the current position
// without writing anything: 0 when they are all there, -1 when the file ends
// first or an array header is one a Get refuses (the position is then
// anywhere after the start). `rec` is the record a Get would fill; only the
// descriptors of its fixed arrays are looked at.
int tio_check_record(vb_file* f, uint32_t owner, uint32_t rec);
void tio_var(vb_file* f, uint32_t len, uint32_t addr, int dir);      // one variable as __vbaPut3/__vbaGet3 (len 0 String, 1..0x100000 bytes, -1 Variant); larger lengths fatal
void tio_reset_for_tests();                                           // log counters back to their start

// Imports (table g_rt_imports_array).
void vba_Put3(guest_cpu* cpu);        // (length, address, number); eax = 0; removes 12
void vba_Get3(guest_cpu* cpu);        // (length, address, number); eax = 0; removes 12
void vba_PutOwner3(guest_cpu* cpu);   // (owner_desc, record, number); eax = 0; removes 12
void vba_GetOwner3(guest_cpu* cpu);   // (owner_desc, record, number); eax = 0; removes 12
