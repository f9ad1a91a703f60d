// Drawing quads in groups. Opening a group puts the device into a known
// state (alpha blending with colour keying, no culling, no depth test, point
// filtering, the back buffer as target) and forgets the state cache; each
// draw then changes the blend, the filter and the texture only when they
// differ from what it last set, unless KeyToggle51C asks for every state on
// every call. The cache is keyed by entry index, not by surface.
#include "game/media/media_internal.h"

namespace {

using SD = rec::SpriteDefRecord;

// These numbers go to the device unchanged, so they have to stay the values Direct3D 7 defines.
enum : uint32_t {
    RS_ANTIALIAS = 2, RS_ZENABLE = 7, RS_SRCBLEND = 19, RS_DESTBLEND = 20, RS_CULLMODE = 22,
    RS_ALPHABLENDENABLE = 27, RS_COLORKEYENABLE = 41, RS_COLORKEYBLENDENABLE = 144, RS_CLIPPLANEENABLE = 152,
    BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, CULL_NONE = 1,
    TSS_ALPHAOP = 4, TOP_MODULATE = 4, TSS_MAGFILTER = 16, TFG_POINT = 1, TFG_LINEAR = 2, TSS_MIPFILTER = 18,
    MIP_FILTER = 2,
    // 452 is 4 + 64 + 128 + 256: transformed position with rhw, diffuse colour, specular colour
    // and one texture coordinate pair. It has to match the layout of the vertices stored in the
    // sprite entry.
    PT_TRIANGLESTRIP = 5, FVF_TLVERTEX = 452, QUAD_VERTICES = 4,
    D3D_TRUE = 0xFFFFFFFFu,
};

gk_site s_draw = {"g_005072D0 sprite", 0};

inline void rs(guest_cpu* cpu, uint32_t dev, uint32_t state, uint32_t v) {
    gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERSTATE, {state, v}, GK_IFACE_D3DDEVICE7);
}
// Works on texture stage 0 only, the same stage the draw procedure binds its texture to.
inline void tss(guest_cpu* cpu, uint32_t dev, uint32_t type, uint32_t v) {
    gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURESTAGESTATE, {0, type, v}, GK_IFACE_D3DDEVICE7);
}

}  // namespace

