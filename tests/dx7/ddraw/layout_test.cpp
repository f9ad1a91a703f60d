// The guest vtable of every emulated DirectX class, as the game reaches it
// with every family installed the way start-up installs it: slot count,
// which slots have a method, and which of the seven shared IUnknown/IDispatch
// slots a class replaces with its own.
#include "kit/dx7_kit.h"
#include "dx7/d3d.h"
#include "dx7/dinput.h"
#include "dx7/dsound.h"
#include "dx7/dx7.h"
#include "dx7/lock.h"
#include "dx7/present.h"
#include "vbrt/vbc.h"
#include <SDL2/SDL_stdinc.h>
#include <set>

namespace {

struct layout {
    const char* name;
    int slots;
    bool shared;                  // the seven shared stubs in slots 0x00-0x18
    std::set<uint32_t> methods;   // byte offsets with a method of the class itself
};

const layout k_layouts[] = {
    {"objeto DirectX já liberado", 72, false, {}},
    {"IDirectX7", 58, true, {0x10, 0x18, 0x28, 0xB0, 0xC4, 0xDC}},
    {"DirectDraw7", 34, true, {0x14, 0x1C, 0x20, 0x2C, 0x38, 0x6C, 0x70, 0x74, 0x78, 0x7C}},
    {"DirectDrawSurface7", 71, true,
     {0x08, 0x18, 0x1C, 0x20, 0x24, 0x4C, 0x50, 0x9C, 0xA0, 0xA8, 0xB8, 0xBC, 0x68, 0xAC, 0xB0, 0xD4, 0xD8, 0xE4,
      0xF8}},
    {"DirectDrawClipper", 11, true, {0x24}},
    {"Direct3D7", 11, true, {0x14, 0x20}},
    {"Direct3DDevice7", 54, true, {0x18, 0x40, 0x24, 0x38, 0x60, 0x64, 0x98, 0x9C, 0xA0, 0xA4, 0xC8}},
    {"Direct3DEnumDevices", 8, true, {0x0C, 0x10, 0x14, 0x1C}},
    {"DirectInput", 9, true, {0x14, 0x18}},
    {"DirectInputDevice", 31, true,
     {0x1C, 0x28, 0x30, 0x78, 0x14, 0x48, 0x4C, 0x58, 0x5C, 0x60, 0x64, 0x70}},
    {"DirectInputEnumDevices", 5, true, {0x0C, 0x10}},
    {"DirectSound", 13, true, {0x18, 0x28}},
    {"DirectSoundBuffer", 27, true,
     {0x08, 0x20, 0x28, 0x2C, 0x30, 0x34, 0x44, 0x48, 0x50, 0x54, 0x58, 0x5C}},
    {"DirectSoundBuffer já liberado", 27, false, {}},
};

const host_fn k_shared[7] = {iu_qi, iu_addref, iu_release, id_typeinfocount, id_notimpl4, id_notimpl6, id_notimpl9};

class DxLayout : public DxTest {
protected:
    void SetUp() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        KitTest::SetUp();
        dx7_reset_for_tests();
        dsound_reset_for_tests();
        di_reset_for_tests();
        d3d_reset_for_tests();
        lock_reset_for_tests();
        dd_set_present_sink([](const gfx_tex*, const void*, int, int) {});
        ds_install();
        di_install();
        lock_install();
        d3d_install();
    }
    void TearDown() override {
        d3d_reset_for_tests();
        di_reset_for_tests();
        dsound_reset_for_tests();
        DxTest::TearDown();
    }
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
    ASSERT_EQ(dx_call(root, 0x10, {0, res}), 0u);
    uint32_t ddraw = gm_rd32(res);
    ASSERT_EQ(dx_call(root, 0x18, {0, res}), 0u);
    ASSERT_EQ(dx_call(root, 0x28, {res}), 0u);
    ASSERT_EQ(dx_call(ddraw, 0x38, {res}), 0u);

    for (const layout& l : k_layouts) {
        SCOPED_TRACE(l.name);
        vbc* c = find(l.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->nslots, l.slots);
        for (int i = 0; i < c->nslots; i++) {
            uint32_t off = 4u * (uint32_t)i;
            host_fn fn = c->fns[i];
            bool own = l.methods.count(off) != 0;
            if (own) {
                EXPECT_NE(fn, nullptr) << "no method at +0x" << std::hex << off;
                if (i < 7) {
                    EXPECT_NE(fn, k_shared[i]) << "shared stub left at +0x" << std::hex << off;
                }
            } else if (l.shared && i < 7) {
                EXPECT_EQ(fn, k_shared[i]) << "shared stub missing at +0x" << std::hex << off;
            } else {
                EXPECT_EQ(fn, nullptr) << "unexpected method at +0x" << std::hex << off;
            }
            // Every slot is a thunk into the class dispatcher carrying class and offset.
            uint32_t thunk = gm_rd32(c->vtable + off);
            ASSERT_GE(thunk, GM_THUNK_BASE);
            uint32_t t = (thunk - GM_THUNK_BASE) / 16;
            EXPECT_EQ(g_host[t], vbc_dispatch);
            EXPECT_EQ(g_host_ud[t], (uint32_t)c->index << 16 | off);
        }
    }
}

}  // namespace
