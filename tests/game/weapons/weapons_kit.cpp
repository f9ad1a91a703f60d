/*
 * Builds the fake machine state in which the guest's weapon procedures run, and gives tests
 * host-side calls to seed, run and inspect them. SetUp lays out the form's arrays, default
 * literals, jump tables and tracing doubles. A test then scripts answers through the fixture's
 * fields, places ships or shots, runs one procedure, and reads back records, counters or trace
 * lines. The doubles reach the running fixture through one file-level pointer, so SetUp must come
 * before any guest code.
 */
#include "weapons_kit.h"
#include <cstdio>
#include <cstring>
#include "vbrt/variant.h"

namespace wpt {

typedef rec::ShotRecord SR;
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;

// Values are matched to fields by position: twelve floats, then seven doubles, so 800.0 lands in
// right. A field added in the middle of the struct shifts every later value unless both sets
// change with it. The extern declaration in the header gives these const objects external linkage.
const literals kLitA = {0.0f, 1.0f, 24.0f, 10.0f, 5.0f, 30.0f, 7.0f, 9.0f, 13.0f, 3.0f, 8.0f, 4.0f,
                        800.0, 600.0, 0.25, 20.0, 6.0, 2.0, 0.5};
const literals kLitB = {-1.0f, 2.5f, 20.0f, 12.0f, 3.0f, 26.0f, 5.0f, 11.0f, 17.0f, 2.0f, 6.0f, 6.0f,
                        790.0, 590.0, 0.125, 18.0, 4.0, 3.0, 0.25};

namespace {
// Set at the start of SetUp and read inside the doubles at call time, so scripted answers changed
// after SetUp still take effect.
WeaponsTest* g_t = nullptr;
const uint32_t kBodiesA[4] = {0x4D3FCAu, 0x4D4083u, 0x4D413Cu, 0x4D41F5u};
const uint32_t kBodiesB[4] = {0x4D447Cu, 0x4D452Du, 0x4D45D7u, 0x4D4688u};
}  // namespace

// Whole numbers inside the range print without a fraction and others with seven significant
// digits: 24.0 gives "24", 0.125 gives "0.125", and 1e15, which is outside the strict bound, gives
// "1e+15".
std::string num(double v) {
    char b[32];
    if (v == (double)(int64_t)v && v > -1e15 && v < 1e15) snprintf(b, sizeof b, "%lld", (long long)v);
    else snprintf(b, sizeof b, "%.7g", v);
    return b;
}

// Keeps a copy in lit, so a test can work out its expectations from the same numbers the guest
// reads. The r4 calls take the float fields and the r8 calls the double fields; a field whose type
// changes must move to the other call.
void WeaponsTest::set_literals(const literals& l) {
    lit = l;
    gi_lit_r4(0x401400, l.zero);
    gi_lit_r4(0x4016D0, l.trail_level);
    gi_lit_r4(0x401738, l.kind2_box);
    gi_lit_r4(0x402538, l.spark_far);
    gi_lit_r4(0x4024B8, l.spark_near);
    gi_lit_r4(0x4024B0, l.kind2_spark);
    gi_lit_r4(0x4013C0, l.extra1);
    gi_lit_r4(0x402680, l.extra2_y);
    gi_lit_r4(0x4026C0, l.extra3_y);
    gi_lit_r4(0x40171C, l.seg_offset);
    gi_lit_r4(0x4024A8, l.seg_speed);
    gi_lit_r4(0x4024B4, l.spark_vy);
    gi_lit_r8(0x4016B0, l.right);
    gi_lit_r8(0x402540, l.bottom);
    gi_lit_r8(0x401860, l.trail_red);
    gi_lit_r8(0x4026C8, l.gun_y);
    gi_lit_r8(0x401898, l.chain_gun_x);
    gi_lit_r8(0x4013F8, l.spark_vx);
    gi_lit_r8(0x4013F0, l.spark_green);
}

// With pa = {1, 0, 2, 3}, entry 0 leads to 0x4D4083 and entry 1 to 0x4D3FCA. Each index must lie
// in 0 to 3, as nothing checks it.
void WeaponsTest::tables(const int (&pa)[4], const int (&pb)[4]) {
    gi_lit_jump(0x4DD0D0, {kBodiesA[pa[0]], kBodiesA[pa[1]], kBodiesA[pa[2]], kBodiesA[pa[3]]});
    gi_lit_jump(0x4DD0E0, {kBodiesB[pb[0]], kBodiesB[pb[1]], kBodiesB[pb[2]], kBodiesB[pb[3]]});
}

void WeaponsTest::SetUp() {
    g_t = this;
    rnd.clear();
    rnd_draws = 0;
    left_over.clear();
    found.clear();
    angle = 0.0f;
    shoot.clear();
    for (int32_t& v : status) v = 0;
    on_error = 0;
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaAryLock", "__vbaAryUnlock", "__vbaFreeVarList"}) gi_import(n);
    gi_import_double("__vbaOnError", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        // Only the argument -1 is counted; other values return 0 without changing on_error.
        if ((int32_t)a[0] == -1) g_t->on_error++;
        return 0u;
    }, lit::OnErrorSlot);
    // The counter advances on scripted draws too. After two scripted numbers, the third draw
    // therefore answers gi_rnd_irregular(2), not gi_rnd_irregular(0).
    gi_import_double("rtcRandomNext", 1, 0, [](guest_cpu* cpu, const std::vector<uint32_t>& a) {
        EXPECT_EQ(gm_rd16(a[0]), VT_ERROR) << "Rnd takes the omitted argument";
        // Past the scripted numbers, draw n answers the kit's irregular sequence at n.
        float v = (float)gi_rnd_irregular((uint32_t)g_t->rnd_draws++);
        if (!g_t->rnd.empty()) {
            v = g_t->rnd.front();
            g_t->rnd.pop_front();
        }
        // The number goes back on the floating-point stack; the 0 returned below is not the drawn
        // value.
        fpu_push(cpu, v);
        return 0u;
    }, lit::RndSlot);

