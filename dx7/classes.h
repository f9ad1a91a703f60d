// Guest vtable layouts of the emulated DirectX 7 classes, and the one way to
// build such a class: an ordered array of {slot byte offset, host function}
// rows per class, checked at compile time (ascending offsets inside the
// class's slot count) and with a static_assert on the row count next to the
// array, so a slot cannot move or vanish silently.
//
// Slots 0x00-0x18 are the shared IUnknown/IDispatch entries (vbrt/vbc.h)
// unless a row replaces one; every other slot without a row has no method and
// ends the run through the class dispatcher ("... ainda não implementado").
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

struct dx_method { uint32_t off; host_fn fn; };
#define DX_ROW(off, fn) dx_method{(off), (fn)}
#define DX_ROWS(a) ((int)(sizeof(a) / sizeof((a)[0])))

// Slot counts of every emulated class (the guest vtable length).
enum : int {
    DX_SLOTS_DEAD = 72,     // "objeto DirectX já liberado": no entries at all
    DX_SLOTS_DX = 58,       // "IDirectX7"
    DX_SLOTS_DD = 34,       // "DirectDraw7"
    DX_SLOTS_SURF = 71,     // "DirectDrawSurface7"
    DX_SLOTS_CLIP = 11,     // "DirectDrawClipper"
    DX_SLOTS_D3D = 11,      // "Direct3D7"
    DX_SLOTS_DEV = 54,      // "Direct3DDevice7"
    DX_SLOTS_ENUM = 8,      // "Direct3DEnumDevices"
    DX_SLOTS_DI = 9,        // "DirectInput"
    DX_SLOTS_DIDEV = 31,    // "DirectInputDevice"
    DX_SLOTS_DIENUM = 5,    // "DirectInputEnumDevices"
};

// Slot byte offsets of the classes whose methods live in other components
// (Direct3D, DirectInput, the surface lock/DC methods); their builders use
// these names so the layout is written down once.
enum : uint32_t {
    // DirectDrawSurface7: locking, locked arrays and device contexts.
    SURF_GETDC = 0x68, SURF_LOCK = 0xAC, SURF_RELEASEDC = 0xB0, SURF_SETFONTTRANSPARENCY = 0xD4,
    SURF_SETFORECOLOR = 0xD8, SURF_UNLOCK = 0xE4, SURF_GETLOCKEDARRAY = 0xF8,
    // Direct3D7.
    D3D_CREATEDEVICE = 0x14, D3D_GETDEVICESENUM = 0x20,
    // Direct3DDevice7 (0x18 and 0x40 are no-argument stubs).
    DEV_STUB18 = 0x18, DEV_CLEAR = 0x24, DEV_DRAWPRIMITIVE = 0x38, DEV_STUB40 = 0x40, DEV_GETRENDERSTATE = 0x60,
    DEV_GETRENDERTARGET = 0x64, DEV_SETRENDERSTATE = 0x98, DEV_SETRENDERTARGET = 0x9C, DEV_SETTEXTURE = 0xA0,
    DEV_SETTEXTURESTAGESTATE = 0xA4, DEV_GETDEVICEGUID = 0xC8,
    // Direct3DEnumDevices.
    ENUM_GETGUID = 0x0C, ENUM_GETDESCRIPTION = 0x10, ENUM_GETNAME = 0x14, ENUM_GETCOUNT = 0x1C,
    // DirectInput.
    DI_CREATEDEVICE = 0x14, DI_GETDIENUMDEVICES = 0x18,
    // DirectInputDevice (stubs at 0x14, 0x48, 0x4C, 0x58, 0x5C, 0x60, 0x64, 0x70).
    DIDEV_GETCAPABILITIES = 0x1C, DIDEV_GETDEVICESTATEKEYBOARD = 0x28, DIDEV_GETDEVICESTATEJOYSTICK = 0x30,
    DIDEV_GETEFFECTSENUM = 0x78,
    // DirectInputEnumDevices.
    DIENUM_GETITEM = 0x0C, DIENUM_GETCOUNT = 0x10,
};

// Compile-time check of a row array: offsets word-aligned, strictly ascending
// and inside the class. (A null function cannot be checked here under every
// compiler mode; dx_class_build refuses it when the class is built.)
constexpr bool dx_rows_ok(const dx_method* rows, int n, int slots) {
    for (int i = 0; i < n; i++) {
        if (rows[i].off % 4 != 0 || rows[i].off / 4 >= (uint32_t)slots) return false;
        if (i > 0 && rows[i].off <= rows[i - 1].off) return false;
    }
    return true;
}

// A new class of `slots` slots: the shared IUnknown/IDispatch stubs when
// `iunknown` is 1, then every row installed in order; null when the class
// table is full (logged). A row without a function stops the run with its
// class and offset.
vbc* dx_class_build(const char* name, int slots, int iunknown, const dx_method* rows, int nrows);
