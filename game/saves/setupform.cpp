// The options window's event procedures: load, keys, dragging the window,
// the eight switches, Start, Cancel and unload. Its drawing (the redraw of
// the switches, the window shape and the banner) is called through the
// window's own slots.
#include "game/saves/saves_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    // Controls of the window (getter GK_FORM_CONTROL + 4 i).
    SF_BANNER_BOX = 2u, SF_INTRO_INDICATOR = 5u, SF_BANNER_IMAGE = 20u, SF_INTRO_LABEL = 21u, SF_CHARSET_LABEL = 22u,
    SF_FORM_LEFT = 0x70u, SF_FORM_TOP = 0x78u, SF_FORM_MOVE = 0x2A4u,
    SF_INDICATOR_AVAILABLE = 0x8Cu, SF_LABEL_AVAILABLE = 0x9Cu, SF_LABEL_FONT = 0x170u,
    SF_BOX_PAINTPICTURE = 0x280u, SF_IMAGE_PICTURE = 0x58u,
    SF_FONT_CHARSET = 8u,             // DISPID of an OLE font's Charset
    SF_FORM1_TIMER1 = 6u,             // Form1's Timer1 (getter 0x310)
    SF_KEY_SPACE = 32u, SF_KEY_ENTER = 13u, SF_KEY_ESC = 27u,
    SF_DEPTH_SUM = 48u,               // 32 and 16 swap
};
#define SF_MISSING 10u, 0u, 0x80020004u, 0u   // an omitted optional Variant, by value

// The accelerators: the first character of each literal and the switch it works.
struct sf_accel { uint32_t lit; uint32_t slot; };
const sf_accel SF_ACCELS[] = {
    {0x41C86Cu, setupf::g_0057CE80}, {0x41E538u, setupf::g_0057CFB0}, {0x41F450u, setupf::g_0057D040},
    {0x4229CCu, setupf::g_0057D0E0}, {0x425D9Cu, setupf::g_0057D180}, {0x425060u, setupf::g_0057D220},
    {0x41F824u, setupf::g_0057D4C0}, {0x423724u, setupf::g_0057CF10},
};

void own(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args = {}) {
    gk_method(cpu, me, slot, args, GK_IFACE_SETUPFORM_OWN);
}
void redraw(guest_cpu* cpu, uint32_t me) { own(cpu, me, setupf::g_0057AA70); }

// Unload Me through the Global object (the unload handler runs inside it).
void unload_me(guest_cpu* cpu, uint32_t me) {
    gk_frame f(cpu, 4);
    uint32_t global = gk_global(cpu);
    gk_obj_set_addref(cpu, f.at(0), me);
    gk_method(cpu, global, GK_GLOBAL_UNLOAD, {f.at(0)}, GK_IFACE_GLOBAL);
    gk_obj_free(cpu, f.at(0));
}

// s & the text of n, s freed.
uint32_t cat_number(guest_cpu* cpu, uint32_t s, int16_t n) {
    uint32_t t = gk_import(cpu, "__vbaStrI2", {(uint32_t)(uint16_t)n});
    uint32_t r = gk_import(cpu, "__vbaStrCat", {t, s});
    bstr_free(t);
    bstr_free(s);
    return r;
}
uint32_t cat_lit(guest_cpu* cpu, uint32_t s, uint32_t lit_) {
    uint32_t r = gk_import(cpu, "__vbaStrCat", {gk_lit_bstr(lit_), s});
    bstr_free(s);
    return r;
}

// A switch handler: the change, then the redraw.
void switched(guest_cpu* cpu) { redraw(cpu, gk_event_me(ARG(0))); RET(1, 0); }
void toggle16(uint32_t cell) { gm_wr16(cell, (uint16_t)~gm_rd16(cell)); }
void language(guest_cpu* cpu, uint32_t lit_) {
    gk_import_cd(cpu, "__vbaStrCopy", gd::LanguageCode, gk_lit_bstr(lit_));
}

// A forwarder: the same four references to the window's own press, move or release.
void forward(guest_cpu* cpu, uint32_t slot) {
    own(cpu, gk_event_me(ARG(0)), slot, {ARG(1), ARG(2), ARG(3), ARG(4)});
    RET(5, 0);
}

}  // namespace

