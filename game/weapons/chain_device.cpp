// The chain device of a kind-2 ship: segments that follow the ship's path and
// turn along their motion, a lightning to the nearest part in reach, two
// satellites that circle the ship, hit what they touch and fire pairs of
// shots, and the FORCE special from a small stock. One chain serves every
// kind-2 player; it runs while the ship is dead too.
#include <cmath>
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::TrailRecord TR;
typedef rec::PlayerRecord PR;

// Byte offsets into the local frame, with C_END as the size handed to gk_frame. C_MISSING and
// C_SEED are 16 bytes apart from their neighbours because each holds a whole Variant. The 15 words
// of C_ARGS run from 56 to 116, right up to C_SPARKLE, so a longer argument block would overwrite
// the hit cells.
enum : uint32_t {
    C_MISSING = 0, C_SEED = 16, C_LOCK = 32, C_DX = 36, C_DY = 40, C_ANGLE = 44, C_TRIG = 48, C_MODE = 52,
    C_ARGS = 56,         // by-reference Singles of the band and the bolts (15 words)
    C_SPARKLE = 116, C_PIERCE = 120, C_EXCLUDED = 124, C_HIT_OBJECT = 128, C_ARMOUR = 132, C_LEFT_OVER = 136,
    C_ROW = 140, C_HELD = 144, C_POOL = 148, C_KIND = 152, C_X = 156, C_Y = 160, C_VX = 164, C_VY = 168,
    C_STRENGTH = 172, C_END = 176,
};
// HIST_LAST and SPECIALS_LAST are inclusive last indexes: a history holds eleven points, 0 to 10,
// and there are three cooldown slots, 0 to 2.
enum : int32_t {
    HIST_LAST = 10, REST_STEP = 1, MOVE_STEP = 10, FULL_TURN = 360, REACH = 170, BOLT_KINKS = 4,
    LIGHTNING_STRENGTH = 10, SATELLITE_STRENGTH = 20, SATELLITE_PHASE = 180, SATELLITE_FRAMES = 10,
    SATELLITE_FRAME_TICKS = 3, SATELLITE_KIND = -2, SPECIALS_LAST = 2, SPECIAL_COOLDOWN = 8, SPECIAL_KIND = 12,
    SHIP_KIND_CHAIN = 2, NO_OBJECT = -1,
};
// Image literals of the device (S: Single, D: Double).
enum : uint32_t {
    S_CENTRE = 0x4013C0u, S_QUAD_FAR = 0x401888u, S_TURN_OFFSET = 0x401410u, S_ANGLE_FLOOR = 0x401400u,
    D_TURN_SIDE = 0x402360u, S_BOLT_X = 0x401718u, S_BOLT_Y = 0x401848u, S_BOLT_SWING = 0x401750u,
    S_SEED_RANGE = 0x40268Cu, S_BOLT_BOX = 0x4016D0u, S_ORBIT_CENTRE = 0x401848u, S_ORBIT_RX = 0x401754u,
    S_ORBIT_RY = 0x402688u, S_FIRE_CHANCE = 0x402684u, S_RIGHT_CHANCE = 0x401838u, S_SHOT_OFFSET = 0x40171Cu,
    S_SPECIAL_X = 0x402538u, S_SPECIAL_Y = 0x402680u, D_SPECIAL_VY = 0x4013F0u,
};
const float kSegRed = 0.2f, kSegGreen = 0.1f, kSegBlue = 0.1f, kSegAlpha = 0.8f, kBandHalf = 3.0f;
const float kBandNear[4] = {1.0f, 1.0f, 0.3f, 0.5f}, kBandFar[4] = {1.0f, 1.0f, 1.0f, 0.1f};
const float kBoltJitter = 30.0f, kSatelliteSpeed = 9.0f, kSatelliteLevel = 1.0f, kSpecialStrength = 1500.0f;
const float kZero = 0.0f;
// One stroke of the lightning. With seed set, a new seed is rolled before the stroke; without it,
// the stroke takes the seed already in LoopI. The sign picks the side of the ship's start point
// from which the stroke leaves.
struct bolt { bool seed; float sign; float width; float red; };
// Order matters: each wide red stroke rolls the seed, and the narrower one with no red after it
// goes over it without a new roll.
const bolt kBolts[4] = {{true, -1.0f, 10.0f, 0.7f}, {false, -1.0f, 5.0f, 0.0f}, {true, 1.0f, 10.0f, 0.7f},
                        {false, 1.0f, 5.0f, 0.0f}};

