// Shared set-up of the picture-table tests: the run-time imports the
// procedures use, chosen texts for the image's literals, a DirectDraw object
// of the emulation in DirectDrawObject, Form1, the game log and the message
// box as recording doubles, picture files in a temporary game folder, and a
// recording wrapper over DirectDraw's two surface creators.
#pragma once
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"

namespace dft {

// Texts chosen for the literals (any texts would do; these read well in failures).
extern const char* const MARKER;        // 0x410634, the loader's marker
extern const char* const RELOAD_MARKER; // 0x410A24, the reload's marker
extern const char* const MASK_END;      // 0x410A30
extern const char* const TEXTURE_END;   // 0x410A40

struct created {
    std::string name;   // file name of CreateSurfaceFromFile ("" for CreateSurface)
    uint32_t flags, caps, caps2, bits;
    uint32_t hr;
};

class PictureTest : public ::testing::Test {
public:
    vfs_fixture_roots roots;
    uint32_t me = 0, dx = 0, dd = 0;
    std::vector<std::string> logs;   // lines given to the game log
    std::vector<std::string> boxes;  // message-box prompts
    int ends = 0;                    // End statements
    static std::vector<created> made;   // surface creations, in order
    static uint32_t fail_caps;          // CreateSurfaceFromFile with these caps fails (0: none)
    static uint32_t fail_bits;          // CreateSurface with this bit count fails (0: none)

    void SetUp() override;
    void TearDown() override;
    // A 24-bit picture under the game folder; returns its guest path "C:\QUORB\<rel>".
    std::string picture(const std::string& rel, int w, int h, uint32_t (*colour)(int x, int y));
    // g_004F3700 with by-reference arguments; src edges: INT32_MIN = missing. Returns the index.
    int32_t load(const std::string& name, int16_t as_texture, int16_t keyed = 0, int32_t l = INT32_MIN,
                 int32_t t = INT32_MIN, int32_t r = INT32_MIN, int32_t b = INT32_MIN, int* removed = nullptr);
    uint32_t entry(int32_t i) const;   // record address of SpriteDefs(i)
};

}  // namespace dft
