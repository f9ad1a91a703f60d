// The drawn user control on an instance built here: its properties, the
// support check, the persistence events, the container's messages, the fade
// steps and the shadow strips drawn into a fake DIB section. Windows'
// functions are recording doubles at their type-library slots; RtlMoveMemory
// and VarPtr are the run-time's own.
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "kit/gameimg.h"
#include "kit/kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/forms/forms_internal.h"
#include "game/mainloop/mainloop_internal.h"
#include "machine/gheap.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/win32.h"

namespace {

// Made-up handles, all different, so a logged call shows which object it was given: "Select 40001
// 30001" is the bitmap going into the memory DC.
enum : uint32_t {
    CONTAINER = 0x10001u, RIGHT_WINDOW = 0x20010u, BOTTOM_WINDOW = 0x20020u, FADE_WINDOW = 0x20030u,
    MEMDC = 0x40001u, BITMAP = 0x30001u, OLD_OBJECT = 0x50001u,
};

// Upper case, no prefix and no leading zeros. The expected call strings depend on this form, so
// 300 has to appear in them as 12C.
std::string hex(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return b;
}

// Fixture holding a control instance laid out by hand in guest memory. The doubles installed by
// SetUp append to one log, and the tests run the control's procedures by address, then compare
// that log, the instance's fields and the fake bitmap's pixels.
class DrawnTest : public ::testing::Test {
protected:
    // One log shared by the doubles, in call order. Many tests compare the whole vector, so an
    // extra, missing or reordered call fails them; a test that runs several steps clears it
    // between them.
    std::vector<std::string> calls;
    uint32_t me = 0, st = 0;
    bool user_mode = true;
    uint32_t query_answer = 1;     // the container query's answer
    // When false, the DIB double returns 0 and leaves the caller's bits pointer unwritten, as a
    // failed creation would.
    bool dib_has_bits = true;
    // Set by the last DIB that was created and never reset. The DeleteObject double just logs, so
    // the pixels can still be read after the strip procedure has deleted its bitmap.
    uint32_t bits = 0;             // the fake DIB's pixels
    int32_t dib_w = 0, dib_h = 0;
    // The four bytes of the Windows blend record in order: operation, flags, constant alpha, alpha
    // format. A strip with opacity 120 gives 0, 0, 120, 1.
    std::vector<uint8_t> blend;    // the blend record of the last strip update
    // Taken from the front, one for each call; once the list is empty the tick count reads 0.
    std::vector<uint32_t> ticks;   // scripted GetTickCount answers
    void log(const std::string& s) { calls.push_back(s); }
    // Builds a double that logs its name and the first words of its arguments in hex, then returns
    // a fixed result. Passing fewer words than the call has leaves the rest out of the log. The
    // name is kept as a pointer, so it must outlive the double; string literals do.
    gi_hook rec(const char* name, int words, uint32_t result = 0) {
        return [this, name, words, result](guest_cpu*, const std::vector<uint32_t>& a) {
            std::string s = name;
            for (int i = 0; i < words && i < (int)a.size(); i++) s += " " + hex(a[i]);
            log(s);
            return result;
        };
    }
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        gi_declares();
        for (const char* n : {"__vbaI4Var", "__vbaBoolVar", "__vbaFreeVar", "__vbaObjSet", "__vbaObjSetAddref",
                              "__vbaFreeObj", "__vbaCastObj"})
            gi_import(n);
        gi_import("#644", lit::VarPtrSlot);
        gi_import_fn("kernel32!RtlMoveMemory", k_RtlMoveMemory, lit::MoveMemorySlot);
        // Divisors the tests' worked numbers rest on. Colour channels are scaled by level / 255,
        // and a fade divides the milliseconds left by 20, so 480 ms left count as 24 steps.
        gi_lit_r8(lit::ShadowLevelDivisor, 255.0);
        gi_lit_r8(lit::FadeRemainingDivisor, 20.0);
        gi_import_double("user32!ContainerQuery", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            log("Query " + hex(a[0]));
            return query_answer;
        }, lit::ContainerQuerySlot);
        gi_import_double("user32!ShowWindow", 2, 1, rec("Show", 2), lit::ShowWindowSlot);
        // Logs five of the six arguments: window, x, y, width and height. The repaint flag is left
        // out.
        gi_import_double("user32!MoveWindow", 6, 1, rec("Move", 5), lit::MoveWindowSlot);
        gi_import_double("gdi32!CreateCompatibleDC", 1, MEMDC, nullptr, lit::CreateCompatibleDCSlot);
        // Reads width, height and bit count at offsets 4, 8 and 14 of the bitmap header. A
        // positive height means a bottom-up bitmap, so row 0 of the pixels is the bottom line of
        // the strip and the last row is its top; the pixel coordinates in the tests follow that.
        gi_import_double("gdi32!CreateDIBSection", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            dib_w = gm_rdi32(a[1] + 4);
            dib_h = gm_rdi32(a[1] + 8);
            log("DIB " + std::to_string(dib_w) + "x" + std::to_string(dib_h) + " bpp " +
                std::to_string(gm_rd16(a[1] + 14)));
            if (!dib_has_bits || dib_w <= 0 || dib_h <= 0) return 0u;
            bits = gheap_alloc((uint64_t)dib_w * dib_h * 4);
            // Filled with 0xEE so that a pixel the control never wrote reads as EEEEEEEE and can't
            // pass for a cleared one, which is 0.
            gmem_fill(bits, 0xEE, (uint32_t)(dib_w * dib_h * 4), "test");
            // The fourth argument is where the caller wants the address of the pixels. The control
            // draws through this address, so the tests see what it wrote.
            gm_wr32(a[3], bits);
            return (uint32_t)BITMAP;
        }, lit::CreateDIBSectionSlot);
        // Returns a recognisable previous object, so the later "Select 40001 50001" shows that the
        // control kept this result and put it back.
        gi_import_double("gdi32!SelectObject", 2, OLD_OBJECT, rec("Select", 2, OLD_OBJECT), lit::SelectObjectSlot);
        gi_import_double("gdi32!DeleteDC", 1, 1, rec("DeleteDC", 1), lit::DeleteDCSlot);
        gi_import_double("gdi32!DeleteObject", 1, 1, rec("DeleteObject", 1), lit::DeleteObjectSlot);
        gi_proc_double(0x42AA10, "VarPtrArray", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { return a[0]; });
        // Position and size are logged when their pointers are given. A strip update passes both,
        // a fade step passes neither, and so the two give different strings. Flag value 2 asks
        // Windows to use the blend record's alpha.
        gi_proc_double(0x42AA5C, "UpdateLayeredWindow", 9, 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            std::string s = "Update " + hex(a[0]);
            if (a[2]) s += " at " + std::to_string(gm_rdi32(a[2])) + "," + std::to_string(gm_rdi32(a[2] + 4));
            if (a[3]) s += " size " + std::to_string(gm_rdi32(a[3])) + "," + std::to_string(gm_rdi32(a[3] + 4));
            blend = {gm_rd8(a[7]), gm_rd8(a[7] + 1), gm_rd8(a[7] + 2), gm_rd8(a[7] + 3)};
            s += " alpha " + std::to_string(blend[2]) + " flags " + std::to_string(a[8]);
            log(s);
            return 1u;
        });
        gi_proc_double(0x40D424, "GetTickCount", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            uint32_t t = ticks.empty() ? 0 : ticks.front();
            if (!ticks.empty()) ticks.erase(ticks.begin());
            return t;
        });

        // The instance needs its method table at offset 0 and the address of its statics block in
        // its own field before one of its procedures runs, since the procedures reach their
        // methods and static variables through them.
        me = gheap_alloc(0x100);
        uint32_t vt = gheap_alloc(0x900);
        ml_vtable_fill(ML_DRAWN, vt);
        gm_wr32(me, vt);
        st = gheap_alloc(0x20);
        gm_wr32(me + drawn::ControlStatics, st);
        // The answer is worked out at the time of the call, so a test can switch between design
        // time and run time by changing user_mode between two runs. True is the 16-bit value FFFF.
        uint32_t ambient = gi_object("Ambient", {{GK_AMBIENT_USERMODE, "UserMode", 1, 0,
                                                  [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                                      gm_wr16(a[1], user_mode ? 0xFFFF : 0);
                                                      return 0u;
                                                  }}},
                                     64, "ambient");
        gi_method_double(me, GK_UC_AMBIENT, "Ambient", 1, [ambient](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[1], ambient);
            return 0u;
        });
        gi_method_double(me, GK_UC_PROPERTYCHANGED, "PropertyChanged", 4, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            log("PropertyChanged " + kit_read_bstr(a[3]));
            return 0u;
        });
        // Puts the three windows in place as if ReadProperties had already run. The test that
        // checks their creation sets these fields back to zero first.
        gm_wr32(me + drawn::ContainerWindow, CONTAINER);
        gm_wr32(me + drawn::RightShadowWindow, RIGHT_WINDOW);
        gm_wr32(me + drawn::BottomShadowWindow, BOTTOM_WINDOW);
    }
    // The procedures take their parameters by reference, so each value needs a guest variable of
    // its own. A test that keeps the address can also see what the procedure wrote back.
    uint32_t cell(uint32_t v) {
        uint32_t c = gheap_alloc(4);
        gm_wr32(c, v);
        return c;
    }
    // For Boolean parameters. It writes the low two bytes and leaves the other two as they were
    // allocated.
    uint32_t cell16(uint16_t v) {
        uint32_t c = gheap_alloc(4);
        gm_wr16(c, v);
        return c;
    }
    // A pixel of the last DIB; one outside it (or no DIB at all) fails the test, not the program.
    uint32_t pixel(int32_t c, int32_t r) const {
        if (!bits || c < 0 || r < 0 || c >= dib_w || r >= dib_h) {
            ADD_FAILURE() << "no pixel " << c << "," << r << " in a " << dib_w << "x" << dib_h << " DIB at " << bits;
            return 0xDEADBEEFu;
        }
        // At 32 bits a pixel the rows need no padding, so a row is exactly dib_w * 4 bytes. In a
        // 10 wide bitmap, column 5 of row 1 lies at byte 60.
        return gm_rd32(bits + (uint32_t)(r * dib_w + c) * 4);
    }
    // Writes the five fields the strips depend on. The record's first two words, the window and
    // its place in the stacking order, are not touched.
    void set_pos(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
        uint32_t p = me + drawn::LastWindowPos;
        gm_wr32(p + rec::WindowPosRecord::X, (uint32_t)x);
        gm_wr32(p + rec::WindowPosRecord::Y, (uint32_t)y);
        gm_wr32(p + rec::WindowPosRecord::Cx, (uint32_t)cx);
        gm_wr32(p + rec::WindowPosRecord::Cy, (uint32_t)cy);
        gm_wr32(p + rec::WindowPosRecord::Flags, flags);
    }
    // Runs the procedure that draws one strip; the last parameter picks the right window
    // (vertical) or the bottom one. A failed ASSERT here leaves this helper but not the calling
    // test, which is why callers go on to check bits or the log before relying on them.
    void strip(int32_t x, int32_t y, int32_t w, int32_t h, bool vertical) {
        ASSERT_EQ(gi_run(0x582D60, {me, cell((uint32_t)x), cell((uint32_t)y), cell((uint32_t)w), cell((uint32_t)h),
                                    cell16(vertical ? 0xFFFF : 0)})
                      .exit,
                  0);
    }
};

