// DirectInput for Visual Basic: the DirectInput object, the keyboard device
// and the device enumeration. The game asks for the system keyboard, searches
// for joysticks and force-feedback effects, and polls the keyboard about once
// per drawn frame. The one device offered is the keyboard, whose state is the
// input layer's composed key state (physical keys, game controllers and touch
// all arrive as DirectInput key codes), so joysticks are simply absent.
//
// The keyboard poll is also the frame's heartbeat for two things the game has
// no other hook for: the form's VB timers fire here, and one typed character
// is handed to the game's text entry through its TypedChar cell.
//
// Subset: CreateDevice (keyboard only), GetDIEnumDevices (always empty), the
// device's capabilities, keyboard and joystick state reads, and the set-up
// calls the game makes, accepted without effect. Left out: every joystick and
// effect (CreateDevice refuses other devices, effect requests are E_NOTIMPL),
// buffered input, event notification, and every slot the game never calls
// (those end the run through the class dispatcher naming the offset).
#include "dx7/dinput.h"
#include "dx7/classes.h"
#include "dx7/dx7.h"
#include "machine/hostfn.h"
#include "platform/input.h"
#include "vbrt/bstr.h"
#include "vbrt/vbtimer.h"
#include <SDL2/SDL_log.h>
#include <SDL2/SDL_stdinc.h>
#include <cstdlib>
#include <cstring>

uint32_t g_di;

static vbc* g_k_di;       // "DirectInput"
static vbc* g_k_didev;    // "DirectInputDevice"
static vbc* g_k_dienum;   // "DirectInputEnumDevices"

// Key trace: the state at the last trace line, and the lines written.
static uint8_t g_trace_prev[DI_KEYS];
static int g_trace_n;

static const uint32_t k_typed_char = INPUT_KEY_CELL;  // the game's TypedChar
static const char k_keyboard_guid[] = "GUID_SysKeyboard";

// ---------------------------------------------------------------- vtables

static constexpr dx_method k_di_rows[] = {
    DX_ROW(DI_CREATEDEVICE, di_CreateDevice),
    DX_ROW(DI_GETDIENUMDEVICES, di_GetDIEnumDevices),
};
static_assert(DX_ROWS(k_di_rows) == 2, "DirectInput has two methods");

static constexpr dx_method k_didev_rows[] = {
    DX_ROW(0x14, di_dev_Stub0),
    DX_ROW(DIDEV_GETCAPABILITIES, di_dev_GetCapabilities),
    DX_ROW(DIDEV_GETDEVICESTATEKEYBOARD, di_dev_GetDeviceStateKeyboard),
    DX_ROW(DIDEV_GETDEVICESTATEJOYSTICK, di_dev_GetDeviceStateJoystick),
    DX_ROW(0x48, di_dev_Stub2),
    DX_ROW(0x4C, di_dev_Stub1),
    DX_ROW(0x58, di_dev_Stub2),
    DX_ROW(0x5C, di_dev_Stub0),
    DX_ROW(0x60, di_dev_Stub0),
    DX_ROW(0x64, di_dev_NotImpl2),
    DX_ROW(0x70, di_dev_Stub1),
    DX_ROW(DIDEV_GETEFFECTSENUM, di_dev_GetEffectsEnum),
};
static_assert(DX_ROWS(k_didev_rows) == 12, "DirectInputDevice has twelve methods");

static constexpr dx_method k_dienum_rows[] = {
    DX_ROW(DIENUM_GETITEM, di_enum_GetItem),
    DX_ROW(DIENUM_GETCOUNT, di_enum_GetCount),
};
static_assert(DX_ROWS(k_dienum_rows) == 2, "DirectInputEnumDevices has two methods");

static_assert(dx_rows_ok(k_di_rows, DX_ROWS(k_di_rows), DX_SLOTS_DI), "DirectInput rows");
static_assert(dx_rows_ok(k_didev_rows, DX_ROWS(k_didev_rows), DX_SLOTS_DIDEV), "DirectInputDevice rows");
static_assert(dx_rows_ok(k_dienum_rows, DX_ROWS(k_dienum_rows), DX_SLOTS_DIENUM), "DirectInputEnumDevices rows");

static int build_classes() {
    g_k_di = dx_class_build("DirectInput", DX_SLOTS_DI, 1, k_di_rows, DX_ROWS(k_di_rows));
    g_k_didev = dx_class_build("DirectInputDevice", DX_SLOTS_DIDEV, 1, k_didev_rows, DX_ROWS(k_didev_rows));
    g_k_dienum = dx_class_build("DirectInputEnumDevices", DX_SLOTS_DIENUM, 1, k_dienum_rows, DX_ROWS(k_dienum_rows));
    return g_k_di && g_k_didev && g_k_dienum ? 0 : -1;
}

// ---------------------------------------------------------------- life cycle

void di_install() { g_dx7_hooks.dinput_create = dinput_create; }

uint32_t dinput_create() {
    if (!g_k_di && build_classes() != 0) return 0;
    if (!g_di) {
        g_di = vbo_new(g_k_di, DX_OBJ_SIZE);
    } else {
        gm_wr32(g_di + 4, gm_rd32(g_di + 4) + 1);
    }
    return g_di;
}