    me = gi_form1();
    statics = gi_form1_statics(me);
    shots = gi_declared_array("me", me, me::PlayerShots);
    gi_declared_array("me", me, me::ShotFirstFree);
    gi_declared_array("me", me, me::ShotHighestUsed);
    // Both pools start empty: slot 0 is the first free one, and -1 as the highest used lets put
    // raise it even for slot 0.
    set_counters(0, 0, -1);
    set_counters(1, 0, -1);
    players = gi_declared_array("me", me, me::Players);
    weapons = gi_declared_array("me", me, me::PlayerWeapons);
    history = gi_declared_array("me", me, me::ShipHistory);
    beams = gi_declared_array("me", me, me::BeamStates);

    defs = gi_declared_dyn("gd", 0, gd::SpriteDefs, SPR_COUNT);
    quads = gi_declared_array("me", me, me::ShotQuadsA);
    for (int i = 0; i < 4; i++) gm_wr32(quads + 4u * i, (uint32_t)(SPR_SHOT0 + i));
    gm_wr32(me + me::QuadBackground, SPR_BACKGROUND);
    // 0xFFFF is the 16-bit True of Visual Basic, -1 when read as signed.
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    set_literals(kLitA);
    tables({0, 1, 2, 3}, {0, 1, 2, 3});

