// The surface table: formats, creation (primary, back buffer, wide margins,
// files), descriptions, colour keys and the release rules.
#include "kit/dx7_kit.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"
#include "dx7/dx7.h"
#include "platform/gfx.h"
#include <cstdlib>
#include <filesystem>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Adds nothing to DxTest. It only gives these tests their own suite name, and they use the dd
// object inherited from the fixture.
class Surface : public DxTest {};

TEST_F(Surface, DisplayAndExplicitFormats) {
    // 16-bit display: RGB565, pitch rounded up to 4 bytes.
    ASSERT_EQ(dx_call(dd, 0x78, {640, 480, 16, 0, 0}), 0u);
    // Three pixels of 2 bytes make a 6-byte row, so the expected pitch of 8 shows the rounding. A
    // width of 4 would give 8 with or without it.
    surf_rec* r = dx_rec(dx_create(dd, {.w = 3, .h = 2}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bpp, 16);
    EXPECT_EQ(r->pitch, 8u);
    EXPECT_EQ(r->rmask, 0xF800u);
    EXPECT_EQ(r->gshift, 5);
    EXPECT_EQ(r->gbits, 6);
    // 0xF81F has red and blue at 31 and green at 0. Full 5-bit channels must widen to 0xFF, not
    // 0xF8, and a format without alpha unpacks as opaque.
    EXPECT_EQ(dx_unpack(r, 0xF81F), 0xFFFF00FFu);
    // Packing drops the low bits of each channel: 0x80 >> 3 = 16 gives 0x8000, 0x40 >> 2 = 16
    // gives 0x0200 and 0x20 >> 3 = 4 gives 0x0004, together 0x8204.
    EXPECT_EQ(dx_pack(r, 0xFF804020u), 0x8204u);

    // Explicit ARGB8888: alpha only with DDPF_ALPHAPIXELS.
    dx_surf_req q{.w = 2, .h = 2, .bits = 32, .rm = 0xFF0000, .gm = 0xFF00, .bm = 0xFF, .am = 0xFF000000u, .alpha_flag = 1};
    surf_rec* a = dx_rec(dx_create(dd, q));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ashift, 24);
    EXPECT_EQ(a->abits, 8);
    // The alpha mask stays in the request and only the flag is cleared, so this proves that the
    // flag decides. With amask at 0 the top byte is ignored and unpacking fills in 0xFF.
    q.alpha_flag = 0;
    surf_rec* na = dx_rec(dx_create(dd, q));
    EXPECT_EQ(na->amask, 0u);
    EXPECT_EQ(dx_unpack(na, 0x00123456u), 0xFF123456u);

    // An unsupported format falls back to the display format, logged.
    dx_surf_req bad{.w = 2, .h = 2, .bits = 8, .rm = 0xE0};
    // The fallback is the 16-bit mode set at the top of this test, not the 32-bit format that the
    // other tests get by default, so the SetDisplayMode call has to come first.
    surf_rec* f = dx_rec(dx_create(dd, bad));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bpp, 16);
    EXPECT_EQ(kit_log_count("formato de pixel não suportado"), 1);
}

TEST_F(Surface, PixelFormatWordsAreRepeated) {
    surf_rec* r = dx_rec(dx_create(dd, {.w = 2, .h = 2}));
    uint32_t pf = kit_alloc(DD_PF_SIZE);
    int removed = 0;
    EXPECT_EQ(dx_call(r->obj, 0x9C, {pf}, &removed), 0u);
    // The removed count covers the object pointer as well as the arguments: two words of 4 bytes.
    // A wrong count would leave the guest stack unbalanced after the call.
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(pf), 32u);
    EXPECT_EQ(gm_rd32(pf + 4), DDPF_RGB);
    // The description is a run of unions, and the kit checks every word of each group, whichever
    // member the game reads: six words of bit count, then five of red, four of green, four of blue
    // and five of alpha mask. Alpha is 0 because the 32-bit display format has none.
    for (uint32_t o = 32; o <= 52; o += 4) EXPECT_EQ(gm_rd32(pf + o), 32u) << o;
    for (uint32_t o = 56; o <= 72; o += 4) EXPECT_EQ(gm_rd32(pf + o), 0xFF0000u) << o;
    for (uint32_t o = 76; o <= 88; o += 4) EXPECT_EQ(gm_rd32(pf + o), 0xFF00u) << o;
    for (uint32_t o = 92; o <= 104; o += 4) EXPECT_EQ(gm_rd32(pf + o), 0xFFu) << o;
    for (uint32_t o = 108; o <= 124; o += 4) EXPECT_EQ(gm_rd32(pf + o), 0u) << o;
}

