// Blits, fills and presentation through the real guest vtable slots.
#include "kit/dx7_kit.h"
#include "dx7/raster_pool.h"
#include "kit/vfs_fixture.h"
#include "dx7/blit.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include <cstdlib>
#include <functional>

namespace {

// Exercises surface copies, fills and flips by calling guest methods at byte offsets into their
// vtables, then reading pixels back and comparing them with values computed in the test. The Blit
// fixture wraps the drawing slots: each wrapper checks eax and the stack bytes removed, and
// returns the status the method wrote through its result pointer. Expected pixels come from
// position-based formulas, so a wrong offset, mirror or scale shows up as a wrong colour. WideBlit
// repeats the idea on a back buffer with side margins. The Present tests look at the converted
// frames in g_dx_frames and at how many of them arrive.
enum : uint32_t { BLT = 0x18, FILL = 0x1C, FAST = 0x20, FX = 0x24, FLIP = 0x4C, SETCLIP = 0xB8, SETKEY = 0xBC };

class Blit : public DxTest {
protected:
    uint32_t surface(int32_t w, int32_t h) { return dx_create(dd, {.w = w, .h = h}); }
    // The new clipper is used as it comes, with no window or clip list given. The tests rely on it
    // cutting rectangles at the surface bounds.
    uint32_t clipper() {
        uint32_t res = dx_result();
        dx_call(dd, 0x14, {0, res});
        return gm_rd32(res);
    }
    // A colour key is a low/high pair. Writing the same value to both words makes the range a
    // single colour.
    void key(uint32_t s, uint32_t v) {
        uint32_t k = kit_alloc(8);
        gm_wr32(k, v);
        gm_wr32(k + 4, v);
        dx_call(s, SETKEY, {DDCKEY_SRCBLT, k});
    }
    // Builds the 100-byte effects block with its size in the first word. Callers pass values by
    // position, so a fill colour is the third argument, as in fx(0, 0, 5), and an override key the
    // fourth.
    uint32_t fx(uint32_t fx_flags, uint32_t rop = 0, uint32_t fill = 0, uint32_t ck = 0) {
        uint32_t f = kit_alloc(100);
        gm_wr32(f, 100);
        gm_wr32(f + DDBLTFX_FLAGS, fx_flags);
        gm_wr32(f + DDBLTFX_ROP, rop);
        gm_wr32(f + DDBLTFX_FILLCOLOR, fill);
        gm_wr32(f + DDBLTFX_CKSRC_LO, ck);
        return f;
    }
    // The blit methods answer S_OK in eax and their status as the value.
    uint32_t blt(uint32_t d, uint32_t dr, uint32_t s, uint32_t sr, uint32_t flags) {
        uint32_t res = dx_result();
        // The callee pops its own arguments: the object pointer plus five words is 6 * 4 = 24
        // bytes. The fast and bltfx wrappers pass one word more and expect 28, fill passes three
        // and expects 16.
        int removed = 0;
        EXPECT_EQ(dx_call(d, BLT, {dr, s, sr, flags, res}, &removed), 0u);
        EXPECT_EQ(removed, 24);
        return gm_rd32(res);
    }
    uint32_t fast(uint32_t d, int32_t x, int32_t y, uint32_t s, uint32_t sr, uint32_t flags) {
        uint32_t res = dx_result();
        int removed = 0;
        EXPECT_EQ(dx_call(d, FAST, {(uint32_t)x, (uint32_t)y, s, sr, flags, res}, &removed), 0u);
        EXPECT_EQ(removed, 28);
        return gm_rd32(res);
    }
    uint32_t bltfx(uint32_t d, uint32_t dr, uint32_t s, uint32_t sr, uint32_t flags, uint32_t f) {
        uint32_t res = dx_result();
        int removed = 0;
        EXPECT_EQ(dx_call(d, FX, {dr, s, sr, flags, f, res}, &removed), 0u);
        EXPECT_EQ(removed, 28);
        return gm_rd32(res);
    }
    uint32_t fill(uint32_t d, uint32_t rc, uint32_t v) {
        uint32_t res = dx_result();
        int removed = 0;
        EXPECT_EQ(dx_call(d, FILL, {rc, v, res}, &removed), 0u);
        EXPECT_EQ(removed, 16);
        return gm_rd32(res);
    }
};

// Adding one keeps both coordinate bytes nonzero, and each position below 255 gets its own colour:
// pattern(3, 3) is 0x00040433. The fixed low byte 0x33 differs from BG's 0xEF, so a copied pixel
// can't be mistaken for background.
uint32_t pattern(int x, int y) { return (uint32_t)(x + 1) << 16 | (uint32_t)(y + 1) << 8 | 0x33; }
const uint32_t BG = 0x00ABCDEF;

void paint(uint32_t s) {
    surf_rec* r = dx_rec(s);
    for (int y = 0; y < r->h; y++)
        for (int x = 0; x < r->w; x++) dx_set_px(s, x, y, pattern(x, y));
}

// ---------------------------------------------------------------- copy cases

// One copy per row: a source painted with `pattern`, a destination filled with
// BG, one method call; then every destination pixel is either the source pixel
// the mapping names or still BG.
struct copy_case {
    const char* name;
    int sw, sh, dw, dh;
    int clip;                      // clipper on the destination
    // Picks the wrapper in the loop below; a value other than BLT or FAST goes to bltfx.
    uint32_t method;               // BLT, FAST or FX
    std::vector<int32_t> dr, sr;   // empty = none; FAST: dr = {x, y}
    uint32_t flags, fx_flags;
    // A nonzero status also demands that the destination's change counter stays put.
    uint32_t status;
    // Maps a destination pixel back to its source pixel. When it returns false, sx and sy may lie
    // outside the source, because the caller then ignores them.
    std::function<bool(int x, int y, int* sx, int* sy)> map;  // false: BG stays
};

TEST_F(Blit, CopyCases) {
    auto whole = [](int x, int y, int* sx, int* sy) { *sx = x; *sy = y; return true; };
    auto none = [](int, int, int*, int*) { return false; };
    // The maps follow from the rectangles. Mirrored and clipped: the rectangle starts at -4, so
    // column x is column x + 4 of the unclipped copy, and mirroring 16 columns gives 15 - (x + 4)
    // = 11 - x. At half size the 32 source pixels fall on 16, so pixel 5 reads source 10. An
    // outside rectangle is an error without a clipper, but with one it is cut, and a copy cut to
    // nothing still succeeds.
    const copy_case cases[] = {
        {"same size", 16, 8, 16, 8, 0, BLT, {}, {}, 0, 0, 0, whole},
        {"2x stretch", 32, 32, 64, 64, 0, BLT, {0, 0, 64, 64}, {}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x / 2; *sy = y / 2; return true; }},
        {"half size takes every other pixel from 0", 32, 32, 64, 64, 0, BLT, {0, 0, 16, 16}, {}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = 2 * x; *sy = 2 * y; return x < 16 && y < 16; }},
        {"missing rects stretch visible onto visible", 10, 10, 20, 20, 0, BLT, {}, {}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x / 2; *sy = y / 2; return true; }},
        {"source rect", 16, 16, 16, 16, 0, BLT, {2, 3, 6, 5}, {8, 9, 12, 11}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x + 6; *sy = y + 6; return x >= 2 && x < 6 && y >= 3 && y < 5; }},
        {"mirror left-right", 16, 4, 16, 4, 0, FX, {}, {}, DDBLT_DDFX, DDBLTFX_MIRRORLEFTRIGHT, 0,
         [](int x, int y, int* sx, int* sy) { *sx = 15 - x; *sy = y; return true; }},
        {"mirror up-down", 4, 8, 4, 8, 0, FX, {}, {}, DDBLT_DDFX, DDBLTFX_MIRRORUPDOWN, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x; *sy = 7 - y; return true; }},
        {"mirror both, stretched", 4, 4, 8, 8, 0, FX, {}, {}, DDBLT_DDFX,
         DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN, 0,
         [](int x, int y, int* sx, int* sy) { *sx = (7 - x) / 2; *sy = (7 - y) / 2; return true; }},
        {"clipped left with a clipper", 32, 32, 32, 32, 1, BLT, {-10, 0, 22, 32}, {}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x + 10; *sy = y; return x < 22; }},
        {"clipped, mirrored: the clipped pixels are the unclipped copy's", 16, 4, 16, 4, 1, FX, {-4, 0, 12, 4}, {},
         DDBLT_DDFX, DDBLTFX_MIRRORLEFTRIGHT, 0,
         [](int x, int y, int* sx, int* sy) { *sx = 11 - x; *sy = y; return x < 12; }},
        {"clipped bottom-right, stretched", 8, 8, 16, 16, 1, BLT, {8, 8, 24, 24}, {}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = (x - 8) / 2; *sy = (y - 8) / 2; return x >= 8 && y >= 8; }},
        {"off-surface without clipper", 32, 32, 32, 32, 0, BLT, {-10, 0, 22, 32}, {}, 0, 0, DDERR_INVALIDRECT, none},
        {"clipped to nothing", 8, 8, 8, 8, 1, BLT, {20, 20, 28, 28}, {}, 0, 0, 0, none},
        {"empty dest rect", 8, 8, 8, 8, 1, BLT, {4, 4, 4, 8}, {}, 0, 0, DDERR_INVALIDRECT, none},
        {"source rect beyond the source", 8, 8, 8, 8, 0, BLT, {}, {0, 0, 9, 8}, 0, 0, DDERR_INVALIDRECT, none},
        {"negative source rect", 8, 8, 8, 8, 0, BLT, {}, {-1, 0, 4, 4}, 0, 0, DDERR_INVALIDRECT, none},
        {"fast at 3,2", 4, 4, 12, 12, 0, FAST, {3, 2}, {}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x - 3; *sy = y - 2; return x >= 3 && x < 7 && y >= 2 && y < 6; }},
        {"fast with source rect", 8, 8, 8, 8, 0, FAST, {0, 0}, {4, 4, 8, 6}, 0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x + 4; *sy = y + 4; return x < 4 && y < 2; }},
        {"fast with an all-zero source rect takes the whole source", 4, 4, 12, 12, 0, FAST, {5, 1}, {0, 0, 0, 0},
         0, 0, 0,
         [](int x, int y, int* sx, int* sy) { *sx = x - 5; *sy = y - 1; return x >= 5 && x < 9 && y >= 1 && y < 5; }},
        {"blt with all-zero rects copies visible onto visible", 8, 8, 8, 8, 0, BLT, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0,
         0, whole},
        {"fast rect with only a bottom is empty", 8, 8, 8, 8, 0, FAST, {0, 0}, {0, 0, 0, 5}, 0, 0,
         DDERR_INVALIDRECT, none},
        {"fast onto a clipped surface", 4, 4, 8, 8, 1, FAST, {0, 0}, {}, 0, 0, DDERR_BLTFASTCANTCLIP, none},
        {"fast off the edge", 4, 4, 8, 8, 0, FAST, {6, 0}, {}, 0, 0, DDERR_INVALIDRECT, none},
        {"fx source copy rop", 4, 4, 4, 4, 0, FX, {}, {}, DDBLT_ROP, 0, 0, whole},
        {"blt key without a key", 4, 4, 4, 4, 0, BLT, {}, {}, DDBLT_KEYSRC, 0, DDERR_NOCOLORKEY, none},
        {"fast key without a key", 4, 4, 4, 4, 0, FAST, {0, 0}, {}, DDBLTFAST_SRCCOLORKEY, 0, DDERR_NOCOLORKEY, none},
        {"fx key without a key", 4, 4, 4, 4, 0, FX, {}, {}, DDBLT_KEYSRC, 0, DDERR_NOCOLORKEY, none},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        kit_log_begin();
        uint32_t s = surface(c.sw, c.sh), d = surface(c.dw, c.dh);
        paint(s);
        dx_fill_all(d, BG);
        if (c.clip) dx_call(d, SETCLIP, {clipper()});
        // An empty vector becomes a null rectangle pointer, while {0, 0, 0, 0} becomes a real
        // rectangle in guest memory. The table has rows for both, since the methods must treat the
        // two alike.
        auto rect = [](const std::vector<int32_t>& v) { return v.empty() ? 0u : dx_rect(v[0], v[1], v[2], v[3]); };
        uint32_t st = 0;
        // Read after painting, filling and attaching the clipper, so that just the call under test
        // can move the counter.
        int before = dx_rec(d)->changes;
        // FAST rows need at least two entries in dr, because they are indexed without a check. A
        // BLT or FX row with a rectangle needs four.
        if (c.method == BLT) st = blt(d, rect(c.dr), s, rect(c.sr), c.flags);
        else if (c.method == FAST) st = fast(d, c.dr[0], c.dr[1], s, rect(c.sr), c.flags);
        else st = bltfx(d, rect(c.dr), s, rect(c.sr), c.flags, fx(c.fx_flags, ROP_SRCCOPY));
        EXPECT_EQ(st, c.status) << std::hex << st;
        // Both loops stop after five mismatches, so a broken case doesn't flood the output with
        // thousands of pixels.
        int bad = 0;
        for (int y = 0; y < c.dh && bad < 5; y++)
            for (int x = 0; x < c.dw && bad < 5; x++) {
                int sx = 0, sy = 0;
                // The map runs first, as the condition, and fills sx and sy before pattern uses
                // them.
                uint32_t want = c.map(x, y, &sx, &sy) ? pattern(sx, sy) : BG;
                uint32_t got = dx_px(d, x, y);
                if (got != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << " want " << want;
                    bad++;
                }
            }
        if (c.status != 0) { EXPECT_EQ(dx_rec(d)->changes, before); }
        // Slot 0x08 is Release; dropping both surfaces keeps them from piling up over the table.
        dx_call(s, 0x08, {});
        dx_call(d, 0x08, {});
    }
    EXPECT_EQ(g_dx_frames.count, 0);  // nothing here is the primary
}

