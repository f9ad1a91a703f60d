// Key names for the key-configuration page: a fixed text of the game image
// for 69 keyboard keys, a composed text for every joystick direction and
// button, and the number itself for any other code. The tests run one after
// another and the last match wins, so code 247 (button 32 of joystick 1 and
// left of joystick 2) is named as joystick 2's left.
#include <cstdint>
#include <utility>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "vbrt/bstr.h"

namespace {

// (key code, address of its name literal), in the order the game tests them.
struct key_name { int32_t code; uint32_t lit; };
const key_name k_names[] = {
    {200, 0x42A538u}, {208, 0x429AC4u}, {203, 0x428378u}, {205, 0x42723Cu},   // arrows
    {30, 0x42724Cu},  {48, 0x428388u},  {46, 0x411B00u},  {32, 0x411414u},    // A B C D
    {18, 0x40F814u},  {33, 0x428F10u},  {34, 0x429E8Cu},  {35, 0x428D24u},    // E F G H
    {23, 0x42856Cu},  {36, 0x428768u},  {37, 0x427DD0u},  {38, 0x4281A8u},    // I J K L
    {50, 0x427FBCu},  {49, 0x411328u},  {24, 0x427A04u},  {25, 0x412C2Cu},    // M N O P
    {16, 0x427820u},  {19, 0x410600u},  {31, 0x4128A4u},  {20, 0x4268DCu},    // Q R S T
    {22, 0x426AB0u},  {47, 0x426AB8u},  {17, 0x4266E8u},  {45, 0x4266F0u},    // U V W X
    {44, 0x4266F8u},  {21, 0x426700u},                                        // Z Y
    {2, 0x412078u},   {3, 0x426520u},   {4, 0x425F64u},   {5, 0x425F6Cu},     // digits 1..4
    {6, 0x425F74u},   {7, 0x425F7Cu},   {8, 0x425BA4u},   {9, 0x425BACu},     // 5..8
    {10, 0x425BB4u},  {11, 0x412070u},                                        // 9, 0
    {79, 0x425D88u},  {80, 0x425608u},  {81, 0x42523Cu},  {75, 0x424C94u},    // keypad 1..4
    {76, 0x4248BCu},  {77, 0x4244F4u},  {71, 0x423F54u},  {72, 0x41F268u},    // keypad 5..8
    {73, 0x423D58u},  {82, 0x423168u},  {156, 0x425424u},                     // keypad 9, 0, Enter
    {15, 0x423D6Cu},  {58, 0x423354u},  {42, 0x4229B4u},  {29, 0x422D90u},    // Tab, Caps, LShift, LCtrl
    {56, 0x422BA4u},  {57, 0x424140u},  {184, 0x4223F8u}, {157, 0x421888u},   // LAlt, Space, RAlt, RCtrl
    {54, 0x4212C8u},  {14, 0x4210E0u},  {210, 0x41FDB0u}, {211, 0x41FDC4u},   // RShift, Backspace, Ins, Del
    {207, 0x422BB8u}, {199, 0x420B2Cu}, {201, 0x41FBE0u}, {209, 0x41F9F8u},   // End, Home, PgUp, PgDn
    {78, 0x422DA4u},  {1, 0x41F43Cu},                                         // keypad plus, Escape
};
static_assert(sizeof k_names / sizeof k_names[0] == 69, "69 keyboard names");

// name := a & b & ... (a new BSTR; the parts are freed when owned).
uint32_t join(std::initializer_list<std::pair<uint32_t, bool>> parts) {
    uint32_t r = bstr_alloc_len(nullptr, 0);
    for (auto& p : parts) {
        r = gk_cat_free(r, p.first);
        if (p.second) bstr_free(p.first);
    }
    return r;
}

void replace(uint32_t* name, uint32_t with) {
    bstr_free(*name);
    *name = with;
}

// A joystick code of the game's tables; no code at all when the table is absent.
int64_t code_at(uint32_t table, int32_t j) {
    uint32_t a = gk_fixed_elem(table, j);
    return a ? (int64_t)gm_rdi16(a) : INT64_MIN;
}

}  // namespace

void g_00578820(guest_cpu* cpu) {
    int32_t code = ARGI(0);
    uint32_t name = code == 0 ? gk_lit_bstr_dup(lit::EmptyString) : gk_int_text(code);
    for (const key_name& k : k_names)
        if (code == k.code) replace(&name, gk_lit_bstr_dup(k.lit));
    const uint32_t prefix = gk_lit_bstr(lit::JoyNamePrefix);
    for (int32_t j = 0; j < GIN_JOYSTICKS; j++) {
        const struct { uint32_t table, lit; } dirs[] = {
            {gd::JoyLeftCode, lit::JoyLeftName}, {gd::JoyUpCode, lit::JoyUpName},
            {gd::JoyRightCode, lit::JoyRightName}, {gd::JoyDownCode, lit::JoyDownName},
        };
        for (auto& d : dirs)
            if (code == code_at(d.table, j))
                replace(&name, join({{prefix, false}, {gk_int_text(j + 1), true}, {gk_lit_bstr(d.lit), false}}));
        for (int32_t b = 0; b < GIN_JOY_BUTTONS; b++) {
            uint32_t a = gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b);
            if (a && code == gm_rdi16(a))
                replace(&name, join({{prefix, false}, {gk_int_text(j + 1), true},
                                     {gk_lit_bstr(lit::JoyButtonInfix), false}, {gk_int_text(b + 1), true},
                                     {gk_lit_bstr(lit::JoyButtonSuffix), false}}));
        }
    }
    RET(1, name);
}
