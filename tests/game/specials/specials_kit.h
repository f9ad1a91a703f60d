// Shared set-up of the tests of the line drawers, the overlays and the
// screens: Form1 with a zeroed Static block, the constant pool, SpriteDefs
// (lower bound 1), exact-table doubles of the cosine, sine and vector angle,
// a recording quad drawer, tracing doubles of the other media procedures,
// and Rnd either scripted or the real generator.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "game/common/gk.h"

namespace spk {

enum : uint32_t {
    SPRITES = 12,          // the pictures 1 To SPRITES of SpriteDefs (0 To SPRITES)
    Q_STAGE = 3,           // the stage-layer quad
    Q_BACKGROUND = 4,
    Q_FULLSCREEN = 5,
    Q_OVERLAY = 6,
    Q_SCREENDIM = 7,
};

// One constant of the image: a Single or a Double at its address.
struct pool_value { uint32_t addr; bool dbl; double v; };
extern const std::vector<pool_value> kPool;       // values under which the game's frame numbers hold
extern const std::vector<pool_value> kPoolOdd;    // unusual values: floors and steps that are not round

// One draw of the quad drawer: the sprite, the blend flag, the four vertices
// as they stood, and the texture-filter cell of Form1 at the time.
struct quad_draw {
    int32_t index;
    uint16_t flag;
    float x[4], y[4];
    uint32_t colour[4];
    uint16_t filter;
};
// One set-up of a quad (0x870): sprite, texture and screen rectangles, colour, angle.
struct quad_setup {
    int32_t index;
    int32_t tex[4], scr[4];
    float rgba[4];
    int32_t angle;
};

class SpecialsTest : public ::testing::Test {
public:
    uint32_t me = 0, statics = 0, sprites = 0;
    std::vector<quad_draw> draws;
    std::vector<quad_setup> setups;
    std::vector<std::string>& trace = gi_trace();
    std::vector<std::string> texts;   // texts given to the GDI text double
    int rnd_calls = 0;                // calls of Rnd while scripted
    std::deque<float> rnd_values;     // answers of the scripted Rnd
    // Once rnd_values is used up: the kit's irregular sequence (the fixtures of
    // this folder set this), else 0.5 (the screens' fixtures, built on this kit).
    bool rnd_sequence = false;
    uint32_t rnd_fallbacks = 0;       // draws answered from that sequence since script_rnd
    int16_t menu_key = 0;             // answer of the menu-key double
    int key_from = -1;                // from this paced frame on the menu key is down (-1: menu_key)
    std::vector<int> skip_frames;     // pacing: frames after which DrawThisFrame is cleared (else set)
    int paced = 0;                    // pacing calls

    void SetUp() override;
    void TearDown() override;
    void pool(const std::vector<pool_value>& values);
    // Rnd answered from rnd_values with a counter, then as rnd_sequence says
    // (else the real generator).
    void script_rnd(std::initializer_list<float> values);
    uint32_t sprite(int i) const;     // record address of SpriteDefs(i)
    float st_f(uint32_t off) const { return gm_rdf(statics + off); }
    // A real back buffer and real texture surfaces (DirectDraw emulation, with locks).
    uint32_t dd = 0;
    uint32_t surface(int w, int h);
    // Fills a surface with pattern(x, y).
    void pattern(uint32_t surf, int w, int h, uint32_t (*p)(int x, int y));
};

// The exact table of the cosine and sine doubles (whole degrees, any angle).
float table_cos(int32_t deg);
float table_sin(int32_t deg);

}  // namespace spk
