// The options window's drawing on recording controls: the redraw over the
// settings, the opening animation of the window shape on a scripted clock,
// and the banner's scan line.
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "kit/gameimg.h"
#include "kit/kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves.h"
#include "vbrt/variant.h"

namespace {

// Reinterprets the bits of an argument word as a single, without converting the number: 0x43C80000
// becomes 400.
float u2f(uint32_t u) { float f; memcpy(&f, &u, 4); return f; }
// %g drops trailing zeros, so 97.0 prints as "97" and the expected event strings stay short.
std::string num(float v) { char b[32]; snprintf(b, sizeof b, "%g", v); return b; }

class SetupDrawTest : public ::testing::Test {
protected:
    std::vector<std::string> ev;
    std::map<uint32_t, int> font_of;   // font object -> label index
    uint32_t form = 0;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaStrCmp", "#598"}) gi_import(n);
        gi_declares();
        // The Variant is passed by value as four words from a[2]: its type is in the low half of
        // a[2] and its data in a[4]. An Integer 0 is thus logged as "2:0" and a Long 161 as
        // "3:161". A font missing from font_of would show up as label 0 and break the comparison.
        gi_import_double("__vbaLateIdSt", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(a[1], 8u);
            ev.push_back(std::to_string(font_of[a[0]]) + " charset " + std::to_string(a[2] & 0xFFFF) + ":" +
                         std::to_string(a[4]));
            return 0u;
        });
    }
    // The window with 22 recording controls.
    void controls() {
        // Slot 0 stays unused so that the index equals the control number used in the events.
        std::vector<uint32_t> c(23);
        for (int i = 1; i <= 22; i++) {
            uint32_t font = gi_object("Font", {}, 64, "font");
            font_of[font] = i;
            // Builds a recorder for a one-argument property put. The prefix is captured by value
            // because the handler runs long after this loop step has ended; a[0] is the object and
            // a[1] the value put.
            auto r = [this, i](const char* what) {
                std::string w = std::to_string(i) + " " + what + " ";
                return [this, w](guest_cpu*, const std::vector<uint32_t>& a) {
                    ev.push_back(w + std::to_string(a[1]));
                    return 0u;
                };
            };
            // Offsets 0x8C and 0x9C log the same "avail" text, so the test does not tell which of
            // the two was used.
            c[i] = gi_object("Control",
                             {{0x64, "Colour", 1, 0, r("colour")},
                              {0x8C, "Available", 1, 0, r("avail")},
                              {0x9C, "Available", 1, 0, r("avail")},
                              {0x54, "Caption", 1, 0,
                               [this, i](guest_cpu*, const std::vector<uint32_t>& a) {
                                   ev.push_back(std::to_string(i) + " caption " + kit_read_bstr(a[1]));
                                   return 0u;
                               }},
                              {0x170, "Font", 1, 0,
                               [font](guest_cpu*, const std::vector<uint32_t>& a) {
                                   // Gives out the font registered in font_of above, which lets a
                                   // later charset put be traced back to this label.
                                   gm_wr32(a[1], font);
                                   return 0u;
                               }}},
                             64, gi_name("c" + std::to_string(i)));
        }
        form = kit_alloc(0x80);
        uint32_t vt = kit_alloc(0x800);
        // The form is a bare block whose first word points to a hand-made method table; the code
        // under test reaches the controls only through the getters filled in below.
        gm_wr32(form, vt);
        for (int i = 1; i <= 22; i++) {
            uint32_t ci = c[i];
            // Control i has its getter at GK_FORM_CONTROL + 4 * i, so control 22 sits 88 bytes
            // past the base.
            gm_wr32(vt + GK_FORM_CONTROL + 4 * i, gi_double_thunk(gi_name("get" + std::to_string(i)), 1, ci));
        }
    }
};

// The caption literals the redraw reads, each holding its own address as text.
const uint32_t CAPTION_LITS[] = {0x42A7E4, 0x42A890, 0x42A8D8, 0x42A800, 0x42A8A8, 0x42A8F8, 0x42A814, 0x41F638,
                                 0x42A828, 0x42A83C, 0x42A8C0, 0x41C858, 0x42A850, 0x42A85C, 0x41BB30, 0x42A87C,
                                 0x41E160, 0x419EB8, 0x41B950};
