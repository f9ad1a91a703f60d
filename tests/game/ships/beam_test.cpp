// The charge beam: keys and charging with its sound, the release, the end
// effect, the kind-1 release phases, bolts and ball, the charge motes and
// the curtain, and the stops of the sections not written yet.
#include <cmath>
#include "ships_kit.h"
#include "vbrt/variant.h"

namespace shipt {
namespace {

typedef rec::BeamMoteRecord BM;
typedef rec::SpriteDefRecord SD;
typedef rec::TLVertexRecord TV;

enum : uint32_t {
    SND_CLICK = 4, SND_B0 = 7, SND_B1 = 8, SND_C0 = 11, SND_C1 = 12,
    Q_LAYER = 6, Q_TAIL = 7, Q_BACK = 8, Q_RING = 9, Q_FULL = 3,
};

struct beam_const { uint32_t addr; bool dbl; double v; };
const beam_const kBeam[] = {
    {0x402380, true, 7.3},    {0x4023D0, false, 100.0}, {0x402378, false, 50.0},  {0x403988, false, 8000.0},
    {0x401748, false, 4.0},   {0x401858, true, 2.5},    {0x401870, true, 10.0},   {0x4016C8, true, 1.9},
    {0x403910, false, 120.0}, {0x403918, true, 400.0},  {0x403914, false, 0.9},   {0x40390C, false, 200.0},
    {0x403908, false, 100.0}, {0x403928, true, 0.25},   {0x4018A0, false, 359.0}, {0x403920, false, 200.0},
    {0x4013F8, true, 1.5},    {0x401898, true, 2.0},
};

class BeamTest : public ShipsTest {
public:
    // Per call of the charging or release sound: the slot and where the frequency refers to.
    std::vector<std::pair<int32_t, uint32_t>> freq_refs;
    std::vector<uint32_t> rumble_refs;
    std::vector<std::pair<uint32_t, uint32_t>> ribbon_histories;
    std::vector<std::pair<float, float>> tv_at_draw;  // band draws: tv of vertices 1 and 0

    void SetUp() override {
        ShipsTest::SetUp();
        for (const beam_const& c : kBeam) {
            if (c.dbl) gi_lit_r8(c.addr, c.v);
            else gi_lit_r4(c.addr, (float)c.v);
        }
        gi_import("__vbaPowerR8");
        gi_import("__vbaFPInt");
        freq_refs.clear();
        rumble_refs.clear();
        ribbon_histories.clear();
        tv_at_draw.clear();
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gm_wr32(me + me::SndBeam, SND_CLICK);
        gm_wr32(gm_rd32(me + me::SndBeamB), SND_B0);
        gm_wr32(gm_rd32(me + me::SndBeamB) + 4, SND_B1);
        uint32_t c = gi_declared_array("me", me, me::SndBeamC);
        gm_wr32(c, SND_C0);
        gm_wr32(c + 4, SND_C1);
        gi_declared_array("me", me, me::ScoreMultiplier);
        gi_declared_array("me", me, me::ChainCounter);
        gi_declared_array("me", me, me::ChainBonus);
        gm_wr32(me + me::QuadStageLayer, Q_LAYER);
        gm_wr32(me + me::QuadBeamTail, Q_TAIL);
        gm_wr32(me + me::QuadBackground, Q_BACK);
        gm_wr32(me + me::QuadChargeRing, Q_RING);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        for (auto a : {std::make_pair(f1::g_00550280, "shoot"), std::make_pair(f1::g_0054FEF0, "beam"),
                       std::make_pair(f1::g_0054FFB0, "force")}) {
            std::string n = a.second;
            gi_trace_form1(a.first, a.second, "L.", [this, n](guest_cpu*, const std::vector<uint32_t>& v) {
                gm_wr16(v[2], held(n, gm_rdi32(v[1])) ? 0xFFFFu : 0u);
                return 0u;
            });
        }
        gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            const uint32_t fr = v[5];
            freq_refs.push_back({gm_rdi32(v[1]), gm_rd16(fr) == (VT_I4 | VT_BYREF) ? gm_rd32(fr + 8) : 0u});
            return 0u;
        });
        gi_trace_form1(f1::g_00529870, "rumble", "LLL", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            rumble_refs.push_back(v[3]);
            return 0u;
        });
        gi_trace_form1(f1::g_00536030, "ribbon_clear", "..F");
        gi_trace_form1(f1::g_00536110, "ribbon", "FF..FFFFFII", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            ribbon_histories.push_back({v[3], v[4]});
            return 0u;
        });
        gi_trace_form1(f1::g_004A6FA0, "angle", "FF.", [](guest_cpu*, const std::vector<uint32_t>& v) {
            gm_wrf(v[3], (float)std::atan2((double)gm_rdf(v[2]), (double)gm_rdf(v[1])));
            return 0u;
        });
        gi_trace_form1(f1::g_005072D0, "quad_draw", "vI", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            if (v[1] == Q_LAYER)
                tv_at_draw.push_back({gm_rdf(sprite_def(Q_LAYER) + SD::Quad + TV::SIZE + TV::Tv),
                                      gm_rdf(sprite_def(Q_LAYER) + SD::Quad + TV::Tv)});
            return 0u;
        });
        ship(0, 100.0f, 200.0f, {0, 10, 60, 50});
    }
    gi_result frame() { return gi_run(0x00513940u, {me}); }
    uint32_t bs(int p) const { return beam(p); }
    void charge(int p, float c) { gm_wrf(bs(p) + BS::Charge, c); }
    void kind(int p, int k) {
        gm_wr32(bs(p) + BS::RequestedKind, (uint32_t)k);
        gm_wr16(bs(p) + BS::BeamKind, (uint16_t)k);
    }
    // The trace without the key tests.
    std::vector<std::string> fx() const {
        std::vector<std::string> out;
        for (const std::string& l : trace)
            if (l.rfind("shoot ", 0) != 0 && l.rfind("beam ", 0) != 0 && l.rfind("force ", 0) != 0) out.push_back(l);
        return out;
    }
    // A flying kind-0 beam of a ship outside the three: the pass goes straight to the common end.
    void bare(int p, float c) {
        gm_wr32(weapons(p) + PW::ShipKind, 3);
        gm_wr16(bs(p) + BS::InFlight, 0xFFFF);
        charge(p, c);
    }
    uint32_t mote(int i) const { return gm_rd32(me + me::BeamAux) + BM::SIZE * (uint32_t)i; }
};