TEST_F(Surface, BadSizesAndAFullTable) {
    uint32_t hr = 0;
    // The width is left at 0 while a height is given. That is refused, unlike a primary surface,
    // which may leave out both and takes the display size.
    EXPECT_EQ(dx_create(dd, {.h = 10}, &hr), 0u);
    EXPECT_EQ(hr, DX_E_INVALIDARG);
    // 16385 is one past the largest side; the file tests below accept 16384.
    EXPECT_EQ(dx_create(dd, {.w = 16385, .h = 1}, &hr), 0u);
    EXPECT_EQ(hr, DX_E_INVALIDARG);
    EXPECT_EQ(kit_log_count("dx7: CreateSurface com tamanho inválido 0x10"), 1);

    // The two refused requests above must not have used up a record, or this loop would stop
    // before 4095. Nothing is released on the way, so the next creation finds the table full.
    for (int i = 1; i <= 4095; i++) ASSERT_NE(dx_create(dd, {.w = 1, .h = 1}), 0u) << i;
    EXPECT_EQ(dx_create(dd, {.w = 1, .h = 1}, &hr), 0u);
    EXPECT_EQ(hr, DX_E_OUTOFMEMORY);
    EXPECT_EQ(kit_log_count("dx7: superfícies demais"), 1);
}

