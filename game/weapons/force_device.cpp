// The Force of a kind-1 ship, once per game frame: the owner, the FORCE
// action (launch, recall, hurry), the pod held in front of or behind the ship
// or flying free with its slide along solid things, the contact damage that
// regenerates while it touches nothing, the push by a moving object, homing
// and attaching; then its animation, drawing, the blocking of enemy
// projectiles and the hit flash.
#include <SDL.h>
#include <cmath>
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::ForceDevice FD;
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord WR;
typedef rec::PoolBRecord BR;

// Image literals (S: Single, D: Double).
enum : uint32_t {
    S_BOX_NEAR = 0x4013C0u,     // start of the hit box on both axes
    S_BOX_FAR = 0x401888u,      // end of the hit box; left limit of the rear free side
    S_ATTACH_X = 0x401754u,     // attached x offset from the ship; y spread of the attach sparks
    S_REST = 0x401400u,         // at rest on x up to this speed
    S_SHIP_SPAN = 0x401718u,    // span of the ship; the glow's span
    S_RECALL_X = 0x402634u,     // x margin of the recall and the hurry
    S_RECALL_Y = 0x401768u,     // y margin of the recall
    S_HURRY_Y = 0x401748u,      // y margin of the hurry
    S_HURRY_STEP = 0x401750u,   // step of the hurry; x offset of the front sparks' speed
    S_FRONT_LEFT = 0x402630u,   // limits of the front free side
    S_FRONT_RIGHT = 0x40262Cu,
    S_BACK_RIGHT = 0x402628u,   // right limit of the rear free side
    S_SIDE_LINE = 0x401848u,    // the line between front and rear side; the score pop-up offset
    S_PUSH_RIGHT = 0x402624u,   // x limits of the push-out toward the ship
    S_PUSH_LEFT = 0x402620u,
    S_FRICTION = 0x4024B8u,     // y margin of the push-out; friction threshold; spark speed offset
    S_MOTION_DIV = 0x401738u,   // divisor of an object's motion; homing margin while returning
    S_HOME_Y = 0x4016D0u,       // homing margin on y while free; rear sparks' speed offset
    S_SCREEN_LEFT = 0x40261Cu, S_SCREEN_RIGHT = 0x402618u, S_SCREEN_TOP = 0x402614u, S_SCREEN_BOTTOM = 0x402610u,
    S_BAND = 0x402524u,         // half height of the attach band
    S_REACH = 0x4023C8u,        // extra x reach of the attach test
    S_SPREAD = 0x4024B0u,       // spread of the attach sparks
    S_REAR = 0x4024B4u,         // rear offset of the attach sparks
    S_FRONT = 0x40260Cu,        // front offset of the attach sparks
    S_FRONT_LAST = 0x402608u,   // front offset of the attach flash
    S_SPARK_Y = 0x401868u,      // y offset of the attach flash; y radius of the orbit
    D_TINT_STEP = 0x4013F0u, D_TINT_RED = 0x401398u, D_TINT_BASE = 0x401860u,
    S_SPARK_SIZE = 0x40171Cu,   // orbit spark size; core inset
    S_CORE_FAR = 0x4025F0u,     // far edge of the core
    D_ORBIT_X = 0x402600u,      // x offset of the orbit sparks
    D_COS_FACTOR = 0x4025F8u,   // factor of the orbit's cosine angle
    S_ORBIT_Y = 0x401714u,      // y offset of the orbit sparks
    D_ALPHA_DIV = 0x4024F0u,    // divisor of the orbit sparks' alpha
    JT_FORCE_ACTION = 0x4DFE08u,  // jump table of the FORCE action, entry State - 1
};
enum : uint32_t {
    B_LAUNCH_FORWARD = 0x4DD767u, B_LAUNCH_BACKWARD = 0x4DD7F0u, B_RECALL = 0x4DD8CEu, B_HURRY = 0x4DD998u,
};

