// GDI text: faces, the height rule, drawing into surfaces and the hooks.
#include "kit/gdi_kit.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_text.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/translate.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// The helpers go through the GDI entry points with guest memory arguments, so the tests cover
// argument decoding as well as drawing. Surfaces start with one known fill, which makes each
// changed pixel visible.
struct GdiText : GdiTest {
    // Draws text through TextOutA; returns its result.
    uint32_t text_out(uint32_t dc, int x, int y, const char* s) {
        // Coordinates travel as 32-bit words, so a negative x arrives in two's complement and must
        // be read back as signed. The length is passed separately, as TextOutA does not look for a
        // terminator.
        return gk_call(g_TextOutA, {dc, (uint32_t)x, (uint32_t)y, gk_bytes(s), (uint32_t)strlen(s)});
    }
    // GetTextExtentPoint32A: {cx, cy}.
    std::pair<int, int> extent(uint32_t dc, const char* s) {
        // The result is a SIZE: two 32-bit values, cx at offset 0 and cy at offset 4.
        uint32_t sz = kit_alloc(8);
        EXPECT_EQ(gk_call(g_GetTextExtentPoint32A, {dc, gk_bytes(s), (uint32_t)strlen(s), sz}), 1u);
        return {(int)gm_rd32(sz), (int)gm_rd32(sz + 4)};
    }
    // With a non-zero key the fill colour is also the colour key, so every pixel not yet drawn on
    // is a key pixel.
    uint32_t surface(int w, int h, uint32_t fill, int key = 0) {
        dx_surf_req q{w, h, DDSCAPS_OFFSCREENPLAIN};
        q.key = key;
        q.key_value = fill;
        uint32_t s = dx_create(dd, q);
        dx_fill_all(s, fill);
        return s;
    }
};

TEST_F(GdiText, HeightRuleAndInstanceCache) {
    gdi_font_inst* a = font_inst("Arial", -20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->em, 20) << "a negative height is the character height";
    const gdi_face& f = g_ff[GDI_FACE_SANS];
    // A positive height covers ascent plus descent, so the em size is upem * height / (ascent +
    // descent), rounded. A face with 2048 units per em and 2288 units of ascent plus descent would
    // give 17.9, so em 18 for height 20.
    int cell = (int)((double)f.upem * 20 / (f.ascent + f.descent) + 0.5);
    EXPECT_EQ(font_inst("Arial", 20)->em, cell) << "a positive height is the cell height";
    EXPECT_LT(cell, 20);
    // Height 0 asks for the default size. The next two requests, -1 and -5000, lie outside the
    // supported em range and are clamped to its ends instead of failing.
    EXPECT_EQ(font_inst("Arial", 0)->em, 13);
    EXPECT_EQ(font_inst("Arial", -1)->em, GDI_EM_MIN);
    EXPECT_EQ(font_inst("Arial", -5000)->em, GDI_EM_MAX);
    // The cache goes by the resolved face and em size, not by the requested name. Tahoma and Arial
    // both resolve to the proportional face, so the pointers must be equal.
    EXPECT_EQ(font_inst("Tahoma", -20), a) << "same face and em size: the cached instance";
    gdi_font_inst* cell_inst = font_inst("Arial", 20);
    // The em size is a whole number, so scaling it back to a line height can miss the request by a
    // pixel.
    EXPECT_NEAR(cell_inst->height, 20, 1) << "the cell height comes out as asked";
}