void g_0057C310(guest_cpu* cpu) {
    gk_frame f(cpu, 48);  // +0..8 App, +12 a number, +16 Dir's path Variant, +32 a control, +36 the font, +40 a picture
    uint32_t me = gk_event_me(f.arg(0));
    // 1. The caption with the version.
    const uint32_t members[3] = {GK_APP_MAJOR, GK_APP_MINOR, GK_APP_REVISION};
    uint32_t caption = bstr_dup(gk_lit_bstr(lit::SetupTitle));
    for (uint32_t i = 0; i < 3; i++) {
        if (i) caption = cat_lit(cpu, caption, lit::VersionSeparator);
        uint32_t app = gk_app(cpu, f.at(4 * i));
        gm_wr32(f.at(12), 0);
        gk_method(cpu, app, members[i], {f.at(12)}, GK_IFACE_APP);
        caption = cat_number(cpu, caption, gm_rdi16(f.at(12)));
    }
    for (uint32_t i = 0; i < 3; i++) gk_obj_free(cpu, f.at(4 * i));
    gk_method(cpu, me, GK_FORM_CAPTION, {caption}, GK_IFACE_SETUPFORM);
    bstr_free(caption);
    // 2. No intro video file (and no damaged install): the intro switch goes out of use.
    uint32_t path = gk_import(cpu, "__vbaStrCat", {gk_lit_bstr(lit::IntroVideoFile), gm_rd32(gd::AppFolder)});
    var_set_bstr(f.at(16), path);
    uint32_t found = gk_import(cpu, "#645", {f.at(16), 0});
    var_clear(cpu, f.at(16));
    bool missing = gk_import(cpu, "__vbaStrCmp", {gk_lit_bstr(lit::EmptyString), found}) == 0;
    bstr_free(found);
    if (missing && gm_rd16(gd::InstallFileMissing) == 0) {
        gm_wr16(gd::IntroVideoEnabled, 0);
        uint32_t ind = gk_form_control(cpu, me, SF_INTRO_INDICATOR, f.at(32));
        gk_method(cpu, ind, SF_INDICATOR_AVAILABLE, {0}, GK_IFACE_INDICATOR);
        gk_obj_free(cpu, f.at(32));
        uint32_t label = gk_form_control(cpu, me, SF_INTRO_LABEL, f.at(32));
        gk_method(cpu, label, SF_LABEL_AVAILABLE, {0}, GK_IFACE_LABEL);
        gk_obj_free(cpu, f.at(32));
    }
    // 3. The character set of the label's font.
    uint32_t label = gk_form_control(cpu, me, SF_CHARSET_LABEL, f.at(32));
    gk_method(cpu, label, SF_LABEL_FONT, {f.at(36)}, GK_IFACE_LABEL);
    gk_slot(cpu, lit::LateIdGetSlot, {f.at(16), gm_rd32(f.at(36)), SF_FONT_CHARSET, 0});
    int16_t charset = (int16_t)gk_slot(cpu, lit::I2VarSlot, {f.at(16)});
    gm_wr32(gd::FontCharset, (uint32_t)(int32_t)charset);
    var_clear(cpu, f.at(16));
    gk_obj_free(cpu, f.at(36));
    gk_obj_free(cpu, f.at(32));
    // 4. The switches as the settings stand.
    redraw(cpu, me);
    // 5. The banner picture at the top left of its box.
    uint32_t img = gk_form_control(cpu, me, SF_BANNER_IMAGE, f.at(32));
    gk_method(cpu, img, SF_IMAGE_PICTURE, {f.at(40)}, GK_IFACE_IMAGE);
    uint32_t box = gk_form_control(cpu, me, SF_BANNER_BOX, f.at(36));
    gk_method(cpu, box, SF_BOX_PAINTPICTURE,
              {gm_rd32(f.at(40)), gk_r4_arg(0.0f), gk_r4_arg(0.0f), SF_MISSING, SF_MISSING, SF_MISSING, SF_MISSING,
               SF_MISSING, SF_MISSING, SF_MISSING},
              GK_IFACE_PICTUREBOX);
    gk_obj_free(cpu, f.at(40));
    gk_obj_free(cpu, f.at(36));
    gk_obj_free(cpu, f.at(32));
    f.ret(1, 0);
}

void g_0057C0E0(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0)), k = ARG(1);
    if (gm_rdi16(k) == (int16_t)SF_KEY_SPACE || gm_rdi16(k) == (int16_t)SF_KEY_ENTER) own(cpu, me, setupf::g_0057D390);
    if (gm_rdi16(k) == (int16_t)SF_KEY_ESC) own(cpu, me, setupf::g_0057D2C0);
    for (const sf_accel& a : SF_ACCELS)
        if (gm_rdi16(k) == (int16_t)gk_import(cpu, "#516", {gk_lit_bstr(a.lit)})) own(cpu, me, a.slot);
    // The window takes every character.
    gm_wr16(k, 0);
    RET(2, 0);
}