// ---------------------------------------------------------------- keys, formats

TEST_F(Blit, ColourKeysCompareOnlyTheColourBits) {
    // Four pixels tell the mask from the value. With key 0, 0xFF000000 and 0 both match because
    // the top byte is ignored, while 0x01000001 differs in its lowest bit and must be copied with
    // its top byte intact.
    uint32_t s = surface(4, 1), d = surface(4, 1);
    dx_set_px(s, 0, 0, 0xFF000000u);   // key 0 under the colour mask
    dx_set_px(s, 1, 0, 0x00000000u);
    dx_set_px(s, 2, 0, 0x01000001u);
    dx_set_px(s, 3, 0, 0x00FFFFFFu);
    key(s, 0);
    dx_fill_all(d, BG);
    EXPECT_EQ(blt(d, 0, s, 0, DDBLT_KEYSRC), 0u);
    EXPECT_EQ(dx_px(d, 0, 0), BG);
    EXPECT_EQ(dx_px(d, 1, 0), BG);
    EXPECT_EQ(dx_px(d, 2, 0), 0x01000001u);
    EXPECT_EQ(dx_px(d, 3, 0), 0x00FFFFFFu);

    // The BltFx override replaces the surface's key; BltFast uses the surface's.
    dx_fill_all(d, BG);
    // With white as the override, pixel 3 is now skipped and pixel 0, which the surface's own key
    // 0 would drop, is copied. The BltFast call further down skips key 0 again, which shows that
    // the override did not replace the stored key.
    EXPECT_EQ(bltfx(d, 0, s, 0, DDBLT_KEYSRCOVERRIDE, fx(0, 0, 0, 0x00FFFFFF)), 0u);
    EXPECT_EQ(dx_px(d, 0, 0), 0xFF000000u);
    EXPECT_EQ(dx_px(d, 3, 0), BG);
    dx_fill_all(d, BG);
    EXPECT_EQ(fast(d, 0, 0, s, 0, DDBLTFAST_SRCCOLORKEY), 0u);
    EXPECT_EQ(dx_px(d, 1, 0), BG);
    EXPECT_EQ(dx_px(d, 2, 0), 0x01000001u);
}