// The game lays its text out by measuring it: centred and right-aligned text
// lands where the game meant it only with faces of the widths and line
// heights it was laid out for. The widths are each face's advances in font
// units, scaled to the em size and rounded one by one; the heights its
// Windows ascent and descent. DejaVu, the stand-in where the installed faces
// are missing, measures the same text wider (and its monospaced face taller).
TEST_F(GdiText, ExtentsFollowTheFaceMetrics) {
    const char* text = "Press any key to start!";
    // Height 16 is a cell height, so cy is 16 with either file. Height -20 fixes the em size
    // instead, and cy then follows the face: 22 with one proportional file and 24 with the other.
    struct { const char* file; const char* face; int32_t height; int cx, cy; } rows[] = {
        {k_gk_sans, "Arial", 16, 141, 16},
        {k_gk_fallback_sans, "Arial", 16, 156, 16},
        {k_gk_sans, "Arial", -20, 201, 22},
        {k_gk_fallback_sans, "Arial", -20, 223, 24},
        {k_gk_mono, "Courier New", -20, 276, 23},
        {k_gk_fallback_mono, "Courier New", -20, 276, 24},
    };
    for (auto& r : rows) {
        // The reset comes before the new choice of files, so that a row is not measured with a
        // face or instance loaded for the row before it.
        gdi_text_reset_for_tests();
        // The same file serves as proportional and monospaced face, so the row's file is measured
        // whichever kind its face name selects.
        gdi_text_use_fonts(r.file, r.file);
        uint32_t s = surface(400, 40, 0);
        uint32_t dc = gk_getdc(s);
        uint32_t font = gk_call(g_CreateFontA, {(uint32_t)r.height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, gk_bytes(r.face)});
        ASSERT_NE(font, 0u) << r.file;
        gk_call(g_SelectObject, {dc, font});
        EXPECT_EQ(extent(dc, text), std::make_pair(r.cx, r.cy)) << r.file << " " << r.height;
        gk_releasedc(s, dc);
    }
    // A DC without a font of its own measures with the installed face at the default height.
    gdi_text_reset_for_tests();
    gdi_text_use_fonts(k_gk_sans, k_gk_mono);
    // The loop has already loaded this file, so the log starts afresh here and the count below
    // covers only the load caused by this DC.
    kit_log_begin();
    uint32_t s = surface(400, 40, 0);
    uint32_t dc = gk_getdc(s);
    EXPECT_EQ(extent(dc, text), std::make_pair(141, 16));
    EXPECT_EQ(kit_log_count((std::string("gdi: fonte padrão: ") + k_gk_sans).c_str()), 1);
}

TEST_F(GdiText, FaceNamesPickTheFace) {
    // Fixed-pitch names must reach the monospaced face, also in capitals. A name without a rule of
    // its own, and even an empty name, falls to the proportional face.
    struct { const char* name; int face; } rows[] = {
        {"Arial", GDI_FACE_SANS},         {"Courier New", GDI_FACE_MONO}, {"Lucida Console", GDI_FACE_MONO},
        {"FIXEDSYS", GDI_FACE_MONO},      {"Terminal", GDI_FACE_MONO},    {"DejaVu Sans Mono", GDI_FACE_MONO},
        {"Segoe UI", GDI_FACE_SANS},      {"", GDI_FACE_SANS},
    };
    for (auto& r : rows) {
        gdi_font_inst* fi = font_inst(r.name, -12);
        ASSERT_NE(fi, nullptr) << r.name;
        EXPECT_EQ(fi->face, r.face) << r.name;
    }
    // Eight names were resolved, yet each of the two font files is loaded and reported only once.
    EXPECT_EQ(kit_log_count("gdi: fonte padrão: "), 1);
    EXPECT_EQ(kit_log_count("gdi: fonte monoespaçada: "), 1);
}

