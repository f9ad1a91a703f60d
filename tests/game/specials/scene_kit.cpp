/*
 * Builds the guest memory that the scene procedure runs on and swaps its outside calls for
 * recording doubles. SetUp fills the constants, tables, settings and fake objects; a test then
 * calls start to arm a scene and pass to run the procedure once. What the procedure asks for lands
 * in particles, sounds and strips, while the shared trace keeps one line per recorded call, so
 * tests can check order across different kinds of call. Nothing here clears those recordings
 * between passes, so a test that measures a single frame clears them first.
 */
#include "scene_kit.h"
#include <cmath>
#include "vbrt/variant.h"

namespace spk {

// SceneTest::table uses positions in this array as body numbers, so reordering the entries would
// change which body each test's scene runs.
const uint32_t kBodies[BODY_ADDRS] = {0x538DD1u, 0x539D0Au, 0x53A4AAu, 0x53A69Bu,
                                      0x53B1C4u, 0x53B5D4u, 0x53B620u, 0x53D0D8u};

namespace {

// The constants of the scenes: round values under which every frame number
// and position of the tests can be worked out by hand.
const std::vector<pool_value> kScenePool = {
    {0x4023C8, false, 4.0},     // climb per frame; tear drop range; offsets
    {0x40440C, false, 400.0},   // spark height
    {0x4038E0, false, 0.5},     // spark chance; red flash chance
    {0x4026A8, false, 100.0},   // sweep scale
    {0x402634, false, -100.0},  // sweep offset
    {0x40394C, false, 10.0},
    {0x4026C0, false, 20.0},
    {0x40378C, false, 30.0},
    {0x401888, false, 40.0},
    {0x401848, false, 8.0},
    {0x40171C, false, 6.0},
    {0x403790, false, 3.0},
    {0x40250C, false, 5.0},
    {0x401748, false, 7.0},
    {0x401860, true, 0.25},     // jet green
    {0x4013F0, true, 0.5},      // jet blue
    {0x401870, true, 10.0},     // fade divisor
    {0x4045D0, false, 50.0},    // cruise jets behind the ship
    {0x401854, false, 1.5},
    {0x402614, false, -3.0},
    {0x4045CC, false, 0.1},     // explosion sound chance
    {0x4024B8, false, 3.0},     // explosion slots; base tear drop
    {0x4045C8, false, 550.0},
    {0x403944, false, 0.0},
    {0x4016C8, true, 2.0},
    {0x402648, true, 4.0},
    {0x402668, true, 30.0},     // time-scale divisor
    {0x402540, true, 10.0},
    {0x4045C0, true, 1600.0},   // tear column range (not the screen width, so that a fixed 800 shows)
    {0x4023AC, false, 20.0},    // left edge
    {0x401730, true, 0.5},      // shield drain
    {0x401840, true, 100.0},    // glow alpha divisor
    {0x4045B8, false, 0.1},     // flash chance
    {0x4045B0, true, 10000.0},  // thunder frequency range
    {0x4044C8, true, 11025.0},  // thunder frequency base
    {0x4045A8, true, 25.0},     // flash glow divisor
    {0x4045D8, true, 60.0},     // ripple y period
    {0x401398, true, 1.0},      // ripple u0 = 1 / 1024
    {0x402FA8, true, 1024.0},
    {0x402FB0, false, 1024.0},  // texture size
    {0x402FB4, false, 1024.0},
};

SceneTest* g_t = nullptr;

// Reads a guest Variant as a Long: the type word is at offset 0 and the value, or the pointer to
// it, at offset 8. ref tells the caller whether it came by reference, which the sound tests check.
int32_t variant_long(uint32_t v, bool* ref) {
    uint16_t vt = gm_rd16(v);
    *ref = (vt & VT_BYREF) != 0;
    // A missing argument has exactly this type and counts as 0, with ref false. It must be caught
    // before the value is read, since offset 8 then holds an error code.
    if (vt == VT_ERROR) return 0;
    if (*ref) return gm_rdi32(gm_rd32(v + 8));
    // An Integer fills only 16 bits of the value, so it is read at that width and sign-extended; a
    // 32-bit read would take in the bytes after it.
    if ((vt & 0xFF) == VT_I2) return gm_rdi16(v + 8);
    return gm_rdi32(v + 8);
}

}  // namespace

// The base set-up runs first because everything below writes into the guest memory and trace it
// provides. Tests override single settings afterwards, for example StageBackgroundKind 0 for a
// scene that draws nothing.
void SceneTest::SetUp() {
    SpecialsTest::SetUp();
    rnd_sequence = true;
    g_t = this;
    pool(kScenePool);
    gi_import("__vbaNew2");
    table({0, 1, 2, 3, 4, 5, 6, 7});
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::ShipHistory);
    gi_declared_array("me", me, me::ShotHighestUsed);
    gi_declared_array("me", me, me::PlayerShots);
    uint32_t snd = gi_declared_array("me", me, me::SndExplosion);
    // Slots 10, 11 and 12 differ from the three scene slots 3, 4 and 5, so a recorded slot number
    // tells which cell it came from.
    for (uint32_t k = 0; k < 3; k++) gm_wr32(snd + 4 * k, 10 + k);
    uint32_t cos = gi_declared_array("me", me, me::CosTable);
    // One Single per whole degree, 0 to 359, from the same table_cos the tests use, so expected
    // positions can be compared exactly.
    for (int d = 0; d < 360; d++) gm_wrf(cos + 4u * (uint32_t)d, table_cos(d));
    gm_wr32(me + me::SndItemSpecial, SLOT_ITEM);
    gm_wr32(me + me::SndScriptedA, SLOT_SCRIPTED_A);
    gm_wr32(me + me::SndScriptedB, SLOT_SCRIPTED_B);
    gm_wr32(gd::SoundVolume, 3000);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(me + me::StageBackgroundKind, 1);

