// The game's DirectInput module: DirectInput and the system keyboard, the
// search for up to two joysticks (force-feedback ones first), the set-up of
// a joystick device, the poll of every device into the key-state table
// KeyState, and the release at the end of the game.
//
// The poll is the only writer of KeyState: keyboard codes 1..211 from the
// keyboard state, then for each joystick its 36 codes cleared and, for a
// joystick that is present, set again from its hat, axes and buttons. Joystick
// 0's button 31 and joystick 1's left share code 247; joystick 1 is cleared
// after joystick 0 is written, so that code always reports joystick 1.
//
// Every DirectInput call is followed by the HRESULT check; the checks set
// Err and the procedures go on with the next statement, as the game's error
// traps never take control here.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "vbrt/bstr.h"

namespace {

enum : uint32_t {
    // DirectX7 and DirectInput methods.
    DX_DIRECTINPUTCREATE = 0x28,
    DI_CREATEDEVICE = 0x14, DI_GETDIENUMDEVICES = 0x18,
    DIENUM_GETITEM = 0x0C, DIENUM_GETCOUNT = 0x10,
    DIINST_GUIDINSTANCE = 0x0C, DIINST_PRODUCTNAME = 0x14,
    DEV_ACQUIRE = 0x14, DEV_GETCAPABILITIES = 0x1C, DEV_GETSTATEKEYBOARD = 0x28, DEV_GETSTATEJOYSTICK = 0x30,
    DEV_SETCOOPERATIVELEVEL = 0x48, DEV_SETCOMMONDATAFORMAT = 0x4C, DEV_SETPROPERTY = 0x58, DEV_UNACQUIRE = 0x5C,
    DEV_POLL = 0x60,
    EFFECT_UNLOAD = 0x28,
    // Arguments of the game's calls.
    FORMAT_KEYBOARD = 1, FORMAT_JOYSTICK = 3,
    COOP_KEYBOARD = 10,                    // non-exclusive, background
    COOP_JOYSTICK = 9,                     // exclusive, background
    DEVTYPE_JOYSTICK = 4,
    ENUM_ATTACHED = 1, ENUM_ATTACHED_FF = 0x101,
    HOW_BYOFFSET = 1, HOW_DEVICE = 0,
    DEAD_ZONE = 1000, SATURATION = 9500, RANGE_MAX = 10000,
};
// Hat and axis thresholds, compared with signed readings.
enum : int32_t {
    AXIS_CENTRE = 5000,
    POV_UP_BELOW = 6000, POV_UP_ABOVE = 30000,
    POV_RIGHT_FROM = 3000, POV_RIGHT_TO = 15000,
    POV_DOWN_FROM = 12000, POV_DOWN_TO = 24000,
    POV_LEFT_ABOVE = 21000,
};

// Elements of the module's fixed arrays (joystick index 0 or 1).
void wr16_at(uint32_t named, int32_t i, uint16_t v) {
    uint32_t a = gk_fixed_elem(named, i);
    if (a) gm_wr16(a, v);
}
uint32_t obj_at(uint32_t named, int32_t i) {
    uint32_t a = gk_fixed_elem(named, i);
    return a ? gm_rd32(a) : 0;
}
bool true_at(uint32_t named, int32_t i) {
    uint32_t a = gk_fixed_elem(named, i);
    return a && gm_rd16(a) != 0;
}

// KeyState(code) := v for a code of the game's own joystick tables.
void key_put(int32_t code, uint16_t v) {
    uint32_t a = gk_fixed_elem(gd::KeyState, code);
    if (a) gm_wr16(a, v);
}
int32_t joy_code(uint32_t table, int32_t j) {
    uint32_t a = gk_fixed_elem(table, j);
    return a ? gm_rdi16(a) : 0;
}
int32_t joy_button_code(int32_t j, int32_t b) {
    uint32_t a = gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b);
    return a ? gm_rdi16(a) : 0;
}

uint32_t enum_devices(guest_cpu* cpu, uint32_t flags) {
    gk_frame f(cpu, 4);
    gk_method(cpu, gm_rd32(gd::DirectInputObject), DI_GETDIENUMDEVICES, {DEVTYPE_JOYSTICK, flags, f.at(0)},
              GK_IFACE_DIRECTINPUT);
    gk_obj_set(cpu, gd::JoystickEnum, gm_rd32(f.at(0)));
    return gm_rd32(gd::JoystickEnum);
}

int32_t enum_count(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    gk_method(cpu, gm_rd32(gd::JoystickEnum), DIENUM_GETCOUNT, {f.at(0)}, GK_IFACE_DIENUMDEVICES);
    return gm_rdi32(f.at(0));
}

