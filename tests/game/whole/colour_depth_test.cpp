// A player whose options file, of the oldest layout, asks for full screen in
// 16-bit colour, with every game procedure real: start-up reads the file, the
// display mode is set to 16 bits, and the stage's masked pictures become 16-bit alpha
// textures built from the mask beside each colour picture; the stage plays.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { PLAY_FRAMES = 40 };

class ColourDepth : public FrontEndTest {};

TEST_F(ColourDepth, AnOldOptionsFileAsksFor16BitColourAndTheMaskedPicturesBecome16BitTextures) {
    // Version "1 ", then the oldest layout's fields: the thumbnail counter, the language flag (0: the
    // default language), the blend mode, windowed (no: full screen, in the game's own mode), sound, and the
    // colour depth.
    const std::string options = "1 " + le32_bytes(3) + le16_bytes(0) + le16_bytes(0) + le16_bytes(0) +
                                le16_bytes(0xFFFF) + le32_bytes(16);
    vfs_write(roots.appdata + "/config.cfg", options);
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-3, 0}}, {GOTO, {5}}}});
    s.types.push_back(stage_type());
    s.length = 2000;
    // Both quad pictures have a mask beside them: the left half opaque.
    auto mask = [](int w, int h) { return kit_bmp24_of(w, h, [w](int x, int) { return x < w / 2 ? 0xFFFFFFu : 0u; }); };
    write_stage_pack(*this, s, {{"q0m.bmp", mask(32, 16)}, {"q1m.bmp", mask(16, 16)}});
    typing = "ACE\r";
    int32_t depth_read = -1, texture_depth = -1;
    int lit = 0;
    stop_when = [&](int frame) {
        if (frame == 1) depth_read = gm_rdi32(gd::ColorDepth);
        if (!front_end_to_stage(frame)) return false;
        if (frame == stage_at + PLAY_FRAMES) {
            texture_depth = gm_rdi32(g_form1 + me::AlphaTextureDepth);
            for (int y = 0; y < frame_h; y += 4)
                for (int x = 0; x < frame_w; x += 4) lit += luma(pixel(x, y)) > 20;
            return true;
        }
        return false;
    };
    max_frames = 1400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(depth_read, 16);
    EXPECT_EQ(kit_log_count("dx7: SetDisplayMode(800, 600, 16 bpp, 0 Hz)"), 1) << kit_log_text();
    // Both masks were read and the textures made from them are 16-bit ones.
    EXPECT_EQ(kit_log_count("CreateSurfaceFromFile \"C:\\TEMP\\kpx\\Stage1.kpa~\\q0m.bmp\""), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("CreateSurfaceFromFile \"C:\\TEMP\\kpx\\Stage1.kpa~\\q1m.bmp\""), 1);
    EXPECT_EQ(texture_depth, 16);
    // The stage is on the screen.
    EXPECT_GT(lit, 1000);
}

}  // namespace
}  // namespace wgk
