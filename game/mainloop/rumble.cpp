// Force-feedback effects: a joystick that DirectInput reports as a
// force-feedback device gets one effect, made when the joystick is set up;
// afterwards the game only varies its strength. A start pauses the device,
// loads the new strength, starts the effect once and lets the device go on;
// a stop loads strength 0 and pauses the device. Start and stop do nothing
// for a joystick whose rumble option is off, which the DirectX set-up
// ensures for every joystick without force feedback.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    DEV_CREATEEFFECT = 0x64, DEV_SENDCOMMAND = 0x70, DEV_GETEFFECTSENUM = 0x78,
    EFFENUM_COUNT = 0x0C, EFFENUM_GUID = 0x10, EFFENUM_TYPE = 0x14, EFFENUM_PARAMS = 0x18,
    EFFECT_START = 0x20, EFFECT_SETPARAMETERS = 0x2C,
    EFFECTS_KIND = 1,                // the effect-type argument of GetEffectsEnum
    CMD_PAUSE = 4, CMD_CONTINUE = 8,
    PARAMS_TYPESPECIFIC = 0x100,
    TYPE_MASK = 255,                 // the type byte; also the first constant of the test
    TYPE_SECOND_CONSTANT = 5,        // the second constant of the test
    PARAM_FLAG_TEST = 0x100,         // the parameter flag the test looks at
};

// (offset, value) pairs of the effect description, in the order written.
const struct { uint32_t off; int32_t v; } k_effect[] = {
    {0x08, -1}, {0x0C, 0}, {0x10, 10000}, {0x14, -1}, {0x18, -1}, {0x40, 0}, {0x44, 0}, {0x48, 10000},
    {0x4C, 0}, {0x50, 0}, {0x54, 1}, {0x58, 10000}, {0x5C, 0}, {0x68, 10000}, {0x6C, 10000}, {0x70, 0},
    {0x74, 0}, {0x80, 10000}, {0x84, 10000}, {0x88, 0}, {0x8C, 1},
};

gk_site s_start = {"g_0057A190 joystick", 0};
gk_site s_stop = {"g_0057A3C0 joystick", 0};

uint32_t obj_at(uint32_t named, int32_t j) {
    uint32_t a = gk_fixed_elem(named, j);
    return a ? gm_rd32(a) : 0;
}

// A joystick index given as a Variant, as a Long.
int32_t var_long(guest_cpu* cpu, uint32_t var) {
    uint32_t v = gk_import_cd(cpu, "__vbaVarVargNofree", 0, var);
    return (int32_t)gk_import(cpu, "__vbaI4Var", {v});
}

// The rumble option of joystick jj. The index may come from the options
// file's control scheme, so it is checked: an unknown joystick has none.
bool enabled(int32_t jj, gk_site* s) {
    return gk_rdi16_checked(gk_fixed_sa(gd::ForceFeedbackEnabled), jj, s, 0) != 0;
}

// The index was omitted: the procedure calls itself for joysticks 0 and 1,
// each given as a Variant Integer (after the strength for a start).
void both(guest_cpu* cpu, uint32_t self, bool with_strength, uint32_t strength) {
    gk_frame f(cpu, VAR_SIZE);
    for (int16_t j = 0; j < GIN_JOYSTICKS; j++) {
        var_set_i2(f.at(0), j);
        if (with_strength) gk_call(cpu, self, {strength, f.at(0)});
        else gk_call(cpu, self, {f.at(0)});
    }
}

}  // namespace

// ---- the effect description ------------------------------------------------------------
void g_00579BA0(guest_cpu* cpu) {
    uint32_t result = ARG(0), var = ARG(1);
    uint32_t fx = gk_fixed_elem(gd::ForceEffects, var_long(cpu, var));
    if (fx) {
        for (auto& w : k_effect) gm_wr32(fx + w.off, (uint32_t)w.v);
        gmem_move(result, fx, rec::ForceEffectRecord::SIZE, "g_00579BA0");
    }
    RET(2, result);
}

