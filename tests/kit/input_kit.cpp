/*
 * Turns key, finger and text input into hand-filled SDL events and passes them straight to
 * input_handle_event, so they don't go through SDL's queue. The fixture brings SDL up before the
 * test body, and init then writes the files a test supplies and hands their paths to input_init.
 * SetUp leaves input_init to the test, which must call init itself.
 */
#include "input_kit.h"
#include "input_kpa.h"
#include "kit.h"
#include "platform/input.h"
#include <SDL2/SDL.h>
#include <cstdlib>

std::string kit_config_cfg(const uint32_t keys[10], size_t length) {
    std::string s(64, '\0');
    // Low byte first: key 1 fills bytes 23 to 26, and key 9 ends at byte 58, inside the 64.
    for (int i = 0; i < 10; i++)
        for (int b = 0; b < 4; b++) s[19 + 4 * i + b] = (char)(keys[i] >> (8 * b));
    s.resize(length);
    return s;
}

void kit_key(int scancode, bool down, int mod, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = (SDL_Scancode)scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    e.key.keysym.mod = (Uint16)mod;
    input_handle_event(&e, 1280, 720);
}

void kit_finger(uint32_t type, int64_t id, float px, float py, int w, int h) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // SDL gives touch positions as fractions of the window: pixel 640 of 1280 becomes 0.5.
    e.tfinger.x = px / w;
    e.tfinger.y = py / h;
    e.tfinger.pressure = 1;
    input_handle_event(&e, w, h);
}

void kit_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    input_handle_event(&e, 1280, 720);
}

void KitInputTest::SetUp() {
    for (const char* v : {"QUORB_TOUCH", "QUORB_AUTOTYPE", "QUORB_LOG_TEXT"}) unsetenv(v);
    // SDL's dummy video driver for these tests only: a later test of the
    // process that opens a GL window must not find it still chosen.
    const char* was = getenv("SDL_VIDEODRIVER");
    if (!was) setenv("SDL_VIDEODRIVER", "dummy", 1);
    const int ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    // Undone before the assertion, which would leave SetUp early on failure.
    if (!was) unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(ok, 0) << SDL_GetError();
    SDL_StopTextInput();
    kit_log_begin();
    dir = kit_tempdir();
}

void KitInputTest::TearDown() {
    // Must come before SDL_Quit, while SDL is still up.
    input_shutdown();
    SDL_Quit();
}

void KitInputTest::init(const std::string* cfg, const std::string* controls, const std::string* db) {
    if (cfg) kit_write_file(dir, "config.cfg", *cfg);
    if (controls) kit_write_file(dir, "controls.ini", *controls);
    if (db) kit_write_file(dir, "gamecontrollerdb.txt", *db);
    input_init(path("config.cfg").c_str(), path("controls.ini").c_str(), path("gamecontrollerdb.txt").c_str());
}
