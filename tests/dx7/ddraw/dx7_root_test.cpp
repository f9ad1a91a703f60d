// The root object, the class layouts as the game reaches them, and the
// calling convention (bytes removed, values through the last argument).
#include "kit/dx7_kit.h"
#include "dx7/classes.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include "vbrt/vbc.h"

namespace {

// Adds nothing to DxTest; the tests work on its dx (the root object) and dd (the DirectDraw object
// already obtained from it).
class Dx7Root : public DxTest {};

TEST_F(Dx7Root, EveryNewGivesItsOwnRootButOneDirectDraw) {
    uint32_t dx2 = dx7_create();
    ASSERT_NE(dx2, 0u);
    EXPECT_NE(dx2, dx);
    // The first word of an object is its vtable address, so equal words mean equal classes even
    // though the two roots are separate objects.
    EXPECT_EQ(gm_rd32(dx2), gm_rd32(dx));       // same class
    uint32_t res = dx_result();
    int removed = 0;
    // Slot 0x10 writes the DirectDraw object through its last argument and leaves only the status
    // as the return value. The removed count includes the object itself, so two arguments give (1
    // + 2) * 4 = 12 bytes.
    EXPECT_EQ(dx_call(dx2, 0x10, {0, res}, &removed), 0u);
    EXPECT_EQ(removed, 12);                      // object + 2 arguments
    EXPECT_EQ(gm_rd32(res), dd);
    // The second root hands out the existing DirectDraw object, and the word after its vtable
    // pointer must then read 2.
    EXPECT_EQ(gm_rd32(dd + 4), 2u);
    EXPECT_EQ(g_ddraw, dd);
}

TEST_F(Dx7Root, WindowRectFollowsTheDisplayMode) {
    // Starting all four fields at 9 shows that the zeros for left and top are really written and
    // not just left over.
    uint32_t rc = dx_rect(9, 9, 9, 9);
    int removed = 0;
    EXPECT_EQ(dx_call(dx, 0xC4, {0x10001, rc}, &removed), 0u);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(gm_rd32(rc), 0u);
    EXPECT_EQ(gm_rd32(rc + 4), 0u);
    EXPECT_EQ(gm_rd32(rc + 8), 800u);
    EXPECT_EQ(gm_rd32(rc + 12), 600u);

    // A successful mode change must be visible in the next rectangle. Five arguments plus the
    // object remove 6 * 4 = 24 bytes.
    EXPECT_EQ(dx_call(dd, 0x78, {1024, 768, 16, 60, 0}, &removed), 0u);
    EXPECT_EQ(removed, 24);
    // The window argument is 0 here and 0x10001 before; both calls succeed in filling the
    // rectangle, whose size comes from the display mode.
    dx_call(dx, 0xC4, {0, rc});
    EXPECT_EQ(gm_rd32(rc + 8), 1024u);
    EXPECT_EQ(gm_rd32(rc + 12), 768u);
}

TEST_F(Dx7Root, TlVertexWordsAreStoredBitForBit) {
    uint32_t v = kit_alloc(32);
    // The patterns are chosen to suffer if a word were converted on the way: 0x7FC00001 is a NaN
    // with a payload, 0x80000000 is negative zero, and 0xFF00FF00 has no exact equal as a 32-bit
    // float when taken as an integer.
    const uint32_t w[8] = {0x3F800000u, 0xC2C80000u, 0x7FC00001u, 0x3F000000u, 0xFF00FF00u, 0x12345678u,
                           0x3E800000u, 0x80000000u};
    int removed = 0;
    EXPECT_EQ(dx_call(dx, 0xDC, {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], v}, &removed), 0u);
    // Eight vertex words, the destination address and the object make 10 * 4 = 40 bytes.
    EXPECT_EQ(removed, 40);
    for (int i = 0; i < 8; i++) EXPECT_EQ(gm_rd32(v + 4u * i), w[i]) << i;
}

