// The display's pixel format and surface state: the conversion factors of a
// colour mask, whether the back buffer takes raster-operation blits, whether
// the display can be drawn to, native colours and their bytes, and two small
// wrappers (lower the priority with a log line, restore the surfaces).
#include <cmath>
#include "game/media/media_internal.h"

namespace {

enum : uint32_t {
    DESC_SIZE = 232u,                 // DDSURFACEDESC2 as DirectX 7 for Visual Basic lays it out
    DESC_FLAGS = 4u, DESC_HEIGHT = 8u, DESC_WIDTH = 0xCu,
    DDSD_HEIGHT_WIDTH = 6u,
    BLTFX_FLAGS = 0x1020000u,         // DDBLT_ROP | DDBLT_WAIT
};

}  // namespace

// ---- raster-operation test ------------------------------------------------------------------
void g_004D0720(guest_cpu* cpu) {
    enum : uint32_t { L_DESC = 0, L_RECT = DESC_SIZE, L_SURF = L_RECT + 16, L_RESULT = L_SURF + 4, L_BYTES = L_RESULT + 4 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), surface_ref = f.arg(1), rop_ref = f.arg(2), ret = f.arg(3);
    gm_wr32(f.at(L_DESC + DESC_FLAGS), DDSD_HEIGHT_WIDTH);
    gm_wr32(f.at(L_DESC + DESC_HEIGHT), 1);
    gm_wr32(f.at(L_DESC + DESC_WIDTH), 1);
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_CREATESURFACE, {f.at(L_DESC), f.at(L_SURF)},
              GK_IFACE_DIRECTDRAW7);
    media_rect(f.at(L_RECT), 0, 0, 1, 1);
    gm_wr32(me + me::TextRenderValue, gm_rd32(rop_ref));
    gk_method(cpu, gm_rd32(surface_ref), GK_DDSURFACE7_BLTFX,
              {f.at(L_RECT), gm_rd32(f.at(L_SURF)), f.at(L_RECT), BLTFX_FLAGS, me + me::RopBlitFx, f.at(L_RESULT)},
              GK_IFACE_DDSURFACE7);
    gm_wr16(ret, gm_rd32(f.at(L_RESULT)) == 0 ? GK_TRUE : GK_FALSE);
    gk_obj_free(cpu, f.at(L_SURF));
    f.ret(4, 0);
}

// ---- native colour and colour bytes ---------------------------------------------------------
void g_004D08D0(guest_cpu* cpu) {
    uint32_t me = ARG(0), ret = ARG(4);
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    int32_t r = gk_idiv(cpu, gm_rdi32(ARG(1)), gm_rdi32(me + me::RedDivisor), 0x004D08D0u);
    int32_t v = r * gm_rdi32(me + me::RedMultiplier);
    int32_t g = gk_idiv(cpu, gm_rdi32(ARG(2)), gm_rdi32(me + me::GreenDivisor), 0x004D08D0u);
    v = gk_add32(v, g * gm_rdi32(me + me::GreenMultiplier));
    int32_t b = gk_idiv(cpu, gm_rdi32(ARG(3)), gm_rdi32(me + me::BlueDivisor), 0x004D08D0u);
    v = gk_add32(v, b * gm_rdi32(me + me::BlueMultiplier));
    gm_wr32(ret, (uint32_t)v);
    RET(5, 0);
}

void g_004D09C0(guest_cpu* cpu) {
    gm_wr32(ARG(2), (uint32_t)((gm_rdi32(ARG(1)) / 256) & 255));
    RET(3, 0);
}

void g_004D0A40(guest_cpu* cpu) {
    gm_wr32(ARG(2), gm_rd32(ARG(1)) & 255u);
    RET(3, 0);
}

// ---- conversion factors of a colour mask ----------------------------------------------------
// The lowest run of set bits: its position gives the multiplier, its width
// the divisor. A zero mask has no run: divisor 256, multiplier 1 (the plain
// loop would never end).
void g_004D0AB0(guest_cpu* cpu) {
    int32_t mask = ARGI(1);
    uint32_t divisor = ARG(2), multiplier = ARG(3);
    int32_t shift = 0, width = 0;
    while (mask != 0 && (mask & 1) == 0) {
        shift++;
        mask /= 2;
    }
    while ((mask & 1) == 1) {
        width++;
        mask /= 2;
    }
    gm_wr32(divisor, (uint32_t)gk_fpi4(cpu, std::pow(2.0, (double)(8 - width))));
    gm_wr32(multiplier, (uint32_t)gk_fpi4(cpu, std::pow(2.0, (double)shift)));
    RET(4, 0);
}

// ---- log and lower priority, restore surfaces --------------------------------------------------
void g_004D0B40(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(lit::LowerPriorityLog));
    gk_form1(cpu, me, f1::g_00529550, {});
    RET(1, 0);
}

void g_004D0C00(guest_cpu* cpu) {
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_RESTOREALLSURFACES, {}, GK_IFACE_DIRECTDRAW7);
    RET(1, 0);
}

// ---- display-ready test -------------------------------------------------------------------------
void g_004D0CD0(guest_cpu* cpu) {
    enum : uint32_t { L_RESULT = 0, L_STATE = 4, L_BYTES = 8 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0), ret = f.arg(1);
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_TESTCOOPERATIVELEVEL, {f.at(L_RESULT)}, GK_IFACE_DIRECTDRAW7);
    gk_method(cpu, me, FORM_WINDOWSTATE, {f.at(L_STATE)}, GK_IFACE_FORM);
    bool ready;
    if (gm_rd32(f.at(L_RESULT)) == 0 && gm_rd16(f.at(L_STATE)) != VB_MINIMIZED) ready = true;
    else ready = gm_rd32(gd::GameState) == GAMESTATE_QUIT;
    gm_wr16(ret, ready ? GK_TRUE : GK_FALSE);
    f.ret(2, 0);
}