// Guest temporaries of one frame.
enum : uint32_t {
    L_MISSING = 0, L_ROW = 16, L_DOWN = 20, L_X2 = 24, L_Y2 = 28, L_EXCLUDED = 32, L_FOUND = 36, L_NO = 40,
    L_NO2 = 44, L_HIT_OBJECT = 48, L_LEFT_OVER = 52, L_DX = 56, L_DY = 60, L_RED = 64, L_GREEN = 68, L_BLUE = 72,
    L_DELAY = 76, L_LIFE = 80, L_KIND = 84, L_GROWTH = 88, L_ADDITIVE = 92, L_TRIG = 96, L_END = 100,
};
enum : int32_t {
    SHIP_KIND_FORCE = 1, STATE_FRONT = 1, STATE_BACK = 2, STATE_FREE_FRONT = 3, STATE_FREE_BACK = 4,
    STATE_RETURNING = 5, STATE_CASES = 5, HURRY_FROM = 3, NO_OBJECT = -1, BURST_LAST = 20, CLOCK_PUSH_SPARK = 10,
    CLOCK_FLASH = 5, ANIM_TICKS_LAST = 3, ANIM_FRAMES_LAST = 6, LEVEL_LAST = 2, ORBIT_STEPS = 10, ORBIT_RADIUS = 30,
    STRENGTH_STEP = 25, DETACHED_CAP = 250,
};
const float kLaunch = 20.0f, kRecall = 12.0f, kHurry = 10.0f, kSideSpeed = 3.0f, kPushOut = 5.0f;
const float kHome = 3.0f, kHomeFree = 2.0f, kOffLeft = -64.0f, kOffRight = 736.0f, kOffTop = -20.0f,
            kOffBottom = 506.0f;

gk_site g_force_history = {"g_004DD5F0 ShipHistory", 0};
gk_site g_force_object = {"g_004DD5F0 ObjectTable", 0};
gk_site g_force_sprites = {"g_004DD5F0 ForceSprites", 0};
gk_site g_force_pool_b = {"g_004DD5F0 PoolB", 0};
gk_site g_force_types = {"g_004DD5F0 PoolATypes", 0};
gk_site g_force_parts = {"g_004DD5F0 PoolATypes parts", 0};
gk_site g_force_level_site = {"g_004DD5F0 Force level", 0};

struct force {
    guest_cpu* cpu;
    uint32_t me, s, f, l, ship;  // f: the ForceDevice record; ship: the owner's Players record
    double lit(uint32_t a) const { return gk_lit_r4(a); }
    float X() const { return gm_rdf(f + FD::X); }
    float Y() const { return gm_rdf(f + FD::Y); }
    float vx() const { return gm_rdf(f + FD::SpeedX); }
    float vy() const { return gm_rdf(f + FD::SpeedY); }
    void set_x(double v) const { gm_wrf(f + FD::X, gk_r4(v)); }
    void set_y(double v) const { gm_wrf(f + FD::Y, gk_r4(v)); }
    void set_vx(double v) const { gm_wrf(f + FD::SpeedX, gk_r4(v)); }
    void set_vy(double v) const { gm_wrf(f + FD::SpeedY, gk_r4(v)); }
    int32_t state() const { return gm_rdi32(f + FD::State); }
    void set_state(int32_t v) const { gm_wr32(f + FD::State, (uint32_t)v); }
    int32_t level() const { return gm_rdi32(f + FD::Level); }
    double ship_x() const { return gm_rdf(ship + PR::ShipX); }
    double ship_y() const { return gm_rdf(ship + PR::ShipY); }
    int32_t weapon_level() const { return gm_rdi32(ship + PR::WeaponLevel); }
    int32_t clock() const { return gm_rdi32(me + me::StageClock); }
    double red() const {
        return (gk_lit_r8(D_TINT_RED) - level() * gk_lit_r8(D_TINT_STEP)) + gk_lit_r8(D_TINT_BASE);
    }
    double blue() const { return level() * gk_lit_r8(D_TINT_STEP) + gk_lit_r8(D_TINT_BASE); }
    int32_t sgn(float v) const { return (int16_t)gk_import(cpu, "__vbaR4Sgn", {gk_r4_arg(v)}); }
    float rnd() const { return wp_rnd(cpu, l + L_MISSING); }
    void sound(uint32_t slot_var) const { wp_play(cpu, me, slot_var, 0); }