gk_site g_chain_players = {"g_004E0ED0 Players", 0};
gk_site g_chain_segments = {"g_004E0ED0 TrailPoints", 0};
gk_site g_chain_satellites = {"g_004E0ED0 ChainSatelliteQuads", 0};

// The context handed to every stage. The player field starts at 0 and must be set to a Players
// record before ship_x, ship_y or any stage is used.
struct chain {
    guest_cpu* cpu;
    uint32_t me, s, l, player;  // player: the Players record
    double lit(uint32_t a) const { return gk_lit_r4(a); }
    // The table answers through the C_TRIG cell, so the value is read out at once, before the next
    // lookup overwrites it.
    double table(uint32_t slot, int32_t deg) const {
        gk_form1(cpu, me, slot, {(uint32_t)deg, l + C_TRIG});
        return gm_rdf(l + C_TRIG);
    }
    double ship_x() const { return gm_rdf(player + PR::ShipX); }
    double ship_y() const { return gm_rdf(player + PR::ShipY); }
    int32_t clock() const { return gm_rdi32(me + me::StageClock); }
    float rnd() const { return wp_rnd(cpu, l + C_MISSING); }
    // SHOOT or FORCE of this player's key row, as the test answers it.
    int16_t action(uint32_t slot) const {
        // The key row is the last player index plus this player's index. Alone (last index 0),
        // player 0 reads row 0; with two players (last index 1), players 0 and 1 read rows 1 and
        // 2.
        gm_wr32(l + C_ROW, (uint32_t)gk_add32(gm_rdi32(gd::LastPlayerIndex), gm_rdi32(s + st::ChainPlayer)));
        gm_wr16(l + C_HELD, 0);
        gk_form1(cpu, me, slot, {l + C_ROW, l + C_HELD});
        return (int16_t)gm_rdi16(l + C_HELD);
    }
    // Hits everything in the box for the current ChainPlayer. The flag and object cells go by
    // address, so they are set again before each call and nothing carries over from an earlier
    // hit.
    void hit(double x0, double y0, double x1, double y1, int32_t strength) const {
        gm_wr16(l + C_SPARKLE, GK_TRUE);
        gm_wr16(l + C_PIERCE, GK_FALSE);
        gm_wr32(l + C_EXCLUDED, (uint32_t)NO_OBJECT);
        gm_wr32(l + C_HIT_OBJECT, 0);
        gm_wr16(l + C_ARMOUR, 0);
        gk_form1(cpu, me, f1::g_004C3E10,
                 {(uint32_t)gk_fpi4(cpu, x0), (uint32_t)gk_fpi4(cpu, y0), (uint32_t)gk_fpi4(cpu, x1),
                  (uint32_t)gk_fpi4(cpu, y1), (uint32_t)strength, l + C_SPARKLE, l + C_PIERCE, l + C_EXCLUDED,
                  l + C_HIT_OBJECT, l + C_ARMOUR, s + st::ChainPlayer, l + C_LEFT_OVER});
    }
    // Fires for the current ChainPlayer. All arguments but the level go by address through their
    // own cells; the level is passed as the bits of a Single.
    void shot(int32_t pool, int32_t kind, double x, double y, float vx, double vy, float level, float strength) const {
        gm_wr32(l + C_POOL, (uint32_t)pool);
        gm_wr32(l + C_KIND, (uint32_t)kind);
        gm_wrf(l + C_X, gk_r4(x));
        gm_wrf(l + C_Y, gk_r4(y));
        gm_wrf(l + C_VX, vx);
        gm_wrf(l + C_VY, gk_r4(vy));
        gm_wrf(l + C_STRENGTH, strength);
        gk_form1(cpu, me, f1::g_004DD0F0,
                 {l + C_POOL, l + C_KIND, l + C_X, l + C_Y, l + C_VX, l + C_VY, gk_r4_arg(level), l + C_STRENGTH,
                  s + st::ChainPlayer});
    }
};

