// Touch overlay requests, typed characters, the name prompt and autotype.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include "kit/input_kit.h"
#include "kit/kit.h"
#include "machine/gmem.h"
#include "platform/input.h"

namespace {

const int W = 1280, H = 720;
// Where the overlay puts things in a 1280x720 window at scale 1.
const float G = 0.085f * H, CX = W - 3 * G, CY = H - 3 * G, SW = 1.55f * G, R = 1.6f * G;
const float SHOOT_X = CX, SHOOT_Y = CY + SW, BEAM_X = CX - SW, BEAM_Y = CY;
const float KB_X = W / 2.0f, KB_Y = 0.35f * G + G / 2;

uint8_t key(int dik) { return input_dik_state()[dik]; }

class Touch : public KitInputTest {
protected:
    void SetUp() override {
        KitInputTest::SetUp();
        init(nullptr, nullptr);
        input_set_touch_mode(1);
    }
    void down(int64_t id, float x, float y) { kit_finger(SDL_FINGERDOWN, id, x, y, W, H); }
    void move(int64_t id, float x, float y) { kit_finger(SDL_FINGERMOTION, id, x, y, W, H); }
    void up(int64_t id, float x, float y) { kit_finger(SDL_FINGERUP, id, x, y, W, H); }
};

TEST_F(Touch, ButtonPressIsTheActionKey) {
    down(1, SHOOT_X, SHOOT_Y);
    input_update();
    EXPECT_EQ(key(0x1F), 0x80);
    for (int i = 0; i < 256; i++) {
        if (i == 0x1F) continue;
        EXPECT_EQ(key(i), 0) << i;
    }
    // Sliding onto BEAM switches the request without lifting.
    move(1, BEAM_X, BEAM_Y);
    input_update();
    EXPECT_EQ(key(0x1F), 0);
    EXPECT_EQ(key(0x1E), 0x80);
    up(1, BEAM_X, BEAM_Y);
    input_update();
    EXPECT_EQ(key(0x1E), 0);
    // CONFIRM sits top left, PAUSE top right.
    down(2, G, G);
    down(3, W - G, G);
    input_update();
    EXPECT_EQ(key(0x1C), 0x80);
    EXPECT_EQ(key(0x01), 0x80);
}

TEST_F(Touch, StickFollowsAFarFinger) {
    const float x0 = 200, y0 = 400;
    down(1, x0, y0);
    input_update();
    EXPECT_EQ(input_action(ACT_RIGHT), 0);
    // Another finger on the left half while the stick is held does nothing.
    down(2, 300, 300);
    move(2, 100, 300);
    input_update();
    EXPECT_EQ(input_action(ACT_LEFT), 0);
    // 3R to the right drags the origin to 1.5R behind the finger...
    move(1, x0 + 3 * R, y0);
    input_update();
    EXPECT_EQ(input_action(ACT_RIGHT), 1);
    // ...so 1.8R from the first origin is only 0.3R from the new one.
    move(1, x0 + 1.8f * R, y0);
    input_update();
    EXPECT_EQ(input_action(ACT_RIGHT), 0);
    move(1, x0 + 1.8f * R, y0 - 0.5f * R);
    input_update();
    EXPECT_EQ(input_action(ACT_UP), 1);
    up(1, 0, 0);
    input_update();
    EXPECT_EQ(input_action(ACT_UP), 0);
}

TEST_F(Touch, EleventhFingerAndModeOffAreIgnored) {
    for (int i = 0; i < 10; i++) down(100 + i, 700 + 10 * i, 300);   // right half, between buttons
    down(200, SHOOT_X, SHOOT_Y);
    input_update();
    EXPECT_EQ(key(0x1F), 0);
    up(100, 0, 0);
    down(200, SHOOT_X, SHOOT_Y);
    input_update();
    EXPECT_EQ(key(0x1F), 0x80);

    input_set_touch_mode(2);
    input_update();
    EXPECT_EQ(key(0x1F), 0);
    EXPECT_EQ(input_touch_visible(), 0);
    down(300, SHOOT_X, SHOOT_Y);
    input_update();
    EXPECT_EQ(key(0x1F), 0);
    EXPECT_EQ(input_touch_visible(), 0);
}

TEST_F(Touch, TouchModeFromEnvironmentWins) {
    setenv("QUORB_TOUCH", "on", 1);
    input_set_touch_mode(2);
    EXPECT_EQ(input_touch_mode(), 1);
    EXPECT_EQ(input_touch_visible(), 1);
    setenv("QUORB_TOUCH", "OFF", 1);
    input_set_touch_mode(1);
    EXPECT_EQ(input_touch_mode(), 2);
    setenv("QUORB_TOUCH", "maybe", 1);
    input_set_touch_mode(1);
    EXPECT_EQ(input_touch_mode(), 0);
    unsetenv("QUORB_TOUCH");
    input_set_touch_mode(7);
    EXPECT_EQ(input_touch_mode(), 2);
}

TEST_F(Touch, KeyboardToggleSwallowsTypingKeys) {
    const uint32_t keys[10] = {0xCB, 0xC8, 0xCD, 0xD0, 0x1F, 0x1E, 0x20, 0x10, 0x11, 0x12};
    std::string cfg = kit_config_cfg(keys);
    init(&cfg, nullptr);
    input_set_touch_mode(1);
    down(1, KB_X, KB_Y);
    up(1, KB_X, KB_Y);
    ASSERT_EQ(input_text_on(), 1);
    kit_key(SDL_SCANCODE_W, true);       // ROTATION's key while typing a name
    kit_key(SDL_SCANCODE_LEFT, true);
    kit_key(SDL_SCANCODE_ESCAPE, true);
    input_update();
    EXPECT_EQ(key(0x11), 0);
    EXPECT_EQ(key(0xCB), 0x80);
    EXPECT_EQ(key(0x01), 0x80);
    down(2, KB_X, KB_Y);
    EXPECT_EQ(input_text_on(), 0);
    kit_key(SDL_SCANCODE_W, true);
    input_update();
    EXPECT_EQ(key(0x11), 0x80);
}

// Typed characters need the game's key cell in guest memory.
class TypedChars : public KitInputTest {
protected:
    void SetUp() override {
        KitInputTest::SetUp();
        kit_machine();
        init(nullptr, nullptr);
    }
    int cell() { return gm_rd16(INPUT_KEY_CELL); }
    void take() { gm_wr16(INPUT_KEY_CELL, 0); }
};

TEST_F(TypedChars, OnlyWhileThePromptIsShown) {
    kit_key(SDL_SCANCODE_A, true);
    kit_key(SDL_SCANCODE_B, true);
    kit_key(SDL_SCANCODE_C, true);
    input_update();
    EXPECT_EQ(cell(), 0);
    EXPECT_EQ(input_pop_char(), 0);

    // The earlier letters were dropped; the ones typed at the prompt arrive
    // one per emptied cell, in order.
    input_text_prompt();
    kit_key(SDL_SCANCODE_X, true, KMOD_LSHIFT);
    kit_key(SDL_SCANCODE_X, true, KMOD_LSHIFT, true);   // repeat: no second X
    kit_key(SDL_SCANCODE_7, true);
    kit_key(SDL_SCANCODE_MINUS, true, KMOD_RSHIFT);
    kit_key(SDL_SCANCODE_SPACE, true);
    kit_key(SDL_SCANCODE_RETURN, true);
    kit_key(SDL_SCANCODE_F1, true);                      // nothing
    const int want[] = {'X', '7', '_', ' ', 13};
    for (int c : want) {
        input_update();
        EXPECT_EQ(cell(), c);
        input_update();                                  // the game has not taken it yet
        EXPECT_EQ(cell(), c);
        take();
    }
    input_update();
    EXPECT_EQ(cell(), 0);
    EXPECT_EQ(kit_log_count("input: KeyPress 88 ('X')"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("input: KeyPress 13 ('?')"), 1);
}

TEST_F(TypedChars, TextEventsAndThePopPath) {
    input_text_prompt();
    SDL_StartTextInput();
    kit_key(SDL_SCANCODE_A, true);                       // the letter comes from the text event
    kit_text("a\xC3\xA9!");
    kit_key(SDL_SCANCODE_BACKSPACE, true);               // always a character
    EXPECT_EQ(input_pop_char(), 'a');
    EXPECT_EQ(input_pop_char(), '!');
    EXPECT_EQ(input_pop_char(), 8);
    EXPECT_EQ(input_pop_char(), 0);
    // The ring holds 64.
    for (int i = 0; i < 100; i++) kit_text("z");
    int n = 0;
    while (input_pop_char()) n++;
    EXPECT_EQ(n, INPUT_CHAR_RING);
}

TEST_F(TypedChars, AutotypeOnceAtTheFirstPrompt) {
    setenv("QUORB_AUTOTYPE", "Ab|", 1);
    input_update();
    EXPECT_EQ(cell(), 0);                                // no prompt yet
    input_text_prompt();
    const int want[] = {'A', 'b', 13};
    for (int c : want) {
        input_update();
        EXPECT_EQ(cell(), c);
        take();
    }
    input_text_prompt();
    input_update();
    EXPECT_EQ(cell(), 0);
    unsetenv("QUORB_AUTOTYPE");
}

} // namespace
