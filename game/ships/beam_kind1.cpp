// Beam kind 1: the release phases (a weak release shrinks the charge ball
// away; a strong one flashes the screen, refills the shield for 500 frames,
// gives the stage background back and drains), the charging bolts in the hit
// box and the turning charge ball.
#include <SDL.h>
#include "game/ships/beam.h"

namespace shp {
namespace {

typedef rec::SpriteDefRecord SD;
// These are addresses of constants, not values: unmarked ones are Singles read with gk_lit_r4,
// those marked Double need gk_lit_r8. Entries set from another LIT_ name share that constant's
// cell.
enum : uint32_t {
    LIT_WEAK_SHRINK = 0x4024B4u,   // ball shrink per frame after a weak release
    LIT_BALL_MIN = 0x4017F8u,      // smallest ball radius
    LIT_SHIELD_GAIN = 0x403928u,   // Double: shield per frame of a strong beam
    LIT_DRAIN = LIT_GREEN_FACTOR,  // Double 0x401858: charge drained per frame
    LIT_RING_TURN = LIT_RELEASE_SOUND0,  // 0x4024A8: ring rotation per frame, degrees
    LIT_RING_WRAP = 0x4018A0u,     // rotation above which it wraps
    LIT_RING_SPACING = 0x403920u,  // ring step at zero charge
    LIT_BALL_STRETCH = 0x4013F8u,  // Double: horizontal stretch of the ball
    LIT_GLOW_LEFT = 0x401898u,     // Double: left offset of a glow point
};
enum : int32_t { FLASH_RISE_LAST = 9, FLASH_LAST = 19, HOLD_FRAMES = 500, CHARGE_PER_BOLT = 60, BOLT_SEGMENTS = 5,
                 TURN = 360, FLASH_W = 800, FLASH_H = 550 };
const float kBallRadius = 30.0f;

// Puts this player's multiplier back to 1 and clears both chain cells. All three are arrays
// indexed by b.p; a zero address from the checked lookup skips the multiplier write.
void chain_reset(const beam_pass& b) {
    static gk_site s_mult = {"g_00513940 ScoreMultiplier", 0};
    static gk_site s_count = {"g_00513940 ChainCounter", 0};
    static gk_site s_bonus = {"g_00513940 ChainBonus", 0};
    const uint32_t m = gk_elem_checked(gk_fixed_sa(b.me + me::ScoreMultiplier), b.p, &s_mult);
    if (m) gm_wrf(m, 1.0f);
    gk_wr32_checked(gk_fixed_sa(b.me + me::ChainCounter), b.p, &s_count, 0);
    gk_wr32_checked(gk_fixed_sa(b.me + me::ChainBonus), b.p, &s_bonus, 0);
}

// Clearing InFlight lets beam_keys charge or switch kind again. Charge has to go with it, because
// beam_keys releases any charge above LIT_BEAM_EMPTY once nothing is in flight. ReleaseFrames is
// left to the strong branch, the only one that counts it.
void beam_over(const beam_pass& b) {
    gm_wr16(b.bs + BS::InFlight, 0);
    gm_wrf(b.bs + BS::Charge, 0.0f);
    gm_wrf(b.bs + BS::ChargeAtRelease, 0.0f);
}

// ChargeAtRelease picks the branch on each frame, so it must stay unchanged until beam_over clears
// it.
void release_phases(const beam_pass& b) {
    const uint32_t radius = b.st + st::BallRadius;
    const double min = gk_lit_r4(LIT_BALL_MIN);
    if (gk_lt(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP))) {
        // Weak: the ball shrinks, shown, until it is gone.
        gm_wrf(radius, gk_r4((double)gm_rdf(radius) - gk_lit_r4(LIT_WEAK_SHRINK)));
        gm_wr16(b.st + st::BallVisible, GK_TRUE);
        // BallVisible stays set on this last frame, so ball still draws once, with ChargeAtRelease
        // already 0 and therefore its widest ring step.
        if (gk_lt(gm_rdf(radius), min)) beam_over(b);
        return;
    }
    // Strong.
    if (gk_gt(gm_rdf(radius), min)) {
        gm_wrf(radius, gk_r4((double)gm_rdf(radius) - gk_lit_r4(LIT_MOTE_SPEED)));
        gm_wr16(b.st + st::BallVisible, 0);
    }
    // Counted before use, so the first strong frame sees n = 1. Counting doesn't depend on
    // DrawThisFrame, which keeps the phase lengths the same when frames are not drawn.
    const int32_t n = gk_add32(gm_rdi32(b.bs + BS::ReleaseFrames), 1);
    gm_wr32(b.bs + BS::ReleaseFrames, (uint32_t)n);
    if (gm_rdi16(b.me + me::DrawThisFrame) != 0 && n <= FLASH_LAST) {
        const double per = gk_lit_r8(LIT_FADE_DIV);
        // The alpha climbs with n over frames 1 to 9 and falls over 10 to 19. per is a double, so
        // n / per keeps its fraction.
        const double a = n <= FLASH_RISE_LAST ? n / per : gk_lit_r8(LIT_BODY_MARGIN) - n / per;
        const uint32_t q = b.me + me::QuadBackground;
        quad_colour(b.cpu, b.me, q, 1.0f, 1.0f, 1.0f, gk_r4(a));
        gk_frame f(b.cpu, 4);
        gm_wr16(f.at(0), GK_TRUE);
        gk_form1(b.cpu, b.me, f1::g_004D13C0,
                 {q, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)FLASH_W), gk_r4_arg((float)FLASH_H), f.at(0)});
    }
    // Runs once per strong release, as n rises by one a frame. Strength here holds the background
    // kind to put back, not a hit strength. InFlight stays set, since the drain is still to come.
    if (n == HOLD_FRAMES) {
        gm_wr32(b.me + me::StageBackgroundKind, gm_rd32(b.bs + BS::Strength));
        gm_wr16(b.bs + BS::BeamFiring, 0);
        chain_reset(b);
    }
    // Frame 500 still takes this branch, after the block above, so the shield gains on 500 frames
    // and no ceiling is applied here. Charge is pinned to its release value until the drain starts
    // at frame 501.
    if (n <= HOLD_FRAMES) {
        gm_wrf(b.pl + PR::Shield, gk_r4((double)gm_rdf(b.pl + PR::Shield) + gk_lit_r8(LIT_SHIELD_GAIN)));
        gm_wr32(b.bs + BS::Charge, gm_rd32(b.bs + BS::ChargeAtRelease));
    } else {
        const double left = (double)gm_rdf(b.bs + BS::Charge) - gk_lit_r8(LIT_DRAIN);
        gm_wrf(b.bs + BS::Charge, gk_r4(left));
        if (gk_le(left, gk_lit_r4(LIT_BEAM_EMPTY))) {
            beam_over(b);
            // Without this the next strong release would start beyond HOLD_FRAMES, skipping flash
            // and shield gain and going straight to the drain.
            gm_wr32(b.bs + BS::ReleaseFrames, 0);
        }
    }
}

