// The weapon fire of both ships for one frame: cooldowns, the main gun by
// ship kind and weapon level, the extra gun from an item, the device fire,
// the muzzle sparks, and the three looping weapon sounds.
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord WR;
typedef rec::TrailRecord TR;

// Guest temporaries: by-reference arguments of the calls made.
enum : uint32_t {
    // These are byte offsets into the frame that g_004E2C20 opens with G_END bytes. G_MISSING
    // spans 16 bytes because it holds a whole Variant. The other cells are reused from call to
    // call, so a result such as G_COS must be read before the cell is written again.
    G_MISSING = 0, G_ROW = 16, G_HELD = 20, G_POOL = 24, G_KIND = 28, G_X = 32, G_Y = 36, G_VX = 40, G_VY = 44,
    G_STRENGTH = 48, G_COS = 52, G_SIN = 56, G_SPARK_ROW = 60, G_SPARK_Y = 64, G_SPARK_VX = 68, G_SPARK_VY = 72,
    G_RED = 76, G_GREEN = 80, G_BLUE = 84, G_SIZE = 88, G_LIFE = 92, G_LOCK = 96, G_STATUS = 100, G_END = 104,
};

enum : int32_t {
    KIND_PYROCORE = 0, KIND_FORCE = 1, KIND_CHAIN = 2,
    ANIM_STEP_FRAMES = 2, SEGMENT_RELOAD = 7, SPARK_PASSES_LAST = 10, SPARK_SIZE = 1, SPARK_LIFE = 3,
    STATUS_LOOPING = 5, PLAY_ONCE = 0, PLAY_LOOPING = 1,
};
// Single immediates of the code.
const float kGunSpeed = 11.0f, kStill = 0.0f, kSegmentLevel = 1.0f, kNoLevel = 0.0f;
const float kSparkRed = 1.0f, kSparkBlue = 0.0f;
const float kExtra1Fall = 4.0f, kExtra2Fall = 1.0f, kExtra3Speed = 6.0f;

// The main gun of each ship kind: cooldown, sound (element of SndFireBase),
// shot kind, and the strengths as a * L + b (single shot, and each of a pair).
struct gun { int32_t cooldown, sound, kind, single_a, single_b, pair_a, pair_b; };
// The table is indexed by ship kind. The pair coefficients are half the single ones, so two
// barrels add up to one: at level 3 and beam factor 1 the first row gives 40 * 3 + 80 = 200 for a
// single shot and 20 * 3 + 40 = 100 for each of a pair.
const gun kGuns[3] = {
    {6, 0, 0, 40, 80, 20, 40},      // 40 (L + 2), 20 (L + 2)
    {12, 1, 1, 100, 140, 50, 70},
    {6, 0, -1, 40, 80, 20, 40},
};
// The extra guns 1 To 3: cooldown before the beam factor, shot kind, strength a * L + b, sound.
struct extra { int32_t cooldown, kind, a, b; uint32_t sound; };
// Indexed by ExtraWeapon - 1. The third gun has no constant part, so its strength is 0 at level 0,
// where the first still has 700.
const extra kExtras[3] = {
    {100, 11, 300, 700, me::SndExtraGunShotKind11},
    {150, 12, 400, 1100, me::SndWeaponKindTwo},
    {60, 13, 200, 0, me::SndWeaponKindTwo},
};
// The looping weapon sounds: the flag that keeps one going this frame and its slot variable.
const struct { uint32_t flag, slot; } kLoops[3] = {
    {st::LoopSoundLineHit, me::SndFireD}, {st::LoopSoundPodKind3, me::SndFireB},
    {st::LoopSoundForceKind8, me::SndFireC},
};

gk_site g_gun_segments = {"g_004E2C20 TrailPoints", 0};
gk_site g_gun_sounds = {"g_004E2C20 SoundBuffers", 0};

// Snapshot k of player p's position history: element p + 2 k.
uint32_t history(uint32_t me, int32_t p, int32_t k) {
    // A SAFEARRAY descriptor begins with its 16-bit dimension count. With two dimensions the
    // element is addressed as (p, k); otherwise the flat index does the same with two players to a
    // snapshot, so p = 1 and k = 10 give element 21.
    const uint32_t sa = gk_fixed_sa(me + me::ShipHistory);
    if (gm_rd16(sa) == 2) return gk_elem2(sa, p, k);
    return gk_elem(sa, p + 2 * k);
}