    void particle(double x, double y, double dx, double dy, double r, double g, double b, int32_t size,
                  int32_t delay, int32_t life, int32_t kind, double growth) const {
        gm_wrf(l + L_DX, gk_r4(dx));
        gm_wrf(l + L_DY, gk_r4(dy));
        gm_wrf(l + L_RED, gk_r4(r));
        gm_wrf(l + L_GREEN, gk_r4(g));
        gm_wrf(l + L_BLUE, gk_r4(b));
        gm_wr32(l + L_DELAY, (uint32_t)delay);
        gm_wr32(l + L_LIFE, (uint32_t)life);
        gm_wr32(l + L_KIND, (uint32_t)kind);
        gm_wrf(l + L_GROWTH, gk_r4(growth));
        gk_form1(cpu, me, f1::g_004EA7E0,
                 {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), l + L_DX, l + L_DY, l + L_RED, l + L_GREEN,
                  l + L_BLUE, (uint32_t)size, l + L_DELAY, l + L_LIFE, l + L_KIND, l + L_GROWTH});
    }
    // The area hit over the Force's box at (x, y); the strength left comes back.
    int32_t hit(double x, double y, int32_t strength, uint32_t hit_object) const {
        gm_wr16(l + L_NO, GK_FALSE);
        gm_wr16(l + L_NO2, GK_FALSE);
        gm_wr32(l + L_EXCLUDED, (uint32_t)NO_OBJECT);
        gk_form1(cpu, me, f1::g_004C3E10,
                 {(uint32_t)gk_fpi4(cpu, x + lit(S_BOX_NEAR)), (uint32_t)gk_fpi4(cpu, y + lit(S_BOX_NEAR)),
                  (uint32_t)gk_fpi4(cpu, x + lit(S_BOX_FAR)), (uint32_t)gk_fpi4(cpu, y + lit(S_BOX_FAR)),
                  (uint32_t)strength, l + L_NO, l + L_NO2, l + L_EXCLUDED, hit_object, s + st::ForceArmourHit,
                  s + st::ForcePlayer, l + L_LEFT_OVER});
        return gm_rdi32(l + L_LEFT_OVER);
    }
    // A probe damages nothing: negative when the box is clear.
    bool probe_clear(uint32_t hit_object) const { return hit(X(), Y(), -1, hit_object) < 0; }
    // Whether the box at the Force's position touches scenery or a solid object.
    bool solid() const {
        const double x = X(), y = Y();
        gm_wr32(l + L_X2, (uint32_t)gk_fpi4(cpu, x + lit(S_BOX_FAR)));
        gm_wr32(l + L_Y2, (uint32_t)gk_fpi4(cpu, y + lit(S_BOX_FAR)));
        gm_wr32(l + L_EXCLUDED, (uint32_t)NO_OBJECT);
        gm_wr16(l + L_FOUND, GK_FALSE);
        gk_form1(cpu, me, f1::g_004C5EE0,
                 {(uint32_t)gk_fpi4(cpu, x + lit(S_BOX_NEAR)), (uint32_t)gk_fpi4(cpu, y + lit(S_BOX_NEAR)),
                  l + L_X2, l + L_Y2, l + L_EXCLUDED, l + L_FOUND});
        return gm_rdi16(l + L_FOUND) != 0;
    }
    // The speeds that push a stuck Force toward its ship.
    void push_out() const {
        if (gk_lt(ship_x() + lit(S_PUSH_RIGHT), X())) set_vx(-kPushOut);
        if (gk_gt(ship_x() + lit(S_PUSH_LEFT), X())) set_vx(kPushOut);
        if (gk_lt(ship_y() + lit(S_FRICTION), Y())) set_vy(-kPushOut);
        if (gk_gt(ship_y() - lit(S_FRICTION), Y())) set_vy(kPushOut);
    }

    void draw_quad(int32_t index, bool additive) const {
        gm_wr16(l + L_ADDITIVE, additive ? GK_TRUE : GK_FALSE);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)index, l + L_ADDITIVE});
    }
    void corners(double x1, double y1, double x2, double y2) const {
        gk_form1(cpu, me, f1::g_00506270,
                 {me + me::QuadFullScreen, gk_r4_arg(gk_r4(x1)), gk_r4_arg(gk_r4(y1)), gk_r4_arg(gk_r4(x2)),
                  gk_r4_arg(gk_r4(y2))});
    }
    void colour(double r, double g, double b, double a) const {
        gk_form1(cpu, me, f1::g_005064E0,
                 {me + me::QuadFullScreen, gk_r4_arg(gk_r4(r)), gk_r4_arg(gk_r4(g)), gk_r4_arg(gk_r4(b)),
                  gk_r4_arg(gk_r4(a))});
    }
    double table(uint32_t slot, int32_t deg) const {
        gk_form1(cpu, me, slot, {(uint32_t)deg, l + L_TRIG});
        return gm_rdf(l + L_TRIG);
    }
};

