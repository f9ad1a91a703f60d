// Input: the keyboard, game controllers and the touch overlay, composed into
// the 256-byte DirectInput key state the emulated keyboard device hands the
// game (bit 7 while down, indexed by DirectInput scan code). Controller and
// touch presses become the twelve host actions, each pressed as the key the
// game's own options file ("config.cfg") gives player 1 for it. Typed
// characters are queued here and handed to the game one at a time while it
// shows a name prompt. Main thread only.
#pragma once
#include <cstdint>

union SDL_Event;

// Host actions 0..11, in the order of the game's key configuration.
enum {
    ACT_LEFT = 0, ACT_UP = 1, ACT_RIGHT = 2, ACT_DOWN = 3, ACT_SHOOT = 4, ACT_BEAM = 5,
    ACT_FORCE = 6, ACT_FORCEMODE = 7, ACT_ROTATION = 8, ACT_SUPERNOVA = 9, ACT_PAUSE = 10,
    ACT_CONFIRM = 11, ACT_COUNT = 12,
    ACT_NONE = -2,                                            // "NONE": removes a binding
};

enum {
    INPUT_KEYS = 256,                                         // bytes of a DirectInput key state
    INPUT_KEY_DOWN = 0x80,
    INPUT_MAX_BINDS = 48, INPUT_MAX_PADS = 4,
    INPUT_MAX_FINGERS = 10, INPUT_TOUCH_BUTTONS = 8,
    INPUT_CHAR_RING = 64,
    INPUT_KEY_CELL = 0x5882AA,                                // the game's typed-character cell (16-bit guest word)
};

// ---- start-up, events, frame ----
void input_init(const char* config_cfg, const char* controls_ini, const char* gamecontrollerdb); // keys from config.cfg, controls.ini (created when missing), extra mappings, open controllers, touch mode
void input_handle_event(const SDL_Event* e, int w, int h);   // every SDL event; w x h = drawable size (touch positions)
void input_update();                                          // once per pumped frame: typed character into the key cell, poll controllers, compose the key state
void input_shutdown();                                        // closes every controller

// ---- key state ----
const uint8_t* input_dik_state();                             // the composed 256-byte key state (valid until the next input_update)
void input_inject_key(int dik, int down);                     // test harness / autopilot key (dik mod 256), kept until released
int input_scancode_to_dik(int scancode);                      // DirectInput code of an SDL scancode, 0 for keys without one
int input_action_key(int n);                                  // DirectInput code of action n (0 outside 0..11)
const char* input_action_name(int n);                         // "LEFT".."CONFIRM", "NONE" outside 0..11
int input_action_by_name(const char* name);                   // 0..11, ACT_NONE for "NONE", -1 unknown (case-insensitive)
int input_action(int n);                                      // 1 while the key of action n is down in the composed state

// ---- controllers ----
int input_pad_count();                                        // open game controllers
float input_deadzone();                                       // stick dead zone from controls.ini (0..0.9)

// ---- touch overlay ----
void input_set_touch_mode(int mode);                          // 0 automatic, 1 always, 2 off (QUORB_TOUCH overrides); sets visibility
int input_touch_mode();                                       // current touch mode
int input_touch_visible();                                    // 1 when the overlay is shown and the mode is not off
float input_touch_opacity();                                  // overlay opacity from controls.ini (0.05..1)
float input_touch_scale();                                    // overlay scale from controls.ini (0.5..2)
void input_draw_overlay(int w, int h);                        // overlay in window pixels, after the frame, with gfx/font

// ---- typed characters ----
int input_pop_char();                                         // next typed character while a name prompt is open, else 0
void input_text_prompt();                                     // the game draws a name prompt: open the prompt window for 600 ms
int input_text_on();                                          // 1 while the overlay's keyboard toggle has the system text input on

// ---- shared inside the input layer (controls.cpp, touch.cpp; read by tests) ----
extern uint8_t g_kbd[INPUT_KEYS];                             // physical keyboard
extern uint8_t g_inject[INPUT_KEYS];                          // injected keys
extern uint8_t g_dik[INPUT_KEYS];                             // composed state
extern uint8_t g_act_key[ACT_COUNT];                          // DirectInput code per action
extern uint8_t g_act_pad[ACT_COUNT];                          // 1 while a controller requests the action
extern uint8_t g_act_touch[ACT_COUNT];                        // 1 while touch requests the action
extern int g_touch_mode, g_touch_visible;
extern float g_touch_opacity, g_touch_scale;

void controls_reset();                                        // default bindings and dead zone, touch settings to defaults
void controls_load(const char* path);                         // reads controls.ini or writes the default file
void controls_open_all(const char* gamecontrollerdb);         // extra mappings, then every connected controller
void controls_event(const SDL_Event* e);                      // controller added / removed / button down
void controls_poll();                                         // g_act_pad from the open controllers
void controls_close_all();                                    // closes every slot
int controls_bind(const char* control, const char* action);   // adds / replaces / removes one binding; 0, or -1 unknown control or action
int controls_bind_count();                                    // bindings in use
void touch_reset();                                           // releases every finger, the stick and every touch request; no typed character waits, no prompt is open
void touch_event(const SDL_Event* e, int w, int h);           // finger down / up / motion
void touch_key_char(const SDL_Event* e);                      // typed character of a key-down event
void touch_text_event(const SDL_Event* e);                    // text-input event
void touch_deliver();                                         // typed character / autotype into the key cell (input_update)
