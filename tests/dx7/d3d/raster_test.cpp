// DrawPrimitive: coverage, culling, colour, texturing, colour key, blending
// and robustness against absurd input, checked on the target's pixels.
#include "kit/d3d_kit.h"
#include "dx7/d3d.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "dx7/texcache.h"
#include "platform/gfx.h"
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

namespace {

// Draws small shapes through the drawing call and compares the target's pixels with values worked
// out by hand or by a plain reference formula. A typical test makes a surface, sets render and
// texture-stage state, draws with quad() or draw() and reads back with dx_px(). State set through
// rs(), tss() and set_tex() carries over from one draw to the next, so tests that loop over rows
// of cases set again what each row depends on. The integer helper in front divides a product of
// two bytes by 255, rounding down, and gives the reference blend its arithmetic.
uint32_t d255(uint32_t x) { return (x + (x >> 8) + 1) >> 8; }

// Helpers shared by the tests below. The device, the target and its size tw by th come from the
// base fixture; what is added here only makes textures, sets state and paints a background.
class Raster : public D3dModeTest {
protected:
    // A 32-bit texture with an alpha channel (ARGB8888).
    uint32_t argb_texture(int w, int h) {
        return dx_create(dd, {.w = w, .h = h, .bits = 32, .rm = 0xFF0000, .gm = 0xFF00, .bm = 0xFF, .am = 0xFF000000u,
                              .alpha_flag = 1});
    }
    // Sets the source colour key through the surface's own method. The key is a pair, low and high
    // value; writing v to both makes a range of one colour.
    void key(uint32_t s, uint32_t v) {
        uint32_t k = kit_alloc(8);
        gm_wr32(k, v);
        gm_wr32(k + 4, v);
        dx_call(s, 0xBC, {DDCKEY_SRCBLT, k});
    }
    // Turns blending on and leaves it on, so a later draw in the same test that needs plain writes
    // must switch D3DRENDERSTATE_ALPHABLENDENABLE off itself.
    void blend(uint32_t src, uint32_t dst) {
        rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        rs(D3DRENDERSTATE_SRCBLEND, src);
        rs(D3DRENDERSTATE_DESTBLEND, dst);
    }
    // Every position gets its own colour, so a pixel read from or written to the wrong place shows
    // up. The factor 4 keeps each channel in a byte for coordinates up to 63 (63 x 4 = 252).
    static uint32_t bg(int x, int y) { return (uint32_t)(x * 4) << 16 | (uint32_t)(y * 4) << 8 | 0x80u; }
    void fill_bg() {
        for (int y = 0; y < th; y++)
            for (int x = 0; x < tw; x++) dx_set_px(target, x, y, bg(x, y));
    }
};

// A textured, alpha-blended quad covers exactly the pixels of the fill rule;
// each covered pixel is its own texel modulated and blended over the background.
TEST_P(Raster, TexturedBlendedQuadPixelByPixel) {
    uint32_t tex = argb_texture(8, 8);
    // Alpha grows along the diagonal from 0 at texel (0,0) to 224 at (7,7), so a single quad
    // covers both the untouched-pixel case and many partial blends.
    auto texel = [](int i, int j) -> uint32_t {
        return (uint32_t)(16 * (i + j)) << 24 | (uint32_t)(i * 30) << 16 | (uint32_t)(j * 30) << 8 | 200u;
    };
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) dx_set_px(tex, i, j, texel(i, j));
    struct { uint32_t diffuse, alpha_op; } rows[] = {
        {0xFFFFFFFFu, D3DTOP_SELECTARG1},
        {0x80FF8040u, D3DTOP_MODULATE},
        {0x80FF8040u, D3DTOP_SELECTARG1},
        {0x80FF8040u, D3DTOP_DISABLE},  // any other operation: the diffuse alpha
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.diffuse << " op " << r.alpha_op);
        // Repainted for every row, because the blend reads the target and would otherwise start
        // from the previous row's result.
        fill_bg();
        set_tex(tex);
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        tss(0, D3DTSS_ALPHAOP, r.alpha_op);
        // Eight pixels over eight texels: the step is exactly one texel a pixel, which is why the
        // reference below can look up texel(x - 10, y - 12) without any filtering.
        ASSERT_EQ(quad(10, 12, 18, 20, r.diffuse), 0u);
        // The whole target is compared, not just the quad, so a pixel written outside the edges
        // fails as well.
        for (int y = 0; y < th; y++)
            for (int x = 0; x < tw; x++) {
                uint32_t want = bg(x, y);
                if (x >= 10 && x < 18 && y >= 12 && y < 20) {
                    uint32_t t = texel(x - 10, y - 12), dfa = r.diffuse >> 24, ta = t >> 24;
                    // MODULATE multiplies texture and diffuse alpha, SELECTARG1 takes the
                    // texture's, anything else the diffuse one. For texel (1,1), alpha 32, under
                    // diffuse alpha 128: d255(4096) = 4113 >> 8 = 16.
                    uint32_t a = r.alpha_op == D3DTOP_MODULATE ? d255(ta * dfa) : r.alpha_op == D3DTOP_SELECTARG1 ? ta : dfa;
                    // With alpha 0 the expected value stays the background, as for texel (0,0)
                    // under SELECTARG1.
                    if (a != 0) {
                        want = 0;
                        for (int sh = 16; sh >= 0; sh -= 8) {
                            // The order of rounding matters: the modulated colour is rounded down
                            // first, then the two blend terms are summed and divided once. Blue of
                            // texel (1,1) with diffuse 0x80FF8040 and alpha 16: s = d255(200 x 64)
                            // = 50, then d255(128 x 239 + 50 x 16) = d255(31392) = 123. Dividing
                            // each term separately could come out one lower.
                            uint32_t s = d255((t >> sh & 0xFF) * (r.diffuse >> sh & 0xFF));
                            uint32_t d = bg(x, y) >> sh & 0xFF;
                            want |= d255(d * (255 - a) + s * a) << sh;
                        }
                    }
                }
                ASSERT_EQ(dx_px(target, x, y), want) << x << "," << y;
            }
    }
}

