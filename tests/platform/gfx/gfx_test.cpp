// Renderer: size rules, and real GL read-backs of the three views, the side
// fill, circles and the window screenshot.
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "kit/gfx_window.h"
#include "kit/kit.h"
#include "platform/gfx.h"

namespace {

struct size_case {
    const char* what;
    gfx_cfg cfg;
    int dw, dh, max_tex;
    int lw, rw, rh, limited;
};

TEST(GfxSizes, LogicalAndInternalSizes) {
    const size_case cases[] = {
        { "wide 1920x1080 at 1080", { 2, 1080, 1 }, 1920, 1080, 16384, 1066, 1920, 1080, 0 },
        { "4:3 at 2160 on a 2048 GPU", { 0, 2160, 1 }, 1920, 1080, 2048, 800, 2048, 1536, 1 },
        { "4:3 at 600", { 0, 600, 1 }, 1280, 720, 16384, 800, 800, 600, 0 },
        { "wide 2560x1080", { 2, 600, 1 }, 2560, 1080, 16384, 1422, 1422, 600, 0 },
        { "wide in a window narrower than 4:3", { 2, 600, 1 }, 800, 1000, 16384, 800, 800, 600, 0 },
        { "wide with a zero drawable height", { 2, 600, 1 }, 1920, 0, 16384, 800, 800, 600, 0 },
        { "wide capped at 1600", { 2, 600, 1 }, 4000, 600, 16384, 1600, 1600, 600, 0 },
        { "height above 2160 is clamped", { 0, 5000, 1 }, 1280, 960, 16384, 800, 2880, 2160, 0 },
        { "height below 600 is clamped", { 1, 100, 0 }, 1280, 960, 16384, 800, 800, 600, 0 },
        { "wide 1920x1080 at 2160 on a 4096 GPU", { 2, 2160, 1 }, 1920, 1080, 4096, 1066, 3838, 2160, 0 },
        { "wide 1600 at 2160 on a 4096 GPU", { 2, 2160, 1 }, 3200, 1200, 4096, 1600, 4096, 1536, 1 },
        { "odd internal width rounds up to even", { 0, 601, 1 }, 1280, 960, 16384, 800, 802, 601, 0 },
        { "wide 1366x768 at 700", { 2, 700, 1 }, 1366, 768, 16384, 1066, 1244, 700, 0 },
    };
    for (const size_case& c : cases) {
        int lw = -1, rw = -1, rh = -1;
        int lim = gfx_sizes_for(&c.cfg, c.dw, c.dh, c.max_tex, &lw, &rw, &rh);
        EXPECT_EQ(lw, c.lw) << c.what;
        EXPECT_EQ(rw, c.rw) << c.what;
        EXPECT_EQ(rh, c.rh) << c.what;
        EXPECT_EQ(lim, c.limited) << c.what;
    }
    EXPECT_EQ(gfx_wide_width_for(1920, 1080), 1066);
    EXPECT_EQ(gfx_wide_width_for(1920, 0), 800);
    EXPECT_EQ(gfx_wide_width_for(1280, 720), 1066);
}



class GfxView : public KitGlTest {
protected:
    gfx_tex frame = { 0, 0, 0 };
    std::vector<uint8_t> px;

