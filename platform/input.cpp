// Keyboard and the composed DirectInput key state. Physical keys, keys
// injected by the test harness and the action requests of controllers and
// touch are merged once per frame into g_dik; an action is pressed as the key
// the game's options file gives player 1 for it, so the game cannot tell a
// controller from its own key configuration. Controllers live in controls.cpp,
// the overlay and typed characters in touch.cpp. The key configuration is read
// once: a change made in the game's own menu applies at the next start.
#include "platform/input.h"
#include "machine/hostfile.h"
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>

uint8_t g_kbd[INPUT_KEYS];
uint8_t g_inject[INPUT_KEYS];
uint8_t g_dik[INPUT_KEYS];
uint8_t g_act_key[ACT_COUNT];
uint8_t g_act_pad[ACT_COUNT];
uint8_t g_act_touch[ACT_COUNT];

namespace {

struct action_def { const char* name; uint8_t dik; };

const action_def ACT_NAMES[ACT_COUNT] = {
    {"LEFT", 0xCB}, {"UP", 0xC8}, {"RIGHT", 0xCD}, {"DOWN", 0xD0},
    {"SHOOT", 0x1F}, {"BEAM", 0x1E}, {"FORCE", 0x20}, {"FORCEMODE", 0x10},
    {"ROTATION", 0x11}, {"SUPERNOVA", 0x12}, {"PAUSE", 0x01}, {"CONFIRM", 0x1C},
};

enum {
    CFG_READ = 64,          // bytes read from the options file
    CFG_MIN = 59,           // shortest file that holds player 1's ten keys
    CFG_KEYS_AT = 19,       // offset of the first key code
    CFG_KEYS = 10,          // LEFT..SUPERNOVA; PAUSE and CONFIRM are fixed
};

void default_keys() {
    for (int i = 0; i < ACT_COUNT; i++) g_act_key[i] = ACT_NAMES[i].dik;
}

// Player 1's action keys from the game's options file. Anything unexpected
// keeps all the defaults: a half-applied configuration would be worse.
void read_config_keys(const char* path) {
    default_keys();
    FILE* f = path ? hostfile_open(path, "rb", nullptr) : nullptr;
    if (!f) {
        SDL_Log("input: config.cfg não encontrado, usando teclas padrão");
        return;
    }
    uint8_t b[CFG_READ];
    size_t n = fread(b, 1, sizeof b, f);
    fclose(f);
    if (n < CFG_MIN) {
        SDL_Log("input: config.cfg curto demais, usando teclas padrão");
        return;
    }
    uint32_t k[CFG_KEYS];
    for (int i = 0; i < CFG_KEYS; i++) {
        const uint8_t* p = b + CFG_KEYS_AT + 4 * i;
        k[i] = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        if (k[i] < 1 || k[i] > 255) {
            SDL_Log("input: config.cfg com tecla inválida, usando padrão");
            return;
        }
    }
    for (int i = 0; i < CFG_KEYS; i++) g_act_key[i] = (uint8_t)k[i];
    SDL_Log("input: teclas do Player 1 lidas do config.cfg");
}

// While the overlay's on-screen keyboard is typing a name, printable keys must
// not also steer the ship; Escape, Backspace, Enter and the navigation block
// still act as keys.
bool typing_swallows(int dik) {
    return (dik >= 2 && dik <= 13) || (dik >= 15 && dik <= 27) || (dik >= 29 && dik <= 198);
}

void key_event(const SDL_Event* e) {
    const SDL_KeyboardEvent& k = e->key;
    int dik = input_scancode_to_dik(k.keysym.scancode);
    if (k.type == SDL_KEYDOWN && !k.repeat) touch_key_char(e);
    if (input_text_on() && typing_swallows(dik)) {
        g_kbd[dik] = 0;
        return;
    }
    if (dik) g_kbd[dik] = k.type == SDL_KEYDOWN ? INPUT_KEY_DOWN : 0;
}

} // namespace

void input_init(const char* config_cfg, const char* controls_ini, const char* gamecontrollerdb) {
    memset(g_kbd, 0, sizeof g_kbd);
    memset(g_inject, 0, sizeof g_inject);
    memset(g_dik, 0, sizeof g_dik);
    memset(g_act_pad, 0, sizeof g_act_pad);
    memset(g_act_touch, 0, sizeof g_act_touch);
    touch_reset();
    controls_close_all();
    read_config_keys(config_cfg);
    controls_reset();
    controls_load(controls_ini);
    controls_open_all(gamecontrollerdb);
    input_set_touch_mode(g_touch_mode);
}

void input_handle_event(const SDL_Event* e, int w, int h) {
    if (!e) return;
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key_event(e);
        break;
    case SDL_TEXTINPUT:
        touch_text_event(e);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
        controls_event(e);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        touch_event(e, w, h);
        break;
    default:
        break;
    }
}

void input_update() {
    touch_deliver();
    controls_poll();
    for (int i = 0; i < INPUT_KEYS; i++) g_dik[i] = g_kbd[i] | g_inject[i];
    for (int n = 0; n < ACT_COUNT; n++)
        if (g_act_pad[n] || g_act_touch[n]) g_dik[g_act_key[n]] = INPUT_KEY_DOWN;
}

void input_shutdown() { controls_close_all(); }

const uint8_t* input_dik_state() { return g_dik; }

void input_inject_key(int dik, int down) {
    g_inject[(unsigned)dik % INPUT_KEYS] = down ? INPUT_KEY_DOWN : 0;
}

int input_action_key(int n) { return n >= 0 && n < ACT_COUNT ? g_act_key[n] : 0; }

const char* input_action_name(int n) { return n >= 0 && n < ACT_COUNT ? ACT_NAMES[n].name : "NONE"; }

int input_action_by_name(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < ACT_COUNT; i++)
        if (SDL_strcasecmp(name, ACT_NAMES[i].name) == 0) return i;
    if (SDL_strcasecmp(name, "NONE") == 0) return ACT_NONE;
    return -1;
}

int input_action(int n) {
    if (n < 0 || n >= ACT_COUNT) return 0;
    return (g_dik[g_act_key[n]] & INPUT_KEY_DOWN) ? 1 : 0;
}
