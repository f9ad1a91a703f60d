// The SUPERNOVA fixture on top of the specials kit: the object table, the
// ships and their weapons, the Pyrocore particles, the projectile pool, the
// sound slots (the per-player ones with buffers that record SetVolume), the
// Ogg volume Declare, the SUPERNOVA key answered per frame and key row, and
// tracing doubles of every procedure the detonation calls. Rnd is scripted
// (the kit's irregular sequence unless a test queues values).
#pragma once
#include <functional>
#include "specials_kit.h"

namespace spk {

enum : int32_t {
    SND_BEAM0 = 1, SND_BEAM1 = 2, SND_A = 3, SND_B = 4, SND_EXP0 = 5, SND_EXP1 = 6, SND_EXP2 = 7, SND_SLOTS = 8,
    BEAM_BUFFERS = 2,
    MUSIC = 100, VOLUME = -300,
    BACKGROUND = 5,
    SHIP_PYROCORE = 0, SHIP_FORCE = 1, SHIP_CHAIN = 2,
    Q_MARKER = 8,
};

// One start of a sound: the slot, whether it was rewound (position 0) first,
// and the cell its volume Variant refers to (0 when it is no reference to a Long).
struct sound_call { int32_t slot; bool rewind; uint32_t volume_at; };

class SupernovaTest : public SpecialsTest {
public:
    int frame = 0;                                   // frames run by step()
    std::function<bool(int frame, int row)> key;     // SUPERNOVA of a key row held (none when empty)
    std::vector<sound_call> sounds;
    int key_calls = 0;

    void SetUp() override;
    // Slot i of ObjectTable in use with its hit box; ObjectHighestUsed raised to i.
    uint32_t object(int i, float x, float y, int w, int h, float hp = 5.0f, int score = 100, int exempt = 0);
    uint32_t obj(int i) const;
    uint32_t player(int p) const;
    uint32_t weapons(int p) const;
    uint32_t particle(int slot) const;
    // Ship p: a Pyrocore ship whose selected particle (slot) has `type`.
    void pyrocore(int p, int slot, int type, int32_t x = 100, int32_t y = 100);
    void ship_kind(int p, int kind) { gm_wr32(weapons(p) + rec::PlayerWeaponRecord::ShipKind, (uint32_t)kind); }
    // SUPERNOVA held on frame `from` (only then when once) for row `row`.
    void press(int row = 0) { key = [row](int, int r) { return r == row; }; }
    void press_once(int row = 0) {
        int at = frame;
        key = [row, at](int f, int r) { return r == row && f == at; };
    }
    void release() { key = nullptr; }
    // One call of the frame.
    gi_result step();
    bool running() const { return gm_rd16(me + me::BehaviourFlag) != 0; }
    int32_t timer() const { return gm_rdi32(me + me::SupernovaTimer); }
    // Frames run until the detonation is over (at most cap), the running one included.
    int run_out(int cap);
    float value(int i) const { return gm_rdf(me + me::SupernovaValues + 4u * (uint32_t)i); }
    float object_time(int i) const { return gm_rdf(me + me::SupernovaObjectTime + 4u * (uint32_t)i); }
    // Trace lines whose text starts with `prefix`.
    int count(const std::string& prefix) const;
};

}  // namespace spk