// Without a port folder the system's faces are tried: the metric-compatible
// ones before DejaVu.
TEST_F(GdiText, SystemFacesStartWithTheMetricCompatibleOnes) {
    // A null name lifts the choice of file and lets the normal search run. An empty name, as in
    // the two tests after this one, means that no file can be found.
    gdi_text_use_fonts(nullptr, nullptr);
    // g_paths is shared by the whole process, so the port folder is saved here and written back at
    // the end of the test.
    char port[PATHS_MAX];
    snprintf(port, sizeof port, "%s", g_paths[PATH_PORT]);
    g_paths[PATH_PORT][0] = 0;
    struct { const char* face; int kind; const char* line; } rows[] = {
        {"Arial", GDI_FACE_SANS, "gdi: fonte padrão: /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
        {"Courier New", GDI_FACE_MONO,
         "gdi: fonte monoespaçada: /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"},
    };
    for (auto& r : rows) {
        gdi_font_inst* fi = font_inst(r.face, -12);
        // This uses EXPECT and a null check on purpose: an ASSERT or a crash here would leave the
        // test before the port folder is restored.
        EXPECT_EQ(fi ? fi->face : -1, r.kind) << r.face;
        EXPECT_EQ(kit_log_count(r.line), 1) << kit_log_text();
    }
    snprintf(g_paths[PATH_PORT], PATHS_MAX, "%s", port);
}

TEST_F(GdiText, MonospacedFallsBackToTheProportionalFace) {
    // Only the monospaced file is missing, so a request for Courier New has to settle for the
    // proportional face and log that once.
    gdi_text_use_fonts(k_gk_sans, "");
    gdi_font_inst* fi = font_inst("Courier New", -12);
    ASSERT_NE(fi, nullptr);
    EXPECT_EQ(fi->face, GDI_FACE_SANS);
    EXPECT_EQ(kit_log_count("gdi: nenhuma fonte monoespaçada encontrada"), 1);
}

TEST_F(GdiText, WithoutFontsTextIsMeasuredEmptyAndSucceeds) {
    gdi_text_use_fonts("", "");
    uint32_t s = surface(64, 32, 0x00102030u);
    uint32_t dc = gk_getdc(s);
    uint32_t font = gk_call(g_CreateFontA, {16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, gk_bytes("Arial")});
    EXPECT_NE(font, 0u) << "the handle exists even without a font file";
    EXPECT_EQ(kit_log_count("-> sem fonte"), 1);
    // A snapshot taken before the call shows that TextOutA reports success without changing a
    // pixel.
    auto before = gk_pixels(s);
    EXPECT_EQ(text_out(dc, 0, 0, "Hello"), 1u);
    EXPECT_EQ(gk_pixels(s), before);
    // The font created above was never selected, so this is the answer of the DC's stock font: no
    // width without a face, but still a line height of 16.
    EXPECT_EQ(extent(dc, "Hello"), std::make_pair(0, 16));
}

TEST_F(GdiText, ResultsByDCValidity) {
    uint32_t s = surface(32, 32, 0);
    uint32_t dc = gk_getdc(s);
    EXPECT_EQ(text_out(dc, 0, 0, "A"), 1u);
    // The string pointer is null while the count says 5. The result depends on the DC alone, and
    // the null pointer must not be read.
    EXPECT_EQ(gk_call(g_TextOutA, {dc, 0, 0, 0, 5}), 1u) << "a valid DC without text";
    EXPECT_EQ(text_out(0x30009, 0, 0, "A"), 0u);
    auto e = extent(0x30009, "AB");
    EXPECT_GT(e.first, 0) << "an invalid DC measures with the default font";
    // The valid DC still has its stock font, so both calls measure with the same default.
    EXPECT_EQ(e, extent(dc, "AB"));
}

// Opaque text fills exactly its box [x, x + cx) x [y, y + cy) and touches nothing else.
TEST_F(GdiText, OpaqueTextChangesExactlyItsBox) {
    // The fill cannot be confused with anything drawn in the box. Red, white and all blends
    // between them have 0xFF in the red byte, while the fill has 0x20 there.
    const uint32_t fill = 0x00204060u;
    uint32_t s = surface(200, 60, fill);
    uint32_t dc = gk_getdc(s);
    gk_call(g_SetBkColor, {dc, 0x00FFFFFFu});
    gk_call(g_SetTextColor, {dc, 0x000000FFu});
    auto [cx, cy] = extent(dc, "HELLO");
    ASSERT_GT(cx, 0);
    int before = dx_rec(s)->changes;
    ASSERT_EQ(text_out(dc, 10, 7, "HELLO"), 1u);
    EXPECT_GT(dx_rec(s)->changes, before) << "drawing raises the change counter";
    int text_px = 0;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 200; x++) {
            uint32_t v = dx_px(s, x, y);
            // The box is half-open: its columns run from 10 to 10 + cx - 1 and its rows from 7 to
            // 7 + cy - 1.
            bool inside = x >= 10 && x < 10 + cx && y >= 7 && y < 7 + cy;
            if (!inside) {
                ASSERT_EQ(v, fill) << x << "," << y;
            } else {
                ASSERT_NE(v, fill) << x << "," << y;
            }
            // COLORREF 0x000000FF is red and is stored in the surface as 0x00FF0000. Blended edge
            // pixels differ from it and are not counted.
            if (inside && v == 0x00FF0000u) text_px++;
        }
    EXPECT_GT(text_px, 20) << "solid red text pixels inside the box";
}

