// The guest vtable of every emulated DirectX class, as the game reaches it
// with every family installed the way start-up installs it: slot count,
// which slots have a method, and which of the seven shared IUnknown/IDispatch
// slots a class replaces with its own.
#include "kit/dx7_kit.h"
#include "dx7/blit.h"
#include "dx7/d3d.h"
#include "dx7/raster.h"
#include "dx7/dinput.h"
#include "dx7/dsound.h"
#include "dx7/dx7.h"
#include "dx7/lock.h"
#include "dx7/present.h"
#include "vbrt/vbc.h"
#include <SDL2/SDL_stdinc.h>
#include <vector>

namespace {

// One method of a class: its slot, the DirectX name of the method (or what
// the stub is), and the host function that must sit in that slot. Written
// down from the classes' documented layouts, not from the row arrays of
// dx7/, so a row that moves, vanishes or points at the wrong function fails.
struct method { uint32_t off; const char* name; host_fn fn; };

// Expected shape of one class. A slot number is its offset divided by 4, so 71 slots end at offset
// 0x118.
struct layout {
    const char* name;
    int slots;
    bool shared;                  // the seven shared stubs in slots 0x00-0x18
    std::vector<method> methods;  // every slot with a method of the class itself
};

// Takes the function before the name, while the struct stores the name first; swapping them in a
// row does not compile.
#define M(off, fn, name) method{(off), (name), (fn)}
// A slot that is neither listed here nor covered by the shared stubs must be empty, so a newly
// added method needs a row too. Listed methods win over shared ones, as with surf_Release at 0x08
// and surf_Blt at 0x18. The two classes for released objects have no methods at all, not even the
// shared ones. Their sizes cover the live classes: 72 slots against at most 71 elsewhere, and 27
// for the sound buffer's 27.
const layout k_layouts[] = {
    {"objeto DirectX já liberado", 72, false, {}},
    {"IDirectX7", 58, true,
     {M(0x10, dx_DirectDrawCreate, "DirectDrawCreate"), M(0x18, dx_DirectSoundCreate, "DirectSoundCreate"),
      M(0x28, dx_DirectInputCreate, "DirectInputCreate"), M(0xB0, dx_TickCount, "TickCount"),
      M(0xC4, dx_GetWindowRect, "GetWindowRect"), M(0xDC, dx_CreateD3DTLVertex, "CreateD3DTLVertex")}},
    {"DirectDraw7", 34, true,
     {M(0x14, dd_CreateClipper, "CreateClipper"), M(0x1C, dd_CreateSurface, "CreateSurface"),
      M(0x20, dd_CreateSurfaceFromFile, "CreateSurfaceFromFile"), M(0x2C, dd_Stub, "no-argument stub"),
      M(0x38, dd_GetDirect3D, "GetDirect3D"), M(0x6C, dd_Stub, "no-argument stub"),
      M(0x70, dd_Stub, "no-argument stub"), M(0x74, dd_SetCooperativeLevel, "SetCooperativeLevel"),
      M(0x78, dd_SetDisplayMode, "SetDisplayMode"), M(0x7C, dd_TestCooperativeLevel, "TestCooperativeLevel")}},
    {"DirectDrawSurface7", 71, true,
     {M(0x08, surf_Release, "Release"), M(0x18, surf_Blt, "Blt"), M(0x1C, surf_BltColorFill, "BltColorFill"),
      M(0x20, surf_BltFast, "BltFast"), M(0x24, surf_BltFx, "BltFx"), M(0x4C, surf_Flip, "Flip"),
      M(0x50, surf_GetAttachedSurface, "GetAttachedSurface"), M(0x68, surf_GetDC, "GetDC"),
      M(0x9C, surf_GetPixelFormat, "GetPixelFormat"), M(0xA0, surf_GetSurfaceDesc, "GetSurfaceDesc"),
      M(0xA8, surf_isLost, "isLost"), M(0xAC, surf_Lock, "Lock"), M(0xB0, surf_ReleaseDC, "ReleaseDC"),
      M(0xB8, surf_SetClipper, "SetClipper"), M(0xBC, surf_SetColorKey, "SetColorKey"),
      M(0xD4, surf_SetFontTransparency, "SetFontTransparency"), M(0xD8, surf_SetForeColor, "SetForeColor"),
      M(0xE4, surf_Unlock, "Unlock"), M(0xF8, surf_GetLockedArray, "GetLockedArray")}},
    {"DirectDrawClipper", 11, true, {M(0x24, clip_SetHWnd, "SetHWnd")}},
    {"Direct3D7", 11, true, {M(0x14, d3d_CreateDevice, "CreateDevice"), M(0x20, d3d_GetDevicesEnum, "GetDevicesEnum")}},
    {"Direct3DDevice7", 54, true,
     {M(0x18, dev_Stub, "no-argument stub"), M(0x24, dev_Clear, "Clear"), M(0x38, dev_DrawPrimitive, "DrawPrimitive"),
      M(0x40, dev_Stub, "no-argument stub"), M(0x60, dev_GetRenderState, "GetRenderState"),
      M(0x64, dev_GetRenderTarget, "GetRenderTarget"), M(0x98, dev_SetRenderState, "SetRenderState"),
      M(0x9C, dev_SetRenderTarget, "SetRenderTarget"), M(0xA0, dev_SetTexture, "SetTexture"),
      M(0xA4, dev_SetTextureStageState, "SetTextureStageState"), M(0xC8, dev_GetDeviceGuid, "GetDeviceGuid")}},
    {"Direct3DEnumDevices", 8, true,
     {M(0x0C, en_GetGuid, "GetGuid"), M(0x10, en_GetDescription, "GetDescription"), M(0x14, en_GetName, "GetName"),
      M(0x1C, en_GetCount, "GetCount")}},
    {"DirectInput", 9, true,
     {M(0x14, di_CreateDevice, "CreateDevice"), M(0x18, di_GetDIEnumDevices, "GetDIEnumDevices")}},
    {"DirectInputDevice", 31, true,
     {M(0x14, di_dev_Stub0, "stub without arguments"), M(0x1C, di_dev_GetCapabilities, "GetCapabilities"),
      M(0x28, di_dev_GetDeviceStateKeyboard, "GetDeviceStateKeyboard"),
      M(0x30, di_dev_GetDeviceStateJoystick, "GetDeviceStateJoystick"), M(0x48, di_dev_Stub2, "stub, two arguments"),
      M(0x4C, di_dev_Stub1, "stub, one argument"), M(0x58, di_dev_Stub2, "stub, two arguments"),
      M(0x5C, di_dev_Stub0, "stub without arguments"), M(0x60, di_dev_Stub0, "stub without arguments"),
      M(0x64, di_dev_NotImpl2, "E_NOTIMPL stub, two arguments"), M(0x70, di_dev_Stub1, "stub, one argument"),
      M(0x78, di_dev_GetEffectsEnum, "GetEffectsEnum")}},
    {"DirectInputEnumDevices", 5, true, {M(0x0C, di_enum_GetItem, "GetItem"), M(0x10, di_enum_GetCount, "GetCount")}},
    {"DirectSound", 13, true,
     {M(0x18, ds_CreateSoundBufferFromFile, "CreateSoundBufferFromFile"),
      M(0x28, ds_SetCooperativeLevel, "SetCooperativeLevel")}},
    {"DirectSoundBuffer", 27, true,
     {M(0x08, buf_Release, "Release"), M(0x20, buf_GetCurrentPosition, "GetCurrentPosition"),
      M(0x28, buf_GetVolume, "GetVolume"), M(0x2C, buf_GetPan, "GetPan"), M(0x30, buf_GetFrequency, "GetFrequency"),
      M(0x34, buf_GetStatus, "GetStatus"), M(0x44, buf_Play, "Play"),
      M(0x48, buf_SetCurrentPosition, "SetCurrentPosition"), M(0x50, buf_SetVolume, "SetVolume"),
      M(0x54, buf_SetPan, "SetPan"), M(0x58, buf_SetFrequency, "SetFrequency"), M(0x5C, buf_Stop, "Stop")}},
    {"DirectSoundBuffer já liberado", 27, false, {}},
};
#undef M

// Indexed by slot number, so the order is fixed: QueryInterface, AddRef and Release at 0x00 to
// 0x08, then the four IDispatch methods at 0x0C to 0x18. Counting the object, GetTypeInfo,
// GetIDsOfNames and Invoke take 4, 6 and 9 words, matching the numbers in the last three stub
// names.
const host_fn k_shared[7] = {iu_qi, iu_addref, iu_release, id_typeinfocount, id_notimpl4, id_notimpl6, id_notimpl9};

class DxLayout : public DxTest {
protected:
    void SetUp() override {
        // Selects SDL's dummy audio driver so that no sound hardware is needed. The final 0 means
        // a driver already chosen in the environment is kept.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Goes straight to KitTest and skips DxTest's own set-up, because the test creates its
        // root itself once the families below are installed.
        KitTest::SetUp();
        dx7_reset_for_tests();
        dsound_reset_for_tests();
        di_reset_for_tests();
        d3d_reset_for_tests();
        lock_reset_for_tests();
        // Frames are thrown away; only the class tables matter to this test.
        dd_set_present_sink([](const gfx_tex*, const void*, int, int) {});
        // The installs follow all of the resets, so no reset can undo a family that was just
        // registered.
        ds_install();
        di_install();
        lock_install();
        d3d_install();
    }
    void TearDown() override {
        // The families are reset before the base class tears down what they were built on.
        d3d_reset_for_tests();
        di_reset_for_tests();
        dsound_reset_for_tests();
        DxTest::TearDown();
    }
    // Looks a class up by name among those built so far and returns null if there is none. It goes
    // through the whole list instead of stopping at the first hit, so that a class built twice is
    // reported.
    static vbc* find(const char* name) {
        vbc* hit = nullptr;
        for (int i = 0; i < g_nclasses; i++)
            if (strcmp(g_classes[i]->name, name) == 0) {
                EXPECT_EQ(hit, nullptr) << name << " is built twice";
                hit = g_classes[i];
            }
        return hit;
    }
};

TEST_F(DxLayout, EveryClassHasItsSlotsAndMethods) {
    // Every family through the route the game takes to it.
    uint32_t root = dx7_create();
    ASSERT_NE(root, 0u);
    uint32_t res = dx_result();
    // These calls make the families build their classes, which find can see only afterwards.
    // Asserting each status makes a family that failed to install stop here, not show up later as
    // an absent class.
    ASSERT_EQ(dx_call(root, 0x10, {0, res}), 0u);
    // Must be read now, since the next calls reuse the same result cell.
    uint32_t ddraw = gm_rd32(res);
    ASSERT_EQ(dx_call(root, 0x18, {0, res}), 0u);
    ASSERT_EQ(dx_call(root, 0x28, {res}), 0u);
    ASSERT_EQ(dx_call(ddraw, 0x38, {res}), 0u);

    for (const layout& l : k_layouts) {
        SCOPED_TRACE(l.name);
        vbc* c = find(l.name);
        // Stops the whole test, because everything below reads through c; the layouts after this
        // one are then not checked.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->nslots, l.slots);
        // Runs over the class's real slot count, not the expected one, so a wrong count is
        // reported above without reading past the class's own arrays.
        for (int i = 0; i < c->nslots; i++) {
            uint32_t off = 4u * (uint32_t)i;
            host_fn fn = c->fns[i];
            const method* own = nullptr;
            for (const method& m : l.methods)
                if (m.off == off) own = &m;
            // The class's own method is tried before the shared stub. At offset 0x08, slot 2, the
            // surface class must hold surf_Release, whereas DirectDraw7 has no row there and must
            // hold k_shared[2], iu_release.
            if (own) {
                EXPECT_EQ(fn, own->fn) << own->name << " is not at +0x" << std::hex << off;
            } else if (l.shared && i < 7) {
                EXPECT_EQ(fn, k_shared[i]) << "shared stub missing at +0x" << std::hex << off;
            } else {
                EXPECT_EQ(fn, nullptr) << "unexpected method at +0x" << std::hex << off;
            }
            // Every slot is a thunk into the class dispatcher carrying class and offset.
            uint32_t thunk = gm_rd32(c->vtable + off);
            // Has to stop the test: a smaller address would wrap in the unsigned subtraction below
            // and index far outside g_host.
            ASSERT_GE(thunk, GM_THUNK_BASE);
            // Thunks lie 16 bytes apart, so the distance from the base gives the host table entry:
            // base + 0x230 is entry 35.
            uint32_t t = (thunk - GM_THUNK_BASE) / 16;
            EXPECT_EQ(g_host[t], vbc_dispatch);
            // Class index in the upper 16 bits, byte offset in the lower: index 3 and offset 0x4C
            // give 0x3004C. The shift binds tighter than the OR, and the largest offset here,
            // 0x11C, stays well within 16 bits.
            EXPECT_EQ(g_host_ud[t], (uint32_t)c->index << 16 | off);
        }
    }
}

}  // namespace