// Short texts: some literals lie only 12 bytes apart.
std::string lit_text(uint32_t v) {
    // The text is "k" plus the table index: 0x42A7E4 gives "k0", an unknown address "?". Even
    // "k12" at 0x42A850 fits the 12 bytes before 0x42A85C: a 4-byte length, 6 bytes of characters
    // and a 2-byte terminator.
    for (size_t i = 0; i < sizeof CAPTION_LITS / sizeof CAPTION_LITS[0]; i++)
        if (CAPTION_LITS[i] == v) return "k" + std::to_string(i);
    return "?";
}

// Each case sets the globals, runs the redraw once and compares the complete event list, so a
// missing, extra or reordered put fails as well as a wrong value.
TEST_F(SetupDrawTest, RedrawPutsEverySwitchAndLabelInOrder) {
    controls();
    for (uint32_t l : CAPTION_LITS) gi_lit_bstr(l, lit_text(l).c_str());
    gi_lit_bstr(lit::DefaultLanguage, "POR");
    gi_lit_bstr(lit::OtherLanguage, "ENG");
    // L is 0xC0FFC0, a light green, and D is 0x008000, a darker one; T is the 16-bit True as it
    // appears when logged unsigned.
    const std::string L = "12648384", D = "32768", T = "65535";
    struct Case {
        int windowed, sound, blend; const char* lang; int intro, flag2; uint32_t depth;
        std::vector<std::string> caps;   // captions of 17 19 15 13 11 9 7 21
        // The language match is exact: "eng" in lower case falls in the same group as "" and "XX".
        // Among those three rows only the last caption, for label 21, varies.
        std::string charset;             // the Variant of each charset put
    } cases[] = {
        {0, 0, -1, "POR", 0, 0, 32, {"42A7E4", "42A800", "42A814", "42A828", "42A83C", "42A850", "42A85C", "42A87C"}, "2:0"},
        {-1, -1, 0, "ENG", -1, -1, 16, {"42A890", "42A8A8", "42A814", "42A828", "42A8C0", "42A850", "42A85C", "42A87C"}, "2:0"},
        {0, 0, 0, "eng", 0, -1, 32, {"42A8D8", "42A8F8", "41F638", "42A828", "41C858", "42A850", "41BB30", "41E160"}, "3:161"},
        {0, 0, 0, "", -1, 0, 24, {"42A8D8", "42A8F8", "41F638", "42A828", "41C858", "42A850", "41BB30", "419EB8"}, "3:161"},
        {-1, 0, 0, "XX", -1, -1, 32, {"42A8D8", "42A8F8", "41F638", "42A828", "41C858", "42A850", "41BB30", "41B950"}, "3:161"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.windowed));
        ev.clear();
        gm_wr16(gd::WindowedMode, (uint16_t)c.windowed);
        gm_wr16(gd::SoundEnabled, (uint16_t)c.sound);
        gm_wr16(gd::BlendCompatMode, (uint16_t)c.blend);
        gi_str(gd::LanguageCode, c.lang);
        gm_wr16(gd::IntroVideoEnabled, (uint16_t)c.intro);
        gm_wr16(gd::IntroVideoFlag2, (uint16_t)c.flag2);
        gm_wr32(gd::ColorDepth, c.depth);
        // The same charset is set for each case, yet the POR and ENG rows expect 0: the stored
        // value is used only when the language is neither of them.
        gm_wr32(gd::FontCharset, 161);
        ASSERT_EQ(gi_run(0x57AA70, {form}).exit, 0);
        // Only POR swaps the colours of controls 3 and 4; ENG and unmatched codes share the other
        // arrangement. The charset column, not the language, selects the expected event order
        // below.
        bool codeb = std::string(c.lang) == "POR", other = c.charset != "2:0";
        // Controls 6 and 7 are available only when not windowed.
        std::string avail = c.windowed ? "0" : T;
        std::vector<std::string> want = {"18 colour " + (c.windowed ? L : D), "16 colour " + (c.windowed ? D : L),
                                         "6 avail " + avail, "7 avail " + avail,
                                         "14 colour " + (c.sound ? L : D), "12 colour " + (c.blend ? L : D),
                                         "3 colour " + (codeb ? D : L), "4 colour " + (codeb ? L : D)};
        const int labels[8] = {17, 19, 15, 13, 11, 9, 7, 21};
        // With a matched language each label gets its charset directly before its caption.
        // Otherwise the eight charsets come first and the eight captions follow, which the exact
        // comparison also checks.
        if (!other) {
            for (int i = 0; i < 8; i++) {
                want.push_back(std::to_string(labels[i]) + " charset " + c.charset);
                want.push_back(std::to_string(labels[i]) + " caption " + lit_text((uint32_t)std::stoul(c.caps[i], nullptr, 16)));
            }
        } else {
            for (int i = 0; i < 8; i++) want.push_back(std::to_string(labels[i]) + " charset " + c.charset);
            for (int i = 0; i < 8; i++) want.push_back(std::to_string(labels[i]) + " caption " + lit_text((uint32_t)std::stoul(c.caps[i], nullptr, 16)));
        }
        want.push_back("5 colour " + (c.intro ? L : D));
        // Only a depth of 32 lights this switch; the cases with 16 and 24 both expect the dark
        // colour.
        want.push_back("6 colour " + (c.depth == 32 ? L : D));
        EXPECT_EQ(ev, want);
    }
}

