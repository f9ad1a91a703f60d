// Alpha textures from a colour and a mask surface, and the one-pixel trim.
#include "df_fixture.h"
#include "kit/dx7_kit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"

namespace dft {
namespace {

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

// Builds small colour and mask surfaces, has the game combine them into a texture whose alpha
// comes from the mask's blue channel, and compares the texels. The helpers create surfaces in 16
// or 32 bits, make the call and read a row back. The game object remembers the texture depth
// between calls, so the order of calls within a test matters, and the list of created surfaces
// shows which depths were tried. The last test covers the separate routine that trims one pixel
// off a sprite definition.
class Alpha : public PictureTest {
public:
    uint32_t surf16(int w, int h, std::initializer_list<uint32_t> px) {
        dx_surf_req q;
        q.w = w; q.h = h; q.caps = 0x840; q.bits = 16; q.rm = 0xF800; q.gm = 0x7E0; q.bm = 0x1F;
        return fill(dx_create(dd, q), w, px);
    }
    uint32_t surf32(int w, int h, std::initializer_list<uint32_t> px) {
        dx_surf_req q;
        q.w = w; q.h = h; q.caps = 0x840; q.bits = 32; q.rm = 0xFF0000; q.gm = 0xFF00; q.bm = 0xFF;
        return fill(dx_create(dd, q), w, px);
    }
    uint32_t fill(uint32_t s, int w, std::initializer_list<uint32_t> px) {
        EXPECT_NE(s, 0u);
        int i = 0;
        // Pixels are listed row by row: with w = 4, value 5 lands at x 1, y 1.
        for (uint32_t v : px) { dx_set_px(s, i % w, i / w, v); i++; }
        return s;
    }
    // g_004F2390(Me, &colour, &mask, &result): the result.
    uint32_t texture(uint32_t colour, uint32_t mask) {
        // Emptied before the call, so bits_tried reports the attempts of this call and not those
        // of earlier ones.
        made.clear();
        uint32_t c = kit_var(colour), m = kit_var(mask), r = kit_var(0);
        int removed = -1;
        EXPECT_EQ(kit_call(0x4F2390, {me, c, m, r}, &removed), 0u);
        // Four arguments of 4 bytes each, removed by the routine itself. The colour and mask
        // variables must still hold their surfaces afterwards; the result variable is the one that
        // changes.
        EXPECT_EQ(removed, 16);
        EXPECT_EQ(gm_rd32(c), colour);
        EXPECT_EQ(gm_rd32(m), mask);
        return gm_rd32(r);
    }
    std::vector<uint32_t> row(uint32_t s, int w, int y = 0) {
        std::vector<uint32_t> v;
        for (int x = 0; x < w; x++) v.push_back(dx_px(s, x, y));
        return v;
    }
    std::vector<uint32_t> bits_tried() const {
        std::vector<uint32_t> v;
        for (const created& c : made) v.push_back(c.bits);
        return v;
    }
};

// Colour pixels 0xFFFF, blue 16, green 32, red; mask blue 31, 31, 31, 0.
TEST_F(Alpha, SixteenBitPicturesInBothTextureDepths) {
    // Channels are scaled to 0..255 with the fraction dropped: blue 16 * 255 / 31 gives 131
    // (0x83), green 32 * 255 / 63 gives 129 (0x81). The 16-bit texels keep the top four bits of
    // each, so both become 8. The last pixel keeps its red although its alpha is 0.
    struct { const char* what; int32_t colour_depth; int bits; std::vector<uint32_t> texels; } cases[] = {
        {"32-bit texture", 32, 32, {0xFFFFFFFFu, 0xFF000083u, 0xFF008100u, 0x00FF0000u}},
        {"16-bit texture", 16, 16, {0xFFFFu, 0xF008u, 0xF080u, 0x0F00u}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called by hand so that the second case starts with a new fixture state and not with the
        // depth remembered from the first.
        SetUp();
        gm_wr32(gd::ColorDepth, (uint32_t)c.colour_depth);
        uint32_t colour = surf16(4, 1, {0xFFFF, 0x0010, 0x0400, 0xF800});
        // The second and fourth mask pixels have their red and green bits set to show that these
        // do not count: 0xFFDF still has blue 31, and 0xFFE0 has blue 0.
        uint32_t mask = surf16(4, 1, {0x001F, 0xFFDF, 0x001F, 0xFFE0});
        uint32_t t = texture(colour, mask);
        ASSERT_NE(t, 0u);
        ASSERT_NE(t, colour);
        surf_rec* r = dx_rec(t);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->bpp, c.bits);
        EXPECT_EQ(r->amask, c.bits == 32 ? 0xFF000000u : 0xF000u);
        EXPECT_EQ(row(t, 4), c.texels);
        // The texture and both source surfaces must be unlocked again when the routine returns.
        EXPECT_EQ(r->locked, 0);
        ASSERT_NE(dx_rec(colour), nullptr);
        EXPECT_EQ(dx_rec(colour)->locked, 0);
        ASSERT_NE(dx_rec(mask), nullptr);
        EXPECT_EQ(dx_rec(mask)->locked, 0);
        TearDown();
    }
}

TEST_F(Alpha, ThirtyTwoBitMaskGivesItsBlueByteAsAlpha) {
    uint32_t colour = surf32(2, 1, {0x00112233u, 0x00FFFFFFu});
    uint32_t mask = surf32(2, 1, {0xAABBCC80u, 0x123456FFu});
    // The low byte 0x80 of the first mask pixel becomes the top byte of the texel, and the rest of
    // the mask pixel is ignored.
    EXPECT_EQ(row(texture(colour, mask), 2), (std::vector<uint32_t>{0x80112233u, 0xFFFFFFFFu}));
    EXPECT_EQ(gm_rdi32(me + me::AlphaTextureDepth), 32);
    // A 16-bit display overrules the remembered 32. Each byte then keeps its high four bits: 0x80,
    // 0x11, 0x22, 0x33 become 0x8123.
    gm_wr32(gd::ColorDepth, 16);
    EXPECT_EQ(row(texture(colour, mask), 2), (std::vector<uint32_t>{0x8123u, 0xFFFFu}));
}

TEST_F(Alpha, DepthIsRememberedAfterSixteenBits) {
    uint32_t colour = surf32(2, 1, {1, 2}), mask = surf32(2, 1, {3, 4});
    texture(colour, mask);
    EXPECT_EQ(bits_tried(), (std::vector<uint32_t>{32}));
    texture(colour, mask);
    EXPECT_EQ(bits_tried(), (std::vector<uint32_t>{32}));  // a 32-bit success tries 32 bits again
    // A failed 32-bit creation falls back to 16 bits, and later calls go there at once.
    fail_bits = 32;
    uint32_t t = texture(colour, mask);
    EXPECT_EQ(bits_tried(), (std::vector<uint32_t>{32, 16}));
    ASSERT_NE(dx_rec(t), nullptr);
    EXPECT_EQ(dx_rec(t)->bpp, 16);
    EXPECT_EQ(gm_rdi32(me + me::AlphaTextureDepth), 16);
    // 32-bit creation would work again from here, so the single attempt at 16 can only come from
    // the remembered depth.
    fail_bits = 0;
    texture(colour, mask);
    EXPECT_EQ(bits_tried(), (std::vector<uint32_t>{16}));
    // A 16-bit display never tries 32 bits, even on the first call.
    SetUp();
    gm_wr32(gd::ColorDepth, 16);
    // The surfaces are made again to belong to the new set-up.
    colour = surf32(2, 1, {1, 2});
    mask = surf32(2, 1, {3, 4});
    texture(colour, mask);
    EXPECT_EQ(bits_tried(), (std::vector<uint32_t>{16}));
    EXPECT_EQ(gm_rdi32(me + me::AlphaTextureDepth), 16);
}

// When no texture can be created, the caller gets the colour surface back, with its pixels
// unchanged.
TEST_F(Alpha, NoTextureGivesTheColourSurfaceItself) {
    uint32_t colour = surf32(2, 1, {0x00112233u, 0}), mask = surf32(2, 1, {0x80, 0});
    fail_bits = 32;
    gm_wr32(gd::ColorDepth, 16);
    fail_bits = 16;
    // The reference count is read at +4 of the surface object. The extra reference lets the caller
    // release the result like any texture without taking the colour surface from its owner.
    uint32_t refs = gm_rd32(colour + 4);
    EXPECT_EQ(texture(colour, mask), colour);
    EXPECT_EQ(gm_rd32(colour + 4), refs + 1);  // one more reference for the caller
    EXPECT_EQ(bits_tried(), (std::vector<uint32_t>{16}));
    // A failed creation is not remembered: the depth stays 0, as before the first call.
    EXPECT_EQ(gm_rdi32(me + me::AlphaTextureDepth), 0);
    EXPECT_EQ(dx_px(colour, 0, 0), 0x00112233u);
}

TEST_F(Alpha, SmallerMaskAndFailedLockReadNothingOutsideTheArrays) {
    // Mask half as wide: the texels it covers are made, the others stay as created.
    uint32_t colour = surf32(4, 2, {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707, 0x080808});
    // Pixels are paired by position, not by running index: mask value 0x30 at x 0, y 1 goes with
    // colour 0x050505 in the second row.
    uint32_t mask = surf32(2, 2, {0x10, 0x20, 0x30, 0x40});
    uint32_t t = texture(colour, mask);
    EXPECT_EQ(row(t, 4, 0), (std::vector<uint32_t>{0x10010101u, 0x20020202u, 0, 0}));
    EXPECT_EQ(row(t, 4, 1), (std::vector<uint32_t>{0x30050505u, 0x40060606u, 0, 0}));
    // The same with 16-bit pictures and a mask one row short.
    uint32_t c16 = surf16(2, 2, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}), m16 = surf16(2, 1, {0x1F, 0x1F});
    t = texture(c16, m16);
    EXPECT_EQ(row(t, 2, 0), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_EQ(row(t, 2, 1), (std::vector<uint32_t>{0, 0}));
    // A colour surface that cannot be locked (it lends its device context):
    // no pixel work, the texture is still returned.
    ASSERT_EQ(dx_call(colour, 0x68, {dx_result()}), 0u);
    t = texture(colour, mask);
    ASSERT_NE(t, 0u);
    // This is not the fallback of the previous test: the texture was created, so it is returned
    // with its texels still zero.
    ASSERT_NE(t, colour);
    EXPECT_EQ(row(t, 4, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
    // The mask must not stay locked when the colour surface refuses its lock.
    ASSERT_NE(dx_rec(mask), nullptr);
    EXPECT_EQ(dx_rec(mask)->locked, 0);
    ASSERT_NE(dx_rec(t), nullptr);
    EXPECT_EQ(dx_rec(t)->locked, 0);
}

TEST_F(Alpha, TrimTakesOnePixelOffSizeAndSourceEdgesOnly) {
    uint32_t sa = gi_declared_dyn("gd", 0, gd::SpriteDefs, 2);
    gm_wr32(gd::SpriteDefHighest, 1);
    // The descriptor keeps its data pointer at +12, so this is the address of entry 1, the one the
    // index below selects.
    uint32_t e = gm_rd32(sa + 12) + R::SIZE;
    // A different value in each neighbouring byte makes a stray write visible in the comparison
    // further down.
    for (uint32_t k = 0; k < R::SIZE; k++) gm_wr8(e + k, (uint8_t)(0xA0 + k));
    gm_wr16(e + R::TexWidth, 1);
    gm_wr16(e + R::TexHeight, 5);
    // Left equals Right on purpose. Right drops to 0 while Left stays 1, and the width reaches 0,
    // so the routine neither moves the left edge nor stops at a minimum size.
    gm_wr32(e + R::SrcRect + RC::Left, 1);
    gm_wr32(e + R::SrcRect + RC::Right, 1);
    gm_wr32(e + R::SrcRect + RC::Bottom, 5);
    std::vector<uint8_t> before(R::SIZE);
    for (uint32_t k = 0; k < R::SIZE; k++) before[k] = gm_rd8(e + k);
    uint32_t index = kit_var(1);
    int removed = -1;
    kit_call(0x4F5EA0, {me, index}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rdi16(e + R::TexWidth), 0);
    EXPECT_EQ(gm_rdi16(e + R::TexHeight), 4);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Right), 0);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Bottom), 4);
    for (uint32_t k = 0; k < R::SIZE; k++) {
        if (k == R::TexWidth || k == R::TexWidth + 1 || k == R::TexHeight || k == R::TexHeight + 1) continue;
        // Leaves out the bytes from Right to the end of Bottom, the two edges that are meant to
        // change.
        if (k >= R::SrcRect + RC::Right && k < R::SrcRect + RC::Bottom + 4) continue;
        EXPECT_EQ(gm_rd8(e + k), before[k]) << "byte " << k;
    }
    EXPECT_EQ(gm_rd32(sa + 8), 0u);  // the table is unlocked again
    // An index outside the table changes nothing.
    gm_wr32(index, 2);
    // The highest valid index is 1, so 2 is the first one outside.
    kit_call(0x4F5EA0, {me, index});
    EXPECT_EQ(gm_rdi16(e + R::TexWidth), 0);
    // The count covers both calls, so exactly one of them wrote a log entry under this name.
    EXPECT_EQ(kit_log_count("g_004F5EA0"), 1);
}

}  // namespace
}  // namespace dft
