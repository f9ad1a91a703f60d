// The message line: a message run call by call from its first part to its
// end, with the fade of the noise window, the one portrait call of a 40-call
// part, the invisible mode, the play-limit history and a section without lines.
#include "ships_kit.h"
#include "vbrt/safearray.h"
#include "kit/array_desc.h"
#include "machine/cpu.h"
#include "vbrt/bstr.h"

namespace shipt {
namespace {

typedef rec::MessageDefRecord MD;
typedef rec::MessageHistoryRecord MH;

class MessageTest : public ShipsTest {
public:
    uint32_t defs = 0, line_data = 0, timer = 0, bb = 0;
    std::vector<std::string> blits;
    std::vector<std::pair<uint32_t, uint32_t>> blit_cells;  // the Blt's destination and source rectangles
    std::vector<uint32_t> blit_flags;
    void SetUp() override {
        ShipsTest::SetUp();
        blits.clear();
        blit_cells.clear();
        blit_flags.clear();
        gi_lit_bstr(lit::MessageFieldDelimiter, "|");
        // One character each: the image keeps them eight bytes apart.
        gi_lit_bstr(lit::PortraitHidden, "-");
        gi_lit_bstr(lit::PortraitNoiseOnly, "=");
        gi_import("__vbaRedimPreserve");
        gi_import("__vbaObjSet");
        gi_import("__vbaFreeObj");
        gi_lit_bstr(lit::MissingField, "");
        gi_lit_r8(0x402C80, 32.0);
        gi_lit_r8(0x4024F0, 20.0);
        gi_lit_r8(0x402668, 100.0);
        gi_lit_r4(0x402714, 16.0f);
        gi_lit_r4(0x4038E0, 0.1f);
        gi_lit_r4(0x401748, 6.0f);
        defs = kit_sa_data(gi_declared_dyn("gd", 0, gd::MessageDefs, 3));
        gm_wr32(defs + 2 * MD::SIZE + MD::TextSection, 1);
        uint32_t secs = kit_sa_data(gi_declared_dyn("me", me, me::MessageTextSections, 2));
        uint32_t sa = kit_sa_new(0x0180, 4, {{1, 0}});
        gm_wr32(secs + rec::MessageTextSection::SIZE + rec::MessageTextSection::Lines, sa);
        line_data = kit_sa_data(sa);
        gm_wr32(secs + rec::MessageTextSection::SIZE + rec::MessageTextSection::LastLine, 0);
        line("face|v1.wav|640|Hello there|x|v2.wav|0|Bye");
        gm_wr32(me + me::MessageIndex, 2);
        gm_wr32(me + me::MessageShownHighest, (uint32_t)-1);
        uint32_t pf = gi_declared_array("me", me, me::PortraitSprites);
        for (uint32_t i = 0; i < 32; i++) gm_wr32(pf + 4 * i, 4 + i);
        gm_wr32(me + me::QuadFlash, 33);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        timer = gi_object("Timer", {{0x5C, "Enabled", "v", nullptr, 0, true}});
        gi_form1_double(0x2FC, "control1", 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            gm_wr32(timer + 4, gm_rd32(timer + 4) + 1);
            return timer;
        });
        bb = gi_object("BackBuffer", {gi_method(0x18, "Blt", "v.vv.", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            auto r = [](uint32_t a) {
                return std::to_string(gm_rdi32(a)) + "," + std::to_string(gm_rdi32(a + 4)) + "," +
                       std::to_string(gm_rdi32(a + 8)) + "," + std::to_string(gm_rdi32(a + 12));
            };
            blits.push_back(r(v[1]) + " " + r(v[3]));
            blit_cells.push_back({v[1], v[3]});
            blit_flags.push_back(v[4]);
            return 0u;
        }, 0, true)});
        gm_wr32(me + me::BackBuffer, bb);
        gi_trace_form1(f1::g_00510070, "voice_stop", "");
        gi_trace_form1(f1::g_0050FB90, "post", "S");
        gi_trace_form1(f1::g_004D1190, "sprite_fast", "LvvI");
        gm_wr16(me + me::MessagePending, 0xFFFF);
    }
    void line(const char* text) { gi_str(line_data, text); }
    void call() { gi_run(0x005101E0u, {me}); }
    std::string mode() const { return gi_read_str(defs + 2 * MD::SIZE + MD::PortraitMode); }
    bool pending() const { return gm_rd16(me + me::MessagePending) != 0; }
};