    gi_form1_double(f1::g_004EA7E0, "particle", 12, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The two position arguments and the size arrive by value; the others are pointers and are
        // read during the call, while their targets still hold this particle's values.
        particle p{gk_arg_r4(a[1]), gk_arg_r4(a[2]), gm_rdf(a[3]), gm_rdf(a[4]), gm_rdf(a[5]), gm_rdf(a[6]),
                   gm_rdf(a[7]), (int32_t)a[8], gm_rdi32(a[9]), gm_rdi32(a[10]), gm_rdi32(a[11]), gm_rdf(a[12])};
        particles.push_back(p);
        trace.push_back("particle");
        return 0u;
    });
    gi_form1_double(f1::g_004EEAA0, "sound", 6, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        sound s{};
        s.slot = gm_rdi32(a[1]);
        s.flags = gm_rdi32(a[2]);
        s.volume = variant_long(a[4], &s.volume_ref);
        s.freq = variant_long(a[5], &s.freq_ref);
        bool ref = false;
        // A missing start position passes as well, because variant_long turns it into 0.
        EXPECT_EQ(variant_long(a[3], &ref), 0);  // start position 0
        EXPECT_EQ(gm_rd16(a[6]), VT_ERROR);       // pan missing
        sounds.push_back(s);
        trace.push_back("sound " + std::to_string(s.slot));
        return 0u;
    });
    gi_trace_form1(f1::g_0051EA00, "restart_save", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
        // Adds a second line with the scene flag as it stands during the save. A test finds
        // "restart_save 0" and expects "scene off" right after it, which proves the flag was
        // cleared first.
        trace.push_back(gk_is_true16(me + me::ScriptSceneFlag) ? "scene on" : "scene off");
        return 0u;
    });
    gi_trace_form1(f1::g_004A9FA0, "screen_reset", "");
    gi_trace_form1(f1::g_00529870, "rumble", "LLL");
    gi_trace_form1(f1::g_004EABE0, "burst", "FFFF");
    gi_trace_form1(f1::g_004EDAE0, "sparks", "LvvvLLI");
    // The key names: "K<main>/<alt>".
    gi_form1_double(f1::g_00559400, "keyname", 3, [](guest_cpu*, const std::vector<uint32_t>& a) {
        std::string s = "K" + std::to_string(gm_rdi32(a[1])) + "/" + std::to_string(gm_rdi32(a[2]));
        gm_wr32(a[3], kit_bstr(s.c_str()));
        return 0u;
    });

    // A fake back buffer and overlay texture: copies and device contexts are recorded.
    auto surf = [this](const char* label) {
        return gi_object(
            "Surface",
            {{0x18, "Blt", ".....", [this, label](guest_cpu*, const std::vector<uint32_t>& a) {
                  std::string l = std::string("Blt ") + label + " dst";
                  for (int k = 0; k < 4; k++) l += " " + std::to_string(gm_rdi32(a[1] + 4u * k));
                  // back is read through this when the copy happens, not when the lambda is made;
                  // the back surface is itself built by this lambda, before back has a value.
                  l += std::string(" from ") + (a[2] == back ? "back" : "?");
                  for (int k = 0; k < 4; k++) l += " " + std::to_string(gm_rdi32(a[3] + 4u * k));
                  l += " flags " + std::to_string(a[4]);
                  trace.push_back(l);
                  return 0u;
              }},
             {0x68, "GetDC", ".", [](guest_cpu*, const std::vector<uint32_t>& a) {
                  // A fixed handle, which ReleaseDC writes to the trace, so a test can see that
                  // the context handed out is the one given back.
                  gm_wr32(a[1], 0x1234);
                  return 0u;
              }},
             {0xB0, "ReleaseDC", ".", [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  trace.push_back("ReleaseDC " + std::to_string(a[1]));
                  return 0u;
              }}},
            64, label);
    };
    back = surf("back");
    texture = surf("texture");
    gm_wr32(me + me::BackBuffer, back);
    uint32_t r = sprite(Q_OVERLAY);
    gm_wr32(r + rec::SpriteDefRecord::Surface, texture);
    // The overlay's source size, 1024 by 512, is where the "dst 0 0 1024 512" of the lightning
    // tests' Blt lines comes from.
    gm_wr32(r + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Right, 1024);
    gm_wr32(r + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Bottom, 512);

    auto rec_line = [this](const char* name, int n) {
        // name and n are captured by value because the returned lambda runs long after rec_line
        // has returned. Arguments are printed signed, from a[1] on.
        return [this, name, n](guest_cpu*, const std::vector<uint32_t>& a) {
            std::string line = name;
            for (int k = 1; k <= n; k++) line += " " + std::to_string((int32_t)a[k]);
            trace.push_back(line);
            return 0u;
        };
    };
    device = gi_object("Device", {
        {0x98, "SetRenderState", 2, 0, rec_line("rs", 2)},
        {0xA4, "SetTextureStageState", 3, 0, rec_line("tss", 3)},
        {0xA0, "SetTexture", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
             trace.push_back(std::string("texture ") + std::to_string(a[1]) + (a[2] == texture ? " overlay" : " ?"));
             return 0u;
         }},
        {0x38, "DrawPrimitive", 5, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
             strip s{a[1], a[2], a[4], a[5], {}};
             s.v.resize(a[4]);
             // Each vertex is 32 bytes, the eight 4-byte fields of tl_vertex. They are copied at
             // once, so later writes to the guest's vertices leave the recorded strip unchanged.
             for (size_t k = 0; k < s.v.size(); k++) gmem_read(&s.v[k], a[3] + 32u * (uint32_t)k, 32, "strip");
             strips.push_back(s);
             trace.push_back("prim");
             // Read at the time of the call, so a test can set prim_status after SetUp to make the
             // draw report another result.
             return prim_status;
         }},
    });
    gm_wr32(gd::Direct3DDeviceObject, device);
    directx = gi_object("DirectX7", {{0xDC, "CreateD3DTLVertex", 9, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        tl_vertices++;
        // Moves the eight arguments as raw 32-bit words into the vertex at a[9]; floats and
        // colours keep their exact bits, with no conversion.
        for (uint32_t k = 0; k < 8; k++) gm_wr32(a[9] + 4u * k, a[1 + k]);
        return 0u;
    }}});
    gm_wr32(gd::DirectXObject, directx);
    gi_proc_double(0x577E70u, "colour", 4, 0x4DFFFFFFu);  // the packed colour
    dsb = gi_object("DSBuffer", {{0x34, "GetStatus", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        get_status_calls++;
        gm_wr32(a[1], dsb_status);
        return 0u;
    }}});
}

