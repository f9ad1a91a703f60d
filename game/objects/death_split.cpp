// The split in two: the object stops, and each visible part is drawn cut
// across the middle, the upper half rising and the lower half sinking a pixel
// a frame with a white band in the gap; on frame 30 the parts blow up and the
// object is released. The cut narrows the shared source rectangle of the
// part's image, so it is restored within the same run for every other user.
#include "game/objects/objects_internal.h"
#include "vbrt/variant.h"

namespace {
gk_site s_set = {"g_004B5850 SpriteSets (split)", 0};

using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

enum : uint32_t {
    LIT_FLASH_SPREAD = 0x4018A0u,   // Single: scale of the flash particle's random kind parameter
    // The object's box while it splits, in the first four script variables.
    BOX_L = OR::Vars, BOX_T = OR::Vars + 4, BOX_R = OR::Vars + 8, BOX_B = OR::Vars + 12,
};
enum : int32_t {
    LENGTH = 30,
    FLASH_DELAY = 10, FLASH_LIFE = 20, FLASH_KIND = 13,
    HALF = 2, QUARTER = 4, GAP = 2,
};
// Code immediates.
const float BOX_FAR = 10000.0f, WHITE = 1.0f, BAND_ALPHA = 0.9f;

void quad(guest_cpu* cpu, ob_upd* u, uint32_t p, uint32_t D) {
    gk_form1(cpu, u->me, f1::g_005065F0,
             {gm_rd32(u->st + st::ObjImage), D + SD::SrcRect, D + SD::SrcRect, p + OP::Tint, p + OP::Tint + 4,
              p + OP::Tint + 8, p + OP::Tint + 12, (uint32_t)gk_fpi4(cpu, gm_rdf(p + OP::Angle))});
}

// Frame 1: the box over all parts and the flash on it.
void set_up(guest_cpu* cpu, ob_upd* u, uint32_t o) {
    ob_release_guns(cpu, u);
    gm_wrf(o + BOX_L, BOX_FAR);
    gm_wrf(o + BOX_T, BOX_FAR);
    gm_wrf(o + BOX_R, -BOX_FAR);
    gm_wrf(o + BOX_B, -BOX_FAR);
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        const uint32_t D = p ? ob_take_image(u, p) : 0;
        if (D) {
            const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
            const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
            if (gk_lt(px + gm_rdi32(D + SD::OutlineLeft), gm_rdf(o + BOX_L)))
                gm_wrf(o + BOX_L, gk_r4(px + gm_rdi32(D + SD::OutlineLeft)));
            if (gk_lt(py + gm_rdi32(D + SD::OutlineTop), gm_rdf(o + BOX_T)))
                gm_wrf(o + BOX_T, gk_r4(py + gm_rdi32(D + SD::OutlineTop)));
            if (gk_gt(px + gm_rdi32(D + SD::OutlineRight), gm_rdf(o + BOX_R)))
                gm_wrf(o + BOX_R, gk_r4(px + gm_rdi32(D + SD::OutlineRight)));
            if (gk_gt(py + gm_rdi32(D + SD::OutlineBottom), gm_rdf(o + BOX_B)))
                gm_wrf(o + BOX_B, gk_r4(py + gm_rdi32(D + SD::OutlineBottom)));
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
    gm_wrf(o + BOX_R, gk_r4((double)gm_rdf(o + BOX_R) - gm_rdf(o + BOX_L)));
    gm_wrf(o + BOX_B, gk_r4((double)gm_rdf(o + BOX_B) - gm_rdf(o + BOX_T)));
    var_set_error(u->at(OBU_MISSING), VAR_MISSING);
    const double r = gk_import_fp(cpu, "#593", {u->at(OBU_MISSING)}) * gk_lit_r4(LIT_FLASH_SPREAD);
    const double w = gm_rdf(o + BOX_R), h = gm_rdf(o + BOX_B);
    const int32_t s = gk_fpi4(cpu, w + h);
    const double x = ((double)gm_rdf(o + BOX_L) + gk_fpi4(cpu, w) / HALF) - s / QUARTER;
    const double y = ((double)gm_rdf(o + BOX_T) + gk_fpi4(cpu, h) / HALF) - s / QUARTER;
    gm_wrf(u->at(OBU_A), 0.0f);
    gm_wrf(u->at(OBU_B), 0.0f);
    gm_wrf(u->at(OBU_C), WHITE);
    gm_wrf(u->at(OBU_D), WHITE);
    gm_wrf(u->at(OBU_E), WHITE);
    gm_wr32(u->at(OBU_F), (uint32_t)FLASH_DELAY);
    gm_wr32(u->at(OBU_G), (uint32_t)FLASH_LIFE);
    gm_wr32(u->at(OBU_H), (uint32_t)FLASH_KIND);
    gm_wrf(u->at(OBU_ANGLE), gk_r4(r));
    gk_form1(cpu, u->me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D),
              u->at(OBU_E), (uint32_t)(s / HALF), u->at(OBU_F), u->at(OBU_G), u->at(OBU_H), u->at(OBU_ANGLE)});
    gm_wr32(o + OR::VelX, 0);
    gm_wr32(o + OR::VelY, 0);
}

