// Names the game's input procedures need beyond game/common/gamedata.h and
// game/common/gk.h: the record layouts of the DirectInput module, the
// interface descriptors of its HRESULT checks, the literals it reads and the
// object-reference helpers it shares. Everything here is marked as an
// addition so it can move into the shared headers once, under these names.
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/common/gk.h"

// The module globals themselves are in gamedata.h (gd::KeyboardDevice, ...).
namespace gin {

// Record layouts of DirectX 7 for Visual Basic as the module fills and reads them.
enum : uint32_t {
    DIJOY_X = 0, DIJOY_Y = 4, DIJOY_POV0 = 32, DIJOY_BUTTONS = 48, DIJOY_BUTTON_COUNT = 32,
    DIPROP_SIZE = 0, DIPROP_OBJ = 8, DIPROP_HOW = 12, DIPROP_VALUE = 16, DIPROP_MAX = 20,
    DIEFFECT_SIZE = 176,
    KEYBOARD_BYTES = 256,
};

// ---- interface descriptors of the HRESULT checks (addresses in the game image) ------
enum : uint32_t {
    IFACE_DIRECTINPUT = 0x42A774u,
    IFACE_DIDEVICE = 0x40F818u,
    IFACE_DIENUMDEVICES = 0x41D3E8u,
    IFACE_DIDEVINSTANCE = 0x41DD84u,
    IFACE_DIEFFECT = 0x40F828u,
    IFACE_DIENUMEFFECTS = 0x420578u,
};

// ---- literals and descriptors of the game image --------------------------------
namespace lit {
enum : uint32_t {
    DirectX7Class = 0x410894u,       // class descriptor for New of the DirectX7 root object
    KeyboardGuid = 0x42A750u,        // BSTR: identifier of the system keyboard device
    DeadZoneProp = 0x41CA30u,        // BSTR: property name of the axis dead zone
    SaturationProp = 0x41C664u,      // BSTR: property name of the axis saturation
    RangeProp = 0x41CE20u,           // BSTR: property name of the axis range
    NoKey = 0x40D518u,               // BSTR: the name of key code 0
    JoyPrefix = 0x428768u,           // BSTR: first part of every joystick input's name
    JoyLeft = 0x41E33Cu,             // BSTR: joystick direction names
    JoyUp = 0x421E44u,
    JoyRight = 0x41E524u,
    JoyDown = 0x41DD74u,
    JoyButtonInfix = 0x41D3D8u,      // BSTR: between the joystick number and the button number
    JoyButtonSuffix = 0x40FDA4u,     // BSTR: after the button number
    VarSlotA = 0x4012E8u,            // import slots of the effect-type test's Variant operations
    VarSlotB = 0x4011CCu,
    VarSlotC = 0x4012B8u,
};
}  // namespace lit
}  // namespace gin

// ---- additions to gk.h: object variables ------------------------------------------
// Set var = obj as __vbaObjSet does (no AddRef, the old object released).
static inline void gin_obj_set(guest_cpu* cpu, uint32_t var, uint32_t obj) { gk_import(cpu, "__vbaObjSet", {var, obj}); }
// Set var = obj as __vbaObjSetAddref does (AddRef, the old object released).
static inline void gin_obj_set_addref(guest_cpu* cpu, uint32_t var, uint32_t obj) {
    gk_import(cpu, "__vbaObjSetAddref", {var, obj});
}
// A temporary object variable released and cleared (__vbaFreeObj).
static inline void gin_obj_free(guest_cpu* cpu, uint32_t var) {
    if (gm_rd32(var)) gk_import_cd(cpu, "__vbaFreeObj", var, 0);
}
// An auto-created (As New) object variable: New on first use, then its object.
static inline uint32_t gin_auto_new(guest_cpu* cpu, uint32_t var, uint32_t class_desc) {
    if (gm_rd32(var) == 0) gk_import(cpu, "__vbaNew2", {class_desc, var});
    return gm_rd32(var);
}