// Entries below BODY_ADDRS are body numbers and become addresses; larger ones are written as they
// are. With {0, 1, 2, 2, 4, 5, 6, 7}, scene 3 runs body 2. A list shorter than the previous one
// leaves the later entries of the table in place.
void SceneTest::table(std::initializer_list<uint32_t> order) {
    std::vector<uint32_t> t;
    for (uint32_t i : order) t.push_back(i < BODY_ADDRS ? kBodies[i] : i);
    uint32_t a = lit::SceneJumpTable;
    for (uint32_t v : t) { gm_wr32(a, v); a += 4; }
}

// The procedure takes the pass number by reference, so it is put in a fresh guest cell and the
// cell's address is passed after me.
gi_result SceneTest::pass(int32_t p) {
    uint32_t cell = kit_alloc(4);
    gm_wr32(cell, (uint32_t)p);
    return gi_run(0x538CF0, {me, cell});
}

// Sets only the two flags and the scene number. The timer is left alone: the procedure resets it
// when it next runs with SceneActive set, which is also how tests restart a scene midway.
void SceneTest::start(int32_t scene) {
    gm_wr16(me + me::ScriptSceneFlag, GK_TRUE);
    gm_wr16(me + me::SceneActive, GK_TRUE);
    gm_wr32(me + me::ScriptSceneValue, (uint32_t)scene);
}

int SceneTest::count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : trace) n += l == line;
    return n;
}
// A line shorter than the prefix doesn't count, since compare then sees two unequal strings.
int SceneTest::count_prefix(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : trace) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

void SceneTest::sound_slots(int slots, bool with_buffer) {
    uint32_t sa = gi_declared_dyn("gd", 0, gd::SoundBuffers, (uint32_t)slots);
    // The highest index, not the count: 6 slots give 5.
    gm_wr32(gd::SoundHighestSlot, (uint32_t)(slots - 1));
    // Offset 12 of a 32-bit SAFEARRAY descriptor holds the pointer to its elements.
    uint32_t data = gm_rd32(sa + 12);
    // Slot SLOT_SCRIPTED_B is 5, so at least 6 slots are needed; with fewer, writing its record
    // would run past the array, and no buffer is installed.
    if (with_buffer && slots > (int)SLOT_SCRIPTED_B) {
        uint32_t rec_ = data + rec::SoundSlotRecord::SIZE * SLOT_SCRIPTED_B;
        // Each slot record has its own dynamic array of buffers; this one gets a single element,
        // which holds the fake buffer.
        uint32_t bufs = gi_declared_dyn("rec.SoundSlotRecord", rec_, rec::SoundSlotRecord::Buffers, 1);
        gm_wr32(gm_rd32(bufs + 12), dsb);
    }
}

}  // namespace spk
