// Shared set-up of the ship tests: Form1 with the arrays the ship procedures
// use, a zeroed Static block with its fixed arrays, the player record
// descriptor, distinct image constants, a scripted Rnd and tracing doubles
// over every Form1 method the ship procedures call (the object scan and the
// area hit answer per box through hooks the tests set).
#pragma once
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"

namespace shipt {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
typedef rec::BeamStateRecord BS;

// Image constants of the fixture (chosen distinct so that a wrong address shows).
enum : uint32_t { SPRITE_COUNT = 40 };
float kS(uint32_t addr);   // the fixture's Single at addr
double kD(uint32_t addr);  // the fixture's Double at addr

struct Box { int32_t l, t, r, b; };

class ShipsTest : public ::testing::Test {
public:
    uint32_t me = 0, st = 0;
    std::vector<std::string>& trace = gi_trace();
    // Rnd: the scripted values first, then `rnd_default`, or while that is NaN
    // the kit's irregular sequence at the draw number; draws counted.
    std::deque<double> rnd_script;
    double rnd_default = NAN;
    int rnd_draws = 0;
    // Answers of the object scan (found) and of the area hit (strength left).
    std::function<bool(const Box&)> scan_answer = [](const Box&) { return false; };
    std::function<int32_t(const Box&)> area_answer = [](const Box&) { return 15; };
    std::vector<Box> scans, area_hits;
    // Held actions by key-configuration row: "right", "left", "up", "down".
    std::function<bool(const std::string&, int32_t row)> held = [](const std::string&, int32_t) { return false; };
    // SrcRect at each rotated-quad call (left, top, right, bottom).
    std::vector<Box> placed;
    // Bolt Seeds: the Variant's type and the address it refers to.
    std::vector<std::pair<uint16_t, uint32_t>> seeds;
    // The position and volume Variants of each sound played: "pos <Integer> vol <SoundVolume|other>".
    std::vector<std::string> sound_args;

    void SetUp() override;
    // Tracing doubles over the ship procedures themselves, for tests of their callers:
    // "destroyed L", "arrival L F F", "stop_sounds", "move L".
    void double_own();

    uint32_t player(int p) const { return gm_rd32(me + me::Players) + PR::SIZE * (uint32_t)p; }
    uint32_t weapons(int p) const { return gm_rd32(me + me::PlayerWeapons) + PW::SIZE * (uint32_t)p; }
    uint32_t beam(int p) const { return gm_rd32(me + me::BeamStates) + BS::SIZE * (uint32_t)p; }
    uint32_t hist(int p, int k) const { return gm_rd32(me + me::ShipHistory) + PR::SIZE * (uint32_t)(p + 2 * k); }
    uint32_t sprite_def(int i) const;
    // A living ship at (x, y) with a hit box, full shield, speed and a sprite table
    // whose cell (t, r) holds sprite 10 + t + 5 r.
    void ship(int p, float x, float y, Box hitbox = {0, 10, 60, 50});
    int count(const std::string& prefix) const;           // trace lines starting with prefix
    std::vector<std::string> lines(const std::string& prefix) const;
    // The last trace line starting with prefix; "(none)" when there is none, so
    // that a missing call fails the comparison instead of reading past the list.
    std::string last(const std::string& prefix) const;
};

}  // namespace shipt