// A pixel belongs to the quad when its integer coordinate satisfies left <= x < right, and
// likewise for rows. So 10.5 to 20.5 covers 11 to 20, and -5 to 3.25 is clipped to 0 to 3; the x1
// and y1 of each row are exclusive.
TEST_P(Raster, FillRuleCoversEachPixelOnce) {
    // Additive ONE/ONE: a pixel drawn twice would read 2.
    struct { float l, t, r, b; int x0, y0, x1, y1; bool split_other_way; } rows[] = {
        {10, 10, 20, 20, 10, 10, 20, 20, false},
        {10, 10, 20, 20, 10, 10, 20, 20, true},
        {10.5f, 10.5f, 20.5f, 20.5f, 11, 11, 21, 21, false},
        {-5, -3, 3.25f, 2.75f, 0, 0, 4, 3, true},
        {60, 60, 80, 80, 60, 60, 64, 64, false},
    };
    for (auto& q : rows) {
        SCOPED_TRACE(testing::Message() << q.l << "," << q.t << " " << q.split_other_way);
        // The additive blend counts draws, so the count has to start from zero in every row.
        dx_fill_all(target, 0);
        blend(D3DBLEND_ONE, D3DBLEND_ONE);
        const uint32_t c = 0xFF010101u;
        // These two triangles share the diagonal from top right to bottom left. A pixel on that
        // diagonal must go to exactly one of them: claimed by both it would read 0x020202, by
        // neither 0.
        if (q.split_other_way)
            draw(D3DPT_TRIANGLELIST, {{q.l, q.t, c, 0, 0}, {q.r, q.t, c, 0, 0}, {q.l, q.b, c, 0, 0},
                                      {q.r, q.t, c, 0, 0}, {q.r, q.b, c, 0, 0}, {q.l, q.b, c, 0, 0}});
        else
            quad(q.l, q.t, q.r, q.b, c);
        for (int y = 0; y < th; y++)
            for (int x = 0; x < tw; x++) {
                bool in = x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1;
                ASSERT_EQ(dx_px(target, x, y), in ? 0x010101u : 0u) << x << "," << y;
            }
    }
}

TEST_P(Raster, GouraudCorners) {
    // Culling is off, so the result depends on the colour planes and edges alone, not on the order
    // of the corners.
    rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dx_fill_all(target, 0x00555555);
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST, {{0, 0, 0xFFFF0000u, 0, 0}, {40, 0, 0xFF00FF00u, 0, 0}, {0, 40, 0xFF0000FFu, 0, 0}}),
              0u);
    EXPECT_EQ(dx_px(target, 0, 0), 0xFF0000u);
    // One pixel short of the green corner: green is 255 x 39/40 = 248.6, stored as 249 (F9), and
    // red 255 x 1/40 = 6.4, stored as 6. The planes round to nearest here, unlike the truncating
    // division used in blending.
    EXPECT_EQ(dx_px(target, 39, 0), 0x06F900u);
    EXPECT_EQ(dx_px(target, 0, 39), 0x0600F9u);
    EXPECT_EQ(dx_px(target, 40, 0), 0x555555u) << "right edge exclusive";
    EXPECT_EQ(dx_px(target, 0, 40), 0x555555u) << "bottom edge exclusive";
    // 20 + 20 = 40 puts this pixel exactly on the slanted edge, which is exclusive just like the
    // right and bottom edges.
    EXPECT_EQ(dx_px(target, 20, 20), 0x555555u) << "beyond the hypotenuse";
    // Inside, each channel follows its plane: 255 x the barycentric weight.
    uint32_t mid = dx_px(target, 13, 7);
    // At (13,7) the weights give red 127.5, green 82.9 and blue 44.6; the tolerance of 1 leaves
    // room for the rounding of the interpolation.
    EXPECT_NEAR((int)(mid >> 16 & 0xFF), 255.0 * (1 - 20.0 / 40), 1);
    EXPECT_NEAR((int)(mid >> 8 & 0xFF), 255.0 * 13 / 40, 1);
    EXPECT_NEAR((int)(mid & 0xFF), 255.0 * 7 / 40, 1);
}

