// Shared set-up of the stage-loop tests: the run-time imports these
// procedures use bound to the real host functions, the record descriptors of
// the image, a Form1 instance, a fake tick clock with a fake sleep, and
// recording doubles over every procedure of the later subsystems that the
// game run calls, all writing into one readable trace.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"

namespace stgt {

enum : uint32_t { WINDOW = 0x10001u };

class StageTest : public ::testing::Test {
public:
    uint32_t me = 0;
    std::vector<std::string> trace;   // calls of the doubles, "name" or "name <by-reference number>"
    std::vector<std::string> logs;    // lines given to the game log
    std::vector<int32_t> volumes;     // SetOggVolume arguments
    std::vector<int> drawn;           // per frame: 1 when the frame was presented, 0 when skipped
    uint32_t now = 1000;              // the fake tick clock (ms)
    uint32_t slept = 0;               // ms given to the fake sleep
    int frames = 0;                   // frames seen by the status-display double
    int32_t work_ms = 0;              // time one frame's work takes on the fake clock
    int16_t menu_key = 0;             // answer of the menu-key double
    uint32_t focus = WINDOW;          // answer of GetFocus
    int16_t continue_answer = 0;      // answer of the game-over screen
    int32_t ogg_playing = 1;          // answer of OggIsPlaying
    // Runs at the status display of every frame (after the frame count grew).
    std::function<void(int frame)> on_frame;
    // Extra work of a Form1 double by its name (its argument words).
    std::map<std::string, std::function<void(const std::vector<uint32_t>&)>> when;

    void SetUp() override;
    void TearDown() override;
    // Recording doubles over every Form1 method and module procedure the game run calls.
    void run_doubles();
    // Form1 method double at `slot`; `ref` 1: the first argument after Me is a Long read into
    // the trace; 2: an Integer.
    void slot_double(uint32_t slot, const char* name, int words, int ref = 0,
                     std::function<void(const std::vector<uint32_t>&)> hook = nullptr);
    uint32_t player(int i) const { return gm_rd32(me + me::Players) + 112u * (uint32_t)i; }
    // The trace from the first entry named `from` up to (not including) the next one named `until`.
    std::vector<std::string> slice(const std::string& from, const std::string& until, size_t start = 0) const;
    size_t find(const std::string& name, size_t start = 0) const;
};

}  // namespace stgt
