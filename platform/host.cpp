// Frame pump and test harness. host_pump drains SDL events into the input
// layer, follows the window's keyboard focus and minimising, stands still while the app is
// in the background, follows drawable resizes and reports quit; host_present_frame puts the game frame into the
// window with the touch overlay and swaps. Around them, driven by QUORB_*
// variables: scripted key presses, periodic screenshots, a frame limit and an
// autopilot that plays menus, tutorial prompts and levels unattended.
// Left out: any timing or frame pacing (the game paces itself, vsync swaps).
#include "platform/host.h"

#include <SDL.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "machine/rt.h"
#include "platform/input.h"

// Turns SDL events, scripted presses and autopilot presses into input once per pass, then shows
// the finished frame. host_init comes first: it resets the state, reads the environment and stores
// host_pump in g_rt_pump. host_pump and host_present_frame then share g_host.frames: the pump
// compares it with the key schedule, and presenting advances it. A scripted key for frame 0
// therefore goes down before the first frame is shown. A quit raised while presenting is reported
// by the next pump.
int g_test_in_level = 0;
int g_test_press_key = 0;
uint32_t g_test_press_tick = 0;
int g_host_focused = 1;
int g_host_minimized = 0;
// Replacement clock in milliseconds; while null, host_ticks falls back to SDL. The autopilot's
// hold and cooldown times follow whichever clock is active.
uint32_t (*g_host_clock)() = nullptr;
void (*g_host_wait)(uint32_t ms) = nullptr;

uint32_t host_ticks() { return g_host_clock ? g_host_clock() : (uint32_t)SDL_GetTicks(); }