// Y grows downwards, so (0,0), (10,0), (0,10) runs clockwise on the screen and survives
// D3DCULL_CCW. The last row uses a mode that is none of the named ones, and it must cull nothing.
TEST_P(Raster, Culling) {
    struct { std::vector<std::pair<float, float>> v; uint32_t cull; bool drawn; } rows[] = {
        {{{0, 0}, {10, 0}, {0, 10}}, D3DCULL_CCW, true},
        {{{0, 0}, {10, 0}, {0, 10}}, D3DCULL_CW, false},
        {{{0, 0}, {10, 0}, {0, 10}}, D3DCULL_NONE, true},
        {{{0, 0}, {0, 10}, {10, 0}}, D3DCULL_CCW, false},
        {{{0, 0}, {0, 10}, {10, 0}}, D3DCULL_CW, true},
        {{{0, 0}, {0, 10}, {10, 0}}, D3DCULL_NONE, true},
        {{{0, 0}, {0, 10}, {10, 0}}, 7, true},
    };
    for (auto& r : rows) {
        dx_fill_all(target, 0);
        rs(D3DRENDERSTATE_CULLMODE, r.cull);
        std::vector<tlv> vs;
        for (auto& p : r.v) vs.push_back({p.first, p.second, 0xFFFFFFFFu, 0, 0});
        // Read after the fill and just before the draw, so the difference counts the draw call
        // alone.
        int32_t before = dx_rec(target)->changes;
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, vs), 0u);
        // Both windings use the same three corners, so (2,2) lies inside the triangle in every row
        // and tells drawn from culled.
        EXPECT_EQ(dx_px(target, 2, 2) != 0, r.drawn) << r.cull << " first " << r.v[1].first;
        EXPECT_EQ(dx_rec(target)->changes, before + 1) << "raised even when everything was culled";
    }
}

TEST_P(Raster, StripWindingAlternates) {
    // Triangle 1 (vertices 1, 2, 3) of the strip runs clockwise in the order given: culled under CCW.
    std::vector<tlv> strip = {{20, 0, 0xFFFFFFFFu, 0, 0}, {30, 0, 0xFFFFFFFFu, 0, 0},
                              {20, 10, 0xFFFFFFFFu, 0, 0}, {10, 10, 0xFFFFFFFFu, 0, 0}};
    // The cull test flips its sense for odd triangles of a strip. Vertices 1, 2, 3 are (30,0),
    // (20,10), (10,10), clockwise as listed, so a list would draw them under this mode but the
    // strip drops them.
    ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, strip), 0u);
    EXPECT_NE(dx_px(target, 21, 2), 0u);
    // On row 9 triangle 1 would span columns 12 to 20, while triangle 0 starts at column 20, so
    // only triangle 1 could have coloured this pixel.
    EXPECT_EQ(dx_px(target, 15, 9), 0u);
    // A square strip: triangle 1 runs counter-clockwise as given, so it is drawn.
    dx_fill_all(target, 0);
    ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, {{0, 0, 0xFFFFFFFFu, 0, 0}, {10, 0, 0xFFFFFFFFu, 0, 0},
                                         {0, 10, 0xFFFFFFFFu, 0, 0}, {10, 10, 0xFFFFFFFFu, 0, 0}}),
              0u);
    // (9,9) lies in triangle 1 only and (1,1) in triangle 0 only, so the two checks show that both
    // halves were drawn.
    EXPECT_NE(dx_px(target, 9, 9), 0u);
    EXPECT_NE(dx_px(target, 1, 1), 0u);
}

TEST_P(Raster, WideMarginShiftsVertices) {
    // The variable and the view probe are needed only while the surface is created. Both are put
    // back before the first assertion, so a failure cannot leave them set for later tests.
    setenv("QUORB_WIDE_SURF", "1", 1);
    dd_set_view_probe([] { return (int)GFX_VIEW_WIDE; }, [] { return 1066; });
    uint32_t wide = dx_create(dd, {.w = 800, .h = 600, .caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE});
    unsetenv("QUORB_WIDE_SURF");
    dd_set_view_probe(nullptr, nullptr);
    ASSERT_NE(wide, 0u);
    // The view is 1066 wide and the surface 800: (1066 - 800) / 2 = 133 columns of margin on each
    // side.
    ASSERT_EQ(dx_rec(wide)->wide_margin, 133u);
    ASSERT_NE(make_device(wide), 0u);
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFF112233u), 0u);
    // dx_px() counts columns from the left end of the stored row, margin included, so a vertex at
    // x = 0 lands in column 133 and the quad's last column is 136.
    EXPECT_EQ(dx_px(wide, 132, 1), 0u);
    EXPECT_EQ(dx_px(wide, 133, 1), 0x112233u);
    EXPECT_EQ(dx_px(wide, 136, 3), 0x112233u);
    EXPECT_EQ(dx_px(wide, 137, 3), 0u);
    // The margins are drawn like any other pixels.
    ASSERT_EQ(quad(-10, 10, -5, 12, 0xFF445566u), 0u);
    // Negative x is valid here: -10 + 133 = 123.
    EXPECT_EQ(dx_px(wide, 123, 10), 0x445566u);
}

