// Frame pump and test harness: what the game reaches when it presents a frame
// or yields. Drains SDL events into the input layer, follows the window's
// focus, pauses in the background,
// follows drawable resizes, reports quit; presents the game frame with the
// touch overlay; scripted keys, screenshots, a frame limit and the autopilot.
#pragma once
#include <cstdint>
#include "platform/gfx.h"

struct SDL_Window;

enum { HOST_MAX_KEYS = 4096 };

// Autopilot inputs written by other layers.
extern int g_test_in_level;         // set to 1 (never cleared) by the file layer on the game's "---Spielstart" log line
extern int g_test_press_key;        // lower-case letter of the last on-screen "press:" prompt (GDI text hook), 0 none
extern uint32_t g_test_press_tick;  // host_ticks() when that prompt was drawn

// The pump's clock and its wait while the app is in the background; tests
// set their own (null restores SDL_GetTicks and SDL_Delay).
extern uint32_t (*g_host_clock)();
extern void (*g_host_wait)(uint32_t ms);
uint32_t host_ticks();                                       // milliseconds on the pump's clock
// 1 while the game window has the keyboard focus: the pump's window events
// clear it when the focus goes elsewhere and set it when it comes back
// (1 at start and after host_init).
extern int g_host_focused;
// 1 while the game window is minimised (its minimise event until it is
// restored or maximised; 0 at start and after host_init).
extern int g_host_minimized;

void host_init(SDL_Window* win, const gfx_cfg* cfg);         // stores window and settings, reads the test variables; installs g_rt_pump
int host_pump();                                             // drains events, pause, resize, scripted keys, autopilot, input_update; 1 go on, 0 quit requested
void host_present_frame(const gfx_tex* tex, const void* pixels, int w, int h); // draws the game frame (tex, RGBA pixels or null, w x h) with overlay, screenshots, swaps
uint32_t host_frame_count();                                 // presented frames so far
int host_quit_requested();                                   // 1 once a quit was requested (window, app end or frame limit)