// ---- open a drawing group ------------------------------------------------------------------------
void g_00506EA0(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    uint32_t dev = gm_rd32(gd::Direct3DDeviceObject);
    // Begins the scene that g_005071C0 ends; the two calls have to stay paired around the draws.
    gk_method(cpu, dev, GK_D3DDEVICE7_BEGINSCENE, {}, GK_IFACE_D3DDEVICE7);
    rs(cpu, dev, RS_ALPHABLENDENABLE, D3D_TRUE);
    rs(cpu, dev, RS_COLORKEYENABLE, D3D_TRUE);
    rs(cpu, dev, RS_COLORKEYBLENDENABLE, D3D_TRUE);
    // Normal blending: a source alpha of 0.25 gives a quarter of the sprite plus three quarters of
    // what is already in the target.
    rs(cpu, dev, RS_SRCBLEND, BLEND_SRCALPHA);
    rs(cpu, dev, RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Without culling, a quad still shows when its corners are given mirrored, which reverses the
    // winding of its triangles.
    rs(cpu, dev, RS_CULLMODE, CULL_NONE);
    rs(cpu, dev, RS_ANTIALIAS, 0);
    rs(cpu, dev, RS_CLIPPLANEENABLE, 0);
    rs(cpu, dev, RS_ZENABLE, 0);
    // The cache has to agree with the states just sent: 0 stands for the inverse-alpha destination
    // factor set above.
    gm_wr16(me + me::CurBlendOn, 0);
    // All bits set reads back as -1, which is no table index, so the first draw of a group binds
    // its texture even if the previous group ended on the same entry.
    gm_wr32(me + me::CurTexture, 0xFFFFFFFFu);
    tss(cpu, dev, TSS_ALPHAOP, TOP_MODULATE);
    tss(cpu, dev, TSS_MIPFILTER, MIP_FILTER);
    tss(cpu, dev, TSS_MAGFILTER, TFG_POINT);
    // This resets the requested filter as well as the cached one, so a caller that wants linear
    // filtering has to set TextureFilterLinear after opening the group.
    gm_wr16(me + me::TextureFilterLinear, 0);
    gm_wr16(me + me::CurTextureFilter, 0);
    gk_method(cpu, dev, GK_D3DDEVICE7_SETRENDERTARGET, {gm_rd32(me + me::BackBuffer)}, GK_IFACE_D3DDEVICE7);
    RET(1, 0);
}

// ---- close a drawing group ----------------------------------------------------------------------
void g_005071C0(guest_cpu* cpu) {
    uint32_t dev = gm_rd32(gd::Direct3DDeviceObject);
    // Only these three states are switched off. Blend factors, culling and filters stay as they
    // were last set until the next group opens.
    rs(cpu, dev, RS_COLORKEYBLENDENABLE, 0);
    rs(cpu, dev, RS_COLORKEYENABLE, 0);
    rs(cpu, dev, RS_ALPHABLENDENABLE, 0);
    gk_method(cpu, dev, GK_D3DDEVICE7_ENDSCENE, {}, GK_IFACE_D3DDEVICE7);
    RET(1, 0);
}

// ---- draw one quad ---------------------------------------------------------------------------------
void g_005072D0(guest_cpu* cpu) {
    enum : uint32_t { L_LOCK = 0, L_BYTES = 4 };
    uint32_t me = ARG(0), additive_ref = ARG(2);
    int32_t index = ARGI(1);
    // The index is checked before the frame is created, which is why this early exit uses RET and
    // not f.ret.
    uint32_t e = media_sprite(index, &s_draw);
    if (!e) { RET(3, 0); return; }
    gk_frame f(cpu, L_BYTES);
    uint32_t dev = gm_rd32(gd::Direct3DDeviceObject);
    uint16_t additive = gm_rd16(additive_ref);
    // The forced path also updates the cache fields, so when the toggle goes off in the middle of
    // a group the comparisons below start from what the device really has.
    if (gm_rd16(me + me::KeyToggle51C) != 0) {
        rs(cpu, dev, RS_SRCBLEND, BLEND_SRCALPHA);
        rs(cpu, dev, RS_DESTBLEND, additive != 0 ? gm_rd32(me + me::DestBlendFactor) : (uint32_t)BLEND_INVSRCALPHA);
        gm_wr16(me + me::CurBlendOn, additive);
        tss(cpu, dev, TSS_ALPHAOP, TOP_MODULATE);
        tss(cpu, dev, TSS_MAGFILTER, gm_rd16(me + me::TextureFilterLinear) != 0 ? TFG_LINEAR : TFG_POINT);
        gm_wr16(me + me::CurTextureFilter, gm_rd16(me + me::TextureFilterLinear));
        gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURE, {0, gm_rd32(e + SD::Surface)}, GK_IFACE_D3DDEVICE7);
        gm_wr32(me + me::CurTexture, (uint32_t)index);
        tss(cpu, dev, TSS_MIPFILTER, MIP_FILTER);
    } else {
        // The raw words are compared. As long as additive stays the same no factor is sent, so a
        // changed DestBlendFactor reaches the device only at the next switch to additive.
        if (additive != gm_rd16(me + me::CurBlendOn)) {
            rs(cpu, dev, RS_SRCBLEND, BLEND_SRCALPHA);
            if (additive != 0) {
                rs(cpu, dev, RS_DESTBLEND, gm_rd32(me + me::DestBlendFactor));
                gm_wr16(me + me::CurBlendOn, GK_TRUE);
            } else {
                rs(cpu, dev, RS_DESTBLEND, BLEND_INVSRCALPHA);
                gm_wr16(me + me::CurBlendOn, 0);
            }
        }
        if (gm_rd16(me + me::TextureFilterLinear) != gm_rd16(me + me::CurTextureFilter)) {
            tss(cpu, dev, TSS_MAGFILTER, gm_rd16(me + me::TextureFilterLinear) != 0 ? TFG_LINEAR : TFG_POINT);
            gm_wr16(me + me::CurTextureFilter, gm_rd16(me + me::TextureFilterLinear));
        }
        // Drawing entries 5, 5, 8, 5 binds a texture three times; only the second draw skips it.
        if (gm_rdi32(me + me::CurTexture) != index) {
            gk_method(cpu, dev, GK_D3DDEVICE7_SETTEXTURE, {0, gm_rd32(e + SD::Surface)}, GK_IFACE_D3DDEVICE7);
            gm_wr32(me + me::CurTexture, (uint32_t)index);
        }
    }
    // The array is locked while the device reads vertices straight out of the element, so it
    // cannot be resized meanwhile. The element address is looked up again under the lock.
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), sa});
    uint32_t ve = gk_elem(sa, index);
    // Four strip vertices make two triangles, V0 V1 V2 and V1 V2 V3, which share the V1 to V2
    // diagonal; this relies on the corner order the quad methods write.
    if (ve)
        gk_method(cpu, dev, GK_D3DDEVICE7_DRAWPRIMITIVE, {PT_TRIANGLESTRIP, FVF_TLVERTEX, ve + SD::Quad, QUAD_VERTICES, 0},
                  GK_IFACE_D3DDEVICE7);
    // Runs even when nothing was drawn; an array left locked would make a later ReDim Preserve of
    // SpriteDefs, as in g_005296B0, fail.
    gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    f.ret(3, 0);
}