TEST_P(Raster, WrapAddressing) {
    uint32_t tex = dx_create(dd, {.w = 2, .h = 1});
    dx_set_px(tex, 0, 0, 0x00AA0000);
    dx_set_px(tex, 1, 0, 0x000000BB);
    set_tex(tex);
    // tu runs from 0 to 2 over 8 pixels, half a texel a pixel, so each texel covers two pixels and
    // the pair repeats once.
    ASSERT_EQ(quad(0, 0, 8, 1, 0xFFFFFFFFu, 0, 0, 2, 1), 0u);
    const uint32_t want[8] = {0xAA0000, 0xAA0000, 0xBB, 0xBB, 0xAA0000, 0xAA0000, 0xBB, 0xBB};
    for (int x = 0; x < 8; x++) EXPECT_EQ(dx_px(target, x, 0), want[x]) << x;
    // -0.5 x 2 texels = -1, which must wrap to column 1; clamping to 0 would give 0xAA0000.
    ASSERT_EQ(quad(0, 2, 4, 3, 0xFFFFFFFFu, -0.5f, 0, -0.5f, 1), 0u);
    for (int x = 0; x < 4; x++) EXPECT_EQ(dx_px(target, x, 2), 0xBBu) << "tu = -0.5 samples the last column";
    // Three texels (not a power of two), tu from -1 to 1 over 6 pixels, and bilinear wrap at the seam.
    uint32_t t3 = dx_create(dd, {.w = 3, .h = 1});
    // Each texel lights a different channel (0x10, 0x1000, 0x100000), so a mixed pixel shows which
    // texels went into it.
    for (int x = 0; x < 3; x++) dx_set_px(t3, x, 0, 0x10u << (8 * x));
    set_tex(t3);
    // A step of one texel a pixel starting at -3: the first three pixels have negative coordinates
    // and must repeat the same order as the last three.
    ASSERT_EQ(quad(0, 4, 6, 5, 0xFFFFFFFFu, -1, 0, 1, 1), 0u);
    const uint32_t want3[6] = {0x10, 0x1000, 0x100000, 0x10, 0x1000, 0x100000};
    for (int x = 0; x < 6; x++) EXPECT_EQ(dx_px(target, x, 4), want3[x]) << x;
    tss(0, D3DTSS_MAGFILTER, 2);
    ASSERT_EQ(quad(0, 6, 3, 7, 0xFFFFFFFFu, 0, 0, 1, 1), 0u);
    // Pixel 0 sits 127/256 of a texel left of texel 0's centre: a mix with the last texel.
    EXPECT_EQ(dx_px(target, 0, 6), 0x080008u);
}

TEST_P(Raster, BilinearWeightsAndWraps) {
    uint32_t tex = dx_create(dd, {.w = 2, .h = 2});
    // Both rows of the texture are equal, so the vertical weights cannot change the result and
    // only the horizontal ones are tested.
    for (int y = 0; y < 2; y++) {
        dx_set_px(tex, 0, y, 0x000000);
        dx_set_px(tex, 1, y, 0xFF8040);
    }
    set_tex(tex);
    tss(0, D3DTSS_MAGFILTER, 2);
    // The step is a quarter texel a pixel and sampling sits 1/256 of a texel to the right. Pixel 1
    // therefore takes 63/256 of the last column (255 x 63/256 = 62.8, 0x3F), and pixel 2, at texel
    // 0's centre, still shows 1/256 of its neighbour: 0x01 instead of 0.
    ASSERT_EQ(quad(0, 0, 8, 2, 0xFFFFFFFFu), 0u);
    // Pixel 0 lies left of texel 0's centre and mixes in the last column (wrap).
    const uint32_t want[8] = {0x7F4020, 0x3F2010, 0x010100, 0x412110, 0x804120, 0xC06130, 0xFE8040, 0xBE6030};
    for (int x = 0; x < 8; x++) EXPECT_EQ(dx_px(target, x, 0), want[x]) << x;
}

