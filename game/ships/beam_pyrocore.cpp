// The Pyrocore ship's flying beam: it steps to the right with its body and
// tail, plays lightning along itself from weapon level 2 and winds four
// ribbons round its front at level 3, leaves the screen, or spends its
// strength on the objects at its front, pass after pass, shrinking with what
// is left and bursting when nothing is.
#include "game/ships/beam.h"
#include "game/ships/beam_flight.h"
#include "vbrt/variant.h"

namespace shp {
namespace {

// Constants of the image (Single unless marked Double).
enum : uint32_t {
    LIT_STEP = 0x40378Cu,             // front's step per frame
    LIT_TRAIL_X = 0x402528u,          // full-charge trail particle ahead of the front
    LIT_SIZE_EXP_NUM = lit::ExtentSizeBias,  // strength ^ (num / den) gives the size
    LIT_SIZE_EXP_DEN = 0x403964u,
    LIT_SIZE_CAP = 0x402688u,         // largest size kept as computed
    LIT_FLAGGED_Y = 0x4013C0u,        // burst particles
    LIT_FLAGGED_VX = 0x40171Cu,
    LIT_BURST_VY_SPREAD = 0x4024B0u,
    LIT_BURST_VY = 0x4024B8u,
    LIT_FLAGGED_EXTRA = 0x401410u,
    LIT_PLAIN_VX_SPREAD = 0x401750u,
    LIT_PLAIN_VX = fly::LIT_DEBRIS_VX,
};
enum : int32_t {
    TRAIL_LIFE = 15, TRAIL_KIND = 3,
    CHARGE_PER_BOLT = 60, PX_PER_SEGMENT = 18, BOLTS_LEVEL = 2, RIBBONS_LEVEL = 3,
    CHARGE_PER_BURST = 5,
    FLAGGED_SIZE = 32, FLAGGED_LIFE = 13, FLAGGED_KIND = 5,
    PLAIN_SIZE = 8, PLAIN_LIFE = 23, PLAIN_KIND = 1,
};
const float kRed = 0.7f, kRibbonGreen = 0.4f, kTrailVX = -2.0f, kJitter = 10.0f,
            kSizeCapped = 55.0f;

int32_t half(const beam_pass& b) { return gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size)) / 2; }

void body(const beam_pass& b) {
    const int32_t h = half(b);
    const double oy = gm_rdf(b.bs + BS::OriginY), margin = gk_lit_r8(LIT_BODY_MARGIN);
    gm_wrf(b.st + st::BeamBodyTop, gk_r4(oy - h - margin));
    gm_wrf(b.st + st::BeamBodyBottom, gk_r4(oy + h + margin));
    const float top = gm_rdf(b.st + st::BeamBodyTop), bottom = gm_rdf(b.st + st::BeamBodyBottom);
    const double ox = gm_rdf(b.bs + BS::OriginX), tail = gk_lit_r4(LIT_TAIL_LENGTH);
    const float g = fly::level_green(b);
    const uint32_t layer = b.me + me::QuadStageLayer, tail_quad = b.me + me::QuadBeamTail;
    quad_rect(b.cpu, b.me, layer, gk_r4(tail + ox), top, gk_r4((double)gm_rdf(b.bs + BS::HeadX) + h), bottom);
    quad_colour(b.cpu, b.me, layer, kRed, g, 1.0f, 1.0f);
    gm_wr32(b.me + me::SrcRect + rec::RectRecord::Left, (uint32_t)gk_fpi4(b.cpu, ox));
    gm_wr32(b.me + me::SrcRect + rec::RectRecord::Right, (uint32_t)gk_fpi4(b.cpu, tail + ox));
    quad_rect(b.cpu, b.me, tail_quad, gk_r4(ox), top, gk_r4(ox + tail), bottom);
    quad_colour(b.cpu, b.me, tail_quad, kRed, g, 1.0f, 1.0f);
    quad_draw(b.cpu, b.me, gm_rd32(layer), 0);
    quad_draw(b.cpu, b.me, gm_rd32(tail_quad), 0);
}

