// Shared set-up of the game-input tests: the module arrays the input
// procedures use (KeyState 0..282, the joystick code tables as start-up fills
// them, the per-joystick arrays) and the imports they call; the fake
// DirectInput objects are the kit's (gi_object).
#pragma once
#include <cstring>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "vbrt/vbc.h"

namespace gitest {

enum : int32_t { KEY_CODES = 283 };  // KeyState 0 To 282

inline uint32_t key_state_elem(int32_t code) { return gk_fixed_elem(gd::KeyState, code); }
inline int16_t key_state(int32_t code) { return (int16_t)gm_rd16(key_state_elem(code)); }
inline void set_key_state(int32_t code, int16_t v) { gm_wr16(key_state_elem(code), (uint16_t)v); }
inline uint32_t elem(uint32_t named, int32_t i) { return gk_fixed_elem(named, i); }

// The module's arrays and joystick code tables (212 + 35j + 0..3 directions,
// 216 + 35j + b buttons).
inline void module_arrays() {
    gi_declared_array("gd", 0, gd::KeyState);
    gi_declared_array("gd", 0, gd::JoyLeftCode);
    gi_declared_array("gd", 0, gd::JoyUpCode);
    gi_declared_array("gd", 0, gd::JoyRightCode);
    gi_declared_array("gd", 0, gd::JoyDownCode);
    gi_declared_array("gd", 0, gd::JoyButtonCode);
    gi_joystick_codes();
    gi_declared_array("gd", 0, gd::JoystickPresent);
    gi_declared_array("gd", 0, gd::JoystickFlag);
    gi_declared_array("gd", 0, gd::JoystickGuids);
    gi_declared_array("gd", 0, gd::JoystickNames);
    gi_declared_array("gd", 0, gd::JoystickDevices);
    gi_declared_array("gd", 0, gd::ForceFeedbackEnabled);
    gi_declared_array("gd", 0, gd::ForceEffectState);
    gi_declared_array("gd", 0, gd::ForceEffectParams);
    gi_declared_array("gd", 0, gd::ForceEffects);
    gi_declared_array("gd", 0, gd::ForceEffectInfo);
}

inline void input_imports() {
    for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaOnError", "__vbaVarVargNofree",
                          "__vbaI4Var", "__vbaVarCmpEq", "__vbaBoolVarNull", "__vbaNew2"})
        gi_import(n);
}

}  // namespace gitest