TEST_F(Blit, KeyedRowsOfEveryWidthAndStretchedKeys) {
    // Long keyed rows go through the vector loop: check a row with keys at
    // every position mod 8, for 32 and 16 bits, plain and stretched.
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        // Each depth starts from a fresh DirectDraw object, and dd is replaced so that the fixture
        // helpers work on the new one. The sink set here throws frames away.
        dx7_reset_for_tests();
        dd_set_present_sink([](const gfx_tex*, const void*, int, int) {});
        uint32_t root = dx7_create();
        uint32_t res = dx_result();
        dx_call(root, 0x10, {0, res});
        dd = gm_rd32(res);
        // Sets the display mode. The surfaces made below name no depth of their own and take this
        // one.
        dx_call(dd, 0x78, {800, 600, (uint32_t)bits, 0, 0});
        // 37 is four groups of eight plus five left over, so both the vector loop and its tail are
        // used. Keys sit at multiples of 3, and since 3 and 8 share no factor, they reach each
        // position mod 8 within 24 pixels.
        const int n = 37;
        uint32_t s = surface(n, 1), d = surface(n, 1), d2 = surface(2 * n, 1);
        const uint32_t k = bits == 32 ? 0x00FF00FFu : 0xF81Fu;
        // The other pixels repeat one byte, x + 1, which stays at 37 or below. So none of them
        // equals the key in either depth, nor the 0x5555 background, which would need a byte of
        // 0x55 = 85.
        for (int x = 0; x < n; x++) dx_set_px(s, x, 0, (x % 3 == 0) ? k : (uint32_t)(x + 1) * 0x10101u);
        key(s, k);
        dx_fill_all(d, 0x5555);
        dx_fill_all(d2, 0x5555);
        EXPECT_EQ(blt(d, 0, s, 0, DDBLT_KEYSRC), 0u);
        EXPECT_EQ(blt(d2, 0, s, 0, DDBLT_KEYSRC), 0u);
        // The expected value is read back from the source, so the same check holds at 16 bits,
        // where the stored value is shorter than the one passed in.
        for (int x = 0; x < n; x++) EXPECT_EQ(dx_px(d, x, 0), dx_px(s, x, 0) == k ? 0x5555u : dx_px(s, x, 0)) << x;
        for (int x = 0; x < 2 * n; x++)
            EXPECT_EQ(dx_px(d2, x, 0), dx_px(s, x / 2, 0) == k ? 0x5555u : dx_px(s, x / 2, 0)) << x;
    }
}

