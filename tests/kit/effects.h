// Recorded effects: every observable effect a test of game code leaves, kept
// as digests beside the test program's sources, so that a change anywhere in
// what a procedure does fails the tests that reach it, even where no
// assertion of the test looks.
//
// A test is watched once it calls gi_machine() in a program that has a file
// "recorded_effects.txt" in its source folder (test_game_ships:
// tests/game/ships/recorded_effects.txt). At the end of a passing test five
// digests are taken and compared with the file's line for the test:
//   calls   every call the game code makes (of its own procedures, the
//           run-time's exports and the doubles) and every call of a recording
//           double, in order, with its argument words (ecx and edx too for the
//           run-time's exports; a stack address as its distance above esp) and
//           the 16 bytes that an argument pointing into the stack or a heap
//           points at when the call is made;
//   trace   every trace line (as written and as the trace stands at the end);
//   memory  the image and the live parts of both guest heaps at the end;
//   log     every log line of the run;
//   frames  every presented frame's pixels.
// Temporary folder names (random by design) are read as one fixed name.
//
// QUORB_RECORD_EFFECTS=<file>: write the digests of the tests that pass to
// <file> (one line each) instead of checking; tools/record_effects.sh does
// this for every watched program and replaces the recorded files.
// QUORB_EFFECTS_CHECK=0: neither check nor record (the tests' own assertions only).
// QUORB_DUMP_EFFECTS=<folder>: also write each watched test's effects out in
// full (<folder>/<Suite.Name>.txt, "/" read as "_") to compare two runs with diff.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct gi_call;
struct guest_cpu;

void gi_effects_arm();                         // gi_machine(): this test is watched
void gi_effects_call(const gi_call& c);        // a recording double was called
// A call is being dispatched (esp at its return address), with its argument
// words when the signature table knows them, else -1.
void gi_effects_dispatch(guest_cpu* cpu, uint32_t target, int words);
void gi_effects_trace(const std::string& line);// a trace line was written
void gi_effects_trace_cleared(const std::vector<std::string>& trace);  // the trace is about to be cleared
void gi_effects_frame(const void* rgba, int w, int h);  // a frame was presented

// The five digests as they stand now (calls, trace, memory, log, frames), in
// any test of game code, watched or not: for tests of the kit itself.
std::vector<uint64_t> gi_effects_now();