struct gunner {
    guest_cpu* cpu;
    uint32_t me, statics, l;
    // The arguments go to frame cells because g_004DD0F0 takes addresses for all of them but
    // level, which is passed by value. The owner is the address of GunPlayer, the counter of the
    // player loop in g_004E2C20, so this must run inside that loop to name the right ship.
    void shot(int32_t pool, int32_t kind, double x, double y, float vx, float vy, float level, double strength) {
        gm_wr32(l + G_POOL, (uint32_t)pool);
        gm_wr32(l + G_KIND, (uint32_t)kind);
        gm_wrf(l + G_X, gk_r4(x));
        gm_wrf(l + G_Y, gk_r4(y));
        gm_wrf(l + G_VX, vx);
        gm_wrf(l + G_VY, vy);
        gm_wrf(l + G_STRENGTH, gk_r4(strength));
        gk_form1(cpu, me, f1::g_004DD0F0,
                 {l + G_POOL, l + G_KIND, l + G_X, l + G_Y, l + G_VX, l + G_VY, gk_r4_arg(level), l + G_STRENGTH,
                  statics + st::GunPlayer});
    }
};

void main_gun(gunner& g, uint32_t P, uint32_t W, int32_t level, int32_t m) {
    const int32_t ship_kind = gm_rdi32(W + WR::ShipKind);
    // kGuns has three rows, so this test must stay ahead of the lookup. Another kind returns with
    // its cooldown untouched and no sound.
    if (ship_kind < KIND_PYROCORE || ship_kind > KIND_CHAIN) return;
    const gun& gn = kGuns[ship_kind];
    // The player loop counts down before it tests for 0, so a cooldown of 6 set now lets the gun
    // fire again six frames later.
    gm_wr32(P + PR::GunCooldown, (uint32_t)gn.cooldown);
    wp_play(g.cpu, g.me, gk_fixed_elem(g.me + me::SndFireBase, gn.sound), PLAY_ONCE);

    // The tilt frame selects the muzzle heights, as the gun points move when the ship banks. Each
    // entry is four bytes wide.
    const int32_t k = gm_rdi32(P + PR::TiltFrame);
    const int32_t y1 = gm_rdi32(W + WR::GunPointA + 4u * (uint32_t)k);
    const int32_t y2 = gm_rdi32(W + WR::GunPointB + 4u * (uint32_t)k);
    const double d = gk_lit_r8(WP_D_GUN_Y);
    auto x = [&] {
        double v = (double)gm_rdf(P + PR::ShipX) + gm_rdi32(W + WR::GunPointX);
        return ship_kind == KIND_CHAIN ? v - gk_lit_r8(WP_D_CHAIN_GUN_X) : v;
    };
    auto y = [&](int32_t muzzle) { return ((double)gm_rdf(P + PR::ShipY) + muzzle) - d; };
    const float lv = (float)level;
    // When both gun points share a height in this tilt frame, one shot with the single
    // coefficients replaces the pair, so the total strength stays the same.
    if (y1 == y2) {
        const int32_t strength = (gn.single_a * level + gn.single_b) * m;
        g.shot(1, gn.kind, x(), y(y1), kGunSpeed, kStill, lv, (double)strength);
    } else {
        // Integer arithmetic throughout: the second row at level 3 with beam factor 2 gives (50 *
        // 3 + 70) * 2 = 440 for each shot.
        const int32_t strength = (gn.pair_a * level + gn.pair_b) * m;
        // Point B goes with pool 0 and point A with pool 1, the same pairing that muzzle_sparks
        // uses for its rows.
        g.shot(0, gn.kind, x(), y(y2), kGunSpeed, kStill, lv, (double)strength);
        g.shot(1, gn.kind, x(), y(y1), kGunSpeed, kStill, lv, (double)strength);
    }
}

