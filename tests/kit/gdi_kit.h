// Test helpers for the GDI emulation: a DirectDraw fixture whose surface
// class carries the lock and device-context methods, fresh GDI and font
// tables with the faces the port installs (metric-compatible with the ones
// the game was laid out for), host-function calls by thunk, game
// byte strings, and pixel snapshots of a surface.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "dx7_kit.h"

extern const char* const k_gk_sans;   // the proportional face the tests draw with
extern const char* const k_gk_mono;
extern const char* const k_gk_fallback_sans;  // DejaVu: the faces that stand in where those are missing
extern const char* const k_gk_fallback_mono;

// Calls a host function the way the game calls a declared function; eax back.
uint32_t gk_call(host_fn fn, std::initializer_list<uint32_t> args, int* removed = nullptr);
uint32_t gk_bytes(const char* text);                 // NUL-terminated byte string in the small heap
uint32_t gk_getdc(uint32_t surf, uint32_t* status = nullptr); // GetDC through the vtable: the handle or 0
uint32_t gk_releasedc(uint32_t surf, uint32_t dc);   // ReleaseDC through the vtable: status
std::vector<uint32_t> gk_pixels(uint32_t surf);      // every raw pixel, row-major over the full width

class GdiTest : public KitTest {
protected:
    void SetUp() override;
    void TearDown() override;
    uint32_t dx = 0, dd = 0;
};