// A. Each segment follows its lead (the ship for the first, else the
// previous segment's oldest history point) and turns toward its motion.
void segment(const chain& c, uint32_t seg, uint32_t lead_seg) {
    const uint32_t me = c.me, s = c.s, l = c.l;
    const double centre = c.lit(S_CENTRE);
    // A lead_seg of 0 means the first segment, which follows the ship. Segments are stepped in
    // rising order, so for the others the previous segment's history has already moved this frame.
    if (!lead_seg) {
        gm_wrf(s + st::ChainLeadX, gk_r4(c.ship_x() + centre));
        gm_wrf(s + st::ChainLeadY, gk_r4(c.ship_y() + centre));
    } else {
        gm_wr32(s + st::ChainLeadX, gm_rd32(lead_seg + TR::HistX + 4u * HIST_LAST));
        gm_wr32(s + st::ChainLeadY, gm_rd32(lead_seg + TR::HistY + 4u * HIST_LAST));
    }
    const float lx = gm_rdf(s + st::ChainLeadX), ly = gm_rdf(s + st::ChainLeadY);
    // The lead still equals the newest point, so nothing is pushed and the chain stays stretched
    // out behind a resting ship. Only the angle goes on, turning toward 0 by one degree a frame.
    if (gk_eq(gm_rdf(seg + TR::HistX), lx) && gk_eq(gm_rdf(seg + TR::HistY), ly)) {
        gm_wr32(s + st::ChainTurnTarget, 0);
        // The step goes into LoopJ because LoopI is the counter of the caller's segment loop.
        gm_wr32(me + me::LoopJ, REST_STEP);
    } else {
        // The position is taken from the oldest point before the shift drops it, so the segment
        // stands where its lead was eleven moves ago.
        gm_wr32(seg + TR::X, gm_rd32(seg + TR::HistX + 4u * HIST_LAST));
        gm_wr32(seg + TR::Y, gm_rd32(seg + TR::HistY + 4u * HIST_LAST));
        // Runs downward so that each point is copied before it is overwritten; upward, point 0
        // would spread over the whole history.
        for (int j = HIST_LAST; j >= 1; j--) {
            gm_wr32(seg + TR::HistX + 4u * j, gm_rd32(seg + TR::HistX + 4u * (j - 1)));
            gm_wr32(seg + TR::HistY + 4u * j, gm_rd32(seg + TR::HistY + 4u * (j - 1)));
        }
        gm_wrf(seg + TR::HistX, lx);
        gm_wrf(seg + TR::HistY, ly);
        // The motion is the newest point less the one before it, which is why the shift and the
        // new point must come first.
        gm_wrf(l + C_DX, gk_r4((double)gm_rdf(seg + TR::HistX) - gm_rdf(seg + TR::HistX + 4)));
        gm_wrf(l + C_DY, gk_r4((double)gm_rdf(seg + TR::HistY) - gm_rdf(seg + TR::HistY + 4)));
        gk_form1(c.cpu, me, f1::g_004A7070, {l + C_DX, l + C_DY, l + C_ANGLE});
        gm_wr32(s + st::ChainTurnTarget,
                (uint32_t)gk_fpi4(c.cpu, (double)gm_rdf(l + C_ANGLE) - c.lit(S_TURN_OFFSET)));
        gm_wr32(me + me::LoopJ, MOVE_STEP);
    }

    // The turn: the target raised by whole turns while that brings it nearer.
    int64_t t = gm_rdi32(s + st::ChainTurnTarget);
    double a = gm_rdf(seg + TR::Angle);
    // For example, with the angle at 350 and the target at 10, 370 is only 20 away instead of 340,
    // so the target becomes 370 and the segment turns on through 360 instead of back through a
    // whole turn.
    while (gk_lt(std::fabs((double)(t + FULL_TURN) - a), std::fabs((double)t - a))) {
        // A NaN angle compares nearer for ever, and past the Long range the
        // game's target wraps and never reaches the angle: there it stops.
        if (std::isnan(a) || t + FULL_TURN > INT32_MAX) break;
        t += FULL_TURN;
    }
    gm_wr32(s + st::ChainTurnTarget, (uint32_t)(int32_t)t);
    const double step = gm_rdi32(me + me::LoopJ);
    const double target = (double)t;
    // The last step lands on the target instead of passing it: from 355 toward 360 with a step of
    // 10, the angle becomes 360.
    if (gk_gt(target - a, gk_lit_r8(D_TURN_SIDE))) a = gk_lt(step, target - a) ? a + step : target;
    else a = gk_lt(step, a - target) ? a - step : target;
    gm_wrf(seg + TR::Angle, gk_r4(a));
    if (gk_le(gm_rdf(seg + TR::Angle), c.lit(S_ANGLE_FLOOR)))
        gm_wrf(seg + TR::Angle, gk_r4((double)gm_rdf(seg + TR::Angle) + c.lit(S_TURN_OFFSET)));

    // The history and the angle above must advance in every frame; from here on there is only
    // drawing.
    if (gm_rdi16(me + me::DrawThisFrame) == 0) return;
    const uint32_t quad = me + me::QuadFullScreen;
    const double x = gm_rdf(seg + TR::X), y = gm_rdf(seg + TR::Y), far = c.lit(S_QUAD_FAR);
    gk_form1(c.cpu, me, f1::g_005064E0,
             {quad, gk_r4_arg(kSegRed), gk_r4_arg(kSegGreen), gk_r4_arg(kSegBlue), gk_r4_arg(kSegAlpha)});
    gk_form1(c.cpu, me, f1::g_00506270,
             {quad, gk_r4_arg(gk_r4(x - centre)), gk_r4_arg(gk_r4(y - centre)), gk_r4_arg(gk_r4(x + far)),
              gk_r4_arg(gk_r4(y + far))});
    // The same quad is drawn twice, once in each mode, with the colour and corners set above.
    for (uint16_t mode : {(uint16_t)GK_FALSE, (uint16_t)GK_TRUE}) {
        gm_wr16(l + C_MODE, mode);
        gk_form1(c.cpu, me, f1::g_005072D0, {gm_rd32(quad), l + C_MODE});
    }
    const int32_t deg = gk_fpi4(c.cpu, gm_rdf(seg + TR::Angle));
    const double cs = c.table(f1::g_004E9D50, deg), sn = c.table(f1::g_004E9DF0, deg);
    const uint32_t b = l + C_ARGS;
    // The band starts at the segment's middle and runs outward along its angle for the length of
    // centre.
    const float x1 = gk_r4(x + centre), y1 = gk_r4(y + centre);
    gm_wrf(b + 0, x1);
    gm_wrf(b + 4, y1);
    gm_wrf(b + 8, gk_r4(x1 + centre * cs));
    gm_wrf(b + 12, gk_r4(y1 + centre * sn));
    gm_wrf(b + 16, kBandHalf);
    // Two sets of four colour values, one for each end: the last value falls from 0.5 at the
    // segment to 0.1 at the tip.
    for (int k = 0; k < 4; k++) {
        gm_wrf(b + 20 + 4u * k, kBandNear[k]);
        gm_wrf(b + 36 + 4u * k, kBandFar[k]);
    }
    gm_wr16(l + C_MODE, GK_TRUE);
    gk_form1(c.cpu, me, f1::g_00535B70,
             {b, b + 4, b + 8, b + 12, b + 16, b + 20, b + 24, b + 28, b + 32, b + 36, b + 40, b + 44, b + 48,
              l + C_MODE});
}

