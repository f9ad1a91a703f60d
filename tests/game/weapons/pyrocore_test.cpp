// The Pyrocore particles: the selection over the four slots, and the
// arrangement's owner, keys, swing, targets, lag, approach, snap, pushes and
// sparks, with table angles that are easy to read (sine 1 at 90, cosine 1 at 0).
#include <cmath>
#include "weapons_kit.h"
#include "game/common/gk.h"

using namespace wpt;
typedef rec::PyrocoreParticleRecord PP;

struct PyroTest;
static PyroTest* g_y = nullptr;
namespace {
enum : uint32_t { SELECT = 0x004DD3D0u, ARRANGE = 0x004DFE20u };
enum : int32_t { SND_SELECT = 41, SND_LINK = 42 };
}  // namespace

struct PyroTest : public WeaponsTest {
    uint32_t pods = 0, sin_t = 0, cos_t = 0;
    std::map<int32_t, bool> force_key, rotation_key;
    void SetUp() override {
        WeaponsTest::SetUp();
        g_y = this;
        force_key.clear();
        rotation_key.clear();
        pods = gi_declared_array("me", me, me::PyrocoreParticles);
        sin_t = gi_declared_array("me", me, me::SinTable);
        cos_t = gi_declared_array("me", me, me::CosTable);
        for (int a = 0; a < 360; a++) {
            gm_wrf(sin_t + 4u * a, (float)std::sin(a * M_PI / 180.0));
            gm_wrf(cos_t + 4u * a, (float)std::cos(a * M_PI / 180.0));
        }
        gi_lit_jump(0x4E099C, {0x4E0175u, 0x4E017Du, 0x4E018Du, 0x4E019Au});
        gi_lit_r8(0x4013C8, 16.0);
        gi_lit_r4(0x401414, 180.0f);
        gi_lit_r4(0x402388, 300.0f);
        gi_lit_r8(0x402648, 10.0);
        gi_lit_r8(0x401398, 1.0);
        gm_wr32(me + me::SndPartSelect, SND_SELECT);
        gm_wr32(me + me::SndWeaponLink, SND_LINK);
        auto key = [](std::map<int32_t, bool>* m) {
            return [m](guest_cpu*, const std::vector<uint32_t>& a) {
                auto it = m->find(gm_rdi32(a[1]));
                gm_wr16(a[2], it != m->end() && it->second ? 0xFFFF : 0);
                return 0u;
            };
        };
        gi_trace_form1(f1::g_00550060, "force", "LI", key(&force_key));
        gi_trace_form1(f1::g_00550110, "rotation", "LI", key(&rotation_key));
        // One kind-0 ship at (200, 300), a 40 x 20 box: centre (220, 310); it has not moved.
        ship(0, 0, 2, 200.0f, 300.0f, 10, 10);
        set_box(0);
        gm_wrf(newest(0) + rec::PlayerRecord::ShipX, 200.0f);
        gm_wrf(newest(0) + rec::PlayerRecord::ShipY, 300.0f);
    }
    void set_box(int p) {
        // Left and top apart, so that the centre shows which edge it is taken from.
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxLeft, 4);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxTop, 2);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxRight, 44);
        gm_wr32(weapon(p) + rec::PlayerWeaponRecord::HitBoxBottom, 22);
    }
    // The newest position snapshot of player p's ship.
    uint32_t newest(int p) const { return gk_fixed_elem(me + me::ShipHistory, p + 20); }
    uint32_t pod_at(int j) const { return gk_fixed_elem(me + me::PyrocoreParticles, j); }
    void put_pod(int j, int32_t type, int32_t x, int32_t y, float swing = 0, float speed = 0) {
        const uint32_t P = pod_at(j);
        gm_wr32(P + PP::X, (uint32_t)x);
        gm_wr32(P + PP::Y, (uint32_t)y);
        gm_wr16(P + PP::Present, 0xFFFF);
        gm_wr32(P + PP::ParticleType, (uint32_t)type);
        gm_wrf(P + PP::Swing, swing);
        gm_wrf(P + PP::SwingSpeed, speed);
    }
    int32_t X(int j) const { return gm_rdi32(pod_at(j) + PP::X); }
    int32_t Y(int j) const { return gm_rdi32(pod_at(j) + PP::Y); }
    int select(int32_t player) { return gi_run(SELECT, {me, kit_var((uint32_t)player)}).exit; }
    int arrange() { return gi_run(ARRANGE, {me}).exit; }
    int32_t selected(int p) const { return gm_rdi32(player(p) + rec::PlayerRecord::SelectedParticle); }
    size_t plays(int32_t snd) const { return lines("play " + std::to_string(snd) + " ").size(); }
};

