// Test helpers for the run-time string, Err and numeric imports: bind an
// import the way the game's binding does and build guest fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "kit.h"

// Thunk address for MSVBVM60.DLL!name, bound through the run-time tables.
uint32_t vbstr_thunk(const char* name);
// Turns on the dispatcher's check of removed argument words against the
// run-time export table; vbstr_argc_mismatches() counts its reports.
void vbstr_check_argc();
int vbstr_argc_mismatches();
// A BSTR with exactly these UTF-16 units.
uint32_t vbstr_units(const std::vector<uint16_t>& units);
// The units of a BSTR (empty for 0).
std::vector<uint16_t> vbstr_read_units(uint32_t b);
// A guest u32 cell (small heap) holding v.
uint32_t vbstr_cell(uint32_t v);

// A fresh machine with a clean Err state, and every import call checked for
// the argument words it removes against the run-time export table.
class VbImportTest : public KitTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
