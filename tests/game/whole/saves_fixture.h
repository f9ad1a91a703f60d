// The save-files fixture of the whole-game tests: a test image in which the
// save screen, the campaign continue, the options file and the high-score
// file run with every game procedure they reach real. Only the platform is
// stood in for: the present sink (which also steps the scripted keyboard),
// the kit's fake clock behind the frame pacing, and the appdata root of a
// fresh temporary folder. DirectDraw, the Direct3D device, DirectInput and
// the GDI are the emulation's own; the compression is the data-file
// procedures' own; the image literals the procedures read are the test's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace wsv {

// What the scripted keyboard holds down from a presented frame on (until the next entry).
struct key_step { int frame; std::vector<int> diks; };

class SaveFilesTest : public ::testing::Test {
public:
    vfs_fixture_roots roots;
    uint32_t me = 0, statics = 0, dx = 0, dd = 0, primary = 0, bb = 0, d3d = 0, dev = 0;
    std::vector<key_step> keys;
    int frames = 0;                       // frames presented since SetUp
    int snap_at = -1;                     // the presented frame kept in `snap` (RGBA)
    std::vector<uint8_t> snap;
    int snap_w = 0, snap_h = 0;

    void SetUp() override;
    void TearDown() override;
    std::string data_file(const char* name) const { return roots.appdata + "/" + name; }
    std::string slot_file(int n) const { return roots.appdata + "/Saves/" + std::to_string(n) + ".qsv"; }
    // Host names of every file under the appdata root, sorted.
    std::vector<std::string> appdata_files() const;
    // Bytes of guest memory.
    static std::string bytes_at(uint32_t a, uint32_t n);
    // The presented frame counter and the script step (called by the sink).
    void on_present(const void* rgba, int w, int h);
    // Whether the kept frame holds a pixel of colour 0xRRGGBB in the box, at 60 % of its brightness or
    // more (the thin strokes of a small text are blended with the black around them).
    bool snap_has(uint32_t rgb, int x0, int y0, int x1, int y1) const;
};

}  // namespace wsv
