// Launcher and importer: the start menu that picks view, render height,
// filter, touch, sound and language before the game starts.
#pragma once
#include <cstdint>

struct SDL_Window;

// Launcher settings, seven integers in this order; the first three form the
// renderer configuration.
struct launcher_cfg {
    int32_t view;      // 0 4:3 with side bars, 1 stretched, 2 widescreen
    int32_t render_h;  // internal render height, 600..2160
    int32_t smooth;    // 1 smooth filter, 0 sharp
    int32_t touch;     // 0 automatic, 1 always, 2 off
    int32_t sound;     // 1 on, 0 off
    int32_t lang;      // 0 Portuguese, 1 English
    int32_t autoplay;  // 1 autopilot
};

void launcher_defaults(launcher_cfg* cfg);                 // 1, 1080, 1, 0, 1, 0, 0
void launcher_load(launcher_cfg* cfg, const char* path);   // defaults, then "launcher.ini" at path (missing file: defaults)
int launcher_save(const launcher_cfg* cfg, const char* path); // writes "launcher.ini"; 0 or -1 (logged, old file kept)
// Runs the launcher on win until the user starts the game (1) or leaves (0).
int launcher_run(SDL_Window* win, launcher_cfg* cfg, const char* ini_path, int has_game, const char* game_dir,
                 const char* autotest);
