// GDI lines, shapes and BitBlt.
#include "kit/gdi_kit.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// An opaque grey that none of the pens or fills used here produce, so any pixel that differs from
// it has been drawn.
enum : uint32_t { BG = 0xFF808080u };

// An image DC of w x h pixels filled with BG; pixels are read back directly.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    uint32_t dc;
    // The DC draws straight into the storage of px. The vector must therefore keep its size, and a
    // Canvas must not be copied: the copy would have its own pixels while its dc still drew into
    // the first one.
    Canvas(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, BG) { dc = gdi_image_dc(px.data(), w, h); }
    uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
    // Finds drawn pixels by their colour, so something drawn in BG itself would go unnoticed.
    std::set<std::pair<int, int>> changed() const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (at(x, y) != BG) s.insert({x, y});
        return s;
    }
};

struct GdiDraw : GdiTest {
    // LineTo starts from the DC's current position, so MoveToEx has to come first. Negative
    // coordinates pass through the casts as 32-bit words and keep their value on the other side.
    void line(uint32_t dc, int x0, int y0, int x1, int y1) {
        gk_call(g_MoveToEx, {dc, (uint32_t)x0, (uint32_t)y0, 0});
        gk_call(g_LineTo, {dc, (uint32_t)x1, (uint32_t)y1});
    }
    void pen(uint32_t dc, int style, int width, uint32_t cr) {
        // The pen stays selected in the DC, so it applies to all later lines and outlines drawn
        // there.
        gk_call(g_SelectObject, {dc, gk_call(g_CreatePen, {(uint32_t)style, (uint32_t)width, cr})});
    }
    uint32_t bitblt(uint32_t d, int x, int y, int w, int h, uint32_t s, int sx, int sy, uint32_t rop) {
        return gk_call(g_BitBlt, {d, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h, s, (uint32_t)sx, (uint32_t)sy, rop});
    }
    uint32_t surface(int w, int h, int bits = 32) {
        dx_surf_req q{w, h, DDSCAPS_OFFSCREENPLAIN};
        // Other depths leave the format fields unset and get the display format. 16 asks for
        // RGB565 explicitly, which gives a surface whose format differs from the rest.
        if (bits == 16) { q.bits = 16; q.rm = 0xF800; q.gm = 0x07E0; q.bm = 0x001F; }
        return dx_create(dd, q);
    }
};

using Points = std::set<std::pair<int, int>>;