// ---- the FORCE action ------------------------------------------------------------------
int launch_forward(guest_cpu*, force* c) {
    c->set_vx(kLaunch);
    c->set_state(STATE_FREE_FRONT);
    c->sound(c->me + me::SndForceLaunch);
    gm_wr32(c->f + FD::FireCooldown, 10);
    return 0;
}
int launch_backward(guest_cpu*, force* c) {
    c->set_vx(-kLaunch);
    c->set_state(STATE_FREE_BACK);
    c->sound(c->me + me::SndForceLaunch);
    gm_wr32(c->f + FD::FireCooldown, 10);
    return 0;
}
int recall(guest_cpu*, force* c) {
    c->set_state(STATE_RETURNING);
    if (gk_lt(c->X() + c->lit(S_RECALL_X), c->ship_x())) c->set_vx(kRecall);
    if (gk_lt(c->ship_x() + c->lit(S_SHIP_SPAN), c->X() - c->lit(S_RECALL_X))) c->set_vx(-kRecall);
    if (gk_lt(c->Y() + c->lit(S_RECALL_Y), c->ship_y())) c->set_vy(kRecall);
    if (gk_lt(c->ship_y() + c->lit(S_SHIP_SPAN), c->Y() - c->lit(S_RECALL_Y))) c->set_vy(-kRecall);
    gm_wr32(c->s + st::ForceHurryCount, 0);
    return 0;
}
int hurry(guest_cpu*, force* c) {
    gm_wr32(c->s + st::ForceHurryCount, (uint32_t)gk_add32(gm_rdi32(c->s + st::ForceHurryCount), 1));
    if (gm_rdi32(c->s + st::ForceHurryCount) < HURRY_FROM) return 0;
    const double step = c->lit(S_HURRY_STEP);
    if (gk_lt(c->X() + c->lit(S_RECALL_X), c->ship_x())) {
        c->set_x(c->X() + step);
        c->set_vx(kHurry);
    }
    if (gk_lt(c->ship_x() + c->lit(S_SHIP_SPAN), c->X() - c->lit(S_RECALL_X))) {
        c->set_x(c->X() - step);
        c->set_vx(-kHurry);
    }
    if (gk_lt(c->Y() + c->lit(S_HURRY_Y), c->ship_y())) {
        c->set_y(c->Y() + step);
        c->set_vy(kHurry);
    }
    if (gk_gt(c->Y() - c->lit(S_HURRY_Y), c->ship_y())) {
        c->set_y(c->Y() - step);
        c->set_vy(-kHurry);
    }
    return 0;
}
enum : int { ACTION_DONE = 0, ACTION_LEFT = 1 };
const gk_case<force> kActions[4] = {
    {B_LAUNCH_FORWARD, launch_forward}, {B_LAUNCH_BACKWARD, launch_backward}, {B_RECALL, recall},
    {B_HURRY, hurry},
};

// ---- movement, contact, attach -------------------------------------------------------
// The contact hit; true when a detached Force that touched something could
// not step back clear of it (the push by the probed object follows).
bool contact(const force& c, bool attached) {
    const uint32_t strength = c.f + FD::Strength;
    const int32_t wl = c.weapon_level();
    const int32_t left = c.hit(c.X(), c.Y(), gm_rdi32(strength), c.l + L_HIT_OBJECT);
    if (left >= gm_rdi32(strength)) {
        gm_wr32(strength, (uint32_t)gk_add32(gm_rdi32(strength), STRENGTH_STEP));
        const int32_t cap = attached ? 200 + 50 * wl : DETACHED_CAP;
        if (gm_rdi32(strength) > cap) gm_wr32(strength, (uint32_t)cap);
        return false;
    }
    gm_wr32(strength, (uint32_t)(gm_rdi32(strength) / 2));
    const int32_t floor = attached ? 20 + 10 * wl : 15 + 15 * wl;
    if (gm_rdi32(strength) < floor) gm_wr32(strength, (uint32_t)floor);
    if (gm_rdi16(c.s + st::ForceArmourHit) == 0) gm_wr16(c.s + st::ForceHitFlag, GK_TRUE);
    if (attached) return false;
    // The retreat: back on x, then back on y only, then back on both.
    c.set_x(c.X() - c.vx());
    if (c.probe_clear(c.l + L_HIT_OBJECT)) return false;
    c.set_y(c.Y() - c.vy());
    c.set_x(c.X() + c.vx());
    if (c.probe_clear(c.l + L_HIT_OBJECT)) return false;
    c.set_x(c.X() - c.vx());
    return !c.probe_clear(c.s + st::ForceProbeObject);
}