    // Configures the view and presents the frame like the frame pump does,
    // then reads back the window.
    void present(int view, int frame_w, int render_h = 600, int opaque = 0) {
        gfx_cfg cfg = { view, render_h, 1 };
        int dw, dh;
        kit_gl_drawable(&dw, &dh);
        ASSERT_EQ(dw, win_w);
        ASSERT_EQ(dh, win_h);
        ASSERT_EQ(gfx_configure(&cfg, dw, dh), 0);
        std::vector<uint8_t> f = quadrant_frame(frame_w, 600);
        ASSERT_EQ(gfx_tex_rgba(&frame, f.data(), frame_w, 600), 0);
        gfx_tex_opaque(&frame, opaque);
        gfx_game_begin(0, 0, 0);
        if (frame_w > 800 && frame_w == gfx_logical_w()) {
            gfx_set_content_full(1);
            gfx_game_tex(&frame, 0, 0, (float)frame_w, 600, 1.0f);
        } else {
            gfx_set_content_full(0);
            gfx_game_tex(&frame, (float)gfx_content_x(), 0, 800, 600, 1.0f);
        }
        gfx_game_end();
        gfx_present_begin(dw, dh);
        px = kit_gl_read_window(dw, dh);
    }
    uint32_t at(int x, int y) { return kit_gl_pixel(px, win_w, x, y); }
    void TearDown() override {
        gfx_tex_free(&frame);
        KitGlTest::TearDown();
    }
};

TEST_F(GfxView, FourThreeKeepsBarsAndA960x720Area) {
    present(GFX_VIEW_43, 800);
    EXPECT_EQ(gfx_logical_w(), 800);
    const uint32_t black = 0x000000FF;
    for (int y : { 0, 100, 360, 719 }) {
        EXPECT_EQ(at(0, y), black) << y;
        EXPECT_EQ(at(159, y), black) << y;
        EXPECT_EQ(at(1120, y), black) << y;
        EXPECT_EQ(at(1279, y), black) << y;
    }
    EXPECT_EQ(at(160, 0), k_tl);
    EXPECT_EQ(at(630, 350), k_tl);
    EXPECT_EQ(at(650, 350), k_tr);
    EXPECT_EQ(at(1119, 0), k_tr);
    EXPECT_EQ(at(160, 719), k_bl);
    EXPECT_EQ(at(630, 370), k_bl);
    EXPECT_EQ(at(1119, 719), k_br);
    float r[4];
    gfx_game_rect_on_window(win_w, win_h, r);
    EXPECT_FLOAT_EQ(r[0], 160.0f);
    EXPECT_FLOAT_EQ(r[1], 0.0f);
    EXPECT_FLOAT_EQ(r[2], 960.0f);
    EXPECT_FLOAT_EQ(r[3], 720.0f);
}

TEST_F(GfxView, StretchFillsTheWholeWindow) {
    present(GFX_VIEW_STRETCH, 800);
    EXPECT_EQ(at(0, 0), k_tl);
    EXPECT_EQ(at(635, 355), k_tl);
    EXPECT_EQ(at(1279, 0), k_tr);
    EXPECT_EQ(at(645, 355), k_tr);
    EXPECT_EQ(at(0, 719), k_bl);
    EXPECT_EQ(at(1279, 719), k_br);
    EXPECT_EQ(at(645, 365), k_br);
}

TEST_F(GfxView, FourThreeInATallWindowPutsBarsAboveAndBelow) {
    kit_gl_close();
    win_w = 800;
    win_h = 1000;
    ASSERT_TRUE(kit_gl_open(win_w, win_h));
    present(GFX_VIEW_43, 800);
    // 800x600 at scale 1, centred: rows 200..799.
    EXPECT_EQ(at(400, 199), 0x000000FFu);
    EXPECT_EQ(at(10, 200), k_tl);
    EXPECT_EQ(at(790, 799), k_br);
    EXPECT_EQ(at(400, 800), 0x000000FFu);
}

TEST_F(GfxView, WideFrameFillingTheCanvasHasNoSideFill) {
    present(GFX_VIEW_WIDE, 1066, 720);
    ASSERT_EQ(gfx_logical_w(), 1066);
    EXPECT_EQ(gfx_render_w(), 1280);
    EXPECT_EQ(gfx_render_h(), 720);
    // 1066x600 at scale 1.2 spans the window (x0 = 0.4).
    EXPECT_EQ(at(1, 10), k_tl);
    EXPECT_EQ(at(1278, 10), k_tr);
    EXPECT_EQ(at(1, 710), k_bl);
    EXPECT_EQ(at(1278, 710), k_br);
}

int red(uint32_t c) { return (int)(c >> 24); }
int green(uint32_t c) { return (int)(c >> 16 & 0xFF); }
int blue(uint32_t c) { return (int)(c >> 8 & 0xFF); }

TEST_F(GfxView, WideViewFillsTheSidesWithADarkBlurOfThe43Frame) {
    present(GFX_VIEW_WIDE, 800, 720);
    ASSERT_EQ(gfx_logical_w(), 1066);
    ASSERT_EQ(gfx_content_x(), 133);
    // Content: 133 * 1.2 + 0.4 = 160 .. 1120, the same area as the 4:3 view.
    EXPECT_EQ(at(161, 10), k_tl);
    EXPECT_EQ(at(1118, 10), k_tr);
    EXPECT_EQ(at(161, 710), k_bl);
    EXPECT_EQ(at(1118, 710), k_br);
    // Sides: a darkened copy (about 0.3 of the colour), never plain black,
    // coloured by the nearby quadrant of the content.
    uint32_t left_top = at(40, 150), right_top = at(1240, 150), left_bottom = at(40, 600);
    EXPECT_GT(red(left_top), 50);
    EXPECT_LT(red(left_top), 110);
    EXPECT_LT(green(left_top) + blue(left_top), 20);
    EXPECT_GT(blue(right_top), 50);
    EXPECT_LT(blue(right_top), 120);
    EXPECT_LT(red(right_top) + green(right_top), 20);
    EXPECT_GT(green(left_bottom), 50);
    // The edge shadow darkens the fill next to the content.
    EXPECT_LT(red(at(158, 150)), red(left_top));
}

// The side fill is the running average of nine shifted, darkened copies of
// the content under twelve overlapping shadow strips, whichever way it is
// drawn: here against the nine passes and the strips drawn one by one, the
// copies from the frame itself (at 600 lines the canvas holds the frame
// texel for texel), for an opaque frame (the fill drawn only beside the
// content) and one with see-through texels declared (drawn under it all).
TEST_F(GfxView, SideFillIsTheAverageOfNineShiftedCopies) {
    for (int opaque : { 0, 1 }) {
        SCOPED_TRACE(opaque);
        present(GFX_VIEW_WIDE, 800, 600, opaque);
        const std::vector<uint8_t> got = px;
        const float fw = (float)win_w, fh = (float)win_h;
        float area[4];
        gfx_game_rect_on_window(win_w, win_h, area);
        const float E = std::max(area[2] / 800.0f, fh / 600.0f) * 1.08f, bw = 800.0f * E, bh = 600.0f * E;
        const float bx = (fw - bw) / 2.0f, by = (fh - bh) / 2.0f, step = 0.012f * fh;
        const float off[9][2] = { { 0, 0 }, { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 2, 2 }, { -2, 2 }, { 2, -2 }, { -2, -2 } };
        gfx_window_begin(win_w, win_h, 0, 0, 0);
        for (int k = 1; k <= 9; k++)
            gfx_draw_tex_uv(&frame, bx + step * off[k - 1][0], by + step * off[k - 1][1], bw, bh, 0, 0, 1, 1,
                            gfx_rgba{ 0.3f, 0.3f, 0.34f, 1.0f / (float)k });
        const float sc = area[2] / (float)gfx_logical_w(), K = 133.0f * sc + area[0], M = K + 800.0f * sc;
        for (int j = 1; j <= 6; j++) {
            const float N = (float)j * (0.03f * fh) / 6.0f;
            gfx_overlay_rect(K - N, area[1], N, area[3], gfx_rgba{ 0, 0, 0, 0.1f });
            gfx_overlay_rect(M, area[1], N, area[3], gfx_rgba{ 0, 0, 0, 0.1f });
        }
        const std::vector<uint8_t> want = kit_gl_read_window(win_w, win_h);
        // Everything beside the content.
        int compared = 0;
        for (int y = 0; y < win_h; y += 3)
            for (int x = 0; x < win_w; x += 3) {
                if (x >= K - 1 && x <= M + 1) continue;
                const uint32_t g = kit_gl_pixel(got, win_w, x, y), w = kit_gl_pixel(want, win_w, x, y);
                for (int sh = 8; sh < 32; sh += 8)
                    ASSERT_LE(std::abs((int)(g >> sh & 0xFF) - (int)(w >> sh & 0xFF)), 3)
                        << x << "," << y << std::hex << " got " << g << " want " << w;
                compared++;
            }
        EXPECT_GT(compared, 10000);
    }
}

TEST_F(GfxView, ContentScalesWithTheRenderHeight) {
    // At 1080 lines the quadrant seam still lands at the window's centre and
    // the bars stay where they were.
    present(GFX_VIEW_43, 800, 1080);
    EXPECT_EQ(gfx_render_w(), 1440);
    EXPECT_EQ(gfx_render_h(), 1080);
    EXPECT_EQ(at(159, 300), 0x000000FFu);
    EXPECT_EQ(at(636, 356), k_tl);
    EXPECT_EQ(at(644, 364), k_br);
}

TEST_F(GfxView, ConfigureLogsTheModeAndReusesTheTarget) {
    gfx_cfg cfg = { GFX_VIEW_WIDE, 1080, 0 };
    ASSERT_EQ(gfx_configure(&cfg, 1920, 1080), 0);
    EXPECT_EQ(kit_log_count("gfx: modo 2, lógico 1066x600, interno 1920x1080, filtro nítido"), 1);
    EXPECT_EQ(gfx_view(), 2);
    EXPECT_EQ(gfx_smooth(), 0);
    cfg.smooth = 1;
    ASSERT_EQ(gfx_configure(&cfg, 1920, 1080), 0);
    EXPECT_EQ(kit_log_count("filtro suave"), 1);
    EXPECT_GE(gfx_max_texture(), 2048);
    EXPECT_EQ(kit_log_count("gfx: falta"), 0);
}

TEST_F(GfxView, CirclesAndRingsAreAntiAliasedDiscs) {
    gfx_window_begin(win_w, win_h, 0, 0, 0);
    gfx_overlay_circle(200, 200, 50, gfx_rgba{ 1, 1, 1, 1 }, 0.0f);
    gfx_overlay_circle(600, 200, 50, gfx_rgba{ 1, 1, 1, 1 }, 0.2f);
    gfx_overlay_rect(900, 100, 40, 20, gfx_rgba{ 0, 1, 0, 1 });
    px = kit_gl_read_window(win_w, win_h);
    EXPECT_EQ(at(200, 200), 0xFFFFFFFFu);                     // disc centre
    EXPECT_EQ(at(200, 160), 0xFFFFFFFFu);                     // inside
    EXPECT_EQ(red(at(154, 154)), 0);                          // corner of the quad, outside the disc
    EXPECT_EQ(red(at(600, 200)), 0);                          // ring: hollow centre
    EXPECT_EQ(at(600, 155), 0xFFFFFFFFu);                     // on the ring (radius 0.8..1)
    EXPECT_EQ(red(at(600, 175)), 0);                          // inside the ring's hole
    int edge = red(at(249, 200));                             // the rim is blended
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    EXPECT_EQ(at(910, 110), 0x00FF00FFu);
    EXPECT_EQ(at(945, 110), 0x000000FFu);
}

TEST_F(GfxView, AdditiveBlendAddsColours) {
    gfx_window_begin(win_w, win_h, 0.25f, 0, 0);
    gfx_blend_additive(1);
    gfx_overlay_rect(0, 0, 100, 100, gfx_rgba{ 0.5f, 0, 0, 1 });
    gfx_blend_additive(0);
    gfx_overlay_rect(100, 0, 100, 100, gfx_rgba{ 0.5f, 0, 0, 1 });
    px = kit_gl_read_window(win_w, win_h);
    EXPECT_NEAR(red(at(50, 50)), 191, 2);
    EXPECT_NEAR(red(at(150, 50)), 128, 2);
}

TEST_F(GfxView, WindowScreenshotIsABmpOfTheWindow) {
    present(GFX_VIEW_43, 800);
    std::string path = kit_tempdir() + "/shot.bmp";
    ASSERT_EQ(gfx_save_window_bmp(win_w, win_h, path.c_str()), 0);
    SDL_Surface* s = SDL_LoadBMP(path.c_str());
    ASSERT_NE(s, nullptr) << SDL_GetError();
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->w, win_w);
    EXPECT_EQ(c->h, win_h);
    auto px_at = [&](int x, int y) {
        const uint8_t* p = (const uint8_t*)c->pixels + y * c->pitch + x * 4;
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    };
    // Top row first in the picture, like the window.
    for (auto xy : { std::pair<int, int>{ 10, 10 }, { 200, 10 }, { 1100, 10 }, { 200, 700 }, { 1100, 700 } })
        EXPECT_EQ(px_at(xy.first, xy.second), at(xy.first, xy.second)) << xy.first << "," << xy.second;
    EXPECT_EQ(px_at(200, 10), k_tl);
    EXPECT_EQ(px_at(1100, 700), k_br);
    SDL_FreeSurface(c);
    EXPECT_EQ(gfx_save_window_bmp(win_w, win_h, (kit_tempdir() + "/no/such/dir/x.bmp").c_str()), -1);
}