float step(float c) { return (float)((double)c + 7.3); }

TEST_F(BeamTest, KindOneChargeCycleWithSoundBoltsAndBall) {
    kind(0, 1);
    held = [](const std::string& n, int32_t row) { return n == "beam" && row == 0; };
    gm_wr16(me + me::DrawThisFrame, 0);  // bolts and their Rnd also on undrawn frames; no motes
    float c = 0.0f;
    int32_t shots = 0;
    bool capped = false;
    for (int n = 1; n <= 25; n++) {
        SCOPED_TRACE(n);
        trace.clear();
        freq_refs.clear();
        rnd_draws = 0;
        ASSERT_EQ(frame().exit, 0);
        c = step(c);
        if (c > 165.0f) { c = 165.0f; capped = true; }
        else shots += 19;
        uint32_t bits;
        float got = gm_rdf(bs(0) + BS::Charge);
        memcpy(&bits, &got, 4);
        if (capped) {
            EXPECT_EQ(bits, 0x43250000u);
        }
        EXPECT_EQ(got, c);
        EXPECT_EQ(gm_rdf(bs(0) + BS::ChargeAtRelease), c);
        EXPECT_EQ(gm_rdi32(player(0) + PR::ShotsFired), shots);
        const int32_t freq = capped ? 18000 : (int32_t)std::nearbyint(8000.0 + 50.0 * (double)c);
        // LoopI ends as the bolt loop's counter; the frequency is read at the call.
        ASSERT_EQ(freq_refs.size(), 1u);
        EXPECT_EQ(freq_refs[0].first, (int32_t)SND_B1);
        EXPECT_EQ(freq_refs[0].second, me + me::LoopI);
        EXPECT_EQ(count("sound"), 1);
        const int bolts = (int)std::nearbyint(c) / 60 + 1;
        EXPECT_EQ(count("bolt"), bolts);
        EXPECT_EQ(rnd_draws, 4 * bolts);
        EXPECT_EQ(gm_rdf(st + st::BallRadius), 30.0f);
        EXPECT_EQ(gm_rdi16(st + st::BallVisible), -1);
        (void)freq;
    }
    EXPECT_TRUE(capped);
    // The frequency at the call: one frame more, LoopI read by the double.
    int32_t seen = 0;
    gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [&](guest_cpu*, const std::vector<uint32_t>& v) {
        seen = gm_rdi32(gm_rd32(v[5] + 8));
        return 0u;
    });
    frame();
    EXPECT_EQ(seen, 18000);

    // Round(charge) \ 60 + 1 bolts: the charges on each side of 60 and 120 after the step.
    struct bolt_row { float before; int32_t rounded, bolts; };
    const bolt_row bolt_rows[] = {{52.1f, 59, 1}, {52.3f, 60, 2}, {112.1f, 119, 2}, {112.4f, 120, 3}, {114.4f, 122, 3}};
    for (const bolt_row& r : bolt_rows) {
        SCOPED_TRACE(r.rounded);
        SetUp();
        kind(0, 1);
        held = [](const std::string& n, int32_t) { return n == "beam"; };
        gm_wr16(me + me::DrawThisFrame, 0);
        charge(0, r.before);
        ASSERT_EQ(frame().exit, 0);
        ASSERT_EQ((int32_t)std::nearbyint(gm_rdf(bs(0) + BS::Charge)), r.rounded);
        EXPECT_EQ(count("bolt"), r.bolts);
        EXPECT_EQ(rnd_draws, 4 * r.bolts);
    }

    // No charge at all (0, the image's empty value): no bolt, the ball hidden.
    SetUp();
    kind(0, 1);
    charge(0, 0.0f);
    gm_wr16(st + st::BallVisible, 0xFFFF);
    gm_wrf(st + st::BallRadius, 12.0f);
    frame();
    EXPECT_EQ(count("bolt"), 0);
    EXPECT_EQ(gm_rdi16(st + st::BallVisible), 0);
    EXPECT_EQ(gm_rdf(st + st::BallRadius), 12.0f);

    // Below full: the pitch follows the charge; the bolt's arguments.
    SetUp();
    kind(0, 1);
    charge(0, 50.0f);
    held = [](const std::string& n, int32_t) { return n == "beam"; };
    gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [&](guest_cpu*, const std::vector<uint32_t>& v) {
        seen = gm_rdi32(gm_rd32(v[5] + 8));
        return 0u;
    });
    rnd_script = {0.0, 0.5, 1.0, 0.25};
    gm_wr16(me + me::DrawThisFrame, 0);
    frame();
    EXPECT_EQ(seen, (int32_t)std::nearbyint(8000.0 + 50.0 * (double)step(50.0f)));
    EXPECT_EQ(lines("bolt"), (std::vector<std::string>{"bolt 100 230 160 220 5 5 10 0.6 0.6 1 -1"}));
    ASSERT_EQ(seeds.size(), 1u);
    EXPECT_EQ(seeds[0].first, 10);  // the Seed omitted

    // The ball at full charge on a drawn frame: ring step Round(200 - 165) = 35.
    SetUp();
    kind(0, 1);
    gm_wr32(bs(0) + BS::Charge, 0x43250000u);
    held = [](const std::string& n, int32_t) { return n == "beam"; };
    gm_wrf(bs(0) + BS::Size, 10.0f);
    trace.clear();
    frame();
    const float size = 34.0f;  // 10 + 24 per frame
    EXPECT_EQ(gm_rdf(bs(0) + BS::Size), size);
    EXPECT_EQ(gm_rdf(st + st::EffectCentreX), 130.0f);
    EXPECT_EQ(gm_rdf(st + st::EffectCentreY), 230.0f);
    auto rot = lines("quad_rot");
    ASSERT_EQ(rot.size(), 11u);  // 0, 35 .. 350
    EXPECT_EQ(rot[0], "quad_rot 9 1 1 0.3 0.2 -34");
    EXPECT_EQ(rot[10], "quad_rot 9 1 1 0.3 0.2 316");
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0].l, 130 - 45);  // DestRect: the ball's box, stretched by 1.5
    EXPECT_EQ(gm_rdi32(me + me::DestRect), 85);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 4), 200);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 8), 175);
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 12), 260);
    // The glow points' colour, set once before the ring.
    EXPECT_EQ(lines("quad_colour 3"), (std::vector<std::string>{"quad_colour 3 1 1 0.5 0.4"}));
    // Glow points on the ellipse at Size + LoopI.
    std::vector<std::string> glow;
    for (const std::string& l : lines("quad_rect"))
        if (l.compare(0, 12, "quad_rect 3 ") == 0) glow.push_back(l);
    ASSERT_EQ(glow.size(), 11u);
    for (int k = 0; k < 11; k++) {
        const int a = (34 + 35 * k) % 360;
        const float sn = (float)std::sin(a * M_PI / 180.0), cs = a == 90 || a == 270 ? 0.0f : (float)std::cos(a * M_PI / 180.0);
        const float left = (float)(130.0 + (30.0 * sn) * 1.5 - 2.0), top = (float)(230.0 + 30.0 * (double)cs - 5.0);
        char want[128];
        snprintf(want, sizeof want, "quad_rect 3 %g %g %g %g", left, top, (float)(left + 5.0), (float)(top + 5.0));
        EXPECT_EQ(glow[k], want) << k;
    }
    EXPECT_EQ(count("quad_draw"), 22);
}

