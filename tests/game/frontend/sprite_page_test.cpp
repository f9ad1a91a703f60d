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
        // Every strip at its place: the angle of its layer, x from LoopJ = CLng(20 + 10 sin), y from its row.
        std::vector<std::string> want_sin, want_rect, got_sin, got_rect;
        for (bool is_red : {true, false})
            for (int i = 67; i <= 67 * n + 149; i += 2) {
                int t = (i - 66) % 67;
                if (is_red && t >= 30 && t <= 50) continue;
                int a = is_red ? 2 * i + 84 * n : (int)std::nearbyint((i + 100 * n + 10) * 1.5);
                float sn = (float)std::sin((((a % 360) + 360) % 360) * M_PI / 180.0);
                int lj = (int)std::nearbyint(20.0 + 10.0 * (double)sn);
                want_sin.push_back("sin " + std::to_string(a));
                char r[96];
                std::snprintf(r, sizeof r, "rect 3 %d %d %d %d", lj + 155 - 1, i + 165, lj + 155 + 600, i + 165 + 2);
                want_rect.push_back(r);
            }
        for (const std::string& l : trace) {
            if (l.rfind("sin ", 0) == 0) got_sin.push_back(l);
            if (l.rfind("rect 3 ", 0) == 0) got_rect.push_back(l);
        }
        EXPECT_EQ(got_sin, want_sin);
        EXPECT_EQ(got_rect, want_rect);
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

TEST_F(SpritePage, PanelsMarkersAndTextsAtTheirPlaces) {
    // Item 1 selected; item 0's slide falls by 2 from 4, item 1's rises from 1.
    // Panels (the selected item's own picture) 30 right and 40 down, 67 apart; markers 50 right plus the
    // slide; the bottom 70 right after the last item; the title's two passes at 90/100 and one further; each
    // item's first pass 110 right plus its slide, its second one further right, 20 down (the ripple's centre).
    struct row { float px, py; std::vector<std::string> at, text; };
    const row rows[] = {
        {155.0f, 165.0f,
         {"at 20 185 205 0", "at 30 207 225 0", "at 21 185 272 0", "at 30 208 292 0", "at 20 185 339 0",
          "at 30 205 359 0", "at 31 155 165 0", "at 32 225 446 0"},
         {"text A 245 265 220 8421504 0 0", "text A 246 266 220 0 0 0", "text B 267 285 220 8421504 0 0",
          "text B 268 185 220 0 0 0", "text C 268 352 220 8421504 0 0", "text C 269 252 220 0 0 0",
          "text D 265 419 220 8421504 0 0", "text D 266 319 220 0 0 0"}},
        // The texts' places are Integers: past 32767 they wrap, the pictures' do not.
        {32700.0f, -40.0f,
         {"at 20 32730 0 0", "at 30 32752 20 0", "at 21 32730 67 0", "at 30 32753 87 0", "at 20 32730 134 0",
          "at 30 32750 154 0", "at 31 32700 -40 0", "at 32 32770 241 0"},
         {"text A -32746 60 220 8421504 0 0", "text A -32745 61 220 0 0 0", "text B -32724 80 220 8421504 0 0",
          "text B -32723 -20 220 0 0 0", "text C -32723 147 220 8421504 0 0", "text C -32722 47 220 0 0 0",
          "text D -32726 214 220 8421504 0 0", "text D -32725 114 220 0 0 0"}},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.px);
        SetUp();
        gm_wrf(px, w.px);
        gm_wrf(py, w.py);
        for (int k = 0; k < 2; k++) gm_wr32(gk_fixed_elem(me + me::MenuQuadE, k), 20u + (uint32_t)k);
        gm_wr32(gk_fixed_elem(me + me::MenuQuadD, 0), 30u);
        gm_wr32(me + me::MenuQuadB, 31u);
        gm_wr32(me + me::MenuQuadC, 32u);
        for (int k = 0; k < 4; k++) gi_str(gk_fixed_elem(me + me::MenuItemTexts, k), std::string(1, (char)('A' + k)).c_str());
        gm_wr32(me + me::MenuSelection, 1);
        gm_wrf(gk_fixed_elem(me + me::MenuItemSlide, 0), 4.0f);
        gm_wrf(gk_fixed_elem(me + me::MenuItemSlide, 1), 1.0f);
        draw(2);
        EXPECT_FLOAT_EQ(slide(0), 2.0f);
        EXPECT_FLOAT_EQ(slide(1), 3.0f);
        std::vector<std::string> at, text;
        for (const std::string& l : trace) {
            if (l.rfind("at ", 0) == 0) at.push_back(l);
            if (l.rfind("text ", 0) == 0) text.push_back(l);
        }
        EXPECT_EQ(at, w.at);
        EXPECT_EQ(text, w.text);
    }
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