void g_0057C9D0(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    gm_wr16(me + setupform::Dragging, GK_TRUE);
    gm_wr32(me + setupform::DragStartX, gm_rd32(ARG(3)));
    gm_wr32(me + setupform::DragStartY, gm_rd32(ARG(4)));
    RET(5, 0);
}

void g_0057CA50(guest_cpu* cpu) {
    gk_frame f(cpu, 8);  // +0 Left, +4 Top
    uint32_t me = gk_event_me(f.arg(0));
    if (gm_rd16(me + setupform::Dragging) != 0) {
        gk_method(cpu, me, SF_FORM_LEFT, {f.at(0)}, GK_IFACE_SETUPFORM);
        gk_method(cpu, me, SF_FORM_TOP, {f.at(4)}, GK_IFACE_SETUPFORM);
        float left = (gm_rdf(f.arg(3)) + gm_rdf(f.at(0))) - gm_rdf(me + setupform::DragStartX);
        float top = (gm_rdf(f.arg(4)) + gm_rdf(f.at(4))) - gm_rdf(me + setupform::DragStartY);
        gk_method(cpu, me, SF_FORM_MOVE, {gk_r4_arg(left), VT_R4, 0u, gk_r4_arg(top), 0u, SF_MISSING, SF_MISSING},
                  GK_IFACE_SETUPFORM);
    }
    f.ret(5, 0);
}

void g_0057CBB0(guest_cpu* cpu) {
    gm_wr16(gk_event_me(ARG(0)) + setupform::Dragging, 0);
    RET(5, 0);
}

void g_0057CC20(guest_cpu* cpu) {
    // Any way of closing but Start ends the program.
    if (gm_rd16(gk_event_me(ARG(0)) + setupform::ClosedThroughStart) == 0) gk_import(cpu, "__vbaEnd", {});
    RET(2, 0);
}

void g_0057CCA0(guest_cpu* cpu) { forward(cpu, setupf::g_0057C9D0); }
void g_0057CD40(guest_cpu* cpu) { forward(cpu, setupf::g_0057CA50); }
void g_0057CDE0(guest_cpu* cpu) { forward(cpu, setupf::g_0057CBB0); }
void g_0057D560(guest_cpu* cpu) { forward(cpu, setupf::g_0057C9D0); }
void g_0057D600(guest_cpu* cpu) { forward(cpu, setupf::g_0057CA50); }
void g_0057D6A0(guest_cpu* cpu) { forward(cpu, setupf::g_0057CBB0); }

void g_0057CE80(guest_cpu* cpu) { gm_wr16(gd::WindowedMode, 0); switched(cpu); }
void g_0057CFB0(guest_cpu* cpu) { gm_wr16(gd::WindowedMode, GK_TRUE); switched(cpu); }
void g_0057D040(guest_cpu* cpu) { toggle16(gd::SoundEnabled); switched(cpu); }
void g_0057D0E0(guest_cpu* cpu) { toggle16(gd::BlendCompatMode); switched(cpu); }
void g_0057CF10(guest_cpu* cpu) {
    gm_wr16(gd::IntroVideoFlag2, 0);
    toggle16(gd::IntroVideoEnabled);
    switched(cpu);
}
void g_0057D180(guest_cpu* cpu) { language(cpu, lit::OtherLanguage); switched(cpu); }
void g_0057D220(guest_cpu* cpu) { language(cpu, lit::DefaultLanguage); switched(cpu); }
void g_0057D4C0(guest_cpu* cpu) {
    gm_wr32(gd::ColorDepth, SF_DEPTH_SUM - gm_rd32(gd::ColorDepth));
    switched(cpu);
}

void g_0057D2C0(guest_cpu* cpu) {
    unload_me(cpu, gk_event_me(ARG(0)));
    RET(1, 0);
}

void g_0057D390(guest_cpu* cpu) {
    gk_frame f(cpu, 4);  // +0 Timer1
    uint32_t me = gk_event_me(f.arg(0));
    gm_wr16(me + setupform::ClosedThroughStart, GK_TRUE);
    unload_me(cpu, me);
    uint32_t form1 = gk_auto_new(cpu, gd::Form1Instance, lit::Form1Class);
    uint32_t timer = gk_form_control(cpu, form1, SF_FORM1_TIMER1, f.at(0));
    gk_method(cpu, timer, GK_CTL_ENABLED, {(uint32_t)(uint16_t)gk_bool(1)}, GK_IFACE_TIMER);
    gk_obj_free(cpu, f.at(0));
    f.ret(1, 0);
}
