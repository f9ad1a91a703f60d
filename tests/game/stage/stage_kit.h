// Shared set-up of the stage-loop tests: the run-time imports these
// procedures use bound to the real host functions, the record descriptors of
// the image, a Form1 instance, the kit's fake clock and sleep, and tracing
// doubles over every procedure of the later subsystems that the game run
// calls, all writing into the kit's trace.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"

namespace stgt {

enum : uint32_t { WINDOW = 0x10001u };

class StageTest : public ::testing::Test {
public:
    uint32_t me = 0;
    std::vector<std::string>& trace = gi_trace();  // "name" or "name <by-reference number>"
    uint32_t& now = gi_now();         // the fake tick clock (ms)
    uint32_t& slept = gi_slept();     // ms given to the fake sleep
    std::vector<std::string> logs;    // lines given to the game log
    std::vector<int32_t> volumes;     // SetOggVolume arguments
    std::vector<int> drawn;           // per frame: 1 when the frame was presented, 0 when skipped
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
    // Tracing doubles over every Form1 method and module procedure the game run calls.
    void run_doubles();
    // A tracing Form1 double (see gi_trace_form1) that also runs `hook` and
    // the `when` entry of its name.
    void slot_double(uint32_t slot, const char* name, const char* args,
                     std::function<void(const std::vector<uint32_t>&)> hook = nullptr);
    uint32_t player(int i) const { return gk_fixed_elem(me + me::Players, i); }
    std::vector<std::string> slice(const std::string& from, const std::string& until, size_t start = 0) const {
        return gi_trace_slice(from, until, start);
    }
    size_t find(const std::string& name, size_t start = 0) const { return gi_trace_find(name, start); }
};

}  // namespace stgt