// Lightning from the tail to just past the front; the record's own origin
// cells go by reference.
void bolts(const beam_pass& b) {
    const int32_t n = gk_fpi4(b.cpu, gm_rdf(b.bs + BS::ChargeAtRelease)) / CHARGE_PER_BOLT;
    gk_frame f(b.cpu, 44);
    for (gk_for l(b.me + me::LoopI, 1, n); l.test(); l.next()) {
        const int32_t size = gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size));
        gm_wrf(f.at(0), gk_r4((double)gm_rdf(b.bs + BS::HeadX) + size / 2));
        gm_wrf(f.at(4), (float)(size / 4));
        const int32_t segments =
            gk_fpi4(b.cpu, (double)gm_rdf(b.bs + BS::HeadX) - gm_rdf(b.bs + BS::OriginX)) / PX_PER_SEGMENT;
        gm_wrf(f.at(8), kJitter);
        gm_wrf(f.at(12), kRed);
        gm_wrf(f.at(16), kRibbonGreen);
        gm_wrf(f.at(20), 1.0f);
        var_set_error(f.at(24), VAR_MISSING);
        gm_wr16(f.at(40), GK_TRUE);
        gk_form1(b.cpu, b.me, f1::g_005353A0,
                 {b.bs + BS::OriginX, b.bs + BS::OriginY, f.at(0), b.bs + BS::OriginY, f.at(4), (uint32_t)segments,
                  f.at(8), f.at(12), f.at(16), f.at(20), f.at(24), f.at(40)});
    }
}

void burst(const beam_pass& b) {
    const int32_t n = gk_fpi4(b.cpu, gm_rdf(b.bs + BS::ChargeAtRelease)) / CHARGE_PER_BURST;
    const auto L = [](uint32_t a) { return (double)gk_lit_r4(a); };
    for (gk_for l(b.me + me::LoopI, 0, n); l.test(); l.next()) {
        const double x = (double)gm_rdf(b.bs + BS::HeadX) + half(b), y = gm_rdf(b.bs + BS::HeadY);
        if (gm_rdi16(b.st + st::BeamHitFlagged) != 0) {
            const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu);
            particle(b.cpu, b.me, gk_r4(x), gk_r4(y - L(LIT_FLAGGED_Y)), gk_r4(2 * r1 - L(LIT_FLAGGED_VX)),
                     gk_r4(L(LIT_BURST_VY_SPREAD) * r2 - L(LIT_BURST_VY)), 1.0f, 0.4f, 0.2f, FLAGGED_SIZE, 0,
                     FLAGGED_LIFE, FLAGGED_KIND, gk_r4(L(LIT_FLAGGED_EXTRA) * r3));
        } else {
            const double r1 = rnd(b.cpu), r2 = rnd(b.cpu);
            particle(b.cpu, b.me, gk_r4(x), gk_r4(y), gk_r4(L(LIT_PLAIN_VX_SPREAD) * r1 - L(LIT_PLAIN_VX)),
                     gk_r4(L(LIT_BURST_VY_SPREAD) * r2 - L(LIT_BURST_VY)), kRed, fly::level_green(b), 1.0f,
                     PLAIN_SIZE, 0, PLAIN_LIFE, PLAIN_KIND, 0.0f);
        }
    }
}