TEST_F(Surface, PrimaryWithBackBufferLivesUntilThePrimaryGoes) {
    // No size is given, so the primary takes that of the display, 800x600. The caps add up to the
    // 0x2208 in the log line: 0x2000 for 3DDEVICE, 0x200 for PRIMARYSURFACE and 0x8 for COMPLEX.
    uint32_t p = dx_create(dd, {.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE | DDSCAPS_COMPLEX, .backbuffers = 1});
    surf_rec* pr = dx_rec(p);
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(g_primary, pr);
    ASSERT_NE(pr->back, nullptr);
    EXPECT_EQ(pr->w, 800);
    // The back buffer inherits the caps of the primary without PRIMARYSURFACE, and gains
    // BACKBUFFER and FLIP.
    EXPECT_EQ(pr->back->caps, DDSCAPS_3DDEVICE | DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP);
    EXPECT_EQ(kit_log_count("dx7: CreateSurface 800x600 32 bpp caps 0x2208 + back buffer -> #1"), 1);

    uint32_t res = dx_result();
    int removed = 0;
    EXPECT_EQ(dx_call(p, 0x50, {0, res}, &removed), 0u);
    EXPECT_EQ(removed, 12);
    uint32_t b = gm_rd32(res);
    // Asking twice adds one reference per request to the same object, so the count at offset 4
    // reaches 2 and the game owes two releases.
    EXPECT_EQ(dx_call(p, 0x50, {0, res}), 0u);
    EXPECT_EQ(gm_rd32(b + 4), 2u);
    EXPECT_EQ(dx_call(b, 0x08, {}), 1u);
    // The count reaches 0 here, yet the record must survive: the primary still points at it, and
    // freeing it now would leave pr->back dangling.
    EXPECT_EQ(dx_call(b, 0x08, {}), 0u);
    EXPECT_NE(dx_rec(b), nullptr);             // still held by the primary
    uint32_t bpx = dx_rec(b)->pixels;
    // Releasing the primary is what frees the pair. Both records go, and g_primary is cleared so
    // that it doesn't point at a freed record.
    EXPECT_EQ(dx_call(p, 0x08, {}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(dx_rec(p), nullptr);
    EXPECT_EQ(dx_rec(b), nullptr);
    EXPECT_EQ(g_primary, nullptr);
    EXPECT_NE(bpx, 0u);
    // Both objects now belong to the released class: any call ends the run.
    EXPECT_EQ(gm_rd32(b), k_dead->vtable);
    dx_call(p, 0x18, {0, 0, 0, 0, 0});
    EXPECT_EQ(kit_log_count("objeto DirectX já liberado: vtable +0x018 ainda não implementado"), 1);

    // An offscreen surface has no back buffer.
    uint32_t o = dx_create(dd, {.w = 8, .h = 8});
    EXPECT_EQ(dx_call(o, 0x50, {0, res}), DDERR_NOTFOUND);
    EXPECT_EQ(kit_log_count("dx7: GetAttachedSurface sem back buffer"), 1);
}

TEST_F(Surface, FreeingHandsBackWhatOtherComponentsLent) {
    // The hooks below are lambdas without captures, so their counters have to be static. Statics
    // outlive the test body, hence the explicit reset for repeated runs.
    static int dropped, released;
    dropped = released = 0;
    g_dx7_hooks.surf_dropped = [](surf_rec*) { dropped++; };
    // A wrong DC adds 100 instead of 1. The final value of 1 therefore proves both that the hook
    // ran once and that r->dc was still set when it ran.
    g_dx7_hooks.surf_release_dc = [](surf_rec* r) { released += r->dc == 0x30002 ? 1 : 100; };
    uint32_t s = dx_create(dd, {.w = 4, .h = 4});
    surf_rec* r = dx_rec(s);
    uint32_t var = kit_alloc(4);
    // Any nonzero value will do here: the release must write 0 over the guest variable named by
    // lock_var, and a variable that started at 0 would prove nothing.
    gm_wr32(var, 0x12345678);
    r->dc = 0x30002;
    r->lock_var = var;
    r->lock_array = kit_alloc(24);
    // Both values are taken before the release, since the record can't be relied on afterwards.
    // The array block must be gone and the big-block use must have dropped, as the pixels are
    // handed back too.
    uint32_t arr = r->lock_array;
    uint64_t big = gheap_big_used();
    EXPECT_EQ(dx_call(s, 0x08, {}), 0u);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(gm_rd32(var), 0u);
    EXPECT_FALSE(gheap_is_block(arr));
    EXPECT_LT(gheap_big_used(), big);
}

TEST_F(Surface, NumbersAreHandedOutRoundRobin) {
    uint32_t a = dx_create(dd, {.w = 1, .h = 1});
    uint32_t b = dx_create(dd, {.w = 1, .h = 1});
    EXPECT_EQ(dx_rec(a)->num, 1u);
    EXPECT_EQ(dx_rec(b)->num, 2u);
    dx_call(a, 0x08, {});
    // Number 1 is free again but 3 is handed out. Reusing 1 at once would make the index word of
    // the object just freed name a live record.
    EXPECT_EQ(dx_rec(dx_create(dd, {.w = 1, .h = 1}))->num, 3u);
    // The freed object's index word still names record 1, which is free.
    EXPECT_EQ(dx_surf(a), nullptr);
}

TEST_F(Surface, DescriptionAndColourKey) {
    // No caps are requested, so the description further down reports OFFSCREENPLAIN as the
    // default.
    uint32_t s = dx_create(dd, {.w = 5, .h = 3, .key = 1, .key_value = 0x00FF00FF});
    surf_rec* r = dx_rec(s);
    ASSERT_TRUE(r->ck_on);
    uint32_t d = kit_alloc(DD_DESC_SIZE);
    int removed = 0;
    EXPECT_EQ(dx_call(s, 0xA0, {d}, &removed), 0u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(d), 124u);
    // 0x100F marks caps, height, width, pitch and pixel format as valid. The colour key bit is
    // added because this surface was created with a key.
    EXPECT_EQ(gm_rd32(d + DESC_FLAGS), 0x100Fu | DDSD_CKSRCBLT);
    EXPECT_EQ(gm_rd32(d + DESC_WIDTH), 5u);
    EXPECT_EQ(gm_rd32(d + DESC_HEIGHT), 3u);
    // Five pixels of 4 bytes make 20, already a multiple of 4, so no padding is added.
    EXPECT_EQ(gm_rd32(d + DESC_PITCH), 20u);
    EXPECT_EQ(gm_rd32(d + DESC_CKSRC_LO), 0x00FF00FFu);
    EXPECT_EQ(gm_rd32(d + DESC_CAPS), DDSCAPS_OFFSCREENPLAIN);

    // The change counter must move when the key is set and again when it is cleared, since both
    // alter how the surface is drawn: two calls, two steps.
    int before = r->changes;
    uint32_t key = kit_alloc(8);
    gm_wr32(key, 0x123);
    EXPECT_EQ(dx_call(s, 0xBC, {DDCKEY_SRCBLT, key}, &removed), 0u);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(r->ck, 0x123u);
    // A null key pointer with the source flag removes the key and isn't an error.
    EXPECT_EQ(dx_call(s, 0xBC, {DDCKEY_SRCBLT, 0}), 0u);
    EXPECT_FALSE(r->ck_on);
    EXPECT_EQ(r->changes, before + 2);
    // Tried while the key is off, so a key applied by mistake would show in ck_on. The call still
    // reports success, and the log line is the only trace of it.
    EXPECT_EQ(dx_call(s, 0xBC, {0x2, key}), 0u);
    EXPECT_FALSE(r->ck_on);
    EXPECT_EQ(kit_log_count("dx7: SetColorKey com flags 0x2 ignorado"), 1);

    // Invalid objects: logged, E_INVALIDARG, arguments removed.
    uint32_t res = dx_result();
    EXPECT_EQ(dx_call(s, 0xA8, {res}), 0u);
    EXPECT_EQ(gm_rd32(res), 0u);
    // The forged object has the right vtable and a valid index at offset 8, so neither check alone
    // exposes it. The lookup must also compare the record's own object address with the one passed
    // in.
    uint32_t fake = kit_alloc(16);
    gm_wr32(fake, k_surf->vtable);
    gm_wr32(fake + 8, r->num);                  // names a live record that is not its own
    EXPECT_EQ(dx_call(fake, 0xA0, {d}, &removed), DX_E_INVALIDARG);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(kit_log_count("dx7: superfície inválida"), 1);
}

// Wide margins: which surfaces get them, and what the game sees of them.
TEST_F(Surface, WideMargins) {
    // One case: the two environment variables (null means unset), the view and logical width
    // reported by the probe, the caps and size requested, and the margin expected on each side.
    // Size 0x0 lets the primary take the display size.
    struct row {
        const char* env_wide; const char* env_veto; int view; int logical_w;
        uint32_t caps; int32_t w, h; uint32_t margin;
    };
    const uint32_t P = DDSCAPS_PRIMARYSURFACE;
    // The margin is half of what the logical width has beyond 800: (1066 - 800) / 2 = 133. For
    // 1067 the half of 267 is rounded down to 133 as well. The other rows each break one
    // condition: caps, size, spare width, view, veto or opt-in.
    const row rows[] = {
        {"1", nullptr, GFX_VIEW_WIDE, 1066, P, 0, 0, 133},
        {"1", nullptr, GFX_VIEW_WIDE, 1066, DDSCAPS_3DDEVICE, 800, 600, 133},
        {"1", nullptr, GFX_VIEW_WIDE, 1066, DDSCAPS_OFFSCREENPLAIN, 800, 600, 0},
        {"1", nullptr, GFX_VIEW_WIDE, 1066, DDSCAPS_3DDEVICE, 640, 480, 0},
        {"1", nullptr, GFX_VIEW_WIDE, 800, P, 0, 0, 0},
        {"1", nullptr, GFX_VIEW_43, 1066, P, 0, 0, 0},
        {"1", "1", GFX_VIEW_WIDE, 1066, P, 0, 0, 0},
        {nullptr, nullptr, GFX_VIEW_WIDE, 1066, P, 0, 0, 0},
        {"1", nullptr, GFX_VIEW_WIDE, 1067, P, 0, 0, 133},
    };
    static int s_view, s_lw;
    // The probe replaces the real view and window width. The lambdas capture nothing and read the
    // two statics, which the loop changes before each creation.
    dd_set_view_probe([] { return s_view; }, [] { return s_lw; });
    for (const row& q : rows) {
        if (q.env_wide) setenv("QUORB_WIDE_SURF", q.env_wide, 1); else unsetenv("QUORB_WIDE_SURF");
        if (q.env_veto) setenv("QUORB_NO_WIDE_SURF", q.env_veto, 1); else unsetenv("QUORB_NO_WIDE_SURF");
        s_view = q.view;
        s_lw = q.logical_w;
        // The log is restarted for each row so that the count of the wide-surface line belongs to
        // this surface alone.
        kit_log_begin();
        uint32_t s = dx_create(dd, {.w = q.w, .h = q.h, .caps = q.caps, .backbuffers = (q.caps & P) ? 1u : 0u});
        surf_rec* r = dx_rec(s);
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(testing::Message() << "caps " << q.caps << " lw " << q.logical_w);
        EXPECT_EQ(r->wide_margin, q.margin);
        // Rows with size 0x0 also end up here as 800, the display width.
        const int asked = q.w == 640 ? 640 : 800;
        // The real width includes both margins, 800 + 2 * 133 = 1066, while vis_w and the
        // description keep the 800 the game asked for. Code that walks pixels needs w; code that
        // answers the game needs vis_w.
        EXPECT_EQ(r->w, asked + 2 * (int)q.margin);
        EXPECT_EQ(r->vis_w, (uint32_t)asked);
        EXPECT_EQ(kit_log_count("(larga: widescreen)"), q.margin ? 1 : 0);
        uint32_t d = kit_alloc(DD_DESC_SIZE);
        dx_call(s, 0xA0, {d});
        EXPECT_EQ(gm_rd32(d + DESC_WIDTH), (uint32_t)asked);
        if (r->back) {
            // The two buffers of a flip pair must have the same real width, so the back buffer
            // takes the same margin as its primary.
            EXPECT_EQ(r->back->wide_margin, q.margin);
            EXPECT_EQ(r->back->w, r->w);
        }
        dx_call(s, 0x08, {});
    }
    // The environment belongs to the whole process, and the last row leaves the opt-in set.
    // Without this, later tests would create wide surfaces.
    unsetenv("QUORB_WIDE_SURF");
    unsetenv("QUORB_NO_WIDE_SURF");
}

// ---------------------------------------------------------------- files

class SurfaceFile : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        roots = vfs_make_roots();
    }
    // CreateSurfaceFromFile through the vtable; the object or 0 (status in hr).
    uint32_t load(const char* guest, int32_t w, int32_t h, uint32_t* hr, uint32_t* desc_out = nullptr,
                  uint32_t extra_flags = 0, uint32_t key = 0) {
        uint32_t d = kit_alloc(DD_DESC_SIZE);
        // Width and height are written below without setting their flag bits. The scaling tests
        // still get the requested size, so the loader goes by the values, with 0 meaning the size
        // of the file.
        gm_wr32(d + DESC_FLAGS, extra_flags);
        gm_wr32(d + DESC_WIDTH, (uint32_t)w);
        gm_wr32(d + DESC_HEIGHT, (uint32_t)h);
        gm_wr32(d + DESC_CKSRC_LO, key);
        uint32_t res = dx_result();
        int removed = 0;
        *hr = dx_call(dd, 0x20, {kit_bstr(guest), d, res}, &removed);
        // Object, name, description and result pointer make four words. This is checked on refused
        // loads too, since a failure must clean the stack in the same way.
        EXPECT_EQ(removed, 16);
        if (desc_out) *desc_out = d;
        return *hr == 0 ? gm_rd32(res) : 0;
    }
    vfs_fixture_roots roots;
};

