/*
 * Builds the world the ship tests run in: constants at their fixed addresses, the form's arrays
 * and statics, a sprite table, and doubles for the routines that the ship code calls. A double
 * writes a trace line, and some also take their answer from a member such as held, scan_answer or
 * rnd_script, or store arguments in a list. A test therefore calls SetUp first, then places ships
 * and sets answers, runs a routine, and reads guest memory and the trace. SetUp may be called
 * again within a test and discards what was set before.
 */
#include "ships_kit.h"
#include <cmath>
#include <cstring>
#include "machine/cpu.h"
#include "machine/gmem.h"
#include "vbrt/variant.h"

namespace shipt {

namespace {
// The address is where the game code reads the constant, so a test's expected value and the code's
// operand come from the same table entry.
struct s_const { uint32_t addr; float v; };
struct d_const { uint32_t addr; double v; };
// The cap value 0x4037B0 (163.5) differs from the full charge 165.0 the code writes.
const s_const kSingles[] = {
    {0x401400, 0.0f},  {0x4016D0, 1.0f},  {0x401718, 64.0f}, {0x40171C, 12.0f}, {0x401738, 2.0f},
    {0x401750, 5.0f},  {0x401754, 48.0f}, {0x401768, 40.0f}, {0x4017F8, 1.5f},  {0x401848, 32.0f},
    {0x401850, 80.0f}, {0x401868, 16.0f}, {0x4023C8, 10.0f}, {0x4024A8, 24.0f}, {0x4024B4, 3.0f},
    {0x4024B8, 0.75f}, {0x40250C, 6.0f},  {0x402524, 20.0f}, {0x402614, 7.0f},  {0x40268C, 1000.0f},
    {0x4026C0, 26.0f}, {0x403788, 38.0f}, {0x40378C, 8.0f},  {0x403790, 4.5f},  {0x4037B0, 163.5f},
    {0x4037B4, 104.0f}, {0x4037B8, 90.0f},
};
// The field's right and bottom edges differ from the 800 and 550 the code writes as immediates, the
// field's top from the Single 0 at 0x401400, and no two of these Doubles are equal.
const d_const kDoubles[] = {
    {0x4016B0, 796.0}, {0x402540, 546.0}, {0x402360, -3.0}, {0x403798, 300.0}, {0x403778, 0.9},
    {0x401880, 700.0}, {0x401878, 500.0}, {0x4023A0, 0.375}, {0x401860, 0.25}, {0x4013F0, 0.5},
    {0x401390, 4.0},   {0x401398, 0.625},
};

// Element 0 of the arguments is Me, so the box starts at 1. Left and top arrive as values; right
// and bottom are values or addresses depending on the routine, and reading one kind as the other
// would give a meaningless box.
Box box_of(const std::vector<uint32_t>& a, bool right_bottom_by_ref) {
    Box b{(int32_t)a[1], (int32_t)a[2], (int32_t)a[3], (int32_t)a[4]};
    if (right_bottom_by_ref) { b.r = gm_rdi32(a[3]); b.b = gm_rdi32(a[4]); }
    return b;
}
}  // namespace

// Looks a constant up by exact address. An unknown address fails the test but does not stop it,
// since ADD_FAILURE carries on; the 0 returned only lets the expression finish.
float kS(uint32_t addr) {
    for (const s_const& c : kSingles) if (c.addr == addr) return c.v;
    ADD_FAILURE() << "no fixture Single at " << std::hex << addr;
    return 0.0f;
}
double kD(uint32_t addr) {
    for (const d_const& c : kDoubles) if (c.addr == addr) return c.v;
    ADD_FAILURE() << "no fixture Double at " << std::hex << addr;
    return 0.0;
}

void ShipsTest::SetUp() {
    // Tests that run several rows call SetUp again: every answer back to its default.
    rnd_script.clear();
    // NaN stands for "no fixed default": draws then come from the irregular sequence, picked by
    // draw number.
    rnd_default = NAN;
    rnd_draws = 0;
    scan_answer = [](const Box&) { return false; };
    area_answer = [](const Box&) { return 15; };
    held = [](const std::string&, int32_t) { return false; };
    scans.clear();
    area_hits.clear();
    placed.clear();
    seeds.clear();
    sound_args.clear();
    gi_machine();
    gi_imports_std();
    gi_import("__vbaRecAssign");
    // The double of Rnd. Scripted values are used first, in order; after them comes the fixed
    // default or the irregular sequence.
    gi_import_double("#593", 1, 0, [this](guest_cpu* cpu, const std::vector<uint32_t>&) {
        double v = std::isnan(rnd_default) ? gi_rnd_irregular((uint32_t)rnd_draws) : rnd_default;
        if (!rnd_script.empty()) { v = rnd_script.front(); rnd_script.pop_front(); }
        // Scripted draws count too, so after two of them the irregular sequence goes on at number
        // 2, not 0.
        rnd_draws++;
        // A Double result is returned on the FPU stack; the 0 below is only the integer return
        // value.
        fpu_push(cpu, v);
        return 0u;
    });
    for (const s_const& c : kSingles) gi_lit_r4(c.addr, c.v);
    for (const d_const& c : kDoubles) gi_lit_r8(c.addr, c.v);
    // Describes a 112-byte record with one string, at 0x68. The snapshots made in ship() stop just
    // before that offset.
    uint32_t player_desc = kit_rec(112).str(0x68).build();
    gmem_move(lit::PlayerDescriptor, player_desc, 64, "test");

    me = gi_form1();
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::PlayerWeapons);
    gi_declared_array("me", me, me::ShipHistory);
    gi_declared_array("me", me, me::BeamStates);
    gi_declared_array("me", me, me::BeamAux);
    gi_declared_array("me", me, me::PyrocoreParticles);
    gi_declared_array("me", me, me::SndBeamB);
    gi_declared_array("me", me, me::SndObjectSeries);
    uint32_t sn = gi_declared_array("me", me, me::SinTable);
    uint32_t cs = gi_declared_array("me", me, me::CosTable);
    for (int t = 0; t < 360; t++) {
        // One entry per whole degree, stored as Single like the game's own tables.
        gm_wrf(sn + 4u * t, (float)std::sin(t * 3.14159265358979323846 / 180.0));
        gm_wrf(cs + 4u * t, (float)std::cos(t * 3.14159265358979323846 / 180.0));
    }
    // The computed cosine of 90 degrees is about 6e-17, not 0, and would leave a tiny sideways
    // part in a straight move.
    gm_wrf(cs + 4u * 90, 0.0f);  // the game corrects the cosines of the right angles
    gm_wrf(cs + 4u * 180, -1.0f);
    gm_wrf(cs + 4u * 270, 0.0f);
    st = gi_form1_statics(me);
    gi_declared_array("st", st, st::TiltTimer);
    gi_declared_array("st", st, st::KeyFrameCount);
    gi_declared_array("st", st, st::Gliding);
    gi_declared_array("st", st, st::ForceModeLatch);
    // Sprites: each with a 64 x 48 source rectangle at (2i, i).
    uint32_t defs = gi_declared_dyn("gd", 0, gd::SpriteDefs, SPRITE_COUNT);
    for (uint32_t i = 0; i < SPRITE_COUNT; i++) {
        // The rectangle differs from sprite to sprite, so a wrong index shows up in the result:
        // sprite 12 has (24, 12)-(88, 60).
        uint32_t r = kit_sa_data(defs) + rec::SpriteDefRecord::SIZE * i + rec::SpriteDefRecord::SrcRect;
        gm_wr32(r + 0, 2 * i);
        gm_wr32(r + 4, i);
        gm_wr32(r + 8, 2 * i + 64);
        gm_wr32(r + 12, i + 48);
    }
    gi_declared_array("gd", 0, gd::SlotPoolSettings);
    gm_wr32(me + me::QuadFullScreen, 3);

