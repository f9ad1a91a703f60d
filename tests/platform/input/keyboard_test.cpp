// Keyboard to DirectInput key state, and player 1's keys from config.cfg.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include "kit/input_kit.h"
#include "kit/kit.h"
#include "platform/input.h"

namespace {

// Checks two halves of one path: which DirectInput code belongs to each of the player's ten
// actions, and how physical, injected and touch presses end up in the key state. init picks the
// codes from config.cfg or falls back to the ten below, listed in action order from LEFT to
// SUPERNOVA. Presses show only after input_update, and input_action then answers for an action
// through its key.
const uint32_t DEFAULT_KEYS[10] = {0xCB, 0xC8, 0xCD, 0xD0, 0x1F, 0x1E, 0x20, 0x10, 0x11, 0x12};
// A user's own layout: WASD and the keypad.
const uint32_t CUSTOM_KEYS[10] = {0x1E, 0x11, 0x20, 0x1F, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D};

using Keyboard = KitInputTest;

TEST_F(Keyboard, ConfigCfgGivesPlayerOneKeysOrAllDefaults) {
    uint32_t bad_last[10], zero_first[10];
    memcpy(bad_last, CUSTOM_KEYS, sizeof bad_last);
    // The largest code is 255, so 256 is the first value too high. The nine good keys before it
    // are dropped as well: one bad entry brings back all ten defaults, never a mix.
    bad_last[9] = 256;
    memcpy(zero_first, CUSTOM_KEYS, sizeof zero_first);
    zero_first[0] = 0;
    uint32_t huge[10];
    memcpy(huge, CUSTOM_KEYS, sizeof huge);
    // Read as signed this is -1, so a check for "at most 255" alone would let it through.
    huge[4] = 0xFFFFFFFF;
    struct Case { const char* what; bool present; std::string bytes; const uint32_t* keys; const char* line; };
    const Case cases[] = {
        {"missing", false, "", DEFAULT_KEYS, "input: config.cfg não encontrado, usando teclas padrão"},
        {"empty", true, "", DEFAULT_KEYS, "input: config.cfg curto demais, usando teclas padrão"},
        {"58 bytes", true, kit_config_cfg(CUSTOM_KEYS, 58), DEFAULT_KEYS, "input: config.cfg curto demais, usando teclas padrão"},
        {"59 bytes", true, kit_config_cfg(CUSTOM_KEYS, 59), CUSTOM_KEYS, "input: teclas do Player 1 lidas do config.cfg"},
        {"264 bytes", true, kit_config_cfg(CUSTOM_KEYS) + std::string(200, '\x7F'), CUSTOM_KEYS, "input: teclas do Player 1 lidas do config.cfg"},
        {"SUPERNOVA 256", true, kit_config_cfg(bad_last), DEFAULT_KEYS, "input: config.cfg com tecla inválida, usando padrão"},
        {"LEFT 0", true, kit_config_cfg(zero_first), DEFAULT_KEYS, "input: config.cfg com tecla inválida, usando padrão"},
        {"SHOOT -1", true, kit_config_cfg(huge), DEFAULT_KEYS, "input: config.cfg com tecla inválida, usando padrão"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_log_begin();
        // init with null leaves an existing file in place, so the old one has to go before the
        // "missing" case means anything.
        remove(path("config.cfg").c_str());
        init(c.present ? &c.bytes : nullptr, nullptr);
        for (int i = 0; i < 10; i++) EXPECT_EQ(input_action_key(i), (int)c.keys[i]) << i;
        // PAUSE and CONFIRM aren't among the ten keys of the file: they stay Escape (0x01) and
        // Enter (0x1C) in each case, valid or not.
        EXPECT_EQ(input_action_key(ACT_PAUSE), 0x01);
        EXPECT_EQ(input_action_key(ACT_CONFIRM), 0x1C);
        EXPECT_EQ(kit_log_count(c.line), 1) << kit_log_text();
    }
}

TEST_F(Keyboard, ScancodesBecomeDirectInputCodes) {
    // Codes follow the keyboard's position, not the character: 9 is 0x0A and 0 comes right after
    // it as 0x0B. Extended keys carry an added 0x80, so keypad Enter is 0x1C + 0x80 = 0x9C. A
    // result of 0 means no code, and 511 is the last index of SDL's scancode table.
    const struct { int sc; int dik; } cases[] = {
        {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_GRAVE, 0x29},
        {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_PRINTSCREEN, 0}, {SDL_SCANCODE_PAUSE, 0},
        {SDL_SCANCODE_NONUSHASH, 0}, {SDL_SCANCODE_LGUI, 0}, {SDL_SCANCODE_AUDIONEXT, 0}, {0, 0}, {511, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(input_scancode_to_dik(c.sc), c.dik) << c.sc;
}

TEST_F(Keyboard, KeysAndInjectedKeysComposeTheState) {
    init(nullptr, nullptr);
    kit_key(SDL_SCANCODE_S, true);
    input_update();
    EXPECT_EQ(input_dik_state()[0x1F], 0x80);
    EXPECT_EQ(input_action(ACT_SHOOT), 1);
    kit_key(SDL_SCANCODE_S, true, 0, true);  // repeat
    input_update();
    EXPECT_EQ(input_dik_state()[0x1F], 0x80);

    // An injected press of the same key outlives the physical release.
    input_inject_key(0x1F, 1);
    kit_key(SDL_SCANCODE_S, false);
    input_update();
    EXPECT_EQ(input_dik_state()[0x1F], 0x80);
    // 0x1F + 256 is 287, and 287 modulo 256 is 31, or 0x1F again, so this releases the key
    // injected above.
    input_inject_key(0x1F + 256, 0);          // codes wrap at 256
    input_update();
    EXPECT_EQ(input_dik_state()[0x1F], 0);
    EXPECT_EQ(input_action(ACT_SHOOT), 0);

    // Keys without a code change nothing.
    kit_key(SDL_SCANCODE_PRINTSCREEN, true);
    input_update();
    // Starts at 0 on purpose: Print Screen converts to 0, and that must not be stored as a press
    // of key 0.
    for (int i = 0; i < 256; i++) EXPECT_EQ(input_dik_state()[i], 0) << i;
    // Actions outside the table, here -1 and 12, read as not pressed, and their name is NONE.
    EXPECT_EQ(input_action(-1), 0);
    EXPECT_EQ(input_action(12), 0);
    EXPECT_STREQ(input_action_name(9), "SUPERNOVA");
    EXPECT_STREQ(input_action_name(12), "NONE");
}

TEST_F(Keyboard, CustomKeysAreWhatControllerAndTouchPress) {
    std::string cfg = kit_config_cfg(CUSTOM_KEYS);
    init(&cfg, nullptr);
    // A touch request for SHOOT presses keypad 1 (player 1's SHOOT), not S.
    g_act_touch[ACT_SHOOT] = 1;
    g_act_touch[ACT_CONFIRM] = 1;
    input_update();
    EXPECT_EQ(input_dik_state()[0x4F], 0x80);
    EXPECT_EQ(input_dik_state()[0x1F], 0);
    EXPECT_EQ(input_dik_state()[0x1C], 0x80);
    EXPECT_EQ(input_action(ACT_SHOOT), 1);
    // A request lasts until it is cleared, and the array is global, so leaving it set would also
    // reach later tests.
    g_act_touch[ACT_SHOOT] = 0;
    g_act_touch[ACT_CONFIRM] = 0;
    input_update();
    EXPECT_EQ(input_dik_state()[0x4F], 0);
    // The user's LEFT is A: the physical A key is the action.
    kit_key(SDL_SCANCODE_A, true);
    input_update();
    EXPECT_EQ(input_action(ACT_LEFT), 1);
    // With the default keys A is BEAM (0x1E), so this shows that the custom layout replaced the
    // old meaning instead of adding to it.
    EXPECT_EQ(input_action(ACT_BEAM), 0);
}

} // namespace