TEST_F(Blit, FormatConversion) {
    // The two formats differ in depth and in alpha. The 565 source has no alpha mask, while the
    // 8888 surface declares one and sets the alpha flag.
    dx_surf_req q565{.w = 2, .h = 1, .bits = 16, .rm = 0xF800, .gm = 0x07E0, .bm = 0x001F};
    dx_surf_req q8888{.w = 2, .h = 1, .bits = 32, .rm = 0xFF0000, .gm = 0xFF00, .bm = 0xFF, .am = 0xFF000000u,
                      .alpha_flag = 1};
    uint32_t s = dx_create(dd, q565), d = surface(2, 1), a = dx_create(dd, q8888);
    // 0x07E0 is full green and 0xF81F full red plus blue. Widening must take the field maxima 63
    // and 31 to 255, giving 0x00FF00 and 0xFF00FF.
    dx_set_px(s, 0, 0, 0x07E0);
    dx_set_px(s, 1, 0, 0xF81F);
    EXPECT_EQ(blt(d, 0, s, 0, 0), 0u);
    EXPECT_EQ(dx_px(d, 0, 0), 0x0000FF00u);
    EXPECT_EQ(dx_px(d, 1, 0), 0x00FF00FFu);
    // Into a surface with alpha: a source without alpha gives 255.
    EXPECT_EQ(blt(a, 0, s, 0, 0), 0u);
    EXPECT_EQ(dx_px(a, 0, 0), 0xFF00FF00u);
    // The way back: 0x00FF00FF must narrow to the 0xF81F it came from.
    EXPECT_EQ(blt(s, 0, d, 0, 0), 0u);
    EXPECT_EQ(dx_px(s, 1, 0), 0xF81Fu);
}

// ---------------------------------------------------------------- self-copies

TEST_F(Blit, SelfCopiesMoveRowsInASafeOrder) {
    // dx and dy are the distance the picture moves, so the pixel at (x, y) should come from (x -
    // dx, y - dy). They must agree with the two rectangles of the row.
    struct row { const char* name; std::vector<int32_t> dr, sr; int key; int dx, dy; };
    const row rows[] = {
        {"right by one", {1, 0, 8, 8}, {0, 0, 7, 8}, 0, 1, 0},
        {"left by one", {0, 0, 7, 8}, {1, 0, 8, 8}, 0, -1, 0},
        {"down by two", {0, 2, 8, 8}, {0, 0, 8, 6}, 0, 0, 2},
        {"up by three", {0, 0, 8, 5}, {0, 3, 8, 8}, 0, 0, -3},
        {"diagonal", {1, 1, 8, 8}, {0, 0, 7, 7}, 0, 1, 1},
        {"keyed right by one", {1, 0, 8, 8}, {0, 0, 7, 8}, 1, 1, 0},
        {"keyed left by two", {0, 0, 6, 8}, {2, 0, 8, 8}, 1, -2, 0},
        {"keyed down by one", {0, 1, 8, 8}, {0, 0, 8, 7}, 1, 0, 1},
    };
    // Just one pixel of the painted surface has this colour, so a keyed copy leaves exactly one
    // hole.
    const uint32_t K = pattern(3, 3);
    for (const row& q : rows) {
        SCOPED_TRACE(q.name);
        uint32_t s = surface(8, 8);
        paint(s);
        if (q.key) key(s, K);
        // Taken before the copy so the test can tell whether guest heap was used. Without a
        // snapshot the order of the work matters: moving right by one in ascending order would
        // overwrite column 1 before it is read for column 2, smearing column 0 along the row.
        uint64_t snap_used_before = gheap_big_used();
        EXPECT_EQ(blt(s, dx_rect(q.dr[0], q.dr[1], q.dr[2], q.dr[3]), s, dx_rect(q.sr[0], q.sr[1], q.sr[2], q.sr[3]),
                      q.key ? (uint32_t)DDBLT_KEYSRC : 0u),
                  0u);
        EXPECT_EQ(gheap_big_used(), snap_used_before);  // no guest snapshot
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                bool inside = x >= q.dr[0] && x < q.dr[2] && y >= q.dr[1] && y < q.dr[3];
                // A pixel outside the rectangle, or one whose source is the key, keeps its own old
                // value. With the keyed move right by one, (4, 3) would take the key from (3, 3)
                // and so stays pattern(4, 3).
                uint32_t want = pattern(x, y);
                if (inside) {
                    uint32_t from = pattern(x - q.dx, y - q.dy);
                    if (!(q.key && from == K)) want = from;
                }
                ASSERT_EQ(dx_px(s, x, y), want) << x << "," << y;
            }
        dx_call(s, 0x08, {});
    }
}

TEST_F(Blit, StretchedSelfCopyReadsOldPixelsOrFails) {
    uint32_t s = surface(8, 8);
    paint(s);
    // Mirror the left half onto the whole row width: reads overlap writes.
    EXPECT_EQ(bltfx(s, dx_rect(0, 0, 8, 8), s, dx_rect(0, 0, 4, 8), DDBLT_DDFX, fx(DDBLTFX_MIRRORLEFTRIGHT)), 0u);
    // Four columns spread over eight and mirrored: column 0 reads 3 and column 7 reads 0. Column 4
    // reads column 1, which a left-to-right copy in place would already have overwritten with
    // column 3's pixel. That is why old pixels have to be kept aside.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(dx_px(s, x, y), pattern((7 - x) / 2, y)) << x << "," << y;

    // A snapshot that cannot be had is a failure, and nothing is written.
    paint(s);
    // The cap is too small for this copy, which forces the out-of-memory path. It is still in
    // force for the disjoint copy at the end, so that copy's success shows it did without a
    // snapshot.
    blit_set_snapshot_cap(64);
    int before = dx_rec(s)->changes;
    EXPECT_EQ(bltfx(s, dx_rect(0, 0, 8, 8), s, dx_rect(0, 0, 4, 8), DDBLT_DDFX, fx(DDBLTFX_MIRRORLEFTRIGHT)),
              DX_E_OUTOFMEMORY);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(dx_px(s, x, y), pattern(x, y));
    EXPECT_EQ(dx_rec(s)->changes, before);
    // Disjoint rectangles of one surface need no snapshot at all.
    EXPECT_EQ(blt(s, dx_rect(4, 0, 8, 4), s, dx_rect(0, 4, 2, 6), 0), 0u);
    // A 2x2 source lands on 4x4: (7 - 4) / 2 = 1 across and 4 + 3 / 2 = 5 down.
    EXPECT_EQ(dx_px(s, 7, 3), pattern(1, 5));
}

// ---------------------------------------------------------------- invert, fills

