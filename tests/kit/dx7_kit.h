// Test helpers for the DirectX 7 emulation: a fixture with a fresh DirectX7
// and DirectDraw7 object and a frame sink that records presentations instead
// of drawing, method calls through the real guest vtable slots, surface
// creation through CreateSurface, guest RECT/desc builders, raw pixel access
// and a BMP writer for CreateSurfaceFromFile.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "kit.h"
#include "dx7/ddraw.h"

struct dx_frame_log {
    int count = 0;                 // presentations so far
    int w = 0, h = 0;              // size of the last one
    std::vector<uint8_t> rgba;     // its RGBA bytes
};
extern dx_frame_log g_dx_frames;

// Calls the method at byte offset `off` of obj's guest vtable with obj first.
uint32_t dx_call(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> args, int* removed = nullptr);

uint32_t dx_rect(int32_t l, int32_t t, int32_t r, int32_t b);   // RECT in the small heap
uint32_t dx_result();                                            // zeroed result word (0xDEADBEEF preset)

struct dx_surf_req {
    int32_t w = 0, h = 0;
    uint32_t caps = 0;             // 0: no DDSD_CAPS
    uint32_t backbuffers = 0;      // DDSD_BACKBUFFERCOUNT when non-zero
    int32_t bits = 0;              // DDSD_PIXELFORMAT when non-zero
    uint32_t rm = 0, gm = 0, bm = 0, am = 0;
    int alpha_flag = 0;
    int key = 0;                   // DDSD_CKSRCBLT with key_value
    uint32_t key_value = 0;
};
uint32_t dx_desc(const dx_surf_req& q);                         // DDSURFACEDESC2 in guest memory
// CreateSurface through the DirectDraw7 vtable; the new object, or 0 (status in *hr).
uint32_t dx_create(uint32_t ddraw, const dx_surf_req& q, uint32_t* hr = nullptr);

surf_rec* dx_rec(uint32_t obj);                                 // record of a surface object (null when not live)
uint32_t dx_px(uint32_t obj, int32_t x, int32_t y);            // raw pixel at row coordinates
void dx_set_px(uint32_t obj, int32_t x, int32_t y, uint32_t v);
void dx_fill_all(uint32_t obj, uint32_t v);                    // every pixel (margins included)

// A bottom-up 24-bit BMP of w x h pixels, colour(x, y) = 0xRRGGBB.
std::string dx_bmp24(int w, int h, uint32_t (*colour)(int x, int y));

class DxTest : public KitTest {
protected:
    void SetUp() override;
    void TearDown() override;
    uint32_t dx = 0, dd = 0;
};