TEST_F(GdiDraw, LineToLeavesOutTheEndPointAndMovesThePosition) {
    Canvas c(8, 8);
    line(c.dc, 0, 0, 3, 0);
    EXPECT_EQ(c.changed(), (Points{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(c.at(0, 0), 0xFF000000u) << "the stock pen is black";
    uint32_t old = kit_alloc(8);
    // The fourth argument receives the position from before the move: (3, 0), the end of the line
    // above, even though that pixel was not drawn.
    EXPECT_EQ(gk_call(g_MoveToEx, {c.dc, 5, 5, old}), 1u);
    EXPECT_EQ(gm_rd32(old), 3u) << "LineTo moved the position to its end";
    EXPECT_EQ(gm_rd32(old + 4), 0u);
    EXPECT_EQ(gk_call(g_LineTo, {0x3001E, 1, 1}), 0u);
    EXPECT_EQ(gk_call(g_MoveToEx, {0, 1, 1, 0}), 0u);
}

TEST_F(GdiDraw, BresenhamCoversEveryOctant) {
    // Ties go in the direction of travel, so a line and its reverse differ. From (0, 0) to (4, 2)
    // the exact height at x = 3 is 1.5 and the step has already been taken to 2; coming back from
    // (4, 2) the same column gives 1.
    struct { int x0, y0, x1, y1; Points want; } rows[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {1, 0, 1, 3, {{1, 0}, {1, 1}, {1, 2}}},
        {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}}},
        {0, 3, 2, 0, {{0, 3}, {1, 2}, {1, 1}}},
    };
    for (auto& r : rows) {
        Canvas c(8, 8);
        line(c.dc, r.x0, r.y0, r.x1, r.y1);
        EXPECT_EQ(c.changed(), r.want) << r.x0 << "," << r.y0 << " -> " << r.x1 << "," << r.y1;
    }
}

// Each point of a wide pen is a w x w square with its corner at
// (x - w/2, y - w/2): for width 3 the square is centred on the point.
TEST_F(GdiDraw, WidePenDrawsSquaresCornerAtHalfWidth) {
    // The half is an integer division: width 3 starts at 5 - 1 = 4 and covers 4 to 6, while width
    // 2 also starts at 4 but covers 4 to 5, so an even pen leans up and to the left.
    struct { int width; Points want; } rows[] = {
        {3, {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}},
        {2, {{4, 4}, {5, 4}, {4, 5}, {5, 5}}},
    };
    for (auto& r : rows) {
        Canvas c(12, 12);
        pen(c.dc, PS_SOLID, r.width, 0x0000FF);
        // COLORREF keeps red in the low byte, so 0x0000FF is red and reads back as 0xFFFF0000 in
        // the ARGB pixels.
        line(c.dc, 5, 5, 6, 5);  // one point: (5, 5)
        EXPECT_EQ(c.changed(), r.want) << "width " << r.width;
        EXPECT_EQ(c.at(5, 5), 0xFFFF0000u);
    }
    Canvas c(12, 12);
    pen(c.dc, PS_SOLID, 3, 0x0000FF);
    line(c.dc, 0, 0, 4, 0);
    Points want;
    // The points drawn are x = 0 to 3. The last square covers 2 to 4 and the first would begin at
    // -1, so what remains is columns 0 to 4 and rows 0 to 1.
    for (int x = 0; x <= 4; x++)
        for (int y = 0; y <= 1; y++) want.insert({x, y});
    EXPECT_EQ(c.changed(), want) << "squares clipped at the DC's edge; the end point (4, 0) adds nothing";
}

TEST_F(GdiDraw, NullPenDrawsNothingButMoves) {
    Canvas c(8, 8);
    pen(c.dc, PS_NULL, 1, 0);
    line(c.dc, 0, 0, 5, 5);
    // The ellipse lies wholly outside the 8x8 canvas, so its white fill can't show up in the check
    // for changes.
    gk_call(g_Ellipse, {c.dc, 10, 10, 12, 12});
    EXPECT_TRUE(c.changed().empty());
    uint32_t old = kit_alloc(8);
    gk_call(g_MoveToEx, {c.dc, 0, 0, old});
    EXPECT_EQ(gm_rd32(old), 5u);
}

TEST_F(GdiDraw, EllipseFillsWhiteAndOutlinesWithThePen) {
    Canvas one(4, 4);
    // A box of one pixel gets both fill and outline. It ends up black, so the outline must be
    // drawn after the fill.
    EXPECT_EQ(gk_call(g_Ellipse, {one.dc, 0, 0, 1, 1}), 1u);
    EXPECT_EQ(one.changed(), (Points{{0, 0}}));
    EXPECT_EQ(one.at(0, 0), 0xFF000000u) << "the outline covers the fill";

    Canvas c(40, 40);
    pen(c.dc, PS_SOLID, 1, 0x0000FF);
    // The right and bottom of the box are exclusive: 5 to 26 covers pixels 5 to 25, which puts the
    // outline at 15 - 10 and 15 + 10 and leaves column 26 alone.
    gk_call(g_Ellipse, {c.dc, 5, 5, 26, 26});  // centre (15, 15), radius 10
    EXPECT_EQ(c.at(15, 15), 0xFFFFFFFFu) << "white inside";
    EXPECT_EQ(c.at(25, 15), 0xFFFF0000u) << "outline at the right";
    EXPECT_EQ(c.at(5, 15), 0xFFFF0000u);
    EXPECT_EQ(c.at(15, 5), 0xFFFF0000u);
    EXPECT_EQ(c.at(15, 25), 0xFFFF0000u);
    EXPECT_EQ(c.at(4, 15), BG);
    EXPECT_EQ(c.at(26, 15), BG);
    EXPECT_EQ(c.at(6, 6), BG) << "the corner of the box stays";

    Canvas none(8, 8);
    EXPECT_EQ(gk_call(g_Ellipse, {none.dc, 5, 5, 5, 9}), 1u) << "empty: nothing drawn but success";
    // An oversized box counts as handled: it returns 1 like an empty one. Only an invalid DC gives
    // 0.
    EXPECT_EQ(gk_call(g_Ellipse, {none.dc, 0, 0, 20001, 5}), 1u) << "oversized: nothing drawn";
    EXPECT_TRUE(none.changed().empty());
    EXPECT_EQ(gk_call(g_Ellipse, {0x30000, 0, 0, 4, 4}), 0u);
}

TEST_F(GdiDraw, ArcRunsCounterClockwiseFromStartToEnd) {
    // Upper half: from the right radial to the left radial, counter-clockwise on screen.
    Canvas c(40, 40);
    // The last four numbers are two points that only give directions from the centre (15, 15), so
    // they may lie outside the box. The sweep starts at the right, (30, 15), and passes the top to
    // reach the left, (0, 15); a clockwise sweep would draw the bottom half.
    EXPECT_EQ(gk_call(g_Arc, {c.dc, 5, 5, 26, 26, 30, 15, 0, 15}), 1u);
    EXPECT_EQ(c.at(15, 5), 0xFF000000u) << "top";
    EXPECT_EQ(c.at(15, 25), BG) << "bottom not swept";
    EXPECT_EQ(c.at(15, 15), BG) << "nothing filled";
    // Identical radials: the full circle.
    Canvas full(40, 40);
    gk_call(g_Arc, {full.dc, 5, 5, 26, 26, 30, 15, 30, 15});
    for (auto p : {std::make_pair(25, 15), {15, 5}, {5, 15}, {15, 25}}) EXPECT_EQ(full.at(p.first, p.second), 0xFF000000u);
    EXPECT_EQ(gk_call(g_Arc, {0, 0, 0, 4, 4, 0, 0, 0, 0}), 0u);
}

TEST_F(GdiDraw, BitBltCopiesWithClipping) {
    uint32_t src = surface(32, 16), dst = surface(64, 32);
    // Each source pixel holds its own row and column, so a copied pixel shows where it was read
    // from.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++) dx_set_px(src, x, y, (uint32_t)(y << 8 | x));
    dx_fill_all(dst, 0x00FFFFFFu);
    uint32_t sdc = gk_getdc(src), ddc = gk_getdc(dst);
    int before = dx_rec(dst)->changes;
    // Source column -5 doesn't exist, so the first five columns are dropped on both sides: the
    // copy starts at 10 + 5 = 15 and keeps 8 - 5 = 3 columns. Rows are unaffected, and row 2 reads
    // source row 1.
    EXPECT_EQ(bitblt(ddc, 10, 2, 8, 4, sdc, -5, 1, SRCCOPY), 1u);
    // A copy must advance the change counter of the target, as other writes to a surface do.
    EXPECT_GT(dx_rec(dst)->changes, before);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            bool in = x >= 15 && x < 18 && y >= 2 && y < 6;
            uint32_t want = in ? (uint32_t)((y - 2 + 1) << 8 | (x - 15)) : 0x00FFFFFFu;
            ASSERT_EQ(dx_px(dst, x, y), want) << x << "," << y;
        }
    // A negative destination start skips the same amount of the source; the copy stops at both edges.
    dx_fill_all(dst, 0);
    bitblt(ddc, -3, 30, 100, 100, sdc, 0, 0, SRCCOPY);
    // Starting at -3 puts source column 3 at column 0, so the last source column, 31, lands at 28.
    // Of the 100 rows asked for, only rows 30 and 31 fit.
    EXPECT_EQ(dx_px(dst, 0, 30), 3u);
    EXPECT_EQ(dx_px(dst, 28, 31), (1u << 8) | 31u);
    EXPECT_EQ(dx_px(dst, 29, 31), 0u) << "the source ended";
}

