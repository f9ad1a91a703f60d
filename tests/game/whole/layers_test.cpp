// The stage's layers over the field, with every game procedure real: the
// water of a stage partly under water (its surface band and body tinting the
// frame, the ship, its particles, its beam and the objects bubbling and
// splashing as they cross the surface) or wholly under water, and the ambient
// sprites of each kind: falling sprites under a veil, drifting translucent
// quads under the Lissajous glow, slanting sprites where a stage asks for more
// drops than the drop layer keeps.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <functional>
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
typedef rec::WeatherRecord WR;
enum : int32_t {
    ACT_UP = 1, ACT_RIGHT = 2, ACT_DOWN = 3, ACT_SHOOT = 4, ACT_BEAM = 5, ACT_FORCE = 6,
    SHIP_LINE = 280,
    EV_ITEM = 2, V_PARTICLE = 0, EV_FORCE = 6,
    DIK_F11 = 87,
    FIELD_BOTTOM = 550,
    KIND_FALL = 1, KIND_CLOUD = 2, KIND_SLANT = 3,
    STUTTER_EVERY = 9, STUTTER_MS = 100,
};

void dump_frame(const WholeGameTest& t, const char* name) {
    if (!getenv("WHOLE_PPM")) return;
    FILE* f = fopen(name, "wb");
    if (!f) return;
    fprintf(f, "P6 %d %d 255\n", t.frame_w, t.frame_h);
    for (int i = 0; i < t.frame_w * t.frame_h; i++) fwrite(&t.last_frame[4 * (size_t)i], 1, 3, f);
    fclose(f);
}

class Layers : public FrontEndTest {
protected:
    rich_stage plain_stage() {
        rich_stage s;
        const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
        s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-2, 0}}, {GOTO, {5}}}});
        s.scripts.push_back({"spread", {{LABEL, {5}}, {STEP, {-2, 1}}, {GOTO, {5}}}});
        stage_type t;
        t.hit_points = 100000;
        t.parts[0].hit_points = 100000;
        s.types.push_back(t);
        s.length = 6000;
        return s;
    }
};

// ---- the ambient sprites --------------------------------------------------------------

struct ambient_case {
    const char* background;
    int32_t drops;
    int32_t kind;           // what StageEventValue names
    int32_t field_offset;   // the water's height over the field's bottom
};

class Ambient : public Layers, public ::testing::WithParamInterface<ambient_case> {};

