// The signature table of the translated procedures that game code calls
// (game/common/signatures.h, generated from tools/signatures/*.tsv) as the
// game-image kit uses it:
//
// - The call check. From gi_machine() on, dispatch shows the kit every call
//   before it is routed. A call into a procedure with a row (or into a double
//   standing in for one) is checked against the row: each ByRef argument the
//   address of committed guest memory, aligned for its type, with room for
//   it (a String ByRef a cell holding 0 or a BSTR, a Variant ByRef 16 bytes
//   with a valid type word, an array ByRef a variable holding 0 or a
//   descriptor of the element size, a Boolean ByRef 0 or -1); each ByVal
//   Integer within 16 bits, a ByVal Boolean 0 or -1, a ByVal String 0 or a
//   BSTR, an object a committed object or Nothing; Me a committed object;
//   a method's result address committed and aligned. After a call made
//   through the toolkit's helpers the words the caller pushed must be the
//   row's. A call from game code into a translated procedure without a row
//   fails too. A mismatch fails the test once per caller, callee and
//   parameter, naming all three. A bad argument also stops the run there:
//   the call is not made (the callee would only go on into the bad access,
//   and the host fault would end the test program with every later test),
//   gs_stop unwinds the run and gi_run ends the call with `stopped` set.
// - Doubles. The doubles of procedures that have a row (gi_proc_double,
//   gi_trace_proc, gi_trace_form1, gi_form1_double) take their word count
//   and the reading of every shown argument from the row: a trace letter is
//   the row's or '.' (see gameimg.h), and a count or letter that differs
//   fails the test.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include "game/common/signatures.h"
#include "machine/cpu.h"

// Thrown where the call check found a bad argument, instead of the call. A
// test that runs code through kit_call rather than gi_run ends there: the
// test framework reports the stop after the call check's failure.
struct gs_stop : std::runtime_error {
    gs_stop() : std::runtime_error("call check: the call with the bad argument reported above was not made") {}
};

// The row of a procedure, or null.
const gsig_proc* gs_find(uint32_t addr);
// "ByRef slot As Long" of parameter i.
std::string gs_param_text(const gsig_proc* p, int i);

// The check's set-up for a fresh machine (gi_machine calls it): hook on,
// nothing reported, no call in progress. gs_off() is the program's path
// (benchmarks): no check.
void gs_begin();
void gs_off();

// Called by the kit's argument-count check after a call made through the
// toolkit's helpers returned: esp0 is esp before the caller pushed.
void gs_after_call(guest_cpu* cpu, uint32_t target, uint32_t esp0);
// The words a test passes to a procedure it runs (gi_run).
void gs_run_words(uint32_t target, size_t words);

// The reading of the argument words of a double over a procedure with a row:
// `fmt` one letter per word. Returns "" and the letters the kit reads by (a
// ByVal Integer's 'v' becomes 'i', read as 16 bits), or the fault; `words` is
// the row's word count.
// A double over the procedure's address (gi_proc_double, gi_trace_proc) takes
// every word, Me included (with_me); a double over a vtable slot the words
// after Me.
std::string gs_double_format(const gsig_proc* p, bool with_me, const std::string& fmt, std::string* reading,
                             int* words);
int gs_double_words(const gsig_proc* p, bool with_me);   // argument words the double removes

// Implemented by the game-image kit: the procedure a host-thunk double over a
// vtable slot stands for (0 when the thunk is none of its doubles or stands
// for no procedure).
uint32_t gi_double_proc(uint32_t thunk);
