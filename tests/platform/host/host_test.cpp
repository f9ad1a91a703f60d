// Frame pump and test harness on a real GL window: scripted keys, the
// screenshot series and frame limit, window captures of each view, the
// background pause, resizes and the autopilot.
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "kit/gfx_window.h"
#include "kit/kit.h"
#include "machine/rt.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/input.h"

namespace {

// Unset before and after each test, so neither the caller's shell nor an earlier test can switch
// on scripted keys, captures or a frame limit.
const char* const k_test_vars[] = { "QUORB_KEYS", "QUORB_SHOT_DIR", "QUORB_SHOT_EVERY", "QUORB_SHOT_MAX",
                                    "QUORB_QUIT_AFTER", "QUORB_SHOT_WINDOW", "QUORB_AUTOPLAY" };



// A BMP file read back as RGBA, top row first.
struct bmp_image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // Packs a pixel as 0xRRGGBBAA, the form of the k_ colours, so opaque red reads 0xFF0000FF. The
    // casts come before the shifts because a byte of 128 or more shifted by 24 would overflow a
    // signed int.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &px[((size_t)y * w + x) * 4];
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
};

// Returns false when the file cannot be loaded or converted, leaving *out untouched.
bool load_bmp(const std::string& path, bmp_image* out) {
    SDL_Surface* s = SDL_LoadBMP(path.c_str());
    if (!s) return false;
    // Whatever pixel format the BMP loads as, this yields the bytes in the order R, G, B, A.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    out->w = c->w;
    out->h = c->h;
    out->px.resize((size_t)c->w * c->h * 4);
    // Copied row by row because a surface's pitch may be larger than w * 4, while px holds the
    // rows without gaps.
    for (int y = 0; y < c->h; y++)
        memcpy(&out->px[(size_t)y * c->w * 4], (uint8_t*)c->pixels + y * c->pitch, (size_t)c->w * 4);
    SDL_FreeSurface(c);
    return true;
}

// A directory iterator gives no particular order, so the names are sorted; their zero-padded
// numbers then put them in frame order.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void push_now(uint32_t type) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    SDL_PushEvent(&e);
}

// The pump's clock and its background wait, driven by the test: each wait
// advances the clock and, on the chosen wait, an event arrives.
uint32_t g_fake_now;
// Reading this clock does not advance it: time moves only through fake_wait or when a test changes
// g_fake_now.
uint32_t fake_clock() { return g_fake_now; }
// push_at counts waits from 1, because the counter is raised before the comparison. With push_at
// at 0, as SetUp leaves it, no event is pushed.
struct { int waits, push_at; uint32_t type; } g_wait;
void fake_wait(uint32_t ms) {
    g_fake_now += ms;
    if (++g_wait.waits == g_wait.push_at) push_now(g_wait.type);
}

// Runs the pump against a real window but a fake clock. A test sets its environment variables
// first, then calls start(), then alternates host_pump() and present() for each frame.
class Host : public KitGlTest {
protected:
    gfx_tex tex = { 0, 0, 0 };
    std::vector<uint8_t> frame;

