// A stage whose sprite set names its picture with the marker that asks for
// it inverted, with every game procedure real: the loader makes the picture
// from the file without the marker and inverts its colours, and the drone
// that flies in is drawn in the inverted colour. The collision outline is
// scanned from a picture of the marked name, as the game does, which is no
// file: that one load fails and is logged. The drone's type is named with
// the seven letters a stage text spells with two characters.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { PLAY_FRAMES = 150 };

class InvertedPicture : public FrontEndTest {};

TEST_F(InvertedPicture, AMarkedPictureNameLoadsThePictureInverted) {
    std::string data = stage_file(stage_opts());
    // The sprite set's picture "a.png" renamed "a.png#I" (a counted text: its length first).
    const std::string plain = std::string("\x05\x00\x00\x00", 4) + "a.png";
    const size_t at = data.find(plain);
    ASSERT_NE(at, std::string::npos);
    data.replace(at, plain.size(), std::string("\x07\x00\x00\x00", 4) + "a.png" + image_text(0x410634u));
    // The object type's name (the first "drone" of the file; the script's comes later).
    const std::string type = std::string("\x05\x00\x00\x00", 4) + "drone";
    const size_t named = data.find(type);
    ASSERT_NE(named, std::string::npos);
    data.replace(named, type.size(), std::string("\x0B\x00\x00\x00", 4) + "Dr\xF6hn\xDC\xE4\xC4\xD6\xFC\xDF");
    const uint32_t colour = 0x3060C0u, inverted = colour ^ 0xFFFFFFu;
    vfs_write(game_file("Data/Stage1.kpa"),
              kit_kpa_bytes({{"Stage1.dat", data},
                             {"a.png", kit_bmp24_of(32, 16, [colour](int, int) { return colour; })}}));
    typing = "ACE\r";
    int plain_px = -1, inverted_px = -1;
    std::string type_name;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        for (int32_t i = 0; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, i);
            if (o && gm_rd16(o + rec::ObjectRecord::InUse) != 0)
                type_name = kit_read_bstr(gm_rd32(o + rec::ObjectRecord::TypeName));
        }
        if (frame < stage_at + PLAY_FRAMES) return false;
        plain_px = inverted_px = 0;
        for (int y = 0; y < frame_h; y++)
            for (int x = 0; x < frame_w; x++) {
                const uint32_t p = pixel(x, y) & 0xFFFFFFu;
                plain_px += p == colour;
                inverted_px += p == inverted;
            }
        return true;
    };
    max_frames = 1400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    const std::string outline_load =
        "vb: LoadPicture \"C:\\TEMP\\KPX\\STAGE1.KPA~\\A.PNG" + image_text(0x410634u) + "\" falhou (erro 53)";
    EXPECT_EQ(faults({outline_load}), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kit_log_count(outline_load.c_str()), 1);
    EXPECT_NE(sprite_entry("STAGE1.KPA~\\A.PNG" + image_text(0x410634u)), 0u);
    EXPECT_EQ(type_name, "Dr" + image_text(lit::TextLowerOUmlaut) + "hn" + image_text(lit::TextUpperUUmlaut) +
                             image_text(lit::TextLowerAUmlaut) + image_text(lit::TextUpperAUmlaut) +
                             image_text(lit::TextUpperOUmlaut) + image_text(lit::TextLowerUUmlaut) +
                             image_text(lit::TextSharpS));
    // The drone on the screen, in the inverted colour only.
    EXPECT_GT(inverted_px, 200) << plain_px;
    EXPECT_EQ(plain_px, 0);
}

}  // namespace
}  // namespace wgk
