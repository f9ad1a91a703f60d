/*
 * Builds a Direct3D device on top of the DirectDraw fixture and drives it through vtable calls on
 * guest objects. Setup goes from DirectDraw to the Direct3D object, then a render target, then a
 * device on that target, each step needing the one before. Drawing copies host vertices into guest
 * memory and hands their address to DrawPrimitive.
 */
#include "d3d_kit.h"
#include "dx7/d3d.h"
#include "dx7/raster.h"
#include <cstring>

uint32_t d3d_verts(const std::vector<tlv>& vs) {
    // The 8 spare bytes keep the request above zero for an empty vertex list.
    uint32_t a = kit_alloc((uint32_t)vs.size() * TLV_SIZE + 8);
    for (size_t i = 0; i < vs.size(); i++) {
        uint32_t p = a + (uint32_t)i * TLV_SIZE;
        gm_wrf(p + TLV_X, vs[i].x);
        gm_wrf(p + TLV_Y, vs[i].y);
        gm_wrf(p + 8, 0.5f);
        gm_wrf(p + 12, 1.0f);
        gm_wr32(p + TLV_DIFFUSE, vs[i].c);
        gm_wr32(p + 20, 0);
        gm_wrf(p + TLV_TU, vs[i].u);
        gm_wrf(p + TLV_TV, vs[i].v);
    }
    return a;
}

void D3dTest::SetUp() {
    DxTest::SetUp();
    d3d_reset_for_tests();
    d3d_install();
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dd, 0x38, {res}), 0u);
    d3d = gm_rd32(res);
    ASSERT_NE(d3d, 0u);
    target = dx_create(dd, {.w = tw, .h = th, .caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE});
    ASSERT_NE(target, 0u);
    dev = make_device(target);
    ASSERT_NE(dev, 0u);
}

void D3dTest::TearDown() {
    d3d_reset_for_tests();
    DxTest::TearDown();
}

uint32_t D3dTest::make_device(uint32_t s, uint32_t* hr) {
    uint32_t res = dx_result();
    uint32_t st = dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), s, res});
    if (hr) *hr = st;
    return st == 0 ? gm_rd32(res) : 0;
}

uint32_t D3dTest::draw(uint32_t prim, const std::vector<tlv>& vs) {
    int removed = 0;
    uint32_t st = dev_call(DEV_DRAWPRIMITIVE, {prim, D3DFVF_TLVERTEX, d3d_verts(vs), (uint32_t)vs.size(), 0}, &removed);
    // The object and five arguments are six words, 24 bytes; the 28 in the message also counts the
    // return address.
    EXPECT_EQ(removed, 24) << "DrawPrimitive removes 28 bytes";
    if (flush_each_draw) raster_flush();
    return st;
}

uint32_t D3dTest::quad(float l, float t, float r, float b, uint32_t c, float u0, float v0, float u1, float v1) {
    // Corners run top left, top right, bottom right, bottom left, so the fan's triangles are 0-1-2
    // and 0-2-3.
    return draw(D3DPT_TRIANGLEFAN, {{l, t, c, u0, v0}, {r, t, c, u1, v0}, {r, b, c, u1, v1}, {l, b, c, u0, v1}});
}

void D3dModeTest::SetUp() {
    if (GetParam() > 1) raster_set_threads(GetParam(), 0, 1);
    else raster_set_threads(1, RASTER_POOL_MIN_AREA, 4);
    D3dTest::SetUp();
}

void D3dModeTest::TearDown() {
    D3dTest::TearDown();
    // The thread setting outlives the fixture, so it goes back to one thread for later tests.
    raster_set_threads(1, RASTER_POOL_MIN_AREA, 4);
}

std::string d3d_mode_name(const testing::TestParamInfo<int>& info) {
    return info.param > 1 ? "Pool" + std::to_string(info.param) : "OneThread";
}
