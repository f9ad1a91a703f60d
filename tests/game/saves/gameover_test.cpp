// The game-over screen on the fake clock: continuing, the countdown and the
// switch-off, the faster countdown, the places shown, a window without the
// focus, a closing window at entry and the sound switched off.
#include "screens_kit.h"
#include "kit/dx7_kit.h"
#include <algorithm>
#include <cmath>

namespace svt {
namespace {

enum : uint32_t { QUAD_BACKGROUND = 0, QUAD_FULL = 1, QUAD_OVERLAY = 2, SND_CONTINUE = 7, WHITE = 0xFFFFFF };

class GameOver : public ScreenTest {
public:
    uint32_t result = 0;
    void SetUp() override {
        ScreenTest::SetUp();
        sprites(3);
        sprite(QUAD_OVERLAY, 256, 256);
        gm_wr32(me + me::QuadBackground, QUAD_BACKGROUND);
        gm_wr32(me + me::QuadFullScreen, QUAD_FULL);
        gm_wr32(me + me::QuadOverlay, QUAD_OVERLAY);
        gm_wr32(me + me::SndMenuC, SND_CONTINUE);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(gd::MusicVolume, (uint32_t)-300);
        gi_str(player(0) + rec::PlayerRecord::PlayerName, "Ana");
        gi_str(player(1) + rec::PlayerRecord::PlayerName, "Bia");
        gm_wr32(player(0) + rec::PlayerRecord::Score, 500);
        gm_wr32(player(0) + rec::PlayerRecord::RunId, 9);
        gi_lit_bstr(0x412590u, " lugar ");
        gi_lit_bstr(lit::OtherLanguage, "en");
        gi_str(gd::LanguageCode, "pt");
        gi_lit_bstr(0x412588u, ".");
        gi_lit_bstr(0x412534u, "FIM");   // the caption
        gi_lit_r4(0x401748u, 0.5f);   // the jitter: always 10 pixels up
        gi_lit_r8(0x401870u, 10.0);
        // The noise of the countdown: each constant apart from the others and
        // from the code's own numbers.
        gi_lit_r4(0x403914u, 0.05f);    // the dark flicker's and the tears' threshold
        gi_lit_r8(0x4016B0u, 777.0);    // the specks' x range
        gi_lit_r8(0x401758u, 555.0);    // their y range
        gi_lit_r4(0x401738u, 3.0f);     // their size; the overlay alpha's divisor
        gi_lit_r4(0x403ED0u, 0.1f);     // the scratches' threshold
        gi_lit_r8(0x403EC8u, 700.0);    // their x range
        gi_lit_r4(0x4016D0u, 2.0f);     // their width
        gi_lit_r4(0x4024B4u, 37.0f);    // the tear row's step
        gi_lit_r8(0x401730u, 0.25);     // the overlay alpha's offset
        result = kit_alloc(4);
        gm_wr32(result, 0x5555);
        gi_frame_cap(400);
    }
    void run() { EXPECT_EQ(gi_run(0x521790u, {me, result}).exit, 0); }
    int16_t answer() const { return (int16_t)gm_rd16(result); }
    // The white countdown lines of a value that stand still (no jitter).
    int steady(int value) const { return count("text " + std::to_string(value) + " 620 200 16777215"); }
    // Every white countdown line of a value (the jitter puts it 10 pixels up).
    int shown(int value) const { return steady(value) + count("text " + std::to_string(value) + " 620 190 16777215"); }
    bool has_prefix(const std::string& p) const {
        return std::any_of(trace.begin(), trace.end(), [&](const std::string& t) { return t.rfind(p, 0) == 0; });
    }
};

TEST_F(GameOver, ConfirmContinuesAfterOnePresentedFrame) {
    confirm = [] { return true; };
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    gm_wr16(me + me::ScreenFlashFlag, GK_FALSE);
    gm_wr16(me + me::FrameLimiterOn, 5);  // the caller's value, kept aside while the screen limits
    std::vector<uint16_t> limiter;
    on_present = [&](int) { limiter.push_back(gm_rd16(me + me::FrameLimiterOn)); };
    run();
    EXPECT_EQ(limiter, std::vector<uint16_t>{0xFFFF});
    EXPECT_EQ(gm_rd16(me + me::FrameLimiterOn), 5) << "the caller's limiter restored";
    EXPECT_EQ(gm_rd16(me + me::ScreenFlashFlag), GK_TRUE) << "the flash on leaving";
    EXPECT_EQ(answer(), -1);
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), GK_TRUE) << "the overlay is filtered";
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);
    EXPECT_EQ(inserts, (std::vector<std::string>{"Ana 500 9"}));
    EXPECT_EQ(count("sound " + std::to_string(SND_CONTINUE)), 1) << "the continue sound";
    EXPECT_EQ(count("PlayOggFile"), 1);
    EXPECT_EQ(count("SetOggVolume -300"), 1);
    EXPECT_EQ(count("StopOgg"), 2);
    EXPECT_TRUE(has_prefix("text 9 ")) << "the frame is drawn";
    // The countdown between its two black shadows, 10 pixels up in the first frames.
    EXPECT_EQ(count("text 9 618 188 0"), 1);
    EXPECT_EQ(count("text 9 622 192 0"), 1);
    EXPECT_EQ(count("text 9 620 190 16777215"), 1);
    // The caption between its two black shadows.
    EXPECT_EQ(count("text FIM 78 198 0"), 1);
    EXPECT_EQ(count("text FIM 82 202 0"), 1);
    EXPECT_EQ(count("text FIM 80 200 16777215"), 1);
    EXPECT_EQ(count("rumble_stop"), 1);
}