TEST_F(Blit, DestinationInvertFlipsTheColourBitsInPlace) {
    uint32_t s = surface(6, 4);
    paint(s);
    // Black with a full top byte. The inversion must give 0xFFFFFFFF, flipping the 24 colour bits
    // and leaving the top byte as it was.
    dx_set_px(s, 1, 1, 0xFF000000u);
    int before = dx_rec(s)->changes;
    EXPECT_EQ(bltfx(s, dx_rect(1, 1, 4, 3), 0, 0, DDBLT_ROP, fx(0, ROP_DSTINVERT)), 0u);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            uint32_t orig = (x == 1 && y == 1) ? 0xFF000000u : pattern(x, y);
            bool in = x >= 1 && x < 4 && y >= 1 && y < 3;
            ASSERT_EQ(dx_px(s, x, y), in ? orig ^ 0x00FFFFFFu : orig) << x << "," << y;
        }
    // One call counts as one change, however many rows it touches.
    EXPECT_EQ(dx_rec(s)->changes, before + 1);
    // Whole surface, twice, is the original; other operations stay refused.
    paint(s);
    // Here the surface is also passed as its own source, where the call above passed none; the
    // inversion accepts both. Two rounds of XOR with the same mask cancel out.
    EXPECT_EQ(bltfx(s, 0, s, 0, DDBLT_ROP, fx(0, ROP_DSTINVERT)), 0u);
    EXPECT_EQ(bltfx(s, 0, s, 0, DDBLT_ROP, fx(0, ROP_DSTINVERT)), 0u);
    EXPECT_EQ(dx_px(s, 5, 3), pattern(5, 3));
    EXPECT_EQ(bltfx(s, 0, s, 0, DDBLT_ROP, fx(0, 0x00EE0086)), DX_E_NOTIMPL);
    EXPECT_EQ(bltfx(s, dx_rect(-1, 0, 3, 3), 0, 0, DDBLT_ROP, fx(0, ROP_DSTINVERT)), DDERR_INVALIDRECT);
}

TEST_F(Blit, FillCases) {
    // An empty rc means a null rectangle. The stored field is the value cut to the surface's
    // depth, so 0xABCD1234 is kept as 0x1234 at 16 bits and 0xCD1234 at 24.
    struct row {
        const char* name; int bits; int clip; int locked; std::vector<int32_t> rc; uint32_t value; uint32_t status;
        int l, t, r, b;   // filled area (row coordinates), empty when l == r
        uint32_t stored;
    };
    // The rows separate three kinds of empty. An all-zero rectangle means the whole surface,
    // another empty one is refused without a clipper, and one that becomes empty by clamping is a
    // success that writes nothing. Clamping {-4, 4, 3, 99} to 10x6 leaves {0, 4, 3, 6}.
    const row rows[] = {
        {"whole", 32, 0, 0, {}, 0x11223344, 0, 0, 0, 10, 6, 0x11223344},
        {"all-zero rect is whole", 32, 0, 0, {0, 0, 0, 0}, 7, 0, 0, 0, 10, 6, 7},
        {"inner rect", 32, 0, 0, {2, 1, 5, 3}, 9, 0, 2, 1, 5, 3, 9},
        {"empty rect without clipper", 32, 0, 0, {10, 10, 10, 20}, 9, DDERR_INVALIDRECT, 0, 0, 0, 0, 0},
        {"outside without clipper", 32, 0, 0, {-1, 0, 3, 3}, 9, DDERR_INVALIDRECT, 0, 0, 0, 0, 0},
        {"clamped with clipper", 32, 1, 0, {-4, 4, 3, 99}, 9, 0, 0, 4, 3, 6, 9},
        {"clamped to nothing", 32, 1, 0, {20, 20, 30, 30}, 9, 0, 0, 0, 0, 0, 0},
        {"locked", 32, 0, 1, {}, 9, DDERR_SURFACEBUSY, 0, 0, 0, 0, 0},
        {"16-bit truncates", 16, 0, 0, {1, 1, 2, 2}, 0xABCD1234, 0, 1, 1, 2, 2, 0x1234},
        {"24-bit truncates", 24, 0, 0, {9, 5, 10, 6}, 0xABCD1234, 0, 9, 5, 10, 6, 0xCD1234},
    };
    for (const row& q : rows) {
        SCOPED_TRACE(q.name);
        // 16 bits uses the 565 masks; 24 and 32 bits share the 888 ones.
        dx_surf_req req{.w = 10, .h = 6, .bits = q.bits, .rm = q.bits == 16 ? 0xF800u : 0xFF0000u,
                        .gm = q.bits == 16 ? 0x07E0u : 0xFF00u, .bm = q.bits == 16 ? 0x1Fu : 0xFFu};
        uint32_t s = dx_create(dd, req);
        ASSERT_NE(s, 0u);
        dx_fill_all(s, 0x5A5A5A);
        if (q.clip) dx_call(s, SETCLIP, {clipper()});
        // The lock flag is set straight in the record, without a Lock call, and has to be cleared
        // by hand before the surface is released.
        dx_rec(s)->locked = q.locked;
        uint32_t rc = q.rc.empty() ? 0 : dx_rect(q.rc[0], q.rc[1], q.rc[2], q.rc[3]);
        EXPECT_EQ(fill(s, rc, q.value), q.status);
        // At 32 bits the whole word is compared, so the fill must store the top byte too, as in
        // 0x11223344. Narrower surfaces are compared within their depth, where the background
        // 0x5A5A5A becomes 0x5A5A at 16 bits.
        const uint32_t bgmask = q.bits == 16 ? 0xFFFFu : 0xFFFFFFu;
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 10; x++) {
                bool in = x >= q.l && x < q.r && y >= q.t && y < q.b;
                ASSERT_EQ(dx_px(s, x, y) & (q.bits == 32 ? 0xFFFFFFFFu : bgmask), in ? q.stored : (0x5A5A5Au & bgmask))
                    << x << "," << y;
            }
        dx_rec(s)->locked = 0;
        dx_call(s, 0x08, {});
    }
    // BltFx's fill does not clip: an outside rect is refused even with a clipper.
    uint32_t s = surface(4, 4);
    // The rectangle in the next call is one column wider than the surface. With this clipper
    // attached the fill method would cut it to fit, which is the difference under test.
    dx_call(s, SETCLIP, {clipper()});
    EXPECT_EQ(bltfx(s, dx_rect(0, 0, 5, 4), 0, 0, DDBLT_COLORFILL, fx(0, 0, 0x77)), DDERR_INVALIDRECT);
    EXPECT_EQ(bltfx(s, dx_rect(1, 1, 2, 2), 0, 0, DDBLT_COLORFILL, fx(0, 0, 0x77)), 0u);
    EXPECT_EQ(dx_px(s, 1, 1), 0x77u);
    EXPECT_EQ(dx_px(s, 0, 0), 0u);
}

// ---------------------------------------------------------------- bad arguments

