// Sprites drawn at a point or stretched, by quad or by blit: the same picture
// through the emulated blit and the software Direct3D device, and the hand
// clipping of the blit way against a recording back buffer.
#include "media_fixture.h"

using namespace mediat;

namespace {

// Formats a rectangle record of four consecutive signed Longs, left, top, right and bottom, as
// "l,t-r,b". Reading them as signed keeps a negative edge visible, as it would appear if clipping
// were missed.
std::string rect_text(uint32_t r) {
    return std::to_string(gm_rdi32(r)) + "," + std::to_string(gm_rdi32(r + 4)) + "-" + std::to_string(gm_rdi32(r + 8)) +
           "," + std::to_string(gm_rdi32(r + 12));
}

class MediaSpriteDraw : public MediaTest {
protected:
    std::vector<std::string> blits;   // "x,y src" (BltFast) or "dst src" (Blt), rectangles as the call saw them

    // Puts an object in the back buffer cell that only writes down the two blit calls. Argument 0
    // is the object itself, so the call's own arguments start at a[1]. Rectangles are turned into
    // text during the call, because the records they point to may be reused by the next draw.
    // Returning 0 reports success to the drawing code.
    uint32_t recording_back_buffer() {
        uint32_t back = gi_object(
            "back",
            {{0x18, "Blt", 5, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  blits.push_back(rect_text(a[1]) + " " + rect_text(a[3]) + " flags " + std::to_string(a[4]));
                  return 0u;
              }},
             {0x20, "BltFast", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  blits.push_back(std::to_string((int32_t)a[1]) + "," + std::to_string((int32_t)a[2]) + " " +
                                  rect_text(a[4]) + " flags " + std::to_string(a[5]));
                  return 0u;
              }}});
        gm_wr32(me + me::BackBuffer, back);
        return back;
    }
    // Draws entry index with its top left corner at a point. A quad of 0 takes the blit way and a
    // nonzero value the quad way; the count at the end includes the object itself.
    void at_point(int32_t index, int32_t x, int32_t y, int16_t quad) {
        method(f1::g_004D1190, {lng(index), (uint32_t)x, (uint32_t)y, intv(quad)}, 5);
    }
    // The same choice for a target rectangle with fractional edges. The Singles travel as their
    // bit patterns in 32-bit arguments.
    void stretched(int32_t index, float l, float t, float r, float b, int16_t quad) {
        method(f1::g_004D13C0, {lng(index), f2u(l), f2u(t), f2u(r), f2u(b), intv(quad)}, 7);
    }
};

// The same keyed 32x32 picture at (-10, 5) by blit and by quad: both cover
// x 0..21, y 5..36 with the same pixels, the keyed border left transparent.
TEST_F(MediaSpriteDraw, BlitAndQuadDrawTheSamePixels) {
    // Three colours that differ from one another, so that a wrongly drawn key pixel, a missing
    // body pixel and untouched ground can be told apart.
    enum : uint32_t { KEY = 0x00FF00FFu, BODY = 0x00C08040u, GROUND = 0x00102030u };
    d3d_install();
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dd, 0x38, {res}), 0u);
    uint32_t d3d = gm_rd32(res);
    // One target for each way of drawing; the Direct3D device is created on the second, so quads
    // can only land there.
    uint32_t blit_buf = surface(800, 600), quad_buf = surface(800, 600, false, 0, true);
    ASSERT_EQ(dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), quad_buf, res}), 0u);
    gm_wr32(gd::Direct3DDeviceObject, gm_rd32(res));
    uint32_t sprite = surface(32, 32, true, KEY);
    // A border of one pixel carries the key colour, which leaves columns and rows 1 to 30 as the
    // visible body.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) dx_set_px(sprite, x, y, x == 0 || y == 0 || x == 31 || y == 31 ? KEY : BODY);
    dx_fill_all(blit_buf, GROUND);
    dx_fill_all(quad_buf, GROUND);
    sprite_table(1);
    set_entry(0, sprite, 32, 32, 0, 0, 32, 32);
    uint32_t src = entry(0) + SD::SrcRect;
    method(f1::g_005065F0, {0, src, src, sng(1), sng(1), sng(1), sng(1), 0}, 9);

    gm_wr32(me + me::BackBuffer, blit_buf);
    at_point(0, -10, 5, 0);
    // Switching the cell redirects the drawing to the device's surface. The quad is drawn between
    // two further method calls that the blit does without.
    gm_wr32(me + me::BackBuffer, quad_buf);
    method(f1::g_00506EA0, {}, 1);
    at_point(0, -10, 5, -1);
    method(f1::g_005071C0, {}, 1);
    EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();

    int differ = 0, wrong = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            // The top byte is masked off, since only the colour is compared and the two ways may
            // leave different values there.
            uint32_t b = dx_px(blit_buf, x, y) & 0xFFFFFFu, q = dx_px(quad_buf, x, y) & 0xFFFFFFu;
            differ += b != q;
            int sx = x + 10, sy = y - 5;   // the source pixel drawn here, if any
            // With the sprite at (-10, 5), screen column 0 shows source column 10 and screen
            // column 21 shows source column 31. As column 31 is border, the body ends at x 20 on
            // screen.
            bool body = x <= 21 && y >= 5 && y <= 36 && sx >= 1 && sx <= 30 && sy >= 1 && sy <= 30;
            wrong += b != (body ? BODY : GROUND);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(dx_px(blit_buf, 0, 6) & 0xFFFFFFu, BODY);
    EXPECT_EQ(dx_px(blit_buf, 21, 35) & 0xFFFFFFu, GROUND) << "source column 31 is the keyed border";
    // Screen (20, 35) is source (30, 30), the last body pixel in both directions.
    EXPECT_EQ(dx_px(quad_buf, 20, 35) & 0xFFFFFFu, BODY);
    EXPECT_EQ(dx_px(quad_buf, 22, 20) & 0xFFFFFFu, GROUND);
}