void extra_gun(gunner& g, uint32_t P, int32_t level, int32_t m) {
    const int32_t which = gm_rdi32(P + PR::ExtraWeapon);
    // The range test protects the kExtras lookup. The delay is separate from GunCooldown, so this
    // gun can fire in frames when the main gun does not.
    if (which < 1 || which > 3 || gm_rdi32(P + PR::ExtraWeaponDelay) > 0) return;
    const extra& e = kExtras[which - 1];
    // The beam factor shortens the delay here instead of raising the strength: 150 becomes 75
    // while the beam fires. The factor is 1 or 2, so the division cannot meet a zero.
    gm_wr32(P + PR::ExtraWeaponDelay, (uint32_t)gk_idiv(g.cpu, e.cooldown, m, 0x004E2C20u));
    const double sx = gm_rdf(P + PR::ShipX), sy = gm_rdf(P + PR::ShipY);
    const double strength = (double)(e.a * level + e.b);
    // Guns 1 and 2 leave with speed along y alone, gun 3 along x alone. All three pass level 0 to
    // the shot, so the weapon level reaches them through the strength only.
    switch (which) {
    case 1:
        g.shot(0, e.kind, sx + gk_lit_r4(WP_S_EXTRA1_OFFSET), sy + gk_lit_r4(WP_S_EXTRA1_OFFSET), kStill,
               kExtra1Fall, kNoLevel, strength);
        break;
    case 2:
        g.shot(0, e.kind, sx + gk_lit_r4(WP_S_SPARK_FAR), sy + gk_lit_r4(WP_S_EXTRA2_Y), kStill, kExtra2Fall,
               kNoLevel, strength);
        break;
    default:
        g.shot(0, e.kind, sx, sy + gk_lit_r4(WP_S_EXTRA3_Y), kExtra3Speed, kStill, kNoLevel, strength);
        break;
    }
    wp_play(g.cpu, g.me, g.me + e.sound, PLAY_ONCE);
}

// Every chain segment fires on its own countdown. TrailCount is not part of
// the stage restart save while the segments are, so a segment the count
// names may be missing: it is skipped (logged once) and nothing is locked.
void chain_segments(gunner& g, int32_t level) {
    const uint32_t me = g.me;
    // The counter lives in the shared LoopI cell, which muzzle_sparks and wp_pod_fire use as well.
    // These loops must run one after another; nesting them would corrupt the count.
    for (gk_for l(me + me::LoopI, 0, gm_rdi32(me + me::TrailCount)); l.test(); l.next()) {
        const uint32_t sa = gk_dyn(me + me::TrailPoints);
        const uint32_t s = gk_elem_checked(sa, l.i(), &g_gun_segments);
        if (!s) continue;
        // The element address is kept across calls to other routines. The lock prevents the array
        // from being resized or freed under it, and must be paired with the unlock at the end of
        // the pass.
        gk_import(g.cpu, "__vbaAryLock", {g.l + G_LOCK, sa});
        // The test comes before the decrement, so a reload of 7 gives seven waiting passes and a
        // shot on the eighth. The count moves only in frames with SHOOT held, since the caller
        // returns to the next ship otherwise.
        if (gm_rdi32(s + TR::ShotCountdown) > 0) {
            gm_wr32(s + TR::ShotCountdown, (uint32_t)(gm_rdi32(s + TR::ShotCountdown) - 1));
        } else {
            gm_wr32(s + TR::ShotCountdown, SEGMENT_RELOAD);
            // Both trigonometry routines take a whole-number angle and write their result to the
            // address given, hence the conversion from Single first.
            gk_form1(g.cpu, me, f1::g_004E9D50, {(uint32_t)gk_fpi4(g.cpu, gm_rdf(s + TR::Angle)), g.l + G_COS});
            gk_form1(g.cpu, me, f1::g_004E9DF0, {(uint32_t)gk_fpi4(g.cpu, gm_rdf(s + TR::Angle)), g.l + G_SIN});
            const double speed = gk_lit_r4(WP_S_SEGMENT_SPEED), off = gk_lit_r4(WP_S_SEGMENT_OFFSET);
            // The beam factor plays no part in a segment's strength: level 3 gives 20 * 3 + 50 =
            // 110 whether the beam fires or not.
            g.shot(1, 0, gm_rdf(s + TR::X) + off, gm_rdf(s + TR::Y) + off, gk_r4(speed * gm_rdf(g.l + G_COS)),
                   gk_r4(speed * gm_rdf(g.l + G_SIN)), kSegmentLevel, (double)(20 * level + 50));
        }
        gk_import(g.cpu, "__vbaAryUnlock", {g.l + G_LOCK});
    }
}