struct WideText : GdiText {
    void SetUp() override {
        // The variable is set before the base SetUp, so it is already in place for whatever that
        // creates.
        setenv("QUORB_WIDE_SURF", "1", 1);
        GdiText::SetUp();
        // The second probe reports a view 1066 pixels wide. An 800 pixel surface then gets (1066 -
        // 800) / 2 = 133 extra columns on either side.
        dd_set_view_probe([] { return 2; }, [] { return 1066; });
    }
    void TearDown() override {
        // The environment belongs to the process, so the variable is removed again or later tests
        // would get wide surfaces too.
        unsetenv("QUORB_WIDE_SURF");
        GdiText::TearDown();
    }
};

// On a wide surface GDI works in visible coordinates: x = 0 is the first
// visible column and text running off either side never reaches the margins.
TEST_F(WideText, TextNeverTouchesTheMargins) {
    const uint32_t fill = 0x00336699u;
    uint32_t s = dx_create(dd, {800, 600, DDSCAPS_3DDEVICE});
    surf_rec* r = dx_rec(s);
    ASSERT_EQ(r->wide_margin, 133u);
    dx_fill_all(s, fill);
    uint32_t dc = gk_getdc(s);
    // The DC must report the visible width of 800 and not the 1066 columns that are stored.
    EXPECT_EQ(g_dc[dc & 0xFF].w, 800);
    auto [cx, cy] = extent(dc, "WWWWWW");
    ASSERT_EQ(text_out(dc, 0, 0, "WWWWWW"), 1u);
    // Half of this text lies left of the visible area. Clipping at the edge of the stored row
    // instead of at column 133 would let it paint the left margin; the next call does the same on
    // the right.
    ASSERT_EQ(text_out(dc, -cx / 2, 100, "WWWWWW"), 1u);
    ASSERT_EQ(text_out(dc, 800 - cx / 2, 200, "WWWWWW"), 1u);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 1066; x++) {
            // The visible columns are 133 to 932, so the right margin starts at 133 + 800 = 933.
            bool margin = x < 133 || x >= 933;
            if (margin) {
                ASSERT_EQ(dx_px(s, x, y), fill) << x << "," << y;
            }
        }
    EXPECT_NE(dx_px(s, 133, 0), fill) << "the box starts at the first visible column";
    // The last column and row of the opaque box are painted, and the column right after it must
    // still hold the fill.
    EXPECT_NE(dx_px(s, 133 + cx - 1, cy - 1), fill);
    EXPECT_EQ(dx_px(s, 133 + cx, 0), fill);
    EXPECT_NE(dx_px(s, 932, 200), fill) << "clipped at the visible right edge";
    gk_releasedc(s, dc);
}