// ---- the strips --------------------------------------------------------------------

TEST_F(DrawnTest, SoftRightStripRampsAtBothEndsAndFadesAwayFromTheContainer) {
    gm_wr32(me + drawn::ShadowSize, 10);
    gm_wr16(me + drawn::SoftShadow, 0xFFFF);
    gm_wr32(me + drawn::ShadowOpacity, (uint32_t)-10);  // its low byte, 246, is the opacity
    gm_wr32(me + drawn::ShadowColorRGB, 0x00204080u);  // blue 0x20, green 0x40, red 0x80
    strip(400, 110, 10, 300, true);
    ASSERT_NE(bits, 0u);
    // Row levels 0, 25, 51 ... up, 255 along the middle, 255, 229 ... 25 down; the
    // last column holds a tenth of its row's level.
    struct { int c, r; uint32_t alpha; } px[] = {
        {0, 0, 0}, {0, 1, 25}, {0, 2, 51}, {0, 9, 229}, {0, 10, 255}, {0, 150, 255}, {0, 289, 255},
        {0, 290, 255}, {0, 291, 229}, {0, 299, 25}, {9, 150, 25}, {5, 150, 127}, {9, 1, 2}, {9, 299, 2},
    };
    // Levels are cut, not rounded. Row 1 is 25.5, kept as 25, and row 9 is 229.5, kept as 229.
    // Column c then keeps (10 - c) / 10 of its row, so column 5 of a full row is 127.5, kept as
    // 127.
    for (auto& p : px) EXPECT_EQ(pixel(p.c, p.r) >> 24, p.alpha) << p.c << "," << p.r;
    // Premultiplied colour: each channel times level / 255, through CByte.
    EXPECT_EQ(pixel(0, 150), 0xFF804020u);
    // Level 25 on red 80, green 40, blue 20 (hex): 128 * 25 / 255 = 12.5 goes to 0D, 64 gives 6.3
    // and so 06, 32 gives 3.1 and so 03. Unlike the level itself, the channels are rounded. The
    // stored colour has blue in its high byte and the pixel has red there, so the order turns
    // round.
    EXPECT_EQ(pixel(0, 1), 0x190D0603u);
    // The order matters: the window is updated while the bitmap is still selected, and the old
    // object goes back before the clean-up, because GDI can't delete a bitmap that is selected
    // into a DC.
    std::vector<std::string> want = {"DIB 10x300 bpp 32", "Select 40001 30001", "Update 20010 at 400,110 size 10,300 alpha 246 flags 2",
                                     "Select 40001 50001", "DeleteDC 40001", "DeleteObject 30001"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(blend, (std::vector<uint8_t>{0, 0, 246, 1}));
    EXPECT_EQ(gm_rd32(me + drawn::ShadowPixels), 0u);  // detached again
    EXPECT_EQ(gm_rd32(me + drawn::LastStripWidth), 10u);
}

TEST_F(DrawnTest, BottomStripFadesDownwardsAndTowardsItsLeftEnd) {
    gm_wr32(me + drawn::ShadowSize, 10);
    gm_wr16(me + drawn::SoftShadow, 0xFFFF);
    strip(110, 400, 290, 10, false);
    ASSERT_NE(bits, 0u);
    // Row 9 is the top line, next to the container, and has the strongest level, 229; row 0 has
    // none. The first ten columns scale that by c / 10: column 5 gives 114 and column 9 gives 206.
    // Column 289 keeps the full 229, so the right end has no ramp.
    struct { int c, r; uint32_t alpha; } px[] = {
        {0, 9, 0}, {5, 9, 114}, {100, 0, 0}, {100, 1, 25}, {100, 9, 229}, {289, 9, 229}, {9, 9, 206},
    };
    for (auto& p : px) EXPECT_EQ(pixel(p.c, p.r) >> 24, p.alpha) << p.c << "," << p.r;
    ASSERT_GE(calls.size(), 3u);
    // The third call, after the DIB and the Select. The alpha is 0 because this test leaves the
    // opacity field unset; the opacity goes into the blend record and does not change the pixels
    // checked above.
    EXPECT_EQ(calls[2], "Update 20020 at 110,400 size 290,10 alpha 0 flags 2");
}

TEST_F(DrawnTest, RoundedCornersClearTheTwelveTopOuterPixelsOfTheRightStrip) {
    gm_wr32(me + drawn::ShadowSize, 10);
    gm_wr16(me + drawn::SoftShadow, 0xFFFF);
    gm_wr16(me + drawn::RoundedCorners, 0xFFFF);
    strip(0, 0, 10, 300, true);
    ASSERT_NE(bits, 0u);
    int cleared = 0;
    // The bitmap is bottom-up, so rows 290 to 299 are the top ten lines. The soft ramp alone
    // leaves an alpha of at least 2 here, at column 9 of row 299, so a pixel that is exactly 0 can
    // come only from the corner being cut.
    for (int r = 290; r < 300; r++)
        for (int c = 0; c < 10; c++) cleared += pixel(c, r) == 0;
    EXPECT_EQ(cleared, 12);
    for (auto p : {std::make_pair(9, 299), std::make_pair(5, 299), std::make_pair(7, 298), std::make_pair(8, 297),
                   std::make_pair(9, 295)})
        EXPECT_EQ(pixel(p.first, p.second), 0u) << p.first << "," << p.second;
    // The neighbours just inside the cut keep their shadow: column 4 on the top line, and column 9
    // five lines below it. Together with the count of twelve they pin the shape of the corner.
    EXPECT_NE(pixel(4, 299), 0u);
    EXPECT_NE(pixel(9, 294), 0u);
    // A strip narrower than the corner: the set's pixels outside it are not written.
    calls.clear();
    // Three columns by two rows, while the corner reaches five columns in and five rows down. The
    // run has to end normally, which strip checks, and still ask for a bitmap of this size.
    strip(0, 0, 3, 2, true);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "DIB 3x2 bpp 32");
}