// The selection: all empty gives -1, a lone slot is found from itself after a
// full walk, from -1 the lowest present, a saved 7 or -5 behaves as -1 without
// looking up a slot outside the four; the flash and the sound on every call.
TEST_F(PyroTest, SelectionTable) {
    struct row { const char* name; int mask; int32_t from, to; };
    const row rows[] = {
        {"all empty", 0, 2, -1}, {"only slot 2, from 2", 4, 2, 2}, {"from -1", 10, -1, 1},
        {"from 1 to 3", 10, 1, 3}, {"wrap", 3, 3, 0}, {"saved 7", 12, 7, 2}, {"saved -5", 15, -5, 0},
        {"saved 4, one past the last slot", 15, 4, 0}, {"saved -2, one below -1", 15, -2, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        SetUp();
        for (int j = 0; j < 4; j++) gm_wr16(pod_at(j) + PP::Present, (w.mask >> j) & 1 ? 0xFFFF : 0);
        gm_wr32(player(0) + rec::PlayerRecord::SelectedParticle, (uint32_t)w.from);
        ASSERT_EQ(select(0), 0);
        EXPECT_EQ(selected(0), w.to);
        EXPECT_EQ(plays(SND_SELECT), 1u);
        for (int j = 0; j < 4; j++) EXPECT_EQ(gm_rdi32(pod_at(j) + PP::SelectFlash), j == w.to ? 50 : 0) << j;
        EXPECT_EQ(kit_log_count("PyrocoreParticles"), 0) << "the walk never looks outside the four slots";
        // A saved selection outside -1 to 3 is named once, then walked from -1.
        EXPECT_EQ(kit_log_count("fora de -1 a 3"), w.from < -1 || w.from > 3 ? 1 : 0);
    }
}

// The owner by ship kinds and the key rows; FORCE held for 10 frames selects
// once, a release and a press select again; ROTATION acts once per press on
// all four slots by the SwingSpeed rules; the ring's base angle grows by 8.
TEST_F(PyroTest, OwnerKeysAndLatches) {
    struct row { int32_t last, kind0, kind1, owner, row; } rows[] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {1, 1, 0, 1, 2}, {1, 1, 1, -1, -1},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.kind0 * 10 + w.kind1 + 100 * w.last);
        SetUp();
        ship(1, w.kind1, 2, 200.0f, 300.0f, 10, 10);
        gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, (uint32_t)w.kind0);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)w.last);
        ASSERT_EQ(arrange(), 0);
        if (w.owner < 0) {
            EXPECT_TRUE(lines("force").empty()) << "the owner is not of kind 0";
            EXPECT_EQ(gm_rdi32(me + me::WeaponLinkValue), 0);
            continue;
        }
        EXPECT_EQ(gm_rdi32(statics + st::PyrocoreOwner), w.owner);
        EXPECT_EQ(lines("force"), std::vector<std::string>{"force " + std::to_string(w.row) + " 0"});
        EXPECT_EQ(lines("rotation"), std::vector<std::string>{"rotation " + std::to_string(w.row) + " 0"});
        EXPECT_EQ(gm_rdi32(me + me::WeaponLinkValue), 8);
    }

    // A dying owner (a counter below 0 from a damaged save is not 0 either): nothing at all.
    for (int32_t counter : {5, -1}) {
        SCOPED_TRACE(counter);
        SetUp();
        gm_wr32(player(0) + rec::PlayerRecord::DeathCounter, (uint32_t)counter);
        put_pod(0, 0, 0, 0);
        ASSERT_EQ(arrange(), 0);
        EXPECT_TRUE(lines("force").empty());
        EXPECT_EQ(gm_rdi32(me + me::WeaponLinkValue), 0);
        EXPECT_EQ(X(0), 0);
    }

    SetUp();
    put_pod(0, 1, 0, 0, 0.0f, 0.0f);     // still, at the lower bound: +4
    put_pod(1, 1, 0, 0, 180.0f, 0.0f);   // still, at the top: -4
    put_pod(2, 0, 0, 0, 0.0f, 2.5f);     // moving: negated
    gm_wrf(pod_at(3) + PP::SwingSpeed, -1.5f);     // not present: negated all the same
    force_key[0] = true;
    rotation_key[0] = true;
    for (int k = 0; k < 10; k++) ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(plays(SND_SELECT), 1u) << "held FORCE selects once";
    EXPECT_EQ(plays(SND_LINK), 1u);
    EXPECT_EQ(gm_rdf(pod_at(0) + PP::SwingSpeed), 4.0f);
    EXPECT_EQ(gm_rdf(pod_at(1) + PP::SwingSpeed), -4.0f);
    EXPECT_EQ(gm_rdf(pod_at(2) + PP::SwingSpeed), -2.5f);
    EXPECT_EQ(gm_rdf(pod_at(3) + PP::SwingSpeed), 1.5f);
    EXPECT_EQ(gm_rdi32(me + me::WeaponLinkValue), 80) << "never reduced";
    force_key[0] = false;
    rotation_key[0] = false;
    ASSERT_EQ(arrange(), 0);
    force_key[0] = true;
    rotation_key[0] = true;
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(plays(SND_SELECT), 2u);
    EXPECT_EQ(plays(SND_LINK), 2u);
}