TEST_P(Raster, BilinearBlendLeavesFullyTransparentSurroundings) {
    uint32_t tex = argb_texture(4, 4);
    dx_set_px(tex, 0, 0, 0xFFFFFFFFu);  // one opaque white texel, the rest transparent black
    // The non-zero top byte is a marker: a written pixel loses it, an untouched one keeps it.
    dx_fill_all(target, 0xAA000000u);
    set_tex(tex);
    tss(0, D3DTSS_MAGFILTER, 2);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // Four pixels a texel: the white texel's centre falls at pixel 2, and its border with texel 1
    // at pixel 4, where the weights are about half each.
    ASSERT_EQ(quad(0, 0, 16, 16, 0xFFFFFFFFu), 0u);
    uint32_t centre = dx_px(target, 2, 2);  // near the texel's centre: almost white, top byte cleared by the write
    EXPECT_EQ(centre >> 24, 0u);
    EXPECT_GE(centre & 0xFF, 0xF0u);
    // Pixel 9 is at 2.25 texels, between columns 1 and 2, all transparent. The interpolated alpha
    // is 0, so the write must be skipped and the marker survives.
    EXPECT_EQ(dx_px(target, 9, 9), 0xAA000000u) << "no transparent neighbourhood is written";
    uint32_t edge = dx_px(target, 4, 2);  // between the white texel and a transparent one
    EXPECT_EQ(edge >> 24, 0u);
    EXPECT_GT(edge & 0xFF, 0u);
    EXPECT_LT(edge & 0xFF, 0xFFu);
}

TEST_P(Raster, ColourKeyedTexture) {
    uint32_t tex = dx_create(dd, {.w = 4, .h = 4});
    // A checkerboard: texels with x + y odd carry the key colour, with a top byte of 0xAA that the
    // key itself does not have.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) dx_set_px(tex, x, y, ((x + y) & 1) ? 0xAAFF00FFu : 0x00204060u);
    key(tex, 0x00FF00FF);  // the top byte takes no part in the key
    struct { uint32_t ck, ckblend, blend, filter; bool key_drawn; } rows[] = {
        {0, 0, 0, 1, true},   // no key state: the key colour is drawn
        {1, 0, 0, 1, false},
        {0, 1, 0, 1, false},  // key blending alone without blending discards
        {0, 1, 1, 1, false},  // key blending with blending: alpha 0 leaves the target
        {1, 0, 1, 1, false},
        {1, 0, 0, 2, false},  // bilinear: the point-sampled texel decides
    };
    // Every state is set explicitly for each row, including blending switched off, since the rows
    // before it leave theirs behind.
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.ck << r.ckblend << r.blend << r.filter);
        dx_fill_all(target, 0x00123456);
        set_tex(tex);
        rs(D3DRENDERSTATE_COLORKEYENABLE, r.ck);
        rs(D3DRENDERSTATE_COLORKEYBLENDENABLE, r.ckblend);
        if (r.blend) blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        else rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        tss(0, D3DTSS_MAGFILTER, r.filter);
        ASSERT_EQ(quad(0, 0, 4, 4, 0xFFFFFFFFu), 0u);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                bool keyed = (x + y) & 1;
                // A discarded texel shows the fill colour, not black, which tells it apart from a
                // key texel drawn with zero colour.
                uint32_t want = keyed ? (r.key_drawn ? 0xFF00FFu : 0x123456u) : 0x204060u;
                if (r.filter == 2 && !keyed) continue;  // blended with keyed neighbours
                EXPECT_EQ(dx_px(target, x, y), want) << x << "," << y;
            }
    }
}

TEST_P(Raster, BlendFactors) {
    // Source (200, 100, 50) with alpha 128 over (40, 80, 160).
    struct { uint32_t fs, fd, want; } rows[] = {
        {2, 2, 0xF0B4D2}, {1, 2, 0x2850A0}, {2, 1, 0xC86432}, {3, 4, 0xA5578A}, {4, 3, 0x4A5C47},
        {5, 6, 0x785A68}, {5, 2, 0x8C82B9}, {6, 5, 0x775969}, {9, 10, 0x41565A}, {7, 8, 0xC86432},
        {11, 1, 0x000000}, {12, 1, 0x785A68}, {13, 2, 0x775969}, {99, 1, 0xC86432}, {1, 99, 0x2850A0},
    };
    // The factors are raw D3DBLEND numbers. Row 5/6 (SRCALPHA, INVSRCALPHA), red: (200 x 128 + 40
    // x 127) / 255 = 120 = 0x78. Rows 12 and 13 ignore the destination factor given and match 5/6
    // and 6/5. Destination alpha counts as full, so 7/8 leaves the source alone and 11 gives 0. An
    // unknown factor such as 99 acts as ONE.
    for (auto& r : rows) {
        dx_fill_all(target, 0x002850A0);
        blend(r.fs, r.fd);
        ASSERT_EQ(quad(0, 0, 2, 2, 0x80C86432u), 0u);
        EXPECT_EQ(dx_px(target, 1, 1), r.want) << r.fs << "/" << r.fd;
    }
    // Source alpha 0 with SRCALPHA and ONE or INVSRCALPHA leaves the pixel alone, top byte included.
    for (uint32_t fd : {2u, 6u}) {
        // With source alpha 0 both destination factors amount to 1, so the pixel would keep its
        // colour anyway; the 0xAA on top reveals whether a write took place at all.
        dx_fill_all(target, 0xAA2850A0u);
        blend(D3DBLEND_SRCALPHA, fd);
        ASSERT_EQ(quad(0, 0, 2, 2, 0x00C86432u), 0u);
        EXPECT_EQ(dx_px(target, 1, 1), 0xAA2850A0u) << fd;
    }
}