void muzzle_sparks(gunner& g, int32_t p, uint32_t P, uint32_t W) {
    const uint32_t me = g.me, l = g.l;
    const uint32_t h = history(me, p, 10);
    // The last index is 10, so there are eleven passes of two rows, 22 sparks in a frame when the
    // gun fires.
    for (gk_for loop(me + me::LoopI, 0, SPARK_PASSES_LAST); loop.test(); loop.next()) {
        for (int32_t row = 0; row <= 1; row++) {
            const uint32_t muzzle = row == 0 ? WR::GunPointB : WR::GunPointA;
            // The draws feed the x speed, the y speed and the green, in that order. Taking them in
            // separate statements fixes their sequence, which C++ would leave open inside one
            // argument list.
            const float r1 = wp_rnd(g.cpu, l + G_MISSING);
            const float r2 = wp_rnd(g.cpu, l + G_MISSING);
            const float r3 = wp_rnd(g.cpu, l + G_MISSING);
            const double sx = gm_rdf(P + PR::ShipX), sy = gm_rdf(P + PR::ShipY);
            const double hx = h ? gm_rdf(h + PR::ShipX) : 0.0, hy = h ? gm_rdf(h + PR::ShipY) : 0.0;
            const int32_t y = gm_rdi32(W + muzzle + 4u * (uint32_t)gm_rdi32(P + PR::TiltFrame));
            gm_wr32(l + G_SPARK_ROW, (uint32_t)row);
            gm_wrf(l + G_SPARK_Y, gk_r4(sy + y));
            // The ship's displacement since snapshot 10 is part of the speed, so sparks are
            // carried along with a moving ship: from x = 100 to 130 it adds 30 to the random part.
            gm_wrf(l + G_SPARK_VX, gk_r4((sx + r1 * gk_lit_r8(WP_D_SPARK_VX)) - hx));
            gm_wrf(l + G_SPARK_VY,
                   gk_r4((sy + ((double)gk_lit_r4(WP_S_SPARK_VY) * r2 - gk_lit_r4(WP_S_KIND2_BOX))) - hy));
            gm_wrf(l + G_RED, kSparkRed);
            // Rnd lies from 0 up to but not including 1, so green runs from the literal to just
            // under twice it, while red and blue stay fixed.
            gm_wrf(l + G_GREEN, gk_r4(r3 * gk_lit_r8(WP_D_SPARK_GREEN) + gk_lit_r8(WP_D_SPARK_GREEN)));
            gm_wrf(l + G_BLUE, kSparkBlue);
            gm_wr32(l + G_SIZE, SPARK_SIZE);
            gm_wr32(l + G_LIFE, SPARK_LIFE);
            gk_form1(g.cpu, me, f1::g_004EA610,
                     {l + G_SPARK_ROW, gk_r4_arg(gk_r4(sx + gm_rdi32(W + WR::GunPointX))), l + G_SPARK_Y,
                      l + G_SPARK_VX, l + G_SPARK_VY, l + G_RED, l + G_GREEN, l + G_BLUE, l + G_SIZE, l + G_LIFE});
        }
    }
}

// A looping sound goes on while its flag is set and stops in the first frame without it.
void looping_sounds(gunner& g) {
    for (const auto& lp : kLoops) {
        const uint32_t slot_var = g.me + lp.slot;
        const int32_t slot = gm_rdi32(slot_var);
        // A negative slot means there is no buffer to ask, and it must not reach the array lookup.
        if (slot < 0) continue;
        const gk_ref rec_ = gk_index(gk_dyn(gd::SoundBuffers), slot, &g_gun_sounds);
        const uint32_t buf = gk_elem_checked(rec_.rd32(rec::SoundSlotRecord::Buffers), 0, &g_gun_sounds);
        // Cleared first, so that a call which writes nothing reads as not looping.
        gm_wr32(g.l + G_STATUS, 0);
        gk_method(g.cpu, buf ? gm_rd32(buf) : 0, 0x34u, {g.l + G_STATUS}, GK_IFACE_DSBUFFER);
        const int32_t status = gm_rdi32(g.l + G_STATUS);
        // Sounds are started or stopped only where flag and status disagree, which leaves a loop
        // that is already running undisturbed.
        if (gm_rdi16(g.statics + lp.flag) != 0) {
            if (status != STATUS_LOOPING) wp_play(g.cpu, g.me, slot_var, PLAY_LOOPING);
        } else if (status == STATUS_LOOPING) {
            gk_form1(g.cpu, g.me, f1::g_004EEF50, {slot_var});
        }
    }
}
}  // namespace

