// Shared set-up of the start-up and main-cycle tests: the game image's
// literals, the module and form arrays these procedures touch, the
// run-time imports bound to the real host functions and a Global object.
// Small objects (controls, the options window) are the kit's gi_object.
#pragma once
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "vbrt/app.h"
#include "vbrt/bstr.h"
#include "vbrt/controls.h"
#include "vbrt/variant.h"
#include "vbrt/vbc.h"
#include "vbrt/vbglobal.h"

namespace cyct {

// Texts of the image's literals as the tests write them.
struct lit_text { uint32_t addr; const char* text; };
extern const lit_text kLits[];
extern const int kLitCount;

// Single constants of the caption draw: range 1.0 makes Int(Rnd * range) 0.
enum : uint32_t { CAPTION_RANGE = 0x4023C8u };
extern const uint32_t kCaseValues[10];

// Calls of the procedure doubles a test may make: the longest test makes a
// few dozen.
enum : int { CYCLE_FRAME_CAP = 400 };

class CycleTest : public ::testing::Test {
protected:
    uint32_t me = 0;
    std::vector<std::string> logs;  // lines given to the game log, in order

    void SetUp() override;
    // A recording double over a game procedure (name, argument words). Each
    // call is a step of the kit's frame count: every pass of the main cycle
    // calls one of them, so a cycle that never ends meets the frame cap.
    void proc(uint32_t addr, const char* name, int words, gi_hook hook = nullptr) {
        const char* where = gi_name(name);
        gi_proc_double(addr, where, words, 0, [where, hook](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            gi_frame_tick(where);
            return hook ? hook(cpu, a) : 0u;
        });
    }
    // The game log as a double that keeps the texts.
    void log_double();
    // Runs target with the form as argument inside a game run; the exit code
    // of the run (1 for End), or 0 when it returned.
    int run(uint32_t target, std::initializer_list<uint32_t> extra = {});
    uint32_t player(int i) const { return gk_fixed_elem(me + me::Players, i); }
};

}  // namespace cyct