// A 40-call part: the text posted and the voice timer enabled at its start;
// the noise window every call, fading in and out; the portrait on the one call
// whose timer lies 20 from both ends; then the second part of length 0 ends
// the message with its text posted and no timer.
TEST_F(MessageTest, FortyCallPartThenEnd) {
    call();
    EXPECT_EQ(trace, (std::vector<std::string>{"voice_stop", "post Hello there", "Timer.Enabled -1"}));
    EXPECT_EQ(rnd_draws, 2);
    EXPECT_EQ(gm_rdi32(me + me::MessageFrame), 10) << "CLng(0.3125 x 32)";
    EXPECT_EQ(gm_rdi32(me + me::MessageLine), 0);
    EXPECT_EQ(gm_rdi32(me + me::MessagePart), 1);
    EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), 40);
    EXPECT_EQ(mode(), "face");
    trace.clear();
    for (int i = 0; i < 40; i++) call();
    auto noise = lines("quad_rot");
    ASSERT_EQ(noise.size(), 40u);
    EXPECT_EQ(noise[0], "quad_rot 33 1 1 1 0.05 0");     // timer 39: 1 / 20
    EXPECT_EQ(noise[19], "quad_rot 33 1 1 1 0.5 0");     // timer 20: the portrait call, (70 - 20) / 100
    EXPECT_EQ(noise[20], "quad_rot 33 1 1 1 0.95 0");    // timer 19
    EXPECT_EQ(noise[39], "quad_rot 33 1 1 1 0 0");       // timer 0
    // The portrait call (draw 78, 0.3125, not a glitch) shows frame 10 + 4 = 14: PortraitSprites(14) = 18.
    EXPECT_EQ(lines("sprite_fast"), (std::vector<std::string>{"sprite_fast 18 20 542 0"}));
    // 40 calls: the frame moved on every fifth; frame 10 + 8 = 18 (first flicker at once)
    EXPECT_EQ(gm_rdi32(me + me::MessageFrame), 18);
    EXPECT_EQ(gm_rdi32(st + st::MessageFade), 0);
    // The last noise window from draws 159 to 161: Left CLng(16 x 0.6328125) = 10, Right 10 + 16 x
    // (2 Int(2 x 0.9609375) - 1) = 26.
    EXPECT_EQ(gm_rdi32(me + me::DestRect), 10);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 8), 26);
    trace.clear();
    call();
    EXPECT_EQ(trace, (std::vector<std::string>{"voice_stop", "post Bye"}));
    EXPECT_FALSE(pending());
    EXPECT_EQ(mode(), "x");
    EXPECT_EQ(gm_rdi32(st + st::MessageFade), 1);
    EXPECT_EQ(gm_rdi32(me + me::MessageShownHighest), -1);  // no play limit: no history

    // The portrait frames run 0 To 31: frame 31 is shown, the step after it wraps to 0.
    SetUp();
    call();
    for (int32_t want : {31, 0}) {
        gm_wr32(me + me::MessageFrame, want == 31 ? 30u : 31u);
        gm_wr32(me + me::MessageFlicker, 1);
        call();
        EXPECT_EQ(gm_rdi32(me + me::MessageFrame), want);
        EXPECT_EQ(gm_rdi32(me + me::MessageFlicker), 5);
    }
}