// Where each sort of particle goes from the ship centre (220, 310): the ring
// by the table's offsets (a permuted table moves the slots), the plain column,
// the pods' aim; snaps near for all but plain particles and far for all.
TEST_F(PyroTest, TargetsAndSnaps) {
    // Orbiting: Angle = 8 + offset; targets (204 + 52 sin, 310 - 42 cos); all start on target.
    for (bool permuted : {false, true}) {
        SCOPED_TRACE(permuted);
        SetUp();
        if (permuted) gi_lit_jump(0x4E099C, {0x4E019Au, 0x4E0175u, 0x4E017Du, 0x4E018Du});
        const int off[4] = {0, 180, 90, 270}, offp[4] = {270, 0, 180, 90};
        for (int j = 0; j < 4; j++) put_pod(j, -1, 0, 0);
        gm_wr32(me + me::WeaponLinkValue, 352);  // 360 + offset wraps
        ASSERT_EQ(arrange(), 0);
        for (int j = 0; j < 4; j++) {
            const int a = (360 + (permuted ? offp[j] : off[j])) % 360;
            EXPECT_EQ(gm_rdi32(pod_at(j)), a) << j;
            const double tx = 204 + gm_rdf(sin_t + 4u * a) * 52.0, ty = 310 - gm_rdf(cos_t + 4u * a) * 42.0;
            EXPECT_EQ(X(j), (int32_t)std::nearbyint((float)tx)) << "snapped from far " << j;
            EXPECT_EQ(Y(j), (int32_t)std::nearbyint((float)ty)) << j;
        }
    }

    // A saved base angle below 0 leaves the ring's angle negative (no wrap
    // below 0): the tables are read at it wrapped into one turn, -32 at 328.
    SetUp();
    put_pod(0, -1, 0, 0);
    gm_wr32(me + me::WeaponLinkValue, (uint32_t)-40);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(gm_rdi32(pod_at(0)), -32);
    EXPECT_EQ(X(0), (int32_t)std::nearbyint((float)(204 + gm_rdf(sin_t + 4u * 328) * 52.0)));
    EXPECT_EQ(Y(0), (int32_t)std::nearbyint((float)(310 - gm_rdf(cos_t + 4u * 328) * 42.0)));
    EXPECT_LT(X(0), 204) << "the sine of 328 is below 0";

    // Plain particles: slots 0, 1 at 22 above and below, 2, 3 at 42, all at x 204.
    SetUp();
    for (int j = 0; j < 4; j++) put_pod(j, 0, 0, 0);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ((std::vector<int32_t>{X(0), Y(0), X(1), Y(1), X(2), Y(2), X(3), Y(3)}),
              (std::vector<int32_t>{204, 288, 204, 332, 204, 268, 204, 352}));

    // Three pixels away: a plain particle steps (distance 3 / 10 + 1 = 1), an orbiting one snaps.
    SetUp();
    put_pod(0, 0, 207, 288);
    gi_lit_jump(0x4E099C, {0x4E0175u, 0x4E017Du, 0x4E0175u, 0x4E019Au});  // slot 2 at +0: angle 8
    const double tx = 204 + gm_rdf(sin_t + 4u * 8) * 52.0, ty = 310 - gm_rdf(cos_t + 4u * 8) * 42.0;
    put_pod(2, -1, (int32_t)tx + 3, (int32_t)ty);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(X(0), 206);
    EXPECT_EQ(Y(0), 288);
    EXPECT_EQ(X(2), (int32_t)std::nearbyint((float)tx));
    EXPECT_EQ(Y(2), (int32_t)std::nearbyint((float)ty));

    // The distance class (rounded distance \ 6 + 1) at its edges, from slot 0's target straight to the
    // right: class 5 snaps all but plain particles, class 21 snaps all; between them a step of
    // distance / 10 + 1. The ring's angle is 352 + 8 wrapped to 0: target (204, 268); the column's (204, 288).
    struct snap { int32_t type, dx, x; };
    const snap snaps[] = {
        {-1, 29, 204}, {-1, 30, 230}, {-1, 119, 310}, {-1, 120, 204},
        {1, 29, 204},  {1, 30, 230},  {0, 29, 229},   {0, 119, 310}, {0, 120, 204},
    };
    for (const snap& w : snaps) {
        SCOPED_TRACE("type " + std::to_string(w.type) + " at +" + std::to_string(w.dx));
        SetUp();
        gm_wr32(me + me::WeaponLinkValue, 352);
        const int32_t ty = w.type == -1 ? 268 : 288;
        put_pod(0, w.type, 204 + w.dx, ty);
        ASSERT_EQ(arrange(), 0);
        EXPECT_EQ(X(0), w.x);
        EXPECT_EQ(Y(0), ty);
    }

    // Pods swing and are bounded; slot 2 aims at 300 - Swing, slot 3 at Swing + 300 (Mod 360 by the wrap).
    SetUp();
    put_pod(2, 1, 0, 0, 170.0f, 20.0f);
    put_pod(3, 1, 0, 0, 5.0f, -10.0f);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(gm_rdf(pod_at(2) + PP::Swing), 180.0f);
    EXPECT_EQ(gm_rdf(pod_at(2) + PP::SwingSpeed), 0.0f);
    EXPECT_EQ(gm_rdf(pod_at(3) + PP::Swing), 0.0f);
    EXPECT_EQ(gm_rdf(pod_at(3) + PP::SwingSpeed), 0.0f);
    EXPECT_EQ(X(2), (int32_t)std::nearbyint((float)(204 + gm_rdf(sin_t + 4u * 120) * 40.0)));
    EXPECT_EQ(X(3), (int32_t)std::nearbyint((float)(204 + gm_rdf(sin_t + 4u * 300) * 40.0)));
    // A swing that lands exactly on a bound keeps its speed.
    SetUp();
    put_pod(2, 1, 0, 0, 4.0f, -4.0f);
    put_pod(3, 1, 0, 0, 176.0f, 4.0f);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(gm_rdf(pod_at(2) + PP::Swing), 0.0f);
    EXPECT_EQ(gm_rdf(pod_at(2) + PP::SwingSpeed), -4.0f);
    EXPECT_EQ(gm_rdf(pod_at(3) + PP::Swing), 180.0f);
    EXPECT_EQ(gm_rdf(pod_at(3) + PP::SwingSpeed), 4.0f);
    // Held at Swing 30: slot 2 at 270, slot 3 at 330.
    SetUp();
    put_pod(2, 1, 0, 0, 30.0f, 0.0f);
    put_pod(3, 1, 0, 0, 30.0f, 0.0f);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(X(2), 164);
    EXPECT_EQ(X(3), 184);
    EXPECT_EQ(Y(3), (int32_t)std::nearbyint((float)(310 - gm_rdf(cos_t + 4u * 330) * 22.0)));

    // An aim below the swing: slot 2's angle 100 - 150 = -50 is raised by a turn to 310.
    SetUp();
    gi_lit_r4(0x402388, 100.0f);
    put_pod(2, 1, 0, 0, 150.0f, 0.0f);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(X(2), (int32_t)std::nearbyint((float)(204 + gm_rdf(sin_t + 4u * 310) * 40.0)));
    EXPECT_EQ(Y(2), (int32_t)std::nearbyint((float)(310 - gm_rdf(cos_t + 4u * 310) * 22.0)));

    // A NaN Swing or SwingSpeed (a damaged restart save) compares below the
    // lower bound, as the game's unordered comparison counts: both are reset.
    SetUp();
    put_pod(2, 1, 0, 0, std::nanf(""), 0.0f);
    put_pod(3, 1, 0, 0, 5.0f, std::nanf(""));
    ASSERT_EQ(arrange(), 0);
    for (int j : {2, 3}) {
        EXPECT_EQ(gm_rdf(pod_at(j) + 0x18), 0.0f) << j;
        EXPECT_EQ(gm_rdf(pod_at(j) + 0x1C), 0.0f) << j;
    }
    EXPECT_EQ(X(2), (int32_t)std::nearbyint((float)(204 + gm_rdf(sin_t + 4u * 300) * 40.0)));

    // A saved Swing far outside the bounds of a pod that does not move reads the table wrapped.
    SetUp();
    put_pod(3, 1, 0, 0, 0.0f, 0.0f);
    gi_lit_r4(0x402388, 1000.0f);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(X(3), (int32_t)std::nearbyint((float)(204 + gm_rdf(sin_t + 4u * 280) * 40.0)));
}