TEST_P(Raster, ColorOpOtherThanModulateStillModulates) {
    uint32_t tex = dx_create(dd, {.w = 1, .h = 1});
    dx_set_px(tex, 0, 0, 0xFFFFFF);
    set_tex(tex);
    // 2 is D3DTOP_SELECTARG1, which taken literally would show the white texel. The expected
    // 0x808040 is the texel multiplied by the diffuse colour.
    tss(0, D3DTSS_COLOROP, 2);
    ASSERT_EQ(quad(0, 0, 2, 2, 0xFF808040u), 0u);
    EXPECT_EQ(dx_px(target, 0, 0), 0x808040u);
}

TEST_P(Raster, OtherTargetFormats) {
    // Surfaces created without a format of their own take the display depth, so t565 becomes a
    // 16-bit surface while t24 names its format itself.
    g_dd_bpp = 16;
    uint32_t t565 = dx_create(dd, {.w = 8, .h = 8});
    uint32_t t24 = dx_create(dd, {.w = 8, .h = 8, .bits = 24, .rm = 0xFF0000, .gm = 0xFF00, .bm = 0xFF});
    ASSERT_EQ(dx_rec(t24)->bpp, 24);
    ASSERT_NE(make_device(t565), 0u);
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFF804020u), 0u);
    // Channels are cut to 5, 6 and 5 bits: 0x80 >> 3 = 16, 0x40 >> 2 = 16, 0x20 >> 3 = 4, packed
    // as 0x8000 | 0x0200 | 0x0004.
    EXPECT_EQ(dx_px(t565, 3, 3), 0x8204u);
    EXPECT_EQ(dx_px(t565, 4, 3), 0u);
    dx_fill_all(t565, 0xFFFF);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(quad(0, 0, 4, 4, 0x80000000u), 0u);
    // Black at alpha 128 over white leaves 255 x 127 / 255 = 127 in each channel, cut to 15, 31
    // and 15: 0x7BEF.
    EXPECT_EQ(dx_px(t565, 1, 1), 0x7BEFu);

    ASSERT_NE(make_device(t24), 0u);
    // The alpha of 255 makes the result the same whether or not blending is on.
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFF804020u), 0u);
    EXPECT_EQ(dx_px(t24, 3, 3), 0x804020u);
    EXPECT_EQ(dx_px(t24, 4, 3), 0u);
}

// Coordinates far outside any texture, or not numbers at all, sample some
// texel of the texture (never memory beside it).
TEST_P(Raster, AbsurdTextureCoordinatesStayInsideTheTexture) {
  // The two heights take different wrapping paths, so each has to be tried with every coordinate
  // pair.
  for (int tex_h : {3, 4}) {  // odd sizes wrap by comparison, powers of two by masking
    SCOPED_TRACE(tex_h);
    uint32_t tex = dx_create(dd, {.w = 4, .h = tex_h});
    std::set<uint32_t> texels;
    for (int y = 0; y < tex_h; y++)
        for (int x = 0; x < 4; x++) {
            // Red encodes the column (0x10 to 0x40), blue the row, green stays 0 and no texel is
            // 0. A value from outside the texture, or a pixel left undrawn, is thus very likely or
            // certain to fail the checks below.
            uint32_t v = 0x100000u * (uint32_t)(x + 1) + 0x10u * (uint32_t)(y + 1);
            dx_set_px(tex, x, y, v);
            texels.insert(v);
        }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct { float u0, v0, u1, v1; } rows[] = {
        {1e30f, 1e30f, 1e30f, 1e30f}, {-1e30f, 3e9f, -1e30f, 3e9f}, {0, 0, 1e9f, -1e9f}, {0, 0, 3e38f, 3e38f},
        {nan, nan, nan, nan},         {inf, -inf, inf, -inf},       {0, 0, inf, nan},    {-7.3e5f, 0, 9.1e5f, 1},
    };
    for (uint32_t filter : {1u, 2u})
        for (auto& r : rows) {
            SCOPED_TRACE(testing::Message() << r.u0 << " " << r.u1 << " filter " << filter);
            dx_fill_all(target, 0);
            set_tex(tex);
            tss(0, D3DTSS_MAGFILTER, filter);
            ASSERT_EQ(quad(0, 0, 16, 16, 0xFFFFFFFFu, r.u0, r.v0, r.u1, r.v1), 0u);
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) {
                    uint32_t p = dx_px(target, x, y);
                    if (filter == 1) ASSERT_TRUE(texels.count(p)) << std::hex << p << " at " << x << "," << y;
                    else {  // a mix of texels: each channel within the texture's range
                        // Bilinear weights add up to one, so no channel of a mix can leave the
                        // span between the smallest and largest texel.
                        ASSERT_TRUE((p >> 16) >= 0x10 && (p >> 16) <= 0x40 && (p >> 8 & 0xFF) == 0 &&
                                    (p & 0xFF) >= 0x10 && (p & 0xFF) <= 0x10u * (uint32_t)tex_h) << std::hex << p;
                    }
                }
        }
  }
}

