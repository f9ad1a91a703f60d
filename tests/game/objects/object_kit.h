// Set-up of the object tests on top of the gun kit (itself on the script
// kit): ObjectTypes with parts, objects with parts and solid outlines, the
// constants of the object update and the area hit, and tracing doubles over
// the services these procedures call: sparks, bursts, points, particles,
// shock rings, sounds, rumble and the object creation. Both jump tables
// (DeathMode in the order of the bodies, FireMode with the chosen map below),
// the Params template and the facing and random-gun constants are written.
#pragma once
#include <string>
#include <vector>
#include "../scripts/fire_kit.h"

namespace obk {

// One part as a test describes it.
struct part {
    float ox = 0, oy = 0;
    int32_t set = 0, entry = 0;
    float hp = 1.0f;
    bool visible = true, damages_object = false, vital = false, armoured = false;
    int32_t blast = 0;
    int32_t gun_type = 0, fire_mode = 0;
};

enum : uint32_t {
    NEW_OBJECT = 0x575FF0u, AREA_HIT = 0x4C3E10u, UPDATE = 0x4B5850u,
    // The death-sequence bodies (the DeathMode table holds them in this order) and the fire-mode bodies.
    B_FROZEN = 0x4B5A4Au, B_SPLIT = 0x4B5E8Fu, B_DELAYED = 0x4B71C9u, B_FRAGMENTS = 0x4B8117u,
    B_FINAL = 0x4B9394u, B_AREA_BLAST = 0x4BCF9Bu, B_IMPLOSION = 0x4BDFEBu, B_PART_BY_PART = 0x4BFF78u,
    B_EVERY25 = 0x4C2F38u, B_EVERY50 = 0x4C3091u, B_EVERY100 = 0x4C31EAu, B_ONCE = 0x4C345Fu,
    B_RANDOM_A = 0x4C2A3Au, B_RANDOM_B = 0x4C2BE4u, B_RANDOM_C = 0x4C2D8Eu,
};
// The chosen fire-mode map: FireMode m reaches entry m - 1 of the table.
enum : int32_t { FM_EVERY50 = 1, FM_EVERY25 = 2, FM_EVERY100 = 3, FM_ONCE = 4, FM_RANDOM_C = 5, FM_RANDOM_A = 6,
                 FM_RANDOM_B = 7 };

class ObjectTest : public sct::FireTest {
public:
    uint32_t types = 0;
    void SetUp() override;
    // Image i: source rectangle (0, 0)-(w, h) with a solid outline over all of it.
    void solid_image(int i, int32_t w, int32_t h, bool quad = false);
    // Object k (in use, alive) at (x, y) with a hit box w x h and the parts given.
    uint32_t put(int k, float x, float y, int32_t w, int32_t h, const std::vector<part>& ps);
    uint32_t part_at(int k, int j) const;
    // ObjectTypes: n records whose hit boxes are 10 x (k + 1) * 4.
    void object_types(int n);
    // One call of the area hit; the values it reports back.
    struct hit_result { int32_t hit_object; int16_t deflected; int32_t remaining; };
    hit_result area_hit(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int16_t sparks = 0,
                        int16_t piercing = 0, int32_t excluded = -1, int32_t player = 0);
    // The trace lines that start with `name `.
    std::vector<std::string> lines(const std::string& name) const;
};

}  // namespace obk
