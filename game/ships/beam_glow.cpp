// The glow of a charge that has not been released: its rectangle at the
// ship's nose with the chance of a smoke puff near the ground, then, on drawn
// frames, the ship kind's own glow: the chain ship's lens over a grab of the
// frame drawn so far, the Force ship's sparks, the Pyrocore ship's glow with
// its sweeping bars and sparkles. Each sets the point the charge motes fly to.
#include <SDL.h>
#include "game/ships/beam.h"

namespace shp {
namespace {

typedef rec::SpriteDefRecord SD;
typedef rec::RectRecord RR;
typedef rec::BeamMoteRecord BM;

// Constants of the image (Single unless marked Double).
enum : uint32_t {
    LIT_GLOW_INSET = 0x401390u,      // Double: how far the glow starts inside the nose; a bar's left reach
    LIT_PUFF_CHANCE = 0x403960u,     // chance of a smoke puff per frame
    LIT_PUFF_SIZE = 0x4024B8u,       // smallest puff
    LIT_PUFF_OFFSET = 0x402530u,     // Double
    LIT_PUFF_SPREAD = 0x401750u,     // puff size spread; least lens radius; life of the Force point
    LIT_TIMESCALE_MUL = 0x403848u,   // Double: script time gained per unit of charge ...
    LIT_TIMESCALE_DIV = 0x403958u,   // Double ... over this
    LIT_LENS_X = 0x403950u,          // charging point of the chain ship
    LIT_CENTRE = 0x401848u,          // charging point's y; Force point offset; Pyrocore sweep range
    LIT_LENS_GROWTH = 0x40394Cu,     // lens radius gained up to the full charge
    LIT_GRAB_SCALE = 0x402790u,      // Double: half side of the grab per unit of lens radius
    LIT_SPARKLE_OFFSET = 0x40171Cu,  // mote sparkle offset; Force spark spread
    LIT_ONE = 0x4016D0u,             // centres the sparkle speeds
    // Force ship
    LIT_SPARK_X = 0x401718u,
    LIT_SPARK_Y = 0x40378Cu,
    LIT_SPARK_VX = 0x4023C8u,
    LIT_SPARK_VY_SPREAD = 0x4024B4u,
    LIT_SPARK_VY = 0x401738u,
    LIT_SPARK_LIFE = 0x402524u,      // also the third particle's
    LIT_SPARK_EXTRA_DIV = 0x403948u,
    LIT_POINT_EXTRA = 0x401410u,
    LIT_POINT_DELAY_DIV = 0x4013C0u,
    LIT_THIRD_FROM = 0x4023CCu,      // charge from which the third particle leaves
    LIT_THIRD_XY = 0x401748u,
    LIT_THIRD_Y_ODD = 0x403944u,
    // Pyrocore ship
    LIT_WHITE_FROM = 0x4023ACu,      // charge above which the glow turns white
    LIT_WHITE_SPAN = 0x403940u,
    LIT_BAR_REACH1 = 0x4026A0u,      // Double: bar extents
    LIT_BAR_RIGHT = 0x401870u,       // Double
    LIT_BAR_MARGIN1 = 0x403938u,     // Double
    LIT_BAR_MARGIN3 = 0x401898u,     // Double
    LIT_SPARKLE_BAND = 0x402388u,    // width of a sparkle's angle band; start of the second
    LIT_SPARKLE_BAND3 = 0x401414u,
    LIT_SPARKLE_BAND4 = 0x403930u,
    LIT_CENTRE_DIV = 0x4016C8u,      // Double
    LIT_CENTRE_LIFT = 0x401398u,     // Double
};
enum : int32_t {
    GROUND = 550,
    CHAIN = 2, FORCE = 1, PYROCORE = 0,
    DISC_DELAY = 1, DISC_LIFE = 1, DISC_KIND = 0,
    SPARKLE_SIZE = 16, SPARKLE_DELAY = 3, SPARKLE_LIFE = 7, SPARKLE_KIND = 16,
    SPARK_SIZE = 8, SPARK_KIND = 1, POINT_SIZE = 1, POINT_KIND = 4, THIRD_SIZE = 4, THIRD_KIND = 1,
    SWEEP_STEP = 32, SHRINK_TL = 5, GROW_BR = 7, SPARKLES = 4,
    MASK_FLAGS = 0x11,  // source colour key, wait
};
const float kThirdVX = -4.0f, kThirdVY = 5.0f, kThirdExtra = 10.0f;

int32_t rect_at(uint32_t r, uint32_t field) { return gm_rdi32(r + field); }

// The sine or cosine of a whole-degree angle through the effects' tables.
float table(const beam_pass& b, uint32_t slot, int32_t angle) {
    gk_frame f(b.cpu, 4);
    gm_wrf(f.at(0), 0.0f);
    gk_form1(b.cpu, b.me, slot, {(uint32_t)angle, f.at(0)});
    return gm_rdf(f.at(0));
}

// The glow rectangle in SrcRect; whether the ground test drew a number and which.
bool glow_rect(const beam_pass& b, double* r) {
    const uint32_t sr = b.me + me::SrcRect;
    const auto c = [&] { return gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Charge)); };
    const double x = gm_rdf(b.pl + PR::ShipX), y = gm_rdf(b.pl + PR::ShipY);
    const int32_t top = gm_rdi32(b.pw + PW::HitBoxTop), right = gm_rdi32(b.pw + PW::HitBoxRight);
    const double m = y + top + gk_add32(gm_rdi32(b.pw + PW::HitBoxBottom), -top) / 2;
    const double inset = gk_lit_r8(LIT_GLOW_INSET);
    gm_wr32(sr + RR::Left, (uint32_t)gk_fpi4(b.cpu, x + right - inset));
    gm_wr32(sr + RR::Top, (uint32_t)gk_fpi4(b.cpu, m - c() / 6));
    gm_wr32(sr + RR::Right, (uint32_t)gk_fpi4(b.cpu, x + right + c() / 3 - inset));
    gm_wr32(sr + RR::Bottom, (uint32_t)gk_fpi4(b.cpu, m + c() / 6));
    if (rect_at(sr, RR::Top) <= gk_add32(GROUND, -gm_rdi32(b.me + me::FieldOffsetY))) return false;
    *r = rnd(b.cpu);
    return true;
}

