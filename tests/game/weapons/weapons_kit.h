// Shared set-up of the player-weapon tests: Form1 with a zeroed Static block,
// the two-part shot pool and its counters, the players, their weapons, the
// position history and the beam states; SpriteDefs from 0;
// the image's literals and jump tables (two sets of values, so that a number
// written into the code instead of read shows); a scripted Rnd at its fixed
// slot that counts its draws; tracing doubles over every procedure of the
// other subsystems that the weapons call; sound buffers whose GetStatus
// answers per slot.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"

namespace wpt {

enum : uint32_t { RELEASE = 0x004D36D0u, UPDATE = 0x004D37C0u, CREATE = 0x004DD0F0u, GUN = 0x004E2C20u };
// SpriteDefs runs from index 1 (entries 1 To 8); the picture fields of the form.
enum : int32_t { SPR_COUNT = 9, SPR_SHOT0 = 3, SPR_BACKGROUND = 8 };  // SpriteDefs 0 To 8; ShotQuadsA = 3, 4, 5, 6
// Sound slots of the form's variables.
enum : int32_t {
    SND_FIRE0 = 11, SND_FIRE1 = 12, SND_EXTRA11 = 13, SND_KIND_TWO = 14, SND_FIRE_D = 2, SND_FIRE_B = 0,
    SND_FIRE_C = 1, SND_SLOTS = 3,
};

struct shot {
    int32_t kind = 0;
    float level = 0, strength = 0, vx = 0, vy = 0, x = 0, y = 0;
    int16_t active = -1;
    int32_t counter = 0, state = 0, owner = 0;
};

// The literal values of the two sets (set B differs in every value).
struct literals {
    float zero, trail_level, kind2_box, spark_far, spark_near, kind2_spark, extra1, extra2_y, extra3_y;
    float seg_offset, seg_speed, spark_vy;
    double right, bottom, trail_red, gun_y, chain_gun_x, spark_vx, spark_green;
};
extern const literals kLitA, kLitB;

class WeaponsTest : public ::testing::Test {
public:
    uint32_t me = 0, statics = 0, shots = 0, players = 0, weapons = 0, history = 0, beams = 0, defs = 0;
    uint32_t quads = 0, fire_base = 0;
    literals lit = kLitA;
    std::deque<float> rnd;            // the numbers Rnd answers, in order; then gi_rnd_irregular(rnd_draws)
    int rnd_draws = 0;                // draws so far (a test that resets it restarts the sequence)
    std::deque<int32_t> left_over;    // what the area hit answers, in order (empty: the full strength)
    std::deque<int16_t> found;        // what the overlap scan answers (empty: False)
    float angle = 0.0f;               // what the vector angle answers
    std::map<int32_t, bool> shoot;    // key rows whose SHOOT is held
    int32_t status[SND_SLOTS] = {0, 0, 0};  // GetStatus per sound slot
    int32_t on_error = 0;             // calls of __vbaOnError(-1)

    void SetUp() override;
    void set_literals(const literals& l);
    // Permutes the image's particle tables (entry i leads to body perm[i]).
    void tables(const int (&perm_a)[4], const int (&perm_b)[4]);

    uint32_t at(int p, int n) const { return gk_elem2(gk_fixed_sa(me + me::PlayerShots), p, n); }
    void put(int p, int n, const shot& s);     // writes the record and raises the highest used slot
    shot get(int p, int n) const;
    int32_t first_free(int p) const { return gm_rdi32(gk_fixed_elem(me + me::ShotFirstFree, p)); }
    int32_t highest(int p) const { return gm_rdi32(gk_fixed_elem(me + me::ShotHighestUsed, p)); }
    void set_counters(int p, int32_t first_free, int32_t highest);
    uint32_t player(int p) const { return gk_fixed_elem(me + me::Players, p); }
    uint32_t weapon(int p) const { return gk_fixed_elem(me + me::PlayerWeapons, p); }
    uint32_t sprite(int32_t i) const { return gk_elem(defs, i); }

    // The procedures, each checking the arguments it removes; the exit code (0 returned).
    int create(int32_t pool, int32_t kind, float x, float y, float vx, float vy, float level, float strength,
               int32_t owner);
    int release(int32_t pool, int32_t slot);
    int update(int32_t pool);
    int gun();
    // A ship ready to fire: alive, level `level`, ship kind `kind`, at (x, y), muzzle x 30, muzzles y1/y2 at tilt 2.
    void ship(int p, int32_t kind, int32_t level, float x, float y, int32_t y1, int32_t y2);
    // TrailPoints of `count` segments from 0, TrailCount = count - 1.
    uint32_t segments(int count);
    std::vector<std::string>& trace() { return gi_trace(); }
    std::vector<std::string> lines(const std::string& prefix) const;  // trace lines that start with prefix
};

std::string num(double v);

}  // namespace wpt