TEST_F(DrawnTest, FlatStripIsOneColourAndNoBitsDrawNothing) {
    gm_wr32(me + drawn::ShadowSize, 10);
    gm_wr32(me + drawn::ShadowOpacity, 120);
    gm_wr32(me + drawn::ShadowColorRGB, 0x00204080u);
    // The soft flag was not set, so there is no ramp. Every pixel has the full level 255, and the
    // opacity of 120 shows up solely in the blend record.
    strip(0, 0, 10, 20, true);
    ASSERT_NE(bits, 0u);
    // ASSERT stops at the first wrong pixel; EXPECT could report the same fault 200 times.
    for (int r = 0; r < 20; r++)
        for (int c = 0; c < 10; c++) ASSERT_EQ(pixel(c, r), 0xFF804020u) << c << "," << r;
    EXPECT_EQ(blend, (std::vector<uint8_t>{0, 0, 120, 1}));

    calls.clear();
    dib_has_bits = false;
    strip(0, 0, 10, 20, true);
    // With no bitmap there is nothing to select, update or put back, but the memory DC had already
    // been created and must still be deleted.
    EXPECT_EQ(calls, (std::vector<std::string>{"DIB 10x20 bpp 32", "DeleteDC 40001"}));
}

// Reposition and show: a strip is redrawn only when its length changed; the
// position record's flags show or hide both.
TEST_F(DrawnTest, RepositionRedrawsOnlyChangedStripsAndFollowsTheShowFlags) {
    gm_wr32(me + drawn::ShadowSize, 10);
    gm_wr16(me + drawn::ShadowVisible, 0xFFFF);
    // Flag 0x40 is the Windows flag for a window being shown; 0x80, further down, is the one for
    // hiding.
    set_pos(100, 50, 300, 200, 0x40);
    ASSERT_EQ(gi_run(0x582B40, {me}).exit, 0);
    std::vector<std::string> got;
    for (auto& c : calls)
        if (c.rfind("DIB", 0) == 0 || c.rfind("Move", 0) == 0 || c.rfind("Show", 0) == 0) got.push_back(c);
    // With shadow size 10, the right strip starts at x = 100 + 300 = 400 (190 hex) and y = 50 + 10
    // = 60 (3C), 10 wide and 200 high. The bottom strip starts at 110, 250 (6E, FA) and is 300 -
    // 10 = 290 (122) wide, so the two meet without overlapping. Show command 4 displays a window
    // without activating it.
    std::vector<std::string> want = {"DIB 290x10 bpp 32", "DIB 10x200 bpp 32", "Move 20010 190 3C A C8",
                                     "Move 20020 6E FA 122 A", "Show 20010 4", "Show 20020 4"};
    EXPECT_EQ(got, want);

    calls.clear();
    set_pos(120, 60, 300, 200, 0x40);  // moved only; already shown
    ASSERT_EQ(gi_run(0x582B40, {me}).exit, 0);
    // The whole log this time. The size is the same, so nothing is drawn again, and the strips are
    // already visible, so there is no second Show; just the new places, 420, 70 and 130, 260.
    EXPECT_EQ(calls, (std::vector<std::string>{"Move 20010 1A4 46 A C8", "Move 20020 82 104 122 A"}));

    calls.clear();
    set_pos(120, 60, 300, 200, 0x80);
    ASSERT_EQ(gi_run(0x582B40, {me}).exit, 0);
    // Hiding moves and draws nothing; command 0 hides both windows.
    EXPECT_EQ(calls, (std::vector<std::string>{"Show 20010 0", "Show 20020 0"}));
    // Shown while ShadowVisible is False: the state is kept, no window shown.
    calls.clear();
    gm_wr16(me + drawn::ShadowVisible, 0);
    ASSERT_EQ(gi_run(0x582CE0, {me, cell16(0xFFFF), cell16(0)}).exit, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(gm_rd16(st + drawnst::StripsShown), 0xFFFFu);
}

// ---- properties ----------------------------------------------------------------------

TEST_F(DrawnTest, LetsAdjustTheirValueAndActOnlyOnChange) {
    // Redraw, ShowStrips and the colour conversion are replaced by doubles, so the log shows what
    // each property procedure decides to call and none of the work that would follow.
    gi_proc_double(0x582A50, "Redraw", 1, 0, rec("Redraw", 0));
    gi_proc_double(0x582CE0, "ShowStrips", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        log("ShowStrips " + std::to_string(gm_rdi16(a[1])) + " " + std::to_string(gm_rdi16(a[2])));
        return 0u;
    });
    // The exclusive-or makes the converted colour differ from the stored one, so the later check
    // can tell a converted value from a plain copy.
    gi_proc_double(0x583450, "Colour", 3, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[2], gm_rd32(a[1]) ^ 0x111111u);
        return 0u;
    });
    // Each case puts before in the field, passes value and expects stored. The comparison comes
    // after the adjustment: 150 becomes 99, which equals the old 99, so nothing is called. Opacity
    // is the remainder by 256 with the sign kept: 300 gives 44, 256 gives 0 and -10 stays -10. At
    // design time the container is told of the change and there is no redraw.
    struct { const char* name; uint32_t let; uint32_t field; bool run; int32_t before, value, stored; std::vector<std::string> calls; } cases[] = {
        {"size clamped high", 0x5800E0, drawn::ShadowSize, true, 10, 150, 99, {"Redraw"}},
        {"size clamped low", 0x5800E0, drawn::ShadowSize, true, 10, -5, 0, {"Redraw"}},
        {"size unchanged", 0x5800E0, drawn::ShadowSize, true, 99, 150, 99, {}},
        {"opacity 300", 0x580AC0, drawn::ShadowOpacity, true, 120, 300, 44, {"Redraw"}},
        {"opacity 256", 0x580AC0, drawn::ShadowOpacity, true, 120, 256, 0, {"Redraw"}},
        {"opacity -10", 0x580AC0, drawn::ShadowOpacity, true, 120, -10, -10, {"Redraw"}},
        {"colour", 0x57FF20, drawn::ShadowColor, true, 0, 0x123456, 0x123456, {"Redraw"}},
        {"duration: store only", 0x580440, drawn::FadeInDuration, true, 500, 800, 800, {}},
        {"design time", 0x5800E0, drawn::ShadowSize, false, 10, 20, 20, {"PropertyChanged ShadowSize"}},
    };
    gi_lit_bstr(0x40D8DC, "ShadowSize");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        user_mode = c.run;
        // Written straight into the instance, so that setting up a case does not go through the
        // property procedure under test.
        gm_wr32(me + c.field, (uint32_t)c.before);
        uint32_t v = cell((uint32_t)c.value);
        ASSERT_EQ(gi_run(c.let, {me, v}).exit, 0);
        EXPECT_EQ(gm_rdi32(me + c.field), c.stored);
        EXPECT_EQ(gm_rdi32(v), c.stored);  // the caller's variable holds the adjusted value
        EXPECT_EQ(calls, c.calls);
    }
    EXPECT_EQ(gm_rd32(me + drawn::ShadowColorRGB), 0x123456u ^ 0x111111u);

    // ShadowVisible at run time acts only when the container query answers exactly 1.
    for (uint32_t answer : {1u, 2u}) {
        calls.clear();
        query_answer = answer;
        user_mode = true;
        // Starts as True so that passing False is a real change; an unchanged value would not get
        // as far as the query.
        gm_wr16(me + drawn::ShadowVisible, 0xFFFF);
        ASSERT_EQ(gi_run(0x580C70, {me, cell16(0)}).exit, 0);
        std::vector<std::string> want = {"Query 10001"};
        if (answer == 1) want.push_back("ShowStrips 0 -1");
        EXPECT_EQ(calls, want);
    }
}