TEST_P(Raster, NonFiniteOrHugeVerticesSkipTheirTriangle) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const uint32_t c = 0xFFFFFFFFu;
    // Besides NaN and infinities, a finite coordinate of 2e7 is refused too, while the 9e6 used
    // further down is accepted; the limit lies between them.
    struct { float x, y; } bad[] = {{nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {2e7f, 5}};
    for (auto& b : bad) {
        dx_fill_all(target, 0);
        // The bad vertex belongs to the first triangle only. The second one lies wholly at 40 and
        // beyond, so any pixel set in the 40 x 40 corner must come from the first.
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, {{0, 0, c, 0, 0}, {30, 0, c, 0, 0}, {b.x, b.y, c, 0, 0},
                                            {40, 40, c, 0, 0}, {60, 40, c, 0, 0}, {40, 60, c, 0, 0}}),
                  0u);
        int drawn_first = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) drawn_first += dx_px(target, x, y) != 0;
        EXPECT_EQ(drawn_first, 0) << b.x << "," << b.y;
        EXPECT_NE(dx_px(target, 41, 41), 0u) << "the next triangle is drawn";
    }
    // A sliver with very different corner colours has huge colour gradients:
    // the accumulators must neither overflow nor leave 0..255.
    dx_fill_all(target, 0);
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST, {{0, 0, 0xFFFF0000u, 0, 0}, {60, 30, 0x0000FF00u, 0, 0},
                                        {60.00002f, 30.00002f, 0xFF0000FFu, 0, 0}}),
              0u);
    // Tall but finite: rows are clamped to the target.
    dx_fill_all(target, 0);
    // About 18 million rows tall. The left edge runs along x = 0 and the slanted one is near x =
    // 32 around y = 0, so column 0 is covered from the first to the last row of the target.
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST, {{0, -9e6f, c, 0, 0}, {64, 9e6f, c, 0, 0}, {0, 9e6f, c, 0, 0}}), 0u);
    EXPECT_NE(dx_px(target, 0, 0), 0u);
    EXPECT_NE(dx_px(target, 0, 63), 0u);
}

TEST_P(Raster, TextureConvertedOncePerChange) {
    uint32_t tex = dx_create(dd, {.w = 4, .h = 4});
    uint32_t src = dx_create(dd, {.w = 4, .h = 4});
    dx_fill_all(tex, 0x00FF0000);
    dx_fill_all(src, 0x0000FF00);
    set_tex(tex);
    // The counter is global and keeps running, so only differences from this value mean anything.
    int before = g_tc_conversions;
    quad(0, 0, 4, 4, 0xFFFFFFFFu);
    quad(0, 0, 4, 4, 0xFFFFFFFFu);
    // The second quad must reuse the converted texels, as nothing about the texture changed in
    // between.
    EXPECT_EQ(g_tc_conversions, before + 1);
    EXPECT_EQ(dx_px(target, 0, 0), 0xFF0000u);
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(tex, 0x20, {0, 0, src, 0, 0, res}), 0u);  // BltFast raises the texture's counter
    ASSERT_EQ(gm_rd32(res), 0u);
    quad(0, 0, 4, 4, 0xFFFFFFFFu);
    // A reused old conversion would still show red here; the new one picks up the green copied in.
    EXPECT_EQ(g_tc_conversions, before + 2);
    EXPECT_EQ(dx_px(target, 0, 0), 0x00FF00u);
    // Asking for the key makes a keyed conversion.
    key(tex, 0x0000FF00);
    rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
    dx_fill_all(target, 0x00777777);
    quad(0, 0, 4, 4, 0xFFFFFFFFu);
    // Exactly one more conversion for the keyed form. All texels equal the key now, so the quad
    // leaves the 0x777777 fill in place.
    EXPECT_EQ(g_tc_conversions, before + 3);
    EXPECT_EQ(dx_px(target, 0, 0), 0x777777u);
}

