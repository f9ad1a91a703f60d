// Frame presentation on the emulated DirectDraw: the page flip, the
// full-screen copy and the windowed copy, each counted as one presented
// frame, and the surface-lost error that a minimized or lost display leaves
// in Err after the copy was still made.
#include "media_fixture.h"

using namespace mediat;

namespace {

// The error number as a signed Long, because Err holds HRESULTs that way: 0x887601C2, DirectDraw's
// surface-lost code, reads as -2005532222.
enum : int32_t { SURFACE_LOST = -2005532222 };
// Two different colours, so one pixel read after a present tells which buffer's picture it came
// from.
enum : uint32_t { BACK_PX = 0x00405060u, FRONT_PX = 0x00010203u };

class MediaPresent : public MediaTest {
protected:
    // Read by the WindowState double at call time, so a test can minimize the window between two
    // presents; 1 means minimized.
    int16_t window_state = 0;
    uint32_t primary = 0, back = 0;

    void SetUp() override {
        MediaTest::SetUp();
        gi_form1_double(0x98, "WindowState", 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(a[1], (uint16_t)window_state);
            return 0u;
        });
        auto hwnd = [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[1], 0x20002);
            return 0u;
        };
        uint32_t picture = gi_object("picture", {{0x1C0, "hWnd", 1, 0, hwnd}});
        gi_form1_double(0x30C, "DisplayPicture", 0, nullptr, picture);
    }
    // The back buffer is not created here but fetched from the flipping chain of the primary, so
    // the two can be exchanged by a flip.
    void full_screen() {
        dx_surf_req q;
        q.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        q.backbuffers = 1;
        primary = dx_create(dd, q);
        ASSERT_NE(primary, 0u);
        uint32_t res = dx_result();
        ASSERT_EQ(dx_call(primary, 0x50, {kit_alloc(16), res}), 0u);
        back = gm_rd32(res);
        place();
    }
    // Without a flipping chain the back buffer is a separate 800 by 600 surface, so presenting has
    // to copy.
    void windowed() {
        dx_surf_req q;
        q.caps = DDSCAPS_PRIMARYSURFACE;
        primary = dx_create(dd, q);
        back = surface(800, 600);
        gm_wr16(gd::WindowedMode, 0xFFFF);
        place();
    }
    void place() {
        gm_wr32(me + me::PrimarySurface, primary);
        gm_wr32(me + me::BackBuffer, back);
        dx_fill_all(back, BACK_PX);
        dx_fill_all(primary, FRONT_PX);
    }
    // In full screen 0 flips and a nonzero keep copies, which leaves the back buffer's picture
    // intact; in a window both values copy.
    void present(int16_t keep) { method(f1::g_004D0D80, {intv(keep)}, 2); }
    uint32_t src_rect(int i) const { return gm_rd32(statics + st::PresentSourceRect + 4u * (uint32_t)i); }
};

TEST_F(MediaPresent, FlipExchangesTheBuffers) {
    full_screen();
    present(0);
    EXPECT_EQ(gi_presents(), 1);
    EXPECT_EQ(dx_px(primary, 10, 10), BACK_PX);
    EXPECT_EQ(dx_px(back, 10, 10), FRONT_PX);
    EXPECT_EQ(src_rect(2), 0u) << "the flip does not touch the copy rectangle";
    // The flip path never asks for the window state, so no lost-display error can come from it.
    EXPECT_EQ(gi_call_count("WindowState"), 0);
    EXPECT_EQ(vb_err_number(), 0);
}

TEST_F(MediaPresent, FullScreenCopyKeepsTheBackBufferAndReportsALostDisplayAfterwards) {
    full_screen();
    present(-1);
    EXPECT_EQ(gi_presents(), 1);
    // The far corner shows that the copy reaches the last row and column of the 800 by 600 screen.
    EXPECT_EQ(dx_px(primary, 799, 599), BACK_PX);
    EXPECT_EQ(dx_px(back, 10, 10), BACK_PX);
    EXPECT_EQ(src_rect(2), 800u);
    EXPECT_EQ(src_rect(3), 600u);
    EXPECT_EQ(vb_err_number(), 0);
    // The display-ready test fails (minimized form): the copy is made, then Err is set.
    window_state = 1;
    // The primary already holds BACK_PX from the first copy; without this repaint the pixel check
    // below would pass even if nothing were copied.
    dx_fill_all(primary, FRONT_PX);
    present(1);
    EXPECT_EQ(gi_presents(), 2);
    EXPECT_EQ(dx_px(primary, 0, 0), BACK_PX);
    EXPECT_EQ(vb_err_number(), SURFACE_LOST);
    // During shut-down the display counts as ready.
    vb_err_set(0, nullptr);
    // window_state is still 1, so the zero Err below comes from the game state alone.
    gm_wr32(gd::GameState, 10);
    present(1);
    EXPECT_EQ(vb_err_number(), 0);
}

TEST_F(MediaPresent, WindowedCopyIgnoresKeepAndReportsAMinimizedWindow) {
    windowed();
    gm_wr32(gd::DirectXObject, 0);   // made on demand
    dx7_class_desc();
    for (int16_t keep : {0, -1}) {
        dx_fill_all(primary, FRONT_PX);
        present(keep);
        EXPECT_EQ(dx_px(primary, 400, 300), BACK_PX) << keep;
        EXPECT_EQ(dx_px(back, 400, 300), BACK_PX) << keep;
    }
    EXPECT_EQ(gi_presents(), 2);
    EXPECT_NE(gm_rd32(gd::DirectXObject), 0u);
    EXPECT_EQ(gm_rd32(statics + st::PresentWindowRect + 8), 800u);
    // The window handle is asked for once per present, not remembered from the first.
    EXPECT_EQ(gi_call_count("picture.hWnd"), 2);
    EXPECT_EQ(vb_err_number(), 0);
    window_state = 1;
    present(0);
    // The failed display test does not stop the frame from being counted.
    EXPECT_EQ(gi_presents(), 3);
    EXPECT_EQ(vb_err_number(), SURFACE_LOST);
    EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();
}

}  // namespace
