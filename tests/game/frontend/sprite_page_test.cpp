// The sprite menu page drawer: the strips of both layers with the red gaps,
// one Rnd per row, the sparks, the items' slide, the selection's wrap and
// the latches shared from call to call, input locked, and items past the
// image's arrays skipped.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <cmath>
#include <cstdio>

using namespace fek;

namespace {

class SpritePage : public FrontEndTest {
public:
    uint32_t px = 0, py = 0, locked = 0;
    void SetUp() override {
        FrontEndTest::SetUp();
        px = kit_alloc(4);
        py = kit_alloc(4);
        locked = kit_alloc(2);
        gm_wrf(px, 155.0f);
        gm_wrf(py, 165.0f);
    }
    void draw(int32_t n, const keys& k = keys(), bool lock = false) {
        gm_wr32(me + me::MenuPageSize, (uint32_t)n);
        now = k;
        gm_wr16(locked, lock ? GK_TRUE : GK_FALSE);
        ASSERT_EQ(gi_run(0x558890, {me, px, py, locked}).exit, 0);
    }
    float slide(int i) const { return gm_rdf(gk_fixed_elem(me + me::MenuItemSlide, i)); }
};

TEST_F(SpritePage, StripsPerLayerRedGapsAndOneRndPerRow) {
    for (int32_t n : {0, 2, 4}) {
        SCOPED_TRACE(n);
        SetUp();
        rnd.assign(400, 0.5f);
        rnd[0] = 0.05f;  // the first red row spawns sparks
        rnd[2] = 0.1f;   // the chance itself does not
        draw(n);
        int rows = (67 * n + 149 - 67) / 2 + 1;
        int red = 0;
        for (int i = 67; i <= 67 * n + 149; i += 2) {
            int t = (i - 66) % 67;
            red += t < 30 || t > 50;
        }
        EXPECT_EQ(rnd_calls, 2 * rows);
        EXPECT_EQ(count_prefix("rect 3 "), red + rows);
        EXPECT_EQ(count_prefix("draw "), red + rows);
        EXPECT_EQ(count_prefix("sin "), red + rows);
        if (n == 4) { EXPECT_EQ(rows, 176); }
        // Red first, then white; the sparks at the first strip's point.
        size_t white = gi_trace_find("colour 3 1 1 1 1");
        EXPECT_EQ(gi_trace_find("colour 3 1 0 0 1"), 0u);
        int before = 0;
        for (size_t k = 0; k < white; k++) before += trace[k].rfind("rect 3 ", 0) == 0;
        EXPECT_EQ(before, red);
        int32_t j = (int32_t)std::lround(20.0 + 10.0 * std::sin(((134 + 84 * n) % 360) * M_PI / 180.0));
        char want[64];
        std::snprintf(want, sizeof want, "spawn 0 10 %d 232 %d 232 0", j + 155, j + 155);
        EXPECT_EQ(count(want), 1);
        EXPECT_EQ(count_prefix("spawn"), 1);
        EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_FALSE);
        EXPECT_EQ(count("sparks 0"), 1);
        EXPECT_EQ((int)texts.size(), 2 + 2 * (n + 1));
    }
}

TEST_F(SpritePage, SlideLawWrapLatchesAndInputLocked) {
    // The selected item's slide approaches 5 by halves; the others fall by 2 and snap to 0 below 0.5.
    gm_wr32(me + me::MenuSelection, 1);
    gm_wrf(gk_fixed_elem(me + me::MenuItemSlide, 0), 2.4f);
    draw(2);
    EXPECT_FLOAT_EQ(slide(1), 2.5f);
    EXPECT_FLOAT_EQ(slide(0), 0.0f);  // 2.4 - 2 = 0.4, below 0.5: 0
    draw(2);
    EXPECT_FLOAT_EQ(slide(1), 3.75f);

    // Wrap: n = 2, selection 2, DOWN gives 0; UP from 0 gives 2. The first call only arms the latches.
    SetUp();
    gm_wr32(me + me::MenuSelection, 2);
    keys down, up;
    down.down = true;
    up.up = true;
    draw(2, down);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 2);  // DOWN held since before: not armed yet
    draw(2);
    draw(2, down);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 0);
    draw(2, down);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 0);  // held: no repeat
    draw(2, up);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 2);
    // n = 0: DOWN and UP keep 0.
    gm_wr32(me + me::MenuSelection, 0);
    draw(0);
    draw(0, down);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 0);

    // Locked: DOWN and UP are not read, the latches keep their values.
    trace.clear();
    draw(2);
    trace.clear();
    draw(2, down, true);
    EXPECT_EQ(count_prefix("down"), 0);
    EXPECT_EQ(count_prefix("up"), 0);
    EXPECT_EQ(count("focus"), 1);
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 0);
    draw(2, down);  // the latch armed before the lock: the first unlocked call moves
    EXPECT_EQ(gm_rdi32(me + me::MenuSelection), 1);
    // Without the focus neither is read.
    focus = false;
    trace.clear();
    draw(2, keys());
    EXPECT_EQ(count_prefix("down"), 0);
}

TEST_F(SpritePage, ItemsPastTheImagesArraysAreSkippedNotWritten) {
    // MenuItemSlide has 5 elements and MenuItemTexts 6: n = 6 has items 0 to 6.
    uint32_t after_slides = gi_array_end("me", me, me::MenuItemSlide);
    uint32_t guard = gm_rd32(after_slides);
    gm_wr32(me + me::MenuSelection, 6);
    draw(6);
    EXPECT_EQ(gm_rd32(after_slides), guard);
    EXPECT_EQ(count_prefix("at "), 2 * 7 + 2);  // panels and markers of every item, top and bottom
    EXPECT_EQ((int)texts.size(), 2 + 2 * 5);   // the title and the items 0 to 4 that have a text element
}

}  // namespace