TEST_F(MediaSpriteDraw, BlitAtAPointClipsToTheFrame) {
    sprite_table(2);
    // The surface value is a dummy: the recorder never looks at it, and only the rectangles matter
    // here.
    set_entry(0, 0x4444, 32, 32, 0, 0, 32, 32);
    set_entry(1, 0x4444, 32, 32, 7, 3, 39, 35);   // a picture that does not start its sheet
    recording_back_buffer();
    struct row { int32_t index, x, y; const char* blit; };
    // A cut on the left or top moves the source's first edge, a cut on the right or bottom its
    // last edge. Entry 1 at x -10 starts at 7 + 10 = 17; at x 769 it would reach 801, one too far,
    // so its right edge is 39 - 1 = 38. At 800, or at -32 for a width of 32, nothing is left to
    // draw.
    const row rows[] = {
        {0, -10, 5, "0,5 10,0-32,32 flags 17"},   {0, 790, 0, "790,0 0,0-10,32 flags 17"},
        {0, 768, 568, "768,568 0,0-32,32 flags 17"}, {0, 800, 0, nullptr},
        {0, 5, -40, nullptr},
        // The edges of the frame, on them and one past, for a source away from the sheet's corner.
        {1, -10, 5, "0,5 17,3-39,35 flags 17"},    {1, -1, -1, "0,0 8,4-39,35 flags 17"},
        {1, 0, 0, "0,0 7,3-39,35 flags 17"},       {1, 768, 568, "768,568 7,3-39,35 flags 17"},
        {1, 769, 0, "769,0 7,3-38,35 flags 17"},   {1, 0, 569, "0,569 7,3-39,34 flags 17"},
        {1, 799, 0, "799,0 7,3-8,35 flags 17"},    {1, 800, 0, nullptr},
        {1, -31, 0, "0,0 38,3-39,35 flags 17"},    {1, -32, 0, nullptr},
        {1, 0, 599, "0,599 7,3-39,4 flags 17"},    {1, 0, 600, nullptr},
        {0, 0, 590, "0,590 0,0-32,10 flags 17"},
    };
    for (const row& r : rows) {
        blits.clear();
        at_point(r.index, r.x, r.y, 0);
        if (r.blit) EXPECT_EQ(blits, std::vector<std::string>{r.blit}) << r.index << " " << r.x << "," << r.y;
        else EXPECT_TRUE(blits.empty()) << r.index << " " << r.x << "," << r.y;
    }
    // The clipped rectangle stays in a static record, so this depends on the last row of the
    // table: at y 590 only 600 - 590 = 10 rows fit.
    EXPECT_EQ(rect_text(statics + st::ClipSourceRect), "0,0-32,10");
    // Index -1: nothing at all, either way.
    gi_calls_clear();
    // The double makes the quad way visible, so an empty call list covers both ways of drawing.
    gi_proc_double(0x5060E0, "place", 4);
    at_point(-1, 0, 0, 0);
    at_point(-1, 0, 0, -1);
    EXPECT_TRUE(gi_calls().empty());
}

