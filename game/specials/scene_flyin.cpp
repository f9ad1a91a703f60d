// The ship fly-in: 201 frames that bring the ships up from below the screen
// onto their start rows. The controls stay locked meanwhile; the field fades
// in from white at the start and back out at the end, when the controls are
// given back, the scene switches itself off and the restart save is written.
#include "game/specials/specials_internal.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_CLIMB = 0x4023C8u,         // Single: climb per frame; also an offset of positions and speeds
    LIT_SPARK_Y = 0x40440Cu,       // Single: sparks above it, the sound exactly at it
    LIT_SPARK_CHANCE = 0x4038E0u,  // Single: chance of a spark per ship and frame
    LIT_SWEEP_SCALE = 0x4026A8u,   // Single: ShipX = scale * cos(2t) - offset
    LIT_SWEEP_OFFSET = 0x402634u,  // Single
    LIT_CLIMB_EX_X = 0x40394Cu,    // Single: x of the climbing exhaust and the sparks
    LIT_EXHAUST_Y = 0x4026C0u,     // Single: y of the sweeping exhaust below the ship
    LIT_SWEEP_JET_X = 0x40378Cu,   // Single: x of the sweeping jets behind the ship
    LIT_CLIMB_JET_Y = 0x401888u,   // Single: y of the climbing jets below the ship
    LIT_CLIMB_JET_X = 0x401848u,   // Single: x spread of the climbing jets
    LIT_SPEED_A = 0x4024B4u,       // Single: speed scale and offset
    LIT_SPEED_B = 0x401738u,       // Single: speed offset
    LIT_SPEED_C = 0x401750u,       // Single: speed scale
    LIT_SPREAD = 0x40171Cu,        // Single: jet y spread; jet speed scale
    LIT_SWEEP_EX_VX = 0x403790u,   // Single: scale of the sweeping exhaust's dx
    LIT_SWEEP_JET_VX = 0x40250Cu,  // Single: base of the sweeping jets' dx
    LIT_SPARK_V = 0x401748u,       // Single: scale of the sparks' speed
    LIT_JET_GREEN = 0x401860u,     // Double: green of a jet particle, scale and base
    LIT_JET_BLUE = 0x4013F0u,      // Double: blue range of a jet particle
    LIT_FADE_DIV = 0x401870u,      // Double: divisor of the fades and the sweep's jet count
};

enum : int32_t {
    FRAMES = 201, SWEEP_FROM = 45, FADE_IN_UNTIL = 10, FADE_OUT_AFTER = 190, FIRST_T = 200,
    LOCKED = 5, HEADING_CLIMB = 270, TILT_LEVEL = 2, HISTORY_LAST = 10, HIT_TALLY = 15,
};

struct flyin {
    guest_cpu* cpu;
    uint32_t me;
    uint32_t ship() const { return gk_fixed_elem(me + me::Players, gm_rdi32(me + me::LoopI)); }
    float x() const { return gm_rdf(ship() + rec::PlayerRecord::ShipX); }
    float y() const { return gm_rdf(ship() + rec::PlayerRecord::ShipY); }
};

float S(uint32_t a) { return gk_lit_r4(a); }

// The full-field quad in white at alpha a, over the play field.
void fade(guest_cpu* cpu, uint32_t me, float a) {
    gk_frame f(cpu, 2);
    const uint32_t q = me + me::QuadBackground;
    gk_form1(cpu, me, f1::g_005064E0, {q, gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(a)});
    gk_form1(cpu, me, f1::g_00506270, {q, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(800.0f), gk_r4_arg(550.0f)});
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(q), f.at(0)});
}