namespace {

enum {
    k_default_shot_every = 120,
    k_default_shot_max = 20,
    k_default_hold = 3,
    k_pause_wait_ms = 50,
    k_num_dik = 256,
    k_shot_path = 2048,
};

// dw and dh hold the last non-zero drawable size seen by the pump, and frames counts the frames
// presented since host_init.
struct host_state {
    SDL_Window* win;
    gfx_cfg cfg;
    int dw, dh;
    int quit;
    int paused;
    uint32_t frames;
};

// Goes down when the frame count equals frame and up when it equals frame + hold: { 120, 3, k } is
// pressed at 120 and released at 123.
struct host_key { uint32_t frame; uint32_t hold; int dik; };

host_state g_host = { nullptr, { 0, 600, 1 }, 0, 0, 0, 0, 0 };

char* t_shot_dir = nullptr;
uint32_t t_shot_every = k_default_shot_every;
uint32_t t_shot_max = k_default_shot_max;
// 0 means no frame limit.
uint32_t t_quit_after = 0;
int t_shot_window = 0;
host_key t_keys[HOST_MAX_KEYS];
int t_nkeys = 0;
uint32_t t_shots = 0;

// Autopilot: -1 until first needed, then whether QUORB_AUTOPLAY is set.
int g_autoplay = -1;
// key 0 means no tutorial key is held; since is the tick it went down, and cooldown_end the
// earliest tick at which another prompt is answered.
struct tutorial_hold { int key; uint32_t since; uint32_t cooldown_end; };
tutorial_hold g_tut = { 0, 0, 0 };

// Digits (base 10 or 16) at *p into a 32-bit value; false when there are none or the
// value does not fit. Leading blanks are skipped as scanf would.
bool parse_u32(const char** p, int base, uint32_t* out) {
    // Works on a copy, so the caller's pointer moves only on success and stays put on a failed
    // parse.
    const char* s = *p;
    while (*s == ' ' || *s == '\t') s++;
    // The prefix is skipped only if a hex digit follows; a bare "0x" reads as 0 and stops at the
    // x.
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && isxdigit((unsigned char)s[2])) s += 2;
    uint64_t v = 0;
    int n = 0;
    for (;; s++, n++) {
        int d;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (base == 16 && *s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (base == 16 && *s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        else break;
        v = v * (uint64_t)base + (uint64_t)d;
        // Checked after each digit, so v is below 2^32 before the next multiplication and the
        // 64-bit sum cannot overflow. 4294967295 passes, 4294967296 fails.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (n == 0) return false;
    *out = (uint32_t)v;
    *p = s;
    return true;
}

// A positive number from the environment, else the default.
uint32_t env_positive(const char* name, uint32_t def) {
    const char* v = getenv(name);
    uint32_t n = 0;
    // Text after the digits is ignored, so "60x" gives 60, while "0", "-5" and an unset variable
    // give the default.
    if (!v || !parse_u32(&v, 10, &n) || n == 0) return def;
    return n;
}

// Reads entries of the form frame:hexkey[:hold] separated by semicolons. "120:1C:5;300:0x39"
// presses 0x1C at frame 120 for 5 frames and 0x39 at frame 300 for the default 3. A malformed
// entry is dropped without using a slot, and reading stops at HOST_MAX_KEYS.
void parse_keys(const char* text) {
    t_nkeys = 0;
    if (!text) return;
    const char* p = text;
    while (*p && t_nkeys < HOST_MAX_KEYS) {
        const char* end = strchr(p, ';');
        if (!end) end = p + strlen(p);
        char entry[128];
        size_t len = (size_t)(end - p);
        if (len >= sizeof entry) len = sizeof entry - 1;
        memcpy(entry, p, len);
        entry[len] = 0;
        const char* q = entry;
        uint32_t frame = 0, key = 0, hold = k_default_hold;
        if (parse_u32(&q, 10, &frame) && *q == ':' && (q++, parse_u32(&q, 16, &key)) && key >= 1 && key <= 255) {
            if (*q == ':') {
                q++;
                uint32_t h = 0;
                // A hold of 0 would put press and release in the same pump, so it becomes 1; an
                // unreadable hold keeps the default.
                if (parse_u32(&q, 10, &h)) hold = h ? h : 1;
            }
            t_keys[t_nkeys++] = host_key{ frame, hold, (int)key };
        }
        p = *end ? end + 1 : end;
    }
}

int autoplay_on() {
    // Only the variable's presence counts, so an empty value also turns the autopilot on.
    // host_init sets -1 again to force a new look.
    if (g_autoplay < 0) g_autoplay = getenv("QUORB_AUTOPLAY") ? 1 : 0;
    return g_autoplay;
}

void hold_key(int dik, bool down) { input_inject_key(dik, down ? 1 : 0); }

// Passing -1 matches no key and so releases all 256 codes.
void release_all_except(int keep) {
    for (int k = 0; k < k_num_dik; k++)
        if (k != keep) hold_key(k, false);
}

struct tutorial_letter { char letter; int dik; };
const tutorial_letter k_tutorial_letters[] = {
    { 'a', 0x1E }, { 's', 0x1F }, { 'd', 0x20 }, { 'w', 0x11 }, { 'q', 0x10 }, { 'e', 0x12 },
};

// One row of the in-level key cycle: held while (n + shift) mod period lies in [from, to).
struct play_key { int dik; uint32_t shift, period, from, to; };
// The shifts stagger the last five keys so that their 6-frame taps never overlap: within each 500
// frames they start at 0 (0x11), 112 (0x12), 209 (0x10), 306 (0x20) and 403 (0x1E). Opposite
// directions also have separate windows.
const play_key k_play_keys[] = {
    { 0x1C, 0, 240, 0, 4 },      // Enter
    { 0x1F, 0, 400, 0, 360 },
    { 0xC8, 0, 180, 0, 45 },     // up
    { 0xD0, 0, 180, 90, 135 },   // down
    { 0xCD, 0, 600, 0, 120 },    // right
    { 0xCB, 0, 600, 300, 360 },  // left
    { 0x11, 0, 500, 0, 6 },
    { 0x1E, 97, 500, 0, 6 },
    { 0x20, 194, 500, 0, 6 },
    { 0x10, 291, 500, 0, 6 },
    { 0x12, 388, 500, 0, 6 },
};

// The first value is a frame count, the second is in milliseconds.
enum { k_menu_start = 1500, k_prompt_age_ms = 1499 };

// Outside a level it only taps Enter. Inside one, a tutorial key already held comes first, then a
// fresh prompt, and the play cycle runs when neither claims the frame.
void autopilot(uint32_t n) {
    if (!g_test_in_level) {
        // Enter is down for frames 1500 to 1503, 1740 to 1743 and so on. Testing n first keeps the
        // unsigned subtraction from wrapping.
        if (n >= k_menu_start) hold_key(0x1C, (n - k_menu_start) % 240 < 4);
        return;
    }
    uint32_t t = host_ticks();
    if (g_tut.key) {
        const bool long_hold = g_tut.key == 0x1E;
        // The key for 'a' needs a hold of 3500 ms, the others 120 ms; the cooldown set below
        // differs in the same way.
        if (t - g_tut.since >= (long_hold ? 3500u : 120u)) {
            SDL_Log("autoplay: soltou a tecla 0x%02x depois de %u ms", (unsigned)g_tut.key, (unsigned)(t - g_tut.since));
            g_tut.cooldown_end = t + (long_hold ? 2500u : 900u);
            g_tut.key = 0;
        }
        // If the hold has just ended, key is 0 here, so the tutorial key goes up and nothing new
        // is pressed until the next call.
        release_all_except(g_tut.key);
        if (g_tut.key) hold_key(g_tut.key, true);
        return;
    }
    // The age is an unsigned difference: a prompt stamped at tick 1000 counts as fresh up to tick
    // 2499.
    const bool fresh = g_test_press_key && t - g_test_press_tick <= k_prompt_age_ms;
    if (fresh && t >= g_tut.cooldown_end) {
        for (const tutorial_letter& l : k_tutorial_letters) {
            if (l.letter != g_test_press_key) continue;
            release_all_except(-1);
            g_tut.key = l.dik;
            g_tut.since = t;
            hold_key(l.dik, true);
            SDL_Log("autoplay: tutorial pediu \"%c\": segurando 0x%02x", l.letter, (unsigned)l.dik);
            return;
        }
    }
    // The play cycle below also taps 0x1E, so it is kept from running while an 'a' prompt waits.
    // Other letters let the cycle go on during their cooldown.
    if (fresh && g_test_press_key == 'a') return;  // waiting out the cooldown
    for (const play_key& k : k_play_keys) {
        // Added in 64 bits so that a large n plus the shift cannot wrap and make the cycle jump.
        uint32_t m = (uint32_t)(((uint64_t)n + k.shift) % k.period);
        hold_key(k.dik, m >= k.from && m < k.to);
    }
}

void take_shot(uint32_t c, const void* pixels, int w, int h) {
    char path[k_shot_path];
    int len = snprintf(path, sizeof path, "%s/frame_%05u.bmp", t_shot_dir, (unsigned)c);
    // snprintf returns the length it wanted to write, so a result at or above the buffer size
    // means the path was cut; the shot is skipped rather than saved under a wrong name.
    if (len < 0 || len >= (int)sizeof path) {
        SDL_Log("host: captura falhou: %s", "caminho longo demais");
        return;
    }
    // Without the frame's own pixels the window is all there is to capture.
    int r = (t_shot_window || !pixels) ? gfx_save_window_bmp(g_host.dw, g_host.dh, path)
                                       : gfx_save_rgba_bmp(pixels, w, h, path);
    if (r != 0) SDL_Log("host: captura falhou: %s", SDL_GetError());
}

}  // namespace

// May be called again for a new run, since it resets counters, script and autopilot. cfg is
// copied. win may be null, which leaves the size at 0 and makes the pump skip its resize check.
// The starting size is only recorded here, without calling gfx_configure.
void host_init(SDL_Window* win, const gfx_cfg* cfg) {
    g_host.win = win;
    g_host.cfg = *cfg;
    g_host.dw = g_host.dh = 0;
    if (win) SDL_GL_GetDrawableSize(win, &g_host.dw, &g_host.dh);
    g_host.quit = 0;
    g_host.paused = 0;
    g_host.frames = 0;

    free(t_shot_dir);
    t_shot_dir = nullptr;
    const char* dir = getenv("QUORB_SHOT_DIR");
    // Copied because the string returned by getenv may change or go away with later environment
    // calls.
    if (dir && *dir) t_shot_dir = strdup(dir);
    t_shot_every = env_positive("QUORB_SHOT_EVERY", k_default_shot_every);
    t_shot_max = env_positive("QUORB_SHOT_MAX", k_default_shot_max);
    t_quit_after = env_positive("QUORB_QUIT_AFTER", 0);
    t_shot_window = getenv("QUORB_SHOT_WINDOW") ? 1 : 0;
    parse_keys(getenv("QUORB_KEYS"));
    t_shots = 0;
    g_autoplay = -1;
    g_tut = tutorial_hold{ 0, 0, 0 };
    if (t_shot_dir || t_quit_after || t_nkeys)
        SDL_Log("host: teste: capturas em %s a cada %u, sair após %u quadros, %d teclas roteirizadas",
                t_shot_dir ? t_shot_dir : "-", (unsigned)t_shot_every, (unsigned)t_quit_after, t_nkeys);
    g_host_focused = 1;
    g_host_minimized = 0;
    g_rt_pump = host_pump;
}

// Injects scripted and autopilot keys after the real events and before input_update, so that
// update comes after all three sources. Returns 0 once quit is set, otherwise 1.
int host_pump() {
    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING: g_host.quit = 1; break;
            case SDL_APP_WILLENTERBACKGROUND: g_host.paused = 1; break;
            case SDL_APP_DIDENTERFOREGROUND: g_host.paused = 0; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_host_focused = 0;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_host_focused = 1;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) g_host_minimized = 1;
                if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                    g_host_minimized = 0;
                break;
            default: break;
            }
            input_handle_event(&e, g_host.dw, g_host.dh);
        }
        // While paused, the loop keeps polling every 50 ms, since only an event can end the pause.
        // Quit also leaves it, so an app terminated in the background does not hang here.
        if (!g_host.paused || g_host.quit) break;
        if (g_host_wait) g_host_wait(k_pause_wait_ms);
        else SDL_Delay(k_pause_wait_ms);
    }

    if (g_host.win) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(g_host.win, &w, &h);
        // A zero width or height is ignored, and the last usable size and render target stay in
        // force.
        if ((w != g_host.dw || h != g_host.dh) && w > 0 && h > 0) {
            g_host.dw = w;
            g_host.dh = h;
            gfx_configure(&g_host.cfg, w, h);
        }
    }

    const uint64_t n = g_host.frames;
    for (int i = 0; i < t_nkeys; i++) {
        // Matched by equality, so a press is lost if no pump runs at that exact frame count. The
        // release sum is widened to 64 bits to keep a late frame plus its hold from wrapping.
        if (n == t_keys[i].frame) input_inject_key(t_keys[i].dik, 1);
        if (n == (uint64_t)t_keys[i].frame + t_keys[i].hold) input_inject_key(t_keys[i].dik, 0);
    }
    if (autoplay_on()) autopilot(g_host.frames);

    input_update();
    return g_host.quit ? 0 : 1;
}

