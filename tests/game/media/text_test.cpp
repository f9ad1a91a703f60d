// The GDI text helpers on a surface's device context through the game's
// Declare stubs: opaque and transparent backgrounds, the font's character
// set by language, measuring, and the font create/restore pairing.
#include "media_fixture.h"
#include "kit/gdi_kit.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "platform/translate.h"
#include "vbrt/bstr.h"

using namespace mediat;

namespace {

// Calls the game's text routines by address, either drawing on a surface and counting pixels, or
// with GDI functions replaced so that their arguments and order can be checked. FONT creates and
// selects a font and keeps it and the one it replaced in two globals. RESTORE works from those
// globals, so the two belong in pairs around writing and measuring. The GDI, lock and font state
// outlives a fixture and is therefore reset before and after each test.
enum : uint32_t { TEXT_OUT = 0x57DD50, FONT = 0x57DE40, RESTORE = 0x57DF40, MEASURE = 0x57DF80 };

class MediaText : public MediaTest {
protected:
    void before_directx() override {
        lock_reset_for_tests();
        gdi_reset_for_tests();
        gdi_text_reset_for_tests();
        gdi_draw_reset_for_tests();
        gdi_text_use_fonts(k_gk_sans, k_gk_mono);
        g_port_lang = LANG_EN;
        lock_install();
        gi_declares();
        // The game compares this code with the literal on the next line. They differ, so fonts get
        // character set 0 until a test sets the code to xx.
        gi_str(gd::LanguageCode, "en");
        gi_lit_bstr(lit::CharsetLanguage, "xx");
    }
    void TearDown() override {
        MediaTest::TearDown();
        lock_reset_for_tests();
        gdi_reset_for_tests();
        gdi_text_reset_for_tests();
        gdi_draw_reset_for_tests();
        gdi_text_use_fonts(nullptr, nullptr);
        g_port_lang = LANG_PT;
    }
    static uint32_t str(const char* s) { return kit_var(bstr_from_utf8(s)); }
    void write(uint32_t dc, const char* text, int16_t x, int16_t y, uint32_t fg, uint32_t bg, int16_t opaque) {
        // The positions go in as 16 bits with a zero upper half: -5 is passed as 0xFFFB, and the
        // routine has to extend the sign itself.
        proc(TEXT_OUT, {str(text), (uint16_t)x, (uint16_t)y, lng((int32_t)dc), lng((int32_t)fg), lng((int32_t)bg), intv(opaque)}, 7);
    }
};

TEST_F(MediaText, OpaqueOnlyForExactlyTrue) {
    // VB's True is -1; 1 is nonzero but must not count as opaque.
    for (int16_t opaque : {-1, 1}) {
        uint32_t surf = surface(120, 40);
        dx_fill_all(surf, 0);
        uint32_t dc = gk_getdc(surf);
        ASSERT_NE(dc, 0u);
        proc(FONT, {lng((int32_t)dc), str("Arial"), 20}, 3);
        write(dc, "Hi", 4, 4, 0x0000FF, 0x00FF00, opaque);   // red text on green
        proc(RESTORE, {lng((int32_t)dc)}, 1);
        gk_releasedc(surf, dc);
        int red = 0, green = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 120; x++) {
                // GDI colours have red in the low byte, while the pixel read here has it in bits
                // 16 to 23, so text colour 0x0000FF is counted as 0xFF0000. The mask drops the top
                // byte.
                uint32_t p = dx_px(surf, x, y) & 0xFFFFFF;
                red += p == 0xFF0000;
                green += p == 0x00FF00;
            }
        EXPECT_GT(red, 10) << opaque;
        if (opaque == -1) EXPECT_GT(green, 100);
        else EXPECT_EQ(green, 0) << "any other value writes on a transparent background";
    }
    EXPECT_EQ(kit_log_count("gdi: objetos demais"), 0);
}

TEST_F(MediaText, CharsetByLanguageAndTheFontArguments) {
    std::vector<std::vector<uint32_t>> fonts;
    gi_declare_double("CreateFontA", 14, 0x300, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        fonts.push_back(a);
        fonts.back()[13] = 0;   // the face name's address: compared as text below
        EXPECT_EQ(std::string((const char*)gmem_range(a[13], 5, "test"), 5), "Arial");
        return 0x300u;
    });
    gi_declare_double("SelectObject", 2, 0x55);
    gm_wr32(gd::FontCharset, 204);
    // The code is still en, so the character set is 0 although FontCharset holds 204. The height
    // goes in as 0xFFEE and must come out as a 32-bit -18.
    proc(FONT, {lng(0x1234), str("Arial"), (uint16_t)-18}, 3);
    gi_str(gd::LanguageCode, "xx");
    proc(FONT, {lng(0x1234), str("Arial"), 18}, 3);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], (std::vector<uint32_t>{(uint32_t)-18, 0, 0, 0, 400, 0, 0, 0, 0, 7, 0x10, 2, 4, 0}));
    EXPECT_EQ(fonts[1][8], 204u);
    EXPECT_EQ(fonts[1][0], 18u);
    EXPECT_EQ(gm_rd32(gd::GameFont), 0x300u);
    EXPECT_EQ(gm_rd32(gd::PreviousFont), 0x55u);
}