// ---- effect creation ------------------------------------------------------------------------
void g_00579CA0(guest_cpu* cpu) {
    enum : uint32_t {
        L_REC = 0, L_ENUM = 176, L_COUNT = 180, L_TYPE = 184, L_FLAGS = 188, L_TMP = 192,
        L_VJ = 196, L_V = 212, L_B = 228, L_255 = 244, L_5 = 260, L_T = 276,  // five temporaries
        L_SIZE = 276 + 5 * 16,
    };
    gk_import(cpu, "__vbaOnError", {1});
    gk_frame f(cpu, L_SIZE);
    uint32_t jvar = f.arg(0);
    int32_t j = gm_rdi32(jvar);
    uint32_t dev = obj_at(gd::JoystickDevices, j);
    gk_method(cpu, dev, DEV_GETEFFECTSENUM, {EFFECTS_KIND, f.at(L_TMP)}, GK_IFACE_DIDEVICE);
    gk_obj_set(cpu, f.at(L_ENUM), gm_rd32(f.at(L_TMP)));
    gm_wr32(f.at(L_TMP), 0);
    gk_method(cpu, gm_rd32(f.at(L_ENUM)), EFFENUM_COUNT, {f.at(L_COUNT)}, GK_IFACE_DIENUMEFFECTS);
    int32_t n = gm_rdi32(f.at(L_COUNT));
    for (int32_t i = 1; i <= n; i++) {
        uint32_t e = gm_rd32(f.at(L_ENUM));
        gk_method(cpu, e, EFFENUM_TYPE, {(uint32_t)i, f.at(L_TYPE)}, GK_IFACE_DIENUMEFFECTS);
        var_set_i4(f.at(L_V), gm_rdi32(f.at(L_TYPE)) & (int32_t)TYPE_MASK);
        gk_method(cpu, e, EFFENUM_PARAMS, {(uint32_t)i, f.at(L_FLAGS)}, GK_IFACE_DIENUMEFFECTS);
        var_set_bool(f.at(L_B), (gm_rd32(f.at(L_FLAGS)) & PARAM_FLAG_TEST) != 0);
        var_set_i4(f.at(L_255), (int32_t)TYPE_MASK);
        var_set_i4(f.at(L_5), (int32_t)TYPE_SECOND_CONSTANT);
        uint32_t t[5];
        for (int k = 0; k < 5; k++) t[k] = f.at(L_T + 16u * (uint32_t)k);
        uint32_t a = gk_slot(cpu, lit::EffectTestSlotA, {t[0], f.at(L_255), f.at(L_V)});
        uint32_t b = gk_import(cpu, "__vbaVarCmpEq", {t[1], f.at(L_B), a});
        uint32_t c = gk_slot(cpu, lit::EffectTestSlotA, {t[2], f.at(L_5), f.at(L_V)});
        uint32_t d = gk_slot(cpu, lit::EffectTestSlotB, {t[3], c, b});
        uint32_t r = gk_slot(cpu, lit::EffectTestSlotC, {t[4], d});
        bool taken = (gk_import(cpu, "__vbaBoolVarNull", {r}) & 0xFFFFu) != 0;
        for (int k = 0; k < 5; k++) var_clear(cpu, t[k]);
        var_clear(cpu, f.at(L_V));
        var_clear(cpu, f.at(L_B));
        if (!taken) continue;
        gm_wr32(f.at(L_TMP), 0);
        gk_method(cpu, e, EFFENUM_GUID, {(uint32_t)i, f.at(L_TMP)}, GK_IFACE_DIENUMEFFECTS);
        uint32_t info = gk_fixed_elem(gd::ForceEffectInfo, j);
        if (info) gk_str_put(info, gm_rd32(f.at(L_TMP)));
        else bstr_free(gm_rd32(f.at(L_TMP)));
        gm_wr32(f.at(L_TMP), 0);
        // R := the effect description of joystick j (the index passed as a Variant by reference).
        gm_wr16(f.at(L_VJ), (uint16_t)(VT_BYREF | VT_I4));
        gm_wr32(f.at(L_VJ) + 8, jvar);
        gk_call(cpu, 0x00579BA0u, {f.at(L_REC), f.at(L_VJ)});
        gk_method(cpu, dev, DEV_CREATEEFFECT, {info ? gm_rd32(info) : 0, f.at(L_REC), f.at(L_TMP)},
                  GK_IFACE_DIDEVICE);
        uint32_t slot = gk_fixed_elem(gd::ForceEffectParams, j);
        if (slot) gk_obj_set_addref(cpu, slot, gm_rd32(f.at(L_TMP)));
        gk_obj_free(cpu, f.at(L_TMP));
        break;
    }
    gk_obj_free(cpu, f.at(L_ENUM));  // E := Nothing
    f.ret(1, 0);
}

