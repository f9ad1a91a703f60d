// The Direct3D7 object, its device enumeration, the device state setters and
// Clear, all through the real guest vtables.
#include "kit/d3d_kit.h"
#include "dx7/d3d.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "dx7/texcache.h"
#include <string>

namespace {

// Adds nothing to D3dTest; the empty class only gives these tests a suite name of their own.
class Device : public D3dTest {};

// The object handed out must be the very d3d the fixture already holds, so its count, the dword at
// offset 4, reads 2 afterwards rather than a second object starting at 1.
TEST_F(Device, GetDirect3DIsOneObjectWithCount) {
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dd, 0x38, {res}), 0u);
    EXPECT_EQ(gm_rd32(res), d3d);
    EXPECT_EQ(gm_rd32(d3d + 4), 2u);
    EXPECT_EQ(vbo_class(d3d), k_d3d);
    EXPECT_STREQ(k_d3d->name, "Direct3D7");
    EXPECT_EQ(k_d3d->nslots, DX_SLOTS_D3D);
    EXPECT_EQ(k_dev->nslots, DX_SLOTS_DEV);
    EXPECT_EQ(k_enum->nslots, DX_SLOTS_ENUM);
}

// Removed bytes include the object pointer: 8 is the object and one argument, 12 the object, an
// index and an out pointer. Indexes start at 1, so with a count of 1 index 2 is already refused.
TEST_F(Device, EnumerationOffersOneDevice) {
    uint32_t res = dx_result();
    int removed = 0;
    ASSERT_EQ(dx_call(d3d, D3D_GETDEVICESENUM, {res}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    uint32_t en = gm_rd32(res);
    ASSERT_EQ(vbo_class(en), k_enum);
    EXPECT_EQ(dx_call(en, ENUM_GETCOUNT, {res}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(res), 1u);
    struct { uint32_t off; const char* text; } rows[] = {
        {ENUM_GETGUID, "IID_IDirect3DHALDevice"},
        {ENUM_GETDESCRIPTION, "Quorb port: rasterizador por software"},
        {ENUM_GETNAME, "Direct3D HAL"},
    };
    for (auto& r : rows) {
        uint32_t out = dx_result();
        EXPECT_EQ(dx_call(en, r.off, {1, out}, &removed), 0u);
        EXPECT_EQ(removed, 12);
        EXPECT_EQ(kit_read_bstr(gm_rd32(out)), r.text);
        // A fresh result cell, since the check below relies on its 0xDEADBEEF filling still being
        // there after the refused call.
        uint32_t bad = dx_result();
        EXPECT_EQ(dx_call(en, r.off, {2, bad}, &removed), DX_E_INVALIDARG);
        EXPECT_EQ(removed, 12);
        EXPECT_EQ(gm_rd32(bad), 0xDEADBEEFu) << "no value for an unknown index";
    }
    EXPECT_EQ(dev_call(DEV_GETDEVICEGUID, {res}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_read_bstr(gm_rd32(res)), "IID_IDirect3DHALDevice");
}

// Each method takes its own arguments off the guest stack, four bytes apiece plus four for the
// object: Clear has six, so (6 + 1) * 4 = 28. A wrong number would leave the guest's stack pointer
// shifted after the call.
TEST_F(Device, MethodsRemoveTheirArguments) {
    uint32_t res = dx_result();
    struct { uint32_t off; std::vector<uint32_t> args; int removed; } rows[] = {
        {DEV_STUB18, {}, 4},
        {DEV_STUB40, {}, 4},
        {DEV_CLEAR, {0, 0, D3DCLEAR_TARGET, 0, 0, 0}, 28},
        {DEV_GETRENDERSTATE, {19, res}, 12},
        {DEV_GETRENDERTARGET, {res}, 8},
        {DEV_SETRENDERSTATE, {22, 1}, 12},
        {DEV_SETRENDERTARGET, {target}, 8},
        {DEV_SETTEXTURE, {0, 0}, 12},
        {DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MINFILTER, 2}, 16},
    };
    for (auto& r : rows) {
        std::vector<uint32_t> v{dev};
        v.insert(v.end(), r.args.begin(), r.args.end());
        // Starts at -1, which no row expects, so a count that was not written cannot pass.
        int removed = -1;
        // The first dword of the object is its vtable's address, and the method's address is read
        // from there at the row's offset.
        EXPECT_EQ(kit_call_v(gm_rd32(gm_rd32(dev) + r.off), v, &removed), 0u) << std::hex << r.off;
        EXPECT_EQ(removed, r.removed) << std::hex << r.off;
    }
}

TEST_F(Device, CreateDeviceOnNonSurfaceFails) {
    uint32_t hr = 0;
    EXPECT_EQ(make_device(0x10000000u, &hr), 0u);
    EXPECT_EQ(hr, DX_E_INVALIDARG);
    EXPECT_EQ(kit_log_count("d3d: CreateDevice(\"IID_IDirect3DHALDevice\") sobre a superfície #-1"), 1);
    EXPECT_EQ(g_st.target, target) << "the state is untouched";
}

// Two stores are compared: the raw table GetRenderState reads, and g_st, which drawing uses. State
// 20 is the destination blend, so before any set the raw value is 0 while g_st already holds
// D3DBLEND_ZERO.
TEST_F(Device, RenderStatesAreRawUntilSetAndResetByCreateDevice) {
    uint32_t res = dx_result();
    dev_call(DEV_GETRENDERSTATE, {20, res});
    EXPECT_EQ(gm_rd32(res), 0u) << "defaults are not in the raw table";
    EXPECT_EQ(g_st.dst_blend, (uint32_t)D3DBLEND_ZERO);
    rs(D3DRENDERSTATE_DESTBLEND, 7);
    dev_call(DEV_GETRENDERSTATE, {20, res});
    EXPECT_EQ(gm_rd32(res), 7u);
    // The cell still holds 7 from the read before, so the 0 shows that the call wrote a value for
    // a state number as high as 300.
    dev_call(DEV_GETRENDERSTATE, {300, res});
    EXPECT_EQ(gm_rd32(res), 0u);

    // Any value but 0 or 1 would do here: 5 has to arrive in g_st as plain 1.
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 5);
    EXPECT_EQ(g_st.blend, 1u);
    ASSERT_NE(make_device(target), 0u);
    EXPECT_EQ(g_st.blend, 0u) << "a new device resets the shared state";
    EXPECT_EQ(g_st.dst_blend, (uint32_t)D3DBLEND_ZERO);
    EXPECT_EQ(g_st.target, target);
}

// Ignored states still return 0, so the log is the only sign of them. A null line means the call
// must log nothing, as for states 7 and 152 set to 0.
TEST_F(Device, SetRenderStateLogsWhatItIgnores) {
    struct { uint32_t n, v; const char* line; } rows[] = {
        {7, 0, nullptr},
        {7, 1, "d3d: SetRenderState(7, 1) ignorado"},
        {2, 3, "d3d: SetRenderState(2, 3) ignorado"},
        {152, 0, nullptr},
        {152, 1, "d3d: SetRenderState(152, 1) ignorado"},
        {8, 3, "d3d: SetRenderState(8, 0x3) não tratado"},
        {22, 1, nullptr},
        {41, 1, nullptr},
    };
    for (auto& r : rows) {
        // Starts the log afresh for each row; otherwise lines of earlier rows would spoil the
        // check for an empty log.
        kit_log_begin();
        EXPECT_EQ(rs(r.n, r.v), 0u);
        if (r.line) EXPECT_EQ(kit_log_count(r.line), 1) << r.n;
        else EXPECT_EQ(kit_log().size(), 0u) << r.n << ": " << kit_log_text();
    }
    EXPECT_EQ(g_st.cull, 1u);
    EXPECT_EQ(g_st.ck_enable, 1u);
}

// On stage 1 the value 1 passes silently for types 1 and 4, while 4 for type 1 is logged as
// ignored. Unhandled settings return 0 as well.
TEST_F(Device, SetTextureStageStateTable) {
    struct { uint32_t stage, t, v; const char* line; } rows[] = {
        {1, 1, 1, nullptr},
        {1, 4, 1, nullptr},
        {1, 1, 4, "d3d: SetTextureStageState(estágio 1, 1, 4) ignorado"},
        {0, 1, 2, "d3d: COLOROP 2 não tratado (usando MODULATE)"},
        {0, 17, 2, nullptr},
        {0, 18, 2, nullptr},
        {0, 4, 4, nullptr},
        {0, 16, 2, nullptr},
        {0, 13, 3, "d3d: SetTextureStageState(0, 13, 3) não tratado"},
    };
    for (auto& r : rows) {
        kit_log_begin();
        EXPECT_EQ(tss(r.stage, r.t, r.v), 0u);
        if (r.line) EXPECT_EQ(kit_log_count(r.line), 1) << r.stage << "," << r.t;
        else EXPECT_EQ(kit_log().size(), 0u) << kit_log_text();
    }
    // The value is kept as set, 2, even though the log line says that MODULATE is used for it.
    EXPECT_EQ(g_st.color_op, 2u);
    EXPECT_EQ(g_st.alpha_op, 4u);
    EXPECT_EQ(g_st.mag_filter, 2u);
}

// The two setters treat a bad address differently: SetTexture succeeds, logs it and leaves no
// texture, while SetRenderTarget fails and keeps the old target.
TEST_F(Device, TextureAndTargetSetters) {
    uint32_t s = dx_create(dd, {.w = 8, .h = 8});
    EXPECT_EQ(set_tex(s), 0u);
    EXPECT_EQ(g_st.texture, s);
    EXPECT_EQ(dev_call(DEV_SETTEXTURE, {1, 0}), 0u);
    EXPECT_EQ(g_st.texture, s) << "later stages are ignored";
    EXPECT_EQ(set_tex(0x10000010u), 0u);
    EXPECT_EQ(kit_log_count("d3d: SetTexture com superfície inválida 0x10000010"), 1);
    EXPECT_EQ(g_st.texture, 0u);

    EXPECT_EQ(dev_call(DEV_SETRENDERTARGET, {0x10000010u}), DX_E_INVALIDARG);
    EXPECT_EQ(g_st.target, target);
    EXPECT_EQ(dev_call(DEV_SETRENDERTARGET, {s}), 0u);
    uint32_t res = dx_result();
    // Read after SetRenderTarget, so the rise by one checked below belongs to GetRenderTarget
    // alone.
    uint32_t before = gm_rd32(s + 4);
    EXPECT_EQ(dev_call(DEV_GETRENDERTARGET, {res}), 0u);
    EXPECT_EQ(gm_rd32(res), s);
    EXPECT_EQ(gm_rd32(s + 4), before + 1);
}

TEST_F(Device, FreeingASurfaceDropsTextureTargetAndCache) {
    uint32_t s = dx_create(dd, {.w = 4, .h = 4});
    dx_fill_all(s, 0x00FF0000);
    set_tex(s);
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFFFFFFFF), 0u);
    EXPECT_EQ(dx_px(target, 1, 1), 0x00FF0000u);
    // Taken before the Release, because the record that holds the number is freed by it and the
    // cache slot is checked afterwards.
    uint32_t num = dx_rec(s)->num;
    EXPECT_TRUE(g_tc[num].valid);
    EXPECT_EQ(dx_call(s, 0x08, {}), 0u);  // Release: count 1 -> 0 frees the record
    EXPECT_EQ(g_st.texture, 0u);
    EXPECT_FALSE(g_tc[num].valid);
    EXPECT_EQ(g_tc[num].texels, nullptr);
    // Blue vertices tell the cases apart: modulated by the red texture they would come out black,
    // and only an untextured quad leaves 0x000000FF.
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFF0000FF), 0u);
    EXPECT_EQ(dx_px(target, 1, 1), 0x000000FFu) << "untextured after the texture was freed";

    dx_call(target, 0x08, {});
    EXPECT_EQ(g_st.target, 0u);
}