// A jet particle: five Rnd, x and y from the ship, the speeds from the caller.
void jet(const flyin& c, bool climbing) {
    float r[5];
    for (float& v : r) v = scene_rnd(c.cpu);
    scene_particle p{};
    if (climbing) {
        p.x = gk_r4((double)c.x() + (double)S(LIT_CLIMB_JET_X) * r[0]);
        p.y = gk_r4((double)S(LIT_CLIMB_JET_Y) + c.y());
        p.dx = gk_r4((double)S(LIT_SPREAD) * r[1] - S(LIT_SPEED_A));
        p.dy = gk_r4((double)S(LIT_CLIMB) + (double)S(LIT_SPEED_C) * r[2]);
        p.size = 32;
    } else {
        p.x = gk_r4((double)c.x() - S(LIT_SWEEP_JET_X));
        p.y = gk_r4((double)c.y() + (double)S(LIT_SPREAD) * r[0]);
        p.dx = gk_r4((double)S(LIT_SWEEP_JET_VX) - (double)S(LIT_SPEED_C) * r[1]);
        p.dy = gk_r4((double)S(LIT_SPREAD) * r[2] - S(LIT_SPEED_A));
        p.size = 48;
    }
    p.red = 1.0f;
    p.green = gk_r4(r[3] * gk_lit_r8(LIT_JET_GREEN) + gk_lit_r8(LIT_JET_GREEN));
    p.blue = gk_r4(r[4] * gk_lit_r8(LIT_JET_BLUE));
    p.p9 = 0, p.life = 5, p.kind = 16, p.p12 = 1.0f;
    scene_spawn(c.cpu, c.me, p);
}

void sweep(const flyin& c, int32_t t) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (gk_for l(me + me::LoopI, 0, last); l.test(); l.next()) {
        // 4.1 The start rows: 260 for one ship, 228 and 292 for two.
        const uint32_t s = c.ship();
        gm_wr32(s + rec::PlayerRecord::ShipHeading, 0);
        gm_wrf(s + rec::PlayerRecord::ShipY,
               (float)gk_add32(gk_add32(260, 64 * l.i()), -32 * gm_rdi32(gd::LastPlayerIndex)));
        gm_wr32(s + rec::PlayerRecord::TiltFrame, TILT_LEVEL);
        const float cosv = gm_rdf(gk_fixed_elem(me + me::CosTable, 2 * t));
        gm_wrf(s + rec::PlayerRecord::ShipX, gk_r4((double)S(LIT_SWEEP_SCALE) * cosv - S(LIT_SWEEP_OFFSET)));
        // 4.2 Exhaust.
        float r1 = scene_rnd(cpu), r2 = scene_rnd(cpu);
        scene_particle ex{};
        ex.x = gk_r4((double)c.x() - S(LIT_CLIMB));
        ex.y = gk_r4((double)S(LIT_EXHAUST_Y) + c.y());
        ex.dx = gk_r4((double)S(LIT_SWEEP_EX_VX) * r1);
        ex.dy = gk_r4((double)S(LIT_SPEED_A) * r2 - S(LIT_SPEED_B));
        ex.red = ex.green = ex.blue = 1.0f;
        ex.size = 20, ex.p9 = 0, ex.life = 4, ex.kind = 10, ex.p12 = 10.0f;
        scene_spawn(cpu, me, ex);
        // 4.3 Fewer jets as the timer runs down.
        const int32_t n = gk_fpi4(cpu, (double)t / gk_lit_r8(LIT_FADE_DIV));
        for (gk_for j(me + me::LoopJ, 0, n); j.test(); j.next()) jet(c, false);
    }
    // 4.4
    if (t < FADE_IN_UNTIL && gk_is_true16(me + me::DrawThisFrame))
        fade(cpu, me, gk_r4((double)(11 - t) / gk_lit_r8(LIT_FADE_DIV)));
}

