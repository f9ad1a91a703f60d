// A two-player stage paused after its messages, in the language whose texts
// take the options' character set, with every game procedure real: the
// stage's messages are read from the language's own message file and put in
// the ticker, the menu key opens the pause menu, which wraps the newest
// messages into its seven lines (a word wider than a line stands alone), and
// its picture tears with noise while it waits; the upper entry resumes the
// stage.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/sound_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t {
    KEY_ESCAPE = 1, KEY_ENTER = 28, EV_MESSAGE = 2, PAUSE_AT = 150, MENU_FRAMES = 90,
    LINES_X = 135, LINES_Y = 412, LINES_STEP = 20, TITLE_Y = 35,
};
// The chance of a tear starting at each scan row of the band: the kit's image
// leaves it at 0; this road makes it certain, so the tear starts once the
// band has left the top of the box.
constexpr uint32_t LIT_TEAR_CHANCE = 0x4043FCu;

class PauseMessages : public FrontEndTest {
protected:
    // Pixels of a box in the pause menu's message green (a bright green over the still frame).
    int green_in(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint32_t p = pixel(x, y);
                const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                n += g > 150 && g > r + 60 && g > b + 60;
            }
        return n;
    }
};

TEST_F(PauseMessages, TwoPilotsPauseAfterTheStageMessagesAndTheMenuWrapsThemAndTears) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-3, 0}}, {GOTO, {5}}}});
    s.types.push_back(stage_type());
    // The third message's voice still speaks when the menu key is pressed.
    s.tracks[4] = {{10, EV_MESSAGE, 0, 0, 0}, {40, EV_MESSAGE, 1, 0, 0}, {PAUSE_AT - 20, EV_MESSAGE, 2, 0, 0}};
    s.message_file = "msg";
    s.messages = {"first", "second", "third"};
    s.length = 3000;
    // The message file of the language in use (its code after the file's base name).
    const std::string texts =
        "[first]\r\n2|v.wav|48|ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN FOURTEEN\r\n"
        "[second]\r\n2|v.wav|48|WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW TAIL\r\n"
        "[third]\r\n2|long.wav|400|SPOKEN\r\n";
    write_stage_pack(*this, s, {{"msgR.txt", texts}});
    skit_wav_spec w;
    w.data = skit_pcm16(std::vector<int16_t>(44100 * 2, 1000));   // two seconds
    const std::vector<uint8_t> long_wav = skit_wav(w);
    vfs_write(game_file("Data/Stage1" + image_text(0x4156A8u)),
              kit_kpa_bytes({{"v.wav", short_sound()}, {"long.wav", std::string(long_wav.begin(), long_wav.end())}}));
    gm_wrf(LIT_TEAR_CHANCE, 1.0f);
    players = 2;
    typing = "ACE\rBOB\r";
    int released_at = 0, menu_at = 0, resumed_at = 0;
    pump_release release;
    int32_t messages = -1, voice_at_pause = 0;
    std::vector<int> line_green;
    int title_green = 0, white_before = -1, white_torn = -1;
    bool resumed = false;
    auto whites = [this]() {
        int n = 0;
        for (int y = 80; y < 380; y++)
            for (int x = 90; x < 700; x++) n += (pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
        return n;
    };
    at_pump = [&]() {
        if (int at = release.step(keys)) released_at = at;
    };
    stop_when = [&](int frame) {
        if (frame == 1) gk_str_put(gd::LanguageCode, kit_bstr("R"));   // the language the options file chose
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        if (n == PAUSE_AT) {
            messages = gm_rdi32(g_form1 + me::MessageCount);
            voice_at_pause = gm_rdi32(g_form1 + me::MessageVoiceSlot);
            tap(frame, KEY_ESCAPE);
            release.armed = true;
        }
        if (released_at && !menu_at && frame > released_at) menu_at = frame;
        if (!menu_at) return false;
        const int m = frame - menu_at;
        // The band has not yet reached the tear's first row.
        if (m == 12) white_before = whites();
        if (m == 40) {
            white_torn = whites();
            for (int i = 0; i < 7; i++)
                line_green.push_back(green_in(LINES_X, LINES_Y + LINES_STEP * i, 700, LINES_Y + LINES_STEP * i + 18));
            title_green = green_in(115, TITLE_Y - 2, 700, TITLE_Y + 22);
        }
        if (m == MENU_FRAMES) {
            tap(frame, KEY_ENTER);   // the upper entry: back to the stage
            resumed_at = frame;
        }
        if (resumed_at && frame > resumed_at + 30) {
            resumed = gm_rdi32(g_form1 + me::StageClock) > PAUSE_AT;
            return true;
        }
        return false;
    };
    max_frames = 2400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    // Both messages were read from the language's file and put in the list.
    EXPECT_GE(messages, 2) << kit_log_text();
    EXPECT_GT(voice_at_pause, 0) << "the third message's voice was not speaking at the pause";
    ASSERT_GT(menu_at, 0) << "the pause menu never opened";
    // The seven lines: the long message wrapped over several of them, the
    // wide word alone on one, and text on every line from the top one down.
    ASSERT_EQ(line_green.size(), 7u);
    int lit_lines = 0;
    for (int g : line_green) lit_lines += g > 20;
    EXPECT_GE(lit_lines, 5) << line_green[0] << " " << line_green[1] << " " << line_green[2] << " " << line_green[3]
                            << " " << line_green[4] << " " << line_green[5] << " " << line_green[6];
    EXPECT_GT(line_green[6], 20) << "the newest message's last words on the bottom line";
    // The title with both pilots' names.
    EXPECT_GT(title_green, 100);
    // The tear throws white noise dots over the still frame.
    EXPECT_GT(white_torn, white_before) << white_before << " " << white_torn;
    // The upper entry resumed the stage, whose clock went on.
    EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace wgk
