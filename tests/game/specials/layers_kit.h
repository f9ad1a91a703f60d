// Set-up of the tests of the stage layers, on top of the specials kit: the
// ship, weapon, beam, Pyrocore, Force and object records, the key state, the
// stage colours, the sound table with scripted buffer status, and tracing
// doubles of the particle, spark, drifter, sound and object-scan procedures.
#pragma once
#include <deque>
#include "specials_kit.h"
#include "kit/array_desc.h"
#include "kit/kit.h"
#include "vbrt/variant.h"

namespace spk {

// One particle handed to the particle pool.
struct particle_call {
    float x, y, dx, dy, r, g, b;
    int32_t size, life;
    int32_t wait, kind;   // the Longs before and after the life
    float last;           // the last Single
};
// One bubble (drifter).
struct bubble_call { float x, y; int32_t size; };

class LayersTest : public SpecialsTest {
public:
    uint32_t players = 0, weapons = 0, beams = 0, pyro = 0, objects = 0, keys = 0;
    std::vector<particle_call> particles;
    std::vector<bubble_call> bubbles;
    std::vector<uint32_t> sparks_x;          // x of each spark
    std::vector<std::string> play_args;      // start, volume and the two last arguments of each play
    std::deque<int16_t> overlaps;            // answers of the object scan (0 when empty)
    int32_t buffer_status = 0;               // GetStatus of every sound buffer
    int status_calls = 0;

    void SetUp() override {
        SpecialsTest::SetUp();
        rnd_sequence = true;
        players = gi_declared_array("me", me, me::Players);
        weapons = gi_declared_array("me", me, me::PlayerWeapons);
        beams = gi_declared_array("me", me, me::BeamStates);
        pyro = gi_declared_array("me", me, me::PyrocoreParticles);
        objects = gi_declared_array("gd", 0, gd::ObjectTable);
        gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
        keys = gi_declared_array("gd", 0, gd::KeyState);
        // Ships well away from everything.
        for (int p = 0; p < 2; p++) {
            ship(p, -1000, -1000);
            box(p, 0, 20, 64, 50);
        }
        gm_wrf(gd::DataColorARed, 0.2f);
        gm_wrf(gd::DataColorAGreen, 0.4f);
        gm_wrf(gd::DataColorABlue, 0.6f);
        gm_wrf(gd::DataColorBRed, 0.0f);
        gm_wrf(gd::DataColorBGreen, 0.2f);
        gm_wrf(gd::DataColorBBlue, 0.4f);
        gm_wr32(me + me::StageBackgroundKind, 1);
        gm_wr32(gd::SoundVolume, (uint32_t)-200);
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            particle_call p{gk_arg_r4(a[1]), gk_arg_r4(a[2]), gm_rdf(a[3]), gm_rdf(a[4]), gm_rdf(a[5]), gm_rdf(a[6]),
                            gm_rdf(a[7]), (int32_t)a[8], gm_rdi32(a[10]), gm_rdi32(a[9]), gm_rdi32(a[11]),
                            gm_rdf(a[12])};
            particles.push_back(p);
            return 0u;
        });
        gi_trace_form1(f1::g_0050F670, "bubble", "ffL", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            bubbles.push_back({gk_arg_r4(a[1]), gk_arg_r4(a[2]), gm_rdi32(a[3])});
            return 0u;
        });
        gi_trace_form1(f1::g_004EA610, "spark", "LfFFFFFFLI", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            sparks_x.push_back(a[2]);
            return 0u;
        });
        gi_trace_form1(f1::g_004C5EE0, "scan", "vvLLLI", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            int16_t v = 0;
            if (!overlaps.empty()) { v = overlaps.front(); overlaps.pop_front(); }
            gm_wr16(a[6], (uint16_t)v);
            return 0u;
        });
        gi_trace_form1(f1::g_004EEAA0, "play", "LL....", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            auto v = [](uint32_t var) {
                const uint16_t vt = gm_rd16(var);
                if (vt == VT_ERROR) return std::string("missing");
                if (vt == VT_I2) return "i2 " + std::to_string((int16_t)gm_rd16(var + 8));
                if (vt == (VT_I4 | VT_BYREF) && gm_rd32(var + 8) == gd::SoundVolume) return std::string("volume");
                return "type " + std::to_string(vt);
            };
            play_args.push_back(v(a[3]) + " " + v(a[4]) + " " + v(a[5]) + " " + v(a[6]));
            return 0u;
        });
        gi_trace_form1(f1::g_004EEF50, "stop", "L");
    }
    uint32_t player(int p) const { return players + rec::PlayerRecord::SIZE * (uint32_t)p; }
    uint32_t weapon(int p) const { return weapons + rec::PlayerWeaponRecord::SIZE * (uint32_t)p; }
    uint32_t object(int i) const { return objects + rec::ObjectRecord::SIZE * (uint32_t)i; }
    void ship(int p, float x, float y) {
        gm_wrf(player(p) + rec::PlayerRecord::ShipX, x);
        gm_wrf(player(p) + rec::PlayerRecord::ShipY, y);
    }
    void box(int p, int32_t l, int32_t t, int32_t r, int32_t b) {
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxLeft, (uint32_t)l);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxTop, (uint32_t)t);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxRight, (uint32_t)r);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxBottom, (uint32_t)b);
    }
    // Sound on with `slots` slots of one buffer each, all answering buffer_status.
    void sounds(int slots) {
        gm_wr16(gd::SoundEnabled, GK_TRUE);
        uint32_t sa = gi_declared_dyn("gd", 0, gd::SoundBuffers, (uint32_t)slots);
        gm_wr32(gd::SoundHighestSlot, (uint32_t)(slots - 1));
        for (int k = 0; k < slots; k++) {
            uint32_t buf = gi_object("DirectSoundBuffer",
                                     {gi_method(0x34, "GetStatus", "L", [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                         status_calls++;
                                         gm_wr32(a[1], (uint32_t)buffer_status);
                                         return 0u;
                                     })});
            uint32_t arr = kit_sa_new(0x240, 4, {{1, 0}});
            gm_wr32(kit_sa_data(arr), buf);
            gm_wr32(kit_sa_data(sa) + rec::SoundSlotRecord::SIZE * (uint32_t)k, arr);
        }
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : trace) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // Packed colour as the colour procedure makes it from components 0..1.
    static uint32_t argb(float r, float g, float b, float a) {
        auto c = [](float v) { return (uint32_t)std::lrint(v * 255.0); };
        return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
    }
};

}  // namespace spk