TEST_F(GdiDraw, BitBltConvertsFormatsAndCopiesIntoImages) {
    uint32_t src = surface(4, 4, 16), dst = surface(4, 4);
    dx_fill_all(src, 0x07E0);
    uint32_t sdc = gk_getdc(src), ddc = gk_getdc(dst);
    bitblt(ddc, 0, 0, 4, 4, sdc, 0, 0, SRCCOPY);
    // Full 6-bit green, 63, widens to 0xFF. The top byte stays 0 because the surface has no alpha,
    // whereas the copy into an image below has to set it for the pixel to be opaque.
    EXPECT_EQ(dx_px(dst, 3, 3), 0x0000FF00u);
    Canvas c(4, 4);
    bitblt(c.dc, 1, 1, 4, 4, ddc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.at(1, 1), 0xFF00FF00u) << "alpha set to 0xFF";
    EXPECT_EQ(c.at(0, 0), BG);
}

TEST_F(GdiDraw, BitBltWithinOneSurfaceDoesNotSmear) {
    uint32_t s = surface(8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) dx_set_px(s, x, y, (uint32_t)(y * 8 + x));
    uint32_t dc = gk_getdc(s);
    // Source and target overlap, shifted by one pixel down and right. A plain copy from the top
    // left would read pixels it had just overwritten, so the result must be as if the source had
    // been read first.
    bitblt(dc, 1, 1, 7, 7, dc, 0, 0, SRCCOPY);
    for (int y = 1; y < 8; y++)
        for (int x = 1; x < 8; x++) ASSERT_EQ(dx_px(s, x, y), (uint32_t)((y - 1) * 8 + x - 1)) << x << "," << y;
    Canvas c(8, 1);
    for (int x = 0; x < 8; x++) c.px[(size_t)x] = 0xFF000000u | (uint32_t)x;
    // Here the overlap lies within a single row. Copying forwards pixel by pixel would repeat the
    // first two values as 0, 1, 0, 1, 0, 1 instead of giving 0 to 5.
    bitblt(c.dc, 2, 0, 6, 1, c.dc, 0, 0, SRCCOPY);
    for (int x = 2; x < 8; x++) EXPECT_EQ(c.at(x, 0), 0xFF000000u | (uint32_t)(x - 2));
}