void climb(const flyin& c, int32_t t) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me;
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (gk_for l(me + me::LoopI, 0, last); l.test(); l.next()) {
        // 5.1
        gm_wrf(c.ship() + rec::PlayerRecord::ShipY, gk_r4((double)c.y() - S(LIT_CLIMB)));
        // 5.2 Exhaust.
        float r1 = scene_rnd(cpu), r2 = scene_rnd(cpu);
        scene_particle ex{};
        ex.x = gk_r4((double)S(LIT_CLIMB_EX_X) + c.x());
        ex.y = c.y();
        ex.dx = gk_r4((double)S(LIT_SPEED_A) * r1 - S(LIT_SPEED_B));
        ex.dy = gk_r4((double)S(LIT_CLIMB) + (double)S(LIT_SPEED_C) * r2);
        ex.red = ex.green = ex.blue = 1.0f;
        ex.size = 10, ex.p9 = 0, ex.life = 10, ex.kind = 10, ex.p12 = 10.0f;
        scene_spawn(cpu, me, ex);
        // 5.3 Six jets.
        for (gk_for j(me + me::LoopJ, 0, 5); j.test(); j.next()) jet(c, true);
        // 5.4 The chance is drawn every time; sparks only above the spark height.
        const float r = scene_rnd(cpu);
        if (gk_lt(r, S(LIT_SPARK_CHANCE)) && gk_lt(c.y(), S(LIT_SPARK_Y))) {
            float s1 = scene_rnd(cpu), s2 = scene_rnd(cpu);
            scene_particle sp{};
            sp.x = gk_r4((double)S(LIT_CLIMB_EX_X) + c.x());
            sp.y = c.y();
            sp.dx = gk_r4((double)S(LIT_SPARK_V) * s1 - S(LIT_CLIMB));
            sp.dy = gk_r4((double)S(LIT_SPARK_V) * s2 - S(LIT_CLIMB));
            sp.red = 1.0f, sp.green = 0.5f, sp.blue = 0.2f;
            sp.size = 10, sp.p9 = 0, sp.life = 20, sp.kind = 16, sp.p12 = 20.0f;
            scene_spawn(cpu, me, sp);
        }
        // 5.5 Exactly at the spark height.
        if (gk_eq(c.y(), S(LIT_SPARK_Y))) {
            if (gk_is_true16(gd::SoundEnabled)) {
                scene_sound(cpu, me, me + me::SndItemSpecial, 0, false, 0);
                scene_sound(cpu, me, me + me::SndItemSpecial, 0, false, 0);
            }
            gm_wr32(me + me::HitTally, HIT_TALLY);
        }
    }
    // 5.6
    if (t > FADE_OUT_AFTER && gk_is_true16(me + me::DrawThisFrame))
        fade(cpu, me, gk_r4((double)(t - FADE_OUT_AFTER) / gk_lit_r8(LIT_FADE_DIV)));
    // 5.7 The first frame clears the shots and the echo overlay.
    if (t == FIRST_T) {
        gm_wr32(gk_fixed_elem(me + me::ShotHighestUsed, 0), (uint32_t)-1);
        gm_wr32(gk_fixed_elem(me + me::ShotHighestUsed, 1), (uint32_t)-1);
        gm_wr16(gk_elem2(gk_fixed_sa(me + me::PlayerShots), 0, 0) + rec::ShotRecord::Active, GK_FALSE);
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
    }
}

}  // namespace

void spc::scene_flyin(guest_cpu* cpu, uint32_t me) {
    const flyin c{cpu, me};
    // 1. The ships below the screen, their history out of sight.
    if (gk_is_true16(me + me::SceneActive)) {
        for (gk_for l(me + me::LoopI, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
            const uint32_t s = c.ship();
            gm_wr32(s + rec::PlayerRecord::ControlsLocked, LOCKED);
            gm_wrf(s + rec::PlayerRecord::ShipX, 190.0f);
            gm_wrf(s + rec::PlayerRecord::ShipY, (float)((4 - l.i()) * 200));
            gm_wr32(s + rec::PlayerRecord::ShipHeading, HEADING_CLIMB);
            for (gk_for k(me + me::LoopJ, 0, HISTORY_LAST); k.test(); k.next()) {
                const uint32_t h = gk_fixed_elem(me + me::ShipHistory, gm_rdi32(me + me::LoopI) + 2 * k.i());
                gm_wrf(h + rec::PlayerRecord::ShipX, -64.0f);
                gm_wrf(h + rec::PlayerRecord::ShipY, -64.0f);
            }
        }
        gm_wr32(me + me::SceneTimer, FRAMES);
        gm_wr16(me + me::SceneActive, GK_FALSE);
    }
    // 2.
    const int32_t t = gk_add32(gm_rdi32(me + me::SceneTimer), -1);
    gm_wr32(me + me::SceneTimer, (uint32_t)t);
    // 3. The end: controls back, the scene off, then the save, then the full fade.
    if (t <= 0) {
        for (gk_for l(me + me::LoopI, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
            gm_wr32(c.ship() + rec::PlayerRecord::ControlsLocked, 0);
            gm_wr32(c.ship() + rec::PlayerRecord::ShipHeading, 0);
        }
        gm_wr16(me + me::ShipFlagB78, GK_FALSE);
        gm_wr16(me + me::ScriptSceneFlag, GK_FALSE);
        {
            gk_frame f(cpu, 4);
            gk_form1(cpu, me, f1::g_0051EA00, {f.at(0)});
        }
        fade(cpu, me, 1.0f);  // also on a skipped frame
        gk_form1(cpu, me, f1::g_004A9FA0, {});
        return;
    }
    if (t < SWEEP_FROM) sweep(c, t);  // 4.
    else climb(c, t);                 // 5.
}
