// The text panel: the slide value over its 445 frames, the switch-off, the
// typing from frame 75, the cursor on alternate drawn frames and the frames
// that are not drawn.
#include <cmath>
#include <cstdlib>
#include "../specials/specials_kit.h"
#include "game/screens/screens.h"

using namespace spk;

namespace {

class TextPanel : public SpecialsTest {
public:
    void SetUp() override {
        SpecialsTest::SetUp();
        gi_lit_bstr(0x41254C, "Serif");
        gi_lit_bstr(0x412E74, "_");
        uint32_t bb = gi_object("BackBuffer", {gi_method(0xB0, "ReleaseDC", 1),
                                               gi_method(0x68, "GetDC", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                                   gm_wr32(a[1], 0x77);
                                                   return 0u;
                                               })});
        gm_wr32(me + me::BackBuffer, bb);
        uint32_t v = kit_alloc(4);
        gi_str(v, "HELLO");
        gi_run(0x549260, {me, v});
    }
    void frame() { gi_run(0x5492E0, {me}); }
    // The bar's alpha of the last frame (a / 90), from its colour line in the trace.
    float bar_alpha() const {
        for (const std::string& l : trace)
            if (l.rfind("quad_colour 4 ", 0) == 0) return std::strtof(l.substr(l.rfind(' ') + 1).c_str(), nullptr);
        return -1.0f;
    }
    int beams() const { return (int)draws.size(); }
};

TEST_F(TextPanel, SlidesInHoldsSlidesOutAndSwitchesOff) {
    EXPECT_EQ(gm_rdi32(me + me::PanelTextCount), -4);
    EXPECT_EQ(gm_rd16(me + me::PanelTextShown), GK_TRUE);
    std::vector<std::string> shown;  // text per frame ("" when none is drawn)
    // The slide value a at frames either side of the cap (90 from frame 45), of the hold
    // (to frame 400) and of the switch-off (a at 0 or below, frame 445).
    const struct { int n, a; } slide[] = {{1, 2}, {44, 88}, {45, 90}, {46, 90}, {400, 90}, {401, 88}, {444, 2}, {445, 0}};
    size_t next = 0;
    for (int n = 1; n <= 445; n++) {
        trace.clear();
        texts.clear();
        frame();
        shown.push_back(texts.empty() ? "" : texts[0]);
        if (n == 200) {
            // The two lights, on opposite sides of their centre (150, 465), each drawn once.
            std::vector<std::string> lights;
            for (const std::string& l : trace)
                if (l.rfind("quad_rect 5 ", 0) == 0 || l.rfind("quad_draw 5 ", 0) == 0) lights.push_back(l);
            EXPECT_EQ(lights, (std::vector<std::string>{"quad_rect 5 148.987 463.088 152.987 467.088", "quad_draw 5 -1",
                                                        "quad_rect 5 151.013 466.912 155.013 470.912", "quad_draw 5 -1"}));
        }
        if (next < sizeof slide / sizeof slide[0] && slide[next].n == n) {
            SCOPED_TRACE(n);
            EXPECT_NEAR(bar_alpha(), slide[next].a / 90.0, 1e-6);
            EXPECT_EQ(gm_rd16(me + me::PanelTextShown), n == 445 ? GK_FALSE : GK_TRUE);
            next++;
        }
    }
    EXPECT_EQ(next, sizeof slide / sizeof slide[0]);
    // The bar, the two lights (the beams go through the beam drawer) every frame.
    EXPECT_EQ(gi_trace_find("quad_draw 4 0"), 2u);
    // Cursor on every other drawn frame from frame 51; one character at frame 75, then one per five frames.
    EXPECT_EQ(shown[49], "");
    EXPECT_EQ(shown[50], "_");
    EXPECT_EQ(shown[51], "");
    EXPECT_EQ(shown[73], "");
    EXPECT_EQ(shown[74], "H_");
    EXPECT_EQ(shown[75], "H");
    EXPECT_EQ(shown[79], "HE");
    EXPECT_EQ(shown[200], "HELLO_");  // the whole text once the count passes its length
}

TEST_F(TextPanel, BarAndBeamsOfOneFrame) {
    // The beam drawer takes ByRef Singles x1 y1 x2 y2, half width, r g b a at the
    // start, r g b a at the end, then the Integer flag.
    gi_trace_form1(f1::g_00535B70, "beam", "FFFFFFFFFFFFFI");
    for (int n = 1; n <= 199; n++) frame();
    trace.clear();
    frame();  // frame 200: a = 90, the bar's left edge at 900 - 800 * sin(90) = 100
    EXPECT_NE(gi_trace_find("quad_rect 4 100 450 1000 480"), trace.size());
    // The bar and the lights in orange (1, 0.5, 0.25), the bar at the alpha a / 90, the lights opaque.
    EXPECT_NE(gi_trace_find("quad_colour 4 1 0.5 0.25 1"), trace.size());
    EXPECT_NE(gi_trace_find("quad_colour 5 1 0.5 0.25 1"), trace.size());
    std::vector<std::string> beams;
    for (const std::string& l : trace)
        if (l.rfind("beam ", 0) == 0) beams.push_back(l);
    // Along the top, down the left edge, along the bottom; alphas pulse at the
    // phases u, u + h, u - h and u + Pi (h a quarter turn: the second and third,
    // like the first and last, mirror each other about 0.75).
    EXPECT_EQ(beams, (std::vector<std::string>{
                         "beam 100 450 800 450 3 1 1 1 0.978236 1 1 1 0.852021 0",
                         "beam 100 450 100 480 3 1 1 1 0.978236 1 1 1 0.647979 0",
                         "beam 100 480 800 480 3 1 1 1 0.647979 1 1 1 0.521764 0",
                     }));
}

TEST_F(TextPanel, UndrawnFramesCountButNeitherDrawNorBlink) {
    for (int n = 1; n <= 50; n++) frame();
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    trace.clear();
    for (int n = 51; n <= 55; n++) frame();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(me + me::PanelTextLine), 55);
    EXPECT_EQ(gm_rdi32(me + me::PanelTextCount), -3);
    EXPECT_EQ(gm_rdi32(statics + st::PanelBlink), 0);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    frame();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "_");  // the first drawn text frame shows the cursor
    // x = CInt(900 - 800 * sin(90) + 2), y = CInt(458)
    EXPECT_NE(gi_trace_find("text _ 102 458 119 16777215 0 0"), trace.size());
    EXPECT_NE(gi_trace_find("font 119 Serif 14"), trace.size());
}

}  // namespace