// Over a colour-keyed surface a key pixel is either left alone or replaced by
// the plain text colour: no blended near-key fringe.
TEST_F(GdiText, ColourKeyPixelsGetNoFringe) {
    const uint32_t key = 0x00FF00FFu, white = 0x00FFFFFFu;
    // The same text is drawn without and with a key. The first pass proves that the text does
    // produce blended edges, without which the keyed check would show nothing.
    for (int keyed = 0; keyed <= 1; keyed++) {
        uint32_t s = surface(160, 40, key, keyed);
        uint32_t dc = gk_getdc(s);
        // In transparent mode only glyph pixels are written, so the rest of the surface keeps the
        // key colour.
        gk_call(g_SetBkMode, {dc, GDI_TRANSPARENT});
        gk_call(g_SetTextColor, {dc, 0x00FFFFFFu});
        ASSERT_EQ(text_out(dc, 2, 2, "Quorb 8"), 1u);
        auto px = gk_pixels(s);
        std::set<uint32_t> seen(px.begin(), px.end());
        EXPECT_TRUE(seen.count(white));
        if (keyed) {
            EXPECT_EQ(seen, (std::set<uint32_t>{key, white}));
        } else {
            EXPECT_GT(seen.size(), 2u) << "without a key the edges are blended";
        }
        gk_releasedc(s, dc);
    }
}

TEST_F(GdiText, KeyCompareIgnoresBitsOutsideTheColourMask) {
    uint32_t s = surface(80, 30, 0xAA00FF00u, 1);
    // The key now lacks the 0xAA top byte that the pixels carry. A comparison of all 32 bits would
    // find no key pixels and blend the edges, adding dark greens to the two expected values.
    dx_rec(s)->ck = 0x0000FF00u;
    uint32_t dc = gk_getdc(s);
    gk_call(g_SetBkMode, {dc, GDI_TRANSPARENT});
    gk_call(g_SetTextColor, {dc, 0x00000000u});
    text_out(dc, 0, 0, "OO");
    auto px = gk_pixels(s);
        std::set<uint32_t> seen(px.begin(), px.end());
    EXPECT_EQ(seen, (std::set<uint32_t>{0xAA00FF00u, 0x00000000u}));
}

TEST_F(GdiText, DrawsInto16BitSurfacesAndImages) {
    dx_surf_req q{64, 32, DDSCAPS_OFFSCREENPLAIN};
    // These masks describe a 5-6-5 pixel, in which white is 0xFFFF.
    q.bits = 16; q.rm = 0xF800; q.gm = 0x07E0; q.bm = 0x001F;
    uint32_t s = dx_create(dd, q);
    uint32_t dc = gk_getdc(s);
    // The large size and the straight stems of the letter give fully covered pixels, which the
    // checks for pure white depend on.
    uint32_t big = gk_call(g_CreateFontA, {(uint32_t)-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, gk_bytes("Arial")});
    gk_call(g_SelectObject, {dc, big});
    gk_call(g_SetBkMode, {dc, GDI_TRANSPARENT});
    gk_call(g_SetTextColor, {dc, 0x00FFFFFFu});
    text_out(dc, 0, 0, "II");
    auto px = gk_pixels(s);
        std::set<uint32_t> seen(px.begin(), px.end());
    EXPECT_TRUE(seen.count(0xFFFF));
    for (uint32_t v : seen) EXPECT_LE(v, 0xFFFFu);

    std::vector<uint32_t> img(64 * 32, 0xFF000000u);
    uint32_t idc = gdi_image_dc(img.data(), 64, 32);
    // The font handle is still selected in the surface DC; one font object can serve several DCs
    // at once.
    gk_call(g_SelectObject, {idc, big});
    gk_call(g_SetBkMode, {idc, GDI_TRANSPARENT});
    gk_call(g_SetTextColor, {idc, 0x00FFFFFFu});
    text_out(idc, 0, 0, "II");
    int white = 0;
    for (uint32_t v : img) {
        // Drawing must keep the alpha byte of the image at 0xFF, for blended pixels as well as
        // solid ones.
        EXPECT_EQ(v >> 24, 0xFFu);
        white += v == 0xFFFFFFFFu;
    }
    EXPECT_GT(white, 0);
}

