// The common end of every pass: while a charge lies strictly between empty
// and full on a drawn frame, the charge motes fly to the charge centre and
// the charge curtain closes in on the ship's row.
#include <cmath>
#include "game/ships/beam.h"

namespace shp {
namespace {

typedef rec::BeamMoteRecord BM;
typedef rec::SpriteDefRecord SD;
typedef rec::TLVertexRecord TV;

// The squares for the mote distance go through the runtime's power function with a fixed exponent
// of 2.
double power2(const beam_pass& b, double x) {
    return gk_import_fp(b.cpu, "__vbaPowerR8", {GK_R8_ARG(x), GK_R8_ARG(2.0)});
}
// The argument list is empty because the value travels on the FPU stack, so it has to be pushed
// just before the call.
double int_part(const beam_pass& b, double x) {
    fpu_push(b.cpu, x);
    return gk_import_fp(b.cpu, "__vbaFPInt", {});
}

void motes(const beam_pass& b) {
    static gk_site s_aux = {"g_00513940 BeamAux", 0};
    const uint32_t aux = gk_fixed_sa(b.me + me::BeamAux);
    // The loop bounds are inclusive: player 0 works records 0 to 5 and player 1 records 5 to 10,
    // so record 5 is seen by both passes.
    const int32_t first = MOTES_PER_PLAYER * b.p;
    for (gk_for l(b.me + me::LoopI, first, first + MOTES_PER_PLAYER); l.test(); l.next()) {
        const uint32_t m = gk_elem_checked(aux, l.i(), &s_aux);
        if (!m) continue;
        if (gm_rdi16(m + BM::Active) != 0) {
            // The centre is read from the Static block and not set here, so it must be in place
            // before this section runs.
            const double cx = gm_rdf(b.st + st::EffectCentreX), cy = gm_rdf(b.st + st::EffectCentreY);
            {
                gk_frame f(b.cpu, 8);
                gm_wrf(f.at(0), gk_r4(cx - gm_rdf(m + BM::X)));
                gm_wrf(f.at(4), gk_r4(cy - gm_rdf(m + BM::Y)));
                gk_form1(b.cpu, b.me, f1::g_004A6FA0, {f.at(0), f.at(4), b.st + st::BeamStrengthLeft});
            }
            // The call leaves the angle towards the centre in BeamStrengthLeft, which serves as
            // scratch here; whatever it held before is lost once a mote is active.
            const double a = gm_rdf(b.st + st::BeamStrengthLeft);
            // Adding the ship's speed lets a mote gain on a moving ship, and the fresh angle in
            // every pass makes it follow the centre.
            const double v = (double)gk_lit_r4(LIT_MOTE_SPEED) + gm_rdf(b.pl + PR::ShipSpeed);
            gm_wrf(m + BM::VelX, gk_r4(v * std::cos(a)));
            gm_wrf(m + BM::VelY, gk_r4(v * std::sin(a)));
            const double dy2 = power2(b, cy - gm_rdf(m + BM::Y));
            const double dx2 = power2(b, cx - gm_rdf(m + BM::X));
            const double d = std::sqrt(dy2 + dx2);
            const double fade = gk_lit_r8(LIT_MOTE_FADE);
            // Opacity grows as the mote nears: 0 at the fade distance, 0.5 at half of it, 1 at the
            // centre, and negative further out. It uses the position before this frame's move.
            const double alpha = (fade - d) / fade;
            gm_wrf(m + BM::Alpha, gk_r4(alpha));
            // An arriving mote is still moved and drawn once more.
            if (gk_ge(alpha, gk_lit_r4(LIT_MOTE_ARRIVED))) gm_wr16(m + BM::Active, 0);
            gm_wrf(m + BM::X, gk_r4((double)gm_rdf(m + BM::X) + gm_rdf(m + BM::VelX)));
            gm_wrf(m + BM::Y, gk_r4((double)gm_rdf(m + BM::Y) + gm_rdf(m + BM::VelY)));
            const double half = gk_lit_r4(LIT_FLASH_OFFSET), x = gm_rdf(m + BM::X), y = gm_rdf(m + BM::Y);
            const uint32_t q = b.me + me::QuadFullScreen;
            quad_rect(b.cpu, b.me, q, gk_r4(x - half), gk_r4(y - half), gk_r4(x + half), gk_r4(y + half));
            quad_colour(b.cpu, b.me, q, 1.0f, 1.0f, 1.0f, gm_rdf(m + BM::Alpha));
            quad_draw(b.cpu, b.me, gm_rd32(q), 0);
        } else if (gk_lt(gm_rdf(b.bs + BS::Charge), gk_lit_r4(LIT_MOTE_SPAWN_TOP))) {
            gm_wr16(m + BM::Active, GK_TRUE);
            gm_wrf(m + BM::X, gk_r4(int_part(b, rnd(b.cpu) * gk_lit_r8(LIT_SPAWN_WIDTH))));
            gm_wrf(m + BM::Y, gk_r4(int_part(b, rnd(b.cpu) * gk_lit_r8(LIT_SPAWN_HEIGHT))));
        }
    }
}

// The band's rectangle in SrcRect, and the quad placed on it.
void place(const beam_pass& b, int32_t top, int32_t bottom) {
    // Left and Right must already be set by the caller. Top and Bottom stay behind in SrcRect,
    // where curtain reads the moving edge back for its strip.
    const uint32_t r = b.me + me::SrcRect;
    gm_wr32(r + rec::RectRecord::Top, (uint32_t)top);
    gm_wr32(r + rec::RectRecord::Bottom, (uint32_t)bottom);
    quad_rect(b.cpu, b.me, b.me + me::QuadStageLayer, (float)gm_rdi32(r + rec::RectRecord::Left),
              (float)gm_rdi32(r + rec::RectRecord::Top), (float)gm_rdi32(r + rec::RectRecord::Right),
              (float)gm_rdi32(r + rec::RectRecord::Bottom));
}

void set_tv(uint32_t def, int v1, int v2, float tv) {
    // This changes the shared sprite definition itself, so a caller has to put the old coordinates
    // back after drawing.
    if (!def) return;
    gm_wrf(def + SD::Quad + TV::SIZE * (uint32_t)v1 + TV::Tv, tv);
    gm_wrf(def + SD::Quad + TV::SIZE * (uint32_t)v2 + TV::Tv, tv);
}

void curtain(const beam_pass& b) {
    static gk_site s_defs = {"g_00513940 SpriteDefs", 0};
    const uint32_t layer = b.me + me::QuadStageLayer, r = b.me + me::SrcRect;
    const double c = gm_rdf(b.bs + BS::Charge);
    const bool closing = gk_gt(c, gk_lit_r4(LIT_CURTAIN_CLOSE));
    // The closing fraction is 0 at the closing charge and 1 a full span later; it is used only
    // when closing is true.
    const double f = (c - gk_lit_r4(LIT_CURTAIN_CLOSE)) / gk_lit_r4(LIT_CURTAIN_SPAN);
    // The kind doubles as the colour: kind 0 gives a black curtain, kind 1 a white one.
    const float tint = (float)gm_rdi16(b.bs + BS::BeamKind);
    const uint32_t def = gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(layer), &s_defs);
    const double ship_y = gm_rdf(b.pl + PR::ShipY), gap = gk_lit_r8(LIT_FADE_DIV);
    // 1. Tint.
    quad_colour(b.cpu, b.me, layer, tint, tint, tint, gk_r4(c / gk_lit_r4(LIT_CURTAIN_OPAQUE)));
    // 2. Upper band: the lower half of the texture.
    gm_wr32(r + rec::RectRecord::Left, 0);
    // The upper band ends a gap above the ship's hit box, so the ship's row stays uncovered.
    const int32_t b1 = gk_fpi4(b.cpu, ship_y + gm_rdi32(b.pw + PW::HitBoxTop) - gap);
    gm_wr32(r + rec::RectRecord::Bottom, (uint32_t)b1);
    gm_wr32(r + rec::RectRecord::Right, SCREEN_W);
    // The top edge comes down as the charge grows: with b1 = 200 and f = 0.25 it lies at 50, and
    // at f = 1 it meets the bottom edge.
    place(b, closing ? gk_fpi4(b.cpu, b1 * f) : 0, b1);
    set_tv(def, 1, 3, 0.5f);
    quad_draw(b.cpu, b.me, gm_rd32(layer), 0);
    // Restored before the strip is drawn, so that the strip shows the full texture height.
    set_tv(def, 1, 3, 0.0f);
    if (closing) {
        // The edge is copied first because place overwrites Top; the strip then covers 5 pixels on
        // either side of it.
        const int32_t t = gm_rdi32(r + rec::RectRecord::Top);
        place(b, gk_add32(t, -STRIP_HALF), gk_add32(t, STRIP_HALF));
        quad_draw(b.cpu, b.me, gm_rd32(layer), 0);
    }
    // 3. Lower band: the upper half of the texture.
    gm_wr32(r + rec::RectRecord::Left, 0);
    const int32_t t2 = gk_fpi4(b.cpu, ship_y + gm_rdi32(b.pw + PW::HitBoxBottom) + gap);
    gm_wr32(r + rec::RectRecord::Top, (uint32_t)t2);
    gm_wr32(r + rec::RectRecord::Right, SCREEN_W);
    // The bottom edge rises from the floor side towards t2: with t2 = 350 the band has 200 pixels
    // to close, so a rise of 0.25 in f lifts the edge by 50.
    place(b, t2, closing ? gk_fpi4(b.cpu, t2 + (double)(CURTAIN_FLOOR - t2) * (gk_lit_r4(LIT_MOTE_SPEED) - f))
                         : CURTAIN_FLOOR);
    set_tv(def, 0, 2, 0.5f);
    quad_draw(b.cpu, b.me, gm_rd32(layer), 0);
    set_tv(def, 0, 2, 1.0f);
    if (closing) {
        const int32_t bt = gm_rdi32(r + rec::RectRecord::Bottom);
        place(b, gk_add32(bt, -STRIP_HALF), gk_add32(bt, STRIP_HALF));
        quad_draw(b.cpu, b.me, gm_rd32(layer), 0);
    }
}

}  // namespace

// Both limits are exclusive, so an empty or full charge draws nothing. Motes move inside the same
// gate and stand still on frames that are not drawn. A nonzero ReleaseFrames stops the motes,
// while the curtain is still drawn for the remaining charge.
void beam_common_end(const beam_pass& b) {
    const float charge = gm_rdf(b.bs + BS::Charge);
    if (gk_le(charge, gk_lit_r4(LIT_BEAM_EMPTY))) return;
    if (gk_ge(charge, gk_lit_r4(LIT_BEAM_CAP))) return;
    if (gm_rdi16(b.me + me::DrawThisFrame) == 0) return;
    if (gm_rdi32(b.bs + BS::ReleaseFrames) == 0) motes(b);
    curtain(b);
}

}  // namespace shp