TEST_F(Blit, InvalidObjectsAndBusySurfaces) {
    uint32_t s = surface(4, 4), d = surface(4, 4), gone = surface(4, 4);
    uint32_t goneaddr = gone;
    // Released at once, so its address no longer names a live surface when BltFast gets it as a
    // source below.
    dx_call(gone, 0x08, {});
    int removed = 0;
    uint32_t res = dx_result();
    // Invalid source: E_INVALIDARG in eax, nothing through the result.
    EXPECT_EQ(dx_call(d, BLT, {0, 0, 0, 0, res}, &removed), DX_E_INVALIDARG);
    // The arguments are popped on failure too; otherwise the guest's stack would be off by 24
    // bytes after a refused call.
    EXPECT_EQ(removed, 24);
    EXPECT_EQ(kit_log_count("dx7: superfície inválida 0x00000000 (de 0xfffffff0)"), 1);
    EXPECT_EQ(dx_call(d, FAST, {0, 0, goneaddr, 0, 0, res}, &removed), DX_E_INVALIDARG);
    EXPECT_EQ(removed, 28);
    char text[64];
    snprintf(text, sizeof text, "dx7: superfície inválida 0x%08x", goneaddr);
    EXPECT_EQ(kit_log_count(text), 1);
    // Both failed calls were given this result slot, and it still holds its marker value.
    EXPECT_EQ(gm_rd32(res), 0xDEADBEEFu);
    // BltFx without a source delivers E_INVALIDARG as its value.
    EXPECT_EQ(bltfx(d, 0, 0, 0, 0, fx(0)), DX_E_INVALIDARG);
    EXPECT_EQ(kit_log_count("dx7: BltFx sem origem (flags 0x0, de 0xfffffff0)"), 1);
    // Unknown effects are logged whatever the status.
    EXPECT_EQ(bltfx(d, 0, s, 0, DDBLT_DDFX, fx(0x40 | DDBLTFX_MIRRORUPDOWN)), 0u);
    // The log shows the whole effects word, 0x40 | 0x04, including the mirror bit that is handled.
    EXPECT_EQ(kit_log_count("dx7: BltFx com efeito 0x44 não tratado"), 1);
    // Locked or DC-lending surfaces on either side.
    dx_rec(s)->locked = 1;
    EXPECT_EQ(blt(d, 0, s, 0, 0), DDERR_SURFACEBUSY);
    dx_rec(s)->locked = 0;
    dx_rec(d)->dc = 0x30001;
    EXPECT_EQ(fast(d, 0, 0, s, 0, 0), DDERR_SURFACEBUSY);
    dx_rec(d)->dc = 0;
}

// ---------------------------------------------------------------- wide surfaces

class WideBlit : public Blit {
protected:
    void SetUp() override {
        Blit::SetUp();
        // The switches and the view probe have to be in place before the primary is created, as
        // its back buffer is expected to come out wide.
        setenv("QUORB_WIDE_SURF", "1", 1);
        unsetenv("QUORB_NO_WIDE_SURF");
        dd_set_view_probe([] { return (int)GFX_VIEW_WIDE; }, [] { return 1066; });
        prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE, .backbuffers = 1});
        // Slot 0x50 hands out the attached back buffer, which the wide test draws on.
        uint32_t res = dx_result();
        dx_call(prim, 0x50, {0, res});
        back = gm_rd32(res);
        // A view 1066 wide around a game picture of 800 leaves 266 columns, 133 on each side.
        ASSERT_EQ(dx_rec(back)->wide_margin, 133u);
    }
    void TearDown() override {
        // Environment variables outlive the test, so this one is removed before other tests in the
        // same process create surfaces.
        unsetenv("QUORB_WIDE_SURF");
        Blit::TearDown();
    }
    uint32_t prim = 0, back = 0;
};

TEST_F(WideBlit, MarginsTakeWhatLeavesTheView) {
    // x0 and x1 are stored columns, counted from the edge of the left margin, while dr is in the
    // game's coordinates. Stored column = visible column + 133.
    struct row { const char* name; std::vector<int32_t> dr; int x0, x1; int sx0; uint32_t status; };
    // No clipper is attached, yet leaving the view is no error here. In the second row 920 + 133 =
    // 1053 and 952 + 133 = 1085, cut at 1066, so 13 columns remain. In the third row 1000 + 133 =
    // 1133 is already past the end.
    const row rows[] = {
        // Visible -10..22 lands at rows 123..155: all 32 columns, 10 in the margin.
        {"left edge into the margin", {-10, 0, 22, 32}, 123, 155, 0, 0},
        {"into the right margin and clipped there", {920, 0, 952, 32}, 1053, 1066, 0, 0},
        {"beyond both margins: nothing, still fine", {1000, 0, 1032, 32}, 0, 0, 0, 0},
        {"inside", {100, 0, 132, 32}, 233, 265, 0, 0},
    };
    uint32_t s = surface(32, 32);
    paint(s);
    for (const row& q : rows) {
        SCOPED_TRACE(q.name);
        dx_fill_all(back, BG);
        EXPECT_EQ(blt(back, dx_rect(q.dr[0], q.dr[1], q.dr[2], q.dr[3]), s, 0, 0), q.status);
        // One row is enough, as the margins shift columns and not rows. The scan runs over the
        // full 1066 columns to catch stray writes in the margins.
        for (int x = 0; x < 1066; x++) {
            bool in = x >= q.x0 && x < q.x1;
            ASSERT_EQ(dx_px(back, x, 5), in ? pattern(x - q.x0 + q.sx0, 5) : BG) << x;
        }
    }
    // A fill of the visible rectangle covers the margins too; other rects shift.
    EXPECT_EQ(fill(back, dx_rect(0, 0, 800, 600), 0x10), 0u);
    // Game column 0 is stored column 133. The full 800x600 rectangle reaches both outer corners,
    // whereas the 1x1 fill that follows lands at 133 and leaves the corner at 0x10.
    EXPECT_EQ(dx_px(back, 0, 0), 0x10u);
    EXPECT_EQ(dx_px(back, 1065, 599), 0x10u);
    EXPECT_EQ(fill(back, dx_rect(0, 0, 1, 1), 0x20), 0u);
    EXPECT_EQ(dx_px(back, 133, 0), 0x20u);
    EXPECT_EQ(dx_px(back, 0, 0), 0x10u);
    // BltFast with a wide source and its default rectangle copies the visible area.
    uint32_t other = dx_create(dd, {.w = 800, .h = 600, .caps = DDSCAPS_3DDEVICE});
    // An 800x600 surface with the 3D caps gets the same margins as the back buffer, and this is
    // what lets whole rows be copied between them.
    ASSERT_EQ(dx_rec(other)->wide_margin, 133u);
    dx_fill_all(other, 0x99);
    dx_set_px(other, 0, 0, 0x42);        // margin pixel: whole rows travel together
    EXPECT_EQ(fast(back, 0, 0, other, 0, 0), 0u);
    EXPECT_EQ(dx_px(back, 0, 0), 0x42u);
    EXPECT_EQ(dx_px(back, 500, 300), 0x99u);
    EXPECT_EQ(g_dx_frames.count, 0);
    // Flip presents the whole rows.
    EXPECT_EQ(dx_call(prim, FLIP, {0, 0}), 0u);
    EXPECT_EQ(g_dx_frames.count, 1);
    EXPECT_EQ(g_dx_frames.w, 1066);
    EXPECT_EQ(g_dx_frames.h, 600);
    // The margin pixel's blue byte, 0x42, is the third byte of the first RGBA pixel, so the
    // presented frame starts at the margin and not at the visible area.
    EXPECT_EQ(g_dx_frames.rgba[2], 0x42);
}

