// The test-image kit: a fresh guest machine per test, SDL log capture, and
// calls into guest or host code the way the game makes them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "machine/cpu.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/gheap.h"
#include "machine/hostfn.h"
#include "machine/rt.h"

// A fresh machine: reservation (kept across tests of one process), stack and
// image committed and zeroed, dispatch tables, heaps, classes and CPU reset.
void kit_machine();
int kit_machine_reset();   // the same without log capture or test assertions (benchmarks); 0 or -1

// Every SDL log line since kit_log_begin() (kit_machine() calls it).
void kit_log_begin();
const std::vector<std::string>& kit_log();
int kit_log_count(const char* substring);       // lines containing substring
std::string kit_log_text();                      // all lines joined by '\n'

// Pushes args (first argument lowest) and the fake return address, dispatches
// to target, and returns eax. *removed receives the bytes the callee removed
// besides the return address (esp after - esp before - 4).
uint32_t kit_call(uint32_t target, std::initializer_list<uint32_t> args, int* removed = nullptr);
uint32_t kit_call_v(uint32_t target, const std::vector<uint32_t>& args, int* removed = nullptr);

// Writes helpers for guest memory set-up.
uint32_t kit_bstr(const char* utf8);             // a BSTR in the small heap (0 for null)
std::string kit_read_bstr(uint32_t bstr);        // UTF-16 back to UTF-8 (ASCII/Latin-1 range)
uint32_t kit_alloc(uint32_t n);                  // zeroed small-heap block

// A temporary folder removed at the end of the test.
std::string kit_tempdir();

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { kit_machine(); }
};
