// Visual Basic file numbers and the file statements: Open, Close, Reset,
// FreeFile, EOF, LOF, Loc, Seek, FileLen, Line Input, Print #, Kill, MkDir,
// RmDir, SetAttr and Dir. Every path the game names is a guest path turned
// into a host path by vfs_resolve; nothing here touches any other host path.
//
// A file the game creates or truncates for writing (Output, or Binary/Random
// on a file that did not exist) is written under a short temporary name in
// the same folder (".<file number>.quorbtmp": any final name the host can
// hold opens, and no two open files share a temporary) and renamed over its
// final name when it is closed (Close, Reset,
// vbfile_close_all at the end of the run or of the process), so an
// interrupted run never leaves a half-written settings or save file behind
// (after a fatal stop vbfile_discard_all drops such unfinished contents).
// Below the appdata folder, where the game keeps its options, scores and
// saves, two more rules hold:
//  - a Binary or Random open with write access of an existing file reads the
//    file itself until the first write, which copies the old bytes to the
//    temporary name and goes on there; Close commits it like a new file (a
//    shorter rewrite keeps the old tail, as writing in place would);
//  - a Kill of one file moves it, under its own name, into the ".quorbold"
//    sub-folder of its folder instead of deleting it: a commit of the file
//    deletes that copy, and so does vbfile_close_all at the normal end of the
//    run, while the start-up sweep (vbfile_sweep) puts it back when the name
//    is missing. Names ending in ".quorbtmp" or ".quorbold" (the kept folder
//    too) are hidden from Dir, Kill and Open.
//
// Typed-record transfer (Get/Put) is built on top of this header: look the
// number up with vbfile_get and move bytes with vbfile_read / vbfile_write
// (or their guest-memory forms), which keep the stdio read/write switching
// rules of streams opened for update.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include "machine/cpu.h"

enum : int {
    VBFILE_COUNT = 256,       // entries; 0 is never used, numbers are 1..255
    VBFILE_PATH_MAX = 260,    // guest path as the game passed it (cut to 259 bytes)
    VBFILE_HOST_MAX = 1024,   // host path buffers
    VBFILE_TEMP_MAX = 1056,   // a host path's folder with a temporary or kept name in it
    VBFILE_LINE_MAX = 4095,   // bytes Line Input keeps of one line
};

// Mode bits as the game passes them to Open.
enum : int32_t {
    VBF_INPUT = 0x1, VBF_OUTPUT = 0x2, VBF_RANDOM = 0x4, VBF_APPEND = 0x8, VBF_BINARY = 0x20,
    VBF_ACCESS_MASK = 0x300, VBF_ACCESS_READ = 0x100,
};

enum : int { VBF_OP_NONE = 0, VBF_OP_READ = 1, VBF_OP_WRITE = 2 };

struct vb_file {
    FILE* handle;                     // host stream; null when the number is free
    int32_t mode;                     // mode bits passed to Open
    int32_t reclen;                   // Len= value (kept, not used)
    int last_op;                      // VBF_OP_*: last transfer, for the stdio update-mode switch
    int write_failed;                 // 1 once a write fell short: the new contents are not committed
    int copy_pending;                 // 1 while an existing appdata file is read in place (the first write copies it to temp), 2 when that copy failed
    int in_appdata;                   // 1 below the appdata folder (a commit drops the kept copy of a killed file)
    char path[VBFILE_PATH_MAX];       // guest path as passed (UTF-8)
    char host[VBFILE_HOST_MAX];       // final host path
    char temp[VBFILE_TEMP_MAX];       // host path written while open, renamed to host at close; "" when written in place
};

extern vb_file g_files[VBFILE_COUNT];

// Lookup of an open number (low 16 bits of the argument, 1..255). A number that
// is not open is fatal: "arquivo #%u não está aberto (erro 52)"; outside a game
// run the fatal stop returns and so does this, with null, so check the result.
vb_file* vbfile_get(guest_cpu* cpu, uint32_t number);
vb_file* vbfile_find(uint32_t number);          // same lookup without any error: null when not open