TEST_F(MediaText, MeasureGivesWidthAndHeight) {
    uint32_t surf = surface(200, 50);
    uint32_t dc = gk_getdc(surf);
    proc(FONT, {lng((int32_t)dc), str("Arial"), 20}, 3);
    // Both start at -1, so a 0 proves that the routine wrote it.
    uint32_t w = sng(-1), h = sng(-1);
    proc(MEASURE, {dc, str(""), w, h}, 4);
    EXPECT_EQ(gm_rdf(w), 0.0f);
    EXPECT_GT(gm_rdf(h), 10.0f) << "the font's height";
    proc(MEASURE, {dc, str("Hello"), w, h}, 4);
    EXPECT_GT(gm_rdf(w), 20.0f);
    proc(RESTORE, {lng((int32_t)dc)}, 1);
    gk_releasedc(surf, dc);
    // A refused measure leaves the cleared size.
    gi_declare_double("GetTextExtentPoint32A", 4, 0);
    // The cells still hold the size of Hello from the call before, so zeros show that they are
    // cleared even when the measuring fails.
    proc(MEASURE, {dc, str("Hello"), w, h}, 4);
    EXPECT_EQ(gm_rdf(w), 0.0f);
    EXPECT_EQ(gm_rdf(h), 0.0f);
}

TEST_F(MediaText, TwoCreatesAndOneRestore) {
    uint32_t selected = 0x50, next_font = 0x100;
    std::vector<std::string> calls;
    gi_declare_double("CreateFontA", 14, 0, [&](guest_cpu*, const std::vector<uint32_t>&) { return next_font++; });
    gi_declare_double("SelectObject", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        calls.push_back("select " + std::to_string(a[1]));
        uint32_t was = selected;
        selected = a[1];
        return was;
    });
    gi_declare_double("DeleteObject", 1, 1, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        calls.push_back("delete " + std::to_string(a[0]));
        return 1u;
    });
    proc(FONT, {lng(7), str("Arial"), 12}, 3);
    proc(FONT, {lng(7), str("Arial"), 12}, 3);
    proc(RESTORE, {lng(7)}, 1);
    // The first create saves 0x50 and selects 256. The second replaces the saved handle with 256
    // and selects 257. The single restore therefore selects 256 again and deletes 257, undoing the
    // second create alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"select 256", "select 257", "select 256", "delete 257"}));
    EXPECT_EQ(selected, 0x100u) << "the first game font stays selected";
    EXPECT_EQ(gm_rd32(gd::PreviousFont), 0x100u);
    // A restore with no previous font deletes the game font without selecting.
    calls.clear();
    gm_wr32(gd::PreviousFont, 0);
    gm_wr32(gd::GameFont, 0);
    proc(RESTORE, {lng(7)}, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"delete 0"}));
}

TEST_F(MediaText, TextOutGetsSignExtendedPositionsAndTheLength) {
    std::vector<uint32_t> out;
    std::string bytes;
    std::vector<std::string> order;
    for (const char* fn : {"SetBkMode", "SetBkColor", "SetTextColor"})
        gi_declare_double(fn, 2, 0, [&order, fn](guest_cpu*, const std::vector<uint32_t>& a) {
            order.push_back(std::string(fn) + " " + std::to_string(a[1]));
            return 0u;
        });
    gi_declare_double("TextOutA", 5, 1, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        out = a;
        bytes.assign((const char*)gmem_range(a[3], a[4], "test"), a[4]);
        return 1u;
    });
    write(9, "Hi", -5, -300, 0x10, 0x20, -1);
    // The text's address is not known in advance, so out[3] is compared with itself.
    EXPECT_EQ(out, (std::vector<uint32_t>{9, (uint32_t)-5, (uint32_t)-300, out[3], 2}));
    EXPECT_EQ(bytes, "Hi");
    // The background colour is set in opaque mode only; the second write, with opaque 0, goes
    // without SetBkColor.
    EXPECT_EQ(order, (std::vector<std::string>{"SetBkMode 2", "SetBkColor 32", "SetTextColor 16"}));
    order.clear();
    write(9, "", 0, 0, 0x10, 0x20, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"SetBkMode 1", "SetTextColor 16"}));
    // The length was 2 after the first write, so 0 shows that TextOutA is called for an empty text
    // too.
    EXPECT_EQ(out[4], 0u);
}

}  // namespace
