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
        gi_lit_r8(0x401870, 3.0);  // scroll units per character: not the speed's base of 2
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
    // Digits in turn, so that the window's first character shows.
    std::string long_msg;
    for (int i = 0; i < 122; i++) long_msg += (char)('0' + i % 10);
    append(long_msg.c_str());  // "[" + 122 + "] " less 5: "[" and the first 119 characters
    tick();
    EXPECT_EQ(timer(), 4);  // 2 + 120 \ 50
    // The window: 100 characters from character 4 \ 3 + 1 = 2 of "[0123...".
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], long_msg.substr(0, 100));
    EXPECT_EQ(trace, (std::vector<std::string>{"BackBuffer.GetDC 0", "font 20816 Mono 12",
                                               "text " + long_msg.substr(0, 100) + " 575 552 20816 4259648 0 0",
                                               "font_drop 20816", "BackBuffer.ReleaseDC 20816"}));
    // Fewer than 50 characters left: 2 per frame; an undrawn frame only advances.
    gm_wr32(me + me::MessageTimer, 3 * 80);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    trace.clear();
    tick();
    EXPECT_EQ(timer(), 242);
    EXPECT_TRUE(trace.empty());
    // One character before the end: 357 \ 3 = 119 of 120; drawn, moving on by 2.
    gm_wr32(me + me::MessageTimer, 357);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    texts.clear();
    tick();
    EXPECT_EQ(timer(), 359);
    EXPECT_EQ(texts, (std::vector<std::string>{"8"}));  // from character 359 \ 3 + 1 = 120: the message's 119th
    EXPECT_EQ(gm_rd16(me + me::MessageListReady), GK_FALSE);
    // Past the end: idle, nothing drawn, the counter kept.
    gm_wr32(me + me::MessageTimer, 360);
    trace.clear();
    tick();
    EXPECT_EQ(timer(), 360);
    EXPECT_EQ(gm_rd16(me + me::MessageListReady), GK_TRUE);
    EXPECT_TRUE(trace.empty());
}

// Every message in its own turn, each between the two literals; the last 5
// characters of the joined text cut off.
TEST_F(Ticker, MessagesJoinInTheirOrder) {
    append("hello");
    append("world!");
    append("xyz");
    tick();
    EXPECT_EQ(timer(), 2);  // 2 + 18 \ 50
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "[hello] [world!] [");  // 23 characters less the last 5
}

TEST_F(Ticker, TextUnderFiveCharactersStaysWhole) {
    append("");  // "[] ": Left$ with -2 keeps it
    tick();
    EXPECT_EQ(timer(), 2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "[]");  // from character 2 \ 3 + 1 = 1, right-trimmed
}

TEST_F(Ticker, AZeroDivisorInTheImageStopsThroughTheRunTimesDivisionError) {
    gi_lit_r8(0x401870, 0.0);
    append("abc");
    tick();
    // The trap line of the run-time (the program ends there; the tests' run-time goes on).
    EXPECT_GE(kit_log_count("TRAP guest 0x0050fcc0"), 1);
}

}  // namespace