// Encodes the position in the colour, so a pixel tells which source pixel it came from. At 64x32
// the largest values are 63 * 4 = 252 and 31 * 8 = 248, so neither channel overflows into the
// next.
static uint32_t checker(int x, int y) { return (uint32_t)(x * 4) << 16 | (uint32_t)(y * 8) << 8 | 0x40; }

TEST_F(SurfaceFile, NearestNeighbourScaling) {
    // Stored as Pic.bmp but opened as pic.bmp, so the lookup must ignore case as Windows does.
    vfs_write(roots.game + "/Pic.bmp", dx_bmp24(64, 32, checker));
    uint32_t hr = 0, d = 0;
    uint32_t s = load("C:\\QUORB\\pic.bmp", 0, 0, &hr, &d, DDSD_CKSRCBLT, 0x40);
    ASSERT_NE(s, 0u) << std::hex << hr;
    surf_rec* r = dx_rec(s);
    EXPECT_EQ(r->w, 64);
    EXPECT_EQ(r->h, 32);
    EXPECT_TRUE(r->ck_on);
    EXPECT_EQ(dx_px(s, 63, 31), checker(63, 31));  // XRGB: the alpha has nowhere to go
    EXPECT_EQ(gm_rd32(d + DESC_WIDTH), 64u);                    // desc overwritten
    EXPECT_EQ(kit_log_count("dx7: CreateSurfaceFromFile \"C:\\QUORB\\pic.bmp\" 64x32 (arquivo 64x32) caps 0x40 -> #"), 1);

    uint32_t big = load("C:\\QUORB\\pic.bmp", 128, 64, &hr);
    ASSERT_NE(big, 0u);
    uint32_t small = load("C:\\QUORB\\pic.bmp", 32, 16, &hr);
    ASSERT_NE(small, 0u);
    // Doubling repeats each source pixel in a 2x2 block: column 127 reads source column 63.
    // Halving below takes every second pixel, so column 31 reads source column 62. Any blending
    // would give colours that checker never produces for that position.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            ASSERT_EQ(dx_px(big, x, y) & 0xFFFFFF, checker(x / 2, y / 2)) << x << "," << y;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(dx_px(small, x, y) & 0xFFFFFF, checker(x * 2, y * 2)) << x << "," << y;
}

