/*
 * Builds the world one detonation frame runs in and records what that frame does to it. SetUp
 * fills the tables, sound slots and volumes and puts doubles in place of the called procedures,
 * which append to the shared trace in call order. A test then places objects and ships, sets the
 * key callback and calls step or run_out. The frame counter ties these together: the key double
 * passes it to the callback, and step raises it after the run. Results are read back from guest
 * memory, from the trace or from the sounds list.
 */
#include "supernova_kit.h"
#include "game/specials/specials_internal.h"
#include "vbrt/variant.h"

namespace spk {

namespace {
// Image constants under which the detonation's frame numbers are round.
const std::vector<pool_value> kSupernovaPool = {
    {0x4016D0, false, 1.0},     // countdown step
    {0x401400, false, 0.0},     // threshold
    {0x4044C8, true, 10.0},     // damage
    {0x4023C8, false, 3.0},     // ring end margin; marker limit
    {0x4024B4, false, 4.0},     // ring growth
    {0x401738, false, 2.0},     // ring turn
    {0x401410, false, 100.0},   // last value of the shock's particles
    {0x401718, false, 8.0},     // marker half size; the dash's spark box
    {0x402668, true, 20.0},     // time after the strike's last arrival
    {0x402388, false, 90.0},    // flight angle scale
    {0x401898, true, 10.0},     // flight particle offset
    {0x4016B0, true, 900.0},    // end of the dash's launch
    {0x401848, false, 16.0},    // ship above the crossed centre
    {0x402378, false, 100.0},   // ShipX per crossing frame
    {0x401768, false, 4.0},     // jolt scale
    {0x4016C8, true, 2.0},      // trail spread divisor
    {0x401730, true, 0.1},      // afterimage alpha step
    {0x404488, true, 4.5},      // return degrees per frame
    {0x4024B8, false, 10.0},    // Force kind range
    {0x4024B0, false, 0.0},     // Force kind base
};
}  // namespace

// The base SetUp must run first. The members frame, sounds, key and key_calls are not reset here,
// so a test that calls TearDown and SetUp again for its next row carries them over; press_once
// still works there because it reads the current frame.
void SupernovaTest::SetUp() {
    SpecialsTest::SetUp();
    rnd_sequence = true;
    pool(kSupernovaPool);
    script_rnd({});
    // The site outlives a single test, so its log state is cleared for tests that count the logged
    // lines.
    spc::sn_object_site.logged = 0;
    gi_declared_array("gd", 0, gd::ObjectTable);
    // An index of -1 means an empty table; object() raises it as slots are filled.
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::PlayerWeapons);
    gi_declared_array("me", me, me::PyrocoreParticles);
    gi_declared_array("me", me, me::PoolB);
    uint32_t cos = gi_declared_array("me", me, me::CosTable);
    // Filled from the same table_cos the tests use for their expected positions, so both sides
    // round alike.
    for (int d = 0; d < 360; d++) gm_wrf(cos + 4u * (uint32_t)d, table_cos(d));
    uint32_t exp = gi_declared_array("me", me, me::SndExplosion);
    for (int k = 0; k < 3; k++) gm_wr32(exp + 4u * (uint32_t)k, (uint32_t)(SND_EXP0 + k));
    uint32_t beam = gi_declared_array("me", me, me::SndBeamB);
    gm_wr32(beam, SND_BEAM0);
    gm_wr32(beam + 4, SND_BEAM1);
    gm_wr32(me + me::SndSupernovaA, SND_A);
    gm_wr32(me + me::SndSupernovaB, SND_B);
    gm_wr32(me + me::QuadObjectMarker, Q_MARKER);
    gm_wr32(me + me::StageBackgroundKind, BACKGROUND);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(gd::MusicVolume, MUSIC);
    gm_wr32(gd::SoundVolume, (uint32_t)VOLUME);
    gm_wr32(gd::LastPlayerIndex, 0);
    // The sound slots; the per-player ones hold buffers that trace SetVolume.
    uint32_t slots = gi_declared_dyn("gd", 0, gd::SoundBuffers, SND_SLOTS);
    gm_wr32(gd::SoundHighestSlot, SND_SLOTS - 1);
    // Only slots 1 and 2 get buffers. Their labels give trace lines such as "beam2_1.SetVolume
    // -300".
    for (int s : {(int)SND_BEAM0, (int)SND_BEAM1}) {
        uint32_t arr = kit_sa_new(0x240, 4, {{BEAM_BUFFERS, 0}});
        for (int b = 0; b < BEAM_BUFFERS; b++) {
            std::string label = "beam" + std::to_string(s) + "_" + std::to_string(b);
            uint32_t buf = gi_object("DirectSoundBuffer", {gi_method(0x50, "SetVolume", "v", nullptr, 0, true),
                                                           gi_method(0x34, "GetStatus", "L", nullptr, 0, true)},
                                     64, gi_name(label));
            gm_wr32(gk_elem(arr, b), buf);
        }
        // Offset 12 of a 32-bit SAFEARRAY holds its data pointer, so slot 2 lies two record sizes
        // past it.
        uint32_t r = gm_rd32(slots + 12) + rec::SoundSlotRecord::SIZE * (uint32_t)s;
        gm_wr32(r + rec::SoundSlotRecord::Buffers, arr);
        // This field is the last index, not the count: 1 for two buffers.
        gm_wr32(r + rec::SoundSlotRecord::BufferUpper, BEAM_BUFFERS - 1);
    }