// Narrow channels are widened by repeating their top bits. For 0x8410 in RGB565, red is 16: 16 <<
// 3 | 16 >> 2 = 0x84, and green is 32: 32 << 2 | 32 >> 4 = 0x82.
TEST_P(Raster, TextureFormatsConvertToARGB) {
    struct { int bits; uint32_t rm, gm, bm, pixel, want; } rows[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0x8410, 0x848284},      // RGB565: bit replication
        {24, 0xFF0000, 0xFF00, 0xFF, 0x123456, 0x123456},
        {16, 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0xFFFFFF},      // RGB555 through the general unpacker
        {32, 0xFF, 0xFF00, 0xFF0000, 0x563412, 0x123456},    // BGR order
    };
    for (auto& r : rows) {
        uint32_t tex = dx_create(dd, {.w = 2, .h = 1, .bits = r.bits, .rm = r.rm, .gm = r.gm, .bm = r.bm});
        ASSERT_EQ(dx_rec(tex)->bpp, r.bits);
        // Both texels get the same value, so the pixel checked does not depend on which of them is
        // sampled.
        dx_set_px(tex, 0, 0, r.pixel);
        dx_set_px(tex, 1, 0, r.pixel);
        set_tex(tex);
        ASSERT_EQ(quad(0, 0, 2, 2, 0xFFFFFFFFu), 0u);
        EXPECT_EQ(dx_px(target, 0, 0), r.want) << r.bits << " " << std::hex << r.rm;
    }
}

TEST_P(Raster, TextureThatIsTheTargetDrawsUntextured) {
    set_tex(target);
    // Drawn twice to show that the report is logged once, not per draw; the plain diffuse blue
    // proves that the target's own pixels were not multiplied in.
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFF0000FFu), 0u);
    ASSERT_EQ(quad(0, 0, 4, 4, 0xFF0000FFu), 0u);
    EXPECT_EQ(dx_px(target, 1, 1), 0x0000FFu);
    EXPECT_EQ(kit_log_count("d3d: textura igual ao alvo: desenhando sem textura"), 1);
}

TEST_P(Raster, RejectedCalls) {
    uint32_t v5 = d3d_verts({{0, 0, 0xFFFFFFFFu, 0, 0}, {10, 0, 0xFFFFFFFFu, 0, 0}, {0, 10, 0xFFFFFFFFu, 0, 0},
                             {30, 30, 0xFFFFFFFFu, 0, 0}, {40, 30, 0xFFFFFFFFu, 0, 0}});
    // A malformed request returns 0 like a good one and only logs a line; E_FAIL is kept for a
    // target that is locked or gone. The first row is the good case: 5 vertices make one triangle
    // and the other two are dropped.
    struct { uint32_t prim, fvf; int32_t n; uint32_t st; const char* line; } rows[] = {
        {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, 5, 0, nullptr},
        {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, 2, 0, "d3d: DrawPrimitive ignorado (tipo 4, fvf 0x1c4, 2 vértices, alvo ok)"},
        {D3DPT_TRIANGLELIST, 0x144, 3, 0, "d3d: DrawPrimitive ignorado (tipo 4, fvf 0x144, 3 vértices, alvo ok)"},
        {3, D3DFVF_TLVERTEX, 3, 0, "d3d: DrawPrimitive ignorado (tipo 3, fvf 0x1c4, 3 vértices, alvo ok)"},
        {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, 65537, 0, "alvo ok"},
        {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, -1, 0, "alvo ok"},
    };
    for (auto& r : rows) {
        // The report comes out once per run, so without this reset only the first bad row would
        // log its line.
        raster_reset_for_tests();
        kit_log_begin();
        dx_fill_all(target, 0);
        EXPECT_EQ(dev_call(DEV_DRAWPRIMITIVE, {r.prim, r.fvf, v5, (uint32_t)r.n, 0}), r.st);
        EXPECT_EQ(dx_px(target, 2, 2) != 0, r.line == nullptr) << r.n;
        EXPECT_EQ(dx_px(target, 35, 30), 0u) << "leftover vertices are ignored";
        if (r.line) {
            EXPECT_EQ(kit_log_count(r.line), 1) << kit_log_text();
        }
    }
    // Locked target: E_FAIL; the report is made once per run.
    raster_reset_for_tests();
    kit_log_begin();
    // The flag is set straight in the surface record, which stands for a lock without going
    // through the Lock call, and is cleared again before the target is released below.
    dx_rec(target)->locked = 1;
    EXPECT_EQ(dev_call(DEV_DRAWPRIMITIVE, {4, D3DFVF_TLVERTEX, v5, 3, 0}), DX_E_FAIL);
    EXPECT_EQ(dev_call(DEV_DRAWPRIMITIVE, {4, D3DFVF_TLVERTEX, v5, 3, 0}), DX_E_FAIL);
    EXPECT_EQ(kit_log_count("alvo travado"), 1);
    dx_rec(target)->locked = 0;
    // No target.
    raster_reset_for_tests();
    // Releases the target while the device still refers to it; the draw must notice and fail
    // instead of using the old surface.
    dx_call(target, 0x08, {});
    EXPECT_EQ(dev_call(DEV_DRAWPRIMITIVE, {4, D3DFVF_TLVERTEX, v5, 3, 0}), DX_E_FAIL);
    EXPECT_EQ(kit_log_count("d3d: DrawPrimitive ignorado (tipo 4, fvf 0x1c4, 3 vértices, alvo ausente)"), 1);
}

// Runs every test above once per mode, single thread and pool, so no expected pixel may depend on
// how the rows are shared out among threads.
D3D_IN_BOTH_MODES(Raster);

}  // namespace