void di_reset_for_tests() {
    g_k_di = g_k_didev = g_k_dienum = nullptr;
    g_di = 0;
    memset(g_trace_prev, 0, sizeof g_trace_prev);
    g_trace_n = 0;
}

// ---------------------------------------------------------------- DirectInput

void di_CreateDevice(guest_cpu* cpu) {
    uint32_t guid = ARG(1), result = ARG(2);
    char* s = bstr_to_utf8(guid);
    SDL_Log("dinput: CreateDevice(\"%s\")", s ? s : "");
    int keyboard = s && SDL_strcasecmp(s, k_keyboard_guid) == 0;
    free(s);
    if (!keyboard) {
        dx_put(result, 0);
        RET(3, DX_REGDB_E_CLASSNOTREG);
        return;
    }
    uint32_t dev = vbo_new(g_k_didev, DX_OBJ_SIZE);
    if (!dev) { RET(3, DX_E_OUTOFMEMORY); return; }
    dx_put(result, dev);
    RET(3, DX_S_OK);
}

void di_GetDIEnumDevices(guest_cpu* cpu) {
    uint32_t result = ARG(3);
    uint32_t e = vbo_new(g_k_dienum, DX_OBJ_SIZE);
    if (!e) { RET(4, DX_E_OUTOFMEMORY); return; }
    dx_put(result, e);
    RET(4, DX_S_OK);
}

// ---------------------------------------------------------------- DirectInputEnumDevices

void di_enum_GetItem(guest_cpu* cpu) {
    dx_put(ARG(2), 0);
    RET(3, DX_E_INVALIDARG);
}

void di_enum_GetCount(guest_cpu* cpu) {
    dx_put(ARG(1), 0);
    RET(2, DX_S_OK);
}

// ---------------------------------------------------------------- DirectInputDevice

void di_dev_GetCapabilities(guest_cpu* cpu) {
    uint32_t caps = ARG(1);
    if (caps) {
        uint8_t c[DIDEVCAPS_SIZE] = {};
        uint32_t words[][2] = {{0, DIDEVCAPS_SIZE}, {DIDEVCAPS_FLAGS, DIDC_ATTACHED},
                               {DIDEVCAPS_DEVTYPE, DIDEVTYPE_KEYBOARD}, {DIDEVCAPS_BUTTONS, DI_KEYS}};
        for (auto& w : words) memcpy(c + w[0], &w[1], 4);
        gmem_write(caps, c, sizeof c, "dinput GetCapabilities");
    }
    RET(2, DX_S_OK);
}

// One trace line listing the keys down, when the state changed since the last
// line. Room for every code: a pile of keys down must not overflow the text.
static void trace_keys(const uint8_t* state) {
    if (g_trace_n >= (int)DI_TRACE_MAX || memcmp(state, g_trace_prev, DI_KEYS) == 0) return;
    if (!SDL_getenv("QUORB_TRACE_KEYS")) return;
    char text[3 * DI_KEYS + 1];
    size_t n = 0;
    text[0] = 0;
    for (uint32_t k = 0; k < DI_KEYS; k++)
        if (state[k] & INPUT_KEY_DOWN) n += (size_t)SDL_snprintf(text + n, sizeof text - n, " %02X", k);
    SDL_Log("dinput: teclas:%s", n ? text : " (nenhuma)");
    memcpy(g_trace_prev, state, DI_KEYS);
    g_trace_n++;
}

void di_dev_GetDeviceStateKeyboard(guest_cpu* cpu) {
    uint32_t dst = ARG(1);
    // Due timers run before the game looks at the keys of this poll.
    vb_timers_poll(cpu);
    const uint8_t* state = input_dik_state();
    if (dst) gmem_write(dst, state, DI_KEYS, "dinput GetDeviceStateKeyboard");
    // The frame pump delivers into the same cell from the same queue; each
    // character leaves the queue once and only into an empty cell, so it
    // reaches the game exactly once whichever of the two finds the cell empty.
    if (gm_rd16(k_typed_char) == 0) {
        int c = input_pop_char();
        if (c) gm_wr16(k_typed_char, (uint16_t)c);
    }
    trace_keys(state);
    RET(2, DX_S_OK);
}

void di_dev_GetDeviceStateJoystick(guest_cpu* cpu) {
    uint32_t js = ARG(1);
    if (js) {
        uint8_t j[DIJOYSTATE_SIZE] = {};
        memset(j + DIJOYSTATE_POV, 0xFF, 4 * DIJOYSTATE_POVS);  // DI_POV_CENTERED each
        gmem_write(js, j, sizeof j, "dinput GetDeviceStateJoystick");
    }
    RET(2, DX_S_OK);
}

void di_dev_GetEffectsEnum(guest_cpu* cpu) {
    dx_put(ARG(2), 0);
    RET(3, DX_E_NOTIMPL);
}

void di_dev_NotImpl2(guest_cpu* cpu) {
    dx_put(ARG(3), 0);
    RET(4, DX_E_NOTIMPL);
}

void di_dev_Stub0(guest_cpu* cpu) { RET(1, DX_S_OK); }
void di_dev_Stub1(guest_cpu* cpu) { RET(2, DX_S_OK); }
void di_dev_Stub2(guest_cpu* cpu) { RET(3, DX_S_OK); }