TEST_F(MediaSpriteDraw, StretchedBlitClipsAndScalesTheSource) {
    sprite_table(2);
    set_entry(0, 0x4444, 100, 50, 0, 0, 100, 50);
    set_entry(1, 0x4444, 100, 50, 10, 4, 110, 54);   // a picture that does not start its sheet
    recording_back_buffer();
    struct row { int32_t index; float l, t, r, b; const char* blit; };
    // Part of the target cut off is scaled to the source's size. In the first row 200 pixels show
    // 100 source columns, so the 50 pixels left of the frame cost 25 columns. Target and source
    // edges are rounded to whole numbers, with halves going to the even one: 10.5 gives 10 and
    // 11.5 gives 12.
    const row rows[] = {
        {0, -50, 0, 150, 100, "0,0-150,100 25,0-100,50 flags 16809984"},
        {0, 10.5f, 0, 11.5f, 10, "10,0-12,10 0,0-100,50 flags 16809984"},      // ties to even
        {0, 700, 0, 900, 100, "700,0-800,100 0,0-50,50 flags 16809984"},
        {0, 0, -25, 100, 75, "0,0-100,75 0,12-100,50 flags 16809984"},          // 50 - 37.5: 12.5 to the even 12
        {0, 0, 550, 100, 650, "0,550-100,600 0,0-100,25 flags 16809984"},
        {0, -5, 0, -5, 10, nullptr},                                              // zero width across the left edge
        {0, 10, 620, 20, 620, nullptr},
        // On the four edges nothing is trimmed; past them the source is cut from its own edges.
        {1, 0, 0, 800, 600, "0,0-800,600 10,4-110,54 flags 16809984"},
        {1, -4, 0, 196, 50, "0,0-196,50 12,4-110,54 flags 16809984"},           // 110 - 100 * 196 / 200
        {1, 700, 0, 900, 50, "700,0-800,50 10,4-60,54 flags 16809984"},         // 10 + 100 * 100 / 200
        {1, 0, -20, 100, 80, "0,0-100,80 10,14-110,54 flags 16809984"},         // 54 - 50 * 80 / 100
        {1, 0, 500, 100, 700, "0,500-100,600 10,4-110,29 flags 16809984"},      // 4 + 50 * 100 / 200
    };
    for (const row& r : rows) {
        blits.clear();
        stretched(r.index, r.l, r.t, r.r, r.b, 0);
        // The first blit is printed only if there is one, because the message is also built from
        // an empty list's point of view.
        if (r.blit) EXPECT_EQ(blits, std::vector<std::string>{r.blit}) << r.index << " " << r.l << "," << r.t;
        else EXPECT_TRUE(blits.empty()) << r.l << "," << r.t << " " << (blits.empty() ? "" : blits[0]);
    }
}

TEST_F(MediaSpriteDraw, QuadWaysPassTheirArgumentsOn) {
    // The three doubles write to one list, which fixes their order as well as their arguments: the
    // corners are set before the draw.
    std::vector<std::string> seen;
    // The index comes by reference and the point as Singles, so the Long -7 passed to the point
    // draw must arrive converted, as -7.000000.
    gi_proc_double(0x5060E0, "place", 4, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        seen.push_back("place " + std::to_string(gm_rdi32(a[1])) + " " + std::to_string(u2f(a[2])) + " " +
                       std::to_string(u2f(a[3])));
        return 0u;
    });
    // The first and the last edge are enough to show that the four arrive in order and keep their
    // fractions.
    gi_proc_double(0x506270, "rect", 6, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        seen.push_back("rect " + std::to_string(gm_rdi32(a[1])) + " " + std::to_string(u2f(a[2])) + " " +
                       std::to_string(u2f(a[5])));
        return 0u;
    });
    // The filter flag is read at the moment of the draw, since it is already cleared when the
    // stretched call returns.
    gi_proc_double(0x5072D0, "draw", 3, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        seen.push_back("draw " + std::to_string((int32_t)a[1]) + " " + std::to_string(gm_rd16(a[2])) + " filter " +
                       std::to_string(gm_rd16(me + me::TextureFilterLinear)));
        return 0u;
    });
    at_point(3, -7, 9, -1);
    gm_wr16(me + me::TextureFilterLinear, 0xFFFF);
    stretched(4, 1.5f, 2, 3, 4.25f, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"place 3 -7.000000 9.000000", "draw 3 0 filter 0",
                                              "rect 4 1.500000 4.250000", "draw 4 0 filter 65535"}));
    // The flag holds for one stretched draw: it was still set during the draw and is 0 afterwards,
    // so a caller has to set it again each time.
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), 0u);
}

}  // namespace