// A String property (instance identifier or name) of item i of the current
// enumeration: a new BSTR (0 when the item or the string is missing).
uint32_t item_string(guest_cpu* cpu, int32_t i, uint32_t slot) {
    gk_frame f(cpu, 8);
    gk_method(cpu, gm_rd32(gd::JoystickEnum), DIENUM_GETITEM, {(uint32_t)i, f.at(0)}, GK_IFACE_DIENUMDEVICES);
    gk_method(cpu, gm_rd32(f.at(0)), slot, {f.at(4)}, GK_IFACE_DIDEVINSTANCE);
    gk_obj_free(cpu, f.at(0));
    return gm_rd32(f.at(4));
}

// Joystick j from item i of the current enumeration: its device, name and
// identifier, its set-up, and its effect when it was found among the
// force-feedback devices.
void take_joystick(guest_cpu* cpu, int32_t j, int32_t item) {
    uint32_t dev_var = gk_fixed_elem(gd::JoystickDevices, j);
    if (!dev_var) return;
    gk_frame f(cpu, 12);
    gk_obj_set_addref(cpu, dev_var, 0);  // Nothing
    uint32_t guid = item_string(cpu, item, DIINST_GUIDINSTANCE);
    gk_method(cpu, gm_rd32(gd::DirectInputObject), DI_CREATEDEVICE, {guid, f.at(0)}, GK_IFACE_DIRECTINPUT);
    bstr_free(guid);
    gk_obj_set_addref(cpu, dev_var, gm_rd32(f.at(0)));
    gk_obj_free(cpu, f.at(0));
    uint32_t name_var = gk_fixed_elem(gd::JoystickNames, j), guid_var = gk_fixed_elem(gd::JoystickGuids, j);
    uint32_t name = item_string(cpu, item, DIINST_PRODUCTNAME);
    if (name_var) gk_str_put(name_var, name); else bstr_free(name);
    guid = item_string(cpu, item, DIINST_GUIDINSTANCE);
    if (guid_var) gk_str_put(guid_var, guid); else bstr_free(guid);
    // A device that could not be created is left out rather than set up
    // through a Nothing reference: the joystick stays absent.
    if (gm_rd32(dev_var) == 0) return;
    gm_wr32(f.at(4), (uint32_t)j);
    gk_call(cpu, 0x00578F40u, {f.at(4)});
    wr16_at(gd::JoystickPresent, j, GK_TRUE);
    if (true_at(gd::JoystickFlag, j)) gk_call(cpu, 0x00579CA0u, {f.at(4)});
}

void set_prop_long(guest_cpu* cpu, uint32_t dev, uint32_t name, uint32_t prop, int32_t value) {
    typedef rec::PropLongRecord PL;
    gm_wr32(prop + PL::Bytes, PL::SIZE);
    gm_wr32(prop + PL::How, HOW_BYOFFSET);
    gm_wr32(prop + PL::Object, rec::JoyStateRecord::X);
    gm_wr32(prop + PL::Value, (uint32_t)value);
    gk_method(cpu, dev, DEV_SETPROPERTY, {gk_lit_bstr(name), prop}, GK_IFACE_DIDEVICE);
    gm_wr32(prop + PL::Object, rec::JoyStateRecord::Y);
    gk_method(cpu, dev, DEV_SETPROPERTY, {gk_lit_bstr(name), prop}, GK_IFACE_DIDEVICE);
}

void joy_set(int32_t code) { key_put(code, GK_TRUE); }

}  // namespace

// ---- keyboard set-up ------------------------------------------------------------------
void g_00577F60(guest_cpu* cpu) {
    gk_frame f(cpu, 8);
    uint32_t dx = gk_auto_new(cpu, gd::DirectXObject, lit::DirectX7Class);
    gk_method(cpu, dx, DX_DIRECTINPUTCREATE, {f.at(0)}, GK_IFACE_DIRECTX7);
    gk_obj_set(cpu, gd::DirectInputObject, gm_rd32(f.at(0)));
    gk_method(cpu, gm_rd32(gd::DirectInputObject), DI_CREATEDEVICE, {gk_lit_bstr(lit::KeyboardGuid), f.at(4)},
              GK_IFACE_DIRECTINPUT);
    gk_obj_set(cpu, gd::KeyboardDevice, gm_rd32(f.at(4)));
    gk_method(cpu, gm_rd32(gd::KeyboardDevice), DEV_SETCOMMONDATAFORMAT, {FORMAT_KEYBOARD}, GK_IFACE_DIDEVICE);
    gk_method(cpu, gm_rd32(gd::KeyboardDevice), DEV_SETCOOPERATIVELEVEL,
              {gm_rd32(gd::MainWindowHandle), COOP_KEYBOARD}, GK_IFACE_DIDEVICE);
    gk_method(cpu, gm_rd32(gd::KeyboardDevice), DEV_ACQUIRE, {}, GK_IFACE_DIDEVICE);
    f.ret(0, 0);
}