TEST_F(SurfaceFile, DamagedMissingAndOversizedFilesAreRefused) {
    std::string bmp = dx_bmp24(16, 16, checker);
    // Twenty bytes hold the 14-byte file header and only the start of the info header, so the size
    // and bit depth can't be read in full.
    vfs_write(roots.game + "/cut.bmp", bmp.substr(0, 20));
    std::string odd = bmp;
    odd[28] = 13;                               // 13 bits per pixel
    vfs_write(roots.game + "/odd.bmp", odd);
    vfs_write(roots.game + "/junk.bmp", std::string(200, 'x'));
    vfs_write(roots.game + "/ok.bmp", bmp);
    struct row { const char* name; int32_t w, h; uint32_t hr; const char* log; };
    // The bound is checked on both sides: 16385 is refused and 16384 accepted. 0x40000000 x 16
    // pixels of 4 bytes would be 2^36 bytes, which is 0 in 32 bits, so the check has to come
    // before the multiplication.
    const row rows[] = {
        {"C:\\QUORB\\none.bmp", 0, 0, DX_E_FAIL, "dx7: CreateSurfaceFromFile: não abriu \"C:\\QUORB\\none.bmp\""},
        {"C:\\QUORB\\cut.bmp", 0, 0, DX_E_FAIL, "dx7: CreateSurfaceFromFile: \"C:\\QUORB\\cut.bmp\" não é um BMP suportado"},
        {"C:\\QUORB\\odd.bmp", 0, 0, DX_E_FAIL, "dx7: CreateSurfaceFromFile: \"C:\\QUORB\\odd.bmp\" não é um BMP suportado"},
        {"C:\\QUORB\\junk.bmp", 0, 0, DX_E_FAIL, "dx7: CreateSurfaceFromFile: \"C:\\QUORB\\junk.bmp\" não é um BMP suportado"},
        // The requested size has the same bound as CreateSurface: a huge one
        // would otherwise wrap the pixel block size.
        {"C:\\QUORB\\ok.bmp", 16385, 4, DX_E_INVALIDARG, "dx7: CreateSurfaceFromFile com tamanho inválido 16385x4"},
        {"C:\\QUORB\\ok.bmp", 0x40000000, 0x10, DX_E_INVALIDARG, "dx7: CreateSurfaceFromFile com tamanho inválido 1073741824x16"},
        {"C:\\QUORB\\ok.bmp", 4, 16384, 0, "dx7: CreateSurfaceFromFile \"C:\\QUORB\\ok.bmp\" 4x16384"},
    };
    for (const row& q : rows) {
        kit_log_begin();
        uint32_t hr = 0;
        uint32_t s = load(q.name, q.w, q.h, &hr);
        EXPECT_EQ(hr, q.hr) << q.name;
        // An object is returned exactly when the status is 0.
        EXPECT_EQ(s != 0, q.hr == 0) << q.name;
        EXPECT_EQ(kit_log_count(q.log), 1) << q.name << "\n" << kit_log_text();
    }
}