// B. The lightning to the nearest part in reach.
void lightning(const chain& c) {
    // Works in ChainLeadX and ChainLeadY, which the segments also use; their loop is over by now,
    // so the values can be replaced by the start point of the bolt.
    const uint32_t me = c.me, s = c.s, l = c.l;
    gm_wrf(s + st::ChainLeadX, gk_r4(c.ship_x() + c.lit(S_BOLT_X)));
    gm_wrf(s + st::ChainLeadY, gk_r4(c.ship_y() + c.lit(S_BOLT_Y)));
    const wp_scan scan = {s + st::ChainLeadX, s + st::ChainLeadY, me + me::LoopJ, me + me::LoopI,
                          s + st::ChainPartDistance, s + st::ChainTargetDX, s + st::ChainTargetDY,
                          s + st::ChainPartDistance, me + me::LoopK, s + st::ChainTargetObject, s + st::ChainTargetX,
                          s + st::ChainTargetY, false, rec::SpriteDefRecord::OutlineTop,
                          rec::SpriteDefRecord::OutlineBottom, 0, 0};
    // A negative answer means no target, and then there is neither a bolt nor a hit.
    if (wp_scan_targets(c.cpu, &scan, REACH) < 0) return;

    if (gm_rdi16(me + me::DrawThisFrame) != 0) {
        const uint32_t b = l + C_ARGS;
        // The seed Variant points at LoopI instead of holding a copy, so it is set up once and
        // every stroke sees the seed last rolled there.
        gm_wr16(l + C_SEED, VT_I4 | VT_BYREF);
        gm_wr32(l + C_SEED + 8, me + me::LoopI);
        for (const bolt& k : kBolts) {
            if (k.seed)
                gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(c.cpu, (double)c.rnd() * c.lit(S_SEED_RANGE)));
            const double cs = c.table(f1::g_004E9D50, gk_add32(c.clock(), c.clock()));
            gm_wrf(b + 0, gm_rdf(s + st::ChainLeadX));
            // Both pairs swing with twice the clock but with opposite signs, so their start points
            // mirror each other about the lead point.
            gm_wrf(b + 4, gk_r4((double)gm_rdf(s + st::ChainLeadY) + k.sign * c.lit(S_BOLT_SWING) * cs));
            gm_wrf(b + 8, gm_rdf(s + st::ChainTargetX));
            gm_wrf(b + 12, gm_rdf(s + st::ChainTargetY));
            gm_wrf(b + 16, k.width);
            gm_wrf(b + 20, kBoltJitter);
            gm_wrf(b + 24, k.red);
            gm_wrf(b + 28, kZero);
            gm_wrf(b + 32, kZero);
            gm_wr16(l + C_MODE, GK_FALSE);
            gk_form1(c.cpu, me, f1::g_005353A0,
                     {b, b + 4, b + 8, b + 12, b + 16, (uint32_t)BOLT_KINKS, b + 20, b + 24, b + 28, b + 32,
                      l + C_SEED, l + C_MODE});
        }
    }
    // Outside the drawing branch, so the target is struck in frames that are not drawn as well.
    const double tx = gm_rdf(s + st::ChainTargetX), ty = gm_rdf(s + st::ChainTargetY), box = c.lit(S_BOLT_BOX);
    c.hit(tx - box, ty - box, tx + box, ty + box, LIGHTNING_STRENGTH);
}

