// Set-up of the scripted-scene tests on top of the specials kit: the scene
// procedure's table of scenes, Players and the ship history, the cosine
// table, the constant pool of the scenes, and recording doubles of the
// particle pool, the sounds, the restart save, the rumble, the key names, a
// fake back buffer and overlay texture and a recording Direct3D device.
#pragma once
#include <string>
#include <vector>
#include "specials_kit.h"

namespace spk {

// One particle asked of the pool.
struct particle {
    float x, y, dx, dy, r, g, b;
    int32_t size, p9, life, kind;
    float p12;
};
// One sound asked of the media layer: the slot, flags, the volume (by
// reference to SoundVolume or as a Long) and the frequency (0 when missing).
struct sound {
    int32_t slot, flags;
    bool volume_ref;
    int32_t volume;
    bool freq_ref;
    int32_t freq;
};
// One strip drawn by the device, with its vertices as they stood.
struct tl_vertex { float sx, sy, sz, rhw; uint32_t color, specular; float tu, tv; };
struct strip {
    uint32_t type, format, count, flags;
    std::vector<tl_vertex> v;
};

enum : uint32_t {
    BODY_ADDRS = 8,
    SLOT_ITEM = 3, SLOT_SCRIPTED_A = 4, SLOT_SCRIPTED_B = 5,  // sound slots of the scenes' cells
};
extern const uint32_t kBodies[BODY_ADDRS];   // the eight body addresses, ascending

class SceneTest : public SpecialsTest {
public:
    std::vector<particle> particles;
    std::vector<sound> sounds;
    std::vector<strip> strips;
    int tl_vertices = 0;
    uint32_t back = 0, texture = 0, device = 0, directx = 0, dsb = 0;
    uint32_t dsb_status = 0;          // what GetStatus answers
    uint32_t prim_status = 0;         // what DrawPrimitive answers
    int get_status_calls = 0;

    void SetUp() override;
    // The table of scenes: scene v runs body order[v].
    void table(std::initializer_list<uint32_t> order);
    gi_result pass(int32_t p);         // one call of the scene procedure with that pass
    void start(int32_t scene);         // what the interpreter does to start a scene
    uint32_t ship(int i) const { return gm_rd32(me + me::Players) + rec::PlayerRecord::SIZE * (uint32_t)i; }
    float ship_x(int i) const { return gm_rdf(ship(i) + rec::PlayerRecord::ShipX); }
    float ship_y(int i) const { return gm_rdf(ship(i) + rec::PlayerRecord::ShipY); }
    int32_t ship_l(int i, uint32_t off) const { return gm_rdi32(ship(i) + off); }
    int count(const std::string& line) const;   // trace lines equal to line
    int count_prefix(const std::string& prefix) const;
    // SoundBuffers with `slots` slots, slot SLOT_SCRIPTED_B holding the fake buffer.
    void sound_slots(int slots, bool with_buffer);
};

}  // namespace spk