// Only bitmaps and PNGs are decoded, and only at sizes their bytes can hold:
// other formats named like bitmaps and lying headers fail before any pixel
// is allocated, with the usual line.
TEST_F(SurfaceFile, OtherFormatsAndLyingSizesAreRefused) {
    for (const kit_bad_image& b : kit_bad_images()) {
        // The same name is rewritten for each image, so the loader has to read the file afresh
        // each time.
        vfs_write(roots.game + "/bad.bmp", b.bytes);
        kit_log_begin();
        uint32_t hr = 0;
        EXPECT_EQ(load("C:\\QUORB\\bad.bmp", 0, 0, &hr), 0u) << b.what;
        EXPECT_EQ(hr, DX_E_FAIL) << b.what;
        EXPECT_EQ(kit_log_count("dx7: CreateSurfaceFromFile: \"C:\\QUORB\\bad.bmp\" não é um BMP suportado"), 1)
            << b.what << "\n" << kit_log_text();
    }
    // A folder of that name is no file.
    std::filesystem::create_directories(roots.game + "/dir.bmp");
    uint32_t hr = 0;
    EXPECT_EQ(load("C:\\QUORB\\dir.bmp", 0, 0, &hr), 0u);
    EXPECT_EQ(hr, DX_E_FAIL);
}

