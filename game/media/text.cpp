// GDI text on a surface's device context: the game font made and selected,
// a text written in given colours with a transparent or opaque background,
// a text measured, and the previous font restored with the game font deleted.
// One game font is current at a time (GameFont, PreviousFont).
#include "game/media/media_internal.h"
#include "vbrt/bstr.h"

namespace {

// Declare stubs of the gdi32 functions.
enum : uint32_t {
    DECL_TEXTOUT = 0x0041025Cu, DECL_SETBKMODE = 0x0041035Cu, DECL_CREATEFONT = 0x004103A0u,
    DECL_SETBKCOLOR = 0x0041040Cu, DECL_SETTEXTCOLOR = 0x00410454u, DECL_DELETEOBJECT = 0x00410534u,
    DECL_SELECTOBJECT = 0x0041057Cu, DECL_TEXTEXTENT = 0x004105CCu,
};
enum : uint32_t {
    BK_TRANSPARENT = 1, BK_OPAQUE = 2,
    FW_NORMAL = 400, OUT_TT_PRECIS = 7, CLIP_LH_ANGLES = 0x10, PROOF_QUALITY = 2, FF_PITCH = 4,
    VB_TRUE_WORD = 0xFFFFu,
};

inline uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(v & 0xFFFFu); }

}  // namespace

// ---- write a text ------------------------------------------------------------------------------
void g_0057DD50(guest_cpu* cpu) {
    uint32_t text_ref = ARG(0), x = ARG(1), y = ARG(2), dc_ref = ARG(3), fg = ARG(4), bg = ARG(5), opaque = ARG(6);
    uint32_t dc = gm_rd32(dc_ref);
    if (gm_rd16(opaque) == VB_TRUE_WORD) {
        gk_declare(cpu, DECL_SETBKMODE, {dc, BK_OPAQUE});
        gk_declare(cpu, DECL_SETBKCOLOR, {dc, gm_rd32(bg)});
    } else {
        gk_declare(cpu, DECL_SETBKMODE, {dc, BK_TRANSPARENT});
    }
    gk_declare(cpu, DECL_SETTEXTCOLOR, {gm_rd32(dc_ref), gm_rd32(fg)});
    uint32_t text = gm_rd32(text_ref);
    uint32_t ansi = bstr_to_bytestr(text);
    gk_declare(cpu, DECL_TEXTOUT, {gm_rd32(dc_ref), sext16(x), sext16(y), ansi, bstr_len(text)});
    bstr_free(ansi);
    RET(7, 0);
}

// ---- create and select the game font -------------------------------------------------------------
// The options' character set applies only to the one language that needs it.
void g_0057DE40(guest_cpu* cpu) {
    uint32_t dc_ref = ARG(0), face_ref = ARG(1), height = ARG(2);
    uint32_t face = bstr_dup(gm_rd32(face_ref));
    uint32_t charset = gk_str_eq(gk_lit_bstr(lit::CharsetLanguage), gm_rd32(gd::LanguageCode)) ? gm_rd32(gd::FontCharset) : 0u;
    uint32_t ansi = bstr_to_bytestr(face);
    gm_wr32(gd::GameFont, gk_declare(cpu, DECL_CREATEFONT,
                                     {sext16(height), 0, 0, 0, FW_NORMAL, 0, 0, 0, charset, OUT_TT_PRECIS,
                                      CLIP_LH_ANGLES, PROOF_QUALITY, FF_PITCH, ansi}));
    bstr_free(ansi);
    bstr_free(face);
    gm_wr32(gd::PreviousFont, gk_declare(cpu, DECL_SELECTOBJECT, {gm_rd32(dc_ref), gm_rd32(gd::GameFont)}));
    RET(3, 0);
}

// ---- restore the previous font ------------------------------------------------------------------
void g_0057DF40(guest_cpu* cpu) {
    uint32_t dc_ref = ARG(0);
    if (gm_rd32(gd::PreviousFont) != 0)
        gm_wr32(gd::GameFont, gk_declare(cpu, DECL_SELECTOBJECT, {gm_rd32(dc_ref), gm_rd32(gd::PreviousFont)}));
    gk_declare(cpu, DECL_DELETEOBJECT, {gm_rd32(gd::GameFont)});
    RET(1, 0);
}

// ---- measure a text -------------------------------------------------------------------------------
void g_0057DF80(guest_cpu* cpu) {
    enum : uint32_t { L_SIZE = 0, L_BYTES = 8 };
    gk_frame f(cpu, L_BYTES);
    uint32_t dc = f.arg(0), text_ref = f.arg(1), w = f.arg(2), h = f.arg(3);
    uint32_t text = gm_rd32(text_ref);
    uint32_t ansi = bstr_to_bytestr(text);
    gk_declare(cpu, DECL_TEXTEXTENT, {dc, ansi, bstr_len(text), f.at(L_SIZE)});
    bstr_free(ansi);
    gm_wrf(w, (float)gm_rdi32(f.at(L_SIZE)));
    gm_wrf(h, (float)gm_rdi32(f.at(L_SIZE) + 4));
    f.ret(4, 0);
}