    // The callees: one trace line per call (argument formats after Me).
    auto T = [](uint32_t slot, const char* name, const char* args, gi_hook h = nullptr) {
        gi_trace_form1(slot, name, args, h);
    };
    for (auto a : {std::make_pair(f1::g_00550560, "right"), std::make_pair(f1::g_00550410, "left"),
                   std::make_pair(f1::g_005504B0, "up"), std::make_pair(f1::g_00550610, "down")}) {
        // The name is copied into the lambda, which outlives this loop and asks held for it on
        // later calls.
        std::string n = a.second;
        T(a.first, a.second, "L.", [this, n](guest_cpu*, const std::vector<uint32_t>& v) {
            // The answer goes through the by-reference result argument as a 16-bit VB Boolean,
            // with 0xFFFF for True.
            gm_wr16(v[2], held(n, gm_rdi32(v[1])) ? 0xFFFFu : 0u);
            return 0u;
        });
    }
    T(f1::g_004C5EE0, "scan", "vvLLL.", [this](guest_cpu*, const std::vector<uint32_t>& v) {
        // This routine takes right and bottom by reference; area_hit below takes the four edges by
        // value.
        Box b = box_of(v, true);
        scans.push_back(b);
        gm_wr16(v[6], scan_answer(b) ? 0xFFFFu : 0u);
        return 0u;
    });
    T(f1::g_004C3E10, "area_hit", "vvvvvIILLIL.", [this](guest_cpu*, const std::vector<uint32_t>& v) {
        Box b = box_of(v, false);
        area_hits.push_back(b);
        gm_wr32(v[12], (uint32_t)area_answer(b));
        return 0u;
    });
    T(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF");
    T(f1::g_004EA920, "cloud", "FFFFFFFvLL");
    T(f1::g_004EDAE0, "sparks", "LvvvLLI");
    T(f1::g_004EA360, "sparks_around", "LLLLLL");
    T(f1::g_00529870, "rumble", "LLL");
    T(f1::g_004EEAA0, "sound", "LL....", [this](guest_cpu*, const std::vector<uint32_t>& v) {
        // A Variant keeps its type in the first two bytes and its data at offset 8. A position
        // that is not an Integer is recorded as "?", so a wrong type cannot pass for a number.
        const std::string pos = gm_rd16(v[3]) == VT_I2 ? std::to_string(gm_rdi16(v[3] + 8)) : "?";
        // Compares the address and not the loudness: the caller must pass a reference to
        // SoundVolume itself, and a copy of the same value counts as "other".
        const bool vol = gm_rd16(v[4]) == (VT_I4 | VT_BYREF) && gm_rd32(v[4] + 8) == gd::SoundVolume;
        sound_args.push_back("pos " + pos + " vol " + (vol ? "SoundVolume" : "other"));
        return 0u;
    });
    T(f1::g_004EEF50, "sound_stop", "L");
    T(f1::g_005064E0, "quad_colour", "Lffff");
    T(f1::g_00506270, "quad_rect", "Lffff");
    T(f1::g_005072D0, "quad_draw", "vI");
    T(f1::g_005065F0, "quad_rot", "v..FFFFv", [this](guest_cpu*, const std::vector<uint32_t>& v) {
        // The four corners are copied during the call, as the caller may reuse its rectangle for
        // the next quad.
        placed.push_back({gm_rdi32(v[3]), gm_rdi32(v[3] + 4), gm_rdi32(v[3] + 8), gm_rdi32(v[3] + 12)});
        return 0u;
    });
    T(f1::g_005353A0, "bolt", "FFFFFvFFFF.I", [this](guest_cpu*, const std::vector<uint32_t>& v) {
        // Keeps the type and the first data word of the Variant, so a test can tell seeds of
        // different types apart.
        seeds.push_back({gm_rd16(v[11]), gm_rd32(v[11] + 8)});
        return 0u;
    });
    T(f1::g_004D13C0, "sprite_draw", "LffffI");
    T(f1::g_004B5520, "anim_step", "L..", [](guest_cpu*, const std::vector<uint32_t>& v) {
        // Shows where the two Variants refer to.
        gi_trace().back() += " " + std::to_string(gm_rd16(v[2])) + ":" + std::to_string(gm_rd32(v[2] + 8)) + " " +
                             std::to_string(gm_rd16(v[3])) + ":" + std::to_string(gm_rd32(v[3] + 8));
        return 0u;
    });
    // Does more than trace: it resets the fields a caller may look at afterwards, with the shield
    // back to this player's own maximum.
    T(f1::g_004A6F10, "respawn", "L", [this](guest_cpu*, const std::vector<uint32_t>& v) {
        uint32_t s = player(gm_rdi32(v[1]));
        gm_wr32(s + PR::DeathCounter, 0);
        gm_wrf(s + PR::Shield, gm_rdf(s + PR::MaxShield));
        gm_wr32(s + PR::InvulnerableFrames, 100);
        return 0u;
    });
}

// Replaces four routines of the ship code itself, for tests of their callers. It is separate from
// SetUp because a test such as MoveTest runs one of them for real.
void ShipsTest::double_own() {
    gi_trace_form1(f1::g_0050B0D0, "destroyed", "L");
    gi_trace_form1(f1::g_0050A620, "arrival", "LFF");
    gi_trace_form1(f1::g_0050C790, "stop_sounds", "");
    gi_trace_form1(f1::g_005078D0, "move", "L");
}

uint32_t ShipsTest::sprite_def(int i) const {
    // Reads the array pointer from guest memory on each call, so the address is right after a
    // repeated SetUp. The index is not checked.
    return kit_sa_data(gm_rd32(gd::SpriteDefs)) + rec::SpriteDefRecord::SIZE * (uint32_t)i;
}

// Puts a player in a known state: level tilt, full shield, speed 2.5. Call it after SetUp, which
// supplies the arrays it writes to.
void ShipsTest::ship(int p, float x, float y, Box hb) {
    uint32_t s = player(p), w = weapons(p);
    gm_wrf(s + PR::ShipX, x);
    gm_wrf(s + PR::ShipY, y);
    gm_wr32(s + PR::TiltFrame, 2);
    gm_wrf(s + PR::ShipSpeed, 2.5f);
    gm_wrf(s + PR::Shield, 100.0f);
    gm_wrf(s + PR::MaxShield, 100.0f);
    gm_wr32(w + PW::HitBoxLeft, (uint32_t)hb.l);
    gm_wr32(w + PW::HitBoxTop, (uint32_t)hb.t);
    gm_wr32(w + PW::HitBoxRight, (uint32_t)hb.r);
    gm_wr32(w + PW::HitBoxBottom, (uint32_t)hb.b);
    // Fills a 5 x 5 table whose first index varies fastest, as in VB arrays. The numbers 10 to 34
    // are distinct: t = 2, r = 1 gives sprite 17, while swapped indices would give 21.
    for (int t = 0; t < 5; t++)
        for (int r = 0; r < 5; r++) gm_wr32(w + PW::ShipSprites + 4u * (t + 5 * r), (uint32_t)(10 + t + 5 * r));
    // Comes last so that the eleven snapshots hold the values written above. A raw copy of the
    // string pointer would leave several records owning one string. Fields changed after this call
    // do not reach the history.
    for (int k = 0; k <= 10; k++) gmem_move(hist(p, k), s, 0x68, "test");  // no name string in the snapshots
}

int ShipsTest::count(const std::string& prefix) const { return (int)lines(prefix).size(); }

// Returns "(none)" for no match, so a comparison fails with a readable message.
std::string ShipsTest::last(const std::string& prefix) const {
    const std::vector<std::string> l = lines(prefix);
    return l.empty() ? "(none)" : l.back();
}

// The prefix must end at a space or at the end of the line: "sound" does not pick up "sound_stop",
// and "sprite_draw 1" does not pick up "sprite_draw 12". Arguments may be part of the prefix, and
// the order of calls is kept.
std::vector<std::string> ShipsTest::lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : trace)
        if (l.compare(0, prefix.size(), prefix) == 0 && (l.size() == prefix.size() || l[prefix.size()] == ' '))
            out.push_back(l);
    return out;
}

}  // namespace shipt