    void SetUp() override {
        for (const char* v : k_test_vars) unsetenv(v);
        kit_machine();  // input_update may touch the game's key cell in guest memory
        KitGlTest::SetUp();
        g_test_in_level = 0;
        g_test_press_key = 0;
        g_test_press_tick = 0;
        g_fake_now = 1000;
        g_wait = { 0, 0, 0 };
        // No key held from an earlier test of the process (the scripts and the autopilot inject theirs).
        memset(g_kbd, 0, sizeof g_kbd);
        memset(g_inject, 0, sizeof g_inject);
        memset(g_dik, 0, sizeof g_dik);
        g_host_clock = fake_clock;
        g_host_wait = fake_wait;
    }
    void TearDown() override {
        // The texture is freed ahead of the base teardown, as deleting a GL texture needs its
        // context.
        gfx_tex_free(&tex);
        for (const char* v : k_test_vars) unsetenv(v);
        // host_init points this hook at host_pump; clearing it keeps the pump from staying
        // installed after the test.
        g_rt_pump = nullptr;
        g_host_clock = nullptr;
        g_host_wait = nullptr;
        KitGlTest::TearDown();
    }
    // Start-up order: configure the renderer, then the pump.
    void start(int view = GFX_VIEW_43, int frame_w = 800, int render_h = 600) {
        gfx_cfg cfg = { view, render_h, 1 };
        int dw, dh;
        kit_gl_drawable(&dw, &dh);
        ASSERT_EQ(gfx_configure(&cfg, dw, dh), 0);
        host_init(kit_gl_window(), &cfg);
        // A test may call start() more than once, so the previous texture is released first. On
        // the first call the id is still 0, which gfx_tex_free accepts.
        gfx_tex_free(&tex);
        frame = quadrant_frame(frame_w, 600);
        ASSERT_EQ(gfx_tex_rgba(&tex, frame.data(), frame_w, 600), 0);
    }
    void present() { host_present_frame(&tex, frame.data(), tex.w, tex.h); }
    // The state array follows the DirectInput convention: the high bit of a key's byte means it is
    // held.
    static bool down(int dik) { return (input_dik_state()[dik] & 0x80) != 0; }
};

TEST_F(Host, ScriptedKeysPressAndReleaseOnTheirFrames) {
    // Entries read frame:key in hex:length. 10:1c:5 holds 0x1C on frames 10 to 14; 20:1e has no
    // length and lasts three frames, 20 to 22; 7:ff:0 still gets one frame. Malformed or
    // out-of-range entries, such as x or key 0x100, are dropped without spoiling their neighbours,
    // so the log counts four keys.
    setenv("QUORB_KEYS", "10:1c:5;x;20:1e;0:0;3:100:1;7:ff:0;4294967295:2:9", 1);
    start();
    EXPECT_EQ(g_rt_pump, &host_pump);
    EXPECT_EQ(kit_log_count("host: teste: capturas em - a cada 120, sair após 0 quadros, 4 teclas roteirizadas"), 1);
    for (uint32_t n = 0; n <= 30; n++) {
        ASSERT_EQ(host_frame_count(), n);
        ASSERT_EQ(host_pump(), 1);
        EXPECT_EQ(down(0x1C), n >= 10 && n < 15) << "frame " << n;
        EXPECT_EQ(down(0x1E), n >= 20 && n < 23) << "frame " << n;
        EXPECT_EQ(down(0xFF), n == 7) << "frame " << n;
        present();
    }
}

TEST_F(Host, ScreenshotSeriesAndFrameLimit) {
    std::string dir = kit_tempdir();
    setenv("QUORB_SHOT_DIR", dir.c_str(), 1);
    setenv("QUORB_SHOT_EVERY", "2", 1);
    setenv("QUORB_SHOT_MAX", "3", 1);
    setenv("QUORB_QUIT_AFTER", "5", 1);
    start();
    int presented = 0;
    // The cap of 50 ends the loop even if the frame limit never takes effect.
    while (host_pump() && presented < 50) {
        present();
        presented++;
    }
    EXPECT_EQ(presented, 5);
    EXPECT_EQ(host_pump(), 0);  // the quit stays
    // The first frame is saved as well as each multiple of the interval: 1, 2, 4. That makes
    // three, so the series would stop there even without the frame limit.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{ "frame_00001.bmp", "frame_00002.bmp", "frame_00004.bmp" }));
    // Without window capture the game frame itself is saved.
    bmp_image b;
    ASSERT_TRUE(load_bmp(dir + "/frame_00004.bmp", &b));
    EXPECT_EQ(b.w, 800);
    EXPECT_EQ(b.h, 600);
    EXPECT_EQ(b.at(0, 0), k_tl);
    EXPECT_EQ(b.at(799, 0), k_tr);
    EXPECT_EQ(b.at(0, 599), k_bl);
}