TEST_F(SetupDrawTest, ShapingAnimatesForEightHundredMsThenSetsTheFinalRegion) {
    gi_lit_r4(lit::ErrorFormCentreDivisor, 2.0f);
    gi_lit_r8(lit::SetupOpeningDivisor, 800.0);
    gi_lit_r4(lit::SetupOpeningOne, 1.0f);
    gi_lit_r8(lit::SetupCornerWidthAdd, 30.0);
    gi_lit_r8(lit::SetupCornerHeightAdd, 50.0);
    auto single = [](float v) {
        return [v](guest_cpu*, const std::vector<uint32_t>& a) { gm_wrf(a[1], v); return 0u; };
    };
    // ScaleX and ScaleY take the value in a[1], two Variants of four words each and the result
    // cell in a[10]. The data words a[4] and a[8] must be 1 (twips) and 3 (pixels).
    auto same = [](guest_cpu*, const std::vector<uint32_t>& a) {   // one pixel per twip
        EXPECT_EQ(a[4], 1u);
        EXPECT_EQ(a[8], 3u);
        gm_wrf(a[10], u2f(a[1]));
        return 0u;
    };
    // The sizes give a side border of (400 - 380) / 2 = 10 and a title height of 330 - 300 - 10 =
    // 20, the offsets seen in the regions checked at the end.
    form = gi_object("SetupForm", {{0x80, "Width", 1, 0, single(400)}, {0x100, "ScaleWidth", 1, 0, single(380)},
                                   {0x88, "Height", 1, 0, single(330)}, {0x108, "ScaleHeight", 1, 0, single(300)},
                                   {0x2DC, "ScaleX", 10, 0, same}, {0x2E0, "ScaleY", 10, 0, same},
                                   {0x58, "hWnd", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], 77); return 0u; }}},
                     64, "form");
    uint32_t now = 5000;
    // Time moves only when it is read: the first read returns 5000 as the start, the next 5100, so
    // each pass of the loop sees 100 ms more.
    gi_declare_double("GetTickCount", 0, 0, [&now](guest_cpu*, const std::vector<uint32_t>&) { uint32_t t = now; now += 100; return t; });
    std::vector<std::vector<uint32_t>> regions;
    int live = 0, sets = 0;
    gi_declare_double("CreateRoundRectRgn", 6, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        // live counts regions created but not yet deleted. Being 0 here proves the previous region
        // was released before the next one is made.
        EXPECT_EQ(live, 0);
        live++;
        regions.push_back(a);
        return 900u + (uint32_t)regions.size();
    });
    gi_declare_double("SetWindowRgn", 3, 1, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[0], 77u);
        // Handles run from 901 upwards in creation order, so this accepts only the newest region.
        EXPECT_EQ(a[1], 900u + (uint32_t)regions.size());
        sets++;
        return 1u;
    });
    gi_declare_double("DeleteObject", 1, 1, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[0], 900u + (uint32_t)regions.size());
        live--;
        return 1u;
    });
    ASSERT_EQ(gi_run(0x57A560, {form + 1}).exit, 0);
    // e = 100 .. 800 in the loop, ended by 900; then the final region.
    ASSERT_EQ(regions.size(), 9u);
    EXPECT_EQ(sets, 9);
    EXPECT_EQ(live, 0);
    // bw 10, th 20, client 390 x 320: R 400, B 340. At e = 100 (progress 0.125) the corner ellipse is
    // 370 x 0.875 + 30 and 290 x 0.875 + 50, the half sizes 50 \ 2 and CLng(42.5) \ 2 (ties to even).
    EXPECT_EQ(regions[0], (std::vector<uint32_t>{10 + 200 - 25, 20 + 170 - 21, 200 + 25, 170 + 21, 354, 304}));
    // The growth formula reaches the same rectangle at progress 1: 10 + 200 - 200 = 10 on the left
    // and 200 + 200 = 400 on the right, while the ellipse has shrunk to the two added constants,
    // 30 x 50.
    EXPECT_EQ(regions[8], (std::vector<uint32_t>{10, 20, 400, 340, 30, 50}));
}

