// The digests of a test's effects: each of the five sees its own kind of
// effect and only that, two fresh machines give the same digests, and what
// is not an effect of the test (the random part of a temporary folder's name,
// heap memory past the last block) leaves them alone.
#include <SDL2/SDL_log.h>
#include <array>
#include <string>
#include "kit/effects.h"
#include "kit/gameimg.h"
#include "machine/cpu.h"

namespace {

enum : uint32_t { IMAGE_CELL = 0x00500000u, IMAGE_NAME = 0x00500100u };

// One run of a small scene; a case changes one of its values.
struct scene {
    std::string temp = "/tmp/quorb_test_AAAAAA/x";   // as a String and as ASCII in the image
    uint32_t arg = 7;                                 // the double's argument
    uint32_t stack_ref = 5, heap_ref = 6;             // what its by-reference arguments point at, at the call only
    char export_char = 'a';                           // the text a run-time export is given, at the call only
    uint32_t export_ecx_cell = 0;                     // which empty String cell __vbaFreeStr is given in ecx
    uint32_t frame_lower = 0;                         // the calls made from a frame this much lower
    std::string trace = "drawn 3";
    std::string log = "scene logged";
    uint8_t pixel = 0x40;                             // the first byte of the presented frame
    uint32_t image_value = 0, heap_value = 0, past_top_value = 0;
};

std::vector<uint64_t> run_scene(const scene& s) {
    gi_machine();
    uint32_t slot = gi_import_double("Probe", 4);
    uint32_t block = kit_alloc(32);
    uint32_t name = kit_bstr(s.temp.c_str());
    gmem_write(IMAGE_NAME, s.temp.data(), s.temp.size(), "test");
    // A stack temporary deep below the frames and a heap block's first word,
    // set for the call and put back after it; and a reference that starts
    // inside the random part of the folder name.
    const uint32_t esp0 = g_cpu.esp;
    g_cpu.esp -= s.frame_lower;
    const uint32_t temp = GM_STACK_BASE + 0x1000u - s.frame_lower;
    gm_wr32(temp, s.stack_ref);
    gm_wr32(block, s.heap_ref);
    kit_call(gm_rd32(slot), {s.arg, temp, block, name + 2u * 18u});
    gm_wr32(temp, 0);
    gm_wr32(block, 0);
    // The game code's own calls of the run-time, not only the doubles'.
    uint32_t text = kit_bstr("abc");
    gm_wr16(text, (uint16_t)s.export_char);
    kit_call(gm_rd32(gi_import("__vbaLenBstr")), {text});
    gm_wr16(text, 'a');
    g_cpu.ecx = temp + 8u + 4u * s.export_ecx_cell;
    kit_call(gm_rd32(gi_import("__vbaFreeStr")), {});
    g_cpu.esp = esp0;
    gi_trace().push_back(s.trace);
    SDL_Log("%s", s.log.c_str());
    uint8_t frame[2 * 2 * 4] = {s.pixel, 1, 2, 3};
    gi_effects_frame(frame, 2, 2);
    gm_wr32(IMAGE_CELL, s.image_value);
    gm_wr32(block + 28, s.heap_value);
    // Past the last block: committed, but no block of the test's own.
    if (gmem_is_committed(g_top + 64, 4)) gm_wr32(g_top + 64, s.past_top_value);
    return gi_effects_now();
}

TEST(RecordedEffects, EachDigestSeesItsOwnEffectsOnly) {
    // calls, trace, memory, log, frames
    typedef std::array<bool, 5> which;
    const struct {
        const char* what;
        void (*change)(scene&);
        which differs;
    } cases[] = {
        {"nothing changed", [](scene&) {}, {false, false, false, false, false}},
        {"another argument word", [](scene& s) { s.arg = 8; }, {true, false, false, false, false}},
        {"a stack temporary passed by reference", [](scene& s) { s.stack_ref = 9; }, {true, false, false, false, false}},
        {"a heap cell passed by reference", [](scene& s) { s.heap_ref = 9; }, {true, false, false, false, false}},
        {"the text a run-time export reads", [](scene& s) { s.export_char = 'b'; }, {true, false, false, false, false}},
        {"the ecx a run-time export takes", [](scene& s) { s.export_ecx_cell = 1; }, {true, false, false, false, false}},
        {"the same calls from a frame 8 bytes lower", [](scene& s) { s.frame_lower = 8; },
         {false, false, false, false, false}},
        {"another trace line", [](scene& s) { s.trace = "drawn 4"; }, {false, true, false, false, false}},
        {"an image cell", [](scene& s) { s.image_value = 1; }, {false, false, true, false, false}},
        {"the last word of a heap block", [](scene& s) { s.heap_value = 1; }, {false, false, true, false, false}},
        {"another log line", [](scene& s) { s.log = "scene logged again"; }, {false, false, false, true, false}},
        {"a frame's pixel", [](scene& s) { s.pixel = 0x41; }, {false, false, false, false, true}},
        {"a temporary folder's random part", [](scene& s) { s.temp = "/tmp/quorb_test_Zq81x_/x"; },
         {false, false, false, false, false}},
        {"the name after a temporary folder", [](scene& s) { s.temp = "/tmp/quorb_test_AAAAAA/y"; },
         {true, false, true, false, false}},
        {"memory past the heap's last block", [](scene& s) { s.past_top_value = 1; },
         {false, false, false, false, false}},
    };
    const std::vector<uint64_t> base = run_scene(scene());
    ASSERT_EQ(base.size(), 5u);
    for (const auto& c : cases) {
        scene s;
        c.change(s);
        const std::vector<uint64_t> got = run_scene(s);
        for (size_t k = 0; k < 5; k++)
            EXPECT_EQ(got[k] != base[k], c.differs[k]) << c.what << ", digest " << k;
    }
}

}  // namespace