TEST_F(Host, DefaultSeriesEvery120UpTo20) {
    // The window has to be reopened for a new size, and win_w and win_h are changed with it
    // because the fixture's helpers rely on them.
    kit_gl_close();
    win_w = 320;
    win_h = 240;
    ASSERT_TRUE(kit_gl_open(win_w, win_h));
    std::string dir = kit_tempdir();
    setenv("QUORB_SHOT_DIR", dir.c_str(), 1);
    setenv("QUORB_SHOT_EVERY", "0", 1);       // not positive: default
    setenv("QUORB_SHOT_MAX", "junk", 1);      // not a number: default
    setenv("QUORB_QUIT_AFTER", "99999999999999", 1);  // does not fit: never
    start();
    // 241 frames pass two multiples of 120, which with the first frame makes three files. The pump
    // returning 1 throughout shows that the oversized quit value set no limit.
    for (int i = 0; i < 241; i++) {
        ASSERT_EQ(host_pump(), 1);
        present();
    }
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{ "frame_00001.bmp", "frame_00120.bmp", "frame_00240.bmp" }));
}

TEST_F(Host, QuitAfterOneEndsAfterTheFirstFrame) {
    setenv("QUORB_QUIT_AFTER", "1", 1);
    start();
    EXPECT_EQ(host_pump(), 1);
    present();
    // The limit shows at the pump after the last allowed frame, so that frame is still presented
    // in full.
    EXPECT_EQ(host_pump(), 0);
    EXPECT_EQ(host_quit_requested(), 1);
}

struct view_case {
    const char* what;
    int view, frame_w;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> exact;  // window pixel -> colour
};

