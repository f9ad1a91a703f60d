// Shared set-up of the picture, game-over and pause-menu tests: the emulated
// DirectDraw with a patterned 800 x 600 back buffer, the GDI behind the
// surfaces' and the picture box's device contexts (BitBlt through its
// Declare stub), a picture box behind Form1's control getter, the run-time's
// VB Global object with SavePicture and LoadPicture, the kit's fake clock
// with NextFrameTick seeded for the frame pacing, and tracing doubles over
// the media, text, input, sound and score procedures the screens call.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "saves_kit.h"

namespace svt {

enum : uint32_t { WINDOW = 0x10001u, FRAME_W = 800, FRAME_H = 600 };

// The colour of the back buffer's pattern at (x, y): four quadrants.
uint32_t pattern(int x, int y);

class ScreenTest : public SavesTest {
public:
    uint32_t dx = 0, dd = 0, bb = 0, box = 0, global = 0, statics = 0;
    std::vector<std::string>& trace = gi_trace();
    uint32_t& now = gi_now();
    uint32_t focus = WINDOW;                     // answer of GetFocus
    int presents = 0;                            // frames presented
    std::function<void(int frame)> on_present;   // runs at each present (frames counted from 1)
    // The input tests of player 0, asked per call: confirm, back, up, down.
    std::function<bool()> confirm, back, up, down;
    std::vector<int32_t> places;                 // answers of the high-score insert, in turn
    std::vector<std::string> inserts;            // "name score runid" of each insert
    int32_t ogg_answer = -1;                     // answer of PlayOggFile
    float char_width = 10.0f;                    // the text width double's pixels per character
    std::vector<std::string> logs;

    void SetUp() override;
    void TearDown() override;
    uint32_t player(int i) const { return gk_fixed_elem(me + me::Players, i); }
    uint32_t surface(int32_t w, int32_t h);
    // A SpriteDefs table of n entries; entry i gets a w x h surface and its source rectangle.
    void sprites(int32_t n);
    void sprite(int32_t i, int32_t w, int32_t h);
    // The number of trace lines equal to `line`.
    int count(const std::string& line) const;
    // Pixels of a BMP file in the data folder (0xRRGGBB), empty when it does not decode.
    std::vector<uint32_t> bmp(const std::string& name, int* w, int* h) const;
};

}  // namespace svt