// C. Two satellites half a turn apart on an ellipse round the ship.
void satellites(const chain& c) {
    const uint32_t me = c.me, s = c.s;
    const double centre = c.lit(S_CENTRE), oc = c.lit(S_ORBIT_CENTRE);
    // LoopI is both counter and phase: it takes the values 0 and 180, which puts the second
    // satellite opposite the first.
    for (gk_for sat(me + me::LoopI, 0, SATELLITE_PHASE, SATELLITE_PHASE); sat.test(); sat.next()) {
        const int64_t t = c.clock();
        // The two axes run at different speeds, 8 and 9 degrees a tick, so the path changes shape
        // as it goes and repeats after 360 ticks. The sums are made in 64 bits so that a large
        // clock can't overflow them.
        const double cs = c.table(f1::g_004E9D50, (int32_t)(8 * t + gm_rdi32(me + me::LoopI)));
        gm_wrf(s + st::ChainLeadX, gk_r4((c.ship_x() + oc) + c.lit(S_ORBIT_RX) * cs));
        const double sn = c.table(f1::g_004E9DF0, (int32_t)(9 * t + gm_rdi32(me + me::LoopI)));
        gm_wrf(s + st::ChainLeadY, gk_r4((c.ship_y() + oc) + c.lit(S_ORBIT_RY) * sn));
        const double x = gm_rdf(s + st::ChainLeadX), y = gm_rdf(s + st::ChainLeadY);

        if (gm_rdi16(me + me::DrawThisFrame) != 0) {
            // StageClock comes back from the restart save and may be negative: a
            // picture index outside the ten draws nothing.
            const int32_t frame = (c.clock() / SATELLITE_FRAME_TICKS) % SATELLITE_FRAMES;
            const uint32_t pic = gk_elem_checked(gk_fixed_sa(me + me::ChainSatelliteQuads), frame,
                                                 &g_chain_satellites);
            if (pic) {
                gm_wr16(c.l + C_MODE, GK_TRUE);
                gk_form1(c.cpu, me, f1::g_004D1190,
                         {pic, (uint32_t)gk_fpi4(c.cpu, x - centre), (uint32_t)gk_fpi4(c.cpu, y - centre),
                          c.l + C_MODE});
            }
        }
        c.hit(x - centre, y - centre, x + centre, y + centre, SATELLITE_STRENGTH);

        const int16_t held = c.action(f1::g_00550280);
        // Rolled whether or not the key is held, so each satellite takes one random number a frame
        // here; the second roll, for the side, comes only when it fires.
        const float u = c.rnd();
        const int16_t chance = gk_bool(gk_lt(u, c.lit(S_FIRE_CHANCE)));
        // A bitwise And of three 16-bit flags: key held, chance met and TrailFlagC set must all
        // agree before a pair is fired.
        if ((held & chance & gm_rdi16(me + me::TrailFlagC)) == 0) continue;
        const float v = c.rnd();
        const bool right = gk_lt(v, c.lit(S_RIGHT_CHANCE));
        const double off = c.lit(S_SHOT_OFFSET);
        const float vx = right ? kSatelliteSpeed : -kSatelliteSpeed;
        // At weapon level 3 this gives 40 * 3 + 50 = 170.
        const float strength = (float)(40.0 * gm_rdi32(c.player + PR::WeaponLevel) + 50.0);
        const double lx = gm_rdf(s + st::ChainLeadX), ly = gm_rdf(s + st::ChainLeadY);
        // Both shots of a pair fly the same way at the same height and differ only in where they
        // start along x.
        c.shot(1, SATELLITE_KIND, lx - off, ly - off, vx, 0.0, kSatelliteLevel, strength);
        c.shot(1, SATELLITE_KIND, right ? lx : lx - centre, ly - off, vx, 0.0, kSatelliteLevel, strength);
    }
}

