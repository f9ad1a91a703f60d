// DirectInput for Visual Basic as the game sees it: one DirectInput object,
// the system keyboard as its only device, empty device enumerations, and the
// keyboard poll that also fires the form's VB timers and hands one typed
// character to the game's text entry. Joysticks are absent; force-feedback
// requests report E_NOTIMPL. Main thread only.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t {
    DI_KEYS = 256,                 // bytes of the DirectInput key state (bit 7 = down)
    DI_TRACE_MAX = 60,             // key trace lines per run
    DIDEVCAPS_SIZE = 44,
    DIDC_ATTACHED = 1,
    DIDEVTYPE_KEYBOARD = 3,
    DIDEVCAPS_FLAGS = 4, DIDEVCAPS_DEVTYPE = 8, DIDEVCAPS_BUTTONS = 16,  // byte offsets
    DIJOYSTATE_SIZE = 80,
    DIJOYSTATE_POV = 32,           // four point-of-view words; -1 = centred
    DIJOYSTATE_POVS = 4,
    DI_POV_CENTERED = 0xFFFFFFFFu,
};

extern uint32_t g_di;   // the DirectInput singleton (guest object), 0 until first created

void di_install();                  // routes DirectX7.DirectInputCreate here (call once before the game runs, after any dx7 reset)
uint32_t dinput_create();           // the DirectInput object (count + 1 on repeats); builds the three classes first; 0 on failure
void di_reset_for_tests();          // forget classes, singleton and key trace

// DirectInput.
void di_CreateDevice(guest_cpu* cpu);        // +0x14 (guid, result) 16 bytes: keyboard only, else REGDB_E_CLASSNOTREG
void di_GetDIEnumDevices(guest_cpu* cpu);    // +0x18 (type, flags, result) 20 bytes: a new empty enumeration
// DirectInputEnumDevices.
void di_enum_GetItem(guest_cpu* cpu);        // +0x0C (index, result) 16 bytes: 0, E_INVALIDARG
void di_enum_GetCount(guest_cpu* cpu);       // +0x10 (result) 12 bytes: 0
// DirectInputDevice (every device object behaves as the keyboard).
void di_dev_GetCapabilities(guest_cpu* cpu);        // +0x1C (DIDEVCAPS) 12 bytes
void di_dev_GetDeviceStateKeyboard(guest_cpu* cpu); // +0x28 (256-byte state) 12 bytes: timers, keys, typed character, trace
void di_dev_GetDeviceStateJoystick(guest_cpu* cpu); // +0x30 (DIJOYSTATE) 12 bytes: centred, nothing pressed
void di_dev_GetEffectsEnum(guest_cpu* cpu);         // +0x78 (flags, result) 16 bytes: 0, E_NOTIMPL
void di_dev_NotImpl2(guest_cpu* cpu);               // +0x64 (a, b, result) 20 bytes: 0, E_NOTIMPL
void di_dev_Stub0(guest_cpu* cpu);                  // +0x14, +0x5C, +0x60 () 8 bytes: S_OK
void di_dev_Stub1(guest_cpu* cpu);                  // +0x4C, +0x70 (a) 12 bytes: S_OK
void di_dev_Stub2(guest_cpu* cpu);                  // +0x48, +0x58 (a, b) 16 bytes: S_OK