TEST_F(DrawnTest, SupportCheckByVersionAndColourDepth) {
    // Support needs major version 5 and at least 16 bits a pixel; rounded corners depend on the
    // version alone. So 6.1 at 8 bits is unsupported yet keeps its rounded flag, and 6.0 at 32
    // bits is the reverse.
    struct { uint32_t major, minor, bpp; bool supported, rounded; } cases[] = {
        {4, 10, 32, false, false}, {5, 0, 32, true, false}, {6, 0, 32, true, false}, {6, 1, 32, true, true},
        {5, 0, 8, false, false},   {6, 1, 8, false, true},  {4, 0, 8, false, false},
        {5, 0, 16, true, false},   {5, 0, 15, false, false},  // 16 bits a pixel is the least
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " " + std::to_string(c.bpp));
        calls.clear();
        gi_import_double("kernel32!GetVersionExA", 1, 1, [&c](guest_cpu*, const std::vector<uint32_t>& a) {
            // The caller must fill in the record's size before the call: five 4-byte fields and a
            // 128-byte text make 148.
            EXPECT_EQ(gm_rd32(a[0]), 148u);
            gm_wr32(a[0] + 4, c.major);
            gm_wr32(a[0] + 8, c.minor);
            return 1u;
        }, lit::GetVersionExSlot);
        gi_import_double("user32!GetDC", 1, 0x20001, rec("GetDC", 1, 0x20001), lit::GetDCSlot);
        gi_import_double("gdi32!GetDeviceCaps", 2, 0, [&c](guest_cpu*, const std::vector<uint32_t>& a) {
            // Index 12 asks for the bits per pixel; a question about another index gets 0.
            return a[1] == 12 ? c.bpp : 0u;
        }, lit::GetDeviceCapsSlot);
        gi_import_double("ReleaseDC", 2, 1, rec("ReleaseDC", 2));
        // Starts as True, so the False cases show that the check really clears the flag. The
        // result variable below starts at 1234 hex, neither True nor False, so a result that was
        // not written fails in both directions.
        gm_wr16(me + drawn::RoundedCorners, 0xFFFF);
        uint32_t result = cell(0x1234);
        ASSERT_EQ(gi_run(0x583480, {me, result}).exit, 0);
        EXPECT_EQ(gm_rd16(result), c.supported ? 0xFFFFu : 0u);
        EXPECT_EQ(gm_rd16(me + drawn::RoundedCorners), c.rounded ? 0xFFFFu : 0u);
        std::vector<std::string> want;
        // Below version 5 the answer is settled and the screen is not asked for its depth.
        // Otherwise the DC that was obtained has to be the one released.
        if (c.major >= 5) want = {"GetDC 0", "ReleaseDC 0 20001"};
        EXPECT_EQ(calls, want);
    }
}