void charging_bolts(const beam_pass& b) {
    if (gk_le(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_BEAM_EMPTY))) {
        gm_wr16(b.st + st::BallVisible, 0);
        return;
    }
    // Integer division makes the loop bound grow by one per 60 of charge: 150 gives 2, 40 gives 0.
    const int32_t n = gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Charge)) / CHARGE_PER_BOLT;
    const int32_t hl = gm_rdi32(b.pw + PW::HitBoxLeft), ht = gm_rdi32(b.pw + PW::HitBoxTop);
    for (gk_for l(b.me + me::LoopI, 0, n); l.test(); l.next()) {
        // Separate statements fix the order of the draws; inside the argument list C++ would leave
        // it open. r1 and r2 place one end of the bolt, r3 and r4 the other. With box edges 10 and
        // 50, r1 = 0.5 gives ShipX + 30.
        const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu), r4 = rnd(b.cpu);
        const double left = (double)gm_rdf(b.pl + PR::ShipX) + hl, top = (double)gm_rdf(b.pl + PR::ShipY) + ht;
        const double w = gk_add32(gm_rdi32(b.pw + PW::HitBoxRight), -hl);
        const double h = gk_add32(gm_rdi32(b.pw + PW::HitBoxBottom), -ht);
        bolt(b.cpu, b.me, gk_r4(left + r1 * w), gk_r4(top + r2 * h), gk_r4(left + r3 * w), gk_r4(top + r4 * h), 5.0f,
             BOLT_SEGMENTS, 10.0f, 0.6f, 0.6f, 1.0f, 0, 1);
    }
    // Set again on each charging frame, so a release starts shrinking from the full radius.
    gm_wrf(b.st + st::BallRadius, kBallRadius);
    gm_wr16(b.st + st::BallVisible, GK_TRUE);
}

// The looked-up value comes back through the frame cell passed by address; it is zeroed first, so
// a call that writes nothing yields 0.
float table(const beam_pass& b, uint32_t slot, int32_t angle) {
    gk_frame f(b.cpu, 4);
    gm_wrf(f.at(0), 0.0f);
    gk_form1(b.cpu, b.me, slot, {(uint32_t)angle, f.at(0)});
    return gm_rdf(f.at(0));
}