// ---- the poll ----------------------------------------------------------------------------
void g_005780C0(guest_cpu* cpu) {
    // A failed read leaves the buffer as it was: the old state is copied again.
    gk_method(cpu, gm_rd32(gd::KeyboardDevice), DEV_GETSTATEKEYBOARD, {gd::KeyboardBuffer}, GK_IFACE_DIDEVICE);
    for (int16_t i = 1; i <= GIN_KEYBOARD_LAST; i++) {
        gm_wr16(gd::PollKeyIndex, (uint16_t)i);
        int16_t k = gm_rdi16(gd::PollKeyIndex);
        key_put(k, gm_rd8(gd::KeyboardBuffer + (uint32_t)k) ? GK_TRUE : GK_FALSE);
    }
    gm_wr16(gd::PollKeyIndex, (uint16_t)(GIN_KEYBOARD_LAST + 1));
    for (int16_t j = 0; j < GIN_JOYSTICKS; j++) {
        gm_wr16(gd::PollKeyIndex, (uint16_t)j);
        key_put(joy_code(gd::JoyLeftCode, j), GK_FALSE);
        key_put(joy_code(gd::JoyRightCode, j), GK_FALSE);
        key_put(joy_code(gd::JoyUpCode, j), GK_FALSE);
        key_put(joy_code(gd::JoyDownCode, j), GK_FALSE);
        for (int16_t b = 0; b < GIN_JOY_BUTTONS; b++) {
            gm_wr16(gd::PollJoyIndex, (uint16_t)b);
            key_put(joy_button_code(j, b), GK_FALSE);
        }
        gm_wr16(gd::PollJoyIndex, (uint16_t)GIN_JOY_BUTTONS);
        if (!true_at(gd::JoystickPresent, j)) continue;
        gk_import(cpu, "__vbaOnError", {1});
        uint32_t dev = obj_at(gd::JoystickDevices, j);
        gk_method(cpu, dev, DEV_ACQUIRE, {}, GK_IFACE_DIDEVICE);
        gk_method(cpu, dev, DEV_POLL, {}, GK_IFACE_DIDEVICE);
        gk_method(cpu, dev, DEV_GETSTATEJOYSTICK, {gd::JoystickState}, GK_IFACE_DIDEVICE);
        // Point of view, as a 16-bit Integer (the hat value goes through PollJoyIndex).
        int32_t hat = gm_rdi32(gd::JoystickState + rec::JoyStateRecord::Pov0);
        if (hat > -1) {
            gm_wr16(gd::PollJoyIndex, (uint16_t)hat);
            int32_t v = gm_rdi16(gd::PollJoyIndex);
            if (v < POV_UP_BELOW || v > POV_UP_ABOVE) joy_set(joy_code(gd::JoyUpCode, j));
            if (v > POV_RIGHT_FROM && v < POV_RIGHT_TO) joy_set(joy_code(gd::JoyRightCode, j));
            if (v > POV_DOWN_FROM && v < POV_DOWN_TO) joy_set(joy_code(gd::JoyDownCode, j));
            if (v > POV_LEFT_ABOVE) joy_set(joy_code(gd::JoyLeftCode, j));
        }
        int32_t x = gm_rdi32(gd::JoystickState + rec::JoyStateRecord::X);
        int32_t y = gm_rdi32(gd::JoystickState + rec::JoyStateRecord::Y);
        if (x < AXIS_CENTRE) joy_set(joy_code(gd::JoyLeftCode, j));
        if (x > AXIS_CENTRE) joy_set(joy_code(gd::JoyRightCode, j));
        if (y < AXIS_CENTRE) joy_set(joy_code(gd::JoyUpCode, j));
        if (y > AXIS_CENTRE) joy_set(joy_code(gd::JoyDownCode, j));
        for (int16_t b = 0; b < GIN_JOY_BUTTONS; b++) {
            gm_wr16(gd::PollJoyIndex, (uint16_t)b);
            uint8_t pressed = gm_rd8(gd::JoystickState + rec::JoyStateRecord::Buttons + (uint32_t)b);
            key_put(joy_button_code(j, b), pressed ? GK_TRUE : GK_FALSE);
        }
        gm_wr16(gd::PollJoyIndex, (uint16_t)GIN_JOY_BUTTONS);
    }
    gm_wr16(gd::PollKeyIndex, (uint16_t)GIN_JOYSTICKS);
    RET(0, 0);
}