// DSTINVERT flips the colour bits of the destination inside the clipped
// rectangle; bits outside the colour mask and pixels outside stay.
TEST_F(GdiDraw, BitBltInvertsTheDestination) {
    // The 32-bit row keeps its top byte: 0x123456 becomes 0xEDCBA9 while 0xAA stays. In RGB565 all
    // 16 bits are colour, so 0x07E0 becomes 0xF81F.
    struct { int bits; uint32_t pixel, inverted; } rows[] = {
        {32, 0xAA123456u, 0xAAEDCBA9u},
        {16, 0x07E0u, 0xF81Fu},
    };
    for (auto& r : rows) {
        uint32_t s = surface(8, 8, r.bits);
        dx_fill_all(s, r.pixel);
        uint32_t dc = gk_getdc(s);
        int before = dx_rec(s)->changes;
        // Clipping leaves columns 0 and 1 of the four starting at -2, and rows 6 and 7 of the ten
        // starting at 6.
        EXPECT_EQ(bitblt(dc, -2, 6, 4, 10, 0, 0, 0, DSTINVERT), 1u) << "the source DC is not needed";
        EXPECT_GT(dx_rec(s)->changes, before);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(dx_px(s, x, y), (x < 2 && y >= 6) ? r.inverted : r.pixel) << r.bits << ": " << x << "," << y;
        bitblt(dc, 0, 0, 8, 8, dc, 0, 0, DSTINVERT);
        bitblt(dc, 0, 0, 8, 8, dc, 0, 0, DSTINVERT);
        EXPECT_EQ(dx_px(s, 4, 4), r.pixel) << "twice is the identity";
        gk_releasedc(s, dc);
    }
    Canvas c(2, 2);
    bitblt(c.dc, 0, 0, 1, 1, c.dc, 0, 0, DSTINVERT);
    // 0x80 inverted is 0x7F; the alpha of the image stays 0xFF.
    EXPECT_EQ(c.at(0, 0), 0xFF7F7F7Fu);
}