TEST_F(SetupDrawTest, BannerRestoresAndShiftsRowsThenRests) {
    gi_lit_r4(lit::BannerRowShrink, 3.0f);
    uint32_t pic = gi_object("Picture", {}, 64, "pic");
    uint32_t img = gi_object("Image", {{0x58, "Picture", 1, 0, [pic](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], pic); return 0u; }}},
                             64, "img");
    uint32_t box = gi_object("PictureBox",
                             {{0x108, "ScaleWidth", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wrf(a[1], 100); return 0u; }},
                              {0x110, "ScaleHeight", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wrf(a[1], 3); return 0u; }},
                              {0x280, "PaintPicture", 31, 0,
                               [&](guest_cpu*, const std::vector<uint32_t>& a) {
                                   // After the picture and the two singles X1 and Y1 come seven
                                   // Variants of four words each, 3 + 7 * 4 = 31 arguments. Width1
                                   // therefore starts at a[4] with its value in a[6], Y2 at a[16]
                                   // with its value in a[18], and Opcode at a[28], where type 10
                                   // (VT_ERROR) marks an omitted argument.
                                   EXPECT_EQ(a[1], pic);
                                   EXPECT_EQ(a[4] & 0xFFFF, (uint32_t)VT_R4);
                                   EXPECT_EQ(a[16] & 0xFFFF, (uint32_t)VT_I4);
                                   EXPECT_EQ(a[18], (uint32_t)(int32_t)u2f(a[3]));   // Y2 = Y1
                                   EXPECT_EQ(a[28] & 0xFFFF, 10u);                    // Opcode omitted
                                   ev.push_back(num(u2f(a[2])) + "," + num(u2f(a[3])) + " w" + num(u2f(a[6])));
                                   return 0u;
                               }}},
                             64, "box");
    // By the 4-byte getter spacing these are controls 2 and 20.
    form = gi_object("SetupForm", {{GK_FORM_CONTROL + 8, "box", 0, box}, {GK_FORM_CONTROL + 80, "img", 0, img}}, 0x80, "form");
    // The handler receives form + 1, while its row counter is read back below relative to form
    // itself.
    auto tick = [&] { ASSERT_EQ(gi_run(0x57D740, {form + 1}).exit, 0); };
    for (int i = 0; i < 3; i++) tick();
    // A tick repaints the current row at full width, then draws the next one moved right by 3 and
    // narrowed to 97. The third tick only repaints row 2, since row 3 lies outside the height of
    // 3, and the counter drops to -50.
    EXPECT_EQ(ev, (std::vector<std::string>{"0,0 w100", "3,1 w97", "0,1 w100", "3,2 w97", "0,2 w100"}));
    EXPECT_EQ(gm_rdi32(form + setupform::ScanRow), -50);
    ev.clear();
    // The counter climbs from -50 to -1 without painting. The following tick brings it to 0 and
    // draws row 0 shifted, with no earlier row to restore.
    for (int i = 0; i < 49; i++) tick();
    EXPECT_TRUE(ev.empty());
    tick();
    EXPECT_EQ(ev, (std::vector<std::string>{"3,0 w97"}));
}

}  // namespace