// Write callback for stb_image_write. ctx must point to a std::string; the bytes are appended, so
// the encoder may deliver its output in several pieces.
static void png_out(void* ctx, void* data, int n) { ((std::string*)ctx)->append((const char*)data, (size_t)n); }

TEST_F(SurfaceFile, PngIntoAnExplicitFormatDropsTheFileAlpha) {
    // The four alpha values differ, including 0 for the blue pixel, yet the rows below expect full
    // colour and alpha 0xFF throughout: the file alpha is neither stored nor multiplied in. In 16
    // bits, 0x84, 0x82, 0x84 becomes 16, 32, 16, which packs to 0x8410.
    const uint8_t rgba[2 * 2 * 4] = {0xFF, 0x00, 0x00, 0x10, 0x00, 0xFF, 0x00, 0x80,
                                     0x00, 0x00, 0xFF, 0x00, 0x84, 0x82, 0x84, 0xFF};
    std::string png;
    ASSERT_NE(stbi_write_png_to_func(png_out, &png, 2, 2, 4, rgba, 8), 0);
    vfs_write(roots.game + "/a.png", png);
    vfs_write(roots.game + "/cut.png", png.substr(0, png.size() / 2));

    struct row { uint32_t rm, gm, bm, am; int bits, alpha; uint32_t px[4]; };
    const row rows[] = {
        {0xF800, 0x07E0, 0x001F, 0, 16, 0, {0xF800, 0x07E0, 0x001F, 0x8410}},
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 32, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF848284u}},
    };
    for (const row& q : rows) {
        uint32_t d = kit_alloc(DD_DESC_SIZE);
        // This flag makes the loader use the format in the description instead of the display
        // format.
        gm_wr32(d + DESC_FLAGS, DDSD_PIXELFORMAT);
        uint32_t pf = d + DESC_PIXELFORMAT;
        gm_wr32(pf + PF_FLAGS, DDPF_RGB | (q.alpha ? DDPF_ALPHAPIXELS : 0u));
        gm_wr32(pf + PF_BITCOUNT, (uint32_t)q.bits);
        gm_wr32(pf + PF_RMASK, q.rm);
        gm_wr32(pf + PF_GMASK, q.gm);
        gm_wr32(pf + PF_BMASK, q.bm);
        gm_wr32(pf + PF_AMASK, q.am);
        uint32_t res = dx_result();
        ASSERT_EQ(dx_call(dd, 0x20, {kit_bstr("C:\\QUORB\\a.png"), d, res}), 0u);
        uint32_t s = gm_rd32(res);
        EXPECT_EQ(dx_rec(s)->bpp, q.bits);
        for (int i = 0; i < 4; i++) EXPECT_EQ(dx_px(s, i % 2, i / 2), q.px[i]) << i;
    }
    uint32_t hr = 0;
    EXPECT_EQ(load("C:\\QUORB\\cut.png", 0, 0, &hr), 0u);
    EXPECT_EQ(hr, DX_E_FAIL);
    // A PNG that fails to decode is reported with the same BMP wording, so the log text doesn't
    // tell the two formats apart.
    EXPECT_EQ(kit_log_count("\"C:\\QUORB\\cut.png\" não é um BMP suportado"), 1);
}

}  // namespace