// ReadProperties: stored values as they are; at design time, or unsupported, nothing more.
TEST_F(DrawnTest, ReadPropertiesKeepsStoredValuesAndMakesHelpersOnlyWhenSupported) {
    // Short names: the image's literals lie 16 bytes apart.
    const char* names[] = {"Col", "Size", "FIn", "FDur", "HMov", "HSiz", "Soft", "Opac", "Vis"};
    const uint32_t lits[] = {0x40D8CC, 0x40D8DC, 0x40D8EC, 0x40D900, 0x40D918, 0x40D930, 0x40D948, 0x40D964, 0x40D984};
    for (int i = 0; i < 9; i++) gi_lit_bstr(lits[i], names[i]);
    std::vector<std::string> asked;
    // The default arrives by value as a 16-byte variant, so it takes four argument words: a[2]
    // holds the type (3 is a Long, 11 a Boolean) and a[4] the value. a[6] is the address of the
    // result.
    uint32_t bag = gi_object("Bag", {{GK_BAG_READ, "ReadProperty", 6, 0,
                                      [&asked](guest_cpu*, const std::vector<uint32_t>& a) {
                                          std::string n = kit_read_bstr(a[1]);
                                          asked.push_back(n + " " + std::to_string(a[2] & 0xFFFF) + ":" +
                                                          std::to_string((int16_t)a[4]));
                                          // Size gets a stored value outside its range; the other
                                          // properties get their own default back, so the fields
                                          // end up showing the defaults that were passed in.
                                          if (n == "Size") var_set_i4(a[6], 150);
                                          else for (int k = 0; k < 4; k++) gm_wr32(a[6] + 4 * k, a[2 + k]);
                                          return 0u;
                                      }}},
                             64, "bag");
    gi_proc_double(0x583480, "SupportCheck", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr16(a[1], 0);
        return 0u;
    });
    gi_import_double("__vbaNew", 1, 0, rec("New", 1), lit::NewObjectSlot);
    // Design time: the nine values, nothing else.
    user_mode = false;
    // Event procedures are entered with the instance's address plus one, unlike the property
    // procedures and methods, which get the address itself. The checks read the fields at me, so
    // the procedure must take the one off again.
    ASSERT_EQ(gi_run(0x5812A0, {me + 1, bag}).exit, 0);
    ASSERT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked[1], "Size 3:10");      // a Long default of 10
    EXPECT_EQ(asked[2], "FIn 11:-1");   // a Boolean default of True
    EXPECT_EQ(asked[7], "Opac 3:120");
    // The property procedure would have cut 150 to 99; reading from the bag stores the value
    // unchanged.
    EXPECT_EQ(gm_rdi32(me + drawn::ShadowSize), 150);  // not clamped
    EXPECT_EQ(gm_rdi32(me + drawn::FadeInDuration), 500);
    EXPECT_EQ(gm_rd16(me + drawn::FadeInOnShow), 0xFFFFu);
    EXPECT_EQ(gm_rd16(me + drawn::HideShadowWhileMoving), 0u);
    // Run time without support: the check, then nothing is created.
    user_mode = true;
    calls.clear();
    ASSERT_EQ(gi_run(0x5812A0, {me + 1, bag}).exit, 0);
    EXPECT_EQ(gi_call_count("SupportCheck"), 1);
    // Creating a helper object would have logged "New", so an empty log means that none was made.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(gm_rd16(me + drawn::EffectsSupported), 0u);
}