    // Sounds: on, the volume, the form's slot variables.
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr32(gd::SoundVolume, (uint32_t)-300);
    fire_base = gi_declared_array("me", me, me::SndFireBase);
    gm_wr32(fire_base, SND_FIRE0);
    gm_wr32(gk_fixed_elem(me + me::SndFireBase, 1), SND_FIRE1);
    gm_wr32(me + me::SndExtraGunShotKind11, SND_EXTRA11);
    gm_wr32(me + me::SndWeaponKindTwo, SND_KIND_TWO);
    gm_wr32(me + me::SndFireD, SND_FIRE_D);
    gm_wr32(me + me::SndFireB, SND_FIRE_B);
    gm_wr32(me + me::SndFireC, SND_FIRE_C);
    uint32_t slots = gi_declared_dyn("gd", 0, gd::SoundBuffers, SND_SLOTS);
    for (int k = 0; k < SND_SLOTS; k++) {
        // The lambda copies k, because the loop variable is gone by the time the guest calls. The
        // status itself is read at call time, so a test can change it between runs.
        uint32_t buf = gi_object("DirectSoundBuffer", {gi_method(0x34, "GetStatus", "L", [k](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[1], (uint32_t)g_t->status[k]);
            return 0u;
        }, 0, false)}, 64, ("buffer" + std::to_string(k)).c_str());
        // A slot does not hold the buffer directly: it holds a one-element array, with lower bound
        // 0, whose element is the buffer.
        uint32_t arr = kit_sa_new(0x240, 4, {{1, 0}});
        gm_wr32(kit_sa_data(arr), buf);
        gm_wr32(gk_elem(slots, k), arr);
    }

    // The other subsystems' procedures.
    gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF");
    gi_trace_form1(f1::g_004EDAE0, "spray", "LvvvLLI");
    // The letters describe a[1] onward, so with twelve of them a[12] is the last argument, the
    // address that receives the result. An empty queue echoes a[5].
    gi_trace_form1(f1::g_004C3E10, "hit", "vvvvvIILLILL", [](guest_cpu*, const std::vector<uint32_t>& a) {
        int32_t v = (int32_t)a[5];
        if (!g_t->left_over.empty()) {
            v = g_t->left_over.front();
            g_t->left_over.pop_front();
        }
        gm_wr32(a[12], (uint32_t)v);
        return 0u;
    });
    gi_trace_form1(f1::g_004C5EE0, "overlap", "vvLLLI", [](guest_cpu*, const std::vector<uint32_t>& a) {
        int16_t v = 0;
        if (!g_t->found.empty()) {
            v = g_t->found.front();
            g_t->found.pop_front();
        }
        gm_wr16(a[6], (uint16_t)v);
        return 0u;
    });
    gi_trace_form1(f1::g_004A7070, "angle", "FFF", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[3], g_t->angle);
        return 0u;
    });
    gi_trace_form1(f1::g_004D1190, "sprite", "LvvI");
    gi_trace_form1(f1::g_005065F0, "rotated", "vaaFFFFv");
    gi_trace_form1(f1::g_00506270, "corners", "Lffff");
    gi_trace_form1(f1::g_005064E0, "colour", "Lffff");
    gi_trace_form1(f1::g_005072D0, "draw", "vI");
    gi_trace_form1(f1::g_004EEAA0, "play", "LLaaaa", [](guest_cpu*, const std::vector<uint32_t>& a) {
        // Start position, volume by reference, frequency and pan omitted.
        EXPECT_EQ(gm_rd16(a[3]), VT_I2);
        // A VARIANT keeps its type in the first 16 bits and its value at byte 8. For the
        // by-reference volume that value is an address, so the check below compares where the
        // volume lives, not how loud it is.
        EXPECT_EQ(gm_rd16(a[3] + 8), 0);
        EXPECT_EQ(gm_rd16(a[4]), VT_I4 | VT_BYREF);
        EXPECT_EQ(gm_rd32(a[4] + 8), gd::SoundVolume);
        for (int i : {5, 6}) {
            EXPECT_EQ(gm_rd16(a[i]), VT_ERROR);
            EXPECT_EQ(gm_rd32(a[i] + 8), VAR_MISSING);
        }
        return 0u;
    });
    gi_trace_form1(f1::g_004EEF50, "stop", "L");
    gi_trace_form1(f1::g_004EA610, "spark", "LfFFFFFFLI");
    // The cosine is fixed at 0.5 and the sine at -0.25 whatever the angle. They differ in size and
    // sign, so swapping them changes a computed position; the angle passed shows only in the
    // trace.
    gi_trace_form1(f1::g_004E9D50, "cos", "vF", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[2], 0.5f);
        return 0u;
    });
    gi_trace_form1(f1::g_004E9DF0, "sin", "vF", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[2], -0.25f);
        return 0u;
    });
    gi_trace_form1(f1::g_00550280, "shoot", "LI", [](guest_cpu*, const std::vector<uint32_t>& a) {
        // Using find leaves the map unchanged, and a row that is absent counts as not held.
        auto it = g_t->shoot.find(gm_rdi32(a[1]));
        gm_wr16(a[2], it != g_t->shoot.end() && it->second ? 0xFFFF : 0);
        return 0u;
    });
    gi_frame_cap(50);
}

void WeaponsTest::set_counters(int p, int32_t ff, int32_t hu) {
    gm_wr32(gk_fixed_elem(me + me::ShotFirstFree, p), (uint32_t)ff);
    gm_wr32(gk_fixed_elem(me + me::ShotHighestUsed, p), (uint32_t)hu);
}

// Raises the highest used slot but leaves the first free one alone. On an empty pool, put(0, 3, s)
// gives highest 3 and first free still 0; a test that needs another first free slot calls
// set_counters afterwards.
void WeaponsTest::put(int p, int n, const shot& s) {
    uint32_t r = at(p, n);
    gm_wr32(r + SR::Kind, (uint32_t)s.kind);
    gm_wrf(r + SR::Level, s.level);
    gm_wrf(r + SR::Strength, s.strength);
    gm_wrf(r + SR::VelX, s.vx);
    gm_wrf(r + SR::VelY, s.vy);
    gm_wrf(r + SR::PosX, s.x);
    gm_wrf(r + SR::PosY, s.y);
    gm_wr16(r + SR::Active, (uint16_t)s.active);
    gm_wr32(r + SR::Counter, (uint32_t)s.counter);
    gm_wr32(r + SR::State, (uint32_t)s.state);
    gm_wr32(r + SR::Owner, (uint32_t)s.owner);
    if (highest(p) < n) set_counters(p, first_free(p), n);
}

