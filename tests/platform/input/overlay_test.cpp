// The touch overlay drawn through the renderer: pressed buttons are filled
// discs in their colour, the keyboard toggle is blue until switched on.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include "kit/gfx_window.h"
#include "kit/input_kit.h"
#include "kit/kit.h"
#include "platform/input.h"

namespace {

class Overlay : public KitGlTest {
protected:
    void SetUp() override {
        KitGlTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0);
        std::string dir = kit_tempdir();
        input_init((dir + "/config.cfg").c_str(), (dir + "/controls.ini").c_str(), nullptr);
        input_set_touch_mode(1);
        kit_gl_drawable(&w, &h);
    }
    void TearDown() override {
        input_shutdown();
        KitGlTest::TearDown();
    }
    std::vector<uint8_t> draw() {
        gfx_window_begin(w, h, 0, 0, 0);
        input_draw_overlay(w, h);
        return kit_gl_read_window(w, h);
    }
    int w = 0, h = 0;
};

int chan(uint32_t px, int shift) { return (int)(px >> shift & 0xFF); }

TEST_F(Overlay, PressedButtonIsAFilledDiscInItsColour) {
    float G = 0.085f * h, sx = w - 3 * G, sy = h - 3 * G + 1.55f * G;
    auto px = draw();
    uint32_t centre = kit_gl_pixel(px, w, (int)sx, (int)sy);
    EXPECT_LT(chan(centre, 16), 20) << std::hex << centre;        // a released ring leaves the centre dark
    kit_finger(SDL_FINGERDOWN, 1, sx, sy, w, h);
    px = draw();
    centre = kit_gl_pixel(px, w, (int)sx, (int)sy);
    EXPECT_GT(chan(centre, 16), 60) << std::hex << centre;        // green
    EXPECT_GT(chan(centre, 16), chan(centre, 24) + 30);
    EXPECT_GT(chan(centre, 16), chan(centre, 8) + 30);
    // The keyboard toggle, near its left end, is blue.
    uint32_t kb = kit_gl_pixel(px, w, (int)((w - 3.6f * G) / 2 + 0.1f * G), (int)(0.35f * G + 0.5f * G));
    EXPECT_GT(chan(kb, 8), chan(kb, 24) + 20) << std::hex << kb;
}

TEST_F(Overlay, NothingDrawnWhenOff) {
    input_set_touch_mode(2);
    auto px = draw();
    for (size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i] | px[i + 1] | px[i + 2], 0) << i / 4;
}

} // namespace