// The Force caught in a moving object takes a share of its motion, pushed a
// little further.
void pushed_by_object(const force& c) {
    const gk_ref o = gk_index(gk_fixed_sa(gd::ObjectTable), gm_rdi32(c.s + st::ForceProbeObject), &g_force_object);
    const double div = c.lit(S_MOTION_DIV);
    c.set_vx(o.rdf(rec::ObjectRecord::VelX) / div);
    c.set_vx(c.vx() + 2 * c.sgn(c.vx()));
    c.set_vy(o.rdf(rec::ObjectRecord::VelY) / div);
    c.set_vy(c.vy() + 2 * c.sgn(c.vy()));
    const bool hard = o.rdi32(rec::ObjectRecord::Solid) != 0 && gm_rdi16(c.s + st::ForceArmourHit) != 0;
    if (gk_eq(c.vy(), c.lit(S_REST)) && (gk_eq(c.vx(), c.lit(S_REST)) || hard)) c.push_out();
    c.set_x(c.X() + c.vx());
    c.set_y(c.Y() + c.vy());
    if (!hard) c.particle(c.X(), c.Y(), 0, 0, c.red(), 0.2, c.blue(), 64, 0, 12, 2, 10.0);
}

// The five positions of the slide, the first free one wins; a Force stuck
// in all of them is pushed out toward its ship.
void slide(const force& c, double drift) {
    c.set_x(c.X() + c.vx());
    c.set_y(c.Y() + c.vy());
    if (!c.solid()) return;
    c.set_x(c.X() - c.vx());
    if (!c.solid()) return;
    c.set_x(c.X() + c.vx());
    c.set_y(c.Y() - c.vy());
    if (!c.solid()) return;
    c.set_x(c.X() - c.vx());
    if (!c.solid()) return;
    c.set_x(c.X() - (drift + drift));
    if (!c.solid()) return;
    c.set_vx(0);
    c.set_vy(0);
    c.set_x(c.X() + (drift + drift));
    c.push_out();
    c.set_x(c.X() + c.vx());
    c.set_y(c.Y() + c.vy());
    if (c.clock() % CLOCK_PUSH_SPARK == 0)
        c.particle(c.X(), c.Y(), 0, 0, c.red(), 0.2, c.blue(), 64, 0, 20, 2, 10.0);
}

void friction_and_homing(const force& c, uint32_t h) {
    const double hx = h ? gm_rdf(h + PR::ShipX) : 0.0, hy = h ? gm_rdf(h + PR::ShipY) : 0.0;
    const double margin = c.lit(S_MOTION_DIV);
    if (gk_gt(std::fabs(c.vx()), c.lit(S_FRICTION))) {
        c.set_vx(c.vx() - c.sgn(c.vx()));
    } else {
        c.set_vx(0);
        if (c.state() == STATE_RETURNING) {
            if (gk_lt(hx + margin, c.X())) c.set_vx(-kHome);
            if (gk_gt(hx - margin, c.X())) c.set_vx(kHome);
        }
    }
    if (gk_gt(std::fabs(c.vy()), c.lit(S_FRICTION))) {
        c.set_vy(c.vy() - c.sgn(c.vy()));
    } else {
        c.set_vy(0);
        if (c.state() == STATE_RETURNING) {
            if (gk_lt(hy + margin, c.Y())) c.set_vy(-kHome);
            if (gk_gt(hy - margin, c.Y())) c.set_vy(kHome);
        } else if (c.state() == STATE_FREE_FRONT || c.state() == STATE_FREE_BACK) {
            if (gk_lt(hy + c.lit(S_HOME_Y), c.Y())) c.set_vy(-kHomeFree);
            if (gk_gt(hy - c.lit(S_HOME_Y), c.Y())) c.set_vy(kHomeFree);
        }
    }
}

// 21 sparks of four Rnd draws each, then one flash at the ship's side.
void attach_burst(const force& c, bool front) {
    for (int32_t k = 0; k <= BURST_LAST; k++) {
        const float r1 = c.rnd(), r2 = c.rnd(), r3 = c.rnd(), r4 = c.rnd();
        const double spread = c.lit(S_SPREAD);
        const double x = front ? (c.ship_x() + c.lit(S_FRONT)) + spread * r1 : (c.ship_x() - c.lit(S_REAR)) + spread * r1;
        const double dx = front ? spread * r3 - c.lit(S_HURRY_STEP) : spread * r3 - c.lit(S_HOME_Y);
        c.particle(x, c.ship_y() + c.lit(S_ATTACH_X) * r2, dx, spread * r4 - c.lit(S_FRICTION), 1.0, 0.8, 0.8, 4, 5,
                   10, 1, 1.0);
    }
    if (front)
        c.particle(c.ship_x() + c.lit(S_FRONT_LAST), c.ship_y() + c.lit(S_SPARK_Y), -3.0, 0, 1.0, 0.2, 0.3, 4, 3, 10,
                   3, 2.0);
    else
        c.particle(c.ship_x() - c.lit(S_MOTION_DIV), c.ship_y() + c.lit(S_SPARK_Y), 5.0, 0, 1.0, 0.2, 0.3, 4, 3, 10,
                   3, 2.0);
}