TEST_F(BeamTest, ReleaseTable) {
    struct row {
        const char* what;
        int kind;
        float charge;
        int32_t ship_kind, last_player;
        bool sound_on;
        int32_t strength, tally, background;
        int releases;  // release sounds
        int life;      // flash life, 0: no flash
        bool firing;
        int exit;      // the run's exit code
    };
    const int32_t weak = (int32_t)std::nearbyint(3.0 * std::pow(100.0, (double)1.6f));
    const row rows[] = {
        // The flash lasts 10 frames only at the image's cap value (163.5 here), not at the full 165.
        {"kind 0 full", 0, 165.0f, 3, 0, true, 25500, 110, 4, 2, 5, false, 0},
        {"kind 0 at the cap value", 0, 163.5f, 3, 0, true,
         (int32_t)std::nearbyint(3.0 * std::pow(163.5, (double)1.6f)), 141, 4, 2, 10, false, 0},
        {"kind 0 weak", 0, 100.0f, 3, 0, true, weak, 125, 4, 2, 5, false, 0},
        {"kind 0 quiet", 0, 20.0f, 3, 0, true, (int32_t)std::nearbyint(3.0 * std::pow(20.0, (double)1.6f)), 105, 4, 0,
         5, false, 0},
        {"kind 0 exactly at the release sound's threshold (24): quiet", 0, 24.0f, 3, 0, true,
         (int32_t)std::nearbyint(3.0 * std::pow(24.0, (double)1.6f)), 106, 4, 0, 5, false, 0},
        {"kind 0 just above it", 0, 25.0f, 3, 0, true, (int32_t)std::nearbyint(3.0 * std::pow(25.0, (double)1.6f)),
         106, 4, 2, 5, false, 0},
        {"kind 1 full, one player", 1, 165.0f, 3, 0, true, 4, 100, 0, 2, 0, true, 0},
        {"kind 1 full, two players", 1, 165.0f, 3, 1, true, 4, 100, 4, 2, 0, true, 0},
        {"kind 1 weak", 1, 100.0f, 3, 0, true, weak, 100, 4, 0, 0, false, 0},
        {"kind 0 full, sound off", 0, 165.0f, 3, 0, false, 25500, 110, 4, 0, 5, false, 0},
    };
    EXPECT_EQ(weak, 4 * 0 + (int32_t)std::nearbyint(3.0 * std::pow(100.0, 1.6000000238418579)));
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.last_player);
        if (r.last_player) ship(1, 400.0f, 100.0f);
        if (!r.sound_on) gm_wr16(gd::SoundEnabled, 0);
        kind(0, r.kind);
        charge(0, r.charge);
        gm_wr32(player(0) + PR::WeaponLevel, 3);
        gm_wr32(weapons(0) + PW::ShipKind, (uint32_t)r.ship_kind);
        gm_wr32(weapons(0) + PW::HitBoxBottom, 51);  // (51 - 10) \ 2 = 20
        gm_wr32(me + me::HitTally, 100);
        gm_wr32(me + me::StageBackgroundKind, 4);
        gm_wrf(st + st::BallRadius, 30.0f);
        trace.clear();
        EXPECT_EQ(frame().exit, r.exit);
        const uint32_t b = bs(0);
        EXPECT_EQ(gm_rdi16(b + BS::InFlight), -1);
        EXPECT_EQ(gm_rdi32(b + BS::Strength), r.strength);
        EXPECT_EQ(gm_rdi32(me + me::HitTally), r.tally);
        EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), r.background);
        EXPECT_EQ(gm_rdi16(b + BS::BeamFiring), r.firing ? -1 : 0);
        EXPECT_EQ(gm_rdf(b + BS::HeadX), 160.0f);
        EXPECT_EQ(gm_rdf(b + BS::HeadY), 230.0f);
        EXPECT_EQ(gm_rdf(b + BS::OriginX), 160.0f);
        EXPECT_EQ(gm_rdf(b + BS::OriginY), 230.0f);
        EXPECT_EQ(gm_rdf(b + BS::ChargeAtRelease), r.charge);
        // A strong kind-1 beam holds its charge from the release frame on.
        EXPECT_EQ(gm_rdf(b + BS::Charge), r.kind == 1 && r.charge == 165.0f ? 165.0f : 0.0f);
        // Sounds first (stop, release twice), then the rumble and the four ribbons.
        std::vector<std::string> want;
        if (r.sound_on) {
            want.push_back("sound_stop " + std::to_string(r.kind ? SND_B1 : SND_B0));
            for (int i = 0; i < r.releases; i++) want.push_back("sound " + std::to_string(r.kind ? SND_C1 : SND_C0) + " 0");
        }
        want.push_back("rumble 1 5 0");
        for (int i = 0; i < 4; i++) want.push_back("ribbon_clear 20");
        const std::vector<std::string> got = fx();
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + want.size()), want);
        ASSERT_EQ(rumble_refs.size(), 1u);
        EXPECT_EQ(rumble_refs[0], st + st::BeamPlayer);
        if (r.life) {
            EXPECT_EQ(gm_rdf(b + BS::Size), (float)((double)r.charge / 0.75));
            EXPECT_EQ(lines("particle"),
                      (std::vector<std::string>{"particle 105 205 -4 0 1 1 1 54 0 " + std::to_string(r.life) + " 11 0"}));
        } else {
            EXPECT_EQ(count("particle"), 0);
        }
    }
}