TEST_F(Device, ReleaseHookChainsToTheOneBeforeIt) {
    // Static, so that the lambda can count in it without a capture and still convert to a plain
    // function pointer; set to 0 by hand because it outlives one run of the test.
    static int earlier;
    earlier = 0;
    // The order matters: the reset comes first, then the earlier hook is planted, so that
    // d3d_install finds it in place and has something to chain to.
    d3d_reset_for_tests();
    g_dx7_hooks.surf_dropped = [](surf_rec*) { earlier++; };
    d3d_install();
    d3d_install();  // a second install must not chain to itself
    uint32_t s = dx_create(dd, {.w = 4, .h = 4});
    dx_call(s, 0x08, {});
    EXPECT_EQ(earlier, 1);
}

TEST_F(Device, ClearFillsTheWholeTargetInItsFormat) {
    // Set before the surface is created, so that t16 gets 16-bit pixels; the blue 0xFF0000FF then
    // has to be stored as 0x001F, the low five bits.
    g_dd_bpp = 16;
    uint32_t t16 = dx_create(dd, {.w = 5, .h = 3});
    ASSERT_NE(make_device(t16), 0u);
    int frames = g_dx_frames.count;
    int32_t before = dx_rec(t16)->changes;
    // A 1x1 rectangle is passed on purpose: all 15 pixels must still change, since Clear takes no
    // notice of it.
    uint32_t rect = dx_rect(0, 0, 1, 1);
    int removed = 0;
    EXPECT_EQ(dev_call(DEV_CLEAR, {1, rect, D3DCLEAR_TARGET, 0xFF0000FFu, 0, 0}, &removed), 0u);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(dx_px(t16, x, y), 0x001Fu) << x << "," << y;
    EXPECT_EQ(dx_rec(t16)->changes, before + 1);
    EXPECT_EQ(g_dx_frames.count, frames) << "Clear never presents";

    // Depth-only and locked: nothing written, still S_OK.
    EXPECT_EQ(dev_call(DEV_CLEAR, {0, 0, 0x2, 0xFFFFFFFFu, 0, 0}), 0u);
    EXPECT_EQ(dx_px(t16, 0, 0), 0x001Fu);
    // Marks the surface as locked directly in its record. White is asked for, so a pixel still
    // reading 0x001F proves that nothing was written.
    dx_rec(t16)->locked = 1;
    EXPECT_EQ(dev_call(DEV_CLEAR, {0, 0, D3DCLEAR_TARGET, 0xFFFFFFFFu, 0, 0}), 0u);
    EXPECT_EQ(dx_px(t16, 0, 0), 0x001Fu);
    dx_rec(t16)->locked = 0;
}

TEST_F(Device, ClearOfThePrimaryDoesNotPresent) {
    uint32_t prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE});
    ASSERT_NE(prim, 0u);
    ASSERT_NE(make_device(prim), 0u);
    int frames = g_dx_frames.count;
    EXPECT_EQ(dev_call(DEV_CLEAR, {0, 0, D3DCLEAR_TARGET, 0xFF102030u, 0, 0}), 0u);
    // The primary is created without a size, and its last pixel at 800x600 is read; the top byte
    // of the clear colour is stored as 0.
    EXPECT_EQ(dx_px(prim, 799, 599), 0x00102030u);
    EXPECT_EQ(g_dx_frames.count, frames);
}

}  // namespace
