// A new two-player campaign with every game procedure real: the players
// page's second item, the ship choice of the first player (the second flies
// the other kind) and both pilots' names, then the first stage with both
// ships on the field and the status display's two-player set.
#include "whole_kit.h"
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
enum : int32_t { PLAY_FRAMES = 60 };

class TwoPlayers : public FrontEndTest {};

TEST_F(TwoPlayers, BothShipsFlyTheFirstStageWithTheTwoPlayerStatusDisplay) {
    players = 2;
    typing = "ACE\rBOB\r";
    stop_when = [&](int frame) { return front_end_to_stage(frame) && frame - stage_at >= PLAY_FRAMES; };
    max_frames = 1600;
    run_end r = run();
    if (getenv("WHOLE_LOG")) printf("%s\n", kit_log_text().c_str());  // a look at the run while a test is written
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    ASSERT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    const uint32_t w0 = gk_fixed_elem(g_form1 + me::PlayerWeapons, 0), w1 = gk_fixed_elem(g_form1 + me::PlayerWeapons, 1);
    const int32_t kind0 = gm_rdi32(w0 + PW::ShipKind), kind1 = gm_rdi32(w1 + PW::ShipKind);
    EXPECT_EQ(kind1, 1 - kind0) << "the second player flies the other kind";
    EXPECT_EQ(kit_read_bstr(gm_rd32(gk_fixed_elem(g_form1 + me::Players, 0) + PR::PlayerName)), "ACE");
    EXPECT_EQ(kit_read_bstr(gm_rd32(gk_fixed_elem(g_form1 + me::Players, 1) + PR::PlayerName)), "BOB");
    // Each ship's pictures are those of its own kind, loaded from the status pack: the sprites its
    // record names are the kind's ship pictures (a picture that did not load is a fault above).
    const std::string ship = image_text(0x4112F8u), png = image_text(0x4112A4u);
    for (uint32_t w : {w0, w1}) {
        const std::string kind = std::to_string(gm_rdi32(w + PW::ShipKind));
        std::set<std::string> files;
        for (uint32_t c = 0; c < 25; c++) {
            const uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), gm_rdi32(w + PW::ShipSprites + 4 * c));
            const std::string f = e ? kit_read_bstr(gm_rd32(e + rec::SpriteDefRecord::FileName)) : "";
            const size_t slash = f.rfind('\\');
            if (!f.empty()) files.insert(f.substr(slash == std::string::npos ? 0 : slash + 1));
        }
        std::string all;
        for (const std::string& f : files) all += f + " ";
        for (int j = 1; j <= 5; j++) {
            std::string want = ship + kind + std::to_string(j) + "1" + png;
            for (char& ch : want) ch = (char)toupper((unsigned char)ch);   // the loader keeps names in capitals
            EXPECT_EQ(files.count(want), 1u) << "kind " << kind << ": " << all;
        }
    }
    // The last presented frame shows the panel of the two-player set.
    auto drawn = [&](const std::string& name) {
        int n = 0;
        const uint32_t c = picture_colour(name);
        for (int y = 0; y < frame_h; y++)
            for (int x = 0; x < frame_w; x++) n += pixel(x, y) == c;
        return n;
    };
    EXPECT_GT(drawn(image_text(0x411340u) + "3" + image_text(0x411358u)), 0) << "the two-player panel";
}

}  // namespace
}  // namespace wgk