TEST_F(DrawnTest, ReadPropertiesAtRunTimeSubclassesTheContainerAndMakesTwoHiddenShadowWindows) {
    uint32_t bag = gi_object("Bag", {{GK_BAG_READ, "ReadProperty", 6, 0,
                                      [](guest_cpu*, const std::vector<uint32_t>& a) {
                                          for (int k = 0; k < 4; k++) gm_wr32(a[6] + 4 * k, a[2 + k]);
                                          return 0u;
                                      }}},
                             64, "bag");
    for (uint32_t l : {0x40D8CCu, 0x40D8DCu, 0x40D8ECu, 0x40D900u, 0x40D918u, 0x40D930u, 0x40D948u, 0x40D964u, 0x40D984u})
        gi_lit_bstr(l, "name");
    gi_lit_bstr(lit::ContainerHwndName, "hWnd");
    gi_lit_bstr(lit::ShadowClassPrefix, "Shadow");
    gi_lit_bstr(lit::EmptyString, "");
    gi_proc_double(0x583480, "SupportCheck", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr16(a[1], 0xFFFF);
        return 0u;
    });
    gi_proc_double(0x583450, "Colour", 3, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[2], 0xABCDEF);
        return 0u;
    });
    uint32_t container = gi_object("Container", {}, 64, "container");
    uint32_t builtin = gi_object("UserControl", {{GK_UC_PARENT, "Parent", 1, 0,
                                                  [container](guest_cpu*, const std::vector<uint32_t>& a) {
                                                      gm_wr32(a[1], container);
                                                      return 0u;
                                                  }}},
                                 64, "usercontrol");
    gm_wr32(me + drawn::UserControlObject, builtin);
    // The container's window handle is read by name through a late-bound call. The double fills
    // the caller's result variant and returns its address. 10077 is not the handle SetUp uses, so
    // its appearance in the log shows where the value came from.
    gi_import_double("LateMemCallLd", 4, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        var_set_i4(a[0], 0x10077);
        return a[0];
    }, lit::LateMemCallSlot);
    // The numbers are offsets in the method table. The control finds these methods by offset, so
    // the offset has to be right; the name is a label.
    uint32_t sub = gi_object("Sub", {{0x28, "Subclass", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                          log("Subclass " + hex(gm_rd32(a[1])));
                                          return 0u;
                                      }},
                                     {0x1C, "Add", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                          log("Add " + hex(gm_rd32(a[1])) + " list " + std::to_string(gm_rd32(a[2])));
                                          return 0u;
                                      }}},
                             64, "sub");
    // Static, so the lambda can use it without a capture. It keeps its value between runs of the
    // test in one process, hence the reset on the next line.
    static int next_window;
    next_window = 0;
    uint32_t helper = gi_object(
        "Helper",
        {{0x2C, "Owner", 1, 0, rec("Owner", 0)},
         {0x30, "Register", 9, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
              log("Register " + gi_read_str(a[1]) + " colour " + hex(gm_rd32(a[2])));
              return 0u;
          }},
         {0x34, "Create", 12, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
              log("Create " + hex(gm_rd32(a[1])) + " " + hex(gm_rd32(a[2])) + " parent " + hex(gm_rd32(a[9])));
              // The last argument receives the new window: 20010 first, then 20020. The checks at
              // the end rely on this to show that the right strip's window is made before the
              // bottom one.
              gm_wr32(a[12], 0x20010u + 0x10u * (uint32_t)next_window++);
              return 0u;
          }}},
        64, "helper");
    // Which object comes back depends on the class asked for; a class the test doesn't know gives
    // 0.
    gi_import_double("__vbaNew", 1, 0, [sub, helper](guest_cpu*, const std::vector<uint32_t>& a) {
        return a[0] == lit::ThunkClassBClass ? sub : a[0] == lit::ThunkClassAClass ? helper : 0u;
    }, lit::NewObjectSlot);
    // Cleared so that the handles found afterwards must have been stored by this run and not by
    // SetUp.
    gm_wr32(me + drawn::ContainerWindow, 0);
    gm_wr32(me + drawn::RightShadowWindow, 0);
    gm_wr32(me + drawn::BottomShadowWindow, 0);
    ASSERT_EQ(gi_run(0x5812A0, {me + 1, bag}).exit, 0);
    // The container is subclassed before its six messages are added, and the window class is
    // registered before the two windows are created. The class name ends in the container's handle
    // in decimal, 10077 hex being 65655, so containers with different handles get different names.
    std::vector<std::string> want = {"Subclass 10077", "Add 47 list 1", "Add 5 list 1", "Add 214 list 1",
                                     "Add 216 list 1", "Add 232 list 1", "Add 18 list 1", "Owner",
                                     "Register Shadow65655 colour FFFFFF", "Create 80024 80000000 parent 10077",
                                     "Create 80024 80000000 parent 10077"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(gm_rd16(me + drawn::EffectsSupported), 0xFFFFu);
    EXPECT_EQ(gm_rd32(me + drawn::ShadowColorRGB), 0xABCDEFu);
    EXPECT_EQ(gm_rd32(me + drawn::ContainerWindow), 0x10077u);
    EXPECT_EQ(gm_rd32(me + drawn::RightShadowWindow), 0x20010u);
    EXPECT_EQ(gm_rd32(me + drawn::BottomShadowWindow), 0x20020u);
    EXPECT_EQ(gm_rd32(me + drawn::Subclasser), sub);
    EXPECT_EQ(gm_rd32(me + drawn::ShadowWindowHelper), helper);
}