void detached(const force& c, uint32_t h) {
    // Trail while fast; at rest the free sides turn back at their limits.
    if (gk_gt(std::fabs(c.vx()), c.lit(S_REST))) {
        c.particle(c.X(), c.Y(), 0, 0, 1.0, 0.2, 0.3, 64, 0, 5, 1, 0.0);
    } else if (c.state() == STATE_FREE_FRONT) {
        if (gk_lt(c.X(), c.lit(S_FRONT_LEFT))) c.set_vx(kSideSpeed);
        else if (gk_gt(c.X(), c.lit(S_FRONT_RIGHT))) c.set_vx(-kSideSpeed);
        if (gk_lt(c.X(), c.ship_x() + c.lit(S_SIDE_LINE))) c.set_state(STATE_FREE_BACK);
    } else if (c.state() == STATE_FREE_BACK) {
        if (gk_gt(c.X(), c.lit(S_BACK_RIGHT))) c.set_vx(-kSideSpeed);
        else if (gk_lt(c.X(), c.lit(S_BOX_FAR))) c.set_vx(kSideSpeed);
        if (gk_gt(c.X(), c.ship_x() + c.lit(S_SIDE_LINE))) c.set_state(STATE_FREE_FRONT);
    }

    const uint32_t drift_rec = gk_fixed_elem(gd::SlotPoolSettings, 3);
    slide(c, drift_rec ? gm_rdf(drift_rec + rec::SlotPoolSettingRecord::Speed) : 0.0f);
    if (contact(c, false)) pushed_by_object(c);
    friction_and_homing(c, h);

    if (gk_lt(c.X(), c.lit(S_SCREEN_LEFT))) c.set_x(kOffLeft);
    if (gk_gt(c.X(), c.lit(S_SCREEN_RIGHT))) c.set_x(kOffRight);
    if (gk_lt(c.Y(), c.lit(S_SCREEN_TOP))) c.set_y(kOffTop);
    if (gk_gt(c.Y(), c.lit(S_SCREEN_BOTTOM))) c.set_y(kOffBottom);

    const double band = c.lit(S_BAND);
    if (!(gk_lt(c.ship_y() - band, c.Y()) && gk_lt(c.Y(), c.ship_y() + band))) return;
    const double reach = c.lit(S_SHIP_SPAN) + c.lit(S_REACH);
    if (gk_le(c.ship_x(), c.X()) && gk_lt(c.X(), c.ship_x() + reach)) {
        c.set_state(STATE_FRONT);
        attach_burst(c, true);
        c.sound(c.me + me::SndForceAttach);
    }
    if (gk_lt((c.ship_x() - c.lit(S_SHIP_SPAN)) - c.lit(S_REACH), c.X()) && gk_lt(c.X(), c.ship_x())) {
        c.set_state(STATE_BACK);
        attach_burst(c, false);
        c.sound(c.me + me::SndForceAttach);
    }
}

// ---- animation, drawing, blocking, hit flash -----------------------------------------
// The body's picture entry: (Level, AnimFrame) of the table, element
// Level + 3 AnimFrame of its data; 0 for a level or frame outside.
uint32_t body_entry(const force& c, bool level_ok) {
    if (!level_ok) return 0;
    const int32_t frame = gm_rdi32(c.f + FD::AnimFrame);
    return gk_elem2_checked(gk_fixed_sa(c.me + me::ForceSprites), c.level(), frame, &g_force_sprites);
}