std::string num(double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

// The first countdown frame's noise, worked out from the order of its Rnd
// draws: the dark flicker, 101 specks (x then y), three scratches (the test,
// then x), the countdown's jitter, the tear row and its test, the overlay's
// alpha.
TEST_F(GameOver, FirstFrameNoiseFollowsTheDrawsInOrder) {
    uint32_t n = 0;
    auto rnd = [&n] { return gi_rnd_irregular(n++); };
    std::vector<std::string> want;
    if (rnd() > 0.05f) want.insert(want.end(), {"colour 0 0 0 0 0.1", "draw 0 0"});
    want.push_back("colour 0 1 1 1 0.8");
    for (int k = 0; k <= 100; k++) {
        double x = std::nearbyint(rnd() * 777.0), y = std::nearbyint(rnd() * 555.0);
        want.push_back("rect 0 " + num(x) + " " + num(y) + " " + num(x + 3) + " " + num(y + 3));
        want.push_back("draw 0 -1");
    }
    int scratches = 0;
    for (int k = 0; k <= 2; k++) {
        if (!(rnd() > 0.1f)) continue;
        double x = std::nearbyint(rnd() * 700.0);
        want.push_back("rect 0 " + num(x) + " 0 " + num(x + 2) + " 600");
        want.push_back("draw 0 -1");
        scratches++;
    }
    rnd();  // the jitter
    int32_t row = (int32_t)std::nearbyint(0 + rnd() * 37.0f);
    bool tear = rnd() > 0.05f;
    float alpha = (float)(rnd() / 3.0f + 0.25);
    want.push_back("quad 2 1 1 1 " + num(alpha) + " 0");
    want.push_back("draw 2 0");
    ASSERT_GT(scratches, 0);
    ASSERT_LT(scratches, 3) << "both sides of the scratch test";
    ASSERT_TRUE(tear);

    uint32_t draws = 0;
    std::vector<int32_t> src;
    on_present = [&](int frame) {
        if (frame != 1) return;
        draws = rnd_draws;
        for (uint32_t i = 0; i < 4; i++) src.push_back(gm_rdi32(me + me::SrcRect + 4 * i));
    };
    confirm = [] { return true; };
    run();
    EXPECT_EQ(draws, n);
    std::vector<std::string> got;
    bool in_frame = false;
    for (const std::string& t : trace) {
        if (t == "poll") in_frame = true;
        if (t.rfind("present", 0) == 0) break;
        if (in_frame && (t.rfind("colour ", 0) == 0 || t.rfind("rect ", 0) == 0 || t.rfind("draw ", 0) == 0 ||
                         t.rfind("quad ", 0) == 0))
            got.push_back(t);
    }
    EXPECT_EQ(got, want);
    // The tear's last copy: the row itself, 785 wide.
    EXPECT_EQ(src, (std::vector<int32_t>{0, row, 785, row + 1}));
}

// The tear row moves on by Rnd x its step each frame and stays on row 599,
// its last; past it the row wraps to row Mod 598 + 1. Rnd answers 0.5 here,
// so a step of 1198 moves 599 rows a frame and one of 1200 moves 600. The
// tear copies the rows above and below it 7 pixels right and its own row 15:
// the frozen frame's left half, which ends at x 400, reaches x 406 above and
// below the tear row and x 414 on it. A draw exactly at the threshold tears
// nothing.
TEST_F(GameOver, TheTearRowWrapsPastItsLastRowAndShiftsItsRows) {
    gi_import_double("#593", 1, 0, [](guest_cpu* cpu, const std::vector<uint32_t>&) {
        fpu_push(cpu, 0.5);
        return 0u;
    });
    struct { float step, threshold; std::vector<int32_t> rows; } cases[] = {
        {1198.0f, 0.05f, {599, 3, 5}}, {1200.0f, 0.05f, {3, 6, 9}}, {1200.0f, 0.5f, {-7, -7, -7}}};
    // The left and right halves' colours: red and green above row 300, blue and yellow below.
    auto ch = [](uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; };
    auto left = [&](int32_t y, uint32_t c) { return y < 300 ? ch(c, 2) > 0x80 && ch(c, 1) < 0x40 : ch(c, 0) > 0x80 && ch(c, 1) < 0x40; };
    auto right = [&](int32_t y, uint32_t c) { return y < 300 ? ch(c, 1) > 0x80 && ch(c, 2) < 0x40 : ch(c, 1) > 0x80 && ch(c, 0) < 0x40; };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.threshold);
        gi_lit_r4(0x4024B4u, c.step);
        gi_lit_r4(0x403914u, c.threshold);
        gm_wr32(gd::GameState, 0);
        gm_wr32(me + me::SrcRect + 4, (uint32_t)-7);
        // The stage frame again, with magenta columns 786 to 792: the rows beside
        // the tear, copied 793 wide, carry them to 793 to 799; the tear row, 785 wide, does not.
        for (int y = 0; y < (int)FRAME_H; y++)
            for (int x = 0; x < (int)FRAME_W; x++) dx_set_px(bb, x, y, x >= 786 && x <= 792 ? 0xFF00FFu : pattern(x, y));
        presents = 0;
        std::vector<int32_t> rows;
        on_present = [&](int) {
            const int32_t row = gm_rdi32(me + me::SrcRect + 4);
            rows.push_back(row);
            if (row < 0) return;
            EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 785);  // the tear's last copy: the row itself
            EXPECT_TRUE(left(row, dx_px(bb, 413, row))) << row;
            EXPECT_TRUE(right(row, dx_px(bb, 415, row))) << row;
            auto magenta = [&](uint32_t c) { return ch(c, 2) > 0x80 && ch(c, 0) > 0x80 && ch(c, 1) < 0x40; };
            EXPECT_TRUE(magenta(dx_px(bb, 797, row - 1))) << row;
            EXPECT_FALSE(magenta(dx_px(bb, 797, row))) << row;
            EXPECT_TRUE(left(row, dx_px(bb, 405, row - 1))) << row;
            EXPECT_TRUE(right(row, dx_px(bb, 408, row - 1))) << row;
            if (row + 1 < 600) {
                EXPECT_TRUE(left(row, dx_px(bb, 405, row + 1))) << row;
                EXPECT_TRUE(right(row, dx_px(bb, 408, row + 1))) << row;
            }
            // Each copy is one row high: two rows off, nothing moved.
            if (row + 2 < 600) {
                EXPECT_TRUE(right(row, dx_px(bb, 403, row + 2))) << row;
            }
            if (row - 2 >= 0) {
                EXPECT_TRUE(right(row, dx_px(bb, 403, row - 2))) << row;
            }
        };
        confirm = [this] { return presents >= 2; };
        run();
        EXPECT_EQ(rows, c.rows);
    }
}