TEST_F(GdiDraw, UnperformedBitBltReturnsZeroAndChangesNothing) {
    uint32_t s = surface(8, 8), d = surface(8, 8);
    dx_fill_all(s, 0x00112233u);
    dx_fill_all(d, 0x00445566u);
    uint32_t sdc = gk_getdc(s), ddc = gk_getdc(d);
    auto before = gk_pixels(d);
    const uint32_t rops[] = {0x00EE0086u /* SRCPAINT */, 0x008800C6u /* SRCAND */, 0x00660046u /* SRCINVERT */,
                             0x00000042u /* BLACKNESS */};
    // Twelve refused calls against a limit of ten log lines. SRCPAINT comes first in each round,
    // as calls 1, 5 and 9, so all three of its lines fall within the limit.
    for (int i = 0; i < 3; i++)
        for (uint32_t rop : rops) EXPECT_EQ(bitblt(ddc, 0, 0, 8, 8, sdc, 0, 0, rop), 0u) << std::hex << rop;
    EXPECT_EQ(bitblt(ddc, 0, 0, 8, 8, 0x3001F, 0, 0, SRCCOPY), 0u) << "copy from an invalid DC";
    EXPECT_EQ(bitblt(0, 0, 0, 8, 8, sdc, 0, 0, DSTINVERT), 0u) << "inversion of an invalid DC";
    EXPECT_EQ(gk_pixels(d), before);
    EXPECT_EQ(kit_log_count("não tratado"), 10) << "logged ten times at most";
    EXPECT_EQ(kit_log_count("gdi: BitBlt(dest 0x30002, 0,0 8x8, orig 0x30001, 0,0, rop 0xee0086) não tratado (de 0x"), 3);
}

TEST_F(GdiDraw, LinesOnAWideSurfaceStayInTheGameArea) {
    setenv("QUORB_WIDE_SURF", "1", 1);
    dd_set_view_probe([] { return 2; }, [] { return 1066; });
    uint32_t s = dx_create(dd, {800, 600, DDSCAPS_3DDEVICE});
    // The variable matters only while the surface is created. The margin is stored in the record,
    // so the drawing below still honours it.
    unsetenv("QUORB_WIDE_SURF");
    ASSERT_EQ(dx_rec(s)->wide_margin, 133u);
    dx_fill_all(s, 0x00FFFFFFu);
    uint32_t dc = gk_getdc(s);
    pen(dc, PS_SOLID, 5, 0);
    // The line runs past both sides of the 800-pixel game area. Game column 0 is real column 133
    // and column 799 is 932, so the DC must both shift by the margin and clip to the area; columns
    // 132 and 933 lie in the margins and stay white.
    line(dc, -10, 10, 810, 10);
    EXPECT_EQ(dx_px(s, 132, 10), 0x00FFFFFFu);
    EXPECT_EQ(dx_px(s, 133, 10), 0u);
    EXPECT_EQ(dx_px(s, 932, 10), 0u);
    EXPECT_EQ(dx_px(s, 933, 10), 0x00FFFFFFu);
    uint32_t rc = kit_alloc(16);
    // The window rectangle must remain 800x600, because the game lays out its screen from it and
    // doesn't know about the margins.
    EXPECT_EQ(gk_call(u_GetWindowRect, {0x10000, rc}), 1u);
    EXPECT_EQ(gm_rd32(rc + 8), 800u);
    EXPECT_EQ(gm_rd32(rc + 12), 600u);
}

}  // namespace