// D. The FORCE special: a kind-12 shot from the stock, every 9 frames while held.
void special(const chain& c) {
    const uint32_t me = c.me;
    // With an empty stock it leaves before the cooldown is set, so no shot, wait or sound follows.
    if (gm_rdi32(me + me::TrailValueA) <= 0) return;
    gm_wr32(me + me::TrailValueA, (uint32_t)(gm_rdi32(me + me::TrailValueA) - 1));
    // Sets slot 0, the only one that fires. After a shot in frame 0, frames 1 to 8 count it down
    // to 0 and frame 9 can fire again.
    gm_wr32(me + me::ChainCooldown, SPECIAL_COOLDOWN);
    const float u = c.rnd();
    c.shot(0, SPECIAL_KIND, c.ship_x() + c.lit(S_SPECIAL_X), c.ship_y() + c.lit(S_SPECIAL_Y), 0.0f,
           ((double)u + u) + gk_lit_r8(D_SPECIAL_VY), 0.0f, kSpecialStrength);
    wp_play(c.cpu, me, me + me::SndWeaponKindTwo, 0);
}

void force(const chain& c) {
    const uint32_t me = c.me;
    // All three cooldowns run down whether or not the key is held, and a slot that counts down
    // can't fire in that same frame, even when it reaches 0.
    for (gk_for k(me + me::LoopI, 0, SPECIALS_LAST); k.test(); k.next()) {
        const uint32_t cd = me + me::ChainCooldown + 4u * (uint32_t)k.i();
        if (gm_rdi32(cd) > 0) {
            gm_wr32(cd, (uint32_t)(gm_rdi32(cd) - 1));
            continue;
        }
        if (c.action(f1::g_00550060) != 0 && k.i() == gm_rdi32(me + me::TrailValueC) && k.i() == 0) special(c);
    }
}
}  // namespace

