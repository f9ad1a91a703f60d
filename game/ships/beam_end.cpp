// The end effect of a kind-0 beam: for ten passes the chain is held at its
// start, the body fades out where the beam was released, and the ribbons run
// out on empty points.
#include "game/ships/beam.h"

namespace shp {
namespace {

const float kBodyRed = 0.7f, kRibbonGreen = 0.4f, kRibbonPoints = 15.0f, kNoPoint = -1.0f;

}  // namespace

void beam_end_effect(const beam_pass& b) {
    if (gm_rdi32(b.bs + BS::EndTimer) <= 0) return;
    static gk_site s_mult = {"g_00513940 ScoreMultiplier", 0};
    static gk_site s_count = {"g_00513940 ChainCounter", 0};
    static gk_site s_bonus = {"g_00513940 ChainBonus", 0};
    // 1. No chain can start while the effect lasts.
    {
        const uint32_t m = gk_elem_checked(gk_fixed_sa(b.me + me::ScoreMultiplier), b.p, &s_mult);
        if (m) gm_wrf(m, 1.0f);
    }
    gk_wr32_checked(gk_fixed_sa(b.me + me::ChainCounter), b.p, &s_count, 0);
    gk_wr32_checked(gk_fixed_sa(b.me + me::ChainBonus), b.p, &s_bonus, 0);
    // 2. The fading body.
    if (gm_rdi16(b.me + me::DrawThisFrame) != 0) {
        const auto w_half = [&] { return gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size)) / 2; };
        const double oy = gm_rdf(b.bs + BS::OriginY), ox = gm_rdf(b.bs + BS::OriginX);
        const double margin = gk_lit_r8(LIT_BODY_MARGIN), tail = gk_lit_r4(LIT_TAIL_LENGTH);
        gm_wrf(b.st + st::BeamBodyTop, gk_r4(oy - w_half() - margin));
        gm_wrf(b.st + st::BeamBodyBottom, gk_r4(oy + w_half() + margin));
        const float top = gm_rdf(b.st + st::BeamBodyTop), bottom = gm_rdf(b.st + st::BeamBodyBottom);
        const float g = gk_r4(gm_rdi32(b.pl + PR::WeaponLevel) * gk_lit_r8(LIT_GREEN_FACTOR) +
                              gk_lit_r8(LIT_GREEN_OFFSET));
        const float a = gk_r4(gm_rdi32(b.bs + BS::EndTimer) / gk_lit_r8(LIT_FADE_DIV));
        const uint32_t layer = b.me + me::QuadStageLayer, tail_quad = b.me + me::QuadBeamTail;
        quad_rect(b.cpu, b.me, layer, gk_r4(tail + ox), top, gk_r4((double)gm_rdf(b.bs + BS::HeadX) + w_half()), bottom);
        quad_colour(b.cpu, b.me, layer, kBodyRed, g, 1.0f, a);
        quad_rect(b.cpu, b.me, tail_quad, gk_r4(ox), top, gk_r4(tail + ox), bottom);
        quad_colour(b.cpu, b.me, tail_quad, kBodyRed, g, 1.0f, a);
        quad_draw(b.cpu, b.me, gm_rd32(layer), 0);
        quad_draw(b.cpu, b.me, gm_rd32(tail_quad), 0);
    }
    // 3.
    gm_wr32(b.bs + BS::EndTimer, (uint32_t)gk_add32(gm_rdi32(b.bs + BS::EndTimer), -1));
    // 4. The ribbons run out; the X history stands for both of a pair's.
    gk_frame f(b.cpu, 40);
    gm_wrf(f.at(0), kNoPoint);
    gm_wrf(f.at(4), kNoPoint);
    gm_wrf(f.at(8), kRibbonPoints);
    gm_wrf(f.at(12), gk_r4((double)gm_rdf(b.bs + BS::Size) / gk_lit_r4(LIT_RIBBON_DIV)));
    gm_wrf(f.at(16), kBodyRed);
    gm_wrf(f.at(20), kRibbonGreen);
    gm_wrf(f.at(24), 1.0f);
    gm_wr16(f.at(28), GK_TRUE);
    gm_wr16(f.at(32), GK_TRUE);
    for (uint32_t trail : {st::RibbonTrail1X, st::RibbonTrail2X, st::RibbonTrail3X, st::RibbonTrail4X})
        gk_form1(b.cpu, b.me, f1::g_00536110,
                 {f.at(0), f.at(4), b.st + trail, b.st + trail, f.at(8), f.at(12), f.at(16), f.at(20), f.at(24),
                  f.at(28), f.at(32)});
}

}  // namespace shp