// The countdown drops every 28 frames and ends on frame 252, which shows 0;
// the switch-off takes 72 frames more, then the game is over.
TEST_F(GameOver, NothingPressedEndsTheGameAfterTheCountdownAndTheSwitchOff) {
    // The other blit rectangle a quarter of the frame: the shrink must take the whole frozen frame.
    gm_wr32(me + me::BlitRectB + 8, FRAME_W / 2);
    gm_wr32(me + me::BlitRectB + 12, FRAME_H / 2);
    int shrunk_once = 0;
    on_present = [&](int) {
        if (gm_rdi32(me + me::DestRect) != 8 || gm_rdi32(me + me::DestRect + 4) != 6) return;
        shrunk_once++;
        EXPECT_EQ(dx_px(bb, 780, 580), pattern(799, 599)) << "each quadrant into its own corner";
        EXPECT_EQ(dx_px(bb, 780, 20), pattern(799, 0));
        EXPECT_EQ(dx_px(bb, 20, 580), pattern(0, 599));
        EXPECT_EQ(dx_px(bb, 20, 20), pattern(0, 0));
    };
    run();
    EXPECT_EQ(shrunk_once, 1);
    EXPECT_EQ(answer(), 0);
    EXPECT_EQ(presents, 252 + 72);
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);
    EXPECT_EQ(steady(9), 13);
    EXPECT_EQ(steady(5), 13);
    EXPECT_EQ(steady(1), 13);
    EXPECT_EQ(shown(9), 27) << "the first value is shown one frame less";
    EXPECT_EQ(shown(1), 28);
    EXPECT_EQ(steady(0), 0) << "0 is shown only on its first frame, with the jitter";
    EXPECT_TRUE(has_prefix("text 0 620 "));
    EXPECT_EQ(count("sound " + std::to_string(SND_CONTINUE)), 0);
    // The line grows seven times from the centre: 80 wider and 2 taller each frame.
    EXPECT_EQ(count("rect 1 320 298 480 302"), 1);
    EXPECT_EQ(count("rect 1 -160 286 960 314"), 1);
    EXPECT_EQ(count("colour 1 1 1 1 1"), 7);
    EXPECT_EQ(gm_rdi32(me + me::DestRect), 400) << "the picture shrank to the centre";
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 4), 300);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 8), 400);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 12), 300);
}