// Part p drawn in two halves c pixels above and below its place, and the band between.
void draw_halves(guest_cpu* cpu, ob_upd* u, uint32_t o, uint32_t p, int32_t c) {
    const uint32_t D = ob_take_image(u, p);
    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(p + OP::SpriteSet), &s_set);
    if (!D || !S.ok()) return;   // an empty image is not drawn
    const bool quads = S.rdi16(rec::SpriteSetRecord::DrawAsQuad) != 0;
    const uint32_t R = u->me + me::SrcRect, src = D + SD::SrcRect;
    const uint32_t image = u->st + st::ObjImage, as_quad = S.a + rec::SpriteSetRecord::DrawAsQuad;
    gk_import(cpu, "__vbaCopyBytes", {RR::SIZE, R, src});
    const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
    const int32_t x = gk_fpi4(cpu, px);
    // Upper half.
    gm_wr32(src + RR::Bottom, (uint32_t)(gm_rdi32(src + RR::Top) +
                                         (gm_rdi32(src + RR::Bottom) - gm_rdi32(src + RR::Top)) / HALF));
    if (quads) quad(cpu, u, p, D);
    gk_form1(cpu, u->me, f1::g_004D1190,
             {image, (uint32_t)x, (uint32_t)gk_fpi4(cpu, (double)gm_rdf(o + OR::Y) - c + gm_rdf(p + OP::OffsetY)),
              as_quad});
    // Lower half, from the middle row m to the saved bottom.
    const int32_t m = gm_rdi32(src + RR::Bottom);
    gm_wr32(src + RR::Top, (uint32_t)m);
    gm_wr32(src + RR::Bottom, gm_rd32(R + RR::Bottom));
    if (quads) quad(cpu, u, p, D);
    const int32_t low = gk_fpi4(cpu, (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY) + c + m);
    gk_form1(cpu, u->me, f1::g_004D1190, {image, (uint32_t)x, (uint32_t)low, as_quad});
    // The image whole again.
    gm_wr32(R + RR::Bottom, (uint32_t)low);
    gm_wr32(src + RR::Top, gm_rd32(R + RR::Top));
    if (quads) quad(cpu, u, p, D);
    // The band over the gap.
    gm_wr32(R + RR::Top, (uint32_t)(gm_rdi32(R + RR::Bottom) - GAP * c));
    gm_wr32(R + RR::Left, (uint32_t)gk_fpi4(cpu, px + gm_rdi32(D + SD::OutlineLeft)));
    gm_wr32(R + RR::Right, (uint32_t)gk_fpi4(cpu, px + gm_rdi32(D + SD::OutlineRight)));
    const uint32_t band = u->me + me::QuadFullScreen;
    gk_form1(cpu, u->me, f1::g_005064E0,
             {band, gk_r4_arg(WHITE), gk_r4_arg(WHITE), gk_r4_arg(WHITE), gk_r4_arg(BAND_ALPHA)});
    gk_form1(cpu, u->me, f1::g_00506270,
             {band, gk_r4_arg((float)gm_rdi32(R + RR::Left)), gk_r4_arg((float)gm_rdi32(R + RR::Top)),
              gk_r4_arg((float)gm_rdi32(R + RR::Right)), gk_r4_arg((float)gm_rdi32(R + RR::Bottom))});
    gm_wr32(u->at(OBU_FLAG), (uint32_t)-1);   // True as a Long
    gk_form1(cpu, u->me, f1::g_005072D0, {gm_rd32(band), u->at(OBU_FLAG)});
}
}  // namespace

int ob_death_split_in_two(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    if (gm_rdi32(o + OR::StateTimer) == 0) set_up(cpu, u, o);
    gm_wr32(o + OR::StateTimer, gm_rd32(o + OR::StateTimer) + 1);
    const int32_t c = gm_rdi32(o + OR::StateTimer);
    if (gm_rd16(u->me + me::DrawThisFrame) != 0) {
        for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
            const uint32_t parts = gk_dyn(o + OR::Parts);
            gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
            const uint32_t p = gk_elem(parts, j.i());
            if (p && gm_rd16(p + OP::Visible) != 0) draw_halves(cpu, u, o, p, c);
            gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
        }
    }
    if (c != LENGTH) return OB_NEXT;
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t p = gk_elem(gk_dyn(o + OR::Parts), j.i());
        if (!p || gm_rd16(p + OP::Visible) == 0) continue;
        const uint32_t D = ob_take_image(u, p);
        if (!D) {   // an empty image leaves no sparks or burst
            ob_blast_tally(cpu, u, p);
            continue;
        }
        const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
        const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
        ob_part_blast(cpu, u, p, px + gm_rdi32(D + SD::OutlineLeft), py - c + gm_rdi32(D + SD::OutlineTop),
                      px + gm_rdi32(D + SD::OutlineRight), py + c + gm_rdi32(D + SD::OutlineBottom));
    }
    return OB_RELEASE;
}