TEST_F(Dx7Root, TickCountIsALongThroughTheResult) {
    uint32_t res = dx_result();
    int removed = 0;
    EXPECT_EQ(dx_call(dx, 0xB0, {res}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    // dx_result hands back a cell holding 0xDEADBEEF, so any other value proves that the method
    // wrote to it.
    EXPECT_NE(gm_rd32(res), 0xDEADBEEFu);
    // Replacing the clock hook gives a fixed value, so the exact number can be checked.
    g_dx7_hooks.ticks = [] { return 123456u; };
    dx_call(dx, 0xB0, {res});
    EXPECT_EQ(gm_rd32(res), 123456u);
    EXPECT_EQ(dx_call(dx, 0xB0, {0}, &removed), 0u);   // no result address: nothing written
    EXPECT_EQ(removed, 8);
}

TEST_F(Dx7Root, FamiliesBuiltElsewhereGoThroughTheirSeams) {
    uint32_t res = dx_result();
    int removed = 0;
    // Without a registered factory: logged, E_NOTIMPL, nothing written.
    EXPECT_EQ(dx_call(dx, 0x18, {0, res}, &removed), DX_E_NOTIMPL);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(dx_call(dx, 0x28, {res}, &removed), DX_E_NOTIMPL);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(dx_call(dd, 0x38, {res}, &removed), DX_E_NOTIMPL);
    EXPECT_EQ(removed, 8);
    // The three refused calls shared this cell, so the marker still being there covers all of
    // them.
    EXPECT_EQ(gm_rd32(res), 0xDEADBEEFu);
    EXPECT_EQ(kit_log_count("dx7: GetDirect3D ainda não disponível"), 1);

    // Once a hook is set, its return value is what GetDirect3D stores through the result. A hook
    // that returns 0 means creation failed, which gives DX_E_FAIL and not the DX_E_NOTIMPL of an
    // absent hook.
    g_dx7_hooks.d3d_get = [] { return 0x10001234u; };
    g_dx7_hooks.dinput_create = [] { return 0u; };
    EXPECT_EQ(dx_call(dd, 0x38, {res}), 0u);
    EXPECT_EQ(gm_rd32(res), 0x10001234u);
    EXPECT_EQ(dx_call(dx, 0x28, {res}), DX_E_FAIL);
}

TEST_F(Dx7Root, EmptySlotsEndTheRunNamingClassAndOffset) {
    // No status or removed count is checked here, since an empty slot ends the run; the log line
    // with class name and offset is the evidence.
    dx_call(dx, 0x20, {1, 2, 3});
    EXPECT_EQ(kit_log_count("IDirectX7: vtable +0x020 ainda não implementado"), 1);
    // The surface class only lacks the slots its other components install.
    uint32_t s = dx_create(dd, {.w = 4, .h = 4});
    ASSERT_NE(s, 0u);
    dx_call(s, 0x68, {0});
    EXPECT_EQ(kit_log_count("DirectDrawSurface7: vtable +0x068 ainda não implementado"), 1);
}

TEST_F(Dx7Root, SurfaceClassExtensionHookFillsItsSlots) {
    // The order matters: reset first, then the sink and the extension hook, and only then a new
    // root, DirectDraw and surface, so that the hook is in place when the surface class is built
    // again.
    dx7_reset_for_tests();
    dd_set_present_sink([](const gfx_tex*, const void*, int, int) {});
    // The 2 given to RET counts the words to remove, the object and one argument, which is why the
    // call below must report 8 bytes.
    g_dx7_hooks.surf_class_ext = [](vbc* c) { vbc_set(c, SURF_GETDC, [](guest_cpu* cpu) { RET(2, 0x77u); }); };
    uint32_t root = dx7_create();
    uint32_t res = dx_result();
    dx_call(root, 0x10, {0, res});
    uint32_t s = dx_create(gm_rd32(res), {.w = 4, .h = 4});
    int removed = 0;
    EXPECT_EQ(dx_call(s, SURF_GETDC, {0}, &removed), 0x77u);
    EXPECT_EQ(removed, 8);
}

// Byte counts and statuses of the simple DirectDraw7 and clipper methods.
TEST_F(Dx7Root, DirectDrawSmallMethods) {
    struct row { uint32_t off; std::vector<uint32_t> args; uint32_t hr; int removed; };
    uint32_t res = dx_result();
    // The three refused modes differ in what is wrong: 24 bits at a size accepted elsewhere with
    // 16, a width of 319, and a height of 4097. The wrong mode must still remove all 24 bytes, or
    // the caller's stack would be off.
    const row rows[] = {
        {0x2C, {}, 0, 4},
        {0x6C, {}, 0, 4},
        {0x70, {}, 0, 4},
        {0x74, {0x10001, 0x8}, 0, 12},
        {0x7C, {res}, 0, 8},
        {0x78, {1024, 768, 24, 0, 0}, DDERR_INVALIDMODE, 24},
        {0x78, {319, 600, 32, 0, 0}, DDERR_INVALIDMODE, 24},
        {0x78, {640, 4097, 32, 0, 0}, DDERR_INVALIDMODE, 24},
    };
    for (const row& r : rows) {
        // dx_call takes a fixed argument list, so for a row the object is put in front by hand and
        // the method address is read from the vtable.
        std::vector<uint32_t> a{dd};
        a.insert(a.end(), r.args.begin(), r.args.end());
        // Starting at -1 keeps a count that was never filled in from matching a row.
        int removed = -1;
        EXPECT_EQ(kit_call_v(gm_rd32(gm_rd32(dd) + r.off), a, &removed), r.hr) << std::hex << r.off;
        EXPECT_EQ(removed, r.removed) << std::hex << r.off;
    }
    // The 0x7C row wrote 0 through this cell; the checks after it show that the refused modes left
    // the starting 800 wide, 32-bit mode alone.
    EXPECT_EQ(gm_rd32(res), 0u);
    EXPECT_EQ(g_dd_w, 800);
    EXPECT_EQ(g_dd_bpp, 32);
    EXPECT_EQ(kit_log_count("dx7: SetCooperativeLevel(hwnd=0x10001, flags=0x8) janela"), 1);
    EXPECT_EQ(kit_log_count("dx7: SetDisplayMode(1024, 768, 24 bpp, 0 Hz)"), 1);

    uint32_t clip = 0;
    int removed = 0;
    EXPECT_EQ(dx_call(dd, 0x14, {0, res}, &removed), 0u);
    EXPECT_EQ(removed, 12);
    clip = gm_rd32(res);
    EXPECT_EQ(dx_call(clip, 0x24, {0x10001}, &removed), 0u);
    EXPECT_EQ(removed, 8);
}

}  // namespace
