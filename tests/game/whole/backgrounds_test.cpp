// The stage backgrounds the other roads' stages do not use, each the first
// stage's own, with every game procedure real: the swinging points with the
// glow (kind 1), the coloured blobs (2), the pale veil (3) and the white
// wash (6). Each is seen in the presented frames of the stage.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { PLAY_FRAMES = 60 };

// A kind, the stage event it raises every frame (0 none), and the bounds of the mean luma of the field's
// right part, where nothing else is drawn.
struct kind_case { const char* kind; int32_t event; int lo, hi; };

class Backgrounds : public FrontEndTest, public ::testing::WithParamInterface<kind_case> {};

TEST_P(Backgrounds, TheStagesBackgroundIsDrawnBehindTheField) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-3, 0}}, {GOTO, {5}}}});
    s.types.push_back(stage_type());
    s.background = GetParam().kind;
    s.length = 4000;
    // The falling weather's three pictures and the slanting one's, each kind from its own pack.
    const auto stripes = [](int x, int y) { return (x + y) % 8 < 4 ? 0xC0D0FFu : 0u; };
    std::vector<kit_kpa_member> snow;
    for (const char* n : {"snow1.png", "snow2.png", "snow3.png"}) snow.push_back({n, kit_bmp24_of(32, 32, stripes)});
    vfs_write(game_file("Data/Snow.kpa"), kit_kpa_bytes(snow));
    vfs_write(game_file("Data/Rain.kpa"), kit_kpa_bytes({{"rain.png", kit_bmp24_of(32, 32, stripes)}}));
    write_stage_pack(*this, s);
    typing = "ACE\r";
    int32_t kind = -99, events = 0, event = 0;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        kind = gm_rdi32(g_form1 + me::StageBackgroundKind);
        if (gm_rdi32(g_form1 + me::StageEventValue) != 0) {
            events++;
            event = gm_rdi32(g_form1 + me::StageEventValue);
        }
        return frame - stage_at >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kind, atoi(GetParam().kind));
    long sum = 0, n = 0;
    for (int y = 100; y < 400; y += 20)
        for (int x = 300; x < 780; x += 20, n++) sum += luma(pixel(x, y));
    if (getenv("WHOLE_LOG")) printf("kind %s: luma %ld events %d\n", GetParam().kind, sum / n, events);
    EXPECT_GE(sum / n, GetParam().lo);
    EXPECT_LE(sum / n, GetParam().hi);
    EXPECT_EQ(event, GetParam().event);
    if (GetParam().event) {
        EXPECT_GE(events, PLAY_FRAMES);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Backgrounds,
                         ::testing::Values(kind_case{"1", 2, 100, 200}, kind_case{"2", 0, 5, 60},
                                           kind_case{"3", 1, 70, 150}, kind_case{"6", 0, 130, 255}));

}  // namespace
}  // namespace wgk
