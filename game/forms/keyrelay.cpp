// The key-relay form of full-screen mode: in that mode it is the window the
// keyboard reaches, so its handlers hand keys on to the game and tie the
// closing of the window to the end of the game.
#include "game/forms/forms_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"

void g_0057FA40(guest_cpu* cpu) {
    gm_wr16(gd::TypedChar, gm_rd16(ARG(1)));
    RET(2, 0);
}

void g_0057FAC0(guest_cpu* cpu) {
    uint32_t keycode = ARG(1), shift = ARG(2);
    uint32_t form1 = gk_auto_new(cpu, gd::Form1Instance, lit::Form1Class);
    gk_form1(cpu, form1, f1::g_0054E270, {keycode, shift});
    // Alt+F4 asks for the end of the game (the low byte of Shift holds Alt).
    if (gm_rdi16(keycode) == (int16_t)FORMS_KEY_F4 && (gm_rd8(shift) & FORMS_SHIFT_ALT) != 0)
        gm_wr32(gd::GameState, FORMS_STATE_QUIT);
    RET(3, 0);
}

void g_0057FBA0(guest_cpu* cpu) {
    gk_frame f(cpu, 4);  // +0 the temporary holding Form1
    uint32_t cancel = f.arg(1);
    uint32_t global = gk_global(cpu);
    uint32_t form1 = gk_auto_new(cpu, gd::Form1Instance, lit::Form1Class);
    gk_obj_set_addref(cpu, f.at(0), form1);
    gk_method(cpu, global, GK_GLOBAL_UNLOAD, {f.at(0)}, GK_IFACE_GLOBAL);
    gk_obj_free(cpu, f.at(0));
    // While the game still runs the window stays: closing it only asks Form1 to go.
    if (gm_rd32(gd::GameState) != FORMS_STATE_QUIT) gm_wr16(cancel, 1);
    f.ret(2, 0);
}