// ---------------------------------------------------------------- presentation

uint32_t sprite(int x, int y) {
    // A 16x8 picture: magenta border (the key), coloured inside.
    if (x == 0 || y == 0 || x == 15 || y == 7 || (x + y) % 5 == 0) return 0xFF00FF;
    // Inside the border x * 16 is at most 224 and y * 32 at most 192, so no inner colour can equal
    // the key 0xFF00FF.
    return (uint32_t)(x * 16) << 16 | (uint32_t)(y * 32) << 8 | 0x80;
}

class Present : public Blit {};

TEST_F(Present, KeyedSpriteClippedAndMirroredThenFlipped) {
    vfs_fixture_roots roots = vfs_make_roots();
    // Stored as ship.bmp but asked for below as SHIP.BMP under a drive path, so loading also
    // depends on path mapping and on ignoring case.
    vfs_write(roots.game + "/Data/ship.bmp", dx_bmp24(16, 8, sprite));

    uint32_t prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_COMPLEX | DDSCAPS_FLIP, .backbuffers = 1});
    ASSERT_NE(prim, 0u);
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(prim, 0x50, {0, res}), 0u);
    uint32_t back = gm_rd32(res);
    ASSERT_EQ(dx_call(back, SETCLIP, {clipper()}), 0u);

    uint32_t desc = kit_alloc(DD_DESC_SIZE);
    // The key comes with the creation request, so the bitmap's surface is keyed from the start and
    // needs no SETKEY call.
    gm_wr32(desc + DESC_FLAGS, DDSD_CKSRCBLT);
    gm_wr32(desc + DESC_CKSRC_LO, 0xFF00FF);
    ASSERT_EQ(dx_call(dd, 0x20, {kit_bstr("C:\\QUORB\\Data\\SHIP.BMP"), desc, res}), 0u);
    uint32_t spr = gm_rd32(res);

    EXPECT_EQ(fill(back, 0, 0x202020), 0u);
    // Partly off the left edge, mirrored, keyed; and a plain keyed BltFast
    // onto an unclipped second target which is then copied into the back buffer.
    EXPECT_EQ(bltfx(back, dx_rect(-5, 10, 11, 18), spr, 0, DDBLT_DDFX | DDBLT_KEYSRC, fx(DDBLTFX_MIRRORLEFTRIGHT)), 0u);
    // The stage gets no clipper because BltFast refuses a clipped destination. Its grey background
    // replaces the key pixels, and the later copy has no key, so that grey travels into the back
    // buffer.
    uint32_t stage = surface(16, 8);
    dx_fill_all(stage, 0x00404040);
    EXPECT_EQ(fast(stage, 0, 0, spr, 0, DDBLTFAST_SRCCOLORKEY), 0u);
    EXPECT_EQ(blt(back, dx_rect(700, 590, 716, 598), stage, 0, 0), 0u);
    EXPECT_EQ(g_dx_frames.count, 0);        // nothing reached the primary yet

    int removed = 0;
    // At this point the back buffer holds sprite(10, 2) = 0xA04080 at (0, 12). The primary was
    // never drawn on, so after the exchange the same spot must read 0.
    EXPECT_EQ(dx_call(prim, FLIP, {0, 0}, &removed), 0u);
    EXPECT_EQ(removed, 12);
    ASSERT_EQ(g_dx_frames.count, 1);
    ASSERT_EQ(g_dx_frames.w, 800);
    ASSERT_EQ(g_dx_frames.h, 600);
    EXPECT_EQ(kit_log_count("dx7: quadro do jogo 800x600, 32 bpp"), 1);

    // Rebuilds the frame from the drawing steps. The mirrored sprite starts at -5, so screen
    // column x shows sprite column 15 - (x + 5) = 10 - x. Its key pixels fall through to the
    // 0x202020 fill, while those of the staged copy show 0x404040.
    auto want = [](int x, int y) -> uint32_t {
        if (x < 11 && y >= 10 && y < 18) {
            uint32_t c = sprite(10 - x, y - 10);
            if (c != 0xFF00FF) return c;
        }
        if (x >= 700 && x < 716 && y >= 590 && y < 598) {
            uint32_t c = sprite(x - 700, y - 590);
            return c == 0xFF00FF ? 0x404040 : c;
        }
        return 0x202020;
    };
    int bad = 0;
    for (int y = 0; y < 600 && bad < 5; y++)
        for (int x = 0; x < 800 && bad < 5; x++) {
            // The frame is tightly packed RGBA, four bytes per pixel with no padding between rows.
            // The alpha byte must be 255 even though the game's pixels carry 0 there.
            const uint8_t* p = &g_dx_frames.rgba[((size_t)y * 800 + x) * 4];
            uint32_t got = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            if (got != want(x, y) || p[3] != 255) {
                ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " want " << want(x, y);
                bad++;
            }
        }
    // The flip exchanged the pixel blocks: the back buffer holds the old primary.
    EXPECT_EQ(dx_px(back, 0, 12), 0u);
}

