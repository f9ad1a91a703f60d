/*
 * Opens one SDL window with a GL context, starts the renderer on it and reads the drawn pixels
 * back for comparison. The window, context and ES flag are shared globals, so one window is open
 * at a time and every helper works on it. Opening tries ES first and falls back to desktop GL;
 * closing undoes it in reverse. The fixture wraps each test in that pair.
 */
#include "kit/gfx_window.h"
#include "kit/kit.h"
#include <SDL.h>
#include <cstdlib>

namespace {
SDL_Window* g_kit_win = nullptr;
SDL_GLContext g_kit_ctx = nullptr;
int g_kit_es = 0;
typedef void (*read_pixels_fn)(int, int, int, int, unsigned, unsigned, void*);
typedef void (*bind_fb_fn)(unsigned, unsigned);

// A failed attempt leaves both globals null, so the caller can simply try again with the other
// profile. g_kit_es changes only on success.
bool make_window(int w, int h, int es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    g_kit_win = SDL_CreateWindow("Quorb Port", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g_kit_win) return false;
    g_kit_ctx = SDL_GL_CreateContext(g_kit_win);
    if (!g_kit_ctx) {
        SDL_DestroyWindow(g_kit_win);
        g_kit_win = nullptr;
        return false;
    }
    g_kit_es = es;
    return true;
}
}  // namespace

bool kit_gl_open(int w, int h) {
    // Must come before the video subsystem starts, since SDL picks its driver then. A driver or
    // display already set in the environment is left alone.
    if (!getenv("SDL_VIDEODRIVER") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ADD_FAILURE() << "SDL video: " << SDL_GetError();
        return false;
    }
    // KIT_GL_DESKTOP=1 skips ES, to run a suite on the desktop GL 2.1 path.
    const char* desk = getenv("KIT_GL_DESKTOP");
    bool es_first = !(desk && *desk == '1');
    // With es_first false the first half short-circuits and only the desktop attempt runs;
    // otherwise desktop is tried only after ES failed.
    if (!(es_first && make_window(w, h, 1)) && !make_window(w, h, 0)) {
        ADD_FAILURE() << "no GL context: " << SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    if (gfx_init(g_kit_win, g_kit_es) != 0) {
        ADD_FAILURE() << "gfx_init failed";
        kit_gl_close();
        return false;
    }
    return true;
}

void kit_gl_close() {
    gfx_shutdown();
    // The context goes before the window it was made on, and the renderer has shut down before
    // either.
    if (g_kit_ctx) SDL_GL_DeleteContext(g_kit_ctx);
    if (g_kit_win) SDL_DestroyWindow(g_kit_win);
    g_kit_ctx = nullptr;
    g_kit_win = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SDL_Window* kit_gl_window() { return g_kit_win; }
int kit_gl_is_es() { return g_kit_es; }

void kit_gl_drawable(int* w, int* h) { SDL_GL_GetDrawableSize(g_kit_win, w, h); }

std::vector<uint8_t> kit_gl_read_window(int w, int h) {
    gfx_flush();  // what was drawn may still be gathered in the renderer's batch
    std::vector<uint8_t> raw((size_t)w * h * 4), out((size_t)w * h * 4);
    auto bind = (bind_fb_fn)SDL_GL_GetProcAddress("glBindFramebuffer");
    auto rd = (read_pixels_fn)SDL_GL_GetProcAddress("glReadPixels");
    // Framebuffer 0 is the window itself, whatever target was bound before; it stays bound
    // afterwards.
    bind(0x8D40 /* GL_FRAMEBUFFER */, 0);
    rd(0, 0, w, h, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, raw.data());
    // GL returns the bottom row first, so rows are swapped end for end: with h = 720, output row 0
    // comes from raw row 719.
    for (int y = 0; y < h; y++)
        std::copy(raw.begin() + (size_t)(h - 1 - y) * w * 4, raw.begin() + (size_t)(h - y) * w * 4,
                  out.begin() + (size_t)y * w * 4);
    return out;
}

uint32_t kit_gl_pixel(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = &px[((size_t)y * w + x) * 4];
    // The casts come before the shifts because a uint8_t promotes to int, where 0xFF << 24 would
    // not fit.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void KitGlTest::SetUp() {
    kit_log_begin();
    ASSERT_TRUE(kit_gl_open(win_w, win_h));
}

void KitGlTest::TearDown() {
    // Every failed open leaves the window null, so the subsystem is not quit a second time here.
    if (kit_gl_window()) kit_gl_close();
}

std::vector<uint8_t> quadrant_frame(int w, int h) {
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Odd sizes give the extra column or row to the right or bottom: with w = 5, columns 0
            // and 1 are left, 2 to 4 right.
            uint32_t c = y < h / 2 ? (x < w / 2 ? k_tl : k_tr) : (x < w / 2 ? k_bl : k_br);
            uint8_t* p = &px[((size_t)y * w + x) * 4];
            p[0] = c >> 24;
            p[1] = c >> 16;
            p[2] = c >> 8;
            p[3] = c;
        }
    return px;
}
