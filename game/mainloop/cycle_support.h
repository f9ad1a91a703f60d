// Names and small helpers of the start-up and main-cycle procedures that the
// shared headers do not carry yet. Each name is marked CYC so that it is easy
// to fold into game/common/gamedata.h or gk.h later.
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

// ---- data not named in gamedata.h (CYC) -------------------------------------------
namespace cyc {
enum : uint32_t {
    // Record fields.
    PlayerField60 = 0x60u,            // PlayerRecord: Long cleared by the placement
    PlayerChainBonusCopy = 0x64u,     // PlayerRecord: Long, the chain-bonus copy
    MessageDefSection = 0x10u,        // MessageDefRecord: Long, index of its text section
    // Interfaces of the HRESULT checks.
    IfaceFormBuiltin = 0x40D9A0u,     // the form's own built-in members
    IfaceGlobal = 0x40E98Cu,          // VB.Global
    IfaceApp = 0x40E9ACu,             // App
    IfaceTimerControl = 0x41205Cu,    // Timer control
    IfacePictureBox = 0x410110u,      // PictureBox control
    IfaceSetupForm = 0x4139E4u,       // the options window
    // Class descriptors for __vbaNew2.
    ClassGlobal = 0x40E99Cu,
    ClassSetupForm = 0x40A7E8u,
    ClassKeyRelayForm = 0x4092E0u,
    // Record descriptors passed to Erase.
    DescSpriteSet = 0x40CD80u,
    DescObjectType = 0x40CD54u,
    DescScript = 0x40CD18u,
    DescEffectDef = 0x40CFE8u,
};
}  // namespace cyc

// Member slots of the built-in objects the cycle uses.
enum : uint32_t {
    CYC_GLOBAL_UNLOAD = 0x10u, CYC_GLOBAL_APP = 0x14u,
    CYC_APP_PATH = 0x50u, CYC_APP_EXENAME = 0x58u, CYC_APP_PREVINSTANCE = 0x68u,
    CYC_APP_MAJOR = 0xB8u, CYC_APP_MINOR = 0xC0u, CYC_APP_REVISION = 0xC8u, CYC_APP_TITLE = 0xF8u,
    CYC_FORM_CAPTION = 0x54u, CYC_FORM_SCALE_W = 0x100u, CYC_FORM_SCALE_H = 0x108u,
    CYC_FORM_SHOW = 0x2B0u, CYC_FORM_2B4 = 0x2B4u,
    CYC_CTL_GETTER = 0x2F8u,          // getter of control i at 0x2F8 + 4 i
    CYC_CTL_ENABLED = 0x5Cu, CYC_CTL_WIDTH = 0x84u, CYC_CTL_HEIGHT = 0x8Cu,
    CYC_VB_TRUE = 0xFFFFu,
    CYC_VT_BYREF = 0x4000u,
};

// ---- helpers (CYC) ------------------------------------------------------------------
// The VB Global object, made first when it is Nothing (as before every use).
static inline uint32_t cyc_global(guest_cpu* cpu) {
    if (gm_rd32(gd::VbGlobalObject) == 0) gk_import(cpu, "__vbaNew2", {cyc::ClassGlobal, gd::VbGlobalObject});
    return gm_rd32(gd::VbGlobalObject);
}
// App into the object variable at var (Global slot 0x14); returns it.
static inline uint32_t cyc_app(guest_cpu* cpu, uint32_t var) {
    gk_method(cpu, cyc_global(cpu), CYC_GLOBAL_APP, {var}, cyc::IfaceGlobal);
    return gm_rd32(var);
}
// Set var := Nothing, releasing what it held (IUnknown::Release, as __vbaFreeObj does).
static inline void cyc_free_obj(guest_cpu* cpu, uint32_t var) {
    uint32_t obj = gm_rd32(var);
    gm_wr32(var, 0);
    if (obj) gk_call(cpu, gm_rd32(gm_rd32(obj) + 8u), {obj});
}
// var := obj with a reference of its own (IUnknown::AddRef, as __vbaObjSetAddref does).
static inline void cyc_set_addref(guest_cpu* cpu, uint32_t var, uint32_t obj) {
    if (obj) gk_call(cpu, gm_rd32(gm_rd32(obj) + 4u), {obj});
    cyc_free_obj(cpu, var);
    gm_wr32(var, obj);
}

// Control `index` of the form into the object variable at var; the getter
// hands out a reference of its own.
static inline uint32_t cyc_control(guest_cpu* cpu, uint32_t form, uint32_t index, uint32_t var) {
    uint32_t ctl = gk_call(cpu, gm_rd32(gm_rd32(form) + CYC_CTL_GETTER + 4u * index), {form});
    cyc_free_obj(cpu, var);
    gm_wr32(var, ctl);
    return ctl;
}

// One line of the game log; the text BSTR stays the caller's.
static inline void cyc_log(guest_cpu* cpu, uint32_t text) {
    gk_frame f(cpu, 4);
    gm_wr32(f.at(0), text);
    gk_call(cpu, 0x005761A0u, {f.at(0)});
}

// a & b as a new BSTR, freeing a (the chains of & the game builds).
static inline uint32_t cyc_cat_free(uint32_t a, uint32_t b) {
    uint32_t r = bstr_concat(a, b);
    bstr_free(a);
    return r;
}

// Text equality of two BSTRs (binary comparison, 0 and "" equal).
static inline int cyc_str_eq(uint32_t a, uint32_t b) { return bstr_cmp(a, b, 0) == 0; }

// Trim$: spaces at both ends removed; a new BSTR.
static inline uint32_t cyc_trim(uint32_t b) {
    uint32_t n = 0;
    const uint16_t* u = gk_units(b, &n);
    uint32_t a = 0, e = n;
    while (a < e && u[a] == 0x20) a++;
    while (e > a && u[e - 1] == 0x20) e--;
    return gk_substr(b, a, e - a);
}