TEST_F(GameOver, BackHeldMakesEachValueLastThreeFrames) {
    back = [] { return true; };
    run();
    EXPECT_EQ(answer(), 0);
    EXPECT_EQ(presents, 27 + 72);
    EXPECT_EQ(shown(9), 2);
    EXPECT_EQ(shown(4), 3);
    EXPECT_EQ(shown(0), 1);
}

// A name line is centred on CLng(its width) \ 2: 12 characters 12.25 pixels
// wide measure 147, whose half is 73 (not CLng(73.5) = 74).
TEST_F(GameOver, ANameLineIsCentredOnHalfItsWholeWidth) {
    char_width = 12.25f;
    places = {1};
    confirm = [] { return true; };
    run();
    EXPECT_EQ(count("text Ana lugar 1. 326 489 0"), 1);
    EXPECT_EQ(count("text Ana lugar 1. 327 490 16777215"), 1);
}

// Player 1's entry going in at or above player 0's pushes player 0 down.
TEST_F(GameOver, PlacesOfTwoPlayers) {
    const struct { int32_t p0, p1; const char *shown0, *shown1; } cases[] = {
        {2, 2, "text Ana lugar 3. ", "text Bia lugar 2. "},
        {11, 11, "text Ana lugar 12. ", "text Bia lugar 11. "},
        {1, 4, "text Ana lugar 1. ", "text Bia lugar 4. "},
        {4, 1, "text Ana lugar 5. ", "text Bia lugar 1. "},
    };
    for (const auto& c : cases) {
        trace.clear();
        inserts.clear();
        gm_wr32(gd::GameState, 0);
        gm_wr32(gd::LastPlayerIndex, 1);
        places = {c.p0, c.p1};
        confirm = [] { return true; };
        run();
        EXPECT_EQ(inserts.size(), 2u);
        EXPECT_TRUE(has_prefix(c.shown0)) << c.p0 << " " << c.p1;
        EXPECT_TRUE(has_prefix(c.shown1)) << c.p0 << " " << c.p1;
        // Line 1 lies 20 pixels below line 0; each is drawn in black, then white one pixel lower right.
        EXPECT_TRUE(has_prefix(std::string(c.shown1) + std::to_string(400 - 10 * (int)(strlen(c.shown1) - 6) / 2) +
                               " 510 16777215"));
    }
}

