// Form1's other events: key press, key down (the debug toggles), resize,
// the two-step unload and the message-voice timer.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_TOGGLE_51C = 0x413310u,     // message of the F3 toggle
    LIT_TOGGLE_DEBUG = 0x413340u,   // message of the F4 toggle
    LIT_FIELD_DELIM = lit::MessageFieldDelimiter,  // field delimiter of the message lines
    LIT_VOICE_PACK = 0x4156A8u,     // appended to GameDataPath: the pack of the voice samples
    KEY_F3 = 114, KEY_F4 = 115,
    MESSAGE_TIMER_CONTROL = 1, PICTURE_CONTROL = 5,
    VOICE_RATE = 44100,
    QUIT_STATE = 10,
};

// Flips a Boolean field and appends literal & the new value to the message list.
void toggle(guest_cpu* cpu, uint32_t me, uint32_t field, uint32_t literal) {
    int16_t v = (int16_t)~gm_rdi16(me + field);
    gm_wr16(me + field, (uint16_t)v);
    gk_frame f(cpu, 52);  // +0 left, +16 right, +32 result Variant, +48 the text
    var_set_bstr(f.at(0), gk_lit_bstr_dup(literal));
    var_set_bool(f.at(16), v != 0);
    gk_import(cpu, "__vbaVarCat", {f.at(32), f.at(16), f.at(0)});
    gm_wr32(f.at(48), var_to_bstr(cpu, f.at(32)));
    gk_form1(cpu, me, f1::g_0050FB90, {f.at(48)});
    bstr_free(gm_rd32(f.at(48)));
    for (uint32_t o = 0; o < 48; o += 16) var_clear(cpu, f.at(o));
}

// Unload of the form whose reference is obj, through the Global object.
void unload(guest_cpu* cpu, uint32_t obj) {
    gk_frame f(cpu, 4);
    gk_obj_set_addref(cpu, f.at(0), obj);
    gk_method(cpu, gk_global(cpu), GK_GLOBAL_UNLOAD, {f.at(0)}, GK_IFACE_GLOBAL);
    gk_obj_free(cpu, f.at(0));
}
}  // namespace

void g_0054E1F0(guest_cpu* cpu) {
    gm_wr16(gd::TypedChar, gm_rd16(ARG(1)));
    RET(2, 0);
}

void g_0054E270(guest_cpu* cpu) {
    uint32_t me = ARG(0) & ~1u;
    int32_t key = gm_rdi16(ARG(1));
    if (key == KEY_F3) toggle(cpu, me, me::KeyToggle51C, LIT_TOGGLE_51C);
    if (gm_rdi16(ARG(1)) == KEY_F4) toggle(cpu, me, me::ShowDebugInfo, LIT_TOGGLE_DEBUG);
    RET(3, 0);
}

// The picture box takes the form's inner width and height.
void g_0054FB70(guest_cpu* cpu) {
    uint32_t me = ARG(0) & ~1u;
    gk_frame f(cpu, 8);  // +0 control, +4 the form's value
    const uint32_t pairs[2][2] = {{GK_FORM_SCALEWIDTH, GK_CTL_WIDTH}, {GK_FORM_SCALEHEIGHT, GK_CTL_HEIGHT}};
    for (const auto& p : pairs) {
        uint32_t pic = gk_form_control(cpu, me, PICTURE_CONTROL, f.at(0));
        gm_wr32(f.at(4), 0);
        gk_method(cpu, me, p[0], {f.at(4)}, GK_IFACE_FORM);
        gk_method(cpu, pic, p[1], {gm_rd32(f.at(4))}, GK_IFACE_PICTUREBOX);
        gk_obj_free(cpu, f.at(0));
    }
    f.ret(1, 0);
}