    gi_declares();
    gi_declare_double("SetOggVolume", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        trace.push_back("ogg " + std::to_string((int32_t)a[0]));
        return 0u;
    });
    gi_form1_double(f1::g_005501C0, "key", 2, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        key_calls++;
        // An unset callback answers "not held", but the query still counts in key_calls.
        bool down = key && key(frame, gm_rdi32(a[1]));
        gm_wr16(a[2], down ? GK_TRUE : GK_FALSE);
        return 0u;
    });
    gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // A Variant keeps its type at offset 0 and its value, or the pointer of a by-reference
        // one, at offset 8.
        const bool by_ref = gm_rd16(a[4]) == (VT_I4 | VT_BYREF);
        const bool from_start = gm_rd16(a[3]) == VT_I2 && gm_rdi16(a[3] + 8) == 0;  // position 0 given
        sounds.push_back({gm_rdi32(a[1]), from_start, by_ref ? gm_rd32(a[4] + 8) : 0u});
        return 0u;
    });
    gi_trace_form1(f1::g_004DD3D0, "next_particle", "L");
    gi_trace_form1(f1::g_0050C790, "stop_loops", "");
    gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF");
    gi_trace_form1(f1::g_004EA920, "fill", "FFFFFFFvLL");
    gi_trace_form1(f1::g_004EABE0, "burst", "FFFF");
    gi_trace_form1(f1::g_0050F750, "score", "vfffL");
    gi_trace_form1(f1::g_004A9FA0, "screen_reset", "");
    gi_trace_form1(f1::g_005060E0, "quad_place", "Lff");
    // Frees the slot as well as tracing the call, so later frames pass over it. ObjectHighestUsed
    // stays as it was.
    gi_trace_form1(f1::g_004AC810, "remove", "v", [](guest_cpu*, const std::vector<uint32_t>& a) {
        uint32_t o = gk_fixed_elem(gd::ObjectTable, (int32_t)a[1]);
        gm_wr16(o + rec::ObjectRecord::InUse, 0);
        gm_wr16(o + rec::ObjectRecord::Dying, 0);
        for (uint32_t k = 0; k < 96; k += 4) gm_wr32(o + k, 0);
        return 0u;
    });
}

uint32_t SupernovaTest::obj(int i) const { return gk_fixed_elem(gd::ObjectTable, i); }
uint32_t SupernovaTest::player(int p) const { return gk_fixed_elem(me + me::Players, p); }
uint32_t SupernovaTest::weapons(int p) const { return gk_fixed_elem(me + me::PlayerWeapons, p); }
uint32_t SupernovaTest::particle(int s) const { return gk_fixed_elem(me + me::PyrocoreParticles, s); }

// Dying, DeathMode and StateTimer are left alone, so a test that needs them sets them afterwards.
uint32_t SupernovaTest::object(int i, float x, float y, int w, int h, float hp, int score, int exempt) {
    uint32_t o = obj(i);
    gm_wr16(o + rec::ObjectRecord::InUse, GK_TRUE);
    gm_wrf(o + rec::ObjectRecord::X, x);
    gm_wrf(o + rec::ObjectRecord::Y, y);
    gm_wr32(o + rec::ObjectRecord::HitWidth, (uint32_t)w);
    gm_wr32(o + rec::ObjectRecord::HitHeight, (uint32_t)h);
    gm_wrf(o + rec::ObjectRecord::HitPoints, hp);
    gm_wr32(o + rec::ObjectRecord::ScoreValue, (uint32_t)score);
    gm_wr32(o + rec::ObjectRecord::BlastExempt, (uint32_t)exempt);
    // Raised but never lowered, so slots can be filled in any order: slot 3 and then slot 1 leaves
    // 3, and the gaps count as free slots.
    if (gm_rdi32(gd::ObjectHighestUsed) < i) gm_wr32(gd::ObjectHighestUsed, (uint32_t)i);
    return o;
}

// Can be called again after a detonation to make the particle present with its type once more. The
// ship's own position is not set.
void SupernovaTest::pyrocore(int p, int slot, int type, int32_t x, int32_t y) {
    ship_kind(p, SHIP_PYROCORE);
    gm_wr32(player(p) + rec::PlayerRecord::SelectedParticle, (uint32_t)slot);
    uint32_t q = particle(slot);
    gm_wr16(q + rec::PyrocoreParticleRecord::Present, GK_TRUE);
    gm_wr32(q + rec::PyrocoreParticleRecord::ParticleType, (uint32_t)type);
    gm_wr32(q + rec::PyrocoreParticleRecord::X, (uint32_t)x);
    gm_wr32(q + rec::PyrocoreParticleRecord::Y, (uint32_t)y);
}

gi_result SupernovaTest::step() {
    gi_result r = gi_run(0x52A230, {me});
    // Raised after the run, so the key callback sees 0 on the first step, while a test reading
    // frame afterwards sees 1.
    frame++;
    return r;
}

int SupernovaTest::run_out(int cap) {
    int n = 0;
    // The body runs before the test because the flag is still clear ahead of the press frame. A
    // result equal to cap can mean the detonation is still running.
    do {
        step();
        n++;
    } while (running() && n < cap);
    return n;
}

int SupernovaTest::count(const std::string& prefix) const {
    int n = 0;
    // Matches only at the start of a line, so "particle" does not count "next_particle", but
    // "remove 1" would also count "remove 10".
    for (const std::string& l : trace) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

}  // namespace spk