void hits(const beam_pass& b) {
    typedef rec::RectRecord RR;
    const uint32_t sr = b.me + me::SrcRect;
    // 1. The rectangle at the front.
    {
        const int32_t h = half(b);
        const double hx = gm_rdf(b.bs + BS::HeadX), hy = gm_rdf(b.bs + BS::HeadY);
        gm_wr32(sr + RR::Left, (uint32_t)gk_fpi4(b.cpu, hx));
        gm_wr32(sr + RR::Top, (uint32_t)gk_fpi4(b.cpu, hy - h));
        gm_wr32(sr + RR::Right, (uint32_t)gk_fpi4(b.cpu, hx + gm_rdf(b.bs + BS::Size)));
        gm_wr32(sr + RR::Bottom, (uint32_t)gk_fpi4(b.cpu, hy + h));
    }
    // 2. Its glow.
    if (gm_rdi16(b.me + me::DrawThisFrame) != 0) {
        const uint32_t full = b.me + me::QuadFullScreen;
        quad_colour(b.cpu, b.me, full, kRed, fly::level_green(b), 1.0f, 1.0f);
        quad_rect(b.cpu, b.me, full, (float)gm_rdi32(sr + RR::Left), (float)gm_rdi32(sr + RR::Top),
                  (float)gm_rdi32(sr + RR::Right), (float)gm_rdi32(sr + RR::Bottom));
        quad_draw(b.cpu, b.me, gm_rd32(full), 0);
    }
    // 3. Back over the distance flown this frame.
    gm_wr32(sr + RR::Left,
            (uint32_t)gk_fpi4(b.cpu, (double)gm_rdf(b.bs + BS::HeadX) - gk_lit_r4(LIT_STEP)));
    // 4. A weaker beam stops at the first object it meets; its passes still run.
    if (gk_lt(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP)) &&
        scan(b.cpu, b.me, gm_rdi32(sr + RR::Left), gm_rdi32(sr + RR::Top), gm_rdi32(sr + RR::Right),
             gm_rdi32(sr + RR::Bottom))) {
        gm_wr16(b.bs + BS::InFlight, 0);
        gm_wr32(b.bs + BS::EndTimer, END_FRAMES);
        fly::front_flash(b, 0);
    }
    // 5. One above while the passes run, taken back at the end.
    fly::chain_count(b, 1);
    // 6. Passes until one hits nothing or the strength is gone; each ends
    // because the hit destroys what it counts.
    const uint32_t left = b.st + st::BeamStrengthLeft;
    for (;;) {
        fly::hit_pass(b, gm_rdi32(b.bs + BS::Strength));
        if (gk_eq(gm_rdf(left), gk_lit_r4(LIT_BEAM_EMPTY))) {
            // 7.-8. Used up.
            gm_wr16(b.bs + BS::InFlight, 0);
            gm_wr32(b.bs + BS::EndTimer, END_FRAMES);
            fly::front_flash(b, 1);
            burst(b);
            break;
        }
        if (gk_eq(gm_rdf(left), (double)gm_rdi32(b.bs + BS::Strength))) break;
        fly::chain_raise(b);
        gm_wr32(b.bs + BS::Strength, (uint32_t)gk_fpi4(b.cpu, gm_rdf(left)));
        const double e = (double)gk_lit_r4(LIT_SIZE_EXP_NUM) / gk_lit_r4(LIT_SIZE_EXP_DEN);
        const double p = gk_import_fp(b.cpu, "__vbaPowerR8",
                                      {GK_R8_ARG((double)gm_rdi32(b.bs + BS::Strength)), GK_R8_ARG(e)});
        gm_wrf(b.bs + BS::Size, (float)(gk_fpi4(b.cpu, p) / 3));
        if (gk_gt(gm_rdf(b.bs + BS::Size), gk_lit_r4(LIT_SIZE_CAP))) gm_wrf(b.bs + BS::Size, kSizeCapped);
    }
    // 9.
    fly::chain_count(b, -1);
}

}  // namespace

void beam_pyrocore(const beam_pass& b) {
    // 1.-2.
    if (beam_min_charge_cancel(b)) return;
    gm_wrf(b.bs + BS::HeadX, gk_r4((double)gm_rdf(b.bs + BS::HeadX) + gk_lit_r4(LIT_STEP)));
    // 3. A full-charge beam trails a particle every frame.
    if (gm_rd32(b.bs + BS::ChargeAtRelease) == FULL_CHARGE_BITS) {
        const int32_t h = half(b);
        particle(b.cpu, b.me, gk_r4((double)gk_lit_r4(LIT_TRAIL_X) + gm_rdf(b.bs + BS::HeadX)),
                 gk_r4((double)gm_rdf(b.bs + BS::HeadY) - h), kTrailVX, 0.0f, 1.0f, fly::level_green(b), 1.0f,
                 gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size)), 0, TRAIL_LIFE, TRAIL_KIND, (float)h);
    }
    // 4.
    if (gm_rdi16(b.me + me::DrawThisFrame) != 0) body(b);
    // 5. Weapon-level effects, drawn or not.
    const int32_t level = gm_rdi32(b.pl + PR::WeaponLevel);
    if (level >= BOLTS_LEVEL) bolts(b);
    if (gk_eq(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP)) && level >= RIBBONS_LEVEL) fly::ribbon_heads(b);
    // 6. Off the screen: nothing is hit.
    if (gk_gt(gm_rdf(b.bs + BS::HeadX), gk_lit_r8(fly::LIT_OFF_SCREEN))) {
        gm_wr32(b.bs + BS::EndTimer, END_FRAMES);
        gm_wr16(b.bs + BS::InFlight, 0);
        return;
    }
    hits(b);
}

}  // namespace shp