// A frame that runs late is skipped by the pacing: the next frame draws
// nothing, neither the countdown nor the overlay (no scaled copy into its
// texture, no quad), and the one after it draws again.
TEST_F(GameOver, AFrameAfterALateOneDrawsNothing) {
    const uint32_t tex = gm_rd32(gk_elem(gk_dyn(gd::SpriteDefs), QUAD_OVERLAY) + rec::SpriteDefRecord::Surface);
    const uint32_t MARK = 0x123456;
    std::vector<size_t> ends;
    uint16_t skipped = 0xAAAA;
    on_present = [&](int frame) {
        ends.push_back(trace.size());
        if (frame == 1) {
            gi_now() += 100;  // past the next frame's due tick
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 256; x++) dx_set_px(tex, x, y, MARK);
        }
        if (frame == 2) {
            skipped = gm_rd16(me + me::DrawThisFrame);
            int kept = 0;
            for (int y = 0; y < 256; y += 15)
                for (int x = 0; x < 256; x += 15) kept += dx_px(tex, x, y) == MARK;
            EXPECT_EQ(kept, 18 * 18) << "the overlay's texture was not copied into";
        }
    };
    confirm = [this] { return presents >= 2; };
    run();
    ASSERT_EQ(presents, 3);
    EXPECT_EQ(skipped, GK_FALSE) << "the second frame ran as a skipped one";
    auto draws = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t k = from; k < to; k++)
            for (const char* p : {"colour ", "rect ", "draw ", "quad ", "text ", "blend_"}) n += trace[k].rfind(p, 0) == 0;
        return n;
    };
    EXPECT_EQ(draws(ends[0], ends[1]), 0) << "the skipped frame";
    EXPECT_GT(draws(ends[1], ends[2]), 0) << "the frame after it";
    EXPECT_EQ(count("draw 2 0"), 2) << "the overlay on the first and the third frame";
    EXPECT_EQ(answer(), -1);
}

TEST_F(GameOver, KeysAreIgnoredWithoutTheFocus) {
    focus = 0;
    confirm = [] { return true; };
    back = [] { return true; };
    run();
    EXPECT_EQ(answer(), 0);
    EXPECT_EQ(presents, 252 + 72);
    EXPECT_EQ(count("confirm"), 0);
}

TEST_F(GameOver, ClosingWindowAtEntryShowsNoFrame) {
    gm_wr32(gd::GameState, 10);
    confirm = [] { return true; };
    run();
    EXPECT_EQ(answer(), 0);
    EXPECT_EQ(presents, 0);
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(inserts.size(), 1u) << "the score still goes in";
}

// The music's log line: written for every answer of the start but -1, and
// only while the log is on; the volume is set whatever the answer.
TEST_F(GameOver, TheMusicLogLineFollowsTheStartsAnswer) {
    gi_lit_bstr(lit::GameOverMusicLog, "fim sem musica");
    struct { int32_t answer; uint16_t log_on; long logs; } rows[] = {
        {-1, 0xFFFF, 0}, {0, 0xFFFF, 1}, {1, 0xFFFF, 1}, {0, 0, 0},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.answer << " " << r.log_on);
        logs.clear();
        trace.clear();
        presents = 0;
        gm_wr32(gd::GameState, 0);
        ogg_answer = r.answer;
        gm_wr16(gd::LogEnabled, r.log_on);
        confirm = [] { return true; };
        run();
        EXPECT_EQ(std::count(logs.begin(), logs.end(), "fim sem musica"), r.logs);
        EXPECT_EQ(count("SetOggVolume -300"), 1);
    }
}

TEST_F(GameOver, SoundOffCallsNoMusicOrSound) {
    gm_wr16(gd::SoundEnabled, 0);
    confirm = [] { return true; };
    run();
    EXPECT_EQ(answer(), -1);
    for (const std::string& t : trace) {
        EXPECT_NE(t.rfind("PlayOggFile", 0), 0u);
        EXPECT_NE(t.rfind("StopOgg", 0), 0u);
        EXPECT_NE(t.rfind("SetOggVolume", 0), 0u);
        EXPECT_NE(t.rfind("UpdateOgg", 0), 0u);
        EXPECT_NE(t.rfind("sound ", 0), 0u);
    }
}

}  // namespace
}  // namespace svt
