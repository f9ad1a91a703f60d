// Constants shared by the procedures of the other forms.
#pragma once
#include "game/forms/forms.h"
#include <cstdint>

enum : uint32_t {
    FORMS_ERROR_BUTTON = 1u,          // the error window's details button (control 1)
    FORMS_KEY_F4 = 115u,              // KeyCode of F4
    FORMS_SHIFT_ALT = 4u,             // the Alt bit of Shift
    FORMS_STATE_QUIT = 10u,           // GameState that ends the game
};
// The error window's two heights (twips): without and with the details.
static const float FORMS_ERROR_SHORT_HEIGHT = 2625.0f;
static const float FORMS_ERROR_TALL_HEIGHT = 3945.0f;