void draw(const force& c, bool level_ok) {
    const int32_t quad = gm_rdi32(c.me + me::QuadFullScreen);
    const double x = c.X(), y = c.Y();
    // A saved level outside 0 To 2 would give a ring count without bound:
    // glow and core only (with the inset it gives), no rings and no body.
    const int64_t inset = (int64_t)(2 - (int64_t)c.level()) * 8;
    const double S = (double)inset;
    c.corners(x + S, y + S, (x + c.lit(S_SHIP_SPAN)) - S, (y + c.lit(S_SHIP_SPAN)) - S);
    c.colour(c.red(), 0.2, c.blue(), 1.0);
    c.draw_quad(quad, true);

    const uint32_t entry = body_entry(c, level_ok);
    if (entry) {
        gm_wr16(c.l + L_ADDITIVE, GK_TRUE);
        gk_form1(c.cpu, c.me, f1::g_004D1190,
                 {entry, (uint32_t)gk_fpi4(c.cpu, c.X()), (uint32_t)gk_fpi4(c.cpu, c.Y()), c.l + L_ADDITIVE});
    }

    if (level_ok) {
        const int32_t Si = (int32_t)inset, rings = 2 * c.level() + 3;
        for (int32_t j = 1; j <= rings; j++) {
            for (int32_t i = 1; i <= ORBIT_STEPS; i++) {
                const int32_t a = gk_add32(i, c.clock()) * 2;
                c.colour(1.0, 1.0, 0.2, i / gk_lit_r8(D_ALPHA_DIV));
                const double sn = c.table(f1::g_004E9DF0, a * j);
                const float sx = gk_r4((c.X() + sn * (ORBIT_RADIUS - Si / 2)) + gk_lit_r8(D_ORBIT_X));
                const double cs = c.table(f1::g_004E9D50, gk_fpi4(c.cpu, (double)(a * j) * gk_lit_r8(D_COS_FACTOR)));
                const float sy = gk_r4((c.lit(S_ORBIT_Y) + c.Y()) + c.lit(S_SPARK_Y) * cs);
                c.corners(sx, sy, sx + c.lit(S_SPARK_SIZE), sy + c.lit(S_SPARK_SIZE));
                c.draw_quad(quad, false);
            }
        }
    }

    c.corners(x + c.lit(S_SPARK_SIZE) + S, y + c.lit(S_SPARK_SIZE) + S, (x + c.lit(S_CORE_FAR)) - S,
              (y + c.lit(S_CORE_FAR)) - S);
    c.colour(1.0, 1.0, 1.0, 0.7);
    c.draw_quad(quad, true);
}

// Enemy projectiles the Force overlaps are scored for its owner and removed.
void block(const force& c) {
    const uint32_t pool = gk_fixed_sa(c.me + me::PoolB);
    const int32_t last = gm_rdi32(c.me + me::PoolBHighestUsed);
    bool blocked = false;
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t r = gk_elem_checked(pool, i, &g_force_pool_b);
        if (!r) continue;
        if (gm_rdi16(r + BR::Active) == 0 || gm_rdi32(r + BR::ShotNumber) < 0) continue;
        const uint32_t type = gk_elem_checked(gk_dyn(gd::PoolATypes), gm_rdi32(r + BR::GunType), &g_force_types);
        const uint32_t part =
            type ? gk_elem_checked(gk_dyn(type + rec::PoolATypeRecord::Parts), gm_rdi32(r + BR::GunPart),
                                   &g_force_parts)
                 : 0;
        if (part && gm_rdi16(part + rec::PoolAPartRecord::Unblockable) != 0) continue;
        const double rx = gm_rdf(r + BR::X), ry = gm_rdf(r + BR::Y);
        const double x = c.X(), y = c.Y();
        if (!gk_gt(x + c.lit(S_BOX_FAR), rx + gm_rdi32(r + BR::HitLeft))) continue;
        if (!gk_lt(x + c.lit(S_BOX_NEAR), rx + gm_rdi32(r + BR::HitRight))) continue;
        if (!gk_gt(y + c.lit(S_BOX_FAR), ry + gm_rdi32(r + BR::HitTop))) continue;
        if (!gk_lt(y + c.lit(S_BOX_NEAR), ry + gm_rdi32(r + BR::HitBottom))) continue;
        gk_form1(c.cpu, c.me, f1::g_0050F750,
                 {(uint32_t)gk_fpi4(c.cpu, gm_rdf(r + BR::Damage)), gk_r4_arg(gk_r4(x + c.lit(S_SIDE_LINE))),
                  gk_r4_arg(gk_r4(y + c.lit(S_SIDE_LINE))), gk_r4_arg(-1.0f), c.s + st::ForcePlayer});
        gk_form1(c.cpu, c.me, f1::g_004AA830, {(uint32_t)i});
        blocked = true;
    }
    if (blocked) c.particle(c.X(), c.Y(), 0, 0, 1.0, 1.0, 0.2, 64, 0, 20, 2, 10.0);
}