shot WeaponsTest::get(int p, int n) const {
    uint32_t r = at(p, n);
    shot s;
    // Reads the kind from the start of the record, so it matches what put wrote only while
    // SR::Kind is offset 0.
    s.kind = gm_rdi32(r);
    s.level = gm_rdf(r + SR::Level);
    s.strength = gm_rdf(r + SR::Strength);
    s.vx = gm_rdf(r + SR::VelX);
    s.vy = gm_rdf(r + SR::VelY);
    s.x = gm_rdf(r + SR::PosX);
    s.y = gm_rdf(r + SR::PosY);
    s.active = (int16_t)gm_rd16(r + SR::Active);
    s.counter = gm_rdi32(r + SR::Counter);
    s.state = gm_rdi32(r + SR::State);
    s.owner = gm_rdi32(r + SR::Owner);
    return s;
}

// The procedure takes its arguments by address, except level, which goes by value. Eight 4-byte
// cells at offsets 0 to 28 fill the 32-byte block.
int WeaponsTest::create(int32_t pool, int32_t kind, float x, float y, float vx, float vy, float level,
                        float strength, int32_t owner) {
    uint32_t a = kit_alloc(32);
    gm_wr32(a, (uint32_t)pool);
    gm_wr32(a + 4, (uint32_t)kind);
    gm_wrf(a + 8, x);
    gm_wrf(a + 12, y);
    gm_wrf(a + 16, vx);
    gm_wrf(a + 20, vy);
    gm_wrf(a + 24, strength);
    gm_wr32(a + 28, (uint32_t)owner);
    uint32_t lv;
    // Copies the bits of the float into the argument word; a numeric cast would turn 1.5 into 1.
    memcpy(&lv, &level, 4);
    return gi_run(CREATE, {me, a, a + 4, a + 8, a + 12, a + 16, a + 20, lv, a + 24, a + 28}).exit;
}

int WeaponsTest::release(int32_t pool, int32_t slot) {
    return gi_run(RELEASE, {me, kit_var((uint32_t)pool), kit_var((uint32_t)slot)}).exit;
}

int WeaponsTest::update(int32_t pool) { return gi_run(UPDATE, {me, kit_var((uint32_t)pool)}).exit; }

int WeaponsTest::gun() { return gi_run(GUN, {me}).exit; }

// Muzzle heights are written for tilt 2 only, at byte offset 8 of each table. A test that changes
// TiltFrame must fill the entry for the new tilt itself.
void WeaponsTest::ship(int p, int32_t kind, int32_t level, float x, float y, int32_t y1, int32_t y2) {
    uint32_t P = player(p), W = weapon(p);
    gm_wrf(P + PR::ShipX, x);
    gm_wrf(P + PR::ShipY, y);
    gm_wr32(P + PR::TiltFrame, 2);
    gm_wr32(P + PR::WeaponLevel, (uint32_t)level);
    gm_wr32(P + PR::DeathCounter, 0);
    gm_wr32(W + PW::GunPointX, 30);
    gm_wr32(W + PW::GunPointA + 4u * 2, (uint32_t)y1);  // tilt 2, level flight
    gm_wr32(W + PW::GunPointB + 4u * 2, (uint32_t)y2);
    gm_wr32(W + PW::SpriteRows, 4);
    gm_wr32(W + PW::ShipKind, (uint32_t)kind);
    // The last player index only rises: ship(1, ...) followed by ship(0, ...) leaves it at 1. The
    // comparison is signed, so a stored -1 is replaced by 0.
    gm_wr32(gd::LastPlayerIndex, p > (int)gm_rdi32(gd::LastPlayerIndex) ? (uint32_t)p : gm_rd32(gd::LastPlayerIndex));
}

uint32_t WeaponsTest::segments(int count) {
    uint32_t sa = gi_declared_dyn("me", me, me::TrailPoints, (uint32_t)count);
    // TrailCount holds the last index, not the size: segments(3) stores 2.
    gm_wr32(me + me::TrailCount, (uint32_t)(count - 1));
    return sa;
}

// Returns copies in trace order. A line shorter than the prefix does not match, and an empty
// prefix returns the whole trace.
std::vector<std::string> WeaponsTest::lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : gi_trace())
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

}  // namespace wpt