void smoke_puff(const beam_pass& b) {
    const uint32_t sr = b.me + me::SrcRect;
    const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu);
    const double off = gk_lit_r8(LIT_PUFF_OFFSET);
    const int32_t l = rect_at(sr, RR::Left), t = rect_at(sr, RR::Top);
    const double x = l + r1 * gk_add32(rect_at(sr, RR::Right), -l) - off;
    const double y = t + r2 * gk_add32(rect_at(sr, RR::Bottom), -t) - off;
    gk_frame f(b.cpu, 4);
    gm_wr32(f.at(0), (uint32_t)gk_fpi4(b.cpu, (double)gk_lit_r4(LIT_PUFF_SIZE) + gk_lit_r4(LIT_PUFF_SPREAD) * r3));
    gk_form1(b.cpu, b.me, f1::g_0050F670, {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), f.at(0)});
}

// The chain ship: the frame around the charging point grabbed into the
// lens picture, the mask laid over it, and the lens drawn back scaled.
void chain_lens(const beam_pass& b) {
    static gk_site s_lens = {"g_00513940 SpriteDefs (lens)", 0};
    static gk_site s_mask = {"g_00513940 SpriteDefs (lens mask)", 0};
    static gk_site s_aux = {"g_00513940 BeamAux (sparkles)", 0};
    static gk_site s_sprites = {"g_00513940 ShipSprites", 0};
    const uint32_t ecx = b.st + st::EffectCentreX, ecy = b.st + st::EffectCentreY, lj = b.me + me::LoopJ;
    const auto R = [&] { return gm_rdi32(lj); };
    const auto cx = [&] { return (double)gm_rdf(ecx); };
    const auto cy = [&] { return (double)gm_rdf(ecy); };
    // 4. Setup.
    const uint32_t ts = b.me + me::ScriptTimeScale;
    gm_wrf(ts, gk_r4((double)gm_rdf(ts) +
                     gm_rdf(b.bs + BS::Charge) * gk_lit_r8(LIT_TIMESCALE_MUL) / gk_lit_r8(LIT_TIMESCALE_DIV)));
    gm_wrf(ecx, gk_r4((double)gk_lit_r4(LIT_LENS_X) + gm_rdf(b.pl + PR::ShipX)));
    gm_wrf(ecy, gk_r4((double)gk_lit_r4(LIT_CENTRE) + gm_rdf(b.pl + PR::ShipY)));
    gm_wr32(lj, (uint32_t)gk_fpi4(b.cpu, (double)gk_lit_r4(LIT_PUFF_SPREAD) +
                                             (double)gk_lit_r4(LIT_LENS_GROWTH) * gm_rdf(b.bs + BS::Charge) /
                                                 gk_lit_r4(LIT_BEAM_CAP)));
    // 5. Glow disc.
    {
        const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu);
        const int32_t side = gk_add32(R(), R());
        particle(b.cpu, b.me, gk_r4(cx() - R()), gk_r4(cy() - R()), 0.0f, 0.0f, gk_r4(r1), gk_r4(r2), gk_r4(r3), side,
                 DISC_DELAY, DISC_LIFE, DISC_KIND, (float)side);
    }
    // 6.
    gm_wr16(b.me + me::TextureFilterLinear, GK_TRUE);
    // 7. Lens.
    {
        const uint32_t sr = b.me + me::SrcRect, dr = b.me + me::DestRect;
        const double k = gk_lit_r8(LIT_GRAB_SCALE);
        gm_wr32(sr + RR::Left, (uint32_t)gk_fpi4(b.cpu, cx() - R() * k));
        gm_wr32(sr + RR::Top, (uint32_t)gk_fpi4(b.cpu, cy() - R() * k));
        gm_wr32(sr + RR::Right, (uint32_t)gk_fpi4(b.cpu, cx() + R() * k));
        gm_wr32(sr + RR::Bottom, (uint32_t)gk_fpi4(b.cpu, cy() + R() * k));
        const gk_ref lens = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(b.me + me::QuadLens), &s_lens);
        gm_wr32(dr + RR::Left, 0);
        gm_wr32(dr + RR::Top, 0);
        gm_wr32(dr + RR::Right, (uint32_t)(lens.ok() ? gm_rdi16(lens.a + SD::TexWidth) : 0));
        gm_wr32(dr + RR::Bottom, (uint32_t)(lens.ok() ? gm_rdi16(lens.a + SD::TexHeight) : 0));
        gk_form1(b.cpu, b.me, f1::g_005071C0, {});
        gk_frame f(b.cpu, 20);
        const uint32_t surface = lens.rd32(SD::Surface);
        gk_method(b.cpu, surface, GK_DDSURFACE7_BLT, {dr, gm_rd32(b.me + me::BackBuffer), sr, GK_DDBLT_WAIT, f.at(0)},
                  GK_IFACE_DDSURFACE7);
        const gk_ref mask = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(b.me + me::QuadLensMask), &s_mask);
        gk_method(b.cpu, surface, GK_DDSURFACE7_BLTFAST,
                  {0, 0, mask.rd32(SD::Surface), mask.ok() ? mask.a + SD::SrcRect : f.at(4), MASK_FLAGS, f.at(0)},
                  GK_IFACE_DDSURFACE7);
        gk_form1(b.cpu, b.me, f1::g_00506EA0, {});
        const uint32_t q = b.me + me::QuadLens;
        gm_wrf(f.at(4), 0.0f);
        gm_wrf(f.at(8), 0.0f);
        gm_wrf(f.at(12), 1.0f);
        gm_wrf(f.at(16), 1.0f);
        gk_form1(b.cpu, b.me, f1::g_005063A0, {q, f.at(4), f.at(8), f.at(12), f.at(16)});
        quad_rect(b.cpu, b.me, q, gk_r4(cx() - R()), gk_r4(cy() - R()), gk_r4(cx() + R()), gk_r4(cy() + R()));
        quad_colour(b.cpu, b.me, q, 1.0f, 1.0f, 1.0f, 1.0f);
        quad_draw(b.cpu, b.me, gm_rd32(q), 0);
        const uint32_t full = b.me + me::QuadFullScreen;
        quad_rect(b.cpu, b.me, full, gk_r4(cx() - R()), gk_r4(cy() - R()), gk_r4(cx() + R()), gk_r4(cy() + R()));
        quad_colour(b.cpu, b.me, full, 1.0f, 1.0f, 1.0f, 0.3f);
        quad_draw(b.cpu, b.me, gm_rd32(full), 1);
    }
    // 8. Sparkles at the motes while charging up, the shimmer at full charge.
    if (gk_lt(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_BEAM_CAP))) {
        const uint32_t aux = gk_fixed_sa(b.me + me::BeamAux);
        const int32_t first = MOTES_PER_PLAYER * b.p;
        const double off = gk_lit_r4(LIT_SPARKLE_OFFSET), one = gk_lit_r4(LIT_ONE);
        for (gk_for l(b.me + me::LoopI, first, first + MOTES_PER_PLAYER); l.test(); l.next()) {
            const uint32_t m = gk_elem_checked(aux, l.i(), &s_aux);
            if (!m || gm_rdi16(m + BM::Active) == 0) continue;
            const double r1 = rnd(b.cpu), r2 = rnd(b.cpu), r3 = rnd(b.cpu), r4 = rnd(b.cpu), r5 = rnd(b.cpu);
            particle(b.cpu, b.me, gk_r4(gm_rdf(m + BM::X) - off), gk_r4(gm_rdf(m + BM::Y) - off),
                     gk_r4(2 * r1 - one), gk_r4(2 * r2 - one), gk_r4(r3), gk_r4(r4), gk_r4(r5), SPARKLE_SIZE,
                     SPARKLE_DELAY, SPARKLE_LIFE, SPARKLE_KIND, 0.0f);
        }
    } else {
        // Tilt and row come from saved state: outside the 5 x 5 table no copy is drawn.
        const uint32_t s =
            ship_sprite_cell(b.pw, gm_rdi32(b.pl + PR::TiltFrame), gm_rdi32(b.pl + PR::ShipAnimFrame), &s_sprites);
        if (s) {
            const int32_t clock = gm_rdi32(b.me + me::StageClock);
            quad_colour(b.cpu, b.me, s, 1.0f, 1.0f, 1.0f, 0.2f);
            const int32_t sign[2] = {1, -1}, sa[2] = {2, 5}, ca[2] = {4, 6};
            for (int k = 0; k < 2; k++) {
                const double a = table(b, f1::g_004E9DF0, (int32_t)((uint32_t)sa[k] * (uint32_t)clock));
                const double c = table(b, f1::g_004E9D50, (int32_t)((uint32_t)ca[k] * (uint32_t)clock));
                const double x = gm_rdf(b.pl + PR::ShipX) + sign[k] * 2 * a;
                const double y = gm_rdf(b.pl + PR::ShipY) + sign[k] * 2 * c;
                gk_form1(b.cpu, b.me, f1::g_005060E0, {s, gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y))});
                quad_draw(b.cpu, b.me, gm_rd32(s), 0);
            }
        }
    }
    // 9.
    gm_wr16(b.me + me::TextureFilterLinear, 0);
}