// The first request only asks the main cycle to quit; a further one unloads.
void g_0054FCD0(guest_cpu* cpu) {
    uint32_t me = ARG(0) & ~1u, cancel = ARG(1);
    if (gm_rdi32(gd::GameState) != (int32_t)QUIT_STATE) {
        gm_wr32(gd::GameState, QUIT_STATE);
        gm_wr16(cancel, 1);
        RET(2, 0);
        return;
    }
    unload(cpu, me);
    if (gm_rd16(gd::WindowedMode) == 0) unload(cpu, gk_auto_new(cpu, gd::KeyRelayFormInstance, lit::KeyRelayFormClass));
    RET(2, 0);
}

// Voices part k of the current message line: the sample named by field 4k - 2.
void g_0056A200(guest_cpu* cpu) {
    uint32_t me = ARG(0) & ~1u;
    // +0 control, +4 delimiter, +8 result Variant, +24 pack, +28 file, +32 zero, +36 rate, +40 slot,
    // +44 flags, +48 missing Variant, +64 volume Variant
    gk_frame f(cpu, 80);
    uint32_t timer = gk_form_control(cpu, me, MESSAGE_TIMER_CONTROL, f.at(0));
    gk_method(cpu, timer, GK_CTL_ENABLED, {0}, GK_IFACE_TIMER);
    gk_obj_free(cpu, f.at(0));
    if (gm_rd16(gd::SoundEnabled) == 0) {
        f.ret(1, 0);
        return;
    }

    static gk_site def_site = {"g_0056A200 message", 0};
    static gk_site sec_site = {"g_0056A200 text section", 0};
    static gk_site line_site = {"g_0056A200 message line", 0};
    // Message record -> its text section (+0x10) -> the section's lines (+4) -> the current line.
    uint32_t def = gk_elem_checked(gk_dyn(gd::MessageDefs), gm_rdi32(me + me::MessageIndex), &def_site);
    int32_t section = def ? gm_rdi32(def + rec::MessageDefRecord::TextSection) : 0;
    uint32_t sect = def ? gk_elem_checked(gk_dyn(me + me::MessageTextSections), section, &sec_site) : 0;
    uint32_t line_a = sect ? gk_elem_checked(gk_dyn(sect + 4u), gm_rdi32(me + me::MessageLine), &line_site) : 0;
    uint32_t line = line_a ? gm_rd32(line_a) : 0;

    gm_wr32(f.at(4), gk_lit_bstr(LIT_FIELD_DELIM));
    var_set_error(f.at(48), VAR_MISSING);
    int32_t field = gk_add32(4 * gm_rdi32(me + me::MessagePart), -2);
    gk_call(cpu, 0x00576270u, {f.at(8), line, (uint32_t)field, f.at(4), f.at(48)});
    uint32_t raw = var_to_bstr(cpu, f.at(8));
    var_clear(cpu, f.at(8));
    gm_wr32(f.at(28), gk_trim(raw));
    bstr_free(raw);

    gm_wr32(f.at(24), bstr_concat(gm_rd32(gd::GameDataPath), gk_lit_bstr(LIT_VOICE_PACK)));
    gm_wr32(f.at(32), 0);
    gm_wr32(f.at(36), VOICE_RATE);
    gm_wr32(f.at(40), 0);
    gk_form1(cpu, me, f1::g_004EE2E0, {f.at(24), f.at(28), f.at(32), f.at(36), f.at(40)});
    gm_wr32(me + me::MessageVoiceSlot, gm_rd32(f.at(40)));
    bstr_free(gm_rd32(f.at(24)));
    bstr_free(gm_rd32(f.at(28)));

    // Once, at the message volume; restart, frequency and pan left out.
    gm_wr32(f.at(44), 0);
    gm_wr16(f.at(64), VT_I4 | VT_BYREF);
    gm_wr32(f.at(72), gd::MessageSoundVolume);
    gk_form1(cpu, me, f1::g_004EEAA0, {me + me::MessageVoiceSlot, f.at(44), f.at(48), f.at(64), f.at(48), f.at(48)});
    f.ret(1, 0);
}