TEST_F(BeamTest, KeysToggleOncePerPressAndShootOrLockReleases) {
    // FORCEMODE held three frames, let go, pressed again: two toggles, two clicks,
    // also while a kind-0 beam flies (ShipKind 3: the flight goes to the common end).
    gm_wr16(bs(0) + BS::InFlight, 0xFFFF);
    gm_wr32(weapons(0) + PW::ShipKind, 3);
    const bool pattern[] = {true, true, true, false, true};
    const int32_t requested[] = {1, 1, 1, 1, 0};
    for (int n = 0; n < 5; n++) {
        bool f = pattern[n];
        held = [f](const std::string& k, int32_t) { return f && k == "force"; };
        frame();
        EXPECT_EQ(gm_rdi32(bs(0) + BS::RequestedKind), requested[n]) << n;
        EXPECT_EQ(gm_rdi16(gm_rd32(st + st::ForceModeLatch)), f ? -1 : 0) << n;
    }
    EXPECT_EQ(count("sound"), 2);
    EXPECT_EQ(lines("sound").at(0), "sound 4 0");
    EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamKind), 0);  // no switch in flight

    // A press with no beam in flight switches at once: the old kind's sound stops, the charge goes.
    held = [](const std::string&, int32_t) { return false; };
    frame();
    gm_wr16(bs(0) + BS::InFlight, 0);
    charge(0, 50.0f);
    gm_wrf(bs(0) + BS::ChargeAtRelease, 42.0f);
    held = [](const std::string& k, int32_t) { return k == "force"; };
    trace.clear();
    frame();
    frame();
    frame();
    EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamKind), 1);
    EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), 0.0f);
    EXPECT_EQ(gm_rdf(bs(0) + BS::ChargeAtRelease), 42.0f);
    EXPECT_EQ(lines("sound_stop"), (std::vector<std::string>{"sound_stop 7"}));

    // With the sound off a press still toggles and switches the kind, in silence.
    SetUp();
    gm_wr16(gd::SoundEnabled, 0);
    held = [](const std::string& k, int32_t) { return k == "force"; };
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdi32(bs(0) + BS::RequestedKind), 1);
    EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamKind), 1);
    EXPECT_EQ(count("sound"), 0);

    // SHOOT, or locked controls (any lock state), mid-charge: the trigger is 0 and the charge is released.
    for (int32_t locked : {0, 1, 3}) {
        SCOPED_TRACE(locked);
        SetUp();
        kind(0, 1);
        held = [](const std::string& k, int32_t) { return k == "beam"; };
        for (int n = 0; n < 3; n++) frame();
        EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), step(step(step(0.0f))));
        if (locked) gm_wr32(player(0) + PR::ControlsLocked, (uint32_t)locked);
        else held = [](const std::string& k, int32_t) { return k == "beam" || k == "shoot"; };
        trace.clear();
        frame();
        EXPECT_EQ(gm_rdi16(st + st::BeamTrigger), 0);
        EXPECT_EQ(count("beam"), 0);  // BEAM is not asked
        EXPECT_EQ(gm_rdi16(bs(0) + BS::InFlight), -1);
        EXPECT_EQ(gm_rdf(bs(0) + BS::ChargeAtRelease), step(step(step(0.0f))));
        EXPECT_EQ(count("rumble"), 1);
    }

    // The rows of the two-player key configuration; a dying ship is skipped, and so is one whose
    // counter is below 0 (a damaged restart save): only a counter of 0 is alive.
    for (int32_t death : {5, -2}) {
        SCOPED_TRACE(death);
        SetUp();
        gm_wr32(gd::LastPlayerIndex, 1);
        ship(1, 400.0f, 100.0f);
        gm_wr32(player(0) + PR::DeathCounter, (uint32_t)death);
        charge(0, 80.0f);
        trace.clear();
        frame();
        EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), 80.0f);
        EXPECT_EQ(lines("shoot"), (std::vector<std::string>{"shoot 2"}));
    }

    // A step landing exactly on the image's cap value (163.5) is not above it:
    // the charge stays there and the step's shots count.
    SetUp();
    kind(0, 1);
    held = [](const std::string& k, int32_t) { return k == "beam"; };
    ASSERT_EQ(step(156.2f), 163.5f);
    charge(0, 156.2f);
    frame();
    EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), 163.5f);
    EXPECT_EQ(gm_rdi32(player(0) + PR::ShotsFired), 19);
}