void g_004E0ED0(guest_cpu* cpu) {
    gk_frame f(cpu, C_END);
    const uint32_t me = f.arg(0);
    chain c{cpu, me, gk_form1_statics(me), f.at(0), 0};
    // The missing-argument Variant that every rnd call passes, so it must be set before any stage
    // runs.
    var_set_error(f.at(C_MISSING), VAR_MISSING);
    const uint32_t s = c.s;
    for (gk_for pl(s + st::ChainPlayer, 0, gm_rdi32(gd::LastPlayerIndex)); pl.test(); pl.next()) {
        const uint32_t W = gk_elem_checked(gk_fixed_sa(me + me::PlayerWeapons), pl.i(), &g_chain_players);
        const uint32_t P = gk_elem_checked(gk_fixed_sa(me + me::Players), pl.i(), &g_chain_players);
        // Only the ship kind and valid records are tested here.
        if (!W || !P || gm_rdi32(W + rec::PlayerWeaponRecord::ShipKind) != SHIP_KIND_CHAIN) continue;
        c.player = P;

        // The segments belong to the game object and not to the player: with two kind-2 players,
        // the same chain is stepped once for each, led by that player's ship.
        for (gk_for seg(me + me::LoopI, 0, gm_rdi32(me + me::TrailCount)); seg.test(); seg.next()) {
            const uint32_t sa = gk_dyn(me + me::TrailPoints);
            const uint32_t r = gk_elem_checked(sa, seg.i(), &g_chain_segments);
            const uint32_t lead = seg.i() == 0 ? 0 : gk_elem_checked(sa, seg.i() - 1, &g_chain_segments);
            // A lead of 0 is right only for segment 0. For a later one it is a failed lookup, and
            // passing it on would make segment() follow the ship.
            if (!r || (seg.i() != 0 && !lead)) continue;
            // The array is locked while segment() works on raw element addresses. The unlock
            // stands here in the caller, so the early return in frames that are not drawn still
            // reaches it.
            gk_import(cpu, "__vbaAryLock", {c.l + C_LOCK, sa});
            segment(c, r, lead);
            gk_import(cpu, "__vbaAryUnlock", {c.l + C_LOCK});
        }
        if (gm_rdi16(me + me::TrailFlagA) != 0) lightning(c);
        if (gm_rdi16(me + me::TrailFlagB) != 0) satellites(c);
        force(c);
    }
    f.ret(1, 0);
}