TEST_P(Ambient, TheAmbientSpritesOfTheStagesKindMoveAndAreDrawn) {
    const ambient_case ac = GetParam();
    rich_stage s = plain_stage();
    s.background = ac.background;
    s.drops = ac.drops;
    s.field_offset = ac.field_offset;
    write_stage_pack(*this, s);
    std::vector<kit_kpa_member> snow;
    for (int k = 1; k <= 3; k++) snow.push_back({"snow" + std::to_string(k) + ".png", kit_bmp24_of(32, 32, [k](int, int) { return picture_colour("snow" + std::to_string(k)); })});
    vfs_write(game_file("Data/Snow.kpa"), kit_kpa_bytes(snow));
    vfs_write(game_file("Data/Rain.kpa"), kit_kpa_bytes({{"rain.png", kit_bmp24_of(32, 32, [](int, int) { return picture_colour("rain"); })}}));
    typing = "ACE\r";
    std::vector<float> xs, ys;
    int32_t kind = -1, clock_at_end = 0;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        if (n % STUTTER_EVERY == 0) gi_now() += STUTTER_MS;   // the machine falls behind: a frame goes undrawn
        kind = gm_rdi32(g_form1 + me::StageEventValue);
        const uint32_t data = gm_rd32(g_form1 + me::EffectSeqValue);
        if (data && n > 2) {
            xs.push_back(gm_rdf(data + WR::X));
            ys.push_back(gm_rdf(data + WR::Y));
        }
        clock_at_end = gm_rdi32(g_form1 + me::StageClock);
        return n >= 80;
    };
    max_frames = 2000;
    run_end r = run();
    dump_frame(*this, (std::string("/tmp/amb_") + ac.background + ".ppm").c_str());
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kind, ac.kind);
    // The undrawn frames moved the stage on all the same.
    EXPECT_GT(clock_at_end, 80 + 80 / STUTTER_EVERY - 2);
    // The sprites of the falling and the slanting kinds came from their packs, once.
    EXPECT_EQ(kit_log_count("extract Snow.kpa"), ac.kind == KIND_FALL ? 1 : 0) << kit_log_text();
    EXPECT_EQ(kit_log_count("extract Rain.kpa"), ac.kind == KIND_SLANT ? 1 : 0);
    // The first record moved by its speeds every frame: down for the falling and the slanting sprites,
    // left for the drifting quads and the slanting sprites (but where it went back up or wrapped).
    ASSERT_GE(xs.size(), 70u);
    int down = 0, left = 0;
    for (size_t k = 1; k < xs.size(); k++) {
        down += gk_gt(ys[k], ys[k - 1]);
        left += gk_lt(xs[k], xs[k - 1]);
    }
    const int frames = (int)xs.size() - 1;
    if (ac.kind != KIND_CLOUD) {
        EXPECT_GE(down, frames - 2);
    }
    if (ac.kind != KIND_FALL) {
        EXPECT_GE(left, frames - 2);
    }
    const uint32_t data = gm_rd32(g_form1 + me::EffectSeqValue);
    if (ac.kind == KIND_CLOUD) {
        // The translucent white quads lie over one another: the more of them cover a place of the last
        // frame, the lighter it is. Each record's quad runs from 30 above its y to 100 below it, and from
        // its x 300 across and 50 more for each deeper layer.
        std::vector<std::pair<int, int>> cover;   // (quads over it, luma) of places of the field
        for (int y = 20; y < FIELD_BOTTOM - 20; y += 10)
            for (int x = 10; x < 800; x += 10) {
                int n = 0;
                for (int k = 0; k < 60; k++) {
                    const uint32_t r = data + (uint32_t)k * WR::SIZE;
                    const float qx = gm_rdf(r + WR::X), qy = gm_rdf(r + WR::Y);
                    n += x >= qx && x < qx + 300 + 50 * (k % 3) && y >= qy - 30 && y < qy + 100;
                }
                cover.push_back({n, luma(pixel(x, y))});
            }
        std::sort(cover.begin(), cover.end());
        const size_t third = cover.size() / 3;
        double few = 0, many = 0;
        for (size_t k = 0; k < third; k++) {
            few += cover[k].second;
            many += cover[cover.size() - 1 - k].second;
        }
        EXPECT_GT(many / third, few / third + 10) << few / third << " " << many / third;
    } else {
        // The top layer's sprites on the screen show in the last frame: the field is another colour where
        // each one is drawn.
        std::vector<int> lumas;
        for (int y = 0; y < FIELD_BOTTOM; y += 5)
            for (int x = 0; x < 800; x += 5) lumas.push_back(luma(pixel(x, y)));
        std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 2, lumas.end());
        const int field = lumas[lumas.size() / 2];
        const int top = ac.kind == KIND_SLANT ? 1 : 2;
        int shown = 0, drawn = 0;
        for (int j = 0; j < 20; j++) {
            const uint32_t r = data + (uint32_t)(top + 3 * j) * WR::SIZE;
            const int cx = (int)gm_rdf(r + WR::X) + 16, cy = (int)gm_rdf(r + WR::Y) + 16;
            if (cx < 40 || cx >= 760 || cy < 40 || cy >= FIELD_BOTTOM - 40) continue;
            drawn++;
            if (std::abs(luma(pixel(cx, cy)) - field) > 10) shown++;
        }
        EXPECT_GE(drawn, 2);
        EXPECT_EQ(shown, drawn);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Ambient,
                         ::testing::Values(ambient_case{"3", 0, 1, 50}, ambient_case{"1", 0, 2, 550}, ambient_case{"5", 500, 3, 0}));

// ---- the water ------------------------------------------------------------------------

// The mean luma of the last frame's rows y0 to y1 across the field.
double band_luma(const WholeGameTest& t, int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = 0; x < 800; x += 4, n++) sum += WholeGameTest::luma(t.pixel(x, y));
    return n ? sum / n : 0;
}

class Water : public Layers {
protected:
    enum : int32_t { SURFACE = SHIP_LINE };   // the water line: the ship starts across it
    // One step of the road: the actions held from a frame of the stage on.
    struct step { int from; std::vector<int> actions; };
    std::vector<step> steps;
    std::vector<int32_t> sound_states;   // WaterSplashSoundOn each time it changes
    float ship_top = 1e9f, ship_bottom = -1e9f;
    bool beam_in_water = false;
    double above = 0, below = 0;
    std::function<void()> each_frame;   // asked at each presented frame of the stage
    bool stutter = false;               // the machine falls behind now and then: a frame goes undrawn