TEST_F(BeamTest, StrongKindOneLifecycle) {
    kind(0, 1);
    gm_wr32(bs(0) + BS::Charge, 0x43250000u);
    gm_wr32(me + me::StageBackgroundKind, 4);
    gm_wrf(st + st::BallRadius, 30.0f);
    gm_wrf(player(0) + PR::Shield, 100.0f);
    float shield = 100.0f;
    const uint32_t mult = gm_rd32(me + me::ScoreMultiplier), cc = gm_rd32(me + me::ChainCounter),
                   cb = gm_rd32(me + me::ChainBonus);
    for (int n = 1; n <= 500; n++) {
        const bool drawn = n % 3 != 2;
        gm_wr16(me + me::DrawThisFrame, drawn ? 0xFFFF : 0);
        if (n == 500) {
            gm_wrf(mult, 3.0f);
            gm_wr32(cc, 5);
            gm_wr32(cb, 7);
        }
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        EXPECT_EQ(gm_rdi32(bs(0) + BS::ReleaseFrames), n);
        shield = (float)((double)shield + 0.25);
        ASSERT_EQ(gm_rdf(player(0) + PR::Shield), shield) << n;
        ASSERT_EQ(gm_rdf(bs(0) + BS::Charge), 165.0f) << n;
        std::vector<std::string> want;
        if (drawn && n <= 19) {
            char a[64];
            snprintf(a, sizeof a, "quad_colour 8 1 1 1 %g", (float)(n <= 9 ? n / 10.0 : 1.9 - n / 10.0));
            want = {a, "sprite_draw 8 0 0 800 550 -1"};
        }
        std::vector<std::string> got = lines("quad_colour");
        for (const std::string& l : lines("sprite_draw")) got.push_back(l);
        ASSERT_EQ(got, want) << n;
        if (n > 1) {
            ASSERT_EQ(fx().size(), want.size()) << n;
        }
        if (n < 500) {
            EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamFiring), -1);
            EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 0);
        }
    }
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 4);
    EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamFiring), 0);
    EXPECT_EQ(gm_rdf(mult), 1.0f);
    EXPECT_EQ(gm_rdi32(cc), 0);
    EXPECT_EQ(gm_rdi32(cb), 0);
    EXPECT_EQ(gm_rdi16(st + st::BallVisible), 0);
    EXPECT_EQ(gm_rdf(st + st::BallRadius), 1.0f);  // shrunk by 1 a frame down to the minimum, hidden

    // The drain from 501: the curtain alone (no motes while ReleaseFrames counts).
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    float c = 165.0f;
    int frames = 0;
    rnd_draws = 0;
    while (gm_rdi16(bs(0) + BS::InFlight) != 0 && frames < 100) {
        trace.clear();
        frame();
        frames++;
        double left = (double)c - 2.5;
        c = (float)left;
        if (left > 0.0) {
            EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), c);
            EXPECT_EQ(gm_rdi32(bs(0) + BS::ReleaseFrames), 500 + frames);
            EXPECT_EQ(count("quad_draw"), c > 100.0f ? 4 : 2);
        }
    }
    EXPECT_EQ(frames, 66);
    EXPECT_EQ(rnd_draws, 0);
    EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), 0.0f);
    EXPECT_EQ(gm_rdf(bs(0) + BS::ChargeAtRelease), 0.0f);
    EXPECT_EQ(gm_rdi32(bs(0) + BS::ReleaseFrames), 0);
    EXPECT_EQ(gm_rdf(player(0) + PR::Shield), shield);

    // Weak: the ball shrinks by 3 a frame, shown, until below 1.5; four segments (step 100).
    SetUp();
    kind(0, 1);
    charge(0, 100.0f);
    gm_wrf(st + st::BallRadius, 30.0f);
    for (int n = 1; n <= 10; n++) {
        trace.clear();
        frame();
        EXPECT_EQ(gm_rdf(st + st::BallRadius), 30.0f - 3.0f * n);
        EXPECT_EQ(gm_rdi16(bs(0) + BS::InFlight), n < 10 ? -1 : 0) << n;
        EXPECT_EQ(count("quad_rot"), n < 10 ? 4 : 2);  // the last frame spaces by ChargeAtRelease 0
    }
    EXPECT_EQ(gm_rdf(bs(0) + BS::ChargeAtRelease), 0.0f);
    EXPECT_EQ(gm_rdi32(bs(0) + BS::ReleaseFrames), 0);

    // Released exactly at the image's cap value (163.5) the beam is strong (the ball hidden, shrinking by 1,
    // the charge held and counted), just below it weak.
    struct edge { float charge; bool strong; };
    for (const edge& e : {edge{163.5f, true}, edge{163.4f, false}}) {
        SCOPED_TRACE(e.charge);
        SetUp();
        kind(0, 1);
        charge(0, e.charge);
        gm_wrf(st + st::BallRadius, 30.0f);
        gm_wrf(player(0) + PR::Shield, 100.0f);
        frame();
        EXPECT_EQ(gm_rdf(bs(0) + BS::ChargeAtRelease), e.charge);
        EXPECT_EQ(gm_rdf(st + st::BallRadius), e.strong ? 29.0f : 27.0f);
        EXPECT_EQ(gm_rdi16(st + st::BallVisible), e.strong ? 0 : -1);
        EXPECT_EQ(gm_rdi32(bs(0) + BS::ReleaseFrames), e.strong ? 1 : 0);
        EXPECT_EQ(gm_rdf(bs(0) + BS::Charge), e.strong ? e.charge : 0.0f);
        EXPECT_EQ(gm_rdf(player(0) + PR::Shield), e.strong ? 100.25f : 100.0f);
        EXPECT_EQ(gm_rdi16(bs(0) + BS::BeamFiring), 0) << "only the full 165 takes over the background";
    }

    // A NaN ball radius (a damaged restart save) compares below the minimum: a weak beam is over.
    SetUp();
    kind(0, 1);
    charge(0, 100.0f);
    gm_wrf(st + st::BallRadius, std::nanf(""));
    frame();
    EXPECT_EQ(gm_rdi16(bs(0) + BS::InFlight), 0);

    // A ball that shrinks exactly to its minimum (1.5): a weak beam is not over yet, a strong one stops shrinking.
    struct least { float charge, radius0, radius1, radius2; bool over1, over2; };
    for (const least& e : {least{100.0f, 4.5f, 1.5f, -1.5f, false, true}, least{163.5f, 2.5f, 1.5f, 1.5f, false, false}}) {
        SCOPED_TRACE(e.charge);
        SetUp();
        kind(0, 1);
        charge(0, e.charge);
        gm_wrf(st + st::BallRadius, e.radius0);
        frame();
        EXPECT_EQ(gm_rdf(st + st::BallRadius), e.radius1);
        EXPECT_EQ(gm_rdi16(bs(0) + BS::InFlight), e.over1 ? 0 : -1);
        frame();
        EXPECT_EQ(gm_rdf(st + st::BallRadius), e.radius2);
        EXPECT_EQ(gm_rdi16(bs(0) + BS::InFlight), e.over2 ? 0 : -1);
    }
}