// Lag against the ship's motion, in order; at most 20 pushes toward the ship
// centre out of a solid object; two sparks at (X + 32, Y + 32) for the ring.
TEST_F(PyroTest, LagPushesAndSparks) {
    // The ship moved up and left by 4 (speed 3): slot 0 lags down, slot 2 lags right and down.
    gm_wrf(newest(0) + rec::PlayerRecord::ShipX, 204.0f);
    gm_wrf(newest(0) + rec::PlayerRecord::ShipY, 304.0f);
    gm_wrf(player(0) + rec::PlayerRecord::ShipSpeed, 3.0f);
    put_pod(0, 0, 204, 278);   // 10 above its target 288: class 2; with the lag 291, step 13 / 10 + 1 = 2
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(X(0), 204);
    EXPECT_EQ(Y(0), 280);
    EXPECT_EQ(gm_rdf(statics + st::PyrocoreTargetX), 204.0f) << "the push target: the centre";

    // Each lag by the slots it moves: 15 pixels from the target steps 2, 18 steps 3. Moved up and left:
    // even slots' targets 3 lower, slots 2 and 3 3 further right; moved down and right the other way round.
    struct lag { float hx, hy; int32_t slot, x, y, x_after, y_after; };
    const lag lags[] = {
        {204, 304, 0, 204, 273, 204, 276}, {204, 304, 1, 204, 350, 204, 347}, {204, 304, 2, 189, 268, 192, 271},
        {196, 296, 0, 204, 273, 204, 275}, {196, 296, 1, 204, 347, 204, 344}, {196, 296, 2, 219, 268, 216, 268},
    };
    for (const lag& w : lags) {
        SCOPED_TRACE("history " + num(w.hx) + "," + num(w.hy) + " slot " + std::to_string(w.slot));
        SetUp();
        gm_wrf(newest(0) + rec::PlayerRecord::ShipX, w.hx);
        gm_wrf(newest(0) + rec::PlayerRecord::ShipY, w.hy);
        gm_wrf(player(0) + rec::PlayerRecord::ShipSpeed, 3.0f);
        put_pod(w.slot, 0, w.x, w.y);
        ASSERT_EQ(arrange(), 0);
        EXPECT_EQ(X(w.slot), w.x_after);
        EXPECT_EQ(Y(w.slot), w.y_after);
    }

    SetUp();
    put_pod(1, 0, 204, 332);
    found = std::deque<int16_t>(40, -1);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(lines("overlap").size(), 21u) << "20 pushes and the scans between";
    EXPECT_EQ(Y(1), 310) << "two pixels a push toward the centre, then held there";
    EXPECT_EQ(X(1), 204);

    // Three pushes of 2 on each axis that is off the centre, from either side on x.
    for (int32_t from : {220, 188}) {
        SCOPED_TRACE("pushed from x " + std::to_string(from));
        SetUp();
        put_pod(1, 0, from, 332);
        found = {-1, -1, -1, 0};
        ASSERT_EQ(arrange(), 0);
        EXPECT_EQ(lines("overlap").size(), 4u);
        EXPECT_EQ(X(1), from > 204 ? 217 - 6 : 191 + 6) << "after an approach step of 3";
        EXPECT_EQ(Y(1), 332 - 6);
    }

    // From below the push target (and right of its x): pushed down to it, after the approach.
    SetUp();
    put_pod(0, 0, 204, 300);
    found = std::deque<int16_t>(40, -1);
    ASSERT_EQ(arrange(), 0);
    EXPECT_EQ(Y(0), 310);
    EXPECT_EQ(X(0), 204);

    SetUp();
    put_pod(0, -1, 0, 0);
    found = {-1};
    ASSERT_EQ(arrange(), 0);
    const std::string c = std::to_string(X(0) + 32) + " " + std::to_string(Y(0) + 32);
    EXPECT_EQ(lines("spray"), std::vector<std::string>{"spray 1 2 " + c + " " + c + " -1"});
    EXPECT_EQ(lines("overlap").size(), 1u);
    // The touch box spans the pod's own square (x != y, so each edge shows its axis).
    EXPECT_NE(X(0), Y(0));
    EXPECT_EQ(lines("overlap").at(0), "overlap " + std::to_string(X(0)) + " " + std::to_string(Y(0)) + " " + c + " -1 0");
}