TEST_F(Present, WhatPresentsAndWhatDoesNot) {
    uint32_t prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE});
    uint32_t off = surface(8, 8);
    dx_call(prim, SETCLIP, {clipper()});
    // op is a closure so that the call happens inside the loop, between the two readings of the
    // counters. It returns a status, which for the flips comes straight from eax.
    struct row { const char* name; std::function<uint32_t()> op; uint32_t status; int presents; };
    // Fill and Blt differ when clipping leaves nothing: the fill presents no frame, the Blt still
    // does. A failed call presents nothing, nor does drawing on an offscreen surface, even with
    // the primary as source.
    const row rows[] = {
        {"fill of the primary", [&] { return fill(prim, dx_rect(0, 0, 4, 4), 0x123456); }, 0, 1},
        {"fill clamped to nothing", [&] { return fill(prim, dx_rect(900, 0, 950, 4), 1); }, 0, 0},
        {"blt onto the primary", [&] { return blt(prim, 0, off, 0, 0); }, 0, 1},
        {"blt clipped to nothing still presents", [&] { return blt(prim, dx_rect(900, 0, 908, 8), off, 0, 0); }, 0, 1},
        {"failed blt", [&] { return blt(prim, 0, off, 0, DDBLT_KEYSRC); }, DDERR_NOCOLORKEY, 0},
        {"bltfx fill", [&] { return bltfx(prim, 0, 0, 0, DDBLT_COLORFILL, fx(0, 0, 5)); }, 0, 1},
        {"blt onto an offscreen surface", [&] { return blt(off, 0, prim, 0, 0); }, 0, 0},
        {"flip without a back buffer", [&] { return dx_call(prim, FLIP, {0, 0}); }, DX_E_INVALIDARG, 0},
        {"flip of an offscreen surface", [&] { return dx_call(off, FLIP, {0, 0}); }, DX_E_INVALIDARG, 0},
    };
    // Static because the pump hook is a plain function pointer: a lambda converted to one can't
    // capture, but it can reach a static.
    static int pumps;
    pumps = 0;
    int (*old_pump)() = g_rt_pump;
    g_rt_pump = [] { pumps++; return 1; };
    for (const row& q : rows) {
        SCOPED_TRACE(q.name);
        int before = g_dx_frames.count, pumped = pumps;
        EXPECT_EQ(q.op(), q.status);
        EXPECT_EQ(g_dx_frames.count - before, q.presents);
        EXPECT_EQ(pumps - pumped, q.presents);   // every presentation pumps the events
    }
    // The hook is global, so the old one is put back for later tests.
    g_rt_pump = old_pump;
    // Four of the rows present a frame, yet the message appears once, so it marks the making of
    // the frame texture and not each presentation.
    EXPECT_EQ(kit_log_count("dx7: quadro do jogo"), 1);  // made once, reused
}

// Every pixel of an XRGB8888 primary whose width is no multiple of four
// (the last pixels of a row take another road than the rest), converted on
// one thread and in bands of rows by the rasteriser's workers.
TEST_F(Present, XrgbConversionOfEveryPixelOfAnOddWidth) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    rpool_resize(threads);
    // 323 is 80 groups of four plus three pixels, which forces the end-of-row path on each row.
    // The offscreen surface has the same size, so the copy is one to one.
    dx_call(dd, 0x78, {323, 200, 32, 0, 0});
    uint32_t prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE});
    uint32_t off = surface(323, 200);
    // The unsigned product wraps, which is well defined, and spreads position over the bytes.
    // Pixel (1, 0) is 37 * 0x01030507 = 0x256FBA03, so its frame bytes are 6F, BA, 03 and 255,
    // with the top byte dropped.
    auto px = [](int x, int y) { return (uint32_t)(x * 37 + y * 91) * 0x01030507u; };
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 323; x++) dx_set_px(off, x, y, px(x, y));
    EXPECT_EQ(blt(prim, 0, off, 0, 0), 0u);
    ASSERT_EQ(g_dx_frames.w, 323);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 323; x++) {
            const uint8_t* p = &g_dx_frames.rgba[((size_t)y * 323 + x) * 4];
            const uint32_t v = px(x, y);
            EXPECT_EQ(p[0], (uint8_t)(v >> 16)) << x << "," << y;
            EXPECT_EQ(p[1], (uint8_t)(v >> 8)) << x << "," << y;
            EXPECT_EQ(p[2], (uint8_t)v) << x << "," << y;
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
    // The primary goes before the next round sets the mode and creates another.
    dx_call(prim, 0x08, {});
  }
  // Leaves the worker pool at one thread for whatever runs next.
  rpool_resize(1);
}

TEST_F(Present, ConversionOfBothCommonFormats) {
    uint32_t prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE});
    uint32_t off = surface(800, 600);
    dx_set_px(off, 0, 0, 0x00123456);
    // A top byte of 0xFF with black below it, next to a pixel whose top byte is 0: both must come
    // out with alpha 255, as the source has no alpha of its own.
    dx_set_px(off, 1, 0, 0xFF000000);
    EXPECT_EQ(blt(prim, 0, off, 0, 0), 0u);
    const uint8_t* p = g_dx_frames.rgba.data();
    EXPECT_EQ(p[0], 0x12); EXPECT_EQ(p[1], 0x34); EXPECT_EQ(p[2], 0x56); EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[4], 0); EXPECT_EQ(p[5], 0); EXPECT_EQ(p[6], 0); EXPECT_EQ(p[7], 255);
    dx_call(prim, 0x08, {});

    // The old primary is released first, then the mode changes, so the new primary is created at
    // 16 bits and the frame is made again in the new size.
    dx_call(dd, 0x78, {640, 480, 16, 0, 0});
    prim = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE});
    EXPECT_EQ(fill(prim, dx_rect(0, 0, 1, 1), 0xFFFF), 0u);
    EXPECT_EQ(g_dx_frames.w, 640);
    EXPECT_EQ(kit_log_count("dx7: quadro do jogo 640x480, 16 bpp"), 1);
    // Fetched again after each presentation, because the frame's storage may have moved.
    p = g_dx_frames.rgba.data();
    EXPECT_EQ(p[0], 255); EXPECT_EQ(p[1], 255); EXPECT_EQ(p[2], 255); EXPECT_EQ(p[3], 255);
    EXPECT_EQ(fill(prim, dx_rect(0, 0, 1, 1), 0x8410), 0u);   // R16 G32 B16: bit replication
    p = g_dx_frames.rgba.data();
    // Five bits widen as v * 8 + v / 4, so 16 gives 132. Six bits widen as v * 4 + v / 16, so 32
    // gives 130. Plain shifting would give 128 for both and could never reach 255 for full white.
    EXPECT_EQ(p[0], 16 * 8 + 16 / 4);
    EXPECT_EQ(p[1], 32 * 4 + 32 / 16);
    EXPECT_EQ(p[2], 16 * 8 + 16 / 4);
}

}  // namespace