void force_sparks(const beam_pass& b) {
    const auto x = [&] { return (double)gm_rdf(b.pl + PR::ShipX); };
    const auto y = [&] { return (double)gm_rdf(b.pl + PR::ShipY); };
    const auto charge = [&] { return (double)gm_rdf(b.bs + BS::Charge); };
    const auto L = [](uint32_t a) { return (double)gk_lit_r4(a); };
    // 1. Spark.
    {
        double r[7];
        for (double& v : r) v = rnd(b.cpu);
        particle(b.cpu, b.me, gk_r4(L(LIT_SPARK_X) + x()), gk_r4(L(LIT_SPARK_Y) + y() + L(LIT_SPARKLE_OFFSET) * r[0]),
                 gk_r4(2 * r[1] - L(LIT_SPARK_VX)), gk_r4(L(LIT_SPARK_VY_SPREAD) * r[2] - L(LIT_SPARK_VY)),
                 gk_r4(r[3]), gk_r4(r[4]), gk_r4(r[5]), SPARK_SIZE, 0,
                 gk_fpi4(b.cpu, L(LIT_SPARK_LIFE) + 2 * r[6]), SPARK_KIND,
                 gk_r4(charge() / L(LIT_SPARK_EXTRA_DIV)));
    }
    // 2. Point, the later the higher the charge.
    {
        const double r1 = rnd(b.cpu), r2 = rnd(b.cpu);
        particle(b.cpu, b.me, gk_r4(L(LIT_CENTRE) + x()), gk_r4(L(LIT_CENTRE) + y()), 0.0f, 0.0f, 0.1f, 0.1f, 1.0f,
                 POINT_SIZE, gk_fpi4(b.cpu, charge() / L(LIT_POINT_DELAY_DIV)),
                 gk_fpi4(b.cpu, L(LIT_PUFF_SPREAD) + 2 * r1), POINT_KIND, gk_r4(L(LIT_POINT_EXTRA) * r2));
    }
    // 3. Third, up on even StageClock, down on odd.
    if (gk_ge(charge(), gk_lit_r4(LIT_THIRD_FROM))) {
        const double r = rnd(b.cpu);
        const bool odd = gm_rdi32(b.me + me::StageClock) % 2 != 0;
        particle(b.cpu, b.me, gk_r4(L(LIT_THIRD_XY) + x()), gk_r4(L(odd ? LIT_THIRD_Y_ODD : LIT_THIRD_XY) + y()),
                 kThirdVX, odd ? kThirdVY : -kThirdVY, 0.1f, 0.1f, 1.0f, THIRD_SIZE, 0,
                 gk_fpi4(b.cpu, L(LIT_SPARK_LIFE) + 2 * r), THIRD_KIND, kThirdExtra);
    }
    // 4.
    gm_wrf(b.st + st::EffectCentreX, gk_r4(L(LIT_CENTRE) + x()));
    gm_wrf(b.st + st::EffectCentreY, gk_r4(L(LIT_CENTRE) + y()));
}