void hit_flash(const force& c, bool level_ok) {
    if (c.clock() % CLOCK_FLASH == 0) c.particle(c.X(), c.Y(), 0, 0, 1.0, 1.0, 1.0, 64, 6, 8, 2, 10.0);
    c.colour(1.0, 0.1, 0.1, 1.0);
    c.draw_quad(gm_rdi32(c.me + me::QuadFullScreen), true);
    const uint32_t entry = body_entry(c, level_ok);
    if (entry) c.draw_quad(gm_rdi32(entry), true);
}

void closing(const force& c) {
    const uint32_t f = c.f;
    gm_wr32(f + FD::AnimTick, (uint32_t)gk_add32(gm_rdi32(f + FD::AnimTick), 1));
    if (gm_rdi32(f + FD::AnimTick) > ANIM_TICKS_LAST) {
        gm_wr32(f + FD::AnimTick, 0);
        gm_wr32(f + FD::AnimFrame, (uint32_t)gk_add32(gm_rdi32(f + FD::AnimFrame), 1));
        if (gm_rdi32(f + FD::AnimFrame) > ANIM_FRAMES_LAST) gm_wr32(f + FD::AnimFrame, 0);
    }
    const bool drawn = gm_rdi16(c.me + me::DrawThisFrame) != 0;
    const bool level_ok = c.level() >= 0 && c.level() <= LEVEL_LAST;
    if (drawn && !level_ok && gk_site_once(&g_force_level_site)) {
        SDL_Log("jogo: g_004DD5F0: nível %d do Force fora de 0 a 2 (sem anéis nem corpo)", (int)c.level());
    }
    if (drawn) draw(c, level_ok);
    block(c);
    if (drawn && gm_rdi16(c.s + st::ForceHitFlag) != 0) hit_flash(c, level_ok);
}

int32_t ship_kind(uint32_t me, int32_t p) {
    const uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, p);
    return w ? gm_rdi32(w + WR::ShipKind) : -1;
}
}  // namespace

void g_004DD5F0(guest_cpu* cpu) {
    gk_frame fr(cpu, L_END);
    const uint32_t me = fr.arg(0), s = gk_form1_statics(me), f = me + me::ForceDevice;
    const int32_t last_player = gm_rdi32(gd::LastPlayerIndex);
    gm_wr32(s + st::ForcePlayer, last_player == 0 || ship_kind(me, 0) == SHIP_KIND_FORCE ? 0u : 1u);
    const int32_t p = gm_rdi32(s + st::ForcePlayer);
    if (gm_rdi16(f + FD::Active) == 0 || ship_kind(me, p) != SHIP_KIND_FORCE) return fr.ret(1, 0);

    var_set_error(fr.at(L_MISSING), VAR_MISSING);
    force c{cpu, me, s, f, fr.at(0), gk_fixed_elem(me + me::Players, p)};
    gm_wr16(s + st::ForceHitFlag, GK_FALSE);

    gm_wr32(fr.at(L_ROW), (uint32_t)gk_add32(p, last_player));
    gm_wr16(fr.at(L_DOWN), 0);
    gk_form1(cpu, me, f1::g_00550060, {fr.at(L_ROW), fr.at(L_DOWN)});
    if (gm_rdi16(fr.at(L_DOWN)) == 0) {
        gm_wr16(s + st::ForceKeyReleased, GK_TRUE);
    } else if (gm_rdi16(s + st::ForceKeyReleased) != 0) {
        const int32_t state = c.state();
        if (state >= 1 && state <= STATE_CASES) {
            const uint32_t target = gk_lit_jump(JT_FORCE_ACTION, (uint32_t)(state - 1));
            // An entry that is none of the bodies is a jump that does not come back.
            if (gk_case_run(cpu, kActions, target, &c, ACTION_LEFT) == ACTION_LEFT) return fr.ret(1, 0);
        }
        gm_wr16(s + st::ForceKeyReleased, GK_FALSE);
    }

    if (c.state() <= STATE_BACK) {
        c.set_vx(0);
        c.set_vy(0);
        c.set_y(c.ship_y());
        c.set_x(c.state() == STATE_FRONT ? c.ship_x() + c.lit(S_ATTACH_X) : c.ship_x() - c.lit(S_ATTACH_X));
        contact(c, true);
    } else {
        const uint32_t sa = gk_fixed_sa(me + me::ShipHistory);
        const uint32_t h = gm_rd16(sa) == 2 ? gk_elem2(sa, p, 0) : gk_elem_checked(sa, p, &g_force_history);
        detached(c, h);
    }
    closing(c);
    fr.ret(1, 0);
}
