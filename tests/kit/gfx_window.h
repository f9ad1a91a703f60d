// Headless GL window for tests: SDL video with a real GL context (ES 2.0,
// else desktop 2.1) and the renderer started on it. With no DISPLAY and no
// SDL_VIDEODRIVER chosen, SDL's "offscreen" driver over Mesa EGL is used, so
// the tests run both under Xvfb and without any X server. KIT_GL_DESKTOP=1
// asks for the desktop GL 2.1 context instead of ES 2.0.
#pragma once
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "platform/gfx.h"

struct SDL_Window;

// Opens a w x h window with a GL context and runs gfx_init on it; false (with
// the reason in the test output) when no GL context can be had here.
bool kit_gl_open(int w, int h);
void kit_gl_close();                                  // gfx_shutdown, context and window gone, SDL video quit
SDL_Window* kit_gl_window();
int kit_gl_is_es();                                   // 1 when the context is OpenGL ES
void kit_gl_drawable(int* w, int* h);                 // drawable size of the window

// Window pixels of the current (not yet swapped) frame, top row first, RGBA.
std::vector<uint8_t> kit_gl_read_window(int w, int h);
uint32_t kit_gl_pixel(const std::vector<uint8_t>& px, int w, int x, int y);  // 0xRRGGBBAA at (x, y) from the top

// A w x h RGBA frame in four coloured quadrants (0xRRGGBBAA), so a flipped
// or shifted placement shows in any view.
const uint32_t k_tl = 0xFF0000FF, k_tr = 0x0000FFFF, k_bl = 0x00FF00FF, k_br = 0xFFFFFFFF;
std::vector<uint8_t> quadrant_frame(int w, int h);

// Fixture: log capture plus a 1280x720 window (the size most view checks use).
class KitGlTest : public ::testing::Test {
protected:
    int win_w = 1280, win_h = 720;
    void SetUp() override;
    void TearDown() override;
};