// Length 15 ends at once: the text posted, nothing drawn, the timer left alone.
TEST_F(MessageTest, LengthBelowSixteenEndsAtOnce) {
    line("face|v1.wav|15|Short");
    call();
    EXPECT_EQ(trace, (std::vector<std::string>{"voice_stop", "post Short"}));
    EXPECT_FALSE(pending());
    call();
    EXPECT_EQ(trace.size(), 2u);

    // Only a timer of exactly 0 starts the next part: one below 0 (never made by the starter or a part)
    // runs on as a part, counted further down.
    SetUp();
    call();
    gm_wr32(me + me::MessagePartTimer, (uint32_t)-1);
    trace.clear();
    call();
    EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), -2);
    EXPECT_EQ(count("post"), 0);
    EXPECT_EQ(gm_rdi32(me + me::MessagePart), 1);

    // Length 16 is a part of one call: voiced, then run once.
    SetUp();
    line("face|v1.wav|16|One");
    call();
    EXPECT_EQ(trace, (std::vector<std::string>{"voice_stop", "post One", "Timer.Enabled -1"}));
    EXPECT_TRUE(pending());
    EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), 1);
    call();
    EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), 0);
    EXPECT_TRUE(pending());
}

// The invisible mode: posted and voiced, nothing drawn while it runs. A
// negative length ends the message as 0 does, once logged.
TEST_F(MessageTest, HiddenModeAndNegativeLength) {
    line("-|v1.wav|48|Unseen|f|v|-32|Never");
    call();
    EXPECT_EQ(count("Timer.Enabled"), 1);
    trace.clear();
    for (int i = 0; i < 3; i++) call();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), 0);
    call();
    EXPECT_EQ(trace, (std::vector<std::string>{"voice_stop", "post Never"}));
    EXPECT_FALSE(pending());
    EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), 0);
    EXPECT_EQ(kit_log_count("com duração -2"), 1);
}

// The glitch: the portrait Blt from its own rectangle shifted down by
// CLng(6 x Rnd), into a rectangle of its size at (20, 542).
TEST_F(MessageTest, PortraitGlitchBlt) {
    line("=|v|640|a");
    rnd_script = {0.5};  // MessageFrame CLng(0.5 x 32) = 16
    call();
    gm_wr32(me + me::MessagePartTimer, 21);
    gm_wr32(me + me::MessageFlicker, 9);
    uint32_t d = sprite_def(20);  // PortraitSprites(16) = 20: source (40, 20)-(104, 68)
    gm_wr32(d + rec::SpriteDefRecord::Surface, 0x1234);
    // Noise only, the mode says so: one window from four draws, Left CLng(16 x 0.75) = 12, Top
    // CLng(16 x 0.25) = 4, Right 12 + 16 x (2 Int(2 x 0.4) - 1) = -4, Bottom 4 + 16 x (2 Int(2 x 0.7) - 1) = 20.
    rnd_script = {0.75, 0.25, 0.4, 0.7};
    call();
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(count("sprite_fast"), 0);
    EXPECT_EQ(rnd_draws, 2 + 4);  // after the two of the first call
    EXPECT_EQ(gm_rdi32(me + me::DestRect), 12);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 4), 4);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 8), -4);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 12), 20);
    // ... from the noise texture's window (5, 542)-(84, 592).
    EXPECT_EQ(gm_rdi32(me + me::SrcRect), 5);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 4), 542);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 84);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 592);
    gm_wr32(me + me::MessagePartTimer, 21);
    gi_str(defs + 2 * MD::SIZE + MD::PortraitMode, "face");
    rnd_script = {0.05, 0.25};
    call();
    EXPECT_EQ(blits, (std::vector<std::string>{"20,542,84,590 40,2,104,66"}));
    // Into the rectangle in SrcRect, from the shifted one in DestRect.
    EXPECT_EQ(blit_cells, (std::vector<std::pair<uint32_t, uint32_t>>{{me + me::SrcRect, me + me::DestRect}}));
    EXPECT_EQ(blit_flags, std::vector<uint32_t>{0x8000000u});
    EXPECT_EQ(count("BackBuffer.Blt"), 1);

    // A draw equal to the chance (the Single 0.1) is not below it: the plain portrait.
    blits.clear();
    trace.clear();
    gm_wr32(me + me::MessagePartTimer, 21);
    rnd_script = {(double)0.1f};
    call();
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(count("sprite_fast"), 1);
}