// Quads drawn with one texture and blending share one draw: a frame of 160
// sparks, a row of discs and rectangles costs a few draws, not hundreds, and
// each quad keeps its own colour, shape and order.
TEST_F(GfxView, QuadsOfOneStateShareOneDraw) {
    gfx_tex t = { 0, 0, 0 };
    std::vector<uint8_t> white(4 * 4 * 4, 255);
    ASSERT_EQ(gfx_tex_rgba(&t, white.data(), 4, 4), 0);
    gfx_window_begin(win_w, win_h, 0, 0, 0);
    int before = gfx_draw_calls();
    for (int i = 0; i < 160; i++)
        gfx_draw_tex_uv(&t, (float)(i % 40) * 20, (float)(i / 40) * 20, 10, 10, 0, 0, 1, 1,
                        gfx_rgba{ (float)(i % 2), 0, 1, 1 });
    for (int i = 0; i < 10; i++) gfx_overlay_circle(100.0f + 60 * i, 300, 10.0f + i, gfx_rgba{ 0, 1, 0, 1 }, 0.0f);
    gfx_overlay_rect(0, 400, 100, 100, gfx_rgba{ 1, 0, 0, 1 });
    gfx_overlay_rect(50, 450, 100, 100, gfx_rgba{ 0, 0, 1, 1 });  // later quads cover earlier ones
    px = kit_gl_read_window(win_w, win_h);
    EXPECT_EQ(gfx_draw_calls() - before, 3);
    EXPECT_EQ(at(5, 5), 0x0000FFFFu);
    EXPECT_EQ(at(25, 5), 0xFF00FFFFu);
    EXPECT_EQ(at(15, 5), 0x000000FFu);
    EXPECT_EQ(at(100, 300), 0x00FF00FFu);
    EXPECT_EQ(at(100 + 60 * 9, 300 + 15), 0x00FF00FFu);  // the last disc is larger
    EXPECT_EQ(at(100, 300 + 15), 0x000000FFu);           // the first is not
    EXPECT_EQ(at(25, 425), 0xFF0000FFu);
    EXPECT_EQ(at(75, 475), 0x0000FFFFu);
    // Changing the blending draws what was gathered under the old one first.
    before = gfx_draw_calls();
    gfx_overlay_rect(0, 0, 10, 10, gfx_rgba{ 1, 1, 1, 1 });
    gfx_blend_additive(1);
    gfx_overlay_rect(0, 0, 10, 10, gfx_rgba{ 1, 1, 1, 1 });
    gfx_blend_additive(0);
    gfx_flush();
    EXPECT_EQ(gfx_draw_calls() - before, 2);
    gfx_tex_free(&t);
}