// Byte transfer at the current position (no guest memory involved).
size_t vbfile_read(vb_file* f, void* dst, size_t n);        // bytes read (short at the end of the file); the rest of dst untouched
size_t vbfile_write(vb_file* f, const void* src, size_t n); // bytes written
// Guest-memory forms, through the checked range helpers. A read that reaches
// the end of the file fills the rest of the range with zeros.
int vbfile_read_guest(vb_file* f, uint32_t addr, uint64_t n, const char* who);        // 0, or -1 for a bad guest range
int vbfile_write_guest(vb_file* f, uint32_t addr, uint64_t n, const char* who);       // 0, or -1 for a bad guest range or a short write

int64_t vbfile_size(vb_file* f);                // size in bytes; the position is kept
int64_t vbfile_tell(vb_file* f);                // current byte position from 0
int vbfile_seek(vb_file* f, int64_t pos);       // moves to byte position pos from 0; 0, or -1

int vbfile_close(uint32_t number);              // closes and commits one number; 0, or -1 when it was not open
void vbfile_close_all();                        // normal end: closes every open number (temporary names renamed to their final names), deletes the killed copies
void vbfile_install();                          // makes the end of a game run close the open numbers (g_rt_run_end)
void vbfile_discard_all();                      // closes every open number after a fatal stop: unfinished new contents dropped, old files kept
void vbfile_reset_for_tests();                  // closes everything, forgets the Dir scan
// Start-up sweep of the appdata folder (and its sub-folders): a kept copy in a
// ".quorbold" sub-folder (or, left by earlier runs, a "<name>.quorbold")
// whose name is missing in its folder goes back to it (the run that killed
// it did not end well), any other is deleted with the emptied kept folders,
// and every "*.quorbtmp" is deleted.
void vbfile_sweep();

int wild_match(const char* pattern, const char* name);  // 1 when name matches ("*" any run, "?" one char, ASCII case folded)

// Imports (bound in g_rt_imports_file).
void vba_FileOpen(guest_cpu* cpu);       // (mode, reclen, number, path BSTR); removes 16
void vba_FileClose(guest_cpu* cpu);      // (number; 0 = all); removes 4
void rtc_FileReset(guest_cpu* cpu);      // closes all; removes 0
void rtc_FreeFile(guest_cpu* cpu);       // (Variant*); lowest free number or 0; removes 4
void rtc_EndOfFile(guest_cpu* cpu);      // (number); 0xFFFF at or past the end; removes 4
void rtc_FileLength(guest_cpu* cpu);     // (number); LOF; removes 4
void rtc_FileLocation(guest_cpu* cpu);   // (number); Loc = position from 0; removes 4
void rtc_FileSeek(guest_cpu* cpu);       // (number); Seek = position + 1; removes 4
void vba_FileSeek(guest_cpu* cpu);       // (position from 1, number); removes 8
void rtc_FileLen(guest_cpu* cpu);        // (path BSTR); FileLen; removes 4
void vba_LineInputStr(guest_cpu* cpu);   // (String*, number); removes 8
void vba_PrintFile(guest_cpu* cpu);      // (descriptor, number, BSTR); caller-cleaned
void rtc_KillFiles(guest_cpu* cpu);      // (Variant* path); soft errors 53/75; removes 4
void rtc_MakeDir(guest_cpu* cpu);        // (path BSTR); removes 4
void rtc_RemoveDir(guest_cpu* cpu);      // (path BSTR); soft errors 75/76; removes 4
void rtc_SetFileAttr(guest_cpu* cpu);    // (path, attributes); no effect; removes 8
void rtc_Dir(guest_cpu* cpu);            // (Variant* pattern, attributes); eax = new BSTR; removes 8