TEST_F(BeamTest, EndEffectFadesTenPasses) {
    struct row { int32_t timer; bool drawn; int passes; };
    const row rows[] = {{10, true, 10}, {10, false, 10}, {0, true, 0}, {-5, true, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.timer);
        SCOPED_TRACE(r.drawn);
        SetUp();
        gm_wr16(me + me::DrawThisFrame, r.drawn ? 0xFFFF : 0);
        gm_wr32(bs(0) + BS::EndTimer, (uint32_t)r.timer);
        gm_wrf(bs(0) + BS::OriginX, 150.0f);
        gm_wrf(bs(0) + BS::OriginY, 240.0f);
        gm_wrf(bs(0) + BS::HeadX, 500.0f);
        gm_wrf(bs(0) + BS::Size, 13.0f);  // W = 13, W \ 2 = 6
        gm_wr32(player(0) + PR::WeaponLevel, 2);
        const uint32_t mult = gm_rd32(me + me::ScoreMultiplier), cc = gm_rd32(me + me::ChainCounter);
        for (int n = 0; n < 11; n++) {
            gm_wrf(mult, 2.0f);
            gm_wr32(cc, 3);
            trace.clear();
            ribbon_histories.clear();
            frame();
            const bool on = n < r.passes;
            EXPECT_EQ(gm_rdf(mult), on ? 1.0f : 2.0f) << n;
            EXPECT_EQ(gm_rdi32(cc), on ? 0 : 3);
            std::vector<std::string> want;
            if (on && r.drawn) {
                char a[64];
                snprintf(a, sizeof a, "%g", (float)((10 - n) / 10.0));
                const std::string colour = std::string(" 0.7 5.375 1 ") + a;  // G(2) = 2 x 2.5 + 0.375
                want = {"quad_rect 6 170 232.1 506 247.9", "quad_colour 6" + colour,
                        "quad_rect 7 150 232.1 170 247.9", "quad_colour 7" + colour, "quad_draw 6 0",
                        "quad_draw 7 0"};
            }
            if (on)
                for (int k = 0; k < 4; k++) want.push_back("ribbon -1 -1 15 6.5 0.7 0.4 1 -1 -1");
            EXPECT_EQ(fx(), want) << n;
            if (on) {
                ASSERT_EQ(ribbon_histories.size(), 4u);
                const uint32_t xs[] = {st::RibbonTrail1X, st::RibbonTrail2X, st::RibbonTrail3X, st::RibbonTrail4X};
                for (int k = 0; k < 4; k++) {
                    EXPECT_EQ(ribbon_histories[k].first, st + xs[k]);
                    EXPECT_EQ(ribbon_histories[k].second, st + xs[k]);
                }
            }
        }
        EXPECT_EQ(gm_rdi32(bs(0) + BS::EndTimer), r.passes ? 0 : r.timer);
    }
}

