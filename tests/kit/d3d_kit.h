// Test helpers for the software Direct3D device: a fixture with the Direct3D7
// object reached through DirectDraw7.GetDirect3D, a render target and a
// device made by CreateDevice; state setters and DrawPrimitive through the
// real device vtable; D3DTLVERTEX arrays in guest memory.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "dx7_kit.h"
#include "dx7/classes.h"

struct tlv { float x, y; uint32_t c; float u, v; };

uint32_t d3d_verts(const std::vector<tlv>& vs);   // 32-byte D3DTLVERTEX records in the small heap

class D3dTest : public DxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls a device method; *removed as in dx_call.
    uint32_t dev_call(uint32_t off, std::initializer_list<uint32_t> args, int* removed = nullptr) {
        return dx_call(dev, off, args, removed);
    }
    uint32_t rs(uint32_t n, uint32_t v) { return dev_call(DEV_SETRENDERSTATE, {n, v}); }
    uint32_t tss(uint32_t stage, uint32_t t, uint32_t v) { return dev_call(DEV_SETTEXTURESTAGESTATE, {stage, t, v}); }
    uint32_t set_tex(uint32_t surf) { return dev_call(DEV_SETTEXTURE, {0, surf}); }
    uint32_t draw(uint32_t prim, const std::vector<tlv>& vs);
    // Axis-aligned quad as a two-triangle fan (both clockwise, drawn under the default culling).
    uint32_t quad(float l, float t, float r, float b, uint32_t c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
    // A new device on surface s (E_INVALIDARG when s is not a surface).
    uint32_t make_device(uint32_t s, uint32_t* hr = nullptr);

    uint32_t d3d = 0, target = 0, dev = 0;
    int tw = 64, th = 64;   // size of the default target
    // draw() and quad() draw every call before returning, as the rasteriser
    // did before it queued: the reference of the queue's tests.
    bool flush_each_draw = false;
};

// The rasteriser's tests run in both of its modes: on the calling thread
// alone (parameter 1), and with a pool of that many threads (parameter > 1)
// taking every draw, however small, in bands of one row, so that band edges
// cut through every triangle. The pixels must be the same.
class D3dModeTest : public D3dTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override;
    void TearDown() override;
};
std::string d3d_mode_name(const testing::TestParamInfo<int>& info);
#define D3D_IN_BOTH_MODES(fixture) \
    INSTANTIATE_TEST_SUITE_P(Threads, fixture, testing::Values(1, 4), d3d_mode_name)
