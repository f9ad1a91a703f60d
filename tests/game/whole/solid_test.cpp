// The ship against the edges of the field and a solid object, with every
// game procedure real: held down it reaches the field's bottom edge; back
// on its line a solid object drifting left meets it, pushes it back and
// destroys it.
#include "whole_kit.h"
#include <algorithm>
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

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
enum : int32_t { ACT_LEFT = 0, ACT_UP = 1, ACT_RIGHT = 2, ACT_DOWN = 3, T_SOLID = 8, SHIP_LINE = 280 };

class Solid : public FrontEndTest {};

TEST_F(Solid, TheFieldsEdgesStopTheShipAndASolidObjectPushesItBackAndCrushesIt) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"wall", {{LABEL, {5}}, {STEP, {-4, 0}}, {GOTO, {5}}}});
    stage_type wall;
    wall.name = "wall";
    wall.hit_points = 100000;
    wall.parts[0].hit_points = 100000;
    wall.longs[T_SOLID] = 1;
    s.types.push_back(wall);
    s.tracks[4].push_back({150, 0, 0, 0, SHIP_LINE - 8});
    s.length = 4000;
    write_stage_pack(*this, s);
    typing = "ACE\r";
    float max_y = 0, y_line = 0, x_home = 0, x_met = 0, x_at_death = 0, y_at_death = 0;
    int home_at = 0, met_at = 0, died_at = 0;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        const float x = gm_rdf(ship() + PR::ShipX), y = gm_rdf(ship() + PR::ShipY);
        if (n == 0) {
            y_line = y;
            keys.push_back({frame + 1, {key_of(ACT_DOWN)}});
            keys.push_back({frame + 160, {key_of(ACT_UP)}});
        }
        // Down to the bottom edge, where it stays.
        if (n < 160) {
            max_y = std::max(max_y, y);
        }
        // Back up to its line, where it waits.
        if (n >= 160 && !home_at && y <= y_line) {
            home_at = frame;
            x_home = x;
            keys.push_back({frame + 1, {}});
        }
        // The wall meets it and pushes it left.
        if (home_at && !met_at && x < x_home - 1.0f) {
            met_at = frame;
            x_met = x;
        }
        if (!died_at && gm_rdi32(ship() + PR::DeathCounter) != 0) {
            died_at = frame;
            x_at_death = x;
            y_at_death = y;
        }
        return (died_at && frame > died_at + 5) || n > 600;
    };
    max_frames = 2500;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    const uint32_t w = gk_fixed_elem(g_form1 + me::PlayerWeapons, 0);
    if (getenv("WHOLE_LOG"))
        printf("bottom %g line %g home %d x %g met %d x %g death %d at %g %g\n", max_y, y_line,
               home_at, x_home, met_at, x_met, died_at, x_at_death, y_at_death);
    // The bottom edge held the ship: held down, it reached it and went no further (its hit box's
    // bottom at most at 590).
    EXPECT_EQ(max_y + (float)gm_rdi32(w + PW::HitBoxBottom), 590.0f);
    ASSERT_GT(home_at, 0);
    ASSERT_GT(met_at, home_at) << "the wall never pushed the ship";
    // Pushed back as the wall reached it, and destroyed by it there, still on its line.
    ASSERT_GE(died_at, met_at) << "the ship was not destroyed";
    EXPECT_LT(x_at_death, x_home);
    EXPECT_NEAR(y_at_death, y_line, 20.0f);
}

}  // namespace
}  // namespace wgk
