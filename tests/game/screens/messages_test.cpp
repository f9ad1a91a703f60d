// The message list and its ticker: the gap after an idle ticker, the scroll
// speed, the drawn window and its place, undrawn frames, short texts and a
// zero divisor in the image.
#include "../specials/specials_kit.h"
#include "game/screens/screens.h"
#include "vbrt/bstr.h"

using namespace spk;

namespace {

class Ticker : public SpecialsTest {
public:
    void SetUp() override {
        SpecialsTest::SetUp();
        gi_lit_bstr(0x412020, "[");
        gi_lit_bstr(0x412034, "] ");
        gi_lit_bstr(0x412044, "Mono");
        uint32_t bb = gi_object("BackBuffer", {gi_method(0x68, "GetDC", "L", [](guest_cpu*, const std::vector<uint32_t>& a) {
                                                             gm_wr32(a[1], 0x5150);
                                                             return 0u;
                                                         }, 0, true),
                                               gi_method(0xB0, "ReleaseDC", "v", nullptr, 0, true)});
        gm_wr32(me + me::BackBuffer, bb);
        reset();
    }
    // What the reset of the game tables leaves.
    void reset() {
        gm_wr32(me + me::MessageTimer, 0);
        gm_wr32(me + me::MessageCount, (uint32_t)-1);
        gm_wr32(me + me::MessageLines, 0);
    }
    void append(const char* text) {
        uint32_t v = kit_alloc(4);
        gi_str(v, text);
        gi_run(0x50FB90, {me, v});
    }
    gi_result tick() { return gi_run(0x50FCC0, {me}); }
    std::string line(int i) {
        uint32_t sa = gm_rd32(me + me::MessageLines);
        return kit_read_bstr(gm_rd32(gk_elem(sa, i)));
    }
    int32_t timer() const { return gm_rdi32(me + me::MessageTimer); }
};

TEST_F(Ticker, AnIdleTickerPutsAGapLineBeforeTheNextMessage) {
    tick();
    EXPECT_EQ(gm_rd16(me + me::MessageListReady), GK_TRUE);
    EXPECT_EQ(timer(), 0);
    EXPECT_TRUE(trace.empty());
    append("hello");
    EXPECT_EQ(gm_rdi32(me + me::MessageCount), 1);
    EXPECT_EQ(line(0), "          ");
    EXPECT_EQ(line(1), "hello");
    EXPECT_EQ(gm_rd16(me + me::MessageListReady), GK_FALSE);
    append("world");
    EXPECT_EQ(gm_rdi32(me + me::MessageCount), 2);
    EXPECT_EQ(line(2), "world");
}

TEST_F(Ticker, SpeedWindowPlaceAndColour) {
    std::string long_msg(122, 'x');  // "[" + 122 + "] " less 5: "[" and 119 characters
    append(long_msg.c_str());
    tick();
    EXPECT_EQ(timer(), 4);  // 2 + 120 \ 50
    // The window: 100 characters from character 4 \ 2 + 1 = 3 of "[xxx...".
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(100, 'x'));
    EXPECT_EQ(trace, (std::vector<std::string>{"BackBuffer.GetDC 0", "font 20816 Mono 12",
                                               "text " + std::string(100, 'x') + " 575 552 20816 4259648 0 0",
                                               "font_drop 20816", "BackBuffer.ReleaseDC 20816"}));
    // Fewer than 50 characters left: 2 per frame; an undrawn frame only advances.
    gm_wr32(me + me::MessageTimer, 2 * 80);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    trace.clear();
    tick();
    EXPECT_EQ(timer(), 162);
    EXPECT_TRUE(trace.empty());
    // Past the end: idle, nothing drawn, the counter kept.
    gm_wr32(me + me::MessageTimer, 240);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    tick();
    EXPECT_EQ(timer(), 240);
    EXPECT_EQ(gm_rd16(me + me::MessageListReady), GK_TRUE);
    EXPECT_TRUE(trace.empty());
}

TEST_F(Ticker, TextUnderFiveCharactersStaysWhole) {
    append("");  // "[] ": Left$ with -2 keeps it
    tick();
    EXPECT_EQ(timer(), 2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "]");  // from character 2, right-trimmed
}

TEST_F(Ticker, AZeroDivisorInTheImageStopsThroughTheRunTimesDivisionError) {
    gi_lit_r8(0x401870, 0.0);
    append("abc");
    tick();
    // The trap line of the run-time (the program ends there; the tests' run-time goes on).
    EXPECT_GE(kit_log_count("TRAP guest 0x0050fcc0"), 1);
}

}  // namespace
