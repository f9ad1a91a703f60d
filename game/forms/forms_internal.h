// Constants shared by the procedures of the other forms.
#pragma once
#include "game/forms/forms.h"
#include <cstdint>
#include <initializer_list>

enum : uint32_t {
    FORMS_ERROR_BUTTON = 1u,          // the error window's details button (control 1)
    FORMS_KEY_F4 = 115u,              // KeyCode of F4
    FORMS_SHIFT_ALT = 4u,             // the Alt bit of Shift
    FORMS_STATE_QUIT = 10u,           // GameState that ends the game
};
// The error window's two heights (twips): without and with the details.
static const float FORMS_ERROR_SHORT_HEIGHT = 2625.0f;
static const float FORMS_ERROR_TALL_HEIGHT = 3945.0f;

// Window messages and styles the drawn control and its helpers use.
enum : uint32_t {
    FORMS_WM_CREATE = 1u, FORMS_WM_SIZE = 5u, FORMS_WM_SHOWWINDOW = 0x18u, FORMS_WM_WINDOWPOSCHANGED = 0x47u,
    FORMS_WM_TIMER = 0x113u, FORMS_WM_SIZING = 0x214u, FORMS_WM_MOVING = 0x216u, FORMS_WM_EXITSIZEMOVE = 0x232u,
    FORMS_WS_POPUP = 0x80000000u,
    FORMS_WHITE = 0xFFFFFFu,          // the background colour of the helper's window classes
};

// The drawn control's run-mode flag (its ambient object): True while it runs in the game.
bool drawn_user_mode(guest_cpu* cpu, uint32_t me);
// One of the control's own procedures through its vtable; the game does not look at the status.
uint32_t drawn_own(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args);
// A new window helper in the control's `field`, reporting to its window
// callback, with its class (prefix & the container's handle) registered.
uint32_t drawn_window_helper(guest_cpu* cpu, uint32_t me, uint32_t field, uint32_t prefix);
// A hidden popup of size 0 of the helper's class; parent_ref 0 passes a parent of 0.
uint32_t drawn_popup(guest_cpu* cpu, uint32_t helper, uint32_t exstyle, uint32_t parent_ref);