TEST_F(GdiText, Windows1252HighBytes) {
    gdi_font_inst* fi = font_inst("Arial", -24);
    ASSERT_NE(fi, nullptr);
    const stbtt_fontinfo* info = &g_ff[fi->face].info;
    // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1: 0x80 is the euro sign,
    // U+20AC. Outside that range, as with 0xE9 and 0x41, byte and code point are equal.
    struct { uint8_t byte; int cp; } rows[] = {{0x80, 0x20AC}, {0x99, 0x2122}, {0x9F, 0x0178}, {0xE9, 0xE9}, {0x41, 0x41}};
    for (auto& r : rows) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, r.cp, &adv, &lsb);
        gdi_glyph* g = glyph(fi, r.byte);
        // The expected advance comes straight from the font by code point, scaled and rounded to
        // the nearest pixel. A byte used as a code point without translation would fetch another
        // glyph's advance.
        EXPECT_EQ(g->adv, (int)floor(fi->scale * adv + 0.5)) << (int)r.byte;
        EXPECT_NE(g->bmp, nullptr) << (int)r.byte;
    }
}

TEST_F(GdiText, PressHintFeedsTheAutopilot) {
    // The key is the letter after "press:", in any case and after any blanks, and it is stored in
    // lower case. A digit, a missing colon or a longer word gives no key.
    struct { const char* text; int key; } rows[] = {
        {"Press: S to skip", 's'}, {"press:x", 'x'}, {"PRESS:   Q", 'q'}, {"press: 5", 0}, {"press", 0}, {"Pressing", 0},
    };
    uint32_t s = surface(300, 30, 0);
    uint32_t dc = gk_getdc(s);
    for (auto& r : rows) {
        // The key is a global that a text without a hint may leave alone, so it is cleared or a
        // row expecting 0 could see the key of an earlier row.
        g_test_press_key = 0;
        g_test_press_tick = 0;
        text_out(dc, 0, 0, r.text);
        EXPECT_EQ(g_test_press_key, r.key) << r.text;
    }
    g_test_press_key = 0;
}

// A translated text is drawn and measured as the same string.
TEST_F(GdiText, TranslationIsMeasuredAsDrawn) {
    const char* game = "Press any key to start!";
    g_port_lang = LANG_PT;
    char tr[GDI_TRANSLATION_MAX];
    // The expected string comes from the translator itself, so the test does not depend on its
    // wording. A result above 0 is the length of the translation in bytes.
    int m = lang_translate(game, (int)strlen(game), tr, sizeof tr);
    ASSERT_GT(m, 0);
    const uint32_t fill = 0x00010203u;
    uint32_t s = surface(600, 40, fill);
    uint32_t dc = gk_getdc(s);
    auto [cx, cy] = extent(dc, game);
    // The game passes its own English string, yet the width must be that of the translated bytes.
    EXPECT_EQ(cx, gdi_text_width(g_dc[dc & 0xFF].fi, (const uint8_t*)tr, m));
    g_port_lang = LANG_EN;
    EXPECT_NE(extent(dc, game).first, cx) << "English draws the game's own text";
    // The text must be drawn in the language in which cx was measured, so Portuguese is set again
    // first.
    g_port_lang = LANG_PT;
    text_out(dc, 0, 0, game);
    // Text drawn at x = 0 covers columns 0 to cx - 1, so column cx is the first that must keep the
    // fill.
    EXPECT_NE(dx_px(s, cx - 1, 0), fill);
    EXPECT_EQ(dx_px(s, cx, 0), fill) << "the opaque box is as wide as the measured translation";
}

}  // namespace