void host_present_frame(const gfx_tex* tex, const void* pixels, int w, int h) {
    gfx_game_begin(0.0f, 0.0f, 0.0f);
    // A frame as wide as a wide canvas is drawn from x 0. Anything else is fitted into the
    // 800-wide area: on a 1066-wide canvas that starts at x 133.
    if (w > GFX_GAME_W && w == gfx_logical_w()) {
        gfx_set_content_full(1);
        gfx_game_tex(tex, 0.0f, 0.0f, (float)w, (float)GFX_LOGICAL_H, 1.0f);
    } else {
        gfx_set_content_full(0);
        gfx_game_tex(tex, (float)gfx_content_x(), 0.0f, (float)GFX_GAME_W, (float)GFX_LOGICAL_H, 1.0f);
    }
    gfx_game_end();
    gfx_present_begin(g_host.dw, g_host.dh);
    input_draw_overlay(g_host.dw, g_host.dh);

    const uint32_t old = g_host.frames;
    const uint32_t c = ++g_host.frames;
    // The first frame is captured as well as the multiples: with an interval of 120, the shots are
    // frames 1, 120, 240 and so on.
    if (t_shot_dir && t_shots < t_shot_max && (old == 0 || c % t_shot_every == 0)) {
        // Counted before the attempt, so a failed capture also uses up one of the allowed shots.
        t_shots++;
        take_shot(c, pixels, w, h);
    }
    // With a limit of 10, quit is set while presenting the 10th frame, which is still swapped to
    // the window.
    if (t_quit_after && g_host.frames > t_quit_after - 1) g_host.quit = 1;
    gfx_flush();
    if (g_host.win) SDL_GL_SwapWindow(g_host.win);
}

uint32_t host_frame_count() { return g_host.frames; }
int host_quit_requested() { return g_host.quit; }