// ---- release ------------------------------------------------------------------------------
void g_00578640(guest_cpu* cpu) {
    gk_import(cpu, "__vbaOnError", {(uint32_t)-1});
    gk_method(cpu, gm_rd32(gd::KeyboardDevice), DEV_UNACQUIRE, {}, GK_IFACE_DIDEVICE);
    for (int16_t j = 0; j < GIN_JOYSTICKS; j++) {
        gm_wr16(gd::PollJoyIndex, (uint16_t)j);
        if (!true_at(gd::JoystickPresent, j)) continue;
        if (true_at(gd::JoystickFlag, j))
            gk_method(cpu, obj_at(gd::ForceEffectParams, j), EFFECT_UNLOAD, {}, GK_IFACE_DIEFFECT);
        gk_method(cpu, obj_at(gd::JoystickDevices, j), DEV_UNACQUIRE, {}, GK_IFACE_DIDEVICE);
    }
    gm_wr16(gd::PollJoyIndex, (uint16_t)GIN_JOYSTICKS);
    RET(0, 0);
}

// ---- joystick set-up ------------------------------------------------------------------------
void g_00578F40(guest_cpu* cpu) {
    int32_t j = gm_rdi32(ARG(0));
    uint32_t dev = obj_at(gd::JoystickDevices, j);
    gk_method(cpu, dev, DEV_SETCOMMONDATAFORMAT, {FORMAT_JOYSTICK}, GK_IFACE_DIDEVICE);
    gk_method(cpu, dev, DEV_SETCOOPERATIVELEVEL, {gm_rd32(gd::MainWindowHandle), COOP_JOYSTICK}, GK_IFACE_DIDEVICE);
    gk_method(cpu, dev, DEV_GETCAPABILITIES, {gd::JoystickCaps}, GK_IFACE_DIDEVICE);
    set_prop_long(cpu, dev, lit::DeadZonePropName, gd::JoyDeadZoneProp, DEAD_ZONE);
    set_prop_long(cpu, dev, lit::SaturationPropName, gd::JoySaturationProp, SATURATION);
    uint32_t range = gd::JoyRangeProp;
    gm_wr32(range + rec::PropRangeRecord::Bytes, rec::PropRangeRecord::SIZE);
    gm_wr32(range + rec::PropRangeRecord::How, HOW_DEVICE);
    gm_wr32(range + rec::PropRangeRecord::Min, 0);
    gm_wr32(range + rec::PropRangeRecord::Max, RANGE_MAX);
    gk_method(cpu, dev, DEV_SETPROPERTY, {gk_lit_bstr(lit::RangePropName), range}, GK_IFACE_DIDEVICE);
    gk_method(cpu, dev, DEV_ACQUIRE, {}, GK_IFACE_DIDEVICE);
    RET(1, 0);
}

// ---- joystick search ----------------------------------------------------------------------
void g_00579150(guest_cpu* cpu) {
    gk_import(cpu, "__vbaOnError", {1});
    // Joystick 0: the first force-feedback joystick, else the first attached one.
    enum_devices(cpu, ENUM_ATTACHED_FF);
    if (enum_count(cpu) == 0) {
        wr16_at(gd::JoystickFlag, 0, GK_FALSE);
        enum_devices(cpu, ENUM_ATTACHED);
        if (enum_count(cpu) == 0) {
            wr16_at(gd::JoystickPresent, 0, GK_FALSE);
            RET(0, 0);
            return;
        }
    } else {
        wr16_at(gd::JoystickFlag, 0, GK_TRUE);
    }
    take_joystick(cpu, 0, 1);

    // Joystick 1: a second force-feedback joystick, else the first attached
    // one whose identifier differs from joystick 0's.
    gk_import(cpu, "__vbaOnError", {2});
    enum_devices(cpu, ENUM_ATTACHED_FF);
    int32_t item = 0;
    if (enum_count(cpu) >= 2) {
        wr16_at(gd::JoystickFlag, 1, GK_TRUE);
        item = 2;
    } else {
        wr16_at(gd::JoystickFlag, 1, GK_FALSE);
        enum_devices(cpu, ENUM_ATTACHED);
        int32_t n = enum_count(cpu);
        uint32_t first_guid_var = gk_fixed_elem(gd::JoystickGuids, 0);
        for (gk_for16 l(gd::PollJoyIndex, 1, n); l.test(); l.next()) {
            uint32_t guid = item_string(cpu, l.i(), DIINST_GUIDINSTANCE);
            uint32_t first = first_guid_var ? gm_rd32(first_guid_var) : 0;
            bool differs = bstr_cmp(guid, first, 0) != 0;
            bstr_free(guid);
            if (differs) {
                item = l.i();
                break;
            }
        }
        if (item == 0) {
            wr16_at(gd::JoystickPresent, 1, GK_FALSE);
            RET(0, 0);
            return;
        }
    }
    take_joystick(cpu, 1, item);
    RET(0, 0);
}
