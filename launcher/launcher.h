// Launcher: the start menu that picks view, render height, filter, touch,
// sound and language before the game starts, imports the installed game and
// starts or leaves. Settings file, screen model and loop, art and drawing.
#pragma once
#include <cstdint>
#include "platform/gfx.h"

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

enum {
    LAUNCHER_ITEMS = 8, LAUNCHER_PLAY = 7, LAUNCHER_IMPORT = 6, LAUNCHER_EXIT = 8, // item numbers; EXIT = the exit request
    LAUNCHER_STEPS = 8,                   // render-height steps
    LAUNCHER_SPARKS = 160,                // spark pool
    LAUNCHER_MSG = 256,                   // bytes of the screen's copy of the import message
    LAUNCHER_LINE = 128,                  // bytes of a settings-file line piece
    LAUNCHER_TEXT = 256,                  // bytes of a built label, value or status text
};
extern const int k_launcher_steps[LAUNCHER_STEPS];  // 600, 768, 960, 1080, 1200, 1440, 1800, 2160

// ---- settings file ("launcher.ini") ----
void launcher_defaults(launcher_cfg* cfg);                 // 1, 1080, 1, 0, 1, 0, 0
void launcher_load(launcher_cfg* cfg, const char* path);   // defaults, then the file's accepted lines (missing file: defaults)
int launcher_save(const launcher_cfg* cfg, const char* path); // whole file via a temporary and a rename; 0, or -1 (logged, old file kept)

// ---- screen ----
// Runs the launcher on win (its GL context current) until the user starts the
// game (1) or leaves (0). has_game: the game's data pack is present; game_dir
// is not used; autotest: a BMP path for the unattended self-test, or null.
int launcher_run(SDL_Window* win, launcher_cfg* cfg, const char* ini_path, int has_game, const char* game_dir,
                 const char* autotest);

// Screen state, one per run; also what the drawing reads.
struct launcher_screen {
    int selected;                // 0..7
    int play_enabled;
    int leaving;                 // -1 none, else the result (0 exit, 1 play)
    uint32_t leave_ms, start_ms, prev_ms;
    float stick_x, stick_y;      // left stick, -1..1
    int stick_dir;               // LAUNCHER_STICK_*
    uint32_t stick_next_ms;
    int stick_first;
    int music_on;
    float volume;                // 0..1
    int imp_st;                  // the screen's copy of the import state
    char imp_msg[LAUNCHER_MSG];
    int lang;                    // 1 English, 0 Portuguese
    int dw, dh;                  // drawable size of this frame
    int top_step;                // highest usable render-height step
    int frames;
};
extern launcher_screen g_ls;
extern launcher_cfg* g_lcfg;     // the borrowed settings while the screen runs

// Test seam: called at the start of every frame, before the events are read.
extern void (*g_launcher_frame_hook)(int frame);

enum { LAUNCHER_STICK_NONE = 0, LAUNCHER_STICK_UP, LAUNCHER_STICK_DOWN, LAUNCHER_STICK_LEFT, LAUNCHER_STICK_RIGHT };

void launcher_change(launcher_cfg* cfg, int item, int dir);   // one step of an item's setting (items 6, 7 and others: nothing)
int launcher_step_of(int h);                                   // highest step whose height is not above h (0 below 768)
int launcher_top_step(int view, int dw, int dh, int max_tex);  // highest step the renderer keeps uncut at this view and size
int launcher_stick(launcher_screen* s, uint32_t now);          // stick repeat: the direction to step now, or LAUNCHER_STICK_NONE
// Touch hit test in logical 800x600 units: 1 with the item, direction and
// confirmation of a tap, 0 outside every item.
int launcher_hit(float lx, float ly, int* item, int* dir, int* confirmed);

// Texts in the screen's language (1 English, 0 Portuguese).
const char* launcher_label(int item, int lang);
void launcher_value(int item, const launcher_cfg* cfg, int lang, int dw, int dh, char* buf, int size);
const char* launcher_help(int item, const launcher_cfg* cfg, int lang);
// Status line: text into buf, its colour, and 1 when it is an import message.
int launcher_status(const launcher_screen* s, int pads, char* buf, int size, gfx_rgba* colour);

// ---- art, drawing, sparks ----
struct launcher_spark { float x, y, vx, vy, life, lifetime, size; };
extern launcher_spark g_sp[LAUNCHER_SPARKS];

void launcher_assets_load();                                  // menu art from the game's packs; logs the count
void launcher_assets_free();                                  // frees every loaded texture
int launcher_load_from_pack(const char* guest_pack, const char* const* names, gfx_tex* slots, const int* conv,
                            int count);                       // count images of one pack into slots; slots holding a texture
int launcher_rgba_convert(uint8_t* px, int n, int conv);      // colour key (1) or glow (2) over n RGBA pixels; conv 0 unchanged
void launcher_spark_burst(float x, float y, int count, float speed); // up to count sparks from the free records
void launcher_spark_update(float dt);                         // life, gravity, drag, motion
int launcher_sparks_alive();                                  // live records
double launcher_rand01();                                     // uniform in [0, 1), own generator
void launcher_rand_seed(uint32_t seed);
void launcher_layout(int w, int h, float* s, float* ox, float* oy); // scale and offsets of the 800x600 layout
float launcher_ease(float p);                                 // 1 - (1 - c)^3, c = p clamped to 0..1
// Splits text for two lines of at most max_w logical units at size (font_width
// in logical units); returns the byte offset of the lower line, or 0 for one line.
int launcher_wrap_at(const char* text, float size, float max_w, float (*width)(const char*, float), int* first_len);
void launcher_text_wrap2(const char* text, float x, float y, float size, gfx_rgba c); // at most two lines, logical units
// The status line inside the help panel (logical units): one line when the
// text fits 684 units at its size; else two lines from y 517, 1.15 sizes
// apart, at size 16 or less (down to 11) so both fit below the help text and
// above the panel's lower edge; a lower line that still does not fit, or a
// single word wider than the panel, is cut with "...". Returns the line count
// with the lines in first and lower (LAUNCHER_TEXT + 4 bytes each) and the size.
constexpr float LAUNCHER_STATUS_W = 684, LAUNCHER_STATUS_2_Y = 517, LAUNCHER_STATUS_2_SIZE = 16,
                LAUNCHER_STATUS_MIN_SIZE = 11, LAUNCHER_STATUS_2_STEP = 1.15f;
int launcher_fit_status(const char* text, float size, float (*width)(const char*, float), char* first, char* lower,
                        float* out_size);
void launcher_draw(float t, float tl);                        // one frame from g_ls and g_lcfg; tl = s since leaving, or -1