// The design-time events: defaults, the picture of six rectangles in system
// colours, the fixed size, and the nine properties written with their defaults.
TEST_F(DrawnTest, DesignTimeEventsSetDefaultsPaintTheirPictureAndSaveTheNineProperties) {
    ASSERT_EQ(gi_run(0x580E60, {me + 1}).exit, 0);
    // The same values ReadProperties passes as its defaults, so a new control and one loaded from
    // an empty bag start alike.
    EXPECT_EQ(gm_rdi32(me + drawn::ShadowSize), 10);
    EXPECT_EQ(gm_rdi32(me + drawn::FadeInDuration), 500);
    EXPECT_EQ(gm_rdi32(me + drawn::ShadowOpacity), 120);
    for (uint32_t b : {drawn::FadeInOnShow, drawn::SoftShadow, drawn::ShadowVisible}) EXPECT_EQ(gm_rd16(me + b), 0xFFFFu);
    for (uint32_t b : {drawn::HideShadowWhileMoving, drawn::HideShadowWhileSizing}) EXPECT_EQ(gm_rd16(me + b), 0u);
    EXPECT_TRUE(calls.empty());  // no PropertyChanged

    gi_method_double(me, GK_UC_HDC, "hDC", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[1], 0x7001);
        return 0u;
    });
    // Adds 100 hex to the index. "Brush 11A" therefore means that system colour 1A was looked up
    // and its result used for the brush.
    gi_import_double("user32!GetSysColor", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { return 0x100u + a[0]; },
                     lit::SysColorSlot);
    gi_import_double("gdi32!CreateSolidBrush", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        log("Brush " + hex(a[0]));
        return 0x9000u;
    }, lit::CreateBrushSlot);
    gi_import_double("user32!FillRect", 3, 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        log("Fill " + hex(a[0]) + " " + std::to_string(gm_rdi32(a[1])) + "," + std::to_string(gm_rdi32(a[1] + 4)) + "," +
            std::to_string(gm_rdi32(a[1] + 8)) + "," + std::to_string(gm_rdi32(a[1] + 12)));
        return 1u;
    }, lit::FillRectSlot);
    ASSERT_EQ(gi_run(0x580F20, {me + 1}).exit, 0);
    std::vector<std::string> want;
    struct { uint32_t colour; int l, t, r, b; } rects[] = {{0x11A, 1, 1, 28, 7},   {0x10C, 1, 8, 28, 28},
                                                            {0x10F, 0, 29, 3, 32}, {0x110, 3, 29, 32, 32},
                                                            {0x10F, 29, 0, 32, 3}, {0x110, 29, 3, 32, 30}};
    // Each brush is deleted before the next one is made; a brush left over would be lost at every
    // repaint. Right and bottom edges are exclusive, as FillRect takes them, so the picture covers
    // 32 by 32 pixels.
    for (auto& r : rects) {
        want.push_back("Brush " + hex(r.colour));
        want.push_back("Fill 7001 " + std::to_string(r.l) + "," + std::to_string(r.t) + "," + std::to_string(r.r) + "," +
                       std::to_string(r.b));
        want.push_back("DeleteObject 9000");
    }
    EXPECT_EQ(calls, want);

    // A colour without the system flag is its own RGB.
    uint32_t rgb = cell(0);
    ASSERT_EQ(gi_run(0x583450, {me, cell(0x123456), rgb}).exit, 0);
    EXPECT_EQ(gm_rd32(rgb), 0x123456u);

    uint32_t builtin = gi_object("UserControl", {{GK_UC_SIZE, "Size", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                                      float w, h;
                                                      // The two sizes are Singles passed by value, so the
                                                      // argument words hold their bit patterns and are
                                                      // copied, not converted.
                                                      memcpy(&w, &a[1], 4);
                                                      memcpy(&h, &a[2], 4);
                                                      log("Size " + std::to_string((int)w) + " " + std::to_string((int)h));
                                                      return 0u;
                                                  }}},
                                 64, "usercontrol");
    gm_wr32(me + drawn::UserControlObject, builtin);
    calls.clear();
    ASSERT_EQ(gi_run(0x581C60, {me + 1}).exit, 0);
    // The size is in twips. At 15 twips a pixel, 480 is the 32 pixels that the picture covers.
    EXPECT_EQ(calls, (std::vector<std::string>{"Size 480 480"}));

    const uint32_t lits[] = {0x40D8CC, 0x40D8DC, 0x40D8EC, 0x40D900, 0x40D918, 0x40D930, 0x40D948, 0x40D964, 0x40D984};
    const char* names[] = {"Col", "Size", "FIn", "FDur", "HMov", "HSiz", "Soft", "Opac", "Vis"};
    for (int i = 0; i < 9; i++) gi_lit_bstr(lits[i], names[i]);
    gm_wr32(me + drawn::ShadowSize, 150);
    // Nine arguments: the name's place is a[1], the value takes the four words from a[2] and the
    // default the four from a[6]. In each variant the first word holds the type and the third the
    // data.
    uint32_t bag = gi_object("Bag", {{GK_BAG_WRITE, "WriteProperty", 9, 0,
                                      [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                          log(kit_read_bstr(a[1]) + " " + std::to_string(a[2] & 0xFFFF) + ":" +
                                              std::to_string((int32_t)a[4]) + " default " +
                                              std::to_string(a[6] & 0xFFFF) + ":" + std::to_string((int32_t)a[8]));
                                          return 0u;
                                      }}},
                             64, "bag");
    calls.clear();
    ASSERT_EQ(gi_run(0x581DE0, {me + 1, bag}).exit, 0);
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[1], "Size 3:150 default 3:10");
    // A True prints as 65535 here because the whole data word is shown as 32 bits; the
    // ReadProperties test cuts it to 16 bits and so sees -1.
    EXPECT_EQ(calls[2], "FIn 11:65535 default 11:65535");
    EXPECT_EQ(calls[4], "HMov 11:0 default 11:0");
}

// ---- the container's messages ----------------------------------------------------------

TEST_F(DrawnTest, ContainerMessagesHideMoveAndShowTheStrips) {
    // These three procedures have tests of their own. Here they are doubles, so the log shows what
    // each message leads to.
    gi_proc_double(0x582B40, "Reposition", 1, 0, rec("Reposition", 0));
    gi_proc_double(0x582540, "StartFade", 1, 0, rec("StartFade", 0));
    gi_proc_double(0x582CE0, "ShowStrips", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        log("ShowStrips " + std::to_string(gm_rdi16(a[1])) + " " + std::to_string(gm_rdi16(a[2])));
        return 0u;
    });
    uint32_t wp = gheap_alloc(28);
    // Seven different words, 100 to 106 hex. The flags are the last of them, so finding 106 there
    // later shows that the copy reached the end of the 28 bytes.
    for (int k = 0; k < 7; k++) gm_wr32(wp + 4 * k, 0x100u + (uint32_t)k);
    // The InMoveSize flag links the cases. The first sizing or moving message with its hide option
    // on hides the strips and sets the flag; further ones do nothing. While it is set, a new
    // position is stored without moving the strips, so the end of the drag has to reposition them
    // before showing them, or they would appear at the old place. Without a drag the exit message
    // does nothing.
    struct {
        const char* name;
        uint32_t msg, wparam, lparam;
        bool hide_moving, hide_sizing, fade_on_show, moving_before;
        std::vector<std::string> calls;
        bool moving_after;
    } cases[] = {
        {"sizing, hide", 0x214, 0, 0, false, true, false, false, {"ShowStrips 0 0"}, true},
        {"sizing, keep", 0x214, 0, 0, true, false, false, false, {}, false},
        {"sizing again", 0x214, 0, 0, false, true, false, true, {}, true},
        {"moving, hide", 0x216, 0, 0, true, false, false, false, {"ShowStrips 0 0"}, true},
        {"exit", 0x232, 0, 0, true, false, false, true, {"Reposition", "ShowStrips -1 0"}, false},
        {"exit, no drag", 0x232, 0, 0, true, false, false, false, {}, false},
        {"size restored", 5, 0, 0, false, false, false, false, {"Query 10001", "ShowStrips -1 0"}, false},
        {"size minimised", 5, 1, 0, false, false, false, false, {"Query 10001"}, false},
        {"size in a drag", 5, 0, 0, false, false, false, true, {"Query 10001"}, true},
        {"shown", 0x18, 1, 0, false, false, true, false, {"StartFade"}, false},
        {"shown by parent", 0x18, 1, 3, false, false, true, false, {}, false},
        {"hidden", 0x18, 0, 0, false, false, true, false, {}, false},
        {"shown, no fade", 0x18, 1, 0, false, false, false, false, {}, false},
        {"position", 0x47, 0, wp, false, false, false, false, {"Reposition"}, false},
        {"position in a drag", 0x47, 0, wp, false, false, false, true, {}, true},
        {"other", 0x10, 0, 0, true, true, true, true, {}, true},
    };
    gm_wr32(me + drawn::FadeInDuration, 700);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        gm_wr16(me + drawn::HideShadowWhileMoving, c.hide_moving ? 0xFFFF : 0);
        gm_wr16(me + drawn::HideShadowWhileSizing, c.hide_sizing ? 0xFFFF : 0);
        gm_wr16(me + drawn::FadeInOnShow, c.fade_on_show ? 0xFFFF : 0);
        gm_wr16(st + drawnst::InMoveSize, c.moving_before ? 0xFFFF : 0);
        // Cleared for each case, so a record copied by an earlier one can't satisfy the check.
        gmem_fill(me + drawn::LastWindowPos, 0, 28, "test");
        ASSERT_EQ(gi_run(0x5822D0, {me + 1, cell(0), cell(0), cell(CONTAINER), cell(c.msg), cell(c.wparam),
                                    cell(c.lparam)})
                      .exit,
                  0);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(gm_rd16(st + drawnst::InMoveSize), c.moving_after ? 0xFFFFu : 0u);
        // Holds for both position cases: the record is stored during a drag too, although the
        // strips are not moved then.
        if (c.msg == 0x47) {
            EXPECT_EQ(gm_rd32(me + drawn::LastWindowPos + rec::WindowPosRecord::Flags), 0x106u);
        }
        // The fields StartFade would need are set by the handler: the direction, and the duration
        // taken from the fade-in property.
        if (c.msg == 0x18 && !c.calls.empty()) {
            EXPECT_EQ(gm_rd16(me + drawn::FadingIn), 0xFFFFu);
            EXPECT_EQ(gm_rd32(me + drawn::FadeDuration), 700u);
        }
    }
}