TEST_F(BeamTest, MotesAndCurtain) {
    // Only while empty < Charge < the image's cap value (163.5) on drawn frames; idle
    // motes are placed (12 draws) only below the spawn limit 120.
    struct gate { float charge; bool drawn; bool shown; int draws; };
    const gate gates[] = {{0.0f, true, false, 0},  {165.0f, true, false, 0}, {163.5f, true, false, 0},
                          {50.0f, false, false, 0}, {50.0f, true, true, 12},  {120.0f, true, true, 0}};
    for (const gate& g : gates) {
        SCOPED_TRACE(g.charge);
        SetUp();
        kind(0, 1);
        gm_wr16(bs(0) + BS::InFlight, 0xFFFF);  // weak release: no bolts, the ball shrinks
        gm_wrf(bs(0) + BS::ChargeAtRelease, 150.0f);
        gm_wrf(st + st::BallRadius, 10.0f);
        charge(0, g.charge);
        gm_wr16(me + me::DrawThisFrame, g.drawn ? 0xFFFF : 0);
        rnd_draws = 0;
        trace.clear();
        frame();
        EXPECT_EQ(rnd_draws, g.draws);
        EXPECT_EQ(count("quad_colour 6"), g.shown ? 1 : 0);
    }

    // Spawn, then the flight to the centre (130, 230); the curtain below the close.
    SetUp();
    kind(0, 1);
    gm_wr16(bs(0) + BS::InFlight, 0xFFFF);
    gm_wrf(bs(0) + BS::ChargeAtRelease, 150.0f);
    gm_wrf(st + st::BallRadius, 100.0f);
    charge(0, 50.0f);
    const double script[12] = {0.6, 0.1, 0.013, 0.77, 0.31, 0.52, 0.9, 0.05, 0.44, 0.66, 0.21, 0.35};
    for (double v : script) rnd_script.push_back(v);
    // Texture rows of the layer's quad, to see them restored.
    for (int v = 0; v < 4; v++) gm_wrf(sprite_def(Q_LAYER) + SD::Quad + TV::SIZE * v + TV::Tv, 7.0f);
    trace.clear();
    frame();
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(gm_rdi16(mote(i) + BM::Active), -1);
        // Int(r x the image's 796) and Int(r x its 546).
        EXPECT_EQ(gm_rdf(mote(i) + BM::X), (float)std::floor(script[2 * i] * 796.0));
        EXPECT_EQ(gm_rdf(mote(i) + BM::Y), (float)std::floor(script[2 * i + 1] * 546.0));
    }
    EXPECT_EQ(count("angle"), 0);  // a new mote is not moved in its first frame
    EXPECT_EQ(lines("quad_colour 6"), (std::vector<std::string>{"quad_colour 6 1 1 1 0.25"}));
    EXPECT_EQ(lines("quad_rect 6"), (std::vector<std::string>{"quad_rect 6 0 0 800 200", "quad_rect 6 0 260 800 550"}));
    EXPECT_EQ(tv_at_draw, (std::vector<std::pair<float, float>>{{0.5f, 7.0f}, {0.0f, 0.5f}}));
    for (int v = 0; v < 4; v++)
        EXPECT_EQ(gm_rdf(sprite_def(Q_LAYER) + SD::Quad + TV::SIZE * v + TV::Tv), v == 0 || v == 2 ? 1.0f : 0.0f);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 4), 260);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 550);

    // Second frame: each mote aims at the centre, moves by 1 + ShipSpeed, and is drawn.
    const float x0 = gm_rdf(mote(0) + BM::X), y0 = gm_rdf(mote(0) + BM::Y);
    trace.clear();
    frame();
    EXPECT_EQ(count("angle"), 6);
    const float dx = 130.0f - x0, dy = 230.0f - y0;
    const double a = (float)std::atan2((double)dy, (double)dx);
    const float vx = (float)(3.5 * std::cos(a)), vy = (float)(3.5 * std::sin(a));
    EXPECT_EQ(gm_rdf(mote(0) + BM::VelX), vx);
    EXPECT_EQ(gm_rdf(mote(0) + BM::X), (float)((double)x0 + vx));
    EXPECT_EQ(gm_rdf(mote(0) + BM::Y), (float)((double)y0 + vy));
    const double d = std::sqrt((double)dy * dy + (double)dx * dx);
    EXPECT_EQ(gm_rdf(mote(0) + BM::Alpha), (float)((400.0 - d) / 400.0));
    EXPECT_EQ(lines("angle").at(0), "angle " + std::to_string((int)dx) + " " + std::to_string((int)dy));
    EXPECT_EQ(count("quad_colour 3 1 1 1"), 6);

    // Above the close (f = 0.5): the bands close in, with their edge strips.
    SetUp();
    kind(0, 1);
    gm_wr16(bs(0) + BS::InFlight, 0xFFFF);
    gm_wrf(bs(0) + BS::ChargeAtRelease, 150.0f);
    gm_wrf(st + st::BallRadius, 100.0f);
    charge(0, 105.0f);
    trace.clear();
    frame();
    EXPECT_EQ(lines("quad_rect 6"), (std::vector<std::string>{"quad_rect 6 0 100 800 200", "quad_rect 6 0 95 800 105",
                                                              "quad_rect 6 0 260 800 405", "quad_rect 6 0 400 800 410"}));
    EXPECT_EQ(count("quad_draw 6"), 4);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 4), 400);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 410);
    EXPECT_EQ(rnd_draws, 12);  // below 120 the idle motes are placed

    // An arriving mote is drawn once more, then stays idle (charge above the spawn limit).
    SetUp();
    bare(0, 130.0f);
    gm_wrf(st + st::EffectCentreX, 130.0f);
    gm_wrf(st + st::EffectCentreY, 230.0f);
    gm_wr16(mote(0) + BM::Active, 0xFFFF);
    gm_wrf(mote(0) + BM::X, 140.0f);
    gm_wrf(mote(0) + BM::Y, 230.0f);
    trace.clear();
    frame();
    EXPECT_EQ(gm_rdi16(mote(0) + BM::Active), 0);
    EXPECT_EQ(lines("quad_colour 3"), (std::vector<std::string>{"quad_colour 3 1 1 1 0.975"}));
    EXPECT_EQ(lines("quad_rect 3"), (std::vector<std::string>{"quad_rect 3 131.5 225 141.5 235"}));
    trace.clear();
    frame();
    EXPECT_EQ(count("quad_colour 3"), 0);

    // A mote whose opacity comes out exactly at the arrival value 0.9 has arrived:
    // 40 + 5 x 2^-19 from the centre, (400 - d) / 400 is the Single 0.9 itself.
    SetUp();
    bare(0, 130.0f);
    gm_wrf(st + st::EffectCentreX, 50.0f);
    gm_wrf(st + st::EffectCentreY, 230.0f);
    gm_wr16(mote(0) + BM::Active, 0xFFFF);
    gm_wrf(mote(0) + BM::X, (float)(10.0 - 5.0 / 524288.0));
    gm_wrf(mote(0) + BM::Y, 230.0f);
    frame();
    EXPECT_EQ(gm_rdf(mote(0) + BM::Alpha), 0.9f);
    EXPECT_EQ(gm_rdi16(mote(0) + BM::Active), 0);

    // Two players: mote 5 moves towards player 0's centre, then player 1's.
    SetUp();
    gm_wr32(gd::LastPlayerIndex, 1);
    ship(1, 400.0f, 100.0f, {0, 10, 60, 50});
    for (int p = 0; p < 2; p++) {
        kind(p, 1);
        gm_wr16(bs(p) + BS::InFlight, 0xFFFF);
        gm_wrf(bs(p) + BS::ChargeAtRelease, 150.0f);
        charge(p, 130.0f);
    }
    gm_wrf(st + st::BallRadius, 100.0f);
    gm_wr16(mote(5) + BM::Active, 0xFFFF);
    gm_wrf(mote(5) + BM::X, 300.0f);
    gm_wrf(mote(5) + BM::Y, 230.0f);
    trace.clear();
    frame();
    auto angles = lines("angle");
    EXPECT_EQ(angles, (std::vector<std::string>{"angle -170 0", "angle 133.5 -100"}));
}

