// The game's input: the action tests and menu keys of Form1 (through the key
// configuration KeyConfig and the key-state table KeyState), the DirectInput
// module (keyboard and joystick set-up, the per-frame poll into KeyState,
// release), the key names of the key-configuration page, and the
// force-feedback effects of joysticks that offer them.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

// Key codes: 0 or less nothing; 1..211 DirectInput keyboard codes; from 212
// the directions and buttons of joysticks 0 and 1.
enum : int32_t {
    GIN_KEY_ESCAPE = 1, GIN_KEY_ENTER = 28, GIN_KEY_SPACE = 57,
    GIN_KEYBOARD_LAST = 211,
    GIN_JOYSTICKS = 2, GIN_JOY_BUTTONS = 32,
};
// Game actions: the columns of the key configuration.
enum : int32_t {
    GIN_LEFT = 0, GIN_UP = 1, GIN_RIGHT = 2, GIN_DOWN = 3, GIN_SHOOT = 4, GIN_BEAM = 5,
    GIN_FORCE = 6, GIN_FORCEMODE = 7, GIN_ROTATION = 8, GIN_SUPERNOVA = 9,
};
// Form1 vtable slots of the action tests.
enum : uint32_t {
    GIN_SLOT_ACTION = 0x984, GIN_SLOT_BEAM = 0x988, GIN_SLOT_FORCEMODE = 0x98C, GIN_SLOT_FORCE = 0x990,
    GIN_SLOT_ROTATION = 0x994, GIN_SLOT_SUPERNOVA = 0x998, GIN_SLOT_SHOOT = 0x99C, GIN_SLOT_CONFIRM = 0x9A0,
    GIN_SLOT_LEFT = 0x9A4, GIN_SLOT_UP = 0x9A8, GIN_SLOT_RIGHT = 0x9AC, GIN_SLOT_DOWN = 0x9B0,
    GIN_SLOT_BACK = 0x9B4, GIN_SLOT_MENUKEY = 0x9B8,
};

// Action tests (Form1 methods). (Me, &action, &row, &result) for the first;
// (Me, &row, &result) for the others; (Me, &result) for the menu key. The
// result is a Boolean stored through the result address; eax 0.
void g_0054FE40(guest_cpu* cpu);  // action test: primary or alternate key of (row, action) down
void g_0054FEF0(guest_cpu* cpu);  // BEAM, False while the controls are locked
void g_0054FFB0(guest_cpu* cpu);  // FORCEMODE
void g_00550060(guest_cpu* cpu);  // FORCE
void g_00550110(guest_cpu* cpu);  // ROTATION
void g_005501C0(guest_cpu* cpu);  // SUPERNOVA, False while the controls are locked
void g_00550280(guest_cpu* cpu);  // SHOOT, False while the controls are locked
void g_00550340(guest_cpu* cpu);  // menu confirm: SHOOT or BEAM, or Space, or Enter
void g_00550410(guest_cpu* cpu);  // LEFT
void g_005504B0(guest_cpu* cpu);  // UP
void g_00550560(guest_cpu* cpu);  // RIGHT
void g_00550610(guest_cpu* cpu);  // DOWN
void g_005506C0(guest_cpu* cpu);  // menu back: FORCE or FORCEMODE, or Escape
void g_00550790(guest_cpu* cpu);  // menu key: any of the three menu keys down

// The DirectInput module (called directly; each removes its arguments).
void g_00577F60(guest_cpu* cpu);  // (): DirectInput and the keyboard device
void g_005780C0(guest_cpu* cpu);  // (): poll every device into KeyState
void g_00578640(guest_cpu* cpu);  // (): release the devices
void g_00578F40(guest_cpu* cpu);  // (&joystick): set one joystick device up
void g_00579150(guest_cpu* cpu);  // (): find and set up joysticks 0 and 1

// Key names.
void g_00578820(guest_cpu* cpu);  // (code Long by value): eax = new String

// Force-feedback effects.
void g_00579BA0(guest_cpu* cpu);  // (&result record, &joystick Variant): fills ForceEffects(j), copy in result
void g_00579CA0(guest_cpu* cpu);  // (&joystick): chooses an effect type and creates the effect
void g_0057A190(guest_cpu* cpu);  // (&strength, &joystick optional Variant): start, both when missing
void g_0057A3C0(guest_cpu* cpu);  // (&joystick optional Variant): stop, both when missing