// ---- fades ------------------------------------------------------------------------------

TEST_F(DrawnTest, FadeStepsLowerTheOpacityUntilTimeOrOpacityRunsOut) {
    gi_import_double("user32!KillTimer", 2, 1, rec("KillTimer", 2), lit::KillTimerSlot);
    gi_import_double("__vbaRaiseEvent", 3, 0, rec("RaiseEvent", 3), lit::RaiseEventSlot);
    uint32_t window = cell(FADE_WINDOW);
    // One timer step at the given time. A single tick is scripted, so a second reading in the same
    // step would get 0. The log is cleared first and holds this step alone.
    auto step = [&](uint32_t tick) {
        ticks = {tick};
        calls.clear();
        EXPECT_EQ(gi_run(0x582910, {me, window}).exit, 0);
    };
    uint32_t helper = gi_object("Helper", {}, 64, "helper");
    gm_wr32(me + drawn::FadeWindowHelper, helper);
    // Starts at 1000 and lasts 500, so the time runs out at tick 1500.
    gm_wr32(me + drawn::FadeStartTick, 1000);
    gm_wr32(me + drawn::FadeDuration, 500);
    gm_wr8(me + drawn::FadeBlend + rec::BlendRecord::ConstantAlpha, 255);
    gm_wr16(me + drawn::WaitingForFade, 0xFFFF);
    // 255 / (480 / 20) = 10.6: a step of 11.
    step(1020);
    EXPECT_EQ(calls, (std::vector<std::string>{"Update 20030 alpha 244 flags 2"}));
    step(1040);  // 244 / 23 = 10.6
    // At 1040 there are 460 ms left, which is 23 steps; 10.6 rounds to 11, and 244 - 11 = 233.
    EXPECT_EQ(gm_rd8(me + drawn::FadeBlend + rec::BlendRecord::ConstantAlpha), 233u);
    // A step below 1 counts as 1.
    gm_wr8(me + drawn::FadeBlend + rec::BlendRecord::ConstantAlpha, 3);
    step(1040);
    // 3 / 23 is about 0.13 and would round to no change at all, so the opacity could stand still;
    // the least step of 1 takes it to 2.
    EXPECT_EQ(gm_rd8(me + drawn::FadeBlend + rec::BlendRecord::ConstantAlpha), 2u);
    // The time is up: the fade ends without a last update, event 2 for a fade-out.
    step(1500);
    // The timer's identifier is the window handle itself, so the same number appears twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"KillTimer 20030 20030", "RaiseEvent " + hex(me) + " 2 0"}));
    EXPECT_EQ(gm_rd32(me + drawn::FadeWindowHelper), 0u);
    // FadeOut waits on this flag, so the last step has to clear it for the wait to end.
    EXPECT_EQ(gm_rd16(me + drawn::WaitingForFade), 0u);
    // The opacity cannot fall by a whole step: the end comes early; event 1 for a fade-in.
    gm_wr16(me + drawn::FadingIn, 0xFFFF);
    gm_wr8(me + drawn::FadeBlend + rec::BlendRecord::ConstantAlpha, 5);
    step(1480);  // 5 / (20 / 20) = 5, not below 5
    // With 20 ms left there is one step, and it would use up the whole opacity of 5. The fade
    // therefore ends 20 ms early, and again without a last update.
    EXPECT_EQ(calls, (std::vector<std::string>{"KillTimer 20030 20030", "RaiseEvent " + hex(me) + " 1 0"}));
}

TEST_F(DrawnTest, FadeOutHidesTheContainerAndPumpsUntilTheLastStep) {
    gi_proc_double(0x582540, "StartFade", 1, 0, rec("StartFade", 0));
    int pumps = 0;
    // Stands in for the message loop that would let the timer run. The third call clears the flag
    // as the last fade step does; if it never changed, the wait would have no reason to end.
    gi_proc_double(0x585110, "Pump", 0, 0, [this, &pumps](guest_cpu*, const std::vector<uint32_t>&) {
        if (++pumps == 3) gm_wr16(me + drawn::WaitingForFade, 0);
        return 0u;
    });
    gi_frame_cap(10);
    ASSERT_EQ(gi_run(0x580DC0, {me, cell(300), cell16(0xFFFF)}).exit, 0);  // unsupported: nothing
    EXPECT_TRUE(calls.empty());
    gm_wr16(me + drawn::EffectsSupported, 0xFFFF);
    // Starts as True, so finding it False afterwards shows that the call itself chose the fade-out
    // direction.
    gm_wr16(me + drawn::FadingIn, 0xFFFF);
    ASSERT_EQ(gi_run(0x580DC0, {me, cell(300), cell16(0xFFFF)}).exit, 0);
    // The fade is started before the container is hidden, and the hiding comes before the wait is
    // over.
    EXPECT_EQ(calls, (std::vector<std::string>{"StartFade", "Show 10001 0"}));
    // The test never sets the waiting flag, so the call must have set it to pump this long, and it
    // returned as soon as the third pump cleared it.
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(gm_rd16(me + drawn::FadingIn), 0u);
    EXPECT_EQ(gm_rd32(me + drawn::FadeDuration), 300u);
}

}  // namespace