TEST_F(BeamTest, RingStepZeroDrawsNoSegment) {
    gi_lit_r4(0x403920, 100.0f);
    kind(0, 1);
    gm_wr16(bs(0) + BS::InFlight, 0xFFFF);
    gm_wrf(bs(0) + BS::ChargeAtRelease, 100.0f);
    gm_wrf(st + st::BallRadius, 30.0f);
    const int before = kit_log_count("passo 0 do anel");
    for (int n = 0; n < 3; n++) {
        trace.clear();
        EXPECT_FALSE(frame().capped);
        EXPECT_EQ(count("quad_rot"), 0);
        EXPECT_EQ(count("quad_colour 3"), 1);
    }
    EXPECT_LE(kit_log_count("passo 0 do anel") - before, 1);
}

TEST_F(BeamTest, FlyingBeamOfAnotherShipKindGoesToTheCommonEnd) {
    // Outside the three ships, on either side, a flying kind-0 beam goes straight to the common end.
    for (int32_t kind : {-1, 3}) {
        SCOPED_TRACE(kind);
        SetUp();
        gm_wr32(weapons(0) + PW::ShipKind, (uint32_t)kind);
        gm_wr16(bs(0) + BS::InFlight, 0xFFFF);
        trace.clear();
        EXPECT_EQ(frame().exit, 0);
        EXPECT_EQ(fx(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace shipt