TEST_F(GfxView, TexturesUpdateAndFree) {
    gfx_tex t = { 0, 0, 0 };
    ASSERT_EQ(gfx_tex_rgba(&t, nullptr, 4, 4), 0);
    EXPECT_NE(t.id, 0u);
    EXPECT_EQ(t.w, 4);
    std::vector<uint8_t> blue(4 * 4 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    gfx_tex_update(&t, blue.data());
    gfx_tex_filter(&t, 0);
    gfx_window_begin(win_w, win_h, 0, 0, 0);
    gfx_draw_tex_uv(&t, 10, 10, 40, 40, 0, 0, 1, 1, gfx_rgba{ 1, 1, 1, 1 });
    px = kit_gl_read_window(win_w, win_h);
    EXPECT_EQ(at(30, 30), 0x0000FFFFu);
    gfx_tex_free(&t);
    EXPECT_EQ(t.id, 0u);
    gfx_tex_free(&t);  // a second free is harmless
}

}  // namespace

namespace {

// ES 2.0 and desktop GL 2.1 differ only in the shader header; both must
// compile the shaders and place the frame the same way.
TEST(GfxContexts, EsAndDesktopDrawTheSameFrame) {
    kit_log_begin();
    for (int desktop : { 0, 1 }) {
        if (desktop) setenv("KIT_GL_DESKTOP", "1", 1);
        else unsetenv("KIT_GL_DESKTOP");
        ASSERT_TRUE(kit_gl_open(1280, 720)) << "desktop " << desktop;
        EXPECT_EQ(gfx_is_gles(), desktop ? 0 : 1);
        gfx_cfg cfg = { GFX_VIEW_43, 600, 1 };
        ASSERT_EQ(gfx_configure(&cfg, 1280, 720), 0);
        std::vector<uint8_t> f = quadrant_frame(800, 600);
        gfx_tex t = { 0, 0, 0 };
        ASSERT_EQ(gfx_tex_rgba(&t, f.data(), 800, 600), 0);
        gfx_game_begin(0, 0, 0);
        gfx_game_tex(&t, 0, 0, 800, 600, 1.0f);
        gfx_game_end();
        gfx_present_begin(1280, 720);
        gfx_overlay_circle(100, 100, 20, gfx_rgba{ 1, 1, 0, 1 }, 0);
        std::vector<uint8_t> px = kit_gl_read_window(1280, 720);
        EXPECT_EQ(kit_gl_pixel(px, 1280, 100, 360), 0x000000FFu) << "desktop " << desktop;
        EXPECT_EQ(kit_gl_pixel(px, 1280, 200, 100), k_tl) << "desktop " << desktop;
        EXPECT_EQ(kit_gl_pixel(px, 1280, 1100, 700), k_br) << "desktop " << desktop;
        EXPECT_EQ(kit_gl_pixel(px, 1280, 100, 100), 0xFFFF00FFu) << "desktop " << desktop;
        gfx_tex_free(&t);
        kit_gl_close();
    }
    unsetenv("KIT_GL_DESKTOP");
    EXPECT_EQ(kit_log_count("gfx: shader:"), 0);
    EXPECT_EQ(kit_log_count("gfx: link:"), 0);
}

}  // namespace