// ---- start -------------------------------------------------------------------------------------
void g_0057A190(guest_cpu* cpu) {
    uint32_t strength = ARG(0), var = ARG(1);
    if (var_is_missing(var)) {
        both(cpu, 0x0057A190u, true, strength);
        RET(2, 0);
        return;
    }
    int32_t jj = var_long(cpu, var);
    if (!enabled(jj, &s_start)) { RET(2, 0); return; }
    int32_t s = gm_rdi32(strength);
    uint32_t dev = obj_at(gd::JoystickDevices, jj);
    uint32_t effect = obj_at(gd::ForceEffectParams, jj);
    uint32_t fx = gk_fixed_elem(gd::ForceEffects, jj);
    // With the option on but no effect made for this joystick there is
    // nothing to drive: the strength is noted and no DirectInput call is made.
    bool drive = effect != 0 && dev != 0;
    if (drive) gk_method(cpu, dev, DEV_SENDCOMMAND, {CMD_PAUSE}, GK_IFACE_DIDEVICE);
    uint32_t state = gk_fixed_elem(gd::ForceEffectState, jj);
    if (state) gm_wr32(state, (uint32_t)s);
    if (fx) {
        gm_wr32(fx + rec::ForceEffectRecord::ResetWord, 0xFFFFFFFFu);
        gm_wr32(fx + rec::ForceEffectRecord::Strength, (uint32_t)s);
    }
    if (!drive) { RET(2, 0); return; }
    gk_method(cpu, effect, EFFECT_SETPARAMETERS, {fx, PARAMS_TYPESPECIFIC}, GK_IFACE_DIEFFECT);
    gk_method(cpu, effect, EFFECT_START, {1, 0}, GK_IFACE_DIEFFECT);
    gk_method(cpu, dev, DEV_SENDCOMMAND, {CMD_CONTINUE}, GK_IFACE_DIDEVICE);
    RET(2, 0);
}

// ---- stop ----------------------------------------------------------------------------------------
void g_0057A3C0(guest_cpu* cpu) {
    uint32_t var = ARG(0);
    if (var_is_missing(var)) {
        both(cpu, 0x0057A3C0u, false, 0);
        RET(1, 0);
        return;
    }
    int32_t jj = var_long(cpu, var);
    if (!enabled(jj, &s_stop)) { RET(1, 0); return; }
    uint32_t state = gk_fixed_elem(gd::ForceEffectState, jj);
    if (state) gm_wr32(state, 0);
    uint32_t fx = gk_fixed_elem(gd::ForceEffects, jj);
    if (fx) gm_wr32(fx + rec::ForceEffectRecord::Strength, 0);
    uint32_t dev = obj_at(gd::JoystickDevices, jj);
    uint32_t effect = obj_at(gd::ForceEffectParams, jj);
    if (effect == 0 || dev == 0) { RET(1, 0); return; }
    gk_method(cpu, effect, EFFECT_SETPARAMETERS, {fx, PARAMS_TYPESPECIFIC}, GK_IFACE_DIEFFECT);
    gk_method(cpu, dev, DEV_SENDCOMMAND, {CMD_PAUSE}, GK_IFACE_DIDEVICE);
    RET(1, 0);
}