TEST_F(Host, WindowCapturesShowEachView) {
    const uint32_t black = 0x000000FF;
    // The probes sit on the edges of the picture. In a 1280x720 window the scale is 720 / 600 =
    // 1.2, so an 800-wide frame covers 960 pixels and leaves bars of 160: x = 159 is black, 160 to
    // 1119 are picture, 1120 is black again. The 1066-wide canvas covers 1279.2 pixels, leaving
    // 0.4 on each side, so its probes start one pixel in.
    const view_case cases[] = {
        { "4:3 with bars", GFX_VIEW_43, 800,
          { { { 0, 360 }, black }, { { 159, 360 }, black }, { { 160, 0 }, k_tl }, { { 1119, 719 }, k_br },
            { { 1120, 360 }, black }, { { 1279, 0 }, black } } },
        { "stretched", GFX_VIEW_STRETCH, 800,
          { { { 0, 0 }, k_tl }, { { 1279, 0 }, k_tr }, { { 0, 719 }, k_bl }, { { 1279, 719 }, k_br } } },
        { "wide, frame as wide as the canvas", GFX_VIEW_WIDE, 1066,
          { { { 1, 1 }, k_tl }, { { 1278, 1 }, k_tr }, { { 1, 718 }, k_bl }, { { 1278, 718 }, k_br } } },
        { "wide, 4:3 frame with side fill", GFX_VIEW_WIDE, 800,
          { { { 161, 10 }, k_tl }, { { 1118, 10 }, k_tr }, { { 161, 710 }, k_bl }, { { 1118, 710 }, k_br } } },
    };
    int i = 0;
    for (const view_case& c : cases) {
        // Each case gets its own folder because start() begins the frame numbering again and every
        // capture is named frame_00001.bmp.
        std::string dir = kit_tempdir() + "/v" + std::to_string(i++);
        std::filesystem::create_directories(dir);
        setenv("QUORB_SHOT_DIR", dir.c_str(), 1);
        setenv("QUORB_SHOT_WINDOW", "1", 1);
        setenv("QUORB_SHOT_MAX", "1", 1);
        start(c.view, c.frame_w, 720);
        host_pump();
        present();
        bmp_image b;
        ASSERT_TRUE(load_bmp(dir + "/frame_00001.bmp", &b)) << c.what;
        ASSERT_EQ(b.w, win_w) << c.what;
        ASSERT_EQ(b.h, win_h) << c.what;
        for (auto& e : c.exact)
            EXPECT_EQ(b.at(e.first.first, e.first.second), e.second)
                << c.what << " at " << e.first.first << "," << e.first.second;
        // Only this case has side fill. The fill is about 0.3 of the content's colour, so red 255
        // becomes roughly 77, inside the range checked here.
        if (c.view == GFX_VIEW_WIDE && c.frame_w == 800) {
            uint32_t side = b.at(40, 150);
            EXPECT_GT(side >> 24, 50u) << "the side fill is a dark copy of the red quadrant";
            EXPECT_LT(side >> 24, 110u);
        }
        // When set, the variable names an existing folder that receives the captures as view0.bmp
        // onwards. The index is i - 1 because i was already raised when the case's folder was
        // named.
        if (getenv("HOST_TEST_KEEP_SHOTS"))
            std::filesystem::copy_file(dir + "/frame_00001.bmp",
                                       std::string(getenv("HOST_TEST_KEEP_SHOTS")) + "/view" +
                                           std::to_string(i - 1) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(Host, BackgroundPauseWaitsForTheForeground) {
    start();
    // The return to the foreground arrives during the fifth wait, so a single host_pump call has
    // to stay in its pause loop until then.
    g_wait = { 0, 5, SDL_APP_DIDENTERFOREGROUND };
    push_now(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(host_pump(), 1);
    EXPECT_EQ(g_wait.waits, 5) << "the pump went on before the app came back";
    EXPECT_EQ(g_fake_now, 1000u + 5u * 50u);  // waited in steps of 50 ms
    g_wait.waits = 0;
    EXPECT_EQ(host_pump(), 1);
    EXPECT_EQ(g_wait.waits, 0) << "in the foreground the pump does not wait";
}

TEST_F(Host, QuitWhilePausedEndsTheWait) {
    start();
    g_wait = { 0, 2, SDL_QUIT };
    push_now(SDL_APP_WILLENTERBACKGROUND);
    // A quit arriving during the pause must end it, or the program could not be closed while in
    // the background. The pump reports it by returning 0.
    EXPECT_EQ(host_pump(), 0);
    EXPECT_EQ(g_wait.waits, 2);
    EXPECT_EQ(host_pump(), 0);
    EXPECT_EQ(g_wait.waits, 2) << "after a quit the pump no longer waits";
}

TEST_F(Host, ResizeReconfiguresTheRenderer) {
    start(GFX_VIEW_WIDE, 800, 600);
    ASSERT_EQ(gfx_logical_w(), 1066);
    SDL_SetWindowSize(kit_gl_window(), 1600, 600);
    int dw = 0, dh = 0;
    // SDL_Delay waits in real time, unlike the fake clock, so the resize gets up to about half a
    // second to arrive.
    for (int i = 0; i < 50; i++) {  // the window system may take a moment
        host_pump();
        kit_gl_drawable(&dw, &dh);
        if (dw == 1600) break;
        SDL_Delay(10);
    }
    ASSERT_EQ(dw, 1600);
    // At 1600x600 the scale is 1, so the logical width and the internal width both equal the
    // window's 1600.
    EXPECT_EQ(gfx_logical_w(), 1600);
    EXPECT_EQ(gfx_render_w(), 1600);
}

TEST_F(Host, AutopilotPressesEnterInMenusFromFrame1500) {
    kit_gl_close();
    win_w = 160;
    win_h = 120;
    ASSERT_TRUE(kit_gl_open(win_w, win_h));
    setenv("QUORB_AUTOPLAY", "1", 1);
    start();
    for (uint32_t n = 0; n < 1500 + 250; n++) {
        host_pump();
        // Enter is held for the first 4 frames of each 240: 1500 to 1503, then 1740 to 1743. The
        // loop runs to 1749 and so sees both presses and both releases.
        bool want = n >= 1500 && (n - 1500) % 240 < 4;
        if (n < 1490 && down(0x1C)) FAIL() << "Enter before frame 1500, at " << n;
        // Checked frame by frame from 1490, which also covers the last ten frames before the first
        // press.
        if (n >= 1490) { EXPECT_EQ(down(0x1C), want) << "frame " << n; }
        present();
    }
}

TEST_F(Host, AutopilotFollowsTutorialPromptsThenCyclesPlayKeys) {
    setenv("QUORB_AUTOPLAY", "1", 1);
    start();
    g_test_in_level = 1;
    // Frame 0 in a level: the cycle holds Enter, 0x1F, up, right and 0x11.
    host_pump();
    EXPECT_TRUE(down(0x1C));
    EXPECT_TRUE(down(0x1F));
    EXPECT_TRUE(down(0xC8));
    EXPECT_FALSE(down(0xD0));
    EXPECT_TRUE(down(0xCD));
    EXPECT_FALSE(down(0xCB));
    EXPECT_TRUE(down(0x11));
    EXPECT_FALSE(down(0x20));

    // A prompt for "d": everything else let go, 0x20 held...
    g_test_press_key = 'd';
    // The prompt is stamped with the fake time, so it counts as fresh. Only the clock moves in
    // this test; no frame is presented.
    g_test_press_tick = g_fake_now;
    host_pump();
    EXPECT_EQ(kit_log_count("autoplay: tutorial pediu \"d\": segurando 0x20"), 1);
    EXPECT_TRUE(down(0x20));
    EXPECT_FALSE(down(0x1C));
    EXPECT_FALSE(down(0x1F));
    host_pump();
    EXPECT_TRUE(down(0x20));
    // ...for 120 ms, then released with a cooldown of 900 ms.
    g_fake_now += 119;
    host_pump();
    EXPECT_TRUE(down(0x20)) << "released before 120 ms";
    g_fake_now += 1;
    host_pump();
    EXPECT_EQ(kit_log_count("autoplay: soltou a tecla 0x20 depois de 120 ms"), 1);
    EXPECT_FALSE(down(0x20));
    // The prompt is still fresh but the cooldown holds it off: back to cycling.
    g_test_press_tick = g_fake_now;
    host_pump();
    // The count is still 1, so the renewed prompt started no second hold.
    EXPECT_EQ(kit_log_count("segurando"), 1);
    EXPECT_TRUE(down(0x1F));

    // An "a" prompt in the cooldown: nothing is changed.
    g_test_press_key = 'a';
    g_test_press_tick = g_fake_now;
    input_inject_key(0x1F, 0);  // the cycle would hold it again
    host_pump();
    EXPECT_FALSE(down(0x1F));
    EXPECT_EQ(kit_log_count("segurando"), 1);
}

}  // namespace

namespace {

// Like push_now, but with the kind of window event filled in, which is what the pump has to tell
// apart.
void push_window(uint8_t what) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

TEST_F(Host, TheWindowsFocusFollowsItsFocusEvents) {
    // Starts from the opposite value, so the check after start() shows that start-up itself sets
    // the flag.
    g_host_focused = 0;
    start();
    EXPECT_EQ(g_host_focused, 1) << "the window has the focus at start";
    // Pumping first moves the window system's pending events into SDL's queue, where the flush can
    // drop them. Otherwise a real focus event could arrive among the pushed ones and change the
    // result.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);   // the window's own events of its creation
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(host_pump(), 1);
    EXPECT_EQ(g_host_focused, 0);
    push_window(SDL_WINDOWEVENT_MOVED);   // other window events leave it alone
    host_pump();
    EXPECT_EQ(g_host_focused, 0);
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    host_pump();
    EXPECT_EQ(g_host_focused, 1);
}

TEST_F(Host, MinimisingLastsUntilTheWindowIsRestoredOrMaximised) {
    // Set beforehand to show that start-up clears a stale minimised state.
    g_host_minimized = 1;
    start();
    EXPECT_EQ(g_host_minimized, 0);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    // Each way back is tried after a new minimise, so either event has to clear the flag by
    // itself.
    for (uint8_t back : {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_MAXIMIZED}) {
        push_window(SDL_WINDOWEVENT_MINIMIZED);
        host_pump();
        EXPECT_EQ(g_host_minimized, 1);
        push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
        host_pump();
        EXPECT_EQ(g_host_minimized, 1) << "the focus alone does not restore it";
        push_window(back);
        host_pump();
        EXPECT_EQ(g_host_minimized, 0);
    }
}

}  // namespace