void g_004E2C20(guest_cpu* cpu) {
    gk_frame f(cpu, G_END);
    const uint32_t me = f.arg(0);
    gunner g{cpu, me, gk_form1_statics(me), f.at(0)};
    const uint32_t s = g.statics;
    // This is the omitted-argument Variant that muzzle_sparks hands to wp_rnd, so it must be set
    // up before the player loop.
    var_set_error(f.at(G_MISSING), VAR_MISSING);

    // The flags are cleared once, before both ships, and read after the loop. Clearing them per
    // ship would let the second ship silence a sound the first one asked for.
    gm_wr16(s + st::LoopSoundLineHit, 0);
    gm_wr16(s + st::LoopSoundPodKind3, 0);
    gm_wr16(s + st::LoopSoundForceKind8, 0);

    for (gk_for pl(s + st::GunPlayer, 0, gm_rdi32(gd::LastPlayerIndex)); pl.test(); pl.next()) {
        const uint32_t P = gk_fixed_elem(me + me::Players, pl.i());
        const uint32_t W = gk_fixed_elem(me + me::PlayerWeapons, pl.i());
        // A ship with a nonzero DeathCounter is passed over before the countdowns, so its
        // cooldowns stand still as well.
        if (!P || !W || gm_rdi32(P + PR::DeathCounter) != 0) continue;

        gm_wr16(s + st::GunFired, 0);
        const uint32_t beam = gk_fixed_elem(me + me::BeamStates, pl.i());
        gm_wr32(s + st::BeamFactor, beam && gm_rdi16(beam + rec::BeamStateRecord::BeamFiring) != 0 ? 2 : 1);
        // Both cooldowns run down before the button is looked at, so they also recover while SHOOT
        // is released.
        if (gm_rdi32(P + PR::GunCooldown) > 0) gm_wr32(P + PR::GunCooldown, gm_rd32(P + PR::GunCooldown) - 1);
        if (gm_rdi32(P + PR::ExtraWeaponDelay) > 0)
            gm_wr32(P + PR::ExtraWeaponDelay, gm_rd32(P + PR::ExtraWeaponDelay) - 1);

        // The row depends on the number of ships: a lone ship reads row 0 + 0 = 0, while two ships
        // read rows 0 + 1 = 1 and 1 + 1 = 2.
        gm_wr32(f.at(G_ROW), (uint32_t)(pl.i() + gm_rdi32(gd::LastPlayerIndex)));
        gm_wr16(f.at(G_HELD), 0);
        gk_form1(cpu, me, f1::g_00550280, {f.at(G_ROW), f.at(G_HELD)});
        if (gm_rdi16(f.at(G_HELD)) == 0) continue;

        // The ship's animation steps every other frame of held SHOOT (one counter for both ships).
        gm_wr32(s + st::GunHeldFrames, gm_rd32(s + st::GunHeldFrames) + 1);
        if (gm_rdi32(s + st::GunHeldFrames) >= ANIM_STEP_FRAMES) {
            gm_wr32(s + st::GunHeldFrames, 0);
            gm_wr32(P + PR::ShipAnimFrame, gm_rd32(P + PR::ShipAnimFrame) + 1);
            if (gm_rdi32(P + PR::ShipAnimFrame) >= gm_rdi32(W + WR::SpriteRows)) gm_wr32(P + PR::ShipAnimFrame, 0);
        }

        const int32_t level = gm_rdi32(P + PR::WeaponLevel), m = gm_rdi32(s + st::BeamFactor);
        if (gm_rdi32(P + PR::GunCooldown) == 0 && level > 0) {
            gm_wr16(s + st::GunFired, GK_TRUE);
            main_gun(g, P, W, level, m);
        }
        extra_gun(g, P, gm_rdi32(P + PR::WeaponLevel), gm_rdi32(s + st::BeamFactor));
        switch (gm_rdi32(W + WR::ShipKind)) {
        case KIND_PYROCORE: wp_pod_fire(cpu, me); break;
        case KIND_FORCE: wp_force_fire(cpu, me); break;
        case KIND_CHAIN: chain_segments(g, gm_rdi32(P + PR::WeaponLevel)); break;
        default: break;
        }
        // This must follow the device fire, because a pod's kind-4 shot also sets GunFired and so
        // brings sparks in a frame when the main gun is still cooling down.
        if (gm_rdi16(s + st::GunFired) != 0) muzzle_sparks(g, pl.i(), P, W);
    }

    if (gm_rdi16(gd::SoundEnabled) != 0) looping_sounds(g);
    gk_import(cpu, "__vbaAryUnlock", {f.at(G_LOCK)});
    f.ret(1, 0);
}
