// Input-layer fixture: SDL with the dummy video driver, joysticks and game
// controllers; files for input_init; synthesised key and finger events.
#pragma once
#include <cstdint>
#include <string>
#include <gtest/gtest.h>

union SDL_Event;

// 64-byte "config.cfg" with player 1's ten key codes (LEFT..SUPERNOVA) at
// offsets 19..55; length cuts the file.
std::string kit_config_cfg(const uint32_t keys[10], size_t length = 64);

void kit_key(int scancode, bool down, int mod = 0, bool repeat = false);   // one key event into input_handle_event
void kit_finger(uint32_t type, int64_t id, float px, float py, int w, int h); // finger event at window pixel (px, py)
void kit_text(const char* utf8);                                            // one text-input event

// SDL (video dummy, events, joystick, game controller) up, log captured, the
// test variables unset; input_shutdown and SDL_Quit at the end.
class KitInputTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override;
    void TearDown() override;
    // input_init with these file contents; null leaves that file missing.
    void init(const std::string* cfg, const std::string* controls, const std::string* db = nullptr);
    std::string path(const char* name) const { return dir + "/" + name; }
};
