// Shared set-up of the front end's tests: Form1 with a Static block, the
// page jump table, the language literals and short tagged text literals
// ("T414348" at 0x414348), the constant pool, the form's fixed arrays,
// KeyState, SpriteDefs, a fake back buffer, and tracing doubles of every
// procedure the front end calls. The input doubles answer from a key script
// that the poll double steps once per call, so a test writes what is held
// in each frame.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace fek {

enum : uint32_t {
    SPRITES = 8,               // the pictures 1 To SPRITES of SpriteDefs (0 To SPRITES)
    HWND = 0x1234u,            // MainWindowHandle
    Q_BACKGROUND = 1, Q_SCREENDIM = 2, Q_FULLSCREEN = 3, Q_MENU_F = 4, Q_MENU_G = 5, Q_HEADER = 6,
};
// The language literals: three distinct codes.
extern const char* const kLangCharset;  // at 0x410600
extern const char* const kLangDefault;  // at 0x40F814
extern const char* const kLangOther;    // at 0x411414

// What is held in one frame (one poll).
struct keys {
    bool confirm = false, back = false, menu = false, down = false, up = false;
    std::set<int> codes;  // KeyState codes held
    int typed = 0;        // a character typed: stored in TypedChar when it holds 0
};

class FrontEndTest : public ::testing::Test {
public:
    uint32_t me = 0, statics = 0, sprites = 0, backbuffer = 0, file1 = 0, keystate = 0;
    std::vector<std::string>& trace = gi_trace();
    std::vector<keys> script;     // frame k (k-th poll) holds script[k]; past its end the last entry
    int polls = 0;                // polls so far
    keys now;                     // the keys of the current frame
    bool focus = true;            // GetFocus answers MainWindowHandle
    int32_t play_result = -1;     // PlayOggFile's answer
    std::deque<int32_t> playing;  // OggIsPlaying's answers (1 when empty)
    std::deque<float> rnd;        // Rnd's answers; when empty, gi_rnd_irregular(k) for the k-th such draw
    int rnd_calls = 0;
    int rnd_unscripted = 0;       // draws answered from the irregular sequence
    int stop_after = 0;           // the pacing sets GameState 10 after this many frames (0: never)
    std::vector<std::string> texts;  // the texts given to the GDI text double

    void SetUp() override;
    uint32_t sprite(int i) const;                     // SpriteDefs(i)
    void language(const char* code);                  // LanguageCode
    int32_t page() const { return gm_rdi32(statics + st::MenuPage); }
    void set_page(int32_t p) { gm_wr32(statics + st::MenuPage, (uint32_t)p); }
    std::string item(int k) const;                    // MenuItemTexts(k)
    // Runs the front end; true when it returned normally.
    bool run_front_end();
    int count(const std::string& line) const;
    int count_prefix(const std::string& prefix) const;
    // The trace lines of the first frame: from the first "poll" up to the next.
    std::vector<std::string> frame(int k) const;
};

// The live blocks of the small heap (every block from the heap's base up to
// its top, by its header): two runs that differ only in work that keeps
// nothing end with the same number.
int live_blocks();

}  // namespace fek