void pyrocore_glow(const beam_pass& b) {
    static gk_site s_ring = {"g_00513940 SpriteDefs (charge ring)", 0};
    const uint32_t sr = b.me + me::SrcRect, full = b.me + me::QuadFullScreen;
    const uint32_t ecx = b.st + st::EffectCentreX, ecy = b.st + st::EffectCentreY;
    const auto charge = [&] { return (double)gm_rdf(b.bs + BS::Charge); };
    const float g = gk_r4(gm_rdi32(b.pl + PR::WeaponLevel) * gk_lit_r8(LIT_GREEN_FACTOR) + gk_lit_r8(LIT_GREEN_FACTOR));
    const auto glow_quad = [&] {
        quad_rect(b.cpu, b.me, full, (float)rect_at(sr, RR::Left), (float)rect_at(sr, RR::Top),
                  (float)rect_at(sr, RR::Right), (float)rect_at(sr, RR::Bottom));
        quad_draw(b.cpu, b.me, gm_rd32(full), 0);
    };
    // 1. Glow.
    quad_colour(b.cpu, b.me, full, 0.6f, g, 1.0f, 1.0f);
    glow_quad();
    // 2. White overlay.
    const double white = gk_lit_r4(LIT_WHITE_FROM);
    if (gk_gt(charge(), white)) {
        quad_colour(b.cpu, b.me, full, 1.0f, 1.0f, 1.0f, gk_r4((charge() - white) / gk_lit_r4(LIT_WHITE_SPAN)));
        glow_quad();
    }
    // 3.-4. Sweep and bars, except at the full charge.
    if (!b.full()) {
        const int32_t n = gk_fpi4(b.cpu, charge()) / SWEEP_STEP + 1;
        gm_wrf(ecy, (float)n);
        const int32_t d = gk_fpi4(b.cpu, (double)gk_lit_r4(LIT_CENTRE) / gm_rdf(ecy));
        const int32_t m = gk_fpi4(b.cpu, charge());
        int32_t step = 0;
        if (d == 0) {
            // The sweep range gives no step: the bars stay at the left edge.
            static gk_site s_step = {"g_00513940 charge glow sweep", 0};
            if (gk_site_once(&s_step)) SDL_Log("jogo: g_00513940: passo 0 da varredura do brilho de carga (barras paradas)");
        } else {
            step = m % d;
        }
        gm_wrf(ecx, gk_r4((double)gm_rdf(ecy) * step + (double)gm_rdf(ecy) * step));
        const double x0 = (double)gm_rdf(ecx) + ((double)gm_rdf(b.pl + PR::ShipX) + gm_rdi32(b.pw + PW::HitBoxLeft));
        const double top = (double)gm_rdf(b.pl + PR::ShipY) + gm_rdi32(b.pw + PW::HitBoxTop);
        const double bottom = (double)gm_rdf(b.pl + PR::ShipY) + gm_rdi32(b.pw + PW::HitBoxBottom);
        const double reach1 = gk_lit_r8(LIT_BAR_REACH1), right = gk_lit_r8(LIT_BAR_RIGHT);
        const double m1 = gk_lit_r8(LIT_BAR_MARGIN1), m3 = gk_lit_r8(LIT_BAR_MARGIN3), inset = gk_lit_r8(LIT_GLOW_INSET);
        const struct { double l, margin; float a; } bars[3] = {
            {x0 - reach1, m1, 0.2f}, {x0 - inset, reach1, 0.4f}, {x0, m3, 0.6f}};
        const uint32_t bar = b.me + me::QuadChargeBar;
        for (const auto& br : bars) {
            quad_rect(b.cpu, b.me, bar, gk_r4(br.l), gk_r4(top - br.margin), gk_r4(x0 + right),
                      gk_r4(bottom + br.margin));
            quad_colour(b.cpu, b.me, bar, 0.9f, g, 1.0f, br.a);
            quad_draw(b.cpu, b.me, gm_rd32(bar), 0);
        }
    }
    // 5. The sparkles cover a slightly larger rectangle.
    gm_wr32(sr + RR::Left, (uint32_t)gk_add32(rect_at(sr, RR::Left), -SHRINK_TL));
    gm_wr32(sr + RR::Top, (uint32_t)gk_add32(rect_at(sr, RR::Top), -SHRINK_TL));
    gm_wr32(sr + RR::Right, (uint32_t)gk_add32(rect_at(sr, RR::Right), GROW_BR));
    gm_wr32(sr + RR::Bottom, (uint32_t)gk_add32(rect_at(sr, RR::Bottom), GROW_BR));
    // 6. Four sparkles, each turned within its own band.
    {
        const uint32_t ring = gm_rd32(b.me + me::QuadChargeRing);
        const double band = gk_lit_r4(LIT_SPARKLE_BAND);
        const double starts[SPARKLES] = {0.0, band, gk_lit_r4(LIT_SPARKLE_BAND3), gk_lit_r4(LIT_SPARKLE_BAND4)};
        gk_frame f(b.cpu, 16);
        gm_wrf(f.at(0), 1.0f);
        gm_wrf(f.at(4), g);
        gm_wrf(f.at(8), 1.0f);
        gm_wrf(f.at(12), 0.3f);
        for (int k = 0; k < SPARKLES; k++) {
            const double r = rnd(b.cpu);
            const int32_t a = gk_fpi4(b.cpu, k == 0 ? band * r : starts[k] + band * r);
            const gk_ref def = gk_index(gk_dyn(gd::SpriteDefs), (int32_t)ring, &s_ring);
            if (def.ok())
                gk_form1(b.cpu, b.me, f1::g_005065F0,
                         {ring, def.a + SD::SrcRect, sr, f.at(0), f.at(4), f.at(8), f.at(12), (uint32_t)a});
            quad_draw(b.cpu, b.me, ring, 0);
        }
    }
    // 7. The point the motes fly to.
    const int32_t top = gm_rdi32(b.pw + PW::HitBoxTop);
    const double div = gk_lit_r8(LIT_CENTRE_DIV);
    gm_wrf(ecx, gk_r4((double)gm_rdf(b.pl + PR::ShipX) + gm_rdi32(b.pw + PW::HitBoxRight) +
                      gk_fpi4(b.cpu, charge()) / 6 - div));
    gm_wrf(ecy, gk_r4(gk_add32(gm_rdi32(b.pw + PW::HitBoxBottom), -top) / div + top +
                      gm_rdf(b.pl + PR::ShipY) - gk_lit_r8(LIT_CENTRE_LIFT)));
}

}  // namespace

void beam_glow(const beam_pass& b) {
    double r = 0.0;
    const bool drew = glow_rect(b, &r);
    if (drew && gk_lt(r, gk_lit_r4(LIT_PUFF_CHANCE))) smoke_puff(b);
    if (gm_rdi16(b.me + me::DrawThisFrame) == 0) return;
    switch (gm_rdi32(b.pw + PW::ShipKind)) {
    case CHAIN: chain_lens(b); break;
    case FORCE: force_sparks(b); break;
    case PYROCORE: pyrocore_glow(b); break;
    default: break;  // charges without a glow
    }
}

}  // namespace shp
