// The text list drawer: the two passes and colours of every row kind, empty
// rows, the selection skipping disabled rows and wrapping both ways, the
// press edge, the lock, latches shared between lists, and a list without an
// enabled row.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <cstdio>

using namespace fek;

namespace {

// QBColor in the run-time's BGR form.
const uint32_t kGrey = 0xC0C0C0, kDark = 0x808080, kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kBlack = 0;

class TextList : public FrontEndTest {
public:
    uint32_t list = 0, locked = 0, alt = 0;
    void SetUp() override {
        FrontEndTest::SetUp();
        list = kit_alloc(rec::TextListRecord::SIZE);
        locked = kit_alloc(2);
        alt = kit_alloc(2);
    }
    void row(int i, const char* text, bool enabled) {
        gi_str(list + rec::TextListRecord::Text + 4u * (uint32_t)i, text);
        gm_wr16(list + rec::TextListRecord::Enabled + 2u * (uint32_t)i, enabled ? GK_TRUE : GK_FALSE);
    }
    void place(int16_t x, int16_t y, int16_t sel, int16_t last) {
        gm_wr16(list + rec::TextListRecord::X, (uint16_t)x);
        gm_wr16(list + rec::TextListRecord::Y, (uint16_t)y);
        gm_wr16(list + rec::TextListRecord::Selected, (uint16_t)sel);
        gm_wr16(list + rec::TextListRecord::LastIndex, (uint16_t)last);
    }
    int16_t selected() const { return (int16_t)gm_rd16(list + rec::TextListRecord::Selected); }
    void draw(const keys& k = keys(), bool lock = false, bool highlight = false) {
        now = k;
        gm_wr16(locked, lock ? GK_TRUE : GK_FALSE);
        gm_wr16(alt, highlight ? GK_TRUE : GK_FALSE);
        ASSERT_EQ(gi_run(0x558500, {me, list, locked, alt}).exit, 0);
    }
    std::vector<std::string> text_lines() const {
        std::vector<std::string> v;
        for (const std::string& l : trace)
            if (l.rfind("text ", 0) == 0) v.push_back(l);
        return v;
    }
};

std::string line(const char* t, int x, int y, uint32_t colour) {
    char b[96];
    std::snprintf(b, sizeof b, "text %s %d %d 220 %d 0 0", t, x, y, (int32_t)colour);
    return b;
}

keys down() { keys k; k.down = true; return k; }
keys up() { keys k; k.up = true; return k; }

TEST_F(TextList, TwoPassesPerRowInTheColoursOfItsKind) {
    struct c { bool enabled, selected, alt; uint32_t pass1, pass2; };
    const c cases[] = {
        {true, false, false, kGrey, kGrey},   {false, false, false, kDark, kDark},
        {true, true, false, kGrey, kWhite},   {true, true, true, kGrey, kYellow},
        {false, true, true, kDark, kWhite},   {false, true, false, kDark, kBlack},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(testing::Message() << k.enabled << k.selected << k.alt);
        SetUp();
        row(0, "", true);  // empty: not drawn, but takes its slot
        row(1, "Row", k.enabled);
        place(-3, 35, k.selected ? 1 : 0, 1);
        draw(keys(), false, k.alt);
        EXPECT_EQ(text_lines(), (std::vector<std::string>{line("Row", -3, 55, k.pass1), line("Row", -2, 56, k.pass2)}));
        // Blending off around the GDI work, one font of height 24, the DC given back.
        std::vector<std::string> calls;
        for (const std::string& l : trace)
            if (l.rfind("text", 0) != 0) calls.push_back(l);
        // (the device-context cell is cleared before GetDC fills it)
        EXPECT_EQ(calls, (std::vector<std::string>{"blend_off", "BackBuffer.getdc 0", "font 220 254C 24", "font_drop 220",
                                                   "BackBuffer.releasedc 220", "blend_on", "focus", "down 0", "up 0"}));
    }
}

TEST_F(TextList, SelectionSkipsDisabledRowsWrapsAndActsOncePerPress) {
    for (int i = 0; i < 4; i++) row(i, "r", i != 1);
    place(0, 0, 0, 3);
    draw(down());  // held since before the first call: only arms nothing
    EXPECT_EQ(selected(), 0);
    draw();
    int16_t want_down[] = {2, 3, 0};
    for (int16_t w : want_down) {
        draw(down());
        EXPECT_EQ(selected(), w);
        draw(down());  // held: no repeat
        EXPECT_EQ(selected(), w);
        draw();
    }
    draw(up());
    EXPECT_EQ(selected(), 3);
    draw();
    gm_wr16(list + rec::TextListRecord::Selected, 2);
    draw(up());
    EXPECT_EQ(selected(), 0);  // row 1 is skipped
    // DOWN and UP newly pressed in one call: down first, then up.
    draw();
    keys both;
    both.down = both.up = true;
    draw(both);
    EXPECT_EQ(selected(), 0);
    // One enabled row: DOWN and UP keep it.
    SetUp();
    row(0, "only", true);
    place(0, 0, 0, 0);
    draw();
    draw(down());
    EXPECT_EQ(selected(), 0);
    draw(up());
    EXPECT_EQ(selected(), 0);
}

TEST_F(TextList, LockAndFocusSkipInputAndTheLatchesAreSharedByEveryList) {
    for (int i = 0; i < 3; i++) row(i, "r", true);
    place(0, 0, 0, 2);
    draw();  // DOWN seen up: armed
    // The latches live in Form1's Static block, one for DOWN and one for UP.
    EXPECT_EQ(gm_rd16(statics + st::TextListDownReleased), GK_TRUE);
    EXPECT_EQ(gm_rd16(statics + st::TextListUpReleased), GK_TRUE);
    trace.clear();
    draw(down(), true);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(count_prefix("down"), 0);
    draw(down());  // the first unlocked call with DOWN held moves once
    EXPECT_EQ(selected(), 1);
    focus = false;
    trace.clear();
    draw(keys());
    EXPECT_EQ(count_prefix("down"), 0);
    EXPECT_EQ(count_prefix("text"), 6);  // drawn all the same
    focus = true;
    // Another list while DOWN is still held from the last one: no move until released.
    uint32_t first = list;
    list = kit_alloc(rec::TextListRecord::SIZE);
    for (int i = 0; i < 3; i++) row(i, "s", true);
    place(0, 0, 0, 2);
    draw(down());
    EXPECT_EQ(selected(), 0);
    draw();
    draw(down());
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(gm_rdi16(first + rec::TextListRecord::Selected), 1);
}

TEST_F(TextList, NoEnabledRowKeepsTheSelectionAndReturns) {
    // A list whose rows are all disabled (a language without texts): a press
    // returns at once and leaves the selection where it was.
    for (int16_t last : {0, 7, 26}) {
        SCOPED_TRACE(last);
        SetUp();
        place(0, 0, 5, last);
        draw();
        draw(down());
        EXPECT_EQ(selected(), 5);
        draw();
        draw(up());
        EXPECT_EQ(selected(), 5);
        EXPECT_EQ(count_prefix("text"), 0);
    }
}

}  // namespace
