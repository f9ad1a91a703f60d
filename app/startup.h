// Program start-up: SDL, folders, log, window, guest machine, input, launcher,
// then the game run or the test scene.
#pragma once
#include <cstdint>

struct SDL_Window;
struct launcher_cfg;

extern SDL_Window* g_win;        // the program's window, for the whole process
extern void* g_ctx;              // its GL context

int startup_main(int argc, char** argv);   // the process exit code: 0, or 1 when the start (or the game's own start) failed
void fatal_box(const char* message);       // logs the message and shows the "Quorb Port" error box (log and stderr only when headless)
// Test seam: when set, fatal_box hands the message here instead of showing a box.
extern void (*g_fatal_box_hook)(const char* message);
void env_overrides(launcher_cfg* cfg);     // QUORB_VIEW and QUORB_RES over the launcher settings
char* env_dup(const char* name);           // malloc'd copy of an environment value, null when unset
int startup_headless();                    // 1 under the offscreen or dummy video driver or with CI set
// 1 when SDL chose the offscreen or dummy driver although neither
// SDL_VIDEODRIVER nor CI asks for a run without a window: there is no display.
int startup_no_display();
// Test seam: when set, the name of the video driver in use comes from here.
extern const char* (*g_video_driver_hook)();