// A message limited to two plays: the first end adds {1, index}, the second
// counts it to {2, index}, a third leaves it and marks it full.
TEST_F(MessageTest, PlayLimitHistory) {
    gm_wr32(defs + 2 * MD::SIZE + MD::ShowLimit, 2);
    line("face|v|0|Once");
    const int32_t want_fade[3] = {1, 2, 0};
    for (int run = 0; run < 3; run++) {
        gm_wr16(me + me::MessagePending, 0xFFFF);
        gm_wr32(me + me::MessagePart, 0);
        call();
        EXPECT_FALSE(pending());
        EXPECT_EQ(gm_rdi32(st + st::MessageFade), want_fade[run]) << run;
    }
    EXPECT_EQ(gm_rdi32(me + me::MessageShownHighest), 0);
    // The table was grown to exactly the new highest entry: bounds 0 To 0.
    int32_t lb = -9, ub = -9;
    ASSERT_EQ(sa_bounds(gm_rd32(me + me::MessageShownTable), 1, &lb, &ub), 0);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 0);
    uint32_t e = kit_sa_data(gm_rd32(me + me::MessageShownTable));
    EXPECT_EQ(gm_rdi32(e + MH::TimesShown), 2);
    EXPECT_EQ(gm_rdi32(e + MH::MessageDef), 2);
    EXPECT_EQ(count("post"), 3);
}

// A section without lines (its array still holding an earlier file's line):
// after the two draws the message ends, nothing posted, no history.
TEST_F(MessageTest, SectionWithoutLinesEnds) {
    gm_wr32(defs + 2 * MD::SIZE + MD::ShowLimit, 2);
    uint32_t secs = kit_sa_data(gm_rd32(me + me::MessageTextSections));
    gm_wr32(secs + rec::MessageTextSection::SIZE + rec::MessageTextSection::LastLine, (uint32_t)-1);
    call();
    EXPECT_EQ(trace, (std::vector<std::string>{"voice_stop"}));
    EXPECT_EQ(rnd_draws, 2);
    EXPECT_FALSE(pending());
    EXPECT_EQ(gm_rdi32(me + me::MessageShownHighest), -1);
    EXPECT_EQ(kit_log_count("seção sem linhas"), 1);
}

// The line is drawn from every line of the section, Int(Rnd x (LastLine + 1)):
// a draw just past a third, two thirds and the top each reach the next line.
TEST_F(MessageTest, TheLineIsDrawnFromEveryLineOfTheSection) {
    uint32_t secs = kit_sa_data(gm_rd32(me + me::MessageTextSections));
    const uint32_t sect = secs + rec::MessageTextSection::SIZE;
    uint32_t lines = kit_sa_data(gi_declared_dyn("rec.MessageTextSection", sect, rec::MessageTextSection::Lines, 3));
    const char* texts[] = {"face|v1.wav|640|Zero", "face|v1.wav|640|One", "face|v1.wav|640|Two"};
    for (uint32_t i = 0; i < 3; i++) gi_str(lines + 4 * i, texts[i]);
    gm_wr32(sect + rec::MessageTextSection::LastLine, 2);
    struct row { double draw; int32_t line; const char* posted; };
    const row rows[] = {{0.0, 0, "post Zero"},      {0.3333, 0, "post Zero"}, {0.3334, 1, "post One"},
                        {0.6666, 1, "post One"},    {0.6667, 2, "post Two"},  {0.9999, 2, "post Two"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.draw);
        gm_wr32(me + me::MessagePart, 0);  // a new message, its first part due
        gm_wr32(me + me::MessagePartTimer, 0);
        gm_wr16(me + me::MessagePending, 0xFFFF);
        trace.clear();
        rnd_script = {0.25, r.draw};
        call();
        EXPECT_EQ(gm_rdi32(me + me::MessageLine), r.line);
        ASSERT_GE(trace.size(), 2u);
        EXPECT_EQ(trace[1], r.posted);
    }
}

}  // namespace
}  // namespace shipt