    void drive(rich_stage s, int frames) {
        s.field_offset = FIELD_BOTTOM - SURFACE;
        write_stage_pack(*this, s);
        typing = "ACE\r";
        size_t next = 0;
        stop_when = [&, frames](int frame) {
            if (!front_end_to_stage(frame)) return false;
            const int n = frame - stage_at;
            if (stutter && n % STUTTER_EVERY == 0) gi_now() += STUTTER_MS;   // now and then a frame goes undrawn
            for (; next < steps.size() && steps[next].from <= n; next++) {
                std::vector<int> diks;
                for (int a : steps[next].actions) diks.push_back(key_of(a));
                keys.push_back({frame + 1, diks});
            }
            if (each_frame) each_frame();
            const int32_t on = gm_rdi16(gk_form1_statics(g_form1) + st::WaterSplashSoundOn) != 0;
            if (sound_states.empty() || sound_states.back() != on) sound_states.push_back(on);
            const float y = gm_rdf(ship() + PR::ShipY);
            ship_top = std::min(ship_top, y);
            ship_bottom = std::max(ship_bottom, y);
            const uint32_t b = gk_fixed_elem(g_form1 + me::BeamStates, 0);
            if (gm_rdi16(b + rec::BeamStateRecord::InFlight) != 0 && gm_rdi16(b + rec::BeamStateRecord::BeamKind) == 0 &&
                gk_lt(SURFACE, gm_rdf(b + rec::BeamStateRecord::OriginY) + gm_rdf(b + rec::BeamStateRecord::Size)))
                beam_in_water = true;
            return n >= frames;
        };
        max_frames = 2000;
        run_end r = run();
        dump_frame(*this, "/tmp/water.ppm");
        ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
        EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
        above = band_luma(*this, 100, 200);
        below = band_luma(*this, SURFACE + 60, FIELD_BOTTOM - 10);
    }
};

TEST_F(Water, TheShipDivesThroughTheSurfaceAndFiresItsBeamAcrossIt) {
    rich_stage s = plain_stage();
    // Drones flying in half under water; two particles for the Pyrocore ship.
    for (int t = 40; t < 600; t += 60) s.tracks[4].push_back({t, 0, 0, 0, SURFACE - 10});
    s.scroll[0] = 8;
    s.tracks[0].push_back({10, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
    s.tracks[0].push_back({18, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
    s.drops = 40;   // falling drops, which end at the surface
    // Across the surface with the particles, down under it, up out of it, back to it and the beam charged
    // and released there.
    steps = {{0, {ACT_RIGHT, ACT_SHOOT}}, {20, {ACT_SHOOT}}, {60, {ACT_DOWN}}, {90, {}}, {110, {ACT_UP}},
             {150, {}}, {170, {ACT_DOWN}}, {176, {ACT_BEAM}}, {250, {}}};
    drive(s, 300);
    // The splash loop ran while the ship skimmed the surface and stopped under and over it.
    EXPECT_EQ(sound_states, (std::vector<int32_t>{1, 0, 1, 0, 1}));
    EXPECT_LT(ship_top + 54, SURFACE);   // wholly out of the water (its box reaches 54 below it)
    EXPECT_GT(ship_bottom + 17, SURFACE);   // wholly under it
    // The beam flew across the surface; the water body tints the field below the surface.
    EXPECT_TRUE(beam_in_water);
    EXPECT_LT(below, above - 20) << above << " " << below;
}

TEST_F(Water, TheForceShipsForceFliesOutAndBackAtTheSurface) {
    rich_stage s = plain_stage();
    s.scroll[0] = 8;
    s.tracks[0].push_back({10, EV_FORCE, 0, 16, SHIP_LINE});
    ship_item = 1;
    stutter = true;
    int32_t force_seen = 0;
    float force_x0 = 1e9f, force_x1 = -1e9f;
    // F11 pressed twice: the marker around the ship shows for its 40 frames from the first press (the second
    // comes while it shows; a few of them go undrawn).
    std::vector<int32_t> marker;
    each_frame = [&] {
        const int n = presented() - stage_at;
        if (n == 30 || n == 50) {
            keys.push_back({presented() + 1, {key_of(ACT_SHOOT), DIK_F11}});
            keys.push_back({presented() + 4, {key_of(ACT_SHOOT)}});
        }
        marker.push_back(gm_rdi32(gk_form1_statics(g_form1) + st::MarkerFrames));
        const uint32_t fd = g_form1 + me::ForceDevice;
        if (gm_rd16(fd + rec::ForceDevice::Active) == 0) return;
        force_seen++;
        force_x0 = std::min(force_x0, gm_rdf(fd + rec::ForceDevice::X));
        force_x1 = std::max(force_x1, gm_rdf(fd + rec::ForceDevice::X));
    };
    // Onto the Force's line, the Force caught, launched and called back.
    steps = {{0, {ACT_RIGHT, ACT_SHOOT}}, {20, {ACT_SHOOT}}, {70, {ACT_FORCE}}, {74, {ACT_SHOOT}}, {120, {ACT_FORCE}},
             {124, {ACT_SHOOT}}};
    drive(s, 170);
    const int32_t shown = (int32_t)std::count_if(marker.begin(), marker.end(), [](int32_t v) { return v > 0; });
    EXPECT_GE(shown, 40 - 40 / STUTTER_EVERY - 2);
    EXPECT_LE(shown, 41);
    EXPECT_EQ(*std::max_element(marker.begin(), marker.end()), 40);
    EXPECT_GT(force_seen, 50);
    EXPECT_GT(force_x1, force_x0 + 100) << "the Force was not launched";
    EXPECT_LT(below, above - 20) << above << " " << below;
}

}  // namespace
}  // namespace wgk