// The centre is updated even while the ball is hidden, and the rotation advances on undrawn frames
// too.
void ball(const beam_pass& b) {
    const int32_t hl = gm_rdi32(b.pw + PW::HitBoxLeft), ht = gm_rdi32(b.pw + PW::HitBoxTop);
    gm_wrf(b.st + st::EffectCentreX, gk_r4((double)gm_rdf(b.pl + PR::ShipX) + hl +
                                           gk_add32(gm_rdi32(b.pw + PW::HitBoxRight), -hl) / 2));
    gm_wrf(b.st + st::EffectCentreY, gk_r4((double)gm_rdf(b.pl + PR::ShipY) + ht +
                                           gk_add32(gm_rdi32(b.pw + PW::HitBoxBottom), -ht) / 2));
    if (gm_rdi16(b.st + st::BallVisible) == 0) return;
    // For this kind Size holds the ring's rotation in degrees. Wrapping drops the fraction as
    // well: 365 becomes 5.
    const double turned = (double)gm_rdf(b.bs + BS::Size) + gk_lit_r4(LIT_RING_TURN);
    gm_wrf(b.bs + BS::Size, gk_r4(turned));
    if (gk_gt(turned, gk_lit_r4(LIT_RING_WRAP))) gm_wrf(b.bs + BS::Size, (float)(gk_fpi4(b.cpu, turned) % TURN));
    if (gm_rdi16(b.me + me::DrawThisFrame) == 0) return;

    const uint32_t full = b.me + me::QuadFullScreen, d = b.me + me::DestRect;
    quad_colour(b.cpu, b.me, full, 1.0f, 1.0f, 0.5f, 0.4f);
    const double c = gk_lit_r8(LIT_BALL_STRETCH), r = gm_rdf(b.st + st::BallRadius);
    const double cx = gm_rdf(b.st + st::EffectCentreX), cy = gm_rdf(b.st + st::EffectCentreY);
    gm_wr32(d + rec::RectRecord::Left, (uint32_t)gk_fpi4(b.cpu, cx - r * c));
    gm_wr32(d + rec::RectRecord::Top, (uint32_t)gk_fpi4(b.cpu, cy - r));
    gm_wr32(d + rec::RectRecord::Right, (uint32_t)gk_fpi4(b.cpu, cx + r * c));
    gm_wr32(d + rec::RectRecord::Bottom, (uint32_t)gk_fpi4(b.cpu, r + cy));
    // More charge means a smaller step and so more segments round the ring. ChargeAtRelease also
    // works while charging, because charging_step copies Charge into it each time.
    const int32_t s = gk_fpi4(b.cpu, (double)gk_lit_r4(LIT_RING_SPACING) - gm_rdf(b.bs + BS::ChargeAtRelease));
    if (s == 0) {
        // A step of 0 would never reach the end of the turn: no segment, as
        // for a negative step.
        static gk_site s_step = {"g_00513940 charge ball ring", 0};
        if (gk_site_once(&s_step)) SDL_Log("jogo: g_00513940: passo 0 do anel da bola de carga (anel não desenhado)");
        return;
    }
    static gk_site s_defs = {"g_00513940 SpriteDefs", 0};
    const uint32_t ring = gm_rd32(b.me + me::QuadChargeRing);
    const gk_ref def = gk_index(gk_dyn(gd::SpriteDefs), (int32_t)ring, &s_defs);
    const double glow = gk_lit_r4(LIT_FLASH_OFFSET), glow_left = gk_lit_r8(LIT_GLOW_LEFT);
    gk_frame f(b.cpu, 16);
    gm_wrf(f.at(0), 1.0f);
    gm_wrf(f.at(4), 1.0f);
    gm_wrf(f.at(8), 0.3f);
    gm_wrf(f.at(12), 0.2f);
    for (gk_for l(b.me + me::LoopI, 0, TURN, s); l.test(); l.next()) {
        const double size = gm_rdf(b.bs + BS::Size);
        // A failed sprite lookup skips only this call; the ring quad and its glow point are still
        // drawn.
        if (def.ok())
            gk_form1(b.cpu, b.me, f1::g_005065F0,
                     {ring, def.a + SD::SrcRect, d, f.at(0), f.at(4), f.at(8), f.at(12),
                      (uint32_t)gk_fpi4(b.cpu, l.i() - size)});
        quad_draw(b.cpu, b.me, ring, 0);
        // The glow adds the rotation while the segment above subtracts it, so they turn opposite
        // ways: at rotation 30, step position 90 gives 120 here and 60 there.
        const int32_t a = gk_fpi4(b.cpu, size + l.i());
        const double sn = table(b, f1::g_004E9DF0, a);
        // RingGlowLeft and BeamBodyTop serve as scratch cells; reading them back rounds the
        // position to Single before the corners are built. Only x gets the stretch c, matching the
        // ball's rectangle.
        gm_wrf(b.st + st::RingGlowLeft, gk_r4(cx + (r * sn) * c - glow_left));
        const double cs = table(b, f1::g_004E9D50, a);
        gm_wrf(b.st + st::BeamBodyTop, gk_r4(cy + r * cs - glow));
        const double gl = gm_rdf(b.st + st::RingGlowLeft), gt = gm_rdf(b.st + st::BeamBodyTop);
        quad_rect(b.cpu, b.me, full, gk_r4(gl), gk_r4(gt), gk_r4(gl + glow), gk_r4(gt + glow));
        quad_draw(b.cpu, b.me, gm_rd32(full), 0);
    }
}

}  // namespace

void beam_kind1(const beam_pass& b) {
    // Tested once per call, so a beam that ends in release_phases reaches charging_bolts on the
    // next call at the earliest. ball comes last because both branches set the radius and
    // visibility it reads.
    if (gm_rdi16(b.bs + BS::InFlight) != 0)
        release_phases(b);
    else
        charging_bolts(b);
    ball(b);
}

}  // namespace shp
